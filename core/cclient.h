#pragma once
// The process-wide facade over the client SDK: callbacks, login, the 500 ms timer and
// the shared data of the services built on it. Services live in cclient_<area>.cpp.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QMutex>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRecursiveMutex>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "corsett.h"
#include "localsettings.h"
#include "tablemodel.h"
#include "xmlalarmdocuments.h"
#include "xmlalarmscheme.h"
#include "xmlcruiseconfig.h"
#include "xmldecoderdocuments.h"
#include "xmlmonitorscheme.h"

class CClientPrivate;
class CPlayWndInfo;
struct ChannelVideoAdjust;
struct OfflineReconnectEntry;
struct PlaybackTask;
struct RecordSearchResult;
class CChannel;
class CDevice;
class CDeviceManager;
class CClientModelHost;
class QActionGroup;
class QStandardItem;
class QSignalMapper;
class QTimerEvent;

Q_DECLARE_METATYPE(enum_P_Client_AlarmMsg)

// A fence as the SDK's fence information carries it.
struct FenceEntry
{
    int32_t value1 = 0;
    int32_t value2 = 0;
    QString name;
    QStringList points;
};

// The preset and cruise lists of the camera one PTZ view acts on. Each view keeps its own, so
// that two views showing two cameras never show, or send, each other's presets and cruises.
class CPtzLists
{
public:
    CPtzLists();
    ~CPtzLists();
    CPtzLists(const CPtzLists &) = delete;
    CPtzLists &operator=(const CPtzLists &) = delete;

    // Every lists object alive (GUI thread only).
    static QList<CPtzLists *> all();

    // 254 rows, "1" to "254": the camera's presets in the mark colour, the free ones plain.
    QStandardItemModel presets;
    // One row per cruise, text id + 1, Qt::UserRole + 2 the cruise id.
    QStandardItemModel cruises;
    XMLCruiseConfig cruiseDocument;
    // The channel whose presets the rows show; empty when none.
    QString presetCameraId;
    // 0 when the preset list was read; else the refusal, and no row is shown free.
    int presetReadResult = 0;
    // The channel whose cruises the document holds since its last fetch; empty before one.
    QString cruiseCameraId;
    // 0 when that fetch read the camera's list (or the camera holds none); else the refusal,
    // and the empty document says nothing of what the camera holds.
    int cruiseFetchResult = 0;
};

// What the server answers about a right of a channel.
enum class ChannelRight { Held, NotHeld, UnknownChannel, NoAnswer };

class CClient : public QObject
{
    Q_OBJECT
public:
    static CClient *instance();
    static void release();

    void init();
    int login(const QString &address, const QString &port, const QString &user,
              const QString &password);
    void shutdown();
    // Ends every recording that runs, live or playback, as its stop ends it (the quit does this
    // before the SDK goes).
    void endRunningRecordings();
    bool checkChannelRight(const QString &channelId, int rightType);
    // The server's answer on the right (1 live view, 2 playback, 3 PTZ); code, when given, takes
    // the SDK's result.
    ChannelRight channelRight(const QString &channelId, int rightType, int *code = nullptr);
    // True when the right is held; else the operator is told why not: the right is missing, the
    // channel is unknown, or the server gave no answer (with its code).
    bool requireChannelRight(const QString &channelId, int rightType);

    CClientPrivate *clientPrivate() const { return m_private; }
    CDeviceManager *deviceManager() const { return m_deviceManager; }
    int timerId() const { return m_timerId; }
    static bool isRunning();

    // Local settings (cclient_settings.cpp).
    LocalSettings &localSettings() { return m_localSettings; }
    int loadLocalSettings();
    int saveLocalSettings();
    // Saves the record to "Config.ini" (only: those keys alone, see LocalSettings::save): false
    // when the file was not written.
    bool applyLocalSettings(const QStringList &only = QStringList());
    // Takes what "Config.ini" holds now into the keys the record did not change (see
    // LocalSettings::follow).
    void followLocalSettings();
    // The operator's login to the server as the record held it when the GUI thread, whose record
    // it is, last shared it: for the threads that may not read the record (a decoder's login).
    struct ServerLogin
    {
        QString ip;
        QString port;
        QString user;
        QString password;
    };
    ServerLogin sharedServerLogin() const;
    // GUI thread: shares the record's login values, after they changed.
    void shareServerLogin();
    void loadAlarmSoundPaths();
    // The sound files the alarm page shows and edits; live alarms play the applied ones, those
    // "sound.ini" holds since the last read or upload.
    const QMap<int, QString> &alarmSounds() const { return m_alarmSounds; }
    const QMap<int, QString> &appliedAlarmSounds() const { return m_appliedAlarmSounds; }
    void setAlarmSound(int type, const QString &path) { m_alarmSounds[type] = path; }
    // The folder of the program's files: the language object's, else the executable's.
    static QString appPath();

    // The live view's PTZ lists: those of the active live window's camera.
    CPtzLists *liveLists() { return &m_liveLists; }
    QStandardItemModel *presetModel() { return &m_liveLists.presets; }
    QStandardItemModel *cruiseModel() { return &m_liveLists.cruises; }
    TableModel *recordModel() { return &m_recordModel; }
    TableModel *downloadModel() { return &m_downloadModel; }
    QActionGroup *tourPlanActions() const { return m_tourPlanActions; }
    QTimer *recordCheckTimer() { return &m_recordCheckTimer; }
    QTimer *playbackRecordCheckTimer() { return &m_playbackRecordCheckTimer; }

