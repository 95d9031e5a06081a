#pragma once
// The general heap: every block comes from the C library through the low-level allocator and
// carries an AllocationHeader; a page table records every live caller pointer so that Contains
// answers exactly which pointers are this allocator's.
#include <stdint.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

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

    // Number of page-table nodes alive (for diagnostics).
    int GetPageTableNodeCount() const { return m_PageTableNodeCount; }

private:
    enum
    {
        kOverheadSize = 19
    };

    bool RegisterAllocation(const void* ptr, size_t size);
    void UnregisterAllocation(const void* ptr, size_t size);
    // Sets or clears the pointer's bit; creates nodes on demand when setting. False when a node
    // could not be created (nothing is changed then).
    bool SetPageTableBit(const void* ptr);
    void ClearPageTableBit(const void* ptr);
    bool TestPageTableBit(const void* ptr) const;
    // The leaf that covers the address, or null; remembers the last one found (under the mutex).
    void* FindLeaf(uintptr_t address) const;
    void FreePageTableNode(void* node, int level);

    void* m_PageTableRoot;
    int m_PageTableNodeCount;
    mutable void* m_CachedLeaf;
    mutable uintptr_t m_CachedLeafKey;
    Mutex m_Mutex;
};

class LowLevelAllocator;
extern template class OstraDefaultAllocator<LowLevelAllocator>;
