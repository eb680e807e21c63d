// The web page dialogs of wall devices against a local HTTP server: a page that fails to load
// is replaced once by the device's login page, whose address carries the encoded login and is
// never written to the debug output; a device with no port for its login page gets a message.
#include "cinitlanguage.h"
#include "cmatrixpagedialog.h"
#include "cmatrixsdkconnect.h"
#include "loopbackhttpserver.h"
#include "modalseam.h"
#include "testpaths.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDirIterator>
#include <QWebEngineProfile>
#include <QElapsedTimer>
#include <QLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

namespace {
QStringList g_log;
QtMessageHandler g_previous = nullptr;

// The text the view shows, read from its page.
QString pageText(QWebEngineView *view)
{
    QString text;
    bool done = false;
    view->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                [&](const QVariant &v) {
                                    text = v.toString().trimmed();
                                    done = true;
                                });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return text;
}

// The web engine's folders of this test (its cache and data locations lie in it).
QString g_webHome;

// Files under the web engine's folders that hold the bytes.
QStringList filesHolding(const QByteArray &bytes)
{
    QStringList out;
    QDirIterator it(g_webHome, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes))
            out << f.fileName();
    }
    return out;
}

void keepLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log << text;
    if (g_previous)
        g_previous(type, context, text);
}
} // namespace

