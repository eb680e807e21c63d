// Stream push: the request and stop frames, and the RTP packets that reach the decoder's stream
// endpoint (a listener in the fake decoder), for H.264 and H.265 access units.
#include "helper_decodertest.h"

#include <QtTest>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
const char *const kPushIp = "127.0.0.33";
const uint32_t kPushId = 0x61626364;
const uint32_t kHeldUnit = 4 << 20; // an access unit larger than a stream connection's buffers

struct Packet {
    bool marker;
    uint16_t sequence;
    uint32_t timestamp;
    uint32_t ssrc;
    Bytes payload;
};

// The interleaved packets of a captured byte stream; false when the framing is broken.
bool parsePackets(const Bytes &b, std::vector<Packet> &out)
{
    size_t i = 0;
    while (i + 4 <= b.size()) {
        if (b[i] != '$' || b[i + 1] != 0)
            return false;
        const size_t n = size_t(b[i + 2]) << 8 | b[i + 3];
        if (n < 12 || i + 4 + n > b.size() || b[i + 4] != 0x80 || (b[i + 5] & 0x7F) != 96)
            return false;
        const uint8_t *r = b.data() + i + 4;
        out.push_back(Packet{(r[1] & 0x80) != 0, uint16_t(r[2] << 8 | r[3]),
                             uint32_t(r[4]) << 24 | uint32_t(r[5]) << 16 | uint32_t(r[6]) << 8 | r[7],
                             uint32_t(r[8]) << 24 | uint32_t(r[9]) << 16 | uint32_t(r[10]) << 8 | r[11],
                             Bytes(r + 12, r + n)});
        i += 4 + n;
    }
    return i == b.size();
}

Bytes nal(const std::string &startAndHeaderHex, size_t bodyLength, uint8_t fill)
{
    Bytes b = FakeDecoder::hex(startAndHeaderHex);
    for (size_t k = 0; k < bodyLength; ++k)
        b.push_back(uint8_t(fill + k));
    return b;
}

// "single 67 11" (header byte and payload size), "fu 7c 85 1402", marker as "*".
QStringList describePackets(const std::vector<Packet> &packets)
{
    QStringList out;
    for (const Packet &p : packets) {
        QString t = QString("%1 bytes, first %2").arg(p.payload.size()).arg(QString::fromStdString(FakeDecoder::toHex(Bytes(p.payload.begin(), p.payload.begin() + std::min<size_t>(3, p.payload.size())))));
        if (p.marker)
            t += " *";
        out << t;
    }
    return out;
}

// Body sizes of the packets of a stream: "single N" (N bytes after the first header byte),
// "start N", "mid N", "end N" for fragments (N body bytes after the fragment headers), and the
// body bytes of the fragments in order.
QStringList shapes(const std::vector<Packet> &packets, bool h265, Bytes *fragmentBody = nullptr)
{
    QStringList out;
    for (const Packet &p : packets) {
        const Bytes &b = p.payload;
        const bool fu = h265 ? b.size() >= 3 && ((b[0] >> 1) & 0x3F) == 49 : b.size() >= 2 && (b[0] & 0x1F) == 28;
        if (!fu) {
            out << QString("single %1").arg(b.size() - 1);
            continue;
        }
        const size_t headers = h265 ? 3 : 2;
        const uint8_t bits = b[headers - 1] & 0xC0;
        out << QString("%1 %2").arg(bits == 0x80 ? "start" : bits == 0x40 ? "end" : bits == 0 ? "mid" : "start+end")
                   .arg(b.size() - headers);
        if (fragmentBody)
            fragmentBody->insert(fragmentBody->end(), b.begin() + long(headers), b.end());
    }
    return out;
}

