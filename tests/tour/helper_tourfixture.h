#pragma once
// The facade logged in to the demo server with every modal request answered, in a temporary
// program folder that holds a "Config.ini" of that login; the real live page on top when asked.
#include <QElapsedTimer>
#include <QScopedPointer>
#include <QTemporaryDir>

#include <atomic>

#include "clock.h"

class CMonitorPanel;

class TourFixture
{
public:
    // With a language ("English", "Chinese"), the program folder holds the shipped language
    // files and skin, and the skin is applied as the program applies it at its start.
    bool setUp(bool withLivePage, const QString &language = QString());
    void tearDown();
    QString appPath() const;
    CMonitorPanel *livePage() const { return m_panel; }
    // Channel the stand-in streams into window index of the live grid, or "".
    QString channelInWindow(int index) const;
    // Puts a monitor scheme on the server and loads it into the facade.
    static void loadScheme(const QByteArray &text);

private:
    QScopedPointer<QTemporaryDir> m_dir;
    CMonitorPanel *m_panel = nullptr;
};

// A clock whose date and time the test sets and moves, while waits take real time: threads
// that pace themselves with it neither spin nor move it.
class SetClock : public platform::Clock
{
public:
    explicit SetClock(const QDateTime &start) : m_ms(start.toMSecsSinceEpoch()) { m_timer.start(); }
    qint64 tickMs() const override { return m_timer.elapsed() + m_passed.load(); }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_ms.load()); }
    // The wall clock set (by hand, by a time server): the steady counter goes on as it was.
    void set(const QDateTime &time) { m_ms.store(time.toMSecsSinceEpoch()); }
    void stepWallClock(qint64 ms) { m_ms.fetch_add(ms); }
    // Time passes: on the wall clock and on the steady counter alike.
    void advance(qint64 ms)
    {
        m_ms.fetch_add(ms);
        m_passed.fetch_add(ms);
    }

private:
    std::atomic<qint64> m_ms;
    std::atomic<qint64> m_passed{0};
    QElapsedTimer m_timer;
};
