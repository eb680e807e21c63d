// A child process that dies of a fatal signal leaves "dump.dmp" in its current directory,
// and the next start sees one pending report.
#include <QtTest>
#include "crashhandler.h"

#include <csignal>
#include <cstdint>
#include <cstring>

static int crashChild(const char *dir, const char *how)
{
    QDir::setCurrent(QString::fromLocal8Bit(dir));
    platform::installCrashHandler();
    if (std::strcmp(how, "segv") == 0) {
        // A write into the unmapped first page; not through a null pointer, which the
        // undefined-behaviour checker would stop before the fault.
        volatile int *p = reinterpret_cast<volatile int *>(std::uintptr_t(64));
        *p = 1;
    } else if (std::strcmp(how, "abort") == 0) {
        std::abort();
    }
    return 0;
}

class TestCrashHandler : public QObject
{
    Q_OBJECT
private slots:
    void fatalSignalLeavesDump_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal");
        QTest::newRow("segv") << "segv" << int(SIGSEGV);
        QTest::newRow("abort") << "abort" << int(SIGABRT);
    }
    void fatalSignalLeavesDump()
    {
        QFETCH(QString, how);
        QFETCH(int, signal);
        QTemporaryDir dir;
        // An old dump is overwritten, not appended to.
        QFile old(dir.filePath("dump.dmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--crash-child", dir.path(), how});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QFile dump(dir.filePath("dump.dmp"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        const QByteArray text = dump.readAll();
        QVERIFY(text.startsWith("CLIENT-DUMP 1\nsignal " + QByteArray::number(signal) + "\n"));
        QVERIFY(text.size() < 100000);
        QVERIFY(text.contains("stack\n"));

        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QVERIFY(platform::takePendingCrashReport());
        QVERIFY(!platform::takePendingCrashReport());
        QDir::setCurrent(before);
    }
    void noCrashNoReport()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QVERIFY(!platform::takePendingCrashReport());
        QDir::setCurrent(before);
    }
};

static int testMain(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--crash-child") == 0)
        return crashChild(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestCrashHandler t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(testMain)
#include "tst_crashhandler.moc"
