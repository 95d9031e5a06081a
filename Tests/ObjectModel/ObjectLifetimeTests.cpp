/*
 * Follows objects from creation to destruction, along with the references that name them and the
 * map that finds them by instance ID. Object::Produce creates an object and, depending on the
 * mode, enters it in the map; a PPtr holds just an ID, which it resolves through that map and then
 * through the persistent manager. The fixture installs a fake manager that records its calls, and
 * takes down every hook before the classes are cleaned up. The map's own tests need no fixture:
 * they compare it with a standard container or with a second map.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"

namespace ObjectLifetimeTestsSupport
{
// A persistent manager that knows a few (instance ID -> loadable) entries and records calls.
class LifetimePersistentManager : public IPersistentManager
{
public:
    // Only the presence of an ID counts; the bool stored with it is not looked at.
    std::map<int, bool> loadable;
    // Every request is noted, including those that fail, so an empty list proves that nothing
    // tried to load.
    std::vector<int> reads;
    // Pairs of instance ID and mode, in the order of the calls.
    std::vector<std::pair<int, int>> unpersisted;

    // Notes the request before deciding, then answers null for an ID the fake file does not know.
    Object* ReadObject(int instanceID, int) override
    {
        reads.push_back(instanceID);
        if (!loadable.count(instanceID))
            return nullptr;
        // The default mode enters the object in the map, so the next lookup of this ID finds it
        // without another read.
        return Object::Produce(49, instanceID, kMemBaseObject, kCreateObjectDefault);
    }
    bool IsObjectAvailable(int instanceID) override { return loadable.count(instanceID) != 0; }
    Object* GetPartiallyLoadedObject(int) override { return nullptr; }
    // Creates an empty object in the mode that keeps it out of the map, and leaves the record of
    // reads untouched.
    Object* PreallocateObjectThreaded(int instanceID) override
    {
        return Object::Produce(49, instanceID, kMemBaseObject, kCreateObjectFromNonMainThread);
    }
    void MakeObjectUnpersistent(int instanceID, int mode) override { unpersisted.push_back({instanceID, mode}); }
    // Invents a simple two-way mapping: ID 24 becomes file index 3 and identifier 24000. Widening
    // before the multiplication keeps large IDs from overflowing int.
    void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& out) override
    {
        out.localSerializedFileIndex = 3;
        out.localIdentifierInFile = (int64_t)instanceID * 1000;
    }
    // Undoes the mapping above, so 24000 in file 3 gives 24 again. Another file index gives 0, the
    // ID of no object.
    void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id, int& out,
                                                     bool) override
    {
        out = id.localSerializedFileIndex == 3 ? (int)(id.localIdentifierInFile / 1000) : 0;
    }
};

// Sets up the class table and the fake manager for each test and takes them down again.
class ObjectLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWholeClassTableForTests();
        SetIPersistentManager(&m_Persistent);
    }
    // The manager is a member of the fixture and the event functions belong to a test, so neither
    // pointer may stay installed. They are cleared first, before the classes they might be called
    // for go away.
    void TearDown() override
    {
        SetIPersistentManager(nullptr);
        SetObjectEventFunctions(nullptr);
        Object::RegisterDestroyedCallback(nullptr);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    // Passing ID 0 asks for the next free runtime ID. The cast relies on class 49 being the one
    // that produces a TestAsset.
    static TestAsset* NewAsset()
    {
        return static_cast<TestAsset*>(Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // It belongs to the fixture object, which is new for each test, so the recorded calls start
    // out empty.
    LifetimePersistentManager m_Persistent;
};

TEST_F(ObjectLifetimeTest, RuntimeIdsStartAtMinus12AndAreNeverReused)
{
    // The ID sequence starts with the process, so its first values are checked in a fresh one
    // (the whole suite may run in one process).
#if OSTRA_TESTS_EMULATED
    GTEST_SKIP() << "a fresh process of the suite cannot be started under the emulator";
#endif
    // In this style the child process runs the test binary again from its start instead of
    // carrying on from a fork, which would inherit an ID sequence that is already in use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child answers through its exit code, 0 when the IDs are -12 and -14 and 1 otherwise.
    // Leaving by _Exit skips destructors and the fixture's teardown.
    EXPECT_EXIT(
        {
            TestAsset* first = NewAsset();
            TestAsset* second = NewAsset();
            std::_Exit(first != nullptr && second != nullptr && first->GetInstanceID() == -12 &&
                               second->GetInstanceID() == -14
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");

    TestAsset* a = NewAsset();
    TestAsset* b = NewAsset();
    ASSERT_NE(nullptr, a);
    const int firstID = a->GetInstanceID();
    // In this process other tests may have taken IDs already, so just the pattern is checked: no
    // higher than -12, even, and falling by 2.
    EXPECT_LE(firstID, -12);
    EXPECT_EQ(0, firstID % 2);
    EXPECT_EQ(firstID - 2, b->GetInstanceID());
    EXPECT_EQ(49, a->GetClassID());
    EXPECT_STREQ("TextAsset", a->GetClassName());
    EXPECT_EQ(kMemBaseObject, a->GetMemoryLabel());
    DestroySingleObject(a);
    // Unregistered and abstract classes produce nothing and use up no ID.
    EXPECT_EQ(nullptr, Object::Produce(17, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(130, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(nullptr, Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault)); // no factory here
    // b took firstID - 2. The next ID is firstID - 4 only if the three failed calls above consumed
    // nothing.
    TestAsset* c = NewAsset();
    EXPECT_EQ(firstID - 4, c->GetInstanceID()); // a's ID is not handed out again
    DestroySingleObject(b);
    DestroySingleObject(c);
    // Counts the living TestAsset objects, so zero here means that everything the test created was
    // also freed.
    EXPECT_EQ(0, TestAsset::s_Alive);
}

// Goes through the creation modes and shows which of them enter the object in the map and which
// leave that to the caller.
TEST_F(ObjectLifetimeTest, GivenIdsAndCreationModes)
{
    // An object made off the main thread already carries its ID but cannot be found until
    // RegisterInstanceID is called for it.
    Object* loaded = Object::Produce(49, 20, kMemBaseObject, kCreateObjectFromNonMainThread);
    EXPECT_EQ(20, loaded->GetInstanceID());
    EXPECT_EQ(49, loaded->GetClassID());
    EXPECT_EQ(nullptr, Object::IDToPointer(20));
    Object::RegisterInstanceID(loaded);
    EXPECT_EQ(loaded, Object::IDToPointer(20));

    // The first registration of an ID wins.
    Object* duplicate = Object::Produce(49, 20, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(loaded, Object::IDToPointer(20));

    // The mode used next leaves the locking to its caller, so the creation lock has to be held
    // around the call.
    LockObjectCreation();
    Object* locked = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
    UnlockObjectCreation();
    EXPECT_EQ(locked, Object::IDToPointer(locked->GetInstanceID()));

    UnloadObject(loaded);
    delete_object_internal_step2(duplicate); // never made it into the map
    DestroySingleObject(locked);
    EXPECT_EQ(0, TestAsset::s_Alive);
}

// Two objects carry the same ID, but the map knows only the first of them.
TEST_F(ObjectLifetimeTest, DestroyingAnUnregisteredHolderOfAnIDKeepsTheRegisteredObjectFindable)
{
    Object* registered = Object::Produce(49, 20, kMemBaseObject, kCreateObjectDefault);
    Object* duplicate = Object::Produce(49, 20, kMemBaseObject, kCreateObjectDefault);
    ASSERT_EQ(registered, Object::IDToPointer(20));
    // The duplicate carries ID 20 as well, so removal has to compare the pointer too. Erasing by
    // ID alone would make the registered object unfindable while it is still alive.
    DestroySingleObject(duplicate);
    EXPECT_EQ(registered, Object::IDToPointer(20));
    DestroySingleObject(registered);
    EXPECT_EQ(nullptr, Object::IDToPointer(20));
    EXPECT_EQ(0, TestAsset::s_Alive);
}

// Holds the event type and what a lookup of the sender's ID returned at that moment.
std::vector<std::pair<int, Object*>> gEventCalls;
// Stands for a list that is not empty. The fakes below compare it with null and never follow it.
EventEntry* const kFakeList = reinterpret_cast<EventEntry*>(uintptr_t(0x10));
int gRemoveAllCalls = 0;
// Builds a table of event functions that imitate a list with a single pointer. The lambdas capture
// nothing and report through the globals above.
ObjectEventFunctions MakeFakeEvents()
{
    ObjectEventFunctions f;
    f.addEvent = [](EventEntry** list, ObjectEventCallback, void*) { *list = kFakeList; };
    f.removeEvent = [](EventEntry** list, ObjectEventCallback, void*) { *list = nullptr; };
    f.hasEvent = [](EventEntry* list, ObjectEventCallback, void*) { return list != nullptr; };
    f.invokeEvent = [](EventEntry*, void* sender, int type) {
        Object* o = static_cast<Object*>(sender);
        // Still whole and still findable while it is told.
        gEventCalls.push_back({type, Object::IDToPointer(o->GetInstanceID())});
    };
    // Leaves the list null, so a second removal would show up in the counter and not in the list.
    f.removeAll = [](EventEntry** list) {
        ++gRemoveAllCalls;
        *list = nullptr;
    };
    return f;
}
std::vector<int> gDestroyedIDs;

// Checks the stages of destruction by calling the two steps separately and looking at the object
// between them.
TEST_F(ObjectLifetimeTest, DestructionTellsEventsFirstThenLeavesTheMap)
{
    // The table is handed over by address and stays installed until TearDown, which runs after
    // this body has returned, so it has to outlive the function.
    static ObjectEventFunctions events = MakeFakeEvents();
    SetObjectEventFunctions(&events);
    Object::RegisterDestroyedCallback([](int id) { gDestroyedIDs.push_back(id); });
    TestAsset* a = NewAsset();
    // Saved now because the first step sets the object's own ID to 0.
    int id = a->GetInstanceID();
    // Null arguments are enough, since the fakes ignore them and merely change the list pointer.
    a->AddEvent(nullptr, nullptr);
    EXPECT_TRUE(a->HasEvent(nullptr, nullptr));

    // This step does everything short of freeing the memory, which is why the object can still be
    // read below.
    delete_object_internal_step1(a);
    ASSERT_EQ(1u, gEventCalls.size());
    EXPECT_EQ(kEventWillDestroy, gEventCalls[0].first);
    // The lookup made during the event returned the object, so the map lets go of it only after
    // the event has been sent.
    EXPECT_EQ(a, gEventCalls[0].second);
    EXPECT_EQ(1, gRemoveAllCalls);
    EXPECT_EQ(std::vector<int>{id}, gDestroyedIDs);
    // The object's own clean-up still saw the real ID, so the reset to 0 checked next comes later.
    EXPECT_EQ(id, TestAsset::s_CleanedUpID);
    EXPECT_EQ(0, a->GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // The ID is neither in the map nor known to the fake manager, so no source is left that could
    // supply it.
    EXPECT_FALSE(IsObjectAvailable(id));
    // Ends the life of the object; the count of living assets drops only now.
    delete_object_internal_step2(a);
    EXPECT_EQ(0, TestAsset::s_Alive);
}

// Compares the two ways of destroying by the mode that each passes on to the persistent manager.
TEST_F(ObjectLifetimeTest, PersistentObjectsAreForgottenByTheirFile)
{
    Object* a = Object::Produce(49, 40, kMemBaseObject, kCreateObjectDefault);
    // Marking the object persistent makes the normal destruction below report it to the manager,
    // here as {40, 1}.
    a->SetIsPersistent(true);
    DestroySingleObject(a);
    Object* b = Object::Produce(49, 42, kMemBaseObject, kCreateObjectDefault);
    // Works from the ID alone and reports mode 0. The object was never marked persistent, yet its
    // ID is passed on; b must not be used after this call.
    DestroyWithoutLoadingButDontDestroyFromFile(42);
    DestroyWithoutLoadingButDontDestroyFromFile(44); // not loaded: nothing is read
    EXPECT_EQ((std::vector<std::pair<int, int>>{{40, 1}, {42, 0}, {44, 0}}), m_Persistent.unpersisted);
    EXPECT_TRUE(m_Persistent.reads.empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(42));
    (void)b;
    EXPECT_EQ(0, TestAsset::s_Alive);
}

// Runs the searches over two runtime objects and one with the given ID 8, then asks for the
// availability of IDs that are not loaded.
TEST_F(ObjectLifetimeTest, QueriesOverLoadedObjects)
{
    TestAsset* a = NewAsset();
    TestAsset* b = NewAsset();
    Object* p = Object::Produce(49, 8, kMemBaseObject, kCreateObjectDefault);
    int ids[] = {a->GetInstanceID(), 6, p->GetInstanceID(), -1000};
    // Rewrites the array in place: an ID whose object is loaded becomes 0 and the others stay. The
    // four entries for a, 6, 8 and -1000 turn into 0, 6, 0 and -1000.
    Object::CheckInstanceIDsLoaded(ids, 4);
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(6, ids[1]);
    EXPECT_EQ(0, ids[2]);
    EXPECT_EQ(-1000, ids[3]);

    dynamic_array<int> named;
    Object::FindInstanceIDsOfType(130, named, true);
    // The result is in ascending order. b was created after a and so has the lower runtime ID, and
    // the positive 8 comes last.
    EXPECT_EQ((std::vector<int>{b->GetInstanceID(), a->GetInstanceID(), 8}), std::vector<int>(named.begin(), named.end()));
    dynamic_array<Object*> objects;
    // The list of classes ends at -1. The assets match both 49 and its base class 130, but each of
    // them must appear once.
    const int types[] = {25, 49, 130, -1};
    Object::FindObjectsOfTypes(types, objects, true);
    ASSERT_EQ(3u, objects.size());
    EXPECT_EQ(b, objects[0]);
    // Class 0 is the root of the hierarchy, so any loaded object satisfies it.
    EXPECT_TRUE(Object::FindAnyObjectOfType(0));
    EXPECT_FALSE(Object::FindAnyObjectOfType(25));

    // Being available does not require being loaded: ID 6 has no object, and the manager's word is
    // enough.
    m_Persistent.loadable[6] = true;
    EXPECT_TRUE(IsObjectAvailable(6));
    EXPECT_FALSE(IsObjectAvailable(10));
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(p);
}

// Watches the name's pointer to see when its text is really replaced.
TEST_F(ObjectLifetimeTest, NamedObjectRenamesOnlyOnChange)
{
    TestAsset* a = NewAsset();
    EXPECT_STREQ("", a->GetName());
    a->SetName("Hero Texture");
    const char* first = a->GetName();
    a->SetName("Hero Texture");
    // Equal addresses show that setting the same text again kept the old buffer, so pointers
    // handed out before stay valid.
    EXPECT_EQ(first, a->GetName());
    // The argument is the object's own buffer here, so it must not be released before it has been
    // compared or copied.
    a->SetName(a->GetName());
    EXPECT_STREQ("Hero Texture", a->GetName());
    a->SetName("m_Name");
    // This text is in the table of common strings, and the name then points there instead of to a
    // copy of its own.
    EXPECT_TRUE(IsCommonString(a->GetName()));
    DestroySingleObject(a);
}

// Takes a reference through its cases: null, a runtime object, a stored object loaded on demand,
// and an unknown ID.
TEST_F(ObjectLifetimeTest, PPtrResolution)
{
    PPtr<TestAsset> null;
    EXPECT_EQ(nullptr, (TestAsset*)null);
    EXPECT_EQ(nullptr, null.operator->());

    TestAsset* a = NewAsset();
    // The reference keeps the ID and not the pointer, so after the object is destroyed it can
    // answer null instead of pointing at freed memory.
    PPtr<TestAsset> runtime(a);
    EXPECT_EQ(a, (TestAsset*)runtime);
    DestroySingleObject(a);
    EXPECT_EQ(nullptr, (TestAsset*)runtime); // a destroyed runtime object never loads

    m_Persistent.loadable[30] = true;
    PPtr<TestAsset> stored(30);
    // The conversion is what loads: ID 30 is not in the map yet, so the manager is asked to read
    // it.
    TestAsset* loaded = stored;
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(30, loaded->GetInstanceID());
    EXPECT_EQ(loaded, (TestAsset*)stored); // second time from the map
    // Unloading removes the object but leaves the ID in the reference, so the next use reads it
    // again.
    UnloadObject(loaded);
    TestAsset* reloaded = stored;
    ASSERT_NE(nullptr, reloaded);
    // One read for the first use and one after unloading. The use in between was served by the
    // map, and neither the null reference nor the destroyed runtime object asked for a read.
    EXPECT_EQ((std::vector<int>{30, 30}), m_Persistent.reads);
    EXPECT_EQ(nullptr, (TestAsset*)PPtr<TestAsset>(32)); // unknown to its file
    // The name comes from the registered class name of class 49, not from the C++ type TestAsset.
    EXPECT_EQ(std::string("PPtr<TextAsset>"), PPtr<TestAsset>::GetTypeString());
    DestroySingleObject(reloaded);
}

// Records the fields a reference writes and plays them back when reading.
class RecordingTransfer
{
public:
    RecordingTransfer(bool reading, int flags) : m_Reading(reading), m_Flags(flags) {}
    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    int GetFlags() const { return m_Flags; }
    // The overload follows from the width of the field, and with it the type name that is
    // recorded.
    void Transfer(int32_t& v, const char* name, TransferMetaFlags flags)
    {
        metaFlags.push_back(flags);
        Field(name, "int", &v, 4);
    }
    void Transfer(int64_t& v, const char* name, TransferMetaFlags flags)
    {
        metaFlags.push_back(flags);
        Field(name, "SInt64", &v, 8);
    }
    // Collected in both directions, one entry per field.
    std::vector<int> metaFlags;

    struct Entry
    {
        std::string name;
        std::string type;
        // Wide enough for both field types; a 4-byte field is widened on the way in and narrowed
        // on the way out.
        int64_t value;
    };
    std::vector<Entry> entries;
    // Next entry to play back. Fields are matched by position, so they must be read in the order
    // in which they were written.
    size_t cursor = 0;

private:
    // The size selects the type through which the data is accessed, so it has to be 4 or 8 to
    // match the variable passed in.
    void Field(const char* name, const char* type, void* data, int size)
    {
        if (m_Reading)
        {
            // Asking for more fields than were written throws here instead of reading past the
            // end.
            const Entry& e = entries.at(cursor++);
            EXPECT_EQ(name, e.name);
            if (size == 4)
                *(int32_t*)data = (int32_t)e.value;
            else
                *(int64_t*)data = e.value;
            return;
        }
        entries.push_back({name, type, size == 4 ? *(int32_t*)data : *(int64_t*)data});
    }
    bool m_Reading;
    int m_Flags;
};

// Writes and reads a reference in both forms, the one used in memory and the one used in files.
TEST_F(ObjectLifetimeTest, PPtrStoredFormInAndOutOfFiles)
{
    PPtr<TestAsset> ref(-40);
    RecordingTransfer memoryWrite(false, 0);
    ref.Transfer(memoryWrite);
    ASSERT_EQ(2u, memoryWrite.entries.size());
    EXPECT_EQ("m_FileID", memoryWrite.entries[0].name);
    EXPECT_EQ("int", memoryWrite.entries[0].type);
    // Outside a file the first half holds the instance ID itself and the second half is 0, so no
    // manager is needed to read it back.
    EXPECT_EQ(-40, memoryWrite.entries[0].value);
    EXPECT_EQ("m_PathID", memoryWrite.entries[1].name);
    EXPECT_EQ("SInt64", memoryWrite.entries[1].type);
    EXPECT_EQ(0, memoryWrite.entries[1].value);
    // Both halves are the reference's own bookkeeping.
    EXPECT_EQ((std::vector<int>{kInternalField, kInternalField}), memoryWrite.metaFlags);
    RecordingTransfer memoryRead(true, 0);
    memoryRead.entries = memoryWrite.entries;
    PPtr<TestAsset> back;
    back.Transfer(memoryRead);
    EXPECT_EQ(-40, back.GetInstanceID());

    PPtr<TestAsset> fileRef(24);
    RecordingTransfer fileWrite(false, kTransferReadWriteFromSerializedFile);
    fileRef.Transfer(fileWrite);
    // With the file flag the ID goes through the manager's mapping, here from 24 to file index 3
    // and identifier 24000.
    EXPECT_EQ(3, fileWrite.entries[0].value);
    EXPECT_EQ(24000, fileWrite.entries[1].value);
    RecordingTransfer fileRead(true, kTransferReadWriteFromSerializedFile | kTransferThreadedSerialization);
    fileRead.entries = fileWrite.entries;
    ImmediatePtr<TestAsset> immediate;
    immediate.Transfer(fileRead); // loading thread: the shell is preallocated, not read
    ASSERT_NE(nullptr, (TestAsset*)immediate);
    EXPECT_EQ(24, immediate.GetInstanceID());
    EXPECT_TRUE(m_Persistent.reads.empty());
    // The preallocated object never entered the map, so the freeing step alone is enough.
    delete_object_internal_step2(immediate);
}

// Puts the map and a standard container through the same 20000 random steps and compares each
// answer.
TEST(InstanceIDMapTest, MatchesAReferenceMapThroughGrowthAndShrink)
{
    InstanceIdToObjectPtrHashMap map(32);
    std::unordered_map<int, Object*> reference;
    // The fixed seed repeats the same steps on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round)
    {
        // Gives even IDs from -4000 to 3998. Among them is -2, which the map does not accept as a
        // key and which is therefore skipped.
        int id = (int)(rng() % 4000) * 2 - 4000;
        if (id == -2)
            continue;
        // A made-up pointer that differs for each round and is never null; the map stores it and
        // nothing follows it.
        Object* value = reinterpret_cast<Object*>(uintptr_t(round + 1) * 16);
        if (rng() % 3 != 0)
        {
            bool inserted = map.insert(id, value);
            // Inserting an ID that is present must fail and keep the old value, which is also how
            // emplace behaves.
            EXPECT_EQ(reference.emplace(id, value).second, inserted);
        }
        else
            EXPECT_EQ(reference.erase(id) != 0, map.erase(id));
        // The table is never more than half full, so a search always meets a free bucket.
        ASSERT_LE(map.size() * 2, map.bucket_count());
    }
    EXPECT_EQ(reference.size(), map.size());
    for (auto& kv : reference)
        ASSERT_EQ(kv.second, map.find(kv.first));
    for (auto& kv : reference)
        map.erase(kv.first);
    // The shrink waits for an insertion, so one is made after the map has been emptied.
    map.insert(2, nullptr);
    EXPECT_LE(map.bucket_count(), 64u); // shrinks back once emptied
    // -1 and -2 are refused as keys, whatever value comes with them.
    EXPECT_FALSE(map.insert(-1, nullptr));
    EXPECT_FALSE(map.insert(-2, nullptr));
    EXPECT_EQ(0x20000u, InstanceIdToObjectPtrHashMap().bucket_count());
}

// A reserved batch ends in the table that inserting it one by one would have left, whatever the
// table held before: emptied (a shrink pending), half full of deleted entries, or already large.
TEST(InstanceIDMapTest, ReservingABatchEndsAsInsertingItOneByOne)
{
    struct Case
    {
        const char* name;
        int before;  // IDs inserted first
        int erased;  // of those, erased again
        int batch;   // IDs of the batch
    };
    // The last sizes sit on the edge of the half-full rule: 16 IDs in 32 buckets just fit, since
    // 16 * 2 is 32, while 17 would need 34 and force the table to grow.
    const Case cases[] = {{"fresh table", 0, 0, 30000},    {"emptied table", 30000, 30000, 30000},
                          {"emptied, small batch", 30000, 30000, 10}, {"tombstones", 2000, 1000, 1500},
                          {"no growth needed", 100, 0, 5},  {"exact fill", 0, 0, 16},
                          {"one past", 0, 0, 17},           {"empty batch", 40, 20, 0}};
    const auto value = [](int n) { return reinterpret_cast<Object*>(uintptr_t(n + 1) * 16); };
    for (const Case& c : cases)
    {
        // Both maps are given the same history, so any later difference comes from the call to
        // reserve.
        InstanceIdToObjectPtrHashMap plain(32), reserved(32);
        for (InstanceIdToObjectPtrHashMap* map : {&plain, &reserved})
        {
            for (int i = 0; i < c.before; ++i)
                map->insert(2 + 2 * i, value(i));
            for (int i = 0; i < c.erased; ++i)
                map->erase(2 + 2 * i);
        }
        reserved.reserve((size_t)c.batch);
        // Taken before the batch goes in, so that growth during the insertions can be told from
        // growth by reserve.
        const size_t reservedBuckets = reserved.bucket_count();
        // The first ID after the earlier ones, so the batch never repeats an ID: after 100
        // insertions the last is 200 and the batch starts at 202.
        const int first = 2 + 2 * c.before;
        for (int i = 0; i < c.batch; ++i)
        {
            plain.insert(first + 2 * i, value(i));
            reserved.insert(first + 2 * i, value(i));
        }
        // Also covers the empty batch, where reserving nothing must leave the table at the size it
        // had.
        EXPECT_EQ(plain.bucket_count(), reserved.bucket_count()) << c.name;
        if (c.batch != 0)
        {
            EXPECT_EQ(reservedBuckets, reserved.bucket_count()) << c.name << ": grew again after reserving";
        }
        ASSERT_EQ(plain.size(), reserved.size()) << c.name;
        // The erased IDs were the first ones inserted, so the survivors start at index c.erased.
        for (int i = c.erased; i < c.before; ++i)
            ASSERT_EQ(value(i), reserved.find(2 + 2 * i)) << c.name;
        for (int i = 0; i < c.batch; ++i)
            ASSERT_EQ(value(i), reserved.find(first + 2 * i)) << c.name;
    }
}
} // namespace
using namespace ObjectLifetimeTestsSupport;

TEST_F(ObjectLifetimeTest, AReferenceToAnObjectOfAnotherClassReadsAsNull)
{
    // A damaged file can name an object of another class; reading it through the wrong type would
    // corrupt memory, so such a reference answers null. Base classes still match.
    TestAsset* a = NewAsset();
    const int id = a->GetInstanceID();
    // The ID is in the map, so the lookup succeeds and it is the class check that turns the result
    // into null. The next line covers the other way of reaching the object.
    EXPECT_EQ(nullptr, (GameObject*)PPtr<GameObject>(id));
    EXPECT_EQ(nullptr, PPtr<GameObject>(id).operator->());
    EXPECT_EQ(a, (TestAsset*)PPtr<TestAsset>(id));
    EXPECT_EQ(a, (NamedObject*)PPtr<NamedObject>(id));
    EXPECT_EQ(a, (Object*)PPtr<Object>(id));

    RecordingTransfer write(false, 0);
    // Written once and played back to three readers, each of which expects a different class for
    // the same ID.
    PPtr<Object>(id).Transfer(write);
    RecordingTransfer readFather(true, 0), readOwner(true, 0), readAsset(true, 0);
    readFather.entries = readOwner.entries = readAsset.entries = write.entries;
    // This kind of reference resolves during the transfer and keeps the pointer, so the class has
    // to be checked at that point.
    ImmediatePtr<Transform> father;
    father.Transfer(readFather);
    EXPECT_EQ(nullptr, (Transform*)father);
    ImmediatePtr<GameObject> owner;
    owner.Transfer(readOwner);
    EXPECT_EQ(nullptr, (GameObject*)owner);
    ImmediatePtr<TestAsset> asset;
    asset.Transfer(readAsset);
    EXPECT_EQ(a, (TestAsset*)asset);
    DestroySingleObject(a);
}

// The instance-ID map's absence filter: IDs that share a counter, counters driven to their limit
// and back, odd and negative IDs.
namespace
{
// Turns a number into a distinct fake pointer: 0 gives 16, 1 gives 32. For numbers from 0 up it is
// never null, so it cannot be mistaken for the answer that an ID is absent.
Object* FilterTestValue(int n)
{
    return reinterpret_cast<Object*>(uintptr_t(n + 1) * 16);
}
} // namespace

TEST(InstanceIDMapFilter, IDsSharingACounterAreFoundExactlyThroughSaturationAndRelease)
{
    InstanceIdToObjectPtrHashMap map(32);
    // Every ID here lands on one counter (they differ by multiples of 2^17); 300 of them pass
    // the counter's limit, which must then keep answering "maybe".
    const int kStride = 1 << 17;
    // The sign alternates, so the IDs run 4, 4 - 2^17, 4 + 2 * 2^17 and so on. The farthest is
    // about 39 million from zero, well within int.
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(4 + i * kStride * (i % 2 == 0 ? 1 : -1));
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(map.insert(ids[i], FilterTestValue((int)i)));
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(FilterTestValue((int)i), map.find(ids[i]));
    // A neighbour on the same counter that was never inserted; its odd sibling shares it too.
    EXPECT_EQ(nullptr, map.find(4 + 301 * kStride));
    EXPECT_EQ(nullptr, map.find(5));
    // Erases all but the last ID and looks that one up after each step. A counter that stopped at
    // its limit no longer knows how many IDs it stands for, so counting it down 299 times must not
    // make the remaining ID look absent.
    for (size_t i = 0; i + 1 < ids.size(); ++i)
    {
        ASSERT_TRUE(map.erase(ids[i]));
        ASSERT_EQ(FilterTestValue((int)ids.size() - 1), map.find(ids.back())) << i;
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i)
        ASSERT_EQ(nullptr, map.find(ids[i]));
    // An erased ID can be inserted again, and the new value shows that no old entry is found in
    // its place.
    ASSERT_TRUE(map.insert(ids[0], FilterTestValue(1000)));
    EXPECT_EQ(FilterTestValue(1000), map.find(ids[0]));
}

// Mixes three kinds of IDs in one small map that has to grow, and compares it with an ordered
// model after every step.
TEST(InstanceIDMapFilter, FindsAndVisitsMatchAModelOfDenseAliasingAndNegativeIDs)
{
    InstanceIdToObjectPtrHashMap map(32);
    std::map<int, Object*> model;
    std::mt19937 random(28);
    for (int round = 0; round < 40000; ++round)
    {
        // Dense positive IDs, aliasing IDs far apart, and negative ones.
        int id;
        // The ranges are even IDs from 0 to 5998, 64 IDs that lie 2^17 apart starting at 8, and
        // IDs from -3 down to -2002, odd ones included. The last range starts at -3 because -1 and
        // -2 are not accepted.
        switch (random() % 3)
        {
        case 0: id = (int)(random() % 3000) * 2; break;
        case 1: id = (int)(random() % 64) * (1 << 17) + 8; break;
        default: id = -3 - (int)(random() % 2000); break;
        }
        if (random() % 3 != 0)
        {
            const bool inserted = map.insert(id, FilterTestValue(round));
            ASSERT_EQ(model.emplace(id, FilterTestValue(round)).second, inserted);
        }
        else
            ASSERT_EQ(model.erase(id) != 0, map.erase(id));
        // Drawn from the same range as the dense IDs, so over the rounds it asks for IDs that are
        // present as well as for absent ones.
        const int probe = (int)(random() % 3000) * 2;
        auto found = model.find(probe);
        ASSERT_EQ(found != model.end() ? found->second : nullptr, map.find(probe));
    }
    size_t visited = 0;
    // The order of the visits is left open. at() throws for an ID the model does not have, and the
    // count afterwards shows too few or too many visits.
    map.for_each([&](int id, Object* value) {
        ++visited;
        EXPECT_EQ(model.at(id), value);
    });
    EXPECT_EQ(model.size(), visited);
}
