// Login, logout, keep-alive and the library version.
#include "hdsocket.h"
#include "hdtransport.h"

#include <cstring>
#include <optional>

namespace {
constexpr size_t kMaxCredential = 16;
constexpr uint32_t kLoginReply = 24;
const char kSdkVersion[] = "V1.6";
constexpr int kLogoutPatienceMs = 500; // wait for a call under way before cutting it short

void closeAndForget(HdSocket socket)
{
    hd::takeDropped(socket);
    hd::net::closeSocket(socket);
}

void closeAndClear(HdSocket *socketOut)
{
    closeAndForget(*socketOut);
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
    // From the socket's creation on, a cut (NetworkHdCancelAll) ends the login at once.
    hd::LoginFlight flight;
    if (HdConnect(ip, socketOut, &flight) != 0) {
        *socketOut = 0;
        return -20;
    }
    if (*socketOut == 0)
        return -21;

    // Login request: zero login id, group 0 code 1, "user@password".
    hd::Request request(0, 0, 0, 1);
    std::memset(request.data() + 3, 0, 4);
    request.text(user).u8('@').text(password);

    std::optional<hd::Reply> reply(std::in_place, kLoginReply);
    // The reply holds the connection: it goes first, so that the socket is closed by nobody's call.
    auto fail = [&](int code) {
        reply.reset();
        flight.forget();
        closeAndClear(socketOut);
        return code;
    };
    reply->checkEchoItself();
    if (reply->exchange(request, *socketOut) < 12)
        return fail(-3);
    if (reply->at(9) != 0 || reply->at(10) != 1)
        return fail(-5);
    if (reply->status() != 0)
        return fail(reply->status() == 1 ? 1 : -6);
    const uint8_t id[4] = {reply->at(3), reply->at(4), reply->at(5), reply->at(6)};
    hd::setCurrentLoginId(id);
    for (int i = 0; i < 6; ++i)
        info[i] = reply->at(12 + i);
    hd::addLogin(*socketOut, id);
    return 0;
}

BRAMLIN_API int32_t NetworkHdLogout(HdSocket socket)
{
    if (socket == 0)
        return -2;
    // The connection's pushed streams end with it.
    hd::dropStreams(socket);
    // A call still under way on the connection is given a moment, then cut short: the shut-down
    // socket ends its wait at once.
    hd::BusyGuard busy(socket, kLogoutPatienceMs);
    if (!busy.acquired()) {
        hd::dropConnection(socket);
        hd::BusyGuard after(socket);
        hd::removeLogin(socket);
        // Closed as this call lets go of it, or, still held, when that call does.
        hd::closeWhenFree(socket);
        return -2;
    }
    // From here the socket is closed and its login entry removed whatever the decoder answers;
    // closed as the busy flag goes, so that no cut meets a closed socket's number.
    struct CloseOnReturn {
        HdSocket socket;
        ~CloseOnReturn()
        {
            hd::removeLogin(socket);
            hd::closeWhenFree(socket);
        }
    } closing{socket};
    // Dropped by the library before: there is nothing left to log out of.
    if (hd::isDropped(socket))
        return 0;
    hd::Request request = hd::Request::control(0, 5);
    hd::Reply reply(hd::kCommandReply);
    reply.checkEchoItself();
    if (reply.exchange(request, socket) < 12)
        return -2;
    return reply.echoes(0, 5) ? reply.status() : -1;
}

BRAMLIN_API int32_t NetworkHdKeepAlive(HdSocket socket)
{
    if (socket == 0 || hd::isDropped(socket))
        return -1;
    uint8_t request[11] = {hd::kStart, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    hd::firstLoginId(socket, request + 3);

    uint8_t reply[12] = {};
    // A reply of several packets under way on the connection may take up to its whole bound.
    hd::BusyGuard busy(socket, hd::kWholeReplyMs + hd::net::kIoTimeoutMs);
    if (!busy.acquired() || hd::isDropped(socket))
        return -1;
    if (hd::keepAliveExchange(request, sizeof request, reply, socket) < 1)
        return -1;
    return reply[11];
}

BRAMLIN_API void NetworkHdCancelAll(void)
{
    hd::cutCallsInFlight();
}

BRAMLIN_API const char *NetworkHdGetSdkVersion(void)
{
    return kSdkVersion;
}

} // extern "C"
