// Server documents fetched and stored by type, alarm uploads with their boxes, the tour-plan
// actions built from the monitor scheme and what each menu entry starts or stops.
#include <QtTest>
#include <QAction>
#include <QActionGroup>
#include <QScopeGuard>
#include <QTextCodec>
#include <QWidget>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinisettings.h"
#include "corsett_control.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "helper_common.h"
#include "helper_loggedclient.h"
#include "helper_sdkpush.h"
#include "modalseam.h"
#include "monitorplanrunner.h"

namespace {

QByteArray scheme(const QList<QPair<QString, int>> &tasks)
{
    QByteArray xml = "<MonitorScheme><Tasks idCreator=\"9\">";
    int id = 1;
    for (const auto &t : tasks)
        xml += "<Task id=\"" + QByteArray::number(id++) + "\" windows=\"" + QByteArray::number(t.second)
               + "\" name=\"" + QTextCodec::codecForName("GB18030")->fromUnicode(t.first) + "\"/>";
    return xml + "</Tasks></MonitorScheme>";
}

// An alarm document in the form it prints, so that it goes back to the server unchanged.
QByteArray alarmDocument(int type)
{
    QByteArray buffer(1 << 16, '\0');
    int needed = 0;
    if (type == 3) {
        XMLAlarmGlobal doc;
        doc.other()->SetVideoStay(17);
        doc.notices()->Find(3)->SetView(1);
        doc.Serialize(buffer.data(), buffer.size(), &needed);
    } else if (type == 4) {
        XMLAlarmEnable doc;
        doc.AddDevice("D1001")->GetChannel(0)->SetLost(1);
        doc.Serialize(buffer.data(), buffer.size(), &needed);
    } else {
        XMLAlarmLink doc;
        doc.AddDevice("D1001");
        doc.Serialize(buffer.data(), buffer.size(), &needed);
    }
    return QByteArray(buffer.constData());
}

// A pre-program document in the form the document prints.
QByteArray preProgramText(const QByteArray &name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<PPRPROGRAM>\n    <PROGRAM id=\"1\" name=\"" + name
           + "\" used=\"1\" />\n    <GLOBAL index=\"2\" />\n</PPRPROGRAM>\n";
}

// A channel's alarm type as the merge question names it: by the names the screens show.
QString channelAlarmRecord(const char *typeKey, const QString &deviceId, int channel)
{
    return CInitLanguage::text("Document.%1 of channel %2 of %3")
        .arg(CInitLanguage::text(typeKey), client()->getChannelNameByNo(deviceId, channel), client()->getDeviceName(deviceId));
}

void putDocument(int type, const QByteArray &text)
{
    QCOMPARE(P_Client_SetServerDocument(type, text.constData(), text.size()), 0);
}

QStringList actionTexts()
{
    QStringList texts;
    for (QAction *a : client()->tourPlanActions()->actions())
        texts << a->text();
    return texts;
}

QString checkedText()
{
    QStringList checked;
    for (QAction *a : client()->tourPlanActions()->actions())
        if (a->isChecked())
            checked << a->text();
    return checked.join(QLatin1Char('|'));
}

class FakeRunner : public MonitorPlanRunner
{
public:
    void setTask(const MonitorTask &task, bool clearFirst) override
    {
        log << QStringLiteral("setTask %1 %2").arg(QString::fromLatin1(task.Name())).arg(clearFirst);
    }
    void start() override { log << "start"; paused = false; }
    void stop() override { log << "stop"; }
    void setPaused(bool p, bool stopWindows) override
    {
        log << QStringLiteral("setPaused %1 %2").arg(p).arg(stopWindows);
        paused = p;
    }
    bool isPaused() const override { return paused; }
    QStringList log;
    bool paused = false;
};

} // namespace

class FakeTourGroup : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void changeTourPlanState(int s)
    {
        commands << s;
        if (s == 0 || s == 3 || (s == 1 && state == 3))
            state = s;
        else if (s == 2 && state == 1)
            state = 3;
    }
    Q_INVOKABLE int runState() const { return state; }
    QList<int> commands;
    int state = 0;
};

class FakeDisplayBox : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void changePageNo(int count, int page) { calls << QList<int>{count, page}; }
    QList<QList<int>> calls;
};

class TestServerDocuments : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp());
        MonitorPlanRunner::install(&m_runner);
        CGlobalRegistry::registerObject(QStringLiteral("Display"), &m_box);
    }
    void cleanupTestCase()
    {
        MonitorPlanRunner::install(nullptr);
        m_fixture.tearDown();
    }
    void init()
    {
        CorsettControl::clearCalls();
        ModalSeam::clearRequests();
    }

    void fetchEachType_data();
    void fetchEachType();
    void emptyDocumentsAreEmpty();
    void noneOnTheServerLeavesNothing_data();
    void noneOnTheServerLeavesNothing();
    void serverCopyReplacesWhatWasHeld_data();
    void serverCopyReplacesWhatWasHeld();
    void failedCopyKeepsContents_data();
    void failedCopyKeepsContents();
    void alarmConfigsSignalAlways();
    void othersValuesGoBackUp_data();
    void othersValuesGoBackUp();
    void twoOperatorsMergeByWhatEachEdits_data();
    void twoOperatorsMergeByWhatEachEdits();
    void linkedSourceEmptiedHere_data();
    void linkedSourceEmptiedHere();
    void unreadDocumentToldAtTheRead_data();
    void unreadDocumentToldAtTheRead();
    void uploadRetriedWithNeededSize();
    void uploadBoxes_data();
    void uploadBoxes();
    void uploadAllFailsWhenAnyFails_data();
    void uploadAllFailsWhenAnyFails();
    void soundIniOnGlobalUpload();
    void monitorSchemeRoundTrip();
    void monitorSchemeSaveKeepsAnotherStore_data();
    void monitorSchemeSaveKeepsAnotherStore();
    void schemeGivesMenuActions();
    void taskEntriesStartAndStop();
    void tasksStoredUnderOneId();
    void pauseResumeAndStop();
    void emapUploadSendsEmptyText();
    void emapMessages();
    void refusedEmapRefetchIsToldOnce_data();
    void refusedEmapRefetchIsToldOnce();
    void storeTooLarge_data();
    void storeTooLarge();

private:
    LoggedClientFixture m_fixture;
    FakeRunner m_runner;
    FakeDisplayBox m_box;
    FakeTourGroup m_group;
};

void TestServerDocuments::fetchEachType_data()
{
    QTest::addColumn<int>("type");
    for (int t = 1; t <= 6; ++t)
        QTest::addRow("type %d", t) << t;
}

