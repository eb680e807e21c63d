#pragma once
// Decoder jobs that the wall view queues: 4 remove a window's video, 7 split a window, 8 merge
// windows. They run later on the decoder task worker.
#include <QString>
#include <functional>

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
