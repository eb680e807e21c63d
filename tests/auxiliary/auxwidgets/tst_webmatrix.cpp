// The web matrix device: its port, and the keep-alive that pings its address through the
// launcher beside the keep-alive thread and reports one state per ping.
#include "cclient.h"
#include "czmmatrix.h"
#include "launcher.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// Answers every execute with a set exit code; "hang" runs a process that never ends in place
// of the ping, through the system launcher, so the time limit has to end it.
class PingLauncher : public platform::Launcher
{
public:
    struct Run
    {
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
    };

    int exitCode = 0;
    bool hang = false;
    platform::Launcher *system = nullptr;
    QList<Run> runs;

    bool startDetached(const QString &, const QStringList &, const QString &) override { return false; }
    int execute(const QString &program, const QStringList &arguments, int timeoutMs, const QString &) override
    {
        runs.append({program, arguments, timeoutMs});
        if (hang)
            return system->execute(QStringLiteral("sleep"), {QStringLiteral("60")}, timeoutMs);
        return exitCode;
    }
};

class TestWebMatrix : public QObject
{
    Q_OBJECT

    PingLauncher m_launcher;

private slots:
    void init()
    {
        platform::setLauncher(nullptr);
        m_launcher = PingLauncher();
        m_launcher.system = platform::launcher();
        platform::setLauncher(&m_launcher);
    }
    void cleanup() { platform::setLauncher(nullptr); }

    void port()
    {
        CZMMatrix m;
        QCOMPARE(m.GetPort(), 8088);
        CMatrixDevice *d = &m;
        d->SetPort(80);
        QCOMPARE(d->GetPort(), 80);
        QCOMPARE(m.GetVender(), -1);
    }

    void keepAliveState_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<int>("state");
        QTest::newRow("answered") << 0 << false << 1;
        QTest::newRow("no answer") << 1 << false << 0;
        QTest::newRow("ping missing") << -1 << false << 0;
        QTest::newRow("hung ping killed at the limit") << 0 << true << 0;
    }

    void keepAliveState()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, hang);
        QFETCH(int, state);
        m_launcher.exitCode = exitCode;
        m_launcher.hang = hang;
        CZMMatrix m;
        m.SetId(QStringLiteral("ZM-7"));
        m.SetLoginInfo(QStringLiteral("192.168.8.20"), QString(), QString());
        QSignalSpy states(&m, &CMatrixDevice::MatrixDeviceStateChanged);
        QSignalSpy reported(CClient::instance(), &CClient::deviceStatusChanged);
        QElapsedTimer timer;
        timer.start();
        m.KeepAlive();
        // The keep-alive thread only starts the ping: even a hung one does not hold it.
        QVERIFY(timer.elapsed() < 1000);
        if (hang)
            m.KeepAlive(); // a pass while the ping still runs starts no second one
        QTRY_VERIFY_WITH_TIMEOUT(!m.isPinging(), CZMMatrix::kPingLimitMs + 5000);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0), QVariantList({"ZM-7", state}));
        QTRY_COMPARE(reported.count(), 1);
        QCOMPARE(m_launcher.runs.size(), 1);
        QCOMPARE(m_launcher.runs.at(0).program, QStringLiteral("ping"));
        QCOMPARE(m_launcher.runs.at(0).arguments, QStringList({"-c", "1", "-W", "1", "--", "192.168.8.20"}));
        QCOMPARE(m_launcher.runs.at(0).timeoutMs, CZMMatrix::kPingLimitMs);
        if (hang)
            QVERIFY(timer.elapsed() >= CZMMatrix::kPingLimitMs - 100);
        // The next pass pings again.
        m.KeepAlive();
        QTRY_VERIFY_WITH_TIMEOUT(!m.isPinging(), CZMMatrix::kPingLimitMs + 5000);
        QCOMPARE(m_launcher.runs.size(), 2);
        QCOMPARE(states.count(), 2);
        // Its report reaches the client too (queued: waited for here, not left to the next row).
        QTRY_COMPARE(reported.count(), 2);
    }

    // Only an address or a host name goes to ping; anything else is offline without a run.
    void addressCheck_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("pinged");
        QTest::newRow("IPv4") << "10.0.0.5" << true;
        QTest::newRow("IPv6") << "fe80::1" << true;
        QTest::newRow("host name") << "matrix-2.hall.local" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("option") << "-f" << false;
        QTest::newRow("shell text") << "10.0.0.5 & del d:\\*" << false;
        QTest::newRow("redirect") << "10.0.0.5>d:\\x.txt" << false;
        QTest::newRow("space") << "10.0.0.5 -t" << false;
        QTest::newRow("too long") << QString(300, QLatin1Char('a')) << false;
        QTest::newRow("label too long") << QString(64, QLatin1Char('a')) + ".local" << false;
    }

    void addressCheck()
    {
        QFETCH(QString, address);
        QFETCH(bool, pinged);
        CZMMatrix m;
        m.SetId(QStringLiteral("ZM-8"));
        m.SetLoginInfo(address, QString(), QString());
        QSignalSpy states(&m, &CMatrixDevice::MatrixDeviceStateChanged);
        m.KeepAlive();
        QTRY_VERIFY(!m.isPinging());
        QCOMPARE(m_launcher.runs.size(), pinged ? 1 : 0);
        if (pinged)
            QCOMPARE(m_launcher.runs.at(0).arguments.last(), address);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(1).toInt(), pinged ? 1 : 0);
    }

    // The keep-alive thread's pass: the state is emitted there and reaches the GUI thread queued.
    void stateFromAnotherThread()
    {
        CZMMatrix m;
        m.SetId(QStringLiteral("ZM-9"));
        m.SetLoginInfo(QStringLiteral("10.1.1.1"), QString(), QString());
        QThread *seenOn = nullptr;
        connect(&m, &CMatrixDevice::MatrixDeviceStateChanged, this, [&] { seenOn = QThread::currentThread(); });
        QThread *worker = QThread::create([&m] { m.KeepAlive(); });
        worker->start();
        QVERIFY(worker->wait(10000));
        QTRY_COMPARE(seenOn, QThread::currentThread());
        QTRY_VERIFY(!m.isPinging());
        delete worker;
    }
};

QTEST_MAIN(TestWebMatrix)
#include "tst_webmatrix.moc"
