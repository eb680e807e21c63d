// Live video of the facade: opening and closing streams into windows, reopening after a broken
// stream or an offline channel, live sound, talk, fluency, the channel text, snapshots and local
// recording in files of a fixed length.
#include "cclient.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "fancymessagebox.h"
#include "passwordcipher.h"
#include "registrylinks.h"
#include "invokebyname.h"
#include "modalseam.h"
#include "savedfile.h"
#include "corelog.h"

namespace {

void reportError(int code)
{
    CErrorMessager::instance()->showError(code);
}

bool showsWindow(const CChannel *node, void *hWnd)
{
    const QMap<int, WndHandle> &handles = node->playHandles();
    for (auto it = handles.cbegin(); it != handles.cend(); ++it)
        if (it.value() == hWnd && it.key() != 0)
            return true;
    return false;
}

bool playsInAnyWindow(const CChannel *node)
{
    const QMap<int, WndHandle> &handles = node->playHandles();
    for (auto it = handles.cbegin(); it != handles.cend(); ++it)
        if (it.key() != 0)
            return true;
    return false;
}

// The record of a window that plays live video, else null.
CPlayWndInfo *playingRecord(void *hWnd)
{
    if (!hWnd)
        return nullptr;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
    return info && info->m_nState == 1 ? info : nullptr;
}

} // namespace

// ---------------------------------------------------------------- open

namespace {

// A stop the SDK did not carry out: -111 means it no longer knows the stream.
bool stopRefused(int result)
{
    return result < 0 && result != P_CLIENT_ERR_UNKNOWN_STREAM;
}

// The text of an SDK code for a window or a box: its text from the error file, with the code.
QString codeText(int code)
{
    const QString key = code == P_CLIENT_ERR_DEVICE_OFFLINE ? QStringLiteral(LANGKEY("Tip.DeviceOffLine."))
                                                            : CErrorMessager::instance()->errorText(code);
    const QString text = CInitLanguage::instance()->translate(key);
    return text == QString::number(code) ? text : QStringLiteral("%1 (%2)").arg(text, QString::number(code));
}

void tellMapCameraNotOpened(const QString &channelId, const QString &reason)
{
    CErrorMessager::instance()->showMessageBox(
        QStringLiteral("System.Prompt"),
        QStringLiteral("%1\n%2: %3")
            .arg(CInitLanguage::text(LANGKEY("Tip.Map camera not opened")),
                 CDeviceManager::getChannelFullName(channelId), reason),
        1);
}

QString openFailureText(int code)
{
    return code == P_CLIENT_ERR_DEVICE_OFFLINE ? CInitLanguage::text(LANGKEY("Tip.DeviceOffLine."))
                                               : QString::number(code);
}

// Video that still plays because the SDK would not stop it.
void tellNotStopped(const QStringList &channelIds, int code)
{
    QStringList names;
    for (const QString &id : channelIds)
        names << CDeviceManager::getChannelFullName(id);
    CErrorMessager::instance()->showMessageBox(
        QStringLiteral("System.Prompt"),
        QStringLiteral("%1\n%2\n%3").arg(CInitLanguage::text(LANGKEY("Tip.Video not stopped")),
                                         names.join(QLatin1Char('\n')), codeText(code)),
        1);
}

// What the SDK answers about the live-view right of a channel.
using LiveRight = ChannelRight;

LiveRight liveRightOf(const QString &channelId, int *code)
{
    return CClient::instance()->channelRight(channelId, P_CLIENT_RIGHT_LIVE, code);
}

// The window waits for the offline device of the channel.
bool waitsFor(void *hWnd, const QString &channelId)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const CPlayWndInfo *r = registry->m_liveWnds.value(hWnd, registry->m_popupWnds.value(hWnd));
    return r && !channelId.isEmpty() && r->waitedChannel() == channelId;
}

QString rightFailureText(LiveRight right, const QString &channelId, int code)
{
    if (right == LiveRight::NotHeld)
        return CInitLanguage::text(LANGKEY("Tip.No realplay right"));
    if (right == LiveRight::UnknownChannel)
        return QStringLiteral("%1: %2").arg(CInitLanguage::text(LANGKEY("Tip.Channel not in the organisation")),
                                            channelId);
    return codeText(code);
}

} // namespace