void TestServerDocuments::fetchEachType()
{
    QFETCH(int, type);
    // The link document is sent as it prints: fetched in that form, it goes back unchanged.
    const QByteArray text = type == 1   ? scheme({{"A", 4}})
                            : type >= 3 && type <= 5 ? alarmDocument(type)
                            : type == 6              ? preProgramText("Scheme")
                                        : "<Doc type=\"" + QByteArray::number(type) + "\"/>";
    putDocument(type, text);
    CorsettControl::clearCalls();
    QSignalSpy emap(client(), SIGNAL(updateEMap(char*)));
    QByteArray seenEmap;
    QMetaObject::Connection c = connect(client(), &CClient::updateEMap, [&](char *d) { seenEmap = QByteArray(d); });
    switch (type) {
    case 1:
        client()->loadMonitorProject();
        QCOMPARE(client()->monitorScheme()->TaskCount(), 1);
        QVERIFY(client()->monitorScheme()->FindTask("A"));
        break;
    case 2: QCOMPARE(client()->loadEmapDocument(), 1); QCOMPARE(seenEmap, text); break;
    case 3: client()->loadAlarmConfigs(); QCOMPARE(client()->alarmGlobal()->other()->GetVideoStay(), 17); break;
    case 4: client()->loadAlarmConfigs(); QVERIFY(client()->alarmEnable()->FindDevice("D1001")); break;
    case 5: client()->loadAlarmConfigs(); QVERIFY(client()->alarmLink()->HasDevice("D1001")); break;
    case 6:
        QCOMPARE(client()->loadDecoderPreProgram(), 0);
        QVERIFY(client()->preProgramManager()->FindById(1));
        QCOMPARE(client()->preProgramManager()->FindById(1)->name, QString("Scheme"));
        break;
    }
    disconnect(c);
    // Size first (null buffer), then the copy with exactly that size.
    QList<CorsettControl::Call> calls;
    for (const auto &call : CorsettControl::calls(QStringLiteral("P_Client_GetServerDocument")))
        if (call.args.at(0).toInt() == type)
            calls << call;
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args.mid(1), (QStringList{"0x0", "0"}));
    QCOMPARE(calls.at(0).result, text.size() + 1);
    QCOMPARE(calls.at(1).args.at(2).toInt(), text.size() + 1);

    // Stored again through the facade where it stores that type.
    CorsettControl::clearCalls();
    if (type == 1) {
        // Nothing changed here: the server holds it as it is, and nothing goes.
        QCOMPARE(client()->saveMonitorProject(), 0);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
        // An edit goes back in the scheme's printed form.
        client()->monitorScheme()->FindTask("A")->SetName("B");
        const QByteArray printed = client()->monitorScheme()->Print();
        QCOMPARE(client()->saveMonitorProject(), 0);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).first().args.at(2).toInt(),
                 printed.size());
        QCOMPARE(CorsettControl::document(type), printed);
        return;
    } else if (type >= 3 && type <= 5) {
        // Nothing changed here: the server holds it as it is, and nothing goes.
        QCOMPARE(client()->uploadAlarmConfig(type, false), 2);
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
    } else if (type == 6) {
        QCOMPARE(client()->saveDecoderPreProgram(1), int(CClient::PreProgramUnchanged));
        QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
    }
    if (type != 2)
        QCOMPARE(CorsettControl::document(type), text);
}

void TestServerDocuments::emptyDocumentsAreEmpty()
{
    // A program the server no longer holds goes; one it holds stays.
    putDocument(6, "<PPRPROGRAM><PROGRAM id=\"1\" name=\"Gone\" used=\"0\"/><PROGRAM id=\"2\" name=\"Keep\" used=\"1\"/>"
                   "</PPRPROGRAM>");
    client()->loadDecoderPreProgram();
    QVERIFY(client()->preProgramManager()->FindByName("Gone"));
    putDocument(6, preProgramText("Keep"));
    client()->loadDecoderPreProgram();
    QVERIFY(client()->preProgramManager()->FindByName("Keep"));
    QVERIFY(!client()->preProgramManager()->FindByName("Gone"));
    putDocument(6, "");
    client()->loadDecoderPreProgram();
    QVERIFY(!client()->preProgramManager()->FindByName("Keep"));
    QVERIFY(client()->preProgramRead());
    QCOMPARE(client()->loadEmapDocument(), P_Client_GetServerDocument(2, nullptr, 0) > 0 ? 1 : 0);
    putDocument(2, "");
    QCOMPARE(client()->loadEmapDocument(), 0);
    // A length query that fails fetches nothing.
    CorsettControl::clearCalls();
    CorsettControl::scriptResult(QStringLiteral("P_Client_GetServerDocument"), -601);
    client()->loadMonitorProject();
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetServerDocument")).size(), 1);
}

void TestServerDocuments::noneOnTheServerLeavesNothing_data()
{
    QTest::addColumn<int>("type");
    for (int t : {1, 3, 4, 5, 6})
        QTest::addRow("type %d", t) << t;
}

// A document the server no longer holds is empty here: nothing of it is acted on or uploaded.
void TestServerDocuments::noneOnTheServerLeavesNothing()
{
    QFETCH(int, type);
    const QByteArray text = type == 1 ? scheme({{"A", 4}}) : type == 6 ? preProgramText("Scheme") : alarmDocument(type);
    auto load = [type] {
        switch (type) {
        case 1: client()->loadMonitorProject(); break;
        case 6: client()->loadDecoderPreProgram(); break;
        default: client()->loadAlarmConfigs(); break;
        }
    };
    auto holds = [type] {
        switch (type) {
        case 1: return client()->monitorScheme()->FindTask("A") != nullptr;
        case 3: return client()->alarmGlobal()->other()->GetVideoStay() == 17
                       || client()->alarmGlobal()->notices()->Find(3)->GetView() != 0;
        case 4: return client()->alarmEnable()->FindDevice("D1001") != nullptr;
        case 5: return client()->alarmLink()->HasDevice("D1001");
        default: return client()->preProgramManager()->FindById(1) != nullptr;
        }
    };
    putDocument(type, text);
    load();
    QVERIFY(holds());
    putDocument(type, "");
    load();
    QVERIFY(!holds());
    switch (type) {
    case 1: QVERIFY(client()->monitorSchemeRead()); QCOMPARE(client()->monitorScheme()->TaskCount(), 0); break;
    case 6: QVERIFY(client()->preProgramRead()); QVERIFY(client()->preProgramManager()->Programs().isEmpty()); break;
    default: {
        // What goes up at the next upload is an empty document, not the old one.
        QVERIFY(client()->alarmDocumentRead(type));
        CorsettControl::clearCalls();
        QVERIFY(client()->uploadAlarmConfig(type, false) > 0);
        const QByteArray sent = CorsettControl::document(type);
        QVERIFY2(!sent.contains("D1001") && !sent.contains("value=\"17\"") && !sent.contains("view=\"1\""),
                 sent.constData());
        break;
    }
    }
}

namespace {

QByteArray globalText(const QByteArray &shelter, const QByteArray &other, const QByteArray &periods)
{
    return "<AlarmGlobal><Notice><MotionDetect sound=\"0\" view=\"1\" file=\"\"/><VideoLost sound=\"0\" view=\"0\" file=\"\"/>"
           "<VAnalyze sound=\"0\" view=\"0\" file=\"\"/><ExternalAlarm sound=\"0\" view=\"0\" file=\"\"/>"
           "<HumanDetect sound=\"0\" view=\"0\" file=\"\"/>"
           + shelter + "</Notice><Other><VideoStay value=\"5\"/><AlarmStay value=\"6\"/>" + other
           + "</Other><AlarmPeriod>" + periods + "</AlarmPeriod></AlarmGlobal>";
}

QByteArray enableText(const QByteArray &shelter)
{
    return "<AlarmEnable><ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"1\"/>"
           "<ExternalAlarm enable=\"1\"/><HumanDetect enable=\"1\"/>"
           + shelter + "</ByType><ByDevice/></AlarmEnable>";
}

} // namespace

void TestServerDocuments::serverCopyReplacesWhatWasHeld_data()
{
    const QByteArray shelter = "<VideoShelter sound=\"1\" view=\"1\" file=\"s.wav\"/>";
    const QByteArray other = "<CoverPrevious value=\"1\"/><ShellExecute enable=\"1\" shell=\"sh\" cmdline=\"run\"/>";
    const QByteArray day = "<Period begintime=\"08:00\" endtime=\"20:00\" schemeId=\"0\"/>";
    const QByteArray night = "<Period begintime=\"21:30\" endtime=\"06:15\" schemeId=\"0\"/>";
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("part");
    QTest::newRow("VideoShelter notice") << 3 << globalText(shelter, other, day + night)
                                         << globalText("", other, day + night) << "shelter";
    QTest::newRow("CoverPrevious") << 3 << globalText(shelter, other, day + night)
                                   << globalText(shelter, "<ShellExecute enable=\"1\" shell=\"sh\" cmdline=\"run\"/>", day + night)
                                   << "cover";
    QTest::newRow("ShellExecute") << 3 << globalText(shelter, other, day + night)
                                  << globalText(shelter, "<CoverPrevious value=\"1\"/>", day + night) << "shell";
    QTest::newRow("second Period") << 3 << globalText(shelter, other, day + night) << globalText(shelter, other, day)
                                   << "night";
    QTest::newRow("VideoShelter arming") << 4 << enableText("<VideoShelter enable=\"1\"/>") << enableText("")
                                         << "enable";
}

