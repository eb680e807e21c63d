// Replays bytes as a decoder's answer to one of the library's readers, on a socket pair: what the
// reader receives is prepared in full and the decoder's side is then shut for writing, so a reader
// that wants more sees the connection end instead of waiting. Shared by the readers' fuzz targets
// and the test that reads back the inputs the fuzzers once failed on. No Qt.
//
// Input: byte 0 chooses the form; bit 0 set: the rest goes out as it is (framing included).
// Otherwise bytes 1 and 2 are the frame's bytes 7 and 8 (operation and object, or group and code
// sit in 9 and 10), byte 3 the packet size (1 + 118 × byte, so 1 to 30091 bytes of text), byte 4
// a flag: bit 0 set takes bytes 9 and 10 of every frame from bytes 5 and 6 (control replies),
// else they are the packet count and index. The text follows.
// For the query readers, bits 1 to 7 of byte 0 choose the query.
#pragma once

#include "bramlin.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace replay {

enum class Reader { Window, Mode, Input, InputGroup, LocalInput, Relation, Query };

constexpr size_t kMaxInput = 120000; // what one socket pair buffers without blocking the writer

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

inline void query(uint8_t which, HdSocket s)
{
    int32_t err = 0;
    switch (which % 14) {
    case 0: NetworkHdFreeWindowsStateList(NetworkHdGetWindowsState(&err, s)); break;
    case 1: NetworkHdFreeSearchInputList(NetworkHdSearchInput(&err, s)); break;
    case 2: NetworkHdFreeSearchInputListExt(NetworkHdSearchInputExt(&err, 1, s)); break;
    case 3: {
        const uint32_t begin[6] = {2024, 1, 1, 0, 0, 0}, end[6] = {2024, 1, 2, 0, 0, 0};
        NetworkHdFreeRecordSearch(NetworkHdRecordSearch(&err, 0, 1, 1, 0, begin, end, s));
        break;
    }
    case 4: NetworkHdFreeUserList(NetworkHdGetUserInfoConfigFile(&err, s)); break;
    case 5: NetworkHdFree(NetworkHdGetVersion(&err, int32_t(s))); break;
    case 6: NetworkHdFreeDeviceInfo(NetworkHdGetDeviceInfo(&err, int32_t(s))); break;
    case 7: NetworkHdFreeAudioConfig(NetworkHdGetAudioConfig(&err, s)); break;
    case 8: NetworkHdFreeIpData(NetworkHdGetIpaddr(&err, s)); break;
    case 9: NetworkHdFreeIpDataExt(NetworkHdGetIpaddrExt(&err, s)); break;
    case 10: NetworkHdFreeVideoOutput(NetworkHdGetVideoOutput(&err, s)); break;
    case 11: {
        char *ip = nullptr, *user = nullptr, *password = nullptr;
        int32_t port = 0;
        if (NetworkHdGetServerInterface(&ip, &port, &user, &password, s) == 0)
            NetworkHdFreeServerInterface(ip, user, password);
        break;
    }
    case 12: {
        char ipb[HD_SERVER_TEXT_SIZE], userb[HD_SERVER_TEXT_SIZE], passwordb[HD_SERVER_TEXT_SIZE];
        char *ip = ipb, *user = userb, *password = passwordb;
        int32_t port = 0;
        uint8_t status = 0;
        NetworkHdGetServerConnectStatus(&ip, &port, &user, &password, &status, s);
        break;
    }
    default: {
        uint32_t a = 0, b = 0, c = 0, d = 0;
        char text[HD_COMMAND_TEXT_SIZE];
        NetworkHdGetCommandToPlat(&a, &b, &c, &d, text, s);
        uint32_t values[5];
        NetworkHdGetWindowNo(values, s);
        break;
    }
    }
}

// A connected socket pair, fds[0] the reader's end, with the bytes already sent from fds[1]
// (the buffers hold a whole input); false when the pair could not be made.
inline bool pairHolding(const std::vector<uint8_t> &bytes, int fds[2])
{
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    int buffer = int(kMaxInput) * 2 + 4096;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fds[1], bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    return true;
}

// Runs the reader against the bytes; false when the input could not be set up.
inline bool run(Reader reader, const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return false;
    const std::vector<uint8_t> bytes = stream(data, size);
    int fds[2];
    if (!pairHolding(bytes, fds))
        return false;
    shutdown(fds[1], SHUT_WR);
    const HdSocket s = fds[0];
    int32_t err = 0;
    switch (reader) {
    case Reader::Window: NetworkHdFreeCanvas(NetworkHdGetWindowConfigFile(&err, s)); break;
    case Reader::Mode: NetworkHdFreeMode(NetworkHdGetModeConfigFile(&err, s)); break;
    case Reader::Input: NetworkHdFreeInputList(NetworkHdGetInputConfigFile(&err, s)); break;
    case Reader::InputGroup: NetworkHdFreeInputGroupList(NetworkHdGetInputGroupConfigFile(&err, s)); break;
    case Reader::LocalInput: NetworkHdFreeLocalInputList(NetworkHdGetLocalInputConfigFile(&err, s)); break;
    case Reader::Relation: NetworkHdFreeWinList(NetworkHdGetRelationConfigFile(&err, s)); break;
    case Reader::Query: query(size ? uint8_t(data[0] >> 1) : 0, s); break;
    }
    ::close(fds[0]);
    ::close(fds[1]);
    return true;
}

} // namespace replay
