#pragma once
// The general heap: every block comes from the C library through the low-level allocator and
// carries an AllocationHeader; a page table records every live caller pointer so that Contains
// answers exactly which pointers are this allocator's.
//
// Nothing here takes a lock: page-table bits are set and cleared with atomic operations, nodes
// are published with compare-and-swap and stay until the allocator goes, and the statistics are
// per-thread counters summed when read. A node that has nothing live below it is not counted in
// the figures (node count, bookkeeping bytes), exactly as if it had been released.
#include <stdint.h>


#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/PerThreadAllocationCounters.h"

template<class LLAllocator>
class OstraDefaultAllocator : public BaseAllocator
{
public:
    explicit OstraDefaultAllocator(const char* name);
    // Blocks still live stay allocated (they are ignored once the allocator is gone); the page
    // table goes, since the storage of a built-in allocator is reused when the set is rebuilt.
    ~OstraDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // Ownership test and release under one lock.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetOverheadSize(const void* ptr) const { return kOverheadSize; }

    size_t GetAllocatedMemorySize() const override { return m_Counters.GetBytes(); }
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override { return m_Counters.GetPeak(); }
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override { return m_Counters.GetCount(); }

    // Number of page-table nodes with something live below them (for diagnostics).
    int GetPageTableNodeCount() const;

private:
    enum
    {
        kOverheadSize = 19
    };

    bool RegisterAllocation(const void* ptr, size_t size);
    void UnregisterAllocation(size_t size);
    // Sets the pointer's bit, creating nodes on demand. False when a node could not be created
    // (nothing is changed then).
    bool SetPageTableBit(const void* ptr);
    // Clears the pointer's bit; true when it was set, so that of two threads releasing the same
    // pointer only one goes on.
    bool ClearPageTableBit(const void* ptr);
    bool TestPageTableBit(const void* ptr) const;
    // The leaf that covers the address, or null (create: make the missing nodes; null then only
    // when out of memory). The calling thread remembers the last leaf it found.
    void* FindLeaf(uintptr_t address, bool create) const;
    void* WalkToLeaf(uintptr_t address, bool create) const;
    void FreePageTableNode(void* node, int level);
    // Live nodes and their bytes below a node; whether anything below it is live.
    bool CountLiveNodes(const void* node, int level, int& nodes, size_t& bytes) const;

    void* m_PageTableRoot;
    PerThreadAllocationCounters m_Counters;
};

class LowLevelAllocator;
extern template class OstraDefaultAllocator<LowLevelAllocator>;
