/*
 * Tests the path of objects from a serialized file to awake objects when reading and integrating
 * are split between a loading thread and the main thread. Some tests call the loader directly and
 * move its results into a time-sliced queue; others queue operations on a preload manager and pump
 * it as frames would. Alongside stand the list of assets to preload, the choice of classes that
 * may be time-sliced, and cancelling. Upload state and collection calls are faked through global
 * service tables, which each test that installs them must remove again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string.h>

#include <atomic>
#include <set>
#include <thread>

#include "Runtime/ObjectModel/Objects/ClassTable.h"
#include "Persistence/Loading/LoadingTestSupport.h"
#include "Runtime/Persistence/Loading/LoadOperation.h"
#include "Runtime/Persistence/Loading/LoadProgress.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Serialize/SerializeUtility.h"

using loadtest::LoaderTest;

namespace LoadOperationTestsSupport
{
// Uploads: the object with value 10 has one pending until released.
std::atomic<bool> gUploadDone(false);
// Gives a pending fence to one object only. WriteLD stores 10 x path ID as the value, so value 10
// is path ID 1. The class ID is compared first because the cast is valid for LDThing alone.
AsyncFence FenceOfFirstThing(Object& object)
{
    AsyncFence fence = {0, 0};
    if (object.GetClassID() == loadtest::kThing && static_cast<LDThing&>(object).m_Value == 10)
        fence.fence = 7;
    return fence;
}
// The 7 is a mark shared with the function above. Any other fence counts as completed at once, and
// the marked one completes when a test sets the flag.
bool UploadCompleted(const AsyncFence& fence) { return fence.fence != 7 || gUploadDone.load(); }
const AsyncUploadServices kUploads = {nullptr, &FenceOfFirstThing, &UploadCompleted};

std::vector<int> gCollections;
// Stores the argument of each call, so the vector shows how often collection ran and in which
// order.
void RecordCollection(bool include) { gCollections.push_back(include ? 1 : 0); }
const AssetCollectionServices kCollection = {&RecordCollection};

class TimeSliceTest : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        // The flag is global and stays true after a test that released the upload, so it is reset
        // before the services can be asked.
        gUploadDone = false;
        SetAsyncUploadServices(&kUploads);
    }
    void TearDown() override
    {
        // Undone in reverse order: the fake services go before the loader and the manager are torn
        // down.
        SetAsyncUploadServices(nullptr);
        LoaderTest::TearDown();
    }
};
}
using namespace LoadOperationTestsSupport;

// The upload buffer goes strictly first; a pending upload, a busy integration mutex or a used-up
// time slice integrates nothing and answers false.
TEST_F(TimeSliceTest, UploadsGoFirstAndEveryObstacleWaitsForTheNextFrame)
{
    TimeSliceAwakeFromLoadQueue queue;
    EXPECT_TRUE(queue.IntegrateTimeSliced(0)) << "nothing queued";

    std::string path = WriteLD("a.assets", {1, 2, 3});
    // Path ID 1, the object with the pending upload, is deliberately last. When it is awoken first
    // below, that cannot come from the order of the request.
    const int ids[3] = {ID(path, 3), ID(path, 2), ID(path, 1)};
    LoadProgress progress(nullptr, 0.9f, 3.0f);
    // Has to be registered before the load, since the loader reports its objects through the
    // progress while it runs.
    progress.AddCallback(AddToTimeSliceAwakeFromLoadQueueProgressCallback, &queue);
    m_Loader->LoadObjectsThreaded(ids, 3, progress);
    m_Loader->ExtractTimeSliceAwakeFromLoadQueue(queue);
    EXPECT_EQ(3u, m_Loader->GetActivationQueueSize()) << "entries stay queued";

    EXPECT_FALSE(queue.IntegrateTimeSliced(0));
    EXPECT_FALSE(queue.IntegrateTimeSliced(1000)) << "upload pending";
    EXPECT_TRUE(LDThing::Awakened().empty());

    gUploadDone = true;
    std::atomic<bool> held(false), release(false);
    // The mutex is held by a second thread, so that the main thread meets it as taken by someone
    // else. Waiting for held makes sure the lock is in place before the attempt, and release
    // followed by join makes sure it is free before the next one.
    std::thread holder([&] {
        m_Manager->GetIntegrationMutex().Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        m_Manager->GetIntegrationMutex().Unlock();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(queue.IntegrateTimeSliced(1000)) << "integration mutex busy";
    release = true;
    holder.join();
    EXPECT_TRUE(LDThing::Awakened().empty());

    // The upload is done, the mutex is free and time is left, so this one call integrates all
    // three objects.
    EXPECT_TRUE(queue.IntegrateTimeSliced(1000));
    ASSERT_EQ(3u, LDThing::Awakened().size()) << "the uploaded object's second value integrates nothing";
    EXPECT_EQ(ID(path, 1), LDThing::Awakened()[0]);
    EXPECT_FALSE(m_Loader->HasThreadedObjectsToIntegrate());
    for (int id : ids)
        EXPECT_NE(nullptr, Object::IDToPointer(id));
}

// The loading thread reads one file while the main thread integrates it a few objects per frame
// and at the same time reads another file on demand.
TEST_F(LoaderTest, LoadOperationLoadsOnTheLoadingThreadWhileTheMainThreadReads)
{
    std::vector<int64_t> many, few;
    for (int64_t i = 1; i <= 400; ++i)
        many.push_back(i);
    for (int64_t i = 1; i <= 40; ++i)
        few.push_back(i);
    std::string big = WriteLD("big.assets", many);
    std::string small = WriteLD("small.assets", few);

    PreloadManager manager;
    // The test keeps its own reference until the Release at the end, so the operation can still be
    // queried after the manager has finished with it.
    LoadOperation* operation = new LoadOperation();
    for (int64_t i : many)
        operation->GetPreloadList().push_back(ID(big, i));
    manager.AddToQueue(operation);

    size_t next = 0;
    float lastProgress = 0.0f;
    // Frames until done, bounded by wall time rather than a frame count: a loaded machine may give
    // the loading thread little time per frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        manager.UpdatePreloading();
        float progress = operation->GetProgress();
        EXPECT_GE(progress, lastProgress);
        lastProgress = progress;
        // Reads one small object per frame until all 40 are in. The big load may finish earlier,
        // so next records how many were really read and the final count uses it instead of 40.
        if (next < few.size())
        {
            LDThing* thing = static_cast<LDThing*>(ReadObjectFromPersistentManager(ID(small, few[next])));
            ASSERT_NE(nullptr, thing);
            EXPECT_EQ(thing, Object::IDToPointer(ID(small, few[next])));
            ++next;
        }
        std::this_thread::yield();
    }
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    for (int64_t i : many)
    {
        LDThing* thing = static_cast<LDThing*>(Object::IDToPointer(ID(big, i)));
        ASSERT_NE(nullptr, thing) << i;
        EXPECT_EQ(i * 10, thing->m_Value);
    }
    // A set drops duplicates, so equal sizes mean that no ID was awoken twice. The total must be
    // the 400 queued objects plus the next objects read on demand.
    std::set<int> unique(LDThing::Awakened().begin(), LDThing::Awakened().end());
    EXPECT_EQ(LDThing::Awakened().size(), unique.size()) << "each object awoken once";
    EXPECT_EQ(many.size() + next, unique.size());
    operation->Release();
}

TEST_F(LoaderTest, LoadResourceWithNothingToLoadIsDoneAndNotQueued)
{
    LoadResourceOperation* operation = LoadResourceOperation::LoadResource("textures/none");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    // The one reference belongs to the caller; a queued operation would carry another for the
    // queue.
    EXPECT_EQ(1, operation->GetRefCount());
    // This call creates the global manager if none exists, hence the ReleasePreloadManager at the
    // end.
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    operation->Release();
    ReleasePreloadManager();
}

// The loading-thread half releases unused files, the main-thread half collects unused assets.
TEST_F(LoaderTest, UnloadUnusedAssetsReleasesFilesThenCollects)
{
    std::string path = WriteLD("a.assets", {1});
    // Loaded up front so that there is a file for the operation to release; the console line below
    // counts exactly this one.
    ASSERT_EQ(0, m_Loader->LoadFileCompletely(path));
    SetAssetCollectionServices(&kCollection);
    gCollections.clear();
    {
        // The block limits the capture: its destructor removes the log handler before the
        // remaining checks run.
        loadtest::ConsoleCapture console;
        UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(true);
        EXPECT_FALSE(operation->GetAllowParallelExecution());
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(1.0f, operation->GetProgress());
        operation->Release();
        bool printed = false;
        // Other console lines may appear as well; one exact match is enough.
        for (const std::string& line : loadtest::ConsoleCapture::Lines())
            printed |= line == "Unloading 1 Unused Serialized files (Serialized files now loaded: 0)\n";
        EXPECT_TRUE(printed);
        // Passes false where the operation passed true, so the recorded pair {1, 0} tells the two
        // collections apart and fixes their order.
        UnloadUnusedAssetsImmediate(false);
    }
    EXPECT_EQ((std::vector<int>{1, 0}), gCollections);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(path));
    SetAssetCollectionServices(nullptr);
    ReleasePreloadManager();
}

namespace
{
// "m_Name" "", m_Assets {(file, 1), (file, 2)} (path IDs 0 when !withPaths), m_Dependencies {"ab"}.
std::vector<uint8_t> PreloadDataBytes(int32_t file, bool withPaths)
{
    // Sizes in order: 4 for the empty name, 4 for the count, 2 x 12 for the references, 4 for the
    // next count, 4 for the string length and 4 for the text, 44 bytes in all.
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    const int32_t zero = 0, two = 2, one = 1;
    put(&zero, 4);
    put(&two, 4);
    for (int64_t path = 1; path <= 2; ++path)
    {
        const int64_t stored = withPaths ? path : 0;
        put(&file, 4);
        put(&stored, 8);
    }
    put(&one, 4);
    put(&two, 4);
    // The text has 2 bytes and is padded with zeros to a multiple of 4. The writing half of the
    // test compares these padding bytes too.
    put("ab\0\0", 4);
    return bytes;
}
}

// Read from a file the references become instance IDs; read from plain bytes the stored file ID
// is the instance ID.
TEST_F(LoaderTest, PreloadDataListsItsAssetsAndDependencies)
{
    PreloadData::RegisterClass();
    // File ID 0 means the file that holds the reference, so the stored paths 1 and 2 must resolve
    // to the two things written into this same file.
    std::vector<uint8_t> stored = PreloadDataBytes(0, true);
    TestSupport::SerializedFileWriter writer(17, false, false);
    writer.AddRawObjectOfClass(5, PreloadData::GetClassIDStatic(), stored.data(), stored.size());
    std::vector<uint8_t> thing = pmtest::ThingBytes(10, 0, 0);
    writer.AddRawObjectOfClass(1, loadtest::kThing, thing.data(), thing.size());
    writer.AddRawObjectOfClass(2, loadtest::kThing, thing.data(), thing.size());
    std::string path = P("preload.assets");
    ASSERT_TRUE(writer.WriteToFile(path));

    PreloadData* data = static_cast<PreloadData*>(ReadObjectFromPersistentManager(ID(path, 5)));
    ASSERT_NE(nullptr, data);
    dynamic_array<int> ids;
    data->GetInstanceIDArray(ids);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(ID(path, 1), ids[0]);
    EXPECT_EQ(ID(path, 2), ids[1]);
    ASSERT_EQ(1u, data->m_Dependencies.size());
    EXPECT_STREQ("ab", data->m_Dependencies[0].c_str());
    EXPECT_TRUE(data->ShouldIgnoreInGarbageDependencyTracking());

    // File ID 6 with path 0 in both references: without a file to resolve against, 6 itself has to
    // come out twice.
    std::vector<uint8_t> plain = PreloadDataBytes(6, false);
    dynamic_array<uint8_t> bytes;
    bytes.assign(plain.data(), plain.data() + plain.size());
    ReadObjectFromVector(*data, bytes);
    data->GetInstanceIDArray(ids);
    EXPECT_EQ(6, ids[0]);
    EXPECT_EQ(6, ids[1]);
    dynamic_array<uint8_t> written;
    // Writing the object back must reproduce the input byte for byte, which also covers the name,
    // the counts and the padding.
    WriteObjectToVector(*data, written);
    ASSERT_EQ(plain.size(), written.size());
    EXPECT_EQ(0, memcmp(plain.data(), written.data(), plain.size()));
}

namespace
{
// Every class of the table as a record without factory: enough for derivation queries.
void RegisterClassHierarchyForTests()
{
    // Static because the records are looked up through Object long after this function has
    // returned. They are indexed by class ID.
    static RTTI records[Object::ms_MaxClassID];
    Object::StaticInitialize();
    size_t count = 0;
    const ClassTableEntry* table = GetClassTable(count);
    struct Local
    {
        // Registers the base class first, by recursion, because a record is registered with a
        // pointer to its base's record. The table may therefore list a derived class before its
        // base: the base is registered on the way, and the early return skips it when the loop
        // reaches it.
        static void Register(const ClassTableEntry& e)
        {
            if (Object::ClassIDToRTTI(e.classID) != nullptr)
                return;
            const ClassTableEntry* base = e.baseClassID >= 0 ? FindClassTableEntry(e.baseClassID) : nullptr;
            if (base != nullptr && Object::ClassIDToRTTI(base->classID) == nullptr)
                Register(*base);
            RTTI& r = records[e.classID];
            r.derivedFromOffset = kRTTIUnsetOffset;
            r.derivedFromCount = 0;
            Object::RegisterClass(e.classID, &r, base != nullptr ? Object::ClassIDToRTTI(base->classID) : nullptr,
                                  e.name, 0, nullptr, e.isAbstract, e.isSealed);
        }
    };
    for (size_t i = 0; i < count; ++i)
        Local::Register(table[i]);
    // Runs after the loop because it needs the whole hierarchy to be registered.
    Object::InitializeAllClasses();
}
}

TEST(TimeSliceAssetTest, TexturesMeshesClipsMaterialsAndSpritesAreTimeSliced)
{
    RegisterClassHierarchyForTests();
    const struct
    {
        int classID;
        bool sliced;
    } cases[] = {{21, true}, {27, true}, {28, true}, {43, true}, {74, true}, {213, true},
                 {1, false}, {4, false}, {150, false}, {114, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.sliced, IsTimeslicableSceneAsset(c.classID)) << c.classID;
    // This test has no fixture to clean up after it, so it removes the class registration itself.
    Object::StaticDestroy();
}

// Cancelling aborts the persistent manager's loops between objects.
TEST_F(LoaderTest, CancelAndStopAbortsThreadedLoads)
{
    std::string path = WriteLD("a.assets", {1, 2});
    // Creates the global manager, so that there is one to cancel.
    GetPreloadManager();
    CancelAndStopPreloadManager();
    EXPECT_TRUE(m_Manager->IsAborting());
    const int ids[2] = {ID(path, 1), ID(path, 2)};
    LoadProgress progress(nullptr, 0.9f, 2.0f);
    m_Loader->LoadObjectsThreaded(ids, 2, progress);
    // Both counters stay at zero: the loop stopped before the first object, neither reading it nor
    // reporting it as processed.
    EXPECT_EQ(0, LDThing::s_Reads);
    EXPECT_EQ(0.0f, progress.processedItems);
    // The abort state stays set after the cancel and has to be cleared by hand.
    m_Manager->SetAbort(false);
    ReleasePreloadManager();
}