void CClient::onOpenVideo(void *hWnd, QString sChannelId, int nStream, int nSubType,
                          QString strReConnected)
{
    if (sChannelId.isEmpty() || !hWnd)
        return;
    if (CDevice *device = CDeviceManager::getDevice(sChannelId)) {
        if (!device->isSingleChannel())
            return;
        CChannel *first = device->getChannel(0, KindChannel);
        if (!first)
            return;
        sChannelId = first->id();
    }
    // An open that does not happen: what the window did before a close for this reopen is gone.
    const auto forgetKept = [hWnd] {
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        if (CPlayWndInfo *r = registry->m_liveWnds.value(hWnd, registry->m_popupWnds.value(hWnd)))
            r->m_kept = WndPurpose();
    };
    int rightCode = 0;
    const LiveRight right = liveRightOf(sChannelId, &rightCode);
    if (right != LiveRight::Held && waitsFor(hWnd, sChannelId)) {
        // A window that waits for this channel's device keeps waiting with what it did; the
        // reason goes on the window, and its watch tries again.
        emit videoException(hWnd, rightFailureText(right, sChannelId, rightCode));
        return;
    }
    if (right != LiveRight::Held && strReConnected == QLatin1String("ReConnect")) {
        // The end of its countdown: the window still holds the stream it lost, and counts down
        // again with what it did.
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        CPlayWndInfo *r = registry->m_liveWnds.value(hWnd, registry->m_popupWnds.value(hWnd));
        if (r && r->m_nState == 5 && r->m_strChannelId == sChannelId) {
            emit videoException(hWnd, rightFailureText(right, sChannelId, rightCode));
            r->requestReconnect();
            return;
        }
    }
    if (right == LiveRight::NoAnswer) {
        // A window the program closed to open again (a stream exception, a restart, the link's
        // return, another stream): the right is not known to be missing, so the window waits
        // with what it did, and its watch tries again.
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        CPlayWndInfo *r = registry->m_liveWnds.value(hWnd, registry->m_popupWnds.value(hWnd));
        if (r && waitForGoneDevice(r, sChannelId, nStream, nSubType, false, rightCode))
            return;
    }
    if (right != LiveRight::Held)
        forgetKept();
    if (nSubType >= 2 && nSubType <= 4 && (right == LiveRight::NotHeld || right == LiveRight::UnknownChannel)) {
        // The tour tries the step again every round, and an alarm opens its cameras (in the
        // alarm window, in a map's pop-up) at each alarm: a box each time would stand in the
        // operator's way. The reason goes on the window, or on the notice line where the
        // window's video plays on, as an open that fails is told.
        const QString reason = rightFailureText(right, sChannelId, rightCode);
        if (playingRecord(hWnd))
            FancyMessageBox::showMessage(right == LiveRight::UnknownChannel
                                             ? reason // names the channel already
                                             : QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(sChannelId), reason));
        else
            emit videoException(hWnd, reason);
        return;
    }
    switch (right) {
    case LiveRight::Held:
        break;
    case LiveRight::NotHeld:
        CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"),
                                                   QStringLiteral("Tip.No realplay right"), 0);
        return;
    case LiveRight::UnknownChannel: {
        const QString reason = CInitLanguage::text(LANGKEY("Tip.Channel not in the organisation"));
        if (nSubType == 5)
            tellMapCameraNotOpened(sChannelId, reason);
        else
            CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"),
                                                       QStringLiteral("%1: %2").arg(reason, sChannelId), 1);
        return;
    }
    case LiveRight::NoAnswer:
        // The server did not answer the question (no link, say): a failed open, not a missing right.
        tellOpenFailure(hWnd, sChannelId, nSubType, rightCode);
        return;
    }
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CChannel *node = registry->findChannelNode(sChannelId);
    CPlayWndInfo *info = nSubType == 3 ? registry->getPopupWndInfo(hWnd) : registry->getPlayWndInfo(hWnd);
    if (!node || !info)
        return;
    // The end of its countdown opens the owner's channel again: the window keeps what it did.
    if (!strReConnected.isEmpty() && info->m_nPlayKind == 1 && info->m_strChannelId == sChannelId
        && info->m_nOpenType == nSubType)
        keepPurpose(info);
    // The window gets other video than the one it waited for: its device's return opens nothing.
    if (info->m_pOfflineEntry && info->m_pOfflineEntry->channelId != sChannelId)
        info->endOfflineWatch();
    // Waiting for this channel, the window keeps what it did through a close of the channel's
    // windows on the way.
    if (info->waitedChannel() == sChannelId) {
        // Its owner's times while it waited are the record's (an alarm's stay begun again).
        info->m_kept.openTime = info->m_nOpenTime;
        info->m_kept.stayTime = info->m_nStayTime;
    }
    const WndPurpose waitedWith = info->waitedChannel() == sChannelId ? info->m_kept : WndPurpose();
    // The channel's other windows, closed to show one stream at a time: each is its owner's
    // again with what it did, on the stream the channel plays once this open is over.
    QList<void *> switched;
    bool streamSwitched = false;
    const auto reopenSwitched = qScopeGuard([this, &switched, &streamSwitched, hWnd, sChannelId, info] {
        if (streamSwitched)
            reopenSwitchedWindows(switched, sChannelId, showsChannel(hWnd, sChannelId) ? info->m_nStream : 0, hWnd);
    });
    if (node->status() != 0) {
        const int current = node->videoAdjust()->stream;
        // A channel that plays in no window shows no stream: windows that wait for it stay.
        if ((nSubType == 1 || nSubType == 4) && current != 0 && current != nStream && playsInAnyWindow(node)) {
            switched = closeForOtherStream(node, hWnd);
            streamSwitched = true;
            // A box told a refusal meanwhile: the organisation may have come again without it.
            node = registry->findChannelNode(sChannelId);
            // A stop refused (told) in any of its windows: the channel keeps the stream it has,
            // and this window, closed on the way, gets it back as it was.
            if (!node || playsInAnyWindow(node)) {
                switched << hWnd;
                return;
            }
        } else if (showsWindow(node, hWnd) && strReConnected.isEmpty()) {
            info->m_kept = WndPurpose();
            return;
        }
    }
    if (waitedWith.valid && !info->m_pOfflineEntry)
        info->m_kept = waitedWith;
    // Nothing opens beside a stream that still runs: a stop refused (told) keeps the window's
    // video and recording, and the new video is not opened.
    WndPurpose shownBefore;
    if (info->m_nPlayHandle != 0 && info->m_nPlayKind == 1) {
        // A map camera's window gets back what it showed when the camera does not open.
        if (nSubType == 5) {
            keepPurpose(info);
            shownBefore = info->m_kept;
        }
        int refusal = 0;
        if (!closeLiveWindow(info, nSubType == 5 ? &refusal : nullptr)) {
            if (nSubType == 5)
                tellMapCameraNotOpened(sChannelId, QStringLiteral("%1 %2 (%3)")
                                                       .arg(CInitLanguage::text(LANGKEY("Tip.Video not stopped")),
                                                            CDeviceManager::getChannelFullName(info->m_strChannelId),
                                                            codeText(refusal)));
            return;
        }
    }

    P_Client_RealInfo_V2 request;
    std::memset(&request, 0, sizeof request);
    qstrncpy(request.szChannelId, sChannelId.toLocal8Bit().constData(), sizeof request.szChannelId);
    request.nStream = nStream;
    request.hWnd = hWnd;
    request.pStreamHook1 = &CClientPrivate::streamHook1;
    request.pStreamHook2 = &CClientPrivate::streamHook2;
    request.pFrameCallBack = &CClientPrivate::realFrameCallBack;
    request.pInfoFrameCallBack = &CClientPrivate::infoFrameCallBack;
    request.nReserved2 = 0;
    request.nFlag = 1;
    const int handle = P_Client_ConnectRealPlay_V2(&request);
    // A reopen that finds the device gone before its offline message came in (a stream breaks
    // as its device leaves) waits for the device, as that message would have it wait. A reopen
    // on the stream the window had, refused at once for another reason (at the end of a
    // countdown, after a stream exception, at the link's return), waits the same way: the window
    // keeps what it did and is tried again at every step while the device is there. A stream
    // asked anew is not tried again: each try would close the channel's other windows again.
    if (handle < 1
        && (handle == P_CLIENT_ERR_DEVICE_OFFLINE || strReConnected == QLatin1String("ReConnect")
            || info->m_kept.stream == nStream)
        && waitForGoneDevice(info, sChannelId, nStream, nSubType, strReConnected.isEmpty(), handle))
        return;
    if (handle < 1 && info->waitedChannel() == sChannelId) {
        // Still waiting, with what it did: its watch tries again.
        emit videoException(hWnd, codeText(handle));
        return;
    }
    const WndPurpose had = info->m_kept;
    if (handle < 1 && had.valid && had.channelId == sChannelId && had.openType == nSubType && had.stream != nStream
        && info->m_nPlayHandle == 0 && info->m_nState == 0 && !info->m_pOfflineEntry) {
        // Closed to show the channel on another stream, which the SDK refused: the window gets
        // back the stream it had with what it did (waiting for it, when that is refused too).
        tellOpenFailure(hWnd, sChannelId, nSubType, handle);
        onOpenVideo(hWnd, sChannelId, had.stream, had.openType, QString());
        return;
    }
    if (handle < 1) {
        info->m_kept = WndPurpose();
        if (shownBefore.valid && info->m_nPlayHandle == 0 && info->m_nState == 0 && !info->m_pOfflineEntry) {
            // The map camera's window plays again what it showed: its recording in a new file,
            // its sound unless another source took it meanwhile.
            info->m_kept = shownBefore;
            onOpenVideo(hWnd, shownBefore.channelId, shownBefore.stream, shownBefore.openType, QString());
        }
        tellOpenFailure(hWnd, sChannelId, nSubType, handle);
        return;
    }
    bindLiveOpen(info, handle, sChannelId, node->videoAdjust(), nStream, nSubType);
    // A text an earlier failure or its device's absence left on a window whose stream states
    // are not shown (a tour's, an alarm's, the web map's): nobody else clears it.
    if (nSubType >= 2 && nSubType <= 5)
        emit videoException(hWnd, QString());
    emit videoOpened(sChannelId, hWnd);
    if (CPlayWndInfo *again = registry->getPlayWndInfo(hWnd)) {
        const bool wanted = m_localSettings.DisplayChannelInfo;
        const int result = P_Clinet_SetOSDEnalble(again->m_hWnd, wanted ? 1 : 0);
        // The toggle starts from what the window shows. Refused: that is not known, the toggle
        // asks again for what the setting wants, and a reopen does not give it back.
        again->m_bOsd = result >= 0 ? wanted : !wanted;
        again->m_bOsdKnown = result >= 0;
        if (result < 0)
            tellTextNotSwitched(sChannelId, result);
    }
    restorePurpose(info, sChannelId, nSubType);
}

// A live open that did not succeed, told as the opener shows it: the fading line of the live
// box, the box of the map, and on the window itself for the pop-ups, alarm and tour windows.
void CClient::tellOpenFailure(void *hWnd, const QString &channelId, int nSubType, int code)
{
    if (nSubType == 1)
        FancyMessageBox::showMessage(openFailureText(code));
    else if (nSubType == 5)
        tellMapCameraNotOpened(channelId, openFailureText(code));
    else if (playingRecord(hWnd))
        // Refused before the window's video was touched: that video plays on, and the text goes
        // to the notice line, not over it.
        FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(channelId),
                                                                 openFailureText(code)));
    else
        emit videoException(hWnd, codeText(code));
}

void CClient::onOpenVideo(void *hWnd, QString sDevId, uint nChannelId, int nStream, int nSubType)
{
    if (sDevId.isEmpty() || !hWnd)
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlayWndInfo(hWnd);
    if (!info)
        return;
    CDevice *device = CDeviceManager::getDevice(sDevId);
    if (!device)
        return;
    const int number = device->isSingleChannel() ? 0 : int(nChannelId);
    CChannel *channel = device->getChannel(number, KindChannel);
    if (!channel)
        channel = device->getChannel(number, KindDigitalChannel);
    if (!channel || channel->id().isEmpty())
        return;
    const QString channelId = channel->id();
    if (!requireChannelRight(channelId, P_CLIENT_RIGHT_LIVE))
        return;
    if (info->m_nPlayHandle != 0 && info->m_nPlayKind == 1 && !closeLiveWindow(info))
        return; // refused and told
    if (channel->status() != 0) {
        const int current = channel->videoAdjust()->stream;
        if (nSubType == 1 && current != 0 && current != nStream)
            nStream = current;
        else if (showsWindow(channel, hWnd))
            return;
    }
    P_Client_RealInfo request;
    std::memset(&request, 0, sizeof request);
    qstrncpy(request.szChannelId, channelId.toLocal8Bit().constData(), sizeof request.szChannelId);
    request.nStream = nStream;
    request.hWnd = hWnd;
    request.bFlag = 1;
    const int handle = P_Client_ConnectRealPlay(&request);
    if (handle < 1) {
        reportError(handle);
        return;
    }
    bindLiveOpen(info, handle, channelId, channel->videoAdjust(), nStream, nSubType);
}

// ---------------------------------------------------------------- close

void CClient::onCloseVideo(void *hWnd)
{
    if (!hWnd)
        return;
    if (CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd)) {
        // Closed by its owner: nothing of what it did comes back at a later open.
        info->m_kept = WndPurpose();
        closeLiveWindow(info);
    }
}

