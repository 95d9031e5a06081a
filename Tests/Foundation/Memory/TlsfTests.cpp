/*
 * Exercises the TLSF allocator on a private 256 KiB pool. The fixture builds a new allocator
 * inside a vector for each test and records what the untouched pool looks like; the tests then
 * allocate, resize and free through the C functions. Two views judge the result: tlsf_check_heap
 * compares the allocator's own lists and flags, while Walk counts the blocks physically present.
 * Tests that give everything back expect one free block again, which needs every neighbour to be
 * merged.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "ThirdParty/tlsf/tlsf.h"

namespace TlsfTestsSupport
{
struct WalkTotals
{
    size_t usedBlocks = 0;
    size_t freeBlocks = 0;
    size_t freeBytes = 0;
    size_t totalBytes = 0;
};

// Called once per block by tlsf_walk_heap; user is the WalkTotals local to Walk. size leaves out
// the block's header, hence the added overhead.
void CountBlock(void* ptr, size_t size, int used, void* user)
{
    WalkTotals& totals = *(WalkTotals*)user;
    (used ? totals.usedBlocks : totals.freeBlocks) += 1;
    if (!used)
        totals.freeBytes += size;
    totals.totalBytes += size + tlsf_alloc_overhead();
}

class TlsfPool : public ::testing::Test
{
protected:
    static const size_t kPoolBytes = 256 * 1024;

    void SetUp() override
    {
        memory.resize(kPoolBytes / sizeof(uint64_t));
        tlsf = tlsf_create_with_pool(memory.data(), kPoolBytes);
        ASSERT_NE(tlsf, nullptr);
        initial = Walk();
    }

    WalkTotals Walk()
    {
        WalkTotals totals;
        tlsf_walk_heap(tlsf, CountBlock, &totals);
        return totals;
    }

    bool InPool(const void* ptr, size_t size) const
    {
        const char* begin = (const char*)memory.data();
        return (const char*)ptr >= begin && (const char*)ptr + size <= begin + kPoolBytes;
    }

    // Holds the allocator's control data as well as its blocks, so it must not be resized while
    // tlsf is in use, and no separate destroy step is needed.
    std::vector<uint64_t> memory;
    tlsf_t tlsf = nullptr;
    WalkTotals initial;
};
} // namespace
using namespace TlsfTestsSupport;

TEST_F(TlsfPool, FreshPoolIsOneFreeBlockThatServesAndCoalescesBack)
{
    EXPECT_EQ(initial.freeBlocks, 1u);
    EXPECT_EQ(initial.usedBlocks, 0u);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);

    // Free in an order that needs merging with both neighbours.
    void* a = tlsf_malloc(tlsf, 100);
    void* b = tlsf_malloc(tlsf, 200);
    void* c = tlsf_malloc(tlsf, 300);
    ASSERT_TRUE(a && b && c);
    EXPECT_GE(tlsf_block_size(a), 100u);
    EXPECT_GE(tlsf_block_size(c), 300u);
    EXPECT_EQ(Walk().usedBlocks, 3u);
    tlsf_free(tlsf, a);
    // b is still in use, so a stays a separate free block while c merges with the free tail;
    // freeing b then has to join both sides.
    tlsf_free(tlsf, c);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    tlsf_free(tlsf, b);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);

    WalkTotals after = Walk();
    EXPECT_EQ(after.freeBlocks, 1u);
    EXPECT_EQ(after.freeBytes, initial.freeBytes);
}

TEST_F(TlsfPool, AlignedAllocationsHonourAlignmentAndStayInsideThePool)
{
    const size_t alignments[] = {8, 16, 32, 64, 256, 4096};
    std::vector<void*> blocks;
    for (size_t alignment : alignments)
    {
        for (size_t size : {1, 24, 100, 1000})
        {
            void* ptr = tlsf_memalign(tlsf, alignment, size);
            ASSERT_NE(ptr, nullptr) << alignment << " " << size;
            EXPECT_EQ((uintptr_t)ptr % alignment, 0u) << alignment;
            EXPECT_TRUE(InPool(ptr, size));
            // Filling the whole requested size would damage the next header if a block were
            // shorter than promised, and the heap check below would notice.
            memset(ptr, 0x5A, size);
            blocks.push_back(ptr);
        }
    }
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    for (void* ptr : blocks)
        tlsf_free(tlsf, ptr);
    EXPECT_EQ(Walk().freeBlocks, 1u);
    EXPECT_EQ(tlsf_memalign(tlsf, 24, 16), nullptr); // not a power of two
}

TEST_F(TlsfPool, ExhaustionReturnsNullAndLeavesTheHeapUsable)
{
    EXPECT_EQ(tlsf_malloc(tlsf, kPoolBytes), nullptr);
    // Rounding this size up to a multiple of 8 would wrap to 0, so null also shows that the wrap
    // is not taken for a tiny request.
    EXPECT_EQ(tlsf_malloc(tlsf, (size_t)-1), nullptr);
    std::vector<void*> blocks;
    while (void* ptr = tlsf_malloc(tlsf, 4000))
        blocks.push_back(ptr);
    // With an 8-byte header, 262144 / 4008 gives at most 65 blocks; 50 leaves room for the control
    // data and rounding.
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    tlsf_free(tlsf, blocks.back());
    blocks.pop_back();
    // TLSF rounds a request up to a size class before it searches, so 3000 bytes fit the reopened
    // 4000-byte gap with room to spare.
    EXPECT_NE(tlsf_malloc(tlsf, 3000), nullptr);
}

TEST_F(TlsfPool, ReallocGrowsInPlaceIntoAFreeNeighbourAndMovesOtherwise)
{
    char* a = (char*)tlsf_malloc(tlsf, 64);
    for (int i = 0; i < 64; ++i)
        a[i] = (char)i;
    // The rest of the pool follows a: growth stays in place.
    char* grown = (char*)tlsf_realloc(tlsf, a, 4096);
    EXPECT_EQ(grown, a);
    EXPECT_GE(tlsf_block_size(grown), 4096u);

    char* fence = (char*)tlsf_malloc(tlsf, 64); // now a's successor is used
    char* moved = (char*)tlsf_realloc(tlsf, grown, 8192);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], (char)i);

    char* shrunk = (char*)tlsf_realloc(tlsf, moved, 16);
    EXPECT_EQ(shrunk, moved);
    EXPECT_EQ(tlsf_realloc_align(tlsf, shrunk, 16, (size_t)-1 / 2), nullptr); // too large: old block stays
    EXPECT_EQ(shrunk[5], 5);
    char* aligned = (char*)tlsf_realloc_align(tlsf, shrunk, 1024, 100);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ((uintptr_t)aligned % 1024, 0u);
    EXPECT_EQ(aligned[5], 5);
    EXPECT_EQ(tlsf_realloc(tlsf, aligned, 0), nullptr); // frees
    tlsf_free(tlsf, fence);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    // A single free block also shows that each move released its old block; a forgotten one would
    // still split the pool.
    EXPECT_EQ(Walk().freeBlocks, 1u);
}

TEST_F(TlsfPool, CheckHeapReportsADamagedBlock)
{
    void* a = tlsf_malloc(tlsf, 128);
    // b keeps a from merging with the free tail, so a stays a free block of its own with its
    // header in place.
    void* b = tlsf_malloc(tlsf, 128);
    tlsf_free(tlsf, a);
    ASSERT_EQ(tlsf_check_heap(tlsf), 0);
    // Mark the free block as used behind the allocator's back: lists and flags now disagree.
    size_t* sizeWord = (size_t*)a - 1;
    *sizeWord &= ~(size_t)1;
    // The word before the user pointer holds the size with flags in its low bits; bit 0 set means
    // free.
    EXPECT_GT(tlsf_check_heap(tlsf), 0);
    *sizeWord |= 1;
    // The flag has to be back before b is freed, because that free merges according to its
    // neighbour's state.
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    tlsf_free(tlsf, b);
}

TEST_F(TlsfPool, RandomChurnKeepsContentsAndConsistency)
{
    std::mt19937 random(1234);
    struct Live
    {
        unsigned char* ptr;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step)
    {
        int action = (int)(random() % 3);
        if (action < 2 || live.empty())
        {
            size_t size = 1 + random() % (random() % 8 == 0 ? 8000 : 200);
            size_t alignment = (size_t)8 << (random() % 5);
            unsigned char* ptr = (unsigned char*)tlsf_memalign(tlsf, alignment, size);
            if (!ptr)
                continue;
            ASSERT_EQ((uintptr_t)ptr % alignment, 0u);
            unsigned char fill = (unsigned char)random();
            memset(ptr, fill, size);
            live.push_back({ptr, size, fill});
        }
        else
        {
            size_t index = random() % live.size();
            Live entry = live[index];
            for (size_t i = 0; i < entry.size; ++i)
                ASSERT_EQ(entry.ptr[i], entry.fill) << "block overwritten";
            if (random() % 2)
            {
                size_t size = 1 + random() % 3000;
                unsigned char* resized = (unsigned char*)tlsf_realloc(tlsf, entry.ptr, size);
                // On null the old block is still valid and falls through to the plain free below.
                if (resized)
                {
                    for (size_t i = 0; i < (size < entry.size ? size : entry.size); ++i)
                        ASSERT_EQ(resized[i], entry.fill);
                    // A grown tail has no defined contents, so the whole new size is refilled
                    // before a later step compares all of it.
                    memset(resized, entry.fill, size);
                    live[index] = {resized, size, entry.fill};
                    continue;
                }
            }
            tlsf_free(tlsf, entry.ptr);
            live[index] = live.back();
            live.pop_back();
        }
        if (step % 1000 == 0)
        {
            ASSERT_EQ(tlsf_check_heap(tlsf), 0) << "step " << step;
        }
    }
    for (const Live& entry : live)
        tlsf_free(tlsf, entry.ptr);
    EXPECT_EQ(tlsf_check_heap(tlsf), 0);
    EXPECT_EQ(Walk().freeBlocks, 1u);
}

TEST(Tlsf, CreateRefusesUnusableRanges)
{
    alignas(16) static char small[64];
    EXPECT_EQ(tlsf_create_with_pool(small, sizeof(small)), nullptr); // smaller than the control data
    EXPECT_EQ(tlsf_create_with_pool(nullptr, 1 << 20), nullptr);
    std::vector<uint64_t> memory(4096);
    // The range starts one byte in, ends within the 32768-byte buffer and has a length divisible
    // by 8, so alignment is the one reason left to refuse.
    EXPECT_EQ(tlsf_create_with_pool((char*)memory.data() + 1, 4096 * 8 - 8), nullptr); // misaligned
}
