/*
 * Follows one block from each of two heaps through an allocator that picks the heap by the calling
 * thread. The main thread frees from the other heap directly, whereas a worker's release of
 * main-heap memory waits in a queue that FrameMaintenance empties on the main thread. The counts
 * after each step show which heap still holds something.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Foundation/Memory/DualThreadAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> HeapAllocator;
}

TEST(DualThreadAllocator, MainThreadMemoryReleasedElsewhereIsQueuedForTheMainThread)
{
    MemoryManager::StaticInitialize();
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());
    HeapAllocator mainHeap(65536, 0, true, nullptr, "MAIN_HEAP");
    HeapAllocator threadHeap(65536, 0, true, nullptr, "THREAD_HEAP");
    // Holds pointers to both heaps, so it is declared after them and destroyed before them.
    DualThreadAllocator<HeapAllocator> dual("TEST_DUAL", nullptr, &mainHeap, &threadHeap);

    void* mainBlock = dual.Allocate(100, 16);
    ASSERT_TRUE(mainHeap.Contains(mainBlock));
    void* threadBlock = nullptr;
    bool queued = false;
    std::thread worker([&] {
        threadBlock = dual.Allocate(200, 16);
        queued = dual.TryDeallocate(mainBlock); // not this thread's allocator: queued
    });
    // The join also makes the worker's writes to threadBlock and queued visible here.
    worker.join();
    EXPECT_TRUE(threadHeap.Contains(threadBlock));
    EXPECT_TRUE(queued);
    EXPECT_TRUE(mainHeap.Contains(mainBlock)); // still there until the main thread runs
    EXPECT_EQ(mainHeap.GetNumberOfAllocations(), 1);
    ASSERT_NE(dual.GetDelayedDeletionManager(), nullptr);
    EXPECT_EQ(dual.GetDelayedDeletionManager()->GetPendingCount(), 1);

    dual.FrameMaintenance(false);
    EXPECT_FALSE(mainHeap.Contains(mainBlock));
    EXPECT_EQ(mainHeap.GetNumberOfAllocations(), 0);

    // The main thread releases the other thread's memory directly.
    EXPECT_TRUE(dual.Contains(threadBlock));
    EXPECT_TRUE(dual.TryDeallocate(threadBlock));
    EXPECT_EQ(threadHeap.GetNumberOfAllocations(), 1); // only the queue's array is left
    int local;
    // An address from neither heap is refused with false.
    EXPECT_FALSE(dual.TryDeallocate(&local));
    EXPECT_TRUE(dual.CheckIntegrity());
    // Passing true also discards the queue, whereas false above emptied it and kept it.
    dual.FrameMaintenance(true);
    EXPECT_EQ(dual.GetDelayedDeletionManager(), nullptr);
    EXPECT_EQ(dual.GetNumberOfAllocations(), 0); // the queue's own array is gone too
}