bool CClient::closeLiveWindow(CPlayWndInfo *info, int *refusal)
{
    // A recording cut short or not converted at its stop is told once the close is done (and a
    // walk over several windows with it): a box here would let a report reopen or close the
    // window before its stream is stopped.
    const ModalSeam::Hold boxes;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    void *hWnd = info->m_hWnd;
    // A window that waits for its offline device is closed too: the device's return opens nothing.
    info->endOfflineWatch();
    const int handle = info->m_nPlayHandle;
    const bool playing = info->m_nState == 1;
    // A window in its reconnect countdown still holds the stream it lost: stopped by its
    // handle, or the SDK keeps it and draws into the window after it was closed.
    if (!playing && handle <= 0) {
        registry->unbindLiveHandle(handle);
        emit videoClosed(QString(), hWnd);
        return true;
    }
    const QString channelId = info->m_strChannelId;
    // The recording ends as at a stop (converted) while its stream is still there. A refused
    // stop is told, and the window keeps both its recording and its stream.
    const bool recorded = info->m_bRecording;
    if (recorded && !finishLocalRecord(info, refusal)) {
        info->m_kept = WndPurpose();
        return false;
    }
    const int result = playing ? P_Client_StopRealPlay(hWnd, 0) : P_Client_StopPlayHandle(handle, 0);
    if (stopRefused(result)) {
        if (refusal)
            *refusal = result;
        else
            tellNotStopped({channelId}, result);
        // The video plays on: so does its recording, in a new file.
        if (recorded)
            onStartLocalRecord(hWnd);
        info->m_kept = WndPurpose();
        return false;
    }
    if (recorded)
        logRecordingChange(channelId, false);
    // Its sound went with the stream.
    if (registry->m_liveSoundWnd == hWnd)
        registry->m_liveSoundWnd = nullptr;
    if (!playing) {
        registry->unbindLiveHandle(handle);
        emit videoClosed(QString(), hWnd);
        return true;
    }
    registry->unbindLiveHandle(handle);
    if (result >= 0) // -111: the SDK no longer knew the stream, and nothing is announced
        emit videoClosed(channelId, hWnd);
    return true;
}

// Closes a window that waits for the offline device of the entry's channel; an entry no window
// waits with any more just goes.
void CClient::onRestoreVideo(void *hWnd, QString sChannelId, int nStream)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = hWnd ? registry->m_liveWnds.value(hWnd) : nullptr;
    // The operator's window before the restart: it is reopened as the program reopens a window
    // it closed, so an open refused (the device away) waits and is tried again.
    const bool idle = info && info->m_nPlayHandle == 0 && info->m_nState == 0 && !info->m_pOfflineEntry
                      && !info->m_kept.valid;
    if (idle) {
        WndPurpose kept;
        kept.valid = true;
        kept.channelId = sChannelId;
        kept.stream = nStream;
        kept.openType = 1;
        kept.osdKnown = false; // the open sets the text from the settings
        // The level the layout gave the window: it waits with it, is saved with it, and gets
        // it at its open.
        kept.fluency = info->m_nFluency;
        info->m_kept = kept;
    }
    onOpenVideo(hWnd, sChannelId, nStream, 1, QString());
    if (idle && registry->m_liveWnds.value(hWnd) == info && info->m_nPlayHandle == 0 && !info->m_pOfflineEntry)
        info->m_kept = WndPurpose();
}

void CClient::closeWaitingWindow(OfflineReconnectEntry *entry, bool keepPurpose)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlayWndInfo(entry->wnd);
    if (info && info->m_pOfflineEntry == entry) {
        if (!keepPurpose)
            info->m_kept = WndPurpose();
        closeLiveWindow(info);
    } else {
        registry->releaseOfflineEntry(entry);
    }
}

void CClient::onCloseVideo(QString szId)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // Every window of the channel closes: none is reopened while the others close.
    const registrylinks::ReopenHold hold;
    if (CChannel *node = registry->findChannelNode(szId)) {
        // A window the program closes to open again on the other stream keeps what it did.
        const QMap<int, WndHandle> windows = node->playHandles();
        for (WndHandle wnd : windows)
            if (CPlayWndInfo *info = registry->getPlayWndInfo(static_cast<void *>(wnd)))
                closeLiveWindow(info);
    }
    for (OfflineReconnectEntry *entry : registry->pendingReconnects())
        if (registry->pendingReconnects().contains(entry) && entry->channelId == szId)
            closeWaitingWindow(entry);
}

QList<void *> CClient::closeForOtherStream(CChannel *node, void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<void *> others;
    for (auto it = node->playHandles().cbegin(); it != node->playHandles().cend(); ++it) {
        void *wnd = static_cast<void *>(it.value());
        CPlayWndInfo *info = registry->getPlayWndInfo(wnd);
        if (it.key() == 0 || !info || others.contains(wnd))
            continue;
        keepPurpose(info);
        if (wnd != hWnd)
            others << wnd;
    }
    // A window that waits for the channel (its open refused at its device's return) keeps its
    // wait and what it did: it opens on the stream the channel plays at its next try.
    const registrylinks::ReopenHold hold;
    const QMap<int, WndHandle> windows = node->playHandles();
    for (WndHandle wnd : windows)
        if (CPlayWndInfo *info = registry->getPlayWndInfo(static_cast<void *>(wnd)))
            closeLiveWindow(info);
    return others;
}

void CClient::reopenSwitchedWindows(const QList<void *> &windows, const QString &channelId, int stream,
                                    void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (stream > 0) {
        // Those that wait for the channel are tried again on its stream: a try on the stream they
        // had would close the channel's windows again.
        for (OfflineReconnectEntry *entry : registry->pendingReconnects()) {
            CPlayWndInfo *info = registry->m_liveWnds.value(entry->wnd, registry->m_popupWnds.value(entry->wnd));
            if (entry->wnd == hWnd || entry->channelId != channelId || !info || info->m_pOfflineEntry != entry
                || (entry->subType != 1 && entry->subType != 4))
                continue;
            entry->stream = stream;
            info->m_kept.stream = stream;
            info->m_nStream = stream;
        }
    }
    for (void *wnd : windows) {
        CPlayWndInfo *info = registry->m_liveWnds.value(wnd, registry->m_popupWnds.value(wnd));
        // Its stop refused, closed or given other video meanwhile, or gone: left as it is.
        if (!info || !info->m_kept.valid || info->m_kept.channelId != channelId || info->m_nPlayHandle != 0
            || info->m_nState != 0 || info->m_pOfflineEntry)
            continue;
        const QWidget *widget = QWidget::find(WId(wnd));
        // An alarm video in the hidden alarm window is nobody's to watch: the channel stays
        // with the window asked for, which shows it now.
        if (!widget || (stream > 0 && info->m_kept.openType == 3 && !widget->window()->isVisible())) {
            info->m_kept = WndPurpose();
            continue;
        }
        const WndPurpose kept = info->m_kept;
        // The open in the window asked for failed: the others get back the stream they had.
        onOpenVideo(wnd, channelId, stream > 0 ? stream : kept.stream, kept.openType, QString());
    }
}

bool CClient::showsChannel(void *hWnd, const QString &channelId) const
{
    CChannel *node = CGlobalRegistry::instance()->findChannelNode(channelId);
    return node && showsWindow(node, hWnd);
}

void CClient::onCloseVideo(QModelIndex index)
{
    const QString id = index.data(NodeIdRole).toString();
    const int kind = index.data(NodeKindRole).toInt();
    if (kind == KindChannel) {
        onCloseVideo(id);
    } else if (kind == KindSingleChannelDevice) {
        if (CDevice *device = CDeviceManager::getDevice(id))
            if (CChannel *channel = device->getChannel(0, KindChannel))
                onCloseVideo(channel->id());
    }
}

void CClient::onCloseVideoAll()
{
    closeAllLive(false);
}

void CClient::closeLiveWindows(const QList<void *> &windows)
{
    const ModalSeam::Hold boxes;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // A window left while others close would be reopened: it is closed too.
    const registrylinks::ReopenHold hold;
    QStringList refused;
    int refusal = 0;
    for (void *wnd : windows) {
        // The window's record as every close by window finds it; a playback window is none of these.
        CPlayWndInfo *info = registry->findPlayWndInfo(wnd);
        if (!info || registry->m_playbackWnds.contains(wnd) || (!info->inUse() && !info->keptForReopen()))
            continue;
        info->m_kept = WndPurpose();
        const QString channelId = info->m_strChannelId;
        int code = 0;
        if (!closeLiveWindow(info, &code)) {
            refused << channelId;
            refusal = code;
        }
    }
    // An entry of one of them that its window no longer waits with goes as well.
    for (OfflineReconnectEntry *entry : registry->pendingReconnects())
        if (registry->pendingReconnects().contains(entry) && windows.contains(entry->wnd))
            closeWaitingWindow(entry);
    if (!refused.isEmpty())
        tellNotStopped(refused, refusal);
}

void CClient::closeAllForReopen()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<CPlayWndInfo *> records = registry->m_liveWnds.values();
    records += registry->m_popupWnds.values();
    for (CPlayWndInfo *info : qAsConst(records)) {
        // Every owner has its window back with what it did: a tour's windows once the tour
        // runs again (its runner opens them; reopenKeptWindows leaves them to it).
        if (info && info->purpose().valid)
            keepPurpose(info);
        else if (info)
            info->m_kept = WndPurpose();
    }
    closeAllLive(true);
    // Closed, each is still its owner's: a pop-up or alarm window that its owner closes
    // meanwhile (an alarm video's stay ends) forgets it and is not reopened.
    for (CPlayWndInfo *info : qAsConst(records))
        if (info && info->m_kept.valid && info->m_nPlayHandle == 0)
            holdKeptOwner(info);
}

