#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <atomic>
#include <chrono>
#include <thread>

#include "Persistence/Loading/LoadingTestSupport.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Loading/LoadProgress.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(LDThing)
int LDThing::s_Reads = 0;
bool LDThing::s_PreallocateReferences = false;
int LDThing::s_DereferenceWhileReading = 0;
Object* LDThing::s_DereferenceResult = nullptr;
int LDThing::s_UnpersistWhileReading = 0;
void (*LDThing::s_WhileReading)() = nullptr;

using loadtest::LoaderTest;

namespace
{
LDThing* InMemory(int instanceID)
{
    return static_cast<LDThing*>(Object::IDToPointer(instanceID));
}
}

TEST(LoadProgressTest, CountsItemsUpToTheTotalAndCallsBackPerObject)
{
    std::atomic<float> output(-1.0f);
    LoadProgress empty(&output, 0.9f, 0.0f);
    empty.BeginProcessItem(1);
    EXPECT_EQ(1.0f, output.load()) << "a load with nothing to do is complete";

    LoadProgress progress(&output, 0.9f, 4.0f);
    progress.BeginProcessItem(1);
    EXPECT_FLOAT_EQ(0.225f, output.load());
    progress.BeginProcessItem(10);
    EXPECT_EQ(4.0f, progress.processedItems);
    EXPECT_FLOAT_EQ(0.9f, output.load());

    struct Calls
    {
        static void Record(Object&, void* user) { static_cast<std::vector<int>*>(user)->push_back(1); }
        static void RecordTwo(Object&, void* user) { static_cast<std::vector<int>*>(user)->push_back(2); }
    };
    std::vector<int> calls;
    progress.AddCallback(&Calls::Record, &calls);
    progress.AddCallback(&Calls::RecordTwo, &calls);
    LDThing thing(kMemBaseObject, kCreateObjectFromNonMainThread);
    progress.DidReadObject(thing);
    EXPECT_EQ((std::vector<int>{1, 2}), calls);
}

TEST_F(LoaderTest, LoadFileCompletelyIntegratesEveryObjectInInstanceIDOrder)
{
    std::string path = WriteLD("a.assets", {3, 1, 2}, {1, 0, 3});
    ASSERT_EQ(0, m_Loader->LoadFileCompletely(path));
    EXPECT_FALSE(m_Loader->HasThreadedObjectsToIntegrate());
    std::vector<int> ids = {ID(path, 1), ID(path, 2), ID(path, 3)};
    for (int i = 0; i < 3; ++i)
    {
        LDThing* thing = InMemory(ids[i]);
        ASSERT_NE(nullptr, thing) << i;
        EXPECT_EQ((i + 1) * 10, thing->m_Value);
        EXPECT_TRUE(thing->m_AwakeThreaded);
        EXPECT_TRUE(thing->IsPersistent());
    }
    EXPECT_EQ(ids[0], InMemory(ids[2])->m_Ref.GetInstanceID());
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, LDThing::Awakened());

    // A missing file is reported and changes nothing, the progress total included.
    LoadProgress progress(nullptr, 0.9f, 5.0f);
    EXPECT_EQ(1, m_Loader->LoadFileCompletelyThreaded(P("missing.assets"), nullptr, nullptr, -1, false, progress));
    EXPECT_EQ(5.0f, progress.totalItems);
}

