#pragma once
// Re-stores an archive that arrives as a stream of bytes (a download) while it arrives: a plain
// copy when its blocks already suit the target compression, else a new archive written block by
// block. Threaded, the work runs on its own thread and a full buffer makes the download wait.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/Compression/Compression.h"

class ArchiveStorageConverter;
class ArchiveStorageCreator;
class ArchiveStorageReader;
class ArchiveFileOutput;
class RingBufferMemoryFileData;
class ArchiveRingSource;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() {}
    // False aborts the conversion.
    virtual bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter,
                                                     ArchiveStorageReader* reader) = 0;
    virtual bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter* converter,
                                                        ArchiveStorageReader* reader) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();

    // 0 fine so far, 1 waiting for more data, -1 failed.
    int ProcessData(const void* data, size_t size);
    bool InitializeTargetArchive(const char* path, CompressionType type, uint32_t chunkSize);
    bool FinalizeTargetArchive(uint32_t* checksum);
    bool ArchiveRequiresConversion(CompressionType type) const;

    bool IsHeaderProcessed() const { return m_HeaderProcessed.load(); }
    const ArchiveStorageHeader::BlocksInfo* GetBlocksInfo() const;
    const ArchiveStorageHeader::DirectoryInfo* GetDirectoryInfo() const;
    uint64_t GetOriginalArchiveSize() const;
    uint64_t GetUncompressedArchiveSize() const;
    uint64_t GetProcessedArchiveSize() const { return m_Processed.load(); }
    float GetProgress() const;
    void SetPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }

private:
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    static void* ConversionThreadFunc(void* self);
    int ReadHeaderFromMemoryFile();
    int DecompressAndStore();
    bool AnnounceDirectory();

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_RingBuffer;
    uint64_t m_BytesFed;
    uint64_t m_SourcePosition;
    ArchiveStorageReader* m_Reader;
    ArchiveRingSource* m_ReaderSource; // owned by the reader
    uint64_t m_RequiredHeaderBytes;
    ArchiveStorageHeader::Header m_ReceivedHeader;
    std::atomic<uint64_t> m_Processed;
    std::atomic<uint64_t> m_Total;
    bool m_CopyToEnd; // copy target of an archive whose header records no size
    std::atomic<bool> m_HeaderProcessed;
    bool m_DirectoryAnnounced;
    ArchiveFileOutput* m_CopyOutput;
    ArchiveStorageCreator* m_Creator;
    std::vector<uint8_t> m_TransferBuffer;
    uint32_t m_ChunkSize;
    Thread m_Thread;
    bool m_Threaded;
    std::atomic<bool> m_Failed;
};
