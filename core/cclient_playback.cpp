// Time playback of the facade: one range or a list of ranges into a play window, the next
// range when one ends, seek, control codes, stopping, and the current time twice a second.
#include "cclient.h"
#include "sdktime.h"
#include "corelog.h"

#include <QDebug>
#include <cstring>

#include "cerrormessager.h"
#include "cglobalregistry.h"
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
    emit playTimes(begin, end, 1);
    return handle;
}

void CClient::emitClearTimes(int wndNo)
{
    emit clearTimes(wndNo);
}

void CClient::playbackByTime(void *hWnd, const QString &channelId, int playType, int source, int recordType,
                             const QDateTime &begin, const QDateTime &end)
{
    QMutexLocker lock(&m_playMutex);
    if (!hWnd || channelId.isEmpty())
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlaybackWndInfo(hWnd);
    const QList<int> running = registry->handlesOfChannel(channelId);
    if (!running.isEmpty()) {
        if (registry->taskModeOfHandle(running.first()) != kKindPlayback) {
            qCDebug(lcCore) << "playbackByTime: channel is downloading" << channelId;
            return;
        }
        closeChannelPlayback(channelId, false, source);
    }
    if (playType != 2)
        return;
    if (searchRecordSegments(channelId, begin, end, source, recordType, info->m_nWndNo) < 0) {
        CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"),
                                                   QString::fromLatin1(LANGKEY("Tip.No Record")), 0);
        return;
    }
    int32_t b[6], e[6];
    splitTime(begin, b);
    splitTime(end, e);
    const int handle = connectPlaybackByTime(hWnd, channelId.toLocal8Bit(), source, recordType, b, e);
    info->m_timeBegin = begin;
    info->m_timeEnd = end;
    emit playTimes(begin, end, info->m_nWndNo);
    if (handle < 1) {
        emit playBackClosed(channelId, hWnd);
        emit playBackFiled(hWnd, handle);
        return;
    }
    info->m_nPlayHandle = handle;
    info->m_nOpenType = 2;
    info->m_nState = 1;
    info->pbs._mode = kKindPlayback;
    info->pbs._state = 1;
    info->pbs.clearSegments();
    info->pbs.insertSorted(qMakePair(begin, end));
    info->pbs.setCurrent(qMakePair(begin, end));
    info->pbs._handle = handle;
    info->pbs._source = source;
    info->pbs._recordType = recordType;
    info->pbs._count = 1;
    info->m_strChannelId = channelId;
    registry->addPlaybackMap(handle, channelId, info);
}

void CClient::playbackSegments(void *hWnd, const QString &channelId,
                               const QList<QPair<QDateTime, QDateTime>> &segments, int source,
                               int recordType, int startIndex)
{
    if (segments.isEmpty())
        return;
    QMutexLocker lock(&m_playMutex);
    if (!hWnd || channelId.isEmpty())
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->getPlaybackWndInfo(hWnd);
    const int start = qBound(0, startIndex, segments.size() - 1);
    emit clearPlayTimes(info->m_nWndNo);
    const QList<int> running = registry->handlesOfChannel(channelId);
    if (!running.isEmpty()) {
        if (registry->taskModeOfHandle(running.first()) == kKindPlayback) {
            closeChannelPlayback(channelId, false, source);
        } else {
            CErrorMessager::instance()->showMessageBox(
                QStringLiteral("System.Prompt"), QString::fromLatin1(LANGKEY("Tip.Camera playback or download is under process")), 0);
            return;
        }
    }
    // The window's list starts afresh with this request.
    info->pbs.clearSegments();
    const QPair<QDateTime, QDateTime> started = segments.at(start);
    auto insertOthers = [&] {
        for (int i = 0; i < segments.size(); ++i) {
            if (i == start || info->pbs._segments.contains(segments.at(i)))
                continue;
            info->pbs.insertSorted(segments.at(i));
            emit playTimes(segments.at(i).first, segments.at(i).second, info->m_nWndNo);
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
            return;
        }
        info->m_nPlayHandle = handle;
        info->m_nOpenType = 2;
        info->m_nState = 1;
        info->pbs._mode = kKindPlayback;
        info->pbs._state = 1;
        info->pbs.insertSorted(started);
        emit playTimes(started.first, started.second, info->m_nWndNo);
        insertOthers();
        info->pbs.setCurrent(started);
        info->pbs._handle = handle;
        info->pbs._source = source;
        info->pbs._recordType = recordType;
        info->pbs._count = info->pbs.count();
        info->m_strChannelId = channelId;
        registry->addPlaybackMap(handle, channelId, info);
        return;
    }
    // Pictures: fetched one at a time into the window's picture file.
    QPair<QDateTime, QDateTime> range(started.second.addSecs(-2), started.second.addSecs(2));
    info->pbs.insertSorted(started);
    emit playTimes(started.first, started.second, info->m_nWndNo);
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
}

