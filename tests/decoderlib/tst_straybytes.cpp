// A decoder that answers with bytes that never form a frame, or with a reply that never completes
// in time (a byte a second, a header then silence, packets beyond what a read takes): its call
// gives up within its own time-out and its connection is dropped, while calls to a healthy decoder
// made meanwhile are answered at once.
#include "helper_decodertest.h"

#include <QtTest>
#include <cerrno>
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
constexpr int kOwnTimeoutMs = 3000;    // a reply frame's time-out
constexpr int kWholeReplyMs = 30000;   // a reply of several packets, from the request to its end
// How long after its time-out a call may give up: the send before the clock starts and the wake
// at the time-out take this long on a loaded machine under the thread checker (30,420 ms were
// seen for the whole reply's 30 s), still far from the next time-out a call could wait for.
constexpr int kGiveUpSlackMs = 1500;
const char *const kWindowText = "@454/420/420/1/1/0/0/[[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}]";

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point t)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// One connection at a time: answers the login, then answers the next request with junk.
class JunkDecoder {
public:
    enum Mode {
        Flood,
        Trickle,
        JunkThenReply,
        SlowBody,
        EndlessPackets,
        ByteASecond,       // a valid version reply, one byte a second
        HeaderThenSilence, // a valid version reply's header, then nothing
        WrappedPackets,    // a window file in 300 packets announced as 300 modulo 256
        SlowPackets,       // a window file of 255 packets, one a second
        PacketThenSilence  // packet 1 of 2 of a window file, then nothing
    };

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

    // Never blocks in a send: a library that stopped reading and shut the connection down is
    // seen while the send waits for room.
    bool sendAll(int fd, const uint8_t *p, size_t n)
    {
        while (n > 0 && !m_stop) {
            if (sawEnd(fd))
                return false;
            pollfd pf{fd, POLLOUT, 0};
            if (::poll(&pf, 1, 50) <= 0)
                continue;
            const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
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
            m_peerGone = !m_stop;
            return;
        }
        case ByteASecond: {
            const Bytes reply = versionReply();
            for (size_t i = 0; i < reply.size() && sendAll(fd, &reply[i], 1); ++i) {
                for (int waited = 0; waited < 1000 && !m_stop && !sawEnd(fd); waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            waitGone(fd);
            return;
        }
        case HeaderThenSilence: {
            const Bytes reply = versionReply();
            if (sendAll(fd, reply.data(), 11))
                waitGone(fd);
            return;
        }
        case PacketThenSilence: {
            const Bytes packet = FakeDecoder::frame(kJunkId, 2, 1, 2, 1, FakeDecoder::text(kWindowText));
            if (sendAll(fd, packet.data(), packet.size()))
                waitGone(fd);
            return;
        }
        case WrappedPackets:
        case SlowPackets: {
            // Sent at once, the packets beyond the announced count are waiting when the read
            // has taken its own; sent a second apart, each comes within its own time-out, but
            // the whole reply would take longer than a reply may.
            const bool slow = m_mode == SlowPackets;
            const uint8_t count = slow ? 255 : uint8_t(300 % 256);
            Bytes all;
            for (int i = 1; i <= (slow ? 255 : 300); ++i) {
                const Bytes packet = FakeDecoder::frame(kJunkId, 2, 1, count, uint8_t(i),
                                                        FakeDecoder::text(i == 1 ? kWindowText : " "));
                if (!slow) {
                    all.insert(all.end(), packet.begin(), packet.end());
                    continue;
                }
                if (!sendAll(fd, packet.data(), packet.size()))
                    break;
                for (int waited = 0; waited < 1000 && !m_stop && !sawEnd(fd); waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (sendAll(fd, all.data(), all.size()))
                waitGone(fd);
            return;
        }
        case JunkThenReply: {
            Bytes all(m_junkBytes, 'A');
            const Bytes reply = versionReply();
            all.insert(all.end(), reply.begin(), reply.end());
            if (sendAll(fd, all.data(), all.size()))
                waitGone(fd);
            return;
        }
        }
    }

    static Bytes versionReply() { return FakeDecoder::frame(kJunkId, 9, 0, 0, 0, FakeDecoder::text("V9.9")); }

    Mode m_mode;
    size_t m_junkBytes;
    int m_listen = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_junkStarted{false};
    std::atomic<bool> m_peerGone{false};
};

enum class Asked { Version, WindowsState, WindowFile };

// Asks socket for something; true when an answer came, *err the call's code.
bool ask(Asked what, HdSocket socket, int32_t *err)
{
    switch (what) {
    case Asked::Version: {
        char *v = NetworkHdGetVersion(err, int32_t(socket));
        NetworkHdFree(v);
        return v != nullptr;
    }
    case Asked::WindowsState: {
        HdWindowStateNode *list = NetworkHdGetWindowsState(err, socket);
        NetworkHdFreeWindowsStateList(list);
        return list != nullptr;
    }
    case Asked::WindowFile:
        break;
    }
    HdCanvas *canvas = NetworkHdGetWindowConfigFile(err, socket);
    NetworkHdFreeCanvas(canvas);
    return canvas != nullptr;
}

} // namespace

Q_DECLARE_METATYPE(JunkDecoder::Mode)
Q_DECLARE_METATYPE(Asked)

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

    // Junk that never turns into a frame, as fast as the connection takes it or a byte at a time;
    // a multi-packet reply whose packets never end; valid replies too slow for the call's
    // time-out; more packets than a read announced.
    void slowOrJunkDecoderIsDroppedAndOthersAnswer_data()
    {
        QTest::addColumn<JunkDecoder::Mode>("mode");
        QTest::addColumn<Asked>("asked"); // the call asked of the bad decoder
        QTest::addColumn<int>("err");     // what that call gives when its reply cannot be read
        QTest::addColumn<int>("fromMs");  // the call gives up this long after its request, at the
                                          // earliest (0: any time), and at most kGiveUpSlackMs
                                          // after that or the frame's time-out
        QTest::newRow("flood") << JunkDecoder::Flood << Asked::Version << -8 << 0;
        QTest::newRow("trickle") << JunkDecoder::Trickle << Asked::Version << -8 << 0;
        QTest::newRow("endless packets") << JunkDecoder::EndlessPackets << Asked::WindowsState << -11 << 0;
        QTest::newRow("valid reply a byte a second") << JunkDecoder::ByteASecond << Asked::Version << -8 << 0;
        QTest::newRow("valid header, then silence") << JunkDecoder::HeaderThenSilence << Asked::Version << -8 << 0;
        QTest::newRow("300 packets announced as 44") << JunkDecoder::WrappedPackets << Asked::WindowFile << -5 << 0;
        QTest::newRow("first of two packets, then silence")
            << JunkDecoder::PacketThenSilence << Asked::WindowFile << -5 << kOwnTimeoutMs - 100;
        QTest::newRow("255 packets, a second apart")
            << JunkDecoder::SlowPackets << Asked::WindowFile << -5 << kWholeReplyMs - 100;
    }

    void slowOrJunkDecoderIsDroppedAndOthersAnswer()
    {
        QFETCH(JunkDecoder::Mode, mode);
        QFETCH(Asked, asked);
        QFETCH(int, err);
        QFETCH(int, fromMs);
        const int untilMs = std::max(fromMs, kOwnTimeoutMs) + kGiveUpSlackMs;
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
            junkAnswered = ask(asked, junkSocket, &e);
            junkErr = e;
            junkMs = msSince(start);
        });
        QTRY_VERIFY(junk.junkStarted());

