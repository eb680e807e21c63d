#include "hdtransport.h"

#include "hdsocket.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <map>
#include <thread>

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
    uint64_t serial;      // never given to another login
    bool ending = false;  // logging out
    std::map<uint8_t, KeptFile> files; // by file type: what this login last read
};

std::mutex g_loginMutex;                 // guards the login table and the current login id
std::vector<LoginEntry> g_logins;        // in order of addition
uint64_t g_lastSerial = 0;
uint8_t g_currentId[4] = {0, 0, 0, 0};
struct BusyEntry {
    std::thread::id owner;
    int depth; // calls of the owner inside its own call
};
std::mutex g_busyMutex;                  // guards g_busy
std::condition_variable g_busyFreed;
std::map<HdSocket, BusyEntry> g_busy;    // connections with a call in progress
std::vector<HdSocket> g_closeWhenFree;   // logged out while a call still held them
struct DroppedEntry {
    HdSocket socket;
    uint64_t identity; // a later socket with the same number is not this one
};
std::vector<DroppedEntry> g_dropped;     // shut down by the library, not yet closed
std::vector<LoginFlight *> g_flights;    // logins under way (guarded by g_busyMutex)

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
    LoginEntry e{static_cast<int32_t>(static_cast<uint32_t>(socket & 0xFFFFFFFF)), {}, 0};
    std::memcpy(e.id, id, 4);
    std::lock_guard<std::mutex> lock(g_loginMutex);
    e.serial = ++g_lastSerial;
    g_logins.push_back(e);
}

uint64_t loginSerial(HdSocket socket)
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    bool ending = false;
    for (auto it = g_logins.rbegin(); it != g_logins.rend(); ++it) {
        if (!matches(*it, socket))
            continue;
        if (!it->ending)
            return it->serial;
        ending = true;
    }
    return ending ? kEndingLogin : 0;
}

uint64_t endLogin(HdSocket socket)
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    uint64_t serial = 0;
    for (LoginEntry &e : g_logins) {
        if (matches(e, socket) && !e.ending) {
            e.ending = true;
            serial = e.serial;
        }
    }
    return serial;
}

KeptFile keptFile(HdSocket socket, uint8_t type, uint64_t *serial)
{
    std::lock_guard<std::mutex> lock(g_loginMutex);
    *serial = 0;
    for (auto it = g_logins.rbegin(); it != g_logins.rend(); ++it) {
        if (!matches(*it, socket) || it->ending)
            continue;
        *serial = it->serial;
        const auto file = it->files.find(type);
        return file != it->files.end() ? file->second : KeptFile();
    }
    return KeptFile();
}

void keepFile(HdSocket socket, uint64_t serial, uint8_t type, KeptFile file)
{
    if (serial == 0 || serial == kEndingLogin)
        return;
    std::lock_guard<std::mutex> lock(g_loginMutex);
    for (LoginEntry &e : g_logins) {
        if (matches(e, socket) && e.serial == serial && !e.ending) {
            e.files[type] = std::move(file);
            return;
        }
    }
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

BusyGuard::BusyGuard(HdSocket socket, int timeoutMs) : m_socket(socket)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(g_busyMutex);
    auto held = g_busy.find(socket);
    if (held != g_busy.end() && held->second.owner == self) { // a call made inside a call
        ++held->second.depth;
        m_acquired = true;
        return;
    }
    if (!g_busyFreed.wait_until(lock, deadline, [socket] { return g_busy.count(socket) == 0; }))
        return;
    g_busy[socket] = BusyEntry{self, 1};
    m_acquired = true;
}

BusyGuard::~BusyGuard()
{
    if (!m_acquired)
        return;
    {
        std::lock_guard<std::mutex> lock(g_busyMutex);
        auto held = g_busy.find(m_socket);
        if (held == g_busy.end() || --held->second.depth > 0)
            return;
        g_busy.erase(held);
        auto closing = std::find(g_closeWhenFree.begin(), g_closeWhenFree.end(), m_socket);
        if (closing != g_closeWhenFree.end()) {
            g_closeWhenFree.erase(closing);
            takeDropped(m_socket);
            net::closeSocket(m_socket);
        }
    }
    g_busyFreed.notify_all();
}

