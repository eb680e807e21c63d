// The live layout file: what is written for each kind of window, against a golden file, and what
// a restore rebuilds from it: channels, the map-mode grid, the monitor plan and the tour state.
#include <QMenu>
#include <atomic>
#include <QtTest>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "cclient.h"
#include "cclientprivate.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cdevicemanager.h"
#include "cdisplaybox.h"
#include "cmainwindow.h"
#include "cmonitorpanel.h"
#include "cnode.h"
#include "qsubwidget.h"
#include "cvideownd.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cplaywndinfo.h"
#include "monitorplanrunner.h"
#include "ctourplangroup.h"
#include "filegrowth.h"
#include "cprocessmonitorproject.h"
#include "livelayoutfile.h"
#include "modalseam.h"
#include "invokebyname.h"
#include "clock.h"

namespace {
void *h(quintptr v) { return reinterpret_cast<void *>(v); }

// At the end of the scope, puts the login's user and server back as they were at the call.
auto loginKept()
{
    LocalSettings &login = CClient::instance()->localSettings();
    return qScopeGuard([&login, user = login.UserName, ip = login.ServerIP, port = login.ServerPort] {
        login.UserName = user;
        login.ServerIP = ip;
        login.ServerPort = port;
    });
}
} // namespace

// A video grid with pages of windows; window handles are 0x100 + index.
class FakeGrid : public QObject
{
    Q_OBJECT
public:
    explicit FakeGrid(quintptr base) : m_base(base) {}
    QList<int> pages;
    QList<QList<int>> shown;
    Q_INVOKABLE int GetPageCount() const { return pages.size(); }
    Q_INVOKABLE int GetPageWndCount(int page) const { return pages.value(page); }
    Q_INVOKABLE int GetWndIndex(void *wnd) const
    {
        const qint64 i = qint64(quintptr(wnd)) - qint64(m_base);
        return i >= 0 && i < total() ? int(i) : -1;
    }
    Q_INVOKABLE void *GetWndHandle(int index) const
    {
        return index >= 0 && index < total() ? h(m_base + quintptr(index)) : nullptr;
    }
    Q_INVOKABLE void SetShowWndNum(int count, int page, bool allowNew)
    {
        shown << QList<int>{count, page, allowNew};
        while (pages.size() <= page)
            pages << 0;
        pages[page] = count;
    }

signals:
    // The real grid's signal that the display boxes connect to.
    void sig_activeWnd(void *hWnd);

private:
    int total() const
    {
        int n = 0;
        for (int p : pages)
            n += p;
        return n;
    }
    quintptr m_base;
};

class TestLiveLayoutFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        // Logged in to the demo server, so that reopened channels reach the SDK.
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *c = CClient::instance();
        c->init();
        QVERIFY(c->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        c->updateDeviceInfo();
        c->localSettings().DefaultFluency = 0;
    }
    void cleanupTestCase() { CClient::release(); }
    void init()
    {
        CGlobalRegistry *reg = CGlobalRegistry::instance();
        for (CPlayWndInfo *info : qAsConst(reg->m_liveWnds))
            if (info) {
                info->clear();
                info->setColor(64, 64, 64, 64); // clear() keeps the colours
            }
        reg->m_planState = 0;
        reg->m_planTaskName.clear();
        reg->m_planTaskId = -1;
        m_grid.pages = {4, 9};
        m_grid.shown.clear();
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &m_grid);
    }

    void noGridNoFile();
    void goldenFile();
    void restoreRebuilds();
    void windowsKeepWhatTheProgramDoesNotWrite();
    void restoreStops_data();
    void restoreStops();
    void leadingInt_data();
    void leadingInt();
    void reopenOnlyWhenAsked_data();
    void reopenOnlyWhenAsked();
    void planRestart_data();
    void planRestart();
    void layoutBelongsToItsLogin();
    void planResumedByItsTask();
    void planOfAnEmptyNameResumed();
    void onePortOneLayout();
    void mapWindowSaved();
    void mapWindowRestored_data();
    void mapWindowRestored();
    void mapWindowLooksStayWithTheirLogin();
    void saveStopsTours();
    void savedOnServerLossAndAtExit_data();
    void savedOnServerLossAndAtExit();
    void secondLossKeepsTheLayout_data();
    void secondLossKeepsTheLayout();
    void reopenedAtTheNextLogin();
    void waitingWindowsSavedAndReopened();
    void restoredWindowWaitsForItsDevice_data();
    void restoredWindowWaitsForItsDevice();
    void closedWhileTheLinkIsDownStaysClosed_data();
    void closedWhileTheLinkIsDownStaysClosed();
    void toursResumeWhenTheServerReturns();
    void soundStaysWhereItPlayedAtEitherReturn_data();
    void soundStaysWhereItPlayedAtEitherReturn();
    void tourWindowKeepsRecordingAndSoundAcrossTheLinkLoss_data();
    void tourWindowKeepsRecordingAndSoundAcrossTheLinkLoss();
    void hugeFileStaysWithinTheWindowLimit();

private:
    CPlayWndInfo *record(quintptr wnd)
    {
        CPlayWndInfo *info = CGlobalRegistry::instance()->getPlayWndInfo(h(wnd));
        info->m_hWnd = h(wnd);
        return info;
    }
    QString path() const { return m_dir.path() + QStringLiteral("/preview.xml"); }
    void writeFile(const QByteArray &xml)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
    }
    QByteArray readFile()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void fillWindows()
    {
        CPlayWndInfo *a = record(0x101); // playing, defaults
        a->m_nOpenType = 1;
        a->m_nStream = 2;
        a->m_strChannelId = QStringLiteral("D1001C02");
        a->m_nState = 1;
        a->m_nFluency = 0;
        CPlayWndInfo *b = record(0x105); // other open type, changed colours and fluency
        b->m_nOpenType = 2;
        b->setColor(10, 20, 30, 40);
        b->m_nFluency = 3;
        CPlayWndInfo *c = record(0x107); // nothing to keep
        c->m_nOpenType = 3;
        c->m_nFluency = 0;
    }

    QTemporaryDir m_dir;
    FakeGrid m_grid{0x100};
};

void TestLiveLayoutFile::noGridNoFile()
{
    {
        FakeGrid gone(0x900);
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &gone);
    }
    QVERIFY(!CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QFile::remove(path());
    LiveLayoutFile::save(path());
    QVERIFY(!QFile::exists(path()));
}

void TestLiveLayoutFile::goldenFile()
{
    fillWindows();
    CGlobalRegistry::instance()->m_planState = 1;
    CGlobalRegistry::instance()->m_planTaskName = QStringLiteral("Morning");
    LiveLayoutFile::save(path());
    QFile written(path());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QFile golden(clienttest::testData("/preview/preview.xml"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()), QString::fromUtf8(golden.readAll()));
}

void TestLiveLayoutFile::restoreRebuilds()
{
    fillWindows();
    LiveLayoutFile::save(path());
    // Forget everything, then read it back into a grid of one page.
    init();
    m_grid.pages = {1};
    LiveLayoutFile::restore(path(), false);
    QCOMPARE(m_grid.shown, (QList<QList<int>>{{4, 0, 1}, {9, 1, 1}}));
    QCOMPARE(CGlobalRegistry::instance()->m_liveSplitCount, 4);
    CPlayWndInfo *b = CGlobalRegistry::instance()->getPlayWndInfo(h(0x105));
    QVERIFY(b->m_bColorSet);
    QCOMPARE((QList<int>{b->m_nBrightness, b->m_nContrast, b->m_nSaturation, b->m_nHue}),
             (QList<int>{10, 20, 30, 40}));
    QCOMPARE(b->m_nFluency, 3);

    // All four colours at 64 clear the changed flag again.
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("10:20:30:40", "64:64:64:64");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    LiveLayoutFile::restore(path(), false);
    QVERIFY(!b->m_bColorSet);
}

