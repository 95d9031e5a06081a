/*
 * Exercises moving and copying between the disk, a memory file system and a handler whose reads
 * fail, checking both the returned result and what remains at the two ends. The path prefix
 * decides which handler serves a side: "mem:/" and "broken:/" are mounted for each test, and P
 * gives paths in the temporary folder on disk. A test writes its sources first, runs the
 * operation, then reads the ends back, so a success that lost data or a failure that left debris
 * is noticed.
 */
#include "FileSystemTestSupport.h"

#include <set>

#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace FileCopyMoveTestsSupport
{
// A memory file system whose files open but cannot be read, so any copy out of it fails midway.
class UnreadableFileSystem : public MemoryFileSystem
{
public:
    UnreadableFileSystem() : MemoryFileSystem("broken:/") {}
    // Only the reads are overridden; creating, writing and deleting work as in any memory file, so
    // WriteMemory can still prepare sources here. Both overloads fail, whether or not a copy
    // passes an offset.
    bool Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
};

class FileCopyMoveTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        FS().MountMemoryFileSystem();
        ASSERT_TRUE(FS().MountHandler(&m_Broken));
    }
    void TearDown() override
    {
        // Unmounts while the file system still runs and before m_Broken is destroyed with the
        // fixture; otherwise a pointer to a dead handler would stay mounted.
        FS().UnmountHandler(&m_Broken);
        FileSystemTest::TearDown();
    }
    std::set<std::string> Deep(const std::string& path)
    {
        std::set<std::string> out;
        GetDeepFolderContentsAtPath(path, out);
        return out;
    }

    UnreadableFileSystem m_Broken;
};
} // namespace
using namespace FileCopyMoveTestsSupport;

TEST_F(FileCopyMoveTest, MoveAcrossHandlersWithBackup)
{
    WriteMemory("mem:/payload", "fresh");
    WriteText(P("dest"), "previous");
    FileSystemEntry from("mem:/payload");
    FileSystemEntry to(P("dest"));
    EXPECT_TRUE(from.Move(to, kFileCopyMoveBackup));
    EXPECT_EQ("fresh", ReadText(P("dest")));
    EXPECT_FALSE(PathExists(P("dest.bak"))) << "the backup is removed after success";
    EXPECT_FALSE(FileSystemEntry("mem:/payload").Exists());

    // A copy that fails restores the destination from its backup.
    WriteMemory("broken:/payload", "unreadable");
    FileSystemEntry broken("broken:/payload");
    EXPECT_FALSE(broken.Move(to, kFileCopyMoveBackup));
    // By now dest holds the result of the first move, so a correct restore gives "fresh" and not
    // "previous".
    EXPECT_EQ("fresh", ReadText(P("dest")));
    EXPECT_FALSE(PathExists(P("dest.bak")));
    EXPECT_TRUE(broken.Exists()) << "the source stays where it was";
}

TEST_F(FileCopyMoveTest, ReplaceMakesNoBackupAndFailedCopiesLeaveNothing)
{
    WriteMemory("broken:/payload", "unreadable");
    FileSystemEntry broken("broken:/payload");
    WriteText(P("dest"), "previous");
    FileSystemEntry to(P("dest"));
    // With both flags set replace takes precedence, so nothing can bring "previous" back once the
    // read fails.
    EXPECT_FALSE(broken.Move(to, kFileCopyMoveReplace | kFileCopyMoveBackup));
    EXPECT_FALSE(PathExists(P("dest"))) << "replace deleted the destination and kept no backup";
    EXPECT_FALSE(PathExists(P("dest.bak")));

    FileSystemEntry fresh(P("fresh"));
    EXPECT_FALSE(broken.Move(fresh, kFileCopyMoveNone));
    EXPECT_FALSE(PathExists(P("fresh"))) << "the partial copy was deleted";
}

