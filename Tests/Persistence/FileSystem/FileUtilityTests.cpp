/*
 * Exercises the free file helpers and the File class on real files under a temporary folder,
 * m_Root, where P() places its names. A few tests also mount an in-memory handler, so the same
 * helpers are seen to pick the file system from the path's prefix. Most checks act through a
 * helper and then look at the result by another route, such as stat, ReadText or a folder listing.
 * Several tests reuse one buffer, file or path from step to step, so the order of their lines
 * matters.
 */
#include "FileSystemTestSupport.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <set>

#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace FileUtilityTestsSupport
{
// A memory file system whose sizes promise more bytes than its files hold, like a file cut short
// while it is being read.
class ShrinkingFileSystem : public MemoryFileSystem
{
public:
    // The prefix given here is what routes "short:/f" to this handler once it is mounted.
    ShrinkingFileSystem() : MemoryFileSystem("short:/") {}
    // For a 16-byte file this reports 66, so a reader that relies on the size asks for 50 bytes
    // that do not exist.
    uint64_t Size(const FileEntryData& entry) override { return MemoryFileSystem::Size(entry) + 50; }
};

// Adds nothing to FileSystemTest except a suite name of its own.
class FileUtilityTest : public FileSystemTest
{
};

// The size of the first file in folder whose name starts with prefix; -1 when there is none.
long long PartialFileSize(const std::string& folder, const std::string& prefix)
{
    // -1 keeps "no such file" apart from a file that exists but is still empty, which gives 0.
    long long result = -1;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return -1;
    // The loop runs through the whole folder, so with several matches the last one that stat
    // accepts decides. The killed-writer test clears leftovers after each attempt to keep this
    // unambiguous.
    while (struct dirent* item = readdir(dir))
    {
        if (strncmp(item->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        struct stat st;
        // Another process may rename or remove the file between readdir and stat; a failed stat
        // just leaves result as it was.
        if (stat((folder + "/" + item->d_name).c_str(), &st) == 0)
            result = st.st_size;
    }
    closedir(dir);
    return result;
}

bool AllBytesAre(const std::string& text, char c)
{
    // An empty text passes too, so the caller compares the size as well.
    return text.find_first_not_of(c) == std::string::npos;
}
} // namespace
using namespace FileUtilityTestsSupport;

TEST_F(FileUtilityTest, WholeFileReads)
{
    WriteText(P("empty"), "");
    WriteText(P("full"), "contents");
    // One array serves all the reads, so each check also shows what a call does to earlier
    // contents: 8 bytes survive a failed open, but not a short read.
    dynamic_array<uint8_t> buffer(kMemFile);
    EXPECT_TRUE(ReadBufferFromFile(&buffer, P("empty")));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(ReadBufferFromFile(&buffer, P("full")));
    EXPECT_EQ("contents", std::string(buffer.begin(), buffer.end()));
    EXPECT_FALSE(ReadBufferFromFile(&buffer, P("missing")));
    EXPECT_EQ(8u, buffer.size()) << "a file that cannot be opened leaves the array alone";

    // The old text shows that a read replaces the string and does not append to it.
    std::string text = "stale";
    EXPECT_TRUE(ReadStringFromFile(&text, P("full")));
    EXPECT_EQ("contents", text);
    char part[4];
    // The arguments after the buffer are offset 2 and count 4, which picks characters 2 to 5 of
    // "contents".
    EXPECT_TRUE(ReadFromFile(P("full"), part, 2, 4));
    EXPECT_EQ("nten", std::string(part, 4));
    EXPECT_EQ(8u, GetFileLength(P("full")));
    // A missing file has length 0, just like an empty one, so the length alone cannot tell them
    // apart.
    EXPECT_EQ(0u, GetFileLength(P("missing")));

    ShrinkingFileSystem shrinking;
    ASSERT_TRUE(FS().MountHandler(&shrinking));
    WriteMemory("short:/f", "only these bytes");
    EXPECT_FALSE(ReadStringFromFile(&text, "short:/f"));
    EXPECT_EQ("", text) << "a short read empties the string";
    EXPECT_FALSE(ReadBufferFromFile(&buffer, "short:/f"));
    EXPECT_TRUE(buffer.empty());
    // The handler lives in this stack frame, so it has to be unmounted before the frame ends. The
    // checks since mounting are EXPECTs, which carry on after a failure and so do not skip this
    // line.
    FS().UnmountHandler(&shrinking);
}

TEST_F(FileUtilityTest, WriteBytesReplacesTheFileAndKeepsItsMode)
{
    std::string path = P("out.bin");
    EXPECT_TRUE(WriteBytesToFile("first", 5, path));
    // A new file would usually get 0644 under umask 022, or 0600 from mkstemp, so 0640 after the
    // second write shows that the mode was carried over.
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    EXPECT_TRUE(WriteBytesToFile("second", 6, path));
    EXPECT_EQ("second", ReadText(path));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_TRUE(WriteBytesToFile("", 0, path));
    EXPECT_EQ("", ReadText(path));
    std::set<std::string> left;
    GetFolderContentsAtPath(m_Root, 0, left);
    EXPECT_EQ((std::set<std::string>{path}), left) << "no temporary file stays behind";
    EXPECT_FALSE(WriteBytesToFile("x", 1, P("no/such/folder/f")));
    EXPECT_FALSE(WriteBytesToFile("x", 1, m_Root)) << "a folder is not replaced by a file";

    FS().MountMemoryFileSystem();
    EXPECT_TRUE(WriteBytesToFile("in memory", 9, "mem:/f"));
    EXPECT_EQ("in memory", ReadAll("mem:/f"));
}

TEST_F(FileUtilityTest, KilledWriterNeverLeavesAHalfWrittenFile)
{
    const std::string path = P("settings.bin");
    // 48 MiB takes long enough to write that the polling parent has a chance to see the temporary
    // file partly filled.
    const size_t kSize = size_t(48) << 20;
    // The fills run from 'a' to at most 'l' over 12 attempts, so 'o' cannot be mistaken for a
    // writer's data.
    std::string expected(4096, 'o');
    WriteText(path, expected);
    int killedMidWrite = 0;
    for (int attempt = 0; attempt < 12 && killedMidWrite < 3; ++attempt)
    {
        const char fill = char('a' + attempt);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            std::string data(kSize, fill);
            // _exit skips the exit handlers and the stdio buffers inherited from the parent, so
            // the child does not print test output a second time.
            _exit(WriteBytesToFile(data.data(), data.size(), path) ? 0 : 1);
        }
        bool finished = false;
        for (;;)
        {
            long long partial = PartialFileSize(m_Root, "settings.bin.tmp-");
            // A size strictly between 0 and kSize means the write is under way; finished stays
            // false and the child is killed below.
            if (partial > 0 && partial < (long long)kSize)
                break;
            int status = 0;
            // WNOHANG returns 0 while the child still runs, so the loop goes on polling until one
            // of its two exits is taken.
            if (waitpid(child, &status, WNOHANG) == child)
            {
                finished = true;
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                break;
            }
        }
        if (!finished)
        {
            // The child may complete its write between the size check and the signal, which is why
            // the checks below accept the new contents even from a killed writer.
            kill(child, SIGKILL);
            // Waiting reaps the child and makes sure it is gone before the file is read.
            waitpid(child, nullptr, 0);
            ++killedMidWrite;
        }
        std::string now = ReadText(path);
        // expected holds the last complete contents: first the 4096 bytes, later perhaps 48 MiB of
        // an earlier letter.
        bool old = now == expected;
        bool complete = now.size() == kSize && AllBytesAre(now, fill);
        ASSERT_TRUE(old || complete) << "attempt " << attempt << ": " << now.size() << " bytes after the "
                                     << (finished ? "finished" : "killed") << " writer";
        if (complete)
            expected.swap(now);
        // A killed writer may leave its temporary file; the next write must not mind it.
        std::set<std::string> files;
        // PartialFileSize matches by prefix, so a leftover could pass for the next child's
        // progress and get that child killed before it had written anything.
        GetFolderContentsAtPath(m_Root, 0, files);
        for (const std::string& f : files)
            if (f != path)
                unlink(f.c_str());
    }
    // Without this the test could pass on finished writes alone and prove nothing about
    // interruption.
    EXPECT_GT(killedMidWrite, 0) << "no writer was caught in the middle of its write";
}

TEST_F(FileUtilityTest, DirectoriesAndFiles)
{
    EXPECT_FALSE(CreateDirectory(P("a/b"))) << "one level at a time";
    EXPECT_TRUE(CreateDirectory(P("a")));
    EXPECT_TRUE(CreateDirectory(P("a"))) << "an existing folder is fine";
    EXPECT_TRUE(CreateDirectory(P("a/b")));
    WriteText(P("plain"), "x");
    EXPECT_FALSE(CreateDirectory(P("plain")));
    EXPECT_EQ("x", ReadText(P("plain")));

    EXPECT_FALSE(CreateFile(P("missing/f")));
    EXPECT_TRUE(CreateFile(P("a/f")));
    EXPECT_TRUE(IsPathCreated(P("a/f")));
    EXPECT_TRUE(CreateFile(P("plain")));
    EXPECT_EQ("", ReadText(P("plain"))) << "an existing file is emptied";
    EXPECT_FALSE(isHiddenFile(P("plain")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(P("plain")));
    EXPECT_TRUE(SetFileFlags(P("plain"), 1, 1));

    std::set<std::string> flat, deep;
    // The flag drops "plain" but keeps the folder "a", and "a/b" is absent because this listing
    // stays on one level.
    EXPECT_TRUE(GetFolderContentsAtPath(m_Root, kFileEnumerateSkipVisibleFiles, flat));
    EXPECT_EQ((std::set<std::string>{P("a")}), flat);
    EXPECT_TRUE(GetDeepFolderContentsAtPath(m_Root, deep));
    EXPECT_EQ((std::set<std::string>{P("a"), P("a/b"), P("a/f"), P("plain")}), deep);

    EXPECT_FALSE(DeleteFile(P("a")));
    // The folder still holds "a/b" and "a/f", so this call has to delete recursively, while
    // DeleteFile above refuses any folder.
    EXPECT_TRUE(DeleteFileOrDirectory(P("a")));
    EXPECT_FALSE(IsPathCreated(P("a")));
}

TEST_F(FileUtilityTest, MoveReplaceFile)
{
    WriteText(P("new"), "new");
    WriteText(P("old"), "old");
    EXPECT_TRUE(MoveReplaceFile(P("new"), P("old")));
    EXPECT_EQ("new", ReadText(P("old")));
    EXPECT_FALSE(PathExists(P("new")));

    ASSERT_TRUE(CreateDirectory(P("dir")));
    // The refusal is reported on standard output, so capturing has to start before the call and
    // end before the text is checked.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MoveReplaceFile(P("dir"), P("elsewhere")));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Path " + P("dir") + " is a directory")) << printed;
    EXPECT_TRUE(PathExists(P("dir")));
    EXPECT_FALSE(PathExists(P("elsewhere")));
}

TEST_F(FileUtilityTest, FileKeepsARunningPosition)
{
    File file;
    EXPECT_FALSE(file.IsValid());
    ASSERT_TRUE(file.Open(P("f"), kFilePermissionReadWrite));
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(6u, file.GetPosition());
    // A positioned write also moves the running position: "abcdef" becomes "abXYef" and the
    // position goes to 2 + 2 = 4.
    EXPECT_TRUE(file.Write(2, "XY", 2));
    EXPECT_EQ(4u, file.GetPosition());
    char buffer[8];
    EXPECT_EQ(3u, file.Read(1, buffer, 3));
    EXPECT_EQ("bXY", std::string(buffer, 3));
    EXPECT_EQ(4u, file.GetPosition());
    // Reading on from 4 with room for 8 gives just "ef", so a short read at the end returns its
    // count and moves the position to 6.
    EXPECT_EQ(2u, file.Read(buffer, 8));
    EXPECT_EQ(6u, file.GetPosition());
    EXPECT_TRUE(file.SetFileLength(3));
    EXPECT_EQ(3u, file.GetFileLength());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("abX", ReadText(P("f")));

    ASSERT_TRUE(file.Open(P("f"), kFilePermissionRead));
    EXPECT_TRUE(file.Lock(kFileLockExclusive, false));
    // The query goes by path and still sees the lock, although this same process holds it.
    EXPECT_TRUE(IsFileOrDirectoryInUse(P("f")));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(IsFileOrDirectoryInUse(P("f"))) << "closing released the lock";

    File::SetCurrentDirectory("/somewhere");
    EXPECT_EQ("/somewhere", File::GetCurrentDirectory());
    // The current directory is static and shared by all File users, so it is cleared before other
    // tests run.
    File::CleanupClass();
    EXPECT_EQ("", File::GetCurrentDirectory());
}

TEST_F(FileUtilityTest, FileOpenRetriesForAboutEightTenthsOfASecond)
{
    File file;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(P("missing"), kFilePermissionRead, File::kRetryOnOpenFail));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound proves that the retries took place; the upper one is loose to allow for a
    // busy machine.
    EXPECT_GE(seconds, 0.75);
    EXPECT_LT(seconds, 3.0);
    EXPECT_FALSE(file.IsValid());
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(P("missing"), kFilePermissionRead));
    // Without the retry flag a failed open has to return well before the retry time would be up.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.15);
}

