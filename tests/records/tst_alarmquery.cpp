// The alarm record query: checked channels, refusals, the request and the reply, the result
// panel's slices and pages, and the window's double click.
#include "calarmsearchresultpanel.h"
#include "cclient.h"
#include "cdevicealarm.h"
#include "cdevicealarmoption.h"
#include "cglobalregistry.h"
#include "cmyfiltertreeview.h"
#include "cplaywndinfo.h"
#include "cvideownd.h"
#include "cvideowidget.h"
#include "cdownloadlist.h"
#include "corsett_control.h"
#include "helper_alarmclient.h"
#include "localzone.h"
#include "cinitlanguage.h"
#include "qsubwidget.h"
#include "modalseam.h"
#include "scenedrag.h"
#include "modelrows.h"
#include "tablemodel.h"
#include "runday.h"

#include <QComboBox>
#include <QMenu>
#include <QDateEdit>
#include <QTimeEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

namespace {

// Message keys that only this file checks: the reply without alarms, and the refusal of a fifth
// ticked channel under multi-play.
const QString kAlarmNotFound = QStringLiteral("Tip.AlarmNotFound");
const QString kFourChannels = QStringLiteral("Tip.You can only add 4 channels to the list!");

// Every 30 minutes over two days, from 2026-03-01 00:10:00: 96 alarms.
QVector<qint64> twoDays()
{
    QVector<qint64> t;
    // 96 steps of 1800 s span 48 hours, so the last alarm is at 2026-03-02 23:40:00.
    for (int i = 0; i < 96; ++i)
        t.append(secs("2026-03-01 00:10:00") + qint64(i) * 1800);
    return t;
}

// Records the slices asked for and answers with the given recordings.
struct SliceRecorder
{
    QList<QPair<QDateTime, QDateTime>> slices;
    QStringList ids;
    QVector<AlarmRecordSpan> recordings;
    QList<int> failing; // slices (counted from 0) whose query cannot be made
    void install()
    {
        // The lambda captures this, so the recorder must outlive every setAlarmResult made while
        // it is installed. Each class resets the query with setRecordSliceQuery({}) in cleanup for
        // that reason.
        CAlarmSearchResultPanel::setRecordSliceQuery(
            [this](const QString &id, int, const QDateTime &b, const QDateTime &e,
                   QVector<AlarmRecordSpan> *out) {
                slices.append(qMakePair(b, e));
                ids << id;
                // slices.size() - 1 is the index of the slice just recorded, so failing {1} makes
                // the second call return -1 before it adds any span.
                if (failing.contains(slices.size() - 1))
                    return -1;
                // A recording is returned only when it overlaps the slice: it ends after the
                // slice's begin and begins at or before its end. A recording that ends exactly at
                // the slice's begin is left out.
                for (const AlarmRecordSpan &r : qAsConst(recordings))
                    if (r.end > b.toSecsSinceEpoch() && r.begin <= e.toSecsSinceEpoch())
                        out->append(r);
                return 0;
            });
    }
};

// Turns alarm times into the JSON array that setAlarmResult takes, keeping the given order.
QJsonArray timesArray(const QVector<qint64> &times)
{
    QJsonArray a;
    for (qint64 t : times)
        a.append(t);
    return a;
}

// An alarm of Bus 101 at 10:00 on a day its Front records from 08:00 to 14:00, played by a
// double click in the window's first video window, which is made the active one.
void *playTenOClockAlarm(CDeviceAlarm &window)
{
    CorsettControl::setRecordCatalogue("D1001C01", 1, {{at("2026-03-01 08:00:00"), at("2026-03-01 14:00:00")}});
    window.resultPanel()->setAlarmResult(at("2026-03-01 00:00:00"), "D1001", 0, 3, 1,
                                         timesArray({secs("2026-03-01 10:00:00")}));
    // The double click is emitted straight from the table rather than sent with the mouse, so the
    // window need not be shown.
    emit window.resultPanel()->m_searchResultTable->doubleClicked(window.resultPanel()->resultModel()->index(0, 0));
    void *hWnd = window.videoWindowHandle(0);
    window.videoArea()->SetActiveWnd(hWnd);
    return hWnd;
}

} // namespace

// Drives the alarm option panel directly. Each test gets a fresh CDeviceAlarmOption wired to a
// fresh result panel, while the client and its tree model stay logged in for the whole class.
class TestAlarmOption : public QObject
{
    Q_OBJECT

    AlarmClientFixture m_fixture;
    CDeviceAlarmOption *m_option = nullptr;
    CAlarmSearchResultPanel *m_result = nullptr;

