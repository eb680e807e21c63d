// The live device tree's context menu against the demo organisation: the entries each row kind
// gets (the talk entry only for the makers and setting that allow it, the names entry only while
// shown), disabled entries on an offline device, and what the chosen entries do: open a device
// or a department (their children loaded while the row stays collapsed), talk, write the names.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cdevicetree.h"
#include "cglobalregistry.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cvideownd.h"
#include "corsett_control.h"
#include "helper_livefixture.h"

namespace {

// What the last menu showed: its visible entries in order ("-" a separator), each with
// "(off)" when disabled and "(on)" when checked; and the entry to choose in the next one.
QStringList g_treeMenuSeen;
QString g_treeMenuChoice;

QAction *answerTreeMenu(QMenu *menu)
{
    g_treeMenuSeen.clear();
    QAction *chosen = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            g_treeMenuSeen << QStringLiteral("-");
            continue;
        }
        if (!a->isVisible())
            continue;
        QString seen = a->text();
        if (!a->isEnabled())
            seen += QStringLiteral("(off)");
        if (a->isChecked())
            seen += QStringLiteral("(on)");
        g_treeMenuSeen << seen;
        if (a->text() == g_treeMenuChoice)
            chosen = a;
    }
    return chosen;
}

// A row the tree is asked to expand while the menu is shown (as a refresh of the organisation
// expands the departments again), then the usual answer.
CDeviceTree *g_expandingTree = nullptr;
QPersistentModelIndex g_expandDuringMenu;
QAction *expandThenAnswer(QMenu *menu)
{
    if (g_expandingTree && g_expandDuringMenu.isValid())
        emit g_expandingTree->Expand(g_expandDuringMenu);
    return answerTreeMenu(menu);
}

// The expected entries, written with the language keys.
QStringList entriesOf(const QStringList &keys)
{
    QStringList out;
    for (const QString &k : keys) {
        if (k == QLatin1String("-")) {
            out << k;
            continue;
        }
        const int mark = k.indexOf(QLatin1Char('('));
        const QString key = mark < 0 ? k : k.left(mark);
        out << langText(key.toLatin1().constData()) + (mark < 0 ? QString() : k.mid(mark));
    }
    return out;
}

} // namespace

class TestDeviceTreeMenu : public QObject
{
    Q_OBJECT

    LiveFixture m_fixture;
    CDeviceTree *m_tree = nullptr;