    // PTZ, presets, cruises, picture, electronic zoom and GPS (cclient_ptz.cpp).
    void ptzControl(const QString &id, int command, int param);
    // The PTZ input of a video window, for the camera it shows; a window that waits for its
    // device moves nothing and says so (a held button's release still passes on).
    void ptzControlInWindow(void *hWnd, int command, int param);
    // The SDK's result, or P_CLIENT_ERR_NO_RIGHT; a refusal or failure is told here. An empty id
    // sends nothing and gives 0.
    int ptzCommand(const QString &id, int command, int param1, int param2, int param3);
    // Both on the live view's lists.
    void getCruiseList(const QString &cameraId);
    XMLCruiseConfig *cruiseConfig() { return &m_liveLists.cruiseDocument; }
    QString cruiseCameraId() const { return m_liveLists.cruiseCameraId; }
    int cruiseFetchResult() const { return m_liveLists.cruiseFetchResult; }
    // The camera's presets and cruises into a view's lists; a camera that plays in no live
    // window gives none. A preset list the SDK refuses is told, and shows no row free.
    void readPresets(CPtzLists *lists, const QString &cameraId);
    void readCruises(CPtzLists *lists, const QString &cameraId);
    // The picture of a live window's stream; false when the window has none or the SDK
    // refused (its code in *refusal when asked for).
    bool setVideoColor(void *hWnd, int brightness, int contrast, int saturation, int hue, int *refusal = nullptr);
    void setLocalRange(void *hWnd, const QPoint &first, const QPoint &second, int width, int height);
    // The reopened stream of a window whose record kept the zoom on is zoomed as before.
    void reapplyLocalRange(CPlayWndInfo *info);
    int subscribeGps(const QString &deviceId, bool on);
    void addTrackDevice(const QString &deviceId);
    void setTrackTimeRange(const QDateTime &begin, const QDateTime &end);
    // Points of one track query at the most (a point a second for eleven days).
    static constexpr int MaxTrackPoints = 1000000;
    int queryGpsTrack();
    bool isGpsTrackBusy() const { return m_gpsBusy; }
    const QList<QPair<double, double>> &trackPoints() const { return m_trackPoints; }
    const QStringList &trackDevices() const { return m_trackDevices; }
    FenceEntry fence(int id) const { return m_fences.value(id); }
    // Clears the busy flag and queries the waiting devices in turn, each taken off the list,
    // until one gives a track; the last query's result (-1 when none was waiting).
    int queryWaitingGpsTracks();
    // Asks the GPS data of every playback handle and hands it to onParseGPS; how many were.
    int pollPlaybackGps();
    // Fences: the map is replaced by the server's fences; a fence whose record cannot be read
    // keeps its previous entry. Result: the number of fences, or the SDK's error.
    int loadFences();
    int getFenceInfo(int fenceId, FenceEntry *entry);
    int getFenceDocument(int fenceId, QString *text);
    int modifyFence(const FenceEntry &entry);
    int setDeviceFences(const QString &deviceId, const QList<int> &fenceIds);
    static FenceEntry fenceFromRecord(const P_Client_FenceInfo &record);
    static QList<int> fenceIdsFromList(const char *buffer, int size);

    // Device configuration blocks, titles, password, media server, broadcast
    // (cclient_deviceconfig.cpp).
    int getDeviceConfig(const QString &deviceId, int channel, int command, void *buffer, int size,
                        int32_t *returned, int wait);
    int setDeviceConfig(const QString &deviceId, int channel, int command, const void *buffer, int size);
    static int splitModeForWindows(int windows);
    int setDecoderSplitMode(const QString &decoderId, int windows, int wndNo);
    static int decoderChannelConfigSize(int channel);
    int getDecoderChannelConfig(const QString &decoderId, int channel, void *buffer);
    int setDecoderChannelConfig(const QString &decoderId, int channel, const void *buffer);
    int setChannelTitleOsd(const QString &deviceId);
    // Writes the titles of the item's device, or of every device below it; a write a device
    // refuses is shown (a device's SDK code once; for a department, each device that refused
    // with its reason) and the first refusal returned.
    int writeChannelTitles(QStandardItem *item);
    // Fills a name bitmap block from a rendered title: exactly black pixels become 1 bits.
    static void packTitleBitmap(const QImage &image, TitleBitmapBlock *block);
    // The title as the device's bitmap shows it: 16 x 24 pixels a character, the same picture on
    // a screen of any resolution (dpi, above 0: the picture's resolution; else the default one).
    static QImage renderTitle(const QString &name, int dpi = 0);
    int modifyPassword(const QString &oldPassword, const QString &newPassword);
    int getMtsInfo(const QString &deviceId, char *address, int32_t *port);
    // Before any broadcast starts: the running talk stops; false when it would not (told), and
    // no broadcast may start beside it.
    bool endTalkForBroadcast();
    int startBroadcast(const QString &devices);
    int stopBroadcast(int handle);
    // Reads block 16 of every channel of the device and writes back each block read whole; the
    // number the device took back, -1 for an unknown device.
    int rewriteChannelBlocks(const QString &deviceId);

