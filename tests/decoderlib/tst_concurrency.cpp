// Callers on several threads: calls on one connection run one at a time, each taking its own
// reply; each request carries its own connection's login id, and the login table survives logins
// and logouts running beside transactions.
#include "helper_decodertest.h"

#include <QtTest>
#include <atomic>
#include <sys/socket.h>
#include <thread>

namespace {
const char *const kConcurrencyIp = "127.0.0.24";
}

class TestConcurrency : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDecoder> m_fake;

private slots:
    void initTestCase()
    {
        m_fake = std::make_unique<FakeDecoder>(kConcurrencyIp);
        QVERIFY(m_fake->listening());
    }

    void init()
    {
        FakeDecoder::resetInterleaved();
        m_fake->setAnswerDelayMs(0);
    }

    void cleanup()
    {
        QVERIFY(m_fake->waitForOpenConnections(0));
    }

    // The fake's own check: two exchanges that overlap are seen.
    void overlapIsDetected()
    {
        const HdSocket a = FakeDecoder::connectRaw(kConcurrencyIp), b = FakeDecoder::connectRaw(kConcurrencyIp);
        QVERIFY(a && b);
        m_fake->setAnswerDelayMs(300);
        const Bytes request = controlRequest(0, 2, 1, "0001");
        const size_t before = m_fake->requestCount();
        QCOMPARE(::send(int(a), request.data(), request.size(), 0), ssize_t(request.size()));
        QVERIFY(m_fake->waitForRequests(before + 1));
        QCOMPARE(::send(int(b), request.data(), request.size(), 0), ssize_t(request.size()));
        QVERIFY(m_fake->waitForRequests(before + 2));
        QVERIFY(FakeDecoder::interleaved() > 0);
        FakeDecoder::closeRaw(a);
        FakeDecoder::closeRaw(b);
    }

    void twoThreadsTwoConnections()
    {
        m_fake->setAnswerDelayMs(2); // widen each exchange so an overlap would show
        m_fake->setWindows(2);
        std::atomic<int> failures{0};
        auto worker = [&](int window) {
            uint32_t info[6];
            HdSocket s = 0;
            if (NetworkHdLogin("admin", "pw", info, kConcurrencyIp, &s) != 0) {
                ++failures;
                return;
            }
            for (int i = 0; i < 12; ++i) {
                if (NetworkHdOpenVideo(window, s) != 0)
                    ++failures;
                if (NetworkHdVideoChange(uint16_t(window), uint16_t(i), 0, s) != 0)
                    ++failures;
                if (NetworkHdKeepAlive(s) != 0)
                    ++failures;
            }
            if (NetworkHdLogout(s) != 0)
                ++failures;
        };
        const size_t before = m_fake->requestCount();
        std::thread t1(worker, 1), t2(worker, 2);
        t1.join();
        t2.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(m_fake->requestCount() - before, size_t(2 * (1 + 36 + 1)));
        QCOMPARE(m_fake->wrongLoginIds(), 0);
    }

    // Two threads share one connection: a call that ran beside another on it would take the
    // other's reply (a wrong echo) or cut into it.
    void twoThreadsOneConnection()
    {
        m_fake->setAnswerDelayMs(2);
        m_fake->setWindows(2);
        uint32_t info[6];
        HdSocket s = 0;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kConcurrencyIp, &s), 0);
        std::atomic<int> failures{0};
        auto worker = [&](int window) {
            for (int i = 0; i < 12; ++i) {
                if (NetworkHdOpenVideo(window, s) != 0)
                    ++failures;
                if (NetworkHdVideoChange(uint16_t(window), uint16_t(i), 0, s) != 0)
                    ++failures;
                if (NetworkHdKeepAlive(s) != 0)
                    ++failures;
            }
        };
        const size_t before = m_fake->requestCount();
        std::thread t1(worker, 1), t2(worker, 2);
        t1.join();
        t2.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(m_fake->requestCount() - before, size_t(2 * 36));
        QCOMPARE(NetworkHdLogout(s), 0);
    }

    // Logins and logouts on one thread while another keeps transacting on its own connection.
    void loginTableChangesBesideTransactions()
    {
        m_fake->setAnswerDelayMs(2); // a connect must not let a login's exchange overlap another
        uint32_t info[6];
        HdSocket steady = 0;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kConcurrencyIp, &steady), 0);
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        std::thread churn([&] {
            for (int i = 0; i < 8; ++i) {
                uint32_t inf[6];
                HdSocket s = 0;
                if (NetworkHdLogin("admin", "pw", inf, kConcurrencyIp, &s) != 0 || NetworkHdLogout(s) != 0)
                    ++failures;
            }
            stop = true;
        });
        int calls = 0;
        while (!stop) {
            if (NetworkHdCloseVideo(3, steady) != 0)
                ++failures;
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(3)); // leave the other thread a gap
        }
        churn.join();
        QVERIFY(calls > 0);
        QCOMPARE(failures.load(), 0);
        QCOMPARE(m_fake->wrongLoginIds(), 0);
        QCOMPARE(NetworkHdLogout(steady), 0);
    }

    // Each login keeps the window file it read for its next write, while other threads read and
    // write on the same connection and other logins come and go: every write goes into a file
    // read, so what the decoder wrote beside the records stays.
    void keptWindowFilesBesideOtherCalls()
    {
        m_fake->setAnswerDelayMs(1);
        m_fake->setFile(1, std::string("@454/840/420/1/2/1/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\",\"fw\":\"a\"},"
                                       "{\"id\":0,\"st\":-1,\"cl\":0,\"fw\":\"V2.1\"},"
                                       "{\"id\":2,\"st\":0,\"cl\":0,\"pp\":\"2,2\",\"up\":\"420,0,840,420\",\"fw\":\"b\"}]"));
        uint32_t info[6];
        HdSocket shared = 0;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kConcurrencyIp, &shared), 0);
        std::atomic<int> failures{0};
        auto edit = [&](HdSocket s, uint32_t screen, uint32_t mark) {
            int32_t err = 1;
            HdCanvas *c = NetworkHdGetWindowConfigFile(&err, s);
            if (err != 0 || !c) {
                ++failures;
                return;
            }
            for (HdScreen *sc = c->screens; sc; sc = sc->next)
                if (sc->id == screen)
                    sc->cl = mark;
            if (NetworkHdWindowConfigFile(c, s) != 0)
                ++failures;
            NetworkHdFreeCanvas(c);
        };
        auto onShared = [&](uint32_t screen) {
            for (uint32_t i = 1; i <= 10; ++i)
                edit(shared, screen, i);
        };
        std::thread churn([&] {
            for (uint32_t i = 0; i < 5; ++i) {
                uint32_t inf[6];
                HdSocket s = 0;
                if (NetworkHdLogin("admin", "pw", inf, kConcurrencyIp, &s) != 0) {
                    ++failures;
                    continue;
                }
                edit(s, 1 + i % 2, 100 + i);
                if (NetworkHdLogout(s) != 0)
                    ++failures;
            }
        });
        std::thread t1(onShared, 1), t2(onShared, 2);
        t1.join();
        t2.join();
        churn.join();
        QCOMPARE(failures.load(), 0);
        const std::string text = m_fake->fileText(1);
        for (const char *kept : {"\"fw\":\"a\"}", "{\"id\":0,\"st\":-1,\"cl\":0,\"fw\":\"V2.1\"}", "\"fw\":\"b\"}"})
            QVERIFY2(text.find(kept) != std::string::npos, text.c_str());
        QCOMPARE(NetworkHdLogout(shared), 0);
        m_fake->removeFile(1);
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
