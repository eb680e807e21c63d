// The playback page beside the alarm record window. Both number their play windows from 0: what
// the alarm record window plays, moves and closes must not reach the page's time line, its
// cursor or its Result list, nor what a click on the page's time line seeks.
#include "calarmsearchresultpanel.h"
#include "cclient.h"
#include "cdevicealarm.h"
#include "cglobalregistry.h"
#include "corsett_control.h"
#include "cplaybackpanel.h"
#include "cplaywndinfo.h"
#include "csearchresultpanel.h"
#include "ctimeaxle.h"
#include "ctimepanel.h"
#include "cvideownd.h"
#include "doubleclick.h"
#include "helper_panelfixture.h"
#include "modalseam.h"
#include "runday.h"

#include <QAction>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

QList<CorsettControl::Call> opens()
{
    return CorsettControl::calls("P_Client_PlaybackByTime_V2");
}

QDateTime today(int h, int m, int s = 0)
{
    return QDateTime(clienttest::today(), QTime(h, m, s));
}

// A click as the operator's mouse gives it: moved there, pressed and released.
void clickThroughWindow(QWidget *w, QPoint at)
{
    QWindow *window = w->window()->windowHandle();
    const QPoint p = w->mapTo(w->window(), at);
    QTest::mouseMove(window, p);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p);
}

int reportsOf(const QSignalSpy &spy, void *hWnd)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.value(2).value<void *>() == hWnd;
    return n;
}

} // namespace

class TestSharedTimeLine : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;
    QTemporaryDir m_dir;
    QList<panelfixture::Range> m_ranges;

private slots:
    void initTestCase()
    {
        QVERIFY(panelfixture::logIn(m_dir));
        // The page plays Bus 101's second camera; the alarm is one of its Front, recorded all
        // morning on the device.
        m_ranges = panelfixture::setTodayCatalogue("D1001C02");
        CorsettControl::setRecordCatalogue("D1001C01", 1, {{today(8, 0), today(14, 0)}});
    }
    void cleanupTestCase() { panelfixture::logOut(); }

    void alarmWindowLeavesThePageAlone()
    {
        CPlayBackPanel page;
        page.resize(1100, 750);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(panelfixture::tickChannel(&page, "D1001C02"));
        panelfixture::searchToday(&page);
        QStandardItemModel *results = CClient::instance()->recordModel();
        QCOMPARE(results->rowCount(), 5);
        for (int r = 0; r < 3; ++r)
            panelfixture::tickRow(&page, r);
        page.grid()->SetActiveWnd(0, true);
        QTest::mouseClick(page.resultPanel()->m_btnPlayAll, Qt::LeftButton);
        CPlayWndInfo *own = panelfixture::record(&page, 0);
        QTRY_VERIFY(own->m_nPlayHandle > 0);
        const int ownHandle = own->m_nPlayHandle;
        CTimePanel *line = page.timeLine();
        const QList<TimeSpan> bars = line->row(0)->times();
        const QList<TimeSpan> lit = line->row(0)->highlights();
        QCOMPARE(lit, (QList<TimeSpan>{m_ranges[0], m_ranges[1], m_ranges[2]}));

        // The alarm record window plays an alarm at 08:30:10 in its window 0.
        CDeviceAlarm alarm;
        alarm.resize(1200, 800);
        alarm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alarm));
        alarm.resultPanel()->setAlarmResult(today(0, 0), "D1001", 0, 3, 1,
                                            QJsonArray{today(8, 30, 10).toSecsSinceEpoch()});
        QTableView *table = alarm.resultPanel()->m_searchResultTable;
        CorsettControl::clearCalls();
        clienttest::doubleClickAt(table->viewport(), table->visualRect(table->model()->index(0, 0)).center());
        void *theirWnd = alarm.videoWindowHandle(0);
        CPlayWndInfo *theirs = CGlobalRegistry::instance()->m_playbackWnds.value(theirWnd, nullptr);
        QVERIFY(theirs);
        QTRY_VERIFY(theirs->m_nPlayHandle > 0);
        QCOMPARE(theirs->m_nWndNo, own->m_nWndNo); // both are window 0 of their view
        QCOMPARE(opens().size(), 1);
        QCOMPARE(opens().first().args.value(0), QStringLiteral("D1001C01"));

        // The page shows what it showed: its own bars and ranges, and its list.
        QCOMPARE(line->row(0)->times(), bars);
        QCOMPARE(line->row(0)->highlights(), lit);
        for (int r = 1; r < line->rowCount(); ++r)
            QVERIFY(line->row(r)->times().isEmpty() && line->row(r)->highlights().isEmpty());
        QCOMPARE(results->rowCount(), 5);
        QCOMPARE(own->m_nPlayHandle, ownHandle);

        // Both windows report their time: the page's cursor stays on the page's own position.
        QSignalSpy polled(CClient::instance(), &CClient::playProcess);
        QTRY_VERIFY(reportsOf(polled, theirWnd) >= 2 && reportsOf(polled, page.grid()->GetWndHandle(0)) >= 2);
        const QDateTime cursor = line->row(0)->currentTime();
        QVERIFY2(cursor.isValid() && cursor >= m_ranges[0].first && cursor <= m_ranges[2].second,
                 qPrintable(cursor.toString(Qt::ISODate)));

        // A click on the page's row seeks the page's window in its own channel, and only it.
        CTimeAxle *axle = line->axle();
        CTimePanelItem *row = line->row(0);
        const auto columnInside = [row, this] {
            for (int x = 0; x < row->width(); ++x)
                if (row->xToTime(x) > m_ranges[1].first.addSecs(2) && row->xToTime(x) < m_ranges[1].second.addSecs(-2))
                    return x;
            return -1;
        };
        for (int n = 0; n < 20 && columnInside() < 0; ++n)
            axle->zoomIn(qBound(0, axle->timeToX(m_ranges[1].first), axle->width() - 1));
        const int x = columnInside();
        QVERIFY(x >= 0);
        const int theirHandle = theirs->m_nPlayHandle;
        CorsettControl::clearCalls();
        clickThroughWindow(line->row(0), QPoint(x, line->row(0)->height() / 2));
        QTRY_VERIFY(own->m_nPlayHandle > 0 && own->m_nPlayHandle != ownHandle);
        QCOMPARE(opens().size(), 1);
        QCOMPARE(opens().first().args.value(0), QStringLiteral("D1001C02"));
        QCOMPARE(theirs->m_nPlayHandle, theirHandle);

        // The alarm record window closes its window: the page's row keeps its ranges, and the
        // page's window plays on.
        QAction close;
        close.setData(int(CDeviceAlarm::CloseWindow));
        alarm.videoArea()->SetActiveWnd(theirWnd);
        alarm.onMenuTriggered(&close);
        QTRY_COMPARE(theirs->m_nPlayHandle, 0);
        QTRY_VERIFY(CGlobalRegistry::instance()->playbackHandlesOf(theirs).isEmpty());
        QCOMPARE(line->row(0)->highlights(), lit);
        QVERIFY(own->m_nPlayHandle > 0);
        QCOMPARE(results->rowCount(), 5);
        QVERIFY(panelfixture::stopAll(&page));
    }
};

static int runSharedTimeLineTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSharedTimeLine t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(runSharedTimeLineTests)

#include "tst_sharedtimeline.moc"
