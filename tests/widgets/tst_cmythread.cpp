// Task thread: runs its stored function with its argument on its own thread, again on restart.
#include <QtTest>
#include <QAtomicInt>
#include "cmythread.h"
#include "queuedspy.h"

namespace {
struct Work
{
    QAtomicInt runs;
    QThread *thread = nullptr;
};

void task(void *arg)
{
    auto *w = static_cast<Work *>(arg);
    w->thread = QThread::currentThread();
    w->runs.fetchAndAddOrdered(1);
}

void slowTask(void *arg)
{
    QThread::msleep(200);
    static_cast<QAtomicInt *>(arg)->storeRelease(1);
}
} // namespace

// The thread emits its end on itself: the spies take it on the test's thread.
class TestCMyThread : public QObject
{
    Q_OBJECT
private slots:
    void withoutATaskEndsAtOnce()
    {
        CMyThread thread;
        clienttest::QueuedSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(thread.isFinished());
    }

    void runsTheTaskOnItsThreadEachStart()
    {
        Work work;
        CMyThread thread;
        thread.setTask(&task, &work);
        for (int i = 1; i <= 2; ++i) {
            clienttest::QueuedSignalSpy finished(&thread, &QThread::finished);
            thread.start();
            QTRY_COMPARE(finished.size(), 1);
            QCOMPARE(int(work.runs), i);
            QCOMPARE(work.thread, &thread);
        }
    }

    // Destroyed while its task still runs: the task ends first, nothing is torn down under it.
    void destroyedWhileTheTaskRuns()
    {
        QAtomicInt done;
        auto *thread = new CMyThread;
        thread->setTask(&slowTask, &done);
        thread->start();
        QTRY_VERIFY(thread->isRunning());
        delete thread;
        QCOMPARE(done.loadAcquire(), 1);
    }
};

QTEST_MAIN(TestCMyThread)
#include "tst_cmythread.moc"