TEST_F(FileCopyMoveTest, CopyOntoItselfKeepsTheSource)
{
    ASSERT_TRUE(FS().CreatePath(P("dir").c_str()));
    WriteText(P("dir/f"), "precious");
    // Each pair spells one object in two ways: a trailing slash, a "." component, the same string.
    // Comparing raw text would catch only the last, and a copy that truncated its target first
    // would destroy the source.
    const std::pair<std::string, std::string> cases[] = {
        {P("dir"), P("dir/")}, {P("dir/f"), P("dir/./f")}, {P("dir/f"), P("dir/f")}};
    for (const auto& c : cases)
        EXPECT_FALSE(FS().CopyTo(c.first.c_str(), c.second.c_str())) << c.first << " -> " << c.second;
    EXPECT_EQ("precious", ReadText(P("dir/f")));
    WriteMemory("mem:/m", "kept");
    EXPECT_FALSE(FS().CopyTo("mem:/m", "mem:/M")) << "memory paths ignore case";
    EXPECT_EQ("kept", ReadAll("mem:/m"));
}

TEST_F(FileCopyMoveTest, MoveWithinOneHandlerIsAtomic)
{
    WriteText(P("a"), "same inode");
    struct stat before, after;
    // A rename keeps the inode number, while a copy made beside the still existing source must get
    // another one.
    ASSERT_EQ(0, stat(P("a").c_str(), &before));
    FileSystemEntry from(P("a"));
    FileSystemEntry to(P("b"));
    EXPECT_TRUE(from.Move(to, kFileCopyMoveBackup));
    ASSERT_EQ(0, stat(P("b").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "renamed, not copied";
    FileSystemEntry gone(P("a"));
    EXPECT_FALSE(gone.Move(to, kFileCopyMoveNone)) << "a missing source is an error, not a copy";
    EXPECT_EQ(kFileSystemErrorNotFound, gone.LastError());
}

TEST_F(FileCopyMoveTest, CopyFilesAndTreesAcrossHandlers)
{
    WriteMemory("mem:/empty", "");
    FileSystemEntry empty("mem:/empty");
    FileSystemEntry emptyCopy(P("empty"));
    EXPECT_TRUE(empty.CopyTo(emptyCopy, kFileCopyMoveNone));
    EXPECT_EQ("", ReadText(P("empty")));

    // The pattern repeats every 251 bytes, so neighbouring blocks of a power-of-two size start
    // with different values: byte 0 is 0, byte 65536 is 25. A lost or repeated block therefore
    // changes the content.
    std::string big(150000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    ASSERT_TRUE(FS().CreatePath(P("tree/sub/deeper").c_str()));
    WriteText(P("tree/top"), "t");
    WriteText(P("tree/sub/big"), big);
    WriteText(P("tree/sub/deeper/leaf"), "leaf");
    EXPECT_TRUE(FS().CopyTo(P("tree").c_str(), "mem:/copy"));
    EXPECT_EQ("t", ReadAll("mem:/copy/top"));
    EXPECT_TRUE(ReadAll("mem:/copy/sub/big") == big);
    EXPECT_EQ("leaf", ReadAll("mem:/copy/sub/deeper/leaf"));
    EXPECT_TRUE(FileSystemEntry("mem:/copy/sub/deeper").IsDir());

    // Moving the tree back to disk elsewhere moves every level and removes the source.
    FileSystemEntry memoryTree("mem:/copy");
    FileSystemEntry diskTree(P("back"));
    EXPECT_TRUE(memoryTree.Move(diskTree, kFileCopyMoveNone));
    // Folders are listed as well as files, but the root "back" itself is not.
    EXPECT_EQ((std::set<std::string>{P("back/sub"), P("back/sub/big"), P("back/sub/deeper"),
                                     P("back/sub/deeper/leaf"), P("back/top")}),
              Deep(P("back")));
    EXPECT_TRUE(ReadText(P("back/sub/big")) == big);
    EXPECT_FALSE(FileSystemEntry("mem:/copy").Exists());

    // One unreadable file makes the whole tree copy fail.
    WriteMemory("broken:/t/ok", "ok");
    WriteMemory("broken:/t/bad", "bad");
    m_Broken.FindNodeOrCreate("broken:/t", true);
    FileSystemEntry brokenTree("broken:/t");
    ASSERT_TRUE(brokenTree.IsDir());
    FileSystemEntry target(P("fromBroken"));
    EXPECT_FALSE(brokenTree.CopyTo(target, kFileCopyMoveNone));
}
