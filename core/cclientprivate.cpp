#include "cclientprivate.h"

#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QScopedValueRollback>
#include <QTimer>

#include "cclient.h"
#include "sdktime.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "modalseam.h"
#include "programend.h"
#include "playbacktask.h"
#include "registrylinks.h"
#include "savedfile.h"
#include "invokebyname.h"
#include "corelog.h"

namespace {

// Largest SDK buffers copied out of a callback; anything claiming more is dropped.
constexpr qint64 kMaxFrameBytes = 64 * 1024 * 1024;
constexpr int kMaxFrameSide = 16384;
constexpr int kMaxInfoBytes = 16 * 1024 * 1024;
constexpr int kMaxDocumentBytes = 64 * 1024 * 1024;
constexpr uint kMaxPathBytes = 4096;

QString tr8(const char *text)
{
    return text ? QString(text) : QString();
}

QString translate(const char *key)
{
    return registrylinks::translate(QLatin1String(key));
}

// Calls a facade slot by name.
template<typename... Args>
void callClient(const char *slot, Args... args)
{
    invokeByName(CClient::instance(), slot, Qt::DirectConnection, args...);
}

// Frames copied out of the callbacks and not yet handed to the receivers, one per window: when
// the GUI thread falls behind, a newer frame replaces the waiting one instead of piling up.
struct PendingFrame
{
    QByteArray data;
    int32_t width = 0;
    int32_t height = 0;
};
QMutex g_framesMutex;
QHash<intptr_t, PendingFrame> g_pendingFrames;

// Copies a decoded YUV 4:2:0 frame and hands the copy to the facade's receivers on its thread.
void queueFrame(const char *pData, int32_t nWidth, int32_t nHeight, intptr_t hWnd)
{
    if (!pData || nWidth <= 0 || nHeight <= 0 || nWidth > kMaxFrameSide || nHeight > kMaxFrameSide)
        return;
    const qint64 chroma = qint64((nWidth + 1) / 2) * ((nHeight + 1) / 2);
    const qint64 bytes = qint64(nWidth) * nHeight + 2 * chroma;
    if (bytes > kMaxFrameBytes)
        return;
    PendingFrame frame{QByteArray(pData, int(bytes)), nWidth, nHeight};
    QMutexLocker lock(&g_framesMutex);
    auto it = g_pendingFrames.find(hWnd);
    if (it != g_pendingFrames.end()) {
        *it = std::move(frame); // a delivery is already on its way
        return;
    }
    g_pendingFrames.insert(hWnd, std::move(frame));
    // Posted under the lock that the delivery takes: Qt's event queue is invisible to the thread
    // checker, the lock is not.
    CClient *client = CClient::instance();
    QMetaObject::invokeMethod(client, [client, hWnd] {
        PendingFrame f;
        {
            QMutexLocker lock(&g_framesMutex);
            f = g_pendingFrames.take(hWnd);
        }
        if (!f.data.isEmpty())
            emit client->bufferChanged(f.data.constData(), f.width, f.height, long(hWnd));
    }, Qt::QueuedConnection);
}

// The window plays a live stream other than the handle.
bool showsAnotherStream(void *hWnd, int handle)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->m_liveWnds.value(hWnd, nullptr);
    if (!info)
        info = registry->m_popupWnds.value(hWnd, nullptr);
    return info && info->m_nPlayKind == 1 && info->m_nPlayHandle != 0 && info->m_nPlayHandle != handle;
}

// The live stream under the handle plays in the window a report names (or none is known).
bool reportsForHandlesWindow(int handle, void *hWnd)
{
    const CPlayWndInfo *info = CGlobalRegistry::instance()->m_liveHandleWnds.value(handle, nullptr);
    return !info || info->m_hWnd == hWnd;
}

CClientPrivate::ChildMaker g_alarmManagerMaker = nullptr;
CClientPrivate::InstanceGetter g_matrixConnectGetter = nullptr;

} // namespace

void CClientPrivate::setAlarmManagerMaker(ChildMaker maker)
{
    g_alarmManagerMaker = maker;
}

