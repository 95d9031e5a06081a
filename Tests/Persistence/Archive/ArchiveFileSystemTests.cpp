/*
 * Exercises ArchiveFileSystem, which shows the nodes of mounted archives as files below a root
 * path. Most tests build archive bytes, mount them from memory or disk, and look paths up through
 * entries bound to that one instance. A mount is undone with the key it was made with: the archive
 * path, the memory address or the reader. Further tests change mounts while another thread does
 * lookups, open an archive file through an adapter without any path, and place an archive over a
 * data folder in the global file system.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/Archive/ArchiveStorageCreator.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

using namespace archivetest;
using namespace ArchiveStorageHeader;

namespace ArchiveFileSystemTestsSupport
{
// Returns the content of one file as seen by the given handler. The markers "<x>" for a failed
// open and "<r>" for a failed read keep failures apart from an empty file, whose result is an
// empty vector.
Bytes ReadThrough(FileSystemHandler& fs, const std::string& path)
{
    FileAccessor file;
    if (!file.Open(FileSystemEntry(path.c_str(), &fs), kFilePermissionRead))
        return Bytes({'<', 'x', '>'});
    Bytes out((size_t)file.Size());
    uint64_t got = 0;
    if (!out.empty() && !file.Read(0, out.size(), out.data(), &got))
        return Bytes({'<', 'r', '>'});
    out.resize((size_t)got);
    file.Close();
    return out;
}

// Returns the listed paths in the order the file system reports them. The call's own result goes
// to ok when given, because an empty list alone does not say whether the folder was found.
std::vector<std::string> Listed(ArchiveFileSystem& fs, const char* path, bool recursive, bool* ok = nullptr)
{
    dynamic_array<FileEntryInfo> out;
    bool result = fs.Enumerate(path, &out, recursive, nullptr, kFileEnumerateAll);
    if (ok)
        *ok = result;
    std::vector<std::string> paths;
    for (size_t i = 0; i < out.size(); ++i)
        paths.push_back(out[i].path);
    return paths;
}

// A small tree in which every size differs, so a mixed-up node is noticed. "Resources.txt" shares
// its beginning with the folder without being in it, and "Resources/b/c" has no node for
// "Resources/b". Tests pick nodes by index (3 and 4), so new entries must not shift these.
std::vector<TestNode> TreeNodes()
{
    return {{"Resources", Bytes(), kNodeDirectory},
            {"Resources.txt", MakeData(10, 1, true), 0},
            {"Resources/a", MakeData(20, 2, true), 0},
            {"Resources/b/c", MakeData(30, 3, true), 0},
            {"level0", MakeData(40, 4, true), 4}};
}

class ArchiveFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/archivefs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Root = folder;
    }
    void TearDown() override
    {
        // Only some tests start the global file system. It is shut down before the folder is
        // deleted, because a mounted archive may lie inside that folder.
        if (FileSystemIsMounted())
            FileSystem::Shutdown();
        std::string command = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    // The name may contain a subfolder, which must already exist. If the file cannot be opened,
    // the test is marked as failed and the path is still returned.
    std::string WriteFile(const char* name, const Bytes& bytes)
    {
        std::string path = AppendPathName(m_Root, name);
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        if (f)
        {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return path;
    }
    std::string m_Root;
};
} // namespace
using namespace ArchiveFileSystemTestsSupport;

TEST_F(ArchiveFileSystemTest, EveryStoredFormReadsBackThroughTheFileSystem)
{
    std::vector<TestNode> nodes = SampleNodes();
    std::vector<NamedArchive> forms = BuildEveryForm(nodes);

    // And an archive written by the creator in each of its modes.
    for (bool atStart : {true, false})
    {
        std::string path = AppendPathName(m_Root, atStart ? "created-start" : "created-end");
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(path.c_str(), atStart));
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 5, 65536));
        for (const TestNode& node : nodes)
            ASSERT_TRUE(creator.AppendData(node.path.c_str(), node.flags, node.data.data(), node.data.size()));
        ASSERT_TRUE(creator.Finalize(nullptr));
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        Bytes bytes;
        uint8_t buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(f);
        // The creator's output joins the prepared forms, so the loop below puts them through
        // identical checks.
        forms.push_back({atStart ? "creator, blocks info at start" : "creator, blocks info at end", bytes});
    }

    for (NamedArchive& form : forms)
    {
        SCOPED_TRACE(form.name);
        ArchiveFileSystem fs("/app/Data/");
        ASSERT_TRUE(fs.MountArchiveFromMemory(form.bytes.data(), form.bytes.size(), false));
        for (const TestNode& node : nodes)
        {
            EXPECT_TRUE(ReadThrough(fs, "/app/Data/" + node.path) == node.data) << node.path;
            FileSystemEntry entry(("/app/Data/" + node.path).c_str(), &fs);
            EXPECT_EQ(node.data.size(), fs.Size(entry.Data()));
        }
        // The data address identifies the mount, so the byte vector must not be reallocated
        // between mounting and unmounting.
        EXPECT_TRUE(fs.UnmountArchiveFromMemory(form.bytes.data()));
        EXPECT_FALSE(fs.HasMountedArchives());
    }
}

TEST_F(ArchiveFileSystemTest, PathsAndOpenFiles)
{
    Bytes archive = BuildFsArchive(TreeNodes(), FsOptions());
    ArchiveFileSystem fs("/app/Data/");
    ASSERT_TRUE(fs.MountArchiveFromMemory(archive.data(), archive.size(), false));
    // The trailing slash given to the constructor is dropped from the root.
    EXPECT_EQ("/app/Data", fs.GetRootPath());

    // The root is removed as a plain string prefix and a leading slash is then ignored.
    // "/app/Datalevel0" therefore also leaves "level0", although no slash separates the two parts.
    const char* const kSameItem[] = {"/app/Data/level0", "/app/Datalevel0", "level0", "/level0"};
    for (const char* path : kSameItem)
    {
        EXPECT_EQ("level0", fs.GetLocalPath(path)) << path;
        EXPECT_TRUE(fs.Exists(FileSystemEntry(path, &fs).Data())) << path;
    }
    // The root may occur anywhere in the path, not just at its start; a part of the root is not
    // enough.
    EXPECT_TRUE(fs.CanHandle("x/app/Data/y"));
    EXPECT_FALSE(fs.CanHandle("/app/Dat"));
    EXPECT_TRUE(fs.IsAbsoluteFilePath("/app/Data/level0"));
    EXPECT_FALSE(fs.IsAbsoluteFilePath("level0"));
    EXPECT_EQ("/app/Data/level0", fs.ToAbsolute("level0"));
    EXPECT_TRUE(fs.IsDir(FileSystemEntry("Resources", &fs).Data()));
    EXPECT_FALSE(fs.IsDir(FileSystemEntry("level0", &fs).Data()));
    std::string parent;
    EXPECT_TRUE(fs.Parent(FileSystemEntry("/app/Data/Resources/a", &fs).Data(), parent));
    EXPECT_EQ("/app/Data/Resources", parent);
    // The parent would be "Resources/b", which has no node of its own, so the call fails even
    // though a file lies below it.
    EXPECT_FALSE(fs.Parent(FileSystemEntry("/app/Data/Resources/b/c", &fs).Data(), parent));

    // Writing is refused without touching the entry's last error.
    FileSystemEntry level0("/app/Data/level0", &fs);
    FileEntryData data = level0.Data();
    data.lastError = 77;
    EXPECT_FALSE(fs.Open(data, kFilePermissionWrite, kFileAutoBehaviorNone));
    EXPECT_EQ(77, data.lastError);
    EXPECT_FALSE(fs.Open(data, kFilePermissionReadWrite, kFileAutoBehaviorNone));

    FileAccessor file;
    ASSERT_TRUE(file.Open(level0, kFilePermissionRead));
    EXPECT_EQ(40u, file.Size());
    // Run in order on one open file, as relative seeks build on the row before. The file has 40
    // bytes and a seek must land on 0 to 39. Offsets from the end count backwards: 1 gives 40 - 1
    // = 39, while 0 gives 40 and is refused. From 39, -1 leads to 38. From 5, -6 would lead to -1,
    // so it is refused and the position stays at 5.
    const struct
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    } seeks[] = {{40, kFileOriginBegin, false, 0}, {0, kFileOriginEnd, false, 0}, {1, kFileOriginEnd, true, 39},
                 {-1, kFileOriginCurrent, true, 38}, {5, kFileOriginBegin, true, 5},   {-6, kFileOriginCurrent, false, 5}};
    for (const auto& s : seeks)
    {
        EXPECT_EQ(s.ok, file.Seek(s.offset, s.origin)) << s.offset << " " << s.origin;
        EXPECT_EQ(s.position, file.Position());
    }
    uint8_t byte[4];
    uint64_t got = 0;
    ASSERT_TRUE(file.Read(4, byte, &got));
    EXPECT_EQ(4u, got);
    // The read began at 5, where the last successful seek left the position, and moved it on by 4.
    EXPECT_EQ(9u, file.Position());
    // Reading at a given offset has a different limit from seeking: 40, the exact end, succeeds
    // with zero bytes, and only beyond it does the read fail.
    EXPECT_FALSE(file.Read(41, 1, byte, &got));
    ASSERT_TRUE(file.Read(40, 1, byte, &got));
    EXPECT_EQ(0u, got);
    uint64_t written = 0;
    EXPECT_FALSE(file.Write(1, byte, &written));
    EXPECT_FALSE(file.SetLength(3));

    // An open file keeps its archive readable after the unmount.
    ASSERT_TRUE(fs.UnmountArchiveFromMemory(archive.data()));
    EXPECT_FALSE(fs.Exists(level0.Data()));
    // A path that is no longer mounted reports size 0.
    EXPECT_EQ(0u, fs.Size(FileSystemEntry("/app/Data/level0", &fs).Data()));
    Bytes all(40);
    ASSERT_TRUE(file.Read(0, 40, all.data(), &got));
    EXPECT_TRUE(all == TreeNodes()[4].data);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(fs.UnmountArchiveFromMemory(archive.data()));
}

TEST_F(ArchiveFileSystemTest, EnumerationListsChildrenOnly)
{
    Bytes archive = BuildFsArchive(TreeNodes(), FsOptions());
    ArchiveFileSystem fs("/app/Data");
    ASSERT_TRUE(fs.MountArchiveFromMemory(archive.data(), archive.size(), false));
    typedef std::vector<std::string> List;
    // "Resources" without recursion gives neither "Resources.txt", which merely starts alike, nor
    // "Resources/b/c", which lies deeper. Results keep the form of the query: a relative path
    // lists relative paths, an absolute one absolute paths. "Resources/b" fails like an unknown
    // folder, because there is no directory node for it.
    const struct
    {
        const char* path;
        bool recursive;
        bool ok;
        List listed;
    } cases[] = {
        {"Resources", false, true, {"Resources/a"}},
        {"Resources/", true, true, {"Resources/a", "Resources/b/c"}},
        {"/app/Data/Resources", false, true, {"/app/Data/Resources/a"}},
        {"", false, true, {"Resources", "Resources.txt", "level0"}},
        {"Nothing", false, false, {}},
        {"Resources/b", true, false, {}},
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(c.listed, Listed(fs, c.path, c.recursive, &ok)) << c.path;
        EXPECT_EQ(c.ok, ok) << c.path;
    }
    dynamic_array<FileEntryInfo> out;
    ASSERT_TRUE(fs.Enumerate("", &out, false, nullptr, kFileEnumerateSkipVisibleDirectories));
    // Of the three top-level nodes, the "Resources" folder is skipped, leaving "Resources.txt" and
    // "level0".
    ASSERT_EQ(2u, out.size());
    EXPECT_STREQ("Resources.txt", out[0].path);
}

TEST_F(ArchiveFileSystemTest, MountsByPathPrefixAndMemoryNumbering)
{
    // Both archives contain "shared" with different content, so a read shows which mount answers.
    std::vector<TestNode> first = {{"a.txt", MakeData(10, 1, true), 0}, {"shared", MakeData(11, 2, true), 0}};
    std::vector<TestNode> second = {{"shared", MakeData(12, 3, true), 0}};
    std::string pathA = WriteFile("a.ostra3d", BuildFsArchive(first, FsOptions()));
    std::string pathB = WriteFile("b.ostra3d", BuildFsArchive(second, FsOptions()));

    ArchiveFileSystem fs("archive:/");
    // The prefix is put directly in front of the node path, so it has to bring its own slash:
    // "CAB-1/" and "a.txt" become "CAB-1/a.txt".
    ASSERT_TRUE(fs.MountArchive(pathA.c_str(), "CAB-1/"));
    // Mounting an archive path that is already mounted is refused.
    EXPECT_FALSE(fs.MountArchive(pathA.c_str(), "CAB-1/"));
    EXPECT_FALSE(fs.MountArchive(AppendPathName(m_Root, "missing").c_str(), nullptr));
    ASSERT_TRUE(fs.MountArchive(pathB.c_str(), "CAB-1/"));
    EXPECT_TRUE(ReadThrough(fs, "archive:/CAB-1/a.txt") == first[0].data);
    // The later mount wins a shared path; unmounting it removes the path altogether.
    EXPECT_TRUE(ReadThrough(fs, "archive:/CAB-1/shared") == second[0].data);
    EXPECT_TRUE(fs.UnmountArchive(pathB.c_str()));
    EXPECT_FALSE(fs.Exists(FileSystemEntry("archive:/CAB-1/shared", &fs).Data()));
    EXPECT_FALSE(fs.UnmountArchive(pathB.c_str()));
    // The first archive is still mounted and still contains "shared", but the path does not come
    // back; "a.txt" is what remains.
    EXPECT_EQ((std::vector<std::string>{"CAB-1/a.txt"}), Listed(fs, "", true));

    Bytes m0 = BuildFsArchive(first, FsOptions()), m1 = BuildFsArchive(second, FsOptions());
    ASSERT_TRUE(fs.MountArchiveFromMemory(m0.data(), m0.size(), false));
    ASSERT_TRUE(fs.MountArchiveFromMemory(m1.data(), m1.size(), false));
    MemoryFileSystem* memory = fs.GetMemoryFileSystem();
    ASSERT_NE(nullptr, memory);
    // Archives mounted from memory appear in this instance's own memory file system under numbered
    // names. Removing number 0 leaves the name of number 1 as it is.
    EXPECT_NE(nullptr, memory->FindNode("memarchive0"));
    EXPECT_NE(nullptr, memory->FindNode("memarchive1"));
    EXPECT_TRUE(fs.UnmountArchiveFromMemory(m0.data()));
    EXPECT_EQ(nullptr, memory->FindNode("memarchive0"));
    EXPECT_NE(nullptr, memory->FindNode("memarchive1"));
    Bytes garbage = MakeData(100, 5, false);
    EXPECT_FALSE(fs.MountArchiveFromMemory(garbage.data(), garbage.size(), false));

    // A caller-owned reader keeps its reference.
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    ASSERT_EQ(0, reader->Initialize(pathB.c_str(), 0));
    // This overload of MountArchive takes no prefix argument, so the prefix has to be set on the
    // reader before mounting.
    reader->SetMountPrefix("own/");
    ASSERT_TRUE(fs.MountArchive(reader));
    EXPECT_TRUE(ReadThrough(fs, "archive:/own/shared") == second[0].data);
    EXPECT_TRUE(fs.UnmountArchive(reader));
    EXPECT_FALSE(fs.Exists(FileSystemEntry("archive:/own/shared", &fs).Data()));
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, NodePathsCannotLeaveTheMountPoint)
{
    // The first three paths would resolve outside the mount point: by climbing, by being absolute,
    // and by climbing further than they descend. The last one has two dots inside a name, which is
    // no parent step, so it must be kept. Refused nodes are left out one by one while the mount
    // itself succeeds.
    std::vector<TestNode> nodes = {{"../escape", MakeData(5, 1, true), 0},
                                   {"/etc/absolute", MakeData(5, 2, true), 0},
                                   {"a/../../up", MakeData(5, 3, true), 0},
                                   {"fine/name..txt", MakeData(5, 4, true), 0}};
    Bytes archive = BuildFsArchive(nodes, FsOptions());
    ArchiveFileSystem fs("/app/Data");
    ASSERT_TRUE(fs.MountArchiveFromMemory(archive.data(), archive.size(), false));
    EXPECT_EQ((std::vector<std::string>{"fine/name..txt"}), Listed(fs, "", true));
    EXPECT_FALSE(fs.Exists(FileSystemEntry("/app/Data/../escape", &fs).Data()));
    EXPECT_FALSE(fs.Exists(FileSystemEntry("/app/Data//etc/absolute", &fs).Data()));
}

TEST_F(ArchiveFileSystemTest, LookupsWhileMountsChange)
{
    Bytes archive = BuildFsArchive(TreeNodes(), FsOptions());
    ArchiveFileSystem fs("/app/Data");
    std::atomic<bool> stop(false);
    std::atomic<int> seen(0);
    std::thread lookups([&] {
        FileSystemEntry entry("/app/Data/level0", &fs);
        while (!stop.load())
        {
            uint64_t size = fs.Size(entry.Data());
            // A lookup may find the archive mounted (40 bytes, the size of "level0") or not (0).
            // Any other value would mean a half-changed state was seen, and pushes the counter far
            // below zero.
            if (size != 0 && size != 40)
                seen = -1000000;
            if (fs.Exists(entry.Data()))
                ++seen;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(fs.MountArchiveFromMemory(archive.data(), archive.size(), false));
        ASSERT_TRUE(fs.UnmountArchiveFromMemory(archive.data()));
    }
    // The thread uses the locals above by reference, so it has to be joined before they go out of
    // scope and before the counter is judged.
    stop = true;
    lookups.join();
    // Zero is accepted, because the thread may happen not to catch the archive while it is
    // mounted.
    EXPECT_GE(seen.load(), 0);
}

TEST_F(ArchiveFileSystemTest, FileAdapterForwardsToItsFile)
{
    std::vector<TestNode> nodes = TreeNodes();
    Bytes archive = BuildFsArchive(nodes, FsOptions());
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    ASSERT_EQ(0, reader->Initialize(new ArchiveMemorySource(archive.data(), archive.size()), 0));
    // Allocated with the same memory label that is passed on below, since the adapter takes over
    // the file and deletes it.
    IFile* file = OSTRA_NEW(ArchiveReadFile, kMemFile)(reader, *reader->FindNode("Resources/b/c"));
    reader->Release(); // the file holds its own reference
    FileSystemEntry entry = IFileAdapter::CreateFileSystemEntry(kMemFile, file, true);
    // The entry has neither path nor handler, so opening it can only work through the file
    // attached to it.
    EXPECT_STREQ("", entry.Path());
    EXPECT_EQ(nullptr, entry.Handler());
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFilePermissionRead));
    EXPECT_EQ(30u, accessor.Size());
    Bytes out(30);
    uint64_t got = 0;
    ASSERT_TRUE(accessor.Read(30, out.data(), &got));
    EXPECT_TRUE(out == nodes[3].data);
    EXPECT_TRUE(accessor.Seek(3, kFileOriginBegin));
    EXPECT_EQ(3u, accessor.Position());
    EXPECT_TRUE(accessor.Close()); // deletes the adapter and, as it owns it, the file
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveShadowsTheDataFolder)
{
    std::string data = AppendPathName(m_Root, "Data");
    // The folder must exist before WriteFile puts anything below it, as fopen creates no
    // directories.
    ASSERT_EQ(0, mkdir(data.c_str(), 0755));
    // "both.txt" exists here and on disk with different text, so its content tells which source
    // was used.
    std::vector<TestNode> nodes = {{"both.txt", Bytes({'a', 'r', 'c', 'h', 'i', 'v', 'e'}), 0},
                                   {"level0", MakeData(1000, 9, true), 4}};
    WriteFile("Data/both.txt", Bytes({'d', 'i', 's', 'k'}));
    WriteFile("Data/disk.txt", Bytes({'d'}));
    std::string archivePath = WriteFile("Data/data.ostra3d", BuildFsArchive(nodes, FsOptions()));

    FileSystem::Start();
    // The factory has to be in place before the data folder is mounted, as the player data archive
    // checked below depends on it.
    InstallPlayerDataArchiveFactory();
    GetFileSystem().MountDataFolderFileSystem(data.c_str(), archivePath.c_str());
    ASSERT_NE(nullptr, GetFileSystem().GetPlayerDataArchive());
    EXPECT_STREQ("Archive", GetFileSystem().GetPlayerDataArchive()->Name());

    auto readAll = [](const std::string& path) {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFilePermissionRead))
            return std::string("<cannot open>");
        std::string text((size_t)file.Size(), '\0');
        uint64_t got = 0;
        file.Read(0, text.size(), &text[0], &got);
        text.resize((size_t)got);
        return text;
    };
    // Three cases: in both places the archive wins, a file found only on disk is still reachable,
    // and one found only in the archive appears as if it lay in the folder.
    EXPECT_EQ("archive", readAll(AppendPathName(data, "both.txt")));
    EXPECT_EQ("d", readAll(AppendPathName(data, "disk.txt")));
    EXPECT_EQ(1000u, readAll(AppendPathName(data, "level0")).size());
    // The factory is global state; clearing it keeps it from reaching later tests in the same
    // process. TearDown shuts down the file system itself.
    SetPlayerDataArchiveFactory(nullptr);
}
