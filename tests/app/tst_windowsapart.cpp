// The logged-in program's windows that stand apart from the page or window they belong to: a
// page's own dialog goes and comes back with its page; a box stands over the window that asked.
#include <QtTest>
#include <QCheckBox>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <functional>
#include <memory>

#include "cclient.h"
#include "ccontralpanel.h"
#include "cdeccofingpanel.h"
#include "cdigichannelcfgpanel.h"
#include "cinitlanguage.h"
#include "cmainwindow.h"
#include "cmaintabbar.h"
#include "corsett_control.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "ctoolpanel.h"
#include "demologin.h"
#include "helper_mainclicks.h"
#include "modalseam.h"
#include "modelrows.h"

using mainclicks::clickOn;
using mainclicks::controlItem;

class TestWindowsApart : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        QVERIFY(clienttest::logInToDemo());
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        ModalSeam::clearRequests();
    }

    // The TV wall page's digital channel dialog, a window of its own, is seen only with its
    // page: another page chosen in the main window takes it away, with its edits, and the
    // page chosen again brings it back as it was left. Closed by the operator, it stays closed.
    void pageDialogGoesWithItsPage_data()
    {
        QTest::addColumn<int>("otherTab");
        QTest::newRow("live page") << 0;
        QTest::newRow("control panel") << 4;
    }
    void pageDialogGoesWithItsPage()
    {
        QFETCH(int, otherTab);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(4);
        clickOn(w, controlItem(w, CContralPanel::TVWallItem));
        CDecCofingPanel *wall = w.controlPanel()->tvWallPanel();
        QVERIFY(wall && wall->isVisible());
        const int wallTab = w.currentTab();
        wall->onShowDigiChlCfg(QStringLiteral("X9001"));
        CDigiChannelCfgPanel *channels = wall->channelDialog();
        QVERIFY(channels && channels->isVisible() && channels->isWindow());
        channels->m_ckbEnable->click();
        QVERIFY(channels->hasUnsavedEdits());

        w.switchPanel(otherTab);
        QVERIFY(!wall->isVisible());
        QVERIFY2(!channels->isVisible(), "the page's dialog stands over another page");

        w.switchPanel(wallTab);
        QVERIFY(wall->isVisible());
        QVERIFY(channels->isVisible());
        QVERIFY(channels->hasUnsavedEdits());

        // Closed on its page, it is not brought back by the page's return.
        channels->hide();
        w.switchPanel(otherTab);
        w.switchPanel(wallTab);
        QVERIFY(wall->isVisible());
        QVERIFY(!channels->isVisible());
    }

    // The TV wall page chosen again in the main window fetches the schemes that could not be
    // fetched when it opened, as its first showing does.
    void pageChosenAgainFetchesWhatItCouldNot()
    {
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(4);
        // The page's fetch as it is made, and again as it first shows.
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
        clickOn(w, controlItem(w, CContralPanel::TVWallItem));
        CDecCofingPanel *wall = w.controlPanel()->tvWallPanel();
        QVERIFY(wall && wall->isVisible());
        const int wallTab = w.currentTab();
        QVERIFY(!CClient::instance()->preProgramRead());

        w.switchPanel(0);
        w.switchPanel(wallTab);
        QVERIFY(wall->isVisible());
        QVERIFY(CClient::instance()->preProgramRead());
    }

    // A box asked with no window named (a notice of the facade, the server's answer, a scheme's
    // upload) stands over the window the operator works in, not in the middle of the screen
    // away from it: the playback window moved apart from the main window and searched there,
    // and the TV wall page's scheme saved in the main window moved aside.
    void boxesStandOverTheWindowThatAsked_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("playback window apart, a search that finds nothing") << "playback";
        QTest::newRow("TV wall page, a scheme saved") << "wall";
    }
    void boxesStandOverTheWindowThatAsked()
    {
        QFETCH(QString, where);
        CMainWindow w;
        w.setGeometry(20, 20, 1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *asker = &w;
        std::function<void()> act;
        if (where == QLatin1String("playback")) {
            emit w.findChild<CMainTabBar *>()->tabChanged(1);
            CPlayBackPanel *panel = w.playbackWindow();
            QVERIFY(panel);
            QTRY_VERIFY(panel->isVisible());
            panel->move(w.pos() + QPoint(600, 300)); // as on a second screen
            asker = panel;
            CPlaybackOption *page = panel->optionPage();
            QAbstractItemModel *tree = page->m_tree->model();
            const QModelIndex channel = clienttest::findRow(tree, QStringLiteral("D1001C01"));
            QVERIFY(channel.isValid());
            tree->setData(channel, Qt::Checked, Qt::CheckStateRole);
            page->onClickTree(channel);
            CorsettControl::scriptResult(QStringLiteral("P_Client_QueryRecordOpen"), -1);
            act = [page] { page->m_btnSearch->click(); };
        } else {
            w.switchPanel(4);
            clickOn(w, controlItem(w, CContralPanel::TVWallItem));
            CDecCofingPanel *wall = w.controlPanel()->tvWallPanel();
            QVERIFY(wall && wall->isVisible());
            act = [wall] {
                wall->m_btnModify->click();
                // An edit the save sends, and tells: the scheme's name.
                QVERIFY(wall->currentProgram());
                wall->currentProgram()->name += QStringLiteral(" 2");
                wall->m_btnSave->click();
            };
        }
        asker->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(asker));
        ModalSeam::clearRequests();
        act();
        const QList<ModalRequest> asked = ModalSeam::requests();
        QVERIFY(!asked.isEmpty());
        for (const ModalRequest &r : asked) {
            QVERIFY2(r.parent && r.parent->window() == asker,
                     qPrintable(QStringLiteral("\"%1\" stands over %2").arg(r.text, r.parent ? r.parent->window()->metaObject()->className() : "nothing")));
            // The box shown for it stands in the middle of that window (the asker named none), as
            // near it as the screen leaves room for.
            std::unique_ptr<QMessageBox> box(ModalSeam::makeMessageBox(r));
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            const QRect room = asker->screen()->availableGeometry();
            const QRect placed = box->frameGeometry();
            const QPoint off = asker->frameGeometry().center() - placed.center();
            const bool nearX = qAbs(off.x()) <= 2 || (off.x() > 0 ? placed.right() >= room.right() - 1 : placed.left() <= room.left() + 1);
            const bool nearY = qAbs(off.y()) <= 2 || (off.y() > 0 ? placed.bottom() >= room.bottom() - 1 : placed.top() <= room.top() + 1);
            QVERIFY2(room.contains(placed) && nearX && nearY,
                     qPrintable(QStringLiteral("\"%1\" at %2,%3, its window's middle at %4,%5")
                                    .arg(r.text).arg(placed.center().x()).arg(placed.center().y())
                                    .arg(asker->frameGeometry().center().x()).arg(asker->frameGeometry().center().y())));
            box->close();
        }
    }
};

QTEST_MAIN(TestWindowsApart)
#include "tst_windowsapart.moc"
