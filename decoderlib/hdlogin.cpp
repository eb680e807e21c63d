// Login, logout, keep-alive and the library version.
#include "hdsocket.h"
#include "hdtransport.h"

#include <cstring>

namespace {
constexpr size_t kMaxCredential = 16;
constexpr uint32_t kLoginReply = 24;
const char kSdkVersion[] = "V1.6";

void closeAndClear(HdSocket *socketOut)
{
    hd::takeDropped(*socketOut);
    hd::net::closeSocket(*socketOut);
    *socketOut = 0;
}
} // namespace

extern "C" {

BRAMLIN_API int32_t NetworkHdLogin(const char *user, const char *password, uint32_t *info, const char *ip,
                                   HdSocket *socketOut)
{
    if (!user || !password)
        return -1;
    const size_t n = std::strlen(user);
    const size_t p = std::strlen(password);
    if (n > kMaxCredential || p > kMaxCredential)
        return -2;
    if (!info || !socketOut)
        return -1;
    if (HdConnect(ip, socketOut) != 0) {
        *socketOut = 0;
        return -20;
    }
    if (*socketOut == 0)
        return -21;

    // Login request: zero login id, group 0 code 1, "user@password".
    hd::Request request(0, 0, 0, 1);
    std::memset(request.data() + 3, 0, 4);
    request.text(user).u8('@').text(password);

    hd::Reply reply(kLoginReply);
    if (reply.exchange(request, *socketOut) < 12) {
        closeAndClear(socketOut);
        return -3;
    }
    if (reply.at(9) != 0 || reply.at(10) != 1) {
        closeAndClear(socketOut);
        return -5;
    }
    if (reply.status() != 0) {
        const int status = reply.status();
        closeAndClear(socketOut);
        return status == 1 ? 1 : -6;
    }
    const uint8_t id[4] = {reply.at(3), reply.at(4), reply.at(5), reply.at(6)};
    hd::setCurrentLoginId(id);
    for (int i = 0; i < 6; ++i)
        info[i] = reply.at(12 + i);
    hd::addLogin(*socketOut, id);
    return 0;
}

BRAMLIN_API int32_t NetworkHdLogout(HdSocket socket)
{
    const bool dropped = socket != 0 && hd::isDropped(socket);
    hd::Request request = hd::Request::control(0, 5);
    hd::Reply reply(hd::kCommandReply);
    if (reply.exchange(request, socket) < 12) {
        if (!reply.holdsConnection()) // another call still runs on it
            return -2;
        // A connection the library dropped (before or in this exchange) cannot be kept open: it
        // is closed and forgotten. Dropped before, there was nothing left to log out of.
        if (hd::takeDropped(socket)) {
            hd::net::closeSocket(socket);
            hd::removeLogin(socket);
            return dropped ? 0 : -2;
        }
        return -2;
    }
    const int32_t result = reply.echoes(0, 5) ? reply.status() : -1;
    hd::net::closeSocket(socket);
    hd::removeLogin(socket);
    return result;
}

BRAMLIN_API int32_t NetworkHdKeepAlive(HdSocket socket)
{
    if (socket == 0 || hd::isDropped(socket))
        return -1;
    uint8_t request[11] = {hd::kStart, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    hd::firstLoginId(socket, request + 3);

    uint8_t reply[12] = {};
    hd::BusyGuard busy(socket);
    if (!busy.acquired() || hd::isDropped(socket))
        return -1;
    hd::net::sendSome(socket, request, sizeof request);
    const hd::net::IoResult r = hd::net::recvSome(socket, reply, sizeof reply);
    if (r.status != hd::net::Io::Ok) {
        // No answer within the time-out, or none to come: a late one must not be taken for the
        // next call's reply.
        hd::dropConnection(socket);
        return -1;
    }
    return reply[11];
}

BRAMLIN_API const char *NetworkHdGetSdkVersion(void)
{
    return kSdkVersion;
}

} // extern "C"
