// A decoder that answers with bytes that never form a frame: its call gives up within bounds and
// its connection is dropped, while a call to a healthy decoder made meanwhile is answered in time.
#include "helper_decodertest.h"

#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char *const kJunkIp = "127.0.3.1";
const char *const kHealthyIp = "127.0.3.2";
constexpr uint32_t kJunkId = 0x0A0B0C0D;
constexpr int kOwnTimeoutMs = 3000; // the library's receive time-out

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point t)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// One connection at a time: answers the login, then answers the next request with junk.
class JunkDecoder {
public:
    enum Mode { Flood, Trickle, JunkThenReply, SlowBody, EndlessPackets };

    JunkDecoder(Mode mode, size_t junkBytes = 0) : m_mode(mode), m_junkBytes(junkBytes)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9881);
        ::inet_pton(AF_INET, kJunkIp, &a.sin_addr);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }

    ~JunkDecoder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    bool listening() const { return m_listen >= 0; }
    bool junkStarted() const { return m_junkStarted; }
    // The library ended the connection (the peer saw the end of the stream or a reset).
    bool peerGone() const { return m_peerGone; }

private:
    bool readFrame(int fd)
    {
        uint8_t head[3];
        if (!readAll(fd, head, 3))
            return false;
        std::vector<uint8_t> body(size_t(head[1] << 8 | head[2]));
        return readAll(fd, body.data(), body.size());
    }

    bool readAll(int fd, uint8_t *p, size_t n)
    {
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            if (m_stop)
                return false;
            if (::poll(&pf, 1, 50) <= 0)
                continue;
            const ssize_t r = ::recv(fd, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return true;
    }

    // The library ended the connection: the end of the stream (or a reset) is waiting.
    static bool sawEnd(int fd)
    {
        pollfd pf{fd, POLLIN, 0};
        uint8_t b;
        return ::poll(&pf, 1, 0) > 0 && ::recv(fd, &b, 1, MSG_DONTWAIT) <= 0;
    }

    bool sendAll(int fd, const uint8_t *p, size_t n)
    {
        while (n > 0 && !m_stop) {
            if (sawEnd(fd))
                return false;
            const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
            if (r <= 0)
                return false;
            p += r;
            n -= size_t(r);
        }
        return !m_stop;
    }

    // The library shut the connection down: sends fail, or a read sees the end of the stream.
    void waitGone(int fd)
    {
        uint8_t scratch[4096];
        while (!m_stop) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 50) > 0 && ::recv(fd, scratch, sizeof scratch, 0) <= 0) {
                m_peerGone = true;
                return;
            }
        }
    }

    void serve()
    {
        while (!m_stop) {
            pollfd pf{m_listen, POLLIN, 0};
            if (::poll(&pf, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            const int small = 4096; // keep the flood from piling up in the kernel
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            talk(fd);
            ::close(fd);
        }
    }

    void talk(int fd)
    {
        if (!readFrame(fd))
            return;
        const Bytes login = FakeDecoder::frame(kJunkId, 0, 0, 0, 1, Bytes{0, 1, 2, 3, 4, 5, 6});
        if (!sendAll(fd, login.data(), login.size()) || !readFrame(fd))
            return;
        m_junkStarted = true;
        const std::vector<uint8_t> junk(4096, 'A');
        switch (m_mode) {
        case Flood:
            while (sendAll(fd, junk.data(), junk.size())) {
            }
            m_peerGone = !m_stop;
            return;
        case Trickle:
            while (sendAll(fd, junk.data(), 1))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            m_peerGone = !m_stop;
            return;
        case EndlessPackets: { // packet 1 of 2 of a windows state reply, again and again
            Bytes body{0};
            const Bytes text = FakeDecoder::text("1:0:0:1920*1080:1,");
            body.insert(body.end(), text.begin(), text.end());
            const Bytes packet = FakeDecoder::frame(kJunkId, 3, 4, 2, 1, body);
            while (sendAll(fd, packet.data(), packet.size())) {
            }
            m_peerGone = !m_stop;
            return;
        }
        case SlowBody: { // a frame announcing 100 bytes, sent a byte at a time
            const Bytes head{0x82, 0x00, 0x64};
            if (!sendAll(fd, head.data(), head.size()))
                return;
            while (sendAll(fd, junk.data(), 1))
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return;
        }
        case JunkThenReply: {
            Bytes all(m_junkBytes, 'A');
            const Bytes reply = FakeDecoder::frame(kJunkId, 9, 0, 0, 0, FakeDecoder::text("V9.9"));
            all.insert(all.end(), reply.begin(), reply.end());
            if (sendAll(fd, all.data(), all.size()))
                waitGone(fd);
            return;
        }
        }
    }

    Mode m_mode;
    size_t m_junkBytes;
    int m_listen = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_junkStarted{false};
    std::atomic<bool> m_peerGone{false};
};

} // namespace

