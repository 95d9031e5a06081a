/*
 * Checks how enabling, disabling, activating and destroying behaviours changes which ones the
 * update managers call, and in what order. A fake behaviour links one node into each of three
 * managers and writes its calls to a shared log. The fixture clears that log, runs a phase and
 * compares the labels left in it. Further tests cover the intrusive list and its safe iterator,
 * the byte layout and type tree of a serialized behaviour, and how a component swap affects the
 * update order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ObjectModel/Managers/ManagerTestSupport.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SerializeTestSupport.h"
#include "Tests/Support/TestObjectClass.h"

namespace BehaviourTestsSupport
{
// The log is a function-local static, so it is built on first use and outlives each test. Entries
// stay until somebody clears it, which is why both SetUp and RunUpdate do so.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// A behaviour registered under a concrete behaviour class ID; it joins all three phases with its
// own order key and records every call.
class FakeBehaviour : public Behaviour
{
public:
    // Each node is given a pointer back to this behaviour. Having one node per manager lets the
    // same object be linked in three lists at once.
    FakeBehaviour(MemLabelIdentifier label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
    {
    }
    // The type tree test relies on this registered name: it expects the root type to read
    // "Projector", not the C++ class name.
    OSTRA_TEST_OBJECT_CLASS(FakeBehaviour, Behaviour, 119, "Projector")

    void AddToManager() override
    {
        // The key is read at the moment of registration, so m_OrderKey must hold its final value
        // before the behaviour becomes active.
        GetBehaviourManager().AddBehaviour(m_UpdateNode, m_OrderKey);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_OrderKey);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, m_OrderKey);
    }
    void RemoveFromManager() override
    {
        // Mirrors AddToManager node by node. Both must name the same three managers, or a disabled
        // behaviour would stay linked in one of them.
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }
    void Update() override
    {
        // The label is logged before the hook runs, so a behaviour that disables itself in its
        // hook still shows up in that run.
        Calls().push_back(m_Label);
        if (m_OnUpdate)
            m_OnUpdate();
    }
    // The prefixes keep the phases apart in the single log: "a" is an update, "fixed a" a fixed
    // update and "late a" a late one.
    void FixedUpdate() override { Calls().push_back("fixed " + m_Label); }
    void LateUpdate() override { Calls().push_back("late " + m_Label); }

    std::string m_Label;
    int m_OrderKey = -1;
    // Empty by default; a test sets it to change the registrations from inside a running update.
    std::function<void()> m_OnUpdate;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_LateNode;
};

class BehaviourTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        Calls().clear();
        ManagerTest::SetUp();
        Object::CallInitializeClass();
    }
    void RegisterExtraClasses() override
    {
        // Bases are registered before the classes derived from them: Component before Behaviour,
        // and Behaviour before the fake.
        Ostra::Component::RegisterClass();
        GameObject::RegisterClass();
        RegisterClass_Behaviour();
        RegisterFake<FakeBehaviour>();
    }

    // A new game object starts inactive. When it is activated here, before it has components,
    // behaviours attached later register as they are attached.
    GameObject* NewGameObject(bool active)
    {
        GameObject* gameObject = Create<GameObject>();
        if (active)
            gameObject->Activate();
        return gameObject;
    }
    // Label and key are set before attaching, because attaching to an active game object calls
    // AddToManager at once. Set afterwards, the key would come too late and the node would be
    // filed under the default -1. A null game object leaves the behaviour without an owner and
    // unregistered.
    FakeBehaviour* NewBehaviour(const std::string& label, int orderKey, GameObject* gameObject)
    {
        FakeBehaviour* behaviour = Create<FakeBehaviour>();
        behaviour->m_Label = label;
        behaviour->m_OrderKey = orderKey;
        if (gameObject != nullptr)
            gameObject->AddComponentInternal(behaviour);
        return behaviour;
    }
    // Runs the update phase alone and returns a copy of the log, so later calls do not alter a
    // result already taken.
    static std::vector<std::string> RunUpdate()
    {
        Calls().clear();
        GetBehaviourManager().Update();
        return Calls();
    }
};

TEST_F(BehaviourTest, RegistrationFollowsEnabledAndActive)
{
    GameObject* inactive = NewGameObject(false);
    FakeBehaviour* behaviour = NewBehaviour("a", 0, inactive);
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());

    // Each step: what is done, then whether the behaviour is enabled and registered.
    struct Step
    {
        std::function<void()> action;
        bool enabled;
        bool added;
    };
    // The steps build on each other, so their order matters. Step 1 enables the behaviour while
    // its object is inactive, and step 2 then only has to activate the object for it to register.
    // Step 3 enables what is already enabled and must change nothing.
    const Step steps[] = {
        {[&] { behaviour->SetEnabled(false); }, false, false},
        {[&] { behaviour->SetEnabled(true); }, true, false}, // the game object is inactive
        {[&] { inactive->Activate(); }, true, true},
        {[&] { behaviour->SetEnabled(true); }, true, true},
        {[&] { behaviour->SetEnabled(false); }, false, false},
        {[&] { behaviour->SetEnabled(true); }, true, true},
        {[&] { inactive->Deactivate(); }, true, false},
        {[&] { inactive->Activate(); }, true, true},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        steps[i].action();
        EXPECT_EQ(steps[i].enabled, behaviour->GetEnabled()) << i;
        EXPECT_EQ(steps[i].added, behaviour->IsAddedToManager()) << i;
        // Comparing the whole log also catches double registration: a behaviour linked twice would
        // give two "a" entries while IsAddedToManager still returned true.
        EXPECT_EQ(steps[i].added ? std::vector<std::string>{"a"} : std::vector<std::string>{}, RunUpdate()) << i;
    }

    // Without a game object a behaviour is never active.
    FakeBehaviour* loose = NewBehaviour("loose", 0, nullptr);
    loose->AwakeFromLoad(0);
    EXPECT_FALSE(loose->IsAddedToManager());
}

TEST_F(BehaviourTest, KeysRunInAscendingOrderAndEachPhaseHasItsManager)
{
    GameObject* gameObject = NewGameObject(true);
    // Created in the order 100, 0, -1, -1 so that creation order alone cannot give the expected
    // result. The two equal keys show that ties keep their registration order.
    NewBehaviour("k100", 100, gameObject);
    NewBehaviour("k0", 0, gameObject);
    NewBehaviour("k-1 first", -1, gameObject);
    NewBehaviour("k-1 second", -1, gameObject);
    EXPECT_EQ((std::vector<std::string>{"k-1 first", "k-1 second", "k0", "k100"}), RunUpdate());
    // A second run must give the same list, since running a phase neither uses up nor reorders the
    // registrations.
    EXPECT_EQ((std::vector<std::string>{"k-1 first", "k-1 second", "k0", "k100"}), RunUpdate());

    // Only the other two managers run here, so an unprefixed label in the log would mean that a
    // phase reached Update by mistake.
    Calls().clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ((std::vector<std::string>{"fixed k-1 first", "fixed k-1 second", "fixed k0", "fixed k100",
                                        "late k-1 first", "late k-1 second", "late k0", "late k100"}),
              Calls());
}

TEST_F(BehaviourTest, ChangesDuringARunTakeEffectSafely)
{
    GameObject* gameObject = NewGameObject(true);
    FakeBehaviour* first = NewBehaviour("first", 0, gameObject);
    FakeBehaviour* second = NewBehaviour("second", 0, gameObject);
    FakeBehaviour* third = NewBehaviour("third", 0, gameObject);
    FakeBehaviour* late = NewBehaviour("late", 5, gameObject);
    late->SetEnabled(false);

    // The first disables the second (not called this run), then re-enables it (called from the
    // next run on), enables "late", and destroys the third before its turn.
    first->m_OnUpdate = [&] {
        // Off and on again unlinks the node and registers it anew. The new registration waits for
        // the next run, as does "late", although its key 5 would still lie ahead of the current
        // position at key 0.
        second->SetEnabled(false);
        second->SetEnabled(true);
        late->SetEnabled(true);
        // The fixture's record of created objects must drop the pointer before the object is
        // destroyed, or it would be left holding a dead one.
        m_Created.erase(std::find(m_Created.begin(), m_Created.end(), third));
        DestroySingleObject(third);
        // Makes the hook run once. On a second run it would search m_Created for the third
        // behaviour, which is no longer there.
        first->m_OnUpdate = nullptr;
    };
    EXPECT_EQ(std::vector<std::string>{"first"}, RunUpdate());
    EXPECT_EQ((std::vector<std::string>{"first", "second", "late"}), RunUpdate());

    // A behaviour that disables itself during its update is called once more only if re-enabled.
    second->m_OnUpdate = [&] { second->SetEnabled(false); };
    // The second behaviour still appears here, because it is logged before its hook disables it;
    // its absence shows in the following run.
    EXPECT_EQ((std::vector<std::string>{"first", "second", "late"}), RunUpdate());
    EXPECT_EQ((std::vector<std::string>{"first", "late"}), RunUpdate());
}

TEST_F(BehaviourTest, TheManagersAreRecreatedAfterCleanUp)
{
    GameObject* gameObject = NewGameObject(true);
    FakeBehaviour* behaviour = NewBehaviour("a", 0, gameObject);
    Behaviour::CleanupClass(); // unlinks the registered nodes
    EXPECT_FALSE(behaviour->m_UpdateNode.IsInList());
    EXPECT_TRUE(RunUpdate().empty());
    Behaviour::InitializeClass();
    // New managers start empty and do not pick up existing behaviours. This one still counts as
    // enabled, so it is switched off first to make the next call a real change that registers it.
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    EXPECT_EQ(std::vector<std::string>{"a"}, RunUpdate());
}

TEST(IntrusiveListTest, LinksMoveAndUnlinkAsDocumented)
{
    // Each node points at one of these integers, and dereferencing a node gives its owner, so list
    // contents can be compared as plain numbers.
    int owners[3] = {0, 1, 2};
    ListNode<int> a(&owners[0]), b(&owners[1]), c(&owners[2]);
    List<ListNode<int>> list;
    auto contents = [&] {
        std::vector<int> out;
        for (ListNode<int>& node : list)
            out.push_back(*node);
        return out;
    };
    EXPECT_TRUE(list.empty());
    // The return value tells whether the node was linked: false here, true for b further down.
    EXPECT_FALSE(a.RemoveFromList());
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);
    a.InsertInList(&a); // before itself: nothing happens
    EXPECT_EQ((std::vector<int>{0, 1, 2}), contents());
    list.push_back(a); // relinking moves it to the end
    EXPECT_EQ((std::vector<int>{1, 2, 0}), contents());
    EXPECT_TRUE(b.RemoveFromList());
    EXPECT_FALSE(b.IsInList());
    EXPECT_EQ(nullptr, b.GetNext());

    List<ListNode<int>> other;
    other.push_back(b);
    // Appending moves the nodes and empties the source: {2, 0} followed by {1} gives {2, 0, 1}.
    list.append(other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ((std::vector<int>{2, 0, 1}), contents());

    // Members removed during a safe walk are skipped; the walked list keeps the visited order.
    std::vector<int> visited;
    {
        // The walk starts on {2, 0, 1}. Visiting 2 unlinks a, the node for 0, which is next in
        // line, so the walk goes on to 1. The inner scope ends the walk before the list is
        // inspected.
        SafeIterator<ListNode<int>> walk(list);
        while (ListNode<int>* node = walk.Next())
        {
            visited.push_back(**node);
            if (**node == 2)
                a.RemoveFromList();
        }
    }
    EXPECT_EQ((std::vector<int>{2, 1}), visited);
    EXPECT_EQ((std::vector<int>{2, 1}), contents());
    {
        ListNode<int> temporary(&owners[0]);
        list.push_back(temporary);
    } // destroyed members unlink themselves
    EXPECT_EQ((std::vector<int>{2, 1}), contents());
}

std::string ToHex(const dynamic_array<uint8_t>& bytes)
{
    std::string hex = BytesToHexString(bytes.data(), bytes.size());
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : hex)
        c = (char)tolower((unsigned char)c);
    return hex;
}

TEST_F(BehaviourTest, SerializedFormIsTheOwnerThenTheEnabledByteAligned)
{
    GameObject* gameObject = NewGameObject(false);
    FakeBehaviour* original = NewBehaviour("a", 0, gameObject);
    original->SetEnabled(false);
    // Inside a serialized file the owner is stored by file index and local identifier (here 5).
    m_Persistence.m_IDs[{"", 5}] = gameObject->GetInstanceID();
    // Reads and writes in this test share these flags, so both sides agree on how the owner
    // reference is stored.
    const TransferInstructionFlags fileFlags = kSerializedFileReferences;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*original, bytes, fileFlags);
    // The layout is 4 + 8 + 1 + 3 = 16 bytes. The identifier 5 has its low byte first, and the
    // enabled byte is 0 because the behaviour was disabled above.
    EXPECT_EQ("00000000"           // m_GameObject.m_FileID
              "0500000000000000"   // m_GameObject.m_PathID
              "00000000",          // m_Enabled, then three bytes of alignment
              ToHex(bytes));

    // The copy starts out enabled and without an owner, the opposite of what the bytes hold, so
    // both checks below fail unless the read really sets the fields.
    FakeBehaviour* copy = NewBehaviour("copy", 0, nullptr);
    ReadObjectFromVector(*copy, bytes, fileFlags);
    EXPECT_FALSE(copy->GetEnabled());
    EXPECT_EQ(gameObject, copy->GetGameObjectPtr());
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToVector(*copy, again, fileFlags);
    EXPECT_EQ(ToHex(bytes), ToHex(again));

    // Enabled, and in the other byte order.
    original->SetEnabled(true);
    bytes.clear();
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<true> write;
        write.Init(fileFlags).InitWrite(sink);
        original->VirtualRedirectTransfer(write);
        // Finishes the cached write, so that the buffer is complete before it is compared.
        write.GetCachedWriter().CompleteWriting();
    }
    // Now the 5 sits in the last of its eight bytes. The enabled flag is a single byte, so
    // swapping leaves it ahead of its padding.
    EXPECT_EQ("00000000" "0000000000000005" "01000000", ToHex(bytes));
    {
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<true> read;
        read.Init(fileFlags).InitRead(source, 0, bytes.size());
        copy->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    EXPECT_TRUE(copy->GetEnabled());
    EXPECT_EQ(gameObject, copy->GetGameObjectPtr());

    // Truncated data is reported and never yields an owner that was not stored.
    for (size_t length = 0; length < 13; ++length)
    {
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        // Cuts the first form, kept in "again", because "bytes" now holds the swapped one.
        cut.assign(again.begin(), again.begin() + length);
        FakeBehaviour* target = NewBehaviour("cut", 0, nullptr);
        LogCapture log;
        ReadObjectFromVector(*target, cut, fileFlags);
        // The owner takes 4 + 8 = 12 bytes. With 11 it must stay null; with 12 it is complete and
        // resolved, yet the missing enabled byte must still be reported.
        EXPECT_EQ(length >= 12 ? gameObject : nullptr, target->GetGameObjectPtr()) << length;
        EXPECT_GE(log.Count("corrupted"), 1u) << length;
    }
}

TEST_F(BehaviourTest, TheEnabledFieldIsAnAlignedUInt8)
{
    TypeTree tree;
    GenerateTypeTree(*NewBehaviour("a", 0, nullptr), tree);
    EXPECT_STREQ("Base", tree.Root().Name().c_str());
    EXPECT_STREQ("Projector", tree.Root().Type().c_str());
    TypeTreeIterator owner = tree.Root().Children();
    ASSERT_FALSE(owner.IsNull());
    EXPECT_STREQ("m_GameObject", owner.Name().c_str());
    TypeTreeIterator enabled = owner.Next();
    ASSERT_FALSE(enabled.IsNull());
    EXPECT_STREQ("UInt8", enabled.Type().c_str());
    EXPECT_EQ(1, enabled.GetNode()->m_ByteSize);
    // Masking and then comparing requires both bits to be set; a plain non-zero test would pass
    // with one. Other flags are ignored.
    EXPECT_EQ(0x101u, enabled.GetNode()->m_MetaFlag & 0x101u);
    EXPECT_EQ((uint32_t)kAlignAfterField, enabled.GetNode()->m_MetaFlag & kAlignAfterField);
    // The owner and the enabled byte are the only fields, so one more serialized field would fail
    // here.
    EXPECT_TRUE(enabled.Next().IsNull());
}
} // namespace
using namespace BehaviourTestsSupport;

// Swapping two components moves them in the update order only through the enable switch that
// start-up installs: re-enabling re-registers each behaviour behind the others of its key.
TEST_F(BehaviourTest, SwappingComponentsReordersTheirUpdatesThroughTheInstalledEnableSwitch)
{
    struct Case
    {
        const GameObjectBehaviourFunctions* functions;
        std::vector<std::string> afterSwap;
    };
    // With the switch installed the update order follows the swap. With null the components still
    // trade places, but the registrations stay as they were.
    const Case cases[] = {
        {GetBehaviourEnableFunctions(), {"second", "first"}},
        {nullptr, {"first", "second"}},
    };
    for (const Case& c : cases)
    {
        SetGameObjectBehaviourFunctions(c.functions);
        // Both behaviours are attached while the object is inactive, so they register together on
        // Activate, in component order.
        GameObject* gameObject = NewGameObject(false);
        FakeBehaviour* first = NewBehaviour("first", 0, gameObject);
        FakeBehaviour* second = NewBehaviour("second", 0, gameObject);
        gameObject->Activate();
        ASSERT_EQ((std::vector<std::string>{"first", "second"}), RunUpdate());

        gameObject->SwapComponents(0, 1);
        EXPECT_EQ(second, gameObject->GetComponentPtrAtIndex(0));
        EXPECT_EQ(c.afterSwap, RunUpdate()) << (c.functions != nullptr ? "installed" : "not installed");
        EXPECT_TRUE(first->GetEnabled());
        EXPECT_TRUE(second->GetEnabled());
        // Takes this pair out of the managers, so the next case sees only its own two behaviours
        // in the log.
        gameObject->Deactivate();
    }
    // The installed functions are global state, so they are reset for the tests that follow.
    SetGameObjectBehaviourFunctions(nullptr);
}
