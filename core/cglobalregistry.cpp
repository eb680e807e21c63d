/*
 * Keeps the process-wide registry: one play-window record per window handle in three tables (live,
 * playback, pop-up), maps from SDK play handles to those records, channels and download tasks, and
 * a pool of alarm log records. Playback and download handles come in through addPlaybackMap and
 * addDownloadMap, which also tell the channel node through registrylinks. They leave through
 * removePlaybackMap, which reads m_playbackEntries in bind order so that a handle the SDK reuses
 * before the old stream's close report is matched to the oldest entry under it. Three mutexes
 * guard separate state: m_mapMutex the playback and download maps, m_mutex the pending
 * reconnections, m_logMutex the log pool. The constructor calls the tour-plan maker once, so
 * setTourPlanGroupMaker must run before the first instance() for that window to exist.
 */
#include "cglobalregistry.h"

#include <QFile>
#include <tinyxml.h>

#include "cnode.h"
#include "cplaywndinfo.h"
#include "playbacktask.h"
#include "registrylinks.h"
#include "xmlread.h"

#include <QDebug>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QWidget>
#include "invokebyname.h"
#include "corelog.h"

CGlobalRegistry *CGlobalRegistry::s_instance = nullptr;
// QPointer entries read null once their object is destroyed, so findObject then returns null
// rather than a dead pointer.
QMap<QString, QPointer<QObject>> CGlobalRegistry::s_namedObjects;
CGlobalRegistry::WidgetMaker CGlobalRegistry::s_tourPlanGroupMaker = nullptr;

CGlobalRegistry *CGlobalRegistry::instance()
{
    // The first call builds the registry, and with it the tour-plan window if a maker is
    // installed.
    if (!s_instance)
        s_instance = new CGlobalRegistry;
    return s_instance;
}

void CGlobalRegistry::release()
{
    // Deletes every record the registry owns; the next instance() builds a fresh registry.
    delete s_instance;
    s_instance = nullptr;
}

CGlobalRegistry::CGlobalRegistry()
{
    // Without an installed maker m_tourPlanGroup stays null and showTourPlanGroup returns at once.
    if (s_tourPlanGroupMaker) {
        m_tourPlanGroup = s_tourPlanGroupMaker();
        if (m_tourPlanGroup)
            m_tourPlanGroup->hide();
    }
}

CGlobalRegistry::~CGlobalRegistry()
{
    delete m_tourPlanGroup;
    m_tourPlanGroup = nullptr;
    {
        // Download tasks belong to the facade; the segment lists to the play-window records.
        QMutexLocker lock(&m_mapMutex);
        // These maps point at records deleted below, so they are emptied first and nothing is
        // deleted through them.
        m_downloadTasks.clear();
        m_playbackEntries.clear();
        m_channelPlaybackWnds.clear();
        m_channelHandles.clear();
    }
    // Records go before the pending list: a record's clear may hand its offline entry back through
    // releaseWidget, which removes it from m_pendingReconnects and deletes it.
    for (auto *table : {&m_liveWnds, &m_playbackWnds, &m_popupWnds}) {
        qDeleteAll(*table);
        table->clear();
    }
    {
        QMutexLocker lock(&m_mutex);
        qDeleteAll(m_pendingReconnects);
        m_pendingReconnects.clear();
    }
    QMutexLocker lock(&m_logMutex);
    // newLogRecord and markLogRead move a record between these two containers, so each record sits
    // in exactly one of them and is deleted once.
    qDeleteAll(m_logRecords);
    qDeleteAll(m_freeLogRecords);
}

// ---------------------------------------------------------------- named objects

void CGlobalRegistry::registerObject(const QString &name, QObject *object)
{
    // An empty name or a null object is ignored; a second registration under a name replaces the
    // first.
    if (name.isEmpty() || !object)
        return;
    s_namedObjects.insert(name, object);
}

QObject *CGlobalRegistry::findObject(const QString &name)
{
    // An unknown name yields a default QPointer, whose data() is null.
    return s_namedObjects.value(name).data();
}

void CGlobalRegistry::setTourPlanGroupMaker(WidgetMaker maker)
{
    s_tourPlanGroupMaker = maker;
}

void CGlobalRegistry::showTourPlanGroup()
{
    if (!m_tourPlanGroup)
        return;
    // Called synchronously so the task names are current before the window shows; the call's
    // result is not checked.
    invokeByName(m_tourPlanGroup, "updateTaskNames", Qt::DirectConnection);
    // Application-modal: other windows take no input while the tour-plan window is shown.
    m_tourPlanGroup->setWindowModality(Qt::ApplicationModal);
    m_tourPlanGroup->show();
}