void CClientPrivate::setMatrixConnectGetter(InstanceGetter getter)
{
    g_matrixConnectGetter = getter;
}

CClientPrivate::CClientPrivate(CClient *parent)
    : QObject(parent)
    , _client(parent)
{
    if (g_alarmManagerMaker)
        m_alarmManager = g_alarmManagerMaker(this);
    m_errorMessager = CErrorMessager::instance();
    if (g_matrixConnectGetter)
        m_matrixConnect = g_matrixConnectGetter();
    connectCallbacks();
    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setSingleShot(true);
    connect(m_restoreTimer, &QTimer::timeout, this, [this] {
        // The windows reopen one after the other: refusals are told once all are done.
        const ModalSeam::Hold boxes;
        if (_client) {
            emit _client->restorePreview(true);
            // What the layout does not hold comes back too.
            callClient("reopenKeptWindows");
        }
    });
    if (m_matrixConnect)
        connect(this, SIGNAL(onGetInputList()), m_matrixConnect, SLOT(getInputList()));
    qRegisterMetaType<enum_P_Client_AlarmMsg>("enum_P_Client_AlarmMsg");
    if (m_alarmManager && _client)
        connect(_client, SIGNAL(alarmEmited(enum_P_Client_AlarmMsg,QString,int,int,int)),
                m_alarmManager, SLOT(onAlarmEmited(enum_P_Client_AlarmMsg,QString,int,int,int)));
}

CClientPrivate::~CClientPrivate() = default;

void CClientPrivate::connectCallbacks()
{
    connect(this, &CClientPrivate::cmsServerStatus, this, &CClientPrivate::onCmsServerStatus);
    connect(this, &CClientPrivate::deviceStatusChanged, this, &CClientPrivate::onChangeDeviceStatus);
    connect(this, &CClientPrivate::videoOpened, this, &CClientPrivate::onVideoOpened);
    connect(this, &CClientPrivate::playBackClosed, this, &CClientPrivate::onPlayBackClosed);
    connect(this, &CClientPrivate::captureResult, this, &CClientPrivate::onCaptureResult);
    connect(this, &CClientPrivate::videoException, this, &CClientPrivate::onVideoException);
    connect(this, &CClientPrivate::getEmapResult, this, &CClientPrivate::onGetEmapResult);
    connect(this, &CClientPrivate::grantResult, this, &CClientPrivate::onGrantResult);
    connect(this, &CClientPrivate::restartApp, this, &CClientPrivate::onRestartApp);
    connect(this, &CClientPrivate::talkResult, this, &CClientPrivate::onTalkResult);
}

// ---------------------------------------------------------------- callbacks (SDK threads)

void CClientPrivate::messageCallBack(int32_t nType, int32_t nParam, const char *pText, int32_t,
                                     int32_t nValue, const char *pData, void *pUser)
{
    auto *pThis = static_cast<CClientPrivate *>(pUser);
    if (!pThis || nType < 0 || nType > P_CLIENT_MSG_RECORD_ENDED)
        return;
    pThis->handleMessage(nType, nParam, tr8(pText), nValue, pData);
}