    // Server documents (cclient_documents.cpp).
    Q_INVOKABLE int loadAlarmConfigs(); // also run after every organisation load
    // The same; a document that is not read is told in a box when this load is the first to
    // find that failure (or, with tellAgain, whatever the loads before found).
    int loadAlarmConfigs(bool tellAgain);
    // While held, a load of the alarm documents waits (the documents are being changed over
    // several turns of the event loop, or edits wait for Apply); releasing the hold runs the load
    // that waited, unless loadWaiting is false (the releaser loads itself).
    void holdAlarmDocuments(bool hold, bool loadWaiting = true);
    bool alarmDocumentsHeld() const { return m_alarmDocumentsHeld; }
    // 1 uploaded, or a sound file edited here put in use (told where asked for), 2 nothing sent
    // as the server held the document (or every document) as it is here already, told nothing;
    // 0 not uploaded, told.
    int uploadAlarmConfig(int type, bool showSuccess);
    int uploadAllAlarmConfigs();
    // The AlarmLink item of this alarm type code for a device or channel id, or null.
    AlarmLinkItem *getAlarmDeviceLink(const QString &id, int alarmType);
    // The lines of the alarm e-mail for a channel or alarm input of the device, when the local
    // setting AlarmEmail is on and the device holds that node; empty otherwise. Nothing sends them.
    QStringList composeAlarmEmail(const QString &text, CDevice *device, const QString &channelId, int type);
    void loadMonitorProject();
    int saveMonitorProject();
    // Uploads an edited copy of the scheme: what it changed since the scheme was last read or
    // stored here goes onto the server's scheme read again, task by task (a task both sides
    // changed merged as the Tour page merges it, a value both changed asked about); once the
    // server holds it, the scheme that runs (tour menu, scheduled tours) is what the server holds.
    // The store's result (0 also where the server held it so already), or negative: not read
    // whole, refused, cancelled at the question, or stored again there at every answer.
    int saveMonitorProject(XMLMonitorScheme *edited);
    // Reads the server's MonitorScheme document as it is now into the scheme given (empty when
    // the server holds none), for an upload that puts the Tour page's edits onto it; the scheme
    // that runs stays as it is. 0, or the fetch's or the parse's negative result, which the
    // read state then names (monitorSchemeReadFailure).
    int readServerMonitorScheme(XMLMonitorScheme *into);
    // The same for a text read already (fetched: the fetch's result, the text empty for none).
    int readMonitorSchemeText(int fetched, const QByteArray &text, XMLMonitorScheme *into);
    // The server holds the scheme printed in text (an upload of the Tour page): what runs
    // (tour menu, scheduled tours) follows it.
    void monitorSchemeStored(const QByteArray &text);
    // A unit of a tour task both sides changed, as the operator knows it: the task, its window,
    // the window's channel by its name.
    QString tourUnitName(const QString &task, const std::vector<xmlmerge::Step> &steps) const;
    // Fetches the pre-programs into the document; 0, the fetch's negative result, or the parse's.
    int loadDecoderPreProgram();
    // Uploads the pre-programs put onto the server's document of now (what another workstation
    // stored since the read stays; a scheme both changed is asked about); PreProgramNotRead
    // (nothing sent) while the last fetch or this one did not read the server's document whole,
    // PreProgramHeldBack (nothing sent) when the operator kept the edits here, PreProgramUnchanged
    // (nothing sent, not a failure) when the server held the schemes as they are here already.
    int saveDecoderPreProgram(int kind = 1);
    // Outside the SDK's codes, which a refused store returns as they are.
    enum { PreProgramNotRead = -1000006, PreProgramHeldBack = -1000003, PreProgramUnchanged = 1000005 };
    bool preProgramRead() const { return m_preProgramRead; }
    // Both also run from the SDK's e-map messages, by name.
    Q_INVOKABLE int loadEmapDocument();
    Q_INVOKABLE int updateEmapInfo();
    // The server's word that the e-map changed: the information is asked again, and a refused
    // request is told (the old map stays).
    Q_INVOKABLE void refetchEmap();
    // Stores an empty electronic-map document (type 2) on the server.
    int uploadEmapDocument();
    void rebuildTourPlanActions();
    // The texts of the first three tour-plan entries as the live window's menu shows them:
    // pause or resume (enabled while a monitor-plan task runs), stop, scheduled tour.
    void updateTourPlanTexts();
    // The scheme as last read from or uploaded to the server: what the tour menu and the
    // scheduled tours run. Edits wait in the Tour page's own copy until they are uploaded.
    XMLMonitorScheme *monitorScheme() { return &m_monitorScheme; }
    // False while the server's last MonitorScheme document could not be read whole:
    // saveMonitorProject refuses, so the tasks not read are not replaced on the server.
    bool monitorSchemeRead() const { return m_monitorSchemeRead; }
    // Why the scheme was not read, as told at the read; empty once it was.
    QString monitorSchemeReadFailure() const;
    // The documents the alarm page edits: edits wait there until Apply uploads them.
    XMLAlarmGlobal *alarmGlobal() { return &m_alarmGlobal; }
    XMLAlarmEnable *alarmEnable() { return &m_alarmEnable; }
    XMLAlarmLink *alarmLink() { return &m_alarmLink; }
    // What the server holds as last read or uploaded: live alarms act on these (getAlarmDeviceLink
    // too), never on edits that were not applied.
    XMLAlarmGlobal *appliedAlarmGlobal() { return &m_appliedAlarmGlobal; }
    XMLAlarmEnable *appliedAlarmEnable() { return &m_appliedAlarmEnable; }
    XMLAlarmLink *appliedAlarmLink() { return &m_appliedAlarmLink; }
    // True once the server's alarm document of that type (3, 4 or 5) was read whole, or the
    // server answered that it holds none. False from the start until then, and again after a
    // fetch that failed or a text that stopped part way: the document keeps what it held, and
    // uploading it would replace the server's copy, so it is not uploaded.
    bool alarmDocumentRead(int type) const;
    // The key of the text that says the document of that type was not uploaded because the
    // server's copy could not be read.
    static const char *alarmDocumentNotReadKey(int type);
    // What the last load found of the document of that type, when it could not read it: the
    // document's name and the failure's code. Empty while it was read, and before any load.
    QString alarmDocumentReadFailure(int type) const;
    XMLAlarmSchemeParser *alarmScheme() { return &m_alarmScheme; }
    CXmlDecoderPreProgramManager *preProgramManager() { return &m_preProgramManager; }
    CXmlCameraLayoutManager *cameraLayoutManager() { return &m_cameraLayoutManager; }

    // Record search (cclient_playback_search.cpp). Sources: 0 platform, 1 device.
    int searchRecordFiles(const QModelIndexList &indexes, const QDateTime &begin, const QDateTime &end,
                          int source, int recordType);
    int hasRecords(const QModelIndex &index, const QDateTime &begin, const QDateTime &end, int source,
                   int recordType);
    // A search that did not run: no channel, or no right (told already).
    static constexpr int kSearchNotRun = -0x7fff;
    // The recorded spans of a channel, handed back in found: the count less one (-1 for none),
    // the SDK's code for a refused query, or kSearchNotRun. The record list of the search by file
    // stays as it is.
    int searchRecordSegments(const QString &channelId, const QDateTime &begin, const QDateTime &end,
                             int source, int recordType, QList<QPair<QDateTime, QDateTime>> *found);
    // The recorded spans of a channel in a range, without the time line and without touching the
    // record list of the search by file: the SDK's code when the first query is refused,
    // kSearchNotRun when no channel or no right (told), else the count.
    int collectRecordSegments(const QString &id, const QDateTime &begin, const QDateTime &end, int source,
                              int recordType, QList<QPair<QDateTime, QDateTime>> *found);
    // The page's record count; 0 when there is no such page (the list stays); a refusal gives the
    // SDK's code and keeps the list as well.
    int previousRecordPage();
    int nextRecordPage();
    void clearRecordList();
    bool addRecordRow(const QString &channelId, const RecordSearchResult *result, int row);
    void showQueryError(int code, const QString &channelName);
    // The key of the reason a record query gives for a refusal code (-200 to -211, -210 "no
    // record" aside); null for any other code.
    static const char *queryRefusalKey(int code);
    // Closes a record query; a close the SDK refuses (the query stays open there) is logged.
    static void closeRecordQuery(int query);
    // Reads the query's next result into info: true when the SDK wrote one (1 or more); 0 or
    // less, none left or a failure, ends the results.
    static bool nextRecord(int query, P_Client_RecordInfo *info);
    // Opens a record query; the query handle, or the SDK's error code.
    int openRecordQuery(const QString &channelId, int source, int recordType, const QDateTime &begin,
                        const QDateTime &end);
    static int recordPageSize(int source) { return source == 1 ? 64 : 500; }
    const QList<RecordSearchResult *> &recordResults() const { return m_recordResults; }

