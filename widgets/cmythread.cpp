#include "cmythread.h"

CMyThread::CMyThread(QObject *parent)
    : QThread(parent)
{
}

CMyThread::~CMyThread()
{
    // A thread object must not go while its thread runs: the task is let finish first.
    if (isRunning()) {
        exit(0);
        wait();
    }
    m_task = nullptr;
    m_argument = nullptr;
}

void CMyThread::setTask(Task task, void *argument)
{
    m_task = task;
    m_argument = argument;
}

void CMyThread::sleepMs(int milliseconds)
{
    QThread::msleep(ulong(qMax(0, milliseconds)));
}

void CMyThread::run()
{
    if (m_task)
        m_task(m_argument);
}
