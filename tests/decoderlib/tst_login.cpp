// Connection, login, logout, keep-alive and the transaction's framing, against a fake decoder.
#include "helper_decodertest.h"

#include <QtTest>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The address the one fake decoder of this class listens on; every login helper and raw connection
// here goes to it.
const char *const kLoginIp = "127.0.0.21";
const char *const kNobody = "127.0.0.121"; // nothing listens there
// Login id the fake hands out next; the tests then look for it in the requests that follow the
// login on the same socket.
const uint32_t kFirstId = 0x0A0B0C01;
const char *const kSilentIp = "127.0.0.181"; // accepts, never answers
const char *const kFullIp = "127.0.0.182";   // its accept queue is full: connects wait

// A listener on ip:9881 whose accept queue holds one connection, filled by a connection of its
// own: a further connect waits for an answer to its SYN that never comes.
struct FullListener {
    // Socket bound to ip:9881 and listening; it never accepts, so whatever reaches its queue stays
    // there.
    int listener = -1;
    // The connection that takes the one place in the accept queue; -1 when it could not be made,
    // which makes ready() false.
    int filler = -1;

    // Builds the listener and fills its queue in that order: bind, listen with a backlog of 0,
    // then a blocking connect of its own that no accept ever takes off.
    explicit FullListener(const char *ip)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(9881);
        inet_pton(AF_INET, ip, &addr.sin_addr);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // SO_REUSEADDR lets a rerun bind the same address and port while sockets of an earlier run
        // still linger on it.
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // On a failed bind or listen the constructor stops with filler still -1; the destructor
        // still closes the listener.
        if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listener, 0) != 0)
            return;
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A failed connect leaves filler at -1, so the test that asked for a full queue skips
        // instead of timing out.
        if (::connect(filler, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(filler);
            filler = -1;
        }
    }
    // Closes the queued connection before the listener; either may be -1 and is then left alone.
    ~FullListener()
    {
        if (filler >= 0)
            ::close(filler);
        if (listener >= 0)
            ::close(listener);
    }
    // Ready only when the filler connected, that is when the queue is taken and a further connect
    // has to wait.
    bool ready() const { return filler >= 0; }
};

// Whether this machine has a connect to ip:9881 waiting for its SYN's answer.
bool connectWaiting(const char *ip)
{
    // Linux's table of TCP sockets; when it cannot be read the answer is false, and the polling
    // caller simply times out.
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    in_addr a{};
    inet_pton(AF_INET, ip, &a);
    // The remote address as the table writes it: the address's bytes as one hex number in host
    // order, then the port.
    const QByteArray remote = QByteArray::number(a.s_addr, 16).toUpper().rightJustified(8, '0') + ":2699";
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        // simplified() trims the line and collapses the column padding, so after the split field 2
        // is the remote address and field 3 the state in hex; the header line never matches.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 3 && f.at(2) == remote && f.at(3) == "02") // SYN_SENT
            return true;
    }
    return false;
}
} // namespace

// All tests share one fake decoder; each must end every connection it opened, since cleanup()
// fails the test otherwise.
class TestLogin : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and kept for the whole run, so its scripted answers and request
    // log carry over between tests unless init() clears them.
    std::unique_ptr<FakeDecoder> m_fake;

    // Logs in as admin/secret at kLoginIp; the result code and the six information words are
    // copied out only when asked for, and the socket is returned as the library set it.
    HdSocket login(int32_t *result = nullptr, uint32_t *infoOut = nullptr)
    {
        // Zeroed here, so any word the reply leaves unset reads as 0 in infoOut.
        uint32_t info[6] = {};
        HdSocket s = 0;
        const int32_t r = NetworkHdLogin("admin", "secret", info, kLoginIp, &s);
        if (result)
            *result = r;
        if (infoOut)
            std::copy(info, info + 6, infoOut);
        return s;
    }

