/*
 * Reads an archive's data as one run of decompressed bytes. Initialize opens the source, reads the
 * metadata and builds two offset tables; then Read finds the blocks that cover a range, and
 * ReadBlock copies from storage or from a cache of decoded blocks. The cache mutex guards the
 * entry list, an entry's users count keeps it from being reused, and its busy flag marks a fill
 * or, for a streamed block, sole use. A directory that is not part of the metadata is collected
 * from the leading block data or taken from a separate file. Block data that has not fully arrived
 * gives a short read, not an error.
 */
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveFileSource.h"
#include "Runtime/Persistence/Compression/Compression.h"

using namespace ArchiveStorageHeader;

namespace
{
// Decompressed sizes are outside data. LZ4 expands at most about 255 times; LZMA can do more,
// but not beyond this factor on real data. A size past the bound is refused before allocating.
const uint64_t kLz4MaxExpansion = 256;
const uint64_t kLzmaMaxExpansion = 16384;
const uint64_t kExpansionSlack = 1024 * 1024;
const uint64_t kMaxBlocksInfoSize = 256u * 1024u * 1024u;
// Leading bytes collected while looking for the directory.
const size_t kMaxPartialDirectorySize = 64u * 1024u * 1024u;

void LogArchiveError(const std::string& message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

// Types other than LZMA use the LZ4 factor. For 100 stored LZ4 bytes the limit is 100 * 256 +
// 1048576 = 1074176; the fixed part lets tiny inputs pass. The callers pass 32-bit sizes, so the
// 64-bit product cannot overflow.
bool ExpansionAllowed(int type, uint64_t compressed, uint64_t uncompressed)
{
    uint64_t factor = (type == kCompressionLzma) ? kLzmaMaxExpansion : kLz4MaxExpansion;
    return uncompressed <= compressed * factor + kExpansionSlack;
}
} // namespace

ArchiveStorageReader::ArchiveStorageReader()
    : m_MaxBlockSizeEstimate(0), m_DirectoryRead(false), m_Source(nullptr), m_DataStart(0),
      m_StoragePosition(0), m_UseCount(0), m_SkipLzmaLength(false), m_StampCounter(0), m_DecompressCount(0)
{
    // Null means not created yet; a decompressor is made when a block first needs its type.
    for (IDecompressor*& d : m_Decompressors)
        d = nullptr;
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Must come before the decompressors are deleted, because each cached stream state is released
    // through the decompressor that made it.
    FreeCache();
    for (IDecompressor*& d : m_Decompressors)
    {
        OSTRA_DELETE(d, kMemFile);
        d = nullptr;
    }
    if (m_Source != nullptr)
    {
        m_Source->Close();
        delete m_Source;
    }
}

const char* ArchiveStorageReader::GetPath() const
{
    return m_Source ? m_Source->GetPath() : "";
}

int ArchiveStorageReader::Initialize(const FileSystemEntry& entry, uint64_t baseOffset)
{
    // The new source is handed over for good: the reader closes and deletes it.
    return Initialize(new ArchiveFileSource(entry), baseOffset);
}

int ArchiveStorageReader::Initialize(const char* path, uint64_t baseOffset)
{
    if (FileSystemIsMounted())
        return Initialize(FileSystemEntry(path), baseOffset);
    return Initialize(new ArchivePosixFileSource(path), baseOffset);
}

// Takes ownership of the source even on failure, since it is stored before anything can go wrong.
// Success keeps the use that was taken, so the storage stays open. A result of 1 means more bytes
// are needed and is not logged; -1 is final.
int ArchiveStorageReader::Initialize(ArchiveDataSource* source, uint64_t baseOffset)
{
    if (m_Source != nullptr)
    {
        m_Source->Close();
        delete m_Source;
    }
    m_Source = source;
    if (m_Source == nullptr || !MakeStorageUsed())
        return -1;
    int result = ReadArchiveHeader(baseOffset);
    if (result != 0)
    {
        if (result == -1)
            LogArchiveError(Format("Unable to read header from archive file: %s", GetPath()));
        // Gives back the use taken above, so a failed call does not keep the storage open.
        MakeStorageUnused();
        return result;
    }
    // Only possible now, as the tables are built from the final block list, including a corrected
    // first block.
    ComputeOffsetsAndEstimate();
    return 0;
}

// Works on plain bytes, so the caller decompresses them first. The directory is read with the same
// input because it follows directly behind the block list. Without the directory flag
// m_DirectoryRead stays as it was, and the directory has to come from elsewhere.
int ArchiveStorageReader::ParseBlocksInfoFromMemory(const uint8_t* data, size_t size)
{
    ArchiveMemorySource memory(data, size);
    ArchiveInput input(memory);
    int result = ReadBlocksInfo(input, m_Header, m_BlocksInfo);
    if (result != 0)
        return result;
    if (m_Header.flags & kArchiveDirectoryInBlocksInfo)
    {
        result = ReadDirectoryInfo(input, m_Header, m_DirectoryInfo);
        m_DirectoryRead = (result == 0);
    }
    return result;
}

int ArchiveStorageReader::ReadArchiveHeader(uint64_t baseOffset)
{
    ArchiveInput input(*m_Source, baseOffset);
    if (ReadHeaderSignature(input, m_Header) != 0)
        return -1;

    int result;
    // The order of the tests matters: a raw archive passes both, and only this branch reads its
    // directory as well.
    if (CanReadAll(m_Header))
    {
        result = ReadAll(input, m_Header, m_BlocksInfo, m_DirectoryInfo);
        m_DirectoryRead = (result == 0);
    }
    else if (CanReadHeaderAndBlocksInfo(m_Header))
    {
        result = ReadHeaderAndBlocksInfo(input, m_Header, m_BlocksInfo);
        // The web form keeps its directory inside the compressed data, so it is found later, while
        // Read delivers the first bytes.
        m_DirectoryRead = false;
    }
    else
    {
        result = ArchiveStorageHeader::ReadHeader(input, m_Header);
        if (result != 0)
            return result;
        uint64_t offset = GetBlocksInfoOffset(m_Header);
        // The info is at the end of an archive whose size is not known yet, so the answer is
        // incomplete, not invalid.
        if (offset == ~(uint64_t)0)
            return 1;
        uint32_t storedSize = m_Header.compressedBlocksInfoSize;
        uint32_t blocksInfoSize = m_Header.uncompressedBlocksInfoSize;
        int type = m_Header.flags & kArchiveCompressionMask;
        IDecompressor* decompressor = nullptr;
        if (type != kCompressionNone)
        {
            decompressor = GetDecompressor(type);
            if (decompressor == nullptr)
                return -1;
            // Both limits are checked before the output buffer is allocated, because the size is
            // only a claim in the header.
            if (blocksInfoSize > kMaxBlocksInfoSize || !ExpansionAllowed(type, storedSize, blocksInfoSize))
                return -1;
        }
        input.Seek(baseOffset + offset);
        // Comes before the allocation, so a large stored size in a short file costs no memory.
        if (input.Remaining() < storedSize)
            return 1;
        std::vector<uint8_t> stored(storedSize);
        if (!input.Read(stored.data(), storedSize))
            return 1;
        if (decompressor != nullptr)
        {
            std::vector<uint8_t> plain(blocksInfoSize);
            uint32_t inSize = storedSize, outSize = blocksInfoSize;
            // The sizes are passed as variables that the call updates; an output shorter than
            // announced is refused even if the call itself succeeds.
            if (!decompressor->DecompressMemory(stored.data(), inSize, plain.data(), outSize) ||
                outSize != blocksInfoSize)
                return 1;
            result = ParseBlocksInfoFromMemory(plain.data(), plain.size());
        }
        else
        {
            result = ParseBlocksInfoFromMemory(stored.data(), stored.size());
        }
    }
    if (result != 0)
        return result;

    // The offset counts from the archive's start, so the base is added to get a position in the
    // source.
    m_DataStart = baseOffset + GetDataOffset(m_Header);
    m_StoragePosition = m_DataStart;

    // The classic LZMA header has 5 bytes of properties and then an 8-byte length. The web form
    // stores that length, but it is left out of the bytes given to the decompressor. A stored size
    // of 1000 becomes 992, and ReadFromStorage jumps over the gap.
    if (m_Header.signature == kSignatureWeb && !m_BlocksInfo.storageBlocks.empty() &&
        m_BlocksInfo.storageBlocks[0].compressedSize > 8)
    {
        m_SkipLzmaLength = true;
        m_BlocksInfo.storageBlocks[0].compressedSize -= 8;
    }
    return 0;
}

// Builds running sums with one entry more than there are blocks: plain sizes 100 and 50 give 0,
// 100, 150. An entry is the start of its block, and the last one is the total. Read searches the
// first table, and the second gives the place in storage.
void ArchiveStorageReader::ComputeOffsetsAndEstimate()
{
    const std::vector<StorageBlock>& blocks = m_BlocksInfo.storageBlocks;
    m_UncompressedBlockOffsets.assign(1, 0);
    m_CompressedBlockOffsets.assign(1, 0);
    m_UncompressedBlockOffsets.reserve(blocks.size() + 1);
    m_CompressedBlockOffsets.reserve(blocks.size() + 1);
    uint32_t largestChunk = 65536;
    uint32_t largestUncompressed = 65536;
    float ratio = FLT_MAX;
    for (const StorageBlock& block : blocks)
    {
        m_UncompressedBlockOffsets.push_back(m_UncompressedBlockOffsets.back() + block.uncompressedSize);
        m_CompressedBlockOffsets.push_back(m_CompressedBlockOffsets.back() + block.compressedSize);
        // Streamed blocks are read in windows, so their stored size says nothing about how large a
        // chunk gets. They still count for the ratio below.
        if (!(block.flags & kBlockStreamed))
            largestChunk = std::max(largestChunk, block.compressedSize);
        largestUncompressed = std::max(largestUncompressed, block.uncompressedSize);
        // A block that contributes no bytes says nothing about the ratio.
        if (block.uncompressedSize != 0)
            ratio = std::min(ratio, (float)block.compressedSize / (float)block.uncompressedSize);
    }
    if (blocks.empty())
    {
        m_MaxBlockSizeEstimate = 0;
        return;
    }
    // A stored size of 0 gives a ratio of 0; the largest real block is then the bound.
    double estimate = ratio > 0.0f ? (double)largestChunk / (double)ratio : -1.0;
    // The estimate divides the largest stored chunk by the lowest ratio. For one chunk of 131072
    // bytes stored in 65536 the ratio is 0.5 and the estimate 131072. A result that does not fit
    // 32 bits falls back to the largest real size.
    if (estimate < 0.0 || estimate > (double)0xFFFFFFFFu)
        m_MaxBlockSizeEstimate = largestUncompressed;
    else
        m_MaxBlockSizeEstimate = (uint32_t)estimate;
}

uint64_t ArchiveStorageReader::GetUncompressedSize() const
{
    // Before the tables are built there is no last entry to ask, so the size is 0.
    return m_UncompressedBlockOffsets.empty() ? 0 : m_UncompressedBlockOffsets.back();
}

// Only the first use opens the source; later ones just count. A successful call has to be matched
// by one MakeStorageUnused.
bool ArchiveStorageReader::MakeStorageUsed()
{
    Mutex::AutoLock lock(m_StorageMutex);
    if (m_UseCount++ == 0)
    {
        if (m_Source == nullptr || !m_Source->Open())
        {
            // Takes the count back, so that the next call tries to open again instead of believing
            // the source is open.
            --m_UseCount;
            LogArchiveError(Format("Unable to open archive file: %s", GetPath()));
            return false;
        }
    }
    return true;
}

void ArchiveStorageReader::MakeStorageUnused()
{
    Mutex::AutoLock lock(m_StorageMutex);
    // A surplus call is ignored; a negative count would keep the next first use from opening the
    // source.
    if (m_UseCount <= 0)
        return;
    if (--m_UseCount == 0)
    {
        if (m_Source != nullptr)
            m_Source->Close();
        // No reader holds an entry once the last use is gone.
        FreeCache();
    }
}

// A streamed flag on a raw block does not count, since such a block is read straight from storage.
bool ArchiveStorageReader::HasStreamBlocks() const
{
    for (const StorageBlock& block : m_BlocksInfo.storageBlocks)
        if ((block.flags & kBlockStreamed) && (block.flags & kBlockCompressionMask) != kCompressionNone)
            return true;
    return false;
}

// Compares the whole path exactly, upper and lower case included, and returns the first match. The
// pointer leads into the node list and must not be used after the reader is gone.
const Node* ArchiveStorageReader::FindNode(const char* path) const
{
    if (!IsDirectoryRead() || path == nullptr)
        return nullptr;
    for (const Node& node : m_DirectoryInfo.nodes)
        if (node.path == path)
            return &node;
    return nullptr;
}

// The index is not checked, so it must name an existing block.
bool ArchiveStorageReader::IsStreamedBlock(int index) const
{
    return (m_BlocksInfo.storageBlocks[index].flags & kBlockStreamed) != 0;
}

// Types outside 0 to 4 have no slot and give null. Creation happens under the cache mutex, so two
// threads cannot both fill a slot. Code that already holds that mutex has to use m_Decompressors
// directly.
IDecompressor* ArchiveStorageReader::GetDecompressor(int type)
{
    if (type < 0 || type > 4)
        return nullptr;
    Mutex::AutoLock lock(m_CacheMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor((CompressionType)type, kMemFile);
    return m_Decompressors[type];
}

uint64_t ArchiveStorageReader::StoredBytesAvailable(uint64_t position)
{
    uint64_t filePosition = m_DataStart + position + ((m_SkipLzmaLength && position >= 5) ? 8 : 0);
    uint64_t size = m_Source->Size();
    // A position past the end gives 0 instead of a wrapped difference.
    return size > filePosition ? size - filePosition : 0;
}

// Positions count stored bytes from the start of the block data, without the skipped length field.
// The mutex is held over both parts of a split read. A short count with a true result means that
// the source ended early.
bool ArchiveStorageReader::ReadFromStorage(uint64_t position, size_t size, void* buffer, size_t* bytesRead)
{
    Mutex::AutoLock lock(m_StorageMutex);
    size_t total = 0;
    bool ok = true;
    // The first 5 bytes lie before the gap and need a read of their own. For 10 bytes at position
    // 3, 2 come from file bytes 3 and 4 of the data, and the other 8 from bytes 13 to 20.
    if (m_SkipLzmaLength && position < 5 && size > 0)
    {
        size_t head = (size_t)std::min<uint64_t>(5 - position, size);
        size_t got = 0;
        ok = m_Source->ReadAt(m_DataStart + position, head, buffer, &got);
        total += got;
        position += got;
        // Going on after a short head would place later bytes directly behind it and hide the
        // hole.
        if (!ok || got < head)
        {
            m_StoragePosition += total;
            *bytesRead = total;
            return ok;
        }
    }
    if (ok && total < size)
    {
        uint64_t filePosition = m_DataStart + position + (m_SkipLzmaLength ? 8 : 0);
        size_t got = 0;
        ok = m_Source->ReadAt(filePosition, size - total, (uint8_t*)buffer + total, &got);
        total += got;
    }
    m_StoragePosition += total;
    *bytesRead = total;
    return ok;
}

// Maps a range of plain bytes to blocks and fills the buffer from them in order. A range that goes
// past the end is cut, and *bytesRead tells how much arrived. A failure leaves *bytesRead at 0,
// although the buffer may already be partly written.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    size_t blockCount = m_BlocksInfo.storageBlocks.size();
    if (blockCount == 0 || m_UncompressedBlockOffsets.size() != blockCount + 1)
        return false;
    // Also guarantees that the search below finds a larger entry, so the index names an existing
    // block.
    if (offset >= m_UncompressedBlockOffsets.back())
        return false;
    // Finds the first start beyond the offset and steps back one. With starts 0, 100, 150, offset
    // 100 lands on 150 and gives block 1. Blocks of length 0 repeat a start and are passed over.
    size_t index = (size_t)(std::upper_bound(m_UncompressedBlockOffsets.begin(), m_UncompressedBlockOffsets.end(),
                                             offset) -
                            m_UncompressedBlockOffsets.begin()) -
                   1;
    uint8_t* out = (uint8_t*)buffer;
    uint64_t copied = 0;
    uint64_t offsetInBlock = offset - m_UncompressedBlockOffsets[index];
    for (; index < blockCount && copied < size; ++index)
    {
        uint64_t rest = m_BlocksInfo.storageBlocks[index].uncompressedSize - offsetInBlock;
        uint64_t want = std::min(size - copied, rest);
        uint64_t got = 0;
        if (want > 0)
        {
            if (!ReadBlock(index, offsetInBlock, want, out + copied, &got))
                return false;
            if (got == 0)
                break;
            copied += got;
            // A short block ends the read: bytes of the next block must not follow a gap.
            if (got < want)
                break;
        }
        // Only the first block is entered in the middle; the following ones are read from their
        // start.
        offsetInBlock = 0;
    }
    // Lets ordinary reads find the directory as a side effect, since the bytes are already
    // decompressed here.
    if (!IsDirectoryRead() && copied > 0)
        TryToReadDirectoryFromBlockData(offset, buffer, (size_t)copied);
    if (bytesRead)
        *bytesRead = copied;
    return true;
}

bool ArchiveStorageReader::ReadBlock(size_t index, uint64_t offsetInBlock, uint64_t length, uint8_t* buffer,
                                     uint64_t* got)
{
    *got = 0;
    const StorageBlock& block = m_BlocksInfo.storageBlocks[index];
    if ((block.flags & kBlockCompressionMask) == kCompressionNone)
    {
        // Raw blocks bypass the cache; a stored size below the block's length ends the data.
        if (offsetInBlock >= block.compressedSize)
            return true;
        // A raw block's stored size is the real limit. With 80 stored bytes, a read of 50 at
        // offset 60 is cut to 20.
        uint64_t n = std::min<uint64_t>(length, block.compressedSize - offsetInBlock);
        size_t read = 0;
        bool ok = ReadFromStorage(m_CompressedBlockOffsets[index] + offsetInBlock, (size_t)n, buffer, &read);
        *got = read;
        return ok;
    }

    bool streamed = IsStreamedBlock((int)index);
    int result = 0;
    // Every read of a compressed block, whole-block reads included, goes through the cache: readers
    // of one block at the same time then wait for the one decode instead of each decoding it.
    CachedBlock* entry = nullptr;
    for (;;)
    {
        // Either the lookup delivers an entry, or this thread fills one. If another thread turns
        // out to be filling the same chunk, the loop goes back to the lookup, which waits for that
        // fill.
        entry = AcquireCachedBlock(index, offsetInBlock);
        if (entry != nullptr)
            break;
        bool filledElsewhere = false;
        entry = AcquireAndPrefillUnusedBlock(index, &result, &filledElsewhere);
        if (!filledElsewhere)
            break;
    }
    // No entry could be filled. For 0 and 1 this counts as success with *got still 0, which Read
    // takes as the end of what is available; a negative result is an error.
    if (entry == nullptr)
        return result == 0 || result == 1;

    uint64_t copied = 0;
    // Copies what the entry's window covers. A chunk's window is the whole block, so one copy is
    // enough; a stream's window is moved forward until the range is done.
    while (copied < length)
    {
        uint64_t position = offsetInBlock + copied;
        uint64_t windowEnd = (uint64_t)entry->windowStart + entry->data.size();
        if (position >= entry->windowStart && position < windowEnd)
        {
            uint64_t n = std::min(length - copied, windowEnd - position);
            memcpy(buffer + copied, entry->data.data() + (position - entry->windowStart), (size_t)n);
            copied += n;
            continue;
        }
        // A chunk is decoded in one piece, so a position outside its window cannot be reached by
        // another fill.
        if (!streamed)
            break;
        result = FillStreamCachedBlock(entry);
        if (result != 0)
            break;
    }
    ReleaseCachedBlock(entry);
    *got = copied;
    // Incomplete input still returns true together with the bytes copied so far.
    return result >= 0;
}

// Looks for an entry that can serve the block at this offset and returns it held, or null. Chunks
// may be shared by several readers; a stream entry serves one reader at a time because reading
// moves its window. A held entry must go through ReleaseCachedBlock.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(size_t index, uint64_t offsetInBlock)
{
    bool streamed = IsStreamedBlock((int)index);
    m_CacheMutex.Lock();
    for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
    {
        CachedBlock* entry = m_CachedBlocks[i];
        if (entry->blockIndex != (int)index)
            continue;
        if (!streamed)
        {
            // Counted while the mutex is held, so that no other thread can pick the entry for a
            // new block during the wait.
            entry->users.fetch_add(1);
            m_CacheMutex.Unlock();
            // The mutex must be free here: the filling thread takes it in GetDecompressor, and
            // again if the fill fails, so waiting with it locked would block both.
            while (entry->busy.load() != 0)
                Thread::Sleep(0.01);
            m_CacheMutex.Lock();
            // A failed fill sets the index to -1 before it clears busy. The caller then makes its
            // own attempt.
            if (entry->blockIndex != (int)index)
            {
                entry->users.fetch_sub(1);
                m_CacheMutex.Unlock();
                return nullptr;
            }
            entry->stamp = NextStamp();
            m_CacheMutex.Unlock();
            return entry;
        }
        int expected = 0;
        // Another reader is using this stream entry, so the search goes on; several entries may
        // hold windows of the same block.
        if (!entry->busy.compare_exchange_strong(expected, 1))
            continue;
        uint64_t windowEnd = (uint64_t)entry->windowStart + entry->data.size();
        // The window's end is included because the next fill starts exactly there. A window of
        // 1000 bytes from 1000 serves offsets 1000 to 2000; 999 would need decoding backwards, and
        // 2001 counts as a miss too.
        if (offsetInBlock >= entry->windowStart && offsetInBlock <= windowEnd)
        {
            entry->users.fetch_add(1);
            entry->stamp = NextStamp();
            m_CacheMutex.Unlock();
            return entry;
        }
        // Claimed only to look at the window; given back since it does not fit.
        entry->busy.store(0);
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Takes the idle entry that was used longest ago, or a new one, and fills it. The entry is bound
// to the block under the mutex, but the decoding runs outside it, so other blocks can be looked up
// meanwhile. On null, *result says why, unless *filledElsewhere asks for another lookup.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireAndPrefillUnusedBlock(size_t index, int* result,
                                                                                    bool* filledElsewhere)
{
    CachedBlock* picked = nullptr;
    const bool streamedBlock = IsStreamedBlock((int)index);
    *filledElsewhere = false;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // Another reader may have taken an entry for this chunk since our lookup missed: join its
        // fill through the lookup again instead of decoding the chunk a second time.
        if (!streamedBlock)
        {
            for (CachedBlock* entry : m_CachedBlocks)
            {
                if (entry->blockIndex == (int)index)
                {
                    *filledElsewhere = true;
                    *result = 0;
                    return nullptr;
                }
            }
        }
        for (CachedBlock* entry : m_CachedBlocks)
        {
            // An entry with users is being read or waited for, and its data must not change.
            if (entry->users.load() != 0)
                continue;
            int expected = 0;
            if (!entry->busy.compare_exchange_strong(expected, 1))
                continue;
            // The lowest stamp is the oldest use. The best candidate so far stays claimed through
            // busy, and a candidate that loses is released at once.
            if (picked == nullptr || entry->stamp < picked->stamp)
            {
                if (picked != nullptr)
                    picked->busy.store(0);
                picked = entry;
            }
            else
            {
                entry->busy.store(0);
            }
        }
        // Reached when no entry is idle, so the list grows with the number of entries in use at
        // the same time, not with the number of blocks read.
        if (picked == nullptr)
        {
            picked = new CachedBlock();
            picked->blockIndex = -1;
            picked->windowStart = 0;
            picked->users.store(0);
            picked->busy.store(1);
            picked->stamp = NextStamp();
            picked->streamState = nullptr;
            picked->streamType = -1;
            picked->inputConsumed = 0;
            picked->inputRead = 0;
            if (m_CachedBlocks.size() == m_CachedBlocks.capacity())
                m_CachedBlocks.reserve(m_CachedBlocks.empty() ? 1 : m_CachedBlocks.size() * 2);
            m_CachedBlocks.push_back(picked);
        }
        // From here on others can find the entry by its index. It is still busy, so readers of the
        // same chunk wait until the data is there.
        ReinitCachedBlock(picked, (int)index);
        picked->users.store(1);
    }

    bool streamed = IsStreamedBlock((int)index);
    *result = streamed ? FillStreamCachedBlock(picked) : FillChunkCachedBlock(picked);
    // A partly filled stream window is useful, as its decoder can go on later. An incomplete chunk
    // is dropped, because it is decoded only as a whole.
    if (*result >= 0 && (streamed || *result != kCacheIncomplete))
    {
        // Lets the waiting readers in. A stream entry stays busy until it is released.
        if (!streamed)
            picked->busy.store(0);
        return picked;
    }
    Mutex::AutoLock lock(m_CacheMutex);
    // The index is cleared before busy, so that a waiting reader wakes up to -1 and not to a block
    // without data.
    ReinitCachedBlock(picked, -1);
    // Subtracts instead of storing 0, since waiting readers have added themselves to the count.
    picked->users.fetch_sub(1);
    picked->busy.store(0);
    return nullptr;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    // Worked out before the count drops: after that, another thread may bind the entry to a
    // different block.
    bool streamed = entry->blockIndex >= 0 && IsStreamedBlock(entry->blockIndex);
    entry->users.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
}

// Binds an entry to a block, or to none with -1, and empties it. The caller must have sole use of
// the entry.
void ArchiveStorageReader::ReinitCachedBlock(CachedBlock* entry, int index)
{
    int newType = index >= 0 ? (m_BlocksInfo.storageBlocks[index].flags & kBlockCompressionMask) : -1;
    bool newStreamed = index >= 0 && IsStreamedBlock(index);
    // A stream state is tied to its compression type, so it is released when the next block is no
    // stream or has another type. Otherwise it is kept and passed to DecompressStreamInit again.
    if (entry->streamState != nullptr && (!newStreamed || newType != entry->streamType))
    {
        IDecompressor* old = (entry->streamType >= 0 && entry->streamType <= 4) ? m_Decompressors[entry->streamType]
                                                                                 : nullptr;
        if (old != nullptr)
            old->DecompressStreamDeinit(entry->streamState);
        entry->streamState = nullptr;
        entry->streamType = -1;
    }
    entry->blockIndex = index;
    entry->windowStart = 0;
    entry->data.clear();
    if (newStreamed && newType != kCompressionNone && newType <= 4)
    {
        IDecompressor* decompressor = m_Decompressors[newType];
        if (decompressor == nullptr)
        {
            // Created under the cache mutex, which is held here.
            decompressor = m_Decompressors[newType] = CreateDecompressor((CompressionType)newType, kMemFile);
        }
        if (decompressor != nullptr && decompressor->DecompressStreamInit(&entry->streamState))
            entry->streamType = newType;
    }
    entry->input.clear();
    entry->inputConsumed = 0;
    entry->inputRead = 0;
    entry->stamp = NextStamp();
}

// Reads and decodes one whole chunk into out, which must have room for the block's uncompressed
// size. The checks that need no data come first, so a block that cannot be decoded is refused
// before anything is read.
int ArchiveStorageReader::DecodeChunk(size_t index, std::vector<uint8_t>& input, uint8_t* out)
{
    const StorageBlock& block = m_BlocksInfo.storageBlocks[index];
    int type = block.flags & kBlockCompressionMask;
    IDecompressor* decompressor = GetDecompressor(type);
    if (type != kCompressionNone && decompressor == nullptr)
        return kCacheDecodeFailed;
    uint64_t storedPosition = m_CompressedBlockOffsets[index];
    // Equal sizes mean that the chunk was stored as it is, even if its type names a compressor:
    // 131072 stored bytes for 131072 plain ones are read straight into out.
    bool compressed = decompressor != nullptr && block.compressedSize != block.uncompressedSize;
    if (compressed && !ExpansionAllowed(type, block.compressedSize, block.uncompressedSize))
        return kCacheDecodeFailed;
    // Without a decompressor the bytes can only be copied, and then both sizes have to agree.
    if (!compressed && block.compressedSize != block.uncompressedSize)
        return kCacheDecodeFailed;
    // Nothing is allocated for bytes that have not arrived.
    if (StoredBytesAvailable(storedPosition) < block.compressedSize)
        return kCacheIncomplete;

    size_t read = 0;
    if (!compressed)
    {
        if (!ReadFromStorage(storedPosition, block.compressedSize, out, &read))
            return kCacheReadFailed;
        return read < block.compressedSize ? kCacheIncomplete : kCacheFilled;
    }
    input.resize(block.compressedSize);
    if (!ReadFromStorage(storedPosition, block.compressedSize, input.data(), &read))
        return kCacheReadFailed;
    if (read < block.compressedSize)
        return kCacheIncomplete;
    uint32_t inSize = block.compressedSize, outSize = block.uncompressedSize;
    // Counts attempts, so a decode that fails is included; plain copies are not.
    m_DecompressCount.fetch_add(1);
    if (!decompressor->DecompressMemory(input.data(), inSize, out, outSize) || outSize != block.uncompressedSize)
        return kCacheDecodeFailed;
    return kCacheFilled;
}

int ArchiveStorageReader::FillChunkCachedBlock(CachedBlock* entry)
{
    const StorageBlock& block = m_BlocksInfo.storageBlocks[entry->blockIndex];
    int type = block.flags & kBlockCompressionMask;
    if (type != kCompressionNone && GetDecompressor(type) == nullptr)
        return kCacheDecodeFailed;
    // DecodeChunk makes these checks too, but here they have to come before the resize below,
    // which allocates the full plain size.
    if (StoredBytesAvailable(m_CompressedBlockOffsets[entry->blockIndex]) < block.compressedSize)
        return kCacheIncomplete;
    if (!ExpansionAllowed(type, block.compressedSize, block.uncompressedSize))
        return kCacheDecodeFailed;
    entry->data.resize(block.uncompressedSize);
    int result = DecodeChunk(entry->blockIndex, entry->input, entry->data.data());
    // The entry stays in the cache, so the stored bytes are given back now. Swapping with an empty
    // vector releases the memory, which clear would keep.
    std::vector<uint8_t>().swap(entry->input);
    entry->windowStart = 0;
    return result;
}

// Also true while the block is still being filled, because the index is set before the decoding
// starts.
bool ArchiveStorageReader::IsBlockCached(size_t index)
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (CachedBlock* entry : m_CachedBlocks)
        if (entry->blockIndex == (int)index)
            return true;
    return false;
}

