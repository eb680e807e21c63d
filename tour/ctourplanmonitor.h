#pragma once
// The scheduled tours: per tour task a plan of daily time windows, kept in the user's plan file.
// A worker ticks every 2000 ms and asks for a task to be switched on when one of its windows
// begins and off when it ends; the switching itself runs on the GUI thread.
#include <QAtomicInt>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QThread>
#include <QTime>
#include <QVector>
#include <QWidget>

class QStandardItemModel;
class QTimer;
class QWidget;

struct TourTime
{
    enum State { Added = 0, Saved = 1, Deleted = 2 };
    int state = Added;
    bool running = false;
    QTime begin;
    QTime end;
    // Tells the window apart from every other one of this run (the table's rows carry it).
    quint64 key = 0;
    // Its place in the "time" array of the plan's text, which holds it as the file spelt it;
    // -1 for a window not read from there.
    int at = -1;
    // A window read from another object of the plan's name, as the file spelt it: written back
    // so, after the windows of the plan's text.
    QByteArray text;
};

struct TourPlan
{
    // The name of the plan's task, as the scheme holds it now.
    QString name;
    // The scheme id of the plan's task: the plan follows its task through a rename. -1 while
    // the plan is known by its name alone (read from a file written before plans carried the
    // id, until the scheme names its task).
    int taskId = -1;
    // The "name" and the task id of the plan's object in the file as it was read (-1: none).
    QString fileName;
    int fileTaskId = -1;
    QList<TourTime> windows;
    // The plan's object as the file spelt it: a save writes it back as it is, but for the
    // windows deleted from it and the windows added to it.
    QByteArray text;
    // Elements of the plan's "time" arrays in further objects of the same name that the load
    // refused, as read: written back at the next save (those of the text stay in it).
    QList<QByteArray> refused;
};

class CTourPlanMonitor : public QThread
{
    Q_OBJECT
public:
    static constexpr int TickMs = 2000;

    CTourPlanMonitor();
    ~CTourPlanMonitor() override;

    // The window its message boxes stand over (the plan dialog).
    void setBoxParent(QWidget *parent) { m_boxParent = parent; }

    int startMonitor();
    int stopMonitor();
    // Validates the window against every kept window and adds it to the named plan; a refused
    // one brings up the conflict warning.
    QStandardItemModel *addPlanTime(const QString &name, const QString &begin, const QString &end, int state);
    // The same for the plan of that task id (a plan known by its name alone: by name).
    QStandardItemModel *addPlanTime(int taskId, const QString &name, const QString &begin, const QString &end,
                                    int state);
    // Deletes the window that row of the item model lists (nothing when the row lists a window
    // that is gone).
    QStandardItemModel *removePlanTime(int row);
    // Deletes the window of that key (WindowKeyRole of its row); nothing when it is gone.
    QStandardItemModel *removePlanWindow(quint64 key);
    // Column 0 of each row of the item model: the key of the window the row lists.
    static constexpr int WindowKeyRole = Qt::UserRole + 1;
    // Removes the plan of the task of that id.
    void removePlan(int taskId);
    // The key a plan object of the file carries its task's id under.
    static const QString TaskIdKey;
    // Brings the plans in line with the tasks of the facade's monitor scheme (GUI thread); true
    // when the plans changed.
    bool syncPlans();
    void updateModel();
    // 0 when written; -1 when refused (a window's task runs); WriteFailed when the file could not
    // be written (or a file that does not read as plans could not be kept first).
    static constexpr int WriteFailed = -2;
    int savePlans();
    // Reads the plan file; the windows it refuses are counted in one notice for the whole load,
    // shown once for the same refusals of the same file, and kept as read for the next save.
    void loadPlans();
    void clearPlans();
    QStandardItemModel *reloadPlans();
    void saveState(int state);
    static int readState();
    // The plan file of the login in effect (before any login, of the last saved login).
    static QString planFilePath();
    // The file the plans are read from: the login's own; a file older versions named for the
    // login is moved over to it first. While the login has none, the one named without the port
    // that older versions kept for every port of the address.
    static QString planReadPath();
    // Where a plan file that does not read as plans is kept when the plans are saved over it.
    static QString unreadableCopyPath();
    // The plan file of that user at that server address and port.
    static QString planFilePath(const QString &user, const QString &server, const QString &port);
    // The name older versions gave it: user, address and port joined by "_", the address's dots
    // made "_" as well (so that two logins could meet in one name); without a port, the one
    // they kept for every port of the address. Read, and moved over to the login's own.
    static QString olderPlanFilePath(const QString &user, QString server, const QString &port = QString());
    static int minutesOfDay(const QTime &time);
    // The minute a window of that end stops at: its own, or 1440 (midnight) for 23:59.
    static int endMinute(const QTime &end);

