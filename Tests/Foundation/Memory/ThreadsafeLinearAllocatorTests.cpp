/*
 * Exercises an allocator that several threads share, which fills fixed-size blocks up to a maximum
 * count and then falls back to overflow allocations. A block becomes usable again once its
 * allocations are released, so the cases track live, block and overflow counts through full cycles
 * of allocation and release. Misuse is observed through captured log messages: a double release,
 * or allocations still live at cleanup.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Foundation/Memory/MemoryManagerTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

TEST(ThreadsafeLinearAllocator, ReleasingTwiceIsReportedOnceOnTheSecondRelease)
{
    ThreadsafeLinearAllocator allocator(4096, 4, "TEST_LINEAR");
    MemoryLogCapture log;
    void* ptr = allocator.Allocate(100, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ((uintptr_t)ptr % 16, 0u);
    // The size reported is the requested 100, not a value rounded up to the alignment.
    EXPECT_EQ(allocator.GetPtrSize(ptr), 100u);
    EXPECT_TRUE(allocator.Contains(ptr));
    allocator.Deallocate(ptr);
    EXPECT_EQ(log.CountAny("Invalid memory pointer"), 0);
    allocator.Deallocate(ptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"), 1);
    // The rejected second release must not be counted, or the live count would fall to -1.
    EXPECT_EQ(allocator.GetLiveAllocationCount(), 0);
}

TEST(ThreadsafeLinearAllocator, FullBlocksOverflowToTheOverflowLabelAndAreStillRecognised)
{
    MemoryManager::StaticInitialize();
    const int kBlockSize = 4096;
    ThreadsafeLinearAllocator allocator(kBlockSize, 64, "TEST_LINEAR");
    std::vector<void*> blocks;
    // Runs until all 64 blocks exist and one request has overflowed, so the last pointer collected
    // is the overflow one.
    while (allocator.GetBlockCount() < 64 || allocator.GetOverflowCount() == 0)
    {
        void* ptr = allocator.Allocate(1000, 16);
        ASSERT_NE(ptr, nullptr);
        memset(ptr, 0x11, 1000);
        blocks.push_back(ptr);
        // A 4096-byte block holds at most four 1000-byte requests, so 64 * 4 + 1 = 257 rounds are
        // enough; the limit stops a loop that would not end.
        ASSERT_LT(blocks.size(), 1000u);
    }
    void* overflow = blocks.back();
    EXPECT_EQ(allocator.GetOverflowCount(), 1);
    EXPECT_TRUE(allocator.Contains(overflow));
    // Only the blocks count as reserved, 64 * 4096 = 262144 bytes; the overflow allocation is left
    // out.
    EXPECT_EQ(allocator.GetReservedMemorySize(), 64u * kBlockSize);
    EXPECT_FALSE(GetMemoryManager()->GetAllocator(kMemTempOverflow)->Contains(overflow));

    // Aligned overflow allocations keep their alignment.
    void* aligned = allocator.Allocate(100, 256);
    EXPECT_EQ((uintptr_t)aligned % 256, 0u);
    EXPECT_TRUE(allocator.Contains(aligned));
    allocator.Deallocate(aligned);

    // Releasing a whole block makes it current again while every block was full.
    for (void* ptr : blocks)
        allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
    EXPECT_FALSE(allocator.Contains(overflow));
    EXPECT_EQ(allocator.GetLiveAllocationCount(), 0);
    void* reused = allocator.Allocate(1000, 16);
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
    // The request was served by recycling: no new block and no overflow.
    EXPECT_EQ(allocator.GetBlockCount(), 64);
    allocator.Deallocate(reused);
}

TEST(ThreadsafeLinearAllocator, CleanupMaintenanceReportsLiveAllocations)
{
    ThreadsafeLinearAllocator allocator(4096, 2, "TEST_LINEAR");
    MemoryLogCapture log;
    void* ptr = allocator.Allocate(64, 16);
    // Live allocations are normal at an ordinary frame; only maintenance with true treats them as
    // leaks.
    allocator.FrameMaintenance(false);
    EXPECT_EQ(log.CountAny("remaining Allocations"), 0);
    allocator.FrameMaintenance(true);
    EXPECT_EQ(log.Count(kLogTypeError,
                        "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance"),
              1);
    allocator.Deallocate(ptr);
    allocator.FrameMaintenance(true);
    // The total is still the 1 from before, so the second cleanup, with nothing live, added no
    // report.
    EXPECT_EQ(log.CountAny("remaining Allocations"), 1);
}

// Each thread fills its blocks with its own index and checks the bytes just before release. If two
// live blocks overlapped, a thread would find another's value in its memory.
TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsNeverOverlap)
{
    MemoryManager::StaticInitialize();
    ThreadsafeLinearAllocator allocator(16384, 8, "TEST_LINEAR");
    std::atomic<bool> intact(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The index is captured by value because the loop changes it while threads are running;
        // the rest is shared by reference and outlives them thanks to the joins.
        threads.emplace_back([&, t] {
            std::vector<unsigned char*> live;
            for (int i = 0; i < 3000; ++i)
            {
                // Sizes run from 8 to 507 and differ between threads in the same round: i = 14
                // gives 26 for thread 0 and 27 for thread 1.
                size_t size = 8 + (i * 37 + t) % 500;
                unsigned char* ptr = (unsigned char*)allocator.Allocate(size, 16);
                if (!ptr)
                {
                    intact = false;
                    return;
                }
                memset(ptr, t, size);
                live.push_back(ptr);
                // Up to 20 blocks stay live between rounds and the oldest goes first, so releases
                // trail allocations and blocks are recycled while other threads use them.
                if (live.size() > 20)
                {
                    unsigned char* old = live.front();
                    // This must be the exact requested size, since bytes past it were not filled
                    // by this thread and could hold anything.
                    size_t oldSize = allocator.GetPtrSize(old);
                    for (size_t j = 0; j < oldSize; ++j)
                        if (old[j] != (unsigned char)t)
                            intact = false;
                    allocator.Deallocate(old);
                    live.erase(live.begin());
                }
            }
            for (unsigned char* ptr : live)
                allocator.Deallocate(ptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(intact);
    EXPECT_EQ(allocator.GetLiveAllocationCount(), 0);
    // Read after all releases, this shows that no overflow allocation is left over, not that none
    // was made during the run.
    EXPECT_EQ(allocator.GetOverflowCount(), 0);
}
