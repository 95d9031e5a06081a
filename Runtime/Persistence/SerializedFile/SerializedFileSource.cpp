#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"

#include <string.h>

#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Serialize/FileCacherRead.h"

CacheReaderBase* OpenSerializedFileSource(const core::string& path, size_t cacheBlockSize, size_t cacheCount)
{
    if (FileSystemIsMounted())
        return new FileSystemCacherRead(path, cacheBlockSize);
    return new FileCacherRead(path, cacheBlockSize, cacheCount > 2);
}

FileSystemCacherRead::FileSystemCacherRead(const core::string& path, size_t cacheSize)
    : m_File(new File()), m_CacheSize(cacheSize ? cacheSize : 7168), m_FileSize(0), m_Path(path), m_NextVictim(0)
{
    for (CacheBlock& b : m_Blocks)
    {
        b.memory.set_memory_label(kMemFile);
        b.block = (size_t)-1;
        b.validSize = 0;
        b.locked = false;
    }
    if (m_File->Open(std::string(path.c_str(), path.size()), kFilePermissionRead))
    {
        uint64_t length = m_File->GetFileLength();
        m_FileSize = length > (uint64_t)(size_t)-1 ? (size_t)-1 : (size_t)length;
    }
}

FileSystemCacherRead::~FileSystemCacherRead()
{
    m_File->Close();
    delete m_File;
}

bool FileSystemCacherRead::ReadAt(void* dst, size_t position, size_t size)
{
    if (position > m_FileSize || size > m_FileSize - position || !m_File->IsValid())
        return false;
    return size == 0 || m_File->Read((uint64_t)position, dst, (uint64_t)size) == (uint64_t)size;
}

bool FileSystemCacherRead::DirectRead(void* dst, size_t position, size_t size)
{
    if (ReadAt(dst, position, size))
        return true;
    memset(dst, 0, size);
    return false;
}

bool FileSystemCacherRead::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    CacheBlock* cache = nullptr;
    for (CacheBlock& b : m_Blocks)
        if (b.block == block)
            cache = &b;
    bool ok = true;
    if (!cache)
    {
        cache = &m_Blocks[m_NextVictim];
        if (cache->locked)
            cache = &m_Blocks[1 - m_NextVictim];
        else
            m_NextVictim = 1 - m_NextVictim;
        cache->memory.resize_uninitialized(m_CacheSize);
        cache->block = block;
        const size_t start = block <= m_FileSize / m_CacheSize ? block * m_CacheSize : m_FileSize;
        cache->validSize = start < m_FileSize ? (m_FileSize - start < m_CacheSize ? m_FileSize - start : m_CacheSize) : 0;
        ok = cache->validSize != 0 && ReadAt(cache->memory.data(), start, cache->validSize);
        if (!ok)
        {
            // A block that could not be read is zeros, and is read again next time.
            memset(cache->memory.data(), 0, m_CacheSize);
            cache->block = (size_t)-1;
        }
    }
    cache->locked = true;
    *begin = cache->memory.data();
    *end = cache->memory.data() + (ok ? cache->validSize : 0);
    return ok;
}

void FileSystemCacherRead::UnlockCacheBlock(size_t block)
{
    for (CacheBlock& b : m_Blocks)
        if (b.locked && (b.block == block || b.block == (size_t)-1))
            b.locked = false;
}

SerializedFileMemorySource::SerializedFileMemorySource(const void* bytes, size_t size, const core::string& pathName,
                                                       size_t blockSize)
    : m_Data(kMemFile), m_PathName(pathName), m_BlockSize(blockSize ? blockSize : 4096)
{
    if (size)
        m_Data.assign((const uint8_t*)bytes, (const uint8_t*)bytes + size);
}

bool SerializedFileMemorySource::DirectRead(void* dst, size_t position, size_t size)
{
    if (position > m_Data.size() || size > m_Data.size() - position)
    {
        memset(dst, 0, size);
        return false;
    }
    if (size)
        memcpy(dst, m_Data.data() + position, size);
    return true;
}

bool SerializedFileMemorySource::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    size_t length = m_Data.size();
    if (block >= (length + m_BlockSize - 1) / m_BlockSize)
    {
        *begin = *end = m_Data.data();
        return false;
    }
    size_t first = block * m_BlockSize;
    size_t last = length - first < m_BlockSize ? length : first + m_BlockSize;
    *begin = m_Data.data() + first;
    *end = m_Data.data() + last;
    return true;
}
