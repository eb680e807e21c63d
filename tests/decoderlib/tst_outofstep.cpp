// Answers out of step with their requests: a reply followed at once by another frame, a stray
// frame after a complete reply, another command's reply, a file whose packet count wrapped. No
// later call on such a connection takes a leftover for its answer, the decoder sees the
// connection end, the logout releases the socket, and a healthy decoder asked all the while
// answers every call.
#include "helper_decodertest.h"

#include <QDir>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

const char *const kOutOfStepIp = "127.0.3.3";
const char *const kInStepIp = "127.0.3.4";
const char *const kCyclesIp = "127.0.3.5";
const uint32_t kOutOfStepId = 0x0C0D0E0F;
const char *const kOutOfStepWall = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]";

Bytes versionFrame(const char *version)
{
    return FakeDecoder::frame(kOutOfStepId, 9, 0, 0, 0, FakeDecoder::text(version));
}

Bytes wallPacket(uint8_t count, uint8_t index, const char *text)
{
    return FakeDecoder::frame(kOutOfStepId, 2, 1, count, index, FakeDecoder::text(text));
}

enum class StepCall { Version, WindowFile };

// Asks for the version or the window file: true when the call succeeded, *err its code.
bool askOnce(StepCall what, HdSocket socket, int32_t *err, QString *got = nullptr)
{
    if (what == StepCall::Version) {
        char *v = NetworkHdGetVersion(err, int32_t(socket));
        if (got)
            *got = QString::fromLatin1(v ? v : "(null)");
        NetworkHdFree(v);
        return v && *err == 0;
    }
    HdCanvas *canvas = NetworkHdGetWindowConfigFile(err, socket);
    NetworkHdFreeCanvas(canvas);
    return canvas && *err == 0;
}

