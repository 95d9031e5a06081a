/*
 * Checks an allocator that hands out aligned pages, records them in a table of kMaxPages entries
 * and frees them together in Clear. The tests cover plain use, behaviour once the table is full,
 * and requests from several threads at once.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/AtomicPageAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

TEST(AtomicPageAllocator, PagesAreAlignedAndCounted)
{
    AtomicPageAllocator pages("Test", kMemRenderer);
    for (int i = 0; i < 5; ++i)
    {
        // 1000 is not a multiple of 128, so the alignment cannot follow from the requested size.
        void* p = pages.AllocatePage(1000);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 128);
    }
    EXPECT_EQ(5, pages.GetPageCount());
    pages.Clear();
    EXPECT_EQ(0, pages.GetPageCount());
}

TEST(AtomicPageAllocator, RefusesBeyondMaximumAndClearsOnlyRecordedPages)
{
    AtomicPageAllocator* pages = new AtomicPageAllocator("Culling", kMemCulling);
    for (int i = 0; i < AtomicPageAllocator::kMaxPages; ++i)
        ASSERT_NE(nullptr, pages->AllocatePage(16)) << i;

    // Both refused calls run inside the capture, so the message can be checked for the name given
    // to the constructor and the limit.
    testing::internal::CaptureStdout();
    void* refused = pages->AllocatePage(16);
    void* refusedAgain = pages->AllocatePage(16);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(nullptr, refusedAgain);
    EXPECT_NE(std::string::npos, out.find("Culling Page Allocator out of memory. Maximum allowed memory: 256.0 MB"))
        << out;
    // Two requests were refused by now, yet the count stays at the size of the table.
    EXPECT_EQ(AtomicPageAllocator::kMaxPages, pages->GetPageCount());

    // The failed requests advanced the counter past the table; Clear must stop at the table's end.
    pages->Clear();
    EXPECT_EQ(0, pages->GetPageCount());
    // Clear must also reset the counter. Otherwise this request would still be past the end and be
    // refused.
    void* again = pages->AllocatePage(64);
    EXPECT_NE(nullptr, again);
    EXPECT_EQ(1, pages->GetPageCount());
    delete pages;
}

TEST(AtomicPageAllocator, ConcurrentRequestsGetDistinctPages)
{
    AtomicPageAllocator pages("Threads", kMemRenderer);
    const int kThreads = 4;
    const int kPerThread = 500;
    // Sized before the threads start, so the outer vector never reallocates, and thread t appends
    // to results[t] alone. That makes a lock unnecessary.
    std::vector<std::vector<void*> > results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kPerThread; ++i)
            {
                void* p = pages.AllocatePage(256);
                // The page is filled with the thread's number. If pages overlapped, another thread
                // could overwrite the last byte, which is read back after the joins.
                memset(p, t, 256);
                results[t].push_back(p);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> all;
    for (int t = 0; t < kThreads; ++t)
        for (void* p : results[t])
        {
            // insert reports false for a pointer that is already in the set, meaning one page was
            // handed out twice.
            EXPECT_TRUE(all.insert(p).second);
            EXPECT_EQ(t, ((unsigned char*)p)[255]);
        }
    EXPECT_EQ(kThreads * kPerThread, pages.GetPageCount());
}
