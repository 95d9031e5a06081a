#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/AllocationHeader.h"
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

// The heap's lock is biased to the thread that constructed the heap (see HeapLock). These cases
// run real threads against one heap and then check that every figure is exactly what the live
// blocks add up to: a lost update under a broken bias shows as a count, a size or a damaged
// pool.
namespace
{
#if defined(OSTRA_TSAN_BUILD)
const int kBiasRounds = 40;
#else
const int kBiasRounds = 200;
#endif
const size_t kChurnPoolSize = 65536; // small, so that pools come and go inside the loops
const size_t kChurnLargeSize = 70000; // above the pool size: always a large block

// One thread's share of a heap: its live blocks, each filled with the thread's own byte.
class HeapChurner
{
public:
    HeapChurner(HeapAllocator& heap, unsigned char mark, uint32_t seed) : m_Heap(heap), m_Mark(mark), m_Seed(seed) {}

    // One allocation or release; false when the heap failed or a block lost its contents.
    bool Step()
    {
        m_Seed = m_Seed * 1664525u + 1013904223u;
        if (m_Live.empty() || (m_Live.size() < 48 && (m_Seed >> 29) < 5))
        {
            size_t size = (m_Seed & 0x3f) == 7 ? kChurnLargeSize : 16 + (m_Seed >> 8) % 3000;
            unsigned char* ptr = (unsigned char*)m_Heap.Allocate(size, 16);
            if (ptr == nullptr)
                return false;
            memset(ptr, m_Mark, size);
            m_Live.push_back(Block{ptr, size});
            return true;
        }
        size_t index = (m_Seed >> 4) % m_Live.size();
        Block block = m_Live[index];
        m_Live[index] = m_Live.back();
        m_Live.pop_back();
        bool intact = Holds(block);
        m_Heap.Deallocate(block.ptr);
        return intact;
    }

    bool AllIntact() const
    {
        for (const Block& block : m_Live)
            if (!Holds(block))
                return false;
        return true;
    }

    void ReleaseAll()
    {
        for (const Block& block : m_Live)
            m_Heap.Deallocate(block.ptr);
        m_Live.clear();
    }

    // What the heap's figures must show for these blocks.
    void AddFigures(size_t& allocated, size_t& bookkeeping, size_t& largeBytes, int& count) const
    {
        for (const Block& block : m_Live)
        {
            allocated += m_Heap.GetPtrSize(block.ptr);
            if (block.size >= kChurnLargeSize)
            {
                bookkeeping += AllocationHeader::BlockSize(block.size, 16) - block.size;
                largeBytes += block.size;
            }
            ++count;
        }
    }

    void* AnyBlock() const { return m_Live.empty() ? nullptr : m_Live[0].ptr; }

private:
    struct Block
    {
        unsigned char* ptr;
        size_t size;
    };

    bool Holds(const Block& block) const
    {
        for (size_t i = 0; i < block.size; i += 61)
            if (block.ptr[i] != m_Mark)
                return false;
        return block.ptr[block.size - 1] == m_Mark;
    }

    HeapAllocator& m_Heap;
    unsigned char m_Mark;
    uint32_t m_Seed;
    std::vector<Block> m_Live;
};

// Every figure of the heap against the blocks the churners hold, and the integrity check.
void ExpectFiguresMatch(HeapAllocator& heap, const std::vector<const HeapChurner*>& churners)
{
    size_t allocated = 0, bookkeeping = 0, largeBytes = 0;
    int count = 0;
    for (const HeapChurner* churner : churners)
    {
        EXPECT_TRUE(churner->AllIntact());
        churner->AddFigures(allocated, bookkeeping, largeBytes, count);
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), count);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), allocated);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), bookkeeping);
    EXPECT_EQ(heap.GetReservedMemorySize(), (size_t)heap.GetPoolCount() * kChurnPoolSize + largeBytes);
    EXPECT_GE(heap.GetPeakAllocatedMemorySize(), allocated);
    EXPECT_TRUE(heap.CheckIntegrity());
}

void ExpectEmpty(HeapAllocator& heap)
{
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
}
} // namespace

TEST(DynamicHeapAllocatorBiasedLock, TheConstructingThreadAloneNeverRevokes)
{
    HeapAllocator heap(kChurnPoolSize, 0, true, nullptr, "TEST_HEAP");
    EXPECT_EQ(heap.IsLockBiased(), HeapLock::BiasAvailable());
    HeapChurner owner(heap, 0x5A, 1);
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(owner.Step());
    void* block = owner.AnyBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_GT(heap.GetPtrSize(block), 0u);
    void* moved = heap.Reallocate(heap.Allocate(100, 16), 50000, 16); // pool to large block
    ASSERT_NE(moved, nullptr);
    heap.Deallocate(moved);
    ExpectFiguresMatch(heap, {&owner});
    owner.ReleaseAll();
    ExpectEmpty(heap);
    EXPECT_EQ(heap.IsLockBiased(), HeapLock::BiasAvailable());
}

