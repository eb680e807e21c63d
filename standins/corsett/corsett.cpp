// The SDK functions of the stand-in. Every call is logged with its arguments; a scripted
// result replaces the next call's work.
#include "corsett.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>
#include <cstring>
#include <memory>

#include "cruiseedit.h"
#include "engine.h"
#include "h264writer.h"
#include "scriptedcall.h"

using corsett::argPtr;
using corsett::argNumber;
using corsett::argText;
using corsett::boundedBytes;
using corsett::dateTimeOf;
using corsett::rangeOf;
using corsett::Engine;
using corsett::Stream;

namespace {

// A file name as the SDK hands it to the file system: the bytes name the file.
QString localPath(const char *path)
{
    // Reads at most 4096 bytes and decodes them with QFile::decodeName, so the result matches the
    // file name the bytes stand for on this system.
    return QFile::decodeName(boundedBytes(path, 4096));
}

// A text for the server (user names, passwords), which reads GB18030.
QString serverText(const char *text)
{
    // Reads at most 256 bytes and decodes them as GB18030 whatever the local codec is.
    return QTextCodec::codecForName("GB18030")->toUnicode(boundedBytes(text, 256));
}

// Copies at most size bytes of text (with its terminating zero when there is room).
int copyOut(const QByteArray &text, char *buffer, int size)
{
    // n is min(size, length + 1), so the zero is written only when it fits. Example: "abc" into
    // size 10 gives 3 bytes plus a zero and returns 4. Into size 2 it gives "ab" with no zero and
    // returns 2. A size of 0 or less writes nothing and returns 0.
    const int n = qMin(size, text.size() + 1);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, text.constData(), size_t(qMin(n, text.size())));
    if (n > text.size())
        buffer[text.size()] = '\0';
    return n;
}

// The SDK's own id of a channel or device given as text; empty when unknown.
QString knownId(Engine &e, const char *id)
{
    // The id is cut at P_CLIENT_ID_LEN bytes and decoded as local 8-bit. It is accepted when it
    // names either a channel or a device.
    const QString s = QString::fromLocal8Bit(boundedBytes(id, P_CLIENT_ID_LEN));
    if (e.channel(s) || e.device(s))
        return s;
    return QString();
}

} // namespace

// Uses the e that SCRIPTED puts in scope. A non-zero sessionCheck result ends the call with that
// code, before any argument is looked at.
#define NEED_SESSION(name)                                         \
    if (int bad = e.sessionCheck())                                \
        DONE(name, bad)

