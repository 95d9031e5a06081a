#include "Runtime/Serialize/CacheReaderBase.h"

#include <stdint.h>
#include <string.h>

#include "Runtime/Foundation/Utilities/Log.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    DebugStringToFile("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, "", __LINE__,
                      kLogModeError);
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    DebugStringToFile("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, "", __LINE__,
                      kLogModeError);
    return nullptr;
}

bool ReadFileCache(CacheReaderBase& source, void* dst, size_t position, size_t size)
{
    if (size == 0)
        return true;
    const size_t blockSize = source.GetCacheSize();
    unsigned char* out = (unsigned char*)dst;
    bool ok = true;
    const size_t first = position / blockSize;
    const size_t last = (position + size - 1) / blockSize;
    for (size_t block = first; block <= last; ++block)
    {
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        const size_t blockStart = block * blockSize;
        const size_t from = position > blockStart ? position : blockStart;
        const size_t to = position + size < blockStart + blockSize ? position + size : blockStart + blockSize;
        if (!source.LockCacheBlock(block, &begin, &end))
            ok = false;
        const size_t valid = (size_t)(end - begin);
        // Bytes the block does not hold are missing data, never left as whatever dst had.
        for (size_t i = from; i < to; ++i)
        {
            const size_t inBlock = i - blockStart;
            out[i - position] = inBlock < valid ? begin[inBlock] : 0;
        }
        if (to - blockStart > valid)
            ok = false;
        source.UnlockCacheBlock(block);
    }
    return ok;
}

core::string GetNicePath(const CacheReaderBase& source)
{
    return source.GetPathName();
}

namespace
{
// The overlap of [p, p + size) with [b, e), as offsets from p; false when empty.
bool Overlap(uintptr_t p, size_t size, uintptr_t b, uintptr_t e, size_t& from, size_t& to)
{
    uintptr_t lo = p > b ? p : b;
    uintptr_t hi = p + size < e ? p + size : e;
    if (hi <= lo)
        return false;
    from = (size_t)(lo - p);
    to = (size_t)(hi - p);
    return true;
}
} // namespace

void memcpy_constrained_src(void* dst, const void* src, size_t size, const void* rangeBegin, const void* rangeEnd)
{
    size_t from, to;
    if (Overlap((uintptr_t)src, size, (uintptr_t)rangeBegin, (uintptr_t)rangeEnd, from, to))
        memcpy((char*)dst + from, (const char*)src + from, to - from);
}

void memcpy_constrained_dst(void* dst, const void* src, size_t size, const void* rangeBegin, const void* rangeEnd)
{
    size_t from, to;
    if (Overlap((uintptr_t)dst, size, (uintptr_t)rangeBegin, (uintptr_t)rangeEnd, from, to))
        memcpy((char*)dst + from, (const char*)src + from, to - from);
}
