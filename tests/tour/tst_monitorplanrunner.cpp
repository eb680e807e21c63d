// The monitor-plan runner against the stand-in and the real live page: the rotation by dwell
// times on an injected clock, the windows it leaves to the operator, and the tour menu that
// starts, pauses, resumes and stops it.
#include <QtTest>
#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cnode.h"
#include "cdisplaybox.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "modalruns.h"
#include "qsubwidget.h"
#include "cglobalregistry.h"
#include "clock.h"
#include "cmonitorpanel.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cprocessmonitorproject.h"
#include "ctourplangroup.h"
#include "ctourplanmonitor.h"
#include "ctourtasklist.h"
#include "cvideownd.h"
#include "helper_tourfixture.h"
#include "modalseam.h"

namespace {

// Window 1 rotates A (10 s) and B (20 s); window 2 holds one channel; window 3 is empty.
const QByteArray kRunnerScheme =
    "<MonitorScheme><Tasks idCreator=\"2\">"
    "<Task id=\"1\" name=\"Rotate\" windows=\"4\">"
    "<Window wndNO=\"1\"><Channel id=\"D1001C01\" subStream=\"2\" timeSpan=\"10\" presetPos=\"0\"/>"
    "<Channel id=\"D1001C02\" subStream=\"1\" timeSpan=\"20\" presetPos=\"0\"/></Window>"
    "<Window wndNO=\"2\"><Channel id=\"D1003C01\" subStream=\"2\" timeSpan=\"5\" presetPos=\"0\"/></Window>"
    "</Task>"
    "<Task id=\"2\" name=\"Single\" windows=\"1\">"
    "<Window wndNO=\"1\"><Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"30\" presetPos=\"0\"/></Window>"
    "</Task></Tasks></MonitorScheme>";

// Picks an entry of a live window's Tour submenu by its text as the operator does: the window
// menu is shown and its Tour item opens the submenu. The entries shown checked are kept.
QString g_tourEntry;
QStringList g_tourChecked;
QAction *pickTourEntry(QMenu *menu)
{
    return clienttest::pickSubmenuEntry(menu, QStringLiteral("TourMenu"), g_tourEntry,
                                        &g_tourChecked);
}

} // namespace

