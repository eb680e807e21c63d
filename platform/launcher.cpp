/*
 * Starts processes through a replaceable launcher: the system one wraps QProcess, and a test one
 * records requests. The base start builds a ProcessRun whose QProcess reports its exit once
 * through callbacks. RecordingLauncher keeps its runs in a locked list until finishRunning calls
 * their callbacks or a run is deleted. restartSelf passes the program's own path and folder to the
 * current launcher.
 */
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
        // On timeout the process is killed and given a second to be reaped before -1 is returned.
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(1000);
            return -1;
        }
        // A crash yields -1, since the exit code holds only for a normal exit.
        if (p.exitStatus() != QProcess::NormalExit)
            return -1;
        return p.exitCode();
    }
};

// The program's QProcess lives until the event loop takes it: the report may end its run.
class ProcessRun : public RunningProgram
{
public:
    ProcessRun(const QString &program, const QStringList &arguments, std::function<void(int)> done,
               const QString &workingDir)
        : m_process(new QProcess)
    {
        // finished and errorOccurred both lead to report, and the shared flag lets only the first
        // call done. errorOccurred reports only a failure to start, after which finished does not
        // come; a crash arrives through finished with a crash status.
        auto reported = std::make_shared<bool>(false);
        auto report = [done = std::move(done), reported](int code) {
            if (*reported)
                return;
            *reported = true;
            done(code);
        };
        // The QProcess is the connection context, so the callbacks run in its thread's event loop
        // and stop once it is deleted.
        QObject::connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), m_process,
                         [report](int code, QProcess::ExitStatus status) {
                             report(status == QProcess::NormalExit ? code : -1);
                         });
        QObject::connect(m_process, &QProcess::errorOccurred, m_process, [report](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                report(-1);
        });
        if (!workingDir.isEmpty())
            m_process->setWorkingDirectory(workingDir);
        m_process->start(program, arguments);
    }
    ~ProcessRun() override
    {
        // Disconnecting before the kill keeps the kill's finished signal from reporting, so a
        // deleted run never reports.
        QObject::disconnect(m_process, nullptr, nullptr, nullptr);
        if (m_process->state() != QProcess::NotRunning)
            m_process->kill();
        // deleteLater rather than delete, as this destructor may run from within the QProcess's
        // own finished signal.
        m_process->deleteLater();
    }

private:
    QProcess *m_process;
};

std::atomic<Launcher *> g_launcher{nullptr};

} // namespace

std::unique_ptr<RunningProgram> Launcher::start(const QString &program, const QStringList &arguments,
                                                std::function<void(int)> done, const QString &workingDir)
{
    return std::make_unique<ProcessRun>(program, arguments, std::move(done), workingDir);
}

class RecordingLauncher::Run : public RunningProgram
{
public:
    Run(RecordingLauncher *owner, std::function<void(int)> done) : m_owner(owner), m_done(std::move(done)) {}
    ~Run() override
    {
        // Leaving the owner's list means finishRunning no longer calls this run.
        QMutexLocker l(&m_owner->m_lock);
        m_owner->m_running.removeAll(this);
    }
    RecordingLauncher *m_owner;
    std::function<void(int)> m_done;
};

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
    // A refused start answers -1, like a real start that fails.
    return m_startResult ? m_exitCode : -1;
}

std::unique_ptr<RunningProgram> RecordingLauncher::start(const QString &program, const QStringList &arguments,
                                                         std::function<void(int)> done, const QString &workingDir)
{
    auto run = std::make_unique<Run>(this, std::move(done));
    QMutexLocker l(&m_lock);
    m_requests.append({false, program, arguments, workingDir});
    m_running.append(run.get());
    return run;
}

int RecordingLauncher::runningCount() const
{
    QMutexLocker l(&m_lock);
    return m_running.size();
}

void RecordingLauncher::finishRunning(int code)
{
    QList<Run *> ending;
    {
        QMutexLocker l(&m_lock);
        // The list is copied so callbacks can change it. Each run is looked up again under the
        // lock before its callback, so a run deleted or ended by an earlier callback is skipped.
        ending = m_running;
    }
    for (Run *r : ending) {
        bool still = false;
        std::function<void(int)> done;
        {
            QMutexLocker l(&m_lock);
            still = m_running.removeAll(r) > 0;
            if (still)
                done = r->m_done;
        }
        // The report may delete the run, or end another one.
        if (still && done)
            done(code);
    }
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
