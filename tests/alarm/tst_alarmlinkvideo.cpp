// The alarm linkage video window on the stand-in: which of the nine windows open which camera,
// queued alarms, stays that run out on a manual clock, presets, and the stand-in's call log.
#include <QMenu>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

#include "calarmlinkvideodlg.h"
#include "calarmmanager.h"
#include "ctitlebar.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cinitlanguage.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "cglobalregistry.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "copenglthread.h"
#include "cvideowindow.h"
#include "doubleclick.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "helper_alarmfixture.h"

namespace {

// Camera streaming into the window of the grid, "" when none.
QString cameraIn(CVideoWnd *grid, int index)
{
    const quintptr hWnd = quintptr(grid->GetWndHandle(index));
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback && s.window == hWnd)
            return s.channelId;
    return QString();
}

QStringList presetCalls()
{
    QStringList out;
    for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_PtzControl"))
        out << c.args.value(0) + ":" + c.args.value(1) + ":" + c.args.value(2);
    return out;
}

} // namespace

class TestAlarmLinkVideo : public QObject
{
    Q_OBJECT

private:
    AlarmFixture m_fixture;
    CAlarmLinkVideoDlg *m_dlg = nullptr;

    void advance(int seconds)
    {
        m_fixture.clock->advance(qint64(seconds) * 1000);
        m_dlg->onTick();
    }

    // An alarm item of the source (motion, type 3) with one policy: the camera in that window.
    static void linkOneWindow(const char *source, const char *camera, int window)
    {
        AlarmLinkPolicy policy;
        qstrncpy(policy.cameraId, camera, sizeof(policy.cameraId));
        policy.window = window;
        policy.prePoint = 0;
        policy.stay = 10;
        CClient::instance()->appliedAlarmLink()->AddDevice(source)->AddItem(3)->AddPolicy(policy);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<void *>("void*");
        QVERIFY(m_fixture.setUp());
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void init()
    {
        QVERIFY(AlarmFixture::loadDocuments());
        CClient::instance()->localSettings().AlarmVideo = false;
        m_dlg = new CAlarmLinkVideoDlg;
        CorsettControl::clearCalls();
    }

    void cleanup()
    {
        // Hiding closes what the window shows; the queues are forgotten with the records.
        m_dlg->show();
        m_dlg->hide();
        for (int i = 0; i < 9; ++i)
            if (CPlayWndInfo *r = CGlobalRegistry::instance()->getAlarmWndInfo(i))
                r->m_listAlarmQueue.clear();
        delete m_dlg;
        m_dlg = nullptr;
    }

    void coveringAlarmOpensItsWindows()
    {
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        CVideoWnd *grid = m_dlg->grid();
        QCOMPARE(cameraIn(grid, 0), QString("D1001C01"));
        QCOMPARE(cameraIn(grid, 1), QString("D1001C03"));
        QCOMPARE(cameraIn(grid, 2), QString());
        QCOMPARE(presetCalls(), (QStringList{"D1001C01:14:3", "D1001C03:14:255"}));
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        QCOMPARE(first->m_nOpenType, 3);
        QCOMPARE(first->m_nStayTime, 45);
        QCOMPARE(first->m_nOpenTime, CAlarmLinkVideoDlg::staySecond());
        QCOMPARE(grid->GetPage(0)->shownCount(), 9); // two windows started: the split stays
        QVERIFY(m_dlg->isHidden());             // AlarmVideo off: opened all the same
    }

    // A policy without a preset (a document's preset that a byte cannot hold) opens its camera
    // and leaves it where it is, rather than moving it to another preset.
    void policyWithoutPresetDoesNotMoveTheCamera()
    {
        const QByteArray text = "<AlarmLink><AlarmDevice id=\"D1001C01\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"300\" stay=\"20\"/>"
                                "<Policy cameraId=\"D1001C03\" window=\"1\" prePoint=\"4\" stay=\"20\"/>"
                                "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(CClient::instance()->appliedAlarmLink()->Parse(text.constData()), 0);
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString("D1001C03"));
        QCOMPARE(presetCalls(), QStringList{"D1001C03:14:4"});
    }

    void singlePolicyShowsOneWindowAndTheWindowShowsItself()
    {
        CClient::instance()->localSettings().AlarmVideo = true;
        linkOneWindow("D1003C03", "D1003C03", 0);
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
        QCOMPARE(m_dlg->grid()->GetPage(0)->shownCount(), 1);
        QVERIFY(m_dlg->isVisible());
        // The split menu names the one window shown, not the nine of before.
        QMenu *splits = m_dlg->findChild<QMenu *>();
        QVERIFY(splits);
        QStringList checked;
        for (QAction *action : splits->actions())
            if (action->isChecked())
                checked << action->text();
        QCOMPARE(checked, QStringList{CInitLanguage::text("Desktop.Split1")});
    }

