// Time playback of the facade: one range or a list of ranges into a play window, the next
// range when one ends, seek, control codes, stopping, and the current time twice a second.
#include "cclient.h"
#include "sdktime.h"
#include "corelog.h"

#include <QDebug>
#include <cstring>

#include "cdevicemanager.h"
#include "fancymessagebox.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "modalseam.h"

#include <QMessageBox>
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "cclientprivate.h"
#include "playbacktask.h"

namespace {

constexpr int kKindPlayback = 2;
constexpr int kKindPicture = 6;

} // namespace

int CClient::connectPlaybackByTime(void *hWnd, const QByteArray &channelId, int source, int recordType,
                                   const int32_t begin[6], const int32_t end[6])
{
    auto *info = new P_Client_PlayByTimeInfo_V2;
    std::memset(info, 0, sizeof *info);
    qstrncpy(info->szChannelId, channelId.constData(), sizeof info->szChannelId);
    info->hWnd = hWnd;
    info->nSource = source;
    info->nRecordType = recordType;
    std::memcpy(info->nBegin, begin, sizeof info->nBegin);
    std::memcpy(info->nEnd, end, sizeof info->nEnd);
    info->pStreamHook1 = &CClientPrivate::streamHook1;
    info->pStreamHook2 = &CClientPrivate::streamHook2;
    info->pFrameCallBack = &CClientPrivate::playbackFrameCallBack;
    info->pInfoFrameCallBack = &CClientPrivate::infoFrameCallBack;
    info->pUser = m_private;
    info->nFlag = 1;
    const int handle = P_Client_PlaybackByTime_V2(info, &CClientPrivate::progressCallBack, m_private);
    delete info;
    return handle;
}

int CClient::connectWallPlaybackByTime(void *frame, const QByteArray &channelId, int source, int recordType,
                                       const QDateTime &begin, const QDateTime &end,
                                       P_Client_StreamHook dataCallBack, P_Client_ProgressCallBack endCallBack,
                                       void *user)
{
    auto *info = new P_Client_PlayByTimeInfo_V2;
    std::memset(info, 0, sizeof *info);
    qstrncpy(info->szChannelId, channelId.constData(), sizeof info->szChannelId);
    info->hWnd = frame;
    info->nSource = source;
    info->nRecordType = recordType;
    splitTime(begin, info->nBegin);
    splitTime(end, info->nEnd);
    info->pStreamHook2 = dataCallBack;
    info->pUser = frame;
    info->nFlag = 3;
    const int handle = P_Client_PlaybackByTime_V2(info, endCallBack, user);
    delete info;
    emit playTimes(begin, end, 1, frame);
    return handle;
}

void CClient::emitClearTimes(int wndNo, void *hWnd)
{
    emit clearTimes(wndNo, hWnd);
}

QString CClient::refusalText(const char *key, int code)
{
    const QString number = QString::number(code);
    const QString known = CErrorMessager::instance()->errorText(code);
    const QString reason = known == number ? number
                                            : QStringLiteral("%1, %2").arg(CInitLanguage::text(known), number);
    return CInitLanguage::text(key).arg(reason);
}

void CClient::tellRefusal(const char *key, int code)
{
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                          refusalText(key, code), QMessageBox::Ok);
}

bool CClient::channelHeldElsewhere(const QString &channelId, void *hWnd)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (int handle : registry->handlesOfChannel(channelId)) {
        if (registry->taskModeOfChannelHandle(channelId, handle) == kKindPlayback)
            continue; // a window's playback: it is stopped for the new one
        // The window's own picture fetch goes with the window's new request.
        QMutexLocker lock(&m_downloadMutex);
        const PlaybackTask *task = registry->downloadTask(handle);
        if (!task || !task->hasWindow || task->window != hWnd)
            return true;
    }
    return false;
}

// Makes room for a new playback of a channel in a window: the window stops what it plays, then
// the channel stops in the window that plays it. At the first refusal nothing further stops,
// and nothing new may open beside what plays on.
int CClient::makeRoomForPlayback(void *hWnd, const QString &channelId, int source)
{
    int result = stopPlayback(hWnd, false);
    if (result >= 0)
        result = dropWindowPictures(hWnd);
    if (result >= 0)
        result = closeChannelPlayback(channelId, false, source);
    return qMin(result, 0);
}