// What another writer put in a window of the login's layout (an attribute, an element) stays
// with the window of its number at the next save; a window the layout no longer has goes whole.
void TestLiveLayoutFile::windowsKeepWhatTheProgramDoesNotWrite()
{
    fillWindows();
    QVERIFY(LiveLayoutFile::save(path()));
    QByteArray text = readFile();
    const QByteArray first = "<Wnd WndNo=\"1\" RealPlayType=\"2\" ChannelID=\"D1001C02\" PlayStatus=\"1\" />";
    const QByteArray second = "<Wnd WndNo=\"5\" DefaultColor=\"10:20:30:40\" Fluency=\"3\" />";
    QVERIFY2(text.contains(first) && text.contains(second), text.constData());
    text.replace(first, "<Wnd WndNo=\"1\" Volume=\"7\" RealPlayType=\"1\" ChannelID=\"D1001C01\" PlayStatus=\"1\">"
                        "<Zoom x=\"2\" /></Wnd>");
    text.replace(second, "<Wnd WndNo=\"5\" DefaultColor=\"1:2:3:4\" Fluency=\"3\" Mute=\"1\" /><Wnd WndNo=\"6\" Gone=\"1\" />");
    writeFile(text);
    QVERIFY(LiveLayoutFile::save(path()));
    const QByteArray after = readFile();
    // What the program writes is its own: the channel and the colours shown now.
    QVERIFY2(after.contains("<Wnd WndNo=\"1\" RealPlayType=\"2\" ChannelID=\"D1001C02\" PlayStatus=\"1\" Volume=\"7\">"),
             after.constData());
    QVERIFY2(after.contains("<Zoom x=\"2\" />"), after.constData());
    QVERIFY2(after.contains("<Wnd WndNo=\"5\" DefaultColor=\"10:20:30:40\" Fluency=\"3\" Mute=\"1\" />"), after.constData());
    QVERIFY2(!after.contains("Gone") && after.count("<Wnd ") == 2, after.constData());
}

void TestLiveLayoutFile::restoreStops_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QList<QList<int>>>("shown");
    QTest::addColumn<int>("brightness"); // of window 1 after the restore
    const QByteArray wnd = "<Wnd WndNo=\"1\" DefaultColor=\"5:6:7:8\"/>";
    QTest::newRow("malformed") << QByteArray("<preview><monitor Page=\"1\"") << QList<QList<int>>{} << 64;
    QTest::newRow("nested 50000 deep") << "<preview><monitor Page=\"1\">" + QByteArray("<Wnd>").repeated(50000)
                                       << QList<QList<int>>{} << 64;
    QTest::newRow("no monitor") << QByteArray("<preview/>") << QList<QList<int>>{} << 64;
    QTest::newRow("no Page") << QByteArray("<preview><monitor WndCount=\"4\">" + wnd + "</monitor></preview>")
                             << QList<QList<int>>{} << 64;
    QTest::newRow("fewer counts than pages")
        << QByteArray("<preview><monitor Page=\"3\" WndCount=\"9,x\">" + wnd + "</monitor></preview>")
        << QList<QList<int>>{{9, 0, 1}} << 5;
    QTest::newRow("Wnd without WndNo stops")
        << QByteArray("<preview><monitor Page=\"1\" WndCount=\"4\"><Wnd DefaultColor=\"1:1:1:1\"/>" + wnd
                      + "</monitor></preview>")
        << QList<QList<int>>{{4, 0, 1}} << 64;
    QTest::newRow("number past the windows")
        << QByteArray("<preview><monitor Page=\"1\" WndCount=\"4\"><Wnd WndNo=\"40\" DefaultColor=\"1:1:1:1\"/>"
                      + wnd + "</monitor></preview>")
        << QList<QList<int>>{{4, 0, 1}} << 5;
    QTest::newRow("short colour") << QByteArray("<preview><monitor Page=\"1\" WndCount=\"4\"><Wnd WndNo=\"1\" "
                                                "DefaultColor=\"5\"/></monitor></preview>")
                                  << QList<QList<int>>{{4, 0, 1}} << 5;
}

void TestLiveLayoutFile::restoreStops()
{
    QFETCH(QByteArray, xml);
    QFETCH(QList<QList<int>>, shown);
    QFETCH(int, brightness);
    m_grid.pages = {4};
    CPlayWndInfo *one = record(0x101);
    one->setColor(64, 64, 64, 64);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();
    LiveLayoutFile::restore(path(), true);
    QCOMPARE(m_grid.shown, shown);
    QCOMPARE(one->m_nBrightness, brightness);
}

void TestLiveLayoutFile::leadingInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("12") << 12;
    QTest::newRow("blanks and tail") << QByteArray("  7abc") << 7;
    QTest::newRow("sign") << QByteArray("-3") << -3;
    QTest::newRow("no digits") << QByteArray("x1") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
}

void TestLiveLayoutFile::leadingInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(LiveLayoutFile::leadingInt(text.constData()), value);
}

void TestLiveLayoutFile::reopenOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("relogin");
    QTest::addColumn<bool>("resumeLastTask");
    QTest::addColumn<bool>("opened");
    QTest::newRow("start-up, resume off") << false << false << false;
    QTest::newRow("start-up, resume on") << false << true << true;
    QTest::newRow("re-login, resume off") << true << false << true;
    QTest::newRow("re-login, resume on") << true << true << true;
}

void TestLiveLayoutFile::reopenOnlyWhenAsked()
{
    QFETCH(bool, relogin);
    QFETCH(bool, resumeLastTask);
    QFETCH(bool, opened);
    CClient *c = CClient::instance();
    // The server holds the same scheme: the live page loads it when the main window is built.
    const QByteArray scheme = "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" name=\"Morning\"/>"
                              "</Tasks></MonitorScheme>";
    QCOMPARE(P_Client_SetServerDocument(P_CLIENT_DOC_MONITOR_SCHEME, scheme.constData(), scheme.size()), 0);
    QVERIFY(c->monitorScheme()->parse(scheme.constData()) == 0);
    c->localSettings().ResumeLastTask = resumeLastTask;
    m_grid.pages = {4};
    // A live window that played D1001C02 and a map window that played D1001C03.
    FakeGrid mapGrid(0x200);
    mapGrid.pages = {4};
    CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), &mapGrid);
    writeFile("<preview><monitor Page=\"1\" WndCount=\"4\" bProj=\"1\" ProjName=\"Morning\">"
              "<Wnd WndNo=\"1\" RealPlayType=\"2\" ChannelID=\"D1001C02\" PlayStatus=\"1\" DefaultColor=\"1:2:3:4\"/>"
              "<Wnd WndNo=\"2\" RealPlayType=\"1\" ChannelID=\"D1001C04\" PlayStatus=\"0\"/>"
              "<Wnd isMap=\"1\" WndNo=\"0\" RealPlayType=\"1\" ChannelID=\"D1001C03\" PlayStatus=\"1\"/>"
              "</monitor></preview>");
    CorsettControl::clearCalls();
    {
        CMainWindow w;
        // The main window's own live page registers its grid; this test watches the fake one.
        CGlobalRegistry::registerObject(QStringLiteral("DisplayBox"), &m_grid);
        if (relogin) {
            // Window 1 played D1001C02 until the loss of the server closed it for the restore:
            // it is still its operator's.
            WndPurpose kept;
            kept.valid = true;
            kept.channelId = QStringLiteral("D1001C02");
            kept.stream = 2;
            kept.openType = 1;
            CGlobalRegistry::instance()->getPlayWndInfo(h(0x101))->m_kept = kept;
        }
        // The main window is the one that answers the facade after a re-login.
        if (relogin)
            emit c->restorePreview(true);
        else
            w.restorePreview(false);
    }

    // Splits, colours and the plan come back in every case.
    QCOMPARE(m_grid.shown, (QList<QList<int>>{{4, 0, 1}}));
    CPlayWndInfo *one = CGlobalRegistry::instance()->getPlayWndInfo(h(0x101));
    QCOMPARE(one->m_nBrightness, 1);
    QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QStringLiteral("Morning"));
    // Only window 1: not the one that was not playing, never the map window.
    const auto calls = CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2"));
    QCOMPARE(calls.size(), opened ? 1 : 0);
    if (opened) {
        QCOMPARE(calls.first().args.at(0), QStringLiteral("D1001C02"));
        QCOMPARE(calls.first().args.at(1), QStringLiteral("2"));
        QCOMPARE(one->m_strChannelId, QStringLiteral("D1001C02"));
        QCOMPARE(one->m_nOpenType, 1);
    }
    c->onCloseVideoAll();
    c->localSettings().ResumeLastTask = false;
}

