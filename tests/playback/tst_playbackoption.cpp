// The search options against the demo organisation: channel limits, record types by source and
// location, the checks before each job, the date floor, the signals, and the checked list
// after a filter change, a lost server link and a rebuilt organisation.
#include <QtTest>
#include <QTemporaryDir>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmyfiltertreeview.h"
#include "corsett_control.h"
#include "cplaybackoption.h"
#include "localzone.h"
#include "modalseam.h"
#include "modelrows.h"

namespace {

using clienttest::findRow;

// Gathers the text of every modal box ModalSeam has noted since the last clearRequests, in the
// order they were raised; tests compare the whole list, so one extra or missing box fails the
// check.
QStringList messages()
{
    QStringList out;
    for (const ModalRequest &r : ModalSeam::requests())
        out << r.text;
    return out;
}

} // namespace

// Logs in once for the whole run, then builds a fresh option page for each test in init and
// deletes it in cleanup, so checks, signals and combo choices never carry over from one test to
// the next.
class TestPlaybackOption : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CPlaybackOption *m_page = nullptr;

    // All row lookups by id go through this model: findRow searches it, and click and isChecked
    // read and write its check state.
    QAbstractItemModel *model() { return m_page->m_tree->model(); }

    // The tree applies the click to the check box, then the page sees the click.
    void click(const QString &id, bool on = true)
    {
        const QModelIndex i = findRow(model(), id);
        // An id missing from the tree fails here with the id as the message, instead of handing an
        // invalid index to onClickTree.
        QVERIFY2(i.isValid(), qPrintable(id));
        model()->setData(i, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        m_page->onClickTree(i);
    }
    bool isChecked(const QString &id)
    {
        // A row with no box, or an id not found, gives an invalid variant; toInt turns it into 0,
        // so the answer is false rather than an error.
        return findRow(model(), id).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    QStringList checkedIds()
    {
        QStringList out;
        // Reads the page's own list of checked rows, not the boxes; the two can differ, which is
        // why several tests check both.
        for (const QModelIndex &i : m_page->checkedChannels())
            out << i.data(Qt::UserRole + 2).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Every modal box is answered Ok at once, so a warning raised by the page never blocks the
        // test.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CInitLanguage::instance()->init(m_dir.path());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *c = CClient::instance();
        c->init();
        // A negative result means the demo login failed; all later tests need the organisation
        // loaded, so the run stops here.
        QVERIFY(c->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        c->m_serverVersion = "20190520";
        // Fills the organisation tree the page builds its channel rows from; it runs after the
        // server version is set.
        c->updateDeviceInfo();
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        // Tests set this flag to true in the playback window's place; resetting it keeps a later
        // test from starting in multi-play.
        CGlobalRegistry::instance()->m_multiPlay = false;
        m_page = new CPlaybackOption;
        // A fixed date makes expected labels such as "2026/05/04 08:00:00-09:00:00" hold whatever
        // day the run happens on.
        m_page->m_dateEdit->setDate(QDate(2026, 5, 4));
        // Clearing both logs lets messages() and calls() see only what this test causes.
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
    }
    void cleanup() { delete m_page; }

    // The tree the server's organisation fills: a box on every channel and on the devices that
    // stand for their one channel ("Depot gate camera"), none on "Bus 101" with its eight.
    void onlyChannelsTick()
    {
        int boxes = 0;
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < model()->rowCount(parent); ++r) {
                const QModelIndex i = model()->index(r, 0, parent);
                const int kind = i.data(Qt::UserRole + 4).toInt();
                const bool box = i.data(Qt::CheckStateRole).isValid();
                // Rows of kind 3, 4 or 5 must carry a check box and all other rows must not; the
                // row's text is shown on failure.
                QVERIFY2(box == (kind == 3 || kind == 4 || kind == 5), qPrintable(i.data().toString()));
                // The box and the checkable flag must agree, so every row that shows a box can
                // also be toggled.
                QCOMPARE(bool(i.flags() & Qt::ItemIsUserCheckable), box);
                boxes += box ? 1 : 0;
                walk(i);
            }
        };
        walk(QModelIndex());
        // More than twenty boxes proves the tree was really filled; an empty tree would pass the
        // walk without a single check.
        QVERIFY(boxes > 20);
        QCOMPARE(findRow(model(), "D1001").data().toString(), QString("Bus 101"));
        QCOMPARE(model()->rowCount(findRow(model(), "D1001")), 8);
        QCOMPARE(findRow(model(), "D1004").data(Qt::UserRole + 4).toInt(), 3);
    }

    void oneChannelWithoutMultiPlay()
    {
        // Without multi-play a second click replaces the first, so the list holds at most one
        // channel, and unticking it leaves the list empty.
        click("D1001C01");
        click("D1001C02");
        QCOMPARE(checkedIds(), QStringList{"D1001C02"});
        QVERIFY(!isChecked("D1001C01"));
        click("D1001C02", false);
        QVERIFY(checkedIds().isEmpty());
        QVERIFY(m_page->m_btnDownloadByTime->isEnabled());
    }

    void fourChannelsWithMultiPlay()
    {
        QSignalSpy multi(m_page, &CPlaybackOption::multyPlay);
        click("D1001C01");
        m_page->m_chkMulty->click();
        // One click on the multi-play box gives exactly one multyPlay signal.
        QCOMPARE(multi.size(), 1);
        QVERIFY(checkedIds().isEmpty()); // every switch starts with nothing checked
        QVERIFY(!isChecked("D1001C01"));
        QVERIFY(!m_page->m_btnDownloadByTime->isEnabled());
        CGlobalRegistry::instance()->m_multiPlay = true; // the playback window's answer
        for (const char *id : {"D1001C01", "D1001C02", "D1001C03", "D1001C04"})
            click(id);
        QCOMPARE(checkedIds().size(), 4);
        // The fifth tick is refused: its box is set back to unchecked and a tip is raised.
        // QTRY_COMPARE waits, so the tip may arrive after the click has returned.
        click("D1001C05");
        QVERIFY(!isChecked("D1001C05"));
        QTRY_COMPARE(messages(), QStringList{"Tip.You can only add 4 channels to the list!"});
        click("D1001C02", false);
        // Freeing one slot lets the fifth channel in; the list keeps the order of ticking, so
        // D1001C05 comes last.
        click("D1001C05");
        QCOMPARE(checkedIds(), (QStringList{"D1001C01", "D1001C03", "D1001C04", "D1001C05"}));
        // Neither a source nor a type change offers download by time during multi-play.
        m_page->m_cbSource->setCurrentIndex(1);
        m_page->m_cbType->setCurrentIndex(2);
        QVERIFY(!m_page->m_btnDownloadByTime->isEnabled());

        // A search lists the first checked channel's records, and its label names that channel.
        QSignalSpy searched(m_page, &CPlaybackOption::searched);
        m_page->m_btnSearch->click();
        QCOMPARE(searched.size(), 1);
        // Argument 3 is the label list, and its first entry names the channel.
        QCOMPARE(searched[0].at(3).toStringList().value(0), QString("D1001C01"));
        QCOMPARE(CClient::instance()->recordModel()->item(0, 0)->data(Qt::UserRole + 2).toString(), QString("D1001C01"));

        // Choosing the TV wall ends multi-play with its box: the flag goes off, the channels are
        // unchecked and download by time is offered again.
        m_page->m_cbLocation->setCurrentIndex(1);
        QVERIFY(!m_page->m_chkMulty->isChecked());
        QCOMPARE(multi.size(), 2);
        QCOMPARE(multi.last().at(0).toBool(), false);
        QVERIFY(checkedIds().isEmpty());
        QVERIFY(m_page->m_btnDownloadByTime->isEnabled());
    }

    void typesBySourceAndLocation()
    {
        // The record types depend on the source: index 0 and index 1 give different lists, and the
        // first entry, 0, is the one chosen after a switch.
        QCOMPARE(m_page->recordTypes(), (QList<int>{0, 16, 1, 2, 3, 6, 4, 5}));
        m_page->m_cbSource->setCurrentIndex(1);
        QCOMPARE(m_page->recordTypes(), (QList<int>{0, 16, 1, 2, 3, 17, 8, 9, 10}));
        QCOMPARE(m_page->recordType(), 0);
        QSignalSpy location(m_page, &CPlaybackOption::locationChanged);
        m_page->m_cbLocation->setCurrentIndex(1);
        // The second location narrows the types to four and hides the multi-play box; returning to
        // location 0 restores the source's list, and each change emits locationChanged, two in
        // all.
        QCOMPARE(m_page->recordTypes(), (QList<int>{0, 1, 2, 16}));
        QVERIFY(m_page->m_chkMulty->isHidden());
        m_page->m_cbLocation->setCurrentIndex(0);
        QCOMPARE(m_page->recordTypes(), (QList<int>{0, 16, 1, 2, 3, 17, 8, 9, 10}));
        QCOMPARE(location.size(), 2);
    }

    void checksBeforeEachJob_data()
    {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QString>("text");
        // The rows cover both refusals the page makes before any job: no channel, and an empty or
        // reversed range (equal times count as reversed).
        QTest::newRow("no channel") << false << QTime(8, 0) << QTime(9, 0)
                                    << "Tip.Playback.Please choose a channel to search.";
        QTest::newRow("equal times") << true << QTime(8, 0) << QTime(8, 0)
                                     << "Tip.Playback.Begin time is later than end time.";
        QTest::newRow("begin later") << true << QTime(9, 0) << QTime(8, 0)
                                     << "Tip.Playback.Begin time is later than end time.";
    }
    void checksBeforeEachJob()
    {
        QFETCH(bool, channel);
        QFETCH(QTime, begin);
        QFETCH(QTime, end);
        QFETCH(QString, text);
        if (channel)
            click("D1001C01");
        m_page->m_timeBegin->setTime(begin);
        m_page->m_timeEnd->setTime(end);
        QSignalSpy play(m_page, &CPlaybackOption::playByTime);
        QSignalSpy searched(m_page, &CPlaybackOption::searched);
        // Search, time search and download by time each give the same warning, with its own
        // clearRequests, so a box left over from one button cannot hide a missing box from the
        // next.
        for (QToolButton *b : {m_page->m_btnSearch, m_page->m_btnTimeSearch, m_page->m_btnDownloadByTime}) {
            ModalSeam::clearRequests();
            b->click();
            QCOMPARE(messages(), QStringList{text});
            QCOMPARE(ModalSeam::requests().first().icon, QMessageBox::Warning);
        }
        // A refused job emits no signal and opens no server query.
        QCOMPARE(play.size() + searched.size(), 0);
        QVERIFY(CorsettControl::calls("P_Client_QueryRecordOpen").isEmpty());
    }

    void searchAndTheDateFloor()
    {
        click("D1001C01");
        m_page->m_timeBegin->setTime(QTime(8, 0));
        m_page->m_timeEnd->setTime(QTime(9, 0));
        m_page->m_cbSource->setCurrentIndex(1);
        QSignalSpy searched(m_page, &CPlaybackOption::searched);
        m_page->m_btnSearch->click();
        QCOMPARE(searched.size(), 1);
        QCOMPARE(searched[0].at(0).toDate(), QDate(2026, 5, 4));
        // Argument 1 carries the source index chosen above, and argument 0 the page's date.
        QCOMPARE(searched[0].at(1).toInt(), 1);
        QCOMPARE(searched[0].at(3).toStringList(), (QStringList{"D1001C01", "2026/05/04 08:00:00-09:00:00"}));
        QCOMPARE(searched[0].at(4).toBool(), true);
        // The demo catalogue holds six recordings of D1001C01 from source 1 between 08:00 and
        // 09:00.
        QCOMPARE(CClient::instance()->recordModel()->rowCount(), 6);
        // Before 2000: no query, an information box; a time search is still handed on.
        m_page->m_dateEdit->setDate(QDate(1999, 12, 31));
        CorsettControl::clearCalls();
        m_page->m_btnSearch->click();
        QCOMPARE(messages(), QStringList{"Tip.No Record"});
        QCOMPARE(ModalSeam::requests().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY(CorsettControl::calls("P_Client_QueryRecordOpen").isEmpty());
        QSignalSpy play(m_page, &CPlaybackOption::playByTime);
        m_page->m_btnTimeSearch->click();
        QCOMPARE(play.size(), 1);
        QCOMPARE(play[0].at(1).toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(8, 0)));
    }

    // A begin in the hour the clock skips as daylight saving time starts: the search asks the
    // server from the first moment that exists that day, and play by time hands that moment on.
    void beginInTheSkippedHour_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QString>("asked");
        const QByteArray berlin("Europe/Berlin");
        // Berlin skips 02:00 to 03:00 on 2026-03-29, so 02:00, 02:30 and 02:59:59 are all asked
        // from 03:00:00. 01:59:59 comes before the gap and stays as it is. The repeated hour on
        // 2026-10-25 exists and is kept. Santiago skips its midnight on 2026-09-06, so the query
        // starts at 01:00.
        QTest::newRow("Berlin 02:30") << berlin << QDate(2026, 3, 29) << QTime(2, 30) << "2026-03-29T03:00:00";
        QTest::newRow("Berlin 02:00") << berlin << QDate(2026, 3, 29) << QTime(2, 0) << "2026-03-29T03:00:00";
        QTest::newRow("Berlin 02:59:59") << berlin << QDate(2026, 3, 29) << QTime(2, 59, 59) << "2026-03-29T03:00:00";
        QTest::newRow("Berlin 01:59:59, before the gap")
            << berlin << QDate(2026, 3, 29) << QTime(1, 59, 59) << "2026-03-29T01:59:59";
        QTest::newRow("Berlin 02:30, the hour that repeats")
            << berlin << QDate(2026, 10, 25) << QTime(2, 30) << "2026-10-25T02:30:00";
        QTest::newRow("Santiago midnight") << QByteArray("America/Santiago") << QDate(2026, 9, 6) << QTime(0, 0)
                                           << "2026-09-06T01:00:00";
    }
    void beginInTheSkippedHour()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, begin);
        QFETCH(QString, asked);
        const clienttest::LocalZone local(zone);
        click("D1001C01");
        m_page->m_dateEdit->setDate(date);
        m_page->m_timeBegin->setTime(begin);
        m_page->m_timeEnd->setTime(QTime(23, 0));
        QSignalSpy searched(m_page, &CPlaybackOption::searched);
        m_page->m_btnSearch->click();
        const QList<CorsettControl::Call> queries = CorsettControl::calls("P_Client_QueryRecordOpen");
        QCOMPARE(queries.size(), 1);
        // Argument 3 of the query is the begin the server is asked for, compared as ISO text.
        QCOMPARE(queries.first().args.value(3), asked);
        QCOMPARE(searched.size(), 1);
        QSignalSpy play(m_page, &CPlaybackOption::playByTime);
        m_page->m_btnTimeSearch->click();
        QCOMPARE(play.size(), 1);
        // Play by time must hand on the same moment as the search, not the begin typed by the
        // user.
        QCOMPARE(play[0].at(1).toDateTime().toString(Qt::ISODate), asked);
    }

    void downloadByTimeChecksForRecords()
    {
        click("D1001C01");
        m_page->m_cbSource->setCurrentIndex(1);
        QSignalSpy download(m_page, &CPlaybackOption::downloadByTime);
        m_page->m_timeBegin->setTime(QTime(6, 35));
        m_page->m_timeEnd->setTime(QTime(6, 55));
        // The range 06:35–06:55 holds no recording on source 1: no download signal, only a "No
        // Record" box. The range 08:00–09:00 holds recordings and gives exactly one signal.
        m_page->m_btnDownloadByTime->click();
        QCOMPARE(download.size(), 0);
        QCOMPARE(messages(), QStringList{"Tip.No Record"});
        m_page->m_timeBegin->setTime(QTime(8, 0));
        m_page->m_timeEnd->setTime(QTime(9, 0));
        m_page->m_btnDownloadByTime->click();
        QCOMPARE(download.size(), 1);
    }

    // A box toggled with the keyboard counts as a click: the list follows the ticks however they
    // change, and play by time hands on the channel the tree shows ticked.
    void keyboardTicksCount()
    {
        // The page must be shown and exposed so that key presses reach the tree.
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        click("D1001C01");
        CMyFilterTreeView *tree = m_page->m_tree;
        // Channel rows sit under their devices; expanding makes them current-able and lets Space
        // reach their boxes.
        tree->expandAll();
        tree->setFocus();
        tree->setCurrentIndex(findRow(model(), "D1001C02"));
        QTest::keyClick(tree, Qt::Key_Space);
        QVERIFY(isChecked("D1001C02"));
        QVERIFY(!isChecked("D1001C01"));
        QCOMPARE(checkedIds(), QStringList{"D1001C02"});
        QTest::keyClick(tree, Qt::Key_Space);
        QVERIFY(!isChecked("D1001C02"));
        QVERIFY(checkedIds().isEmpty());
        tree->setCurrentIndex(findRow(model(), "D1001C03"));
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(checkedIds(), QStringList{"D1001C03"});

        QStringList handedOn;
        // The connection lives only as long as watch, so the lambda, which holds handedOn by
        // reference, cannot be called after this test returns.
        QObject watch;
        connect(m_page, &CPlaybackOption::playByTime, &watch,
                [&](QList<QModelIndex> &rows, QDateTime, QDateTime, int, int) {
                    for (const QModelIndex &i : rows)
                        handedOn << i.data(Qt::UserRole + 2).toString();
                });
        m_page->m_btnTimeSearch->click();
        QCOMPARE(handedOn, QStringList{"D1001C03"});

        // With multi-play the fifth channel ticked by the keyboard is refused as a click is.
        ModalSeam::clearRequests();
        m_page->m_chkMulty->click();
        CGlobalRegistry::instance()->m_multiPlay = true; // the playback window's answer
        // Five Space presses in multi-play: the first four are kept in order and the fifth is
        // refused, with the same tip a click gets.
        for (const char *id : {"D1001C01", "D1001C02", "D1001C03", "D1001C04", "D1001C05"}) {
            tree->setCurrentIndex(findRow(model(), id));
            QTest::keyClick(tree, Qt::Key_Space);
        }
        QCOMPARE(checkedIds(), (QStringList{"D1001C01", "D1001C02", "D1001C03", "D1001C04"}));
        QVERIFY(!isChecked("D1001C05"));
        QTRY_COMPARE(messages(), QStringList{"Tip.You can only add 4 channels to the list!"});
    }

    void checkedListIsEmptiedAndNeverStale()
    {
        click("D1001C01");
        QSignalSpy filter(m_page, &CPlaybackOption::filterChanged);
        // Any filter change empties the checked list, whatever the filter text.
        m_page->onFilterChanged(QStringLiteral("Bus"));
        QVERIFY(filter.size() >= 1);
        QVERIFY(checkedIds().isEmpty());
        m_page->onFilterChanged(QString());
        click("D1001C02");
        // Status 0, the server link lost, empties the list and clears the boxes; status 1 restores
        // the link before the next step.
        m_page->onCmsServerStatus(0);
        QVERIFY(checkedIds().isEmpty());
        QVERIFY(!isChecked("D1001C02"));
        m_page->onCmsServerStatus(1);
        // A rebuilt organisation leaves no stale entry behind: what stays names a checked row
        // of the same channel.
        click("D1001C03");
        CClient::instance()->updateDeviceInfo();
        // After a rebuild the list may also be empty; the loop only rules out an entry that names
        // another channel or an unchecked row.
        for (const QModelIndex &i : m_page->checkedChannels()) {
            QCOMPARE(i.data(Qt::UserRole + 2).toString(), QString("D1001C03"));
            QCOMPARE(i.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        }
        QSignalSpy play(m_page, &CPlaybackOption::playByTime);
        ModalSeam::clearRequests();
        m_page->m_btnTimeSearch->click();
        // Either the channel is still checked and play by time emits, or the list was emptied and
        // a warning appears; exactly one of the two must happen.
        QCOMPARE(play.size() + ModalSeam::requests().size(), 1);
    }
};

// Builds the application object and runs each private slot, with init and cleanup around every
// test and its data rows.
QTEST_MAIN(TestPlaybackOption)
#include "tst_playbackoption.moc"
