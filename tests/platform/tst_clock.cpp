/*
 * Checks that a ManualClock installed with setClock drives both tickMs and now, both advancing
 * 7000 ms on demand, and that setting null puts a different clock back.
 */
#include <QtTest>
#include "clock.h"

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void manualClockReplacesTheSystemClock()
    {
        platform::ManualClock manual;
        platform::setClock(&manual);
        const QDateTime start = platform::clock()->now();
        manual.advance(7000);
        QCOMPARE(platform::clock()->tickMs(), qint64(7000));
        QCOMPARE(start.msecsTo(platform::clock()->now()), qint64(7000));
        platform::setClock(nullptr);
        QVERIFY(platform::clock() != &manual);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