void CClient::reopenKeptWindows()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<CPlayWndInfo *> records = registry->m_liveWnds.values();
    records += registry->m_popupWnds.values();
    for (CPlayWndInfo *info : qAsConst(records)) {
        // Those the layout reopened took back what they kept.
        if (!info || !info->m_kept.valid || info->m_nPlayHandle != 0 || info->m_nState != 0 || info->m_pOfflineEntry)
            continue;
        const WndPurpose kept = info->m_kept;
        // A window that went meanwhile gets no video.
        if (!QWidget::find(WId(info->m_hWnd))) {
            info->m_kept = WndPurpose();
            continue;
        }
        // A tour's window is its runner's to open, at its next step; with no tour running
        // again, it is nobody's.
        if (kept.openType == 4) {
            if (registry->m_planState != 1) {
                info->m_kept = WndPurpose();
                info->m_nOpenType = 0;
                info->m_nStream = 1;
                info->m_nOpenTime = 0;
                info->m_nStayTime = 0;
            }
            continue;
        }
        onOpenVideo(info->m_hWnd, kept.channelId, kept.stream, kept.openType, QString());
    }
}

void CClient::tieLiveWindowsToNodes()
{
    // A device that a whole organisation left out and a later one brings back is a new node,
    // which knows none of the windows that play on meanwhile: its tree's Close, its device's
    // offline watch and its stream rule go by the windows it knows. Tied in the order the
    // streams opened, the newest showing the picture.
    CGlobalRegistry *registry = CGlobalRegistry::existing();
    if (!registry)
        return; // no window yet
    const QMap<int, CPlayWndInfo *> live = registry->m_liveHandleWnds;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        CPlayWndInfo *info = it.value();
        if (!info || info->m_nPlayHandle != it.key())
            continue;
        CChannel *node = registry->findChannelNode(registry->m_liveHandleChannels.value(it.key()));
        if (!node || node->playHandles().contains(it.key()))
            continue;
        node->addPlayWnd(it.key(), info->m_hWnd);
        info->m_pChannelLive = node->videoAdjust();
        info->m_pChannelLive->stream = info->m_nStream;
        if (info->m_nFluency != -1)
            info->m_pChannelLive->fluency = info->m_nFluency;
    }
}

void CClient::closeAllLive(bool keepPurposes)
{
    // The server's close of all video comes as a report: what its walk is refused is told once
    // every window is done.
    const ModalSeam::Hold boxes;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (!keepPurposes) {
        for (CPlayWndInfo *info : registry->m_liveWnds.values() + registry->m_popupWnds.values())
            if (info)
                info->m_kept = WndPurpose();
    }
    // A window left while others close would be reopened: it is closed too.
    const registrylinks::ReopenHold hold;
    const QMap<int, CPlayWndInfo *> live = registry->m_liveHandleWnds;
    QStringList refused;
    int refusal = 0;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        CPlayWndInfo *info = it.value();
        const bool own = info->m_nPlayHandle == it.key();
        const bool recorded = own && info->m_bRecording;
        const QString channelId = info->m_strChannelId;
        void *wnd = info->m_hWnd;
        if (recorded && !finishLocalRecord(info)) {
            // Its recording would not stop (told): the window keeps it and its stream.
            info->m_kept = WndPurpose();
            continue;
        }
        const int result = P_Client_StopPlayHandle(it.key(), 0);
        if (stopRefused(result)) {
            // Still running: the window keeps its record, and nothing opens beside it; its
            // recording goes on in a new file.
            refused << channelId;
            refusal = result;
            info->m_kept = WndPurpose();
            if (recorded)
                onStartLocalRecord(wnd);
            continue;
        }
        if (recorded)
            logRecordingChange(channelId, false);
        if (own && registry->m_liveSoundWnd == wnd)
            registry->m_liveSoundWnd = nullptr;
        if (info->m_nState == 1) {
            registry->unbindLiveHandle(it.key());
        } else if (info->m_nState == 5) {
            registry->unbindLiveHandle(it.key());
            emit videoClosed(QString(), wnd);
        }
    }
    // Windows that wait for an offline device close as well.
    for (OfflineReconnectEntry *entry : registry->pendingReconnects())
        if (registry->pendingReconnects().contains(entry))
            closeWaitingWindow(entry, keepPurposes);
    emit videoClosed(QString(), nullptr);
    if (!refused.isEmpty())
        tellNotStopped(refused, refusal);
}

// ---------------------------------------------------------------- reopen

void CClient::onRestartVideo(QString szId)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CChannel *node = registry->findChannelNode(szId);
    if (!node)
        return;
    const QMap<int, WndHandle> windows = node->playHandles();
    for (WndHandle wnd : windows)
        reopenLiveWindow(static_cast<void *>(wnd));
}

bool CClient::reopenLiveWindow(void *hWnd, int nStream)
{
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    if (!info || info->m_nPlayKind != 1 || info->m_strChannelId.isEmpty())
        return false;
    const QString channelId = info->m_strChannelId;
    const int stream = nStream > 0 ? nStream : info->m_nStream;
    const int openType = info->m_nOpenType;
    keepPurpose(info);
    // One whose stop was refused (told) still shows the channel, and is left so.
    if (!closeLiveWindow(info))
        return false;
    onOpenVideo(hWnd, channelId, stream, openType, QString());
    return info->m_nPlayKind == 1 && info->m_strChannelId == channelId;
}

void CClient::keepForReopen(void *hWnd)
{
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    if (info && info->m_nPlayKind == 1 && !info->m_strChannelId.isEmpty())
        keepPurpose(info);
}

void CClient::keepPurpose(CPlayWndInfo *info)
{
    WndPurpose kept = info->purpose();
    if (!kept.valid)
        return;
    if (info->m_nPlayKind == 1) {
        kept.soundOn = CGlobalRegistry::instance()->m_liveSoundWnd == info->m_hWnd
                       || (info->m_bSoundDue && info->m_bSound);
        info->m_bSoundDue = false;
    }
    info->m_kept = kept;
}

void CClient::restorePurpose(CPlayWndInfo *info, const QString &channelId, int nSubType)
{
    const WndPurpose kept = info->m_kept;
    info->m_kept = WndPurpose();
    const bool restored = kept.valid && kept.channelId == channelId && kept.openType == nSubType && info->m_nState == 1;
    // A new stream starts unzoomed: the rectangle kept across the close is only the reopened
    // stream's, and a later drag would otherwise zoom into it.
    if (!restored || !kept.localRange)
        info->forgetZoom();
    if (!restored)
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    void *hWnd = info->m_hWnd;
    info->m_nOpenTime = kept.openTime;
    info->m_nStayTime = kept.stayTime;
    info->setLocalRange(kept.localRange);
    reapplyLocalRange(info);
    if (kept.osdKnown && (kept.osd != info->m_bOsd || !info->m_bOsdKnown)) {
        const int result = P_Clinet_SetOSDEnalble(hWnd, kept.osd ? 1 : 0);
        if (result >= 0) {
            info->m_bOsd = kept.osd;
            info->m_bOsdKnown = true;
        } else if (info->m_bOsdKnown) {
            // Not told twice for one open.
            tellTextNotSwitched(channelId, result);
        }
    }
    if (kept.fluency != -1)
        restoreFluency(hWnd, kept.fluency);
    if (kept.colour.set) {
        // Given after the window's default picture, which the boxes give back at the open.
        const PictureColour &c = kept.colour;
        int refusal = 0;
        if (!setVideoColor(hWnd, c.brightness, c.contrast, c.saturation, c.hue, &refusal)) {
            // Kept for the next opening, as a refused fluency is; the panel shows what it keeps.
            info->m_shownColour = c;
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(channelId), refusalText(LANGKEY("Tip.Picture not restored: %1"), refusal)));
        }
    }
    info->m_bSound = kept.sound;
    // Its sound plays again unless another source took its place meanwhile. The reopen runs
    // from timers and reports: a refusal goes to the notice line.
    if (kept.soundOn && !registry->m_liveSoundWnd && registry->m_talkDeviceId.isEmpty()
        && !registry->m_playbackSoundWnd) {
        const int result = openLiveSound(info);
        if (result < 0)
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(channelId), refusalText(LANGKEY("Tip.Sound not restored: %1"), result)));
    } else if (kept.soundOn && kept.sound && !registry->m_talkDeviceId.isEmpty() && !registry->m_liveSoundWnd
               && !registry->m_playbackSoundWnd) {
        soundAfterTalk(hWnd, channelId);
    }
    if (kept.recording) {
        // A new file: the one before was ended and converted at the close. The reopen runs from
        // timers and reports: a file that cannot start is told on the window and the notice line.
        // One picked in the countdown never had a file: it did not stop, it did not start.
        const int started = beginRecordingPiece(info, false);
        if (started < 0 && kept.recordingFile)
            tellPieceNotStarted(info, started, false);
        else if (started < 0)
            tellRecordingNotBegun(info, started);
        else
            logRecordingChange(channelId, true);
    }
}

void CClient::tellTextNotSwitched(const QString &channelId, int code)
{
    // An open runs from timers and reports too: the notice line, not a box.
    FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
        CDeviceManager::getChannelFullName(channelId), refusalText(LANGKEY("Tip.Channel text not switched: %1"), code)));
}