    QModelIndex row(const QString &id) { return findId(m_option->treeView()->model(), id); }
    // Checks (or unchecks) the row the way the view does, then reports the click.
    void click(const QString &id, bool check = true)
    {
        const QModelIndex i = row(id);
        QVERIFY2(i.isValid(), qPrintable(id));
        // The box is changed on the model before onClickTree runs, so the slot sees the new state
        // just as after a click on the box.
        m_option->treeView()->model()->setData(i, check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        m_option->onClickTree(i);
    }
    int checkState(const QString &id) { return row(id).data(Qt::CheckStateRole).toInt(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        // The server reports no alarm after its now: the fixed times below have happened,
        // whatever the machine's clock says.
        CorsettControl::setAlarmHistoryNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    }
    void cleanupTestCase()
    {
        CorsettControl::setAlarmHistoryNow(QDateTime());
        m_fixture.tearDown();
    }
    void init()
    {
        // History and recorded calls are cleared before each test, so the counts of
        // P_Client_QueryAlarm calls and the alarms found come from this test alone. Multi-play is
        // off unless a test turns it on.
        CorsettControl::clearAlarmHistory();
        CorsettControl::clearCalls();
        CGlobalRegistry::instance()->m_multiPlay = false;
        m_option = new CDeviceAlarmOption(nullptr, 0);
        m_result = new CAlarmSearchResultPanel;
        m_option->setResultPanel(m_result);
        m_option->treeView()->expandAll();
        // Discards any message boxes raised while the panels were built.
        takeMessages();
    }
    void cleanup()
    {
        // An empty filter restores the full tree before the panel is deleted.
        m_option->onFilterChanged(QString());
        delete m_option;
        delete m_result;
        // The SliceRecorder a test installed is gone once the test returns, so its query must not
        // stay installed.
        CAlarmSearchResultPanel::setRecordSliceQuery({});
        // No alarm-query reply may still be pending once a test has finished.
        QCOMPARE(CorsettControl::outstandingAlarmReplies(), 0);
    }

    void listsAndDefaults()
    {
        QCOMPARE(m_option->objectName(), QString("PlaybackOption"));
        QList<int> types;
        for (int i = 0; i < m_option->typeBox()->count(); ++i)
            types << m_option->typeBox()->itemData(i).toInt();
        // The type box lists alarm types by their data value in this order, and the first, 3, is
        // selected.
        QCOMPARE(types, (QList<int>{3, 11, 2, 1, 4, 7}));
        QCOMPARE(m_option->typeBox()->currentIndex(), 0);
        // The source box starts on data 0 and offers 1 as its second item.
        QCOMPARE(m_option->sourceBox()->currentData().toInt(), 0);
        QCOMPARE(m_option->sourceBox()->itemData(1).toInt(), 1);
        // The default range is the whole day, from 00:00:00 to 23:59:59.
        QCOMPARE(m_option->beginTimeEdit()->time(), QTime(0, 0, 0));
        QCOMPARE(m_option->endTimeEdit()->time(), QTime(23, 59, 59));
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        // Equal begin and end are refused like a begin after the end. A begin before 2000 gets
        // kNoRecord without a query, while 2000-01-01 00:00:00 itself is asked and, with empty
        // history, gets kAlarmNotFound.
        QTest::newRow("no channel") << false << at("2026-03-01 00:00:00") << at("2026-03-01 10:00:00") << kNoChannel << false;
        QTest::newRow("equal times") << true << at("2026-03-01 10:00:00") << at("2026-03-01 10:00:00") << kBadRange << false;
        QTest::newRow("begin after end") << true << at("2026-03-01 11:00:00") << at("2026-03-01 10:00:00") << kBadRange << false;
        QTest::newRow("before 2000") << true << at("1999-12-31 23:59:59") << at("2000-01-01 10:00:00") << kNoRecord << false;
        QTest::newRow("2000-01-01 is asked") << true << at("2000-01-01 00:00:00") << at("2000-01-01 10:00:00") << kAlarmNotFound << true;
    }
    void refusals()
    {
        QFETCH(bool, checked);
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        if (checked)
            click("D1001C01");
        // Every row returns 0 alarms, whether refused or asked and empty.
        QCOMPARE(m_option->queryAlarm(0, 3, begin, end), 0);
        QCOMPARE(takeMessages(), QStringList{message});
        QCOMPARE(CorsettControl::calls("P_Client_QueryAlarm").size(), asked ? 1 : 0);
        if (message == kNoRecord)
            QCOMPARE(ModalSeam::requests().isEmpty(), true);
    }

    // A begin in the hour the clock skips as daylight saving time starts: the server is asked
    // from the first moment that exists that day.
    void beginInTheSkippedHour_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("begin");
        QTest::addColumn<QString>("asked");
        // Berlin skips 02:00 to 03:00 on 2026-03-29, so 02:30 becomes 03:00. Santiago skips
        // midnight to 01:00 on 2026-09-06, so 00:00 becomes 01:00.
        QTest::newRow("Berlin 02:30") << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(2, 30)
                                      << "2026-03-29 03:00:00";
        QTest::newRow("Santiago midnight") << QByteArray("America/Santiago") << QDate(2026, 9, 6) << QTime(0, 0)
                                           << "2026-09-06 01:00:00";
    }
    void beginInTheSkippedHour()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, begin);
        QFETCH(QString, asked);
        const clienttest::LocalZone local(zone);
        click("D1001C01");
        m_option->dateEdit()->setDate(date);
        m_option->beginTimeEdit()->setTime(begin);
        // onSearched reads the date and time edits. Arguments 3 and 4 of the call are the begin
        // and end as local text, and the end stays 23:59:59 of the chosen date.
        m_option->onSearched();
        const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_QueryAlarm");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(3), asked);
        QCOMPARE(calls.first().args.value(4), date.toString("yyyy-MM-dd") + " 23:59:59");
        QCOMPARE(takeMessages(), QStringList{kAlarmNotFound});
    }

    void twoDaysFillPagesAndSlices()
    {
        // A type-11 alarm is added beside the 96 of type 3, so a count of 96 shows that only the
        // asked type is counted.
        CorsettControl::addAlarmHistory("D1001", 0, 3, twoDays());
        CorsettControl::addAlarmHistory("D1001", 0, 11, {secs("2026-03-01 12:00:00")});
        SliceRecorder recorder;
        recorder.recordings = {{secs("2026-03-01 00:00:00"), secs("2026-03-01 06:00:00")}};
        recorder.install();
        click("D1001C01");
        QSignalSpy shown(m_result, &CAlarmSearchResultPanel::showSearchAlarmResult);
        // The first argument, 1, asks with record source 1, which the panel keeps as
        // recordSource(); the return value is the alarm count.
        QCOMPARE(m_option->queryAlarm(1, 3, at("2026-03-01 00:00:00"), at("2026-03-02 23:59:59")), 96);
        QVERIFY(takeMessages().isEmpty());
        QCOMPARE(shown.count(), 1);

        const auto calls = CorsettControl::calls("P_Client_QueryAlarm");
        QCOMPARE(calls.size(), 1);
        // The request carries the device, the channel index (C01 is 0), the type, then begin and
        // end as local text.
        QCOMPARE(calls.at(0).args, (QStringList{"D1001", "0", "3", "2026-03-01 00:00:00", "2026-03-02 23:59:59"}));

        // 96 alarms 30 minutes apart from 00:10: slices every 4 hours from the first one
        QCOMPARE(recorder.slices.size(), 12);
        for (int i = 0; i < recorder.slices.size(); ++i) {
            // Slice i starts at 00:10 + i × 14400 s and lasts 14400 s. Twelve 4-hour slices cover
            // the 48 hours from the first alarm, past the last one at 2026-03-02 23:40.
            QCOMPARE(recorder.slices.at(i).first, at("2026-03-01 00:10:00").addSecs(i * 14400));
            QCOMPARE(recorder.slices.at(i).second, recorder.slices.at(i).first.addSecs(14400));
        }
        // The slice query is asked with the channel id, not the device id.
        QCOMPARE(recorder.ids.first(), QString("D1001C01"));

        QCOMPARE(m_result->channelId(), QString("D1001C01"));
        QCOMPARE(m_result->recordSource(), 1);
        TableModel *model = m_result->resultModel();
        // A page holds 50 rows, so 96 alarms give one page of 50 and one of 46.
        QCOMPARE(model->rowCount(), 50);
        QCOMPARE(model->item(0, 1)->text(), QString("2026-03-01 00:10:00"));
        QCOMPARE(model->item(0, 2)->text(), QString("b_Yes"));
        // Row 11 (05:40) lies inside the 00:00 to 06:00 recording and reads b_Yes. Row 12 (06:10)
        // is past its end and reads b_No.
        QCOMPARE(model->item(11, 1)->text(), QString("2026-03-01 05:40:00"));
        QCOMPARE(model->item(11, 2)->text(), QString("b_Yes"));
        QCOMPARE(model->item(12, 1)->text(), QString("2026-03-01 06:10:00"));
        QCOMPARE(model->item(12, 2)->text(), QString("b_No"));
        m_result->onPageNext();
        QCOMPARE(model->rowCount(), 46);
        // Column 0 numbers rows from 1 on each page, not by the alarm's place in the whole result.
        QCOMPARE(model->item(0, 0)->text(), QString("1"));
    }

    void typeFilterAndSingleChannelDevice_data()
    {
        QTest::addColumn<QString>("checkedId");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("request");
        // The request's channel index is the channel number less one, so C03 gives "2". The device
        // row D1004, which has no channel, is asked as channel 0.
        QTest::newRow("motion") << "D1001C01" << 3 << 2 << QStringList{"D1001", "0", "3"};
        QTest::newRow("human") << "D1001C01" << 11 << 1 << QStringList{"D1001", "0", "11"};
        QTest::newRow("video loss: none") << "D1001C01" << 1 << 0 << QStringList{"D1001", "0", "1"};
        QTest::newRow("third channel") << "D1001C03" << 3 << 1 << QStringList{"D1001", "2", "3"};
        QTest::newRow("single-channel device") << "D1004" << 3 << 1 << QStringList{"D1004", "0", "3"};
    }
    void typeFilterAndSingleChannelDevice()
    {
        QFETCH(QString, checkedId);
        QFETCH(int, type);
        QFETCH(int, count);
        QFETCH(QStringList, request);
        CorsettControl::addAlarmHistory("D1001", 0, 3, {secs("2026-03-01 08:00:00"), secs("2026-03-01 09:00:00")});
        CorsettControl::addAlarmHistory("D1001", 0, 11, {secs("2026-03-01 08:30:00")});
        CorsettControl::addAlarmHistory("D1001", 2, 3, {secs("2026-03-01 07:00:00")});
        CorsettControl::addAlarmHistory("D1004", 0, 3, {secs("2026-03-01 07:30:00")});
        click(checkedId);
        // The counts follow the history below: D1001 channel 0 has two type-3 alarms and one
        // type-11 alarm, channel 2 has one type-3 alarm, and D1004 has one.
        QCOMPARE(m_option->queryAlarm(0, type, at("2026-03-01 00:00:00"), at("2026-03-01 23:59:59")), count);
        // Every row, including the one with no alarms, expects the request, so each query does
        // reach P_Client_QueryAlarm.
        QCOMPARE(CorsettControl::calls("P_Client_QueryAlarm").value(0).args.mid(0, 3), request);
        // A query that finds nothing shows kAlarmNotFound; one with alarms shows no message at
        // all.
        QCOMPARE(takeMessages(), count ? QStringList() : QStringList{kAlarmNotFound});
    }

    // A query that was asked and brought no alarm (refused, or none in the range) leaves none of
    // an earlier query's alarms on show as if they were its own; refused inputs change nothing.
    // A refusal is told as one, with its code, apart from a day without alarms; either way the
    // result of the query before goes.
    void refusedAndEmptyRepliesClearTheResult_data()
    {
        QTest::addColumn<int>("refusal"); // scripted code; 0 none
        QTest::addColumn<QByteArray>("reply"); // scripted reply text; empty none
        QTest::addColumn<QString>("told");
        QTest::newRow("refused by the SDK") << -1 << QByteArray() << "Tip.Query refused (-1)";
        QTest::newRow("link down") << -601 << QByteArray() << "Tip.Query refused (-601)";
        // A cut-off reply fails JSON parsing and is told as a refusal without a code.
        QTest::newRow("reply not JSON") << 0 << QByteArray("{\"QueryAlarmInfo\":") << "Tip.Query refused";
        QTest::newRow("no alarm in the range") << 0 << QByteArray() << kAlarmNotFound;
    }
    void refusedAndEmptyRepliesClearTheResult()
    {
        QFETCH(int, refusal);
        QFETCH(QByteArray, reply);
        QFETCH(QString, told);
        CorsettControl::addAlarmHistory("D1001", 0, 3, {secs("2026-03-01 08:00:00")});
        click("D1001C01");
        // A first query fills the result with one row, so the clearing below can be seen.
        QCOMPARE(m_option->queryAlarm(0, 3, at("2026-03-01 00:00:00"), at("2026-03-01 23:00:00")), 1);
        QCOMPARE(m_result->resultModel()->rowCount(), 1);
        // A range the page refuses asks nothing and keeps the result.
        QCOMPARE(m_option->queryAlarm(0, 3, at("2026-03-01 10:00:00"), at("2026-03-01 09:00:00")), 0);
        takeMessages();
        QCOMPARE(m_result->resultModel()->rowCount(), 1);
        if (refusal)
            CorsettControl::scriptResult("P_Client_QueryAlarm", refusal);
        if (!reply.isEmpty())
            CorsettControl::scriptAlarmReply(reply);
        // The empty-range row queries 2026-03-02, a day without history. The others query the day
        // that has the 08:00 alarm, so the refusal alone must empty the result.
        const bool nothing = told == kAlarmNotFound;
        const QDateTime day = nothing ? at("2026-03-02 00:00:00") : at("2026-03-01 00:00:00");
        QCOMPARE(m_option->queryAlarm(0, 3, day, day.addSecs(23 * 3600)), 0);
        QCOMPARE(takeMessages(), QStringList{told});
        // Each case clears the rows, the count, the channel id and its label together.
        QCOMPARE(m_result->resultModel()->rowCount(), 0);
        QCOMPARE(m_result->alarmCount(), 0);
        QCOMPARE(m_result->channelId(), QString());
        QCOMPARE(m_result->m_lbChannel->text(), QString());
        QCOMPARE(CorsettControl::outstandingAlarmReplies(), 0);
    }

    // The result names the channel and the type asked for, whatever the reply echoes: another
    // channel, a channel given as text, another device, no echo at all.
    void resultNamesWhatWasAsked_data()
    {
        QTest::addColumn<QByteArray>("echo");
        QTest::newRow("channel as text") << QByteArray(R"("DeviceId":"D1001","Channel":"2","AlarmType":3)");
        QTest::newRow("another channel") << QByteArray(R"("DeviceId":"D1001","Channel":0,"AlarmType":3)");
        QTest::newRow("another device and type") << QByteArray(R"("DeviceId":"D1002","Channel":2,"AlarmType":11)");
        QTest::newRow("no echo") << QByteArray();
    }
    void resultNamesWhatWasAsked()
    {
        QFETCH(QByteArray, echo);
        click("D1001C03");
        // The reply is built by hand with one alarm at 10:00 and the row's echo fields after
        // Times, then closed with }}.
        QByteArray reply = R"({"QueryAlarmInfo":{"Times":[)" + QByteArray::number(secs("2026-03-01 10:00:00")) + "]";
        if (!echo.isEmpty())
            reply += "," + echo;
        CorsettControl::scriptAlarmReply(reply + "}}");
        QCOMPARE(m_option->queryAlarm(0, 3, at("2026-03-01 00:00:00"), at("2026-03-01 23:59:59")), 1);
        // C03 is asked as device D1001, channel 2. The panel's channel, label and type text must
        // come from this request and not from the echoed fields.
        QCOMPARE(CorsettControl::calls("P_Client_QueryAlarm").first().args.mid(0, 2), (QStringList{"D1001", "2"}));
        QCOMPARE(m_result->channelId(), QStringLiteral("D1001C03"));
        QCOMPARE(m_result->m_lbChannel->text(), QStringLiteral("D1001C03"));
        QCOMPARE(m_result->m_lbAlarmType->text(), CAlarmSearchResultPanel::alarmTypeText(3));
    }

    void parseReply_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("type");
        QTest::newRow("two alarms")
            << QByteArray(R"({"QueryAlarmInfo":{"Times":[1700000000,1700000100],"DeviceId":"D1","Channel":2,"AlarmType":3}})")
            << true << 2 << "D1" << 2 << 3;
        // A field of the wrong JSON kind is left at its default: an empty id, channel 0 and type
        // 0. A type of 2.5, which is not a whole number, also stays 0.
        QTest::newRow("channel as a string") << QByteArray(R"({"QueryAlarmInfo":{"Times":[1],"Channel":"5"}})")
                                             << true << 1 << "" << 0 << 0;
        QTest::newRow("device id as a number") << QByteArray(R"({"QueryAlarmInfo":{"Times":[1],"DeviceId":7,"AlarmType":2.5}})")
                                               << true << 1 << "" << 0 << 0;
        // Times that are not an array give no times, yet the reply still counts as parsed.
        QTest::newRow("times not an array") << QByteArray(R"({"QueryAlarmInfo":{"Times":5}})") << true << 0 << "" << 0 << 0;
        // Of the six entries only the three whole numbers stay; the string, the fraction and null
        // are dropped.
        QTest::newRow("times of other kinds dropped")
            << QByteArray(R"({"QueryAlarmInfo":{"Times":["1",1.5,null,9999999999,-1,3]}})") << true << 3 << "" << 0 << 0;
        // Times at and past 2147483647 are kept, so times are not held in 32 bits.
        QTest::newRow("times after 2038 kept")
            << QByteArray(R"({"QueryAlarmInfo":{"Times":[2147483647,2147483648,2208988800,4102444800]}})") << true << 4
            << "" << 0 << 0;
        // Numbers outside the 64-bit range are dropped: of the three times only 2 remains, and the
        // out-of-range channel and type stay 0.
        QTest::newRow("numbers beyond 64 bits dropped")
            << QByteArray(R"({"QueryAlarmInfo":{"Times":[-4e20,1e300,2],"Channel":1e19,"AlarmType":-9.3e18}})")
            << true << 1 << "" << 0 << 0;
        // A reply that parses as JSON but has no QueryAlarmInfo object counts as parsed with no
        // times. This includes an array at the top and a key in another case.
        QTest::newRow("info not an object") << QByteArray(R"({"QueryAlarmInfo":[1,2]})") << true << 0 << "" << 0 << 0;
        QTest::newRow("top level an array") << QByteArray("[1,2,3]") << true << 0 << "" << 0 << 0;
        QTest::newRow("keys match exactly") << QByteArray(R"({"queryalarminfo":{"Times":[1]}})") << true << 0 << "" << 0 << 0;
        // Only text that is not JSON, including an empty reply, makes parseAlarmQueryReply return
        // false.
        QTest::newRow("not JSON") << QByteArray("{\"QueryAlarmInfo\":") << false << 0 << "" << 0 << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0 << "" << 0 << 0;
    }
    void parseReply()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parsed);
        QFETCH(int, count);
        QFETCH(QString, deviceId);
        QFETCH(int, channel);
        QFETCH(int, type);
        AlarmQueryReply reply;
        QCOMPARE(parseAlarmQueryReply(text, &reply), parsed);
        QCOMPARE(reply.times.size(), count);
        QCOMPARE(reply.deviceId, deviceId);
        QCOMPARE(reply.channel, channel);
        QCOMPARE(reply.alarmType, type);
    }

    void oneChannelUnlessMultiPlay()
    {
        click("D1001C01");
        click("D1001C02");
        // Without multi-play a second tick unticks the first, so only C02 stays checked.
        QCOMPARE(checkState("D1001C01"), int(Qt::Unchecked));
        QCOMPARE(m_option->checkedIndexes(), QList<QModelIndex>{row("D1001C02")});
        click("D1001C02", false);
        QVERIFY(m_option->checkedIndexes().isEmpty());
        // a click that does not change the box changes nothing
        m_option->onClickTree(row("D1001C03"));
        QVERIFY(m_option->checkedIndexes().isEmpty());
    }

    // Search asks the channel whose box is ticked, by mouse or by Space; a tick in another
    // window that shows the same tree model (the playback page) is that window's, not this one's.
    void searchAsksTheTickedChannel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse on the box") << "mouse";
        QTest::newRow("Space") << "space";
        QTest::newRow("another window") << "other window";
    }
    void searchAsksTheTickedChannel()
    {
        QFETCH(QString, how);
        CorsettControl::addAlarmHistory("D1001", 0, 3, {secs("2026-03-01 09:00:00")});
        CMyFilterTreeView *tree = m_option->treeView();
        // The panel is shown and made active because the mouse and key paths need a live, focused
        // view.
        m_option->resize(300, 600);
        m_option->show();
        QVERIFY(QTest::qWaitForWindowActive(m_option));
        click("D1001C02");
        const QModelIndex front = row("D1001C01");
        // The shared playback model is unticked on the way out, because the other-window row ticks
        // C01 there and that model outlives this panel.
        const auto untickShared = qScopeGuard([] {
            QAbstractItemModel *shared = CClient::instance()->playbackTreeModel();
            shared->setData(findId(shared, "D1001C01"), Qt::Unchecked, Qt::CheckStateRole);
        });
        if (how == "mouse") {
            clienttest::clickCheckBox(tree, front);
        } else if (how == "space") {
            tree->setCurrentIndex(front);
            QTest::keyClick(tree, Qt::Key_Space);
        } else {
            QTreeView other;
            other.setModel(CClient::instance()->playbackTreeModel());
            other.expandAll();
            other.show();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            other.setCurrentIndex(findId(other.model(), "D1001C01"));
            QTest::keyClick(&other, Qt::Key_Space);
        }
        // In the other-window row the tick lands in the client's playback model but not in this
        // panel's tree. The panel keeps C02 ticked and reads C01 as unchecked.
        const QString asked = how == "other window" ? "D1001C02" : "D1001C01";
        const QString other = how == "other window" ? "D1001C01" : "D1001C02";
        QCOMPARE(checkState(asked), int(Qt::Checked));
        QCOMPARE(checkState(other), int(Qt::Unchecked)); // one channel unless multi-play
        QCOMPARE(m_option->checkedIndexes(), QList<QModelIndex>{row(asked)});
        // Channel 1 gets its history only now, so the query finds one alarm whichever channel is
        // asked.
        CorsettControl::addAlarmHistory("D1001", 1, 3, {secs("2026-03-01 09:00:00")});
        QCOMPARE(m_option->queryAlarm(0, 3, at("2026-03-01 00:00:00"), at("2026-03-01 23:59:59")), 1);
        const auto calls = CorsettControl::calls("P_Client_QueryAlarm");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).args.mid(0, 2), (QStringList{"D1001", asked == "D1001C01" ? "0" : "1"}));
    }

    void fourChannelsWithMultiPlay()
    {
        CGlobalRegistry::instance()->m_multiPlay = true;
        for (const char *id : {"D1001C01", "D1001C02", "D1001C03", "D1001C04"})
            click(id);
        QVERIFY(takeMessages().isEmpty());
        click("D1001C05");
        // QTRY_VERIFY runs the event loop until the refusal's message box has been recorded.
        QTRY_VERIFY(!ModalSeam::requests().isEmpty());
        QCOMPARE(takeMessages(), QStringList{kFourChannels});
        QCOMPARE(checkState("D1001C05"), int(Qt::Unchecked));
        QCOMPARE(m_option->checkedIndexes().size(), 4);
        // One channel is searched: with four ticked none is, and the operator is told to choose
        // one; the one left ticked is the one asked.
        QCOMPARE(m_option->queryAlarm(0, 3, at("2026-03-01 00:00:00"), at("2026-03-01 10:00:00")), 0);
        QCOMPARE(takeMessages(), QStringList{"Tip.please choose right channel"});
        QVERIFY(CorsettControl::calls("P_Client_QueryAlarm").isEmpty());
        for (const char *id : {"D1001C01", "D1001C02", "D1001C04"})
            click(id, false);
        // With C03 alone left ticked, the request names channel index 2.
        m_option->queryAlarm(0, 3, at("2026-03-01 00:00:00"), at("2026-03-01 10:00:00"));
        QCOMPARE(CorsettControl::calls("P_Client_QueryAlarm").value(0).args.mid(0, 2), (QStringList{"D1001", "2"}));
    }

    void filterAndServerLinkUncheck()
    {
        click("D1001C01");
        // A filter change unticks the ticked channel, and it stays unticked once the filter is
        // cleared.
        m_option->onFilterChanged("Bus");
        QVERIFY(m_option->checkedIndexes().isEmpty());
        m_option->onFilterChanged(QString());
        QCOMPARE(checkState("D1001C01"), int(Qt::Unchecked));
        click("D1001C02");
        // A server status of 0 unticks as well, and the channel stays unticked after the status
        // returns to 1.
        m_option->onCmsServerStatus(0);
        QVERIFY(m_option->checkedIndexes().isEmpty());
        m_option->onCmsServerStatus(1);
        QCOMPARE(checkState("D1001C02"), int(Qt::Unchecked));
    }
};

