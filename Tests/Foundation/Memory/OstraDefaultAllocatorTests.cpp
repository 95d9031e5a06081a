#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/OstraDefaultAllocator.h"

namespace
{
typedef OstraDefaultAllocator<LowLevelAllocator> DefaultAllocator;
}

TEST(OstraDefaultAllocator, AlignedBlockIsRecordedUntilReleasedAndThePageTableEmpties)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    void* ptr = allocator.Allocate(100, 64);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ((uintptr_t)ptr % 64, 0u);
    EXPECT_EQ(allocator.GetPtrSize(ptr), 100u);
    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_GT(allocator.GetPageTableNodeCount(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 100u + 19u);
    EXPECT_GT(allocator.GetBookKeepingMemorySize(), 19u); // header overhead plus page-table nodes
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    memset(ptr, 0xEE, 100);

    allocator.Deallocate(ptr);
    EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 100u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    allocator.Deallocate(nullptr);
}

TEST(OstraDefaultAllocator, ContainsIsExactAcrossTheWholeAddressSpace)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    char* ptr = (char*)allocator.Allocate(48, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_FALSE(allocator.Contains(ptr + 16));
    EXPECT_FALSE(allocator.Contains(ptr - 16));
    EXPECT_FALSE(allocator.Contains(nullptr));
    // Addresses that differ only in the high bits must not alias (they would on a 32-bit table).
    for (int bit = 13; bit < (int)(sizeof(void*) * 8); ++bit)
        EXPECT_FALSE(allocator.Contains((const void*)((uintptr_t)ptr ^ ((uintptr_t)1 << bit)))) << bit;
    allocator.Deallocate(ptr);
}

TEST(OstraDefaultAllocator, ReallocateKeepsContentsAcrossPaddingChanges)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    for (size_t alignment : {4, 16, 64, 256})
    {
        unsigned char* ptr = (unsigned char*)allocator.Allocate(40, alignment);
        for (int i = 0; i < 40; ++i)
            ptr[i] = (unsigned char)(i * 7);
        unsigned char* grown = (unsigned char*)allocator.Reallocate(ptr, 100000, alignment);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ((uintptr_t)grown % alignment, 0u);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(grown[i], (unsigned char)(i * 7)) << alignment;
        EXPECT_EQ(allocator.GetPtrSize(grown), 100000u);
        EXPECT_TRUE(allocator.Contains(grown));
        if (grown != ptr)
            EXPECT_FALSE(allocator.Contains(ptr));
        unsigned char* shrunk = (unsigned char*)allocator.Reallocate(grown, 8, alignment);
        EXPECT_EQ(shrunk[7], (unsigned char)49);
        allocator.Deallocate(shrunk);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);

    // Resizing to another alignment keeps the data even when the old padding was larger.
    unsigned char* wide = (unsigned char*)allocator.Allocate(30, 256);
    memset(wide, 0x42, 30);
    unsigned char* narrow = (unsigned char*)allocator.Reallocate(wide, 20, 16);
    ASSERT_NE(narrow, nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(narrow[i], 0x42);
    allocator.Deallocate(narrow);

    EXPECT_EQ(allocator.Allocate(~(size_t)0 - 8, 16), nullptr);
#if !defined(OSTRA_SANITIZER_BUILD) // the sanitizer stops the process on such a request
    // A resize the C library cannot serve leaves the old block valid and recorded.
    void* kept = allocator.Allocate(16, 16);
    EXPECT_EQ(allocator.Reallocate(kept, ~(size_t)0 / 4, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(kept));
    allocator.Deallocate(kept);
#endif
}

TEST(OstraDefaultAllocator, ManyBlocksShareNodesAndAllLeave)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(allocator.Allocate(16 + i % 300, 16));
    for (void* ptr : blocks)
        ASSERT_TRUE(allocator.Contains(ptr));
    for (size_t i = 0; i < blocks.size(); i += 2)
        allocator.Deallocate(blocks[i]);
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(allocator.Contains(blocks[i]), i % 2 == 1);
    for (size_t i = 1; i < blocks.size(); i += 2)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST(OstraDefaultAllocator, FiguresStayExactWhenThreadsReleaseEachOthersBlocks)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<void*> blocks;
    std::thread maker([&] {
        for (int i = 0; i < 300; ++i)
            blocks.push_back(allocator.Allocate(32, 16));
    });
    maker.join();
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 300);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 300u * 32u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 300u * (32u + 19u));
    EXPECT_GT(allocator.GetPageTableNodeCount(), 0);
    std::thread releaser([&] {
        for (void* ptr : blocks)
        {
            EXPECT_TRUE(allocator.Contains(ptr));
            EXPECT_TRUE(allocator.TryDeallocate(ptr));
            EXPECT_FALSE(allocator.TryDeallocate(ptr)); // released once only
        }
    });
    releaser.join();
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 300u * 32u);

    // Threads that end give their counter slots back: far more threads than slots, one after
    // the other, all get a slot of their own.
    int shared = 0;
    for (int i = 0; i < 3 * PerThreadAllocationCounters::kSlotCount; ++i)
    {
        std::thread([&] {
            allocator.Deallocate(allocator.Allocate(16, 16));
            if (PerThreadAllocationCounters::CurrentSlotIndex() == PerThreadAllocationCounters::kSlotCount)
                ++shared;
        }).join();
    }
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
}

TEST(OstraDefaultAllocator, PaddingIsFilledAndItsLengthRecordedForEveryAlignment)
{
    // Powers of two take the masked path, the others the division; both must lay the block out
    // alike: 0xAA in every padding byte but the length word, the length word, then the header.
    DefaultAllocator allocator("TEST_DEFAULT");
    for (size_t alignment : {1, 2, 8, 16, 32, 48, 64, 80, 4096})
    {
        for (size_t size : {1, 13, 100, 1000})
        {
            unsigned char* ptr = (unsigned char*)allocator.Allocate(size, alignment);
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ((uintptr_t)ptr % alignment, 0u) << alignment;
            EXPECT_EQ(allocator.GetPtrSize(ptr), size);
            size_t header;
            memcpy(&header, ptr - sizeof(size_t), sizeof(size_t));
            EXPECT_EQ(header >> 1, size);
            if (header & 1)
            {
                uint32_t padding;
                memcpy(&padding, ptr - sizeof(size_t) - sizeof(uint32_t), sizeof(uint32_t));
                ASSERT_GE(padding, sizeof(uint32_t)) << alignment;
                ASSERT_LT(padding, alignment) << alignment;
                const unsigned char* start = ptr - sizeof(size_t) - padding;
                for (size_t i = 0; i + sizeof(uint32_t) < padding; ++i)
                    ASSERT_EQ(start[i], 0xAA) << alignment << " byte " << i;
            }
            memset(ptr, 0x5C, size);
            allocator.Deallocate(ptr);
        }
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}
