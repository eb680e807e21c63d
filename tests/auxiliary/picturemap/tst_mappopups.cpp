// The alarm video pop-up and the camera pop-up with PTZ against the SDK stand-in: placement by
// number, the close countdown on the process clock, the stream each opens with, and what every
// PTZ control of the camera pop-up sends.
#include "cclient.h"
#include "cclientprivate.h"
#include "ccruisecfgdlg.h"
#include "cdevicemanager.h"
#include "cdisplaybox.h"
#include "cdisplay.h"
#include "cemapdisplay.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "clock.h"
#include "cmytoolbutton.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cptzctrlpanel.h"
#include "cptzextendpanel.h"
#include "cvideownd.h"
#include "clistwidget.h"
#include "fancymessagebox.h"
#include "modalseam.h"
#include "ctitlebar.h"
#include "helper_livefixture.h"

#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QLabel>
#include <QScreen>
#include <QScopeGuard>
#include <QSlider>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kCamera = QStringLiteral("D1001C01");
const QString kOther = QStringLiteral("D1002C02");
const QString kDoor = QStringLiteral("D1001C02"); // no cruises

// The PTZ calls that reached the SDK: "channel code p1 p2 p3 stop".
QStringList ptzCalls()
{
    QStringList out;
    for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_PtzControl")))
        out << c.args.join(QLatin1Char(' '));
    return out;
}

void mouse(QWidget *w, QTest::MouseAction action, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseEvent(action, w, button, {}, QPoint(4, 4));
}

} // namespace

class TestMapPopups : public QObject
{
    Q_OBJECT
    LiveFixture m_live;
    platform::ManualClock m_clock;

    // One look of the pop-up's countdown at the clock.
    static void poll(CDisplay &popup)
    {
        if (!popup.closePending())
            return;
        QTimerEvent tick(popup.closeTimerId());
        QCoreApplication::sendEvent(&popup, &tick);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_live.setUp());
        CClient::instance()->updateDeviceInfo();
        platform::setClock(&m_clock);
    }
    void cleanupTestCase()
    {
        platform::setClock(nullptr);
        m_live.tearDown();
    }
    void init()
    {
        CorsettControl::clearCalls();
        CGlobalRegistry::instance()->m_ptzSpeed = 5;
        CClient::instance()->localSettings().UseAccessory = false;
    }

    void speedSliderShowsTheSpeedInUse_data();
    void speedSliderShowsTheSpeedInUse();
    void placement_data();
    void placement();
    void alarmStream_data();
    void alarmStream();
    void failedOpenIsToldOnThePopup();
    void offlineDeviceIsToldWhileThePopupWaits_data();
    void offlineDeviceIsToldWhileThePopupWaits();
    void streamReportsActOnTheStreamTheyName();
    void anotherCameraAfterARefusedStop_data();
    void anotherCameraAfterARefusedStop();
    void countdown();
    void countdownOfEarlierVideo();
    void closeButton();
    void refusedStopKeepsThePopupPlaying();
    void refusedStopAtTheCountdownsEndIsToldOnce();
    void refusedCloseStaysInSight_data();
    void refusedCloseStaysInSight();
    void cameraPopupOpens_data();
    void cameraPopupOpens();
    void cameraPopupBesideTheOtherStream_data();
    void cameraPopupBesideTheOtherStream();
    void ptzControls_data();
    void ptzControls();
    void ptzWithoutVideo();
    void ptzOnACameraWaitingForItsDeviceSaysWhy();
    void cruiseListFollowsTheCamera();
    void liveAndPopupListsStayApart_data();
    void liveAndPopupListsStayApart();
    void refusedOpenLeavesThePlayingVideoClear_data();
    void refusedOpenLeavesThePlayingVideoClear();
    void heldDirectionReleasedAfterTheVideoClosed();
    void popupsBackWithTheLink_data();
    void popupsBackWithTheLink();
    void popupGoneWhileItsDeviceIsAway_data();
    void popupGoneWhileItsDeviceIsAway();
    void openingAndClosingLeavesNoRecord_data();
    void openingAndClosingLeavesNoRecord();
};

void TestMapPopups::placement_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("pos");
    const QRect wide(0, 0, 1920, 1080);
    QTest::newRow("1920: 0") << wide << 0 << QPoint(0, 1);
    QTest::newRow("1920: 3") << wide << 3 << QPoint(1200, 1);
    QTest::newRow("1920: 4") << wide << 4 << QPoint(0, 301);
    QTest::newRow("1920: 9") << wide << 9 << QPoint(400, 601);
    QTest::newRow("second screen of 1280: 3") << QRect(1920, 200, 1280, 1024) << 3 << QPoint(1920, 301);
    QTest::newRow("rows below the screen") << QRect(0, 0, 800, 600) << 7 << QPoint(400, 901);
    QTest::newRow("narrower than a cell: one column") << QRect(0, 0, 320, 240) << 2 << QPoint(0, 601);
    QTest::newRow("no screen") << QRect() << 1 << QPoint(0, 301);
}

void TestMapPopups::placement()
{
    QFETCH(QRect, screen);
    QFETCH(int, index);
    QFETCH(QPoint, pos);
    QCOMPARE(CDisplay::cellPosition(index, screen), pos);
}

void TestMapPopups::alarmStream_data()
{
    QTest::addColumn<bool>("accessory");
    QTest::addColumn<int>("stream");
    QTest::newRow("main stream") << false << 1;
    QTest::newRow("sub stream") << true << 2;
}

