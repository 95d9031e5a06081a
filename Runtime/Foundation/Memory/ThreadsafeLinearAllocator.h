#pragma once
// A lock-free bump allocator over a set of equal blocks, for temporaries that live at most a few
// frames. Any thread may allocate and release; the mutex is taken only to switch blocks.
#include <atomic>
#include <stdint.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// Header in front of each caller pointer, in this order: the requested size (a size_t, so that
// overflow allocations of any size keep their size); bits 0-7 block index, bit 8 overflow flag,
// bits 9-31 distance from the reserved start to the caller pointer; the validity word
// (0xD06F00D in bits 0-27, the frame index in bits 28-31).
struct ThreadsafeLinearAllocatorHeader
{
    size_t size;
    uint32_t location;
    uint32_t validity;

    static const size_t kSize;
    static size_t CalculateNeededAllocationSize(size_t size, size_t alignment);
};

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;
    void PrintAllocations(int frame) {}

    int GetBlockCount() const { return m_BlockCount.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }
    int GetLiveAllocationCount() const;

private:
    struct Block
    {
        char* memory;
        std::atomic<size_t> usedBytes;
        std::atomic<int> liveCount;
    };

    enum
    {
        kValidityMagic = 0xD06F00D,
        kReleasedMagic = 0xDCDCDCD,
        kMagicMask = 0x0FFFFFFF,
        kOverflowFlag = 1 << 8,
        kDistanceShift = 9
    };

    // Overflow allocations are linked (under the mutex) so that Contains can answer exactly for
    // them: the caller pointer is not the overflow allocator's own pointer.
    struct OverflowNode
    {
        OverflowNode* prev;
        OverflowNode* next;
        void* ptr;
        void* padding;
    };

    bool SelectFreeBlock();
    bool IsOverflowAllocation(const void* ptr);
    void* Finish(char* reservedStart, size_t size, size_t alignment, int blockIndex, bool overflow);
    static ThreadsafeLinearAllocatorHeader* HeaderOf(const void* ptr);

    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock;
    std::atomic<int> m_BlockCount;
    std::atomic<int> m_OverflowCount;
    Mutex m_Mutex;
    std::atomic<int> m_FrameIndex;
    std::atomic<int> m_FrameAllocationCount[3];
    size_t m_BlockSize;
    int m_MaxBlockCount;
    OverflowNode* m_OverflowAllocations;
};
