// Replays bytes as a decoder's answer to one of the library's readers, on a socket pair whose
// other end a peer of this file serves as a decoder does: it reads each request whole and only
// then writes the part of the answer that replies to it (an answer waiting before its request is
// out of step, and the library drops the connection). Once the answer is spent the peer shuts its
// writing side, so a reader that wants more sees the connection end instead of waiting. Shared by
// the readers' fuzz targets and the test that reads back the inputs the fuzzers once failed on.
// No Qt.
//
// Input: byte 0 chooses the form; bit 0 set: the rest goes out as it is (framing included).
// Otherwise bytes 1 and 2 are the frame's bytes 7 and 8 (operation and object, or group and code
// sit in 9 and 10), byte 3 the packet size (1 + 118 × byte, so 1 to 30091 bytes of text), byte 4
// a flag: bit 0 set takes bytes 9 and 10 of every frame from bytes 5 and 6 (control replies),
// else they are the packet count and index. The text follows.
// For the query readers, bits 1 to 7 of byte 0 choose the query.
#pragma once

#include "bramlin.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace replay {

enum class Reader { Window, Mode, Input, InputGroup, LocalInput, Relation, Query };

constexpr size_t kMaxInput = 120000; // the longest input taken: a real-size wall and more

inline std::vector<uint8_t> stream(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    if (size < 1)
        return out;
    if (data[0] & 1)
        return std::vector<uint8_t>(data + 1, data + size);
    if (size < 7)
        return out;
    const uint8_t b7 = data[1], b8 = data[2];
    const size_t packet = 1 + size_t(data[3]) * 118;
    const bool control = data[4] & 1;
    const uint8_t c9 = data[5], c10 = data[6];
    const uint8_t *text = data + 7;
    const size_t length = size - 7;
    const size_t count = length == 0 ? 1 : (length + packet - 1) / packet;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = i * packet;
        const size_t n = from < length ? std::min(packet, length - from) : 0;
        const size_t l = 8 + n;
        const uint8_t header[11] = {0x82, uint8_t(l >> 8), uint8_t(l), 0, 0, 0, 0, b7, b8,
                                    control ? c9 : uint8_t(count), control ? c10 : uint8_t(i + 1)};
        out.insert(out.end(), header, header + 11);
        out.insert(out.end(), text + from, text + from + n);
    }
    return out;
}

// Runs one query; true when it gave a result (a list, a text, or 0).
inline bool query(uint8_t which, HdSocket s)
{
    int32_t err = 0;
    bool got = false;
    auto keep = [&got](auto *list, auto release) {
        got = list != nullptr;
        release(list);
    };
    switch (which % 14) {
    case 0: keep(NetworkHdGetWindowsState(&err, s), NetworkHdFreeWindowsStateList); break;
    case 1: keep(NetworkHdSearchInput(&err, s), NetworkHdFreeSearchInputList); break;
    case 2: keep(NetworkHdSearchInputExt(&err, 1, s), NetworkHdFreeSearchInputListExt); break;
    case 3: {
        const uint32_t begin[6] = {2024, 1, 1, 0, 0, 0}, end[6] = {2024, 1, 2, 0, 0, 0};
        keep(NetworkHdRecordSearch(&err, 0, 1, 1, 0, begin, end, s), NetworkHdFreeRecordSearch);
        break;
    }
    case 4: keep(NetworkHdGetUserInfoConfigFile(&err, s), NetworkHdFreeUserList); break;
    case 5: keep(NetworkHdGetVersion(&err, int32_t(s)), NetworkHdFree); break;
    case 6: keep(NetworkHdGetDeviceInfo(&err, int32_t(s)), NetworkHdFreeDeviceInfo); break;
    case 7: keep(NetworkHdGetAudioConfig(&err, s), NetworkHdFreeAudioConfig); break;
    case 8: keep(NetworkHdGetIpaddr(&err, s), NetworkHdFreeIpData); break;
    case 9: keep(NetworkHdGetIpaddrExt(&err, s), NetworkHdFreeIpDataExt); break;
    case 10: keep(NetworkHdGetVideoOutput(&err, s), NetworkHdFreeVideoOutput); break;
    case 11: {
        char *ip = nullptr, *user = nullptr, *password = nullptr;
        int32_t port = 0;
        got = NetworkHdGetServerInterface(&ip, &port, &user, &password, s) == 0;
        if (got)
            NetworkHdFreeServerInterface(ip, user, password);
        break;
    }
    case 12: {
        char ipb[HD_SERVER_TEXT_SIZE], userb[HD_SERVER_TEXT_SIZE], passwordb[HD_SERVER_TEXT_SIZE];
        char *ip = ipb, *user = userb, *password = passwordb;
        int32_t port = 0;
        uint8_t status = 0;
        got = NetworkHdGetServerConnectStatus(&ip, &port, &user, &password, &status, s) == 0;
        break;
    }
    default: {
        uint32_t a = 0, b = 0, c = 0, d = 0;
        char text[HD_COMMAND_TEXT_SIZE];
        got = NetworkHdGetCommandToPlat(&a, &b, &c, &d, text, s) > 0; // the reply's length
        uint32_t values[5];
        got = NetworkHdGetWindowNo(values, s) == 0 && got;
        break;
    }
    }
    return got;
}