// The server's copy replaces what was held: a part it leaves out is empty, not the old value.
void TestServerDocuments::serverCopyReplacesWhatWasHeld()
{
    QFETCH(int, type);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, part);
    XMLAlarmGlobal *global = client()->alarmGlobal();
    auto value = [&]() -> QString {
        if (part == "shelter")
            return QString::number(global->notices()->Find(4)->GetView()) + QString::fromLatin1(global->notices()->Find(4)->GetFile());
        if (part == "cover")
            return QString::number(global->other()->GetCoverPrevious());
        if (part == "shell")
            return QString::number(global->other()->GetShellEnable()) + QString::fromLatin1(global->other()->GetShell())
                   + QString::fromLatin1(global->other()->GetCmdLine());
        if (part == "night")
            return QStringLiteral("%1:%2-%3:%4").arg(global->period(1)->beginHour).arg(global->period(1)->beginMinute)
                .arg(global->period(1)->endHour).arg(global->period(1)->endMinute);
        return QString::number(client()->alarmEnable()->GetTypeEnable(4));
    };
    const QString empty = part == "night" ? QStringLiteral("0:0-0:0") : QStringLiteral("0");
    putDocument(type, before);
    client()->loadAlarmConfigs();
    QVERIFY(value() != empty);
    putDocument(type, after);
    client()->loadAlarmConfigs();
    QVERIFY(client()->alarmDocumentRead(type));
    QCOMPARE(value(), empty);
    // The parts the text carries are taken.
    if (type == 3) {
        QCOMPARE(global->other()->GetVideoStay(), 5);
        QCOMPARE(int(global->notices()->Find(3)->GetView()), 1);
    } else {
        QCOMPARE(int(client()->alarmEnable()->GetTypeEnable(3)), 1);
    }
}

void TestServerDocuments::failedCopyKeepsContents_data()
{
    QTest::addColumn<int>("type");
    for (int t : {1, 2, 3, 4, 5, 6})
        QTest::addRow("type %d", t) << t;
}

// The length query answers, the copy fails: nothing is taken as the document, which keeps what it
// held; the linkage then counts as not read.
void TestServerDocuments::failedCopyKeepsContents()
{
    QFETCH(int, type);
    const QByteArray text = type == 1 ? scheme({{"A", 4}})
                            : type == 2 ? QByteArray("<Map/>")
                            : type == 6 ? preProgramText("Scheme")
                                        : alarmDocument(type);
    putDocument(type, text);
    auto load = [type] {
        switch (type) {
        case 1: client()->loadMonitorProject(); return 0;
        case 2: return client()->loadEmapDocument();
        case 6: return client()->loadDecoderPreProgram();
        default: return client()->loadAlarmConfigs();
        }
    };
    auto holds = [type] {
        switch (type) {
        case 1: return client()->monitorScheme()->FindTask("A") != nullptr;
        case 3: return client()->alarmGlobal()->other()->GetVideoStay() == 17;
        case 4: return client()->alarmEnable()->FindDevice("D1001") != nullptr;
        case 5: return client()->alarmLink()->HasDevice("D1001");
        case 6: return client()->preProgramManager()->FindById(1) != nullptr;
        default: return true;
        }
    };
    QCOMPARE(load(), type == 2 ? 1 : 0);
    QVERIFY(holds());
    const bool alarms = type >= 3 && type <= 5;
    if (alarms)
        QVERIFY(client()->alarmDocumentRead(type));
    const int actions = client()->tourPlanActions()->actions().size();

    CorsettControl::scriptDocumentCopy(type, P_CLIENT_ERR_NO_CONNECT);
    QSignalSpy emap(client(), SIGNAL(updateEMap(char*)));
    // The pre-programs' load returns the failure; the others return 0 as for a server with none.
    QCOMPARE(load(), type == 6 ? P_CLIENT_ERR_NO_CONNECT : 0);
    QVERIFY(holds());
    QCOMPARE(emap.count(), 0);
    QCOMPARE(client()->tourPlanActions()->actions().size(), actions);
    if (alarms)
        QVERIFY(!client()->alarmDocumentRead(type));
}

void TestServerDocuments::othersValuesGoBackUp_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("kept");
    QTest::newRow("AlarmGlobal")
        << 3
        << QByteArray("<AlarmGlobal><Notice><MotionDetect sound=\"1\" view=\"256\" file=\"\"/><VideoLost sound=\"0\" view=\"1\" file=\"\"/>"
                      "<VAnalyze sound=\"0\" view=\"0\" file=\"\"/><ExternalAlarm sound=\"0\" view=\"0\" file=\"\"/>"
                      "<HumanDetect sound=\"0\" view=\"0\" file=\"\"/></Notice><Other><VideoStay value=\"-1\"/><AlarmStay value=\"5\"/>"
                      "</Other><AlarmPeriod><Period begintime=\"08:00\" endtime=\"20:00\" schemeId=\"3\"/>"
                      "<Period begintime=\"20:00\" endtime=\"08:00\" schemeId=\"4\"/><Period begintime=\"1:00\" endtime=\"2:00\"/>"
                      "</AlarmPeriod><Extra/></AlarmGlobal>")
        << QByteArrayList{"view=\"256\"", "<VideoStay value=\"-1\"/>", "schemeId=\"3\"", "schemeId=\"4\"",
                          "<Period begintime=\"1:00\" endtime=\"2:00\"/>", "<Extra/>"};
    QTest::newRow("AlarmEnable")
        << 4
        << QByteArray("<AlarmEnable><ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"1\"/>"
                      "<ExternalAlarm enable=\"1\"/><HumanDetect enable=\"1\"/></ByType><ByDevice>"
                      "<Device id=\"D1001\" harddisk=\"0\" outside=\"0\" exTime=\"0\">"
                      "<Channel num=\"257\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\"/>"
                      "<Channel num=\"2\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"1\" coverTime=\"0\" alizeTime=\"0\"/>"
                      "</Device></ByDevice></AlarmEnable>")
        << QByteArrayList{"num=\"257\"", "<Channel num=\"2\" motion=\"0\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"1\" lostTime=\"1\""};
    // A device id longer than the record's id field: the record is the device's by its whole id.
    QTest::newRow("AlarmEnable, a long device id")
        << 4
        << QByteArray("<AlarmEnable><ByType><MotionDetect enable=\"1\"/><VideoLost enable=\"1\"/><VAnalyze enable=\"1\"/>"
                      "<ExternalAlarm enable=\"1\"/><HumanDetect enable=\"1\"/></ByType><ByDevice>"
                      "<Device id=\"D1001\" harddisk=\"0\" outside=\"0\" exTime=\"0\"/>"
                      "<Device id=\"DV0000000000000000000000000000000000042\" harddisk=\"0\" outside=\"1\" exTime=\"0\">"
                      "<Channel num=\"1\" motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"0\" alizeTime=\"0\"/>"
                      "</Device></ByDevice></AlarmEnable>")
        << QByteArrayList{"<Device id=\"DV0000000000000000000000000000000000042\" harddisk=\"0\" outside=\"1\""};
    QTest::newRow("AlarmLink")
        << 5
        << QByteArray("<AlarmLink><AlarmDevice id=\"D1001C01\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"256\">"
                      "<Policy cameraId=\"D1001C01\" window=\"-1\" prePoint=\"300\" stay=\"70000\"/>"
                      "<Policy cameraId=\"D1001C01\" window=\"1\" prePoint=\"0\" stay=\"10\"/>"
                      "<Action cameraId=\"D1001C01\" action=\"258\" auto=\"0\" stay=\"10\"/></MotionDetect></AlarmDevice></AlarmLink>")
        << QByteArrayList{"view=\"256\"", "window=\"-1\" prePoint=\"300\" stay=\"70000\"",
                          "window=\"1\" prePoint=\"0\" stay=\"10\"", "action=\"258\""};
    QTest::newRow("AlarmLink, a long source id")
        << 5
        << QByteArray("<AlarmLink><AlarmDevice id=\"DV0000000000000000000000000000000000042C01\"><MotionDetect resumeTask=\"0\" notice=\"0\" view=\"1\">"
                      "<Policy cameraId=\"DV0000000000000000000000000000000000042C01\" window=\"0\" prePoint=\"1\" stay=\"10\"/>"
                      "</MotionDetect></AlarmDevice></AlarmLink>")
        << QByteArrayList{"<AlarmDevice id=\"DV0000000000000000000000000000000000042C01\">",
                          "<Policy cameraId=\"DV0000000000000000000000000000000000042C01\""};
}

