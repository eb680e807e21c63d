// The device configuration screen: which functions a node offers, moving between the function
// panels and a page, and loading the tree on demand.
#include <QtTest>
#include <cstring>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeView>

#include "cbuttonpanel.h"
#include "cclient.h"
#include "cdeviceconfigcommoninfo.h"
#include "cdeviceconfigpanel.h"
#include "cdeviceconfigthread.h"
#include "cdevicemanager.h"
#include "cencodeconfigpanel.h"
#include "cgeneralconfig.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "corsett.h"
#include "corsett_control.h"
#include "helper_configfixture.h"
#include "modalseam.h"

namespace {
QModelIndex findIndex(QAbstractItemModel *model, const QString &id, const QModelIndex &parent = QModelIndex())
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data(NodeIdRole).toString() == id)
            return i;
        const QModelIndex deeper = findIndex(model, id, i);
        if (deeper.isValid())
            return deeper;
    }
    return QModelIndex();
}

bool encodeButtonShown(CDeviceConfigPanel &panel)
{
    return !panel.functionPanel(CDeviceConfigPanel::SystemPanel)->button(CDeviceConfigPanel::EncodeFunction)->isHidden();
}

// The blocks of a device that does not answer: every read fails, and is counted with the
// thread it was made on.
class OfflineBlocks : public CDeviceConfigCommonInfo
{
public:
    QAtomicInt reads;
    QAtomicInt guiReads;
    int refresh() override
    {
        reads.ref();
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            guiReads.ref();
        return -114;
    }
};

