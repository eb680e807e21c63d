#pragma once
// The time that waiting and counting code reads. Tests replace it with a ManualClock.
#include <QDateTime>
#include <QtGlobal>

namespace platform {

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a steady counter (like the tick count): only differences matter.
    virtual qint64 tickMs() const = 0;
    virtual QDateTime now() const = 0;
    // Blocks the calling thread for ms milliseconds of this clock.
    virtual void sleepMs(qint64 ms);
};

// The process-wide clock: the system clock unless a test has set another.
Clock *clock();
// Sets the clock (not owned); nullptr restores the system clock.
void setClock(Clock *c);

class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
        : m_now(start) {}
    qint64 tickMs() const override { return m_tick; }
    QDateTime now() const override { return m_now.addMSecs(m_tick); }
    void advance(qint64 ms) { m_tick += ms; }
    // The wall clock set forward or back (by hand, by a time server) while the steady counter
    // goes on as it was.
    void stepWallClock(qint64 ms) { m_now = m_now.addMSecs(ms); }
    // Returns at once: the time passes on this clock only.
    void sleepMs(qint64 ms) override { m_tick += ms; }

private:
    QDateTime m_now;
    qint64 m_tick = 0;
};

} // namespace platform