Q_DECLARE_METATYPE(JunkDecoder::Mode)

class TestStrayBytes : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDecoder> m_healthy;
    HdSocket m_healthySocket = 0;

private slots:
    void initTestCase()
    {
        m_healthy = std::make_unique<FakeDecoder>(kHealthyIp);
        QVERIFY(m_healthy->listening());
        m_healthy->setDeviceInfo(0x42);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kHealthyIp, &m_healthySocket), 0);
    }

    void cleanupTestCase() { QCOMPARE(NetworkHdLogout(m_healthySocket), 0); }

    // Junk that never turns into a frame, as fast as the connection takes it or a byte at a time,
    // and a multi-packet reply whose packets never end.
    void junkDecoderIsDroppedAndOthersAnswer_data()
    {
        QTest::addColumn<JunkDecoder::Mode>("mode");
        QTest::addColumn<bool>("windowsState"); // the call asked of the junk decoder, else version
        QTest::addColumn<int>("err");           // what that call gives for a failed exchange
        QTest::newRow("flood") << JunkDecoder::Flood << false << -8;
        QTest::newRow("trickle") << JunkDecoder::Trickle << false << -8;
        QTest::newRow("endless packets") << JunkDecoder::EndlessPackets << true << -11;
    }

    void junkDecoderIsDroppedAndOthersAnswer()
    {
        QFETCH(JunkDecoder::Mode, mode);
        QFETCH(bool, windowsState);
        QFETCH(int, err);
        struct Joiner {
            std::thread t;
            ~Joiner()
            {
                if (t.joinable())
                    t.join();
            }
        } asker; // joined after the junk decoder has stopped, also when a check failed
        JunkDecoder junk(mode);
        QVERIFY(junk.listening());
        uint32_t info[6];
        HdSocket junkSocket = 0;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kJunkIp, &junkSocket), 0);

        std::atomic<int> junkErr{99};
        std::atomic<int> junkMs{-1};
        std::atomic<bool> junkAnswered{false};
        asker.t = std::thread([&] {
            const auto start = Clock::now();
            int32_t e = 99;
            if (windowsState) {
                HdWindowStateNode *list = NetworkHdGetWindowsState(&e, junkSocket);
                junkAnswered = list != nullptr;
                NetworkHdFreeWindowsStateList(list);
            } else {
                char *v = NetworkHdGetVersion(&e, int32_t(junkSocket));
                junkAnswered = v != nullptr;
                NetworkHdFree(v);
            }
            junkErr = e;
            junkMs = msSince(start);
        });
        QTRY_VERIFY(junk.junkStarted());

        // Asked while the junk arrives: answered within the caller's own time-out.
        const auto start = Clock::now();
        int32_t e = 99;
        HdDeviceInfo *device = NetworkHdGetDeviceInfo(&e, int32_t(m_healthySocket));
        const int healthyMs = msSince(start);
        QVERIFY(device);
        QCOMPARE(e, 0);
        QCOMPARE(int(device->status), 0x42);
        NetworkHdFree(device);
        QVERIFY2(healthyMs < kOwnTimeoutMs, qPrintable(QString::number(healthyMs)));

        QTRY_VERIFY_WITH_TIMEOUT(junkMs.load() >= 0, 2 * kOwnTimeoutMs);
        asker.t.join();
        QVERIFY(!junkAnswered);
        QCOMPARE(junkErr.load(), err);
        QVERIFY2(junkMs.load() < kOwnTimeoutMs, qPrintable(QString::number(junkMs.load())));

        // Dropped: the decoder sees the connection end, further calls fail at once, and the
        // logout releases the socket.
        QTRY_VERIFY(junk.peerGone());
        const auto again = Clock::now();
        QCOMPARE(NetworkHdKeepAlive(junkSocket), -1);
        QVERIFY(msSince(again) < 1000);
        QCOMPARE(NetworkHdLogout(junkSocket), -2);
        QCOMPARE(::fcntl(int(junkSocket), F_GETFD), -1);
    }

    // A dropped connection closed by its caller without a logout: a later connection that gets
    // the same handle number works.
    void laterSocketWithTheSameNumberWorks()
    {
        HdSocket junkSocket = 0;
        {
            JunkDecoder junk(JunkDecoder::Flood);
            QVERIFY(junk.listening());
            uint32_t info[6];
            QCOMPARE(NetworkHdLogin("admin", "pw", info, kJunkIp, &junkSocket), 0);
            int32_t e = 99;
            QVERIFY(!NetworkHdGetVersion(&e, int32_t(junkSocket)));
            QTRY_VERIFY(junk.peerGone());
            QCOMPARE(NetworkHdKeepAlive(junkSocket), -1);
        }
        const HdSocket raw = FakeDecoder::connectRaw(kHealthyIp);
        QVERIFY(raw);
        // The number comes back: dup2 closes the old socket and reuses its number in one step, so
        // no socket opened meanwhile by another thread (the decoder's accept) can take it.
        QCOMPARE(::dup2(int(raw), int(junkSocket)), int(junkSocket));
        ::close(int(raw));
        QVERIFY(NetworkHdKeepAlive(junkSocket) >= 0);
        FakeDecoder::closeRaw(junkSocket);
    }

    // Another connection's exchange that goes on and on: a call waits for it no longer than its
    // own time-out, then fails.
    void waitForOthersIsBounded()
    {
        struct Joiner {
            std::thread t;
            ~Joiner()
            {
                if (t.joinable())
                    t.join();
            }
        } asker;
        JunkDecoder slow(JunkDecoder::SlowBody);
        QVERIFY(slow.listening());
        uint32_t info[6];
        HdSocket slowSocket = 0;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kJunkIp, &slowSocket), 0);
        asker.t = std::thread([&] {
            int32_t e = 99;
            NetworkHdFree(NetworkHdGetVersion(&e, int32_t(slowSocket)));
        });
        QTRY_VERIFY(slow.junkStarted());
        QTest::qWait(100); // the slow exchange holds the busy flag now
        const size_t before = m_healthy->requestCount();
        const auto start = Clock::now();
        int32_t e = 99;
        HdDeviceInfo *device = NetworkHdGetDeviceInfo(&e, int32_t(m_healthySocket));
        const int ms = msSince(start);
        QVERIFY(!device);
        QCOMPARE(e, -8);
        QVERIFY2(ms >= kOwnTimeoutMs - 200 && ms < kOwnTimeoutMs + 1000, qPrintable(QString::number(ms)));
        QCOMPARE(m_healthy->requestCount(), before); // nothing was sent
    }

    // Stray bytes before a reply are still skipped, however many blocks they fill.
    void strayBytesBeforeReplyAreSkipped_data()
    {
        QTest::addColumn<int>("junkBytes");
        QTest::newRow("one byte") << 1;
        QTest::newRow("several blocks") << 20000;
        QTest::newRow("one full frame's worth") << int(3 + 0xFFFF);
    }

    void strayBytesBeforeReplyAreSkipped()
    {
        QFETCH(int, junkBytes);
        JunkDecoder junk(JunkDecoder::JunkThenReply, size_t(junkBytes));
        QVERIFY(junk.listening());
        uint32_t info[6];
        HdSocket s = 0;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kJunkIp, &s), 0);
        int32_t e = 99;
        char *v = NetworkHdGetVersion(&e, int32_t(s));
        QCOMPARE(e, 0);
        QCOMPARE(QString(v ? v : "(null)"), QString("V9.9"));
        NetworkHdFree(v);
        QVERIFY(!junk.peerGone());
        ::shutdown(int(s), SHUT_RDWR);
        QTRY_VERIFY(junk.peerGone());
        ::close(int(s));
    }
};

QTEST_GUILESS_MAIN(TestStrayBytes)
#include "tst_straybytes.moc"