// A preallocated file gets the range first = highest + 2, ID = first + 2 x local ID, and its
// objects are read unpersistent; a file whose identifiers do not fit a range uses the maps.
TEST_F(LoaderTest, PreallocatedFileLoadUsesAnArithmeticRange)
{
    std::string path = WriteLD("level", {1, 5, 20}, {20, 0, 1});
    m_Manager->GetInstanceIDFromPathAndFileID(P("other"), 1); // the counter is not at its start
    const int highest = m_Manager->GetRemapperInternal().GetHighestInstanceID();
    LoadProgress progress;
    ASSERT_EQ(0, m_Loader->LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, true, progress));
    EXPECT_EQ(3.0f, progress.totalItems);
    EXPECT_EQ(highest + 42, m_Manager->GetRemapperInternal().GetHighestInstanceID());
    EXPECT_FALSE(m_Manager->GetRemapperInternal().IsRemappingRangeActive());

    const int first = highest + 2;
    const int expected[3] = {first + 2, first + 10, first + 40};
    for (int id : expected)
    {
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "queued, not registered";
        ASSERT_NE(nullptr, m_Loader->GetPartiallyLoadedObject(id)) << id;
    }
    m_Loader->IntegrateAllThreadedObjects();
    ASSERT_NE(nullptr, InMemory(expected[0]));
    EXPECT_EQ(expected[2], InMemory(expected[0])->m_Ref.GetInstanceID());
    EXPECT_EQ(expected[0], InMemory(expected[2])->m_Ref.GetInstanceID());
    EXPECT_FALSE(InMemory(expected[1])->IsPersistent());
    SerializedObjectIdentifier none;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(expected[1], none));

    // A negative identifier cannot have a range: the maps serve, and the objects stay linked.
    std::string odd = WriteLD("odd", {-3, 2});
    int ids[2] = {0, 0};
    const int64_t fileIDs[2] = {-3, 2};
    ASSERT_EQ(0, m_Loader->LoadFileCompletelyThreaded(odd, fileIDs, ids, 2, true, progress));
    m_Loader->IntegrateAllThreadedObjects();
    EXPECT_EQ(ID(odd, -3), ids[0]);
    ASSERT_NE(nullptr, InMemory(ids[0]));
    EXPECT_EQ(-30, InMemory(ids[0])->m_Value);
    EXPECT_TRUE(InMemory(ids[1])->IsPersistent());
}

// Already read on the loading thread: integrated alone, without waiting for the
// persistent-manager mutex another thread holds.
TEST_F(LoaderTest, ReadObjectIntegratesAThreadedObjectWithoutThePersistentManagerMutex)
{
    std::string path = WriteLD("a.assets", {1, 2});
    const int ids[2] = {ID(path, 1), ID(path, 2)};
    Object* fromLoadingThread = nullptr;
    std::thread loading([&] {
        // A dereference off the main thread leaves the object queued, never registered.
        fromLoadingThread = ReadObjectFromPersistentManager(ids[0]);
        LoadProgress progress(nullptr, 0.9f, 2.0f);
        m_Loader->LoadObjectsThreaded(ids, 2, progress);
    });
    loading.join();
    ASSERT_NE(nullptr, fromLoadingThread);
    EXPECT_EQ(fromLoadingThread, m_Loader->GetPartiallyLoadedObject(ids[0]));
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[0]));
    EXPECT_EQ(2u, m_Loader->GetActivationQueueSize());

    std::atomic<bool> held(false), release(false);
    std::thread holder([&] {
        m_Manager->Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        m_Manager->Unlock();
    });
    while (!held)
        std::this_thread::yield();
    Object* object = ReadObjectFromPersistentManager(ids[0]);
    release = true;
    holder.join();

    ASSERT_EQ(fromLoadingThread, object);
    EXPECT_EQ(object, Object::IDToPointer(ids[0]));
    EXPECT_EQ(std::vector<int>{ids[0]}, LDThing::Awakened());
    EXPECT_EQ(nullptr, Object::IDToPointer(ids[1]));
    EXPECT_NE(nullptr, m_Loader->GetFromActivationQueue(ids[1]));
    EXPECT_EQ(2, LDThing::s_Reads);
}

