#pragma once
#include <QWidget>

// The scheduled-tour window; the registry keeps one hidden instance that runs the plans.
class CTourPlanGroup : public QWidget
{
    Q_OBJECT
public:
    // Run states: 0 stopped, 1 paused, 2 resume request, 3 running; 4 means nothing saved.
    enum ERunningState { Stopped = 0, Paused = 1, Resume = 2, Running = 3, NotSaved = 4 };

    explicit CTourPlanGroup(QWidget *parent = nullptr);

    Q_INVOKABLE int runState() const { return m_state; }
    // 0 stops (unchecking the scheduled-tour menu entry), 3 starts (checking it),
    // 1 pauses a running plan, 2 resumes a paused one.
    Q_INVOKABLE void changeTourPlanState(int state);
    // Applies the saved run state again, unless nothing was saved.
    void restoreState();
    Q_INVOKABLE void saveState(int state) { m_savedState = state; }

private:
    int m_state = Stopped;
    int m_savedState = NotSaved;
};
