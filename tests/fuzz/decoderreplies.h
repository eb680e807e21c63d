// A decoder's answer fed to one of Bramlin's calls on a socket pair, for the fuzz harnesses of
// the calls that replay::run (tests/decoderlib/helper_replay.h) does not cover. The bytes are
// laid out as replay::stream() lays them out. Without `endless` the decoder's side is shut after
// the answer; with it, the decoder keeps sending `junk` bytes until the call returns, as a peer
// gone wrong does, and a call still reading after kPatienceMs aborts the run.
#pragma once

#include "helper_replay.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <thread>

namespace decoderreplies {

constexpr int kPatienceMs = 5000;

template <typename Call>
void feed(const std::vector<uint8_t> &bytes, bool endless, uint8_t junk, Call &&call)
{
    int fds[2];
    if (!replay::pairHolding(bytes, fds))
        return;
    if (!endless) {
        shutdown(fds[1], SHUT_WR);
        call(HdSocket(fds[0]));
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    std::atomic<bool> done{false};
    std::mutex m;
    std::condition_variable returned;
    std::thread peer([&] {
        std::vector<uint8_t> block(4096, junk);
        while (!done.load()) {
            pollfd p{fds[1], POLLOUT, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            if (::send(fds[1], block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                break;
        }
    });
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!returned.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return done.load(); })) {
            std::fprintf(stderr, "the call still reads after %d ms of a decoder that keeps sending\n", kPatienceMs);
            std::abort();
        }
    });
    call(HdSocket(fds[0]));
    {
        std::lock_guard<std::mutex> lock(m);
        done.store(true);
    }
    returned.notify_all();
    watchdog.join();
    peer.join();
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace decoderreplies
