#include "Runtime/Foundation/Memory/DualThreadAllocator.h"

#include <string.h>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

Mutex g_CreateDelayedDeletionManagerLock;

DelayedPointerDeletionManager::DelayedPointerDeletionManager(BaseAllocator* mainAllocator,
                                                             BaseAllocator* threadAllocator)
    : m_PendingPointers(nullptr)
    , m_MaxPendingPointers(0)
    , m_NumPending(0)
    , m_HasPendingDeletes(false)
    , m_MainAllocator(mainAllocator)
    , m_ThreadAllocator(threadAllocator)
{
}

DelayedPointerDeletionManager::~DelayedPointerDeletionManager()
{
    CleanupPendingMainThreadPointers();
    DeallocateLocalMemory();
}

void DelayedPointerDeletionManager::AddPointerToMainThreadDealloc(void* ptr)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_NumPending == m_MaxPendingPointers)
    {
        int capacity = m_MaxPendingPointers * 2 > 128 ? m_MaxPendingPointers * 2 : 128;
        void** grown = (void**)m_ThreadAllocator->Reallocate(m_PendingPointers, sizeof(void*) * capacity, 16);
        if (grown == nullptr)
            return; // cannot queue: the block stays allocated rather than being freed off-thread
        m_PendingPointers = grown;
        m_MaxPendingPointers = capacity;
    }
    m_PendingPointers[m_NumPending++] = ptr;
    m_HasPendingDeletes = true;
}

void DelayedPointerDeletionManager::CleanupPendingMainThreadPointers()
{
    Mutex::AutoLock lock(m_Mutex);
    m_HasPendingDeletes = false;
    for (int i = 0; i < m_NumPending; ++i)
        m_MainAllocator->Deallocate(m_PendingPointers[i]);
    m_NumPending = 0;
}

void DelayedPointerDeletionManager::DeallocateLocalMemory()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_PendingPointers != nullptr)
        m_ThreadAllocator->Deallocate(m_PendingPointers);
    m_PendingPointers = nullptr;
    m_MaxPendingPointers = 0;
    m_NumPending = 0;
}

template<class UnderlyingAllocator>
DualThreadAllocator<UnderlyingAllocator>::DualThreadAllocator(const char* name, BaseAllocator* bucketAllocator,
                                                              BaseAllocator* mainAllocator,
                                                              BaseAllocator* threadAllocator)
    : BaseAllocator(name)
    , m_BucketAllocator(bucketAllocator)
    , m_MainAllocator(mainAllocator)
    , m_ThreadAllocator(threadAllocator)
    , m_DelayedDeletion(nullptr)
{
}

template<class UnderlyingAllocator>
DualThreadAllocator<UnderlyingAllocator>::~DualThreadAllocator()
{
    if (m_DelayedDeletion != nullptr)
    {
        m_DelayedDeletion->~DelayedPointerDeletionManager();
        free_alloc_internal(m_DelayedDeletion, kMemManager);
        m_DelayedDeletion = nullptr;
    }
}

template<class UnderlyingAllocator>
BaseAllocator* DualThreadAllocator<UnderlyingAllocator>::GetCurrentAllocator() const
{
    return Thread::CurrentThreadIsMainThread() ? m_MainAllocator : m_ThreadAllocator;
}

template<class UnderlyingAllocator>
void DualThreadAllocator<UnderlyingAllocator>::ReleasePending()
{
    if (m_DelayedDeletion != nullptr && m_DelayedDeletion->HasPending())
        m_DelayedDeletion->CleanupPendingMainThreadPointers();
}

template<class UnderlyingAllocator>
void* DualThreadAllocator<UnderlyingAllocator>::Allocate(size_t size, size_t alignment)
{
    if (Thread::CurrentThreadIsMainThread())
        ReleasePending();
    return GetCurrentAllocator()->Allocate(size, alignment);
}