void TestMapPopups::alarmStream()
{
    QFETCH(bool, accessory);
    QFETCH(int, stream);
    CClient::instance()->localSettings().UseAccessory = accessory;
    QWidget owner;
    CDisplay popup(1, &owner);
    QCOMPARE(popup.size(), QSize(400, 300));
    QCOMPARE(popup.pos(), CDisplay::cellPosition(1, owner.screen()->geometry()));
    QVERIFY(popup.isIdle());
    popup.openVideo(kCamera);
    QVERIFY(popup.isVisible());
    QVERIFY(popup.isChannel(kCamera));
    QVERIFY(!popup.isChannel(kCamera.toLower()));
    QCOMPARE(popup.windowTitle(), QStringLiteral("Bus 101:Front"));
    const QList<CorsettControl::Call> opens = CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2"));
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens[0].args.at(0), kCamera);
    QCOMPARE(opens[0].args.at(1).toInt(), stream);
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle());
    QCOMPARE(record->m_strChannelId, kCamera);
    QCOMPARE(record->m_nStream, stream);
    QCOMPARE(record->m_nOpenType, 2);
    popup.onClosed();
    QVERIFY(popup.isIdle());
    QVERIFY(popup.isVisible());
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
}

// A camera that does not open says why in the pop-up, as a live window does; one that opens
// afterwards shows its picture only.
void TestMapPopups::failedOpenIsToldOnThePopup()
{
    QWidget owner;
    CDisplay popup(2, &owner);
    popup.openVideo(QStringLiteral("D2003C01")); // its device is offline
    QVERIFY(popup.notice()->isVisibleTo(&popup));
    QCOMPARE(popup.notice()->text(),
             CInitLanguage::instance()->translate(QStringLiteral("Tip.DeviceOffLine.")) + QStringLiteral(" (-114)"));
    popup.openVideo(kCamera);
    QVERIFY(!popup.notice()->isVisibleTo(&popup));
    popup.onClosed();
}

// The camera's device goes offline: the pop-up says so while it waits, as a live window does,
// and plays the camera again, without the text, when the device is back. The alarm pop-up and
// the camera pop-up with PTZ alike.
// Also where the video area's native window is made anew between the pop-up's making and the
// open (as the running program's can be): the texts of the window the video is opened in.
void TestMapPopups::offlineDeviceIsToldWhileThePopupWaits_data()
{
    QTest::addColumn<bool>("camera"); // the camera pop-up with PTZ, else the alarm pop-up
    QTest::addColumn<bool>("madeAnew");
    QTest::newRow("alarm pop-up, the window it was made with") << false << false;
    QTest::newRow("alarm pop-up, its window made anew before the open") << false << true;
    QTest::newRow("camera pop-up, the window it was made with") << true << false;
    QTest::newRow("camera pop-up, its window made anew before the open") << true << true;
}

void TestMapPopups::offlineDeviceIsToldWhileThePopupWaits()
{
    QFETCH(bool, camera);
    QFETCH(bool, madeAnew);
    auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true); });
    QWidget owner;
    CDisplay alarmPopup(3, &owner);
    CEMapDisplay cameraPopup(&owner);
    QWidget *popup = camera ? static_cast<QWidget *>(&cameraPopup) : &alarmPopup;
    QWidget *area = camera ? static_cast<QWidget *>(cameraPopup.m_videoWnd) : alarmPopup.videoArea();
    QLabel *notice = camera ? static_cast<QLabel *>(cameraPopup.m_notice) : alarmPopup.notice();
    const auto video = [area] { return reinterpret_cast<void *>(area->winId()); };
    if (madeAnew) {
        // The native window destroyed and made again, as the platform does it. The widget's
        // protected calls are named through a derived class and made on the widget itself (it is
        // no Native: a cast to one would be undefined).
        struct Native : QWidget
        {
            static void remake(QWidget *w)
            {
                // A native window destroyed hides its widget; the platform's new one does not.
                const bool hidden = w->isHidden();
                (w->*(&Native::destroy))(true, false);
                (w->*(&Native::create))(0, true, true);
                w->setHidden(hidden);
            }
        };
        void *made = video();
        Native::remake(area);
        QVERIFY(video() != made);
    }
    if (camera)
        cameraPopup.openVideo(kOther);
    else
        alarmPopup.openVideo(kOther);
    QCOMPARE(LiveFixture::channelIn(video()), kOther);
    QVERIFY(!notice->isVisibleTo(popup));
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(video());
    QTRY_VERIFY(record->isOfflineWatching());
    m_clock.advance(2000); // one step of the offline watch
    QTRY_VERIFY(notice->isVisibleTo(popup));
    // The open's own "Request channel" may still stand on a slow machine: the wait's text follows.
    QTRY_COMPARE(notice->text(), CInitLanguage::instance()->translate(QStringLiteral("Device offline, waiting start up")));
    if (!camera)
        QVERIFY(alarmPopup.isChannel(kOther));
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
    QTRY_COMPARE(LiveFixture::channelIn(video()), kOther);
    QTRY_VERIFY(!notice->isVisibleTo(popup));
    if (camera)
        cameraPopup.onClosed();
    else
        alarmPopup.onClosed();
    QCOMPARE(LiveFixture::channelIn(video()), QString());
}