// References resolved on the loading thread during its reads reach the file's objects, while any
// other thread that preallocates waits for the load to let go of the persistent-manager mutex.
namespace
{
std::atomic<bool> gOtherThreadPreallocated(false);
ThreadedObjectLoader* gLoaderUnderTest = nullptr;
int gOtherThreadTarget = 0;
Object* gOtherThreadResult = nullptr;
std::thread* gOtherThread = nullptr;
int gFileReads = 0;

void StartOtherThreadOnFirstRead()
{
    // Only the file's own reads: the load may go on to read what the other thread queued.
    if (++gFileReads > 3)
        return;
    if (gOtherThread == nullptr)
    {
        gOtherThread = new std::thread([] {
            gOtherThreadResult = gLoaderUnderTest->PreallocateObjectThreaded(gOtherThreadTarget);
            gOtherThreadPreallocated = true;
        });
        // Long enough for the other thread to get past the lock if it did not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(gOtherThreadPreallocated.load()) << "another thread went past the held mutex, read " << gFileReads;
}
}

TEST_F(LoaderTest, AnotherThreadWaitsForTheLoadWhileItsReadsResolveReferences)
{
    std::string path = WriteLD("a.assets", {1, 2, 3}, {2, 3, 1});
    std::string other = WriteLD("b.assets", {1});
    LDThing::s_PreallocateReferences = true;
    gLoaderUnderTest = m_Loader;
    gOtherThreadTarget = ID(other, 1);
    gOtherThreadPreallocated = false;
    gOtherThreadResult = nullptr;
    gOtherThread = nullptr;
    gFileReads = 0;
    LDThing::s_WhileReading = &StartOtherThreadOnFirstRead;
    ASSERT_EQ(0, m_Loader->LoadFileCompletely(path));
    ASSERT_NE(nullptr, gOtherThread);
    gOtherThread->join();
    delete gOtherThread;
    gOtherThread = nullptr;
    LDThing::s_WhileReading = nullptr;

    // The loading thread's own references resolved to the file's objects, in reading order.
    const int64_t referenced[3] = {2, 3, 1};
    ASSERT_EQ(3u, LDThing::Preallocated().size());
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, Object::IDToPointer(ID(path, referenced[i]))) << i;
        EXPECT_EQ(Object::IDToPointer(ID(path, referenced[i])), LDThing::Preallocated()[i]) << i;
    }
    ASSERT_NE(nullptr, gOtherThreadResult);
    m_Loader->LoadAndIntegrateAllPreallocatedObjects();
    EXPECT_EQ(gOtherThreadResult, Object::IDToPointer(ID(other, 1)));
}

TEST_F(LoaderTest, DereferencingWhileReadingIsRefusedAndTheReadGoesOn)
{
    std::string path = WriteLD("a.assets", {1, 2});
    pmtest::Log log;
    LDThing::s_DereferenceWhileReading = ID(path, 2);
    LDThing* thing = static_cast<LDThing*>(ReadObjectFromPersistentManager(ID(path, 1)));
    LDThing::s_DereferenceWhileReading = 0;
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(10, thing->m_Value);
    EXPECT_EQ(nullptr, LDThing::s_DereferenceResult);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                             "(Constructors of C# classes may not load objects either. See stacktrace.)"));
    EXPECT_EQ(nullptr, Object::IDToPointer(ID(path, 2)));
    Object* second = ReadObjectFromPersistentManager(ID(path, 2));
    ASSERT_NE(nullptr, second);
    // Asked again, the object in memory is the answer: nothing is read twice.
    const int reads = LDThing::s_Reads;
    EXPECT_EQ(second, ReadObjectFromPersistentManager(ID(path, 2)));
    EXPECT_EQ(reads, LDThing::s_Reads);
}

