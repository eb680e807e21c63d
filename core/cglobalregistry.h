#pragma once
// The process-wide registry: named top-level objects, one play-window record per video window,
// the maps from SDK play handles to records, channels and download tasks, run-time values the
// live and playback screens share, pending offline reconnections and the pool of log records.
//
// Threads: everything runs on the GUI thread except the look-ups by handle of the playback and
// download maps (findPlaybackWnd, taskModeOfHandle), the log pool and the pending list, which
// lock. Lock order: CClient's play-map mutex, then its download-map mutex, then the map lock here.
#include <QAtomicInt>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QMutex>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class CPlayWndInfo;
class PlaySegmentList;
class CChannel;
struct PlaybackTask;

// A window closed because its channel went offline, waiting to be reopened.
struct OfflineReconnectEntry
{
    void *wnd = nullptr;
    QString channelId;
    int stream = 1;
    int subType = 1;
    bool recording = false; // the window recorded when its device went away
};
using OfflineWndEntry = OfflineReconnectEntry;

// One entry of the notice and log lists.
struct AlarmLogRecord
{
    int id = 0;
    QString sourceId;
    QString text;
    int number = 0;
    int type = -1; // alarm type, -1 for a system notice
    bool active = true;
    bool read = false;
    QDateTime time;
    // Alarms: the reporting device, the channel or alarm input found for the alarm, and for a
    // fence or route crossing (type 10) the crossing kind (1 enter fence, 2 exit fence,
    // 3 enter route, 4 exit route); the fence id is in number.
    QString deviceId;
    QString channelId;
    quint8 subKind = 0;

    // A pooled record keeps the fields of its last entry: the filling code clears it first.
    void clear()
    {
        const int keep = id;
        *this = AlarmLogRecord();
        id = keep;
    }
};

class CGlobalRegistry
{
public:
    static CGlobalRegistry *instance();
    // The registry if one was made, without making one.
    static CGlobalRegistry *existing() { return s_instance; }
    static void release();

    // Named objects (the registry does not own them).
    static void registerObject(const QString &name, QObject *object);
    static QObject *findObject(const QString &name);

    // The hidden scheduled-tour window is built by the tour library, which installs its maker.
    using WidgetMaker = QWidget *(*)();
    static void setTourPlanGroupMaker(WidgetMaker maker);
    void showTourPlanGroup();

    // Play-window records.
    CPlayWndInfo *getPlayWndInfo(void *hWnd);
    CPlayWndInfo *getPlaybackWndInfo(void *hWnd);
    CPlayWndInfo *getPopupWndInfo(void *hWnd);
    // The window's record when it has one; makes none.
    CPlayWndInfo *findPlayWndInfo(void *hWnd) const;
    // A window closed or gone (a pop-up): its live or pop-up record goes while nothing plays,
    // waits, reconnects or is kept in it, so windows made and closed over weeks leave nothing
    // behind. True when the window has no such record now.
    bool forgetIdleWnd(void *hWnd);
    CPlayWndInfo *getMonitorWndInfo(int wndNo);
    CPlayWndInfo *getAlarmWndInfo(int wndNo);
    CPlayWndInfo *getMapWndInfo(int wndNo);
    void *findWndByChannel(const QString &channelId) const;

    // Live handles (GUI thread).
    void bindLiveHandle(int handle, const QString &channelId, CPlayWndInfo *info);
    void unbindLiveHandle(int handle);
    // The window of the live stream shows that its channel plays in a window of another kind.
    bool livePlaysElsewhere(int handle) const;

    // Playback and download handles. A download's record is its PlaybackTask, owned by the
    // facade's task map; the registry refers to it until its handle is removed. A handle keeps
    // the channel it was bound with: removing it frees that channel, and leaves the window idle
    // only while the handle is still the window's own stream.
    // ownerReleases: the window's owner removes the entry itself (the wall holds a paused
    // window's channel past its stream's end); the SDK's close report leaves it, and from then
    // on the handle's reports are not the entry's (the SDK may give the handle again).
    void addPlaybackMap(int handle, const QString &channelId, CPlayWndInfo *info, bool ownerReleases = false);
    // The owner goes before the stream: the SDK's close report removes the entry after all.
    void leaveToCloseReport(int handle, CPlayWndInfo *info);
    // The window's stream was stopped: the window plays nothing from now on, while its handle
    // stays (its channel busy) until the stop is reported.
    void releasePlaybackWnd(CPlayWndInfo *info);
    void addDownloadMap(int handle, const QString &channelId, PlaybackTask *task);
    // The task of a running download handle, or null (lock the facade's mutexes around use).
    PlaybackTask *downloadTask(int handle) const;
    void removePlaybackMap(int handle);
    // The entry the window's stream made under the handle (the SDK may have given the handle
    // again to another window's stream, whose entry stays); any entry of it when info is null.
    // Named by its window, an entry whose close report is still to come frees the window and
    // the channel and keeps only its place under the handle until that report takes it (the
    // newest such place of a handle: an older one's report is not waited for).
    void removePlaybackMap(int handle, CPlayWndInfo *info);
    // Safe from any thread.
    CPlayWndInfo *findPlaybackWnd(int handle) const;
    // Whether the handle's reports (those of the oldest record under it) are of the stream its
    // window plays now, not of one stopped before whose close is still to come.
    bool isWndStream(int handle) const;
    // Kind of what runs the handle (2 a window's playback, 3 or 4 a download, the record's own
    // kind for other playbacks), -1 when none.
    int taskModeOfHandle(int handle) const;
    // The same for the handle as the channel holds it (one handle may stand for two streams).
    int taskModeOfChannelHandle(const QString &channelId, int handle) const;
    bool hasTaskForHandle(int handle) const;
    QList<int> handlesOfChannel(const QString &channelId) const;
    QList<int> playbackHandlesOf(CPlayWndInfo *info) const;
    QList<CPlayWndInfo *> playbackWndsOfChannel(const QString &channelId) const;