void closeWhenFree(HdSocket socket)
{
    {
        std::lock_guard<std::mutex> lock(g_busyMutex);
        if (g_busy.count(socket) != 0) {
            if (std::find(g_closeWhenFree.begin(), g_closeWhenFree.end(), socket) == g_closeWhenFree.end())
                g_closeWhenFree.push_back(socket);
            return;
        }
    }
    takeDropped(socket);
    net::closeSocket(socket);
}

LoginFlight::LoginFlight()
{
    std::lock_guard<std::mutex> lock(g_busyMutex);
    g_flights.push_back(this);
}

LoginFlight::~LoginFlight()
{
    std::lock_guard<std::mutex> lock(g_busyMutex);
    g_flights.erase(std::find(g_flights.begin(), g_flights.end(), this));
}

void LoginFlight::opened(net::Handle h)
{
    std::lock_guard<std::mutex> lock(g_busyMutex);
    m_socket = h;
    if (m_cut)
        net::shutdownSocket(h);
}

void LoginFlight::closing(net::Handle)
{
    std::lock_guard<std::mutex> lock(g_busyMutex);
    m_socket = 0;
}

bool LoginFlight::cut()
{
    std::lock_guard<std::mutex> lock(g_busyMutex);
    return m_cut;
}

void cutCallsInFlight()
{
    // Under the busy flags' lock no socket named here can be closed (a call's socket is closed
    // only once the call has let go of it, a login's once it is forgotten), so no later
    // connection that reuses its number is shut down instead.
    std::lock_guard<std::mutex> lock(g_busyMutex);
    for (LoginFlight *f : g_flights) {
        f->m_cut = true;
        if (f->m_socket)
            net::shutdownSocket(f->m_socket);
    }
    for (const auto &held : g_busy) {
        net::shutdownSocket(held.first);
        markDropped(held.first);
    }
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

using hd::Clock;
using hd::net::Io;

namespace {

thread_local bool t_tooLarge = false;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

// Sends all bytes. 0, -1 (failed or sent nothing) or -5 (send time-out). A request cut off after
// its first bytes drops the connection: the decoder would read the next request as its rest.
int sendAll(const uint8_t *data, uint32_t length, HdSocket socket)
{
    uint32_t sent = 0;
    while (sent < length) {
        hd::net::IoResult r = hd::net::sendSome(socket, data + sent, length - sent);
        if (r.status == Io::Ok) {
            sent += static_cast<uint32_t>(r.bytes);
            continue;
        }
        if (r.status == Io::Retry) {
            hd::net::sleepMs(20);
            continue;
        }
        if (sent > 0)
            hd::dropConnection(socket);
        return r.status == Io::TimedOut ? -5 : -1;
    }
    return 0;
}

// Waits until something can be read, at most until deadline. false when the time ran out or the
// wait failed.
bool readable(HdSocket socket, Clock::time_point deadline)
{
    for (;;) {
        const Io ready = hd::net::waitReadable(socket, msLeft(deadline));
        if (ready == Io::Ok)
            return true;
        if (ready != Io::Retry || Clock::now() >= deadline)
            return false;
    }
}

// Receives exactly length bytes into dst (or, with dst null, reads and drops them) before
// deadline. false on the time-out, a failure or the end of the stream.
bool receiveExactly(uint8_t *dst, uint32_t length, HdSocket socket, Clock::time_point deadline)
{
    uint8_t scratch[4096];
    uint32_t got = 0;
    while (got < length) {
        if (!readable(socket, deadline))
            return false;
        uint32_t want = length - got;
        uint8_t *to = dst ? dst + got : scratch;
        if (!dst)
            want = std::min<uint32_t>(want, sizeof scratch);
        const hd::net::IoResult r = hd::net::recvSome(socket, to, want);
        if (r.status == Io::Ok)
            got += static_cast<uint32_t>(r.bytes);
        else if (r.status != Io::Retry)
            return false;
    }
    return true;
}

// Drops the bytes before the next frame start, reading them in blocks: peeks at what is queued
// and takes exactly the bytes before 0x82, so nothing of the frame is consumed. More than
// kMaxSkip stray bytes, or stray bytes arriving for longer than kResyncMs, end the search.
bool findFrameStart(HdSocket socket, Clock::time_point deadline)
{
    uint8_t block[4096];
    uint32_t skipped = 0;
    Clock::time_point until = deadline;
    for (;;) {
        if (!readable(socket, until))
            return false;
        const hd::net::IoResult r = hd::net::peekSome(socket, block, sizeof block);
        if (r.status == Io::Retry)
            continue;
        if (r.status != Io::Ok)
            return false;
        const uint8_t *at = static_cast<const uint8_t *>(std::memchr(block, hd::kStart, r.bytes));
        const uint32_t stray = at ? static_cast<uint32_t>(at - block) : static_cast<uint32_t>(r.bytes);
        if (stray == 0)
            return true;
        if (skipped == 0)
            until = std::min(deadline, Clock::now() + std::chrono::milliseconds(hd::kResyncMs));
        if (skipped + stray > hd::kMaxSkip || !receiveExactly(nullptr, stray, socket, until))
            return false;
        skipped += stray;
    }
}

// Start byte, length and body of one frame before deadline; the caller holds the connection's
// busy flag. Whatever stops the frame part-way drops the connection.
int receiveFrameLocked(uint8_t *buffer, uint32_t capacity, HdSocket socket, Clock::time_point deadline)
{
    t_tooLarge = false;
    if (capacity < 3)
        return -5;
    if (!findFrameStart(socket, deadline) || !receiveExactly(buffer, 3, socket, deadline)) {
        hd::dropConnection(socket);
        return -5;
    }
    const uint32_t l = static_cast<uint32_t>(buffer[1]) << 8 | buffer[2];
    if (l == 0)
        return 3;
    if (3 + l > capacity) {
        // Too large for the caller's buffer: thrown away whole, so the next frame is found intact.
        if (!receiveExactly(nullptr, l, socket, deadline)) {
            hd::dropConnection(socket);
            return -5;
        }
        t_tooLarge = true;
        return -5;
    }
    if (!receiveExactly(buffer + 3, l, socket, deadline)) {
        hd::dropConnection(socket);
        return -5;
    }
    return static_cast<int>(3 + l);
}

// The transaction on a connection whose busy flag the caller holds; *sentAt receives the time the
// send ended.
int transactLocked(uint8_t *request, uint32_t requestLength, uint8_t *reply, uint32_t capacity, HdSocket socket,
                   Clock::time_point *sentAt)
{
    if (hd::isDropped(socket))
        return -1;
    // Bytes that no request asked for yet: whatever answers the request would be taken for it.
    if (hd::net::hasPending(socket)) {
        hd::dropConnection(socket);
        return -1;
    }
    uint8_t id[4];
    if (requestLength >= 7 && hd::lastLoginId(socket, id))
        std::memcpy(request + 3, id, 4);
    const int sent = sendAll(request, requestLength, socket);
    if (sent != 0)
        return sent;
    const Clock::time_point sentEnd = Clock::now();
    if (sentAt)
        *sentAt = sentEnd;
    const Clock::time_point deadline = sentEnd + std::chrono::milliseconds(hd::net::kIoTimeoutMs);
    std::memset(reply, 0, std::min<uint32_t>(capacity, 12));
    return receiveFrameLocked(reply, capacity, socket, deadline);
}

} // namespace

extern "C" int HdConnect(const char *ip, HdSocket *socketOut, hd::net::ConnectWatch *watch)
{
    *socketOut = 0;
    if (!hd::net::startup())
        return -1;
    if (hd::net::connectTcp(ip, hd::kPort, socketOut, watch) != 0)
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
    hd::BusyGuard busy(socket);
    if (!busy.acquired())
        return -5;
    return transactLocked(request, requestLength, reply, capacity, socket, nullptr);
}

extern "C" int HdReceiveFrame(uint8_t *buffer, uint32_t capacity, HdSocket socket)
{
    t_tooLarge = false;
    if (socket == 0)
        return -1;
    if (hd::isDropped(socket))
        return -5;
    hd::BusyGuard busy(socket);
    if (!busy.acquired())
        return -5;
    if (hd::isDropped(socket))
        return -5;
    return receiveFrameLocked(buffer, capacity, socket, Clock::now() + std::chrono::milliseconds(hd::net::kIoTimeoutMs));
}

namespace hd {

bool lastFrameTooLarge()
{
    return t_tooLarge;
}

int keepAliveExchange(const uint8_t *request, uint32_t length, uint8_t reply[12], HdSocket socket)
{
    auto outOfStep = [socket] {
        dropConnection(socket);
        return -1;
    };
    if (net::hasPending(socket))
        return outOfStep();
    net::sendSome(socket, request, length);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(net::kIoTimeoutMs);
    std::memset(reply, 0, 12);
    if (!readable(socket, deadline))
        return outOfStep();
    const net::IoResult r = net::recvSome(socket, reply, 12);
    if (r.status != Io::Ok)
        return outOfStep();
    uint32_t got = static_cast<uint32_t>(r.bytes);
    if (reply[0] == kStart) {
        if (got < 3) {
            if (!receiveExactly(reply + got, 3 - got, socket, deadline))
                return outOfStep();
            got = 3;
        }
        const uint32_t total = 3 + (static_cast<uint32_t>(reply[1]) << 8 | reply[2]);
        if (got > total) // the next frame's first bytes came with it
            return outOfStep();
        const uint32_t kept = std::min<uint32_t>(total, 12);
        if (got < kept) {
            if (!receiveExactly(reply + got, kept - got, socket, deadline))
                return outOfStep();
            got = kept;
        }
        if (total > kept && !receiveExactly(nullptr, total - kept, socket, deadline))
            return outOfStep();
        if (total >= kHeaderSize && (reply[9] != 0xFF || reply[10] != 0xFF))
            return outOfStep();
    }
    if (net::hasPending(socket))
        return outOfStep();
    return static_cast<int>(got);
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
    m_wrongCommand = false;
    t_tooLarge = false;
    if (!request.fits() || socket == 0)
        return m_result = -1;
    std::memcpy(m_command, request.data() + 7, 4);
    if (!m_busy)
        m_busy.emplace(socket);
    if (!m_busy->acquired())
        return m_result = -5;
    Clock::time_point sent = Clock::now();
    m_result = transactLocked(request.data(), request.size(), m_buf.data(), capacity(), socket, &sent);
    m_wholeDeadline = sent + std::chrono::milliseconds(kWholeReplyMs);
    m_tooLarge = m_result < 0 && t_tooLarge;
    return m_result = checkStep(m_result, socket);
}

int Reply::next(HdSocket socket)
{
    std::fill(m_buf.begin(), m_buf.end(), 0);
    m_tooLarge = false;
    m_wrongCommand = false;
    t_tooLarge = false;
    if (!m_busy || !m_busy->acquired() || socket == 0 || isDropped(socket))
        return m_result = -5;
    const Clock::time_point deadline =
        std::min(Clock::now() + std::chrono::milliseconds(net::kIoTimeoutMs), m_wholeDeadline);
    m_result = receiveFrameLocked(m_buf.data(), capacity(), socket, deadline);
    m_tooLarge = m_result < 0 && t_tooLarge;
    return m_result = checkStep(m_result, socket);
}

bool Reply::lastPacket() const
{
    // Only file reads (operation 2) and queries (operation 3) answer in several packets; the
    // others, control commands included, in one frame.
    const bool data = m_command[0] != 0 || m_command[1] != 0;
    if (!data || (m_command[0] != 2 && m_command[0] != 3))
        return true;
    return packetIndex() >= packetCount();
}

int Reply::checkStep(int received, HdSocket socket)
{
    if (received < static_cast<int>(kHeaderSize))
        return received; // failed, or too short to tell: the caller's length check decides
    const bool data = m_command[0] != 0 || m_command[1] != 0;
    const bool same = data ? at(7) == m_command[0] && at(8) == m_command[1]
                           : at(9) == m_command[2] && at(10) == m_command[3];
    if (!same) {
        m_wrongCommand = true;
        dropConnection(socket);
        return m_ownEchoCheck ? received : -5;
    }
    if (lastPacket() && net::hasPending(socket)) {
        dropConnection(socket);
        return -5;
    }
    return received;
}

bool Reply::followedByMore(HdSocket socket) const
{
    if (!net::hasPending(socket))
        return false;
    dropConnection(socket);
    return true;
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
    reply.checkEchoItself();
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
    int result = 0;
    int packets = 1;
    for (;;) {
        if (result == 0)
            result = onPacket(reply);
        if (reply.packetIndex() == reply.packetCount())
            break;
        // Packets are numbered by one byte: a reply that goes on past that is not one.
        if (++packets > kMaxPackets) {
            dropConnection(socket);
            return shortCode;
        }
        if (reply.next(socket) < static_cast<int>(kHeaderSize)) {
            // A further packet that failed, is cut short or too large: where the reply ends
            // is not known any more.
            dropConnection(socket);
            return result ? result : shortCode;
        }
    }
    if (reply.followedByMore(socket))
        return result ? result : shortCode;
    return result;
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
