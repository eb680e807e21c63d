#include "cwallplayback.h"

#include <tinyxml.h>

#include "cchildframe.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "cnode.h"
#include "cplaywndinfo.h"
#include "fancymessagebox.h"
#include "tvwalllog.h"
#include "wallviewtasks.h"
#include "xmlread.h"

#include <QSet>
#include <mutex>

namespace {

// The wall playbacks alive: the SDK's end report names one as its user value, also after a
// playback whose stop was refused outlived it.
std::mutex g_wallPlaybacksMutex;
QSet<const CWallPlayback *> &liveWallPlaybacks()
{
    static QSet<const CWallPlayback *> set;
    return set;
}

} // namespace

CWallPlayback::CWallPlayback(QWidget *viewParent, QObject *parent)
    : QObject(parent)
    , m_view(new CMatrixWnd(viewParent))
{
    {
        std::lock_guard<std::mutex> lock(g_wallPlaybacksMutex);
        liveWallPlaybacks().insert(this);
    }
    // The end callback emits on the SDK's thread; the slot runs on the GUI thread.
    QObject::connect(this, &CWallPlayback::MatrixPlaybackEnd, this, &CWallPlayback::onMatrixPlaybackEnd,
                     Qt::QueuedConnection);
    QObject::connect(m_view, SIGNAL(ActiveWnd(void*)), this, SLOT(onActiveMatrixWnd(void*)));
    QObject::connect(CMatrixSdkConnect::instance(), SIGNAL(Sig_MatrixDeviceConfigChanged(QString,int,int,int)), this,
                     SLOT(onMatrixDeviceConfigChanged(QString,int,int,int)));
    QObject::connect(CClient::instance(), SIGNAL(deviceStatusChanged(QString,int)), this,
                     SLOT(onMatrixDeviceStateChanged(QString,int)));
    QObject::connect(WallRemovals::instance(), &WallRemovals::answered, this, &CWallPlayback::onVideoRemoved);
    // Looked at once the change is over (a save at the end of the program holds the list).
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    QObject::connect(registry, &CMatrixSdkConnect::deviceRemoved, this, &CWallPlayback::followWallDevice,
                     Qt::QueuedConnection);
    QObject::connect(registry, &CMatrixSdkConnect::deviceAdded, this, &CWallPlayback::followWallDevice,
                     Qt::QueuedConnection);
    QObject::connect(registry, &CMatrixSdkConnect::deviceListFollowed, this, &CWallPlayback::followWallDevice,
                     Qt::QueuedConnection);
}

CWallPlayback::~CWallPlayback()
{
    {
        // An end report still to come finds no one to tell.
        std::lock_guard<std::mutex> lock(g_wallPlaybacksMutex);
        liveWallPlaybacks().remove(this);
    }
    // The SDK holds this object and the cells as user values while their playbacks run.
    stopAllWall();
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    for (auto it = m_matrixHandles.cbegin(); it != m_matrixHandles.cend(); ++it) {
        // Nobody here removes its entry any more: the stream's close report does.
        registry->leaveToCloseReport(it.value(), registry->m_playbackWnds.value(it.key(), nullptr));
        CClient::instance()->stopPlaybackByHandle(it.value());
    }
    // A view made without a parent window is ours alone.
    if (m_view && !m_view->parent())
        delete m_view;
}

bool CWallPlayback::reloadWall()
{
    onCloseAllMatrixPlay();
    if (!m_view || !m_matrixHandles.isEmpty())
        return false;
    if (m_view->loadScreens())
        return true;
    // The wall stays as it was, and the operator learns that it was not read.
    FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Get device config failed, please check device is online")));
    return false;
}

