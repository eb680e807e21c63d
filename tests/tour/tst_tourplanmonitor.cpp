// The scheduled tours: time windows checked and kept, the plan file read and written, the
// 2000 ms tick that switches the plan tasks on and off at their minutes (injected clock), the
// run states, and the plans kept in line with the scheme's tasks.
#include <QtTest>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinisettings.h"
#include "clock.h"
#include "ctourplanmonitor.h"
#include "helper_tourfixture.h"
#include "localzone.h"
#include "modalseam.h"
#include "monitorplanrunner.h"
#include "testpaths.h"

namespace {

const QByteArray kMonitorScheme = "<MonitorScheme><Tasks idCreator=\"3\">"
                           "<Task id=\"1\" name=\"Morning\" windows=\"1\"/>"
                           "<Task id=\"2\" name=\"Noon\" windows=\"4\"/>"
                           "<Task id=\"3\" name=\"Night\" windows=\"1\"/>"
                           "</Tasks></MonitorScheme>";

// Records what the scheduler asks of the runner.
class RecordingRunner : public MonitorPlanRunner
{
public:
    void setTask(const MonitorTask &task, bool) override { log << QStringLiteral("on ") + task.Name(); }
    void start() override {}
    void stop() override { log << QStringLiteral("off"); }
    void setPaused(bool, bool) override {}
    bool isPaused() const override { return false; }
    QStringList log;
};

// A runner whose first stop runs a call of the test, as whatever a box shown inside the stop
// would run (a tick's switch queued meanwhile).
class ReenteredRunner : public RecordingRunner
{
public:
    void stop() override
    {
        RecordingRunner::stop();
        if (inside) {
            const auto call = std::move(inside);
            inside = nullptr;
            call();
        }
    }
    std::function<void()> inside;
};

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute));
}

