#include "Runtime/Foundation/Threads/Mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Runtime/Foundation/Threads/CpuRelax.h"
#include "Runtime/Foundation/Utilities/Assert.h"

// Plain data in the initial-exec model: the lock's fast path reads it with one
// thread-pointer-relative load, even inside the shared library.
__thread uintptr_t g_MutexThreadToken __attribute__((tls_model("initial-exec"))) = 0;

namespace
{
std::atomic<uintptr_t> gNextMutexThreadToken(1);

enum
{
    kMutexSpinCount = 100
};

void MutexFutex(std::atomic<int>& word, int operation, int value)
{
    syscall(SYS_futex, reinterpret_cast<int*>(&word), operation, value, nullptr, nullptr, 0);
}
} // namespace

uintptr_t AssignMutexThreadToken()
{
    const uintptr_t token = gNextMutexThreadToken.fetch_add(1, std::memory_order_relaxed);
    g_MutexThreadToken = token;
    return token;
}

void FutexRecursiveLock::LockContended()
{
    // Critical sections are short: a brief spin usually outlasts them without a system call.
    for (int spin = 0; spin < kMutexSpinCount; ++spin)
    {
        if (m_State.load(std::memory_order_relaxed) == kFree)
        {
            int expected = kFree;
            if (m_State.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
        CpuRelax();
    }
    // Marked as waited for from here on, so that the holder's release wakes a sleeper.
    while (m_State.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        MutexFutex(m_State, FUTEX_WAIT_PRIVATE, kHeldWithWaiters);
}

void FutexRecursiveLock::WakeOne()
{
    MutexFutex(m_State, FUTEX_WAKE_PRIVATE, 1);
}

void PlatformMutex::UnlockNotHeld()
{
    OSTRA_ASSERT_MSG(false, "mutex unlocked by a thread that does not hold it");
}

bool Mutex::IsLocked()
{
    if (!m_Mutex.TryLock())
        return true;
    m_Mutex.Unlock();
    return false;
}

void Mutex::BlockUntilUnlocked()
{
    m_Mutex.Lock();
    m_Mutex.Unlock();
}