bool CClient::tellWaitingWindow(void *hWnd)
{
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    if (!info || !info->isWaiting())
        return false;
    QString text = CInitLanguage::text(LANGKEY("Tip.Window waits for its device: %s"));
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(info->purpose().channelId));
    FancyMessageBox::showMessage(text);
    return true;
}

void CClient::disconnectChannel(QString channelID)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CChannel *node = registry->findChannelNode(channelID);
    if (!node)
        return;
    // Every window of the channel waits: none is reopened while the others close.
    const registrylinks::ReopenHold hold;
    const QMap<int, WndHandle> windows = node->playHandles();
    int refusal = 0;
    for (WndHandle wnd : windows) {
        CPlayWndInfo *info = registry->getPlayWndInfo(wnd);
        if (!info)
            continue;
        keepPurpose(info);
        OfflineReconnectEntry *entry = addOfflineEntry(info);
        // Ended as at a stop while its stream is there (no "stops recording" line: the offline
        // notice says it). A refused stop (told after the walk) keeps the stream and the
        // recording, still written to its file.
        const bool recorded = info->m_bRecording;
        if (recorded && !finishLocalRecord(info, &refusal)) {
            info->m_kept = WndPurpose();
            registry->releaseOfflineEntry(entry);
            continue;
        }
        if (!closeLiveWindow(info)) {
            // Its stream would not stop (told): the video plays on, and records on in a new file.
            if (recorded)
                onStartLocalRecord(info->m_hWnd);
            registry->releaseOfflineEntry(entry); // still holds its stream: nothing to reopen
            continue;
        }
        // The operator learns it at once: it starts again at the return.
        if (recorded)
            tellRecordingStoppedOffline(channelID);
        startOfflineWait(info, entry);
    }
    if (refusal < 0)
        tellNotStopped({channelID}, refusal);
}

void CClient::tellRecordingStoppedOffline(const QString &channelId)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.Recording stopped, device offline: %s"));
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(channelId));
    FancyMessageBox::showMessage(text);
    logSystemNotice(text);
}

void CClient::tellRecordingWaitsForDevice(const QString &channelId)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.Recording starts when the device returns: %s"));
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(channelId));
    FancyMessageBox::showMessage(text);
}

OfflineReconnectEntry *CClient::addOfflineEntry(CPlayWndInfo *info)
{
    const WndPurpose &kept = info->m_kept;
    auto *entry = new OfflineReconnectEntry;
    entry->wnd = info->m_hWnd;
    entry->channelId = kept.channelId;
    entry->stream = kept.stream;
    entry->subType = kept.openType;
    entry->recording = kept.recording;
    CGlobalRegistry::instance()->addPendingReconnect(entry);
    return entry;
}

void CClient::startOfflineWait(CPlayWndInfo *info, OfflineReconnectEntry *entry)
{
    holdKeptOwner(info);
    info->requestDisconnect(entry);
}

void CClient::holdKeptOwner(CPlayWndInfo *info)
{
    // While it waits, the window is still its owner's: a tour that ends closes it, an
    // alarm video's stay runs on.
    info->m_nOpenType = info->m_kept.openType;
    info->m_nStream = info->m_kept.stream;
    info->m_nOpenTime = info->m_kept.openTime;
    info->m_nStayTime = info->m_kept.stayTime;
}

bool CClient::waitForGoneDevice(CPlayWndInfo *info, const QString &channelId, int nStream, int nSubType,
                                bool asked, int code)
{
    if (info->waitedChannel() == channelId) {
        // It waits already, and goes on waiting for the stream asked now.
        info->m_pOfflineEntry->stream = nStream;
        info->m_kept.stream = nStream;
        info->m_nStream = nStream;
        if (asked && nSubType == 1)
            tellWaitingWindow(info->m_hWnd);
        else
            emit videoException(info->m_hWnd, codeText(code));
        return true;
    }
    const WndPurpose kept = info->m_kept;
    if (!kept.valid || kept.channelId != channelId || kept.openType != nSubType || info->m_nState != 0
        || info->m_nPlayHandle != 0)
        return false;
    // It waits for the stream asked (a switch to the other stream meets the device gone).
    info->m_kept.stream = nStream;
    OfflineReconnectEntry *entry = addOfflineEntry(info);
    // Its recording was ended at the close for the reopen: it starts again at the return. One
    // picked while it waited had no file yet: nothing stopped, it begins at the return.
    if (entry->recording && code == P_CLIENT_ERR_DEVICE_OFFLINE) {
        if (kept.recordingFile)
            tellRecordingStoppedOffline(channelId);
        else
            tellRecordingWaitsForDevice(channelId);
    }
    startOfflineWait(info, entry);
    if (code != P_CLIENT_ERR_DEVICE_OFFLINE)
        emit videoException(info->m_hWnd, codeText(code));
    return true;
}

void CClient::reconnectedChannel(QString channelID)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // In the order they were opened, so each comes back beside the others as it stood (a live
    // window's other stream would otherwise close the alarm window opened after it).
    const QList<OfflineReconnectEntry *> pending = registry->pendingReconnects();
    for (OfflineReconnectEntry *e : pending) {
        // An entry that a close or another open ended meanwhile is gone.
        if (!registry->pendingReconnects().contains(e) || e->channelId != channelID)
            continue;
        // The window takes back what it did (its recording in a new file) with the open.
        onOpenVideo(e->wnd, channelID, e->stream, e->subType, QStringLiteral("Offline"));
    }
}

void CClient::reconnectedChannel(void *hWnd)
{
    if (!hWnd)
        return;
    if (CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd))
        info->setWaitingData();
}

void CClient::onOfflineReconnection(QString channelID)
{
    if (CChannel *node = CGlobalRegistry::instance()->findChannelNode(channelID))
        node->setPlaying();
}

void CClient::onVideoFailed(int)
{
    emit videoClosed(QString(), nullptr);
}

void CClient::onVideoClosed(int videoHandle)
{
    CGlobalRegistry::instance()->unbindLiveHandle(videoHandle);
}

// ---------------------------------------------------------------- sound, talk, fluency, text

bool CClient::silencePlaybackSound()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    void *playback = registry->m_playbackSoundWnd;
    CPlayWndInfo *record = playback ? registry->m_playbackWnds.value(playback) : nullptr;
    if (!record)
        return true;
    const int result = closePlaybackSound(playback);
    if (result < 0) {
        tellRefusal(LANGKEY("Tip.Playback sound not turned off: %1"), result);
        return false;
    }
    record->m_bSound = false;
    emit playbackSoundChanged(playback);
    return true;
}

void CClient::onOpenSound(void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *counting = hWnd ? registry->getPlayWndInfo(hWnd) : nullptr;
    if (counting && counting->m_nPlayKind == 1 && counting->m_nState == 5) {
        // In its reconnect countdown the window has no stream whose sound could play: it takes
        // the wish, and its sound comes with the reopen if it is the active window then. Nothing
        // else is turned off for a sound that does not play now.
        counting->m_bSound = true;
        counting->m_bSoundDue = registry->m_activeLiveWnd == hWnd;
        return;
    }
    if (!silencePlaybackSound())
        return; // the playback sound would not stop (told): no second sound beside it
    if (!registry->m_talkDeviceId.isEmpty()) {
        // This sound takes the place the talk kept for the sound it turned off.
        const QList<TalkTakenSound> taken = m_talkTakenSound;
        m_talkTakenSound.clear();
        onTalk(registry->m_talkDeviceId);
        if (!registry->m_talkDeviceId.isEmpty()) {
            m_talkTakenSound = taken;
            return; // the talk would not stop (told): no sound beside it
        }
    }
    CPlayWndInfo *info = playingRecord(hWnd);
    if (!info)
        return;
    const int result = openLiveSound(info);
    if (result < 0)
        reportError(result);
}

int CClient::openLiveSound(CPlayWndInfo *info)
{
    // A live window whose sound is already on keeps it; this one becomes the live sound window.
    const int result = P_Client_OpenSound(info->m_hWnd);
    if (result < 0) {
        info->m_bSound = false;
        return result;
    }
    info->m_bSound = true;
    CGlobalRegistry::instance()->m_liveSoundWnd = info->m_hWnd;
    return result;
}

void CClient::soundFollowsActiveWindow(void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = playingRecord(hWnd);
    const bool wanted = info && info->m_nPlayKind == 1 && info->m_bSound;
    void *other = registry->m_liveSoundWnd;
    if (other && (other != hWnd || !wanted)) {
        const int result = P_Client_CloseSound(other);
        if (stopRefused(result)) {
            // Its sound still plays: no second one beside it. The record keeps its flag, as at
            // any close of the sound.
            const CPlayWndInfo *playing = registry->getPlayWndInfo(other);
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(playing ? playing->m_strChannelId : QString()),
                refusalText(LANGKEY("Tip.Sound not turned off: %1"), result)));
            return;
        }
        registry->m_liveSoundWnd = nullptr;
    }
    if (!wanted || registry->m_liveSoundWnd == hWnd)
        return;
    if (!registry->m_talkDeviceId.isEmpty()) {
        soundAfterTalk(hWnd, info->m_strChannelId);
        return;
    }
    if (registry->m_playbackSoundWnd)
        return;
    const int result = openLiveSound(info);
    if (result < 0)
        FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
            CDeviceManager::getChannelFullName(info->m_strChannelId),
            refusalText(LANGKEY("Tip.Sound not restored: %1"), result)));
}

