#include "Runtime/Serialize/FileCacherRead.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"

FileCacherRead::FileCacherRead(const core::string& path, size_t cacheSize, bool)
    : m_CacheSize(cacheSize ? cacheSize : 7168), m_FileSize(0), m_File(-1), m_NextVictim(0), m_Ahead(nullptr),
      m_AheadStart(0), m_AheadSize(0), m_LastFilled((size_t)-1), m_ReleaseAhead(false)
{
    char resolved[PATH_MAX];
    m_Path = realpath(path.c_str(), resolved) ? core::string(resolved) : path;
    m_File = open(m_Path.c_str(), O_RDONLY);
    struct stat info;
    if (m_File >= 0 && fstat(m_File, &info) == 0 && info.st_size > 0)
    {
        unsigned long long size = (unsigned long long)info.st_size;
        m_FileSize = size > (size_t)-1 ? (size_t)-1 : (size_t)size;
    }
    for (int i = 0; i < 2; ++i)
    {
        m_Blocks[i].memory = (unsigned char*)OSTRA_MALLOC_ALIGNED(kMemFile, m_CacheSize, 16);
        m_Blocks[i].data = m_Blocks[i].memory;
        m_Blocks[i].block = (size_t)-1;
        m_Blocks[i].validSize = 0;
        m_Blocks[i].locked = false;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
        OSTRA_FREE(kMemFile, m_Blocks[i].memory);
    OSTRA_FREE(kMemFile, m_Ahead);
    if (m_File >= 0)
        close(m_File);
}

bool FileCacherRead::ReadAt(void* dst, size_t position, size_t size)
{
    unsigned char* out = (unsigned char*)dst;
    size_t done = 0;
    while (m_File >= 0 && done < size)
    {
        ssize_t got = pread(m_File, out + done, size - done, (off_t)(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    if (done == size)
        return true;
    memset(out, 0, size);
    return false;
}

bool FileCacherRead::Fill(CacheBlock& cache, size_t block)
{
    const size_t offset = block * m_CacheSize;
    cache.block = block;
    cache.data = cache.memory;
    if (offset >= m_FileSize)
    {
        cache.validSize = 0;
        return false;
    }
    size_t size = m_FileSize - offset < m_CacheSize ? m_FileSize - offset : m_CacheSize;
    cache.validSize = size;
    const bool sequential = m_LastFilled != (size_t)-1 && block == m_LastFilled + 1;
    m_LastFilled = block;
    if (FillFromReadAhead(cache, offset, size, sequential))
        return true;
    if (ReadAt(cache.memory, offset, size))
        return true;
    // Keep no stale bytes under this block number: the next lock reads the file again.
    cache.block = (size_t)-1;
    return false;
}

// Only whole, successful window reads are kept; anything else falls back to reading the one block,
// so a failing file reports exactly as it would without the window.
bool FileCacherRead::FillFromReadAhead(CacheBlock& cache, size_t offset, size_t size, bool sequential)
{
    const bool held = m_AheadSize != 0 && offset >= m_AheadStart && offset - m_AheadStart <= m_AheadSize &&
                      m_AheadSize - (offset - m_AheadStart) >= size;
    if (!held)
    {
        if (!sequential || LockedInReadAhead())
            return false;
        const size_t window = (size_t)kReadAheadBlocks * m_CacheSize;
        if (m_Ahead == nullptr)
            m_Ahead = (unsigned char*)OSTRA_MALLOC_ALIGNED(kMemFile, window, 16);
        if (m_Ahead == nullptr)
            return false;
        DetachFromReadAhead();
        m_ReleaseAhead = false;
        const size_t wanted = m_FileSize - offset < window ? m_FileSize - offset : window;
        m_AheadStart = offset;
        m_AheadSize = 0;
        if (!ReadAt(m_Ahead, offset, wanted))
            return false;
        m_AheadSize = wanted;
    }
    cache.data = m_Ahead + (offset - m_AheadStart);
    if (offset + size >= m_FileSize)
    {
        // Read to the end: the window is not kept while the file stays open.
        m_ReleaseAhead = true;
        ReleaseReadAhead();
    }
    return true;
}

void FileCacherRead::DetachFromReadAhead()
{
    for (CacheBlock& b : m_Blocks)
        if (b.data != b.memory && !b.locked)
        {
            memcpy(b.memory, b.data, b.validSize);
            b.data = b.memory;
        }
}

bool FileCacherRead::LockedInReadAhead() const
{
    for (const CacheBlock& b : m_Blocks)
        if (b.data != b.memory && b.locked)
            return true;
    return false;
}

void FileCacherRead::ReleaseReadAhead()
{
    if (!m_ReleaseAhead || LockedInReadAhead())
        return;
    DetachFromReadAhead();
    OSTRA_FREE(kMemFile, m_Ahead);
    m_Ahead = nullptr;
    m_AheadSize = 0;
    m_ReleaseAhead = false;
}

bool FileCacherRead::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    int slot = -1;
    for (int i = 0; i < 2; ++i)
        if (m_Blocks[i].block == block)
            slot = i;
    bool ok = true;
    if (slot < 0)
    {
        slot = m_NextVictim;
        if (m_Blocks[slot].locked)
            slot = 1 - slot;
        ok = Fill(m_Blocks[slot], block);
    }
    m_NextVictim = 1 - slot;
    m_Blocks[slot].locked = true;
    *begin = m_Blocks[slot].data;
    *end = m_Blocks[slot].data + m_Blocks[slot].validSize;
    return ok;
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    for (int i = 0; i < 2; ++i)
        if (m_Blocks[i].block == block)
            m_Blocks[i].locked = false;
    // A block whose read failed carries no number any more; release whichever is still held.
    if (block != (size_t)-1 && m_Blocks[0].block != block && m_Blocks[1].block != block)
        for (int i = 0; i < 2; ++i)
            if (m_Blocks[i].block == (size_t)-1)
                m_Blocks[i].locked = false;
    if (m_ReleaseAhead)
        ReleaseReadAhead();
}

bool FileCacherRead::DirectRead(void* dst, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
    {
        DebugStringToFile("m_FileSize - position < size", 0, "", __LINE__, kLogModeError);
        memset(dst, 0, size);
        return false;
    }
    return ReadAt(dst, position, size);
}
