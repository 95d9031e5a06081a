#pragma once
// A cache sink that keeps the written bytes in memory in 256-byte blocks. Cloning writes every
// object of an island through one of these and reads it straight back from the same blocks, so
// the blocks are reused instead of growing one contiguous buffer per object.
#include <stddef.h>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemLabelIdentifier label);
    ~BlockMemoryCacheWriter() override;

    // Keeps exactly length / 256 + 1 blocks. False when a block could not be allocated while
    // writing: the bytes are then incomplete and must not be read back.
    bool CompleteWriting(size_t length) override;
    void LockCacheBlock(size_t index, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t index) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override;
    size_t GetFileLength() const override { return m_FileLength; }

    void ReserveBlockPointers(size_t count) { m_Blocks.reserve(count); }
    unsigned char** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    void ResizeBlocks(size_t count);

    int m_LockCount;
    MemLabelIdentifier m_Label;
    dynamic_array<unsigned char*> m_Blocks;
    size_t m_FileLength;
    // Where writes go when a block cannot be allocated, so the writer never receives a null block.
    unsigned char m_Discard[kBlockSize];
    bool m_AllocationFailed;
};