    // Shared values with accessors.
    bool isBroadcasting() const { return m_broadcasting; }
    void toggleBroadcasting() { m_broadcasting = !m_broadcasting; }
    int broadcastHandle() const { return m_broadcastHandle; }
    void setBroadcastHandle(int handle) { m_broadcastHandle = handle; }
    void addGpsDevice(const QString &deviceId);
    void removeGpsDevice(const QString &deviceId);
    bool isGpsDevice(const QString &deviceId) const;
    QString gpsDeviceAt(int index) const;

    CChannel *findChannelNode(const QString &id) const;

    // Pending reconnections.
    void addPendingReconnect(OfflineReconnectEntry *entry);
    QList<OfflineReconnectEntry *> pendingReconnects() const; // a copy, taken under the lock
    void releaseWidget(OfflineReconnectEntry *entry);
    void releaseOfflineEntry(OfflineReconnectEntry *entry) { releaseWidget(entry); }

    // Icon paths by name from "delivery.xml" in the application folder.
    void loadIconTable(const QString &appPath);
    bool hasIcon(const QString &name) const { return m_icons.contains(name); }
    QString iconPath(const QString &name) const { return m_icons.value(name); }

    // Alarm log pool.
    AlarmLogRecord *newLogRecord();
    AlarmLogRecord *findLogRecord(int id) const;
    void markLogRead(int id);

    // Members read and written directly by their users.
    QWidget *m_tourPlanGroup = nullptr;
    int m_planState = 0;
    QString m_planTaskName;
    int m_planTaskId = -1; // the scheme id of the running task
    QString m_talkDeviceId;
    // The running talk's handle: it outlives the device node, which may leave the organisation.
    int m_talkHandle = 0;
    void *m_activeLiveWnd = nullptr;
    void *m_liveSoundWnd = nullptr;
    int m_liveSplitCount = 0;
    int m_ptzSpeed = 5;
    bool m_multiPlay = false;
    bool m_multiPlayRunning = false; // a multi-play start opened at least one window
    bool m_syncPlaying = false;
    bool m_broadcasting = false;
    int m_broadcastHandle = -1;
    void *m_activePlaybackWnd = nullptr;
    void *m_playbackSoundWnd = nullptr;
    QMap<void *, CPlayWndInfo *> m_liveWnds;
    QMap<int, CPlayWndInfo *> m_liveHandleWnds;
    QMap<int, QString> m_liveHandleChannels;
    QMap<void *, CPlayWndInfo *> m_playbackWnds;
    QMap<void *, CPlayWndInfo *> m_popupWnds;
    QStringList m_gpsDevices;
    QString m_mapCenterId;

private:
    CGlobalRegistry();
    ~CGlobalRegistry();
    CGlobalRegistry(const CGlobalRegistry &) = delete;
    CGlobalRegistry &operator=(const CGlobalRegistry &) = delete;

    CPlayWndInfo *recordIn(QMap<void *, CPlayWndInfo *> &table, void *hWnd);
    void clearChannelPlayback(const QString &channelId);
    void dropWndEntries(CPlayWndInfo *info); // m_mapMutex held
    void idleWindow(CPlayWndInfo *info);

    // Guarded by m_mapMutex.
    // The play windows' streams in the order their handles were bound: the SDK may give a
    // stopped stream's handle to the next stream before the stopped one's close report comes,
    // and a handle's reports then belong to the oldest stream bound under it still on record.
    struct PlaybackEntry
    {
        CPlayWndInfo *info;
        int handle;
        QString channelId; // the channel the handle was asked for
        int kind;          // the record's kind when the handle was bound
        bool ownerReleases; // only a removal naming its window removes it
        bool closed = false; // its stream's close report came: kept for its owner alone
        // An entry its window's owner removed before its close report keeps its place under
        // the handle, with no window (info null) and no channel, until that report takes it.
    };
    // its place, or -1; without a window, only an entry whose stream the SDK still reports on;
    // m_mapMutex held
    int oldestEntry(int handle, CPlayWndInfo *info = nullptr) const;
    bool isCurrentEntry(int entry) const; // the window plays it now; m_mapMutex held
    QList<PlaybackEntry> m_playbackEntries;
    QMultiMap<QString, CPlayWndInfo *> m_channelPlaybackWnds;
    QMultiMap<QString, int> m_channelHandles;
    QMap<int, PlaybackTask *> m_downloadTasks;
    mutable QRecursiveMutex m_mapMutex;

    QList<OfflineReconnectEntry *> m_pendingReconnects;
    mutable QMutex m_mutex;

    QMap<int, AlarmLogRecord *> m_logRecords;
    QMap<QString, QString> m_icons;
    QList<AlarmLogRecord *> m_freeLogRecords;
    QAtomicInt m_lastLogId = 0;
    mutable QMutex m_logMutex;


    static CGlobalRegistry *s_instance;
    static QMap<QString, QPointer<QObject>> s_namedObjects;
    static WidgetMaker s_tourPlanGroupMaker;
};
