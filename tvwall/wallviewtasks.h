#pragma once
// Decoder jobs that the wall view queues: 4 remove a window's video, 7 split a window, 8 merge
// windows. They run later on the decoder task worker.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class CNvdDeviceHandle;

struct WallTask
{
    QString deviceId;
    int kind = 0;
    int window = 0;
    int value2 = 0; // rows (7), second window (8)
    int value3 = 0; // columns (7)
    // Kind 4: called on the GUI thread with the decoder's answer to this removal (true when the
    // window's video is gone), and with no other request's.
    std::function<void(bool)> answered;
};

using WallTaskSink = std::function<void(const WallTask &)>;

// Hands the task to the worker (or to the sink a test installed).
void queueWallTask(const WallTask &task);
// Tests: receive the tasks instead of the worker; an empty function restores the worker.
void setWallTaskSink(WallTaskSink sink);

// The removals of a window's video (kind 4) queued on the worker, numbered in the order they
// were queued. GUI thread only.
class WallRemovals : public QObject
{
    Q_OBJECT
public:
    static WallRemovals *instance();

    // The number of the last removal queued; 0 before the first.
    quint64 lastRequest() const { return m_last; }
    // A removal of the window's video is queued and not answered yet: the decoder's report that
    // the window's video changed is that removal's, and its own answer follows.
    bool pending(const QString &deviceId, int window) const;

    // Numbers a removal queued on the worker.
    quint64 add(CNvdDeviceHandle *worker, const QString &deviceId, int window);

signals:
    // The worker's answer to a removal, after the decoder's report of the change.
    void answered(QString deviceId, int window, quint64 request, bool done);

private:
    struct Removal
    {
        QString deviceId;
        int window = 0;
        quint64 request = 0;
    };
    void onAnswered(QString deviceId, int window, quint64 request, bool done);

    QList<Removal> m_pending;
    quint64 m_last = 0;
    QPointer<CNvdDeviceHandle> m_worker;
};