TEST(DynamicHeapAllocatorBiasedLock, ASecondThreadRevokesWhileTheOwnerIsInALoopOfAllocations)
{
    // The second thread's first call (an allocation, a Contains or a GetPtrSize) comes at a
    // different moment of the owner's loop in each round; both go on together afterwards.
    enum FirstCall
    {
        kFirstAllocate,
        kFirstContains,
        kFirstGetPtrSize
    };
    for (int round = 0; round < kBiasRounds; ++round)
    {
        const FirstCall first = (FirstCall)(round % 3);
        HeapAllocator heap(kChurnPoolSize, 0, true, nullptr, "TEST_HEAP");
        HeapChurner owner(heap, 0x11, 100 + round);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(owner.Step());
        void* ownersBlock = owner.AnyBlock();
        ASSERT_NE(ownersBlock, nullptr);
        const size_t ownersBlockSize = heap.GetPtrSize(ownersBlock);
        ASSERT_EQ(heap.IsLockBiased(), HeapLock::BiasAvailable());

        std::atomic<bool> ownerLooping(false);
        std::atomic<bool> otherDone(false);
        bool otherOk = true;
        bool firstAnswer = false;
        HeapChurner other(heap, 0x22, 7 + round);
        std::thread thread([&] {
            while (!ownerLooping.load(std::memory_order_acquire))
            {
            }
            for (volatile int spin = 0; spin < (round * 37) % 2000; ++spin)
            {
            }
            if (first == kFirstContains)
                firstAnswer = heap.Contains(ownersBlock);
            else if (first == kFirstGetPtrSize)
                firstAnswer = heap.GetPtrSize(ownersBlock) == ownersBlockSize;
            else
                firstAnswer = other.Step();
            for (int i = 0; i < 300 && otherOk; ++i)
                otherOk = other.Step();
            otherDone.store(true, std::memory_order_release);
        });
        bool ownerOk = true;
        ownerLooping.store(true, std::memory_order_release);
        // The owner's block asked about above stays live: the owner only allocates meanwhile
        // and releases its newer blocks afterwards.
        HeapChurner ownerLoop(heap, 0x33, 900 + round);
        while (!otherDone.load(std::memory_order_acquire) && ownerOk)
            ownerOk = ownerLoop.Step();
        thread.join();

        ASSERT_TRUE(ownerOk) << round;
        ASSERT_TRUE(otherOk) << round;
        EXPECT_TRUE(firstAnswer) << round;
        EXPECT_FALSE(heap.IsLockBiased());
        ExpectFiguresMatch(heap, {&owner, &ownerLoop, &other});
        // The owner, now on the real lock, frees what the other thread made and goes on.
        other.ReleaseAll();
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(owner.Step());
        ExpectFiguresMatch(heap, {&owner, &ownerLoop});
        owner.ReleaseAll();
        ownerLoop.ReleaseAll();
        ExpectEmpty(heap);
        if (HasFailure())
            return;
    }
}

TEST(DynamicHeapAllocatorBiasedLock, AHeapMadeOnAThreadThatHasExitedServesTheNextThreads)
{
    HeapAllocator* heap = nullptr;
    HeapChurner* maker = nullptr;
    std::thread([&] {
        heap = new HeapAllocator(kChurnPoolSize, 0, true, nullptr, "TEST_HEAP");
        maker = new HeapChurner(*heap, 0x44, 3);
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(maker->Step());
    }).join();
    ASSERT_NE(maker, nullptr);
    // Nobody else has used it yet.
    EXPECT_EQ(heap->IsLockBiased(), HeapLock::BiasAvailable());
    ExpectFiguresMatch(*heap, {maker});
    EXPECT_FALSE(heap->IsLockBiased());

    // The next two threads share it on the real lock.
    HeapChurner here(*heap, 0x55, 4);
    HeapChurner there(*heap, 0x66, 5);
    bool thereOk = true;
    std::thread thread([&] {
        for (int i = 0; i < 3000 && thereOk; ++i)
            thereOk = there.Step();
    });
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(here.Step());
    thread.join();
    ASSERT_TRUE(thereOk);
    ExpectFiguresMatch(*heap, {maker, &here, &there});
    maker->ReleaseAll();
    here.ReleaseAll();
    there.ReleaseAll();
    ExpectEmpty(*heap);
    delete maker;
    delete heap;
}
