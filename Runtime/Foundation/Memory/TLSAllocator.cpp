#include "Runtime/Foundation/Memory/TLSAllocator.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
alignas(ThreadSpecificValue<StackAllocator*>) char s_ThreadValueStorage[sizeof(ThreadSpecificValue<StackAllocator*>)];
}

Mutex g_AllocatorTableLock;

template<>
ThreadSpecificValue<StackAllocator*>& TLSAllocator<StackAllocator>::m_UniqueThreadAllocator =
    *new (s_ThreadValueStorage) ThreadSpecificValue<StackAllocator*>();
template<>
int TLSAllocator<StackAllocator>::s_NumberOfInstances = 0;

template<class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    if (s_NumberOfInstances != 0)
        DebugStringToFile("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 20,
                          1);
    ++s_NumberOfInstances;
    for (int i = 0; i < kMaxThreadCount; ++i)
        m_ThreadTempAllocators[i] = nullptr;
}

template<class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::~TLSAllocator()
{
    --s_NumberOfInstances;
}

template<class UnderlyingAllocator>
UnderlyingAllocator* TLSAllocator<UnderlyingAllocator>::GetCurrentAllocator() const
{
    return m_UniqueThreadAllocator;
}

template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::ThreadInitialize(BaseAllocator* allocator)
{
    UnderlyingAllocator* stack = static_cast<UnderlyingAllocator*>(allocator);
    m_UniqueThreadAllocator = stack;
    Mutex::AutoLock lock(g_AllocatorTableLock);
    for (int i = 0; i < kMaxThreadCount; ++i)
    {
        if (m_ThreadTempAllocators[i] == nullptr)
        {
            m_ThreadTempAllocators[i] = stack;
            break;
        }
    }
}

template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::ThreadCleanup()
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    if (stack == nullptr)
        return;
    m_UniqueThreadAllocator = nullptr;
    {
        Mutex::AutoLock lock(g_AllocatorTableLock);
        for (int i = 0; i < kMaxThreadCount; ++i)
        {
            if (m_ThreadTempAllocators[i] == stack)
            {
                m_ThreadTempAllocators[i] = nullptr;
                break;
            }
        }
    }
    stack->~UnderlyingAllocator();
    free_alloc_internal(stack, kMemManager);
}

template<class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Allocate(size_t size, size_t alignment)
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    return stack ? stack->Allocate(size, alignment) : nullptr;
}

template<class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    return stack ? stack->Reallocate(ptr, size, alignment) : nullptr;
}

template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::Deallocate(void* ptr)
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    if (stack)
        stack->TryDeallocate(ptr);
}

template<class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::TryDeallocate(void* ptr)
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    return stack ? stack->TryDeallocate(ptr) : false;
}

template<class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::Contains(const void* ptr)
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    return stack ? stack->Contains(ptr) : false;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetPtrSize(const void* ptr) const
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    return stack ? stack->GetPtrSize(ptr) : 0;
}

template<class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::IsAssigned() const
{
    return (UnderlyingAllocator*)m_UniqueThreadAllocator != nullptr;
}

template<class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::FrameMaintenance(bool cleanup)
{
    UnderlyingAllocator* stack = m_UniqueThreadAllocator;
    if (stack)
        stack->FrameMaintenance(cleanup);
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetAllocatedMemorySize() const
{
    // Locked: a thread that ends destroys its stack after taking it out of the table.
    Mutex::AutoLock lock(g_AllocatorTableLock);
    size_t total = 0;
    for (int i = 0; i < kMaxThreadCount; ++i)
        if (UnderlyingAllocator* stack = m_ThreadTempAllocators[i])
            total += stack->GetAllocatedMemorySize();
    return total;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetReservedMemorySize() const
{
    // Locked: a thread that ends destroys its stack after taking it out of the table.
    Mutex::AutoLock lock(g_AllocatorTableLock);
    size_t total = 0;
    for (int i = 0; i < kMaxThreadCount; ++i)
        if (UnderlyingAllocator* stack = m_ThreadTempAllocators[i])
            total += stack->GetReservedMemorySize();
    return total;
}

template<class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::GetBookKeepingMemorySize() const
{
    // Locked: a thread that ends destroys its stack after taking it out of the table.
    Mutex::AutoLock lock(g_AllocatorTableLock);
    size_t total = 0;
    for (int i = 0; i < kMaxThreadCount; ++i)
        if (UnderlyingAllocator* stack = m_ThreadTempAllocators[i])
            total += stack->GetBookKeepingMemorySize();
    return total;
}

template class TLSAllocator<StackAllocator>;
