#pragma once
// A last-in-first-out temporary heap over one block, owned by one thread. Requests that do not
// fit go to the allocator of the overflow label; the per-frame maintenance grows the block so
// that the next frames fit.
#include <stdint.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    // Answers false for a pointer that is neither in the block nor an overflow allocation.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override { ManageSize(); }

    // Resizes the block; refused (false) while allocations are live.
    bool SetBlockSize(size_t size);
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }
    int64_t GetCurrentShortfall() const { return m_CurrentShortfall; }
    int64_t GetPeakShortfall() const { return m_PeakShortfall; }
    const void* GetLastAllocation() const { return m_LastAlloc; }

private:
    // Two words before each caller pointer: the previous allocation, then the size << 1 | freed.
    struct Header
    {
        void* previous;
        size_t sizeAndFreed;
    };
    static const size_t kHeaderSize = sizeof(Header);
    static const size_t kMaxSize = ~(size_t)0 >> 1;

    static Header* HeaderOf(const void* ptr) { return (Header*)((char*)ptr - kHeaderSize); }
    static size_t SizeOf(const void* ptr) { return HeaderOf(ptr)->sizeAndFreed >> 1; }
    static bool IsFreed(const void* ptr) { return (HeaderOf(ptr)->sizeAndFreed & 1) != 0; }

    bool InBlock(const void* ptr) const
    {
        return (const char*)ptr >= m_Block && (const char*)ptr < m_Block + m_BlockSize;
    }
    char* Top() const { return m_LastAlloc ? (char*)m_LastAlloc + SizeOf(m_LastAlloc) : m_Block; }
    bool IsOverflowAllocation(const void* ptr) const;
    BaseAllocator* OverflowAllocator() const;
    void UpdateShortFall(int64_t delta);
    void ManageSize();

    char* m_Block;
    size_t m_BlockSize;
    MemLabelIdentifier m_OverflowLabel;
    void* m_LastAlloc;
    int64_t m_CurrentShortfall;
    int64_t m_PeakShortfall;
};
