/*
 * Exercises a bump allocator that takes its pages from a shared AtomicPageAllocator. Requests
 * advance an offset in the current page, and one that does not fit moves on to a fresh page,
 * visible in the source's page count. Each source is declared before the allocator that uses it,
 * so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "Runtime/Foundation/Memory/AtomicPageAllocator.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"

TEST(PerThreadPageAllocator, BumpsInsidePageInWordSteps)
{
    AtomicPageAllocator source("Nodes", kMemRenderer);
    PerThreadPageAllocator alloc(source);
    char* page = (char*)alloc.GetCurrentPage();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(32768u, alloc.GetPageSize());
    EXPECT_EQ(1, source.GetPageCount());

    EXPECT_EQ(page, alloc.Allocate(5));
    // The 5 bytes were rounded up to 8. The next two requests take 4 each, even the one for a
    // single byte, so the used count ends at 16.
    EXPECT_EQ(page + 8, alloc.Allocate(4));
    EXPECT_EQ(page + 12, alloc.Allocate(1));
    EXPECT_EQ(16u, alloc.GetUsedBytes());

    const char text[] = "render node";
    char* copy = (char*)alloc.AllocateAndCopy(text, sizeof(text));
    EXPECT_EQ(page + 16, copy);
    EXPECT_STREQ(text, copy);
}

TEST(PerThreadPageAllocator, AlignedRequestsPadTheirStartAndMoveToANewPageWhenThePaddingWouldNotFit)
{
    AtomicPageAllocator source("Nodes", kMemRenderer);
    PerThreadPageAllocator alloc(source);
    char* page = (char*)alloc.GetCurrentPage();
    EXPECT_EQ(page, alloc.Allocate(4));
    EXPECT_EQ(page + 8, alloc.AllocateAligned(16, 8));
    EXPECT_EQ(page + 24, alloc.AllocateAligned(4, 4));
    // The offset is 28 here, so 4 bytes of padding lead to 32 and the block ends at 40.
    EXPECT_EQ(page + 32, alloc.AllocateAligned(8, 16));

    EXPECT_NE(nullptr, alloc.Allocate(32768 - 40 - 4)); // 4 bytes left, at an offset that is not 8-aligned
    // The offset is 32764; aligning it to 8 gives 32768, already the end of the page. The new page
    // needs no padding, so the block is its start.
    char* next = (char*)alloc.AllocateAligned(8, 8);
    EXPECT_EQ(2, source.GetPageCount());
    EXPECT_EQ(alloc.GetCurrentPage(), next);
}

TEST(PerThreadPageAllocator, NewPageWhenFullAndOversizedPages)
{
    AtomicPageAllocator source("Nodes", kMemRenderer);
    PerThreadPageAllocator alloc(source);
    char* first = (char*)alloc.GetCurrentPage();
    EXPECT_EQ(first, alloc.Allocate(32760));
    char* spill = (char*)alloc.Allocate(12); // 32,772 bytes would not fit
    EXPECT_NE(first, alloc.GetCurrentPage());
    EXPECT_EQ(alloc.GetCurrentPage(), spill);
    EXPECT_EQ(2, source.GetPageCount());

    char* big = (char*)alloc.Allocate(100000);
    ASSERT_NE(nullptr, big);
    // The page size reported is that of the current page, which was made as large as the request
    // instead of the usual 32768.
    EXPECT_EQ(100000u, alloc.GetPageSize());
    memset(big, 1, 100000);
    EXPECT_EQ(3, source.GetPageCount());
}

TEST(PerThreadPageAllocator, WithoutSourceGivesNull)
{
    PerThreadPageAllocator alloc;
    EXPECT_EQ(nullptr, alloc.GetCurrentPage());
    EXPECT_EQ(nullptr, alloc.Allocate(8));
}
