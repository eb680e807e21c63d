#include "wallviewtasks.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "cnvddevicehandle.h"
#include "tvwalllog.h"

namespace {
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
    if (wall.kind == 4 && wall.answered) {
        // The worker names the request it answers: a report about the same window made for
        // another request (an earlier removal, a channel dropped there) is not this one's.
        static std::atomic<quint64> requests{0};
        const quint64 request = ++requests;
        task.context = request;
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
    WallTaskSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    qCDebug(lcTvWall) << "wall task" << task.kind << task.deviceId << task.window << task.value2 << task.value3;
    if (sink) {
        sink(task);
        return;
    }
    queueOnWorker(task);
}
