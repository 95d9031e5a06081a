/*
 * Checks how paths under the archive root are resolved, either redirected to another path or
 * served from a mounted bundle. The fixture gives each of its tests a fresh temporary folder and a
 * running file system, and the tests read through the general file interface, so the handler's
 * mounting is exercised too. The last test stands outside the fixture because it needs the state
 * before start-up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/Archive/AssetBundleFileSystem.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

using namespace archivetest;

namespace AssetBundleFileSystemTestsSupport
{
class AssetBundleFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/bundlefs-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Root = folder;
        FileSystem::Start();
    }
    void TearDown() override
    {
        FileSystem::Shutdown();
        std::string command = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    // Failures come back as marker texts, so a test can expect a failed open with the same
    // comparison it uses for contents. An empty file skips the read and gives an empty string.
    static std::string ReadAll(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFilePermissionRead))
            return "<cannot open>";
        std::string text((size_t)file.Size(), '\0');
        uint64_t got = 0;
        if (!text.empty() && !file.Read(0, text.size(), &text[0], &got))
            return "<read failed>";
        text.resize((size_t)got);
        return text;
    }
    std::string m_Root;
};
} // namespace
using namespace AssetBundleFileSystemTestsSupport;

TEST_F(AssetBundleFileSystemTest, RedirectsAndBundleArchivesUnderTheRoot)
{
    std::string target = AppendPathName(m_Root, "y");
    FILE* f = fopen(target.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("redirected", f);
    fclose(f);

    AssetBundleFileSystem fs(kAssetBundleRootPath);
    // The root prefix and leading slashes are dropped to get the relative form. ToAbsolute must
    // leave an absolute path alone, and a slash before the scheme makes the path foreign to the
    // handler.
    EXPECT_EQ("x/y", fs.GetRelativeFileSystemPath("archive://x/y"));
    EXPECT_EQ("x", fs.GetRelativeFileSystemPath("/x"));
    EXPECT_EQ("archive:/x", fs.ToAbsolute("x"));
    EXPECT_EQ("archive:/x", fs.ToAbsolute("archive:/x"));
    EXPECT_FALSE(fs.CanHandle("/archive:/x"));

    // Adding a redirect is enough to mount the handler; no archive is needed.
    fs.AddPath("archive:/x", target.c_str());
    EXPECT_TRUE(fs.IsMountedGlobally());
    EXPECT_EQ("redirected", ReadAll("archive:/x"));
    // No archive file system yet: removing the last redirect keeps the handler mounted.
    fs.RemovePath("archive:/x");
    EXPECT_TRUE(fs.IsMountedGlobally());
    EXPECT_EQ("<cannot open>", ReadAll("archive:/x"));

    std::vector<TestNode> nodes = {{"CAB-1/CAB-1", MakeData(3000, 1, true), 4},
                                   {"CAB-1/CAB-1.resS", MakeData(100, 2, true), 0}};
    // Node paths are relative to the root, so "CAB-1/CAB-1" is opened as "archive:/CAB-1/CAB-1".
    Bytes bundle = BuildFsArchive(nodes, FsOptions());
    ArchiveStorageReader* reader = new ArchiveStorageReader();
    ASSERT_EQ(0, reader->Initialize(new ArchiveMemorySource(bundle.data(), bundle.size()), 0));
    ASSERT_TRUE(fs.AddArchive(reader));
    EXPECT_EQ(std::string(nodes[1].data.begin(), nodes[1].data.end()), ReadAll("archive:/CAB-1/CAB-1.resS"));
    EXPECT_EQ(3000u, ReadAll("archive:/CAB-1/CAB-1").size());
    EXPECT_EQ("<cannot open>", ReadAll("archive:/CAB-2/CAB-2"));
    EXPECT_FALSE(FileSystemEntry("archive:/CAB-2/CAB-2").Exists());
    EXPECT_TRUE(FileSystemEntry("archive:/CAB-1/CAB-1").Exists());
    // With neither archives nor redirects left, the handler now unmounts, unlike after the
    // RemovePath above. The test still releases reader afterwards, so removal must leave it valid.
    fs.RemoveArchive(reader);
    EXPECT_FALSE(fs.IsMountedGlobally());
    EXPECT_FALSE(FileSystemEntry("archive:/CAB-1/CAB-1").Exists());
    reader->Release();

    // A path that is no archive fails and leaves the handler unmounted.
    EXPECT_FALSE(fs.AddArchive(target.c_str()));
    EXPECT_FALSE(fs.IsMountedGlobally());

    // An entry never handed on answers false and writes no out-parameter.
    FileEntryData raw;
    raw.SetPath("archive:/x");
    // A one-byte read could report at most 1, so a count still at 99 proves that nothing was
    // written.
    uint64_t count = 99;
    char byte;
    EXPECT_FALSE(fs.Read(raw, 1, &byte, &count));
    EXPECT_EQ(99u, count);
    EXPECT_FALSE(fs.Open(raw, kFilePermissionRead, kFileAutoBehaviorNone));
    EXPECT_EQ(0, raw.lastError);
    EXPECT_STREQ("ArchiveRedirect", fs.Name());
}

// An empty file counts as created, and neither query accepts the other kind of entry.
TEST_F(AssetBundleFileSystemTest, CreatedFilesAndFolders)
{
    std::string folder = AppendPathName(m_Root, "folder");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    std::string file = AppendPathName(folder, "file.txt");
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_TRUE(IsFileCreated(file));
    EXPECT_FALSE(IsFileCreated(folder));
    EXPECT_TRUE(IsDirectoryCreated(folder));
    EXPECT_FALSE(IsDirectoryCreated(file));
    EXPECT_FALSE(IsFileCreated(AppendPathName(m_Root, "missing")));
}

TEST_F(AssetBundleFileSystemTest, RedirectCyclesFailToOpenAndChainsAreFollowed)
{
    std::string target = AppendPathName(m_Root, "end");
    FILE* f = fopen(target.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("end of chain", f);
    fclose(f);
    // A local object, so it is gone before TearDown shuts the file system down.
    AssetBundleFileSystem fs(kAssetBundleRootPath);
    // Three shapes: a loop of two, a path that points to itself, and a chain of two steps that
    // ends at a real file.
    fs.AddPath("archive:/a", "archive:/b");
    fs.AddPath("archive:/b", "archive:/a");
    fs.AddPath("archive:/self", "archive:/self");
    fs.AddPath("archive:/one", "archive:/two");
    fs.AddPath("archive:/two", target.c_str());
    for (const char* path : {"archive:/a", "archive:/b", "archive:/self"})
    {
        EXPECT_EQ("<cannot open>", ReadAll(path)) << path;
        // The existence query follows redirects as well, so it too must come to an end on a cycle.
        EXPECT_FALSE(FileSystemEntry(path).Exists()) << path;
    }
    EXPECT_EQ("end of chain", ReadAll("archive:/one"));
    for (const char* path : {"archive:/a", "archive:/b", "archive:/self", "archive:/one", "archive:/two"})
        fs.RemovePath(path);
}

// Not a fixture test, because SetUp would start the file system. The two ASSERT checks guard that
// precondition: were either to fail, the later answers would prove nothing.
TEST(FileQueriesBeforeStartUp, AnswerWithoutAFileSystemOrReadManager)
{
    // Called before start-up mounts the file system or starts the read thread.
    ASSERT_FALSE(FileSystemIsMounted());
    // The folder does exist on the platform, so false can only come from the missing file system.
    EXPECT_FALSE(IsFileCreated("/tmp"));
    EXPECT_FALSE(IsDirectoryCreated("/tmp"));
    ASSERT_EQ(nullptr, GetAsyncReadManager());
    char byte;
    AsyncReadCommand command;
    command.path = "/etc/hostname";
    command.buffer = &byte;
    command.size = 1;
    // No read thread exists to complete the command, so the request itself has to mark it failed;
    // otherwise the wait would not return.
    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kAsyncReadFailed, command.status.load());
    // Nothing is checked here beyond the calls returning normally.
    AsyncReadForceCloseFile("/etc/hostname");
    AsyncReadForceCloseAllFiles();
}
