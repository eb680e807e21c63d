// The demo decoder runs as long as the program: a connection its peer ended leaves no socket and
// no thread behind, and it keeps only the newest of what it was sent once told to.
#include "helper_decodertest.h"

#include <QDir>
#include <QtTest>
#include <sys/socket.h>

namespace {
const char *const kDemoIp = "127.0.0.25";

int entries(const char *dir)
{
    return int(QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}
} // namespace

class TestDemoDecoder : public QObject {
    Q_OBJECT

private slots:
    void endedConnectionsLeaveNothing()
    {
        FakeDecoder fake(kDemoIp);
        QVERIFY(fake.listening());
        const int fds = entries("/proc/self/fd");
        const int threads = entries("/proc/self/task");
        for (int i = 0; i < 20; ++i) {
            const int64_t s = FakeDecoder::connectRaw(kDemoIp);
            QVERIFY(s);
            const Bytes request = controlRequest(0, 2, 1, "0001");
            QCOMPARE(::send(int(s), request.data(), request.size(), 0), ssize_t(request.size()));
            QVERIFY(fake.waitForRequests(size_t(i) + 1));
            FakeDecoder::closeRaw(s);
        }
        QVERIFY(fake.waitForOpenConnections(0));
        QCOMPARE(fake.liveThreads(), 0);
        // Every socket of the ended connections is closed, not left half closed.
        QTRY_COMPARE(entries("/proc/self/fd"), fds);
        // The next connection reaps the threads of those before it.
        const int64_t last = FakeDecoder::connectRaw(kDemoIp);
        QVERIFY(last);
        QVERIFY(fake.waitForOpenConnections(1));
        QTRY_VERIFY(entries("/proc/self/task") <= threads + 1);
        FakeDecoder::closeRaw(last);
        QVERIFY(fake.waitForOpenConnections(0));
    }

    void keepsTheNewestRequests()
    {
        FakeDecoder fake(kDemoIp);
        QVERIFY(fake.listening());
        fake.setKeepLimits(4, 64);
        const int64_t s = FakeDecoder::connectRaw(kDemoIp);
        QVERIFY(s);
        Bytes request;
        for (int i = 0; i < 30; ++i) {
            request = controlRequest(0, 2, 1, "0000");
            request.back() = uint8_t(i); // each request its own
            QCOMPARE(::send(int(s), request.data(), request.size(), 0), ssize_t(request.size()));
            QTRY_COMPARE(fake.lastRequest(), request);
        }
        QVERIFY(fake.requestCount() >= 4);
        QVERIFY(fake.requestCount() <= 9);
        QCOMPARE(fake.lastRequest(), request);
        FakeDecoder::closeRaw(s);
        QVERIFY(fake.waitForOpenConnections(0));
    }
};

QTEST_GUILESS_MAIN(TestDemoDecoder)
#include "tst_demodecoder.moc"
