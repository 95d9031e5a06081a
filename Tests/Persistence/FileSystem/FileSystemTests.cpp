/*
 * Tests how the file system picks a handler for a path, what it answers when none applies, and how
 * entries, accessors, enumeration and handler chains behave on top of that. Stub handlers with
 * fixed results isolate base class defaults, mount order and chains; other tests use the real disk
 * and memory handlers. Stubs that get mounted live on the stack, so they are unmounted before
 * their scope ends. The archive tests swap a global factory, which has to be set before mounting
 * and reset afterwards.
 */
#include "FileSystemTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Persistence/FileSystem/FileSystemEnumerator.h"
#include "Runtime/Persistence/FileSystem/HandlerChain.h"

namespace
{
// A handler that claims every path with its prefix and overrides only what it must, so the base
// class defaults answer the rest.
class PrefixHandler : public FileSystemHandler
{
public:
    // Keeps the pointer and not a copy, so the prefix must outlive the handler, as a string
    // literal does. deleteSucceeds also decides the result of the inherited MoveToTrash, which
    // falls back on Delete.
    explicit PrefixHandler(const char* prefix, bool deleteSucceeds = true)
        : m_Prefix(prefix), m_DeleteSucceeds(deleteSucceeds) {}

    bool Open(FileEntryData&, FilePermission, FileAutoBehavior) override { return false; }
    bool Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(const FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    // A fixed value other than 0 lets a test tell a forwarded answer from the 0 given when no
    // handler has the path.
    uint64_t Size(const FileEntryData&) override { return 7; }
    bool CanHandle(const char* path) override { return strncmp(path, m_Prefix, strlen(m_Prefix)) == 0; }
    std::string ToAbsolute(const char* path) override { return path; }
    bool IsAbsoluteFilePath(const char* path) override { return CanHandle(path); }
    // Sets both pointers, which lets the copy test see that a copied entry was initialized again.
    void InitializeFileEntry(FileEntryData& entry) override { entry.handler = entry.fileHandler = this; }
    void DestroyFileEntry(FileEntryData&) override {}
    bool IsDir(const FileEntryData&) override { return false; }
    bool CreateAsDir(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return m_DeleteSucceeds; }
    bool Enumerate(const char*, dynamic_array<FileEntryInfo>*, bool, void**, FileEnumerationFlag) override
    {
        return false;
    }
    bool Exists(const FileEntryData& entry) override { return CanHandle(entry.path); }

private:
    const char* m_Prefix;
    bool m_DeleteSucceeds;
};

// Serves the data folder from memory, the way the player data archive would.
FileSystemHandler* gArchiveStandIn = nullptr;
// A plain function has nowhere to keep the handler, so it arrives through the global. Both
// arguments can be ignored because the test builds the handler for the right folder beforehand.
FileSystemHandler* MakeArchiveStandIn(const char* mountPoint, const char*)
{
    return gArchiveStandIn;
}
} // namespace

TEST(FileSystemHandler, EntryDataCopiesCutLongPathsAndRebindTheHandler)
{
    PrefixHandler handler("x:");
    FileEntryData source;
    std::string longPath(1100, 'a');
    // The 1100 characters do not fit: SetPath keeps the first 1039 and terminates them, without
    // rejecting the path.
    source.SetPath(longPath.c_str());
    EXPECT_EQ(size_t(kFileSystemMaxPathLength), strlen(source.path));
    source.handler = &handler;
    // An arbitrary non-null value, so the null found in the copy proves that an open file is not
    // shared between entries.
    source.openFile = &source;
    source.lastError = kFileSystemErrorFailure;
    FileEntryData copy(source);
    EXPECT_EQ(std::string(1039, 'a'), copy.path);
    EXPECT_EQ(&handler, copy.handler);
    EXPECT_EQ(&handler, copy.fileHandler) << "InitializeFileEntry ran on the copy";
    EXPECT_EQ(nullptr, copy.openFile);
    EXPECT_EQ(0, copy.lastError);
}

TEST(FileSystemHandler, BaseDefaultsReportNotSupported)
{
    PrefixHandler handler("x:", false);
    FileEntryData entry;
    handler.InitializeFileEntry(entry);
    EXPECT_FALSE(handler.IsHidden(entry));
    EXPECT_EQ(kFileSystemErrorNotSupported, entry.lastError);
    // Cleared so that the next check sees an error set by AtomicMove and not the one left by
    // IsHidden.
    entry.lastError = 0;
    FileEntryData other;
    EXPECT_FALSE(handler.AtomicMove(entry, other));
    EXPECT_EQ(kFileSystemErrorNotSupported, entry.lastError);
    // The error is recorded on the source entry only; the destination stays untouched.
    EXPECT_EQ(0, other.lastError);
    EXPECT_FALSE(handler.MoveToTrash(entry)) << "the default trash is a recursive delete, which fails here";
    EXPECT_FALSE(handler.GetAssetGUID(entry).IsValid());
}

TEST(FileSystemHandler, FlaggedAsSkippedAppliesTheTable)
{
    struct Case
    {
        const char* name;
        bool directory;
        int flags;
        bool skipped;
    };
    // Many rows differ in one input that flips the result. With 0x02 ".h" is skipped as a file but
    // kept as a directory, and with 0x10 the directory "v" is skipped but ".v" is kept. The rows
    // with flags 0 show that even ".git" passes unless asked for, and "a.TMP" shows that case does
    // not matter for the extension.
    const Case cases[] = {
        {".git", true, 0, false},        {"a.tmp", false, 0, false},      {".git", true, 0x20, true},
        {"CVS", true, 0x20, true},       {"notes~", false, 0x20, true},   {"notes", false, 0x20, false},
        {"a.TMP", false, 0x40, true},    {"b.tmp", true, 0x40, false},    {".h", false, 0x02, true},
        {".h", true, 0x02, false},       {".h", true, 0x04, true},        {"v", false, 0x08, true},
        {"v", true, 0x08, false},        {"v", true, 0x10, true},         {".v", true, 0x10, false},
    };
    for (const Case& c : cases)
    {
        FileEntryInfo info;
        info.isDirectory = c.directory;
        EXPECT_EQ(c.skipped, FlaggedAsSkipped(info, c.name, c.flags))
            << c.name << (c.directory ? " (dir)" : "") << " flags " << c.flags;
    }
}

TEST_F(FileSystemTest, LastMountedHandlerClaimsThePathFirst)
{
    // Both handlers claim the same prefix, so only the mount order can decide between them.
    PrefixHandler a("x:"), b("x:");
    // The local file system is the fallback for paths that no mounted handler claims. The cast
    // gives both sides of the comparison the same pointer type.
    EXPECT_EQ(static_cast<FileSystemHandler*>(FS().LocalFileSystem()), FS().GetHandlerForPath("x:/f"));
    EXPECT_TRUE(FS().MountHandler(&a));
    // If a second mount of the same handler were accepted, one unmount would leave it in the list,
    // here as a pointer to a dead stack object.
    EXPECT_FALSE(FS().MountHandler(&a));
    EXPECT_FALSE(FS().MountHandler(nullptr));
    EXPECT_TRUE(FS().MountHandler(&b));
    EXPECT_EQ(&b, FS().GetHandlerForPath("x:/f"));
    EXPECT_EQ(&b, FileSystemEntry("x:\\f").Handler()) << "backslashes become / before the handler is chosen";
    EXPECT_EQ(std::string("x:/f"), FileSystemEntry("x:\\f").Path());
    EXPECT_TRUE(FS().UnmountHandler(&b));
    EXPECT_FALSE(FS().UnmountHandler(&b));
    EXPECT_EQ(&a, FS().GetHandlerForPath("x:/f"));
    EXPECT_EQ(static_cast<FileSystemHandler*>(FS().LocalFileSystem()), FS().GetHandlerForPath("/tmp"));
    EXPECT_TRUE(FS().UnmountHandler(&a));
}

TEST_F(FileSystemTest, EntryFilenameAndNoHandlerAnswers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/c.txt", "c.txt"}, {"dir\\name", "name"}, {"name", "name"}, {"a/", ""}};
    for (const auto& c : cases)
    {
        // Filename accepts either separator and returns what follows the last one: "dir\\name"
        // gives "name", and "a/" gives an empty string, not "a".
        FileSystemEntry entry(c.first, nullptr);
        EXPECT_STREQ(c.second, entry.Filename()) << c.first;
    }
    FileSystemEntry empty;
    // A default-constructed entry has no handler to ask, so queries and actions answer with false,
    // 0 or a default DateTime and do not crash.
    EXPECT_FALSE(empty.Exists());
    EXPECT_FALSE(empty.IsDir());
    EXPECT_EQ(0u, empty.Size());
    EXPECT_FALSE(empty.Delete(true));
    EXPECT_FALSE(empty.MakeLocal(false));
    EXPECT_EQ(DateTime(), empty.LastModified());
}

TEST_F(FileSystemTest, CreatePathMakesEveryLevelAndReportsTheOutcome)
{
    std::string deep = P("x/y/z");
    EXPECT_TRUE(FS().CreatePath(deep.c_str()));
    EXPECT_TRUE(FileSystemEntry(P("x")).FolderExists());
    EXPECT_TRUE(FileSystemEntry(P("x/y")).FolderExists());
    EXPECT_TRUE(FileSystemEntry(deep).FolderExists());
    EXPECT_TRUE(FS().CreatePath(deep.c_str())) << "an existing path is fine";

    WriteText(P("file"), "f");
    // "file" exists but is no folder, so "sub" cannot be created below it and the call must report
    // failure.
    EXPECT_FALSE(FS().CreatePath(P("file/sub").c_str())) << "a level that is a file stops the path";
}

TEST_F(FileSystemTest, ApplicationPathsAndCurrentDirectory)
{
    // These paths are derived from the text alone and need not exist. The folder is the
    // application path without its last component; the contents path adds Data to it and the
    // managed path adds Managed to that.
    FS().SetApplicationPath("/opt/game/player");
    EXPECT_EQ("/opt/game/player", FS().GetApplicationPath());
    EXPECT_EQ("/opt/game", FS().GetApplicationFolder());
    EXPECT_EQ("/opt/game/Data", FS().GetApplicationContentsPath());
    EXPECT_EQ("/opt/game/Data/Managed", FS().GetApplicationManagedPath());
    FS().SetCurrentDirectory("/first");
    // The previous directory is returned, so a caller can restore it later. Relative paths are
    // resolved against the new one from here on.
    EXPECT_EQ("/first", FS().SetCurrentDirectory(m_Root.c_str()));
    EXPECT_EQ(P("rel"), FS().ToAbsolute("rel"));
    EXPECT_EQ("/abs", FS().ToAbsolute("/abs"));
    EXPECT_TRUE(FS().IsAbsoluteFilePath("/abs"));
    EXPECT_FALSE(FS().IsAbsoluteFilePath("rel"));
    EXPECT_TRUE(FS().LastErrorMessage().empty());
    EXPECT_EQ(0, FS().LastError());
    // Clears both settings so that a later test does not start with them.
    FS().SetCurrentDirectory("");
    FS().SetApplicationPath("");
}

TEST_F(FileSystemTest, PlayerDataArchiveShadowsTheDiskInTheDataFolder)
{
    std::string data = P("Data");
    ASSERT_EQ(0, mkdir(data.c_str(), 0755));
    WriteText(AppendPathName(data, "both.txt"), "disk");
    WriteText(AppendPathName(data, "disk.txt"), "disk only");
    std::string archivePath = AppendPathName(data, kPlayerDataBundleFilename);

    SetPlayerDataArchiveFactory(&MakeArchiveStandIn);
    FS().MountDataFolderFileSystem(data.c_str(), archivePath.c_str());
    EXPECT_EQ(nullptr, FS().GetPlayerDataArchive()) << "no archive file, nothing mounted";

    // The bytes do not matter, because the factory ignores the path and hands back the memory
    // handler; the file only has to exist.
    WriteText(archivePath, "archive bytes");
    MemoryFileSystem* archive = OSTRA_NEW(MemoryFileSystem, kMemFile)(data.c_str());
    gArchiveStandIn = archive;
    FileEntryData both;
    both.SetPath(AppendPathName(data, "both.txt").c_str());
    ASSERT_TRUE(archive->CreateFileFromData(both.path, (void*)"archive", 7, false));

    FS().MountDataFolderFileSystem(data.c_str(), archivePath.c_str());
    ASSERT_EQ(archive, FS().GetPlayerDataArchive());
    // After mounting, the default handler is a chain that asks the archive before the disk.
    // "both.txt" comes from the archive, while "disk.txt", which the archive lacks, falls through
    // to the disk.
    EXPECT_STREQ("Chain", FS().GetDefaultHandler()->Name());
    EXPECT_EQ("archive", ReadAll(both.path));
    EXPECT_EQ("disk only", ReadAll(AppendPathName(data, "disk.txt").c_str()));
    // The disk version, "disk", has 4 bytes and the archived "archive" has 7, so 7 shows which one
    // answered.
    EXPECT_EQ(7u, FileSystemEntry(both.path).Size()) << "size comes from the member that has the path";
    EXPECT_TRUE(FileSystemEntry(AppendPathName(data, "disk.txt")).Exists());

    // The message is what reveals the refused second mount, so capturing has to begin before the
    // call.
    testing::internal::CaptureStdout();
    FS().MountDataFolderFileSystem(data.c_str(), archivePath.c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Player data archive is already mounted!")) << printed;

    // The factory and the pointer are global and outlive this test, so both are reset.
    SetPlayerDataArchiveFactory(nullptr);
    gArchiveStandIn = nullptr;
}

TEST_F(FileSystemTest, FailedArchiveInstallIsReported)
{
    std::string archivePath = P(kPlayerDataBundleFilename);
    WriteText(archivePath, "not an archive");
    // With no factory an archive cannot be built although its file exists, which forces the
    // failure path.
    SetPlayerDataArchiveFactory(nullptr);
    testing::internal::CaptureStdout();
    FS().MountDataFolderFileSystem(m_Root.c_str(), archivePath.c_str());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Failed to install Player data archive: " + archivePath + "!"))
        << printed;
    // A failed install leaves the local file system as the default handler, with no chain around
    // it.
    EXPECT_EQ(static_cast<FileSystemHandler*>(FS().LocalFileSystem()), FS().GetDefaultHandler());
}

TEST_F(FileSystemTest, AccessorOpenedByLockDoesNotOwnTheFile)
{
    std::string path = P("locked");
    WriteText(path, "content");
    FileSystemEntry entry(path);
    {
        FileAccessor view;
        // Lock opens the file on the entry and lets the accessor read through it. Ownership stays
        // with the entry, so the file is closed by the unlock and not by the end of the accessor's
        // scope.
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &view));
        char buffer[7];
        uint64_t got = 0;
        EXPECT_TRUE(view.Read(0, 7, buffer, &got));
        EXPECT_EQ(7u, got);
    }
    EXPECT_NE(nullptr, entry.Data().openFile) << "destroying the accessor left the file open";
    EXPECT_TRUE(entry.Lock(kFileLockUnlock));
    EXPECT_EQ(nullptr, entry.Data().openFile);

