#pragma once
// A file read in blocks with two blocks kept in memory. Reads go straight to the file with POSIX
// calls; a failed or short read yields a zero block and reports failure to the reader. A file read
// front to back (a level loaded whole) is fetched several blocks per call into a read-ahead window,
// from which the blocks are then served in place: one system call per window instead of one per
// block, and no copy of the file's bytes beyond the one read(2) makes.
#include "Runtime/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // The third argument exists for callers that pass a block count; two blocks are always kept.
    FileCacherRead(const core::string& path, size_t cacheSize, bool unused = false);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* dst, size_t position, size_t size) override;
    bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return m_FileSize; }

private:
    struct CacheBlock
    {
        unsigned char* memory;
        unsigned char* data; // memory, or the block's place in the read-ahead window
        size_t block; // (size_t)-1 when empty
        size_t validSize;
        bool locked;
    };
    enum { kReadAheadBlocks = 8 };
    bool ReadAt(void* dst, size_t position, size_t size);
    bool Fill(CacheBlock& cache, size_t block);
    bool FillFromReadAhead(CacheBlock& cache, size_t offset, size_t size, bool sequential);
    // Before the window is read over or given back: unlocked blocks served from it get their own
    // copy. A locked one cannot move (its holder has the pointer): the window then stays.
    void DetachFromReadAhead();
    bool LockedInReadAhead() const;
    void ReleaseReadAhead();

    size_t m_CacheSize;
    size_t m_FileSize;
    core::string m_Path;
    CacheBlock m_Blocks[2];
    int m_File;
    int m_NextVictim;
    // The read-ahead window: made on the first sequential fill and given back once the file's last
    // block was filled from it, holding the file's bytes at [m_AheadStart, m_AheadStart +
    // m_AheadSize); m_AheadSize 0 when it holds nothing.
    unsigned char* m_Ahead;
    size_t m_AheadStart;
    size_t m_AheadSize;
    size_t m_LastFilled; // (size_t)-1 before the first fill
    bool m_ReleaseAhead; // the file was read to its end while a locked block still used the window
};