// ---------------------------------------------------------------- play-window records

CPlayWndInfo *CGlobalRegistry::recordIn(QMap<void *, CPlayWndInfo *> &table, void *hWnd)
{
    // A new record is numbered by the table's size at creation; for example, a table holding 3
    // records numbers the next one 3.
    CPlayWndInfo *info = table.value(hWnd);
    if (!info) {
        info = new CPlayWndInfo(table.size());
        info->m_hWnd = hWnd;
        table.insert(hWnd, info);
    }
    return info;
}

CPlayWndInfo *CGlobalRegistry::getPlayWndInfo(void *hWnd)
{
    // A null handle asks for the active live window's record, which is looked up but never created
    // here.
    if (!hWnd)
        return m_activeLiveWnd ? m_liveWnds.value(m_activeLiveWnd) : nullptr;
    // The playback and pop-up tables come first, so only a window unknown to both gets a live
    // record, made on demand.
    if (CPlayWndInfo *info = m_playbackWnds.value(hWnd))
        return info;
    if (CPlayWndInfo *info = m_popupWnds.value(hWnd))
        return info;
    return recordIn(m_liveWnds, hWnd);
}

CPlayWndInfo *CGlobalRegistry::findPlayWndInfo(void *hWnd) const
{
    if (!hWnd)
        return nullptr;
    // Same order as getPlayWndInfo, but no record is ever created.
    for (const auto *table : {&m_playbackWnds, &m_popupWnds, &m_liveWnds})
        if (CPlayWndInfo *info = table->value(hWnd))
            return info;
    return nullptr;
}

bool CGlobalRegistry::forgetIdleWnd(void *hWnd)
{
    if (!hWnd)
        return false;
    // Each table is checked; the first busy record found makes the call return false with nothing
    // removed from that table.
    for (auto *table : {&m_liveWnds, &m_popupWnds}) {
        CPlayWndInfo *info = table->value(hWnd);
        if (!info)
            continue;
        // A non-empty key list means some live handle is still bound to this record.
        if (info->inUse() || info->isReconnecting() || info->isOfflineWatching() || info->m_kept.valid
            || !m_liveHandleWnds.keys(info).isEmpty())
            return false;
        {
            // An entry still naming the record, including one kept for its close report, holds the
            // record in place.
            QMutexLocker lock(&m_mapMutex);
            for (const PlaybackEntry &entry : qAsConst(m_playbackEntries))
                if (entry.info == info)
                    return false;
        }
        table->remove(hWnd);
        delete info;
    }
    // Also true when neither table had a record for the window.
    return true;
}

CPlayWndInfo *CGlobalRegistry::getPlaybackWndInfo(void *hWnd)
{
    return hWnd ? recordIn(m_playbackWnds, hWnd) : nullptr;
}

CPlayWndInfo *CGlobalRegistry::getPopupWndInfo(void *hWnd)
{
    return hWnd ? recordIn(m_popupWnds, hWnd) : nullptr;
}

namespace {

// The grids declare GetWndHandle(int) invokable; the registry only knows their class names.
void *wndHandleOf(const char *registeredName, const char *className, int wndNo)
{
    QObject *grid = CGlobalRegistry::findObject(QLatin1String(registeredName));
    // The class check keeps GetWndHandle from being invoked on a different object registered under
    // that name.
    if (!grid || !grid->inherits(className))
        return nullptr;
    void *hWnd = nullptr;
    // A failed invocation (method missing or signature mismatch) gives null, and the callers then
    // create no record.
    if (!invokeByName(grid, "GetWndHandle", Qt::DirectConnection,
                                   Q_RETURN_ARG(void *, hWnd), Q_ARG(int, wndNo)))
        return nullptr;
    return hWnd;
}

} // namespace

CPlayWndInfo *CGlobalRegistry::getMonitorWndInfo(int wndNo)
{
    // Monitor-grid windows get live records, while alarm and map windows get pop-up records.
    void *hWnd = wndHandleOf("MonitorWnd", "CVideoWindow", wndNo);
    return hWnd ? getPlayWndInfo(hWnd) : nullptr;
}

CPlayWndInfo *CGlobalRegistry::getAlarmWndInfo(int wndNo)
{
    void *hWnd = wndHandleOf("AlarmWnd", "CVideoWnd", wndNo);
    return hWnd ? getPopupWndInfo(hWnd) : nullptr;
}

