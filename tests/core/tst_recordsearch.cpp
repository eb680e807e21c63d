// Record search against the demo server: pages of a day, the paging limits, the rows and their
// roles, the refusal texts, the check and the search of recorded spans.
#include <QtTest>
#include <cstring>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "localzone.h"
#include "modalseam.h"
#include "recordsearchresult.h"
#include "shippedskin.h"

namespace {

// count recordings of one minute each from 01:00, with the given sizes and texts.
QList<CorsettControl::RecordEntry> minutes(int count, int sizeKb = 100, const QByteArray &text = "a#16#f.h264")
{
    QList<CorsettControl::RecordEntry> list;
    for (int i = 0; i < count; ++i) {
        CorsettControl::RecordEntry r;
        r.begin = at(1, 0).addSecs(60 * i);
        r.end = r.begin.addSecs(60);
        r.sizeKb = sizeKb;
        r.text = text;
        list << r;
    }
    return list;
}

// The process's local time is that of a zone while this lives. The C library's conversion
// of a clock time it reads twice depends on the one before: primed with a conversion of a summer
// or a winter day of the zone, or as in a fresh process (whose last offset is 0, as after a
// conversion in UTC).
struct ZoneWithLastConversion
{
    clienttest::LocalZone local;
    ZoneWithLastConversion(const QByteArray &zone, const QString &last)
        : local(last == QLatin1String("fresh") ? QByteArray("UTC") : zone)
    {
        if (last == QLatin1String("fresh")) {
            QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toMSecsSinceEpoch();
            local.set(zone);
        }
        if (last == QLatin1String("summer"))
            QDateTime(QDate(2026, 7, 1), QTime(12, 0)).toMSecsSinceEpoch();
        else if (last == QLatin1String("winter"))
            QDateTime(QDate(2026, 1, 15), QTime(12, 0)).toMSecsSinceEpoch();
    }
};

QDateTime utc(const QDate &d, int h, int m)
{
    return QDateTime(d, QTime(h, m), Qt::UTC);
}

} // namespace

class TestRecordSearch : public QObject
{
    Q_OBJECT

    LoggedClientFixture m_fixture;
    QStandardItemModel m_channels;

    CClient *client() { return CClient::instance(); }

    QModelIndex channel(const QString &id)
    {
        auto *item = new QStandardItem(id);
        item->setData(id, Qt::UserRole + 2);
        m_channels.appendRow(item);
        return item->index();
    }

    QList<CorsettControl::Call> queries() { return CorsettControl::calls("P_Client_QueryRecordOpen"); }

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    void init()
    {
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        for (const char *id : {"D1001C01", "D1001C02"})
            for (int source : {0, 1})
                CorsettControl::setRecordCatalogue(id, source, {});
    }

