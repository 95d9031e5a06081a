/*
 * Calls the local file system handler directly on real files and checks the outcome with plain
 * POSIX calls or ReadText. Each operation works on a FileEntryData, which carries the path, the
 * open stream and the last error from one call to the next, so a typical test opens an entry,
 * reads or writes, and closes it before looking at the file. Some tests change state of the whole
 * process, such as HOME, or the current directory kept by FS().
 */
#include "FileSystemTestSupport.h"

#include <errno.h>
#include <sys/file.h>

#include <algorithm>
#include <vector>

namespace LocalFileSystemTestsSupport
{
class LocalFileSystemTest : public FileSystemTest
{
protected:
    FileEntryData Entry(const std::string& path)
    {
        // The handler prepares the entry before the path is set. The result has no stream open, so
        // a second Entry() for the same path knows nothing of the first one's state.
        FileEntryData entry;
        Local().InitializeFileEntry(entry);
        entry.SetPath(path.c_str());
        return entry;
    }
    std::vector<std::string> List(const std::string& path, bool recursive, int flags)
    {
        dynamic_array<FileEntryInfo> out(kMemFile);
        // EXPECT is used because ASSERT cannot return from a function that has a result. The cast
        // is needed because OR-ing enumerators gives an int.
        EXPECT_TRUE(Local().Enumerate(path.c_str(), &out, recursive, nullptr, FileEnumerationFlag(flags)));
        // Names are cut to the part after path and its slash, so "<path>/d/inner" becomes
        // "d/inner"; path must therefore come without a trailing slash.
        std::vector<std::string> names;
        for (size_t i = 0; i < out.size(); ++i)
            names.push_back(std::string(out[i].path).substr(path.size() + 1));
        // Folders are read in no fixed order, so the names are sorted before tests compare them.
        std::sort(names.begin(), names.end());
        return names;
    }
};
} // namespace
using namespace LocalFileSystemTestsSupport;

TEST(LocalFileSystem, ErrnoConversion)
{
    // The codes are spelled as numbers, so renumbering the error enum fails here. EPERM and EACCES
    // share 9, while EIO, ENOSPC and EEXIST all come out as 14.
    const std::pair<int, int> cases[] = {{0, 0},       {EPERM, 9},  {ENOENT, 1}, {EACCES, 9},
                                         {EXDEV, 10},  {EIO, 14},   {ENOSPC, 14}, {EEXIST, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ConvertErrnoToFileSystemError(c.first)) << "errno " << c.first;
}

TEST_F(LocalFileSystemTest, OpenModesCreateAppendAndReadAtTheEnd)
{
    FileEntryData entry = Entry(P("rw"));
    ASSERT_TRUE(Local().Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone)) << "read-write creates";
    uint64_t n = 0;
    ASSERT_TRUE(Local().Write(entry, 5, (void*)"hello", &n));
    ASSERT_TRUE(Local().Close(entry));

    // No position is given below; append mode alone puts "abc" after the 5 bytes already there.
    ASSERT_TRUE(Local().Open(entry, kFilePermissionAppend, kFileAutoBehaviorNone));
    ASSERT_TRUE(Local().Write(entry, 3, (void*)"abc", &n));
    ASSERT_TRUE(Local().Close(entry));
    EXPECT_EQ("helloabc", ReadText(P("rw")));

    ASSERT_TRUE(Local().Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char buffer[16];
    // Offset 8 is exactly the end of "helloabc", and the streamed read that follows continues from
    // there.
    EXPECT_TRUE(Local().Read(entry, 8, sizeof(buffer), buffer, &n));
    EXPECT_EQ(0u, n) << "positioned read at the end succeeds with nothing";
    EXPECT_FALSE(Local().Read(entry, sizeof(buffer), buffer, &n)) << "streamed read at the end fails";
    // A positioned read works again right after the failed one, so reaching the end does not stick
    // to the stream. It leaves the position at 5 + 3 = 8.
    EXPECT_TRUE(Local().Read(entry, 5, 3, buffer, &n));
    EXPECT_EQ("abc", std::string(buffer, size_t(n)));
    EXPECT_EQ(8u, Local().Position(entry));
    ASSERT_TRUE(Local().Close(entry));

    FileEntryData missing = Entry(P("none/x"));
    EXPECT_FALSE(Local().Open(missing, kFilePermissionRead, kFileAutoBehaviorNone));
    EXPECT_EQ(kFileSystemErrorNotFound, missing.lastError);
    EXPECT_FALSE(Local().Read(missing, 1, buffer, &n)) << "no stream";
    // Closing an entry whose open failed succeeds, so callers can close without tracking whether
    // it opened.
    EXPECT_TRUE(Local().Close(missing));
}

TEST_F(LocalFileSystemTest, ReadWriteOpenNeverTruncatesAnExistingFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    WriteText(P("ro"), "keep me");
    ASSERT_EQ(0, chmod(P("ro").c_str(), 0444));
    FileEntryData entry = Entry(P("ro"));
    // A read-write open creates a missing file, so a file that exists but denies writing must be
    // reported as such and not handled as missing.
    EXPECT_FALSE(Local().Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone));
    EXPECT_EQ(kFileSystemErrorAccessDenied, entry.lastError);
    EXPECT_EQ("keep me", ReadText(P("ro")));
}

