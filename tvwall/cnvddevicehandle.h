#pragma once
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class DecoderTurn;
class TiXmlElement;
struct HdInputTurningNode;

// One queued decoder job. The record owns its XML elements; moving it hands them over.
struct MatrixTask
{
    MatrixTask();
    ~MatrixTask();
    MatrixTask(MatrixTask &&other) noexcept;
    MatrixTask &operator=(MatrixTask &&other) noexcept;

    QString deviceId;
    int kind = 0;
    QString text;  // 1: stream address; 2: id of the source device; 3: input name
    int window = 0;
    int value2 = 0; // stay time (2), input id (3), rows (7), second window (8)
    int value3 = 0; // channel (2, 3), columns (7)
    std::unique_ptr<TiXmlElement> element1; // "Canvas" (5) or "WinState" (6)
    std::unique_ptr<TiXmlElement> element2; // "Tour" (6)
    quint64 context = 0; // the queuing panel (5, 6): a refused layout stops that scheme's task 6;
                         // the removal request (4) that sig_VideoRemoved answers
    quint64 serial = 0;  // given by AddTask: the task's number in arrival order
    // Its place among the device's calls, taken by AddTask; let go when the task is gone.
    std::shared_ptr<DecoderTurn> turn;
};

// The decoder task worker: takes decoder tasks one by one from its list; sleeps 500 ms while
// the list is empty.
class CNvdDeviceHandle : public QThread
{
    Q_OBJECT
public:
    // Creates and starts the worker on first use.
    static CNvdDeviceHandle *instance();
    static void release();

    // A task queued or in progress, as the quit path tells it.
    struct TaskNote
    {
        QString deviceId;
        int kind = 0;
    };

    // Queues the task; returns at once with its number (1, 2, ... in arrival order), which
    // sig_TaskEnded names when it has run. The worker owns its elements from now on.
    quint64 AddTask(MatrixTask task);
    int pendingTasks() const;
    // The tasks queued or in progress, in arrival order.
    QList<TaskNote> queuedTasks() const;
    // The task has run (tasks run in arrival order).
    bool hasEnded(quint64 serial) const { return serial <= m_lastEnded.load(); }
    // Queued tasks will still run: the thread runs and is not asked to stop.
    bool willRun() const { return isRunning() && !m_stop; }
    // GUI thread: waits, the busy indicator shown and user input held back, until the tasks
    // have run, or the worker will not run them (stopped or released), or timeoutMs has passed
    // (-1: no limit). Returns the tasks of the list that have not run.
    QList<quint64> waitForTasks(const QList<quint64> &serials, int timeoutMs = -1);
    // GUI thread, when the program ends: runs what is queued, for up to timeoutMs; returns the
    // tasks that are left.
    QList<TaskNote> finishQueued(int timeoutMs);

    // Sets the stop flag, waits up to 1000 ms for the thread, else asks its loop to exit.
    void stop();
    bool isStopRequested() const { return m_stop; }

signals:
    // A tour step not carried out because the decoder has no input for it (nParam2 0): kind 2
    // (nParam1) with the source device's id and the decoder channel (nParam3), kind 3 with the
    // stream address.
    void sig_handle_result(QString strDeviceID, QString strParam1, int nParam1, int nParam2, int nParam3, int nParam4);
    // After a scheme's task 6: 0, or the refused layout's result (nothing applied) or the
    // device's failure (tours deleted or written, window videos).
    void sig_SaveWindowVideoByXmlResult(QString strDeviceID, int nResult);
    void sig_WindowConfigChanged(int nResult);
    // A tour step added (kind 2) or removed (3) that the decoder did not save: the window's
    // cached tour is back as it was. The text and channel are the task's.
    // A window's video removed (kind 4), or not (the decoder refused): the task's request.
    void sig_VideoRemoved(QString strDeviceID, int nWindow, quint64 nRequest, bool bDone);
    void sig_TourStepNotSaved(QString strDeviceID, QString strParam1, int nKind, int nWindow, int nChannel, int nResult);
    // After every task that ran, after its own signals: its number and result (0 done; for a
    // tour step the decoder's refusal, or -1 for an input not found).
    void sig_TaskEnded(quint64 nSerial, int nResult);

protected:
    void run() override;

private:
    CNvdDeviceHandle();
    ~CNvdDeviceHandle() override;

    int runTask(MatrixTask &task);
    // Writes the tour list after a step was added or removed; when the decoder refuses it, puts
    // the window's steps back as they were before and reports it. Returns the save's result.
    int tourSaved(const MatrixTask &task, const HdInputTurningNode *before);

    // The last layout (5) the device refused, read by the scheme's next task (6); worker thread only.
    struct RefusedLayout
    {
        QString deviceId;
        quint64 context = 0;
        int result = 0;
    };
    RefusedLayout m_refusedLayout;

    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_lastEnded{0};
    mutable QMutex m_queueMutex;
    QList<MatrixTask *> m_queue;
    quint64 m_lastQueued = 0;     // under the queue mutex
    TaskNote m_running;           // under the queue mutex; kind 0 when none runs
    static CNvdDeviceHandle *s_instance;
};