void CClientPrivate::handleMessage(int nType, int nParam, const QString &text, int nValue,
                                   const char *pData)
{
    // Only plain values and owned copies leave this function: the SDK's buffers end with it.
    CClient *client = _client;
    switch (nType) {
    case 0:
        emit cmsServerStatus(nParam);
        break;
    case 1:
        if (nParam == 8) {
            if (!pData)
                break;
            const int bound = nValue > 0 ? qMin(nValue, kMaxDocumentBytes) : kMaxDocumentBytes;
            QByteArray doc(pData, int(qstrnlen(pData, uint(bound))));
            if (nValue > doc.size() && nValue <= kMaxDocumentBytes)
                doc.append(QByteArray(nValue - doc.size(), '\0'));
            QMetaObject::invokeMethod(this, [this, doc, nValue]() mutable {
                emit updateOrganization(doc.data(), nValue);
            }, Qt::QueuedConnection);
        } else {
            emit grantResult(nParam, text, nValue);
        }
        break;
    case 2: {
        // Numbered as it comes; the tree takes it unless a load read a newer state since.
        const quint64 report = ++m_stateReports;
        QMetaObject::invokeMethod(this, [this, text, nParam, report] { relayDeviceState(text, nParam, report); },
                                  Qt::QueuedConnection);
        emit deviceStatusChanged(text, nParam);
        break;
    }
    case 3:
        emit videoException(nParam, tr8(pData));
        break;
    case 4:
        emit restartApp(4);
        break;
    case 5:
        emit restartApp(5);
        break;
    case 6:
        emit deviceListChanged();
        // The server version is written on the GUI thread; it is read there too.
        QMetaObject::invokeMethod(this, [this, client] {
            if (client->isOldServer())
                emit onGetInputList();
        }, Qt::QueuedConnection);
        break;
    case 7:
        QMetaObject::invokeMethod(this, [] { callClient("refetchEmap"); }, Qt::QueuedConnection);
        break;
    case 8: {
        const int state = nParam;
        const int handle = nValue;
        void *hWnd = const_cast<char *>(pData); // a window handle, not a buffer
        QMetaObject::invokeMethod(this, [this, client, state, handle, hWnd] {
            // The SDK gives a closed stream's handle again: a late report of a stream whose
            // window the handle no longer stands for is not the new window's, whatever it says.
            if (!reportsForHandlesWindow(handle, hWnd)) {
                qCDebug(lcCore) << "report of a stream another window's handle now names dropped:" << handle << state;
                if (state == 1 && !showsAnotherStream(hWnd, handle))
                    emit client->videoClosed(QString(), hWnd);
                return;
            }
            if (state == 0) {
                emit videoOpened(handle);
                onOpenVideoResult(handle, 0); // the stream plays: its state text goes
            } else if (state == 1) {
                qCDebug(lcCore) << "pThis->_client->videoClosed();";
                // A late report of a stream the window no longer shows leaves its video alone.
                if (!showsAnotherStream(hWnd, handle))
                    emit client->videoClosed(QString(), hWnd);
                emit videoClosed(handle);
                onOpenVideoResult(handle, 1);
            } else if (state >= 2 && state <= 4) {
                onOpenVideoResult(handle, state);
            } else {
                onOpenVideoResult(handle, state);
                emit videoFailed(handle);
            }
        }, Qt::QueuedConnection);
        break;
    }
    case 9:
        if (nParam == 0)
            emit client->playbackPlayed(const_cast<char *>(pData));
        else
            emit playBackFiled(nValue, nParam);
        break;
    case 10:
        emit playBackClosed(nValue);
        break;
    case 11:
        emit talkResult(11, nParam, nValue, text);
        break;
    case 12:
        if (nParam >= 0)
            emit updatePrePoint(tr8(pData));
        break;
    case 13: {
        const QString version = tr8(pData);
        QMetaObject::invokeMethod(this, [client, version] { client->m_serverVersion = version; },
                                  Qt::QueuedConnection);
        break;
    }
    case 14:
        if (nParam == 0)
            emit captureResult(nValue, QString::fromLocal8Bit(pData));
        else if (nParam == 1)
            emit getEmapResult(nValue, QString::fromLocal8Bit(pData));
        break;
    case 15:
        QMetaObject::invokeMethod(this, [] { callClient("onCloseVideoAll"); }, Qt::QueuedConnection);
        break;
    case 16:
        emit deviceChannelStatusChanged(text, nParam);
        break;
    case 17: {
        const QString file = pData ? QString::fromLocal8Bit(pData, int(qstrnlen(pData, kMaxPathBytes))) : QString();
        QMetaObject::invokeMethod(this, [client, file] { client->onRecordingEnded(file); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

void CClientPrivate::gpsCallBack(const char *pDeviceId, int32_t nType, const char *pData,
                                 int32_t nLen, void *pUser)
{
    if (!pUser)
        return;
    emit CClient::instance()->parseGPS(tr8(pDeviceId), QByteArray(pData ? pData : ""), nLen, nType);
}

void CClientPrivate::alarmCallBack(int32_t nType, const char *pDeviceId, int32_t nChannel,
                                   int32_t nState, int32_t nParam, void *pUser)
{
    if (!pUser)
        return;
    emit CClient::instance()->alarmEmited(enum_P_Client_AlarmMsg(nType), tr8(pDeviceId), nChannel,
                                          nState, nParam);
}

void CClientPrivate::logCallBack(void *, const char *pText, int32_t nLen, void *)
{
    if (pText && nLen > 0)
        qCDebug(lcCore) << QString::fromUtf8(pText, int(qstrnlen(pText, uint(nLen))));
}

int32_t CClientPrivate::realFrameCallBack(int32_t, const char *pData, int32_t nWidth,
                                          int32_t nHeight, intptr_t hWnd)
{
    queueFrame(pData, nWidth, nHeight, hWnd);
    return 1;
}

int32_t CClientPrivate::playbackFrameCallBack(int32_t, const char *pData, int32_t nWidth,
                                              int32_t nHeight, intptr_t hWnd)
{
    queueFrame(pData, nWidth, nHeight, hWnd);
    return 1;
}

int32_t CClientPrivate::infoFrameCallBack(int32_t, int32_t, int32_t nSubType, const char *pData,
                                          int32_t nSize, intptr_t hWnd)
{
    if (!pData || nSize < 0 || nSize > kMaxInfoBytes)
        return 1;
    const QByteArray info(pData, nSize);
    CClient *client = CClient::instance();
    QMetaObject::invokeMethod(client, [client, info, nSubType, nSize, hWnd] {
        emit client->infoFrameCallBack(nSubType, info.constData(), nSize, long(hWnd));
    }, Qt::QueuedConnection);
    return 1;
}

int32_t CClientPrivate::streamHook1(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return 1;
}

int32_t CClientPrivate::streamHook2(intptr_t, intptr_t, intptr_t, intptr_t)
{
    return 1;
}

void CClientPrivate::progressCallBack(int32_t nHandle, int32_t nPercent, void *pUser)
{
    auto *pThis = static_cast<CClientPrivate *>(pUser);
    if (!pThis)
        return;
    CClient *client = pThis->_client;
    QMutexLocker playLock(&client->m_playMutex);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (!registry->hasTaskForHandle(nHandle))
        return;
    QMutexLocker downloadLock(&client->m_downloadMutex);
    const int mode = registry->taskModeOfHandle(nHandle);
    if (mode == 3 || mode == 4) {
        if (PlaybackTask *task = registry->downloadTask(nHandle)) {
            if (!task->hasWindow && !task->stopped)
                emit pThis->process(task->id, nPercent);
            if (nPercent > 99)
                emit pThis->playBackFiled(nHandle, 0);
            else if (nPercent < 0) // failed: the queue frees the channel and moves on
                emit pThis->playBackFiled(nHandle, nPercent);
        }
    } else {
        emit pThis->playBackFiled(nHandle, 0);
    }
}

// ---------------------------------------------------------------- slots (GUI thread)

void CClientPrivate::onCmsServerStatus(int nStatus)
{
    // What the closes refuse is told once the link's report is done: the link coming back
    // inside a box would be handled before its loss.
    const ModalSeam::Hold boxes;
    QString notice;
    if (nStatus != 0) {
        callClient("updateDeviceInfo");
        m_restoreTimer->start(m_restoreDelayMs);
        notice = translate("Tip.ReLogin successfully");
    } else {
        // A restore still waiting would reopen the layout with the link down.
        m_restoreTimer->stop();
        emit _client->savePreview(true);
        // Every window keeps what it did for the restore that reopens it, the running tour's
        // too: closed first, they are nothing for the tour's stop to close.
        callClient("closeAllForReopen");
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        if (registry->m_planState == 1)
            callClient("onMonitorPlan", Q_ARG(QString, registry->m_planTaskName));
        callClient("closeAllPlayback");
        notice = translate("Tip.CMS disconnected");
    }
    emit _client->cmsServerStatus(nStatus);
    _client->logSystemNotice(notice);
}

void CClientPrivate::relayDeviceState(const QString &deviceId, int status, quint64 report)
{
    if (!_client)
        return;
    // An organisation load read the device's state after this report came (the device left and
    // came back before it was handled): the tree holds what the load read, and acted on there,
    // the report would close the device's windows again after the load reopened them, and the
    // next report would reopen them. The other listeners follow no load: they hear every report,
    // in the order they came, and so end at the state the load read.
    const QScopedValueRollback<bool> readPast(m_relayingReadPast, report <= m_stateReadAfter.value(deviceId, 0));
    emit _client->deviceStatusChanged(deviceId, status);
}

void CClientPrivate::onChangeDeviceStatus(QString deviceId, int status)
{
    bool known = false;
    const QString name = registrylinks::deviceName(deviceId, &known);
    if (!known)
        return;
    QString text = translate(status != 0 ? LANGKEY("Tip.Device[%s] is online") : LANGKEY("Tip.Device[%s] is offline"));
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, name);
    _client->logSystemNotice(text, deviceId);
}

void CClientPrivate::onCaptureResult(int nResult, QString path)
{
    if (nResult < 0) {
        // The picture that was not written is named, so the operator knows which one is missing.
        QString text = translate("Tip.Capture faild!");
        if (!path.isEmpty())
            text += QLatin1Char('\n') + SavedFile::failureText(path);
        ModalSeam::messageBox(QMessageBox::Warning, translate("System.Prompt"), text, QMessageBox::Ok);
        return;
    }
    emit captureFinished(path);
}

void CClientPrivate::onOpenVideoResult(int handle, int result)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->m_liveHandleWnds.value(handle, nullptr);
    // The operator's windows, the map's alarm pop-ups, the alarm linkage window (open type 3)
    // and the web map's video window (5) show their stream's state (a stream a window played
    // before is no longer bound to it): a stream that fails after its open is told there, not
    // left black. A plan's windows (open type 4) show none, whether or not a plan runs. Every
    // window counts down to its reopen after a failure.
    if (!info)
        return;
    const int type = info->m_nOpenType;
    const bool shown = type == 1 || type == 2 || type == 3 || type == 5;
    const char *key = nullptr;
    bool reconnect = false;
    switch (result) {
    case 0:
    case 1: key = ""; break;
    case 2: key = LANGKEY("Request channel"); break;
    case 3: key = LANGKEY("Request Rtsp"); break;
    case 4: key = LANGKEY("Waiting data"); break;
    case -101: key = LANGKEY("Tip.VIDEO_Rtsp_Ack_Failed."); reconnect = true; break;
    case -106: key = LANGKEY("Tip.Mts disconnect."); reconnect = true; break;
    case -113: key = LANGKEY("Tip.No right to monitor"); break;
    case -114: key = LANGKEY("Tip.DeviceOffLine."); reconnect = true; break;
    case -115: key = LANGKEY("Tip.LoginDevice failed"); reconnect = true; break;
    case -601: key = LANGKEY("No connect"); break;
    case -602: key = LANGKEY("Invalid server"); break;
    case -603: key = LANGKEY("No domain"); break;
    case -604: key = LANGKEY("No server bean"); break;
    case -605: key = LANGKEY("No MTS to use"); break;
    case -606: key = LANGKEY("Session delete"); break;
    case -701: key = LANGKEY("No DMS to use"); break;
    case -702: key = LANGKEY("Device grant changed"); break;
    case -703: key = LANGKEY("Grant failed"); break;
    case -705: key = LANGKEY("Reach system limit"); break;
    case -706: key = LANGKEY("Invalid device provider"); break;
    case -708: key = LANGKEY("No SS to use"); break;
    default: key = LANGKEY("Tip.UnKnow_Error_1"); reconnect = true; break;
    }
    QString text = *key ? translate(key) : QString();
    // A step of a stream whose channel has since been opened in a window of another kind keeps
    // the text that says so; a failure is told.
    if (result == 0 || (result >= 2 && result <= 4)) {
        if (registry->livePlaysElsewhere(handle))
            text = translate("Play in other windows");
    }
    if (shown)
        emit _client->videoException(info->m_hWnd, text);
    if (reconnect)
        info->requestReconnect();
}

void CClientPrivate::onVideoOpened(int handle)
{
    CPlayWndInfo *info = CGlobalRegistry::instance()->m_liveHandleWnds.value(handle, nullptr);
    if (info)
        emit _client->videoOpened(info->m_strChannelId, info->m_hWnd);
}

void CClientPrivate::onVideoException(int, QString channelId)
{
    // The channel's windows reopen one after the other: refusals are told once all are done.
    const ModalSeam::Hold boxes;
    // Each once, by this walk: the close of one does not have the channel reopen another.
    const registrylinks::ReopenHold hold;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<void *> windows;
    for (CPlayWndInfo *info : qAsConst(registry->m_liveHandleWnds))
        if (info->m_strChannelId == channelId && !windows.contains(info->m_hWnd))
            windows.append(info->m_hWnd);
    // Each window comes back as it was: an alarm window stays an alarm window with its stay, a
    // recording goes on in a new file. One whose stop was refused still shows the channel.
    for (void *hWnd : qAsConst(windows))
        callClient("reopenLiveWindow", Q_ARG(void *, hWnd), Q_ARG(int, 0));
}

void CClientPrivate::onPlayBackClosed(int handle)
{
    closePlayback(handle, nullptr);
}

void CClientPrivate::closePlayback(int handle, CPlayWndInfo *unreported)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = unreported ? unreported : registry->findPlaybackWnd(handle);
    if (!info) {
        registrylinks::writeLog(QStringLiteral("---------------->onPlayBackClosed(), NULL == pWndInfo, "
                                               "nHandle = %1<----------------------------------------")
                                    .arg(handle));
    } else {
        registrylinks::writeLog(QStringLiteral("onPlaybackClosed(), pWndInfo->m_bReconnect =  %1")
                                    .arg(info->m_bReconnect ? 1 : 0));
        registrylinks::writeLog(
            QStringLiteral("onPlayBackClosed(), pWndInfo->pbs->timePos = %1, handle = %2")
                .arg(info->pbs._timePos.toString(QStringLiteral("yyyyMMddhhmmss")), QString::number(handle)));
    }
    // Only the window's own stream reopens at a seek: a window that plays another stream by now
    // keeps it.
    if (info && info->m_bReconnect && (unreported || registry->isWndStream(handle))) {
        CPlayWndInfo snapshot(info->m_nWndNo);
        snapshot.copyFrom(*info);
        const int rangeCount = info->pbs._count;
        // The window's sound wish as the operator left it during the wait.
        const bool soundWanted = info->m_bSound;
        // A stream whose close is not reported yet keeps its place under the handle for its end
        // and close reports, which may come after the SDK gave the handle to the reopened stream.
        if (unreported)
            registry->removePlaybackMap(handle, info);
        else
            registry->removePlaybackMap(handle);

        const QDateTime pos = snapshot.pbs._seekPos;
        const QList<PlaySegment> segments = snapshot.pbs.segments();
        const PlaySegment *range = nullptr;
        for (const PlaySegment &s : segments) {
            // From a segment's begin (its first picture) up to, not including, its end.
            if (s.first <= pos && s.second > pos) {
                range = &s;
                break;
            }
        }
        if (!range) {
            registrylinks::writeLog(QStringLiteral("onPlaybackClosed(), checkTimeInset() = false"));
            registrylinks::writeLog(QStringLiteral("pbs->_timePos = %1")
                                        .arg(pos.toString(QStringLiteral("yyyyMMddhhmmss"))));
            // Its entry went above; another under the handle is the stream the SDK gave it next.
            return;
        } else {
            snapshot.pbs.setCurrent(*range);
            int32_t begin[6], end[6];
            splitTime(pos, begin);
            splitTime(range->second, end);
            const int result = _client->connectPlaybackByTime(
                snapshot.m_hWnd, snapshot.m_strChannelId.toLocal8Bit(), snapshot.pbs._source,
                snapshot.pbs._recordType, begin, end);
            registrylinks::writeLog(
                QStringLiteral("onPlayBackClosed(), PlaybackByTime result = %1").arg(result));
            if (result >= 1) {
                info->copyFrom(snapshot);
                info->m_bReconnect = false;
                // The position follows on from the time sought, not from where the window
                // played before the seek (in the hour the clock repeats, a seek back would read
                // as the same clock time an hour later).
                info->pbs._timePos = pos;
                info->m_nPlayHandle = result;
                info->pbs._handle = result;
                info->pbs._speed = 0;
                info->pbs._count = rangeCount;
                registry->addPlaybackMap(result, info->m_strChannelId, info);
                _client->reapplyLocalRange(info);
                // It stands as it stood (paused, single frames), and then goes on with what it
                // did: its sound (unless the operator turned it off meanwhile), its recording in
                // a new file.
                info->m_kept.sound = info->m_kept.sound && soundWanted;
                _client->standAsBefore(info, info->m_nState);
                _client->carryPlaybackPurpose(info);
                return;
            }
            // The playback ends here, and the recording the seek carried with it: the notice
            // line says so, with the SDK's reason.
            const bool recorded = info->m_kept.valid && info->m_kept.recording;
            info->m_kept = WndPurpose();
            // Closed for good: what the window kept for the reopen (its fisheye view) goes.
            emit _client->playBackClosed(snapshot.m_strChannelId, snapshot.m_hWnd);
            registrylinks::notify(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(snapshot.m_strChannelId),
                CClient::refusalText(recorded ? LANGKEY("Tip.Playback and its recording ended at the seek: %1")
                                              : LANGKEY("Tip.Playback ended at the seek: %1"),
                                     result)));
            // The window, idle now, says why it does not play on.
            emit _client->playBackFiled(snapshot.m_hWnd, result);
            return;
        }
    }
    registry->removePlaybackMap(handle);
}

void CClientPrivate::onGetEmapResult(int, QString)
{
    callClient("loadEmapDocument");
}

void CClientPrivate::onGrantResult(int, QString, int)
{
}

void CClientPrivate::onTalkResult(int, int result, int handle, QString deviceId)
{
    bool known = false;
    registrylinks::deviceName(deviceId, &known);
    if (result < 0 && _client)
        _client->onTalkEnded(deviceId, handle, result);
}

void CClientPrivate::onRestartApp(int nType)
{
    // Asked inside a wait for work (the decoder's tasks, say), the restart's end of every event
    // loop would cut that wait short: the question waits until such work has ended.
    if (ModalSeam::held()) {
        QPointer<CClientPrivate> self(this);
        ModalSeam::afterHeldWork([self, nType] {
            if (self)
                self->onRestartApp(nType);
        });
        return;
    }
    QString notice;
    if (nType == 4)
        notice = translate("Tip.Warnning, User has been modifyed!");
    else if (nType == 5)
        notice = translate("Tip.User has been locked!");

    if (m_restartPrompts++ == 0) {
        const int answer = ModalSeam::messageBox(
            QMessageBox::Information, translate("System.Prompt"),
            QStringLiteral("%1\n%2").arg(notice, translate("Tip.Will you restart now?")),
            QMessageBox::Ok | QMessageBox::Cancel, nullptr, QMessageBox::Ok);
        // The restart ends the program as its quit does: work not saved is settled with the
        // operator first, who may stay in this instance after all.
        if (answer == QMessageBox::Ok
            && (!qobject_cast<QApplication *>(QCoreApplication::instance()) || ProgramEnd::quit())) {
            QCoreApplication::exit(773);
            return;
        }
    }
    registrylinks::clearDeviceTrees(_client);
    _client->logSystemNotice(notice);
}
