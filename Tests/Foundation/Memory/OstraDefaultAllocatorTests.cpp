#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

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
        {
            EXPECT_FALSE(allocator.Contains(ptr));
        }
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
    // A resize the C library cannot serve leaves the old block valid and recorded (three quarters of
    // the address space: a quarter fits in a 32-bit process).
    void* kept = allocator.Allocate(16, 16);
    EXPECT_EQ(allocator.Reallocate(kept, ~(size_t)0 / 4 * 3, 16), nullptr);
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

// ---------------------------------------------------------------------------------------------
// The per-thread cache of freed small blocks

#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Runtime/Foundation/Memory/OstraDefaultAllocatorImpl.h"

namespace OstraDefaultAllocatorTestsSupport
{
// Counts the blocks (and their usable bytes) that the C library holds for the allocator.
struct CountingLowLevel
{
    static std::atomic<int> s_Blocks;
    static std::atomic<size_t> s_Bytes;
    static void* Malloc(size_t size)
    {
        void* ptr = MemoryManager::LowLevelAllocate(size);
        if (ptr != nullptr)
        {
            ++s_Blocks;
            s_Bytes += malloc_usable_size(ptr);
        }
        return ptr;
    }
    static void* Realloc(void* ptr, size_t size, size_t oldSize)
    {
        size_t before = malloc_usable_size(ptr);
        void* resized = MemoryManager::LowLevelReallocate(ptr, size, oldSize);
        if (resized != nullptr)
            s_Bytes += malloc_usable_size(resized) - before;
        return resized;
    }
    static void Free(void* ptr, size_t size)
    {
        if (ptr == nullptr)
            return;
        --s_Blocks;
        s_Bytes -= malloc_usable_size(ptr);
        MemoryManager::LowLevelFree(ptr, size);
    }
};
std::atomic<int> CountingLowLevel::s_Blocks(0);
std::atomic<size_t> CountingLowLevel::s_Bytes(0);

typedef OstraDefaultAllocator<CountingLowLevel> CountedAllocator;

class OstraDefaultAllocatorCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The thread's byte cap is shared by every allocator: blocks that earlier cases left cached
        // for the memory manager's allocators would take room these cases count on.
        if (MemoryManager* manager = GetMemoryManager())
            for (int i = 0; i < manager->GetAllocatorCount(); ++i)
                if (DefaultAllocator* cached = dynamic_cast<DefaultAllocator*>(manager->GetAllocatorAtIndex(i)))
                    cached->ThreadCleanup();
        m_BlocksBefore = CountingLowLevel::s_Blocks.load();
    }
    // Blocks of the allocator that the C library still holds.
    int HeldBlocks() const { return CountingLowLevel::s_Blocks.load() - m_BlocksBefore; }

    int m_BlocksBefore = 0;
};
} // namespace
using namespace OstraDefaultAllocatorTestsSupport;

template class OstraDefaultAllocator<CountingLowLevel>;

TEST_F(OstraDefaultAllocatorCache, CachedBlockIsNeitherContainedNorCountedAndServesItsClassAtTheSamePointer)
{
    CountedAllocator allocator("TEST_CACHE");
    void* live = allocator.Allocate(200, 16);
    void* ptr = allocator.Allocate(100, 16);
    ASSERT_NE(ptr, nullptr);
    memset(ptr, 0x11, 100);
    allocator.Deallocate(ptr);

    // Freed into the cache: still held from the C library, but no longer the allocator's.
    EXPECT_EQ(HeldBlocks(), 2);
    EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_FALSE(allocator.TryDeallocate(ptr)); // a second release is refused
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 200u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 200u + 19u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 300u);
#if defined(__SANITIZE_ADDRESS__)
    // A use after release is still reported; only the cache's link word stays readable.
    EXPECT_TRUE(__asan_address_is_poisoned((char*)ptr + sizeof(void*)));
#endif

    // A smaller request of the same 16-byte class (97-112 bytes) gets the same block back.
    void* reused = allocator.Allocate(97, 16);
    EXPECT_EQ(reused, ptr);
    EXPECT_EQ(HeldBlocks(), 2);
    EXPECT_TRUE(allocator.Contains(reused));
    EXPECT_EQ(allocator.GetPtrSize(reused), 97u);
    EXPECT_EQ(AllocationHeader::GetBlockStart(reused), AllocationHeader::GetBlockStart(ptr));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 297u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 300u);
    memset(reused, 0x22, 97);