bool CWallPlayback::enterWall()
{
    const QString path = CMatrixSdkConnect::listPath();
    TiXmlDocument doc;
    if (XmlRead::load(doc, path) != XmlRead::State::Loaded) {
        qCDebug(lcTvWall) << "wall playback: no device list" << path;
        // Not a wall without windows: the operator learns why playback stays here.
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("TvWall.No wall device list")));
        return false;
    }
    for (TiXmlElement *e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const TiXmlAttribute *first = e->FirstAttribute();
        m_deviceId = first && first->Value() ? QString::fromUtf8(first->Value()) : QString();
        qCDebug(lcTvWall) << "wall playback device" << m_deviceId;
    }
    onCloseAllMatrixPlay();
    if (!m_view)
        return false;
    const QString failed = CInitLanguage::text(LANGKEY("Get device config failed, please check device is online"));
    // Playbacks that would not stop (told so) keep their wall and its device, whose loss still
    // stops them.
    if (!m_matrixHandles.isEmpty())
        return true;
    m_view->setDeviceId(m_deviceId);
    m_wallDevice = CMatrixSdkConnect::instance()->GetDevice(m_deviceId);
    // A device that cannot be read says so on the wall as well as in the notice, and shows no
    // other device's wall, which would take the next playback.
    const bool loaded = m_view->loadScreens();
    if (!loaded)
        m_view->clearWall();
    m_view->setNotice(loaded ? QString() : failed);
    if (!loaded)
        FancyMessageBox::showMessage(failed);
    return true;
}

CChildFrame *CWallPlayback::freeCurrentWindow()
{
    CChildFrame *cell = m_view ? m_view->currentWindow() : nullptr;
    if (!cell)
        return nullptr;
    if (cell->isBusy()) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("this window is playing now, can't playback records")));
        return nullptr;
    }
    return cell;
}

bool CWallPlayback::channelBusy(CChildFrame *cell, const QString &channelId)
{
    if (CGlobalRegistry::instance()->handlesOfChannel(channelId).isEmpty())
        return false;
    cell->setDisplayText(CInitLanguage::text(LANGKEY("Tip.Camera playback or download is under process")));
    return true;
}

int CWallPlayback::startOnWall(CChildFrame *cell, const QString &channelId, int source, int recType,
                               const QDateTime &begin, const QDateTime &end)
{
    const int handle = CClient::instance()->connectWallPlaybackByTime(
        cell, channelId.toLocal8Bit(), source, recType, begin, end,
        reinterpret_cast<P_Client_StreamHook>(&CChildFrame::RealDataCallBack_V2), &CWallPlayback::wallPlaybackEndCallback,
        this);
    if (handle >= 0)
        cell->holdAt(begin.toSecsSinceEpoch());
    return handle;
}

void CWallPlayback::bindWallHandle(CChildFrame *cell, int handle, quint64 mark)
{
    if (m_matrixHandles.contains(cell))
        return;
    m_matrixHandles.insert(cell, handle);
    m_removalMarks.insert(cell, mark);
}

void CWallPlayback::unbindWallHandle(CChildFrame *cell)
{
    m_endedWhilePaused.remove(cell);
    m_matrixHandles.remove(cell);
    m_removalMarks.remove(cell);
}

CChildFrame *CWallPlayback::cellOfRunningHandle(int handle) const
{
    for (auto it = m_matrixHandles.cbegin(); it != m_matrixHandles.cend(); ++it)
        if (it.value() == handle && !m_endedWhilePaused.contains(it.key()))
            return it.key();
    return nullptr;
}

int CWallPlayback::stopWallPlayback(CChildFrame *cell, int handle)
{
    if (m_endedWhilePaused.remove(cell))
        return 0;
    // A handle the SDK no longer knows has ended already (its end report may still be queued).
    const int result = CClient::instance()->stopPlaybackByHandle(handle);
    return result == P_CLIENT_ERR_UNKNOWN_STREAM ? 0 : qMin(0, result);
}

void CWallPlayback::releaseWallHandle(CChildFrame *cell, int handle)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    registry->removePlaybackMap(handle, registry->m_playbackWnds.value(cell, nullptr));
    forgetCellRecord(cell);
    cell->setPlayState(3);
    unbindWallHandle(cell);
}

void CWallPlayback::forgetCellRecord(CChildFrame *cell)
{
    // The registry's record of a wall window lives while the window plays: a wall rebuilt at
    // every showing would otherwise leave one behind for each window it ever played into.
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    CPlayWndInfo *info = registry->m_playbackWnds.value(cell, nullptr);
    if (info && registry->playbackHandlesOf(info).isEmpty()) {
        registry->m_playbackWnds.remove(cell);
        delete info;
    }
}

void CWallPlayback::dropRanges(CChildFrame *cell)
{
    cell->clearRecordTimes();
    cell->clearFileList();
}

void CWallPlayback::registerChannel(CChildFrame *cell, int handle)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    // The wall removes its windows' entries itself: a paused window whose range ended keeps its
    // channel until it is stopped or played on.
    registry->addPlaybackMap(handle, cell->playbackChannel(), registry->getPlaybackWndInfo(cell), true);
}

