#pragma once
// The interface behind which the memory manager reaches every allocator, with the statistics
// that all of them keep.
#include <stddef.h>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Releases the pointer when it is this allocator's; answers whether it was.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) = 0;
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalAllocatedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    virtual void GetFreeBlockCount(int* counts, int count) {}
    virtual void GetUsedBlockCount(int* counts, int count) {}

    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}
    virtual bool IsDelayedRelease() const { return false; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    void RegisterAllocationData(size_t size, size_t overhead);
    void RegisterDeallocationData(size_t size, size_t overhead);

    const char* m_Name;
    int m_AllocatorIdentifier;
    int m_NumAllocations;
    size_t m_TotalAllocatedBytes;
    size_t m_TotalReservedBytes;
    size_t m_PeakAllocatedBytes;
    size_t m_BookKeepingMemoryUsage;

private:
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;
};
