/*
 * Reads what the X server holds by running xprop, xwininfo and xdotool as child processes and
 * parsing their text output. This covers root window properties, a window's geometry, its chain of
 * parents, the root's children from the top down, and the focus window. Every tool runs without
 * LD_PRELOAD and gets 10 seconds. One that times out or crashes yields an empty output or false.
 * WindowManager first clears the root properties a former manager left. It then starts the named
 * manager under setsid with a temporary home, and can end its whole process group. ready() reports
 * when a manager has put up its check window.
 */
#include "windowmanagers.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <signal.h>

namespace clienttest {

namespace {

// The environment of the X tools and window managers: they are the system's programs, and the
// checker's runtime that a sanitizer build preloads into the test is not theirs (its leak report
// at a tool's exit would turn the tool's success into a failure).
QProcessEnvironment toolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    return env;
}

// Reads the "Root window id:" and "Parent window id:" lines of xwininfo -tree, parsed as hex. The
// root goes out through the pointer and the parent is returned. A missing line leaves 0 for the
// parent and leaves *root as the caller set it.
quint64 parentOf(quint64 window, quint64 *root)
{
    const QString out = xToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("-tree")});
    const QRegularExpression line(QStringLiteral("(Root|Parent) window id: (0x[0-9a-fA-F]+)"));
    quint64 parent = 0;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const quint64 id = m.captured(2).toULongLong(nullptr, 16);
        if (m.captured(1) == QLatin1String("Root"))
            *root = id;
        else
            parent = id;
    }
    return parent;
}

} // namespace

// xprop prints the list after a '#', comma separated: "# 0x1a00003, 0x2c00007" gives two ids, base
// 0 taking the 0x prefix. Output with no '#' gives an empty list.
QList<quint64> rootWindowList(const QString &property)
{
    const QString out = xToolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    QList<quint64> ids;
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString &part : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 0);
    return ids;
}

// Waits up to 10 s. Failing to start, timing out or crashing gives an empty string, but a tool
// that exits with a nonzero code still returns what it printed.
QString xToolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// True only for a normal exit with code 0 within 10 s.
bool runXTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Checked in this order; only the first missing tool is named.
QString missingXTools()
{
    for (const char *tool : {"xprop", "xdotool", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
    return QString();
}

bool managedWindow(const QWidget *window)
{
    return rootWindowList(QStringLiteral("_NET_CLIENT_LIST")).contains(quint64(window->winId()));
}

QRect serverGeometry(const QWidget *window)
{
    // The fields are read only when xwininfo reports the window viewable; otherwise, or when the
    // tool failed, the result is a null QRect. A field not found reads as -1.
    const QString out = xToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    const auto value = [&out](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        const QRegularExpressionMatch m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    if (!out.contains(QLatin1String("IsViewable")))
        return QRect();
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
}

// Climbs parents until the window whose parent is the root. For client, frame, root, the first
// step moves to the frame and the second returns it. A failed lookup, or more than 8 levels, gives
// 0.
quint64 frameOf(const QWidget *window)
{
    quint64 id = quint64(window->winId());
    for (int depth = 0; depth < 8; ++depth) {
        quint64 root = 0;
        const quint64 parent = parentOf(id, &root);
        if (!parent || !root)
            return 0;
        if (parent == root)
            return id;
        id = parent;
    }
    return 0;
}

// Group 1 is the id, 2 the name, 3 and 4 the size, and 7 and 8 the absolute position the rectangle
// uses. Windows are walked from the top until the frame. Only those that cross the area and that a
// separate xwininfo call reports viewable are kept. If the frame is never reached, the one message
// is returned, so an empty list means nothing covers the area.
QStringList shownAbove(quint64 frame, const QRect &area)
{
    // xwininfo lists the root window's children from the top, each with its name and geometry.
    const QString out = xToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) (.*) (\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s+\\+(-?\\d+)\\+(-?\\d+)$"),
                                   QRegularExpression::MultilineOption);
    QStringList above;
    for (auto it = child.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const quint64 id = m.captured(1).toULongLong(nullptr, 16);
        if (id == frame)
            return above;
        const QRect r(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (r.intersects(area)
            && xToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)}).contains(QLatin1String("IsViewable")))
            above << QStringLiteral("%1 %2 at %3,%4 %5x%6").arg(m.captured(1), m.captured(2)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return QStringList{QStringLiteral("the window is not on the screen")};
}

quint64 keyboardWindow()
{
    // xdotool prints the id in decimal; output that does not parse gives 0.
    return xToolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong();
}

QString WindowManager::start(const QString &name)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(name);
    // What a manager ended before left on the root window names no manager and no window now.
    for (const char *property : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"})
        runXTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QString::fromLatin1(property)});
    // Starts from the tools' environment, then points HOME and the XDG folders into m_home so the
    // manager's settings land in the temporary folder.
    QProcessEnvironment env = toolEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    // xfwm4 would wait for an accessibility bus no one runs here.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // In a process group of its own, ended as a whole: xfwm4 reads its settings through a D-Bus
    // session of its own.
    QStringList args{program};
    if (name == QLatin1String("fluxbox")) {
        // No wallpaper: fluxbox's wallpaper tool puts up a box of its own on a server without the
        // picture. The overlay is named: the one it would look for is not read at a first start.
        QDir(m_home.path()).mkpath(QStringLiteral(".fluxbox"));
        QFile init(m_home.filePath(QStringLiteral(".fluxbox/init")));
        const QByteArray settings = "session.screen0.rootCommand: true\nsession.styleOverlay: "
                                    + QFile::encodeName(m_home.filePath(QStringLiteral(".fluxbox/overlay"))) + '\n';
        // Failing to open or write either file stops the start with a message; nothing is
        // launched.
        if (!init.open(QIODevice::WriteOnly) || init.write(settings) < 0)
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
        // The argument list is replaced: setsid runs dbus-run-session, which runs xfwm4 after
        // "--".
        args = QStringList{session, QStringLiteral("--"), program, QStringLiteral("--compositor=off"),
                           QStringLiteral("--sm-client-disable")};
    }
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // The first element of args is the program setsid runs. stop() signals the process group
    // numbered with this process's id.
    m_process.start(QStringLiteral("setsid"), args);
    // Started means only that the process runs; ready() tells when it manages the screen.
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("%1 did not start: %2").arg(name, m_process.errorString());
    return QString();
}

bool WindowManager::ready()
{
    // xprop prints "window id #" only when the root holds the check window property.
    return xToolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id #"));
}

void WindowManager::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A negative pid sends the signal to the whole process group. SIGTERM comes first, and SIGKILL
    // follows only if the group has not ended within 10 s.
    const pid_t group = pid_t(m_process.processId());
    ::kill(-group, SIGTERM);
    if (!m_process.waitForFinished(10000)) {
        ::kill(-group, SIGKILL);
        m_process.waitForFinished(10000);
    }
}

} // namespace clienttest
