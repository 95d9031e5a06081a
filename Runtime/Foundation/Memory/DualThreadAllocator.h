#pragma once
// A pair of allocators: one serves the main thread, the other every other thread. Memory of
// the main-thread allocator released on another thread is queued and released on the main
// thread, so the main-thread allocator is only ever touched by the main thread.
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class DelayedPointerDeletionManager
{
public:
    DelayedPointerDeletionManager(BaseAllocator* mainAllocator, BaseAllocator* threadAllocator);
    ~DelayedPointerDeletionManager();

    void AddPointerToMainThreadDealloc(void* ptr);
    void CleanupPendingMainThreadPointers();
    void DeallocateLocalMemory();
    bool HasPending() const { return m_HasPendingDeletes; }
    int GetPendingCount() const { return m_NumPending; }

private:
    void** m_PendingPointers;
    int m_MaxPendingPointers;
    int m_NumPending;
    volatile bool m_HasPendingDeletes;
    BaseAllocator* m_MainAllocator;
    BaseAllocator* m_ThreadAllocator;
    Mutex m_Mutex;
};

template<class UnderlyingAllocator>
class DualThreadAllocator : public BaseAllocator
{
public:
    DualThreadAllocator(const char* name, BaseAllocator* bucketAllocator, BaseAllocator* mainAllocator,
                        BaseAllocator* threadAllocator);
    ~DualThreadAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    bool CheckIntegrity() override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    BaseAllocator* GetCurrentAllocator() const;
    DelayedPointerDeletionManager* GetDelayedDeletionManager() const { return m_DelayedDeletion; }

private:
    BaseAllocator* Other(BaseAllocator* allocator) const
    {
        return allocator == m_MainAllocator ? m_ThreadAllocator : m_MainAllocator;
    }
    void ReleasePending();

    BaseAllocator* m_BucketAllocator;
    BaseAllocator* m_MainAllocator;
    BaseAllocator* m_ThreadAllocator;
    DelayedPointerDeletionManager* m_DelayedDeletion;
};

class LowLevelAllocator;
template<class LLAllocator> class DynamicHeapAllocator;
extern template class DualThreadAllocator<DynamicHeapAllocator<LowLevelAllocator> >;
