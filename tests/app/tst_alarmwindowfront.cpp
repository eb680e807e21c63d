// The alarm linkage window under real window managers on an X server (ctest runs this file under
// xvfb-run): a linked alarm's video comes up in front of the window of the program the operator
// works in (the main window, or another window over it), also after the operator clicked that
// window or went to the other one, without raising the main window over another window of the
// program the operator works in; the keys the operator types go on landing where they were
// typed, also while a notice tells of the alarm; and the window minimised with the main window
// keeps its video. The stacking is read as the X server holds it, the keys are typed through
// the X server, and every wait is one of time on the clock: a set-up that cannot come right
// fails at once, saying what went wrong.
#include <QtTest>
#include <QLineEdit>
#include <QScopeGuard>
#include <memory>

#include "calarmlinkvideodlg.h"
#include "cclient.h"
#include "cdevicetree.h"
#include "cmainwindow.h"
#include "cglobalregistry.h"
#include "cmonitorpanel.h"
#include "corsett_control.h"
#include "cplaybackpanel.h"
#include "cplaywndinfo.h"
#include "demologin.h"
#include "fancymessagebox.h"
#include "filterwidget.h"
#include "modalseam.h"
#include "windowmanagers.h"
#include "xmlalarmlink.h"

namespace {

// The root window's children from the bottom to the top, as the X server stacks them: what is
// seen, whatever a manager writes in its lists (fluxbox's list of the stacking lags behind).
QList<quint64> serverStacking()
{
    const QString out = clienttest::xToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    QList<quint64> ids;
    const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) "), QRegularExpression::MultilineOption);
    for (auto it = child.globalMatch(out); it.hasNext();)
        ids.prepend(it.next().captured(1).toULongLong(nullptr, 16)); // xwininfo lists the top first
    return ids;
}

// Above the other window as the X server stacks them; false while either is not shown.
bool stackedAbove(const QWidget *upper, const QWidget *lower)
{
    const quint64 up = clienttest::frameOf(upper);
    const quint64 low = clienttest::frameOf(lower);
    const QList<quint64> ids = serverStacking();
    return up && low && ids.indexOf(up) > ids.indexOf(low) && ids.indexOf(low) >= 0;
}

// The program's windows of the row, named for the messages.
struct NamedWindows
{
    QList<QPair<const QWidget *, QString>> windows;
    QString nameOf(quint64 id) const
    {
        for (const auto &w : windows)
            if (quint64(w.first->winId()) == id || clienttest::frameOf(w.first) == id)
                return w.second;
        const QString title = clienttest::xToolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)}).trimmed();
        return QStringLiteral("window %1 \"%2\"").arg(id).arg(title);
    }
    // The windows shown, from the bottom to the top, as the X server stacks them.
    QString stacking() const
    {
        QMap<quint64, QString> frames;
        for (const auto &w : windows)
            if (w.first->isVisible())
                frames.insert(clienttest::frameOf(w.first), w.second);
        QStringList names;
        for (quint64 frame : serverStacking())
            if (frames.contains(frame))
                names << frames.value(frame);
        return names.join(QLatin1String(", "));
    }
};

