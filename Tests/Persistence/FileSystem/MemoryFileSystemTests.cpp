/*
 * Drives an in-memory file system mounted at "mem:/" through its entry calls, then the memory file
 * and the stand-alone entry that work without a mount. The fixture builds a new file system for
 * each test, so nodes never leak from one test to the next. Its helpers write, read back and list
 * files in one call; a test uses them to set the scene and then opens, locks, moves or deletes
 * through entries it holds itself. Those entries matter because open state and the last error are
 * read back from them after a call.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

namespace MemoryFileSystemTestsSupport
{
class MemoryFileSystemTest : public testing::Test
{
protected:
    MemoryFileSystemTest() : m_Fs("mem:/") {}

    // An entry is a handle, not a node: making one creates nothing, which is why Exists can be
    // asked about a deleted path. The entry is initialized by m_Fs before it gets its path.
    FileEntryData Entry(const char* path)
    {
        FileEntryData entry;
        m_Fs.InitializeFileEntry(entry);
        entry.SetPath(path);
        return entry;
    }
    // Opens with plain write permission, which empties an existing file, so a second Put on a path
    // replaces its text. The ASSERT macros return from this helper alone; the calling test runs on
    // after a failure here.
    void Put(const char* path, const std::string& text)
    {
        FileEntryData entry = Entry(path);
        ASSERT_TRUE(m_Fs.Open(entry, kFilePermissionWrite, kFileAutoBehaviorNone)) << path;
        uint64_t n = 0;
        ASSERT_TRUE(m_Fs.Write(entry, text.size(), (void*)text.data(), &n));
        ASSERT_TRUE(m_Fs.Close(entry));
    }
    // A refused open comes back as a marker text instead of a test failure, so a test can expect
    // the refusal.
    std::string Get(const char* path)
    {
        FileEntryData entry = Entry(path);
        if (!m_Fs.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
            return "<cannot open>";
        // The buffer gets its full size before the read, so one read from offset 0 takes the whole
        // file. The result is then cut to the n bytes really delivered.
        std::string text(size_t(m_Fs.Size(entry)), '\0');
        uint64_t n = 0;
        m_Fs.Read(entry, 0, text.size(), &text[0], &n);
        m_Fs.Close(entry);
        return text.substr(0, size_t(n));
    }
    // Keeps the order in which Enumerate delivers the paths, so comparing with a fixed vector
    // checks the order as well. The check inside is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::vector<std::string> List(const char* path, bool recursive)
    {
        dynamic_array<FileEntryInfo> out(kMemFile);
        EXPECT_TRUE(m_Fs.Enumerate(path, &out, recursive, nullptr, kFileEnumerateAll)) << path;
        std::vector<std::string> names;
        for (size_t i = 0; i < out.size(); ++i)
            names.push_back(out[i].path);
        return names;
    }

    MemoryFileSystem m_Fs;
};
} // namespace
using namespace MemoryFileSystemTestsSupport;

TEST_F(MemoryFileSystemTest, PathsIgnoreCaseAndTrailingSlash)
{
    EXPECT_EQ("data/file.bin", m_Fs.RelativePath("mem:/Data/File.bin"));
    EXPECT_EQ("data/file.bin", m_Fs.RelativePath("data/file.bin/"));
    EXPECT_EQ("x", m_Fs.RelativePath("prefix/mem://x"));
    Put("mem:/Data/File.bin", "bytes");
    EXPECT_EQ("bytes", Get("mem:/data/file.bin/"));
    // The mount name is found inside a longer path too, not just at its start.
    EXPECT_TRUE(m_Fs.CanHandle("somewhere/mem:/x"));
    EXPECT_FALSE(m_Fs.CanHandle("/tmp/x"));
    EXPECT_TRUE(m_Fs.IsAbsoluteFilePath("mem:/x"));
    EXPECT_EQ("mem:/x", m_Fs.ToAbsolute("x"));
}

TEST_F(MemoryFileSystemTest, ReadersAndWritersShareANode)
{
    Put("mem:/f", "old");
    FileEntryData writer = Entry("mem:/f");
    ASSERT_TRUE(m_Fs.Open(writer, kFilePermissionReadWrite, kFileAutoBehaviorNone));
    // The sharing rule depends on who comes first: an open writer keeps out new readers and
    // writers, while a reader that is already open does not keep out a writer, as the appender
    // below shows.
    EXPECT_TRUE(m_Fs.IsLocked(writer));
    EXPECT_EQ("<cannot open>", Get("mem:/f")) << "no reading while it is open for writing";
    FileEntryData second = Entry("mem:/f");
    EXPECT_FALSE(m_Fs.Open(second, kFilePermissionWrite, kFileAutoBehaviorNone));
    EXPECT_EQ(kFileSystemErrorFailure, second.lastError);
    ASSERT_TRUE(m_Fs.Close(writer));
    EXPECT_FALSE(m_Fs.IsLocked(writer));
    EXPECT_FALSE(m_Fs.Close(writer)) << "closing twice";

    FileEntryData reader = Entry("mem:/f");
    ASSERT_TRUE(m_Fs.Open(reader, kFilePermissionRead, kFileAutoBehaviorNone));
    // One open reader gives 2, so the count includes one reference besides the open handle. A path
    // without a node gives 0.
    EXPECT_EQ(2, m_Fs.GetFileRefCount("mem:/f"));
    FileEntryData appender = Entry("mem:/f");
    ASSERT_TRUE(m_Fs.Open(appender, kFilePermissionAppend, kFileAutoBehaviorNone)) << "writing while read is allowed";
    EXPECT_TRUE(m_Fs.IsLocked(reader));
    uint64_t n = 0;
    ASSERT_TRUE(m_Fs.Write(appender, 4, (void*)"+new", &n));
    EXPECT_FALSE(m_Fs.Write(reader, 1, (void*)"x", &n)) << "a reader cannot write";
    char buffer[16];
    // Asks for 16 bytes where 3 + 4 = 7 exist. The short read still succeeds and reports 7 in n,
    // and the string must be built from n because the buffer has no terminator.
    ASSERT_TRUE(m_Fs.Read(reader, 0, sizeof(buffer), buffer, &n));
    EXPECT_EQ("old+new", std::string(buffer, size_t(n)));
    m_Fs.Close(appender);
    EXPECT_TRUE(m_Fs.IsLocked(reader)) << "still shared with the reader";
    m_Fs.Close(reader);
    EXPECT_FALSE(m_Fs.IsLocked(reader));

    Put("mem:/f", "w");
    EXPECT_EQ("w", Get("mem:/f")) << "write permission empties the file";
    FileEntryData dir = Entry("mem:/dir");
    ASSERT_TRUE(m_Fs.CreateAsDir(dir));
    EXPECT_FALSE(m_Fs.Open(dir, kFilePermissionRead, kFileAutoBehaviorNone));
    EXPECT_FALSE(m_Fs.Open(dir, kFilePermissionWrite, kFileAutoBehaviorNone));
}

TEST_F(MemoryFileSystemTest, DeleteAndEnumerateRespectTheDirectoryBoundary)
{
    FileEntryData a = Entry("mem:/a");
    ASSERT_TRUE(m_Fs.CreateAsDir(a));
    EXPECT_FALSE(m_Fs.CreateAsDir(a));
    Put("mem:/a/x", "1");
    // A node can lie beneath a file: a/x holds bytes and a/x/y is listed below it. With a and ab
    // that makes the four nodes counted from the root further down.
    Put("mem:/a/x/y", "2");
    Put("mem:/ab", "3");
    EXPECT_EQ((std::vector<std::string>{"mem:/a/x"}), List("mem:/a", false));
    EXPECT_EQ((std::vector<std::string>{"mem:/a/x", "mem:/a/x/y"}), List("mem:/a", true));
    EXPECT_EQ((std::vector<std::string>{"a/x"}), List("a/", false)) << "relative in, relative out";
    EXPECT_EQ(4u, List("mem:/", true).size());
    dynamic_array<FileEntryInfo> out(kMemFile);
    EXPECT_FALSE(m_Fs.Enumerate("mem:/none", &out, false, nullptr, kFileEnumerateAll));

    EXPECT_FALSE(m_Fs.Delete(a, false)) << "a child blocks a plain delete";
    EXPECT_TRUE(m_Fs.Delete(a, true));
    EXPECT_EQ("3", Get("mem:/ab")) << "ab is no child of a";
    EXPECT_FALSE(m_Fs.Exists(Entry("mem:/a/x/y")));
    FileEntryData root = Entry("mem:/");
    // The root refuses even a recursive delete, and it does not count as content: once ab is gone
    // the file system reports itself empty.
    EXPECT_FALSE(m_Fs.Delete(root, true));
    FileEntryData ab = Entry("mem:/ab");
    EXPECT_TRUE(m_Fs.Delete(ab, false));
    EXPECT_TRUE(m_Fs.IsEmpty());
}

TEST_F(MemoryFileSystemTest, MemoryFileSeekTable)
{
    MemoryFile file(kMemFile, nullptr, kFilePermissionReadWrite);
    uint64_t n = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", &n));
    struct Case
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The cases share one file and build on each other, so their order matters. An offset from the
    // end counts backwards: with length 10, 5 from the end lands on 5. From there -2 gives 3, -4
    // would give -1 and is refused, 7 gives 10 and 1 more is refused. A refused seek leaves the
    // position where it was.
    const Case cases[] = {
        {0, kFileOriginEnd, true, 10},      {5, kFileOriginEnd, true, 5},       {11, kFileOriginEnd, false, 5},
        {-2, kFileOriginCurrent, true, 3},  {-4, kFileOriginCurrent, false, 3}, {7, kFileOriginCurrent, true, 10},
        {1, kFileOriginCurrent, false, 10}, {4, kFileOriginBegin, true, 4},     {-1, kFileOriginBegin, false, 4},
        {11, kFileOriginBegin, false, 4},   {0, FileOrigin(0), false, 4},        {-1, kFileOriginEnd, false, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ok, file.Seek(c.offset, c.origin)) << c.offset << " from " << c.origin;
        EXPECT_EQ(c.position, file.Position()) << c.offset << " from " << c.origin;
    }
    char c = 0;
    ASSERT_TRUE(file.Read(1, &c, &n));
    // The last accepted seek went to 4 and the refused ones after it changed nothing, so the next
    // byte is '4'.
    EXPECT_EQ('4', c);
    MemoryFile readOnly(kMemFile, file.GetData(), kFilePermissionRead);
    EXPECT_FALSE(readOnly.Write(1, "x", &n));
    EXPECT_FALSE(readOnly.SetLength(0));
    EXPECT_TRUE(readOnly.Close());
    EXPECT_FALSE(readOnly.Read(1, &c, &n));
    EXPECT_FALSE(readOnly.Seek(0, kFileOriginBegin));
}

TEST_F(MemoryFileSystemTest, AtomicMoveHandsTheBytesOver)
{
    Put("mem:/from", "payload");
    Put("mem:/to", "old");
    FileEntryData from = Entry("mem:/from");
    FileEntryData to = Entry("mem:/to");
    EXPECT_FALSE(m_Fs.AtomicMove(from, from)) << "onto itself";
    EXPECT_TRUE(m_Fs.AtomicMove(from, to));
    EXPECT_FALSE(m_Fs.Exists(from));
    EXPECT_EQ("payload", Get("mem:/to"));
    // No node exists at this path yet, so the move has to work without a destination to replace.
    FileEntryData fresh = Entry("mem:/fresh");
    EXPECT_TRUE(m_Fs.AtomicMove(to, fresh));
    EXPECT_EQ("payload", Get("mem:/fresh"));
    EXPECT_FALSE(m_Fs.AtomicMove(to, fresh)) << "the source is gone";
    EXPECT_EQ(kFileSystemErrorNotFound, to.lastError);
    FileEntryData dir = Entry("mem:/dir");
    ASSERT_TRUE(m_Fs.CreateAsDir(dir));
    EXPECT_FALSE(m_Fs.AtomicMove(dir, to));
    EXPECT_EQ(kFileSystemErrorNotSupported, dir.lastError) << "so that a move falls back to copying";
}

TEST_F(MemoryFileSystemTest, CreatedAndLockedDataOutlivesADelete)
{
    // The file uses this array directly, as the pointer comparison below proves, so the array must
    // outlive it. The size 14 leaves out the terminating zero.
    char borrowed[] = "borrowed bytes";
    ASSERT_TRUE(m_Fs.CreateFileFromData("mem:/b", borrowed, 14, false));
    EXPECT_EQ("borrowed bytes", Get("mem:/b"));
    void* p = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(m_Fs.LockFileData("mem:/b", &p, &size));
    EXPECT_EQ(14u, size);
    EXPECT_EQ(static_cast<void*>(borrowed), p);
    FileEntryData b = Entry("mem:/b");
    EXPECT_TRUE(m_Fs.Delete(b, false));
    // The path no longer leads to a node, yet the unlock succeeds for the locked pointer. It works
    // once; the repeat finds nothing left to release.
    EXPECT_TRUE(m_Fs.UnlockFileData("mem:/b", p)) << "the locked data stayed alive for its unlock";
    EXPECT_FALSE(m_Fs.UnlockFileData("mem:/b", p));
    EXPECT_FALSE(m_Fs.LockFileData("mem:/b", &p, &size));
    EXPECT_EQ(0, m_Fs.GetFileRefCount("mem:/b"));
}

TEST(MemoryFileEntry, StandAloneEntryOverACallerBuffer)
{
    // Allocated under the same label that is handed to the entry. The final true gives the buffer
    // away, so the test does not free it.
    void* buffer = OSTRA_MALLOC(kMemFile, 5);
    memcpy(buffer, "12345", 5);
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemFile, kFilePermissionReadWrite, buffer, 5, true);
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFilePermissionRead));
    EXPECT_EQ(5u, file.Size());
    char out[8];
    uint64_t n = 0;
    EXPECT_TRUE(file.Read(1, 3, out, &n));
    EXPECT_EQ("234", std::string(out, size_t(n)));
    // Offset 5 is the old end, so two more bytes make the size 7.
    EXPECT_TRUE(file.Write(5, 2, "67", &n)) << "an owned buffer grows";
    EXPECT_EQ(7u, file.Size());
    EXPECT_TRUE(file.Close());
}