    QModelIndex rowOf(const QString &id) const
    {
        CNode *node = CDeviceManager::getDevice(id);
        if (!node)
            node = CDeviceManager::getChannel(id);
        if (!node) {
            bool number = false;
            const int department = id.toInt(&number);
            if (number)
                node = CDeviceManager::getDepartment(department);
        }
        if (!node || !node->item(SlotLive))
            return QModelIndex();
        return m_tree->view()->filterProxy()->mapFromSource(node->item(SlotLive)->index());
    }
    // A right click on the row as the view reports it: the row is current first.
    void rightClick(const QString &id, const QString &choose = QString())
    {
        const QModelIndex row = rowOf(id);
        QVERIFY2(row.isValid(), qPrintable(id));
        m_tree->view()->setCurrentIndex(row);
        g_treeMenuChoice = choose.isEmpty() ? QString() : langText(choose.toLatin1().constData());
        g_treeMenuSeen = QStringList{QStringLiteral("no menu")};
        m_tree->onRightClicked(row);
    }

private slots:
    void initTestCase()
    {
        // Makers that may talk: D1001 (0) and the single camera D1004 (6); the others stay 1 and 2.
        const QString demo = m_fixture.copyDemoData();
        QVERIFY(!demo.isEmpty());
        QFile org(demo + "/organization.xml");
        QVERIFY(org.open(QIODevice::ReadOnly));
        QByteArray xml = org.readAll();
        org.close();
        xml.replace("id=\"D1001\" type=\"1\" model=\"MDVR-8\" manufacturer=\"1\"",
                    "id=\"D1001\" type=\"1\" model=\"MDVR-8\" manufacturer=\"0\"");
        xml.replace("id=\"D1004\" type=\"2\" model=\"IPC-1\" manufacturer=\"2\"",
                    "id=\"D1004\" type=\"2\" model=\"IPC-1\" manufacturer=\"6\"");
        QVERIFY(org.open(QIODevice::WriteOnly | QIODevice::Truncate));
        org.write(xml);
        org.close();
        QVERIFY(m_fixture.setUp(demo));
        m_tree = new CDeviceTree;
        m_tree->resize(300, 600);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree));
        CDeviceTree::setMenuRunner(answerTreeMenu);
        QCOMPARE(CDeviceManager::getDevice("D1001")->manufacturer(), 0);
        QVERIFY(CDeviceManager::getDevice("D1004")->isSingleChannel());
    }
    void cleanupTestCase()
    {
        CDeviceTree::setMenuRunner(nullptr);
        delete m_tree;
        m_fixture.tearDown();
    }
    void init()
    {
        LocalSettings &s = CClient::instance()->localSettings();
        s.SupportTalk = true;
        s.ShowChannelName = true;
        for (const char *id : {"D1001", "D1002", "D1004"}) {
            CDeviceManager::getDevice(id)->setStatus(1);
            CDeviceManager::getDevice(id)->talking = false;
        }
        CorsettControl::clearCalls();
    }

    void entries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("talk");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QStringList>("entries");
        const QString open = "Monitor.OpenAll", close = "Monitor.CloseAll", talk = "Video.Talk",
                      names = "Sync channel name", major = "Monitor.Major", sub = "Monitor.Accessory";
        QTest::newRow("department") << "2" << true << true << true
                                    << QStringList{"Monitor.OpenGroup", "Monitor.CloseGroup", names};
        QTest::newRow("department, names not shown") << "2" << true << true << false
                                                     << QStringList{"Monitor.OpenGroup", "Monitor.CloseGroup"};
        QTest::newRow("device of a maker that talks") << "D1001" << true << true << true
                                                      << QStringList{open, close, "-", talk, "-", names};
        QTest::newRow("talk not supported") << "D1001" << true << false << true
                                            << QStringList{open, close, "-", names};
        QTest::newRow("device of another maker") << "D1002" << true << true << true
                                                 << QStringList{open, close, "-", names};
        QTest::newRow("offline device") << "D1001" << false << true << true
                                        << QStringList{open + "(off)", close + "(off)", "-", talk + "(off)", "-", names};
        QTest::newRow("device shown as its channel") << "D1004" << true << true << true
                                                     << QStringList{talk, "-", major, sub, "-", names};
        QTest::newRow("offline device shown as its channel")
            << "D1004" << false << true << false
            << QStringList{talk + "(off)", "-", major + "(off)", sub + "(off)", "-"};
        QTest::newRow("channel") << "D1002C01" << true << true << true << QStringList{major, sub, "-"};
        QTest::newRow("channel of an offline device") << "D1002C01" << false << true << true
                                                      << QStringList{major + "(off)", sub + "(off)", "-"};
    }
    void entries()
    {
        QFETCH(QString, id);
        QFETCH(bool, online);
        QFETCH(bool, talk);
        QFETCH(bool, names);
        QFETCH(QStringList, entries);
        LocalSettings &s = CClient::instance()->localSettings();
        s.SupportTalk = talk;
        s.ShowChannelName = names;
        const QString device = id.startsWith("D") ? id.left(5) : QString();
        if (!device.isEmpty())
            CDeviceManager::getDevice(device)->setStatus(online ? 1 : 0);
        rightClick(id);
        QCOMPARE(g_treeMenuSeen, entriesOf(entries));
        QCOMPARE(m_tree->currentId(), id);
    }

    // The talk entry carries its check mark while the device's talk runs; choosing it starts the
    // talk, and again stops it.
    void talkEntry()
    {
        rightClick("D1001", "Video.Talk");
        QCOMPARE(CorsettControl::calls("P_Client_StartTalk").size(), 1);
        QCOMPARE(CorsettControl::calls("P_Client_StartTalk").first().args.value(0), QStringLiteral("D1001"));
        QVERIFY(CDeviceManager::getDevice("D1001")->talking);
        rightClick("D1001", "Video.Talk");
        QVERIFY(g_treeMenuSeen.contains(langText("Video.Talk") + "(on)"));
        QCOMPARE(CorsettControl::calls("P_Client_StopTalk").size(), 1);
        QVERIFY(!CDeviceManager::getDevice("D1001")->talking);
        rightClick("D1001");
        QVERIFY(g_treeMenuSeen.contains(langText("Video.Talk")));
    }

    // Opening a device or a department: the request goes out, and the row's children are asked
    // for while the row stays collapsed.
    void openEntries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("load");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("device") << "D1002" << "Monitor.OpenAll" << SIGNAL(playDevice(QString))
                                << "P_Client_GetChannels" << "D1002";
        QTest::newRow("department") << "3" << "Monitor.OpenGroup" << SIGNAL(playGroup(QString))
                                    << "P_Client_GetDepartment" << "000102";
    }
    void openEntries()
    {
        QFETCH(QString, id);
        QFETCH(QString, entry);
        QFETCH(QString, signal);
        QFETCH(QString, load);
        QFETCH(QString, loaded);
        CMyFilterTreeView *view = m_tree->view();
        view->collapse(rowOf(id));
        QSignalSpy opened(m_tree, signal.toLatin1().constData());
        rightClick(id, entry);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().at(0).toString(), id);
        QStringList asked;
        for (const CorsettControl::Call &c : CorsettControl::calls(load))
            asked << c.args.value(0);
        QCOMPARE(asked, QStringList{loaded});
        QVERIFY(!view->isExpanded(rowOf(id)));
    }

    // Closing entries name the row; the names entry writes the device's channel names to it.
    // The chosen entry acts on the row the menu was opened for, even when a department was
    // expanded (and its contents asked for) while the menu stood open.
    void menuActsOnItsRow()
    {
        QSignalSpy closedDevice(m_tree, SIGNAL(closeDevice(QString)));
        QSignalSpy played(m_tree, SIGNAL(playChannel(QString,int)));
        g_expandingTree = m_tree;
        g_expandDuringMenu = rowOf("3");
        QVERIFY(g_expandDuringMenu.isValid());
        CDeviceTree::setMenuRunner(expandThenAnswer);
        auto restore = qScopeGuard([] {
            CDeviceTree::setMenuRunner(answerTreeMenu);
            g_expandingTree = nullptr;
            g_expandDuringMenu = QPersistentModelIndex();
        });
        rightClick("D1002", "Monitor.CloseAll");
        rightClick("D1001C02", "Monitor.Accessory");
        QVERIFY(!CorsettControl::calls("P_Client_GetDepartment").isEmpty()); // the expansion ran
        QCOMPARE(closedDevice.count(), 1);
        QCOMPARE(closedDevice.first().at(0).toString(), QStringLiteral("D1002"));
        QCOMPARE(played.count(), 1);
        QCOMPARE(played.first().at(0).toString(), QStringLiteral("D1001C02"));
    }

    // A right click on a device's arrow while a channel of another device is highlighted: the
    // device becomes the highlighted row, its menu is shown, and Close all closes that device.
    void rightClickOnAnArrowActsOnItsRow()
    {
        CMyFilterTreeView *view = m_tree->view();
        const QModelIndex device = rowOf("D1002");
        QVERIFY(device.isValid());
        for (QModelIndex p = device.parent(); p.isValid(); p = p.parent())
            view->QTreeView::expand(p);
        QVERIFY(view->model()->hasChildren(device));
        view->setCurrentIndex(rowOf("D1001C02"));
        view->scrollTo(device);
        const QRect rect = view->visualRect(device);
        const QPoint arrow(rect.left() - view->indentation() / 2, rect.center().y());
        QCOMPARE(view->indexAt(arrow), device);
        QSignalSpy closedDevice(m_tree, SIGNAL(closeDevice(QString)));
        QSignalSpy played(m_tree, SIGNAL(playChannel(QString,int)));
        g_treeMenuChoice = langText("Monitor.CloseAll");
        g_treeMenuSeen = QStringList{QStringLiteral("no menu")};
        const QPoint at = view->viewport()->mapTo(m_tree, arrow);
        QTest::mousePress(m_tree->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(m_tree->windowHandle(), Qt::RightButton, {}, at);
        QCOMPARE(g_treeMenuSeen.value(0), langText("Monitor.OpenAll"));
        QCOMPARE(closedDevice.count(), 1);
        QCOMPARE(closedDevice.first().at(0).toString(), QStringLiteral("D1002"));
        QCOMPARE(played.count(), 0);
        QCOMPARE(view->currentIndex(), device);
    }

    // A right press below the last row, with a device highlighted: no row is under the mouse,
    // so no menu is shown and nothing acts on the highlighted device.
    void rightPressBelowTheRowsOpensNoMenu()
    {
        CMyFilterTreeView *view = m_tree->view();
        view->collapseAll();
        const QModelIndex device = rowOf("D1002");
        QVERIFY(device.isValid());
        for (QModelIndex p = device.parent(); p.isValid(); p = p.parent())
            view->QTreeView::expand(p);
        view->setCurrentIndex(device);
        const QModelIndex highlighted = view->currentIndex();
        QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        while (view->isExpanded(last) && view->model()->rowCount(last) > 0)
            last = view->model()->index(view->model()->rowCount(last) - 1, 0, last);
        const QPoint below(20, view->visualRect(last).bottom() + 10);
        QVERIFY(below.y() < view->viewport()->height());
        QVERIFY(!view->indexAt(below).isValid());
        QSignalSpy closedDevice(m_tree, SIGNAL(closeDevice(QString)));
        g_treeMenuChoice = langText("Monitor.CloseAll");
        g_treeMenuSeen = QStringList{QStringLiteral("no menu")};
        const QPoint at = view->viewport()->mapTo(m_tree, below);
        QTest::mousePress(m_tree->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(m_tree->windowHandle(), Qt::RightButton, {}, at);
        QCOMPARE(g_treeMenuSeen, QStringList{QStringLiteral("no menu")});
        QCOMPARE(closedDevice.count(), 0);
        QCOMPARE(view->currentIndex(), highlighted);
    }

    void closeAndNameEntries()
    {
        QSignalSpy closedDevice(m_tree, SIGNAL(closeDevice(QString)));
        QSignalSpy closedGroup(m_tree, SIGNAL(closeGroup(QString)));
        rightClick("D1002", "Monitor.CloseAll");
        rightClick("3", "Monitor.CloseGroup");
        QCOMPARE(closedDevice.count(), 1);
        QCOMPARE(closedDevice.first().at(0).toString(), QStringLiteral("D1002"));
        QCOMPARE(closedGroup.count(), 1);
        QCOMPARE(closedGroup.first().at(0).toString(), QStringLiteral("3"));
        rightClick("D1002", "Sync channel name");
        const QList<CorsettControl::Call> writes = CorsettControl::calls("P_Client_SetDeviceConfig");
        QCOMPARE(writes.size(), 1);
        QVERIFY2(writes.first().args.contains(QStringLiteral("D1002")), qPrintable(writes.first().args.join(',')));
    }

    // The names entry writes the titles of a device wherever it sits: under the first top-level
    // department or another one, chosen on its own row or on its department's.
    void nameEntryFindsTheDeviceInEveryDepartment_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("device");
        QTest::newRow("device under the first top-level department") << "D1002" << "D1002";
        QTest::newRow("device under another top-level department") << "D9001" << "D9001";
        QTest::newRow("another top-level department") << "9" << "D9001";
    }
    void nameEntryFindsTheDeviceInEveryDepartment()
    {
        QFETCH(QString, row);
        QFETCH(QString, device);
        if (!CDeviceManager::getDevice("D9001")) {
            // A second top-level department with a device of its own, as the server sends it.
            QByteArray annex =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"1\" id=\"1\">\n"
                "  <Department id=\"9\" type=\"0\" name=\"Annex\" coding=\"0002\">\n"
                "    <Device id=\"D9001\" type=\"1\" model=\"MDVR-4\" manufacturer=\"1\" ip=\"10.20.9.1\""
                " title=\"Annex van\" desc=\"\" channel=\"2\" alertout=\"0\" alert=\"0\" port=\"9001\" coding=\"000200\""
                " typeid=\"1\" rights=\"9001:1,2$9002:1,2$9003:1,2\">\n"
                "      <Channel num=\"1\" type=\"0\" id=\"D9001C01\" camera=\"D9001C01\" title=\"Front\"/>\n"
                "      <Channel num=\"2\" type=\"0\" id=\"D9001C02\" camera=\"D9001C02\" title=\"Rear\"/>\n"
                "    </Device>\n  </Department>\n</Organization>\n";
            CClient::instance()->onUpdateOrganization(annex.data(), annex.size());
        }
        QVERIFY(CDeviceManager::getDevice("D9001"));
        QCOMPARE(CClient::instance()->liveTreeModel()->rowCount(), 2);
        QVERIFY(CDeviceManager::getDevice("D1002"));
        CorsettControl::clearCalls();
        rightClick(row, "Sync channel name");
        QVERIFY2(g_treeMenuSeen.contains(langText("Sync channel name")), qPrintable(g_treeMenuSeen.join('|')));
        const QList<CorsettControl::Call> writes = CorsettControl::calls("P_Client_SetDeviceConfig");
        QCOMPARE(writes.size(), 1);
        QVERIFY2(writes.first().args.contains(device), qPrintable(writes.first().args.join(',')));
    }

    void videoOpenedMovesOnlyForTheLiveView_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("live window") << "live";
        QTest::newRow("alarm window") << "alarm";
        QTest::newRow("map pop-up or decoder preview") << "other";
    }
    // A video opened in a window of the live page's grid makes its channel's row current; one
    // opened in another owner's window (an alarm video, a map camera, a decoder preview, all of
    // them records of the registry as a live window's is) leaves the operator's row where it was.
    void videoOpenedMovesOnlyForTheLiveView()
    {
        QFETCH(QString, owner);
        CVideoWnd grid(3);
        grid.Init(0, 4, true);
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &grid);
        static int windows = 0;
        void *hWnd = owner == "live" ? grid.GetWndHandle(0) : reinterpret_cast<void *>(quintptr(0x7100 + ++windows));
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        QVERIFY(hWnd && (owner == "alarm" ? registry->getPopupWndInfo(hWnd) : registry->getPlayWndInfo(hWnd)));
        const QModelIndex before = rowOf("D1002");
        m_tree->view()->setCurrentIndex(before);
        emit CClient::instance()->videoOpened(QStringLiteral("D1001C02"), hWnd);
        QCOMPARE(QPersistentModelIndex(m_tree->view()->currentIndex()),
                 QPersistentModelIndex(owner == "live" ? rowOf("D1001C02") : before));
        emit CClient::instance()->videoClosed(QString(), hWnd);
    }

    // A device going offline and back reopens the videos it showed: the tree keeps the row the
    // operator highlighted, and the folders stay as they were, so a menu acts on that row.
    void reopenLeavesTheRowAndFolders()
    {
        CClient *client = CClient::instance();
        static int windows = 0;
        void *hWnd = reinterpret_cast<void *>(quintptr(0x7200 + ++windows));
        QVERIFY(CGlobalRegistry::instance()->getPlayWndInfo(hWnd));
        QTreeView *view = m_tree->view();
        view->expand(rowOf("D1002"));
        client->onOpenVideo(hWnd, QStringLiteral("D1002C01"), 1, 1, QString());
        QTRY_VERIFY(LiveFixture::framesFlowIn(hWnd));
        view->setCurrentIndex(rowOf("D1001C03"));
        view->collapse(rowOf("D1002"));
        view->expand(rowOf("3"));
        view->collapse(rowOf("3"));
        const int scrolled = view->verticalScrollBar()->value();
        for (bool online : {false, true}) {
            CorsettControl::setDeviceOnline("D1002", online);
            QTRY_COMPARE(CDeviceManager::getDevice("D1002")->status() != 0, online);
        }
        QTRY_COMPARE(LiveFixture::channelIn(hWnd), QStringLiteral("D1002C01"));
        QTRY_VERIFY(LiveFixture::framesFlowIn(hWnd));
        QTest::qWait(50);
        QCOMPARE(view->currentIndex().data(NodeIdRole).toString(), QStringLiteral("D1001C03"));
        QVERIFY(!view->isExpanded(rowOf("D1002")));
        QVERIFY(!view->isExpanded(rowOf("3")));
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QSignalSpy play(m_tree, SIGNAL(playChannel(QString,int)));
        g_treeMenuChoice = langText("Monitor.Major");
        m_tree->onRightClicked(view->currentIndex());
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.first().first().toString(), QStringLiteral("D1001C03"));
        client->onCloseVideo(hWnd);
    }

    // The organisation sent again (the server's device list changed) leaves the top-level
    // folder the operator folded folded, and the highlighted row where the fold put it; a search
    // still opens what it finds.
    void refreshLeavesFoldedFolders()
    {
        CMyFilterTreeView *view = m_tree->view();
        const QPersistentModelIndex top = rowOf("1");
        QVERIFY(view->isExpanded(top));
        view->setCurrentIndex(rowOf("D1001C03"));
        view->collapse(top);
        QCOMPARE(view->currentIndex().data(NodeIdRole).toString(), top.data(NodeIdRole).toString());
        CClient::instance()->updateDeviceInfo();
        QVERIFY(!view->isExpanded(top));
        QCOMPARE(QPersistentModelIndex(view->currentIndex()), top);
        view->searchActived(QString());
        QVERIFY(view->isExpanded(top));
    }
};

QTEST_MAIN(TestDeviceTreeMenu)
#include "tst_devicetreemenu.moc"
