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

// The local moment of a date and a clock time. A clock time the day skips (the hour lost when
// daylight saving time starts) gives the first moment after the gap, so a range asked from
// there still starts on that day.
inline QDateTime existingLocalTime(const QDate &date, const QTime &time)
{
    QDateTime t(date, time);
    if (t.isValid() || !date.isValid() || !time.isValid())
        return t;
    // Clocks change on whole minutes: the first minute after the clock time that exists.
    const QTime minute(time.hour(), time.minute());
    for (int m = 1; minute.addSecs(m * 60) > minute; ++m) {
        t = QDateTime(date, minute.addSecs(m * 60));
        if (t.isValid())
            return t;
    }
    // The rest of the day was skipped.
    return existingLocalTime(date.addDays(1), QTime(0, 0));
}

// A time as the SDK or a device gives it. 24:00:00 is the end of its day, the next day's first
// moment; any other field out of range gives an invalid time (never a guessed midnight). A time
// the local clock skips (told by a device whose clock keeps no daylight saving time) is the first
// moment after the gap, as a time asked for in it: the told times keep their order.
inline QDateTime joinTime(const int32_t v[6])
{
    const QDate day(v[0], v[1], v[2]);
    if (!day.isValid())
        return QDateTime();
    if (v[3] == 24 && v[4] == 0 && v[5] == 0)
        return existingLocalTime(day.addDays(1), QTime(0, 0));
    const QTime clock(v[3], v[4], v[5]);
    if (!clock.isValid())
        return QDateTime();
    return existingLocalTime(day, clock);
}