void TestLiveLayoutFile::planRestart_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("running");
    QTest::newRow("named plan") << QByteArray("bProj=\"1\" ProjName=\"Evening\"") << "" << "Evening";
    QTest::newRow("bProj 0") << QByteArray("bProj=\"0\" ProjName=\"Evening\"") << "" << "";
    QTest::newRow("empty name cancels") << QByteArray("bProj=\"1\" ProjName=\"\"") << "" << "";
    QTest::newRow("no name, no such task") << QByteArray("bProj=\"1\"") << "" << "";
    QTest::newRow("unknown task") << QByteArray("bProj=\"1\" ProjName=\"Night\"") << "" << "";
    // Written by another writer in GB18030 (an older version under a Chinese code page).
    QTest::newRow("GB18030 name") << QByteArray("bProj=\"1\" ProjName=\"\xd4\xe7\xb0\xe0\"") << ""
                                  << QString::fromUtf8("早班");
    // Started by the operator while the server link was down: the restore at its return keeps
    // it running, neither stopped (the same plan) nor replaced (another one).
    QTest::newRow("the same plan runs") << QByteArray("bProj=\"1\" ProjName=\"Evening\"") << "Evening"
                                        << "Evening";
    QTest::newRow("another plan runs") << QByteArray("bProj=\"1\" ProjName=\"Evening\"")
                                       << QString::fromUtf8("早班") << QString::fromUtf8("早班");
    // The task's id decides where it is kept; the name only in a file written without it.
    QTest::newRow("the id's task, renamed") << QByteArray("bProj=\"1\" ProjName=\"Evening\" ProjId=\"2\"") << ""
                                            << QString::fromUtf8("早班");
    QTest::newRow("the id's task gone") << QByteArray("bProj=\"1\" ProjName=\"Evening\" ProjId=\"7\"") << "" << "";
    QTest::newRow("an id that is no number") << QByteArray("bProj=\"1\" ProjName=\"Evening\" ProjId=\"x\"") << ""
                                             << "Evening";
}

// The running task saved at quit is started again at the next start, also when it was renamed
// meanwhile and another task took its old name.
void TestLiveLayoutFile::planResumedByItsTask()
{
    CClient *client = CClient::instance();
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    QCOMPARE(client->monitorScheme()->parse("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" name=\"Evening\"/>"
                                            "<Task id=\"2\" windows=\"4\" name=\"Late\"/></Tasks></MonitorScheme>"),
             0);
    client->onMonitorPlan(QStringLiteral("Evening"));
    QVERIFY(LiveLayoutFile::save(path()));
    client->onMonitorPlan(QStringLiteral("Evening")); // stopped, as the quit leaves it
    QVERIFY(reg->m_planTaskName.isEmpty());
    QCOMPARE(client->monitorScheme()->parse("<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"1\" windows=\"4\" name=\"Dusk\"/>"
                                            "<Task id=\"2\" windows=\"4\" name=\"Late\"/>"
                                            "<Task id=\"3\" windows=\"4\" name=\"Evening\"/></Tasks></MonitorScheme>"),
             0);
    LiveLayoutFile::restore(path(), false);
    QCOMPARE(reg->m_planTaskName, QStringLiteral("Dusk"));
    QCOMPARE(reg->m_planTaskId, 1);
    client->onMonitorPlan(QStringLiteral("Dusk"));
}

// A task another writer stored with an empty name runs as any task: saved as the running one
// (by its id) and started again at the next start.
void TestLiveLayoutFile::planOfAnEmptyNameResumed()
{
    CClient *client = CClient::instance();
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    QCOMPARE(client->monitorScheme()->parse("<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" name=\"Late\"/>"
                                            "<Task id=\"2\" windows=\"4\" name=\"\"/></Tasks></MonitorScheme>"),
             0);
    client->onMonitorPlan(1);
    QCOMPARE(reg->m_planState, 1);
    QCOMPARE(reg->m_planTaskId, 2);
    QVERIFY(LiveLayoutFile::save(path()));
    QVERIFY2(readFile().contains("bProj=\"1\"") && readFile().contains("ProjId=\"2\""), readFile().constData());
    client->onMonitorPlan(1); // stopped, as the quit leaves it
    QCOMPARE(reg->m_planState, 0);
    LiveLayoutFile::restore(path(), false);
    QCOMPARE(reg->m_planState, 1);
    QCOMPARE(reg->m_planTaskId, 2);
    client->onMonitorPlan(1);
    QCOMPARE(reg->m_planState, 0);
}

// A port typed with zeros before it, or blanks around it, is the same port: the login's one
// layout is found and written again under it, not a second one beside it.
void TestLiveLayoutFile::onePortOneLayout()
{
    LocalSettings &login = CClient::instance()->localSettings();
    const auto restoreLogin = loginKept();
    login.UserName = QStringLiteral("alice");
    login.ServerIP = QStringLiteral("127.0.0.1");
    writeFile("<preview><monitor Page=\"1\" WndCount=\"9\" User=\"alice\" ServerIP=\"127.0.0.1\" ServerPort=\"09000\" />"
              "</preview>");
    for (const QString &port : {QStringLiteral("9000"), QStringLiteral(" 9000"), QStringLiteral("09000")}) {
        init();
        m_grid.pages = {4};
        login.ServerPort = port;
        LiveLayoutFile::restore(path(), false);
        QCOMPARE(m_grid.shown, QList<QList<int>>{(QList<int>{9, 0, 1})});
        QVERIFY(LiveLayoutFile::save(path()));
        const QByteArray file = readFile();
        QCOMPARE(file.count("<monitor "), 1);
        QVERIFY2(file.contains("ServerPort=\"9000\""), file.constData());
    }
}

void TestLiveLayoutFile::planRestart()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QString, before);
    QFETCH(QString, running);
    QCOMPARE(CClient::instance()->monitorScheme()->parse(
                 "<MonitorScheme><Tasks idCreator=\"3\"><Task id=\"1\" windows=\"4\" name=\"Evening\"/>"
                 "<Task id=\"2\" windows=\"4\" name=\"\xd4\xe7\xb0\xe0\"/></Tasks></MonitorScheme>"),
             0);
    writeFile("<preview><monitor Page=\"1\" WndCount=\"4\" " + attributes + "/></preview>");
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    if (!before.isEmpty())
        CClient::instance()->onMonitorPlan(before);
    QCOMPARE(reg->m_planTaskName, before);
    LiveLayoutFile::restore(path(), false, !before.isEmpty());
    QCOMPARE(reg->m_planTaskName, running);
    QCOMPARE(reg->m_planState, running.isEmpty() ? 0 : 1);
}

