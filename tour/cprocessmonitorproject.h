#pragma once
// The monitor-plan runner: once a second it rotates the channels of the running tour task
// through the live windows, each channel for its dwell time. The thread only paces the steps;
// every step runs on the runner's own (GUI) thread, where the live windows are.
#include <QAtomicInt>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <limits>
#include <map>
#include <memory>

#include "monitorplanrunner.h"
#include "xmlmonitorscheme.h"

// What the runner asks of the live view.
class IMonitorProjectHandler
{
public:
    // True when the window is the operator's and the runner must leave it alone.
    virtual bool IsManualControl(int wnd) = 0;
    // Closes windows 0..count-1, each one tried: 0, or the first refusal of the SDK (the
    // window plays on).
    virtual int StopWindows(int count) = 0;
    // The id of the channel the window shows; empty when none.
    virtual QByteArray GetWindowChannel(int wnd) = 0;
    // The id of the channel the tour showed in the window before the program closed it to open
    // again (the server link lost): empty when none.
    virtual QByteArray GetKeptChannel(int wnd) = 0;
    virtual int OpenChannel(const MonitorChannel *channel, int wnd) = 0;
    virtual int ReservedOperation(void *data, int value, bool flag) = 0;
    // Closes the window unless the operator opened that very channel there: 0, or the SDK's
    // refusal.
    virtual int CloseChannel(const char *channelId, int wnd) = 0;

protected:
    ~IMonitorProjectHandler() = default;
};

class CProcessMonitorProject : public QThread, public MonitorPlanRunner
{
    Q_OBJECT
public:
    static constexpr int StepMs = 1000;
    static constexpr int MaxIndexes = 256;

    explicit CProcessMonitorProject(IMonitorProjectHandler *handler);
    ~CProcessMonitorProject() override;

    void setTask(const MonitorTask &task, bool clearFirst) override;
    // Follows a day plan of tasks: copies of the project and of the scheme's tasks it names.
    void setProject(const MonitorProject *project);
    void start() override;
    void stop() override;
    void setPaused(bool paused, bool stopWindows) override;
    bool isPaused() const override { return m_paused.loadAcquire() != 0; }
    void resetWindows();
    void resetWindow(int wnd);

    // One pass: the project's item, then the rotation of every window of the task.
    void step();
    bool hasTask() const { return m_task != nullptr; }

protected:
    void run() override;

private:
    void rotateChannels();
    // Each window the program closed to open again takes up the channel it showed.
    void resumeKeptChannels(int count, qint64 now);
    void closeTaskChannels();
    void selectProjectItem();

    std::unique_ptr<MonitorProject> m_project;
    std::unique_ptr<MonitorTask> m_task;
    const MonitorProjectItem *m_currentItem = nullptr;
    // The steady clock's tick at each window's last switch (kNeverSwitched before its first):
    // a dwell lasts its seconds whatever is done to the wall clock meanwhile.
    static constexpr qint64 kNeverSwitched = std::numeric_limits<qint64>::min();
    qint64 m_switchTicks[MaxIndexes];
    MonitorChannel *m_currentChannels[MaxIndexes] = {};
    bool m_restart = true;
    QAtomicInt m_paused{0};
    QAtomicInt m_stopRequested{0};
    bool m_clearFirst = true;
    QMutex m_mutex;
    IMonitorProjectHandler *m_handler;
    // Copies of the scheme's tasks that the project names, by id.
    std::map<int, std::unique_ptr<MonitorTask>> m_projectTasks;
    QAtomicInt m_stepPending{0};
};

// The live view's side of the runner; one per process, never released.
class CProjectCommandHandler : public IMonitorProjectHandler
{
public:
    // Made on first use (GUI thread); installs its runner as the facade's and stops it when
    // the application is about to quit.
    static CProjectCommandHandler *instance();
    static void release();
    CProcessMonitorProject *runner() { return &m_runner; }

    bool IsManualControl(int wnd) override;
    int StopWindows(int count) override;
    QByteArray GetWindowChannel(int wnd) override;
    QByteArray GetKeptChannel(int wnd) override;
    int OpenChannel(const MonitorChannel *channel, int wnd) override;
    int ReservedOperation(void *, int, bool) override { return 0; }
    int CloseChannel(const char *channelId, int wnd) override;

private:
    CProjectCommandHandler();
    ~CProjectCommandHandler();
    // Closes the window; a refusal is told on the notice line once while it lasts.
    int closeWindow(int wnd);
    CProcessMonitorProject m_runner;
};
