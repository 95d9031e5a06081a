#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"

namespace
{
std::vector<std::string> gLog;
int gDestroyOnAwake = 0;
void (*gOnAwake)() = nullptr;

// An object that claims whatever class ID the test gives it and records its hooks.
class AwakeProbe : public NamedObject
{
public:
    AwakeProbe(int classID, const char* tag, int executionOrder = 0)
        : NamedObject(kMemBaseObject, kCreateObjectDefault), m_ClassID(classID), m_Tag(tag), m_ExecutionOrder(executionOrder)
    {
    }
    int GetClassIDVirtualInternal() const override { return m_ClassID; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        gLog.push_back("awake " + m_Tag + " " + std::to_string(mode));
        if (gDestroyOnAwake != 0)
        {
            Object* victim = Object::IDToPointer(gDestroyOnAwake);
            gDestroyOnAwake = 0;
            delete_object_internal(victim);
        }
        if (gOnAwake != nullptr)
        {
            void (*hook)() = gOnAwake;
            gOnAwake = nullptr;
            hook();
        }
    }
    void CheckConsistency() override { gLog.push_back("check " + m_Tag); }

    int m_ClassID;
    std::string m_Tag;
    int m_ExecutionOrder;
};

int ProbeExecutionOrder(Object& object)
{
    return static_cast<AwakeProbe&>(object).m_ExecutionOrder;
}

class AwakeFromLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterWholeClassTableForTests();
        gLog.clear();
        gDestroyOnAwake = 0;
        gOnAwake = nullptr;
        SetScriptExecutionOrderFunction(&ProbeExecutionOrder);
    }
    void TearDown() override
    {
        for (int id : m_IDs)
            delete_object_internal(Object::IDToPointer(id));
        SetScriptExecutionOrderFunction(nullptr);
        Object::StaticDestroy();
    }
    AwakeProbe* Make(int classID, const char* tag, int executionOrder = 0)
    {
        AwakeProbe* probe = new (kMemBaseObject, kDefaultMemoryAlignment, "", __LINE__) AwakeProbe(classID, tag, executionOrder);
        Object::AllocateAndAssignInstanceID(probe);
        m_IDs.push_back(probe->GetInstanceID());
        return probe;
    }
    std::vector<int> m_IDs;
};

TEST_F(AwakeFromLoadQueueTest, ClassesGoToTheirQueues)
{
    const int cases[][2] = {
        {224, 2}, {4, 2},   {114, 13}, {1, 1},   {156, 6},  {95, 12}, {50, 9},  {54, 9},
        {61, 10}, {223, 8}, {23, 11},  {5, 0},   {21, 5},   {48, 4},  {28, 3},  {49, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], AwakeFromLoadQueue::DetermineQueueIndex(c[0])) << "class " << c[0];
}

TEST_F(AwakeFromLoadQueueTest, ActivationOrderChecksGameObjectsAndTransformsFirstAndSortsScripts)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*Make(kClassID_DavaVurudirov, "script0", 0));
    queue.Add(*Make(23, "renderer"));
    queue.Add(*Make(224, "rect"));
    queue.Add(*Make(kClassID_DavaVurudirov, "scriptA", -100));
    queue.Add(*Make(kClassID_DavaVurudirov, "scriptB", 5));
    queue.Add(*Make(kClassID_DavaVurudirov, "scriptC", 5)); // same order as B; runtime IDs count down, so B has the higher ID and wakes first
    queue.Add(*Make(1, "go"));
    queue.Add(*Make(5, "manager"));
    EXPECT_TRUE(queue.IsInQueue(*static_cast<Object*>(Object::IDToPointer(m_IDs[2]))));

    queue.AwakeFromLoad(8, true);
    const std::vector<std::string> expected = {
        "check go", "check rect",                                  // before any awake
        "check manager", "awake manager 8", "awake go 8", "awake rect 8", //
        "check renderer", "awake renderer 8",                       //
        "check scriptA", "check script0", "check scriptB", "check scriptC",
        "awake scriptA 8", "awake script0 8", "awake scriptB 8", "awake scriptC 8",
    };
    EXPECT_EQ(expected, gLog);
}