void CWallPlayback::tellFailure(CChildFrame *cell, const char *key, int code)
{
    const QString text = CClient::refusalText(key, code);
    if (cell)
        cell->setDisplayText(text);
    FancyMessageBox::showMessage(text);
}

bool CWallPlayback::streamOpened(CChildFrame *cell, int handle)
{
    const QPointer<CChildFrame> guard(cell);
    const int requested = cell->setPlayState(1);
    // The window went, or its playback ended, while the decoder answered: nothing left to do.
    if (!guard || wallHandle(cell) != handle)
        return false;
    if (requested == 0)
        return true;
    // A playback whose blocks the decoder does not take is not left running for nothing.
    const int stopped = stopWallPlayback(cell, handle);
    if (stopped < 0) {
        // Still running at the SDK: it stays bound, paused (no block is pushed), for a later
        // Play or Stop.
        cell->setPlayState(2);
        cell->showStreamRefused(requested);
        tellFailure(nullptr, LANGKEY("Tip.Playback not stopped: %1"), stopped);
        return false;
    }
    releaseWallHandle(cell, handle);
    dropRanges(cell);
    cell->showStreamRefused(requested);
    return false;
}

void CWallPlayback::highlightWallRanges(const QList<Range> &ranges)
{
    for (const Range &r : ranges)
        emit timeLineHighlight(r.first, r.second);
}

void CWallPlayback::showDayOf(CChildFrame *cell)
{
    const QList<Range> ranges = cell ? cell->recordTimes() : QList<Range>();
    if (ranges.isEmpty() || !ranges.first().second.isValid())
        return;
    // The day the first range reaches into: a file found for a day may begin the evening before.
    emit timeLineDay(ranges.first().second.addSecs(-1).date());
}

void CWallPlayback::playCheckedFiles(const QString &channel, int kind, const QList<Range> &checked, int source,
                                     int recType)
{
    CChildFrame *cell = freeCurrentWindow();
    if (!cell || channel.isEmpty())
        return;
    const QString channelId = kind == KindSingleChannelDevice ? CClient::instance()->getChannelId(channel, 0, 4) : channel;
    if (channelBusy(cell, channelId))
        return;
    // The window plays the ranges checked now, and only those whose times can be read.
    cell->clearRecordTimes();
    for (const Range &r : checked)
        if (r.first.isValid() && r.second.isValid())
            cell->addRecordTime(r.first, r.second);
    const QList<Range> ranges = cell->recordTimes();
    if (ranges.isEmpty())
        return;
    const int handle = startOnWall(cell, channelId, source, recType, ranges.first().first, ranges.first().second);
    qCDebug(lcTvWall) << "wall playback of" << channelId << "on window" << cell->windowId() << handle;
    if (handle < 0) {
        cell->clearRecordTimes(); // a start that failed leaves no ranges for the next Play
        tellFailure(cell, LANGKEY("Tip.Wall playback not started: %1"), handle);
        return;
    }
    cell->setPlaybackChannel(channelId);
    cell->setSearchSource(source);
    cell->setSearchRecType(recType);
    cell->setRecordIndex(0);
    bindWallHandle(cell, handle, WallRemovals::instance()->lastRequest());
    registerChannel(cell, handle);
    if (streamOpened(cell, handle)) {
        showDayOf(cell);
        highlightWallRanges(cell->recordTimes());
    }
}

void CWallPlayback::playByTime(const QString &channel, int kind, const QDateTime &begin, const QDateTime &end,
                               int searchResult, const QList<Range> &found, int source, int recType)
{
    CChildFrame *cell = freeCurrentWindow();
    if (!cell)
        return;
    const QString channelId = kind == KindSingleChannelDevice ? CClient::instance()->getChannelId(channel, 0, 4) : channel;
    if (channelId.isEmpty() || channelBusy(cell, channelId))
        return;
    if (searchResult == CClient::kSearchNotRun)
        return; // no right, or no channel: told by the search
    if (searchResult < 0) {
        // The server would not search: its reason, not an empty range.
        CClient::instance()->showQueryError(searchResult, CDeviceManager::getChannelFullName(channelId));
        return;
    }
    if (searchResult == 0) {
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.No Record")));
        return;
    }
    const int handle = startOnWall(cell, channelId, source, recType, begin, end);
    if (handle < 0) {
        tellFailure(cell, LANGKEY("Tip.Wall playback not started: %1"), handle);
        return;
    }
    cell->addRecordTime(begin, end);
    cell->setRecordIndex(0);
    cell->setPlaybackChannel(channelId);
    cell->setSearchSource(source);
    cell->setSearchRecType(recType);
    cell->setFileList(found);
    bindWallHandle(cell, handle, WallRemovals::instance()->lastRequest());
    registerChannel(cell, handle);
    if (streamOpened(cell, handle))
        highlightWallRanges(cell->recordTimes());
}