    FileAccessor never;
    EXPECT_TRUE(never.Close()) << "an accessor that never opened closes fine";
    // The null buffer and counter are acceptable because a read without an open file has to fail
    // before touching them.
    EXPECT_FALSE(never.Read(0, 1, nullptr, nullptr));
    EXPECT_EQ(0u, never.Size());
}

TEST_F(FileSystemTest, DeletingTheLastMemoryFileUnmountsTheMemoryFileSystem)
{
    MemoryFileSystem* memory = FS().MountMemoryFileSystem();
    WriteMemory("mem:/a.bin", "1");
    WriteMemory("mem:/b.bin", "2");
    EXPECT_TRUE(FileSystemEntry("mem:/a.bin").Delete(false));
    EXPECT_TRUE(FS().IsHandlerMounted(memory));
    EXPECT_TRUE(FileSystemEntry("mem:/b.bin").Delete(false));
    // The object is used after its own unmounting, so emptying it must take it off the mount list
    // without destroying it.
    EXPECT_TRUE(memory->IsEmpty());
    EXPECT_FALSE(FS().IsHandlerMounted(memory));
}

TEST_F(FileSystemTest, MemoryPathsNeverReachTheDisk)
{
    FS().MountMemoryFileSystem();
    // The first two climb out with ".." or name a system file directly. The third has "mem:/" in
    // the middle and would reduce to /etc/passwd once ".." is resolved, so the handler must be
    // chosen from the path as it was given.
    const char* hostile[] = {"mem:/../../etc/passwd", "mem:/etc/passwd", "/etc/mem:/../passwd"};
    for (const char* path : hostile)
    {
        FileSystemEntry entry(path);
        EXPECT_EQ(FS().GetMemoryFileSystem(), entry.Handler()) << path;
        EXPECT_FALSE(entry.Exists()) << path;
        EXPECT_EQ("<cannot open>", ReadAll(path)) << path;
    }
}

