#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/ObjectModel/Objects/EventManager.h"

namespace
{
struct Call
{
    int listener;
    void* sender;
    int eventType;
};

// Listeners are small records; the callback logs each call and runs the listener's action.
struct Listener;
std::vector<Call> gEventCalls;
EventEntry** gList = nullptr;

struct Listener
{
    int id;
    void (*action)(Listener& self, void* sender);
    Listener* other;
    size_t allocatedAfterAction;
};

void Record(void* userData, void* sender, int eventType)
{
    Listener& listener = *static_cast<Listener*>(userData);
    gEventCalls.push_back({listener.id, sender, eventType});
    if (listener.action != nullptr)
    {
        listener.action(listener, sender);
        listener.allocatedAfterAction = GetEventManager().GetAllocatedEntryCount();
    }
}

void OtherCallback(void*, void*, int) {}

std::vector<int> CalledIDs()
{
    std::vector<int> ids;
    for (size_t i = 0; i < gEventCalls.size(); ++i)
        ids.push_back(gEventCalls[i].listener);
    return ids;
}

class EventManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEventCalls.clear();
        gList = &m_Head;
    }
    void TearDown() override
    {
        GetEventManager().RemoveEvent(m_Head);
        m_Head = nullptr;
        gList = nullptr;
        EXPECT_EQ(0u, GetEventManager().GetAllocatedEntryCount());
    }
    void Add(Listener& listener) { m_Head = GetEventManager().AddEvent(&Record, &listener, m_Head); }
    void Invoke(int type = kEventBecameVisible) { EventManager::InvokeEvent(m_Head, &m_Sender, type); }

    EventEntry* m_Head = nullptr;
    int m_Sender = 0;
};

TEST_F(EventManagerTest, NewestListenerRunsFirstWithSenderAndType)
{
    Listener a = {1, nullptr, nullptr, 0}, b = {2, nullptr, nullptr, 0};
    Add(a);
    Add(b);
    EXPECT_TRUE(GetEventManager().HasEvent(m_Head, &Record, &a));
    EXPECT_FALSE(GetEventManager().HasEvent(m_Head, &OtherCallback, &a));
    EXPECT_FALSE(GetEventManager().HasEvent(m_Head, &Record, &m_Sender));

    Invoke(kEventBecameInvisible);
    ASSERT_EQ(2u, gEventCalls.size());
    EXPECT_EQ(std::vector<int>({2, 1}), CalledIDs());
    EXPECT_EQ(&m_Sender, gEventCalls[0].sender);
    EXPECT_EQ(kEventBecameInvisible, gEventCalls[1].eventType);
    // The run hands back every reference it took.
    EXPECT_EQ(2u, GetEventManager().GetAllocatedEntryCount());
}

TEST_F(EventManagerTest, LongListsAreRunCompletelyInOrder)
{
    std::vector<Listener> listeners(100);
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i)
    {
        listeners[i] = {i, nullptr, nullptr, 0};
        Add(listeners[i]);
        expected.insert(expected.begin(), i);
    }
    Invoke();
    EXPECT_EQ(expected, CalledIDs());
}

TEST_F(EventManagerTest, RemovalMatchesBothFieldsAndTakesTheFirstEntry)
{
    Listener a = {1, nullptr, nullptr, 0}, b = {2, nullptr, nullptr, 0};
    Add(a);
    Add(b);
    Add(a); // the same pair twice gives two entries
    EXPECT_EQ(3u, GetEventManager().GetAllocatedEntryCount());

    EventEntry* before = m_Head;
    EXPECT_EQ(before, GetEventManager().RemoveEvent(m_Head, &OtherCallback, &a));
    EXPECT_EQ(before, GetEventManager().RemoveEvent(m_Head, &Record, &m_Sender));
    EXPECT_EQ(3u, GetEventManager().GetAllocatedEntryCount());

    // The first match from the head is the newest entry.
    m_Head = GetEventManager().RemoveEvent(m_Head, &Record, &a);
    EXPECT_EQ(2u, GetEventManager().GetAllocatedEntryCount());
    EXPECT_TRUE(GetEventManager().HasEvent(m_Head, &Record, &a));
    Invoke();
    EXPECT_EQ(std::vector<int>({2, 1}), CalledIDs());

    // Unlinking from the middle keeps the rest connected.
    Listener c = {3, nullptr, nullptr, 0};
    Add(c);
    m_Head = GetEventManager().RemoveEvent(m_Head, &Record, &b);
    gEventCalls.clear();
    Invoke();
    EXPECT_EQ(std::vector<int>({3, 1}), CalledIDs());

    GetEventManager().RemoveEvent(m_Head);
    m_Head = nullptr;
    EXPECT_EQ(0u, GetEventManager().GetAllocatedEntryCount());
}

void RemoveOther(Listener& self, void*)
{
    *gList = GetEventManager().RemoveEvent(*gList, &Record, self.other);
}

TEST_F(EventManagerTest, CallbackRemovingTheNextListenerSkipsItAndFreesItAfterTheRun)
{
    Listener a = {1, nullptr, nullptr, 0}, b = {2, nullptr, nullptr, 0}, c = {3, &RemoveOther, &b, 0};
    Add(a);
    Add(b);
    Add(c); // list: c, b, a
    Invoke();
    EXPECT_EQ(std::vector<int>({3, 1}), CalledIDs());
    // Still referenced by the run when the callback returned; back in the pool afterwards.
    EXPECT_EQ(3u, c.allocatedAfterAction);
    EXPECT_EQ(2u, GetEventManager().GetAllocatedEntryCount());
    EXPECT_FALSE(GetEventManager().HasEvent(m_Head, &Record, &b));
}

