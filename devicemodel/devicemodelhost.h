#pragma once
// What the node tree needs from the floors above it (the client facade, the play-window
// registry). The facade installs one host with CDeviceManager::setHost; without a host every
// question gets a neutral answer and nothing is forwarded.
#include <QString>

class CChannel;
using WndHandle = void *;

// The live play-window record bound to a play handle or a window, as far as the tree needs it.
struct LivePlayRecord
{
    int openSubType = 0;
    int stream = 0;
};

class CDeviceModelHost
{
public:
    virtual ~CDeviceModelHost() = default;

    // Online state of a device as the server knows it (0 offline).
    virtual int deviceOnlineState(const QString &deviceId) = 0;
    virtual bool isOldServer() const = 0;
    // Fluency that reset picture settings return to.
    virtual int defaultFluency() const = 0;

    // A device came back: its channel may reconnect its windows.
    virtual void reconnectedChannel(const QString &channelId) = 0;
    // A device went offline: its channel's video is to be closed.
    virtual void disconnectChannel(const QString &channelId) = 0;
    // A text for a play window that shows a channel which now plays elsewhere too.
    virtual void videoException(WndHandle wnd, const QString &text) = 0;
    // The live record of a play handle / of a window; false when there is none.
    virtual bool liveRecordOfHandle(int playHandle, LivePlayRecord *record) = 0;
    virtual bool liveRecordOfWindow(WndHandle wnd, LivePlayRecord *record) = 0;
    // Opens the channel again in a window.
    virtual void reopenVideo(WndHandle wnd, const QString &channelId, int stream, int openSubType,
                             const QString &reason) = 0;
    // The channel is about to be deleted: every play-window link to its picture settings
    // (channel->videoAdjust()) and every record that points at the channel must be dropped.
    virtual void channelRemoved(CChannel *channel) = 0;
};