#if defined(__SANITIZE_ADDRESS__)
    // Only the requested bytes are addressable, not the rest of the class.
    EXPECT_FALSE(__asan_address_is_poisoned((char*)reused + 96));
    EXPECT_TRUE(__asan_address_is_poisoned((char*)reused + 97));
    EXPECT_TRUE(__asan_address_is_poisoned((char*)live + 200));
#endif

    // Another class, or another alignment, is not served from the cache.
    allocator.Deallocate(reused);
    void* other = allocator.Allocate(113, 16);
    EXPECT_NE(other, ptr);
    void* wide = allocator.Allocate(100, 64);
    EXPECT_EQ((uintptr_t)wide % 64, 0u);
    EXPECT_EQ(allocator.GetPtrSize(wide), 100u);
    allocator.Deallocate(other);
    allocator.Deallocate(wide);
    allocator.Deallocate(live);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST_F(OstraDefaultAllocatorCache, OnlyCachedBlocksLeaveNoNodesCountedAndTheirOwnerReturnsThem)
{
    {
        CountedAllocator allocator("TEST_CACHE");
        std::vector<void*> blocks;
        for (int i = 0; i < 40; ++i)
            blocks.push_back(allocator.Allocate(16 + (size_t)(i * 37) % 480, 16));
        for (void* ptr : blocks)
            allocator.Deallocate(ptr);
        EXPECT_GT(HeldBlocks(), 0);
        EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);
        EXPECT_EQ(allocator.GetBookKeepingMemorySize(), 0u);
        for (void* ptr : blocks)
            EXPECT_FALSE(allocator.Contains(ptr));

        // The thread's clean-up returns them to the C library.
        allocator.ThreadCleanup();
        EXPECT_EQ(HeldBlocks(), 0);

        allocator.Deallocate(allocator.Allocate(64, 16));
        EXPECT_EQ(HeldBlocks(), 1);
    }
    // So does the allocator's end, for the thread that ends it.
    EXPECT_EQ(HeldBlocks(), 0);
}

TEST_F(OstraDefaultAllocatorCache, AFullClassAndTheByteCapReturnBlocksToTheLibrary)
{
    using namespace OstraDefaultAllocatorDetail;
    CountedAllocator allocator("TEST_CACHE");
    std::vector<void*> blocks;
    for (unsigned i = 0; i < 3 * kCacheBlocksPerClass; ++i)
        blocks.push_back(allocator.Allocate(48, 16));
    for (void* ptr : blocks)
        allocator.Deallocate(ptr);
    EXPECT_LE(HeldBlocks(), (int)kCacheBlocksPerClass);
    EXPECT_GT(HeldBlocks(), 0);
    allocator.ThreadCleanup();

    // Every class filled: far more than the byte cap is released, and at most the cap is kept.
    const size_t bytesBefore = CountingLowLevel::s_Bytes.load();
    blocks.clear();
    for (unsigned cacheClass = 0; cacheClass < kCacheClasses; ++cacheClass)
        for (unsigned i = 0; i < kCacheBlocksPerClass; ++i)
            blocks.push_back(allocator.Allocate(CacheClassBytes(cacheClass), 16));
    for (void* ptr : blocks)
        allocator.Deallocate(ptr);
    // Each kept block costs its class plus header, padding and the C library's rounding.
    EXPECT_LE(CountingLowLevel::s_Bytes.load() - bytesBefore, kCacheBytesPerThread * 3 / 2);
    EXPECT_GT(CountingLowLevel::s_Bytes.load() - bytesBefore, 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);
}

