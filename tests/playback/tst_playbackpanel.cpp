// The playback window against the demo server: its parts and play-window records, the choice
// of result rows, downloads, the bottom drawer, the play-window menu, the zoom outline, the
// failure texts, and hiding, which ends every playback (a minimise does not).
#include <QtTest>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cdownloadlist.h"
#include "cnode.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmytabwidget.h"
#include "corsett_control.h"
#include "cplaybackbar.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "cplaybackwallside.h"
#include "cplaywndinfo.h"
#include "csearchresultpanel.h"
#include "ctimeaxle.h"
#include "ctimepanel.h"
#include "ctitlebar.h"
#include "cvideownd.h"
#include "doubleclick.h"
#include "helper_panelfixture.h"
#include "localzone.h"
#include "modalseam.h"
#include "qsubwidget.h"
#include "scenedrag.h"
#include "runday.h"


namespace {

QString langText(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromLatin1(key));
}

QList<QPair<QString, bool>> g_menu; // texts and enabled state of the last menu
QStringList g_ticked;               // texts of its ticked items

// A wall side that notes what the window asks of it.
class FakeWall : public CPlaybackWallSide
{
public:
    QWidget view;
    CTimePanel line{nullptr, 1};
    bool canEnter = true;
    QStringList calls;

    QWidget *wallView() override { return &view; }
    CTimePanel *wallTimeLine() override { return &line; }
    bool enterWall() override
    {
        calls << "enter";
        return canEnter;
    }
    void closeAllWallPlayback() override { calls << "closeAll"; }
    void reloadWall() override { calls << "reload"; }
    void playCheckedFiles(QStandardItemModel *, int source, int type) override
    {
        calls << QString("files %1 %2").arg(source).arg(type);
    }
    void playByTime(const QList<QModelIndex> &channels, const QDateTime &, const QDateTime &, int, int) override
    {
        calls << QString("time %1").arg(channels.size());
    }
    void command(int c) override { calls << QString("command %1").arg(c); }
    void addRecordTime(const QDateTime &, const QDateTime &) override { calls << "time line"; }
};

} // namespace

