// Operations on the windows of the live display box against the SDK stand-in: the right-click
// menu by window state, settings and manufacturer code, what each item asks of the SDK, the PTZ
// code table, the local zoom rectangle, colour, audio following the active window, full screen
// and Escape, and the map box's pop-out.
#include <QAbstractButton>
#include <QAccessible>
#include <QActionGroup>
#include <QButtonGroup>
#include <QDesktopWidget>
#include <QScreen>
#include <QGridLayout>
#include <QComboBox>
#include <QDesktopServices>
#include <QMenu>
#include <QScopeGuard>
#include <QTextCodec>
#include <QSplitter>
#include <QSignalSpy>
#include <QDialog>
#include <QtTest>
#include <QWindow>

#include "cclient.h"
#include "cclientprivate.h"
#include "xmlmonitorscheme.h"
#include "cdevicemanager.h"
#include "cdevicetree.h"
#include "ccruisecfgdlg.h"
#include "doubleclick.h"
#include "cdisplaybox.h"
#include "clistwidget.h"
#include "cerrormessager.h"
#include "cfloatingframe.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "invokebyname.h"
#include "cloginfodlg.h"
#include "cnoticebar.h"
#include "cparalletabbar.h"
#include "cmonitorpanel.h"
#include "cmonitortoolbar.h"
#include "cmyfilterproxymodel.h"
#include "cmyfiltertreeview.h"
#include "cmytoolbutton.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cptzctrlpanel.h"
#include "cptzextendpanel.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "clivezoomoverlay.h"
#include "helper_livefixture.h"
#include "modalruns.h"
#include "modalseam.h"
#include "monitorplanrunner.h"
#include "qsubwidget.h"
#include "fancymessagebox.h"
#include "scenedrag.h"
#include "sidebar.h"
#include "ccolorcontrolwidget.h"

namespace {
int g_wantedData = -1;
int g_wantedFluency = -1;

// Chooses the menu item with the wanted data value, looking into the submenus.
QAction *findWantedAction(QMenu *menu)
{
    for (QAction *a : menu->actions()) {
        if (a->menu()) {
            if (QAction *inner = findWantedAction(a->menu()))
                return inner;
        } else if (!a->isSeparator() && a->data().toInt() == g_wantedData) {
            if (g_wantedData != 8 || menu->actions().indexOf(a) == g_wantedFluency)
                return a;
        }
    }
    return nullptr;
}

// Reads the menu's local zoom item without choosing anything: 1 ticked, 0 not, -1 not there.
int g_zoomTick = -1;
QAction *readZoomTick(QMenu *menu)
{
    g_zoomTick = -1;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && !a->menu() && a->data().toInt() == 10)
            g_zoomTick = a->isChecked() ? 1 : 0;
    return nullptr;
}

// The device tree's entry to choose by its text, and whether the last menu had it enabled.
QString g_treeEntry;
bool g_treeEntryEnabled = false;
QAction *chooseTreeEntry(QMenu *menu)
{
    g_treeEntryEnabled = false;
    for (QAction *a : menu->actions()) {
        if (a->text() == g_treeEntry) {
            g_treeEntryEnabled = a->isEnabled();
            return a;
        }
    }
    return nullptr;
}

// The SDK ends the running talk while the menu stands (its report is handled inside the menu's
// loop), then the menu's choice is made: the window menu's or the tree's.
void endTalkMeanwhile()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    const QString device = reg->m_talkDeviceId;
    const int handle = reg->m_talkHandle;
    QCOMPARE(P_Client_StopTalk(handle), 0);
    CClient::instance()->onTalkEnded(device, handle, P_CLIENT_ERR_DEVICE_OFFLINE);
}
QAction *chooseAfterTheTalkEnded(QMenu *menu)
{
    endTalkMeanwhile();
    return findWantedAction(menu);
}
QAction *chooseInTheTreeAfterTheTalkEnded(QMenu *menu)
{
    endTalkMeanwhile();
    return chooseTreeEntry(menu);
}

// Picks an entry of the window menu's Tour submenu by its text as the operator does: the menu
// is shown and its Tour item opens the submenu. The entries shown checked are kept.
QString g_tourEntry;
QStringList g_tourChecked;
QAction *pickTourEntry(QMenu *menu)
{
    return clienttest::pickSubmenuEntry(menu, QStringLiteral("TourMenu"), g_tourEntry,
                                        &g_tourChecked);
}

// Takes the tasks the facade hands over, as the tour library's runner does.
class TaskLog : public MonitorPlanRunner
{
public:
    void setTask(const MonitorTask &task, bool) override { started << task.Id(); }
    void start() override {}
    void stop() override { ++stops; }
    void setPaused(bool, bool) override {}
    bool isPaused() const override { return false; }
    QList<int> started;
    int stops = 0;
};

// The menu's items: data values, "|" for a separator, "F" for the fluency and "T" for the tour
// submenu.
QString shape(QMenu *menu, QMenu *fluency)
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << "|";
        else if (a->menu())
            out << (a->menu() == fluency ? "F" : "T");
        else
            out << QString::number(a->data().toInt());
    }
    return out.join(',');
}
} // namespace

// Tour tasks "Task <id>" of the given ids and window counts in place of the server's, with the
// runner given; the server's come back at the end, and what ran stops.
class OwnTasks
{
public:
    OwnTasks(MonitorPlanRunner *runner, const QList<QPair<int, int>> &tasks)
    {
        XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
        m_kept.resize(XMLMonitorScheme::UploadBufferSize);
        m_kept.fill('\0');
        scheme->Serialize(m_kept.data(), m_kept.size(), &m_keptLength);
        MonitorPlanRunner::install(runner);
        QByteArray text = "<MonitorScheme><Tasks idCreator=\"99\">";
        for (const auto &t : tasks)
            text += "<Task id=\"" + QByteArray::number(t.first) + "\" name=\"Task " + QByteArray::number(t.first)
                    + "\" windows=\"" + QByteArray::number(t.second) + "\"/>";
        text += "</Tasks></MonitorScheme>";
        P_Client_SetServerDocument(1, text.constData(), text.size());
        CClient::instance()->loadMonitorProject();
    }
    ~OwnTasks()
    {
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        CDisplayBox::setMenuRunner(findWantedAction);
        if (!reg->m_planTaskName.isEmpty())
            client->onMonitorPlan(reg->m_planTaskName);
        MonitorPlanRunner::install(nullptr);
        P_Client_SetServerDocument(1, m_kept.constData(), m_keptLength);
        client->loadMonitorProject();
    }

private:
    QByteArray m_kept;
    int m_keptLength = 0;
};

class TestWindowOps : public QObject
{
    Q_OBJECT

    LiveFixture m_fixture;
    QTemporaryDir m_pictures;
    CMonitorPanel *m_panel = nullptr;
    CDisplayBox *m_box = nullptr;
    QList<ModalRequest> m_prompts;
    QList<QUrl> m_opened;

    CVideoWnd *grid() const { return m_box->videoWnd(); }
    CPlayWndInfo *rec(void *h) const { return CGlobalRegistry::instance()->getPlayWndInfo(h); }
    // Opens the channel in window i and makes it the active one.
    void *play(int i, const char *channel)
    {
        void *h = grid()->GetWndHandle(i);
        CClient::instance()->onOpenVideo(h, QString::fromLatin1(channel), 1, 1, QString());
        grid()->SetActiveWnd(i, false);
        m_box->onActiveWnd(h);
        return h;
    }
    void choose(int data, int fluencyLevel = -1)
    {
        g_wantedData = data;
        g_wantedFluency = fluencyLevel;
        m_box->onRightClicked(grid()->GetActiveWnd());
    }
    // Record picked in the menu of a window counting down to its reopen, by a right click on it:
    // kept as the window's purpose, with no file yet.
    bool pickRecordInTheCountdown(void *h)
    {
        g_wantedData = 5;
        QSubWidget *surface = grid()->GetSubWidget(h);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        const CPlayWndInfo *r = rec(h);
        return r && r->purpose().recording && !r->m_bRecording;
    }
    static QStringList callsTo(const char *function)
    {
        QStringList out;
        for (const CorsettControl::Call &c : CorsettControl::calls(QString::fromLatin1(function)))
            out << c.args.mid(1).join(' ');
        return out;
    }

    // Window 1 plays the service van, with its picture saved as its own on the colour panel;
    // null when the panel is missing or the save did not take.
    void *playVanWithSavedColours()
    {
        CColorControlWidget *panel = SideBar::colorPanel();
        if (!panel)
            return nullptr;
        void *van = play(1, "D1002C01");
        panel->setColorValue(44, 64, 34, 64);
        QTest::mouseClick(panel->m_btnSetDefalut, Qt::LeftButton);
        return rec(van)->m_bColorSet ? van : nullptr;
    }
    // A right click on the device's row of the live tree, its menu answered by runner with the
    // talk entry.
    void talkFromTheTree(const QString &device, CDeviceTree::MenuRunner runner = chooseTreeEntry)
    {
        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        const QModelIndex row =
            view->filterProxy()->mapFromSource(CDeviceManager::getDevice(device)->item(SlotLive)->index());
        QVERIFY(row.isValid());
        view->scrollTo(row);
        CDeviceTree::setMenuRunner(runner);
        g_treeEntry = langText("Video.Talk");
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(row).center());
    }
    // The picture call that gives the van its saved picture, as the stand-in records it.
    static QString vanColoursCall(void *van)
    {
        return QStringLiteral("0x%1 44 64 34 64").arg(quintptr(van), 0, 16);
    }

    // D1002 back online: the closed window stays closed, no stream is opened for it.
    static void d1002ReturnsAndNothingReopens(CPlayWndInfo *r)
    {
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QTRY_VERIFY(CDeviceManager::getDevice(QStringLiteral("D1002"))->status() != 0);
        QCoreApplication::processEvents();
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).isEmpty());
        QCOMPARE(r->m_nPlayHandle, 0);
    }