class TestMatrixPages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QDialog::Accepted); });
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(m_dir->path()).mkpath(QStringLiteral("Language"));
        // The shipped English texts, in a folder of the test's own.
        QVERIFY(QFile::copy(clienttest::appDir("/Language/English.lang"), m_dir->filePath("Language/English.lang")));
        CInitLanguage::instance()->init(m_dir->path());
        QLoggingCategory::setFilterRules(QStringLiteral("client.tvwall.debug=true"));
        g_previous = qInstallMessageHandler(keepLog);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        CMatrixSdkConnect::release();
    }

    void loginUrlEncodesEachValue()
    {
        const QUrl url = CMatrixPageDialog::loginUrl("10.1.2.3", 8088, "op x", "p/w?#%");
        QCOMPARE(url.toString(QUrl::FullyEncoded), QString("http://10.1.2.3:8088/login/op%20x/p%2Fw%3F%23%25"));
        QCOMPARE(url.path(QUrl::FullyEncoded).count('/'), 3);
    }

    // The web matrix's own page fails; its login page loads, once, with the encoded login.
    void webMatrixFallsBackToLogin()
    {
        LoopbackHttpServer server;
        QVERIFY(server.start([](const QByteArray &path, const QByteArray &) {
            if (path.startsWith("/login/"))
                return LoopbackHttpServer::ok("<html><body>login</body></html>");
            LoopbackHttpServer::Answer broken; // not an HTTP answer: the load fails
            broken.head = "garbage";
            broken.closeAfter = true;
            return broken;
        }));
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("3", "Web", "127.0.0.1", "op x", "p/w?", 1, 1, 1, server.port()));
        CQvMatrixContainer dlg;
        dlg.fitToDesktop();
        // Opened over no window: its screen less 20 by 60 pixels, the view filling it.
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(dlg.size(), QSize(desk.width() - 20, desk.height() - 60));
        QCOMPARE(dlg.layout()->indexOf(dlg.view()), 0);
        QCOMPARE(dlg.view()->contextMenuPolicy(), Qt::ActionsContextMenu);
        QSignalSpy loads(dlg.view(), &QWebEngineView::loadFinished);
        g_log.clear();
        dlg.setDevice("3");
        QCOMPARE(dlg.deviceId(), QString("3"));
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 2, 120000);
        QCOMPARE(loads[0].at(0).toBool(), false);
        QCOMPARE(loads[1].at(0).toBool(), true);
        QCOMPARE(dlg.view()->url().toString(QUrl::FullyEncoded),
                 QString("http://127.0.0.1:%1/login/op%20x/p%2Fw%3F").arg(server.port()));
        bool sawLogin = false;
        for (const QByteArray &r : server.requests())
            sawLogin = sawLogin || r.startsWith("GET /login/op%20x/p%2Fw%3F HTTP/1.1");
        QVERIFY(sawLogin);
        // The login address holds the password: the page's profile is its own and keeps nothing
        // on disk, so no file of the web engine ever holds it.
        QWebEngineProfile *profile = dlg.view()->page()->profile();
        QVERIFY(profile != QWebEngineProfile::defaultProfile());
        QVERIFY(profile->isOffTheRecord());
        QTest::qWait(3000);
        QCOMPARE(filesHolding("p%2Fw%3F"), QStringList());
        const QString log = g_log.join('\n');
        QVERIFY(log.contains("IP = "));
        QVERIFY2(!log.contains("p/w") && !log.contains("p%2Fw") && !log.contains("/login/"), qPrintable(log));
    }

    // The decoder's page (a decoder without a page of its own) opens over the window it is
    // opened from, at that window's size within its screen and centred on it, titled with the
    // device; Escape closes it while the page holds the keyboard.
    void pageOpensOverItsWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::newRow("a window smaller than its screen") << QRect(300, 150, 900, 600);
        QTest::newRow("a window as large as its screen") << QRect(0, 0, 1600, 900);
    }

    void pageOpensOverItsWindow()
    {
        QFETCH(QRect, main);
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("Z9", "Wall decoder north", "127.0.0.1", "admin", "pw", 1, 1, 0, 0));
        const auto removed = qScopeGuard([] { CMatrixSdkConnect::instance()->RemoveDevice("Z9"); });
        QWidget window;
        window.setGeometry(main);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CZMMatrixContainer dlg(&window);
        QRect opened;
        QString title;
        bool closed = false;
        ModalSeam::setAnswerer([&](const ModalRequest &) {
            dlg.show();
            if (!QTest::qWaitForWindowExposed(&dlg))
                return 0;
            opened = dlg.geometry();
            title = dlg.windowTitle();
            dlg.activateWindow();
            if (!QTest::qWaitForWindowActive(&dlg))
                return 0;
            dlg.view()->setFocus();
            QTest::qWait(200);
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : dlg.view();
            QTest::keyClick(keys, Qt::Key_Escape);
            closed = QTest::qWaitFor([&] { return !dlg.isVisible(); }, 10000);
            return dlg.result();
        });
        const auto answered = qScopeGuard([] { ModalSeam::setAnswerer([](const ModalRequest &) { return int(QDialog::Accepted); }); });
        dlg.setDevice("Z9");
        QCOMPARE(title, QStringLiteral("Wall decoder north"));
        const QRect room = window.screen()->availableGeometry();
        QCOMPARE(opened.size(), window.size().boundedTo(QSize(room.width() - 20, room.height() - 60)));
        QVERIFY2((opened.center() - window.geometry().center()).manhattanLength() <= 2 || !room.contains(main),
                 qPrintable(QStringLiteral("%1,%2").arg(opened.center().x()).arg(opened.center().y())));
        QVERIFY(room.contains(opened));
        QVERIFY(closed);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // A device with no usable port for its login page (a decoder stores 0; a web matrix given
    // port 0): no address with port 0 is ever loaded; the view says that the page cannot be
    // shown, and stays so.
    void deviceWithoutPagePort_data()
    {
        QTest::addColumn<int>("vender");
        QTest::addColumn<int>("failedLoads"); // pages tried before the message
        QTest::newRow("decoder, port 80 silent") << 0 << 1;
        QTest::newRow("web matrix without a port") << 1 << 0;
    }

    void deviceWithoutPagePort()
    {
        QFETCH(int, vender);
        QFETCH(int, failedLoads);
        const QString id = QStringLiteral("P%1").arg(vender);
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice(id, "Dev", "127.0.0.1", "admin", "pw", 1, 1, vender, 0));
        CMatrixSdkConnect::instance()->GetDevice(id)->SetPort(0); // the registry gives a web matrix 8088
        std::unique_ptr<CMatrixPageDialog> dlg;
        if (vender == 0)
            dlg = std::make_unique<CZMMatrixContainer>();
        else
            dlg = std::make_unique<CQvMatrixContainer>();
        QVERIFY(dlg->view()->page()->profile()->isOffTheRecord());
        QSignalSpy loads(dlg->view(), &QWebEngineView::loadFinished);
        dlg->setDevice(id);
        QTRY_COMPARE_WITH_TIMEOUT(loads.size(), failedLoads + 1, 120000);
        for (int i = 0; i < failedLoads; ++i)
            QCOMPARE(loads[i].at(0).toBool(), false);
        QCOMPARE(loads.last().at(0).toBool(), true);
        QVERIFY(dlg->requestedUrl().isEmpty() || dlg->requestedUrl().port() == 80);
        QVERIFY(dlg->view()->url().port() != 0);

        const QString expected = CInitLanguage::instance()
                                     ->translate(QStringLiteral("TvWall.Device page did not answer"))
                                     .arg(QStringLiteral("127.0.0.1"));
        QVERIFY(expected.contains("127.0.0.1"));
        QCOMPARE(pageText(dlg->view()), expected);
        QTest::qWait(1000);
        QCOMPARE(loads.size(), failedLoads + 1);
        QCOMPARE(pageText(dlg->view()), expected);
        CMatrixSdkConnect::instance()->RemoveDevice(id);
    }
};

static int testMain(int argc, char **argv)
{
    // The web engine's cache and data in folders of the test's own.
    QTemporaryDir webHome;
    g_webHome = webHome.path();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(webHome.path() + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(webHome.path() + QStringLiteral("/data")));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    TestMatrixPages test;
    return QTest::qExec(&test, argc, argv);
}
CLIENT_TEST_REGISTER(testMain)

#include "tst_matrixpages.moc"
