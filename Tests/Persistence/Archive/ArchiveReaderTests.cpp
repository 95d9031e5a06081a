/*
 * Checks the archive reader as a whole: archives built in memory are opened through a counting
 * data source, and the bytes read back are compared with the data they were built from.
 * ReaderHolder creates the reader and hands a TrackingSource to Initialize; after that the tests
 * find nodes by path and read at the node's offset in the uncompressed data. They vary the stored
 * form, the read size, the number of threads, the bytes that have arrived and the damage done to
 * stored fields. Initialize gives 0 for an opened archive, 1 when bytes seem to be missing and -1
 * when the archive is refused or its source cannot be opened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

using namespace archivetest;
using namespace ArchiveStorageHeader;

namespace
{
// Memory bytes that count opens and closes and may expose only a prefix (a download in progress).
class TrackingSource : public ArchiveDataSource
{
public:
    // m_Available takes its start value from m_Bytes after the move, which works only because
    // m_Bytes is declared first and so is built first.
    explicit TrackingSource(Bytes bytes) : m_Bytes(std::move(bytes)), m_Available(m_Bytes.size()) {}
    bool Open() override
    {
        // Counts each attempt, also one that failOpen turns into a failure.
        ++opens;
        open = true;
        return !failOpen;
    }
    void Close() override
    {
        // A Close without an open source is not counted, so repeated calls leave closes unchanged.
        if (open)
            ++closes;
        open = false;
    }
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override
    {
        *bytesRead = 0;
        // A closed source is the only failure. Reading at or past the available bytes succeeds
        // with a short count or zero, so a caller must go by bytesRead.
        if (!open)
            return false;
        // Loaded once per call, because another thread may move the limit: the subtraction below
        // must use the same value that position was compared with, or it could wrap around.
        size_t available = m_Available.load();
        if (position < available)
        {
            *bytesRead = (size_t)std::min<uint64_t>(size, available - position);
            memcpy(buffer, m_Bytes.data() + position, *bytesRead);
        }
        return true;
    }
    // Reports what has arrived so far, so an unfinished download looks like a shorter file.
    uint64_t Size() override { return m_Available.load(); }
    const char* GetPath() const override { return "test.ostra3d"; }
    // Limited to the stored bytes, so that ReadAt cannot copy from beyond the vector.
    void SetAvailable(size_t n) { m_Available = std::min(n, m_Bytes.size()); }

    int opens = 0;
    int closes = 0;
    bool open = false;
    bool failOpen = false;

private:
    Bytes m_Bytes;
    std::atomic<size_t> m_Available;
};

// Releases its reader at the end of the scope. It must not be copied, since the copy would release
// the same reader again. source is kept only so that tests can inspect or change it; the holder
// does not delete it.
struct ReaderHolder
{
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    TrackingSource* source = nullptr;
    ~ReaderHolder() { reader->Release(); }
    int Open(const Bytes& bytes, uint64_t base = 0)
    {
        // source is set before Initialize runs, so it can be inspected after a failed open too.
        source = new TrackingSource(bytes);
        return reader->Initialize(source, base);
    }
};

// Reads a whole node in pieces of `piece` bytes; the node's bytes or what arrived before a stop.
Bytes ReadNode(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, size_t piece)
{
    Bytes out;
    while (out.size() < size)
    {
        // The last piece is shortened: 2500 bytes in pieces of 1000 are asked for as 1000, 1000
        // and 500.
        size_t want = (size_t)std::min<uint64_t>(piece, size - out.size());
        Bytes buffer(want);
        uint64_t got = 0;
        // A read may succeed with zero bytes while data is still missing; without the check for 0
        // the loop would never end.
        if (!reader.Read(offset + out.size(), want, buffer.data(), &got) || got == 0)
            break;
        // Only the bytes delivered are kept, and the next read starts right behind them, so a
        // short read leaves no gap.
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

// A failed ASSERT leaves only this helper, not the test that called it, and needs a function
// returning void.
void ExpectNodesReadBack(ArchiveStorageReader& reader, const std::vector<TestNode>& nodes, size_t piece)
{
    // The directory of some forms sits in the data: leading bytes must be read first.
    if (!reader.IsDirectoryRead())
    {
        Bytes lead(4096);
        uint64_t got = 0;
        ASSERT_TRUE(reader.Read(0, lead.size(), lead.data(), &got));
    }
    ASSERT_TRUE(reader.IsDirectoryRead());
    for (const TestNode& expected : nodes)
    {
        SCOPED_TRACE(expected.path);
        const Node* node = reader.FindNode(expected.path.c_str());
        ASSERT_NE(nullptr, node);
        ASSERT_EQ(expected.data.size(), node->size);
        EXPECT_TRUE(ReadNode(reader, node->offset, node->size, piece) == expected.data);
    }
}

} // namespace

TEST(ArchiveReader, EveryStoredFormReadsBackTheSameNodeBytes)
{
    std::vector<TestNode> nodes = SampleNodes();
    for (const NamedArchive& form : BuildEveryForm(nodes))
    {
        SCOPED_TRACE(form.name);
        // The small pieces make many reads start and end inside a block; the 1 MiB piece asks for
        // as much of a node as possible at once.
        for (size_t piece : {(size_t)1000, (size_t)1 << 20})
        {
            // A new reader for each piece size, so the second pass is not served from blocks
            // cached by the first.
            ReaderHolder h;
            ASSERT_EQ(0, h.Open(form.bytes));
            ExpectNodesReadBack(*h.reader, nodes, piece);
        }
    }

    // An archive inside a larger file, at a base offset.
    Bytes padded(777, 0x11);
    Bytes fs = BuildFsArchive(nodes, FsOptions());
    padded.insert(padded.end(), fs.begin(), fs.end());
    ReaderHolder h;
    // The base is where the archive's first byte lies in the file. Node offsets count within the
    // uncompressed data and do not change with it.
    ASSERT_EQ(0, h.Open(padded, 777));
    ExpectNodesReadBack(*h.reader, nodes, 4096);
}

TEST(ArchiveReader, ReadsEndAtTheDataSpace)
{
    ReaderHolder h;
    ASSERT_EQ(0, h.Open(BuildFsArchive(SampleNodes(), FsOptions())));
    uint64_t end = h.reader->GetUncompressedSize();
    const Node* last = h.reader->FindNode("Resources/extra");
    ASSERT_NE(nullptr, last);
    // The last node ends exactly where the data space ends, so end - 1 is the last readable byte
    // and end itself is refused.
    EXPECT_EQ(end, last->offset + last->size);
    uint8_t byte = 0;
    uint64_t got = 0;
    EXPECT_TRUE(h.reader->Read(end - 1, 1, &byte, &got));
    EXPECT_EQ(1u, got);
    EXPECT_FALSE(h.reader->Read(end, 1, &byte, &got));
    // A request running past the end stops at it.
    Bytes buffer(100);
    EXPECT_TRUE(h.reader->Read(end - 10, 100, buffer.data(), &got));
    EXPECT_EQ(10u, got);
    // Only a full stored path matches; the leading folder of Resources/extra is not a node.
    EXPECT_EQ(nullptr, h.reader->FindNode("Resources"));
    EXPECT_FALSE(h.reader->HasStreamBlocks());
}

TEST(ArchiveReader, ConcurrentReadersDecompressAChunkOnce)
{
    // Four chunks of 64 KiB; every reader reads the third, which nothing has touched yet.
    std::vector<TestNode> nodes = {{"big", MakeData(262144, 5, true), 4}};
    FsOptions options;
    options.chunkSize = 65536;
    ReaderHolder h;
    ASSERT_EQ(0, h.Open(BuildFsArchive(nodes, options)));
    // Taken after opening, so that only decodes caused by the reads below are counted.
    const int before = h.reader->GetDecompressCount();
    std::atomic<int> mismatches(0);
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    // Every reader starts with the whole block in one read, all together before anything is cached,
    // and goes on with 4 KiB pieces (odd threads) or whole-block reads.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // t is captured by value, as the loop goes on changing it. Each thread reports in and
            // waits until all six are there, so that their first reads overlap.
            ready.fetch_add(1);
            while (ready.load() < 6)
                std::this_thread::yield();
            Bytes buffer(65536);
            for (int i = 0; i < 20; ++i)
            {
                const bool whole = i == 0 || t % 2 == 0;
                buffer.resize(whole ? 65536 : 4096);
                // 131072 is the start of the third chunk. The small reads begin at multiples of
                // 1500 up to 58500, and 58500 + 4096 = 62596 is below 65536, so none leaves the
                // chunk. Thread 3 in round 5 gets 65 * 1500 % 60000 = 37500.
                uint64_t offset = 131072 + (whole ? 0 : (uint64_t)((t * 20 + i) * 1500 % 60000));
                uint64_t got = 0;
                // The order matters: got is compared with the buffer size before memcmp uses it.
                if (!h.reader->Read(offset, buffer.size(), buffer.data(), &got) || got != buffer.size() ||
                    memcmp(buffer.data(), nodes[0].data.data() + offset, got) != 0)
                    ++mismatches;
            }
        });
    // The threads use the reader, the data and the counters by reference, so they must end before
    // the results are checked and the scope is left.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, mismatches.load());
    // Whole-block reads share the cached decode, and first misses racing in the cache join one fill.
    EXPECT_EQ(1, h.reader->GetDecompressCount() - before);
    EXPECT_LE(h.reader->GetCachedBlockCount(), 4u);
}

TEST(ArchiveReader, RacingFirstMissesDecodeEachChunkOnce)
{
    // Many small chunks, every one first read by all threads at the same moment: the window between
    // a failed lookup and taking a free entry is hit again and again.
    const int kChunks = 48;
    const int kThreads = 6;
    std::vector<TestNode> nodes = {{"many", MakeData(kChunks * 4096, 9, true), 4}};
    FsOptions options;
    options.chunkSize = 4096;
    ReaderHolder h;
    ASSERT_EQ(0, h.Open(BuildFsArchive(nodes, options)));
    const int before = h.reader->GetDecompressCount();
    std::atomic<int> arrived(0);
    std::atomic<int> mismatches(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            Bytes buffer(4096);
            for (int chunk = 0; chunk < kChunks; ++chunk)
            {
                // arrived is never reset: before chunk 2 a thread waits for (2 + 1) * 6 = 18
                // arrivals. No thread can add its next arrival before the current round is
                // complete, so the sum stays exact.
                arrived.fetch_add(1);
                while (arrived.load() < (chunk + 1) * kThreads)
                    std::this_thread::yield();
                uint64_t got = 0;
                const uint64_t offset = (uint64_t)chunk * 4096;
                // A mismatch is counted and the loop goes on. A thread that left early would stop
                // adding to arrived, and the others would wait forever.
                if (!h.reader->Read(offset, buffer.size(), buffer.data(), &got) || got != buffer.size() ||
                    memcmp(buffer.data(), nodes[0].data.data() + offset, got) != 0)
                    ++mismatches;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, mismatches.load());
    EXPECT_EQ(kChunks, h.reader->GetDecompressCount() - before);
}

TEST(ArchiveReader, StreamedBlockDecodesInWindowsAndRestartsBehindThem)
{
    std::vector<TestNode> nodes = {{"stream", MakeData(300000, 6, true), 4}};
    FsOptions o;
    o.blocks = kBlocksLzmaStreamed;
    ReaderHolder h;
    ASSERT_EQ(0, h.Open(BuildFsArchive(nodes, o)));
    EXPECT_TRUE(h.reader->HasStreamBlocks());
    // Reading forward to the end leaves the decoder far past the start, which sets up the backward
    // read below. One cache entry serves the whole stream.
    EXPECT_TRUE(ReadNode(*h.reader, 0, 300000, 1000) == nodes[0].data);
    EXPECT_EQ(1u, h.reader->GetCachedBlockCount());

    // Behind the current window: decoding restarts from the block's start.
    Bytes buffer(5000);
    uint64_t got = 0;
    ASSERT_TRUE(h.reader->Read(1000, buffer.size(), buffer.data(), &got));
    ASSERT_EQ(buffer.size(), got);
    EXPECT_EQ(0, memcmp(buffer.data(), nodes[0].data.data() + 1000, got));
    // A read across a window boundary.
    ASSERT_TRUE(h.reader->Read(65536 - 100, buffer.size(), buffer.data(), &got));
    ASSERT_EQ(buffer.size(), got);
    EXPECT_EQ(0, memcmp(buffer.data(), nodes[0].data.data() + 65536 - 100, got));
}

TEST(ArchiveReader, StorageIsOpenOnlyWhileUsed)
{
    ReaderHolder h;
    ASSERT_EQ(0, h.Open(BuildFsArchive(SampleNodes(), FsOptions())));
    EXPECT_TRUE(h.source->open);
    Bytes buffer(100);
    uint64_t got = 0;
    ASSERT_TRUE(h.reader->Read(0, 100, buffer.data(), &got));
    EXPECT_GE(h.reader->GetCachedBlockCount(), 1u);
    // Giving up the storage closes the source and also drops the cached blocks, so the read after
    // reopening cannot be answered from the cache.
    h.reader->MakeStorageUnused();
    EXPECT_FALSE(h.source->open);
    EXPECT_EQ(0u, h.reader->GetCachedBlockCount());
    ASSERT_TRUE(h.reader->MakeStorageUsed());
    EXPECT_TRUE(h.source->open);
    // The first open came from Initialize, the second from MakeStorageUsed.
    EXPECT_EQ(2, h.source->opens);
    ASSERT_TRUE(h.reader->Read(0, 100, buffer.data(), &got));
    EXPECT_EQ(100u, got);

    ReaderHolder failing;
    failing.source = new TrackingSource(BuildFsArchive(SampleNodes(), FsOptions()));
    failing.source->failOpen = true;
    // A source that cannot be opened gives -1, not the 1 that stands for missing bytes.
    EXPECT_EQ(-1, failing.reader->Initialize(failing.source, 0));
}

TEST(ArchiveReader, DownloadInProgressReadsWhatHasArrived)
{
    std::vector<TestNode> nodes = SampleNodes();
    for (BlockKind kind : {kBlocksLz4, kBlocksLzmaStreamed})
    {
        SCOPED_TRACE(kind);
        FsOptions o;
        o.blocks = kind;
        Bytes bytes = BuildFsArchive(nodes, o);
        ReaderHolder h;
        h.source = new TrackingSource(bytes);
        // 40 bytes end inside the 46-byte header, so the result is "incomplete" and not "refused".
        h.source->SetAvailable(40);
        EXPECT_EQ(1, h.reader->Initialize(h.source, 0));
        EXPECT_FALSE(h.source->open); // the failed open lowered the use count again

        ReaderHolder later;
        later.source = new TrackingSource(bytes);
        // A third of the file is enough for the header and both tables, but not for all of this
        // node's data.
        later.source->SetAvailable(bytes.size() / 3);
        ASSERT_EQ(0, later.reader->Initialize(later.source, 0));
        const Node* node = later.reader->FindNode("sharedassets0.resS");
        ASSERT_NE(nullptr, node);
        Bytes buffer(node->size);
        uint64_t got = 0;
        // A partly arrived node is no error: the read succeeds and reports fewer bytes than asked
        // for.
        ASSERT_TRUE(later.reader->Read(node->offset, node->size, buffer.data(), &got));
        EXPECT_LT(got, node->size);
        later.source->SetAvailable(bytes.size());
        // Reading again from the node's start shows that the earlier short read left no incomplete
        // block behind as if it were whole.
        EXPECT_TRUE(ReadNode(*later.reader, node->offset, node->size, 1 << 20) == nodes[2].data);
    }
}

namespace
{
// Patches a big-endian value into the stored bytes of a current-layout archive.
void Patch(Bytes& bytes, size_t at, uint64_t value, int width)
{
    // The highest byte goes first: the value 7 with width 4 becomes 0, 0, 0, 7. The caller must
    // keep at + width within the vector.
    for (int i = 0; i < width; ++i)
        bytes[at + i] = (uint8_t)(value >> (8 * (width - 1 - i)));
}
} // namespace

TEST(ArchiveReader, TruncatedOrCorruptArchivesFailCleanly)
{
    std::vector<TestNode> nodes = SampleNodes();
    FsOptions o;
    o.chunkSize = 65536;
    const Bytes good = BuildFsArchive(nodes, o);
    // Byte positions in the stored file: size at 26, stored and full blocks info size at 34 and
    // 38, flags at 42, tables from 46, block count at 62 and first block entry at 66. The
    // positions inside the tables hold only because the blocks info is stored raw, right behind
    // the header.
    const size_t kVersion = 8, kSize = 8 + 4 + 6 + 8, kStoredInfo = kSize + 8, kInfoSize = kStoredInfo + 4,
                 kFlags = kInfoSize + 4, kInfo = 46, kCount = kInfo + 16, kBlock0 = kCount + 4;
    uint32_t blockCount = (good[kCount] << 24) | (good[kCount + 1] << 16) | (good[kCount + 2] << 8) | good[kCount + 3];
    // A block entry takes 10 bytes: uncompressed size 4, compressed size 4, flags 2. With 4 blocks
    // the node count would stand at 66 + 40 = 106.
    const size_t kNodeCount = kBlock0 + 10 * blockCount;

    struct Case
    {
        const char* name;
        size_t at;
        uint64_t value;
        int width;
        size_t keep;   // 0: whole file
        int init;      // Initialize result
        bool readsAll; // whether every node still reads back
    };
    // Refused header fields give -1, and tables that run out of bytes give 1. Damage to a block
    // entry or to block data still opens with 0 and shows only when nodes are read, since opening
    // does not decode the blocks. The last case changes nothing and proves that the unpatched
    // archive reads back in full.
    const Case cases[] = {
        {"signature", 0, 'X', 1, 0, -1, false},
        {"version 7", kVersion, 7, 4, 0, -1, false},
        {"blocks info sizes swapped", kInfoSize, 1, 4, 0, -1, false},
        {"blocks info size too large", kStoredInfo, 0x7FFFFFF0, 4, 0, -1, false},
        {"blocks info compression 9", kFlags + 3, 0x49, 1, 0, -1, false},
        {"blocks info claims LZ4 but is raw", kFlags + 3, 0x42, 1, 0, 1, false},
        {"block count huge", kCount, 0xFFFFFFFF, 4, 0, 1, false},
        {"node count huge", kNodeCount, 0x10000000, 4, 0, 1, false},
        {"truncated in the header", 0, 0, 0, 30, 1, false},
        {"truncated in the block table", 0, 0, 0, kBlock0 + 5, 1, false},
        {"truncated in the directory", 0, 0, 0, kNodeCount + 30, 1, false},
        {"truncated in block data", 0, 0, 0, good.size() - 100, 0, false},
        {"block 0 compressed size 0", kBlock0 + 4, 0, 4, 0, 0, false},
        {"block 0 uncompressed size huge", kBlock0, 0xFFFFFFF0, 4, 0, 0, false},
        {"block 0 compression type 9", kBlock0 + 8, 9, 2, 0, 0, false},
        {"block 0 raw with wrong sizes", kBlock0 + 8, 0, 2, 0, 0, false},
        {"block 0 streamed LZ4", kBlock0 + 8, 0x42, 2, 0, 0, false},
        {"block 1 data corrupt", 0, 0, 0, 0, 0, false},
        {"all blocks intact", 0, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        // Width 0 marks a case without a patch; position 0 cannot, because the signature case
        // patches there.
        if (c.width)
            Patch(bytes, c.at, c.value, c.width);
        if (c.keep)
            bytes.resize(c.keep);
        if (std::string(c.name) == "block 1 data corrupt")
            for (size_t i = good.size() - 60000; i < good.size() - 59000; ++i)
                bytes[i] ^= 0xA5;
        ReaderHolder h;
        ASSERT_EQ(c.init, h.Open(bytes));
        // An archive that did not open has no nodes to look up.
        if (c.init != 0)
            continue;
        bool all = true;
        for (const TestNode& expected : nodes)
        {
            const Node* node = h.reader->FindNode(expected.path.c_str());
            ASSERT_NE(nullptr, node);
            // After the first node that differs no more data is read, but each remaining node must
            // still be found in the directory.
            all = all && ReadNode(*h.reader, node->offset, node->size, 1 << 20) == expected.data;
        }
        EXPECT_EQ(c.readsAll, all);
        EXPECT_LE(h.reader->GetMaxBlockSizeEstimate(), 0xFFFFFFFFu);
    }
}

TEST(ArchiveReader, BlockSizeEstimateSurvivesEmptyStoredBlocks)
{
    std::vector<TestNode> nodes = {{"a", MakeData(200000, 8, true), 4}};
    Bytes bytes = BuildFsArchive(nodes, FsOptions());
    ReaderHolder plain;
    ASSERT_EQ(0, plain.Open(bytes));
    const StorageBlock& b0 = plain.reader->GetBlocksInfo().storageBlocks[0];
    // The estimate scales the larger of 65536 and the compressed size by the block's compression
    // ratio. A block of 65536 bytes stored in 32768 would give 65536 / 0.5 = 131072. The tolerance
    // of 2 allows for rounding.
    uint32_t m = std::max<uint32_t>(65536, b0.compressedSize);
    EXPECT_NEAR((double)m / ((double)b0.compressedSize / b0.uncompressedSize),
                (double)plain.reader->GetMaxBlockSizeEstimate(), 2.0);

    // Offset 70 is the compressed size in the first block entry. With 0 there the ratio is 0 and
    // cannot be divided by, so a fixed estimate of 131072 is expected instead.
    Patch(bytes, 46 + 16 + 4 + 4, 0, 4); // block 0 stored in 0 bytes
    ReaderHolder zero;
    ASSERT_EQ(0, zero.Open(bytes));
    EXPECT_EQ(131072u, zero.reader->GetMaxBlockSizeEstimate());
}