    // An alarm that starts one window shows it alone only while nothing else is on the screen:
    // another alarm's camera, or the text of one that did not open, stays in sight, and so does
    // a lone window that a single split would not show.
    void oneWindowAloneOnlyWhenNothingElseIsShown_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("window"); // of the lone alarm
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing else shown") << "" << 0 << 1;
        QTest::newRow("another alarm's second camera plays") << "video" << 0 << 9;
        QTest::newRow("another camera's failure text") << "failure" << 0 << 9;
        QTest::newRow("the lone window is not the first") << "" << 4 << 9;
        QTest::newRow("shown alone, then an alarm of two windows") << "alone" << 0 << 4;
    }
    void oneWindowAloneOnlyWhenNothingElseIsShown()
    {
        QFETCH(QString, before);
        QFETCH(int, window);
        QFETCH(int, shown);
        CVideoWnd *grid = m_dlg->grid();
        int kept = -1; // the window that must stay in sight
        if (before == "video") {
            m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // windows 0 and 1
            kept = 1;
        } else if (before == "failure") {
            CorsettControl::setDeviceOnline("D1002", false);
            QTRY_COMPARE(CDeviceManager::getDevice("D1002")->status(), 0);
            linkOneWindow("D1002C01", "D1002C01", 2);
            m_dlg->pushOneAlarmVideo("D1002C01", 3, true);
            QTRY_VERIFY(!grid->GetPage(0)->windowAt(2)->surface()->messageText().isEmpty());
            kept = 2;
        }
        linkOneWindow("D1003C03", "D1003C03", window);
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        QCOMPARE(cameraIn(grid, window), QString("D1003C03"));
        if (before == "alone") {
            QCOMPARE(grid->GetPage(0)->shownCount(), 1);
            m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // windows 0 and 1
            kept = 1;
        }
        QCOMPARE(grid->GetPage(0)->shownCount(), shown);
        if (before == "alone")
            QCOMPARE(cameraIn(grid, 1), QString("D1001C03"));
        else
            QCOMPARE(cameraIn(grid, window), QString("D1003C03"));
        QVERIFY(grid->GetPage(0)->windowAt(window) && !grid->GetPage(0)->windowAt(window)->isHidden());
        if (kept >= 0)
            QVERIFY(grid->GetPage(0)->windowAt(kept) && !grid->GetPage(0)->windowAt(kept)->isHidden());
        if (before == "failure") {
            // Back before the next test, so that no state message of this one reaches it.
            CorsettControl::setDeviceOnline("D1002", true);
            QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
        }
    }

    void staysEndAtTheirTick_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("stay");
        QTest::addColumn<int>("clockStep"); // seconds the wall clock is set by once the video opened
        QTest::newRow("window 0, stay 45") << 0 << 45 << 0;
        QTest::newRow("window 1, stay 10") << 1 << 10 << 0;
        // A stay is time that passes, whatever the wall clock does meanwhile.
        QTest::newRow("window 0, stay 45, the clock set back an hour") << 0 << 45 << -3600;
        QTest::newRow("window 1, stay 10, the clock set forward an hour") << 1 << 10 << 3600;
    }

    void staysEndAtTheirTick()
    {
        QFETCH(int, window);
        QFETCH(int, stay);
        QFETCH(int, clockStep);
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        m_fixture.clock->stepWallClock(qint64(clockStep) * 1000);
        const auto back = qScopeGuard([this, clockStep] { m_fixture.clock->stepWallClock(-qint64(clockStep) * 1000); });
        const QString camera = cameraIn(m_dlg->grid(), window);
        QVERIFY(!camera.isEmpty());
        CChannel *channel = CDeviceManager::getChannel(camera);
        QVERIFY(channel);
        auto treeIcon = [channel] { return channel->item(SlotLive)->icon().cacheKey(); };
        QCOMPARE(channel->status(), 2);
        QCOMPARE(treeIcon(), DeviceMaps::instance().icon(KindChannel, 1).cacheKey());
        advance(stay);
        QCOMPARE(cameraIn(m_dlg->grid(), window), camera); // not yet more than the stay
        advance(1);
        QCOMPARE(cameraIn(m_dlg->grid(), window), QString());
        QVERIFY(!CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
        // Its device online, the channel is idle again, not offline.
        QCOMPARE(channel->status(), 1);
        QCOMPARE(treeIcon(), DeviceMaps::instance().icon(KindChannel, 0).cacheKey());
    }

    // A fisheye camera's alarm window: the stay's end closes its stream, and the window's
    // fisheye view goes with it, as in the live view; its render thread would otherwise keep
    // drawing the last picture, and give the next camera of the window a fisheye renderer.
    void fisheyeViewEndsWithTheStay()
    {
        linkOneWindow("D1003C03", "D1003C03", 0);
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        CVideoWnd *grid = m_dlg->grid();
        QCOMPARE(cameraIn(grid, 0), QString("D1003C03"));
        QSubWidget *surface = grid->GetSubWidget(grid->GetWndHandle(0));
        QVERIFY(surface);
        // the lens record of the stream starts the window's render thread
        QTRY_VERIFY_WITH_TIMEOUT(surface->renderThread() && surface->renderThread()->isRunning(), 20000);
        advance(11);
        QCOMPARE(cameraIn(grid, 0), QString());
        QCOMPARE(surface->renderThread(), nullptr);
    }

    void stayRunsThroughAReopen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("video exception") << "exception";
        QTest::newRow("device offline and back") << "back";
        QTest::newRow("device offline past the stay") << "offline";
        // The stream's exception is handled before the device's offline message comes in.
        QTest::newRow("video exception as the device leaves") << "exception offline";
        QTest::newRow("server link lost and back") << "link";
        QTest::newRow("server link lost past the stay") << "link past";
        // Accepted, then refused by a later report of its stream while the device is online.
        QTest::newRow("stream refused by a later report") << "refused later";
    }

    // The program reopens an alarm video by itself (a video exception, its device's return):
    // the window stays an alarm window and its stay runs on from the alarm, so it moves on when
    // the stay is over. A stay that ends while the device is away leaves nothing to reopen.
    void stayRunsThroughAReopen()
    {
        QFETCH(QString, path);
        CClient::instance()->clientPrivate()->setRestoreDelay(0);
        const auto restore = qScopeGuard([] {
            CorsettControl::setDeviceOnline("D1002", true);
            CorsettControl::setServerLink(true);
            CClient::instance()->clientPrivate()->setRestoreDelay(2000);
        });
        const QByteArray text = "<AlarmLink><AlarmDevice id=\"D1002C01\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                                "<Policy cameraId=\"D1002C01\" window=\"0\" prePoint=\"0\" stay=\"20\"/>"
                                "</MotionDetect></AlarmDevice></AlarmLink>";
        QCOMPARE(CClient::instance()->appliedAlarmLink()->Parse(text.constData()), 0);
        m_dlg->pushOneAlarmVideo("D1002C01", 3, true);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        QTRY_VERIFY(record->m_nState == 1 && record->m_nPlayHandle > 0);
        const int handle = record->m_nPlayHandle;
        advance(5);
        int waited = 0;
        QSignalSpy link(CClient::instance(), &CClient::cmsServerStatus);
        if (path.startsWith("link")) {
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(link.size(), 1);
            QCOMPARE(record->m_nPlayHandle, 0);
            // Closed, the window is still the alarm's: its stay runs on.
            QCOMPARE(record->m_nOpenType, 3);
            if (path == "link past") {
                advance(16);
                QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
                CorsettControl::clearCalls();
                CorsettControl::setServerLink(true);
                QTRY_COMPARE(link.size(), 2);
                QTest::qWait(100);
                QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
                QCOMPARE(record->m_nState, 0);
                return;
            }
            CorsettControl::setServerLink(true);
        } else if (path == "exception") {
            CorsettControl::pushMessage(P_CLIENT_MSG_VIDEO_EXCEPTION, 0, QByteArray(), 0, QByteArray("D1002C01"));
        } else if (path == "refused later") {
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_LOGIN_DEVICE, QByteArray(), handle, QByteArray());
            QTRY_VERIFY(record->isReconnecting());
            // Its countdown, within the stay.
            advance(7);
            waited = 7;
        } else {
            CorsettControl::setDeviceOnline("D1002", false);
            if (path == "exception offline")
                QVERIFY(!CClient::instance()->reopenLiveWindow(record->m_hWnd));
            QTRY_VERIFY(record->isOfflineWatching());
            if (path != "offline")
                CorsettControl::setDeviceOnline("D1002", true);
        }
        if (path != "offline") {
            QTRY_VERIFY_WITH_TIMEOUT(record->m_nState == 1 && record->m_nPlayHandle > 0 && record->m_nPlayHandle != handle,
                                     30000);
            QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01"));
        }
        QCOMPARE(record->m_nOpenType, 3);
        QCOMPARE(record->m_nStayTime, 20);
        advance(15 - waited); // 20 s since the alarm: not yet more than the stay
        QCOMPARE(record->m_nState == 0, false);
        advance(1);
        QCOMPARE(record->m_nState, 0);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        if (path == "offline") {
            QVERIFY(!record->isOfflineWatching());
            CorsettControl::clearCalls();
            CorsettControl::setDeviceOnline("D1002", true);
            QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
            QCoreApplication::processEvents();
            QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
            QCOMPARE(record->m_nState, 0);
        }
    }

    // The camera's device goes offline during the stay: the alarm window says it waits for the
    // device, as a live window does. The text goes when the camera plays again, and when the stay
    // runs out while the device is away (the window is free again).
    void windowWaitingForItsDeviceSaysSo_data()
    {
        QTest::addColumn<bool>("stayEnds");
        QTest::newRow("device back") << false;
        QTest::newRow("stay ends while the device is away") << true;
    }
    void windowWaitingForItsDeviceSaysSo()
    {
        QFETCH(bool, stayEnds);
        const auto restore = qScopeGuard([] { CorsettControl::setDeviceOnline("D1002", true); });
        linkOneWindow("D1002C01", "D1002C01", 0);
        m_dlg->pushOneAlarmVideo("D1002C01", 3, true);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        QTRY_VERIFY(record->m_nState == 1 && record->m_nPlayHandle > 0);
        QSubWidget *surface = m_dlg->grid()->GetSubWidget(record->m_hWnd);
        QTRY_COMPARE(surface->messageText(), QString());
        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_VERIFY(record->isOfflineWatching());
        m_fixture.clock->advance(2000); // one step of the offline watch
        QTRY_COMPARE(surface->messageText(), CInitLanguage::text("Device offline, waiting start up"));
        if (stayEnds) {
            advance(record->m_nStayTime + 1);
            QVERIFY(!record->inUse());
            QCOMPARE(surface->messageText(), QString());
            return;
        }
        CorsettControl::setDeviceOnline("D1002", true);
        QTRY_COMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01"));
        QTRY_COMPARE(surface->messageText(), QString());
    }

    void queuedAlarmWaitsForTheStay()
    {
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // window 0 busy for 45 s
        // The D1001C02 item has no policy for D1001C02 itself: its alarm waits in window 0, once
        // however often it repeats.
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        QCOMPARE(first->m_listAlarmQueue.size(), 1);
        QCOMPARE(m_dlg->waitingCountField()->text(), QString("1"));
        QVERIFY(m_dlg->nextSourceField()->text().endsWith(CClient::instance()->getChannelName("D1001C02")));

        advance(10);
        QCOMPARE(cameraIn(m_dlg->grid(), 3), QString());
        advance(36); // 46 s: window 0's stay is over, the waiting alarm plays
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        QCOMPARE(cameraIn(m_dlg->grid(), 3), QString("D1001C04"));
        QVERIFY(first->m_listAlarmQueue.isEmpty());
        QCOMPARE(m_dlg->waitingCountField()->text(), QString());
        QVERIFY(presetCalls().contains("D1001C04:14:9"));
    }

    // The stay is over but the SDK refuses to stop the video (told on the notice line): the
    // window keeps it as this alarm's, tries again after another stay, and the waiting alarm
    // waits until then.
    void refusedCloseAtTheStayKeepsTheVideo()
    {
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // window 0 busy for 45 s
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        advance(46);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
        QCOMPARE(first->m_nOpenType, 3);
        QCOMPARE(first->m_nOpenTime, CAlarmLinkVideoDlg::staySecond());
        QCOMPARE(first->m_listAlarmQueue.size(), 1);
        QCOMPARE(cameraIn(m_dlg->grid(), 3), QString());
        QVERIFY(ModalSeam::requests().isEmpty());
        QVERIFY2(FancyMessageBox::instance()->text().contains(CInitLanguage::text("Tip.Video not stopped")),
                 qPrintable(FancyMessageBox::instance()->text()));
        // No stop again at every tick.
        CorsettControl::clearCalls();
        advance(1);
        QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
        QVERIFY(ModalSeam::requests().isEmpty());
        // Another stay later the stop is made, and the waiting alarm plays.
        advance(45);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        QCOMPARE(cameraIn(m_dlg->grid(), 3), QString("D1001C04"));
        QVERIFY(first->m_listAlarmQueue.isEmpty());
    }

    // A camera an alarm cannot show (no live right, gone from the organisation) is told on its
    // window, not in a box: the alarm comes again and again, as a tour's step does, and a box
    // at each would stand in the operator's way. The alarm's other cameras open.
    void cameraAnAlarmCannotShowIsToldOnItsWindow_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("told");
        QTest::newRow("no live right") << "D1001C01" << "Tip.No realplay right";
        QTest::newRow("channel not in the organisation") << "D9999C01" << "Tip.Channel not in the organisation";
    }
    void cameraAnAlarmCannotShowIsToldOnItsWindow()
    {
        QFETCH(QString, camera);
        QFETCH(QString, told);
        AlarmLinkPolicy policy;
        qstrncpy(policy.cameraId, camera.toLatin1().constData(), sizeof(policy.cameraId));
        policy.window = 0;
        policy.prePoint = 0;
        policy.stay = 5;
        AlarmLinkItem *item = CClient::instance()->appliedAlarmLink()->AddDevice("D1002C02")->AddItem(3);
        item->AddPolicy(policy);
        qstrncpy(policy.cameraId, "D1001C03", sizeof(policy.cameraId));
        policy.window = 1;
        item->AddPolicy(policy);
        ModalSeam::clearRequests();
        void *first = m_dlg->grid()->GetWndHandle(0);
        for (int alarm = 0; alarm < 2; ++alarm) {
            if (camera == QLatin1String("D1001C01"))
                CorsettControl::scriptResult("P_Client_CheckDeviceRight", 0);
            m_dlg->pushOneAlarmVideo("D1002C02", 3, true);
            QCoreApplication::processEvents();
            QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
            QCOMPARE(cameraIn(m_dlg->grid(), 1), QString("D1001C03"));
            const QString shown = m_dlg->grid()->GetSubWidget(first)->messageText();
            QVERIFY2(shown.contains(told), qPrintable(shown));
            advance(10); // the alarm's stay ends
        }
        QCOMPARE(ModalSeam::requests().size(), 0);
    }

    // An alarm video whose stop the SDK keeps refusing at the end of its stay: the window keeps
    // the video and tries again after every stay, and the refusal is told once on the notice
    // line, not in a box at each try. Once the stop goes through, the window is free.
    void refusedStopAtTheStayEndIsToldOnce()
    {
        linkOneWindow("D1003C03", "D1003C03", 0); // a stay of 10 s
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
        ModalSeam::clearRequests();
        FancyMessageBox *notice = FancyMessageBox::instance();
        for (int stay = 0; stay < 3; ++stay) {
            notice->setText(QString());
            CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
            advance(11);
            QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
            QCOMPARE(notice->text().contains(CInitLanguage::text("Tip.Video not stopped")), stay == 0);
        }
        QCOMPARE(ModalSeam::requests().size(), 0);
        advance(11);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
    }

    // A refused stop told, then the operator closes the alarm window with its close button and
    // the stop goes through: the next alarm's video in that window, its stop refused again at the
    // end of its stay, is a new refusal and is told again.
    void refusalAfterTheOperatorsCloseIsToldAgain()
    {
        linkOneWindow("D1003C03", "D1003C03", 0); // a stay of 10 s
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
        FancyMessageBox *notice = FancyMessageBox::instance();
        const QString told = CInitLanguage::text("Tip.Video not stopped");
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
        notice->setText(QString());
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        advance(11);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
        QVERIFY2(notice->text().contains(told), qPrintable(notice->text()));

        QToolButton *close = m_dlg->findChild<CDialogTitle *>()->closeButton();
        QTest::mouseClick(m_dlg->windowHandle(), Qt::LeftButton, {}, close->mapTo(m_dlg, close->rect().center()));
        QTRY_VERIFY(m_dlg->isHidden());
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());

        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
        notice->setText(QString());
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        advance(11);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1003C03"));
        QVERIFY2(notice->text().contains(told), qPrintable(notice->text()));
        advance(11);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
    }

    // A covering alarm that comes to a window whose video the SDK would not stop: that window
    // keeps its video with its own stay, the new alarm waits in its queue, and the alarm's other
    // cameras open. The refusal is told on the notice line, once while it lasts, and no box
    // stands in the way; the window plays the alarm that waited once its video stops.
    void refusedStopAtANewAlarmIsToldOnce()
    {
        CClient *client = CClient::instance();
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        AlarmLinkPolicy policy;
        qstrncpy(policy.cameraId, "D1001C01", sizeof(policy.cameraId));
        policy.window = 0;
        policy.prePoint = 0;
        policy.stay = 30;
        AlarmLinkItem *item = client->appliedAlarmLink()->AddDevice("D1002C02")->AddItem(3);
        item->AddPolicy(policy);
        qstrncpy(policy.cameraId, "D1001C03", sizeof(policy.cameraId));
        policy.window = 1;
        item->AddPolicy(policy);
        // Window 0 shows another alarm's camera.
        linkOneWindow("D1002C01", "D1002C01", 0);
        m_dlg->pushOneAlarmVideo("D1002C01", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01"));
        const int ownStart = first->m_nOpenTime;
        m_fixture.clock->advance(3000);
        ModalSeam::clearRequests();
        FancyMessageBox *notice = FancyMessageBox::instance();
        notice->setText(QString());
        const QString told = CInitLanguage::text("Tip.Video not stopped");
        // The alarm twice, each close refused, and the end of the window's stay refused too.
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        m_dlg->pushOneAlarmVideo("D1002C02", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString("D1001C03"));
        QVERIFY2(notice->text().contains(told), qPrintable(notice->text()));
        notice->setText(QString());
        m_dlg->pushOneAlarmVideo("D1002C02", 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01"));
        QCOMPARE(first->m_nOpenTime, ownStart);
        QCOMPARE(first->m_nStayTime, 10);
        QVERIFY(first->m_listAlarmQueue.contains(qMakePair(QString("D1002C02"), 3)));
        // Its stay over, the window plays the alarm that waited, once its video stops.
        advance(9);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01")); // refused again
        QVERIFY2(!notice->text().contains(told), qPrintable(notice->text()));
        QCOMPARE(ModalSeam::requests().size(), 0);
        advance(11);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
    }

    // Two sources that alarm in turn faster than the stay: the window's queue holds one entry for
    // each source and type, the latest last, however long the alarms go on.
    void repeatedAlarmsKeepOneEntryEach()
    {
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // window 0 busy for 45 s
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        for (int i = 0; i < 50; ++i) {
            m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
            m_dlg->pushOneAlarmVideo("D1001C01", 19, false);
        }
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        QCOMPARE(first->m_listAlarmQueue, (QList<QPair<QString, int>>{{"D1001C01", 19}, {"D1001C02", 3}}));
        QCOMPARE(m_dlg->waitingCountField()->text(), QString("2"));
    }

    // An alarm whose camera already shows in its window does not wait there for good: it
    // extends the stay as a repeated alarm does, whether it comes while the camera shows or
    // the camera comes to show while it waits; the waiting count follows.
    void alarmOfTheShownCameraDoesNotWait_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("alarm while its camera shows") << true;
        QTest::newRow("camera shows while the alarm waits") << false;
    }
    void alarmOfTheShownCameraDoesNotWait()
    {
        QFETCH(bool, shownFirst);
        linkOneWindow("D1002C01", "D1002C01", 0);
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        m_dlg->pushOneAlarmVideo(shownFirst ? "D1002C01" : "D1001C01", 3, true);
        if (!shownFirst) {
            m_dlg->pushOneAlarmVideo("D1002C01", 3, false);
            QCOMPARE(m_dlg->waitingCountField()->text(), QString("1"));
            m_dlg->pushOneAlarmVideo("D1002C01", 3, true);
        }
        QTRY_COMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01"));
        const QString opened = first->m_strChannelId;
        CorsettControl::clearCalls();
        advance(5);
        if (shownFirst)
            m_dlg->pushOneAlarmVideo("D1002C01", 3, false);
        QVERIFY(first->m_listAlarmQueue.isEmpty());
        QCOMPARE(m_dlg->waitingCountField()->text(), QString());
        QCOMPARE(first->m_nOpenTime, CAlarmLinkVideoDlg::staySecond());
        QCOMPARE(first->m_nStayTime, 10);
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay").isEmpty()); // not opened again
        advance(6); // 11 s after the first: within the extended stay
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1002C01"));
        QCOMPARE(first->m_strChannelId, opened);
        advance(5);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        QVERIFY(first->m_listAlarmQueue.isEmpty());
    }

    void differentTypesOfOneSourcePlayInTurn()
    {
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        m_dlg->pushOneAlarmVideo("D1001C01", 19, false); // no policy of D1001C01: window 0
        QCOMPARE(first->m_listAlarmQueue.size(), 2);
        advance(1); // window 0 is free: the first entry plays
        QCOMPARE(first->m_listAlarmQueue.size(), 1);
        QCOMPARE(cameraIn(m_dlg->grid(), 3), QString("D1001C04"));
        advance(1);
        QCOMPARE(first->m_listAlarmQueue.size(), 0);
        QCOMPARE(cameraIn(m_dlg->grid(), 2), QString("D1001C02"));
    }

    // Next takes the first waiting alarm of the active window. A double-click on it is one
    // Next: the alarm after it waits on, not opened and closed again before anyone saw it.
    void doubleClickOnNextTakesOneAlarm()
    {
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // window 0 busy for 45 s
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        m_dlg->pushOneAlarmVideo("D1001C01", 19, false); // no policy of D1001C01: window 0
        QCOMPARE(first->m_listAlarmQueue.size(), 2);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
        m_dlg->grid()->SetActiveWnd(0, true);
        QToolButton *next = nullptr;
        for (QToolButton *b : m_dlg->findChildren<QToolButton *>())
            if (b->text() == CInitLanguage::text("Alarm.Next"))
                next = b;
        QVERIFY(next);
        CorsettControl::clearCalls();
        clienttest::doubleClickAt(next, next->rect().center());
        QCOMPARE(cameraIn(m_dlg->grid(), 3), QString("D1001C04"));
        QCOMPARE(first->m_listAlarmQueue, (QList<QPair<QString, int>>{{"D1001C01", 19}}));
        QCOMPARE(m_dlg->waitingCountField()->text(), QString("1"));
        QCOMPARE(cameraIn(m_dlg->grid(), 2), QString());
        // A click after it takes the next one.
        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(first->m_listAlarmQueue.isEmpty());
        QCOMPARE(cameraIn(m_dlg->grid(), 2), QString("D1001C02"));
    }

    // An entry whose linkage item is gone by its turn plays nothing, and the waiting fields
    // count it as taken all the same.
    void presetWithoutThePtzRightRaisesNoBox_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<bool>("unanswered"); // the PTZ right check gets no answer (no link)
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("name"); // the camera's name from the server; empty: as the demo has it
        // D1003 grants the PTZ right on channels 1 and 2 only: Cabin (C03) opens and stays where it is.
        QTest::newRow("no PTZ right") << "D1003C03" << false << "Tip.Alarm linkage: no PTZ right to move" << "";
        QTest::newRow("right check unanswered") << "D1003C02" << true << "Tip.Alarm linkage: PTZ right of" << "";
        // A name is text, never a place for the code: it is told as the server has it.
        QTest::newRow("right check unanswered, a name holding %1")
            << "D1003C02" << true << "Tip.Alarm linkage: PTZ right of" << "Gate %1 (%2%)";
    }
    void presetWithoutThePtzRightRaisesNoBox()
    {
        QFETCH(QString, camera);
        QFETCH(bool, unanswered);
        QFETCH(QString, told);
        QFETCH(QString, name);
        CChannel *node = CDeviceManager::getChannel(camera);
        QVERIFY(node);
        const QString oldName = node->name();
        const auto back = qScopeGuard([node, oldName] { node->setName(oldName); });
        if (!name.isEmpty())
            node->setName(name);
        AlarmLinkPolicy cabin;
        qstrncpy(cabin.cameraId, camera.toLatin1().constData(), sizeof(cabin.cameraId));
        cabin.window = 0;
        cabin.prePoint = 5;
        cabin.stay = 10;
        CClient::instance()->appliedAlarmLink()->AddDevice(camera.toLatin1().constData())->AddItem(3)->AddPolicy(cabin);
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
        if (unanswered) {
            CorsettControl::scriptResult("P_Client_CheckDeviceRight", 1); // the live right, at the open
            CorsettControl::scriptResult("P_Client_CheckDeviceRight", P_CLIENT_ERR_NO_CONNECT);
        }
        m_dlg->pushOneAlarmVideo(camera, 3, true);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), camera);
        QVERIFY(presetCalls().isEmpty());
        QVERIFY(ModalSeam::requests().isEmpty());
        QTRY_VERIFY2(FancyMessageBox::instance()->text().contains(CClient::instance()->getChannelName(camera)),
                     qPrintable(FancyMessageBox::instance()->text()));
        QVERIFY2(FancyMessageBox::instance()->text().startsWith(told), qPrintable(FancyMessageBox::instance()->text()));
        if (unanswered)
            QVERIFY2(FancyMessageBox::instance()->text().endsWith("(-601)"), qPrintable(FancyMessageBox::instance()->text()));
    }

    void entryWithoutItemLeavesTheQueue()
    {
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        m_dlg->pushOneAlarmVideo("D1001C02", 3, false);
        m_dlg->pushOneAlarmVideo("D1001C01", 19, false);
        QCOMPARE(m_dlg->waitingCountField()->text(), QString("2"));
        QCOMPARE(CClient::instance()->appliedAlarmLink()->RemoveDevice("D1001C02"), 0);
        advance(1);
        QCOMPARE(first->m_listAlarmQueue.size(), 1);
        QCOMPARE(m_dlg->waitingCountField()->text(), QString("1"));
        QVERIFY(m_dlg->nextSourceField()->text().endsWith(CClient::instance()->getChannelName("D1001C01")));
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QCOMPARE(m_dlg->nextVideoField()->text(), m_dlg->nextSourceField()->text());
        // An item left without a policy names no video, not an earlier entry's.
        AlarmLinkDevice *device = CClient::instance()->appliedAlarmLink()->FindDevice("D1001C01");
        device->FindItem(19)->ClearPolicies();
        m_dlg->onActivePlayWnd(0);
        QCOMPARE(m_dlg->waitingCountField()->text(), QString("1"));
        QCOMPARE(m_dlg->nextVideoField()->text(), QString());
        // The last one goes the same way: the fields are emptied.
        QCOMPARE(device->RemoveItem(19), 0);
        advance(1);
        QVERIFY(first->m_listAlarmQueue.isEmpty());
        QCOMPARE(m_dlg->waitingCountField()->text(), QString());
        QCOMPARE(m_dlg->nextSourceField()->text(), QString());
    }

    void alarmWithoutLinkIsIgnored()
    {
        m_dlg->pushOneAlarmVideo("D1002C03", 3, true);
        m_dlg->pushOneAlarmVideo("D1002C03", 3, false);
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QVERIFY(CGlobalRegistry::instance()->getAlarmWndInfo(0)->m_listAlarmQueue.isEmpty());
        m_dlg->onNext(); // empty queue: nothing
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
    }

    void hidingClosesEveryAlarmVideo()
    {
        m_dlg->show();
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 2);
        m_dlg->hide();
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString());
        QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 2);
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // later alarms open them again
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
    }

    // The window hidden by the window manager (minimised with the main window) keeps its
    // videos, whose stays run on; restored, they show. The title bar's close ends them.
    void hiddenByTheWindowManagerKeepsItsVideos_data()
    {
        QTest::addColumn<bool>("closed"); // by the title bar's close, else minimised
        QTest::newRow("minimised with the main window") << false;
        QTest::newRow("closed on its title bar") << true;
    }
    void hiddenByTheWindowManagerKeepsItsVideos()
    {
        QFETCH(bool, closed);
        CVideoWnd *grid = m_dlg->grid();
        m_dlg->show();
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // stays of 45 s and 10 s
        CorsettControl::clearCalls();
        if (closed) {
            auto *title = m_dlg->findChild<CDialogTitle *>();
            QVERIFY(title);
            title->onClose();
            QVERIFY(m_dlg->isHidden());
            QCOMPARE(cameraIn(grid, 0), QString());
            QCOMPARE(cameraIn(grid, 1), QString());
            QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 2);
            return;
        }
        m_dlg->setWindowState(m_dlg->windowState() | Qt::WindowMinimized);
        QVERIFY(m_dlg->isMinimized());
        QCOMPARE(cameraIn(grid, 0), QString("D1001C01"));
        QCOMPARE(cameraIn(grid, 1), QString("D1001C03"));
        QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
        advance(11); // the second camera's stay is over, the first's runs on
        QCOMPARE(cameraIn(grid, 0), QString("D1001C01"));
        QCOMPARE(cameraIn(grid, 1), QString());
        m_dlg->setWindowState(m_dlg->windowState() & ~Qt::WindowMinimized);
        QVERIFY(m_dlg->isVisible() && !m_dlg->isMinimized());
        QCOMPARE(cameraIn(grid, 0), QString("D1001C01"));
        advance(35);
        QCOMPARE(cameraIn(grid, 0), QString());
    }

    // The operator's smaller split never leaves a window in use out of sight, where its video
    // would play on unseen: it is refused, saying which window, and the split menu names the
    // split shown. A split that hides only free windows is made.
    void smallerSplitKeepsTheWindowsInUse_data()
    {
        QTest::addColumn<QString>("inUse"); // "videos": windows 1 and 2; "failure": window 5's text
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("named"); // the window the notice names, 0 for no notice
        QTest::newRow("videos in windows 1 and 2, one window") << "videos" << 1 << 9 << 2;
        QTest::newRow("videos in windows 1 and 2, four windows") << "videos" << 4 << 4 << 0;
        QTest::newRow("a failure text in window 5, four windows") << "failure" << 4 << 9 << 5;
        // Closed by the server link's loss, they are still the alarm's, opened again at its return.
        QTest::newRow("videos closed by the link's loss, one window") << "kept" << 1 << 9 << 2;
        QTest::newRow("nothing in use, one window") << "" << 1 << 1 << 0;
    }
    void smallerSplitKeepsTheWindowsInUse()
    {
        QFETCH(QString, inUse);
        QFETCH(int, split);
        QFETCH(int, shown);
        QFETCH(int, named);
        CVideoWnd *grid = m_dlg->grid();
        m_dlg->show();
        CClient *client = CClient::instance();
        client->clientPrivate()->setRestoreDelay(0);
        const auto restore = qScopeGuard([client] {
            CorsettControl::setServerLink(true);
            client->clientPrivate()->setRestoreDelay(2000);
        });
        QSignalSpy link(client, &CClient::cmsServerStatus);
        QList<int> used;
        if (inUse == "videos" || inUse == "kept") {
            m_dlg->pushOneAlarmVideo("D1001C01", 3, true); // windows 1 and 2
            used = {0, 1};
        }
        if (inUse == "kept") {
            QTRY_COMPARE(cameraIn(grid, 1), QString("D1001C03"));
            CorsettControl::setServerLink(false);
            QTRY_COMPARE(link.size(), 1);
            QCOMPARE(cameraIn(grid, 0), QString());
        } else if (inUse == "failure") {
            CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", -114);
            linkOneWindow("D1003C03", "D1003C03", 4);
            m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
            QVERIFY(!grid->GetSubWidget(grid->GetWndHandle(4))->messageText().isEmpty());
            used = {4};
        }
        QCOMPARE(grid->GetPage(0)->shownCount(), 9);
        FancyMessageBox::instance()->setText(QString());
        const QString splitText = CInitLanguage::text(split == 1 ? "Desktop.Split1" : "Desktop.Split4");
        QMenu *splits = m_dlg->findChild<QMenu *>();
        QVERIFY(splits);
        QAction *chosen = nullptr;
        for (QAction *action : splits->actions())
            if (action->text() == splitText)
                chosen = action;
        QVERIFY(chosen);
        chosen->trigger();
        QCOMPARE(grid->GetPage(0)->shownCount(), shown);
        QStringList checked;
        for (QAction *action : splits->actions())
            if (action->isChecked())
                checked << action->text();
        QCOMPARE(checked, QStringList{CInitLanguage::text(shown == 9 ? "Desktop.Split9" : shown == 4 ? "Desktop.Split4" : "Desktop.Split1")});
        if (inUse == "kept") {
            CorsettControl::setServerLink(true);
            QTRY_COMPARE(link.size(), 2);
            QTRY_COMPARE(cameraIn(grid, 1), QString("D1001C03"));
        }
        for (int index : used) {
            QVERIFY2(!grid->GetPage(0)->windowAt(index)->isHidden(), qPrintable(QString::number(index)));
            if (inUse != "failure")
                QVERIFY(!cameraIn(grid, index).isEmpty());
        }
        if (named)
            QCOMPARE(FancyMessageBox::instance()->text(),
                     CInitLanguage::text("Tip.Alarm linkage: window %1 shows an alarm video, the split stays").arg(named));
        else
            QCOMPARE(FancyMessageBox::instance()->text(), QString());
    }

    // A waiting alarm for a window a smaller split leaves out of sight opens it into sight.
    void waitingAlarmOpensItsWindowIntoSight()
    {
        CVideoWnd *grid = m_dlg->grid();
        m_dlg->changeScreenCount(4);
        QCOMPARE(grid->GetPage(0)->shownCount(), 4);
        linkOneWindow("D1003C03", "D1003C03", 6);
        m_dlg->pushOneAlarmVideo("D1003C03", 3, false);
        advance(1);
        QCOMPARE(cameraIn(grid, 6), QString("D1003C03"));
        QCOMPARE(grid->GetPage(0)->shownCount(), 9);
        QVERIFY(!grid->GetPage(0)->windowAt(6)->isHidden());
    }

    // The operator closes the alarm window while the server link is down: the alarm videos the
    // loss closed are not opened again, into the hidden window, when the link comes back.
    void hiddenWhileTheLinkIsDownStaysClosed()
    {
        CClient::instance()->clientPrivate()->setRestoreDelay(0);
        const auto restore = qScopeGuard([] {
            CorsettControl::setServerLink(true);
            CClient::instance()->clientPrivate()->setRestoreDelay(2000);
        });
        m_dlg->show();
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        QTRY_COMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
        QSignalSpy link(CClient::instance(), &CClient::cmsServerStatus);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(link.size(), 1);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        m_dlg->hide();
        CorsettControl::clearCalls();
        CorsettControl::setServerLink(true);
        QTRY_COMPARE(link.size(), 2);
        QTest::qWait(100);
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString());
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString());
    }

    void alarmFromTheManagerReachesTheWindow()
    {
        delete m_dlg;
        CAlarmManager manager; // registered under its name before the window is built
        m_dlg = new CAlarmLinkVideoDlg;
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), "D1001", 0, 1, 0);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString("D1001C03"));
    }

    // An offline camera in the policy: the video running in its window stays, and the camera
    // gets no preset (nor does the one opened in a free window, which cannot move either).
    void offlineCameraLeavesTheRunningVideo()
    {
        CClient *client = CClient::instance();
        CVideoWnd *grid = m_dlg->grid();
        CPlayWndInfo *first = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        client->onOpenVideo(first->m_hWnd, QStringLiteral("D1002C01"), 1, 3, QString());
        QCOMPARE(cameraIn(grid, 0), QString("D1002C01"));
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
        QTRY_VERIFY(!client->isOnline(QStringLiteral("D1001C01")));
        QVERIFY(client->isOnline(QStringLiteral("D1002C01")));
        CorsettControl::clearCalls();

        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        QCOMPARE(cameraIn(grid, 0), QString("D1002C01"));
        QCOMPARE(first->m_strChannelId, QString("D1002C01"));
        QVERIFY(CorsettControl::calls("P_Client_StopRealPlay").isEmpty());
        QCOMPARE(presetCalls(), QStringList());

        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
        QTRY_VERIFY(client->isOnline(QStringLiteral("D1001C01")));
    }

    // A linked camera that does not open says why on its window, as a live window is told.
    void cameraThatDoesNotOpenIsToldOnItsWindow()
    {
        CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", -114);
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        CVideoWnd *grid = m_dlg->grid();
        QCOMPARE(cameraIn(grid, 0), QString());
        QCOMPARE(cameraIn(grid, 1), QString("D1001C03"));
        QSubWidget *failed = grid->GetSubWidget(grid->GetWndHandle(0));
        QCOMPARE(failed->messageText(), CInitLanguage::text("Tip.DeviceOffLine.") + QString(" (-114)"));
        QCOMPARE(grid->GetSubWidget(grid->GetWndHandle(1))->messageText(), QString());
    }

    // A linked camera whose stream fails after its open says why on its window, as a live
    // window does, rather than staying black; the text goes with the alarm's stay.
    void streamFailingAfterItsOpenIsToldOnItsWindow_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("told");
        QTest::newRow("-113") << -113 << "Tip.No right to monitor";
        QTest::newRow("-605") << -605 << "No MTS to use";
        QTest::newRow("-705") << -705 << "Reach system limit";
    }
    void streamFailingAfterItsOpenIsToldOnItsWindow()
    {
        QFETCH(int, result);
        QFETCH(QString, told);
        linkOneWindow("D1003C03", "D1003C03", 0);
        QSignalSpy opened(CClient::instance(), &CClient::videoOpened);
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        CPlayWndInfo *record = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        // The stand-in's own states end with "opened", which announces the window a second time.
        QTRY_COMPARE(opened.count(), 2);
        QSubWidget *surface = m_dlg->grid()->GetSubWidget(record->m_hWnd);
        QCOMPARE(surface->messageText(), QString());
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, result, QByteArray(), record->m_nPlayHandle, QByteArray());
        QTRY_COMPARE(surface->messageText(), CInitLanguage::text(told));
        advance(record->m_nStayTime + 1);
        QTRY_COMPARE(surface->messageText(), QString());
    }

    // The window closed by the operator and shown again by a later alarm: the failure text of
    // a camera of the alarm before is gone with that alarm's videos, and does not keep the
    // split at the windows it stood in.
    void failureTextGoesWithTheHiddenWindow()
    {
        m_dlg->show();
        CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", -114);
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        CVideoWnd *grid = m_dlg->grid();
        QSubWidget *failed = grid->GetSubWidget(grid->GetWndHandle(0));
        QVERIFY(!failed->messageText().isEmpty());
        m_dlg->hide();
        QCOMPARE(failed->messageText(), QString());
        linkOneWindow("D1003C03", "D1003C03", 0);
        m_dlg->pushOneAlarmVideo("D1003C03", 3, true);
        m_dlg->show();
        QCOMPARE(cameraIn(grid, 0), QString("D1003C03"));
        QCOMPARE(failed->messageText(), QString());
        QCOMPARE(grid->GetPage(0)->shownCount(), 1);
    }

    // With the window off, a linked camera that a live window of the operator's shows (on
    // either stream) is left to that window: the live video is neither taken over nor closed and
    // opened again when the alarm's stay ends, and the alarm's other cameras open as before.
    // A live window opened on the camera while the hidden window shows it keeps its video too.
    void hiddenWindowLeavesTheLiveWindowAlone_data()
    {
        QTest::addColumn<int>("liveStream");
        QTest::addColumn<bool>("liveFirst");
        QTest::newRow("live on the alarm's stream") << 1 << true;
        QTest::newRow("live on the other stream") << 2 << true;
        QTest::newRow("live opened during the alarm") << 1 << false;
        QTest::newRow("live opened during the alarm on the other stream") << 2 << false;
    }
    void hiddenWindowLeavesTheLiveWindowAlone()
    {
        QFETCH(int, liveStream);
        QFETCH(bool, liveFirst);
        QWidget live;
        live.resize(160, 120);
        void *hWnd = reinterpret_cast<void *>(live.winId());
        if (!liveFirst) {
            m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
            QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
        }
        CClient::instance()->onOpenVideo(hWnd, "D1001C01", liveStream, 1);
        const auto close = qScopeGuard([hWnd] { CClient::instance()->onCloseVideo(hWnd); });
        const auto liveStreams = [hWnd] {
            QList<int> handles;
            for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
                if (!s.playback && s.window == quintptr(hWnd))
                    handles << s.handle;
            return handles;
        };
        const QList<int> before = liveStreams();
        QCOMPARE(before.size(), 1);
        QStringList told;
        connect(CClient::instance(), &CClient::videoException, this, [&told, hWnd](void *w, const QString &text) {
            if (w == hWnd && !text.isEmpty())
                told << text;
        });
        CorsettControl::clearCalls();
        if (liveFirst)
            m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        QVERIFY(m_dlg->isHidden());
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString("D1001C03"));
        // The camera left to the live window still turns to the alarm's preset.
        if (liveFirst)
            QCOMPARE(presetCalls(), (QStringList{"D1001C01:14:3", "D1001C03:14:255"}));
        QCoreApplication::processEvents();
        QCOMPARE(liveStreams(), before);
        advance(50); // every stay is over
        QCoreApplication::processEvents();
        QCOMPARE(cameraIn(m_dlg->grid(), 1), QString());
        QCOMPARE(liveStreams(), before);
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_ConnectRealPlay_V2"))
            QVERIFY2(!c.args.join(' ').contains("D1001C01"), qPrintable(c.args.join(' ')));
        QCOMPARE(told, QStringList());
        disconnect(CClient::instance(), &CClient::videoException, this, nullptr);
    }

    void sameChannelRestartsItsStay()
    {
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        advance(40);
        CorsettControl::clearCalls();
        m_dlg->pushOneAlarmVideo("D1001C01", 3, true);
        // Window 1's stay of 10 s is over: it opens again; window 0 only restarts its stay.
        const auto opens = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
        QCOMPARE(opens.size(), 1);
        QVERIFY(opens[0].args.join(' ').contains("D1001C03") || cameraIn(m_dlg->grid(), 1) == "D1001C03");
        advance(40);
        QCOMPARE(cameraIn(m_dlg->grid(), 0), QString("D1001C01"));
    }
};

QTEST_MAIN(TestAlarmLinkVideo)
#include "tst_alarmlinkvideo.moc"
