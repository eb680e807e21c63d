// Local playback in the window's grid against the demo server: ticked files played one after
// the other with the time line following, multi-play of four channels, the control bar's codes
// and speed captions, the watch of a file playback that stands still, and the sound that
// follows the active window.
#include <QtTest>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "corsett_control.h"
#include "cplaybackbar.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "cplaywndinfo.h"
#include "csearchresultpanel.h"
#include "ctimeaxle.h"
#include "ctimepanel.h"
#include "cvideownd.h"
#include "fancymessagebox.h"
#include "helper_panelfixture.h"
#include "cinitlanguage.h"
#include "modalseam.h"
#include "modelrows.h"
#include "corsett.h"
#include "qsubwidget.h"
#include "sdkstreams.h"
#include "runday.h"


namespace {

QList<CorsettControl::Call> opens()
{
    return CorsettControl::calls("P_Client_PlaybackByTime_V2");
}

QString iso(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

} // namespace

class TestLocalPlayback : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;
    QTemporaryDir m_dir;
    CPlayBackPanel *m_panel = nullptr;
    QList<panelfixture::Range> m_ranges;

    void *wnd(int i) const { return m_panel->grid()->GetWndHandle(i); }

    // Searches today for one channel and ticks the rows.
    // False when the five recordings were not found, the failure noted: the caller returns.
    bool searchAndTick(const QList<int> &rows)
    {
        [this] {
            QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
            panelfixture::searchToday(m_panel);
            QCOMPARE(CClient::instance()->recordModel()->rowCount(), 5);
        }();
        if (QTest::currentTestFailed())
            return false;
        for (int r : rows)
            panelfixture::tickRow(m_panel, r);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(panelfixture::logIn(m_dir));
        m_ranges = panelfixture::setTodayCatalogue("D1001C01");
    }
    void cleanupTestCase() { panelfixture::logOut(); }
    void init()
    {
        CGlobalRegistry::instance()->m_multiPlay = false;
        CGlobalRegistry::instance()->m_multiPlayRunning = false;
        m_panel = new CPlayBackPanel;
        m_panel->resize(1100, 750);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->grid()->SetActiveWnd(0, true);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }
    void cleanup()
    {
        // The tree's boxes are the shared tree's: the next test's window would find them ticked.
        m_panel->optionPage()->uncheckChannels();
        QVERIFY(panelfixture::stopAll(m_panel));
        delete m_panel;
        CClient::instance()->clearRecordList();
    }

    void tickedFilesPlayOneAfterTheOther()
    {
        if (!searchAndTick({4, 0, 2}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        int handle = info->m_nPlayHandle;
        QVERIFY(handle > 0);
        // The next window is made active for the next choice.
        QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(1));
        // The ranges are played in row order; the time line shows them on row 0.
        CTimePanelItem *row = m_panel->timeLine()->row(0);
        QCOMPARE(row->highlights().size(), 3);
        const QList<int> order{0, 2, 4};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(opens().size(), k + 1);
            QCOMPARE(opens().last().args.value(4), iso(m_ranges[order[k]].first));
            // The cursor follows the 500 ms poll.
            QTRY_VERIFY(row->currentTime() >= m_ranges[order[k]].first
                        && row->currentTime() <= m_ranges[order[k]].second);
            if (k == 2) {
                // Made active again, the playing window enables the bar.
                m_panel->grid()->SetActiveWnd(0, true);
                QVERIFY(m_panel->controlBar()->playButton()->isEnabled());
            }
            CorsettControl::finishPlayback(handle);
            if (k < 2) {
                QTRY_VERIFY(info->m_nPlayHandle != handle && info->m_nPlayHandle > 0);
                handle = info->m_nPlayHandle;
            }
        }
        // After the last range the window ends idle, its row is emptied and, as it is the
        // active window, the bar has nothing left to control.
        QTRY_COMPARE(info->m_nPlayHandle, 0);
        QCOMPARE(info->m_nState, 0);
        QVERIFY(row->times().isEmpty());
        QTRY_VERIFY(!m_panel->controlBar()->playButton()->isEnabled());
        QVERIFY(!m_panel->controlBar()->pauseButton()->isEnabled());
    }