    int runState() const { return m_runState.loadAcquire(); }
    void setRunState(int state) { m_runState.storeRelease(state); }
    QStandardItemModel *model() const { return m_model; }
    QStringList planNames() const;
    // A copy of the plans, for views and tests.
    QList<TourPlan> plans() const;

    // One walk of the plans at the clock's minute; the worker runs it every tick.
    void tick();

    // What follows a task switched off (the next task switched on) waits this long, with the
    // event loop running; 1000 ms unless a test sets another.
    void setSwitchPauseMs(int ms);
    // Whether switches wait for that pause to end.
    bool switchPending() const;

signals:
    void sendTimingTask(int pos, bool start);
    // The plans followed a change of the scheme's tasks: the item model lists them again.
    void plansChanged();

public slots:
    void monitorPlan(int pos, bool start);

private slots:
    // A switch the tick asked for, for the plan it named.
    void onTimingTask(int pos, bool start);

protected:
    void run() override;

private:
    mutable QMutex m_mutex;
    QAtomicInt m_stopRequested{0};
    QAtomicInt m_runState{0};
    QStandardItemModel *m_model = nullptr;
    QList<TourPlan> m_plans;
    // Position of each plan in m_plans by its task's id, and of the plans known by their name
    // alone by that name.
    QHash<int, int> m_idIndex;
    QHash<QString, int> m_nameIndex;
    // Begin and end minute of every window not deleted, for the overlap test; rebuilt when stale.
    QVector<QPair<int, int>> m_keptWindows;
    bool m_keptStale = true;
    quint64 m_nextKey = 1;
    // With the mutex held: the positions again after an insert or a removal.
    void reindex();
    // With the mutex held: the position of the plan a file object of that task id (or, without
    // one, of that name) belongs to; a new plan at the end when none does.
    int planForObject(int taskId, const QString &name);
    // Validates and adds one window to the plan at that position (none: -1) without a box or a
    // model rebuild; false when refused.
    bool insertPlanTime(int plan, const QString &begin, const QString &end, int state,
                        const QByteArray &text = QByteArray(), int at = -1);
    // Writes the task ids the synchronisation gave plans read by their name into the file's
    // objects of those names, once; nothing else of the file changes.
    void writeTaskIds(const QHash<QString, int> &ids);
    // Files and ids whose write failed, not tried again at every tick.
    QSet<QString> m_idWritesFailed;
    // The ids of the scheme's tasks, taken on the GUI thread for the worker.
    QSet<int> m_taskIds;
    // Loads whose refused windows were noticed: the file's path and those windows.
    QSet<QString> m_noticedLoads;
    QPointer<QWidget> m_boxParent;
    // The plan of each switch the tick asked for and the GUI thread has not carried out yet.
    QQueue<int> m_timedPlans;
    // Switches asked for (GUI thread), carried out in their order: a switch that turned a task
    // off lets the next step wait for the pause.
    struct PlanSwitch
    {
        int plan = -1; // the task's id
        bool start = false;
        bool timed = false; // asked by the tick: nothing more once the schedule no longer runs
        bool offDone = false;
        quint64 serial = 0; // finds the switch again after a call that may have run the queue
    };
    QQueue<PlanSwitch> m_switches;
    quint64 m_nextSwitch = 1;
    QTimer *m_switchPause = nullptr;
    // Switches the task of that id on (start) or, when it runs, off.
    void switchPlan(int own, bool start, bool timed);
    void runSwitches();
    enum class OffResult { Finished, SwitchedOff, NothingOff };
    OffResult switchOff(int own, bool start);
    void switchOn(int own);
    // The running marks of a plan whose start was not carried out: it begins at a later tick.
    void unmarkRunning(int taskId);
    // Switches off the task the runner runs when it is one of these (tasks whose window ran)
    // and the scheme holds it no more.
    void endGoneTasks(const QSet<int> &ran);
};