// A press of the first mouse button at a point of the screen, through the X server.
bool clickAt(const QPoint &global)
{
    return clienttest::runXTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                                           QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The window the manager holds active, as it writes it on the root window.
bool activeInManager(const QWidget *window)
{
    return clienttest::rootWindowList(QStringLiteral("_NET_ACTIVE_WINDOW")).contains(quint64(window->winId()));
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
    return clienttest::runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

// An alarm item of one policy: the camera in the first window, for the stay, turned to the preset.
std::unique_ptr<AlarmLinkItem> linkedCamera(const char *camera, int prePoint, int stay)
{
    AlarmLinkPolicy policy;
    qstrncpy(policy.cameraId, camera, sizeof(policy.cameraId));
    policy.window = 0;
    policy.prePoint = quint8(prePoint);
    policy.stay = quint16(stay);
    std::unique_ptr<AlarmLinkItem> item(new AlarmLinkItem(3));
    item->AddPolicy(policy);
    return item;
}

// The live stream the SDK draws into the window, 0 when none.
int streamInto(void *hWnd)
{
    for (const CorsettControl::StreamInfo &s : CorsettControl::streams())
        if (!s.playback && s.window == quintptr(hWnd))
            return s.handle;
    return 0;
}

} // namespace

class TestAlarmWindowFront : public QObject
{
    Q_OBJECT

    // Starts the row's window manager; false (with the row skipped or failed) when it does not
    // come up.
    bool startManager(clienttest::WindowManager &wm, const QString &manager)
    {
        const QString missing = wm.start(manager);
        if (!missing.isEmpty()) {
            QTest::qSkip(qPrintable(missing), __FILE__, __LINE__);
            return false;
        }
        if (!QTest::qWaitFor([&wm] { return clienttest::WindowManager::ready() || !wm.running(); }, 20000)) {
            QTest::qFail(qPrintable(manager + " did not put up its check window in 20 s"), __FILE__, __LINE__);
            return false;
        }
        if (!wm.running()) {
            QTest::qFail(qPrintable(manager + " ended at its start"), __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: ctest runs this test under xvfb-run");
        const QString missing = clienttest::missingXTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QVERIFY(clienttest::logInToDemo());
        CClient::instance()->localSettings().AlarmVideo = true;
    }
    void cleanupTestCase()
    {
        FancyMessageBox::release();
        CClient::release();
    }

    // The operator works in the maximised main window, typing into the device filter, or in
    // another window of the program over it (as the playback window: a window of its own);
    // alarms come, each linked to a camera with a preset the operator may not move it to, which
    // a notice tells. The alarm window stands in front of the window the operator works in at
    // the first alarm, after the operator clicked into it and at the next alarm; the other
    // window stays in front of the main window, which no alarm raises over it. The operator then
    // clicks into the main window and back: the alarm window stays in front of each, and the
    // other window stays in front of the main window after the alarm window is closed. What the
    // operator types lands where it was typed all along, the notice up.
    void linkedAlarmComesToTheFrontWithoutTheKeyboard_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<bool>("inAnotherWindow");
        for (const char *manager : {"fluxbox", "openbox", "xfwm4"}) {
            QTest::addRow("%s, typing in the main window", manager) << manager << false;
            QTest::addRow("%s, typing in another window", manager) << manager << true;
        }
    }
    void linkedAlarmComesToTheFrontWithoutTheKeyboard()
    {
        QFETCH(QString, manager);
        QFETCH(bool, inAnotherWindow);
        clienttest::WindowManager wm;
        if (!startManager(wm, manager))
            return;

        // Two alarms, each with its camera in the first window; the demo's depot recorder
        // grants the PTZ right on its first two channels only.
        const QStringList cameras{QStringLiteral("D3001C03"), QStringLiteral("D3001C04")};
        std::vector<std::unique_ptr<AlarmLinkItem>> alarms;
        for (const QString &camera : cameras)
            alarms.push_back(linkedCamera(camera.toLatin1().constData(), 5, 60));

        CMainWindow w;
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *alarm = w.findChild<CAlarmLinkVideoDlg *>();
        QVERIFY(alarm);
        FancyMessageBox *notice = FancyMessageBox::instance();
        const auto closeAlarm = qScopeGuard([alarm, notice] {
            alarm->hide();
            notice->animation()->stop();
            notice->hide();
        });
        QLineEdit *filter = w.monitorPanel()->deviceTree()->searchBox()->lineEdit();
        QVERIFY(filter->isVisible());
        NamedWindows named{{{&w, QStringLiteral("the main window")},
                            {alarm, QStringLiteral("the alarm window")},
                            {notice, QStringLiteral("the notice")}}};
        // A manager that starts slowly on a loaded machine takes the windows in a while.
        QVERIFY2(QTest::qWaitFor([&w] { return clienttest::managedWindow(&w); }, 60000),
                 qPrintable(manager + " does not manage the main window"));
        QLineEdit *typing = filter;
        QWidget *other = nullptr;
        if (inAnotherWindow) {
            // The playback window, over the main window; the operator types into its filter.
            w.switchPanel(1);
            other = w.playbackWindow();
            QVERIFY(other && other->isVisible());
            named.windows.append({other, QStringLiteral("the playback window")});
            typing = nullptr;
            for (FilterWidget *box : other->findChildren<FilterWidget *>())
                if (!typing && box->isVisible())
                    typing = box->lineEdit();
            QVERIFY2(typing, "the playback window shows no filter");
            QVERIFY2(QTest::qWaitFor([other] { return clienttest::managedWindow(other); }, 60000),
                     qPrintable(manager + " does not manage the playback window"));
        }

        // The operator clicks into a line edit, whose window comes to the front; empty when it did.
        const auto clickedInto = [&](QLineEdit *edit, const QString &when) -> QString {
            if (!clickInto(edit))
                return when + ": the click did not reach the line edit; active: "
                    + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none"))
                    + ", the keyboard in " + named.nameOf(clienttest::keyboardWindow())
                    + ", manager's active " + named.nameOf(clienttest::rootWindowList(QStringLiteral("_NET_ACTIVE_WINDOW")).value(0));
            return QString();
        };
        // The window the operator works in in front of the main window, or the main window in
        // front of it, and the alarm window in front of both; empty when they come so.
        const auto alarmInFront = [&](QWidget *working, const QString &when) -> QString {
            QWidget *covered = working == &w ? other : &w;
            const bool stacked = QTest::qWaitFor([&] {
                return stackedAbove(alarm, working) && (!covered || stackedAbove(working, covered));
            }, 30000);
            if (stacked)
                return QString();
            const QString behind = named.nameOf(quint64(working->winId()));
            if (covered && !stackedAbove(working, covered))
                return when + ": " + named.nameOf(quint64(covered->winId())) + " came up over " + behind
                    + "; stacked: " + named.stacking();
            return when + ": the alarm window stays behind " + behind + "; stacked: " + named.stacking();
        };
        // What the operator types into the line edit lands there: empty when it did. A window that
        // takes the keyboard is named at once.
        const auto typedInto = [&](QLineEdit *edit, const QString &keys, const QString &when) -> QString {
            edit->clear();
            if (!typeKeys(keys))
                return when + ": xdotool did not type";
            QString elsewhere;
            const quint64 typingWindow = quint64(edit->window()->winId());
            const bool landed = QTest::qWaitFor([&] {
                if (edit->text() == keys)
                    return true;
                const quint64 holder = clienttest::keyboardWindow(); // 0 and 1: none, or the pointer's
                if (holder > 1 && holder != typingWindow)
                    elsewhere = named.nameOf(holder);
                return !elsewhere.isEmpty();
            }, 30000) && elsewhere.isEmpty();
            if (landed)
                return QString();
            return when + (elsewhere.isEmpty() ? QStringLiteral(": the keys typed did not arrive")
                                               : ": the keys typed went to " + elsewhere)
                + "; the line edit holds \"" + edit->text() + '"';
        };
        QWidget *working = inAnotherWindow ? other : &w;

        for (int i = 0; i < int(alarms.size()); ++i) {
            const QString which = i == 0 ? QStringLiteral("the first alarm") : QStringLiteral("the next alarm");
            // The operator clicks into the line edit, whose window comes to the front; the alarm
            // window up since the first alarm stays in front of it.
            QString failure = clickedInto(typing, which);
            if (failure.isEmpty() && inAnotherWindow && !QTest::qWaitFor([&] { return stackedAbove(other, &w); }, 30000))
                failure = which + ": the clicked window did not come in front of the main window; stacked: " + named.stacking();
            if (failure.isEmpty() && i > 0)
                failure = alarmInFront(working, QStringLiteral("clicked into before ") + which);
            if (!failure.isEmpty())
                QFAIL(qPrintable(failure));

            alarm->playLinkage(alarms[size_t(i)].get());
            // What the rest waits for comes only with a window of its own that the manager
            // manages: without one, the row ends here, saying so.
            QVERIFY2(alarm->isWindow() && alarm->isVisible(),
                     "the alarm window did not come up as a window of its own");
            QVERIFY2(QTest::qWaitFor([alarm] { return clienttest::managedWindow(alarm); }, 30000),
                     qPrintable(which + ": " + manager + " does not manage the alarm window"));
            if (!inAnotherWindow)
                QVERIFY2(!alarm->frameGeometry().contains(filter->mapToGlobal(filter->rect().center())),
                         "the alarm window covers the filter");
            // The notice says the camera stays where it is; it stays up until the keys are typed,
            // and the manager has taken it (and given it the keyboard, had it asked for it).
            QVERIFY2(notice->isVisible() && notice->text().contains(CClient::instance()->getChannelName(cameras.at(i))),
                     qPrintable(which + ": no notice of the preset; it says \"" + notice->text() + '"'));
            notice->animation()->pause();
            QVERIFY2(QTest::qWaitFor([notice] { return clienttest::managedWindow(notice); }, 30000),
                     qPrintable(which + ": " + manager + " does not manage the notice"));

            // The alarm window in front of the window the operator works in, which stays in front
            // of the main window.
            failure = alarmInFront(working, which);
            if (!failure.isEmpty())
                QFAIL(qPrintable(failure));

            // Each alarm's keys are judged on their own: where the keys typed after it land.
            failure = typedInto(typing, QStringLiteral("z%1").arg(i), which);
            if (!failure.isEmpty())
                QFAIL(qPrintable(failure));
            // The next alarm's notice comes up anew.
            notice->animation()->stop();
            notice->hide();
        }
        if (inAnotherWindow) {
            // The operator goes to the main window (which the other covers: as by the task bar)
            // and clicks into it, then back to the other window: the alarm window is left behind
            // neither.
            for (QLineEdit *edit : {filter, typing}) {
                QWidget *window = edit->window();
                QWidget *covered = window == &w ? other : &w;
                const QString when = QStringLiteral("clicked into ") + named.nameOf(quint64(window->winId()));
                if (!clienttest::runXTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window->winId())})
                    || !QTest::qWaitFor([&] { return stackedAbove(window, covered); }, 30000))
                    QFAIL(qPrintable(when + ": the window did not come to the front; stacked: " + named.stacking()));
                QString failure = clickedInto(edit, when);
                if (failure.isEmpty())
                    failure = alarmInFront(edit->window(), when);
                if (failure.isEmpty())
                    failure = typedInto(edit, QStringLiteral("y"), when);
                if (!failure.isEmpty())
                    QFAIL(qPrintable(failure));
            }
            // The operator closes the alarm window: the window worked in is still in front.
            alarm->hide();
            QVERIFY2(QTest::qWaitFor([alarm] { return !clienttest::managedWindow(alarm); }, 30000),
                     qPrintable(manager + " keeps the closed alarm window"));
            if (!stackedAbove(other, &w))
                QFAIL(qPrintable("after the alarm window closed, the main window covers the window the operator works in; stacked: "
                                 + named.stacking()));
        }
    }

    // The operator minimises the main window while an alarm video plays: the manager takes the
    // alarm window along, which keeps its video; restored, the video is still on, and its stay
    // runs on.
    void minimisedWithTheMainWindowKeepsTheAlarmVideo_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("fluxbox") << "fluxbox";
        QTest::newRow("openbox") << "openbox";
        QTest::newRow("xfwm4") << "xfwm4";
    }
    void minimisedWithTheMainWindowKeepsTheAlarmVideo()
    {
        QFETCH(QString, manager);
        clienttest::WindowManager wm;
        if (!startManager(wm, manager))
            return;
        const std::unique_ptr<AlarmLinkItem> item = linkedCamera("D1001C01", 0, 600);
        CMainWindow w;
        w.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *alarm = w.findChild<CAlarmLinkVideoDlg *>();
        QVERIFY(alarm);
        const auto closeAlarm = qScopeGuard([alarm] { alarm->hide(); });
        QVERIFY2(QTest::qWaitFor([&w] { return clienttest::managedWindow(&w); }, 60000), qPrintable(manager + " does not manage the main window"));

        alarm->playLinkage(item.get());
        QVERIFY2(alarm->isWindow() && alarm->isVisible(), "the alarm window did not come up as a window of its own");
        QVERIFY2(QTest::qWaitFor([alarm] { return clienttest::managedWindow(alarm); }, 30000),
                 qPrintable(manager + " does not manage the alarm window"));
        CPlayWndInfo *record = CGlobalRegistry::instance()->getAlarmWndInfo(0);
        QVERIFY(record);
        const int stream = streamInto(record->m_hWnd);
        QVERIFY2(stream != 0, "the alarm video did not open");

        QVERIFY(clienttest::runXTool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(w.winId())}));
        QVERIFY2(QTest::qWaitFor([&w, alarm] { return w.isMinimized() && alarm->isMinimized(); }, 30000),
                 qPrintable(QStringLiteral("%1 did not minimise the alarm window with the main window (main %2, alarm %3)")
                                .arg(manager).arg(w.isMinimized() ? "minimised" : "not minimised")
                                .arg(alarm->isMinimized() ? "minimised" : "not minimised")));
        QVERIFY2(streamInto(record->m_hWnd) == stream && record->m_nOpenType == 3,
                 "minimised with the main window, the alarm window closed its video");

        QVERIFY(clienttest::runXTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(w.winId())}));
        QVERIFY2(QTest::qWaitFor([&w, alarm] { return !w.isMinimized() && !alarm->isMinimized(); }, 30000),
                 qPrintable(manager + " did not restore the windows"));
        QVERIFY(alarm->isVisible());
        QVERIFY2(streamInto(record->m_hWnd) == stream, "restored, the alarm window shows its video no more");
        QVERIFY2(QTest::qWaitFor([&] { return stackedAbove(alarm, &w); }, 30000),
                 "restored, the alarm window stays behind the main window");
    }
};

QTEST_MAIN(TestAlarmWindowFront)
#include "tst_alarmwindowfront.moc"
