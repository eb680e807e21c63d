// Request/response transport of the decoder protocol, shared by every command of the library.
//
// Frame: 0x82, L (big-endian, bytes after offset 2), login id (4 bytes), four command bytes
// (control: 0, 0, group, code; data: operation, object, packet count, packet index), then the
// parameters, or the status byte and data in a reply.
//
// One call at a time runs on each connection (its busy flag); calls on different connections run
// side by side. Each frame of a reply must be complete within its own time-out (kIoTimeoutMs from
// the end of the send for the first, from the end of the one before for a further packet), and a
// reply of several packets within kWholeReplyMs of the send; one that is not, or whose framing
// went wrong, drops its connection so that no later call takes a leftover for its answer.
//
// An answer is taken only as the answer to the request it follows. The connection is out of step,
// dropped, and the call fails, when bytes are already waiting as a request is about to go out,
// when a reply frame carries another command's bytes (group and code of a control command,
// operation and object of a data command), or when bytes follow the last packet of a reply.
//
// A one-frame command:
//     hd::Request request = hd::Request::control(group, code);   // current login id filled in
//     request.u16(window).u8(stream);                             // L follows the appended bytes
//     hd::Reply reply(hd::kCommandReply);                         // capacity of the reply buffer
//     if (int e = hd::controlExchange(request, reply, 12, {-1, -2, -3}, socket))
//         return e;                                               // failed, short or wrong echo
//     return reply.status();
// A reply of several packets (count at byte 9, index at byte 10):
//     hd::Reply reply(capacity);
//     if (reply.exchange(request, socket) < minimum) return ...;
//     int e = hd::forEachPacket(reply, socket, -11, [&](const hd::Reply &packet) { ...; return 0; });
// A request of several packets is one exchange per packet (Request::data(op, object, count, index)).
// Process-wide tables that logins and commands share take a mutex, as the login table does.
#pragma once

#include "hdsocket.h"

#include "bramlin.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#  define HD_INTERNAL
#else
#  define HD_INTERNAL __attribute__((visibility("hidden")))
#endif

extern "C" {
// Opens a connection to ip, port 9881. 0, or -1 with *socketOut = 0. watch follows the connect.
HD_INTERNAL int HdConnect(const char *ip, HdSocket *socketOut, hd::net::ConnectWatch *watch = nullptr);
// Sends one request (its login id replaced by the socket's own from the login table) and receives
// one reply frame into reply[0 .. capacity). Result: reply length (3 + L), -1 socket 0, connection
// dropped, bytes already waiting before the send (the connection is dropped) or send failed, -5 the connection's busy flag not free within kBusyWaitMs, the reply not
// complete within the time-out, receive failed, connection closed, no frame start found (in these
// the connection is dropped), or a frame larger than capacity (read and thrown away whole, so the
// stream stays in step).
HD_INTERNAL int HdTransact(uint8_t *request, uint32_t requestLength, uint8_t *reply, uint32_t capacity,
                           HdSocket socket);
// Receives one further frame within a time-out of its own. Result as HdTransact.
HD_INTERNAL int HdReceiveFrame(uint8_t *buffer, uint32_t capacity, HdSocket socket);
}