    // Time playback (cclient_playback.cpp). Play type 2 is the playback by time. True when the
    // window took the request (what it played before stopped first); a refusal is told.
    bool playbackByTime(void *hWnd, const QString &channelId, int playType, int source, int recordType,
                        const QDateTime &begin, const QDateTime &end);
    // Plays a window's list of ranges from the first one at or after startIndex whose times can
    // be read; false, with nothing stopped, when there is none.
    bool playbackSegments(void *hWnd, const QString &channelId,
                          const QList<QPair<QDateTime, QDateTime>> &segments, int source,
                          int recordType, int startIndex);
    // The file watch's move of a window whose stream stands still to the range at index of its
    // list, with what the window did. 0, or the SDK's code of the refused stop of the stalled
    // stream: the window plays on as it was, and nothing is taken from it. With no range from
    // index on whose times can be read, nothing happens.
    int movePlaybackOn(void *hWnd, const QString &channelId, const QList<QPair<QDateTime, QDateTime>> &segments,
                       int source, int recordType, int index);
    // Starts a time playback in a window; 1 or more is the play handle.
    int connectPlaybackByTime(void *hWnd, const QByteArray &channelId, int source, int recordType,
                              const int32_t begin[6], const int32_t end[6]);
    // A playback onto a TV-wall child frame: the stream reaches dataCallBack, the end endCallBack.
    int connectWallPlaybackByTime(void *frame, const QByteArray &channelId, int source, int recordType,
                                  const QDateTime &begin, const QDateTime &end,
                                  P_Client_StreamHook dataCallBack, P_Client_ProgressCallBack endCallBack,
                                  void *user);
    CPlayWndInfo *closePlayback(void *hWnd, bool keepTimes);
    // Stops what a window plays: 0, or the SDK's code when it refuses (the window plays on).
    int stopPlayback(void *hWnd, bool keepTimes);
    // 0, or the SDK's code of a stop it refused (the playback or download runs on).
    Q_INVOKABLE int closeChannelPlayback(const QString &channelId, bool keepTimes, int source);
    Q_INVOKABLE void closeAllPlayback();
    int stopPlaybackByHandle(int handle);
    // 0, or the SDK's code when the stop for the seek is refused: the window plays on.
    int seekPlayback(void *hWnd, const QDateTime &time);
    int seekChannelPlayback(const QString &channelId, const QDateTime &time);
    // The translated text of key with %1 filled by the reason for an SDK code and the code.
    static QString refusalText(const char *key, int code);
    static void tellRefusal(const char *key, int code);
    // 0, or the SDK's negative code when it refuses the control (nothing changes then).
    int playbackControl(void *hWnd, int code);
    // The SDK control code for a control-bar command at a window's speed and state; -1: none.
    static int playbackCodeForCommand(int command, int speed, int state);
    void emitClearTimes(int wndNo, void *hWnd);

    // Download queue (cclient_playback_download.cpp). The pair is widened for pictures.
    void addDownloadTask(const QString &channelId, QPair<QDateTime, QDateTime> &range, int source,
                         int recordType, void *hWnd, const QString &extraText);
    int downloadByTime(const QString &channelId, const QString &fileName, int source, int recordType,
                       const int32_t begin[6], const int32_t end[6], const QString &extraText);
    bool deleteDownload(const QModelIndex &index, int removedBefore);
    bool removeDownloadTask(PlaybackTask *task);
    static bool isPictureType(int recordType) { return recordType >= 18 && recordType <= 22; }
    // Names of a task: shown in the table, and the file on disk (extension without the dot).
    QString downloadDisplayName(const PlaybackTask &task) const;
    QString downloadFileName(const PlaybackTask &task, const QString &folder, const QString &extension) const;
    // The picture file of a play window, in the user's own temporary folder: "window-N" (a JPEG),
    // N the lowest number no other window (of this program or another one running) holds, so
    // that the names stay the same from run to run; held by a lock file beside it, or, where the
    // folder takes none, named with the program's id. It goes when the window's pictures end
    // (releasePictureFile) and at the end of the program (releasePictureFiles).
    static QString pictureFile(void *hWnd);
    static void releasePictureFile(void *hWnd);
    static void releasePictureFiles();
    bool isDownloading() const { return m_downloading; }
    // The downloads the end of the program would cut (running, or its MP4 still being
    // converted) or drop (waiting), by the name of the file each writes or would write, in the
    // queue's order.
    QStringList unfinishedDownloads();
    int currentDownloadId() const { return m_currentDownloadKey; }

    // Playback sound, snapshot and local recording (cclient_playback_sound.cpp).
    int openPlaybackSound(void *hWnd);
    // Turns off the live sound and the talk for a playback sound; false when one would not
    // stop (told).
    bool freePlaybackSoundPlace();
    // 0, or the SDK's code when it refuses: the sound plays on.
    Q_INVOKABLE int closePlaybackSound(void *hWnd);
    int setPlaybackVolume(void *hWnd, int volume);
    void capturePlayback(void *hWnd);
    void startPlaybackRecord(void *hWnd);
    void stopPlaybackRecord(void *hWnd);
    // What a playback window does besides playing (its recording, sound and volume) before the
    // program replaces its stream by itself (a seek, the next range): the recording's file is
    // closed, and the purpose kept in the record. False when the SDK would not close the file
    // (the window records on into it, and nothing is replaced). A stream that has ended already
    // took its recording with it: a refused close is only logged, and the purpose kept.
    bool keepPlaybackPurpose(CPlayWndInfo *info, bool streamEnded = false);
    // Once the new stream stands as the window is given back (playing, paused or single frame):
    // what was kept comes back, the recording in a new file.
    void carryPlaybackPurpose(CPlayWndInfo *info);
    // A window that stood still (paused, single frames) stands still on its new stream too; one
    // the SDK will not pause plays, and its state says so.
    void standAsBefore(CPlayWndInfo *info, int state);

    // Playback and download services run by the 500 ms timer.
    void processDownloadQueue();
    void updatePlaybackTime();

    // Server version test: an empty or older version than "20180314" is old.
    bool isOldServer() const;

