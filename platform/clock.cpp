/*
 * Supplies the process-wide clock: a test clock set through an atomic pointer, else a system clock
 * whose steady count starts when clock() is first called.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace platform {
namespace {

class SystemClock : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 tickMs() const override { return m_timer.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer m_timer;
};

std::atomic<Clock *> g_clock{nullptr};

} // namespace

Clock *clock()
{
    static SystemClock system;
    Clock *c = g_clock.load();
    return c ? c : &system;
}

void setClock(Clock *c) { g_clock.store(c); }

void Clock::sleepMs(qint64 ms)
{
    // Zero or negative waits return at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace platform
