// Control interface of the stand-in: scripts, pushed events, device and link states, the call log.
#include "corsett_control.h"

#include "engine.h"

using corsett::Engine;

namespace CorsettControl {

// Calls the engine's reset with no argument, while restart below passes true.
void reset()
{
    Engine::instance().reset();
}

void setNextStreamHandle(int handle)
{
    Engine::instance().setNextHandle(handle);
}

void restart()
{
    Engine::instance().reset(true);
}

QString demoDir()
{
    return Engine::instance().demoDir();
}

void setDemoDir(const QString &dir)
{
    Engine::instance().setDemoDir(dir);
}

void scriptResult(const QString &function, int result)
{
    Engine::instance().scriptResult(function, result);
}

// Queues one scripted result for P_Client_GetServerDocument of this type, under the engine mutex.
// Answers are taken first in, first out, one per call that reaches the copy step (a non-empty
// document and a non-null buffer), and the queue is erased when it runs dry. Example:
// scriptDocumentCopy(2, -5) then scriptDocumentCopy(2, 7) make the next two such reads of type 2
// return -5 and then 7; the third read copies the document again.
void scriptDocumentCopy(int type, int result)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    e.documentCopyAnswers[type].append(result);
}

// Queues one scripted result for P_Client_GetDeviceConfig under the key built by
// Engine::configKey, so command, device id and channel must match the read exactly. The answer is
// taken after the argument and device checks and before the GPS track and block reads, one per
// call, first in first out.
void scriptConfigRead(int command, const QString &deviceId, int channel, int result)
{
    Engine &e = Engine::instance();
    QMutexLocker lock(&e.mutex);
    e.configReadAnswers[Engine::configKey(command, deviceId, channel)].append(result);
}

// Returns at once; the message reaches the callback through the engine's post. The lambda captures
// the byte arrays and the window as values, so the caller's buffers need not outlive the call.
void pushMessage(int type, int param, const QByteArray &text, int value, const QByteArray &data,
                 const void *window)
{
    Engine &e = Engine::instance();
    quintptr pointer = quintptr(window);
    // A stream's state names its window, as the SDK's own reports do; with none given, the
    // window of the stream that holds the handle now.
    if (!pointer && data.isEmpty() && (type == P_CLIENT_MSG_LIVE_STATE || type == P_CLIENT_MSG_PLAYBACK_STATE)) {
        QMutexLocker lock(&e.mutex);
        if (const corsett::Stream *s = e.streamByHandle(value))
            pointer = s->window;
    }
    e.post([&e, type, param, text, value, data, pointer] {
        e.deliverMessage(type, param, text, value, data, pointer);
    });
}

// The device id is turned into local 8-bit bytes here, so the posted delivery carries bytes rather
// than a QString.
void pushAlarm(int type, const QString &deviceId, int channel, int state, int param)
{
    Engine &e = Engine::instance();
    const QByteArray id = deviceId.toLocal8Bit();
    e.post([&e, type, id, channel, state, param] { e.deliverAlarm(type, id, channel, state, param); });
}

void pushGps(const QString &deviceId, int type, const QByteArray &data)
{
    Engine &e = Engine::instance();
    const QByteArray id = deviceId.toLocal8Bit();
    e.post([&e, id, type, data] { e.deliverGps(id, type, data); });
}

void pushLog(const QByteArray &text)
{
    Engine &e = Engine::instance();
    e.post([&e, text] { e.deliverLog(text); });
}

void setDeviceOnline(const QString &deviceId, bool online)
{
    Engine::instance().setDeviceOnline(deviceId, online);
}

void setServerLink(bool up)
{
    Engine::instance().setServerLink(up);
}

bool serverLinkUp()
{
    return Engine::instance().linkUp();
}

QList<Call> calls()
{
    return Engine::instance().calls();
}

// Filters a copy of the whole call log by exact function name and keeps the log's order; an
// unknown name gives an empty list.
QList<Call> calls(const QString &function)
{
    QList<Call> list;
    for (const Call &c : Engine::instance().calls())
        if (c.function == function)
            list.append(c);
    return list;
}

void clearCalls()
{
    Engine::instance().clearCalls();
}

QList<StreamInfo> streams()
{
    return Engine::instance().streamInfos();
}

int picturesWaiting()
{
    return Engine::instance().picturesWaiting();
}

bool loggedIn()
{
    QMutexLocker lock(&Engine::instance().mutex);
    return Engine::instance().loggedIn();
}

QString loggedInUser()
{
    QMutexLocker lock(&Engine::instance().mutex);
    return Engine::instance().user();
}

bool cleanedUp()
{
    QMutexLocker lock(&Engine::instance().mutex);
    return Engine::instance().cleanedUp();
}

int callbacksDelivered()
{
    QMutexLocker lock(&Engine::instance().mutex);
    return Engine::instance().delivered();
}

int callbacksSuppressed()
{
    QMutexLocker lock(&Engine::instance().mutex);
    return Engine::instance().suppressed();
}

// Store changes are read first, so a document uploaded by another program is seen here.
QByteArray document(int type)
{
    QMutexLocker lock(&Engine::instance().mutex);
    Engine::instance().readStoreChanges();
    return Engine::instance().documents.value(type);
}

QByteArray configBlock(int command, const QString &deviceId, int channel)
{
    QMutexLocker lock(&Engine::instance().mutex);
    // Commands with a per-channel record size are answered from the record store, as
    // P_Client_GetDeviceConfig answers them when the channel is non-negative. Other commands, and
    // channel -1, come from the config block map, where an unknown key gives an empty array.
    if (Engine::recordSizeOf(command) && channel >= 0)
        return Engine::instance().recordOfChannel(command, deviceId, channel);
    return Engine::instance().configBlocks.value(Engine::configKey(command, deviceId, channel));
}

void setFence(const P_Client_FenceInfo &record)
{
    QMutexLocker lock(&Engine::instance().mutex);
    // Inserts or replaces the fence under its own nFenceId. This is the only way shown to add a
    // fence: P_Client_ModifyFence accepts only ids that already exist.
    Engine::instance().fences.insert(record.nFenceId, record);
}

// Returns false and leaves record untouched for an unknown id. A null record only tests whether
// the id exists.
bool fence(int fenceId, P_Client_FenceInfo *record)
{
    QMutexLocker lock(&Engine::instance().mutex);
    const Engine &e = Engine::instance();
    if (!e.fences.contains(fenceId))
        return false;
    if (record)
        *record = e.fences.value(fenceId);
    return true;
}

void removeFence(int fenceId)
{
    QMutexLocker lock(&Engine::instance().mutex);
    Engine::instance().fences.remove(fenceId);
}

void setGpsTrack(const QString &deviceId, const QList<QPair<double, double>> &points)
{
    QMutexLocker lock(&Engine::instance().mutex);
    Engine::instance().gpsTracks.insert(deviceId, points);
}

// Gives the list that P_Client_SetFenceInfo stored, in the order it was given with duplicates
// dropped. A device that was never set gives an empty list.
QList<int> fencesOfDevice(const QString &deviceId)
{
    QMutexLocker lock(&Engine::instance().mutex);
    return Engine::instance().deviceFences.value(deviceId);
}

QColor testPictureColor(const QString &channelId)
{
    return corsett::testPictureColor(channelId);
}

void setScheduleEnabled(bool enabled)
{
    Engine::instance().setScheduleEnabled(enabled);
}

void holdThreadEnd(int ms)
{
    Engine::holdThreadEnd(ms);
}

} // namespace CorsettControl