void CWallPlayback::wallPlaybackEndCallback(int32_t handle, int32_t code, void *user)
{
    // Held while the report is posted: the playback is not destroyed half way.
    std::lock_guard<std::mutex> lock(g_wallPlaybacksMutex);
    auto *playback = static_cast<CWallPlayback *>(user);
    if (playback && liveWallPlaybacks().contains(playback))
        emit playback->MatrixPlaybackEnd(long(handle), int(code));
}

void CWallPlayback::onMatrixPlaybackEnd(long handle, int code)
{
    CChildFrame *cell = cellOfRunningHandle(int(handle));
    if (!cell)
        return;
    // A paused window holds where its pushing stopped, also when the playback behind it reached
    // its range's end meanwhile: Play goes on from there, and no later range starts under the
    // pause.
    if (code >= 0 && cell->playState() == 2) {
        m_endedWhilePaused.insert(cell);
        return;
    }
    const quint64 mark = m_removalMarks.value(cell);
    // A stream that failed is still held by the SDK until it is stopped.
    if (code < 0) {
        const int stopped = stopWallPlayback(cell, int(handle));
        if (stopped < 0) {
            // Still held: the window keeps it, and its channel, for a later Stop.
            tellFailure(cell, LANGKEY("Tip.Wall playback ended: %1"), code);
            tellFailure(nullptr, LANGKEY("Tip.Playback not stopped: %1"), stopped);
            return;
        }
    }
    releaseWallHandle(cell, int(handle));
    if (code < 0) {
        // The stream failed (its device went offline, say): the window stops and says why
        // instead of asking for the next range.
        dropRanges(cell);
        tellFailure(cell, LANGKEY("Tip.Wall playback ended: %1"), code);
        return;
    }
    Range next;
    const int index = cell->nextRecordTime(next);
    if (index < 0) {
        cell->clearRecordTimes();
        cell->clearFileList();
        return;
    }
    const int started = startOnWall(cell, cell->playbackChannel(), cell->searchSource(), cell->searchRecType(),
                                    next.first, next.second);
    if (started < 0) {
        dropRanges(cell);
        tellFailure(cell, LANGKEY("Tip.Wall playback not started: %1"), started);
        return;
    }
    cell->setRecordIndex(index);
    bindWallHandle(cell, started, mark);
    registerChannel(cell, started);
    streamOpened(cell, started);
}

void CWallPlayback::onSetMatrixPlayPos(int, QDateTime time)
{
    CChildFrame *cell = m_view ? m_view->currentWindow() : nullptr;
    const int handle = wallHandle(cell);
    if (!cell || handle < 0)
        return;
    Range range;
    const int index = cell->findRecordTime(time, range);
    if (index < 0)
        return;
    // A paused window stays paused at the new time, until Play.
    restartAt(cell, handle, time, index, range, cell->playState() == 2);
}

bool CWallPlayback::restartAt(CChildFrame *cell, int handle, const QDateTime &time, int index, const Range &range,
                              bool paused, bool holdOnRefusal)
{
    // A playback that still runs keeps the window: a second stream is never started beside it.
    const int stopped = stopWallPlayback(cell, handle);
    if (stopped < 0) {
        qCDebug(lcTvWall) << "wall restart: stop refused, keeping handle" << handle;
        tellFailure(nullptr, LANGKEY("Tip.Playback not moved: %1"), stopped);
        return false;
    }
    const quint64 mark = m_removalMarks.value(cell);
    releaseWallHandle(cell, handle);
    const int started = startOnWall(cell, cell->playbackChannel(), cell->searchSource(), cell->searchRecType(), time,
                                    range.second);
    if (started < 0) {
        dropRanges(cell);
        tellFailure(cell, LANGKEY("Tip.Wall playback not started: %1"), started);
        return true;
    }
    cell->setRecordIndex(index);
    bindWallHandle(cell, started, mark);
    registerChannel(cell, started);
    if (holdOnRefusal) {
        // As a resume: a stream the decoder will not take leaves the window held, told, for the
        // next Play to ask again.
        const QPointer<CChildFrame> guard(cell);
        const int requested = cell->setPlayState(1);
        if (requested != 0 && guard && wallHandle(cell) == started) {
            cell->setPlayState(2);
            cell->showStreamRefused(requested);
        }
        return true;
    }
    if (streamOpened(cell, started) && paused)
        cell->setPlayState(2);
    return true;
}