extern "C" {

// ---- connection ------------------------------------------------------------------------

int32_t P_Client_SetMessageCallBack(P_Client_MessageCallBack cb, void *pUser)
{
    // The four callback setters have no session check, so callbacks can be registered before
    // login.
    SCRIPTED("P_Client_SetMessageCallBack", (QStringList{argPtr(reinterpret_cast<void *>(cb)), argPtr(pUser)}));
    e.setMessageCallBack(cb, pUser);
    DONE("P_Client_SetMessageCallBack", 0);
}

int32_t P_Client_SetAlarmCallBack(P_Client_AlarmCallBack cb, void *pUser)
{
    SCRIPTED("P_Client_SetAlarmCallBack", (QStringList{argPtr(reinterpret_cast<void *>(cb)), argPtr(pUser)}));
    e.setAlarmCallBack(cb, pUser);
    DONE("P_Client_SetAlarmCallBack", 0);
}

int32_t P_Client_SetGpsCallBack(P_Client_GpsCallBack cb, void *pUser)
{
    SCRIPTED("P_Client_SetGpsCallBack", (QStringList{argPtr(reinterpret_cast<void *>(cb)), argPtr(pUser)}));
    e.setGpsCallBack(cb, pUser);
    DONE("P_Client_SetGpsCallBack", 0);
}

int32_t P_Client_SetLogCallBack(P_Client_LogCallBack cb, void *pUser)
{
    SCRIPTED("P_Client_SetLogCallBack", (QStringList{argPtr(reinterpret_cast<void *>(cb)), argPtr(pUser)}));
    e.setLogCallBack(cb, pUser);
    DONE("P_Client_SetLogCallBack", 0);
}

int32_t P_Client_Cleanup(void)
{
    SCRIPTED("P_Client_Cleanup", QStringList());
    // cleanup, like login, stopStream, the MP4 conversion and changePassword below, runs with the
    // call's lock released.
    lock.unlock();
    e.cleanup();
    DONE("P_Client_Cleanup", 0);
}

int32_t P_Client_SetOption(int32_t nValue)
{
    SCRIPTED("P_Client_SetOption", QStringList{argNumber(nValue)});
    // Stored as given, with no range check.
    e.option = nValue;
    DONE("P_Client_SetOption", 0);
}

int32_t P_Client_Login(const char *pAddress, uint32_t nPort, const char *pUser, const char *pPassword,
                       int32_t nTimeoutMs)
{
    // The password is not logged.
    SCRIPTED("P_Client_Login", (QStringList{argText(pAddress), argNumber(nPort),
                                            pUser ? serverText(pUser) : QStringLiteral("(null)"),
                                            pPassword ? QStringLiteral("***") : QStringLiteral("(null)"),
                                            argNumber(nTimeoutMs)}));
    // A null address, user or password fails as a connection failure without reaching the engine.
    // Only the password is masked in the log.
    if (!pAddress || !pUser || !pPassword)
        DONE("P_Client_Login", P_CLIENT_LOGIN_NO_CONNECT);
    lock.unlock();
    // The address is decoded as UTF-8 (up to 256 bytes), while user and password are decoded as
    // GB18030.
    const int r = e.login(QString::fromUtf8(boundedBytes(pAddress, 256)), nPort, serverText(pUser),
                          serverText(pPassword));
    DONE("P_Client_Login", r);
}

int32_t P_Client_CheckDeviceRight(const char *pDeviceId, int32_t nChannel, int32_t nRightType)
{
    SCRIPTED("P_Client_CheckDeviceRight", (QStringList{argText(pDeviceId), argNumber(nChannel), argNumber(nRightType)}));
    NEED_SESSION("P_Client_CheckDeviceRight");
    // Unlike most calls here, this one decodes the device id as UTF-8, not local 8-bit.
    const QString id = QString::fromUtf8(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    if (!e.device(id))
        DONE("P_Client_CheckDeviceRight", P_CLIENT_ERR_NOT_FOUND);
    int code = 0;
    // Right codes shared with the opening calls: 9001 is checked by openLive and 9002 by playback.
    // Example: P_CLIENT_RIGHT_PTZ on a known device returns 1 or 0 from hasRight with code 9003.
    // An unknown right type returns P_CLIENT_ERR_BAD_ARGUMENT, not 0.
    switch (nRightType) {
    case P_CLIENT_RIGHT_LIVE: code = 9001; break;
    case P_CLIENT_RIGHT_PLAYBACK: code = 9002; break;
    case P_CLIENT_RIGHT_PTZ: code = 9003; break;
    default: DONE("P_Client_CheckDeviceRight", P_CLIENT_ERR_BAD_ARGUMENT);
    }
    DONE("P_Client_CheckDeviceRight", e.hasRight(id, code, nChannel) ? 1 : 0);
}

// ---- live video ------------------------------------------------------------------------

static int openLive(Engine &e, const char *channelId, int stream, void *hWnd,
                    P_Client_FrameCallBack frameCb, P_Client_InfoFrameCallBack infoCb)
{
    // Checks run in a fixed order, and the first failure decides the code: session, window, known
    // channel, channel online, live right. The new Stream is handed to openStream, whose result is
    // the call's result.
    if (int bad = e.sessionCheck())
        return bad;
    if (!hWnd)
        return P_CLIENT_ERR_BAD_ARGUMENT;
    const QString id = QString::fromLocal8Bit(boundedBytes(channelId, P_CLIENT_ID_LEN));
    const corsett::DemoChannel *c = e.channel(id);
    if (!c)
        return P_CLIENT_ERR_NOT_FOUND;
    if (!e.channelOnline(id))
        return P_CLIENT_ERR_DEVICE_OFFLINE;
    if (!e.hasRight(c->deviceId, 9001, c->number))
        return P_CLIENT_ERR_NO_RIGHT;
    Stream *s = new Stream;
    s->channelId = id;
    s->deviceId = c->deviceId;
    // The title reads "device title / channel title" and is also drawn on generated test pictures.
    s->title = e.device(c->deviceId)->title + QStringLiteral(" / ") + c->title;
    s->window = corsett::windowOf(hWnd);
    s->streamNo = stream;
    s->frameCb = frameCb;
    s->infoCb = infoCb;
    return e.openStream(s);
}

int32_t P_Client_ConnectRealPlay_V2(const P_Client_RealInfo_V2 *pInfo)
{
    SCRIPTED("P_Client_ConnectRealPlay_V2",
             pInfo ? (QStringList{argText(QByteArray(pInfo->szChannelId, int(qstrnlen(pInfo->szChannelId, P_CLIENT_ID_LEN))).constData()),
                                  argNumber(pInfo->nStream), argPtr(pInfo->hWnd), argNumber(pInfo->nFlag)})
                   : QStringList{QStringLiteral("(null)")});
    if (!pInfo)
        DONE("P_Client_ConnectRealPlay_V2", P_CLIENT_ERR_BAD_ARGUMENT);
    // szChannelId may fill its whole field with no terminating zero. Copying at most
    // P_CLIENT_ID_LEN bytes into a QByteArray gives openLive a zero-terminated string.
    const QByteArray id(pInfo->szChannelId, int(qstrnlen(pInfo->szChannelId, P_CLIENT_ID_LEN)));
    DONE("P_Client_ConnectRealPlay_V2",
         openLive(e, id.constData(), pInfo->nStream, pInfo->hWnd, pInfo->pFrameCallBack, pInfo->pInfoFrameCallBack));
}

int32_t P_Client_ConnectRealPlay(const P_Client_RealInfo *pInfo)
{
    SCRIPTED("P_Client_ConnectRealPlay",
             pInfo ? (QStringList{argText(QByteArray(pInfo->szChannelId, int(qstrnlen(pInfo->szChannelId, P_CLIENT_ID_LEN))).constData()),
                                  argNumber(pInfo->nStream), argPtr(pInfo->hWnd)})
                   : QStringList{QStringLiteral("(null)")});
    if (!pInfo)
        DONE("P_Client_ConnectRealPlay", P_CLIENT_ERR_BAD_ARGUMENT);
    const QByteArray id(pInfo->szChannelId, int(qstrnlen(pInfo->szChannelId, P_CLIENT_ID_LEN)));
    // The first version has no frame or info callbacks, so the stream gets none.
    DONE("P_Client_ConnectRealPlay", openLive(e, id.constData(), pInfo->nStream, pInfo->hWnd, nullptr, nullptr));
}

int32_t P_Client_StopRealPlay(void *hWnd, int32_t nReserved)
{
    SCRIPTED("P_Client_StopRealPlay", (QStringList{argPtr(hWnd), argNumber(nReserved)}));
    Stream *s = e.streamByWindow(corsett::windowOf(hWnd));
    // Only live streams stop here: a playback stream in that window gives
    // P_CLIENT_ERR_UNKNOWN_STREAM and has to be stopped by its handle.
    if (!hWnd || !s || s->playback)
        DONE("P_Client_StopRealPlay", P_CLIENT_ERR_UNKNOWN_STREAM);
    // The handle is read while the lock is held; after unlocking, only the handle is passed on,
    // never the Stream pointer.
    const int handle = s->handle;
    lock.unlock();
    e.stopStream(handle);
    DONE("P_Client_StopRealPlay", 0);
}

int32_t P_Client_StopPlayHandle(int32_t nHandle, int32_t nReserved)
{
    SCRIPTED("P_Client_StopPlayHandle", (QStringList{argNumber(nHandle), argNumber(nReserved)}));
    lock.unlock();
    // Stops a live or a playback stream alike, because stopStream works by handle alone.
    DONE("P_Client_StopPlayHandle", e.stopStream(nHandle) ? 0 : P_CLIENT_ERR_UNKNOWN_STREAM);
}

static int windowCall(Engine &e, void *hWnd)
{
    // The calls that only affect the picture (OSD, sound, fluency, colour, zoom) succeed when hWnd
    // names an open stream, live or playback. Their other arguments are only logged.
    return hWnd && e.streamByWindow(corsett::windowOf(hWnd)) ? 0 : P_CLIENT_ERR_UNKNOWN_STREAM;
}

int32_t P_Clinet_SetOSDEnalble(void *hWnd, int32_t bEnable)
{
    SCRIPTED("P_Clinet_SetOSDEnalble", (QStringList{argPtr(hWnd), argNumber(bEnable)}));
    DONE("P_Clinet_SetOSDEnalble", windowCall(e, hWnd));
}

// ---- sound, talk, capture, recording ---------------------------------------------------

int32_t P_Client_CapturePicture(void *hWnd, const char *pPath)
{
    SCRIPTED("P_Client_CapturePicture", (QStringList{argPtr(hWnd), argText(pPath)}));
    Stream *s = hWnd ? e.streamByWindow(corsett::windowOf(hWnd)) : nullptr;
    if (!s)
        DONE("P_Client_CapturePicture", P_CLIENT_ERR_UNKNOWN_STREAM);
    if (!pPath || !*pPath)
        DONE("P_Client_CapturePicture", P_CLIENT_ERR_BAD_ARGUMENT);
    const QString path = localPath(pPath);
    // When no frame has been shown yet, a generated test picture stands in for the capture.
    const QImage image = s->lastImage.isNull() ? corsett::testPicture(s->title, s->channelId, QDateTime::currentDateTime(), 0, s->playback)
                                               : s->lastImage;
    const QByteArray pathBytes = boundedBytes(pPath);
    // The file is saved in the posted task, so the call returns 0 before the file exists. The
    // outcome arrives as a P_CLIENT_MSG_CAPTURE_OR_EMAP message with param 0, value 0 or
    // P_CLIENT_ERR_FAILED, and the path bytes as data.
    e.post([&e, image, path, pathBytes] {
        const bool ok = corsett::savePicture(image, path);
        e.deliverMessage(P_CLIENT_MSG_CAPTURE_OR_EMAP, 0, QByteArray(), ok ? 0 : P_CLIENT_ERR_FAILED, pathBytes);
    });
    DONE("P_Client_CapturePicture", 0);
}

int32_t P_Client_OpenSound(void *hWnd)
{
    SCRIPTED("P_Client_OpenSound", QStringList{argPtr(hWnd)});
    DONE("P_Client_OpenSound", windowCall(e, hWnd));
}

int32_t P_Client_CloseSound(void *hWnd)
{
    SCRIPTED("P_Client_CloseSound", QStringList{argPtr(hWnd)});
    DONE("P_Client_CloseSound", windowCall(e, hWnd));
}

int32_t P_Client_StartTalk(const char *pDeviceId, int32_t nReserved1, int32_t nReserved2)
{
    SCRIPTED("P_Client_StartTalk", (QStringList{argText(pDeviceId), argNumber(nReserved1), argNumber(nReserved2)}));
    NEED_SESSION("P_Client_StartTalk");
    const QString id = QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    if (!e.device(id))
        DONE("P_Client_StartTalk", P_CLIENT_ERR_NOT_FOUND);
    if (!e.deviceOnline(id))
        DONE("P_Client_StartTalk", P_CLIENT_ERR_DEVICE_OFFLINE);
    // The talks map is shared with P_Client_StartBroadcast, so a running broadcast also blocks a
    // talk.
    if (!e.talks.isEmpty()) // one talk at a time
        DONE("P_Client_StartTalk", P_CLIENT_ERR_FAILED);
    // Handles come from nextTalk, which only grows, so a stopped handle is not handed out again.
    // The posted talk message carries the device id as text and the handle as value.
    const int handle = e.nextTalk++;
    e.talks.insert(handle, id);
    const QByteArray idBytes = id.toLocal8Bit();
    e.post([&e, handle, idBytes] { e.deliverMessage(P_CLIENT_MSG_TALK, 0, idBytes, handle, QByteArray()); });
    DONE("P_Client_StartTalk", handle);
}

int32_t P_Client_StopTalk(int32_t nHandle)
{
    SCRIPTED("P_Client_StopTalk", QStringList{argNumber(nHandle)});
    // Removes any handle in talks, including one from P_Client_StartBroadcast. A second stop of
    // the same handle gets P_CLIENT_ERR_UNKNOWN_STREAM.
    DONE("P_Client_StopTalk", e.talks.remove(nHandle) ? 0 : P_CLIENT_ERR_UNKNOWN_STREAM);
}

int32_t P_Client_StartRecord(void *hWnd, const char *pPath)
{
    SCRIPTED("P_Client_StartRecord", (QStringList{argPtr(hWnd), argText(pPath)}));
    Stream *s = hWnd ? e.streamByWindow(corsett::windowOf(hWnd)) : nullptr;
    if (!s)
        DONE("P_Client_StartRecord", P_CLIENT_ERR_UNKNOWN_STREAM);
    const QString path = localPath(pPath);
    // The stream's pictures from now on, encoded as H.264 at its size.
    const QSize size = s->lastImage.isNull() ? QSize(corsett::kTestPictureWidth, corsett::kTestPictureHeight)
                                             : s->lastImage.size();
    // A recording that runs out of room keeps the pictures that fitted (see Engine::tick).
    auto recorder = std::make_shared<corsett::H264Writer>();
    // An empty path or a writer that cannot open fails before anything on the stream changes.
    if (path.isEmpty() || !recorder->open(path, size.width(), size.height(), corsett::H264Writer::KeepWholeFrames))
        DONE("P_Client_StartRecord", P_CLIENT_ERR_FAILED);
    // The picture on show now is the first one, written at once: a file that cannot take it is
    // refused here (and removed) instead of staying empty.
    const QImage first = s->lastImage.isNull() ? corsett::testPicture(s->title, s->channelId, QDateTime::currentDateTime(), 0, s->playback)
                                               : s->lastImage;
    if (!recorder->write(first)) {
        recorder->finish();
        QFile::remove(path);
        DONE("P_Client_StartRecord", P_CLIENT_ERR_FAILED);
    }
    // A running recording is finished only after the new file has taken its first picture, so a
    // failed start leaves the old recording running.
    if (s->recorder)
        s->recorder->finish();
    s->recorder = recorder;
    s->recording = true;
    s->recordEnded = false;
    s->recordPath = path;
    DONE("P_Client_StartRecord", 0);
}

int32_t P_Client_StopRecord(void *hWnd)
{
    SCRIPTED("P_Client_StopRecord", QStringList{argPtr(hWnd)});
    Stream *s = hWnd ? e.streamByWindow(corsett::windowOf(hWnd)) : nullptr;
    // The first stop after a self-ended recording returns 0 and clears recordEnded. A further stop
    // then finds nothing and gets P_CLIENT_ERR_UNKNOWN_STREAM.
    if (s && !s->recording && s->recordEnded) {
        // It ended by itself (out of room) and said so then: nothing is left to stop.
        s->recordEnded = false;
        DONE("P_Client_StopRecord", 0);
    }
    if (!s || !s->recording)
        DONE("P_Client_StopRecord", P_CLIENT_ERR_UNKNOWN_STREAM);
    s->recording = false;
    s->recordPath.clear();
    // The writer is moved out of the stream while the lock is held, so the stream has no recorder
    // during the disk work that finish does after the unlock.
    const std::shared_ptr<corsett::H264Writer> recorder = std::move(s->recorder);
    lock.unlock();
    // A recording whose last pictures did not reach the disk keeps those that did, whole, and
    // the stop says so.
    if (recorder && !recorder->finish())
        DONE("P_Client_StopRecord", P_CLIENT_ERR_FAILED);
    DONE("P_Client_StopRecord", 0);
}

int32_t P_Client_SetFluency(void *hWnd, int32_t nLevel)
{
    SCRIPTED("P_Client_SetFluency", (QStringList{argPtr(hWnd), argNumber(nLevel)}));
    DONE("P_Client_SetFluency", windowCall(e, hWnd));
}

int32_t P_Client_H264ToMp4(const char *pSource, const char *pTarget)
{
    SCRIPTED("P_Client_H264ToMp4", (QStringList{argText(pSource), argText(pTarget)}));
    // With conversion switched off, the call succeeds with 0 and touches no file.
    if (!e.convertToMp4)
        DONE("P_Client_H264ToMp4", 0);
    const QString source = localPath(pSource);
    const QString target = localPath(pTarget);
    // The source must be an existing file, the target must be given, and the two may not resolve
    // to the same absolute path.
    if (!QFileInfo(source).isFile() || target.isEmpty())
        DONE("P_Client_H264ToMp4", P_CLIENT_ERR_NOT_FOUND);
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        DONE("P_Client_H264ToMp4", P_CLIENT_ERR_BAD_ARGUMENT);
    // The demo's conversion takes its time on a thread of its own, as the SDK's does.
    if (!e.conversionsHeld && e.scheduleEnabled())
        DONE("P_Client_H264ToMp4", e.startConversion(source, target));
    // The H.264 stream muxed into an MP4, without the lock: the streams keep their pace.
    const bool held = e.conversionsHeld;
    lock.unlock();
    const int converted = corsett::h264ToMp4(source, target);
    // A held job is cut to half its size so it looks half written. Example: a 10000-byte MP4 is
    // resized to 5000 bytes and its progress reads 50.
    if (held && converted >= 0) // under way: half of it written so far
        QFile(target).resize(QFileInfo(target).size() / 2);
    lock.relock();
    // A negative result from h264ToMp4 is returned as the error, and no job number is used up.
    if (converted < 0)
        DONE("P_Client_H264ToMp4", converted);
    const int job = e.nextJob++;
    if (held)
        e.heldConversions.insert(job, qMakePair(source, target));
    else
        e.conversions.insert(job, target);
    DONE("P_Client_H264ToMp4", job);
}

// Lookups run in order: held jobs answer 50, then scheduled ones their progress, failed ones
// P_CLIENT_ERR_FAILED, finished ones 100. Any other number gets P_CLIENT_ERR_UNKNOWN_STREAM.
int32_t P_Client_H264ToMp4Progress(int32_t nJob)
{
    SCRIPTED("P_Client_H264ToMp4Progress", QStringList{argNumber(nJob)});
    if (e.heldConversions.contains(nJob))
        DONE("P_Client_H264ToMp4Progress", 50);
    int progress = 0;
    if (e.conversionProgress(nJob, &progress))
        DONE("P_Client_H264ToMp4Progress", progress);
    if (e.failedConversions.contains(nJob))
        DONE("P_Client_H264ToMp4Progress", P_CLIENT_ERR_FAILED);
    DONE("P_Client_H264ToMp4Progress", e.conversions.contains(nJob) ? 100 : P_CLIENT_ERR_UNKNOWN_STREAM);
}

// ---- settings --------------------------------------------------------------------------

int32_t P_Client_IsConvertToMp4(int32_t bConvert)
{
    SCRIPTED("P_Client_IsConvertToMp4", QStringList{argNumber(bConvert)});
    // Any non-zero value switches conversion on.
    e.convertToMp4 = bConvert != 0;
    DONE("P_Client_IsConvertToMp4", 0);
}

// ---- PTZ, colour, zoom, GPS, fences ----------------------------------------------------

int32_t P_Client_PtzControl(const char *pId, int32_t nCommand, int32_t nParam1, int32_t nParam2,
                            int32_t nParam3, int32_t bStop)
{
    SCRIPTED("P_Client_PtzControl", (QStringList{argText(pId), argNumber(nCommand), argNumber(nParam1), argNumber(nParam2),
                                                 argNumber(nParam3), argNumber(bStop)}));
    NEED_SESSION("P_Client_PtzControl");
    const QString id = knownId(e, pId);
    if (id.isEmpty())
        DONE("P_Client_PtzControl", P_CLIENT_ERR_NOT_FOUND);
    // Commands 15 and 16 act only on presets 1 to 254. Both first remove the number, and 15 adds
    // it back and sorts, so the list stays ascending with no duplicates. Example: [3, 9] with 15
    // and 5 gives [3, 5, 9]; 15 and 9 again leaves it unchanged; 16 and 3 gives [5, 9]. Either
    // command posts a presets message with the id as data.
    if ((nCommand == 15 || nCommand == 16) && nParam1 >= 1 && nParam1 <= 254) {
        QList<int> &list = e.presets[id];
        list.removeAll(nParam1);
        if (nCommand == 15) {
            list.append(nParam1);
            std::sort(list.begin(), list.end());
        }
        const QByteArray idBytes = id.toLocal8Bit();
        e.post([&e, idBytes] { e.deliverMessage(P_CLIENT_MSG_PRESETS, 0, QByteArray(), 0, idBytes); });
    }
    // Commands 19 to 21 rewrite the id's cruise text through applyCruiseCommand, starting from the
    // stored text or an empty one. Any other command succeeds with no effect.
    if (nCommand >= 19 && nCommand <= 21) {
        QMutexLocker lock(&e.mutex);
        e.cruises[id] = applyCruiseCommand(e.cruises.value(id), nCommand, nParam1, nParam2, nParam3);
    }
    DONE("P_Client_PtzControl", 0);
}

int32_t P_Client_SetVideoColor(void *hWnd, int32_t nBrightness, int32_t nContrast, int32_t nSaturation,
                               int32_t nHue)
{
    SCRIPTED("P_Client_SetVideoColor", (QStringList{argPtr(hWnd), argNumber(nBrightness), argNumber(nContrast),
                                                    argNumber(nSaturation), argNumber(nHue)}));
    DONE("P_Client_SetVideoColor", windowCall(e, hWnd));
}

int32_t P_Client_GetPresetList(const char *pId, char *pBuffer)
{
    SCRIPTED("P_Client_GetPresetList", (QStringList{argText(pId), argPtr(pBuffer)}));
    NEED_SESSION("P_Client_GetPresetList");
    const QString id = knownId(e, pId);
    if (id.isEmpty())
        DONE("P_Client_GetPresetList", P_CLIENT_ERR_NOT_FOUND);
    if (!pBuffer)
        DONE("P_Client_GetPresetList", P_CLIENT_ERR_BAD_ARGUMENT);
    // The whole P_CLIENT_PRESET_BUFFER_SIZE is zeroed, so the buffer must be at least that large.
    // The layout is a 4-byte count followed by PresetEntry records, and only nNumber is set in
    // each. Example: presets [3, 5, 9] give count 3 and entries 3, 5, 9, and the call returns 3.
    std::memset(pBuffer, 0, P_CLIENT_PRESET_BUFFER_SIZE);
    const QList<int> list = e.presets.value(id);
    const int count = qMin(list.size(), P_CLIENT_PRESET_MAX);
    const int32_t header = count;
    // memcpy writes the count without assuming pBuffer is aligned for an int32_t.
    std::memcpy(pBuffer, &header, 4);
    PresetEntry *entries = reinterpret_cast<PresetEntry *>(pBuffer + 4);
    for (int i = 0; i < count; ++i)
        entries[i].nNumber = uint8_t(list.at(i));
    DONE("P_Client_GetPresetList", count);
}

int32_t P_Client_GetCruiseList(const char *pId, char *pBuffer, int32_t nSize)
{
    SCRIPTED("P_Client_GetCruiseList", (QStringList{argText(pId), argPtr(pBuffer), argNumber(nSize)}));
    NEED_SESSION("P_Client_GetCruiseList");
    const QString id = knownId(e, pId);
    if (id.isEmpty())
        DONE("P_Client_GetCruiseList", P_CLIENT_ERR_NOT_FOUND);
    const QByteArray text = e.cruises.value(id);
    // A device with no cruise text returns 0 before the buffer is checked. A null buffer asks for
    // the size, zero included. Example: 40 bytes of text return 41, and a buffer of 41 then
    // receives 40 bytes plus the zero, with 41 as the result.
    if (text.isEmpty())
        DONE("P_Client_GetCruiseList", 0);
    if (!pBuffer)
        DONE("P_Client_GetCruiseList", text.size() + 1);
    if (nSize < text.size() + 1)
        DONE("P_Client_GetCruiseList", P_CLIENT_ERR_BUFFER_TOO_SMALL);
    DONE("P_Client_GetCruiseList", copyOut(text, pBuffer, nSize));
}

int32_t P_Client_SetZoomRect(void *hWnd, int32_t nLeft, int32_t nTop, int32_t nRight, int32_t nBottom,
                             int32_t nWidth, int32_t nHeight, int32_t bElectronicZoom)
{
    SCRIPTED("P_Client_SetZoomRect", (QStringList{argPtr(hWnd), argNumber(nLeft), argNumber(nTop), argNumber(nRight), argNumber(nBottom),
                                                  argNumber(nWidth), argNumber(nHeight), argNumber(bElectronicZoom)}));
    DONE("P_Client_SetZoomRect", windowCall(e, hWnd));
}

int32_t P_Client_GetPlaybackGps(int32_t nPlayHandle, char *pBuffer, int32_t nSize)
{
    SCRIPTED("P_Client_GetPlaybackGps", (QStringList{argNumber(nPlayHandle), argPtr(pBuffer), argNumber(nSize)}));
    Stream *s = e.streamByHandle(nPlayHandle);
    if (!s || !s->playback)
        DONE("P_Client_GetPlaybackGps", P_CLIENT_ERR_UNKNOWN_STREAM);
    if (!pBuffer || nSize <= 0)
        DONE("P_Client_GetPlaybackGps", P_CLIENT_ERR_BAD_ARGUMENT);
    // An empty track returns 0 and leaves the buffer as it was.
    const auto track = e.gpsTracks.value(s->deviceId);
    if (track.isEmpty())
        DONE("P_Client_GetPlaybackGps", 0);
    // The point follows the stream's tick, wrapping around the track. Example: with 4 points and
    // tick 10, point 2 is reported.
    const auto point = track.at(s->tick % track.size());
    // The text is "device,first,second", each number with six decimals. A buffer too short for it
    // gets a cut text without the zero, and the result is the number of bytes written.
    const QByteArray text = QStringLiteral("%1,%2,%3")
                                .arg(s->deviceId, QString::number(point.first, 'f', 6),
                                     QString::number(point.second, 'f', 6))
                                .toLatin1();
    DONE("P_Client_GetPlaybackGps", copyOut(text, pBuffer, nSize));
}

int32_t P_Client_SubscribeGps(const char *pDeviceId, int32_t bOn)
{
    SCRIPTED("P_Client_SubscribeGps", (QStringList{argText(pDeviceId), argNumber(bOn)}));
    NEED_SESSION("P_Client_SubscribeGps");
    const QString id = QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    if (!e.device(id))
        DONE("P_Client_SubscribeGps", P_CLIENT_ERR_NOT_FOUND);
    // Subscribing twice or removing an absent id both succeed, because the set ignores repeats.
    if (bOn)
        e.gpsSubscribed.insert(id);
    else
        e.gpsSubscribed.remove(id);
    DONE("P_Client_SubscribeGps", 0);
}

// The ids of the server's fences, ascending, separated by commas.
static QByteArray fenceList(const Engine &e)
{
    // Example: fences 2, 7 and 12 give "2,7,12"; no fences give an empty text.
    QByteArray text;
    for (auto it = e.fences.constBegin(); it != e.fences.constEnd(); ++it) {
        if (!text.isEmpty())
            text += ',';
        text += QByteArray::number(it.key());
    }
    return text;
}

// Apostrophes are left as they are, because the attributes built with this are quoted with double
// quotes.
static QByteArray xmlEscaped(const QByteArray &text)
{
    QByteArray out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

int32_t P_Client_GetFenceList(char *pBuffer, int32_t nSize, int32_t nTimeoutMs)
{
    SCRIPTED("P_Client_GetFenceList", (QStringList{argPtr(pBuffer), argNumber(nSize), argNumber(nTimeoutMs)}));
    NEED_SESSION("P_Client_GetFenceList");
    if (!pBuffer || nSize <= 0)
        DONE("P_Client_GetFenceList", P_CLIENT_ERR_BAD_ARGUMENT);
    // A list longer than the buffer is cut without its terminating zero; the result is the
    // length of the whole list.
    const QByteArray text = fenceList(e);
    // Example: "2,7,12" into 4 bytes leaves "2,7," and returns 6; into 7 bytes it also writes the
    // zero.
    copyOut(text, pBuffer, nSize);
    DONE("P_Client_GetFenceList", text.size());
}

int32_t P_Client_GetFence(int32_t nFenceId, char *pBuffer, int32_t nSize, int32_t nTimeoutMs)
{
    SCRIPTED("P_Client_GetFence", (QStringList{argNumber(nFenceId), argPtr(pBuffer), argNumber(nSize), argNumber(nTimeoutMs)}));
    NEED_SESSION("P_Client_GetFence");
    if (!pBuffer || nSize <= 0)
        DONE("P_Client_GetFence", P_CLIENT_ERR_BAD_ARGUMENT);
    if (!e.fences.contains(nFenceId))
        DONE("P_Client_GetFence", P_CLIENT_ERR_NOT_FOUND);
    const P_Client_FenceInfo &f = e.fences[nFenceId];
    QByteArray text = "<Fence id=\"" + QByteArray::number(f.nFenceId) + "\" type=\"" + QByteArray::number(f.nType)
                      + "\" name=\"" + xmlEscaped(QByteArray(f.szName, int(qstrnlen(f.szName, sizeof f.szName))))
                      + "\">";
    // A negative nPointCount gives no points, and more than 200 are cut to 200.
    const int count = qBound(0, f.nPointCount, 200);
    for (int i = 0; i < count; ++i)
        text += "<Point>" + xmlEscaped(QByteArray(f.szPoints[i], int(qstrnlen(f.szPoints[i], sizeof f.szPoints[i]))))
                + "</Point>";
    text += "</Fence>";
    // A fence whose XML does not fit with its zero writes nothing. A successful read returns the
    // length without the zero.
    if (nSize < text.size() + 1)
        DONE("P_Client_GetFence", P_CLIENT_ERR_BUFFER_TOO_SMALL);
    copyOut(text, pBuffer, nSize);
    DONE("P_Client_GetFence", text.size());
}

int32_t P_Client_GetFenceInfo(int32_t nFenceId, P_Client_FenceInfo *pInfo, int32_t nTimeoutMs)
{
    SCRIPTED("P_Client_GetFenceInfo", (QStringList{argNumber(nFenceId), argPtr(pInfo), argNumber(nTimeoutMs)}));
    NEED_SESSION("P_Client_GetFenceInfo");
    if (!pInfo)
        DONE("P_Client_GetFenceInfo", P_CLIENT_ERR_BAD_ARGUMENT);
    if (!e.fences.contains(nFenceId))
        DONE("P_Client_GetFenceInfo", P_CLIENT_ERR_NOT_FOUND);
    *pInfo = e.fences[nFenceId];
    DONE("P_Client_GetFenceInfo", 0);
}

int32_t P_Client_ModifyFence(const P_Client_FenceInfo *pInfo, int32_t nTimeoutMs)
{
    SCRIPTED("P_Client_ModifyFence",
             pInfo ? (QStringList{argNumber(pInfo->nFenceId), argNumber(pInfo->nType), argNumber(pInfo->nPointCount), argNumber(nTimeoutMs)})
                   : (QStringList{QStringLiteral("(null)"), argNumber(nTimeoutMs)}));
    NEED_SESSION("P_Client_ModifyFence");
    if (!pInfo)
        DONE("P_Client_ModifyFence", P_CLIENT_ERR_BAD_ARGUMENT);
    if (!e.fences.contains(pInfo->nFenceId))
        DONE("P_Client_ModifyFence", P_CLIENT_ERR_NOT_FOUND);
    // The whole record is replaced, name and points included. An unknown id is refused rather than
    // added.
    e.fences.insert(pInfo->nFenceId, *pInfo);
    DONE("P_Client_ModifyFence", 0);
}

int32_t P_Client_SetFenceInfo(const char *pDeviceId, const char *pFenceIds, int32_t nTimeoutMs)
{
    SCRIPTED("P_Client_SetFenceInfo", (QStringList{argText(pDeviceId), argText(pFenceIds), argNumber(nTimeoutMs)}));
    NEED_SESSION("P_Client_SetFenceInfo");
    const QString id = QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    // A known device with a null list gets P_CLIENT_ERR_BAD_ARGUMENT; an unknown device gets
    // P_CLIENT_ERR_NOT_FOUND.
    if (!e.device(id) || !pFenceIds)
        DONE("P_Client_SetFenceInfo", e.device(id) ? P_CLIENT_ERR_BAD_ARGUMENT : P_CLIENT_ERR_NOT_FOUND);
    QList<int> ids;
    // Blank parts are skipped, and the first unparsable or unknown id fails the whole call with
    // the old list kept. Example: "4, 4,,9" stores [4, 9]; an empty text stores an empty list.
    for (const QByteArray &part : boundedBytes(pFenceIds, 4096).split(',')) {
        if (part.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int fence = part.trimmed().toInt(&ok);
        if (!ok || !e.fences.contains(fence))
            DONE("P_Client_SetFenceInfo", P_CLIENT_ERR_NOT_FOUND);
        if (!ids.contains(fence))
            ids.append(fence);
    }
    e.deviceFences.insert(id, ids);
    DONE("P_Client_SetFenceInfo", 0);
}

// ---- organisation ----------------------------------------------------------------------

int32_t P_Client_GetOrganizationSize(void)
{
    SCRIPTED("P_Client_GetOrganizationSize", QStringList());
    NEED_SESSION("P_Client_GetOrganizationSize");
    // The result leaves out the terminating zero, while P_Client_GetOrganization needs a buffer of
    // this size plus one.
    DONE("P_Client_GetOrganizationSize", e.organization().size());
}

int32_t P_Client_GetOrganization(char *pBuffer, int32_t nSize)
{
    SCRIPTED("P_Client_GetOrganization", (QStringList{argPtr(pBuffer), argNumber(nSize)}));
    NEED_SESSION("P_Client_GetOrganization");
    const QByteArray doc = e.organization();
    if (!pBuffer)
        DONE("P_Client_GetOrganization", P_CLIENT_ERR_BAD_ARGUMENT);
    if (nSize < doc.size() + 1)
        DONE("P_Client_GetOrganization", P_CLIENT_ERR_BUFFER_TOO_SMALL);
    copyOut(doc, pBuffer, nSize);
    DONE("P_Client_GetOrganization", doc.size());
}

int32_t P_Client_GetDeviceState(const char *pDeviceId)
{
    SCRIPTED("P_Client_GetDeviceState", QStringList{argText(pDeviceId)});
    NEED_SESSION("P_Client_GetDeviceState");
    const QString id = QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    if (!e.device(id))
        DONE("P_Client_GetDeviceState", P_CLIENT_ERR_NOT_FOUND);
    DONE("P_Client_GetDeviceState", e.deviceOnline(id) ? 1 : 0);
}

int32_t P_Client_GetChannelStatus(const char *pChannelId)
{
    SCRIPTED("P_Client_GetChannelStatus", QStringList{argText(pChannelId)});
    NEED_SESSION("P_Client_GetChannelStatus");
    const QString id = QString::fromLocal8Bit(boundedBytes(pChannelId, P_CLIENT_ID_LEN));
    if (!e.channel(id))
        DONE("P_Client_GetChannelStatus", P_CLIENT_ERR_NOT_FOUND);
    DONE("P_Client_GetChannelStatus", e.channelOnline(id) ? 1 : 0);
}

static int deliverOrganizationLater(Engine &e)
{
    // The whole organization document is posted whatever department or device was asked for: param
    // P_CLIENT_ORG_DOCUMENT, its size as value, and the document as data. The call itself returns
    // 0 at once.
    const QByteArray doc = e.organization();
    e.post([&e, doc] { e.deliverMessage(P_CLIENT_MSG_ORGANIZATION, P_CLIENT_ORG_DOCUMENT, QByteArray(), doc.size(), doc); });
    return 0;
}

int32_t P_Client_GetDepartment(const char *pDepartmentId)
{
    SCRIPTED("P_Client_GetDepartment", QStringList{argText(pDepartmentId)});
    NEED_SESSION("P_Client_GetDepartment");
    DONE("P_Client_GetDepartment", deliverOrganizationLater(e));
}

int32_t P_Client_GetChannels(const char *pDeviceId)
{
    SCRIPTED("P_Client_GetChannels", QStringList{argText(pDeviceId)});
    NEED_SESSION("P_Client_GetChannels");
    if (!e.device(QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN))))
        DONE("P_Client_GetChannels", P_CLIENT_ERR_NOT_FOUND);
    DONE("P_Client_GetChannels", deliverOrganizationLater(e));
}

// ---- server documents ------------------------------------------------------------------

int32_t P_Client_GetServerDocument(int32_t nType, char *pBuffer, int32_t nSize)
{
    SCRIPTED("P_Client_GetServerDocument", (QStringList{argNumber(nType), argPtr(pBuffer), argNumber(nSize)}));
    NEED_SESSION("P_Client_GetServerDocument");
    // Types outside P_CLIENT_DOC_MONITOR_SCHEME..P_CLIENT_DOC_PRE_PROGRAM are refused before the
    // store is read.
    if (nType < P_CLIENT_DOC_MONITOR_SCHEME || nType > P_CLIENT_DOC_PRE_PROGRAM)
        DONE("P_Client_GetServerDocument", P_CLIENT_ERR_BAD_ARGUMENT);
    e.readStoreChanges(); // another program's upload
    const QByteArray text = e.documents.value(nType);
    // An empty document answers 0 before any scripted answer is taken.
    if (text.isEmpty())
        DONE("P_Client_GetServerDocument", 0);
    // The length counts the terminating zero, so a buffer of that length holds the whole text.
    if (!pBuffer)
        DONE("P_Client_GetServerDocument", text.size() + 1);
    // A scripted answer replaces the copy only when a buffer was given; size queries do not use
    // one up.
    auto scripted = e.documentCopyAnswers.find(nType);
    if (scripted != e.documentCopyAnswers.end() && !scripted->isEmpty()) {
        const int result = scripted->takeFirst();
        if (scripted->isEmpty())
            e.documentCopyAnswers.erase(scripted);
        DONE("P_Client_GetServerDocument", result);
    }
    if (nSize <= 0)
        DONE("P_Client_GetServerDocument", P_CLIENT_ERR_BUFFER_TOO_SMALL);
    const int n = copyOut(text, pBuffer, nSize);
    // A cut copy loses its last byte to the zero. Example: 10 bytes of text into nSize 4 give
    // "abc" plus a zero and return 4; nSize 11 gives the whole text plus the zero and returns 11.
    if (n < text.size() + 1)
        pBuffer[nSize - 1] = '\0';
    DONE("P_Client_GetServerDocument", n);
}

int32_t P_Client_SetServerDocument(int32_t nType, const char *pBuffer, int32_t nLen)
{
    SCRIPTED("P_Client_SetServerDocument", (QStringList{argNumber(nType), argPtr(pBuffer), argNumber(nLen)}));
    NEED_SESSION("P_Client_SetServerDocument");
    if (nType < P_CLIENT_DOC_MONITOR_SCHEME || nType > P_CLIENT_DOC_PRE_PROGRAM || !pBuffer || nLen < 0)
        DONE("P_Client_SetServerDocument", P_CLIENT_ERR_BAD_ARGUMENT);
    const int maxLen = 16 * 1024 * 1024;
    // An nLen of 0 reads a zero-terminated text. Either way the text is capped at 16 MiB and then
    // cut at its first zero byte.
    QByteArray text = nLen == 0 ? boundedBytes(pBuffer, maxLen) : QByteArray(pBuffer, qMin(nLen, maxLen));
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // Kept for every program and the next start; a document the server cannot keep is refused.
    if (!e.storeDocument(nType, text))
        DONE("P_Client_SetServerDocument", P_CLIENT_ERR_FAILED);
    // The in-memory copy changes only after storeDocument succeeded.
    e.documents.insert(nType, text);
    DONE("P_Client_SetServerDocument", 0);
}

int32_t P_Client_UpdateEmapInfo(void)
{
    SCRIPTED("P_Client_UpdateEmapInfo", QStringList());
    NEED_SESSION("P_Client_UpdateEmapInfo");
    // param 1 tells this e-map message apart from a capture result, which uses param 0 on the same
    // message type.
    e.post([&e] { e.deliverMessage(P_CLIENT_MSG_CAPTURE_OR_EMAP, 1, QByteArray(), 0, QByteArray()); });
    DONE("P_Client_UpdateEmapInfo", 0);
}

// ---- device configuration, account, broadcast ------------------------------------------

int32_t P_Client_SetDeviceConfig(int32_t nCommand, const char *pDeviceId, int32_t nChannel, const void *pBuffer,
                                 int32_t nSize, int32_t nReserved)
{
    SCRIPTED("P_Client_SetDeviceConfig", (QStringList{argNumber(nCommand), argText(pDeviceId), argNumber(nChannel),
                                                      argPtr(pBuffer), argNumber(nSize), argNumber(nReserved)}));
    NEED_SESSION("P_Client_SetDeviceConfig");
    const QString id = QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    if (!pBuffer || nSize <= 0 || nSize > 4 * 1024 * 1024)
        DONE("P_Client_SetDeviceConfig", P_CLIENT_ERR_BAD_ARGUMENT);
    // Ids beginning with 'X' are accepted even when no such device is known.
    if (!e.device(id) && !id.startsWith(QLatin1Char('X')))
        DONE("P_Client_SetDeviceConfig", P_CLIENT_ERR_NOT_FOUND);
    const QByteArray written(static_cast<const char *>(pBuffer), nSize);
    // Per-channel record commands need exactly the record size and a channel below 64, and are
    // written through the shared store. Channel -1 falls through to the block map instead.
    if (Engine::recordSizeOf(nCommand) && nChannel >= 0) {
        if (nSize != Engine::recordSizeOf(nCommand) || nChannel >= 64)
            DONE("P_Client_SetDeviceConfig", P_CLIENT_ERR_BAD_ARGUMENT);
        // Kept for every program of the machine, as the decoder keeps it for every client.
        e.readStoreChanges();
        if (!e.storeRecordOfChannel(nCommand, id, nChannel, written))
            DONE("P_Client_SetDeviceConfig", P_CLIENT_ERR_FAILED);
        DONE("P_Client_SetDeviceConfig", 0);
    }
    e.configBlocks.insert(Engine::configKey(nCommand, id, nChannel), written);
    if (nCommand == P_CLIENT_CFG_DECODER_SPLIT)
        e.relayDecoderSplit(id, written);
    // Channel titles written for one channel also land in the device's whole block, and so does
    // a channel's encoding record (88 bytes through command 0, 396 through command 56).
    const QString whole = Engine::configKey(nCommand, id, -1);
    // The written titles replace the front of the device's whole block, and the block keeps its
    // length. Example: a 100-byte block and 40 written bytes replace bytes 0 to 39; 150 written
    // bytes replace all 100 with the first 100.
    if (nCommand == P_CLIENT_CFG_CHANNEL_TITLES && nChannel >= 0 && e.configBlocks.contains(whole)) {
        QByteArray &block = e.configBlocks[whole];
        block.replace(0, qMin(block.size(), written.size()), written.left(block.size()));
    }
    const int encodeRecord = nCommand == 0 ? 88 : nCommand == 56 ? 396 : 0;
    // Example: command 56 for channel 2 with 396 bytes replaces bytes 792 to 1187 of the whole
    // block, but only if that block is at least 1188 bytes long.
    if (encodeRecord && nSize == encodeRecord && nChannel >= 0 && nChannel < 64 && e.configBlocks.contains(whole)) {
        QByteArray &block = e.configBlocks[whole];
        if (block.size() >= (nChannel + 1) * encodeRecord)
            block.replace(nChannel * encodeRecord, encodeRecord, written);
    }
    DONE("P_Client_SetDeviceConfig", 0);
}

int32_t P_Client_GetDeviceConfig(int32_t nCommand, const char *pDeviceId, int32_t nChannel, void *pBuffer,
                                 int32_t nSize, int32_t *pReturned, int32_t bWait)
{
    SCRIPTED("P_Client_GetDeviceConfig", (QStringList{argNumber(nCommand), argText(pDeviceId), argNumber(nChannel),
                                                      argPtr(pBuffer), argNumber(nSize), argPtr(pReturned), argNumber(bWait)}));
    NEED_SESSION("P_Client_GetDeviceConfig");
    const QString id = QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN));
    // Checks run in order: session, buffer, device, scripted answer, GPS track query, and then the
    // record or block read.
    if (!pBuffer || nSize <= 0)
        DONE("P_Client_GetDeviceConfig", P_CLIENT_ERR_BAD_ARGUMENT);
    if (!e.device(id) && !id.startsWith(QLatin1Char('X')))
        DONE("P_Client_GetDeviceConfig", P_CLIENT_ERR_NOT_FOUND);
    {
        auto scripted = e.configReadAnswers.find(Engine::configKey(nCommand, id, nChannel));
        if (scripted != e.configReadAnswers.end() && !scripted->isEmpty()) {
            const int answer = scripted->takeFirst();
            if (scripted->isEmpty())
                e.configReadAnswers.erase(scripted);
            DONE("P_Client_GetDeviceConfig", answer);
        }
    }
    if (nCommand == P_CLIENT_CFG_GPS_TRACK) {
        if (nSize < int(sizeof(GpsTrackQuery)))
            DONE("P_Client_GetDeviceConfig", P_CLIENT_ERR_BUFFER_TOO_SMALL);
        GpsTrackQuery *q = static_cast<GpsTrackQuery *>(pBuffer);
        const auto track = e.gpsTracks.value(id);
        // pPoints and nCount go both ways. A null pPoints asks for the number of points; otherwise
        // up to nCount pairs are written as consecutive doubles and nCount becomes the number
        // written. Example: a 5-point track with nCount 3 writes 6 doubles and leaves nCount at 3.
        if (q->pPoints) {
            const int n = qMin(q->nCount, int(track.size()));
            for (int i = 0; i < n; ++i) {
                q->pPoints[2 * i] = track.at(i).first;
                q->pPoints[2 * i + 1] = track.at(i).second;
            }
            q->nCount = n;
        } else {
            q->nCount = track.size();
        }
        if (pReturned)
            *pReturned = int32_t(sizeof(GpsTrackQuery));
        DONE("P_Client_GetDeviceConfig", 0);
    }
    if (Engine::recordSizeOf(nCommand))
        e.readStoreChanges(); // records another program wrote
    const QByteArray block = Engine::recordSizeOf(nCommand) ? e.recordOfChannel(nCommand, id, nChannel)
                                                            : e.configBlockFor(nCommand, id, nChannel);
    // The whole nSize is zeroed before the copy, so bytes past the block read as zero. When the
    // block is empty, pReturned still reports nSize.
    std::memset(pBuffer, 0, size_t(nSize));
    const int n = qMin(nSize, block.size());
    if (n > 0)
        std::memcpy(pBuffer, block.constData(), size_t(n));
    if (pReturned)
        *pReturned = block.isEmpty() ? nSize : n;
    // The encoding blocks 0, 53 and 54 answer 1 for a block read afresh.
    if (n > 0 && (nCommand == 0 || nCommand == 53 || nCommand == 54))
        DONE("P_Client_GetDeviceConfig", 1);
    DONE("P_Client_GetDeviceConfig", n);
}

