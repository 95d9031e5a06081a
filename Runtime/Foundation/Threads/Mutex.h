#pragma once
// Recursive mutex: the owning thread may lock it again, each Lock needs its Unlock.
//
// Built on a futex word rather than a POSIX mutex: loading takes several locks per object, and
// the uncontended path here is one compare-and-swap to take the lock, one exchange to give it
// back, and no call at all for the owner's nested takes. A held lock is spun on briefly, then
// slept on in the kernel; the holder's release wakes one sleeper. Like the POSIX mutex it
// replaces it is not fair, and it keeps that mutex's size so that no object's footprint changes.
#include <pthread.h>

#include "Runtime/Foundation/Threads/FutexLock.h"

class PlatformMutex
{
public:
    PlatformMutex() {}
    ~PlatformMutex() {}

    void Lock() { m_Lock.Lock(CurrentMutexThreadToken()); }

    void Unlock()
    {
        // An unlock by a thread that does not hold the mutex is refused; that is always a bug.
        if (__builtin_expect(!m_Lock.IsHeldBy(CurrentMutexThreadToken()), 0))
        {
            UnlockNotHeld();
            return;
        }
        m_Lock.Unlock();
    }

    bool TryLock() { return m_Lock.TryLock(CurrentMutexThreadToken()); }

private:
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    __attribute__((noinline)) void UnlockNotHeld();

    FutexRecursiveLock m_Lock;
    // The size of the POSIX mutex this replaces: objects that embed a mutex keep their size.
    char m_Reserved[sizeof(pthread_mutex_t) - sizeof(FutexRecursiveLock)];
};

static_assert(sizeof(PlatformMutex) == sizeof(pthread_mutex_t), "a mutex keeps the POSIX mutex's size");

class Mutex
{
public:
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
        ~AutoLock() { m_Mutex->Unlock(); }

    private:
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
        Mutex* m_Mutex;
    };

    Mutex() {}
    ~Mutex() {}

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    // True when acquired.
    bool TryLock() { return m_Mutex.TryLock(); }
    // A failing TryLock answers true; otherwise the lock is released again. The owning thread
    // therefore sees its own recursive mutex as unlocked.
    bool IsLocked();
    void BlockUntilUnlocked();

private:
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    PlatformMutex m_Mutex;
};