// Moves the window to the next part of the block and decodes it. Decoder state and unused input
// stay in the entry, so each call goes on where the last one stopped. The caller must hold the
// entry as its sole user.
int ArchiveStorageReader::FillStreamCachedBlock(CachedBlock* entry)
{
    const StorageBlock& block = m_BlocksInfo.storageBlocks[entry->blockIndex];
    int type = block.flags & kBlockCompressionMask;
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr || entry->streamState == nullptr)
        return kCacheDecodeFailed;

    // The new window begins where the old one ended, and its length is limited by what the block
    // has left: with 1000 plain bytes and a start of 700, at most 300.
    entry->windowStart += (uint32_t)entry->data.size();
    uint32_t target = std::min<uint32_t>(block.uncompressedSize - entry->windowStart, kStreamWindowSize);
    entry->data.resize(target);
    uint64_t storedPosition = m_CompressedBlockOffsets[entry->blockIndex];
    uint32_t produced = 0;
    int result = kCacheFilled;
    while (produced < target)
    {
        // Stored bytes are fetched only when the last portion is used up, so unread input is not
        // overwritten.
        if (entry->inputConsumed >= entry->input.size() && entry->inputRead < block.compressedSize)
        {
            uint32_t want = std::min<uint32_t>(block.compressedSize - entry->inputRead, kStreamWindowSize);
            entry->input.resize(want);
            size_t got = 0;
            if (!ReadFromStorage(storedPosition + entry->inputRead, want, entry->input.data(), &got))
            {
                // inputRead is left alone, so a later call asks for the same bytes again.
                entry->input.clear();
                entry->inputConsumed = 0;
                result = kCacheReadFailed;
                break;
            }
            // Keeps only what arrived. As inputRead grows by the same amount, the next fetch
            // continues right behind it.
            entry->input.resize(got);
            entry->inputConsumed = 0;
            entry->inputRead += (uint32_t)got;
        }
        uint32_t available = (uint32_t)entry->input.size() - entry->inputConsumed;
        uint32_t room = target - produced;
        // True once the last stored byte has been fetched and this window reaches the block's end.
        // Both are needed: input may run out while several windows of output are still to come.
        bool final = entry->inputRead == block.compressedSize &&
                     (uint64_t)entry->windowStart + target == block.uncompressedSize;
        // The rest of the input has not arrived yet. In a final call, empty input is allowed,
        // because the decoder may still hold output.
        if (available == 0 && !final)
        {
            result = kCacheIncomplete;
            break;
        }
        const uint8_t* in = available ? entry->input.data() + entry->inputConsumed : nullptr;
        // On return, available and room hold the bytes consumed and produced, and are added up
        // below.
        if (!decompressor->DecompressStream(entry->streamState, in, available, entry->data.data() + produced, room,
                                            final))
        {
            result = kCacheDecodeFailed;
            break;
        }
        // No byte went in and none came out, so another turn would change nothing and the loop
        // would not end.
        if (available == 0 && room == 0)
        {
            result = kCacheIncomplete;
            break;
        }
        entry->inputConsumed += available;
        produced += room;
    }
    // Cuts the window to real bytes. If 40 of 100 were produced from a start of 200, readers see
    // 200 to 239 and the next call starts at 240.
    entry->data.resize(produced);
    return result;
}

