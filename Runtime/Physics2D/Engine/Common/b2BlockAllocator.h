#pragma once
// Small-object allocator of a world: blocks of 14 size classes cut from 16384-byte chunks. Memory goes
// back to the heap only at Clear or destruction; larger requests go to b2Alloc directly.
#include <cstdint>

constexpr int b2_chunkSize = 16 * 1024;
constexpr int b2_maxBlockSize = 640;
constexpr int b2_blockSizes = 14;
constexpr int b2_chunkArrayIncrement = 128;

struct b2Block;
struct b2Chunk;

class b2BlockAllocator
{
public:
    b2BlockAllocator();
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    void* Allocate(int32_t size);
    // The size must be the one the block was allocated with.
    void Free(void* p, int32_t size);
    void Clear();

    int32_t GetChunkCount() const { return m_chunkCount; }

    static const int32_t s_blockSizes[b2_blockSizes];
    static uint8_t s_blockSizeLookup[b2_maxBlockSize + 1];
    static bool s_blockSizeLookupInitialized;

private:
    b2Chunk* m_chunks;
    int32_t m_chunkCount;
    int32_t m_chunkSpace;
    b2Block* m_freeLists[b2_blockSizes];
};