int32_t P_Client_ModifyPassword(const char *pOldPassword, const char *pNewPassword)
{
    // Both passwords are masked in the log.
    SCRIPTED("P_Client_ModifyPassword", (QStringList{QStringLiteral("***"), QStringLiteral("***")}));
    NEED_SESSION("P_Client_ModifyPassword");
    lock.unlock();
    const QString user = e.user();
    // A fresh login with the old password proves it; the new one must not be empty.
    if (!pOldPassword || !pNewPassword)
        DONE("P_Client_ModifyPassword", P_CLIENT_ERR_BAD_ARGUMENT);
    // Null passwords are refused. Otherwise changePassword's result is returned as is, for the
    // user taken from the engine.
    DONE("P_Client_ModifyPassword", e.changePassword(user, serverText(pOldPassword), serverText(pNewPassword)));
}

int32_t P_Client_GetMtsInfo(const char *pDeviceId, char *pAddress, int32_t *pPort)
{
    SCRIPTED("P_Client_GetMtsInfo", (QStringList{argText(pDeviceId), argPtr(pAddress), argPtr(pPort)}));
    NEED_SESSION("P_Client_GetMtsInfo");
    if (!pAddress || !pPort)
        DONE("P_Client_GetMtsInfo", P_CLIENT_ERR_BAD_ARGUMENT);
    if (!e.device(QString::fromLocal8Bit(boundedBytes(pDeviceId, P_CLIENT_ID_LEN))))
        DONE("P_Client_GetMtsInfo", P_CLIENT_ERR_NOT_FOUND);
    // The address is cut to one byte less than P_CLIENT_MTS_ADDRESS_SIZE, so copyOut always writes
    // its zero inside a buffer of that size.
    copyOut(e.mtsAddress.toLatin1().left(P_CLIENT_MTS_ADDRESS_SIZE - 1), pAddress, P_CLIENT_MTS_ADDRESS_SIZE);
    *pPort = e.mtsPort;
    DONE("P_Client_GetMtsInfo", 0);
}