template<class UnderlyingAllocator>
bool DualThreadAllocator<UnderlyingAllocator>::TryDeallocate(void* ptr)
{
    BaseAllocator* current = GetCurrentAllocator();
    if (current->TryDeallocate(ptr))
        return true;
    if (Thread::CurrentThreadIsMainThread())
        return m_ThreadAllocator->TryDeallocate(ptr);

    // The main thread's memory: queue it for the main thread.
    if (!m_MainAllocator->Contains(ptr))
        return false;
    if (m_DelayedDeletion == nullptr)
    {
        Mutex::AutoLock lock(g_CreateDelayedDeletionManagerLock);
        if (m_DelayedDeletion == nullptr)
            m_DelayedDeletion = new (kMemManager, kDefaultMemoryAlignment, "", 0)
                DelayedPointerDeletionManager(m_MainAllocator, m_ThreadAllocator);
    }
    if (m_DelayedDeletion == nullptr)
        return false;
    m_DelayedDeletion->AddPointerToMainThreadDealloc(ptr);
    return true;
}

template<class UnderlyingAllocator>
bool DualThreadAllocator<UnderlyingAllocator>::Contains(const void* ptr)
{
    BaseAllocator* current = GetCurrentAllocator();
    return current->Contains(ptr) || Other(current)->Contains(ptr);
}

template<class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetPtrSize(const void* ptr) const
{
    BaseAllocator* current = GetCurrentAllocator();
    return current->Contains(ptr) ? current->GetPtrSize(ptr) : Other(current)->GetPtrSize(ptr);
}

template<class UnderlyingAllocator>
void* DualThreadAllocator<UnderlyingAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    BaseAllocator* current = GetCurrentAllocator();
    if (ptr == nullptr || current->Contains(ptr))
        return current->Reallocate(ptr, size, alignment);
    void* moved = current->Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    size_t oldSize = Other(current)->GetPtrSize(ptr);
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

template<class UnderlyingAllocator>
bool DualThreadAllocator<UnderlyingAllocator>::CheckIntegrity()
{
    bool intact = m_ThreadAllocator->CheckIntegrity();
    if (Thread::CurrentThreadIsMainThread())
        intact = m_MainAllocator->CheckIntegrity() && intact;
    return intact;
}

template<class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetAllocatedMemorySize() const
{
    return m_MainAllocator->GetAllocatedMemorySize() + m_ThreadAllocator->GetAllocatedMemorySize();
}

template<class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetReservedMemorySize() const
{
    return m_MainAllocator->GetReservedMemorySize() + m_ThreadAllocator->GetReservedMemorySize();
}

template<class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetPeakAllocatedMemorySize() const
{
    return m_MainAllocator->GetPeakAllocatedMemorySize() + m_ThreadAllocator->GetPeakAllocatedMemorySize();
}

template<class UnderlyingAllocator>
size_t DualThreadAllocator<UnderlyingAllocator>::GetBookKeepingMemorySize() const
{
    return m_MainAllocator->GetBookKeepingMemorySize() + m_ThreadAllocator->GetBookKeepingMemorySize();
}

template<class UnderlyingAllocator>
int DualThreadAllocator<UnderlyingAllocator>::GetNumberOfAllocations() const
{
    return m_MainAllocator->GetNumberOfAllocations() + m_ThreadAllocator->GetNumberOfAllocations();
}

template<class UnderlyingAllocator>
void DualThreadAllocator<UnderlyingAllocator>::ThreadCleanup()
{
    if (!Thread::CurrentThreadIsMainThread() || m_DelayedDeletion == nullptr)
        return;
    m_DelayedDeletion->CleanupPendingMainThreadPointers();
    m_DelayedDeletion->~DelayedPointerDeletionManager();
    free_alloc_internal(m_DelayedDeletion, kMemManager);
    m_DelayedDeletion = nullptr;
}

template<class UnderlyingAllocator>
void DualThreadAllocator<UnderlyingAllocator>::FrameMaintenance(bool cleanup)
{
    ReleasePending();
    if (cleanup)
    {
        if (m_DelayedDeletion != nullptr)
            m_DelayedDeletion->DeallocateLocalMemory();
        ThreadCleanup();
    }
}

template class DualThreadAllocator<DynamicHeapAllocator<LowLevelAllocator> >;
