#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/HeapLock.h"

TEST(HeapLock, NestedTakesByTheOwnerAndExclusionBetweenThreads)
{
    // Each step takes the lock twice (as the heap's list changes do inside its allocation path)
    // and does a read-modify-write that loses counts unless the threads are excluded.
    HeapLock lock;
    long counter = 0;
    long nestedSeen = 0;
    const int kThreads = 8;
    const int kSteps = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kSteps; ++i)
            {
                HeapLock::AutoLock outer(lock);
                long value = counter;
                {
                    HeapLock::AutoLock inner(lock);
                    ++nestedSeen;
                }
                counter = value + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, (long)kThreads * kSteps);
    EXPECT_EQ(nestedSeen, (long)kThreads * kSteps);

    // Released by all: another thread takes it at once.
    std::thread([&] { HeapLock::AutoLock again(lock); ++counter; }).join();
    EXPECT_EQ(counter, (long)kThreads * kSteps + 1);
}

namespace
{
#if defined(OSTRA_TSAN_BUILD)
const int kHeapLockRounds = 30;
#else
const int kHeapLockRounds = 150;
#endif

// The constructing thread counts under the lock (nested, as the heap does) while three threads
// join in at a different moment of its loop each round; lost counts mean two were inside.
void CountWithLateThreads(HeapLock::BiasMode mode)
{
    for (int round = 0; round < kHeapLockRounds; ++round)
    {
        HeapLock lock(mode);
        long counter = 0;
        for (int i = 0; i < 1000; ++i)
        {
            HeapLock::AutoLock outer(lock);
            HeapLock::AutoLock inner(lock);
            ++counter;
        }
        ASSERT_EQ(lock.IsBiased(), mode == HeapLock::kBiasToCreator && HeapLock::BiasAvailable());

        const int kThreads = 3;
        const int kSteps = 2000;
        std::atomic<bool> go(false);
        std::atomic<int> finished(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                while (!go.load(std::memory_order_acquire))
                {
                }
                for (volatile int spin = 0; spin < (round * 131 + t * 17) % 3000; ++spin)
                {
                }
                for (int i = 0; i < kSteps; ++i)
                {
                    HeapLock::AutoLock outer(lock);
                    long value = counter;
                    {
                        HeapLock::AutoLock inner(lock);
                    }
                    counter = value + 1;
                }
                finished.fetch_add(1, std::memory_order_release);
            });
        }
        go.store(true, std::memory_order_release);
        long ownerSteps = 0;
        while (finished.load(std::memory_order_acquire) < kThreads)
        {
            HeapLock::AutoLock outer(lock);
            long value = counter;
            {
                HeapLock::AutoLock inner(lock);
            }
            counter = value + 1;
            ++ownerSteps;
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(counter, 1000 + ownerSteps + (long)kThreads * kSteps) << round;
        EXPECT_FALSE(lock.IsBiased());
        // The owner keeps nesting on the real lock afterwards.
        {
            HeapLock::AutoLock outer(lock);
            HeapLock::AutoLock inner(lock);
            ++counter;
        }
        std::thread([&] {
            HeapLock::AutoLock again(lock);
            ++counter;
        }).join();
        ASSERT_EQ(counter, 1002 + ownerSteps + (long)kThreads * kSteps) << round;
    }
}
} // namespace

TEST(HeapLock, LateThreadsRevokeTheBiasWhileTheOwnerCounts)
{
    CountWithLateThreads(HeapLock::kBiasToCreator);
}

TEST(HeapLock, WithoutBiasTheOwnerTakesTheRealLockFromTheStart)
{
    // What every lock is when the kernel refuses the barrier.
    CountWithLateThreads(HeapLock::kNoBias);
}