bool CWallPlayback::resumeHeld(CChildFrame *cell, int handle)
{
    // The SDK's playback went on while nothing was pushed (or reached its range's end): what
    // the pause held back is played from the last block that reached the decoder.
    const QList<Range> ranges = cell->recordTimes();
    QDateTime at = QDateTime::fromSecsSinceEpoch(cell->playHandle());
    int index = cell->recordIndex();
    Range range = ranges.value(index);
    if (!(range.first <= at && at <= range.second)) {
        index = cell->findRecordTime(at, range);
        if (index < 0) {
            index = cell->recordIndex();
            range = ranges.value(index);
            at = range.first;
        }
    }
    if (!at.isValid() || !range.second.isValid())
        return false;
    return restartAt(cell, handle, at, index, range, false, true);
}

void CWallPlayback::onMatrixCommanded(int command)
{
    CChildFrame *cell = m_view ? m_view->currentWindow() : nullptr;
    if (!cell || wallHandle(cell) < 0)
        return;
    if (command == 0) {
        if (cell->playState() == 2 && resumeHeld(cell, wallHandle(cell)))
            return;
        // Resumed only when the decoder takes the stream again; else it stays paused, told.
        const QPointer<CChildFrame> guard(cell);
        const int requested = cell->setPlayState(1);
        if (requested != 0 && guard)
            cell->showStreamRefused(requested);
    } else if (command == 1)
        onCloseMatrixPlay(cell);
    else if (command == 2)
        cell->setPlayState(2);
}

void CWallPlayback::onCloseMatrixPlayByWnd(int number)
{
    if (CChildFrame *cell = m_view ? m_view->findWindow(number) : nullptr)
        onCloseMatrixPlay(cell);
}

void CWallPlayback::onCloseMatrixPlay(void *window)
{
    auto *cell = static_cast<CChildFrame *>(window);
    const int handle = m_matrixHandles.value(cell, -1);
    if (!cell || handle < 0)
        return;
    const int stopped = stopWallPlayback(cell, handle);
    if (stopped < 0) {
        tellFailure(nullptr, LANGKEY("Tip.Playback not stopped: %1"), stopped);
        return;
    }
    releaseWallHandle(cell, handle);
    cell->clearRecordTimes();
}

void CWallPlayback::onCloseAllMatrixPlay()
{
    const int refused = stopAllWall();
    if (refused < 0)
        tellFailure(nullptr, LANGKEY("Tip.Playback not stopped: %1"), refused);
}