    // Organisation (cclient_organisation.cpp). One item model per item slot of the tree:
    // 0 live, 1 playback, 2 configuration, 3 decoder devices, 4 decoder channels, 5 broadcast.
    QStandardItemModel *liveTreeModel() const;
    QStandardItemModel *playbackTreeModel() const;
    QStandardItemModel *configTreeModel() const;
    QStandardItemModel *decoderDeviceModel() const;
    QStandardItemModel *decoderChannelModel() const;
    QStandardItemModel *broadcastTreeModel() const;
    QString getDeviceIdOfChannel(const QString &channelId) const;
    QString getChannelId(const QString &deviceId, int number, int kind) const;
    QString getDeviceName(const QString &id) const;
    // The decoder a TV wall scheme's entry places, named as its box names it (PlacedDecoderName).
    QString placedDecoderName(const PreProgramWnd &entry) const;
    QString getChannelName(const QString &channelId) const;
    QString getChannelDeviceName(const QString &channelId) const;
    bool isSingleChannelDevice(const QString &deviceId) const;
    int getDeviceOnlineState(const QString &deviceId) const;
    void updateChannelStatus(const QString &deviceId);
    void loadDepartment(const QString &departmentId);
    void loadChannels(const QString &deviceId);
    // Online test of a device or channel id; false for ids the model does not hold.
    bool isOnline(const QString &id) const;
    // Name of the device's channel with that number, else "Channel" translated and number + 1.
    QString getChannelNameByNo(const QString &deviceId, int number) const;
    // -1 for devices the model does not hold.
    int getChannelCount(const QString &deviceId) const;
    int getDigitalChannelCount(const QString &deviceId) const;
    // Colours the configuration tree from the AlarmLink document: sources with a linkage are
    // shown in blue, the others in the tree's usual text. Returns how many are blue.
    int recolourConfigTree();
    // Title of a TV-wall device that the organisation does not hold (installed by the TV wall).
    using DeviceTitleLookup = QString (*)(const QString &deviceId, bool *found);
    static void setDeviceTitleLookup(DeviceTitleLookup lookup);
    // Name of the decoder a TV wall scheme's entry places, as its box names it (installed by the
    // TV wall): an entry names a decoder of a workstation's own list by that list's id and the
    // decoder's address. Without it the entry is named by its id (getDeviceName).
    using PlacedDecoderName = QString (*)(const PreProgramWnd &entry);
    static void setPlacedDecoderName(PlacedDecoderName naming);

    // Play-map and download-map mutexes: whoever holds both takes m_playMutex first.
    QRecursiveMutex m_playMutex;
    int m_downloadCount = 0;
    int m_downloadDone = 0;
    int m_downloadFailed = 0;
    int m_currentDownloadKey = -1;
    QModelIndex m_curModelIndex;
    QRecursiveMutex m_downloadMutex;
    QMap<int, PlaybackTask *> m_downloads;
    // Download task id to the .h264 and .mp4 names of its conversion (a handle the SDK gives
    // again to a later download would meet an ended one's names).
    QMap<int, QPair<QString, QString>> m_conversionNames;
    QString m_serverVersion;

signals:
    void savePreview(bool bManual);
    void restorePreview(bool bManual);
    void videoException(void *hWnd, QString text);
    void videoOpened(QString channelId, void *hWnd);
    void videoClosed(QString channelId, void *hWnd);
    void bufferChanged(const char *pData, int nWidth, int nHeight, long hWnd);
    void infoFrameCallBack(long nSubType, const char *pBuf, long nSize, long hWnd);
    void setCenter(QString deviceId);
    void setGPS(QString deviceId, void *data);
    void setPlayBackGps(QString deviceId, void *data);
    void cleanPlayBackGps(QString deviceId);
    void matrixDeviceTitleChanged(QString deviceId, QString title);
    void matrixDeviceRemoved(QString deviceId);
    void cleanGps(QString deviceId);
    void parseGPS(QString deviceId, QByteArray data, long length, int type);
    void playbackPath();
    void expand();
    void cmsServerStatus(int nStatus);
    void deviceStatusChanged(QString deviceId, int status);
    void playbackPlayed(void *hWnd);
    // A playback window's sound was turned off or given back by the facade itself (a talk took
    // it, or gave it back): the page's controls show it.
    void playbackSoundChanged(void *hWnd);
    void playBackFiled(void *hWnd, int type);
    void playBackClosed(QString channelId, void *hWnd);
    // Time-line reports of a play window: its number and its handle. Several views number their
    // windows from 0; the handle says whose window it is.
    void playProcess(int nWndIndex, QDateTime pos, void *hWnd);
    void recordTimes(QDateTime nStart, QDateTime nEnd, int i, void *hWnd);
    void clearTimes(int i, void *hWnd);
    void playTimes(QDateTime nStart, QDateTime nEnd, int i, void *hWnd);
    void clearPlayTimes(int i, void *hWnd);
    void playPicture(void *hWnd);
    void stopPicture(void *hWnd);
    void alarmCfgUpdated();
    // An upload took what another workstation changed since the read into the documents the
    // alarm page edits (their records are new objects), whether or not it then went up: the
    // page shows them again.
    void alarmDocumentsMerged();
    // An upload took what another workstation changed since the read into the pre-programs
    // (their records are new objects): the TV wall page shows them again.
    void preProgramsAboutToMerge();
    void preProgramsMerged();
    // A scheme added here went up under another id (the server's copy gave its id to another
    // scheme meanwhile): what is kept under the old id belongs to the new one.
    void preProgramRenumbered(int from, int to);
    // The organisation was loaded anew: screens keyed by a device or channel id look it up again.
    void organisationChanged();
    // The monitor scheme was read anew from the server (its tasks replaced): screens that keep
    // copies of its tasks follow it.
    void monitorSchemeLoaded();
    void updateEMap(char *data);
    void alarmEmited(enum_P_Client_AlarmMsg enumType, QString szDeviceID, int channel, int nStatus,
                     int nParam1);
    void sysLog(int id, QString text);

public slots:
    void updateDeviceInfo();
    void onUpdateOrganization(char *pDoc, int length);
    void updateDeviceStatus(QString szDeviceId, int nStatus);
    void onUpdateChannelStatus(QString chId, int nStatus);
    void onEmailCfgErr(int, QString, int, QString, QString, QString);
    void onVideoFailed(int videoHandle);
    void onPlayBackFiled(int playHandle, int nType);
    void onSetProces(int taskId, int pos);
    void onDownLoadChanged();
    void onParseGPS(QString deviceId, QByteArray data, long length, int type);
    void GetPrePonitData(QString cameraId);
    // The SDK says the camera's presets changed: every view showing them reads them again.
    void onPresetListChanged(QString cameraId);
    void onOpenPicture(QString path);
    void onManagerTourPlan(int index);
    void onMonitorPlan(int pos);
    void onMonitorPlan(QString taskName);
    void onOSDText(void *hWnd, QString channelId);
    void onCheckRecode();
    void onCheckPlaybackRecord();

