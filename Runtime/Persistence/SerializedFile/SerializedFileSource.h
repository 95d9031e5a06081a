#pragma once
// Where a serialized file's bytes come from. Opening a file by path goes through this one place,
// so the reader does not care whether the bytes come from a plain file or a mounted file system.
#include <stddef.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"

// A block reader over the file at `path` (a reader whose length is 0 when it cannot be opened):
// through the mounted file system when there is one, else straight from the disk.
CacheReaderBase* OpenSerializedFileSource(const core::string& path, size_t cacheBlockSize, size_t cacheCount);

class File;

// A file of the mounted file system read in blocks, two blocks kept in memory. While the async read
// manager runs, blocks are read on its thread and the block after the one locked is read ahead, so
// reading overlaps with parsing; without it, blocks are read in place. A file read front to back is
// asked of the manager several blocks per command, into two read-ahead windows (one parsed, the
// next one on its way), from which the blocks are then filled: each command costs the read thread a
// wake-up, which per block would cost more than reading the block.
class FileSystemCacherRead : public CacheReaderBase
{
public:
    FileSystemCacherRead(const core::string& path, size_t cacheSize);
    ~FileSystemCacherRead() override;
    FileSystemCacherRead(const FileSystemCacherRead&) = delete;
    FileSystemCacherRead& operator=(const FileSystemCacherRead&) = delete;

    bool DirectRead(void* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

    // The block a cache slot holds or is reading, (size_t)-1 when none: shows the read-ahead.
    size_t GetSlotBlock(int slot) const { return m_Blocks[slot].block; }

private:
    struct CacheBlock
    {
        dynamic_array<uint8_t> memory;
        size_t block; // (size_t)-1 when empty
        size_t validSize;
        bool locked;
        int window; // the read-ahead window its bytes come from when locked; -1: its own command
        AsyncReadCommand command;
    };
    struct ReadAheadWindow
    {
        dynamic_array<uint8_t> memory;
        size_t start;
        size_t size; // 0 when it holds nothing
        AsyncReadCommand command;
    };
    enum { kReadAheadBlocks = 8 };
    bool ReadAt(void* dst, size_t position, size_t size);
    bool LockCacheBlockInPlace(size_t block, unsigned char** begin, unsigned char** end);
    // Starts reading `block` into the slot (from a read-ahead window when `sequential`); false
    // (slot untouched) past the end of the file.
    bool RequestInto(CacheBlock& cache, size_t block, bool sequential);
    int SlotForBlock(size_t block, bool sequential);
    // Waits for the command the slot's bytes come from (its own, or its window's).
    void WaitForRead(CacheBlock& cache);
    static void WaitForCommand(AsyncReadCommand& command);
    // The slot's own command (not a window's) is still being read.
    static bool OwnReadInProgress(const CacheBlock& cache);
    // The window holding or reading [start, start + size), or -1.
    int WindowHolding(size_t start, size_t size) const;
    // Hands the read manager's thread [start, start + size) of this file to read into buffer.
    void QueueRead(AsyncReadCommand& command, void* buffer, size_t start, size_t size);
    // Waits for the window's command and unbinds the blocks that were to be filled from it.
    void DetachWindow(int index);
    // Starts reading the window's worth of bytes from `start` into window `index`; slots still
    // waiting for that window's old bytes are emptied. False when nothing was asked.
    bool StartWindow(int index, size_t start);
    // A window no slot but `asking` waits for, or -1.
    int FreeWindow(const CacheBlock* asking) const;
    void ReleaseWindows();

    File* m_File;
    size_t m_CacheSize;
    size_t m_FileSize;
    core::string m_Path;
    CacheBlock m_Blocks[2];
    int m_NextVictim;
    ReadAheadWindow m_Windows[2];
    size_t m_LastLocked; // (size_t)-1 before the first lock
};

// A block reader over bytes it owns, for files already in memory.
class SerializedFileMemorySource : public CacheReaderBase
{
public:
    SerializedFileMemorySource(const void* bytes, size_t size, const core::string& pathName,
                               size_t blockSize = 4096);
    bool DirectRead(void* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t block) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_PathName; }
    size_t GetFileLength() const override { return m_Data.size(); }
    void* GetAddressOfMemory() override { return m_Data.data(); }

private:
    dynamic_array<uint8_t> m_Data;
    core::string m_PathName;
    size_t m_BlockSize;
};
