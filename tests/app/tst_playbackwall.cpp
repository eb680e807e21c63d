// The playback window with its TV-wall side as the program builds it: the switch loads the
// demo decoder's wall, a range searched by time plays into the chosen wall window through the
// stream data callback, and the switch back stops it; a wall window made current leaves only
// play, pause and stop on the bar; play by time asks for a free wall window before it searches.
#include "cchildframe.h"
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixwnd.h"
#include "cnvddevice.h"
#include "corsett_control.h"
#include "cplaybackbar.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "cscreenframe.h"
#include "ctimeaxle.h"
#include "ctimepanel.h"
#include "cwallplayback.h"
#include "cwallsideadapter.h"
#include "cvideownd.h"
#include "decoderstandin.h"
#include "fancymessagebox.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "modalseam.h"
#include "modelrows.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

class TestPlaybackWall : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;
    QScopedPointer<DecoderStandin> m_decoder;
    QScopedPointer<CPlayBackPanel> m_panel;
    CWallSideAdapter *m_side = nullptr;
    QStandardItemModel m_channels;
    QList<QModelIndex> m_checked;
    QDate m_day;

    CMatrixWnd *wall() const { return m_side->playback()->view(); }
    CChildFrame *firstCell() const { return wall()->screens().first()->cells().first(); }
    void makeCurrent(CChildFrame *cell) { wall()->screens().first()->onCurrentWndChanged(cell); }
    void playByTime()
    {
        m_panel->onPlayByTime(m_checked, QDateTime(m_day, QTime(1, 0)), QDateTime(m_day, QTime(1, 30)), 0, 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_client.setUp());
        auto *row = new QStandardItem(QStringLiteral("Front"));
        row->setData(QStringLiteral("D1001C01"), Qt::UserRole + 2);
        row->setData(4, Qt::UserRole + 4);
        m_channels.appendRow(row);
        m_checked = {m_channels.index(0, 0)};
        m_day = QDate::currentDate().addDays(-1);
    }
    void cleanupTestCase()
    {
        CMatrixSdkConnect::release();
        m_client.tearDown();
    }

    // A decoder of its own holding the demo wall, so parallel tests do not share one; the
    // playback window switched to it, as the program builds the window.
    void init()
    {
        m_decoder.reset(new DecoderStandin("127.0.0.48"));
        QVERIFY(m_decoder->listening());
        QFile demoWall(clienttest::sourceDir("/resources/app/demo-server/decoder/window.txt"));
        QVERIFY(demoWall.open(QIODevice::ReadOnly));
        m_decoder->setFile(1, demoWall.readAll().toStdString());
        m_decoder->setWindows(4);
        // The decoder takes the pushed stream of a wall window.
        QVERIFY(m_decoder->startStreamCapture());
        // The list holds this decoder alone: registering it writes the list.
        QFile::remove(CMatrixSdkConnect::listPath());
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        QVERIFY(registry->AddDevice("1", "Demo decoder", "127.0.0.48", "admin", "", 2, 2, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry->GetDevice("1"))->Login(), 0);

        m_panel.reset(new CPlayBackPanel);
        m_side = new CWallSideAdapter(m_panel.data());
        m_panel->setWallSide(m_side);
        m_panel->onLocationChanged(1);
        QCOMPARE(m_panel->location(), 1);
        QCOMPARE(wall()->deviceId(), QStringLiteral("1"));
        QCOMPARE(wall()->screens().size(), 4);
        CorsettControl::clearCalls();
    }
    void cleanup()
    {
        m_panel.reset();
        CMatrixSdkConnect::instance()->RemoveDevice("1");
        m_decoder.reset();
    }

    void playsOntoTheDemoWall()
    {
        CChildFrame *cell = firstCell();
        makeCurrent(cell);
        playByTime();
        QCOMPARE(m_side->playback()->handles().size(), 1);
        QCOMPARE(cell->playState(), 1);
        QVERIFY(!m_side->wallTimeLine()->times(0).isEmpty());
        QTRY_VERIFY(cell->playHandle() >= QDateTime(m_day, QTime(1, 0)).toSecsSinceEpoch());
        QTRY_VERIFY(!m_decoder->streamBytes().empty());

        m_panel->onLocationChanged(0);
        QVERIFY(m_side->playback()->handles().isEmpty());
        QCOMPARE(cell->playState(), 3);
    }

    // What the search by time answered, as the wall tells it: nothing found is "no record"; a
    // refused search, whatever its code (-1 too), is told as refused and not as an empty range.
    void searchAnswerTold_data()
    {
        QTest::addColumn<int>("refusal"); // the query's open answer, 0 for none
        QTest::addColumn<QString>("told");
        QTest::newRow("nothing recorded") << 0 << "Tip.No Record";
        QTest::newRow("refused, -1") << -1 << "Tip.UnKnow_Error_6";
        QTest::newRow("refused, time out") << -206 << "Query record time out";
    }
    void searchAnswerTold()
    {
        QFETCH(int, refusal);
        QFETCH(QString, told);
        told = CInitLanguage::instance()->translate(told);
        makeCurrent(firstCell());
        CorsettControl::RecordEntry later;
        later.begin = QDateTime(m_day, QTime(10, 0));
        later.end = later.begin.addSecs(600);
        later.text = "a#16#f.h264";
        CorsettControl::setRecordCatalogue(QStringLiteral("D1001C01"), 0, {later});
        const auto demoRecordings = qScopeGuard([] { CorsettControl::setRecordCatalogue(QStringLiteral("D1001C01"), 0, {}); });
        if (refusal)
            CorsettControl::scriptResult(QStringLiteral("P_Client_QueryRecordOpen"), refusal);
        FancyMessageBox::showMessage(QStringLiteral("before"));
        ModalSeam::clearRequests();
        playByTime();
        QVERIFY(m_side->playback()->handles().isEmpty());
        QStringList shown;
        for (const ModalRequest &r : ModalSeam::requests())
            shown << r.text;
        if (FancyMessageBox::instance()->text() != QLatin1String("before"))
            shown << FancyMessageBox::instance()->text();
        QCOMPARE(shown, QStringList{told});
    }

    // The wall shows the last device of the list file; one that cannot be read says so on the
    // wall and in a notice.
    void wallOfTheLastDevice_data()
    {
        QTest::addColumn<QByteArray>("devices");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("screens");
        QTest::newRow("decoder last") << QByteArray("<Device id=\"10\" ip=\"10.0.0.12\" /><Device id=\"1\" ip=\"127.0.0.48\" />")
                                      << "1" << 4;
        QTest::newRow("unknown last") << QByteArray("<Device id=\"1\" ip=\"127.0.0.48\" /><Device id=\"2\" ip=\"10.0.0.12\" />")
                                      << "2" << 0;
        // A decoder of the registry that does not answer.
        QTest::newRow("silent decoder last") << QByteArray("<Device id=\"1\" ip=\"127.0.0.48\" /><Device id=\"3\" ip=\"127.0.0.47\" />")
                                             << "3" << 0;
    }
    void wallOfTheLastDevice()
    {
        QFETCH(QByteArray, devices);
        QFETCH(QString, shown);
        QFETCH(int, screens);
        // Registering writes the list file: first the device, then the list of the case.
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("3", "Silent", "127.0.0.47", "admin", "", 2, 2, 0, 0));
        struct Forget
        {
            ~Forget() { CMatrixSdkConnect::instance()->RemoveDevice("3"); }
        } forget;
        QFile list(CMatrixSdkConnect::listPath());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<?xml version=\"1.0\" ?>\n<DeviceList>" + devices + "</DeviceList>\n");
        list.close();
        FancyMessageBox::release();
        CPlayBackPanel panel;
        auto *side = new CWallSideAdapter(&panel);
        panel.setWallSide(side);
        panel.onLocationChanged(1);
        CMatrixWnd *view = side->playback()->view();
        QCOMPARE(view->deviceId(), shown);
        QCOMPARE(view->screens().size(), screens);
        const QString failed = CInitLanguage::instance()->translate("Get device config failed, please check device is online");
        QCOMPARE(view->notice(), screens ? QString() : failed);
        QCOMPARE(FancyMessageBox::instance()->isVisible(), screens == 0);
        if (!screens)
            QCOMPARE(FancyMessageBox::instance()->text(), failed);
    }

    // The location chosen on the option page: where the window could not go, the page goes back
    // to what the screen shows (its record types and multi-play box with it); where it went, the
    // page shows the wall. Either way the operator is told why.
    void optionsShowWhereTheScreenIs_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("told");
        QTest::newRow("no device list") << "no list" << 0 << "TvWall.No wall device list";
        QTest::newRow("device list unreadable") << "bad list" << 0 << "TvWall.No wall device list";
        QTest::newRow("decoder wall unreadable") << "unknown device" << 1
                                                << "Get device config failed, please check device is online";
        QTest::newRow("wall playback will not stop") << "stop refused" << 1 << "";
    }
    void optionsShowWhereTheScreenIs()
    {
        QFETCH(QString, trouble);
        QFETCH(int, shown);
        QFETCH(QString, told);
        CPlaybackOption *page = m_panel->optionPage();
        if (trouble == "stop refused") {
            makeCurrent(firstCell());
            playByTime();
            QCOMPARE(m_side->playback()->handles().size(), 1);
            CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
            told = CClient::refusalText("Tip.Playback not stopped: %1", -1);
        } else {
            told = CInitLanguage::instance()->translate(told);
        }
        m_panel->onLocationChanged(0);
        QCOMPARE(page->m_cbLocation->currentIndex(), 0);
        if (trouble == "stop refused") {
            QCOMPARE(m_side->playback()->handles().size(), 1); // refused at the switch, and again
            CorsettControl::scriptResult(QStringLiteral("P_Client_StopPlaybackByTime"), -1);
        }
        const QList<int> localTypes = page->recordTypes();
        QFile::remove(CMatrixSdkConnect::listPath());
        QFile list(CMatrixSdkConnect::listPath());
        if (trouble == "bad list" || trouble == "unknown device") {
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(trouble == "bad list" ? "<DeviceList><Device id="
                                             : "<?xml version=\"1.0\" ?>\n<DeviceList><Device id=\"2\" ip=\"10.0.0.12\" /></DeviceList>\n");
            list.close();
        } else if (trouble == "stop refused") {
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write("<?xml version=\"1.0\" ?>\n<DeviceList><Device id=\"1\" ip=\"127.0.0.48\" /></DeviceList>\n");
            list.close();
        }
        FancyMessageBox::instance()->setText(QString());

        page->m_cbLocation->setCurrentIndex(1);
        QCOMPARE(m_panel->location(), shown);
        QCOMPARE(page->m_cbLocation->currentIndex(), shown);
        QCOMPARE(m_panel->grid()->isHidden(), shown == 1);
        QCOMPARE(wall()->isHidden(), shown == 0);
        QCOMPARE(page->recordTypes(), (shown ? QList<int>{0, 1, 2, 16} : localTypes));
        QCOMPARE(page->m_chkMulty->isHidden(), shown == 1);
        QVERIFY(!page->m_chkMulty->isChecked());
        QCOMPARE(FancyMessageBox::instance()->text(), told);
        if (trouble == "stop refused") {
            // The playback that would not stop is on the wall shown.
            QCOMPARE(m_side->playback()->handles().size(), 1);
            QCOMPARE(wall()->currentWindow(), firstCell());
            m_panel->onLocationChanged(0);
            QVERIFY(m_side->playback()->handles().isEmpty());
        }
    }

    void currentWallWindowRestrictsTheBar()
    {
        CPlayBackBar *bar = m_panel->controlBar();
        QList<QToolButton *> kept{bar->playButton(), bar->pauseButton(), bar->stopButton()};
        QList<QToolButton *> taken{bar->previousFrameButton(), bar->nextFrameButton(), bar->slowButton(),
                                   bar->fastButton(), bar->soundButton()};
        bar->setControlsEnabled(true);
        QVERIFY(bar->fastButton()->isEnabled() && bar->soundButton()->isEnabled());
        // A window of each of two screens made current, as a click on it does.
        for (int i : {0, 1}) {
            CScreenFrame *screen = wall()->screens().at(i);
            screen->onCurrentWndChanged(screen->cells().first());
            for (QToolButton *b : kept)
                QVERIFY2(b->isEnabled(), qPrintable(b->toolTip()));
            for (QToolButton *b : taken)
                QVERIFY2(!b->isEnabled(), qPrintable(b->toolTip()));
            QVERIFY(!bar->volumeSlider()->isEnabled());
            bar->setControlsEnabled(true);
        }
    }

    // Switching the mode makes the bar at once the bar of that side's current window: back on
    // the local side, the idle active window's (nothing enabled), not the wall's play, pause
    // and stop; on the wall, with its screens loaded anew, none until a window is clicked.
    void switchingSidesSetsTheBar_data()
    {
        QTest::addColumn<int>("to");
        QTest::newRow("wall to local") << 0;
        QTest::newRow("local to wall") << 1;
    }
    void switchingSidesSetsTheBar()
    {
        QFETCH(int, to);
        CPlayBackBar *bar = m_panel->controlBar();
        const QList<QToolButton *> all{bar->playButton(), bar->pauseButton(), bar->stopButton(),
                                       bar->previousFrameButton(), bar->nextFrameButton(), bar->slowButton(),
                                       bar->fastButton(), bar->soundButton()};
        if (to == 0) {
            makeCurrent(firstCell());
            QVERIFY(bar->playButton()->isEnabled() && bar->stopButton()->isEnabled());
        } else {
            m_panel->onLocationChanged(0);
            bar->setControlsEnabled(true); // as a playing local window leaves it
        }
        m_panel->onLocationChanged(to);
        QCOMPARE(m_panel->location(), to);
        for (QToolButton *b : all)
            QVERIFY2(!b->isEnabled(), qPrintable(b->toolTip()));
        QVERIFY(!bar->volumeSlider()->isEnabled());
        if (to == 1) {
            makeCurrent(firstCell());
            QVERIFY(bar->playButton()->isEnabled() && !bar->fastButton()->isEnabled());
        }
    }

    // The wall time line shows the day of the current wall window: another window made current,
    // or files of another day found by file and played on the wall, show their own day, and a
    // click at a time of their ranges moves that window's playback there.
    void timeLineShowsTheCurrentWindowsDay_data()
    {
        QTest::addColumn<bool>("byFile"); // the window plays files found by file, else a range by time
        QTest::newRow("another window made current") << false;
        QTest::newRow("files of another day") << true;
    }
    void timeLineShowsTheCurrentWindowsDay()
    {
        QFETCH(bool, byFile);
        const QDate first = m_day.addDays(-3), second = m_day;
        QList<CorsettControl::RecordEntry> list;
        for (const QDate &day : {first, second}) {
            for (int i = 0; i < 6; ++i) {
                CorsettControl::RecordEntry r;
                r.begin = QDateTime(day, QTime(1, 10 * i));
                r.end = r.begin.addSecs(600);
                r.text = "a#16#f.h264";
                r.sizeKb = 100;
                list << r;
            }
        }
        const QStringList channels{QStringLiteral("D1001C01"), QStringLiteral("D1001C02")};
        for (const QString &id : channels)
            CorsettControl::setRecordCatalogue(id, 0, list);
        auto *other = new QStandardItem(QStringLiteral("Back"));
        other->setData(channels[1], Qt::UserRole + 2);
        other->setData(4, Qt::UserRole + 4);
        m_channels.appendRow(other);
        const auto restore = qScopeGuard([&] {
            for (const QString &id : channels)
                CorsettControl::setRecordCatalogue(id, 0, {});
            m_channels.removeRow(other->row());
            CClient::instance()->clearRecordList();
        });
        const auto playOn = [this](QList<QModelIndex> rows, const QDate &day) {
            m_panel->onPlayByTime(rows, QDateTime(day, QTime(1, 0)), QDateTime(day, QTime(1, 30)), 0, 0);
        };
        m_panel->resize(1100, 750);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.data()));
        CChildFrame *a = firstCell();
        CChildFrame *b = wall()->screens().at(1)->cells().first();
        CTimePanel *line = m_side->wallTimeLine();
        if (byFile) {
            makeCurrent(b);
            playOn({other->index()}, second);
            makeCurrent(a);
            QVERIFY(CClient::instance()->searchRecordFiles(m_checked, QDateTime(first, QTime(0, 0)),
                                                           QDateTime(first, QTime(23, 59, 59)), 0, 0) >= 0);
            QStandardItemModel *results = CClient::instance()->recordModel();
            QVERIFY(results->rowCount() >= 2);
            for (int r : {0, 1})
                results->item(r, 0)->setCheckState(Qt::Checked);
            m_panel->onPlay();
        } else {
            makeCurrent(a);
            playOn(m_checked, first);
            makeCurrent(b);
            playOn({other->index()}, second);
            QCOMPARE(line->axle()->centerTime().date(), second);
            makeCurrent(a);
        }
        QVERIFY(m_side->playback()->wallHandle(a) >= 0);
        QVERIFY(m_side->playback()->wallHandle(b) >= 0);
        QCOMPARE(line->axle()->centerTime().date(), first);

        // Where the line shows 01:15, a click moves window a there.
        const QDateTime wanted(first, QTime(1, 15));
        CTimePanelItem *row = line->row(0);
        const int x = row->timeToX(wanted);
        QVERIFY(x > 0 && x < row->width());
        CorsettControl::clearCalls();
        const int bHandle = m_side->playback()->wallHandle(b);
        QTest::mouseClick(m_panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, row->mapTo(m_panel.data(), QPoint(x, 10)));
        const QList<CorsettControl::Call> calls = CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(0), channels[0]);
        const QDateTime from = QDateTime::fromString(calls.first().args.value(4), Qt::ISODate);
        // The first second of the column clicked.
        QVERIFY2(from <= wanted && from.secsTo(wanted) < line->axle()->secsPerPixel() + 1,
                 qPrintable(calls.first().args.value(4)));
        QVERIFY(m_side->playback()->wallHandle(a) >= 0);
        QCOMPARE(m_side->playback()->wallHandle(b), bHandle);
    }

    // The wall time line shows the current window's day already, dragged by the operator: that
    // window made current again (after another wall window without ranges was current) leaves
    // the line where the operator put it.
    void clickOnTheCurrentWallWindowLeavesTheTimeLine()
    {
        m_panel->resize(1100, 750);
        m_panel->show();
        m_panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_panel.data()));
        CChildFrame *cell = firstCell();
        makeCurrent(cell);
        playByTime();
        QVERIFY(m_side->playback()->wallHandle(cell) >= 0);
        CTimeAxle *axle = m_side->wallTimeLine()->axle();
        QCOMPARE(axle->centerTime().date(), m_day);
        axle->pan(axle->width() / 4);
        const QDateTime shown = axle->centerTime();
        QVERIFY(shown.time() != QTime(12, 0));

        // The operator was in another wall window meanwhile.
        CChildFrame *other = wall()->screens().at(1)->cells().first();
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // As a click on it gives it the keyboard.
        cell->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(cell->hasFocus());
        QVERIFY2(qAbs(axle->centerTime().secsTo(shown)) <= 2 * axle->secsPerPixel(),
                 qPrintable(axle->centerTime().toString(Qt::ISODate) + " for " + shown.toString(Qt::ISODate)));
    }

    // Without a current wall window, or with a busy one, play by time searches nothing and
    // leaves the wall time line and the local result table as they were.
    void playByTimeChecksTheWallWindowFirst_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("no current window") << false;
        QTest::newRow("busy window") << true;
    }
    void playByTimeChecksTheWallWindowFirst()
    {
        QFETCH(bool, busy);
        if (busy) {
            makeCurrent(firstCell());
            firstCell()->setChannel(QStringLiteral("D1001"), 0); // shows a live source
        }
        QCOMPARE(wall()->currentWindow() != nullptr, busy);
        const QDateTime earlier = QDateTime(m_day, QTime(0, 10));
        m_side->wallTimeLine()->addTime(0, earlier, earlier.addSecs(60));
        QStandardItemModel *results = CClient::instance()->recordModel();
        results->appendRow(new QStandardItem(QStringLiteral("1")));
        FancyMessageBox::instance()->setText(QString());

        playByTime();
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_QueryRecordOpen")).isEmpty());
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_PlaybackByTime_V2")).isEmpty());
        QVERIFY(m_side->playback()->handles().isEmpty());
        QCOMPARE(m_side->wallTimeLine()->times(0).size(), 1);
        QCOMPARE(results->rowCount(), 1);
        QCOMPARE(FancyMessageBox::instance()->text(),
                 busy ? CInitLanguage::instance()->translate(
                            QStringLiteral("this window is playing now, can't playback records"))
                      : QString());
        CClient::instance()->clearRecordList();
    }

    // The page's search by file and the wall's search by time are two searches, each shown where
    // its asker looks: the wall's spans on the wall's time line, the page's rows in the Result
    // list, which the wall's search leaves alone. A wall search that is not run (no right, no
    // answer to the check) is told once, as that, and not as "No Record" besides.
    void wallSearchLeavesThePagesResults_data()
    {
        QTest::addColumn<int>("rightAnswer"); // the right check at the wall's search; 1 held
        QTest::addColumn<QString>("told");
        QTest::newRow("spans found") << 1 << QString();
        QTest::newRow("no playback right") << 0 << QStringLiteral("Tip.No playback right");
        QTest::newRow("right check unanswered") << -601 << QStringLiteral("Tip.Right not checked");
    }
    void wallSearchLeavesThePagesResults()
    {
        QFETCH(int, rightAnswer);
        QFETCH(QString, told);
        CPlaybackOption *page = m_panel->optionPage();
        QAbstractItemModel *tree = page->m_tree->model();
        const QModelIndex channel = clienttest::findRow(tree, QStringLiteral("D1001C01"));
        QVERIFY(channel.isValid());
        tree->setData(channel, Qt::Checked, Qt::CheckStateRole);
        page->onClickTree(channel);
        page->m_dateEdit->setDate(m_day);
        page->m_btnSearch->click();
        QStandardItemModel *results = CClient::instance()->recordModel();
        const int rows = results->rowCount();
        QVERIFY(rows > 0);
        const QString firstRow = results->index(0, 1).data().toString();

        makeCurrent(firstCell());
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
        if (rightAnswer != 1)
            CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), rightAnswer);
        page->m_btnTimeSearch->click();
        QCOMPARE(m_side->playback()->handles().size(), told.isEmpty() ? 1 : 0);
        QCOMPARE(m_side->wallTimeLine()->times(0).isEmpty(), !told.isEmpty());
        QCOMPARE(results->rowCount(), rows);
        QCOMPARE(results->index(0, 1).data().toString(), firstRow);
        const QStringList boxes = modalTexts();
        QCOMPARE(boxes.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty())
            QVERIFY2(boxes.first().startsWith(told), qPrintable(boxes.first()));
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        tree->setData(channel, Qt::Unchecked, Qt::CheckStateRole);
        page->onClickTree(channel);
        CClient::instance()->clearRecordList();
    }
};

QTEST_MAIN(TestPlaybackWall)
#include "tst_playbackwall.moc"