bool CClient::playbackByTime(void *hWnd, const QString &channelId, int playType, int source, int recordType,
                             const QDateTime &begin, const QDateTime &end)
{
    PlayMapLock lock(&m_playMutex);
    if (!hWnd || channelId.isEmpty() || playType != 2)
        return false;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlaybackWndInfo(hWnd);
    if (channelHeldElsewhere(channelId, hWnd)) {
        qCDebug(lcCore) << "playbackByTime: channel is downloading" << channelId;
        lock.unlock();
        CErrorMessager::instance()->showMessageBox(
            QStringLiteral("System.Prompt"), QString::fromLatin1(LANGKEY("Tip.Camera playback or download is under process")), 0);
        return false;
    }
    // What the range holds is known before anything stops: a refused search or an empty range
    // leaves every window as it was.
    QList<PlaySegment> found;
    const int searched = collectRecordSegments(channelId, begin, end, source, recordType, &found);
    if (searched == kSearchNotRun)
        return false;
    if (searched < 0) {
        lock.unlock();
        showQueryError(searched, CDeviceManager::getChannelFullName(channelId));
        return false;
    }
    if (found.isEmpty()) {
        lock.unlock();
        CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"),
                                                   QString::fromLatin1(LANGKEY("Tip.No Record")), 0);
        return false;
    }
    // Boxes open once the play map is free again: the reports they let through take it.
    if (const int refused = makeRoomForPlayback(hWnd, channelId, source)) {
        lock.unlock();
        tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), refused);
        return false;
    }
    info->forgetZoom();
    for (const PlaySegment &s : qAsConst(found))
        emit recordTimes(s.first, s.second, info->m_nWndNo, hWnd);
    int32_t b[6], e[6];
    splitTime(begin, b);
    splitTime(end, e);
    const int handle = connectPlaybackByTime(hWnd, channelId.toLocal8Bit(), source, recordType, b, e);
    info->m_timeBegin = begin;
    info->m_timeEnd = end;
    emit playTimes(begin, end, info->m_nWndNo, hWnd);
    if (handle < 1) {
        emit playBackClosed(channelId, hWnd);
        emit playBackFiled(hWnd, handle);
        return false;
    }
    info->m_bReconnect = false;
    info->m_nPlayHandle = handle;
    info->m_nOpenType = 2;
    info->m_nState = 1;
    info->pbs._mode = kKindPlayback;
    info->pbs._state = 1;
    info->pbs._speed = 0;
    info->pbs.clearSegments();
    info->pbs.insertSorted(qMakePair(begin, end));
    info->pbs.setCurrent(qMakePair(begin, end));
    info->pbs._handle = handle;
    info->pbs._source = source;
    info->pbs._recordType = recordType;
    info->pbs._count = 1;
    info->m_strChannelId = channelId;
    registry->addPlaybackMap(handle, channelId, info);
    return true;
}

