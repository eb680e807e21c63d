// The notice bar and the log window on the registry's log pool: lines and descriptions from
// records, categories, marking read, trimming on the worker under each list's lock, and rows
// of trimmed entries that must not touch a newer entry under a reused id.
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cloginfodlg.h"
#include "cmythread.h"
#include "cnoticebar.h"
#include "crollingframe.h"
#include "helper_livefixture.h"

// Fills log records the way the alarm manager does and announces them.
class AlarmSource : public QObject
{
    Q_OBJECT
public:
    int log(int type, const QString &device, const QString &channel, const QTime &time = QTime(14, 5, 9),
            int subKind = 1, int number = 0, bool read = false)
    {
        AlarmLogRecord *r = CGlobalRegistry::instance()->newLogRecord();
        r->type = type;
        r->deviceId = device;
        r->channelId = channel;
        r->sourceId = channel;
        r->subKind = quint8(subKind);
        r->number = number;
        r->read = read;
        r->time = QDateTime(QDate(2026, 3, 4), time);
        emit alarmLog(r->id);
        return r->id;
    }
    static int sysRecord(bool read = false)
    {
        AlarmLogRecord *r = CGlobalRegistry::instance()->newLogRecord();
        r->type = -1;
        r->deviceId.clear();
        r->channelId.clear();
        r->read = read;
        r->time = QDateTime(QDate(2026, 3, 4), QTime(8, 0, 1));
        return r->id;
    }
signals:
    void alarmLog(int id);
};

namespace {
QList<int> ids(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toInt();
    return out;
}
} // namespace

class TestNoticeLog : public QObject
{
    Q_OBJECT
    LiveFixture m_fixture;
    AlarmSource m_alarms;

