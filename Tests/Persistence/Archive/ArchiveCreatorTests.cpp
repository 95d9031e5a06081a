/*
 * Writes archives to disk with ArchiveStorageCreator and checks them from two sides: the creator's
 * own block list, header and checksum, and the finished file opened with ArchiveStorageReader. The
 * fixture supplies a fresh temporary directory and removes it again. The successful runs keep one
 * order of calls: Initialize, BeginBlock or BeginStreamBlock, appends, Finalize, then reading
 * back. The last test covers calls the creator must refuse and the arithmetic of the header size
 * estimate.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

using namespace archivetest;
using namespace ArchiveStorageHeader;

namespace ArchiveCreatorTestsSupport
{
class ArchiveCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/archive-creator-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Dir = pattern;
    }
    void TearDown() override
    {
        for (const std::string& f : m_Files)
            unlink(f.c_str());
        // rmdir removes a directory only when it is empty, so a file made here without being
        // registered through PathOf would leave the directory behind.
        rmdir(m_Dir.c_str());
    }
    std::string PathOf(const char* name)
    {
        std::string path = m_Dir + "/" + name;
        m_Files.push_back(path);
        // Registers the ".tmp" sibling as well, so a test that stops before Finalize can still be
        // cleaned up. Unlinking a name that does not exist does no harm here, as the result is
        // ignored.
        m_Files.push_back(path + ".tmp");
        return path;
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    // Reads every node back through a reader opened on the file.
    static void ExpectReadsBack(const std::string& path, const std::vector<TestNode>& nodes)
    {
        ArchiveStorageReader* reader = new ArchiveStorageReader();
        ASSERT_EQ(0, reader->Initialize(path.c_str(), 0));
        ASSERT_TRUE(reader->IsDirectoryRead());
        // Equal counts plus a successful lookup of each expected path rule out extra nodes,
        // provided the expected paths are distinct.
        ASSERT_EQ(nodes.size(), reader->GetDirectoryInfo().nodes.size());
        for (const TestNode& expected : nodes)
        {
            const Node* node = reader->FindNode(expected.path.c_str());
            ASSERT_NE(nullptr, node) << expected.path;
            EXPECT_EQ(expected.flags, node->flags);
            Bytes out(node->size);
            uint64_t got = 0;
            if (node->size > 0)
            {
                // The offset counts through the uncompressed data of the whole archive, not within
                // a block. In the LZ4 test "level0.resS" starts at 250000, inside the second
                // chunk, and runs on into the third.
                ASSERT_TRUE(reader->Read(node->offset, node->size, out.data(), &got));
                EXPECT_EQ(node->size, got);
            }
            EXPECT_TRUE(out == expected.data) << expected.path;
        }
        reader->Release();
    }

    std::string m_Dir;
    std::vector<std::string> m_Files;
};
} // namespace
using namespace ArchiveCreatorTestsSupport;

TEST_F(ArchiveCreatorTest, Lz4ChunksChecksumAndReadBackInBothModes)
{
    Bytes data = MakeData(300000, 21, true);
    // The middle chunk does not compress and must be stored raw.
    Bytes noise = MakeData(131072, 22, false);
    // Overwrites bytes 131072 to 262143, which is exactly the second chunk; a shifted range would
    // mix noise with compressible data in two chunks.
    std::copy(noise.begin(), noise.end(), data.begin() + 131072);
    std::vector<TestNode> nodes = {{"level0", Bytes(data.begin(), data.begin() + 250000), 4},
                                   {"level0.resS", Bytes(data.begin() + 250000, data.end()), 0}};

    for (bool atStart : {true, false})
    {
        SCOPED_TRACE(atStart);
        std::string path = PathOf(atStart ? "start.ostra3d" : "end.ostra3d");
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(path.c_str(), atStart));
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 5, 131072));
        ASSERT_TRUE(creator.AppendData("level0", 4, data.data(), 250000));
        ASSERT_TRUE(creator.AppendData("level0.resS", 0, data.data() + 250000, 50000));
        // Of the 300000 bytes, 2 * 131072 = 262144 have filled chunks so far. The other 37856 stay
        // pending until Finalize writes them as the third block.
        ASSERT_EQ(2u, creator.GetBlocksInfo().storageBlocks.size());
        // A non-zero start value shows that Finalize stores a result in both modes, even when that
        // result is 0.
        uint32_t checksum = 0x12345678;
        ASSERT_TRUE(creator.Finalize(&checksum));
        EXPECT_FALSE(Exists(path + ".tmp"));

        const std::vector<StorageBlock>& blocks = creator.GetBlocksInfo().storageBlocks;
        ASSERT_EQ(3u, blocks.size());
        EXPECT_EQ(131072u, blocks[0].uncompressedSize);
        EXPECT_EQ(131072u, blocks[1].uncompressedSize);
        EXPECT_EQ(37856u, blocks[2].uncompressedSize);
        EXPECT_EQ(kCompressionLz4, blocks[0].flags & kBlockCompressionMask);
        EXPECT_EQ(kCompressionNone, blocks[1].flags & kBlockCompressionMask);
        EXPECT_EQ(131072u, blocks[1].compressedSize);

        // The checksum runs over the uncompressed bytes of both nodes in append order, and is
        // produced only when the blocks info goes at the start.
        uint32_t expected = atStart ? (uint32_t)crc32(0, data.data(), (uInt)data.size()) : 0;
        EXPECT_EQ(expected, checksum);
        const Header& header = creator.GetHeader();
        EXPECT_TRUE(header.flags & kArchiveDirectoryInBlocksInfo);
        // These header bits stay clear although the blocks use LZ4, so they do not mirror the
        // compression of the data.
        EXPECT_EQ(0u, header.flags & kArchiveCompressionMask);
        EXPECT_EQ(!atStart, (header.flags & kArchiveBlocksInfoAtEnd) != 0);
        ExpectReadsBack(path, nodes);
    }
}

TEST_F(ArchiveCreatorTest, StreamedRawBlocksAndFilesFromDisk)
{
    std::string source = PathOf("source.bin");
    Bytes fileData = MakeData(300000, 23, true);
    FILE* f = fopen(source.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(fileData.data(), 1, fileData.size(), f);
    fclose(f);

    std::string path = PathOf("stream.ostra3d");
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(path.c_str(), true));
    // LZ4 has no stream form; only uncompressed streamed blocks can be written.
    EXPECT_FALSE(creator.BeginStreamBlock(kCompressionLz4, 5));
    ASSERT_TRUE(creator.BeginStreamBlock(kCompressionNone, 5));
    ASSERT_TRUE(creator.AppendDataFromFile(source.c_str(), "file.bin", 0));
    // A directory as source yields a node without data; its flag comes from the argument.
    ASSERT_TRUE(creator.AppendDataFromFile(m_Dir.c_str(), "folder", kNodeDirectory));
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 5, 65536));
    ASSERT_TRUE(creator.AppendDataFromFile(source.c_str(), "copy.bin", 0));
    ASSERT_TRUE(creator.BeginStreamBlock(kCompressionNone, 5)); // left empty: adds no block
    uint32_t checksum = 0;
    ASSERT_TRUE(creator.Finalize(&checksum));
    const std::vector<StorageBlock>& blocks = creator.GetBlocksInfo().storageBlocks;
    // The streamed block holds its 300000 bytes undivided. The second copy is cut into 65536-byte
    // chunks: four full ones (262144) and one of 37856, hence five.
    ASSERT_EQ(1u + 5u, blocks.size());
    EXPECT_EQ(kBlockStreamed, blocks[0].flags);
    EXPECT_EQ(300000u, blocks[0].uncompressedSize);
    Bytes twice = fileData;
    twice.insert(twice.end(), fileData.begin(), fileData.end());
    EXPECT_EQ((uint32_t)crc32(0, twice.data(), (uInt)twice.size()), checksum);
    ExpectReadsBack(path, {{"file.bin", fileData, 0}, {"folder", Bytes(), kNodeDirectory}, {"copy.bin", fileData, 0}});

    ArchiveStorageCreator missing;
    ASSERT_TRUE(missing.Initialize(PathOf("missing.ostra3d").c_str(), true));
    ASSERT_TRUE(missing.BeginBlock(kCompressionNone, 5, 65536));
    EXPECT_FALSE(missing.AppendDataFromFile((m_Dir + "/nothing-here").c_str(), "x", 0));
}

TEST_F(ArchiveCreatorTest, RefusesMisuseAndBadNodes)
{
    std::string path = PathOf("nodes.ostra3d");
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(path.c_str(), true));
    Bytes data(10, 1);
    // No block has been begun, so there is nowhere to put data. The refusals here must leave the
    // creator usable, since the BeginBlock after them has to succeed.
    EXPECT_FALSE(creator.AppendData(data.data(), data.size()));
    EXPECT_FALSE(creator.BeginBlock(kCompressionLzma, 5, 65536));
    EXPECT_FALSE(creator.BeginBlock(kCompressionNone, 5, 0));
    ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 5, 65536));

    struct Case
    {
        const char* path;
        uint64_t offset, size;
        bool accepted;
    };
    // The rows depend on their order. "a" fills 0 to 99 and "b" 100 to 149, so "c" at 120
    // collides; at 200 it would fit, but its path is already taken by the refused attempt.
    const Case cases[] = {
        {"a", 0, 100, true},   {"b", 100, 50, true},  // exactly follows a
        {"c", 120, 10, false}, {"c", 200, 10, false}, // overlaps b; then already filed
        {"d", 150, 0, true},   {"e", 0, 0, true},     // empty nodes overlap nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, creator.AppendRawNode(c.path, 0, c.offset, c.size)) << c.path;
    // The four are a, b, d and e; the refused "c" is not listed.
    EXPECT_EQ(4u, creator.GetNodes().size());

    EXPECT_FALSE(ArchiveStorageCreator().Initialize((m_Dir + "/no/such/dir/x.ostra3d").c_str(), false));
    // 1000000 / 131072 gives 7, plus 1 makes 8 chunks: 6216 + 1024 + 96 = 7336 bytes.
    EXPECT_EQ(2072u * 3 + 1024 + 12 * (1000000 / 131072 + 1),
              ArchiveStorageCreator::GetEstimatedHeaderSize(3, 1000000, 131072));
}