int32_t P_Client_StartBroadcast(const char *pDevices)
{
    SCRIPTED("P_Client_StartBroadcast", QStringList{argText(pDevices)});
    NEED_SESSION("P_Client_StartBroadcast");
    if (!pDevices || !*pDevices)
        DONE("P_Client_StartBroadcast", P_CLIENT_ERR_BAD_ARGUMENT);
    // This shares the talks map and nextTalk with P_Client_StartTalk. The device list is only
    // checked to be non-empty, and no message is posted.
    if (!e.talks.isEmpty()) // one talk at a time
        DONE("P_Client_StartTalk", P_CLIENT_ERR_FAILED);
    const int handle = e.nextTalk++;
    e.talks.insert(handle, QStringLiteral("broadcast"));
    DONE("P_Client_StartBroadcast", handle);
}

int32_t P_Client_StopBroadcast(int32_t nHandle)
{
    SCRIPTED("P_Client_StopBroadcast", QStringList{argNumber(nHandle)});
    DONE("P_Client_StopBroadcast", e.talks.remove(nHandle) ? 0 : P_CLIENT_ERR_UNKNOWN_STREAM);
}

// ---- talk broadcast --------------------------------------------------------------------

namespace {
// Targets of the talk broadcast, "device/channel"; guarded by the engine's mutex.
QSet<QString> g_talkTargets;
// Whether a talk broadcast runs; it is separate from the talks map, so it does not block
// P_Client_StartTalk or P_Client_StartBroadcast.
bool g_talkRunning = false;
} // namespace