// A pop-up given another alarm's camera: a failure reported late for the stream it played
// before leaves the new camera's picture alone; a failure of the stream it plays now is told.
void TestMapPopups::streamReportsActOnTheStreamTheyName()
{
    const QString version = CClient::instance()->m_serverVersion;
    QWidget owner;
    CDisplay popup(0, &owner);
    popup.openVideo(kCamera);
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle());
    QTRY_COMPARE(record->m_nState, 1);
    const int earlier = record->m_nPlayHandle;
    popup.openVideo(kOther);
    QTRY_COMPARE(record->m_nState, 1);
    const int now = record->m_nPlayHandle;
    QVERIFY(now != earlier);
    // The open's own states ("Request channel" and on) come before the failure told below.
    const auto opened = [](int handle) {
        for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
            if (s.handle == handle)
                return s.state == P_CLIENT_STREAM_OPENED;
        return false;
    };
    QTRY_VERIFY(opened(now));
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kOther);
    // Each report is followed by a marker on the same way: once the marker is seen, so is it.
    auto report = [](int state, int handle) {
        static int markers = 0;
        const QString marker = QStringLiteral("20190520-%1").arg(++markers);
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, state, QByteArray(), handle, QByteArray());
        CorsettControl::pushMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, marker.toLatin1());
        QTRY_COMPARE(CClient::instance()->m_serverVersion, marker);
    };
    report(-114, earlier);
    QVERIFY(!popup.notice()->isVisibleTo(&popup));
    QVERIFY(popup.isChannel(kOther));
    report(-114, now);
    QVERIFY(popup.notice()->isVisibleTo(&popup));
    QCOMPARE(popup.notice()->text(), CInitLanguage::instance()->translate(QStringLiteral("Tip.DeviceOffLine.")));
    popup.onClosed();
    CClient::instance()->m_serverVersion = version;
}

void TestMapPopups::anotherCameraAfterARefusedStop_data()
{
    QTest::addColumn<bool>("camera"); // the camera pop-up with PTZ, else the alarm pop-up
    QTest::addColumn<QString>("next");
    QTest::newRow("alarm pop-up, another alarm's camera") << false << kOther;
    QTest::newRow("camera pop-up, another camera") << true << kOther;
    QTest::newRow("camera pop-up, an alarm input") << true << QStringLiteral("D1001A1");
}

// A pop-up given another camera while the SDK refuses to stop the one it plays: it still names
// and plays the first camera (whose alarm's end, or a close, ends it).
void TestMapPopups::anotherCameraAfterARefusedStop()
{
    QFETCH(bool, camera);
    QFETCH(QString, next);
    QWidget owner;
    CDisplay alarmPopup(0, &owner);
    CEMapDisplay cameraPopup(&owner);
    CDialogTitle *title = camera ? cameraPopup.m_titleBar : alarmPopup.titleBar();
    void *video = camera ? cameraPopup.videoHandle() : alarmPopup.videoHandle();
    const auto open = [&](const QString &id) {
        if (camera)
            cameraPopup.openVideo(id);
        else
            alarmPopup.openVideo(id);
    };
    open(kCamera);
    QTRY_COMPARE(CGlobalRegistry::instance()->getPlayWndInfo(video)->m_nState, 1);
    const QString first = title->title();
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    open(next);
    QCOMPARE(LiveFixture::channelIn(video), kCamera);
    QCOMPARE(title->title(), first);
    if (!camera) {
        QVERIFY(alarmPopup.isChannel(kCamera));
        QVERIFY(!alarmPopup.isChannel(next));
        alarmPopup.onClosed();
    } else {
        cameraPopup.onClosed();
    }
    QCOMPARE(LiveFixture::channelIn(video), QString());
}

void TestMapPopups::countdown()
{
    QWidget owner;
    CDisplay popup(0, &owner);
    popup.setPollInterval(5);
    popup.openVideo(kCamera);
    // Another channel's end leaves the video alone.
    popup.onAlarmStop(kOther);
    QVERIFY(!popup.closePending());
    popup.onAlarmStop(kCamera);
    QVERIFY(popup.closePending());
    m_clock.advance(5000);
    poll(popup);
    // A second end 5 s later does not start the countdown again.
    popup.onAlarmStop(kCamera);
    m_clock.advance(14999);
    poll(popup);
    QVERIFY(popup.isPlaying());
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kCamera);
    m_clock.advance(1);
    QTRY_VERIFY(popup.isIdle());
    QVERIFY(!popup.closePending());
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
    // Closed, not hidden.
    QVERIFY(popup.isVisible());
}

void TestMapPopups::countdownOfEarlierVideo()
{
    QWidget owner;
    CDisplay popup(0, &owner);
    popup.setPollInterval(5);
    popup.openVideo(kCamera);
    popup.onAlarmStop(kCamera);
    m_clock.advance(10000);
    poll(popup);
    // A new alarm's video in the same pop-up is not closed by the earlier countdown.
    popup.openVideo(kOther);
    QVERIFY(!popup.closePending());
    m_clock.advance(30000);
    poll(popup);
    QVERIFY(popup.isChannel(kOther));
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kOther);
    // Its own alarm end counts its own 20 s.
    popup.onAlarmStop(kOther);
    m_clock.advance(19999);
    poll(popup);
    QVERIFY(popup.isPlaying());
    m_clock.advance(1);
    QTRY_VERIFY(popup.isIdle());
}

void TestMapPopups::closeButton()
{
    QWidget owner;
    CDisplay popup(0, &owner);
    popup.setPollInterval(5);
    popup.openVideo(kCamera);
    popup.onAlarmStop(kCamera);
    popup.titleBar()->closeButton()->click();
    QVERIFY(!popup.isVisible());
    QVERIFY(popup.isIdle());
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
    // The pending countdown ends on an idle pop-up: it only closes an empty window.
    m_clock.advance(20000);
    QTRY_VERIFY(!popup.closePending());
    QVERIFY(!popup.isVisible());
    QVERIFY(popup.isIdle());
}

