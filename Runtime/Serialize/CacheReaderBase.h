#pragma once
// Block sources and sinks under CachedReader and CachedWriter. A stream touches its source or sink
// only when it leaves the block it holds; everything else runs on a raw pointer into that block.
#include <stddef.h>

#include "Runtime/Foundation/Memory/core_string.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies size bytes from position into dst, bypassing the blocks. False when the bytes could
    // not all be read; dst is then zero-filled, so a failed read never hands out stale bytes.
    virtual bool DirectRead(void* dst, size_t position, size_t size) = 0;
    // Makes a block available. False when its bytes could not be read: the block is then zeros.
    virtual bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    virtual bool CompleteWriting(size_t size) = 0;
    // No sink here writes a header; the arguments are kept for sinks that do.
    virtual bool WriteHeaderAndCloseFile(void* header, unsigned a, unsigned b) { return false; }
    virtual void LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};

// A DirectRead made of lock, copy and unlock, block by block.
bool ReadFileCache(CacheReaderBase& source, void* dst, size_t position, size_t size);
core::string GetNicePath(const CacheReaderBase& source);

// Copy only the part of [src, src + size) inside [rangeBegin, rangeEnd), to the matching place in dst.
void memcpy_constrained_src(void* dst, const void* src, size_t size, const void* rangeBegin, const void* rangeEnd);
// Copy into the part of [dst, dst + size) inside [rangeBegin, rangeEnd), from the matching place in src.
void memcpy_constrained_dst(void* dst, const void* src, size_t size, const void* rangeBegin, const void* rangeEnd);
