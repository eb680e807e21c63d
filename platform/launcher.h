#pragma once
// Starts other processes: the program again after a restart, converters, ping.
// Tests install a RecordingLauncher and look at what was asked.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// A program started by Launcher::start. Deleting it ends the program if it still runs, and
// its report then never comes.
class RunningProgram
{
public:
    virtual ~RunningProgram() = default;
};

class Launcher
{
public:
    virtual ~Launcher() = default;
    // Starts the program detached from this process; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDir = QString()) = 0;
    // Runs the program and waits up to timeoutMs for it to end; returns its exit code, or -1
    // when it could not be started, crashed or did not end in time (it is then killed).
    virtual int execute(const QString &program, const QStringList &arguments,
                        int timeoutMs = 30000, const QString &workingDir = QString()) = 0;
    // Starts the program and returns at once; done(exit code) is called once, through the
    // calling thread's event loop, when it ends: -1 when it could not be started or crashed.
    virtual std::unique_ptr<RunningProgram> start(const QString &program, const QStringList &arguments,
                                                  std::function<void(int)> done,
                                                  const QString &workingDir = QString());
};

// The process-wide launcher: the system one unless a test has set another.
Launcher *launcher();
// Sets the launcher (not owned); nullptr restores the system launcher.
void setLauncher(Launcher *l);

// Starts this program's executable again, detached, with the given arguments.
bool restartSelf(const QStringList &arguments);

// Records every request and starts nothing.
class RecordingLauncher : public Launcher
{
public:
    struct Request
    {
        bool detached = true;
        QString program;
        QStringList arguments;
        QString workingDir;
    };

    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDir = QString()) override;
    int execute(const QString &program, const QStringList &arguments, int timeoutMs = 30000,
                const QString &workingDir = QString()) override;
    // Recorded (not detached); the program runs until finishRunning or until it is ended.
    std::unique_ptr<RunningProgram> start(const QString &program, const QStringList &arguments,
                                          std::function<void(int)> done,
                                          const QString &workingDir = QString()) override;

    QList<Request> requests() const;
    void clear();
    // What the next requests answer.
    void setStartResult(bool ok);
    void setExitCode(int code);
    // Programs started and neither finished nor ended.
    int runningCount() const;
    // Those programs end with the code, in the order they started.
    void finishRunning(int code);

private:
    class Run;
    mutable QMutex m_lock;
    QList<Request> m_requests;
    QList<Run *> m_running;
    bool m_startResult = true;
    int m_exitCode = 0;
};

} // namespace platform
