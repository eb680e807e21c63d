// The alarm linkage window under real window managers on an X server (ctest runs this file under
// xvfb-run): a linked alarm's video comes up in front of the main window, also after the
// operator clicked the main window, and the keys the operator types go on landing in the main
// window. The stacking is read as the window manager reports it, the keys are typed through the
// X server.
#include <QtTest>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <signal.h>

#include "calarmlinkvideodlg.h"
#include "cclient.h"
#include "cdevicetree.h"
#include "cmainwindow.h"
#include "cmonitorpanel.h"
#include "corsett_control.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "testpaths.h"
#include "xmlalarmlink.h"

namespace {

// The environment of the X tools and window managers the test starts. They are the system's
// programs: the checker's runtime that a sanitizer build preloads into the test is not theirs
// (its leak report at a tool's exit would turn the tool's success into a failure).
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

// A tool's standard output; empty when it did not run to its end.
QString toolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A list of windows the window manager keeps on the root window.
QList<quint64> rootWindowList(const QString &property)
{
    const QString out = toolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    QList<quint64> ids;
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString &part : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 0);
    return ids;
}

// The managed windows from the bottom to the top, as the window manager stacks them (xfwm4
// writes it at its first restacking).
QList<quint64> stacking()
{
    return rootWindowList(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
}

bool managed(const QWidget *window)
{
    return rootWindowList(QStringLiteral("_NET_CLIENT_LIST")).contains(quint64(window->winId()));
}

// Above the other window in the window manager's stacking; false while either is not listed.
bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    const QList<quint64> ids = stacking();
    const int up = ids.indexOf(quint64(upper->winId()));
    const int low = ids.indexOf(quint64(lower->winId()));
    return up >= 0 && low >= 0 && up > low;
}

// A window manager of its own on the test's X server, with a home of its own (it writes its
// settings there), ended with the row.
class WindowManager
{
public:
    ~WindowManager() { stop(); }

    QString start(const QString &name)
    {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(name);
        // What a manager ended before left on the root window names no manager and no window now.
        for (const char *property : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
            runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QString::fromLatin1(property)});
        QProcessEnvironment env = toolEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        // xfwm4 would wait for an accessibility bus no one runs here.
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        // In a process group of its own, ended as a whole: xfwm4 reads its settings through a
        // D-Bus session of its own.
        QStringList args{program};
        if (name == QLatin1String("fluxbox")) {
            // No wallpaper: the tool it runs for one, in a session of its own, puts up a box of
            // its own on a server without the picture.
            QDir(m_home.path()).mkpath(QStringLiteral(".fluxbox"));
            QFile init(m_home.filePath(QStringLiteral(".fluxbox/init")));
            if (!init.open(QIODevice::WriteOnly) || init.write("session.screen0.rootCommand: true\n") < 0)
                return QStringLiteral("fluxbox's settings could not be written");
            QFile overlay(m_home.filePath(QStringLiteral(".fluxbox/overlay")));
            if (!overlay.open(QIODevice::WriteOnly) || overlay.write("background: none\n") < 0)
                return QStringLiteral("fluxbox's settings could not be written");
        } else if (name == QLatin1String("openbox")) {
            args << QStringLiteral("--sm-disable");
        } else if (name == QLatin1String("xfwm4")) {
            const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
            if (session.isEmpty())
                return QStringLiteral("xfwm4 needs dbus-run-session, which is not installed");
            args = QStringList{session, QStringLiteral("--"), program, QStringLiteral("--compositor=off"),
                               QStringLiteral("--sm-client-disable")};
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("setsid"), args);
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("%1 did not start: %2").arg(name, m_process.errorString());
        return QString();
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // The manager has put up its check window: it manages the screen.
    static bool ready()
    {
        return toolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QLatin1String("window id #"));
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const pid_t group = pid_t(m_process.processId());
        ::kill(-group, SIGTERM);
        if (!m_process.waitForFinished(10000)) {
            ::kill(-group, SIGKILL);
            m_process.waitForFinished(10000);
        }
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

// A press of the first mouse button at a point of the screen, through the X server.
bool clickAt(const QPoint &global)
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                               QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The window the manager holds active, as it writes it on the root window.
bool activeInManager(const QWidget *window)
{
    return rootWindowList(QStringLiteral("_NET_ACTIVE_WINDOW")).contains(quint64(window->winId()));
}

// The operator clicks into the line edit: again when the click did not land (fluxbox, just
// started, can take one for itself). The manager activates the clicked window at once; the
// program, slowed by a checker or a loaded machine, may see its focus and the click much later.
bool clickInto(QLineEdit *edit)
{
    QWidget *window = edit->window();
    QDeadlineTimer deadline(90000);
    do {
        // Where the edit stands now: a manager that just started may still move the window.
        if (!clickAt(edit->mapToGlobal(edit->rect().center())))
            return false;
        if (!QTest::qWaitFor([window] { return activeInManager(window); }, 5000))
            continue; // the manager did not take the click for the window
        if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }, 30000))
            return false;
        // The press reaches the program beside its focus.
        if (QTest::qWaitFor([edit] { return edit->hasFocus(); }, 10000))
            return true;
    } while (!deadline.hasExpired());
    return false;
}

