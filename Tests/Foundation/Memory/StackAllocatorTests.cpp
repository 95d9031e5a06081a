/*
 * Exercises a stack allocator by itself and then as the per-thread temporary allocator behind
 * kMemTempAlloc. Allocations are carved from one block in rising address order, and space returns
 * once everything above it has been released. Requests that do not fit go to an overflow allocator
 * and are counted as a shortfall, which frame maintenance later uses to enlarge the block. The
 * thread cases need the global memory manager initialized first, and a worker must set up its own
 * stack before using it and clean up before it exits.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <thread>

#include "Foundation/Memory/MemoryManagerTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"

TEST(StackAllocator, OutOfOrderReleasesAreReclaimedWhenTheLaterOnesGo)
{
    StackAllocator stack(1024, kMemTempOverflow, "TEST_STACK");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    void* c = stack.Allocate(100, 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(b > a && c > b);
    for (void* ptr : {a, b, c})
        EXPECT_EQ((uintptr_t)ptr % 16, 0u);
    // The total counts the requested bytes, 3 * 100, without alignment padding or bookkeeping.
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 300u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);

    EXPECT_TRUE(stack.TryDeallocate(b)); // only flagged
    EXPECT_EQ(stack.GetLastAllocation(), c);
    EXPECT_TRUE(stack.TryDeallocate(c)); // c and the flagged b go
    EXPECT_EQ(stack.GetLastAllocation(), a);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 100u);

    void* d = stack.Allocate(100, 16);
    // Releasing c moved the top back to the end of a, so the next block of the same size and
    // alignment lands where b was.
    EXPECT_EQ(d, b); // b's space is reused
    stack.Deallocate(d);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetLastAllocation(), nullptr);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
}

TEST(StackAllocator, OverflowRaisesTheShortfallAndMaintenanceGrowsTheBlock)
{
    StackAllocator stack(1024, kMemTempOverflow, "TEST_STACK");
    void* big = stack.Allocate(2000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(stack.Contains(big));
    // The bound is a minimum because the shortfall may count more than the 2000 requested bytes.
    EXPECT_GE(stack.GetCurrentShortfall(), 2000);
    EXPECT_EQ(stack.GetLastAllocation(), nullptr); // the stack itself is unchanged

    stack.FrameMaintenance(false); // still live: no growth
    EXPECT_EQ(stack.GetBlockSize(), 1024u);
    // The current shortfall drops to 0 on release, but the peak must survive until maintenance,
    // which takes the new size from it and then clears it.
    EXPECT_TRUE(stack.TryDeallocate(big));
    EXPECT_EQ(stack.GetCurrentShortfall(), 0);
    stack.FrameMaintenance(false);
    // The old 1024 bytes plus the 2000 that overflowed make 3024, which 4096 covers.
    EXPECT_EQ(stack.GetBlockSize(), 4096u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
    EXPECT_EQ(stack.GetPeakShortfall(), 0);

    void* fits = stack.Allocate(2000, 16);
    // The same request that left the last allocation null before is now served from the block
    // itself.
    EXPECT_EQ(stack.GetLastAllocation(), fits);
    stack.Deallocate(fits);
}

TEST(StackAllocator, ForeignPointersAreNotClaimed)
{
    StackAllocator stack(1024, kMemTempOverflow, "TEST_STACK");
    void* mine = stack.Allocate(64, 16);
    int local = 0;
    void* elsewhere = malloc_internal(64, 16, kMemString, 0, "", 1);
    StackAllocator other(1024, kMemTempOverflow, "OTHER_STACK");
    void* others = other.Allocate(32, 16);

    // A false result tells the caller that the pointer belongs elsewhere. Refused pointers must
    // leave the bookkeeping alone, so the count below still shows only the one live block.
    EXPECT_FALSE(stack.TryDeallocate(&local));
    EXPECT_FALSE(stack.TryDeallocate(others));
    EXPECT_FALSE(stack.Contains(others));
    EXPECT_TRUE(other.Contains(others));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
    // Null here means the pointer was not recognised; the block from the other stack stays valid
    // and is released by its owner at the end.
    EXPECT_EQ(stack.Reallocate(others, 100, 16), nullptr);
    EXPECT_TRUE(stack.TryDeallocate(mine));

    // The overflow allocator's own blocks count as overflow allocations (that is what they
    // look like), so this is released through the overflow allocator.
    EXPECT_TRUE(stack.TryDeallocate(elsewhere));
    other.Deallocate(others);
}

TEST(StackAllocator, ReallocateInPlaceWhenLastOrShrinking)
{
    StackAllocator stack(4096, kMemTempOverflow, "TEST_STACK");
    char* a = (char*)stack.Allocate(100, 16);
    memset(a, 'a', 100);
    EXPECT_EQ(stack.Reallocate(a, 300, 16), a); // last: grows in place
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 300u);
    char* b = (char*)stack.Allocate(100, 16);
    // Growing in place would run into b, which sits directly above; shrinking from 300 to 200
    // cannot.
    EXPECT_EQ(stack.Reallocate(a, 200, 16), a); // not last but shrinking
    char* moved = (char*)stack.Reallocate(a, 400, 16); // not last and growing: moves
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    // Only the first 100 bytes were ever written, so index 99 is the last one with a known value
    // to find after the move.
    EXPECT_EQ(moved[99], 'a');
    // 10000 bytes exceed the whole 4096-byte block, so the contents move to the overflow
    // allocator. The next call resizes a block that already lives there, and the shortfall must
    // follow its new size.
    char* overflowed = (char*)stack.Reallocate(moved, 10000, 16);
    ASSERT_NE(overflowed, nullptr);
    EXPECT_EQ(overflowed[0], 'a');
    EXPECT_GT(stack.GetCurrentShortfall(), 0);
    char* again = (char*)stack.Reallocate(overflowed, 20000, 16);
    ASSERT_NE(again, nullptr);
    EXPECT_GE(stack.GetCurrentShortfall(), 20000);
    // Only the final pointer and b are released by hand. Reallocate has already given up each
    // block it moved away from, otherwise the count could not reach 0.
    stack.Deallocate(again);
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetCurrentShortfall(), 0);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
}

TEST(StackAllocator, SetBlockSizeRefusesToMoveLiveAllocations)
{
    StackAllocator stack(1024, kMemTempOverflow, "TEST_STACK");
    void* live = stack.Allocate(64, 16);
    // Resizing with a live block would leave its pointer dangling, so the call is refused and the
    // size stays as it was.
    EXPECT_FALSE(stack.SetBlockSize(8192));
    EXPECT_EQ(stack.GetBlockSize(), 1024u);
    EXPECT_TRUE(stack.Contains(live));
    stack.Deallocate(live);
    EXPECT_TRUE(stack.SetBlockSize(8192));
    EXPECT_EQ(stack.GetBlockSize(), 8192u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 8192u);
    void* big = stack.Allocate(6000, 16);
    EXPECT_EQ(stack.GetLastAllocation(), big);
    stack.Deallocate(big);
}

TEST(TLSAllocator, EachThreadHasItsOwnStack)
{
    MemoryManager::StaticInitialize();
    // The cast relies on the manager having registered a TLSAllocator for this label; the name
    // check that follows guards that assumption.
    TLSAllocator<StackAllocator>* temp = (TLSAllocator<StackAllocator>*)GetMemoryManager()->GetAllocator(kMemTempAlloc);
    ASSERT_STREQ(temp->GetName(), "ALLOC_TEMP_THREAD");
    StackAllocator* mainStack = temp->GetCurrentAllocator();
    ASSERT_NE(mainStack, nullptr);
    EXPECT_EQ(mainStack->GetBlockSize(), 1048576u);
    EXPECT_EQ(mainStack->GetOverflowLabel(), kMemTempJobAlloc);
    size_t reservedBefore = temp->GetReservedMemorySize();

    // A plain bool is enough: the worker alone writes it while running, and this thread reads it
    // only after join.
    bool ok = false;
    std::thread worker([&] {
        EXPECT_FALSE(temp->IsAssigned());
        GetMemoryManager()->ThreadInitialize(65536);
        StackAllocator* stack = temp->GetCurrentAllocator();
        ok = stack != nullptr && stack != mainStack && stack->GetBlockSize() == 65536 &&
             stack->GetOverflowLabel() == kMemTempOverflow && temp->IsAssigned();
        // Going through the label rather than the stack object shows that the manager routes the
        // request to the calling thread's own stack.
        void* ptr = malloc_internal(100, 16, kMemTempAlloc, 0, "", 1);
        ok = ok && stack->Contains(ptr) && !mainStack->Contains(ptr);
        // The reserved size is summed over the threads' stacks, so the worker's 65536 bytes appear
        // on top of the earlier figure.
        ok = ok && temp->GetReservedMemorySize() == reservedBefore + 65536;
        // The block must be released before ThreadCleanup takes this thread's stack away.
        free_alloc_internal(ptr, kMemTempAlloc);
        GetMemoryManager()->ThreadCleanup();
        ok = ok && !temp->IsAssigned();
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(temp->GetReservedMemorySize(), reservedBefore);
    EXPECT_TRUE(temp->IsAssigned());

    GetMemoryManager()->SetTempAllocatorSize(2 * 1048576);
    EXPECT_EQ(mainStack->GetBlockSize(), 2u * 1048576u);
    // The main thread's stack outlives the case.
    GetMemoryManager()->SetTempAllocatorSize(MemoryManager::kMainThreadTempAllocatorSize);
    EXPECT_EQ(mainStack->GetBlockSize(), 1048576u);
}

TEST(TLSAllocator, ASecondInstanceIsReportedAndStillWorks)
{
    MemoryManager::StaticInitialize();
    // The capture has to exist before the second instance, because the error is logged during its
    // construction.
    MemoryLogCapture log;
    TLSAllocator<StackAllocator> second("SECOND");
    EXPECT_EQ(log.Count(kLogTypeError, "Only one instance of the TLS allocator is allowed because of TLS implementation"), 1);
    // It shares the thread's stack.
    void* ptr = second.Allocate(64, 16);
    EXPECT_TRUE(GetMemoryManager()->GetAllocator(kMemTempAlloc)->Contains(ptr));
    EXPECT_TRUE(second.TryDeallocate(ptr));
}