CPlayWndInfo *CGlobalRegistry::getMapWndInfo(int wndNo)
{
    void *hWnd = wndHandleOf("MapWnd", "CVideoWnd", wndNo);
    return hWnd ? getPopupWndInfo(hWnd) : nullptr;
}

void *CGlobalRegistry::findWndByChannel(const QString &channelId) const
{
    // A linear scan in key order, so with several windows on one channel the window with the
    // lowest handle value is returned.
    for (auto it = m_liveWnds.cbegin(); it != m_liveWnds.cend(); ++it) {
        qCDebug(lcCore) << it.value()->m_strChannelId;
        if (it.value()->m_strChannelId == channelId)
            return it.key();
    }
    return nullptr;
}

// ---------------------------------------------------------------- live handles

void CGlobalRegistry::bindLiveHandle(int handle, const QString &channelId, CPlayWndInfo *info)
{
    if (!info)
        return;
    // The counter is shared by all records, so each bind gets a larger number than any before it,
    // and 0 after clear() means no live bind.
    static quint64 binds = 0;
    info->m_nPlayHandle = handle;
    info->m_nLiveBind = ++binds;
    info->m_strChannelId = channelId;
    // Kind 1 marks a live stream.
    info->m_nPlayKind = 1;
    // Binding a handle again replaces its earlier record.
    m_liveHandleWnds.insert(handle, info);
    if (CChannel *node = findChannelNode(channelId)) {
        registrylinks::addPlayWnd(node, handle, info->m_hWnd);
        info->m_pChannelLive = registrylinks::videoAdjust(node);
        registrylinks::setAdjustStream(info->m_pChannelLive, info->m_nStream);
    }
    // The channel is stored per handle so unbind finds the node even if the record moved on to
    // another channel.
    m_liveHandleChannels.insert(handle, channelId);
}

void CGlobalRegistry::unbindLiveHandle(int handle)
{
    CPlayWndInfo *info = m_liveHandleWnds.value(handle);
    if (!info)
        return;
    // The node is found from the channel stored at bind time, not from the record's current
    // channel.
    if (CChannel *node = findChannelNode(m_liveHandleChannels.value(handle)))
        registrylinks::removePlayWnd(node, handle);
    // The record is cleared only while this handle is still its stream; it may already play
    // another handle.
    if (info->m_nPlayHandle == handle)
        info->clear();
    m_liveHandleWnds.remove(handle);
    m_liveHandleChannels.remove(handle);
}

bool CGlobalRegistry::livePlaysElsewhere(int handle) const
{
    // An unknown handle maps to an empty channel id, so findChannelNode gives null.
    return registrylinks::playsElsewhere(findChannelNode(m_liveHandleChannels.value(handle)), handle);
}

// ---------------------------------------------------------------- playback and download handles

void CGlobalRegistry::addPlaybackMap(int handle, const QString &channelId, CPlayWndInfo *info, bool ownerReleases)
{
    if (!info)
        return;
    {
        QMutexLocker lock(&m_mapMutex);
        // A window plays one channel: a stream it played before (whose close may not be
        // reported yet) no longer stands for the window.
        dropWndEntries(info);
        info->m_nPlayHandle = handle;
        info->m_strChannelId = channelId;
        // Appending keeps m_playbackEntries in bind order; the entry keeps the record's mode as it
        // was at bind time.
        m_playbackEntries.append({info, handle, channelId, info->pbs._mode, ownerReleases});
        m_channelPlaybackWnds.insert(channelId, info);
        info->pbs._handle = handle;
        // A channel may hold several handles at once; each is a separate pair in this multimap.
        m_channelHandles.insert(channelId, handle);
    }
    // Done after the lock is released.
    if (CChannel *node = findChannelNode(channelId))
        registrylinks::setPlayback(node, handle, info->m_hWnd, &info->pbs);
}

void CGlobalRegistry::leaveToCloseReport(int handle, CPlayWndInfo *info)
{
    if (!info)
        return;
    bool reported = false;
    {
        QMutexLocker lock(&m_mapMutex);
        // Every entry of this window under the handle is handed to the close report; if any of
        // them has already had its report, the entry is removed now.
        for (PlaybackEntry &e : m_playbackEntries) {
            if (e.handle == handle && e.info == info) {
                e.ownerReleases = false;
                reported = reported || e.closed;
            }
        }
    }
    // Its close report came already: no other will.
    if (reported)
        removePlaybackMap(handle, info);
}

