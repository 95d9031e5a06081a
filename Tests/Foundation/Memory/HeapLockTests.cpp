#include <gtest/gtest.h>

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
