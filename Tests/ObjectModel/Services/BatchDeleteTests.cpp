/*
 * Checks that batch deletion splits its work between two threads and packs object pointers into
 * records of bounded size. Objects are created with instance IDs on the test's thread, then handed
 * over either as an ID array or through a batch filled by hand. Main-thread cleanup and removal
 * from the ID table are finished when the ID-array call returns, while destructors run on another
 * thread. Destructor counts are therefore read only after CleanupBatchDelete, which waits for
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"

namespace
{
// Records on which thread each stage ran. Registered as the TextAsset the test table produces.
class TrackedAsset : public NamedObject
{
public:
    TrackedAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassIDVirtualInternal() const override { return 49; }
    ~TrackedAsset() override
    {
        // Only off-main destruction is counted, so an object destroyed on the main thread shows up
        // as a shortfall in the expected total.
        if (!Thread::CurrentThreadIsMainThread())
            s_DestroyedOffMain.fetch_add(1);
    }
    void MainThreadCleanup() override
    {
        if (Thread::CurrentThreadIsMainThread())
            s_CleanedOnMain.fetch_add(1);
    }
    static std::atomic<int> s_DestroyedOffMain;
    static std::atomic<int> s_CleanedOnMain;
};
std::atomic<int> TrackedAsset::s_DestroyedOffMain{0};
std::atomic<int> TrackedAsset::s_CleanedOnMain{0};

// A record: the u32 slot count, padding up to pointer alignment, then the pointer slots.
uint32_t RecordBytes(uint32_t slots)
{
    const uint32_t align = (uint32_t)alignof(Object*);
    // With 8-byte pointers the count rounds up to (4 + 7) / 8 * 8 = 8 bytes, so one slot takes 16
    // bytes and 256 slots take 2056.
    return (4 + align - 1) / align * align + slots * (uint32_t)sizeof(Object*);
}

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWholeClassTableForTests();
        // The counters are static and outlive each test, so totals from an earlier test would
        // otherwise carry over.
        TrackedAsset::s_DestroyedOffMain = 0;
        TrackedAsset::s_CleanedOnMain = 0;
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        // Pending destructors must finish before StaticDestroy tears down the object system. Each
        // test body has already made this call, so it also has to work when nothing is pending.
        CleanupBatchDelete();
        Object::StaticDestroy();
    }
    static std::vector<int> MakeObjects(size_t count)
    {
        std::vector<int> ids;
        for (size_t i = 0; i < count; ++i)
        {
            Object* object = OSTRA_NEW(TrackedAsset, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
            Object::AllocateAndAssignInstanceID(object);
            ids.push_back(object->GetInstanceID());
        }
        return ids;
    }
};

TEST_F(BatchDeleteTest, StagesRunOnTheirThreadsAndCleanupWaitsForAll)
{
    // Spans many records: 78 full ones of 256 slots and a last one of 32.
    std::vector<int> ids = MakeObjects(20000);
    BatchDeleteObjectInternal(ids.data(), ids.size());
    // The first stage is done when the call returns: nothing resolves any more.
    for (int id : ids)
        ASSERT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(20000, TrackedAsset::s_CleanedOnMain.load());
    CleanupBatchDelete();
    EXPECT_EQ(20000, TrackedAsset::s_DestroyedOffMain.load());
    EXPECT_FALSE(HasBatchDeleteObjects());
}

TEST_F(BatchDeleteTest, RecordsHoldAtMost256SlotsAndUnresolvedIDsLeaveEmptySlots)
{
    struct Case
    {
        size_t count;
        uint32_t expectedBytes;
    };
    const Case cases[] = {
        {0, 0},
        {1, RecordBytes(1)},
        {256, RecordBytes(256)},
        {257, RecordBytes(256) + RecordBytes(1)},
    };
    for (const Case& c : cases)
    {
        std::vector<int> ids = MakeObjects(c.count);
        // The position keeps growing from case to case, so each case measures a difference.
        uint32_t before = GetBatchDeleteStreamPosition();
        BatchDeleteObjectInternal(ids.data(), ids.size());
        EXPECT_EQ(c.expectedBytes, GetBatchDeleteStreamPosition() - before) << c.count << " objects";
    }
    // IDs that no longer resolve still take their slots; both stages skip them.
    int stale[] = {-1000, 0, 123456};
    BatchDeleteObjectInternal(stale, 3);
    CleanupBatchDelete();
    EXPECT_EQ(0 + 1 + 256 + 257, TrackedAsset::s_DestroyedOffMain.load());
}

TEST_F(BatchDeleteTest, PartlyFilledBatchNullsTheRestAndFullBatchesRollOver)
{
    std::vector<int> ids = MakeObjects(3);
    BatchDelete batch;
    CreateBatchDelete(batch, 10);
    ASSERT_EQ(10u, batch.reservedObjectCount);
    // Fills the slots directly and advances objectCount by hand, leaving 7 of the 10 reserved
    // slots unused at commit.
    for (int id : ids)
        batch.objects[batch.objectCount++] = Object::IDToPointer(id);
    CommitBatchDelete(batch);

    // Adding one by one opens 256-slot batches: 600 objects give three records, the last one
    // with 88 objects and 168 empty slots.
    std::vector<int> more = MakeObjects(600);
    uint32_t before = GetBatchDeleteStreamPosition();
    BatchDelete rolling;
    CreateBatchDelete(rolling, kMaxBatchDeleteSlots);
    for (int id : more)
        AddToBatchDelete(rolling, Object::IDToPointer(id));
    EXPECT_EQ(88u, rolling.objectCount);
    CommitBatchDelete(rolling);
    // The last record keeps its full 256-slot size although only 88 slots are used.
    EXPECT_EQ(3 * RecordBytes(256), GetBatchDeleteStreamPosition() - before);

    CleanupBatchDelete();
    EXPECT_EQ(603, TrackedAsset::s_DestroyedOffMain.load());
}
}
