#pragma once
// A recursive lock for allocator critical sections that last a few dozen instructions: one
// compare-and-swap to take it and one exchange to give it back when nobody waits, a short spin
// when it is held, and a futex sleep only after that. The owner may take it again (the heap's
// pool-list changes nest inside its allocation path).
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

class HeapLock
{
public:
    class AutoLock
    {
    public:
        explicit AutoLock(HeapLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
        ~AutoLock() { m_Lock.Unlock(); }

    private:
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
        HeapLock& m_Lock;
    };

    HeapLock() : m_State(0), m_Owner(nullptr), m_Depth(0) {}

    void Lock()
    {
        const void* self = ThreadToken();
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
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kHeldWithWaiters)
            Futex(FUTEX_WAKE_PRIVATE, 1);
    }

private:
    enum
    {
        kFree = 0,
        kHeld = 1,
        kHeldWithWaiters = 2,
        kSpinCount = 64
    };

    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

    static const void* ThreadToken()
    {
        static thread_local char token;
        return &token;
    }

    void LockContended()
    {
        for (int spin = 0; spin < kSpinCount; ++spin)
        {
            if (m_State.load(std::memory_order_relaxed) == kFree)
            {
                int expected = kFree;
                if (m_State.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
                    return;
            }
#if defined(__i386__) || defined(__x86_64__)
            __builtin_ia32_pause();
#endif
        }
        // Marked as waited for from here on, so the holder's release wakes a sleeper.
        while (m_State.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
            Futex(FUTEX_WAIT_PRIVATE, kHeldWithWaiters);
    }

    void Futex(int operation, int value)
    {
        syscall(SYS_futex, reinterpret_cast<int*>(&m_State), operation, value, nullptr, nullptr, 0);
    }

    std::atomic<int> m_State;
    std::atomic<const void*> m_Owner;
    int m_Depth;
};