bool CClient::playbackSegments(void *hWnd, const QString &channelId,
                               const QList<QPair<QDateTime, QDateTime>> &listed, int source,
                               int recordType, int startIndex)
{
    // A recording whose times cannot be read (a device's fields no clock has) is not asked for;
    // a start on one goes on with the next that can be.
    QList<QPair<QDateTime, QDateTime>> segments;
    int readableStart = -1;
    for (int i = 0; i < listed.size(); ++i) {
        if (!listed.at(i).first.isValid() || !listed.at(i).second.isValid())
            continue;
        if (readableStart < 0 && i >= startIndex)
            readableStart = segments.size();
        segments.append(listed.at(i));
    }
    // Nothing readable from the start asked for: nothing plays (not a range before it again).
    if (readableStart < 0)
        return false;
    startIndex = readableStart;
    PlayMapLock lock(&m_playMutex);
    if (!hWnd || channelId.isEmpty())
        return false;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlaybackWndInfo(hWnd);
    const int start = qBound(0, startIndex, segments.size() - 1);
    if (channelHeldElsewhere(channelId, hWnd)) {
        lock.unlock();
        CErrorMessager::instance()->showMessageBox(
            QStringLiteral("System.Prompt"), QString::fromLatin1(LANGKEY("Tip.Camera playback or download is under process")), 0);
        return false;
    }
    // Boxes open once the play map is free again: the reports they let through take it.
    if (const int refused = makeRoomForPlayback(hWnd, channelId, source)) {
        lock.unlock();
        tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), refused);
        return false;
    }
    // The time line loses the window's ranges only once the new request goes ahead.
    emit clearPlayTimes(info->m_nWndNo, hWnd);
    // The window's list starts afresh with this request, unzoomed.
    info->m_bReconnect = false;
    info->forgetZoom();
    info->pbs.clearSegments();
    info->pbs._speed = 0;
    const QPair<QDateTime, QDateTime> started = segments.at(start);
    auto insertOthers = [&] {
        for (int i = 0; i < segments.size(); ++i) {
            if (i == start || info->pbs._segments.contains(segments.at(i)))
                continue;
            info->pbs.insertSorted(segments.at(i));
            emit playTimes(segments.at(i).first, segments.at(i).second, info->m_nWndNo, hWnd);
        }
    };
    if (!isPictureType(recordType)) {
        int32_t b[6], e[6];
        splitTime(started.first, b);
        splitTime(started.second, e);
        const int handle = connectPlaybackByTime(hWnd, channelId.toLocal8Bit(), source, 0, b, e);
        info->m_timeBegin = started.first;
        info->m_timeEnd = started.second;
        if (handle < 1) {
            emit playBackClosed(channelId, hWnd);
            emit playBackFiled(hWnd, handle);
            return false;
        }
        info->m_nPlayHandle = handle;
        info->m_nOpenType = 2;
        info->m_nState = 1;
        info->pbs._mode = kKindPlayback;
        info->pbs._state = 1;
        info->pbs.insertSorted(started);
        emit playTimes(started.first, started.second, info->m_nWndNo, hWnd);
        insertOthers();
        info->pbs.setCurrent(started);
        info->pbs._handle = handle;
        info->pbs._source = source;
        info->pbs._recordType = recordType;
        info->pbs._count = info->pbs.count();
        info->m_strChannelId = channelId;
        registry->addPlaybackMap(handle, channelId, info);
        return true;
    }
    // Pictures: fetched one at a time into the window's picture file.
    QPair<QDateTime, QDateTime> range(started.second.addSecs(-2), started.second.addSecs(2));
    info->pbs.insertSorted(started);
    emit playTimes(started.first, started.second, info->m_nWndNo, hWnd);
    insertOthers();
    info->pbs.setCurrent(started);
    info->pbs._picIndex = info->pbs._current;
    info->pbs._mode = kKindPicture;
    info->pbs._state = 1;
    info->m_nState = 1;
    info->m_nOpenType = 2;
    info->pbs._source = source;
    info->pbs._recordType = recordType;
    info->pbs._count = info->pbs.count();
    info->m_strChannelId = channelId;
    addDownloadTask(channelId, range, source, recordType, hWnd, QString());
    return true;
}

// The file watch moves a window whose stream stands still on to another range of its list.
// Nothing is taken from the window before its stream is stopped: refused, it plays, records and
// sounds on as it was. Once stopped, the next range goes on with what the window did; a next
// range that does not open ends the recording, told.
int CClient::movePlaybackOn(void *hWnd, const QString &channelId,
                            const QList<QPair<QDateTime, QDateTime>> &segments, int source, int recordType,
                            int index)
{
    PlayMapLock lock(&m_playMutex);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = hWnd ? registry->m_playbackWnds.value(hWnd, nullptr) : nullptr;
    // A seek that waits for its reopen is the window's move until its new stream stands.
    if (!info || info->m_nPlayHandle == 0 || info->pbs._mode != kKindPlayback || info->m_bReconnect)
        return 0;
    // After the last range whose times can be read there is nothing to move on to.
    bool readableAhead = false;
    for (int i = qMax(0, index); i < segments.size() && !readableAhead; ++i)
        readableAhead = segments.at(i).first.isValid() && segments.at(i).second.isValid();
    if (!readableAhead)
        return 0;
    const int handle = info->m_nPlayHandle;
    const int stopped = P_Client_StopPlaybackByTime(handle);
    if (stopped < 0 && stopped != P_CLIENT_ERR_UNKNOWN_STREAM)
        return stopped;
    // The stopped stream took its recording piece with it.
    keepPlaybackPurpose(info, true);
    const QString playedChannel = info->m_strChannelId;
    if (stopped < 0)
        registry->removePlaybackMap(handle, info); // gone already: its close report is its own
    else
        registry->releasePlaybackWnd(info); // its close report only forgets the handle
    emit playBackClosed(playedChannel, hWnd);
    if (playbackSegments(hWnd, channelId, segments, source, recordType, index)) {
        carryPlaybackPurpose(info);
        return 0;
    }
    const bool recorded = info->m_kept.recording;
    info->m_kept = WndPurpose();
    emit clearTimes(info->m_nWndNo, hWnd);
    // Closed for good: what the window kept for its next file (its fisheye view) goes.
    emit playBackClosed(playedChannel, hWnd);
    if (recorded)
        tellPlaybackRecordingEnded(playedChannel);
    return 0;
}