class TestMonitorPlanRunner : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;
    CProcessMonitorProject *runner() const { return CProjectCommandHandler::instance()->runner(); }
    CVideoWnd *grid() const { return m_fixture.livePage()->displayBox()->videoWnd(); }
    QString shown(int i) const { return m_fixture.channelInWindow(i); }
    void triggerMenu(int index) const { CClient::instance()->tourPlanActions()->actions().at(index)->trigger(); }
    static QStringList checkedEntries()
    {
        QStringList out;
        for (QAction *a : CClient::instance()->tourPlanActions()->actions())
            if (a->isChecked())
                out << a->text();
        return out;
    }
    // Right-clicks the first live window and picks the Tour entry of that text ("" picks none).
    void pickInTheWindowMenu(const QString &entry) const
    {
        g_tourEntry = entry;
        CDisplayBox::setMenuRunner(pickTourEntry);
        QSubWidget *surface = grid()->GetSubWidget(grid()->GetWndHandle(0));
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface->mapTo(top, surface->rect().center()));
        CDisplayBox::setMenuRunner(nullptr);
    }
    QString menuState(int index) const
    {
        QAction *a = CClient::instance()->tourPlanActions()->actions().at(index);
        return a->text() + (a->isEnabled() ? " on" : " off");
    }

    // A tour of one window on D1002's first camera (the device the tests take offline), started.
    void startOfflineDeviceTour(int stay)
    {
        MonitorTask task(9, "Offline", 0);
        QCOMPARE(task.SetWindowCount(1), 0);
        task.Window(0)->AddChannel("D1002C01", 1, stay, 0);
        runner()->setTask(task, true);
        runner()->step();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp(true));
        CProjectCommandHandler::instance();
        TourFixture::loadScheme(kRunnerScheme);
    }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        runner()->stop();
        CClient::instance()->onCloseVideoAll();
        CGlobalRegistry::instance()->m_planTaskName.clear();
        CGlobalRegistry::instance()->m_planState = 0;
        grid()->SetShowWndNum(4, -1, false);
    }

    void installedAsTheFacadesRunner() { QCOMPARE(MonitorPlanRunner::instance(), runner()); }

    void rotatesByDwellTime()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        MonitorTask *task = CClient::instance()->monitorScheme()->FindTask("Rotate");
        runner()->setTask(*task, true);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        QCOMPARE(shown(1), QStringLiteral("D1003C01"));
        QCOMPARE(shown(2), QString());
        // Opened by the plan: open type 4 and the channel's own stream.
        CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(0);
        QCOMPARE(info->m_nOpenType, 4);
        QCOMPARE(info->m_nStream, 2);

        clock.advance(9000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        CChannel *stepped = CDeviceManager::getChannel("D1001C01");
        QCOMPARE(stepped->status(), 2);
        clock.advance(1000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C02"));
        QCOMPARE(CGlobalRegistry::instance()->getMonitorWndInfo(0)->m_nStream, 1);
        // The channel the step took out is idle again in the live tree, its device online.
        QCOMPARE(stepped->status(), 1);
        QCOMPARE(stepped->item(SlotLive)->icon().cacheKey(), DeviceMaps::instance().icon(KindChannel, 0).cacheKey());
        // B stays its 20 s, then A again; the single channel of window 2 stays open.
        clock.advance(19000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C02"));
        clock.advance(1000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        QCOMPARE(shown(1), QStringLiteral("D1003C01"));

        // A window that lost its channel gets it back 10 s after it was last opened: at once after
        // a long showing, then only when another 10 s have passed.
        CClient::instance()->closeMonitorWndVideo(1);
        clock.advance(1000);
        runner()->step();
        QCOMPARE(shown(1), QStringLiteral("D1003C01"));
        CClient::instance()->closeMonitorWndVideo(1);
        clock.advance(9000);
        runner()->step();
        QCOMPARE(shown(1), QString());
        clock.advance(1000);
        runner()->step();
        QCOMPARE(shown(1), QStringLiteral("D1003C01"));
        runner()->stop();
        platform::setClock(nullptr);
    }

    // The wall clock set while a channel shows (by hand, by a time server, at any hour): the
    // channel still stays its dwell time, neither for the hour the clock went back nor not at all.
    void dwellIgnoresAClockStep_data()
    {
        QTest::addColumn<qint64>("clockStep"); // ms, 4 s into the dwell
        QTest::newRow("set back an hour") << qint64(-3600000);
        QTest::newRow("set forward an hour") << qint64(3600000);
        QTest::newRow("set back a day") << qint64(-86400000);
        QTest::newRow("set forward 30 days") << qint64(30) * 86400000;
    }
    void dwellIgnoresAClockStep()
    {
        QFETCH(qint64, clockStep);
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        const auto restore = qScopeGuard([this] {
            runner()->stop();
            platform::setClock(nullptr);
        });
        MonitorTask task(9, "Dwell", 0);
        QCOMPARE(task.SetWindowCount(1), 0);
        task.Window(0)->AddChannel("D1001C01", 1, 10, 0);
        task.Window(0)->AddChannel("D1001C02", 1, 10, 0);
        runner()->setTask(task, true);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        clock.advance(4000);
        clock.stepWallClock(clockStep);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        clock.advance(5000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        clock.advance(1000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C02"));
        clock.advance(10000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
    }

    // A dwell time below 0 (from a document) moves the window on at the next step like 0,
    // instead of keeping its channel for good.
    void negativeDwellCountsAsNone()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        MonitorTask task(9, "Negative", 0);
        QCOMPARE(task.SetWindowCount(1), 0);
        task.Window(0)->AddChannel("D1001C01", 2, -5, 0);
        task.Window(0)->AddChannel("D1001C02", 2, 10, 0);
        runner()->setTask(task, true);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        clock.advance(1000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C02"));
        runner()->stop();
        platform::setClock(nullptr);
    }

    // The device of a tour window's channel goes offline, the tour moves the window on: the
    // window's offline watch ends, and the device's return leaves the window's new channel alone.
    void offlineWatchEndsWhenTheTourMovesOn()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        const auto restore = qScopeGuard([this] {
            CorsettControl::setDeviceOnline("D1002", true);
            runner()->stop();
            platform::setClock(nullptr);
        });
        MonitorTask task(9, "Offline", 0);
        QCOMPARE(task.SetWindowCount(1), 0);
        task.Window(0)->AddChannel("D1002C01", 1, 10, 0);
        task.Window(0)->AddChannel("D1001C01", 1, 10, 0);
        runner()->setTask(task, true);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1002C01"));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(0);
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_VERIFY(info->isOfflineWatching());

        clock.advance(10000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        const int handle = info->m_nPlayHandle;
        QVERIFY(handle > 0);
        QVERIFY(!info->isOfflineWatching());
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());

        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline("D1002", true);
        QTRY_VERIFY(CDeviceManager::getDevice("D1002")->status() != 0);
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QCOMPARE(info->m_nPlayHandle, handle);
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
    }

    // A tour window that records waits for its offline device: the tour reads it as showing its
    // channel (not as an empty window to open again every 10 s), and at the device's return it
    // plays the channel again, recording as before.
    void waitingTourWindowIsNotReopened()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        QTemporaryDir records;
        CClient::instance()->localSettings().RecordPath = records.path();
        const auto restore = qScopeGuard([this] {
            CorsettControl::setDeviceOnline("D1002", true);
            runner()->stop();
            platform::setClock(nullptr);
        });
        startOfflineDeviceTour(30);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(0);
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
        CClient::instance()->onStartLocalRecord(info->m_hWnd);
        QVERIFY(info->m_bRecording);
        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_VERIFY(info->isOfflineWatching());

        CorsettControl::clearCalls();
        for (int i = 0; i < 4; ++i) {
            clock.advance(10000);
            runner()->step();
        }
        QVERIFY(CorsettControl::calls("P_Client_ConnectRealPlay_V2").isEmpty());
        QVERIFY(info->isOfflineWatching());
        QCOMPARE(info->m_nOpenType, 4);

        CorsettControl::setDeviceOnline("D1002", true);
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
        QCOMPARE(shown(0), QStringLiteral("D1002C01"));
        QCOMPARE(info->m_nOpenType, 4);
        QVERIFY(info->m_bRecording);
        CClient::instance()->onStopLocalRecord(info->m_hWnd);
    }

    // A tour started (or resumed at start) while a window's device is away: the window is left
    // empty, and the step after the device's return opens it.
    void tourStartedWhileItsDeviceIsAwayOpensAtItsReturn()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        const auto restore = qScopeGuard([this] {
            CorsettControl::setDeviceOnline("D1002", true);
            runner()->stop();
            platform::setClock(nullptr);
        });
        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_VERIFY(!CDeviceManager::getDeviceOfChannel(QStringLiteral("D1002C01"))->status());
        startOfflineDeviceTour(30);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(0);
        QCOMPARE(shown(0), QString());
        QCOMPARE(info->m_nPlayHandle, 0);

        CorsettControl::setDeviceOnline("D1002", true);
        QTRY_VERIFY(CDeviceManager::getDeviceOfChannel(QStringLiteral("D1002C01"))->status() != 0);
        clock.advance(10000);
        runner()->step();
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
        QCOMPARE(shown(0), QStringLiteral("D1002C01"));
        QCOMPARE(info->m_nOpenType, 4);
    }

    // The tour stops while one of its windows waits for its offline device: the stop closes
    // that window as well, and the device's return opens nothing (no camera driven by no tour).
    // The operator's window of the same channel comes back.
    void stoppedTourLeavesNothingToReopen()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        const auto restore = qScopeGuard([this] {
            CorsettControl::setDeviceOnline("D1002", true);
            runner()->stop();
            platform::setClock(nullptr);
        });
        startOfflineDeviceTour(10);
        QCOMPARE(shown(0), QStringLiteral("D1002C01"));
        CPlayWndInfo *tour = CGlobalRegistry::instance()->getMonitorWndInfo(0);
        void *own = grid()->GetWndHandle(2);
        CClient::instance()->onOpenVideo(own, QStringLiteral("D1002C01"), 1, 1);
        CPlayWndInfo *mine = CGlobalRegistry::instance()->getPlayWndInfo(own);
        QTRY_VERIFY(tour->m_nState == 1 && mine->m_nState == 1);
        CorsettControl::setDeviceOnline("D1002", false);
        QTRY_VERIFY(tour->isOfflineWatching() && mine->isOfflineWatching());
        QCOMPARE(tour->m_nOpenType, 4);

        runner()->stop();
        QVERIFY(!tour->isOfflineWatching());
        QVERIFY(mine->isOfflineWatching());
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline("D1002", true);
        QTRY_VERIFY(mine->m_nState == 1 && mine->m_nPlayHandle > 0);
        QCOMPARE(CorsettControl::calls("P_Client_ConnectRealPlay_V2").size(), 1);
        QCOMPARE(tour->m_nState, 0);
        QCOMPARE(shown(0), QString());
        QCOMPARE(shown(2), QStringLiteral("D1002C01"));
    }

    // What a step of the runner has to tell in a box (a stop the SDK refused) is told once the
    // step has ended and the runner's lock is free: a box inside the step would run the next
    // step inside it, waiting on that lock. (A channel it may not open is told without a box:
    // aRefusedChannelIsToldWithoutABoxEveryRound.)
    void boxOfAStepComesAfterIt_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("refused"); // the SDK call scripted to refuse
        QTest::addColumn<QString>("action");  // step, switch, resume or stop
        QTest::addColumn<QString>("told");
        QTest::newRow("refused stop at the switch") << "D1001C01" << "P_Client_StopRealPlay" << "switch"
                                                    << "Tip.Video not stopped";
    }
    void boxOfAStepComesAfterIt()
    {
        QFETCH(QString, channel);
        QFETCH(QString, refused);
        QFETCH(QString, action);
        QFETCH(QString, told);
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        bool inside = false;
        QStringList answered;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            answered << (inside ? QStringLiteral("inside: ") : QString()) + r.text;
            return int(QMessageBox::Ok);
        });
        const auto restore = qScopeGuard([this] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            runner()->stop();
            CClient::instance()->onCloseVideoAll();
            platform::setClock(nullptr);
        });
        MonitorTask task(9, "Boxes", 0);
        QCOMPARE(task.SetWindowCount(1), 0);
        task.Window(0)->AddChannel(channel.toLatin1().constData(), 1, 10, 0);
        task.Window(0)->AddChannel("D1001C02", 1, 10, 0);
        runner()->setTask(task, true);
        if (action != "step") {
            runner()->step();
            QCOMPARE(shown(0), channel);
        }
        ModalSeam::clearRequests();
        if (!refused.isEmpty())
            CorsettControl::scriptResult(refused, refused == "P_Client_CheckDeviceRight" ? 0 : -1);
        inside = true;
        if (action == "step") {
            runner()->step();
        } else if (action == "switch") {
            clock.advance(10000);
            runner()->step();
        } else if (action == "resume") {
            runner()->setPaused(true, true);
            runner()->setPaused(false, true);
        } else {
            runner()->stop();
        }
        inside = false;
        QTRY_COMPARE(answered.size(), 1);
        QVERIFY2(answered.first().contains(told), qPrintable(answered.first()));
        QVERIFY2(!answered.first().startsWith("inside: "), qPrintable(answered.first()));
        QCOMPARE(ModalSeam::requests().size(), 1);
    }

    // The runner's own closes (of every window at a start or a resume, of its channels at the
    // tour's end) are each tried, and one the SDK refuses is told once on the notice line while it
    // lasts, never by a box. A refused start opens nothing beside the video that plays on and
    // asks again at the next step; a refused resume stays paused, and the menu says so.
    void runnersRefusedStopsAreToldOnce_data()
    {
        QTest::addColumn<QString>("action"); // start, resume or stop
        QTest::newRow("start with the windows cleared") << "start";
        QTest::newRow("resume") << "resume";
        QTest::newRow("tour's end") << "stop";
    }
    void runnersRefusedStopsAreToldOnce()
    {
        QFETCH(QString, action);
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const auto restore = qScopeGuard([this, reg] {
            runner()->stop();
            CClient::instance()->onCloseVideoAll();
            reg->m_planTaskName.clear();
            reg->m_planState = 0;
            platform::setClock(nullptr);
        });
        FancyMessageBox *notice = FancyMessageBox::instance();
        MonitorTask *task = CClient::instance()->monitorScheme()->FindTask("Rotate");
        if (action == "start") {
            // The operator's videos in windows 1 and 2.
            CClient::instance()->onOpenVideo(grid()->GetWndHandle(0), QStringLiteral("D1002C02"), 1, 1);
            CClient::instance()->onOpenVideo(grid()->GetWndHandle(1), QStringLiteral("D1003C02"), 1, 1);
        } else {
            triggerMenu(3); // Rotate, from the tour menu
            QCOMPARE(reg->m_planTaskName, QStringLiteral("Rotate"));
            runner()->step();
            if (action == "resume")
                triggerMenu(0);
        }
        const QString playing = shown(0);
        QVERIFY(!playing.isEmpty());
        notice->setText(QString());
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopRealPlay"), -1);
        // At the end, window 1's second channel closes it again.
        if (action == "stop")
            CorsettControl::scriptResult(QStringLiteral("P_Client_StopRealPlay"), -1);
        if (action == "start") {
            runner()->setTask(*task, true);
            runner()->step();
        } else if (action == "resume") {
            triggerMenu(0);
        } else {
            triggerMenu(3); // the running task again: the tour ends
        }
        QCoreApplication::processEvents();
        QCOMPARE(ModalSeam::requests().size(), 0);
        QVERIFY2(notice->text().contains(CInitLanguage::text("Tip.Video not stopped")), qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(CDeviceManager::getChannelFullName(playing)), qPrintable(notice->text()));
        // Every window was tried: window 2 is stopped as well.
        QCOMPARE(CorsettControl::calls("P_Client_StopRealPlay").size(), action == "stop" ? 3 : 2);
        QCOMPARE(shown(0), playing);
        QCOMPARE(shown(1), QString());
        if (action == "stop") {
            QVERIFY(reg->m_planTaskName.isEmpty());
            return;
        }
        if (action == "resume") {
            QVERIFY(runner()->isPaused());
            CClient::instance()->updateTourPlanTexts();
            QCOMPARE(menuState(0), QStringLiteral("TourPlanGroup.ResumeTour on"));
        }
        // Refused again: asked again, not told again, nothing opened.
        notice->setText(QString());
        CorsettControl::scriptResult(QStringLiteral("P_Client_StopRealPlay"), -1);
        if (action == "resume")
            triggerMenu(0);
        clock.advance(1000);
        runner()->step();
        QCoreApplication::processEvents();
        QCOMPARE(notice->text(), QString());
        QCOMPARE(shown(0), playing);
        QCOMPARE(shown(1), QString());
        QCOMPARE(ModalSeam::requests().size(), 0);
        // Let go: a start begins with its first channels, a resume goes on with the next ones.
        if (action == "resume") {
            triggerMenu(0);
            QVERIFY(!runner()->isPaused());
            CClient::instance()->updateTourPlanTexts();
            QCOMPARE(menuState(0), QStringLiteral("TourPlanGroup.PauseTour on"));
            QCOMPARE(shown(0), QString());
            clock.advance(10000);
        } else {
            clock.advance(1000);
        }
        runner()->step();
        QCOMPARE(shown(0), QLatin1String(action == "resume" ? "D1001C02" : "D1001C01"));
        QCOMPARE(shown(1), QStringLiteral("D1003C01"));
    }

    // A step the runner takes again and again (a window whose channel is gone from the
    // organisation, or that this operator may not watch, is tried anew every round) tells why
    // on the window, or on the notice line over a video that plays on: a box at every round
    // stood in the operator's way for as long as the tour ran.
    void aRefusedChannelIsToldWithoutABoxEveryRound_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("rightRefused");
        QTest::addColumn<bool>("playingBefore"); // the window plays another step first
        QTest::addColumn<QString>("told");
        QTest::newRow("not in the organisation") << "D9999C01" << false << false
                                                 << "Tip.Channel not in the organisation";
        QTest::newRow("no live right") << "D1001C01" << true << false << "Tip.No realplay right";
        QTest::newRow("not in the organisation, after a step that plays") << "D9999C01" << false << true
                                                                          << "Tip.Channel not in the organisation";
    }
    void aRefusedChannelIsToldWithoutABoxEveryRound()
    {
        QFETCH(QString, channel);
        QFETCH(bool, rightRefused);
        QFETCH(bool, playingBefore);
        QFETCH(QString, told);
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        const auto restore = qScopeGuard([this] {
            runner()->stop();
            CClient::instance()->onCloseVideoAll();
            platform::setClock(nullptr);
        });
        MonitorTask task(9, "Gone", 0);
        QCOMPARE(task.SetWindowCount(1), 0);
        if (playingBefore)
            task.Window(0)->AddChannel("D1001C02", 1, 10, 0);
        task.Window(0)->AddChannel(channel.toLatin1().constData(), 1, 10, 0);
        runner()->setTask(task, true);
        if (playingBefore) {
            runner()->step();
            QCOMPARE(shown(0), QStringLiteral("D1001C02"));
            clock.advance(10000);
        }
        FancyMessageBox::instance()->setText(QString());
        ModalSeam::clearRequests();
        void *window = CGlobalRegistry::instance()->getMonitorWndInfo(0)->m_hWnd;
        for (int round = 0; round < 3; ++round) {
            if (rightRefused)
                CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), 0);
            runner()->step();
            QCoreApplication::processEvents();
            clock.advance(10000);
        }
        QCOMPARE(ModalSeam::requests().size(), 0);
        const QString where = playingBefore ? FancyMessageBox::instance()->text()
                                            : grid()->GetSubWidget(window)->messageText();
        QVERIFY2(where.contains(CInitLanguage::text(told)), qPrintable(where));
        if (playingBefore) {
            QCOMPARE(shown(0), QStringLiteral("D1001C02"));
            QVERIFY(grid()->GetSubWidget(window)->messageText().isEmpty());
        }
    }

    void pauseKeepsWindowsResumeClosesThem()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        runner()->setTask(*CClient::instance()->monitorScheme()->FindTask("Rotate"), true);
        runner()->step();
        runner()->setPaused(true, true);
        clock.advance(60000);
        runner()->step();
        QCOMPARE(shown(0), QStringLiteral("D1001C01"));
        runner()->setPaused(false, true);
        QCOMPARE(shown(0), QString());
        runner()->stop(); // ends the thread that resuming started
        platform::setClock(nullptr);
    }

    void stopLeavesTheOperatorsWindows()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        runner()->setTask(*CClient::instance()->monitorScheme()->FindTask("Rotate"), true);
        runner()->step();
        // The operator opens a channel of his own in window 2 (open type 1).
        CClient::instance()->onOpenVideo(grid()->GetWndHandle(1), QStringLiteral("D1002C02"), 1, 1);
        QCOMPARE(shown(1), QStringLiteral("D1002C02"));
        runner()->stop();
        QCOMPARE(shown(0), QString());
        QCOMPARE(shown(1), QStringLiteral("D1002C02"));
        QVERIFY(!runner()->hasTask());
        platform::setClock(nullptr);
    }

    void newTaskReplacesTheRunningOne()
    {
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
        runner()->setTask(*scheme->FindTask("Rotate"), true);
        runner()->step();
        runner()->setTask(*scheme->FindTask("Single"), true);
        runner()->step();
        // The first window-count windows are closed first, the others keep what they show.
        QCOMPARE(shown(0), QStringLiteral("D1002C01"));
        QCOMPARE(shown(1), QStringLiteral("D1003C01"));
        runner()->stop();
        platform::setClock(nullptr);
    }

    // The menu is rebuilt from the scheme by position: when a task before the running one goes
    // or comes, the check stays with the running task's entry, so that a click on it is what
    // it looks like.
    void checkFollowsTheRunningTask()
    {
        CClient *client = CClient::instance();
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kRunnerScheme); });
        auto checked = [client] {
            QStringList out;
            for (QAction *a : client->tourPlanActions()->actions())
                if (a->isChecked())
                    out << a->text();
            return out;
        };
        triggerMenu(4); // "Single"
        QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QStringLiteral("Single"));
        QCOMPARE(checked(), QStringList{"Single"});
        const QByteArray single = "<Task id=\"2\" name=\"Single\" windows=\"1\">"
                                  "<Window wndNO=\"1\"><Channel id=\"D1002C01\" subStream=\"2\" timeSpan=\"30\" presetPos=\"0\"/>"
                                  "</Window></Task>";
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"2\">" + single + "</Tasks></MonitorScheme>");
        QCOMPARE(checked(), QStringList{"Single"});
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"3\" name=\"Yard\" windows=\"1\"/>"
                                "<Task id=\"4\" name=\"Gate\" windows=\"1\"/>" + single + "</Tasks></MonitorScheme>");
        QCOMPARE(checked(), QStringList{"Single"});
        // A click on the checked entry stops the running task, as it says.
        triggerMenu(5);
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
        QVERIFY(checked().isEmpty());
        TourFixture::loadScheme(kRunnerScheme);
        QVERIFY(checked().isEmpty());
    }

    // A task removed on the Tour page runs on until the removal is uploaded: the menu keeps its
    // entry, each entry starts the task it names, and the scheduled tours keep its plan. Saved,
    // its entry and plan go, and the entries left start the tasks they name.
    void entryStartsTheTaskItNames_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("started");
        QTest::newRow("not saved, entry of the removed task") << false << 3 << "Rotate";
        QTest::newRow("not saved, entry after it") << false << 4 << "Single";
        QTest::newRow("not saved, last entry") << false << 5 << "Third";
        QTest::newRow("saved, first entry") << true << 3 << "Single";
        QTest::newRow("saved, last entry") << true << 4 << "Third";
    }
    void entryStartsTheTaskItNames()
    {
        QFETCH(bool, saved);
        QFETCH(int, entry);
        QFETCH(QString, started);
        CClient *client = CClient::instance();
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kRunnerScheme); });
        QByteArray scheme = kRunnerScheme;
        scheme.replace("</Tasks>", "<Task id=\"3\" name=\"Third\" windows=\"1\">"
                                   "<Window wndNO=\"1\"><Channel id=\"D1003C01\" subStream=\"2\" timeSpan=\"30\" "
                                   "presetPos=\"0\"/></Window></Task></Tasks>");
        scheme.replace("idCreator=\"2\"", "idCreator=\"3\"");
        TourFixture::loadScheme(scheme);
        auto entries = [client] {
            QStringList out;
            for (QAction *a : client->tourPlanActions()->actions().mid(3))
                out << a->text();
            return out;
        };
        QCOMPARE(entries(), (QStringList{"Rotate", "Single", "Third"}));
        // Removed in the task list, as the operator does with its close mark.
        CTourTaskList list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        int row = -1;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (list.topLevelItem(i)->text(0) == QStringLiteral("Rotate"))
                row = i;
        QVERIFY(row >= 0);
        list.closeItem(list.model()->index(row, 1));
        QVERIFY(!list.scheme()->FindTask("Rotate"));
        if (saved)
            QVERIFY(list.uploadTasks());
        // Save all uploads the default task the list made as well.
        const QStringList left = saved ? QStringList{"Single", "Third", "Default Task"} : QStringList{"Rotate", "Single", "Third"};
        QCOMPARE(entries(), left);
        QCOMPARE(bool(client->monitorScheme()->FindTask("Rotate")), !saved);
        {
            CTourPlanMonitor plans;
            plans.syncPlans();
            QCOMPARE(plans.planNames().contains(QStringLiteral("Rotate")), !saved);
        }
        triggerMenu(entry);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        QCOMPARE(reg->m_planTaskName, started);
        if (!started.isEmpty())
            QCOMPARE(checkedEntries(), QStringList{started});
        client->onMonitorPlan(reg->m_planTaskName);
        // Started by name (a layout restored at login), the check goes to the entry naming it.
        client->onMonitorPlan(QStringLiteral("Third"));
        QCOMPARE(checkedEntries(), QStringList{"Third"});
        client->onMonitorPlan(QStringLiteral("Third"));
    }

    // The running task renamed and uploaded runs on under its new name: its entry keeps the
    // check, a click on it stops it, and the task list refuses to delete it.
    void renamedRunningTaskKeepsRunning()
    {
        CClient *client = CClient::instance();
        XMLMonitorScheme *scheme = client->monitorScheme();
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kRunnerScheme); });
        triggerMenu(4); // "Single"
        scheme->FindTask("Single")->SetName("Solo");
        QVERIFY(client->saveMonitorProject() >= 0);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Solo"));
        QAction *entry = client->tourPlanActions()->actions().at(4);
        QCOMPARE(entry->text(), QStringLiteral("Solo"));
        QVERIFY(entry->isChecked());
        CTourTaskList list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        int row = -1;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (list.topLevelItem(i)->text(0) == QStringLiteral("Solo"))
                row = i;
        QVERIFY(row >= 0);
        QVERIFY(list.isRunningTask(CTourTaskList::taskOf(list.topLevelItem(row))));
        list.closeItem(list.model()->index(row, 0));
        QVERIFY(scheme->FindTask("Solo"));
        triggerMenu(4);
        QVERIFY(reg->m_planTaskName.isEmpty());
        QVERIFY(!runner()->isRunning());
    }

    // A task another writer stored with an empty name runs as any task: known by the plan state
    // and its id, not by its name. Its entry is ticked and stops it, Pause and Stop tour are
    // offered and act, the Tour page refuses to delete it, and its removal elsewhere ends it.
    void taskOfAnEmptyNameRuns_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("its entry again") << "entry";
        QTest::newRow("Stop tour") << "stop";
        QTest::newRow("removed elsewhere") << "removed";
        QTest::newRow("named elsewhere, its entry") << "named";
    }
    void taskOfAnEmptyNameRuns()
    {
        QFETCH(QString, stop);
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const auto restore = qScopeGuard([reg] {
            if (reg->m_planState == 1)
                CClient::instance()->onMonitorPlan(reg->m_planTaskName);
            TourFixture::loadScheme(kRunnerScheme);
        });
        QByteArray scheme = kRunnerScheme;
        scheme.replace("idCreator=\"2\"", "idCreator=\"3\"");
        scheme.replace("</Tasks>", "<Task id=\"3\" name=\"\" windows=\"1\"><Window wndNO=\"1\">"
                                   "<Channel id=\"D1003C01\" subStream=\"2\" timeSpan=\"30\" presetPos=\"0\"/></Window></Task></Tasks>");
        TourFixture::loadScheme(scheme);
        QAction *entry = client->tourPlanActions()->actions().value(5);
        QVERIFY(entry);
        QCOMPARE(entry->text(), QString());

        triggerMenu(5);
        QCOMPARE(reg->m_planState, 1);
        QCOMPARE(reg->m_planTaskId, 3);
        QVERIFY(runner()->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(shown(0), QStringLiteral("D1003C01"), 20000);
        QVERIFY(entry->isChecked());
        client->updateTourPlanTexts();
        QCOMPARE(menuState(0), QStringLiteral("TourPlanGroup.PauseTour on"));
        QCOMPARE(menuState(1), QStringLiteral("TourPlanGroup.StopTour on"));
        {
            CTourTaskList list;
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            int row = -1;
            for (int i = 0; i < list.topLevelItemCount(); ++i)
                if (const MonitorTask *task = CTourTaskList::taskOf(list.topLevelItem(i)))
                    if (task->Id() == 3)
                        row = i;
            QVERIFY(row >= 0);
            ModalSeam::clearRequests();
            list.closeItem(list.model()->index(row, 0));
            QCOMPARE(ModalSeam::requests().size(), 1);
            QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.This task is now running!Can't be deleted!"));
            QVERIFY(list.scheme()->FindTaskById(3));
        }

        if (stop == QLatin1String("entry")) {
            triggerMenu(5);
        } else if (stop == QLatin1String("stop")) {
            triggerMenu(1);
        } else if (stop == QLatin1String("named")) {
            // Another workstation named it: it runs on under that name.
            TourFixture::loadScheme(QByteArray(scheme).replace("name=\"\"", "name=\"Third\""));
            QCOMPARE(reg->m_planState, 1);
            QCOMPARE(reg->m_planTaskName, QStringLiteral("Third"));
            QCOMPARE(client->tourPlanActions()->actions().at(5)->text(), QStringLiteral("Third"));
            QVERIFY(client->tourPlanActions()->actions().at(5)->isChecked());
            triggerMenu(5);
        } else {
            // Another workstation removed it: the read ends it.
            TourFixture::loadScheme(kRunnerScheme);
        }
        QCOMPARE(reg->m_planState, 0);
        QCOMPARE(reg->m_planTaskId, -1);
        QVERIFY(!runner()->isRunning());
        QTRY_COMPARE(shown(0), QString());
        for (QAction *a : client->tourPlanActions()->actions())
            QVERIFY2(!a->isChecked(), qPrintable(a->text()));
        client->updateTourPlanTexts();
        QCOMPARE(menuState(1), QStringLiteral("TourPlanGroup.StopTour off"));
    }

    // The running task is known by its id: renamed on the Tour page and saved, even to a name
    // another task had, its entry stops it and another entry starts its own task.
    void renamedTaskFoundByItsId_data()
    {
        QTest::addColumn<bool>("swapped"); // else "Single" alone renamed to "Solo"
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("runs"); // after the pick
        QTest::newRow("renamed, its entry") << false << "Solo" << "";
        QTest::newRow("renamed, another entry") << false << "Rotate" << "Rotate";
        QTest::newRow("names swapped, its entry") << true << "Rotate" << "";
        QTest::newRow("names swapped, the entry of its old name") << true << "Single" << "Single";
    }
    void renamedTaskFoundByItsId()
    {
        QFETCH(bool, swapped);
        QFETCH(QString, picked);
        QFETCH(QString, runs);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const auto restore = qScopeGuard([reg] {
            if (!reg->m_planTaskName.isEmpty())
                CClient::instance()->onMonitorPlan(reg->m_planTaskName);
            TourFixture::loadScheme(kRunnerScheme);
        });
        pickInTheWindowMenu(QStringLiteral("Single"));
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Single"));
        QTRY_COMPARE_WITH_TIMEOUT(shown(0), QStringLiteral("D1002C01"), 20000);
        // Renamed through the rows' name editors and saved, as on the Tour page.
        CTourTaskList list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto rename = [&list](const QString &from, const QString &to) {
            int row = -1;
            for (int i = 0; i < list.topLevelItemCount(); ++i)
                if (list.topLevelItem(i)->text(0) == from)
                    row = i;
            if (row < 0)
                return false;
            list.setCurrentRow(row);
            list.editItem(list.topLevelItem(row), 0);
            QLineEdit *editor = nullptr;
            const QRect rect = list.visualRect(list.model()->index(row, 0));
            for (QLineEdit *e : list.viewport()->findChildren<QLineEdit *>())
                if (e->isVisible() && e->geometry().intersects(rect))
                    editor = e;
            if (!editor)
                return false;
            editor->setText(to);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            return QByteArray(CTourTaskList::taskOf(list.topLevelItem(row))->Name()) == to.toUtf8();
        };
        if (swapped) {
            QVERIFY(rename(QStringLiteral("Single"), QStringLiteral("Spare")));
            QVERIFY(rename(QStringLiteral("Rotate"), QStringLiteral("Single")));
            QVERIFY(rename(QStringLiteral("Spare"), QStringLiteral("Rotate")));
        } else {
            QVERIFY(rename(QStringLiteral("Single"), QStringLiteral("Solo")));
        }
        QVERIFY(list.uploadTasks());
        const QString now = swapped ? QStringLiteral("Rotate") : QStringLiteral("Solo");
        pickInTheWindowMenu(QString());
        QCOMPARE(g_tourChecked, QStringList{now});
        QCOMPARE(reg->m_planTaskName, now);

        pickInTheWindowMenu(picked);
        QCOMPARE(reg->m_planTaskName, runs);
        QCOMPARE(runner()->isRunning(), !runs.isEmpty());
        if (runs.isEmpty())
            QTRY_COMPARE(shown(0), QString());
        else
            QTRY_COMPARE_WITH_TIMEOUT(shown(0), QStringLiteral("D1001C01"), 20000);
        pickInTheWindowMenu(QString());
        QCOMPARE(g_tourChecked, runs.isEmpty() ? QStringList() : QStringList{runs});
    }

    // A task started from a window's Tour menu and deleted on another workstation ends when
    // this program reads the scheme again (the Tour page opened, or a save there, which goes
    // onto the server's scheme as it is then): its window closes as at Stop tour, its entry goes,
    // and no box stands in the way. The task is known by its id: one of its name put back
    // meanwhile is another task and does not run; another task deleted, or the running one
    // renamed, leaves it running.
    void taskDeletedElsewhereEndsAtTheRead_data()
    {
        QTest::addColumn<QByteArray>("theirs"); // the tasks the other workstation stores
        QTest::addColumn<QString>("read");      // "open" the Tour page, "save" there
        QTest::addColumn<QString>("runs");      // after the read
        const QByteArray rotate = "<Task id=\"1\" name=\"Rotate\" windows=\"4\">"
                                  "<Window wndNO=\"1\"><Channel id=\"D1001C01\" subStream=\"2\" timeSpan=\"10\" "
                                  "presetPos=\"0\"/></Window></Task>";
        const auto single = [](int id, const char *name) {
            return QByteArray("<Task id=\"") + QByteArray::number(id) + "\" name=\"" + name
                + "\" windows=\"1\"><Window wndNO=\"1\"><Channel id=\"D1002C01\" subStream=\"2\" "
                  "timeSpan=\"30\" presetPos=\"0\"/></Window></Task>";
        };
        for (const QString read : {"open", "save"}) {
            const QByteArray r = read.toLatin1();
            QTest::newRow(r + ", deleted") << rotate << read << "";
            QTest::newRow(r + ", deleted and one of its name put back") << rotate + single(3, "Single") << read << "";
            QTest::newRow(r + ", another task deleted") << single(2, "Single") << read << "Single";
            QTest::newRow(r + ", renamed") << rotate + single(2, "Solo") << read << "Solo";
        }
    }
    void taskDeletedElsewhereEndsAtTheRead()
    {
        QFETCH(QByteArray, theirs);
        QFETCH(QString, read);
        QFETCH(QString, runs);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const auto restore = qScopeGuard([reg] {
            if (!reg->m_planTaskName.isEmpty())
                CClient::instance()->onMonitorPlan(reg->m_planTaskName);
            TourFixture::loadScheme(kRunnerScheme);
        });
        pickInTheWindowMenu(QStringLiteral("Single"));
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Single"));
        QTRY_COMPARE_WITH_TIMEOUT(shown(0), QStringLiteral("D1002C01"), 20000);

        QScopedPointer<CTourTaskList> page;
        const auto openPage = [&page] {
            page.reset(new CTourTaskList);
            page->show();
            return QTest::qWaitForWindowExposed(page.data());
        };
        if (read == "save")
            QVERIFY(openPage());
        // The other workstation stores its scheme on the server.
        const QByteArray stored = "<MonitorScheme><Tasks idCreator=\"3\">" + theirs + "</Tasks></MonitorScheme>";
        QVERIFY(P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, stored.constData(), stored.size()) >= 0);
        ModalSeam::clearRequests();
        if (read == "open")
            QVERIFY(openPage());
        else
            QVERIFY(page->uploadTasks()); // Save all: the default task the page made goes up

        QCOMPARE(reg->m_planTaskName, runs);
        QCOMPARE(reg->m_planState, runs.isEmpty() ? 0 : 1);
        QCOMPARE(runner()->isRunning(), !runs.isEmpty());
        if (runs.isEmpty())
            QTRY_COMPARE(shown(0), QString());
        else
            QCOMPARE(shown(0), QStringLiteral("D1002C01"));
        CClient::instance()->updateTourPlanTexts();
        QCOMPARE(menuState(1), QStringLiteral("TourPlanGroup.StopTour ") + (runs.isEmpty() ? "off" : "on"));
        pickInTheWindowMenu(QString());
        QCOMPARE(g_tourChecked, runs.isEmpty() ? QStringList() : QStringList{runs});
        // Nothing asked or warned on the way; a save says only that it was done.
        for (const ModalRequest &r : ModalSeam::requests())
            QCOMPARE(r.text, QStringLiteral("Tip.Upload successfully!"));
    }

    // The scheduled tour and a task run side by side (the task started from the menu before the
    // tour, or by the tour at its time): the Tour menu ticks both, and an entry does what its
    // tick shows: picked unchecked it starts its task, picked checked it stops it.
    void menuShowsWhatRuns_data()
    {
        QTest::addColumn<bool>("bySchedule"); // else picked from the menu, then the scheduled tour
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("runs"); // after the pick
        QTest::newRow("picked first, its entry again") << false << "Single" << "";
        QTest::newRow("picked first, another entry") << false << "Rotate" << "Rotate";
        QTest::newRow("by the schedule, its entry") << true << "Single" << "";
        QTest::newRow("by the schedule, another entry") << true << "Rotate" << "Rotate";
    }
    void menuShowsWhatRuns()
    {
        QFETCH(bool, bySchedule);
        QFETCH(QString, picked);
        QFETCH(QString, runs);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        SetClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        platform::setClock(&clock);
        {
            QFile plans(CTourPlanGroup::planFilePath());
            QVERIFY(plans.open(QIODevice::WriteOnly | QIODevice::Truncate));
            plans.write(bySchedule ? "[{\"name\": \"Single\", \"time\": [{\"begin\": \"11:00\", \"end\": \"13:00\"}]}]"
                                   : "[{\"name\": \"Single\", \"time\": [{\"begin\": \"18:00\", \"end\": \"19:00\"}]}]");
        }
        CTourPlanGroup group;
        group.monitor()->setSwitchPauseMs(20);
        reg->m_tourPlanGroup = &group;
        const auto restore = qScopeGuard([reg, &group] {
            group.changeTourPlanState(CTourPlanGroup::Stopped);
            reg->m_tourPlanGroup = nullptr;
            if (!reg->m_planTaskName.isEmpty())
                CClient::instance()->onMonitorPlan(reg->m_planTaskName);
            QFile::remove(CTourPlanGroup::planFilePath());
            platform::setClock(nullptr);
        });
        // The entries' texts as the menu shows them.
        pickInTheWindowMenu(QString());
        const QString scheduled = CClient::instance()->tourPlanActions()->actions().at(2)->text();

        if (!bySchedule)
            pickInTheWindowMenu(QStringLiteral("Single"));
        pickInTheWindowMenu(scheduled);
        QCOMPARE(group.runningState(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(reg->m_planTaskName, QStringLiteral("Single"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(0), QStringLiteral("D1002C01"), 20000);
        pickInTheWindowMenu(QString());
        QCOMPARE(g_tourChecked, (QStringList{scheduled, QStringLiteral("Single")}));

        // A task picked from the menu ends the scheduled tour.
        pickInTheWindowMenu(picked);
        QCOMPARE(group.runningState(), 0);
        QCOMPARE(reg->m_planTaskName, runs);
        QCOMPARE(runner()->isRunning(), !runs.isEmpty());
        if (runs.isEmpty())
            QTRY_COMPARE(shown(0), QString());
        else
            QTRY_COMPARE_WITH_TIMEOUT(shown(0), QStringLiteral("D1001C01"), 20000);
        pickInTheWindowMenu(QString());
        QCOMPARE(g_tourChecked, runs.isEmpty() ? QStringList() : QStringList{runs});
    }

    void tourMenuDrivesTheRunner()
    {
        CClient *client = CClient::instance();
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const QStringList names = [&] {
            QStringList n;
            for (QAction *a : client->tourPlanActions()->actions())
                n << a->text();
            return n;
        }();
        QCOMPARE(names.mid(3), (QStringList{"Rotate", "Single"}));

        triggerMenu(3); // start "Rotate" from the menu; the thread paces the steps
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Rotate"));
        QCOMPARE(grid()->GetPageWndCount(0), 4);
        QTRY_COMPARE(shown(0), QStringLiteral("D1001C01"));
        QVERIFY(client->tourPlanActions()->actions().at(3)->isChecked());

        client->updateTourPlanTexts();
        QCOMPARE(menuState(0), QStringLiteral("TourPlanGroup.PauseTour on"));
        QCOMPARE(menuState(1), QStringLiteral("TourPlanGroup.StopTour on"));
        QCOMPARE(menuState(2), QStringLiteral("TourPlanGroup.ScheduledTour on"));
        triggerMenu(0); // pause
        QVERIFY(runner()->isPaused());
        client->updateTourPlanTexts();
        QCOMPARE(menuState(0), QStringLiteral("TourPlanGroup.ResumeTour on"));
        triggerMenu(0); // resume: the task's windows close; each goes on 10 s after its last switch
        QVERIFY(!runner()->isPaused());
        QCOMPARE(shown(0), QString());
        QVERIFY(runner()->isRunning());

        triggerMenu(1); // stop
        QVERIFY(reg->m_planTaskName.isEmpty());
        QCOMPARE(reg->m_planState, 0);
        QVERIFY(!runner()->isRunning());
        QCOMPARE(shown(0), QString());
        client->updateTourPlanTexts();
        QCOMPARE(menuState(0), QStringLiteral("TourPlanGroup.PauseTour off"));

        triggerMenu(3); // and started again
        QTRY_COMPARE(shown(0), QStringLiteral("D1001C01"));
        triggerMenu(3); // choosing the running task stops it
        QVERIFY(reg->m_planTaskName.isEmpty());
        QVERIFY(!runner()->isRunning());
    }
};

QTEST_MAIN(TestMonitorPlanRunner)
#include "tst_monitorplanrunner.moc"
