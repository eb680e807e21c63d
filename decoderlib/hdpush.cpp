// Stream push: an access unit cut into NAL units and sent as RTP packets, interleaved over a second
// TCP connection to the endpoint the decoder names.
#include "hdsocket.h"
#include "hdtransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(_WIN32)
#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#  include <cerrno>
#  include <fcntl.h>
#  include <netinet/in.h>
#  include <poll.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

namespace hd {

namespace {

constexpr uint32_t kPayloadLimit = 1400;
constexpr int kMaxNal = 7;
constexpr int kFrameScan = 100;

struct StreamContext {
    int32_t window = 0;
    int32_t started = 0;
    HdSocket streamSocket = 0;
    int32_t controlSocket = 0;
    uint64_t login = 0; // serial of the control connection's login (0 without one)
    int32_t codec = 0; // 0 H.264, 1 H.265
    int32_t writeRef = 0;
    int32_t transport = 1;
    char address[16] = {};
    const uint8_t *data = nullptr;
    uint32_t remaining = 0;
    int32_t nalCount = 0;
    uint32_t nalLength[kMaxNal] = {};
    int32_t nalIndex = 0;
    int32_t fragmenting = 0;
    uint8_t header = 0;
    uint8_t header2 = 0;
    int32_t type = 0;
    uint32_t ssrc265 = 0;
    uint16_t sequence = 0;
    uint32_t unitLeft = 0; // bytes of the current NAL unit not yet sent
    std::mutex sending;    // one sender at a time; stop waits for it
};

// The stream table, guarded: request, send and stop may run on different threads.
std::mutex g_streamMutex;
std::vector<std::shared_ptr<StreamContext>> g_streams;

int32_t low32(HdSocket s)
{
    return static_cast<int32_t>(static_cast<uint32_t>(s & 0xFFFFFFFF));
}

// A stream of the connection: its socket number and the login it had then (a later login that
// gets the same number is another connection).
bool ofConnection(const StreamContext &c, int32_t controlSocket, uint64_t login)
{
    return c.controlSocket == controlSocket && c.login == login;
}

std::shared_ptr<StreamContext> findStream(int32_t window, HdSocket socket)
{
    const uint64_t login = loginSerial(socket);
    std::lock_guard<std::mutex> lock(g_streamMutex);
    for (auto &c : g_streams)
        if (c->window == window && ofConnection(*c, low32(socket), login))
            return c;
    return nullptr;
}

#if defined(_WIN32)
using Native = SOCKET;
int lastError() { return WSAGetLastError(); }
bool isRetry(int e) { return e == WSAEWOULDBLOCK || e == WSAEINTR; }
void closeNative(Native s) { closesocket(s); }
#else
using Native = int;
int lastError() { return errno; }
bool isRetry(int e) { return e == EAGAIN || e == EINTR; }
void closeNative(Native s) { ::close(s); }
#endif

bool setBlocking(Native s, bool blocking)
{
#if defined(_WIN32)
    u_long mode = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &mode) == 0;
#else
    int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
#endif
}

long sendOnce(HdSocket s, const uint8_t *data, size_t length)
{
#if defined(_WIN32)
    return ::send(static_cast<Native>(s), reinterpret_cast<const char *>(data), static_cast<int>(length), 0);
#else
    return static_cast<long>(::send(static_cast<Native>(s), data, length, MSG_NOSIGNAL));
#endif
}

bool isStartCode4(const uint8_t *d, uint32_t len, uint32_t i)
{
    return i + 4 <= len && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1;
}

bool isStartCode3(const uint8_t *d, uint32_t len, uint32_t i)
{
    return i + 3 <= len && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

bool acceptedHeader(uint8_t h)
{
    const uint8_t low = h & 0x0F, high = h >> 4;
    return low == 7 || low == 1 || low == 2 || high == 2 || high == 4;
}

// Lengths of the NAL units of the access unit, each from its start code to the next one.
void splitNal(StreamContext &c, const uint8_t *d, uint32_t len)
{
    std::fill(std::begin(c.nalLength), std::end(c.nalLength), 0u);
    uint32_t starts[kMaxNal + 1];
    int count = 0;
    uint32_t pos = 0;
    auto found = [&](uint32_t at) {
        if (count < kMaxNal + 1)
            starts[count] = at;
        ++count;
        if (count >= 2 && count <= kMaxNal)
            c.nalLength[count - 2] = at - starts[count - 2];
    };
    while (len - pos >= 5) {
        if (isStartCode4(d, len, pos)) {
            found(pos);
            pos += 4;
            const uint8_t h = d[pos];
            if (h == 0x41 || h == 0x61 || h == 0x65 || h == 0x66 || h == 1 || h == 2 || h == 0x26)
                break;
            if (len - pos < 5)
                break;
        }
        if (isStartCode3(d, len, pos)) {
            found(pos);
            const uint8_t h = d[pos + 3];
            const uint8_t after = d[pos + 4];
            if (h == 0x41 || h == 0x61 || h == 0x65 || h == 0x66 || h == 1 || after == 0x26 || after == 2)
                break;
            pos += 3;
            continue;
        }
        ++pos;
    }
    if (count < 1 || count > kMaxNal) {
        c.nalCount = 0; // nothing usable: the unit is dropped
        return;
    }
    uint32_t before = 0;
    for (int i = 0; i < count - 1; ++i)
        before += c.nalLength[i];
    c.nalLength[count - 1] = len - before;
    c.nalCount = count;
    if (count == 4 && c.nalLength[3] < 10) {
        c.nalLength[2] += c.nalLength[3];
        c.nalLength[3] = 0;
        c.nalCount = 3;
    }
    if (count == 5)
        std::printf("nal1=%d,nal2=%d,nal3=%d, nal4=%d, nal5=%d \n", static_cast<int>(c.nalLength[0]),
                    static_cast<int>(c.nalLength[1]), static_cast<int>(c.nalLength[2]),
                    static_cast<int>(c.nalLength[3]), static_cast<int>(c.nalLength[4]));
}

// Sends what a partial send left; 0 or -1.
int sendRest(StreamContext &c, const uint8_t *p, size_t left)
{
    for (;;) {
        net::sleepMs(1);
        const long n = sendOnce(c.streamSocket, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            if (left == 0)
                return 0;
            continue;
        }
        const int e = lastError();
        if (!isRetry(e)) {
            std::printf("send error num =%d \n", e);
            return -1;
        }
        if (++c.writeRef >= 3) {
            std::printf("client_info_p->write_ref =%d ,%d\n", c.writeRef, static_cast<int>(left));
            c.remaining = 0;
            return 0;
        }
    }
}

int sendPacket(StreamContext &c, const uint8_t *packet, size_t length)
{
    c.writeRef = 0;
    const long n = sendOnce(c.streamSocket, packet, length);
    if (n <= 0) {
        if (!isRetry(lastError()))
            return -10;
        return sendRest(c, packet, length) < 0 ? -10 : 0;
    }
    if (static_cast<size_t>(n) < length)
        return sendRest(c, packet + n, length - static_cast<size_t>(n)) < 0 ? -10 : 0;
    return 0;
}

// Takes n bytes from the access unit.
const uint8_t *take(StreamContext &c, uint32_t n)
{
    const uint8_t *p = c.data;
    c.data += n;
    c.remaining -= n;
    return p;
}

void nextUnit(StreamContext &c)
{
    c.fragmenting = 0;
    ++c.nalIndex;
    c.unitLeft = c.nalIndex < c.nalCount ? c.nalLength[c.nalIndex] : 0;
}

// Builds and sends one packet of the current NAL unit.
int packetStep(StreamContext &c)
{
    if (!c.started) {
        c.started = 1;
        splitNal(c, c.data, c.remaining);
        if (c.nalCount == 0) {
            c.data = nullptr;
            c.remaining = 0;
            return 0;
        }
        c.nalIndex = 0;
        c.fragmenting = 0;
        c.unitLeft = c.nalLength[0];
    }
    if (c.nalIndex >= c.nalCount || c.unitLeft == 0 || c.unitLeft > c.remaining) {
        c.remaining = 0; // the table no longer matches the data
        return 0;
    }
    uint8_t packet[2048];
    uint8_t *payload = packet + 16;
    uint32_t headerBytes = 0;
    uint32_t body = 0;
    const bool h265 = c.codec == 1;
    if (!c.fragmenting) {
        uint32_t zeros = 0;
        while (zeros < c.unitLeft && c.data[zeros] == 0)
            ++zeros;
        uint32_t skip = zeros;
        if ((zeros == 2 || zeros == 3) && zeros < c.unitLeft && c.data[zeros] == 1)
            ++skip;
        if (skip >= c.unitLeft)
            return h265 ? -22 : -64;
        take(c, skip);
        c.header = *take(c, 1);
        c.unitLeft -= skip + 1;
        c.type = h265 ? (c.header >> 1) & 0x3F : c.header & 0x1F;
        if (c.unitLeft > kPayloadLimit) {
            body = kPayloadLimit;
            if (h265) {
                c.header2 = *take(c, 1);
                c.unitLeft -= 1;
                payload[0] = 0x62;
                payload[1] = 0x01;
                payload[2] = static_cast<uint8_t>(0x80 | c.type);
                headerBytes = 3;
                // The end fragment needs a body byte of its own: an H.265 unit of exactly 1401
                // bytes after its first header byte starts with 1399 and ends with 1.
                body = std::min(kPayloadLimit, c.unitLeft - 1);
            } else {
                payload[0] = static_cast<uint8_t>((c.header & 0x60) | 28);
                payload[1] = static_cast<uint8_t>(0x80 | c.type);
                headerBytes = 2;
            }
            c.fragmenting = 1;
        } else {
            if (c.unitLeft < 1 && h265)
                return -22;
            payload[0] = c.header;
            headerBytes = 1;
            body = c.unitLeft;
        }
    } else {
        const bool last = c.unitLeft <= kPayloadLimit;
        body = last ? c.unitLeft : kPayloadLimit;
        const uint8_t fu = static_cast<uint8_t>((last ? 0x40 : 0) | c.type);
        if (h265) {
            payload[0] = 0x62;
            payload[1] = 0x01;
            payload[2] = fu;
            headerBytes = 3;
        } else {
            payload[0] = static_cast<uint8_t>((c.header & 0x60) | 28);
            payload[1] = fu;
            headerBytes = 2;
        }
    }
    if (body < 1 && (c.fragmenting || headerBytes > 1))
        return h265 ? -22 : -64;
    std::memcpy(payload + headerBytes, take(c, body), body);
    c.unitLeft -= body;
    if (c.unitLeft == 0)
        nextUnit(c);
    const uint32_t rtpLength = 12 + headerBytes + body;
    packet[0] = '$';
    packet[1] = 0;
    packet[2] = static_cast<uint8_t>(rtpLength >> 8);
    packet[3] = static_cast<uint8_t>(rtpLength);
    packet[4] = 0x80;
    packet[5] = static_cast<uint8_t>(0x60 | (c.remaining == 0 ? 0x80 : 0));
    packet[6] = static_cast<uint8_t>(c.sequence >> 8);
    packet[7] = static_cast<uint8_t>(c.sequence);
    ++c.sequence;
    std::memset(packet + 8, 0, 4);
    const uint32_t ssrc = h265 ? c.ssrc265 : static_cast<uint32_t>(c.window);
    packet[12] = static_cast<uint8_t>(ssrc >> 24);
    packet[13] = static_cast<uint8_t>(ssrc >> 16);
    packet[14] = static_cast<uint8_t>(ssrc >> 8);
    packet[15] = static_cast<uint8_t>(ssrc);
    return sendPacket(c, packet, 4 + rtpLength);
}

// Ends the stream connection for both ways: a send blocked on it returns with an error.
void shutdownStream(StreamContext &c)
{
#if defined(_WIN32)
    ::shutdown(static_cast<Native>(c.streamSocket), SD_BOTH);
#else
    ::shutdown(static_cast<Native>(c.streamSocket), SHUT_RDWR);
#endif
}

// Tells the decoder to stop the stream of a window: 0, or -2 for a reply that is missing, short,
// not this command's, or with a non-zero status.
int32_t sendStopFrame(int32_t window, HdSocket socket)
{
    Request request = Request::control(7, 2);
    request.u16(static_cast<uint16_t>(window));
    Reply reply(18);
    const int r = reply.exchange(request, socket);
    if (r < 11 || !reply.echoes(7, 2) || reply.status() != 0)
        return -2;
    return 0;
}

} // namespace

void dropStreams(HdSocket socket)
{
    std::vector<std::shared_ptr<StreamContext>> gone;
    {
        // Marked under the table's lock: a request that adds its stream checks the login under it.
        std::lock_guard<std::mutex> lock(g_streamMutex);
        const uint64_t login = endLogin(socket);
        for (auto it = g_streams.begin(); it != g_streams.end();) {
            if (ofConnection(**it, low32(socket), login)) {
                gone.push_back(*it);
                it = g_streams.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : gone) {
        // A send blocked on a stalled stream connection ends at once instead of holding the
        // logout (only this call changes the socket of a context taken out of the table).
        shutdownStream(*c);
        std::lock_guard<std::mutex> lock(c->sending);
        if (c->streamSocket != 0)
            closeNative(static_cast<Native>(c->streamSocket));
        c->streamSocket = 0;
    }
}

} // namespace hd

using namespace hd;

extern "C" {

// Opens the stream connection: 1 MiB send buffer, connect bounded by 100 ms. Handle or -1.
HD_INTERNAL HdSocket HdStreamConnect(const char *address, uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &addr.sin_addr) != 1)
        return -1;
#if defined(_WIN32)
    Native s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return -1;
#else
    Native s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0)
        return -1;
#endif
    int buffer = 0x100000;
    bool ok = setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&buffer), sizeof buffer) == 0
              && setBlocking(s, false);
    if (ok && ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
#if defined(_WIN32)
        ok = lastError() == WSAEWOULDBLOCK;
        fd_set wr;
        FD_ZERO(&wr);
        FD_SET(s, &wr);
        timeval tv{0, 100000};
        ok = ok && select(0, nullptr, &wr, nullptr, &tv) == 1;
#else
        ok = errno == EINPROGRESS;
        pollfd p{s, POLLOUT, 0};
        ok = ok && ::poll(&p, 1, 100) == 1;
#endif
        int err = 0;
        socklen_t n = sizeof err;
        ok = ok && getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err), &n) == 0 && err == 0;
    }
    ok = ok && setBlocking(s, true);
    if (!ok) {
        closeNative(s);
        return -1;
    }
    return static_cast<HdSocket>(s);
}

} // extern "C"

