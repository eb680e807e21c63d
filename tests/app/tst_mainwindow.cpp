// The main window offscreen: tabs and pages, the compact mode, the delayed close.
#include <QtTest>
#include <QWindow>
#include <QAction>
#include <QCheckBox>
#include <QStackedLayout>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>

#include "cclient.h"
#include "ccontralpanel.h"
#include "cdevicealarm.h"
#include "cdevicepicture.h"
#include "cdisplaybox.h"
#include "cfloatingframe.h"
#include "cmonitortoolbar.h"
#include "cinitlanguage.h"
#include "cglobalregistry.h"
#include "cmainwindow.h"
#include <QStandardItemModel>
#include "cmaintabbar.h"
#include "cmonitorpanel.h"
#include "cdevicetree.h"
#include "cmyfiltertreeview.h"
#include "cplaybackpanel.h"
#include "cptzctrlpanel.h"
#include "ctitlebar.h"
#include "cptzextendpanel.h"
#include "ccolorcontrolwidget.h"
#include "cvideownd.h"
#include "qsubwidget.h"
#include "sidebar.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "clock.h"
#include "clocalconfigpanel.h"
#include "ctoolpanel.h"
#include "ctourtasklist.h"
#include "ctourtaskmanagepanel.h"
#include "helper_mainclicks.h"
#include "doubleclick.h"
#include "shippedskin.h"
#include "textfit.h"
#include "textroom.h"
#include <QTreeView>
#include <QScrollBar>
#include <QAbstractButton>

class TestMainWindow : public QObject
{
    Q_OBJECT

    platform::ManualClock m_clock;

    // Opens the local settings page from the control panel and clicks "display channel info" on
    // its box, at the left (the row is wider than box and text): an edit that waits for Apply.
    // Null when the page or the edit is not where the operator sees it.
    static CLocalConfigPanel *editLocalSettings(CMainWindow &w, bool before)
    {
        mainclicks::clickOn(w, mainclicks::controlItem(w, CContralPanel::LocalConfigItem));
        CLocalConfigPanel *page = w.controlPanel()->localConfigPanel();
        if (!page || !page->isVisible())
            return nullptr;
        QCheckBox *box = page->m_ckbDisplayChannelInfo;
        mainclicks::clickOn(w, box, QPoint(8, box->height() / 2));
        return box->isChecked() == !before ? page : nullptr;
    }

private slots:
    void initTestCase()
    {
        platform::setClock(&m_clock);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    void cleanupTestCase()
    {
        platform::setClock(nullptr);
    }

    // The device tree's dock widens for a name that arrives with a change of the organisation,
    // up to half as wide again as usual (more at larger fonts): a longer name is scrolled to
    // sideways or cut and shown whole as its row's tip, and the grid keeps its room in the
    // window as it opens.
    void deviceTreeDockFollowsTheOrganisation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a little wider than the dock") << QStringLiteral("Bus 101 Northern Depot City Line 1");
        QTest::newRow("92 characters") << QStringLiteral(
            "Bus 1010 Northern Depot City Line 1 Night Service via the Riverside Interchange and Old Town");
    }
    void deviceTreeDockFollowsTheOrganisation()
    {
        QFETCH(QString, name);
        CMainWindow w;
        QWidget *dock = w.monitorPanel()->deviceTreeDock();
        const int before = dock->minimumWidth();
        QStandardItemModel *tree = CClient::instance()->liveTreeModel();
        auto *row = new QStandardItem(name);
        tree->appendRow(row);
        const auto remove = qScopeGuard([tree, row] { tree->removeRow(row->row()); });
        emit CClient::instance()->expand();
        QVERIFY2(dock->minimumWidth() > before, qPrintable(QString::number(dock->minimumWidth())));
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const int widest = fontScaled(dock, 250 * 3 / 2);
        QVERIFY2(dock->width() <= widest, qPrintable(QStringLiteral("a dock %1 px wide").arg(dock->width())));
        QWidget *grid = w.monitorPanel()->displayBox();
        QVERIFY2(grid->width() >= w.monitorPanel()->width() - widest - 10,
                 qPrintable(QStringLiteral("a grid %1 px wide").arg(grid->width())));

        // The whole name is in reach: whole, or cut at the tree's edge with an ellipsis and shown
        // whole as the row's tip; nothing scrolls sideways.
        QTreeView *view = w.monitorPanel()->deviceTree()->view();
        const QModelIndex index = view->model()->index(view->model()->rowCount() - 1, 0);
        QCOMPARE(index.data().toString(), name);
        view->scrollTo(index);
        QCoreApplication::processEvents();
        QVERIFY2(clienttest::treeNamesFit(view).isEmpty(), qPrintable(clienttest::treeNamesFit(view)));
    }

