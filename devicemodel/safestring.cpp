/*
 * Bounded copies that stop at the destination size and always terminate, a recursive mutex wrapper
 * that counts holders, and a pthread-based thread start. Each ThreadRecord is shared by the new
 * thread and the caller's handle, and whichever drops the last of its two references deletes it.
 * The thread waits at a condition-variable gate until release sets the flag, so CreateThreadEx can
 * set the priority and store the handle first. WaitThreadEx releases the thread and then waits for
 * finished.
 */
#include "safestring.h"

#include <atomic>
#include <condition_variable>
#include <pthread.h>
#include <sched.h>

int SafeStrCpy(char *dst, const char *src, size_t n)
{
    if (!dst)
        return 0;
    // A null src, or n of 0 or 1, leaves dst empty. With n = 4 and src "hello", three bytes "hel"
    // are copied and 3 is returned.
    if (src && n > 1) {
        size_t i = 0;
        for (; i < n - 1 && src[i]; ++i)
            dst[i] = src[i];
        dst[i] = 0;
        return int(i);
    }
    if (n > 0)
        dst[0] = 0;
    return 0;
}

int SafeStrNCpy(char *dst, size_t n, const char *src, size_t m)
{
    // m < n means m + 1 <= n, so at most m bytes are copied. With n = 32 and m = 5, five bytes are
    // copied.
    if (m < n)
        n = m + 1;
    return SafeStrCpy(dst, src, n);
}

int SafeStrCat(char *dst, const char *src, size_t n)
{
    if (!dst || !src || n == 0)
        return 0;
    size_t used = 0;
    while (used < n - 1 && dst[used])
        ++used;
    // dst has no terminator within n bytes: it is cut at n - 1 and nothing is appended. With n =
    // 8, dst "abc" and src "defgh", "defg" is appended and 4 is returned.
    if (used == n - 1 && dst[used] != 0) {
        dst[n - 1] = 0;
        return 0;
    }
    size_t copied = 0;
    while (used < n - 1 && src[copied]) {
        dst[used++] = src[copied++];
    }
    dst[used] = 0;
    return int(copied);
}

MutexRecord *MutexInit(MutexRecord *record, int)
{
    if (record) {
        record->ownerCount = 0;
        record->destroyed = 0;
    }
    return record;
}

void MutexDestroy(MutexRecord *record)
{
    if (record && !record->destroyed)
        record->destroyed = 1;
}

void MutexLock(MutexRecord *record)
{
    if (!record)
        return;
    record->section.lock();
    ++record->ownerCount;
}

void MutexUnlock(MutexRecord *record)
{
    if (!record)
        return;
    --record->ownerCount;
    record->section.unlock();
}

struct ThreadRecord
{
    ThreadStartRoutine start = nullptr;
    void *param = nullptr;
    pthread_t thread {};
    std::mutex lock;
    std::condition_variable gate;
    bool released = false;
    bool finished = false;
    int priority = ThreadPriorityDefault;
    std::atomic<int> refs {2}; // the thread and the handle
};

static void dropRef(ThreadRecord *r)
{
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (r->refs.fetch_sub(1) == 1)
        delete r;
}

static void *threadMain(void *arg)
{
    auto *r = static_cast<ThreadRecord *>(arg);
    {
        std::unique_lock<std::mutex> l(r->lock);
        // The predicate covers a release that came before the wait began.
        r->gate.wait(l, [r] { return r->released; });
    }
    r->start(r->param);
    {
        std::lock_guard<std::mutex> l(r->lock);
        r->finished = true;
    }
    r->gate.notify_all();
    // The handle's reference, if still held, keeps the record alive for WaitThreadEx.
    dropRef(r);
    return nullptr;
}

static void release(ThreadRecord *r)
{
    {
        std::lock_guard<std::mutex> l(r->lock);
        r->released = true;
    }
    r->gate.notify_all();
}

int CreateThreadEx(ThreadStartRoutine start, void *param, unsigned flags, unsigned long *threadId,
                   ThreadHandle *handle, int priority, int, size_t stackSize)
{
    if (handle)
        *handle = nullptr;
    if (!start)
        return 0;
    auto *r = new ThreadRecord;
    r->start = start;
    r->param = param;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Smaller sizes are ignored, and the thread gets the default stack.
    if (stackSize >= PTHREAD_STACK_MIN)
        pthread_attr_setstacksize(&attr, stackSize);
    // The thread always starts held at its gate; it is let go below unless the caller asked
    // for a suspended start.
    const int rc = pthread_create(&r->thread, &attr, threadMain, r);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread took its reference, so the record is deleted directly.
        delete r;
        return 0;
    }
    pthread_detach(r->thread);
    if (threadId)
        *threadId = static_cast<unsigned long>(r->thread);
    if (priority != ThreadPriorityDefault) {
        // Only the real-time policies take a priority here; an ordinary thread keeps its
        // scheduling and the value is recorded.
        r->priority = priority;
        int policy = 0;
        sched_param sp {};
        if (pthread_getschedparam(r->thread, &policy, &sp) == 0 && policy != SCHED_OTHER) {
            sp.sched_priority = priority;
            pthread_setschedparam(r->thread, policy, &sp);
        }
    }
    // The handle is stored before the thread may run, so the thread can read it.
    if (handle)
        *handle = r;
    if (!(flags & ThreadCreateSuspended))
        release(r);
    // The thread's own reference keeps the record alive until it ends.
    if (!handle)
        dropRef(r);
    return 0;
}

bool ResumeThreadEx(ThreadHandle handle)
{
    if (!handle)
        return false;
    release(handle);
    return true;
}

int ThreadPriorityOf(ThreadHandle handle)
{
    return handle ? handle->priority : ThreadPriorityDefault;
}

void WaitThreadEx(ThreadHandle handle)
{
    if (!handle)
        return;
    // A suspended thread is let go first, so the wait cannot block on it forever.
    release(handle);
    std::unique_lock<std::mutex> l(handle->lock);
    handle->gate.wait(l, [handle] { return handle->finished; });
}

void CloseThreadHandle(ThreadHandle handle)
{
    if (handle)
        dropRef(handle);
}