void TestLiveLayoutFile::mapWindowSaved()
{
    // Opened from the map (another open type) with changed colours and fluency.
    CPlayWndInfo *info = record(0x202);
    info->m_nOpenType = 3;
    info->m_strChannelId = QStringLiteral("D1001C01");
    info->m_nState = 1;
    info->setColor(1, 2, 3, 4);
    info->m_nFluency = 2;
    {
        FakeGrid mapGrid(0x200); // registered while it lives
        mapGrid.pages = {4};
        CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), &mapGrid);
        LiveLayoutFile::save(path());
    }
    QVERIFY2(readFile().contains("<Wnd isMap=\"1\" WndNo=\"2\" DefaultColor=\"1:2:3:4\" Fluency=\"2\" />"),
             readFile().constData());

    // Without a map-mode grid the same window is not in any grid.
    LiveLayoutFile::save(path());
    QVERIFY2(readFile().contains("<Wnd WndNo=\"-1\" DefaultColor=\"1:2:3:4\" Fluency=\"2\" />"), readFile().constData());
}

void TestLiveLayoutFile::mapWindowRestored_data()
{
    QTest::addColumn<bool>("mapGridThere");
    QTest::newRow("map grid registered") << true;
    QTest::newRow("start-up, no map grid yet") << false;
}

// A map window's look goes to the map window only: never to the live window of its number, also
// at start-up before the map is built. It waits for the map's grid and is kept in the file
// meanwhile.
void TestLiveLayoutFile::mapWindowRestored()
{
    QFETCH(bool, mapGridThere);
    QScopedPointer<FakeGrid> mapGrid(new FakeGrid(0x200));
    mapGrid->pages = {4};
    if (mapGridThere)
        CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), mapGrid.data());
    m_grid.pages = {4};
    CPlayWndInfo *live = record(0x102);
    CPlayWndInfo *map = record(0x202);
    live->setColor(64, 64, 64, 64);
    map->setColor(64, 64, 64, 64);
    live->m_nFluency = 0;
    map->m_nFluency = 0;
    const QByteArray saved = "<Wnd isMap=\"1\" WndNo=\"2\" DefaultColor=\"9:8:7:6\" Fluency=\"5\"";
    writeFile("<preview><monitor Page=\"1\" WndCount=\"4\">" + saved + "/></monitor></preview>");
    LiveLayoutFile::restore(path(), true);
    QVERIFY(!live->m_bColorSet);
    QCOMPARE(live->m_nFluency, 0);
    if (!mapGridThere) {
        QVERIFY(!map->m_bColorSet);
        // Saved again as it was read while the map is not built.
        QVERIFY(LiveLayoutFile::save(path()));
        QVERIFY2(readFile().contains(saved + " />"), readFile().constData());
        QVERIFY(!live->m_bColorSet);
        // The map is built and shown: its window takes the look.
        CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), mapGrid.data());
        QWidget shown;
        shown.show();
        QTRY_VERIFY(map->m_bColorSet);
    }
    QCOMPARE((QList<int>{map->m_nBrightness, map->m_nContrast, map->m_nSaturation, map->m_nHue, map->m_nFluency}),
             (QList<int>{9, 8, 7, 6, 5}));
    QVERIFY(map->m_bColorSet);
    QVERIFY(!live->m_bColorSet);
    // Saved from the map window's own record now, once.
    QVERIFY(LiveLayoutFile::save(path()));
    QCOMPARE(readFile().count("isMap"), 1);
    mapGrid.reset();
    map->setColor(64, 64, 64, 64);
    map->m_nFluency = 0;
}

// The map window's look of one login's layout, waiting for the map to be built, is not the
// next login's: another user without a layout of his own neither gets it nor saves it as his.
void TestLiveLayoutFile::mapWindowLooksStayWithTheirLogin()
{
    LocalSettings &login = CClient::instance()->localSettings();
    const auto restoreLogin = loginKept();
    CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), nullptr);
    login.UserName = QStringLiteral("alice");
    login.ServerIP = QStringLiteral("127.0.0.1");
    login.ServerPort = QStringLiteral("9000");
    m_grid.pages = {4};
    writeFile("<preview><monitor Page=\"1\" WndCount=\"4\" User=\"alice\" ServerIP=\"127.0.0.1\" ServerPort=\"9000\">"
              "<Wnd isMap=\"1\" WndNo=\"2\" DefaultColor=\"9:8:7:6\" Fluency=\"5\" /></monitor></preview>");
    LiveLayoutFile::restore(path(), true);
    login.UserName = QStringLiteral("bob");
    LiveLayoutFile::restore(path(), true);
    QVERIFY(LiveLayoutFile::save(path()));
    const QByteArray file = readFile();
    QCOMPARE(file.count("isMap"), 1); // alice's own, kept for her
    const int bob = file.indexOf("User=\"bob\"");
    QVERIFY2(bob > 0, file.constData());
    const int end = file.indexOf("<monitor", bob);
    QVERIFY2(!file.mid(bob, end < 0 ? -1 : end - bob).contains("isMap"), file.constData());
    // Bob's map, built now, takes none of alice's look.
    QScopedPointer<FakeGrid> mapGrid(new FakeGrid(0x200));
    mapGrid->pages = {4};
    CPlayWndInfo *map = record(0x202);
    map->setColor(64, 64, 64, 64);
    CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), mapGrid.data());
    QWidget shown;
    shown.show();
    QCoreApplication::processEvents();
    QVERIFY(!map->m_bColorSet);
    CGlobalRegistry::registerObject(QStringLiteral("MapDisplayBox"), nullptr);
}

void TestLiveLayoutFile::saveStopsTours()
{
    // A running scheduled tour is stopped by the save; the state it had goes to the tour-plan
    // file for the next start.
    QFile plans(CTourPlanGroup::planFilePath());
    QVERIFY(plans.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plans.write("[]");
    plans.close();
    CTourPlanGroup group;
    group.changeTourPlanState(CTourPlanGroup::Running);
    QWidget *kept = CGlobalRegistry::instance()->m_tourPlanGroup;
    CGlobalRegistry::instance()->m_tourPlanGroup = &group;
    LiveLayoutFile::save(path());
    CGlobalRegistry::instance()->m_tourPlanGroup = kept;
    QCOMPARE(group.runState(), int(CTourPlanGroup::Stopped));
    QCOMPARE(CTourPlanGroup::readState(), int(CTourPlanGroup::Running));
    CTourPlanGroup next;
    next.restoreState();
    QCOMPARE(next.runState(), int(CTourPlanGroup::Running));
    QFile::remove(CTourPlanGroup::planFilePath());
}

void TestLiveLayoutFile::savedOnServerLossAndAtExit_data()
{
    QTest::addColumn<bool>("serverLost");
    QTest::newRow("server lost") << true;
    QTest::newRow("end of the event loop") << false;
}

namespace {
QString channelIn(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback && s.window == quintptr(hWnd))
            return s.channelId;
    return QString();
}
} // namespace

void TestLiveLayoutFile::savedOnServerLossAndAtExit()
{
    QFETCH(bool, serverLost);
    QFile::remove(path());
    {
        // The main window's live page registers the real display box and its grid.
        CMainWindow w;
        auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
        QVERIFY(grid);
        grid->SetActiveWnd(1, false);
        w.monitorPanel()->displayBox()->onOpenVideo(QStringLiteral("D1001C02"), 2);
        QCOMPARE(channelIn(grid->GetWndHandle(1)), QStringLiteral("D1001C02"));
        if (serverLost)
            emit CClient::instance()->savePreview(true);
        else
            QVERIFY(invokeByName(qApp, "aboutToQuit", Qt::DirectConnection));
        CClient::instance()->onCloseVideoAll();
    }
    QVERIFY2(readFile().contains("<Wnd WndNo=\"1\" RealPlayType=\"2\" ChannelID=\"D1001C02\" PlayStatus=\"1\" />"),
             readFile().constData());
}

