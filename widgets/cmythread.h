#pragma once
// Runs one stored function with one argument on a thread of its own.
#include <QThread>

class CMyThread : public QThread
{
    Q_OBJECT
public:
    using Task = void (*)(void *);

    explicit CMyThread(QObject *parent = nullptr);
    // Waits for a running task to return before the object goes.
    ~CMyThread() override;

    // Called on the owner's thread before start(); the next start() runs the task.
    void setTask(Task task, void *argument);
    static void sleepMs(int milliseconds);

protected:
    void run() override;

private:
    Task m_task = nullptr;
    void *m_argument = nullptr;
};
