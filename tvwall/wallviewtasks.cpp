#include "wallviewtasks.h"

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
    CNvdDeviceHandle::instance()->AddTask(std::move(task));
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
