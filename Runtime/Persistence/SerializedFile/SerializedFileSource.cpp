/*
 * Supplies a serialized file's bytes in fixed-size blocks that a reader locks, parses and unlocks,
 * taken from a mounted file system, a disk file or memory. For a mounted file, a lock picks one of
 * two slots, queues the following block into the other, then waits for its own bytes, which come
 * from the slot's command or are copied out of a larger read-ahead window. A command's buffer is
 * written on the read thread until the command finishes, hence the waits ahead of reuse and
 * destruction. A failed direct read fills the destination with zeros; a failed lock returns false
 * with an empty range.
 */
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"

#include <string.h>

#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Serialize/FileCacherRead.h"

CacheReaderBase* OpenSerializedFileSource(const core::string& path, size_t cacheBlockSize, size_t cacheCount)
{
    // The mounted reader has a fixed two slots, so cacheCount has no effect on it; the disk reader
    // learns only whether more than 2 were asked for.
    if (FileSystemIsMounted())
        return new FileSystemCacherRead(path, cacheBlockSize);
    return new FileCacherRead(path, cacheBlockSize, cacheCount > 2);
}

// A cacheSize of 0 becomes 7168, which also keeps the later divisions by m_CacheSize valid. If the
// file does not open, m_FileSize stays 0 and reads fail by range.
FileSystemCacherRead::FileSystemCacherRead(const core::string& path, size_t cacheSize)
    : m_File(new File()), m_CacheSize(cacheSize ? cacheSize : 7168), m_FileSize(0), m_Path(path), m_NextVictim(0),
      m_LastLocked((size_t)-1)
{
    for (CacheBlock& b : m_Blocks)
    {
        b.memory.set_memory_label(kMemFile);
        b.block = (size_t)-1;
        b.validSize = 0;
        b.locked = false;
        b.window = -1;
    }
    for (ReadAheadWindow& w : m_Windows)
    {
        w.memory.set_memory_label(kMemFile);
        w.start = 0;
        w.size = 0;
    }
    if (m_File->Open(std::string(path.c_str(), path.size()), kFilePermissionRead))
    {
        uint64_t length = m_File->GetFileLength();
        // Where size_t is 32 bits wide, a longer file is clamped to the largest size_t instead of
        // wrapping to a small length.
        m_FileSize = length > (uint64_t)(size_t)-1 ? (size_t)-1 : (size_t)length;
    }
}

FileSystemCacherRead::~FileSystemCacherRead()
{
    bool readThroughManager = false;
    for (CacheBlock& b : m_Blocks)
    {
        // The status is sampled before the wait: anything but idle means the command was handed to
        // the manager, which then has to be told to close this path. The waits come first because
        // running commands write into memory owned by the slots and windows.
        readThroughManager = readThroughManager || b.command.status.load() != AsyncReadCommand::kAsyncReadIdle;
        WaitForCommand(b.command);
    }
    for (ReadAheadWindow& w : m_Windows)
    {
        readThroughManager = readThroughManager || w.command.status.load() != AsyncReadCommand::kAsyncReadIdle;
        WaitForCommand(w.command);
    }
    if (readThroughManager)
        AsyncReadForceCloseFile(std::string(m_Path.c_str(), m_Path.size()));
    m_File->Close();
    delete m_File;
}

bool FileSystemCacherRead::ReadAt(void* dst, size_t position, size_t size)
{
    // Comparing size with the bytes left, rather than testing position + size, cannot wrap for
    // huge values.
    if (position > m_FileSize || size > m_FileSize - position || !m_File->IsValid())
        return false;
    return size == 0 || m_File->Read((uint64_t)position, dst, (uint64_t)size) == (uint64_t)size;
}

bool FileSystemCacherRead::DirectRead(void* dst, size_t position, size_t size)
{
    if (ReadAt(dst, position, size))
        return true;
    // A short read may have filled part of dst, so all of it is cleared.
    memset(dst, 0, size);
    return false;
}

void FileSystemCacherRead::WaitForCommand(AsyncReadCommand& command)
{
    if (command.status.load() == AsyncReadCommand::kAsyncReadInProgress)
        AsyncReadWaitDone(command);
}

bool FileSystemCacherRead::OwnReadInProgress(const CacheBlock& cache)
{
    return cache.window < 0 && cache.command.status.load() == AsyncReadCommand::kAsyncReadInProgress;
}

void FileSystemCacherRead::WaitForRead(CacheBlock& cache)
{
    // A slot bound to a window has no bytes in flight through its own command, so its own status
    // would say nothing about them.
    WaitForCommand(cache.window >= 0 ? m_Windows[cache.window].command : cache.command);
}