    void tabsAndPages()
    {
        CMainWindow w;
        QCOMPARE(w.objectName(), QString("MainWindow"));
        QCOMPARE(CGlobalRegistry::findObject("MainWindow"), &w);
        for (int id = 0; id < 4; ++id)
            QVERIFY(w.tabBar()->tab(id));
        QCOMPARE(w.currentTab(), 0);
        QCOMPARE(w.currentPage(), 0);

        // Playback opens as a window over the main one; the tab bar stays on the live tab.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(1);
        QVERIFY(w.playbackWindow()->isVisible());
        QCOMPARE(w.playbackWindow()->geometry(), w.geometry());
        QCOMPARE(w.currentTab(), 0);

        // Added pages get closable tabs from id 5 on.
        auto *page = new QWidget;
        QCOMPARE(w.addPanel(QString(), page), -1);
        const int id = w.addPanel("Extra", page);
        QVERIFY(id >= 4);
        QVERIFY(w.tabBar()->tab(id)->isClosable());
        w.setCurrentPanel(page);
        QCOMPARE(w.currentTab(), 2 + 3);
        QCOMPARE(w.currentPage(), 2);

        w.switchPanel(4);
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(w.controlPanel()->mainRect(), w.geometry());
        QCOMPARE(w.currentTab(), 4);
        w.switchPanel(0);
        QCOMPARE(w.currentPage(), 0);
    }

