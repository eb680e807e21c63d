#include "wallviewtasks.h"

#include <mutex>

#include "tvwalllog.h"

namespace {
std::mutex g_sinkMutex;
WallTaskSink g_sink;

void queueOnWorker(const WallTask &task)
{
    qCWarning(lcTvWall) << "no decoder task worker: task dropped" << task.kind << task.deviceId;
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