int32_t P_Client_AddDevToTalkBroadcast(const char *pDeviceId, int32_t nChannel)
{
    SCRIPTED("P_Client_AddDevToTalkBroadcast", (QStringList{argText(pDeviceId), argNumber(nChannel)}));
    NEED_SESSION("P_Client_AddDevToTalkBroadcast");
    if (!pDeviceId || !*pDeviceId || nChannel < 0)
        DONE("P_Client_AddDevToTalkBroadcast", P_CLIENT_ERR_BAD_ARGUMENT);
    // The key is built from the same texts as the log, so adding the same target twice keeps one
    // entry.
    g_talkTargets.insert(argText(pDeviceId) + QLatin1Char('/') + argNumber(nChannel));
    DONE("P_Client_AddDevToTalkBroadcast", 0);
}

int32_t P_Client_RemoveDevFromTalkBroadcast(const char *pDeviceId, int32_t nChannel)
{
    SCRIPTED("P_Client_RemoveDevFromTalkBroadcast", (QStringList{argText(pDeviceId), argNumber(nChannel)}));
    // Removing needs no session, and its key is built the same way as when adding.
    const bool removed = g_talkTargets.remove(argText(pDeviceId) + QLatin1Char('/') + argNumber(nChannel));
    DONE("P_Client_RemoveDevFromTalkBroadcast", removed ? 0 : P_CLIENT_ERR_NOT_FOUND);
}

