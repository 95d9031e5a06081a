/*
 * Checks how archive headers, block tables and directories are sized, written, recognised and
 * read, on byte vectors in memory. Tests that read wrap the bytes in an ArchiveMemorySource and an
 * ArchiveInput and call the read functions in stored order: the signature first, since it selects
 * the form, then the header, then blocks info and directory. The read functions give 0 on success,
 * 1 when bytes are missing or a count cannot be met, and -1 when the content is refused. The
 * placement test reads no bytes: it fills a Header by hand and compares the computed offsets.
 */
#include <gtest/gtest.h>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageHeader.h"

using namespace archivetest;
using namespace ArchiveStorageHeader;

namespace
{
// Runs the signature step alone on a new input, so a header field that this step leaves untouched
// keeps the value the caller put there. The 0xFFFF flags below rely on that.
int ReadSignature(const Bytes& bytes, Header& header)
{
    ArchiveMemorySource source(bytes.data(), bytes.size());
    ArchiveInput input(source);
    return ReadHeaderSignature(input, header);
}

// The version is written only on request, so that input ending right after the signature can be
// tried too; version is ignored when withVersion is false.
Bytes Signature(const char* text, bool withVersion, uint32_t version)
{
    ByteWriter w;
    w.Str(text);
    if (withVersion)
        w.U32(version);
    return w.b;
}
} // namespace

TEST(ArchiveFormat, FreshHeaderAndEmptyTablesHaveTheirStoredSizes)
{
    Header header;
    EXPECT_EQ("OstraFS", header.signature);
    EXPECT_EQ(6u, header.version);
    EXPECT_EQ(46u, GetHeaderSize(header));
    BlocksInfo blocks;
    DirectoryInfo directory;
    // Empty tables still take 24 bytes: 16 leading bytes of the blocks info, a 4-byte block count
    // and a 4-byte node count.
    EXPECT_EQ(24u, GetBlocksInfoSize(blocks) + GetDirectoryInfoSize(directory));

    // What is written has exactly those sizes and reads back field by field.
    header.size = 0x123456789ull;
    // WriteHeader gets only the header, so these sizes and flags are stored as given and need not
    // match the tables written after it.
    header.compressedBlocksInfoSize = 30;
    header.uncompressedBlocksInfoSize = 40;
    header.flags = 0x43 | 0x200;
    blocks.storageBlocks.push_back({100, 50, 0x42});
    Node node = {7, 9, 4, "a/b"};
    directory.nodes.push_back(node);
    ArchiveMemoryOutput out;
    ASSERT_TRUE(WriteHeader(out, header));
    EXPECT_EQ(46u, out.bytes.size());
    ASSERT_TRUE(WriteBlocksInfo(out, blocks));
    ASSERT_TRUE(WriteDirectoryInfo(out, directory));
    EXPECT_EQ(46 + GetBlocksInfoSize(blocks) + GetDirectoryInfoSize(directory), out.bytes.size());

    ArchiveMemorySource source(out.bytes.data(), out.bytes.size());
    ArchiveInput input(source);
    Header read;
    // A default Header already carries OstraFS, so it is emptied to make the form come from the
    // stored bytes.
    read.signature.clear();
    ASSERT_EQ(0, ReadHeaderSignature(input, read));
    ASSERT_EQ(0, ReadHeader(input, read));
    EXPECT_EQ(header.size, read.size);
    EXPECT_EQ(30u, read.compressedBlocksInfoSize);
    EXPECT_EQ(40u, read.uncompressedBlocksInfoSize);
    EXPECT_EQ(0x243u, read.flags);
    BlocksInfo readBlocks;
    DirectoryInfo readDirectory;
    // Both tables come from the same input right behind the header, so the calls must follow the
    // order of writing.
    ASSERT_EQ(0, ReadBlocksInfo(input, read, readBlocks));
    ASSERT_EQ(0, ReadDirectoryInfo(input, read, readDirectory));
    ASSERT_EQ(1u, readBlocks.storageBlocks.size());
    EXPECT_EQ(100u, readBlocks.storageBlocks[0].uncompressedSize);
    EXPECT_EQ(50u, readBlocks.storageBlocks[0].compressedSize);
    EXPECT_EQ(0x42, readBlocks.storageBlocks[0].flags);
    ASSERT_EQ(1u, readDirectory.nodes.size());
    EXPECT_EQ("a/b", readDirectory.nodes[0].path);
    EXPECT_EQ(7u, readDirectory.nodes[0].offset);
    EXPECT_EQ(9u, readDirectory.nodes[0].size);
}