        // Asked again and again while the bad reply arrives: each answered at once.
        int healthyCalls = 0;
        do {
            const auto start = Clock::now();
            int32_t e = 99;
            HdDeviceInfo *device = NetworkHdGetDeviceInfo(&e, int32_t(m_healthySocket));
            const int healthyMs = msSince(start);
            QVERIFY(device);
            QCOMPARE(e, 0);
            QCOMPARE(int(device->status), 0x42);
            NetworkHdFree(device);
            QVERIFY2(healthyMs < 1000, qPrintable(QString::number(healthyMs)));
            ++healthyCalls;
            QTest::qWait(100);
        } while (junkMs.load() < 0 && healthyCalls < 100);

        QTRY_VERIFY_WITH_TIMEOUT(junkMs.load() >= 0, 2 * untilMs);
        asker.t.join();
        QVERIFY(!junkAnswered);
        QCOMPARE(junkErr.load(), err);
        QVERIFY2(junkMs.load() >= fromMs && junkMs.load() < untilMs, qPrintable(QString::number(junkMs.load())));

        // Dropped: the decoder sees the connection end, further calls fail at once without
        // taking anything still queued for an answer, and the logout releases the socket.
        QTRY_VERIFY(junk.peerGone());
        const auto again = Clock::now();
        int32_t e = 99;
        QVERIFY(!ask(Asked::Version, junkSocket, &e));
        QCOMPARE(NetworkHdKeepAlive(junkSocket), -1);
        QVERIFY(msSince(again) < 1000);
        QCOMPARE(NetworkHdLogout(junkSocket), 0);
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

    // A call on a connection whose reply is still arriving slowly waits for it (calls on one
    // connection run one at a time), then fails at once without sending: the wait ends with the
    // slow call's time-out. A call to another decoder meanwhile is not held up.
    void sameConnectionWaitsItsTurn()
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
        std::atomic<bool> slowDone{false};
        const auto slowStart = Clock::now();
        asker.t = std::thread([&] {
            int32_t e = 99;
            NetworkHdFree(NetworkHdGetVersion(&e, int32_t(slowSocket)));
            slowDone = true;
        });
        QTRY_VERIFY(slow.junkStarted());
        QTest::qWait(100); // the slow exchange holds its connection now

        const size_t before = m_healthy->requestCount();
        auto start = Clock::now();
        int32_t e = 99;
        HdDeviceInfo *device = NetworkHdGetDeviceInfo(&e, int32_t(m_healthySocket));
        QVERIFY(device);
        QCOMPARE(e, 0);
        NetworkHdFree(device);
        QVERIFY2(msSince(start) < 1000, qPrintable(QString::number(msSince(start))));
        QCOMPARE(m_healthy->requestCount(), before + 1);

        QVERIFY(!slowDone);
        e = 99;
        QVERIFY(!NetworkHdGetVersion(&e, int32_t(slowSocket)));
        QCOMPARE(e, -8);
        // It waited for the slow call's time-out, and no longer.
        const int ms = msSince(slowStart);
        QVERIFY2(ms >= kOwnTimeoutMs - 100 && ms < kOwnTimeoutMs + 500, qPrintable(QString::number(ms)));
        QTRY_VERIFY(slowDone);
        QTRY_VERIFY(slow.peerGone());
        QCOMPARE(NetworkHdLogout(slowSocket), 0);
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