void TestMapPopups::refusedStopKeepsThePopupPlaying()
{
    QWidget owner;
    CDisplay popup(0, &owner);
    popup.setPollInterval(5);
    popup.openVideo(kCamera);
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle());
    QTRY_COMPARE(record->m_nState, 1);
    // The SDK refuses the stop: the stream still plays, so the pop-up is not free for another
    // alarm's video.
    CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    popup.onClosed();
    QVERIFY(popup.isPlaying());
    QVERIFY(!popup.isIdle());
    QVERIFY(popup.isChannel(kCamera));
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kCamera);
    // The end of its alarm closes it again, and then it is free.
    popup.onAlarmStop(kCamera);
    m_clock.advance(20000);
    poll(popup);
    QTRY_VERIFY(popup.isIdle());
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
}

// The countdown's end that the SDK refuses is told on the notice line, once while it lasts, and
// never in a box: the countdown after each alarm of the camera closes it again by itself. Once
// the SDK lets go, the pop-up is free.
void TestMapPopups::refusedStopAtTheCountdownsEndIsToldOnce()
{
    QWidget owner;
    CDisplay popup(0, &owner);
    popup.setPollInterval(5);
    popup.openVideo(kCamera);
    QTRY_COMPARE(CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle())->m_nState, 1);
    ModalSeam::clearRequests();
    FancyMessageBox *notice = FancyMessageBox::instance();
    const QString told = CInitLanguage::text("Tip.Video not stopped");
    for (int alarmEnd = 0; alarmEnd < 2; ++alarmEnd) {
        notice->setText(QString());
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        popup.onAlarmStop(kCamera);
        m_clock.advance(20000);
        poll(popup);
        QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), 1);
        QVERIFY(popup.isPlaying());
        QVERIFY(popup.isVisible());
        QCOMPARE(notice->text().contains(told), alarmEnd == 0);
    }
    QVERIFY(ModalSeam::requests().isEmpty());
    popup.onAlarmStop(kCamera);
    m_clock.advance(20000);
    poll(popup);
    QVERIFY(popup.isIdle());
}

void TestMapPopups::refusedCloseStaysInSight_data()
{
    QTest::addColumn<bool>("camera"); // the camera pop-up with PTZ, else the alarm pop-up
    QTest::addColumn<bool>("refused");
    QTest::newRow("alarm pop-up, stopped") << false << false;
    QTest::newRow("alarm pop-up, stop refused") << false << true;
    QTest::newRow("camera pop-up, stopped") << true << false;
    QTest::newRow("camera pop-up, stop refused") << true << true;
}

void TestMapPopups::refusedCloseStaysInSight()
{
    QFETCH(bool, camera);
    QFETCH(bool, refused);
    QWidget owner;
    std::unique_ptr<QWidget> popup;
    CDialogTitle *title = nullptr;
    void *video = nullptr;
    if (camera) {
        auto *p = new CEMapDisplay(&owner);
        popup.reset(p);
        p->openVideo(kCamera);
        title = p->m_titleBar;
        video = p->videoHandle();
    } else {
        auto *p = new CDisplay(0, &owner);
        popup.reset(p);
        p->openVideo(kCamera);
        title = p->titleBar();
        video = p->videoHandle();
    }
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
    QTRY_COMPARE(LiveFixture::channelIn(video), kCamera);
    if (refused)
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
    // The close mark, clicked where it shows.
    QToolButton *close = title->closeButton();
    QVERIFY(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    // A camera that still plays is not hidden away where nobody can close it.
    QCOMPARE(popup->isVisible(), refused);
    QCOMPARE(LiveFixture::channelIn(video), refused ? kCamera : QString());
    if (!refused)
        return;
    // Closed again once the SDK lets go of it.
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QVERIFY(!popup->isVisible());
    QCOMPARE(LiveFixture::channelIn(video), QString());
}

void TestMapPopups::cameraPopupOpens_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("opens");
    QTest::newRow("camera") << kCamera << "Bus 101:Front" << true;
    QTest::newRow("alarm input") << "D1001A1" << "Bus 101:Door open" << false;
    QTest::newRow("unknown") << "NOSUCH" << "NOSUCH" << false;
}

void TestMapPopups::cameraPopupOpens()
{
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(bool, opens);
    QWidget owner;
    CEMapDisplay popup(&owner);
    QVERIFY(popup.isWindow());
    QCOMPARE(popup.m_ptzPanel->width(), 200);
    QCOMPARE(popup.m_extenWidget->m_lbPreset->text(), QStringLiteral("PtzControl.Preset"));
    popup.openVideo(id);
    QCOMPARE(popup.windowTitle(), title);
    QVERIFY(!popup.isVisible());
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle());
    QCOMPARE(record->m_strChannelId, opens ? id : QString());
    if (opens) {
        QCOMPARE(record->m_nStream, 1);
        QCOMPARE(record->m_nOpenType, 1);
    }
    popup.onClosed();
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
}

// The camera pop-up opens its camera on the main stream while a live window shows it on the sub
// stream, or the other way round: the channel shows one stream, and the window opened first
// plays again on it as it did (the live window records on, the pop-up shows its camera).
void TestMapPopups::cameraPopupBesideTheOtherStream_data()
{
    QTest::addColumn<bool>("popupFirst");
    QTest::newRow("pop-up opened beside a live window that records") << false;
    QTest::newRow("live window on the sub stream beside the pop-up") << true;
}