// A mass release (a level unload) must reach the C library in the order it was made: a full
// class keeps the blocks it has and lets the newcomer go, rather than flushing its own blocks in
// a burst, which left glibc's bins in a state that made the following load's mallocs slow.
TEST_F(OstraDefaultAllocatorCache, AFullClassKeepsItsBlocksAndReleasesTheNewcomer)
{
    using namespace OstraDefaultAllocatorDetail;
    CountedAllocator allocator("TEST_CACHE");
    const unsigned total = kCacheBlocksPerClass + 8;
    std::vector<void*> blocks;
    for (unsigned i = 0; i < total; ++i)
        blocks.push_back(allocator.Allocate(48, 16));
    for (unsigned i = 0; i < total; ++i)
    {
        allocator.Deallocate(blocks[i]);
        // The first blocks fill the class; every later one goes straight back.
        EXPECT_EQ(HeldBlocks(), (int)(i < kCacheBlocksPerClass ? total : total - (i + 1 - kCacheBlocksPerClass)));
    }
    EXPECT_EQ(HeldBlocks(), (int)kCacheBlocksPerClass);
    for (void* ptr : blocks)
        EXPECT_FALSE(allocator.Contains(ptr));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);

    // The kept ones come back last-freed first, without another block from the C library.
    for (unsigned i = kCacheBlocksPerClass; i-- > 0;)
    {
        void* ptr = allocator.Allocate(40, 16);
        EXPECT_EQ(ptr, blocks[i]);
        EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_EQ(allocator.GetPtrSize(ptr), 40u);
    }
    EXPECT_EQ(HeldBlocks(), (int)kCacheBlocksPerClass);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), (int)kCacheBlocksPerClass);
    for (unsigned i = 0; i < kCacheBlocksPerClass; ++i)
        allocator.Deallocate(blocks[i]);
    allocator.ThreadCleanup();
    EXPECT_EQ(HeldBlocks(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
}

TEST_F(OstraDefaultAllocatorCache, ThreadsReturnTheirCachedBlocksWhenTheyEnd)
{
    CountedAllocator allocator("TEST_CACHE");
    // Made on one thread, released on another: the releasing thread caches them.
    std::vector<void*> blocks;
    std::thread maker([&] {
        for (int i = 0; i < 20; ++i)
            blocks.push_back(allocator.Allocate(100, 16));
    });
    maker.join();
    EXPECT_EQ(HeldBlocks(), 20);

    int heldInside = -1;
    std::thread releaser([&] {
        for (void* ptr : blocks)
            EXPECT_TRUE(allocator.TryDeallocate(ptr));
        heldInside = HeldBlocks();
        // Not ours any more, seen from any thread.
        for (void* ptr : blocks)
            EXPECT_FALSE(allocator.Contains(ptr));
    });
    releaser.join();
    EXPECT_GT(heldInside, 0); // cached while the thread ran
    EXPECT_EQ(HeldBlocks(), 0);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetPageTableNodeCount(), 0);
    for (void* ptr : blocks)
        EXPECT_FALSE(allocator.Contains(ptr));
}

TEST_F(OstraDefaultAllocatorCache, AThreadEndingAfterItsAllocatorWentOnlyReturnsTheBlocks)
{
    std::mutex lock;
    std::condition_variable changed;
    int stage = 0;
    CountedAllocator* allocator = new CountedAllocator("TEST_CACHE");
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 10; ++i)
            blocks.push_back(allocator->Allocate(32 + (size_t)i * 16, 16));
        for (void* ptr : blocks)
            allocator->Deallocate(ptr);
        std::unique_lock<std::mutex> guard(lock);
        stage = 1;
        changed.notify_all();
        changed.wait(guard, [&] { return stage == 2; });
        // Ends here, with its cache holding blocks of an allocator (and page table) that is gone.
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return stage == 1; });
    }
    EXPECT_EQ(HeldBlocks(), 10);
    delete allocator;
    {
        std::lock_guard<std::mutex> guard(lock);
        stage = 2;
        changed.notify_all();
    }
    worker.join();
    EXPECT_EQ(HeldBlocks(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// The leak checker ignores pointers held in poisoned memory: the cache's links must stay readable,
// or every cached block behind the first of its class is reported as leaked at exit.
TEST_F(OstraDefaultAllocatorCache, CachedBlocksStayReachableForTheLeakChecker)
{
    CountedAllocator allocator("TEST_LEAK_CHECK");
    // Volatile, so that no copy on the stack keeps the blocks reachable once they are cached.
    void* volatile blocks[8];
    for (void* volatile& block : blocks)
        block = allocator.Allocate(48, 16);
    for (void* volatile& block : blocks)
    {
        allocator.Deallocate(block);
        block = nullptr;
    }
    ASSERT_EQ(HeldBlocks(), 8);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    allocator.ThreadCleanup();
    EXPECT_EQ(HeldBlocks(), 0);
}
#endif
