#pragma once
// Recursive mutex: the owning thread may lock it again, each Lock needs its Unlock.
//
// Built on a futex word rather than a POSIX mutex: loading takes several locks per object, and
// the uncontended path here is one compare-and-swap to take the lock, one exchange to give it
// back, and no call at all for the owner's nested takes. A held lock is spun on briefly, then
// slept on in the kernel; the holder's release wakes one sleeper. Like the POSIX mutex it
// replaces it is not fair, and it keeps that mutex's size so that no object's footprint changes.
#include <pthread.h>
#include <stdint.h>

#include <atomic>

// A number for the calling thread, never 0 and never handed to another thread, so that a lock
// left held by an ended thread is never taken for the caller's own.
extern __thread uintptr_t g_MutexThreadToken __attribute__((tls_model("initial-exec")));
uintptr_t AssignMutexThreadToken();
inline uintptr_t CurrentMutexThreadToken()
{
    const uintptr_t token = g_MutexThreadToken;
    return __builtin_expect(token != 0, 1) ? token : AssignMutexThreadToken();
}

class PlatformMutex
{
public:
    PlatformMutex() : m_State(kFree), m_Depth(0), m_Owner(0) {}
    ~PlatformMutex() {}

    void Lock()
    {
        const uintptr_t self = CurrentMutexThreadToken();
        // Only this thread ever stores its own token, so seeing it means this thread holds the lock.
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        int expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }

    void Unlock()
    {
        // An unlock by a thread that does not hold the mutex is refused; that is always a bug.
        if (__builtin_expect(m_Owner.load(std::memory_order_relaxed) != CurrentMutexThreadToken(), 0))
        {
            UnlockNotHeld();
            return;
        }
        if (--m_Depth != 0)
            return;
        m_Owner.store(0, std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            WakeOne();
    }

    bool TryLock()
    {
        const uintptr_t self = CurrentMutexThreadToken();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return true;
        }
        int expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
        return true;
    }

private:
    enum
    {
        kFree = 0,
        kHeld = 1,
        kHeldWithWaiters = 2
    };

    PlatformMutex(const PlatformMutex&) = delete;
    PlatformMutex& operator=(const PlatformMutex&) = delete;

    __attribute__((noinline)) void LockContended();
    __attribute__((noinline)) void WakeOne();
    __attribute__((noinline)) void UnlockNotHeld();

    std::atomic<int> m_State;
    int m_Depth;                    // written by the holder only
    std::atomic<uintptr_t> m_Owner; // the holder's token, 0 when free
    // The size of the POSIX mutex this replaces: objects that embed a mutex keep their size.
    char m_Reserved[sizeof(pthread_mutex_t) - 2 * sizeof(int) - sizeof(uintptr_t)];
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
