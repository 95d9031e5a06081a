/*
 * Drives a ForwardLinearAllocator through padding, block growth, oversized requests and reset.
 * Each test builds its own allocator, whose first argument is the default block size, so block
 * counts start from zero. Results are judged by address arithmetic, contains() and the block
 * count, and no pointer is released individually.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Memory/ForwardLinearAllocator.h"

TEST(ForwardLinearAllocator, AlignsWithinTheCurrentBlock)
{
    ForwardLinearAllocator alloc(256, kMemNetwork);
    EXPECT_EQ(0u, alloc.get_block_count());
    char* first = (char*)alloc.allocate(3, 1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, alloc.get_block_count());
    // Offsets from the block's start: 3 rounds up to 8, then 8 + 10 = 18 is already even, then 18
    // + 2 = 20 rounds up to 32.
    EXPECT_EQ(first + 8, alloc.allocate(10, 8)); // the block's start is 16-aligned
    EXPECT_EQ(first + 18, alloc.allocate(2, 2));
    EXPECT_EQ(first + 32, alloc.allocate(1, 16));
}

TEST(ForwardLinearAllocator, OpensNewBlockWhenFull)
{
    ForwardLinearAllocator alloc(64, kMemNetwork);
    char* a = (char*)alloc.allocate(60, 4);
    // Only 4 of the 64 bytes remain, so these 8 need a second block.
    char* b = (char*)alloc.allocate(8, 4);
    EXPECT_EQ(2u, alloc.get_block_count());
    EXPECT_TRUE(alloc.contains(a, 60));
    EXPECT_TRUE(alloc.contains(b, 8));
    EXPECT_FALSE(b >= a && b < a + 60);
    char* big = (char*)alloc.allocate(1000, 4);
    EXPECT_TRUE(alloc.contains(big, 1000));
    memset(big, 0x5A, 1000);
}

TEST(ForwardLinearAllocator, LargeAlignmentsFitInsideTheirBlock)
{
    // Requests at least as large as the default block, with alignments above the block's own 16.
    const size_t alignments[] = {32, 64, 128, 256, 4096};
    for (size_t alignment : alignments)
    {
        for (size_t size : {(size_t)64, (size_t)100, (size_t)5000})
        {
            ForwardLinearAllocator alloc(64, kMemNetwork);
            alloc.allocate(1, 1); // leave the current pointer unaligned
            char* p = (char*)alloc.allocate(size, alignment);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, (uintptr_t)p % alignment) << alignment;
            // Padding counts towards the space needed: a block sized for the request alone could
            // end before the aligned range does.
            EXPECT_TRUE(alloc.contains(p, size)) << "size " << size << " alignment " << alignment;
            memset(p, 0x77, size);

            // Here the aligned request is the allocator's first, so no earlier block exists.
            ForwardLinearAllocator fresh(64, kMemNetwork);
            char* q = (char*)fresh.allocate(size, alignment);
            ASSERT_NE(nullptr, q);
            EXPECT_EQ(0u, (uintptr_t)q % alignment);
            EXPECT_TRUE(fresh.contains(q, size)) << "fresh size " << size << " alignment " << alignment;
        }
    }
}

TEST(ForwardLinearAllocator, ResetKeepsOnlyTheFirstBlockAndStartsItAgain)
{
    ForwardLinearAllocator alloc(64, kMemNetwork);
    alloc.reset(); // nothing handed out yet
    EXPECT_EQ(0u, alloc.get_block_count());
    char* first = (char*)alloc.allocate(40, 4);
    // 40 + 40 exceeds 64, so this opens block two, and the 500 bytes below open block three.
    char* second = (char*)alloc.allocate(40, 4);
    char* big = (char*)alloc.allocate(500, 4);
    ASSERT_TRUE(first != nullptr && second != nullptr && big != nullptr);
    EXPECT_EQ(3u, alloc.get_block_count());
    alloc.reset();
    EXPECT_EQ(1u, alloc.get_block_count());
    EXPECT_FALSE(alloc.contains(big, 500));
    EXPECT_EQ(first, alloc.allocate(40, 4)) << "the first block is used from its start again";
}
