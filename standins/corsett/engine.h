#pragma once

#include <map>
#include <memory>
#include <vector>
// State of the SDK stand-in: the demo management server, the session, the streams, the
// call log and the thread from which every callback is delivered.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "corsett.h"
#include "corsett_control.h"

class QJsonArray;
class QThread;
class QThreadPool;
class QTimer;

class DecoderStandin;

namespace corsett {

class WindowPainter;
class H264Writer;
struct Download;
struct ThreadRun;

// Size of the test picture of a channel.
constexpr int kTestPictureWidth = 352;
constexpr int kTestPictureHeight = 288;

struct DemoUser
{
    QString name;
    QString password;
    int result = 0;          // forced login result (negative), 0 for a normal login
    QString rights;          // replaces every device's rights when set
};

struct DemoChannel
{
    QString id;
    QString deviceId;
    QString title;
    int number = 0;          // from 0
    bool alarmInput = false;
};

struct DemoDevice
{
    QString id;
    QString title;
    QStringList channels;    // ids, by number
    QMap<int, QSet<int>> rightChannels; // right code -> channel numbers from 0
    QSet<int> rights;        // right codes present
};

struct Span
{
    QTime begin;
    QTime end;
};


struct Stream
{
    int handle = 0;
    quint64 opened = 0; // order of opening, whatever handle the stream got
    QString channelId;
    QString deviceId;
    QString title;
    quintptr window = 0;
    int streamNo = 1;
    bool playback = false;
    P_Client_FrameCallBack frameCb = nullptr;
    P_Client_InfoFrameCallBack infoCb = nullptr;
    P_Client_ProgressCallBack progressCb = nullptr;
    void *progressUser = nullptr;
    // Time playback with nFlag 3: blocks of stream data instead of pictures.
    P_Client_PlaybackDataCallBack dataCb = nullptr;
    void *dataUser = nullptr;
    int blocksDelivered = 0;
    QDateTime position;      // playback position
    QDateTime end;
    QDateTime begin;
    int state = 2;
    int framesDelivered = 0;
    int framesDrawn = 0;
    int tick = 0;
    bool active = true;
    bool recording = false;
    bool recordEnded = false; // the recording ended by itself and was not stopped since
    QString recordPath;
    std::shared_ptr<H264Writer> recorder; // local recording: the stream's pictures as H.264
    int speed = 0;           // playback control: steps faster (+) or slower (-)
    bool paused = false;
    int recordType = 0;
    int source = 0;
    QImage lastImage;
    QTimer *timer = nullptr; // lives on the stand-in thread
};

class Engine
{
public:
    static Engine &instance();
    ~Engine();

    QMutex mutex{QMutex::Recursive};

    // --- call log and scripted results
    bool takeScripted(const char *function, int *result);
    int record(const char *function, const QStringList &args, int result);
    void scriptResult(const QString &function, int result);
    QList<CorsettControl::Call> calls() const;
    void clearCalls();

    // --- demo data
    QString demoDir() const;
    void setDemoDir(const QString &dir);
    // Back to the demo data as shipped, the uploaded documents unread; `restart` reads them
    // back, as a new start of the program does (unless CORSETT_DEMO_RESET is 1).
    void reset(bool restart = false);
    // The handle the next stream opened gets.
    void setNextHandle(int handle)
    {
        QMutexLocker lock(&mutex);
        if (handle > 0)
            m_nextHandle = handle;
    }

    // Uploaded server documents and changed passwords, kept in the user's data folder for every
    // program of the machine (documentstore.cpp). Mutex held.
    static QString documentStoreDir();
    bool storeDocument(int type, const QByteArray &text);
    // Reads the kept documents and passwords that were written (by any program) since this one
    // last read or wrote them; one no longer kept is the shipped one again.
    void readStoreChanges();
    // The kept files as they stand now are not read (a test's reset); later writes are.
    void skipStoreAsItStands();
    static void forgetStoredDocuments();
    static bool resetAtStart();
    // Changed passwords, kept beside the documents (and forgotten with them).
    bool storePassword(const QString &userName, const QString &password);

