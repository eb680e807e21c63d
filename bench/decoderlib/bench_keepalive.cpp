// Keep-alive transactions per second against the fake decoder on loopback, next to the round
// trip of a bare 12-byte echo over the same loopback measured in the same run (the limit).
#include "bramlin.h"
#include "helper_fakedecoder.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Loopback address shared by the fake decoder and the echo peer, so both exchanges take the same
// path.
const char *const kIp = "127.0.0.30";
const uint16_t kEchoPort = 9882;
const auto kRound = std::chrono::milliseconds(1500);

// Answers every 12 bytes with the same 12 bytes.
class EchoPeer {
public:
    // On a failed bind or listen the constructor returns without starting the thread, and the
    // destructor then only closes the socket. The thread serves exactly one connection: it
    // collects exactly 12 bytes across short reads, sends them back, and stops when the peer
    // closes or an error occurs.
    EchoPeer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        // SO_REUSEADDR lets a new run bind the port while the previous run's connection is still
        // in TIME_WAIT.
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(kEchoPort);
        inet_pton(AF_INET, kIp, &addr.sin_addr);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0)
            return;
        m_thread = std::thread([this] {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            int on = 1;
            // TCP_NODELAY sends each 12-byte reply at once instead of letting Nagle's algorithm
            // hold it, which would distort the round trip being measured.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            uint8_t buf[12];
            for (;;) {
                size_t got = 0;
                while (got < sizeof buf) {
                    ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
                    if (n <= 0) {
                        ::close(fd);
                        return;
                    }
                    got += size_t(n);
                }
                // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of
                // SIGPIPE, which would kill the bench.
                if (::send(fd, buf, sizeof buf, MSG_NOSIGNAL) != ssize_t(sizeof buf)) {
                    ::close(fd);
                    return;
                }
            }
        });
    }
    ~EchoPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
    }

private:
    int m_listen = -1;
    std::thread m_thread;
};

// Calls once in batches of 200 and reads the clock only between batches, until at least 1.5 s have
// passed; the result is calls per second, for example 30,000 calls in 1.52 s give about 19,737.
// Any failed call returns -1 at once.
template <typename F>
double perSecond(F once)
{
    const auto start = std::chrono::steady_clock::now();
    long count = 0;
    std::chrono::steady_clock::duration spent{};
    do {
        for (int i = 0; i < 200; ++i)
            if (!once())
                return -1;
        count += 200;
        spent = std::chrono::steady_clock::now() - start;
    } while (spent < kRound);
    return double(count) / std::chrono::duration<double>(spent).count();
}

} // namespace

int main()
{
    FakeDecoder fake(kIp);
    EchoPeer echo;
    if (!fake.listening()) {
        std::fprintf(stderr, "cannot listen on %s:9881\n", kIp);
        return 1;
    }
    uint32_t info[6];
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "pw", info, kIp, &s) != 0) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    // 0 means the raw connection could not be made.
    const int64_t raw = FakeDecoder::connectRaw(kIp, kEchoPort);
    if (raw == 0) {
        std::fprintf(stderr, "echo connection failed\n");
        return 1;
    }
    auto echoOnce = [raw] {
        // Only the first three bytes are set and the rest are 0; the peer returns the same 12
        // bytes into the same buffer.
        uint8_t buf[12] = {0x82, 0, 9};
        if (::send(int(raw), buf, sizeof buf, MSG_NOSIGNAL) != ssize_t(sizeof buf))
            return false;
        size_t got = 0;
        while (got < sizeof buf) {
            ssize_t n = ::recv(int(raw), buf + got, sizeof buf - got, 0);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    };
    auto keepAliveOnce = [s] { return NetworkHdKeepAlive(s) == 0; };

    // Alternate the two so both see the same machine load; keep the best round of each.
    double bestEcho = 0, bestKeepAlive = 0;
    // Three alternating rounds; fake.clearRequests() runs after each round.
    for (int round = 0; round < 3; ++round) {
        bestEcho = std::max(bestEcho, perSecond(echoOnce));
        bestKeepAlive = std::max(bestKeepAlive, perSecond(keepAliveOnce));
        fake.clearRequests();
    }
    FakeDecoder::closeRaw(raw);
    NetworkHdLogout(s);
    // Since best starts at 0 and a failed round gives -1, failure is reported here only when every
    // round of that kind failed.
    if (bestEcho <= 0 || bestKeepAlive <= 0) {
        std::fprintf(stderr, "an exchange failed\n");
        return 1;
    }
    std::printf("bare 12-byte echo round trips: %.0f per second (%.1f us each)\n", bestEcho, 1e6 / bestEcho);
    std::printf("keep-alive transactions:       %.0f per second (%.1f us each)\n", bestKeepAlive, 1e6 / bestKeepAlive);
    // Ratio of keep-alive rate to echo rate, for example 9,000 / 20,000 = 0.45, which is below the
    // goal.
    std::printf("keep-alive / echo: %.2f (goal at least 0.50)\n", bestKeepAlive / bestEcho);
    return 0;
}