// What another writer put in and the program did not set goes back to the server as it was
// read, when an upload of the document carries an edit of something else.
void TestServerDocuments::othersValuesGoBackUp()
{
    QFETCH(int, type);
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, kept);
    putDocument(type, text);
    QCOMPARE(client()->loadAlarmConfigs(), 0);
    QVERIFY(client()->alarmDocumentRead(type));
    switch (type) {
    case 3: client()->alarmGlobal()->other()->SetCoverPrevious(1); break;
    case 4: client()->alarmEnable()->FindDevice("D1001")->GetChannel(0)->SetLost(1); break;
    default: client()->alarmLink()->AddDevice("D1002C01")->AddItem(1)->SetView(1); break;
    }
    QCOMPARE(client()->uploadAlarmConfig(type, false), 1);
    const QByteArray uploaded = CorsettControl::document(type);
    for (const QByteArray &part : kept)
        QVERIFY2(uploaded.contains(part), part.constData());
}

// Two operators edit one alarm document: this program's edit goes onto the other's store,
// unit by unit as an operator edits them (an alarm type with its period, one input's flag with
// its period, a period's begin with its end, an attribute, a child by its key, by its name or
// by its place). Only where both changed the same unit is the operator asked (answered Yes).
void TestServerDocuments::twoOperatorsMergeByWhatEachEdits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("from"); // the other operator's store: from becomes to
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("edit");    // this program's
    QTest::addColumn<QString>("asked");   // the unit named in the question as the screens name it; "" none asked
    QTest::addColumn<QByteArrayList>("stored");
    QTest::newRow("video loss here, video cover there, one channel")
        << 4 << QByteArray("cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"255\" coverTime=\"255\"")
        << QByteArray("cover=\"1\" anylize=\"0\" motionTime=\"0\" lostTime=\"255\" coverTime=\"1\"") << "D1002 loss" << ""
        << QByteArrayList{"<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"1\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\" coverTime=\"1\""};
    QTest::newRow("video loss here and there")
        << 4 << QByteArray("motion=\"1\" lost=\"0\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"255\"")
        << QByteArray("motion=\"1\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"1\"") << "D1002 loss"
        << channelAlarmRecord("Alarm.Video Lose", "D1002", 0)
        << QByteArrayList{"<Channel num=\"1\" motion=\"1\" lost=\"1\" cover=\"0\" anylize=\"0\" motionTime=\"0\" lostTime=\"0\""};
    QTest::newRow("one input here, another there")
        << 4 << QByteArray("outside=\"10\" exTime=\"01\"") << QByteArray("outside=\"11\" exTime=\"01\"") << "D1001 input 3"
        << "" << QByteArrayList{"<Device id=\"D1001\" harddisk=\"0\" outside=\"111\" exTime=\"011\">"};
    QTest::newRow("one input here and there")
        << 4 << QByteArray("outside=\"10\" exTime=\"01\"") << QByteArray("outside=\"00\" exTime=\"01\"") << "D1001 input 1"
        << CInitLanguage::text("Document.Alarm input %1 of %2").arg("1", client()->getDeviceName("D1001")) << QByteArrayList{"<Device id=\"D1001\" harddisk=\"0\" outside=\"10\" exTime=\"11\">"};
    QTest::newRow("linkage: a sound here, another alarm type there")
        << 5 << QByteArray("<AlarmDevice id=\"D1002C01\">")
        << QByteArray("<AlarmDevice id=\"D1002C01\"><MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"0\"/>")
        << "D1002C01 loss sound" << ""
        << QByteArrayList{"<MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"0\"/>", "soundFile=\"loss.wav\""};
    QTest::newRow("linkage: a sound here, the sound off there")
        << 5 << QByteArray("<VideoLost resumeTask=\"0\" notice=\"0\" view=\"1\" popVideo=\"0\"/>")
        << QByteArray("<VideoLost resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"0\"/>") << "D1002C01 loss sound" << ""
        << QByteArrayList{"<VideoLost resumeTask=\"0\" notice=\"1\" view=\"1\" popVideo=\"0\" soundFile=\"loss.wav\"/>"};
    QTest::newRow("settings: a period added there, the day's begin here")
        << 3 << QByteArray("</AlarmPeriod>") << QByteArray("<Period begintime=\"01:00\" endtime=\"02:00\"/></AlarmPeriod>")
        << "day begin" << ""
        << QByteArrayList{"<Period begintime=\"07:15\" endtime=\"20:00\"", "<Period begintime=\"01:00\" endtime=\"02:00\"/>"};
    QTest::newRow("settings: the day's end there, its begin here")
        << 3 << QByteArray("<Period begintime=\"08:00\" endtime=\"20:00\"")
        << QByteArray("<Period begintime=\"08:00\" endtime=\"19:00\"") << "day begin"
        << CInitLanguage::text("Document.Day period") << QByteArrayList{"<Period begintime=\"07:15\" endtime=\"20:00\""};
}

void TestServerDocuments::twoOperatorsMergeByWhatEachEdits()
{
    QFETCH(int, type);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, edit);
    QFETCH(QString, asked);
    QFETCH(QByteArrayList, stored);
    // The demo's documents as read here.
    const char *const files[] = {"alarm-global", "alarm-enable", "alarm-link"};
    QFile file(clienttest::sourceDir("/resources/app/demo-server/documents/") + files[type - 3] + ".xml");
    QVERIFY(file.open(QIODevice::ReadOnly));
    putDocument(type, file.readAll());
    QCOMPARE(client()->loadAlarmConfigs(), 0);
    QVERIFY(client()->alarmDocumentRead(type));
    if (edit == "D1002 loss") {
        client()->alarmEnable()->FindDevice("D1002")->GetChannel(0)->SetLost(1);
        client()->alarmEnable()->FindDevice("D1002")->GetChannel(0)->SetLostTime(0);
    } else if (edit.startsWith("D1001 input ")) {
        const uint8_t input = uint8_t(edit.right(1).toInt() - 1);
        client()->alarmEnable()->FindDevice("D1001")->SetOutside(input, 1);
        client()->alarmEnable()->FindDevice("D1001")->SetExTime(input, 1 - input % 2);
    } else if (edit == "D1002C01 loss sound") {
        client()->alarmLink()->FindDevice("D1002C01")->FindItem(1)->SetSoundFile("loss.wav");
    } else if (edit == "day begin") {
        client()->alarmGlobal()->period(0)->beginHour = 7;
        client()->alarmGlobal()->period(0)->beginMinute = 15;
    }
    QByteArray other = CorsettControl::document(type);
    QVERIFY2(other.count(from) == 1, other.constData());
    putDocument(type, other.replace(from, to));

    QStringList questions;
    ModalSeam::setAnswerer([&questions](const ModalRequest &r) {
        if (r.icon != QMessageBox::Question)
            return int(QMessageBox::Ok);
        questions << r.text;
        return int(QMessageBox::Yes);
    });
    const auto restore = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
    QCOMPARE(client()->uploadAlarmConfig(type, false), 1);
    QCOMPARE(questions.size(), asked.isEmpty() ? 0 : 1);
    if (!asked.isEmpty())
        QVERIFY2(questions[0].contains(": " + asked + "."), qPrintable(questions[0]));
    const QByteArray server = CorsettControl::document(type);
    for (const QByteArray &part : stored)
        QVERIFY2(server.contains(part), (part + "\nnot in\n" + server).constData());
}

