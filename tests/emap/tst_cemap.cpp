// The map dialog with a page of our own in a temporary application folder: the page joins the
// web channel, takes "CBridge" and records what the program runs in it.
#include "cbridge.h"
#include "ccontralpanel.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cplaywndinfo.h"
#include "clock.h"
#include "cpanelhost.h"
#include "cclient.h"
#include "cdisplaybox.h"
#include "cemap.h"
#include "cinisettings.h"
#include "cinitlanguage.h"
#include "corsett_control.h"
#include "helper_webpage.h"
#include "cvideownd.h"
#include "localsettings.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "qsubwidget.h"
#include "shippedskin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <unistd.h>

namespace {

// The test page: its login_submit and updatePlatInfo record each call in calls. callBridge invokes
// a bridge method by name with the remaining arguments. bridge stays null until the web channel
// hands over CBridge, which the tests wait for with bridge !== null.
const char kPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n"
    "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>\n"
    "<script>\n"
    "var calls = [];\n"
    "var bridge = null;\n"
    "function login_submit(obj) { calls.push({f: \"login_submit\", obj: obj}); }\n"
    "function updatePlatInfo() { calls.push({f: \"updatePlatInfo\"}); }\n"
    "function callBridge(name) { bridge[name].apply(bridge, Array.prototype.slice.call(arguments, 1)); }\n"
    "new QWebChannel(qt.webChannelTransport, function (channel) { bridge = channel.objects.CBridge; });\n"
    "</script></head><body>test map</body></html>\n";

// Whether the environment switched the web engine's sandbox off before this program ran.
const bool g_sandboxVarAtStart = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
// Messages of category client.platform, filled by captureMessages; mapOpensAsRoot counts the ones
// about the sandbox.
QStringList g_platformLines;
QtMessageHandler g_previousHandler = nullptr;

// Keeps client.platform texts and passes every message on to the handler installed before, so the
// output is unchanged.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category) == "client.platform")
        g_platformLines << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// Creates the parent folders first, so a page under maps/Plat_HTML can be written into the fresh
// folder; returns true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The page's recorded calls, sent as JSON text; a timed-out evaluate gives an invalid value, which
// parses to an empty array.
QJsonArray pageCalls(QWebEngineView *view)
{
    return QJsonDocument::fromJson(evaluate(view, "JSON.stringify(calls)").toString().toUtf8()).array();
}

// A main window with no tabs: controlPanelOpensTheMapOnce registers it as MainWindow so that the
// map can be placed against its geometry.
class NoTabsHost : public QWidget, public CPanelHost
{
public:
    int addPanel(const QString &, QWidget *) override { return 0; }
    void setCurrentPanel(QWidget *) override {}
};

} // namespace

// All tests share m_app as the application folder, and each test writes the Config.ini and page it
// needs there. The objects set up in initTestCase carry over from test to test.
class TestEMap : public QObject
{
    Q_OBJECT

    QTemporaryDir m_app;

    // Removes Config.ini first so that no key from an earlier test survives. It then writes a
    // login whose server address is padded with blanks, which the tests expect trimmed, and whose
    // password is stored encrypted. WebPort is written only when given, so the defaults row finds
    // none.
    void writeConfig(const QString &user, const QString &password, const QVariant &webPort = QVariant(),
                     const QString &serverPort = QStringLiteral("9000"))
    {
        QFile::remove(m_app.filePath("Config.ini"));
        CIniSettings config(m_app.filePath("Config.ini"));
        config.setValue("Login_Info/ServerIP", " 127.0.0.1 ");
        if (webPort.isValid())
            config.setValue("Login_Info/WebPort", webPort);
        config.setValue("Login_Info/ServerPort", serverPort);
        config.setValue("Login_Info/UserName", user);
        config.setValue("Login_Info/Password", encryptPasswordText(password));
    }

private slots:
    void initTestCase()
    {
        // Lets info messages of client.platform through, so the sandbox line reaches
        // captureMessages.
        QLoggingCategory::setFilterRules(QStringLiteral("client.platform.info=true"));
        g_previousHandler = qInstallMessageHandler(captureMessages);
        // Every modal box answers Ok, so none waits for a user.
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        CInitLanguage::instance()->init(m_app.path());
        CorsettControl::reset();
    }

