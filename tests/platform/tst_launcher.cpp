/*
 * Tests the launcher. restartSelf goes through whatever launcher setLauncher installed, here a
 * recorder that only keeps requests. The system launcher runs real programs three ways: execute
 * waits with a timeout and returns the exit code; start returns a run and later calls back through
 * the event loop; startDetached only reports whether it started. In the rows, -1 is expected for a
 * missing program, a timeout and a crash.
 */
#include <QtTest>
#include "launcher.h"

class TestLauncher : public QObject
{
    Q_OBJECT
private slots:
    void restartSelfAsksForThisExecutable()
    {
        platform::RecordingLauncher rec;
        platform::setLauncher(&rec);
        QVERIFY(platform::restartSelf({"-Auto"}));
        // Removes the recorder again so the later cases run real processes through
        // platform::launcher().
        platform::setLauncher(nullptr);
        const auto reqs = rec.requests();
        QCOMPARE(reqs.size(), 1);
        QVERIFY(reqs[0].detached);
        QCOMPARE(reqs[0].program, QCoreApplication::applicationFilePath());
        QCOMPARE(reqs[0].arguments, QStringList{"-Auto"});
    }

    void systemLauncherReportsExitCodesAndFailures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("expected");
        QTest::newRow("exit 0") << "/bin/sh" << QStringList{"-c", "exit 0"} << 5000 << 0;
        QTest::newRow("exit 3") << "/bin/sh" << QStringList{"-c", "exit 3"} << 5000 << 3;
        QTest::newRow("missing program") << "/nonexistent/program" << QStringList{} << 5000 << -1;
        // A 100 ms limit against a 5 s sleep: execute must kill the child and return -1 instead of
        // waiting it out.
        QTest::newRow("timeout kills") << "/bin/sh" << QStringList{"-c", "sleep 5"} << 100 << -1;
    }
    void systemLauncherReportsExitCodesAndFailures()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, timeoutMs);
        QFETCH(int, expected);
        QCOMPARE(platform::launcher()->execute(program, args, timeoutMs), expected);
    }

    // A program started beside this one reports its end through the event loop, once; one
    // ended by deleting its run reports nothing.
    void systemLauncherStartsAndReports_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("expected");
        QTest::newRow("exit 0") << "/bin/sh" << QStringList{"-c", "exit 0"} << 0;
        QTest::newRow("exit 3") << "/bin/sh" << QStringList{"-c", "exit 3"} << 3;
        QTest::newRow("missing program") << "/nonexistent/program" << QStringList{} << -1;
        // The shell kills itself with SIGKILL; the report is -1, not the signal number.
        QTest::newRow("crash") << "/bin/sh" << QStringList{"-c", "kill -KILL $$"} << -1;
    }
    void systemLauncherStartsAndReports()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, expected);
        QList<int> reports;
        // The callback captures reports by reference; run stays alive until the end of the
        // function, when reports goes too.
        auto run = platform::launcher()->start(program, args, [&reports](int code) { reports << code; });
        QVERIFY(run);
        QVERIFY(reports.isEmpty()); // never before start returns
        // QTRY_COMPARE_WITH_TIMEOUT spins the event loop, which is where the report arrives, for
        // up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 30000);
        QCOMPARE(reports.first(), expected);
    }
    void systemLauncherEndsADeletedRun()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        QList<int> reports;
        // The shell writes its pid to the file given as $0, then exec turns that same process into
        // sleep, so the pid names the sleeping process.
        auto run = platform::launcher()->start("/bin/sh", {"-c", "echo $$ > \"$0\"; exec sleep 60", pidFile},
                                               [&reports](int code) { reports << code; });
        QString pid;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     QFile f(pidFile);
                                     pid = f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
                                     return !pid.isEmpty();
                                 }()),
                                 30000);
        // Deleting the run must end the sleeping process.
        run.reset();
        // Ended and taken back by the event loop: its process entry goes.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists("/proc/" + pid), 30000);
        // A run ended by deletion never calls back.
        QVERIFY(reports.isEmpty());
    }

    void systemLauncherStartsDetached()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath("started");
        QVERIFY(platform::launcher()->startDetached("/bin/sh", {"-c", "touch \"$0\"", mark}));
        QTRY_VERIFY(QFile::exists(mark));
        // A missing program makes startDetached return false.
        QVERIFY(!platform::launcher()->startDetached("/nonexistent/program", {}));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
