/*
 * Checks object cloning end to end and, at the end, the block writer that holds serialized bytes
 * in memory. Each cloning test builds small source trees through the fixture, clones them through
 * CloneObject or InstantiateObject, then compares names, structure, references, placement and
 * wake-up order with the source. Two small classes defined here give the serializer plain data and
 * references to carry, and process-wide logs record wake-ups, messages and console output. The
 * fixture clears those logs before each test and destroys the objects listed in its vector
 * afterwards, so a test must register what it creates or receives. The writer tests need no
 * fixture and work on byte counts and block limits alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ObjectModel/Cloning/BlockMemoryCacheWriter.h"
#include "Runtime/ObjectModel/Cloning/CloneObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "ObjectModel/Transform/TransformTestSupport.h"

namespace
{
// The probe, the game object callback and the transform hook all append to this one vector, so the
// order of its entries is the order of wake-ups across different kinds of object. It outlives a
// single test, which is why SetUp clears it.
std::vector<std::string>& AwakeLog()
{
    static std::vector<std::string> log;
    return log;
}

// A component with plain data and two references; it logs its wake-ups.
class CloneProbe : public Ostra::Component
{
    // The ID 322 has to agree with the registration in SetUp, the Produce call in AddProbe and the
    // class ID checks in the tests.
    DECLARE_OBJECT_CLASS(CloneProbe, Ostra::Component, 322, false, false)
public:
    CloneProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    // The base class wakes first, then one entry with the name and the numeric mode is added, for
    // example "probe Child 4". A component's name here is that of its game object.
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Super::AwakeFromLoad(mode);
        AwakeLog().push_back(std::string("probe ") + GetName() + " " + std::to_string(mode));
    }
    // One template describes the fields for every transfer direction, so reading and writing keep
    // the same order. A field left out here would arrive in a clone with its default value.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Payload, "m_Payload");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Other, "m_Other");
    }

    int32_t m_Value = 0;
    std::vector<int32_t> m_Payload;
    // Held by instance ID, so a clone can either point at the copied counterpart or keep the
    // source's target; the reference test uses both outcomes.
    PPtr<Object> m_Target;
    PPtr<Object> m_Other;
};

// An object that is neither a game object nor a component, referencing itself.
class CloneSampleAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(CloneSampleAsset, NamedObject, 323, false, false)
public:
    CloneSampleAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Self, "m_Self");
    }
    int32_t m_Value = 0;
    // Set to the asset's own ID in the test, which makes it the smallest possible case of a
    // reference that has to follow the copy.
    PPtr<Object> m_Self;
};
} // namespace

// The unnamed namespace is closed before these macros and reopened after them, so that they expand
// at global scope. The two classes are still found there, because names in an unnamed namespace
// are visible in the scope around it.
IMPLEMENT_OBJECT_SERIALIZE(CloneProbe)
IMPLEMENT_OBJECT_SERIALIZE(CloneSampleAsset)

namespace
{
void LogGameObjectAwake(GameObject* go)
{
    AwakeLog().push_back(std::string("gameobject ") + go->GetName());
}

// The hook receives no argument, so its entries carry no name: a test can count transform wake-ups
// and see where they fall, but not tell which transform woke. It returns null, so no scene is
// supplied.
OstraScene* LogTransformAwake()
{
    AwakeLog().push_back("transform");
    return nullptr;
}
// Only the last hook is filled in. The table is handed over by address, and its static storage
// keeps it valid until TearDown resets the pointer.
const TransformSceneFunctions kLoggingSceneFunctions = {nullptr, nullptr, nullptr, &LogTransformAwake};

// Sets the classes and message tables up for each test and tears them down again, so the suite
// leaves nothing behind for other suites sharing the process.
class CloneObjectTest : public ::testing::Test
{
protected:
    // The steps depend on their order: the object and message tables come first, then the class
    // registrations, then class initialization, then the message handlers. The logs are emptied
    // last, so nothing from an earlier test or from this setup is counted.
    void SetUp() override
    {
        Object::StaticInitialize();
        MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_RectTransform();
        RegisterInitializeClassCallback(310, &MessageRecorder::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(322, &CloneProbe::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(323, &CloneSampleAsset::RegisterClass, nullptr, nullptr, nullptr);
        // Runs after all registrations, so the three test classes are initialized together with
        // the built-in ones.
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        GameObject::RegisterAllMessagesHandler(310, &MessageRecorder::Receive, &MessageRecorder::CanHandle);
        GameObject::InitializeMessageHandlers();
        ReceivedMessages().clear();
        LogCapture::Messages().clear();
        RegisterLogToConsole(&LogCapture::Receive);
        AwakeLog().clear();
    }
    // The hooks come off before any object is destroyed, so destruction cannot write to the logs
    // through them. Objects go before the class tables, since destroying them still needs their
    // class data.
    void TearDown() override
    {
        GameObject::RegisterSetGONameCallback(nullptr);
        SetTransformSceneFunctions(nullptr);
        UnregisterLogToConsole(&LogCapture::Receive);
        // Walks backwards, so children go before parents and a game object goes after its
        // components. Testing before decrementing lets the unsigned index handle an empty vector.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(m_Objects[i]);
        m_Objects.clear();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        MessageIdentifier::StaticDestroy();
    }

    // A game object with a transform and a message recorder, optionally under parent.
    Transform* Make(const char* name, Transform* parent = nullptr, bool rect = false)
    {
        // Class IDs choose what is produced: 1 for the game object, 224 or 4 for the transform,
        // 310 for the recorder.
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(rect ? 224 : 4, 0, kMemBaseObject, kCreateObjectDefault));
        Ostra::Component* recorder =
            static_cast<Ostra::Component*>(Object::Produce(310, 0, kMemBaseObject, kCreateObjectDefault));
        // The transform is attached first and the recorder second, which fixes their component
        // indices at 0 and 1. A probe added later lands at index 2, and the reference test relies
        // on that.
        GameObject::AddComponentInternal(*go, *t);
        GameObject::AddComponentInternal(*go, *recorder);
        t->Reset();
        t->AwakeFromLoad(1);
        if (parent != nullptr)
            t->SetParent(parent, Transform::kLocalValuesStay);
        // Teardown reads this backwards: transform, recorder, then game object.
        m_Objects.push_back(go);
        m_Objects.push_back(recorder);
        m_Objects.push_back(t);
        // Building the tree may itself send messages; dropping them here leaves a test with only
        // those its own actions cause.
        ReceivedMessages().clear();
        return t;
    }

    // Unlike the transform in Make, the probe gets no AwakeFromLoad call here, so a source probe
    // does not add entries that could be mistaken for those of a copy.
    CloneProbe* AddProbe(Transform& t, int value)
    {
        CloneProbe* probe = static_cast<CloneProbe*>(Object::Produce(322, 0, kMemBaseObject, kCreateObjectDefault));
        probe->m_Value = value;
        GameObject::AddComponentInternal(*t.GetGameObjectPtr(), *probe);
        m_Objects.push_back(probe);
        return probe;
    }

    // Hands a copied island to the fixture, parents before children, so teardown destroys it.
    void Track(Object* copy)
    {
        // Fatal assertions need a function that returns void, which is why the copy is checked
        // here and not handed back.
        ASSERT_NE(copy, nullptr);
        GameObject* go = copy->IsDerivedFrom(1) ? static_cast<GameObject*>(copy)
                                                : static_cast<Ostra::Component*>(copy)->GetGameObjectPtr();
        // Starts at the copy's own transform and not at the root of its hierarchy. A copy placed
        // under an existing parent would otherwise enter that parent a second time, and teardown
        // would destroy it twice.
        TrackTree(*static_cast<Transform*>(go->QueryComponentTransform()));
    }
    void TrackTree(Transform& t)
    {
        GameObject* go = t.GetGameObjectPtr();
        m_Objects.push_back(go);
        // Components are pushed from the last index to the first, so the backward teardown
        // destroys index 0, the transform, before the others, matching the order Make sets up.
        for (size_t i = go->GetComponentCount(); i-- > 0;)
            m_Objects.push_back(go->GetComponentPtrAtIndex(i));
        for (size_t i = 0; i < t.GetChildrenCount(); ++i)
            TrackTree(t.GetChild(i));
    }

    // Accepts a game object or one of its components. Anything else, such as the sample asset,
    // would make the second cast invalid.
    static Transform& TransformOf(Object* o)
    {
        GameObject* go = o->IsDerivedFrom(1) ? static_cast<GameObject*>(o) : static_cast<Ostra::Component*>(o)->GetGameObjectPtr();
        return *static_cast<Transform*>(go->QueryComponentTransform());
    }

    // The order is the reverse of destruction, and an object may appear only once.
    std::vector<Object*> m_Objects;
};

TEST_F(CloneObjectTest, CloneOfCloneAppendsSuffixAgainAndCopiesTheWholeTree)
{
    Transform* enemy = Make("Enemy");
    Transform* arm = Make("Arm", enemy);
    Make("Hand", arm);
    Make("Eye", enemy);
    // Set on a child and not on the root, so the later check shows that local values survive below
    // the top level through two generations of copies.
    arm->SetLocalPosition(Vector3f(1, 2, 3));
    // One flag sits on the root game object and one on a child's transform, so clearing is checked
    // on both kinds of object and at both depths.
    enemy->GetGameObjectPtr()->SetHideFlags(1);
    arm->SetHideFlags(1);

    Object* first = CloneObject(*enemy->GetGameObjectPtr());
    Track(first);
    EXPECT_STREQ(first->GetName(), "Enemy (Clone)");
    EXPECT_EQ(first->GetClassID(), 1);
    // The source is now itself a copy. The suffix is appended without looking for an existing one,
    // and only on the root: the children keep "Arm", "Eye" and "Hand".
    Object* second = CloneObject(*first);
    Track(second);
    EXPECT_STREQ(second->GetName(), "Enemy (Clone) (Clone)");
    EXPECT_STREQ(enemy->GetName(), "Enemy");

    Transform& copy = TransformOf(second);
    EXPECT_EQ(copy.GetParent(), nullptr);
    ASSERT_EQ(copy.GetChildrenCount(), 2u);
    EXPECT_STREQ(copy.GetChild(0).GetName(), "Arm");
    EXPECT_STREQ(copy.GetChild(1).GetName(), "Eye");
    ASSERT_EQ(copy.GetChild(0).GetChildrenCount(), 1u);
    EXPECT_STREQ(copy.GetChild(0).GetChild(0).GetName(), "Hand");
    EXPECT_EQ(copy.GetChild(0).GetLocalPosition(), Vector3f(1, 2, 3));
    // The clone must own a separate transform hierarchy; sharing the source's would let a change
    // to one tree disturb the other.
    EXPECT_NE(copy.GetHierarchyInternal(), enemy->GetHierarchyInternal());
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(copy));
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*enemy));
    // Every copied object drops the source's hide flags; each game object keeps its components.
    EXPECT_EQ(TransformOf(first).GetGameObjectPtr()->GetHideFlags(), 0);
    EXPECT_EQ(TransformOf(first).GetChild(0).GetHideFlags(), 0);
    EXPECT_EQ(copy.GetChild(0).GetGameObjectPtr()->GetComponentCount(), 2u);
    EXPECT_TRUE(LogCapture::Messages().empty());
}

TEST_F(CloneObjectTest, ReferencesIntoTheIslandFollowTheCopyOthersStay)
{
    Transform* enemy = Make("Enemy");
    Transform* weapon = Make("Weapon", enemy);
    Transform* outsider = Make("Outsider");
    CloneProbe* probe = AddProbe(*enemy, 7);
    CloneProbe* weaponProbe = AddProbe(*weapon, 8);
    // The two probes point at each other, so whichever is copied first refers to an object whose
    // copy is filled in later. The other two references cover a game object inside the island and
    // a transform outside it.
    probe->m_Target = PPtr<Object>(weaponProbe->GetInstanceID());
    probe->m_Other = PPtr<Object>(outsider->GetInstanceID());
    weaponProbe->m_Target = PPtr<Object>(probe->GetInstanceID());
    weaponProbe->m_Other = PPtr<Object>(weapon->GetGameObjectInstanceID());
    for (int i = 0; i < 100; ++i) // spans several 256-byte blocks
        probe->m_Payload.push_back(i * 3);

    // Cloning a component copies its whole game object and returns the copied component.
    Object* result = CloneObject(*probe);
    Track(result);
    ASSERT_EQ(result->GetClassID(), 322);
    CloneProbe* copy = static_cast<CloneProbe*>(result);
    EXPECT_NE(copy, probe);
    EXPECT_STREQ(copy->GetName(), "Enemy (Clone)");
    EXPECT_EQ(copy->m_Value, 7);
    EXPECT_EQ(copy->m_Payload, probe->m_Payload);

    Transform& root = TransformOf(copy);
    ASSERT_EQ(root.GetChildrenCount(), 1u);
    Transform& weaponCopy = root.GetChild(0);
    // Index 2 follows the transform and the recorder; the class ID check below confirms that the
    // component order was kept.
    CloneProbe* weaponProbeCopy = static_cast<CloneProbe*>(weaponCopy.GetGameObjectPtr()->GetComponentPtrAtIndex(2));
    ASSERT_EQ(weaponProbeCopy->GetClassID(), 322);
    EXPECT_EQ(copy->GetGameObjectPtr(), root.GetGameObjectPtr());
    EXPECT_EQ(weaponProbeCopy->GetGameObjectPtr(), weaponCopy.GetGameObjectPtr());
    EXPECT_EQ(copy->m_Target.GetInstanceID(), weaponProbeCopy->GetInstanceID());
    EXPECT_EQ(weaponProbeCopy->m_Target.GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(weaponProbeCopy->m_Other.GetInstanceID(), weaponCopy.GetGameObjectInstanceID());
    // The outsider was not copied, so there is no new ID to switch to and the original one has to
    // remain.
    EXPECT_EQ(copy->m_Other.GetInstanceID(), outsider->GetInstanceID());
    // The source is untouched.
    EXPECT_EQ(probe->m_Target.GetInstanceID(), weaponProbe->GetInstanceID());
}

TEST_F(CloneObjectTest, CopiesAwakeOnlyWhenAskedAndInQueueOrder)
{
    Transform* enemy = Make("Enemy");
    Transform* child = Make("Child", enemy);
    CloneProbe* enemyProbe = AddProbe(*enemy, 1);
    CloneProbe* childProbe = AddProbe(*child, 2);
    // Installed before the copy is made, so the empty-log check below also proves that no
    // transform woke early.
    SetTransformSceneFunctions(&kLoggingSceneFunctions);

    CloneRemapTable remap;
    // This overload fills the remap table and leaves waking to the caller, which lets the test
    // look at the state between the two steps.
    Object* copy = InstantiateObject(*enemy->GetGameObjectPtr(), nullptr, Vector3f(0, 0, 0), Quaternionf::identity(), remap);
    Track(copy);
    EXPECT_TRUE(AwakeLog().empty());
    // Per node: game object, transform, recorder, probe.
    EXPECT_EQ(remap.size(), 8u);
    // Game objects get their logger only now, so the empty-log check above speaks for transforms
    // and probes, not for them.
    GameObject::RegisterSetGONameCallback(&LogGameObjectAwake);
    AwakeAndActivateClonedObjects(remap);
    // Game objects, then transforms, then the other components; within a class group the
    // order of the sources' instance IDs.
    const bool enemyGameObjectFirst = enemy->GetGameObjectInstanceID() < child->GetGameObjectInstanceID();
    // The expected order is worked out from the actual IDs, so the test does not depend on whether
    // new instance IDs count up or down.
    const bool enemyProbeFirst = enemyProbe->GetInstanceID() < childProbe->GetInstanceID();
    const std::string enemyGO = "gameobject Enemy (Clone)", childGO = "gameobject Child";
    const std::string enemyAwake = "probe Enemy (Clone) 4", childAwake = "probe Child 4";
    const std::vector<std::string> expected = {enemyGameObjectFirst ? enemyGO : childGO,
                                               enemyGameObjectFirst ? childGO : enemyGO,
                                               "transform",
                                               "transform",
                                               enemyProbeFirst ? enemyAwake : childAwake,
                                               enemyProbeFirst ? childAwake : enemyAwake};
    // Comparing whole vectors also catches a missing or repeated wake-up. The recorders wake
    // without an entry, which is why eight copied objects give six lines.
    EXPECT_EQ(AwakeLog(), expected);
}

TEST_F(CloneObjectTest, PlacementUnderAParent)
{
    struct Case
    {
        const char* name;
        int entry; // 0 InstantiateObject with parent, 1 CloneObject keeping world pose, 2 keeping local pose
    };
    const Case cases[] = {{"instantiate", 0}, {"clone world stays", 1}, {"clone local stays", 2}};
    // Every round builds its own parent and source, while those of earlier rounds stay alive until
    // teardown.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* parent = Make("Parent");
        Make("Existing", parent);
        // Moving the parent away from the origin is what separates the two clone modes: with the
        // parent at x = 0 they would give the same result.
        parent->SetPosition(Vector3f(10, 0, 0));
        Transform* enemy = Make("Enemy");
        Make("Part", enemy);
        enemy->SetPosition(Vector3f(0, 5, 0));
        // Drops whatever the positioning above sent, and messages of the previous round, whose
        // parent has the same name.
        ReceivedMessages().clear();

        const Vector3f position(1, 2, 3);
        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f);
        Object* copy = c.entry == 0 ? InstantiateObject(*enemy->GetGameObjectPtr(), *parent, position, rotation)
                                    : CloneObject(*enemy->GetGameObjectPtr(), *parent, c.entry == 1);
        Track(copy);
        Transform& t = TransformOf(copy);
        EXPECT_EQ(t.GetParent(), parent);
        ASSERT_EQ(parent->GetChildrenCount(), 2u);
        EXPECT_EQ(&parent->GetChild(1), &t);
        EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*parent));
        // The count includes the node itself: Parent, Existing, the copied Enemy and the copied
        // Part make 4.
        EXPECT_EQ(parent->GetHierarchyInternal()->deepChildCount[0], 4u);
        // The source sits at (0, 5, 0) without a parent, so its local and world positions are
        // equal. Keeping the world pose gives (0, 5, 0) again; keeping the local pose adds the
        // parent's 10 and gives (10, 5, 0). InstantiateObject takes its position in world space,
        // so (1, 2, 3) is expected unchanged.
        const Vector3f expectedPosition = c.entry == 0 ? position : c.entry == 1 ? Vector3f(0, 5, 0) : Vector3f(10, 5, 0);
        EXPECT_NEAR(t.GetPosition().x, expectedPosition.x, 1e-4f);
        EXPECT_NEAR(t.GetPosition().y, expectedPosition.y, 1e-4f);
        EXPECT_NEAR(t.GetPosition().z, expectedPosition.z, 1e-4f);
        if (c.entry == 0)
        {
            // For unit quaternions a dot product of 1 means the same rotation with the same sign.
            EXPECT_NEAR(Dot(t.GetRotation(), rotation), 1.0f, 1e-4f);
        }
        size_t childrenChanged = 0;
        for (const ReceivedMessage& m : ReceivedMessages())
            if (m.object == "Parent" && m.message == "OnTransformChildrenChanged")
                ++childrenChanged;
        // Exactly one notification: attaching the copied root counts once, and neither its child
        // nor an intermediate step may add another.
        EXPECT_EQ(childrenChanged, 1u);
    }
}

TEST_F(CloneObjectTest, RectTransformFieldsComeThroughSerialization)
{
    Transform* panel = Make("Panel", nullptr, true);
    Make("Label", panel, true);
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(panel);
    // These values are exact in binary floating point, so the checks below can compare for
    // equality.
    rect->SetAnchorMin(Vector2f(0.25f, 0.5f));
    rect->SetSizeDelta(Vector2f(120, 40));
    Object* copy = InstantiateObject(*panel->GetGameObjectPtr(), Vector3f(7, 8, 0), Quaternionf::identity());
    Track(copy);
    Transform& t = TransformOf(copy);
    // Must hold before the cast below: a plain transform, class 4, has no rect fields to read.
    ASSERT_EQ(t.GetClassID(), 224);
    UI::RectTransform& copiedRect = static_cast<UI::RectTransform&>(t);
    EXPECT_EQ(copiedRect.GetAnchorMin(), Vector2f(0.25f, 0.5f));
    EXPECT_EQ(copiedRect.GetSizeDelta(), Vector2f(120, 40));
    // The serialized copy leaves the rebuilt tree alone.
    EXPECT_EQ(t.GetParent(), nullptr);
    ASSERT_EQ(t.GetChildrenCount(), 1u);
    EXPECT_STREQ(t.GetChild(0).GetName(), "Label");
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(t));
    EXPECT_NEAR(t.GetPosition().x, 7.0f, 1e-4f);
    EXPECT_NEAR(t.GetPosition().y, 8.0f, 1e-4f);
}

TEST_F(CloneObjectTest, CloneUnderItsOwnDescendant)
{
    Transform* enemy = Make("Enemy");
    Transform* arm = Make("Arm", enemy);
    Make("Hand", arm);
    // The target parent is part of the tree being copied, so the source has to be captured before
    // the copy is attached. Otherwise the copy would contain itself.
    Object* copy = CloneObject(*enemy->GetGameObjectPtr(), *arm, false);
    Track(copy);
    Transform& t = TransformOf(copy);
    EXPECT_EQ(t.GetParent(), arm);
    EXPECT_EQ(t.GetChildrenCount(), 1u);
    // Three source nodes plus three copied ones; a copy that had picked up part of itself would
    // raise the count.
    EXPECT_EQ(enemy->GetHierarchyInternal()->deepChildCount[0], 6u);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(*enemy));
}

TEST_F(CloneObjectTest, LargeHierarchyUsesHeapScratchAndStaysConsistent)
{
    // 600 nodes: the scratch arrays outgrow the stack.
    Transform* root = Make("Root");
    std::vector<Transform*> nodes(1, root);
    // Builds a tree with up to three children per node: nodes 1 to 3 hang under node 0, nodes 4 to
    // 6 under node 1, and node 599 under node 199.
    for (int i = 1; i < 600; ++i)
        nodes.push_back(Make("Node", nodes[(size_t)(i - 1) / 3]));
    Object* copy = InstantiateObject(*root->GetGameObjectPtr(), Vector3f(4, 0, 0), Quaternionf::identity());
    Track(copy);
    Transform& t = TransformOf(copy);
    EXPECT_EQ(t.CountNodesDeep(), 600u);
    // Capacity equals the node count, so the new hierarchy is sized for the whole tree with no
    // spare room.
    EXPECT_EQ(t.GetHierarchyCapacity(), 600u);
    EXPECT_TRUE(HierarchyAgreesWithObjectGraph(t));
    EXPECT_NEAR(t.GetPosition().x, 4.0f, 1e-5f);
}

TEST_F(CloneObjectTest, ObjectOutsideAGameObjectIsCopiedAlone)
{
    CloneSampleAsset* asset = static_cast<CloneSampleAsset*>(Object::Produce(323, 0, kMemBaseObject, kCreateObjectDefault));
    // Registered directly, because Track expects a game object or a component.
    m_Objects.push_back(asset);
    asset->SetName("Settings");
    asset->m_Value = 42;
    asset->m_Self = PPtr<Object>(asset->GetInstanceID());
    asset->SetHideFlags(4);

    Object* result = CloneObject(*asset);
    ASSERT_NE(result, nullptr);
    m_Objects.push_back(result);
    ASSERT_EQ(result->GetClassID(), 323);
    CloneSampleAsset* copy = static_cast<CloneSampleAsset*>(result);
    EXPECT_STREQ(copy->GetName(), "Settings (Clone)");
    EXPECT_EQ(copy->m_Value, 42);
    // A single object is an island of its own, so its self-reference must switch to the copy's ID.
    EXPECT_EQ(copy->m_Self.GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(copy->GetHideFlags(), 0);
    // No transform: placement is skipped, the copy is still returned.
    Object* placed = InstantiateObject(*asset, Vector3f(1, 1, 1), Quaternionf::identity());
    ASSERT_NE(placed, nullptr);
    m_Objects.push_back(placed);
    // The suffix appears once, since the source is the asset again and not the earlier copy.
    EXPECT_STREQ(placed->GetName(), "Settings (Clone)");
}

TEST(BlockMemoryCacheWriterTest, CompleteWritingKeepsOneBlockMoreThanFull)
{
    struct Case
    {
        size_t length;
        size_t blocks;
    };
    // The expected count is length / 256 + 1 in whole numbers: 255 gives 0 + 1 = 1, 256 gives 1 +
    // 1 = 2, and 1000 gives 3 + 1 = 4. An exact multiple therefore keeps an empty block at its
    // end.
    const Case cases[] = {{0, 1}, {1, 1}, {255, 1}, {256, 2}, {512, 3}, {1000, 4}};
    for (const Case& c : cases)
    {
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        unsigned char* begin = nullptr;
        unsigned char* end = nullptr;
        // Locking block 5 of an empty writer creates blocks 0 to 5, so every case starts with more
        // blocks than it needs and CompleteWriting has to trim.
        writer.LockCacheBlock(5, &begin, &end);
        EXPECT_EQ(end - begin, 256);
        EXPECT_EQ(writer.GetBlockCount(), 6u);
        writer.UnlockCacheBlock(5);
        EXPECT_TRUE(writer.CompleteWriting(c.length));
        EXPECT_EQ(writer.GetBlockCount(), c.blocks) << c.length;
        EXPECT_EQ(writer.GetFileLength(), c.length);
    }
}

TEST(BlockMemoryCacheWriterTest, BytesRoundTripAcrossBlocks)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    EXPECT_EQ(writer.GetPathName(), core::string("MemoryStream"));
    EXPECT_EQ(writer.GetCacheSize(), 256u);
    for (int pass = 0; pass < 2; ++pass) // the second pass reuses the blocks of the first
    {
        // The first pass writes 1200 bytes and the second 280, so the second also shows that the
        // length starts afresh and does not keep the earlier, larger value.
        const int count = pass == 0 ? 300 : 70;
        CachedWriter cache;
        cache.InitWrite(writer);
        for (int i = 0; i < count; ++i)
            cache.Write<int32_t>(i * 7 + pass);
        // Has to come before the reader is set up, which takes its limit from the final file
        // length.
        ASSERT_TRUE(cache.CompleteWriting());
        EXPECT_EQ(writer.GetLockCount(), 0);
        ASSERT_EQ(writer.GetFileLength(), (size_t)count * 4);

        // The last argument must equal the writer's block size, or offsets past the first block
        // would map to the wrong place.
        MemoryCacherReadBlocks blocks(writer.GetBlocks(), writer.GetFileLength(), 256);
        CachedReader reader;
        reader.InitRead(blocks, 0, writer.GetFileLength());
        for (int i = 0; i < count; ++i)
        {
            // No written value is negative, so a read that leaves the variable untouched fails the
            // comparison. Adding the pass number to each value likewise exposes bytes left over
            // from the first pass.
            int32_t value = -1;
            reader.Read(value);
            ASSERT_EQ(value, i * 7 + pass) << i;
        }
        EXPECT_EQ(reader.End(), (size_t)count * 4);
        EXPECT_FALSE(reader.IsOutOfBounds());
    }
}
} // namespace
