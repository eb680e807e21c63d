#pragma once
// The management server's answer to an alarm time query.
#include <QByteArray>
#include <QJsonArray>
#include <QString>

// One reply of the alarm query, every field checked.
struct AlarmQueryReply
{
    QJsonArray times;  // whole numbers only: seconds since 1970, 64-bit
    QString deviceId;
    int channel = 0;
    int alarmType = 0;
};

// Reads a reply text: a top level or "QueryAlarmInfo" that is not an object counts as
// empty; "Times" elements that are not whole numbers are dropped (times after 2038 are
// kept). False when the text is not JSON.
bool parseAlarmQueryReply(const QByteArray &text, AlarmQueryReply *reply);
