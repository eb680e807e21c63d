#pragma once
// Real window managers on the test's X server (a test run under xvfb-run), and what the X server
// holds of the program's windows: where a manager put them, which is on top, which has the keys.
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

namespace clienttest {

// A tool's standard output; empty when it did not run to its end.
QString xToolOutput(const QString &program, const QStringList &args);
bool runXTool(const QString &program, const QStringList &args);

// Empty when xprop, xdotool and xwininfo are installed, else what is missing.
QString missingXTools();

// A list of windows the manager keeps on the root window (_NET_CLIENT_LIST, _NET_ACTIVE_WINDOW).
QList<quint64> rootWindowList(const QString &property);
// The manager holds the window in its list of client windows.
bool managedWindow(const QWidget *window);
// The window's rectangle on the screen as the X server has it; empty when it is not known.
QRect serverGeometry(const QWidget *window);
// The child of the root window that holds the window (the frame a manager put it in), 0 when
// not known.
quint64 frameOf(const QWidget *window);
// The shown windows stacked above the frame as the X server stacks them, where they cover part
// of the area, named for a message; empty when none is.
QStringList shownAbove(quint64 frame, const QRect &area);
// The window that holds the keyboard, as the X server has it.
quint64 keyboardWindow();

// A window manager of its own on the test's X server, with a home of its own (it writes its
// settings there), ended with the object.
class WindowManager
{
public:
    ~WindowManager() { stop(); }
    // Empty when it started, else why not.
    QString start(const QString &name);
    bool running() const { return m_process.state() == QProcess::Running; }
    // The manager has put up its check window: it manages the screen.
    static bool ready();
    void stop();

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

} // namespace clienttest