    // Entries in the window's lists without trimming, then one trim on the worker.
    void fillThenTrim(CLogInfoDlg &dlg, const std::function<void()> &fill)
    {
        dlg.worker()->setTask(nullptr, nullptr);
        fill();
        QVERIFY(dlg.worker()->wait(5000));
        dlg.worker()->setTask(&CLogInfoDlg::trimTask, &dlg);
        dlg.worker()->start();
        QVERIFY(dlg.worker()->wait(5000));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        CClient::instance()->updateDeviceInfo();
        CGlobalRegistry::registerObject(QStringLiteral("AlarmManager"), &m_alarms);
        FenceEntry fence;
        fence.value1 = 7;
        fence.name = QStringLiteral("Yard");
        fence.points = QStringList{"1,1", "2,2", "3,1"};
        QVERIFY(CClient::instance()->modifyFence(fence) >= 0);
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    void linesAndDescriptions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("subKind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("description");
        QTest::newRow("motion, multi-channel") << 3 << "D1001" << "D1001C01" << 1
            << "[Log.Dynamic Detect] 14:05:09 Device[Bus 101_Front]" << 0
            << "Log.DeviceBus 101_Front Log.Dynamic Detect";
        QTest::newRow("motion, single channel") << 3 << "D1004" << "D1004C01" << 1
            << "[Log.Dynamic Detect] 14:05:09 IPC:[Depot gate camera]" << 0
            << "IPC:Depot gate camera Log.Dynamic Detect";
        QTest::newRow("unknown device") << 1 << "DX9" << "DX9C01" << 1
            << "[Log.VideoLose] 14:05:09 Device[DX9_DX9C01]" << 2 << "Log.DeviceDX9_DX9C01 Log.VideoLose";
        QTest::newRow("disk full") << 5 << "D1001" << "D1001C02" << 1
            << "[Log.DiskFull] 14:05:09 Device[Bus 101_Door]" << 3 << "Log.DeviceBus 101_Door Log.DiskFull";
        QTest::newRow("human, stored as 19") << 19 << "D1001" << "D1001C01" << 1
            << "[Log.Human Detect] 14:05:09 Device[Bus 101_Front]" << 6
            << "Log.DeviceBus 101_Front Log.Human Detect";
        QTest::newRow("unnamed type") << 9 << "D1001" << "D1001C01" << 1
            << "[Log.OtherAlarm] 14:05:09 Device[Bus 101_Front]" << -1 << QString();
        QTest::newRow("fence exit") << 10 << "D1001" << "" << 2 << "[Log.OtherAlarm]Bus 101 exit the fence[Yard]" << 5
            << "Bus 101 exit the fence[Yard]";
        QTest::newRow("fence, odd kind") << 10 << "D1001" << "" << 7 << "[Log.OtherAlarm]Bus 101 7[Yard]" << 5
            << "Bus 101 [Yard]";
    }
    void linesAndDescriptions()
    {
        QFETCH(int, type);
        QFETCH(QString, device);
        QFETCH(QString, channel);
        QFETCH(int, subKind);
        QFETCH(QString, line);
        QFETCH(int, category);
        QFETCH(QString, description);
        CNoticeBar bar;
        CLogInfoDlg dlg;
        const int id = m_alarms.log(type, device, channel, QTime(14, 5, 9), subKind, 7);
        QCOMPARE(bar.rollingFrame()->lines(), QStringList{line});
        QCOMPARE(bar.notices().value(id), line);
        // Every category but its own shows nothing of it.
        for (int c : {0, 1, 2, 3, 4, 5, 6}) {
            dlg.onChangePage(c);
            QCOMPARE(dlg.table()->rowCount(), c == category ? 1 : 0);
        }
        if (category < 0)
            return;
        dlg.onChangePage(category);
        QCOMPARE(dlg.table()->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(dlg.table()->item(0, 1)->text(), QStringLiteral("2026-03-04 14:05:09"));
        QCOMPARE(dlg.table()->item(0, 2)->text(), description);
        QCOMPARE(dlg.table()->item(0, 2)->foreground().color(), QColor(Qt::red));
    }

    void systemLines()
    {
        CNoticeBar bar;
        CLogInfoDlg dlg;
        const int alarm = m_alarms.log(3, "D1001", "D1001C01");
        emit CClient::instance()->sysLog(alarm, "not a notice");
        const int id = AlarmSource::sysRecord();
        emit CClient::instance()->sysLog(id, "Server reconnected");
        emit CClient::instance()->sysLog(987654, "no record");
        QCOMPARE(bar.rollingFrame()->lines().size(), 2);
        QCOMPARE(bar.rollingFrame()->lines().last(), QStringLiteral("[Log.SysInfo] 08:00:01 Server reconnected"));
        QCOMPARE(dlg.sysCount(), 1);
        QCOMPARE(dlg.alarmCount(), 1);
        dlg.categoryButton(4)->click();
        QCOMPARE(dlg.currentCategory(), 4);
        QCOMPARE(dlg.table()->rowCount(), 1);
        QCOMPARE(dlg.table()->item(0, 2)->text(), QStringLiteral("Server reconnected"));
        // A motion alarm while the system list is shown adds no row; its button lists it.
        m_alarms.log(3, "D1001", "D1001C02");
        QCOMPARE(dlg.table()->rowCount(), 1);
        dlg.categoryButton(0)->click();
        QCOMPARE(dlg.table()->rowCount(), 2);
        QCOMPARE(dlg.table()->item(0, 0)->text(), QStringLiteral("2"));
    }

    void equalLinesLeaveTogether()
    {
        CNoticeBar bar;
        const int a = m_alarms.log(3, "D1001", "D1001C01");
        const int b = m_alarms.log(3, "D1001", "D1001C01");
        bar.onHidePromote(424242);
        QCOMPARE(bar.rollingFrame()->lines().size(), 2);
        bar.onHidePromote(a);
        QVERIFY(bar.rollingFrame()->lines().isEmpty());
        QVERIFY(!bar.notices().contains(a));
        QVERIFY(bar.notices().contains(b));
    }

    void clickMarksReadOnce()
    {
        CNoticeBar bar;
        CLogInfoDlg dlg;
        connect(&dlg, SIGNAL(hidePromote(int)), &bar, SLOT(onHidePromote(int)));
        QSignalSpy hide(&dlg, SIGNAL(hidePromote(int)));
        const int first = m_alarms.log(3, "D1001", "D1001C01");
        m_alarms.log(3, "D1001", "D1001C03");
        QCOMPARE(dlg.table()->rowCount(), 2);
        // The older entry is the lower row.
        dlg.onCellClicked(1, 2);
        QCOMPARE(ids(hide), QList<int>{first});
        QVERIFY(CGlobalRegistry::instance()->findLogRecord(first)->read);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(dlg.table()->item(1, c)->foreground().color(), QColor(Qt::black));
        QCOMPARE(bar.rollingFrame()->lines().size(), 1);
        dlg.onCellClicked(1, 0);
        dlg.onCellClicked(7, 0);
        QCOMPARE(hide.count(), 1);
        dlg.onChangePage(0);
        QCOMPARE(dlg.table()->item(1, 1)->foreground().color(), QColor(Qt::black));
        QCOMPARE(dlg.table()->item(0, 1)->foreground().color(), QColor(Qt::red));
    }

    void trimming_data()
    {
        QTest::addColumn<bool>("alarms");
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<int>>("readAt");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("promoted");
        QList<int> scattered;
        for (int i = 3; i < 500; i += 5)
            scattered << i;
        QList<int> half;
        for (int i = 0; i < 600; i += 2)
            half << i;
        QTest::newRow("499 alarms") << true << 499 << QList<int>{} << 499 << 0;
        QTest::newRow("500 unread alarms") << true << 500 << QList<int>{} << 250 << 250;
        QTest::newRow("500 unread notices") << false << 500 << QList<int>{} << 250 << 0;
        QTest::newRow("100 of 500 read") << true << 500 << scattered << 250 << 150;
        QTest::newRow("300 of 600 read") << true << 600 << half << 350 << 0;
    }
    void trimming()
    {
        QFETCH(bool, alarms);
        QFETCH(int, total);
        QFETCH(QList<int>, readAt);
        QFETCH(int, remaining);
        QFETCH(int, promoted);
        CLogInfoDlg dlg;
        QSignalSpy hide(&dlg, SIGNAL(hidePromote(int)));
        QList<int> unread;
        fillThenTrim(dlg, [&] {
            for (int i = 0; i < total; ++i) {
                const bool read = readAt.contains(i);
                int id;
                if (alarms) {
                    id = m_alarms.log(3, "D1001", "D1001C01", QTime(14, 5, 9), 1, 0, read);
                } else {
                    id = AlarmSource::sysRecord(read);
                    emit CClient::instance()->sysLog(id, QString::number(i));
                }
                if (!read)
                    unread << id;
            }
        });
        QCOMPARE(alarms ? dlg.alarmCount() : dlg.sysCount(), remaining);
        // The oldest unread entries leave first, each with its notice.
        QCOMPARE(ids(hide), unread.mid(0, promoted));
    }

    void workerWaitsForTheListLock()
    {
        CLogInfoDlg dlg;
        dlg.worker()->setTask(nullptr, nullptr);
        for (int i = 0; i < 500; ++i)
            m_alarms.log(2, "D1001", "D1001C01");
        QVERIFY(dlg.worker()->wait(5000));
        dlg.worker()->setTask(&CLogInfoDlg::trimTask, &dlg);
        dlg.alarmListMutex()->lock();
        dlg.worker()->start();
        QTest::qWait(50);
        QVERIFY(dlg.isTrimming());
        dlg.alarmListMutex()->unlock();
        QVERIFY(dlg.worker()->wait(5000));
        QCOMPARE(dlg.alarmCount(), 250);
    }

    // A full run: the 500th alarm starts the worker, the lines of trimmed entries leave the
    // bar and only then do the records go back to the pool.
    void appendsStartTheWorker()
    {
        CNoticeBar bar;
        CLogInfoDlg dlg;
        connect(&dlg, SIGNAL(hidePromote(int)), &bar, SLOT(onHidePromote(int)));
        QList<int> logged;
        for (int i = 0; i < 499; ++i)
            logged << m_alarms.log(3, "D1001", "D1001C01", QTime(0, 0).addSecs(i));
        QVERIFY(!dlg.isTrimming());
        QCOMPARE(dlg.alarmCount(), 499);
        logged << m_alarms.log(3, "D1001", "D1001C01", QTime(0, 0).addSecs(499));
        QTRY_COMPARE(dlg.alarmCount(), 250);
        QTRY_COMPARE(bar.notices().size(), 250);
        QCOMPARE(bar.rollingFrame()->lines().size(), 250);
        QVERIFY(!bar.notices().contains(logged.first()));
        QVERIFY(bar.notices().contains(logged.last()));
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(logged.first()));
        QCOMPARE(dlg.table()->rowCount(), 500);
    }

    // A trimmed entry's id comes back for a newer alarm: the old row must not mark it.
    void trimmedRowsDoNotTouchReusedIds()
    {
        CLogInfoDlg dlg;
        QSignalSpy hide(&dlg, SIGNAL(hidePromote(int)));
        QList<int> logged;
        fillThenTrim(dlg, [&] {
            for (int i = 0; i < 500; ++i)
                logged << m_alarms.log(3, "D1001", "D1001C01");
        });
        hide.clear();
        const int oldest = logged.first();
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(oldest));
        // The oldest row is the bottom one; it no longer answers.
        const int bottom = dlg.table()->rowCount() - 1;
        QCOMPARE(dlg.table()->item(bottom, 0)->data(CLogInfoDlg::IdRole).toInt(), oldest);
        QVERIFY(!(dlg.table()->item(bottom, 0)->flags() & Qt::ItemIsEnabled));
        // Take released records until the oldest id is reused.
        int reused = 0;
        for (int i = 0; i < 300 && reused != oldest; ++i)
            reused = m_alarms.log(2, "D1002", "D1002C01");
        QCOMPARE(reused, oldest);
        dlg.onCellClicked(bottom, 1);
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(oldest)->read);
        QCOMPARE(hide.count(), 0);
    }
};

QTEST_MAIN(TestNoticeLog)
#include "tst_noticelog.moc"
