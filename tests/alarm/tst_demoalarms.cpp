// The demo server's scheduled alarms on its own alarm documents, day and night: with the
// linkage video setting on, the motion alarm opens its linked camera in the linkage window,
// moves it to its preset and closes it after its stay; the external alarm is logged and its
// serial output starts (bytes read at the far end of a pseudo-terminal pair).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>

#include "calarmlinkvideodlg.h"
#include "calarmmanager.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cnode.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "cvideownd.h"
#include "helper_alarmfixture.h"

namespace {

// One alarm start taken from the demo schedule: the device id and channel number exactly as the
// schedule file gives them, passed straight on to the manager's onAlarmEmited.
struct ScheduledAlarm
{
    QString device;
    int channel;
};

// The alarm starts of one type that the demo schedule plays.
QList<ScheduledAlarm> scheduledStarts(int type)
{
    // The schedule is read again on every call; a file that does not open gives an empty list,
    // which each test rejects with its isEmpty check.
    QFile f(clienttest::sourceDir("/resources/app/demo-server/schedule.json"));
    QList<ScheduledAlarm> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Events are kept in file order only when "event" is "alarm", "type" matches and "state" is 1;
    // a document that does not parse yields no events array and so an empty list.
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value("events").toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value("event").toString() == "alarm" && e.value("type").toInt() == type && e.value("state").toInt() == 1)
            out << ScheduledAlarm{e.value("device").toString(), e.value("channel").toInt()};
    }
    return out;
}

// Camera ids of live (non-playback) streams whose window handle is one of the grid's windows, in
// the grid's window order; a window bound to two streams adds both.
QStringList streamingCameras(CVideoWnd *grid)
{
    QStringList out;
    for (int i = 0; i < grid->GetWndCount(); ++i) {
        const quintptr hWnd = quintptr(grid->GetWndHandle(i));
        for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
            if (!s.playback && s.window == hWnd)
                out << s.channelId;
    }
    return out;
}

} // namespace

class TestDemoAlarms : public QObject
{
    Q_OBJECT

private:
    AlarmFixture m_fixture;
    // Owns the clock set by setTime; cleanup and cleanupTestCase give the fixture's clock back to
    // the platform.
    QScopedPointer<platform::ManualClock> m_clock;

    void setTime(const QTime &time)
    {
        // Every test time falls on the same day, so the day and night rows differ only in the
        // hour.
        platform::ManualClock *next = new platform::ManualClock(QDateTime(QDate(2026, 3, 2), time));
        platform::setClock(next);
        // The new clock is made current before reset deletes the old one, so the clock being
        // deleted is no longer the one set.
        m_clock.reset(next);
    }

private slots:
    void initTestCase()
    {
        // Registers the type under the name "void*", so signals carrying a void* can be queued and
        // spied on.
        qRegisterMetaType<void *>("void*");
        QVERIFY(m_fixture.setUp());
    }
    void cleanupTestCase()
    {
        platform::setClock(m_fixture.clock);
        m_fixture.tearDown();
    }

    void init()
    {
        // The alarm documents are loaded again before each test function; the test stops at once
        // if D1001 is not among the enabled devices.
        CClient::instance()->loadAlarmConfigs(); // the demo server's documents
        QVERIFY(CClient::instance()->alarmEnable()->FindDevice("D1001"));
        CorsettControl::clearCalls();
    }
    void cleanup()
    {
        // Videos are closed, the queues of alarm windows 0 to 8 emptied and the fixture's clock
        // restored, so each row starts with nothing shown or queued.
        CClient::instance()->onCloseVideoAll();
        for (int i = 0; i < 9; ++i)
            if (CPlayWndInfo *r = CGlobalRegistry::instance()->getAlarmWndInfo(i))
                r->m_listAlarmQueue.clear();
        platform::setClock(m_fixture.clock);
    }