// A range of the window ended: the next one is requested, or the window ends idle. The next
// range stands as the window stood (paused, single frame) and goes on with what the window did.
void CClient::finishPlaybackRange(CPlayWndInfo *info, int handle)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QString channelId = info->m_strChannelId;
    void *hWnd = info->m_hWnd;
    if (info->pbs.isLast() || info->pbs.count() == 0) {
        // Nothing is left to record: the file is closed, and the operator told.
        endPlaybackRecording(info);
        emit clearTimes(info->m_nWndNo, hWnd);
        emit playBackClosed(channelId, hWnd);
        registry->removePlaybackMap(handle, info);
        return;
    }
    const int state = info->m_nState;
    keepPlaybackPurpose(info, true);
    // The sound went with the ended stream.
    if (registry->m_playbackSoundWnd == hWnd)
        registry->m_playbackSoundWnd = nullptr;
    const PlaySegment next = info->pbs.next();
    emit playBackClosed(channelId, hWnd);
    int32_t b[6], e[6];
    splitTime(next.first, b);
    splitTime(next.second, e);
    const int newHandle = connectPlaybackByTime(hWnd, channelId.toLocal8Bit(), info->pbs._source,
                                                info->pbs._recordType, b, e);
    if (newHandle < 1) {
        const bool recorded = info->m_kept.recording;
        info->m_kept = WndPurpose();
        emit clearTimes(info->m_nWndNo, hWnd);
        emit playBackClosed(channelId, hWnd);
        registry->removePlaybackMap(handle, info);
        emit playBackFiled(hWnd, newHandle); // the window says why the rest of its list is not played
        if (recorded) {
            QString text = CInitLanguage::text(LANGKEY("Tip.Recording ended with the playback: %s"));
            text.replace(QLatin1String("%s"), CDeviceManager::getChannelFullName(channelId));
            FancyMessageBox::showMessage(text);
        }
        return;
    }
    info->m_timeBegin = next.first;
    info->m_timeEnd = next.second;
    info->m_nOpenType = 2;
    info->m_nState = 1;
    info->pbs._mode = kKindPlayback;
    info->pbs._state = 1;
    registry->addPlaybackMap(newHandle, channelId, info);
    // The ended stream's close report may come after the SDK gave its handle to the new one:
    // the entry of the ended stream waits for it, not the new one's.
    registry->removePlaybackMap(handle, info);
    // The new range plays at normal speed; its zoom comes back with what the window did.
    info->resetPlayback();
    standAsBefore(info, state);
    carryPlaybackPurpose(info);
}

// A window that stood still (paused, single frames) stands still on its new stream too; one the
// SDK will not pause plays, and its state says so.
void CClient::standAsBefore(CPlayWndInfo *info, int state)
{
    if (state != 2 && state != 4)
        return;
    if (P_Client_PlaybackControl(info->m_hWnd, P_CLIENT_PLAY_PAUSE) < 0) {
        info->m_nState = 1;
        info->pbs._state = 1;
        return;
    }
    info->m_nState = state;
    info->pbs._state = state;
}

