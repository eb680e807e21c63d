#pragma once
// The day of a test run. Tests that build "today's" recordings at one moment and search them,
// or compare with what the program shows, at another read the day here, and the program reads
// it through platform::clock(): a run that passes midnight keeps the day it started on.
#include <QDate>
#include <QElapsedTimer>

#include "clock.h"

namespace clienttest {

// The wall clock moved on by a fixed amount so that it reads noon of the wall clock's day when
// this is made: the date stays for twelve hours whatever the hour of the start. Ticks and
// sleeps are the system's.
class RunDayClock : public platform::Clock
{
public:
    // wall: where the time comes from; the system's clock when null (not owned).
    explicit RunDayClock(const platform::Clock *wall = nullptr);
    qint64 tickMs() const override { return m_steady.elapsed(); }
    QDateTime now() const override;

private:
    QDateTime wallNow() const;

    const platform::Clock *m_wall;
    QElapsedTimer m_steady;
    qint64 m_shiftMs = 0;
};

// The process's run-day clock (its day fixed at the first use) is platform::clock() while this
// lives; the system's clock again after it.
class RunDay
{
public:
    RunDay();
    ~RunDay();
    // The process's run-day clock, to set again after a test has set another.
    static platform::Clock *clock();
    RunDay(const RunDay &) = delete;
    RunDay &operator=(const RunDay &) = delete;
};

// Today as the program sees it: the date of platform::clock().
QDate today();
inline QDateTime today(int h, int m, int s = 0) { return QDateTime(today(), QTime(h, m, s)); }

} // namespace clienttest
