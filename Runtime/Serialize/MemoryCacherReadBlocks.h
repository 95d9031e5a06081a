#pragma once
// The in-memory block sources and sinks: a growable byte array in 256-byte blocks, and a
// read-only view over equal-sized blocks that someone else filled.
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/CacheReaderBase.h"

enum { kMemoryCacheBlockSize = 256 };
// The memory reader hands out its bytes as one block (up to this size each), so a read never pays
// the reader's block change: the bytes are all there already.
const size_t kMemoryCacheReadBlockSize = (size_t)1 << 30;

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(unsigned char** blocks, size_t fileLength, size_t blockSize)
        : m_Blocks(blocks), m_FileLength(fileLength), m_BlockSize(blockSize)
    {
    }
    bool DirectRead(void* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t block) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("none"); }
    size_t GetFileLength() const override { return m_FileLength; }
    void* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    unsigned char** m_Blocks;
    size_t m_FileLength;
    size_t m_BlockSize;
};

class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(dynamic_array<unsigned char>& data) : m_Data(&data), m_LockCount(0) {}
    bool DirectRead(void* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kMemoryCacheReadBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    size_t GetFileLength() const override { return m_Data->size(); }
    void* GetAddressOfMemory() override { return m_Data->data(); }
    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<unsigned char>* m_Data;
    int m_LockCount;
};

class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(dynamic_array<unsigned char>& data) : m_Data(&data), m_LockCount(0) {}
    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    size_t GetFileLength() const override { return m_Data->size(); }
    int GetLockCount() const { return m_LockCount; }

private:
    dynamic_array<unsigned char>* m_Data;
    int m_LockCount;
};
