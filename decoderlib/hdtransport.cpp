#include "hdtransport.h"

#include "hdsocket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#  include <windows.h>
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}
#endif

namespace hd {

namespace {

struct LoginEntry {
    int32_t socket;
    uint8_t id[4];
};

std::mutex g_loginMutex;                 // guards the login table and the current login id
std::vector<LoginEntry> g_logins;        // in order of addition
uint8_t g_currentId[4] = {0, 0, 0, 0};
std::atomic<bool> g_busy{false};
struct DroppedEntry {
    HdSocket socket;
    uint64_t identity; // a later socket with the same number is not this one
};
std::vector<DroppedEntry> g_dropped;     // shut down by the library, not yet closed

bool matches(const LoginEntry &e, HdSocket socket)
{
    return static_cast<int64_t>(e.socket) == socket;
}

} // namespace

void setCurrentLoginId(const uint8_t id[4])
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    std::memcpy(g_currentId, id, 4);
}

void currentLoginId(uint8_t id[4])
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    std::memcpy(id, g_currentId, 4);
}

void addLogin(HdSocket socket, const uint8_t id[4])
{
    LoginEntry e{static_cast<int32_t>(static_cast<uint32_t>(socket & 0xFFFFFFFF)), {}};
    std::memcpy(e.id, id, 4);
    std::lock_guard<std::mutex> lock(g_loginMutex);
    g_logins.push_back(e);
}

bool removeLogin(HdSocket socket)
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    auto it = std::find_if(g_logins.begin(), g_logins.end(), [&](const LoginEntry &e) { return matches(e, socket); });
    if (it == g_logins.end())
        return false;
    g_logins.erase(it);
    return true;
}

bool firstLoginId(HdSocket socket, uint8_t id[4])
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    for (const LoginEntry &e : g_logins) {
        if (matches(e, socket)) {
            std::memcpy(id, e.id, 4);
            return true;
        }
    }
    return false;
}

bool lastLoginId(HdSocket socket, uint8_t id[4])
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    for (auto it = g_logins.rbegin(); it != g_logins.rend(); ++it) {
        if (matches(*it, socket)) {
            std::memcpy(id, it->id, 4);
            return true;
        }
    }
    return false;
}

BusyGuard::BusyGuard(int pollMs, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (g_busy.exchange(true, std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        net::sleepMs(pollMs);
    }
    m_acquired = true;
}

BusyGuard::~BusyGuard()
{
    if (m_acquired)
        g_busy.store(false, std::memory_order_release);
}

void dropConnection(HdSocket socket)
{
    net::shutdownSocket(socket);
    markDropped(socket);
}

void markDropped(HdSocket socket)
{
    const uint64_t identity = net::identity(socket);
    std::lock_guard<std::mutex> lock(g_loginMutex);
    for (DroppedEntry &e : g_dropped) {
        if (e.socket == socket) {
            e.identity = identity;
            return;
        }
    }
    g_dropped.push_back({socket, identity});
}

namespace {
// The entry of socket, when it still names the same connection; a stale one is forgotten.
bool findDropped(HdSocket socket, bool forget)
{
    const uint64_t identity = net::identity(socket);
    std::lock_guard<std::mutex> lock(g_loginMutex);
    auto it = std::find_if(g_dropped.begin(), g_dropped.end(), [&](const DroppedEntry &e) { return e.socket == socket; });
    if (it == g_dropped.end())
        return false;
    const bool same = it->identity == identity;
    if (forget || !same)
        g_dropped.erase(it);
    return same;
}
} // namespace

bool isDropped(HdSocket socket)
{
    return findDropped(socket, false);
}

bool takeDropped(HdSocket socket)
{
    return findDropped(socket, true);
}

} // namespace hd

using hd::net::Io;

