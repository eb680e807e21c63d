// The client facade's lifecycle against the SDK stand-in: init, login, the channel right
// check and shutdown.
#include <QtTest>
#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include "cclient.h"
#include "cclientprivate.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "cglobalregistry.h"
#include "cplaywndinfo.h"
#include "florganization.h"
#include "helper_common.h"
#include "localsettings.h"
#include "modalseam.h"
#include "savedfile.h"

namespace {

// Formats an address as "0x" plus lowercase hex with no zero padding, the form in which the SDK
// control records pointer arguments; an address of 0x1a2b gives "0x1a2b". This lets a test compare
// a recorded argument with a known object or window.
QString ptr(const void *p)
{
    return QStringLiteral("0x") + QString::number(quintptr(p), 16);
}

// Gives the function names of every call CorsettControl has recorded since the last reset or
// clearCalls, in call order, so that a test can compare a whole call sequence in one QCOMPARE.
QStringList functionsCalled()
{
    QStringList names;
    for (const auto &c : CorsettControl::calls())
        names << c.function;
    return names;
}

// kSoundKeys and kSoundFiles are parallel arrays. Entry i of one pairs with entry i of the other,
// and soundIni also pairs both with types[i]. Reordering only one of them breaks every soundIni
// row.
const char *const kSoundKeys[] = {"VIDEO_LOST/Path", "EXTERNAL_ALARM/Path", "MOTION_DETECT/Path",
                                  "VIDEO_SHELTER/Path", "VIDEO_ANALYZE/Path", "HUMAN_DETECT/Path"};
const char *const kSoundFiles[] = {"/sound/lost.wav", "/sound/outAlarm.wav", "/sound/motion.wav",
                                   "/sound/cover.wav", "/sound/analyze.wav", "/sound/humanDetect.wav"};

} // namespace

