/*
 * Turns an archive that arrives piece by piece into an archive file. ProcessData appends bytes to
 * a ring buffer, and DecompressAndStore, run by the caller or by a worker thread, parses the
 * header and blocks info, tells the listener, and then either copies the raw bytes or reads them
 * decompressed and passes them to a creator. The listener's blocks info callback is the place to
 * call InitializeTargetArchive, because storing fails without a target. FinalizeTargetArchive ends
 * the input, joins the worker, does the remaining work and completes the output.
 */
#include "Runtime/Persistence/Archive/ArchiveStorageConverter.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/FileSystem/MemoryFileData.h"

using namespace ArchiveStorageHeader;

// The received bytes as the reader's storage; remembers how far the reader has fetched so the
// bytes before can be dropped.
class ArchiveRingSource : public ArchiveDataSource
{
public:
    explicit ArchiveRingSource(RingBufferMemoryFileData* ring) : m_Ring(ring), m_ReadEnd(0) { m_Ring->Retain(); }
    ~ArchiveRingSource() override { m_Ring->Release(); }
    bool Open() override { return true; }
    void Close() override {}
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override
    {
        // Bytes that have not arrived are no error: a short or empty read returns true as well,
        // and bytesRead tells how much there was.
        uint64_t got = m_Ring->Read(position, size, buffer);
        if (bytesRead)
            *bytesRead = (size_t)got;
        uint64_t end = position + got;
        uint64_t seen = m_ReadEnd.load();
        // Raises m_ReadEnd to the furthest end seen and does not lower it: after a read up to 500,
        // one up to 300 leaves 500. A failed exchange reloads seen, so the loop also stops when
        // another thread has stored a larger end.
        while (end > seen && !m_ReadEnd.compare_exchange_weak(seen, end))
        {
        }
        return true;
    }
    uint64_t Size() override { return m_Ring->Size(); }
    const char* GetPath() const override { return "<received archive>"; }
    uint64_t ReadEnd() const { return m_ReadEnd.load(); }

private:
    RingBufferMemoryFileData* m_Ring;
    std::atomic<uint64_t> m_ReadEnd;
};

namespace
{
const size_t kCopyPieceSize = 65536;
const CompressionLevel kConversionLevel = 1;
} // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_BytesFed(0), m_SourcePosition(0), m_Reader(nullptr), m_ReaderSource(nullptr),
      m_RequiredHeaderBytes(0), m_Processed(0), m_Total(0), m_CopyToEnd(false), m_HeaderProcessed(false), m_DirectoryAnnounced(false),
      m_CopyOutput(nullptr), m_Creator(nullptr), m_ChunkSize(0), m_Threaded(threaded), m_Failed(false)
{
    m_RingBuffer = OSTRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    m_RingBuffer->SetGrowable(true);
    // Blocking is for the worker alone. Without it one thread both writes and reads, and would
    // wait for itself.
    m_RingBuffer->SetBlocking(threaded);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    // Must come before the join: a worker waiting in the ring for more bytes would otherwise not
    // return.
    m_RingBuffer->SetBlocking(false);
    // Joined even when it has already finished (a failed conversion), so its stack is given back.
    m_Thread.WaitForExit(true);
    delete m_CopyOutput;
    delete m_Creator;
    if (m_Reader != nullptr)
    {
        m_Reader->MakeStorageUnused();
        m_Reader->Release();
    }
    m_RingBuffer->Release();
}

int ArchiveStorageConverter::ProcessData(const void* data, size_t size)
{
    // Pieces are placed end to end by m_BytesFed, so they have to be passed in stream order.
    if (m_RingBuffer->Write(m_BytesFed, size, data) != size)
        return -1;
    m_BytesFed += size;
    // Without a worker the result is that of the pass: 0, 1 when more bytes are needed, or
    // negative on failure. With one it is 0 until m_Failed is seen, so an error shows up on a
    // later call.
    if (!m_Threaded)
        return DecompressAndStore();
    if (m_Failed.load())
        return -1;
    if (!m_Thread.IsRunning() && !m_Thread.IsQuitSignaled())
        m_Thread.Run(&ConversionThreadFunc, this);
    return 0;
}