namespace
{
// Travels through the enumerator's untyped user pointer: visited keeps the names in call order,
// and skip names the directory to refuse.
struct WalkLog
{
    std::vector<std::string> visited;
    std::string skip;
};

// The result tells the enumerator whether to descend. The name is recorded before the decision, so
// a refused directory still appears in the log. Only the last path component is kept, so names in
// the test tree must be distinct.
bool RecordAndEnter(FileEntryInfo& info, void* user)
{
    WalkLog* log = static_cast<WalkLog*>(user);
    std::string name = GetLastPathNameComponent(info.path);
    log->visited.push_back(name);
    return name != log->skip;
}
} // namespace

TEST_F(FileSystemTest, EnumeratorWalksLevelByLevelAndSkipsRefusedDirectories)
{
    ASSERT_TRUE(FS().CreatePath(P("t/a/inner").c_str()));
    ASSERT_TRUE(FS().CreatePath(P("t/b/hidden").c_str()));
    WriteText(P("t/a/inner/f"), "");
    FileSystemEnumerator walker;
    walker.Mount(P("t"));
    WalkLog log;
    log.skip = "b";
    EXPECT_TRUE(walker.Enumerate(&RecordAndEnter, &log));
    // The order inside one level depends on the disk, so the first two names are sorted before
    // they are compared.
    std::vector<std::string> firstLevel(log.visited.begin(), log.visited.begin() + 2);
    std::sort(firstLevel.begin(), firstLevel.end());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), firstLevel) << "a level is reported before any descent";
    // The four are a, b, inner and f. The root "t" is not reported, and "hidden" is absent because
    // b was refused.
    EXPECT_EQ(4u, log.visited.size());
    EXPECT_EQ(log.visited.end(), std::find(log.visited.begin(), log.visited.end(), "hidden"));
    EXPECT_NE(log.visited.end(), std::find(log.visited.begin(), log.visited.end(), "f"));
}

