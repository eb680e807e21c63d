#pragma once
// Play state of one video window: what it shows, with which handle, and its two watchdogs
// (reconnect countdown after a broken live stream, offline watch after the device went away).
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRect>
#include <QString>

struct OfflineReconnectEntry;
struct ChannelVideoAdjust;

// A window remembered for reopening.
struct WndVideoRecord
{
    void *hWnd = nullptr;
    QString channelId;
    int stream = 1;
    int openType = 1; // who opened it: it comes back as theirs
};

// A picture setting (brightness, contrast, saturation, hue) given to a window's stream.
struct PictureColour
{
    bool set = false;
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;
};

// What a live window was doing, kept through a close and reopen that the program makes by
// itself (broken stream, device gone and back, server link lost, a stream switch): its owner,
// an alarm video's open time and stay, recording, sound, fluency, picture, zoom and channel text.
struct WndPurpose
{
    bool valid = false;
    QString channelId;
    int stream = 1;
    int openType = 0;
    int openTime = 0;
    int stayTime = 0;
    bool recording = false;
    bool recordingFile = false; // a file of the recording was written (not only one picked to begin)
    bool sound = false;   // its audio flag
    bool soundOn = false; // it was the window whose sound played
    int volume = 100;
    int fluency = -1;
    PictureColour colour;
    bool localRange = false;
    QRect zoom; // a playback's zoom rectangle, given to its next stream
    bool osd = false;
    bool osdKnown = true; // false: a switch of the text was refused, what it showed is not known
};

using PlaySegment = QPair<QDateTime, QDateTime>;

// Status of a playback: the ordered record segments of a time playback, the current one,
// speed, position and a pending seek. For downloads (_mode 3 and 4) it is the task record that
// the registry keeps by handle.
class PlaySegmentList
{
public:
    PlaySegmentList();
    PlaySegmentList(const PlaySegmentList &other) = default;
    PlaySegmentList &operator=(const PlaySegmentList &other) = default;
    ~PlaySegmentList() = default;

    void reset();
    void resetSpeed();
    // Copies the playback state but keeps this list's own _picIndex and _count.
    void assign(PlaySegmentList other);
    void insertSorted(const PlaySegment &segment);
    QList<PlaySegment> segments() const { return _segments; }
    void setSegments(const QList<PlaySegment> &list) { _segments = list; }
    void clearSegments() { _segments.clear(); }
    int count() const { return _segments.size(); }
    // Moves to the following segment; the caller checks isLast() first.
    PlaySegment next();
    bool isLast() const { return _current + 1 == _segments.size(); }
    void setCurrent(const PlaySegment &segment);

    int _state = 0;
    int _mode = 0;
    int _speed = 0;
    int _handle = 0;
    int _recordType = 0;
    int _source = 0;
    int _picIndex = 0;
    int _count = 0;
    QDateTime _timePos;
    QDateTime _seekPos;
    QList<PlaySegment> _segments;
    int _current = 0;
};

// What the play-window records report to the screens that show their windows: a grid
// connects once and acts on its own windows.
class CPlayWndReports : public QObject
{
    Q_OBJECT
public:
    static CPlayWndReports *instance();

signals:
    // A window's local zoom tick changed, whatever changed it (the menu, a close, a reopen).
    void localRangeChanged(void *hWnd, bool on);
    // A record's own text for its window (its countdown, its device offline and waited for):
    // the facade hands it on as any other window text, to whichever screen shows the window.
    void windowText(void *hWnd, const QString &text);
};

class CPlayWndInfo : public QObject
{
    Q_OBJECT
public:
    explicit CPlayWndInfo(int wndNo);
    ~CPlayWndInfo() override;

    // The space of m_rcLocalRange: the whole picture is 0, 0 to ZoomSpace, ZoomSpace.
    static constexpr int ZoomSpace = 8192;

    void clear();
    // The window goes on to a new stream of its list: normal speed, unzoomed; its recording and
    // sound are the facade's to carry.
    void resetPlayback();
    // The local zoom tick; the window's surface selects a rectangle while it is on.
    void setLocalRange(bool on);
    // A new stream starts unzoomed: the tick off and the rectangle of the one before forgotten.
    void forgetZoom();
    void copyFrom(const CPlayWndInfo &other);
    void setColor(int brightness, int contrast, int saturation, int hue);
    // May be called from any thread: the countdown starts on the record's own thread.
    void requestReconnect();
    void requestDisconnect(OfflineReconnectEntry *entry);
    void setWaitingData();
    // Ends a running offline watch and lets go of its entry, without reopening anything (the
    // window was closed or given other video); false when none ran.
    bool endOfflineWatch();