// Waits until the configuration worker has ended its job and what it sent back is handled.
void settle()
{
    CDeviceConfigThread *worker = CDeviceConfigThread::instance();
    QTRY_VERIFY(!worker->isRunning());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class TestDeviceConfigPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        m_encoding = CorsettControl::configBlock(0, QStringLiteral("D1002"), -1);
        QVERIFY(!m_encoding.isEmpty());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        // The blocks are read on the worker: a read a panel started ends before they go.
        CDeviceConfigThread::instance()->wait();
        CDeviceConfigCommonInfo::release();
        // D1002's channels hold the demo's encoding again: an earlier test's Apply wrote some.
        ConfigFixture::storeBlock(QStringLiteral("D1002"), -1, 0, m_encoding);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
    }

    void builtWithFunctionFrameShown()
    {
        CDeviceConfigPanel panel;
        QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
        QVERIFY(panel.applyButton()->isHidden());
        QVERIFY(panel.okButton()->isHidden());
        QVERIFY(panel.cancelButton()->isHidden());
        QCOMPARE(panel.applyButton()->size(), QSize(80, 35));
        QCOMPARE(panel.okButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(panel.tree()->width(), 200);
        QVERIFY(panel.functionPanel(0)->button(1));
        QCOMPARE(panel.addFunction(3, "x", "x", QIcon(), 40), -1);
        QCOMPARE(panel.addFunction(2, "x", "x", QIcon(), 40), 40);
        QCOMPARE(panel.selectedNodeType(), -1);
        QVERIFY(!panel.currentPage());
    }

    void nodeOffersEncoding_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<int>("nodeType");
        QTest::addColumn<int>("localCount"); // -1: as the device reports
        QTest::addColumn<bool>("digital");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("shown");
        QTest::newRow("device") << "D1002" << 1 << -1 << false << true << false;
        QTest::newRow("device with digital channels") << "D1002" << 1 << -1 << true << true << false;
        QTest::newRow("single-channel device") << "D1004" << 3 << 0 << false << true << true;
        QTest::newRow("channel 3 of 4") << "D1001C04" << 4 << 4 << false << true << true;
        QTest::newRow("channel 4 of 4") << "D1001C05" << 4 << 4 << false << true << false;
        QTest::newRow("channel 4 of 4, digital capable") << "D1001C05" << 4 << 4 << true << true << true;
        QTest::newRow("unknown channel") << "D1001C99" << 4 << -1 << false << false << true;
        QTest::newRow("alarm input 1 of a 4-channel device") << "D1001A1" << 6 << 4 << false << true << false;
        QTest::newRow("alarm input, digital capable") << "D1001A1" << 6 << 4 << true << true << false;
    }

    void nodeOffersEncoding()
    {
        QFETCH(QString, nodeId);
        QFETCH(int, nodeType);
        QFETCH(int, localCount);
        QFETCH(bool, digital);
        QFETCH(bool, known);
        QFETCH(bool, shown);
        CDeviceConfigPanel panel;
        // Select the device first, then shape its cached blocks: the same device is not read again.
        const QString device = nodeId.left(5);
        CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
        info->setDevice(device);
        if (localCount >= 0)
            std::memcpy(info->systemInfo() + 288, i32Bytes(localCount).constData(), 4);
        info->capabilities()[116] = digital ? 1 : 0;
        CorsettControl::clearCalls();
        QCOMPARE(panel.updateFunctions(nodeId, nodeType), known);
        QCOMPARE(encodeButtonShown(panel), shown);
        QVERIFY(ConfigFixture::reads().isEmpty());
    }

    void clickOnNodes()
    {
        CDeviceConfigPanel panel;
        QAbstractItemModel *model = panel.tree()->model();
        panel.onDeviceSelected(findIndex(model, QStringLiteral("D1002C02")));
        QCOMPARE(panel.selectedNodeType(), 4);
        QCOMPARE(panel.selectedNodeId(), QStringLiteral("D1002C02"));
        QTRY_VERIFY(encodeButtonShown(panel)); // once the worker has read the device's blocks
        QCOMPARE(CDeviceConfigCommonInfo::instance()->deviceId(), QStringLiteral("D1002"));
        QCOMPARE(ConfigFixture::busyDialogRuns(), 0); // no page open: no job

        // The encoding function opens its page for the node and shows Apply/OK/Cancel.
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        QCOMPARE(panel.currentPage(), panel.encodePage());
        QCOMPARE(panel.stack()->currentWidget(), panel.encodePage());
        QVERIFY(!panel.applyButton()->isHidden());
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        QCOMPARE(panel.encodePage()->deviceId(), QStringLiteral("D1002"));
        QCOMPARE(panel.encodePage()->channel(), 1);
        QCOMPARE(ConfigFixture::busyDialogRuns(), 1);

        // Another channel while the page is shown refetches the page.
        panel.onDeviceSelected(findIndex(model, QStringLiteral("D1002C04")));
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        QCOMPARE(panel.encodePage()->channel(), 3);
        QCOMPARE(panel.currentPage(), panel.encodePage());
        QCOMPARE(ConfigFixture::busyDialogRuns(), 2);

        // A department changes nothing; a device returns to the functions.
        panel.onDeviceSelected(findIndex(model, QStringLiteral("2")));
        QCOMPARE(panel.currentPage(), panel.encodePage());
        QVERIFY(encodeButtonShown(panel));
        panel.onDeviceSelected(findIndex(model, QStringLiteral("D1002")));
        QVERIFY(!panel.currentPage());
        QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
        QVERIFY(panel.applyButton()->isHidden());
        QVERIFY(!encodeButtonShown(panel));
    }

    // A node chosen while a page's fetch runs (as when the busy indicator could be dismissed):
    // the shared blocks stay those of the page's device until its fetch is done; only then are
    // the chosen device's read.
    void selectionWaitsForTheRunningFetch()
    {
        CDeviceConfigPanel panel;
        HeldPage page;
        page.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(page.started.tryAcquire(1, 5000));
        CorsettControl::clearCalls();
        releaseLater(&page.go);
        panel.onDeviceSelected(findIndex(panel.tree()->model(), QStringLiteral("D1001C01")));
        joinReleases();
        QVERIFY(ConfigFixture::waitIdle(&page));
        QCOMPARE(page.lastResult(), 9132);
        QTRY_VERIFY(encodeButtonShown(panel));
        QStringList devices;
        for (const auto &c : CorsettControl::calls(QStringLiteral("P_Client_GetDeviceConfig")))
            devices << c.args.at(1);
        QCOMPARE(devices, (QStringList{"D1002", "D1002", "D1002", "D1002", "D1001", "D1001", "D1001", "D1001"}));
        QCOMPARE(CDeviceConfigCommonInfo::instance()->deviceId(), QStringLiteral("D1001"));
    }

    // A device whose blocks cannot be read is not taken as read: the operator is told, and the
    // next choice of it reads them again.
    void unreadDeviceIsToldAndReadAgain()
    {
        CDeviceConfigPanel panel;
        QAbstractItemModel *model = panel.tree()->model();
        ConfigFixture::clearMessage();
        CorsettControl::scriptConfigRead(101, QStringLiteral("D1002"), -1, -114);
        panel.onDeviceSelected(findIndex(model, QStringLiteral("D1002C01")));
        QTRY_COMPARE(ConfigFixture::message(), QStringLiteral("Get config failed"));
        QVERIFY(!encodeButtonShown(panel));

        settle();
        ConfigFixture::clearMessage();
        CorsettControl::clearCalls();
        panel.onDeviceSelected(findIndex(model, QStringLiteral("D1002C02")));
        QTRY_VERIFY(encodeButtonShown(panel));
        QCOMPARE(ConfigFixture::reads(), (QStringList{"17/-1/192", "101/-1/816", "100/-1/144", "50/-1/9132"}));
        QCOMPARE(ConfigFixture::message(), QString());
    }

    // A device that does not answer, chosen with the functions shown or with the encoding page
    // shown: its blocks are read on the worker, never on the screen's thread, and the operator
    // is told once per choice.
    void offlineDeviceIsReadOnTheWorkerAndToldOnce_data()
    {
        QTest::addColumn<bool>("pageShown");
        QTest::newRow("functions shown") << false;
        QTest::newRow("encoding page shown") << true;
    }
    void offlineDeviceIsReadOnTheWorkerAndToldOnce()
    {
        QFETCH(bool, pageShown);
        CDeviceConfigPanel panel;
        QAbstractItemModel *model = panel.tree()->model();
        if (pageShown) {
            panel.onDeviceSelected(findIndex(model, QStringLiteral("D1002C01")));
            QTRY_VERIFY(encodeButtonShown(panel));
            panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
            QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        }
        settle();
        auto *offline = new OfflineBlocks;
        CDeviceConfigCommonInfo::install(offline);
        for (int choice = 1; choice <= 2; ++choice) {
            ConfigFixture::clearMessage();
            panel.onDeviceSelected(findIndex(model, choice == 1 ? QStringLiteral("D1001C01") : QStringLiteral("D1001C02")));
            QTRY_COMPARE(ConfigFixture::message(), QStringLiteral("Get config failed"));
            ConfigFixture::clearMessage();
            settle();
            QCOMPARE(ConfigFixture::message(), QString()); // not told a second time
            QCOMPARE(int(offline->reads), choice);         // read once per choice
            QCOMPARE(int(offline->guiReads), 0);
            QVERIFY(!encodeButtonShown(panel));
            QCOMPARE(panel.currentPage() != nullptr, pageShown);
        }
    }

    // Another page chose another device for the shared blocks while the encoding page shows a
    // channel: Apply writes the channel as the page's own device takes it (command 0 with 88-byte
    // records on D1002), not by the other device's capabilities (command 56 on D1001).
    void applyWritesForThePagesDevice()
    {
        CDeviceConfigPanel panel;
        panel.onDeviceSelected(findIndex(panel.tree()->model(), QStringLiteral("D1002C02")));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        CEncodeConfigPanel *page = panel.encodePage();
        QVERIFY(ConfigFixture::waitIdle(page));
        QVERIFY(page->isLoaded());
        page->list(0, "interval")->setCurrentIndex(0);

        CGeneralConfig other;
        other.setDevice(QStringLiteral("D1001C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&other));
        QCOMPARE(CDeviceConfigCommonInfo::instance()->deviceId(), QStringLiteral("D1001"));
        CorsettControl::clearCalls();
        panel.onApply();
        QVERIFY(ConfigFixture::waitIdle(page));
        QCOMPARE(page->lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), QStringList{"0/1/88"});
        QCOMPARE(CDeviceConfigCommonInfo::instance()->deviceId(), QStringLiteral("D1002"));

        // When the page's device cannot be read again, nothing is written, and the operator is told.
        other.setDevice(QStringLiteral("D1001C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&other));
        page->list(0, "interval")->setCurrentIndex(1);
        CorsettControl::clearCalls();
        ConfigFixture::clearMessage();
        CorsettControl::scriptConfigRead(17, QStringLiteral("D1002"), -1, -114);
        panel.onApply();
        QVERIFY(ConfigFixture::waitIdle(page));
        QCOMPARE(page->lastResult(), 0);
        QVERIFY(ConfigFixture::writes().isEmpty());
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
    }

    // The shared blocks of the page's own device were zero-filled by a fetch that failed since
    // the page was loaded: Apply reads them again, sends nothing while they cannot be read, and
    // writes the channel once they are read whole.
    void applyAfterAFailedFetchOfTheSameDevice()
    {
        CDeviceConfigPanel panel;
        panel.onDeviceSelected(findIndex(panel.tree()->model(), QStringLiteral("D1002C02")));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        CEncodeConfigPanel *page = panel.encodePage();
        QVERIFY(ConfigFixture::waitIdle(page));
        QVERIFY(page->isLoaded());
        page->list(0, "interval")->setCurrentIndex(0);

        CDeviceConfigCommonInfo *info = CDeviceConfigCommonInfo::instance();
        CGeneralConfig other;
        CorsettControl::scriptConfigRead(101, QStringLiteral("D1002"), -1, -114);
        other.setDevice(QStringLiteral("D1002C01"), 4);
        QVERIFY(ConfigFixture::waitIdle(&other));
        QCOMPARE(other.lastResult(), -114);
        QCOMPARE(info->deviceId(), QStringLiteral("D1002"));
        QCOMPARE(info->capabilityBlock(), QByteArray(info->capabilityBlock().size(), '\0'));

        CorsettControl::clearCalls();
        ConfigFixture::clearMessage();
        CorsettControl::scriptConfigRead(101, QStringLiteral("D1002"), -1, -114);
        panel.onApply();
        QVERIFY(ConfigFixture::waitIdle(page));
        QCOMPARE(page->lastResult(), 0);
        QVERIFY(ConfigFixture::writes().isEmpty());
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));

        CorsettControl::clearCalls();
        panel.onApply();
        QVERIFY(ConfigFixture::waitIdle(page));
        QCOMPARE(page->lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), QStringList{"0/1/88"});
    }

    void buttonsReturnToFunctions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("writesJob");
        QTest::newRow("OK applies") << "ok" << 1;
        QTest::newRow("Cancel sends nothing") << "cancel" << 0;
    }

    void buttonsReturnToFunctions()
    {
        QFETCH(QString, button);
        QFETCH(int, writesJob);
        CDeviceConfigPanel panel;
        panel.onDeviceSelected(findIndex(panel.tree()->model(), QStringLiteral("D1002C01")));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        ModalSeam::clearRequests();
        QTest::mouseClick(button == "ok" ? panel.okButton() : panel.cancelButton(), Qt::LeftButton);
        QCOMPARE(ConfigFixture::busyDialogRuns(), writesJob);
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        QVERIFY(!panel.currentPage());
        QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
        QVERIFY(panel.okButton()->isHidden());
    }

    // OK leaves the page once its changes are on the device: an apply the device refuses, or
    // one whose device's blocks cannot be read first, is told, nothing more is sent, and the
    // page stays with what was typed, for OK again or Cancel.
    void okKeepsThePageWhenTheApplyFails_data()
    {
        QTest::addColumn<QString>("refusal"); // what fails the apply
        QTest::newRow("the device refuses the write") << "write";
        QTest::newRow("the device's blocks cannot be read") << "blocks";
    }
    void okKeepsThePageWhenTheApplyFails()
    {
        QFETCH(QString, refusal);
        CDeviceConfigPanel panel;
        panel.onDeviceSelected(findIndex(panel.tree()->model(), QStringLiteral("D1002C01")));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        CEncodeConfigPanel *page = panel.encodePage();
        QVERIFY(ConfigFixture::waitIdle(page));
        QVERIFY(page->isLoaded());
        page->list(0, "interval")->setCurrentIndex(0);
        CGeneralConfig other;
        if (refusal == "blocks") {
            // Another device's blocks are held: the apply reads the page's device's again first.
            other.setDevice(QStringLiteral("D1001C01"), 4);
            QVERIFY(ConfigFixture::waitIdle(&other));
            CorsettControl::scriptConfigRead(17, QStringLiteral("D1002"), -1, -114);
        } else {
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetDeviceConfig"), -5);
        }
        CorsettControl::clearCalls();
        ConfigFixture::clearMessage();
        QTest::mouseClick(panel.okButton(), Qt::LeftButton);
        QVERIFY(ConfigFixture::waitIdle(page));
        QCoreApplication::processEvents();
        QCOMPARE(page->lastResult() > 0, false);
        QCOMPARE(ConfigFixture::message(), QStringLiteral("Set config failed"));
        QCOMPARE(panel.currentPage(), page);
        QCOMPARE(panel.stack()->currentWidget(), page);
        QVERIFY(!panel.okButton()->isHidden());
        QCOMPARE(ConfigFixture::writes().size(), refusal == "write" ? 1 : 0);
        QCOMPARE(page->list(0, "interval")->currentIndex(), 0);
        QVERIFY(page->list(0, "interval")->isEnabled());
        QVERIFY(page->list(0, "resolution")->count() > 0);

        // Taken at the next OK, which then leaves the page.
        CorsettControl::clearCalls();
        QTest::mouseClick(panel.okButton(), Qt::LeftButton);
        QVERIFY(ConfigFixture::waitIdle(page));
        QTRY_VERIFY(!panel.currentPage());
        QCOMPARE(page->lastResult(), 1);
        QCOMPARE(ConfigFixture::writes(), QStringList{"0/0/88"});
        QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
        QVERIFY(panel.okButton()->isHidden());
    }

    void emptySecondSlotAndApplyWithoutPage()
    {
        CDeviceConfigPanel panel;
        panel.onSelectedFunction(CDeviceConfigPanel::SecondPageFunction);
        QVERIFY(!panel.currentPage());
        QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
        QVERIFY(!panel.applyButton()->isHidden());
        panel.onApply();
        QCOMPARE(ConfigFixture::busyDialogRuns(), 0);
    }

    // The page shows, and Apply writes, the channel the tree highlights, however the highlight
    // came there; each choice fetches the page once, and a left click on the chosen row again
    // fetches it anew.
    void pageFollowsTheHighlightedRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("fetches"); // page fetches the action made
        QTest::newRow("left click") << "left click C03" << "D1002C03" << 1;
        QTest::newRow("arrow key") << "key down" << "D1002C03" << 1;
        QTest::newRow("right click") << "right click C03" << "D1002C03" << 1;
        QTest::newRow("press, release elsewhere") << "press C03, release C04" << "D1002C03" << 1;
        QTest::newRow("the program moves it") << "set current C04" << "D1002C04" << 1;
        QTest::newRow("left click on the chosen row") << "left click C02" << "D1002C02" << 1;
        QTest::newRow("every row gone from the tree") << "hide all" << "" << 0;
    }
    void pageFollowsTheHighlightedRow()
    {
        QFETCH(QString, action);
        QFETCH(QString, chosen);
        QFETCH(int, fetches);
        CDeviceConfigPanel panel;
        panel.resize(900, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        CMyFilterTreeView *tree = panel.tree();
        QAbstractItemModel *model = tree->model();
        auto row = [&](const QString &id) { return findIndex(model, id); };
        for (const QString &id : {QStringLiteral("D1002C02"), QStringLiteral("D1002C04")})
            for (QModelIndex p = row(id).parent(); p.isValid(); p = p.parent())
                static_cast<QTreeView *>(tree)->expand(p);
        QWidget *vp = tree->viewport();
        auto at = [&](const QString &id) {
            tree->scrollTo(row(id));
            return tree->visualRect(row(id)).center();
        };
        QTest::mouseClick(vp, Qt::LeftButton, {}, at("D1002C02"));
        QCOMPARE(panel.selectedNodeId(), QStringLiteral("D1002C02"));
        QTRY_VERIFY(encodeButtonShown(panel));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        QCOMPARE(panel.encodePage()->channel(), 1);
        const int before = ConfigFixture::busyDialogRuns();

        if (action == "left click C03")
            QTest::mouseClick(vp, Qt::LeftButton, {}, at("D1002C03"));
        else if (action == "left click C02")
            QTest::mouseClick(vp, Qt::LeftButton, {}, at("D1002C02"));
        else if (action == "key down")
            QTest::keyClick(tree, Qt::Key_Down);
        else if (action == "right click C03")
            QTest::mouseClick(vp, Qt::RightButton, {}, at("D1002C03"));
        else if (action == "press C03, release C04") {
            QTest::mousePress(vp, Qt::LeftButton, {}, at("D1002C03"));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, at("D1002C04"));
        } else if (action == "set current C04")
            tree->setCurrentIndex(row("D1002C04"));
        else if (action == "hide all")
            tree->setHideAll(true);
        else
            QFAIL(qPrintable("unknown action " + action));

        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        const QModelIndexList highlighted = tree->selectionModel()->selectedRows(0);
        if (chosen.isEmpty()) {
            // No row highlighted: no node chosen, and no page for Apply to reach.
            QVERIFY(highlighted.isEmpty());
            QCOMPARE(panel.selectedNodeId(), QString());
            QVERIFY(!panel.currentPage());
            QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
            QVERIFY(!encodeButtonShown(panel));
            QCOMPARE(ConfigFixture::busyDialogRuns() - before, fetches);
            return;
        }
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().data(NodeIdRole).toString(), chosen);
        QCOMPARE(panel.selectedNodeId(), chosen);
        QCOMPARE(panel.currentPage(), panel.encodePage());
        QCOMPARE(panel.encodePage()->channel(), chosen.right(2).toInt() - 1);
        QCOMPARE(ConfigFixture::busyDialogRuns() - before, fetches);

        panel.encodePage()->list(0, "interval")->setCurrentIndex(0);
        CorsettControl::clearCalls();
        panel.onApply();
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        QCOMPARE(ConfigFixture::writes(), QStringList{QStringLiteral("0/%1/88").arg(chosen.right(2).toInt() - 1)});
    }

    void showingAgainShowsFunctions()
    {
        CDeviceConfigPanel panel;
        panel.show();
        panel.onDeviceSelected(findIndex(panel.tree()->model(), QStringLiteral("D1002C01")));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        panel.hide();
        panel.show();
        QCOMPARE(panel.stack()->currentWidget(), panel.functionFrame());
        // No hidden page stays behind the functions for Apply to reach.
        QVERIFY(!panel.currentPage());
        QVERIFY(panel.applyButton()->isHidden());
        panel.onApply();
        QCOMPARE(ConfigFixture::busyDialogRuns(), 1);
    }

    // The server's organisation arrives without the device of the chosen node: the panel goes
    // back to its functions with nothing chosen and offers nothing, so no page stays for Apply
    // to write to a device that is gone. A node still there stays chosen.
    void nodeLeavingTheOrganisation_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("gone");
        QTest::newRow("its device removed") << "D1002C02" << "D1002" << true;
        QTest::newRow("another device removed") << "D1001C01" << "D1002" << false;
    }
    void nodeLeavingTheOrganisation()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, removed);
        QFETCH(bool, gone);
        CDeviceConfigPanel panel;
        panel.onDeviceSelected(findIndex(panel.tree()->model(), nodeId));
        QTRY_VERIFY(encodeButtonShown(panel));
        panel.onSelectedFunction(CDeviceConfigPanel::EncodeFunction);
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        QCOMPARE(panel.currentPage(), panel.encodePage());

        const int size = P_Client_GetOrganizationSize();
        QByteArray org(size + 1, '\0');
        QVERIFY(P_Client_GetOrganization(org.data(), size + 1) > 0);
        org.truncate(int(qstrlen(org.constData())));
        const int begin = org.indexOf("<Device id=\"" + removed.toLatin1() + "\"");
        const int end = org.indexOf("</Device>", begin);
        QVERIFY(begin > 0 && end > begin);
        org.remove(begin, end + 9 - begin);
        CorsettControl::pushMessage(1, 8, QByteArray(), org.size(), org);
        QTRY_VERIFY(!CDeviceManager::getDevice(removed));

        QCOMPARE(panel.selectedNodeId(), gone ? QString() : nodeId);
        QCOMPARE(panel.currentPage() == nullptr, gone);
        QCOMPARE(panel.stack()->currentWidget() == panel.functionFrame(), gone);
        QCOMPARE(encodeButtonShown(panel), !gone);
        ModalSeam::clearRequests();
        panel.onApply();
        QCOMPARE(ConfigFixture::busyDialogRuns(), gone ? 0 : 1);
        QVERIFY(ConfigFixture::waitIdle(panel.encodePage()));
        CClient::instance()->updateDeviceInfo(); // the server's organisation again
        QVERIFY(CDeviceManager::getDevice(removed));
    }

    void nodeMenuLoadsOnDemand_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("argument");
        QTest::newRow("department") << "2" << true << "P_Client_GetDepartment" << "000101";
        QTest::newRow("device") << "D1002" << true << "P_Client_GetChannels" << "D1002";
        QTest::newRow("channel") << "D1002C01" << false << "" << "";
    }

    void nodeMenuLoadsOnDemand()
    {
        QFETCH(QString, nodeId);
        QFETCH(bool, menu);
        QFETCH(QString, function);
        QFETCH(QString, argument);
        CDeviceConfigPanel panel;
        const QModelIndex index = findIndex(panel.tree()->model(), nodeId);
        QVERIFY(index.isValid());
        QMenu *m = panel.nodeMenu(index);
        QCOMPARE(m != nullptr, menu);
        if (!m)
            return;
        QCOMPARE(m->actions().size(), 1);
        QCOMPARE(m->actions().first()->text(), QStringLiteral("expand"));
        panel.tree()->setCurrentIndex(index);
        CorsettControl::clearCalls();
        panel.onDeviceTreeTriggered(m->actions().first());
        const auto calls = CorsettControl::calls(function);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.first(), argument);
        QVERIFY(!panel.tree()->isExpanded(index));
    }

private:
    ConfigFixture m_fixture;
    QByteArray m_encoding;
};

QTEST_MAIN(TestDeviceConfigPanel)
#include "tst_deviceconfigpanel.moc"