TEST_F(FileSystemTest, HandlerChainWalksFromTheLastPushed)
{
    PrefixHandler a("x:"), b("x:");
    HandlerChain chain;
    chain.First(&a).Then(&b).Then(&a);
    // One call removes every occurrence: the chain a, b, a shrinks to b alone.
    chain.PopHandler(&a);
    ASSERT_EQ(1u, chain.Links().size());
    EXPECT_EQ(&b, chain.Links()[0]);
    chain.PushHandler(&a);
    FileEntryData entry;
    entry.SetPath("x:/f");
    // The entry is bound to the chain and not to a member, so later calls go through the chain,
    // which looks for a member that has the path.
    chain.InitializeFileEntry(entry);
    EXPECT_EQ(&chain, entry.handler);
    EXPECT_TRUE(chain.Exists(entry));
    // 7 is the fixed size of PrefixHandler, so the answer was forwarded to a member.
    EXPECT_EQ(7u, chain.Size(entry));
    EXPECT_FALSE(chain.Read(entry, 0, 1, nullptr, nullptr)) << "a chain has no file of its own";
    EXPECT_TRUE(chain.Close(entry));
    FileEntryData other;
    other.SetPath("y:/f");
    // No member claims "y:", so the chain answers with 0 and a default DateTime.
    EXPECT_EQ(0u, chain.Size(other));
    EXPECT_EQ(DateTime(), chain.LastModified(other));
    chain.ClearHandlers();
    EXPECT_FALSE(chain.CanHandle("x:/f"));
}