    // Run by root, the web engine would end the whole program unless started without its
    // sandbox: the map opens, and one line says that the sandbox is off.
    void mapOpensAsRoot()
    {
        if (::geteuid() != 0)
            QSKIP("the program does not run as root here");
        if (g_sandboxVarAtStart)
            QSKIP("the environment already starts the web engine without its sandbox");
        QVERIFY(writeFile(m_app.filePath("maps/Plat_HTML/index.html"), kPage));
        writeConfig("operator", "secret1");
        CEMap map;
        QSignalSpy loaded(map.view(), &QWebEngineView::loadFinished);
        map.showMap();
        QVERIFY(loaded.wait(120000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(map.view(), "bridge !== null").toBool(), 10000);
        // Exactly one line about the sandbox, naming root as the reason.
        const QStringList sandboxLines = g_platformLines.filter(QStringLiteral("sandbox"));
        QCOMPARE(sandboxLines.size(), 1);
        QVERIFY2(sandboxLines.first().contains(QStringLiteral("root")), qPrintable(sandboxLines.first()));
        CEMap second; // a later web view says nothing more
        QCOMPARE(g_platformLines.filter(QStringLiteral("sandbox")).size(), 1);
    }
    // Releases the CClient instance shared by the tests.
    void cleanupTestCase() { CClient::release(); }

    void loginObject_data()
    {
        QTest::addColumn<QVariant>("webPort");
        QTest::addColumn<QString>("serverPort");
        QTest::addColumn<int>("localWebPort");
        QTest::addColumn<QJsonValue>("cmsPort");
        // With no WebPort key in Config.ini, the row expects 8088.
        QTest::newRow("defaults") << QVariant() << "9000" << 8088 << QJsonValue(9000);
        // The web port is read from its leading digits: 80a gives 80, abc gives 0, and blanks with
        // a sign give -12.
        QTest::newRow("leading digits") << QVariant("80a") << "9000" << 80 << QJsonValue(9000);
        QTest::newRow("no digits") << QVariant("abc") << "9000" << 0 << QJsonValue(9000);
        QTest::newRow("blank and sign") << QVariant("  -12") << "9000" << -12 << QJsonValue(9000);
        // An empty server port reaches the page as null. The next row expects only the digits of
        // 90,alert(1) to be kept, giving 901.
        QTest::newRow("empty server port") << QVariant("8080") << "" << 8080 << QJsonValue(QJsonValue::Null);
        // script in the server port never reaches the page as script
        QTest::newRow("server port with script") << QVariant("8080") << "90,alert(1)" << 8080 << QJsonValue(901);
    }
    void loginObject()
    {
        QFETCH(QVariant, webPort);
        QFETCH(QString, serverPort);
        QFETCH(int, localWebPort);
        QFETCH(QJsonValue, cmsPort);
        // WebPort and WebDMZPort come from these values, not from Config.ini, whose WebPort feeds
        // LocalWebPort.
        CorsettControl::setWebPorts(8090, 18090);
        writeConfig("operator", "secret1", webPort, serverPort);
        QJsonParseError error;
        // loginObject returns JSON bytes built from the folder's Config.ini; they must parse
        // without error.
        const QJsonObject o = QJsonDocument::fromJson(CBridge::loginObject(m_app.path()), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value("WebIP").toString(), QString("127.0.0.1"));
        QCOMPARE(o.value("LocalWebPort").toInt(), localWebPort);
        QCOMPARE(o.value("WebPort").toInt(), 8090);
        QCOMPARE(o.value("WebDMZPort").toInt(), 18090);
        QCOMPARE(o.value("CMSPort"), cmsPort);
        QCOMPARE(o.value("UserName").toString(), QString("operator"));
        // The password comes back decrypted, as it was before writeConfig encrypted it.
        QCOMPARE(o.value("Password").toString(), QString("secret1"));
    }

    // A login without a saved password leaves Config.ini's login empty: the page is told the
    // login in effect all the same.
    void loginObjectOfTheLoginInEffect()
    {
        // Config.ini keeps only its web port: the user, password, server address and server port
        // are all empty.
        writeConfig("", "", "8080", "");
        {
            CIniSettings config(m_app.filePath("Config.ini"));
            config.setValue("Login_Info/ServerIP", "");
            config.setValue("Login_Info/Password", "");
        }
        LocalSettings &login = CClient::instance()->localSettings();
        // Clears the user and password set below when the test leaves, also after a failed compare
        // returns early.
        const auto restore = qScopeGuard([&login] {
            login.UserName.clear();
            login.Password.clear();
        });
        login.ServerIP = "127.0.0.1";
        login.ServerPort = "9000";
        login.UserName = "operator";
        login.Password = "operator1";
        // Everything except LocalWebPort is expected from the login in effect; LocalWebPort still
        // comes from Config.ini.
        const QJsonObject o = QJsonDocument::fromJson(CBridge::loginObject(m_app.path())).object();
        QCOMPARE(o.value("WebIP").toString(), QString("127.0.0.1"));
        QCOMPARE(o.value("CMSPort"), QJsonValue(9000));
        QCOMPARE(o.value("UserName").toString(), QString("operator"));
        QCOMPARE(o.value("Password").toString(), QString("operator1"));
        QCOMPARE(o.value("LocalWebPort").toInt(), 8080);
    }

    void pageReceivesTheLogin()
    {
        // quotes and backslashes arrive as data, unchanged
        const QString user = QStringLiteral("op\"er\\ator');alert(1);//");
        // Quotes, backslashes, text shaped like script, and U+2028, a line terminator in
        // JavaScript source, all have to survive the trip into the page.
        const QString password = QStringLiteral("pa\"ss\\wd\u2028x");
        writeConfig(user, password, "8089");
        QVERIFY(writeFile(m_app.filePath("maps/Plat_HTML/index.html"), kPage));
        CEMap map;
        QSignalSpy loaded(map.view(), &QWebEngineView::loadFinished);
        map.showMap();
        // Expected to be true right after showMap, before loadFinished has arrived.
        QVERIFY(map.isPageLoaded());
        QVERIFY(loaded.wait(120000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(map.view(), "bridge !== null").toBool(), 10000);

        // The bridge answers getUserInfoRequest by calling the page's login_submit with the login
        // object.
        evaluate(map.view(), "callBridge('getUserInfoRequest')");
        QTRY_COMPARE_WITH_TIMEOUT(pageCalls(map.view()).size(), 1, 10000);
        const QJsonObject call = pageCalls(map.view()).first().toObject();
        QCOMPARE(call.value("f").toString(), QString("login_submit"));
        const QJsonObject login = call.value("obj").toObject();
        QCOMPARE(login.value("UserName").toString(), user);
        QCOMPARE(login.value("Password").toString(), password);
        QCOMPARE(login.value("LocalWebPort").toInt(), 8089);

        // Only calls made from here on are counted.
        CorsettControl::clearCalls();
        evaluate(map.view(), "callBridge('updateWebPortInfo')");
        QTRY_COMPARE_WITH_TIMEOUT(pageCalls(map.view()).size(), 2, 10000);
        QCOMPARE(pageCalls(map.view()).last().toObject().value("f").toString(), QString("updatePlatInfo"));
        // updateWebPortInfo calls P_Client_UpdateWebPort once and also tells the page through
        // updatePlatInfo.
        QCOMPARE(CorsettControl::calls("P_Client_UpdateWebPort").size(), 1);

        // the page stores the web port: both files
        {
            // One saved login whose padded address matches Config.ini's, so it is an entry
            // setWebPort must update.
            CIniSettings users(m_app.filePath("UserConfig.ini"));
            users.setValue("Login_Count/Count", 1);
            users.setValue("Login_Info0/ServerIP", " 127.0.0.1 ");
        }
        evaluate(map.view(), "callBridge('setWebPort', '8077')");
        // The bridge call crosses the web channel asynchronously, so the file is polled.
        QTRY_COMPARE_WITH_TIMEOUT(CIniSettings(m_app.filePath("Config.ini")).value("Login_Info/WebPort").toString(),
                                  QString("8077"), 10000);
        QCOMPARE(CIniSettings(m_app.filePath("UserConfig.ini")).value("Login_Info0/WebPort").toString(), QString("8077"));

        // showing again does not reload; reload does, and the page starts with no calls
        loaded.clear();
        map.showMap();
        // Half a second without loadFinished shows that the second showMap left the page alone.
        QVERIFY(!loaded.wait(500));
        evaluate(map.view(), "callBridge('reload')");
        // evaluate() runs the event loop: the reload may have finished already.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(map.view(), "bridge !== null").toBool(), 10000);
        // The reloaded page starts with an empty calls array.
        QCOMPARE(pageCalls(map.view()).size(), 0);
    }

    // A page outside maps/Plat_HTML with the same script is refused the login.
    void otherPagesAreNotToldTheLogin()
    {
        writeConfig("operator", "secret1");
        QVERIFY(writeFile(m_app.filePath("other/index.html"), kPage));
        CEMap map;
        QSignalSpy loaded(map.view(), &QWebEngineView::loadFinished);
        // Loaded directly so that the map window shows the other page with its bridge attached.
        map.view()->load(QUrl::fromLocalFile(m_app.filePath("other/index.html")));
        QVERIFY(loaded.wait(120000));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(map.view(), "bridge !== null").toBool(), 10000);
        evaluate(map.view(), "callBridge('getUserInfoRequest')");
        QTest::qWait(300); // a refused request leaves nothing behind to wait for
        QCOMPARE(pageCalls(map.view()).size(), 0);
    }

    // A page that routes by its query or fragment is still the map page; another page is not,
    // whatever its route.
    void loginFollowsThePageNotItsRoute_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("told");
        QTest::newRow("map page, hash route") << "maps/Plat_HTML/index.html" << "location.hash = '#/map/1'" << true;
        QTest::newRow("map page, query and hash")
            << "maps/Plat_HTML/index.html" << "history.replaceState(null, '', '?lang=en#/login')" << true;
        QTest::newRow("other page, hash route") << "other/index.html" << "location.hash = '#/map/1'" << false;
    }

