#pragma once
// The TV-wall side of the playback window: the wall view of the matrix device named last in the
// device list file, and recordings played by time into its windows. Each wall window's blocks
// reach the decoder through the cell's data callback; the window keeps the play handle of every
// wall window it plays into, moves on through a window's ranges, and stops what runs when the
// device goes away or its layout changes. The playback window owns one and drives it through
// these slots; the time line of the wall is the playback window's, reached through the signals.
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>

class CChildFrame;
class CMatrixDevice;
class CMatrixWnd;
class QWidget;

class CWallPlayback : public QObject
{
    Q_OBJECT
public:
    using Range = QPair<QDateTime, QDateTime>;

    explicit CWallPlayback(QWidget *viewParent, QObject *parent = nullptr);
    ~CWallPlayback() override;

    CMatrixWnd *view() const { return m_view; }
    // Stops every wall playback, then rebuilds the wall (showing the playback window).
    bool reloadWall();
    QString matrixDeviceId() const { return m_deviceId; }

    // Reads the device list file and loads the wall of its last device. False when the file
    // cannot be read: the playback window then stays in local mode.
    bool enterWall();

    // Plays the checked ranges of one channel into the current wall window (the file list's
    // checked rows; kind is the node kind of row 0).
    void playCheckedFiles(const QString &channelId, int kind, const QList<Range> &checked, int source, int recType);
    // Plays a searched range into the current wall window; searchResult is what the record search
    // answered (the number of recordings found, 0 for none; below 0 the server's refusal;
    // CClient::kSearchNotRun: not searched, told already), found the ranges it put on the wall
    // time line.
    void playByTime(const QString &channelId, int kind, const QDateTime &begin, const QDateTime &end,
                    int searchResult, const QList<Range> &found, int source, int recType);

    // The current wall window when it may take a recording; a busy one shows the notice and
    // gives null, as does a wall without a current window.
    CChildFrame *freeCurrentWindow();
    // The channel is played or downloaded elsewhere: nothing of it starts on the wall, and the
    // window says so.
    bool channelBusy(CChildFrame *cell, const QString &channelId);

    int wallHandle(CChildFrame *cell) const { return m_matrixHandles.value(cell, -1); }
    QMap<CChildFrame *, int> handles() const { return m_matrixHandles; }

    // The SDK's end callback of a wall playback: the user value is this object.
    static void wallPlaybackEndCallback(int32_t handle, int32_t code, void *user);

public slots:
    void onActiveMatrixWnd(void *cell);
    void onSetMatrixPlayPos(int row, QDateTime time);
    void onMatrixCommanded(int command);
    void onMatrixPlaybackEnd(long handle, int code);
    void onCloseMatrixPlayByWnd(int number);
    void onCloseMatrixPlay(void *cell);
    void onCloseAllMatrixPlay();
    void onMatrixDeviceStateChanged(QString id, int state);
    // The device list changed: a wall device removed, or made anew under its id (its kind
    // changed here or by another program), took the windows' streams with its connection.
    void followWallDevice();
    void onMatrixDeviceConfigChanged(QString id, int type, int window, int result);
    // The answer to a removal of a window's video: it stops the playback the window held when
    // the removal was asked, not one started since.
    void onVideoRemoved(QString id, int window, quint64 request, bool done);
    void updateWallTime();

signals:
    void MatrixPlaybackEnd(long handle, int code);
    // Row 0 of the wall time line.
    void timeLineCleared();
    void timeLineTimes(const QList<QPair<QDateTime, QDateTime>> &ranges);
    void timeLineHighlight(const QDateTime &begin, const QDateTime &end);
    void timeLineCurrent(const QDateTime &time);
    // The day the wall time line shows: the current wall window's.
    void timeLineDay(const QDate &day);
    void wallControlsEnabled(bool on);

private:
    int startOnWall(CChildFrame *cell, const QString &channelId, int source, int recType, const QDateTime &begin,
                const QDateTime &end);
    // mark: the last removal of a window's video queued before the operator started this
    // playback (a restart keeps the mark of its playback).
    void bindWallHandle(CChildFrame *cell, int handle, quint64 mark);
    void unbindWallHandle(CChildFrame *cell);
    // 0 when the window's playback (handle) no longer runs at the SDK, else the SDK's code.
    int stopWallPlayback(CChildFrame *cell, int handle);
    // The window whose playback runs under the handle now (not one whose playback under it
    // ended while paused: the SDK may have given the handle to another window since).
    CChildFrame *cellOfRunningHandle(int handle) const;
    // A failure, told in the notice line and, for a start, on the wall window.
    void tellFailure(CChildFrame *cell, const char *key, int code);
    // Stops every wall playback; the first refusal's code, or 0.
    int stopAllWall();
    // Drops the handle's registry entry and the window's binding; the window is stopped.
    void releaseWallHandle(CChildFrame *cell, int handle);
    void registerChannel(CChildFrame *cell, int handle);
    void forgetCellRecord(CChildFrame *cell);
    // A restart that failed: the stopped window keeps no ranges to play or show.
    void dropRanges(CChildFrame *cell);
    void highlightWallRanges(const QList<Range> &ranges);
    // The time line shows the day of the window's ranges (nothing changes for a window without
    // any).
    void showDayOf(CChildFrame *cell);
    // Starts the window's playback again at a time of one of its ranges, up to the range's end;
    // a paused window stays paused there. holdOnRefusal: a stream the decoder refuses keeps the
    // window held (paused) with its playback, as a refused resume does. False when the running
    // playback would not stop (told), which then plays on as it was.
    bool restartAt(CChildFrame *cell, int handle, const QDateTime &time, int index, const Range &range, bool paused,
                   bool holdOnRefusal = false);
    // Play on a paused window: it goes on from the last block pushed to the decoder.
    bool resumeHeld(CChildFrame *cell, int handle);
    // Asks the decoder for the window's stream of the playback just started and bound; when it
    // refuses, the playback is stopped (or, when it will not stop, kept paused) and the operator
    // told. True when the window plays.
    bool streamOpened(CChildFrame *cell, int handle);

    QPointer<CMatrixWnd> m_view;
    QString m_deviceId;
    // The registry's device of the wall, whose connection the windows' streams are asked on.
    QPointer<CMatrixDevice> m_wallDevice;
    QMap<CChildFrame *, int> m_matrixHandles;
    QMap<CChildFrame *, quint64> m_removalMarks; // beside each entry of m_matrixHandles
    // Windows whose playback reached its range's end while paused: the window keeps its
    // handle, and nothing of it runs at the SDK any more.
    QSet<CChildFrame *> m_endedWhilePaused;
};