void* ArchiveStorageConverter::ConversionThreadFunc(void* self)
{
    ArchiveStorageConverter* converter = (ArchiveStorageConverter*)self;
    while (!converter->m_Thread.IsQuitSignaled())
    {
        int result = converter->DecompressAndStore();
        if (result < 0)
        {
            // ProcessData tests this before it looks at the thread, so later calls report the
            // failure instead of starting the worker again.
            converter->m_Failed = true;
            break;
        }
        // Nothing to do until more bytes arrive: yield rather than spin.
        if (result == 1 || converter->m_Processed.load() >= converter->m_Total.load())
            Thread::Sleep(0.001);
    }
    return nullptr;
}

int ArchiveStorageConverter::ReadHeaderFromMemoryFile()
{
    ArchiveRingSource probe(m_RingBuffer);
    // First step: parse what has arrived to learn how many bytes header and blocks info take. The
    // count is kept, so later calls skip this and just wait for that many bytes. A positive result
    // means more bytes are needed.
    if (m_RequiredHeaderBytes == 0 && probe.Size() > 12)
    {
        ArchiveInput input(probe, 0);
        Header header;
        if (ReadHeaderSignature(input, header) != 0)
            return -1;
        BlocksInfo blocks;
        int result = CanReadHeaderAndBlocksInfo(header) ? ReadHeaderAndBlocksInfo(input, header, blocks)
                                                        : ArchiveStorageHeader::ReadHeader(input, header);
        if (result != 0)
            return result;
        m_ReceivedHeader = header;
        m_RequiredHeaderBytes = GetSizeRequiredToParseHeaderAndBlocksInfo(header);
    }
    if (m_RequiredHeaderBytes == 0 || probe.Size() < m_RequiredHeaderBytes)
        return 1;

    // Enough bytes are there now, so the real reader can parse them from the start; the probe has
    // consumed nothing from the ring.
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    ArchiveRingSource* source = new ArchiveRingSource(m_RingBuffer);
    int result = reader->Initialize(source, 0);
    if (result != 0)
    {
        reader->Release();
        return result;
    }
    m_Reader = reader;
    // Borrowed for asking how far the reader has fetched; this class does not delete it.
    m_ReaderSource = source;
    m_SourcePosition = source->ReadEnd();
    m_Processed = 0;
    m_Total = reader->GetUncompressedSize();
    // Set last, because the getters test it before they use m_Reader, possibly on another thread.
    // Reader and totals must be in place by then.
    m_HeaderProcessed = true;
    return 0;
}

int ArchiveStorageConverter::DecompressAndStore()
{
    if (!m_HeaderProcessed.load())
    {
        int result = ReadHeaderFromMemoryFile();
        if (result != 0)
            return result;
        // Called in the pass that parsed the header, before any data is stored, so the listener
        // can still choose the target.
        if (!m_Listener->OnArchiveStorageBlocksInfoProcessed(this, m_Reader))
            return -1;
    }
    if (!AnnounceDirectory())
        return -1;
    if (m_CopyOutput != nullptr)
    {
        m_TransferBuffer.resize(kCopyPieceSize);
        while (m_CopyToEnd || m_Processed.load() < m_Total.load())
        {
            uint64_t processed = m_Processed.load();
            // In a copy up to the stream's end the total is unknown, so a full piece is asked for
            // and the ring decides how much comes.
            size_t want = m_CopyToEnd ? kCopyPieceSize
                                      : (size_t)std::min<uint64_t>(m_Total.load() - processed, kCopyPieceSize);
            // Taken before the read: a read that finds nothing after the last write is the end.
            const bool writeDone = m_RingBuffer->IsWriteDone();
            uint64_t got = m_RingBuffer->Read(processed, want, m_TransferBuffer.data());
            if (got == 0)
            {
                // For a stream of 70000 bytes the reads can give 65536, 4464 and then 0; once
                // writing is done, that 0 ends the copy and sets m_Total to 70000. With a known
                // total, an empty read means waiting for more.
                if (!m_CopyToEnd || !writeDone)
                    return 1;
                // The whole archive is known now.
                m_Total = processed;
                m_CopyToEnd = false;
                return 0;
            }
            if (!m_CopyOutput->Write(m_TransferBuffer.data(), (size_t)got))
                return -1;
            m_Processed = processed + got;
            m_SourcePosition = processed + got;
            // The copy does not go back, so these bytes can be dropped. That also makes room for a
            // writer waiting on a full ring.
            m_RingBuffer->ConsumeReadBytes(m_SourcePosition);
        }
        return 0;
    }
    if (m_Creator != nullptr)
    {
        m_TransferBuffer.resize(m_ChunkSize);
        while (m_Processed.load() < m_Total.load())
        {
            uint64_t processed = m_Processed.load();
            // In this branch m_Processed and m_Total count uncompressed bytes; in the copy branch
            // above they count raw archive bytes.
            uint64_t want = std::min<uint64_t>(m_Total.load() - processed, m_ChunkSize);
            uint64_t got = 0;
            if (!m_Reader->Read(processed, want, m_TransferBuffer.data(), &got))
                return -1;
            // A successful read of nothing means the needed input has not arrived yet, so the next
            // pass tries again at the same position.
            if (got == 0)
                return 1;
            if (!m_Creator->AppendData(m_TransferBuffer.data(), (size_t)got))
                return -1;
            m_Processed = processed + got;
            // Dropping is measured in received bytes. m_Processed would be wrong here, as
            // compressed input and uncompressed output advance at different rates.
            m_SourcePosition = m_ReaderSource->ReadEnd();
            m_RingBuffer->ConsumeReadBytes(m_SourcePosition);
        }
        // The directory of the old forms is known only once the leading data has been read.
        return AnnounceDirectory() ? 0 : -1;
    }
    return -1;
}

