// Serialized files and their resource images read from a mounted file system, and the block reader's
// read-ahead through the async read manager.
#include <cstring>
#include <vector>

#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileSource.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Tests/Persistence/PersistentManager/PersistentManagerTestSupport.h"

namespace MountedFileReadTestsSupport
{
// An int and eight bytes kept in the file's resource image.
class PMImageThing : public Object
{
    DECLARE_OBJECT_CLASS(PMImageThing, Object, 357, false, false)
public:
    PMImageThing(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.TransferResourceImage(kResourceImageDefault, "m_Image", m_Info, m_Bytes, sizeof(m_Bytes));
    }
    int32_t m_Value = 0;
    StreamingInfo m_Info;
    char m_Bytes[8] = {};
};

// A memory file system whose sizes promise more bytes than its files hold, like a file cut short
// while it is read.
class PromisingMoreFileSystem : public MemoryFileSystem
{
public:
    PromisingMoreFileSystem() : MemoryFileSystem("short:/") {}
    uint64_t Size(const FileEntryData& entry) override { return MemoryFileSystem::Size(entry) + 100; }
};

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    File out;
    if (!out.Open(path, kFilePermissionWrite))
        return false;
    const bool ok = out.Write(data, size);
    out.Close();
    return ok;
}

class MountedFileReadTest : public pmtest::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        pmtest::PersistentManagerTest::SetUp();
        PMImageThing::RegisterClass();
        FileSystem::Start();
        GetFileSystem().MountMemoryFileSystem();
        InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        CleanupAsyncReadManager();
        pmtest::PersistentManagerTest::TearDown();
        FileSystem::Shutdown();
    }
};

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 7 + i / 251);
    return bytes;
}
} // namespace
using namespace MountedFileReadTestsSupport;

IMPLEMENT_OBJECT_SERIALIZE(PMImageThing)

// The image beside a file of the memory file system is found by the existence check and loaded
// from there too, not from the disk.
TEST_F(MountedFileReadTest, ResourceImageInTheMountedFileSystemLoads)
{
    TestSupport::SerializedFileWriter writer(17, false, false);
    std::vector<uint8_t> stored(4 + 4 + 4 + 4, 0);
    stored[0] = 42;    // m_Value
    stored[4] = 16;    // offset into the image
    stored[8] = 8;     // size
    writer.AddRawObjectOfClass(1, PMImageThing::GetClassIDStatic(), stored.data(), stored.size()); // empty path
    const std::vector<uint8_t> file = writer.Write();
    ASSERT_TRUE(WriteFile("mem:/imaged.assets", file.data(), file.size()));
    const char image[] = "0123456789abcdefIMAGEOK!tail";
    ASSERT_TRUE(WriteFile("mem:/imaged.assets.res", image, sizeof(image)));

    pmtest::Log log;
    const int id = m_Manager->GetInstanceIDFromPathAndFileID("mem:/imaged.assets", 1);
    PMImageThing* thing = static_cast<PMImageThing*>(ReadObjectFromPersistentManager(id));
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(42, thing->m_Value);
    EXPECT_EQ(0, memcmp(thing->m_Bytes, "IMAGEOK!", 8));
    EXPECT_EQ(0u, log.Count()) << (log.Count() ? pmtest::Log::Messages()[0] : std::string());
}

// While the read manager runs, locking a block starts reading the next one into the other slot.
TEST_F(MountedFileReadTest, BlocksAreReadAheadThroughTheReadManager)
{
    const size_t kBlock = 7168;
    const std::vector<uint8_t> bytes = Pattern(kBlock * 4 + 1000);
    ASSERT_TRUE(WriteFile("mem:/blocks.bin", bytes.data(), bytes.size()));
    FileSystemCacherRead reader(core::string("mem:/blocks.bin"), kBlock);
    ASSERT_EQ(bytes.size(), reader.GetFileLength());
    for (size_t block = 0; block < 5; ++block)
    {
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        ASSERT_TRUE(reader.LockCacheBlock(block, &begin, &end)) << block;
        const size_t expected = block < 4 ? kBlock : 1000;
        ASSERT_EQ(expected, (size_t)(end - begin)) << block;
        EXPECT_EQ(0, memcmp(begin, bytes.data() + block * kBlock, expected)) << block;
        const size_t ahead = reader.GetSlotBlock(0) == block ? reader.GetSlotBlock(1) : reader.GetSlotBlock(0);
        if (block < 4)
        {
            EXPECT_EQ(block + 1, ahead) << "the next block is on its way while this one is parsed";
        }
        reader.UnlockCacheBlock(block);
    }
    // Past the end: nothing is read and the lock fails cleanly.
    unsigned char* begin = nullptr;
    unsigned char* end = nullptr;
    EXPECT_FALSE(reader.LockCacheBlock(9, &begin, &end));
    EXPECT_EQ(begin, end);
    reader.UnlockCacheBlock(9);
}