void CGlobalRegistry::dropWndEntries(CPlayWndInfo *info)
{
    // erase returns the following iterator, so the loop neither skips nor revisits entries.
    for (auto it = m_channelPlaybackWnds.begin(); it != m_channelPlaybackWnds.end();) {
        if (it.value() == info)
            it = m_channelPlaybackWnds.erase(it);
        else
            ++it;
    }
}

void CGlobalRegistry::releasePlaybackWnd(CPlayWndInfo *info)
{
    if (!info)
        return;
    {
        QMutexLocker lock(&m_mapMutex);
        // m_playbackEntries and m_channelHandles are left as they are: the handle keeps its
        // channel busy until removePlaybackMap runs for it.
        dropWndEntries(info);
    }
    idleWindow(info);
}

void CGlobalRegistry::idleWindow(CPlayWndInfo *info)
{
    // The sound went with the window's stream.
    if (m_playbackSoundWnd && m_playbackSoundWnd == info->m_hWnd)
        m_playbackSoundWnd = nullptr;
    // clear() resets the handle, channel, playback state and timers of the record.
    info->clear();
}

void CGlobalRegistry::addDownloadMap(int handle, const QString &channelId, PlaybackTask *task)
{
    if (!task)
        return;
    {
        // The task is referred to, not owned; its handle is set under the lock that readers of
        // m_downloadTasks take.
        QMutexLocker lock(&m_mapMutex);
        task->handle = handle;
        m_channelHandles.insert(channelId, handle);
        m_downloadTasks.insert(handle, task);
    }
    // The node gets the task itself as its playback state, with no window.
    if (CChannel *node = findChannelNode(channelId))
        registrylinks::setPlayback(node, handle, nullptr, task);
}

PlaybackTask *CGlobalRegistry::downloadTask(int handle) const
{
    QMutexLocker lock(&m_mapMutex);
    return m_downloadTasks.value(handle, nullptr);
}

void CGlobalRegistry::removePlaybackMap(int handle)
{
    // Without a window: the path of the SDK's close report.
    removePlaybackMap(handle, nullptr);
}

void CGlobalRegistry::removePlaybackMap(int handle, CPlayWndInfo *of)
{
    CPlayWndInfo *info = nullptr;
    bool current = false;
    bool channelFree = false;
    QString channelId;
    {
        QMutexLocker lock(&m_mapMutex);
        // Example: entries [W:h5 left by its owner (info null), V:h5]. A close report for h5 finds
        // index 0, the first case below removes only it, and V's entry then answers for h5.
        const int entry = oldestEntry(handle, of);
        if (entry >= 0 && !of && !m_playbackEntries.at(entry).info) {
            // The close report its window's owner left the entry for: the handle is the next
            // stream's from now on.
            m_playbackEntries.removeAt(entry);
            return;
        }
        if (entry >= 0 && !of && m_playbackEntries.at(entry).ownerReleases) {
            // The stream's close report: the entry stays until its window's owner removes it,
            // and the handle's later reports are of the stream the SDK gives it next.
            m_playbackEntries[entry].closed = true;
            return;
        }
        // Either a removal naming its window, or a close report for an entry not held by its
        // owner.
        if (entry >= 0) {
            info = m_playbackEntries.at(entry).info;
            // The channel the handle was asked for: by now the window may show another one.
            channelId = m_playbackEntries.at(entry).channelId;
            // Only this handle's pair is erased; other handles the channel holds stay.
            const auto bound = m_channelHandles.find(channelId, handle);
            if (bound != m_channelHandles.end())
                m_channelHandles.erase(bound);
            registrylinks::writeLog(QStringLiteral("removePlaybackMap() by handle, nHandle = %1")
                                        .arg(handle));
            // Only the window's own stream leaves the window idle; an older one only goes.
            current = isCurrentEntry(entry);
            PlaybackEntry &e = m_playbackEntries[entry];
            if (of && !e.closed) {
                // Held for its close report alone, which may come after the SDK gave the handle
                // to the next stream. An older one held so under the handle goes: a stream has
                // run its course under the handle since, so its report is not coming.
                e.info = nullptr;
                // Walks downward so removing an older entry does not shift indices still to be
                // visited.
                for (int i = entry - 1; i >= 0; --i) {
                    const PlaybackEntry &older = m_playbackEntries.at(i);
                    if (older.handle == handle && !older.info)
                        m_playbackEntries.removeAt(i);
                }
            } else {
                // A close report's entry, or a window's entry whose report already came, leaves
                // for good.
                m_playbackEntries.removeAt(entry);
            }
            // An older stream's removal leaves the window's channel entries, which belong to its
            // newer stream.
            if (current)
                dropWndEntries(info);
        } else if (!of && m_downloadTasks.contains(handle)) {
            // Reached only without a named window; the first channel found bound to the handle is
            // freed.
            channelId = m_channelHandles.key(handle);
            m_channelHandles.remove(channelId, handle);
            m_downloadTasks.remove(handle);
        } else {
            // An unknown handle, or a named window with no entry under it, changes nothing.
            qCDebug(lcCore) << "PlayBackStatusError!";
            return;
        }
        // Example: channel c held by h5 and h7; removing h5 leaves h7, so the node keeps its
        // playback state.
        channelFree = !m_channelHandles.contains(channelId);
    }
    if (channelFree)
        clearChannelPlayback(channelId);
    if (current)
        idleWindow(info);
}

