// Bramlin's login given the fuzzer's bytes as the decoder's answer, over TCP from a listener of
// this process on a loopback address of its own; a login that succeeds is followed by a
// keep-alive and a logout on the same answer. The bytes are laid out as replay::stream() reads
// them.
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

// The decoder's side of one connection: takes the request, sends the answer, shuts its writing
// side and waits (bounded) for the client to close.
void serve(const std::vector<uint8_t> &answer)
{
    pollfd p{g_listener, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0)
        return;
    const int c = ::accept(g_listener, nullptr, nullptr);
    if (c < 0)
        return;
    uint8_t scratch[512];
    pollfd in{c, POLLIN, 0};
    if (poll(&in, 1, 2000) > 0)
        (void)::recv(c, scratch, sizeof scratch, MSG_DONTWAIT);
    size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t n = ::send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    shutdown(c, SHUT_WR);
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