// Where the reply to a request ends in answer[from ..), read as the library reads it: a file read
// (operation 2) and the user list (operation 3, object 0) take as many frames as the first one's
// packet count announces (one for a count of 0); the other queries (operation 3) take frames up
// to the one whose packet index equals its count; everything else one frame. Bytes that are not
// a whole frame go with the reply they follow (a decoder gone wrong sends them so).
inline size_t replyEnd(const std::vector<uint8_t> &answer, size_t from, uint8_t operation, uint8_t object)
{
    const bool byCount = operation == 2 || (operation == 3 && object == 0);
    const bool untilLast = operation == 3 && object != 0;
    size_t at = from;
    size_t frames = 0, announced = 1;
    for (;;) {
        if (answer.size() - at < 3 || answer[at] != 0x82)
            return answer.size();
        const size_t end = at + 3 + (size_t(answer[at + 1]) << 8 | answer[at + 2]);
        if (end > answer.size())
            return answer.size();
        const bool header = end - at >= 11;
        if (frames++ == 0 && byCount && header)
            announced = std::max<size_t>(1, answer[at + 9]);
        bool last = true;
        if (byCount)
            last = frames >= announced;
        else if (untilLast)
            last = !header || answer[at + 10] == answer[at + 9];
        at = end;
        if (last)
            return end;
    }
}

