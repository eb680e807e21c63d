#include "sdkstreams.h"

#include <QDeadlineTimer>
#include <QThread>

#include "corsett_control.h"

namespace clienttest {

namespace {

QList<int> playbackHandles(bool anyWindow, quintptr window)
{
    QList<int> out;
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (s.playback && (anyWindow || s.window == window))
            out << s.handle;
    return out;
}

} // namespace

QList<int> playbackStreams()
{
    return playbackHandles(true, 0);
}

QList<int> playbackStreamsIn(quintptr window)
{
    return playbackHandles(false, window);
}

bool streamGoneUnprocessed(int handle, int limitMs)
{
    QDeadlineTimer limit(limitMs);
    // Polls every 5 ms. It returns true as soon as no stream has the handle, which includes a
    // handle that never ran.
    while (!limit.hasExpired()) {
        bool running = false;
        for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
            running = running || s.handle == handle;
        if (!running)
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace clienttest