    // A window that played files and then plays by time is no longer watched as a file
    // playback: a stream standing still is not moved onto the old file list.
    void byTimeTakesTheWindowFromItsFileList()
    {
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(m_panel->filePlaybacks().contains(wnd(0)));
        m_panel->grid()->SetActiveWnd(0, true);
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[2].first, m_ranges[4].second, 0, 0);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QTRY_VERIFY(info->m_nPlayHandle > 0);
        QCOMPARE(info->m_timeBegin, m_ranges[2].first);
        QVERIFY(!m_panel->filePlaybacks().contains(wnd(0)));
        CorsettControl::clearCalls();
        const QDateTime at = m_ranges[2].first.addSecs(5);
        for (int n = 0; n < 25; ++n)
            emit CClient::instance()->playProcess(0, at, wnd(0));
        QVERIFY(opens().isEmpty());
    }

    // The same in multi-play: a window that played a file list and is then taken by a multi-play
    // (of files or by time) is watched on no old list; a stream standing still there is not
    // moved onto the ranges it played before.
    void multiPlayTakesTheWindowsFromTheirFileLists_data()
    {
        QTest::addColumn<bool>("byTime");
        QTest::newRow("multi-play of files") << false;
        QTest::newRow("multi-play by time") << true;
    }
    void multiPlayTakesTheWindowsFromTheirFileLists()
    {
        QFETCH(bool, byTime);
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(m_panel->filePlaybacks().contains(wnd(0)));
        m_panel->optionPage()->m_chkMulty->click();
        QVERIFY(CGlobalRegistry::instance()->m_multiPlay);
        QVERIFY(m_panel->optionPage()->checkedChannels().isEmpty()); // the switch unticks the channels
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
        const panelfixture::Range played = byTime ? m_ranges[2] : m_ranges[3];
        if (byTime) {
            QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
            QCOMPARE(rows.size(), 1);
            m_panel->onPlayByTime(rows, m_ranges[2].first, m_ranges[4].second, 0, 0);
        } else {
            panelfixture::tickRow(m_panel, 0, false);
            panelfixture::tickRow(m_panel, 1, false);
            panelfixture::tickRow(m_panel, 3);
            m_panel->resultPanel()->m_btnPlayAll->click();
        }
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QTRY_VERIFY(info->m_nPlayHandle > 0);
        QVERIFY(CGlobalRegistry::instance()->m_multiPlayRunning);
        QCOMPARE(opens().last().args.value(4), iso(played.first));
        QVERIFY(!m_panel->filePlaybacks().contains(wnd(0)));
        CorsettControl::clearCalls();
        const QDateTime at = played.first.addSecs(5);
        for (int n = 0; n < 25; ++n)
            emit CClient::instance()->playProcess(0, at, wnd(0));
        QVERIFY(opens().isEmpty());
    }

    // Play with no ticked row starts nothing and says so. After a play by time the list is
    // empty, and its header no longer names the search before.
    void playWithoutTickedRowsIsTold_data()
    {
        QTest::addColumn<bool>("byTime");
        QTest::newRow("rows, none ticked") << false;
        QTest::newRow("the list emptied by a play by time") << true;
    }
    void playWithoutTickedRowsIsTold()
    {
        QFETCH(bool, byTime);
        if (!searchAndTick(byTime ? QList<int>{0} : QList<int>{}))
            return;
        CSearchResultPanel *result = m_panel->resultPanel();
        QCOMPARE(result->m_lbChannel->text(), QString("D1001C01"));
        QVERIFY(!result->m_lbTime->text().isEmpty());
        if (byTime) {
            QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
            m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
            QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
            QCOMPARE(CClient::instance()->recordModel()->rowCount(), 0);
            QVERIFY(result->m_lbChannel->text().isEmpty());
            QVERIFY(result->m_lbTime->text().isEmpty());
        } else {
            QCOMPARE(result->m_lbChannel->text(), QString("D1001C01"));
        }
        m_panel->grid()->SetActiveWnd(1, true);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        result->m_btnPlayAll->click();
        QVERIFY(opens().isEmpty());
        QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(1));
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QString("Tip.Playback.Tick the records to play."));
    }

    // A page of the last search shown after a play by time emptied the list: the header names
    // that search again.
    void pagesAfterPlayByTimeNameTheirSearch()
    {
        const QString channel("D1001C03");
        QList<CorsettControl::RecordEntry> records;
        for (int i = 0; i < 70; ++i) {
            CorsettControl::RecordEntry e;
            e.begin = QDateTime(clienttest::today(), QTime(9, 0)).addSecs(120 * i);
            e.end = e.begin.addSecs(60);
            e.sizeKb = 1024;
            e.text = "rec#" + channel.toLatin1() + "#p" + QByteArray::number(i) + ".mp4";
            records << e;
        }
        CorsettControl::setRecordCatalogue(channel, 1, records);
        const auto forget = qScopeGuard([channel] { CorsettControl::setRecordCatalogue(channel, 1, {}); });
        QVERIFY(panelfixture::tickChannel(m_panel, channel));
        m_panel->optionPage()->m_cbSource->setCurrentIndex(1);
        panelfixture::searchToday(m_panel);
        QCOMPARE(CClient::instance()->recordModel()->rowCount(), 64);
        CSearchResultPanel *result = m_panel->resultPanel();
        QCOMPARE(result->m_lbChannel->text(), channel);
        const QString time = result->m_lbTime->text();
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, records[0].begin, records[69].end, 1, 0);
        QCOMPARE(CClient::instance()->recordModel()->rowCount(), 0);
        QVERIFY(result->m_lbChannel->text().isEmpty());
        result->m_btnPageNxt->click();
        QCOMPARE(CClient::instance()->recordModel()->rowCount(), 6);
        QCOMPARE(result->m_lbChannel->text(), channel);
        QCOMPARE(result->m_lbTime->text(), time);
    }

    // A synchronous play whose windows will not all stop: Play in one window starts nothing,
    // the refusal is told once, and the synchronous play goes on.
    void refusedEndOfMultiPlayStartsNothing()
    {
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        m_panel->optionPage()->m_chkMulty->click();
        for (const char *id : {"D1001C01", "D1001C02"})
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        QVERIFY(registry->m_multiPlayRunning);
        const int first = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        QVERIFY(first > 0 && panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        m_panel->optionPage()->m_chkMulty->click();
        m_panel->optionPage()->uncheckChannels();
        if (!searchAndTick({1}))
            return;
        m_panel->grid()->SetActiveWnd(2, true);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        m_panel->resultPanel()->m_btnPlayAll->click();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, CClient::refusalText("Tip.Playback not stopped: %1", -1));
        QVERIFY(opens().isEmpty());
        QVERIFY(registry->m_multiPlayRunning);
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, first);
        QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(2));
    }

    void playingAgainInABusyWindow()
    {
        if (!searchAndTick({1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        const int first = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        QVERIFY(first > 0);
        m_panel->grid()->SetActiveWnd(0, true);
        panelfixture::tickRow(m_panel, 1, false);
        panelfixture::tickRow(m_panel, 3);
        m_panel->resultPanel()->m_btnPlayAll->click();
        QTRY_VERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0
                    && panelfixture::record(m_panel, 0)->m_nPlayHandle != first);
        QCOMPARE(opens().last().args.value(4), iso(m_ranges[3].first));
        QCOMPARE(m_panel->filePlaybacks().value(wnd(0)).ranges, (QList<panelfixture::Range>{m_ranges[3]}));
    }

    // A window's range ends, and the SDK gives the ended stream's handle to the next stream
    // the page opens (the window's next range, the window played again, or another window
    // after a stop) before the ended stream's end and close reports are handled: those reports
    // take nothing from the stream that now runs under the handle, which plays on through its
    // ranges.
    void handleGivenAgainBeforeTheEndedStreamsReports_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("window");  // the window the handle is given to
        QTest::addColumn<int>("playing"); // the range it plays under the handle
        QTest::newRow("the next range") << "next" << 0 << 1;
        QTest::newRow("the window played again") << "again" << 0 << 0;
        QTest::newRow("stopped, another window played") << "stop" << 1 << 0;
        QTest::newRow("a seek in the ended range") << "seek" << 0 << 0;
    }
    void handleGivenAgainBeforeTheEndedStreamsReports()
    {
        QFETCH(QString, then);
        QFETCH(int, window);
        QFETCH(int, playing);
        int closes = 0;
        QObject counter;
        // Queued behind the facade's own handling of each close report.
        connect(CClient::instance()->clientPrivate(), &CClientPrivate::playBackClosed, &counter,
                [&closes](int) { ++closes; }, Qt::QueuedConnection);
        if (!searchAndTick({0, 1, 2}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        const int handle = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        QVERIFY(handle > 0);
        // The scale zoomed in, while the range plays, until a column lands inside it.
        CTimePanelItem *row = m_panel->timeLine()->row(0);
        CTimeAxle *axle = m_panel->timeLine()->axle();
        const auto columnInside = [row, this] {
            for (int x = 0; x < row->width(); ++x)
                if (row->xToTime(x) > m_ranges[0].first.addSecs(2) && row->xToTime(x) < m_ranges[0].second.addSecs(-2))
                    return x;
            return -1;
        };
        for (int n = 0; then == "seek" && n < 20 && columnInside() < 0; ++n)
            axle->zoomIn(qBound(0, axle->timeToX(m_ranges[0].first), axle->width() - 1));
        QVERIFY(then != "seek" || columnInside() >= 0);
        // The mouse goes there first: a click through the window handles what the SDK queued
        // only after the click itself.
        QWindow *top = row->window()->windowHandle();
        const QPoint seekAt = row->mapTo(row->window(), QPoint(columnInside(), row->height() / 2));
        if (then == "seek")
            QTest::mouseMove(top, seekAt);
        CorsettControl::finishPlayback(handle);
        QVERIFY(clienttest::streamGoneUnprocessed(handle)); // its reports wait in the queue
        CorsettControl::setNextStreamHandle(handle);
        if (then == "again") {
            m_panel->grid()->SetActiveWnd(0, true);
            m_panel->resultPanel()->m_btnPlayAll->click();
        } else if (then == "stop") {
            m_panel->grid()->SetActiveWnd(0, true);
            QTest::mouseClick(m_panel->controlBar()->stopButton(), Qt::LeftButton);
            m_panel->grid()->SetActiveWnd(1, true);
            m_panel->resultPanel()->m_btnPlayAll->click();
        } else if (then == "seek") {
            // A click on the window's time line inside the range that ended: the stop finds the
            // stream gone, and the window reopens at the time clicked at once.
            m_panel->grid()->SetActiveWnd(0, true);
            CorsettControl::clearCalls();
            QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, seekAt);
            const QList<CorsettControl::Call> stops = CorsettControl::calls("P_Client_StopPlaybackByTime");
            QCOMPARE(stops.size(), 1);
            QCOMPARE(stops.first().result, int(P_CLIENT_ERR_UNKNOWN_STREAM));
            QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, handle);
        }
        QTRY_COMPARE(closes, 1);

        CPlayWndInfo *info = panelfixture::record(m_panel, window);
        QCOMPARE(info->m_nPlayHandle, handle);
        QCOMPARE(info->m_timeBegin, m_ranges[playing].first);
        QCOMPARE(info->m_nState, 1);
        QCOMPARE(clienttest::playbackStreamsIn(quintptr(wnd(window))), QList<int>{handle});
        QCOMPARE(CGlobalRegistry::instance()->findPlaybackWnd(handle), info);
        QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel("D1001C01"), QList<int>{handle});
        if (window != 0)
            QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);

        // Its range ends: the window goes on with its next one.
        CorsettControl::finishPlayback(handle);
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != handle);
        QCOMPARE(info->m_timeBegin, m_ranges[playing + 1].first);
        QCOMPARE(CGlobalRegistry::instance()->handlesOfChannel("D1001C01"), QList<int>{info->m_nPlayHandle});
    }

    void multiPlayOfFourChannels()
    {
        m_panel->optionPage()->m_chkMulty->click();
        QVERIFY(CGlobalRegistry::instance()->m_multiPlay);
        const QStringList channels{"D1001C01", "D1001C02", "D1002C01", "D2001C01"};
        for (const QString &id : channels)
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        QCOMPARE(rows.size(), 4);
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(panelfixture::record(m_panel, i)->m_nPlayHandle > 0, qPrintable(channels[i]));
            QCOMPARE(panelfixture::record(m_panel, i)->m_strChannelId, channels[i]);
            // Each row of the time line gets the records of its window.
            QVERIFY(!m_panel->timeLine()->row(i)->times().isEmpty());
        }
        QVERIFY(CGlobalRegistry::instance()->m_multiPlayRunning);
        QTRY_COMPARE(int(CorsettControl::streams().size()), 4);
        // A bar command goes to every window; the stop closes all four.
        m_panel->controlBar()->pauseButton()->setEnabled(true);
        m_panel->onCommanded(CPlayBackBar::Pause);
        QCOMPARE(CorsettControl::calls("P_Client_PlaybackControl").size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(CorsettControl::playbackPaused(panelfixture::record(m_panel, i)->m_nPlayHandle));
        m_panel->onCommanded(CPlayBackBar::Stop);
        QVERIFY(!CGlobalRegistry::instance()->m_multiPlayRunning);
        for (int i = 0; i < 4; ++i)
            QTRY_COMPARE(panelfixture::record(m_panel, i)->m_nPlayHandle, 0);
    }

    // A checked row whose channel resolves to nothing is passed over: the channels after it
    // play in the next windows, and the running flag lets the bar drive and stop them all.
    void multiPlayByTimePassesOverAnUnresolvedChannel()
    {
        m_panel->optionPage()->m_chkMulty->click();
        for (const char *id : {"D1001C01", "D1001C02"})
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QList<QModelIndex> checked = m_panel->optionPage()->checkedChannels();
        QList<QModelIndex> rows{checked.at(0), QModelIndex(), checked.at(1)};
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        QCOMPARE(panelfixture::record(m_panel, 0)->m_strChannelId, QString("D1001C01"));
        QCOMPARE(panelfixture::record(m_panel, 1)->m_strChannelId, QString("D1001C02"));
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        QCOMPARE(panelfixture::record(m_panel, 2)->m_nPlayHandle, 0);
        QVERIFY(!m_panel->timeLine()->row(1)->times().isEmpty());
        QVERIFY(m_panel->timeLine()->row(2)->times().isEmpty());
        QVERIFY(CGlobalRegistry::instance()->m_multiPlayRunning);
        m_panel->onCommanded(CPlayBackBar::Stop);
        QVERIFY(!CGlobalRegistry::instance()->m_multiPlayRunning);
        for (int i = 0; i < 2; ++i)
            QTRY_COMPARE(panelfixture::record(m_panel, i)->m_nPlayHandle, 0);
    }

    void multiPlayOfTickedFiles()
    {
        m_panel->optionPage()->m_chkMulty->click();
        for (const char *id : {"D1001C01", "D1001C02", "D1002C01"})
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        panelfixture::searchToday(m_panel);
        // The result rows are those of the last channel; its ranges play in every window.
        QStandardItemModel *results = CClient::instance()->recordModel();
        QVERIFY(results->rowCount() > 1);
        panelfixture::tickRow(m_panel, 0);
        panelfixture::tickRow(m_panel, 1);
        m_panel->resultPanel()->m_btnPlayAll->click();
        for (int i = 0; i < 3; ++i)
            QVERIFY(panelfixture::record(m_panel, i)->m_nPlayHandle > 0);
        QCOMPARE(panelfixture::record(m_panel, 3)->m_nPlayHandle, 0);
        QVERIFY(CGlobalRegistry::instance()->m_multiPlayRunning);
        QCOMPARE(opens().size(), 3);
        // The record type of a multi-play is always 0.
        for (const CorsettControl::Call &c : opens())
            QCOMPARE(c.args.value(4), opens().first().args.value(4));
    }

    void controlBarCodes_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        using L = QList<int>;
        QTest::newRow("play at normal speed resumes") << L{} << 0 << 4 << QString();
        QTest::newRow("play while paused resumes") << L{2} << 0 << 4 << QString();
        QTest::newRow("play at x4 goes to normal") << L{3, 3} << 0 << 0 << QString();
        QTest::newRow("fast") << L{} << 3 << 1 << "x2";
        QTest::newRow("fast to x8") << L{3, 3} << 3 << 1 << "x8";
        QTest::newRow("fast at x8 goes to normal") << L{3, 3, 3} << 3 << 0 << QString();
        QTest::newRow("slow") << L{} << 4 << 2 << "1/2";
        QTest::newRow("slow to 1/4") << L{4} << 4 << 2 << "1/4";
        QTest::newRow("slow at 1/4 goes to normal") << L{4, 4} << 4 << 0 << QString();
        QTest::newRow("pause") << L{} << 2 << 3 << QString();
        QTest::newRow("next frame") << L{} << 5 << 6 << QString();
        QTest::newRow("previous frame") << L{} << 6 << 5 << QString();
    }
    void controlBarCodes()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, command);
        QFETCH(int, code);
        QFETCH(QString, caption);
        if (!searchAndTick({0}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        for (int c : before)
            m_panel->onCommanded(c);
        CorsettControl::clearCalls();
        m_panel->onCommanded(command);
        const auto sent = CorsettControl::calls("P_Client_PlaybackControl");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().args.value(1).toInt(), code);
        const QString plain = m_panel->timeLine()->rowCaption(0);
        if (caption.isEmpty()) {
            QVERIFY2(!plain.contains("x") && !plain.contains("/"), qPrintable(plain));
            QVERIFY(m_panel->controlBar()->fastButton()->toolTip() != QStringLiteral("x2"));
        } else {
            QVERIFY2(plain.contains(caption), qPrintable(plain));
            QCOMPARE(m_panel->controlBar()->fastButton()->toolTip(), caption);
        }
    }

    // Multi-play with its windows at different speeds (one restarted at normal speed by its
    // next range or a seek): a bar command tells each window from its own speed and state, each
    // row shows its window's speed, and the bar's tip the active window's.
    void multiPlaySpeedsPerWindow_data()
    {
        QTest::addColumn<QList<int>>("speeds"); // of windows 1 to 3 before the command
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("shown"); // after it, per window
        using L = QList<int>;
        const int fast = CPlayBackBar::Fast, slow = CPlayBackBar::Slow;
        QTest::newRow("fast, one at normal") << L{1, 0, 1} << 0 << fast << L{1, 1, 1}
                                             << QStringList{"x4", "x2", "x4"};
        QTest::newRow("fast, one at x8") << L{3, 0, 2} << 1 << fast << L{0, 1, 1} << QStringList{"", "x2", "x8"};
        QTest::newRow("slow, one at 1/4") << L{-2, 2, 0} << 0 << slow << L{0, 2, 2} << QStringList{"", "x2", "1/2"};
        QTest::newRow("play, one fast") << L{2, 0, -1} << 1 << int(CPlayBackBar::Play) << L{0, 4, 0}
                                        << QStringList{"", "", ""};
        QTest::newRow("pause keeps each speed") << L{1, -1, 0} << 0 << int(CPlayBackBar::Pause) << L{3, 3, 3}
                                                << QStringList{"x2", "1/2", ""};
        QTest::newRow("next frame, active at normal") << L{2, 0, 1} << 1 << int(CPlayBackBar::NextFrame)
                                                      << L{6, 6, 6} << QStringList{"x4", "", "x2"};
    }
    void multiPlaySpeedsPerWindow()
    {
        QFETCH(QList<int>, speeds);
        QFETCH(int, active);
        QFETCH(int, command);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, shown);
        m_panel->optionPage()->m_chkMulty->click();
        for (const char *id : {"D1001C01", "D1001C02", "D1002C01"})
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        QVERIFY(CGlobalRegistry::instance()->m_multiPlayRunning);
        CTimePanel *line = m_panel->timeLine();
        CPlayBackBar *bar = m_panel->controlBar();
        const QString ownTip = bar->fastButton()->toolTip();
        QStringList names;
        for (int i = 0; i < speeds.size(); ++i) {
            QVERIFY(panelfixture::record(m_panel, i)->m_nPlayHandle > 0);
            names << line->rowCaption(i);
            // Each window at its own speed, as the window's own commands or its restart left it.
            const int step = speeds[i] > 0 ? 1 : 2;
            for (int n = 0; n < qAbs(speeds[i]); ++n)
                QCOMPARE(CClient::instance()->playbackControl(wnd(i), step), 0);
            QCOMPARE(panelfixture::record(m_panel, i)->pbs._speed, speeds[i]);
        }
        m_panel->grid()->SetActiveWnd(active, true);
        CorsettControl::clearCalls();
        m_panel->onCommanded(command);
        const auto sent = CorsettControl::calls("P_Client_PlaybackControl");
        QCOMPARE(sent.size(), codes.size());
        for (int i = 0; i < codes.size(); ++i) {
            QCOMPARE(sent[i].args.value(0), QStringLiteral("0x%1").arg(quintptr(wnd(i)), 0, 16));
            QCOMPARE(sent[i].args.value(1).toInt(), codes[i]);
            const QString caption = shown[i].isEmpty() ? names[i] : QStringLiteral("%1 %2").arg(names[i], shown[i]);
            QCOMPARE(line->rowCaption(i), caption);
        }
        QCOMPARE(bar->fastButton()->toolTip(), shown[active].isEmpty() ? ownTip : shown[active]);
        QCOMPARE(bar->slowButton()->toolTip() == bar->fastButton()->toolTip(), !shown[active].isEmpty());
    }

    // A row's caption shows its name and its speed whole, at every speed; the bars keep their
    // place as the speed changes.
    void speedCaptionIsWhole_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("speed");
        const int fast = CPlayBackBar::Fast, slow = CPlayBackBar::Slow;
        using L = QList<int>;
        QTest::newRow("x2") << 0 << L{fast} << "x2";
        QTest::newRow("x4") << 0 << L{fast, fast} << "x4";
        QTest::newRow("x8, window 4") << 3 << L{fast, fast, fast} << "x8";
        QTest::newRow("1/2") << 0 << L{slow} << "1/2";
        QTest::newRow("1/4, window 4") << 3 << L{slow, slow} << "1/4";
    }
    void speedCaptionIsWhole()
    {
        QFETCH(int, window);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, speed);
        if (!searchAndTick({0}))
            return;
        m_panel->grid()->SetActiveWnd(window, true);
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(panelfixture::record(m_panel, window)->m_nPlayHandle > 0);
        m_panel->grid()->SetActiveWnd(window, true);
        CTimePanel *line = m_panel->timeLine();
        auto *tree = line->findChild<QTreeWidget *>(QStringLiteral("TimeLinePanel"));
        QVERIFY(tree);
        QAbstractItemView *view = tree; // the width the rows' captions ask for
        const QString name = line->rowCaption(window);
        const int barsAt = line->axle()->x();
        CPlayBackBar *bar = m_panel->controlBar();
        for (int c : clicks)
            QTest::mouseClick(c == CPlayBackBar::Fast ? bar->fastButton() : bar->slowButton(), Qt::LeftButton);
        QCOMPARE(line->rowCaption(window), QStringLiteral("%1 %2").arg(name, speed));
        QVERIFY2(view->sizeHintForColumn(0) <= tree->columnWidth(0),
                 qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                .arg(line->rowCaption(window)).arg(view->sizeHintForColumn(0)).arg(tree->columnWidth(0))));
        QCOMPARE(line->axle()->x(), barsAt);
        QCOMPARE(tree->columnWidth(0), barsAt + 1);
    }

    // The SDK refuses the control: the window stays in its state and speed, the captions say
    // what plays, and the operator is told the SDK's code.
    void refusedControlChangesNothing_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("command");
        using L = QList<int>;
        QTest::newRow("pause") << L{} << int(CPlayBackBar::Pause);
        QTest::newRow("fast") << L{} << int(CPlayBackBar::Fast);
        QTest::newRow("slow at x2") << L{int(CPlayBackBar::Fast)} << int(CPlayBackBar::Slow);
        QTest::newRow("next frame") << L{} << int(CPlayBackBar::NextFrame);
        QTest::newRow("play while paused") << L{int(CPlayBackBar::Pause)} << int(CPlayBackBar::Play);
    }
    void refusedControlChangesNothing()
    {
        QFETCH(QList<int>, before);
        QFETCH(int, command);
        if (!searchAndTick({0}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QVERIFY(info->m_nPlayHandle > 0);
        for (int c : before)
            m_panel->onCommanded(c);
        const int state = info->m_nState, segmentState = info->pbs._state, speed = info->pbs._speed;
        const bool paused = CorsettControl::playbackPaused(info->m_nPlayHandle);
        const QString caption = m_panel->timeLine()->rowCaption(0);
        const QString speedTip = m_panel->controlBar()->fastButton()->toolTip();
        QSignalSpy told(CErrorMessager::instance(), &CErrorMessager::sig_showError);
        CorsettControl::scriptResult("P_Client_PlaybackControl", P_CLIENT_ERR_UNKNOWN_STREAM);
        m_panel->onCommanded(command);
        QCOMPARE(info->m_nState, state);
        QCOMPARE(info->pbs._state, segmentState);
        QCOMPARE(info->pbs._speed, speed);
        QCOMPARE(CorsettControl::playbackPaused(info->m_nPlayHandle), paused);
        QCOMPARE(m_panel->timeLine()->rowCaption(0), caption);
        QCOMPARE(m_panel->controlBar()->fastButton()->toolTip(), speedTip);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toInt(), P_CLIENT_ERR_UNKNOWN_STREAM);
    }

    void commandsWithNothingPlaying()
    {
        m_panel->controlBar()->setControlsEnabled(true);
        m_panel->onCommanded(CPlayBackBar::Pause);
        QVERIFY(CorsettControl::calls("P_Client_PlaybackControl").isEmpty());
        QVERIFY(!m_panel->controlBar()->pauseButton()->isEnabled());
        m_panel->onCommanded(7);
        QVERIFY(CorsettControl::calls("P_Client_PlaybackControl").isEmpty());
    }

    // Reports with an unchanged position: from the 12th the window moves on when more than
    // 90% of its range has played, from the 21st in any case; after the last range, never.
    void stallWatch_data()
    {
        QTest::addColumn<int>("range");      // ticked range index now playing (of three)
        QTest::addColumn<int>("percent");    // position inside it
        QTest::addColumn<int>("movesAt");    // the unchanged report that moves on, 0: none
        QTest::newRow("near the end: 12th") << 0 << 95 << 12;
        QTest::newRow("early in the range: 21st") << 0 << 10 << 21;
        QTest::newRow("exactly 90%: 21st") << 1 << 90 << 21;
        QTest::newRow("before the range's begin: 21st") << 1 << -50 << 21;
        QTest::newRow("last range: never") << 2 << 95 << 0;
    }
    void stallWatch()
    {
        QFETCH(int, range);
        QFETCH(int, percent);
        QFETCH(int, movesAt);
        if (!searchAndTick({0, 1, 2}))
            return;
        // A play handle that the stand-in does not run: only synthetic reports reach the watch.
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", 900 + range);
        m_panel->resultPanel()->m_btnPlayAll->click();
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QCOMPARE(info->m_nPlayHandle, 900 + range);
        info->m_timeBegin = m_ranges[range].first;
        info->m_timeEnd = m_ranges[range].second;
        const QDateTime at = m_ranges[range].first.addSecs(60 * percent / 100);
        CorsettControl::clearCalls();
        emit CClient::instance()->playProcess(0, at, wnd(0)); // the position changes: the count starts
        QCOMPARE(m_panel->stallState(wnd(0)), 0);
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", 950);
        for (int n = 1; n <= 25; ++n) {
            emit CClient::instance()->playProcess(0, at, wnd(0));
            const bool moved = !opens().isEmpty();
            if (moved) {
                QCOMPARE(n, movesAt);
                QCOMPARE(opens().first().args.value(4), iso(m_ranges[range + 1].first));
                QCOMPARE(m_panel->stallState(wnd(0)), 0);
                QCOMPARE(m_panel->filePlaybacks().value(wnd(0)).unchangedCount, 0);
                break;
            }
            QVERIFY2(movesAt == 0 || n < movesAt, qPrintable(QString::number(n)));
            if (n >= 12 && n <= 20)
                QCOMPARE(m_panel->stallState(wnd(0)), 9999);
            if (n >= 21)
                QCOMPARE(m_panel->stallState(wnd(0)), 99999);
        }
        if (movesAt == 0) {
            QVERIFY(opens().isEmpty());
            // A moving position resets the watch.
            emit CClient::instance()->playProcess(0, at.addSecs(1), wnd(0));
            QCOMPARE(m_panel->stallState(wnd(0)), 0);
            // The scripted handle is not used: take it out of the way.
            const int32_t t[6] = {2026, 1, 1, 0, 0, 0};
            QCOMPARE(CClient::instance()->connectPlaybackByTime(wnd(3), "D1001C01", 0, 0, t, t), 950);
        }
        CorsettControl::clearCalls();
        // Reports of another row are not this window's.
        const QDateTime shown = m_panel->timeLine()->row(0)->currentTime();
        emit CClient::instance()->playProcess(1, at.addSecs(30), wnd(1));
        QVERIFY(opens().isEmpty());
        QCOMPARE(m_panel->timeLine()->row(0)->currentTime(), shown);
        // The stand-in never ran these handles: they leave the registry by hand.
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        for (int h : registry->playbackHandlesOf(info))
            registry->removePlaybackMap(h);
    }

    // Two windows play files, each with its own watch: what the other window does (standing on
    // its last file, playing on, standing a while) neither holds this window's move nor makes one.
    void stallWatchPerWindow_data()
    {
        QTest::addColumn<int>("otherRange"); // range window 1 plays (of three)
        QTest::addColumn<bool>("otherPlays"); // window 1's position moves at every report
        QTest::addColumn<int>("percent");    // window 0's position inside its first range
        QTest::addColumn<bool>("steady");    // window 0 plays on: its second changes every other report
        QTest::addColumn<int>("movesAt");    // window 0's report that moves it on, 0: none
        QTest::newRow("the other stands on its last file") << 2 << false << 10 << false << 21;
        QTest::newRow("the other plays") << 0 << true << 10 << false << 21;
        QTest::newRow("the other stands a while, this one plays near its end") << 2 << false << 95 << true << 0;
    }
    void stallWatchPerWindow()
    {
        QFETCH(int, otherRange);
        QFETCH(bool, otherPlays);
        QFETCH(int, percent);
        QFETCH(bool, steady);
        QFETCH(int, movesAt);
        CClient *client = CClient::instance();
        // Window 1 plays another bus's files: one device's recordings play in one window.
        const QList<panelfixture::Range> others = panelfixture::setTodayCatalogue("D1002C01");
        const auto restore = qScopeGuard([] { CorsettControl::setRecordCatalogue("D1002C01", 0, {}); });
        if (!searchAndTick({0, 1, 2}))
            return;
        // Play handles the stand-in does not run: only these reports reach the watches.
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", 900);
        m_panel->resultPanel()->m_btnPlayAll->click(); // window 0; window 1 is active next
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01", false));
        QVERIFY(panelfixture::tickChannel(m_panel, "D1002C01"));
        panelfixture::searchToday(m_panel);
        for (int r : {0, 1, 2})
            panelfixture::tickRow(m_panel, r);
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", 910);
        m_panel->resultPanel()->m_btnPlayAll->click();
        CPlayWndInfo *mine = panelfixture::record(m_panel, 0);
        CPlayWndInfo *other = panelfixture::record(m_panel, 1);
        QCOMPARE(mine->m_nPlayHandle, 900);
        QCOMPARE(other->m_nPlayHandle, 910);
        QVERIFY(m_panel->filePlaybacks().contains(wnd(0)));
        QVERIFY(m_panel->filePlaybacks().contains(wnd(1)));
        mine->m_timeBegin = m_ranges[0].first;
        mine->m_timeEnd = m_ranges[0].second;
        other->m_timeBegin = others[otherRange].first;
        other->m_timeEnd = others[otherRange].second;
        const QDateTime at = m_ranges[0].first.addSecs(60 * percent / 100);
        const QDateTime otherAt = others[otherRange].first.addSecs(6);
        CorsettControl::clearCalls();
        emit client->playProcess(0, at, wnd(0));
        emit client->playProcess(1, otherAt, wnd(1));
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", 950);
        int moved = 0;
        for (int n = 1; n <= 30 && moved == 0; ++n) {
            emit client->playProcess(1, otherPlays ? otherAt.addSecs(n) : otherAt, wnd(1));
            QVERIFY(opens().isEmpty()); // window 1 never moves on here
            emit client->playProcess(0, steady ? at.addSecs(n / 2) : at, wnd(0));
            if (!opens().isEmpty())
                moved = n;
        }
        QCOMPARE(moved, movesAt);
        if (movesAt) {
            QCOMPARE(opens().size(), 1);
            QCOMPARE(opens().first().args.value(4), iso(m_ranges[1].first));
            QCOMPARE(mine->m_nPlayHandle, 950);
            QCOMPARE(other->m_nPlayHandle, 910);
        } else {
            QCOMPARE(mine->m_nPlayHandle, 900);
            QCOMPARE(m_panel->stallState(wnd(0)), 0);
            QCOMPARE(m_panel->stallState(wnd(1)), 99999);
            // The scripted handle is not used: take it out of the way.
            const int32_t t[6] = {2026, 1, 1, 0, 0, 0};
            QCOMPARE(client->connectPlaybackByTime(wnd(3), "D1001C01", 0, 0, t, t), 950);
        }
        // The stand-in never ran these handles: they leave the registry by hand.
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        for (CPlayWndInfo *info : {mine, other})
            for (int h : registry->playbackHandlesOf(info))
                registry->removePlaybackMap(h);
    }

    // A file playback that stands still is moved on to the next ticked file by the watch, as the
    // end of the file would move it: its recording goes on in a new file that takes the pictures,
    // and its sound plays on the new stream.
    void stalledFileMovesOnWithWhatItDid()
    {
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        client->localSettings().RecordPath = m_dir.path() + "/Records";
        if (!searchAndTick({0, 1, 2}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int first = info->m_nPlayHandle;
        QVERIFY(first > 0);
        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QVERIFY(info->m_bSound);
        client->startPlaybackRecord(wnd(0));
        QVERIFY(info->m_bRecording);
        const QString firstFile = info->m_strRecordFile;
        QTRY_VERIFY(QFileInfo(firstFile).size() > 0);
        info->setLocalRange(true);
        client->setLocalRange(wnd(0), QPoint(80, 60), QPoint(159, 119), 160, 120);
        const QRect zoomed = info->m_rcLocalRange;
        QVERIFY(zoomed.isValid());
        // The SDK's stream stands still while the window plays.
        QCOMPARE(P_Client_PlaybackControl(wnd(0), P_CLIENT_PLAY_PAUSE), 0);
        QSignalSpy polled(client, &CClient::playProcess);
        QVERIFY(polled.wait(5000));
        const QDateTime standing = polled.last().at(1).toDateTime();
        CorsettControl::clearCalls();
        for (int n = 0; n < 25 && info->m_nPlayHandle == first; ++n)
            emit client->playProcess(0, standing, wnd(0));
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
        QCOMPARE(opens().last().args.value(4), iso(m_ranges[1].first));
        QVERIFY(info->m_bRecording);
        QVERIFY(info->m_strRecordFile != firstFile);
        const qint64 size = QFileInfo(info->m_strRecordFile).size();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(info->m_strRecordFile).size() > size, 30000);
        QVERIFY(QFileInfo(firstFile).size() > 0);
        QVERIFY(info->m_bSound);
        QCOMPARE(registry->m_playbackSoundWnd, wnd(0));
        QVERIFY(info->m_bLocalRange);
        QCOMPARE(info->m_rcLocalRange, zoomed);
        QStringList order;
        for (const CorsettControl::Call &c : CorsettControl::calls())
            if (c.function == "P_Client_PlaybackByTime_V2" || c.function == "P_Client_OpenSound")
                order << c.function;
        QCOMPARE(order, (QStringList{"P_Client_PlaybackByTime_V2", "P_Client_OpenSound"}));
        client->stopPlaybackRecord(wnd(0));
    }

    // The ticked files after the one that stands still have times that cannot be read: the watch
    // has nothing to move on to, and the window plays on where it is, at every stall.
    void stalledBeforeOnlyUnreadableFilesStays()
    {
        const auto restore = qScopeGuard([this] { m_ranges = panelfixture::setTodayCatalogue("D1001C01"); });
        panelfixture::setCatalogueWithUnreadableEnds("D1001C01", m_ranges, {3, 4});
        if (!searchAndTick({2, 3, 4}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int first = info->m_nPlayHandle;
        QVERIFY(first > 0);
        QCOMPARE(info->m_timeBegin, m_ranges[2].first);
        QCOMPARE(P_Client_PlaybackControl(wnd(0), P_CLIENT_PLAY_PAUSE), 0);
        CClient *client = CClient::instance();
        QSignalSpy polled(client, &CClient::playProcess);
        QVERIFY(polled.wait(5000));
        const QDateTime standing = polled.last().at(1).toDateTime();
        CorsettControl::clearCalls();
        for (int stall = 0; stall < 2; ++stall) {
            for (int n = 0; n < 25; ++n)
                emit client->playProcess(0, standing, wnd(0));
            QVERIFY(opens().isEmpty());
            QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
            QCOMPARE(info->m_nPlayHandle, first);
            QCOMPARE(info->m_timeBegin, m_ranges[2].first);
            QCOMPARE(m_panel->stallState(wnd(0)), 99999);
            // The stream moves a little and stands again.
            emit client->playProcess(0, standing.addSecs(1), wnd(0));
        }
    }

    // A paused or single-framed window stands still on purpose: twelve seconds of the facade's
    // 500 ms poll leave it where it is. Played on, it is watched again from a count of zero.
    void heldPlaybackIsNotStalled_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("state");
        QTest::newRow("pause") << int(CPlayBackBar::Pause) << 2;
        QTest::newRow("single frame") << int(CPlayBackBar::NextFrame) << 4;
    }
    void heldPlaybackIsNotStalled()
    {
        QFETCH(int, command);
        QFETCH(int, state);
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int handle = info->m_nPlayHandle;
        QVERIFY(handle > 0);
        CTimePanelItem *row = m_panel->timeLine()->row(0);
        QTRY_VERIFY(row->currentTime() > m_ranges[0].first);
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayBackBar *bar = m_panel->controlBar();
        QToolButton *button = command == CPlayBackBar::Pause ? bar->pauseButton() : bar->nextFrameButton();
        button->click();
        QCOMPARE(info->m_nState, state);
        QVERIFY(CorsettControl::playbackPaused(handle));
        CorsettControl::clearCalls();

        CClient *client = CClient::instance();
        auto tick = [client] {
            QTimerEvent event(client->timerId());
            QCoreApplication::sendEvent(client, &event);
        };
        tick();
        const QDateTime held = row->currentTime();
        QVERIFY(held >= m_ranges[0].first && held < m_ranges[0].second);
        for (int n = 0; n < 24; ++n)
            tick();
        QCOMPARE(row->currentTime(), held);
        QVERIFY(opens().isEmpty());
        QCOMPARE(info->m_nPlayHandle, handle);
        QCOMPARE(info->m_timeBegin, m_ranges[0].first);
        QCOMPARE(info->m_nState, state);
        QCOMPARE(m_panel->stallState(wnd(0)), 0);

        // Played on and standing still, it moves to the next range at the 21st unchanged report.
        bar->playButton()->click();
        QCOMPARE(info->m_nState, 1);
        for (int n = 1; n <= 21; ++n) {
            emit client->playProcess(0, held, wnd(0));
            QCOMPARE(opens().isEmpty(), n < 21);
        }
        QCOMPARE(opens().first().args.value(4), iso(m_ranges[1].first));
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != handle);
    }

    // The facade gives sound only to a window that plays: asked in a paused window, the sound
    // stays off and the bar says so, and nothing is left to be turned off later.
    // Sound on or a volume the SDK refuses: the bar shows what the window has, and the operator
    // is told the SDK's code.
    void refusedSoundIsTold()
    {
        if (!searchAndTick({0}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QVERIFY(info->m_nPlayHandle > 0);
        CPlayBackBar *bar = m_panel->controlBar();
        QSignalSpy told(CErrorMessager::instance(), &CErrorMessager::sig_showError);

        CorsettControl::scriptResult("P_Client_OpenSound", P_CLIENT_ERR_UNKNOWN_STREAM);
        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QVERIFY(!info->m_bSound);
        QVERIFY(!bar->soundButton()->isChecked());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.takeFirst().first().toInt(), P_CLIENT_ERR_UNKNOWN_STREAM);

        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QVERIFY(info->m_bSound);
        QCOMPARE(bar->volumeSlider()->value(), 100);
        CorsettControl::scriptResult("P_Client_SetVolume", P_CLIENT_ERR_UNKNOWN_STREAM);
        bar->volumeSlider()->setValue(40); // as a drag does
        QCOMPARE(info->m_nVolume, 100);
        QCOMPARE(bar->volumeSlider()->value(), 100);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.takeFirst().first().toInt(), P_CLIENT_ERR_UNKNOWN_STREAM);
        bar->volumeSlider()->setValue(40);
        QCOMPARE(info->m_nVolume, 40);
        QVERIFY(told.isEmpty());
    }

    // A talk takes the sound of the playback window that had it (one audio source at a time),
    // and the bar shows it off; when the talk ends (stopped, its device gone, its start
    // refused) the window plays its sound again at its volume and the bar shows it. Left for
    // window 1 meanwhile, the sound comes when window 0 is taken up again. Not when the
    // operator gave window 1 the sound meanwhile, or stopped window 0.
    void talkGivesThePlaybackSoundBack_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("end"); // how the talk ends: "stop", "offline", "refused"
        QTest::addColumn<bool>("soundBack");
        QTest::newRow("talk stopped") << "" << "stop" << true;
        QTest::newRow("talk's device goes offline") << "" << "offline" << true;
        QTest::newRow("talk refused") << "" << "refused" << true;
        QTest::newRow("window 1 made active meanwhile") << "window 1 active" << "stop" << true;
        QTest::newRow("window 1's sound turned on meanwhile") << "window 1's sound" << "" << false;
        QTest::newRow("window 0 stopped meanwhile") << "window 0 stopped" << "stop" << false;
    }
    void talkGivesThePlaybackSoundBack()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, end);
        QFETCH(bool, soundBack);
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        const QString talker = QStringLiteral("D1003");
        const auto restore = qScopeGuard([talker] {
            CorsettControl::setDeviceOnline(talker, true);
            if (!CGlobalRegistry::instance()->m_talkDeviceId.isEmpty())
                CClient::instance()->closeTalk(CGlobalRegistry::instance()->m_talkDeviceId);
        });
        if (!searchAndTick({0, 1, 2}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click(); // window 0; window 1 is active next
        QVERIFY(panelfixture::tickChannel(m_panel, "D1002C01"));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0); // window 1
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QVERIFY(info->m_nPlayHandle > 0);
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        CPlayBackBar *bar = m_panel->controlBar();
        const auto click = [](QWidget *w, QPoint at) {
            QWindow *window = w->window()->windowHandle();
            const QPoint p = w->mapTo(w->window(), at);
            QTest::mouseMove(window, p);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p);
        };
        const auto takeUp = [this, click](int n) {
            click(m_panel->grid()->GetSubWidget(wnd(n)), QPoint(10, 10));
            QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(n));
        };
        takeUp(0);
        click(bar->soundButton(), bar->soundButton()->rect().center());
        QCOMPARE(registry->m_playbackSoundWnd, wnd(0));
        bar->volumeSlider()->setValue(60); // as a drag does
        QCOMPARE(info->m_nVolume, 60);
        FancyMessageBox::instance()->setText(QString());
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();

        // The talk, as the live window's menu and the device tree start it.
        if (end == "refused")
            CorsettControl::scriptResult("P_Client_StartTalk", -1);
        client->setTalk(talker, true);
        if (end == "refused") {
            // The operator's own start: its refusal is told in a box.
            QCOMPARE(ModalSeam::requests().size(), 1);
            ModalSeam::clearRequests();
        } else {
            QCOMPARE(registry->m_talkDeviceId, talker);
            QVERIFY(!registry->m_playbackSoundWnd);
            QVERIFY(!info->m_bSound);
            QVERIFY(!bar->soundButton()->isChecked());
            ModalSeam::clearRequests();

            if (meanwhile == "window 1 active") {
                takeUp(1);
            } else if (meanwhile == "window 1's sound") {
                takeUp(1);
                click(bar->soundButton(), bar->soundButton()->rect().center());
                QCOMPARE(registry->m_playbackSoundWnd, wnd(1));
            } else if (meanwhile == "window 0 stopped") {
                click(bar->stopButton(), bar->stopButton()->rect().center());
                QTRY_COMPARE(info->m_nPlayHandle, 0);
            }
            if (end == "stop") {
                client->setTalk(talker, false);
            } else if (end == "offline") {
                CorsettControl::setDeviceOnline(talker, false);
                QTRY_VERIFY(registry->m_talkDeviceId.isEmpty());
            }
        }
        QVERIFY(registry->m_talkDeviceId.isEmpty());
        if (meanwhile == "window 1 active") {
            // The page plays the sound of its active window only.
            QVERIFY(!registry->m_playbackSoundWnd);
            QVERIFY(!bar->soundButton()->isChecked());
            takeUp(0);
        }
        if (soundBack) {
            QCOMPARE(registry->m_playbackSoundWnd, wnd(0));
            QVERIFY(info->m_bSound);
            QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
            QVERIFY(bar->soundButton()->isChecked());
            QCOMPARE(info->m_nVolume, 60);
            QCOMPARE(bar->volumeSlider()->value(), 60);
        } else {
            QVERIFY(registry->m_playbackSoundWnd != wnd(0));
            QVERIFY(!info->m_bSound);
            if (meanwhile == "window 1's sound") {
                QCOMPARE(registry->m_playbackSoundWnd, wnd(1));
                QVERIFY(bar->soundButton()->isChecked());
            }
        }
        QVERIFY(ModalSeam::requests().isEmpty());
    }

    // A click on the time line of a window whose sound plays, at a volume of the operator's:
    // the stream is replaced, and the bar showing that meanwhile is not an operator's volume
    // change. Nothing is asked of the closed stream (no box), and the window plays on with its
    // sound at its volume, as it stood.
    void seekWithTheSoundOn_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }
    void seekWithTheSoundOn()
    {
        QFETCH(bool, paused);
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int first = info->m_nPlayHandle;
        QVERIFY(first > 0);
        CPlayBackBar *bar = m_panel->controlBar();
        const auto clickThroughWindow = [](QWidget *w, QPoint at) {
            QWindow *window = w->window()->windowHandle();
            const QPoint p = w->mapTo(w->window(), at);
            QTest::mouseMove(window, p);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p);
        };
        clickThroughWindow(bar->soundButton(), bar->soundButton()->rect().center());
        QVERIFY(info->m_bSound);
        bar->volumeSlider()->setValue(60); // as a drag does
        QCOMPARE(info->m_nVolume, 60);
        if (paused) {
            clickThroughWindow(bar->pauseButton(), bar->pauseButton()->rect().center());
            QCOMPARE(info->m_nState, 2);
        }
        QSignalSpy told(CErrorMessager::instance(), &CErrorMessager::sig_showError);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();

        CTimePanelItem *row = m_panel->timeLine()->row(0);
        // The scale zoomed in until a column lands inside the first range.
        CTimeAxle *axle = m_panel->timeLine()->axle();
        const auto columnInside = [row, this] {
            for (int x = 0; x < row->width(); ++x)
                if (row->xToTime(x) > m_ranges[0].first.addSecs(2) && row->xToTime(x) < m_ranges[0].second.addSecs(-2))
                    return x;
            return -1;
        };
        for (int n = 0; n < 20 && columnInside() < 0; ++n)
            axle->zoomIn(qBound(0, axle->timeToX(m_ranges[0].first), axle->width() - 1));
        const int x = columnInside();
        QVERIFY(x >= 0);
        clickThroughWindow(row, QPoint(x, row->height() / 2));
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
        QVERIFY2(told.isEmpty(), told.isEmpty() ? "" : qPrintable(QString::number(told.first().first().toInt())));
        QVERIFY(ModalSeam::requests().isEmpty());
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_SetVolume"))
            QCOMPARE(c.args.value(1), QStringLiteral("60"));
        QCOMPARE(info->m_nState, paused ? 2 : 1);
        QVERIFY(info->m_bSound);
        QCOMPARE(info->m_nVolume, 60);
        QCOMPARE(CGlobalRegistry::instance()->m_playbackSoundWnd, wnd(0));
        // The bar shows it once the new stream is reported played.
        QTRY_VERIFY(bar->soundButton()->isChecked());
        QCOMPARE(bar->volumeSlider()->value(), 60);
        QVERIFY(told.isEmpty());
    }

    void noSoundInAPausedWindow()
    {
        if (!searchAndTick({0}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QVERIFY(info->m_nPlayHandle > 0);
        m_panel->onCommanded(CPlayBackBar::Pause);
        QCOMPARE(info->m_nState, 2);
        CorsettControl::clearCalls();
        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QVERIFY(CorsettControl::calls("P_Client_OpenSound").isEmpty());
        QVERIFY(!info->m_bSound);
        QVERIFY(!m_panel->controlBar()->soundButton()->isChecked());
        // Played on, the sound can be turned on.
        m_panel->onCommanded(CPlayBackBar::Play);
        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        QVERIFY(info->m_bSound);
        QVERIFY(m_panel->controlBar()->soundButton()->isChecked());

        // Paused with its sound on, left for another window and taken up again: the sound
        // cannot follow it, and the bar shows it off.
        m_panel->onCommanded(CPlayBackBar::Pause);
        m_panel->grid()->SetActiveWnd(1, true);
        QVERIFY(!CGlobalRegistry::instance()->m_playbackSoundWnd);
        m_panel->grid()->SetActiveWnd(0, true);
        QVERIFY(!CGlobalRegistry::instance()->m_playbackSoundWnd);
        QVERIFY(!info->m_bSound);
        QVERIFY(!m_panel->controlBar()->soundButton()->isChecked());
    }

    void soundFollowsTheActiveWindow()
    {
        if (!searchAndTick({0}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click(); // window 0; then window 1 is active
        QVERIFY(panelfixture::tickChannel(m_panel, "D1002C01"));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0); // window 1
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);

        m_panel->grid()->SetActiveWnd(0, true);
        CorsettControl::clearCalls();
        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        QVERIFY(panelfixture::record(m_panel, 0)->m_bSound);
        QVERIFY(m_panel->controlBar()->soundButton()->isChecked());
        m_panel->onCommanded(CPlayBackBar::Sound, 40);
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nVolume, 40);

        CorsettControl::clearCalls();
        m_panel->grid()->SetActiveWnd(1, true);
        QCOMPARE(CorsettControl::calls("P_Client_CloseSound").size(), 1);
        QVERIFY(!m_panel->controlBar()->soundButton()->isChecked());
        QVERIFY(panelfixture::record(m_panel, 0)->m_bSound); // the window keeps its wish

        CorsettControl::clearCalls();
        m_panel->grid()->SetActiveWnd(0, true);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        const auto volume = CorsettControl::calls("P_Client_SetVolume");
        QCOMPARE(volume.size(), 1);
        QCOMPARE(volume.first().args.value(1).toInt(), 40);
        QCOMPARE(CGlobalRegistry::instance()->m_playbackSoundWnd, wnd(0));

        // The window's volume refused on the way back: told, and the bar shows the full volume
        // the sound opened with.
        m_panel->grid()->SetActiveWnd(1, true);
        QSignalSpy told(CErrorMessager::instance(), &CErrorMessager::sig_showError);
        CorsettControl::scriptResult("P_Client_SetVolume", -1);
        m_panel->grid()->SetActiveWnd(0, true);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toInt(), -1);
        QVERIFY(panelfixture::record(m_panel, 0)->m_bSound);
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nVolume, 100);
        QCOMPARE(m_panel->controlBar()->volumeSlider()->value(), 100);

        // A failed open leaves the flag as it was.
        m_panel->onSound(false);
        CorsettControl::scriptResult("P_Client_OpenSound", -1);
        m_panel->onSound(true);
        QVERIFY(!panelfixture::record(m_panel, 0)->m_bSound);
    }

    // A window goes on to another channel, by time or in a multi-play: once the first
    // channel's stop is reported, that channel plays again, elsewhere, and the window keeps the
    // channel it shows now.
    void switchedWindowFreesItsFirstChannel_data()
    {
        QTest::addColumn<bool>("multiPlay");
        QTest::newRow("one window") << false;
        QTest::newRow("multi-play") << true;
    }
    void switchedWindowFreesItsFirstChannel()
    {
        QFETCH(bool, multiPlay);
        const QString front = QStringLiteral("D1001C01"), door = QStringLiteral("D1001C02");
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        if (multiPlay)
            m_panel->optionPage()->m_chkMulty->click();
        auto playByTime = [this, multiPlay](const QString &id) {
            QVERIFY(panelfixture::tickChannel(m_panel, id));
            QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
            m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
            if (multiPlay)
                m_panel->optionPage()->uncheckChannels();
        };
        m_panel->grid()->SetActiveWnd(0, true);
        playByTime(front);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        QCOMPARE(info->m_strChannelId, front);
        m_panel->grid()->SetActiveWnd(0, true);
        playByTime(door);
        QCOMPARE(info->m_strChannelId, door);
        const int doorHandle = info->m_nPlayHandle;
        QVERIFY(doorHandle > 0);
        QTRY_VERIFY(registry->handlesOfChannel(front).isEmpty());

        if (multiPlay)
            m_panel->optionPage()->m_chkMulty->click();
        m_panel->grid()->SetActiveWnd(1, true);
        playByTime(front);
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        QCOMPARE(panelfixture::record(m_panel, 1)->m_strChannelId, front);
        QCOMPARE(info->m_nPlayHandle, doorHandle);
        QVERIFY(ModalSeam::requests().isEmpty());
    }

    // Play by time for a range the server will not search, or that holds no record: the
    // operator is told which, and no window stops for it: not the active one, nor the one that
    // plays the channel.
    void byTimeStopsNothingForNothingToPlay_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("told");
        QTest::newRow("search refused") << -206 << "Query record time out";
        QTest::newRow("nothing recorded") << 0 << "Tip.No Record";
    }
    void byTimeStopsNothingForNothingToPlay()
    {
        QFETCH(int, refusal);
        QFETCH(QString, told);
        if (!searchAndTick({0}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click(); // window 0 plays the channel
        QVERIFY(panelfixture::tickChannel(m_panel, "D1002C01"));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0); // window 1
        const int first = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        const int second = panelfixture::record(m_panel, 1)->m_nPlayHandle;
        QVERIFY(first > 0 && second > 0);

        m_panel->grid()->SetActiveWnd(1, true);
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
        rows = m_panel->optionPage()->checkedChannels();
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        if (refusal)
            CorsettControl::scriptResult("P_Client_QueryRecordOpen", refusal);
        const QDateTime noon(clienttest::today(), QTime(12, 0));
        m_panel->onPlayByTime(rows, noon, noon.addSecs(1800), 0, 0);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, told);
        QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
        QVERIFY(opens().isEmpty());
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, first);
        QCOMPARE(panelfixture::record(m_panel, 1)->m_nPlayHandle, second);
    }

    // Stops the SDK refuses in the window: a seek plays on where it was, a sound stays on; the
    // operator is told each time, and the bar shows what the window has.
    void refusedStopsAreTold()
    {
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int handle = info->m_nPlayHandle;
        QVERIFY(handle > 0);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        emit m_panel->timeLine()->currentTimeChanged(0, m_ranges[1].first.addSecs(30));
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, CClient::refusalText("Tip.Playback not moved: %1", -1));
        QVERIFY(!info->m_bReconnect);
        QCOMPARE(info->m_nPlayHandle, handle);

        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QVERIFY(info->m_bSound);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_CloseSound", -1);
        m_panel->onCommanded(CPlayBackBar::Sound, -2);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text,
                 CClient::refusalText("Tip.Playback sound not turned off: %1", -1));
        QVERIFY(info->m_bSound);
        QVERIFY(m_panel->controlBar()->soundButton()->isChecked());
        QCOMPARE(CGlobalRegistry::instance()->m_playbackSoundWnd, wnd(0));
        // Taken now, the sound goes off.
        m_panel->onCommanded(CPlayBackBar::Sound, -2);
        QVERIFY(!info->m_bSound);
        QVERIFY(!CGlobalRegistry::instance()->m_playbackSoundWnd);
    }

    // Moves of the window that meet or are refused half way, seen on disk and in the sound. The
    // file watch's move of a stalled file whose stop the SDK refuses takes nothing: the window
    // plays, records into the same file and sounds on, told on the notice line (no box under the
    // reports). One whose next file does not open ends the recording, told. While a seek waits
    // for its reopen, the page hands the sound to another window: back on the first window, its
    // sound plays again, as it does without a seek. Clicked back before the reopen, the first
    // window gets its sound with it; clicked away again, it gets none but keeps its wish.
    void movesMeetingInTheWindow_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("code");
        QTest::newRow("stalled file, its stop refused") << "stall" << "P_Client_StopPlaybackByTime" << -1;
        QTest::newRow("stalled file, the next file refused")
            << "stall" << "P_Client_PlaybackByTime_V2" << int(P_CLIENT_ERR_LOGIN_DEVICE);
        QTest::newRow("seek, the sound handed to another window") << "seek" << QString() << 0;
        QTest::newRow("seek, the file watch sees the stream stand still meanwhile") << "seek, stall" << QString() << 0;
        QTest::newRow("seek, the sound handed away and back before the reopen") << "seek, back" << QString() << 0;
        QTest::newRow("seek, the sound handed away, back and away before the reopen")
            << "seek, back and away" << QString() << 0;
        QTest::newRow("seek, the sound handed away and back during a talk") << "seek, back, talk" << QString() << 0;
    }
    void movesMeetingInTheWindow()
    {
        QFETCH(QString, move);
        QFETCH(QString, refused);
        QFETCH(int, code);
        CClient *client = CClient::instance();
        CGlobalRegistry *registry = CGlobalRegistry::instance();
        client->localSettings().RecordPath = m_dir.path() + "/Records";
        if (!searchAndTick({0, 1, 2}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click(); // window 0; window 1 is active next
        QVERIFY(panelfixture::tickChannel(m_panel, "D1002C01"));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0); // window 1
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int first = info->m_nPlayHandle;
        QVERIFY(first > 0);
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->onCommanded(CPlayBackBar::Sound, -1);
        QVERIFY(info->m_bSound);
        client->startPlaybackRecord(wnd(0));
        QVERIFY(info->m_bRecording);
        const QString firstFile = info->m_strRecordFile;
        QTRY_VERIFY(QFileInfo(firstFile).size() > 0);
        FancyMessageBox::instance()->setText(QString());
        ModalSeam::clearRequests();
        const QString channel = CDeviceManager::getChannelFullName("D1001C01");

        if (move == "stall") {
            // The SDK's stream stands still while the window plays.
            QCOMPARE(P_Client_PlaybackControl(wnd(0), P_CLIENT_PLAY_PAUSE), 0);
            QSignalSpy polled(client, &CClient::playProcess);
            QVERIFY(polled.wait(5000));
            const QDateTime standing = polled.last().at(1).toDateTime();
            CorsettControl::clearCalls();
            CorsettControl::scriptResult(refused, code);
            for (int n = 0; n < 21; ++n)
                emit client->playProcess(0, standing, wnd(0));
            QCOMPARE(CorsettControl::calls("P_Client_StopPlaybackByTime").size(), 1);
            if (refused == "P_Client_StopPlaybackByTime") {
                QCOMPARE(FancyMessageBox::instance()->text(),
                         QStringLiteral("%1: %2").arg(channel, CClient::refusalText("Tip.Playback not stopped: %1", code)));
                // Nothing was taken: the same stream, the same file, the sound on.
                QCOMPARE(info->m_nPlayHandle, first);
                QVERIFY(CorsettControl::calls("P_Client_StopRecord").isEmpty());
                QVERIFY(CorsettControl::calls("P_Client_CloseSound").isEmpty());
                QVERIFY(info->m_bRecording);
                QCOMPARE(info->m_strRecordFile, firstFile);
                QVERIFY(info->m_bSound);
                QCOMPARE(registry->m_playbackSoundWnd, wnd(0));
                // Played on, the file takes the pictures.
                QCOMPARE(P_Client_PlaybackControl(wnd(0), 4), 0);
                const qint64 size = QFileInfo(firstFile).size();
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(firstFile).size() > size, 30000);
            } else {
                // The stalled stream stopped and the next file would not open: the window is
                // idle, its recording closed whole and told as ended.
                QCOMPARE(CorsettControl::calls("P_Client_PlaybackByTime_V2").size(), 1);
                QTRY_COMPARE(info->m_nPlayHandle, 0);
                QVERIFY(!info->m_bRecording);
                QVERIFY(QFileInfo(firstFile).size() > 0);
                QString told = CInitLanguage::text("Tip.Recording ended with the playback: %s");
                told.replace("%s", channel);
                QCOMPARE(FancyMessageBox::instance()->text(), told);
                QVERIFY(registry->m_playbackSoundWnd != wnd(0));
            }
            QVERIFY(ModalSeam::requests().isEmpty());
            return;
        }

        // The seek, and the page's hand-over of the sound before the stream's close is reported.
        emit m_panel->timeLine()->currentTimeChanged(0, m_ranges[0].first.addSecs(20));
        QVERIFY(info->m_bReconnect);
        QCOMPARE(info->m_nPlayHandle, first);
        if (move == "seek, stall") {
            // The old stream's time stands still until the close is reported: the watch moves
            // nothing, the seek's reopen is the window's move.
            CorsettControl::clearCalls();
            for (int n = 0; n < 30; ++n)
                emit client->playProcess(0, m_ranges[0].first.addSecs(5), wnd(0));
            QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
            QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
            QCOMPARE(opens().size(), 1);
            QCOMPARE(opens().last().args.value(4), iso(m_ranges[0].first.addSecs(20)));
            QVERIFY(info->m_bRecording);
            QVERIFY(info->m_strRecordFile != firstFile);
            const qint64 size = QFileInfo(info->m_strRecordFile).size();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(info->m_strRecordFile).size() > size, 30000);
            QCOMPARE(registry->m_playbackSoundWnd, wnd(0));
            QVERIFY(FancyMessageBox::instance()->text().isEmpty());
            QVERIFY(ModalSeam::requests().isEmpty());
            client->stopPlaybackRecord(wnd(0));
            return;
        }
        QTest::mouseClick(m_panel->grid()->GetSubWidget(wnd(1)), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(1));
        QVERIFY(registry->m_playbackSoundWnd != wnd(0));
        if (move.startsWith("seek, back")) {
            const bool back = move != "seek, back and away";
            const auto endTalk = qScopeGuard([] {
                if (!CGlobalRegistry::instance()->m_talkDeviceId.isEmpty())
                    CClient::instance()->closeTalk(CGlobalRegistry::instance()->m_talkDeviceId);
            });
            if (move.endsWith("talk")) {
                client->setTalk(QStringLiteral("D1003"), true);
                QCOMPARE(registry->m_talkDeviceId, QStringLiteral("D1003"));
            }
            CorsettControl::clearCalls();
            QTest::mouseClick(m_panel->grid()->GetSubWidget(wnd(0)), Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(0));
            // Its sound takes the place now, as a click on a window that plays takes it.
            QVERIFY(registry->m_talkDeviceId.isEmpty());
            if (!back)
                QTest::mouseClick(m_panel->grid()->GetSubWidget(wnd(1)), Qt::LeftButton, {}, QPoint(10, 10));
            QVERIFY(info->m_bReconnect); // before the reopen
            QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
            QCoreApplication::processEvents();
            QCOMPARE(registry->m_playbackSoundWnd == wnd(0), back);
            QVERIFY(info->m_bSound);
            const QList<CorsettControl::Call> opened = CorsettControl::calls("P_Client_OpenSound");
            QCOMPARE(opened.size(), back ? 1 : 0);
            if (back)
                QCOMPARE(opened.first().args.value(0), QStringLiteral("0x") + QString::number(quintptr(wnd(0)), 16));
            QCOMPARE(m_panel->controlBar()->soundButton()->isChecked(), back);
            QVERIFY(FancyMessageBox::instance()->text().isEmpty());
            QVERIFY(ModalSeam::requests().isEmpty());
            client->stopPlaybackRecord(wnd(0));
            return;
        }
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
        QCOMPARE(opens().last().args.value(4), iso(m_ranges[0].first.addSecs(20)));
        // The recording goes on in a new file that takes the pictures.
        QVERIFY(info->m_bRecording);
        QVERIFY(info->m_strRecordFile != firstFile);
        const qint64 size = QFileInfo(info->m_strRecordFile).size();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(info->m_strRecordFile).size() > size, 30000);
        // Back on the first window, its sound plays on its new stream.
        CorsettControl::clearCalls();
        QTest::mouseClick(m_panel->grid()->GetSubWidget(wnd(0)), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(registry->m_playbackSoundWnd, wnd(0));
        QVERIFY(info->m_bSound);
        QCOMPARE(CorsettControl::calls("P_Client_OpenSound").size(), 1);
        QVERIFY(m_panel->controlBar()->soundButton()->isChecked());
        QVERIFY(ModalSeam::requests().isEmpty());
        client->stopPlaybackRecord(wnd(0));
    }

    // A window at another speed, playing or paused, meets the moves the program makes by itself
    // (a seek's reopen, the next range): its new stream plays at normal speed, and the row's
    // caption and the bar's tip say so, so the next bar command goes on from the speed the
    // window plays at. A paused window stands still on its new stream.
    void speedShownAfterAMove_data()
    {
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QString>("move");
        using L = QList<int>;
        const int fast = CPlayBackBar::Fast, slow = CPlayBackBar::Slow, pause = CPlayBackBar::Pause;
        for (const char *move : {"seek", "next range"}) {
            QTest::addRow("x4, %s", move) << L{fast, fast} << move;
            QTest::addRow("1/2, %s", move) << L{slow} << move;
            QTest::addRow("x4 paused, %s", move) << L{fast, fast, pause} << move;
        }
    }
    void speedShownAfterAMove()
    {
        QFETCH(QList<int>, commands);
        QFETCH(QString, move);
        searchAndTick({0, 1});
        m_panel->resultPanel()->m_btnPlayAll->click();
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int first = info->m_nPlayHandle;
        QVERIFY(first > 0);
        CTimePanel *line = m_panel->timeLine();
        CPlayBackBar *bar = m_panel->controlBar();
        const QString name = line->rowCaption(0);
        const QString ownTip = bar->fastButton()->toolTip();
        for (int c : commands)
            m_panel->onCommanded(c);
        const bool paused = commands.contains(int(CPlayBackBar::Pause));
        QVERIFY(line->rowCaption(0) != name);
        QVERIFY(bar->fastButton()->toolTip() != ownTip);

        if (move == "seek")
            emit line->currentTimeChanged(0, m_ranges[0].first.addSecs(20));
        else
            CorsettControl::finishPlayback(first);
        QTRY_VERIFY(info->m_nPlayHandle > 0 && info->m_nPlayHandle != first);
        const auto standing = [info] {
            const QList<CorsettControl::StreamInfo> streams = CorsettControl::streams();
            return std::any_of(streams.cbegin(), streams.cend(), [info](const CorsettControl::StreamInfo &s) {
                return s.playback && s.handle == info->m_nPlayHandle;
            });
        };
        QTRY_VERIFY(standing());
        QCoreApplication::processEvents();
        QCOMPARE(info->m_nState, paused ? 2 : 1);
        QCOMPARE(line->rowCaption(0), name);
        QCOMPARE(bar->fastButton()->toolTip(), ownTip);
        // The next step goes on from normal speed: one step faster, shown as such.
        CorsettControl::clearCalls();
        if (paused)
            m_panel->onCommanded(CPlayBackBar::Play);
        m_panel->onCommanded(CPlayBackBar::Fast);
        const auto sent = CorsettControl::calls("P_Client_PlaybackControl");
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().args.value(1).toInt(), 1);
        QCOMPARE(line->rowCaption(0), QStringLiteral("%1 x2").arg(name));
        QCOMPARE(bar->fastButton()->toolTip(), QStringLiteral("x2"));
    }

    void timeLineMovesPlayback()
    {
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        const int handle = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        QVERIFY(handle > 0);
        emit m_panel->timeLine()->currentTimeChanged(0, m_ranges[1].first.addSecs(30));
        // The playback is reopened at the chosen time.
        QTRY_VERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0
                    && panelfixture::record(m_panel, 0)->m_nPlayHandle != handle);
        QCOMPARE(opens().last().args.value(4), iso(m_ranges[1].first.addSecs(30)));
    }
    // Windows playing recordings of two days: the window made active brings its day onto the
    // time line, and a click on its row there moves its playback.
    void activeWindowsDayOnTheTimeLine()
    {
        const QDate other = clienttest::today().addDays(-3);
        QList<CorsettControl::RecordEntry> records;
        for (const panelfixture::Range &r : qAsConst(m_ranges)) {
            CorsettControl::RecordEntry e;
            e.begin = QDateTime(other, r.first.time());
            e.end = QDateTime(other, r.second.time());
            e.sizeKb = 2048;
            e.text = "rec#D1001C02#file.mp4";
            records << e;
        }
        CorsettControl::setRecordCatalogue("D1001C02", 0, records);
        const auto restore = qScopeGuard([] { CorsettControl::setRecordCatalogue("D1001C02", 0, {}); });
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click(); // today's files in window 1
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        panelfixture::tickChannel(m_panel, "D1001C01", false);
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C02"));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        QCOMPARE(rows.size(), 1);
        m_panel->onPlayByTime(rows, QDateTime(other, QTime(8, 0)), QDateTime(other, QTime(8, 45)), 0, 0);
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        CTimePanel *line = m_panel->timeLine();
        QCOMPARE(line->axle()->centerTime().date(), other);

        m_panel->grid()->SetActiveWnd(0, true);
        QCOMPARE(line->axle()->centerTime().date(), clienttest::today());
        const QDateTime wanted = m_ranges[1].first.addSecs(30);
        CTimePanelItem *row = line->row(0);
        const int x = row->timeToX(wanted);
        QVERIFY(x > 0 && x < row->width());
        const int handle = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        QSignalSpy moved(line, &CTimePanel::currentTimeChanged);
        QTest::mouseClick(m_panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, row->mapTo(m_panel, QPoint(x, 10)));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().at(1).toDateTime().date(), clienttest::today());
        // Reopened at the first second of the column clicked.
        QTRY_VERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0
                    && panelfixture::record(m_panel, 0)->m_nPlayHandle != handle);
        const QDateTime from = QDateTime::fromString(opens().last().args.value(4), Qt::ISODate);
        QCOMPARE(from, row->xToTime(x));
        QVERIFY2(from <= wanted && from.secsTo(wanted) < line->axle()->secsPerPixel() + 1, qPrintable(iso(from)));
        panelfixture::tickChannel(m_panel, "D1001C02", false);
    }

    // The time line already shows the active window's day, panned (and zoomed) by the operator:
    // a click on the window (to pause it, to hear it) leaves the line where the operator put it,
    // also where it shows the evening before, into which a file found for the day may begin.
    void clickOnTheActiveWindowLeavesTheTimeLine_data()
    {
        QTest::addColumn<int>("zoomSteps");
        QTest::newRow("whole day, panned") << 0;
        QTest::newRow("zoomed, on the evening before") << 4;
    }
    void clickOnTheActiveWindowLeavesTheTimeLine()
    {
        QFETCH(int, zoomSteps);
        if (!searchAndTick({0, 1}))
            return;
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        m_panel->grid()->SetActiveWnd(0, true);
        CTimeAxle *axle = m_panel->timeLine()->axle();
        QCOMPARE(axle->centerTime().date(), clienttest::today());
        for (int i = 0; i < zoomSteps; ++i)
            axle->zoomIn(axle->width() / 2);
        // Dragged towards earlier times: a little, or until the middle is the evening before.
        axle->pan(axle->width() / 4);
        for (int n = 0; zoomSteps > 0 && n < 100 && axle->centerTime().date() == clienttest::today(); ++n)
            axle->pan(axle->width() / 4);
        QVERIFY(zoomSteps == 0 || axle->centerTime().date() < clienttest::today());
        const QDateTime shown = axle->centerTime();
        const double span = axle->span();

        QWidget *video = m_panel->grid()->GetSubWidget(wnd(0));
        QTest::mouseClick(m_panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          video->mapTo(m_panel, video->rect().center()));
        QCOMPARE(m_panel->grid()->GetActiveWnd(), wnd(0));
        QCOMPARE(axle->span(), span);
        QVERIFY2(qAbs(axle->centerTime().secsTo(shown)) <= 2 * axle->secsPerPixel(),
                 qPrintable(axle->centerTime().toString(Qt::ISODate) + " for " + shown.toString(Qt::ISODate)));
    }

    // Multi-play: the first ticked channel's box ("under process": a download holds it) stands
    // while the organisation is sent again without the device of the second. The walk plays the
    // third ticked channel and nothing of the rows the tree freed (under valgrind, no report).
    void multiPlayWalksOnAfterTheOrganisationChanged_data()
    {
        QTest::addColumn<bool>("byTime");
        QTest::newRow("multi-play of files") << false;
        QTest::newRow("multi-play by time") << true;
    }
    void multiPlayWalksOnAfterTheOrganisationChanged()
    {
        QFETCH(bool, byTime);
        CClient *client = CClient::instance();
        for (const char *id : {"D1002C01", "D1003C01"})
            panelfixture::setTodayCatalogue(id);
        const auto catalogues = qScopeGuard([] {
            for (const char *id : {"D1002C01", "D1003C01"})
                CorsettControl::setRecordCatalogue(id, 0, {});
        });
        QByteArray org(P_Client_GetOrganizationSize() + 1, '\0');
        QVERIFY(P_Client_GetOrganization(org.data(), org.size()) > 0);
        org.truncate(int(qstrlen(org.constData())));
        QByteArray without = org;
        const int from = without.indexOf("<Device id=\"D1003\"");
        QVERIFY(from > 0);
        without.remove(from, without.indexOf("</Device>", from) + 9 - from);
        QAbstractItemModel *tree = client->playbackTreeModel();
        const auto restore = qScopeGuard([org, tree] {
            CorsettControl::pushMessage(P_CLIENT_MSG_ORGANIZATION, P_CLIENT_ORG_DOCUMENT, QByteArray(), org.size(), org);
            if (!QTest::qWaitFor([tree] { return clienttest::findRow(tree, "D1003C01").isValid(); }, 5000))
                qWarning("the organisation did not come back whole");
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        });

        if (!byTime)
            if (!searchAndTick({0, 1}))
                return;
        m_panel->optionPage()->m_chkMulty->click();
        QVERIFY(CGlobalRegistry::instance()->m_multiPlay);
        for (const char *id : {"D1002C01", "D1003C01", "D1001C01"})
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QCOMPARE(m_panel->optionPage()->checkedChannels().size(), 3);

        CorsettControl::setDownloadPace(5000, 1);
        client->addDownloadTask("D1002C01", m_ranges[0], 0, 0, nullptr, QString());
        client->processDownloadQueue();
        const auto download = qScopeGuard([client] {
            while (client->downloadModel()->rowCount() > 0)
                client->deleteDownload(client->downloadModel()->index(0, 0), 0);
            CorsettControl::setDownloadPace(100, 10);
        });
        QVERIFY(client->isDownloading());

        bool pushed = false;
        ModalSeam::setAnswerer([&](const ModalRequest &request) {
            if (!pushed && request.text.contains("under process")) {
                CorsettControl::pushMessage(P_CLIENT_MSG_ORGANIZATION, P_CLIENT_ORG_DOCUMENT, QByteArray(),
                                            without.size(), without);
                pushed = QTest::qWaitFor([tree] { return !clienttest::findRow(tree, "D1003C01").isValid(); }, 5000);
            }
            return int(QMessageBox::Ok);
        });
        CorsettControl::clearCalls();
        if (byTime) {
            QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
            m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        } else {
            m_panel->resultPanel()->m_btnPlayAll->click();
        }
        QVERIFY(pushed);
        QVERIFY(!clienttest::findRow(tree, "D1003C01").isValid());
        QStringList played;
        for (const CorsettControl::Call &c : opens())
            played << c.args.value(0);
        QCOMPARE(played, QStringList{"D1001C01"});
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
    }
};

QTEST_MAIN(TestLocalPlayback)
#include "tst_localplayback.moc"
