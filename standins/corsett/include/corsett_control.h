#pragma once
// Control interface of the SDK stand-in, for tests and the demo server's schedule.
// The program itself never includes this header.
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "corsett.h"

namespace CorsettControl {

struct Call
{
    QString function;      // e.g. "P_Client_Login"
    QStringList args;      // arguments as text, in order
    int result = 0;
};

struct StreamInfo
{
    int handle = 0;
    QString channelId;
    quintptr window = 0;
    bool playback = false;
    int state = 0;         // last state sent: 2, 3, 4, 0 opened, or an error code
    int framesDelivered = 0;
    int framesDrawn = 0;
    int blocksDelivered = 0; // playback with a stream data callback
};

// One recording of the catalogue.
struct RecordEntry
{
    QDateTime begin;
    QDateTime end;
    int type = 16;
    int sizeKb = 0;
    QByteArray text;       // parts separated by '#'
    // The end as the device sends it, when six fields are given (year, month, day, hour,
    // minute, second): 24:00:00 for one that runs to the end of its day, or fields no clock
    // has. `end` still decides which queries find the recording.
    QVector<int> endFields;
};

// Reloads the demo data, logs out, forgets streams, call log and scripted results; the server
// documents are the shipped ones (those uploaded before stay in the user's data folder, unread
// until a program stores one again).
// Registered callbacks stay registered.
CORSETT_API void reset();
// Like reset(), as a new start of the program: the uploaded server documents kept in the user's
// data folder are read back in place of the shipped ones (unless CORSETT_DEMO_RESET is 1).
CORSETT_API void restart();
// Data folder: CORSETT_DEMO_DIR, else "demo-server" beside the program, else beside the library.
CORSETT_API QString demoDir();
CORSETT_API void setDemoDir(const QString &dir);

// The next stream opened gets this handle, as an SDK that gives a closed stream's handle again.
CORSETT_API void setNextStreamHandle(int handle);

// The next call of the function returns the result instead of doing its work.
CORSETT_API void scriptResult(const QString &function, int result);

// The next read of that configuration block (P_Client_GetDeviceConfig) returns the result and
// gives no byte: neither the buffer nor the returned length is written. Reads of other blocks
// answer as ever.
CORSETT_API void scriptConfigRead(int command, const QString &deviceId, int channel, int result);

// The next copy of that server document (P_Client_GetServerDocument with a buffer) returns the
// result and writes no byte; its length query answers as ever.
CORSETT_API void scriptDocumentCopy(int type, int result);

// Events delivered from the stand-in's own thread. A stream's state (types 8 and 9) carries
// the window given, or else the window of the stream that holds the handle when it is pushed.
CORSETT_API void pushMessage(int type, int param, const QByteArray &text, int value,
                             const QByteArray &data, const void *window = nullptr);
CORSETT_API void pushAlarm(int type, const QString &deviceId, int channel, int state, int param);
CORSETT_API void pushGps(const QString &deviceId, int type, const QByteArray &data);
CORSETT_API void pushLog(const QByteArray &text);

// Device state: takes the device's streams down when it goes offline; reports the change.
CORSETT_API void setDeviceOnline(const QString &deviceId, bool online);
// Server link: reports the change; while down, calls fail with -601 and login with -6.
CORSETT_API void setServerLink(bool up);
CORSETT_API bool serverLinkUp();

CORSETT_API QList<Call> calls();
CORSETT_API QList<Call> calls(const QString &function);
CORSETT_API void clearCalls();

CORSETT_API QList<StreamInfo> streams();
// Pictures of the streams handed to the GUI thread to be drawn there and not yet taken (at most
// one a window: a newer picture replaces the one that waits).
CORSETT_API int picturesWaiting();
CORSETT_API bool loggedIn();
CORSETT_API QString loggedInUser();
// Clean-up (ordinal 2) ran and no callback is registered since.
CORSETT_API bool cleanedUp();
// Callbacks delivered so far (all kinds), and those held back because the SDK was cleaned up.
CORSETT_API int callbacksDelivered();
CORSETT_API int callbacksSuppressed();
// Server document and configuration block as the stand-in holds them.
CORSETT_API QByteArray document(int type);
CORSETT_API QByteArray configBlock(int command, const QString &deviceId, int channel);
// Fences as the server keeps them: a record set here is handed out as it is, bad counts included.
CORSETT_API void setFence(const P_Client_FenceInfo &record);
CORSETT_API bool fence(int fenceId, P_Client_FenceInfo *record);
CORSETT_API void removeFence(int fenceId);
CORSETT_API QList<int> fencesOfDevice(const QString &deviceId);
// The GPS track (longitude, latitude) the device answers command 11 with.
CORSETT_API void setGpsTrack(const QString &deviceId, const QList<QPair<double, double>> &points);
// Background colour of the test picture of a channel.
CORSETT_API QColor testPictureColor(const QString &channelId);
// Starts or stops the demo schedule (started by a login when the data folder has one).
CORSETT_API void setScheduleEnabled(bool enabled);
// The stand-in's thread, once its loop and objects are gone, takes ms more to end, as on a
// loaded machine. Does not make the stand-in.
CORSETT_API void holdThreadEnd(int ms);


// Alarm history answered by P_Client_QueryAlarm: loaded from "alarmhistory.json" of the data
// folder on first use; tests replace it. Times are seconds since 1970 (UTC).
CORSETT_API void clearAlarmHistory();
CORSETT_API void addAlarmHistory(const QString &deviceId, int channel, int alarmType,
                                 const QVector<qint64> &times);
CORSETT_API void reloadAlarmHistory();
// The server's now for its alarm history: the day of the series, and no alarm after it is
// reported. An invalid time gives the system clock back.
CORSETT_API void setAlarmHistoryNow(const QDateTime &now);
// The text of the next reply, as it is (JSON or not), before any history is looked at.
CORSETT_API void scriptAlarmReply(const QByteArray &text);
// Reply texts handed out and not yet given back.
CORSETT_API int outstandingAlarmReplies();
// The web ports P_Client_GetWebPort answers with (8088 and 18088 until set).
CORSETT_API void setWebPorts(int webPort, int dmzPort);

// Recordings of a channel for a source (0 platform, 1 device), ordered by begin; they replace
// the catalogue made from the daily spans. An empty list restores it.
CORSETT_API void setRecordCatalogue(const QString &channelId, int source,
                                    const QList<RecordEntry> &records);
// Downloads move by `percent` every `stepMs` milliseconds.
CORSETT_API void setDownloadPace(int stepMs, int percent);
// The next download started gets this handle, as an SDK that gives an ended download's handle again.
CORSETT_API void setNextDownloadHandle(int handle);
// The download's next report is a failure (-1).
CORSETT_API void failDownload(int handle);
// Handles of the downloads still running.
CORSETT_API QList<int> downloads();
// MP4 conversions started while held stay under way (progress 50, half the MP4 written) until
// released, when they end whole, or failed (the part written stays). The SDK's clean-up cuts
// those still held.
CORSETT_API void holdConversions(bool held);
CORSETT_API void failConversion(int job);
CORSETT_API QList<int> heldConversions();
// The playback of the handle reaches the end of its range at its next frame.
CORSETT_API void finishPlayback(int handle);
// Speed steps and pause state of a playback.
CORSETT_API int playbackSpeed(int handle);
CORSETT_API bool playbackPaused(int handle);

} // namespace CorsettControl
