// Process-level tests of the single-instance channel: each instance is a child process of this
// test (selected by CLIENT_TEST_CHILD), all in a private TMPDIR so the "Client" socket is ours.
// A long-running child lives until the test kills it or its input closes (the test ended).
#include <QtTest>
#include <QLocalServer>
#include <QSocketNotifier>
#include <cstdio>
#include <csignal>
#include <unistd.h>

// How long an awaited line or exit may take on a loaded machine before the test gives up.
static constexpr int kInstanceLimitMs = 120000;

#include "cmyapplication.h"

static int runInstanceChild(int argc, char **argv)
{
    const QByteArray mode = qgetenv("CLIENT_TEST_CHILD");
    CMyApplication app(argc, argv);
    bool listening = app.localServer() && app.localServer()->isListening();
    std::printf("LISTENING:%d\n", listening ? 1 : 0);
    std::fflush(stdout);
    if (mode == "second")
        return 0;
    QObject::connect(&app, &CMyApplication::resetApp, [](const QString &w) {
        std::printf("RESET:[%s]\n", qPrintable(w));
        std::fflush(stdout);
    });
    // Report when the name is taken over later (after the other instance went away).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&app, listening]() mutable {
        if (!listening && app.localServer()->isListening()) {
            listening = true;
            std::printf("LISTENING:1\n");
            std::fflush(stdout);
        }
    });
    poll.start(50);
    // The test's end closes our input: quit then, so that no child outlives a test that stopped
    // half-way.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app, &input] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    return app.exec();
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    QProcessEnvironment env(const char *mode)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TMPDIR", m_tmp.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("CLIENT_TEST_CHILD", mode);
        return e;
    }
    void start(QProcess &p, const char *mode, const QStringList &args = {})
    {
        p.setProcessEnvironment(env(mode));
        p.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(p.waitForStarted(kInstanceLimitMs));
    }
    QByteArray waitLine(QProcess &p)
    {
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && p.state() != QProcess::NotRunning && t.elapsed() < kInstanceLimitMs)
            p.waitForReadyRead(200);
        return p.readLine().trimmed();
    }
    void second(const QStringList &args)
    {
        QProcess p;
        start(p, "second", args);
        QVERIFY(p.waitForFinished(kInstanceLimitMs));
        QCOMPARE(p.exitCode(), 0);
        // The new instance goes on starting even though another one answered.
        QVERIFY(p.readAllStandardOutput().startsWith("LISTENING:"));
    }

private slots:
    void startMessages()
    {
        QProcess first;
        start(first, "first");
        QCOMPARE(waitLine(first), QByteArray("LISTENING:1"));

        second({});                 // plain start: resetApp("")
        QCOMPARE(waitLine(first), QByteArray("RESET:[]"));
        second({"-Auto"});          // restarted copy: ignored
        second({"-Auto", "x"});     // last argument once per "-Auto"
        QCOMPARE(waitLine(first), QByteArray("RESET:[x]"));
        second({"y"});              // no "-Auto": nothing written, empty word after the wait
        QCOMPARE(waitLine(first), QByteArray("RESET:[]"));

        first.kill();
        first.waitForFinished(kInstanceLimitMs);
        QVERIFY(!first.readAllStandardOutput().contains("-Auto"));
    }

    void staleSocketOfKilledInstanceDoesNotBlock()
    {
        QProcess dead;
        start(dead, "first");
        QCOMPARE(waitLine(dead), QByteArray("LISTENING:1"));
        ::kill(pid_t(dead.processId()), SIGKILL);
        dead.waitForFinished(kInstanceLimitMs);
        QVERIFY(QFile::exists(m_tmp.filePath("Client")));

        QProcess next;
        start(next, "first");
        QCOMPARE(waitLine(next), QByteArray("LISTENING:1"));
        next.kill();
        next.waitForFinished(kInstanceLimitMs);
    }

    void liveInstanceKeepsItsSocket()
    {
        QProcess first;
        start(first, "first");
        QCOMPARE(waitLine(first), QByteArray("LISTENING:1"));
        QProcess other;
        start(other, "first");
        // The second cannot take the name from the live one...
        QCOMPARE(waitLine(other), QByteArray("LISTENING:0"));
        QCOMPARE(waitLine(first), QByteArray("RESET:[]"));
        // ...and the first still answers, without stray resets from the waiting one.
        second({});
        QCOMPARE(waitLine(first), QByteArray("RESET:[]"));
        // When the first goes away, the waiting one takes the name over.
        first.kill();
        first.waitForFinished(kInstanceLimitMs);
        QVERIFY(!first.readAllStandardOutput().contains("RESET"));
        QCOMPARE(waitLine(other), QByteArray("LISTENING:1"));
        second({});
        QCOMPARE(waitLine(other), QByteArray("RESET:[]"));
        other.kill();
        other.waitForFinished(kInstanceLimitMs);
    }
};

static int singleInstanceMain(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("CLIENT_TEST_CHILD"))
        return runInstanceChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(singleInstanceMain)
#include "tst_singleinstance.moc"
