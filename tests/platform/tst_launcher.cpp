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

    void systemLauncherStartsDetached()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath("started");
        QVERIFY(platform::launcher()->startDetached("/bin/sh", {"-c", "touch \"$0\"", mark}));
        QTRY_VERIFY(QFile::exists(mark));
        QVERIFY(!platform::launcher()->startDetached("/nonexistent/program", {}));
    }
};

QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
