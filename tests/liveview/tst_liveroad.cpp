// The operator's road through the live page against the SDK stand-in: the tree opens channels
// in the real grid's active window, devices fill free windows, closing stops the streams,
// stream states reach the windows, and the stream follows the split count and maximising.
#include <QAbstractButton>
#include <QBrush>
#include <QApplication>
#include <QButtonGroup>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cdevicetree.h"
#include "cdisplaybox.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "filterwidget.h"
#include "cmonitorpanel.h"
#include "cmonitortoolbar.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnoticebar.h"
#include "crollingframe.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "corsett.h"
#include "clock.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "cvideowindow.h"
#include "cparalletabbar.h"
#include "helper_livefixture.h"
#include "modalseam.h"
#include "monitorplanrunner.h"
#include "qsubwidget.h"

namespace {

// A tour whose first window shows one channel, opened and closed as the tour library's runner
// does (open type 4).
class RoadTour : public MonitorPlanRunner
{
public:
    RoadTour(void *hWnd, const QString &channelId) : m_hWnd(hWnd), m_channelId(channelId) {}
    void setTask(const MonitorTask &, bool) override {}
    void start() override { CClient::instance()->onOpenVideo(m_hWnd, m_channelId, 1, 4, QString()); }
    void stop() override { CClient::instance()->onCloseVideo(m_hWnd); }
    void setPaused(bool, bool) override {}
    bool isPaused() const override { return false; }

private:
    void *m_hWnd;
    QString m_channelId;
};

// The tree's menu answered with one entry, by its text.
QString g_roadTreeEntry;
QAction *roadTreeEntry(QMenu *menu)
{
    for (QAction *a : menu->actions())
        if (a->text() == g_roadTreeEntry && a->isEnabled())
            return a;
    return nullptr;
}

// A window's menu answered with the item of one data value.
int g_roadWindowItem = -1;
QAction *roadWindowItem(QMenu *menu)
{
    for (QAction *a : menu->actions())
        if (!a->menu() && !a->isSeparator() && a->data().toInt() == g_roadWindowItem)
            return a;
    return nullptr;
}

} // namespace

class TestLiveRoad : public QObject
{
    Q_OBJECT

    LiveFixture m_fixture;
    CMonitorPanel *m_panel = nullptr;
    CVideoWnd *grid() const { return m_panel->displayBox()->videoWnd(); }
    CDisplayBox *box() const { return m_panel->displayBox(); }