// A linked source emptied here (its alarm type's flags off, its one camera taken out: the page
// lets the emptied record go) while the other operator stores the linkage: what each changed is
// a camera, a flag or a type of its own; only a camera the other changed is asked about. The
// source stays where the other put something in it, and goes where nothing of it is left.
void TestServerDocuments::linkedSourceEmptiedHere_data()
{
    QTest::addColumn<QByteArray>("from"); // the other operator's store: from becomes to
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArrayList>("stored");
    QTest::addColumn<QByteArrayList>("gone");
    const QByteArray policy = "<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"3\" stay=\"15\"/>";
    const QByteArray source = "<AlarmDevice id=\"D1001C02\">";
    const QByteArray added = "<Policy cameraId=\"D1002C01\" window=\"1\" prePoint=\"1\" stay=\"15\"/>";
    QTest::newRow("nothing there") << QByteArray() << QByteArray() << false << QByteArrayList{}
                                   << QByteArrayList{source, policy};
    QTest::newRow("another camera linked there")
        << policy << policy + added << false
        << QByteArrayList{source, "<MotionDetect resumeTask=\"0\" notice=\"0\" view=\"0\" popVideo=\"0\">", added}
        << QByteArrayList{policy};
    QTest::newRow("another alarm type linked there")
        << QByteArray("</MotionDetect>\n    </AlarmDevice>\n    <AlarmDevice id=\"D1002C01\">")
        << QByteArray("</MotionDetect>\n        <VideoLost resumeTask=\"0\" notice=\"1\" view=\"0\" popVideo=\"0\"/>\n    </AlarmDevice>\n    <AlarmDevice id=\"D1002C01\">")
        << false << QByteArrayList{source, "<VideoLost resumeTask=\"0\" notice=\"1\" view=\"0\" popVideo=\"0\"/>"}
        << QByteArrayList{policy, "prePoint=\"3\""};
    QTest::newRow("its pop-up turned off there")
        << QByteArray("view=\"1\" popVideo=\"1\">\n            " + policy)
        << QByteArray("view=\"1\" popVideo=\"0\">\n            " + policy) << false << QByteArrayList{}
        << QByteArrayList{source, policy};
    QTest::newRow("its camera's preset changed there")
        << policy << QByteArray("<Policy cameraId=\"D1001C01\" window=\"0\" prePoint=\"4\" stay=\"15\"/>") << true
        << QByteArrayList{} << QByteArrayList{source, "prePoint=\"4\""};
}

void TestServerDocuments::linkedSourceEmptiedHere()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, asked);
    QFETCH(QByteArrayList, stored);
    QFETCH(QByteArrayList, gone);
    QFile file(clienttest::sourceDir("/resources/app/demo-server/documents/alarm-link.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    putDocument(5, file.readAll());
    QCOMPARE(client()->loadAlarmConfigs(), 0);
    QVERIFY(client()->alarmDocumentRead(5));
    // As the page leaves it: the flags off, the camera taken out, the emptied records let go.
    AlarmLinkItem *item = client()->alarmLink()->FindDevice("D1001C02")->FindItem(3);
    QVERIFY(item);
    item->SetView(0);
    item->SetPopVideo(0);
    QCOMPARE(item->RemovePolicy("D1001C01"), 0);
    QVERIFY(item->IsEmpty());
    client()->alarmLink()->FindDevice("D1001C02")->RemoveItem(3);
    QVERIFY(client()->alarmLink()->FindDevice("D1001C02")->IsEmpty());
    QCOMPARE(client()->alarmLink()->RemoveDevice("D1001C02"), 0);
    if (!from.isEmpty()) {
        QByteArray other = CorsettControl::document(5);
        QVERIFY2(other.count(from) == 1, other.constData());
        putDocument(5, other.replace(from, to));
    }
    QStringList questions;
    ModalSeam::setAnswerer([&questions](const ModalRequest &r) {
        if (r.icon != QMessageBox::Question)
            return int(QMessageBox::Ok);
        questions << r.text;
        return int(QMessageBox::Yes);
    });
    const auto restore = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); }); });
    QCOMPARE(client()->uploadAlarmConfig(5, false), 1);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    const QByteArray server = CorsettControl::document(5);
    for (const QByteArray &part : stored)
        QVERIFY2(server.contains(part), (part + "\nnot in\n" + server).constData());
    for (const QByteArray &part : gone)
        QVERIFY2(!server.contains(part), (part + "\nin\n" + server).constData());
    // The other sources as they were.
    QVERIFY(server.contains("<AlarmDevice id=\"D1001C01\">"));
    QVERIFY(server.contains("<AlarmDevice id=\"D1002C01\">"));
}

void TestServerDocuments::unreadDocumentToldAtTheRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refusedCopy"); // else a text that is no document
    const QList<QPair<int, QString>> types{{1, "Document.Tour tasks"},
                                           {3, "Document.Alarm settings"},
                                           {4, "Document.Alarm arming"},
                                           {5, "Document.Alarm linkage"}};
    for (const auto &t : types) {
        QTest::addRow("type %d, copy refused", t.first) << t.first << t.second << true;
        QTest::addRow("type %d, not read whole", t.first) << t.first << t.second << false;
    }
}

// A server document that cannot be read is told when it is read (at login, and at a later load),
// naming the document and the failure; a load that finds the same failure again does not tell it
// twice, unless asked (the alarm page's Refresh).
void TestServerDocuments::unreadDocumentToldAtTheRead()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, refusedCopy);
    const QByteArray whole = type == 1 ? scheme({{"A", 4}}) : alarmDocument(type);
    auto load = [type](bool tellAgain = false) {
        if (type == 1)
            client()->loadMonitorProject();
        else
            client()->loadAlarmConfigs(tellAgain);
    };
    auto spoil = [&] {
        if (refusedCopy)
            CorsettControl::scriptDocumentCopy(type, P_CLIENT_ERR_NO_CONNECT);
        else
            putDocument(type, "<no document");
    };
    // The monitor scheme's reader gives -102 for text that is no XML.
    const QString code = QString::number(refusedCopy ? P_CLIENT_ERR_NO_CONNECT : type == 1 ? -102 : -101);
    const QString told = "Tip." + name + " on the server could not be read (error " + code + ")";
    auto texts = [] {
        QStringList out;
        for (const ModalRequest &r : ModalSeam::requests())
            out << r.text;
        ModalSeam::clearRequests();
        return out;
    };

    putDocument(type, whole);
    load();
    QCOMPARE(texts(), QStringList());
    spoil();
    load();
    QCOMPARE(texts(), QStringList{told});
    if (type != 1)
        QCOMPARE(client()->alarmDocumentReadFailure(type), told);
    // The same failure at the next load: told already.
    spoil();
    load();
    QCOMPARE(texts(), QStringList());
    if (type != 1) {
        spoil();
        load(true);
        QCOMPARE(texts(), QStringList{told});
    }
    // Read whole again: nothing to tell, and the next failure is told anew.
    putDocument(type, whole);
    load();
    QCOMPARE(texts(), QStringList());
    if (type != 1)
        QCOMPARE(client()->alarmDocumentReadFailure(type), QString());
    spoil();
    load();
    QCOMPARE(texts(), QStringList{told});
    putDocument(type, whole);
    load();
}

void TestServerDocuments::alarmConfigsSignalAlways()
{
    for (int t = 3; t <= 5; ++t)
        putDocument(t, "");
    QSignalSpy updated(client(), SIGNAL(alarmCfgUpdated()));
    QCOMPARE(client()->loadAlarmConfigs(), 0);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetServerDocument")).size(), 3);
}

void TestServerDocuments::uploadRetriedWithNeededSize()
{
    // Eighty devices with every channel armed print to more than the first buffer holds.
    XMLAlarmEnable *doc = client()->alarmEnable();
    doc->Clear();
    for (int d = 0; d < 80; ++d) {
        DeviceAlarmEnable *device = doc->AddDevice(QByteArray("D" + QByteArray::number(2000 + d)).constData());
        for (int c = 0; c < 256; ++c)
            device->GetChannel(uint8_t(c))->SetMotion(1);
    }
    QByteArray text(4 << 20, '\0');
    int needed = 0;
    QCOMPARE(doc->Serialize(text.data(), text.size(), &needed), 0);
    text.truncate(int(qstrlen(text.constData())));
    QVERIFY(text.size() > 2048000);

    CorsettControl::clearCalls();
    QCOMPARE(client()->uploadAlarmConfig(4, false), 1);
    QVERIFY(ModalSeam::requests().isEmpty());
    QCOMPARE(CorsettControl::document(4), text);

    // The document's own answer for a small buffer: the needed length, and nothing copied.
    char small[8] = {};
    needed = 0;
    QCOMPARE(doc->Serialize(small, sizeof(small), &needed), -102);
    QCOMPARE(needed, text.size() + 2);
    QCOMPARE(small[0], '\0');
    QCOMPARE(doc->Serialize(nullptr, 100, &needed), -101);
    doc->Clear();
}

