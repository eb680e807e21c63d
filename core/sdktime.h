#pragma once
// Times as the SDK's records carry them: year, month, day, hour, minute, second.
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVector>
#include <cstdint>
#include <utility>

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

// Every moment at which the local clock reads this date and time, earliest first: none in the
// hour the day skips, two in the hour it repeats when the clock goes back. Each is built from
// its moment, so it does not depend on what the C library last converted.
inline QVector<QDateTime> localOccurrences(const QDate &date, const QTime &time)
{
    QVector<QDateTime> found;
    if (!date.isValid() || !time.isValid())
        return found;
    const qint64 clock = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // The offsets of the day before and of the day after: one change of the clock between.
    for (const qint64 probe : {clock - 86400000LL, clock + 86400000LL}) {
        const int offset = QDateTime::fromMSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc();
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(clock - qint64(offset) * 1000, Qt::LocalTime);
        if (t.date() == date && t.time() == time && !found.contains(t))
            found.append(t);
    }
    if (found.size() == 2 && found.at(1) < found.at(0))
        std::swap(found[0], found[1]);
    return found;
}

// The local moment of a date and a clock time. A clock time the day skips (the hour lost when
// daylight saving time starts) gives the first moment after the gap, so a range asked from
// there still starts on that day. A clock time the day has twice (the hour repeated when the
// clock goes back) is its first moment not before notBefore: without one the earlier, so that
// the end of a range given its begin stays at or after it (the last when none is).
inline QDateTime existingLocalTime(const QDate &date, const QTime &time, const QDateTime &notBefore = QDateTime())
{
    const QVector<QDateTime> at = localOccurrences(date, time);
    if (!at.isEmpty()) {
        if (!notBefore.isValid())
            return at.first();
        for (const QDateTime &t : at)
            if (t >= notBefore)
                return t;
        return at.last();
    }
    if (!date.isValid() || !time.isValid())
        return QDateTime(date, time);
    // Clocks change on whole minutes: the first minute after the clock time that exists.
    const QTime minute(time.hour(), time.minute());
    for (int m = 1; minute.addSecs(m * 60) > minute; ++m) {
        const QVector<QDateTime> next = localOccurrences(date, minute.addSecs(m * 60));
        if (!next.isEmpty())
            return next.first();
    }
    // The rest of the day was skipped.
    return existingLocalTime(date.addDays(1), QTime(0, 0));
}

// A time as the SDK or a device gives it. 24:00:00 is the end of its day, the next day's first
// moment; any other field out of range gives an invalid time (never a guessed midnight). A time
// the local clock skips (told by a device whose clock keeps no daylight saving time) is the first
// moment after the gap, as a time asked for in it: the told times keep their order. A time in
// the hour the clock repeats is taken as existingLocalTime takes it, after notBefore.
inline QDateTime joinTime(const int32_t v[6], const QDateTime &notBefore = QDateTime())
{
    const QDate day(v[0], v[1], v[2]);
    if (!day.isValid())
        return QDateTime();
    if (v[3] == 24 && v[4] == 0 && v[5] == 0)
        return existingLocalTime(day.addDays(1), QTime(0, 0), notBefore);
    const QTime clock(v[3], v[4], v[5]);
    if (!clock.isValid())
        return QDateTime();
    return existingLocalTime(day, clock, notBefore);
}

// A begin and an end as the SDK gives them: in the hour the clock repeats, the begin is its
// earlier moment and the end the first that is not before the begin.
inline QPair<QDateTime, QDateTime> joinTimes(const int32_t begin[6], const int32_t end[6])
{
    const QDateTime b = joinTime(begin);
    return qMakePair(b, joinTime(end, b));
}

// A recording's begin and end as a list shows them, "hh:mm:ss-hh:mm:ss". Where the end's clock
// reading comes before the begin's (the range runs across the hour the clock repeats when it
// goes back), each time is followed by the zone's name for its moment, or by its offset from UTC
// where the zone gives the two moments no names of letters that differ, so the range does not
// seem to end before it begins: "02:58:00 CEST-02:00:00 CET", "23:40:00 (UTC-03:00)-23:20:00
// (UTC-04:00)". Other ranges stay as the clock reads them.
inline QString clockRangeText(const QDateTime &begin, const QDateTime &end)
{
    const QString format = QStringLiteral("hh:mm:ss");
    const bool backwards = begin.isValid() && end.isValid() && end > begin
                           && (end.date() < begin.date() || (end.date() == begin.date() && end.time() < begin.time()));
    if (!backwards)
        return begin.toString(format) + QLatin1Char('-') + end.toString(format);
    const auto word = [](const QString &name) {
        if (name.isEmpty())
            return false;
        for (const QChar c : name)
            if (!c.isLetter())
                return false;
        return true;
    };
    const QString first = begin.timeZoneAbbreviation(), second = end.timeZoneAbbreviation();
    const bool named = word(first) && word(second) && first != second;
    const auto marked = [&](const QDateTime &t) {
        if (named)
            return t.toString(format) + QLatin1Char(' ') + t.timeZoneAbbreviation();
        const int offset = t.offsetFromUtc();
        const int minutes = qAbs(offset) / 60;
        return t.toString(format)
               + QStringLiteral(" (UTC%1%2:%3)")
                     .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                     .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return marked(begin) + QLatin1Char('-') + marked(end);
}
