/*
 * Passes calls to a thread pool through a locked queue: each handOffTo adds one call and starts
 * one task, which runs whichever call is first.
 */
#include "poolhandoff.h"

#include <QThreadPool>

void handOffTo(QThreadPool *to, PoolHandOff &queue, std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.calls.push_back(std::move(call));
    }
    // The queue is captured by reference, so it must outlive every task started.
    to->start([&queue] {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.calls.empty())
                return;
            next = std::move(queue.calls.front());
            queue.calls.pop_front();
        }
        next();
    });
}
