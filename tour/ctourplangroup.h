#pragma once
// The tour plan dialog: daily time windows per tour task, listed, added, deleted and saved to
// the user's plan file. It owns the scheduler, and its changeTourPlanState is the one entry
// through which the program starts, stops, pauses and resumes the scheduled tours.
#include <QSet>
#include <QWidget>

#include "ctourplanmonitor.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimeEdit;
class CDialogTitle;

class CTourPlanGroup : public QWidget
{
    Q_OBJECT
public:
    // Run states: 0 stopped, 1 paused, 2 resume request, 3 running; 4 means nothing saved.
    enum ERunningState { Stopped = 0, Paused = 1, Resume = 2, Running = 3, NotSaved = 4 };

    explicit CTourPlanGroup(QWidget *parent = nullptr);
    ~CTourPlanGroup() override;

    Q_INVOKABLE int runningState() const { return m_monitor.runState(); }
    // The facade's name for it.
    Q_INVOKABLE int runState() const { return runningState(); }
    // Reloads the plans (file, then the scheme's tasks) and refills the plan names.
    Q_INVOKABLE void updateTaskNames();
    // Applies the run state saved in the plan file, unless it holds none.
    void restoreState();
    Q_INVOKABLE void saveState(int state) { m_monitor.saveState(state); }
    static int readState();
    static QString planFilePath() { return CTourPlanMonitor::planFilePath(); }

    CTourPlanMonitor *monitor() { return &m_monitor; }
    // Whether the windows listed differ from those read or saved: one added, or one deleted that
    // was read or saved.
    bool hasUnsavedEdits() const;
    // Save, Discard (the plans as saved come back) or Cancel for the windows not saved; false
    // when the dialog is to stay (cancelled, or the save failed).
    bool settleEdits();
    // At the quit: the same question over the dialog shown.
    bool settleEditsBeforeQuit();
    QComboBox *planNames() const { return m_tourPlan; }

public slots:
    // 0 stops, 3 starts, 1 pauses a running schedule, 2 resumes a paused one.
    void changeTourPlanState(int state);
    void addTimeTask();
    void onTimePlanListClick(const QModelIndex &index);
    // True when the plans were written.
    bool saveAll();

protected:
    // The window system's close asks for windows not saved, as the title's close does.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The plans' names, each entry holding its task's id; the task chosen stays chosen.
    void fillPlanNames();
    // The keys of the windows the file holds as read or saved.
    QSet<quint64> savedWindows() const;
    // The plan list as wide as its longest task name needs in the letters it has now.
    void fitPlanNames();

    CTourPlanMonitor m_monitor;
    // The windows the file held when the plans were last read or saved.
    QSet<quint64> m_savedWindows;
    CDialogTitle *m_title = nullptr;
    QComboBox *m_tourPlan = nullptr;
    QTimeEdit *m_startTime = nullptr;
    QTimeEdit *m_endTime = nullptr;
    QPushButton *m_addTimeTask = nullptr;
    QTableView *m_timePlanList = nullptr;
    QPushButton *m_saveAll = nullptr;
};