    // --- callbacks
    void setMessageCallBack(P_Client_MessageCallBack cb, void *user);
    void setAlarmCallBack(P_Client_AlarmCallBack cb, void *user);
    void setGpsCallBack(P_Client_GpsCallBack cb, void *user);
    void setLogCallBack(P_Client_LogCallBack cb, void *user);
    void cleanup();

    // Delivery, on the stand-in thread only.
    void deliverMessage(int type, int param, const QByteArray &text, int value,
                        const QByteArray &data, quintptr dataPointer = 0);
    void deliverAlarm(int type, const QByteArray &deviceId, int channel, int state, int param);
    void deliverGps(const QByteArray &deviceId, int type, const QByteArray &data);
    void deliverLog(const QByteArray &text);
    bool beginDelivery();    // false when cleaned up; counts

    // The stand-in's thread, once its loop and objects are gone, takes ms more to end (as on a
    // loaded machine); control.cpp.
    static void holdThreadEnd(int ms);
    // Runs fn on the stand-in thread, after delayMs.
    void post(std::function<void()> fn, int delayMs = 0);

    // --- session
    int login(const QString &address, uint32_t port, const QString &user, const QString &password);
    bool loggedIn() const { return m_loggedIn; }
    QString user() const { return m_user; }
    int sessionCheck() const;
    int changePassword(const QString &user, const QString &oldPassword, const QString &newPassword); // 0, or the failure code of a call that needs the server
    bool linkUp() const { return m_linkUp; }
    void setServerLink(bool up);
    void setDeviceOnline(const QString &deviceId, bool online);
    // The live streams of the device (of its channel number from 0, or all for -1) break; the
    // device stays online.
    void breakLiveStreams(const QString &deviceId, int channel);

    const DemoDevice *device(const QString &id) const;
    const DemoChannel *channel(const QString &id) const;
    bool deviceOnline(const QString &id) const;
    bool channelOnline(const QString &id) const;
    bool hasRight(const QString &deviceId, int code, int channelNumber) const;
    QByteArray organization() const { return m_orgDocument; }
    QString serverVersion() const { return m_version; }

    QMap<int, QByteArray> documents;
    QMap<QString, QByteArray> configBlocks;
    // Answers for the next reads of a block (by configKey): the result alone, no byte given.
    QMap<QString, QList<int>> configReadAnswers;
    QMap<int, QList<int>> documentCopyAnswers; // by document type: the next copies' results
    QMap<QString, QList<int>> presets;
    QMap<QString, QByteArray> cruises;
    QMap<QString, QList<QPair<double, double>>> gpsTracks;
    QMap<int, P_Client_FenceInfo> fences;       // kept as the records the SDK hands out
    QMap<QString, QList<int>> deviceFences;     // fences assigned to a device
    QString mtsAddress;
    int mtsPort = 0;
    QList<Span> dailyRecordings;
    QMap<QString, QList<Span>> channelRecordings;
    QSet<QString> gpsSubscribed;
    QMap<int, QString> talks; // handle -> device
    int nextTalk = 1;
    int nextJob = 1;
    QMap<int, QString> conversions;
    // Conversions a test holds: begun (part of the MP4 written), not ended. Job to its files.
    bool conversionsHeld = false;
    QMap<int, QPair<QString, QString>> heldConversions;
    QSet<int> failedConversions;
    // Conversions under way on the encoders' thread (the demo's pace): job to its end.
    struct RunningConversion
    {
        QString target;
        qint64 startedMs = 0;  // on the engine's clock
        qint64 paceMs = 0;     // how long it takes in all
        bool ended = false;
        int result = 0;        // of the muxing, once ended
    };
    QMap<int, RunningConversion> runningConversions;
    qint64 engineMs() const;
    // Starts the conversion on the encoders' thread; the job. Mutex held.
    int startConversion(const QString &source, const QString &target);
    // Progress of a conversion under way: 0 to 99, then its end (moved to conversions or
    // failedConversions). Mutex held; false for a job not under way.
    bool conversionProgress(int job, int *progress);
    bool scheduleEnabled() const { return m_scheduleEnabled; }
    bool convertToMp4 = false;
    int option = 0;