// While the file system runs, the foundation's file helpers go through it: memory files are files
// to them, and a move over an existing file replaces it.
TEST_F(FileUtilityTest, FoundationFileHelpersSeeTheMountedFileSystem)
{
    FS().MountMemoryFileSystem();
    EXPECT_TRUE(CreateDirectoryRecursive("mem:/saves/slot1/deep"));
    EXPECT_TRUE(IsParentDirectoryCreated("mem:/saves/slot1/deep/file"));
    EXPECT_TRUE(CreateAsFileIfNotExists("mem:/saves/slot1/a.dat"));
    EXPECT_FALSE(CreateAsFileIfNotExists("mem:/saves/slot1")) << "a folder is not a file";
    EXPECT_TRUE(CreateAsDirectoryIfNotExists("mem:/saves", false));
    WriteMemory("mem:/saves/slot1/b.dat", "new");
    WriteMemory("mem:/saves/slot1/a.dat", "old");
    EXPECT_TRUE(MoveFileOrDirectory("mem:/saves/slot1/b.dat", "mem:/saves/slot1/a.dat"));
    EXPECT_EQ("new", ReadAll("mem:/saves/slot1/a.dat"));
    EXPECT_FALSE(FileSystemEntry("mem:/saves/slot1/b.dat").Exists());
    EXPECT_FALSE(MoveFileOrDirectory("mem:/saves/slot1/a.dat", "mem:/saves/slot1/deep"))
        << "never onto an existing folder";
    EXPECT_FALSE(MoveFileOrDirectory("mem:/saves/slot1/a.dat", "mem:/nowhere/a.dat")) << "the parent must exist";
    const std::string temp = GetUniqueTempPath("mem:/saves/tmp-");
    // The prefix has 15 characters, so the whole path has 47; the unique part has a fixed length
    // of 32.
    EXPECT_EQ(std::string("mem:/saves/tmp-").size() + 32, temp.size());
    EXPECT_TRUE(IsDirectoryWritable("mem:/saves"));
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists("mem:/saves", true));
    EXPECT_FALSE(FileSystemEntry("mem:/saves/slot1/a.dat").Exists());
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists("mem:/saves", true)) << "nothing left to delete";
    EXPECT_EQ(FS().GetApplicationFolder(), GetApplicationFolder());
    EXPECT_EQ(FS().GetUserConfigFolder(), GetUserConfigFolder());
}