    // Live video, sound, talk, snapshots and local recording (cclient_live.cpp).
    void onOpenVideo(void *hWnd, QString sChannelId, int nStream = 1, int nSubType = 1,
                     QString strReConnected = QString());
    void onOpenVideo(void *hWnd, QString sDevId, uint nChannelId, int nStream = 1, int nSubType = 1);
    // A window of the saved layout, opened again at start or at the server's return: its device
    // away, it waits for it as a window that lost it does.
    void onRestoreVideo(void *hWnd, QString sChannelId, int nStream);
    void onCloseVideo(void *hWnd);
    // A window its owner closes by itself, again and again (a tour's step, the end of an alarm
    // video's stay): nothing of what it did comes back. False when the SDK would not stop its
    // video, which plays on; that is told on the notice line once while the window's channel
    // stays refused, not at every try. The refusal is handed back in refusal when given.
    bool closeOwnedWindow(void *hWnd, int *refusal = nullptr);
    // Windows of the monitor-plan runner, by number in the grid registered as "MonitorWnd".
    void openMonitorWndVideo(int wndNo, QString channelId, int nStream, int nSubType);
    // The tour's close of a window of the grid, as closeOwnedWindow.
    bool closeMonitorWndVideo(int wndNo, int *refusal = nullptr);
    // The channel id of a window of the grid; empty when it shows none.
    QString monitorWndChannel(int wndNo) const;
    // A video the SDK would not stop, on the notice line: for work that runs again.
    static void tellNotStoppedOnNoticeLine(const QString &channelId, int code);
    void onCloseVideo(QString szId);
    void onCloseVideo(QModelIndex index);
    // Every live window of every owner: the server's close of all video, the link's loss.
    void onCloseVideoAll();
    // The given live windows, as their owner closes them (what they did does not come back),
    // those in their countdown or waiting for their device too: one screen's close of all its
    // windows, other owners' windows play on. What the SDK refuses is told once at the end.
    void closeLiveWindows(const QList<void *> &windows);
    void onRestartVideo(QString szId);
    // Closes the window's live video and opens it again as it was: its owner, recording, sound,
    // fluency, zoom and channel text come back (stream 0: its own). False when nothing reopened.
    bool reopenLiveWindow(void *hWnd, int nStream = 0);
    // The program is about to close the window to open it again itself (a stream switch): its
    // next open of the same channel by the same owner takes back what it did.
    void keepForReopen(void *hWnd);
    // The server link is lost: every live video closes, and each window but a tour's keeps what
    // it did for the restore that reopens it.
    void closeAllForReopen();
    // The server link is back: a window that still keeps what it did when the link went (one
    // the layout does not hold: a map or alarm pop-up, a decoder preview) opens it again.
    void reopenKeptWindows();
    // Channel nodes the organisation brought anew learn the windows that still play them.
    void tieLiveWindowsToNodes();
    // A window that waits for its device can be neither captured nor moved: says so. False for
    // any other window.
    bool tellWaitingWindow(void *hWnd);
    void disconnectChannel(QString channelID);
    void reconnectedChannel(QString channelID);
    void reconnectedChannel(void *hWnd);
    void onOfflineReconnection(QString channelID);
    void onVideoClosed(int videoHandle);
    void onOpenSound(void *hWnd);
    void onCloseSound(void *hWnd);
    // The live sound follows a window the program made active (a split change, the saved
    // layout): to it when its audio flag is on, else off. A talk or a playback's sound keeps its
    // place; a refusal is told on the notice line, never in a box.
    void soundFollowsActiveWindow(void *hWnd);
    // A window closed to be reopened (its device gone, the server link lost) or in its reconnect
    // countdown gets its sound back at the reopen only when it is the active window then: the
    // one made active now has its audio flag's sound kept for it, every other one loses it (its
    // flag stays).
    void keptSoundFollowsActiveWindow(void *hWnd);
    void onPlayMode(void *hWnd, int nLevel);
    // A level the program gives back to a window's new stream (a reopen, the saved layout): a
    // refusal is told on the notice line, and the window keeps the level for its next open.
    void restoreFluency(void *hWnd, int nLevel);
    void onOSD(void *hWnd);
    void onTalk(void *hWnd);
    void onTalk(QString devID);
    // A Talk entry as the operator left it: on starts a talk with the device, off stops its
    // talk; nothing happens when that is already so (the talk ended while the menu stood).
    void setTalk(const QString &devID, bool on);
    // The SDK ended the running talk itself (its device went away, say): the talk is over,
    // and the operator is told.
    void onTalkEnded(const QString &deviceId, int handle, int code);
    // Stops the running talk: 0 once it no longer runs, else the SDK's refusal (told).
    int closeTalk(QString devID);
    void onCapture(void *hWnd);
    void onStartLocalRecord(void *hWnd);
    void onStopLocalRecord(void *hWnd);
    // The SDK ended a recording by itself (out of room): the window records no more, and the
    // operator learns which file keeps what was written.
    void onRecordingEnded(const QString &file);

public:
    // A line of the notice bar and the log window that the program itself writes (server link,
    // device state, recordings, a full grid): a system record filled and sysLog emitted.
    void logSystemNotice(const QString &text, const QString &deviceId = QString());