// A range of the window ended: the next one is requested, or the window ends idle.
void CClient::finishPlaybackRange(CPlayWndInfo *info, int handle)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QString channelId = info->m_strChannelId;
    void *hWnd = info->m_hWnd;
    if (info->pbs.isLast() || info->pbs.count() == 0) {
        emit clearTimes(info->m_nWndNo);
        emit playBackClosed(channelId, hWnd);
        registry->removePlaybackMap(handle);
        return;
    }
    const PlaySegment next = info->pbs.next();
    emit playBackClosed(channelId, hWnd);
    int32_t b[6], e[6];
    splitTime(next.first, b);
    splitTime(next.second, e);
    const int newHandle = connectPlaybackByTime(hWnd, channelId.toLocal8Bit(), info->pbs._source,
                                                info->pbs._recordType, b, e);
    if (newHandle < 1) {
        emit clearTimes(info->m_nWndNo);
        emit playBackClosed(channelId, hWnd);
        registry->removePlaybackMap(handle);
        emit playBackFiled(hWnd, newHandle); // the window says why the rest of its list is not played
        return;
    }
    info->m_timeBegin = next.first;
    info->m_timeEnd = next.second;
    info->m_nOpenType = 2;
    info->m_nState = 1;
    info->pbs._mode = kKindPlayback;
    info->pbs._state = 1;
    registry->addPlaybackMap(newHandle, channelId, info);
    // The ended handle goes once the new one holds the window: only the playback fields of
    // the window are reset (the new range plays at normal speed).
    registry->removePlaybackMap(handle);
}

void CClient::closeChannelPlayback(const QString &channelId, bool keepTimes, int source)
{
    if (channelId.isEmpty())
        return;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QList<CPlayWndInfo *> wnds = registry->playbackWndsOfChannel(channelId);
    CPlayWndInfo *info = wnds.isEmpty() ? nullptr : wnds.first();
    if (info) {
        if (info->m_nPlayHandle != 0 && info->pbs._mode == kKindPlayback) {
            if (P_Client_StopPlaybackByTime(info->pbs._handle) >= 0) {
                emit playBackClosed(channelId, info->m_hWnd);
                if (!keepTimes)
                    emit clearTimes(info->m_nWndNo);
            }
        }
        return;
    }
    // A download runs on the channel.
    const QList<int> handles = registry->handlesOfChannel(channelId);
    for (int handle : handles) {
        if (!registry->downloadTask(handle))
            continue;
        {
            QMutexLocker lock(&m_downloadMutex);
            if (PlaybackTask *task = registry->downloadTask(handle))
                task->stopped = true;
        }
        if (P_Client_StopDownload(handle, source) >= 0) {
            m_downloading = false;
            registry->removePlaybackMap(handle);
        } else {
            QMutexLocker lock(&m_downloadMutex);
            if (PlaybackTask *task = registry->downloadTask(handle))
                task->stopped = false;
        }
    }
}

CPlayWndInfo *CClient::closePlayback(void *hWnd, bool keepTimes)
{
    if (!hWnd)
        return nullptr;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
    if (info->m_nPlayHandle != 0) {
        closeChannelPlayback(info->m_strChannelId, keepTimes, 1);
        return nullptr;
    }
    if (info->pbs._mode == kKindPicture) {
        emit stopPicture(hWnd);
        return nullptr;
    }
    return info;
}

void CClient::closeAllPlayback()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    QList<void *> windows;
    for (auto it = registry->m_playbackWnds.cbegin(); it != registry->m_playbackWnds.cend(); ++it)
        if (it.value() && (it.value()->m_nPlayHandle != 0 || it.value()->pbs._mode == kKindPicture))
            windows.append(it.key());
    for (void *hWnd : qAsConst(windows))
        closePlayback(hWnd, false);
}

int CClient::stopPlaybackByHandle(int handle)
{
    return P_Client_StopPlaybackByTime(handle);
}

void CClient::seekPlayback(void *hWnd, const QDateTime &time)
{
    if (!hWnd)
        return;
    CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
    if (info->m_nPlayHandle == 0)
        return;
    // From a range's begin up to its end: the end itself has nothing left to play.
    bool inside = false;
    for (const PlaySegment &s : info->pbs._segments)
        if (s.first <= time && time < s.second)
            inside = true;
    if (!inside)
        return;
    info->m_bReconnect = true;
    info->pbs._seekPos = time;
    closeChannelPlayback(info->m_strChannelId, true, info->pbs._source);
}

void CClient::seekChannelPlayback(const QString &channelId, const QDateTime &time)
{
    const QList<CPlayWndInfo *> wnds = CGlobalRegistry::instance()->playbackWndsOfChannel(channelId);
    if (!wnds.isEmpty())
        seekPlayback(wnds.first()->m_hWnd, time);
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
        closePlayback(hWnd, false);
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
            playing.append(qMakePair(handle, info));
    std::sort(playing.begin(), playing.end(),
              [](const QPair<int, CPlayWndInfo *> &a, const QPair<int, CPlayWndInfo *> &b) { return a.first < b.first; });
    for (const auto &p : qAsConst(playing)) {
        CPlayWndInfo *info = registry->findPlaybackWnd(p.first);
        if (!info)
            break;
        int32_t t[6] = {0, 0, 0, 0, 0, 0};
        if (P_Client_GetPlaybackTime(info->m_hWnd, t) < 0)
            continue;
        const QDateTime now = joinTime(t);
        info->pbs._timePos = now;
        emit playProcess(info->m_nWndNo, now);
    }
}

void CClient::onPlayBackFiled(int playHandle, int nType)
{
    QMutexLocker lock(&m_playMutex);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->findPlaybackWnd(playHandle);
    if (!info) {
        finishDownload(playHandle, nType < 0);
        return;
    }
    emit playBackFiled(info->m_hWnd, nType);
    if (nType < 0)
        return;
    finishPlaybackRange(info, playHandle);
}