// Takes no lock and frees entries without looking at their users, so it may run only when no
// reader holds one.
void ArchiveStorageReader::FreeCache()
{
    for (CachedBlock* entry : m_CachedBlocks)
    {
        // Unbinding releases the stream state, which deleting the entry would not do through its
        // decompressor.
        ReinitCachedBlock(entry, -1);
        delete entry;
    }
    std::vector<CachedBlock*>().swap(m_CachedBlocks);
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Parses into a local directory, so a failed attempt leaves the reader's own nodes as they were.
// Bytes behind the directory are ignored.
bool ArchiveStorageReader::TryParseDirectory(const uint8_t* data, size_t size)
{
    ArchiveMemorySource memory(data, size);
    ArchiveInput input(memory);
    DirectoryInfo directory;
    if (ReadDirectoryInfo(input, m_Header, directory) != 0)
        return false;
    m_DirectoryInfo.nodes.swap(directory.nodes);
    return true;
}

// The directory stands at the very beginning of the plain data, but reads may come in small or
// overlapping pieces. They are joined in m_PartialDirectory, and parsing is tried again after each
// read until it succeeds.
void ArchiveStorageReader::TryToReadDirectoryFromBlockData(uint64_t offset, const void* data, size_t length)
{
    Mutex::AutoLock lock(m_DirectoryMutex);
    // Asked again under the lock, since another reader may have finished the directory after the
    // caller's check.
    if (IsDirectoryRead())
        return;
    const uint8_t* bytes = (const uint8_t*)data;
    // Tries the caller's bytes directly first, which saves the copy when one read covers the whole
    // directory.
    if (m_PartialDirectory.empty() && offset == 0 && TryParseDirectory(bytes, length))
    {
        m_DirectoryRead = true;
        return;
    }
    // Collect leading bytes contiguously; a read past what is held leaves no gap behind.
    uint64_t held = m_PartialDirectory.size();
    if (offset <= held && offset + length > held && held + length <= kMaxPartialDirectorySize)
    {
        // Drops the part already held. With 100 bytes held, a read of 80 at offset 60 skips 40 and
        // adds 40, which makes 140.
        size_t skip = (size_t)(held - offset);
        m_PartialDirectory.insert(m_PartialDirectory.end(), bytes + skip, bytes + length);
    }
    if (!m_PartialDirectory.empty() && TryParseDirectory(m_PartialDirectory.data(), m_PartialDirectory.size()))
    {
        // Set after the nodes are in place, because FindNode looks at them as soon as the
        // directory counts as read.
        m_DirectoryRead = true;
        std::vector<uint8_t>().swap(m_PartialDirectory);
    }
}

// Adds to the list without emptying it and returns true even if nothing matched. A null or empty
// prefix selects every node.
bool ArchiveStorageReader::Enumerate(const char* prefix, dynamic_array<FileEntryInfo>* entries, int flags) const
{
    if (entries == nullptr)
        return false;
    size_t prefixLength = prefix != nullptr ? strlen(prefix) : 0;
    bool matched = false;
    for (const Node& node : m_DirectoryInfo.nodes)
    {
        if (prefixLength > 0)
        {
            // Compares plain text, not path components, so the prefix "data" also matches
            // "database.txt".
            if (node.path.compare(0, prefixLength, prefix) != 0)
            {
                // Nodes under one prefix are stored together: the run has ended.
                if (matched)
                    break;
                continue;
            }
            matched = true;
        }
        FileEntryInfo info;
        CopyFileSystemPath(info.path, node.path.c_str());
        info.isDirectory = false;
        info.isHidden = false;
        info.isSymLink = false;
        // The skip test is given only the last component; a path without a slash is used whole.
        size_t slash = node.path.rfind('/');
        const char* name = node.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        if (!FlaggedAsSkipped(info, name, flags))
            entries->push_back(info);
    }
    return true;
}

// Takes the directory from a file of its own, in the layout that the archive's signature calls
// for. Reading and parsing happen before the lock is taken, so other readers are held up only for
// the swap.
bool ArchiveStorageReader::TryReadDirectoryInfoFromFile(IFile* file)
{
    if (file == nullptr)
        return false;
    // The size comes from outside: never hold more than a directory can plausibly need.
    uint64_t size = std::min<uint64_t>(file->Size(), kMaxPartialDirectorySize);
    if (size == 0)
        return false;
    std::vector<uint8_t> bytes((size_t)size);
    uint64_t got = 0;
    if (!file->Read(0, size, bytes.data(), &got) || got == 0)
        return false;
    // Only the bytes that arrived are parsed, and the count is limited to the buffer's size.
    ArchiveMemorySource memory(bytes.data(), (size_t)std::min<uint64_t>(got, size));
    ArchiveInput input(memory);
    DirectoryInfo directory;
    if (ReadDirectoryInfo(input, m_Header, directory) != 0)
        return false;
    Mutex::AutoLock lock(m_DirectoryMutex);
    // Readers rely on a directory that is read staying unchanged.
    if (!IsDirectoryRead())
    {
        m_DirectoryInfo.nodes.swap(directory.nodes);
        m_DirectoryRead = true;
    }
    // Also true if a directory was there already; the one just parsed is then dropped.
    return true;
}
