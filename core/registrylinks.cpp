/*
 * Gathers in one namespace the calls that the registry and play-window records make into the
 * organisation nodes, the device manager, the client facade, the language table and the message
 * box. The node helpers take a null node and then do nothing or return false or null. Reopening a
 * window goes to an installed reopener if there is one, else by name to the running facade's
 * onOpenVideo. While any ReopenHold is alive, reopen does nothing. The reopener and the hold count
 * are file-level state shared by setReopener, ReopenHold and reopen.
 */
#include "registrylinks.h"

#include "cclient.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "localsettings.h"
#include "cplaywndinfo.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QMetaObject>
#include "invokebyname.h"

namespace registrylinks {

namespace {
// Empty until setReopener installs one; while empty, reopen goes to the facade.
Reopener g_reopener;
// Number of live ReopenHold objects. Holds nest, and reopen acts only when the count is back at 0.
int g_reopenHolds = 0;
}

CChannel *findChannel(const QString &id)
{
    // A device shown as a single channel stands for its channel 0.
    CDevice *device = CDeviceManager::getDevice(id);
    if (device && device->isSingleChannel()) {
        // Channel 0 is asked for with 4 first and 5 as the fallback. A single-channel device with
        // neither gives null and does not fall through to the manager's channel look-up.
        if (CChannel *channel = device->getChannel(0, 4))
            return channel;
        return device->getChannel(0, 5);
    }
    // Any other id, whether it names a device of several channels or no device, goes to the
    // manager's channel look-up.
    return CDeviceManager::getChannel(id);
}
void addPlayWnd(CChannel *node, int handle, void *hWnd)
{
    if (node)
        node->addPlayWnd(handle, hWnd);
}
void removePlayWnd(CChannel *node, int handle)
{
    if (node)
        node->removePlayWnd(handle);
}
bool playsElsewhere(const CChannel *node, int handle) { return node && node->playsElsewhere(handle); }
ChannelVideoAdjust *videoAdjust(CChannel *node) { return node ? node->videoAdjust() : nullptr; }
void setAdjustStream(ChannelVideoAdjust *adjust, int stream)
{
    if (adjust)
        adjust->stream = stream;
}
void setPlayback(CChannel *node, int handle, void *hWnd, void *record)
{
    if (!node)
        return;
    // Handle and window are stored only together with a record. A null record zeroes both,
    // whatever was passed, so a cleared node keeps no old window.
    node->playbackHandle = record ? handle : 0;
    node->playbackWindow = record ? hWnd : nullptr;
    node->playbackRecord = record;
}

bool channelOnline(const QString &channelId)
{
    const CDevice *device = CDeviceManager::getDeviceOfChannel(channelId);
    // Status 0 counts as offline and any other status as online; a channel whose device is unknown
    // is offline.
    return device && device->status() != 0;
}

void writeLog(const QString &line) { writeClientLog(line); }
QString translate(const QString &key) { return CInitLanguage::instance()->translate(key); }
void notify(const QString &text) { FancyMessageBox::showMessage(text); }

QString deviceName(const QString &deviceId, bool *known)
{
    return CDeviceManager::getDeviceName(deviceId, known);
}

void clearDeviceTrees(CClient *client)
{
    // The items belong to their nodes: the rows are taken out, not deleted, and the next
    // organisation refresh puts them back.
    if (!client)
        return;
    // takeRow(0) detaches the first row until none is left; a null model among the four is
    // skipped.
    for (QStandardItemModel *m : {client->liveTreeModel(), client->playbackTreeModel(),
                                  client->configTreeModel(), client->broadcastTreeModel()})
        while (m && m->rowCount() > 0)
            m->takeRow(0);
}

void connectRecord(CPlayWndInfo *record)
{
    if (!CClient::isRunning())
        return;
    CClient *client = CClient::instance();
    // The slot is checked by its signature first, so a facade without it gets no connection rather
    // than a failed connect.
    if (client->metaObject()->indexOfSlot("onOfflineReconnection(QString)") >= 0)
        QObject::connect(record, SIGNAL(offlineReconnection(QString)), client,
                         SLOT(onOfflineReconnection(QString)));
}

void setReopener(Reopener reopener)
{
    g_reopener = std::move(reopener);
}

ReopenHold::ReopenHold() { ++g_reopenHolds; }
ReopenHold::~ReopenHold() { --g_reopenHolds; }

void reopen(void *hWnd, const QString &channelId, int stream, int subType, const QString &reconnect)
{
    // A hold also stops an installed reopener, so tests see no call while one lives.
    if (g_reopenHolds > 0)
        return;
    if (g_reopener) {
        g_reopener(hWnd, channelId, stream, subType, reconnect);
        return;
    }
    if (!CClient::isRunning())
        return;
    // With a direct connection, the slot runs before reopen returns.
    invokeByName(CClient::instance(), "onOpenVideo", Qt::DirectConnection,
                              Q_ARG(void *, hWnd), Q_ARG(QString, channelId), Q_ARG(int, stream),
                              Q_ARG(int, subType), Q_ARG(QString, reconnect));
}

} // namespace registrylinks
