// The GUI thread's waits for decoder work (the task worker's tasks at the tour dialog's close,
// a decoder call whose result a save needs, the busy indicator while a scheme is applied) against a restart the server asks for meanwhile:
// the restart is asked once the wait has what it waited for, never inside it, where the
// restart's end of every event loop would cut the wait short.
#include "cclient.h"
#include "cclientprivate.h"
#include "clock.h"
#include "cloadingwidget.h"
#include "cnvddevicehandle.h"
#include "decodercall.h"
#include "helper_loggedclient.h"
#include "modalseam.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Holds the task worker's idle look while shut, so a task queued meanwhile waits.
class IdleGate : public platform::Clock
{
public:
    IdleGate() { m_timer.start(); }
    qint64 tickMs() const override { return m_timer.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleepMs(qint64) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_looks;
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int looks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_looks;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    QElapsedTimer m_timer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_looks = 0;
};

} // namespace

class TestNestedWaits : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_client;

private slots:
    void initTestCase() { QVERIFY(m_client.setUp()); }
    void cleanupTestCase() { m_client.tearDown(); }

    void restartIsAskedAfterTheWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::newRow("the task worker's queued tasks") << "worker";
        QTest::newRow("a decoder call awaited") << "call";
        QTest::newRow("the busy indicator of a scheme's apply") << "indicator";
    }
    void restartIsAskedAfterTheWait()
    {
        QFETCH(QString, wait);
        bool waiting = false;
        QStringList asked;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            if (r.kind == ModalRequest::Dialog) {
                // The busy indicator runs its loop as it does in the program.
                CLoadingWidget::instance()->exec();
                return 0;
            }
            asked << (waiting ? QStringLiteral("inside the wait: ") : QString()) + r.text;
            return int(QMessageBox::Cancel); // an Ok would end the test's event loops
        });
        const auto answerOk = qScopeGuard([] { ModalSeam::setAnswerer({}); });
        // The box is asked once a run; the notice in the log comes at every report.
        QStringList logged;
        QObject receiver;
        connect(CClient::instance(), &CClient::sysLog, &receiver, [&](int, const QString &text) {
            logged << (waiting ? QStringLiteral("inside the wait: ") : QString()) + text;
        });
        // The server's report comes in while the wait runs.
        const auto pushRestart = [] {
            QTimer::singleShot(0, [] { emit CClient::instance()->clientPrivate()->restartApp(4); });
        };
        IdleGate gate;
        if (wait == "worker") {
            platform::setClock(&gate);
            const auto systemClock = qScopeGuard([&gate] {
                gate.open();
                CNvdDeviceHandle::release();
                platform::setClock(nullptr);
            });
            CNvdDeviceHandle *handle = CNvdDeviceHandle::instance();
            QTRY_VERIFY(gate.looks() > 0);
            MatrixTask task;
            task.deviceId = QStringLiteral("N1");
            task.kind = 4;
            task.window = 1;
            const quint64 serial = handle->AddTask(std::move(task));
            QTimer::singleShot(300, [&gate] { gate.open(); });
            pushRestart();
            waiting = true;
            const QList<quint64> left = handle->waitForTasks({serial}, 20000);
            waiting = false;
            QVERIFY(left.isEmpty());
        } else if (wait == "indicator") {
            CLoadingWidget *indicator = CLoadingWidget::instance();
            const int hold = indicator->hold();
            QTimer::singleShot(300, [indicator, hold] { indicator->release(hold); });
            pushRestart();
            waiting = true;
            indicator->wait(hold);
            waiting = false;
        } else {
            pushRestart();
            waiting = true;
            const int result = awaitDecoderCall(QStringLiteral("N1"), [] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return 7;
            });
            waiting = false;
            QCOMPARE(result, 7);
        }
        QTRY_COMPARE(logged.size(), 1);
        QVERIFY2(!logged.first().startsWith("inside the wait: "), qPrintable(logged.first()));
        if (!asked.isEmpty())
            QVERIFY2(!asked.first().startsWith("inside the wait: "), qPrintable(asked.first()));
        QVERIFY(asked.size() <= 1); // asked once a run
    }
};

QTEST_MAIN(TestNestedWaits)
#include "tst_nestedwaits.moc"