class TestCClient : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. Every modal request is answered with 0 so that no dialog can
    // block, and CORSETT_DEMO_DIR points at the demo server resources in the source tree.
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return 0; });
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
    }
    // Each test gets a new temporary folder with a Language subfolder for CInitLanguage. The SDK
    // control is also reset with no demo dir and scheduling off, so no recorded call or scripted
    // result carries over from the previous test.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir->path());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
    }
    // Releasing the singleton after each test makes the next instance() build a new client.
    // Release must also tolerate a client that a test has already released.
    void cleanup()
    {
        CClient::release();
    }

    // Repeated instance() calls must return the same pointer, and a second release right after the
    // first must be harmless. The SDK control must report cleaned up once the client goes.
    void instanceIsCreatedOnceAndReleasedOnce()
    {
        CClient *a = CClient::instance();
        QCOMPARE(CClient::instance(), a);
        // Nothing of the SDK is touched before init.
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetMessageCallBack")).isEmpty());
        QVERIFY(!CClient::isRunning());
        CClient::release();
        CClient::release();
        QVERIFY(CorsettControl::cleanedUp());
    }

    // The preset model holds rows 0..253 with texts "1".."254". Both record-check timers use 15000
    // ms, and the live one is not running straight after construction.
    void constructorBuildsModels()
    {
        CClient *c = CClient::instance();
        QCOMPARE(c->presetModel()->rowCount(), 254);
        QCOMPARE(c->presetModel()->item(0)->text(), QStringLiteral("1"));
        QCOMPARE(c->presetModel()->item(253)->text(), QStringLiteral("254"));
        QCOMPARE(c->recordModel()->columnCount(), 3);
        QVERIFY(c->recordModel()->horizontalHeaderItem(0)->isCheckable());
        QCOMPARE(c->recordModel()->horizontalHeaderItem(0)->checkState(), Qt::Unchecked);
        QCOMPARE(c->downloadModel()->columnCount(), 3);
        QVERIFY(c->deviceManager());
        QVERIFY(!c->recordCheckTimer()->isActive());
        QCOMPARE(c->recordCheckTimer()->interval(), 15000);
        QCOMPARE(c->playbackRecordCheckTimer()->interval(), 15000);
    }

    // init must make exactly this sequence: four callback registrations and then two SetOption
    // calls. Each SetOption carries the single argument "1". The second argument of each
    // registration must be the address of the client's private object.
    void initRegistersFourCallbacksAndCallsTheOptionTwice()
    {
        CClient *c = CClient::instance();
        CorsettControl::clearCalls();
        c->init();
        QCOMPARE(functionsCalled(), (QStringList{"P_Client_SetMessageCallBack", "P_Client_SetGpsCallBack",
                                                 "P_Client_SetAlarmCallBack", "P_Client_SetLogCallBack",
                                                 "P_Client_SetOption", "P_Client_SetOption"}));
        for (const auto &call : CorsettControl::calls()) {
            if (call.function == QLatin1String("P_Client_SetOption"))
                QCOMPARE(call.args, QStringList{"1"});
            else
                QCOMPARE(call.args.value(1), ptr(c->clientPrivate()));
        }
        // A nonzero timer id and isRunning() both show that init started the client.
        QVERIFY(c->timerId() != 0);
        QVERIFY(CClient::isRunning());
    }

    // Each row gives the bytes written to sound.ini before init and the single key whose value
    // init must keep. An empty kept means all six keys take their default path. In "empty keys",
    // VIDEO_LOST has an empty Path and is therefore replaced, while HUMAN_DETECT's "/h.wav" stays.
    void soundIni_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QString>("kept"); // key whose value stays
        QTest::newRow("missing file") << QByteArray() << QString();
        QTest::newRow("motion set") << QByteArray("[MOTION_DETECT]\r\nPath=/x/m.wav\r\n") << QStringLiteral("MOTION_DETECT/Path");
        QTest::newRow("empty keys") << QByteArray("[VIDEO_LOST]\r\nPath=\r\n[HUMAN_DETECT]\r\nPath=/h.wav\r\n")
                                    << QStringLiteral("HUMAN_DETECT/Path");
    }
    void soundIni()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QString, kept);
        const QString file = m_dir->path() + QStringLiteral("/sound.ini");
        QString keptValue;
        if (!existing.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(existing);
            f.close();
            // The kept value is read back through QSettings rather than taken from the literal, so
            // the expectation is exactly what QSettings parses from the CRLF file.
            keptValue = QSettings(file, QSettings::IniFormat).value(kept).toString();
        }
        CClient *c = CClient::instance();
        c->init();
        QVERIFY(QFile::exists(file));
        QSettings written(file, QSettings::IniFormat);
        // types[i] is the key under which alarmSounds() holds the path of kSoundKeys[i]. For
        // example, MOTION_DETECT/Path at index 2 is looked up as alarmSounds().value(3).
        const int types[] = {1, 2, 3, 4, 7, 19};
        for (int i = 0; i < 6; ++i) {
            const QString key = QString::fromLatin1(kSoundKeys[i]);
            // In "motion set", MOTION_DETECT/Path stays "/x/m.wav". Each other key becomes the
            // test folder plus its default, so VIDEO_LOST/Path becomes <folder>/sound/lost.wav.
            // The file and alarmSounds() must agree.
            const QString expected = key == kept ? keptValue : m_dir->path() + QLatin1String(kSoundFiles[i]);
            QCOMPARE(written.value(key).toString(), expected);
            QCOMPARE(c->alarmSounds().value(types[i]), expected);
        }
    }

    // Only all-digit text reaches the SDK as the port. "abc", "9000x", "-1" and the empty string
    // are passed as "0", and login returns -6. P_Client_Login is still called exactly once for
    // each row.
    void portText_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("passed");
        QTest::addColumn<int>("result");
        QTest::newRow("number") << QStringLiteral("9000") << QStringLiteral("9000") << 0;
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("0") << -6;
        QTest::newRow("trailing letters") << QStringLiteral("9000x") << QStringLiteral("0") << -6;
        QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("0") << -6;
        QTest::newRow("empty") << QString() << QStringLiteral("0") << -6;
    }
    void portText()
    {
        QFETCH(QString, port);
        QFETCH(QString, passed);
        QFETCH(int, result);
        CClient *c = CClient::instance();
        c->init();
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), port, QStringLiteral("admin"), QStringLiteral("admin123")), result);
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_Login"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(0), QStringLiteral("127.0.0.1"));
        QCOMPARE(calls.first().args.value(1), passed);
        QCOMPARE(calls.first().args.value(2), QStringLiteral("admin"));
        // The fifth login argument is expected to be "5000" in every row, whatever the port text.
        QCOMPARE(calls.first().args.value(4), QStringLiteral("5000"));
    }

    // The user name and passwords are texts for the server, which reads GB18030 whatever the
    // local encoding: a user with a Chinese name and password logs in, changes the password to
    // another Chinese one and logs in with that.
    void namesInTheServerEncoding()
    {
        // A private demo folder holds one server.json whose user name and password are non-ASCII.
        // setDemoDir replaces the empty demo dir set in init().
        QTemporaryDir demo;
        QFile server(demo.filePath(QStringLiteral("server.json")));
        QVERIFY(server.open(QIODevice::WriteOnly));
        // The u8 raw literal makes the file's bytes UTF-8 whatever the source file's charset is.
        server.write(u8R"({"addresses":["127.0.0.1"],"port":9000,"users":[{"name":"调度员","password":"口令1"}]})");
        server.close();
        CorsettControl::setDemoDir(demo.path());
        CClient *c = CClient::instance();
        c->init();
        const QString user = QString::fromUtf8("调度员");
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), user, QString::fromUtf8("口令1")), 0);
        // Both the control's logged-in user and the recorded login argument must decode back to
        // the same QString. The encoding the client uses toward the SDK therefore has to
        // round-trip.
        QCOMPARE(CorsettControl::loggedInUser(), user);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_Login")).first().args.value(2), user);
        // The password change and the second login only succeed if the new non-ASCII password
        // reaches the server in the same encoding the login later uses.
        QCOMPARE(c->modifyPassword(QString::fromUtf8("口令1"), QString::fromUtf8("新口令")), 0);
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), user, QString::fromUtf8("新口令")), 0);
        // The demo QTemporaryDir is deleted when this function returns, so the control must stop
        // pointing at it.
        CorsettControl::setDemoDir(QString());
    }

    // The demo refuses a wrong password with -4 and the "locked" user with -13. The scripted rows
    // force P_Client_Login's return value, and login must pass it through unchanged, including the
    // positive 7. A scripted value of 0 means nothing is scripted.
    void refusedLoginReturnsTheCodeUnchanged_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("scripted");
        QTest::addColumn<int>("result");
        QTest::newRow("wrong password") << QStringLiteral("admin") << QStringLiteral("nope") << 0 << -4;
        QTest::newRow("locked") << QStringLiteral("locked") << QStringLiteral("locked") << 0 << -13;
        QTest::newRow("scripted -3") << QStringLiteral("admin") << QStringLiteral("admin123") << -3 << -3;
        QTest::newRow("scripted -506") << QStringLiteral("admin") << QStringLiteral("admin123") << -506 << -506;
        QTest::newRow("scripted positive") << QStringLiteral("admin") << QStringLiteral("admin123") << 7 << 7;
    }
    void refusedLoginReturnsTheCodeUnchanged()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, scripted);
        QFETCH(int, result);
        CClient *c = CClient::instance();
        c->init();
        if (scripted)
            CorsettControl::scriptResult(QStringLiteral("P_Client_Login"), scripted);
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), user, password), result);
    }

    // Each row's sdkArgs is the device part of the channel id, the channel number minus one, and
    // the right type. For example, "D1001C08" with type 1 gives {"D1001","7","1"}, and "D3001C03"
    // gives "2". An id that cannot be resolved, such as "NOPE", returns false without asking the
    // SDK.
    void channelRight_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("sdkArgs"); // empty: the SDK is not asked
        QTest::newRow("live granted") << "admin" << "admin123" << "D1001C08" << 1 << true << QStringList{"D1001", "7", "1"};
        QTest::newRow("ptz granted") << "admin" << "admin123" << "D3001C02" << 3 << true << QStringList{"D3001", "1", "3"};
        QTest::newRow("ptz refused") << "admin" << "admin123" << "D3001C03" << 3 << false << QStringList{"D3001", "2", "3"};
        QTest::newRow("operator live refused") << "operator" << "operator1" << "D1001C03" << 1 << false << QStringList{"D1001", "2", "1"};
        QTest::newRow("unknown id") << "admin" << "admin123" << "NOPE" << 1 << false << QStringList();
    }
    void channelRight()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, channel);
        QFETCH(int, type);
        QFETCH(bool, answer);
        QFETCH(QStringList, sdkArgs);
        CClient *c = CClient::instance();
        c->init();
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), user, password), 0);
        // The organisation as the server delivers it.
        const int n = P_Client_GetOrganizationSize();
        // The buffer is one byte longer than the reported size and starts zeroed, so the
        // organisation text stays NUL-terminated for Parse. GetOrganization must report exactly n
        // bytes.
        QByteArray doc(n + 1, '\0');
        QCOMPARE(P_Client_GetOrganization(doc.data(), n + 1), n);
        CFLOrganization org;
        QCOMPARE(org.Parse(doc.constData()), 0);
        // The organisation is loaded into the device manager before any right check, because the
        // check resolves the channel id through the devices it knows.
        c->deviceManager()->loadOrganization(&org);
        // Clearing here leaves only the calls made by checkChannelRight to inspect.
        CorsettControl::clearCalls();

        QCOMPARE(c->checkChannelRight(channel, type), answer);
        const auto calls = CorsettControl::calls(QStringLiteral("P_Client_CheckDeviceRight"));
        if (sdkArgs.isEmpty()) {
            QVERIFY(calls.isEmpty());
        } else {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().args, sdkArgs);
        }
    }

    // The scripted P_Client_CheckDeviceRight result decides the answer: 0 and -1 read as refused,
    // and 2 reads as granted.
    void scriptedRightAnswer_data()
    {
        QTest::addColumn<int>("scripted");
        QTest::addColumn<bool>("answer");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("two") << 2 << true;
    }
    void scriptedRightAnswer()
    {
        QFETCH(int, scripted);
        QFETCH(bool, answer);
        CClient *c = CClient::instance();
        c->init();
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), QStringLiteral("admin"), QStringLiteral("admin123")), 0);
        const int n = P_Client_GetOrganizationSize();
        QByteArray doc(n + 1, '\0');
        P_Client_GetOrganization(doc.data(), n + 1);
        CFLOrganization org;
        org.Parse(doc.constData());
        c->deviceManager()->loadOrganization(&org);
        CorsettControl::scriptResult(QStringLiteral("P_Client_CheckDeviceRight"), scripted);
        QCOMPARE(c->checkChannelRight(QStringLiteral("D1001C01"), 1), answer);
    }

    void shutdownCleansUpAndNoCallbackFollows()
    {
        CClient *c = CClient::instance();
        c->init();
        QCOMPARE(c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), QStringLiteral("admin"), QStringLiteral("admin123")), 0);
        // The alarm signal comes from the stand-in's thread: counted on this one.
        QObject receiver;
        int alarms = 0;
        connect(c, &CClient::alarmEmited, &receiver, [&alarms] { ++alarms; }, Qt::QueuedConnection);
        CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 1, 0);
        QTRY_COMPARE(alarms, 1);

        // After release, isRunning must be false, P_Client_Cleanup must have run exactly once, and
        // the control must show no session.
        CorsettControl::clearCalls();
        CClient::release();
        QVERIFY(!CClient::isRunning());
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_Cleanup")).size(), 1);
        QVERIFY(CorsettControl::cleanedUp());
        QVERIFY(!CorsettControl::loggedIn());

        // Once the client is released, an alarm and a device-state message pushed by the SDK must
        // both be counted as suppressed, and the delivered count must not rise. Callbacks arriving
        // after release are therefore dropped.
        const int delivered = CorsettControl::callbacksDelivered();
        const int suppressed = CorsettControl::callbacksSuppressed();
        CorsettControl::pushAlarm(3, QStringLiteral("D1001"), 0, 1, 0);
        CorsettControl::pushMessage(P_CLIENT_MSG_DEVICE_STATE, 0, QByteArray("D1001"), 0, QByteArray());
        QTRY_COMPARE(CorsettControl::callbacksSuppressed(), suppressed + 2);
        QCOMPARE(CorsettControl::callbacksDelivered(), delivered);
    }


    // Recordings that run when the client goes (the quit) end as their stop ends them, before
    // the SDK is cleaned up: a live one is closed, converted and logged, a playback one closed
    // and converted.
    void runningRecordingsEndBeforeTheSdkGoes()
    {
        CClient *c = CClient::instance();
        // With 1000 poll tries, each conversion started by the release has ample polls to finish.
        QVERIFY(loginRecordingToMp4(c, 1000));
        const QString folder = m_dir->path() + QStringLiteral("/Records");
        const auto restore = qScopeGuard([] { LocalSettingsSdk::sdk().setConvertToMp4(false); });
        CGlobalRegistry *registry = CGlobalRegistry::instance();

        // onOpenVideo is given a native window handle, so a real shown widget supplies one.
        QWidget window;
        window.resize(352, 288);
        window.show();
        void *live = reinterpret_cast<void *>(window.winId());
        c->onOpenVideo(live, QStringLiteral("D1004C01"));
        CPlayWndInfo *liveInfo = registry->getPlayWndInfo(live);
        // Opening video completes asynchronously, so the test waits until the window is in state 1
        // with a positive play handle before recording.
        QTRY_VERIFY(liveInfo->m_nState == 1 && liveInfo->m_nPlayHandle > 0);
        c->onStartLocalRecord(live);
        QVERIFY(liveInfo->m_bRecording);
        const QString liveFile = liveInfo->m_strRecordFile;
        QVERIFY(liveFile.endsWith(QLatin1String(".h264")));
        // Recording is only stopped once the file has data, so each conversion has input to work
        // on.
        QTRY_VERIFY(QFileInfo(liveFile).size() > 0);

        void *playback = wnd(0x9310);
        c->playbackSegments(playback, QStringLiteral("D1004C01"), {{at(8, 0), at(8, 30)}}, 1, 16, 0);
        QVERIFY(registry->getPlaybackWndInfo(playback)->m_nPlayHandle > 0);
        c->startPlaybackRecord(playback);
        QVERIFY(registry->getPlaybackWndInfo(playback)->m_bRecording);
        const QString playbackFile = registry->getPlaybackWndInfo(playback)->m_strRecordFile;
        // A playback recording file ends in "B.h264", which keeps it apart from a live one of the
        // same channel.
        QVERIFY(playbackFile.endsWith(QLatin1String("B.h264")));
        QTRY_VERIFY(QFileInfo(playbackFile).size() > 0);

        // The expected notice is the translated template with %s replaced by D1004's name. Exactly
        // one sysLog is expected, so only the live recording logs its stop.
        QString stopped = CInitLanguage::text("Tip.Device[%s] stops recording");
        stopped.replace(QLatin1String("%s"), CDeviceManager::getDevice(QStringLiteral("D1004"))->name());
        QSignalSpy logs(c, &CClient::sysLog);
        CorsettControl::clearCalls();
        CClient::release();

        QStringList order;
        QStringList stoppedWindows;
        // The first argument of each StopRecord is the window pointer. Stops, conversions and the
        // clean-up are kept in the order they were called.
        for (const CorsettControl::Call &call : CorsettControl::calls()) {
            if (call.function == QLatin1String("P_Client_StopRecord"))
                stoppedWindows << call.args.value(0);
            if (call.function == QLatin1String("P_Client_StopRecord") || call.function == QLatin1String("P_Client_H264ToMp4")
                || call.function == QLatin1String("P_Client_Cleanup"))
                order << call.function;
        }
        // Each stop is directly followed by its conversion, and both recordings end before
        // P_Client_Cleanup. Which window comes first is not fixed, so the windows are checked with
        // contains.
        QCOMPARE(order, (QStringList{"P_Client_StopRecord", "P_Client_H264ToMp4", "P_Client_StopRecord", "P_Client_H264ToMp4",
                                     "P_Client_Cleanup"}));
        QCOMPARE(stoppedWindows.size(), 2);
        QVERIFY(stoppedWindows.contains(ptr(live)));
        QVERIFY(stoppedWindows.contains(ptr(playback)));
        // Each MP4 name comes from replacing ".h264". A non-empty MP4 proves that the conversion
        // finished before release returned.
        for (const QString &file : {liveFile, playbackFile}) {
            QString mp4 = file;
            mp4.replace(QLatin1String(".h264"), QLatin1String(".mp4"));
            QVERIFY2(QFileInfo(mp4).size() > 0, qPrintable(mp4));
        }
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.first().at(1).toString(), stopped);
    }

    // A recording's conversion is not waited for at its stop: the stop returns with it under
    // way (no poll yet, the GUI's timers tick), and its end comes later: whole, or failed (told
    // on the notice line, not in a box, the part written taken away). The end of the client
    // waits for one still running before the SDK goes, for as many polls as it asks; one still
    // running then is cut by the clean-up, and its part of an MP4 goes, named.
    void recordingConversionEndsAfterItsStop_data()
    {
        // The row names the conversion's end: it completes, it fails, it completes while the quit
        // polls it, or it is still running when the quit stops waiting.
        QTest::addColumn<QString>("end");
        QTest::newRow("converts") << "converts";
        QTest::newRow("fails") << "fails";
        QTest::newRow("ends during the quit") << "quit waits";
        QTest::newRow("cut by the quit") << "quit cuts";
    }
    void recordingConversionEndsAfterItsStop()
    {
        QFETCH(QString, end);
        CClient *c = CClient::instance();
        // Ten tries, unlike the 1000 above, lets "quit cuts" run out of polls while the conversion
        // is held.
        QVERIFY(loginRecordingToMp4(c, 10));
        const auto restore = qScopeGuard([] { LocalSettingsSdk::sdk().setConvertToMp4(false); });

        QWidget window;
        window.resize(352, 288);
        window.show();
        void *live = reinterpret_cast<void *>(window.winId());
        c->onOpenVideo(live, QStringLiteral("D1004C01"));
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(live);
        QTRY_VERIFY(info->m_nState == 1 && info->m_nPlayHandle > 0);
        c->onStartLocalRecord(live);
        QVERIFY(info->m_bRecording);
        const QString h264 = info->m_strRecordFile;
        QTRY_VERIFY(QFileInfo(h264).size() > 0);
        // ".h264" is five characters, so "x.h264" becomes "x" + ".mp4".
        const QString mp4 = h264.left(h264.size() - 5) + QStringLiteral(".mp4");
        // In "quit waits", five scripted progress answers of 50 are queued, and the quit is
        // expected to poll six times. Every other row holds the conversion so that it cannot
        // finish on its own.
        if (end == QLatin1String("quit waits")) {
            for (int i = 0; i < 5; ++i)
                CorsettControl::scriptResult(QStringLiteral("P_Client_H264ToMp4Progress"), 50);
        } else {
            CorsettControl::holdConversions(true);
        }
        ModalSeam::clearRequests();
        CorsettControl::clearCalls();
        // The stop must return with the conversion started but not polled: one H264ToMp4 call, no
        // progress call, and one running conversion.
        c->onStopLocalRecord(live);
        QVERIFY(!info->m_bRecording);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_H264ToMp4")).size(), 1);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_H264ToMp4Progress")).isEmpty());
        QCOMPARE(c->runningConversions(), 1);

        // A 10 ms timer that fires shows that the event loop runs freely while the conversion is
        // still counted as running.
        if (end == QLatin1String("converts") || end == QLatin1String("fails") || end == QLatin1String("quit cuts")) {
            QTimer tick;
            tick.start(10);
            QSignalSpy ticks(&tick, &QTimer::timeout);
            QVERIFY(ticks.wait());
            QCOMPARE(c->runningConversions(), 1);
        }
        if (end == QLatin1String("converts") || end == QLatin1String("fails")) {
            if (end == QLatin1String("converts"))
                CorsettControl::holdConversions(false);
            else
                CorsettControl::failConversion(CorsettControl::heldConversions().value(0));
            QTRY_COMPARE(c->runningConversions(), 0);
        } else {
            CorsettControl::clearCalls();
            CClient::release();
            // Polls before the clean-up, none after it.
            const QStringList called = functionsCalled();
            QVERIFY(called.contains(QStringLiteral("P_Client_Cleanup")));
            // Every poll comes before the clean-up. "quit cuts" spends all ten tries given to
            // setConversionPoll, and "quit waits" stops after six.
            QCOMPARE(called.lastIndexOf(QStringLiteral("P_Client_H264ToMp4Progress")) < called.indexOf(QStringLiteral("P_Client_Cleanup")), true);
            QCOMPARE(called.count(QStringLiteral("P_Client_H264ToMp4Progress")), end == QLatin1String("quit waits") ? 6 : 10);
        }
        // The h264 file survives in every case, and the MP4 exists only when the conversion ended
        // whole. A failed or cut MP4 is announced through WriteFailures with its failure text, and
        // no modal request is ever raised.
        const bool whole = end == QLatin1String("converts") || end == QLatin1String("quit waits");
        QVERIFY(QFileInfo(h264).size() > 0);
        QCOMPARE(QFileInfo::exists(mp4), whole);
        if (whole)
            QVERIFY(QFileInfo(mp4).size() > 0);
        QCOMPARE(WriteFailures::announced().contains(SavedFile::failureText(mp4)), !whole);
        QVERIFY(ModalSeam::requests().isEmpty());
    }

private:
    // Logs in to the demo with recordings going to the test's folder and made into MP4, the
    // conversion asked after tries waits.
    bool loginRecordingToMp4(CClient *c, int tries)
    {
        c->init();
        if (c->login(QStringLiteral("127.0.0.1"), QStringLiteral("9000"), QStringLiteral("admin"), QStringLiteral("admin123")) != 0)
            return false;
        c->m_serverVersion = QStringLiteral("20190520");
        c->updateDeviceInfo();
        c->setConversionPoll(0, tries);
        const QString folder = m_dir->path() + QStringLiteral("/Records");
        if (!QDir().mkpath(folder))
            return false;
        c->localSettings().RecordPath = folder;
        LocalSettingsSdk::sdk().setConvertToMp4(true);
        return true;
    }

    // Replaced in init() for every test; reset deletes the previous folder and its contents.
    QScopedPointer<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestCClient)
#include "tst_cclient.moc"