    bool isReconnecting() const { return m_nReconnectTimer != 0; }
    // In its reconnect countdown or waiting for its offline device.
    bool isWaiting() const { return m_nState == 5 || m_nState == 6; }
    // What the window does now; for a window that waits for its device, what it did before.
    WndPurpose purpose() const;
    bool isOfflineWatching() const { return m_nOfflineTimer != 0; }
    // The channel whose offline device the window waits for, else empty.
    QString waitedChannel() const;
    // Plays, or waits to play its channel again: not free for other video.
    bool inUse() const { return m_nPlayHandle != 0 || isWaiting() || m_pOfflineEntry; }
    // Closed by the program to be opened again with what it did (the server link lost): no
    // stream and no watch, but its owner's until its reopen or a close.
    bool keptForReopen() const { return m_kept.valid && m_nPlayHandle == 0 && m_nState == 0 && !m_pOfflineEntry; }

    // Step lengths of the two watchdogs and how often their timers look at the clock.
    void setReconnectInterval(int ms) { m_reconnectIntervalMs = ms; }
    void setOfflineInterval(int ms) { m_offlineIntervalMs = ms; }
    void setPollInterval(int ms) { m_pollIntervalMs = ms; }
    // Poll interval for records made from now on (0: poll once per step).
    static void setDefaultPollInterval(int ms);

    void *m_hWnd = nullptr;
    int m_nWndNo = 0;
    int m_nState = 0;
    int m_nPlayKind = 0;
    int m_nOpenType = 0;
    int m_nStream = 1;
    int m_nFluency = -1;
    // A level the program gave back to the window's stream that the SDK refused: the window
    // keeps it (given back at the next open, written with the layout) until one is applied.
    int m_nFluencyDue = -1;
    bool m_bReconnect = false;
    int m_nReconnectTimer = 0;
    int m_nReconnectCount = 0;
    int m_nOfflineTimer = 0;
    int m_nOfflineCount = 0;
    QString m_strNote;
    QString m_strChannelId;
    ChannelVideoAdjust *m_pChannelLive = nullptr;
    int m_nPlayHandle = 0;
    // One number per live stream bound to the window in this run: the SDK may give a closed
    // stream's handle again to a new one.
    quint64 m_nLiveBind = 0;
    int m_nShowMode = 0;
    QList<WndVideoRecord> m_listSameChannel;
    bool m_bLocalRange = false; // changed through setLocalRange, which the surface follows
    QRect m_rcLocalRange; // zoom rectangle in the ZoomSpace square; kept by clear()
    bool m_bRecording = false;
    // A recording whose piece ended while the window had no stream to record (its reconnect
    // countdown): its next piece begins when the window plays again.
    bool m_bRecordingDue = false;
    // The due recording was picked in the countdown: no file of it has been written yet.
    bool m_bRecordingDueUnbegun = false;
    // The steady clock's tick at which the recording's current piece began: a piece lasts
    // RecordSize seconds whatever is done to the wall clock meanwhile.
    qint64 m_recordStartTick = 0;
    bool m_bSound = false;
    // In its reconnect countdown, made the active window with its audio flag: its sound plays
    // when the stream is opened again (none can play before).
    bool m_bSoundDue = false;
    int m_nVolume = 100;
    bool m_bOsd = false;
    // False after a refused switch of the text at an open: what the window shows is not known.
    bool m_bOsdKnown = true;
    // The picture the colour panel gave the window's stream (set or not as a default): a stream
    // the program opens again by itself gets it back. One the SDK refused at that reopen stays,
    // to be tried at the next.
    PictureColour m_shownColour;
    bool m_bColorSet = false;
    int m_nBrightness = 64;
    int m_nContrast = 64;
    int m_nSaturation = 64;
    int m_nHue = 64;
    PlaySegmentList pbs;
    QString m_strRecordFile;
    QDateTime m_timeBegin;
    QDateTime m_timeEnd;
    int m_nOpenTime = 0;
    int m_nStayTime = 0;
    bool m_bStayOver = true;
    QList<QPair<QString, int>> m_listAlarmQueue;
    OfflineReconnectEntry *m_pOfflineEntry = nullptr;
    // Kept by clear(): what the window did before the program closed it to open it again.
    WndPurpose m_kept;

signals:
    void wndMessage(void *hWnd, const QString &text);
    void toReconnect();
    void toDisconnect();
    void offlineReconnection(const QString &channelId);

private slots:
    void onStartReconnect();
    void onDisconnect();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void reconnectStep();
    void offlineStep();
    void stopReconnectTimer();
    void stopOfflineTimer();
    void releaseOfflineEntry();
    int pollInterval(int stepMs) const;
    void showText(const QString &key, const QString &arg = QString());

    int m_reconnectIntervalMs = 1000;
    int m_offlineIntervalMs = 1500;
    int m_pollIntervalMs = 0;
    qint64 m_reconnectNextMs = 0;
    qint64 m_offlineNextMs = 0;
};
