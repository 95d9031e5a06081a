#pragma once
// The recursive lock on one futex word that both Mutex and the heaps' HeapLock are built on.
//
// The uncontended path is one compare-and-swap to take it and one exchange to give it back; the
// holder's nested takes touch no shared word. A held lock is spun on briefly, then slept on in
// the kernel; the holder's release wakes one sleeper. It is not fair.
#include <stdint.h>

#include <atomic>

// A number for the calling thread, never 0 and never handed to another thread, so that a lock
// left held (or a heap's bias left) by an ended thread is never taken for the caller's own.
extern __thread uintptr_t g_MutexThreadToken __attribute__((tls_model("initial-exec")));
uintptr_t AssignMutexThreadToken();
inline uintptr_t CurrentMutexThreadToken()
{
    const uintptr_t token = g_MutexThreadToken;
    return __builtin_expect(token != 0, 1) ? token : AssignMutexThreadToken();
}

class FutexRecursiveLock
{
public:
    FutexRecursiveLock() : m_State(kFree), m_Depth(0), m_Owner(0) {}

    // self is the caller's CurrentMutexThreadToken().
    void Lock(uintptr_t self)
    {
        // Only this thread ever stores its own token, so seeing it means this thread holds the lock.
        if (IsHeldBy(self))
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

    bool TryLock(uintptr_t self)
    {
        if (IsHeldBy(self))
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

    // The caller holds the lock.
    void Unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(0, std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            WakeOne();
    }

    bool IsHeldBy(uintptr_t self) const { return m_Owner.load(std::memory_order_relaxed) == self; }

private:
    enum
    {
        kFree = 0,
        kHeld = 1,
        kHeldWithWaiters = 2
    };

    FutexRecursiveLock(const FutexRecursiveLock&) = delete;
    FutexRecursiveLock& operator=(const FutexRecursiveLock&) = delete;

    __attribute__((noinline)) void LockContended();
    __attribute__((noinline)) void WakeOne();

    std::atomic<int> m_State;
    int m_Depth;                    // written by the holder only
    std::atomic<uintptr_t> m_Owner; // the holder's token, 0 when free
};