namespace hd {

constexpr uint8_t kStart = 0x82;
constexpr uint16_t kPort = 9881;
constexpr uint32_t kHeaderSize = 11;
constexpr uint32_t kMaxFrame = 3 + 0xFFFF;
constexpr uint32_t kCommandReply = 12; // capacity and minimum of most control replies
constexpr int kBusyWaitMs = net::kIoTimeoutMs; // longest wait for a connection's busy flag
constexpr uint32_t kMaxSkip = kMaxFrame; // stray bytes dropped before a frame start, at most
constexpr int kResyncMs = 1500;          // time spent dropping stray bytes, at most
constexpr int kMaxPackets = 255;         // frames of one multi-packet reply, at most
constexpr int kWholeReplyMs = 10 * net::kIoTimeoutMs; // a multi-packet reply, from the send to its last packet

// ---- Process-wide state ----

// Pushed streams of a login's connection, closed and forgotten when it logs out (a later
// connection that gets the same socket number has none of them). The login is marked as ending
// first: a stream request still under way on it cannot add a stream afterwards.
HD_INTERNAL void dropStreams(HdSocket socket);

// Login id of the most recent successful login (filled into every new request).
HD_INTERNAL void setCurrentLoginId(const uint8_t id[4]);
HD_INTERNAL void currentLoginId(uint8_t id[4]);

// Login table: entries in order of addition, keyed by the low 32 bits of the socket handle.
HD_INTERNAL void addLogin(HdSocket socket, const uint8_t id[4]);
HD_INTERNAL bool removeLogin(HdSocket socket);                  // first matching entry
HD_INTERNAL bool firstLoginId(HdSocket socket, uint8_t id[4]);  // keep-alive look-up
HD_INTERNAL bool lastLoginId(HdSocket socket, uint8_t id[4]);   // transaction look-up
// Each login has a serial number that no other login of the process gets, so that what belongs to
// a connection is not taken for a later connection's with the same socket number.
constexpr uint64_t kEndingLogin = UINT64_MAX;
// Serial of the socket's login (the last one added that is not ending); kEndingLogin when its
// login is logging out, 0 when it has none.
HD_INTERNAL uint64_t loginSerial(HdSocket socket);
// Marks the socket's login as logging out; returns its serial (0 when it has none).
HD_INTERNAL uint64_t endLogin(HdSocket socket);

// What a login last read of one of its decoder's files, so that a write can give back what it
// does not change. Kept with the login's entry and forgotten with it at logout.
struct KeptFile {
    enum State : uint8_t {
        NotRead,    // not read on this login: a write is the writer's text alone
        Absent,     // the decoder held no such file
        Read,       // text is the file as read (or as last written over it)
        Unreadable, // the last read failed: a write would replace a file not read
    };
    State state = NotRead;
    std::string text;
};
// The file of the socket's current login (NotRead without one); *serial receives that login's
// serial (0 when it has none).
HD_INTERNAL KeptFile keptFile(HdSocket socket, uint8_t type, uint64_t *serial);
// Stored with the login of that serial, while it is still the socket's and not logging out.
HD_INTERNAL void keepFile(HdSocket socket, uint64_t serial, uint8_t type, KeptFile file);

using Clock = std::chrono::steady_clock;

// Holds the busy flag of one connection: a call on a connection waits (at most timeoutMs, its own
// time-out) while another call on the same connection runs; calls on other connections never
// wait for it. When the wait ends without the flag, acquired() is false and the call fails
// without touching the connection.
class HD_INTERNAL BusyGuard {
public:
    explicit BusyGuard(HdSocket socket, int timeoutMs = kBusyWaitMs);
    ~BusyGuard();
    bool acquired() const { return m_acquired; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    HdSocket m_socket;
    bool m_acquired = false;
};

// A connection whose reply could not be read whole (no frame start among the stray bytes, a reply
// not complete within its time-out, a broken multi-packet reply) or that is out of step is shut
// down; its handle stays valid until logout, which then closes it without an exchange. Calls on
// it fail at once, whatever was still queued.
HD_INTERNAL void dropConnection(HdSocket socket); // shuts it down and marks it
HD_INTERNAL void markDropped(HdSocket socket);
HD_INTERNAL bool isDropped(HdSocket socket);
HD_INTERNAL bool takeDropped(HdSocket socket); // true when it was dropped; forgets it
// Closes the socket as soon as no call holds its busy flag (at once when none does).
HD_INTERNAL void closeWhenFree(HdSocket socket);

// Every call in progress ends at once as failed: the connections that a call holds are dropped,
// and logins still connecting give up. Connections without a call are left alone.
HD_INTERNAL void cutCallsInFlight();

// A login's connection, from the creation of its socket until the login ends: a cut shuts it down
// and is remembered (cut()). The socket is forgotten before it is closed.
class HD_INTERNAL LoginFlight final : public net::ConnectWatch {
public:
    LoginFlight();
    ~LoginFlight();
    LoginFlight(const LoginFlight &) = delete;
    LoginFlight &operator=(const LoginFlight &) = delete;
    void opened(net::Handle h) override;
    void closing(net::Handle h) override;
    bool cut() override;
    void forget() { closing(0); }

private:
    friend void cutCallsInFlight();
    HdSocket m_socket = 0; // both guarded by the busy flags' lock
    bool m_cut = false;
};

// The keep-alive's exchange: no start-byte search, one send whose result is not examined. A reply
// that begins with 0x82 is read to the end of its frame within the time-out (its first 12 bytes
// kept in reply, the rest thrown away); one of at least 11 bytes must carry group and code 0xFF.
// Result: the bytes kept (1 to 12), or -1 with the connection dropped (out of step, nothing
// received, a frame not complete in time). The caller holds the busy flag.
HD_INTERNAL int keepAliveExchange(const uint8_t *request, uint32_t length, uint8_t reply[12], HdSocket socket);

// true when the calling thread's last HdTransact or HdReceiveFrame dropped a frame larger than
// its buffer.
HD_INTERNAL bool lastFrameTooLarge();

// ---- Building requests ----

class HD_INTERNAL Request {
public:
    // Header with the current login id and the four command bytes; L is kept up to date.
    Request(uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10);
    static Request control(uint8_t group, uint8_t code) { return Request(0, 0, group, code); }
    static Request data(uint8_t operation, uint8_t object, uint8_t count = 0, uint8_t index = 0)
    {
        return Request(operation, object, count, index);
    }