// Exercises CAlarmSearchResultPanel on its own: slice queries, paging, record coverage and labels.
// Each test builds its panel locally.
class TestAlarmResult : public QObject
{
    Q_OBJECT

    AlarmClientFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }
    // Drops the SliceRecorder query, which goes out of scope with each test.
    void cleanup() { CAlarmSearchResultPanel::setRecordSliceQuery({}); }

    void slices_data()
    {
        QTest::addColumn<QVector<qint64>>("times");
        QTest::addColumn<QVector<qint64>>("starts");
        const qint64 t = secs("2026-03-01 10:00:00");
        QTest::newRow("one alarm") << QVector<qint64>{t} << QVector<qint64>{t};
        QTest::newRow("14400 s apart") << QVector<qint64>{t, t + 14400} << QVector<qint64>{t, t + 14400};
        QTest::newRow("all equal") << QVector<qint64>{t, t, t} << QVector<qint64>{t};
        // 20000 s after t falls in the second 14400 s slice, which starts at t + 14400. The slice
        // starts come out sorted even though the times are not.
        QTest::newRow("unsorted") << QVector<qint64>{t + 20000, t} << QVector<qint64>{t, t + 14400};
        // years apart: only the slices holding an alarm are asked
        QTest::newRow("three years apart") << QVector<qint64>{t, t + 3 * 365 * 86400LL}
                                           << QVector<qint64>{t, t + (3 * 365 * 86400LL) / 14400 * 14400};
        // after 2038-01-19 03:14:07 UTC, the last second a 32-bit count holds
        const qint64 late = secs("2040-02-29 10:00:00");
        // Slice starts are t plus whole multiples of 14400 s, so the later slice starts at the
        // last 14400 s step at or before the later alarm.
        QTest::newRow("one after 2038") << QVector<qint64>{late, t} << QVector<qint64>{t, t + (late - t) / 14400 * 14400};
        // 2147483647 and 2147483648 are one second apart and share the slice that starts at the
        // first.
        QTest::newRow("both sides of 2038")
            << QVector<qint64>{2147483647LL, 2147483648LL} << QVector<qint64>{2147483647LL};
    }
    void slices()
    {
        QFETCH(QVector<qint64>, times);
        QFETCH(QVector<qint64>, starts);
        SliceRecorder recorder;
        recorder.install();
        CAlarmSearchResultPanel panel;
        // The day argument is the first alarm's time, and source is 0.
        panel.setAlarmResult(QDateTime::fromSecsSinceEpoch(times.first()), "D1001", 0, 3, 0, timesArray(times));
        QVector<qint64> asked;
        for (const auto &s : qAsConst(recorder.slices))
            asked << s.first.toSecsSinceEpoch();
        // Only slices that hold an alarm are asked, in ascending order of their start.
        QCOMPARE(asked, starts);
        // Each row shows its own alarm's time and plays it.
        QCOMPARE(panel.alarmCount(), times.size());
        for (int i = 0; i < times.size(); ++i) {
            QStandardItem *cell = panel.resultModel()->item(i, 1);
            // Rows keep the given order of times. AlarmTimeRole holds each alarm's exact seconds
            // beside the formatted text.
            QCOMPARE(cell->text(), QDateTime::fromSecsSinceEpoch(times.at(i)).toString("yyyy-MM-dd hh:mm:ss"));
            QCOMPARE(cell->data(CAlarmSearchResultPanel::AlarmTimeRole).toLongLong(), times.at(i));
        }
    }

    void sliceQueriesAreBounded()
    {
        // an alarm every 4 hours for two years
        QVector<qint64> times;
        // 2 × 2190 alarms 14400 s apart put every alarm in a slice of its own, 4380 slices in all.
        // The panel stops asking at MaxSlices yet still lists every alarm.
        for (int i = 0; i < 2 * 2190; ++i)
            times << secs("2024-01-01 00:00:00") + qint64(i) * 14400;
        SliceRecorder recorder;
        recorder.install();
        CAlarmSearchResultPanel panel;
        panel.setAlarmResult(QDateTime::fromSecsSinceEpoch(times.first()), "D1001", 0, 3, 0, timesArray(times));
        QCOMPARE(recorder.slices.size(), int(CAlarmSearchResultPanel::MaxSlices));
        QCOMPARE(panel.alarmCount(), times.size());
    }

    void paging()
    {
        QVector<qint64> times;
        for (int i = 0; i < 120; ++i)
            times << secs("2026-03-01 00:00:00") + i * 60;
        CAlarmSearchResultPanel panel;
        TableModel *m = panel.resultModel();
        panel.setAlarmResult(QDateTime::fromSecsSinceEpoch(times.first()), "D1001", 0, 3, 0, timesArray(times));
        auto page = [&] { return qMakePair(m->rowCount(), m->rowCount() ? m->item(0, 1)->text() : QString()); };
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:00:00")));
        // The last row of the first page is numbered 50.
        QCOMPARE(m->item(49, 0)->text(), QString("50"));
        panel.onPageNext();
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:50:00")));
        QCOMPARE(m->item(0, 0)->text(), QString("1"));
        panel.onPageNext();
        // The third page holds the remaining 20, starting with the alarm at index 100, 01:40.
        QCOMPARE(page(), qMakePair(20, QString("2026-03-01 01:40:00")));
        panel.onPageNext(); // on the last page: it stays
        QCOMPARE(page(), qMakePair(20, QString("2026-03-01 01:40:00")));
        // pageStart is the index of the first row shown and nextStart the index after the last,
        // here 100 and 120.
        QCOMPARE(panel.pageStart(), 100);
        QCOMPARE(panel.nextStart(), 120);
        panel.onPagePre();
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:50:00")));
        panel.onPagePre();
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:00:00")));
        panel.onPagePre(); // on the first page: it stays, and the next page is the second
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:00:00")));
        // After a back step on the first page nextStart is 50, so the next forward step lands on
        // the second page.
        QCOMPARE(panel.nextStart(), 50);
        panel.onPageNext();
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:50:00")));
        // the buttons reach the same slots
        panel.m_btnPageNxt->click();
        QCOMPARE(page(), qMakePair(20, QString("2026-03-01 01:40:00")));
        panel.m_btnPagePre->click();
        QCOMPARE(page(), qMakePair(50, QString("2026-03-01 00:50:00")));
    }

    // A slice whose record query cannot be made reads "b_No" in its rows like a slice without
    // recordings: the operator is told how many slices could not be looked up.
    void failedSlicesAreTold_data()
    {
        QTest::addColumn<QList<int>>("failing");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("the second") << QList<int>{1};
        QTest::newRow("both") << QList<int>{0, 1};
    }
    void failedSlicesAreTold()
    {
        QFETCH(QList<int>, failing);
        const qint64 t = secs("2026-03-01 10:00:00");
        SliceRecorder recorder;
        recorder.failing = failing;
        recorder.install();
        ModalSeam::clearRequests();
        CAlarmSearchResultPanel panel;
        // Two alarms 14400 s apart make two slices, and a failing slice still yields its rows.
        panel.setAlarmResult(QDateTime::fromSecsSinceEpoch(t), "D1001", 0, 3, 0, timesArray({t, t + 14400}));
        QCOMPARE(recorder.slices.size(), 2);
        QCOMPARE(panel.resultModel()->rowCount(), 2);
        QStringList told;
        // The number of failing slices fills %1 of the translated text. No message is shown when
        // none fail.
        if (!failing.isEmpty())
            told << CInitLanguage::text("Tip.Records not looked up: %1").replace("%1", QString::number(failing.size()));
        QCOMPARE(takeMessages(), told);
    }

    void recordCoverage_data()
    {
        QTest::addColumn<qint64>("alarm");
        QTest::addColumn<QString>("text");
        const qint64 b = secs("2026-03-01 10:00:00"), e = secs("2026-03-01 11:00:00");
        // The recording covers 10:00 up to but not including 11:00. An alarm at 10:59:59 has a
        // record, while one at 11:00:00 or at 09:59:59 has none.
        QTest::newRow("at the begin") << b << "b_Yes";
        QTest::newRow("inside") << b + 60 << "b_Yes";
        QTest::newRow("a second before the end") << e - 1 << "b_Yes";
        QTest::newRow("at the end") << e << "b_No";
        QTest::newRow("before") << b - 1 << "b_No";
    }
    void recordCoverage()
    {
        QFETCH(qint64, alarm);
        QFETCH(QString, text);
        SliceRecorder recorder;
        recorder.recordings = {{secs("2026-03-01 10:00:00"), secs("2026-03-01 11:00:00")}};
        recorder.install();
        CAlarmSearchResultPanel panel;
        // An earlier alarm opens the slice before the record, so that the record is among those
        // read for every row (a slice that starts at an alarm lists no record ending there).
        const qint64 earlier = secs("2026-03-01 09:30:00");
        panel.setAlarmResult(QDateTime::fromSecsSinceEpoch(earlier), "D1001", 0, 3, 0, timesArray({earlier, alarm}));
        QCOMPARE(recorder.slices.size(), 1);
        // The 09:30 row comes before the recording starts, so it reads b_No.
        QCOMPARE(panel.resultModel()->item(0, 2)->text(), QString("b_No"));
        QStandardItem *cell = panel.resultModel()->item(1, 2);
        QCOMPARE(panel.resultModel()->item(1, 1)->text(), QDateTime::fromSecsSinceEpoch(alarm).toString("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(cell->text(), text);
        QCOMPARE(cell->textAlignment(), Qt::AlignCenter);
        // A covered row is drawn in green, (0, 128, 0), as well as centred.
        if (text == "b_Yes")
            QCOMPARE(cell->foreground().color(), QColor(0, 128, 0));
    }

    void labelsAndColumns_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("sourceText");
        QTest::newRow("motion, platform") << 3 << 0 << "Log.Dynamic Detect" << "Playback.platform";
        QTest::newRow("human, device") << 11 << 1 << "Log.Human Detect" << "Playback.device";
        // Type 5 reads as an unknown alarm, and source 7 reads like source 1.
        QTest::newRow("unknown type, other source") << 5 << 7 << "Unknow Alarm" << "Playback.device";
    }
    void labelsAndColumns()
    {
        QFETCH(int, type);
        QFETCH(int, source);
        QFETCH(QString, typeText);
        QFETCH(QString, sourceText);
        CAlarmSearchResultPanel panel;
        // Channel index 1 of D1001 is shown as D1001C02, and the date label shows only the day.
        panel.setAlarmResult(at("2026-03-01 10:00:00"), "D1001", 1, type, source, timesArray({secs("2026-03-01 10:00:00")}));
        QCOMPARE(panel.m_lbAlarmType->text(), typeText);
        QCOMPARE(panel.m_lbRecordSource->text(), sourceText);
        QCOMPARE(panel.m_lbChannel->text(), QString("D1001C02"));
        QCOMPARE(panel.m_lbTime->text(), QString("2026-03-01"));
        QCOMPARE(panel.resultModel()->headerData(2, Qt::Horizontal).toString(), QString("DeviceAlarm.HasRecord"));
        QCOMPARE(panel.resultModel()->headerData(0, Qt::Horizontal).toString(), QString("Playback.NO."));
        // the time column as wide as its texts
        const QAbstractItemView *view = panel.m_searchResultTable;
        // The time column is at least as wide as its texts need.
        QVERIFY(panel.m_searchResultTable->columnWidth(1) >= view->sizeHintForColumn(1));
        // The select-all, download and play-all buttons are hidden in the alarm result.
        QVERIFY(panel.m_btnSelAll->isHidden() && panel.m_btnDownLoad->isHidden() && panel.m_btnPlayAll->isHidden());
    }
};