bool ArchiveStorageConverter::AnnounceDirectory()
{
    // Nothing to announce, or announced already, counts as success; false comes from the listener
    // alone. The flag is set before the call, so the listener is told once at most.
    if (m_DirectoryAnnounced || !m_Reader->IsDirectoryRead())
        return true;
    m_DirectoryAnnounced = true;
    return m_Listener->OnArchiveStorageDirectoryInfoProcessed(this, m_Reader);
}

bool ArchiveStorageConverter::ArchiveRequiresConversion(CompressionType type) const
{
    if (m_Reader == nullptr)
        return false;
    for (const StorageBlock& block : m_Reader->GetBlocksInfo().storageBlocks)
    {
        int blockType = block.flags & kBlockCompressionMask;
        // A compressed block with the streamed flag needs conversion even when its type is the one
        // asked for.
        if (blockType != kCompressionNone && (block.flags & kBlockStreamed))
            return true;
        // LZ4 and LZ4HC share one decoder, so both satisfy a request for LZ4, while a request for
        // LZ4HC accepts LZ4HC alone. One unsuitable block is enough to convert the whole archive.
        bool suits = type == kCompressionLz4 ? (blockType == kCompressionLz4 || blockType == kCompressionLz4HC)
                                             : blockType == type;
        if (!suits)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::InitializeTargetArchive(const char* path, CompressionType type, uint32_t chunkSize)
{
    if (m_Creator != nullptr)
        return false;
    if (m_CopyOutput != nullptr)
        return true;
    // The reader exists once the header has been parsed, so the listener's callback is the
    // earliest moment this can succeed.
    if (m_Reader == nullptr)
        return false;
    if (ArchiveRequiresConversion(type))
    {
        m_ChunkSize = chunkSize;
        m_Creator = new ArchiveStorageCreator();
        bool ok = m_Creator->Initialize(path, false) &&
                  (type == kCompressionNone ? m_Creator->BeginStreamBlock(kCompressionNone, kConversionLevel)
                                            : m_Creator->BeginBlock(type, kConversionLevel, chunkSize));
        // A chunk size of 0 would leave the transfer buffer empty, and no read could make
        // progress.
        if (!ok || chunkSize == 0)
        {
            delete m_Creator;
            m_Creator = nullptr;
            return false;
        }
        if (m_Threaded)
        {
            // Back-pressure: a fast download waits for the conversion instead of filling memory.
            size_t blockSize = kDefaultRingBufferBlockSize;
            // A chunk size and a block estimate of 131072 each give max(131072, 393216) * 2 =
            // 786432 bytes. The + 2 below makes up for the division rounding down and leaves some
            // room.
            uint64_t held = std::max<uint64_t>(chunkSize, 3ull * m_Reader->GetMaxBlockSizeEstimate()) * 2;
            m_RingBuffer->SetBlockSize(blockSize);
            m_RingBuffer->SetMaxAllocatedBlocksCount((size_t)(held / blockSize + 2));
            m_RingBuffer->SetGrowable(false);
        }
        return true;
    }
    m_CopyOutput = new ArchiveFileOutput();
    if (!m_CopyOutput->Open(path))
    {
        DebugStringToFile(Format("Unable to open archive file for writing: '%s'", path), 0, __FILE__, __LINE__,
                          kLogModeError);
        delete m_CopyOutput;
        m_CopyOutput = nullptr;
        return false;
    }
    // The counters switch from uncompressed to raw bytes and start at 0, so the header is copied
    // too. That works because nothing has been consumed from the ring before a target exists.
    m_Processed = 0;
    m_Total = m_ReceivedHeader.size;
    // A size of 0 is allowed when the blocks info leads (and is all the oldest raw layout has): the
    // archive then ends with the stream.
    m_CopyToEnd = m_ReceivedHeader.size == 0;
    return true;
}

bool ArchiveStorageConverter::FinalizeTargetArchive(uint32_t* checksum)
{
    if (checksum)
        *checksum = 0;
    // The order matters: the end of input is marked first so that an open-ended copy can finish,
    // then a waiting worker is let go and joined. After that this thread alone runs
    // DecompressAndStore.
    m_RingBuffer->NotifyWriteDone();
    m_RingBuffer->SetBlocking(false);
    m_Thread.WaitForExit(true);
    // A result of 1 fails here too: no more bytes will come, so the archive was cut short.
    if (m_Failed.load() || DecompressAndStore() != 0)
        return false;
    if (m_CopyOutput != nullptr)
    {
        bool closed = m_CopyOutput->Close();
        delete m_CopyOutput;
        m_CopyOutput = nullptr;
        if (!closed)
        {
            DebugStringToFile("Failed to close archive file after conversion", 0, __FILE__, __LINE__, kLogModeError);
            return false;
        }
        // A header was parsed, so a whole archive has bytes: an empty copy is never a cached bundle.
        return m_Processed.load() != 0;
    }
    if (m_Creator == nullptr)
        return true;
    if (!m_Reader->IsDirectoryRead())
        return false;
    // Offsets are taken over unchanged, because the uncompressed data was appended in order from 0
    // and each node lies at the same place in the new archive.
    for (const Node& node : m_Reader->GetDirectoryInfo().nodes)
        if (!m_Creator->AppendRawNode(node.path.c_str(), node.flags, node.offset, node.size))
            return false;
    return m_Creator->Finalize(checksum);
}

const BlocksInfo* ArchiveStorageConverter::GetBlocksInfo() const
{
    // Points into the reader, so it is valid as long as the converter lives. Null before the
    // header is parsed.
    return m_HeaderProcessed.load() ? &m_Reader->GetBlocksInfo() : nullptr;
}

const DirectoryInfo* ArchiveStorageConverter::GetDirectoryInfo() const
{
    return m_HeaderProcessed.load() && m_Reader->IsDirectoryRead() ? &m_Reader->GetDirectoryInfo() : nullptr;
}

uint64_t ArchiveStorageConverter::GetOriginalArchiveSize() const
{
    return m_HeaderProcessed.load() ? m_Reader->GetHeader().size : 0;
}

uint64_t ArchiveStorageConverter::GetUncompressedArchiveSize() const
{
    if (!m_HeaderProcessed.load())
        return 0;
    // Summed in 64 bits: archives pass 4 GiB.
    uint64_t directory = m_Reader->IsDirectoryRead() ? GetDirectoryInfoSize(m_Reader->GetDirectoryInfo()) : 0;
    return GetHeaderSize(m_Reader->GetHeader()) + 20 + 10 * (uint64_t)m_Reader->GetBlocksInfo().storageBlocks.size() +
           m_Total.load() + directory;
}

float ArchiveStorageConverter::GetProgress() const
{
    uint64_t total = m_Total.load();
    // A total of 0 also covers an open-ended copy: progress stays 0 until the end is found and
    // m_Total is set.
    if (!m_HeaderProcessed.load() || total == 0)
        return 0.0f;
    // Divided as doubles, since a float cannot hold every byte count above 16777216 exactly.
    return (float)((double)m_Processed.load() / (double)total);
}