// A read the manager cannot complete gives a failed lock and zeros, never stale bytes, and the
// block is read again next time.
TEST_F(MountedFileReadTest, AShortReadFailsTheLockWithZeros)
{
    PromisingMoreFileSystem shortFs;
    ASSERT_TRUE(GetFileSystem().MountHandler(&shortFs));
    const std::vector<uint8_t> bytes = Pattern(5000);
    ASSERT_TRUE(WriteFile("short:/cut.bin", bytes.data(), bytes.size()));
    {
        FileSystemCacherRead reader(core::string("short:/cut.bin"), 4096);
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        EXPECT_TRUE(reader.LockCacheBlock(0, &begin, &end));
        EXPECT_EQ(0, memcmp(begin, bytes.data(), 4096));
        reader.UnlockCacheBlock(0);
        EXPECT_FALSE(reader.LockCacheBlock(1, &begin, &end)) << "the file promised 1100 more bytes than it has";
        EXPECT_EQ(begin, end);
        reader.UnlockCacheBlock(1);
        EXPECT_NE((size_t)1, reader.GetSlotBlock(0));
        EXPECT_NE((size_t)1, reader.GetSlotBlock(1));
    }
    GetFileSystem().UnmountHandler(&shortFs);
}

// A file read front to back is asked of the manager a window of blocks at a time: every block still
// holds exactly its bytes, going back to an earlier block reads it again, and a file whose end
// cannot be read fails the same block, with zeros, as a block-by-block read does.
TEST_F(MountedFileReadTest, SequentialReadsThroughWindowsKeepEveryBlocksBytes)
{
    PromisingMoreFileSystem shortFs;
    ASSERT_TRUE(GetFileSystem().MountHandler(&shortFs));
    const size_t kBlock = 4096;
    const std::vector<uint8_t> bytes = Pattern(kBlock * 37 + 500);
    ASSERT_TRUE(WriteFile("mem:/long.bin", bytes.data(), bytes.size()));
    ASSERT_TRUE(WriteFile("short:/long.bin", bytes.data(), bytes.size()));
    for (const char* path : {"mem:/long.bin", "short:/long.bin"})
    {
        const bool cut = path[0] == 's';
        FileSystemCacherRead reader{core::string(path), kBlock};
        const size_t blocks = (reader.GetFileLength() + kBlock - 1) / kBlock;
        ASSERT_EQ(38u, blocks) << path;
        // Twice over, the second time after a jump back to the start.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t block = 0; block < blocks; ++block)
            {
                unsigned char* begin = nullptr;
                unsigned char* end = nullptr;
                // Each block is locked more than once, as one object after another is read from it.
                for (int again = 0; again < 2; ++again)
                {
                    const bool ok = reader.LockCacheBlock(block, &begin, &end);
                    const size_t expected = block < 37 ? kBlock : 500;
                    if (cut && block == 37)
                    {
                        EXPECT_FALSE(ok) << "the file promised 100 more bytes than it has";
                        EXPECT_EQ(begin, end);
                    }
                    else
                    {
                        ASSERT_TRUE(ok) << path << " block " << block;
                        ASSERT_EQ(expected, (size_t)(end - begin)) << path << " block " << block;
                        EXPECT_EQ(0, memcmp(begin, bytes.data() + block * kBlock, expected)) << path << " " << block;
                    }
                    reader.UnlockCacheBlock(block);
                }
            }
        // Random access after the sequential pass.
        for (size_t block : {5u, 30u, 6u, 7u, 2u})
        {
            unsigned char* begin = nullptr;
            unsigned char* end = nullptr;
            ASSERT_TRUE(reader.LockCacheBlock(block, &begin, &end)) << block;
            EXPECT_EQ(0, memcmp(begin, bytes.data() + block * kBlock, kBlock)) << block;
            reader.UnlockCacheBlock(block);
        }
    }
    GetFileSystem().UnmountHandler(&shortFs);
}