void CGlobalRegistry::clearChannelPlayback(const QString &channelId)
{
    if (CChannel *node = findChannelNode(channelId))
        registrylinks::setPlayback(node, 0, nullptr, nullptr);
}

// The earliest-bound match; without a window, entries whose close report came are skipped, as
// their handle may already belong to the next stream.
int CGlobalRegistry::oldestEntry(int handle, CPlayWndInfo *info) const
{
    for (int i = 0; i < m_playbackEntries.size(); ++i) {
        const PlaybackEntry &e = m_playbackEntries.at(i);
        if (e.handle == handle && (info ? e.info == info : !e.closed))
            return i;
    }
    return -1;
}

// Callers pass only entries that name a window. Example: window W bound h5 twice; the first entry
// is not current because a later one names W.
bool CGlobalRegistry::isCurrentEntry(int entry) const
{
    const PlaybackEntry &e = m_playbackEntries.at(entry);
    if (e.info->m_nPlayHandle != e.handle)
        return false;
    // The window may have been given the same handle again for its next stream.
    for (int i = entry + 1; i < m_playbackEntries.size(); ++i)
        if (m_playbackEntries.at(i).info == e.info)
            return false;
    return true;
}

bool CGlobalRegistry::isWndStream(int handle) const
{
    QMutexLocker lock(&m_mapMutex);
    const int entry = oldestEntry(handle);
    // An entry with no window waits only for its close report, so the handle's reports are not the
    // window's stream.
    return entry >= 0 && m_playbackEntries.at(entry).info && isCurrentEntry(entry);
}

CPlayWndInfo *CGlobalRegistry::findPlaybackWnd(int handle) const
{
    QMutexLocker lock(&m_mapMutex);
    const int entry = oldestEntry(handle);
    // Null also for an entry kept only for its close report.
    return entry < 0 ? nullptr : m_playbackEntries.at(entry).info;
}

int CGlobalRegistry::taskModeOfHandle(int handle) const
{
    QMutexLocker lock(&m_mapMutex);
    // A download under the handle takes precedence over any playback entry.
    if (const PlaybackTask *download = m_downloadTasks.value(handle, nullptr))
        return download->kind;
    const int entry = oldestEntry(handle);
    return entry < 0 ? -1 : m_playbackEntries.at(entry).kind;
}

int CGlobalRegistry::taskModeOfChannelHandle(const QString &channelId, int handle) const
{
    QMutexLocker lock(&m_mapMutex);
    if (const PlaybackTask *download = m_downloadTasks.value(handle, nullptr))
        return download->kind;
    // The first entry with a window matching both handle and channel; entries without a window are
    // skipped.
    for (const PlaybackEntry &e : m_playbackEntries)
        if (e.handle == handle && e.channelId == channelId && e.info)
            return e.kind;
    return -1;
}

bool CGlobalRegistry::hasTaskForHandle(int handle) const
{
    QMutexLocker lock(&m_mapMutex);
    // Closed entries do not count, as oldestEntry skips them.
    return m_downloadTasks.contains(handle) || oldestEntry(handle) >= 0;
}

QList<int> CGlobalRegistry::handlesOfChannel(const QString &channelId) const
{
    QMutexLocker lock(&m_mapMutex);
    // QMultiMap gives a key's values newest-inserted first.
    return m_channelHandles.values(channelId);
}

