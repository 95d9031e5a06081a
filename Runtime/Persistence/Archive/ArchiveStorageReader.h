#pragma once
// Serves reads of an archive's uncompressed data space, decompressing blocks on demand into a
// block cache shared by every thread that reads through the reader. Reference-counted: created
// with new, it starts with one reference and the last Release deletes it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/FileSystem/FileSystemHandler.h"

class ArchiveDataSource;
class FileSystemEntry;
class IDecompressor;

class ArchiveStorageReader : public RefCounted
{
public:
    enum CacheResult
    {
        kCacheFilled = 0,
        kCacheIncomplete = 1,
        kCacheDecodeFailed = -1,
        kCacheReadFailed = -2
    };

    // Streamed blocks are decoded in windows of this many output bytes.
    static constexpr uint32_t kStreamWindowSize = 65536;

    ArchiveStorageReader();


    // Opens the archive that starts at baseOffset; the reader takes ownership of the source.
    // 0 on success, else 1 (incomplete) or -1 (invalid).
    int Initialize(ArchiveDataSource* source, uint64_t baseOffset);
    int Initialize(const FileSystemEntry& entry, uint64_t baseOffset);
    // Through the virtual file system when it runs, else straight from the local file.
    int Initialize(const char* path, uint64_t baseOffset);

    // Copies up to size bytes from offset; false when a block failed. bytesRead may be short
    // while a download has not delivered the data yet.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

    // The storage is open while the use count is above 0; the cache is freed when it drops to 0.
    bool MakeStorageUsed();
    void MakeStorageUnused();

    bool HasStreamBlocks() const;
    const ArchiveStorageHeader::Node* FindNode(const char* path) const;
    // Lists the nodes in directory order; with a prefix, the run of nodes whose paths begin with it.
    // False without an output array.
    bool Enumerate(const char* prefix, dynamic_array<FileEntryInfo>* entries, int flags) const;
    // Parses the directory from the start of the file; true (and the directory read) on success.
    bool TryReadDirectoryInfoFromFile(IFile* file);
    // Feeds freshly read leading uncompressed bytes to the directory parser.
    void TryToReadDirectoryFromBlockData(uint64_t offset, const void* data, size_t length);

    const ArchiveStorageHeader::Header& GetHeader() const { return m_Header; }
    const ArchiveStorageHeader::BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    // Stable once IsDirectoryRead() is true.
    const ArchiveStorageHeader::DirectoryInfo& GetDirectoryInfo() const { return m_DirectoryInfo; }
    bool IsDirectoryRead() const { return m_DirectoryRead.load(); }
    uint64_t GetUncompressedSize() const;
    uint32_t GetMaxBlockSizeEstimate() const { return m_MaxBlockSizeEstimate; }
    uint64_t GetDataStart() const { return m_DataStart; }
    uint64_t GetStoragePosition() const { return m_StoragePosition; }
    const char* GetPath() const;

    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix ? prefix : ""; }

    // Cache statistics for tests and diagnostics.
    size_t GetCachedBlockCount();
    int GetDecompressCount() const { return m_DecompressCount.load(); }

private:
    struct CachedBlock
    {
        int blockIndex;
        uint32_t windowStart;
        std::vector<uint8_t> data;
        std::atomic<int> users;
        std::atomic<int> busy;
        int stamp;
        void* streamState;
        int streamType;
        std::vector<uint8_t> input;
        uint32_t inputConsumed;
        uint32_t inputRead;
    };

    ~ArchiveStorageReader() override;
    ArchiveStorageReader(const ArchiveStorageReader&) = delete;
    ArchiveStorageReader& operator=(const ArchiveStorageReader&) = delete;

    int ReadArchiveHeader(uint64_t baseOffset);
    int ParseBlocksInfoFromMemory(const uint8_t* data, size_t size);
    void ComputeOffsetsAndEstimate();
    bool ReadBlock(size_t index, uint64_t offsetInBlock, uint64_t length, uint8_t* buffer, uint64_t* got);
    CachedBlock* AcquireCachedBlock(size_t index, uint64_t offsetInBlock);
    // filledElsewhere: another reader took an entry for this chunk first; look it up again.
    CachedBlock* AcquireAndPrefillUnusedBlock(size_t index, int* result, bool* filledElsewhere);
    void ReleaseCachedBlock(CachedBlock* entry);
    void ReinitCachedBlock(CachedBlock* entry, int index);
    int DecodeChunk(size_t index, std::vector<uint8_t>& input, uint8_t* out);
    bool IsBlockCached(size_t index);
    int FillChunkCachedBlock(CachedBlock* entry);
    int FillStreamCachedBlock(CachedBlock* entry);
    bool ReadFromStorage(uint64_t position, size_t size, void* buffer, size_t* bytesRead);
    uint64_t StoredBytesAvailable(uint64_t position);
    IDecompressor* GetDecompressor(int type);
    bool IsStreamedBlock(int index) const;
    void FreeCache();
    int NextStamp() { return ++m_StampCounter; }
    bool TryParseDirectory(const uint8_t* data, size_t size);

    ArchiveStorageHeader::Header m_Header;
    ArchiveStorageHeader::BlocksInfo m_BlocksInfo;
    ArchiveStorageHeader::DirectoryInfo m_DirectoryInfo;
    std::vector<uint64_t> m_UncompressedBlockOffsets;
    std::vector<uint64_t> m_CompressedBlockOffsets;
    uint32_t m_MaxBlockSizeEstimate;
    std::vector<uint8_t> m_PartialDirectory;
    std::atomic<bool> m_DirectoryRead;
    Mutex m_DirectoryMutex;
    ArchiveDataSource* m_Source;
    uint64_t m_DataStart;
    uint64_t m_StoragePosition;
    int m_UseCount;
    Mutex m_StorageMutex;
    std::string m_MountPrefix;
    bool m_SkipLzmaLength;
    std::vector<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    int m_StampCounter;
    IDecompressor* m_Decompressors[5];
    std::atomic<int> m_DecompressCount;
};