void writeFile(const QByteArray &text)
{
    QFile f(CTourPlanMonitor::planFilePath());
    if (text.isNull()) {
        f.remove();
        return;
    }
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

QByteArray readFile()
{
    QFile f(CTourPlanMonitor::planFilePath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QStringList rows(QStandardItemModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->item(r, 0)->text() + "|" + model->item(r, 1)->text() + "|" + model->item(r, 2)->text();
    return out;
}

} // namespace

class TestTourPlanMonitor : public QObject
{
    Q_OBJECT

    TourFixture m_fixture;
    RecordingRunner m_runner;
    SetClock m_clock{at(7, 0)};

    void setTime(int hour, int minute) { m_clock.set(at(hour, minute)); }
    // The last saved login of Config.ini.
    void saveLogin(const QString &user, const QString &server)
    {
        CIniSettings edit(m_fixture.appPath() + "/Config.ini");
        edit.setValue("Login_Info/UserName", user);
        edit.setValue("Login_Info/ServerIP", server);
    }
    // The fixture's login again: saved as admin of 127.0.0.1, none in effect.
    void restoreLogin()
    {
        saveLogin("admin", "127.0.0.1");
        CIniSettings(m_fixture.appPath() + "/Config.ini").setValue("Login_Info/ServerPort", QString());
        LocalSettings &login = CClient::instance()->localSettings();
        login.UserName.clear();
        login.ServerIP = "127.0.0.1";
        login.ServerPort.clear();
    }
    // One tick and the switching it queued, to its end: a task switched off lets the next one
    // on after a pause (shortened here).
    void tick(CTourPlanMonitor &monitor)
    {
        monitor.setSwitchPauseMs(20);
        monitor.tick();
        QCoreApplication::processEvents();
        QTRY_VERIFY(!monitor.switchPending());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.setUp(false));
        TourFixture::loadScheme(kMonitorScheme);
        platform::setClock(&m_clock);
    }
    void cleanupTestCase()
    {
        platform::setClock(nullptr);
        MonitorPlanRunner::install(nullptr);
        m_fixture.tearDown();
    }
    void init()
    {
        MonitorPlanRunner::install(&m_runner);
        m_runner.log.clear();
        ModalSeam::clearRequests();
        CGlobalRegistry::instance()->m_planTaskName.clear();
        CGlobalRegistry::instance()->m_planState = 0;
        writeFile(QByteArray());
        setTime(7, 0);
    }

    void filePath()
    {
        QCOMPARE(CTourPlanMonitor::planFilePath(), m_fixture.appPath() + "/admin@127.0.0.1_.json");
    }

    void hostileLoginValuesStayInTheFolder()
    {
        saveLogin("../../etc/x", "a/..\\b");
        const QString path = CTourPlanMonitor::planFilePath();
        saveLogin("admin", "127.0.0.1");
        QCOMPARE(QFileInfo(path).absolutePath(), m_fixture.appPath());
        QVERIFY(!path.mid(m_fixture.appPath().size() + 1).contains(".."));
    }

    // The file belongs to the login in effect; a login without a saved password leaves
    // Config.ini's login empty, and the last saved login is only used before any login.
    void fileOfTheLoginInEffect_data()
    {
        QTest::addColumn<QString>("savedUser");
        QTest::addColumn<QString>("savedServer");
        QTest::addColumn<QString>("user"); // the login in effect, "" before any login
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("savedPort");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("file");
        QTest::newRow("password not saved") << "" << "" << "admin" << "127.0.0.1" << "" << "" << "admin@127.0.0.1_.json";
        QTest::newRow("another user, not saved") << "" << "" << "operator" << "127.0.0.1" << "" << "" << "operator@127.0.0.1_.json";
        QTest::newRow("another user than saved") << "admin" << "127.0.0.1" << "operator" << "10.0.0.2" << "" << "" << "operator@10.0.0.2_.json";
        QTest::newRow("before any login") << "admin" << "127.0.0.1" << "" << "" << "" << "" << "admin@127.0.0.1_.json";
        // Two servers at one address: the port keeps their plans apart.
        QTest::newRow("login with its port") << "" << "" << "admin" << "127.0.0.1" << "" << "9000" << "admin@127.0.0.1_9000.json";
        QTest::newRow("other port") << "admin" << "127.0.0.1" << "admin" << "127.0.0.1" << "9000" << "9001" << "admin@127.0.0.1_9001.json";
        QTest::newRow("before any login, saved port") << "admin" << "127.0.0.1" << "" << "" << "9000" << "" << "admin@127.0.0.1_9000.json";
    }
    void fileOfTheLoginInEffect()
    {
        QFETCH(QString, savedUser);
        QFETCH(QString, savedServer);
        QFETCH(QString, user);
        QFETCH(QString, server);
        QFETCH(QString, savedPort);
        QFETCH(QString, port);
        QFETCH(QString, file);
        LocalSettings &login = CClient::instance()->localSettings();
        const auto restore = qScopeGuard([this] { restoreLogin(); });
        saveLogin(savedUser, savedServer);
        CIniSettings(m_fixture.appPath() + "/Config.ini").setValue("Login_Info/ServerPort", savedPort);
        login.UserName = user;
        login.ServerIP = server;
        login.ServerPort = port;
        QCOMPARE(CTourPlanMonitor::planFilePath(), m_fixture.appPath() + "/" + file);
    }

    // The plans of a file named without the port (older versions kept one for every port of
    // an address) are read until the login has its own file; a save writes its own and leaves
    // that file to the server of the other port.
    void olderFileWithoutThePort()
    {
        LocalSettings &login = CClient::instance()->localSettings();
        const auto restore = qScopeGuard([this] { restoreLogin(); });
        const QString older = m_fixture.appPath() + "/admin_127_0_0_1.json";
        const QByteArray shared = "[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]},{\"state\":3}]";
        {
            QFile file(older);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(shared);
        }
        const auto removeOlder = qScopeGuard([older] { QFile::remove(older); });
        login.UserName = "admin";
        login.ServerIP = "127.0.0.1";
        QStringList files;
        for (const QString port : {"9000", "9001"}) {
            login.ServerPort = port;
            QCOMPARE(CTourPlanMonitor::planReadPath(), older);
            QCOMPARE(CTourPlanMonitor::readState(), 3);
            CTourPlanMonitor monitor;
            monitor.reloadPlans();
            QCOMPARE(monitor.plans().at(1).windows.size(), 1);
            monitor.addPlanTime("Night", port == QLatin1String("9000") ? "20:00" : "21:00", "22:00", TourTime::Added);
            QCOMPARE(monitor.savePlans(), 0);
            files << CTourPlanMonitor::planFilePath();
            QCOMPARE(CTourPlanMonitor::planReadPath(), CTourPlanMonitor::planFilePath());
        }
        QCOMPARE(files, (QStringList{m_fixture.appPath() + "/admin@127.0.0.1_9000.json",
                                     m_fixture.appPath() + "/admin@127.0.0.1_9001.json"}));
        QFile file(older);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), shared);
        for (const QString &path : files) {
            QFile own(path);
            QVERIFY(own.open(QIODevice::ReadOnly));
            const QByteArray text = own.readAll();
            // In one line as the older file stands.
            QVERIFY(text.contains("\"begin\":\"08:00\""));
            QCOMPARE(text.contains("\"begin\":\"20:00\""), path.endsWith("9000.json"));
            QCOMPARE(text.contains("\"begin\":\"21:00\""), path.endsWith("9001.json"));
            QFile::remove(path);
        }
    }

    // Each login has a file of its own: logins whose user, address and port joined with "_"
    // and dots made "_" read alike keep apart, and one port typed two ways is one login's.
    void oneFilePerLogin_data()
    {
        QTest::addColumn<QStringList>("first"); // user, address, port
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("user with _, address with a dot")
            << QStringList{"ops_north", "hq.example", "9000"} << QStringList{"ops", "north.hq.example", "9000"} << false;
        QTest::newRow("address with _, port") << QStringList{"ops", "hq_1", "9000"} << QStringList{"ops", "hq", "1_9000"} << false;
        QTest::newRow("@ in user or address") << QStringList{"a@b", "c", "1"} << QStringList{"a", "b@c", "1"} << false;
        QTest::newRow("an escape typed") << QStringList{"a%40b", "c", "1"} << QStringList{"a@b", "c", "1"} << false;
        QTest::newRow("dots and underscores") << QStringList{"op", "10.0.0.2", "9000"} << QStringList{"op", "10_0_0_2", "9000"}
                                              << false;
        QTest::newRow("zeros before the port") << QStringList{"op", "hq", "09000"} << QStringList{"op", "hq", "9000"} << true;
        QTest::newRow("blanks around the port") << QStringList{"op", "hq", " 9000 "} << QStringList{"op", "hq", "9000"} << true;
        QTest::newRow("two ports") << QStringList{"op", "hq", "9000"} << QStringList{"op", "hq", "9001"} << false;
        QTest::newRow("parent steps") << QStringList{"..", "../x", "9000"} << QStringList{"_", "__x", "9000"} << false;
    }
    void oneFilePerLogin()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, same);
        const QString one = CTourPlanMonitor::planFilePath(first.at(0), first.at(1), first.at(2));
        const QString other = CTourPlanMonitor::planFilePath(second.at(0), second.at(1), second.at(2));
        QCOMPARE(one == other, same);
        for (const QString &path : {one, other}) {
            QCOMPARE(QFileInfo(path).absolutePath(), m_fixture.appPath());
            QVERIFY2(!QFileInfo(path).fileName().contains(".."), qPrintable(path));
        }
    }

    // A file an older version named for the login (its port as typed or as the number) is
    // moved over to the login's own name at the first reading, whole, and read from there;
    // the same login typed with another spelling of the port finds it.
    void olderFileOfTheLoginMovedOnce_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("older");
        QTest::newRow("as typed") << "09000" << "admin_127_0_0_1_09000.json";
        QTest::newRow("as the number") << "09000" << "admin_127_0_0_1_9000.json";
        QTest::newRow("plain port") << "9000" << "admin_127_0_0_1_9000.json";
    }
    void olderFileOfTheLoginMovedOnce()
    {
        QFETCH(QString, typed);
        QFETCH(QString, older);
        LocalSettings &login = CClient::instance()->localSettings();
        const auto restore = qScopeGuard([this] { restoreLogin(); });
        login.UserName = "admin";
        login.ServerIP = "127.0.0.1";
        login.ServerPort = typed;
        const QString own = m_fixture.appPath() + "/admin@127.0.0.1_9000.json";
        const auto removeOwn = qScopeGuard([own] { QFile::remove(own); });
        QFile::remove(own);
        const QByteArray text = "[ {\"name\": \"Noon\", \"taskId\": 2, \"time\": [{\"begin\": \"08:00\", \"end\": \"09:00\"}]},\n"
                                "  {\"state\": 3, \"note\": \"kept\"} ]\n";
        QFile file(m_fixture.appPath() + '/' + older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QCOMPARE(CTourPlanMonitor::readState(), 3);
        QVERIFY(!QFile::exists(file.fileName()));
        QFile moved(own);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), text);
        for (const QString &port : {QStringLiteral("9000"), QStringLiteral("09000")}) {
            login.ServerPort = port;
            QCOMPARE(CTourPlanMonitor::planReadPath(), own);
            CTourPlanMonitor monitor;
            monitor.reloadPlans();
            QCOMPARE(rows(monitor.model()), QStringList{"Noon|08:00 - 09:00|TourPlanGroup.NotPlaying"});
        }
    }

    // A save writes the plans it holds and keeps the rest of the file as written: the plan of
    // a task the scheme lacks at this moment with its windows, the state, elements and keys
    // another writer put in.
    void saveKeepsWhatItDoesNotHold()
    {
        writeFile("[{\"name\":\"Morning\",\"colour\":\"red\",\"time\":[{\"begin\":\"06:00\",\"end\":\"07:00\",\"note\":\"x\"},"
                  "{\"begin\":\"07:00\",\"end\":\"07:30\"}]},"
                  "\"just text\","
                  "{\"name\":\"Gone\",\"time\":[{\"begin\":\"15:00\",\"end\":\"16:00\",\"days\":[1,2]}]},"
                  "{\"state\":3,\"by\":\"hand\"}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QCOMPARE(monitor.planNames(), (QStringList{"Morning", "Noon", "Night"}));
        monitor.addPlanTime("Noon", "12:00", "13:00", TourTime::Added);
        monitor.removePlanTime(1); // Morning's 07:00 - 07:30
        QCOMPARE(monitor.savePlans(), 0);
        const QJsonArray expected = QJsonDocument::fromJson(
            "[{\"name\":\"Morning\",\"colour\":\"red\",\"time\":[{\"begin\":\"06:00\",\"end\":\"07:00\",\"note\":\"x\"}],\"taskId\":1},"
            "{\"name\":\"Noon\",\"taskId\":2,\"time\":[{\"begin\":\"12:00\",\"end\":\"13:00\"}]},"
            "{\"name\":\"Night\",\"taskId\":3,\"time\":[]},"
            "\"just text\","
            "{\"name\":\"Gone\",\"time\":[{\"begin\":\"15:00\",\"end\":\"16:00\",\"days\":[1,2]}]},"
            "{\"state\":3,\"by\":\"hand\"}]").array();
        QCOMPARE(QJsonDocument::fromJson(readFile()).array(), expected);
        QCOMPARE(CTourPlanMonitor::readState(), 3);
        // Saved again, the same.
        QCOMPARE(monitor.savePlans(), 0);
        QCOMPARE(QJsonDocument::fromJson(readFile()).array(), expected);
        // A task of the name of a plan written by name alone comes into the scheme: the plan
        // comes back with its windows, as that task's.
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"4\">"
                                "<Task id=\"1\" name=\"Morning\" windows=\"1\"/>"
                                "<Task id=\"4\" name=\"Gone\" windows=\"1\"/>"
                                "</Tasks></MonitorScheme>");
        monitor.reloadPlans();
        QCOMPARE(monitor.planNames(), (QStringList{"Morning", "Gone"}));
        QCOMPARE(monitor.plans().at(1).windows.size(), 1);
    }

    // A save writes back what another writer put in and the program did not change, as it was
    // written: keys and elements it does not know at every level, the forms of numbers and
    // times it reads ("+6:00", 1.0, 1E2, -0.0, a number beyond a double), the plans not edited
    // byte for byte, the layout; a start or stop changes only the state's value. The plans of
    // the scheme's tasks take their task's id at their first reading (the file's own "id" is
    // another writer's key). The program's own file stays in its own form.
    void saveWritesBackWhatItDidNotChange_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("action"); // "edit" (of Morning, then a save), "save", "start", "stop"
        QTest::addColumn<QByteArray>("after");
        // Written by hand: keys and elements the program does not know, odd forms of numbers
        // and of a time, a key spelt with an escape, brackets and a quote in a text.
        QFile file(clienttest::testData("/tour/hand-written-plans.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray hand = file.readAll();
        const QByteArray night = ",\n  {\n      \"name\": \"Night\",\n      \"taskId\": 3,\n      \"time\": [\n      ]\n  }";
        // Morning and Noon with their tasks' ids after their last keys, parted as their keys
        // are; Night, new to the file, after Noon, the last plan held.
        const auto withIds = [](QByteArray text) {
            return text.replace("\n   ]},\n  \"just text\"", "\n   ], \"taskId\": 1},\n  \"just text\"")
                .replace("\"extra\": -0.0 }", "\"extra\": -0.0, \"taskId\" : 2 }");
        };
        const auto withNight = [night, withIds](QByteArray text) {
            text = withIds(text);
            return text.insert(text.indexOf(",\n  {\"name\": \"Gone\""), night);
        };
        QTest::newRow("edit of another plan")
            << hand << "edit"
            << withNight(QByteArray(hand)
                             .replace("     {\"begin\": \"07:00\", \"end\": \"07:30\"},\n", "")
                             .replace("\"end\": 1e1}\n", "\"end\": 1e1},\n     {\"begin\":\"08:00\",\"end\":\"09:00\"}\n"));
        QTest::newRow("save without an edit") << hand << "save" << withNight(hand);
        QTest::newRow("start") << hand << "start" << withIds(hand);
        QTest::newRow("stop") << hand << "stop" << withIds(hand).replace("\"state\": 3.0", "\"state\": 0");
        QTest::newRow("one line, start")
            << QByteArray("[{\"name\":\"Noon\",\"time\":[],\"n\":1.0}]") << "start"
            << QByteArray("[{\"name\":\"Noon\",\"time\":[],\"n\":1.0,\"taskId\":2},{\"state\":3}]");
        QTest::newRow("one line, edit")
            << QByteArray("[{\"name\":\"Morning\",\"n\":1.0}, {\"state\":0}]") << "edit"
            << QByteArray("[{\"name\":\"Morning\",\"n\":1.0,\"taskId\":1,\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]}, "
                          "{\"name\":\"Noon\",\"taskId\":2,\"time\":[]}, {\"name\":\"Night\",\"taskId\":3,\"time\":[]}, {\"state\":0}]");
        const auto own = [](const QJsonArray &morning) {
            const QJsonObject window{{"begin", "12:00"}, {"end", "13:00"}};
            return QJsonDocument(QJsonArray{QJsonObject{{"name", "Morning"}, {"taskId", 1}, {"time", morning}},
                                            QJsonObject{{"name", "Noon"}, {"taskId", 2}, {"time", QJsonArray{window}}},
                                            QJsonObject{{"name", "Night"}, {"taskId", 3}, {"time", QJsonArray()}},
                                            QJsonObject{{"state", 3}}})
                .toJson(QJsonDocument::Indented);
        };
        const QJsonObject six{{"begin", "06:00"}, {"end", "07:00"}};
        QTest::newRow("the program's own file, edit")
            << own({six, QJsonObject{{"begin", "07:00"}, {"end", "07:30"}}}) << "edit"
            << own({six, QJsonObject{{"begin", "08:00"}, {"end", "09:00"}}});
    }
    void saveWritesBackWhatItDidNotChange()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, action);
        QFETCH(QByteArray, after);
        writeFile(before);
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        if (action == "edit") {
            const int row = rows(monitor.model()).indexOf("Morning|07:00 - 07:30|TourPlanGroup.NotPlaying");
            if (row >= 0)
                monitor.removePlanTime(row);
            monitor.addPlanTime("Morning", "08:00", "09:00", TourTime::Added);
            QVERIFY(rows(monitor.model()).contains("Morning|08:00 - 09:00|TourPlanGroup.NotPlaying"));
        }
        // Written again, and read again and written, the same.
        for (int round = 0; round < 3; ++round) {
            if (round == 2)
                monitor.reloadPlans();
            if (action == "start" || action == "stop")
                monitor.saveState(action == "start" ? 3 : 0);
            else
                QCOMPARE(monitor.savePlans(), 0);
            QCOMPARE(readFile(), after);
        }
    }

    // Another writer of the plan file (a second program on the folder, a hand edit) puts a
    // window into a plan between this program's read and its save: the save writes the plan as
    // the file holds it then, with the windows deleted here found by their begin and end, and
    // those added here written once, also over several saves.
    void saveKeepsAnotherWritersWindows_data()
    {
        QTest::addColumn<QString>("here");       // "add" Noon 13:00 - 14:00, or "delete" Morning 07:00 - 07:30
        QTest::addColumn<bool>("savedBefore");   // saved once before the other writer writes
        QTest::addColumn<QString>("plan");       // where the other writer puts its window
        QTest::addColumn<QString>("window");     // "begin-end"
        QTest::addColumn<int>("place");          // in the plan's windows; -1 at the end
        QTest::addColumn<QStringList>("windows"); // the file's after the (last) save
        const QStringList morning{"Morning 06:00-07:00", "Morning 07:00-07:30"};
        QTest::newRow("added to the plan edited here")
            << "add" << false << "Noon" << "15:00-16:00" << -1
            << morning + QStringList{"Noon 12:00-13:00", "Noon 15:00-16:00", "Noon 13:00-14:00"};
        QTest::newRow("put before the window deleted here")
            << "delete" << false << "Morning" << "05:00-06:00" << 0
            << QStringList{"Morning 05:00-06:00", "Morning 06:00-07:00", "Noon 12:00-13:00"};
        QTest::newRow("added after a save of a window added here")
            << "add" << true << "Noon" << "15:00-16:00" << -1
            << morning + QStringList{"Noon 12:00-13:00", "Noon 13:00-14:00", "Noon 15:00-16:00"};
        QTest::newRow("put back after a save of its deletion here")
            << "delete" << true << "Morning" << "07:00-07:30" << -1 << morning + QStringList{"Noon 12:00-13:00"};
    }
    void saveKeepsAnotherWritersWindows()
    {
        QFETCH(QString, here);
        QFETCH(bool, savedBefore);
        QFETCH(QString, plan);
        QFETCH(QString, window);
        QFETCH(int, place);
        QFETCH(QStringList, windows);
        writeFile("[{\"name\":\"Morning\",\"taskId\":1,\"time\":[{\"begin\":\"06:00\",\"end\":\"07:00\"},"
                  "{\"begin\":\"07:00\",\"end\":\"07:30\"}]},"
                  "{\"name\":\"Noon\",\"taskId\":2,\"time\":[{\"begin\":\"12:00\",\"end\":\"13:00\"}]},"
                  "{\"name\":\"Night\",\"taskId\":3,\"time\":[]}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        if (here == "add") {
            monitor.addPlanTime("Noon", "13:00", "14:00", TourTime::Added);
        } else {
            const int row = rows(monitor.model()).indexOf("Morning|07:00 - 07:30|TourPlanGroup.NotPlaying");
            QVERIFY(row >= 0);
            monitor.removePlanTime(row);
        }
        if (savedBefore)
            QCOMPARE(monitor.savePlans(), 0);

        // The other writer.
        QJsonArray file = QJsonDocument::fromJson(readFile()).array();
        for (int k = 0; k < file.size(); ++k) {
            QJsonObject object = file.at(k).toObject();
            if (object.value("name").toString() != plan)
                continue;
            QJsonArray times = object.value("time").toArray();
            const QStringList span = window.split('-');
            times.insert(place < 0 ? times.size() : place, QJsonObject{{"begin", span.at(0)}, {"end", span.at(1)}});
            object.insert("time", times);
            file.replace(k, object);
        }
        writeFile(QJsonDocument(file).toJson(QJsonDocument::Compact));

        QCOMPARE(monitor.savePlans(), 0);
        QStringList held;
        for (const QJsonValue &element : QJsonDocument::fromJson(readFile()).array())
            for (const QJsonValue &time : element.toObject().value("time").toArray())
                held << element.toObject().value("name").toString() + ' ' + time.toObject().value("begin").toString() + '-'
                        + time.toObject().value("end").toString();
        QCOMPARE(held, windows);
    }

    // Two programs on one plan file, each with the scheme it read: the second's lacks Noon and
    // has Dawn first, so that its list holds the plans in another order and the file's elements
    // of the plans it holds stand elsewhere. Each adds and deletes windows and saves in turn;
    // every plan's windows are found in the file by its task, so no save puts one plan's windows
    // into another's element, and the plan the second does not hold stays.
    void twoProgramsKeepEachPlansWindows()
    {
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        writeFile("[{\"name\":\"Morning\",\"taskId\":1,\"time\":[{\"begin\":\"06:00\",\"end\":\"07:00\"},"
                  "{\"begin\":\"07:00\",\"end\":\"07:30\"}]},"
                  "{\"name\":\"Noon\",\"taskId\":2,\"time\":[{\"begin\":\"12:00\",\"end\":\"13:00\"}]},"
                  "{\"name\":\"Night\",\"taskId\":3,\"time\":[]}]");
        const auto byPlan = [] {
            QMap<QString, QStringList> held;
            for (const QJsonValue &element : QJsonDocument::fromJson(readFile()).array()) {
                QStringList &windows = held[element.toObject().value("name").toString()];
                for (const QJsonValue &time : element.toObject().value("time").toArray())
                    windows << time.toObject().value("begin").toString() + '-' + time.toObject().value("end").toString();
            }
            return held;
        };
        const auto removeRow = [](CTourPlanMonitor &monitor, const QString &row) {
            const int at = rows(monitor.model()).indexOf(row + "|TourPlanGroup.NotPlaying");
            if (at >= 0)
                monitor.removePlanTime(at);
            return at >= 0;
        };
        CTourPlanMonitor first;
        first.reloadPlans();
        first.addPlanTime("Night", "22:00", "23:00", TourTime::Added);
        QVERIFY(removeRow(first, "Morning|07:00 - 07:30"));

        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"4\">"
                                "<Task id=\"4\" name=\"Dawn\" windows=\"1\"/>"
                                "<Task id=\"3\" name=\"Night\" windows=\"1\"/>"
                                "<Task id=\"1\" name=\"Morning\" windows=\"1\"/>"
                                "</Tasks></MonitorScheme>");
        CTourPlanMonitor second;
        second.reloadPlans();
        QVERIFY(second.planNames() != first.planNames());
        second.addPlanTime("Dawn", "04:00", "05:00", TourTime::Added);
        second.addPlanTime("Morning", "08:00", "09:00", TourTime::Added);
        QVERIFY(removeRow(second, "Morning|06:00 - 07:00"));
        QCOMPARE(second.savePlans(), 0);

        TourFixture::loadScheme(kMonitorScheme);
        QCOMPARE(first.savePlans(), 0);
        const QMap<QString, QStringList> expected{{"Dawn", {"04:00-05:00"}},
                                                  {"Morning", {"08:00-09:00"}},
                                                  {"Noon", {"12:00-13:00"}},
                                                  {"Night", {"22:00-23:00"}}};
        QCOMPARE(byPlan(), expected);
        // Saved again by each, the same.
        QCOMPARE(second.savePlans(), 0);
        QCOMPARE(byPlan(), expected);
        QCOMPARE(first.savePlans(), 0);
        QCOMPARE(byPlan(), expected);
        // Read again, each plan lists its own windows.
        first.reloadPlans();
        QCOMPARE(rows(first.model()), (QStringList{"Morning|08:00 - 09:00|TourPlanGroup.NotPlaying",
                                                   "Noon|12:00 - 13:00|TourPlanGroup.NotPlaying",
                                                   "Night|22:00 - 23:00|TourPlanGroup.NotPlaying"}));
    }

    // Another writer puts a window into a further element of a plan (a second object of the
    // plan's task, as a hand edit may) between this program's read and its save: the save writes
    // the plan once, as it did, and that window goes into its element once, but for a window
    // deleted here; it was lost with the further element.
    void saveKeepsWindowsOfAFurtherElement_data()
    {
        QTest::addColumn<QByteArray>("readFurther"); // a further Morning element at the read ("": none)
        QTest::addColumn<QString>("here");           // "add" Noon 13:00 - 14:00, "delete" Morning 07:00 - 07:30
        QTest::addColumn<QString>("theirs");         // the window the other writer puts into it (or a new one)
        QTest::addColumn<QStringList>("windows");    // the file's after the save, sorted
        const QStringList held{"Morning 06:00-07:00", "Morning 07:00-07:30", "Noon 12:00-13:00"};
        QTest::newRow("a window new to the plan")
            << QByteArray() << "add" << "15:00-16:00"
            << held + QStringList{"Morning 15:00-16:00", "Noon 13:00-14:00"};
        QTest::newRow("a window the plan holds") << QByteArray() << "add" << "06:00-07:00" << held + QStringList{"Noon 13:00-14:00"};
        QTest::newRow("the window deleted here")
            << QByteArray() << "delete" << "07:00-07:30" << QStringList{"Morning 06:00-07:00", "Noon 12:00-13:00"};
        QTest::newRow("one read from a further element, another put there")
            << QByteArray("{\"name\":\"Morning\",\"taskId\":1,\"time\":[{\"begin\":\"05:00\",\"end\":\"06:00\"}]}")
            << "add" << "15:00-16:00"
            << QStringList{"Morning 05:00-06:00", "Morning 15:00-16:00", "Noon 13:00-14:00"} + held;
    }
    void saveKeepsWindowsOfAFurtherElement()
    {
        QFETCH(QByteArray, readFurther);
        QFETCH(QString, here);
        QFETCH(QString, theirs);
        QFETCH(QStringList, windows);
        writeFile("[{\"name\":\"Morning\",\"taskId\":1,\"time\":[{\"begin\":\"06:00\",\"end\":\"07:00\"},"
                  "{\"begin\":\"07:00\",\"end\":\"07:30\"}]},"
                  "{\"name\":\"Noon\",\"taskId\":2,\"time\":[{\"begin\":\"12:00\",\"end\":\"13:00\"}]},"
                  + (readFurther.isEmpty() ? QByteArray() : readFurther + ',')
                  + "{\"name\":\"Night\",\"taskId\":3,\"time\":[]}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        if (here == "add") {
            monitor.addPlanTime("Noon", "13:00", "14:00", TourTime::Added);
        } else {
            const int row = rows(monitor.model()).indexOf("Morning|07:00 - 07:30|TourPlanGroup.NotPlaying");
            QVERIFY(row >= 0);
            monitor.removePlanTime(row);
        }

        // The other writer: into the further element, or a new one at the file's end.
        QJsonArray file = QJsonDocument::fromJson(readFile()).array();
        const QStringList span = theirs.split('-');
        const QJsonObject window{{"begin", span.at(0)}, {"end", span.at(1)}};
        if (readFurther.isEmpty()) {
            file.append(QJsonObject{{"name", "Morning"}, {"taskId", 1}, {"time", QJsonArray{window}}});
        } else {
            QJsonObject further = file.at(2).toObject();
            QCOMPARE(further.value("name").toString(), QStringLiteral("Morning"));
            QJsonArray times = further.value("time").toArray();
            times.append(window);
            further.insert("time", times);
            file.replace(2, further);
        }
        writeFile(QJsonDocument(file).toJson(QJsonDocument::Compact));

        for (int round = 0; round < 2; ++round) {
            QCOMPARE(monitor.savePlans(), 0);
            QStringList held;
            QStringList names;
            for (const QJsonValue &element : QJsonDocument::fromJson(readFile()).array()) {
                names << element.toObject().value("name").toString();
                for (const QJsonValue &time : element.toObject().value("time").toArray())
                    held << element.toObject().value("name").toString() + ' ' + time.toObject().value("begin").toString()
                            + '-' + time.toObject().value("end").toString();
            }
            held.sort();
            windows.sort();
            QCOMPARE(held, windows);
            QCOMPARE(names, (QStringList{"Morning", "Noon", "Night"}));
        }
    }

    // Two logins without a saved password, one after the other: the second neither lists nor
    // rewrites the plans of the first.
    void plansOfOneLoginNotTheOthers()
    {
        LocalSettings &login = CClient::instance()->localSettings();
        const auto restore = qScopeGuard([this] { restoreLogin(); });
        saveLogin(QString(), QString()); // as a login without a saved password leaves it
        login.UserName = "admin";
        login.ServerIP = "127.0.0.1";
        {
            CTourPlanMonitor monitor;
            monitor.reloadPlans();
            monitor.addPlanTime("Noon", "00:00", "02:00", TourTime::Added);
            QCOMPARE(monitor.savePlans(), 0);
        }
        const QString adminFile = CTourPlanMonitor::planFilePath();
        QFile admin(adminFile);
        QVERIFY(admin.open(QIODevice::ReadOnly));
        const QByteArray adminPlans = admin.readAll();
        admin.close();
        login.UserName = "operator";
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QCOMPARE(monitor.model()->rowCount(), 0);
        QCOMPARE(monitor.savePlans(), 0);
        QVERIFY(CTourPlanMonitor::planFilePath() != adminFile);
        QVERIFY(admin.open(QIODevice::ReadOnly));
        QCOMPARE(admin.readAll(), adminPlans);
        QFile::remove(adminFile);
        QFile::remove(CTourPlanMonitor::planFilePath());
    }

    void windowChecks_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("touching after") << "09:00" << "10:00" << true;
        QTest::newRow("touching before") << "07:00" << "08:00" << true;
        QTest::newRow("begin inside") << "08:30" << "09:30" << false;
        QTest::newRow("end inside") << "07:30" << "08:30" << false;
        QTest::newRow("covers") << "07:00" << "10:00" << false;
        QTest::newRow("same") << "08:00" << "09:00" << false;
        QTest::newRow("empty span") << "10:00" << "10:00" << false;
        QTest::newRow("inverted") << "11:00" << "10:00" << false;
        QTest::newRow("not a time") << "1x:00" << "12:00" << false;
    }
    void windowChecks()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, accepted);
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        // Any plan's windows count, not only the named one's.
        QStandardItemModel *model = monitor.addPlanTime("Morning", begin, end, TourTime::Added);
        QCOMPARE(model->rowCount(), accepted ? 2 : 1);
        const auto boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(boxes.first().text, QStringLiteral("Tip.Time conflict or time resolution error"));
            QCOMPARE(boxes.first().title, QStringLiteral("Title.AddTaskTime"));
        }
    }

    void modelRowsAndDeletion()
    {
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Night", "20:00", "23:59", TourTime::Saved);
        monitor.addPlanTime("Morning", "06:00", "07:30", TourTime::Added);
        monitor.addPlanTime("Unknown", "01:00", "02:00", TourTime::Added); // no such plan
        QCOMPARE(rows(monitor.model()), (QStringList{"Morning|06:00 - 07:30|TourPlanGroup.NotPlaying",
                                                     "Night|20:00 - 23:59|TourPlanGroup.NotPlaying"}));
        QCOMPARE(monitor.model()->columnCount(), 4);
        QCOMPARE(monitor.model()->item(0, 3)->text(), QStringLiteral("TourPlanGroup.Delete"));
        // A new window goes at once; a saved one is only marked and leaves the file at the save.
        monitor.removePlanTime(0);
        monitor.removePlanTime(0);
        QCOMPARE(monitor.model()->rowCount(), 0);
        QCOMPARE(monitor.plans().at(2).windows.size(), 1);
        QCOMPARE(monitor.plans().at(2).windows.at(0).state, int(TourTime::Deleted));
        // A deleted window no longer blocks its time.
        monitor.addPlanTime("Noon", "20:00", "21:00", TourTime::Added);
        QCOMPARE(monitor.model()->rowCount(), 1);
    }

    void saveAndLoad()
    {
        {
            CTourPlanMonitor monitor;
            monitor.reloadPlans();
            monitor.addPlanTime("Noon", "12:00", "13:00", TourTime::Added);
            monitor.addPlanTime("Night", "22:00", "23:00", TourTime::Added);
            QCOMPARE(monitor.savePlans(), 0);
            QCOMPARE(monitor.plans().at(1).windows.at(0).state, int(TourTime::Saved));
        }
        const QByteArray text = readFile();
        QVERIFY(text.contains("\n    {\n        \"name\": \"Morning\",")); // indented, keys sorted
        const QJsonArray array = QJsonDocument::fromJson(text).array();
        QCOMPARE(array.size(), 3);
        QCOMPARE(array.at(1).toObject().value("time").toArray().at(0).toObject(),
                 (QJsonObject{{"begin", "12:00"}, {"end", "13:00"}}));
        QCOMPARE(CTourPlanMonitor::readState(), 4); // a save writes no state
        CTourPlanMonitor again;
        QCOMPARE(again.planNames(), (QStringList{"Morning", "Noon", "Night"}));
        QCOMPARE(again.plans().at(1).windows.at(0).begin, QTime(12, 0));
    }

    // A plan file another writer saved in GB18030 (a hand edit under a Chinese code page) reads
    // as its text; the next save writes it in UTF-8 with nothing set aside.
    void gb18030FileReads()
    {
        writeFile("[{\"name\":\"\xd4\xe7\xb0\xe0\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]},{\"state\":1}]");
        CTourPlanMonitor monitor;
        QCOMPARE(monitor.planNames(), QStringList{QString::fromUtf8("早班")});
        QCOMPARE(monitor.plans().at(0).windows.size(), 1);
        QCOMPARE(ModalSeam::requests().size(), 0);
        QCOMPARE(CTourPlanMonitor::readState(), 1);
        QCOMPARE(monitor.savePlans(), 0);
        QVERIFY(readFile().contains(QString::fromUtf8("\"name\":\"早班\"").toUtf8()));
        QVERIFY(!QFile::exists(CTourPlanMonitor::unreadableCopyPath()));
    }

    void loadValidatesEveryWindow()
    {
        writeFile("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"},"
                  "{\"begin\":\"08:30\",\"end\":\"10:00\"},{\"begin\":\"bad\",\"end\":\"11:00\"}]},"
                  "{\"state\":3},{\"name\":\"Noon\",\"time\":[{\"begin\":\"09:00\",\"end\":\"09:30\"}]},"
                  "{\"name\":\"Gone\",\"time\":[]}, 5]");
        CTourPlanMonitor monitor;
        // Two objects of one name make one plan; refused windows are left out, counted in one
        // notice for the file.
        QCOMPARE(monitor.planNames(), (QStringList{"Noon", "Gone"}));
        QCOMPARE(monitor.plans().at(0).windows.size(), 2);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.2 time windows of the plan file were left out"));
        // The synchronisation drops the plan of no task and adds one per task in task order.
        monitor.reloadPlans();
        QCOMPARE(monitor.planNames(), (QStringList{"Morning", "Noon", "Night"}));
    }

    // Windows the load refused are not switched, listed or checked against, but the next save
    // writes them back as they were read: a save of other edits loses none of the file.
    void refusedWindowsStayInTheFile()
    {
        writeFile("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"},"
                  "{\"begin\":\"08:30\",\"end\":\"10:00\"},{\"begin\":\"bad\",\"end\":\"11:00\"}]},"
                  "{\"name\":\"Night\",\"time\":[{\"begin\":\"08:15\",\"end\":\"08:45\",\"x\":1}]}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QCOMPARE(monitor.model()->rowCount(), 1);
        monitor.addPlanTime("Morning", "06:00", "07:00", TourTime::Added);
        QCOMPARE(monitor.savePlans(), 0);
        QJsonObject times;
        for (const QJsonValue &plan : QJsonDocument::fromJson(readFile()).array())
            times.insert(plan.toObject().value("name").toString(), plan.toObject().value("time"));
        QCOMPARE(times.value("Noon").toArray(),
                 (QJsonArray{QJsonObject{{"begin", "08:00"}, {"end", "09:00"}}, QJsonObject{{"begin", "08:30"}, {"end", "10:00"}},
                             QJsonObject{{"begin", "bad"}, {"end", "11:00"}}}));
        QCOMPARE(times.value("Night").toArray(), (QJsonArray{QJsonObject{{"begin", "08:15"}, {"end", "08:45"}, {"x", 1}}}));
        QCOMPARE(times.value("Morning").toArray(), (QJsonArray{QJsonObject{{"begin", "06:00"}, {"end", "07:00"}}}));
        // Read again, they are refused again and the rest is as saved.
        monitor.reloadPlans();
        QCOMPARE(rows(monitor.model()), (QStringList{"Morning|06:00 - 07:00|TourPlanGroup.NotPlaying",
                                                     "Noon|08:00 - 09:00|TourPlanGroup.NotPlaying"}));
    }

    // A plan file that does not read as plans (a hand edit gone wrong): the operator is told,
    // and a save keeps the old file beside the new one instead of replacing it unseen; a copy
    // kept earlier with other bytes stays beside it.
    void unreadableFileToldAndKept_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",}]}]");
        QTest::newRow("not an array") << QByteArray("{\"name\":\"Noon\"}");
        QTest::newRow("neither UTF-8 nor GB18030") << QByteArray("[{\"name\":\"Noon\x80\",\"time\":[]}]");
    }
    void unreadableFileToldAndKept()
    {
        QFETCH(QByteArray, text);
        const QString kept = CTourPlanMonitor::unreadableCopyPath();
        QFile::remove(kept);
        const auto restore = qScopeGuard([kept] { QFile::remove(kept); });
        writeFile(text);
        CTourPlanMonitor monitor;
        QCOMPARE(ModalSeam::requests().size(), 1);
        QVERIFY(ModalSeam::requests().first().text.startsWith(
            QStringLiteral("Tip.The tour plan file %1 could not be read").arg(QDir::toNativeSeparators(CTourPlanMonitor::planFilePath()))));
        monitor.reloadPlans(); // the same file: no second notice
        QCOMPARE(ModalSeam::requests().size(), 1);

        // The kept name taken already by other bytes: they stay, the file goes beside them.
        {
            QFile other(kept);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("older");
        }
        const auto restoreSecond = qScopeGuard([kept] { QFile::remove(kept + ".2"); });
        monitor.addPlanTime("Noon", "06:00", "07:00", TourTime::Added);
        QCOMPARE(monitor.savePlans(), 0);
        QFile older(kept);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
        QFile copy(kept + ".2");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), text);
        QCOMPARE(QJsonDocument::fromJson(readFile()).array().at(1).toObject().value("time").toArray().size(), 1);
        // A readable file is replaced as ever.
        QFile::remove(kept);
        QCOMPARE(monitor.savePlans(), 0);
        QVERIFY(!QFile::exists(kept));
    }

    // 2,000 plans whose windows all overlap the first one's, between plans whose windows fit:
    // one notice for the load (it used to be one box per window, pressed away 2,000 times), the
    // plans and their fitting windows kept. Adding a window by hand still warns at once.
    void overlappingFileOneNotice()
    {
        QByteArray text = "[";
        for (int i = 0; i < 2000; ++i)
            text += "{\"name\":\"P" + QByteArray::number(i) + "\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]},";
        text += "{\"name\":\"Noon\",\"time\":[{\"begin\":\"12:00\",\"end\":\"13:00\"},"
                "{\"begin\":\"13:00\",\"end\":\"14:00\"}]},{\"state\":3}]";
        writeFile(text);
        CTourPlanMonitor monitor;
        const QList<ModalRequest> boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("Title.AddTaskTime"));
        QCOMPARE(boxes.first().text, QStringLiteral("Tip.1999 time windows of the plan file were left out"));
        const QList<TourPlan> plans = monitor.plans();
        QCOMPARE(plans.size(), 2001);
        QCOMPARE(plans.at(0).windows.size(), 1);
        QCOMPARE(plans.at(0).windows.at(0).begin, QTime(8, 0));
        QCOMPARE(plans.at(1999).windows.size(), 0);
        QCOMPARE(plans.at(2000).name, QStringLiteral("Noon"));
        QCOMPARE(plans.at(2000).windows.size(), 2);

        // A reload refuses the same windows of the same file: no notice again (the plans of no
        // task then dropped). A file that refuses others brings one.
        ModalSeam::clearRequests();
        monitor.reloadPlans();
        QCOMPARE(ModalSeam::requests().size(), 0);
        QCOMPARE(monitor.model()->rowCount(), 2);
        writeFile("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"12:00\",\"end\":\"13:00\"},"
                  "{\"begin\":\"12:30\",\"end\":\"12:40\"}]}]");
        monitor.reloadPlans();
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.1 time windows of the plan file were left out"));

        ModalSeam::clearRequests();
        monitor.addPlanTime("Noon", "12:30", "12:45", TourTime::Added);
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(ModalSeam::requests().first().text, QStringLiteral("Tip.Time conflict or time resolution error"));
    }

    // A plan file of 200,000 plans: loaded whole, names still unique (a repeated name joins the
    // first plan, its overlapping window refused), windows checked against those of every plan,
    // and the plans of no task dropped by the synchronisation. Each name used to be compared with
    // every plan before it (minutes for a file this size).
    void manyPlansLoad()
    {
        const int count = 200000;
        QByteArray text = "[";
        for (int i = 0; i < count; ++i) {
            text += "{\"name\":\"P" + QByteArray::number(i) + "\",\"time\":[";
            if (i % 10000 == 0) // twenty windows, an hour apart
                text += "{\"begin\":\"" + QTime(i / 10000, 0).toString("hh:mm").toLatin1() + "\",\"end\":\""
                        + QTime(i / 10000, 30).toString("hh:mm").toLatin1() + "\"}";
            text += "]},";
        }
        // repeated names: a window that fits, one that overlaps, and a plan of a task
        text += "{\"name\":\"P5\",\"time\":[{\"begin\":\"20:00\",\"end\":\"21:00\"}]},"
                "{\"name\":\"P99999\",\"time\":[{\"begin\":\"00:10\",\"end\":\"00:20\"}]},"
                "{\"name\":\"Noon\",\"time\":[{\"begin\":\"22:00\",\"end\":\"23:00\"}]}]";
        writeFile(text);

        CTourPlanMonitor monitor;
        const QList<TourPlan> plans = monitor.plans();
        QCOMPARE(plans.size(), count + 1);
        const QStringList names = monitor.planNames();
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), count + 1);
        QCOMPARE(plans.at(5).name, QStringLiteral("P5"));
        QCOMPARE(plans.at(5).windows.size(), 1);
        QCOMPARE(plans.at(5).windows.at(0).begin, QTime(20, 0));
        QCOMPARE(plans.at(99999).windows.size(), 0);
        QCOMPARE(plans.at(30000).windows.at(0).begin, QTime(3, 0));
        QCOMPARE(ModalSeam::requests().size(), 1);
        QCOMPARE(monitor.model()->rowCount(), 22); // twenty, and those of P5 and Noon
        // a window added now is checked against all of them
        monitor.addPlanTime("P7", "09:15", "09:45", TourTime::Added);
        QCOMPARE(ModalSeam::requests().size(), 2);

        monitor.reloadPlans(); // new plans go in at their task's place, the file's kept theirs
        QCOMPARE(monitor.planNames(), (QStringList{"Morning", "Night", "Noon"}));
        QCOMPARE(rows(monitor.model()), (QStringList{"Noon|22:00 - 23:00|TourPlanGroup.NotPlaying"}));
        monitor.addPlanTime("Night", "00:00", "00:30", TourTime::Added); // the dropped plans' windows are gone
        QCOMPARE(monitor.model()->rowCount(), 2);
    }

    void stateInTheFile_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("read");
        QTest::newRow("no file") << QByteArray() << 4;
        QTest::newRow("not JSON") << QByteArray("[{") << 4;
        QTest::newRow("state kept") << QByteArray("[{\"name\":\"A\",\"time\":[]},{\"state\":1}]") << 1;
        QTest::newRow("outside 0..4") << QByteArray("[{\"state\":9}]") << 9;
        QTest::newRow("text reads 0") << QByteArray("[{\"state\":\"3\"}]") << 0;
    }
    void stateInTheFile()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, read);
        writeFile(before);
        QCOMPARE(CTourPlanMonitor::readState(), read);
    }

    void ticksSwitchAtTheirMinutes()
    {
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.addPlanTime("Night", "09:00", "10:00", TourTime::Saved);
        monitor.addPlanTime("Morning", "10:00", "11:00", TourTime::Added); // never saved: never switched
        monitor.setRunState(3);
        setTime(7, 59);
        tick(monitor);
        QVERIFY(m_runner.log.isEmpty());
        setTime(8, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QStringLiteral("Noon"));
        // Rows: Morning's window, then Noon's.
        QCOMPARE(monitor.model()->item(1, 2)->text(), QStringLiteral("TourPlanGroup.Playing"));
        QCOMPARE(monitor.model()->item(1, 2)->foreground().color(), QColor(0, 139, 0));
        setTime(8, 30);
        tick(monitor);
        QCOMPARE(m_runner.log.size(), 1);
        // 09:00 ends Noon and begins Night: Noon off, then Night on.
        setTime(9, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off", "on Night"}));
        setTime(10, 30);
        tick(monitor);
        QCOMPARE(m_runner.log.last(), QStringLiteral("off"));
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
        monitor.setRunState(0);
    }

    // A task another writer stored with an empty name is known by its id: its plan's window
    // begins it and its end ends it, as any task's.
    void windowOfATaskOfAnEmptyNameEnds()
    {
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        QByteArray scheme = kMonitorScheme;
        scheme.replace("idCreator=\"3\"", "idCreator=\"4\"");
        scheme.replace("</Tasks>", "<Task id=\"4\" name=\"\" windows=\"1\"/></Tasks>");
        TourFixture::loadScheme(scheme);
        writeFile("[{\"name\":\"\",\"taskId\":4,\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.setRunState(3);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        setTime(8, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on "}));
        QCOMPARE(reg->m_planState, 1);
        QCOMPARE(reg->m_planTaskId, 4);
        setTime(9, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on ", "off"}));
        QCOMPARE(reg->m_planState, 0);
        monitor.setRunState(0);
    }

    // Two windows of one plan that meet: at their common minute the task runs on, neither
    // switched off by the earlier one's end nor restarted by the later one's beginning, in
    // whatever order the two are listed, until the later one ends.
    void meetingWindowsOfOnePlan_data()
    {
        QTest::addColumn<bool>("laterFirst");
        QTest::newRow("later window added first") << true;
        QTest::newRow("earlier window added first") << false;
    }
    void meetingWindowsOfOnePlan()
    {
        QFETCH(bool, laterFirst);
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        const QStringList early{"08:00", "09:00"}, late{"09:00", "10:00"};
        for (const QStringList &w : laterFirst ? QList<QStringList>{late, early} : QList<QStringList>{early, late})
            monitor.addPlanTime("Noon", w.at(0), w.at(1), TourTime::Saved);
        monitor.setRunState(3);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        setTime(8, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        setTime(9, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Noon"));
        QCOMPARE(reg->m_planState, 1);
        setTime(9, 30);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        QCOMPARE(reg->m_planTaskName, QStringLiteral("Noon"));
        setTime(10, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        QVERIFY(reg->m_planTaskName.isEmpty());
        monitor.setRunState(0);
    }

    // 23:59, the latest end the dialog offers, runs to the day's end: a night plan of 22:00 - 23:59
    // and 00:00 - 06:00 runs through midnight unbroken, and the minute 23:59 is the plan's. Any
    // other end still ends at its minute. Each step: the local date and time, what the runner
    // was asked so far, the task that runs.
    void nightRunsThroughMidnight_data()
    {
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("one plan through midnight at a month's end")
            << QStringList{"Night 22:00 23:59", "Night 00:00 06:00"}
            << QStringList{"2026-03-31T21:59:59||", "2026-03-31T22:00:00|on Night|Night",
                           "2026-03-31T23:59:00|on Night|Night", "2026-03-31T23:59:59|on Night|Night",
                           "2026-04-01T00:00:00|on Night|Night", "2026-04-01T05:59:59|on Night|Night",
                           "2026-04-01T06:00:00|on Night,off|"};
        QTest::newRow("one plan through midnight at the year's end")
            << QStringList{"Night 00:00 06:00", "Night 22:00 23:59"}
            << QStringList{"2026-12-31T22:30:00|on Night|Night", "2026-12-31T23:59:58|on Night|Night",
                           "2027-01-01T00:00:01|on Night|Night", "2027-01-01T06:00:01|on Night,off|"};
        QTest::newRow("an end at 23:59 alone ends at midnight")
            << QStringList{"Night 22:00 23:59"}
            << QStringList{"2026-03-02T23:58:59|on Night|Night", "2026-03-02T23:59:30|on Night|Night",
                           "2026-03-03T00:00:00|on Night,off|", "2026-03-03T00:01:00|on Night,off|"};
        QTest::newRow("another plan begins at midnight")
            << QStringList{"Night 20:00 23:59", "Morning 00:00 06:00"}
            << QStringList{"2026-03-02T23:59:00|on Night|Night", "2026-03-02T23:59:59|on Night|Night",
                           "2026-03-03T00:00:00|on Night,off,on Morning|Morning"};
        QTest::newRow("an ordinary end stops at its minute")
            << QStringList{"Noon 08:00 18:00"}
            << QStringList{"2026-03-02T17:59:59|on Noon|Noon", "2026-03-02T18:00:00|on Noon,off|"};
    }
    void nightRunsThroughMidnight()
    {
        QFETCH(QStringList, windows);
        QFETCH(QStringList, steps);
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        for (const QString &window : windows) {
            const QStringList w = window.split(' ');
            monitor.addPlanTime(w.at(0), w.at(1), w.at(2), TourTime::Saved);
        }
        QVERIFY(ModalSeam::requests().isEmpty()); // every window taken
        monitor.setRunState(3);
        const auto stop = qScopeGuard([&monitor] { monitor.setRunState(0); });
        for (const QString &step : steps) {
            const QStringList f = step.split('|');
            m_clock.set(QDateTime::fromString(f.at(0), Qt::ISODate));
            tick(monitor);
            QCOMPARE(m_runner.log, f.at(1).split(',', Qt::SkipEmptyParts));
            QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, f.at(2));
        }
    }

    // The scheme's tasks change on the server while the plans are shown: the tick's walk brings
    // the plans in line and the table with them, and a row deleted from a table built before
    // deletes the window it shows, or none, never another plan's window.
    void tableFollowsTheSchemeAndDeletesWhatItShows()
    {
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QSignalSpy changed(&monitor, &CTourPlanMonitor::plansChanged);
        monitor.addPlanTime("Morning", "06:00", "07:00", TourTime::Saved);
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.addPlanTime("Night", "20:00", "21:00", TourTime::Saved);
        QStandardItemModel *table = monitor.model();
        auto shown = [table] {
            QStringList out;
            for (int r = 0; r < table->rowCount(); ++r)
                out << table->item(r, 0)->text() + ' ' + table->item(r, 1)->text();
            return out;
        };
        QCOMPARE(shown(), (QStringList{"Morning 06:00 - 07:00", "Noon 08:00 - 09:00", "Night 20:00 - 21:00"}));
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"2\" name=\"Noon\" windows=\"4\"/>"
                                "<Task id=\"3\" name=\"Night\" windows=\"1\"/></Tasks></MonitorScheme>");
        // Between the plans' change and the table's: row 0 still shows Morning's window.
        QVERIFY(monitor.syncPlans());
        monitor.removePlanTime(0);
        QStringList kept;
        for (const TourPlan &plan : monitor.plans())
            for (const TourTime &w : plan.windows)
                if (w.state != TourTime::Deleted)
                    kept << plan.name;
        QCOMPARE(kept, (QStringList{"Noon", "Night"}));
        QCOMPARE(shown(), (QStringList{"Noon 08:00 - 09:00", "Night 20:00 - 21:00"}));
        // The tick's walk follows the scheme, and the table and the names with it.
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"3\">"
                                "<Task id=\"3\" name=\"Night\" windows=\"1\"/></Tasks></MonitorScheme>");
        tick(monitor);
        QCOMPARE(shown(), QStringList{"Night 20:00 - 21:00"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(monitor.planNames(), QStringList{"Night"});
        monitor.removePlanTime(0);
        QCOMPARE(table->rowCount(), 0);
    }

    // A task renamed on the Tour page keeps its id: its plan follows it with its windows, in the
    // scheduler that runs, at the next reading of the file and after a restart, and switches it
    // at its times; a later task given the old name starts without them. A file written by
    // name is read so once and takes the ids, its other bytes as they were.
    void planFollowsItsTaskThroughARename_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the tick's synchronisation") << "tick";
        QTest::newRow("the file read again") << "reload";
        QTest::newRow("a restart") << "restart";
    }
    void planFollowsItsTaskThroughARename()
    {
        QFETCH(QString, then);
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        writeFile("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]},{\"state\":0}]");
        QScopedPointer<CTourPlanMonitor> monitor(new CTourPlanMonitor);
        monitor->reloadPlans();
        QCOMPARE(readFile(), QByteArray("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}],\"taskId\":2},"
                                        "{\"state\":0}]"));
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"4\">"
                                "<Task id=\"1\" name=\"Morning\" windows=\"1\"/>"
                                "<Task id=\"2\" name=\"Midday\" windows=\"4\"/>"
                                "<Task id=\"3\" name=\"Night\" windows=\"1\"/>"
                                "<Task id=\"4\" name=\"Noon\" windows=\"1\"/>"
                                "</Tasks></MonitorScheme>");
        if (then == "tick") {
            tick(*monitor);
        } else {
            if (then == "restart")
                monitor.reset(new CTourPlanMonitor);
            monitor->reloadPlans();
        }
        const auto held = [&monitor] {
            QStringList out;
            for (const TourPlan &plan : monitor->plans()) {
                QString line = plan.name + ':';
                for (const TourTime &w : plan.windows)
                    line += ' ' + w.begin.toString("hh:mm") + '-' + w.end.toString("hh:mm");
                out << line;
            }
            return out;
        };
        const QStringList expected{"Morning:", "Midday: 08:00-09:00", "Night:", "Noon:"};
        QCOMPARE(held(), expected);
        QCOMPARE(rows(monitor->model()), QStringList{"Midday|08:00 - 09:00|TourPlanGroup.NotPlaying"});
        monitor->setRunState(3);
        setTime(8, 0);
        tick(*monitor);
        QCOMPARE(m_runner.log, QStringList{"on Midday"});
        monitor->stopMonitor();
        // Saved: each plan under its task's id and name now; read again, the same.
        QCOMPARE(monitor->savePlans(), 0);
        QStringList saved;
        for (const QJsonValue &element : QJsonDocument::fromJson(readFile()).array()) {
            const QJsonObject object = element.toObject();
            if (!object.contains("state"))
                saved << object.value("name").toString() + ' ' + QString::number(object.value("taskId").toInt()) + ' '
                        + QString::number(object.value("time").toArray().size());
        }
        QCOMPARE(saved, (QStringList{"Morning 1 0", "Midday 2 1", "Night 3 0", "Noon 4 0"}));
        monitor.reset(new CTourPlanMonitor);
        monitor->reloadPlans();
        QCOMPARE(held(), expected);
    }

    // A switch the tick asked for is carried out for the plan it meant, also when the plan list
    // changed before the GUI thread came to it (a plan dropped or the plans reloaded).
    void switchFollowsThePlanNotItsPosition()
    {
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QCOMPARE(monitor.planNames(), (QStringList{"Morning", "Noon", "Night"}));
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.setRunState(3);
        setTime(8, 0);
        monitor.tick(); // asks for the plan at 1, Noon
        monitor.removePlan(1); // Morning's: Noon is at 0 now, Night at 1
        QCoreApplication::processEvents();
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QStringLiteral("Noon"));
        monitor.setRunState(0);
    }

    // Plans in another order than the scheme's tasks (a task deleted and another created after
    // the save): every window switches its own plan's task, and its end stops that task only.
    void plansRunTheirOwnTasks()
    {
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"7\">"
                                "<Task id=\"5\" name=\"B\" windows=\"1\"/>"
                                "<Task id=\"7\" name=\"C\" windows=\"1\"/>"
                                "</Tasks></MonitorScheme>");
        writeFile("[{\"name\":\"A\",\"time\":[]},{\"name\":\"B\",\"time\":["
                  "{\"begin\":\"08:00\",\"end\":\"09:00\"},{\"begin\":\"10:00\",\"end\":\"11:00\"}]}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QCOMPARE(monitor.planNames(), (QStringList{"C", "B"}));
        monitor.addPlanTime("C", "11:00", "12:00", TourTime::Saved);
        monitor.setRunState(3);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        const QList<QPair<int, QStringList>> steps = {
            {8, {"on B"}},
            {9, {"on B", "off"}},
            {10, {"on B", "off", "on B"}},
            // C, listed first, begins as B ends: B goes off, C on, and B's end leaves C running.
            {11, {"on B", "off", "on B", "off", "on C"}},
            {12, {"on B", "off", "on B", "off", "on C", "off"}},
        };
        const QStringList running = {"B", "", "B", "C", ""};
        for (int i = 0; i < steps.size(); ++i) {
            setTime(steps.at(i).first, 0);
            tick(monitor);
            QCOMPARE(m_runner.log, steps.at(i).second);
            QCOMPARE(reg->m_planTaskName, running.at(i));
            QCOMPARE(reg->m_planState, running.at(i).isEmpty() ? 0 : 1);
        }
        monitor.setRunState(0);
    }

    // The nights the clock changes (Berlin: 25 October 2026, 03:00 summer time is 02:00 again;
    // 29 March 2026, 02:00 is 03:00 summer time). What holds at the clock's minute decides: a
    // window runs its hour again, one that no longer holds ends, one switched off by another's
    // beginning is marked off and begins again, a window whose begin the clock skips begins at
    // the first minute it holds, and the table shows what runs. Each step: the UTC time, the
    // local minute, what the runner was asked, the task that runs and the plans the table shows
    // playing.
    void summerTimeNights_data()
    {
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("two plans meeting at 02:30")
            << QStringList{"Morning 01:00 02:30", "Noon 02:30 05:00"}
            << QStringList{"2026-10-24T23:00|01:00|on Morning|Morning|Morning",
                           "2026-10-25T00:30|02:30|off,on Noon|Noon|Noon",
                           "2026-10-25T01:00|02:00|off,on Morning|Morning|Morning",
                           "2026-10-25T01:30|02:30|off,on Noon|Noon|Noon",
                           "2026-10-25T04:00|05:00|off||"};
        QTest::newRow("back out of the window")
            << QStringList{"Noon 02:30 05:00"}
            << QStringList{"2026-10-25T00:30|02:30|on Noon|Noon|Noon",
                           "2026-10-25T01:00|02:00|off||",
                           "2026-10-25T01:30|02:30|on Noon|Noon|Noon",
                           "2026-10-25T04:00|05:00|off||"};
        QTest::newRow("forward over one end and another begin")
            << QStringList{"Morning 01:00 02:15", "Noon 02:30 05:00"}
            << QStringList{"2026-03-28T23:59|00:59|||", "2026-03-29T00:00|01:00|on Morning|Morning|Morning",
                           "2026-03-29T01:00|03:00|off,on Noon|Noon|Noon", "2026-03-29T03:00|05:00|off||"};
        QTest::newRow("forward inside a night window")
            << QStringList{"Night 22:00 23:59", "Night 00:00 06:00"}
            << QStringList{"2026-03-28T21:00|22:00|on Night|Night|Night",
                           "2026-03-29T00:59|01:59||Night|Night",
                           "2026-03-29T01:00|03:00||Night|Night",
                           "2026-03-29T04:00|06:00|off||"};
    }
    void summerTimeNights()
    {
        QFETCH(QStringList, windows);
        QFETCH(QStringList, steps);
        const clienttest::LocalZone berlin("Europe/Berlin");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        for (const QString &window : windows) {
            const QStringList w = window.split(' ');
            monitor.addPlanTime(w.at(0), w.at(1), w.at(2), TourTime::Saved);
        }
        monitor.setRunState(3);
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        QStringList log;
        for (const QString &step : steps) {
            const QStringList f = step.split('|');
            QDateTime utc = QDateTime::fromString(f.at(0), Qt::ISODate);
            utc.setTimeSpec(Qt::UTC);
            m_clock.set(utc);
            QCOMPARE(platform::clock()->now().toString("hh:mm"), f.at(1));
            tick(monitor);
            log << f.at(2).split(',', Qt::SkipEmptyParts);
            QCOMPARE(m_runner.log, log);
            QCOMPARE(reg->m_planTaskName, f.at(3));
            QStringList playing;
            for (int r = 0; r < monitor.model()->rowCount(); ++r)
                if (monitor.model()->item(r, 2)->text() == QLatin1String("TourPlanGroup.Playing"))
                    playing << monitor.model()->item(r, 0)->text();
            QCOMPARE(playing, f.at(4).split(',', Qt::SkipEmptyParts));
        }
        monitor.setRunState(0);
    }

    // 09:00 ends Noon and begins Morning (listed before it): Noon goes off at once, Morning on
    // after the pause, while the program goes on (a timer fires in between). What happens
    // meanwhile is followed: Morning started from the Tour menu stays on, a schedule stopped
    // starts nothing, and one paused starts Morning at its first tick once resumed.
    void switchPausesWithTheProgramRunning_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("after"); // what the runner was asked, the pause over
        QTest::addColumn<QString>("running");
        const QStringList switched{"on Noon", "off", "on Morning"};
        QTest::newRow("nothing") << "" << switched << "Morning";
        QTest::newRow("Morning started from the Tour menu") << "menu" << switched << "Morning";
        QTest::newRow("schedule stopped") << "stop" << QStringList{"on Noon", "off"} << "";
        QTest::newRow("schedule paused") << "pause" << QStringList{"on Noon", "off"} << "";
    }
    void switchPausesWithTheProgramRunning()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, after);
        QFETCH(QString, running);
        writeFile("[]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        QCOMPARE(monitor.planNames().first(), QStringLiteral("Morning"));
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.addPlanTime("Morning", "09:00", "10:00", TourTime::Saved);
        monitor.setRunState(3);
        setTime(8, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, QStringList{"on Noon"});

        monitor.setSwitchPauseMs(400);
        QStringList seen; // what the runner was asked, at each beat of a timer
        QTimer beat;
        beat.setInterval(10);
        connect(&beat, &QTimer::timeout, this, [&] { seen << m_runner.log.join(','); });
        beat.start();
        setTime(9, 0);
        monitor.tick();
        QCoreApplication::processEvents();
        // Off at once; on waits, and the program goes on meanwhile.
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        QVERIFY(monitor.switchPending());
        QTRY_VERIFY(seen.contains("on Noon,off"));
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        if (meanwhile == "menu")
            CClient::instance()->onMonitorPlan(0); // Morning, from the menu
        else if (meanwhile == "stop")
            QCOMPARE(monitor.stopMonitor(), 0);
        else if (meanwhile == "pause")
            monitor.setRunState(1);
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.switchPending(), 5000);
        QCOMPARE(m_runner.log, after);
        QCOMPARE(reg->m_planTaskName, running);
        if (meanwhile == "pause") {
            monitor.setRunState(3);
            tick(monitor);
            QCOMPARE(m_runner.log, (QStringList{"on Noon", "off", "on Morning"}));
            QCOMPARE(reg->m_planTaskName, QStringLiteral("Morning"));
        }
        monitor.setRunState(0);
    }

    // The plans read again while a window runs (the dialog shown meanwhile): the table shows it
    // playing and its end switches its task off.
    void reloadKeepsTheRunningWindow()
    {
        writeFile("[{\"name\":\"Noon\",\"time\":[{\"begin\":\"08:00\",\"end\":\"09:00\"}]}]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.setRunState(3);
        setTime(8, 59);
        tick(monitor);
        QCOMPARE(m_runner.log, QStringList{"on Noon"});
        monitor.reloadPlans();
        QCOMPARE(rows(monitor.model()), QStringList{"Noon|08:00 - 09:00|TourPlanGroup.Playing"});
        setTime(9, 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
        monitor.setRunState(0);
    }

    void pausedTicksSwitchNothing()
    {
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.setRunState(3);
        setTime(8, 30);
        tick(monitor); // starting inside a window switches it on at once
        monitor.setRunState(1);
        setTime(9, 10);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        monitor.setRunState(3);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        monitor.setRunState(0);
    }

    // A tick's switch still on its way to the GUI thread when the schedule is stopped (at quit,
    // at a lost server link) or paused switches nothing.
    void switchAfterTheStopDoesNothing_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("stopped") << 0;
        QTest::newRow("paused") << 1;
    }
    void switchAfterTheStopDoesNothing()
    {
        QFETCH(int, state);
        writeFile("[]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.setRunState(3);
        setTime(8, 0);
        monitor.tick(); // queued, not yet carried out
        if (state == 0)
            QCOMPARE(monitor.stopMonitor(), 0);
        else
            monitor.setRunState(1);
        QCoreApplication::processEvents();
        QVERIFY(m_runner.log.isEmpty());
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
        monitor.setRunState(0);
    }

    void saveRefusedWhileRunningAndStopSwitchesOff()
    {
        writeFile("[]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        setTime(8, 10);
        QCOMPARE(monitor.startMonitor(), 0);
        QCOMPARE(CTourPlanMonitor::readState(), 3);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        // A save is refused while the window runs.
        const QByteArray before = readFile();
        QCOMPARE(monitor.savePlans(), -1);
        QCOMPARE(ModalSeam::requests().last().text, QStringLiteral("Tip.A task is being executed Save failed!"));
        QCOMPARE(readFile(), before);
        QCOMPARE(monitor.stopMonitor(), 0);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        QCOMPARE(monitor.runState(), 0);
        QCOMPARE(CTourPlanMonitor::readState(), 0);
        QVERIFY(monitor.wait(3000));
        QCOMPARE(monitor.savePlans(), 0);
    }

    // A window deleted while it runs (the dialog still open, nothing saved) ends its task at the
    // next tick, not at the schedule's stop; the save is then taken.
    void deletedRunningWindowEndsItsTask()
    {
        writeFile("[]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        setTime(8, 10);
        monitor.setRunState(3);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon"}));
        monitor.removePlanTime(0);
        QCOMPARE(monitor.model()->rowCount(), 0);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
        QCOMPARE(monitor.savePlans(), 0);
        monitor.setRunState(0);
    }

    // A task deleted on another workstation while its window runs here: once the tour document
    // is read again, its plan goes and the task stops, at the next tick or at the plans read
    // again; nothing starts it afterwards.
    void taskDeletedElsewhereStopsItsRun_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the tick's synchronisation") << "tick";
        QTest::newRow("the plans read again") << "reload";
    }
    void taskDeletedElsewhereStopsItsRun()
    {
        QFETCH(QString, then);
        const auto restore = qScopeGuard([] { TourFixture::loadScheme(kMonitorScheme); });
        writeFile("[]");
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.addPlanTime("Noon", "08:00", "09:00", TourTime::Saved);
        monitor.setRunState(3);
        setTime(8, 10);
        tick(monitor);
        QCOMPARE(m_runner.log, QStringList{"on Noon"});
        TourFixture::loadScheme("<MonitorScheme><Tasks idCreator=\"3\">"
                                "<Task id=\"1\" name=\"Morning\" windows=\"1\"/>"
                                "<Task id=\"3\" name=\"Night\" windows=\"1\"/>"
                                "</Tasks></MonitorScheme>");
        if (then == "tick") {
            tick(monitor);
        } else {
            monitor.reloadPlans();
            QTRY_VERIFY(!monitor.switchPending());
        }
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
        QCOMPARE(monitor.planNames(), (QStringList{"Morning", "Night"}));
        setTime(8, 30);
        tick(monitor);
        QCOMPARE(m_runner.log, (QStringList{"on Noon", "off"}));
        monitor.setRunState(0);
    }

    // A switch whose off step lets another switch run to its end inside it (the runner's stop
    // reaching an event loop): the switch held is found again, not read from the queue's freed
    // head, and every task is switched in turn: Noon after Morning, then Night after Noon.
    void switchRunInsideAnotherSwitch()
    {
        writeFile("[]");
        ReenteredRunner runner;
        MonitorPlanRunner::install(&runner);
        const auto restore = qScopeGuard([this] { MonitorPlanRunner::install(&m_runner); });
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        monitor.setSwitchPauseMs(20);
        QCOMPARE(monitor.plans().size(), 3);
        monitor.monitorPlan(0, true);
        QCOMPARE(runner.log, (QStringList{"on Morning"}));
        runner.inside = [&monitor] { monitor.monitorPlan(2, true); };
        monitor.monitorPlan(1, true);
        QTRY_VERIFY(!monitor.switchPending());
        QCOMPARE(runner.log, (QStringList{"on Morning", "off", "on Noon", "off", "on Night"}));
        QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QStringLiteral("Night"));
        monitor.monitorPlan(2, false);
        QTRY_VERIFY(!monitor.switchPending());
        QVERIFY(CGlobalRegistry::instance()->m_planTaskName.isEmpty());
    }

    void failedWriteIsAFailure()
    {
        CTourPlanMonitor monitor;
        monitor.reloadPlans();
        // A folder where the file should be: nothing can be written there.
        QDir().mkpath(CTourPlanMonitor::planFilePath());
        QCOMPARE(monitor.savePlans(), int(CTourPlanMonitor::WriteFailed));
        QDir().rmdir(CTourPlanMonitor::planFilePath());
    }
};

QTEST_MAIN(TestTourPlanMonitor)
#include "tst_tourplanmonitor.moc"
