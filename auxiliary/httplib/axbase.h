#pragma once
// Base of the HTTP/TCP library: reference counting, mutexes, a scoped lock and a worker
// thread that repeats one step until asked to stop.
#include "safestring.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Reference-counted base. A new object has count 0; each holder calls AddRef, and the
// Release that brings the count to 0 or below destroys the object. Always made on the heap.
class AX_IAddRefAble
{
public:
    AX_IAddRefAble();
    virtual ~AX_IAddRefAble();
    virtual int32_t AddRef();
    // The new count, or 0 when the object was destroyed.
    virtual int32_t Release();

    AX_IAddRefAble(const AX_IAddRefAble &) = delete;
    AX_IAddRefAble &operator=(const AX_IAddRefAble &) = delete;

protected:
    int32_t m_refCount = 0;
    MutexRecord m_refLock;
};

class CNewMutex : public AX_IAddRefAble
{
public:
    virtual int32_t Lock() = 0;
    virtual int32_t Unlock() = 0;
};

// For objects used from one thread only.
class CNullMutex : public CNewMutex
{
public:
    int32_t Lock() override { return 0; }
    int32_t Unlock() override { return 0; }
};

// Recursive: the thread that holds it may lock it again.
class CThreadMutex : public CNewMutex
{
public:
    int32_t Lock() override;
    int32_t Unlock() override;

private:
    std::recursive_mutex m_section;
};

// Holds a MutexRecord's lock until Leave or the end of the scope.
class CAutoLock
{
public:
    explicit CAutoLock(MutexRecord *record);
    ~CAutoLock();
    void Leave();

    CAutoLock(const CAutoLock &) = delete;
    CAutoLock &operator=(const CAutoLock &) = delete;

private:
    MutexRecord *m_record;
    int m_state; // 0 held, -1 left
};

// Worker thread: Run is called again and again until Stop is asked or Run returns a
// negative value. A derived class whose Run uses its own members calls Stop in its own
// destructor, since this destructor runs last.
class ThreadBase
{
public:
    explicit ThreadBase(int32_t stackSize = 0);
    virtual ~ThreadBase();
    // Starts the worker when idle; true also when it runs already. False when no thread
    // could be made.
    virtual bool Start();
    // Asks the worker to stop and waits for it; true. From the worker itself it only asks.
    virtual bool Stop();
    // Threads are never killed from outside: the same as Stop.
    virtual bool Terminate();
    virtual int32_t Run() = 0;

    bool IsRunning() const { return m_running.load(); }

protected:
    // Called by Stop once the stop is asked: a worker waiting for input is woken here.
    virtual void WakeWorker() {}

    ThreadBase(const ThreadBase &) = delete;
    ThreadBase &operator=(const ThreadBase &) = delete;

private:
    static unsigned long threadBody(void *param);

    int32_t m_stackSize;
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_stopRequested {true};
    ThreadHandle m_handle = nullptr;
    std::atomic<unsigned long> m_threadId {0};
    std::atomic<bool> m_inWorker {false};
    std::mutex m_control; // Start and Stop of different callers one at a time
};