    // Recording catalogue: explicit lists set by tests (key "channel/source"), else made from
    // the daily spans in pieces of these lengths (minutes) per source.
    QMap<QString, QList<CorsettControl::RecordEntry>> recordCatalogues;
    int catalogueMinutes[2] = {2, 10}; // platform, device
    QMap<int, QList<CorsettControl::RecordEntry>> recordQueries; // open queries
    int nextQuery = 1;
    QMap<int, Download *> downloads;
    int nextDownload = 1;
    int downloadStepMs = 100;
    int downloadPercentStep = 10;
    QList<CorsettControl::RecordEntry> recordsOf(const QString &channelId, int source, int type,
                                               const QDateTime &begin, const QDateTime &end) const;
    void resetRecordings();
    // Downloads from the device's own store (source 1) break with the device: their next report
    // is the code. Mutex held.
    void breakDeviceDownloads(const QString &deviceId, int code);

    static QString configKey(int command, const QString &deviceId, int channel);
    // Device configuration blocks of the data folder ("device-config.json"); configblocks.cpp.
    void loadConfigBlocks(const QString &file);
    // The block a read is answered with: the channel's own, else the device-wide one (-1).
    QByteArray configBlockFor(int command, const QString &deviceId, int channel) const;
    void deliverPlaybackData(int handle, P_Client_PlaybackDataCallBack cb, void *user, const QString &channelId,
                             const QDateTime &time, bool paused);
    // Blocks of per-channel records (the decoders' digital channels, command 12): a channel's
    // record is its slice of the device's whole block; a write of one record lands there too.
    // The whole block is kept in the document store (documentstore.cpp), so every program of the
    // machine reads the records another wrote; a write changes the one record in the block as
    // kept. false: not kept, not changed. Mutex held.
    static int recordSizeOf(int command);
    QByteArray recordOfChannel(int command, const QString &deviceId, int channel) const;
    bool storeRecordOfChannel(int command, const QString &deviceId, int channel, const QByteArray &record);
    // Changes the device's whole block as the store keeps it now, under the store's lock, and
    // keeps it; the block in memory follows. false: not kept, nothing changed.
    bool storeRecordBlock(int command, const QString &deviceId, const std::function<void(QByteArray &)> &change);
    bool hasRecording(const QString &channelId, const QDateTime &begin, const QDateTime &end) const;

    // --- streams
    int openStream(Stream *s);     // takes ownership, returns the handle
    Stream *streamByHandle(int handle) const;
    // The stream's recording stopped taking pictures: it ends, and the client is told its file.
    void endRecording(int handle, const std::shared_ptr<H264Writer> &recorder);
    Stream *streamByWindow(quintptr window) const;
    bool stopStream(int handle);
    QList<CorsettControl::StreamInfo> streamInfos() const;
    // Pictures handed to the GUI thread and not yet taken there.
    int picturesWaiting();
    void noteDrawn(int handle);
    // One thread that encodes downloads, so that the streams' thread keeps its pace.
    QThreadPool *encoders();
    // Runs a job there.
    void encode(std::function<void()> job);
    void stopEncoders();

    bool cleanedUp() const { return m_cleanedUp; }
    int delivered() const { return m_delivered; }
    int suppressed() const { return m_suppressed; }
    void setScheduleEnabled(bool enabled);

private:
    Engine();
    void ensureThread();
    // Ends the stand-in's thread and waits for its end (at most limitMs, as at the end of the
    // application or process: a callback may hold the thread).
    void stopThread(int limitMs = -1);
    void loadDemo();
    void loadFences(const QJsonArray &list);
    void buildSession(const DemoUser &user);
    void startSchedule();
    QList<Stream *> takeStreamsLocked();
    void streamStep(int handle, int step);
    void streamTick(int handle);
    WindowPainter *painter();
    template <typename Cb>
    void setCallBack(Cb &slot, void *&userSlot, Cb cb, void *user);