namespace {

constexpr int kRetryLimit = 20;
thread_local bool t_tooLarge = false;

// Sends all bytes. 0, -1 (failed or sent nothing) or -5 (send time-out).
int sendAll(const uint8_t *data, uint32_t length, HdSocket socket)
{
    uint32_t sent = 0;
    while (sent < length) {
        hd::net::IoResult r = hd::net::sendSome(socket, data + sent, length - sent);
        switch (r.status) {
        case Io::Ok:
            sent += static_cast<uint32_t>(r.bytes);
            break;
        case Io::Retry:
            hd::net::sleepMs(20);
            break;
        case Io::TimedOut:
            return -5;
        default:
            return -1;
        }
    }
    return 0;
}

// Receives exactly length bytes into dst (or, with dst null, reads and drops them).
// Would-block or interrupted waits retryMs; the 21st such result, any failure, the time-out or
// the end of the stream give false.
bool receiveExactly(uint8_t *dst, uint32_t length, int retryMs, HdSocket socket)
{
    uint8_t scratch[1024];
    uint32_t got = 0;
    int retries = 0;
    while (got < length) {
        uint32_t want = length - got;
        uint8_t *to = dst ? dst + got : scratch;
        if (!dst)
            want = std::min<uint32_t>(want, sizeof scratch);
        hd::net::IoResult r = hd::net::recvSome(socket, to, want);
        if (r.status == Io::Ok) {
            got += static_cast<uint32_t>(r.bytes);
            continue;
        }
        if (r.status != Io::Retry)
            return false;
        hd::net::sleepMs(retryMs);
        if (++retries > kRetryLimit)
            return false;
    }
    return true;
}

// Drops the bytes before the next frame start, reading them in blocks: peeks at what is queued
// and takes exactly the bytes before 0x82, so nothing of the frame is consumed. More than
// kMaxSkip stray bytes, or stray bytes arriving for longer than kResyncMs, shut the connection
// down. Would-block or interrupted waits 100 ms; the 21st such result gives false.
bool findFrameStart(HdSocket socket)
{
    using Clock = std::chrono::steady_clock;
    uint8_t block[4096];
    uint32_t skipped = 0;
    Clock::time_point deadline;
    int retries = 0;
    auto drop = [socket] {
        hd::dropConnection(socket);
        return false;
    };
    for (;;) {
        if (skipped > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return drop();
            const Io ready = hd::net::waitReadable(socket, static_cast<int>(left));
            if (ready == Io::TimedOut)
                return drop();
            if (ready == Io::Failed)
                return false;
            if (ready == Io::Retry)
                continue;
        }
        hd::net::IoResult r = hd::net::peekSome(socket, block, sizeof block);
        if (r.status == Io::Ok) {
            const uint8_t *at = static_cast<const uint8_t *>(std::memchr(block, hd::kStart, r.bytes));
            const uint32_t stray = at ? static_cast<uint32_t>(at - block) : static_cast<uint32_t>(r.bytes);
            if (stray == 0)
                return true;
            if (skipped == 0)
                deadline = Clock::now() + std::chrono::milliseconds(hd::kResyncMs);
            if (skipped + stray > hd::kMaxSkip)
                return drop();
            if (!receiveExactly(nullptr, stray, 100, socket))
                return false;
            skipped += stray;
            continue;
        }
        if (r.status != Io::Retry)
            return false;
        hd::net::sleepMs(100);
        if (++retries > kRetryLimit)
            return false;
    }
}

// Start byte, length and body of one frame; the caller holds the busy flag.
int receiveFrameLocked(uint8_t *buffer, uint32_t capacity, HdSocket socket)
{
    t_tooLarge = false;
    if (capacity < 3)
        return -5;
    if (!findFrameStart(socket) || !receiveExactly(buffer, 1, 100, socket))
        return -5;
    if (!receiveExactly(buffer + 1, 2, 10, socket))
        return -5;
    const uint32_t l = static_cast<uint32_t>(buffer[1]) << 8 | buffer[2];
    if (l == 0)
        return 3;
    if (3 + l > capacity) {
        // Too large for the caller's buffer: drop it so the next frame is found intact.
        receiveExactly(nullptr, l, 100, socket);
        t_tooLarge = true;
        return -5;
    }
    if (!receiveExactly(buffer + 3, l, 100, socket))
        return -5;
    return static_cast<int>(3 + l);
}

} // namespace

extern "C" int HdConnect(const char *ip, HdSocket *socketOut)
{
    *socketOut = 0;
    if (!hd::net::startup())
        return -1;
    if (hd::net::connectTcp(ip, hd::kPort, socketOut) != 0)
        return -1;
    hd::takeDropped(*socketOut); // a number reused from a connection closed elsewhere
    return 0;
}

extern "C" int HdTransact(uint8_t *request, uint32_t requestLength, uint8_t *reply, uint32_t capacity,
                          HdSocket socket)
{
    t_tooLarge = false;
    if (socket == 0)
        return -1;
    if (hd::isDropped(socket))
        return -1;
    hd::BusyGuard busy(100);
    if (!busy.acquired())
        return -5;
    uint8_t id[4];
    if (requestLength >= 7 && hd::lastLoginId(socket, id))
        std::memcpy(request + 3, id, 4);
    int sent = sendAll(request, requestLength, socket);
    if (sent != 0)
        return sent;
    std::memset(reply, 0, std::min<uint32_t>(capacity, 12));
    return receiveFrameLocked(reply, capacity, socket);
}