    // How often a running conversion is asked after, and how many times the end of the client
    // asks before the SDK's clean-up cuts those still running.
    void setConversionPoll(int intervalMs, int maxPolls)
    {
        m_convertPollMs = intervalMs;
        m_convertMaxPolls = maxPolls;
        m_conversionTimer.setInterval(qMax(1, intervalMs));
    }
    // MP4 conversions under way, followed until they end.
    int runningConversions() const { return m_runningConversions.size(); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // The camera's cruise document into the lists; empty when it gives none to read whole.
    void fetchCruiseDocument(CPtzLists *lists, const QString &cameraId);
    void bindLiveOpen(CPlayWndInfo *info, int handle, const QString &channelId,
                      ChannelVideoAdjust *adjust, int nStream, int nSubType);
    void tellOpenFailure(void *hWnd, const QString &channelId, int nSubType, int code);
    // Stops the window's live video; false when the SDK refused, and the window keeps it (and
    // its recording). The refusal is told here, or handed to the caller in refusal.
    bool closeLiveWindow(CPlayWndInfo *info, int *refusal = nullptr);
    void closeAllLive(bool keepPurposes);
    void keepPurpose(CPlayWndInfo *info);
    // A closed window waits for its device with what it did (m_kept); false when it kept nothing
    // of that channel and kind to wait with. One that waits already goes on waiting, for the
    // stream asked now (told when the operator asked). The code is the open's refusal.
    bool waitForGoneDevice(CPlayWndInfo *info, const QString &channelId, int nStream, int nSubType,
                           bool asked, int code);
    // The registry's entry for a window that waits with what it did (m_kept).
    OfflineReconnectEntry *addOfflineEntry(CPlayWndInfo *info);
    void startOfflineWait(CPlayWndInfo *info, OfflineReconnectEntry *entry);
    // A closed window that keeps what it did stays its owner's (kind, stream, alarm stay).
    void holdKeptOwner(CPlayWndInfo *info);
    void tellRecordingStoppedOffline(const QString &channelId);
    void tellRecordingWaitsForDevice(const QString &channelId);
    // After an open of the channel by the opener: what the window did before it was closed to
    // be opened again comes back; anything else forgets it.
    void restorePurpose(CPlayWndInfo *info, const QString &channelId, int nSubType);
    // A refused switch of a window's channel text at an open, on the notice line.
    void tellTextNotSwitched(const QString &channelId, int code);
    // Sets the window's level through the SDK; the SDK's result.
    int applyFluency(CPlayWndInfo *info, int nLevel);
    // Turns on the sound of a live window that plays; the SDK's result. Refused, its audio
    // flag goes: the Audio item shows what plays.
    int openLiveSound(CPlayWndInfo *info);
    // Closes every window that plays the channel for an open on its other stream, each keeping
    // what it did; the windows besides hWnd, to be opened again. Windows that wait for the
    // channel go on waiting.
    QList<void *> closeForOtherStream(CChannel *node, void *hWnd);
    // Opens each closed window again as its owner's, on the stream given (0: the one it had); the
    // windows that wait for the channel, but hWnd, wait for that stream.
    void reopenSwitchedWindows(const QList<void *> &windows, const QString &channelId, int stream,
                               void *hWnd = nullptr);
    bool showsChannel(void *hWnd, const QString &channelId) const;
    // Turns the playback sound off before another audio source starts; false when the SDK
    // refused (told), and the playback sound plays on.
    bool silencePlaybackSound();
    // The live sound a talk turned off (or a window made active meanwhile wanted), given back when
    // the talk ends; a new sound forgets it.
    struct TalkTakenSound
    {
        void *hWnd = nullptr;
        QString channelId;
        bool wish = false; // a window made active during the talk, whose sound waits for its end
        bool playback = false; // a playback window's, else a live window's
    };
    QList<TalkTakenSound> m_talkTakenSound;
    void giveBackTalkSound();
    // A live window made active, or reopened as the active one, while a talk runs.
    void soundAfterTalk(void *hWnd, const QString &channelId);
    void givePlaybackSoundBack(void *hWnd, const QString &channelId);
    void closeWaitingWindow(OfflineReconnectEntry *entry, bool keepPurpose = false);
    // Stops the window's recording and converts its file; false when the SDK refused the stop
    // (told, or handed back in refusal for the caller to tell), and the window still records.
    bool finishLocalRecord(CPlayWndInfo *info, int *refusal = nullptr);
    void endRecordingAtClose(CPlayWndInfo *info, bool logged);
    void logRecordingChange(const QString &channelId, bool started);
    CClient();
    ~CClient() override;
    void initOrganisation();
    void releaseOrganisation();
    void loadOrganizationText(const QByteArray &text);
    // What the last organisation read left out, as told; empty after a whole read.
    QString m_organisationFaultTold;
    // Reads server document type into a zeroed buffer one byte longer than its length.
    // The document's text; empty when the server holds none or the fetch failed (failed, when
    // given, tells the two apart).
    QByteArray fetchDocument(int type, bool *failed = nullptr);
    // 1 with the text of the server document, 0 when the server holds none, or a negative code
    // when the fetch failed (the size, or a copy that gives nothing).
    int fetchServerDocument(int type, QByteArray *text);
    int uploadAlarmDocument(int type);
    // The sound map to "sound.ini", a failure told; true when a sound file changed here went
    // into the file (not one left to the other program at the question).
    bool writeAlarmSounds();
    // Ticks the task entries of the tour-plan menu: the running task's, and no other.
    void checkRunningTaskEntry();
    // Ticks the whole tour-plan menu as things run: the scheduled tour and the running task.
    void showTourChecks();
    QStandardItemModel *m_treeModels[4] = {}; // slots 0, 1, 2 and 5
    CClientModelHost *m_modelHost = nullptr;

    // Members in the order the facade builds them.
    QSignalMapper *m_tourPlanMapper = nullptr;
    QActionGroup *m_tourPlanActions = nullptr;
    QTimer m_recordCheckTimer;
    QTimer m_playbackRecordCheckTimer;
    CPtzLists m_liveLists;
    // The camera each pressed PTZ button (codes 0 to 13) moves until its release.
    QHash<int, QString> m_ptzHeld;
    // Windows whose refused stop was told on the notice line, with the channel they show.
    QHash<void *, QString> m_toldStopRefusals;
    QMap<int, FenceEntry> m_fences;
    bool m_gpsBusy = false;
    QList<QPair<double, double>> m_trackPoints;
    QDateTime m_trackBegin;
    QDateTime m_trackEnd;
    QStringList m_trackDevices;
    CDeviceManager *m_deviceManager = nullptr;
    // Paging of the search by file.
    struct RecordPaging
    {
        QString channelId;
        int source = 0;
        int recordType = 0;
        QDateTime pageBegin;
        QDateTime end;
        QDateTime nextBegin;
        QList<QDateTime> earlier;
    };
    RecordPaging m_paging;
    int queryRecordPage(const QDateTime &begin);
    QString resolveSearchChannel(const QString &id, bool *ok);
    void finishPlaybackRange(CPlayWndInfo *info, int handle);
    void endFailedPlayback(CPlayWndInfo *info, int handle, int status);
    int stopWindowStream(CPlayWndInfo *info, bool keepTimes);
    bool channelHeldElsewhere(const QString &channelId, void *hWnd);
    // 0 once the window and the channel play nothing, else the code of what refused to stop.
    int makeRoomForPlayback(void *hWnd, const QString &channelId, int source);
    // The picture fetches of a window end: a running one stops, waiting ones leave the queue.
    // 0, or the code of a running fetch that would not stop (then nothing changed).
    int dropWindowPictures(void *hWnd);
    void finishDownload(int handle, bool failed);
    void startDownload(PlaybackTask *task);
    QString freeDownloadName(PlaybackTask *task, const QString &name);
    // Removes the file of a download stopped before its end (told, or at the end only logged,
    // when it stays).
    void dropPartialDownload(const QString &file, bool tell = true);
    // Stops every running download to a file; the files of those that had not ended.
    QStringList stopRunningDownloads();
    QList<RecordSearchResult *> m_recordResults;
    TableModel m_recordModel;
    TableModel m_downloadModel;
    int m_timerId = 0;
    bool m_downloading = false;
    XMLAlarmGlobal m_alarmGlobal;
    XMLAlarmEnable m_alarmEnable;
    XMLAlarmLink m_alarmLink;
    XMLAlarmGlobal m_appliedAlarmGlobal;
    XMLAlarmEnable m_appliedAlarmEnable;
    XMLAlarmLink m_appliedAlarmLink;
    // Reads the fetched text of an alarm document into the page's document, or only into the
    // applied one while the page's edits are held; 0 when read whole.
    int takeAlarmDocument(int type, const QByteArray &text, bool appliedOnly);
    void copyAppliedAlarmDocument(int type);
    // The server's copies as this program last read or stored them: what the page's edits were
    // made on. An upload puts the edits onto the server's copy of that moment.
    XMLAlarmGlobal m_baseAlarmGlobal;
    XMLAlarmEnable m_baseAlarmEnable;
    XMLAlarmLink m_baseAlarmLink;
    bool m_alarmDocumentRead[3] = {false, false, false}; // AlarmGlobal, AlarmEnable, AlarmLink
    // Result of each document's last load: 0 read, a negative code, 1 not loaded yet.
    int m_alarmReadCode[3] = {1, 1, 1};
    bool m_alarmDocumentsHeld = false;
    bool m_alarmLoadWaiting = false;
    XMLAlarmSchemeParser m_alarmScheme;
    QMap<int, QString> m_alarmSounds;
    QMap<int, QString> m_appliedAlarmSounds;
    XMLMonitorScheme m_monitorScheme;
    bool m_monitorSchemeRead = true;
    int m_monitorReadCode = 1; // as m_alarmReadCode
    CXmlDecoderPreProgramManager m_preProgramManager;
    bool m_preProgramRead = false;
    QByteArray m_basePreProgramText; // the print of the pre-programs as read or last stored
    QByteArray m_baseMonitorText; // the MonitorScheme text as read or last stored
    // A refused e-map fetch was told on the notice line; told again only after one went through.
    bool m_emapRefusalTold = false;
    void tellEmapNotFetched(int code);
    CXmlCameraLayoutManager m_cameraLayoutManager;
    LocalSettings m_localSettings;
    mutable QMutex m_serverLoginMutex;
    ServerLogin m_serverLogin; // under m_serverLoginMutex
    QString m_timeFormat;
    CClientPrivate *m_private = nullptr;
    int m_convertPollMs = 20;
    int m_convertMaxPolls = 1000;
    // The MP4 name that could not be made, else empty (converting, or no conversion asked for).
    QString convertRecording(const QString &file);
    // Starts the SDK's conversion of a finished file and returns the SDK's answer (the job, 1 or
    // more, when it started). Nothing waits for it: the timer follows the job, and its end (the
    // download's row, a failure told) is shown when it comes. taskId: the download's, else 0.
    int startConversion(const QString &source, const QString &target, int taskId);
    struct RunningConversion
    {
        QString target;
        int taskId = 0;
    };
    // Conversions under way, by job. The end of the client waits for them before the SDK goes.
    QMap<int, RunningConversion> m_runningConversions;
    QTimer m_conversionTimer;
    void followConversions();
    void endConversion(int job, bool converted);
    // Waits, for as many polls, for the conversions under way; returns the MP4s of those still
    // running, which the SDK's clean-up cuts.
    QStringList finishConversions();
    // Sets the progress cell of the download's row (when it still has one).
    void setDownloadProgress(int taskId, int value);
    // Writes the titles; each device that refused, with its first refused code, is appended.
    int writeChannelTitles(QStandardItem *item, QList<QPair<QString, int>> *refusals);
    // A box naming a file the operator asked for that was not written.
    void tellFileNotSaved(const QString &file);
    // A box naming a recording that ran out of room and keeps what was written.
    void tellRecordingCut(const QString &file);
    void splitRecordings(const QList<CPlayWndInfo *> &records, bool playback);
    // Stops the window's recording piece while the recording goes on (its length reached, a
    // playback's range or stream ended): 0 when it ended, else the SDK's refusal, the recording
    // running on. The piece is kept as a stop keeps it, converted when the settings ask; nobody
    // waits for it, so a piece whose last pictures the disk did not take, or whose conversion the
    // SDK refused, is told on the notice line.
    int closeRecordingPiece(CPlayWndInfo *info);
    // A new file of a recording the operator started, for a window that shows its stream (also
    // paused or single frame for playback): the SDK's result, nothing told.
    int beginRecordingPiece(CPlayWndInfo *info, bool playback);
    // A recording that could not go on in its next file: the window says why, the notice line
    // names the channel.
    void tellPieceNotStarted(CPlayWndInfo *info, int code, bool playback);
    // A live recording picked in the reconnect countdown whose first file cannot start.
    void tellRecordingNotBegun(CPlayWndInfo *info, int code);
    // A playback window's recording ends with its stream (the last range, a stop the operator
    // did not ask of the recording): the file closed, and the notice line says so unless the
    // caller tells it later. False when nothing was recording or the SDK refused the stop.
    bool endPlaybackRecording(CPlayWndInfo *info, bool tell = true);
    void tellPlaybackRecordingEnded(const QString &channelId);
};
