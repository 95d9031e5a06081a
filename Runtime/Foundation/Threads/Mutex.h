#pragma once
// Recursive mutex over a POSIX mutex: the owning thread may lock it again, each Lock needs its Unlock.
#include <pthread.h>

class PlatformMutex
{
public:
    PlatformMutex();
    ~PlatformMutex();

    void Lock();
    void Unlock();
    bool TryLock();

private:
    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    pthread_mutex_t m_Mutex;
};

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
