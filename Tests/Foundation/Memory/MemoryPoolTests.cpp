/*
 * Checks a pool that hands out fixed-size elements carved from larger bubbles, mostly by comparing
 * returned addresses and the bubble count. The cases build their own pools, so counts start from
 * zero and a freed element can be expected back at a known address. Growth is switched off where a
 * case must prove that a bubble holds an exact number of elements. The last case works on the
 * static registry instead, which is shared state, and leaves it initialized and empty.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryPool.h"

TEST(MemoryPool, BubbleLayoutAndAddressOrder)
{
    // The requested bubble size of 1000 comes out as 4096, which at 16 bytes an element gives 256
    // elements.
    MemoryPool pool(false, "test", 16, 1000, kMemPoolAlloc);
    EXPECT_EQ(16u, pool.GetElementSize());
    EXPECT_EQ(4096u, pool.GetBubbleSize());
    EXPECT_EQ(256u, pool.GetElementsPerBubble());
    EXPECT_EQ(0u, pool.GetBubbleCount()); // nothing allocated before the first request

    char* first = (char*)pool.Allocate();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // A fresh bubble is served in rising address order without gaps: element 1 at first + 16,
    // element 255 at first + 4080. The request after that no longer fits and opens a second
    // bubble.
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(first + 16 * i, pool.Allocate()) << "element " << i;
    char* next = (char*)pool.Allocate();
    EXPECT_EQ(2u, pool.GetBubbleCount());
    // The second bubble may lie on either side of the first, so the check is just that it starts
    // outside the first one's 4096 bytes.
    EXPECT_TRUE(next < first || next >= first + 4096);
}

TEST(MemoryPool, DeallocatedElementIsReusedFirst)
{
    MemoryPool pool(false, "test", 32, 4096, kMemPoolAlloc);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Deallocate(a);
    // Releasing null must leave the free list as it was, so a is still the next element served.
    pool.Deallocate(nullptr);
    EXPECT_EQ(a, pool.Allocate());
    // The free list is last in, first out: b is released first and a second, so a comes back
    // before b.
    pool.Deallocate(b);
    pool.Deallocate(a);
    EXPECT_EQ(a, pool.Allocate());
    EXPECT_EQ(b, pool.Allocate());
}

TEST(MemoryPool, OversizedRequestIsRefusedWithError)
{
    MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
    // The capture spans the refused call alone, and ends before the checks so that their own
    // failure output stays visible.
    testing::internal::CaptureStdout();
    void* p = pool.Allocate(17);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, p);
    EXPECT_NE(std::string::npos, out.find("requested larger amount than block size! requested: 17, blocksize: 16"))
        << out;
    // The refusal happens before a bubble is made, and the pool still serves a request of exactly
    // the element size afterwards.
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate(16));
}

TEST(MemoryPool, PreallocateAndGrowFlag)
{
    struct Case
    {
        size_t bytes;
        size_t bubbles;
    };
    // The expected count is bytes / 4096 + 1, so an exact multiple still gets one more bubble:
    // 4095 gives 0 + 1, 4096 gives 1 + 1, and 12289 gives 3 + 1.
    const Case cases[] = {{0, 1}, {4095, 1}, {4096, 2}, {3 * 4096 + 1, 4}};
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
        pool.SetAllocateMemoryAutomatically(false);
        // Explicit preallocation adds bubbles even with automatic growth off, and must leave that
        // flag off.
        pool.PreallocateMemory(c.bytes);
        EXPECT_EQ(c.bubbles, pool.GetBubbleCount()) << c.bytes;
        EXPECT_FALSE(pool.GetAllocateMemoryAutomatically());
    }

    MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
    pool.SetAllocateMemoryAutomatically(false);
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0u, pool.GetBubbleCount());

    // Zero bytes still yields one bubble, whose 256 elements must all be distinct; the set's
    // insert reports a repeated address.
    pool.PreallocateMemory(0);
    std::set<void*> seen;
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(seen.insert(pool.Allocate()).second);
    EXPECT_EQ(nullptr, pool.Allocate()); // the preallocated bubble is used up and the pool may not grow
}

TEST(MemoryPool, ResetAndDeallocateAll)
{
    MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc);
    void* a = pool.Allocate();
    pool.Deallocate(a);
    pool.Reset(); // forgets the free list: the next request takes a fresh bubble
    void* b = pool.Allocate();
    // The old bubble still counts after the reset, so the fresh one makes two. Since it is still
    // held, b cannot land on a's address.
    EXPECT_EQ(2u, pool.GetBubbleCount());
    EXPECT_NE(a, b);
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, SmallElementsAndSmallBubblesStayInBounds)
{
    // Elements smaller than the free-list link are widened to hold it.
    MemoryPool tiny(false, "tiny", 1, 4096, kMemPoolAlloc);
    EXPECT_EQ(sizeof(void*), tiny.GetElementSize());
    std::set<void*> seen;
    // Three elements more than one bubble holds, so the run crosses into a second one: with 8-byte
    // pointers, 4096 / 8 + 3 = 515 requests.
    for (size_t i = 0; i < 4096 / sizeof(void*) + 3; ++i)
        EXPECT_TRUE(seen.insert(tiny.Allocate()).second);

    // An allocation size below one element still gives bubbles that hold at least one.
    MemoryPool wide(false, "wide", 8192, 100, kMemPoolAlloc);
    EXPECT_EQ(8192u, wide.GetBubbleSize());
    EXPECT_EQ(1u, wide.GetElementsPerBubble());
    char* a = (char*)wide.Allocate();
    char* b = (char*)wide.Allocate();
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Both elements are written over their full length. Had the bubbles been smaller than an
    // element or overlapped, the second fill could have changed the last byte of a.
    memset(a, 0xAB, 8192);
    memset(b, 0xCD, 8192);
    EXPECT_EQ((char)0xAB, a[8191]);
    EXPECT_EQ(2u, wide.GetBubbleCount());

    // Odd element sizes leave the links unaligned.
    MemoryPool odd(false, "odd", 13, 4096, kMemPoolAlloc);
    char* first = (char*)odd.Allocate();
    EXPECT_EQ(first + 13, odd.Allocate());
    // Releasing the element at offset 13 stores a link at an odd address, and the next request
    // must read it back correctly.
    odd.Deallocate(first + 13);
    EXPECT_EQ(first + 13, odd.Allocate());
}

TEST(MemoryPool, ThreadSafePoolServesManyThreads)
{
    MemoryPool pool(true, "shared", 32, 4096, kMemPoolAlloc);
    EXPECT_TRUE(pool.IsThreadSafe());
    const int kThreads = 8;
    const int kRounds = 2000;
    const int kHeld = 16;
    std::atomic<int> corrupt(0);
    // Workers spin on this flag until all have been created, so they start hammering the pool
    // together.
    std::atomic<bool> go(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t]() {
            while (!go.load())
                std::this_thread::yield();
            uint32_t* held[kHeld];
            for (int round = 0; round < kRounds; ++round)
            {
                for (int i = 0; i < kHeld; ++i)
                {
                    held[i] = (uint32_t*)pool.Allocate();
                    if (held[i] == nullptr)
                    {
                        corrupt++;
                        continue;
                    }
                    // The stamp fills all 32 bytes as 8 words and is unique to thread, round and
                    // slot: i stays below 16 and round below 2000, so the shifted fields do not
                    // overlap. An element handed to two holders at once would show a foreign
                    // stamp.
                    for (int w = 0; w < 8; ++w)
                        held[i][w] = (uint32_t)(t << 24 | round << 8 | i);
                }
                for (int i = 0; i < kHeld; ++i)
                {
                    if (held[i] == nullptr)
                        continue;
                    for (int w = 0; w < 8; ++w)
                        if (held[i][w] != (uint32_t)(t << 24 | round << 8 | i))
                            corrupt++;
                    pool.Deallocate(held[i]);
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, corrupt.load());

    // Every element is back on the free list exactly once.
    size_t total = pool.GetBubbleCount() * pool.GetElementsPerBubble();
    // At most 8 x 16 elements are out at once: one bubble of 128 suffices when the free list is guarded.
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // With growth off, the pool must give exactly its 128 distinct elements and then null. A lost
    // element would bring null early, a doubly listed one a repeated address.
    pool.SetAllocateMemoryAutomatically(false);
    std::set<void*> seen;
    for (size_t i = 0; i < total; ++i)
        EXPECT_TRUE(seen.insert(pool.Allocate()).second);
    EXPECT_EQ(nullptr, pool.Allocate());
}

TEST(MemoryPool, StaticRegistryDestroysRegisteredPools)
{
    MemoryPool::StaticInitialize(nullptr);
    size_t before = MemoryPool::GetStaticMemoryPoolCount();
    // The pool is allocated with placement arguments and is not deleted here: registering it
    // leaves its destruction to StaticDestroy, after which the pointer must not be used. It still
    // has an element out at that point.
    MemoryPool* pool = new (kMemPoolAlloc, kDefaultMemoryAlignment, "", __LINE__)
        MemoryPool(false, "static", 24, 4096, kMemPoolAlloc);
    pool->Allocate();
    MemoryPool::RegisterStaticMemoryPool(pool);
    EXPECT_EQ(before + 1, MemoryPool::GetStaticMemoryPoolCount());
    MemoryPool::StaticDestroy(nullptr);
    EXPECT_EQ(0u, MemoryPool::GetStaticMemoryPoolCount());
    MemoryPool::StaticDestroy(nullptr); // a second destroy finds nothing to free
    MemoryPool::StaticInitialize(nullptr);
    EXPECT_EQ(0u, MemoryPool::GetStaticMemoryPoolCount());
}