int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// Received bytes wait on the socket, or the library has shut it down.
bool pendingOrDropped(HdSocket socket)
{
    pollfd p{int(socket), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

Q_DECLARE_METATYPE(StepCall)

class TestOutOfStep : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDecoder> m_bad;
    std::unique_ptr<FakeDecoder> m_healthy;
    HdSocket m_healthySocket = 0;

    HdSocket loginBad()
    {
        m_bad->setNextLoginId(kOutOfStepId);
        uint32_t info[6];
        HdSocket s = 0;
        const int r = NetworkHdLogin("admin", "pw", info, kOutOfStepIp, &s);
        return r == 0 ? s : 0;
    }

private slots:
    void initTestCase()
    {
        m_bad = std::make_unique<FakeDecoder>(kOutOfStepIp);
        m_healthy = std::make_unique<FakeDecoder>(kInStepIp);
        QVERIFY(m_bad->listening() && m_healthy->listening());
        m_healthy->setDeviceInfo(0x5A);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kInStepIp, &m_healthySocket), 0);
    }

    void cleanupTestCase() { QCOMPARE(NetworkHdLogout(m_healthySocket), 0); }

    void cleanup()
    {
        m_bad->dropConnections();
        m_bad->clearRequests();
    }

    void leftoverIsNeverAnAnswer_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<StepCall>("asked");
        QTest::addColumn<int>("firstErr"); // the asked call's code; 1: either 0 or a failure
        QTest::newRow("version reply and another frame in one write")
            << oneReply(concat({versionFrame("V9.9"), versionFrame("V9.8")})) << StepCall::Version << -8;
        QTest::newRow("one-packet file and another frame in one write")
            << oneReply(concat({wallPacket(1, 1, kOutOfStepWall), versionFrame("V9.8")})) << StepCall::WindowFile << -2;
        QTest::newRow("stray frame 100 ms after a complete reply")
            << Answer{{versionFrame("V9.9"), versionFrame("V9.8")}, 100, false} << StepCall::Version << 0;
        QTest::newRow("another command's reply")
            << oneReply(FakeDecoder::reply(2, 1, 0, {}, kOutOfStepId)) << StepCall::Version << -8;
        // The count byte wrapped: the read cannot tell the 44th packet from the last, unless the
        // 45th is already there when it checks.
        Answer wrapped;
        wrapped.pauseMs = 20;
        for (int i = 1; i <= 300; ++i)
            wrapped.chunks.push_back(wallPacket(uint8_t(300 % 256), uint8_t(i), i == 1 ? kOutOfStepWall : " "));
        QTest::newRow("300 packets announced as 44, 20 ms apart") << wrapped << StepCall::WindowFile << 1;
    }

    void leftoverIsNeverAnAnswer()
    {
        QFETCH(Answer, answer);
        QFETCH(StepCall, asked);
        QFETCH(int, firstErr);

        std::atomic<bool> stop{false};
        std::atomic<int> healthyCalls{0}, healthyWrong{0};
        std::thread healthy([&] {
            while (!stop) {
                int32_t e = 99;
                HdDeviceInfo *device = NetworkHdGetDeviceInfo(&e, int32_t(m_healthySocket));
                if (!device || e != 0 || device->status != 0x5A)
                    ++healthyWrong;
                NetworkHdFree(device);
                ++healthyCalls;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        auto joinHealthy = qScopeGuard([&] {
            stop = true;
            healthy.join();
        });

        QTRY_VERIFY(healthyCalls > 0);
        const HdSocket s = loginBad();
        QVERIFY(s);
        m_bad->script(answer);
        int32_t e = 99;
        QString got;
        const bool answered = askOnce(asked, s, &e, &got);
        if (firstErr == 1) {
            QVERIFY(answered ? e == 0 : e < 0);
        } else {
            QCOMPARE(e, firstErr);
            QCOMPARE(answered, firstErr == 0);
            if (answered && asked == StepCall::Version)
                QCOMPARE(got, QStringLiteral("V9.9")); // its own answer, not the stray one
        }

        // The rest of the answer is on its way or already there; whatever arrives, no later call
        // takes it: each fails, and none after the first reaches the decoder.
        QTRY_VERIFY(pendingOrDropped(s));
        const size_t sentBefore = m_bad->requestCount();
        QVERIFY(!askOnce(StepCall::Version, s, &e, &got));
        QVERIFY2(e < 0, qPrintable(got));
        QVERIFY(!askOnce(StepCall::WindowFile, s, &e));
        QCOMPARE(NetworkHdKeepAlive(s), -1);
        QVERIFY(m_bad->requestCount() <= sentBefore);
        QVERIFY(m_bad->waitForOpenConnections(0));

        NetworkHdLogout(s);
        QCOMPARE(::fcntl(int(s), F_GETFD), -1);

        const int answeredSoFar = healthyCalls;
        QTRY_VERIFY(healthyCalls > answeredSoFar);
        joinHealthy.dismiss();
        stop = true;
        healthy.join();
        QCOMPARE(healthyWrong.load(), 0);
    }

    // Logins ended by an out-of-step reply, and logouts whose own reply is too large for them:
    // 200 of each leave the process's open files where they were. (The decoder, in this process
    // too, keeps its side of every connection until it goes: it is counted out with it.)
    void noSocketLeftBehind()
    {
        const int before = openFiles();
        {
            FakeDecoder decoder(kCyclesIp);
            QVERIFY(decoder.listening());
            decoder.setNextLoginId(kOutOfStepId);
            uint32_t info[6];
            for (int i = 0; i < 200; ++i) {
                HdSocket s = 0;
                QCOMPARE(NetworkHdLogin("admin", "pw", info, kCyclesIp, &s), 0);
                decoder.script(oneReply(concat({versionFrame("V9.9"), versionFrame("V9.8")})));
                int32_t e = 99;
                QVERIFY(!askOnce(StepCall::Version, s, &e));
                QCOMPARE(NetworkHdLogout(s), 0);

                QCOMPARE(NetworkHdLogin("admin", "pw", info, kCyclesIp, &s), 0);
                decoder.script(oneReply(FakeDecoder::reply(0, 5, 0, Bytes(40, 0))));
                QCOMPARE(NetworkHdLogout(s), -2);
            }
            QVERIFY(decoder.waitForOpenConnections(0));
        }
        QCOMPARE(openFiles(), before);
    }
};

QTEST_GUILESS_MAIN(TestOutOfStep)
#include "tst_outofstep.moc"