// The SDK reported that the window's stream failed (its device went offline, say): the window
// shows the playback stopped, with the reason, and a recording of it ends as at a stop.
// The recording, the sound and the stream stop in that order; at a refusal (told once the play
// map is free) the window keeps what still runs, so a later stop reaches it.
void CClient::endFailedPlayback(CPlayWndInfo *info, int handle, int status)
{
    void *hWnd = info->m_hWnd;
    const QString channelId = info->m_strChannelId;
    const int wndNo = info->m_nWndNo;
    if (info->m_bRecording) {
        stopPlaybackRecord(hWnd);
        if (info->m_bRecording) { // refused, and told
            emit playBackFiled(hWnd, status);
            return;
        }
        // Ended with its stream, as at the last range or the link's loss.
        tellPlaybackRecordingEnded(channelId);
    }
    if (info->m_bSound) {
        const int closed = closePlaybackSound(hWnd);
        if (closed < 0) {
            tellRefusal(LANGKEY("Tip.Playback sound not turned off: %1"), closed);
            emit playBackFiled(hWnd, status);
            return;
        }
        info->m_bSound = false;
    }
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const int result = P_Client_StopPlaybackByTime(handle);
    if (result < 0 && result != P_CLIENT_ERR_UNKNOWN_STREAM) {
        // The SDK still holds the stream: the window keeps it, so a later stop reaches it.
        tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), result);
        emit playBackFiled(hWnd, status);
        return;
    }
    // The SDK lets go of the stream; its close report then only forgets the handle.
    if (result >= 0)
        registry->releasePlaybackWnd(info);
    else
        registry->removePlaybackMap(handle, info);
    emit clearTimes(wndNo, hWnd);
    emit playBackClosed(channelId, hWnd);
    emit playBackFiled(hWnd, status);
}

// Stops the stream a window plays now; 0 once it no longer plays (also when the SDK no longer
// knows it), else the SDK's code and the window keeps playing. A seek keeps the window's
// record: the close report reopens it.
int CClient::stopWindowStream(CPlayWndInfo *info, bool keepTimes)
{
    if (!info || info->m_nPlayHandle == 0 || info->pbs._mode != kKindPlayback)
        return 0;
    const int handle = info->m_nPlayHandle;
    // A recording ends with the stream it records; a seek carries it to the reopened stream.
    // One whose stop is refused goes on, and so does the stream it records.
    const bool recordingEnded = !keepTimes && info->m_bRecording;
    if (recordingEnded) {
        if (const int refused = closeRecordingPiece(info))
            return refused;
    }
    const int result = P_Client_StopPlaybackByTime(handle);
    if (result < 0 && result != P_CLIENT_ERR_UNKNOWN_STREAM) {
        // The window plays on: so does its recording, in a new file.
        if (recordingEnded) {
            const int started = beginRecordingPiece(info, true);
            if (started < 0)
                tellPieceNotStarted(info, started, true);
        }
        return result;
    }
    if (recordingEnded)
        tellPlaybackRecordingEnded(info->m_strChannelId);
    // Its sound ends as the operator's sound off ends it.
    if (!keepTimes && info->m_bSound)
        closePlaybackSound(info->m_hWnd);
    const QString channelId = info->m_strChannelId;
    void *hWnd = info->m_hWnd;
    const int wndNo = info->m_nWndNo;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // Gone already (its range ended meanwhile): its end and close reports may still be on their
    // way, after the SDK gives the handle to the next stream; they find the ended stream's entry.
    const bool seekReopensNow = result < 0 && keepTimes && info->m_bReconnect;
    if (result < 0 && !seekReopensNow)
        registry->removePlaybackMap(handle, info);
    else if (result >= 0 && !keepTimes)
        registry->releasePlaybackWnd(info);
    emit playBackClosed(channelId, hWnd);
    if (!keepTimes)
        emit clearTimes(wndNo, hWnd);
    if (seekReopensNow)
        m_private->reopenAfterStop(handle, info);
    return 0;
}

int CClient::closeChannelPlayback(const QString &channelId, bool keepTimes, int source)
{
    if (channelId.isEmpty())
        return 0;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QList<CPlayWndInfo *> wnds = registry->playbackWndsOfChannel(channelId);
    if (!wnds.isEmpty())
        return stopWindowStream(wnds.first(), keepTimes);
    // A download runs on the channel.
    int refused = 0;
    const QList<int> handles = registry->handlesOfChannel(channelId);
    for (int handle : handles) {
        if (!registry->downloadTask(handle))
            continue;
        QString file;
        {
            QMutexLocker lock(&m_downloadMutex);
            if (PlaybackTask *task = registry->downloadTask(handle)) {
                task->stopped = true;
                file = task->file;
            }
        }
        const int result = P_Client_StopDownload(handle, source);
        if (result >= 0 || result == P_CLIENT_ERR_UNKNOWN_STREAM) {
            m_downloading = false;
            registry->removePlaybackMap(handle);
            // Stopped before its end, the file holds only part of the range its name gives:
            // it goes. One the SDK no longer knew had ended meanwhile, whole, and stays.
            if (result >= 0)
                dropPartialDownload(file);
        } else {
            QMutexLocker lock(&m_downloadMutex);
            if (PlaybackTask *task = registry->downloadTask(handle))
                task->stopped = false;
            if (refused == 0)
                refused = result;
        }
    }
    return refused;
}

