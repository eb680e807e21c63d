// The demo decoder runs as long as the program: a connection its peer ended leaves no socket and
// no thread behind, and it keeps only the newest of what it was sent once told to.
#include "helper_decodertest.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <malloc.h>
#include <sys/socket.h>

namespace {
const char *const kDemoIp = "127.0.0.25";

int entries(const char *dir)
{
    return int(QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Address space of the process in KiB: a thread that ended but was never joined keeps its stack.
qint64 mappedKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

class TestDemoDecoder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The address space measured below is the threads' stacks: threads that meet in malloc
        // under load would otherwise each reserve an arena of 64 MiB of their own.
        mallopt(M_ARENA_MAX, 1); // a no-op where another allocator stands in
    }

    void endedConnectionsLeaveNothing()
    {
        FakeDecoder fake(kDemoIp);
        QVERIFY(fake.listening());
        // Twenty connections, each sending a request and closing; the first round warms the
        // allocator (its arenas stay with the process), the second is measured.
        const auto round = [&fake] {
            for (int i = 0; i < 20; ++i) {
                const int64_t s = FakeDecoder::connectRaw(kDemoIp);
                QVERIFY(s);
                const size_t before = fake.requestCount();
                const Bytes request = controlRequest(0, 2, 1, "0001");
                QCOMPARE(::send(int(s), request.data(), request.size(), 0), ssize_t(request.size()));
                QVERIFY(fake.waitForRequests(before + 1));
                FakeDecoder::closeRaw(s);
            }
            QVERIFY(fake.waitForOpenConnections(0));
        };
        round();
        const int fds = entries("/proc/self/fd");
        const qint64 mapped = mappedKiB();
        QVERIFY(mapped > 0);
        round();
        QCOMPARE(fake.liveThreads(), 0);
        // Every socket of the ended connections is closed, not left half closed.
        QTRY_COMPARE(entries("/proc/self/fd"), fds);
        // The next connection joins the threads of those before it: their stacks (8 MiB each)
        // are given back, where twenty kept ones would hold 160 MiB.
        const int64_t last = FakeDecoder::connectRaw(kDemoIp);
        QVERIFY(last);
        QVERIFY(fake.waitForOpenConnections(1));
        QVERIFY2(mappedKiB() < mapped + 48 * 1024, qPrintable(QString::number(mappedKiB() - mapped)));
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
