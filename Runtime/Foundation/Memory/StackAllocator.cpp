#include "Runtime/Foundation/Memory/StackAllocator.h"

#include <string.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
inline uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    if ((alignment & (alignment - 1)) == 0)
        return (value + alignment - 1) & ~(uintptr_t)(alignment - 1);
    return (value + alignment - 1) / alignment * alignment;
}

inline size_t OverflowAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name)
    : BaseAllocator(name)
    , m_Block(nullptr)
    , m_BlockSize(0)
    , m_OverflowLabel(overflowLabel)
    , m_LastAlloc(nullptr)
    , m_CurrentShortfall(0)
    , m_PeakShortfall(0)
{
    if (blockSize != 0)
        m_Block = (char*)MemoryManager::LowLevelAllocate(blockSize);
    if (m_Block != nullptr)
        m_BlockSize = blockSize;
    m_TotalReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager()->GetAllocator(m_OverflowLabel);
}

bool StackAllocator::IsOverflowAllocation(const void* ptr) const
{
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(ptr);
}

void StackAllocator::UpdateShortFall(int64_t delta)
{
    m_CurrentShortfall += delta;
    if (m_CurrentShortfall > m_PeakShortfall)
        m_PeakShortfall = m_CurrentShortfall;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    size_t headerSpace = AlignUp(kHeaderSize, alignment);
    uintptr_t top = AlignUp((uintptr_t)Top(), alignment);
    uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;

    bool fits = m_Block != nullptr && size <= kMaxSize && size <= blockEnd && top <= blockEnd &&
                size <= blockEnd - top && AlignUp(size + headerSpace, alignment) <= blockEnd - top;
    if (!fits)
    {
        BaseAllocator* overflow = OverflowAllocator();
        if (overflow == nullptr)
            return nullptr;
        void* ptr = overflow->Allocate(size, OverflowAlignment(alignment));
        if (ptr != nullptr)
            UpdateShortFall((int64_t)overflow->GetPtrSize(ptr));
        return ptr;
    }

    char* ptr = (char*)top + headerSpace;
    Header* header = HeaderOf(ptr);
    header->previous = m_LastAlloc;
    header->sizeAndFreed = size << 1;
    m_LastAlloc = ptr;
    RegisterAllocationData(size, kHeaderSize);
    return ptr;
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;

    if (ptr == m_LastAlloc || (m_LastAlloc != nullptr && InBlock(ptr) && ptr < (void*)Top()))
    {
        if (IsFreed(ptr))
            return true; // released twice: the space is already accounted for
        RegisterDeallocationData(SizeOf(ptr), kHeaderSize);
        HeaderOf(ptr)->sizeAndFreed |= 1;
        // Reclaim this allocation and every earlier one that was released out of order.
        while (m_LastAlloc != nullptr && IsFreed(m_LastAlloc))
            m_LastAlloc = HeaderOf(m_LastAlloc)->previous;
        return true;
    }

    if (!InBlock(ptr) && IsOverflowAllocation(ptr))
    {
        BaseAllocator* overflow = OverflowAllocator();
        UpdateShortFall(-(int64_t)overflow->GetPtrSize(ptr));
        overflow->Deallocate(ptr);
        return true;
    }
    return false;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (alignment == 0)
        alignment = 1;

    bool inBlock = m_LastAlloc != nullptr && InBlock(ptr) && ptr < (void*)Top();
    if (!inBlock)
    {
        if (InBlock(ptr) || !IsOverflowAllocation(ptr))
            return nullptr; // not ours
        BaseAllocator* overflow = OverflowAllocator();
        size_t oldSize = overflow->GetPtrSize(ptr);
        void* resized = overflow->Reallocate(ptr, size, OverflowAlignment(alignment));
        if (resized != nullptr)
        {
            UpdateShortFall(-(int64_t)oldSize);
            UpdateShortFall((int64_t)overflow->GetPtrSize(resized));
        }
        return resized;
    }

    size_t oldSize = SizeOf(ptr);
    bool isLast = ptr == m_LastAlloc;
    size_t freeAbove = (size_t)(m_Block + m_BlockSize - Top());
    bool aligned = AlignUp((uintptr_t)ptr, alignment) == (uintptr_t)ptr;
    if ((isLast || size <= oldSize) && aligned && size <= kMaxSize && (!isLast || oldSize + freeAbove > size))
    {
        HeaderOf(ptr)->sizeAndFreed = (size << 1) | (HeaderOf(ptr)->sizeAndFreed & 1);
        m_TotalAllocatedBytes = m_TotalAllocatedBytes - oldSize + size;
        if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_TotalAllocatedBytes;
        return ptr;
    }

    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return moved;
}

bool StackAllocator::Contains(const void* ptr)
{
    if (ptr != nullptr && ptr == m_LastAlloc)
        return true;
    if (m_LastAlloc != nullptr && InBlock(ptr))
        return true;
    return !InBlock(ptr) && IsOverflowAllocation(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (InBlock(ptr))
        return SizeOf(ptr);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->GetPtrSize(ptr) : 0;
}

bool StackAllocator::SetBlockSize(size_t size)
{
    // Moving the block would leave every live allocation dangling.
    if (m_LastAlloc != nullptr)
        return false;
    if (size == m_BlockSize)
        return true;
    void* block = size != 0 ? MemoryManager::LowLevelReallocate(m_Block, size, m_BlockSize) : nullptr;
    if (size != 0 && block == nullptr)
        return false;
    if (size == 0)
        MemoryManager::LowLevelFree(m_Block, m_BlockSize);
    m_Block = (char*)block;
    m_BlockSize = size;
    m_TotalReservedBytes = size;
    return true;
}

void StackAllocator::ManageSize()
{
    if (m_LastAlloc != nullptr || m_CurrentShortfall != 0 || m_PeakShortfall == 0)
        return;
    size_t wanted = m_BlockSize + (size_t)m_PeakShortfall;
    size_t newSize = 1;
    while (newSize < wanted)
        newSize = newSize <= 1048576 ? newSize * 2 : newSize + 1048576;
    void* block = MemoryManager::LowLevelAllocate(newSize);
    if (block == nullptr)
        return; // keep the old block; the next frame tries again
    MemoryManager::LowLevelFree(m_Block, m_BlockSize);
    m_Block = (char*)block;
    m_BlockSize = newSize;
    m_TotalReservedBytes = newSize;
    m_CurrentShortfall = 0;
    m_PeakShortfall = 0;
}
