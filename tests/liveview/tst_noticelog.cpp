// The notice bar and the log window on the registry's log pool, fed by the real alarm manager:
// lines and descriptions of the records it logs, categories, marking read, trimming on the worker under each list's lock, and rows
// of trimmed entries that must not touch a newer entry under a reused id.
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "alarmoutputs.h"
#include "calarmmanager.h"
#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "cloginfodlg.h"
#include "skincolors.h"
#include "cmythread.h"
#include "cdisplaybox.h"
#include "cnoticebar.h"
#include "clock.h"
#include "corsett_control.h"
#include "crollingframe.h"
#include "helper_livefixture.h"
#include "helper_silentsounds.h"
#include "cinitlanguage.h"
#include "savedfile.h"
#include "shippedskin.h"

// The real alarm manager (made with the facade, registered as "AlarmManager") makes the alarm
// records: the documents are armed for the alarm, the alarm arrives, and the record it logs is
// what the bar and the window are given.
class Alarms
{
public:
    static CAlarmManager *manager()
    {
        return qobject_cast<CAlarmManager *>(CGlobalRegistry::findObject(QStringLiteral("AlarmManager")));
    }

    // Arms the device's channel (or alarm input, type 2) for the type in the day period.
    static void arm(int type, const QString &device, int channel)
    {
        CClient *client = CClient::instance();
        const int stored = type == 11 ? 19 : type;
        if (AlarmNoticeItem *notice = client->appliedAlarmGlobal()->notices()->Find(uint8_t(stored)))
            notice->SetView(1);
        AlarmPeriodItem *day = client->appliedAlarmGlobal()->period(0);
        day->beginHour = 0;
        day->beginMinute = 0;
        day->endHour = 23;
        day->endMinute = 59;
        DeviceAlarmEnable *record = client->appliedAlarmEnable()->AddDevice(device.toLocal8Bit().constData());
        ChannelAlarmEnable *e = record->GetChannel(uint8_t(channel));
        switch (stored) {
        case 1: e->SetLost(1), e->SetLostTime(0); break;
        case 2: record->SetOutside(uint8_t(channel), 1), record->SetExTime(uint8_t(channel), 0); break;
        case 3: e->SetMotion(1), e->SetMotionTime(0); break;
        case 4: e->SetCover(1), e->SetCoverTime(0); break;
        case 7: e->SetAnylize(1), e->SetAlizeTime(0); break;
        case 19: e->SetHuman(1), e->SetHumanTime(0); break;
        default: break;
        }
    }

    // The alarm handed straight to the manager; the id of the record it logged, 0 when none.
    static int raise(int type, const QString &device, int channel, const QTime &time = QTime(14, 5, 9),
                     int state = 1)
    {
        arm(type, device, channel);
        setTime(time);
        QSignalSpy logs(manager(), &CAlarmManager::alarmLog);
        manager()->onAlarmEmited(enum_P_Client_AlarmMsg(type), device, channel, state, 0);
        return logs.isEmpty() ? 0 : logs.first().first().toInt();
    }

    // A motion alarm of D1001's first channel, marked read when asked.
    static int motion(const QTime &time = QTime(14, 5, 9), bool read = false)
    {
        const int id = raise(3, QStringLiteral("D1001"), 0, time);
        if (read && id)
            CGlobalRegistry::instance()->findLogRecord(id)->read = true;
        return id;
    }

    // Types that the manager never logs (its notice gate stops them) are filled here.
    static int unlogged(int type, const QString &device, int subKind, int number)
    {
        AlarmLogRecord *r = CGlobalRegistry::instance()->newLogRecord();
        r->clear();
        r->type = type;
        r->deviceId = device;
        r->subKind = quint8(subKind);
        r->number = number;
        r->time = QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9));
        return r->id;
    }

    static int sysRecord(bool read = false)
    {
        AlarmLogRecord *r = CGlobalRegistry::instance()->newLogRecord();
        r->clear();
        r->type = -1;
        r->read = read;
        r->time = QDateTime(QDate(2026, 3, 4), QTime(8, 0, 1));
        return r->id;
    }

    // The manager's clock reads this time of 2026-03-04 (nullptr: the system clock again).
    static void setTime(const QTime &time)
    {
        static std::unique_ptr<platform::ManualClock> clock;
        std::unique_ptr<platform::ManualClock> next;
        if (time.isValid())
            next.reset(new platform::ManualClock(QDateTime(QDate(2026, 3, 4), time)));
        platform::setClock(next.get());
        clock = std::move(next);
    }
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
    SilentSounds m_sounds;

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

    // The line of the bar and the row of the window for one record, in the record's category.
    static void checkShown(CNoticeBar &bar, CLogInfoDlg &dlg, int id, const QString &line, int category,
                           const QString &description)
    {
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
        QCOMPARE(dlg.table()->item(0, 2)->foreground().color(), skinVariableColor("$mark", Qt::red));
    }

