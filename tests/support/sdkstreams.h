#pragma once
// The streams the stand-in SDK runs, as tests of playback windows and of the wall look at them.
#include <QList>
#include <QtGlobal>

namespace clienttest {

// Handles of the playback streams the SDK runs, in its order.
QList<int> playbackStreams();
// Those it runs into one window; 0: the streams it hands to a data callback (the wall's).
QList<int> playbackStreamsIn(quintptr window);

// Waits up to limitMs for the SDK to drop a stream without running the event loop, so that its
// reports (a close, the end of a range) stay queued. False when it still runs.
bool streamGoneUnprocessed(int handle, int limitMs = 30000);

} // namespace clienttest