    // Demo decoders of the demo data ("decoders" in server.json), by address.
    std::map<QString, std::unique_ptr<::DecoderStandin>> m_decoders;
public:
    // Decoder split (command 13) of an organisation decoder, passed on to the decoder at its
    // address: it lays its first screen out for the windows of the split mode.
    void relayDecoderSplit(const QString &decoderId, const QByteArray &record);
private:
    QMap<QString, QString> m_decoderAddresses; // organisation decoder id -> address
    void loadDecoders(const QString &dir, const QJsonArray &list);
    bool m_decodersWanted = false; // set by the first login, reset or choice of the data folder
    QString m_decoderDir;
    QJsonArray m_decoderList;

    QThread *m_thread = nullptr;  // Qt's view of the stand-in's thread, while it runs
    QObject *m_worker = nullptr;
    std::shared_ptr<ThreadRun> m_run;
    // Threads stopped from inside themselves (a clean-up in a callback), joined once ended.
    std::vector<std::shared_ptr<ThreadRun>> m_endedRuns;
    QThreadPool *m_encoders = nullptr;
    QPointer<WindowPainter> m_painter;

    P_Client_MessageCallBack m_msgCb = nullptr;
    void *m_msgUser = nullptr;
    P_Client_AlarmCallBack m_alarmCb = nullptr;
    void *m_alarmUser = nullptr;
    P_Client_GpsCallBack m_gpsCb = nullptr;
    void *m_gpsUser = nullptr;
    P_Client_LogCallBack m_logCb = nullptr;
    void *m_logUser = nullptr;
    bool m_cleanedUp = false;
    int m_delivered = 0;
    int m_suppressed = 0;

    QList<CorsettControl::Call> m_calls;
    QHash<QString, QList<int>> m_scripts;

    QString m_demoDir;
    bool m_readStore = true;    // uploaded documents replace the shipped ones when loading
    QMap<int, QByteArray> m_shippedDocuments;
    QMap<QString, QByteArray> m_shippedRecordBlocks; // the data folder's per-channel record blocks
    QMap<QString, QString> m_shippedPasswords; // by user name
    QMap<QString, QString> m_storeSeen;        // kept file -> its mark when last read or written
    // Record blocks as a test's reset found them kept (their marks): not read, and not the
    // ground of a write either, until another write changes them.
    QMap<QString, QString> m_storeSkipped;
    QString m_version;
    QStringList m_addresses;
    uint32_t m_port = 0;
    QList<DemoUser> m_users;
    QByteArray m_orgSource;     // UTF-8 text of the organisation file
    QByteArray m_orgDocument;   // GB18030 document of the session
    QSet<QString> m_offlineDevices;
    QSet<QString> m_offlineChannels;
    QMap<QString, DemoDevice> m_devices;
    QMap<QString, DemoChannel> m_channels;
    QByteArray m_schedule;
    int m_scheduleGeneration = 0;
    bool m_scheduleEnabled = true;

    bool m_loggedIn = false;
    QString m_user;
    bool m_linkUp = true;

    QMap<int, Stream *> m_streams;
    quint64 m_streamsOpened = 0;
    int m_nextHandle = 1;
};

// Native window handle of a pointer argument.
inline quintptr windowOf(const void *hWnd)
{
    return reinterpret_cast<quintptr>(hWnd);
}

// Bounded text of a caller's zero-terminated string.
QByteArray boundedBytes(const char *text, int max = 4096);
QString argText(const char *text);
QString argPtr(const void *p);
QString argNumber(qint64 v);
// Date and time of a caller's {year, month, day, hour, minute, second}, a reading of the local
// clock. A reading the clock skips (the hour lost in spring) is the first moment after the gap;
// one it gives twice (the hour repeated when it goes back) is the earlier moment, or the first
// not before notBefore where one is given (the end of a range, given its begin).
QDateTime dateTimeOf(const int32_t v[6], const QDateTime &notBefore = QDateTime());
// A caller's begin and end: the end is the first moment of its reading not before the begin.
QPair<QDateTime, QDateTime> rangeOf(const int32_t begin[6], const int32_t end[6]);

// Test picture of a stream at a tick, and its YUV 4:2:0 planes.
QImage testPicture(const QString &title, const QString &channelId, const QDateTime &time, int tick,
                   bool playback);
QByteArray toI420(const QImage &image);
// Background colour of a channel's test picture.
QColor testPictureColor(const QString &channelId);

} // namespace corsett
