#include "Runtime/Foundation/Memory/BaseAllocator.h"

#include <atomic>

namespace
{
// The first allocator constructed receives 17.
std::atomic<int> s_NextAllocatorIdentifier(16);
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(++s_NextAllocatorIdentifier)
    , m_NumAllocations(0)
    , m_TotalAllocatedBytes(0)
    , m_TotalReservedBytes(0)
    , m_PeakAllocatedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::RegisterAllocationData(size_t size, size_t overhead)
{
    m_TotalAllocatedBytes += size;
    m_BookKeepingMemoryUsage += overhead;
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
    ++m_NumAllocations;
}

void BaseAllocator::RegisterDeallocationData(size_t size, size_t overhead)
{
    m_TotalAllocatedBytes -= size;
    m_BookKeepingMemoryUsage -= overhead;
    --m_NumAllocations;
}