void TestMapPopups::cameraPopupBesideTheOtherStream()
{
    QFETCH(bool, popupFirst);
    CClient *client = CClient::instance();
    QTemporaryDir records;
    client->localSettings().RecordPath = records.path();
    QWidget owner;
    CEMapDisplay popup(&owner);
    QWidget liveWindow;
    liveWindow.resize(160, 120);
    void *live = reinterpret_cast<void *>(liveWindow.winId());
    const auto close = qScopeGuard([&] {
        client->onStopLocalRecord(live);
        client->onCloseVideo(live);
        popup.onClosed();
    });
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (popupFirst) {
        popup.openVideo(kCamera);
        client->onOpenVideo(live, kCamera, 2, 1, QString());
    } else {
        client->onOpenVideo(live, kCamera, 2, 1, QString());
        CPlayWndInfo *liveRecord = registry->getPlayWndInfo(live);
        QTRY_VERIFY(LiveFixture::framesFlowIn(live));
        client->onStartLocalRecord(live);
        QVERIFY(liveRecord->m_bRecording);
        popup.openVideo(kCamera);
        QVERIFY(liveRecord->m_bRecording);
    }
    const int stream = popupFirst ? 2 : 1;
    CPlayWndInfo *popupRecord = registry->getPlayWndInfo(popup.videoHandle());
    CPlayWndInfo *liveRecord = registry->getPlayWndInfo(live);
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kCamera);
    QCOMPARE(LiveFixture::channelIn(live), kCamera);
    QCOMPARE(popupRecord->m_nStream, stream);
    QCOMPARE(liveRecord->m_nStream, stream);
    QCOMPARE(popupRecord->m_nOpenType, 1);
    QCOMPARE(liveRecord->m_nOpenType, 1);
}

void TestMapPopups::ptzControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("action"); // 0 press, 1 release, 2 press and release, 3 right click
    QTest::addColumn<QStringList>("sent"); // code p1 p2 p3 stop
    QTest::newRow("zoom in held") << "zoomAdd" << 0 << QStringList{"8 0 0 0 0"};
    QTest::newRow("zoom in let go") << "zoomAdd" << 2 << QStringList{"8 0 0 0 0", "8 0 0 0 1"};
    QTest::newRow("focus far") << "focusReduce" << 2 << QStringList{"12 0 0 0 0", "12 0 0 0 1"};
    QTest::newRow("pad up at speed 5") << "up" << 2 << QStringList{"0 5 0 0 0", "0 5 0 0 1"};
    QTest::newRow("preset goto: release only, row 4") << "goto" << 2 << QStringList{"14 4 0 0 0"};
    QTest::newRow("preset set") << "set" << 2 << QStringList{"15 4 0 0 0"};
    QTest::newRow("preset delete pressed only") << "delete" << 0 << QStringList{};
    QTest::newRow("preset right click") << "goto" << 3 << QStringList{};
    QTest::newRow("cruise start, second cruise") << "tourStart" << 2 << QStringList{"17 1 0 0 0"};
    QTest::newRow("cruise stop") << "tourStop" << 2 << QStringList{"18 0 0 0 1"};
    QTest::newRow("auto pan on") << "line" << 2 << QStringList{"22 1 0 0 0"};
    QTest::newRow("auto pan off") << "lineStop" << 2 << QStringList{"22 0 0 0 0"};
}

void TestMapPopups::ptzControls()
{
    QFETCH(QString, control);
    QFETCH(int, action);
    QFETCH(QStringList, sent);
    // The camera holds a second cruise (id 1) besides its own first one.
    CClient::instance()->ptzCommand(kCamera, 19, 1, 3, 5);
    auto dropSecond = qScopeGuard([] { CClient::instance()->ptzCommand(kCamera, 21, 1, 0, 0); });
    QWidget owner;
    CEMapDisplay popup(&owner);
    popup.openVideo(kCamera);
    QCOMPARE(popup.m_extenWidget->m_cmbTour->count(), 2);
    popup.m_extenWidget->m_cmbPreset->setCurrentIndex(3);
    popup.m_extenWidget->m_cmbTour->setCurrentIndex(1);
    CPtzCtrlPanel *ptz = popup.m_ptzControls;
    CPTZExtendPanel *ext = popup.m_extenWidget;
    const QMap<QString, QAbstractButton *> controls{
        {"zoomAdd", ptz->zoomAdd()}, {"focusReduce", ptz->focusReduce()}, {"up", ptz->pad()->sector(0)},
        {"goto", ext->m_btnPresetGoto}, {"set", ext->m_btnPresetAdd}, {"delete", ext->m_btnPresetDel},
        {"tourStart", ext->m_btnTourStart}, {"tourStop", ext->m_btnTourStop},
        {"line", ext->m_btnLine}, {"lineStop", ext->m_btnLineStop}};
    QAbstractButton *button = controls.value(control);
    QVERIFY(button);
    CorsettControl::clearCalls();
    if (action == 0 || action == 2)
        mouse(button, QTest::MousePress);
    if (action == 1 || action == 2)
        mouse(button, QTest::MouseRelease);
    if (action == 3)
        QTest::mouseClick(button, Qt::RightButton, {}, QPoint(4, 4));
    QStringList expected;
    for (const QString &s : sent)
        expected << kCamera + QLatin1Char(' ') + s;
    QCOMPARE(ptzCalls(), expected);
    popup.onClosed();
}

// The pop-up, reused for camera after camera, lists the cruises of the camera it shows: a
// camera without cruises lists none, and its cruise start sends nothing.
void TestMapPopups::cruiseListFollowsTheCamera()
{
    QWidget owner;
    CEMapDisplay popup(&owner);
    QComboBox *tours = popup.m_extenWidget->m_cmbTour;
    popup.openVideo(kCamera);
    QCOMPARE(tours->count(), 1);
    QCOMPARE(tours->itemText(0), QStringLiteral("1"));
    popup.openVideo(kDoor);
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kDoor);
    QCOMPARE(tours->count(), 0);
    CorsettControl::clearCalls();
    popup.onTourStart();
    QVERIFY(ptzCalls().isEmpty());
    popup.openVideo(kCamera);
    QCOMPARE(tours->count(), 1);
    popup.onClosed();
}

