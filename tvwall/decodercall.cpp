#include "decodercall.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "modalseam.h"
#include "poolhandoff.h"
#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// A pool of its own: a decoder that keeps a call waiting holds one thread, never the global
// pool's.
QThreadPool *pool()
{
    static QThreadPool *p = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(32);
        made->setExpiryTimeout(10000);
        return made;
    }();
    return p;
}

// Keep-alives and logins: at most this many at once, the rest wait their turn in order.
QThreadPool *keepAlivePool()
{
    static QThreadPool *p = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(16);
        made->setExpiryTimeout(10000);
        return made;
    }();
    return p;
}

PoolHandOff g_calls;
PoolHandOff g_keepAlives;

void handOff(std::function<void()> call)
{
    handOffTo(pool(), g_calls, std::move(call));
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The calls waiting per device; a device is in the table while its lane runs.
std::mutex g_laneMutex;
QHash<QString, std::deque<std::function<void()>>> g_lanes;

void drainLane(const QString &device)
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(g_laneMutex);
            auto it = g_lanes.find(device);
            if (it == g_lanes.end())
                return;
            if (it->empty()) {
                g_lanes.erase(it);
                return;
            }
            call = std::move(it->front());
            it->pop_front();
        }
        call();
    }
}

// A quick call is waited for without an event loop, so the common case runs no other code in
// the middle of the caller's.
constexpr int kQuietWaitMs = 50;

} // namespace

void queueDecoderCall(const QString &device, std::function<void()> call)
{
    if (!QCoreApplication::instance()) {
        call();
        return;
    }
    bool start = false;
    {
        std::lock_guard<std::mutex> lock(g_laneMutex);
        auto it = g_lanes.find(device);
        if (it == g_lanes.end()) {
            it = g_lanes.insert(device, {});
            start = true;
        }
        it->push_back(std::move(call));
    }
    if (start)
        handOff([device] { drainLane(device); });
}

std::shared_ptr<DecoderTurn> DecoderTurn::reserve(const QString &device)
{
    std::shared_ptr<DecoderTurn> turn(new DecoderTurn);
    if (!QCoreApplication::instance()) {
        turn->arrive();
        return turn;
    }
    // The lane holds the place weakly: a place let go and dropped ends the hold at once.
    std::weak_ptr<DecoderTurn> place = turn;
    queueDecoderCall(device, [place] {
        if (std::shared_ptr<DecoderTurn> held = place.lock())
            held->holdLane();
    });
    return turn;
}

void DecoderTurn::arrive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reached = true;
    m_changed.notify_all();
}

void DecoderTurn::holdLane()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_reached = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_released; });
}

void DecoderTurn::waitForTurn()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_reached || m_released; });
}

void DecoderTurn::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

void runDecoderCallAwaited(const QString &device, const std::function<void()> &call)
{
    if (!onGuiThread()) {
        call();
        return;
    }
    struct Done
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool flag = false;
    };
    QEventLoop loop;
    // Shared, so that the side that lets go last frees it.
    const auto done = std::make_shared<Done>();
    queueDecoderCall(device, [&call, &loop, done] {
        call();
        // The quit is posted before the flag is set: once the caller sees the flag it may drop
        // the loop, and nothing here touches it any more.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        std::lock_guard<std::mutex> lock(done->mutex);
        done->flag = true;
        done->changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(done->mutex);
        if (done->changed.wait_for(lock, std::chrono::milliseconds(kQuietWaitMs), [&] { return done->flag; }))
            return;
    }
    {
        // What would ask the operator meanwhile waits for the call's end (see waitForTasks).
        const ModalSeam::Hold boxes;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    std::unique_lock<std::mutex> lock(done->mutex);
    done->changed.wait(lock, [&] { return done->flag; });
}

void startDecoderCall(std::function<void()> call)
{
    if (!QCoreApplication::instance()) {
        call();
        return;
    }
    handOff(std::move(call));
}

void startKeepAliveCall(std::function<void()> call)
{
    if (!QCoreApplication::instance()) {
        call();
        return;
    }
    handOffTo(keepAlivePool(), g_keepAlives, std::move(call));
}

void prepareDecoderCalls()
{
    if (QCoreApplication::instance()) {
        pool();
        keepAlivePool();
    }
}

bool waitForDecoderCalls(int timeoutMs)
{
    return !QCoreApplication::instance() || pool()->waitForDone(timeoutMs);
}

bool finishDecoderCalls(int timeoutMs)
{
    if (!QCoreApplication::instance())
        return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!pool()->waitForDone(20)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    return true;
}

bool waitForKeepAliveCalls(int timeoutMs)
{
    return !QCoreApplication::instance() || keepAlivePool()->waitForDone(timeoutMs);
}
