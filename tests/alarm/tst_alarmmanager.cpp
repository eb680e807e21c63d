// The run-time alarm handler against fixture documents, the demo organisation and a manual
// clock: which alarms are filtered out where, and what each one that passes causes.
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextCodec>

#include <QtEndian>

#include "calarmmanager.h"
#include "cclient.h"
#include "cinisettings.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cnode.h"
#include "corsett.h"
#include "corsett_control.h"
#include "helper_alarmfixture.h"

// Port enumerator installed for the whole run. Its one port name differs from the COM7 that the
// config names, so the only sign that an alarm reached the serial output is that availablePorts
// was called; alarmRoad compares asked > 0 with its serial column.
class CountingPorts : public AlarmPortEnumerator
{
public:
    QStringList availablePorts() const override
    {
        // asked is mutable so the const override can count. init resets it to zero, so the count
        // covers a single test row.
        ++asked;
        return {QStringLiteral("no-such-port")};
    }
    mutable int asked = 0;
};

namespace {

// Gives the id of the device's alarm input at that number, or an empty string when the device or
// the input is unknown. The data tables write such inputs as "input:..." placeholders because
// their ids are only known at run time.
QString alarmInputId(const QString &deviceId, int number)
{
    CDevice *device = CDeviceManager::getDevice(deviceId);
    CChannel *input = device ? device->getChannel(number, KindAlarmInput) : nullptr;
    return input ? input->id() : QString();
}

// The alarm e-mails composed while it lives (the facade's debug lines; nothing sends them).
class MailCapture
{
public:
    // Empties the list left by an earlier capture and enables debug output for client.core so the
    // facade's lines reach handle. It keeps the previous handler to put back later.
    MailCapture()
    {
        mails().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("client.core.debug=true"));
        m_previous = qInstallMessageHandler(&MailCapture::handle);
    }
    // Puts the previous handler back and clears the filter rules set in the constructor, so later
    // test output is handled as before the capture.
    ~MailCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // A function-local static so the static handler can reach it. It outlives the capture, so
    // alarmRoad can read it after the capture's scope has closed.
    static QStringList &mails()
    {
        static QStringList list;
        return list;
    }

private:
    // Collects messages that start with "alarm e-mail". All other messages are dropped here, not
    // passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.startsWith(QLatin1String("alarm e-mail")))
            mails() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// Empty when the file is a PCM WAV file with sound in it; otherwise what is wrong with it.
QString wavProblem(const QString &path)
{
    // Reads the whole file and walks the RIFF chunks after the 12-byte header. For example, a "fmt
    // " chunk at offset 12 with size 16 moves the walk to offset 12 + 8 + 16 = 36.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return QStringLiteral("not RIFF/WAVE");
    int bits = 0;
    for (int at = 12; at + 8 <= b.size();) {
        const QByteArray tag = b.mid(at, 4);
        // Each chunk starts with an 8-byte header: a 4-byte tag, then the body size as
        // little-endian.
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + at + 4);
        // The loop keeps at + 8 <= b.size(), so the right-hand side is never negative. A size
        // larger than the bytes left stops the walk before the body is read past the end.
        if (size > quint32(b.size() - at - 8))
            return QStringLiteral("chunk %1 runs past the end").arg(QString::fromLatin1(tag));
        const char *body = b.constData() + at + 8;
        if (tag == "fmt ") {
            // The standard PCM fmt body holds at least 16 bytes, with format tag 1 at its start
            // and bits per sample at offset 14.
            if (size < 16 || qFromLittleEndian<quint16>(body) != 1)
                return QStringLiteral("not PCM");
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (tag == "data") {
            // bits stays 0 when no fmt chunk came before the data chunk, so a data chunk is only
            // judged after a 16-bit PCM format.
            if (bits != 16)
                return QStringLiteral("no 16-bit format before the data");
            int loud = 0;
            // The test i + 1 < size skips a trailing odd byte rather than reading half a sample.
            for (quint32 i = 0; i + 1 < size; i += 2)
                loud = qMax(loud, qAbs(int(qFromLittleEndian<qint16>(body + i))));
            // Passes when the peak absolute sample is above 3000 and the data holds at least 22050
            // / 5 = 4410 bytes, that is 2205 samples. A loud data chunk of 4000 bytes still fails
            // as too short.
            return loud > 3000 && size >= 22050 / 5 ? QString() : QStringLiteral("silent or too short");
        }
        // Odd-sized bodies are followed by one pad byte. For example, size 7 moves the walk by 8 +
        // 7 + 1 = 16.
        at += 8 + int(size) + int(size & 1);
    }
    // Reached when the chunks run out without a data chunk, including a file of exactly the
    // 12-byte header.
    return QStringLiteral("no data chunk");
}

} // namespace