namespace {

// Stops the window's stream; with `only`, only when the window's stream is still that one.
int32_t stopStream(int32_t window, HdSocket socket, const StreamContext *only)
{
    if (socket == 0 || window == 0)
        return -1;
    std::shared_ptr<StreamContext> c;
    const uint64_t login = loginSerial(socket);
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        auto it = std::find_if(g_streams.begin(), g_streams.end(), [&](const std::shared_ptr<StreamContext> &s) {
            return s->window == window && ofConnection(*s, low32(socket), login) && (!only || s.get() == only);
        });
        if (it == g_streams.end())
            return -32;
        c = *it;
        g_streams.erase(it);
    }
    // Shut down first, as at logout: a send blocked on a decoder that stopped reading ends at
    // once, and the stop does not wait for it for good (only the caller that took the context out
    // of the table changes its socket). A stop asked again has no connection left.
    if (c->streamSocket != 0) {
        shutdownStream(*c);
        std::lock_guard<std::mutex> lock(c->sending);
        closeNative(static_cast<Native>(c->streamSocket));
        c->streamSocket = 0;
    }
    int32_t r = -2;
    {
        // The stop frame names only the window. The library's own stop of a stream whose send
        // failed may have waited for the connection while the window's stream was asked for again
        // (a request lists its stream while it holds the connection): the decoder plays that one
        // now, and the frame is not sent.
        BusyGuard busy(socket);
        if (busy.acquired()) {
            if (only) {
                std::lock_guard<std::mutex> lock(g_streamMutex);
                if (std::any_of(g_streams.begin(), g_streams.end(), [&](const std::shared_ptr<StreamContext> &s) {
                        return s->window == window && ofConnection(*s, c->controlSocket, c->login);
                    }))
                    return 0;
            }
            r = sendStopFrame(window, socket);
        }
    }
    if (r != 0) {
        // The decoder did not take the stop and still holds the window's stream: it stays listed,
        // without its connection, so that a later stop asks again (not once the login is ending).
        std::lock_guard<std::mutex> lock(g_streamMutex);
        const bool replaced = std::any_of(g_streams.begin(), g_streams.end(), [&](const std::shared_ptr<StreamContext> &s) {
            return s->window == window && ofConnection(*s, c->controlSocket, c->login);
        });
        if (!replaced && loginSerial(socket) == c->login)
            g_streams.push_back(c);
    }
    return r;
}

} // namespace

