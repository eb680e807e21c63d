#include "alarmqueryreply.h"

#include "recordslog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

namespace {

// A JSON number that is a whole 32-bit value.
bool wholeNumber(const QJsonValue &v, int *out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Range first: converting a double beyond 64 bits is undefined.
    if (d < -2147483648.0 || d > 2147483647.0 || d != double(qint64(d)))
        return false;
    *out = int(d);
    return true;
}

} // namespace

bool parseAlarmQueryReply(const QByteArray &text, AlarmQueryReply *reply)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    const QJsonObject info = doc.object().value(QStringLiteral("QueryAlarmInfo")).toObject();
    const QJsonValue times = info.value(QStringLiteral("Times"));
    if (times.isArray()) {
        const QJsonArray all = times.toArray();
        QVector<int> kept;
        kept.reserve(all.size());
        for (const QJsonValue &t : all) {
            int value = 0;
            if (wholeNumber(t, &value))
                kept.append(value);
        }
        if (kept.size() == all.size()) {
            reply->times = all; // the usual case: taken whole, without copying element by element
        } else {
            qCDebug(lcRecords) << "alarm reply:" << all.size() - kept.size()
                               << "times that are not whole numbers dropped";
            for (int v : qAsConst(kept))
                reply->times.append(v);
        }
    }
    const QJsonValue id = info.value(QStringLiteral("DeviceId"));
    reply->deviceId = id.isString() ? id.toString() : QString();
    if (!wholeNumber(info.value(QStringLiteral("Channel")), &reply->channel))
        reply->channel = 0;
    if (!wholeNumber(info.value(QStringLiteral("AlarmType")), &reply->alarmType))
        reply->alarmType = 0;
    return true;
}