TEST_F(FileSystemTest, ConcurrentMountsAndMemoryFilesStayConsistent)
{
    FS().MountMemoryFileSystem();
    WriteMemory("mem:/keep", "k"); // keeps the memory file system from unmounting itself
    std::atomic<bool> stop(false);
    // Keeps changing the mount list while the workers look up handlers in it. Each pass ends with
    // an unmount, so extra is not mounted when it goes out of scope with the thread.
    std::thread mounter([&] {
        PrefixHandler extra("x:");
        while (!stop.load())
        {
            EXPECT_TRUE(FS().MountHandler(&extra));
            EXPECT_TRUE(FS().UnmountHandler(&extra));
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> failures(0);
    // Each worker writes in its own folder, so they share the file system but no file, and a
    // mismatch cannot come from two writers of one path. t is captured by value because the loop
    // changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                // Seven names are reused, so a file deleted at i = 0 is created again at i = 7.
                std::string path = "mem:/t" + std::to_string(t) + "/f" + std::to_string(i % 7);
                // The text is unique to worker and pass, so stale content is noticed: t = 2 and i
                // = 9 write "2009" to "mem:/t2/f2".
                std::string text = std::to_string(t * 1000 + i);
                FileAccessor out;
                uint64_t n = 0;
                // The chain stops at the first step that fails and counts one failure for the
                // pass. The file is closed before it is read back, and deleted last so that its
                // name is free for a later pass.
                if (!out.Open(path.c_str(), kFilePermissionWrite) || !out.Write(text.size(), text.data(), &n) ||
                    !out.Close() || ReadAll(path.c_str()) != text || !FileSystemEntry(path).Delete(false))
                    ++failures;
            }
        });
    for (std::thread& w : workers)
        w.join();
    // Set only after the workers have joined, so mounting goes on for their whole run; joining
    // mounter first would wait forever.
    stop = true;
    mounter.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ("k", ReadAll("mem:/keep"));
}