int FileSystemCacherRead::WindowHolding(size_t start, size_t size) const
{
    for (int i = 0; i < 2; ++i)
    {
        const ReadAheadWindow& w = m_Windows[i];
        // A window still being read counts as holding its range; a failed one does not. With start
        // 0 and size 32768, a request for 4096 bytes at 28672 fits exactly, while 1 byte at 32768
        // finds 0 left and is refused.
        if (w.size != 0 && w.command.status.load() != AsyncReadCommand::kAsyncReadFailed && start >= w.start &&
            start - w.start <= w.size && w.size - (start - w.start) >= size)
            return i;
    }
    return -1;
}

void FileSystemCacherRead::QueueRead(AsyncReadCommand& command, void* buffer, size_t start, size_t size)
{
    command.path.assign(m_Path.c_str(), m_Path.size());
    command.buffer = buffer;
    // Both casts are lossless because LockCacheBlock sends files longer than 0xFFFFFFFF to the
    // in-place path.
    command.size = (uint32_t)size;
    command.offset = (uint32_t)start;
    AsyncReadRequest(command);
}

void FileSystemCacherRead::DetachWindow(int index)
{
    WaitForCommand(m_Windows[index].command);
    // Blocks that were waiting for this window's bytes read their own block again when asked.
    for (CacheBlock& b : m_Blocks)
        if (b.window == index)
        {
            b.window = -1;
            b.block = (size_t)-1;
        }
}

bool FileSystemCacherRead::StartWindow(int index, size_t start)
{
    if (start >= m_FileSize)
        return false;
    ReadAheadWindow& w = m_Windows[index];
    // A queued command must be neither changed nor queued again before it is done.
    DetachWindow(index);
    const size_t window = (size_t)kReadAheadBlocks * m_CacheSize;
    // The last window is cut at the end of the file: with 7168-byte blocks a window is 57344
    // bytes, so in a 100000-byte file the second one holds 42656.
    const size_t size = m_FileSize - start < window ? m_FileSize - start : window;
    w.memory.resize_uninitialized(window);
    w.start = start;
    w.size = size;
    QueueRead(w.command, w.memory.data(), start, size);
    return true;
}

int FileSystemCacherRead::FreeWindow(const CacheBlock* asking) const
{
    int found = -1;
    for (int i = 0; i < 2; ++i)
    {
        bool awaited = false;
        // The asking slot is left out because it is about to be bound anew and no longer needs its
        // old window.
        for (const CacheBlock& b : m_Blocks)
            awaited = awaited || (&b != asking && b.window == i);
        // Of two free windows, the one further back in the file.
        if (!awaited && (found < 0 || (m_Windows[found].size != 0 &&
                                          (m_Windows[i].size == 0 || m_Windows[i].start < m_Windows[found].start))))
            found = i;
    }
    return found;
}

void FileSystemCacherRead::ReleaseWindows()
{
    for (int i = 0; i < 2; ++i)
    {
        ReadAheadWindow& w = m_Windows[i];
        DetachWindow(i);
        w.memory.clear();
        w.size = 0;
    }
}

bool FileSystemCacherRead::RequestInto(CacheBlock& cache, size_t block, bool sequential)
{
    // Rounds up so that a partial last block counts: 10000 bytes in 4096-byte blocks make 3
    // blocks, and block 2 has a validSize of 1808. Callers make sure that the slot's own command
    // is not running, since its buffer and command are reused here.
    if (block >= (m_FileSize + m_CacheSize - 1) / m_CacheSize)
        return false;
    const size_t start = block * m_CacheSize;
    const size_t size = m_FileSize - start < m_CacheSize ? m_FileSize - start : m_CacheSize;
    cache.memory.resize_uninitialized(m_CacheSize);
    cache.block = block;
    cache.validSize = size;
    cache.window = -1;
    if (sequential)
    {
        int window = WindowHolding(start, size);
        if (window < 0)
        {
            window = FreeWindow(&cache);
            if (window >= 0 && !StartWindow(window, start))
                window = -1;
        }
        if (window >= 0)
        {
            cache.window = window;
            return true;
        }
    }
    // Reached for a non-sequential block, or when no window can be had; the slot then reads its
    // single block itself.
    QueueRead(cache.command, cache.memory.data(), start, size);
    return true;
}

int FileSystemCacherRead::SlotForBlock(size_t block, bool sequential)
{
    for (int i = 0; i < 2; ++i)
        if (m_Blocks[i].block == block)
            return i;
    int slot = m_NextVictim;
    if (m_Blocks[slot].locked)
        slot = 1 - slot;
    // Only the slot's own command writes into its memory. A slot bound to a window can be taken
    // over without waiting.
    if (OwnReadInProgress(m_Blocks[slot]))
        AsyncReadWaitDone(m_Blocks[slot].command);
    // The slot not chosen is next in line, so the block used last survives one more miss.
    m_NextVictim = 1 - slot;
    if (!RequestInto(m_Blocks[slot], block, sequential))
        return -1;
    return slot;
}

