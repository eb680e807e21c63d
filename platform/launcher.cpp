#include "launcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>

namespace platform {
namespace {

class SystemLauncher : public Launcher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDir) override
    {
        return QProcess::startDetached(program, arguments, workingDir);
    }

    int execute(const QString &program, const QStringList &arguments, int timeoutMs,
                const QString &workingDir) override
    {
        QProcess p;
        if (!workingDir.isEmpty())
            p.setWorkingDirectory(workingDir);
        p.start(program, arguments);
        if (!p.waitForStarted())
            return -1;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(1000);
            return -1;
        }
        if (p.exitStatus() != QProcess::NormalExit)
            return -1;
        return p.exitCode();
    }
};

std::atomic<Launcher *> g_launcher{nullptr};

} // namespace

Launcher *launcher()
{
    static SystemLauncher system;
    Launcher *l = g_launcher.load();
    return l ? l : &system;
}

void setLauncher(Launcher *l) { g_launcher.store(l); }

bool restartSelf(const QStringList &arguments)
{
    return launcher()->startDetached(QCoreApplication::applicationFilePath(), arguments,
                                     QCoreApplication::applicationDirPath());
}

bool RecordingLauncher::startDetached(const QString &program, const QStringList &arguments,
                                      const QString &workingDir)
{
    QMutexLocker l(&m_lock);
    m_requests.append({true, program, arguments, workingDir});
    return m_startResult;
}

int RecordingLauncher::execute(const QString &program, const QStringList &arguments, int,
                               const QString &workingDir)
{
    QMutexLocker l(&m_lock);
    m_requests.append({false, program, arguments, workingDir});
    return m_startResult ? m_exitCode : -1;
}

QList<RecordingLauncher::Request> RecordingLauncher::requests() const
{
    QMutexLocker l(&m_lock);
    return m_requests;
}

void RecordingLauncher::clear()
{
    QMutexLocker l(&m_lock);
    m_requests.clear();
}

void RecordingLauncher::setStartResult(bool ok)
{
    QMutexLocker l(&m_lock);
    m_startResult = ok;
}

void RecordingLauncher::setExitCode(int code)
{
    QMutexLocker l(&m_lock);
    m_exitCode = code;
}

} // namespace platform