// The link drops again, or the program ends, before the layout saved at the first loss is back:
// the grid emptied by that loss does not replace it. Once it is back, the operator's own changes
// are saved again, an emptied grid too.
void TestLiveLayoutFile::secondLossKeepsTheLayout_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("streams closed") << false;
    // As the facade closes them at the loss: the windows stay their owner's, closed.
    QTest::newRow("server link lost") << true;
}

void TestLiveLayoutFile::secondLossKeepsTheLayout()
{
    QFile::remove(path());
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    grid->SetActiveWnd(2, false);
    w.monitorPanel()->displayBox()->onOpenVideo(QStringLiteral("D1001C02"), 1);
    const QByteArray saved = "<Wnd WndNo=\"2\" RealPlayType=\"1\" ChannelID=\"D1001C02\" PlayStatus=\"1\" />";

    emit CClient::instance()->savePreview(true);
    QFETCH(bool, link);
    if (link)
        CClient::instance()->closeAllForReopen();
    else
        CClient::instance()->onCloseVideoAll();
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
    QVERIFY2(readFile().contains(saved), readFile().constData());
    const QByteArray atTheLoss = readFile();
    // Not the layout that was saved: not written over it.
    w.monitorPanel()->displayBox()->changePageNo(9);
    emit CClient::instance()->savePreview(true);
    QCOMPARE(readFile(), atTheLoss);
    QVERIFY(invokeByName(qApp, "aboutToQuit", Qt::DirectConnection));
    QCOMPARE(readFile(), atTheLoss);

    emit CClient::instance()->restorePreview(true);
    // Closed by the operator's close-all while the link was down, the window is not reopened.
    QCOMPARE(channelIn(grid->GetWndHandle(2)), link ? QStringLiteral("D1001C02") : QString());
    CClient::instance()->onCloseVideoAll();
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
    emit CClient::instance()->savePreview(true);
    QVERIFY2(!readFile().contains("ChannelID"), readFile().constData());
}

void TestLiveLayoutFile::reopenedAtTheNextLogin()
{
    QFile::remove(path());
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    CDisplayBox *box = w.monitorPanel()->displayBox();
    box->changePageNo(9);
    grid->SetActiveWnd(6, false);
    box->onOpenVideo(QStringLiteral("D1001C03"), 1);
    grid->SetActiveWnd(0, false);
    box->onOpenVideo(QStringLiteral("D1002C01"), 2);
    grid->SetActiveWnd(2, false);
    box->onOpenVideo(QStringLiteral("D1003C01"), 1);
    void *h6 = grid->GetWndHandle(6);
    void *h2 = grid->GetWndHandle(2);
    // A click: the box records the active window (one the smaller split below still shows; a
    // split that hides the active window makes window 0 active).
    grid->slot_setActiveWnd(h6);
    grid->slot_setActiveWnd(h2);
    QCOMPARE(CGlobalRegistry::instance()->m_activeLiveWnd, h2);

    // The server connection drops: the layout is written, the streams end, each window still
    // its operator's.
    emit CClient::instance()->savePreview(true);
    CClient::instance()->closeAllForReopen();
    QTRY_VERIFY(CorsettControl::streams().isEmpty());

    // The next login restores the split and reopens each channel in its window and stream.
    QSignalSpy selected(box, SIGNAL(selectChannel(QString)));
    emit CClient::instance()->restorePreview(true);
    QCOMPARE(grid->GetPageWndCount(0), 9);
    QCOMPARE(channelIn(h6), QStringLiteral("D1001C03"));
    QCOMPARE(channelIn(grid->GetWndHandle(0)), QStringLiteral("D1002C01"));
    QCOMPARE(CGlobalRegistry::instance()->m_liveWnds.value(grid->GetWndHandle(0))->m_nStream, 2);
    QCOMPARE(CorsettControl::streams().size(), 3);
    // and the active window's channel is taken up again by the display box
    QVERIFY(selected.count() >= 1);
    QCOMPARE(selected.last().at(0).toString(), QStringLiteral("D1003C01"));
    CClient::instance()->onCloseVideoAll();
}

// The server link drops while one window counts down to its reconnect and another, which
// records, waits for its offline device: both are written as playing their channel, and the
// restore after the link's return reopens both, the recording in a new file.
void TestLiveLayoutFile::waitingWindowsSavedAndReopened()
{
    QFile::remove(path());
    QTemporaryDir records;
    CClient *client = CClient::instance();
    client->localSettings().RecordPath = records.path();
    const auto restore = qScopeGuard([client] {
        CorsettControl::setServerLink(true);
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        client->onCloseVideoAll();
    });
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    CDisplayBox *box = w.monitorPanel()->displayBox();
    grid->SetActiveWnd(0, false);
    box->onOpenVideo(QStringLiteral("D1002C01"), 1);
    grid->SetActiveWnd(1, false);
    box->onOpenVideo(QStringLiteral("D1001C02"), 1);
    void *h0 = grid->GetWndHandle(0);
    void *h1 = grid->GetWndHandle(1);
    CPlayWndInfo *waiting = CGlobalRegistry::instance()->m_liveWnds.value(h0);
    CPlayWndInfo *counting = CGlobalRegistry::instance()->m_liveWnds.value(h1);
    client->onStartLocalRecord(h0);
    QVERIFY(waiting->m_bRecording);
    const QString firstFile = waiting->m_strRecordFile;
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
    QTRY_VERIFY(waiting->isOfflineWatching());
    CorsettControl::pushMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(),
                                counting->m_nPlayHandle, QByteArray());
    QTRY_VERIFY(counting->isReconnecting());

    QSignalSpy status(client, &CClient::cmsServerStatus);
    CorsettControl::setServerLink(false);
    QTRY_COMPARE(status.size(), 1);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
    const QByteArray saved = readFile();
    QVERIFY2(saved.contains("<Wnd WndNo=\"0\" RealPlayType=\"1\" ChannelID=\"D1002C01\" PlayStatus=\"1\""),
             saved.constData());
    QVERIFY2(saved.contains("<Wnd WndNo=\"1\" RealPlayType=\"1\" ChannelID=\"D1001C02\" PlayStatus=\"1\""),
             saved.constData());

    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
    CorsettControl::setServerLink(true);
    QTRY_COMPARE(status.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(channelIn(h0) == QStringLiteral("D1002C01")
                                 && channelIn(h1) == QStringLiteral("D1001C02"), 15000);
    QVERIFY(waiting->m_bRecording);
    QVERIFY(waiting->m_strRecordFile != firstFile);
    client->onStopLocalRecord(h0);
}

namespace {
QAction *closeWindowEntry(QMenu *menu)
{
    for (QAction *a : menu->actions())
        if (!a->menu() && a->data().toInt() == 1)
            return a;
    return nullptr;
}
} // namespace

// The program starts again with the layout while a window's device is away: the window waits
// for it as a window that lost it does, and opens at its return; the operator's close ends the
// wait.
void TestLiveLayoutFile::restoredWindowWaitsForItsDevice_data()
{
    QTest::addColumn<bool>("closedMeanwhile");
    QTest::newRow("device returns") << false;
    QTest::newRow("closed by the operator meanwhile") << true;
}