TEST_F(AwakeFromLoadQueueTest, FileOrderSortsEveryQueueByInstanceIDAndSkipsDestroyedObjects)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    AwakeProbe* first = Make(kClassID_DavaVurudirov, "first", 50);
    AwakeProbe* second = Make(kClassID_DavaVurudirov, "second", -50);
    AwakeProbe* doomed = Make(23, "doomed");
    AwakeProbe* killer = Make(1, "killer");
    // Runtime IDs count down: add in an order that the sort must undo.
    queue.Add(*first);
    queue.Add(*second);
    queue.Add(*doomed);
    queue.Add(*killer);
    gDestroyOnAwake = doomed->GetInstanceID();
    m_IDs.erase(m_IDs.begin() + 2);

    dynamic_array<PPtr<Object> > all(kMemTempAlloc);
    queue.ExtractAllObjects(all);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(killer->GetInstanceID(), all[0].GetInstanceID());

    queue.PersistentManagerAwakeFromLoad();
    // Execution order plays no part here: ascending instance IDs, the later (lower) one first.
    EXPECT_EQ((std::vector<std::string>{"awake killer 3", "awake second 3", "awake first 3"}), gLog);
}

TEST_F(AwakeFromLoadQueueTest, RegistersTheBatchInTheInstanceIDTable)
{
    AwakeProbe* a = new (kMemBaseObject, kDefaultMemoryAlignment, "", __LINE__) AwakeProbe(49, "a");
    AwakeProbe* b = new (kMemBaseObject, kDefaultMemoryAlignment, "", __LINE__) AwakeProbe(1, "b");
    a->SetInstanceID(1000);
    b->SetInstanceID(1002);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*a);
    queue.Add(*b);
    EXPECT_EQ(nullptr, Object::IDToPointer(1000));
    queue.RegisterObjectInstanceIDs();
    EXPECT_EQ(a, Object::IDToPointer(1000));
    EXPECT_EQ(b, Object::IDToPointer(1002));
    EXPECT_EQ(1, b->GetClassID());
    m_IDs.push_back(1000);
    m_IDs.push_back(1002);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
}

AwakeProbe* MakeUnregistered(int classID, const char* tag, int instanceID)
{
    AwakeProbe* probe = new (kMemBaseObject, kDefaultMemoryAlignment, "", __LINE__) AwakeProbe(classID, tag);
    probe->SetInstanceID(instanceID);
    return probe;
}

// A registered batch is awoken through its stored pointers only while nothing has left the
// table; an object destroyed by an earlier hook, and one put in its place under the same ID, are
// seen exactly as a look-up in the table sees them.
TEST_F(AwakeFromLoadQueueTest, RegisteredBatchAwakesWhatTheTableHoldsAfterEarlierHooksDestroyAndReplace)
{
    AwakeProbe* killer = MakeUnregistered(1, "killer", 3000);
    AwakeProbe* doomed = MakeUnregistered(23, "doomed", 3002);
    AwakeProbe* kept = MakeUnregistered(23, "kept", 3004);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*kept);
    queue.Add(*doomed);
    queue.Add(*killer);
    queue.RegisterObjectInstanceIDs();
    m_IDs.insert(m_IDs.end(), {3000, 3004});

    // The replacement is made while the doomed object still lives, so that it cannot take the
    // freed memory and pass for it.
    gOnAwake = [] {
        AwakeProbe* replacement = MakeUnregistered(23, "replacement", 3002);
        delete_object_internal(Object::IDToPointer(3002));
        Object::RegisterInstanceID(replacement);
    };
    queue.PersistentManagerAwakeFromLoad();
    m_IDs.push_back(3002);
    EXPECT_EQ((std::vector<std::string>{"awake killer 3", "awake replacement 3", "awake kept 3"}), gLog);
}

// When another object already holds an ID the batch's object is not registered, and the awake
// call goes to the holder, as the table answers.
TEST_F(AwakeFromLoadQueueTest, AnIDHeldByAnotherObjectAwakesTheHolder)
{
    AwakeProbe* holder = MakeUnregistered(49, "holder", 3100);
    Object::RegisterInstanceID(holder);
    m_IDs.push_back(3100);
    AwakeProbe* late = MakeUnregistered(49, "late", 3100);
    AwakeProbe* other = MakeUnregistered(49, "other", 3102);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*late);
    queue.Add(*other);
    queue.RegisterObjectInstanceIDs();
    m_IDs.push_back(3102);
    EXPECT_EQ(holder, Object::IDToPointer(3100));

    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ((std::vector<std::string>{"awake holder 3", "awake other 3"}), gLog);

    // The refused object is not in the table: its ID goes before it is freed, so that the
    // holder's entry stays.
    late->SetInstanceID(0);
    delete_object_internal(late);
    EXPECT_EQ(holder, Object::IDToPointer(3100));
}
// An object queued before it has an ID goes to its own class's queue, whatever an object freed
// earlier left in its memory: the class is not read from bits the constructor never set.
TEST_F(AwakeFromLoadQueueTest, AnObjectQueuedBeforeItsIDGoesToItsClassQueueOverStaleMemory)
{
    alignas(AwakeProbe) unsigned char memory[sizeof(AwakeProbe)];
    memset(memory, 0xFF, sizeof(memory));
    AwakeProbe* probe = new (memory) AwakeProbe(23, "fresh");
    EXPECT_EQ(0, probe->GetClassID());
    probe->SetInstanceID(3200);

    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*probe);
    const int index = AwakeFromLoadQueue::DetermineQueueIndex(23);
    ASSERT_EQ(1u, queue.GetQueue(index).size());
    EXPECT_EQ(23, queue.GetQueue(index)[0].classID);
    EXPECT_EQ(23, probe->GetClassID());
    probe->~AwakeProbe();
}