TEST(ArchiveFormat, SignaturesSelectTheForm)
{
    struct Case
    {
        Bytes bytes;
        int result;
        const char* signature;
        uint32_t flags; // starting from 0xFFFF
    };
    // The flags start as 0xFFFF to show what the signature step clears: nothing for OstraFS, the
    // low seven bits for OstraWeb (0xFF80), the low six for OstraRaw and OstraArchive (0xFFC0).
    // OstraWeb with version 6 is reported as OstraFS; with version 3, or with no version to read,
    // it stays OstraWeb. Wrong case, a cut name and a doubled name are refused, and then signature
    // and flags stay as they were.
    const Case cases[] = {
        {Signature("OstraFS", true, 6), 0, "OstraFS", 0xFFFF},
        {Signature("OstraWeb", true, 6), 0, "OstraFS", 0xFF80},
        {Signature("OstraWeb", true, 3), 0, "OstraWeb", 0xFF80},
        {Signature("OstraWeb", false, 0), 0, "OstraWeb", 0xFF80},
        {Signature("OstraRaw", true, 3), 0, "OstraRaw", 0xFFC0},
        {Signature("OstraArchive", true, 5), 0, "OstraArchive", 0xFFC0},
        {Signature("OstraFs", true, 6), -1, "", 0xFFFF},
        {Bytes({'O', 's', 't', 'r', 'a', 'F'}), -1, "", 0xFFFF},
        {Signature("OstraArchiveOstraArchive", true, 6), -1, "", 0xFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.bytes.begin(), c.bytes.end()));
        Header header;
        // Without this the default OstraFS would still stand in the refused cases, which expect an
        // empty signature.
        header.signature.clear();
        header.flags = 0xFFFF;
        ASSERT_EQ(c.result, ReadSignature(c.bytes, header));
        EXPECT_EQ(c.signature, header.signature);
        EXPECT_EQ(c.flags, header.flags);
    }

    // The signature alone is enough here, with no version behind it. A mere beginning of one, such
    // as OstraF or Ostra, is not, and neither is empty input.
    const struct
    {
        Bytes bytes;
        bool archive;
    } files[] = {{Signature("OstraFS", false, 0), true},   {Signature("OstraWeb", false, 0), true},
                 {Signature("OstraRaw", false, 0), true},  {Signature("OstraArchive", false, 0), true},
                 {Bytes({'O', 's', 't', 'r', 'a', 'F'}), false}, {Signature("Ostra", false, 0), false},
                 {Bytes(), false}};
    for (const auto& f : files)
    {
        ArchiveMemorySource source(f.bytes.data(), f.bytes.size());
        ArchiveInput input(source);
        EXPECT_EQ(f.archive, IsArchiveFile(input)) << std::string(f.bytes.begin(), f.bytes.end());
    }
}