int CClient::stopPlayback(void *hWnd, bool keepTimes)
{
    if (!hWnd)
        return 0;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
    // A stop ends a seek whose reopen is still to come, and the recording the seek carried to it:
    // its piece closed at the seek, it ends here as a recording ends with its stream.
    const bool seekCarriedRecording = info->m_bReconnect && info->m_kept.valid && info->m_kept.recording;
    if (info->m_bReconnect)
        info->m_kept = WndPurpose();
    info->m_bReconnect = false;
    if (info->m_nPlayHandle != 0) {
        const QString channelId = info->m_strChannelId;
        const int result = stopWindowStream(info, keepTimes);
        if (result == 0 && seekCarriedRecording)
            tellPlaybackRecordingEnded(channelId);
        return result;
    }
    if (info->pbs._mode == kKindPicture) {
        const int result = dropWindowPictures(hWnd);
        if (result < 0)
            return result; // the fetch goes on and shows its picture in the window
        emit stopPicture(hWnd);
    }
    return 0;
}

CPlayWndInfo *CClient::closePlayback(void *hWnd, bool keepTimes)
{
    if (!hWnd)
        return nullptr;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
    if (info->m_nPlayHandle == 0 && info->pbs._mode != kKindPicture)
        return info;
    stopPlayback(hWnd, keepTimes);
    return nullptr;
}

void CClient::closeAllPlayback()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<void *> windows;
    for (auto it = registry->m_playbackWnds.cbegin(); it != registry->m_playbackWnds.cend(); ++it)
        if (it.value() && (it.value()->m_nPlayHandle != 0 || it.value()->pbs._mode == kKindPicture))
            windows.append(it.key());
    // A window whose stop is refused plays on; the first refusal is told, once.
    int refused = 0;
    for (void *hWnd : qAsConst(windows)) {
        const int result = stopPlayback(hWnd, false);
        if (result < 0 && refused == 0)
            refused = result;
    }
    if (refused < 0)
        tellRefusal(LANGKEY("Tip.Playback not stopped: %1"), refused);
}

int CClient::stopPlaybackByHandle(int handle)
{
    return P_Client_StopPlaybackByTime(handle);
}

int CClient::seekPlayback(void *hWnd, const QDateTime &time)
{
    if (!hWnd)
        return 0;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
    if (info->m_nPlayHandle == 0)
        return 0;
    // From a range's begin up to its end: the end itself has nothing left to play.
    bool inside = false;
    for (const PlaySegment &s : info->pbs._segments)
        if (s.first <= time && time < s.second)
            inside = true;
    if (!inside)
        return 0;
    // A seek asked before the close of the one before is reported: the reopen to come goes to
    // the time asked last.
    if (info->m_bReconnect) {
        info->pbs._seekPos = time;
        return 0;
    }
    // What the window does goes on on the reopened stream; its recording in a new file.
    if (!keepPlaybackPurpose(info))
        return 0; // the recording's stop was refused (told): the window plays and records on
    info->m_bReconnect = true;
    info->pbs._seekPos = time;
    const int result = stopWindowStream(info, true);
    if (result < 0) {
        info->m_bReconnect = false; // it plays on where it was; nothing reopens later
        carryPlaybackPurpose(info);
    }
    return result;
}

int CClient::seekChannelPlayback(const QString &channelId, const QDateTime &time)
{
    const QList<CPlayWndInfo *> wnds = CGlobalRegistry::instance()->playbackWndsOfChannel(channelId);
    return wnds.isEmpty() ? 0 : seekPlayback(wnds.first()->m_hWnd, time);
}

int CClient::playbackCodeForCommand(int command, int speed, int state)
{
    switch (command) {
    case 0: return speed != 0 && state == 1 ? 0 : 4;
    case 2: return 3;
    case 3: return speed < 3 ? 1 : 0;
    case 4: return speed > -2 ? 2 : 0;
    case 5: return 6;
    case 6: return 5;
    default: return -1; // stop is no code; 7 and sound send nothing
    }
}

