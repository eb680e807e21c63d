// Choosing the device and channel of a configuration page from a tree node, and the general page.
#include <QtTest>

#include <QKeyEvent>

#include "cdeviceconfigcommoninfo.h"
#include "cgeneralconfig.h"
#include "cloadingwidget.h"
#include "corsett_control.h"
#include "helper_configfixture.h"
#include "modalseam.h"

class TestConfigPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        // Each test starts with no cached device, an empty call log, and no recorded modal
        // requests or message.
        CDeviceConfigCommonInfo::release();
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        ConfigFixture::clearMessage();
    }

    void nodeChoosesDeviceAndChannel_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<int>("nodeType");
        QTest::addColumn<bool>("job");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("channel");
        // Device nodes keep channel -1, and single-channel devices use channel 0.
        QTest::newRow("device") << "D1002" << 1 << true << "D1002" << -1;
        QTest::newRow("single-channel device") << "D1004" << 3 << true << "D1004" << 0;
        // A channel id's number counts from 1: C03 gives channel 2, and C08 on type 5 gives 7.
        QTest::newRow("channel") << "D1002C03" << 4 << true << "D1002" << 2;
        QTest::newRow("digital channel type") << "D1001C08" << 5 << true << "D1001" << 7;
        // Alarm inputs, departments and ids the tree does not know start no job. They leave the
        // page with no device, channel -1 and node type 0.
        QTest::newRow("alarm input") << "D1002A01" << 6 << false << "" << -1;
        QTest::newRow("department") << "2" << 0 << false << "" << -1;
        QTest::newRow("unknown device") << "NOPE" << 1 << false << "" << -1;
        QTest::newRow("unknown channel") << "D1002C77" << 4 << false << "" << -1;
    }

    void nodeChoosesDeviceAndChannel()
    {
        QFETCH(QString, nodeId);
        QFETCH(int, nodeType);
        QFETCH(bool, job);
        QFETCH(QString, device);
        QFETCH(int, channel);
        CGeneralConfig page;
        page.setDevice(nodeId, nodeType);
        // A job records the busy dialog exactly once; a rejected node records none.
        QCOMPARE(ConfigFixture::busyDialogRuns(), job ? 1 : 0);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.deviceId(), device);
        QCOMPARE(page.channel(), channel);
        QCOMPARE(page.nodeType(), job ? nodeType : 0);
        // 9132 is the refresh result once all four blocks are read.
        if (job)
            QCOMPARE(page.lastResult(), 9132);
    }

    void newDeviceFetchedTwiceSameDeviceOnce()
    {
        CGeneralConfig page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        // Once, in the fetch job on the worker: the screen's thread reads nothing.
        QCOMPARE(ConfigFixture::reads().count(QStringLiteral("17/-1/192")), 1);

        CorsettControl::clearCalls();
        page.setDevice(QStringLiteral("D1002C02"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        // Choosing another channel of the same device fetches again: all four blocks, once each.
        QCOMPARE(ConfigFixture::reads(), (QStringList{"17/-1/192", "101/-1/816", "100/-1/144", "50/-1/9132"}));
        QCOMPARE(page.channel(), 1);
        QCOMPARE(ConfigFixture::message(), QString());
    }

    void failedFetchShowsMessageAndKeepsChoice()
    {
        CGeneralConfig page;
        page.setDevice(QStringLiteral("D1002"), 1);
        QVERIFY(ConfigFixture::waitIdle(&page));
        // Every configuration read now fails with -114.
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetDeviceConfig"), -114);
        page.setDevice(QStringLiteral("D1002C04"), 4);
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), -114);
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Get config failed"));
        // The new node's channel is kept even though its fetch failed.
        QCOMPARE(page.channel(), 3);
    }

    void generalPageFormAndApply()
    {
        CGeneralConfig page;
        QCOMPARE(page.objectName(), QStringLiteral("CGeneralConfig"));
        QCOMPARE(page.size(), QSize(400, 300));
        QCOMPARE(page.windowTitle(), QStringLiteral("CGeneralConfig"));
        page.setDevice(QStringLiteral("D1002"), 1);
        QVERIFY(ConfigFixture::waitIdle(&page));
        CorsettControl::clearCalls();
        page.apply();
        QVERIFY(ConfigFixture::waitIdle(&page));
        // The general page's apply writes no block and ends with 0, which counts as failure.
        QCOMPARE(page.lastResult(), 0);
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
        QVERIFY(ConfigFixture::writes().isEmpty());
    }

    // The job runs behind the busy indicator as the operator sees it (nothing answered by the
    // test): Escape, a close of the indicator and another user's hold ending do not end the wait
    // while the job runs; its result does, and only then may the operator choose again.
    void waitEndsOnlyWithTheJob()
    {
        // Without an answerer, setDevice runs the indicator modally and returns only when the job
        // ends.
        ConfigFixture::answerModals(false);
        HeldPage page;
        CLoadingWidget *indicator = CLoadingWidget::instance();
        bool stillWaiting = false;
        // Queued to run inside the indicator's modal loop. It waits up to 5 s for the job to reach
        // the held fetch, so every check runs while the job is really blocked.
        QTimer::singleShot(0, indicator, [&] {
            stillWaiting = page.started.tryAcquire(1, 5000);
            auto check = [&] {
                QCoreApplication::processEvents();
                // Stays true only if, after each attempt, the job is still busy and the indicator
                // is still shown as the active modal widget.
                stillWaiting = stillWaiting && page.isBusy() && indicator->isVisible()
                    && QApplication::activeModalWidget() == indicator;
            };
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(indicator, &escape);
            check();
            indicator->close();
            check();
            indicator->release(indicator->hold());
            check();
            // Releasing go lets the job finish, which is what must end the modal wait.
            page.go.release();
        });
        page.setDevice(QStringLiteral("D1002C01"), 4);
        const bool busyAfterwards = page.isBusy();
        // Restored before any check, because a failed QVERIFY returns at once and would leave
        // later tests without an answerer.
        ConfigFixture::answerModals(true);
        QVERIFY(stillWaiting);
        QVERIFY(!busyAfterwards);
        QCOMPARE(page.lastResult(), 9132);
        // The indicator is hidden once the job's result has arrived.
        QVERIFY(!indicator->isVisible());
    }

    void noDeviceSelectedFetchSucceeds()
    {
        // Without a selected device the base's fetch job has nothing to read.
        CGeneralConfig page;
        // Called directly on the test thread, it returns 1 and makes no reads.
        QCOMPARE(page.getConfig(), 1);
        QVERIFY(ConfigFixture::reads().isEmpty());
    }

private:
    ConfigFixture m_fixture;
};

QTEST_MAIN(TestConfigPage)
#include "tst_configpage.moc"
