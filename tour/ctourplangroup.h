#pragma once
#include <QWidget>

class QComboBox;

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
    // Applies the run state saved in the tour-plan file, unless it holds none.
    void restoreState();
    // Writes the run state into the first object of the tour-plan file that has a "state" key,
    // appending one when none has it. A missing or unreadable file is left alone.
    Q_INVOKABLE void saveState(int state);
    // The run state of the tour-plan file; NotSaved when it holds none or cannot be read.
    static int readState();
    // <program folder>/<user>_<server address with "." as "_">.json of the current login.
    static QString planFilePath();
    // Refills the plan-name choice with the task names of the facade's monitor scheme.
    Q_INVOKABLE void updateTaskNames();
    QComboBox *planNames() const { return m_planNames; }

private:
    int m_state = Stopped;
    QComboBox *m_planNames = nullptr;
};