bool FileSystemCacherRead::LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end)
{
    // Offsets of async commands are 32-bit; larger files are read in place.
    if (GetAsyncReadManager() == nullptr || m_FileSize > 0xFFFFFFFFu || !m_File->IsValid())
        return LockCacheBlockInPlace(block, begin, end);
    // The explicit test for no earlier lock matters: (size_t)-1 + 1 wraps to 0, and a first lock
    // of block 0 would otherwise pass as sequential and start a whole window.
    const bool sequential = m_LastLocked != (size_t)-1 && block == m_LastLocked + 1;
    const int slot = SlotForBlock(block, sequential);
    if (slot < 0)
    {
        CacheBlock& empty = m_Blocks[m_NextVictim];
        empty.locked = true;
        empty.memory.resize_uninitialized(m_CacheSize);
        memset(empty.memory.data(), 0, m_CacheSize);
        empty.block = (size_t)-1;
        empty.window = -1;
        *begin = *end = empty.memory.data();
        return false;
    }
    CacheBlock& cache = m_Blocks[slot];
    CacheBlock& other = m_Blocks[1 - slot];
    // Queued before waiting for the current block, so both reads are under way together. Past the
    // last block RequestInto refuses and leaves the slot as it was, so its result is not needed.
    if (!other.locked && !OwnReadInProgress(other) && other.block != block + 1)
        RequestInto(other, block + 1, sequential);
    bool ok;
    if (cache.window >= 0)
    {
        ReadAheadWindow& window = m_Windows[cache.window];
        WaitForCommand(window.command);
        cache.window = -1;
        ok = window.command.status.load() == AsyncReadCommand::kAsyncReadDone;
        const size_t start = block * m_CacheSize;
        if (ok)
        {
            memcpy(cache.memory.data(), window.memory.data() + (start - window.start), cache.validSize);
            const size_t windowEnd = window.start + window.size;
            if (start + cache.validSize >= m_FileSize)
                ReleaseWindows(); // read to the end: the windows are not kept while the file stays open
            else
            {
                // The next window is read while this one is parsed.
                if (WindowHolding(windowEnd, 1) < 0)
                {
                    // The window just copied from can be the only free one, when the other is
                    // awaited by a slot; it is then left alone. At the end of the file StartWindow
                    // declines.
                    const int next = FreeWindow(nullptr);
                    if (next >= 0 && &m_Windows[next] != &window)
                        StartWindow(next, windowEnd);
                }
            }
        }
        else
        {
            // Only whole, successful window reads are used: the block is asked for alone, so a
            // failing file reads exactly as it would without the windows.
            window.size = 0;
            if (!RequestInto(cache, block, false))
                cache.block = (size_t)-1;
            WaitForRead(cache);
            ok = cache.block != (size_t)-1 && cache.command.status.load() == AsyncReadCommand::kAsyncReadDone;
        }
    }
    else
    {
        WaitForRead(cache);
        ok = cache.command.status.load() == AsyncReadCommand::kAsyncReadDone;
    }
    if (!ok)
    {
        // A block that could not be read is zeros, and is read again next time.
        memset(cache.memory.data(), 0, m_CacheSize);
        // Forgetting the number keeps a later lock from taking the zeros for a cached block.
        cache.block = (size_t)-1;
    }
    m_LastLocked = block;
    cache.locked = true;
    *begin = cache.memory.data();
    *end = cache.memory.data() + (ok ? cache.validSize : 0);
    return ok;
}

bool FileSystemCacherRead::LockCacheBlockInPlace(size_t block, unsigned char** begin, unsigned char** end)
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
        // The test keeps block * m_CacheSize from overflowing. For 8192 bytes in 4096-byte blocks,
        // block 2 starts at 8192 and gets a validSize of 0, which counts as a failure.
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
    // A failed lock leaves its slot locked but without a number, so numberless slots are released
    // too; matching by number alone would keep them locked.
    for (CacheBlock& b : m_Blocks)
        if (b.locked && (b.block == block || b.block == (size_t)-1))
            b.locked = false;
}

SerializedFileMemorySource::SerializedFileMemorySource(const void* bytes, size_t size, const core::string& pathName,
                                                       size_t blockSize)
    : m_Data(kMemFile), m_PathName(pathName), m_BlockSize(blockSize ? blockSize : 4096)
{
    // The bytes are copied, so the caller's buffer is not needed afterwards; with size 0 the
    // pointer is not used.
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
    // The range points straight into m_Data, with no copy and nothing to unlock. Only the last
    // block can be short: 10000 bytes in 4096-byte blocks give block 2 the range 8192 to 10000.
    size_t first = block * m_BlockSize;
    size_t last = length - first < m_BlockSize ? length : first + m_BlockSize;
    *begin = m_Data.data() + first;
    *end = m_Data.data() + last;
    return true;
}