extern "C" {

BRAMLIN_API int32_t NetworkHdStopStream(int32_t window, HdSocket socket)
{
    return stopStream(window, socket, nullptr);
}

BRAMLIN_API int32_t NetworkHdSendStreamRequest(int32_t window, HdSocket socket)
{
    // A logout that begins while the request is under way ends its stream.
    const uint64_t login = loginSerial(socket);
    Request request = Request::control(7, 1);
    request.u16(static_cast<uint16_t>(window));
    Reply reply(18);
    const int r = reply.exchange(request, socket);
    if (r < 11 || !reply.echoes(7, 1))
        return -2;
    char address[16];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", reply.at(12), reply.at(13), reply.at(14), reply.at(15));
    const uint16_t port = reply.u16(16);
    const HdSocket stream = HdStreamConnect(address, port);
    // The decoder set an endpoint up for the window: a stream that cannot start is stopped there
    // too (a stream of this window that already exists is ended with it).
    auto giveUp = [&](int32_t code) {
        if (NetworkHdStopStream(window, socket) == -32)
            sendStopFrame(window, socket);
        return code;
    };
    if (stream < 0)
        return giveUp(-1);
    std::shared_ptr<StreamContext> c;
    try {
        c = std::make_shared<StreamContext>();
    } catch (...) {
        closeNative(static_cast<Native>(stream));
        return giveUp(-61);
    }
    c->window = window;
    c->streamSocket = stream;
    c->controlSocket = low32(socket);
    c->login = login;
    std::memcpy(c->address, address, sizeof address);
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        ended = login == kEndingLogin || loginSerial(socket) != login;
        const bool exists = std::any_of(g_streams.begin(), g_streams.end(), [&](const std::shared_ptr<StreamContext> &s) {
            return s->window == window && ofConnection(*s, c->controlSocket, c->login);
        });
        if (!ended && !exists) {
            g_streams.push_back(c);
            return 0;
        }
    }
    closeNative(static_cast<Native>(stream));
    if (ended) {
        // Logged out meanwhile: the connection's streams are gone, this one with them.
        sendStopFrame(window, socket);
        return -2;
    }
    return giveUp(-60);
}

