#pragma once

#include <deque>
#include <functional>
#include <mutex>

class QThreadPool;

// Work passes to a pool through a queue whose lock orders the hand-over (for the thread checker
// too, which cannot see the pool's own lock): each pool task runs the first call waiting in its
// queue.
struct PoolHandOff
{
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
};

void handOffTo(QThreadPool *to, PoolHandOff &queue, std::function<void()> call);