    void pagesOfADay_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QList<int>>("pages");
        // The demo day: 23 hours of recordings in pieces of 10 (device) or 2 (platform) minutes.
        QTest::newRow("device") << 1 << QList<int>{64, 64, 10};
        QTest::newRow("platform") << 0 << QList<int>{500, 190};
    }
    void pagesOfADay()
    {
        QFETCH(int, source);
        QFETCH(QList<int>, pages);
        const QModelIndex index = channel("D1001C01");
        QCOMPARE(client()->searchRecordFiles({index}, at(0, 0), at(23, 59, 59), source, 0), pages[0] - 1);
        QCOMPARE(client()->recordModel()->rowCount(), pages[0]);
        QDateTime lastEnd = client()->recordResults().last()->end();
        for (int i = 1; i < pages.size(); ++i) {
            QCOMPARE(client()->nextRecordPage(), pages[i]);
            QCOMPARE(client()->recordModel()->rowCount(), pages[i]);
            // A page begins where the one before ended, numbered from 1 again.
            QCOMPARE(client()->recordResults().first()->begin(), lastEnd);
            QCOMPARE(client()->recordModel()->item(0, 0)->data(Qt::DisplayRole).toInt(), 1);
            lastEnd = client()->recordResults().last()->end();
        }
        // Past the last page nothing is asked and the last page stays.
        CorsettControl::clearCalls();
        QCOMPARE(client()->nextRecordPage(), 0);
        QVERIFY(queries().isEmpty());
        QCOMPARE(client()->recordModel()->rowCount(), pages.last());
        for (int i = pages.size() - 2; i >= 0; --i)
            QCOMPARE(client()->previousRecordPage(), pages[i]);
        QCOMPARE(client()->recordResults().first()->begin(), at(0, 0));
        CorsettControl::clearCalls();
        QCOMPARE(client()->previousRecordPage(), 0);
        QVERIFY(queries().isEmpty());
        QVERIFY(modalTexts().isEmpty());
    }

    // A page that cannot be fetched moves nothing: the pages before and after the one last shown
    // are reached in their order, none skipped, and the failed step can be tried again.
    void pagesKeepTheirOrderAfterAFailedFetch_data()
    {
        QTest::addColumn<QString>("steps");   // N next, P previous; "!" the fetch fails
        QTest::addColumn<QList<int>>("shown"); // the page (from 0) after each step that fetched
        QTest::newRow("previous fails on the second page") << "N P! N P P" << QList<int>{1, 2, 1, 0};
        QTest::newRow("previous fails on the third page") << "N N P! P P" << QList<int>{1, 2, 1, 0};
        QTest::newRow("next fails on the first page") << "N! N N P" << QList<int>{1, 2, 1};
        QTest::newRow("next fails twice") << "N N! N! N P P" << QList<int>{1, 2, 1, 0};
        QTest::newRow("previous fails twice") << "N N P! P! P P" << QList<int>{1, 2, 1, 0};
    }
    void pagesKeepTheirOrderAfterAFailedFetch()
    {
        QFETCH(QString, steps);
        QFETCH(QList<int>, shown);
        const QModelIndex index = channel("D1001C01");
        // The demo day from the device: pages of 64, 64 and 10 recordings.
        QList<QDateTime> begins;
        QCOMPARE(client()->searchRecordFiles({index}, at(0, 0), at(23, 59, 59), 1, 0), 63);
        begins << client()->recordResults().first()->begin();
        while (client()->nextRecordPage() > 0)
            begins << client()->recordResults().first()->begin();
        QCOMPARE(begins.size(), 3);
        QCOMPARE(client()->searchRecordFiles({index}, at(0, 0), at(23, 59, 59), 1, 0), 63);

        QList<int> pages;
        for (const QString &step : steps.split(' ')) {
            const bool fails = step.endsWith('!');
            if (fails)
                CorsettControl::scriptResult("P_Client_QueryRecordOpen", -206);
            const QDateTime before = client()->recordResults().first()->begin();
            const int result = step.startsWith('N') ? client()->nextRecordPage() : client()->previousRecordPage();
            if (fails) {
                // The page shown stays in the list.
                QCOMPARE(result, -206);
                QVERIFY(!client()->recordResults().isEmpty());
                QCOMPARE(client()->recordResults().first()->begin(), before);
                QCOMPARE(client()->recordModel()->rowCount(), client()->recordResults().size());
                continue;
            }
            QVERIFY2(result > 0, qPrintable(step));
            pages << begins.indexOf(client()->recordResults().first()->begin());
        }
        QCOMPARE(pages, shown);
    }

    void nextPageNeedsAFullPageEndingEarly_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("hasNext");
        QTest::newRow("device, 64") << 1 << 64 << at(23, 0) << true;
        QTest::newRow("device, 63") << 1 << 63 << at(23, 0) << false;
        QTest::newRow("device, 64 ending at the end") << 1 << 64 << at(2, 4) << false;
        QTest::newRow("platform, 64") << 0 << 64 << at(23, 0) << false;
        QTest::newRow("platform, 500") << 0 << 500 << at(23, 0) << true;
    }
    void nextPageNeedsAFullPageEndingEarly()
    {
        QFETCH(int, source);
        QFETCH(int, count);
        QFETCH(QDateTime, end);
        QFETCH(bool, hasNext);
        CorsettControl::setRecordCatalogue("D1001C02", source, minutes(count));
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, at(0, 0), end, source, 0), count - 1);
        CorsettControl::clearCalls();
        // The catalogue holds no more: a next page, when offered, is empty, and the page shown
        // stays with no next page after it.
        QCOMPARE(client()->nextRecordPage(), 0);
        QCOMPARE(queries().size(), hasNext ? 1 : 0);
        if (hasNext)
            QCOMPARE(queries().first().args.value(3), at(1, 0).addSecs(60 * count).toString(Qt::ISODate));
        QCOMPARE(client()->recordModel()->rowCount(), count);
        QCOMPARE(client()->nextRecordPage(), 0);
        QCOMPARE(queries().size(), hasNext ? 1 : 0);
    }

    void rowsCarryTheirRoles_data()
    {
        QTest::addColumn<int>("sizeKb");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QVariant>("fileRole");
        QTest::newRow("four parts") << 1536 << QByteArray("D1001C02#2#front_0100.h264#1") << "1.50"
                                    << QVariant("front_0100.h264");
        QTest::newRow("two parts, no size") << 0 << QByteArray("D1001C02#2") << "-" << QVariant();
        QTest::newRow("negative size") << -5 << QByteArray("x#y#z") << "-" << QVariant("z");
    }
    void rowsCarryTheirRoles()
    {
        QFETCH(int, sizeKb);
        QFETCH(QByteArray, text);
        QFETCH(QString, sizeText);
        QFETCH(QVariant, fileRole);
        CorsettControl::setRecordCatalogue("D1001C02", 1, minutes(2, sizeKb, text));
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, at(0, 0), at(3, 0), 1, 0), 1);
        TableModel *m = client()->recordModel();
        QCOMPARE(m->columnCount(), 3);
        const QStandardItem *number = m->item(1, 0);
        QCOMPARE(number->data(Qt::DisplayRole).toInt(), 2);
        QVERIFY(number->isCheckable());
        QCOMPARE(number->checkState(), Qt::Unchecked);
        QCOMPARE(number->data(Qt::UserRole + 8).toDateTime(), at(1, 1));
        QCOMPARE(number->data(Qt::UserRole + 9).toDateTime(), at(1, 2));
        QCOMPARE(number->data(Qt::UserRole + 2).toString(), QString("D1001C02"));
        QCOMPARE(number->data(Qt::UserRole + 20), fileRole);
        QCOMPARE(int(number->textAlignment()), int(Qt::AlignCenter));
        QCOMPARE(m->item(1, 1)->text(), QString("01:01:00-01:02:00"));
        QCOMPARE(m->item(1, 2)->text(), sizeText);
        QVERIFY(m->horizontalHeaderItem(0)->isCheckable());
    }

    void refusedQueryShowsItsText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QStringList texts{"invalid time", "invalid source", "invalid type", "invalid param",
                                "no camera", "no rights", "Query record time out", "login device failed",
                                "Query record failed", "no mtss to user"};
        for (int i = 0; i < texts.size(); ++i)
            QTest::newRow(qPrintable(QString::number(-200 - i))) << -200 - i << texts[i];
        QTest::newRow("-210") << -210 << QString(); // formatted with the channel's full name
        QTest::newRow("-211") << -211 << "ss exception";
        QTest::newRow("other") << -17 << "Tip.UnKnow_Error_6";
    }
    void refusedQueryShowsItsText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        if (code == -210)
            text = QStringLiteral("Channel:%1 Tip.No Record").arg(CDeviceManager::getChannelFullName("D1001C01"));
        // Rows of an earlier search go too.
        QVERIFY(client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 0) >= 0);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_QueryRecordOpen", code);
        QCOMPARE(client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 0), -1);
        QCOMPARE(modalTexts(), QStringList{text});
        QCOMPARE(client()->recordModel()->rowCount(), 0);
        QVERIFY(client()->recordResults().isEmpty());
        // The page operations give the bare code.
        CorsettControl::setRecordCatalogue("D1001C02", 1, minutes(64));
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, at(0, 0), at(9, 0), 1, 0), 63);
        ModalSeam::clearRequests();
        CorsettControl::scriptResult("P_Client_QueryRecordOpen", code);
        QCOMPARE(client()->nextRecordPage(), code);
        QVERIFY(modalTexts().isEmpty());
        QCOMPARE(client()->recordModel()->rowCount(), 64);
    }

    // The no-record refusal in a shipped language: "Channel" and "Tip.No Record" are read in it
    // one by one, the channel's full name stays as the device model gives it.
    void noRecordTextInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("channelWord");
        QTest::newRow("English") << "English" << "Channel";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文") << QString::fromUtf8("通道");
    }
    void noRecordTextInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, channelWord);
        const QString appPath = CInitLanguage::instance()->appPath();
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        const QString noRecord = CInitLanguage::instance()->translate(QStringLiteral("Tip.No Record"));
        CorsettControl::scriptResult("P_Client_QueryRecordOpen", -210);
        QCOMPARE(client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 0), -1);
        const QStringList shown = modalTexts();
        CInitLanguage::release();
        CInitLanguage::instance()->init(appPath);
        QVERIFY(noRecord != QLatin1String("Tip.No Record"));
        QCOMPARE(shown, QStringList{channelWord + ':' + CDeviceManager::getChannelFullName("D1001C01") + ' '
                                           + noRecord});
    }

    void searchFailures()
    {
        // Nothing recorded in the range.
        QCOMPARE(client()->searchRecordFiles({channel("D1001C01")}, at(6, 35), at(6, 55), 1, 0), -1);
        QCOMPARE(modalTexts(), QStringList{"Tip.No Record"});
        // No playback right: nothing is asked.
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_CheckDeviceRight", 0);
        QCOMPARE(client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 0), -1);
        QCOMPARE(modalTexts(), QStringList{"Tip.No playback right"});
        QVERIFY(queries().isEmpty());
        // An empty id fails without a word.
        ModalSeam::clearRequests();
        QCOMPARE(client()->searchRecordFiles({channel("")}, at(8, 0), at(9, 0), 1, 0), -1);
        QVERIFY(modalTexts().isEmpty());
    }

    // A right check that gets no answer (no link, a time-out) is no missing right: every search
    // says so with its code, and asks for nothing.
    void unansweredRightCheck_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("answer");
        for (const char *search : {"files", "has records", "segments"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, no link").arg(search))) << search << -601;
            QTest::newRow(qPrintable(QStringLiteral("%1, timed out").arg(search))) << search << -206;
            QTest::newRow(qPrintable(QStringLiteral("%1, no right").arg(search))) << search << 0;
        }
    }
    void unansweredRightCheck()
    {
        QFETCH(QString, search);
        QFETCH(int, answer);
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        CorsettControl::scriptResult("P_Client_CheckDeviceRight", answer);
        int result = 0;
        if (search == "files")
            result = client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 0);
        else if (search == "has records")
            result = client()->hasRecords(channel("D1001C01"), at(8, 0), at(9, 0), 1, 0);
        else
            result = client()->searchRecordSegments("D1001C01", at(8, 0), at(9, 0), 1, 0, nullptr);
        // The search of spans does not answer "none found" (-1) for a search it did not run.
        QCOMPARE(result, search == "segments" ? CClient::kSearchNotRun : -1);
        QVERIFY(queries().isEmpty());
        const QStringList shown = modalTexts();
        QCOMPARE(shown.size(), 1);
        if (answer == 0) {
            QCOMPARE(shown.first(), QStringLiteral("Tip.No playback right"));
        } else {
            QVERIFY2(shown.first().startsWith(CInitLanguage::text("Tip.Right not checked"))
                         && shown.first().contains(QStringLiteral("(%1)").arg(answer)),
                     qPrintable(shown.first()));
        }
    }

    void onlyTheFirstChannelIsSearched()
    {
        const QModelIndexList indexes{channel("D1001C01"), channel("D1001C02"), QModelIndex()};
        QCOMPARE(client()->searchRecordFiles(indexes, at(8, 0), at(9, 0), 1, 0), -1);
        QCOMPARE(modalTexts(), QStringList{"Tip.playback model error!"});
        QCOMPARE(queries().size(), 1);
        QCOMPARE(queries().first().args.first(), QString("D1001C01"));
        QCOMPARE(client()->recordModel()->rowCount(), 6); // the first channel's rows stay
    }

    void singleChannelDeviceSearchesItsChannel()
    {
        QVERIFY(client()->searchRecordFiles({channel("D1004")}, at(8, 0), at(9, 0), 1, 0) >= 0);
        QCOMPARE(queries().first().args.first(), QString("D1004C01"));
        QCOMPARE(client()->recordModel()->item(0, 0)->data(Qt::UserRole + 2).toString(), QString("D1004C01"));
    }

    void queryRecordIsFilled()
    {
        QVERIFY(client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 17) >= 0);
        QCOMPARE(queries().first().args,
                 (QStringList{"D1001C01", "1", "17", at(8, 0).toString(Qt::ISODate), at(9, 0).toString(Qt::ISODate)}));
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordClose").size(), 1);
    }

    void check()
    {
        QCOMPARE(client()->hasRecords(channel("D1001C01"), at(8, 0), at(9, 0), 1, 0), 0);
        QVERIFY(modalTexts().isEmpty());
        QCOMPARE(client()->hasRecords(channel("D1001C01"), at(6, 35), at(6, 55), 1, 0), -1);
        QCOMPARE(modalTexts(), QStringList{"Tip.No Record"});
        ModalSeam::clearRequests();
        QCOMPARE(client()->hasRecords(QModelIndex(), at(8, 0), at(9, 0), 1, 0), -1);
        QCOMPARE(modalTexts(), QStringList{"Tip.playback model error!"});
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordClose").size(), 2);
    }

    // The check (a download by time asks it) lists nothing: the list of a search by file and
    // its pages stay as they were, and the next page is that search's.
    void checkLeavesTheSearchBefore()
    {
        QCOMPARE(client()->searchRecordFiles({channel("D1001C01")}, at(0, 0), at(23, 59, 59), 1, 0), 63);
        QCOMPARE(client()->hasRecords(channel("D1001C02"), at(8, 0), at(9, 0), 0, 0), 0);
        QCOMPARE(client()->recordModel()->rowCount(), 64);
        QCOMPARE(client()->recordModel()->item(0, 0)->data(Qt::UserRole + 2).toString(), QStringLiteral("D1001C01"));
        CorsettControl::clearCalls();
        QCOMPARE(client()->nextRecordPage(), 64);
        QCOMPARE(queries().size(), 1);
        QCOMPARE(queries().first().args.mid(0, 3), (QStringList{"D1001C01", "1", "0"}));
        QCOMPARE(client()->hasRecords(channel("D1001C01"), at(6, 35), at(6, 55), 1, 0), -1);
        QCOMPARE(client()->recordModel()->rowCount(), 64);
        QVERIFY(client()->previousRecordPage() > 0);
    }

    // A record query the SDK will not close stays open there: that is logged, and the rows read
    // are the search's.
    void refusedCloseIsLogged()
    {
        CorsettControl::scriptResult("P_Client_QueryRecordClose", -1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("record query \\d+ not closed: -1"));
        QCOMPARE(client()->searchRecordFiles({channel("D1001C01")}, at(8, 0), at(9, 0), 1, 0) >= 0, true);
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordClose").size(), 1);
    }

    // Times of the SDK's records as devices send them: 24:00:00 ends its day, any other field
    // out of range is no time at all (not a midnight of the same day).
    void sdkTimes_data()
    {
        QTest::addColumn<QVector<int>>("fields");
        QTest::addColumn<QDateTime>("read");
        const QDateTime none;
        QTest::newRow("00:00:00") << QVector<int>{2026, 5, 4, 0, 0, 0} << at(0, 0);
        QTest::newRow("23:59:59") << QVector<int>{2026, 5, 4, 23, 59, 59} << at(23, 59, 59);
        QTest::newRow("24:00:00") << QVector<int>{2026, 5, 4, 24, 0, 0} << at(0, 0, 0, demoDay().addDays(1));
        QTest::newRow("24:00:00 ending a month") << QVector<int>{2026, 2, 28, 24, 0, 0}
                                                 << at(0, 0, 0, QDate(2026, 3, 1));
        QTest::newRow("24:00:00 of a leap year's 28 February") << QVector<int>{2028, 2, 28, 24, 0, 0}
                                                               << at(0, 0, 0, QDate(2028, 2, 29));
        QTest::newRow("24:00:00 ending a year") << QVector<int>{2026, 12, 31, 24, 0, 0}
                                               << at(0, 0, 0, QDate(2027, 1, 1));
        QTest::newRow("24:00:01") << QVector<int>{2026, 5, 4, 24, 0, 1} << none;
        QTest::newRow("24:01:00") << QVector<int>{2026, 5, 4, 24, 1, 0} << none;
        QTest::newRow("25:00:00") << QVector<int>{2026, 5, 4, 25, 0, 0} << none;
        QTest::newRow("minute 60") << QVector<int>{2026, 5, 4, 10, 60, 0} << none;
        QTest::newRow("second 60") << QVector<int>{2026, 5, 4, 10, 0, 60} << none;
        QTest::newRow("negative hour") << QVector<int>{2026, 5, 4, -1, 0, 0} << none;
        QTest::newRow("month 13") << QVector<int>{2026, 13, 4, 10, 0, 0} << none;
        QTest::newRow("30 February at 24:00:00") << QVector<int>{2026, 2, 30, 24, 0, 0} << none;
        QTest::newRow("all zero") << QVector<int>{0, 0, 0, 0, 0, 0} << none;
    }
    void sdkTimes()
    {
        QFETCH(QVector<int>, fields);
        QFETCH(QDateTime, read);
        P_Client_RecordInfo info;
        std::memset(&info, 0, sizeof info);
        for (int i = 0; i < 6; ++i) {
            info.nBegin[i] = fields[i];
            info.nEnd[i] = fields[i];
        }
        const RecordSearchResult r(info);
        QCOMPARE(r.begin().isValid(), read.isValid());
        QCOMPARE(r.end(), read);
        QCOMPARE(joinTime(info.nEnd), read);
    }

    // A device's recording that runs to the end of the day ends at 24:00:00: the list and the
    // time line take it as the end of that day, and the next page begins there.
    void recordingToTheEndOfTheDay_data()
    {
        QTest::addColumn<bool>("told24");
        QTest::newRow("told as 24:00:00") << true;
        QTest::newRow("told as the next day's 00:00:00") << false;
    }
    void recordingToTheEndOfTheDay()
    {
        QFETCH(bool, told24);
        const QDateTime dayEnd = at(0, 0, 0, demoDay().addDays(1));
        QList<CorsettControl::RecordEntry> list = minutes(63);
        CorsettControl::RecordEntry last;
        last.begin = at(23, 0);
        last.end = dayEnd;
        last.sizeKb = 100;
        last.text = "a#16#f.h264";
        if (told24)
            last.endFields = {demoDay().year(), demoDay().month(), demoDay().day(), 24, 0, 0};
        list << last;
        CorsettControl::setRecordCatalogue("D1001C02", 1, list);
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, at(0, 0), dayEnd.addSecs(3600), 1, 0), 63);
        const QStandardItem *row = client()->recordModel()->item(63, 0);
        QCOMPARE(row->data(Qt::UserRole + 8).toDateTime(), at(23, 0));
        QCOMPARE(row->data(Qt::UserRole + 9).toDateTime(), dayEnd);
        QCOMPARE(client()->recordModel()->item(63, 1)->text(), QString("23:00:00-00:00:00"));
        // a full device page ending before the searched end: the next begins at the day's end
        CorsettControl::clearCalls();
        QCOMPARE(client()->nextRecordPage(), 0);
        QCOMPARE(queries().size(), 1);
        QCOMPARE(queries().first().args.value(3), dayEnd.toString(Qt::ISODate));

        QList<QPair<QDateTime, QDateTime>> spans;
        QCOMPARE(client()->searchRecordSegments("D1001C02", at(0, 0), dayEnd, 1, 0, &spans), 63);
        QCOMPARE(spans.last(), qMakePair(at(23, 0), dayEnd));
    }

    // A device whose clock keeps no daylight saving time tells a time in the hour the local
    // clock skips: it is the first moment after the gap, as a time asked for in it, so the
    // recording keeps its end in the list and its place on the time line.
    void recordingIntoTheSkippedHour_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QVector<int>>("told"); // the end as the device tells it
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QTime>("end");         // the end on the local clock, that day
        QTest::newRow("Berlin 02:30") << QByteArray("Europe/Berlin") << QVector<int>{2026, 3, 29, 2, 30, 0}
                                      << QDate(2026, 3, 29) << QTime(1, 50) << QTime(3, 0);
        // The day begins at 01:00: the recording began the evening before.
        QTest::newRow("Santiago 00:30") << QByteArray("America/Santiago") << QVector<int>{2026, 9, 6, 0, 30, 0}
                                        << QDate(2026, 9, 6) << QTime(23, 50) << QTime(1, 0);
    }
    void recordingIntoTheSkippedHour()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QVector<int>, told);
        QFETCH(QDate, day);
        QFETCH(QTime, begin);
        QFETCH(QTime, end);
        const clienttest::LocalZone local(zone);
        CorsettControl::RecordEntry r;
        r.begin = QDateTime(begin < end ? day : day.addDays(-1), begin);
        r.end = QDateTime(day, end);
        QVERIFY(r.begin.isValid() && r.end.isValid());
        r.sizeKb = 100;
        r.text = "a#16#f.h264";
        r.endFields = told;
        CorsettControl::setRecordCatalogue("D1001C02", 1, {r});
        const QDateTime from(day.addDays(-1), QTime(0, 0));
        const QDateTime to(day, QTime(12, 0));
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, from, to, 1, 0), 0);
        QCOMPARE(client()->recordResults().first()->end(), r.end);
        QCOMPARE(client()->recordModel()->item(0, 1)->text(),
                 begin.toString("hh:mm:ss") + "-" + end.toString("hh:mm:ss"));
        QList<QPair<QDateTime, QDateTime>> spans;
        QCOMPARE(client()->searchRecordSegments("D1001C02", from, to, 1, 0, &spans), 0);
        QCOMPARE(spans, (QList<QPair<QDateTime, QDateTime>>{{r.begin, r.end}}));
    }

    // A recording whose end no clock has is counted, and not put on the time line (where it
    // would run back to 1970 or forward to the day's end).
    // Begin and end as a device tells them, in the hour the clock repeats when it goes back
    // (Berlin, 25 October 2026, 03:00 summer time is 02:00 winter time, at 01:00 UTC): the begin
    // is the earlier moment, the end the first one at or after the begin, whatever the C library
    // converted last; the hour the clock skips in spring still gives the first moment after it.
    void clockTimesOfTheRepeatedHour_data()
    {
        QTest::addColumn<QString>("last"); // the conversion before
        QTest::addColumn<QVector<int>>("begin");
        QTest::addColumn<QVector<int>>("end");
        QTest::addColumn<QDateTime>("beginAt");
        QTest::addColumn<QDateTime>("endAt");
        const QDate autumn(2026, 10, 25), spring(2026, 3, 29);
        const QDate before = autumn.addDays(-1);
        using V = QVector<int>;
        for (const QString last : {"fresh", "summer", "winter"}) {
            const auto row = [&last](const char *name) -> QTestData & { return QTest::newRow(qPrintable(last + ", " + name)) << last; };
            row("02:40 to the second 02:20") << V{2026, 10, 25, 2, 40, 0} << V{2026, 10, 25, 2, 20, 0}
                                             << utc(autumn, 0, 40) << utc(autumn, 1, 20);
            row("02:10 to 02:20, the first hour") << V{2026, 10, 25, 2, 10, 0} << V{2026, 10, 25, 2, 20, 0}
                                                  << utc(autumn, 0, 10) << utc(autumn, 0, 20);
            row("02:30 to 03:10") << V{2026, 10, 25, 2, 30, 0} << V{2026, 10, 25, 3, 10, 0} << utc(autumn, 0, 30)
                                  << utc(autumn, 2, 10);
            row("01:50 to 02:10") << V{2026, 10, 25, 1, 50, 0} << V{2026, 10, 25, 2, 10, 0} << utc(before, 23, 50)
                                  << utc(autumn, 0, 10);
            row("02:20 to itself") << V{2026, 10, 25, 2, 20, 0} << V{2026, 10, 25, 2, 20, 0} << utc(autumn, 0, 20)
                                   << utc(autumn, 0, 20);
            row("spring, 01:50 into the skipped hour") << V{2026, 3, 29, 1, 50, 0} << V{2026, 3, 29, 2, 30, 0}
                                                       << utc(spring, 0, 50) << utc(spring, 1, 0);
            row("spring, from the skipped hour") << V{2026, 3, 29, 2, 30, 0} << V{2026, 3, 29, 3, 30, 0}
                                                 << utc(spring, 1, 0) << utc(spring, 1, 30);
        }
    }
    void clockTimesOfTheRepeatedHour()
    {
        QFETCH(QString, last);
        QFETCH(QVector<int>, begin);
        QFETCH(QVector<int>, end);
        QFETCH(QDateTime, beginAt);
        QFETCH(QDateTime, endAt);
        const ZoneWithLastConversion zone("Europe/Berlin", last);
        P_Client_RecordInfo info;
        std::memset(&info, 0, sizeof info);
        std::copy(begin.cbegin(), begin.cend(), info.nBegin);
        std::copy(end.cbegin(), end.cend(), info.nEnd);
        const RecordSearchResult r(info);
        QCOMPARE(r.begin().toUTC(), beginAt);
        QCOMPARE(r.end().toUTC(), endAt);
        const QPair<QDateTime, QDateTime> span = joinTimes(info.nBegin, info.nEnd);
        QCOMPARE(span.first.toUTC(), beginAt);
        QCOMPARE(span.second.toUTC(), endAt);
        // A begin and an end asked for by date and clock time are read the same way.
        const QDateTime asked = existingLocalTime(QDate(begin[0], begin[1], begin[2]), QTime(begin[3], begin[4]));
        QCOMPARE(asked.toUTC(), beginAt);
        QCOMPARE(existingLocalTime(QDate(end[0], end[1], end[2]), QTime(end[3], end[4]), asked).toUTC(), endAt);
    }

    // A recording across the change of the clock in autumn, through the search: it begins before
    // it ends in the results, their rows and the time line's spans. Each clock time of its row
    // names its zone, by the zone's name for its moment or, where the zone names them by numbers
    // (Santiago's "-03" and "-04"), by its offset from UTC.
    void recordingAcrossTheRepeatedHour_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("begin"); // UTC
        QTest::addColumn<QString>("text");
        const QDateTime berlin = utc(QDate(2026, 10, 25), 0, 40), santiago = utc(QDate(2026, 4, 5), 2, 40);
        QTest::newRow("fresh") << "fresh" << QByteArray("Europe/Berlin") << berlin << "02:40:00 CEST-02:20:00 CET";
        QTest::newRow("after a summer-time conversion")
            << "summer" << QByteArray("Europe/Berlin") << berlin << "02:40:00 CEST-02:20:00 CET";
        QTest::newRow("zone names of numbers") << "fresh" << QByteArray("America/Santiago") << santiago
                                               << "23:40:00 (UTC-03:00)-23:20:00 (UTC-04:00)";
    }
    void recordingAcrossTheRepeatedHour()
    {
        QFETCH(QString, last);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, begin);
        QFETCH(QString, text);
        const ZoneWithLastConversion local(zone, last);
        CorsettControl::RecordEntry r;
        r.begin = begin.toLocalTime();
        r.end = begin.addSecs(40 * 60).toLocalTime();
        r.sizeKb = 100;
        r.text = "a#16#f.h264";
        CorsettControl::setRecordCatalogue("D1001C02", 1, {r});
        const QDateTime from = begin.addSecs(-12 * 3600).toLocalTime(), to = begin.addSecs(12 * 3600).toLocalTime();
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, from, to, 1, 0), 0);
        const RecordSearchResult *found = client()->recordResults().first();
        QCOMPARE(found->begin().toUTC(), begin);
        QCOMPARE(found->end().toUTC(), begin.addSecs(40 * 60));
        const QStandardItem *row = client()->recordModel()->item(0, 0);
        QCOMPARE(row->data(Qt::UserRole + 8).toDateTime().secsTo(row->data(Qt::UserRole + 9).toDateTime()), 40 * 60);
        // The clock times as the device told them, each with its zone: the row does not seem to
        // end before it begins.
        QCOMPARE(client()->recordModel()->item(0, 1)->text(), text);
        QList<QPair<QDateTime, QDateTime>> spans;
        QCOMPARE(client()->searchRecordSegments("D1001C02", from, to, 1, 0, &spans), 0);
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans.first().first.secsTo(spans.first().second), 40 * 60);
    }

    void unreadableEndIsNoSpan_data()
    {
        QTest::addColumn<QVector<int>>("endFields");
        QTest::newRow("25:00:00") << QVector<int>{2026, 5, 4, 25, 0, 0};
        QTest::newRow("24:00:01") << QVector<int>{2026, 5, 4, 24, 0, 1};
        QTest::newRow("month 13") << QVector<int>{2026, 13, 4, 12, 0, 0};
    }
    void unreadableEndIsNoSpan()
    {
        QFETCH(QVector<int>, endFields);
        QList<CorsettControl::RecordEntry> list = minutes(3);
        list[1].endFields = endFields;
        CorsettControl::setRecordCatalogue("D1001C02", 1, list);
        QList<QPair<QDateTime, QDateTime>> spans;
        QCOMPARE(client()->searchRecordSegments("D1001C02", at(0, 0), at(9, 0), 1, 0, &spans), 2);
        QCOMPARE(spans, (QList<QPair<QDateTime, QDateTime>>{{at(1, 0), at(1, 1)}, {at(1, 2), at(1, 3)}}));
    }

    // A full page whose last recording has an end no clock has: the next page begins at the
    // last end that can be read, so the recordings after it are still reached.
    void nextPageAfterAnUnreadableLastEnd()
    {
        QList<CorsettControl::RecordEntry> list = minutes(70);
        list[63].endFields = {2026, 5, 4, 25, 0, 0};
        CorsettControl::setRecordCatalogue("D1001C02", 1, list);
        QCOMPARE(client()->searchRecordFiles({channel("D1001C02")}, at(0, 0), at(23, 0), 1, 0), 63);
        CorsettControl::clearCalls();
        QCOMPARE(client()->nextRecordPage(), 7);
        QCOMPARE(queries().size(), 1);
        QCOMPARE(queries().first().args.value(3), at(2, 3).toString(Qt::ISODate));
        QCOMPARE(client()->recordResults().first()->begin(), at(2, 3));
        QCOMPARE(client()->recordResults().last()->end(), at(2, 10));
        QCOMPARE(client()->nextRecordPage(), 0);
        QCOMPARE(client()->previousRecordPage(), 64);
    }

    // The wall's spans go on past a full page as the source pages: a device's page whose last
    // recording has an end no clock has goes on from the last end that can be read, and the
    // platform's pages of 500 go on as well.
    void spansGoOnPastAFullPage_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("recordings");
        QTest::addColumn<int>("unreadable"); // the recording whose end no clock has, or -1
        QTest::addColumn<QDateTime>("secondFrom");
        QTest::newRow("device, last end of the page unreadable") << 1 << 70 << 63 << at(2, 3);
        QTest::newRow("platform, a page of 500") << 0 << 520 << -1 << at(1, 0).addSecs(500 * 60);
    }

    void spansGoOnPastAFullPage()
    {
        QFETCH(int, source);
        QFETCH(int, recordings);
        QFETCH(int, unreadable);
        QFETCH(QDateTime, secondFrom);
        QList<CorsettControl::RecordEntry> list = minutes(recordings);
        if (unreadable >= 0)
            list[unreadable].endFields = {2026, 5, 4, 25, 0, 0};
        CorsettControl::setRecordCatalogue("D1001C02", source, list);
        QList<QPair<QDateTime, QDateTime>> spans;
        QVERIFY(client()->searchRecordSegments("D1001C02", at(0, 0), at(23, 0), source, 0, &spans) >= 0);
        QCOMPARE(spans.size(), unreadable >= 0 ? recordings - 1 : recordings);
        QCOMPARE(spans.last(), qMakePair(list.last().begin, list.last().end));
        QCOMPARE(queries().size(), 2);
        QCOMPARE(queries().at(1).args.value(3), secondFrom.toString(Qt::ISODate));
    }

    // A read of the next result that fails (the SDK answers below 1) ends the results: no row
    // or count is made of a record the SDK did not write.
    void failedReadEndsTheResults_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("search by file") << "search";
        QTest::newRow("next page") << "page";
        QTest::newRow("check") << "check";
        QTest::newRow("recorded spans") << "spans";
    }

    void failedReadEndsTheResults()
    {
        QFETCH(QString, reader);
        CorsettControl::setRecordCatalogue("D1001C02", 1, minutes(70));
        const QModelIndex index = channel("D1001C02");
        if (reader == QLatin1String("page")) {
            QCOMPARE(client()->searchRecordFiles({index}, at(0, 0), at(9, 0), 1, 0), 63);
            CorsettControl::scriptResult("P_Client_QueryRecordNext", -1);
            QCOMPARE(client()->nextRecordPage(), 0);
            // The page shown stays.
            QCOMPARE(client()->recordModel()->rowCount(), 64);
            QCOMPARE(client()->recordResults().first()->begin(), at(1, 0));
            return;
        }
        CorsettControl::scriptResult("P_Client_QueryRecordNext", -1);
        if (reader == QLatin1String("search")) {
            QCOMPARE(client()->searchRecordFiles({index}, at(0, 0), at(9, 0), 1, 0), -1);
            QCOMPARE(client()->recordModel()->rowCount(), 0);
            QCOMPARE(modalTexts(), QStringList{"Tip.No Record"});
        } else if (reader == QLatin1String("check")) {
            QCOMPARE(client()->hasRecords(index, at(0, 0), at(9, 0), 1, 0), -1);
            QCOMPARE(modalTexts(), QStringList{"Tip.No Record"});
        } else {
            QList<QPair<QDateTime, QDateTime>> spans;
            QCOMPARE(client()->searchRecordSegments("D1001C02", at(0, 0), at(9, 0), 1, 0, &spans), -1);
            QVERIFY(spans.isEmpty());
        }
        QCOMPARE(CorsettControl::calls("P_Client_QueryRecordClose").size(), 1);
    }

    void spansPageBy64()
    {
        CorsettControl::setRecordCatalogue("D1001C02", 1, minutes(64));
        QList<QPair<QDateTime, QDateTime>> spans;
        QCOMPARE(client()->searchRecordSegments("D1001C02", at(0, 0), at(9, 0), 1, 0, &spans), 63);
        QCOMPARE(spans.size(), 64);
        QCOMPARE(spans.last(), qMakePair(at(2, 3), at(2, 4)));
        // The second query began at the end of the 64th and found nothing.
        QCOMPARE(queries().size(), 2);
        QCOMPARE(queries().at(1).args.value(3), at(2, 4).toString(Qt::ISODate));
        // A refused first query gives its code and no message.
        CorsettControl::scriptResult("P_Client_QueryRecordOpen", -206);
        QCOMPARE(client()->searchRecordSegments("D1001C02", at(0, 0), at(9, 0), 1, 0, &spans), -206);
        QVERIFY(modalTexts().isEmpty());
    }
};

QTEST_MAIN(TestRecordSearch)
#include "tst_recordsearch.moc"