extern "C" int HdReceiveFrame(uint8_t *buffer, uint32_t capacity, HdSocket socket)
{
    t_tooLarge = false;
    if (socket == 0)
        return -1;
    if (hd::isDropped(socket))
        return -5;
    hd::BusyGuard busy(100);
    if (!busy.acquired())
        return -5;
    return receiveFrameLocked(buffer, capacity, socket);
}

namespace hd {

bool lastFrameTooLarge()
{
    return t_tooLarge;
}

Request::Request(uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10)
{
    m_bytes.reserve(32);
    m_bytes.resize(kHeaderSize, 0);
    m_bytes[0] = kStart;
    currentLoginId(m_bytes.data() + 3);
    m_bytes[7] = b7;
    m_bytes[8] = b8;
    m_bytes[9] = b9;
    m_bytes[10] = b10;
    syncLength();
}

void Request::syncLength()
{
    const size_t l = m_bytes.size() - 3;
    const uint16_t v = l > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(l);
    m_bytes[1] = static_cast<uint8_t>(v >> 8);
    m_bytes[2] = static_cast<uint8_t>(v);
}

Request &Request::u8(uint8_t v)
{
    m_bytes.push_back(v);
    syncLength();
    return *this;
}

Request &Request::u16(uint16_t v)
{
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<uint8_t>(v));
    syncLength();
    return *this;
}

Request &Request::bytes(const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
    syncLength();
    return *this;
}

int Reply::exchange(Request &request, HdSocket socket)
{
    m_tooLarge = false;
    if (!request.fits())
        return m_result = -1;
    m_result = HdTransact(request.data(), request.size(), m_buf.data(), capacity(), socket);
    m_tooLarge = m_result < 0 && lastFrameTooLarge();
    return m_result;
}

int Reply::next(HdSocket socket)
{
    std::fill(m_buf.begin(), m_buf.end(), 0);
    m_result = HdReceiveFrame(m_buf.data(), capacity(), socket);
    m_tooLarge = m_result < 0 && lastFrameTooLarge();
    return m_result;
}

bool Reply::echoes(uint8_t group, uint8_t code) const
{
    return at(0) == kStart && at(9) == group && at(10) == code;
}

bool Reply::echoesData(uint8_t operation, uint8_t object) const
{
    return at(0) == kStart && at(7) == operation && at(8) == object;
}

int controlExchange(Request &request, Reply &reply, uint32_t minimum, ControlCodes codes, HdSocket socket)
{
    const int r = reply.exchange(request, socket);
    if (r < 0 && codes.negative != 0)
        return codes.negative;
    if (r < static_cast<int>(minimum))
        return codes.shortReply;
    if (!reply.echoes(request.data()[9], request.data()[10]))
        return codes.wrongEcho;
    return 0;
}

int forEachPacket(Reply &reply, HdSocket socket, int shortCode, const std::function<int(const Reply &)> &onPacket)
{
    // Packets are numbered by one byte: a reply that goes on past that is not one.
    int packets = 1;
    auto next = [&] {
        if (++packets > kMaxPackets) {
            dropConnection(socket);
            return -5;
        }
        return reply.next(socket);
    };
    for (;;) {
        const int e = onPacket(reply);
        if (e != 0) {
            // Read the packets still on their way, so the next exchange does not take them.
            while (reply.packetIndex() != reply.packetCount() && next() >= static_cast<int>(kHeaderSize)) {
            }
            return e;
        }
        if (reply.packetIndex() == reply.packetCount())
            return 0;
        if (next() < static_cast<int>(kHeaderSize))
            return shortCode;
    }
}

bool RecordSplitter::append(const uint8_t *text, size_t length, const Sink &sink)
{
    if (m_carry.size() + length > m_limit)
        return false;
    m_carry.append(reinterpret_cast<const char *>(text), length);
    size_t from = 0;
    for (;;) {
        const size_t sep = m_carry.find(m_separator, from);
        if (sep == std::string::npos)
            break;
        std::string_view record(m_carry.data() + from, sep - from);
        if (!record.empty() && !sink(record))
            return false;
        from = sep + 1;
    }
    m_carry.erase(0, from);
    return true;
}

bool RecordSplitter::finish(const Sink &sink)
{
    std::string last;
    last.swap(m_carry);
    return last.empty() || sink(last);
}

uint32_t looseDecimal(std::string_view s)
{
    uint32_t v = 0;
    for (char c : s)
        v = v * 10u + static_cast<uint32_t>(static_cast<unsigned char>(c) - static_cast<unsigned char>('0'));
    return v;
}

int32_t toInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            v = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

void boundedCopy(char *dst, size_t size, std::string_view src)
{
    if (size == 0)
        return;
    const size_t n = std::min(size - 1, src.size());
    if (n > 0) // an empty view may have no data pointer
        std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

std::vector<std::string_view> splitKeepEmpty(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

} // namespace hd