void CClient::soundAfterTalk(void *hWnd, const QString &channelId)
{
    // The talk keeps its place; the window gets its sound at the talk's end if it is still the
    // active one.
    const bool listed = std::any_of(m_talkTakenSound.cbegin(), m_talkTakenSound.cend(),
                                    [hWnd](const TalkTakenSound &t) { return t.hWnd == hWnd; });
    if (!listed)
        m_talkTakenSound.append({hWnd, channelId, true});
}

void CClient::keptSoundFollowsActiveWindow(void *hWnd)
{
    // No window, or one that is gone (the saved layout's restore names the last one made
    // active, if any): nothing takes the sound's place.
    if (!hWnd || !QWidget::find(WId(hWnd)))
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QList<CPlayWndInfo *> records = registry->m_liveWnds.values() + registry->m_popupWnds.values();
    for (CPlayWndInfo *info : records) {
        if (!info || info->m_nPlayKind == 2)
            continue;
        // One in its reconnect countdown still holds its stream, whose sound cannot play.
        if (info->m_nPlayKind == 1 && info->isWaiting())
            info->m_bSoundDue = info->m_hWnd == hWnd && info->m_bSound;
        // One that waits, closed, for its reopen. One that plays keeps what it does until its
        // next close.
        if (info->m_kept.valid && info->m_strChannelId.isEmpty())
            info->m_kept.soundOn = info->m_hWnd == hWnd && info->m_kept.sound;
    }
}

void CClient::onCloseSound(void *hWnd)
{
    if (!hWnd)
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlayWndInfo(hWnd);
    if (!info || !info->m_bSound)
        return;
    const int result = P_Client_CloseSound(hWnd);
    // -111: the SDK no longer knows the window's stream, and no sound is left to turn off.
    if (stopRefused(result)) {
        // Refused: the window's sound still plays, and the registry still names it.
        reportError(result);
        return;
    }
    // The record keeps its sound flag: the display box turns the sound on again when the
    // window becomes active again, and clears the flag itself when the operator turns it off.
    registry->m_liveSoundWnd = nullptr;
}

void CClient::onPlayMode(void *hWnd, int nLevel)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
    if (!info || info->m_nFluency == nLevel)
        return;
    // Refused: the window keeps the level it has, and the same choice may be tried again.
    const int result = applyFluency(info, nLevel);
    if (result < 0)
        reportError(result);
}

void CClient::restoreFluency(void *hWnd, int nLevel)
{
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    // Asked even when the record names the level already: a new stream plays at the SDK's own.
    if (!info || nLevel < 0)
        return;
    const int result = applyFluency(info, nLevel);
    if (result >= 0)
        return;
    info->m_nFluencyDue = nLevel;
    FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
        CDeviceManager::getChannelFullName(info->m_strChannelId),
        refusalText(LANGKEY("Tip.Fluency not restored: %1"), result)));
}

int CClient::applyFluency(CPlayWndInfo *info, int nLevel)
{
    const int result = P_Client_SetFluency(info->m_hWnd, nLevel);
    if (result < 0)
        return result;
    info->m_nFluency = nLevel;
    info->m_nFluencyDue = -1;
    if (info->m_pChannelLive)
        info->m_pChannelLive->fluency = nLevel;
    return result;
}

void CClient::onOSD(void *hWnd)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
    if (!info)
        return;
    const bool wanted = !info->m_bOsd;
    const int result = P_Clinet_SetOSDEnalble(hWnd, wanted ? 1 : 0);
    qCDebug(lcCore) << "channel text" << wanted << "result" << result;
    // Refused: the window keeps the text it shows, and the same toggle may be tried again.
    if (result < 0) {
        reportError(result);
        return;
    }
    info->m_bOsd = wanted;
    info->m_bOsdKnown = true;
}

void CClient::onTalk(void *hWnd)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
    if (info)
        onTalk(getDeviceIdOfChannel(info->m_strChannelId));
}

void CClient::onTalk(QString devID)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (registry->broadcastHandle() != -1) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Is broadcast now, please close broadcast first")));
        return;
    }
    // The running talk is stopped whether or not its device is still in the organisation.
    if (!registry->m_talkDeviceId.isEmpty() && registry->m_talkDeviceId == devID) {
        closeTalk(devID);
        return;
    }
    CDevice *device = CDeviceManager::getDevice(devID);
    if (!device)
        return;
    if (!registry->m_talkDeviceId.isEmpty()) {
        // The sound the running talk took stays off for the next one.
        const QList<TalkTakenSound> taken = m_talkTakenSound;
        m_talkTakenSound.clear();
        const int stopped = closeTalk(registry->m_talkDeviceId);
        m_talkTakenSound = taken;
        if (stopped < 0)
            return; // the running talk would not stop: no second one beside it
    }
    void *playback = registry->m_playbackSoundWnd;
    const CPlayWndInfo *playbackRecord = playback ? registry->m_playbackWnds.value(playback) : nullptr;
    const QString playbackChannel = playbackRecord ? playbackRecord->m_strChannelId : QString();
    if (!silencePlaybackSound()) {
        giveBackTalkSound();
        return; // the playback sound would not stop (told): no talk beside it
    }
    if (playbackRecord && !playbackChannel.isEmpty())
        m_talkTakenSound.append({playback, playbackChannel, false, true});
    if (void *live = registry->m_liveSoundWnd) {
        // The record onCloseSound works on, whose flag a talk clears.
        if (CPlayWndInfo *record = registry->getPlayWndInfo(live)) {
            onCloseSound(live);
            if (registry->m_liveSoundWnd == live && record->m_bSound) {
                giveBackTalkSound();
                return; // the sound would not stop (told): no talk beside it
            }
            record->m_bSound = false;
            if (record->m_nPlayKind == 1 && !record->m_strChannelId.isEmpty())
                m_talkTakenSound.append({live, record->m_strChannelId});
        }
    }
    // A handle is 0 or more; every negative result is an error code, never kept as a handle.
    const int result = P_Client_StartTalk(devID.toLocal8Bit().constData(), 0, 0);
    if (result >= 0) {
        device->talking = true;
        device->talkHandle = result;
        registry->m_talkDeviceId = device->id();
        registry->m_talkHandle = result;
    } else {
        giveBackTalkSound();
        reportError(result);
    }
}

void CClient::giveBackTalkSound()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QList<TalkTakenSound> taken = m_talkTakenSound;
    m_talkTakenSound.clear();
    for (const TalkTakenSound &t : taken) {
        if (t.playback) {
            givePlaybackSoundBack(t.hWnd, t.channelId);
            continue;
        }
        CPlayWndInfo *info = registry->getPlayWndInfo(t.hWnd);
        // Closed, or given other video meanwhile: the sound went with what it showed.
        const WndPurpose now = info ? info->purpose() : WndPurpose();
        if (!now.valid || info->m_nPlayKind == 2 || now.channelId != t.channelId)
            continue;
        const bool active = registry->m_activeLiveWnd == t.hWnd;
        if (info->m_strChannelId.isEmpty()) {
            // It waits for its stream or its device: the sound comes with the reopen.
            info->m_kept.sound = true;
            info->m_kept.soundOn = active;
            continue;
        }
        // A window made active during the talk kept its wish, unless the operator turned it off.
        if (t.wish ? !info->m_bSound : info->m_bSound)
            continue;
        // The window's wish is back; it plays now when the window is the active one and no
        // other source took the place (in its reconnect countdown, at its reopen).
        info->m_bSound = true;
        if (active && info->m_nPlayKind == 1 && info->isWaiting())
            info->m_bSoundDue = true;
        if (!active || !playingRecord(t.hWnd) || registry->m_liveSoundWnd || registry->m_playbackSoundWnd
            || !registry->m_talkDeviceId.isEmpty())
            continue;
        // The talk may end by a report: a refusal goes to the notice line.
        const int result = openLiveSound(info);
        if (result < 0)
            FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
                CDeviceManager::getChannelFullName(t.channelId), refusalText(LANGKEY("Tip.Sound not restored: %1"), result)));
    }
}

void CClient::givePlaybackSoundBack(void *hWnd, const QString &channelId)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->m_playbackWnds.value(hWnd, nullptr);
    if (!info)
        return;
    const bool active = registry->m_activePlaybackWnd == hWnd;
    if (info->m_bReconnect) {
        // A seek replaces its stream: the sound comes with the reopen of the same channel.
        if (info->m_kept.valid && info->m_kept.channelId == channelId) {
            info->m_kept.sound = true;
            info->m_kept.soundOn = active;
        }
        return;
    }
    // Closed, or playing another channel meanwhile: the sound went with what it played.
    if (info->m_nPlayHandle == 0 || info->m_strChannelId != channelId || info->m_bSound)
        return;
    if (!active) {
        // The page plays the sound of its active window: it comes when the window does.
        info->m_bSound = true;
        emit playbackSoundChanged(hWnd);
        return;
    }
    // Another source took the place meanwhile.
    if (registry->m_liveSoundWnd || registry->m_playbackSoundWnd || !registry->m_talkDeviceId.isEmpty())
        return;
    const int result = P_Client_OpenSound(hWnd);
    if (result < 0) {
        // The talk may end by a report: a refusal goes to the notice line.
        FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(
            CDeviceManager::getChannelFullName(channelId),
            refusalText(LANGKEY("Tip.Playback sound not turned on: %1"), result)));
        return;
    }
    info->m_bSound = true;
    registry->m_playbackSoundWnd = hWnd;
    if (info->m_nVolume != 100 && P_Client_SetVolume(hWnd, info->m_nVolume) < 0)
        info->m_nVolume = 100;
    emit playbackSoundChanged(hWnd);
}

