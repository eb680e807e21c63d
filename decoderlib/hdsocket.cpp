/*
 * Wraps TCP sockets for Windows and POSIX. On Windows, startup must succeed before any other call.
 * connectTcp opens a non-blocking socket, waits for the connect in short slices so a ConnectWatch
 * can cut it, then switches to blocking mode with send and receive time-outs. After that,
 * sendSome, recvSome and peekSome turn raw results into Io codes through classify, and hasPending
 * and waitReadable report readiness without consuming data.
 */
#include "hdsocket.h"

#include <algorithm>
#include <chrono>
#include <thread>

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
#  include <sys/stat.h>
#  include <sys/time.h>
#  include <unistd.h>
#endif

namespace hd::net {

#if defined(_WIN32)
using Native = SOCKET;
static Native native(Handle h) { return static_cast<Native>(h); }
static int lastError() { return WSAGetLastError(); }
static bool isInProgress(int e) { return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS; }
static void closeNative(Native s) { closesocket(s); }
#else
using Native = int;
static Native native(Handle h) { return static_cast<Native>(h); }
static int lastError() { return errno; }
// A connect interrupted by a signal goes on completing in the background, so EINTR is waited on
// like EINPROGRESS.
static bool isInProgress(int e) { return e == EINPROGRESS || e == EINTR; }
static void closeNative(Native s) { ::close(s); }
#endif

bool startup()
{
#if defined(_WIN32)
    WSADATA data;
    // Asks for Winsock 2.2; POSIX needs no setup.
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
#else
    return true;
#endif
}

static bool setNonBlocking(Native s, bool on)
{
#if defined(_WIN32)
    u_long mode = on ? 1 : 0;
    return ioctlsocket(s, FIONBIO, &mode) == 0;
#else
    // Reads the current flags first so that only O_NONBLOCK changes.
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0;
#endif
}

static bool setTimeouts(Native s)
{
#if defined(_WIN32)
    DWORD ms = kIoTimeoutMs;
    return setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms) == 0
           && setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&ms), sizeof ms) == 0;
#else
    // Splits milliseconds into seconds and microseconds, e.g. 2500 ms gives {2, 500000}.
    timeval tv{kIoTimeoutMs / 1000, (kIoTimeoutMs % 1000) * 1000};
    return setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0
           && setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
#endif
}

// The longest single wait of a connect before it asks its watch whether it was cut.
constexpr int kConnectSliceMs = 100;

// Waits for the connect in progress; true when it completed without a pending error.
static bool waitConnected(Native s, ConnectWatch *watch)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Checked before every slice, so a cut is noticed within about kConnectSliceMs.
        if (watch && watch->cut())
            return false;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Measured from start rather than summed per slice, so the total wait stays within
        // kConnectTimeoutMs whatever the slices return.
        const int left = kConnectTimeoutMs - static_cast<int>(spent.count());
        if (left <= 0)
            return false;
        const int slice = std::min(left, kConnectSliceMs);
#if defined(_WIN32)
        fd_set wr, ex;
        FD_ZERO(&wr);
        FD_SET(s, &wr);
        FD_ZERO(&ex);
        FD_SET(s, &ex);
        timeval tv{slice / 1000, (slice % 1000) * 1000};
        // Windows reports a failed connect in the exception set, so r > 0 does not mean success;
        // the SO_ERROR check below decides.
        const int r = select(0, nullptr, &wr, &ex, &tv);
        if (r > 0)
            break;
        if (r < 0)
            return false;
#else
        pollfd p{s, POLLOUT, 0};
        const int r = ::poll(&p, 1, slice);
        if (r > 0)
            break;
        // An interrupted poll just starts the next slice.
        if (r < 0 && errno != EINTR)
            return false;
#endif
    }
    // Checked again because the cut can come during the last wait.
    if (watch && watch->cut())
        return false;
    int err = 0;
    socklen_t len = sizeof err;
    // Readiness also follows a failed connect; SO_ERROR holds the actual outcome.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err), &len) != 0)
        return false;
    return err == 0;
}

