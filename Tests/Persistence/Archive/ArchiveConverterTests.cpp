/*
 * Feeds archives built in memory to the converter piece by piece, then compares the file it writes
 * with the source bytes or, where the layout has to change, with the source nodes read back. The
 * converter calls its listener once the blocks info is known, and the listener answers by opening
 * the target file with the wanted compression. Convert drives this sequence, from ProcessData for
 * each piece to FinalizeTargetArchive, and returns the finished file's bytes. The suite runs with
 * the converter's threading argument off and on, and each test works in a temporary folder of its
 * own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageConverter.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"

using namespace archivetest;
using namespace ArchiveStorageHeader;

namespace ArchiveConverterTestsSupport
{
// The target is opened from the blocks info callback, so path and type must be set before the
// first data goes in. The counters let Convert check that each callback came exactly once.
struct TargetListener : IArchiveStorageConverterListener
{
    std::string path;
    CompressionType type = kCompressionLz4;
    int blocksInfoCalls = 0;
    int directoryCalls = 0;
    bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        ++blocksInfoCalls;
        return converter->InitializeTargetArchive(path.c_str(), type, 131072);
    }
    bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter*, ArchiveStorageReader*) override
    {
        ++directoryCalls;
        return true;
    }
};

// A file that cannot be opened gives the same empty result as an empty one, so callers that expect
// content check for that.
Bytes ReadFile(const std::string& path)
{
    Bytes bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

class ArchiveConverterTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/archiveconv-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Root = folder;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }

    // Feeds the archive in pieces and finalises; the converted file's bytes, or empty on failure.
    Bytes Convert(const Bytes& archive, CompressionType type, size_t piece, uint32_t* checksum = nullptr)
    {
        TargetListener listener;
        listener.path = m_Root + "/converted";
        listener.type = type;
        ArchiveStorageConverter converter(&listener, GetParam());
        EXPECT_EQ(0.0f, converter.GetProgress());
        for (size_t pos = 0; pos < archive.size(); pos += piece)
        {
            int result = converter.ProcessData(archive.data() + pos, std::min(piece, archive.size() - pos));
            // Only a negative result is an error; 1, which asks for more data, simply leads to the
            // next piece.
            if (result < 0)
            {
                ADD_FAILURE() << "ProcessData failed at " << pos;
                return Bytes();
            }
        }
        // 77 is a marker that the call must overwrite, since the sum is expected to be 0.
        uint32_t sum = 77;
        bool ok = converter.FinalizeTargetArchive(&sum);
        EXPECT_TRUE(ok);
        EXPECT_EQ(1, listener.blocksInfoCalls);
        EXPECT_EQ(1, listener.directoryCalls);
        EXPECT_FLOAT_EQ(1.0f, converter.GetProgress());
        EXPECT_EQ(0u, sum);
        if (checksum)
            *checksum = sum;
        return ok ? ReadFile(listener.path) : Bytes();
    }

    static void ExpectSameNodes(const Bytes& converted, const std::vector<TestNode>& nodes)
    {
        ArchiveStorageReader* reader = new ArchiveStorageReader();
        ASSERT_EQ(0, reader->Initialize(new ArchiveMemorySource(converted.data(), converted.size()), 0));
        ASSERT_TRUE(reader->IsDirectoryRead());
        EXPECT_EQ("OstraFS", reader->GetHeader().signature);
        EXPECT_TRUE(reader->GetHeader().flags & kArchiveBlocksInfoAtEnd);
        for (const TestNode& expected : nodes)
        {
            const Node* node = reader->FindNode(expected.path.c_str());
            ASSERT_NE(nullptr, node) << expected.path;
            // The buffer takes the size stored in the archive, and the comparison covers length as
            // well as content, so a node of the wrong size fails too.
            Bytes out(node->size);
            uint64_t got = 0;
            ASSERT_TRUE(reader->Read(node->offset, node->size, out.data(), &got));
            EXPECT_TRUE(out == expected.data) << expected.path;
        }
        reader->Release();
    }

    std::string m_Root;
};
} // namespace
using namespace ArchiveConverterTestsSupport;

TEST_P(ArchiveConverterTest, SuitableBlocksAreCopiedByteForByte)
{
    // Compressible throughout, so that every block is stored LZ4HC.
    std::vector<TestNode> nodes = {{"level0", MakeData(200000, 1, true), 4}, {"a.resS", MakeData(70000, 2, true), 0}};
    FsOptions lz4hc;
    lz4hc.blocks = kBlocksLz4HC;
    lz4hc.chunkSize = 65536;
    Bytes archive = BuildFsArchive(nodes, lz4hc);
    // LZ4HC blocks already suit an LZ4 target, so they are passed through without being compressed
    // again and the whole file stays equal. Pieces of 10000 bytes need not end where a block ends.
    EXPECT_TRUE(Convert(archive, kCompressionLz4, 10000) == archive);

    FsOptions raw;
    raw.blocks = kBlocksRaw;
    Bytes plain = BuildFsArchive(nodes, raw);
    EXPECT_TRUE(Convert(plain, kCompressionNone, 70000) == plain);
}

TEST_P(ArchiveConverterTest, ArchiveWithoutARecordedSizeIsCopiedToTheEndOfTheStream)
{
    // A size of 0 is allowed with the blocks info at the start, and is all the oldest raw layout has.
    std::vector<TestNode> nodes = {{"level0", MakeData(150000, 3, true), 4}, {"a.resS", MakeData(9000, 4, false), 0}};
    FsOptions unsized;
    unsized.blocks = kBlocksRaw;
    // With no recorded size, the converter cannot tell from the header where the archive ends. The
    // end comes with FinalizeTargetArchive, by which time each byte received has to reach the
    // file.
    unsized.recordSize = false;
    const NamedArchive archives[] = {{"current form, size 0", BuildFsArchive(nodes, unsized)},
                                     {"raw form", BuildRawArchive(nodes, 3)}};
    for (const NamedArchive& a : archives)
    {
        const Bytes copied = Convert(a.bytes, kCompressionNone, 7000);
        EXPECT_EQ(a.bytes.size(), copied.size()) << a.name;
        EXPECT_TRUE(copied == a.bytes) << a.name;
    }
}

TEST_P(ArchiveConverterTest, OldStreamBecomesCurrentArchiveWithTheSameNodes)
{
    // The old layout is rewritten, so the file differs from its source and the nodes' paths and
    // contents are compared instead.
    std::vector<TestNode> nodes = SampleNodes();
    Bytes web = BuildOldWebArchive(nodes, 3);
    Bytes converted = Convert(web, kCompressionLz4, 3000);
    ASSERT_FALSE(converted.empty());
    ExpectSameNodes(converted, nodes);

    // A streamed LZMA block of the current layout, converted without compression.
    FsOptions streamed;
    streamed.blocks = kBlocksLzmaStreamed;
    Bytes plain = Convert(BuildFsArchive(nodes, streamed), kCompressionNone, 5000);
    ASSERT_FALSE(plain.empty());
    ExpectSameNodes(plain, nodes);
}

TEST_P(ArchiveConverterTest, WaitsForTheHeaderAndRefusesBadStreams)
{
    std::vector<TestNode> nodes = {{"level0", MakeData(200000, 1, true), 4}};
    Bytes archive = BuildFsArchive(nodes, FsOptions());
    TargetListener listener;
    listener.path = m_Root + "/x";
    {
        ArchiveStorageConverter converter(&listener, false);
        // 12 bytes are too few for the header: the result 1 means that more is needed, and until
        // then the getters answer null or 0.
        EXPECT_EQ(1, converter.ProcessData(archive.data(), 12));
        EXPECT_FALSE(converter.IsHeaderProcessed());
        EXPECT_EQ(nullptr, converter.GetBlocksInfo());
        EXPECT_EQ(0u, converter.GetUncompressedArchiveSize());
        EXPECT_LE(0, converter.ProcessData(archive.data() + 12, archive.size() - 12));
        EXPECT_TRUE(converter.IsHeaderProcessed());
        EXPECT_NE(nullptr, converter.GetBlocksInfo());
        EXPECT_EQ(archive.size(), converter.GetOriginalArchiveSize());
        EXPECT_FALSE(converter.ArchiveRequiresConversion(kCompressionLz4));
        EXPECT_TRUE(converter.ArchiveRequiresConversion(kCompressionNone));
    }
    // Received bytes become visible a ring-buffer block at a time: send enough to fill one.
    Bytes garbage = MakeData(70000, 3, false);
    ArchiveStorageConverter bad(&listener, GetParam());
    int result = bad.ProcessData(garbage.data(), garbage.size());
    if (GetParam())
    {
        // In this mode bad data can be noticed after ProcessData has returned, and the error then
        // comes out of a later call. Sending one byte asks again, for at most 500 waits of 2 ms,
        // about a second.
        for (int i = 0; i < 500 && result == 0; ++i)
        {
            usleep(2000);
            result = bad.ProcessData(garbage.data(), 1);
        }
    }
    EXPECT_EQ(-1, result);
    EXPECT_FALSE(bad.FinalizeTargetArchive(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Threading, ArchiveConverterTest, ::testing::Values(false, true));