    void loginFollowsThePageNotItsRoute()
    {
        QFETCH(QString, page);
        QFETCH(QString, route);
        QFETCH(bool, told);
        writeConfig("operator", "secret1");
        QVERIFY(writeFile(m_app.filePath(page), kPage));
        CEMap map;
        QSignalSpy loaded(map.view(), &QWebEngineView::loadFinished);
        // Both pages are loaded the same way, so only the page decides whether the login is told.
        map.view()->load(QUrl::fromLocalFile(m_app.filePath(page)));
        QVERIFY(loaded.wait(120000));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(map.view(), "bridge !== null").toBool(), 10000);
        // Changes the route without a navigation, either by hash or by history.
        evaluate(map.view(), route);
        // Waits until the page's URL carries the fragment, so the request comes from the routed
        // URL.
        QTRY_VERIFY_WITH_TIMEOUT(map.view()->page()->url().hasFragment(), 10000);
        evaluate(map.view(), "callBridge('getUserInfoRequest')");
        if (told) {
            QTRY_COMPARE_WITH_TIMEOUT(pageCalls(map.view()).size(), 1, 10000);
            const QJsonObject call = pageCalls(map.view()).first().toObject();
            QCOMPARE(call.value("f").toString(), QString("login_submit"));
            QCOMPARE(call.value("obj").toObject().value("UserName").toString(), QString("operator"));
        } else {
            QTest::qWait(300); // a refused request leaves nothing behind to wait for
            QCOMPARE(pageCalls(map.view()).size(), 0);
        }
    }

    void playVideoFloatsTheMapWindow()
    {
        // Demo server data is taken from the source tree's demo-server folder.
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *client = CClient::instance();
        client->init();
        // A result of 0 or more is a successful login.
        QVERIFY(client->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        client->updateDeviceInfo();

        CEMap map;
        CBridge *bridge = map.bridge();
        QCOMPARE(bridge->displayBox()->isMapMode(), true);
        bridge->closeMapVideo(false); // nothing to close yet
        CorsettControl::clearCalls();
        bridge->playVideo("D1001C02", 0);
        void *hWnd = bridge->mapVideoWnd();
        QVERIFY(hWnd);
        QWidget *surface = bridge->mapVideoSurface();
        QVERIFY(surface);
        // The video floats in its own 500 by 400 window at 500, 300.
        QCOMPARE(surface->size(), QSize(500, 400));
        QCOMPARE(surface->pos(), QPoint(500, 300));
        // Channel ids of the live streams currently held open, with playbacks left out.
        auto opened = [] {
            QStringList out;
            for (const auto &s : CorsettControl::streams())
                if (!s.playback)
                    out << s.channelId;
            return out;
        };
        QTRY_COMPARE(opened(), QStringList{"D1001C02"});
        // Exactly one open request was sent.
        const QList<CorsettControl::Call> calls = CorsettControl::calls("P_Client_ConnectRealPlay_V2");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(1), QString("1")); // stream n + 1

        // a second pick replaces the video in the same window
        bridge->playVideo("D1001C03", 1);
        // The same window handle is reused for the new camera.
        QCOMPARE(bridge->mapVideoWnd(), hWnd);
        QTRY_COMPARE(opened(), QStringList{"D1001C03"});

        // A camera that does not open is told, and the window keeps the video it showed.
        struct Failure { const char *channel; int result; QString told; QMessageBox::Icon icon; };
        // Each row holds a channel, the result scripted for the next open (0 scripts none, and the
        // unknown id fails by itself), the text expected in the box, and its icon.
        const Failure failures[] = {
            {"D1001C04", -114, CInitLanguage::text("Tip.DeviceOffLine."), QMessageBox::Warning},
            {"D1001C01", -1, QString("-1"), QMessageBox::Warning},
            // A camera id nobody knows is named as such, not as a missing right.
            {"NOSUCHCAMERA", 0, CInitLanguage::text("Tip.Channel not in the organisation"), QMessageBox::Warning},
        };
        for (const Failure &f : failures) {
            ModalSeam::clearRequests();
            if (f.result)
                CorsettControl::scriptResult("P_Client_ConnectRealPlay_V2", f.result);
            bridge->playVideo(f.channel, 0);
            // The failed pick changes nothing: the same window, the same open stream, and its
            // record still names D1001C03.
            QCOMPARE(bridge->mapVideoWnd(), hWnd);
            QCOMPARE(opened(), QStringList{"D1001C03"});
            CPlayWndInfo *record = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
            QVERIFY(record);
            QCOMPARE(record->m_strChannelId, QString("D1001C03"));
            // Polled because the box may be shown later; there is exactly one per failure.
            QTRY_COMPARE(ModalSeam::requests().size(), 1);
            const ModalRequest box = ModalSeam::requests().first();
            QCOMPARE(box.icon, f.icon);
            QVERIFY2(box.text.contains(f.told), qPrintable(box.text));
            // No failure is reported as a missing realplay right.
            QVERIFY2(!box.text.contains(CInitLanguage::text("Tip.No realplay right")), qPrintable(box.text));
            // A scripted failure also names the camera in the box.
            if (f.result)
                QVERIFY2(box.text.contains(CDeviceManager::getChannelName(f.channel)), qPrintable(box.text));
        }
        // and a camera that opens replaces it
        bridge->playVideo("D1001C02", 0);
        QTRY_COMPARE(opened(), QStringList{"D1001C02"});
        QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(hWnd)->m_strChannelId, QString("D1001C02"));

        // A later report refuses its stream while the device is online (its login not ready):
        // the pop-up's camera opens again by itself, still the map's.
        CPlayWndInfo *shown = CGlobalRegistry::instance()->getPlayWndInfo(hWnd);
        // A short reconnect interval of 20 lets the reopen happen within the wait; 1000 is set
        // back below.
        shown->setReconnectInterval(20);
        const int before = shown->m_nPlayHandle;
        // A live-state message with the device-login error, sent on the shown stream's play
        // handle.
        CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_LOGIN_DEVICE, QByteArray(), before, QByteArray());
        // Reopened: state 1 and a new, positive play handle.
        QTRY_VERIFY_WITH_TIMEOUT(shown->m_nState == 1 && shown->m_nPlayHandle > 0 && shown->m_nPlayHandle != before, 30000);
        QCOMPARE(shown->m_nOpenType, 5);
        QCOMPARE(shown->m_strChannelId, QString("D1001C02"));
        QTRY_COMPARE(opened(), QStringList{"D1001C02"});
        shown->setReconnectInterval(1000);

        // A close the SDK refuses leaves the video playing: the bridge keeps its window and the
        // next close stops it.
        CorsettControl::scriptResult("P_Client_StopRealPlay", -1);
        // The refused close keeps both the window and the open stream.
        bridge->closeMapVideo(false);
        QCOMPARE(bridge->mapVideoWnd(), hWnd);
        QCOMPARE(opened(), QStringList{"D1001C02"});
        // Unscripted, this close succeeds and drops the window.
        bridge->closeMapVideo(false);
        QVERIFY(!bridge->mapVideoWnd());
        QTRY_COMPARE(opened(), QStringList());
        bridge->closeMapVideo(false); // twice: nothing
        CClient::release();
    }

    // A stream that fails after its open says why on the map's video window, as a live window
    // does, rather than leaving it black.
    void streamFailingAfterItsOpenIsToldOnTheMapWindow()
    {
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *client = CClient::instance();
        client->init();
        // Releases the client however the test leaves, a failed check included.
        const auto release = qScopeGuard([] { CClient::release(); });
        QVERIFY(client->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        client->updateDeviceInfo();

        CEMap map;
        CBridge *bridge = map.bridge();
        QSignalSpy opened(client, &CClient::videoOpened);
        bridge->playVideo("D1001C02", 0);
        // The map's video surface, whose messageText shows the failure.
        auto *surface = qobject_cast<QSubWidget *>(bridge->mapVideoSurface());
        QVERIFY(surface);
        CPlayWndInfo *shown = CGlobalRegistry::instance()->getPlayWndInfo(bridge->mapVideoWnd());
        QVERIFY(shown);
        // The stand-in's own states end with "opened", which announces the window a second time.
        QTRY_COMPARE(opened.count(), 2);
        // No message while the stream plays.
        QCOMPARE(surface->messageText(), QString());
        // Each result is pushed as a live-state message on the shown play handle; the surface must
        // then show the language text of its key.
        const struct { int result; const char *key; } failures[] = {
            {-113, "Tip.No right to monitor"}, {-605, "No MTS to use"}, {-705, "Reach system limit"}};
        for (const auto &f : failures) {
            CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, f.result, QByteArray(), shown->m_nPlayHandle, QByteArray());
            QTRY_COMPARE(surface->messageText(), CInitLanguage::text(f.key));
        }
        // Closes the video before the map window goes.
        bridge->closeMapVideo(false);
    }

    void controlPanelOpensTheMapOnce()
    {
        // The panel places its map against this widget, which it finds as MainWindow.
        NoTabsHost host;
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), &host);
        platform::ManualClock clock;
        // Installed as the program's clock; tickMs is expected to still be 0 once the panel is
        // gone.
        platform::setClock(&clock);
        QPointer<CEMap> opened;
        QElapsedTimer closing;
        {
            CContralPanel panel;
            // Handed over at the control panel tab's click; the main window moved since.
            panel.setMainRect(QRect(0, 0, 800, 600));
            host.setGeometry(100, 100, 1600, 900);
            // The first switch creates the map window, shows it with its page loaded, and centres
            // it on the host's present geometry rather than the old rect. For example, a map 1000
            // wide would sit at x = 100 + (1600 - 1000) / 2 = 400.
            panel.onSwitchPanel(CContralPanel::MapItem);
            CEMap *map = panel.mapWindow();
            QVERIFY(map);
            QVERIFY(map->isVisible() && map->isPageLoaded());
            QCOMPARE(map->pos(), QPoint(100 + (1600 - map->width()) / 2, 100 + (900 - map->height()) / 2));
            // Moved and hidden by the user, then switched to again.
            map->move(10, 20);
            map->hide();
            panel.setMainRect(QRect(0, 0, 800, 600));
            panel.onSwitchPanel(CContralPanel::MapItem);
            QCOMPARE(panel.mapWindow(), map); // created once, not moved again
            QCOMPARE(map->pos(), QPoint(10, 20));
            QVERIFY(map->isVisible());
            // A guarded pointer, which becomes null once the map window is deleted.
            opened = map;
            closing.start();
        }
        // The panel goes with its map window at once: no sleep of the GUI thread, on the process
        // clock or the wall clock.
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
        // The map window was deleted with the panel.
        QVERIFY(opened.isNull());
        QCOMPARE(clock.tickMs(), qint64(0));
        // The clock is unset and the registry entry cleared, so later tests see neither.
        platform::setClock(nullptr);
        CGlobalRegistry::registerObject(QStringLiteral("MainWindow"), nullptr);
    }

    void notInstalledPage()
    {
        // Without the map page, the window shows its own not-installed notice.
        QFile::remove(m_app.filePath("maps/Plat_HTML/index.html"));
        CEMap map;
        QSignalSpy loaded(map.view(), &QWebEngineView::loadFinished);
        map.resize(1132, 768);
        map.showMap();
        QVERIFY(loaded.wait(120000));
        // m_app holds no language files, and the notice text is expected as the bare key.
        QCOMPARE(evaluate(map.view(), "document.getElementById('not-installed').textContent").toString(),
                 QString("EMap.NotInstalled"));
    }

    // The map as the program shows it without its page, with the program's own texts and skin.
    void notInstalledScreenshot()
    {
        const QString shots = qEnvironmentVariable("CLIENT_SCREENSHOT_DIR");
        // Runs only when a screenshot folder is given.
        if (shots.isEmpty())
            QSKIP("screenshots are made by scripts/screenshots");
        QVERIFY(clienttest::applyShippedSkin());
        {
            CEMap map;
            QSignalSpy loaded(map.view(), &QWebEngineView::loadFinished);
            map.resize(1132, 768);
            map.showMap();
            QVERIFY(loaded.wait(120000));
            // Half a second for the page to paint before the grab.
            QTest::qWait(500);
            QVERIFY(map.grab().save(shots + "/emap-not-installed.png"));
        }
        // After the map is gone, the language goes back to m_app and the style sheet is cleared,
        // so later tests run as before.
        CInitLanguage::instance()->init(m_app.path());
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(TestEMap)
#include "tst_cemap.moc"