int32_t P_Client_StartTalkBroadcast(P_Client_AudioType nType, const char *pFile)
{
    SCRIPTED("P_Client_StartTalkBroadcast", (QStringList{argNumber(nType), argText(pFile)}));
    NEED_SESSION("P_Client_StartTalkBroadcast");
    if (g_talkRunning)
        DONE("P_Client_StartTalkBroadcast", P_CLIENT_ERR_FAILED);
    // A file broadcast needs a readable file with an even number of bytes; a 1001-byte file fails.
    // An intercom needs nothing more, and any other type is refused. An empty target set is not
    // checked.
    if (nType == P_CLIENT_AUDIO_FILE) {
        // A PCM file of whole 16-bit samples that can be read.
        QFile file(localPath(pFile));
        if (!pFile || !*pFile || !file.open(QIODevice::ReadOnly) || file.size() % 2 != 0)
            DONE("P_Client_StartTalkBroadcast", P_CLIENT_ERR_FAILED);
    } else if (nType != P_CLIENT_AUDIO_INTERCOM) {
        DONE("P_Client_StartTalkBroadcast", P_CLIENT_ERR_BAD_ARGUMENT);
    }
    g_talkRunning = true;
    DONE("P_Client_StartTalkBroadcast", 0);
}

int32_t P_Client_StopTalkBroadcast(void)
{
    SCRIPTED("P_Client_StopTalkBroadcast", QStringList());
    // The targets are cleared even when nothing ran, and that case returns P_CLIENT_ERR_FAILED.
    const bool was = g_talkRunning;
    g_talkRunning = false;
    g_talkTargets.clear();
    DONE("P_Client_StopTalkBroadcast", was ? 0 : P_CLIENT_ERR_FAILED);
}

