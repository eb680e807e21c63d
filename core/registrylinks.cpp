#include "registrylinks.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "localsettings.h"
#include "cplaywndinfo.h"

#include <QDebug>
#include <QMetaObject>

namespace registrylinks {

namespace {
Reopener g_reopener;
}

CChannel *findChannel(const QString &) { return nullptr; }
void addPlayWnd(CChannel *, int, void *) {}
void removePlayWnd(CChannel *, int) {}
ChannelVideoAdjust *videoAdjust(CChannel *) { return nullptr; }
void setAdjustStream(ChannelVideoAdjust *, int) {}
void setPlayback(CChannel *, int, void *, PlaySegmentList *) {}

void writeLog(const QString &line) { writeClientLog(line); }
QString translate(const QString &key) { return CInitLanguage::instance()->translate(key); }
void notify(const QString &text) { FancyMessageBox::showMessage(text); }

QString deviceName(const QString &, bool *known)
{
    if (known)
        *known = false;
    return QString();
}

void clearDeviceTrees(CClient *) {}

void connectRecord(CPlayWndInfo *record)
{
    if (!CClient::isRunning())
        return;
    CClient *client = CClient::instance();
    if (client->metaObject()->indexOfSlot("onOfflineReconnection(QString)") >= 0)
        QObject::connect(record, SIGNAL(offlineReconnection(QString)), client,
                         SLOT(onOfflineReconnection(QString)));
}

void setReopener(Reopener reopener)
{
    g_reopener = std::move(reopener);
}

void reopen(void *hWnd, const QString &channelId, int stream, int subType, const QString &reconnect)
{
    if (g_reopener) {
        g_reopener(hWnd, channelId, stream, subType, reconnect);
        return;
    }
    if (!CClient::isRunning())
        return;
    QMetaObject::invokeMethod(CClient::instance(), "onOpenVideo", Qt::DirectConnection,
                              Q_ARG(void *, hWnd), Q_ARG(QString, channelId), Q_ARG(int, stream),
                              Q_ARG(int, subType), Q_ARG(QString, reconnect));
}

} // namespace registrylinks