TEST(ArchiveFormat, WebSignatureCountsOnlyFromTheStoredFlags)
{
    FsOptions options;
    options.webSignature = true;
    Bytes web = BuildFsArchive(SampleNodes(), options);
    ArchiveMemorySource source(web.data(), web.size());
    ArchiveInput input(source);
    Header header;
    ASSERT_EQ(0, ReadHeaderSignature(input, header));
    // The signature step already sets the flag, before the stored flags are read. The second half
    // of the test shows that ReadHeader then lets the stored value decide.
    EXPECT_TRUE(header.flags & kArchiveWebSignature);
    ASSERT_EQ(0, ReadHeader(input, header));
    EXPECT_TRUE(header.flags & kArchiveWebSignature);
    // 5 and 7 are the lengths of the two strings behind the version, without terminators. This
    // header counts 36 + 5 + 7 = 48 bytes, while the plain one below counts 7 + 5 + 7 + 27 = 46.
    EXPECT_EQ(36u + 5 + 7, GetHeaderSize(header));
    EXPECT_EQ(GetHeaderSize(header), GetBlocksInfoOffset(header));

    // The same bytes with the flag cleared in the file: the plain header size applies.
    Bytes cleared = web;
    // Signature 9, version 4, strings 6 and 8 with their terminators, archive size 8 and two table
    // sizes of 4 each put the flags at byte 43. They are big-endian, so byte flagsAt + 2 holds
    // bits 8 to 15, and clearing its lowest bit clears 0x100.
    size_t flagsAt = 9 + 4 + 6 + 8 + 8 + 8;
    cleared[flagsAt + 2] &= ~1;
    ArchiveMemorySource clearedSource(cleared.data(), cleared.size());
    ArchiveInput clearedInput(clearedSource);
    Header plain;
    ASSERT_EQ(0, ReadHeaderSignature(clearedInput, plain));
    ASSERT_EQ(0, ReadHeader(clearedInput, plain));
    EXPECT_FALSE(plain.flags & kArchiveWebSignature);
    EXPECT_EQ(7u + 5 + 7 + 27, GetHeaderSize(plain));
}

TEST(ArchiveFormat, PlacementOfBlocksInfoAndData)
{
    struct Case
    {
        const char* signature;
        uint32_t flags;
        uint64_t size;
        uint64_t blocksInfoOffset;
        uint64_t dataOffset;
        uint64_t required;
    };
    // All bits set marks an offset that cannot be computed, as when the table sits at the end of
    // an archive of unknown size.
    const uint64_t kUnknown = ~(uint64_t)0;
    // Blocks info takes 100 bytes in each case. A plain OstraFS archive has it at 46 and its data
    // at 46 + 100 = 146. Bit 0x80 moves it to the end, 5000 - 100 = 4900, so data starts at 46 and
    // all 5000 bytes are needed for parsing; with size 0 the needed amount is 0. For OstraWeb and
    // OstraRaw the 100 counts from the start of the file, so data starts at 100 and not at 109.
    const Case cases[] = {
        {"OstraFS", 0x40, 5000, 46, 146, 146},
        {"OstraFS", 0xC0, 5000, 4900, 46, 5000},
        {"OstraFS", 0xC0, 0, kUnknown, 46, 0},
        {"OstraWeb", 0, 0, 9, 100, 100},
        {"OstraRaw", 0, 0, 9, 100, 100},
        {"OstraArchive", 0x40, 0, 0, 100, 0}, // located by its own index
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.signature);
        Header header;
        header.signature = c.signature;
        header.flags = c.flags;
        header.size = c.size;
        header.compressedBlocksInfoSize = header.uncompressedBlocksInfoSize = 100;
        if (std::string(c.signature) != "OstraArchive")
        {
            EXPECT_EQ(c.blocksInfoOffset, GetBlocksInfoOffset(header));
            EXPECT_EQ(c.required, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
        }
        EXPECT_EQ(c.dataOffset, GetDataOffset(header));
        // OstraRaw passes both checks, OstraArchive only CanReadAll and OstraWeb only the second;
        // OstraFS passes neither.
        EXPECT_EQ(std::string(c.signature) == "OstraArchive" || std::string(c.signature) == "OstraRaw",
                  CanReadAll(header));
        EXPECT_EQ(std::string(c.signature) == "OstraWeb" || std::string(c.signature) == "OstraRaw",
                  CanReadHeaderAndBlocksInfo(header));
    }
}