void TestMapPopups::liveAndPopupListsStayApart_data()
{
    QTest::addColumn<QString>("liveCamera");
    QTest::addColumn<QString>("popupCamera");
    QTest::newRow("live without cruises, pop-up with") << kDoor << kCamera;
    QTest::newRow("live with cruises, pop-up without") << kCamera << kDoor;
}

// The live view and the map pop-up show two cameras: each panel lists and starts its own
// camera's cruises, and the live panel's cruise editor shows the live camera's, whichever
// camera's lists were fetched last.
void TestMapPopups::liveAndPopupListsStayApart()
{
    QFETCH(QString, liveCamera);
    QFETCH(QString, popupCamera);
    CDisplayBox box;
    CVideoWnd *grid = box.videoWnd();
    void *live = grid->GetWndHandle(0);
    CClient::instance()->onOpenVideo(live, liveCamera, 1, 1, QString());
    grid->SetActiveWnd(0, false);
    box.onActiveWnd(live);
    QWidget owner;
    CEMapDisplay popup(&owner);
    popup.openVideo(popupCamera);
    const auto closeBoth = qScopeGuard([&] {
        popup.onClosed();
        CClient::instance()->onCloseVideo(live);
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    });
    QCOMPARE(LiveFixture::channelIn(live), liveCamera);
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), popupCamera);

    CPTZExtendPanel *livePanel = box.ptzExtendPanel();
    const int liveCruises = liveCamera == kCamera ? 1 : 0;
    QCOMPARE(livePanel->m_cmbTour->count(), liveCruises);
    QCOMPARE(popup.m_extenWidget->m_cmbTour->count(), 1 - liveCruises);
    // Start on both panels: only the camera that holds the cruise is sent it.
    CorsettControl::clearCalls();
    livePanel->m_btnTourStart->click();
    popup.m_extenWidget->m_btnTourStart->click();
    QCOMPARE(ptzCalls(), QStringList{kCamera + " 17 0 0 0 0"});

    // The live panel's editor lists the live camera's cruises (the add row besides).
    int rows = -1;
    ModalSeam::setAnswerer([&](const ModalRequest &r) {
        if (auto *dlg = livePanel->findChild<CCruiseCfgDlg *>())
            rows = dlg->m_cruiseList->topLevelItemCount() - 1;
        return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    });
    livePanel->m_btnConfig->click();
    QCOMPARE(rows, liveCruises);
    QCOMPARE(popup.m_extenWidget->m_cmbTour->count(), 1 - liveCruises);
}

void TestMapPopups::refusedOpenLeavesThePlayingVideoClear_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("pop-up playing another alarm's camera") << true;
    QTest::newRow("idle pop-up") << false;
}

// Another alarm's camera that cannot be opened (the right check gets no answer): a pop-up that
// still plays its video keeps it clear of the failure's text, which goes to the notice line;
// an idle pop-up says it on its window.
void TestMapPopups::refusedOpenLeavesThePlayingVideoClear()
{
    QFETCH(bool, playing);
    QWidget owner;
    CDisplay popup(1, &owner);
    if (playing) {
        popup.openVideo(kCamera);
        QTRY_COMPARE(CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle())->m_nState, 1);
    }
    const QString title = popup.titleBar()->title();
    FancyMessageBox::instance()->setText(QString());
    CorsettControl::scriptResult("P_Client_CheckDeviceRight", P_CLIENT_ERR_NO_CONNECT);
    popup.openVideo(kOther);
    QCoreApplication::processEvents();
    QCOMPARE(popup.notice()->isVisibleTo(&popup), !playing);
    if (playing) {
        QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kCamera);
        QCOMPARE(popup.titleBar()->title(), title);
        const QString told = FancyMessageBox::instance()->text();
        QVERIFY2(told.contains(CDeviceManager::getChannelFullName(kOther)) && told.contains("-601"), qPrintable(told));
    } else {
        QVERIFY2(popup.notice()->text().contains("-601"), qPrintable(popup.notice()->text()));
    }
    popup.onClosed();
}

void TestMapPopups::ptzWithoutVideo()
{
    QWidget owner;
    CEMapDisplay popup(&owner);
    // The speed is stored for every later direction command and sent to no camera.
    popup.m_ptzControls->speedSlider()->setValue(8);
    QCOMPARE(CGlobalRegistry::instance()->m_ptzSpeed, 8);
    QCOMPARE(popup.m_ptzControls->speedLabel()->text(), QStringLiteral("8"));
    QVERIFY(ptzCalls().isEmpty());
    // Nothing plays in the window: PTZ input is dropped.
    mouse(popup.m_ptzControls->pad()->sector(2), QTest::MousePress);
    QVERIFY(ptzCalls().isEmpty());
    // With a camera, the pad sends at the stored speed.
    popup.openVideo(kCamera);
    mouse(popup.m_ptzControls->pad()->sector(2), QTest::MousePress);
    QCOMPARE(ptzCalls(), (QStringList{kCamera + " 3 8 0 0 0"}));
    // Opened on an alarm input (titled so, no video): the camera before takes no more PTZ input.
    popup.openVideo(QStringLiteral("D1001A1"));
    QCOMPARE(popup.windowTitle(), QStringLiteral("Bus 101:Door open"));
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
    CorsettControl::clearCalls();
    mouse(popup.m_ptzControls->pad()->sector(2), QTest::MousePress);
    QVERIFY(ptzCalls().isEmpty());
    // A new pop-up's slider shows the speed its commands use.
    CEMapDisplay second(&owner);
    QCOMPARE(second.m_ptzControls->speedSlider()->value(), 8);
    QCOMPARE(CGlobalRegistry::instance()->m_ptzSpeed, 8);
    popup.onClosed();
}