    Request &u8(uint8_t v);
    Request &u16(uint16_t v); // big-endian
    Request &bytes(const void *p, size_t n);
    Request &text(std::string_view s) { return bytes(s.data(), s.size()); }

    uint8_t *data() { return m_bytes.data(); }
    const uint8_t *data() const { return m_bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }
    // false when the frame grew past what L can describe (it must not be sent then)
    bool fits() const { return m_bytes.size() <= kMaxFrame; }

private:
    void syncLength();
    std::vector<uint8_t> m_bytes;
};

// ---- Receiving replies ----

class HD_INTERNAL Reply {
public:
    explicit Reply(uint32_t capacity) : m_buf(capacity, 0) {}

    // One transaction: sends request, receives the first reply frame. Returns its result. The
    // connection's busy flag is held from here until the reply is destroyed, so the further
    // packets read with next() are this call's; each has a time-out of its own, and all of them
    // must have come within kWholeReplyMs of the send.
    // Out of step (see the top of this file): -1 when bytes were waiting before the send (nothing
    // sent), -5 for a frame of another command or bytes after the last packet; the connection is
    // dropped in each.
    int exchange(Request &request, HdSocket socket);
    // Receives the next frame of a multi-packet reply into the same buffer. Returns its result
    // (-5 out of step, as for exchange).
    int next(HdSocket socket);
    // For callers that check the echo themselves and give a code of their own for a wrong one: a
    // frame of another command is handed back as it came (the connection is dropped all the same).
    void checkEchoItself() { m_ownEchoCheck = true; }
    // The last frame received carried another command's bytes.
    bool wrongCommand() const { return m_wrongCommand; }
    // After the last announced packet of a reply: true, and the connection dropped, when more
    // bytes are already waiting (the decoder sent more packets than it announced, or more).
    bool followedByMore(HdSocket socket) const;

