// Bramlin's login given the fuzzer's bytes as the decoder's answer, over TCP from a listener of
// this process on a loopback address of its own; a login that succeeds is followed by a
// keep-alive and a logout, each answered by what follows the login's reply. The bytes are laid
// out as replay::stream() reads them.
#include "helper_replay.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

char g_address[32];
int g_listener = -1;

// The decoder's side of one connection: answers each request in turn (replay::Peer), then waits
// (bounded) for the client to close.
void serve(const std::vector<uint8_t> &answer)
{
    pollfd p{g_listener, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0)
        return;
    const int c = ::accept(g_listener, nullptr, nullptr);
    if (c < 0)
        return;
    {
        replay::Peer peer(c, answer);
        peer.join();
    }
    uint8_t scratch[512];
    pollfd in{c, POLLIN, 0};
    for (;;) {
        if (poll(&in, 1, 2000) <= 0 || ::recv(c, scratch, sizeof scratch, 0) <= 0)
            break;
    }
    ::close(c);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The decoder's port is fixed; another run at the same time takes another address.
    for (unsigned n = unsigned(getpid()) % 200; n < unsigned(getpid()) % 200 + 50; ++n) {
        g_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(g_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        std::snprintf(g_address, sizeof g_address, "127.83.%u.%u", n / 250, 1 + n % 250);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9881);
        inet_pton(AF_INET, g_address, &a.sin_addr);
        if (::bind(g_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(g_listener, 4) == 0)
            return 0;
        ::close(g_listener);
    }
    std::perror("listen");
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > replay::kMaxInput)
        return 0;
    std::thread decoder(serve, replay::stream(data, size));
    uint32_t info[6] = {};
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "secret", info, g_address, &s) == 0) {
        NetworkHdKeepAlive(s);
        if (NetworkHdLogout(s) == -2)
            ::close(int(s));
    }
    decoder.join();
    return 0;
}
