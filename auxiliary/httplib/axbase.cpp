/*
 * Implements the reference count, the mutex wrappers, the scoped lock and the worker thread.
 * Release destroys the object once the count falls to 0 or below. ThreadBase's worker calls Run in
 * a loop until a stop is asked or Run returns a negative value. Start and Stop from different
 * callers take turns on m_control, and a thread-local pointer lets Stop tell when the worker
 * itself is calling.
 */
#include "axbase.h"

#include "httplog.h"

#include <pthread.h>

AX_IAddRefAble::AX_IAddRefAble()
{
    MutexInit(&m_refLock);
}

AX_IAddRefAble::~AX_IAddRefAble()
{
    MutexDestroy(&m_refLock);
}

int32_t AX_IAddRefAble::AddRef()
{
    MutexLock(&m_refLock);
    const int32_t count = ++m_refCount;
    MutexUnlock(&m_refLock);
    return count;
}

int32_t AX_IAddRefAble::Release()
{
    MutexLock(&m_refLock);
    const int32_t count = --m_refCount;
    MutexUnlock(&m_refLock);
    // The count was copied while locked, so no member is read after another thread's Release
    // deletes the object.
    if (count > 0)
        return count;
    delete this;
    return 0;
}

int32_t CThreadMutex::Lock()
{
    m_section.lock();
    return 0;
}

int32_t CThreadMutex::Unlock()
{
    m_section.unlock();
    return 0;
}

CAutoLock::CAutoLock(MutexRecord *record) : m_record(record), m_state(0)
{
    MutexLock(m_record);
}

CAutoLock::~CAutoLock()
{
    Leave();
}

void CAutoLock::Leave()
{
    // Calling Leave again, or the destructor after Leave, unlocks nothing a second time.
    if (m_state != -1) {
        m_state = -1;
        MutexUnlock(m_record);
    }
}

namespace {
thread_local const ThreadBase *t_currentWorker = nullptr;
}

ThreadBase::ThreadBase(int32_t stackSize) : m_stackSize(stackSize) {}

ThreadBase::~ThreadBase()
{
    // In a destructor WakeWorker resolves to this empty version, so a worker blocked on input is
    // not woken here.
    ThreadBase::Stop();
}

bool ThreadBase::Start()
{
    std::lock_guard<std::mutex> guard(m_control);
    // m_stopRequested is false only while a worker runs unasked; m_running stays true until its
    // loop ends.
    if (!m_stopRequested.load() || m_running.load())
        return true;
    if (m_handle) {
        // The previous worker ended by itself; collect it before starting another.
        WaitThreadEx(m_handle);
        CloseThreadHandle(m_handle);
        m_handle = nullptr;
    }
    m_running = true;
    // Cleared before the thread exists, or its loop could end at once.
    m_stopRequested = false;
    unsigned long id = 0;
    CreateThreadEx(&ThreadBase::threadBody, this, 0, &id, &m_handle, ThreadPriorityDefault, 0,
                   size_t(m_stackSize > 0 ? m_stackSize : 0));
    if (!m_handle) {
        m_running = false;
        m_stopRequested = true;
        return false;
    }
    m_threadId = id;
    return true;
}

bool ThreadBase::Stop()
{
    // Joining itself would never return.
    if (t_currentWorker == this) {
        // A worker cannot wait for itself: it ends after the current step.
        m_stopRequested = true;
        return true;
    }
    std::lock_guard<std::mutex> guard(m_control);
    if (m_handle) {
        m_stopRequested = true;
        // The wake comes before the wait, so a worker blocked on input can see the stop and end.
        WakeWorker();
        WaitThreadEx(m_handle);
        CloseThreadHandle(m_handle);
        m_handle = nullptr;
    }
    return true;
}

bool ThreadBase::Terminate()
{
    return ThreadBase::Stop();
}

unsigned long ThreadBase::threadBody(void *param)
{
    auto *self = static_cast<ThreadBase *>(param);
    t_currentWorker = self;
    // The id is stored by Start after the thread was made; read our own.
    const unsigned long id = static_cast<unsigned long>(pthread_self());
    while (!self->m_stopRequested.load()) {
        if (self->Run() < 0) {
            qCDebug(lcHttpLib, "thread=%lu exit because of return value!", id);
            break;
        }
    }
    self->m_running = false;
    self->m_stopRequested = true;
    qCDebug(lcHttpLib, "thread exit: %lu", id);
    t_currentWorker = nullptr;
    return 0;
}