    void motionShowsItsLinkedCamera_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("stay");
        // Both rows expect the same camera and a stay of 15 seconds; only the preset differs, 2 by
        // day and 3 by night.
        QTest::newRow("day") << QTime(14, 10) << "D1001C01" << 2 << 15;
        QTest::newRow("night") << QTime(23, 40) << "D1001C01" << 3 << 15;
    }

    void motionShowsItsLinkedCamera()
    {
        QFETCH(QTime, at);
        QFETCH(QString, camera);
        QFETCH(int, preset);
        QFETCH(int, stay);
        const QList<ScheduledAlarm> motions = scheduledStarts(3);
        QVERIFY(!motions.isEmpty());
        setTime(at);
        CClient::instance()->localSettings().AlarmVideo = true;
        CAlarmManager manager;
        CAlarmLinkVideoDlg dlg; // built after the manager, as in the program
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        for (const ScheduledAlarm &a : motions)
            manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), a.device, a.channel, 1, 0);
        // Every scheduled motion start is sent, but only the channel armed at the row's hour is
        // logged.
        QCOMPARE(logs.count(), 1); // one channel is armed by day, another by night
        dlg.onTick();
        QVERIFY(dlg.isVisible());
        QCOMPARE(streamingCameras(dlg.grid()), QStringList{camera});
        QStringList presets;
        for (const CorsettControl::Call &c : CorsettControl::calls("P_Client_PtzControl"))
            presets << c.args.mid(0, 3).join(':');
        // Exactly one PTZ call is expected, its first three arguments joined with colons, e.g.
        // "D1001C01:14:2" for the day row.
        QCOMPARE(presets, QStringList{QString("%1:14:%2").arg(camera).arg(preset)});

        // At exactly the stay (15 s) the camera still streams; one more second (16 s) and the next
        // tick has closed it.
        m_clock->advance(qint64(stay) * 1000);
        dlg.onTick();
        QCOMPARE(streamingCameras(dlg.grid()), QStringList{camera});
        m_clock->advance(1000);
        dlg.onTick();
        QVERIFY(streamingCameras(dlg.grid()).isEmpty());
        // The setting is shared across rows and tests, so it is switched back off here.
        CClient::instance()->localSettings().AlarmVideo = false;
        dlg.hide();
    }

    void externalAlarmIsLoggedAndStartsTheSerialOutput_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::newRow("day") << QTime(9, 30);
        QTest::newRow("night") << QTime(2, 15);
    }

    void externalAlarmIsLoggedAndStartsTheSerialOutput()
    {
        QFETCH(QTime, at);
        if (QStandardPaths::findExecutable("socat").isEmpty())
            QSKIP("socat is not installed (scripts/install-deps)");
        QTemporaryDir ptys;
        const QString nearEnd = ptys.path() + "/ttyNear";
        const QString farEnd = ptys.path() + "/ttyFar";
        QProcess socat;
        // Each end is a pseudo-terminal linked under the temporary directory; bytes written to
        // nearEnd are read at farEnd.
        socat.start("socat", {"pty,raw,echo=0,link=" + nearEnd, "pty,raw,echo=0,link=" + farEnd});
        QVERIFY(socat.waitForStarted());
        QTRY_VERIFY(QFile::exists(nearEnd) && QFile::exists(farEnd));
        // The near end is the only port the enumerator lists, and the output points at it: start
        // code AA 55, end code 0F, sent once.
        m_fixture.ports.ports = QStringList{nearEnd};
        m_fixture.writeConfig({{"ComEnable", "true"}, {"Com", nearEnd}, {"StartCode", "0xAA,0x55"},
                               {"EndCode", "0x0F"}, {"SendTimes", 1}, {"SendInterval", 1}});

        const QList<ScheduledAlarm> inputs = scheduledStarts(2);
        QVERIFY(!inputs.isEmpty());
        setTime(at);
        {
            QSerialPort far(farEnd);
            QVERIFY(far.open(QIODevice::ReadOnly));
            CAlarmManager manager;
            QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
            for (const ScheduledAlarm &a : inputs)
                manager.onAlarmEmited(enum_P_Client_AlarmMsg(2), a.device, a.channel, 1, 0);
            QCOMPARE(logs.count(), 1);
            // The log signal's first argument is the record id looked up in the registry.
            const AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(logs[0][0].toInt());
            QVERIFY(r);
            QCOMPARE(r->type, 2);
            // The record must name the alarm input of its device with the record's number, matched
            // by channel id.
            CChannel *input = CDeviceManager::getDevice(r->deviceId)->getChannel(r->number, KindAlarmInput);
            QVERIFY(input);
            QCOMPARE(r->channelId, input->id());

            QVERIFY(manager.serialRunning());
            manager.serialTick();
            QByteArray got;
            // Reads until both start-code bytes have come, each wait allowing up to 2 seconds.
            while (got.size() < 2 && far.waitForReadyRead(2000))
                got += far.readAll();
            QCOMPARE(got, QByteArray::fromHex("aa55"));
        }
        // The far port is already closed at the end of the block; the output is switched off
        // before socat is ended.
        m_fixture.writeConfig({{"ComEnable", "false"}});
        socat.terminate();
        socat.waitForFinished(3000);
    }
};

QTEST_MAIN(TestDemoAlarms)
#include "tst_demoalarms.moc"
