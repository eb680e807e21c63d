#pragma once
// What the registry and the play-window records need of the organisation nodes, the client
// facade and the client log, in one place.
#include <QString>
#include <functional>

class CChannel;
class CClient;
class CPlayWndInfo;
class PlaySegmentList;
struct ChannelVideoAdjust;

namespace registrylinks {

CChannel *findChannel(const QString &id);
void addPlayWnd(CChannel *node, int handle, void *hWnd);
void removePlayWnd(CChannel *node, int handle);
// The window of the node's stream was told that the channel plays in another window.
bool playsElsewhere(const CChannel *node, int handle);
ChannelVideoAdjust *videoAdjust(CChannel *node);
void setAdjustStream(ChannelVideoAdjust *adjust, int stream);
// The node's playback handle, window and record (null record clears them).
void setPlayback(CChannel *node, int handle, void *hWnd, void *record);

void writeLog(const QString &line);
// A notice in the fading message line.
void notify(const QString &text);
// Name of a device of the organisation; *known tells whether the id names one.
QString deviceName(const QString &deviceId, bool *known);
// Empties the live, playback, configuration and broadcast device trees of the facade.
void clearDeviceTrees(CClient *client);
QString translate(const QString &key);

// The device of the channel is online.
bool channelOnline(const QString &channelId);

// A record's offlineReconnection signal reaches the running facade.
void connectRecord(CPlayWndInfo *record);

// The end of a reconnect countdown reopens the window through CClient::onOpenVideo.
// Tests install their own reopener to see the call (an empty one restores the facade).
using Reopener = std::function<void(void *hWnd, const QString &channelId, int stream,
                                    int subType, const QString &reconnect)>;
void setReopener(Reopener reopener);
void reopen(void *hWnd, const QString &channelId, int stream, int subType, const QString &reconnect);
// While one lives (every window is being closed), reopen does nothing.
class ReopenHold
{
public:
    ReopenHold();
    ~ReopenHold();
    ReopenHold(const ReopenHold &) = delete;
    ReopenHold &operator=(const ReopenHold &) = delete;
};

} // namespace registrylinks