BRAMLIN_API int32_t NetworkHdSendStream(const uint8_t *data, uint32_t length, int32_t window, HdSocket socket)
{
    if (!data || length == 0 || window == 0)
        return -1;
    std::shared_ptr<StreamContext> c = findStream(window, socket);
    if (!c)
        return -61;
    int64_t start = -1;
    for (uint32_t i = 0; i < static_cast<uint32_t>(kFrameScan) && start < 0; ++i) {
        if (isStartCode4(data, length, i) && i + 4 < length && acceptedHeader(data[i + 4]))
            start = i;
        else if (isStartCode3(data, length, i) && i + 3 < length && acceptedHeader(data[i + 3]))
            start = i;
    }
    if (start < 0)
        return -62;
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(c->sending);
        if (c->streamSocket == 0)
            return -61; // stopped meanwhile
        c->started = 0;
        c->data = data + start;
        c->remaining = length - static_cast<uint32_t>(start);
        auto at = [&](uint32_t k) -> uint8_t { return k < c->remaining ? c->data[k] : 0; };
        const uint8_t b3 = at(3), b4 = at(4), b5 = at(5);
        c->codec = ((b4 == 0x40 && b5 == 1) || b4 == 2 || b3 == 2 || (b3 == 0x40 && b4 == 1)) ? 1 : 0;
        while (c->remaining > 0) {
            result = packetStep(*c);
            if (result < 0)
                break;
        }
        c->data = nullptr;
        c->remaining = 0;
    }
    // The stream the send failed on ends; a stop that took it meanwhile may have let a new stream
    // of the window be asked for, which stays.
    if (result == -10)
        stopStream(window, socket, c.get());
    return result < 0 ? result : 0;
}

} // extern "C"