private slots:
    void initTestCase()
    {
        m_fake = std::make_unique<FakeDecoder>(kLoginIp);
        QVERIFY2(m_fake->listening(), "fake decoder could not listen");
    }

    // Clears the request log, and checks the previous test used up every scripted answer, so no
    // leftover answer meets a later test's request.
    void init()
    {
        m_fake->clearRequests();
        QCOMPARE(m_fake->scriptLeft(), size_t(0));
    }

    // Waits up to 2000 ms for the fake to see every connection closed; if some are still open it
    // drops them first, so the next test starts clean, and then fails this one.
    void cleanup()
    {
        if (!m_fake->waitForOpenConnections(0, 2000)) {
            m_fake->dropConnections();
            QFAIL("a connection was left open");
        }
    }

    // Each row gives a user, a password and the whole login request expected on the wire, in hex;
    // 16 characters is the longest length accepted, since 17 is refused below.
    void loginSendsCredentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("request");
        QTest::newRow("plain") << "admin" << "secret"
                               << "82 00 14 00 00 00 00 00 00 00 01 61 64 6d 69 6e 40 73 65 63 72 65 74";
        QTest::newRow("16 characters each")
            << "abcdefghijklmnop" << "ABCDEFGHIJKLMNOP"
            << "82 00 29 00 00 00 00 00 00 00 01 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70 40 "
               "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50";
        // Empty strings are not refused: a request is still sent and the login succeeds.
        QTest::newRow("empty user and password") << "" << "" << "82 00 09 00 00 00 00 00 00 00 01 40";
    }

    // Scripts the id and the six information words the fake will answer with, logs in, and checks
    // the request bytes and the words copied into info.
    void loginSendsCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, request);
        m_fake->setNextLoginId(kFirstId);
        m_fake->setLoginInfo({9, 8, 7, 6, 5, 250});
        uint32_t info[6] = {};
        HdSocket s = 0;
        // The QByteArray temporaries from toLatin1() live until the end of this statement, so
        // constData() stays valid for the whole call.
        QCOMPARE(NetworkHdLogin(user.toLatin1().constData(), password.toLatin1().constData(), info, kLoginIp, &s), 0);
        QVERIFY(s != 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), request);
        const uint32_t expected[6] = {9, 8, 7, 6, 5, 250};
        QVERIFY(std::equal(info, info + 6, expected));
        // The decoder's id travels in the next request of this socket.
        QCOMPARE(NetworkHdLogout(s), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kFirstId, 0, 5, "")));
    }

    // "which" picks the one argument made invalid: a null argument gives -1, a 17-character user
    // or password gives -2.
    void loginArgumentsRefused_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("result");
        QTest::newRow("null user") << 0 << -1;
        QTest::newRow("null password") << 1 << -1;
        QTest::newRow("17-character user") << 2 << -2;
        QTest::newRow("17-character password") << 3 << -2;
        QTest::newRow("null info") << 4 << -1;
        QTest::newRow("null socket") << 5 << -1;
    }

    // A refused call must change nothing: s keeps its 77 and the fake counts no new connection, so
    // the arguments are checked before any connect.
    void loginArgumentsRefused()
    {
        QFETCH(int, which);
        QFETCH(int, result);
        const int before = m_fake->connections();
        // "abcdefghijklmnopq" has 17 characters, one more than the 16 sent in
        // loginSendsCredentials.
        const char *user = which == 0 ? nullptr : which == 2 ? "abcdefghijklmnopq" : "admin";
        const char *password = which == 1 ? nullptr : which == 3 ? "abcdefghijklmnopq" : "pw";
        uint32_t info[6];
        HdSocket s = 77;
        QCOMPARE(NetworkHdLogin(user, password, which == 4 ? nullptr : info, kLoginIp, which == 5 ? nullptr : &s), result);
        QCOMPARE(s, HdSocket(77));
        QCOMPARE(m_fake->connections(), before);
    }

    void loginWithoutDecoder_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::newRow("nothing listening") << kNobody;
        QTest::newRow("not an address") << "decoder.local";
        QTest::newRow("empty address") << "";
    }

    // Unlike a refused argument, a failed connection sets s to 0; an address nobody listens on, a
    // host name and an empty string all give -20.
    void loginWithoutDecoder()
    {
        QFETCH(QString, ip);
        uint32_t info[6];
        HdSocket s = 77;
        QCOMPARE(NetworkHdLogin("admin", "pw", info, ip.toLatin1().constData(), &s), -20);
        QCOMPARE(s, HdSocket(0));
    }

    // Answers to the login request with the result each must give: broken framing -3, status 1
    // passed on as 1, status 2 as -6, an echo of another group or code -5.
    void loginReplies_data()
    {
        QTest::addColumn<FakeDecoder::Answer>("answer");
        QTest::addColumn<int>("result");
        const Bytes info{1, 2, 3, 4, 5, 6};
        auto one = [](const Bytes &b) { return FakeDecoder::Answer{{b}, 0, false}; };
        QTest::newRow("11-byte reply") << oneReply(FakeDecoder::frame(7, 0, 0, 0, 1)) << -3;
        QTest::newRow("L = 0") << oneReply(FakeDecoder::hex("82 00 00")) << -3;
        QTest::newRow("status 1") << oneReply(FakeDecoder::reply(0, 1, 1)) << 1;
        QTest::newRow("status 2") << oneReply(FakeDecoder::reply(0, 1, 2)) << -6;
        QTest::newRow("echo of another code") << oneReply(FakeDecoder::reply(0, 2, 0, info, 7)) << -5;
        QTest::newRow("echo of another group") << oneReply(FakeDecoder::reply(1, 1, 0, info, 7)) << -5;
        // Thirty information bytes push the reply past the 24 bytes a login reply may take, so it
        // is refused as framing.
        QTest::newRow("frame larger than 24 bytes") << oneReply(FakeDecoder::reply(0, 1, 0, Bytes(30, 1), 7)) << -3;
        // The length field at its largest, with all 65535 bytes really sent, is still refused with
        // -3.
        QTest::newRow("largest length field") << oneReply(concat({FakeDecoder::hex("82 ff ff"), Bytes(65535, 0)})) << -3;
        QTest::newRow("connection closed") << FakeDecoder::Answer{{}, 0, true} << -3;
        QTest::newRow("reply cut short, then closed")
            << FakeDecoder::Answer{{FakeDecoder::hex("82 00 0f 00 00")}, 0, true} << -3;
    }

    // Every row is a failed login: s stays 0 and the library closes its end, which the fake must
    // see.
    void loginReplies()
    {
        QFETCH(FakeDecoder::Answer, answer);
        QFETCH(int, result);
        m_fake->script(answer);
        int32_t r = 0;
        const HdSocket s = login(&r);
        QCOMPARE(r, result);
        QCOMPARE(s, HdSocket(0));
        QVERIFY(m_fake->waitForOpenConnections(0)); // the library closed its end
    }

    // Answers that are odd on the wire but still a good login, each with the six words expected in
    // info.
    void loginAcceptsWhatFollowsStrayBytes_data()
    {
        QTest::addColumn<FakeDecoder::Answer>("answer");
        QTest::addColumn<QString>("info");
        const Bytes good = FakeDecoder::reply(0, 1, 0, {1, 2, 3, 4, 5, 6}, 0x01020304);
        // The bytes ahead of the reply are passed over until the frame starts, and the reply after
        // them is taken.
        QTest::newRow("stray bytes before the start byte")
            << FakeDecoder::Answer{{concat({FakeDecoder::hex("00 13 ff 7f"), good})}, 0, false} << "1 2 3 4 5 6";
        // The reply arrives as four writes of 1, 1, 7 and the remaining bytes, 20 ms apart, so the
        // read has to gather the whole frame across segments.
        QTest::newRow("split across segments")
            << FakeDecoder::Answer{{Bytes(good.begin(), good.begin() + 1), Bytes(good.begin() + 1, good.begin() + 2),
                                    Bytes(good.begin() + 2, good.begin() + 9), Bytes(good.begin() + 9, good.end())},
                                   20, false}
            << "1 2 3 4 5 6";
        // A reply with no information bytes still succeeds; all six words come out 0.
        QTest::newRow("12-byte reply: no information bytes")
            << FakeDecoder::Answer{{FakeDecoder::reply(0, 1, 0, {}, 0x01020304)}, 0, false} << "0 0 0 0 0 0";
    }

    void loginAcceptsWhatFollowsStrayBytes()
    {
        QFETCH(FakeDecoder::Answer, answer);
        QFETCH(QString, info);
        m_fake->script(answer);
        // Starts at -99, so a result the helper never wrote cannot pass the comparison with 0.
        int32_t r = -99;
        uint32_t values[6];
        const HdSocket s = login(&r, values);
        QCOMPARE(r, 0);
        QVERIFY(s != 0);
        QStringList got;
        for (uint32_t v : values)
            got << QString::number(v);
        QCOMPARE(got.join(' '), info);
        QCOMPARE(NetworkHdLogout(s), 0);
        // The id from this reply, 0x01020304, must travel in the logout even though the fake was
        // not told to use it.
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(0x01020304, 0, 5, "")));
    }

    // The socket is closed and its login entry removed whatever the decoder answers.
    void logoutReplies_data()
    {
        QTest::addColumn<FakeDecoder::Answer>("answer");
        QTest::addColumn<int>("result");
        // The decoder's status is passed on, a wrong echo gives -1, and broken framing or a close
        // gives -2; the socket is closed in every row.
        QTest::newRow("status 0") << oneReply(FakeDecoder::reply(0, 5, 0)) << 0;
        QTest::newRow("status 7 passed on") << oneReply(FakeDecoder::reply(0, 5, 7)) << 7;
        QTest::newRow("wrong echo") << oneReply(FakeDecoder::reply(0, 6, 0)) << -1;
        QTest::newRow("11-byte reply") << oneReply(FakeDecoder::frame(0, 0, 0, 0, 5)) << -2;
        QTest::newRow("frame too large") << oneReply(FakeDecoder::reply(0, 5, 0, {1})) << -2;
        QTest::newRow("closed by the decoder") << FakeDecoder::Answer{{}, 0, true} << -2;
        QTest::newRow("stray bytes, then status 3")
            << oneReply(concat({FakeDecoder::hex("01 02"), FakeDecoder::reply(0, 5, 3)})) << 3;
    }

    // A login with id 0x55667788 followed by a logout that meets the scripted answer; afterwards
    // F_GETFD on the number fails, so the descriptor is no longer open in this process.
    void logoutReplies()
    {
        QFETCH(FakeDecoder::Answer, answer);
        QFETCH(int, result);
        m_fake->setNextLoginId(0x55667788);
        const HdSocket s = login();
        QVERIFY(s != 0);
        m_fake->script(answer);
        QCOMPARE(NetworkHdLogout(s), result);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(0x55667788, 0, 5, "")));
        QVERIFY(m_fake->waitForOpenConnections(0));
        QCOMPARE(::fcntl(int(s), F_GETFD), -1);
    }

    // inStep tells whether the connection must stay usable after the keep-alive's answer; the last
    // two rows leave it out of step.
    void keepAlive_data()
    {
        QTest::addColumn<FakeDecoder::Answer>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("inStep"); // the connection goes on
        QTest::newRow("status 0") << oneReply(FakeDecoder::reply(0xFF, 0xFF, 0)) << 0 << true;
        QTest::newRow("status 3") << oneReply(FakeDecoder::reply(0xFF, 0xFF, 3)) << 3 << true;
        // A 5-byte reply is enough for a keep-alive and gives 0, where the login refuses anything
        // short of 12 bytes.
        QTest::newRow("5-byte reply") << oneReply(FakeDecoder::hex("82 00 02 00 00")) << 0 << true;
        // The three extra bytes are read along with the frame, so nothing of it is left for the
        // next call.
        QTest::newRow("over-long reply, read whole")
            << oneReply(FakeDecoder::reply(0xFF, 0xFF, 4, {0x11, 0x22, 0x33})) << 4 << true;
        // The reply is cut after two bytes, with 50 ms between the two writes.
        FakeDecoder::Answer split{{FakeDecoder::hex("82 00"), FakeDecoder::hex("09 00 00 00 00 00 00 ff ff 05")}, 50, false};
        QTest::newRow("reply in two segments") << split << 5 << true;
        // A reply to some other command, or a good one with a second frame behind it, gives -1 and
        // ends the connection.
        QTest::newRow("another command's reply") << oneReply(FakeDecoder::reply(1, 2, 9)) << -1 << false;
        QTest::newRow("followed by another frame")
            << oneReply(concat({FakeDecoder::reply(0xFF, 0xFF, 0), FakeDecoder::reply(2, 1, 0)})) << -1 << false;
    }

    // After the keep-alive, an in-step connection answers an open-video request, while an
    // out-of-step one refuses every call and sends nothing.
    void keepAlive()
    {
        QFETCH(FakeDecoder::Answer, answer);
        QFETCH(int, result);
        QFETCH(bool, inStep);
        m_fake->setNextLoginId(0xCAFE0001);
        const HdSocket s = login();
        m_fake->script(answer);
        QCOMPARE(NetworkHdKeepAlive(s), result);
        // The login id set above, 0xCAFE0001, appears in the request as ca fe 00 01.
        QCOMPARE(hexOf(m_fake->lastRequest()), "82 00 08 ca fe 00 01 00 00 ff ff");
        // The count at this point proves that the calls on a dropped connection send no request.
        const size_t sent = m_fake->requestCount();
        if (inStep) {
            // The next transaction gets its own reply: nothing of the keep-alive's was left.
            QCOMPARE(NetworkHdOpenVideo(2, s), 0);
        } else {
            // Out of step: dropped, later calls fail without sending anything.
            QVERIFY(m_fake->waitForOpenConnections(0));
            QCOMPARE(NetworkHdOpenVideo(2, s), -1);
            QCOMPARE(NetworkHdKeepAlive(s), -1);
            QCOMPARE(m_fake->requestCount(), sent);
        }
        // Either branch ends with the logout and the connection gone, so cleanup() finds nothing
        // open.
        QVERIFY(NetworkHdLogout(s) >= 0);
        QVERIFY(m_fake->waitForOpenConnections(0));
    }

    // A connection made without the library's login still gets keep-alives, with a login id of
    // zero; once the fake closes its side, the next keep-alive fails with -1.
    void keepAliveWithoutLogin()
    {
        const HdSocket raw = FakeDecoder::connectRaw(kLoginIp);
        QVERIFY(raw != 0);
        m_fake->scriptFrame(FakeDecoder::reply(0xFF, 0xFF, 0));
        QCOMPARE(NetworkHdKeepAlive(raw), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), "82 00 08 00 00 00 00 00 00 ff ff");
        m_fake->scriptClose();
        QCOMPARE(NetworkHdKeepAlive(raw), -1); // nothing received
        FakeDecoder::closeRaw(raw);
    }

    // Socket 0 is refused before anything is sent; the logout's code for it is -2, the others' -1.
    void socketZero()
    {
        const size_t before = m_fake->requestCount();
        QCOMPARE(NetworkHdKeepAlive(0), -1);
        QCOMPARE(NetworkHdOpenVideo(1, 0), -1);
        QCOMPARE(NetworkHdLogout(0), -2);
        QCOMPARE(NetworkHdRestart(0), -1);
        QCOMPARE(m_fake->requestCount(), before);
    }

    // The fake hands out consecutive ids, AA01 to a and AA02 to b; each socket's requests carry
    // the id of its own login, not the latest.
    void requestCarriesItsSocketsLoginId()
    {
        m_fake->setNextLoginId(0x0000AA01);
        const HdSocket a = login();
        const HdSocket b = login(); // the current login id is now b's
        QVERIFY(a && b);
        QCOMPARE(NetworkHdCloseVideo(3, a), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(0x0000AA01, 2, 2, "00 03")));
        QCOMPARE(NetworkHdCloseVideo(3, b), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(0x0000AA02, 2, 2, "00 03")));
        // A socket without an entry sends the current login id.
        const HdSocket raw = FakeDecoder::connectRaw(kLoginIp);
        QCOMPARE(NetworkHdCloseVideo(3, raw), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(0x0000AA02, 2, 2, "00 03")));
        FakeDecoder::closeRaw(raw);
        QCOMPARE(NetworkHdLogout(a), 0);
        QCOMPARE(NetworkHdLogout(b), 0);
    }

    // A 4000-byte reply is too large for the open-video call and gives -1, but the whole frame is
    // read off, so the second call meets the fake's default answer intact and no scripted answer
    // is left.
    void replyTooLargeIsDroppedAndStreamStaysInStep()
    {
        const HdSocket s = login();
        m_fake->scriptFrame(FakeDecoder::reply(2, 1, 0, Bytes(4000, 0x82)));
        QCOMPARE(NetworkHdOpenVideo(1, s), -1);
        QCOMPARE(NetworkHdOpenVideo(1, s), 0); // the fake's own answer, found intact
        QCOMPARE(m_fake->scriptLeft(), size_t(0));
        QCOMPARE(NetworkHdLogout(s), 0);
    }

    // With no answer the call fails after a wait; the bounds of 2900 and 6000 ms allow a timeout
    // of about 3 s with room for a slow machine.
    void silentDecoderTimesOut()
    {
        const HdSocket s = login();
        m_fake->scriptSilence();
        QElapsedTimer t;
        t.start();
        QCOMPARE(NetworkHdOpenVideo(1, s), -1);
        QVERIFY(t.elapsed() >= 2900);
        QVERIFY(t.elapsed() < 6000);
        QCOMPARE(NetworkHdLogout(s), 0);
    }

    // A login cut while it waits for the reply gives -3; one cut while its connect still waits
    // gives -20.
    void cancelEndsLoginInFlight_data()
    {
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<int>("expected");
        QTest::newRow("waiting for its reply") << false << -3;
        QTest::newRow("still connecting") << true << -20;
    }

    // A login waiting for a decoder that never answers ends as soon as another thread cancels
    // the calls in flight; a connection without a call goes on as before.
    void cancelEndsLoginInFlight()
    {
        // An idle, logged-in connection is made first, to show the cancel ends only calls that are
        // in flight.
        QFETCH(bool, connecting);
        QFETCH(int, expected);
        const HdSocket idle = login();
        QVERIFY(idle != 0);
        std::unique_ptr<FakeDecoder> silent;
        std::unique_ptr<FullListener> full;
        if (connecting) {
            full = std::make_unique<FullListener>(kFullIp);
            if (!full->ready())
                QSKIP("no listener with a full accept queue on this machine");
        } else {
            silent = std::make_unique<FakeDecoder>(kSilentIp);
            QVERIFY(silent->listening());
            silent->scriptSilence();
        }
        const char *ip = connecting ? kFullIp : kSilentIp;
        HdSocket s = 0;
        // The login runs on its own thread; s is captured by reference and must still be 0 after
        // the cancel.
        auto loginResult = std::async(std::launch::async, [&] {
            uint32_t info[6];
            return NetworkHdLogin("admin", "pw", info, ip, &s);
        });
        // The cancel is only issued once the login is really waiting: its SYN is pending in the
        // kernel table, or the silent fake holds its request.
        if (connecting)
            QTRY_VERIFY_WITH_TIMEOUT(connectWaiting(kFullIp), 2000);
        else
            QVERIFY(silent->waitForRequests(1, 2000));
        QElapsedTimer t;
        t.start();
        NetworkHdCancelAll();
        // The login has to return within 1500 ms of the cancel, well before its own timeout would
        // end it.
        QCOMPARE(loginResult.wait_for(std::chrono::milliseconds(1500)), std::future_status::ready);
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(loginResult.get(), expected);
        QCOMPARE(s, HdSocket(0));
        if (silent)
            QVERIFY(silent->waitForOpenConnections(0));
        // The idle connection was not in flight: it is kept alive and logged out as usual.
        QCOMPARE(NetworkHdKeepAlive(idle), 0);
        QCOMPARE(NetworkHdLogout(idle), 0);
        // A later login is not cut.
        QCOMPARE(NetworkHdLogout(login()), 0);
    }

    // The version text is fixed, and two calls give the same text.
    void sdkVersion()
    {
        QCOMPARE(QString(NetworkHdGetSdkVersion()), QString("V1.6"));
        QCOMPARE(NetworkHdGetSdkVersion(), NetworkHdGetSdkVersion());
    }

    // Leaves stale login entries behind; keep it last.
    void staleEntryOfAReusedSocketNumber()
    {
        // The first socket is closed by number without a logout, so its entry is kept; when the
        // system hands the same number to the second login, two entries share it.
        m_fake->setNextLoginId(0x0000BB01);
        const HdSocket first = login();
        FakeDecoder::closeRaw(first); // closed by its caller without a logout: the entry stays
        const HdSocket second = login();
        // The test only means anything when the number is reused; otherwise the second login is
        // ended and the test skips.
        if (second != first) {
            // The second login is ended as every test ends its own before it returns.
            NetworkHdLogout(second);
            QSKIP("the system did not reuse the socket number");
        }
        // Transactions take the last entry, the keep-alive the first.
        QCOMPARE(NetworkHdOpenVideo(1, second), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(0x0000BB02, 2, 1, "00 01")));
        m_fake->scriptFrame(FakeDecoder::reply(0xFF, 0xFF, 0));
        QCOMPARE(NetworkHdKeepAlive(second), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), "82 00 08 00 00 bb 01 00 00 ff ff");
        QCOMPARE(NetworkHdLogout(second), 0);
    }
};


QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