// Drives the whole CDeviceAlarm window and checks the playback calls CorsettControl records. Each
// test builds its own window and empties the catalogue it set.
class TestAlarmWindow : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;
    AlarmClientFixture m_fixture;

private slots:
    void initTestCase() { QVERIFY(m_fixture.setUp()); }
    void cleanupTestCase() { m_fixture.tearDown(); }

    // The playback streams open in the stand-in: window index (-1 elsewhere), channel, begin.
    static QStringList playing(const CDeviceAlarm &window)
    {
        QStringList out;
        for (const auto &s : CorsettControl::streams()) {
            if (!s.playback)
                continue;
            // A stream in none of this window's four video windows is listed with index -1, so
            // streams left open elsewhere still show.
            int n = -1;
            for (int i = 0; i < CDeviceAlarm::VideoWindows; ++i)
                if (quintptr(window.videoWindowHandle(i)) == s.window)
                    n = i;
            out << QStringLiteral("%1 %2").arg(n).arg(s.channelId);
        }
        return out;
    }

    // Only the first of the four video windows is visible, and it takes more than half of the
    // area's width.
    void videoAreaShowsOneOfItsFourWindows()
    {
        CDeviceAlarm window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CVideoWnd *grid = window.videoArea();
        QCOMPARE(grid->GetWndCount(), int(CDeviceAlarm::VideoWindows));
        QStringList visible;
        for (int i = 0; i < CDeviceAlarm::VideoWindows; ++i)
            visible << QString::number(grid->GetVideoWidget(window.videoWindowHandle(i))->isVisible());
        QCOMPARE(visible.join(' '), QString("1 0 0 0"));
        QVERIFY(grid->GetVideoWidget(window.videoWindowHandle(0))->width() > grid->width() / 2);
    }

    void doubleClickPlaysAroundTheAlarm()
    {
        CorsettControl::setRecordCatalogue("D1001C01", 1, {{at("2026-03-01 08:00:00"), at("2026-03-01 14:00:00")}});
        CDeviceAlarm window;
        window.resize(1200, 800);
        // The window opens on tab 0 with the bottom frame hidden, and setting a result switches it
        // to tab 1.
        QCOMPARE(window.currentTab(), 0);
        QVERIFY(window.bottomFrame()->isHidden());
        CAlarmSearchResultPanel *result = window.resultPanel();
        result->setAlarmResult(at("2026-03-01 00:00:00"), "D1001", 0, 3, 1,
                               timesArray({secs("2026-03-01 10:00:00"), secs("2026-03-01 12:30:00")}));
        QCOMPARE(window.currentTab(), 1);
        // the record query of the slice found the recording
        QCOMPARE(result->resultModel()->item(0, 2)->text(), QString("b_Yes"));
        window.videoArea()->SetActiveWnd(1); // window 0 plays even when another is active
        CorsettControl::clearCalls();
        QTableView *table = result->m_searchResultTable;
        // The play range runs from 5 s before the alarm to 4 min 55 s after it. For the alarm at
        // 10:00:00 that is 09:59:55 to 10:04:55, sent as ISO local text.
        emit table->doubleClicked(result->resultModel()->index(0, 0));
        QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_PlaybackByTime_V2");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(0), QString("D1001C01"));
        QCOMPARE(calls.first().args.value(4), QString("2026-03-01T09:59:55"));
        QCOMPARE(calls.first().args.value(5), QString("2026-03-01T10:04:55"));
        QCOMPARE(playing(window), QStringList{"0 D1001C01"});
        // A double click on any column plays that row. The 12:30:00 alarm starts at 12:29:55, the
        // first playback is stopped, and window 0 is used again.
        emit table->doubleClicked(result->resultModel()->index(1, 2));
        calls = CorsettControl::calls("P_Client_PlaybackByTime_V2");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last().args.value(4), QString("2026-03-01T12:29:55"));
        QVERIFY(!CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
        QCOMPARE(playing(window), QStringList{"0 D1001C01"});
        // Closing all stops every playback stream of the window.
        window.onCloseAll();
        QCOMPARE(playing(window), QStringList());
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    // An alarm in the hour that repeats when the clock goes back (Berlin, 2025-10-26): its
    // second pass, 02:59:58 CET, plays from 5 s before it, not from the first pass an hour
    // earlier, whose end would fall back to 02:04:53.
    void repeatedHourPlaysTheAlarmsOwnPass()
    {
        const clienttest::LocalZone berlin("Europe/Berlin");
        // Parses ISO text ending in Z as UTC, so each time names one instant even inside the
        // repeated hour.
        auto utc = [](const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); };
        const QDateTime alarm = utc("2025-10-26T01:59:58Z");
        QCOMPARE(alarm.toLocalTime().toString("hh:mm:ss t"), QString("02:59:58 CET"));
        // 22:00Z to 04:00Z covers the whole night, so both passes of the local hour 02:00 to 03:00
        // are recorded.
        CorsettControl::setRecordCatalogue("D1001C01", 1, {{utc("2025-10-25T22:00:00Z"), utc("2025-10-26T04:00:00Z")}});
        CDeviceAlarm window;
        CAlarmSearchResultPanel *result = window.resultPanel();
        result->setAlarmResult(utc("2025-10-25T22:00:00Z"), "D1001", 0, 3, 1,
                               timesArray({alarm.toSecsSinceEpoch()}));
        // The row shows local wall time without a zone, which reads the same for both passes.
        QCOMPARE(result->resultModel()->item(0, 1)->text(), QString("2025-10-26 02:59:58"));
        CorsettControl::clearCalls();
        emit result->m_searchResultTable->doubleClicked(result->resultModel()->index(0, 0));
        const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_PlaybackByTime_V2");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(4), QString("2025-10-26T02:59:53"));
        QCOMPARE(calls.first().args.value(5), QString("2025-10-26T03:04:53"));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(window.videoWindowHandle(0));
        // m_timeBegin lies 5 s before the alarm in absolute seconds, which pins the playback to
        // the second pass.
        QCOMPARE(info->m_timeBegin.toSecsSinceEpoch(), alarm.toSecsSinceEpoch() - 5);
        window.onCloseAll();
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    // A playback the SDK refuses: window 0 says why, as the playback window's windows do; a
    // refusal in another view's window is not shown here.
    void refusedPlaybackShowsOnWindowZero()
    {
        CorsettControl::setRecordCatalogue("D1001C01", 1, {{at("2026-03-01 08:00:00"), at("2026-03-01 14:00:00")}});
        CDeviceAlarm window;
        CAlarmSearchResultPanel *result = window.resultPanel();
        result->setAlarmResult(at("2026-03-01 00:00:00"), "D1001", 0, 3, 1, timesArray({secs("2026-03-01 10:00:00")}));
        void *first = window.videoWindowHandle(0);
        // A failure reported for a handle outside this window leaves window 0 without text.
        emit CClient::instance()->playBackFiled(reinterpret_cast<void *>(quintptr(0x7123)), -220);
        QCOMPARE(window.videoArea()->GetSubWidget(first)->messageText(), QString());
        // With the next playback call scripted to return -220, window 0 shows the refusal text and
        // nothing plays.
        CorsettControl::scriptResult("P_Client_PlaybackByTime_V2", -220);
        emit result->m_searchResultTable->doubleClicked(result->resultModel()->index(0, 0));
        QCOMPARE(window.videoArea()->GetSubWidget(first)->messageText(),
                 CInitLanguage::text("Tip.Reach the limit of PU playback"));
        QCOMPARE(playing(window), QStringList());
        // Played again, the window's text goes.
        emit result->m_searchResultTable->doubleClicked(result->resultModel()->index(0, 0));
        QCOMPARE(window.videoArea()->GetSubWidget(first)->messageText(), QString());
        window.onCloseAll();
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    // Another row played while window 0 plays: the window stops only once the new range has
    // something to play, and a stop the SDK refuses leaves it playing the first range, told.
    void laterRowKeepsThePlayingWindowUntilItCanPlay_data()
    {
        QTest::addColumn<QString>("scriptedCall");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("told");
        // With nothing scripted the second alarm is at 12:30, past the 08:00 to 11:00 recording,
        // so kNoRecord is told. In the other rows it is at 10:30, inside the recording, and the
        // scripted failure decides the message.
        QTest::newRow("no record there") << "" << 0 << kNoRecord;
        QTest::newRow("search refused") << "P_Client_QueryRecordOpen" << -205 << "no rights";
        QTest::newRow("stop refused") << "P_Client_StopPlaybackByTime" << -1
                                      << CClient::refusalText("Tip.Playback not stopped: %1", -1);
    }
    void laterRowKeepsThePlayingWindowUntilItCanPlay()
    {
        QFETCH(QString, scriptedCall);
        QFETCH(int, result);
        QFETCH(QString, told);
        CorsettControl::setRecordCatalogue("D1001C01", 1, {{at("2026-03-01 08:00:00"), at("2026-03-01 11:00:00")}});
        CDeviceAlarm window;
        CAlarmSearchResultPanel *result_ = window.resultPanel();
        // The second alarm lies outside the recordings unless a call is scripted.
        const char *second = scriptedCall.isEmpty() ? "2026-03-01 12:30:00" : "2026-03-01 10:30:00";
        result_->setAlarmResult(at("2026-03-01 00:00:00"), "D1001", 0, 3, 1,
                                timesArray({secs("2026-03-01 10:00:00"), secs(second)}));
        QTableView *table = result_->m_searchResultTable;
        emit table->doubleClicked(result_->resultModel()->index(0, 0));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(window.videoWindowHandle(0));
        // A handle above 0 marks window 0 as playing the first row.
        const int first = info->m_nPlayHandle;
        QVERIFY(first > 0);
        takeMessages();
        CorsettControl::clearCalls();
        if (!scriptedCall.isEmpty())
            CorsettControl::scriptResult(scriptedCall, result);
        // The second row is tried while window 0 still plays the first. The handle and the stream
        // stay, and no new playback call is made.
        emit table->doubleClicked(result_->resultModel()->index(1, 0));
        QCOMPARE(takeMessages(), QStringList{told});
        QCOMPARE(info->m_nPlayHandle, first);
        QCOMPARE(playing(window), QStringList{"0 D1001C01"});
        QVERIFY(CorsettControl::calls("P_Client_PlaybackByTime_V2").isEmpty());
        if (scriptedCall != "P_Client_StopPlaybackByTime")
            QVERIFY(CorsettControl::calls("P_Client_StopPlaybackByTime").isEmpty());
        window.onCloseAll();
        QCOMPARE(playing(window), QStringList());
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    // The first row's stream fails after the second row took window 0: the window shows the
    // second row's playback and no word of the first one's failure.
    void lateFailureOfTheEarlierRowLeavesTheWindowAlone()
    {
        CorsettControl::setRecordCatalogue("D1001C01", 1, {{at("2026-03-01 08:00:00"), at("2026-03-01 14:00:00")}});
        CDeviceAlarm window;
        CAlarmSearchResultPanel *result = window.resultPanel();
        result->setAlarmResult(at("2026-03-01 00:00:00"), "D1001", 0, 3, 1,
                               timesArray({secs("2026-03-01 10:00:00"), secs("2026-03-01 12:30:00")}));
        QTableView *table = result->m_searchResultTable;
        void *first = window.videoWindowHandle(0);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(first);
        emit table->doubleClicked(result->resultModel()->index(0, 0));
        const int earlier = info->m_nPlayHandle;
        QVERIFY(earlier > 0);
        // Reported before the switch, handled after it.
        CorsettControl::pushMessage(P_CLIENT_MSG_PLAYBACK_STATE, -113, QByteArray(), earlier, QByteArray());
        emit table->doubleClicked(result->resultModel()->index(1, 0));
        const int later = info->m_nPlayHandle;
        QVERIFY(later > 0 && later != earlier);
        // The marker is pushed after the failure, and waiting until m_serverVersion carries it
        // gives the message loop time to deliver both. The window can then be checked without a
        // fixed wait.
        const QByteArray marker = "late-failure-marker";
        CorsettControl::pushMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, marker);
        QTRY_COMPARE(CClient::instance()->m_serverVersion, QString::fromLatin1(marker));
        QCOMPARE(window.videoArea()->GetSubWidget(first)->messageText(), QString());
        QCOMPARE(info->m_nPlayHandle, later);
        QCOMPARE(playing(window), QStringList{"0 D1001C01"});
        window.onCloseAll();
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    // A close of the menu whose stop the SDK refuses: told once, and the window plays on.
    void refusedCloseIsTold_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("close window") << int(CDeviceAlarm::CloseWindow);
        QTest::newRow("close all") << int(CDeviceAlarm::CloseAll);
    }
    void refusedCloseIsTold()
    {
        QFETCH(int, entry);
        CDeviceAlarm window;
        void *hWnd = playTenOClockAlarm(window);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
        const int handle = info->m_nPlayHandle;
        QVERIFY(handle > 0);
        takeMessages();
        // onMenuTriggered reads the entry from the action's data, so a bare action with that data
        // stands for the menu item.
        QAction action(QString::number(entry));
        action.setData(entry);
        CorsettControl::scriptResult("P_Client_StopPlaybackByTime", -1);
        // With the stop scripted to fail, the refusal is told once, and the handle and the stream
        // stay.
        window.onMenuTriggered(&action);
        QCOMPARE(takeMessages(), QStringList{CClient::refusalText("Tip.Playback not stopped: %1", -1)});
        QCOMPARE(info->m_nPlayHandle, handle);
        QCOMPARE(playing(window), QStringList{"0 D1001C01"});
        // Triggered again with nothing scripted, the close succeeds without a message.
        window.onMenuTriggered(&action);
        QVERIFY(takeMessages().isEmpty());
        QCOMPARE(playing(window), QStringList());
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    void videoMenu_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("entries");
        QTest::newRow("plays nothing") << 0 << "" << "2 0";
        // Entries are listed by their data, with 0 for a separator. A channel of D1004 gets the
        // shorter list, while a channel not in the tree model gets the full one.
        QTest::newRow("playing") << 1 << "D1001C01" << "2 0 1 10 4 5 0";
        QTest::newRow("manufacturer 2") << 1 << "D1004C01" << "2 0 1 10";
        QTest::newRow("channel not in the model") << 1 << "X9999C01" << "2 0 1 10 4 5 0";
    }
    void videoMenu()
    {
        QFETCH(int, state);
        QFETCH(QString, channel);
        QFETCH(QString, entries);
        CDeviceAlarm window;
        void *hWnd = window.videoWindowHandle(0);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
        // The state is written straight into the registry's info for window 0 and reset before any
        // check, so a failed comparison does not leave it set for later tests.
        info->m_nState = state;
        info->m_strChannelId = channel;
        info->m_bLocalRange = true;
        QScopedPointer<QMenu> menu(window.buildVideoMenu(hWnd));
        QStringList data;
        for (QAction *a : menu->actions())
            data << QString::number(a->isSeparator() ? 0 : a->data().toInt());
        info->m_nState = 0;
        info->m_strChannelId.clear();
        info->m_bLocalRange = false;
        QCOMPARE(data.join(' '), entries);
        if (state)
            QVERIFY(menu->actions().at(3)->isChecked()); // the local-range flag shows
    }

    // The zoom tool of an alarm video window goes with its video: after the window is closed
    // or shows another alarm, the menu is unticked and a drag selects nothing.
    void zoomToolEndsWithTheVideo_data()
    {
        QTest::addColumn<bool>("playAgain");
        QTest::newRow("closed") << false;
        QTest::newRow("another alarm played") << true;
    }
    void zoomToolEndsWithTheVideo()
    {
        QFETCH(bool, playAgain);
        CDeviceAlarm window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        void *hWnd = playTenOClockAlarm(window);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
        QVERIFY(info->m_nPlayHandle > 0);
        QSubWidget *surface = window.videoArea()->GetSubWidget(hWnd);
        // A checkable action carrying the LocalRange data, already checked, turns the zoom on as
        // the menu entry would.
        QAction range(QStringLiteral("zoom"));
        range.setData(int(CDeviceAlarm::LocalRange));
        range.setCheckable(true);
        range.setChecked(true);
        window.onMenuTriggered(&range);
        QVERIFY(info->m_bLocalRange);
        QVERIFY(surface->rectangleMode());
        window.onClosePlay(hWnd);
        // QTRY waits for the close to finish; a handle of 0 means the window plays nothing.
        QTRY_COMPARE(info->m_nPlayHandle, 0);
        if (playAgain) {
            playTenOClockAlarm(window);
            QTRY_VERIFY(info->m_nPlayHandle > 0);
        }
        QVERIFY(!info->m_bLocalRange);
        QVERIFY(!surface->rectangleMode());
        QScopedPointer<QMenu> menu(window.buildVideoMenu(hWnd));
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == CDeviceAlarm::LocalRange)
                QVERIFY(!a->isChecked());
        // With the zoom off, a drag across the surface must emit no sig_SelectRegion.
        QSignalSpy regions(window.videoArea(), SIGNAL(sig_SelectRegion(void*,QPoint,QPoint,int,int)));
        const QPoint start(20, 20), end(surface->width() / 2, surface->height() / 2);
        clienttest::pressAndDrag(surface, start, end);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
        QCOMPARE(regions.size(), 0);
        window.onClosePlay(hWnd);
        QTRY_COMPARE(info->m_nPlayHandle, 0);
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    void menuEntriesActOnTheActiveWindow()
    {
        CDeviceAlarm window;
        window.resize(1200, 800);
        void *hWnd = playTenOClockAlarm(window);
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlaybackWndInfo(hWnd);
        QVERIFY(info->m_nState != 0);
        QScopedPointer<QMenu> menu(window.buildVideoMenu(hWnd));
        auto entry = [&](int data) {
            for (QAction *a : menu->actions())
                if (!a->isSeparator() && a->data().toInt() == data)
                    return a;
            // A value the menu lacks is added as a new action, so the unknown-data case still has
            // an action to trigger.
            return menu->addAction(QString::number(data)); // an entry the window does not know
        };

        // local zoom on: the selected rectangle reaches the SDK; off: the whole picture again
        CorsettControl::clearCalls();
        QAction *range = entry(CDeviceAlarm::LocalRange);
        range->setChecked(true);
        window.onMenuTriggered(range);
        QVERIFY(info->m_bLocalRange);
        // The region is given as two corners in a 400 × 300 window.
        emit window.videoArea()->sig_SelectRegion(hWnd, QPoint(10, 10), QPoint(110, 60), 400, 300);
        range->setChecked(false);
        window.onMenuTriggered(range);
        QVERIFY(!info->m_bLocalRange);
        const QList<CorsettControl::Call> zoom = CorsettControl::calls("P_Client_SetZoomRect");
        // Each coordinate is scaled into 8192 and cut to a whole number: 10 × 8192 / 400 = 204.8
        // gives 204, 10 × 8192 / 300 ≈ 273.1 gives 273, 110 × 8192 / 400 = 2252.8 gives 2252, and
        // 60 × 8192 / 300 = 1638.4 gives 1638.
        QCOMPARE(zoom.size(), 2);
        // 10..110 x 10..60 of a 400 x 300 window in the 8192 space, then the whole picture
        QCOMPARE(zoom.first().args.mid(1, 4), (QStringList{"204", "273", "2252", "1638"}));
        QCOMPARE(zoom.last().args.mid(1, 4), (QStringList{"0", "0", "8192", "8192"}));

        // Capture calls P_Client_CapturePicture once. Record checked calls P_Client_StartRecord,
        // and unchecked calls P_Client_StopRecord.
        window.onMenuTriggered(entry(CDeviceAlarm::Capture));
        QCOMPARE(CorsettControl::calls("P_Client_CapturePicture").size(), 1);
        QAction *record = entry(CDeviceAlarm::Record);
        record->setChecked(true);
        window.onMenuTriggered(record);
        QCOMPARE(CorsettControl::calls("P_Client_StartRecord").size(), 1);
        record->setChecked(false);
        window.onMenuTriggered(record);
        QCOMPARE(CorsettControl::calls("P_Client_StopRecord").size(), 1);
        window.onMenuTriggered(entry(99)); // unknown data: nothing
        QCOMPARE(playing(window), QStringList{"0 D1001C01"});

        // close window while synchronous play is set closes all and clears the flag
        CGlobalRegistry::instance()->m_syncPlaying = true;
        window.onMenuTriggered(entry(CDeviceAlarm::CloseWindow));
        QVERIFY(!CGlobalRegistry::instance()->m_syncPlaying);
        QCOMPARE(playing(window), QStringList());
        CorsettControl::setRecordCatalogue("D1001C01", 1, {});
    }

    // A device tells a recording that runs to the end of the day as ending at 24:00:00: the
    // alarms in its last hour are covered by it, found through the window's search.
    void recordingToTheEndOfTheDayCoversItsAlarms_data()
    {
        QTest::addColumn<bool>("told24");
        QTest::newRow("told as 24:00:00") << true;
        QTest::newRow("told as the next day's 00:00:00") << false;
    }
    void recordingToTheEndOfTheDayCoversItsAlarms()
    {
        QFETCH(bool, told24);
        const auto restore = qScopeGuard([] {
            CorsettControl::setAlarmHistoryNow(QDateTime());
            CorsettControl::clearAlarmHistory();
            CorsettControl::setRecordCatalogue("D1001C01", 1, {});
        });
        // The history's now is 2026-03-03 12:00, so all the alarms on 2026-03-01 lie in the past.
        CorsettControl::setAlarmHistoryNow(at("2026-03-03 12:00:00"));
        CorsettControl::clearAlarmHistory();
        CorsettControl::addAlarmHistory("D1001", 0, 3, {secs("2026-03-01 21:30:00"), secs("2026-03-01 22:30:00"),
                                                        secs("2026-03-01 23:30:00"), secs("2026-03-01 23:59:59")});
        // The evening recording covers 22:30, and the last hour covers 23:30 and 23:59:59. The
        // 21:30 alarm has no recording.
        CorsettControl::RecordEntry evening{at("2026-03-01 22:00:00"), at("2026-03-01 23:00:00")};
        CorsettControl::RecordEntry lastHour{at("2026-03-01 23:00:00"), at("2026-03-02 00:00:00")};
        // endFields gives the end as the device tells it, day 1 hour 24, in place of 2026-03-02
        // 00:00:00.
        if (told24)
            lastHour.endFields = {2026, 3, 1, 24, 0, 0};
        CorsettControl::setRecordCatalogue("D1001C01", 1, {evening, lastHour});

        CDeviceAlarm window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        CDeviceAlarmOption *option = window.optionPanel();
        option->treeView()->expandAll();
        clienttest::clickCheckBox(option->treeView(), findId(option->treeView()->model(), "D1001C01"));
        QCOMPARE(option->checkedIndexes().size(), 1);
        // Selects record source 1 by its data, not by its position in the box.
        option->sourceBox()->setCurrentIndex(option->sourceBox()->findData(1));
        option->dateEdit()->setDate(QDate(2026, 3, 1));
        // The search runs through the real button, so the window's own wiring from option panel to
        // result panel is what gets tested.
        QTest::mouseClick(option->searchButton(), Qt::LeftButton);
        QCOMPARE(window.currentTab(), 1);
        const QStandardItemModel *rows = window.resultPanel()->resultModel();
        QCOMPARE(rows->rowCount(), 4);
        QStringList seen;
        // mid(11) drops the 11 characters of "yyyy-MM-dd ", leaving the time for each row.
        for (int r = 0; r < rows->rowCount(); ++r)
            seen << rows->item(r, 1)->text().mid(11) + ' ' + rows->item(r, 2)->text();
        QCOMPARE(seen, (QStringList{"21:30:00 b_No", "22:30:00 b_Yes", "23:30:00 b_Yes", "23:59:59 b_Yes"}));
    }

    void demoServerAnswersTheWindow_data()
    {
        QTest::addColumn<bool>("pastMidnight");
        QTest::newRow("the run's day") << false;
        QTest::newRow("opened before midnight, searched after") << true;
    }
    void demoServerAnswersTheWindow()
    {
        // the window against the stand-in's demo history: today's motion alarms of Bus 103, one
        // every 10 minutes from 01:00, those up to the server's now (noon) and none after it
        QFETCH(bool, pastMidnight);
        // The past-midnight row uses a fixed day; the other row uses the day the run began on.
        const QDate day = pastMidnight ? QDate(2026, 3, 14) : clienttest::today();
        // The manual wall clock starts one second before that day's midnight.
        platform::ManualClock wall(QDateTime(day, QTime(23, 59, 59)));
        clienttest::RunDayClock runDay(&wall);
        // Only the past-midnight row installs the run-day clock, so the window is opened before
        // midnight and searched after it.
        if (pastMidnight)
            platform::setClock(&runDay);
        // The guard restores the run's clock and the server's demo history whether the test passes
        // or fails.
        const auto systemClock = qScopeGuard([] {
            platform::setClock(clienttest::RunDay::clock());
            CorsettControl::setAlarmHistoryNow(QDateTime());
            CorsettControl::reloadAlarmHistory();
        });
        CorsettControl::setAlarmHistoryNow(QDateTime(day, QTime(12, 0)));
        CorsettControl::reloadAlarmHistory();
        CDeviceAlarm window;
        CDeviceAlarmOption *option = window.optionPanel();
        option->treeView()->expandAll();
        const QModelIndex ch = findId(option->treeView()->model(), "D1003C01");
        option->treeView()->model()->setData(ch, Qt::Checked, Qt::CheckStateRole);
        option->onClickTree(ch);
        // The clock is moved forward before the search, which takes the past-midnight row into the
        // next day.
        wall.advance(2000);
        option->onSearched();
        // One alarm every 10 minutes from 01:00 up to noon gives 11 × 6 + 1 = 67 alarms, and the
        // first page shows 50 of them.
        QCOMPARE(window.resultPanel()->alarmCount(), 67);
        QCOMPARE(window.resultPanel()->resultModel()->rowCount(), 50);
        QCOMPARE(window.currentTab(), 1);
        QCOMPARE(CorsettControl::outstandingAlarmReplies(), 0);
    }
};

// Runs the three test classes one after another under one QApplication, and each object is
// destroyed before the next class runs. The return value ORs their qExec results, so it is
// non-zero if any class had a failure.
static int runAlarmQueryTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestAlarmOption t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAlarmResult t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAlarmWindow t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runAlarmQueryTests)

#include "tst_alarmquery.moc"