void TestServerDocuments::uploadBoxes_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok, quiet") << 0 << false << 1 << QString();
    QTest::newRow("ok, shown") << 0 << true << 1 << "Tip.Upload successfully!";
    QTest::newRow("refused") << -601 << true << 0 << "Tip.Upload Failed!error:-601";
}

void TestServerDocuments::uploadBoxes()
{
    QFETCH(int, sdk);
    QFETCH(bool, show);
    QFETCH(int, result);
    QFETCH(QString, text);
    // An edit the server does not hold yet (each row's own): one it holds already would not go.
    static int edits = 0;
    client()->alarmLink()->Parse(QByteArray("<AlarmLink><AlarmDevice id=\"D9") + QByteArray::number(++edits)
                                 + "C01\"><MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\"/></AlarmDevice></AlarmLink>");
    if (sdk != 0)
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), sdk);
    QCOMPARE(client()->uploadAlarmConfig(5, show), result);
    const auto boxes = ModalSeam::requests();
    if (text.isEmpty()) {
        QVERIFY(boxes.isEmpty());
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QStringLiteral("System.Prompt"));
    QCOMPARE(boxes.first().text, text);
    QCOMPARE(boxes.first().icon, sdk ? QMessageBox::Critical : QMessageBox::Information);
}

void TestServerDocuments::uploadAllFailsWhenAnyFails_data()
{
    QTest::addColumn<int>("failing"); // 0: none
    QTest::newRow("all stored") << 0;
    QTest::newRow("global refused") << 3;
    QTest::newRow("enable refused") << 4;
    QTest::newRow("link refused") << 5;
}

void TestServerDocuments::uploadAllFailsWhenAnyFails()
{
    QFETCH(int, failing);
    // An edit in each that the server does not hold yet (each row's own): a document the server
    // holds as it is here would not go.
    // (The server's copies read first: a scripted store stores nothing.)
    QCOMPARE(client()->loadAlarmConfigs(), 0);
    static int edits = 0;
    const QByteArray id = "D8" + QByteArray::number(++edits);
    client()->alarmGlobal()->period(0)->beginMinute = uint8_t(edits);
    client()->alarmEnable()->Clear();
    client()->alarmEnable()->AddDevice(id.constData());
    client()->alarmLink()->Parse("<AlarmLink><AlarmDevice id=\"" + id
                                 + "C01\"><MotionDetect resumeTask=\"0\" notice=\"1\" view=\"1\"/></AlarmDevice></AlarmLink>");
    // Let the earlier documents through and refuse the failing one.
    if (failing) {
        for (int t = 3; t < failing; ++t)
            CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), 0);
        CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), -601);
    }
    QCOMPARE(client()->uploadAllAlarmConfigs(), failing ? 0 : 1);
    // All three are tried whatever fails.
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).size(), 3);
    const auto boxes = ModalSeam::requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, failing ? QStringLiteral("Tip.Upload Failed!") : QStringLiteral("Tip.Upload successfully!"));
    QCOMPARE(boxes.first().icon, failing ? QMessageBox::Critical : QMessageBox::Information);
}

void TestServerDocuments::soundIniOnGlobalUpload()
{
    const QString ini = m_fixture.dir() + QStringLiteral("/sound.ini");
    QFile::remove(ini);
    client()->uploadAlarmConfig(4, false);
    QVERIFY(!QFile::exists(ini));
    client()->uploadAlarmConfig(3, false);
    QVERIFY(QFile::exists(ini));
}

// Edits of a scheme, ';' between them: "name A=X", "windows A=9", "remove A", "add C".
void editScheme(XMLMonitorScheme *scheme, const QString &edits)
{
    for (const QString &edit : edits.split(';', Qt::SkipEmptyParts)) {
        const QString what = edit.section(' ', 0, 0), task = edit.section(' ', 1).section('=', 0, 0),
                      value = edit.section('=', 1);
        MonitorTask *t = scheme->FindTask(task.toLatin1().constData());
        if (what == "add")
            scheme->AddTask(task.toLatin1().constData(), 1);
        else if (what == "remove")
            scheme->RemoveTask(task.toLatin1().constData());
        else if (what == "name" && t)
            t->SetName(value.toLatin1().constData());
        else if (what == "windows" && t)
            t->SetWindowCount(value.toInt());
    }
}

// The tasks of a scheme as "name:windows", in their order.
QString schemeTasks(XMLMonitorScheme &scheme)
{
    QStringList tasks;
    for (int i = 0; i < scheme.TaskCount(); ++i)
        tasks << QString::fromLatin1(scheme.TaskAt(i)->Name()) + ':' + QString::number(scheme.TaskAt(i)->WindowCount());
    return tasks.join(',');
}

// The facade's store of the tour scheme puts what it changed since its read onto what another
// writer stored meanwhile: a task, a removal and a value only the other changed stay; a value
// both changed is asked about (Yes keeps this program's, No the other's). What runs then is
// what the server holds.
void TestServerDocuments::monitorSchemeSaveKeepsAnotherStore_data()
{
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("there");
    QTest::addColumn<int>("answer"); // 0: nothing asked
    QTest::addColumn<QString>("stored");
    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    QTest::newRow("another task changed there") << "windows A=9" << "name B=Gate" << 0 << "A:9,Gate:4";
    QTest::newRow("a task added there") << "windows A=9" << "add C" << 0 << "A:9,B:4,C:1";
    QTest::newRow("a task removed there") << "windows A=9" << "remove B" << 0 << "A:9";
    QTest::newRow("a task removed here") << "remove B" << "name A=Yard" << 0 << "Yard:4";
    QTest::newRow("one task, other values") << "windows A=9" << "name A=Yard" << 0 << "Yard:9,B:4";
    QTest::newRow("tasks added on both sides") << "add C" << "add D" << 0 << "A:4,B:4,D:1,C:1";
    QTest::newRow("one task added alike on both sides") << "add C" << "add C" << 0 << "A:4,B:4,C:1";
    QTest::newRow("nothing changed here") << "" << "name A=Yard" << 0 << "Yard:4,B:4";
    QTest::newRow("one value both changed, Yes") << "name A=Mine" << "name A=Theirs" << yes << "Mine:4,B:4";
    QTest::newRow("one value both changed, No") << "name A=Mine" << "name A=Theirs" << no << "Theirs:4,B:4";
    QTest::newRow("changed here, removed there, Yes") << "windows B=9" << "remove B" << yes << "A:4,B:9";
    QTest::newRow("changed here, removed there, No") << "windows B=9" << "remove B" << no << "A:4";
}