TEST_F(EventManagerTest, CallbackRemovingItselfLetsTheRestRun)
{
    Listener a = {1, nullptr, nullptr, 0}, b = {2, &RemoveOther, nullptr, 0}, c = {3, nullptr, nullptr, 0};
    b.other = &b;
    Add(a);
    Add(b);
    Add(c);
    Invoke();
    EXPECT_EQ(std::vector<int>({3, 2, 1}), CalledIDs());
    EXPECT_EQ(3u, b.allocatedAfterAction);
    EXPECT_EQ(2u, GetEventManager().GetAllocatedEntryCount());
    gEventCalls.clear();
    Invoke();
    EXPECT_EQ(std::vector<int>({3, 1}), CalledIDs());
}

void AddOther(Listener& self, void*)
{
    if (!GetEventManager().HasEvent(*gList, &Record, self.other))
        *gList = GetEventManager().AddEvent(&Record, self.other, *gList);
}

TEST_F(EventManagerTest, ListenersAddedDuringARunWaitForTheNextRun)
{
    Listener late = {9, nullptr, nullptr, 0};
    Listener a = {1, &AddOther, &late, 0};
    Add(a);
    Invoke();
    EXPECT_EQ(std::vector<int>({1}), CalledIDs());
    gEventCalls.clear();
    Invoke();
    EXPECT_EQ(std::vector<int>({9, 1}), CalledIDs());
}

// The first call of b starts a nested run over the same list, whose a removes c. The outer run
// still holds c but must not call it: it has left the list.
int gNestedDepth = 0;
void InvokeNested(Listener& self, void* sender)
{
    if (gNestedDepth++ == 0)
        EventManager::InvokeEvent(*gList, sender, kEventBecameVisible);
}

TEST_F(EventManagerTest, NestedRunsAreIndependentAndNeverCallARemovedListener)
{
    Listener c = {3, nullptr, nullptr, 0};
    Listener a = {1, &RemoveOther, &c, 0};
    Listener b = {2, &InvokeNested, nullptr, 0};
    gNestedDepth = 0;
    Add(c);
    Add(a);
    Add(b); // list: b, a, c
    Invoke();
    // Outer b -> inner (b, a removes c, c skipped) -> outer a; c is gone for both runs.
    EXPECT_EQ(std::vector<int>({2, 2, 1, 1}), CalledIDs());
    EXPECT_EQ(2u, GetEventManager().GetAllocatedEntryCount());
}

TEST_F(EventManagerTest, RemovingTheWholeListDuringARunStopsTheRemainingCalls)
{
    struct Local
    {
        static void ClearAll(Listener&, void*)
        {
            EventEntry* head = *gList;
            *gList = nullptr;
            GetEventManager().RemoveEvent(head);
        }
    };
    Listener a = {1, nullptr, nullptr, 0}, b = {2, &Local::ClearAll, nullptr, 0};
    Add(a);
    Add(b);
    Invoke();
    EXPECT_EQ(std::vector<int>({2}), CalledIDs());
    EXPECT_EQ(2u, b.allocatedAfterAction); // both are still held by the run
    EXPECT_EQ(0u, GetEventManager().GetAllocatedEntryCount());
}

TEST_F(EventManagerTest, SeparateManagersKeepTheirOwnEntries)
{
    EventManager local;
    Listener a = {1, nullptr, nullptr, 0};
    EventEntry* head = local.AddEvent(&Record, &a, nullptr);
    EXPECT_EQ(1u, local.GetAllocatedEntryCount());
    EXPECT_EQ(0u, GetEventManager().GetAllocatedEntryCount());
    local.InvokeEventNonStatic(head, &m_Sender, kEventAnimatorClearBindings);
    ASSERT_EQ(1u, gEventCalls.size());
    EXPECT_EQ(kEventAnimatorClearBindings, gEventCalls[0].eventType);
    local.RemoveEvent(head);
    EXPECT_EQ(0u, local.GetAllocatedEntryCount());
}

class EventManagerObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEventCalls.clear();
        RegisterWholeClassTableForTests();
        SetObjectEventFunctions(EventManager::GetObjectEventFunctions());
    }
    void TearDown() override
    {
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
};

TEST_F(EventManagerObjectTest, ObjectsForwardAndDestructionNotifiesEachListenerOnce)
{
    Object* object = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    Listener a = {1, nullptr, nullptr, 0}, b = {2, nullptr, nullptr, 0};
    object->AddEvent(&Record, &a);
    object->AddEvent(&Record, &b);
    object->AddEvent(&Record, &a);
    object->RemoveEvent(&Record, &a);
    EXPECT_TRUE(object->HasEvent(&Record, &a));
    EXPECT_FALSE(object->HasEvent(&Record, &object));

    object->InvokeEvent(kEventBecameVisible);
    EXPECT_EQ(std::vector<int>({2, 1}), CalledIDs());
    gEventCalls.clear();

    DestroySingleObject(object);
    ASSERT_EQ(2u, gEventCalls.size());
    EXPECT_EQ(std::vector<int>({2, 1}), CalledIDs());
    EXPECT_EQ(object, gEventCalls[0].sender);
    EXPECT_EQ(kEventWillDestroy, gEventCalls[0].eventType);
    EXPECT_EQ(kEventWillDestroy, gEventCalls[1].eventType);
    EXPECT_EQ(0u, GetEventManager().GetAllocatedEntryCount());
}
}