int32_t P_Client_VolumeControl(int32_t nVolume)
{
    SCRIPTED("P_Client_VolumeControl", QStringList{argNumber(nVolume)});
    // 0 and 100 are accepted; the volume is not stored.
    DONE("P_Client_VolumeControl", nVolume < 0 || nVolume > 100 ? P_CLIENT_ERR_BAD_ARGUMENT : 0);
}

// ---- playback --------------------------------------------------------------------------

int32_t P_Client_PlaybackByTime_V2(const P_Client_PlayByTimeInfo_V2 *pInfo, P_Client_ProgressCallBack cb,
                                   void *pUser)
{
    SCRIPTED("P_Client_PlaybackByTime_V2",
             pInfo ? (QStringList{QString::fromLocal8Bit(pInfo->szChannelId, int(qstrnlen(pInfo->szChannelId, P_CLIENT_ID_LEN))),
                                  argNumber(pInfo->nRecordType), argNumber(pInfo->nSource), argPtr(pInfo->hWnd),
                                  dateTimeOf(pInfo->nBegin).toString(Qt::ISODate),
                                  dateTimeOf(pInfo->nEnd).toString(Qt::ISODate), argPtr(pUser)})
                   : QStringList{QStringLiteral("(null)")});
    NEED_SESSION("P_Client_PlaybackByTime_V2");
    if (!pInfo || !pInfo->hWnd)
        DONE("P_Client_PlaybackByTime_V2", P_CLIENT_ERR_BAD_ARGUMENT);
    const QString id = QString::fromLocal8Bit(pInfo->szChannelId, int(qstrnlen(pInfo->szChannelId, P_CLIENT_ID_LEN)));
    const corsett::DemoChannel *c = e.channel(id);
    if (!c)
        DONE("P_Client_PlaybackByTime_V2", P_CLIENT_ERR_NOT_FOUND);
    // Unlike live video, the right is checked before online state, and it is the device that must
    // be online, not the channel.
    if (!e.hasRight(c->deviceId, 9002, c->number))
        DONE("P_Client_PlaybackByTime_V2", P_CLIENT_ERR_NO_RIGHT);
    if (!e.deviceOnline(c->deviceId))
        DONE("P_Client_PlaybackByTime_V2", P_CLIENT_ERR_DEVICE_OFFLINE);
    // rangeOf turns the two SDK times into a range, and hasRecording must find a recording of the
    // channel in it. Playback starts at begin.
    const QPair<QDateTime, QDateTime> range = rangeOf(pInfo->nBegin, pInfo->nEnd);
    const QDateTime begin = range.first, end = range.second;
    if (!e.hasRecording(id, begin, end))
        DONE("P_Client_PlaybackByTime_V2", P_CLIENT_ERR_NOT_FOUND);
    Stream *s = new Stream;
    s->playback = true;
    s->channelId = id;
    s->deviceId = c->deviceId;
    s->title = e.device(c->deviceId)->title + QStringLiteral(" / ") + c->title;
    s->window = corsett::windowOf(pInfo->hWnd);
    s->frameCb = pInfo->pFrameCallBack;
    s->infoCb = pInfo->pInfoFrameCallBack;
    s->progressCb = cb;
    s->progressUser = pUser;
    s->begin = begin;
    s->position = begin;
    s->end = end;
    s->recordType = pInfo->nRecordType;
    s->source = pInfo->nSource;
    // With the data flag and a hook, frames go to the data callback. Such a stream is reached by
    // its handle, for example through P_Client_StopPlayHandle.
    if (pInfo->nFlag == P_CLIENT_PLAY_DATA_FLAG && pInfo->pStreamHook2) {
        s->dataCb = reinterpret_cast<P_Client_PlaybackDataCallBack>(pInfo->pStreamHook2);
        s->dataUser = pInfo->pUser;
        s->window = 0; // not a window: nothing is drawn
    }
    DONE("P_Client_PlaybackByTime_V2", e.openStream(s));
}

} // extern "C"

#undef NEED_SESSION
