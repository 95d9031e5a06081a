/*
 * Builds an archive on disk from data handed over piece by piece, cutting it into blocks that are
 * compressed where that pays. Data waits in m_Pending, or is borrowed straight from the caller,
 * until StoreCurrentBlock turns it into fixed-size chunks or one running stream, while
 * m_BlocksInfo and m_Nodes collect what the directory will list. Calls must run Initialize,
 * BeginBlock or BeginStreamBlock, appends, Finalize. With the directory at the end, blocks go
 * straight into the target after a reserved header; with it at the start, they go to a ".tmp" file
 * first, because the directory's size is known only after the last block.
 */
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

using namespace ArchiveStorageHeader;

namespace
{
// Serves both as the read size for files added to a streamed block and as the output room given to
// one CompressStream call.
const uint32_t kCreatorStreamPieceSize = 131072;
const uint32_t kCreatorCopyPieceSize = 32768;
// Block sizes are kept in 32 bits, so this is the largest uncompressed size one block can record.
const uint64_t kMaxBlockSize = 0xFFFFFFFFu;

void LogError(const std::string& message)
{
    // The file and line logged are those of this helper, whichever method failed, so the message
    // text itself has to tell the failures apart.
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

ArchiveStorageCreator::ArchiveStorageCreator()
    : m_TotalUncompressed(0), m_TotalStored(0), m_Checksum(0), m_Level(5), m_ChunkSize(0), m_Compressor(nullptr),
      m_CompressStreamState(nullptr), m_Borrowed(nullptr), m_BorrowedSize(0), m_BlockBegun(false)
{
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    m_CurrentBlock.flags = 0;
}

ArchiveStorageCreator::~ArchiveStorageCreator()
{
    ReleaseCompressor();
}

// The stream state was made by this compressor and has to be taken down through it, so it goes
// before the compressor is deleted.
void ArchiveStorageCreator::ReleaseCompressor()
{
    if (m_Compressor != nullptr && m_CompressStreamState != nullptr)
        m_Compressor->CompressStreamDeinit(m_CompressStreamState);
    m_CompressStreamState = nullptr;
    OSTRA_DELETE(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

// The format must hold exactly one %s, which receives the archive path. Messages that need other
// arguments go through LogError.
void ArchiveStorageCreator::Error(const char* format)
{
    LogError(Format(format, m_ArchivePath.c_str()));
}

// Estimates without looking at real nodes or blocks. The extra block covers a partly filled last
// chunk: 2 nodes and 1048576 bytes in chunks of 131072 give 9 blocks, so 4144 + 1024 + 108 = 5276.
// A chunk size of 0 counts as one block and avoids a division by zero.
uint64_t ArchiveStorageCreator::GetEstimatedHeaderSize(uint64_t nodeCount, uint64_t dataSize, uint32_t chunkSize)
{
    uint64_t blocks = chunkSize ? dataSize / chunkSize + 1 : 1;
    return 2072 * nodeCount + 1024 + 12 * blocks;
}

// Clears what an earlier archive left behind, so one creator can write several in turn. The
// compressor is kept, as BeginBlockInternal decides whether it still fits. A null path is treated
// as an empty one.
bool ArchiveStorageCreator::Initialize(const char* archivePath, bool blocksInfoAtStart)
{
    m_ArchivePath = archivePath ? archivePath : "";
    m_NodeIndexByPath.clear();
    m_BlocksInfo = BlocksInfo();
    m_Nodes.clear();
    m_TotalUncompressed = 0;
    m_TotalStored = 0;
    m_Pending.clear();
    ForgetBorrowed();
    m_BlockBegun = false;
    if (blocksInfoAtStart)
        m_Header.flags &= ~(uint32_t)kArchiveBlocksInfoAtEnd;
    else
        m_Header.flags |= kArchiveBlocksInfoAtEnd;
    m_Checksum = blocksInfoAtStart ? CRCBegin() : 0;

    std::string opened = blocksInfoAtStart ? m_ArchivePath + ".tmp" : m_ArchivePath;
    if (!m_Output.Open(opened.c_str()))
    {
        LogError(Format("Unable to open archive file for writing: '%s'", opened.c_str()));
        return false;
    }
    // The header's sizes are not known yet, so its room is left blank here and Finalize seeks back
    // to fill it. Block data has to start right behind that room.
    if (!blocksInfoAtStart && (!m_Output.SetLength(GetHeaderSize(m_Header)) || !m_Output.SeekToEnd()))
    {
        Error("Unable to reserve header in the archive file: '%s'");
        return false;
    }
    return true;
}

bool ArchiveStorageCreator::BeginBlock(CompressionType type, CompressionLevel level, uint32_t chunkSize)
{
    return BeginBlockInternal(false, type, level, chunkSize);
}

bool ArchiveStorageCreator::BeginStreamBlock(CompressionType type, CompressionLevel level)
{
    // A streamed block is not cut by chunk size; this value just passes the zero check.
    // StoreCurrentBlock splits streams at kMaxBlockSize instead.
    return BeginBlockInternal(true, type, level, 0xFFFFFFFFu);
}

bool ArchiveStorageCreator::BeginBlockInternal(bool streamed, CompressionType type, CompressionLevel level,
                                               uint32_t chunkSize)
{
    // A chunk size of 0 would never fill a chunk.
    if (chunkSize == 0)
        return false;
    // What is still waiting belongs to the previous block and must be stored with its compressor,
    // level and flags, before those are replaced below.
    if (m_BlockBegun && !StoreCurrentBlock(true))
        return false;
    // A compressor of the same type is reused. A new streamed block still needs a fresh stream
    // state, while a chunked block leaves an old state untouched until the next streamed block or
    // the release.
    if (m_Compressor != nullptr)
    {
        bool typeDiffers = m_Compressor->GetType() != type;
        bool restartFailed = false;
        if (!typeDiffers && streamed && m_CompressStreamState != nullptr)
        {
            m_Compressor->CompressStreamDeinit(m_CompressStreamState);
            m_CompressStreamState = nullptr;
            restartFailed = !m_Compressor->CompressStreamInit(&m_CompressStreamState, level);
        }
        // After a failed restart the compressor stays but its state is dropped, so the
        // CompressStreamInit further down tries once more before the call fails. A different type
        // discards the compressor as well.
        if (typeDiffers || restartFailed)
        {
            if (m_CompressStreamState != nullptr)
                m_Compressor->CompressStreamDeinit(m_CompressStreamState);
            m_CompressStreamState = nullptr;
            if (typeDiffers)
                ReleaseCompressor();
        }
    }
    m_Level = level;
    m_ChunkSize = chunkSize;
    // For kCompressionNone m_Compressor stays null, which StoreChunk and StoreStream take as the
    // sign to write the bytes as they are.
    if (m_Compressor == nullptr && type != kCompressionNone)
    {
        m_Compressor = CreateCompressor(type, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_CompressStreamState == nullptr &&
        !m_Compressor->CompressStreamInit(&m_CompressStreamState, level))
        return false;
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    m_CurrentBlock.flags = (uint16_t)((streamed ? kBlockStreamed : 0) | (type & kBlockCompressionMask));
    m_BlockBegun = true;
    return true;
}

// Data may be split over calls in any way; chunk borders depend on the running total alone. With a
// chunk size of 100 and nothing waiting, 250 bytes give two stored chunks and leave 50 waiting. A
// following 60 bytes fill that chunk with 50 and leave 10.
bool ArchiveStorageCreator::AppendData(const void* data, size_t size)
{
    if (!m_BlockBegun)
    {
        Error("BeginBlock must be called before adding any data to the archive '%s'!");
        return false;
    }
    const uint8_t* bytes = (const uint8_t*)data;
    if (IsStreamed())
    {
        if (!m_Pending.empty())
        {
            LogError("Compression buffer must not be used for the streamed block!");
            return false;
        }
        // The caller's memory is used in place, without a copy, and is valid only during this
        // call, so the pointer must be forgotten before returning, on failure too.
        m_Borrowed = bytes;
        m_BorrowedSize = size;
        bool ok = StoreCurrentBlock(false);
        ForgetBorrowed();
        // Splitting an oversized block can move a remainder into m_Pending. If storing it then
        // fails, it would still be there and the next append would be refused by the check above.
        m_Pending.clear();
        return ok;
    }
    while (size > 0)
    {
        size_t take = std::min<size_t>(size, m_ChunkSize - PendingSize());
        // A whole chunk that starts on a chunk border is stored straight from the caller's memory.
        // Anything smaller is copied, since it has to outlive this call.
        if (PendingSize() == 0 && take == m_ChunkSize)
        {
            m_Borrowed = bytes;
            m_BorrowedSize = take;
        }
        else
        {
            m_Pending.insert(m_Pending.end(), bytes, bytes + take);
        }
        bytes += take;
        size -= take;
        if (PendingSize() == m_ChunkSize && !StoreChunk())
        {
            ForgetBorrowed();
            return false;
        }
        ForgetBorrowed();
    }
    return true;
}

// Stores what is waiting as one block of its own, full or not; the short last chunk of a block
// comes through here too. With nothing waiting it succeeds and records no block.
bool ArchiveStorageCreator::StoreChunk()
{
    size_t length = PendingSize();
    if (length == 0)
        return true;
    const uint8_t* chunk = PendingData();
    // The checksum runs over the uncompressed bytes, so it does not depend on compression type or
    // level.
    if (ChecksumEnabled())
        m_Checksum = CRCFeed(m_Checksum, chunk, length);
    const uint8_t* stored = chunk;
    uint32_t storedSize = (uint32_t)length;
    int type = kCompressionNone;
    if (m_Compressor != nullptr)
    {
        // The output buffer is no larger than the input, and a result that fails or does not
        // shrink is dropped. The chunk is then stored raw, so unlike in StoreStream a compressor
        // failure is no error here.
        m_CompressBuffer.resize(length);
        uint32_t produced = (uint32_t)length;
        if (m_Compressor->CompressMemory(chunk, (uint32_t)length, m_CompressBuffer.data(), produced, m_Level) &&
            produced < length)
        {
            stored = m_CompressBuffer.data();
            storedSize = produced;
            type = m_Compressor->GetType();
        }
    }
    if (!m_Output.Write(stored, storedSize))
    {
        Error("Failed to write compressed chunk to the archive '%s'!");
        return false;
    }
    // This has to wait until after the write, because stored may point into m_Pending or the
    // borrowed memory.
    m_Pending.clear();
    ForgetBorrowed();
    m_TotalUncompressed += length;
    m_TotalStored += storedSize;
    StorageBlock block;
    block.uncompressedSize = (uint32_t)length;
    block.compressedSize = storedSize;
    // The compression bits are set per chunk: one that did not shrink is marked kCompressionNone
    // even when its neighbours are compressed, and a reader must go by each block's own flags.
    block.flags = (uint16_t)((m_CurrentBlock.flags & ~kBlockCompressionMask) | type);
    m_BlocksInfo.storageBlocks.push_back(block);
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    return true;
}

// Feeds the waiting bytes to the running stream. With final set it keeps calling the compressor
// after the input is used up, until nothing more comes out, so that held-back output reaches the
// file.
bool ArchiveStorageCreator::StoreStream(bool final)
{
    const uint8_t* input = PendingData();
    size_t remaining = PendingSize();
    uint64_t consumedTotal = 0, producedTotal = 0;
    while (remaining > 0 || final)
    {
        const uint8_t* output;
        uint32_t consumed, produced;
        if (m_Compressor != nullptr)
        {
            m_CompressBuffer.resize(kCreatorStreamPieceSize);
            consumed = (uint32_t)std::min<size_t>(remaining, 0xFFFFFFFFu);
            produced = kCreatorStreamPieceSize;
            // On entry the two counts give the input available and the output room; afterwards
            // they are read as the bytes consumed and produced. Input may be taken in part, so the
            // loop advances by what was consumed.
            if (!m_Compressor->CompressStream(m_CompressStreamState, remaining ? input : nullptr, consumed,
                                              m_CompressBuffer.data(), produced, remaining == 0))
            {
                Error("Failed to compress stream when creating archive '%s'!");
                return false;
            }
            output = m_CompressBuffer.data();
        }
        else
        {
            if (remaining == 0)
                break;
            consumed = produced = (uint32_t)std::min<size_t>(remaining, 0xFFFFFFFFu);
            output = input;
        }
        if (ChecksumEnabled() && consumed > 0)
            m_Checksum = CRCFeed(m_Checksum, input, consumed);
        // This ends a final run: no input was left and the compressor had nothing more to give.
        if (produced == 0 && consumed == 0)
            break;
        if (produced > 0 && !m_Output.Write(output, produced))
        {
            Error("Failed to write compressed stream to the archive '%s'!");
            return false;
        }
        input += consumed;
        remaining -= consumed;
        consumedTotal += consumed;
        producedTotal += produced;
    }
    m_Pending.clear();
    ForgetBorrowed();
    m_TotalUncompressed += consumedTotal;
    m_TotalStored += producedTotal;
    // The sum fits in 32 bits because StoreCurrentBlock never passes on more than the block has
    // room for.
    m_CurrentBlock.uncompressedSize += (uint32_t)consumedTotal;
    m_CurrentBlock.compressedSize += (uint32_t)producedTotal;
    // A stream becomes one entry in the blocks info, added when it ends. Earlier calls only grow
    // m_CurrentBlock.
    if (final && m_CurrentBlock.uncompressedSize > 0)
    {
        m_BlocksInfo.storageBlocks.push_back(m_CurrentBlock);
        m_CurrentBlock.uncompressedSize = 0;
        m_CurrentBlock.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageCreator::StoreCurrentBlock(bool final)
{
    if (!m_BlockBegun)
    {
        Error("BeginBlock must be called before adding any data to the archive '%s'!");
        return false;
    }
    if (!IsStreamed())
        return StoreChunk();
    // A streamed block holds at most 4 GiB - 1 bytes; what does not fit opens the next block.
    while ((uint64_t)m_CurrentBlock.uncompressedSize + PendingSize() > kMaxBlockSize)
    {
        // With 4294967000 bytes already in the block and 1000 waiting, 295 fit and close it, and
        // 705 go on to the next. The rest is copied before the cut, since resizing m_Pending would
        // lose it.
        size_t fits = (size_t)(kMaxBlockSize - m_CurrentBlock.uncompressedSize);
        const uint8_t* data = PendingData();
        size_t total = PendingSize();
        std::vector<uint8_t> rest(data + fits, data + total);
        if (m_Borrowed)
            m_BorrowedSize = fits;
        else
            m_Pending.resize(fits);
        if (!StoreStream(true))
            return false;
        // StoreStream has emptied m_Pending and dropped the borrowed pointer, so from here on the
        // remainder is the waiting data, held in memory of our own.
        m_Pending.swap(rest);
    }
    return StoreStream(final);
}

// Registers a byte range of the uncompressed data under a path without storing anything. A path
// already present, or a range that overlaps another node, is refused.
bool ArchiveStorageCreator::AppendRawNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    std::string name = path ? path : "";
    if (!m_NodeIndexByPath.insert(std::make_pair(name, 0u)).second)
    {
        LogError(Format("Node '%s' already exists in the archive", name.c_str()));
        return false;
    }
    for (const Node& node : m_Nodes)
    {
        // Ranges are half open: beside a node at 100 with size 100, a new one at 200 is accepted
        // and one at 150 refused. Empty nodes may share an offset with the node that follows them.
        if (node.offset < offset + size && node.offset + node.size > offset)
        {
            LogError(Format("Node '%s' overlaps with existing node '%s' in the archive", name.c_str(),
                            node.path.c_str()));
            return false;
        }
    }
    m_NodeIndexByPath[name] = (uint32_t)m_Nodes.size();
    Node node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = name;
    m_Nodes.push_back(node);
    return true;
}

bool ArchiveStorageCreator::AppendNode(const char* path, uint32_t flags, uint64_t size)
{
    // The node is placed right behind the one added last, so nodes of 300 and 200 bytes put the
    // next at 500. The caller then has to append exactly size bytes, or later offsets no longer
    // match the data.
    uint64_t offset = m_Nodes.empty() ? 0 : m_Nodes.back().offset + m_Nodes.back().size;
    return AppendRawNode(path, flags, offset, size);
}

bool ArchiveStorageCreator::AppendData(const char* path, uint32_t flags, const void* data, size_t size)
{
    return AppendNode(path, flags, size) && AppendData(data, size);
}

// The block check and the opening of the file come before AppendNode, so a file that cannot be
// opened leaves no node behind. A directory gets an empty node and no data.
bool ArchiveStorageCreator::AppendDataFromFile(const char* sourcePath, const char* path, uint32_t flags)
{
    if (!m_BlockBegun)
    {
        Error("BeginBlock must be called before adding any data to the archive '%s'!");
        return false;
    }
    bool isDirectory = ArchivePathIsDirectory(sourcePath);
    std::unique_ptr<ArchiveDataSource> file(isDirectory ? nullptr : CreateArchiveSourceForPath(sourcePath));
    if (file && !file->Open())
    {
        LogError(Format("Failed to read data from file '%s' when adding to the archive '%s'!", sourcePath,
                        m_ArchivePath.c_str()));
        return false;
    }
    uint64_t size = isDirectory ? 0 : file->Size();
    if (!AppendNode(path, flags, size))
        return false;
    if (isDirectory)
        return true;
    uint32_t piece = IsStreamed() ? kCreatorStreamPieceSize : m_ChunkSize;
    uint64_t position = 0;
    while (position < size)
    {
        // Reads go directly into m_Pending and stop at the chunk border, and a file's tail shares
        // a chunk with what follows. With chunks of 100 and 30 bytes waiting, a file of 200 is
        // read as 70, 100 and 30.
        size_t want = (size_t)std::min<uint64_t>(size - position, piece - (IsStreamed() ? 0 : PendingSize()));
        size_t old = m_Pending.size();
        m_Pending.resize(old + want);
        size_t got = 0;
        // The node's size is already recorded, so a short read counts as a failure too. The room
        // made for it is taken back, lest unread bytes be stored as data.
        if (!file->ReadAt(position, want, m_Pending.data() + old, &got) || got != want)
        {
            LogError(Format("Failed to read data from file '%s' when adding to the archive '%s'!", sourcePath,
                            m_ArchivePath.c_str()));
            m_Pending.resize(old);
            return false;
        }
        position += got;
        if (IsStreamed() || m_Pending.size() >= m_ChunkSize)
        {
            if (!StoreCurrentBlock(false))
                return false;
        }
    }
    return true;
}

// Writes blocks info and directory as one piece at the current output position. It must run after
// the last block is stored, because it lists the blocks and uses m_TotalStored for the archive
// size.
bool ArchiveStorageCreator::StoreDirectory()
{
    ArchiveMemoryOutput serialized;
    DirectoryInfo directory;
    directory.nodes = m_Nodes;
    WriteBlocksInfo(serialized, m_BlocksInfo);
    WriteDirectoryInfo(serialized, directory);

    const uint8_t* bytes = serialized.bytes.data();
    size_t size = serialized.bytes.size();
    // Declared outside the branch because bytes may point into it until the write below.
    std::vector<uint8_t> compressed;
    bool isCompressed = false;
    if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemFile))
    {
        compressed.resize(compressor->CalculateCompressedBufferSize((uint32_t)size));
        uint32_t produced = (uint32_t)compressed.size();
        // Compression is optional here: without a compressor, or without a gain, the plain bytes
        // are written and the header flags say so.
        if (compressor->CompressMemory(bytes, (uint32_t)size, compressed.data(), produced, 5) && produced < size)
        {
            bytes = compressed.data();
            size = produced;
            isCompressed = true;
        }
        OSTRA_DELETE(compressor, kMemFile);
    }
    if (!m_Output.Write(bytes, size))
        return false;
    m_Header.compressedBlocksInfoSize = (uint32_t)size;
    m_Header.uncompressedBlocksInfoSize = (uint32_t)serialized.bytes.size();
    m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveDirectoryInBlocksInfo | (isCompressed ? 3u : 0u);
    m_Header.size = GetHeaderSize(m_Header) + m_Header.compressedBlocksInfoSize + m_TotalStored;
    return true;
}

// Flushes the last block, then writes the directory and finally the header. It fails if no block
// was ever begun, since StoreCurrentBlock refuses that.
bool ArchiveStorageCreator::Finalize(uint32_t* checksum)
{
    if (!StoreCurrentBlock(true))
    {
        Error("Unable to process final block of to archive file: '%s'");
        return false;
    }
    bool atStart = ChecksumEnabled();
    std::string temporaryPath = m_ArchivePath + ".tmp";
    if (atStart)
    {
        // Closing ends the writing of the temporary file before it is read back, and frees
        // m_Output for the real target. That target is laid out as header room, directory, then
        // the copied blocks.
        if (!m_Output.Close())
        {
            Error("Failed to close temporary archive file: '%s'");
            return false;
        }
        if (!m_Output.Open(m_ArchivePath.c_str()))
        {
            LogError(Format("Unable to open final archive file for writing: %s", m_ArchivePath.c_str()));
            return false;
        }
        if (!m_Output.SetLength(GetHeaderSize(m_Header)) || !m_Output.SeekToEnd())
        {
            Error("Unable to reserve header in the archive file: '%s'");
            return false;
        }
        m_Checksum = CRCDone(m_Checksum);
    }
    if (!StoreDirectory())
    {
        Error("Unable to write directory to archive file: '%s'");
        return false;
    }
    if (atStart)
    {
        std::unique_ptr<ArchiveDataSource> temporary(CreateArchiveSourceForPath(temporaryPath.c_str()));
        if (!temporary->Open())
        {
            Error("Unable to open temporary archive file for reading: '%s'");
            return false;
        }
        std::vector<uint8_t> piece(kCreatorCopyPieceSize);
        uint64_t copied = 0;
        for (;;)
        {
            size_t got = 0;
            // End of file, a read error and a failed write all leave the loop the same way.
            // Comparing the copied bytes with m_TotalStored afterwards tells success from failure.
            if (!temporary->ReadAt(copied, piece.size(), piece.data(), &got) || got == 0)
                break;
            if (!m_Output.Write(piece.data(), got))
                break;
            copied += got;
        }
        if (copied != m_TotalStored)
        {
            Error("Copying data failed when creating archive file: '%s'");
            return false;
        }
        temporary->Close();
        DeleteArchivePath(temporaryPath.c_str());
    }
    // The header goes last, into the room reserved at the front, because StoreDirectory has only
    // now filled in its sizes and flags.
    if (!m_Output.SeekTo(0))
    {
        Error("Unable to seek archive file: '%s'");
        return false;
    }
    if (!WriteHeader(m_Output, m_Header))
    {
        Error("Unable to write header to archive file: '%s'");
        return false;
    }
    // The sum is the same for both layouts, as they differ only in the order of directory and
    // blocks. A target of any other length is reported as failed.
    uint64_t expected = GetHeaderSize(m_Header) + m_Header.compressedBlocksInfoSize + m_TotalStored;
    uint64_t actual = m_Output.Size();
    if (actual != expected)
    {
        LogError(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", m_ArchivePath.c_str(),
                        (unsigned long long)expected, (unsigned long long)actual));
        return false;
    }
    if (!m_Output.Close())
    {
        Error("Failed to close archive file: '%s'");
        return false;
    }
    // The caller may pass null. When ChecksumEnabled() is false, CRCDone was not run and nothing
    // was fed into the value.
    if (checksum)
        *checksum = m_Checksum;
    return true;
}
