#include "alarmqueryreply.h"

#include "recordslog.h"

#include <QJsonDocument>
#include <QJsonObject>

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

// A JSON number that is a whole count of seconds since 1970, before or after 2038: exactly a
// double's whole numbers, so that it converts to a date and back unchanged.
bool epochSeconds(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    const double exact = 9007199254740992.0; // 2^53
    return d >= -exact && d <= exact && d == double(qint64(d));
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
        QJsonArray kept;
        for (const QJsonValue &t : all)
            if (epochSeconds(t))
                kept.append(t);
        if (kept.size() == all.size()) {
            reply->times = all; // the usual case: taken whole, without copying element by element
        } else {
            qCDebug(lcRecords) << "alarm reply:" << all.size() - kept.size()
                               << "times that are not whole numbers dropped";
            reply->times = kept;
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
