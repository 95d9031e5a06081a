/*
 * Exercises block-cached reading and writing. A CachedReader is started over a source with
 * InitRead, reads values and is closed with End, while the source hands out numbered blocks
 * through lock and unlock calls. The sources are an in-memory recorder, memory readers and a file
 * reader, mostly filled from one computed byte pattern, so results can be compared with the bytes
 * at the same offset. The reader tests cover block edges, range ends, failing blocks and a file
 * that shrinks while open. The writer test runs the same block scheme towards a growing array, and
 * the last test covers clipped copies.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <unistd.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/ObjectModel/Objects/SerializeTypes.h"
#include "SerializeTestSupport.h"

namespace
{
// Neighbouring bytes differ by 7 and the sequence repeats after 256 bytes. With blocks of 1000
// bytes, block 0 starts with 3 and block 1 with (7000 + 3) % 256 = 91. Block starts repeat only
// after 32 such blocks, more than the file tests use, so a block served in place of another shows
// up.
dynamic_array<unsigned char> Pattern(size_t size)
{
    dynamic_array<unsigned char> data;
    data.resize_uninitialized(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = (unsigned char)(i * 7 + 3);
    return data;
}

// A temporary file holding Pattern(length), removed at the end of the test.
struct PatternFile
{
    explicit PatternFile(const char* name, size_t length) : data(Pattern(length))
    {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array. If it fails, dir and path stay empty, written stays false and the destructor has
        // nothing to remove.
        char folder[] = "/tmp/serialize_XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        dir = folder;
        path = dir + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        written = file != nullptr && fwrite(data.data(), 1, data.size(), file) == data.size();
        // fclose stands first in the condition so that it runs even after a short write. Its
        // result counts too, because buffered bytes may reach the file only at that point.
        if (file != nullptr)
            written = fclose(file) == 0 && written;
    }
    ~PatternFile()
    {
        // The file goes first, since rmdir removes only an empty directory.
        if (!path.empty())
            unlink(path.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
    // Whether [begin, end) is block number `block` of the file, the last one short.
    ::testing::AssertionResult BlockMatches(const unsigned char* begin, const unsigned char* end, size_t block,
                                            size_t blockSize) const
    {
        const size_t start = block * blockSize;
        // With 25123 bytes and blocks of 1000, block 25 starts at 25000 and must hold min(1000,
        // 123) = 123 bytes. A block starting at or past the end must be empty, and testing start
        // first keeps the unsigned subtraction from wrapping.
        const size_t size = start < data.size() ? std::min(blockSize, data.size() - start) : 0;
        if ((size_t)(end - begin) != size)
            return ::testing::AssertionFailure() << "block " << block << " has " << (end - begin) << " bytes, not " << size;
        if (size != 0 && memcmp(begin, data.data() + start, size) != 0)
            return ::testing::AssertionFailure() << "block " << block << " holds other bytes";
        return ::testing::AssertionSuccess();
    }
    dynamic_array<unsigned char> data;
    std::string dir, path;
    // Tests assert this before using the file; it is true only if every byte was written and the
    // close succeeded.
    bool written = false;
};

// A source over a byte pattern with any block size that records every call it receives.
class RecordingSource : public CacheReaderBase
{
public:
    RecordingSource(size_t length, size_t blockSize) : m_Data(Pattern(length)), m_BlockSize(blockSize) {}
    bool DirectRead(void* dst, size_t position, size_t size) override
    {
        directReads.push_back(std::make_pair(position, size));
        // Copies without a bounds check, so position + size must stay within the data.
        memcpy(dst, m_Data.data() + position, size);
        return true;
    }
    bool LockCacheBlock(size_t block, unsigned char** begin, unsigned char** end) override
    {
        locks.push_back(block);
        size_t start = block * m_BlockSize;
        // The last block may be short: with 100 bytes and blocks of 16, block 6 starts at 96 and
        // has 4 valid bytes. The block must not start past the end of the data, as the subtraction
        // is unsigned.
        size_t valid = m_Data.size() - start < m_BlockSize ? m_Data.size() - start : m_BlockSize;
        *begin = m_Data.data() + start;
        *end = *begin + valid;
        // A failing block still gets its real bytes in begin and end. A reader that ignored the
        // result would therefore return pattern bytes instead of zeros, which the tests can tell
        // apart.
        return !failBlock || block != *failBlock;
    }
    void UnlockCacheBlock(size_t) override { ++unlocks; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("recorded.bin"); }
    size_t GetFileLength() const override { return m_Data.size(); }

    dynamic_array<unsigned char> m_Data;
    size_t m_BlockSize;
    // Position and size of each direct read, in call order.
    std::vector<std::pair<size_t, size_t> > directReads;
    std::vector<size_t> locks;
    int unlocks = 0;
    // Borrowed, so the number it points to must outlive the reads. Null means that no block fails;
    // a pointer is used because 0 is itself a valid block number.
    const size_t* failBlock = nullptr;
};

// The part of the message that follows the quoted path, so one text serves for any source name.
const char* kCorrupted = "is corrupted! Remove it and launch ostra again!\n[Position out of bounds!]";
} // namespace

TEST(CachedReader, LargeReadGoesThroughCacheThenOneDirectReadThenCache)
{
    RecordingSource source(30000, 7168);
    CachedReader reader;
    reader.InitRead(source, 0, 30000);
    // The 20000 bytes from 100 split into 7068 from block 0, all 7168 of block 1, and 5764 from
    // block 2. Only the whole block in the middle goes straight to the destination; the two
    // partial ones pass through the cache.
    reader.SetPosition(100);
    std::vector<unsigned char> out(20000);
    reader.Read(out.data(), out.size());
    ASSERT_EQ(1u, source.directReads.size());
    EXPECT_EQ(7168u, source.directReads[0].first);
    EXPECT_EQ(7168u, source.directReads[0].second);
    EXPECT_EQ(0, memcmp(out.data(), source.m_Data.data() + 100, out.size()));
    EXPECT_EQ(20100u, reader.GetPosition());
    EXPECT_EQ(20100u, reader.End());
    // Compared after End, which releases the block still held; before that, one lock would be
    // outstanding.
    EXPECT_EQ((int)source.locks.size(), source.unlocks);
}

TEST(CachedReader, ValuesAcrossBlockBoundaryAndExactEnd)
{
    RecordingSource source(64, 8);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    uint32_t a = 0, b = 0;
    reader.Read(a); // bytes 0..3
    reader.Read(b); // 4..7: ends exactly at the block end, no new block
    EXPECT_EQ(1u, source.locks.size());
    uint16_t c;
    reader.Read(c);
    uint64_t straddle = 0;
    // Position 12 is offset 4 of block 1, so the eight bytes are put together from four in block 1
    // and four in block 2.
    reader.SetPosition(12);
    reader.Read(straddle); // 12..19 from blocks 1 and 2
    uint64_t expected;
    memcpy(&expected, source.m_Data.data() + 12, 8);
    EXPECT_EQ(expected, straddle);
    EXPECT_EQ(20u, reader.GetPosition());
    int at;
    // Reading at an explicit position moves the reader: bytes 30 to 33 come from blocks 3 and 4
    // and leave it at 34. Skip(3) then gives 37, which aligns up to 40.
    reader.Read(at, 30);
    int expectedAt;
    memcpy(&expectedAt, source.m_Data.data() + 30, 4);
    EXPECT_EQ(expectedAt, at);
    reader.Skip(3);
    reader.Align4Read();
    EXPECT_EQ(40u, reader.GetPosition());
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, ReadPastRangeLogsOnceAndYieldsZeros)
{
    LogCapture log;
    RecordingSource source(100, 16);
    CachedReader reader;
    // The last two arguments are start and length, so the range covers bytes 4 to 13.
    reader.InitRead(source, 4, 10);
    uint64_t first;
    reader.Read(first);
    // Preset to a nonzero value so that the zero must come from the reader. Bytes 12 and 13 lie
    // inside the range, yet the value is zeroed as a whole, not filled in part.
    uint32_t past = 0xFFFFFFFF;
    reader.Read(past); // 12..15 passes the range end 14
    EXPECT_EQ(0u, past);
    EXPECT_TRUE(reader.IsOutOfBounds());
    std::vector<unsigned char> later(40, 0xAB);
    reader.Read(later.data(), later.size());
    EXPECT_EQ(std::vector<unsigned char>(40, 0), later);
    reader.End();
    // Two failed reads and End together give a single message.
    ASSERT_EQ(1u, log.Count(kCorrupted));
    EXPECT_NE(std::string::npos, LogCapture::Messages()[0].find("The file 'recorded.bin' is corrupted!"));
}

TEST(CachedReader, RangeEndingInsideALaterBlockIsHonouredThere)
{
    LogCapture log;
    RecordingSource source(100, 16);
    CachedReader reader;
    // Block 2 holds bytes 32 to 47, so the read at 32 has enough bytes in its block. Only the
    // range end at 34 can stop it.
    reader.InitRead(source, 4, 30); // ends at 34, inside block 2
    std::vector<unsigned char> head(28);
    reader.Read(head.data(), head.size()); // 4..32, into block 2 through the slow path
    uint32_t straddling = 0xFFFFFFFF;
    reader.Read(straddling); // 32..36 crosses the range end inside block 2
    EXPECT_EQ(0u, straddling);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
    EXPECT_EQ(1u, log.Count(kCorrupted));
}

// A range may start in any block: at its start the reader stands there and reads the source's
// bytes from there, in the first block as in later ones and on a block's edges.
TEST(CachedReader, RangeStartsWhereverItBegins)
{
    // Starts 15 and 63 make the four-byte read cross a block edge, 16 and 64 stand exactly on one,
    // and 96 leaves just the four bytes of the short last block.
    const size_t starts[] = {0, 4, 12, 15, 16, 17, 40, 63, 64, 96};
    for (size_t start : starts)
    {
        LogCapture log;
        RecordingSource source(100, 16);
        CachedReader reader;
        reader.InitRead(source, start, 100 - start);
        EXPECT_EQ(start, reader.GetPosition()) << start;
        ASSERT_FALSE(source.locks.empty()) << start;
        // The first lock must be the block holding the start. For 40 that is block 2, with no
        // detour through block 0.
        EXPECT_EQ(start / 16, source.locks[0]) << start;
        uint32_t word = 0;
        reader.Read(word);
        uint32_t expected;
        memcpy(&expected, source.m_Data.data() + start, 4);
        EXPECT_EQ(expected, word) << start;
        EXPECT_EQ(start + 4, reader.End()) << start;
        EXPECT_FALSE(reader.IsOutOfBounds()) << start;
        EXPECT_EQ(0u, LogCapture::Messages().size()) << start;
    }
}

TEST(CachedReader, EndAfterExactRangeIsClean)
{
    LogCapture log;
    RecordingSource source(40, 16);
    CachedReader reader;
    // The range 8 to 32 ends on the edge of block 1. Reaching the end exactly must not count as
    // passing it.
    reader.InitRead(source, 8, 24);
    std::vector<unsigned char> out(24);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(32u, reader.End());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(0u, LogCapture::Messages().size());
}

TEST(CachedReader, FailedBlockIsCorruptionNotStaleData)
{
    LogCapture log;
    RecordingSource source(64, 16);
    size_t bad = 1;
    source.failBlock = &bad;
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    std::vector<unsigned char> out(32, 0xAB);
    reader.Read(out.data(), 12);
    uint64_t v = 1;
    // Bytes 12 to 15 are available from block 0, but the failure of block 1 zeroes the whole
    // value. The message is already there without a call to End.
    reader.Read(v); // 12..19 needs block 1
    EXPECT_EQ(0u, v);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(1u, log.Count(kCorrupted));
}

TEST(CachedReader, MemoryReaderFullFileAndPathNames)
{
    dynamic_array<unsigned char> data = Pattern(1000);
    MemoryCacheReader source(data);
    EXPECT_EQ(core::string("MemoryStream"), source.GetPathName());
    // The source exposes the array's own storage, so the array must outlive it.
    EXPECT_EQ(data.data(), source.GetAddressOfMemory());
    CachedReader reader;
    reader.InitRead(source, 0, 1000);
    std::vector<unsigned char> out(1000);
    reader.Read(out.data(), 10);
    reader.Read(out.data() + 10, 990);
    EXPECT_EQ(0, memcmp(out.data(), data.data(), 1000));
    EXPECT_EQ(1000u, reader.End());
    EXPECT_EQ(0, source.GetLockCount());
}

TEST(CachedReader, ReadBlocksViewAndReadFileCache)
{
    dynamic_array<unsigned char> data = Pattern(600);
    // Three views into one array; with 600 bytes in all, the last has 88 valid bytes.
    unsigned char* blocks[3] = {data.data(), data.data() + 256, data.data() + 512};
    MemoryCacherReadBlocks source(blocks, 600, 256);
    EXPECT_EQ(core::string("none"), source.GetPathName());
    std::vector<unsigned char> out(400);
    // The 400 bytes from 150 take 106 from the first block, 256 from the second and 38 from the
    // third.
    EXPECT_TRUE(ReadFileCache(source, out.data(), 150, 400));
    EXPECT_EQ(0, memcmp(out.data(), data.data() + 150, 400));
    EXPECT_FALSE(source.DirectRead(out.data(), 500, 200)) << "past the end";
    // All 200 bytes are zeroed, including the first 100, which lie before the end at 600.
    EXPECT_EQ(std::vector<unsigned char>(200, 0), std::vector<unsigned char>(out.begin(), out.begin() + 200));
}

TEST(CachedReader, FileCacherReadsAndReportsShortFile)
{
    PatternFile file("cacher", 20000);
    ASSERT_TRUE(file.written);
    const dynamic_array<unsigned char>& data = file.data;
    const char* path = file.path.c_str();
    {
        LogCapture log;
        FileCacherRead source(core::string(path), 7168);
        EXPECT_EQ(20000u, source.GetFileLength());
        CachedReader reader;
        reader.InitRead(source, 0, 20000);
        std::vector<unsigned char> out(20000);
        reader.SetPosition(3);
        reader.Read(out.data(), 19997);
        EXPECT_EQ(0, memcmp(out.data(), data.data() + 3, 19997));
        EXPECT_EQ(20000u, reader.End());
        // 1000 bytes remain after position 19000, fewer than the 2000 asked for, so the read is
        // refused and logged.
        EXPECT_FALSE(source.DirectRead(out.data(), 19000, 2000));
        EXPECT_EQ(1u, log.Count("m_FileSize - position < size"));
    }
}

// A file read front to back is served from the read-ahead window; jumping back, reading again and a
// file that shrank under the reader give the bytes (or the zero block and the failure) that reading
// each block on its own would.
TEST(CachedReader, FileCacherReadAheadGivesTheBytesEachBlockReadWould)
{
    const size_t kBlock = 1000, kLength = 25 * kBlock + 123;
    PatternFile file("ahead", kLength);
    ASSERT_TRUE(file.written);
    const dynamic_array<unsigned char>& data = file.data;
    const char* path = file.path.c_str();
    {
        FileCacherRead source(core::string(path), kBlock);
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        // Front to back, through and past the window's end, to the short last block.
        for (size_t block = 0; block <= kLength / kBlock; ++block)
        {
            SCOPED_TRACE(block);
            ASSERT_TRUE(source.LockCacheBlock(block, &begin, &end));
            ASSERT_TRUE(file.BlockMatches(begin, end, block, kBlock));
            source.UnlockCacheBlock(block);
        }
        EXPECT_FALSE(source.LockCacheBlock(kLength / kBlock + 1, &begin, &end)) << "past the end";
        // A lock that failed is released like one that succeeded.
        source.UnlockCacheBlock(kLength / kBlock + 1);
        // Steps back, jumps far ahead, returns and goes on in order. These are all full blocks, so
        // kBlock bytes can be compared.
        for (size_t block : {3u, 2u, 17u, 4u, 5u})
        {
            SCOPED_TRACE(block);
            ASSERT_TRUE(source.LockCacheBlock(block, &begin, &end));
            EXPECT_EQ(0, memcmp(begin, data.data() + block * kBlock, kBlock));
            source.UnlockCacheBlock(block);
        }
        CachedReader reader;
        reader.InitRead(source, 0, kLength);
        std::vector<unsigned char> out(kLength);
        reader.Read(out.data(), kLength);
        EXPECT_EQ(0, memcmp(out.data(), data.data(), kLength));
        EXPECT_FALSE(reader.IsOutOfBounds());
    }
    {
        // Shrunk after opening: the window cannot be read whole, and every block past the new end
        // fails with zeros while those before it still read.
        FileCacherRead source(core::string(path), kBlock);
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        ASSERT_TRUE(source.LockCacheBlock(0, &begin, &end));
        source.UnlockCacheBlock(0);
        // 2010 bytes remain: blocks 0 and 1 are whole and block 2 has 10 bytes left. This changes
        // the file on disk, so it has to come after the checks that need the full file; file.data
        // keeps the old bytes.
        ASSERT_EQ(0, truncate(path, (off_t)(2 * kBlock + 10)));
        ASSERT_TRUE(source.LockCacheBlock(1, &begin, &end));
        EXPECT_EQ(0, memcmp(begin, data.data() + kBlock, kBlock));
        source.UnlockCacheBlock(1);
        EXPECT_FALSE(source.LockCacheBlock(2, &begin, &end));
        // The failed block still spans 1000 bytes, and even its 10 surviving bytes read as zero.
        ASSERT_EQ(kBlock, (size_t)(end - begin));
        EXPECT_EQ(std::vector<unsigned char>(kBlock, 0), std::vector<unsigned char>(begin, end));
        source.UnlockCacheBlock(2);
    }
}

// Blocks are served in place from the read-ahead window: a block still locked when the window is
// read over (or given back at the end of the file) keeps its bytes.
TEST(CachedReader, FileCacherBlockLockedAcrossAWindowReadKeepsItsBytes)
{
    const size_t kBlock = 1000, kLength = 20 * kBlock + 77;
    PatternFile file("window", kLength);
    ASSERT_TRUE(file.written);
    const dynamic_array<unsigned char>& data = file.data;
    const char* path = file.path.c_str();
    {
        FileCacherRead source(core::string(path), kBlock);
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        unsigned char* heldBegin = nullptr;
        unsigned char* heldEnd = nullptr;
        // Each block is held while the next one is locked, as a reader crossing blocks and a
        // second reader on the same file would; the held one is checked after the next arrived.
        for (size_t block = 0; block <= kLength / kBlock; ++block)
        {
            SCOPED_TRACE(block);
            ASSERT_TRUE(source.LockCacheBlock(block, &begin, &end));
            ASSERT_TRUE(file.BlockMatches(begin, end, block, kBlock));
            if (block > 0)
            {
                // The previous block is never the short last one here, so kBlock bytes are valid.
                // It is compared before its unlock, while its bytes must still hold.
                EXPECT_EQ(0, memcmp(heldBegin, data.data() + (block - 1) * kBlock, kBlock)) << "the held block";
                source.UnlockCacheBlock(block - 1);
            }
            heldBegin = begin;
            heldEnd = end;
        }
        // Block 20 is still locked and has 77 bytes, starting at offset 20000.
        EXPECT_EQ(kLength % kBlock, (size_t)(heldEnd - heldBegin));
        EXPECT_EQ(0, memcmp(heldBegin, data.data() + kLength / kBlock * kBlock, kLength % kBlock));
        source.UnlockCacheBlock(kLength / kBlock);
        // The blocks still cached after the window was given back.
        for (size_t block : {kLength / kBlock - 1, kLength / kBlock})
        {
            ASSERT_TRUE(source.LockCacheBlock(block, &begin, &end));
            EXPECT_EQ(0, memcmp(begin, data.data() + block * kBlock, (size_t)(end - begin))) << block;
            source.UnlockCacheBlock(block);
        }
    }
}

TEST(CachedReader, ResourceImageFetch)
{
    char path[] = "/tmp/serialize_imageXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(6, (int)write(fd, "abcdef", 6));
    close(fd);
    LogCapture log;
    ResourceImage image{core::string(path)};
    ResourceImageGroup group;
    // The group keeps a pointer to the image, so the image must outlive its use by the reader.
    group.resourceImages[kResourceImageStreamed] = &image;
    dynamic_array<unsigned char> data = Pattern(8);
    MemoryCacheReader source(data);
    CachedReader reader;
    reader.InitRead(source, 0, 8);
    reader.InitResourceImages(group);
    // Offset 2 and length 3 within "abcdef" select "cde".
    const unsigned char* bytes = reader.FetchResourceImageData(kResourceImageStreamed, 2, 3);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, memcmp(bytes, "cde", 3));
    EXPECT_EQ(nullptr, reader.FetchResourceImageData(kResourceImageGPU, 0, 1));
    // The streamed fetch logs nothing; the one message comes from the GPU kind, which has no image
    // in the group. The two texts checked are the parts before and after a name.
    EXPECT_EQ(1u, log.Count("Resource image for '"));
    EXPECT_EQ(1u, log.Count("' couldn't be loaded!"));
    unlink(path);
}

TEST(CachedWriter, ExactBlockEndLocksNextAndSetPositionLimits)
{
    dynamic_array<unsigned char> data;
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    std::vector<unsigned char> bytes(256, 0x11);
    writer.Write(bytes.data(), 256);
    EXPECT_EQ(256u, writer.GetPosition());
    EXPECT_EQ(512u, data.size()) << "a write ending at the block end locks the next block";
    // The writer now stands at the start of block 1, so position 10 lies in block 0, which has
    // already been given up.
    writer.SetPosition(10); // earlier block: ignored
    EXPECT_EQ(256u, writer.GetPosition());
    writer.SetPosition(800); // two blocks ahead: ignored
    EXPECT_EQ(256u, writer.GetPosition());
    unsigned char one = 5;
    writer.Write(one);
    // Goes from 257 to 260 and fills the gap with zeros, as checked below at 257 and 259. A second
    // call on an aligned position writes nothing.
    writer.Align4Write();
    EXPECT_EQ(260u, writer.GetPosition());
    writer.Align4Write();
    EXPECT_EQ(260u, writer.GetPosition());
    std::vector<unsigned char> big(700, 0x22);
    // Fills 260 to 959 across blocks 1 to 3. CompleteWriting then cuts the array from whole blocks
    // to the 960 bytes written.
    writer.Write(big.data(), big.size());
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(960u, data.size());
    EXPECT_EQ(960u, data.capacity());
    EXPECT_EQ(0x11, data[255]);
    EXPECT_EQ(5, data[256]);
    EXPECT_EQ(0, data[257]);
    EXPECT_EQ(0, data[259]);
    EXPECT_EQ(0x22, data[959]);
    EXPECT_EQ(0, sink.GetLockCount());
}

TEST(CacheBase, ConstrainedCopiesAndUnsupportedMemory)
{
    const char src[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    char dst[8] = {0};
    // Copies only the source bytes inside the given range, each to its usual offset: indices 2 to
    // 4 arrive and the rest of dst is left as it was.
    memcpy_constrained_src(dst, src, 8, src + 2, src + 5);
    EXPECT_EQ(0, memcmp(dst, "\0\0cde\0\0\0", 8));
    char wide[24] = {0};
    memcpy_constrained_dst(wide, src, 8, wide + 6, wide + 20); // the range runs past the destination
    // Nine bytes are compared so that index 8, inside the range but past the copy size of 8, is
    // shown to be untouched.
    EXPECT_EQ(0, memcmp(wide, "\0\0\0\0\0\0gh\0", 9));
    LogCapture log;
    RecordingSource source(4, 4);
    // RecordingSource does not override this call, so the base class answers with null and a
    // message.
    EXPECT_EQ(nullptr, source.GetAddressOfMemory());
    EXPECT_EQ(1u, log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}