    // The side bar's PTZ and colour panels, opened on the live grid, are seen only while the
    // window they were opened on is: never over another page or above another window, taken
    // along by the main window's minimise, placed with the bar, and back with the live page.
    void sidePanelsStayWithTheirWindow_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("seen");
        QTest::newRow("control page") << "control" << false;
        QTest::newRow("another page of the grid, whose first window is made active") << "page" << true;
        QTest::newRow("playback window over the main one") << "playback" << true;
        QTest::newRow("pictures window over the main one") << "pictures" << true;
        QTest::newRow("main window minimised") << "minimise" << false;
        QTest::newRow("main window moved") << "move" << true;
        QTest::newRow("another window made active") << "activate" << true;
    }
    void sidePanelsStayWithTheirWindow()
    {
        QFETCH(QString, operation);
        QFETCH(bool, seen);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setGeometry(20, 20, 1400, 860);
        CDisplayBox *box = w.monitorPanel()->displayBox();
        CVideoWnd *grid = box->videoWnd();
        QTRY_VERIFY(grid->GetSubWidget(grid->GetWndHandle(0))->width() > 300);
        SideBar *bar = SideBar::instance();
        QVERIFY(bar);
        CPtzCtrlPanel *ptz = SideBar::ptzPanel();
        CColorControlWidget *color = SideBar::colorPanel();
        QWidget *extension = box->ptzExtendPanel();
        QCOMPARE(ptz->extendPanel(), extension);
        auto closePanels = qScopeGuard([bar] {
            for (QAction *a : bar->barActions())
                a->setChecked(false);
        });
        grid->slot_setActiveWnd(grid->GetWndHandle(0)); // a click on the window
        bar->barActions().at(0)->setChecked(true);
        bar->barActions().at(1)->setChecked(true);

        // Each panel left of where the expanded bar stands on the active window, one row apart,
        // the extension below the PTZ panel, and nothing else of the window over them.
        auto checkPlaced = [&] {
            QSubWidget *surface = grid->GetSubWidget(grid->GetActiveWnd());
            const QPoint barTop = surface->mapToGlobal(QPoint(surface->width() - bar->expandedWidth(), (surface->height() - 120) / 2));
            QCOMPARE(ptz->mapToGlobal(QPoint(ptz->width(), 0)), barTop);
            QCOMPARE(color->mapToGlobal(QPoint(color->width(), 0)), barTop + QPoint(0, 60));
            QCOMPARE(extension->mapToGlobal(QPoint(0, 0)), ptz->mapToGlobal(QPoint(0, ptz->height() - 1)));
            QVERIFY(extension->isVisible());
            // The colour panel, one row lower, may cover the PTZ panel's lower part.
            for (QWidget *panel : {static_cast<QWidget *>(ptz), static_cast<QWidget *>(color)}) {
                QVERIFY2(panel->isVisible(), panel->metaObject()->className());
                QWidget *top = w.childAt(panel->mapTo(&w, QPoint(panel->width() / 2, 10)));
                QVERIFY2(top == panel || panel->isAncestorOf(top), panel->metaObject()->className());
            }
        };
        checkPlaced();

        QWidget *over = nullptr;
        const QPoint before = ptz->mapToGlobal(QPoint(0, 0));
        if (operation == "control") {
            w.switchPanel(4);
        } else if (operation == "page") {
            QVERIFY(grid->GetOrAddWndHandle(4));
            grid->SetCurrentPage(1);
        } else if (operation == "playback") {
            w.switchPanel(1);
            over = w.playbackWindow();
        } else if (operation == "pictures") {
            w.switchPanel(2);
            over = w.pictureWindow();
        } else if (operation == "minimise") {
            w.showMinimized();
        } else if (operation == "move") {
            w.move(w.pos() + QPoint(30, 20));
            QTRY_COMPARE(ptz->mapToGlobal(QPoint(0, 0)), before + QPoint(30, 20));
        } else {
            grid->SetActiveWnd(3, true);
        }
        // Never windows of their own: they stay in the main window, under any window laid over
        // it, and go with its minimise.
        for (QWidget *panel : {static_cast<QWidget *>(ptz), static_cast<QWidget *>(color), extension}) {
            QVERIFY(!panel->isWindow());
            QCOMPARE(panel->window(), &w);
            if (operation != "minimise") // the platform may report it either way
                QCOMPARE(panel->isVisible(), seen);
        }
        if (over)
            QVERIFY(over->isVisible() && over->isWindow());
        if (seen && !over)
            checkPlaced();

        // Back on the live page the panels are where the bar is.
        if (over)
            over->hide();
        w.showNormal();
        w.switchPanel(0);
        grid->SetCurrentPage(0);
        checkPlaced();

        // Closed by their title bar, they stay closed when the page comes back.
        color->titleBar()->closeButton()->click();
        QVERIFY(!bar->barActions().at(1)->isChecked());
        w.switchPanel(4);
        w.switchPanel(0);
        QVERIFY(!color->isVisible());
        QVERIFY(ptz->isVisible());
    }

    void compactMode_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("entered");
        QTest::newRow("9 refused") << 9 << false;
        QTest::newRow("25 refused") << 25 << false;
        QTest::newRow("16") << 16 << true;
        QTest::newRow("4") << 4 << true;
    }
    void compactMode()
    {
        QFETCH(int, windows);
        QFETCH(bool, entered);
        CMainWindow w;
        w.show();
        w.monitorPanel()->displayBox()->changePageNo(windows);
        // Keys do nothing outside the compact mode.
        w.slot_KeyPressEvent(Qt::Key_T);
        QVERIFY(w.titleFrame()->parent() == &w);

        w.slot_convert();
        QCOMPARE(w.isCompactMode(), entered);
        QCOMPARE(w.isVisible(), !entered);
        QCOMPARE(w.tabBar()->isEnabled(), !entered);
        if (!entered)
            return;
        // The floating pieces stand along the edges of the free area of the main window's
        // screen: the title at the top, the tool bar at the bottom, the device tree at the left.
        const QRect area = w.screen()->availableGeometry();
        w.slot_KeyPressEvent(Qt::Key_T);
        QVERIFY(w.titleFrame()->parent() == nullptr);
        QVERIFY(w.titleFrame()->isVisible());
        QCOMPARE(w.titleFrame()->pos(), QPoint(area.left() + (area.width() - w.titleFrame()->width()) / 2, area.top()));
        w.slot_KeyPressEvent(Qt::Key_C);
        QWidget *bar = w.monitorPanel()->displayBox()->toolBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->pos(), QPoint(area.left() + (area.width() - bar->width()) / 2, area.bottom() + 1 - bar->height()));
        w.slot_KeyPressEvent(Qt::Key_D);
        QWidget *tree = w.monitorPanel()->deviceTreeDock();
        QVERIFY(tree->isVisible());
        QCOMPARE(tree->pos(), QPoint(area.left(), area.top() + (area.height() - tree->height()) / 2));
        w.slot_KeyPressEvent(Qt::Key_Escape);
        QVERIFY(!w.isCompactMode());
        QVERIFY(w.isVisible());
        QVERIFY(w.titleFrame()->parent() == &w);
        QVERIFY(w.tabBar()->isEnabled());
    }

    // The picture (2) and alarm record (3) tabs lay their query window over the main window.
    void queryWindowsOverTheMainWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("window");
        QTest::newRow("pictures") << 2 << "DevicePicture";
        QTest::newRow("alarm records") << 3 << "DeviceAlarm";
    }
    void queryWindowsOverTheMainWindow()
    {
        QFETCH(int, tab);
        QFETCH(QString, window);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *query = tab == 2 ? static_cast<QWidget *>(w.pictureWindow()) : w.alarmRecordWindow();
        QVERIFY(query);
        QCOMPARE(query->objectName(), window);
        QVERIFY(query->isWindow());
        QVERIFY(!query->isVisible());
        w.switchPanel(tab);
        QVERIFY(query->isVisible());
        QCOMPARE(query->geometry(), w.geometry());
        QCOMPARE(w.currentTab(), 0);
        // built once: the tab shows the same window again
        query->hide();
        w.switchPanel(tab);
        QCOMPARE(tab == 2 ? static_cast<QWidget *>(w.pictureWindow()) : w.alarmRecordWindow(), query);
        QVERIFY(query->isVisible());
    }

    // The control panel tells the TV wall's opening, then the close: it waits 3 s within 3000 ms
    // of the opening, also after a long uptime (ticks beyond 32 bits).
    void delayedClose_data()
    {
        QTest::addColumn<qint64>("uptime");
        QTest::addColumn<qint64>("sinceTvWall");
        QTest::addColumn<bool>("delayed");
        const qint64 days25 = 25LL * 24 * 3600 * 1000;
        QTest::newRow("never opened") << qint64(10000) << qint64(-1) << false;
        QTest::newRow("2999 ms") << qint64(10000) << qint64(2999) << true;
        QTest::newRow("3000 ms") << qint64(10000) << qint64(3000) << false;
        QTest::newRow("25 days up, 2999 ms") << days25 << qint64(2999) << true;
        QTest::newRow("25 days up, 3000 ms") << days25 << qint64(3000) << false;
        QTest::newRow("50 days up, 0 ms") << 2 * days25 << qint64(0) << true;
        QTest::newRow("at tick 0, 0 ms") << qint64(0) << qint64(0) << true;
    }
    void delayedClose()
    {
        QFETCH(qint64, uptime);
        QFETCH(qint64, sinceTvWall);
        QFETCH(bool, delayed);
        QList<int> slept;
        CMainTitleBar::sleeper = [&slept](int ms) { slept << ms; };
        ModalSeam::clearRequests();

        CMainWindow w;
        w.show();
        m_clock.advance(uptime - m_clock.tickMs());
        if (sinceTvWall >= 0) {
            emit w.controlPanel()->TVWalltime(m_clock.tickMs());
            m_clock.advance(sinceTvWall);
        }
        ModalSeam::clearRequests();
        w.titleBar()->onClose();
        QCOMPARE(w.titleBar()->shutdownDelayed(), delayed);
        QCOMPARE(slept, delayed ? QList<int>{3000} : QList<int>{});
        QCOMPARE(ModalSeam::requests().size(), delayed ? 1 : 0);
        if (delayed)
            QCOMPARE(ModalSeam::requests().first().text,
                     CInitLanguage::instance()->translate("Tip.The system will shut down after 3 seconds!"));
        QVERIFY(!w.isVisible());
    }

    // The local settings page left with an edit, all by mouse at the size the window opens
    // with, by another tab or by the page's close mark: Apply or Discard is asked.
    void localSettingsLeftWithAnEditAsks_data()
    {
        QTest::addColumn<bool>("closeMark");
        QTest::addColumn<int>("answer");
        QTest::newRow("live tab, discard") << false << int(QMessageBox::Discard);
        QTest::newRow("close mark, apply") << true << int(QMessageBox::Apply);
    }
    void localSettingsLeftWithAnEditAsks()
    {
        QFETCH(bool, closeMark);
        QFETCH(int, answer);
        LocalSettings &settings = CClient::instance()->localSettings();
        const bool before = settings.DisplayChannelInfo;
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A click where the operator sees the control: it must be what the window has there.
        auto clickOn = [&w](QWidget *target, QPoint at = QPoint(-1, -1)) { mainclicks::clickOn(w, target, at); };
        clickOn(w.tabBar()->tab(4)->button());
        QCOMPARE(w.currentTab(), 4);
        CLocalConfigPanel *page = editLocalSettings(w, before);
        QVERIFY(page);

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return int(r.buttons.testFlag(QMessageBox::Discard) ? answer : QMessageBox::Ok);
        });
        const auto restore = qScopeGuard([] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        });
        CMainTab *pageTab = nullptr;
        for (int id = 5; id < 20 && !pageTab; ++id)
            if (CMainTab *t = w.tabBar()->tab(id); t && t->button()->text() == CInitLanguage::text("Title.LocalConfig"))
                pageTab = t;
        QVERIFY(pageTab);
        clickOn(closeMark ? static_cast<QWidget *>(pageTab->closeButton()) : w.tabBar()->tab(0)->button());
        QVERIFY(!page->isVisible());
        QTRY_VERIFY(!ModalSeam::requests().isEmpty());
        const ModalRequest asked = ModalSeam::requests().first();
        QCOMPARE(asked.text, CInitLanguage::text("Tip.Local settings not applied"));
        QCOMPARE(asked.buttons, QMessageBox::Apply | QMessageBox::Discard);
        QCOMPARE(settings.DisplayChannelInfo, answer == QMessageBox::Apply ? !before : before);
        // Back on the page, it shows what is stored now.
        w.setCurrentPanel(page);
        QCOMPARE(page->m_ckbDisplayChannelInfo->isChecked(), settings.DisplayChannelInfo);
        settings.DisplayChannelInfo = before;
    }

    // The tour page holding unsaved edits: a switch of pages by their tabs asks nothing (the
    // page and its edits stay); closing its tab tells of them once, with one button, and the
    // page closes whatever the box is answered, its edits kept for when it is opened again.
    void unsavedTourEditsAreToldWhenItsTabCloses_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << int(QMessageBox::Ok);
        QTest::newRow("escape") << int(QMessageBox::Cancel);
    }
    void unsavedTourEditsAreToldWhenItsTabCloses()
    {
        QFETCH(int, answer);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto clickOn = [&w](QWidget *target) { mainclicks::clickOn(w, target); };
        CTourTaskManagePanel *tour = mainclicks::openTourPage(w);
        QVERIFY(tour);
        const int tourTab = w.currentTab();
        // A new task, made as the operator makes one: its list's last row double-clicked.
        CTourTaskList *list = tour->taskList();
        mainclicks::reveal(list);
        const QModelIndex add = list->model()->index(list->topLevelItemCount() - 1, 0);
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           list->viewport()->mapTo(&w, list->visualRect(add).center()));
        QVERIFY(tour->currentTask() && tour->currentTask()->Id() == -1);
        QVERIFY(tour->hasUnsavedWork());

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &) { return answer; });
        const auto restoreAnswers = qScopeGuard([] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        });
        for (int tab : {0, tourTab, 4, tourTab}) {
            clickOn(w.tabBar()->tab(tab)->button());
            QCOMPARE(w.currentTab(), tab);
        }
        QVERIFY(tour->isVisible());
        QCOMPARE(ModalSeam::requests().size(), 0);

        clickOn(w.tabBar()->tab(tourTab)->closeButton());
        QCOMPARE(ModalSeam::requests().size(), 1);
        const ModalRequest told = ModalSeam::requests().first();
        QCOMPARE(told.text, CInitLanguage::text("Tip.There are unsaved touring configurations"));
        QCOMPARE(told.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(w.currentTab(), 4);
        QVERIFY(!tour->isVisible());
        QVERIFY(w.tabBar()->tab(tourTab)->isHidden());
        QVERIFY(tour->hasUnsavedWork());
        clickOn(mainclicks::controlItem(w, CContralPanel::TourItem));
        QVERIFY(tour->isVisible());
        QVERIFY(tour->hasUnsavedWork());
        QCOMPARE(ModalSeam::requests().size(), 1);
    }

    // A double-click on an item of the control panel opens its page once: the page lies where
    // the item was before the second press, and nothing of it takes that press or its release.
    void doubleClickOnAControlItemOpensItsPage_data()
    {
        QTest::addColumn<int>("item");
        QTest::newRow("alarm settings") << int(CContralPanel::AlarmItem);
        QTest::newRow("tours") << int(CContralPanel::TourItem);
        QTest::newRow("local settings") << int(CContralPanel::LocalConfigItem);
    }
    void doubleClickOnAControlItemOpensItsPage()
    {
        QFETCH(int, item);
        CMainWindow w;
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(4);
        QWidget *target = mainclicks::controlItem(w, item);
        QVERIFY(target && target->isVisible());
        // The double-click through the window, the widgets of the page that has come watched
        // between its two clicks.
        struct Taken : QObject
        {
            QStringList widgets;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (o->isWidgetType()
                    && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick
                        || e->type() == QEvent::MouseButtonRelease))
                    widgets << QStringLiteral("%1 %2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
                return false;
            }
        } taken;
        bool opened = false;
        clienttest::doubleClickAt(target, target->rect().center(), [&] {
            opened = w.currentTab() != 4;
            for (QWidget *widget : w.findChildren<QWidget *>())
                widget->installEventFilter(&taken);
        });
        QVERIFY(opened);
        QVERIFY2(taken.widgets.isEmpty(), qPrintable(taken.widgets.join(QStringLiteral(", "))));
    }

    // A double-click on the compact-mode button switches the view once: the second click no
    // longer switches it back, or acts on what came in the button's place.
    void doubleClickOnTheCompactButtonSwitchesOnce_data()
    {
        QTest::addColumn<bool>("compact"); // the view the double-click starts from
        QTest::newRow("full view to compact") << false;
        QTest::newRow("compact view to full") << true;
    }
    void doubleClickOnTheCompactButtonSwitchesOnce()
    {
        QFETCH(bool, compact);
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.monitorPanel()->displayBox()->changePageNo(4);
        QToolButton *button = w.titleBar()->convertButton();
        button->show();
        if (compact) {
            w.slot_convert();
            QVERIFY(w.isCompactMode());
        }
        QSignalSpy switched(w.titleBar(), &CMainTitleBar::sig_convert);
        clienttest::doubleClickAt(button, button->rect().center());
        QCOMPARE(switched.size(), 1);
        QCOMPARE(w.isCompactMode(), !compact);
        if (w.isCompactMode())
            w.slot_convert();
    }

    // The playback, pictures and alarms windows open over the main window in its place, their
    // close marks over the main window's. A double-click on one's close mark closes that window
    // only: the second press, which lands on the main window's close mark once the first has
    // hidden the window, does not end the program.
    void doubleClickOnAWindowsCloseLeavesTheMainWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("playback") << 1;
        QTest::newRow("pictures") << 2;
        QTest::newRow("alarms") << 3;
    }
    void doubleClickOnAWindowsCloseLeavesTheMainWindow()
    {
        QFETCH(int, tab);
        CMainWindow w;
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.switchPanel(tab);
        QWidget *over = tab == 1 ? static_cast<QWidget *>(w.playbackWindow())
                                 : tab == 2 ? static_cast<QWidget *>(w.pictureWindow())
                                            : static_cast<QWidget *>(w.alarmRecordWindow());
        QVERIFY(QTest::qWaitForWindowExposed(over));
        CLogoTitle *bar = tab == 1 ? w.playbackWindow()->titleBar()
                                   : tab == 2 ? w.pictureWindow()->titleBar() : w.alarmRecordWindow()->titleBar();
        QToolButton *mark = bar->closeButton();
        QToolButton *mainMark = w.titleBar()->closeButton();
        const QRect both = QRect(mark->mapToGlobal(QPoint()), mark->size())
                               .intersected(QRect(mainMark->mapToGlobal(QPoint()), mainMark->size()));
        QVERIFY2(!both.isEmpty(), "the close marks no longer lie over each other");
        ModalSeam::clearRequests();
        clienttest::doubleClickThroughWindows(mark, mark->mapFromGlobal(both.center()));
        QVERIFY(!over->isVisible());
        QVERIFY2(w.isVisible(), "the second press closed the main window");
        QCOMPARE(ModalSeam::requests().size(), 0);
    }

    // A double-click on a page tab's close mark closes that page only. The tab beside it takes
    // the closed tab's place before the second press: its close mark where the tabs are as wide,
    // else its button; neither acts, and the control panel stays in view.
    void doubleClickOnATabsCloseMarkClosesOnePage_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("tabs as wide: close mark on close mark") << "Tours" << "Alarms";
        QTest::newRow("a wider tab beside: close mark on its button") << "Tours" << "Local settings of this computer";
    }
    void doubleClickOnATabsCloseMarkClosesOnePage()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        CMainWindow w;
        w.resize(1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *firstPage = new QWidget;
        auto *secondPage = new QWidget;
        const int firstTab = w.addPanel(first, firstPage);
        const int secondTab = w.addPanel(second, secondPage);
        w.setCurrentPanel(secondPage);
        QCoreApplication::processEvents();
        CMainTab *closing = w.tabBar()->tab(firstTab);
        CMainTab *beside = w.tabBar()->tab(secondTab);
        QVERIFY(closing->isVisible() && beside->isVisible());
        QCOMPARE(beside->x(), closing->x() + closing->width());

        QToolButton *mark = closing->closeButton();
        clienttest::doubleClickAt(mark, mark->rect().center());
        QVERIFY(closing->isHidden());
        QVERIFY2(beside->isVisible(), "the second press closed the tab that took the closed one's place");
        QCOMPARE(beside->x(), closing->x());
        QCOMPARE(w.currentTab(), 4);
        QVERIFY(w.controlPanel()->isVisible());
    }

    // Quitting by the title bar's close mark, clicked where the operator sees it, while the
    // local settings page holds an edit: Apply, Discard or Cancel is asked first. Cancel keeps
    // the program and the edit; the other two end the program with the settings as answered.
    void quitWithLocalSettingsEditAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("apply") << int(QMessageBox::Apply);
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }
    void quitWithLocalSettingsEditAsks()
    {
        QFETCH(int, answer);
        LocalSettings &settings = CClient::instance()->localSettings();
        const bool before = settings.DisplayChannelInfo;
        const auto restoreSetting = qScopeGuard([&] { settings.DisplayChannelInfo = before; });
        CMainTitleBar::sleeper = [](int) {};
        CMainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto clickOn = [&w](QWidget *target, QPoint at = QPoint(-1, -1)) { mainclicks::clickOn(w, target, at); };
        w.switchPanel(4);
        CLocalConfigPanel *page = editLocalSettings(w, before);
        QVERIFY(page);

        ModalSeam::clearRequests();
        ModalSeam::setAnswerer([answer](const ModalRequest &r) {
            return int(r.buttons.testFlag(QMessageBox::Discard) ? answer : QMessageBox::Ok);
        });
        const auto restoreAnswers = qScopeGuard([] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        });
        clickOn(w.titleBar()->closeButton());
        QVERIFY(!ModalSeam::requests().isEmpty());
        const ModalRequest asked = ModalSeam::requests().first();
        QCOMPARE(asked.text, CInitLanguage::text("Tip.Local settings not applied"));
        QCOMPARE(asked.buttons, QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel);
        const bool stays = answer == QMessageBox::Cancel;
        QCOMPARE(w.isVisible(), stays);
        QCOMPARE(settings.DisplayChannelInfo, answer == QMessageBox::Apply ? !before : before);
        if (stays) {
            QVERIFY(page->isVisible());
            QCOMPARE(page->m_ckbDisplayChannelInfo->isChecked(), !before);
            // Asked again at the next close; discarded, the program ends.
            ModalSeam::setAnswerer([](const ModalRequest &r) {
                return int(r.buttons.testFlag(QMessageBox::Discard) ? QMessageBox::Discard : QMessageBox::Ok);
            });
            clickOn(w.titleBar()->closeButton());
            QVERIFY(!w.isVisible());
            QCOMPARE(settings.DisplayChannelInfo, before);
        }
    }

    // A maximised main window dragged by any part that drags it is restored first, as a drag of
    // its title bar is, and moves at its normal size under the cursor: never full-size off the
    // screen.
    void maximisedWindowDraggedIsRestoredFirst_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("title bar") << "title bar";
        QTest::newRow("tab row") << "tab row";
        QTest::newRow("logo") << "logo";
    }
    void maximisedWindowDraggedIsRestoredFirst()
    {
        QFETCH(QString, part);
        // The shipped skin, whose logo the window shows.
        QVERIFY(clienttest::applyShippedSkin());
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        CMainWindow w;
        w.setGeometry(100, 80, 1100, 750);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize normal = w.size();
        w.titleBar()->maxButton()->click();
        QVERIFY(w.titleBar()->isMaximized());
        const QRect full = w.geometry();
        QVERIFY(full.size() != normal);
        QWidget *by = w.titleBar();
        QPoint at(20, w.titleBar()->height() / 2);
        if (part == "tab row") {
            // Right of the last tab, where the row shows no tab.
            at = QPoint(w.tabBar()->width() - 10, w.tabBar()->height() / 2);
            QWidget *under = w.tabBar()->childAt(at);
            QVERIFY(!under || !qobject_cast<QAbstractButton *>(under));
            by = under ? under : w.tabBar();
            at = by->mapFrom(w.tabBar(), at);
        } else if (part == "logo") {
            const QList<CMainLogo *> logos = w.findChildren<CMainLogo *>();
            QVERIFY(!logos.isEmpty());
            by = logos.first();
            at = by->rect().center();
        }
        const QPoint press = by->mapToGlobal(at);
        const QPoint way(150, 60);
        const auto send = [by](QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons) {
            QMouseEvent e(type, by->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(by, &e);
        };
        send(QEvent::MouseButtonPress, press, Qt::LeftButton);
        send(QEvent::MouseMove, press + way / 2, Qt::LeftButton);
        send(QEvent::MouseMove, press + way, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, press + way, Qt::NoButton);
        QCOMPARE(w.size(), normal);
        QVERIFY(!w.titleBar()->isMaximized());
        QVERIFY(!w.titleBar()->maxButton()->isChecked());
        // Restored under the cursor: the same share of its width left of it, the same height
        // above it, as where it was held.
        const QPoint held = press - full.topLeft();
        const QPoint expected = press + way - QPoint(held.x() * normal.width() / full.width(), held.y());
        QVERIFY2((w.pos() - expected).manhattanLength() <= 1,
                 qPrintable(QString("at %1,%2, not %3,%4 (held at %5,%6 of %7 wide, %8 when restored)")
                                .arg(w.x()).arg(w.y()).arg(expected.x()).arg(expected.y()).arg(held.x())
                                .arg(held.y()).arg(full.width()).arg(normal.width())));
    }

    void tabBarRules()
    {
        QWidget window;
        CMainTabBar bar(&window);
        QSignalSpy changed(&bar, &CMainTabBar::tabChanged);
        QCOMPARE(bar.addTab("A"), 0);
        QCOMPARE(bar.addTab("B", false, 7), 7);
        QCOMPARE(bar.addTab("C"), 1);              // explicit ids leave the counter alone
        QCOMPARE(bar.addTab("D", true, 7), 7);     // existing id: no second tab, old text kept
        QCOMPARE(bar.tab(7)->button()->text(), QString("B"));
        const int closable = bar.addTab("E", true);
        bar.tab(closable)->onClosed();
        QVERIFY(bar.tab(closable)->isHidden());
        QCOMPARE(changed.takeFirst().at(0).toInt(), 4);
        bar.setCurrentIndex(closable);             // a closed tab comes back
        QVERIFY(!bar.tab(closable)->isHidden());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