// The camera's device goes offline while the pop-up shows it: a PTZ press moves nothing and
// says why, as in a live window.
void TestMapPopups::ptzOnACameraWaitingForItsDeviceSaysWhy()
{
    auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true); });
    QWidget owner;
    CEMapDisplay popup(&owner);
    popup.openVideo(kOther);
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), kOther);
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(popup.videoHandle());
    QTRY_VERIFY(record->isOfflineWatching());
    FancyMessageBox::instance()->setText(QString());
    CorsettControl::clearCalls();
    mouse(popup.m_ptzControls->pad()->sector(2), QTest::MousePress);
    QVERIFY(ptzCalls().isEmpty());
    QString told = CInitLanguage::text("Tip.Window waits for its device: %s");
    told.replace("%s", CDeviceManager::getChannelFullName(kOther));
    QCOMPARE(FancyMessageBox::instance()->text(), told);
    mouse(popup.m_ptzControls->pad()->sector(2), QTest::MouseRelease);
    popup.onClosed();
}

// The pop-up's speed slider shows the speed its camera moves at, wherever the operator set it:
// in the live view's PTZ panel before the pop-up was made, while it stood hidden, or while both
// show; and a change in the pop-up shows in the live panel.
void TestMapPopups::speedSliderShowsTheSpeedInUse_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("before the pop-up was made") << "before";
    QTest::newRow("while the pop-up was hidden") << "hidden";
    QTest::newRow("while both show") << "shown";
}

void TestMapPopups::speedSliderShowsTheSpeedInUse()
{
    QFETCH(QString, when);
    QWidget owner;
    CDisplayBox box;
    CPtzCtrlPanel live;
    connect(&live, &CPtzCtrlPanel::ptzContral, &box, &CDisplayBox::onPTZCommand);
    std::unique_ptr<CEMapDisplay> popup;
    if (when != "before")
        popup.reset(new CEMapDisplay(&owner));
    if (when == "shown")
        popup->show();
    live.speedSlider()->setValue(8);
    QCOMPARE(CGlobalRegistry::instance()->m_ptzSpeed, 8);
    if (!popup)
        popup.reset(new CEMapDisplay(&owner));
    popup->show();
    QCOMPARE(popup->m_ptzControls->speedSlider()->value(), 8);
    QCOMPARE(popup->m_ptzControls->speedLabel()->text(), QStringLiteral("8"));
    popup->openVideo(kCamera);
    CorsettControl::clearCalls();
    mouse(popup->m_ptzControls->pad()->sector(2), QTest::MousePress);
    QCOMPARE(ptzCalls(), (QStringList{kCamera + " 3 8 0 0 0"}));
    mouse(popup->m_ptzControls->pad()->sector(2), QTest::MouseRelease);
    popup->m_ptzControls->speedSlider()->setValue(2);
    QCOMPARE(CGlobalRegistry::instance()->m_ptzSpeed, 2);
    QCOMPARE(live.speedSlider()->value(), 2);
    QCOMPARE(live.speedLabel()->text(), QStringLiteral("2"));
    popup->onClosed();
}

// A direction held while the pop-up's video closes: the release still stops the camera the
// press moved.
void TestMapPopups::heldDirectionReleasedAfterTheVideoClosed()
{
    QWidget owner;
    CEMapDisplay popup(&owner);
    popup.openVideo(kCamera);
    QAbstractButton *up = popup.m_ptzControls->pad()->sector(0);
    CorsettControl::clearCalls();
    mouse(up, QTest::MousePress);
    CClient::instance()->onCloseVideo(popup.videoHandle());
    QCOMPARE(LiveFixture::channelIn(popup.videoHandle()), QString());
    mouse(up, QTest::MouseRelease);
    QCOMPARE(ptzCalls(), (QStringList{kCamera + " 0 5 0 0 0", kCamera + " 0 5 0 0 1"}));
}

QTEST_MAIN(TestMapPopups)

void TestMapPopups::popupsBackWithTheLink_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("gone"); // the pop-up is destroyed while the link is down
    QTest::newRow("alarm video pop-up") << false << false;
    QTest::newRow("camera pop-up") << true << false;
    QTest::newRow("alarm video pop-up gone meanwhile") << false << true;
    QTest::newRow("camera pop-up gone meanwhile") << true << true;
}

// The server link lost and back: a pop-up still open plays its camera again, which its alarm's
// end still closes, and its PTZ controls still drive.
void TestMapPopups::popupsBackWithTheLink()
{
    QFETCH(bool, camera);
    QFETCH(bool, gone);
    CClient *client = CClient::instance();
    client->clientPrivate()->setRestoreDelay(0);
    auto restore = qScopeGuard([client] {
        CorsettControl::setServerLink(true);
        client->clientPrivate()->setRestoreDelay(2000);
    });
    QWidget owner;
    auto *alarmPopup = new CDisplay(0, &owner);
    auto *cameraPopup = new CEMapDisplay(&owner);
    void *video = camera ? cameraPopup->videoHandle() : alarmPopup->videoHandle();
    if (camera)
        cameraPopup->openVideo(kCamera);
    else
        alarmPopup->openVideo(kCamera);
    QCOMPARE(LiveFixture::channelIn(video), kCamera);
    QSignalSpy status(client, &CClient::cmsServerStatus);
    CorsettControl::setServerLink(false);
    QTRY_COMPARE(status.size(), 1);
    QCOMPARE(LiveFixture::channelIn(video), QString());
    if (gone) {
        delete alarmPopup;
        delete cameraPopup;
    }
    CorsettControl::clearCalls();
    CorsettControl::setServerLink(true);
    QTRY_COMPARE(status.size(), 2);
    if (gone) {
        QTest::qWait(100);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).isEmpty());
        return;
    }
    QTRY_COMPARE(LiveFixture::channelIn(video), kCamera);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).size(), 1);
    if (camera) {
        cameraPopup->onCommanded(0, 1, 0);
        QVERIFY(!ptzCalls().isEmpty());
        QVERIFY(ptzCalls().first().startsWith(kCamera + QLatin1Char(' ')));
        cameraPopup->onCommanded(0, 1, 1);
        cameraPopup->onClosed();
    } else {
        alarmPopup->onAlarmStop(kCamera);
        m_clock.advance(CDisplay::CloseDelayMs + 1000);
        poll(*alarmPopup);
        QCOMPARE(LiveFixture::channelIn(video), QString());
        QVERIFY(alarmPopup->isIdle());
    }
}

