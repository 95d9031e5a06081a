#pragma once
// A recursive lock for critical sections that last a few dozen instructions (the allocators',
// MutexLockedStack's), biased towards the thread that constructed it.
//
// While only the constructing thread (the owner) has ever taken it, the owner enters and leaves
// with plain stores of its own depth and no locked instruction. The first time another thread
// needs it, that thread revokes the bias for good: from then on every thread, the owner
// included, takes the real lock: one compare-and-swap to take it and one exchange to give it
// back when nobody waits, a short spin when it is held, and a futex sleep only after that.
// When the kernel cannot give the revoker an asymmetric barrier (membarrier(2)), there is no
// bias at all and the lock is the real one from the start. The owner may take it again in
// both modes (the heap's pool-list changes nest inside its allocation path).
#include <sched.h>
#include <stdint.h>
#include <unistd.h>

#include <atomic>

#include "Runtime/Foundation/Threads/CpuRelax.h"
#include "Runtime/Foundation/Threads/FutexLock.h"

class HeapLock
{
public:
    enum BiasMode
    {
        kBiasToCreator, // biased when the kernel allows it
        kNoBias         // the real lock from the start
    };

    // How a take was made; Unlock needs it back.
    enum Entry
    {
        kRealEntry = 0,
        kBiasedEntry = 1
    };

    class AutoLock
    {
    public:
        explicit AutoLock(HeapLock& lock) : m_Lock(lock), m_Entry(lock.Lock()) {}
        ~AutoLock() { m_Lock.Unlock(m_Entry); }

    private:
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
        HeapLock& m_Lock;
        Entry m_Entry;
    };

    explicit HeapLock(BiasMode mode = kBiasToCreator)
        : m_BiasOwner(mode == kBiasToCreator && AsymmetricBarrierAvailable() ? CurrentMutexThreadToken() : 0)
        , m_BiasDepth(0)
        , m_Revoked(m_BiasOwner == 0)
    {
    }

    // Memory ordering of the biased mode. The owner enters with
    //     store depth (relaxed); compiler barrier; load revoked (relaxed)
    // and the revoker, holding the real lock, runs
    //     store revoked; membarrier(PRIVATE_EXPEDITED); load depth (acquire) until it is 0.
    // membarrier makes every other running thread of the process execute a full memory barrier
    // at some point of its instruction stream before it returns (a thread not running has one at
    // its context switch). Where that point falls in the owner's entry sequence (which the
    // compiler barrier keeps in program order) decides the outcome: before the depth store,
    // the owner's load of revoked sees true and it backs out to the real lock; after it, the
    // revoker's load sees the owner's depth and waits for it. Either way the two never both go
    // on. The owner's leaving store of depth 0 is a release and the revoker's load an acquire,
    // so everything the owner did under the bias happens before what the revoker does next
    // (which is also what ThreadSanitizer sees). An owner already inside (depth above 0) nests
    // without looking at revoked: a revoker waits for the outermost leave.
    __attribute__((always_inline)) Entry Lock()
    {
        const uintptr_t self = CurrentMutexThreadToken();
        if (__builtin_expect(self == m_BiasOwner, 1))
        {
            const int depth = m_BiasDepth.load(std::memory_order_relaxed);
            if (depth != 0)
            {
                m_BiasDepth.store(depth + 1, std::memory_order_relaxed);
                return kBiasedEntry;
            }
            if (!m_Revoked.load(std::memory_order_relaxed))
            {
                m_BiasDepth.store(1, std::memory_order_relaxed);
                std::atomic_signal_fence(std::memory_order_seq_cst);
                if (__builtin_expect(!m_Revoked.load(std::memory_order_relaxed), 1))
                    return kBiasedEntry;
                // Revoked meanwhile: the revoker may be waiting for this depth.
                m_BiasDepth.store(0, std::memory_order_release);
            }
        }
        else if (!m_Revoked.load(std::memory_order_acquire))
        {
            Revoke(self);
            return kRealEntry;
        }
        m_Real.Lock(self);
        return kRealEntry;
    }

    __attribute__((always_inline)) void Unlock(Entry entry)
    {
        if (__builtin_expect(entry == kBiasedEntry, 1))
        {
            // Only the owner writes its depth, so it reads back its own value.
            m_BiasDepth.store(m_BiasDepth.load(std::memory_order_relaxed) - 1, std::memory_order_release);
            return;
        }
        m_Real.Unlock();
    }

    // True while the bias is in force (never revoked, and the kernel allowed it).
    bool IsBiased() const { return !m_Revoked.load(std::memory_order_acquire); }

    // Whether this process can have biased locks: the kernel gives expedited private
    // membarrier (registered once per process, on the first call).
    static bool BiasAvailable() { return AsymmetricBarrierAvailable(); }

private:
    enum
    {
        kSpinCount = 64
    };

    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

    // Registers the process for expedited private membarrier, once; false when the kernel
    // refuses.
    static bool AsymmetricBarrierAvailable();
    static void AsymmetricBarrier();

    // Takes the real lock and ends the bias when this thread is the first to need it.
    __attribute__((noinline)) void Revoke(uintptr_t self)
    {
        m_Real.Lock(self);
        if (m_Revoked.load(std::memory_order_relaxed))
            return;
        m_Revoked.store(true, std::memory_order_release);
        AsymmetricBarrier();
        for (int spin = 0; m_BiasDepth.load(std::memory_order_acquire) != 0; ++spin)
        {
            if (spin < kSpinCount)
                CpuRelax();
            else
                sched_yield();
        }
    }

    // Ordered to pack into 32 bytes (24 on 32-bit targets).
    const uintptr_t m_BiasOwner;    // 0: no bias
    FutexRecursiveLock m_Real;
    std::atomic<int> m_BiasDepth;   // the owner's depth under the bias; written by the owner only
    std::atomic<bool> m_Revoked;
};
