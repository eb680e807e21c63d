// The demo server's alarm history: P_Client_QueryAlarm answers which times an alarm of one
// type occurred on one channel between two local times, as the server's JSON reply.
#include "corsett.h"
#include "corsett_control.h"
#include "engine.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cstring>

using corsett::Engine;

namespace {

// State shared by the exported query, the buffer free and the control functions, and every access
// holds its mutex. replies holds each buffer handed out and not yet freed, so that
// P_Client_DeleteBuffer frees only those.
struct History
{
    QMutex mutex;
    bool loaded = false;
    QHash<QString, QVector<qint64>> times; // "device|channel|type" -> sorted epoch seconds
    QSet<char *> replies;
    QList<QByteArray> scriptedReplies; // handed out as they are, one per query, first
    QDateTime now; // the server's clock when set, else the system's
};

History &history()
{
    // A function-local static: built on first use, with initialization that C++11 makes
    // thread-safe, and shared by every caller.
    static History h;
    return h;
}

QString keyOf(const QString &deviceId, int channel, int type)
{
    return deviceId + QLatin1Char('|') + QString::number(channel) + QLatin1Char('|')
           + QString::number(type);
}

QDateTime nowLocked(const History &h)
{
    // The caller holds the mutex. An invalid now falls back to the system clock.
    return h.now.isValid() ? h.now : QDateTime::currentDateTime();
}

void addLocked(History &h, const QString &deviceId, int channel, int type, const QVector<qint64> &times)
{
    // operator[] creates the list for a new key. Sorting and removing duplicates keep each list
    // sorted and unique, which the query's lower_bound and upper_bound rely on. Example: [10,30]
    // plus [30,20] gives [10,20,30].
    QVector<qint64> &list = h.times[keyOf(deviceId, channel, type)];
    list += times;
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// "series": alarms every `every` seconds from `start` on the day `daysBack` days before today,
// `count` of them; "times": fixed local times "yyyy-MM-dd hh:mm:ss".
void loadLocked(History &h)
{
    // The history is marked loaded before the file is opened, so a missing file leaves an empty
    // history that later queries do not try to load again. Clearing also drops times added before.
    h.loaded = true;
    h.times.clear();
    QFile f(Engine::instance().demoDir() + QStringLiteral("/alarmhistory.json"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    // Series days are anchored to the server's now at load time; setting now afterwards does not
    // move them.
    const QDate today = nowLocked(h).date();
    for (const QJsonValue &v : root.value(QStringLiteral("series")).toArray()) {
        const QJsonObject o = v.toObject();
        const QTime start = QTime::fromString(o.value(QStringLiteral("start")).toString(), QStringLiteral("hh:mm:ss"));
        const int every = o.value(QStringLiteral("every")).toInt();
        // Example: start 08:00:00, every 600, count 3, daysBack 1 gives 08:00, 08:10 and 08:20
        // yesterday. count is clamped to 0..1000000, and an invalid start or an every of 0 or less
        // skips the entry.
        const int count = qBound(0, o.value(QStringLiteral("count")).toInt(), 1000000);
        if (!start.isValid() || every <= 0)
            continue;
        const QDateTime first(today.addDays(-o.value(QStringLiteral("daysBack")).toInt()), start);
        QVector<qint64> times;
        times.reserve(count);
        for (int i = 0; i < count; ++i)
            times.append(first.toSecsSinceEpoch() + qint64(i) * every);
        addLocked(h, o.value(QStringLiteral("device")).toString(), o.value(QStringLiteral("channel")).toInt(),
                  o.value(QStringLiteral("type")).toInt(), times);
    }
    for (const QJsonValue &v : root.value(QStringLiteral("times")).toArray()) {
        const QJsonObject o = v.toObject();
        QVector<qint64> times;
        for (const QJsonValue &t : o.value(QStringLiteral("at")).toArray()) {
            // Each time that does not parse is skipped on its own. An entry with none still
            // creates its key, with an empty list.
            const QDateTime at = QDateTime::fromString(t.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (at.isValid())
                times.append(at.toSecsSinceEpoch());
        }
        addLocked(h, o.value(QStringLiteral("device")).toString(), o.value(QStringLiteral("channel")).toInt(),
                  o.value(QStringLiteral("type")).toInt(), times);
    }
}

QString boundedText(const char *text, size_t size)
{
    // strnlen stops at the field's size, so a fixed char array without a terminator is read only
    // up to its end.
    return QString::fromLocal8Bit(text, int(strnlen(text, size)));
}

} // namespace

extern "C" {

char *P_Client_QueryAlarm(const P_Client_QueryAlarmInfo *pInfo, int32_t *pCount)
{
    Engine &e = Engine::instance();
    QStringList args;
    // These arguments are what record() logs, and the code below reads them by index: device,
    // channel, type, begin, end.
    if (pInfo)
        args << boundedText(pInfo->deviceId, sizeof pInfo->deviceId) << QString::number(pInfo->channel)
             << QString::number(pInfo->alarmType)
             << boundedText(pInfo->beginTime, sizeof pInfo->beginTime)
             << boundedText(pInfo->endTime, sizeof pInfo->endTime);
    // A refusal gives no text and leaves its code in the count.
    auto refuse = [&](int code) -> char * {
        e.record("P_Client_QueryAlarm", args, code);
        if (pCount)
            *pCount = code;
        return nullptr;
    };
    // Refusals are checked in this order: a scripted code, then the session check, then the
    // arguments. Each refusal is recorded with its code.
    int scripted = 0;
    if (e.takeScripted("P_Client_QueryAlarm", &scripted))
        return refuse(scripted);
    {
        QMutexLocker lock(&e.mutex);
        if (int bad = e.sessionCheck()) {
            lock.unlock();
            return refuse(bad);
        }
    }
    // A null pInfo is refused only after the scripted and session checks have passed.
    if (!pInfo)
        return refuse(P_CLIENT_ERR_BAD_ARGUMENT);
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    const QDateTime begin = QDateTime::fromString(args.at(3), format);
    const QDateTime end = QDateTime::fromString(args.at(4), format);
    if (!begin.isValid() || !end.isValid())
        return refuse(P_CLIENT_ERR_BAD_ARGUMENT);

    History &h = history();
    QMutexLocker lock(&h.mutex);
    // Queued reply texts are returned as given and recorded as 0; pCount is left unchanged. The
    // copy of size + 1 includes the NUL that QByteArray keeps after its data.
    if (!h.scriptedReplies.isEmpty()) {
        const QByteArray text = h.scriptedReplies.takeFirst();
        char *reply = new char[size_t(text.size()) + 1];
        std::memcpy(reply, text.constData(), size_t(text.size()) + 1);
        h.replies.insert(reply);
        e.record("P_Client_QueryAlarm", args, 0);
        return reply;
    }
    if (!h.loaded)
        loadLocked(h);
    const QVector<qint64> all = h.times.value(keyOf(args.at(0), pInfo->channel, pInfo->alarmType));
    // Example: times 100, 200, 300 with begin 150, end 400 and now 250 give only 200. When the
    // upper limit falls before the first time at or after begin, upper_bound returns from and the
    // list is empty.
    const auto from = std::lower_bound(all.begin(), all.end(), begin.toSecsSinceEpoch());
    // The server knows only the alarms that happened: none after its now.
    const qint64 last = std::min(end.toSecsSinceEpoch(), nowLocked(h).toSecsSinceEpoch());
    const auto to = std::upper_bound(from, all.end(), last);

    QByteArray json = "{\"QueryAlarmInfo\":{\"Times\":[";
    // Reserves about 11 bytes per time, for up to 10 digits and a comma.
    json.reserve(int(to - from) * 11 + 128);
    for (auto it = from; it != to; ++it) {
        if (it != from)
            json += ',';
        json += QByteArray::number(*it);
    }
    json += "],\"DeviceId\":";
    // The device id is JSON-escaped by writing a one-element array and cutting off its brackets:
    // ["ab"] becomes "ab".
    json += QJsonDocument(QJsonArray{args.at(0)}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    json += ",\"Channel\":" + QByteArray::number(pInfo->channel);
    json += ",\"AlarmType\":" + QByteArray::number(pInfo->alarmType) + "}}";

    // The buffer stays listed in replies until it is passed to P_Client_DeleteBuffer.
    char *reply = new char[size_t(json.size()) + 1];
    std::memcpy(reply, json.constData(), size_t(json.size()) + 1);
    h.replies.insert(reply);
    const int n = int(to - from);
    if (pCount)
        *pCount = n;
    e.record("P_Client_QueryAlarm", args, n);
    return reply;
}

void P_Client_DeleteBuffer(char *pBuffer)
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // Only a buffer this library handed out is freed, and only once.
    if (pBuffer && h.replies.remove(pBuffer))
        delete[] pBuffer;
}

} // extern "C"

namespace CorsettControl {

void clearAlarmHistory()
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // Clearing also marks the history loaded, so a later query or add does not read the file back
    // in; reloadAlarmHistory does.
    h.loaded = true;
    h.times.clear();
}

void addAlarmHistory(const QString &deviceId, int channel, int alarmType, const QVector<qint64> &times)
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // The file is loaded first if it has not been, so the added times join the file's instead of
    // being wiped by a later first load.
    if (!h.loaded)
        loadLocked(h);
    addLocked(h, deviceId, channel, alarmType, times);
}

void scriptAlarmReply(const QByteArray &text)
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // Queued replies are taken in order, one for each query that passes the checks.
    h.scriptedReplies.append(text);
}

void setAlarmHistoryNow(const QDateTime &now)
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // Setting an invalid QDateTime returns the history to the system clock.
    h.now = now;
}

void reloadAlarmHistory()
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // Reloads every time it is called, so times added or cleared since the last load are replaced
    // by the file's contents.
    loadLocked(h);
}

int outstandingAlarmReplies()
{
    History &h = history();
    QMutexLocker lock(&h.mutex);
    // The number of reply buffers handed out and not yet freed.
    return h.replies.size();
}

} // namespace CorsettControl