void TestLiveLayoutFile::restoredWindowWaitsForItsDevice()
{
    QFETCH(bool, closedMeanwhile);
    QFile::remove(path());
    platform::ManualClock clock;
    platform::setClock(&clock);
    CClient *client = CClient::instance();
    const auto restore = qScopeGuard([client] {
        CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
        client->onCloseVideoAll();
        CDisplayBox::setMenuRunner(nullptr);
        platform::setClock(nullptr);
    });
    CMainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    CDisplayBox *box = w.monitorPanel()->displayBox();
    const QString channel = QStringLiteral("D1002C01");
    grid->SetActiveWnd(0, false);
    box->onOpenVideo(channel, 1);
    void *h0 = grid->GetWndHandle(0);
    QCOMPARE(channelIn(h0), channel);
    // The operator's level for the window, not the default.
    client->onPlayMode(h0, 3);
    QVERIFY(LiveLayoutFile::save(path()));
    QVERIFY2(readFile().contains("ChannelID=\"D1002C01\" PlayStatus=\"1\" Fluency=\"3\""), readFile().constData());
    client->onCloseVideoAll();
    QCOMPARE(channelIn(h0), QString());

    // Started again while the vehicle is away.
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), false);
    QTRY_VERIFY(!CDeviceManager::getDeviceOfChannel(channel)->status());
    LiveLayoutFile::restore(path(), true);
    CPlayWndInfo *rec = CGlobalRegistry::instance()->m_liveWnds.value(h0);
    QVERIFY(rec->isOfflineWatching());
    clock.advance(1500);
    QTRY_COMPARE(grid->GetSubWidget(h0)->messageText(),
                 CInitLanguage::instance()->translate("Device offline, waiting start up"));
    // Another quit meanwhile keeps the window in the layout, at its level.
    QVERIFY(LiveLayoutFile::save(path()));
    QVERIFY2(readFile().contains("<Wnd WndNo=\"0\" RealPlayType=\"1\" ChannelID=\"D1002C01\" PlayStatus=\"1\" Fluency=\"3\" />"),
             readFile().constData());
    CorsettControl::clearCalls();

    if (closedMeanwhile) {
        CDisplayBox::setMenuRunner(closeWindowEntry);
        QSubWidget *surface = grid->GetSubWidget(h0);
        QWidget *top = surface->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, surface->mapTo(top, surface->rect().center()));
        QVERIFY(!rec->isOfflineWatching());
    }
    CorsettControl::setDeviceOnline(QStringLiteral("D1002"), true);
    QTRY_VERIFY(CDeviceManager::getDeviceOfChannel(channel)->status() != 0);
    if (closedMeanwhile) {
        clock.advance(3000);
        QCoreApplication::processEvents();
        QCOMPARE(channelIn(h0), QString());
        QCOMPARE(rec->m_nPlayHandle, 0);
        QVERIFY(CGlobalRegistry::instance()->pendingReconnects().isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(channelIn(h0) == channel && rec->m_nState == 1, 15000);
        QCOMPARE(rec->m_nOpenType, 1);
        // It opens at the level it waited with.
        QTRY_COMPARE(rec->m_nFluency, 3);
        const QList<CorsettControl::Call> levels = CorsettControl::calls("P_Client_SetFluency");
        QVERIFY(!levels.isEmpty());
        QCOMPARE(levels.last().args.value(1), QStringLiteral("3"));
        QVERIFY(LiveLayoutFile::save(path()));
        QVERIFY2(readFile().contains("ChannelID=\"D1002C01\" PlayStatus=\"1\" Fluency=\"3\" />"), readFile().constData());
    }
}

// The link drops with two windows playing; while it is down the operator closes one (its close
// mark, or another channel asked for in it, which the link's loss refuses). The restore after
// the link's return reopens the other only.
void TestLiveLayoutFile::closedWhileTheLinkIsDownStaysClosed_data()
{
    QTest::addColumn<bool>("otherChannel");
    QTest::newRow("closed") << false;
    QTest::newRow("another channel asked for") << true;
}