int CClient::playbackControl(void *hWnd, int code)
{
    if (!hWnd)
        return 0;
    CPlayWndInfo *info = CGlobalRegistry::instance()->m_playbackWnds.value(hWnd, nullptr);
    if (!info || info->m_nState == 0)
        return 0;
    if (info->pbs._mode == kKindPicture) {
        if (code != 1 && code != 6)
            return 0;
        const int result = stopPlayback(hWnd, false);
        if (result < 0)
            return result;
        ++info->pbs._picIndex;
        if (info->pbs._picIndex < info->pbs._count && info->pbs._picIndex < info->pbs.count()) {
            const PlaySegment s = info->pbs._segments.at(info->pbs._picIndex);
            QPair<QDateTime, QDateTime> range(s.second.addSecs(-2), s.second.addSecs(2));
            addDownloadTask(info->m_strChannelId, range, info->pbs._source, info->pbs._recordType, hWnd,
                            QString());
        }
        return 0;
    }
    // A refused code leaves the window in the state and speed it is in.
    const int result = P_Client_PlaybackControl(hWnd, code);
    if (result < 0)
        return result;
    switch (code) {
    case 0: info->pbs._speed = 0; break;
    case 1: ++info->pbs._speed; break;
    case 2: --info->pbs._speed; break;
    case 3: info->m_nState = 2; info->pbs._state = 2; break;
    case 4:
        if (info->m_nState == 4)
            info->pbs._speed = 0;
        info->m_nState = 1;
        info->pbs._state = 1;
        break;
    case 5:
    case 6: info->m_nState = 4; info->pbs._state = 4; break;
    default: break;
    }
    return 0;
}

void CClient::updatePlaybackTime()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<QPair<int, CPlayWndInfo *>> playing;
    for (CPlayWndInfo *info : qAsConst(registry->m_playbackWnds))
        for (int handle : registry->playbackHandlesOf(info))
            if (handle == info->m_nPlayHandle) // a stream stopped there has no time to show
                playing.append(qMakePair(handle, info));
    std::sort(playing.begin(), playing.end(),
              [](const QPair<int, CPlayWndInfo *> &a, const QPair<int, CPlayWndInfo *> &b) { return a.first < b.first; });
    for (const auto &p : qAsConst(playing)) {
        // The window that plays the handle (a stopped stream's record may still hold its number).
        CPlayWndInfo *info = p.second;
        int32_t t[6] = {0, 0, 0, 0, 0, 0};
        if (P_Client_GetPlaybackTime(info->m_hWnd, t) < 0)
            continue;
        // In the hour the clock repeats, the moment that follows on from the last position (a
        // minute back leaves room for a slow report).
        const QDateTime last = info->pbs._timePos;
        const QDateTime now = joinTime(t, last.isValid() ? last.addSecs(-60) : QDateTime());
        if (!now.isValid())
            continue; // a time that cannot be read moves nothing
        info->pbs._timePos = now;
        emit playProcess(info->m_nWndNo, now, info->m_hWnd);
    }
}

void CClient::onPlayBackFiled(int playHandle, int nType)
{
    PlayMapLock lock(&m_playMutex);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->findPlaybackWnd(playHandle);
    if (!info) {
        finishDownload(playHandle, nType < 0);
        return;
    }
    if (!registry->isWndStream(playHandle)) {
        // A stream the window no longer plays (stopped, its close still to come): what it
        // reports changes nothing, and its record stays for that close, which would otherwise
        // end the stream the SDK has meanwhile given the same handle.
        qCDebug(lcCore) << "report of a stopped stream dropped:" << playHandle << nType;
        return;
    }
    if (info->m_bReconnect) {
        // A seek stopped this stream and waits for its close to reopen at the time asked: the
        // old stream's end or failure meanwhile is not the window's next move.
        qCDebug(lcCore) << "report of a stream a seek replaces dropped:" << playHandle << nType;
        return;
    }
    if (nType < 0) {
        endFailedPlayback(info, playHandle, nType);
        return;
    }
    emit playBackFiled(info->m_hWnd, nType);
    finishPlaybackRange(info, playHandle);
}
