// Built only with the thread checker. The hand-overs the checker is told of: what one thread
// wrote before it handed work over through Qt (a queued signal, an invoked method, a posted
// event, a deferred delete, its own end, a lock a wait lets go) is read by the receiving thread
// without a report. And
// what it must still see: a write after the hand-over, and a spy filled on another thread, are
// reported (those two runs are expected to end with the checker's report).
//
// The receiving thread does not wait in its event loop: the loop's wake-up (a write the checker
// sees) would order the threads by itself. It spins on a flag that orders nothing and then
// delivers what was posted, so only the announced hand-over orders the two threads.
#include <QtTest>
#include <QSignalSpy>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

namespace {

// Plain data written on one thread and read on another, with no lock of its own.
struct Shared
{
    int value = 0;
    QByteArray text;
};

class Emitter : public QObject
{
    Q_OBJECT
signals:
    void ready(const QByteArray &text);
};

class Reader : public QObject
{
    Q_OBJECT
public:
    Shared *shared = nullptr;
    int seen = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            seen = shared->value;
            return true;
        }
        return QObject::event(e);
    }
};

// Runs fn on a thread of its own, then raises the flag (which orders nothing) and lets the
// thread end a little later.
class Worker : public QThread
{
public:
    std::function<void()> fn;
    std::atomic<bool> handedOver {false};

protected:
    void run() override
    {
        fn();
        handedOver.store(true, std::memory_order_relaxed);
        QThread::msleep(100);
    }
};

// Waits until the worker has handed its work over, without the event loop, then delivers it.
void deliverAfter(const Worker &worker, QEvent::Type type = QEvent::None)
{
    while (!worker.handedOver.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
    QCoreApplication::sendPostedEvents(nullptr, type);
}

} // namespace

class TsanHandOver : public QObject
{
    Q_OBJECT
private slots:
    void queuedSignal()
    {
        Shared shared;
        Emitter emitter;
        Reader reader;
        int seen = 0;
        QByteArray text;
        connect(&emitter, &Emitter::ready, &reader, [&](const QByteArray &t) {
            seen = shared.value;
            text = t + shared.text;
        }, Qt::QueuedConnection);
        Worker worker;
        worker.fn = [&] {
            shared.value = 7;
            shared.text = QByteArray("!");
            emit emitter.ready(QByteArray("ready"));
        };
        worker.start();
        deliverAfter(worker);
        QCOMPARE(seen, 7);
        QCOMPARE(text, QByteArray("ready!"));
        QVERIFY(worker.wait(10000));
    }

    void invokedMethod()
    {
        Shared shared;
        Reader reader;
        int seen = 0;
        Worker worker;
        worker.fn = [&] {
            shared.value = 8;
            QMetaObject::invokeMethod(&reader, [&] { seen = shared.value; }, Qt::QueuedConnection);
        };
        worker.start();
        deliverAfter(worker);
        QCOMPARE(seen, 8);
        QVERIFY(worker.wait(10000));
    }

    void postedEvent()
    {
        Shared shared;
        Reader reader;
        reader.shared = &shared;
        Worker worker;
        worker.fn = [&] {
            shared.value = 9;
            QCoreApplication::postEvent(&reader, new QEvent(QEvent::User));
        };
        worker.start();
        deliverAfter(worker);
        QCOMPARE(reader.seen, 9);
        QVERIFY(worker.wait(10000));
    }

    void deferredDelete()
    {
        auto *reader = new Reader;
        auto *shared = new Shared;
        reader->shared = shared;
        int seen = 0;
        connect(reader, &QObject::destroyed, [shared, &seen] {
            seen = shared->value;
            delete shared;
        });
        Worker worker;
        worker.fn = [reader] {
            reader->shared->value = 10;
            reader->deleteLater();
        };
        worker.start();
        deliverAfter(worker, QEvent::DeferredDelete);
        QCOMPARE(seen, 10);
        QVERIFY(worker.wait(10000));
    }

    void threadEnd()
    {
        Shared shared;
        Worker worker;
        worker.fn = [&] { shared.value = 11; };
        worker.start();
        while (!worker.isFinished())
            QThread::yieldCurrentThread();
        QCOMPARE(shared.value, 11);
        worker.fn = [&] { shared.value = 12; };
        worker.start();
        QVERIFY(worker.wait(10000));
        QCOMPARE(shared.value, 12);
    }

    void waitConditionLetsItsMutexGo()
    {
        // The worker reads under the lock, then waits (the wait lets the lock go inside Qt); the
        // test takes the lock meanwhile and writes.
        QMutex lock;
        QWaitCondition wake;
        Shared shared;
        std::atomic<bool> waiting {false};
        int seen = -1;
        Worker worker;
        worker.fn = [&] {
            QMutexLocker locker(&lock);
            seen = shared.value;
            waiting.store(true, std::memory_order_relaxed);
            wake.wait(&lock, 10000);
            seen = shared.value;
        };
        worker.start();
        while (!waiting.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        {
            QMutexLocker locker(&lock);
            shared.value = 13;
            wake.wakeAll();
        }
        QVERIFY(worker.wait(10000));
        QCOMPARE(seen, 13);
    }

    // Expected to be reported.
    void writeAfterHandOver()
    {
        Shared shared;
        Emitter emitter;
        Reader reader;
        int seen = -1;
        connect(&emitter, &Emitter::ready, &reader, [&] { seen = shared.value; }, Qt::QueuedConnection);
        Worker worker;
        worker.fn = [&] {
            emit emitter.ready(QByteArray());
            shared.value = 1;
        };
        worker.start();
        deliverAfter(worker);
        QVERIFY(seen >= 0);
        QVERIFY(worker.wait(10000));
    }

    // Expected to be reported.
    void spyFilledOnAnotherThread()
    {
        Emitter emitter;
        QSignalSpy spy(&emitter, &Emitter::ready);
        Worker worker;
        worker.fn = [&] { emit emitter.ready(QByteArray()); };
        worker.start();
        deliverAfter(worker);
        QCOMPARE(spy.count(), 1);
        QVERIFY(worker.wait(10000));
    }
};

QTEST_GUILESS_MAIN(TsanHandOver)
#include "tsancheck_handover.moc"