// References met while reading become shells, read by the same load before it returns.
TEST_F(LoaderTest, ReferencedObjectsAreReadAsShellsByTheSameLoad)
{
    std::string path = WriteLD("a.assets", {1, 2, 3}, {2, 3, 0});
    LDThing::s_PreallocateReferences = true;
    const int first = ID(path, 1);

    // A shell exists unread until something reads it.
    Object* shell = m_Loader->PreallocateObjectThreaded(ID(path, 3));
    ASSERT_NE(nullptr, shell);
    EXPECT_TRUE(m_Loader->HasPreallocatedObjects());
    EXPECT_EQ(shell, m_Loader->GetFromActivationQueue(ID(path, 3)));
    EXPECT_EQ(nullptr, m_Loader->GetPartiallyLoadedObject(ID(path, 3)));
    EXPECT_EQ(0, LDThing::s_Reads);
    LoadProgress progress(nullptr, 0.9f, 1.0f);
    m_Loader->LoadObjectsThreaded(&first, 1, progress);
    EXPECT_EQ(3u, m_Loader->GetActivationQueueSize());
    EXPECT_FALSE(m_Loader->HasPreallocatedObjects());
    for (int64_t p = 1; p <= 3; ++p)
        ASSERT_NE(nullptr, m_Loader->GetPartiallyLoadedObject(ID(path, p))) << p;
    EXPECT_EQ(shell, m_Loader->GetPartiallyLoadedObject(ID(path, 3))) << "the shell itself was read";

    // Loaded and queued IDs are not read again, but each item still counts.
    std::atomic<float> output(0.0f);
    LoadProgress again(&output, 0.9f, 5.0f);
    m_Loader->IntegrateAllThreadedObjects();
    std::string other = WriteLD("b.assets", {1});
    const int list[5] = {first, 0, 777777, ID(path, 2), ID(other, 1)};
    m_Loader->LoadObjectsThreaded(list, 5, again);
    EXPECT_EQ(4, LDThing::s_Reads);
    EXPECT_FLOAT_EQ(0.9f, output.load());
    EXPECT_EQ(1u, m_Loader->GetActivationQueueSize());

    // An object in memory is its own shell.
    EXPECT_EQ(Object::IDToPointer(first), m_Loader->PreallocateObjectThreaded(first));
    EXPECT_EQ(nullptr, m_Loader->PreallocateObjectThreaded(777777));
}

// A file's references resolve to the same objects whether its instance IDs were handed out in one
// run by the load itself or earlier in another order, and an ID made unpersistent during the load
// no longer resolves to the file.
TEST_F(LoaderTest, ReferencesResolveAlikeWhateverOrderTheFileIDsWereHandedOut)
{
    enum Case { kFresh, kScattered, kUnpersistedMidLoad };
    const std::vector<int64_t> pathIDs = {1, 2, 3, 4, 5};
    const std::vector<int64_t> refs = {5, 1, 4, 2, 3}; // forward and backward
    for (Case c : {kFresh, kScattered, kUnpersistedMidLoad})
    {
        SCOPED_TRACE(c);
        LDThing::Preallocated().clear();
        LDThing::s_PreallocateReferences = true;
        const std::string path = WriteLD("order" + std::to_string((int)c), pathIDs, refs);
        const int highest = m_Manager->GetRemapperInternal().GetHighestInstanceID();
        if (c == kScattered)
            for (int64_t p : {4, 1, 5, 3, 2})
                ID(path, p);
        int unpersisted = 0;
        if (c == kUnpersistedMidLoad)
        {
            // The load hands out highest + 2 x (position + 1); the first read forgets path ID 5
            // before preallocating it.
            unpersisted = highest + 10;
            LDThing::s_UnpersistWhileReading = unpersisted;
        }
        ASSERT_EQ(0, m_Loader->LoadFileCompletely(path));
        if (c == kFresh)
        {
            EXPECT_EQ(highest + 10, ID(path, 5)) << "the load handed its IDs out in one run";
        }

        ASSERT_EQ(pathIDs.size(), LDThing::Preallocated().size());
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            SCOPED_TRACE(i);
            const int id = c == kUnpersistedMidLoad ? highest + 2 * (int)(i + 1) : ID(path, pathIDs[i]);
            LDThing* thing = InMemory(id);
            ASSERT_NE(nullptr, thing);
            EXPECT_EQ(pathIDs[i] * 10, thing->m_Value);
            if (c == kUnpersistedMidLoad && refs[i] == 5)
            {
                EXPECT_EQ(nullptr, LDThing::Preallocated()[i]) << "no longer the file's object";
                continue;
            }
            const int refID = c == kUnpersistedMidLoad ? highest + 2 * (int)refs[i] : ID(path, refs[i]);
            EXPECT_EQ(refID, thing->m_Ref.GetInstanceID());
            EXPECT_EQ(InMemory(refID), LDThing::Preallocated()[i]);
            ASSERT_NE(nullptr, InMemory(refID));
            EXPECT_EQ(refs[i] * 10, InMemory(refID)->m_Value);
        }
        if (c == kUnpersistedMidLoad)
        {
            SerializedObjectIdentifier none;
            EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(unpersisted, none));
        }
    }
}