void TestLiveLayoutFile::closedWhileTheLinkIsDownStaysClosed()
{
    QFETCH(bool, otherChannel);
    QFile::remove(path());
    CClient *client = CClient::instance();
    const auto restore = qScopeGuard([client] {
        CorsettControl::setServerLink(true);
        client->onCloseVideoAll();
    });
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    CDisplayBox *box = w.monitorPanel()->displayBox();
    grid->SetActiveWnd(0, false);
    box->onOpenVideo(QStringLiteral("D1001C01"), 1);
    grid->SetActiveWnd(1, false);
    box->onOpenVideo(QStringLiteral("D1001C02"), 1);
    void *h0 = grid->GetWndHandle(0);
    void *h1 = grid->GetWndHandle(1);
    QCOMPARE(channelIn(h0), QStringLiteral("D1001C01"));

    QSignalSpy status(client, &CClient::cmsServerStatus);
    CorsettControl::setServerLink(false);
    QTRY_COMPARE(status.size(), 1);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
    QVERIFY(readFile().contains("ChannelID=\"D1001C01\""));
    if (otherChannel) {
        grid->SetActiveWnd(0, false);
        box->onOpenVideo(QStringLiteral("D1001C03"), 1);
    } else {
        client->onCloseVideo(h0);
    }

    CorsettControl::setServerLink(true);
    QTRY_COMPARE(status.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(channelIn(h1), QStringLiteral("D1001C02"), 15000);
    // The restore and the reopen of what the windows kept run together: both have run.
    QCOMPARE(channelIn(h0), QString());
    QCOMPARE(CGlobalRegistry::instance()->m_liveWnds.value(h0)->m_nPlayHandle, 0);
}

// The server link drops while scheduled tours run: the save stops them, and once the link is
// back they run again, as they do after a restart.
void TestLiveLayoutFile::toursResumeWhenTheServerReturns()
{
    QFile plans(CTourPlanGroup::planFilePath());
    QVERIFY(plans.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plans.write("[]");
    plans.close();
    CMainWindow w;
    CTourPlanGroup group;
    group.changeTourPlanState(CTourPlanGroup::Running);
    QWidget *kept = CGlobalRegistry::instance()->m_tourPlanGroup;
    CGlobalRegistry::instance()->m_tourPlanGroup = &group;
    const auto restore = qScopeGuard([kept] {
        CGlobalRegistry::instance()->m_tourPlanGroup = kept;
        QFile::remove(CTourPlanGroup::planFilePath());
    });
    emit CClient::instance()->savePreview(true);
    QCOMPARE(group.runState(), int(CTourPlanGroup::Stopped));
    emit CClient::instance()->restorePreview(true);
    QCOMPARE(group.runState(), int(CTourPlanGroup::Running));
    // Stopped by the operator before the loss: they stay stopped.
    group.changeTourPlanState(CTourPlanGroup::Stopped);
    emit CClient::instance()->savePreview(true);
    emit CClient::instance()->restorePreview(true);
    QCOMPARE(group.runState(), int(CTourPlanGroup::Stopped));
}

void TestLiveLayoutFile::soundStaysWhereItPlayedAtEitherReturn_data()
{
    QTest::addColumn<bool>("serverLink");
    QTest::addColumn<bool>("readFirst");
    QTest::newRow("the device's return") << false << false;
    QTest::newRow("the device's return, read before its reports") << false << true;
    QTest::newRow("the server link's return") << true << false;
}

// Window 0 plays with its sound while window 1 is the active one (the SDK refused the sound's
// switch-off at the click on window 1, told then). Its stream goes and comes back, by its
// device or by the server link: at either return window 0 plays its sound again, once, and
// keeps it; the layout's restore after the link does not turn it off behind the operator's
// back. An organisation read while the device leaves and comes back takes its states before
// the device's reports are handled: those reports, old by then, close and reopen nothing.
void TestLiveLayoutFile::soundStaysWhereItPlayedAtEitherReturn()
{
    QFETCH(bool, serverLink);
    QFETCH(bool, readFirst);
    QFile::remove(path());
    CClient *client = CClient::instance();
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    const auto restore = qScopeGuard([client, reg] {
        CorsettControl::setServerLink(true);
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
        client->onCloseVideoAll();
        reg->m_liveSoundWnd = nullptr;
    });
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    CDisplayBox *box = w.monitorPanel()->displayBox();
    void *h0 = grid->GetWndHandle(0);
    void *h1 = grid->GetWndHandle(1);
    grid->SetActiveWnd(0, false);
    box->onOpenVideo(QStringLiteral("D1001C01"), 1);
    QCOMPARE(channelIn(h0), QStringLiteral("D1001C01"));
    QCOMPARE(grid->GetActiveWnd(), h1);
    grid->slot_setActiveWnd(h0);
    box->onSound(true);
    QCOMPARE(reg->m_liveSoundWnd, h0);
    CorsettControl::scriptResult(QStringLiteral("P_Client_CloseSound"), -1);
    grid->slot_setActiveWnd(h1);
    QCOMPARE(reg->m_activeLiveWnd, h1);
    QCOMPARE(reg->m_liveSoundWnd, h0);
    CPlayWndInfo *rec = reg->m_liveWnds.value(h0);
    QVERIFY(rec->m_bSound);

    if (serverLink) {
        QSignalSpy status(client, &CClient::cmsServerStatus);
        QSignalSpy restored(client, &CClient::restorePreview);
        CorsettControl::setServerLink(false);
        QTRY_COMPARE(status.size(), 1);
        QTRY_VERIFY(CorsettControl::streams().isEmpty());
        CorsettControl::clearCalls();
        CorsettControl::setServerLink(true);
        QTRY_VERIFY_WITH_TIMEOUT(restored.size() == 1, 15000);
    } else if (readFirst) {
        // Each report reaches the program before the next organisation read, and no event is
        // handled in between: the reports wait until both reads are done.
        std::atomic<int> came{0};
        const QMetaObject::Connection counting = QObject::connect(
            client->clientPrivate(), &CClientPrivate::deviceStatusChanged, [&came](QString, int) { ++came; });
        const auto cameAll = [&came](int count) {
            QElapsedTimer waited;
            waited.start();
            while (came.load() < count && waited.elapsed() < 20000)
                QThread::yieldCurrentThread();
            return came.load() >= count;
        };
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
        QVERIFY(cameAll(1));
        client->updateDeviceInfo();
        QVERIFY(CorsettControl::streams().isEmpty());
        QVERIFY(rec->m_pOfflineEntry);
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
        QVERIFY(cameAll(2));
        client->updateDeviceInfo();
        QObject::disconnect(counting);
        QCOMPARE(channelIn(h0), QStringLiteral("D1001C01"));
        // Both reports handled now.
        QCoreApplication::processEvents();
    } else {
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), false);
        QTRY_VERIFY(CorsettControl::streams().isEmpty());
        CorsettControl::clearCalls();
        CorsettControl::setDeviceOnline(QStringLiteral("D1001"), true);
    }
    QTRY_VERIFY_WITH_TIMEOUT(channelIn(h0) == QStringLiteral("D1001C01") && rec->m_nState == 1, 15000);
    QTRY_COMPARE(CorsettControl::calls(QStringLiteral("P_Client_OpenSound")).size(), 1);
    // The device's reports and the restore have come in: nothing closed the window again.
    QTest::qWait(200);
    QCoreApplication::processEvents();
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_OpenSound")).size(), 1);
    QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_StopRealPlay")).size(), 0);
    QVERIFY(CorsettControl::calls(QStringLiteral("P_Client_CloseSound")).isEmpty());
    QCOMPARE(reg->m_liveSoundWnd, h0);
    QVERIFY(rec->m_bSound);
    QCOMPARE(reg->m_activeLiveWnd, h1);
}

// The server link drops while a tour runs, one of its windows recording with its sound on the
// second channel of its rotation: once the link is back and the layout has started the tour
// again, the window shows that channel again, records in a new file that grows and plays its
// sound. With the task gone from the scheme meanwhile no tour runs again, and the window stays
// closed: no camera is driven by no tour.
void TestLiveLayoutFile::tourWindowKeepsRecordingAndSoundAcrossTheLinkLoss_data()
{
    QTest::addColumn<bool>("taskGone");
    QTest::newRow("the tour runs again") << false;
    QTest::newRow("the task gone meanwhile") << true;
}