TEST(ArchiveFormat, OldDirectoryDerivesSerializedFileFlags)
{
    std::vector<TestNode> nodes = {{"level0", Bytes(3), 0},           {"a/sharedassets1.sharedAssets", Bytes(3), 0},
                                   {"b.assets", Bytes(3), 0},         {"b.resS", Bytes(3), 0},
                                   {"c.Assets", Bytes(3), 0},         {"dir.x/level1", Bytes(3), 0}};
    // The nodes go in with flags 0, so a 4 must be derived from the path. Extensions are compared
    // with their case: b.assets gets 4 but c.Assets gets 0. The dot in dir.x belongs to the folder
    // and does not keep level1 from getting 4.
    const uint32_t expected[] = {4, 4, 4, 0, 0, 4};
    Bytes raw = BuildRawArchive(nodes, 3);
    ArchiveMemorySource source(raw.data(), raw.size());
    ArchiveInput input(source);
    Header header;
    BlocksInfo blocks;
    DirectoryInfo directory;
    ASSERT_EQ(0, ReadHeaderSignature(input, header));
    ASSERT_EQ(0, ReadAll(input, header, blocks, directory));
    ASSERT_EQ(nodes.size(), directory.nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(expected[i], directory.nodes[i].flags) << nodes[i].path;
    EXPECT_EQ(0u, header.flags);
    // The whole data comes back as one block whose flags are exactly kBlockStreamed.
    ASSERT_EQ(1u, blocks.storageBlocks.size());
    EXPECT_EQ(kBlockStreamed, blocks.storageBlocks[0].flags);
}

TEST(ArchiveFormat, BadHeadersAndCountsFailBeforeAllocating)
{
    Header fresh;
    ArchiveMemoryOutput out;
    WriteHeader(out, fresh);
    Bytes good = out.bytes;

    struct Case
    {
        const char* name;
        size_t at;      // byte to patch (big-endian u32 written there)
        uint32_t value;
        size_t keep;    // bytes kept (0 = all)
        int result;
    };
    // An unsupported version gives -1, a cut header gives 1. The signature fills bytes 0 to 7, the
    // version 8 to 11 and the flags 42 to 45, so cuts at 10, 15 and 44 fall into the version, the
    // first string and the flags.
    const Case cases[] = {
        {"version 7", 8, 7, 0, -1},
        {"uncompressed below compressed", 8 + 4 + 6 + 8 + 8, 5, 0, -1},
        {"truncated in the version", 0, 0, 10, 1},
        {"truncated in the strings", 0, 0, 15, 1},
        {"truncated in the flags", 0, 0, 44, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        w.b = good;
        // 0 can mean "no patch" because no case changes the first byte.
        if (c.at)
        {
            if (std::string(c.name) == "uncompressed below compressed")
                w.PutU32At(c.at - 4, 10);
            w.PutU32At(c.at, c.value);
        }
        if (c.keep)
            w.b.resize(c.keep);
        ArchiveMemorySource source(w.b.data(), w.b.size());
        ArchiveInput input(source);
        Header header;
        // The signature needs 8 bytes and the shortest cut keeps 10, so this step succeeds in each
        // case.
        ASSERT_EQ(0, ReadHeaderSignature(input, header));
        EXPECT_EQ(c.result, ReadHeader(input, header));
    }

    // Counts far beyond the bytes present are refused as incomplete without allocating.
    ByteWriter blocks;
    // 16 leading bytes, then the count, then room for just four block entries of 10 bytes.
    blocks.Raw(Bytes(16));
    blocks.U32(0xFFFFFFFFu);
    blocks.Raw(Bytes(40));
    ByteWriter nodes;
    nodes.U32(0x7FFFFFFFu);
    nodes.Raw(Bytes(60));
    Header header;
    BlocksInfo info;
    DirectoryInfo directory;
    ArchiveMemorySource blockSource(blocks.b.data(), blocks.b.size());
    ArchiveInput blockInput(blockSource);
    EXPECT_EQ(1, ReadBlocksInfo(blockInput, header, info));
    ArchiveMemorySource nodeSource(nodes.b.data(), nodes.b.size());
    ArchiveInput nodeInput(nodeSource);
    EXPECT_EQ(1, ReadDirectoryInfo(nodeInput, header, directory));
    header.signature = "OstraWeb";
    // A new input over the same source starts at the first byte again.
    ArchiveInput oldNodeInput(nodeSource);
    EXPECT_EQ(1, ReadDirectoryInfo(oldNodeInput, header, directory));
    header.signature = "OstraArchive";
    ArchiveInput indexedInput(nodeSource);
    // The same bytes give -1 and not 1 for OstraArchive: the failure is final and not a call for
    // more bytes.
    EXPECT_EQ(-1, ReadDirectoryInfo(indexedInput, header, directory));
}

TEST(ArchiveFormat, OldStreamedHeaderChecksItsLevels)
{
    Bytes web = BuildOldWebArchive(SampleNodes(), 3);
    // Levels before streaming (patched to 3) above the level count (2) is refused as incomplete.
    ByteWriter w;
    w.b = web;
    // Signature 9, version 4, strings 6 and 8 and three 4-byte fields put the level count at byte
    // 39. The levels before streaming stand right in front of it, at 35.
    size_t levelCountAt = 9 + 4 + 6 + 8 + 4 + 4 + 4;
    w.PutU32At(levelCountAt - 4, 3);
    ArchiveMemorySource source(w.b.data(), w.b.size());
    ArchiveInput input(source);
    Header header;
    BlocksInfo blocks;
    ASSERT_EQ(0, ReadHeaderSignature(input, header));
    EXPECT_EQ(1, ReadHeaderAndBlocksInfo(input, header, blocks));

    ArchiveMemorySource goodSource(web.data(), web.size());
    ArchiveInput goodInput(goodSource);
    Header good;
    ASSERT_EQ(0, ReadHeaderSignature(goodInput, good));
    ASSERT_EQ(0, ReadHeaderAndBlocksInfo(goodInput, good, blocks));
    EXPECT_EQ(3u, good.version);
    EXPECT_EQ("3.5.7f6", good.engineRevision);
    EXPECT_EQ(web.size(), good.size);
    EXPECT_EQ(0u, good.flags);
    EXPECT_EQ(good.compressedBlocksInfoSize, good.uncompressedBlocksInfoSize);
    // In this form the blocks info size covers everything in front of the data, so it is also the
    // amount needed for parsing and, below, what is taken off the file size to get the block's
    // compressed size.
    EXPECT_EQ(good.compressedBlocksInfoSize, GetSizeRequiredToParseHeaderAndBlocksInfo(good));
    // blocks was already passed to the refused read above, so a count of one also shows that no
    // entry of that read is left over.
    ASSERT_EQ(1u, blocks.storageBlocks.size());
    EXPECT_EQ(kBlockStreamed | 1, blocks.storageBlocks[0].flags);
    EXPECT_EQ(web.size() - good.compressedBlocksInfoSize, blocks.storageBlocks[0].compressedSize);
}

TEST(ArchiveFormat, NodePathsThatLeaveTheMountPointAreUnsafe)
{
    // Two dots refuse a path only as a whole component, so a..b and ..c pass. A backslash
    // separates components like a slash, and a leading separator of either kind is refused. a/..
    // is refused although it leads no further than the mount point; the empty path passes.
    const struct
    {
        const char* path;
        bool safe;
    } cases[] = {{"level0", true},         {"a/b/c.txt", true},      {"a..b/..c", true}, {"", true},
                 {"/etc/passwd", false},   {"../x", false},          {"a/../../x", false}, {"a/..", false},
                 {"..", false},            {"a\\..\\x", false},      {"\\x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.safe, IsSafeNodePath(c.path)) << c.path;
}
