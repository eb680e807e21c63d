#include "decodercall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <memory>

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

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The calls waiting per device; a device is in the table while its lane runs.
QMutex g_laneMutex;
QHash<QString, std::deque<std::function<void()>>> g_lanes;

void drainLane(const QString &device)
{
    for (;;) {
        std::function<void()> call;
        {
            QMutexLocker lock(&g_laneMutex);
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
        QMutexLocker lock(&g_laneMutex);
        auto it = g_lanes.find(device);
        if (it == g_lanes.end()) {
            it = g_lanes.insert(device, {});
            start = true;
        }
        it->push_back(std::move(call));
    }
    if (start)
        pool()->start([device] { drainLane(device); });
}

void runDecoderCallAwaited(const QString &device, const std::function<void()> &call)
{
    if (!onGuiThread()) {
        call();
        return;
    }
    QEventLoop loop;
    // Shared, so that the side that lets go last frees it.
    const auto done = std::make_shared<QSemaphore>();
    queueDecoderCall(device, [&call, &loop, done] {
        call();
        // The quit is posted before the release: once the caller sees the release it may drop
        // the loop, and nothing here touches it any more.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        done->release();
    });
    if (done->tryAcquire(1, kQuietWaitMs))
        return;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    done->acquire();
}

void startDecoderCall(std::function<void()> call)
{
    if (!QCoreApplication::instance()) {
        call();
        return;
    }
    pool()->start(std::move(call));
}

void waitForDecoderCalls()
{
    if (QCoreApplication::instance())
        pool()->waitForDone();
}