int CWallPlayback::stopAllWall()
{
    QMap<CChildFrame *, int> kept;
    int refused = 0;
    for (auto it = m_matrixHandles.begin(); it != m_matrixHandles.end(); ++it) {
        if (it.value() < 0)
            continue;
        const int stopped = stopWallPlayback(it.key(), it.value());
        if (stopped < 0) {
            // Still running at the SDK: keep the binding, so a later stop can end it.
            kept.insert(it.key(), it.value());
            if (refused == 0)
                refused = stopped;
            continue;
        }
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        registry->removePlaybackMap(it.value(), registry->m_playbackWnds.value(it.key(), nullptr));
        forgetCellRecord(it.key());
        if (m_view) { // the cells go with the view
            it.key()->setPlayState(3);
            it.key()->clearRecordTimes();
        }
    }
    m_matrixHandles = kept;
    for (auto it = m_removalMarks.begin(); it != m_removalMarks.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_removalMarks.erase(it);
    return refused;
}

void CWallPlayback::onActiveMatrixWnd(void *window)
{
    auto *cell = static_cast<CChildFrame *>(window);
    emit timeLineCleared();
    if (cell) {
        showDayOf(cell);
        emit timeLineTimes(cell->fileList());
        highlightWallRanges(cell->recordTimes());
    }
    emit wallControlsEnabled(true);
}

void CWallPlayback::updateWallTime()
{
    CChildFrame *cell = m_view ? m_view->currentWindow() : nullptr;
    if (!cell)
        return;
    emit timeLineCurrent(QDateTime::fromSecsSinceEpoch(cell->playHandle()));
    if (cell->recordTimes().isEmpty()) {
        emit timeLineCleared();
        emit timeLineCurrent(QDateTime());
    }
}

void CWallPlayback::onMatrixDeviceStateChanged(QString id, int state)
{
    if (!m_view || id != m_view->deviceId() || state == 1)
        return;
    const QList<CChildFrame *> playing = m_matrixHandles.keys();
    const int refused = stopAllWall();
    if (refused < 0) {
        tellFailure(nullptr, LANGKEY("Tip.Playback not stopped: %1"), refused);
        return;
    }
    if (playing.isEmpty())
        return;
    // The recordings stopped with their decoder: the windows and the notice line say why.
    const QString text = CInitLanguage::text(LANGKEY("TvWall.Decoder offline, playback stopped"));
    for (CChildFrame *cell : playing)
        cell->setDisplayText(text);
    FancyMessageBox::showMessage(text);
}

void CWallPlayback::followWallDevice()
{
    if (!m_view)
        return;
    CMatrixDevice *now = CMatrixSdkConnect::instance()->GetDevice(m_view->deviceId());
    // Compared while it lives: a device let go may be deleted before this runs.
    if (now && now == m_wallDevice)
        return;
    m_wallDevice = now;
    // Its connection, and every stream asked on it, went with the device the list let go: the
    // recordings would be pushed to no decoder while the windows say they play.
    const QList<CChildFrame *> playing = m_matrixHandles.keys();
    if (playing.isEmpty())
        return;
    const int refused = stopAllWall();
    if (refused < 0) {
        tellFailure(nullptr, LANGKEY("Tip.Playback not stopped: %1"), refused);
        return;
    }
    const QString text = CInitLanguage::text(LANGKEY("TvWall.Decoder left the list, playback stopped"));
    for (CChildFrame *cell : playing)
        cell->setDisplayText(text);
    FancyMessageBox::showMessage(text);
}

void CWallPlayback::onMatrixDeviceConfigChanged(QString id, int type, int window, int result)
{
    if (!m_view || id != m_view->deviceId() || result != 0)
        return;
    if (type == 1) {
        // A removal's report: its own answer, naming the request, decides (onVideoRemoved).
        if (WallRemovals::instance()->pending(id, window))
            return;
        CChildFrame *cell = m_view->findWindow(window);
        if (!cell)
            return;
        cell->setChannel(QString(), 0);
        onCloseMatrixPlayByWnd(window);
        return;
    }
    if (type == 3) {
        // Tours saved: the wall's windows are as they were. A window that tours now gives its
        // playback up to the tour; every other one plays on.
        const QString text = CInitLanguage::text(LANGKEY("TvWall.Wall changed, playback stopped"));
        const QList<CChildFrame *> playing = m_matrixHandles.keys();
        for (CChildFrame *cell : playing) {
            if (!cell->isTouring())
                continue;
            onCloseMatrixPlay(cell);
            if (!m_matrixHandles.contains(cell)) {
                cell->setDisplayText(text);
                FancyMessageBox::showMessage(text);
            }
        }
        return;
    }
    // The rebuild replaces the wall windows that the SDK holds as user values; a window whose
    // playback could not be stopped keeps the wall as it is.
    const bool playing = !m_matrixHandles.isEmpty();
    if (reloadWall() && playing) // the windows it played in are gone: said here
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("TvWall.Wall changed, playback stopped")));
}

void CWallPlayback::onVideoRemoved(QString id, int window, quint64 request, bool done)
{
    if (!done || !m_view || id != m_view->deviceId())
        return;
    CChildFrame *cell = m_view->findWindow(window);
    if (!cell)
        return;
    // Asked before this playback started: the removal took the video shown then, not this one.
    if (m_matrixHandles.contains(cell) && m_removalMarks.value(cell) >= request)
        return;
    cell->setChannel(QString(), 0);
    onCloseMatrixPlayByWnd(window);
}
