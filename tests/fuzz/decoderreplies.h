// A decoder's answer fed to one of Bramlin's calls by replay::converse (its peer reads each
// request before it answers), for the fuzz harnesses of the calls that replay::run
// (tests/decoderlib/helper_replay.h) does not cover. The bytes are laid out as replay::stream()
// lays them out. Without `endless` the decoder's side is shut once the answer is spent; with it,
// the decoder keeps sending `junk` bytes from then on until the call returns, as a peer gone
// wrong does, and a call still reading after kPatienceMs aborts the run.
#pragma once

#include "helper_replay.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace decoderreplies {

constexpr int kPatienceMs = 5000;

template <typename Call>
void feed(const std::vector<uint8_t> &bytes, bool endless, uint8_t junk, Call &&call)
{
    if (!endless) {
        replay::converse(bytes, call);
        return;
    }
    std::mutex m;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!returned.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return done; })) {
            std::fprintf(stderr, "the call still reads after %d ms of a decoder that keeps sending\n", kPatienceMs);
            std::abort();
        }
    });
    replay::converse(
        bytes,
        [&](HdSocket s) {
            call(s);
            {
                std::lock_guard<std::mutex> lock(m);
                done = true;
            }
            returned.notify_all();
        },
        true, junk);
    watchdog.join();
}

} // namespace decoderreplies