void TestServerDocuments::monitorSchemeSaveKeepsAnotherStore()
{
    QFETCH(QString, here);
    QFETCH(QString, there);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    putDocument(P_CLIENT_DOC_MONITOR_SCHEME, scheme({{"A", 4}, {"B", 4}}));
    client()->loadMonitorProject();
    const auto restore = qScopeGuard([] {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        putDocument(P_CLIENT_DOC_MONITOR_SCHEME, "<MonitorScheme/>");
        client()->loadMonitorProject();
    });
    editScheme(client()->monitorScheme(), here);
    XMLMonitorScheme other;
    QCOMPARE(other.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
    editScheme(&other, there);
    putDocument(P_CLIENT_DOC_MONITOR_SCHEME, other.Print());
    int questions = 0;
    ModalSeam::setAnswerer([&](const ModalRequest &r) {
        if (r.icon != QMessageBox::Question)
            return int(QMessageBox::Ok);
        ++questions;
        return answer ? answer : int(QMessageBox::Cancel);
    });
    QCOMPARE(client()->saveMonitorProject(), 0);
    QCOMPARE(questions, answer ? 1 : 0);
    XMLMonitorScheme server;
    QCOMPARE(server.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
    QCOMPARE(schemeTasks(server), stored);
    QSet<int> ids;
    for (int i = 0; i < server.TaskCount(); ++i)
        ids.insert(server.TaskAt(i)->Id());
    QCOMPARE(ids.size(), server.TaskCount());
    // What runs (the tour menu) is the server's.
    QCOMPARE(schemeTasks(*client()->monitorScheme()), stored);
}

void TestServerDocuments::monitorSchemeRoundTrip()
{
    XMLMonitorScheme doc;
    QCOMPARE(doc.parse(nullptr), -101);
    QCOMPARE(doc.parse("<MonitorScheme><Tasks idCreator=\"2\">"), -102);
    const QByteArray text = scheme({{"One", 1}, {"Nine", 9}});
    QCOMPARE(doc.parse(text.constData()), 0);
    QStringList names;
    for (const MonitorTask *t = doc.FirstTask(); t; t = doc.NextTask())
        names << QString::fromLatin1(t->Name()) + ":" + QString::number(t->WindowCount());
    QCOMPARE(names, (QStringList{"One:1", "Nine:9"}));
    const QByteArray printedForm = doc.Print();
    QByteArray out(printedForm.size(), '\0');
    int printed = -1;
    QCOMPARE(doc.serialize(out.data(), out.size(), &printed), -102); // no room for the zero
    out.resize(printedForm.size() + 1);
    QCOMPARE(doc.serialize(out.data(), out.size(), &printed), 0);
    QCOMPARE(printed, printedForm.size());
    QCOMPARE(out.left(printed), printedForm);
}

void TestServerDocuments::schemeGivesMenuActions()
{
    const QString chinese = QString::fromUtf8("\xe5\xb7\xa1\xe6\xa3\x80"); // GB18030 on the wire
    putDocument(1, scheme({{"T1", 4}, {chinese, 9}, {"T3", 1}, {"T4", 16}, {"T5", 4}}));
    client()->loadMonitorProject();
    QStringList texts = actionTexts();
    QCOMPARE(texts.size(), 8);
    QCOMPARE(texts.at(0), QString::fromUtf8("\xe6\x9a\x82\xe5\x81\x9c/\xe6\x81\xa2\xe5\xa4\x8d"));
    QCOMPARE(texts.at(1), QString::fromUtf8("\xe5\x81\x9c\xe6\xad\xa2"));
    QCOMPARE(texts.at(2), QString::fromUtf8("\xe5\xae\x9a\xe6\x97\xb6\xe8\xbd\xae\xe5\xb7\xa1"));
    QCOMPARE(texts.mid(3), (QStringList{"T1", chinese, "T3", "T4", "T5"}));
    for (QAction *a : client()->tourPlanActions()->actions())
        QVERIFY(a->isCheckable());

    // Each action is mapped to its index.
    QSignalSpy mapped(client()->findChild<QSignalMapper *>(), SIGNAL(mapped(int)));
    m_runner.log.clear();
    for (int i = 0; i < 8; ++i)
        client()->tourPlanActions()->actions().at(i)->trigger();
    QList<int> indexes;
    for (const auto &args : mapped)
        indexes << args.first().toInt();
    QCOMPARE(indexes, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    client()->onMonitorPlan(CGlobalRegistry::instance()->m_planTaskName); // stop whatever runs

    // Fetched again with two tasks: actions 5, 6 and 7 go away and are deleted.
    QPointer<QAction> gone = client()->tourPlanActions()->actions().at(6);
    putDocument(1, scheme({{"U1", 4}, {"U2", 4}}));
    client()->loadMonitorProject();
    QCOMPARE(actionTexts().mid(3), (QStringList{"U1", "U2"}));
    QVERIFY(gone.isNull());
}

void TestServerDocuments::taskEntriesStartAndStop()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    reg->m_tourPlanGroup = &m_group;
    putDocument(1, scheme({{"Four", 4}, {"Nine", 9}}));
    client()->loadMonitorProject();
    reg->m_liveSplitCount = 4;
    m_box.calls.clear();
    m_runner.log.clear();

    // Choosing the 9-window task switches the view first, then hands the task over cleared.
    client()->onManagerTourPlan(4);
    QCOMPARE(m_box.calls, (QList<QList<int>>{{9, 0}}));
    QCOMPARE(reg->m_liveSplitCount, 9);
    QCOMPARE(m_runner.log, (QStringList{"setTask Nine 1", "start"}));
    QCOMPARE(reg->m_planState, 1);
    QCOMPARE(reg->m_planTaskName, QStringLiteral("Nine"));
    QCOMPARE(checkedText(), QStringLiteral("Nine"));
    QCOMPARE(m_group.commands.first(), 0);

    // The same entry again stops it and leaves nothing checked.
    m_runner.log.clear();
    client()->onManagerTourPlan(4);
    QCOMPARE(m_runner.log, QStringList{"stop"});
    QCOMPARE(reg->m_planState, 0);
    QVERIFY(reg->m_planTaskName.isEmpty());
    QVERIFY(checkedText().isEmpty());

    // By name: no view change, windows kept, its entry checked.
    m_box.calls.clear();
    m_runner.log.clear();
    client()->onMonitorPlan(QStringLiteral("Four"));
    client()->onMonitorPlan(QStringLiteral("Nine"));
    QVERIFY(m_box.calls.isEmpty());
    QCOMPARE(m_runner.log, (QStringList{"setTask Four 0", "start", "setTask Nine 0", "start"}));
    QCOMPARE(checkedText(), QStringLiteral("Nine"));
    m_runner.log.clear();
    client()->onMonitorPlan(QStringLiteral("No such task"));
    client()->onMonitorPlan(7);
    QVERIFY(m_runner.log.isEmpty());
    client()->onMonitorPlan(QStringLiteral("Nine"));
    QCOMPARE(m_runner.log, QStringList{"stop"});
    reg->m_tourPlanGroup = nullptr;
}

// Another writer stored two tasks under one id: each entry of the menu starts and ticks its own
// task, and the upload gives the later one the id it now has.
void TestServerDocuments::tasksStoredUnderOneId()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    reg->m_tourPlanGroup = &m_group;
    const auto restore = qScopeGuard([reg] { reg->m_tourPlanGroup = nullptr; });
    putDocument(1, "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"2\" windows=\"4\" name=\"Gate\"/>"
                   "<Task id=\"2\" windows=\"4\" name=\"Yard\"/><Task id=\"3\" windows=\"4\" name=\"Dock\"/>"
                   "</Tasks></MonitorScheme>");
    client()->loadMonitorProject();
    QCOMPARE(actionTexts().mid(3), (QStringList{"Gate", "Yard", "Dock"}));
    reg->m_liveSplitCount = 4;
    m_runner.log.clear();

    client()->onManagerTourPlan(4);
    QCOMPARE(m_runner.log, (QStringList{"setTask Yard 1", "start"}));
    QCOMPARE(reg->m_planTaskName, QStringLiteral("Yard"));
    QCOMPARE(checkedText(), QStringLiteral("Yard"));

    // The entry of the first task starts it in the place of the second.
    m_runner.log.clear();
    client()->onManagerTourPlan(3);
    QCOMPARE(m_runner.log, (QStringList{"setTask Gate 1", "start"}));
    QCOMPARE(checkedText(), QStringLiteral("Gate"));
    client()->onMonitorPlan(reg->m_planTaskName);
    QVERIFY(reg->m_planTaskName.isEmpty());

    QVERIFY(client()->saveMonitorProject() >= 0);
    XMLMonitorScheme stored;
    QCOMPARE(stored.Parse(CorsettControl::document(P_CLIENT_DOC_MONITOR_SCHEME).constData()), 0);
    QCOMPARE(stored.FindTask("Gate")->Id(), 2);
    QCOMPARE(stored.FindTask("Dock")->Id(), 3);
    const int yard = stored.FindTask("Yard")->Id();
    QVERIFY(yard != 2 && yard != 3);
    QCOMPARE(client()->monitorScheme()->FindTask("Yard")->Id(), yard);
}

void TestServerDocuments::pauseResumeAndStop()
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    reg->m_tourPlanGroup = &m_group;
    putDocument(1, scheme({{"Four", 4}}));
    client()->loadMonitorProject();
    m_group.state = 0;

    // Stop with nothing running only unchecks.
    client()->tourPlanActions()->actions().at(3)->setChecked(true);
    m_runner.log.clear();
    client()->onManagerTourPlan(1);
    QVERIFY(checkedText().isEmpty());
    QVERIFY(m_runner.log.isEmpty());

    // Tour stopped, task running: pause pauses the runner and checks the task's entry.
    client()->onMonitorPlan(QStringLiteral("Four"));
    m_runner.log.clear();
    client()->onManagerTourPlan(0);
    QCOMPARE(m_runner.log, QStringList{"setPaused 1 1"});
    QCOMPARE(checkedText(), QStringLiteral("Four"));
    // Again: resume, windows stopped first.
    m_runner.log.clear();
    client()->onManagerTourPlan(0);
    QCOMPARE(m_runner.log, QStringList{"setPaused 0 1"});
    QCOMPARE(m_group.commands.last(), 2);

    // Scheduled tour entry starts a stopped tour and stops a running one.
    client()->onManagerTourPlan(2);
    QCOMPARE(m_group.state, 3);
    client()->onManagerTourPlan(2);
    QCOMPARE(m_group.state, 0);

    // Stop ends the running task too.
    m_runner.log.clear();
    client()->onManagerTourPlan(1);
    QCOMPARE(m_runner.log, QStringList{"stop"});
    QVERIFY(reg->m_planTaskName.isEmpty());
    reg->m_tourPlanGroup = nullptr;
}