TEST_F(LoaderTest, UnproducibleObjectsAreSkippedWithTheirMessage)
{
    std::vector<pmtest::Stored> objects = {{1, 10, 0, 0, 353}, {2, 20, 0, 0, 351}, {3, 30, 0, 0, 353}};
    std::string path = Write("a.assets", objects);
    pmtest::Log log;
    const int ids[3] = {ID(path, 1), ID(path, 2), ID(path, 3)};
    LoadProgress progress(nullptr, 0.9f, 3.0f);
    m_Loader->LoadObjectsThreaded(ids, 3, progress);
    m_Loader->IntegrateAllThreadedObjects();
    EXPECT_TRUE(log.Contains("Could not produce class with ID 351."));
    EXPECT_NE(nullptr, InMemory(ID(path, 1)));
    EXPECT_EQ(nullptr, Object::IDToPointer(ID(path, 2)));
    EXPECT_NE(nullptr, InMemory(ID(path, 3)));
}

TEST_F(LoaderTest, ReloadFromDiskRestoresStoredDataAndRefusesRuntimeObjects)
{
    std::string path = WriteLD("a.assets", {4});
    LDThing* thing = static_cast<LDThing*>(ReadObjectFromPersistentManager(ID(path, 4)));
    ASSERT_NE(nullptr, thing);
    thing->m_Value = 0;
    EXPECT_TRUE(m_Loader->ReloadFromDisk(*thing));
    EXPECT_EQ(40, thing->m_Value);
    EXPECT_EQ(2u, LDThing::Awakened().size());

    pmtest::Log log;
    LDThing* runtime = static_cast<LDThing*>(Object::Produce(loadtest::kThing, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, runtime);
    EXPECT_FALSE(m_Loader->ReloadFromDisk(*runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
}

TEST_F(LoaderTest, InstallsItselfOnThePersistentManagerUntilDestroyed)
{
    EXPECT_EQ(m_Loader, GetThreadedObjectLoader());
    EXPECT_EQ(m_Loader, m_Manager->GetObjectLoader());
    delete m_Loader;
    m_Loader = nullptr;
    EXPECT_EQ(nullptr, m_Manager->GetObjectLoader());
    InitThreadedObjectLoader();
    ASSERT_NE(nullptr, GetThreadedObjectLoader());
    EXPECT_EQ(GetThreadedObjectLoader(), m_Manager->GetObjectLoader());
    CleanupThreadedObjectLoader();
    EXPECT_EQ(nullptr, GetThreadedObjectLoader());
    EXPECT_EQ(nullptr, m_Manager->GetObjectLoader());
}

TEST_F(LoaderTest, ExtractingListedIDsTakesOnlyQueuedOnes)
{
    std::string path = WriteLD("a.assets", {1, 2, 3});
    const int ids[3] = {ID(path, 1), ID(path, 2), ID(path, 3)};
    LoadProgress progress(nullptr, 0.9f, 3.0f);
    m_Loader->LoadObjectsThreaded(ids, 3, progress);
    const int wanted[3] = {ids[2], 999999, ids[0]};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    m_Loader->ExtractAwakeFromLoadQueue(wanted, 3, queue);
    dynamic_array<PPtr<Object> > extracted;
    queue.ExtractAllObjects(extracted);
    ASSERT_EQ(2u, extracted.size());
    EXPECT_EQ(1u, m_Loader->GetActivationQueueSize());
    EXPECT_NE(nullptr, m_Loader->GetFromActivationQueue(ids[1]));
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ((std::vector<int>{ids[0], ids[2]}), LDThing::Awakened());
    m_Loader->IntegrateAllThreadedObjects();
    EXPECT_NE(nullptr, Object::IDToPointer(ids[1]));
}

// A whole-file load asks the instance-ID table about a reference only when the ID may be there:
// an object integrated from the queue in the middle of the load, or loaded or queued before it
// began, is the one the reference gets, never a second copy read from the file again.
namespace
{
ThreadedObjectLoader* gMidLoadLoader = nullptr;
PersistentManager* gMidLoadManager = nullptr;
int gMidLoadIntegrate = 0;
int gMidLoadOnRead = 0;
Object* gMidLoadIntegrated = nullptr;

// Runs during the read of object 2, before object 3's read resolves its reference.
void IntegrateWhileReadingObjectTwo()
{
    if (LDThing::s_Reads != gMidLoadOnRead || gMidLoadIntegrate == 0)
        return;
    gMidLoadManager->GetIntegrationMutex().Lock();
    gMidLoadIntegrated = gMidLoadLoader->IntegrateObjectAndUnlockIntegrationMutexInternal(gMidLoadIntegrate);
}
}

TEST_F(LoaderTest, WholeFileLoadFindsReferencedObjectsThatReachedTheTableDuringOrBeforeIt)
{
    enum Case { kIntegratedMidLoad, kInMemoryBefore, kQueuedBeforeIntegratedMidLoad };
    for (Case c : {kIntegratedMidLoad, kInMemoryBefore, kQueuedBeforeIntegratedMidLoad})
    {
        SCOPED_TRACE(c);
        LDThing::Preallocated().clear();
        LDThing::Awakened().clear();
        LDThing::s_Reads = 0;
        LDThing::s_PreallocateReferences = true;
        // Object 3 refers back to object 1, which the load has read by then.
        const std::string path = WriteLD("midload" + std::to_string((int)c), {1, 2, 3}, {0, 0, 1});
        const int highest = m_Manager->GetRemapperInternal().GetHighestInstanceID();
        const int first = ID(path, 1);
        Object* before = nullptr;
        if (c == kInMemoryBefore)
            before = ReadObjectFromPersistentManager(first);
        else if (c == kQueuedBeforeIntegratedMidLoad)
        {
            std::thread loading([&] { before = ReadObjectFromPersistentManager(first); });
            loading.join();
            EXPECT_EQ(before, m_Loader->GetPartiallyLoadedObject(first));
        }
        ASSERT_EQ(c == kIntegratedMidLoad ? 0 : 1, LDThing::s_Reads);
        LDThing::s_Reads = 0;

        gMidLoadLoader = m_Loader;
        gMidLoadManager = m_Manager;
        gMidLoadIntegrate = c == kInMemoryBefore ? 0 : first;
        gMidLoadOnRead = c == kIntegratedMidLoad ? 2 : 1;
        gMidLoadIntegrated = nullptr;
        LDThing::s_WhileReading = &IntegrateWhileReadingObjectTwo;
        ASSERT_EQ(0, m_Loader->LoadFileCompletely(path));
        LDThing::s_WhileReading = nullptr;
        EXPECT_EQ(highest + 6, ID(path, 3)) << "the load's IDs came in one run";

        Object* one = Object::IDToPointer(first);
        ASSERT_NE(nullptr, one);
        if (c != kInMemoryBefore)
        {
            EXPECT_EQ(one, gMidLoadIntegrated) << "integrated while the load went on";
        }
        if (before != nullptr)
        {
            EXPECT_EQ(before, one);
        }
        EXPECT_EQ(c == kIntegratedMidLoad ? 3 : 2, LDThing::s_Reads) << "object 1 was not read a second time";
        ASSERT_EQ(1u, LDThing::Preallocated().size());
        EXPECT_EQ(one, LDThing::Preallocated()[0]);
        EXPECT_EQ(first, InMemory(ID(path, 3))->m_Ref.GetInstanceID());
        EXPECT_EQ(0u, m_Loader->GetActivationQueueSize());
        const std::vector<int>& awakened = LDThing::Awakened();
        EXPECT_EQ(1, (int)std::count(awakened.begin(), awakened.end(), first)) << "awoken once";
    }
}

// An object the load queued, integrated and destroyed before a later reference to it: the
// reference never gets the destroyed object.
namespace
{
void IntegrateAndDestroyWhileReadingObjectTwo()
{
    IntegrateWhileReadingObjectTwo();
    if (gMidLoadIntegrated != nullptr && LDThing::s_Reads == gMidLoadOnRead)
    {
        UnloadObject(gMidLoadIntegrated); // its ID stays the file's
        gMidLoadIntegrate = 0;
    }
}
}

TEST_F(LoaderTest, WholeFileLoadNeverHandsOutAnObjectDestroyedDuringIt)
{
    LDThing::s_PreallocateReferences = true;
    const std::string path = WriteLD("destroyed", {1, 2, 3}, {0, 0, 1});
    const int first = ID(path, 1);
    gMidLoadLoader = m_Loader;
    gMidLoadManager = m_Manager;
    gMidLoadIntegrate = first;
    gMidLoadOnRead = 2;
    gMidLoadIntegrated = nullptr;
    LDThing::s_WhileReading = &IntegrateAndDestroyWhileReadingObjectTwo;
    ASSERT_EQ(0, m_Loader->LoadFileCompletely(path));
    LDThing::s_WhileReading = nullptr;
    ASSERT_NE(nullptr, gMidLoadIntegrated);
    ASSERT_EQ(1u, LDThing::Preallocated().size());
    // Read again from the file, or no object at all: either way what the table holds now.
    EXPECT_EQ(InMemory(first), LDThing::Preallocated()[0]);
    EXPECT_EQ(InMemory(first) != nullptr ? 4 : 3, LDThing::s_Reads);
}

// The activation queue's storage against a model: IDs that share a bucket (they differ by
// multiples of twice the bucket count), erasures from the middle, the end and inside a chain,
// growth while entries are queued, and reuse after the queue empties.
TEST(ActivationQueueMapTest, MatchesAModelThroughCollisionsErasuresAndGrowth)
{
    ActivationQueueMap queue;
    std::map<int, Object*> model;
    std::mt19937 random(116);
    const auto value = [](int round) { return reinterpret_cast<Object*>(uintptr_t(round + 1) * 16); };
    for (int round = 0; round < 30000; ++round)
    {
        int id;
        switch (random() % 3)
        {
        case 0: id = 2 + 2 * (int)(random() % 2000); break;        // a file's dense IDs
        case 1: id = 4 + (int)(random() % 40) * 128 * 1024; break; // one bucket at any size here
        default: id = -3 - 2 * (int)(random() % 500); break;        // odd and negative
        }
        if (round == 15000)
            queue.reserve(5000); // growth with entries queued
        ThreadedAwakeData* found = queue.find(id);
        ASSERT_EQ(model.count(id) != 0, found != nullptr) << id;
        if (found == nullptr && random() % 3 != 0)
        {
            ThreadedAwakeData data = {id, nullptr, value(round), false, false, round % 2 == 0};
            queue.insert(data);
            model[id] = value(round);
        }
        else if (found != nullptr)
        {
            ASSERT_EQ(model[id], found->object);
            queue.erase(*found);
            model.erase(id);
        }
        ASSERT_EQ(model.size(), queue.size());
    }
    std::map<int, Object*> visited;
    queue.for_each([&](ThreadedAwakeData& entry) { visited[entry.instanceID] = entry.object; });
    EXPECT_EQ(model, visited);

    queue.clear();
    EXPECT_TRUE(queue.empty());
    for (const auto& kv : model)
        ASSERT_EQ(nullptr, queue.find(kv.first));
    ThreadedAwakeData again = {6, nullptr, value(1), false, false, true};
    queue.insert(again);
    ASSERT_NE(nullptr, queue.find(6));
    EXPECT_EQ(value(1), queue.find(6)->object);
    EXPECT_EQ(1u, queue.size());
}