public slots:
    void openedFile(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler("file", this, "openedFile");
        // Devices of the manufacturer codes the menu tells apart: 1 and 2 as delivered, 0 and 6.
        const QString demo = m_fixture.copyDemoData();
        QVERIFY(!demo.isEmpty());
        QFile org(demo + "/organization.xml");
        QVERIFY(org.open(QIODevice::ReadOnly));
        QByteArray xml = org.readAll();
        org.close();
        const QByteArray d1003 = "<Device id=\"D1003\" type=\"1\" model=\"MDVR-4\" manufacturer=\"1\"";
        const QByteArray d2001 = "<Device id=\"D2001\" type=\"1\" model=\"MDVR-8\" manufacturer=\"1\"";
        QVERIFY(xml.contains(d1003) && xml.contains(d2001));
        xml.replace(d1003, QByteArray(d1003).replace("manufacturer=\"1\"", "manufacturer=\"0\""));
        xml.replace(d2001, QByteArray(d2001).replace("manufacturer=\"1\"", "manufacturer=\"6\""));
        QVERIFY(org.open(QIODevice::WriteOnly | QIODevice::Truncate));
        org.write(xml);
        org.close();
        QVERIFY(m_fixture.setUp(demo));
        ModalSeam::setAnswerer([this](const ModalRequest &r) {
            m_prompts.append(r);
            return int(QMessageBox::Ok);
        });
        CClient::instance()->localSettings().PicPath = m_pictures.path();
        CClient::instance()->localSettings().RecordPath = m_pictures.path();
        // The live page as the program builds it; the tree loads the organisation.
        m_panel = new CMonitorPanel;
        m_panel->resize(1000, 700);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_box = m_panel->displayBox();
        CDisplayBox::setMenuRunner(findWantedAction);
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("file");
        CDisplayBox::setMenuRunner(nullptr);
        CClient::instance()->onCloseVideoAll();
        delete m_panel;
        m_fixture.tearDown();
    }
    void init()
    {
        LocalSettings &s = CClient::instance()->localSettings();
        s.SupportTour = s.SupportAudio = s.SupportTalk = true;
        CClient::instance()->onCloseVideoAll();
        QTRY_VERIFY(LiveFixture::streamingWindows().isEmpty());
        grid()->SetActiveWnd(0, false);
        CorsettControl::clearCalls();
        m_prompts.clear();
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("channel"); // played in window 0, or "" for none
        QTest::addColumn<bool>("rightClickIdle"); // the menu of the idle window 1
        QTest::addColumn<bool>("supportTour");
        QTest::addColumn<bool>("supportAudio");
        QTest::addColumn<bool>("supportTalk");
        QTest::addColumn<QString>("items");
        QTest::newRow("nothing plays") << "" << true << true << true << true << "3,T";
        QTest::newRow("idle window while another plays") << "D1001C01" << true << true << true << true << "2,3,T";
        QTest::newRow("manufacturer 1: no talk") << "D1001C01" << false << true << true << true
                                                 << "2,1,6,F,|,10,4,5,|,3,T";
        QTest::newRow("manufacturer 0: talk") << "D1003C01" << false << true << true << true
                                              << "2,1,6,7,F,|,10,4,5,|,3,T";
        QTest::newRow("manufacturer 6: talk") << "D2001C01" << false << true << true << true
                                              << "2,1,6,7,F,|,10,4,5,|,3,T";
        QTest::newRow("manufacturer 6, talk not supported") << "D2001C01" << false << true << true << false
                                                            << "2,1,6,F,|,10,4,5,|,3,T";
        QTest::newRow("manufacturer 2: no audio") << "D1004C01" << false << true << true << true
                                                  << "2,1,F,|,10,4,5,|,3,T";
        // Each follows its own setting: the audio item the audio one, the tour menu the tour one.
        QTest::newRow("tour setting off") << "D1001C01" << false << false << true << true
                                          << "2,1,6,F,|,10,4,5,|,3";
        QTest::newRow("audio setting off") << "D1001C01" << false << true << false << true
                                           << "2,1,F,|,10,4,5,|,3,T";
        QTest::newRow("idle window, tour setting off") << "" << true << false << true << true << "3";
    }
    void menuItems()
    {
        QFETCH(QString, channel);
        QFETCH(bool, rightClickIdle);
        QFETCH(bool, supportTour);
        QFETCH(bool, supportAudio);
        QFETCH(bool, supportTalk);
        QFETCH(QString, items);
        LocalSettings &s = CClient::instance()->localSettings();
        s.SupportTour = supportTour;
        s.SupportAudio = supportAudio;
        s.SupportTalk = supportTalk;
        if (!channel.isEmpty())
            QVERIFY(rec(play(0, channel.toLatin1().constData()))->m_nPlayHandle > 0);
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(grid()->GetWndHandle(rightClickIdle ? 1 : 0)));
        QCOMPARE(shape(menu.data(), m_box->fluencyMenu()), items);
    }

    // A recording window that waits to play again (its device gone, or a piece that ended in its
    // reconnect countdown) records again at the reopen: its menu shows Record ticked, and the
    // operator's pick ends the recording, so the reopened window plays without one.
    void waitingWindowRecordingStopsFromTheMenu_data()
    {
        QTest::addColumn<QString>("waits");
        QTest::addColumn<QString>("items");
        QTest::newRow("offline device") << "offline" << "2,1,5,3,T";
        QTest::newRow("piece ended in the countdown") << "countdown" << "2,1,6,F,|,10,4,5,|,3,T";
        QTest::newRow("server link lost") << "link" << "2,1,5,3,T";
    }
    void waitingWindowRecordingStopsFromTheMenu()
    {
        QFETCH(QString, waits);
        QFETCH(QString, items);
        LocalSettings &settings = CClient::instance()->localSettings();
        CClient::instance()->clientPrivate()->setRestoreDelay(0);
        auto restore = qScopeGuard([&settings] {
            settings.RecordSize = 300;
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            CorsettControl::setServerLink(true);
            CClient::instance()->clientPrivate()->setRestoreDelay(2000);
        });
        QSignalSpy link(CClient::instance(), &CClient::cmsServerStatus);
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        QVERIFY(r->m_nPlayHandle > 0);
        choose(5);
        QVERIFY(r->m_bRecording);
        const QString first = r->m_strRecordFile;
        QTRY_VERIFY(QFileInfo(first).size() > 0);
        if (waits == "offline") {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
            QTRY_VERIFY(r->isOfflineWatching());
        } else if (waits == "link") {
            // Closed by the loss, the window waits for the link's return.
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(link.size(), 1);
            QVERIFY(r->m_kept.valid);
        } else {
            r->setReconnectInterval(600000);
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                        r->m_nPlayHandle, QByteArray());
            QTRY_VERIFY(r->isReconnecting());
            settings.RecordSize = 1;
            QTRY_VERIFY_WITH_TIMEOUT((CClient::instance()->onCheckRecode(), r->m_bRecordingDue), 20000);
        }
        QVERIFY(!r->m_bRecording);
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        QCOMPARE(shape(menu.data(), m_box->fluencyMenu()), items);
        for (QAction *a : menu->actions())
            if (a->data().toInt() == 5)
                QVERIFY(a->isChecked());
        menu.reset();

        QSignalSpy log(CClient::instance(), SIGNAL(sysLog(int,QString)));
        g_wantedData = 5;
        QSubWidget *surface = grid()->GetSubWidget(h);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        QVERIFY(!r->purpose().recording);
        QCOMPARE(log.count(), 1);
        QString off = langText("Tip.Device[%s] stops recording");
        off.replace("%s", CDeviceManager::getDevice(QStringLiteral("D1002"))->name());
        QCOMPARE(log.first().at(1).toString(), off);

        // It plays again, with no recording.
        CorsettControl::clearCalls();
        if (waits == "offline") {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        } else if (waits == "link") {
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(link.size(), 2);
        } else {
            r->setReconnectInterval(20);
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1002C01"));
        }
        QTRY_VERIFY(r->m_nState == 1 && r->m_nPlayHandle > 0);
        QTRY_VERIFY(!CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(!r->m_bRecording);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StartRecord")).isEmpty());
        QVERIFY(QFileInfo(first).size() > 0);
        CClient::instance()->onCloseVideo(h);
    }

    // Windows the server link's loss closed wait for its return to play again: the operator
    // closes them from the window menu meanwhile (one, or all of the page's), and a closed one
    // stays closed at the return; the others come back.
    void closedWhileTheLinkIsDownStaysClosed_data()
    {
        QTest::addColumn<int>("item"); // the window menu's item chosen on window 0
        QTest::newRow("close window") << 1;
        QTest::newRow("close all windows") << 2;
    }
    void closedWhileTheLinkIsDownStaysClosed()
    {
        QFETCH(int, item);
        CClient *client = CClient::instance();
        client->clientPrivate()->setRestoreDelay(0);
        auto restore = qScopeGuard([client] {
            CorsettControl::setServerLink(true);
            client->clientPrivate()->setRestoreDelay(2000);
        });
        void *other = play(1, "D1001C02");
        void *h = play(0, "D1002C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(h) && LiveFixture::framesFlowIn(other));
        QSignalSpy link(client, &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(link.size(), 1);
        QVERIFY(rec(h)->m_kept.valid && rec(other)->m_kept.valid);
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        QCOMPARE(shape(menu.data(), m_box->fluencyMenu()), QStringLiteral("2,1,3,T"));
        menu.reset();
        g_wantedData = item;
        QSubWidget *surface = grid()->GetSubWidget(h);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        QVERIFY(!rec(h)->m_kept.valid);
        QCOMPARE(rec(other)->m_kept.valid, item == 1);

        CorsettControl::clearCalls();
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(link.size(), 2);
        if (item == 1)
            QTRY_VERIFY(LiveFixture::framesFlowIn(other));
        QCoreApplication::processEvents();
        const QStringList opened = callsTo("P_Client_ConnectRealPlay_V2");
        QCOMPARE(opened.size(), item == 1 ? 1 : 0);
        QCOMPARE(LiveFixture::channelIn(h), QString());
        QCOMPARE(rec(h)->m_nPlayHandle, 0);
    }

    // A device's channels opened while the server link is down, or once it is back before the
    // layout is restored, go to free windows: those the link's loss closed keep their channels,
    // and get them back at the return.
    void deviceOpenedBeforeTheRestoreLeavesKeptWindows_data()
    {
        QTest::addColumn<bool>("linkBack"); // the device is opened after the link's return
        QTest::newRow("link down") << false;
        QTest::newRow("link back, layout not restored yet") << true;
    }
    void deviceOpenedBeforeTheRestoreLeavesKeptWindows()
    {
        QFETCH(bool, linkBack);
        CClient *client = CClient::instance();
        client->clientPrivate()->setRestoreDelay(600000);
        auto restore = qScopeGuard([client] {
            CorsettControl::setServerLink(true);
            client->clientPrivate()->setRestoreDelay(2000);
        });
        void *first = play(0, "D1001C02");
        void *second = play(1, "D1002C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(first) && LiveFixture::framesFlowIn(second));
        QSignalSpy link(client, &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(link.size(), 1);
        if (linkBack) {
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(link.size(), 2);
        }
        QTRY_VERIFY(CDeviceManager::getDevice(QStringLiteral("D1003"))->status() != 0);
        CorsettControl::clearCalls();
        m_box->onPlayDevice(QStringLiteral("D1003"));
        QCOMPARE(callsTo("P_Client_ConnectRealPlay_V2").size(), linkBack ? 4 : 0);
        QVERIFY(rec(first)->m_kept.valid && rec(second)->m_kept.valid);
        QCOMPARE(rec(first)->m_kept.channelId, QStringLiteral("D1001C02"));
        if (linkBack) {
            QCOMPARE(LiveFixture::channelIn(grid()->GetWndHandle(2)), QStringLiteral("D1003C01"));
            client->reopenKeptWindows();
        } else {
            client->clientPrivate()->setRestoreDelay(0);
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(link.size(), 2);
        }
        QTRY_VERIFY(LiveFixture::framesFlowIn(first) && LiveFixture::framesFlowIn(second));
        QCOMPARE(LiveFixture::channelIn(first), QStringLiteral("D1001C02"));
        QCOMPARE(LiveFixture::channelIn(second), QStringLiteral("D1002C01"));
    }

    // Record and Audio picked in a window's menu during its reconnect countdown: the notice line
    // says they come with the reopen, nothing else stops meanwhile (a running talk goes on), and
    // at the reopen the window records into a file of its own (logged once) and plays its sound
    // (after the talk, which keeps its place).
    void countdownEntriesActAtTheReopen_data()
    {
        QTest::addColumn<int>("item");
        QTest::newRow("record") << 5;
        QTest::newRow("audio during a talk") << 6;
    }
    void countdownEntriesActAtTheReopen()
    {
        QFETCH(int, item);
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        auto restore = qScopeGuard([this, client] {
            if (CDeviceManager::getDevice(QStringLiteral("D1003"))->talking)
                client->setTalk(QStringLiteral("D1003"), false);
            if (CPlayWndInfo *r = rec(grid()->GetWndHandle(0)); r && r->m_bRecording)
                client->onStopLocalRecord(grid()->GetWndHandle(0));
        });
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        if (item == 6) {
            client->setTalk(QStringLiteral("D1003"), true);
            QCOMPARE(reg->m_talkDeviceId, QStringLiteral("D1003"));
        }
        r->setReconnectInterval(600000);
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                    r->m_nPlayHandle, QByteArray());
        QTRY_VERIFY(r->isReconnecting());
        QCOMPARE(reg->m_activeLiveWnd, h);
        QSignalSpy log(client, SIGNAL(sysLog(int,QString)));
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        g_wantedData = item;
        QSubWidget *surface = grid()->GetSubWidget(h);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());

        QString told = langText(item == 5 ? "Tip.Recording starts when the window plays again: %s"
                                          : "Tip.Sound comes when the window plays again: %s");
        told.replace("%s", CDeviceManager::getChannelFullName(QStringLiteral("D1002C01")));
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QCOMPARE(log.count(), 0);
        QStringList asked;
        for (const CorsettControl::Call &c : CorsettControl::calls())
            if (!c.function.startsWith(QLatin1String("P_Client_Get")))
                asked << c.function;
        QCOMPARE(asked, QStringList());
        if (item == 6)
            QCOMPARE(reg->m_talkDeviceId, QStringLiteral("D1003"));
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        for (QAction *a : menu->actions())
            if (a->data().toInt() == item)
                QVERIFY(a->isChecked());
        menu.reset();

        // The reopen.
        r->setReconnectInterval(20);
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1002C01"));
        QTRY_VERIFY(r->m_nState == 1 && r->m_nPlayHandle > 0);
        QCoreApplication::processEvents();
        if (item == 5) {
            QTRY_VERIFY(r->m_bRecording);
            QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StartRecord")).size(), 1);
            QCOMPARE(log.count(), 1);
            QString on = langText("Tip.Device[%s] starts recording");
            on.replace("%s", CDeviceManager::getDevice("D1002")->name());
            QCOMPARE(log.first().at(1).toString(), on);
            QTRY_VERIFY(QFileInfo(r->m_strRecordFile).size() > 0);
            return;
        }
        QCOMPARE(reg->m_talkDeviceId, QStringLiteral("D1003"));
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_OpenSound")).isEmpty());
        client->setTalk(QStringLiteral("D1003"), false);
        QCOMPARE(callsTo("P_Client_OpenSound").size(), 1);
        QCOMPARE(reg->m_liveSoundWnd, h);
        QVERIFY(r->m_bSound);
    }

    // The end of a recording window's reconnect countdown finds its device gone: the window waits
    // for the device and records at its return. The notice line says a recording stopped and
    // was saved only where files were written; Record picked in the countdown had none.
    void countdownRecordingMeetsTheDeviceGone_data()
    {
        QTest::addColumn<bool>("fileBefore"); // recording when the stream broke, else picked in the countdown
        QTest::addColumn<bool>("pieceEnded"); // its piece ended in the countdown
        QTest::newRow("recording when the stream broke") << true << false;
        QTest::newRow("piece ended in the countdown") << true << true;
        QTest::newRow("record picked in the countdown") << false << false;
    }
    void countdownRecordingMeetsTheDeviceGone()
    {
        QFETCH(bool, fileBefore);
        QFETCH(bool, pieceEnded);
        CClient *client = CClient::instance();
        LocalSettings &settings = client->localSettings();
        auto restore = qScopeGuard([this, client, &settings] {
            settings.RecordSize = 300;
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            void *h0 = grid()->GetWndHandle(0);
            if (CPlayWndInfo *r = rec(h0); r && r->purpose().recording)
                client->onStopLocalRecord(h0);
            client->onCloseVideo(h0);
        });
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        QString first;
        if (fileBefore) {
            choose(5);
            QVERIFY(r->m_bRecording);
            first = r->m_strRecordFile;
            QTRY_VERIFY(QFileInfo(first).size() > 0);
        }
        r->setReconnectInterval(600000);
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                    r->m_nPlayHandle, QByteArray());
        QTRY_VERIFY(r->isReconnecting());
        if (pieceEnded) {
            settings.RecordSize = 1;
            QTRY_VERIFY_WITH_TIMEOUT((client->onCheckRecode(), r->m_bRecordingDue), 20000);
        }
        if (!fileBefore)
            QVERIFY(pickRecordInTheCountdown(h));

        // The reopen finds the device gone before its offline message came in.
        QSignalSpy log(client, SIGNAL(sysLog(int,QString)));
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(QStringLiteral("P_Client_ConnectRealPlay_V2"), P_CLIENT_ERR_DEVICE_OFFLINE);
        r->setReconnectInterval(20);
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1002C01"));
        QTRY_VERIFY(r->isOfflineWatching());
        QVERIFY(!r->m_bRecording);
        QString told = langText(fileBefore ? "Tip.Recording stopped, device offline: %s"
                                           : "Tip.Recording starts when the device returns: %s");
        told.replace("%s", CDeviceManager::getChannelFullName(QStringLiteral("D1002C01")));
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QStringList logged;
        for (const QList<QVariant> &line : qAsConst(log))
            logged << line.at(1).toString();
        if (pieceEnded) {
            // The piece was closed in the countdown: the close for the reopen had no file to end.
            QCOMPARE(logged, QStringList{told});
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StopRecord")).isEmpty());
        } else if (fileBefore) {
            // The close for the reopen ended the file, and the log says so.
            QString off = langText("Tip.Device[%s] stops recording");
            off.replace("%s", CDeviceManager::getDevice(QStringLiteral("D1002"))->name());
            QCOMPARE(logged, (QStringList{off, told}));
            QVERIFY(QFileInfo(first).size() > 0);
        } else {
            QCOMPARE(logged, QStringList());
            QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_StopRecord")).isEmpty());
        }

        // At the device's return the window plays and records into a new file.
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QTRY_VERIFY(r->m_nState == 1 && r->m_nPlayHandle > 0);
        QTRY_VERIFY(r->m_bRecording);
        QVERIFY(r->m_strRecordFile != first);
        QTRY_VERIFY(QFileInfo(r->m_strRecordFile).size() > 0);
    }

    // The reopen at the end of a recording window's countdown cannot start its file. A recording
    // that wrote files (before the break, or a piece that ended in the countdown) is told as
    // stopped; Record picked in the countdown never had a file, and is told as not started.
    void countdownRecordingFileCannotStart_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("key");
        QTest::newRow("recording when the stream broke")
            << "before" << "Tip.Recording stopped, next file not started: %s";
        QTest::newRow("piece ended in the countdown")
            << "piece ended" << "Tip.Recording stopped, next file not started: %s";
        QTest::newRow("record picked in the countdown") << "picked" << "Tip.Recording could not be started: %s";
    }
    void countdownRecordingFileCannotStart()
    {
        QFETCH(QString, recording);
        QFETCH(QString, key);
        CClient *client = CClient::instance();
        LocalSettings &settings = client->localSettings();
        auto restore = qScopeGuard([this, client, &settings] {
            settings.RecordSize = 300;
            void *h0 = grid()->GetWndHandle(0);
            if (CPlayWndInfo *r = rec(h0); r && r->purpose().recording)
                client->onStopLocalRecord(h0);
            client->onCloseVideo(h0);
        });
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        if (recording != "picked") {
            choose(5);
            QVERIFY(r->m_bRecording);
            QTRY_VERIFY(QFileInfo(r->m_strRecordFile).size() > 0);
        }
        r->setReconnectInterval(600000);
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                    r->m_nPlayHandle, QByteArray());
        QTRY_VERIFY(r->isReconnecting());
        if (recording == "piece ended") {
            settings.RecordSize = 1;
            QTRY_VERIFY_WITH_TIMEOUT((client->onCheckRecode(), r->m_bRecordingDue), 20000);
        } else if (recording == "picked") {
            QVERIFY(pickRecordInTheCountdown(h));
        }

        // The reopen plays, and its recording's file is refused.
        QSignalSpy log(client, SIGNAL(sysLog(int,QString)));
        QSignalSpy windowTold(client, SIGNAL(videoException(void*,QString)));
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult(QStringLiteral("P_Client_StartRecord"), P_CLIENT_ERR_FAILED);
        r->setReconnectInterval(20);
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1002C01"));
        QTRY_VERIFY(r->m_nState == 1 && r->m_nPlayHandle > 0);
        QString told = langText(qPrintable(key));
        told.replace("%s", CDeviceManager::getChannelFullName(QStringLiteral("D1002C01")));
        QTRY_COMPARE(FancyMessageBox::instance()->text(), told);
        QVERIFY(!r->m_bRecording);
        QVERIFY(!r->purpose().recording);
        QVERIFY(std::any_of(windowTold.cbegin(), windowTold.cend(), [h](const QList<QVariant> &args) {
            return args.at(0).value<void *>() == h
                   && args.at(1).toString().contains(QString::number(P_CLIENT_ERR_FAILED));
        }));
        // Nothing began: no start is logged.
        QString on = langText("Tip.Device[%s] starts recording");
        on.replace("%s", CDeviceManager::getDevice(QStringLiteral("D1002"))->name());
        for (const QList<QVariant> &line : qAsConst(log))
            QVERIFY(line.at(1).toString() != on);
    }

    // A window that waits for its stream or its offline device, alone in the box, is closed by
    // a right click on it: the window's close and close all are offered, and either ends the
    // wait, so the device's return opens nothing.
    void waitingWindowCloses_data()
    {
        QTest::addColumn<bool>("offline"); // else a stream error starts the reconnect countdown
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("items");
        QTest::newRow("offline device, close the window") << true << 1 << "2,1,3,T";
        QTest::newRow("offline device, close all") << true << 2 << "2,1,3,T";
        QTest::newRow("countdown, close the window") << false << 1 << "2,1,6,F,|,10,4,5,|,3,T";
        QTest::newRow("countdown, close all") << false << 2 << "2,1,6,F,|,10,4,5,|,3,T";
    }
    void waitingWindowCloses()
    {
        QFETCH(bool, offline);
        QFETCH(int, item);
        QFETCH(QString, items);
        auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true); });
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        QVERIFY(r->m_nPlayHandle > 0);
        if (offline) {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
            QTRY_VERIFY(r->isOfflineWatching());
            QCOMPARE(r->m_nPlayHandle, 0);
        } else {
            r->setReconnectInterval(600000);
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                        r->m_nPlayHandle, QByteArray());
            QTRY_VERIFY(r->isReconnecting());
        }
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        QCOMPARE(shape(menu.data(), m_box->fluencyMenu()), items);
        menu.reset();

        g_wantedData = item;
        QSubWidget *surface = grid()->GetSubWidget(h);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        QVERIFY(!r->isOfflineWatching());
        QVERIFY(!r->isReconnecting());
        QCOMPARE(r->m_nPlayHandle, 0);
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());

        d1002ReturnsAndNothingReopens(r);
    }

    // A snapshot or a PTZ command on a window that waits for its stream or its device does
    // nothing, and says why.
    void waitingWindowSaysWhy_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("action");
        QTest::newRow("countdown, snapshot from the menu") << false << "menu snapshot";
        QTest::newRow("offline device, snapshot") << true << "snapshot";
        QTest::newRow("offline device, PTZ") << true << "ptz";
    }
    void waitingWindowSaysWhy()
    {
        QFETCH(bool, offline);
        QFETCH(QString, action);
        auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true); });
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        if (offline) {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
            QTRY_VERIFY(r->isOfflineWatching());
        } else {
            r->setReconnectInterval(600000);
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                        r->m_nPlayHandle, QByteArray());
            QTRY_VERIFY(r->isReconnecting());
        }
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        if (action == "menu snapshot")
            choose(4); // the menu's snapshot
        else if (action == "snapshot")
            m_box->onCapture();
        else
            m_box->onPTZCommand(0, 1);
        QString told = CInitLanguage::text("Tip.Window waits for its device: %s");
        told.replace("%s", CDeviceManager::getChannelFullName(QStringLiteral("D1002C01")));
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_CapturePicture")).isEmpty());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PtzControl")).isEmpty());
        CClient::instance()->onCloseVideo(h);
    }

    // The device tree's close of all channels reaches the windows of an offline device that
    // wait for it; with none left it is greyed again.
    void treeClosesWindowsOfAnOfflineDevice()
    {
        auto restore = qScopeGuard([] {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            CDeviceTree::setMenuRunner(nullptr);
        });
        void *h = play(0, "D1002C01");
        CPlayWndInfo *r = rec(h);
        QVERIFY(r->m_nPlayHandle > 0);
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        QTRY_VERIFY(r->isOfflineWatching());

        CDeviceTree *tree = m_panel->deviceTree();
        CMyFilterTreeView *view = tree->view();
        const QModelIndex row =
            view->filterProxy()->mapFromSource(CDeviceManager::getDevice(QStringLiteral("D1002"))->item(SlotLive)->index());
        QVERIFY(row.isValid());
        view->scrollTo(row);
        const QRect at = view->visualRect(row);
        QVERIFY(view->viewport()->rect().contains(at.center()));
        CDeviceTree::setMenuRunner(chooseTreeEntry);
        g_treeEntry = langText("Monitor.CloseAll");
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at.center());
        QCOMPARE(tree->currentId(), QStringLiteral("D1002"));
        QVERIFY(g_treeEntryEnabled);
        QVERIFY(!r->isOfflineWatching());
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());

        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at.center());
        QVERIFY(!g_treeEntryEnabled);
        d1002ReturnsAndNothingReopens(r);
    }

    void menuTextsAndCheckedStates()
    {
        void *h = play(0, "D1001C01");
        CPlayWndInfo *r = rec(h);
        r->m_bSound = true;
        r->m_bRecording = false;
        r->m_bLocalRange = true;
        r->m_nFluency = 4;
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        QMap<int, QAction *> byData;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !a->menu())
                byData.insert(a->data().toInt(), a);
        QCOMPARE(byData.value(1)->text(), langText("Video.CloseWindow"));
        QCOMPARE(byData.value(4)->text(), langText("Video.Capture"));
        QVERIFY(byData.value(6)->isChecked());
        QVERIFY(!byData.value(5)->isChecked());
        QVERIFY(byData.value(10)->isChecked());
        QVERIFY(!byData.value(3)->isChecked());
        QVERIFY(!byData.value(4)->isCheckable());
        // the fluency submenu: seven levels, the window's checked, one at a time
        const QList<QAction *> levels = m_box->fluencyActions();
        QCOMPARE(levels.size(), 7);
        QCOMPARE(m_box->fluencyMenu()->title(), langText("Video.Fluency"));
        QCOMPARE(levels.at(6)->text(), langText("Video.MostFluent"));
        QVERIFY(levels.at(4)->isChecked());
        r->m_nFluency = 0;
        menu.reset(m_box->buildWndMenu(h));
        QVERIFY(levels.at(0)->isChecked());
        QVERIFY(!levels.at(4)->isChecked());
        for (QAction *a : levels)
            QCOMPARE(a->data().toInt(), 8);
        // a floating window's item is checked; full screen adds the exit item at the end
        grid()->setWndFloating(h, true);
        grid()->SetFullScreen(true);
        menu.reset(m_box->buildWndMenu(h));
        grid()->SetFullScreen(false);
        grid()->setWndFloating(h, false);
        QAction *last = menu->actions().last();
        QCOMPARE(last->data().toInt(), 11);
        QCOMPARE(last->text(), langText("Video.ExitFullScreen"));
        for (QAction *a : menu->actions())
            if (a->data().toInt() == 3)
                QVERIFY(a->isChecked());
    }

    void tourSubmenu()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(grid()->GetWndHandle(0)));
        QMenu *tour = menu->findChild<QMenu *>("TourMenu");
        QVERIFY(tour);
        QCOMPARE(tour->title(), langText("Video.Tour"));
        const QList<QAction *> own = CClient::instance()->tourPlanActions()->actions();
        QVERIFY(own.size() >= 3);
        QList<QAction *> shown = tour->actions();
        QCOMPARE(shown.value(0), own.at(0));
        QVERIFY(shown.value(2)->isSeparator());
        QVERIFY(shown.value(4)->isSeparator());
        QCOMPARE(own.at(0)->text(), langText("TourPlanGroup.PauseTour"));
        QVERIFY(!own.at(0)->isEnabled());
        QCOMPARE(own.at(1)->text(), langText("TourPlanGroup.StopTour"));
        QCOMPARE(own.at(2)->text(), langText("TourPlanGroup.ScheduledTour"));
        // while a monitor plan runs the first item can pause it
        reg->m_planState = 1;
        reg->m_planTaskName = QStringLiteral("Plan");
        menu.reset(m_box->buildWndMenu(grid()->GetWndHandle(0)));
        reg->m_planState = 0;
        reg->m_planTaskName.clear();
        QVERIFY(own.at(0)->isEnabled());
        QCOMPARE(own.at(0)->text(), langText("TourPlanGroup.PauseTour"));

        // The task entries name the scheme's tasks as they are when the menu opens: one removed
        // from the scheme (the Tour page removes at once, before any upload) is gone.
        CClient *client = CClient::instance();
        XMLMonitorScheme *scheme = client->monitorScheme();
        if (scheme->TaskCount() == 0)
            client->loadMonitorProject();
        const auto reload = qScopeGuard([client] { client->loadMonitorProject(); });
        QVERIFY(scheme->TaskCount() >= 2);
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QString removed = gb->toUnicode(scheme->TaskAt(0)->Name());
        QStringList expected;
        for (int i = 1; i < scheme->TaskCount(); ++i)
            expected << gb->toUnicode(scheme->TaskAt(i)->Name());
        client->rebuildTourPlanActions();
        scheme->RemoveTaskById(scheme->TaskAt(0)->Id());
        menu.reset(m_box->buildWndMenu(grid()->GetWndHandle(0)));
        tour = menu->findChild<QMenu *>("TourMenu");
        QStringList names;
        for (QAction *a : tour->actions().mid(5))
            names << a->text();
        QCOMPARE(names, expected);
        QVERIFY(!names.contains(removed));
    }

    // A task's name is the server's text: an "&" in it shows in the Tour submenu as written and
    // is no shortcut there, so a key pressed in the open menu starts no task.
    void tourTaskNameMakesNoShortcut()
    {
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 4}, {2, 4}});
        CClient::instance()->monitorScheme()->TaskAt(1)->SetName("Day&Night");
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(grid()->GetWndHandle(0)));
        QMenu *tour = menu->findChild<QMenu *>("TourMenu");
        QVERIFY(tour);
        tour->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(tour));
        QStringList shown;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(tour);
        for (int i = 0; i < read->childCount(); ++i)
            shown << read->child(i)->text(QAccessible::Name);
        QTest::keyClick(tour, Qt::Key_N);
        tour->hide();
        QCOMPARE(runner.started, QList<int>());
        QVERIFY2(shown.contains(QStringLiteral("Day&Night")), qPrintable(shown.join('|')));
    }

    // The Tour entries carry their task's id, a small number as the window menu's own item codes
    // are, and Qt hands a submenu's pick to the window menu too. An entry picked from a window's
    // menu does what it names and leaves the window as it was: not closed, not floated, no
    // recording, no talk.
    void tourEntryLeavesTheWindowAlone_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("task"); // the id of the task that runs after the pick, -1 none
        QTest::newRow("task 1") << "Task 1" << 1;
        QTest::newRow("task 2") << "Task 2" << 2;
        QTest::newRow("task 3") << "Task 3" << 3;
        QTest::newRow("task 5") << "Task 5" << 5;
        QTest::newRow("task 7") << "Task 7" << 7;
        QTest::newRow("stop") << langText("TourPlanGroup.StopTour") << -1;
    }
    void tourEntryLeavesTheWindowAlone()
    {
        QFETCH(QString, entry);
        QFETCH(int, task);
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 4}, {2, 4}, {3, 4}, {5, 4}, {7, 4}});
        QCOMPARE(client->monitorScheme()->TaskCount(), 5);

        // A channel of a device that talks, beside another window that plays.
        void *other = play(1, "D1001C01");
        void *h = play(0, "D1003C01");
        const int handle = rec(h)->m_nPlayHandle;
        QVERIFY(handle > 0 && rec(other)->m_nPlayHandle > 0);
        const auto putBack = qScopeGuard([this, client, h] {
            if (grid()->IsWndFloating(h))
                grid()->setWndFloating(h, false);
            if (rec(h)->m_bRecording)
                client->onStopLocalRecord(h);
            if (CDeviceManager::getDevice(QStringLiteral("D1003"))->talking)
                client->setTalk(QStringLiteral("D1003"), false);
        });
        CorsettControl::clearCalls();
        CDisplayBox::setMenuRunner(pickTourEntry);
        g_tourEntry = entry;
        QSubWidget *surface = grid()->GetSubWidget(h);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface->mapTo(top, surface->rect().center()));

        QCOMPARE(runner.started, task < 0 ? QList<int>() : QList<int>{task});
        QCOMPARE(reg->m_planTaskName, task < 0 ? QString() : entry);
        QCOMPARE(rec(h)->m_nPlayHandle, handle);
        QVERIFY(rec(other)->m_nPlayHandle > 0);
        QVERIFY(!grid()->IsWndFloating(h));
        QVERIFY(!rec(h)->m_bRecording);
        QVERIFY(!CDeviceManager::getDevice(QStringLiteral("D1003"))->talking);
        // Nothing is asked of the SDK but what the menu and the active window read.
        QStringList asked;
        for (const CorsettControl::Call &c : CorsettControl::calls())
            if (!c.function.startsWith(QLatin1String("P_Client_Get")))
                asked << c.function;
        QCOMPARE(asked, QStringList());
        // The next showing of the menu ticks what runs.
        g_tourEntry.clear();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface->mapTo(top, surface->rect().center()));
        QCOMPARE(g_tourChecked, task < 0 ? QStringList() : QStringList{entry});
    }

    // "Stop tour" in a window's Tour submenu is dimmed while no tour runs and stops the one that
    // runs; the entry is read and picked in the submenu the right click shows.
    void stopTourOnlyWhileATourRuns()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 4}, {2, 4}});
        void *h = play(0, "D1001C01");
        QSubWidget *surface = grid()->GetSubWidget(h);
        QWidget *top = surface->window();
        const QPoint centre = surface->mapTo(top, surface->rect().center());
        static bool stopEnabled = false;
        static bool pickStop = false;
        CDisplayBox::setMenuRunner([](QMenu *menu) -> QAction * {
            const QString stop = langText("TourPlanGroup.StopTour");
            QAction *entry = clienttest::pickSubmenuEntry(menu, QStringLiteral("TourMenu"),
                                                          pickStop ? stop : g_tourEntry, &g_tourChecked);
            QAction *stopEntry = nullptr;
            if (QMenu *sub = menu->findChild<QMenu *>(QStringLiteral("TourMenu")))
                for (QAction *a : sub->actions())
                    if (a->text() == stop)
                        stopEntry = a;
            stopEnabled = stopEntry && stopEntry->isEnabled();
            return entry;
        });
        pickStop = false;
        g_tourEntry.clear();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, centre);
        QVERIFY(!stopEnabled);
        g_tourEntry = QStringLiteral("Task 2");
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, centre);
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Task 2"));
        // Running: the entry is there to stop it.
        pickStop = true;
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, centre);
        QVERIFY(stopEnabled);
        QCOMPARE(reg->m_planTaskName, QString());
        QCOMPARE(runner.stops, 1);
        pickStop = false;
        g_tourEntry.clear();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, centre);
        QVERIFY(!stopEnabled);
    }

    // A task of fewer windows takes the grid to its split as a click on the split bar does: the
    // active window, parked with the windows beyond the split, gives way to the first, and the
    // PTZ keys move that window's camera.
    void taskSplitMovesTheActiveWindow()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 1}});
        const auto split = qScopeGuard([this] { m_box->changePageNo(4); });
        void *first = play(0, "D1001C01");
        void *last = play(3, "D1001C02");
        QCOMPARE(reg->m_activeLiveWnd, last);
        CDisplayBox::setMenuRunner(pickTourEntry);
        g_tourEntry = QStringLiteral("Task 1");
        QSubWidget *surface = grid()->GetSubWidget(last);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface->mapTo(top, surface->rect().center()));
        QCOMPARE(runner.started, QList<int>{1});
        QCOMPARE(grid()->GetPageWndCount(0), 1);
        QCOMPARE(grid()->GetActiveWnd(), first);
        QCOMPARE(reg->m_activeLiveWnd, first);
        CorsettControl::clearCalls();
        m_box->onPTZCommand(0, 1);
        m_box->onPTZCommand(0, 0);
        const QList<CorsettControl::Call> moved = CorsettControl::calls(QStringLiteral("P_Client_PtzControl"));
        QCOMPARE(moved.size(), 2);
        QCOMPARE(moved.first().args.value(0), QStringLiteral("D1001C01"));
    }

    // The split bar ticks the split the grid shows, whoever changed it: the operator's click,
    // a tour's task, the saved layout's split (set on the grid by name), a page switch, and
    // none for a split the bar has no button for.
    void splitTickFollowsTheSplitShown()
    {
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 9}});
        const auto split = qScopeGuard([this] {
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
            m_box->changePageNo(4);
        });
        QButtonGroup *buttons = m_box->toolBar()->splitGroup();
        const auto ticked = [buttons] { return buttons->checkedId(); };
        QCOMPARE(ticked(), grid()->GetShownSplit());
        QTest::mouseClick(buttons->button(16), Qt::LeftButton);
        QCOMPARE(grid()->GetShownSplit(), 16);
        QCOMPARE(ticked(), 16);
        QTest::mouseClick(buttons->button(4), Qt::LeftButton);
        QCOMPARE(ticked(), 4);

        void *h = play(0, "D1001C01");
        CDisplayBox::setMenuRunner(pickTourEntry);
        g_tourEntry = QStringLiteral("Task 1");
        QSubWidget *surface = grid()->GetSubWidget(h);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface->mapTo(top, surface->rect().center()));
        QCOMPARE(runner.started, QList<int>{1});
        QCOMPARE(grid()->GetShownSplit(), 9);
        QCOMPARE(ticked(), 9);

        QVERIFY(invokeByName(grid(), "SetShowWndNum", Qt::DirectConnection, Q_ARG(int, 1), Q_ARG(int, 0),
                             Q_ARG(bool, true)));
        QCOMPARE(ticked(), 1);
        QVERIFY(invokeByName(grid(), "SetShowWndNum", Qt::DirectConnection, Q_ARG(int, 6), Q_ARG(int, 0),
                             Q_ARG(bool, true)));
        QCOMPARE(grid()->GetShownSplit(), 6);
        QCOMPARE(ticked(), -1);

        // A second page of another split: the tick follows the page shown.
        QVERIFY(invokeByName(grid(), "SetShowWndNum", Qt::DirectConnection, Q_ARG(int, 16), Q_ARG(int, 1),
                             Q_ARG(bool, true)));
        QCOMPARE(ticked(), -1);
        grid()->SetCurrentPage(1);
        QCOMPARE(ticked(), 16);
        grid()->SetCurrentPage(0);
        QCOMPARE(ticked(), -1);
    }

    // A window that leaves the page (a smaller split from the split bar or a tour task, its
    // page's tab closed) has its video closed first. A stop the SDK refuses keeps the page as it
    // was: the window stays in sight with its video, not parked off every page while it plays;
    // the operator is told once, the split bar and the live page's count keep the split shown,
    // and the next try closes it.
    void refusedStopKeepsTheWindowOnItsPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("split bar") << "split bar";
        QTest::newRow("tour task") << "tour task";
        QTest::newRow("page tab closed") << "page tab";
    }
    void refusedStopKeepsTheWindowOnItsPage()
    {
        QFETCH(QString, how);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 1}});
        const bool tabClose = how == "page tab";
        const auto restore = qScopeGuard([this] {
            CDisplayBox::setMenuRunner(findWantedAction);
            CClient::instance()->onCloseVideoAll();
            while (grid()->GetPageCount() > 1) {
                grid()->SetCurrentPage(grid()->GetPageCount() - 1);
                grid()->onCloseTab();
            }
            m_box->changePageNo(4);
        });
        QButtonGroup *buttons = m_box->toolBar()->splitGroup();
        QTest::mouseClick(buttons->button(4), Qt::LeftButton);
        QCOMPARE(grid()->GetShownSplit(), 4);
        if (tabClose) {
            QVERIFY(invokeByName(grid(), "SetShowWndNum", Qt::DirectConnection, Q_ARG(int, 4), Q_ARG(int, 1),
                                 Q_ARG(bool, true)));
            QCOMPARE(grid()->GetPageCount(), 2);
        }
        void *kept = play(tabClose ? 4 : 3, "D1001C02");
        QVERIFY(rec(kept)->m_nPlayHandle > 0);
        m_prompts.clear();
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        if (tabClose) {
            grid()->SetCurrentPage(1);
            grid()->onCloseTab();
            QCOMPARE(grid()->GetPageCount(), 2);
        } else {
            if (how == "tour task") {
                CDisplayBox::setMenuRunner(pickTourEntry);
                g_tourEntry = QStringLiteral("Task 1");
                QSubWidget *surface = grid()->GetSubWidget(kept);
                QWidget *top = surface->window();
                QTest::mouseClick(top->windowHandle(), Qt::RightButton, {},
                                  surface->mapTo(top, surface->rect().center()));
                QCOMPARE(runner.started, QList<int>{1});
            } else {
                QTest::mouseClick(buttons->button(1), Qt::LeftButton);
            }
            QCOMPARE(grid()->GetShownSplit(), 4);
            QCOMPARE(buttons->checkedId(), 4);
            QCOMPARE(reg->m_liveSplitCount, 4);
        }
        QVERIFY(rec(kept)->m_nPlayHandle > 0);
        QCOMPARE(LiveFixture::channelIn(kept), QStringLiteral("D1001C02"));
        QVERIFY(grid()->GetVideoWidget(kept)->isVisibleTo(grid()));
        QTRY_COMPARE(m_prompts.size(), 1);
        QVERIFY(m_prompts.first().text.contains(langText("Tip.Video not stopped")));
        QVERIFY(rec(kept)->m_nPlayHandle > 0);

        // Asked again, the stop is taken and the window leaves.
        if (tabClose) {
            grid()->SetCurrentPage(1);
            grid()->onCloseTab();
            QCOMPARE(grid()->GetPageCount(), 1);
        } else {
            QTest::mouseClick(buttons->button(1), Qt::LeftButton);
            QCOMPARE(grid()->GetShownSplit(), 1);
            QCOMPARE(reg->m_liveSplitCount, 1);
        }
        QCOMPARE(rec(kept)->m_nPlayHandle, 0);
        QVERIFY(!grid()->GetVideoWidget(kept)->isVisibleTo(grid()));
    }

    // A split change makes another window active, whose Audio item is on and whose sound the
    // SDK refuses: a scheduled tour task does it from its timer, the operator by the split bar.
    // Neither opens a box; the notice line tells it, and the Audio item drops.
    void splitChangeTellsARefusedSoundOnTheNoticeLine_data()
    {
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("scheduled tour task") << true;
        QTest::newRow("split bar") << false;
    }
    void splitChangeTellsARefusedSoundOnTheNoticeLine()
    {
        QFETCH(bool, scheduled);
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 1}});
        const auto split = qScopeGuard([this] {
            m_box->changePageNo(4);
            CGlobalRegistry::instance()->m_liveSplitCount = 4;
        });
        m_box->changePageNo(4);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        reg->m_liveSplitCount = 4;
        void *first = play(0, "D1001C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(first));
        choose(6);
        QCOMPARE(reg->m_liveSoundWnd, first);
        // Another window made active by the operator: the first one's sound stops, its Audio
        // item stays on for its return.
        void *other = play(2, "D1001C02");
        QCOMPARE(reg->m_liveSoundWnd, nullptr);
        QVERIFY(rec(first)->m_bSound);
        m_prompts.clear();
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(QStringLiteral("P_Client_OpenSound"), P_CLIENT_ERR_LOGIN_DEVICE);

        if (scheduled) {
            // As the schedule's timer starts the task at its minute.
            QTimer::singleShot(0, CClient::instance(), [] { CClient::instance()->onMonitorPlan(0); });
            QTRY_COMPARE(runner.started, QList<int>{1});
        } else {
            QTest::mouseClick(m_box->toolBar()->splitGroup()->button(1), Qt::LeftButton);
        }
        QCOMPARE(grid()->GetShownSplit(), 1);
        QCOMPARE(grid()->GetActiveWnd(), first);
        QVERIFY(grid()->GetActiveWnd() != other);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_OpenSound")).size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(m_prompts.size(), 0);
        QCOMPARE(FancyMessageBox::instance()->text(),
                 QStringLiteral("%1: %2").arg(CDeviceManager::getChannelFullName(QStringLiteral("D1001C01")),
                                              CClient::refusalText("Tip.Sound not restored: %1",
                                                                   P_CLIENT_ERR_LOGIN_DEVICE)));
        QCOMPARE(reg->m_liveSoundWnd, nullptr);
        QVERIFY(!rec(first)->m_bSound);
        QVERIFY(rec(first)->m_nPlayHandle > 0);
    }

    void itemsReachTheSdk_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("fluency");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("args"); // after the window handle
        QTest::newRow("close the window") << 1 << -1 << "P_Client_StopRealPlay" << "0";
        QTest::newRow("audio") << 6 << -1 << "P_Client_OpenSound" << "";
        QTest::newRow("fluency level 3") << 8 << 3 << "P_Client_SetFluency" << "3";
        QTest::newRow("snapshot") << 4 << -1 << "P_Client_CapturePicture" << "*";
        QTest::newRow("record") << 5 << -1 << "P_Client_StartRecord" << "*";
    }
    void itemsReachTheSdk()
    {
        QFETCH(int, item);
        QFETCH(int, fluency);
        QFETCH(QString, function);
        QFETCH(QString, args);
        play(0, "D1001C02");
        CorsettControl::clearCalls();
        choose(item, fluency);
        const QList<CorsettControl::Call> calls = CorsettControl::calls(function);
        QCOMPARE(calls.size(), 1);
        if (args != "*")
            QCOMPARE(calls.first().args.mid(1).join(' '), args);
    }

    // While the window's menu stands, a scheduled tour task takes the grid to one window (as
    // it does at its minute): the windows beyond it close and the first becomes active. The
    // choice is the menu's window's, so it leaves the first window as it plays.
    void menuChoiceActsOnItsOwnWindow_data()
    {
        QTest::addColumn<int>("item");
        QTest::newRow("close the window") << 1;
        QTest::newRow("record") << 5;
        QTest::newRow("audio") << 6;
    }
    void menuChoiceActsOnItsOwnWindow()
    {
        QFETCH(int, item);
        auto restore = qScopeGuard([this] {
            CDisplayBox::setMenuRunner(findWantedAction);
            grid()->SetShowWndNum(4, -1, false);
            CGlobalRegistry::instance()->m_liveSplitCount = 4;
        });
        void *first = play(0, "D1001C01");
        void *own = play(2, "D1001C02");
        QVERIFY(rec(first)->m_nPlayHandle > 0 && rec(own)->m_nPlayHandle > 0);
        CDisplayBox::setMenuRunner([](QMenu *menu) {
            if (QObject *box = CGlobalRegistry::findObject(QStringLiteral("DisplayBox")))
                invokeByName(box, "SetShowWndNum", Qt::DirectConnection, Q_ARG(int, 1), Q_ARG(int, -1),
                             Q_ARG(bool, false));
            return findWantedAction(menu);
        });
        choose(item);
        QCOMPARE(grid()->GetActiveWnd(), first);
        QVERIFY(rec(first)->m_nPlayHandle > 0);
        QVERIFY(!rec(first)->m_bRecording);
        QVERIFY(!rec(first)->m_bSound);
        // The plan's switch closed the window the menu was opened for: nothing plays there.
        QCOMPARE(rec(own)->m_nPlayHandle, 0);
    }

    // While a window's menu stands, a running tour's step puts the next camera of its rotation
    // into that window (its dwell time is up). The menu's camera entries were the camera's it was
    // opened for: the new camera is neither recorded, snapped, heard, talked to, zoomed nor given
    // the level, and the notice line says the choice was not carried out. With the camera still
    // there, each entry acts (itemsReachTheSdk, the talk tests).
    void menuChoiceLeavesTheNextCameraAlone_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("fluency");
        QTest::addColumn<QString>("function"); // the SDK call it would make, or "" for none
        QTest::newRow("record") << 5 << -1 << "P_Client_StartRecord";
        QTest::newRow("snapshot") << 4 << -1 << "P_Client_CapturePicture";
        QTest::newRow("audio") << 6 << -1 << "P_Client_OpenSound";
        QTest::newRow("talk") << 7 << -1 << "P_Client_StartTalk";
        QTest::newRow("fluency level 3") << 8 << 3 << "P_Client_SetFluency";
        QTest::newRow("local zoom") << 10 << -1 << "";
    }
    void menuChoiceLeavesTheNextCameraAlone()
    {
        QFETCH(int, item);
        QFETCH(int, fluency);
        QFETCH(QString, function);
        CClient *client = CClient::instance();
        auto restore = qScopeGuard([this, client] {
            CDisplayBox::setMenuRunner(findWantedAction);
            for (const char *device : {"D1003", "D2001"})
                if (CDeviceManager::getDevice(QLatin1String(device))->talking)
                    client->setTalk(QLatin1String(device), false);
            if (CPlayWndInfo *r = rec(grid()->GetWndHandle(2)); r && r->m_bRecording)
                client->onStopLocalRecord(grid()->GetWndHandle(2));
        });
        // The window shows the first camera of its rotation; both cameras' devices take talk.
        void *h = play(2, "D1003C01");
        QVERIFY(rec(h)->m_nPlayHandle > 0);
        FancyMessageBox::instance()->setText(QString());
        CDisplayBox::setMenuRunner([](QMenu *menu) {
            // The tour's step, run by the menu's loop: the same window, the rotation's next camera.
            CClient::instance()->openMonitorWndVideo(2, QStringLiteral("D2001C01"), 1, 4);
            CorsettControl::clearCalls();
            return findWantedAction(menu);
        });
        choose(item, fluency);

        CPlayWndInfo *r = rec(h);
        QCOMPARE(r->m_strChannelId, QStringLiteral("D2001C01"));
        QVERIFY(r->m_nPlayHandle > 0);
        if (!function.isEmpty())
            QCOMPARE(callsTo(function.toLatin1().constData()), QStringList());
        QVERIFY(!r->m_bRecording);
        QVERIFY(!r->m_bSound);
        QVERIFY(!r->m_bLocalRange);
        QVERIFY(!CDeviceManager::getDevice(QStringLiteral("D2001"))->talking);
        QVERIFY(!CDeviceManager::getDevice(QStringLiteral("D1003"))->talking);
        QCOMPARE(FancyMessageBox::instance()->text(),
                 langText("Tip.Camera left the window while its menu stood: %1")
                     .arg(CDeviceManager::getChannelFullName(QStringLiteral("D1003C01"))));
    }

    void closeAllFromTheMenu()
    {
        play(0, "D1001C01");
        play(1, "D1001C02");
        grid()->SetActiveWnd(2, false);
        choose(2);
        QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 2);
        QTRY_VERIFY(LiveFixture::streamingWindows().isEmpty());
    }

    // The live page's "Close all windows", the tree's "Close all channels" of a device and its
    // "Close the group" of a department close the live page's windows (those of the channels):
    // the same cameras in other owners' windows (the alarm window, a decoder preview, the web
    // map) play on. With nothing of its own to close, the window menu offers no "Close all
    // windows", whatever plays elsewhere.
    void closeAllLeavesOtherOwnersVideo_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("window menu") << "menu";
        QTest::newRow("device in the tree") << "device";
        QTest::newRow("department in the tree") << "department";
    }
    void closeAllLeavesOtherOwnersVideo()
    {
        QFETCH(QString, close);
        CClient *client = CClient::instance();
        // The windows of other owners, as each opens its camera: the alarm window's, a decoder
        // preview's, the web map's.
        QWidget alarm, preview, webMap;
        const auto gone = qScopeGuard([] {
            CDeviceTree::setMenuRunner(nullptr);
            CClient::instance()->onCloseVideoAll();
        });
        const struct {
            QWidget *widget;
            const char *channel;
            int openType;
        } others[] = {{&alarm, "D1001C01", 3}, {&preview, "D1001C01", 2}, {&webMap, "D1001C02", 5}};
        QList<void *> otherWnds;
        for (const auto &o : others) {
            o.widget->resize(320, 240);
            o.widget->show();
            QVERIFY(QTest::qWaitForWindowExposed(o.widget));
            void *h = reinterpret_cast<void *>(o.widget->winId());
            client->onOpenVideo(h, QString::fromLatin1(o.channel), 1, o.openType, QString());
            QVERIFY(LiveFixture::streamingWindows().contains(h));
            otherWnds << h;
        }
        {
            QScopedPointer<QMenu> menu(m_box->buildWndMenu(grid()->GetWndHandle(0)));
            QCOMPARE(shape(menu.data(), m_box->fluencyMenu()), QStringLiteral("3,T"));
        }
        void *front = play(0, "D1001C01");
        void *door = play(1, "D1001C02");
        CorsettControl::clearCalls();
        if (close == "menu") {
            grid()->SetActiveWnd(2, false);
            choose(2);
        } else {
            CNode *node = close == "device" ? static_cast<CNode *>(CDeviceManager::getDevice(QStringLiteral("D1001")))
                                            : CDeviceManager::getDepartment(2);
            QVERIFY(node);
            CMyFilterTreeView *view = m_panel->deviceTree()->view();
            const QModelIndex row = view->filterProxy()->mapFromSource(node->item(SlotLive)->index());
            QVERIFY(row.isValid());
            view->scrollTo(row);
            CDeviceTree::setMenuRunner(chooseTreeEntry);
            g_treeEntry = langText(close == "device" ? "Monitor.CloseAll" : "Monitor.CloseGroup");
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(row).center());
            QVERIFY(g_treeEntryEnabled);
        }
        QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 2);
        QVERIFY(CorsettControl::calls("P_Client_StopPlayHandle").isEmpty());
        QCOMPARE(rec(front)->m_nPlayHandle, 0);
        QCOMPARE(rec(door)->m_nPlayHandle, 0);
        QTRY_VERIFY(!LiveFixture::streamingWindows().contains(front) && !LiveFixture::streamingWindows().contains(door));
        for (void *h : qAsConst(otherWnds))
            QVERIFY(LiveFixture::streamingWindows().contains(h));
        QVERIFY(CGlobalRegistry::instance()->getPopupWndInfo(otherWnds.at(0))->m_nPlayHandle > 0);
        QVERIFY(rec(otherWnds.at(1))->m_nPlayHandle > 0);
        QVERIFY(rec(otherWnds.at(2))->m_nPlayHandle > 0);
    }

    // A camera opened in another owner's window (a decoder preview or a picture map's pop-up,
    // the alarm window, the web map's camera) leaves the live tree as the operator left it: the
    // highlighted row, the folded device and the keyboard focus. One opened in a window of the
    // live page brings its channel's row up, unfolded, as before.
    void otherOwnersVideoLeavesTheTree_data()
    {
        QTest::addColumn<int>("openType"); // of another owner's window; 0: a live page window
        QTest::newRow("live page window") << 0;
        QTest::newRow("decoder preview or picture map pop-up") << 2;
        QTest::newRow("alarm window") << 3;
        QTest::newRow("web map camera") << 5;
    }
    void otherOwnersVideoLeavesTheTree()
    {
        QFETCH(int, openType);
        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        const auto row = [view](CNode *node) { return view->filterProxy()->mapFromSource(node->item(SlotLive)->index()); };
        CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1001"));
        CDevice *other = CDeviceManager::getDevice(QStringLiteral("D1002"));
        CChannel *camera = CDeviceManager::getChannel(QStringLiteral("D1001C02"));
        QVERIFY(device && other && camera);
        QWidget window;
        const auto gone = qScopeGuard([] { CClient::instance()->onCloseVideoAll(); });
        void *h = grid()->GetWndHandle(1);
        if (openType) {
            window.resize(320, 240);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            h = reinterpret_cast<void *>(window.winId());
        }
        m_panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_panel));
        view->collapse(row(device));
        view->setCurrentIndex(row(other));
        grid()->setFocus();
        QVERIFY(!view->hasFocus());

        CClient::instance()->onOpenVideo(h, camera->id(), 1, openType ? openType : 1, QString());
        QTRY_VERIFY(LiveFixture::streamingWindows().contains(h));
        QCoreApplication::processEvents();
        if (openType) {
            QCOMPARE(QPersistentModelIndex(view->currentIndex()), QPersistentModelIndex(row(other)));
            QVERIFY(!view->isExpanded(row(device)));
            QVERIFY(!view->hasFocus());
        } else {
            QCOMPARE(QPersistentModelIndex(view->currentIndex()), QPersistentModelIndex(row(camera)));
            QVERIFY(view->isExpanded(row(device)));
        }
    }

    void snapshotLandsAsAFile()
    {
        void *h = play(0, "D1001C01");
        QVERIFY(h);
        const QDateTime before = QDateTime::currentDateTime();
        choose(4);
        // device name, channel name, "_", the time to the second, ".bmp", in the picture folder;
        // the client shows the finished picture with the desktop's viewer
        const QString stem = CClient::instance()->getChannelDeviceName("D1001C01")
                             + CClient::instance()->getChannelName("D1001C01") + "_";
        auto shown = [this, &stem] {
            for (const QUrl &u : qAsConst(m_opened))
                if (QFileInfo(u.toLocalFile()).fileName().startsWith(stem))
                    return u.toLocalFile();
            return QString();
        };
        QTRY_VERIFY(!shown().isEmpty());
        const QString path = shown();
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(m_pictures.path()).absolutePath());
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(name.endsWith(".bmp"), qPrintable(name));
        const QDateTime stamp = QDateTime::fromString(name.mid(stem.size(), 14), "yyyyMMddhhmmss");
        QVERIFY(stamp.isValid());
        QVERIFY(qAbs(stamp.secsTo(before)) <= 5);
        QVERIFY(!QImage(path).isNull());
    }

    void recordingWritesTheSystemLog()
    {
        play(0, "D1001C03");
        QSignalSpy log(CClient::instance(), SIGNAL(sysLog(int,QString)));
        // A record of an earlier alarm back in the pool: the notice takes it over.
        AlarmLogRecord *stale = CGlobalRegistry::instance()->newLogRecord();
        stale->type = 3;
        stale->deviceId = QStringLiteral("D1002");
        stale->channelId = QStringLiteral("D1002C01");
        stale->subKind = 7;
        stale->number = 4;
        const int staleId = stale->id;
        CGlobalRegistry::instance()->markLogRead(staleId);
        choose(5);
        QVERIFY(rec(grid()->GetActiveWnd())->m_bRecording);
        QCOMPARE(log.count(), 1);
        QString on = langText("Tip.Device[%s] starts recording");
        on.replace("%s", CDeviceManager::getDevice("D1001")->name());
        QCOMPARE(log.first().at(1).toString(), on);
        AlarmLogRecord *entry = CGlobalRegistry::instance()->findLogRecord(log.first().at(0).toInt());
        QVERIFY(entry);
        QCOMPARE(entry->id, staleId);
        QCOMPARE(entry->type, -1);
        QCOMPARE(entry->text, on);
        QVERIFY(!entry->read);
        QCOMPARE(entry->deviceId, QString());
        QCOMPARE(entry->channelId, QString());
        QCOMPARE(int(entry->subKind), 1);
        QCOMPARE(entry->number, 0);
        // the menu item is checked now: choosing it again stops
        choose(5);
        QVERIFY(!rec(grid()->GetActiveWnd())->m_bRecording);
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
        QCOMPARE(log.count(), 2);
        QVERIFY(log.last().at(1).toString().contains(CDeviceManager::getDevice("D1001")->name()));
        // an idle window: the recording call does nothing, and no log line
        grid()->SetActiveWnd(3, false);
        m_box->onRecord(true);
        QCOMPARE(log.count(), 2);
    }

    // A stop of the recording that the SDK refuses: told with its code, and the window still
    // records (the menu item stays checked, nothing is converted or logged as stopped). The
    // next stop ends it.
    void refusedRecordingStopKeepsTheRecording()
    {
        play(0, "D1001C03");
        choose(5);
        void *h = grid()->GetActiveWnd();
        QVERIFY(rec(h)->m_bRecording);
        QSignalSpy log(CClient::instance(), SIGNAL(sysLog(int,QString)));
        QSignalSpy errors(CErrorMessager::instance(), &CErrorMessager::sig_showError);
        CorsettControl::scriptResult("P_Client_StopRecord", -199);
        choose(5);
        QVERIFY(rec(h)->m_bRecording);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toInt(), -199);
        QCOMPARE(log.count(), 0);
        QVERIFY(CorsettControl::calls("P_Client_H264ToMp4").isEmpty());
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        for (QAction *a : menu->actions())
            if (a->data().toInt() == 5)
                QVERIFY(a->isChecked());
        choose(5);
        QVERIFY(!rec(h)->m_bRecording);
        QCOMPARE(log.count(), 1);
    }

    void talkWithTheWindowsDevice()
    {
        play(0, "D1003C01");
        choose(7);
        QCOMPARE(CorsettControl::calls("P_Client_StartTalk").first().args.value(0), QStringLiteral("D1003"));
        QVERIFY(CDeviceManager::getDevice("D1003")->talking);
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(grid()->GetActiveWnd()));
        for (QAction *a : menu->actions())
            if (a->data().toInt() == 7)
                QVERIFY(a->isChecked());
        choose(7);
        QCOMPARE(CorsettControl::calls("P_Client_StopTalk").size(), 1);
        QVERIFY(!CDeviceManager::getDevice("D1003")->talking);
    }

    // The talk ends (its device gone, say) while the Talk entry is shown ticked: its untick
    // starts no new talk, from the window menu as from the device tree.
    void untickOfATalkThatEndedMeanwhileStartsNone_data()
    {
        QTest::addColumn<bool>("tree");
        QTest::newRow("window menu") << false;
        QTest::newRow("device tree") << true;
    }
    void untickOfATalkThatEndedMeanwhileStartsNone()
    {
        QFETCH(bool, tree);
        auto restore = qScopeGuard([] {
            CDisplayBox::setMenuRunner(findWantedAction);
            CDeviceTree::setMenuRunner(nullptr);
            if (!CGlobalRegistry::instance()->m_talkDeviceId.isEmpty())
                CClient::instance()->closeTalk(CGlobalRegistry::instance()->m_talkDeviceId);
        });
        play(0, "D1003C01");
        CClient::instance()->onTalk(QStringLiteral("D1003"));
        QVERIFY(CDeviceManager::getDevice("D1003")->talking);
        CorsettControl::clearCalls();
        if (tree) {
            talkFromTheTree(QStringLiteral("D1003"), chooseInTheTreeAfterTheTalkEnded);
            QVERIFY(g_treeEntryEnabled);
        } else {
            CDisplayBox::setMenuRunner(chooseAfterTheTalkEnded);
            choose(7);
        }
        QVERIFY(CorsettControl::calls("P_Client_StartTalk").isEmpty());
        QVERIFY(!CDeviceManager::getDevice("D1003")->talking);
        QVERIFY(CGlobalRegistry::instance()->m_talkDeviceId.isEmpty());
        // Ticked again, it starts one.
        CDisplayBox::setMenuRunner(findWantedAction);
        choose(7);
        QCOMPARE(CorsettControl::calls("P_Client_StartTalk").size(), 1);
        QVERIFY(CDeviceManager::getDevice("D1003")->talking);
    }

    // The talk takes the sound of the window that had it (one audio source at a time); when the
    // talk ends, that window gets it back: stopped from its menu or the tree, its device gone
    // (back with the window's reopen when it is the window's own), its start refused; with the
    // window's stream broken meanwhile, at the countdown's reopen. Not when the operator gave
    // the sound to another window meanwhile, or the window shows another channel. Window b,
    // which never had sound, gets none.
    void talkGivesTheSoundBack_data()
    {
        QTest::addColumn<bool>("fromTree"); // b's device by the tree, else a's own by a's menu
        QTest::addColumn<QString>("meanwhile"); // "", "b's sound", "other channel in a"
        QTest::addColumn<QString>("end"); // "menu", "tree", "offline", "refused"
        QTest::addColumn<bool>("soundBack");
        QTest::newRow("stopped from the window menu") << false << "" << "menu" << true;
        QTest::newRow("stopped from the device tree") << true << "" << "tree" << true;
        QTest::newRow("the talk's device goes offline") << true << "" << "offline" << true;
        QTest::newRow("the window's own device goes and returns") << false << "" << "offline" << true;
        QTest::newRow("start refused") << false << "" << "refused" << true;
        QTest::newRow("b's sound turned on meanwhile") << true << "b's sound" << "" << false;
        QTest::newRow("a shows another channel meanwhile") << true << "other channel in a" << "tree" << false;
        // a's stream breaks during the talk: its sound comes with the countdown's reopen.
        QTest::newRow("a's stream broken meanwhile") << true << "a's countdown" << "tree" << true;
    }
    void talkGivesTheSoundBack()
    {
        QFETCH(bool, fromTree);
        QFETCH(QString, meanwhile);
        QFETCH(QString, end);
        QFETCH(bool, soundBack);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const QString device = fromTree ? QStringLiteral("D2001") : QStringLiteral("D1003");
        auto restore = qScopeGuard([device] {
            CorsettControl::setDeviceOnline(device, true);
            CDeviceTree::setMenuRunner(nullptr);
            CDisplayBox::setMenuRunner(findWantedAction);
            if (!CGlobalRegistry::instance()->m_talkDeviceId.isEmpty())
                CClient::instance()->closeTalk(CGlobalRegistry::instance()->m_talkDeviceId);
        });
        auto pick = [this](void *h, int data) {
            g_wantedData = data;
            g_wantedFluency = -1;
            QSubWidget *surface = grid()->GetSubWidget(h);
            QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        };
        auto treeTalk = [this](const QString &id) {
            talkFromTheTree(id);
            QVERIFY(g_treeEntryEnabled);
        };
        void *b = play(1, "D2001C01");
        void *a = play(0, "D1003C01");
        pick(a, 6); // a's sound on
        QCOMPARE(reg->m_liveSoundWnd, a);
        QVERIFY(rec(a)->m_bSound);

        CorsettControl::clearCalls();
        if (end == "refused")
            CorsettControl::scriptResult("P_Client_StartTalk", -1);
        if (fromTree)
            treeTalk(device);
        else
            pick(a, 7);
        if (end != "refused") {
            QCOMPARE(reg->m_talkDeviceId, device);
            QCOMPARE(reg->m_liveSoundWnd, nullptr);
            QVERIFY(!rec(a)->m_bSound);
        }

        if (meanwhile == "b's sound")
            pick(b, 6);
        else if (meanwhile == "other channel in a")
            CClient::instance()->onOpenVideo(a, QStringLiteral("D1001C02"), 1, 1, QString());
        else if (meanwhile == "a's countdown") {
            rec(a)->setReconnectInterval(600000);
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                        rec(a)->m_nPlayHandle, QByteArray());
            QTRY_VERIFY(rec(a)->isReconnecting());
        }

        if (end == "menu") {
            pick(a, 7);
        } else if (end == "tree") {
            treeTalk(device);
        } else if (end == "offline") {
            CorsettControl::setDeviceOnline(device, false);
            QTRY_VERIFY(reg->m_talkDeviceId.isEmpty());
            if (!fromTree) {
                // a waited for its device, and plays again
                QTRY_VERIFY(rec(a)->isOfflineWatching());
                CorsettControl::setDeviceOnline(device, true);
                QTRY_VERIFY(rec(a)->m_nState == 1 && rec(a)->m_nPlayHandle > 0);
            }
        }
        QVERIFY(reg->m_talkDeviceId.isEmpty());
        QVERIFY(!CDeviceManager::getDevice(device)->talking);
        if (meanwhile == "a's countdown") {
            QCOMPARE(reg->m_liveSoundWnd, nullptr);
            rec(a)->setReconnectInterval(1000);
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1003C01"));
            QTRY_VERIFY(rec(a)->m_nState == 1 && rec(a)->m_nPlayHandle > 0);
        }
        if (soundBack) {
            QTRY_COMPARE(reg->m_liveSoundWnd, a);
            QVERIFY(rec(a)->m_bSound);
            QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        } else {
            QVERIFY(!rec(a)->m_bSound);
            QCOMPARE(reg->m_liveSoundWnd, meanwhile == "b's sound" ? b : nullptr);
        }
        // b gets no sound it did not have, now or at its own reopen.
        QCOMPARE(rec(b)->purpose().sound, meanwhile == "b's sound");
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(a));
        for (QAction *act : menu->actions())
            if (act->data().toInt() == 6)
                QCOMPARE(act->isChecked(), soundBack);
    }

    // A split change during a talk makes window b active, whose Audio item is on: the talk keeps
    // its place, and b's sound comes when the talk ends. Without it b stayed silent, ticked.
    void splitChangeDuringATalkGivesTheActiveWindowItsSoundAtItsEnd_data()
    {
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("scheduled tour task") << true;
        QTest::newRow("split bar") << false;
    }
    void splitChangeDuringATalkGivesTheActiveWindowItsSoundAtItsEnd()
    {
        QFETCH(bool, scheduled);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 1}});
        const auto restore = qScopeGuard([this] {
            CDeviceTree::setMenuRunner(nullptr);
            CDisplayBox::setMenuRunner(findWantedAction);
            if (!CGlobalRegistry::instance()->m_talkDeviceId.isEmpty())
                CClient::instance()->closeTalk(CGlobalRegistry::instance()->m_talkDeviceId);
            m_box->changePageNo(4);
            CGlobalRegistry::instance()->m_liveSplitCount = 4;
        });
        m_box->changePageNo(4);
        reg->m_liveSplitCount = 4;
        auto pick = [this](void *h, int data) {
            g_wantedData = data;
            g_wantedFluency = -1;
            QSubWidget *surface = grid()->GetSubWidget(h);
            QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
        };
        void *b = play(0, "D2001C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(b));
        pick(b, 6);
        QCOMPARE(reg->m_liveSoundWnd, b);
        void *a = play(2, "D1003C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(a));
        pick(a, 6);
        QCOMPARE(reg->m_liveSoundWnd, a);
        QVERIFY(rec(b)->m_bSound);
        pick(a, 7); // a talk to a's device takes a's sound
        QCOMPARE(reg->m_talkDeviceId, QStringLiteral("D1003"));
        QCOMPARE(reg->m_liveSoundWnd, nullptr);
        CorsettControl::clearCalls();

        if (scheduled) {
            QTimer::singleShot(0, CClient::instance(), [] { CClient::instance()->onMonitorPlan(0); });
            QTRY_COMPARE(runner.started, QList<int>{1});
        } else {
            QTest::mouseClick(m_box->toolBar()->splitGroup()->button(1), Qt::LeftButton);
        }
        QCOMPARE(grid()->GetActiveWnd(), b);
        QCOMPARE(reg->m_talkDeviceId, QStringLiteral("D1003"));
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_OpenSound")).size(), 0);

        // The talk ends from the tree (a is not shown).
        talkFromTheTree(QStringLiteral("D1003"));
        QVERIFY(g_treeEntryEnabled);
        QVERIFY(reg->m_talkDeviceId.isEmpty());

        QTRY_COMPARE(reg->m_liveSoundWnd, b);
        const QList<CorsettControl::Call> opens = CorsettControl::calls(QStringLiteral("P_Client_OpenSound"));
        QCOMPARE(opens.size(), 1);
        QVERIFY(rec(b)->m_bSound);
        QCOMPARE(m_prompts.size(), 0);
    }

    void audioFollowsTheActiveWindow()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *a = play(0, "D1001C01");
        void *b = play(1, "D1001C02");
        grid()->SetActiveWnd(0, false);
        m_box->onActiveWnd(a);
        m_box->onSound(true);
        QCOMPARE(reg->m_liveSoundWnd, a);
        QVERIFY(rec(a)->m_bSound);
        CorsettControl::clearCalls();
        // another window becomes active: the sound goes off, the window keeps its wish
        m_box->onActiveWnd(b);
        QCOMPARE(callsTo("P_Client_CloseSound").size(), 1);
        QCOMPARE(reg->m_liveSoundWnd, nullptr);
        QVERIFY(rec(a)->m_bSound);
        // and back: the sound comes on again
        m_box->onActiveWnd(a);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        QCOMPARE(reg->m_liveSoundWnd, a);
        // turned off by the operator it stays off
        m_box->onSound(false);
        QVERIFY(!rec(a)->m_bSound);
        m_box->onActiveWnd(b);
        m_box->onActiveWnd(a);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
    }

    // The sound of window a that the SDK would not turn off (told): window b's sound does not
    // open beside it, whether the operator turns it on or b, whose sound was on, becomes active.
    void soundBesideARefusedSoundOff_data()
    {
        QTest::addColumn<bool>("byActivation");
        QTest::newRow("sound button") << false;
        QTest::newRow("window with sound activated") << true;
    }
    void soundBesideARefusedSoundOff()
    {
        QFETCH(bool, byActivation);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        void *a = play(0, "D1001C01");
        void *b = play(1, "D1001C02");
        if (byActivation)
            m_box->onSound(true); // b's sound on, then a's: b keeps its wish
        grid()->SetActiveWnd(0, false);
        m_box->onActiveWnd(a);
        m_box->onSound(true);
        QCOMPARE(reg->m_liveSoundWnd, a);
        QCOMPARE(rec(b)->m_bSound, byActivation);
        // Refused at each try: b's activation, and the operator's sound button after it.
        CorsettControl::scriptResult("P_Client_CloseSound", -1);
        if (!byActivation)
            CorsettControl::scriptResult("P_Client_CloseSound", -1);
        CorsettControl::clearCalls();
        grid()->SetActiveWnd(1, false);
        m_box->onActiveWnd(b);
        if (!byActivation)
            m_box->onSound(true);
        QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
        QCOMPARE(reg->m_liveSoundWnd, a);
        QVERIFY(rec(a)->m_bSound);
        // The next switch-off of a takes, and b's sound opens.
        CorsettControl::clearCalls();
        m_box->onSound(true);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        QCOMPARE(reg->m_liveSoundWnd, b);
        m_box->onSound(false);
    }

    // Window a waits for its device, for the server link or in its reconnect countdown, and the
    // operator makes another window active meanwhile: at the reopen the sound plays where the
    // active window's Audio item says, and a reopen takes no sound from the window that plays
    // it. Each window keeps its Audio item: a click on it later gives it its sound. A talk
    // started from the tree while a waits keeps its place at the reopen; the sound that would
    // have played comes at the talk's end.
    void soundAtAReopenFollowsTheActiveWindow_data()
    {
        QTest::addColumn<QString>("waits");     // "device", "link", "countdown" (a broken stream)
        QTest::addColumn<bool>("bSoundBefore"); // b's sound turned on from its menu before a waits
        QTest::addColumn<QString>("meanwhile"); // windows clicked while a waits; "+" turns the sound on
        QTest::addColumn<QString>("plays");     // the window whose sound plays after the reopen
        QTest::newRow("device back, a stays active") << "device" << false << "" << "a";
        QTest::newRow("device back, b clicked") << "device" << false << "b" << "";
        QTest::newRow("device back, b clicked, its sound on") << "device" << false << "b+" << "b";
        QTest::newRow("device back, b clicked, then a") << "device" << false << "b a" << "a";
        QTest::newRow("device back, b's sound before, a clicked") << "device" << true << "a" << "a";
        QTest::newRow("link back, a stays active") << "link" << false << "" << "a";
        QTest::newRow("link back, b clicked") << "link" << false << "b" << "";
        QTest::newRow("link back, b's sound before, a clicked") << "link" << true << "a" << "a";
        QTest::newRow("link back, b's sound before, b stays active") << "link" << true << "" << "b";
        QTest::newRow("countdown, b clicked") << "countdown" << false << "b" << "";
        QTest::newRow("countdown, b clicked, its sound on") << "countdown" << false << "b+" << "b";
        QTest::newRow("countdown, b's sound before, a clicked") << "countdown" << true << "a" << "a";
        QTest::newRow("device back during a talk, a stays active") << "device" << false << "talk" << "a";
        QTest::newRow("device back during a talk, b clicked, then a") << "device" << false << "talk b a" << "a";
        QTest::newRow("device back during a talk, b clicked") << "device" << false << "talk b" << "";
    }
    void soundAtAReopenFollowsTheActiveWindow()
    {
        QFETCH(QString, waits);
        QFETCH(bool, bSoundBefore);
        QFETCH(QString, meanwhile);
        QFETCH(QString, plays);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const auto restore = qScopeGuard([this] {
            rec(grid()->GetWndHandle(0))->setReconnectInterval(1000);
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            if (!CorsettControl::serverLinkUp())
                CorsettControl::setServerLink(true);
            CDeviceTree::setMenuRunner(nullptr);
            if (!CGlobalRegistry::instance()->m_talkDeviceId.isEmpty())
                CClient::instance()->closeTalk(CGlobalRegistry::instance()->m_talkDeviceId);
        });
        auto click = [this](void *h) {
            QSubWidget *surface = grid()->GetSubWidget(h);
            QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
            QCOMPARE(grid()->GetActiveWnd(), h);
            QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h);
        };
        auto soundOn = [this](void *h) {
            g_wantedData = 6;
            g_wantedFluency = -1;
            QSubWidget *surface = grid()->GetSubWidget(h);
            QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
            QCOMPARE(CGlobalRegistry::instance()->m_liveSoundWnd, h);
        };
        auto audioTick = [this](void *h) {
            QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
            for (QAction *a : menu->actions())
                if (a->data().toInt() == 6)
                    return a->isChecked() ? 1 : 0;
            return -1;
        };
        void *b = play(1, "D1001C01");
        void *a = play(0, "D1002C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(a) && LiveFixture::framesFlowIn(b));
        soundOn(a);
        if (bSoundBefore) {
            click(b);
            soundOn(b);
        }

        QSignalSpy status(CClient::instance(), &CClient::cmsServerStatus);
        if (waits == "device") {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
            QTRY_VERIFY(rec(a)->isOfflineWatching());
        } else if (waits == "countdown") {
            rec(a)->setReconnectInterval(600000);
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                        rec(a)->m_nPlayHandle, QByteArray());
            QTRY_VERIFY(rec(a)->isReconnecting());
        } else {
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(status.size(), 1);
            QTRY_VERIFY(rec(a)->m_nPlayHandle == 0 && rec(b)->m_nPlayHandle == 0);
        }
        auto treeTalk = [this] {
            talkFromTheTree(QStringLiteral("D2001"));
            CDeviceTree::setMenuRunner(nullptr);
        };
        const bool talk = meanwhile.startsWith(QLatin1String("talk"));
        for (const QString &step : meanwhile.split(' ', QString::SkipEmptyParts)) {
            if (step == QLatin1String("talk")) {
                treeTalk();
                QCOMPARE(reg->m_talkDeviceId, QStringLiteral("D2001"));
                continue;
            }
            void *h = step.startsWith('a') ? a : b;
            click(h);
            if (step.endsWith('+'))
                soundOn(h);
        }
        void *active = grid()->GetActiveWnd();

        CorsettControl::clearCalls();
        if (waits == "device") {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        } else if (waits == "countdown") {
            rec(a)->setReconnectInterval(20);
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1002C01"));
        } else {
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(status.size(), 2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(rec(a)->m_nState == 1 && rec(a)->m_nPlayHandle > 0
                                     && rec(b)->m_nState == 1 && rec(b)->m_nPlayHandle > 0,
                                 20000);
        if (talk) {
            QCOMPARE(reg->m_liveSoundWnd, nullptr);
            treeTalk();
            QVERIFY(reg->m_talkDeviceId.isEmpty());
        }
        QCoreApplication::processEvents();
        void *const expected = plays == "a" ? a : plays == "b" ? b : nullptr;
        QCOMPARE(reg->m_liveSoundWnd, expected);
        QCOMPARE(grid()->GetActiveWnd(), active);
        // The active window's Audio item says whether its sound plays; a's tick stays its own.
        QCOMPARE(audioTick(active), expected == active ? 1 : 0);
        QCOMPARE(audioTick(a), 1);
        // Only the window that plays was asked for its sound.
        for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_OpenSound")))
            QCOMPARE(c.args.value(0), QStringLiteral("0x") + QString::number(quintptr(expected), 16));
        QCOMPARE(m_prompts.size(), 0);

        // a kept its Audio item: a click gives it its sound.
        if (active != a) {
            click(a);
            QCOMPARE(reg->m_liveSoundWnd, a);
        }
    }

    void ptzCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("presetRow");
        QTest::addColumn<QString>("sent"); // command, parameter 1..3, stop; "" for no call
        QTest::newRow("up pressed") << 0 << 1 << 0 << "0 5 0 0 0";
        QTest::newRow("up released") << 0 << 0 << 0 << "0 5 0 0 1";
        QTest::newRow("down and right pressed") << 7 << 1 << 0 << "7 5 0 0 0";
        QTest::newRow("zoom in pressed") << 8 << 1 << 0 << "8 0 0 0 0";
        QTest::newRow("iris close released") << 13 << 0 << 0 << "13 0 0 0 1";
        QTest::newRow("preset press changes nothing") << 14 << 1 << 3 << "";
        QTest::newRow("go to preset 4 on release") << 14 << 0 << 3 << "14 4 0 0 0";
        QTest::newRow("set preset 5") << 15 << 0 << 4 << "15 5 0 0 0";
        QTest::newRow("delete, no row selected") << 16 << 0 << -1 << "";
        QTest::newRow("go to, no row selected") << 14 << 0 << -1 << "";
        QTest::newRow("start cruise 2") << 17 << 2 << 0 << "17 2 0 0 0";
        QTest::newRow("stop cruise") << 18 << 2 << 0 << "18 0 0 0 1";
        QTest::newRow("19 sends nothing") << 19 << 1 << 0 << "";
        QTest::newRow("21 sends nothing") << 21 << 1 << 0 << "";
        QTest::newRow("auto pan on") << 22 << 1 << 0 << "22 1 0 0 0";
        QTest::newRow("speed never reaches the SDK") << 23 << 3 << 0 << "";
        QTest::newRow("beyond the table") << 24 << 1 << 0 << "";
    }
    void ptzCodes()
    {
        QFETCH(int, code);
        QFETCH(int, arg);
        QFETCH(int, presetRow);
        QFETCH(QString, sent);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        reg->m_ptzSpeed = 5;
        // the preset selector of the extension panel: rows "1".."254"
        CPTZExtendPanel *panel = CPTZExtendPanel::current();
        QVERIFY(panel);
        auto *presets = panel->findChild<QComboBox *>("m_cmbPreset");
        if (!presets) {
            presets = new QComboBox(panel);
            presets->setObjectName("m_cmbPreset");
            for (int i = 1; i <= 254; ++i)
                presets->addItem(QString::number(i));
        }
        presets->setCurrentIndex(presetRow);
        play(0, "D1001C01");
        CorsettControl::clearCalls();
        m_box->onPTZCommand(code, arg);
        const QStringList calls = callsTo("P_Client_PtzControl");
        QCOMPARE(calls, sent.isEmpty() ? QStringList() : QStringList{sent});
        if (!sent.isEmpty())
            QCOMPARE(CorsettControl::calls("P_Client_PtzControl").first().args.value(0), QStringLiteral("D1001C01"));
        QCOMPARE(reg->m_ptzSpeed, code == 23 ? arg : 5);
        reg->m_ptzSpeed = 5;
    }

    void ptzSpeedAndRight()
    {
        play(0, "D1001C01");
        CorsettControl::clearCalls();
        m_box->onPTZCommand(23, 8);
        m_box->onPTZCommand(0, 1);
        QCOMPARE(callsTo("P_Client_PtzControl"), QStringList{"0 8 0 0 0"});
        CGlobalRegistry::instance()->m_ptzSpeed = 5;
        // a channel without the PTZ right: a prompt, no call
        play(1, "D1003C03");
        CorsettControl::clearCalls();
        m_box->onPTZCommand(2, 1);
        QVERIFY(CorsettControl::calls("P_Client_PtzControl").isEmpty());
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().text, langText("Tip.No PtzControl right"));
        // an idle active window: nothing
        CGlobalRegistry::instance()->m_activeLiveWnd = grid()->GetWndHandle(3);
        m_box->onPTZCommand(2, 1);
        QVERIFY(CorsettControl::calls("P_Client_PtzControl").isEmpty());
        QCOMPARE(m_prompts.size(), 1);
    }

    // A direction held while the active window loses its channel (closed, or another window
    // made active): the release still stops the camera the press moved.
    void heldDirectionReleasedOnAWindowWithoutChannel_data()
    {
        QTest::addColumn<bool>("closeVideo"); // else an idle window becomes the active one
        QTest::newRow("video closed") << true;
        QTest::newRow("idle window active") << false;
    }
    void heldDirectionReleasedOnAWindowWithoutChannel()
    {
        QFETCH(bool, closeVideo);
        CGlobalRegistry::instance()->m_ptzSpeed = 5;
        void *h = play(0, "D1001C01");
        CorsettControl::clearCalls();
        m_box->onPTZCommand(2, 1);
        if (closeVideo)
            CClient::instance()->onCloseVideo(h);
        else
            CGlobalRegistry::instance()->m_activeLiveWnd = grid()->GetWndHandle(3);
        QVERIFY(rec(CGlobalRegistry::instance()->m_activeLiveWnd)->m_strChannelId.isEmpty());
        m_box->onPTZCommand(2, 0);
        QCOMPARE(callsTo("P_Client_PtzControl"), (QStringList{"2 5 0 0 0", "2 5 0 0 1"}));
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_PtzControl"))
            QCOMPARE(c.args.value(0), QString("D1001C01"));
    }

    void localZoom()
    {
        void *h = play(0, "D1001C01");
        QSubWidget *surface = grid()->GetSubWidget(h);
        choose(10);
        QVERIFY(rec(h)->m_bLocalRange);
        QVERIFY(surface->rectangleMode());
        const int w = surface->width(), hgt = surface->height();
        QVERIFY(w > 100 && hgt > 100);
        // the operator drags from a quarter to the middle of the picture
        const QPoint start(w / 4, hgt / 4), end(w / 2, hgt / 2);
        CorsettControl::clearCalls();
        clienttest::pressAndDrag(surface, start, end);
        // the red rectangle is drawn over the picture while the drag lasts
        QTRY_VERIFY(m_box->zoomOverlay(h) && m_box->zoomOverlay(h)->hasRectangle());
        CLiveZoomOverlay *overlay = m_box->zoomOverlay(h);
        const QPoint a = overlay->parentWidget()->mapFrom(surface, start);
        const QPoint c = overlay->parentWidget()->mapFrom(surface, end);
        QCOMPARE(overlay->edges().value(0), QLine(a.x(), a.y(), a.x(), c.y()));
        QCOMPARE(overlay->edges().value(2), QLine(c.x(), c.y(), c.x(), a.y()));
        const QImage drawn = overlay->grab().toImage();
        QCOMPARE(drawn.pixelColor(a.x(), (a.y() + c.y()) / 2), CLiveZoomOverlay::penColor());
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
        QVERIFY(!overlay->hasRectangle());
        // the rectangle reaches the SDK in the 8192 zoom space
        const QStringList zoom = callsTo("P_Client_SetZoomRect");
        QCOMPARE(zoom.size(), 1);
        const QString expected = QString("%1 %2 %3 %4 %5 %6 1")
                                     .arg(start.x() * 8192 / w)
                                     .arg(start.y() * 8192 / hgt)
                                     .arg(end.x() * 8192 / w)
                                     .arg(end.y() * 8192 / hgt)
                                     .arg(w)
                                     .arg(hgt);
        QCOMPARE(zoom.first(), expected);
        // off again: the whole picture, the zoom flag off
        choose(10);
        QVERIFY(!rec(h)->m_bLocalRange);
        QVERIFY(!surface->rectangleMode());
        QCOMPARE(callsTo("P_Client_SetZoomRect").last(), QStringLiteral("0 0 8192 8192 0 0 0"));
        // an idle window gets no rectangle
        void *idle = grid()->GetWndHandle(2);
        m_box->onRectanglePoint(idle, QPoint(5, 5), QPoint(40, 40));
        QVERIFY(!m_box->zoomOverlay(idle));
    }

    // Local zoom turned off while the SDK will not show the whole picture again: the picture
    // stays zoomed, so the menu still shows the tool on, and the notice line says why; the
    // next untick tries again.
    void refusedZoomEndKeepsTheTool()
    {
        void *h = play(0, "D1001C01");
        QSubWidget *surface = grid()->GetSubWidget(h);
        choose(10);
        const int w = surface->width(), hgt = surface->height();
        clienttest::pressAndDrag(surface, QPoint(w / 4, hgt / 4), QPoint(w / 2, hgt / 2));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(w / 2, hgt / 2));
        const QRect zoomed = rec(h)->m_rcLocalRange;
        QVERIFY(zoomed.isValid() && zoomed != QRect(QPoint(0, 0), QPoint(8192, 8192)));

        FancyMessageBox::instance()->setText(QString());
        CorsettControl::scriptResult("P_Client_SetZoomRect", -1);
        choose(10);
        QVERIFY(rec(h)->m_bLocalRange);
        QVERIFY(surface->rectangleMode());
        QCOMPARE(rec(h)->m_rcLocalRange, zoomed);
        QCOMPARE(FancyMessageBox::instance()->text(), langText("Tip.Zoom not ended") + " (-1)");

        choose(10);
        QVERIFY(!rec(h)->m_bLocalRange);
        QVERIFY(!surface->rectangleMode());
        QCOMPARE(callsTo("P_Client_SetZoomRect").last(), QStringLiteral("0 0 8192 8192 0 0 0"));
    }

    // The zoom tool of a window is what its menu shows, whatever changed the window: after a
    // close or another channel's video the menu is unticked and a drag zooms nothing; a reopen
    // the program makes gives the zoom back, tick and tool alike.
    void zoomToolFollowsTheWindow_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("zoom");
        QTest::newRow("closed") << "close" << false;
        QTest::newRow("another channel") << "other" << false;
        QTest::newRow("reopened by the program") << "reopen" << true;
    }
    void zoomToolFollowsTheWindow()
    {
        QFETCH(QString, then);
        QFETCH(bool, zoom);
        void *h = play(0, "D1001C01");
        QTRY_VERIFY(rec(h)->m_nPlayHandle > 0);
        QSubWidget *surface = grid()->GetSubWidget(h);
        choose(10);
        QVERIFY(surface->rectangleMode());
        const int handle = rec(h)->m_nPlayHandle;
        if (then == "close") {
            CClient::instance()->onCloseVideo(h);
        } else if (then == "other") {
            CClient::instance()->onOpenVideo(h, QStringLiteral("D1001C02"), 1, 1, QString());
            QTRY_VERIFY(rec(h)->m_nPlayHandle > 0 && rec(h)->m_strChannelId == "D1001C02");
        } else {
            QVERIFY(CClient::instance()->reopenLiveWindow(h));
            QTRY_VERIFY(rec(h)->m_nPlayHandle > 0 && rec(h)->m_nPlayHandle != handle);
        }
        QCOMPARE(rec(h)->m_bLocalRange, zoom);
        QCOMPARE(surface->rectangleMode(), zoom);
        CDisplayBox::setMenuRunner(readZoomTick);
        m_box->onRightClicked(h);
        CDisplayBox::setMenuRunner(findWantedAction);
        QCOMPARE(g_zoomTick == 1, zoom);
        // The operator drags over the picture.
        CorsettControl::clearCalls();
        const QPoint start(surface->width() / 4, surface->height() / 4);
        const QPoint end(surface->width() / 2, surface->height() / 2);
        clienttest::pressAndDrag(surface, start, end);
        const auto dragShown = [&] { return m_box->zoomOverlay(h) && m_box->zoomOverlay(h)->hasRectangle(); };
        if (zoom) {
            QTRY_VERIFY(dragShown());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!dragShown());
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
        const QStringList zooms = callsTo("P_Client_SetZoomRect");
        QCOMPARE(zooms.size(), zoom ? 1 : 0);
        if (zoom)
            QVERIFY(zooms.first().endsWith(" 1"));
    }

    void colour()
    {
        void *h = play(0, "D1001C01");
        CorsettControl::clearCalls();
        m_box->onColorChanged(10, 20, 30, 40);
        QCOMPARE(callsTo("P_Client_SetVideoColor"), QStringList{"10 20 30 40"});
        m_box->onColorDefault(70, 71, 72, 73);
        QCOMPARE(rec(h)->m_nBrightness, 70);
        QVERIFY(rec(h)->m_bColorSet);
        m_box->onDefaultColor();
        QCOMPARE(callsTo("P_Client_SetVideoColor").last(), QStringLiteral("70 71 72 73"));
        m_box->onColorDefault(64, 64, 64, 64);
        QVERIFY(!rec(h)->m_bColorSet);
        // a hidden box leaves the shared colour panel to the other one
        m_box->hide();
        CorsettControl::clearCalls();
        m_box->onColorChanged(1, 2, 3, 4);
        m_box->onDefaultColor();
        m_box->onColorDefault(1, 2, 3, 4);
        m_box->show();
        QVERIFY(CorsettControl::calls("P_Client_SetVideoColor").isEmpty());
        QCOMPARE(rec(h)->m_nBrightness, 64);
    }

    // A picture setting the camera refuses: the sliders go back to what the picture keeps and
    // the operator is told; a window without live video asks no camera and is told nothing.
    void refusedColourPutsTheSlidersBack()
    {
        void *h = play(0, "D1001C01");
        CColorControlWidget *panel = SideBar::colorPanel();
        QVERIFY(panel);
        m_box->onColorChanged(30, 40, 50, 60);
        m_box->onActiveWnd(h);
        QCOMPARE(panel->brightness(), 30);
        FancyMessageBox::instance()->setText(QString());
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_SetVideoColor", -1);
        panel->m_chromaSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(CorsettControl::calls("P_Client_SetVideoColor").size(), 1);
        QCOMPARE(panel->brightness(), 30);
        QCOMPARE(panel->contrast(), 40);
        QCOMPARE(panel->saturation(), 50);
        QCOMPARE(panel->hue(), 60);
        QCOMPARE(FancyMessageBox::instance()->text(), langText("Tip.Picture setting refused"));
        // The restore-default button the same way.
        rec(h)->setColor(70, 71, 72, 73);
        CorsettControl::scriptResult("P_Client_SetVideoColor", -1);
        FancyMessageBox::instance()->setText(QString());
        m_box->onDefaultColor();
        QCOMPARE(panel->brightness(), 30);
        QCOMPARE(FancyMessageBox::instance()->text(), langText("Tip.Picture setting refused"));
        rec(h)->setColor(64, 64, 64, 64);

        void *idle = grid()->GetWndHandle(3);
        grid()->SetActiveWnd(3, false);
        m_box->onActiveWnd(idle);
        FancyMessageBox::instance()->setText(QString());
        panel->m_chromaSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
    }

    // A switch-off of the sound that the SDK refuses leaves the audio item checked: the sound
    // still plays. The next switch-off takes.
    void refusedSoundOffStaysOn()
    {
        void *h = play(0, "D1001C02");
        choose(6);
        QVERIFY(rec(h)->m_bSound);
        CorsettControl::scriptResult("P_Client_CloseSound", -1);
        choose(6);
        QVERIFY(rec(h)->m_bSound);
        QCOMPARE(CGlobalRegistry::instance()->m_liveSoundWnd, h);
        choose(6);
        QVERIFY(!rec(h)->m_bSound);
        QCOMPARE(CGlobalRegistry::instance()->m_liveSoundWnd, nullptr);
    }

    // A fluency level the camera refuses is told and not shown as chosen; choosing it again
    // asks the camera again.
    void sameChannelWindowsTickTheirOwnFluency()
    {
        // One camera in two windows: the level chosen in the second is not the first's.
        void *first = play(0, "D1001C02");
        choose(8, 2);
        void *second = play(1, "D1001C02");
        QVERIFY(first != second);
        choose(8, 5);
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(first)->m_nFluency, 2);
        play(0, "D1001C02");
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(first));
        QVERIFY(m_box->fluencyActions().at(2)->isChecked());
        QVERIFY(!m_box->fluencyActions().at(5)->isChecked());
    }

    // A camera's level chosen in one window; a second window of the camera opened afterwards
    // plays at the level its own stream has (the default level given to it, or the stream's
    // own), and its menu ticks that level, not the first window's.
    void secondWindowTicksTheLevelItPlaysAt_data()
    {
        QTest::addColumn<int>("defaultLevel");
        QTest::newRow("default level 0") << 0;
        QTest::newRow("default level 1") << 1;
    }
    void secondWindowTicksTheLevelItPlaysAt()
    {
        QFETCH(int, defaultLevel);
        LocalSettings &settings = CClient::instance()->localSettings();
        const int kept = settings.DefaultFluency;
        const auto back = qScopeGuard([&settings, kept] { settings.DefaultFluency = kept; });
        settings.DefaultFluency = defaultLevel;
        void *first = play(0, "D1001C04");
        choose(8, 5);
        QCOMPARE(rec(first)->m_nFluency, 5);
        CorsettControl::clearCalls();
        void *second = play(1, "D1001C04");
        QVERIFY(first != second && rec(second)->m_nPlayHandle > 0);
        // Nothing set the second window's stream to the first one's level.
        for (const QString &call : callsTo("P_Client_SetFluency"))
            QVERIFY2(!call.endsWith(QLatin1String(" 5")), qPrintable(call));
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(second));
        QVERIFY(!m_box->fluencyActions().at(5)->isChecked());
        QVERIFY(m_box->fluencyActions().at(1)->isChecked());
        menu.reset(m_box->buildWndMenu(first));
        QVERIFY(m_box->fluencyActions().at(5)->isChecked());
    }

    void refusedFluencyIsNotShownChosen()
    {
        void *h = play(0, "D1001C02");
        choose(8, 2);
        CorsettControl::scriptResult("P_Client_SetFluency", -1);
        choose(8, 5);
        QTRY_COMPARE(m_prompts.size(), 1);
        QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
        QVERIFY(m_box->fluencyActions().at(2)->isChecked());
        QVERIFY(!m_box->fluencyActions().at(5)->isChecked());
        CorsettControl::clearCalls();
        choose(8, 5);
        QCOMPARE(callsTo("P_Client_SetFluency"), QStringList{"5"});
    }

    void fullScreenAndEscape()
    {
        CMonitorToolBar *bar = m_box->toolBar();
        QSignalSpy keys(m_box, SIGNAL(sig_KeyPressEvent(int)));
        // Escape in the normal view changes nothing and still reaches the grid
        QTest::keyClick(grid(), Qt::Key_Escape);
        QVERIFY(!grid()->IsFullScreen());
        QCOMPARE(keys.count(), 1);
        QTest::mouseClick(bar->fullScreenButton(), Qt::LeftButton);
        QVERIFY(grid()->IsFullScreen());
        QVERIFY(grid()->isWindow());
        QVERIFY(grid()->isVisible());
        QCOMPARE(grid()->size(), QApplication::desktop()->screenGeometry(m_box).size());
        QTest::keyClick(grid(), Qt::Key_Escape);
        QVERIFY(!grid()->IsFullScreen());
        QVERIFY(!grid()->isWindow());
        QVERIFY(!bar->fullScreenButton()->isChecked());
        QCOMPARE(keys.count(), 2);
        QCOMPARE(keys.last().at(0).toInt(), int(Qt::Key_Escape));
        // the menu's exit item does the same
        QTest::mouseClick(bar->fullScreenButton(), Qt::LeftButton);
        QVERIFY(grid()->IsFullScreen());
        choose(11);
        QVERIFY(!grid()->IsFullScreen());
        QVERIFY(!bar->fullScreenButton()->isChecked());
        QCOMPARE(grid()->parentWidget(), m_box);
        // and so does the window system's close (Alt+F4): the grid comes back, not hidden
        const bool shown = grid()->isVisible();
        QTest::mouseClick(bar->fullScreenButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(grid()));
        QVERIFY(!grid()->windowHandle()->close());
        QTRY_VERIFY(!grid()->IsFullScreen());
        QVERIFY(!grid()->isWindow());
        QCOMPARE(grid()->isVisible(), shown);
        QVERIFY(!bar->fullScreenButton()->isChecked());
    }

    // A double-click on the full-screen button shows the grid full screen once: its second press,
    // which lands on a window of the full-screen grid now over the button, does not show that
    // window alone.
    void doubleClickOnFullScreenShowsTheGrid()
    {
        play(0, "D1001C01");
        play(1, "D1001C02");
        // The button where the full-screen grid (the screen's size) covers it.
        const QSize before = m_panel->size();
        const auto restore = qScopeGuard([&] {
            if (grid()->IsFullScreen()) {
                m_box->showFullScreen(false);
                m_box->toolBar()->setFullScreenChecked(false);
            }
            m_panel->resize(before);
        });
        const QRect screen = QApplication::desktop()->screenGeometry(m_box);
        m_panel->resize(screen.width() * 9 / 10, screen.height() * 9 / 10);
        QCoreApplication::processEvents();
        CMyToolButton *button = m_box->toolBar()->fullScreenButton();
        QVERIFY(screen.contains(button->mapToGlobal(button->rect().center())));
        QSignalSpy shown(grid(), SIGNAL(wndShowModeChanged(void*,int)));
        clienttest::doubleClickThroughWindows(button, button->rect().center());
        QVERIFY(grid()->IsFullScreen());
        QVERIFY(grid()->isWindow());
        QVERIFY2(shown.isEmpty(), "the second press showed a window of the full-screen grid alone");
    }

    void floatingFromTheMenu()
    {
        void *h = play(0, "D1001C01");
        choose(3);
        QVERIFY(grid()->IsWndFloating(h));
        choose(3);
        QVERIFY(!grid()->IsWndFloating(h));
    }

    void compactModeAndFloatingToolBar()
    {
        CMonitorToolBar *bar = m_box->toolBar();
        m_box->enterCompactMode();
        QVERIFY(m_box->isCompactMode());
        QVERIFY(!grid()->parent());
        QVERIFY(grid()->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(grid()->geometry(), QRect(QPoint(0, 0), QApplication::desktop()->geometry().size()));
        QVERIFY(!bar->parent());
        QVERIFY(!bar->isVisible());
        QVERIFY(!m_box->noticeBar()->isVisible());
        QVERIFY(!bar->fullScreenButton()->isVisibleTo(bar));
        QVERIFY(!bar->splitGroup()->button(9)->isEnabled());
        QVERIFY(!bar->splitGroup()->button(25)->isEnabled());
        // the C key of the main window: the tool bar floats at the bottom centre of the free
        // area of the screen the box's window is on
        m_box->showToolBarFloating();
        const QRect avail = m_box->window()->screen()->availableGeometry();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->pos(), QPoint(avail.left() + (avail.width() - bar->width()) / 2, avail.bottom() + 1 - bar->height()));
        m_box->leaveCompactMode();
        QVERIFY(!m_box->isCompactMode());
        QCOMPARE(grid()->parentWidget(), m_box);
        QCOMPARE(bar->parentWidget(), m_box);
        QVERIFY(bar->fullScreenButton()->isVisibleTo(bar));
        QVERIFY(bar->splitGroup()->button(9)->isEnabled());
        QVERIFY(m_box->noticeBar()->isVisible());
        auto *layout = qobject_cast<QGridLayout *>(m_box->layout());
        QVERIFY(layout);
        int row = -1, column = -1, rows = 0, columns = 0;
        layout->getItemPosition(layout->indexOf(grid()), &row, &column, &rows, &columns);
        QCOMPARE(QRect(column, row, columns, rows), QRect(0, 0, 2, 1));
        layout->getItemPosition(layout->indexOf(bar), &row, &column, &rows, &columns);
        QCOMPARE(QPoint(column, row), QPoint(0, 1));
        layout->getItemPosition(layout->indexOf(m_box->noticeBar()), &row, &column, &rows, &columns);
        QCOMPARE(QPoint(column, row), QPoint(1, 1));
    }

    // After compact mode the device pane is back as the splitter's first pane and still cannot
    // be dragged shut: a drag of the handle to the page's left edge stops at its least width.
    void treePaneStaysOpenAfterCompactMode()
    {
        QSplitter *splitter = m_panel->splitter();
        QWidget *dock = m_panel->deviceTreeDock();
        m_panel->enterCompactMode();
        m_panel->leaveCompactMode();
        QCOMPARE(splitter->widget(0), dock);
        QVERIFY(!splitter->isCollapsible(0));
        QSplitterHandle *handle = splitter->handle(1);
        QTRY_VERIFY(handle->isVisible() && dock->width() > 0);
        const QPoint from = handle->rect().center();
        const QPoint to = handle->mapFrom(m_panel, QPoint(0, handle->mapTo(m_panel, from).y()));
        clienttest::pressAndDrag(handle, from, to);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
        QCOMPARE(splitter->sizes().value(0), dock->minimumWidth());
        QVERIFY2(dock->isVisible() && dock->width() >= 200, qPrintable(QString::number(dock->width())));
    }

    void logWindowFromTheNoticeBar()
    {
        QVERIFY(m_box->logInfoDlg());
        QVERIFY(!m_box->logInfoDlg()->isVisible());
        QTest::mouseClick(m_box->noticeBar(), Qt::LeftButton);
        QVERIFY(m_box->logInfoDlg()->isVisible());
        m_box->logInfoDlg()->hide();
    }

    // A channel opened a second way: the window that showed it first says so in a text that
    // stays inside the window, wrapped or smaller where the window is small (16 windows in the
    // live page of a main window at the size it opens with on a 1600 x 900 screen, and less).
    void playingElsewhereFitsItsWindow_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<int>("windows");
        QTest::newRow("1100x700, 16 windows") << QSize(1100, 700) << 16;
        QTest::newRow("800x560, 16 windows") << QSize(800, 560) << 16;
        QTest::newRow("1100x700, 36 windows") << QSize(1100, 700) << 36;
    }
    void playingElsewhereFitsItsWindow()
    {
        QFETCH(QSize, page);
        QFETCH(int, windows);
        const QSize before = m_panel->size();
        const int count = grid()->GetPageWndCount(0);
        const auto back = qScopeGuard([&] {
            CClient::instance()->onCloseVideoAll();
            m_box->changePageNo(count);
            m_panel->resize(before);
        });
        m_panel->resize(page);
        m_box->changePageNo(windows);
        QCOMPARE(grid()->GetPageWndCount(0), windows);
        void *first = grid()->GetWndHandle(0);
        CClient::instance()->onOpenVideo(first, QStringLiteral("D1001C01"), 1, 1, QString());
        CClient::instance()->onOpenVideo(grid()->GetWndHandle(1), QStringLiteral("D1001C01"), 1, 4, QString());
        QSubWidget *surface = grid()->GetSubWidget(first);
        QVERIFY(surface);
        QCOMPARE(surface->messageText(), CInitLanguage::instance()->translate("Play in other windows"));
        QWidget *layer = surface->findChild<QWidget *>(QStringLiteral("VideoMessageLayer"));
        QVERIFY(layer);
        QTRY_VERIFY(layer->isVisible());
        // The layer is masked to the text's pixels: a text that runs past the window touches
        // its edges.
        const QRect ink = layer->mask().boundingRect();
        QVERIFY2(!ink.isEmpty() && ink.left() > 0 && ink.right() < layer->width() - 1 && ink.top() > 0
                     && ink.bottom() < layer->height() - 1,
                 qPrintable(QStringLiteral("text at %1,%2 %3x%4 in a window of %5x%6")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                .arg(layer->width()).arg(layer->height())));
    }

    // The PTZ extension panel follows the side bar's window: closed ("Close window", "Close all
    // windows", its device gone), the window has no camera, and the panel is off with no
    // camera's presets or cruises; a stream the program opens in it again turns it back on.
    void ptzPanelFollowsAClosedWindow_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("close window") << "window";
        QTest::newRow("close all windows") << "all";
        QTest::newRow("device gone and back") << "device";
    }
    void ptzPanelFollowsAClosedWindow()
    {
        QFETCH(QString, close);
        auto back = qScopeGuard([] { CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true); });
        CPTZExtendPanel *panel = CPTZExtendPanel::current();
        QVERIFY(panel);
        CPtzLists *lists = CClient::instance()->liveLists();
        void *h = play(0, "D1001C01");
        QVERIFY(panel->controlsEnabled());
        QVERIFY(panel->m_cmbTour->count() > 0);
        QCOMPARE(lists->presetCameraId, QStringLiteral("D1001C01"));
        if (close == "window") {
            choose(1);
        } else if (close == "all") {
            choose(2);
        } else {
            CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
            QTRY_VERIFY(rec(h)->isOfflineWatching());
        }
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h);
        QVERIFY(!panel->controlsEnabled());
        QCOMPARE(panel->m_cmbTour->count(), 0);
        QVERIFY(lists->presetCameraId.isEmpty());
        QVERIFY(lists->cruiseCameraId.isEmpty());
        if (close != "device")
            return;
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
        QTRY_VERIFY(rec(h)->m_nPlayHandle > 0 && LiveFixture::framesFlowIn(h));
        QVERIFY(panel->controlsEnabled());
        QVERIFY(panel->m_cmbTour->count() > 0);
        QCOMPARE(lists->cruiseCameraId, QStringLiteral("D1001C01"));
    }

    // The cruise editor's window stops being the side bar's while the editor is open: the lists
    // it fetches again at its close are those of the side bar's window, whose cruise "Start
    // cruise" starts.
    void cruiseEditorRefetchFollowsTheSideBar()
    {
        const QString door = QStringLiteral("D1001C02");
        CClient *client = CClient::instance();
        client->ptzCommand(door, 19, 1, 3, 5); // the door camera gets cruise "2"
        auto dropIt = qScopeGuard([this, client, door] {
            client->ptzCommand(door, 21, 1, 0, 0);
            ModalSeam::setAnswerer([this](const ModalRequest &r) {
                m_prompts.append(r);
                return int(QMessageBox::Ok);
            });
        });
        CPTZExtendPanel *panel = CPTZExtendPanel::current();
        QVERIFY(panel);
        void *front = play(0, "D1001C01");
        void *doorWnd = play(1, door.toLatin1().constData());
        play(0, "D1001C01");
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, front);
        QVERIFY(panel->controlsEnabled());
        bool edited = false;
        ModalSeam::setAnswerer([this, doorWnd, &edited](const ModalRequest &r) {
            if (r.kind == ModalRequest::Dialog && r.objectName == "CCruiseCfgDlg") {
                edited = true;
                grid()->SetActiveWnd(1, false);
                m_box->onActiveWnd(doorWnd);
            }
            return int(QMessageBox::Ok);
        });
        QTest::mouseClick(panel->m_btnConfig, Qt::LeftButton);
        QVERIFY(edited);
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, doorWnd);
        QCOMPARE(client->liveLists()->cruiseCameraId, door);
        QCOMPARE(panel->m_cmbTour->count(), 1);
        QCOMPARE(panel->m_cmbTour->itemText(0), QStringLiteral("2"));
        CorsettControl::clearCalls();
        QTest::mouseClick(panel->m_btnTourStart, Qt::LeftButton, {}, QPoint(4, 4));
        QStringList asked;
        for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_PtzControl")))
            asked << c.args.mid(0, 2).join(' ');
        QCOMPARE(asked, QStringList{door + " 17"});
    }

    // The e-map page keeps a display box of its own beside the live page's; both relay the side
    // bar's panels. A PTZ key pressed on the side bar moves the camera once. A box that comes
    // while the key is held takes the release (a modal window gets every mouse event): the
    // camera stops when the box comes, and nothing more is sent.
    void ptzKeyMovesTheCameraOnce_data()
    {
        QTest::addColumn<bool>("box");
        QTest::newRow("released") << false;
        QTest::newRow("a box comes while it is held") << true;
    }
    void ptzKeyMovesTheCameraOnce()
    {
        QFETCH(bool, box);
        auto *map = new CDisplayBox(nullptr, true);
        const auto gone = qScopeGuard([map] { delete map; });
        void *h = play(0, "D1001C01");
        QSubWidget *surface = grid()->GetSubWidget(h);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, surface->mapTo(top, surface->rect().center()));
        SideBar *bar = SideBar::instance();
        QVERIFY(bar);
        // The window's side bar shows, pinned, with its PTZ panel open.
        bar->show();
        bar->attachTo(surface);
        bar->setPinned(true);
        bar->updatePosition();
        bar->barActions().at(0)->setChecked(true);
        const auto close = qScopeGuard([bar] {
            bar->setPinned(false);
            bar->barActions().at(0)->setChecked(false);
        });
        CCommandButton *zoom = SideBar::ptzPanel()->zoomAdd();
        QTRY_VERIFY(zoom->isVisible());
        CorsettControl::clearCalls();
        QWidget *panelTop = zoom->window();
        const QPoint at = zoom->mapTo(panelTop, zoom->rect().center());
        QTest::mousePress(panelTop->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(callsTo("P_Client_PtzControl"), (QStringList{"8 0 0 0 0"}));
        QDialog boxOver;
        if (box) {
            boxOver.setWindowModality(Qt::ApplicationModal);
            boxOver.show();
            QVERIFY(QTest::qWaitForWindowExposed(&boxOver));
            QCOMPARE(callsTo("P_Client_PtzControl"), (QStringList{"8 0 0 0 0", "8 0 0 0 1"}));
        }
        QTest::mouseRelease(panelTop->windowHandle(), Qt::LeftButton, {}, at);
        boxOver.hide();
        QCOMPARE(callsTo("P_Client_PtzControl"), (QStringList{"8 0 0 0 0", "8 0 0 0 1"}));
    }
    // The cruise editor stands open for the active window's camera while a tour puts another
    // camera in that window: the live page fetches the new camera's cruises, and the editor
    // neither shows them as its camera's nor sends its changes to the other camera. When its
    // camera is back, it edits it again.
    void cruiseEditorStaysWithItsCamera()
    {
        const QString other = QStringLiteral("D1001C02");
        // The other camera holds a cruise of the same number as the editor's camera.
        QVERIFY(P_Client_PtzControl(other.toLocal8Bit().constData(), 19, 0, 3, 5, 0) >= 0);
        const auto forget = qScopeGuard([other] { P_Client_PtzControl(other.toLocal8Bit().constData(), 21, 0, 0, 0, 0); });
        void *h = play(0, "D1001C01");
        QCOMPARE(CClient::instance()->liveLists()->cruiseCameraId, QStringLiteral("D1001C01"));
        CCruiseCfgDlg dlg(h, nullptr, CClient::instance()->liveLists());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CListWidget *list = dlg.m_cruiseList;
        QCOMPARE(list->topLevelItemCount(), 2); // its cruise and the add row
        CClient::instance()->openMonitorWndVideo(0, other, 1, 4);
        QCOMPARE(rec(h)->m_strChannelId, other);
        QTRY_COMPARE(CClient::instance()->liveLists()->cruiseCameraId, other);
        CorsettControl::clearCalls();
        // The close mark of the first row, where the operator clicks it.
        QWidget *top = dlg.window();
        const QPoint mark = list->visualRect(list->indexFromItem(list->topLevelItem(0), 1)).center();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, list->viewport()->mapTo(top, mark));
        QCoreApplication::processEvents();
        QCOMPARE(callsTo("P_Client_PtzControl"), QStringList());
        QCOMPARE(list->topLevelItemCount(), 1);
        // Nor is a new cruise made for the other camera.
        m_prompts.clear();
        clienttest::doubleClickAt(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().text, CInitLanguage::instance()->translate("Tip.Cruise camera gone"));
        // Its camera back in the window: its cruise is there to edit again.
        CClient::instance()->openMonitorWndVideo(0, QStringLiteral("D1001C01"), 1, 4);
        QTRY_COMPARE(CClient::instance()->liveLists()->cruiseCameraId, QStringLiteral("D1001C01"));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("1"));
        CClient::instance()->onCloseVideo(h);
    }
    // The map's box keeps an active window of its own. After a click on the map's video, the
    // side bar shown again over the live page's active window acts on that window's camera,
    // and the hover moves no sound.
    void sideBarActsOnTheWindowItStandsOn()
    {
        auto *map = new CDisplayBox(nullptr, true);
        const auto gone = qScopeGuard([map] { delete map; });
        map->resize(640, 480);
        map->show();
        QVERIFY(QTest::qWaitForWindowExposed(map));
        void *h = play(0, "D1001C01");
        QSubWidget *surface = grid()->GetSubWidget(h);
        QWidget *top = surface->window();
        const QPoint centre = surface->mapTo(top, surface->rect().center());
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h);
        void *mh = map->videoWnd()->GetWndHandle(0);
        CClient::instance()->onOpenVideo(mh, QStringLiteral("D1001C02"), 2, 1, QString());
        QSubWidget *mapSurface = map->videoWnd()->GetSubWidget(mh);
        QWidget *mapTop = mapSurface->window();
        const QPoint mapCentre = mapSurface->mapTo(mapTop, mapSurface->rect().center());
        QTest::mouseMove(mapTop->windowHandle(), mapCentre);
        QTest::mouseClick(mapTop->windowHandle(), Qt::LeftButton, {}, mapCentre);
        QTRY_COMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, mh);
        void *const sounding = CGlobalRegistry::instance()->m_liveSoundWnd;

        // Back over the live page's highlighted window: the bar stands on it.
        CorsettControl::clearCalls();
        // The picture is a native window, whose entry the offscreen platform does not report:
        // the pointer's entry is told to the window as the window system tells it.
        const QPoint inside = surface->rect().center();
        QEnterEvent enter(inside, surface->mapTo(top, inside), surface->mapToGlobal(inside));
        QCoreApplication::sendEvent(surface, &enter);
        QTest::mouseMove(top->windowHandle(), centre);
        SideBar *bar = SideBar::instance();
        QVERIFY(bar);
        QTRY_COMPARE(bar->anchor(), static_cast<QWidget *>(surface));
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h);
        QVERIFY(callsTo("P_Client_OpenSound").isEmpty());
        QVERIFY(callsTo("P_Client_CloseSound").isEmpty());
        QCOMPARE(CGlobalRegistry::instance()->m_liveSoundWnd, sounding);

        bar->show();
        bar->setPinned(true);
        bar->updatePosition();
        bar->barActions().at(0)->setChecked(true);
        const auto close = qScopeGuard([bar] {
            bar->setPinned(false);
            bar->barActions().at(0)->setChecked(false);
        });
        CCommandButton *zoom = SideBar::ptzPanel()->zoomAdd();
        QTRY_VERIFY(zoom->isVisible());
        CorsettControl::clearCalls();
        QWidget *panelTop = zoom->window();
        const QPoint at = zoom->mapTo(panelTop, zoom->rect().center());
        QTest::mousePress(panelTop->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(panelTop->windowHandle(), Qt::LeftButton, {}, at);
        QStringList cameras;
        for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_PtzControl")))
            cameras << c.args.value(0);
        QCOMPARE(cameras, (QStringList{"D1001C01", "D1001C01"}));
    }
    // Each display box hears every open the facade reports, and the facade reports each open
    // twice (bound, then playing). A live window reopened with its picture settings beside the
    // e-map's box gets them back once, and its camera's presets are asked once.
    void reopenRestoredOnceBesideTheMapBox()
    {
        auto *map = new CDisplayBox(nullptr, true);
        const auto gone = qScopeGuard([map] { delete map; });
        void *h = play(0, "D1001C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        rec(h)->setColor(30, 40, 50, 60);
        QSignalSpy opened(CClient::instance(), SIGNAL(videoOpened(QString,void*)));
        CorsettControl::clearCalls();
        CClient::instance()->keepForReopen(h);
        CClient::instance()->onOpenVideo(h, QStringLiteral("D1001C01"), 2, 1, QString());
        QTRY_VERIFY(opened.count() >= 2 && LiveFixture::framesFlowIn(h));
        QCOMPARE(callsTo("P_Client_SetVideoColor").size(), 1);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetPresetList")).size(), 1);
        rec(h)->setColor(64, 64, 64, 64);
    }
    // The colour panel stands for the active window. Another window whose picture settings
    // were saved comes back from its device's absence: it gets its own picture back, and the
    // panel goes on showing and acting for the active window's camera.
    void colourPanelStaysWithItsWindow()
    {
        CColorControlWidget *panel = SideBar::colorPanel();
        void *van = playVanWithSavedColours();
        QVERIFY(van);
        const auto forget = qScopeGuard([this, van] { rec(van)->setColor(64, 64, 64, 64); });
        void *car = play(2, "D1001C01");
        QSubWidget *surface = grid()->GetSubWidget(car);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, surface->mapTo(top, surface->rect().center()));
        QTRY_COMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, car);
        const QList<int> carColours{panel->brightness(), panel->contrast(), panel->saturation(), panel->hue()};
        QVERIFY(carColours != (QList<int>{44, 64, 34, 64}));

        const int before = rec(van)->m_nPlayHandle;
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        QTRY_VERIFY(rec(van)->isOfflineWatching());
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QTRY_VERIFY(rec(van)->m_nPlayHandle > 0 && rec(van)->m_nPlayHandle != before
                    && LiveFixture::framesFlowIn(van));
        // The van's picture is its own again.
        const QList<CorsettControl::Call> given = CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor"));
        QVERIFY(!given.isEmpty());
        for (const CorsettControl::Call &c : given)
            QCOMPARE(c.args.join(' '), vanColoursCall(van));
        // The panel still shows the car's, and a click on it changes only the car's picture.
        QCOMPARE((QList<int>{panel->brightness(), panel->contrast(), panel->saturation(), panel->hue()}),
                 carColours);
        CorsettControl::clearCalls();
        panel->m_hueSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const QList<CorsettControl::Call> sent = CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().args.value(0), QStringLiteral("0x") + QString::number(quintptr(car), 16));
        QCOMPARE(sent.first().args.mid(1, 3), (QStringList{QString::number(carColours.at(0)),
                                                           QString::number(carColours.at(1)),
                                                           QString::number(carColours.at(2))}));
        QCOMPARE(rec(car)->m_pChannelLive->brightness, carColours.at(0));
        QCOMPARE(CDeviceManager::getChannel(QStringLiteral("D1002C01"))->videoAdjust()->brightness, 44);
    }

    // Two windows of one camera each have their own picture (the SDK sets it on a window's
    // stream). The colour panel shows the picture of the window made active, not the one last
    // set on the other window; a refused change goes back to that window's picture.
    void colourPanelShowsTheActiveWindowsOwnPicture_data()
    {
        QTest::addColumn<bool>("firstSet"); // the first window's picture changed on the panel
        QTest::addColumn<bool>("refuse"); // the next change on the first window is refused
        QTest::newRow("changed on both") << true << false;
        QTest::newRow("changed on the other only") << false << false;
        QTest::newRow("changed on both, then refused") << true << true;
        QTest::newRow("changed on the other only, then refused") << false << true;
    }
    void colourPanelShowsTheActiveWindowsOwnPicture()
    {
        QFETCH(bool, firstSet);
        QFETCH(bool, refuse);
        CColorControlWidget *panel = SideBar::colorPanel();
        QVERIFY(panel);
        auto shown = [panel] { return QList<int>{panel->brightness(), panel->contrast(), panel->saturation(), panel->hue()}; };
        void *first = play(0, "D1001C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(first));
        QList<int> firstPicture{64, 64, 64, 64};
        if (firstSet) {
            panel->setColorValue(30, 40, 50, 60);
            panel->m_hueSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
            firstPicture = shown();
            QVERIFY(firstPicture != (QList<int>{30, 40, 50, 60}));
        }
        void *second = play(1, "D1001C01");
        QTRY_VERIFY(LiveFixture::framesFlowIn(second));
        QVERIFY(second != first);
        panel->setColorValue(90, 80, 70, 20);
        panel->m_hueSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const QList<int> secondPicture = shown();
        QCOMPARE(callsTo("P_Client_SetVideoColor").constLast(),
                 QStringLiteral("%1 %2 %3 %4").arg(secondPicture.at(0)).arg(secondPicture.at(1))
                     .arg(secondPicture.at(2)).arg(secondPicture.at(3)));

        // The operator clicks the first window.
        QSubWidget *surface = grid()->GetSubWidget(first);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, surface->mapTo(top, surface->rect().center()));
        QTRY_COMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, first);
        QCOMPARE(shown(), firstPicture);
        if (refuse) {
            CorsettControl::clearCalls();
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetVideoColor"), P_CLIENT_ERR_LOGIN_DEVICE);
            panel->m_hueSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor")).size(), 1);
            QCOMPARE(shown(), firstPicture);
        }
        // Back on the second window, the panel shows its picture again.
        surface = grid()->GetSubWidget(second);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, surface->mapTo(top, surface->rect().center()));
        QTRY_COMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, second);
        QCOMPARE(shown(), secondPicture);
    }

    // Another camera put in the active window (as a tour step does) starts from a plain picture,
    // or from the window's saved default: the panel shows that, not the camera's before it,
    // and a slider moved then sends no stale values to the new camera.
    void colourPanelFollowsANewCameraInItsWindow_data()
    {
        QTest::addColumn<bool>("withDefault");
        QTest::newRow("no default") << false;
        QTest::newRow("saved default") << true;
    }
    void colourPanelFollowsANewCameraInItsWindow()
    {
        QFETCH(bool, withDefault);
        CColorControlWidget *panel = SideBar::colorPanel();
        QVERIFY(panel);
        void *h = play(0, "D1001C01");
        const auto forget = qScopeGuard([this, h] {
            if (rec(h))
                rec(h)->setColor(64, 64, 64, 64);
        });
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        if (withDefault)
            rec(h)->setColor(70, 71, 72, 73);
        panel->setColorValue(30, 40, 50, 60);
        panel->m_hueSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h);

        CClient::instance()->onOpenVideo(h, QStringLiteral("D1001C02"), 1, 1, QString());
        QTRY_VERIFY(rec(h)->m_strChannelId == QLatin1String("D1001C02") && LiveFixture::framesFlowIn(h));
        QCoreApplication::processEvents();
        const QList<int> expected = withDefault ? QList<int>{70, 71, 72, 73} : QList<int>{64, 64, 64, 64};
        QCOMPARE((QList<int>{panel->brightness(), panel->contrast(), panel->saturation(), panel->hue()}), expected);
    }

    // The server link drops and comes back, and the SDK gives the van's stream its handle of
    // before: the new stream is another one, and the van gets its own picture settings back.
    void reusedHandleGetsTheWindowsColoursBack()
    {
        void *van = playVanWithSavedColours();
        QVERIFY(van);
        const auto forget = qScopeGuard([this, van] { rec(van)->setColor(64, 64, 64, 64); });
        const int before = rec(van)->m_nPlayHandle;
        QVERIFY(before > 0);
        QSignalSpy status(CClient::instance(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
        QTRY_COMPARE(rec(van)->m_nPlayHandle, 0);
        CorsettControl::setNextStreamHandle(before);
        CorsettControl::clearCalls();
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(status.size(), 2);
        QTRY_VERIFY(rec(van)->m_nPlayHandle > 0 && LiveFixture::framesFlowIn(van));
        QCOMPARE(rec(van)->m_nPlayHandle, before);
        QTRY_VERIFY(!CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor")).isEmpty());
        for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_SetVideoColor")))
            QCOMPARE(c.args.join(' '), vanColoursCall(van));
    }

    // The preset and cruise lists stand for the side bar's window. The map's box keeps an
    // active window of its own, whose camera comes back from its device's absence: the lists
    // stay those of the bar's camera, and "Start cruise" starts that camera's cruise.
    void cruiseListsStayWithTheSideBarsWindow()
    {
        auto *map = new CDisplayBox(nullptr, true);
        const auto gone = qScopeGuard([map] { delete map; });
        map->resize(640, 480);
        map->show();
        QVERIFY(QTest::qWaitForWindowExposed(map));
        void *h = play(0, "D1001C01");
        QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h);
        void *mh = map->videoWnd()->GetActiveWnd();
        CClient::instance()->onOpenVideo(mh, QStringLiteral("D1002C01"), 2, 1, QString());
        QTRY_VERIFY(LiveFixture::framesFlowIn(mh));
        const int before = rec(mh)->m_nPlayHandle;
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
        QTRY_VERIFY(rec(mh)->isOfflineWatching());
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        QTRY_VERIFY(rec(mh)->m_nPlayHandle > 0 && rec(mh)->m_nPlayHandle != before
                    && LiveFixture::framesFlowIn(mh));
        QCOMPARE(CClient::instance()->liveLists()->cruiseCameraId, QStringLiteral("D1001C01"));
        QCOMPARE(CClient::instance()->liveLists()->presetCameraId, QStringLiteral("D1001C01"));

        CPTZExtendPanel *panel = CPTZExtendPanel::current();
        QVERIFY(panel && panel->controlsEnabled());
        QVERIFY(panel->m_cmbTour->count() > 0);
        CorsettControl::clearCalls();
        QTest::mouseClick(panel->m_btnTourStart, Qt::LeftButton, {}, QPoint(4, 4));
        QStringList asked;
        for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_PtzControl")))
            asked << c.args.mid(0, 2).join(' ');
        QCOMPARE(asked, QStringList{"D1001C01 17"});
        CClient::instance()->onCloseVideo(mh);
    }

    // A picture set on the colour panel without "Set default" stays with the window's stream
    // when the program opens it again by itself (its countdown, its device's return), as its
    // fluency, zoom, sound and recording do: the picture is given back and the panel still
    // shows it. A default set before gives way to it.
    void unsavedPictureComesBackAtAReopen_data()
    {
        QTest::addColumn<QString>("reopen");
        QTest::addColumn<bool>("withDefault");
        QTest::newRow("countdown") << "countdown" << false;
        QTest::newRow("device back") << "device" << false;
        QTest::newRow("device back, over a default") << "device" << true;
        QTest::newRow("server link back") << "link" << false;
        QTest::newRow("the other stream opened in another window") << "other stream" << false;
        QTest::newRow("the other stream, over a default") << "other stream" << true;
    }
    void unsavedPictureComesBackAtAReopen()
    {
        QFETCH(QString, reopen);
        QFETCH(bool, withDefault);
        CColorControlWidget *panel = SideBar::colorPanel();
        QVERIFY(panel);
        void *h = play(0, "D1002C01");
        auto back = qScopeGuard([this, h] {
            CClient::instance()->onCloseVideo(grid()->GetWndHandle(1));
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
            if (rec(h))
                rec(h)->setColor(64, 64, 64, 64);
        });
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        if (withDefault)
            rec(h)->setColor(70, 71, 72, 73);
        panel->setColorValue(30, 40, 50, 60);
        panel->m_hueSlider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const QList<int> shown{panel->brightness(), panel->contrast(), panel->saturation(), panel->hue()};
        QVERIFY(shown != (QList<int>{30, 40, 50, 60}));
        const QString picture = QStringLiteral("%1 %2 %3 %4").arg(shown.at(0)).arg(shown.at(1)).arg(shown.at(2)).arg(shown.at(3));
        QCOMPARE(callsTo("P_Client_SetVideoColor").value(0), picture);

        const int before = rec(h)->m_nPlayHandle;
        CorsettControl::clearCalls();
        if (reopen == "device") {
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
            QTRY_VERIFY(rec(h)->isOfflineWatching());
            CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        } else if (reopen == "link") {
            QSignalSpy status(CClient::instance(), &CClient::cmsServerStatus);
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(status.size(), 1);
            QTRY_COMPARE(rec(h)->m_nPlayHandle, 0);
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(status.size(), 2);
        } else if (reopen == "other stream") {
            // Window 1 shows the channel on its sub stream: this window follows to it.
            CClient::instance()->onOpenVideo(grid()->GetWndHandle(1), QStringLiteral("D1002C01"), 2, 1, QString());
            QVERIFY(rec(grid()->GetWndHandle(1))->m_nPlayHandle > 0);
            QCOMPARE(rec(h)->m_nStream, 2);
        } else {
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArrayLiteral("D1002C01"));
        }
        QTRY_VERIFY(rec(h)->m_nPlayHandle > 0 && rec(h)->m_nPlayHandle != before && LiveFixture::framesFlowIn(h));
        QCoreApplication::processEvents();
        QCOMPARE(callsTo("P_Client_SetVideoColor"), QStringList{picture});
        QCOMPARE((QList<int>{panel->brightness(), panel->contrast(), panel->saturation(), panel->hue()}), shown);
        const ChannelVideoAdjust *adjust = CDeviceManager::getChannel(QStringLiteral("D1002C01"))->videoAdjust();
        QCOMPARE((QList<int>{adjust->brightness, adjust->contrast, adjust->saturation, adjust->hue}), shown);
        // Closed by the operator and opened again, the window starts from its default.
        CorsettControl::clearCalls();
        m_box->onCloseVideo(h);
        play(0, "D1002C01");
        QCOMPARE(callsTo("P_Client_SetVideoColor"), withDefault ? QStringList{"70 71 72 73"} : QStringList());
    }

    // What the program gives back to a window it opens again by itself (a broken stream) and
    // the SDK refuses opens no box: the notice line tells it readably. A refused sound leaves
    // the Audio item unticked; a refused fluency keeps the window's level for the next open.
    void refusedRestoreAtAReopen_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("sound") << QStringLiteral("P_Client_OpenSound");
        QTest::newRow("fluency") << QStringLiteral("P_Client_SetFluency");
        QTest::newRow("picture") << QStringLiteral("P_Client_SetVideoColor");
    }
    void refusedRestoreAtAReopen()
    {
        QFETCH(QString, refused);
        const bool sound = refused == QLatin1String("P_Client_OpenSound");
        const bool picture = refused == QLatin1String("P_Client_SetVideoColor");
        void *h = play(0, "D1001C02");
        QTRY_VERIFY(LiveFixture::framesFlowIn(h));
        if (sound) {
            choose(6);
            QCOMPARE(CGlobalRegistry::instance()->m_liveSoundWnd, h);
        } else if (picture) {
            m_box->onColorChanged(30, 40, 50, 60);
            QCOMPARE(callsTo("P_Client_SetVideoColor").value(0), QStringLiteral("30 40 50 60"));
        } else {
            choose(8, 5);
            QCOMPARE(rec(h)->m_nFluency, 5);
        }
        m_prompts.clear();
        FancyMessageBox::instance()->setText(QString());
        const int before = rec(h)->m_nPlayHandle;
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(refused, P_CLIENT_ERR_LOGIN_DEVICE);
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArrayLiteral("D1001C02"));
        QTRY_VERIFY(rec(h)->m_nPlayHandle > 0 && rec(h)->m_nPlayHandle != before && LiveFixture::framesFlowIn(h));
        QCoreApplication::processEvents();
        QCOMPARE(CorsettControl::calls(refused).size(), 1);
        QCOMPARE(m_prompts.size(), 0);
        const char *key = sound     ? "Tip.Sound not restored: %1"
                          : picture ? "Tip.Picture not restored: %1"
                                    : "Tip.Fluency not restored: %1";
        const QString told = QStringLiteral("%1: %2").arg(
            CDeviceManager::getChannelFullName(QStringLiteral("D1001C02")),
            CClient::refusalText(key, P_CLIENT_ERR_LOGIN_DEVICE));
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        if (sound) {
            QCOMPARE(CGlobalRegistry::instance()->m_liveSoundWnd, nullptr);
            g_wantedData = -1;
            QScopedPointer<QMenu> menu(m_box->buildWndMenu(h));
            QAction *audio = nullptr;
            for (QAction *a : menu->actions())
                if (!a->menu() && a->data().toInt() == 6)
                    audio = a;
            QVERIFY(audio);
            QVERIFY(!audio->isChecked());
            return;
        }
        // The next reopen gives the level (the picture) back.
        const int second = rec(h)->m_nPlayHandle;
        CorsettControl::clearCalls();
        CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArrayLiteral("D1001C02"));
        QTRY_VERIFY(rec(h)->m_nPlayHandle > 0 && rec(h)->m_nPlayHandle != second && LiveFixture::framesFlowIn(h));
        QCoreApplication::processEvents();
        if (picture) {
            QCOMPARE(callsTo("P_Client_SetVideoColor"), QStringList{"30 40 50 60"});
        } else {
            QCOMPARE(callsTo("P_Client_SetFluency"), QStringList{"5"});
            QCOMPARE(rec(h)->m_nFluency, 5);
        }
        QCOMPARE(m_prompts.size(), 0);
    }

    void mapBoxPopsOutItsActiveWindow()
    {
        auto *map = new CDisplayBox(nullptr, true);
        map->resize(640, 480);
        map->show();
        map->videoWnd()->SetActiveWnd(2, false);
        void *h = map->videoWnd()->GetActiveWnd();
        QWidget *surface = nullptr;
        QCOMPARE(map->popOutActiveWnd(&surface), h);
        QVERIFY(surface);
        QCOMPARE(surface, map->videoWnd()->GetSubWidget(h));
        QCOMPARE(surface->pos(), QPoint(500, 300));
        QCOMPARE(surface->size(), QSize(500, 400));
        QCOMPARE(map->size(), QSize(1, 1));
        QVERIFY(!map->videoWnd()->parent());
        QVERIFY(!map->toolBar()->isVisible());
        delete map;
        // the panel pointer does not outlive its box
        QVERIFY(!CPTZExtendPanel::current());
    }

    // The live page's split count is what the page shown shows: the map's box, made and closed
    // (and its own split changed meanwhile), leaves it, and another page's split counts only
    // while that page is shown. The live page at one window then takes a four-window task from
    // a window's Tour menu onto four shown windows, and a double click in the tree with the sub
    // stream and "single window main stream" opens the main stream.
    void mapBoxLeavesTheLiveSplitAlone_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("then");
        for (const char *meanwhile : {"map box", "another page split"}) {
            QTest::addRow("%s, four-window tour task", meanwhile) << meanwhile << "task";
            QTest::addRow("%s, double click, single window main stream", meanwhile) << meanwhile << "double click";
        }
    }
    void mapBoxLeavesTheLiveSplitAlone()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, then);
        LocalSettings &settings = CClient::instance()->localSettings();
        const LocalSettings kept = settings;
        TaskLog runner;
        OwnTasks tasks(&runner, {{1, 4}});
        const auto restore = qScopeGuard([this, &settings, kept] {
            settings.SingleMulty = kept.SingleMulty;
            settings.UseAccessory = kept.UseAccessory;
            m_box->changePageNo(4);
            CDeviceTree::setMenuRunner(nullptr);
        });
        const auto closePages = qScopeGuard([this] {
            while (grid()->GetPageCount() > 1) {
                grid()->tabBar()->tab(grid()->GetPageCount() - 1)->click();
                grid()->tabBar()->closeButton()->click();
            }
        });
        QTest::mouseClick(m_box->toolBar()->splitGroup()->button(1), Qt::LeftButton);
        QCOMPARE(grid()->GetShownSplit(), 1);
        if (meanwhile == "map box") {
            // Made as the map's bridge makes it, split by its tool bar, and gone (last here: the
            // PTZ panel docked beside the side bar goes with it).
            CDisplayBox map(nullptr, true);
            emit map.toolBar()->changeScreenCount(9);
            QCOMPARE(map.videoWnd()->GetShownSplit(), 9);
        } else {
            // A second page, split to four while it is shown, and the first page shown again.
            QVERIFY(grid()->GetOrAddWndHandle(grid()->GetWndCount()));
            QCOMPARE(grid()->GetPageCount(), 2);
            grid()->tabBar()->tab(1)->click();
            QCOMPARE(grid()->GetCurrentPage(), 1);
            QTest::mouseClick(m_box->toolBar()->splitGroup()->button(4), Qt::LeftButton);
            QCOMPARE(grid()->GetShownSplit(), 4);
            grid()->tabBar()->tab(0)->click();
            QCOMPARE(grid()->GetCurrentPage(), 0);
        }
        QCOMPARE(grid()->GetShownSplit(), 1);

        if (then == "task") {
            void *h = play(0, "D1001C01");
            CDisplayBox::setMenuRunner(pickTourEntry);
            g_tourEntry = QStringLiteral("Task 1");
            QSubWidget *surface = grid()->GetSubWidget(h);
            QWidget *top = surface->window();
            QTest::mouseClick(top->windowHandle(), Qt::RightButton, {},
                              surface->mapTo(top, surface->rect().center()));
            QCOMPARE(runner.started, QList<int>{1});
            QCOMPARE(grid()->GetShownSplit(), 4);
            QCOMPARE(grid()->GetPageWndCount(0), 4);
            for (int i = 0; i < 4; ++i)
                QVERIFY(grid()->GetSubWidget(grid()->GetWndHandle(i))->isVisible());
            return;
        }
        settings.SingleMulty = true;
        settings.UseAccessory = true;
        CMyFilterTreeView *view = m_panel->deviceTree()->view();
        CDevice *dev = CDeviceManager::getDevice(QStringLiteral("D1001"));
        view->expand(view->filterProxy()->mapFromSource(dev->item(SlotLive)->index()));
        CChannel *ch = CDeviceManager::getChannel(QStringLiteral("D1001C02"));
        QTRY_VERIFY(ch && ch->item(SlotLive));
        const QModelIndex row = view->filterProxy()->mapFromSource(ch->item(SlotLive)->index());
        QVERIFY(row.isValid());
        view->scrollTo(row);
        CorsettControl::clearCalls();
        clienttest::doubleClickAt(view->viewport(), view->visualRect(row).center());
        const QList<CorsettControl::Call> opened = CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().args.value(0), QStringLiteral("D1001C02"));
        QCOMPARE(opened.first().args.value(1), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestWindowOps)
#include "tst_windowops.moc"