// The decoder's side of a connection (the fd, which it neither closes nor owns): reads each
// request whole, then writes its reply out of `answer`; with the answer spent, it shuts its
// writing side, or (endless) sends `junk` from then on, as a peer gone wrong does, until stop().
// The peer ends when the library's side is closed or shut; join() waits for that, so the caller
// closes its own end (or calls stop()) first.
class Peer {
public:
    Peer(int fd, std::vector<uint8_t> answer, bool endless = false, uint8_t junk = 0)
        : m_fd(fd), m_answer(std::move(answer)), m_endless(endless), m_junk(junk), m_thread([this] { serve(); })
    {
    }
    ~Peer()
    {
        stop();
        join();
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    void stop() { m_stop.store(true); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Requests read whole so far (only after join() without a race).
    int requests() const { return m_requests.load(); }

private:
    // Waits for fd to be ready for `events`, a little at a time so that stop() is seen.
    bool ready(short events)
    {
        for (;;) {
            if (m_stop.load())
                return false;
            pollfd p{m_fd, events, 0};
            const int r = ::poll(&p, 1, 50);
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }
    bool receive(uint8_t *into, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            if (!ready(POLLIN))
                return false;
            const ssize_t r = ::recv(m_fd, into + got, n - got, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
                return false;
            if (r > 0)
                got += size_t(r);
        }
        return true;
    }
    bool sendAll(const uint8_t *p, size_t n)
    {
        size_t sent = 0;
        while (sent < n) {
            if (!ready(POLLOUT))
                return false;
            const ssize_t r = ::send(m_fd, p + sent, n - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (r < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (r > 0)
                sent += size_t(r);
        }
        return true;
    }
    // One request frame: the start byte and length, then the rest; its operation and object
    // bytes (7 and 8).
    bool readRequest(uint8_t &operation, uint8_t &object)
    {
        uint8_t head[3];
        if (!receive(head, 3))
            return false;
        std::vector<uint8_t> rest(size_t(head[1]) << 8 | head[2]);
        if (!receive(rest.data(), rest.size()))
            return false;
        operation = rest.size() > 4 ? rest[4] : 0;
        object = rest.size() > 5 ? rest[5] : 0;
        ++m_requests;
        return true;
    }
    void serve()
    {
        size_t at = 0;
        do {
            uint8_t operation = 0, object = 0;
            if (!readRequest(operation, object))
                return;
            const size_t end = replyEnd(m_answer, at, operation, object);
            if (!sendAll(m_answer.data() + at, end - at))
                return;
            at = end;
        } while (at < m_answer.size());
        if (!m_endless) {
            ::shutdown(m_fd, SHUT_WR);
            return;
        }
        // Junk from now on; further requests are read and left unanswered.
        const std::vector<uint8_t> block(4096, m_junk);
        uint8_t scratch[512];
        while (!m_stop.load()) {
            pollfd p{m_fd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if ((p.revents & POLLIN) && ::recv(m_fd, scratch, sizeof scratch, MSG_DONTWAIT) == 0)
                return;
            if ((p.revents & (POLLERR | POLLHUP)))
                return;
            if ((p.revents & POLLOUT) && ::send(m_fd, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0
                && errno != EAGAIN)
                return;
        }
    }

    const int m_fd;
    const std::vector<uint8_t> m_answer;
    const bool m_endless;
    const uint8_t m_junk;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// Runs call(socket) on the library's end of a socket pair whose other end a Peer serves with
// `answer`; false when the pair could not be made.
template <typename Call>
bool converse(const std::vector<uint8_t> &answer, Call &&call, bool endless = false, uint8_t junk = 0)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    {
        Peer peer(fds[1], answer, endless, junk);
        call(HdSocket(fds[0]));
        ::shutdown(fds[0], SHUT_RDWR); // the peer sees the end
        peer.stop();
    }
    ::close(fds[0]);
    ::close(fds[1]);
    return true;
}

// Runs the reader against the bytes; false when the input could not be set up. *gotResult: the
// reader (or query) gave a result.
inline bool run(Reader reader, const uint8_t *data, size_t size, bool *gotResult = nullptr)
{
    if (size > kMaxInput)
        return false;
    bool got = false;
    const bool ran = converse(stream(data, size), [&](HdSocket s) {
        int32_t err = 0;
        auto keep = [&got](auto *list, auto release) {
            got = list != nullptr;
            release(list);
        };
        switch (reader) {
        case Reader::Window: keep(NetworkHdGetWindowConfigFile(&err, s), NetworkHdFreeCanvas); break;
        case Reader::Mode: keep(NetworkHdGetModeConfigFile(&err, s), NetworkHdFreeMode); break;
        case Reader::Input: keep(NetworkHdGetInputConfigFile(&err, s), NetworkHdFreeInputList); break;
        case Reader::InputGroup: keep(NetworkHdGetInputGroupConfigFile(&err, s), NetworkHdFreeInputGroupList); break;
        case Reader::LocalInput: keep(NetworkHdGetLocalInputConfigFile(&err, s), NetworkHdFreeLocalInputList); break;
        case Reader::Relation: keep(NetworkHdGetRelationConfigFile(&err, s), NetworkHdFreeWinList); break;
        case Reader::Query: got = query(size ? uint8_t(data[0] >> 1) : 0, s); break;
        }
    });
    if (gotResult)
        *gotResult = got;
    return ran;
}

} // namespace replay
