/*
 * Exercises the arena allocators, the construction helpers and the self-relative pointer used for
 * animation records. The chained allocator is watched through its list of blocks: a test makes
 * requests, then counts blocks or reads a capacity to learn whether a request fitted or opened a
 * new block. Sizes are often exact, on the last byte that fits or the first that does not.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include "Runtime/Animation/Core/Memory.h"

using namespace trelim::memory;

namespace
{
size_t BlockCount(const ChainedAllocator& allocator)
{
    size_t count = 0;
    for (const ChainedAllocator::Block* b = allocator.GetFirstBlock(); b != nullptr; b = b->next)
        ++count;
    return count;
}

bool Inside(const ChainedAllocator::Block* block, const void* p, size_t size)
{
    return (const uint8_t*)p >= block->data && (const uint8_t*)p + size <= block->data + block->capacity;
}

// The room test adds the worst-case alignment slack, align - 1, to the size. 4093 + 3 = 4096 just
// fits the block, while 4094 + 3 = 4097 does not and gets a block of exactly 4097 bytes.
TEST(ChainedAllocator, RoomTestCountsTheAlignmentSlack)
{
    ChainedAllocator fits(4096);
    void* a = fits.Allocate(4093, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(BlockCount(fits), 1u);
    EXPECT_TRUE(Inside(fits.GetFirstBlock(), a, 4093));

    ChainedAllocator spills(4096);
    void* b = spills.Allocate(4094, 4);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(BlockCount(spills), 2u);
    EXPECT_EQ(spills.GetCurrentBlock()->capacity, 4097u);
    EXPECT_TRUE(Inside(spills.GetCurrentBlock(), b, 4094));
}

TEST(ChainedAllocator, ReserveStartsABlockOfAtLeastTheSize)
{
    ChainedAllocator fresh(4096);
    fresh.Reserve(10000);
    ASSERT_EQ(BlockCount(fresh), 1u);
    EXPECT_EQ(fresh.GetFirstBlock()->capacity, 10000u);

    ChainedAllocator used(4096);
    ASSERT_NE(used.Allocate(16, 4), nullptr);
    used.Reserve(10000);
    EXPECT_EQ(BlockCount(used), 2u);
    EXPECT_EQ(used.GetCurrentBlock()->capacity, 10000u);
    // Everything after the reservation lands in the reserved block, in one piece.
    void* first = used.Allocate(6000, 16);
    // Even with full slack both requests fit the 10000 bytes: 6000 + 15 + 3000 + 3 = 9018.
    void* second = used.Allocate(3000, 4);
    EXPECT_TRUE(Inside(used.GetCurrentBlock(), first, 6000));
    EXPECT_TRUE(Inside(used.GetCurrentBlock(), second, 3000));
    EXPECT_EQ(BlockCount(used), 2u);

    ChainedAllocator small(4096);
    ASSERT_NE(small.Allocate(8, 4), nullptr);
    small.Reserve(100);
    EXPECT_EQ(small.GetCurrentBlock()->capacity, 4096u);
    small.Reserve(0);
    // The used block and one more: the two small reservations together add a single block.
    EXPECT_EQ(BlockCount(small), 2u);
}

TEST(ChainedAllocator, RewindKeepsAFirstBlockThatHoldsTheSize)
{
    ChainedAllocator allocator(4096);
    allocator.Rewind(10000);
    ASSERT_EQ(BlockCount(allocator), 1u);
    const ChainedAllocator::Block* first = allocator.GetFirstBlock();
    EXPECT_EQ(first->capacity, 10000u);
    ASSERT_NE(allocator.Allocate(6000, 16), nullptr);
    // 6000 bytes are taken, so 5000 more exceed the 10000 and open a second block, which the next
    // rewind has to free.
    ASSERT_NE(allocator.Allocate(5000, 16), nullptr);
    EXPECT_EQ(BlockCount(allocator), 2u);

    // Room enough: the first block stays, the rest is freed and allocation starts at its beginning.
    allocator.Rewind(8000);
    EXPECT_EQ(BlockCount(allocator), 1u);
    EXPECT_EQ(allocator.GetFirstBlock(), first);
    EXPECT_EQ(allocator.GetCurrentBlock(), first);
    // Only 8000 was asked for, but the kept block still has its 10000 bytes, so 9000 + 15 fits.
    EXPECT_EQ(allocator.Allocate(9000, 16), first->data);

    // Not enough: a block of the size, alone in the chain.
    allocator.Rewind(20000);
    ASSERT_EQ(BlockCount(allocator), 1u);
    EXPECT_EQ(allocator.GetFirstBlock()->capacity, 20000u);
    void* whole = allocator.Allocate(20000, 1);
    EXPECT_TRUE(Inside(allocator.GetFirstBlock(), whole, 20000));
}

TEST(ChainedAllocator, AlignsResultsAndDataAreas)
{
    ChainedAllocator allocator(256);
    for (size_t align : {1u, 2u, 4u, 8u, 16u, 64u})
    {
        // Without this odd-sized request the first aligned result could be right just by lying at
        // the start of the block.
        ASSERT_NE(allocator.Allocate(3, 1), nullptr);
        void* p = allocator.Allocate(5, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % align, 0u) << align;
    }
    for (const ChainedAllocator::Block* b = allocator.GetFirstBlock(); b != nullptr; b = b->next)
        EXPECT_EQ((uintptr_t)b->data % 16, 0u);
    allocator.Reset();
    EXPECT_EQ(allocator.GetFirstBlock(), nullptr);
    EXPECT_EQ(allocator.GetCurrentBlock(), nullptr);
    EXPECT_NE(allocator.Allocate(4, 4), nullptr);
}

TEST(ChainedAllocator, ImpossibleSizesAreRefused)
{
    ChainedAllocator allocator(4096);
    // Adding the slack of 15 wraps around to 14, which a plain comparison would take for a tiny
    // request.
    EXPECT_EQ(allocator.Allocate((size_t)-1, 16), nullptr);
    EXPECT_EQ(allocator.Allocate((size_t)-1 - 20, 4), nullptr);
    EXPECT_NE(allocator.Allocate(32, 4), nullptr);
    // With part of the block used, the used bytes plus such a size wrap around to a small number.
    EXPECT_EQ(allocator.Allocate((size_t)-1 - 15, 16), nullptr);
    // With the 32 bytes used above, 32 + 3 + this size wraps around to 24.
    EXPECT_EQ(allocator.Allocate((size_t)-1 - 10, 4), nullptr);
    EXPECT_NE(allocator.Allocate(32, 4), nullptr);
}

TEST(InPlaceAllocator, ServesExactlyTheRest)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator exact(buffer, sizeof(buffer));
    ASSERT_EQ(exact.Allocate(10, 1), buffer);
    void* rest = exact.Allocate(52, 4); // 10 rounds to 12, 52 more is exactly 64
    EXPECT_EQ(rest, buffer + 12);
    EXPECT_EQ(exact.Allocate(1, 1), nullptr);

    InPlaceAllocator over(buffer, sizeof(buffer));
    ASSERT_NE(over.Allocate(10, 1), nullptr);
    // Only the padding really needed counts here, not the worst case: 12 + 53 = 65 is one byte too
    // many for 64.
    EXPECT_EQ(over.Allocate(53, 4), nullptr);
    // A refusal changes nothing: the exact rest is still there.
    EXPECT_EQ(over.Allocate(52, 4), buffer + 12);
}

// The non-zero defaults show that Construct ran the initialisers, and the two four-byte members
// make the record too big for the four-byte buffer used below.
struct Record
{
    int a = 7;
    float b = 2.5f;
};

TEST(Construct, BuildsDefaultsAndPassesNullOn)
{
    TrelimAllocator allocator(kMemAnimation);
    Record* record = Construct<Record>(allocator);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->a, 7);
    allocator.Deallocate(record);

    EXPECT_EQ(ConstructArray<int>(allocator, 0, 5), nullptr);
    int* values = ConstructArray<int>(allocator, 3, 5, 16);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ((uintptr_t)values % 16, 0u);
    EXPECT_EQ(values[0] + values[1] + values[2], 15);
    allocator.Deallocate(values);

    uint8_t buffer[4];
    InPlaceAllocator tiny(buffer, sizeof(buffer));
    EXPECT_EQ(Construct<Record>(tiny), nullptr);
    EXPECT_EQ(ConstructArray<int>(tiny, 2, 1), nullptr);
}

TEST(OffsetPtr, NullAndBackwardTargets)
{
    struct Two
    {
        int32_t before[2];
        OffsetPtr<int32_t> pointer;
    } two;
    two.pointer = nullptr;
    EXPECT_EQ(two.pointer.GetOffset(), 0);
    EXPECT_EQ(two.pointer.Get(), nullptr);
    // The offset counts from the pointer's own address, and the array starts 8 bytes before it.
    // Offset 0 is taken by null, so such a pointer cannot refer to itself.
    two.pointer = &two.before[0];
    EXPECT_EQ(two.pointer.GetOffset(), -8);
    EXPECT_EQ(two.pointer.Get(), &two.before[0]);
}
} // namespace