private slots:
    void initTestCase()
    {
        CClientPrivate::setAlarmManagerMaker(CAlarmManager::make);
        AlarmSoundPlayer::setInstance(&m_sounds);
        QVERIFY(m_fixture.setUp());
        CClient::instance()->updateDeviceInfo();
        QVERIFY(Alarms::manager());
        FenceEntry fence;
        fence.value1 = 7;
        fence.name = QStringLiteral("Yard");
        fence.points = QStringList{"1,1", "2,2", "3,1"};
        QVERIFY(CClient::instance()->modifyFence(fence) >= 0);
    }
    void cleanupTestCase()
    {
        m_fixture.tearDown();
        Alarms::setTime(QTime());
        AlarmSoundPlayer::setInstance(nullptr);
        CClientPrivate::setAlarmManagerMaker(nullptr);
    }

    // Alarms raised through the stand-in's control interface reach the real manager on the
    // SDK's thread; the bar and the window name the demo's device and channel or alarm input.
    void alarmLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("description");
        QTest::newRow("motion, multi-channel") << 3 << "D1001" << 0 << 1
            << "[Log.Dynamic Detect] 14:05:09 Device[Bus 101_Front]" << 0
            << "Log.DeviceBus 101_Front Log.Dynamic Detect";
        QTest::newRow("motion, single channel") << 3 << "D1004" << 0 << 1
            << "[Log.Dynamic Detect] 14:05:09 IPC:[Depot gate camera]" << 0
            << "IPC:Depot gate camera Log.Dynamic Detect";
        QTest::newRow("outer alarm: the input") << 2 << "D2004" << 1 << 1
            << "[Log.OutAlarm] 14:05:09 Device[Truck 204_Panic button]" << 1
            << "Log.DeviceTruck 204_Panic button Log.OutAlarm";
        QTest::newRow("video lost") << 1 << "D1001" << 1 << 1
            << "[Log.VideoLose] 14:05:09 Device[Bus 101_Door]" << 2 << "Log.DeviceBus 101_Door Log.VideoLose";
        QTest::newRow("video cover") << 4 << "D1003" << 3 << 1
            << "[Log.VideoCover] 14:05:09 Device[Bus 103_Rear]" << 3 << "Log.DeviceBus 103_Rear Log.VideoCover";
        QTest::newRow("video analysis") << 7 << "D2004" << 4 << 1
            << "[Log.Analyze] 14:05:09 Device[Truck 204_Rear (IP)]" << 3
            << "Log.DeviceTruck 204_Rear (IP) Log.Analyze";
        QTest::newRow("human, code 11 stored as 19") << 11 << "D1001" << 0 << 1
            << "[Log.Human Detect] 14:05:09 Device[Bus 101_Front]" << 6
            << "Log.DeviceBus 101_Front Log.Human Detect";
        QTest::newRow("overspeed ending") << 8 << "D1001" << 2 << 0
            << "[Log.Overspeed] 14:05:09 Device[Bus 101_D100103]" << 3 << "Log.DeviceBus 101_D100103 Log.Overspeed";
    }
    void alarmLines()
    {
        QFETCH(int, type);
        QFETCH(QString, device);
        QFETCH(int, channel);
        QFETCH(int, state);
        QFETCH(QString, line);
        QFETCH(int, category);
        QFETCH(QString, description);
        CNoticeBar bar;
        CLogInfoDlg dlg;
        Alarms::arm(type, device, channel);
        Alarms::setTime(QTime(14, 5, 9));
        QSignalSpy logs(Alarms::manager(), &CAlarmManager::alarmLog);
        CorsettControl::pushAlarm(type, device, channel, state, 0);
        QTRY_COMPARE(logs.count(), 1);
        checkShown(bar, dlg, logs.first().first().toInt(), line, category, description);
    }

    // With the shipped language files, an alarm of one channel names its one device in the
    // screen's language.
    void alarmLineInShippedLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("source");
        QTest::newRow("English") << "English" << "Device[Bus 101_Front]";
        QTest::newRow("Chinese") << QString::fromUtf8("简体中文") << QString::fromUtf8("设备[Bus 101_Front]");
    }
    void alarmLineInShippedLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, source);
        QTemporaryDir dir;
        QVERIFY(clienttest::initLanguageFolder(dir.path(), language));
        CNoticeBar bar;
        Alarms::arm(3, "D1001", 0);
        Alarms::setTime(QTime(14, 5, 9));
        QSignalSpy logs(Alarms::manager(), &CAlarmManager::alarmLog);
        CorsettControl::pushAlarm(3, "D1001", 0, 1, 0);
        QTRY_COMPARE(logs.count(), 1);
        const QString type = CInitLanguage::instance()->translate(QStringLiteral("Log.Dynamic Detect"));
        CInitLanguage::release(); // the other cases read the keys themselves
        QCOMPARE(bar.rollingFrame()->lines(), QStringList{QStringLiteral("[%1] 14:05:09 %2").arg(type, source)});
    }

    // Records of the types that the manager never logs still have their lines.
    void unloggedTypeLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("subKind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("description");
        QTest::newRow("disk full, unknown device") << 5 << "DX9" << 1 << "[Log.DiskFull] 14:05:09 Device[DX9_]" << 3
            << "Log.DeviceDX9_ Log.DiskFull";
        QTest::newRow("unnamed type") << 9 << "D1001" << 1 << "[Log.OtherAlarm] 14:05:09 Device[Bus 101_]" << -1
            << QString();
        QTest::newRow("fence exit") << 10 << "D1001" << 2 << "[Log.OtherAlarm]Bus 101 exit the fence[Yard]" << 5
            << "Bus 101 exit the fence[Yard]";
        QTest::newRow("fence, odd kind") << 10 << "D1001" << 7 << "[Log.OtherAlarm]Bus 101 7[Yard]" << 5
            << "Bus 101 [Yard]";
    }
    void unloggedTypeLines()
    {
        QFETCH(int, type);
        QFETCH(QString, device);
        QFETCH(int, subKind);
        QFETCH(QString, line);
        QFETCH(int, category);
        QFETCH(QString, description);
        CNoticeBar bar;
        CLogInfoDlg dlg;
        const int id = Alarms::unlogged(type, device, subKind, 7);
        bar.onAlarmLog(id);
        dlg.onAlarmLog(id);
        checkShown(bar, dlg, id, line, category, description);
    }

    void systemLines()
    {
        CNoticeBar bar;
        CLogInfoDlg dlg;
        const int alarm = Alarms::motion();
        emit CClient::instance()->sysLog(alarm, "not a notice");
        const int id = Alarms::sysRecord();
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
        Alarms::raise(3, "D1001", 1);
        QCOMPARE(dlg.table()->rowCount(), 1);
        dlg.categoryButton(0)->click();
        QCOMPARE(dlg.table()->rowCount(), 2);
        QCOMPARE(dlg.table()->item(0, 0)->text(), QStringLiteral("2"));
    }

    // Two entries whose lines are equal (one channel's motion alarms in one second) keep a line
    // each: reading one in the log window takes only its own line.
    void equalLinesLeaveOneByOne()
    {
        CNoticeBar bar;
        CLogInfoDlg dlg;
        connect(&dlg, SIGNAL(hidePromote(int)), &bar, SLOT(onHidePromote(int)));
        const int a = Alarms::motion();
        const int b = Alarms::motion();
        const QString line = bar.notices().value(a);
        QCOMPARE(bar.notices().value(b), line);
        QCOMPARE(bar.rollingFrame()->lines(), QStringList({line, line}));
        bar.onHidePromote(424242);
        QCOMPARE(bar.rollingFrame()->lines().size(), 2);
        // The older entry is the lower row.
        dlg.onCellClicked(1, 2);
        QCOMPARE(bar.rollingFrame()->lines(), QStringList{line});
        QVERIFY(!bar.notices().contains(a));
        QVERIFY(bar.notices().contains(b));
        bar.onHidePromote(a);
        QCOMPARE(bar.rollingFrame()->lines(), QStringList{line});
        dlg.onCellClicked(0, 2);
        QVERIFY(bar.rollingFrame()->lines().isEmpty());
        QVERIFY(bar.notices().isEmpty());
    }

    // The map display box has no log window: its bar keeps a bounded number of lines, and
    // beyond them the oldest read entries leave first, then the oldest.
    void mapBarKeepsBoundedLines()
    {
        CDisplayBox map(nullptr, true);
        CNoticeBar *bar = map.noticeBar();
        const int limit = bar->lineLimit();
        QVERIFY(limit >= 100);
        QList<int> logged;
        for (int i = 0; i < limit; ++i)
            logged << Alarms::motion(QTime(1, 0).addSecs(i));
        QCOMPARE(bar->rollingFrame()->lines().size(), limit);
        // Two entries in the middle are read in the live page's log window; the record of one
        // went back to the pool, and its id comes back for the next alarm.
        CGlobalRegistry::instance()->findLogRecord(logged.at(10))->read = true;
        CGlobalRegistry::instance()->markLogRead(logged.at(20));
        const QString tenth = bar->notices().value(logged.at(10));
        const QString first = bar->notices().value(logged.first());
        for (int i = 0; i < 3; ++i)
            logged << Alarms::motion(QTime(2, 0).addSecs(i));
        QCOMPARE(bar->rollingFrame()->lines().size(), limit);
        QCOMPARE(bar->notices().size(), limit);
        QVERIFY(!bar->rollingFrame()->lines().contains(tenth));
        QVERIFY(!bar->rollingFrame()->lines().contains(first));
        QVERIFY(bar->notices().contains(logged.at(1)));
        QCOMPARE(bar->rollingFrame()->lines().first(), bar->notices().value(logged.at(1)));
        QCOMPARE(bar->rollingFrame()->lines().last(), bar->notices().value(logged.last()));
    }

    void clickMarksReadOnce()
    {
        CNoticeBar bar;
        CLogInfoDlg dlg;
        connect(&dlg, SIGNAL(hidePromote(int)), &bar, SLOT(onHidePromote(int)));
        QSignalSpy hide(&dlg, SIGNAL(hidePromote(int)));
        const int first = Alarms::motion();
        Alarms::raise(3, "D1001", 2);
        QCOMPARE(dlg.table()->rowCount(), 2);
        // The older entry is the lower row.
        dlg.onCellClicked(1, 2);
        QCOMPARE(ids(hide), QList<int>{first});
        QVERIFY(CGlobalRegistry::instance()->findLogRecord(first)->read);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(dlg.table()->item(1, c)->foreground().color(), skinVariableColor("#Text", Qt::black));
        QCOMPARE(bar.rollingFrame()->lines().size(), 1);
        dlg.onCellClicked(1, 0);
        dlg.onCellClicked(7, 0);
        QCOMPARE(hide.count(), 1);
        dlg.onChangePage(0);
        QCOMPARE(dlg.table()->item(1, 1)->foreground().color(), skinVariableColor("#Text", Qt::black));
        QCOMPARE(dlg.table()->item(0, 1)->foreground().color(), skinVariableColor("$mark", Qt::red));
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
                    id = Alarms::motion(QTime(14, 5, 9), read);
                } else {
                    id = Alarms::sysRecord(read);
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
            Alarms::raise(2, "D1001", 0);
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
            logged << Alarms::motion(QTime(1, 0).addSecs(i));
        QVERIFY(!dlg.isTrimming());
        QCOMPARE(dlg.alarmCount(), 499);
        logged << Alarms::motion(QTime(1, 0).addSecs(499));
        QTRY_COMPARE(dlg.alarmCount(), 250);
        QTRY_COMPARE(bar.notices().size(), 250);
        QCOMPARE(bar.rollingFrame()->lines().size(), 250);
        QVERIFY(!bar.notices().contains(logged.first()));
        QVERIFY(bar.notices().contains(logged.last()));
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(logged.first()));
        // The table holds the rows of the list, newest on top, numbered as a refill numbers them.
        QCOMPARE(dlg.table()->rowCount(), 250);
        for (int row = 0; row < 250; ++row) {
            QCOMPARE(dlg.table()->item(row, 0)->data(CLogInfoDlg::IdRole).toInt(), logged.at(499 - row));
            QCOMPARE(dlg.table()->item(row, 0)->text(), QString::number(250 - row));
        }
        logged << Alarms::motion(QTime(2, 0));
        QCOMPARE(dlg.table()->rowCount(), 251);
        QCOMPARE(dlg.table()->item(0, 0)->text(), QStringLiteral("251"));
    }

    // Alarms of the shown category, and of another one, for a long run: through every trim the
    // table holds the rows a refill would show, and no more.
    void tableFollowsTheListThroughTrims()
    {
        CLogInfoDlg dlg;
        auto shownIds = [&dlg] {
            QList<int> out;
            for (int row = 0; row < dlg.table()->rowCount(); ++row)
                out << dlg.table()->item(row, 0)->data(CLogInfoDlg::IdRole).toInt();
            return out;
        };
        for (int i = 0; i < 1200; ++i) {
            if (i % 5 == 4)
                Alarms::raise(2, "D1001", 0);
            else
                Alarms::motion(QTime(1, 0).addSecs(i), i % 7 == 0);
            if (dlg.isTrimming()) {
                QVERIFY(dlg.worker()->wait(5000));
                QCoreApplication::processEvents();
            }
        }
        QVERIFY(dlg.worker()->wait(5000));
        QCoreApplication::processEvents();
        const QList<int> before = shownIds();
        QVERIFY(before.size() < CLogInfoDlg::TrimAt);
        QCOMPARE(dlg.table()->item(0, 0)->text(), QString::number(before.size()));
        dlg.onChangePage(0);
        QCOMPARE(shownIds(), before);
    }

    // A trimmed entry's row answers no click while the trim's report is on its way, and goes
    // with it; the entry's id, reused for a newer alarm, is then on no row of the old one.
    void trimmedEntriesLeaveTheirRows()
    {
        CLogInfoDlg dlg;
        QSignalSpy hide(&dlg, SIGNAL(hidePromote(int)));
        QList<int> logged;
        dlg.worker()->setTask(nullptr, nullptr);
        for (int i = 0; i < 500; ++i)
            logged << Alarms::motion();
        QVERIFY(dlg.worker()->wait(5000));
        dlg.worker()->setTask(&CLogInfoDlg::trimTask, &dlg);
        dlg.worker()->start();
        QVERIFY(dlg.worker()->wait(5000));
        // Trimmed, not yet reported: the oldest row is still there and marks nothing.
        const int oldest = logged.first();
        const int bottom = dlg.table()->rowCount() - 1;
        QCOMPARE(dlg.table()->item(bottom, 0)->data(CLogInfoDlg::IdRole).toInt(), oldest);
        dlg.onCellClicked(bottom, 1);
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(oldest)->read);
        QCOMPARE(hide.count(), 0);

        QCoreApplication::processEvents();
        hide.clear();
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(oldest));
        QCOMPARE(dlg.table()->rowCount(), 250);
        // Take released records until the oldest id is reused.
        int reused = 0;
        for (int i = 0; i < 300 && reused != oldest; ++i)
            reused = Alarms::raise(2, "D1002", 0);
        QCOMPARE(reused, oldest);
        for (int row = 0; row < dlg.table()->rowCount(); ++row)
            QVERIFY(dlg.table()->item(row, 0)->data(CLogInfoDlg::IdRole).toInt() != oldest);
        // The bottom row is now the oldest entry kept, and a click marks that one.
        dlg.onCellClicked(dlg.table()->rowCount() - 1, 1);
        QVERIFY(!CGlobalRegistry::instance()->findLogRecord(oldest)->read);
        QCOMPARE(ids(hide), QList<int>{logged.at(250)});
    }

    // Every file that fails to write is told on the bar, and the bar keeps the newest of those
    // lines only, beside the lines of its entries.
    void writeFailureLinesAreBounded()
    {
        CNoticeBar bar;
        const int alarm = Alarms::motion();
        const QString alarmLine = bar.notices().value(alarm);
        QStringList texts;
        for (int i = 0; i < CNoticeBar::kWriteFailureLines + 5; ++i) {
            const QString path = QDir::temp().absoluteFilePath(
                QStringLiteral("noticebar-%1-%2.ini").arg(QCoreApplication::applicationPid()).arg(i));
            WriteFailures::report(path);
            texts << SavedFile::failureText(path);
        }
        QStringList failures = bar.rollingFrame()->lines();
        QCOMPARE(failures.count(alarmLine), 1);
        failures.removeAll(alarmLine);
        QCOMPARE(failures.size(), int(CNoticeBar::kWriteFailureLines));
        for (int i = 0; i < texts.size(); ++i) {
            const bool kept = i >= 5;
            QCOMPARE(failures.filter(texts.at(i)).size(), kept ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestNoticeLog)
#include "tst_noticelog.moc"