    QModelIndex rowOf(CNode *node) const
    {
        return m_panel->deviceTree()->view()->filterProxy()->mapFromSource(node->item(SlotLive)->index());
    }
    // The node's row in the live tree, its parents expanded and scrolled to.
    QModelIndex shownRow(CNode *node) const
    {
        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        const QModelIndex row = rowOf(node);
        for (QModelIndex p = row.parent(); p.isValid(); p = p.parent())
            view->QTreeView::expand(p);
        view->scrollTo(row);
        return row;
    }
    // The live tree's row of a node by its id, searched through every row the model holds.
    QModelIndex treeRow(const QString &id, const QModelIndex &parent = QModelIndex()) const
    {
        const QAbstractItemModel *model = m_panel->deviceTree()->view()->filterProxy()->sourceModel();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex row = model->index(r, 0, parent);
            if (row.data(NodeIdRole).toString() == id)
                return row;
            const QModelIndex below = treeRow(id, row);
            if (below.isValid())
                return below;
        }
        return QModelIndex();
    }
    // A device by its id, or else a department by its number.
    static CNode *deviceOrDepartment(const QString &row)
    {
        CNode *node = CDeviceManager::getDevice(row);
        return node ? node : CDeviceManager::getDepartment(row.toInt());
    }
    int streamOf(void *hWnd) const
    {
        CPlayWndInfo *rec = CGlobalRegistry::instance()->m_liveWnds.value(hWnd);
        return rec ? rec->m_nStream : 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        m_panel = new CMonitorPanel;
        m_panel->resize(1000, 700);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    }
    void cleanupTestCase()
    {
        CClient::instance()->onCloseVideoAll();
        delete m_panel;
        m_fixture.tearDown();
    }
    void init()
    {
        LocalSettings &s = CClient::instance()->localSettings();
        s.UseAccessory = false;
        s.SingleMulty = false;
        CClient::instance()->onCloseVideoAll();
        QTRY_VERIFY(LiveFixture::streamingWindows().isEmpty());
        box()->changePageNo(4);
        grid()->SetActiveWnd(0, false);
        CorsettControl::clearCalls();
    }

    void registryNames()
    {
        QCOMPARE(CGlobalRegistry::findObject("Display"), box());
        QCOMPARE(CGlobalRegistry::findObject("DisplayBox"), grid());
        QCOMPARE(CGlobalRegistry::findObject("MonitorWnd"), grid()->GetPage(0));
        QCOMPARE(CGlobalRegistry::instance()->m_liveSplitCount, 4);
    }

    void doubleClickOpensInTheActiveWindow()
    {
        CChannel *ch = CDeviceManager::getChannel("D1001C03");
        QVERIFY(ch);
        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        view->setCurrentSourceIndex(ch->item(SlotLive)->index());
        const QModelIndex row = rowOf(ch);
        view->scrollTo(row);
        QSignalSpy play(m_panel->deviceTree(), SIGNAL(playChannel(QString,int)));
        void *h0 = grid()->GetActiveWnd();
        QCOMPARE(grid()->GetActiveIndex(), 0);
        // As a person double-clicks: press and release, then the double click and its release.
        const QPoint at = view->visualRect(row).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.first().at(0).toString(), QStringLiteral("D1001C03"));
        QCOMPARE(play.first().at(1).toInt(), 1);
        // the stand-in was asked for that channel in that window on the main stream
        const QList<CorsettControl::Call> opens = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens.first().args.at(1), QStringLiteral("1"));
        QCOMPARE(LiveFixture::channelIn(h0), QStringLiteral("D1001C03"));
        QCOMPARE(streamOf(h0), 1);
        // the next window is active, and the frames reach the window
        QCOMPARE(grid()->GetActiveIndex(), 1);
        QTRY_VERIFY(!CorsettControl::streams().isEmpty() && CorsettControl::streams().first().framesDrawn > 0);
        // the tree followed the opened channel
        QCOMPARE(view->currentIndex(), row);
    }

    void doubleClickStream_data()
    {
        QTest::addColumn<bool>("accessory");
        QTest::addColumn<bool>("singleMulty");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("stream");
        QTest::newRow("default") << false << false << 4 << 1;
        QTest::newRow("sub stream setting") << true << false << 4 << 2;
        QTest::newRow("single/multi, one window") << true << true << 1 << 1;
        QTest::newRow("single/multi, four windows") << true << true << 4 << 2;
    }
    void doubleClickStream()
    {
        QFETCH(bool, accessory);
        QFETCH(bool, singleMulty);
        QFETCH(int, split);
        QFETCH(int, stream);
        LocalSettings &s = CClient::instance()->localSettings();
        s.UseAccessory = accessory;
        s.SingleMulty = singleMulty;
        CGlobalRegistry::instance()->m_liveSplitCount = split;
        CDeviceTree *tree = m_panel->deviceTree();
        QSignalSpy play(tree, SIGNAL(playChannel(QString,int)));
        tree->onDoubleClicked(rowOf(CDeviceManager::getChannel("D1002C01")));
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.first().at(1).toInt(), stream);
        // other kinds open nothing
        tree->onDoubleClicked(rowOf(CDeviceManager::getDevice("D1002")));
        tree->onDoubleClicked(rowOf(CDeviceManager::getDepartment(2)));
        QCOMPARE(play.count(), 1);
        // the menu's sub stream is always 2
        tree->onMenuTriggered(1);
        QCOMPARE(play.last().at(1).toInt(), 2);
        CGlobalRegistry::instance()->m_liveSplitCount = 4;
    }

    void emptyIdOrMonitorPlanOpensNothing()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *h = grid()->GetActiveWnd();
        grid()->SetWndMessage(h, "old");
        box()->onOpenVideo(QString(), 1);
        QVERIFY(grid()->GetSubWidget(h)->messageText().isEmpty());
        reg->m_planState = 1;
        box()->onOpenVideo("D1001C01", 1);
        reg->m_planState = 0;
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QCOMPARE(grid()->GetActiveWnd(), h);
    }

    // A running tour holds the live windows: the tree's "Open all" of a device or of a
    // department leaves its windows to it, as a channel's double click does; once the tour has
    // stopped, the same entry opens the channels.
    void tourKeepsItsWindowsFromTheTreeMenu_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("entry");
        QTest::newRow("device") << "D1003" << "Monitor.OpenAll";
        QTest::newRow("department") << "1" << "Monitor.OpenGroup";
    }
    void tourKeepsItsWindowsFromTheTreeMenu()
    {
        QFETCH(QString, row);
        QFETCH(QString, entry);
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *w0 = grid()->GetWndHandle(0);
        RoadTour tour(w0, QStringLiteral("D1001C01"));
        MonitorPlanRunner::install(&tour);
        CDeviceTree::setMenuRunner(roadTreeEntry);
        g_roadTreeEntry = CInitLanguage::text(entry.toLatin1().constData());
        const auto back = qScopeGuard([&] {
            if (reg->m_planState == 1)
                client->onMonitorPlan(0);
            MonitorPlanRunner::install(nullptr);
            CDeviceTree::setMenuRunner(nullptr);
            client->onCloseVideoAll();
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
        });
        const QByteArray scheme = "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" "
                                  "name=\"Yard\"/></Tasks></MonitorScheme>";
        QCOMPARE(P_Client_SetServerDocument(1, scheme.constData(), scheme.size()), 0);
        client->loadMonitorProject();
        client->onMonitorPlan(0);
        QCOMPARE(reg->m_planState, 1);
        QCOMPARE(LiveFixture::channelIn(w0), QStringLiteral("D1001C01"));

        CDeviceTree *tree = m_panel->deviceTree();
        CMyFilterTreeView *view = tree->view();
        CNode *node = deviceOrDepartment(row);
        QVERIFY(node);
        const QModelIndex index = shownRow(node);
        const auto rightClick = [&] {
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
        };
        QSignalSpy asked(tree, row == QLatin1String("1") ? SIGNAL(playGroup(QString)) : SIGNAL(playDevice(QString)));
        CorsettControl::clearCalls();
        rightClick();
        QCOMPARE(asked.count(), 1);
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QCOMPARE(LiveFixture::channelIn(w0), QStringLiteral("D1001C01"));
        for (int i = 1; i < 4; ++i)
            QVERIFY2(LiveFixture::channelIn(grid()->GetWndHandle(i)).isEmpty(), qPrintable(QString::number(i)));

        client->onMonitorPlan(0); // stops it
        QCOMPARE(reg->m_planState, 0);
        rightClick();
        QCOMPARE(asked.count(), 2);
        QVERIFY(!CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QVERIFY(!LiveFixture::channelIn(grid()->GetWndHandle(0)).isEmpty());
    }

    // A window the operator closed shows its old channel again, opened by a tour: that is a new
    // opening, and the tree's row follows it as for any other channel (only a reopen of what the
    // window still shows, its device back, leaves the row alone). Closed by the window's menu,
    // by its "Close all windows", or by the tree's "Close all" of its device.
    void rowFollowsAChannelOpenedAgainInItsClosedWindow_data()
    {
        QTest::addColumn<int>("windowItem"); // the window menu's item, or 0: the tree's entry
        QTest::newRow("window menu: close") << 1;
        QTest::newRow("window menu: close all windows") << 2;
        QTest::newRow("tree: close all of the device") << 0;
    }
    void rowFollowsAChannelOpenedAgainInItsClosedWindow()
    {
        QFETCH(int, windowItem);
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        void *w0 = grid()->GetWndHandle(0);
        RoadTour tour(w0, QStringLiteral("D1001C01"));
        MonitorPlanRunner::install(&tour);
        const auto back = qScopeGuard([&] {
            if (reg->m_planState == 1)
                client->onMonitorPlan(0);
            MonitorPlanRunner::install(nullptr);
            CDeviceTree::setMenuRunner(nullptr);
            CDisplayBox::setMenuRunner(nullptr);
        });
        const auto shown = [&](const char *id) { return shownRow(CDeviceManager::getChannel(id)); };

        // The operator opens the channel in window 0 with a double click, and closes the window.
        const QModelIndex first = shown("D1001C01");
        // As a person double-clicks: press and release, then the double click and its release.
        const QPoint at = view->visualRect(first).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(LiveFixture::channelIn(w0), QStringLiteral("D1001C01"));
        QCOMPARE(view->currentIndex(), first);
        if (windowItem) {
            CDisplayBox::setMenuRunner(roadWindowItem);
            g_roadWindowItem = windowItem;
            QSubWidget *surface = grid()->GetSubWidget(w0);
            QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        } else {
            CDeviceTree::setMenuRunner(roadTreeEntry);
            g_roadTreeEntry = CInitLanguage::text("Monitor.CloseAll");
            const QModelIndex device = rowOf(CDeviceManager::getDevice("D1001"));
            view->scrollTo(device);
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(device).center());
        }
        QTRY_VERIFY(LiveFixture::channelIn(w0).isEmpty());

        // Another row is chosen; then a tour shows the same channel in that window.
        const QModelIndex other = shown("D1002C01");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(other).center());
        QCOMPARE(view->currentIndex(), other);
        const QByteArray scheme = "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" "
                                  "name=\"Yard\"/></Tasks></MonitorScheme>";
        QCOMPARE(P_Client_SetServerDocument(1, scheme.constData(), scheme.size()), 0);
        client->loadMonitorProject();
        client->onMonitorPlan(0);
        QCOMPARE(LiveFixture::channelIn(w0), QStringLiteral("D1001C01"));
        QCOMPARE(view->currentIndex().data(NodeIdRole).toString(), QStringLiteral("D1001C01"));
    }

    void deviceFillsFreeWindows()
    {
        CClient *client = CClient::instance();
        void *w0 = grid()->GetWndHandle(0);
        void *w2 = grid()->GetWndHandle(2);
        client->onOpenVideo(w0, "D1001C01", 1, 1, QString());
        client->onOpenVideo(w2, "D1001C02", 1, 1, QString());
        void *active = grid()->GetActiveWnd();
        box()->onPlayDevice("D1003"); // four channels
        QCOMPARE(grid()->GetPageCount(), 2);
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(1)), QStringLiteral("D1003C01"));
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(3)), QStringLiteral("D1003C02"));
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(4)), QStringLiteral("D1003C03"));
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(5)), QStringLiteral("D1003C04"));
        QCOMPARE(LiveFixture::streamingWindows().size(), 6);
        QCOMPARE(grid()->GetActiveWnd(), active);
        // an offline device or an unknown id opens nothing
        CorsettControl::clearCalls();
        box()->onPlayDevice("D2003");
        box()->onPlayDevice("NoSuchDevice");
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());

        // closing the device closes exactly its windows
        QSignalSpy closed(client, SIGNAL(videoClosed(QString,void*)));
        box()->onCloseDevice("D1003");
        QCOMPARE(closed.count(), 4);
        QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 4);
        QCOMPARE(LiveFixture::streamingChannels().size(), 2);
        // closing a channel closes its window
        box()->onCloseVideo(w2);
        QCOMPARE(LiveFixture::streamingChannels(), QStringList{"D1001C01"});
        grid()->SetCurrentPage(1);
        grid()->onCloseTab();
    }

    // Every window plays: a device's or a department's channels find no window. What the
    // operator watches stays (the last window is not opened again and again), and one notice,
    // not one per channel, says that channels were left unopened. At a split that does not
    // divide the grid's maximum of 256 (9 windows: 28 pages hold 252), no page past it is
    // added for them.
    void everyWindowBusyOpensNothing_data()
    {
        QTest::addColumn<bool>("department");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("windows"); // the most the grid takes at that split
        QTest::newRow("device") << false << 4 << 256;
        QTest::newRow("department") << true << 4 << 256;
        QTest::newRow("device, 9 windows") << false << 9 << 252;
        QTest::newRow("department, 9 windows") << true << 9 << 252;
    }
    void everyWindowBusyOpensNothing()
    {
        QFETCH(bool, department);
        QFETCH(int, split);
        QFETCH(int, windows);
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        // Every window but the last plays as its record says; the last plays a demo channel.
        QList<CPlayWndInfo *> taken;
        const auto back = qScopeGuard([&] {
            for (CPlayWndInfo *rec : qAsConst(taken))
                rec->m_nPlayHandle = 0;
            client->onCloseVideoAll();
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
            box()->changePageNo(4);
        });
        box()->changePageNo(split);
        for (int i = 0; i < windows - 1; ++i) {
            CPlayWndInfo *rec = reg->getPlayWndInfo(grid()->GetOrAddWndHandle(i));
            QVERIFY(rec && !rec->m_nPlayHandle);
            rec->m_nPlayHandle = 100000 + i;
            taken << rec;
        }
        void *last = grid()->GetOrAddWndHandle(windows - 1);
        QVERIFY(last);
        client->onOpenVideo(last, "D1001C01", 1, 1, QString());
        QCOMPARE(LiveFixture::channelIn(last), QStringLiteral("D1001C01"));
        CorsettControl::clearCalls();
        QSignalSpy notices(client, SIGNAL(sysLog(int,QString)));
        const int linesBefore = box()->noticeBar()->rollingFrame()->lines().size();
        if (department)
            box()->onPlayDepart("1");
        else
            box()->onPlayDevice("D1003"); // four channels
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
        QCOMPARE(LiveFixture::channelIn(last), QStringLiteral("D1001C01"));
        QCOMPARE(grid()->GetWndCount(), windows);
        const QString text = CInitLanguage::text("Tip.Every window is busy");
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(1).toString(), text);
        const QStringList lines = box()->noticeBar()->rollingFrame()->lines();
        QCOMPARE(lines.size(), linesBefore + 1);
        QVERIFY2(lines.last().endsWith(text), qPrintable(lines.last()));
        // A device that fits opens without a notice once windows are free again.
        for (CPlayWndInfo *rec : qAsConst(taken))
            rec->m_nPlayHandle = 0;
        taken.clear();
        box()->onPlayDevice("D1003");
        QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 4);
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(0)), QStringLiteral("D1003C01"));
        QCOMPARE(notices.count(), 1);
    }

    void departmentOpensSubDepartmentsFirst()
    {
        box()->onPlayDepart("0");
        box()->onPlayDepart("north");
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        box()->onPlayDepart("1");
        const QList<CorsettControl::Call> opens = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
        QVERIFY(opens.size() > 8);
        // sub-department 2 (D1001...) before 3 (D2...), windows numbered on
        QCOMPARE(opens.first().args.at(0), QStringLiteral("D1001C01"));
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(0)), QStringLiteral("D1001C01"));
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(8)), QStringLiteral("D1002C01"));
        box()->onCloseDepart("1");
        QTRY_VERIFY(LiveFixture::streamingWindows().isEmpty());
        while (grid()->GetPageCount() > 1) {
            grid()->SetCurrentPage(grid()->GetPageCount() - 1);
            grid()->onCloseTab();
        }
    }

    // The tree's "Open all" of a device or of a department whose first channel has no live-view
    // right: while that channel's box stands, the organisation comes again without the channel's
    // device. The walk reads none of the nodes the new organisation freed: the other channels
    // open, one box is told, and the device's row is gone.
    void openAllWhileTheOrganisationComesAgain_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("device"); // the device of the channel refused, sent away
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("device") << "D1003" << "Monitor.OpenAll" << "D1003"
                                << QStringList{"D1003C02", "D1003C03", "D1003C04"};
        QTest::newRow("department") << "2" << "Monitor.OpenGroup" << "D1001"
                                    << QStringList{"D1001C02", "D1001C08", "D1002C01", "D1003C01"};
    }
    void openAllWhileTheOrganisationComesAgain()
    {
        QFETCH(QString, row);
        QFETCH(QString, entry);
        QFETCH(QString, device);
        QFETCH(QStringList, opened);
        CClient *client = CClient::instance();
        QByteArray whole(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(whole.data(), whole.size()) > 0);
        whole.truncate(int(qstrlen(whole.constData())));
        QByteArray without = whole;
        const int start = without.indexOf("<Device id=\"" + device.toLatin1() + "\"");
        const int end = without.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        QVERIFY(start > 0 && end > start);
        without.remove(start, end - start);
        QStringList boxes;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            boxes << r.text;
            // The server sends the organisation again without the device while the box stands:
            // after the organisations the walk asked for (a department or a device expanded),
            // as the server answers in turn.
            if (boxes.size() == 1) {
                CorsettControl::pushMessage(P_CLIENT_MSG_ORGANIZATION, P_CLIENT_ORG_DOCUMENT, QByteArray(),
                                            without.size(), without);
                QTest::qWaitFor([&] { return !CDeviceManager::getDevice(device); }, 30000);
            }
            return int(QMessageBox::Ok);
        });
        CDeviceTree::setMenuRunner(roadTreeEntry);
        g_roadTreeEntry = CInitLanguage::text(entry.toLatin1().constData());
        const auto back = qScopeGuard([&] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            CDeviceTree::setMenuRunner(nullptr);
            client->onCloseVideoAll();
            if (!CDeviceManager::getDevice(device))
                client->onUpdateOrganization(whole.data(), whole.size());
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
        });

        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        CNode *node = deviceOrDepartment(row);
        QVERIFY(node);
        const QModelIndex index = shownRow(node);
        QVERIFY(treeRow(device).isValid());
        CorsettControl::clearCalls();
        // The first channel asked about is refused its right.
        CorsettControl::scriptResult("P_Client_CheckDeviceRight", 0);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());

        QTRY_COMPARE(boxes, QStringList{CInitLanguage::text("Tip.No realplay right")});
        // The operator sees the device gone from the organisation and from the tree.
        QTRY_VERIFY(!CDeviceManager::getDevice(device));
        QTRY_VERIFY(!treeRow(device).isValid());
        QStringList asked;
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_ConnectRealPlay_V2"))
            asked << c.args.value(0);
        for (const QString &channel : opened)
            QVERIFY2(asked.contains(channel), qPrintable(asked.join(' ')));
        QVERIFY(!asked.contains(device + "C01"));
        QStringList once = asked;
        once.removeDuplicates();
        QCOMPARE(asked, once);
        for (const QString &channel : asked)
            QVERIFY2(LiveFixture::streamingChannels().contains(channel), qPrintable(channel));
    }

    // The operator types into the tree's search box while a tour's step opens a channel that
    // the filter shows: the tree's row follows the channel, and the keys typed go on into the
    // search box.
    void programOpenLeavesTheSearchBoxItsKeys()
    {
        CDeviceTree *tree = m_panel->deviceTree();
        QLineEdit *edit = tree->searchBox()->lineEdit();
        const auto back = qScopeGuard([tree] {
            tree->searchBox()->reset();
            CClient::instance()->onCloseVideoAll();
        });
        CClient::instance()->loadChannels(QStringLiteral("D1001"));
        CChannel *front = CDeviceManager::getChannel(QStringLiteral("D1001C01"));
        QVERIFY(front && front->item(SlotLive));
        m_panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_panel));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QTest::keyClicks(QApplication::focusWidget(), "Fro");
        QTRY_VERIFY(rowOf(front).isValid());
        CClient::instance()->onOpenVideo(grid()->GetWndHandle(1), QStringLiteral("D1001C01"), 1, 4, QString());
        QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(1)), QStringLiteral("D1001C01"));
        QCOMPARE(tree->view()->currentIndex(), rowOf(front));
        QTest::keyClicks(QApplication::focusWidget(), "nt");
        QCOMPARE(edit->text(), QStringLiteral("Front"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
    }

    void statesAndErrorsReachTheWindow()
    {
        void *h = grid()->GetActiveWnd();
        box()->onOpenVideo("D1003C01", 1);
        CPlayWndInfo *rec = CGlobalRegistry::instance()->m_liveWnds.value(h);
        QVERIFY(rec && rec->m_nPlayHandle > 0);
        QSubWidget *surface = grid()->GetSubWidget(h);
        // The stand-in walks the stream through its own opening states first: the states pushed
        // below must come after all of them.
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        // A playing window shows no state text over its picture.
        QTRY_VERIFY(surface->messageText().isEmpty());
        QCoreApplication::processEvents();
        CorsettControl::pushMessage(8, 4, QByteArray(), rec->m_nPlayHandle, QByteArray());
        QTRY_COMPARE(surface->messageText(), CInitLanguage::instance()->translate("Waiting data"));
        CorsettControl::pushMessage(8, -114, QByteArray(), rec->m_nPlayHandle, QByteArray());
        QTRY_COMPARE(surface->messageText(), CInitLanguage::instance()->translate("Tip.DeviceOffLine."));
        // the record's own reconnect texts arrive through its link to "Display"
        emit rec->wndMessage(h, QStringLiteral("Reconnect 3"));
        QCOMPARE(surface->messageText(), QStringLiteral("Reconnect 3"));
        // closed during its reconnect countdown, the window lets go of the stream it lost
        QTRY_COMPARE(rec->m_nState, 5);
        CClient::instance()->onCloseVideo(h);
        QTRY_VERIFY(surface->messageText().isEmpty());
        QVERIFY(LiveFixture::channelIn(h).isEmpty());
    }

    // A tour window whose channel does not open says why on the window; a channel that opens
    // there afterwards clears it.
    void tourWindowTellsAFailedOpen()
    {
        CClient *client = CClient::instance();
        void *h = grid()->GetWndHandle(2);
        QSubWidget *surface = grid()->GetSubWidget(h);
        client->openMonitorWndVideo(2, QStringLiteral("D2003C01"), 1, 4); // its device is offline
        QCOMPARE(surface->messageText(),
                 CInitLanguage::instance()->translate("Tip.DeviceOffLine.") + QStringLiteral(" (-114)"));
        client->openMonitorWndVideo(2, QStringLiteral("D1001C03"), 1, 4);
        QCOMPARE(LiveFixture::channelIn(h), QStringLiteral("D1001C03"));
        QCOMPARE(surface->messageText(), QString());
    }

    // A device goes offline and comes back: its window plays again with no text over the
    // picture, also after the offline watch has seen the window open again. The live page's
    // window, and the web map's video window (open type 5), whose stream states are not shown.
    void deviceBackLeavesNoTextOverThePicture_data()
    {
        QTest::addColumn<bool>("map");
        QTest::newRow("live page") << false;
        QTest::newRow("web map's video window") << true;
    }
    void deviceBackLeavesNoTextOverThePicture()
    {
        QFETCH(bool, map);
        platform::ManualClock clock;
        platform::setClock(&clock);
        QScopedPointer<CDisplayBox> mapBox;
        auto restore = qScopeGuard([&mapBox] {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            platform::setClock(nullptr);
            if (mapBox)
                CClient::instance()->onCloseVideo(mapBox->videoWnd()->GetActiveWnd());
        });
        const QString channel = QStringLiteral("D1002C01");
        CVideoWnd *shown = grid();
        void *h = grid()->GetActiveWnd();
        if (map) {
            mapBox.reset(new CDisplayBox(nullptr, true));
            mapBox->resize(640, 480);
            mapBox->show();
            QVERIFY(QTest::qWaitForWindowExposed(mapBox.data()));
            shown = mapBox->videoWnd();
            h = shown->GetActiveWnd();
            CClient::instance()->onOpenVideo(h, channel, 1, 5, QString());
        } else {
            box()->onOpenVideo(channel, 1);
        }
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        CPlayWndInfo *rec = CGlobalRegistry::instance()->m_liveWnds.value(h);
        QVERIFY(rec);
        QSubWidget *surface = shown->GetSubWidget(h);

        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        QTRY_VERIFY(rec->isOfflineWatching());
        clock.advance(1500);
        QTRY_COMPARE(surface->messageText(),
                     CInitLanguage::instance()->translate("Device offline, waiting start up"));

        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QTRY_VERIFY(LiveFixture::channelIn(h) == channel && LiveFixture::framesFlowIn(h));
        QTRY_VERIFY(surface->messageText().isEmpty());
        clock.advance(1500); // the watch's next look finds the window playing
        QTRY_VERIFY(!rec->isOfflineWatching());
        QCoreApplication::processEvents();
        QCOMPARE(surface->messageText(), QString());
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());
    }

    // The cruise list of the PTZ panels is the active window's camera's: a stream opened in
    // another window, as a plan or a reconnect opens it, does not replace it.
    void cruiseListStaysWithTheActiveWindow()
    {
        const QString front = QStringLiteral("D1001C01"); // cruise "1"
        const QString door = QStringLiteral("D1001C02");
        CClient *client = CClient::instance();
        client->ptzCommand(door, 19, 1, 3, 5); // the door camera gets cruise "2"
        auto dropIt = qScopeGuard([client, door] { client->ptzCommand(door, 21, 1, 0, 0); });
        QStandardItemModel *cruises = client->cruiseModel();
        const auto listed = [cruises] {
            QStringList out;
            for (int r = 0; r < cruises->rowCount(); ++r)
                out << cruises->item(r)->text();
            return out;
        };
        void *h0 = grid()->GetWndHandle(0);
        void *h2 = grid()->GetWndHandle(2);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo(front, 1);
        grid()->SetActiveWnd(0, true);
        QCOMPARE(listed(), QStringList{"1"});
        client->onOpenVideo(h2, door, 1, 1, QString());
        QCOMPARE(LiveFixture::channelIn(h2), door);
        QCOMPARE(listed(), QStringList{"1"});
        // activating the door's window shows its cruises
        grid()->SetActiveWnd(2, true);
        QCOMPARE(listed(), QStringList{"2"});
        QCOMPARE(LiveFixture::channelIn(h0), front);
    }

    void streamFollowsTheSplitCount()
    {
        CClient::instance()->localSettings().SingleMulty = true;
        box()->changePageNo(1);
        void *h0 = grid()->GetWndHandle(0);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo("D1001C05", 1);
        QCOMPARE(streamOf(h0), 1);
        box()->changePageNo(4);
        QCOMPARE(streamOf(h0), 2);
        QCOMPARE(LiveFixture::channelIn(h0), QStringLiteral("D1001C05"));
        box()->changePageNo(1);
        QCOMPARE(streamOf(h0), 1);
        // without the rule no stream changes
        CClient::instance()->localSettings().SingleMulty = false;
        box()->changePageNo(4);
        QCOMPARE(streamOf(h0), 1);
        // out of range counts change nothing; 64 works
        box()->changePageNo(0);
        box()->changePageNo(65);
        QCOMPARE(grid()->GetPageWndCount(0), 4);
        box()->changePageNo(64);
        QCOMPARE(grid()->GetPageWndCount(0), 64);
        box()->changePageNo(4);
    }

    // A split that no longer shows the active window makes window 0 active for everyone: the
    // PTZ and colour paths follow it, not the window that left.
    void shrinkingTheSplitMovesTheActiveWindow()
    {
        void *h0 = grid()->GetWndHandle(0);
        void *h3 = grid()->GetWndHandle(3);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo("D1001C05", 1);
        grid()->SetActiveWnd(3, true);
        box()->onOpenVideo("D1001C06", 1);
        grid()->SetActiveWnd(3, true);
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h3);
        box()->changePageNo(1);
        QCOMPARE(grid()->GetActiveWnd(), h0);
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h0);
        CorsettControl::clearCalls();
        box()->onPTZCommand(0, 1);
        const QList<CorsettControl::Call> ptz = CorsettControl::calls("P_Client_PtzControl");
        QCOMPARE(ptz.size(), 1);
        QCOMPARE(ptz.first().args.value(0), QStringLiteral("D1001C05"));
        box()->onPTZCommand(0, 0);
    }

    void maximisingSwitchesToTheMainStream()
    {
        CClient::instance()->localSettings().SingleMulty = true;
        void *h1 = grid()->GetWndHandle(1);
        grid()->SetActiveWnd(1, false);
        box()->onOpenVideo("D1001C06", 2);
        QCOMPARE(streamOf(h1), 2);
        grid()->slot_dbWndClick(h1);
        QCOMPARE(streamOf(h1), 1);
        grid()->slot_dbWndClick(h1);
        QCOMPARE(streamOf(h1), 2);
        QVERIFY(CGlobalRegistry::instance()->m_liveWnds.value(h1)->m_listSameChannel.isEmpty());
    }

    // One channel in windows 0 and 1 of page 0: every stream change of the single/multi rule
    // leaves both playing the channel on the new stream, whichever page each window is on.
    void everyWindowOfTheChannelFollowsTheStream_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("split of another page to one and back to four") << "split";
        QTest::newRow("maximise and restore") << "maximise";
    }
    void everyWindowOfTheChannelFollowsTheStream()
    {
        QFETCH(QString, change);
        LocalSettings &s = CClient::instance()->localSettings();
        s.SingleMulty = true;
        const QString channel = QStringLiteral("D1001C05");
        void *h0 = grid()->GetWndHandle(0);
        void *h1 = grid()->GetWndHandle(1);
        grid()->SetActiveWnd(0, false);
        const int stream = change == "split" ? 1 : 2;
        box()->onOpenVideo(channel, stream);
        box()->onOpenVideo(channel, stream);
        const auto both = [&](int wanted) {
            return LiveFixture::channelIn(h0) == channel && LiveFixture::channelIn(h1) == channel
                   && streamOf(h0) == wanted && streamOf(h1) == wanted;
        };
        QVERIFY(both(stream));
        if (change == "split") {
            // a second page, shown, goes to one window and back to four
            auto closeSecond = qScopeGuard([this] {
                while (grid()->GetPageCount() > 1) {
                    grid()->tabBar()->tab(1)->click();
                    grid()->tabBar()->closeButton()->click();
                }
            });
            QVERIFY(grid()->GetOrAddWndHandle(4));
            QCOMPARE(grid()->GetPageCount(), 2);
            grid()->tabBar()->tab(1)->click();
            QCOMPARE(grid()->GetCurrentPage(), 1);
            box()->changePageNo(1);
            QVERIFY(both(1));
            box()->changePageNo(4);
            QVERIFY(both(2));
        } else {
            grid()->slot_dbWndClick(h0);
            QVERIFY(both(1));
            grid()->slot_dbWndClick(h0);
            QVERIFY(both(2));
        }
    }

    // The box switches a channel to the other stream: every window of the channel is opened
    // again as its owner's, with what it did. An alarm video keeps its type and stay, a live
    // window records on (in a new file).
    void switchedWindowsKeepWhatTheyDid_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("the other stream opened in another window") << "open";
        QTest::newRow("maximise and restore") << "maximise";
    }
    void switchedWindowsKeepWhatTheyDid()
    {
        QFETCH(QString, change);
        CClient *client = CClient::instance();
        QTemporaryDir records;
        client->localSettings().RecordPath = records.path();
        client->localSettings().SingleMulty = true;
        const QString channel = QStringLiteral("D1001C05");
        void *h0 = grid()->GetWndHandle(0);
        void *h1 = grid()->GetWndHandle(1);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo(channel, 2);
        box()->onOpenVideo(channel, 2);
        QWidget alarmWindow;
        alarmWindow.resize(160, 120);
        alarmWindow.show(); // a hidden alarm window is not reopened
        void *alarm = reinterpret_cast<void *>(alarmWindow.winId());
        const auto closeAlarm = qScopeGuard([client, alarm] { client->onCloseVideo(alarm); });
        client->onOpenVideo(alarm, channel, 2, 3, QString());
        CPlayWndInfo *alarmRecord = CGlobalRegistry::instance()->getPopupWndInfo(alarm);
        QCOMPARE(alarmRecord->m_nState, 1);
        alarmRecord->m_nOpenTime = 1000;
        alarmRecord->m_nStayTime = 30;
        CPlayWndInfo *recording = CGlobalRegistry::instance()->m_liveWnds.value(h1);
        QTRY_VERIFY(LiveFixture::framesFlowIn(h1));
        client->onStartLocalRecord(h1);
        QVERIFY(recording->m_bRecording);
        const QString firstFile = recording->m_strRecordFile;

        if (change == "open") {
            grid()->SetActiveWnd(2, false);
            box()->onOpenVideo(channel, 1);
        } else {
            grid()->slot_dbWndClick(h0);
        }
        QCOMPARE(LiveFixture::channelIn(h1), channel);
        QCOMPARE(streamOf(h1), 1);
        QVERIFY(recording->m_bRecording);
        QVERIFY(recording->m_strRecordFile != firstFile);
        QCOMPARE(LiveFixture::channelIn(alarm), channel);
        QCOMPARE(alarmRecord->m_nStream, 1);
        QCOMPARE(alarmRecord->m_nOpenType, 3);
        QCOMPARE(alarmRecord->m_nOpenTime, 1000);
        QCOMPARE(alarmRecord->m_nStayTime, 30);
        if (change == "maximise") {
            grid()->slot_dbWndClick(h0);
            QCOMPARE(streamOf(h1), 2);
            QVERIFY(recording->m_bRecording);
            QCOMPARE(alarmRecord->m_nOpenType, 3);
            QCOMPARE(alarmRecord->m_nStayTime, 30);
        }
        client->onStopLocalRecord(h1);
    }

    // A window that waits for its offline device is in use: a device or department opened from
    // the tree leaves it alone, and a split or maximise of the single/multi rule moves it to the
    // stream it will play. At the return it plays its channel again, recording as before.
    void waitingWindowIsInUse_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("a device opened from the tree") << "device" << 4 << 1 << 1;
        QTest::newRow("a department opened from the tree") << "department" << 4 << 1 << 1;
        QTest::newRow("split from one window to four") << "split" << 1 << 1 << 2;
        QTest::newRow("maximised") << "maximise" << 4 << 2 << 1;
        QTest::newRow("maximised and restored") << "maximise and restore" << 4 << 2 << 2;
        QTest::newRow("the same channel opened again in it") << "again" << 4 << 1 << 1;
    }
    void waitingWindowIsInUse()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, split);
        QFETCH(int, before);
        QFETCH(int, after);
        CClient *client = CClient::instance();
        QTemporaryDir records;
        client->localSettings().RecordPath = records.path();
        client->localSettings().SingleMulty = meanwhile.startsWith("split") || meanwhile.startsWith("maximise");
        auto restore = qScopeGuard([this] {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            CClient::instance()->onCloseVideoAll();
            box()->changePageNo(4);
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
        });
        box()->changePageNo(split);
        const QString channel = QStringLiteral("D1002C01");
        void *h0 = grid()->GetWndHandle(0);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo(channel, before);
        CPlayWndInfo *rec = CGlobalRegistry::instance()->m_liveWnds.value(h0);
        QTRY_VERIFY(LiveFixture::framesFlowIn(h0));
        QCOMPARE(streamOf(h0), before);
        client->onStartLocalRecord(h0);
        QVERIFY(rec->m_bRecording);
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        QTRY_VERIFY(rec->isOfflineWatching());
        // The window says it waits, and goes on saying so: an empty window looks free.
        QTRY_VERIFY(!grid()->GetSubWidget(h0)->messageText().isEmpty());
        const QString waiting = grid()->GetSubWidget(h0)->messageText();

        if (meanwhile == "device") {
            box()->onPlayDevice(QStringLiteral("D1003"));
            QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(1)), QStringLiteral("D1003C01"));
        } else if (meanwhile == "department") {
            box()->onPlayDepart(QStringLiteral("1"));
            QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(1)), QStringLiteral("D1001C01"));
        } else if (meanwhile == "split") {
            box()->changePageNo(4);
        } else if (meanwhile == "again") {
            grid()->SetActiveWnd(0, false);
            box()->onOpenVideo(channel, before);
        } else {
            grid()->slot_dbWndClick(h0);
            if (meanwhile == "maximise and restore")
                grid()->slot_dbWndClick(h0);
        }
        QVERIFY(rec->isOfflineWatching());
        QCOMPARE(rec->m_nPlayHandle, 0);
        QVERIFY(LiveFixture::channelIn(h0).isEmpty());
        QCOMPARE(grid()->GetSubWidget(h0)->messageText(), waiting);

        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QTRY_VERIFY(LiveFixture::channelIn(h0) == channel && rec->m_nState == 1);
        QCOMPARE(streamOf(h0), after);
        QCOMPARE(rec->m_nOpenType, 1);
        QVERIFY(rec->m_bRecording);
        client->onStopLocalRecord(h0);
    }

    // A maximised window gives way to the whole grid at any split button, the one of the count
    // the grid already shows included; the windows of its channel get their stream back.
    void splitButtonRestoresAMaximisedWindow_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("the current count") << 4;
        QTest::newRow("another count") << 9;
    }
    void splitButtonRestoresAMaximisedWindow()
    {
        QFETCH(int, count);
        CClient::instance()->localSettings().SingleMulty = true;
        const QString channel = QStringLiteral("D1001C05");
        void *h0 = grid()->GetWndHandle(0);
        void *h1 = grid()->GetWndHandle(1);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo(channel, 2);
        box()->onOpenVideo(channel, 2);
        grid()->slot_dbWndClick(h0);
        CVideoWindow *page = grid()->GetCurrentPageWidget();
        QCOMPARE(page->showMode(), 2);
        QCOMPARE(streamOf(h0), 1);
        QAbstractButton *button = box()->toolBar()->splitGroup()->button(count);
        QVERIFY(button);
        button->click();
        QCOMPARE(page->showMode(), 0);
        QCOMPARE(grid()->GetPageWndCount(grid()->GetCurrentPage()), count);
        for (int i = 0; i < count; ++i)
            QVERIFY2(!page->windowAt(i)->isHidden(), qPrintable(QString::number(i)));
        QCOMPARE(LiveFixture::channelIn(h0), channel);
        QCOMPARE(LiveFixture::channelIn(h1), channel);
        QCOMPARE(streamOf(h0), 2);
        QCOMPARE(streamOf(h1), 2);
        QVERIFY(CGlobalRegistry::instance()->m_liveWnds.value(h0)->m_listSameChannel.isEmpty());
    }

    // While window 0 is maximised the operator closes it, or puts another channel into window
    // 1: restoring gives back the stream only to what still shows the channel, and forgets.
    void restoreReopensWhatStillShowsTheChannel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("maximised window closed") << "close";
        QTest::newRow("other window given another channel") << "replace";
    }
    void restoreReopensWhatStillShowsTheChannel()
    {
        QFETCH(QString, change);
        CClient *client = CClient::instance();
        client->localSettings().SingleMulty = true;
        const QString channel = QStringLiteral("D1001C05");
        const QString other = QStringLiteral("D1001C06");
        void *h0 = grid()->GetWndHandle(0);
        void *h1 = grid()->GetWndHandle(1);
        grid()->SetActiveWnd(0, false);
        box()->onOpenVideo(channel, 2);
        box()->onOpenVideo(channel, 2);
        grid()->slot_dbWndClick(h0);
        QCOMPARE(streamOf(h0), 1);
        if (change == "close")
            client->onCloseVideo(h0);
        else
            client->onOpenVideo(h1, other, 1, 1, QString());
        grid()->slot_dbWndClick(h0);
        if (change == "close") {
            QVERIFY(LiveFixture::channelIn(h0).isEmpty());
            QCOMPARE(LiveFixture::channelIn(h1), channel);
            QCOMPARE(streamOf(h1), 2);
        } else {
            QCOMPARE(LiveFixture::channelIn(h0), channel);
            QCOMPARE(streamOf(h0), 2);
            QCOMPARE(LiveFixture::channelIn(h1), other);
            QCOMPARE(streamOf(h1), 1);
        }
        QVERIFY(CGlobalRegistry::instance()->m_liveWnds.value(h0)->m_listSameChannel.isEmpty());
    }

    void activeIndexBeyondTheSplitGoesToWindowZero()
    {
        box()->changePageNo(9);
        grid()->SetActiveWnd(5, false);
        QSignalSpy active(grid(), SIGNAL(sig_activeWnd(void*)));
        box()->changePageNo(4);
        QCOMPARE(grid()->GetActiveIndex(), 0);
        QCOMPARE(active.count(), 0);
    }

    // On a later page, a split count that keeps the active window shown keeps it active; one
    // that hides it makes the first window of that page active: the next channel opens where
    // the operator looks, never in a window of another page.
    void splitOnALaterPageKeepsTheActiveWindowThere_data()
    {
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("activeInPage");
        QTest::addColumn<int>("expectedInPage");
        QTest::newRow("same count") << 4 << 2 << 2;
        QTest::newRow("one window") << 1 << 2 << 0;
        QTest::newRow("more windows") << 9 << 3 << 3;
    }
    void splitOnALaterPageKeepsTheActiveWindowThere()
    {
        QFETCH(int, split);
        QFETCH(int, activeInPage);
        QFETCH(int, expectedInPage);
        LocalSettings &s = CClient::instance()->localSettings();
        s.MultiPage = true;
        auto restore = qScopeGuard([this, &s] {
            s.MultiPage = false;
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
        });
        box()->changePageNo(4);
        grid()->SetActiveWnd(3, false);
        grid()->ActiveNext(); // page 1 is made and shown
        QCOMPARE(grid()->GetCurrentPage(), 1);
        CVideoWindow *page = grid()->GetPage(1);
        grid()->slot_setActiveWnd(page->windowAt(activeInPage)->wndHandle());
        box()->changePageNo(split);
        QCOMPARE(grid()->GetCurrentPage(), 1);
        void *active = grid()->GetActiveWnd();
        QCOMPARE(active, page->windowAt(expectedInPage)->wndHandle());
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, active);
        box()->onOpenVideo(QStringLiteral("D1001C02"), 1);
        QCOMPARE(LiveFixture::channelIn(active), QStringLiteral("D1001C02"));
        QVERIFY(LiveFixture::channelIn(grid()->GetWndHandle(0)).isEmpty());
    }

    // A channel of an online device is idle from the load on, and its video closing in any way
    // brings it back to idle, as the live tree shows it: never to the offline state.
    void closedChannelIsIdleAgain_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("another channel opened into its window") << "replace";
        QTest::newRow("its window closed") << "close";
        QTest::newRow("all closed") << "all";
        QTest::newRow("its page closed") << "page";
    }
    void closedChannelIsIdleAgain()
    {
        QFETCH(QString, way);
        const QString front = QStringLiteral("D1001C03"); // Bus 101 / Cabin front
        const QString rear = QStringLiteral("D1001C04");
        CChannel *channel = CDeviceManager::getChannel(front);
        QVERIFY(channel && channel->getDevice()->status() == 1);
        const DeviceMaps &maps = DeviceMaps::instance();
        const qint64 idle = maps.icon(KindChannel, 0).cacheKey();
        const qint64 playing = maps.icon(KindChannel, 1).cacheKey();
        QVERIFY(idle != playing && idle != maps.icon(KindChannel, 2).cacheKey());
        auto treeIcon = [this, channel] {
            return rowOf(channel).data(Qt::DecorationRole).value<QIcon>().cacheKey();
        };
        auto treeGrey = [this, channel] {
            const QVariant v = rowOf(channel).data(Qt::ForegroundRole);
            return v.isValid() && v.value<QBrush>().color() == offlineTextColor();
        };
        QCOMPARE(channel->status(), 1);
        QCOMPARE(treeIcon(), idle);
        QVERIFY(!treeGrey());

        LocalSettings &s = CClient::instance()->localSettings();
        s.MultiPage = way == "page";
        auto restore = qScopeGuard([&s] { s.MultiPage = false; });
        box()->changePageNo(1);
        void *first = grid()->GetActiveWnd();
        if (way == "page") {
            box()->onOpenVideo(rear, 1); // the next window is on a new page
            QCOMPARE(grid()->GetPageCount(), 2);
        }
        void *shown = grid()->GetActiveWnd();
        box()->onOpenVideo(front, 1);
        QTRY_VERIFY(LiveFixture::framesFlowIn(shown));
        QCOMPARE(LiveFixture::channelIn(shown), front);
        QCOMPARE(channel->status(), 2);
        QCOMPARE(treeIcon(), playing);

        if (way == "replace") {
            QCOMPARE(grid()->GetActiveWnd(), first);
            box()->onOpenVideo(rear, 1);
            QCOMPARE(LiveFixture::channelIn(first), rear);
        } else if (way == "close") {
            box()->onCloseVideo(shown);
        } else if (way == "all") {
            box()->onCloseAll();
        } else {
            int page = -1;
            int index = -1;
            grid()->GetWndPosition(shown, &page, &index);
            QVERIFY(page > 0);
            const int pages = grid()->GetPageCount();
            grid()->tabBar()->tab(page)->click();
            grid()->tabBar()->closeButton()->click();
            QCOMPARE(grid()->GetPageCount(), pages - 1);
        }
        QVERIFY(!LiveFixture::streamingChannels().contains(front));
        QCOMPARE(channel->status(), 1);
        QCOMPARE(treeIcon(), idle);
        QVERIFY(!treeGrey());
        QVERIFY(CClient::instance()->isOnline(front));
    }

    // A device the server moves to another department keeps the windows that play its
    // channels: its row shows they play, and "Close all" on it or "Close group" on its new
    // department closes them.
    void movedDeviceKeepsItsWindows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Close all on the device") << "D1002" << "Monitor.CloseAll";
        QTest::newRow("Close group on its new department") << "3" << "Monitor.CloseGroup";
    }
    void movedDeviceKeepsItsWindows()
    {
        QFETCH(QString, row);
        QFETCH(QString, entry);
        QByteArray before(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(before.data(), before.size()) > 0);
        before.truncate(int(qstrlen(before.constData())));
        // D1002 leaves North Fleet (2) for 南区车队 (3).
        QByteArray moved = before;
        const int start = moved.indexOf("<Device id=\"D1002\"");
        const int end = moved.indexOf("</Device>", start) + int(qstrlen("</Device>"));
        QVERIFY(start > 0 && end > start);
        const QByteArray device = moved.mid(start, end - start);
        moved.remove(start, end - start);
        const int into = moved.indexOf(">", moved.indexOf("<Department id=\"3\"")) + 1;
        QVERIFY(into > 0);
        moved.insert(into, device);
        CClient *client = CClient::instance();
        const auto back = qScopeGuard([client, &before] {
            client->onCloseVideoAll();
            client->onUpdateOrganization(before.data(), before.size());
        });

        const QString channelId = QStringLiteral("D1002C01");
        void *shown = grid()->GetActiveWnd();
        box()->onOpenVideo(channelId, 1);
        QTRY_VERIFY(LiveFixture::framesFlowIn(shown));
        client->onUpdateOrganization(moved.data(), moved.size());
        CChannel *channel = CDeviceManager::getChannel(channelId);
        QVERIFY(channel);
        QCOMPARE(CDeviceManager::getDepartment(3)->findDevice("D1002"), channel->getDevice());
        QVERIFY(!CDeviceManager::getDepartment(2)->hasDevice("D1002"));
        const qint64 playing = DeviceMaps::instance().icon(KindChannel, 1).cacheKey();
        QCOMPARE(rowOf(channel).data(Qt::DecorationRole).value<QIcon>().cacheKey(), playing);
        QCOMPARE(LiveFixture::channelIn(shown), channelId);

        CDeviceTree *tree = m_panel->deviceTree();
        static QString s_choice;
        s_choice = langText(entry.toLatin1().constData());
        CDeviceTree::setMenuRunner([](QMenu *menu) -> QAction * {
            for (QAction *a : menu->actions())
                if (a->isVisible() && a->isEnabled() && a->text() == s_choice)
                    return a;
            return nullptr;
        });
        const auto runner = qScopeGuard([] { CDeviceTree::setMenuRunner(nullptr); });
        CNode *node = row == "3" ? static_cast<CNode *>(CDeviceManager::getDepartment(3))
                                 : static_cast<CNode *>(CDeviceManager::getDevice(row));
        const QModelIndex index = rowOf(node);
        QVERIFY(index.isValid());
        tree->view()->setCurrentIndex(index);
        tree->onRightClicked(index);
        QTRY_VERIFY(!LiveFixture::streamingChannels().contains(channelId));
        QCOMPARE(LiveFixture::channelIn(shown), QString());
        QCOMPARE(channel->status(), 1);
        QCOMPARE(rowOf(channel).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                 DeviceMaps::instance().icon(KindChannel, 0).cacheKey());
    }

    // With several pages: closing the page of the active window and switching the split leaves
    // one active window on the page shown, and the next channel opens there at once.
    void openAfterClosingThePageOfTheActiveWindow()
    {
        CClient::instance()->localSettings().MultiPage = true;
        box()->changePageNo(1);
        box()->onOpenVideo("D1001C01", 1); // the next window is on a new page
        QCOMPARE(grid()->GetPageCount(), 2);
        grid()->tabBar()->tab(1)->click();
        QCOMPARE(grid()->GetCurrentPage(), 1);
        QCOMPARE(grid()->GetActiveIndex(), 1);
        grid()->tabBar()->closeButton()->click();
        QCOMPARE(grid()->GetPageCount(), 1);
        box()->changePageNo(4);
        void *active = grid()->GetActiveWnd();
        QCOMPARE(grid()->GetWndIndex(active), 0);
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, active);
        CorsettControl::clearCalls();
        box()->onOpenVideo("D1001C02", 1);
        CClient::instance()->localSettings().MultiPage = false;
        QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 1);
        QCOMPARE(LiveFixture::channelIn(active), QStringLiteral("D1001C02"));
        int framed = 0;
        for (int i = 0; i < grid()->GetWndCount(); ++i)
            framed += grid()->GetSubWidget(grid()->GetWndHandle(i))->isActive();
        QCOMPARE(framed, 1);
    }

    // The facade's calls by name into the grid and its page 0, on the real objects.
    void facadeReachesTheGridByName()
    {
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        CVideoWindow *page = grid()->GetPage(0);
        QCOMPARE(reg->getMonitorWndInfo(2), reg->getPlayWndInfo(page->GetWndHandle(2)));
        QCOMPARE(reg->getMonitorWndInfo(4), nullptr);
        void *h3 = page->GetWndHandle(3);
        grid()->SetWndMessage(h3, "old");
        client->openMonitorWndVideo(3, "D1003C02", 2, 1);
        QCOMPARE(LiveFixture::channelIn(h3), QStringLiteral("D1003C02"));
        QVERIFY(grid()->GetSubWidget(h3)->messageText().isEmpty());
        client->closeMonitorWndVideo(3);
        QVERIFY(LiveFixture::channelIn(h3).isEmpty());

        // A monitor plan of nine windows sets the live split through "DisplayBox".
        const QByteArray scheme = "<MonitorScheme><Tasks idCreator=\"9\"><Task id=\"1\" windows=\"9\" "
                                  "name=\"Nine\"/></Tasks></MonitorScheme>";
        QCOMPARE(P_Client_SetServerDocument(1, scheme.constData(), scheme.size()), 0);
        client->loadMonitorProject();
        client->onMonitorPlan(0);
        QCOMPARE(grid()->GetPageWndCount(0), 9);
        QCOMPARE(reg->m_liveSplitCount, 9);
        client->onMonitorPlan(0); // stops it
        QCOMPARE(reg->m_planState, 0);
        box()->changePageNo(4);
    }

    // The search box's text holds across a lost and regained server link: the rows shown
    // afterwards are those it asks for, whether it was typed before the loss or meanwhile.
    void searchHoldsAcrossServerLoss_data()
    {
        QTest::addColumn<bool>("typedWhileDown");
        QTest::newRow("typed before the loss") << false;
        QTest::newRow("typed while the link is down") << true;
    }
    void searchHoldsAcrossServerLoss()
    {
        QFETCH(bool, typedWhileDown);
        CDeviceTree *tree = m_panel->deviceTree();
        QLineEdit *edit = tree->searchBox()->lineEdit();
        auto clearSearch = qScopeGuard([edit] {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
        });
        CChannel *front = CDeviceManager::getChannel("D1001C01");
        CChannel *door = CDeviceManager::getChannel("D1001C02");
        QVERIFY(rowOf(front).isValid() && rowOf(door).isValid());
        if (!typedWhileDown)
            QTest::keyClicks(edit, "Front");
        emit CClient::instance()->cmsServerStatus(0);
        QVERIFY(!rowOf(front).isValid());
        if (typedWhileDown)
            QTest::keyClicks(edit, "Front");
        QVERIFY(!rowOf(front).isValid());
        emit CClient::instance()->cmsServerStatus(1);
        QCOMPARE(edit->text(), QStringLiteral("Front"));
        QVERIFY(rowOf(front).isValid());
        QVERIFY(!rowOf(door).isValid());
    }

    void serverLossEmptiesTheTree()
    {
        QAbstractItemModel *proxy = m_panel->deviceTree()->view()->model();
        QVERIFY(proxy->rowCount() > 0);
        emit CClient::instance()->cmsServerStatus(0);
        QCOMPARE(proxy->rowCount(), 0);
        emit CClient::instance()->cmsServerStatus(1);
        QVERIFY(proxy->rowCount() > 0);
    }
};

QTEST_MAIN(TestLiveRoad)
#include "tst_liveroad.moc"
