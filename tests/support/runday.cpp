/*
 * Implements the run-day clock: the wall time shifted by an amount fixed at construction. One such
 * clock per process is installed as platform::clock() for as long as a RunDay lives.
 */
#include "runday.h"

namespace clienttest {

RunDayClock::RunDayClock(const platform::Clock *wall)
    : m_wall(wall)
{
    m_steady.start();
    const QDateTime start = wallNow();
    // Example: started at 23:30, the shift is -11.5 h. now() reads 12:00 at the start, and the
    // date changes only when the wall clock reaches 11:30 the next day, twelve hours later.
    m_shiftMs = start.msecsTo(QDateTime(start.date(), QTime(12, 0)));
}

QDateTime RunDayClock::wallNow() const
{
    return m_wall ? m_wall->now() : QDateTime::currentDateTime();
}

QDateTime RunDayClock::now() const
{
    return wallNow().addMSecs(m_shiftMs);
}

platform::Clock *RunDay::clock()
{
    // The clock is created at the first call and fixes its shift then, so every later RunDay
    // reuses the same day.
    static RunDayClock clock;
    return &clock;
}

RunDay::RunDay() { platform::setClock(clock()); }

RunDay::~RunDay() { platform::setClock(nullptr); }

QDate today() { return platform::clock()->now().date(); }

} // namespace clienttest