void TestLiveLayoutFile::tourWindowKeepsRecordingAndSoundAcrossTheLinkLoss()
{
    QFETCH(bool, taskGone);
    QFile::remove(path());
    QTemporaryDir records;
    CClient *client = CClient::instance();
    client->localSettings().RecordPath = records.path();
    CProjectCommandHandler::instance();
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    const auto restore = qScopeGuard([client, reg] {
        CorsettControl::setServerLink(true);
        if (MonitorPlanRunner *runner = MonitorPlanRunner::instance())
            runner->stop();
        reg->m_planState = 0;
        reg->m_planTaskName.clear();
        reg->m_planTaskId = -1;
        reg->m_liveSoundWnd = nullptr;
        client->onCloseVideoAll();
    });
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    QCOMPARE(client->monitorScheme()->parse(
                 "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"Patrol\" windows=\"4\">"
                 "<Window wndNO=\"1\"><Channel id=\"D1001C01\" subStream=\"1\" timeSpan=\"1\" presetPos=\"0\"/>"
                 "<Channel id=\"D1001C03\" subStream=\"1\" timeSpan=\"600\" presetPos=\"0\"/></Window>"
                 "</Task></Tasks></MonitorScheme>"),
             0);
    client->onMonitorPlan(0);
    QCOMPARE(reg->m_planTaskName, QStringLiteral("Patrol"));
    void *h0 = grid->GetWndHandle(0);
    QTRY_COMPARE_WITH_TIMEOUT(channelIn(h0), QStringLiteral("D1001C03"), 15000);
    CPlayWndInfo *tour = reg->m_liveWnds.value(h0);
    QTRY_VERIFY(tour->m_nState == 1 && tour->m_nOpenType == 4);
    client->onStartLocalRecord(h0);
    client->onOpenSound(h0);
    QVERIFY(tour->m_bRecording);
    QCOMPARE(reg->m_liveSoundWnd, h0);
    const QString first = tour->m_strRecordFile;
    QTRY_VERIFY(QFileInfo(first).size() > 0);

    QSignalSpy status(client, &CClient::cmsServerStatus);
    CorsettControl::setServerLink(false);
    QTRY_COMPARE(status.size(), 1);
    QTRY_VERIFY(CorsettControl::streams().isEmpty());
    QVERIFY2(readFile().contains("bProj=\"1\" ProjName=\"Patrol\""), readFile().constData());
    if (taskGone)
        QCOMPARE(client->monitorScheme()->parse("<MonitorScheme><Tasks idCreator=\"2\"/></MonitorScheme>"), 0);
    CorsettControl::setServerLink(true);
    QTRY_COMPARE(status.size(), 2);
    if (taskGone) {
        // The restore after the link's return has run: the operator's layout (nothing) is back.
        QSignalSpy restored(client, &CClient::restorePreview);
        QTRY_VERIFY_WITH_TIMEOUT(restored.size() == 1, 15000);
        QCoreApplication::processEvents();
        QVERIFY(reg->m_planTaskName.isEmpty());
        QCOMPARE(channelIn(h0), QString());
        QCOMPARE(tour->m_nPlayHandle, 0);
        QVERIFY(!tour->m_kept.valid);
        QVERIFY(!tour->m_bRecording);
        QVERIFY(!reg->m_liveSoundWnd);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(channelIn(h0) == QStringLiteral("D1001C03") && tour->m_bRecording, 15000);
    QCOMPARE(reg->m_planTaskName, QStringLiteral("Patrol"));
    QCOMPARE(tour->m_nOpenType, 4);
    QVERIFY(tour->m_strRecordFile != first);
    QVERIFY(clienttest::fileGrows(tour->m_strRecordFile));
    QVERIFY(QFileInfo(first).size() > 0);
    QCOMPARE(reg->m_liveSoundWnd, h0);
    QVERIFY(tour->m_bSound);
    client->onStopLocalRecord(h0);
}

// A file that lists far more pages than the live grid may hold: the pages stop at the grid's
// 256 windows and the rest is passed over without building anything (bench_preview times it).
void TestLiveLayoutFile::hugeFileStaysWithinTheWindowLimit()
{
    QByteArray counts;
    for (int i = 0; i < 100000; ++i)
        counts += i ? ",1" : "1";
    writeFile("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<preview>\n    <monitor bProj=\"0\" Page=\"100000\" WndCount=\""
              + counts + "\" />\n</preview>\n");
    QVERIFY(QFileInfo(path()).size() > 190000);
    CMainWindow w;
    auto *grid = qobject_cast<CVideoWnd *>(CGlobalRegistry::findObject(QStringLiteral("DisplayBox")));
    QVERIFY(grid);
    LiveLayoutFile::restore(path(), false);
    QCOMPARE(grid->GetPageCount(), 256);
    int used = 0;
    for (int page = 0; page < grid->GetPageCount(); ++page)
        used += grid->GetPageWndCount(page);
    QCOMPARE(used, 256);
    QCOMPARE(grid->GetWndCount(), 256);
}

// Each login (user, server address and port) has its layout and running plan in the file: the
// next user's start restores none of the first one's, and its save keeps the first one's whole,
// as it keeps a layout written without a login.
void TestLiveLayoutFile::layoutBelongsToItsLogin()
{
    // No plan runs from an earlier test: its runner would rotate the windows under this one.
    auto stopRunner = [] {
        if (MonitorPlanRunner *runner = MonitorPlanRunner::instance())
            runner->stop();
    };
    stopRunner();
    LocalSettings &login = CClient::instance()->localSettings();
    const auto restoreLogin = loginKept();
    const auto stopRunnerAtEnd = qScopeGuard(stopRunner);
    auto logIn = [&login](const char *user, const char *port) {
        login.UserName = QString::fromLatin1(user);
        login.ServerIP = QStringLiteral("127.0.0.1");
        login.ServerPort = QString::fromLatin1(port);
    };
    QCOMPARE(CClient::instance()->monitorScheme()->parse(
                 "<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" windows=\"4\" name=\"Morning\"/></Tasks></MonitorScheme>"),
             0);
    // An older file: its layout is no login's.
    const QByteArray older = "<monitor Page=\"1\" WndCount=\"9\" bProj=\"0\" ProjName=\"\"><Wnd WndNo=\"3\" DefaultColor=\"9:9:9:9\" /></monitor>";
    writeFile("<preview>" + older + "<Note keep=\"1\" /></preview>");

    logIn("admin", "9000");
    fillWindows();
    // A window and a channel that no earlier test played in.
    CPlayWndInfo *playing = record(0x10b);
    playing->m_nOpenType = 1;
    playing->m_nStream = 1;
    playing->m_strChannelId = QStringLiteral("D1002C03");
    playing->m_nState = 1;
    CGlobalRegistry::instance()->m_planState = 1;
    CGlobalRegistry::instance()->m_planTaskName = QStringLiteral("Morning");
    QVERIFY(LiveLayoutFile::save(path()));
    const QByteArray afterAdmin = readFile();

    // Another user of the same server, then the same user of another port: nothing comes back.
    for (const char *other : {"operator:9000", "admin:9001"}) {
        const QList<QByteArray> parts = QByteArray(other).split(':');
        init();
        m_grid.pages = {1};
        logIn(parts.at(0).constData(), parts.at(1).constData());
        CorsettControl::clearCalls();
        LiveLayoutFile::restore(path(), true);
        QCOMPARE(m_grid.shown, QList<QList<int>>{});
        QVERIFY(!CGlobalRegistry::instance()->getPlayWndInfo(h(0x105))->m_bColorSet);
        QVERIFY(!CGlobalRegistry::instance()->getPlayWndInfo(h(0x103))->m_bColorSet);
        QCOMPARE(CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")).size(), 0);
        QCOMPARE(CGlobalRegistry::instance()->m_planState, 0);
        QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QString());
    }

    QVERIFY(afterAdmin.contains("User=\"admin\" ServerIP=\"127.0.0.1\" ServerPort=\"9000\""));
    // The operator's quit saves the operator's layout beside the others.
    logIn("operator", "9000");
    CPlayWndInfo *own = record(0x102);
    own->setColor(5, 5, 5, 5);
    QVERIFY(LiveLayoutFile::save(path()));
    const QByteArray both = readFile();
    QVERIFY(both.contains("User=\"operator\""));
    QVERIFY(both.contains("<Note keep=\"1\" />"));
    QCOMPARE(both.count("<monitor "), 3);
    const int adminAt = afterAdmin.indexOf("<monitor Page=\"2\"");
    const QByteArray adminLayout = afterAdmin.mid(adminAt, afterAdmin.indexOf("</monitor>", adminAt) - adminAt);
    QVERIFY(both.contains(adminLayout));
    QVERIFY(both.contains("DefaultColor=\"9:9:9:9\""));

    // The first user's next start has the first user's layout and plan.
    init();
    m_grid.pages = {1};
    logIn("admin", "9000");
    CorsettControl::clearCalls();
    LiveLayoutFile::restore(path(), true);
    QCOMPARE(m_grid.shown, (QList<QList<int>>{{4, 0, 1}, {9, 1, 1}}));
    QCOMPARE(CGlobalRegistry::instance()->getPlayWndInfo(h(0x105))->m_nBrightness, 10);
    QVERIFY(!CGlobalRegistry::instance()->getPlayWndInfo(h(0x102))->m_bColorSet);
    // The first user's playing windows open again (the one an earlier test may have left
    // playing stays as it is), and only they.
    QStringList opened;
    for (const CorsettControl::Call &c : CorsettControl::calls(QStringLiteral("P_Client_ConnectRealPlay_V2")))
        opened << c.args.value(0) + '@' + c.args.value(2);
    QVERIFY2(opened.contains(QStringLiteral("D1002C03@0x10b")), qPrintable(opened.join(' ')));
    for (const QString &o : qAsConst(opened))
        QVERIFY2(o == QLatin1String("D1002C03@0x10b") || o == QLatin1String("D1001C02@0x101"), qPrintable(o));
    QCOMPARE(QSet<QString>(opened.begin(), opened.end()).size(), opened.size());
    QCOMPARE(CGlobalRegistry::instance()->m_planTaskName, QStringLiteral("Morning"));
    // Saved again, the other layouts are as they were.
    QVERIFY(LiveLayoutFile::save(path()));
    QCOMPARE(readFile().count("<monitor "), 3);
    QVERIFY(readFile().contains("User=\"operator\""));
    CClient::instance()->onCloseVideoAll();
}

QTEST_MAIN(TestLiveLayoutFile)
#include "tst_livelayoutfile.moc"