int connectTcp(const char *ip, uint16_t port, Handle *out, ConnectWatch *watch)
{
    *out = 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only a numeric IPv4 address is accepted; no name lookup is done.
    if (ip == nullptr || inet_pton(AF_INET, ip, &addr.sin_addr) != 1)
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
    // The watch learns the handle before any wait, and on every failure path it is told before the
    // close.
    if (watch)
        watch->opened(static_cast<Handle>(s));
    bool ok = setNonBlocking(s, true);
    if (ok && ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        ok = isInProgress(lastError()) && waitConnected(s, watch);
    // Blocking mode is restored before the time-outs are set; classify depends on it to read
    // would-block as an expired time-out.
    ok = ok && setNonBlocking(s, false) && setTimeouts(s);
    if (!ok) {
        if (watch)
            watch->closing(static_cast<Handle>(s));
        closeNative(s);
        return -1;
    }
    *out = static_cast<Handle>(s);
    return 0;
}

void closeSocket(Handle h)
{
    closeNative(native(h));
}

uint64_t identity(Handle h)
{
#if defined(_WIN32)
    return static_cast<uint64_t>(h);
#else
    struct stat st;
    if (::fstat(native(h), &st) != 0)
        return 0;
    // On POSIX, the socket's inode is used instead of the descriptor number; the result is 0 when
    // fstat fails.
    return static_cast<uint64_t>(st.st_ino);
#endif
}

void shutdownSocket(Handle h)
{
#if defined(_WIN32)
    ::shutdown(native(h), SD_BOTH);
#else
    ::shutdown(native(h), SHUT_RDWR);
#endif
}

static IoResult classify(long r, bool receiving)
{
    if (r > 0)
        return {Io::Ok, static_cast<size_t>(r)};
    // Zero bytes from a receive is an orderly close by the peer; from a send it counts as a
    // failure.
    if (r == 0)
        return {receiving ? Io::Closed : Io::Failed, 0};
    int e = lastError();
#if defined(_WIN32)
    if (e == WSAEWOULDBLOCK || e == WSAEINTR)
        return {Io::Retry, 0};
    if (e == WSAETIMEDOUT)
        return {Io::TimedOut, 0};
#else
    if (e == EINTR)
        return {Io::Retry, 0};
    // The socket is blocking: would-block can only mean the time-out expired.
    if (e == EAGAIN || e == EWOULDBLOCK)
        return {Io::TimedOut, 0};
#endif
    return {Io::Failed, 0};
}

IoResult sendSome(Handle h, const void *data, size_t length)
{
#if defined(_WIN32)
    int r = ::send(native(h), static_cast<const char *>(data), static_cast<int>(length), 0);
#else
    ssize_t r = ::send(native(h), data, length, MSG_NOSIGNAL);
#endif
    return classify(static_cast<long>(r), false);
}

IoResult recvSome(Handle h, void *data, size_t length)
{
#if defined(_WIN32)
    int r = ::recv(native(h), static_cast<char *>(data), static_cast<int>(length), 0);
#else
    ssize_t r = ::recv(native(h), data, length, 0);
#endif
    return classify(static_cast<long>(r), true);
}

IoResult peekSome(Handle h, void *data, size_t length)
{
#if defined(_WIN32)
    int r = ::recv(native(h), static_cast<char *>(data), static_cast<int>(length), MSG_PEEK);
#else
    ssize_t r = ::recv(native(h), data, length, MSG_PEEK);
#endif
    return classify(static_cast<long>(r), true);
}

bool hasPending(Handle h)
{
#if defined(_WIN32)
    u_long queued = 0;
    return ioctlsocket(native(h), FIONREAD, &queued) == 0 && queued > 0;
#else
    uint8_t b;
    // Peeks one byte without blocking, so the data stays queued; a closed peer or an error also
    // yields false.
    return ::recv(native(h), &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
#endif
}

Io waitReadable(Handle h, int ms)
{
    // A negative wait becomes 0, which makes this a single check without waiting.
    if (ms < 0)
        ms = 0;
#if defined(_WIN32)
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(native(h), &rd);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int r = select(0, &rd, nullptr, nullptr, &tv);
    // On Windows, an interrupted select is reported as Failed, never as Retry.
    return r > 0 ? Io::Ok : r == 0 ? Io::TimedOut : Io::Failed;
#else
    pollfd p{native(h), POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r > 0)
        return Io::Ok;
    if (r == 0)
        return Io::TimedOut;
    return errno == EINTR ? Io::Retry : Io::Failed;
#endif
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace hd::net
