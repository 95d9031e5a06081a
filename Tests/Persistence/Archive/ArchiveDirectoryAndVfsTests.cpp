/*
 * Checks how the reader lists and parses an archive directory, then how the creator and the
 * converter write into the memory file system. The first two tests build archive bytes and
 * question a reader directly. The later ones run inside a fixture that starts the global file
 * system and mounts its memory part, so that "mem:/" paths serve as source and target. Results are
 * read back through a file system handler and compared byte for byte with the input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/Archive/ArchiveStorageConverter.h"
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

using namespace archivetest;
using namespace ArchiveStorageHeader;

namespace
{
// The caller owns the returned reader and must call Release on it. A failed Initialize is recorded
// as a test failure, but the reader is returned all the same. Callers keep the byte vector alive
// until after Release.
ArchiveStorageReader* OpenInMemory(const Bytes& bytes)
{
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    EXPECT_EQ(0, reader->Initialize(new ArchiveMemorySource(bytes.data(), bytes.size()), 0));
    return reader;
}

// A stand-alone memory file holding a copy of the bytes.
struct StandaloneMemoryFile
{
    // An empty vector writes nothing and leaves a file of length zero, which the "empty file" case
    // below relies on.
    explicit StandaloneMemoryFile(const Bytes& bytes) : file(kMemFile, nullptr, kFilePermissionReadWrite)
    {
        uint64_t written = 0;
        if (!bytes.empty())
            file.Write(0, bytes.size(), bytes.data(), &written);
    }
    MemoryFile file;
};

TEST(ArchiveReaderDirectory, EnumerateListsPrefixRunsAndHonoursFlags)
{
    // The order of the nodes matters: "a/late" stands apart from the other "a/" nodes and also
    // separates "b/x" from "b/.hidden", so both prefixes have a second match outside their first
    // run.
    std::vector<TestNode> nodes = {{"a/one", Bytes(3, 1), 0},      {"a/two", Bytes(4, 2), 0},
                                   {"b/x", Bytes(5, 3), 0},        {"a/late", Bytes(1, 4), 0},
                                   {"b/.hidden", Bytes(2, 5), 0}, {"notes.TMP", Bytes(2, 6), 0}};
    Bytes archive = BuildFsArchive(nodes, FsOptions());
    ArchiveStorageReader* reader = OpenInMemory(archive);
    ASSERT_TRUE(reader->IsDirectoryRead());

    struct Case
    {
        const char* prefix;
        int flags;
        std::vector<std::string> expected;
    };
    // Expected lists follow directory order, not the alphabet. For "b/" the scan begins at "b/x"
    // and ends at "a/late", so "b/.hidden" is missed. "notes.TMP" counts as temporary despite its
    // capitals, and "b/.hidden" is hidden because of the dot that starts its last component. A
    // null prefix behaves like an empty one.
    const Case cases[] = {
        {"", 0, {"a/one", "a/two", "b/x", "a/late", "b/.hidden", "notes.TMP"}},
        {nullptr, 0, {"a/one", "a/two", "b/x", "a/late", "b/.hidden", "notes.TMP"}},
        // The scan stops at the first node after the matching run.
        {"a/", 0, {"a/one", "a/two"}},
        {"b/", 0, {"b/x"}},
        {"a/late", 0, {"a/late"}},
        {"zzz", 0, {}},
        {"", kFileEnumerateSkipHiddenFiles, {"a/one", "a/two", "b/x", "a/late", "notes.TMP"}},
        {"", kFileEnumerateSkipTmpFiles, {"a/one", "a/two", "b/x", "a/late", "b/.hidden"}},
        // Nodes are files: skipping directories drops nothing.
        {"", kFileEnumerateSkipVisibleDirectories, {"a/one", "a/two", "b/x", "a/late", "b/.hidden", "notes.TMP"}},
        {"", kFileEnumerateSkipVisibleFiles, {"b/.hidden"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.prefix ? c.prefix : "<null>") + " flags " + std::to_string(c.flags));
        dynamic_array<FileEntryInfo> entries(kMemTempAlloc);
        ASSERT_TRUE(reader->Enumerate(c.prefix, &entries, c.flags));
        std::vector<std::string> listed;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_FALSE(entries[i].isDirectory);
            // Holds for "b/.hidden" too: the leading dot matters to the skip flags but is not
            // reported in the entry.
            EXPECT_FALSE(entries[i].isHidden);
            listed.push_back(entries[i].path);
        }
        EXPECT_EQ(c.expected, listed);
    }
    EXPECT_FALSE(reader->Enumerate("", nullptr, 0));
    reader->Release();
}

TEST(ArchiveReaderDirectory, DirectoryFromFileParsesWholeAndRejectsTruncated)
{
    std::vector<TestNode> nodes = SampleNodes();
    FsOptions options;
    options.blocks = kBlocksRaw;
    // Keeps the directory out of the blocks info, so Initialize succeeds without knowing the nodes
    // and they have to be supplied by TryReadDirectoryInfoFromFile.
    options.directoryInBlocksInfo = false;
    Bytes archive = BuildFsArchive(nodes, options);

    // Raw blocks: the data space, directory first, lies unchanged in the file after the data start.
    auto leading = [&](ArchiveStorageReader* reader, size_t length) {
        size_t start = (size_t)reader->GetDataStart();
        // Capped at what follows the data start, so a case can pass the full archive size to mean
        // everything.
        length = std::min(length, archive.size() - start);
        return Bytes(archive.begin() + start, archive.begin() + start + length);
    };

    struct Case
    {
        const char* name;
        size_t length;
        bool parses;
    };
    const Case cases[] = {{"whole data space", archive.size(), true},
                          {"directory cut short", 40, false},
                          {"count only", 4, false},
                          {"empty file", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new reader per case, because a directory parsed in one case would otherwise still be
        // present in the next.
        ArchiveStorageReader* reader = OpenInMemory(archive);
        ASSERT_FALSE(reader->IsDirectoryRead());
        StandaloneMemoryFile memory(leading(reader, c.length));
        EXPECT_EQ(c.parses, reader->TryReadDirectoryInfoFromFile(&memory.file));
        EXPECT_EQ(c.parses, reader->IsDirectoryRead());
        if (c.parses)
        {
            ASSERT_EQ(nodes.size(), reader->GetDirectoryInfo().nodes.size());
            for (const TestNode& node : nodes)
            {
                const Node* found = reader->FindNode(node.path.c_str());
                ASSERT_NE(nullptr, found) << node.path;
                Bytes out(node.data.size());
                uint64_t got = 0;
                ASSERT_TRUE(reader->Read(found->offset, found->size, out.data(), &got));
                EXPECT_TRUE(out == node.data) << node.path;
            }
        }
        else
        {
            // A directory that breaks off part way is rejected as a whole: entries parsed before
            // the break must not stay behind, or lookups would work on half a directory.
            EXPECT_TRUE(reader->GetDirectoryInfo().nodes.empty());
        }
        reader->Release();
    }
    ArchiveStorageReader* reader = OpenInMemory(archive);
    EXPECT_FALSE(reader->TryReadDirectoryInfoFromFile(nullptr));
    reader->Release();
}

class ArchiveCreatorMemoryFileSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start has to come before GetFileSystem() is used, and the memory part must be mounted
        // before a test opens a "mem:/" path.
        FileSystem::Start();
        ASSERT_NE(nullptr, GetFileSystem().MountMemoryFileSystem());
    }
    void TearDown() override { FileSystem::Shutdown(); }

    static bool WriteMemoryFile(const char* path, const Bytes& bytes)
    {
        FileAccessor file;
        uint64_t written = 0;
        // True only if the open, the write, the byte count and the close all succeed; the chain
        // stops at the first failure.
        return file.Open(path, kFilePermissionWrite) && file.Write(bytes.size(), bytes.data(), &written) &&
               written == bytes.size() && file.Close();
    }
    // Binding the entry to the given handler makes the lookup go through that file system and not
    // through global routing. Failures come back as short marker strings, "<x>" for open and "<r>"
    // for read, so they differ from an empty file, which gives an empty vector.
    static Bytes ReadThrough(FileSystemHandler& fs, const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(FileSystemEntry(path.c_str(), &fs), kFilePermissionRead))
            return Bytes({'<', 'x', '>'});
        Bytes out((size_t)file.Size());
        uint64_t got = 0;
        if (!out.empty() && !file.Read(0, out.size(), out.data(), &got))
            return Bytes({'<', 'r', '>'});
        // Cut to the bytes really delivered, so a short read shows up as a mismatch.
        out.resize((size_t)got);
        return out;
    }
};

TEST_F(ArchiveCreatorMemoryFileSystem, CreatesIntoMemoryAndReadsBackThroughArchiveFileSystem)
{
    std::vector<TestNode> nodes = SampleNodes();
    Bytes fromFile = MakeData(150000, 7, true);
    ASSERT_TRUE(WriteMemoryFile("mem:/source.bin", fromFile));
    // Must stay the last node: the append loop below stops one short of the end, and this one is
    // added from its source file instead. The final read-back then covers both ways of appending.
    nodes.push_back({"copied/source.bin", fromFile, 0});

    for (bool atStart : {true, false})
    {
        SCOPED_TRACE(atStart ? "blocks info at start" : "blocks info at end");
        const char* path = atStart ? "mem:/start.archive" : "mem:/end.archive";
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(path, atStart));
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 5, 65536));
        // Running checksum over the node data, updated in append order. Reordering the appends
        // without reordering these updates would break the comparison.
        uLong crc = crc32(0, Z_NULL, 0);
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
        {
            const TestNode& node = nodes[i];
            ASSERT_TRUE(creator.AppendData(node.path.c_str(), node.flags, node.data.data(), node.data.size()));
            crc = crc32(crc, node.data.data(), (uInt)node.data.size());
        }
        ASSERT_TRUE(creator.AppendDataFromFile("mem:/source.bin", "copied/source.bin", 0));
        crc = crc32(crc, fromFile.data(), (uInt)fromFile.size());
        uint32_t checksum = 12345;
        ASSERT_TRUE(creator.Finalize(&checksum));
        EXPECT_EQ(atStart ? (uint32_t)crc : 0u, checksum);

        EXPECT_FALSE(FileSystemEntry((std::string(path) + ".tmp").c_str()).Exists());
        FileSystemEntry created(path);
        ASSERT_TRUE(created.Exists());
        // The size recorded in the header must match the real file length, header and blocks info
        // included.
        EXPECT_EQ(creator.GetHeader().size, created.Size());

        ArchiveFileSystem fs("/app/Data/");
        // With an empty mount prefix, a node is found at the root followed directly by its own
        // path. The same archive path later serves as the key for unmounting.
        ASSERT_TRUE(fs.MountArchive(path, ""));
        for (const TestNode& node : nodes)
            EXPECT_TRUE(ReadThrough(fs, "/app/Data/" + node.path) == node.data) << node.path;
        EXPECT_TRUE(fs.UnmountArchive(path));
    }
}

TEST_F(ArchiveCreatorMemoryFileSystem, MissingSourceFileFailsCleanly)
{
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize("mem:/broken.archive", false));
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 5, 65536));
    EXPECT_FALSE(creator.AppendDataFromFile("mem:/absent.bin", "absent.bin", 0));
    // The failed append must not leave a node behind, even though a block was already open.
    EXPECT_TRUE(creator.GetNodes().empty());
}
// An archive already in the target form is copied as it comes; the copy must reach the memory file
// system too, where bundle loads without a download cache keep their converted archives.
TEST_F(ArchiveCreatorMemoryFileSystem, ConverterCopiesIntoMemory)
{
    struct Target : IArchiveStorageConverterListener
    {
        bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
        {
            // The target is set up from inside this callback, once the blocks info is known. It
            // asks for no compression, which is what the raw source blocks already have.
            return converter->InitializeTargetArchive("mem:/copied.archive", kCompressionNone,
                                                      131072);
        }
        bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter*, ArchiveStorageReader*) override
        {
            return true;
        }
    };
    std::vector<TestNode> nodes = SampleNodes();
    FsOptions raw;
    raw.blocks = kBlocksRaw;
    const Bytes archive = BuildFsArchive(nodes, raw);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "inline");
        Target target;
        ArchiveStorageConverter converter(&target, threaded);
        // Pieces of 5000 bytes, with a shorter last one, make the parts of the archive break at
        // arbitrary points, so the converter has to carry unfinished input over between calls. A
        // negative result means failure.
        for (size_t pos = 0; pos < archive.size(); pos += 5000)
            ASSERT_GE(converter.ProcessData(archive.data() + pos, std::min<size_t>(5000, archive.size() - pos)), 0);
        ASSERT_TRUE(converter.FinalizeTargetArchive(nullptr));
        MemoryFileSystem* memory = GetFileSystem().GetMemoryFileSystem();
        ASSERT_NE(nullptr, memory);
        // The second round writes to the same path as the first, so this also shows that an
        // existing target is replaced with an identical copy.
        EXPECT_TRUE(ReadThrough(*memory, "mem:/copied.archive") == archive);
    }
}
} // namespace
