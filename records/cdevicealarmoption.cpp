#include "cdevicealarmoption.h"

#include "calarmsearchresultpanel.h"
#include "cinitlanguage.h"
#include "corsett.h"
#include "recordslog.h"
#include "safestring.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcRecords, "client.records")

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

CDeviceAlarmOption::CDeviceAlarmOption(QWidget *parent, int)
    : CRecordQueryOption(parent, LANGKEY("DeviceAlarm.RecordSource"))
{
    m_cmbSource->addItem(translated(LANGKEY("Picture.Platform")), 0);
    m_cmbSource->addItem(translated(LANGKEY("Picture.Device")), 1);
    const struct { const char *key; int code; } types[] = {
        {LANGKEY("Log.Dynamic Detect"), 3}, {LANGKEY("Log.Human Detect"), 11},
        {LANGKEY("Log.OutAlarm"), 2},       {LANGKEY("Log.VideoLose"), 1},
        {LANGKEY("Log.VideoCover"), 4},     {LANGKEY("Log.Analyze"), 7}};
    for (const auto &t : types)
        m_cmbType->addItem(translated(t.key), t.code);
}

CDeviceAlarmOption::~CDeviceAlarmOption() = default;

void CDeviceAlarmOption::onSearched()
{
    const QDateTime begin = beginTime();
    const QDateTime end = endTime();
    const int source = m_cmbSource->currentData().toInt();
    const int type = m_cmbType->currentData().toInt();
    setCursor(Qt::WaitCursor);
    queryAlarm(source, type, begin, end);
    unsetCursor();
}

bool CDeviceAlarmOption::parseReply(const QByteArray &text, AlarmQueryReply *reply)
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

int CDeviceAlarmOption::queryAlarm(int source, int alarmType, const QDateTime &begin,
                                   const QDateTime &end)
{
    if (!inputsAccepted(begin, end))
        return 0;
    QueriedNode node;
    if (!resolveFirstChecked(&node))
        return 0;

    P_Client_QueryAlarmInfo info;
    std::memset(&info, 0, sizeof info);
    SafeStrCpy(info.deviceId, node.deviceId.toLocal8Bit().constData());
    info.channel = node.channelNumber;
    info.alarmType = alarmType;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    SafeStrCpy(info.beginTime, begin.toString(format).toLatin1().constData());
    SafeStrCpy(info.endTime, end.toString(format).toLatin1().constData());

    int32_t count = 120000;
    char *text = P_Client_QueryAlarm(&info, &count);
    int n = 0;
    if (text) {
        AlarmQueryReply reply;
        if (parseReply(QByteArray(text), &reply)) {
            n = reply.times.size();
            if (m_resultPanel && n > 0)
                m_resultPanel->setAlarmResult(begin, reply.deviceId, reply.channel,
                                              reply.alarmType, source, reply.times);
        } else {
            qCDebug(lcRecords) << "alarm reply is not JSON";
        }
        P_Client_DeleteBuffer(text);
    }
    if (n > 0)
        return n;
    warn(QStringLiteral(LANGKEY("Tip.AlarmNotFound")));
    return 0;
}
