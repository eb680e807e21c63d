#pragma once
// What the registry and the play-window records need of the organisation nodes, the client
// facade and the client log, in one place.
#include <QString>

class CChannel;
class CPlayWndInfo;
class PlaySegmentList;
struct ChannelVideoAdjust;

namespace registrylinks {

CChannel *findChannel(const QString &id);
void addPlayWnd(CChannel *node, int handle, void *hWnd);
void removePlayWnd(CChannel *node, int handle);
ChannelVideoAdjust *videoAdjust(CChannel *node);
void setAdjustStream(ChannelVideoAdjust *adjust, int stream);
// The node's playback handle, window and record (null record clears them).
void setPlayback(CChannel *node, int handle, void *hWnd, PlaySegmentList *record);

void writeLog(const QString &line);

// A record's offlineReconnection signal reaches the facade; the countdown reopens through it.
void connectRecord(CPlayWndInfo *record);
void reopen(void *hWnd, const QString &channelId, int stream, int subType, const QString &reconnect);

} // namespace registrylinks