// A buffer whose pages from a given offset on are not there yet: a read of one waits until the
// test lets them come (userfaultfd), so that a push reading the buffer stays under way, holding
// its stream, at a point the test knows.
class HeldPages {
public:
    HeldPages(size_t length, size_t heldFrom)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_held = (heldFrom + page - 1) / page * page;
        m_length = (length + page - 1) / page * page;
        void *p = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        m_data = static_cast<uint8_t *>(p);
        m_fd = int(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
        uffdio_api api{};
        api.api = UFFD_API;
        uffdio_register reg{};
        reg.range = {reinterpret_cast<uintptr_t>(m_data) + m_held, m_length - m_held};
        reg.mode = UFFDIO_REGISTER_MODE_MISSING;
        if (m_fd < 0 || ioctl(m_fd, UFFDIO_API, &api) != 0 || ioctl(m_fd, UFFDIO_REGISTER, &reg) != 0)
            release();
    }
    ~HeldPages()
    {
        release();
        if (m_data)
            munmap(m_data, m_length);
    }
    bool holding() const { return m_fd >= 0; }
    uint8_t *data() { return m_data; }
    size_t held() const { return m_held; }
    // A reader waits for a held page.
    bool waitForReader(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        uffd_msg msg{};
        return ::poll(&p, 1, timeoutMs) == 1 && ::read(m_fd, &msg, sizeof msg) == ssize_t(sizeof msg)
               && msg.event == UFFD_EVENT_PAGEFAULT;
    }
    // The held pages come (as zeros) and their readers go on.
    void release()
    {
        if (m_fd < 0)
            return;
        uffdio_zeropage zero{};
        zero.range = {reinterpret_cast<uintptr_t>(m_data) + m_held, m_length - m_held};
        ioctl(m_fd, UFFDIO_ZEROPAGE, &zero);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    uint8_t *m_data = nullptr;
    size_t m_length = 0;
    size_t m_held = 0;
    int m_fd = -1;
};

// An access unit begins the buffer; its body runs up to the held pages.
void writeAccessUnit(HeldPages &unit)
{
    const Bytes head = concat({nal("00 00 00 01 67", 10, 0x10), FakeDecoder::hex("00 00 00 01 65")});
    std::copy(head.begin(), head.end(), unit.data());
    std::fill(unit.data() + head.size(), unit.data() + unit.held(), uint8_t(0x30));
}

// The process's open descriptors.
std::set<int> openDescriptors()
{
    std::set<int> out;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                out.insert(atoi(e->d_name));
        closedir(d);
    }
    return out;
}

uint16_t portOf(int fd, bool peer)
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    const int r = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&a), &n) : getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return r == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port) : 0;
}

// The library's end of the open stream connection: the socket whose peer is the decoder's stream
// listener. -1 if none.
int openStreamSocket()
{
    const std::set<int> open = openDescriptors();
    std::set<uint16_t> listening;
    for (int fd : open) {
        int accepting = 0;
        socklen_t n = sizeof accepting;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &n) == 0 && accepting)
            listening.insert(portOf(fd, false));
    }
    for (int fd : open) {
        const uint16_t peer = portOf(fd, true);
        if (peer != 0 && peer != 9881 && listening.count(peer))
            return fd;
    }
    return -1;
}

// The descriptor no longer refers to the socket it did (closed, or its number taken again).
bool closedSince(int fd, ino_t socket)
{
    struct stat st{};
    return fstat(fd, &st) != 0 || st.st_ino != socket;
}

} // namespace

class TestPush : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeDecoder> m_fake;
    HdSocket m_socket = 0;

    // Sends one access unit on window 5 and returns the packets that arrived.
    std::vector<Packet> push(const Bytes &unit, size_t expectedBytes, int32_t window = 5)
    {
        m_fake->clearStreamBytes();
        std::vector<Packet> packets;
        if (NetworkHdSendStream(unit.data(), uint32_t(unit.size()), window, m_socket) != 0)
            return packets;
        m_fake->waitForStreamBytes(expectedBytes);
        parsePackets(m_fake->streamBytes(), packets);
        return packets;
    }