void TestMapPopups::popupGoneWhileItsDeviceIsAway_data()
{
    QTest::addColumn<bool>("camera");
    QTest::newRow("alarm video pop-up") << false;
    QTest::newRow("camera pop-up") << true;
}

// A pop-up destroyed while its camera's device is offline: the device's return opens nothing,
// in a window that is gone.
void TestMapPopups::popupGoneWhileItsDeviceIsAway()
{
    QFETCH(bool, camera);
    auto online = qScopeGuard([] { CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true); });
    QWidget owner;
    std::unique_ptr<CDisplay> alarmPopup;
    std::unique_ptr<CEMapDisplay> cameraPopup;
    void *video = nullptr;
    if (camera) {
        cameraPopup.reset(new CEMapDisplay(&owner));
        video = cameraPopup->videoHandle();
        cameraPopup->openVideo(kOther);
    } else {
        alarmPopup.reset(new CDisplay(0, &owner));
        video = alarmPopup->videoHandle();
        alarmPopup->openVideo(kOther);
    }
    QCOMPARE(LiveFixture::channelIn(video), kOther);
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
    CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(video);
    QTRY_VERIFY(record->isOfflineWatching());
    m_clock.advance(2000); // one step of the offline watch
    alarmPopup.reset();
    cameraPopup.reset();
    CorsettControl::clearCalls();
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
    QTRY_VERIFY(CDeviceManager::getDevice(QStringLiteral("D1002"))->status() != 0);
    m_clock.advance(2000);
    QTest::qWait(200);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).isEmpty());
    QVERIFY(!CGlobalRegistry::instance()->m_liveWnds.contains(video));
}

namespace {
// Play-window records of live and pop-up windows the registry keeps.
int windowRecords()
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    return registry->m_liveWnds.size() + registry->m_popupWnds.size();
}
} // namespace

void TestMapPopups::openingAndClosingLeavesNoRecord_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("destroyed"); // each round's pop-up is destroyed, not closed
    QTest::newRow("alarm video pop-up closed") << false << false;
    QTest::newRow("camera pop-up closed") << true << false;
    QTest::newRow("alarm video pop-up destroyed") << false << true;
    QTest::newRow("camera pop-up destroyed") << true << true;
}

// A program running for weeks opens and closes pop-ups without end: a closed or destroyed
// pop-up leaves no play-window record behind, and a closed one plays again at the next open.
void TestMapPopups::openingAndClosingLeavesNoRecord()
{
    QFETCH(bool, camera);
    QFETCH(bool, destroyed);
    QWidget owner;
    std::unique_ptr<CDisplay> alarmPopup;
    std::unique_ptr<CEMapDisplay> cameraPopup;
    const auto make = [&] {
        if (camera)
            cameraPopup.reset(new CEMapDisplay(&owner));
        else
            alarmPopup.reset(new CDisplay(0, &owner));
    };
    const auto video = [&] { return camera ? cameraPopup->videoHandle() : alarmPopup->videoHandle(); };
    make();
    const int before = windowRecords();
    for (int round = 0; round < 4; ++round) {
        const QString channel = round % 2 ? kOther : kCamera;
        if (camera)
            cameraPopup->openVideo(channel);
        else
            alarmPopup->openVideo(channel);
        QCOMPARE(LiveFixture::channelIn(video()), channel);
        if (destroyed) {
            camera ? cameraPopup.reset() : alarmPopup.reset();
            QCoreApplication::processEvents();
            QCOMPARE(windowRecords(), before);
            make();
            continue;
        }
        if (camera)
            cameraPopup->onClosed();
        else
            alarmPopup->onClosed();
        QCoreApplication::processEvents();
        QCOMPARE(LiveFixture::channelIn(video()), QString());
        QCOMPARE(windowRecords(), before);
    }
    // The pop-up works as before at its next open.
    CorsettControl::clearCalls();
    if (camera) {
        cameraPopup->openVideo(kCamera);
        QCOMPARE(LiveFixture::channelIn(video()), kCamera);
        QVERIFY(cameraPopup->isPlaying());
        cameraPopup->onCommanded(0, 1, 0);
        cameraPopup->onCommanded(0, 1, 1);
        QCOMPARE(ptzCalls().size(), 2);
        QVERIFY(ptzCalls().first().startsWith(kCamera + QLatin1Char(' ')));
    } else {
        alarmPopup->openVideo(kCamera);
        QCOMPARE(LiveFixture::channelIn(video()), kCamera);
        QVERIFY(alarmPopup->isChannel(kCamera));
        alarmPopup->onAlarmStop(kCamera);
        m_clock.advance(CDisplay::CloseDelayMs + 1000);
        poll(*alarmPopup);
        QVERIFY(alarmPopup->isIdle());
        QCOMPARE(LiveFixture::channelIn(video()), QString());
        QCOMPARE(windowRecords(), before);
    }
}

#include "tst_mappopups.moc"