class TestAlarmManager : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run. setUp and tearDown bracket all slots, and its clock and sound
    // recorder are what the tests restore and inspect.
    AlarmFixture m_fixture;
    CountingPorts m_ports;

    // A record of an earlier entry, read and back in the pool, so that the next alarm reuses it.
    static void returnStaleRecord()
    {
        // Every field gets a value that no row expects (number 77, subKind 9, "STALE" ids). If the
        // next alarm reuses this record and leaves any field unset, the field checks in alarmRoad
        // and speedReportIsOnlyLogged fail.
        AlarmLogRecord *stale = CGlobalRegistry::instance()->newLogRecord();
        stale->type = 10;
        stale->deviceId = QStringLiteral("STALE");
        stale->channelId = QStringLiteral("STALE01");
        stale->sourceId = QStringLiteral("STALE");
        stale->text = QStringLiteral("STALE");
        stale->subKind = 9;
        stale->number = 77;
        CGlobalRegistry::instance()->markLogRead(stale->id);
    }

private slots:
    void initTestCase()
    {
        // The enumerator is installed before the config that turns serial output on, so any port
        // query made from then on is counted.
        QVERIFY(m_fixture.setUp());
        AlarmPortEnumerator::setInstance(&m_ports);
        m_fixture.writeConfig({{"ComEnable", true}, {"Com", "COM7"}});
    }
    void cleanupTestCase() { m_fixture.tearDown(); }

    // Runs before every test function and every data row. Reloading the documents undoes the
    // period, view and arming edits that the previous row made.
    void init()
    {
        QVERIFY(AlarmFixture::loadDocuments());
        // The human detection flags do not travel in the document.
        ChannelAlarmEnable *entry = CClient::instance()->appliedAlarmEnable()->FindDevice("D1001")->GetChannel(0);
        // The code-11 row of alarmRoad (handled as type 19) depends on these flags on channel 0 of
        // D1001.
        entry->SetHuman(1);
        entry->SetHumanTime(0);
        // Clears what the previous row played and asked, so these counts cover one row.
        m_fixture.sounds.played.clear();
        m_ports.asked = 0;
    }

    void alarmRoad_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("dayPeriod");
        // Expected: map source ("" none: only handled starts and their ends go), log source ("" none), logged type, linked, sound
        // ("" none, "map" the type's sound.ini file, else that file), serial started.
        QTest::addColumn<QString>("mapSource");
        QTest::addColumn<QString>("logSource");
        QTest::addColumn<int>("logType");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("serial");

        // The day period written into period(0) for most rows. Channel 1 rows depend on the
        // fixture's own night period instead (22:00 to 06:00, by the rows below).
        const QString day = "08:00-18:00";
        // The link's sound file (/link/motion.wav) is not there: the type's own sound plays.
        QTest::newRow("motion start: everything, the type's sound for the link's missing file")
            << 3 << "D1001" << 0 << 1 << "12:00" << day << "D1001C01" << "D1001C01" << 3 << true << "map" << true;
        // The map hears an end only after its start (below in mapHearsTheEndsOfItsStarts).
        QTest::newRow("motion end without its start: nothing")
            << 3 << "D1001" << 0 << 0 << "12:00" << day << "" << "" << 0 << false << "" << false;
        QTest::newRow("code 11 is handled as 19; notice flag takes the sound.ini file")
            << 11 << "D1001" << 0 << 1 << "12:00" << day << "D1001C01" << "D1001C01" << 19 << true << "map" << true;
        QTest::newRow("types 5 and 6 stop at the notice gate")
            << 5 << "D1001" << 0 << 1 << "12:00" << day << "" << "" << 0 << false << "" << false;
        QTest::newRow("notice view off") << 4 << "D1001" << 0 << 1 << "12:00" << day << "" << "" << 0 << false << "" << false;
        QTest::newRow("device without AlarmEnable record")
            << 3 << "D1003" << 0 << 1 << "12:00" << day << "" << "" << 0 << false << "" << false;
        QTest::newRow("device gate: unknown device")
            << 3 << "D9999" << 0 << 1 << "12:00" << day << "" << "" << 0 << false << "" << false;
        QTest::newRow("node look-up: no such channel")
            << 3 << "D1001" << 9 << 1 << "12:00" << day << "" << "" << 0 << false << "" << false;
        QTest::newRow("single-channel device: the device id, sound.ini file")
            << 3 << "D1004" << 0 << 1 << "12:00" << day << "D1004" << "D1004" << 3 << true << "map" << true;
        // The placeholder resolves to the id of alarm input 0 of D1001. Here the map, the log text
        // and the mail all use that input id, and no video link follows.
        QTest::newRow("outer alarm: the input's id")
            << 2 << "D1001" << 0 << 1 << "12:00" << day << "input:D1001:0" << "input:D1001:0" << 2 << false << "map" << true;
        QTest::newRow("outer alarm on a disarmed input")
            << 2 << "D1001" << 1 << 1 << "12:00" << day << "" << "" << 0 << false << "" << false;
        // Map, log and serial still happen. Only the sound is left out, and no video link follows.
        QTest::newRow("sound off for the type") << 1 << "D1001" << 0 << 1 << "12:00" << day << "D1001C01" << "D1001C01" << 1
                                                << false << "" << true;
        // A period holds its begin and its end minute: 08:00 to 18:00 admits 08:00:00 to
        // 18:00:59. The device, armed by the alarm page from 08:00:00 on, reports from then.
        QTest::newRow("day begin is inside") << 3 << "D1001" << 0 << 1 << "08:00" << day << "D1001C01" << "D1001C01" << 3
                                             << true << "map" << true;
        // The clock runs 17 seconds into the minute, so 07:59:17 falls before 08:00:00.
        QTest::newRow("day begin - 1 min") << 3 << "D1001" << 0 << 1 << "07:59" << day << "" << "" << 0 << false << ""
                                           << false;
        QTest::newRow("day end is inside") << 3 << "D1001" << 0 << 1 << "18:00" << day << "D1001C01" << "D1001C01" << 3 << true
                                           << "map" << true;
        // 18:01:17 is past the last admitted second, 18:00:59.
        QTest::newRow("day end + 1 min") << 3 << "D1001" << 0 << 1 << "18:01" << day << "" << "" << 0 << false << ""
                                         << false;
        QTest::newRow("night begin is inside") << 3 << "D1001" << 1 << 1 << "22:00" << day << "D1001C02" << "D1001C02" << 3
                                               << true << "map" << true;
        QTest::newRow("night begin - 1 min") << 3 << "D1001" << 1 << 1 << "21:59" << day << "" << "" << 0 << false
                                             << "" << false;
        QTest::newRow("night over midnight") << 3 << "D1001" << 1 << 1 << "23:30" << day << "D1001C02" << "D1001C02" << 3
                                             << true << "map" << true;
        QTest::newRow("night end is inside") << 3 << "D1001" << 1 << 1 << "06:00" << day << "D1001C02" << "D1001C02" << 3
                                             << true << "map" << true;
        QTest::newRow("night end + 1 min") << 3 << "D1001" << 1 << 1 << "06:01" << day << "" << "" << 0 << false << ""
                                           << false;
        // The whole day, as the time edits can set it (to 23:59) and as a document can hold it
        // (to 24:00): midnight's minute is in it.
        QTest::newRow("00:00 to 23:59, midnight") << 3 << "D1001" << 0 << 1 << "00:00" << "00:00-23:59" << "D1001C01"
                                                  << "D1001C01" << 3 << true << "map" << true;
        QTest::newRow("00:00 to 24:00, midnight") << 3 << "D1001" << 0 << 1 << "00:00" << "00:00-24:00" << "D1001C01"
                                                  << "D1001C01" << 3 << true << "map" << true;
        QTest::newRow("period index 7 is not armed") << 7 << "D1001" << 1 << 1 << "12:00" << day << "" << "" << 0
                                                     << false << "" << false;
        // An empty period, not a whole day: 07:30:17 is outside it.
        QTest::newRow("begin equal to end admits nothing") << 3 << "D1001" << 0 << 1 << "07:30" << "07:30-07:30" << ""
                                                           << "" << 0 << false << "" << false;
        // 08:11:17 lies within 08:10:00 to 08:50:59.
        QTest::newRow("short period, inner minute") << 3 << "D1001" << 0 << 1 << "08:11" << "08:10-08:50" << "D1001C01"
                                                    << "D1001C01" << 3 << true << "map" << true;
    }

    // Resolves input placeholders, writes dayPeriod into period(0), and sets the manual clock. It
    // then sends exactly one alarm to a fresh manager while mail is captured, and checks map, log
    // record, mail, link, sound and serial against the row.
    void alarmRoad()
    {
        QFETCH(int, type);
        QFETCH(QString, device);
        QFETCH(int, channel);
        QFETCH(int, status);
        QFETCH(QString, at);
        QFETCH(QString, dayPeriod);
        QFETCH(QString, mapSource);
        QFETCH(QString, logSource);
        QFETCH(int, logType);
        QFETCH(bool, linked);
        QFETCH(QString, sound);
        QFETCH(bool, serial);

        // Turns "input:D1001:0" into ["input", "D1001", "0"] and then into the input's id. QVERIFY
        // sits in a void lambda because it returns from its enclosing function, which cannot
        // return a QString. The failure is recorded, and the row goes on with an empty id.
        auto resolve = [](QString id) {
            if (id.startsWith("input:")) {
                const QStringList parts = id.split(':');
                id = alarmInputId(parts[1], parts[2].toInt());
                [&] { QVERIFY(!id.isEmpty()); }();
            }
            return id;
        };
        mapSource = resolve(mapSource);
        logSource = resolve(logSource);

        AlarmPeriodItem *range = CClient::instance()->appliedAlarmGlobal()->period(0);
        // Hours and minutes as the document holds them (24:00 is no QTime).
        auto part = [&dayPeriod](int side, int field) { return dayPeriod.section('-', side, side).section(':', field, field).toInt(); };
        range->beginHour = part(0, 0);
        range->beginMinute = part(0, 1);
        range->endHour = part(1, 0);
        range->endMinute = part(1, 1);
        // The 17 extra seconds put the alarm inside its minute. For example, "18:00" becomes
        // 18:00:17, which still lies within a period that ends at 18:00.
        platform::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime::fromString(at, "hh:mm").addSecs(17)));
        platform::setClock(&clock);

        // A new manager per row, so no start seen in an earlier row changes whether an end reaches
        // the map.
        CAlarmManager manager;
        QSignalSpy maps(&manager, &CAlarmManager::emapAlarm);
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        QSignalSpy links(&manager, &CAlarmManager::alarmLinkVideo);
        // Called right before the alarm so that the alarm's log record is the stale one from the
        // pool.
        returnStaleRecord();
        // The e-mail setting is on only around the one call. The capture's scope closes right
        // after it, so only this alarm's lines are collected and the previous handler is back for
        // the checks.
        CClient::instance()->localSettings().AlarmEmail = true;
        {
            MailCapture capture;
            manager.onAlarmEmited(enum_P_Client_AlarmMsg(type), device, channel, status, 0);
        }
        CClient::instance()->localSettings().AlarmEmail = false;
        // The manual clock is a local, so the fixture clock must be put back before it goes out of
        // scope.
        platform::setClock(m_fixture.clock);
        // A logged alarm composes its e-mail for the alarm's node.
        const QStringList mails = MailCapture::mails();
        QCOMPARE(mails.size(), logSource.isEmpty() ? 0 : 1);
        if (!logSource.isEmpty()) {
            // For an outer alarm (type 2) the node is the resolved alarm input. Otherwise it is
            // the channel's own id, also on the single-channel D1004, whose map and log text is
            // the device id.
            const QString nodeId = type == 2 ? logSource : CDeviceManager::getDevice(device)->getChannel(channel, KindChannel)->id();
            QVERIFY2(mails[0].contains("ChannelID: " + nodeId + "\""), qPrintable(mails[0]));
        }

        QCOMPARE(maps.count(), mapSource.isEmpty() ? 0 : 1);
        if (!mapSource.isEmpty()) {
            QCOMPARE(maps[0][0].toString(), mapSource);
            // Code 11 reaches the map as type 19. Other types pass through unchanged.
            QCOMPARE(maps[0][1].toInt(), type == 11 ? 19 : type);
            QCOMPARE(maps[0][2].toInt(), status);
        }
        QCOMPARE(logs.count(), logSource.isEmpty() ? 0 : 1);
        if (!logSource.isEmpty()) {
            // The first argument of alarmLog is the record id in the registry.
            AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(logs[0][0].toInt());
            QVERIFY(r);
            QCOMPARE(r->type, logType);
            QCOMPARE(r->sourceId, device);
            QCOMPARE(r->text, logSource);
            // What the notice bar and the log window read: the reporting device and the
            // channel or alarm input found for the alarm (also on a single-channel device).
            QCOMPARE(r->deviceId, device);
            const QString nodeId =
                type == 2 ? logSource : CDeviceManager::getDevice(device)->getChannel(channel, KindChannel)->id();
            QCOMPARE(r->channelId, nodeId);
            // subKind 1 and the alarm's channel number must replace the stale 9 and 77.
            QCOMPARE(int(r->subKind), 1);
            QCOMPARE(r->number, channel);
            QVERIFY(r->active);
            QVERIFY(!r->read);
            // The record takes the manual clock's time, that is, the row's minute plus 17 seconds.
            QCOMPARE(r->time, clock.now());
        }
        QCOMPARE(links.count(), linked ? 1 : 0);
        if (linked) {
            QCOMPARE(links[0][0].toString(), logSource);
            QCOMPARE(links[0][2].toBool(), true); // CoverPrevious of the fixture
        }
        // "map" resolves to the sound.ini file for the handled type (19 for code 11). Any other
        // non-empty value names the expected file itself.
        const QString expectedSound =
            sound == "map" ? CClient::instance()->alarmSounds().value(type == 11 ? 19 : type) : sound;
        QCOMPARE(m_fixture.sounds.played, expectedSound.isEmpty() ? QStringList() : QStringList{expectedSound});
        QCOMPARE(m_ports.asked > 0, serial);
    }

    // The map is told of the alarms the program handles: an end follows a start it was told of,
    // also once the period is over; a start the period drops, and its end, stay away from it.
    void mapHearsTheEndsOfItsStarts()
    {
        // Set explicitly, because the fixture's period(0) may differ from 08:00 to 18:00.
        AlarmPeriodItem *range = CClient::instance()->appliedAlarmGlobal()->period(0);
        range->beginHour = 8;
        range->beginMinute = 0;
        range->endHour = 18;
        range->endMinute = 0;
        platform::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 17)));
        platform::setClock(&clock);
        // The guard puts the fixture clock back even when a QCOMPARE returns early.
        const auto back = qScopeGuard([this] { platform::setClock(m_fixture.clock); });
        CAlarmManager manager;
        QSignalSpy maps(&manager, &CAlarmManager::emapAlarm);
        auto alarm = [&manager](int status) {
            manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), QStringLiteral("D1001"), 0, status, 0);
        };
        // Start, end, end: 2 map signals. The second end has no start outstanding, so it stays
        // away.
        alarm(1);
        alarm(0);
        alarm(0);
        QCOMPARE(maps.count(), 2);
        QCOMPARE(maps[1][2].toInt(), 0);

        // At 07:59:17 the start is dropped by the period, and so is its end, so the count stays 2.
        clock.stepWallClock(clock.now().msecsTo(QDateTime(QDate(2026, 3, 2), QTime(7, 59, 17))));
        alarm(1);
        alarm(0);
        QCOMPARE(maps.count(), 2);

        // The start at 17:59:30 lies inside the period. The end at 18:01:00 lies outside it but
        // still reaches the map because its start did, which brings the count to 4.
        clock.stepWallClock(clock.now().msecsTo(QDateTime(QDate(2026, 3, 2), QTime(17, 59, 30))));
        alarm(1);
        clock.stepWallClock(clock.now().msecsTo(QDateTime(QDate(2026, 3, 2), QTime(18, 1, 0))));
        alarm(0);
        QCOMPARE(maps.count(), 4);
        QCOMPARE(maps[3][0].toString(), QStringLiteral("D1001C01"));
        QCOMPARE(maps[3][2].toInt(), 0);

        // Motion's notice turned off (alarm settings applied) while an alarm is on: its end still
        // stops the marker its start lit; a start now stays away.
        clock.stepWallClock(clock.now().msecsTo(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 17))));
        // This start is signal 5. After the view is turned off, its end is signal 6 and the next
        // start is dropped, so maps[5] is an end.
        alarm(1);
        AlarmNoticeItem *notice = CClient::instance()->appliedAlarmGlobal()->notices()->Find(3);
        QVERIFY(notice);
        const int view = notice->GetView();
        // Puts the notice's view back on any exit from the function.
        const auto viewBack = qScopeGuard([notice, view] { notice->SetView(view); });
        notice->SetView(0);
        alarm(0);
        alarm(1);
        QCOMPARE(maps.count(), 6);
        QCOMPARE(maps[5][2].toInt(), 0);
    }

    // A device of more channels than a record holds (256): a channel beyond them is not armed by
    // the entry of its low byte (channel 256 is not channel 0).
    void channelsBeyondTheRecordAreNotArmed()
    {
        CClient *client = CClient::instance();
        // DBIG gets 258 channels, so channel 256 exists. Its low byte is 0 (256 = 0x100), the same
        // as channel 0.
        QVERIFY(AlarmFixture::addDevice(QStringLiteral("DBIG"), 258));
        CDevice *big = CDeviceManager::getDevice("DBIG");
        QVERIFY(big);
        QVERIFY(big->getChannel(256, KindChannel));
        ChannelAlarmEnable *first = client->appliedAlarmEnable()->AddDevice("DBIG")->GetChannel(0);
        first->SetMotion(1);
        first->SetMotionTime(0);
        AlarmPeriodItem *range = client->appliedAlarmGlobal()->period(0);
        // The whole day, so whatever time the fixture clock shows falls in the period.
        range->beginHour = 0;
        range->beginMinute = 0;
        range->endHour = 23;
        range->endMinute = 59;

        CAlarmManager manager;
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        // No log for channel 256, although entry 0 arms motion. Channel 0 logs one.
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), QStringLiteral("DBIG"), 256, 1, 0);
        QCOMPARE(logs.count(), 0);
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), QStringLiteral("DBIG"), 0, 1, 0);
        QCOMPARE(logs.count(), 1);
        // Removes the arming and refreshes the device list, which drops DBIG so later tests see
        // the fixture's devices.
        client->appliedAlarmEnable()->RemoveDevice("DBIG");
        client->updateDeviceInfo();
        QVERIFY(!CDeviceManager::getDevice("DBIG"));
    }

    // The server no longer holds the arming: what was armed before is not acted on.
    void armingTheServerNoLongerHoldsIsNotActedOn()
    {
        CClient *client = CClient::instance();
        CAlarmManager manager;
        QSignalSpy maps(&manager, &CAlarmManager::emapAlarm);
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        // One log proves that D1001's motion is armed before the server's copy changes.
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), QStringLiteral("D1001"), 0, 1, 0);
        QCOMPARE(logs.count(), 1);
        // Document 4 is the arming. The held bytes are put back on the server after the empty copy
        // has been loaded, but the client is not reloaded, so its applied arming stays empty.
        const QByteArray held = CorsettControl::document(4);
        QCOMPARE(P_Client_SetServerDocument(4, "", 0), 0);
        client->loadAlarmConfigs();
        QCOMPARE(P_Client_SetServerDocument(4, held.constData(), 0), 0);
        QVERIFY(client->alarmDocumentRead(4));
        maps.clear();
        logs.clear();
        // The arming held before the empty load gives no map and no log.
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), QStringLiteral("D1001"), 0, 1, 0);
        QCOMPARE(maps.count(), 0);
        QCOMPARE(logs.count(), 0);
    }

    // The alarm page edits the documents and holds them until Apply: a motion alarm is acted on
    // as the server's settings say until the edit is applied, also after the server's copies
    // were read again meanwhile; the edit itself stays on the page.
    void liveAlarmsFollowWhatWasApplied_data()
    {
        // The type column is the document number a row edits: 4 the arming, 3 the global notices,
        // 5 the linkage, as in the edited lambda below.
        QTest::addColumn<int>("type");
        QTest::newRow("motion unticked in the arming") << 4;
        QTest::newRow("motion alarms no longer taken up") << 3;
        QTest::newRow("the channel's linkage removed") << 5;
    }
    void liveAlarmsFollowWhatWasApplied()
    {
        QFETCH(int, type);
        CClient *client = CClient::instance();
        const QByteArray serverCopy = CorsettControl::document(type);
        // Releases the hold, puts the server's copy back and reloads, so later rows and tests
        // start from the server's settings.
        const auto restore = qScopeGuard([client, type, serverCopy] {
            client->holdAlarmDocuments(false, false);
            P_Client_SetServerDocument(type, serverCopy.constData(), 0);
            client->loadAlarmConfigs();
        });
        client->loadAlarmConfigs();
        CAlarmManager manager;
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        QSignalSpy links(&manager, &CAlarmManager::alarmLinkVideo);
        // Removing the linkage leaves the alarm logged, so that row counts video links; the other
        // rows count log records.
        const auto actsOnMotion = [&] {
            logs.clear();
            links.clear();
            manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), QStringLiteral("D1001"), 0, 1, 0);
            return type == 5 ? links.count() : logs.count();
        };
        // Reads the page's documents (alarmGlobal, alarmEnable, alarmLink), not the applied ones,
        // to see that the edit survived.
        const auto edited = [client, type] {
            switch (type) {
            case 3: return client->alarmGlobal()->notices()->Find(3)->GetView() == 0;
            case 4: return client->alarmEnable()->FindDevice("D1001")->GetChannel(0)->GetMotion() == 0;
            default: return !client->alarmLink()->FindDevice("D1001C01");
            }
        };
        QCOMPARE(actsOnMotion(), 1);

        // As the page edits: in place, then held.
        if (type == 3)
            client->alarmGlobal()->notices()->Find(3)->SetView(0);
        else if (type == 4)
            client->alarmEnable()->FindDevice("D1001")->GetChannel(0)->SetMotion(0);
        else
            QCOMPARE(client->alarmLink()->RemoveDevice("D1001C01"), 0);
        // Held after the edit, so the reload below keeps the page's edit. Live alarms meanwhile
        // still act as before (1, then 1).
        client->holdAlarmDocuments(true);
        QCOMPARE(actsOnMotion(), 1);
        client->loadAlarmConfigs(); // the server's copies read again while the edit waits
        QVERIFY(edited());
        QCOMPARE(actsOnMotion(), 1);

        // Uploads the edited document; the call returns 1 here. Once the hold is released, the
        // applied settings follow the edit and motion is no longer acted on.
        QCOMPARE(client->uploadAlarmConfig(type, false), 1);
        client->holdAlarmDocuments(false, false);
        QCOMPARE(actsOnMotion(), 0);
        QVERIFY(edited());
    }

    void alarmEmailLines_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("node"); // "input:N" for the device's alarm input N
        QTest::addColumn<QString>("lines");
        // Channel D1001C02 is channel number 1 in alarmRoad, and alarm input 1 also shows as
        // "ChannelNo: 2".
        const QString head = "DeviceType: 1|IP: 10.20.1.11|DeviceID: D1001|DeviceName: Bus 101|";
        const QString tail = "|Time: 2026-03-02 09:05:07|Type: motion";
        QTest::newRow("channel of the device") << true << "D1001" << "D1001C02"
                                               << head + "ChannelNo: 2|ChannelID: D1001C02" + tail;
        QTest::newRow("alarm input of the device") << true << "D1001" << "input:1"
                                                   << head + "ChannelNo: 2|ChannelID: input:1" + tail;
        QTest::newRow("setting off") << false << "D1001" << "D1001C02" << "";
        // A node of another device composes no lines.
        QTest::newRow("channel of another device") << true << "D1001" << "D1002C01" << "";
        QTest::newRow("no device") << true << "" << "D1001C02" << "";
    }

    void alarmEmailLines()
    {
        QFETCH(bool, setting);
        QFETCH(QString, device);
        QFETCH(QString, node);
        QFETCH(QString, lines);
        // "input:1" yields the id of D1001's alarm input 1. The same id replaces the placeholder
        // in the expected text, so both sides compare real ids.
        if (node.startsWith("input:")) {
            const QString input = "input:" + node.mid(6);
            node = alarmInputId("D1001", node.mid(6).toInt());
            QVERIFY(!node.isEmpty());
            lines.replace(input, node);
        }
        platform::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
        platform::setClock(&clock);
        CClient *client = CClient::instance();
        client->localSettings().AlarmEmail = setting;
        // The Time line comes from the manual clock set above. The lines are joined with '|' for
        // one comparison, and an empty list gives "".
        const QStringList mail = client->composeAlarmEmail("motion", CDeviceManager::getDevice(device), node, 3);
        client->localSettings().AlarmEmail = false;
        platform::setClock(m_fixture.clock);
        QCOMPARE(mail.join('|'), lines);
    }

    // The defaults that "sound.ini" gets name files that the build puts in the program folder,
    // and an alarm of the type with its sound on hands that file to the sound player.
    void defaultSoundsArePlayed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        QTest::newRow("video lost") << 1 << "VIDEO_LOST/Path";
        QTest::newRow("outer alarm") << 2 << "EXTERNAL_ALARM/Path";
        QTest::newRow("motion") << 3 << "MOTION_DETECT/Path";
        QTest::newRow("video cover") << 4 << "VIDEO_SHELTER/Path";
        QTest::newRow("video analysis") << 7 << "VIDEO_ANALYZE/Path";
        QTest::newRow("human") << 19 << "HUMAN_DETECT/Path";
    }

    void defaultSoundsArePlayed()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        const QString programDir = m_fixture.appDir();
        // Reads the default that the fixture's sound.ini gives for the type. It must lie under the
        // fixture's program folder.
        const QString entry = CIniSettings(programDir + "/sound.ini").value(key).toString();
        QVERIFY2(entry.startsWith(programDir + "/"), qPrintable(entry));
        // The same relative path under the built program folder. For example, programDir +
        // "/a.wav" maps to clienttest::appDir() + "/a.wav", and that file must be a valid 16-bit
        // PCM WAV.
        const QString built = clienttest::appDir() + entry.mid(programDir.size());
        QVERIFY2(wavProblem(built).isEmpty(), qPrintable(built + ": " + wavProblem(built)));

        CClient *client = CClient::instance();
        // Clears the applied linkage so no link sound file can take the place of the type's own
        // sound.
        client->appliedAlarmLink()->Clear();
        AlarmNoticeItem *notice = client->appliedAlarmGlobal()->notices()->Find(uint8_t(type));
        notice->SetView(1);
        notice->SetSound(1);
        ChannelAlarmEnable *e = client->appliedAlarmEnable()->FindDevice("D1001")->GetChannel(0);
        // Arms lost, cover and analysis on channel 0 with time 0, next to what the fixture arms,
        // so every row's type passes the arming gate.
        e->SetLost(1);
        e->SetLostTime(0);
        e->SetCover(1);
        e->SetCoverTime(0);
        e->SetAnylize(1);
        e->SetAlizeTime(0);
        CAlarmManager manager;
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(type), "D1001", 0, 1, 0);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(m_fixture.sounds.played, QStringList{entry});
    }

    // The linkage's sound file as the server holds it, in GB18030 (站台 and 职员 are UTF-8 bytes
    // too): the file it names plays; a file that is not there leaves the type's own sound.
    void linkSoundFile_data()
    {
        QTest::addColumn<QString>("file"); // under a folder of the test
        QTest::addColumn<bool>("there");
        QTest::newRow("GB18030 name of a file there") << QString::fromUtf8("站台/职员.wav") << true;
        QTest::newRow("GB18030 name not UTF-8, file there") << QString::fromUtf8("南门/职员.wav") << true;
        QTest::newRow("file not there") << QString::fromUtf8("站台/职员.wav") << false;
    }

    void linkSoundFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, there);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // An empty file suffices: only its existence is looked at, and the played path is
        // compared, not its sound.
        if (there) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile wav(path);
            QVERIFY(wav.open(QIODevice::WriteOnly));
        }
        CClient *client = CClient::instance();
        // The path goes in as GB18030 bytes inside a document declaring UTF-8. The played path
        // equals path only if Parse reads these bytes back to the same name.
        const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmLink><AlarmDevice id=\"D1001C01\">"
                                "<MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\" popVideo=\"0\" soundFile=\""
                                + QTextCodec::codecForName("GB18030")->fromUnicode(path) + "\"/></AlarmDevice></AlarmLink>";
        QCOMPARE(client->appliedAlarmLink()->Parse(text.constData()), 0);
        CAlarmManager manager;
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(3), "D1001", 0, 1, 0);
        // When the file exists, its path plays; otherwise the sound.ini file for motion (type 3)
        // plays.
        QCOMPARE(m_fixture.sounds.played, QStringList{there ? path : client->alarmSounds().value(3)});
    }

    void speedReportIsOnlyLogged_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("text");
        // The text is the device id followed by the channel number plus one in two digits: channel
        // 0 gives "D100101", 11 gives "D100112", 3 gives "D100104".
        QTest::newRow("start, channel 0") << 1 << 0 << "D100101";
        QTest::newRow("end, channel 11") << 0 << 11 << "D100112";
        QTest::newRow("state 2, channel 3") << 2 << 3 << "D100104";
    }

    void speedReportIsOnlyLogged()
    {
        QFETCH(int, status);
        QFETCH(int, channel);
        QFETCH(QString, text);
        CAlarmManager manager;
        QSignalSpy maps(&manager, &CAlarmManager::emapAlarm);
        QSignalSpy logs(&manager, &CAlarmManager::alarmLog);
        QSignalSpy links(&manager, &CAlarmManager::alarmLinkVideo);
        // The report must overwrite the stale record's fields, as in alarmRoad.
        returnStaleRecord();
        // Even a device the organisation does not hold is logged.
        manager.onAlarmEmited(enum_P_Client_AlarmMsg(8), "D1001", channel, status, 0);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(maps.count() + links.count(), 0);
        AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(logs[0][0].toInt());
        QVERIFY(r);
        QCOMPARE(r->type, 8);
        QCOMPARE(r->text, text);
        QCOMPARE(r->sourceId, QString("D1001"));
        // active follows a non-zero status, and subKind carries the status itself, 2 in the last
        // row. No sound plays and no port is asked.
        QCOMPARE(r->active, status != 0);
        QCOMPARE(r->deviceId, QString("D1001"));
        QCOMPARE(r->channelId, text);
        QCOMPARE(int(r->subKind), status);
        QCOMPARE(r->number, channel);
        QVERIFY(!r->read);
        QVERIFY(m_fixture.sounds.played.isEmpty());
        QCOMPARE(m_ports.asked, 0);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAlarmManager)
#include "tst_alarmmanager.moc"