TEST_F(LocalFileSystemTest, SetLengthKeepsBufferedWritesInOrder)
{
    FileEntryData entry = Entry(P("cut"));
    ASSERT_TRUE(Local().Open(entry, kFilePermissionWrite, kFileAutoBehaviorNone));
    std::string text(100, 'x');
    uint64_t n = 0;
    ASSERT_TRUE(Local().Write(entry, text.size(), &text[0], &n));
    EXPECT_EQ(100u, Local().Size(entry)) << "bytes still in the stream buffer count";
    // The 100 bytes have to reach the file before it is cut. If they were flushed only on close,
    // they would land after the cut and the file would be longer than 10 bytes.
    ASSERT_TRUE(Local().SetLength(entry, 10));
    ASSERT_TRUE(Local().Close(entry));
    EXPECT_EQ(std::string(10, 'x'), ReadText(P("cut")));
}

TEST_F(LocalFileSystemTest, OffsetsBeyondFourGigabytes)
{
    // This is 5368709123. Cut to 32 bits it would become 1073741827, so an offset narrowed
    // anywhere on the way lands in the wrong place.
    const uint64_t far = (uint64_t(5) << 30) + 3;
    FileEntryData entry = Entry(P("sparse"));
    ASSERT_TRUE(Local().Open(entry, kFilePermissionReadWrite, kFileAutoBehaviorNone));
    uint64_t n = 0;
    // Close belongs to the condition because a buffered write may report its failure only when the
    // stream is flushed.
    if (!Local().Write(entry, far, 1, (void*)"z", &n) || !Local().Close(entry))
        GTEST_SKIP() << "the temporary folder does not take a sparse 5 GiB file";
    EXPECT_EQ(far + 1, Local().Size(entry));
    ASSERT_TRUE(Local().Open(entry, kFilePermissionRead, kFileAutoBehaviorNone));
    char c = 0;
    EXPECT_TRUE(Local().Read(entry, far, 1, &c, &n));
    EXPECT_EQ('z', c);
    // The size is far + 1, so one byte back from the end is far again.
    EXPECT_TRUE(Local().Seek(entry, -1, kFileOriginEnd));
    EXPECT_EQ(far, Local().Position(entry));
    Local().Close(entry);
}

