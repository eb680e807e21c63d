/*
 * Hands each wall task either to a sink installed by setWallTaskSink or, when none is set, to the
 * decoder task worker as a MatrixTask. Removals (kind 4) are numbered by WallRemovals, which keeps
 * each one pending until the worker's sig_VideoRemoved names its number. A removal with an
 * answered callback also gets a one-shot connection that calls it only for that number.
 * WallRemovals drops its pending list when the worker changes or is destroyed.
 */
#include "wallviewtasks.h"

#include <memory>
#include <mutex>

#include "cnvddevicehandle.h"
#include "tvwalllog.h"

namespace {
// Guards g_sink only; queueWallTask copies the sink under the lock and calls the copy after
// releasing it.
std::mutex g_sinkMutex;
WallTaskSink g_sink;

void queueOnWorker(const WallTask &wall)
{
    MatrixTask task;
    task.deviceId = wall.deviceId;
    task.kind = wall.kind;
    task.window = wall.window;
    task.value2 = wall.value2;
    task.value3 = wall.value3;
    CNvdDeviceHandle *worker = CNvdDeviceHandle::instance();
    // The removal is numbered before AddTask, so it is already pending before the worker can
    // answer; the number travels in task.context.
    if (wall.kind == 4)
        task.context = WallRemovals::instance()->add(worker, wall.deviceId, wall.window);
    if (wall.kind == 4 && wall.answered) {
        // The worker names the request it answers: a report about the same window made for
        // another request (an earlier removal, a channel dropped there) is not this one's.
        const quint64 request = task.context;
        // Shared with the lambda so it can disconnect itself once its own answer arrives; answers
        // carrying other numbers return without touching it.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            worker, &CNvdDeviceHandle::sig_VideoRemoved, worker,
            [connection, request, answered = wall.answered](QString, int, quint64 answering, bool done) {
                if (answering != request)
                    return;
                QObject::disconnect(*connection);
                answered(done);
            });
    }
    worker->AddTask(std::move(task));
}
} // namespace

void setWallTaskSink(WallTaskSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void queueWallTask(const WallTask &task)
{
    // Copying under the lock lets a sink call setWallTaskSink without deadlocking on the
    // non-recursive mutex.
    WallTaskSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    qCDebug(lcTvWall) << "wall task" << task.kind << task.deviceId << task.window << task.value2 << task.value3;
    // With a sink set the worker never sees the task, and no removal is numbered.
    if (sink) {
        sink(task);
        return;
    }
    queueOnWorker(task);
}

WallRemovals *WallRemovals::instance()
{
    static WallRemovals removals;
    return &removals;
}

bool WallRemovals::pending(const QString &deviceId, int window) const
{
    for (const Removal &r : m_pending)
        if (r.window == window && r.deviceId == deviceId)
            return true;
    return false;
}

quint64 WallRemovals::add(CNvdDeviceHandle *worker, const QString &deviceId, int window)
{
    // A destroyed worker leaves m_worker null, so the next add connects again to whatever worker
    // it is given.
    if (m_worker != worker) {
        // A worker released with removals still queued never answers them.
        m_pending.clear();
        m_worker = worker;
        connect(worker, &CNvdDeviceHandle::sig_VideoRemoved, this, &WallRemovals::onAnswered);
        connect(worker, &QObject::destroyed, this, [this] { m_pending.clear(); });
    }
    // Numbering starts at 1, so 0 never names a removal.
    m_pending.append(Removal{deviceId, window, ++m_last});
    return m_last;
}

void WallRemovals::onAnswered(QString deviceId, int window, quint64 request, bool done)
{
    // Only the first entry with that number is removed; an unknown number removes nothing but is
    // still passed on through answered.
    for (int i = 0; i < m_pending.size(); ++i)
        if (m_pending.at(i).request == request) {
            m_pending.removeAt(i);
            break;
        }
    emit answered(deviceId, window, request, done);
}
