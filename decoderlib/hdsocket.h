// Thin socket layer under the decoder protocol: the only file that calls the OS socket API.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hd::net {

using Handle = int64_t;

enum class Io {
    Ok,          // bytes moved (count in IoResult::bytes, at least 1)
    Closed,      // the peer closed the connection (receive returned 0)
    Retry,       // would-block or interrupted: wait and try again
    TimedOut,    // the 3000 ms send or receive time-out expired
    Failed       // any other error
};

struct IoResult {
    Io status;
    size_t bytes;
};

constexpr int kIoTimeoutMs = 3000;
constexpr int kConnectTimeoutMs = 3000;

// Starts the socket layer (version 2.2 on Windows; nothing elsewhere). true on success.
bool startup();

// Follows a connect from another thread's point of view: opened as soon as the socket exists,
// closing before a failed connect closes it; cut is asked while the connect waits (true ends it
// as failed).
class ConnectWatch {
public:
    virtual void opened(Handle h) = 0;
    virtual void closing(Handle h) = 0;
    virtual bool cut() = 0;

protected:
    ~ConnectWatch() = default;
};

// IPv4 TCP connection to ip:port with a non-blocking connect bounded by kConnectTimeoutMs, then
// blocking with send and receive time-outs of kIoTimeoutMs. 0 and *out set, or -1 with *out = 0.
int connectTcp(const char *ip, uint16_t port, Handle *out, ConnectWatch *watch = nullptr);

void closeSocket(Handle h);
// Tells an open socket from a later one that reuses its handle number (0 when not known).
uint64_t identity(Handle h);
// Ends both directions of the connection; the handle stays valid until closeSocket.
void shutdownSocket(Handle h);

// One send call (never raises SIGPIPE) and one receive call.
IoResult sendSome(Handle h, const void *data, size_t length);
IoResult recvSome(Handle h, void *data, size_t length);
// Like recvSome, but the bytes stay queued for the next receive.
IoResult peekSome(Handle h, void *data, size_t length);
// true when received bytes wait to be read (the end of the stream does not count); never waits.
bool hasPending(Handle h);
// Waits up to ms for something to read (or the end of the stream): Ok, TimedOut, Retry
// (interrupted) or Failed.
Io waitReadable(Handle h, int ms);

void sleepMs(int ms);

} // namespace hd::net
