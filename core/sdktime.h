#pragma once
// Times as the SDK's records carry them: year, month, day, hour, minute, second.
#include <QDateTime>
#include <cstdint>

inline void splitTime(const QDateTime &t, int32_t out[6])
{
    const QDate d = t.date();
    const QTime c = t.time();
    out[0] = d.year();
    out[1] = d.month();
    out[2] = d.day();
    out[3] = c.hour();
    out[4] = c.minute();
    out[5] = c.second();
}

inline QDateTime joinTime(const int32_t v[6])
{
    return QDateTime(QDate(v[0], v[1], v[2]), QTime(v[3], v[4], v[5]));
}