class TestPlaybackPanel : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;
    QTemporaryDir m_dir;
    CPlayBackPanel *m_panel = nullptr;
    QList<panelfixture::Range> m_ranges;

    int tab() const { return m_panel->leftPanel()->tabWidget()->currentIndex(); }
    QStandardItemModel *results() const { return CClient::instance()->recordModel(); }
    int downloads() const { return CClient::instance()->downloadModel()->rowCount(); }
    static QList<CorsettControl::Call> opens() { return CorsettControl::calls("P_Client_PlaybackByTime_V2"); }

    // Answers the next menus with the entry of that text (none: no choice), noting the entries.
    static void answerMenus(const QString &text)
    {
        downloadlist::setMenuChooser([text](QMenu &menu) -> QAction * {
            g_menu.clear();
            g_ticked.clear();
            QAction *chosen = nullptr;
            for (QAction *a : menu.actions()) {
                if (a->isSeparator())
                    continue;
                g_menu << qMakePair(a->text(), a->isEnabled());
                if (a->isChecked())
                    g_ticked << a->text();
                if (a->text() == text)
                    chosen = a;
            }
            if (chosen && chosen->isCheckable())
                chosen->toggle();
            return chosen;
        });
    }

    // The five recordings of D1001C01 found. False when not, the failure noted: the caller
    // returns then, as after a failed check of its own, and reads no row that is not there.
    bool searchOneChannel()
    {
        [this] {
            QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
            panelfixture::searchToday(m_panel);
            QCOMPARE(results()->rowCount(), 5);
        }();
        return !QTest::currentTestFailed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(panelfixture::logIn(m_dir));
        m_ranges = panelfixture::setTodayCatalogue("D1001C01");
    }
    void cleanupTestCase()
    {
        downloadlist::setMenuChooser({});
        panelfixture::logOut();
    }
    void init()
    {
        CGlobalRegistry::instance()->m_multiPlay = false;
        CGlobalRegistry::instance()->m_multiPlayRunning = false;
        m_panel = new CPlayBackPanel;
        m_panel->resize(1100, 750);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }
    void cleanup()
    {
        // The tree's boxes are the shared tree's: the next test's window would find them ticked.
        m_panel->optionPage()->uncheckChannels();
        QVERIFY(panelfixture::stopAll(m_panel));
        delete m_panel;
        // Queued and running downloads would keep their channel busy for the next test.
        while (downloads() > 0)
            QVERIFY(CClient::instance()->deleteDownload(CClient::instance()->downloadModel()->index(0, 0), 0));
        QTRY_VERIFY(CorsettControl::downloads().isEmpty());
        CClient::instance()->clearRecordList();
    }

    void partsAndPlayWindowRecords()
    {
        QWidget main;
        CPlayBackPanel panel(&main);
        QVERIFY(!panel.parent());
        QVERIFY(panel.isWindow());
        QCOMPARE(panel.mainWindow(), &main);
        QCOMPARE(panel.objectName(), QStringLiteral("PlayBackPanel"));
        QCOMPARE(panel.titleBar()->height(), 70);
        QCOMPARE(panel.titleBar()->captionLabel()->text(),
                 langText("Top.Client") + QLatin1Char('-') + langText("Title.PlayBack"));
        QCOMPARE(panel.timeLine()->rowCount(), 4);
        QCOMPARE(panel.timeLine()->objectName(), QStringLiteral("TimeLine"));
        QCOMPARE(panel.bottomBar()->objectName(), QStringLiteral("PlayBackBottomTabBar"));
        QCOMPARE(panel.bottomDrawer()->objectName(), QStringLiteral("PlayBackBottom"));
        QVERIFY(panel.bottomDrawer()->isHidden());
        QCOMPARE(panel.leftPanel()->tabWidget()->currentIndex(), 0);
        QCOMPARE(panel.downloadList()->model(), CClient::instance()->downloadModel());
        QCOMPARE(panel.resultPanel()->m_btnPlayAll->text(), langText("Playback.Play"));
        QVERIFY(panel.resultPanel()->m_btnDownLoad->autoRaise());
        // Each window of the grid has its record, numbered as its place and found by handle.
        for (int i = 0; i < 4; ++i) {
            CPlayWndInfo *info = panelfixture::record(&panel, i);
            QVERIFY(info);
            QCOMPARE(info->m_nWndNo, i);
            QCOMPARE(info->m_hWnd, panel.grid()->GetWndHandle(i));
        }
    }

    void recordsLeaveWithTheWindow()
    {
        void *hWnd = nullptr;
        {
            CPlayBackPanel panel;
            hWnd = panel.grid()->GetWndHandle(2);
            QVERIFY(CGlobalRegistry::instance()->m_playbackWnds.contains(hWnd));
        }
        QVERIFY(!CGlobalRegistry::instance()->m_playbackWnds.contains(hWnd));
    }

    void searchSwitchesToResults()
    {
        QSignalSpy searched(m_panel->optionPage(), &CPlaybackOption::searched);
        if (!searchOneChannel())
            return;
        QCOMPARE(searched.size(), 1);
        QCOMPARE(tab(), 1);
        QCOMPARE(m_panel->resultPanel()->m_lbChannel->text(), QStringLiteral("D1001C01"));
        QCOMPARE(m_panel->timeLine()->axle()->centerTime().date(), clienttest::today());
    }

    // The window opened and the catalogue made before midnight, the search after it: the day
    // of the run holds for the window, the time line and the search, which finds the recordings.
    void searchPastMidnight()
    {
        const QDate day(2026, 3, 14);
        platform::ManualClock wall(QDateTime(day, QTime(23, 59, 59)));
        clienttest::RunDayClock runDay(&wall);
        platform::setClock(&runDay);
        const auto back = qScopeGuard([this] {
            platform::setClock(clienttest::RunDay::clock());
            m_ranges = panelfixture::setTodayCatalogue("D1001C01");
        });
        delete m_panel;
        m_panel = new CPlayBackPanel;
        m_panel->resize(1100, 750);
        panelfixture::setTodayCatalogue("D1001C01");
        wall.advance(2000);
        QCOMPARE(wall.now().date(), day.addDays(1));
        QCOMPARE(m_panel->optionPage()->m_dateEdit->date(), day);
        QCOMPARE(m_panel->timeLine()->axle()->centerTime().date(), day);
        if (!searchOneChannel())
            return;
        QCOMPARE(results()->item(0, 0)->data(Qt::UserRole + 8).toDateTime(), QDateTime(day, QTime(8, 0)));
    }

    // A search by file refused at a later channel keeps the first channel's rows: the window
    // names them as this search's and plays them from this search's source.
    void searchRefusedAtALaterChannel()
    {
        if (!searchOneChannel()) // the platform's recordings of D1001C01
            return;
        const QDate today = clienttest::today();
        CorsettControl::setRecordCatalogue(
            "D1001C02", 1,
            {{QDateTime(today, QTime(9, 0)), QDateTime(today, QTime(9, 5))},
             {QDateTime(today, QTime(9, 10)), QDateTime(today, QTime(9, 15))}});
        CGlobalRegistry::instance()->m_multiPlay = true;
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01", false));
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C02"));
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
        m_panel->optionPage()->m_cbSource->setCurrentIndex(1); // the device's recordings
        CorsettControl::scriptResult("P_Client_CheckDeviceRight", 1);
        CorsettControl::scriptResult("P_Client_CheckDeviceRight", 0); // D1001C01: no right
        ModalSeam::clearRequests();
        panelfixture::searchToday(m_panel);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(results()->rowCount(), 2);
        QCOMPARE(results()->item(0, 0)->data(Qt::UserRole + 2).toString(), QStringLiteral("D1001C02"));
        QCOMPARE(m_panel->resultPanel()->m_lbChannel->text(), QStringLiteral("D1001C02"));
        QVERIFY2(m_panel->resultPanel()->m_lbTime->text().startsWith(today.toString(QStringLiteral("yyyy/MM/dd"))),
                 qPrintable(m_panel->resultPanel()->m_lbTime->text()));
        panelfixture::tickRow(m_panel, 0);
        CorsettControl::clearCalls();
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(!opens().isEmpty());
        for (const CorsettControl::Call &c : opens()) {
            QCOMPARE(c.args.value(2), QStringLiteral("1")); // the source searched
            QCOMPARE(c.args.value(4), QDateTime(today, QTime(9, 0)).toString(Qt::ISODate));
        }
        CorsettControl::setRecordCatalogue("D1001C02", 1, {});
    }

    // A recording whose end the device tells in fields no clock has is listed, but neither
    // played nor downloaded with times that cannot be read: the rest of the ticked rows are.
    void unreadableRowIsNeitherPlayedNorDownloaded()
    {
        const auto restore = qScopeGuard([this] { m_ranges = panelfixture::setTodayCatalogue("D1001C01"); });
        const QList<panelfixture::Range> ranges = panelfixture::setTodayCatalogue("D1001C01");
        panelfixture::setCatalogueWithUnreadableEnds("D1001C01", ranges, {0});
        if (!searchOneChannel())
            return;
        QVERIFY(!results()->item(0, 0)->data(Qt::UserRole + 9).toDateTime().isValid());

        m_panel->resultPanel()->m_btnSelAll->click();
        const int before = downloads();
        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(downloads(), before + 4);

        CorsettControl::clearCalls();
        m_panel->resultPanel()->m_btnPlayAll->click();
        QCOMPARE(opens().size(), 1);
        QCOMPARE(opens().first().args.value(4), ranges[1].first.toString(Qt::ISODate));
        QCOMPARE(opens().first().args.value(5), ranges[1].second.toString(Qt::ISODate));
    }

    void selectAllTwiceAndByHand()
    {
        if (!searchOneChannel())
            return;
        m_panel->resultPanel()->m_btnSelAll->click();
        QVERIFY(m_panel->isAllSelected());
        QCOMPARE(m_panel->downloadItems().size(), 5);
        QCOMPARE(results()->item(4, 0)->checkState(), Qt::Checked);
        m_panel->resultPanel()->m_btnSelAll->click();
        QVERIFY(!m_panel->isAllSelected());
        QVERIFY(m_panel->downloadItems().isEmpty());
        QCOMPARE(results()->item(0, 0)->checkState(), Qt::Unchecked);
        // Every row checked by hand: the next press unchecks them all.
        for (int r = 0; r < 5; ++r)
            panelfixture::tickRow(m_panel, r);
        QVERIFY(m_panel->isAllSelected());
        m_panel->resultPanel()->m_btnSelAll->click();
        QVERIFY(m_panel->downloadItems().isEmpty());
        QCOMPARE(results()->item(2, 0)->checkState(), Qt::Unchecked);
    }

    // A page the server does not hand out leaves the page shown before in the table, and the
    // operator is told why, whatever the code (the SDK's -1 too).
    void failedPageIsTold_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("next page, time out") << true << -206 << langText("Query record time out");
        QTest::newRow("next page, failed") << true << -1 << langText("Tip.UnKnow_Error_6");
        QTest::newRow("previous page, time out") << false << -206 << langText("Query record time out");
        QTest::newRow("previous page, failed") << false << -1 << langText("Tip.UnKnow_Error_6");
    }
    void failedPageIsTold()
    {
        QFETCH(bool, next);
        QFETCH(int, code);
        QFETCH(QString, text);
        CSearchResultPanel *result = m_panel->resultPanel();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C02"));
        panelfixture::searchToday(m_panel);
        QCOMPARE(results()->rowCount(), CClient::recordPageSize(0));
        const auto press = [](QToolButton *button) {
            QWidget *top = button->window();
            QVERIFY(button->isVisible() && button->isEnabled());
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                              button->mapTo(top, button->rect().center()));
        };
        if (!next)
            press(result->m_btnPageNxt);
        const int rows = results()->rowCount();
        QVERIFY(rows > 0);
        const QDateTime firstShown = results()->item(0, 0)->data(Qt::UserRole + 8).toDateTime();
        panelfixture::tickRow(m_panel, 0);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_QueryRecordOpen", code);
        press(next ? result->m_btnPageNxt : result->m_btnPagePre);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, text);
        QCOMPARE(results()->rowCount(), rows);
        QCOMPARE(results()->item(0, 0)->data(Qt::UserRole + 8).toDateTime(), firstShown);
        QCOMPARE(m_panel->downloadItems().size(), 1);
        // The same step again reaches the page it failed to fetch.
        ModalSeam::clearRequests();
        press(next ? result->m_btnPageNxt : result->m_btnPagePre);
        QVERIFY(ModalSeam::requests().isEmpty());
        QVERIFY(results()->item(0, 0)->data(Qt::UserRole + 8).toDateTime() != firstShown);
        // No page left to go to is no failure, and the page shown stays.
        const int last = results()->rowCount();
        const QDateTime lastFirst = results()->item(0, 0)->data(Qt::UserRole + 8).toDateTime();
        press(next ? result->m_btnPageNxt : result->m_btnPagePre);
        QVERIFY(ModalSeam::requests().isEmpty());
        QCOMPARE(results()->rowCount(), last);
        QCOMPARE(results()->item(0, 0)->data(Qt::UserRole + 8).toDateTime(), lastFirst);
    }

    // Download takes the rows ticked at that moment, as Play does, whatever ticks came and went
    // before: Select All pressed twice, or a page turned away and back, which unticks them.
    void downloadTakesTheRowsTickedNow_data()
    {
        QTest::addColumn<bool>("paging");
        QTest::newRow("Select All twice") << false;
        QTest::newRow("page away and back") << true;
    }
    void downloadTakesTheRowsTickedNow()
    {
        QFETCH(bool, paging);
        if (paging) {
            // The demo day of this channel fills two pages of the platform's results.
            QVERIFY(panelfixture::tickChannel(m_panel, "D1001C02"));
            panelfixture::searchToday(m_panel);
            QCOMPARE(results()->rowCount(), CClient::recordPageSize(0));
        } else {
            if (!searchOneChannel())
                return;
        }
        const PlaybackFileItem row2 = [this] {
            PlaybackFileItem item;
            const QStandardItem *cell = results()->item(2, 0);
            item.channelId = cell->data(Qt::UserRole + 2).toString();
            item.begin = cell->data(Qt::UserRole + 8).toDateTime();
            item.end = cell->data(Qt::UserRole + 9).toDateTime();
            item.fileName = cell->data(Qt::UserRole + 20).toString();
            return item;
        }();
        panelfixture::tickRow(m_panel, 2);
        QCOMPARE(m_panel->downloadItems(), QList<PlaybackFileItem>{row2});
        if (paging) {
            m_panel->resultPanel()->m_btnPageNxt->click();
            QVERIFY(results()->rowCount() > 0);
            QVERIFY(m_panel->downloadItems().isEmpty());
            m_panel->resultPanel()->m_btnPagePre->click();
        } else {
            m_panel->resultPanel()->m_btnSelAll->click();
            m_panel->resultPanel()->m_btnSelAll->click();
        }
        QCOMPARE(results()->item(2, 0)->checkState(), Qt::Unchecked);
        QVERIFY(m_panel->downloadItems().isEmpty());
        QVERIFY(m_panel->checkedItems().isEmpty());

        panelfixture::tickRow(m_panel, 2);
        QCOMPARE(m_panel->downloadItems(), QList<PlaybackFileItem>{row2});
        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(tab(), 2);
        QCOMPARE(downloads(), 1);
        // An invalid index does nothing.
        m_panel->onResultTableClicked(QModelIndex());
        QCOMPARE(m_panel->checkedItems().size(), 1);
    }

    // Space ticks the highlighted row whichever of its cells is current, and the download takes it.
    void spaceTicksTheHighlightedRow_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("number") << 0;
        QTest::newRow("time") << 1;
        QTest::newRow("size") << 2;
    }
    void spaceTicksTheHighlightedRow()
    {
        QFETCH(int, column);
        if (!searchOneChannel())
            return;
        QTableView *table = m_panel->resultPanel()->m_searchResultTable;
        table->setFocus();
        table->setCurrentIndex(results()->index(1, column));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(results()->item(1, 0)->checkState(), Qt::Checked);
        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(downloads(), 1);
        QCOMPARE(m_panel->downloadItems().first().begin, m_ranges[1].first);
    }

    // A tick that reached the table without a click (the space bar on the check box) is
    // downloaded too, and an untick without a click drops the row.
    void downloadFollowsTicksWithoutAClick()
    {
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 0);
        results()->item(0, 0)->setCheckState(Qt::Unchecked);
        results()->item(3, 0)->setCheckState(Qt::Checked);
        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(downloads(), 1);
        QCOMPARE(m_panel->downloadItems().size(), 1);
        QCOMPARE(m_panel->downloadItems().first().begin, m_ranges[3].first);
    }

    void downloadsOfCheckedRows()
    {
        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(downloads(), 0);
        QCOMPARE(tab(), 2);
        m_panel->leftPanel()->setCurrentIndex(0);
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 3);
        panelfixture::tickRow(m_panel, 0);
        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(tab(), 2);
        QCOMPARE(downloads(), 2);
    }

    // A recording downloaded as MP4: while its conversion runs the list says so and answers a
    // click; it says finished once the MP4 is whole, failed when the conversion fails.
    void downloadListShowsTheConversion_data()
    {
        QTest::addColumn<bool>("converts");
        QTest::addColumn<int>("row"); // each case a recording of its own
        QTest::newRow("ends well") << true << 0;
        QTest::newRow("fails") << false << 1;
    }
    void downloadListShowsTheConversion()
    {
        QFETCH(bool, converts);
        QFETCH(int, row);
        LocalSettings &settings = CClient::instance()->localSettings();
        const QString recordPath = settings.RecordPath, format = settings.VideoStorageFormat;
        settings.RecordPath = m_dir.path() + QStringLiteral("/Records");
        settings.VideoStorageFormat = QStringLiteral("mp4");
        P_Client_IsConvertToMp4(1);
        CorsettControl::holdConversions(true);
        const auto restore = qScopeGuard([&] {
            CorsettControl::holdConversions(false);
            settings.RecordPath = recordPath;
            settings.VideoStorageFormat = format;
            P_Client_IsConvertToMp4(format == QLatin1String("mp4") ? 1 : 0);
        });
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, row);
        QTest::mouseClick(m_panel->resultPanel()->m_btnDownLoad, Qt::LeftButton);
        QCOMPARE(tab(), 2);
        CTableView *list = m_panel->downloadList();
        QCOMPARE(list->model()->rowCount(), 1);
        const auto shown = [list] { return CDownloadListDelegate::progressText(list->model()->index(0, 2).data().toInt()); };
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::heldConversions().size(), 1, 60000);
        QCOMPARE(shown(), langText("Playback.Converting"));
        const QRect cell = list->visualRect(list->model()->index(0, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(list->selectionModel()->isRowSelected(0, QModelIndex()));
        QCOMPARE(shown(), langText("Playback.Converting"));
        if (converts)
            CorsettControl::holdConversions(false);
        else
            CorsettControl::failConversion(CorsettControl::heldConversions().value(0));
        QTRY_COMPARE(shown(), langText(converts ? "Playback.Finished" : "Playback.download failed"));
    }

    void downloadByTime_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<bool>("warned");
        QTest::newRow("one channel") << QStringList{"D1001C01"} << 1 << false;
        QTest::newRow("no channel") << QStringList{} << 0 << true;
        QTest::newRow("two channels") << QStringList{"D1001C01", "D1001C02"} << 0 << true;
    }
    void downloadByTime()
    {
        QFETCH(QStringList, channels);
        QFETCH(int, tasks);
        QFETCH(bool, warned);
        CGlobalRegistry::instance()->m_multiPlay = true;
        for (const QString &id : channels)
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        QCOMPARE(rows.size(), channels.size());
        m_panel->onDownloadByTime(rows, m_ranges[0].first, m_ranges[0].second, 0, 0);
        QCOMPARE(downloads(), tasks);
        QCOMPARE(tab(), tasks ? 2 : 0);
        QCOMPARE(ModalSeam::requests().size(), warned ? 1 : 0);
        if (warned)
            QCOMPARE(ModalSeam::requests().first().text, langText("Tip.please choose right channel"));
    }

    // Download by time checks the range for recordings; the list of the search by file, its
    // ticks and its header stay, and Play and Download still take the rows ticked.
    void downloadByTimeLeavesTheResultList()
    {
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 1);
        CPlaybackOption *page = m_panel->optionPage();
        page->m_timeBegin->setTime(QTime(8, 0));
        page->m_timeEnd->setTime(QTime(9, 0));
        page->m_btnDownloadByTime->click();
        QCOMPARE(downloads(), 1);
        QCOMPARE(results()->rowCount(), 5);
        QCOMPARE(results()->item(1, 0)->checkState(), Qt::Checked);
        QCOMPARE(m_panel->resultPanel()->m_lbChannel->text(), QStringLiteral("D1001C01"));
        QCOMPARE(m_panel->checkedItems().size(), 1);
        QCOMPARE(m_panel->checkedItems().first().begin, m_ranges[1].first);
    }

    void deleteMenuOfTheDownloadList()
    {
        for (int i = 0; i < 3; ++i) {
            QPair<QDateTime, QDateTime> r = m_ranges[i];
            CClient::instance()->addDownloadTask("D1001C01", r, 0, 0, nullptr, QString());
        }
        QCOMPARE(downloads(), 3);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->leftPanel()->setCurrentIndex(2);
        CTableView *list = m_panel->downloadList();
        list->selectRow(2);
        answerMenus(langText("Playback.Delete"));
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(g_menu.size(), 1);
        QCOMPARE(downloads(), 2);
        // Nothing selected: the menu still comes and deletes nothing.
        list->clearSelection();
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(downloads(), 2);
        // A left release opens no menu.
        g_menu.clear();
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(g_menu.isEmpty());
        downloadlist::setMenuChooser({});
    }

    // Several rows chosen through the menu, in any order and apart: each chosen row goes, and
    // the rows left are the ones not chosen.
    void deleteMenuTakesSeveralRows_data()
    {
        QTest::addColumn<QList<int>>("chosen"); // in the order chosen
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("apart, out of order") << QList<int>{3, 0, 2} << QList<int>{1};
        QTest::newRow("the last two") << QList<int>{2, 3} << QList<int>{0, 1};
        QTest::newRow("first and last") << QList<int>{3, 0} << QList<int>{1, 2};
        QTest::newRow("all") << QList<int>{1, 3, 0, 2} << QList<int>{};
    }
    void deleteMenuTakesSeveralRows()
    {
        QFETCH(QList<int>, chosen);
        QFETCH(QList<int>, left);
        for (int i = 0; i < 4; ++i) {
            QPair<QDateTime, QDateTime> r = m_ranges[i];
            CClient::instance()->addDownloadTask("D1001C01", r, 0, 0, nullptr, QString());
        }
        QStandardItemModel *model = CClient::instance()->downloadModel();
        QCOMPARE(model->rowCount(), 4);
        QStringList ids;
        for (int row = 0; row < 4; ++row)
            ids << model->item(row, 0)->text();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->leftPanel()->setCurrentIndex(2);
        CTableView *list = m_panel->downloadList();
        list->clearSelection();
        for (int row : chosen)
            list->selectionModel()->select(model->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        answerMenus(langText("Playback.Delete"));
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        downloadlist::setMenuChooser({});
        QStringList remaining, expected;
        for (int row = 0; row < model->rowCount(); ++row)
            remaining << model->item(row, 0)->text();
        for (int row : left)
            expected << ids.at(row);
        QCOMPARE(remaining, expected);
    }

    // Two downloads of one range differ only in the "_2" before the extension: at the size the
    // window opens with, the list shows each name's end, so the two rows read apart.
    void downloadNamesReadApart()
    {
        QTemporaryDir records;
        QVERIFY(records.isValid());
        QString &folder = CClient::instance()->localSettings().RecordPath;
        const QString before = folder;
        auto restore = qScopeGuard([&folder, before] { folder = before; });
        folder = records.path();
        for (int i = 0; i < 2; ++i) {
            QPair<QDateTime, QDateTime> r = m_ranges[0];
            CClient::instance()->addDownloadTask("D1001C01", r, 0, 0, nullptr, QString());
        }
        QStandardItemModel *model = CClient::instance()->downloadModel();
        // The second name is given when the first download has ended and the second starts.
        QTRY_VERIFY_WITH_TIMEOUT(model->item(1, 1)->text().contains("_2."), 60000);
        const QString first = model->item(0, 1)->text();
        QCOMPARE(model->item(1, 1)->text(), QString(first).insert(first.lastIndexOf('.'), "_2"));

        m_panel->resize(1100, 750);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->leftPanel()->setCurrentIndex(2);
        CTableView *list = m_panel->downloadList();
        QVERIFY(list->isVisible());
        // Each name cell as the list paints it, with the list's own options.
        struct Options : QTableView { using QTableView::viewOptions; };
        QStyleOptionViewItem options = (list->*(&Options::viewOptions))();
        auto cell = [&](int row) {
            const QModelIndex index = model->index(row, 1);
            QStyleOptionViewItem o = options;
            o.rect = QRect(QPoint(0, 0), list->visualRect(index).size());
            QImage image(o.rect.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            list->itemDelegate(index)->paint(&painter, o, index);
            return image;
        };
        QImage shown[2];
        for (int row = 0; row < 2; ++row) {
            QVERIFY(list->viewport()->rect().contains(list->visualRect(model->index(row, 1))));
            shown[row] = cell(row);
        }
        QVERIFY2(shown[0] != shown[1], "the two names look the same");
    }

    void bottomDrawer()
    {
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->onTabTriggered(1);
        QVERIFY(m_panel->bottomDrawer()->isVisible());
        const QRect g = m_panel->bottomDrawer()->geometry();
        QCOMPARE(g.bottom() + 1, m_panel->height() - m_panel->bottomBar()->height());
        QVERIFY(g.height() >= 130);
        m_panel->onTabTriggered(1); // the open page toggles
        QVERIFY(!m_panel->bottomDrawer()->isVisible());
        m_panel->onTabTriggered(1);
        QVERIFY(m_panel->bottomDrawer()->isVisible());
        m_panel->onTabTriggered(0);
        QVERIFY(!m_panel->bottomDrawer()->isVisible());
    }

    // The day the clock goes back (Berlin, 25 October 2026: 03:00 summer time is 02:00 winter
    // time): the piece across the change names the zone of each of its times, so it does not
    // read as ending before it begins; the column shows it whole, and the piece plays and
    // downloads from the demo's daily recordings.
    void recordingAcrossTheClockGoingBack()
    {
        const clienttest::LocalZone local("Europe/Berlin");
        LocalSettings &settings = CClient::instance()->localSettings();
        const QString recordPath = settings.RecordPath;
        settings.RecordPath = m_dir.path() + QStringLiteral("/Records");
        const auto restore = qScopeGuard([&] { settings.RecordPath = recordPath; });
        CorsettControl::setDownloadPace(20, 50);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C02"));
        CPlaybackOption *page = m_panel->optionPage();
        page->m_dateEdit->setDate(QDate(2026, 10, 25));
        page->m_timeBegin->setTime(QTime(2, 40));
        page->m_timeEnd->setTime(QTime(3, 10));
        page->m_btnSearch->click();
        // 02:40 summer time to 03:10 winter time, in pieces of two minutes
        QCOMPARE(results()->rowCount(), 45);
        // The rows' times by the moment each begins, the first row of each (the record's fields
        // carry no offset: a piece of the second 02:00 hour begins at the first).
        QMap<QDateTime, int> rowAt;
        for (int r = 0; r < results()->rowCount(); ++r) {
            const QDateTime begin = results()->item(r, 0)->data(Qt::UserRole + 8).toDateTime().toUTC();
            if (!rowAt.contains(begin))
                rowAt.insert(begin, r);
        }
        const QDate day(2026, 10, 25);
        const auto timeAt = [&](int h, int m) {
            const int r = rowAt.value(QDateTime(day, QTime(h, m), Qt::UTC), -1);
            return r < 0 ? QStringLiteral("(no row)") : results()->item(r, 1)->text();
        };
        QCOMPARE(timeAt(0, 58), QStringLiteral("02:58:00 CEST-02:00:00 CET"));
        QCOMPARE(timeAt(0, 40), QStringLiteral("02:40:00-02:42:00"));
        QCOMPARE(timeAt(2, 0), QStringLiteral("03:00:00-03:02:00"));
        const int across = rowAt.value(QDateTime(day, QTime(0, 58), Qt::UTC));
        QTableView *table = m_panel->resultPanel()->m_searchResultTable;
        const QModelIndex cell = results()->index(across, 1);
        QVERIFY2(table->columnWidth(1) >= table->sizeHintForIndex(cell).width(), qPrintable(QString::number(table->columnWidth(1))));

        panelfixture::tickRow(m_panel, across);
        m_panel->resultPanel()->m_btnPlayAll->click();
        const QList<CorsettControl::Call> plays = CorsettControl::calls("P_Client_PlaybackByTime_V2");
        QCOMPARE(plays.size(), 1);
        QVERIFY2(plays.first().result > 0, qPrintable(QString::number(plays.first().result)));
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        QCOMPARE(m_panel->grid()->GetSubWidget(m_panel->grid()->GetWndHandle(0))->messageText(), QString());
        QVERIFY(panelfixture::stopAll(m_panel));

        m_panel->resultPanel()->m_btnDownLoad->click();
        QCOMPARE(downloads(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(CorsettControl::calls("P_Client_DownloadByTime").size(), 1, 60000);
        const CorsettControl::Call download = CorsettControl::calls("P_Client_DownloadByTime").first();
        QVERIFY2(download.result > 0, qPrintable(QString::number(download.result)));
        const auto progress = [] { return CClient::instance()->downloadModel()->index(0, 2).data().toInt(); };
        QTRY_VERIFY_WITH_TIMEOUT(progress() == 100 || progress() == -1, 60000);
        QCOMPARE(progress(), 100);
        QVERIFY(QFileInfo(download.args.value(5)).size() > 0);
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("-51") << -51 << langText("Tip.Not login");
        QTest::newRow("-204") << -204 << langText("Tip.Play_Back_No_Camera!");
        QTest::newRow("-206") << -206 << langText("Tip.Timeout!");
        QTest::newRow("-210") << -210 << langText("Tip.No Record");
        QTest::newRow("-216") << -216 << langText("Tip.VIDEO_Rtsp_Ack_Failed.");
        QTest::newRow("-218") << -218 << langText("Tip.Camera playback or download is under process");
        QTest::newRow("-222") << -222 << langText("Tip.Other user is playbacking this camera");
        QTest::newRow("-1000") << -1000 << langText("Tip.Recorde removed");
        const QString unknown = langText("Tip.UnKnow_Error_4") + " code:%1";
        for (int code : {-205, -203, -52, -50, -1, 7, -223, -999})
            QTest::newRow(qPrintable(QString::number(code))) << code << unknown.arg(code);
    }
    void failureTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(CPlayBackPanel::failureText(code), text);
        // Shown on the window, a null window meaning the active one.
        void *active = m_panel->grid()->GetActiveWnd();
        QVERIFY(active);
        m_panel->grid()->SetWndMessage(active, "before");
        m_panel->onPlayFailed(nullptr, code);
        QCOMPARE(m_panel->grid()->GetSubWidget(active)->messageText(), code ? text : QStringLiteral("before"));
    }

    // The first range that cannot be opened, or the next one when a range ends: the window says
    // why it plays nothing.
    void aPlaybackFailureShowsOnItsWindow_data()
    {
        QTest::addColumn<bool>("nextRange");
        QTest::newRow("first range") << false;
        QTest::newRow("next range") << true;
    }
    void aPlaybackFailureShowsOnItsWindow()
    {
        QFETCH(bool, nextRange);
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 0);
        panelfixture::tickRow(m_panel, 1);
        void *active = m_panel->grid()->GetActiveWnd();
        if (nextRange) {
            m_panel->resultPanel()->m_btnPlayAll->click();
            const int handle = panelfixture::record(m_panel, 0)->m_nPlayHandle;
            QVERIFY(handle > 0);
            QCOMPARE(m_panel->grid()->GetSubWidget(active)->messageText(), QString());
            CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", -220);
            CorsettControl::finishPlayback(handle);
            QTRY_COMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        } else {
            CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", -220);
            m_panel->resultPanel()->m_btnPlayAll->click();
        }
        QCOMPARE(m_panel->grid()->GetSubWidget(active)->messageText(), langText("Tip.Reach the limit of PU playback"));
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
    }

    // A window that starts a new list of files shows that list's ranges on its row: what the
    // row showed before (a range asked by time that did not open) goes; the other rows stay.
    void newListTakesItsWindowsRow()
    {
        const auto catalogue = qScopeGuard([] { CorsettControl::setRecordCatalogue("D1001C02", 0, {}); });
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        CPlaybackOption *option = m_panel->optionPage();
        CTimePanel *line = m_panel->timeLine();
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
        m_panel->grid()->SetActiveWnd(0, true);
        option->m_dateEdit->setDate(clienttest::today());
        option->m_timeBegin->setTime(QTime(8, 0));
        option->m_timeEnd->setTime(QTime(8, 45));
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", -220);
        QTest::mouseClick(option->m_btnTimeSearch, Qt::LeftButton);
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        const TimeSpan asked(QDateTime(clienttest::today(), QTime(8, 0)), QDateTime(clienttest::today(), QTime(8, 45)));
        QCOMPARE(line->row(0)->highlights(), QList<TimeSpan>{asked});

        panelfixture::searchToday(m_panel);
        QCOMPARE(results()->rowCount(), 5);
        panelfixture::tickRow(m_panel, 0);
        panelfixture::tickRow(m_panel, 1);
        m_panel->grid()->SetActiveWnd(0, true);
        QTest::mouseClick(m_panel->resultPanel()->m_btnPlayAll, Qt::LeftButton);
        QTRY_VERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        const QList<TimeSpan> own{m_ranges[0], m_ranges[1]};
        QCOMPARE(line->row(0)->highlights(), own);

        // Window 1 starts a list of another channel: row 0 keeps window 0's ranges.
        const QList<panelfixture::Range> other = panelfixture::setTodayCatalogue("D1001C02");
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C02"));
        panelfixture::searchToday(m_panel);
        QCOMPARE(results()->rowCount(), 5);
        panelfixture::tickRow(m_panel, 2);
        m_panel->grid()->SetActiveWnd(1, true);
        QTest::mouseClick(m_panel->resultPanel()->m_btnPlayAll, Qt::LeftButton);
        QTRY_VERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        QCOMPARE(line->row(1)->highlights(), QList<TimeSpan>{other[2]});
        QCOMPARE(line->row(0)->highlights(), own);
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
    }

    // The device of the active window goes offline half way through its ranges: the window
    // ends its playback and says why, the bar's controls go, the next
    // range is not tried; the device's return opens nothing by itself.
    void deviceOfflineEndsTheWindowsPlayback()
    {
        const auto online = qScopeGuard([] { CorsettControl::setDeviceOnline("D1001", true); });
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 0);
        panelfixture::tickRow(m_panel, 1);
        m_panel->grid()->SetActiveWnd(0, true);
        void *w0 = m_panel->grid()->GetWndHandle(0);
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        // The window that plays is the one the bar works on.
        m_panel->grid()->SetActiveWnd(0, true);
        QVERIFY(m_panel->controlBar()->pauseButton()->isEnabled());
        CorsettControl::clearCalls();

        CorsettControl::setDeviceOnline("D1001", false);
        QTRY_COMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        QTRY_COMPARE(m_panel->grid()->GetSubWidget(w0)->messageText(), langText("Tip.DeviceOffLine."));
        QVERIFY(!m_panel->controlBar()->pauseButton()->isEnabled());
        QVERIFY(!m_panel->controlBar()->stopButton()->isEnabled());
        QVERIFY(opens().isEmpty());
        QVERIFY(CorsettControl::streams().isEmpty());

        CorsettControl::setDeviceOnline("D1001", true);
        QTRY_VERIFY(CDeviceManager::getChannel("D1001C01")->status() != 0);
        QCoreApplication::processEvents();
        QVERIFY(opens().isEmpty());
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        QCOMPARE(m_panel->grid()->GetSubWidget(w0)->messageText(), langText("Tip.DeviceOffLine."));
    }

    // A double-click on Play (the ticked records) or on the time search plays once, in the
    // window that was active: its second click played the same records again in the next
    // window and stopped them in the first.
    void doubleClickPlaysOnce_data()
    {
        QTest::addColumn<bool>("byTime");
        QTest::newRow("ticked records") << false;
        QTest::newRow("time search") << true;
    }
    void doubleClickPlaysOnce()
    {
        QFETCH(bool, byTime);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 0);
        if (byTime)
            m_panel->leftPanel()->setCurrentIndex(0);
        m_panel->grid()->SetActiveWnd(0, true);
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
        QToolButton *button = byTime ? m_panel->optionPage()->m_btnTimeSearch : m_panel->resultPanel()->m_btnPlayAll;
        QVERIFY(button->isVisible());
        clienttest::doubleClickAt(button, button->rect().center());
        QCOMPARE(opens().size(), 1);
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        QCOMPARE(panelfixture::record(m_panel, 1)->m_nPlayHandle, 0);
        QCOMPARE(m_panel->grid()->GetActiveWnd(), m_panel->grid()->GetWndHandle(1));
        QVERIFY(ModalSeam::requests().isEmpty());
        QVERIFY(panelfixture::stopAll(m_panel));
    }

    void menuOfAnEmptyAndAPlayingWindow()
    {
        answerMenus(QString());
        void *w0 = m_panel->grid()->GetWndHandle(0);
        m_panel->onRightClicked(w0);
        QCOMPARE(g_menu.size(), 2);
        QCOMPARE(g_menu[0].first, langText("Video.CloseAllWindows"));
        QCOMPARE(g_menu[1].first, langText("Floating"));

        if (!searchOneChannel())

            return;
        panelfixture::tickRow(m_panel, 0);
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        m_panel->onRightClicked(w0);
        QStringList texts;
        for (const auto &e : g_menu)
            texts << e.first;
        QCOMPARE(texts, (QStringList{langText("Video.CloseAllWindows"), langText("Video.CloseWindow"), langText("Video.LocalRange"),
                                     langText("Video.Audio"), langText("Video.Capture"), langText("Video.Record"), langText("Floating")}));
        for (const auto &e : g_menu)
            QVERIFY(e.second);

        // A picture in the window: sound, snapshot and recording are disabled.
        panelfixture::record(m_panel, 0)->pbs._mode = 6;
        m_panel->onRightClicked(w0);
        QCOMPARE(g_menu.size(), 7);
        QVERIFY(!g_menu[3].second && !g_menu[4].second && !g_menu[5].second);
        panelfixture::record(m_panel, 0)->pbs._mode = 2;

        // "Close window" closes the active window's playback.
        m_panel->grid()->SetActiveWnd(0, true);
        answerMenus(langText("Video.CloseWindow"));
        m_panel->onRightClicked(w0);
        QTRY_COMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        downloadlist::setMenuChooser({});
    }

    void zoomOutlineFollowsTheDrag()
    {
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        void *w0 = m_panel->grid()->GetWndHandle(0);
        // Nothing open: nothing is drawn.
        m_panel->onRectanglePoint(w0, QPoint(10, 10), QPoint(60, 40));
        QVERIFY(!m_panel->zoomOverlay(w0));

        panelfixture::record(m_panel, 0)->m_nOpenType = 2;
        m_panel->onLocalRange(w0, true);
        QVERIFY(panelfixture::record(m_panel, 0)->m_bLocalRange);
        m_panel->onRectanglePoint(w0, QPoint(60, 40), QPoint(10, 10));
        CZoomRectOverlay *overlay = m_panel->zoomOverlay(w0);
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->outline(), QRect(QPoint(10, 10), QPoint(60, 40)));
        // Only the outline is covered: the corner and an edge, not the middle.
        QVERIFY(overlay->mask().contains(QPoint(0, 0)));
        QVERIFY(overlay->mask().contains(QPoint(50, 15)));
        QVERIFY(!overlay->mask().contains(QPoint(25, 15)));
        // The drag ends (equal corners) and the zoom is switched off: the outline goes.
        m_panel->onRectanglePoint(w0, QPoint(), QPoint());
        QVERIFY(!overlay->isVisible());
        CorsettControl::clearCalls();
        m_panel->onLocalRange(w0, false);
        QVERIFY(!panelfixture::record(m_panel, 0)->m_bLocalRange);
        // A drag whose window stops playing before it ends: its end still takes the outline away.
        m_panel->onRectanglePoint(w0, QPoint(60, 40), QPoint(10, 10));
        QVERIFY(overlay->isVisible());
        panelfixture::record(m_panel, 0)->m_nOpenType = 0;
        m_panel->onRectanglePoint(w0, QPoint(), QPoint());
        QVERIFY(!overlay->isVisible());
    }

    // The zoom tool of a playback window is what its menu shows: after a stop or a new playback
    // the menu is unticked and a drag zooms nothing; a seek and the next range play on zoomed.
    void zoomToolFollowsTheWindow_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("zoom");
        QTest::newRow("stopped") << "stop" << false;
        QTest::newRow("played again") << "again" << false;
        QTest::newRow("next range") << "next" << true;
        QTest::newRow("seek") << "seek" << true;
    }
    void zoomToolFollowsTheWindow()
    {
        QFETCH(QString, then);
        QFETCH(bool, zoom);
        const auto tidy = qScopeGuard([] { downloadlist::setMenuChooser({}); });
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        CClient *client = CClient::instance();
        void *w0 = m_panel->grid()->GetWndHandle(0);
        m_panel->grid()->SetActiveWnd(0, true);
        CPlayWndInfo *rec = panelfixture::record(m_panel, 0);
        QVERIFY(client->playbackSegments(w0, "D1001C01", m_ranges.mid(0, 2), 1, 16, 0));
        const int first = rec->m_nPlayHandle;
        QVERIFY(first > 0);
        QSubWidget *surface = m_panel->grid()->GetSubWidget(w0);
        answerMenus(langText("Video.LocalRange"));
        m_panel->onRightClicked(w0);
        QVERIFY(rec->m_bLocalRange);
        QVERIFY(surface->rectangleMode());
        if (then == "stop" || then == "again") {
            answerMenus(langText("Video.CloseWindow"));
            m_panel->onRightClicked(w0);
            QTRY_COMPARE(rec->m_nPlayHandle, 0);
            if (then == "again")
                QVERIFY(client->playbackSegments(w0, "D1001C01", m_ranges.mid(2, 1), 1, 16, 0));
        } else if (then == "next") {
            CorsettControl::finishPlayback(first);
        } else {
            QCOMPARE(client->seekPlayback(w0, m_ranges[0].first.addSecs(20)), 0);
        }
        if (then != "stop")
            QTRY_VERIFY(rec->m_nPlayHandle > 0 && rec->m_nPlayHandle != first);
        QCOMPARE(rec->m_bLocalRange, zoom);
        QCOMPARE(surface->rectangleMode(), zoom);
        answerMenus(QString());
        m_panel->onRightClicked(w0);
        QCOMPARE(g_ticked.contains(langText("Video.LocalRange")), zoom);
        // The operator drags over the picture.
        CorsettControl::clearCalls();
        const QPoint start(surface->width() / 4, surface->height() / 4);
        const QPoint end(surface->width() / 2, surface->height() / 2);
        clienttest::pressAndDrag(surface, start, end);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
        const auto zooms = CorsettControl::calls("P_Client_SetZoomRect");
        QCOMPARE(zooms.size(), zoom ? 1 : 0);
        if (zoom)
            QCOMPARE(zooms.first().args.last(), QString("1"));
    }

    void switchToTheWallAndBack()
    {
        FakeWall wall;
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        // Without a wall side the window stays local.
        m_panel->onLocationChanged(1);
        QCOMPARE(m_panel->location(), 0);
        m_panel->setWallSide(&wall);
        QVERIFY(wall.view.isHidden());
        // A device list that cannot be read keeps the window local.
        wall.canEnter = false;
        m_panel->onLocationChanged(1);
        QCOMPARE(m_panel->location(), 0);
        QVERIFY(m_panel->grid()->isVisible());

        wall.canEnter = true;
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 0);
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->resultPanel()->m_btnPlayAll->click();
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        wall.line.addTime(0, m_ranges[0].first, m_ranges[0].second);
        wall.calls.clear();
        m_panel->onLocationChanged(1);
        QCOMPARE(m_panel->location(), 1);
        QCOMPARE(wall.calls, QStringList{"enter"});
        QVERIFY(wall.view.isVisible() && wall.line.isVisible());
        QVERIFY(!m_panel->grid()->isVisible() && !m_panel->timeLine()->isVisible());
        QVERIFY(wall.line.times(0).isEmpty());
        QVERIFY(m_panel->optionPage()->checkedChannels().isEmpty());
        QTRY_COMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0); // local playback ended
        // The wall's column: view, bar, time line.
        QVERIFY(wall.view.geometry().bottom() < m_panel->controlBar()->geometry().top());
        QVERIFY(m_panel->controlBar()->geometry().bottom() < wall.line.geometry().top());

        // In TV-wall mode the window's jobs go to the wall side.
        CorsettControl::clearCalls();
        m_panel->onPlay();
        QList<QModelIndex> rows;
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[0].second, 1, 16);
        m_panel->onCommanded(CPlayBackBar::Pause);
        // A play window's report (here the alarm record window's window 0) is no wall's: the
        // wall's time line is filled by the wall's own search.
        void *elsewhere = reinterpret_cast<void *>(quintptr(0x7a11));
        emit CClient::instance()->recordTimes(m_ranges[1].first, m_ranges[1].second, 0, elsewhere);
        QCOMPARE(wall.calls, (QStringList{"enter", "files 0 0", "time 0", "command 2"}));
        QVERIFY(wall.line.times(0).isEmpty());
        QVERIFY(opens().isEmpty());
        m_panel->hide();
        QCOMPARE(wall.calls.last(), QStringLiteral("closeAll"));
        m_panel->show();
        QCOMPARE(wall.calls.last(), QStringLiteral("reload"));

        wall.calls.clear();
        m_panel->onLocationChanged(0);
        QCOMPARE(m_panel->location(), 0);
        QCOMPARE(wall.calls, QStringList{"closeAll"});
        QVERIFY(!wall.view.isVisible() && !wall.line.isVisible());
        QVERIFY(m_panel->grid()->isVisible() && m_panel->timeLine()->isVisible());
        QVERIFY(m_panel->grid()->geometry().bottom() < m_panel->controlBar()->geometry().top());
        QVERIFY(m_panel->controlBar()->geometry().bottom() < m_panel->timeLine()->geometry().top());
        m_panel->setWallSide(nullptr);
    }

    // A local playback that will not stop keeps the window local: the operator is told, and
    // the window plays on where it was.
    void refusedLocalStopKeepsTheWindowLocal()
    {
        FakeWall wall;
        m_panel->setWallSide(&wall);
        const auto unset = qScopeGuard([this] { m_panel->setWallSide(nullptr); });
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        if (!searchOneChannel())
            return;
        panelfixture::tickRow(m_panel, 0);
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->resultPanel()->m_btnPlayAll->click();
        const int handle = panelfixture::record(m_panel, 0)->m_nPlayHandle;
        QVERIFY(handle > 0);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        m_panel->onLocationChanged(1);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, CClient::refusalText("Tip.Playback not stopped: %1", -1));
        QCOMPARE(m_panel->location(), 0);
        QCOMPARE(m_panel->optionPage()->m_cbLocation->currentIndex(), 0);
        QVERIFY(m_panel->grid()->isVisible() && !wall.view.isVisible());
        QCOMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, handle);
        // Asked again with the stop taken, the window goes to the wall.
        m_panel->onLocationChanged(1);
        QCOMPARE(m_panel->location(), 1);
        QTRY_COMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        m_panel->onLocationChanged(0);
    }

    void hidingEndsEveryPlayback()
    {
        CGlobalRegistry::instance()->m_multiPlay = true;
        for (const char *id : {"D1001C01", "D1001C02"})
            QVERIFY(panelfixture::tickChannel(m_panel, id));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        QVERIFY(panelfixture::record(m_panel, 0)->m_nPlayHandle > 0);
        QVERIFY(panelfixture::record(m_panel, 1)->m_nPlayHandle > 0);
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->onSound(true);
        QCOMPARE(CGlobalRegistry::instance()->m_playbackSoundWnd, m_panel->grid()->GetWndHandle(0));
        QPair<QDateTime, QDateTime> r = m_ranges[2];
        CClient::instance()->addDownloadTask("D1002C01", r, 0, 0, nullptr, QString());

        m_panel->hide();
        QTRY_COMPARE(panelfixture::record(m_panel, 0)->m_nPlayHandle, 0);
        QTRY_COMPARE(panelfixture::record(m_panel, 1)->m_nPlayHandle, 0);
        QVERIFY(!CGlobalRegistry::instance()->m_playbackSoundWnd);
        QCOMPARE(CorsettControl::calls("P_Client_CloseSound").size(), 1);
        // The download list is kept across a hide.
        QCOMPARE(downloads(), 1);
        const int opened = CorsettControl::calls("P_Client_PlaybackByTime_V2").size();
        m_panel->show();
        QTest::qWait(50);
        QCOMPARE(CorsettControl::calls("P_Client_PlaybackByTime_V2").size(), opened);
    }

    // The title bar's minimise puts the window aside: what it plays, its sound and its recording
    // go on, and are there when it is shown again.
    void minimisingKeepsEveryPlayback()
    {
        QTemporaryDir records;
        QVERIFY(records.isValid());
        QString &folder = CClient::instance()->localSettings().RecordPath;
        const QString before = folder;
        auto restore = qScopeGuard([&folder, before] { folder = before; });
        folder = records.path();
        QVERIFY(panelfixture::tickChannel(m_panel, "D1001C01"));
        QList<QModelIndex> rows = m_panel->optionPage()->checkedChannels();
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->onPlayByTime(rows, m_ranges[0].first, m_ranges[4].second, 0, 0);
        CPlayWndInfo *info = panelfixture::record(m_panel, 0);
        const int handle = info->m_nPlayHandle;
        QVERIFY(handle > 0);
        m_panel->grid()->SetActiveWnd(0, true);
        m_panel->onSound(true);
        void *wnd = m_panel->grid()->GetWndHandle(0);
        QCOMPARE(CGlobalRegistry::instance()->m_playbackSoundWnd, wnd);
        CClient::instance()->startPlaybackRecord(wnd);
        QVERIFY(info->m_bRecording);
        CorsettControl::clearCalls();

        auto *minimise = m_panel->titleBar()->findChild<QToolButton *>("SysMin");
        QVERIFY(minimise && minimise->isVisible());
        const QPoint at = minimise->mapTo(m_panel, minimise->rect().center());
        QTest::mouseClick(m_panel->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(m_panel->isMinimized());
        QCoreApplication::processEvents();
        QCOMPARE(info->m_nPlayHandle, handle);
        QVERIFY(info->m_bRecording);
        QCOMPARE(CGlobalRegistry::instance()->m_playbackSoundWnd, wnd);
        QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
        QVERIFY(CorsettControl::calls("P_Client_StopRecord").isEmpty());

        m_panel->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
        QCOMPARE(info->m_nPlayHandle, handle);
        QVERIFY(info->m_bRecording);
        CClient::instance()->stopPlaybackRecord(wnd);
        QVERIFY(!info->m_bRecording);
    }
};

QTEST_MAIN(TestPlaybackPanel)
#include "tst_playbackpanel.moc"
