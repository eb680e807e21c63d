#pragma once
// Bounded copies into fixed-size character fields, a mutex record and a thread start.
// Plain functions without state of their own; callable from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>

// Copies at most n - 1 bytes of src and always terminates dst (when n > 0).
// Returns the number of bytes copied, without the terminator.
int SafeStrCpy(char *dst, const char *src, size_t n);
// As SafeStrCpy with the size reduced to m + 1 when m < n.
int SafeStrNCpy(char *dst, size_t n, const char *src, size_t m);
// Appends src to the text in dst without writing beyond n bytes; always terminates.
// Returns the number of bytes appended.
int SafeStrCat(char *dst, const char *src, size_t n);

// Copies a text into a fixed-size array field.
template <size_t N>
inline int SafeStrCpy(char (&dst)[N], const char *src) { return SafeStrCpy(dst, src, N); }

struct MutexRecord
{
    int64_t ownerCount = 0;           // kept by the locking code of the users
    std::recursive_mutex section;     // re-entrant like a critical section
    int destroyed = 0;                // 1 once MutexDestroy has run
};

MutexRecord *MutexInit(MutexRecord *record, int unused = 0);
void MutexDestroy(MutexRecord *record);
void MutexLock(MutexRecord *record);
void MutexUnlock(MutexRecord *record);

// Thread start. A handle refers to a started thread until CloseThreadHandle.
struct ThreadRecord;
using ThreadHandle = ThreadRecord *;
using ThreadStartRoutine = unsigned long (*)(void *);

enum : unsigned {
    ThreadCreateSuspended = 4, // the thread waits for ResumeThreadEx
};
enum : int {
    ThreadPriorityDefault = 127, // leave the priority as the system sets it
};

// Starts start(param) on a new thread. Unless priority is ThreadPriorityDefault the thread
// is held until its priority has been set; with ThreadCreateSuspended in flags it then waits
// for ResumeThreadEx. Always returns 0; a caller that needs to know tests the stored handle
// (null when no thread was created). Without a handle pointer the handle is closed at once.
int CreateThreadEx(ThreadStartRoutine start, void *param, unsigned flags, unsigned long *threadId,
                   ThreadHandle *handle, int priority, int unused, size_t stackSize);
// Lets a thread held at its start run. Returns false for a null handle.
bool ResumeThreadEx(ThreadHandle handle);
// Priority the thread was given (ThreadPriorityDefault when left alone).
int ThreadPriorityOf(ThreadHandle handle);
// Waits until the thread has finished; a held thread is released first.
void WaitThreadEx(ThreadHandle handle);
// Gives up the handle; the thread goes on running.
void CloseThreadHandle(ThreadHandle handle);