// A batch with reserved room lands in the queues exactly as one without, and a batch larger than
// any look-ahead that spans several queues (some shorter than the look-ahead) is registered whole
// and awoken once per object in each queue's ID order. Objects that only claim the game-object
// class go through the game-object look-ahead unharmed.
TEST_F(AwakeFromLoadQueueTest, ALargeReservedBatchQueuesRegistersAndAwakesAsAnUnreservedOne)
{
    const int classes[] = {1, 1, 4, 23, 1, 49, 23, 4, 1, 5};
    std::vector<AwakeProbe*> probes;
    for (int n = 0; n < 60; ++n)
        probes.push_back(MakeUnregistered(n < 50 ? classes[n % 10] : 114, "p", 5000 + 2 * n));
    probes.push_back(MakeUnregistered(156, "terrain", 4000));
    for (AwakeProbe* probe : probes)
        probe->m_Tag = std::to_string(probe->GetInstanceID());

    AwakeFromLoadQueue oneByOne(kMemTempAlloc);
    for (AwakeProbe* probe : probes)
        oneByOne.Add(*probe);
    AwakeFromLoadQueue batch(kMemTempAlloc);
    batch.Reserve(probes.size());
    for (AwakeProbe* probe : probes)
        batch.Add(*probe);

    std::vector<std::string> expected;
    for (int q = 0; q < AwakeFromLoadQueue::kMaxQueues; ++q)
    {
        const dynamic_array<AwakeFromLoadQueue::Item>& a = oneByOne.GetQueue(q);
        const dynamic_array<AwakeFromLoadQueue::Item>& b = batch.GetQueue(q);
        ASSERT_EQ(a.size(), b.size()) << "queue " << q;
        std::vector<int> ids;
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].object, b[i].object);
            EXPECT_EQ(a[i].reference.GetInstanceID(), b[i].reference.GetInstanceID());
            EXPECT_EQ(a[i].classID, b[i].classID);
            EXPECT_FALSE(b[i].registered);
            ids.push_back(b[i].reference.GetInstanceID());
        }
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            expected.push_back("awake " + std::to_string(id) + " 3");
    }

    batch.RegisterObjectInstanceIDs();
    for (AwakeProbe* probe : probes)
    {
        EXPECT_EQ(probe, Object::IDToPointer(probe->GetInstanceID()));
        m_IDs.push_back(probe->GetInstanceID());
    }
    for (int q = 0; q < AwakeFromLoadQueue::kMaxQueues; ++q)
        for (size_t i = 0; i < batch.GetQueue(q).size(); ++i)
            EXPECT_TRUE(batch.GetQueue(q)[i].registered) << "queue " << q << " item " << i;

    batch.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(expected, gLog);
}

// Reserve gives room to the queues a batch fills, and none to those it leaves empty.
TEST_F(AwakeFromLoadQueueTest, ReservedRoomGoesOnlyToQueuesThatTakeItems)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    AwakeProbe* early = Make(23, "early");
    queue.Add(*early);
    queue.Reserve(100);
    EXPECT_GE(queue.GetQueue(11).capacity(), 100u); // held an item already
    queue.Add(*Make(1, "go"));
    queue.Add(*Make(4, "transform"));
    EXPECT_GE(queue.GetQueue(1).capacity(), 100u);
    EXPECT_GE(queue.GetQueue(2).capacity(), 100u);
    for (int q = 3; q < AwakeFromLoadQueue::kMaxQueues; ++q)
        if (q != 11)
        {
            EXPECT_EQ(0u, queue.GetQueue(q).capacity()) << "queue " << q;
        }
    EXPECT_EQ(1u, queue.GetQueue(1).size());
    EXPECT_EQ(1u, queue.GetQueue(2).size());
    EXPECT_EQ(1u, queue.GetQueue(11).size());
}
} // namespace