    int result() const { return m_result; }
    // The connection's busy flag is held (false when waiting for it timed out).
    bool holdsConnection() const { return m_busy && m_busy->acquired(); }
    // The last receive failed because the frame was larger than the buffer (it was dropped).
    bool tooLarge() const { return m_tooLarge; }
    // Frame length when the last receive succeeded, else 0.
    uint32_t length() const { return m_result > 0 ? static_cast<uint32_t>(m_result) : 0; }
    // Byte i of the frame; 0 past the end of the frame.
    uint8_t at(uint32_t i) const { return i < length() ? m_buf[i] : 0; }
    uint16_t u16(uint32_t i) const { return static_cast<uint16_t>(at(i) << 8 | at(i + 1)); }
    const uint8_t *data() const { return m_buf.data(); }
    uint32_t capacity() const { return static_cast<uint32_t>(m_buf.size()); }
    uint16_t payloadLength() const { return u16(1); } // L
    uint8_t packetCount() const { return at(9); }
    uint8_t packetIndex() const { return at(10); }
    uint8_t status() const { return at(11); }
    // Start byte 0x82 and bytes 9 and 10 equal to group and code.
    bool echoes(uint8_t group, uint8_t code) const;
    // Bytes 7 and 8 equal to operation and object (data commands).
    bool echoesData(uint8_t operation, uint8_t object) const;

private:
    // The frame just received: its command bytes checked, and after the reply's last packet,
    // nothing more waiting. Returns the result to give.
    int checkStep(int received, HdSocket socket);
    bool lastPacket() const;

    std::vector<uint8_t> m_buf;
    int m_result = 0;
    bool m_tooLarge = false;
    bool m_ownEchoCheck = false;
    bool m_wrongCommand = false;
    uint8_t m_command[4] = {0, 0, 0, 0}; // bytes 7 to 10 of the request
    std::optional<BusyGuard> m_busy;
    Clock::time_point m_wholeDeadline{}; // the last packet's, at the latest
};

// Result codes of a one-frame control command. negative == 0: a failed transaction counts as short.
struct ControlCodes {
    int negative;
    int shortReply;
    int wrongEcho;
};

// Sends a control request and checks the reply: transaction result (codes.negative), length at
// least minimum (codes.shortReply), echo of group and code (codes.wrongEcho). 0 when the reply
// passed; the reply is then in *reply.
HD_INTERNAL int controlExchange(Request &request, Reply &reply, uint32_t minimum, ControlCodes codes,
                                HdSocket socket);

// ---- Multi-packet replies ----

// Walks the packets of a reply whose first frame is already in reply: calls onPacket for it and
// receives further frames with Reply::next until a packet's index equals its count. onPacket
// returns 0 to go on, or an error: the packets still announced are then read and thrown away.
// A further frame that failed, is shorter than 11 bytes or too large gives shortCode, and so does
// a reply that goes on past kMaxPackets frames or is followed by more than it announced; the
// connection is dropped in each of these.
HD_INTERNAL int forEachPacket(Reply &reply, HdSocket socket, int shortCode,
                              const std::function<int(const Reply &)> &onPacket);

// Joins record texts that packets may cut anywhere: every record followed by the separator is
// handed out at once; the rest is carried over to the next packet. The working text (carry plus
// one packet's text) is bounded by limit.
class HD_INTERNAL RecordSplitter {
public:
    using Sink = std::function<bool(std::string_view record)>; // false stops with an error

    RecordSplitter(char separator, size_t limit) : m_separator(separator), m_limit(limit) {}
    // false when the working text would exceed the limit or the sink refused a record
    bool append(const uint8_t *text, size_t length, const Sink &sink);
    // Hands out the carried-over text as the last record (an empty one is dropped).
    bool finish(const Sink &sink);

private:
    char m_separator;
    size_t m_limit;
    std::string m_carry;
};

// ---- Small helpers ----

// Decimal field read as value * 10 + (c - '0') without checking the characters.
HD_INTERNAL uint32_t looseDecimal(std::string_view s);
// strtol-like conversion of a field (leading blanks and a sign allowed), clamped to int range.
HD_INTERNAL int32_t toInt(std::string_view s);
// Copies at most size - 1 characters and a NUL into dst.
HD_INTERNAL void boundedCopy(char *dst, size_t size, std::string_view src);
// Splits s at sep; empty fields are kept.
HD_INTERNAL std::vector<std::string_view> splitKeepEmpty(std::string_view s, char sep);

} // namespace hd