QList<int> CGlobalRegistry::playbackHandlesOf(CPlayWndInfo *info) const
{
    QMutexLocker lock(&m_mapMutex);
    QList<int> handles;
    for (const PlaybackEntry &entry : m_playbackEntries)
        if (entry.info == info)
            handles.prepend(entry.handle); // the newest first
    return handles;
}

QList<CPlayWndInfo *> CGlobalRegistry::playbackWndsOfChannel(const QString &channelId) const
{
    QMutexLocker lock(&m_mapMutex);
    return m_channelPlaybackWnds.values(channelId);
}

// ---------------------------------------------------------------- shared values

void CGlobalRegistry::addGpsDevice(const QString &deviceId) { m_gpsDevices.append(deviceId); }
// Only the first occurrence goes; addGpsDevice does not check duplicates, so a device added twice
// needs two removals.
void CGlobalRegistry::removeGpsDevice(const QString &deviceId) { m_gpsDevices.removeOne(deviceId); }
bool CGlobalRegistry::isGpsDevice(const QString &deviceId) const { return m_gpsDevices.contains(deviceId); }

QString CGlobalRegistry::gpsDeviceAt(int index) const
{
    // An out-of-range index gives a null string.
    return index >= 0 && index < m_gpsDevices.size() ? m_gpsDevices.at(index) : QString();
}

CChannel *CGlobalRegistry::findChannelNode(const QString &id) const
{
    // An empty id is never passed on for a lookup.
    if (id.isEmpty())
        return nullptr;
    return registrylinks::findChannel(id);
}

// ---------------------------------------------------------------- pending reconnections

void CGlobalRegistry::addPendingReconnect(OfflineReconnectEntry *entry)
{
    if (!entry)
        return;
    QMutexLocker lock(&m_mutex);
    // Once listed, the registry deletes the entry in releaseWidget or in its destructor;
    // duplicates are not checked.
    m_pendingReconnects.append(entry);
}

QList<OfflineReconnectEntry *> CGlobalRegistry::pendingReconnects() const
{
    QMutexLocker lock(&m_mutex);
    return m_pendingReconnects;
}

void CGlobalRegistry::releaseWidget(OfflineReconnectEntry *entry)
{
    QMutexLocker lock(&m_mutex);
    // An entry not in the list is left alone and not deleted.
    if (entry && m_pendingReconnects.removeOne(entry))
        delete entry;
}

// ---------------------------------------------------------------- alarm log pool

AlarmLogRecord *CGlobalRegistry::newLogRecord()
{
    QMutexLocker lock(&m_logMutex);
    AlarmLogRecord *record = nullptr;
    if (!m_freeLogRecords.isEmpty()) {
        // A recycled record keeps its id and all its old fields, including read set to true.
        record = m_freeLogRecords.takeFirst();
    } else {
        record = new AlarmLogRecord;
        // fetchAndAdd returns the previous value, so ids start at 1 and grow by one: 1, 2, 3.
        record->id = m_lastLogId.fetchAndAddOrdered(1) + 1;
    }
    // A recycled record goes back under its own id.
    m_logRecords.insert(record->id, record);
    return record;
}

AlarmLogRecord *CGlobalRegistry::findLogRecord(int id) const
{
    QMutexLocker lock(&m_logMutex);
    return m_logRecords.value(id, nullptr);
}

void CGlobalRegistry::markLogRead(int id)
{
    QMutexLocker lock(&m_logMutex);
    // Taken out, so findLogRecord no longer finds it and newLogRecord may hand it out again.
    AlarmLogRecord *record = m_logRecords.take(id);
    if (!record)
        return;
    record->read = true;
    m_freeLogRecords.append(record);
}

void CGlobalRegistry::loadIconTable(const QString &appPath)
{
    TiXmlDocument doc;
    // Any state other than Loaded leaves the table as it was.
    if (XmlRead::load(doc, appPath + QStringLiteral("/delivery.xml")) != XmlRead::State::Loaded)
        return;
    // The document's declared encoding is used to convert each attribute's text.
    const XmlRead::Encoding encoding = XmlRead::encodingOf(doc);
    const TiXmlElement *root = doc.RootElement();
    // Every child element of the root counts, whatever its tag.
    for (const TiXmlElement *e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        const char *name = e->Attribute("name");
        const char *path = e->Attribute("IconPath");
        // A missing attribute becomes an empty string, and a repeated name keeps the later path.
        m_icons.insert(XmlRead::text(name ? name : "", encoding), XmlRead::text(path ? path : "", encoding));
    }
}