bool typeKeys(const QString &text)
{
    return runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

} // namespace

class TestAlarmWindowFront : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: ctest runs this test under xvfb-run");
        for (const char *tool : {"xprop", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(tool)));
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        qputenv("CORSETT_DEMO_DIR", clienttest::sourceDir("/resources/app/demo-server").toLocal8Bit());
        CorsettControl::setDemoDir(QString());
        CorsettControl::reset();
        CorsettControl::setScheduleEnabled(false);
        CClient *c = CClient::instance();
        c->init();
        QVERIFY(c->login("127.0.0.1", "9000", "admin", "admin123") >= 0);
        c->updateDeviceInfo();
    }
    void cleanupTestCase() { CClient::release(); }

    // The operator works in the maximised main window and types into the device filter; alarms
    // come, each linked to a camera. The alarm window stands in front of the main window at the
    // first alarm and again at the next, after the operator clicked the main window in between,
    // and what the operator types lands in the filter all along.
    void linkedAlarmComesToTheFrontWithoutTheKeyboard_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("fluxbox") << "fluxbox";
        QTest::newRow("openbox") << "openbox";
        QTest::newRow("xfwm4") << "xfwm4";
    }
    void linkedAlarmComesToTheFrontWithoutTheKeyboard()
    {
        QFETCH(QString, manager);
        WindowManager wm;
        const QString missing = wm.start(manager);
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QTRY_VERIFY_WITH_TIMEOUT(WindowManager::ready() || !wm.running(), 20000);
        QVERIFY2(wm.running(), qPrintable(manager + " ended at its start"));

        CClient::instance()->localSettings().AlarmVideo = true;
        // Two alarms, each with its camera in the first window.
        std::vector<std::unique_ptr<AlarmLinkItem>> alarms;
        for (const char *camera : {"D1001C01", "D1001C02"}) {
            AlarmLinkPolicy policy;
            qstrncpy(policy.cameraId, camera, sizeof(policy.cameraId));
            policy.window = 0;
            policy.prePoint = 0;
            policy.stay = 60;
            alarms.emplace_back(new AlarmLinkItem(3));
            alarms.back()->AddPolicy(policy);
        }

        CMainWindow w;
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *alarm = w.findChild<CAlarmLinkVideoDlg *>();
        QVERIFY(alarm);
        const auto closeAlarm = qScopeGuard([alarm] { alarm->hide(); });
        QLineEdit *filter = w.monitorPanel()->deviceTree()->searchBox()->lineEdit();
        QVERIFY(filter->isVisible());
        // A manager that starts slowly on a loaded machine takes the window in a while.
        QTRY_VERIFY2_WITH_TIMEOUT(managed(&w),
                                  qPrintable(manager + " does not manage the main window"), 60000);

        QString typed;
        for (int i = 0; i < int(alarms.size()); ++i) {
            const QString which = i == 0 ? QStringLiteral("the first alarm") : QStringLiteral("the next alarm");
            // The operator clicks into the filter of the main window, which comes to the front.
            QVERIFY2(clickInto(filter),
                     qPrintable(which + ": the click did not reach the filter; active: "
                                + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none"))
                                + ", X focus " + toolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed()
                                + ", manager's active " + QString::number(rootWindowList(QStringLiteral("_NET_ACTIVE_WINDOW")).value(0))
                                + ", main " + QString::number(w.winId()) + ", alarm " + QString::number(alarm->winId())));
            alarm->playLinkage(alarms[size_t(i)].get());
            QVERIFY(alarm->isVisible());
            QVERIFY2(!alarm->frameGeometry().contains(filter->mapToGlobal(filter->rect().center())),
                     "the alarm window covers the filter");
            // The alarm window is mapped and stacked by the manager once the program, maybe slow,
            // has put it up.
            QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(alarm, &w),
                                      qPrintable(which + ": the alarm window stays behind the main window"), 30000);
            // Each alarm's keys are judged on their own: where the keys typed after it land.
            filter->clear();
            const QString keys = QStringLiteral("z%1").arg(i);
            QVERIFY(typeKeys(keys));
            typed = keys;
            QTRY_VERIFY2_WITH_TIMEOUT(filter->text() == typed,
                                      qPrintable(which + ": the keys typed went elsewhere; the filter holds \"" + filter->text() + '"'),
                                      30000);
        }
        QVERIFY(stackedAbove(alarm, &w));
    }
};

QTEST_MAIN(TestAlarmWindowFront)
#include "tst_alarmwindowfront.moc"