void CClient::setTalk(const QString &devID, bool on)
{
    const QString running = CGlobalRegistry::instance()->m_talkDeviceId;
    if (devID.isEmpty() || on == (!running.isEmpty() && running == devID))
        return;
    onTalk(devID);
}

int CClient::closeTalk(QString devID)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CDevice *device = CDeviceManager::getDevice(devID);
    // The running talk goes by the handle kept with it: its device may have left the
    // organisation, or come back as a new node that knows no talk.
    const bool running = !devID.isEmpty() && devID == registry->m_talkDeviceId;
    if (!running)
        return 0; // no talk of this device runs: no handle to stop
    const int result = P_Client_StopTalk(device && device->talking ? device->talkHandle : registry->m_talkHandle);
    // -111: the SDK ended the talk itself (its device went away, say); it is over all the same.
    if (stopRefused(result)) {
        // Refused: the talk still runs, and a later stop tries again.
        reportError(result);
        return result;
    }
    if (device) {
        device->talking = false;
        device->talkHandle = 0;
    }
    registry->m_talkDeviceId.clear();
    registry->m_talkHandle = 0;
    giveBackTalkSound();
    return 0;
}

void CClient::onTalkEnded(const QString &deviceId, int handle, int code)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // Another talk, or one already over: nothing of the running talk changes. The running
    // talk's handle may be 0, a handle like any other.
    if (registry->m_talkDeviceId.isEmpty() || registry->m_talkDeviceId != deviceId
        || (handle > 0 && handle != registry->m_talkHandle))
        return;
    if (CDevice *device = CDeviceManager::getDevice(deviceId)) {
        device->talking = false;
        device->talkHandle = 0;
    }
    registry->m_talkDeviceId.clear();
    registry->m_talkHandle = 0;
    giveBackTalkSound();
    FancyMessageBox::showMessage(QStringLiteral("%1: %2").arg(CDeviceManager::getDeviceName(deviceId),
                                                             refusalText(LANGKEY("Tip.Talk ended: %1"), code)));
}

// ---------------------------------------------------------------- snapshots

void CClient::onCapture(void *hWnd)
{
    CPlayWndInfo *info = playingRecord(hWnd);
    if (!info) {
        tellWaitingWindow(hWnd);
        return;
    }
    const QString folder = m_localSettings.PicPath;
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    const QString path = captureFilePath(this, folder, info->m_strChannelId, QStringLiteral(".bmp"));
    // The SDK makes the file by its name as the file system takes it.
    const int result = P_Client_CapturePicture(hWnd, QFile::encodeName(path).constData());
    if (result < 0)
        reportError(result);
}

void CClient::onOpenPicture(QString path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// ---------------------------------------------------------------- local recording

void CClient::onStartLocalRecord(void *hWnd)
{
    CPlayWndInfo *counting = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    if (counting && counting->m_nPlayKind == 1 && counting->m_nState == 5 && !counting->m_bRecording) {
        // In its reconnect countdown the window has no stream to record: the recording begins
        // with the reopen, as a piece that ended in the countdown does.
        if (CDeviceManager::getDeviceOfChannel(counting->m_strChannelId) && !counting->m_bRecordingDue) {
            counting->m_bRecordingDue = true;
            counting->m_bRecordingDueUnbegun = true;
        }
        return;
    }
    CPlayWndInfo *info = playingRecord(hWnd);
    if (!info || !CDeviceManager::getDeviceOfChannel(info->m_strChannelId))
        return;
    const int result = beginRecordingPiece(info, false);
    if (result == P_CLIENT_ERR_FAILED) {
        // The file could not be made: the folder when that is what cannot be written, else the file.
        const QString path = info->m_strRecordFile;
        const QFileInfo folder(m_localSettings.RecordPath);
        const QString unwritten = folder.isDir() && folder.isWritable() ? path : m_localSettings.RecordPath;
        QString text = CInitLanguage::text(LANGKEY("Tip.Recording not started: %s"));
        text.replace(QLatin1String("%s"), QDir::toNativeSeparators(QFileInfo(unwritten).absoluteFilePath()));
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text, QMessageBox::Ok);
        return;
    }
    if (result < 0)
        reportError(result);
}

void CClient::onStopLocalRecord(void *hWnd)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
    if (!info)
        return;
    // Stopped while the window waits (its countdown, its device): nothing begins at the reopen.
    info->m_bRecordingDue = false;
    info->m_bRecordingDueUnbegun = false;
    info->m_kept.recording = false;
    if (info->m_pOfflineEntry)
        info->m_pOfflineEntry->recording = false;
    if (!info->m_bRecording)
        return;
    finishLocalRecord(info);
}

bool CClient::finishLocalRecord(CPlayWndInfo *info, int *refusal)
{
    const int result = P_Client_StopRecord(info->m_hWnd);
    if (recordStopRefused(result)) {
        // Still recording: told (here or by the caller), and the file, still written, is not
        // converted.
        if (refusal)
            *refusal = result;
        else
            reportError(result);
        return false;
    }
    info->m_bRecording = false;
    if (result == P_CLIENT_ERR_FAILED) // the last pictures did not fit: the file keeps the others
        tellRecordingCut(info->m_strRecordFile);
    const QString unconverted = convertRecording(info->m_strRecordFile);
    if (!unconverted.isEmpty())
        tellFileNotSaved(unconverted);
    return true;
}

// A window that records loses its stream: the recording ends as a stop ends it.
void CClient::endRecordingAtClose(CPlayWndInfo *info, bool logged)
{
    if (!info->m_bRecording)
        return;
    const QString channelId = info->m_strChannelId;
    if (finishLocalRecord(info) && logged)
        logRecordingChange(channelId, false);
}

void CClient::endRunningRecordings()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<CPlayWndInfo *> live = registry->m_liveWnds.values();
    live += registry->m_popupWnds.values();
    QSet<CPlayWndInfo *> ended;
    for (CPlayWndInfo *info : qAsConst(live)) {
        if (!info || ended.contains(info))
            continue;
        ended.insert(info);
        endRecordingAtClose(info, true);
    }
    for (CPlayWndInfo *info : registry->m_playbackWnds.values())
        if (info && info->m_bRecording)
            stopPlaybackRecord(info->m_hWnd);
}

void CClient::logRecordingChange(const QString &channelId, bool started)
{
    CDevice *device = CDeviceManager::getDeviceOfChannel(channelId);
    if (!device)
        return;
    QString text = CInitLanguage::text(started ? LANGKEY("Tip.Device[%s] starts recording")
                                               : LANGKEY("Tip.Device[%s] stops recording"));
    text.replace(QLatin1String("%s"), device->name());
    logSystemNotice(text);
}

void CClient::logSystemNotice(const QString &text, const QString &deviceId)
{
    AlarmLogRecord *log = CGlobalRegistry::instance()->newLogRecord();
    if (!log)
        return;
    log->clear();
    log->type = -1;
    log->subKind = 1;
    log->read = false;
    log->sourceId = deviceId;
    log->deviceId = deviceId;
    log->number = 0;
    log->text = text;
    log->time = QDateTime::currentDateTime();
    emit sysLog(log->id, text);
}

void CClient::onRecordingEnded(const QString &file)
{
    // Told once the window no longer counts as recording.
    const ModalSeam::Hold boxes;
    tellRecordingCut(file);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<CPlayWndInfo *> records = registry->m_liveHandleWnds.values();
    records += registry->m_playbackWnds.values();
    for (CPlayWndInfo *info : qAsConst(records)) {
        if (!info->m_bRecording || info->m_strRecordFile != file)
            continue;
        // Ended as a stop would end it: the file is converted when the settings ask for it.
        info->m_bRecording = false;
        const QString unconverted = convertRecording(file);
        if (!unconverted.isEmpty())
            tellFileNotSaved(unconverted);
        return;
    }
}

void CClient::tellRecordingCut(const QString &file)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.Recording ended, disk full: %s"));
    text.replace(QLatin1String("%s"), QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text, QMessageBox::Ok);
}

void CClient::tellFileNotSaved(const QString &file)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                          SavedFile::failureText(file), QMessageBox::Ok);
}

// Hands a finished recording to the SDK's MP4 conversion (which converts only when the MP4
// storage format is set); its end is followed, not waited for. A name that would not change is
// left alone, so a file is never converted onto itself.
QString CClient::convertRecording(const QString &file)
{
    // Only the name's ending changes: a folder whose name holds ".h264" stays the folder.
    if (!file.endsWith(QLatin1String(".h264")))
        return QString();
    const QString target = file.left(file.size() - 5) + QStringLiteral(".mp4");
    // 0: no conversion asked for.
    return startConversion(file, target, 0) < 0 ? target : QString();
}

