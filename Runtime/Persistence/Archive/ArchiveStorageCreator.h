/*
 * Keeps the state of one archive being written in a single object that cannot be copied: the
 * output, the header, blocks info and nodes that the getters expose, and the current block with
 * its compressor. Bytes waiting to be stored are seen through PendingData and PendingSize, which
 * pick either the caller's memory or the object's own buffer, so code that stores them need not
 * know which one is in use. IsStreamed and ChecksumEnabled hold no state of their own; they read
 * the flags of the current block and of the header.
 */
#pragma once
// Writes an archive in the current layout: appended data is cut into blocks that are compressed
// one by one, nodes are recorded, and Finalize writes the blocks info with the directory and the
// header. With the blocks info at the start the block data goes to "<archive>.tmp" first.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveFileSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"
#include "Runtime/Persistence/Compression/Compression.h"

class ArchiveStorageCreator
{
public:
    ArchiveStorageCreator();
    ~ArchiveStorageCreator();

    bool Initialize(const char* archivePath, bool blocksInfoAtStart);
    bool BeginBlock(CompressionType type, CompressionLevel level, uint32_t chunkSize);
    bool BeginStreamBlock(CompressionType type, CompressionLevel level);
    bool AppendData(const void* data, size_t size);
    bool AppendRawNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    bool AppendNode(const char* path, uint32_t flags, uint64_t size);
    bool AppendData(const char* path, uint32_t flags, const void* data, size_t size);
    bool AppendDataFromFile(const char* sourcePath, const char* path, uint32_t flags);
    bool Finalize(uint32_t* checksum);

    static uint64_t GetEstimatedHeaderSize(uint64_t nodeCount, uint64_t dataSize, uint32_t chunkSize);

    // These getters return references to live members, so a caller that needs a fixed picture, or
    // one that outlives the creator, has to take a copy.
    const ArchiveStorageHeader::Header& GetHeader() const { return m_Header; }
    const ArchiveStorageHeader::BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const std::vector<ArchiveStorageHeader::Node>& GetNodes() const { return m_Nodes; }

private:
    // A copy would share the raw compressor, stream state and borrowed pointers with the original.
    ArchiveStorageCreator(const ArchiveStorageCreator&) = delete;
    ArchiveStorageCreator& operator=(const ArchiveStorageCreator&) = delete;

    bool BeginBlockInternal(bool streamed, CompressionType type, CompressionLevel level, uint32_t chunkSize);
    bool StoreChunk();
    bool StoreStream(bool final);
    bool StoreCurrentBlock(bool final);
    bool StoreDirectory();
    void ReleaseCompressor();
    bool IsStreamed() const { return (m_CurrentBlock.flags & ArchiveStorageHeader::kBlockStreamed) != 0; }
    // Follows the header flag: with kArchiveBlocksInfoAtEnd (0x80) set this is false.
    bool ChecksumEnabled() const { return !(m_Header.flags & ArchiveStorageHeader::kArchiveBlocksInfoAtEnd); }
    void Error(const char* format);

    // The borrowed pointer wins whenever it is set, even if m_Pending holds bytes. PendingSize
    // tests the same pointer, so the two describe one buffer.
    const uint8_t* PendingData() const { return m_Borrowed ? m_Borrowed : m_Pending.data(); }
    size_t PendingSize() const { return m_Borrowed ? m_BorrowedSize : m_Pending.size(); }
    // Frees nothing, as the memory is not owned; afterwards m_Pending is seen again.
    void ForgetBorrowed()
    {
        m_Borrowed = nullptr;
        m_BorrowedSize = 0;
    }

    std::string m_ArchivePath;
    ArchiveFileOutput m_Output;
    std::map<std::string, uint32_t> m_NodeIndexByPath;
    ArchiveStorageHeader::Header m_Header;
    ArchiveStorageHeader::BlocksInfo m_BlocksInfo;
    std::vector<ArchiveStorageHeader::Node> m_Nodes;
    uint64_t m_TotalUncompressed;
    uint64_t m_TotalStored;
    uint32_t m_Checksum;
    CompressionLevel m_Level;
    uint32_t m_ChunkSize;
    ICompressor* m_Compressor;
    void* m_CompressStreamState;
    std::vector<uint8_t> m_Pending;
    // Must stay valid until it is forgotten or replaced.
    const uint8_t* m_Borrowed;
    size_t m_BorrowedSize;
    std::vector<uint8_t> m_CompressBuffer;
    ArchiveStorageHeader::StorageBlock m_CurrentBlock;
    bool m_BlockBegun;
};
