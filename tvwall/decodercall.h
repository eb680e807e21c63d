#pragma once
// Decoder calls made for the GUI thread. A decoder may answer slowly or not at all, and each
// library call waits for its reply up to its own time-out, so the GUI thread never makes one
// itself. The calls for one device run in the order they were made, one at a time, on a pool
// thread (its lane); calls for other devices never wait for them.
// - awaitDecoderCall: the caller needs the result. On the GUI thread it waits in a local event
//   loop that paints and runs timers but holds user input back until the call has returned; the
//   call's own time-out bounds the wait. On any other thread the call runs in place.
// - queueDecoderCall: nobody waits for the result (stream requests, zooms, video changes).
// - startDecoderCall: one call of its own, outside the lanes (logouts, input lists).
// - startKeepAliveCall: a keep-alive or a login, on a pool of its own with a bounded number of
//   threads: a decoder that keeps its login waiting holds up neither the screens' calls nor
//   another decoder's keep-alive, and a list of hundreds of decoders makes no more threads.
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// A place in a device's lane for work that runs elsewhere (the decoder task worker), taken when
// the work is given: the work waits for the calls given before it (waitForTurn), and the calls
// given after it wait until it is let go (release, also by the destructor). So one decoder
// gets its requests in the order they were given, whichever thread carries them out.
class DecoderTurn
{
public:
    static std::shared_ptr<DecoderTurn> reserve(const QString &device);
    ~DecoderTurn() { release(); }
    // Blocks until the calls given before this place have returned.
    void waitForTurn();
    // Lets the calls given after this place go; once is enough, more do nothing.
    void release();

private:
    void arrive(); // the lane has reached the place
    void holdLane(); // on the lane: waits for the release
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
};

void runDecoderCallAwaited(const QString &device, const std::function<void()> &call);
void queueDecoderCall(const QString &device, std::function<void()> call);
void startDecoderCall(std::function<void()> call);
void startKeepAliveCall(std::function<void()> call);
// Makes the pools on the calling (GUI) thread, for callers that start calls from other threads.
void prepareDecoderCalls();
// Waits until every call queued or started so far (keep-alives apart) has returned, at most
// timeoutMs (-1: no limit); true when all have.
bool waitForDecoderCalls(int timeoutMs = -1);
// GUI thread, when the program ends: the same, painting meanwhile with user input held back.
bool finishDecoderCalls(int timeoutMs);
// The same for the keep-alives and logins.
bool waitForKeepAliveCalls(int timeoutMs = -1);

template <typename F>
auto awaitDecoderCall(const QString &device, F &&call) -> decltype(call())
{
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
        runDecoderCallAwaited(device, std::function<void()>(std::forward<F>(call)));
    } else {
        Result result{};
        runDecoderCallAwaited(device, [&result, &call] { result = call(); });
        return result;
    }
}