void CClient::splitRecordings(const QList<CPlayWndInfo *> &records, bool playback)
{
    // A timer's walk: boxes wait for its end; a next file that cannot start is told on the
    // window and the notice line.
    const ModalSeam::Hold boxes;
    const qint64 now = platform::clock()->tickMs();
    const qint64 sizeMs = qint64(m_localSettings.RecordSize) * 1000;
    for (CPlayWndInfo *info : records) {
        if (!info->m_bRecording || now - info->m_recordStartTick < sizeMs)
            continue;
        // The piece is kept as a stop keeps it (converted when the settings ask). A piece whose
        // last pictures the disk did not take is announced; nobody asked for this write.
        if (const int refused = closeRecordingPiece(info)) {
            // Still recording into this piece: no second recording beside it, the next check
            // tries again.
            qCWarning(lcCore) << "recording piece not closed:" << info->m_strRecordFile << refused;
            continue;
        }
        if (playback) {
            // Paused or stepping, the window still shows its stream: the next piece records it.
            const int started = beginRecordingPiece(info, true);
            if (started < 0)
                tellPieceNotStarted(info, started, true);
        } else if (info->m_nState == 5) {
            // In its countdown the window has no stream to record: the next piece begins with
            // the reopen.
            info->m_bRecordingDue = true;
        } else {
            const int started = beginRecordingPiece(info, false);
            if (started < 0)
                tellPieceNotStarted(info, started, false);
        }
    }
}

int CClient::beginRecordingPiece(CPlayWndInfo *info, bool playback)
{
    const bool shown = playback ? info->m_nPlayHandle != 0 && info->pbs._mode != 6
                                      && (info->m_nState == 1 || info->m_nState == 2 || info->m_nState == 4)
                                : info->m_nState == 1;
    CDevice *device = shown ? CDeviceManager::getDeviceOfChannel(info->m_strChannelId) : nullptr;
    if (!device)
        return P_CLIENT_ERR_UNKNOWN_STREAM;
    const QString folder = m_localSettings.RecordPath;
    if (playback)
        QDir().mkpath(folder);
    const bool dav = device->manufacturer() == 1;
    const QString tail = playback ? (dav ? QStringLiteral("B.dav") : QStringLiteral("B.h264"))
                                  : (dav ? QStringLiteral(".dav") : QStringLiteral(".h264"));
    const QString path = captureFilePath(this, folder, info->m_strChannelId, tail);
    const int result = P_Client_StartRecord(info->m_hWnd, QFile::encodeName(path).constData());
    info->m_strRecordFile = path;
    if (result < 0)
        return result;
    info->m_bRecording = true;
    info->m_bRecordingDue = false;
    info->m_bRecordingDueUnbegun = false;
    info->m_recordStartTick = platform::clock()->tickMs();
    QTimer &check = playback ? m_playbackRecordCheckTimer : m_recordCheckTimer;
    if (!check.isActive())
        check.start();
    return 0;
}

void CClient::tellPieceNotStarted(CPlayWndInfo *info, int code, bool playback)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.Recording stopped, next file not started: %s"));
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(info->m_strChannelId));
    FancyMessageBox::showMessage(text);
    if (playback)
        emit playBackFiled(info->m_hWnd, code);
    else
        emit videoException(info->m_hWnd, codeText(code));
}

void CClient::tellRecordingNotBegun(CPlayWndInfo *info, int code)
{
    QString text = CInitLanguage::text(LANGKEY("Tip.Recording could not be started: %s"));
    text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(info->m_strChannelId));
    FancyMessageBox::showMessage(text);
    emit videoException(info->m_hWnd, codeText(code));
}

void CClient::onCheckRecode()
{
    splitRecordings(CGlobalRegistry::instance()->m_liveHandleWnds.values(), false);
}

void CClient::onCheckPlaybackRecord()
{
    splitRecordings(CGlobalRegistry::instance()->m_playbackWnds.values(), true);
}

// A live open that the SDK accepted: the window's record takes the stream and the registry
// learns the handle.
void CClient::bindLiveOpen(CPlayWndInfo *info, int handle, const QString &channelId,
                           ChannelVideoAdjust *adjust, int nStream, int nSubType)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // Whatever the window waited for, it plays now.
    info->endOfflineWatch();
    info->m_nPlayHandle = handle;
    info->m_strChannelId = channelId;
    info->m_pChannelLive = adjust;
    info->m_nPlayKind = 1;
    info->m_nState = 1;
    info->m_nStream = nStream;
    info->m_nOpenType = nSubType;
    registry->bindLiveHandle(handle, channelId, info);
    // A new video: a refusal of its stop is a new one, told again.
    m_toldStopRefusals.remove(info->m_hWnd);
}

namespace {
// The window handle of a window of the monitor-plan grid, or null.
void *monitorWindow(int wndNo)
{
    QObject *grid = CGlobalRegistry::findObject(QStringLiteral("MonitorWnd"));
    void *hWnd = nullptr;
    if (grid)
        invokeByName(grid, "GetWndHandle", Qt::DirectConnection,
                                  Q_RETURN_ARG(void *, hWnd), Q_ARG(int, wndNo));
    return hWnd;
}
} // namespace

void CClient::openMonitorWndVideo(int wndNo, QString channelId, int nStream, int nSubType)
{
    void *hWnd = monitorWindow(wndNo);
    if (!hWnd || channelId.isEmpty())
        return;
    // Cleared first: a failed open leaves its text on the window.
    invokeByName(CGlobalRegistry::findObject(QStringLiteral("MonitorWnd")), "SetWndMessage",
                              Qt::DirectConnection, Q_ARG(void *, hWnd), Q_ARG(QString, QString()));
    onOpenVideo(hWnd, channelId, nStream, nSubType, QString());
}

bool CClient::closeMonitorWndVideo(int wndNo, int *refusal)
{
    return closeOwnedWindow(monitorWindow(wndNo), refusal);
}

bool CClient::closeOwnedWindow(void *hWnd, int *refusal)
{
    CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    if (!info) {
        m_toldStopRefusals.remove(hWnd);
        return true;
    }
    // Closed by its owner: nothing of what it did comes back at a later open.
    info->m_kept = WndPurpose();
    int code = 0;
    if (closeLiveWindow(info, &code)) {
        m_toldStopRefusals.remove(hWnd);
        return true;
    }
    if (refusal)
        *refusal = code;
    // Its owner tries again later (the next step, another stay): told once, and never in a box.
    const auto told = m_toldStopRefusals.constFind(hWnd);
    if (told == m_toldStopRefusals.constEnd() || told.value() != info->m_strChannelId) {
        m_toldStopRefusals.insert(hWnd, info->m_strChannelId);
        tellNotStoppedOnNoticeLine(info->m_strChannelId, code);
    }
    return false;
}

QString CClient::monitorWndChannel(int wndNo) const
{
    void *hWnd = monitorWindow(wndNo);
    const CPlayWndInfo *info = hWnd ? CGlobalRegistry::instance()->getPlayWndInfo(hWnd) : nullptr;
    return info ? info->m_strChannelId : QString();
}

void CClient::tellNotStoppedOnNoticeLine(const QString &channelId, int code)
{
    FancyMessageBox::showMessage(QStringLiteral("%1 %2: %3").arg(CInitLanguage::text(LANGKEY("Tip.Video not stopped")),
                                                                 CDeviceManager::getChannelFullName(channelId),
                                                                 codeText(code)));
}

bool recordStopRefused(int result)
{
    return result < 0 && result != P_CLIENT_ERR_FAILED && result != P_CLIENT_ERR_UNKNOWN_STREAM;
}

QString captureFilePath(const CClient *client, const QString &folder, const QString &channelId,
                        const QString &tail)
{
    // Names handed out in the current second: the SDK may write a file after this returns.
    static QString s_second;
    static QSet<QString> s_issued;
    const QString stamp = platform::clock()->now().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (stamp != s_second) {
        s_second = stamp;
        s_issued.clear();
    }
    // The names take what the file name leaves them: the stamp, the tail and a number "_NNN".
    const int room = kFileNameBytes - 1 - stamp.size() - tail.toLocal8Bit().size() - 4;
    const QList<QByteArray> names = escapeFileNameParts(
        {client->getChannelDeviceName(channelId), client->getChannelName(channelId)}, room);
    const QString stem = folder + QLatin1Char('/') + QString::fromLocal8Bit(names.at(0))
                         + QString::fromLocal8Bit(names.at(1)) + QLatin1Char('_') + stamp;
    const int dot = tail.lastIndexOf(QLatin1Char('.'));
    const QString before = dot < 0 ? tail : tail.left(dot);
    const QString extension = dot < 0 ? QString() : tail.mid(dot);
    auto taken = [](const QString &path) {
        if (s_issued.contains(path) || QFileInfo::exists(path))
            return true;
        // A recording is converted beside itself at its stop.
        QString converted = path;
        converted.replace(QLatin1String(".h264"), QLatin1String(".mp4"));
        return converted != path && QFileInfo::exists(converted);
    };
    QString path = stem + tail;
    for (int n = 2; taken(path); ++n)
        path = stem + before + QLatin1Char('_') + QString::number(n) + extension;
    s_issued.insert(path);
    return path;
}