TEST_F(LocalFileSystemTest, LockIsExclusiveAcrossOpenFiles)
{
    WriteText(P("l"), "data");
    // flock ties a lock to the open file, not to the process, so a separate open() here conflicts
    // with the handler just as another program would.
    int other = open(P("l").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(0, flock(other, LOCK_EX));
    FileEntryData entry = Entry(P("l"));
    EXPECT_TRUE(Local().IsLocked(entry));
    EXPECT_TRUE(Local().IsLocked(Entry(m_Root))) << "a folder is in use when a child is";
    // With the lock held elsewhere the call returns false and does not wait for it.
    EXPECT_FALSE(Local().Lock(entry, kFileLockExclusive));
    EXPECT_EQ(nullptr, entry.openFile) << "a refused lock leaves no stream open";
    // This is the only descriptor for that open file, so closing it releases the lock.
    close(other);

    EXPECT_FALSE(Local().IsLocked(entry));
    ASSERT_TRUE(Local().Lock(entry, kFileLockExclusive));
    EXPECT_NE(nullptr, entry.openFile);
    // A fresh entry has no stream of its own, so the answer must come from the file and not from
    // the entry that locked it.
    EXPECT_TRUE(Local().IsLocked(Entry(P("l"))));
    // Lock opened the stream itself, so unlocking also closes it.
    EXPECT_TRUE(Local().Lock(entry, kFileLockUnlock));
    EXPECT_EQ(nullptr, entry.openFile);
    EXPECT_FALSE(Local().Lock(entry, kFileLockUnlock)) << "nothing left to unlock";
    EXPECT_FALSE(Local().IsLocked(Entry(P("absent"))));
}

TEST_F(LocalFileSystemTest, RecursiveDeleteRemovesALinkButNotItsTarget)
{
    ASSERT_TRUE(FS().CreatePath(P("target/sub").c_str()));
    WriteText(P("target/sub/f"), "x");
    // A folder named "mem:" puts what looks like a mount prefix in the middle of a local path; the
    // delete must still treat it as an ordinary name.
    ASSERT_TRUE(FS().CreatePath(P("tree/mem:/deep").c_str()));
    WriteText(P("tree/mem:/deep/g"), "y");
    // The link points at a folder with contents, so a delete that followed it would also remove
    // "target/sub/f".
    ASSERT_EQ(0, symlink(P("target").c_str(), P("tree/link").c_str()));

    FileEntryData tree = Entry(P("tree"));
    EXPECT_FALSE(Local().Delete(tree, false)) << "a folder with children needs the recursive form";
    EXPECT_TRUE(Local().Delete(tree, true));
    EXPECT_FALSE(PathExists(P("tree")));
    EXPECT_EQ("x", ReadText(P("target/sub/f")));
}

TEST_F(LocalFileSystemTest, PathRules)
{
    setenv("HOME", "/home/player", 1);
    // Relative paths are resolved against the directory stored in FS(), not the one of the
    // process.
    FS().SetCurrentDirectory("/cwd");
    EXPECT_EQ("/home/player/x", Local().ToAbsolute("~/x"));
    EXPECT_EQ("/cwd/x", Local().ToAbsolute("x"));
    EXPECT_EQ("/abs", Local().ToAbsolute("/abs"));
    FS().SetCurrentDirectory("");

    // A trailing slash is ignored, backslashes come out as slashes and the parent of "/x" keeps
    // its slash. nullptr marks a bare name, which has no parent.
    const std::pair<const char*, const char*> parents[] = {
        {"a/b/", "a"}, {"a\\b\\c", "a/b"}, {"/x", "/"}, {"name", nullptr}};
    for (const auto& c : parents)
    {
        std::string parent;
        bool found = Local().Parent(Entry(c.first), parent);
        EXPECT_EQ(c.second != nullptr, found) << c.first;
        // Comparing a std::string with a null pointer is undefined, so the text is checked only
        // where a parent is expected.
        if (c.second != nullptr)
        {
            EXPECT_EQ(c.second, parent) << c.first;
        }
    }
    EXPECT_STREQ("c.txt", Local().Filename(Entry("a/b/c.txt")));
    FileEntryData root = Entry(m_Root);
    EXPECT_FALSE(Local().MakeLocal(root, true));
    EXPECT_TRUE(Local().MakeLocal(root, false));
}

TEST_F(LocalFileSystemTest, UserFolders)
{
    const char* saved = getenv("HOME");
    // Changing the environment may invalidate the pointer from getenv, so the value is copied
    // first; later the pointer is only compared with null.
    std::string savedHome = saved != nullptr ? saved : "";
    unsetenv("HOME");
    EXPECT_EQ("", Local().GetUserConfigFolder());
    EXPECT_EQ("", Local().GetUserAppDataFolder());
    EXPECT_EQ("", Local().GetUserAppCacheFolder());

    ASSERT_EQ(0, mkdir(P(".config").c_str(), 0755));
    setenv("HOME", m_Root.c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(P(".config/ostra3d"), Local().GetUserConfigFolder());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Creating user config folder: " + P(".config/ostra3d")));
    EXPECT_EQ(P(".config/ostra3d/Caches"), Local().GetUserAppCacheFolder());
    // Asking for the cache folder also creates it on disk.
    EXPECT_TRUE(FileSystemEntry(P(".config/ostra3d/Caches")).FolderExists());
    if (saved != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(LocalFileSystemTest, EnumerateFlagsRecursionAndLinkLoops)
{
    ASSERT_TRUE(FS().CreatePath(P("e/d/inner").c_str()));
    WriteText(P("e/f.txt"), "");
    WriteText(P("e/.hidden"), "");
    WriteText(P("e/d/g.TMP"), "");
    // Entering this link would lead back to "e" and on through "e/d/loop/d/loop" without end.
    ASSERT_EQ(0, symlink(P("e").c_str(), P("e/d/loop").c_str()));

    EXPECT_EQ((std::vector<std::string>{".hidden", "d", "f.txt"}), List(P("e"), false, 0));
    EXPECT_EQ((std::vector<std::string>{"d"}), List(P("e"), false, kFileEnumerateSkipVisibleFiles | 0x02));
    // "g.TMP" is missing from the result although its extension is in upper case.
    EXPECT_EQ((std::vector<std::string>{"d", "d/inner", "d/loop", "f.txt"}),
              List(P("e"), true, kFileEnumerateSkipIgnoredNames | kFileEnumerateSkipTmpFiles))
        << "the link back up the tree is listed, not entered";

    dynamic_array<FileEntryInfo> out(kMemFile);
    EXPECT_FALSE(Local().Enumerate(P("missing").c_str(), &out, false, nullptr, kFileEnumerateAll));
    EXPECT_TRUE(out.empty());
}

TEST_F(LocalFileSystemTest, CopyAndAtomicMove)
{
    // The i / 300 term keeps the bytes from repeating every 256, so a copy that mixed up its
    // chunks would not match.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 300);
    WriteText(P("src"), big);
    FileEntryData src = Entry(P("src"));
    FileEntryData dst = Entry(P("dst"));
    EXPECT_TRUE(Local().Copy(src, dst));
    EXPECT_EQ(big, ReadText(P("dst")));

    // The path is spelled differently but names the same file, so comparing path strings would not
    // be enough to catch it.
    FileEntryData self = Entry(P("./src"));
    EXPECT_FALSE(Local().Copy(src, self)) << "copying a file onto itself would empty it";
    EXPECT_EQ(big, ReadText(P("src")));

    WriteText(P("empty"), "");
    FileEntryData empty = Entry(P("empty"));
    // The target still holds 200000 bytes, so copying an empty file has to empty it too.
    EXPECT_TRUE(Local().Copy(empty, dst));
    EXPECT_EQ("", ReadText(P("dst")));

    FileEntryData moved = Entry(P("moved"));
    EXPECT_TRUE(Local().AtomicMove(src, moved));
    EXPECT_EQ(big, ReadText(P("moved")));
    EXPECT_FALSE(Local().AtomicMove(src, moved));
    EXPECT_EQ(kFileSystemErrorNotFound, src.lastError);
}

TEST_F(LocalFileSystemTest, TargetOfLinksAndFiles)
{
    WriteText(P("real"), "");
    // The target is relative, and Target hands it back as stored in the link, without resolving
    // it.
    ASSERT_EQ(0, symlink("real", P("ln").c_str()));
    FileSystemEntry target;
    EXPECT_TRUE(Local().Target(Entry(P("ln")), target));
    EXPECT_STREQ("real", target.Path());
    EXPECT_TRUE(Local().IsSymLink(Entry(P("ln"))));
    EXPECT_TRUE(Local().Target(Entry(P("real")), target));
    EXPECT_EQ(P("real"), target.Path());
    // Linux accepts such a link, as its path limit is 4096, but Target returns false for it
    // instead of reporting success.
    std::string longTarget(1500, 'q');
    ASSERT_EQ(0, symlink(longTarget.c_str(), P("long").c_str()));
    EXPECT_FALSE(Local().Target(Entry(P("long")), target));
}