void TestServerDocuments::emapUploadSendsEmptyText()
{
    putDocument(P_CLIENT_DOC_EMAP, "<Maps><Map id=\"1\"/></Maps>");
    CorsettControl::clearCalls();
    QCOMPARE(client()->uploadEmapDocument(), 0);
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().args.at(0), QStringLiteral("2"));
    QCOMPARE(calls.first().args.at(2), QStringLiteral("0"));
    // Nothing was serialised into the zeroed buffer: the server now holds an empty text.
    QCOMPARE(CorsettControl::document(P_CLIENT_DOC_EMAP), QByteArray());
    QVERIFY(ModalSeam::requests().isEmpty());
    // A refusal is returned unchanged.
    CorsettControl::scriptResult(QStringLiteral("P_Client_SetServerDocument"), -601);
    QCOMPARE(client()->uploadEmapDocument(), -601);
}

void TestServerDocuments::emapMessages()
{
    // The e-map message asks the server for its e-map information; the e-map result message
    // fetches the e-map document and hands it on.
    putDocument(P_CLIENT_DOC_EMAP, "<Maps/>");
    CorsettControl::clearCalls();
    QSignalSpy handed(client(), &CClient::updateEMap);
    sdkpush::message(7, 0, QByteArray(), 0, QByteArray());
    QTRY_COMPARE(CorsettControl::calls(QStringLiteral("P_Client_UpdateEmapInfo")).size(), 1);

    QByteArray seen;
    QMetaObject::Connection c = connect(client(), &CClient::updateEMap, [&](char *d) { seen = QByteArray(d); });
    sdkpush::message(14, 1, QByteArray(), 0, QByteArray("ok"));
    QTRY_COMPARE(seen, QByteArray("<Maps/>"));
    disconnect(c);
    // The server's own result to the request comes too: waited for, so that no fetch of this
    // test reaches the next one.
    QTRY_COMPARE(handed.count(), 2);
}

// The server's word that the map changed, refused at the request or at the document's copy: the
// map keeps what it showed, and the notice line says the map was not fetched, once while the
// refusals last (the server may say it again and again), never in a box.
void TestServerDocuments::refusedEmapRefetchIsToldOnce_data()
{
    QTest::addColumn<bool>("atCopy"); // refused at the document's copy, else at the request
    QTest::newRow("request refused") << false;
    QTest::newRow("document copy refused") << true;
}

void TestServerDocuments::refusedEmapRefetchIsToldOnce()
{
    QFETCH(bool, atCopy);
    FancyMessageBox *notice = FancyMessageBox::instance();
    QByteArray seen;
    QMetaObject::Connection c = connect(client(), &CClient::updateEMap, [&](char *d) { seen = QByteArray(d); });
    const auto done = qScopeGuard([c] { disconnect(c); });
    const QString told = CInitLanguage::text("Tip.Map document not fetched");
    // One message 7 handled to its end: the request, and the document's copy it brings.
    auto changed = [&]() {
        CorsettControl::clearCalls();
        if (atCopy)
            CorsettControl::scriptDocumentCopy(P_CLIENT_DOC_EMAP, P_CLIENT_ERR_NO_CONNECT);
        else
            CorsettControl::scriptResult(QStringLiteral("P_Client_UpdateEmapInfo"), -601);
        sdkpush::message(7, 0, QByteArray(), 0, QByteArray());
        QTRY_COMPARE(CorsettControl::calls(QStringLiteral("P_Client_UpdateEmapInfo")).size(), 1);
        if (atCopy)
            QTRY_COMPARE(CorsettControl::calls(QStringLiteral("P_Client_GetServerDocument")).size(), 2);
        QCoreApplication::processEvents();
    };
    putDocument(P_CLIENT_DOC_EMAP, "<Maps first=\"1\"/>");
    sdkpush::message(7, 0, QByteArray(), 0, QByteArray());
    QTRY_COMPARE(seen, QByteArray("<Maps first=\"1\"/>"));
    putDocument(P_CLIENT_DOC_EMAP, "<Maps second=\"1\"/>");
    ModalSeam::clearRequests();
    for (int round = 0; round < 2; ++round) {
        notice->setText(QString());
        changed();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen, QByteArray("<Maps first=\"1\"/>"));
        if (round == 0) {
            QVERIFY2(notice->text().contains(told), qPrintable(notice->text()));
            QVERIFY2(notice->text().contains(atCopy ? QString::number(P_CLIENT_ERR_NO_CONNECT) : QStringLiteral("-601")),
                     qPrintable(notice->text()));
        } else {
            QCOMPARE(notice->text(), QString());
        }
    }
    QVERIFY(ModalSeam::requests().isEmpty());
    // A fetch that goes through shows the new map; the next refusal is told again.
    sdkpush::message(7, 0, QByteArray(), 0, QByteArray());
    QTRY_COMPARE(seen, QByteArray("<Maps second=\"1\"/>"));
    notice->setText(QString());
    changed();
    QVERIFY2(notice->text().contains(told), qPrintable(notice->text()));
}

void TestServerDocuments::storeTooLarge_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::newRow("monitor scheme") << 1 << QString();
    QTest::newRow("pre-programs") << 6 << "Tip.Alarm scheme is too large to serialize!";
}

void TestServerDocuments::storeTooLarge()
{
    // Larger than the 2,048,000-byte upload buffer: nothing is sent, the stored text stays.
    QFETCH(int, type);
    QFETCH(QString, box);
    const QByteArray big = "<Doc note=\"" + QByteArray(2100000, 'a') + "\"/>";
    putDocument(type, "<Kept/>");
    CorsettControl::clearCalls();
    int result = 0;
    if (type == 1) {
        // Channels with long texts until the print outgrows the buffer.
        XMLMonitorScheme *doc = client()->monitorScheme();
        MonitorTask *task = doc->AddTask("Big", 64);
        task->SetWindowCount(64);
        const QByteArray text(255, 't');
        for (int i = 0; i < 6000; ++i)
            task->Window(i % 64)->AddChannel("D1001C01", 2, 10, -1)->SetText(text.constData());
        QVERIFY(doc->Print().size() > XMLMonitorScheme::UploadBufferSize);
        result = client()->saveMonitorProject();
        QCOMPARE(result, -1);
    } else {
        QCOMPARE(client()->preProgramManager()->Parse(preProgramText(QByteArray(2100000, 'a')).constData()), 0);
        result = client()->saveDecoderPreProgram(1);
        QVERIFY(result < 0);
    }
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_SetServerDocument")).isEmpty());
    QCOMPARE(CorsettControl::document(type), QByteArray("<Kept/>"));
    const auto boxes = ModalSeam::requests();
    if (box.isEmpty()) {
        QVERIFY(boxes.isEmpty());
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, box);
        QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    }
    client()->monitorScheme()->parse("<MonitorScheme/>");
    client()->preProgramManager()->Clear();
}

QTEST_MAIN(TestServerDocuments)
#include "tst_serverdocuments.moc"