private slots:
    void initTestCase()
    {
        m_fake = std::make_unique<FakeDecoder>(kPushIp);
        QVERIFY(m_fake->listening());
        QVERIFY(m_fake->startStreamCapture());
        m_fake->setNextLoginId(kPushId);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kPushIp, &m_socket), 0);
    }

    void cleanupTestCase() { QCOMPARE(NetworkHdLogout(m_socket), 0); }

    void init() { m_fake->clearRequests(); }

    void cleanup()
    {
        QCOMPARE(m_fake->scriptLeft(), size_t(0));
        NetworkHdStopStream(5, m_socket);
        QVERIFY(m_fake->waitForStreamClosed());
    }

    void requestAndStop()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kPushId, 7, 1, "00 05")));
        QTRY_COMPARE(m_fake->streamConnections(), 1);
        QCOMPARE(NetworkHdStopStream(5, m_socket), 0);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kPushId, 7, 2, "00 05")));
        QVERIFY(m_fake->waitForStreamClosed());
        QCOMPARE(NetworkHdStopStream(5, m_socket), -32);
        QCOMPARE(m_fake->requestCount(), size_t(2));
    }

    void h264IdrGoesAsSinglesAndThreeFragments()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        const Bytes sps = nal("00 00 00 01 67", 10, 0x10);
        const Bytes pps = nal("00 00 00 01 68", 4, 0x20);
        const Bytes idr = nal("00 00 00 01 65", 3000, 0x30);
        const Bytes unit = concat({sps, pps, idr});
        const std::vector<Packet> packets = push(unit, 5 * 16 + 11 + 5 + 2 + 1400 + 2 + 1400 + 2 + 200);
        QCOMPARE(describePackets(packets), QStringList({"11 bytes, first 67 10 11", "5 bytes, first 68 20 21",
                                                 "1402 bytes, first 7c 85 30", "1402 bytes, first 7c 05 " + QString::fromStdString(FakeDecoder::toHex({uint8_t(0x30 + 1400)})),
                                                 "202 bytes, first 7c 45 " + QString::fromStdString(FakeDecoder::toHex({uint8_t(0x30 + 2800)})) + " *"}));
        // the body bytes arrive in order, the timestamp stays 0, SSRC is the window
        Bytes body;
        for (size_t i = 2; i < packets.size(); ++i)
            body.insert(body.end(), packets[i].payload.begin() + 2, packets[i].payload.end());
        QVERIFY(body == Bytes(idr.begin() + 5, idr.end()));
        for (size_t i = 0; i < packets.size(); ++i) {
            QCOMPARE(packets[i].sequence, uint16_t(packets[0].sequence + i));
            QCOMPARE(packets[i].timestamp, 0u);
            QCOMPARE(packets[i].ssrc, 5u);
        }
        // the sequence runs on into the next access unit
        const uint16_t next = uint16_t(packets.back().sequence + 1);
        const std::vector<Packet> p = push(nal("00 00 00 01 41", 1400, 0), 16 + 1401);
        QCOMPARE(describePackets(p), QStringList({"1401 bytes, first 41 00 01 *"}));
        QCOMPARE(p[0].sequence, next);
        const std::vector<Packet> two = push(nal("00 00 01 41", 1401, 0), 2 * 16 + 1402 + 3);
        QCOMPARE(describePackets(two), QStringList({"1402 bytes, first 5c 81 00", "3 bytes, first 5c 41 " + QString::fromStdString(FakeDecoder::toHex({uint8_t(1400 % 256)})) + " *"}));
    }

    void h265FragmentsCarryTheirHeader()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        const Bytes vps = nal("00 00 00 01 40 01", 10, 0x10);
        const Bytes idr = nal("00 00 00 01 26 01", 2000, 0x30);
        const std::vector<Packet> packets = push(concat({vps, idr}), 3 * 16 + 12 + 1403 + 603);
        QCOMPARE(describePackets(packets), QStringList({"12 bytes, first 40 01 10", "1403 bytes, first 62 01 93",
                                                 "603 bytes, first 62 01 53 *"}));
        QCOMPARE(packets[0].ssrc, 0u);
        QVERIFY(Bytes(packets[1].payload.begin() + 3, packets[1].payload.begin() + 5) == FakeDecoder::hex("30 31"));
    }

    // Units around the 1400-byte payload limit, as the last unit of the access unit and before
    // another one. size counts the bytes after the first header byte (for H.265 the second header
    // byte included). Every fragmented unit has one start and one end fragment with a body of its
    // own: an H.265 unit of 1401 bytes starts with 1399, so that its end fragment carries one.
    void aroundThePayloadLimit_data()
    {
        QTest::addColumn<bool>("h265");
        QTest::addColumn<bool>("last");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("expected"); // packets of the unit under test
        for (bool last : {false, true}) {
            const char *where = last ? "last" : "not last";
            QTest::addRow("H.264 1399 %s", where) << false << last << 1399 << QStringList{"single 1399"};
            QTest::addRow("H.264 1400 %s", where) << false << last << 1400 << QStringList{"single 1400"};
            QTest::addRow("H.264 1401 %s", where) << false << last << 1401 << QStringList{"start 1400", "end 1"};
            QTest::addRow("H.264 1402 %s", where) << false << last << 1402 << QStringList{"start 1400", "end 2"};
            QTest::addRow("H.264 1403 %s", where) << false << last << 1403 << QStringList{"start 1400", "end 3"};
            QTest::addRow("H.265 1399 %s", where) << true << last << 1399 << QStringList{"single 1399"};
            QTest::addRow("H.265 1400 %s", where) << true << last << 1400 << QStringList{"single 1400"};
            QTest::addRow("H.265 1401 %s", where) << true << last << 1401 << QStringList{"start 1399", "end 1"};
            QTest::addRow("H.265 1402 %s", where) << true << last << 1402 << QStringList{"start 1400", "end 1"};
            QTest::addRow("H.265 1403 %s", where) << true << last << 1403 << QStringList{"start 1400", "end 2"};
        }
    }

    void aroundThePayloadLimit()
    {
        QFETCH(bool, h265);
        QFETCH(bool, last);
        QFETCH(int, size);
        QFETCH(QStringList, expected);
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        // the unit under test: H.264 SPS (not last) or P slice (last); H.265 VPS (not last) or IDR
        // slice (last), whose second header byte counts in size
        const Bytes big = h265 ? nal(last ? "00 00 00 01 26 01" : "00 00 00 01 40 01", size_t(size - 1), 0x10)
                               : nal(last ? "00 00 00 01 41" : "00 00 00 01 67", size_t(size), 0x10);
        const Bytes small = h265 ? nal(last ? "00 00 00 01 40 01" : "00 00 00 01 26 01", 4, 0x70)
                                 : nal(last ? "00 00 00 01 67" : "00 00 00 01 41", 5, 0x70);
        const Bytes unit = last ? concat({small, big}) : concat({big, small});
        QStringList all = expected;
        (last ? all.prepend("single 5") : all.append("single 5"));
        size_t bytes = 0;
        for (const QString &shape : all)
            bytes += 16 + 1 + size_t(shape.section(' ', 1).toInt()) + (shape.startsWith("single") ? 0 : (h265 ? 2 : 1));
        const std::vector<Packet> packets = push(unit, bytes);
        Bytes fragmentBody;
        QCOMPARE(shapes(packets, h265, &fragmentBody), all);
        for (size_t i = 0; i < packets.size(); ++i)
            QCOMPARE(packets[i].marker, i + 1 == packets.size());
        if (expected.size() > 1) // the fragments carry the unit's body after its header bytes
            QVERIFY(fragmentBody == Bytes(big.begin() + (h265 ? 6 : 5), big.end()));
    }

    void shortFourthUnitJoinsTheThird()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        const Bytes sei = nal("00 00 00 01 06", 20, 0x40);
        const Bytes aud = nal("00 00 00 01 09", 4, 0x50); // 9 bytes with its start code
        const Bytes unit = concat({nal("00 00 00 01 67", 6, 0), nal("00 00 00 01 68", 3, 0), sei, aud});
        const std::vector<Packet> packets = push(unit, 3 * 16 + 7 + 4 + 21 + 9);
        QCOMPARE(describePackets(packets), QStringList({"7 bytes, first 67 00 01", "4 bytes, first 68 00 01", "30 bytes, first 06 40 41 *"}));
        QVERIFY(Bytes(packets[2].payload.end() - 9, packets[2].payload.end()) == aud);
    }

    void refusals()
    {
        const Bytes unit = nal("00 00 00 01 41", 10, 0);
        QCOMPARE(NetworkHdSendStream(unit.data(), uint32_t(unit.size()), 5, m_socket), -61);
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QCOMPARE(NetworkHdSendStream(nullptr, 10, 5, m_socket), -1);
        QCOMPARE(NetworkHdSendStream(unit.data(), 0, 5, m_socket), -1);
        QCOMPARE(NetworkHdSendStream(unit.data(), uint32_t(unit.size()), 0, m_socket), -1);
        Bytes late(100, 0xFF);
        late.insert(late.end(), unit.begin(), unit.end());
        QCOMPARE(NetworkHdSendStream(late.data(), uint32_t(late.size()), 5, m_socket), -62);
        Bytes edge(99, 0xFF);
        edge.insert(edge.end(), unit.begin(), unit.end());
        QCOMPARE(push(edge, 16 + 11).size(), size_t(1));
        const Bytes cut = FakeDecoder::hex("00 00 00 01");
        QCOMPARE(NetworkHdSendStream(cut.data(), uint32_t(cut.size()), 5, m_socket), -62);
        QCOMPARE(NetworkHdStopStream(0, m_socket), -1);
        QCOMPARE(NetworkHdStopStream(5, 0), -1);
    }

    // A second request for the same window ends the stream that existed and leaves none.
    void secondRequestForTheWindow()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        m_fake->clearRequests();
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), -60);
        QVERIFY(m_fake->waitForStreamClosed());
        const auto requests = m_fake->requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(hexOf(requests[1]), hexOf(controlRequest(kPushId, 7, 2, "00 05")));
        const Bytes unit = nal("00 00 00 01 41", 10, 0);
        QCOMPARE(NetworkHdSendStream(unit.data(), uint32_t(unit.size()), 5, m_socket), -61);
        // another window on the same connection is its own stream
        QCOMPARE(NetworkHdSendStreamRequest(6, m_socket), 0);
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QCOMPARE(NetworkHdStopStream(6, m_socket), 0);
    }

    // A logout ends the connection's streams: their connections close, and a later login (which
    // may get the same socket number) finds no stream of the old one.
    void logoutEndsTheStreams()
    {
        const int before = m_fake->streamConnections();
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QTRY_VERIFY(m_fake->streamConnections() > before); // accepted by the decoder
        QCOMPARE(NetworkHdLogout(m_socket), 0);
        QVERIFY(m_fake->waitForStreamClosed());
        m_fake->setNextLoginId(kPushId);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kPushIp, &m_socket), 0);
        const Bytes unit = nal("00 00 00 01 41", 10, 0);
        QCOMPARE(NetworkHdSendStream(unit.data(), uint32_t(unit.size()), 5, m_socket), -61);
    }

    // A logout while a stream request waits for its answer: the request may not leave a stream of
    // the logged-out connection behind (its connection stays open at the decoder, and a later
    // login that gets the same socket number is refused the window's stream as taken).
    void logoutDuringAStreamRequest()
    {
        const HdSocket old = m_socket;
        m_fake->setAnswerDelayMs(100);
        std::atomic<int> requested{0};
        std::thread requester([&] { requested = NetworkHdSendStreamRequest(5, old); });
        const bool onItsWay = m_fake->waitForRequests(1);
        const int loggedOut = NetworkHdLogout(old);
        requester.join();
        m_fake->setAnswerDelayMs(0);
        QVERIFY(onItsWay);
        QCOMPARE(loggedOut, 0);
        const auto requests = m_fake->requests(); // the request, then what its connection sent after it
        const bool stopSent = std::any_of(requests.begin(), requests.end(), [](const Bytes &r) {
            return hexOf(r) == hexOf(controlRequest(kPushId, 7, 2, "00 05"));
        });

        m_fake->setNextLoginId(kPushId);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kPushIp, &m_socket), 0);
        if (m_socket != old)
            qWarning("the new login got another socket number (%lld, was %lld)", qlonglong(m_socket), qlonglong(old));
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QCOMPARE(NetworkHdStopStream(5, m_socket), 0);
        // Nothing of the old connection stays open: the request ended its stream at the decoder too.
        QVERIFY(m_fake->waitForStreamClosed());
        QVERIFY(stopSent);
        QVERIFY(requested != 0);
    }

    // Stop while another thread sends on the same stream: each send finishes or finds no stream.
    void stopWhileSending()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        const Bytes unit = concat({nal("00 00 00 01 67", 10, 0x10), nal("00 00 00 01 65", 20000, 0x30)});
        std::atomic<bool> stop{false};
        // The unit in flight when the stop shuts the connection down ends with the send error
        // (-10); every later one finds the stream gone.
        std::atomic<int> sent{0}, gone{0}, cut{0}, other{0};
        std::thread sender([&] {
            while (!stop) {
                const int r = NetworkHdSendStream(unit.data(), uint32_t(unit.size()), 5, m_socket);
                (r == 0 ? sent : r == -61 ? gone : r == -10 ? cut : other)++;
            }
        });
        QTRY_VERIFY(sent > 2);
        QCOMPARE(NetworkHdStopStream(5, m_socket), 0);
        QTRY_VERIFY(gone > 0);
        stop = true;
        sender.join();
        QVERIFY(cut <= 1);
        QCOMPARE(other.load(), 0);
    }

    // A decoder that stops reading the stream: a stop while a send is blocked on it ends in
    // bounded time, and the blocked send ends with it.
    void stopWhileThePeerStopsReading()
    {
        // A stream endpoint that takes the connection and never reads, with a small buffer.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        const int small = 4096;
        setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, kPushIp, &addr.sin_addr);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        QCOMPARE(::listen(listener, 1), 0);
        socklen_t length = sizeof addr;
        QCOMPARE(getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &length), 0);
        const uint16_t port = ntohs(addr.sin_port);
        char endpoint[32];
        std::snprintf(endpoint, sizeof endpoint, "7f 00 00 21 %02x %02x", port >> 8, port & 0xFF);
        m_fake->scriptFrame(FakeDecoder::reply(7, 1, 0, FakeDecoder::hex(endpoint)));
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        const int peer = ::accept(listener, nullptr, nullptr);
        QVERIFY(peer >= 0);
        auto queuedAtPeer = [peer] {
            int n = 0;
            return ioctl(peer, FIONREAD, &n) == 0 ? n : 0;
        };
        // An access unit far larger than both socket buffers: its send cannot finish.
        const Bytes unit = concat({nal("00 00 00 01 67", 10, 0x10), nal("00 00 00 01 65", size_t(32) << 20, 0x30)});
        std::atomic<int> sent{1};
        std::thread sender([&] { sent = NetworkHdSendStream(unit.data(), uint32_t(unit.size()), 5, m_socket); });
        // Bytes wait at the peer: the send is under way and holds the stream.
        QTRY_VERIFY(queuedAtPeer() > 0);
        std::atomic<int> stopResult{1};
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            stopResult = NetworkHdStopStream(5, m_socket);
            stopped = true;
        });
        const bool bounded = QTest::qWaitFor([&] { return stopped.load(); }, 10000);
        // A stop that waits for good is let go by the peer's reset, so that the test ends.
        const linger reset{1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(peer);
        ::close(listener);
        stopper.join();
        sender.join();
        QVERIFY(bounded);
        QCOMPARE(stopResult.load(), 0);
        QVERIFY2(sent == -10 || sent == -61, qPrintable(QString::number(sent)));
        QCOMPARE(NetworkHdStopStream(5, m_socket), -32);
    }

    // A send that fails on a stream stopped while it was under way, after the window's stream was
    // asked for again (a wall window's restream at an enlargement or its restore): the failure
    // ends the stream it was sent on, which the stop already ended, and the new stream stays.
    void sendFailingAfterARestream()
    {
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QTRY_VERIFY(m_fake->streamConnections() > 0);
        const int before = m_fake->streamConnections();
        // An access unit whose reading waits at 128 KiB: the push holds its stream there.
        HeldPages unit(kHeldUnit, 128 * 1024);
        if (!unit.holding())
            QSKIP("no userfaultfd here");
        writeAccessUnit(unit);
        std::atomic<int> sent{1}, stopped{1};
        std::thread sender([&] { sent = NetworkHdSendStream(unit.data(), kHeldUnit, 5, m_socket); });
        std::unique_ptr<std::thread> stopper;
        const auto joined = qScopeGuard([&] {
            unit.release();
            if (sender.joinable())
                sender.join();
            if (stopper && stopper->joinable())
                stopper->join();
        });
        QVERIFY(unit.waitForReader(10000));
        // The stop takes the stream out and shuts its connection down, then waits for the push.
        stopper = std::make_unique<std::thread>([&] { stopped = NetworkHdStopStream(5, m_socket); });
        QVERIFY(m_fake->waitForStreamClosed());
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QTRY_VERIFY(m_fake->streamConnections() > before);
        unit.release();
        sender.join();
        stopper->join();
        QCOMPARE(sent.load(), -10);
        QCOMPARE(stopped.load(), 0);
        // The new stream carries the next unit to the decoder.
        const Bytes next = nal("00 00 00 01 41", 10, 0);
        m_fake->clearStreamBytes();
        QCOMPARE(NetworkHdSendStream(next.data(), uint32_t(next.size()), 5, m_socket), 0);
        QVERIFY(m_fake->waitForStreamBytes(16 + 11));
    }

    // A stream whose connection the decoder ended under a push: the failed send ends it and tells
    // the decoder to stop the window, unless the window's stream was asked for again meanwhile
    // (the stop waited for the connection, which the request held): the decoder plays the new
    // stream, and a stop of the window sent after it would end that one.
    void sendFailingWhileTheWindowIsAskedAgain_data()
    {
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("not asked again") << false;
        QTest::newRow("asked again") << true;
    }
    void sendFailingWhileTheWindowIsAskedAgain()
    {
        QFETCH(bool, askedAgain);
        const int connections = m_fake->streamConnections();
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        QTRY_COMPARE(m_fake->streamConnections(), connections + 1);
        const int stream = openStreamSocket();
        QVERIFY(stream >= 0);
        struct stat st{};
        QCOMPARE(fstat(stream, &st), 0);
        // Reading waits at 128 KiB; what follows is more than the connection's buffers take, so the
        // rest cannot all go out once the decoder has ended the connection.
        HeldPages unit(kHeldUnit, 128 * 1024);
        if (!unit.holding())
            QSKIP("no userfaultfd here");
        writeAccessUnit(unit);
        std::atomic<int> sent{1}, requested{1};
        std::thread sender([&] { sent = NetworkHdSendStream(unit.data(), kHeldUnit, 5, m_socket); });
        std::unique_ptr<std::thread> requester;
        const auto joined = qScopeGuard([&] {
            m_fake->holdAnswers(false);
            unit.release();
            if (sender.joinable())
                sender.join();
            if (requester && requester->joinable())
                requester->join();
        });
        QVERIFY(unit.waitForReader(10000));
        m_fake->clearRequests();
        if (askedAgain) {
            // The request holds the connection while the decoder's answer waits.
            m_fake->holdAnswers(true);
            requester = std::make_unique<std::thread>([&] { requested = NetworkHdSendStreamRequest(5, m_socket); });
            QVERIFY(m_fake->waitForRequests(1));
        }
        m_fake->dropStreamConnections(true);
        QVERIFY(m_fake->waitForStreamClosed());
        unit.release();
        // The failed send took the stream out and closed its connection; its stop of the window
        // waits for the connection.
        QTRY_VERIFY(closedSince(stream, st.st_ino));
        m_fake->holdAnswers(false);
        sender.join();
        if (requester)
            requester->join();
        QCOMPARE(sent.load(), -10);
        if (askedAgain)
            QCOMPARE(requested.load(), 0);
        // What the decoder was asked after the push began: the request, or the failed stream's stop.
        const QString expected = hexOf(controlRequest(kPushId, 7, askedAgain ? 1 : 2, "00 05"));
        QStringList seen;
        for (const Bytes &r : m_fake->requests())
            seen << hexOf(r);
        QCOMPARE(seen.join(" | "), expected);
        const Bytes next = nal("00 00 00 01 41", 10, 0);
        m_fake->clearStreamBytes();
        QCOMPARE(NetworkHdSendStream(next.data(), uint32_t(next.size()), 5, m_socket), askedAgain ? 0 : -61);
        if (askedAgain)
            QVERIFY(m_fake->waitForStreamBytes(16 + 11));
    }

    void requestFailures()
    {
        m_fake->scriptFrame(FakeDecoder::reply(7, 2, 0, FakeDecoder::hex("7f 00 00 01 00 50")));
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), -2);
        // The reply of another command: the connection is dropped; log in again.
        QVERIFY(m_fake->waitForOpenConnections(0));
        QCOMPARE(NetworkHdLogout(m_socket), 0);
        m_fake->setNextLoginId(kPushId);
        uint32_t info[6];
        QCOMPARE(NetworkHdLogin("admin", "pw", info, kPushIp, &m_socket), 0);
        m_fake->clearRequests();
        // an endpoint where nothing listens: the stream is given up
        m_fake->scriptFrame(FakeDecoder::reply(7, 1, 0, FakeDecoder::hex("7f 00 00 21 00 01")));
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), -1);
        // the decoder set the endpoint up: it is told to stop it
        QVERIFY(m_fake->waitForRequests(2));
        QCOMPARE(hexOf(m_fake->requests()[1]), hexOf(controlRequest(kPushId, 7, 2, "00 05")));
        QCOMPARE(NetworkHdSendStreamRequest(5, m_socket), 0);
        // A stop the decoder refuses: the stream's connection is closed, and the decoder, which
        // still holds the stream, is asked again at the next stop.
        m_fake->scriptFrame(FakeDecoder::reply(7, 2, 3));
        QCOMPARE(NetworkHdStopStream(5, m_socket), -2);
        QVERIFY(m_fake->waitForStreamClosed());
        const QByteArray unit = QByteArray::fromHex("0000000141") + QByteArray(10, 'x');
        QCOMPARE(NetworkHdSendStream(reinterpret_cast<const uint8_t *>(unit.constData()), uint32_t(unit.size()), 5,
                                     m_socket),
                 -61);
        m_fake->clearRequests();
        QCOMPARE(NetworkHdStopStream(5, m_socket), 0);
        QCOMPARE(m_fake->requestCount(), size_t(1));
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kPushId, 7, 2, "00 05")));
        QCOMPARE(NetworkHdStopStream(5, m_socket), -32);
        QCOMPARE(m_fake->requestCount(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestPush)
#include "tst_push.moc"
