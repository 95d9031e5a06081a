/*
 * Runs the memory manager from several threads at once and checks that blocks keep their contents
 * and that the allocators' figures return to where they began. Blocks are filled with a known byte
 * and verified before they are resized or released, often by another thread than the one that made
 * them. Workers bracket their allocations with ThreadInitialize and ThreadCleanup, and count
 * problems in atomics that the main thread checks after joining. Because the test's own containers
 * also allocate through global new, their storage has to be accounted for whenever counts are
 * compared.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

namespace
{
// Record of one live allocation. The label must travel with the pointer because release and resize
// need it, and fill is the value expected in all size bytes.
struct Block
{
    unsigned char* ptr;
    size_t size;
    MemLabelIdentifier label;
    unsigned char fill;
};

bool Intact(const Block& block)
{
    for (size_t i = 0; i < block.size; ++i)
        if (block.ptr[i] != block.fill)
            return false;
    return true;
}
} // namespace

TEST(MemoryManagerStress, EightThreadsOfMixedLabelsReleaseEverythingAndKeepEveryAllocatorIntact)
{
    MemoryManager::StaticInitialize();
    MemoryManager* manager = GetMemoryManager();
    // Declared outside the workers and registered under its own label; it has to outlive that
    // registration, which the end of the case removes.
    DynamicHeapAllocator<LowLevelAllocator> customHeap(262144, 0, true, nullptr, "STRESS_HEAP");
    const MemLabelIdentifier customLabel = manager->AddCustomAllocator(&customHeap);
    ASSERT_NE(customLabel, kMemLabelInvalid);

    // The temporary label is listed twice, so it is drawn for a quarter of the allocations.
    const MemLabelIdentifier labels[] = {kMemTempAlloc,  kMemTempJobAlloc, kMemString, kMemBaseObject,
                                         kMemTexture,    kMemProfiler,     kMemTempAlloc, customLabel};
    std::vector<int> countsBefore;
    // Reserving up front keeps the vector from reallocating while the counts are read. Its one
    // block is then part of the snapshot and still live at the final comparison.
    countsBefore.reserve(MemoryManager::kMaxAllocators);
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
        countsBefore.push_back(manager->GetAllocatorAtIndex(i)->GetNumberOfAllocations());

    // Blocks of regular and job labels are handed to other threads for release.
    std::mutex sharedLock;
    std::vector<Block> shared;
    std::atomic<int> damaged(0);
    std::atomic<int> failed(0);

    auto worker = [&](int index) {
        manager->ThreadInitialize(MemoryManager::kThreadTempAllocatorSize);
        // Seeds are fixed per worker, so the random sequences repeat from run to run, although the
        // interleaving of threads does not.
        std::mt19937 random(1000 + index);
        std::vector<Block> live;
        for (int step = 0; step < 4000; ++step)
        {
            // Values 0-4 allocate, 5-6 resize and 7-9 release, so the live set tends to grow. An
            // empty set forces an allocation, which also keeps the later modulo by live.size()
            // away from zero.
            int action = (int)(random() % 10);
            if (action < 5 || live.empty())
            {
                MemLabelIdentifier label = labels[random() % 8];
                // One request in sixteen on average may reach 100000 bytes, the rest stay within
                // 512. The alignment is 16, 32 or 64.
                size_t size = random() % 16 == 0 ? 1 + random() % 100000 : 1 + random() % 512;
                size_t alignment = (size_t)16 << (random() % 3);
                unsigned char* ptr = (unsigned char*)malloc_internal(size, alignment, label, 0, "", 1);
                if (ptr == nullptr || (uintptr_t)ptr % alignment != 0)
                {
                    ++failed;
                    continue;
                }
                // The pattern wraps to one byte: worker 7 at step 300 gives 112 + 300 = 412,
                // stored as 156.
                unsigned char fill = (unsigned char)(index * 16 + step);
                memset(ptr, fill, size);
                live.push_back({ptr, size, label, fill});
            }
            else if (action < 7)
            {
                size_t at = random() % live.size();
                Block& block = live[at];
                // Verified before the resize, since the refill below would hide earlier damage.
                if (!Intact(block))
                    ++damaged;
                size_t size = 1 + random() % 4000;
                unsigned char* resized =
                    (unsigned char*)realloc_internal(block.ptr, size, 16, block.label, 0, "", 2);
                if (resized == nullptr)
                {
                    ++failed;
                    continue;
                }
                // The entry is updated after success alone. Refilling the new length gives a grown
                // tail the pattern that Intact will later expect.
                block.ptr = resized;
                block.size = size;
                memset(resized, block.fill, size);
            }
            else
            {
                size_t at = random() % live.size();
                // Copied out first, because the last entry then overwrites its slot; order in the
                // list does not matter.
                Block block = live[at];
                live[at] = live.back();
                live.pop_back();
                if (!Intact(block))
                    ++damaged;
                // Temporary blocks stay with the thread that made them. Of the others, about a
                // third go to the shared list for whichever worker drains it next.
                if (block.label != kMemTempAlloc && random() % 3 == 0)
                {
                    std::lock_guard<std::mutex> lock(sharedLock);
                    shared.push_back(block);
                    continue;
                }
                free_alloc_internal(block.ptr, block.label);
            }

            // Step 0 counts too, so a worker drains the list 8 times in its 4000 steps. The lock
            // is held throughout, so no block is released twice.
            if (step % 500 == 0)
            {
                std::lock_guard<std::mutex> lock(sharedLock);
                for (const Block& block : shared)
                {
                    if (!Intact(block))
                        ++damaged;
                    free_alloc_internal(block.ptr, block.label);
                }
                shared.clear();
            }
            if (step % 1000 == 0)
                manager->ThreadTempAllocFrameMaintenance();
        }
        // Leftovers, temporary ones included, go back before ThreadCleanup ends this thread's use
        // of the manager.
        for (const Block& block : live)
        {
            if (!Intact(block))
                ++damaged;
            free_alloc_internal(block.ptr, block.label);
        }
        // new/delete from every thread as well.
        std::vector<int>* numbers = new std::vector<int>(1000, index);
        delete numbers;
        manager->ThreadCleanup();
    };

    {
        std::vector<std::thread> threads;
        threads.reserve(8);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back(worker, i);
        for (std::thread& thread : threads)
            thread.join();
    }
    // Picks up blocks that were handed over after the last drain by a worker.
    for (const Block& block : shared)
    {
        if (!Intact(block))
            ++damaged;
        free_alloc_internal(block.ptr, block.label);
    }
    shared.clear();
    // Clearing keeps the capacity, which would still count as an allocation missing from the
    // snapshot.
    shared.shrink_to_fit();

    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    for (int i = 0; i < manager->GetAllocatorCount(); ++i)
    {
        BaseAllocator* allocator = manager->GetAllocatorAtIndex(i);
        EXPECT_EQ(allocator->GetNumberOfAllocations(), countsBefore[i]) << allocator->GetName();
        EXPECT_TRUE(allocator->CheckIntegrity()) << allocator->GetName();
    }
    // The cast is unchecked and relies on the job label being served by this allocator type.
    ThreadsafeLinearAllocator* job = (ThreadsafeLinearAllocator*)manager->GetAllocator(kMemTempJobAlloc);
    EXPECT_EQ(job->GetLiveAllocationCount(), 0);
    EXPECT_EQ(customHeap.GetNumberOfAllocations(), 0);
    // Beyond having no live blocks, the heap must have given back the memory it reserved.
    EXPECT_EQ(customHeap.GetReservedMemorySize(), 0u);
    EXPECT_TRUE(customHeap.CheckIntegrity());
    EXPECT_TRUE(manager->GetFallbackAllocator()->CheckIntegrity());
    // Maintenance grows the main thread's temporary stack by whatever shortfall it saw; that stack
    // outlives the case, so it gets its start-up size back.
    manager->FrameMaintenance(false);
    manager->SetTempAllocatorSize(MemoryManager::kMainThreadTempAllocatorSize);
    // The heap is a local object, so its label is removed before it goes out of scope.
    manager->RemoveCustomAllocator(customLabel);
}

TEST(MemoryManagerStress, SmallBlocksPassedBetweenThreadsStayIntactWhileOthersAskWhoOwnsThem)
{
    // Blocks made on one thread are released on the next one (into that thread's cache and back
    // out), while every thread also asks the manager who owns blocks that others hold live.
    MemoryManager::StaticInitialize();
    MemoryManager* manager = GetMemoryManager();
    BaseAllocator* heap = manager->GetAllocator(kMemString);
    // Taken before the inboxes and threads exist, so both containers must give up their storage
    // before the final comparison.
    const int before = heap->GetNumberOfAllocations();
    const int kThreads = 6;
    const int kRounds = 3000;

    std::mutex lock;
    std::vector<std::vector<Block>> inboxes(kThreads);
    std::atomic<int> damaged(0);
    std::atomic<int> misowned(0);
    auto worker = [&](int index) {
        manager->ThreadInitialize(MemoryManager::kThreadTempAllocatorSize);
        std::mt19937 random(77 + index);
        for (int round = 0; round < kRounds; ++round)
        {
            size_t size = 1 + random() % 512;
            unsigned char* ptr = (unsigned char*)malloc_internal(size, 16, kMemString, 0, "", 3);
            unsigned char fill = (unsigned char)(index * 32 + round);
            memset(ptr, fill, size);
            std::vector<Block> mine;
            {
                std::lock_guard<std::mutex> guard(lock);
                // Blocks move round a ring: worker 4 posts to inbox 5, empties inbox 4 and looks
                // into inbox 0.
                inboxes[(index + 1) % kThreads].push_back({ptr, size, kMemString, fill});
                // Swapping takes the whole inbox at once, so checking and releasing the blocks can
                // happen outside the lock.
                mine.swap(inboxes[index]);
                // A block another thread holds live is found by the string label's allocator.
                const std::vector<Block>& other = inboxes[(index + 2) % kThreads];
                // The lock keeps this block live during the query: its receiver must take it out
                // of the inbox under the same lock before releasing it.
                if (!other.empty() && manager->GetAllocatorContainingPtr(other.back().ptr) != heap)
                    ++misowned;
            }
            for (const Block& block : mine)
            {
                if (!Intact(block))
                    ++damaged;
                free_alloc_internal(block.ptr, block.label);
            }
        }
        manager->ThreadCleanup();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(worker, i);
    for (std::thread& thread : threads)
        thread.join();
    // Blocks posted after their receiver's last round are still here and are released by the main
    // thread.
    for (std::vector<Block>& inbox : inboxes)
        for (const Block& block : inbox)
        {
            if (!Intact(block))
                ++damaged;
            free_alloc_internal(block.ptr, block.label);
        }
    // The containers themselves come from the same allocator (global new).
    inboxes.clear();
    inboxes.shrink_to_fit();
    threads.clear();
    threads.shrink_to_fit();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(misowned.load(), 0);
    EXPECT_EQ(heap->GetNumberOfAllocations(), before);
}
