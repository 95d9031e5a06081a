#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "ThirdParty/tlsf/tlsf.h"

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
const size_t kPoolSize = 1048576;
} // namespace

TEST(DynamicHeapAllocator, QuarterOfThePoolSizeSeparatesLargeBlocksFromPools)
{
    HeapAllocator heap(kPoolSize, 0, true, nullptr, "TEST_HEAP");
    void* large = heap.Allocate(262144, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_EQ(heap.GetPtrSize(large), 262144u);
    EXPECT_EQ((uintptr_t)large % 16, 0u);

    void* pooled = heap.Allocate(262143, 16);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_GE(heap.GetPtrSize(pooled), 262143u);
    EXPECT_EQ(heap.GetReservedMemorySize(), kPoolSize + 262144u);

    // The last allocation of a pool releases the pool at once.
    EXPECT_TRUE(heap.TryDeallocate(pooled));
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 262144u);
    EXPECT_TRUE(heap.TryDeallocate(large));
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);

    int local = 0;
    EXPECT_FALSE(heap.TryDeallocate(&local));
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
}

TEST(DynamicHeapAllocator, PoolsFillUpAndNewOnesAreAdded)
{
    HeapAllocator heap(65536, 0, true, nullptr, "TEST_HEAP");
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i)
    {
        void* ptr = heap.Allocate(8000, 16);
        ASSERT_NE(ptr, nullptr);
        memset(ptr, i, 8000);
        blocks.push_back(ptr);
    }
    EXPECT_GT(heap.GetPoolCount(), 1);
    EXPECT_TRUE(heap.CheckIntegrity());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ(((unsigned char*)blocks[i])[7999], (unsigned char)i);
        heap.Deallocate(blocks[i]);
    }
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, ReallocateKeepsContentsBetweenPoolsAndLargeBlocks)
{
    HeapAllocator heap(kPoolSize, 0, true, nullptr, "TEST_HEAP");
    unsigned char* ptr = (unsigned char*)heap.Allocate(100, 32);
    for (int i = 0; i < 100; ++i)
        ptr[i] = (unsigned char)i;
    unsigned char* grown = (unsigned char*)heap.Reallocate(ptr, 1000, 32);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ((uintptr_t)grown % 32, 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);

    unsigned char* large = (unsigned char*)heap.Reallocate(grown, 2000000, 32);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    unsigned char* back = (unsigned char*)heap.Reallocate(large, 50, 16);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(back[i], (unsigned char)i);
    EXPECT_EQ(heap.Reallocate(back, 0, 16), nullptr);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, SizeOverflowIsRefused)
{
    HeapAllocator heap(kPoolSize, 0, true, nullptr, "TEST_HEAP");
    EXPECT_EQ(heap.Allocate(~(size_t)0 - 4, 16), nullptr);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, SplitLimitSeparatesSmallAndLargePoolLists)
{
    HeapAllocator heap(kPoolSize, 1024, false, nullptr, "TEST_HEAP");
    void* small = heap.Allocate(64, 16);
    void* bigger = heap.Allocate(4096, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_TRUE(heap.Contains(bigger));
    heap.Deallocate(bigger);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, CheckIntegrityNoticesAnOverwrittenBlockHeader)
{
    HeapAllocator heap(kPoolSize, 0, true, nullptr, "TEST_HEAP");
    char* a = (char*)heap.Allocate(128, 16);
    char* b = (char*)heap.Allocate(128, 16);
    char* c = (char*)heap.Allocate(128, 16);
    heap.Deallocate(b);
    EXPECT_TRUE(heap.CheckIntegrity());
    // A stray write that marks the used block c as free: its neighbours now disagree with it.
    size_t saved;
    memcpy(&saved, c - sizeof(size_t), sizeof(size_t));
    size_t damaged = saved | 1;
    memcpy(c - sizeof(size_t), &damaged, sizeof(size_t));
    EXPECT_FALSE(heap.CheckIntegrity());
    memcpy(c - sizeof(size_t), &saved, sizeof(size_t));
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(a);
    heap.Deallocate(c);
}

TEST(DynamicHeapAllocator, PoolAlignmentAssumedByTheHotPathsIsThePoolsOwn)
{
    EXPECT_EQ(HeapAllocator::GetPoolAlignment(), tlsf_align_size());
}

TEST(DynamicHeapAllocator, ReusedSmallBlocksKeepEveryFigureAndThePoolCountExact)
{
    // Small blocks freed and asked for again (the churn the block cache serves) must move the
    // figures exactly as fresh pool blocks do, and the last release still drops the pool.
    HeapAllocator heap(kPoolSize, 0, true, nullptr, "TEST_HEAP");
    std::vector<void*> live;
    size_t expectedBytes = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (int i = 0; i < 48; ++i)
        {
            size_t size = 16 + (size_t)((i * 53) % 241);
            void* ptr = heap.Allocate(size, 16);
            ASSERT_NE(ptr, nullptr);
            ASSERT_EQ((uintptr_t)ptr % 16, 0u);
            ASSERT_GE(heap.GetPtrSize(ptr), size);
            memset(ptr, round, size);
            expectedBytes += heap.GetPtrSize(ptr);
            live.push_back(ptr);
        }
        EXPECT_EQ(heap.GetAllocatedMemorySize(), expectedBytes);
        EXPECT_EQ(heap.GetNumberOfAllocations(), (int)live.size());
        // Release all but the first block, newest first.
        while (live.size() > 1)
        {
            expectedBytes -= heap.GetPtrSize(live.back());
            heap.Deallocate(live.back());
            live.pop_back();
        }
        EXPECT_EQ(heap.GetAllocatedMemorySize(), expectedBytes);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
        EXPECT_EQ(heap.GetPoolCount(), 1);
        EXPECT_EQ(heap.GetReservedMemorySize(), kPoolSize);
        EXPECT_TRUE(heap.CheckIntegrity());
    }
    heap.Deallocate(live[0]);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, FreedBlocksHeldForReuseGoBackBeforeANewPoolIsMade)
{
    // Fill most of a small pool, then free every seventh block first (those are held for reuse)
    // and the others afterwards: the held blocks cut the free space into short runs. A request
    // for a long run must then be served by the same pool, not by a new one.
    const size_t poolSize = 65536;
    HeapAllocator heap(poolSize, 0, true, nullptr, "TEST_HEAP");
    std::vector<void*> blocks;
    for (int i = 0; i < 96; ++i)
    {
        void* ptr = heap.Allocate(496, 16);
        ASSERT_NE(ptr, nullptr);
        blocks.push_back(ptr);
    }
    ASSERT_EQ(heap.GetPoolCount(), 1);
    for (size_t i = 7; i < blocks.size(); i += 7)
        heap.Deallocate(blocks[i]);
    for (size_t i = 1; i < blocks.size(); ++i)
        if (i % 7 != 0)
            heap.Deallocate(blocks[i]);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);

    void* run = heap.Allocate(16000, 16);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), poolSize);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(run);
    heap.Deallocate(blocks[0]);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, CheckIntegrityNoticesAFreedSmallBlockWrittenAfterItsRelease)
{
    HeapAllocator heap(kPoolSize, 0, true, nullptr, "TEST_HEAP");
    void* pin = heap.Allocate(64, 16);
    char* freed = (char*)heap.Allocate(64, 16);
    heap.Deallocate(freed);
    EXPECT_TRUE(heap.CheckIntegrity());
    void* saved;
    memcpy(&saved, freed, sizeof(saved));
    void* stray = (void*)(uintptr_t)0x10;
    memcpy(freed, &stray, sizeof(stray)); // a use after free
    EXPECT_FALSE(heap.CheckIntegrity());
    memcpy(freed, &saved, sizeof(saved));
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(pin);
}
