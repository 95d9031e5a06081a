/*
 * Checks the game-object utility functions on real objects: destruction at once, in batches and
 * delayed, hierarchy and tag lookups, broadcast messages, primitives and script components. A test
 * builds objects through the fixture's Make, calls the free functions, and reads the outcome back
 * through Object::IDToPointer, ClassesOf and the shared Events and Logged lists. Ids are taken
 * before destruction, because afterwards the pointers may dangle. Tests that check batch deletion
 * call CleanupBatchDelete before they look, then InitializeBatchDelete to bring the batch system
 * up again.
 */
#include "ObjectModel/GameObjectUtility/GameObjectUtilityTestSupport.h"

#include <algorithm>

#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"

namespace GameObjectUtilityTests
{
namespace
{
TEST_F(UtilityFixture, ImmediateDestructionRefusalsAreLoggedAndLeaveTheObject)
{
    GameObject& go = Make("Go", {224, 124, 65});
    Ostra::Component* rect = go.QueryComponentTransform();
    // The camera was not asked for: 124 requires it, so the three requested classes give four
    // components, which the count at the end relies on.
    Ostra::Component* camera = go.QueryComponentExactTypeImplementation(20);
    Object* bundle = Object::Produce(142, 0, kMemBaseObject, kCreateObjectDefault);
    struct Case
    {
        Object* object;
        bool force;
        bool disableImmediate;
        const char* expected;
    };
    // The camera appears twice because force lifts the dependency check: without it the flare
    // layer blocks removal, with it the call gets as far as the immediate-destruction switch. The
    // transform is refused even with force.
    const Case cases[] = {
        {rect, true, false,
         "Can't destroy RectTransform component of 'Go'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the RectTransform component is not allowed."},
        {camera, false, false, "Can't remove Camera because FlareLayer depends on it"},
        {camera, true, true,
         "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."},
        {&go, false, true,
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead."},
        {bundle, false, false,
         "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle."},
    };
    for (const Case& c : cases)
    {
        Logged().clear();
        const int id = c.object->GetInstanceID();
        // The switch is state outside the call, so it is set just before and reset right after.
        // Left on, it would carry over into the next row.
        SetDisableImmediateDestruction(c.disableImmediate);
        DestroyObjectHighLevel(c.object, c.force);
        SetDisableImmediateDestruction(false);
        // Comparing the whole list means a missing message and an extra one both fail the row.
        EXPECT_EQ(std::vector<std::string>{c.expected}, Logged());
        EXPECT_EQ(c.object, Object::IDToPointer(id));
    }
    EXPECT_EQ(4u, go.GetComponentCount());
    // The high-level path refuses bundles, as the last row shows, so the test deletes this one
    // through the lower-level call.
    DestroySingleObject(bundle);
}

TEST_F(UtilityFixture, DestroyingAComponentDeactivatesDetachesAndDeletesIt)
{
    GameObject& go = Make("Go", {124});
    Ostra::Component* camera = go.QueryComponentExactTypeImplementation(20);
    const int cameraID = camera->GetInstanceID();
    // Force is needed here because the flare layer still depends on the camera. The layer stays
    // behind, hence {4, 124} below.
    DestroyObjectHighLevel(camera, true);
    EXPECT_EQ(nullptr, Object::IDToPointer(cameraID));
    EXPECT_EQ((std::vector<int>{4, 124}), ClassesOf(go));
    EXPECT_TRUE(Logged().empty());

    GameObject& plain = Make("Plain", {65});
    Ostra::Component* box = plain.QueryComponentExactTypeImplementation(65);
    // Drops the events recorded while the object was built, so that the indices below count from
    // the destruction.
    Events().clear();
    DestroyObjectHighLevel(box);
    ASSERT_EQ(3u, Events().size());
    // The label is class name, '@' and game object name. It is still complete in the first two
    // events because the component is attached until both callbacks have run.
    EXPECT_EQ("BoxCollider@Plain:deactivate1", Events()[0]);
    EXPECT_EQ("BoxCollider@Plain:willDestroy", Events()[1]);
    EXPECT_NE(std::string::npos, Events()[2].find(":cleanup")); // detached by then: no game-object name
    EXPECT_EQ((std::vector<int>{4}), ClassesOf(plain));

    // A component that no game object holds is destroyed directly.
    Ostra::Component* loose = static_cast<Ostra::Component*>(Object::Produce(65, 0, kMemBaseObject, kCreateObjectDefault));
    const int looseID = loose->GetInstanceID();
    DestroyObjectHighLevel(loose);
    EXPECT_EQ(nullptr, Object::IDToPointer(looseID));
    // Null is accepted; the test passes as long as the call returns.
    DestroyObjectHighLevel(nullptr);
}

TEST_F(UtilityFixture, DestroyingA600ObjectHierarchyWritesThreeBatchesAndDeletesEverything)
{
    // 200 game objects with a transform and a mesh filter each: 600 objects, a chain of ten roots
    // of twenty children below a holder that survives.
    GameObject& holder = Make("Holder");
    GameObject& root = Make("Root", {4, 33});
    Parent(root, holder);
    std::vector<int> ids;
    std::vector<GameObject*> level(1, &root);
    for (int i = 1; i < 200; ++i)
    {
        GameObject& child = Make("Child", {4, 33});
        // Integer division hands out parents in groups of twenty: children 1 to 20 go to index 0
        // (root), 21 to 40 to index 1 and 181 to 199 to index 9. By then level holds root and
        // children 1 to 9, so the index stays in range.
        Parent(child, *level[(size_t)(i - 1) / 20]);
        if (i < 10)
            level.push_back(&child);
    }
    dynamic_array<Ostra::Component*> all;
    // Class 2 with the non-exact variant matches every component, so 200 objects with two
    // components each give 400.
    GetComponentsInChildrenImpl<false>(root, 2, all);
    ASSERT_EQ(400u, all.size());
    for (Ostra::Component* c : all)
    {
        ids.push_back(c->GetInstanceID());
        // Both components of an object report the same game object, so its id is stored twice.
        // That is harmless, as the list is only used for lookups.
        ids.push_back(c->GetGameObjectInstanceID());
    }
    // Each record is a 4-byte count, padding to pointer alignment, and 256 pointer slots (the last
    // record: 88 objects and 168 empty slots). The stream is fresh, so it starts aligned.
    ASSERT_EQ(0u, GetBatchDeleteStreamPosition());
    const uint32_t pointer = (uint32_t)sizeof(Object*);
    // The count is rounded up to a whole pointer. With 8-byte pointers that is (4 + 7) / 8 * 8 =
    // 8, plus 256 * 8 = 2048, so a record takes 2056 bytes.
    const uint32_t record = ((4 + pointer - 1) / pointer) * pointer + kMaxBatchDeleteSlots * pointer;
    DestroyObjectHighLevel(&root);
    // 600 objects split into 256 + 256 + 88. The last record is written at full size too, so the
    // position is 3 * 2056 = 6168 with 8-byte pointers.
    EXPECT_EQ(3 * record, GetBatchDeleteStreamPosition());
    // The root is unlinked from its surviving parent by the destroy call itself, before the
    // batches are flushed.
    EXPECT_EQ(0u, TransformOf(holder).GetChildrenCount());
    // A written record does not yet prove a deleted object, so the ids are looked up only after
    // this call.
    CleanupBatchDelete();
    for (int id : ids)
        ASSERT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ((std::vector<int>{4}), ClassesOf(holder));
    InitializeBatchDelete();
}

TEST_F(UtilityFixture, HierarchyDestructionPutsChildrenBeforeParentsAndComponentsBeforeTheirGameObject)
{
    GameObject& root = Make("Root", {4, 33});
    GameObject& child = Make("Kid", {4, 33});
    Parent(child, root);
    Events().clear();
    DestroyGameObjectHierarchy(root);
    CleanupBatchDelete();
    // The preparation walk (parent first) calls the components; the batch (children first) cleans up.
    std::vector<std::string> cleanups;
    for (const std::string& e : Events())
        if (e.find(":cleanup") != std::string::npos)
            cleanups.push_back(e);
    // Kid before Root shows that children go first. Each label still carries its game object's
    // name, so the component was cleaned up while its game object existed.
    EXPECT_EQ((std::vector<std::string>{"MeshFilter@Kid:cleanup", "MeshFilter@Root:cleanup"}), cleanups);
    InitializeBatchDelete();
}

TEST_F(UtilityFixture, DestroyingChildHierarchiesKeepsTheTransformAndUnloadDeletesAtOnce)
{
    GameObject& parent = Make("Parent");
    GameObject& keep = Make("Keep");
    Parent(keep, parent);
    for (int i = 0; i < 3; ++i)
        Parent(Make("Child", {4, 33}), keep);
    // The transform itself survives but loses both directions of its hierarchy: its three children
    // are destroyed and it is unlinked from its parent.
    DestroyTransformComponentAndChildHierarchy(TransformOf(keep));
    EXPECT_EQ(0u, TransformOf(keep).GetChildrenCount());
    EXPECT_EQ(nullptr, TransformOf(keep).GetParent());
    EXPECT_EQ(0u, TransformOf(parent).GetChildrenCount());
    EXPECT_EQ(1u, keep.GetComponentCount());

    GameObject& lone = Make("Lone", {65});
    const int id = lone.GetInstanceID();
    // No batch cleanup is needed before the lookup here, unlike in the hierarchy tests, because
    // this path deletes synchronously.
    UnloadGameObjectAndComponents(lone);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
}

TEST_F(UtilityFixture, DelayedDestructionRunsWhenTheManagerClears)
{
    DelayedCallManager* manager = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
    // The manager is built directly rather than through Object::Produce, so its instance id is
    // assigned by hand.
    Object::AllocateAndAssignInstanceID(manager);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    GameObject& go = Make("Later", {65});
    const int id = go.GetInstanceID();
    DestroyObjectDelayed(&go, 2.0f);
    EXPECT_EQ(&go, Object::IDToPointer(id));
    // Clearing runs the pending call instead of dropping it, so the object goes away although the
    // two seconds have not passed.
    manager->ClearAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // The slot is emptied before the manager is deleted; otherwise the context would keep a
    // pointer to freed memory.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    delete_object_internal(manager);
}

TEST_F(UtilityFixture, DelayedDestructionWithoutTheManagerIsRefused)
{
    // A managers file without the delayed call manager leaves the slot empty.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    GameObject& go = Make("Later", {65});
    const int id = go.GetInstanceID();
    DestroyObjectDelayed(&go, 2.0f);
    // The refusal must not fall back to immediate destruction, so the object is still there.
    EXPECT_EQ(&go, Object::IDToPointer(id));
    EXPECT_TRUE(LoggedContains("Destroying an object later needs the DelayedCallManager, which is not loaded."));
}

TEST_F(UtilityFixture, SceneQueriesWalkTheHierarchy)
{
    GameObject& a = Make("A", {4, 65});
    GameObject& b = Make("B", {4, 65});
    GameObject& c = Make("C", {4, 33});
    Parent(b, a);
    // The chain is now A, then B, then C. A and B hold a class 65 component and C does not, which
    // the ancestor and child searches below rely on.
    Parent(c, b);
    Object* asset = Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault);
    struct PathCase
    {
        Object* object;
        const char* path;
    };
    // A component resolves to the path of its game object, while an object outside any scene and
    // null both give an empty path.
    const PathCase paths[] = {{&c, "A/B/C"}, {&a, "A"}, {c.QueryComponentImplementation(33), "A/B/C"},
                              {asset, ""}, {nullptr, ""}};
    for (const PathCase& p : paths)
        EXPECT_EQ(p.path, GetSceneHierarchyPath(p.object));
    EXPECT_EQ("Scene hierarchy path \"A/B/C\"", GetSceneHierarchyPathDescriptive(&c));
    EXPECT_EQ("", GetSceneHierarchyPathDescriptive(asset));
    EXPECT_EQ("C (OstraEngine.GameObject)", OstraObjectToString(&c));
    EXPECT_EQ("C (OstraEngine.MeshFilter)", OstraObjectToString(c.QueryComponentImplementation(33)));
    EXPECT_EQ("null", OstraObjectToString(nullptr));
    EXPECT_EQ(&TransformOf(b), GetTransformFromComponentOrGameObject(b.QueryComponentImplementation(65)));
    EXPECT_EQ(nullptr, GetTransformFromComponentOrGameObject(asset));

    // 65 derives from 56, so the non-exact search matches it. C has no match and the walk goes up
    // to B, stopping there although A has one as well.
    EXPECT_EQ(b.QueryComponentImplementation(65), FindAncestorComponentImpl(c, 56));
    // The exact variant does not accept derived classes, and no object in the chain holds a
    // component that is precisely class 56.
    EXPECT_EQ(nullptr, FindAncestorComponentExactTypeImpl(c, 56));
    // The search starts at the given object itself, not at its parent.
    EXPECT_EQ(c.QueryComponentImplementation(33), FindAncestorComponentExactTypeImpl(c, 33));

    // With B switched off, the search without inactive objects finds A's collider alone, and the
    // one including them finds both.
    b.SetSelfActive(false);
    dynamic_array<Ostra::Component*> found;
    GetComponentsInChildren(a, false, 56, found);
    EXPECT_EQ(1u, found.size());
    found.clear();
    GetComponentsInChildren(a, true, 56, found);
    EXPECT_EQ(2u, found.size());
    // The same array is reused, so it is emptied to make each size the result of one query.
    found.clear();
    GetComponentsInChildrenImpl<true>(a, 56, found);
    EXPECT_EQ(0u, found.size());
    DestroySingleObject(asset);
}

TEST_F(UtilityFixture, MainCameraIsTheFirstEnabledCameraAmongMainCameraTaggedObjects)
{
    GameObject& untagged = Make("Untagged", {20});
    GameObject& off = Make("Off", {20});
    GameObject& on = Make("On", {20});
    off.SetTag(5);
    on.SetTag(5);
    // The camera component is disabled while its game object stays active, so the camera search
    // passes over it but the tag lookup below still returns the object.
    static_cast<Behaviour*>(off.QueryComponentImplementation(20))->SetEnabled(false);
    EXPECT_EQ(on.QueryComponentImplementation(20), FindMainCamera());
    EXPECT_EQ(&off, FindGameObjectWithTag(5));
    EXPECT_EQ(nullptr, FindGameObjectWithTag(7));
    on.SetTag(0);
    // The object still tagged 5 has a disabled camera and the other enabled cameras are untagged,
    // so there is no main camera.
    EXPECT_EQ(nullptr, FindMainCamera());
    EXPECT_TRUE(untagged.IsActive());
}

TEST_F(UtilityFixture, MessageToEveryoneReachesOnlyActiveGameObjects)
{
    struct Receiver
    {
        // A static function, since handlers are registered as plain function pointers. It notes
        // the name of the game object that was reached.
        static void Receive(Object* receiver, int, MessageData&)
        {
            Events().push_back(static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr()->GetName());
        }
    };
    // Registration has to come before InitializeMessageHandlers, which is run again so that the
    // new handler takes effect.
    GameObject::RegisterMessageHandler(65, kLayerChanged, &Receiver::Receive, 0);
    GameObject::InitializeMessageHandlers();
    Make("A", {65});
    Make("B", {65}).SetSelfActive(false);
    Make("C", {65});
    // Building the objects may have recorded events in the same list that Receive writes to.
    Events().clear();
    MessageData data;
    SendMessageToEveryone(kLayerChanged, data);
    // Sorting keeps the test independent of the order in which the objects are visited.
    std::sort(Events().begin(), Events().end());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Events());
}

TEST_F(UtilityFixture, PrimitivesGetTheirComponentsMeshAndSettings)
{
    struct Recorder
    {
        static std::vector<std::string>& Calls()
        {
            // A local class cannot have static data members, so the list lives in a function-local
            // static.
            static std::vector<std::string> calls;
            return calls;
        }
        static void Mesh(Ostra::Component&, const char* name) { Calls().push_back(std::string("mesh:") + name); }
        static void Height(Ostra::Component& c, float h)
        {
            // std::to_string prints a float with six decimals, so a height of 2 is recorded as
            // "CapsuleCollider:2.000000".
            Calls().push_back(std::string(Object::ClassIDToString(c.GetClassID())) + ":" + std::to_string(h));
        }
        static void Material(Ostra::Component& c) { Calls().push_back(std::string("material:") + Object::ClassIDToString(c.GetClassID())); }
    };
    // The table is handed over by address, and static storage keeps that address valid after the
    // test body ends.
    static const PrimitiveFunctions functions = {&Recorder::Mesh, &Recorder::Height, &Recorder::Material};
    SetPrimitiveFunctions(&functions);
    struct Case
    {
        int type;
        const char* name;
        std::vector<int> classes;
        std::vector<std::string> calls;
    };
    // The lists are compared in order: the mesh is set first, the height only for the two shapes
    // with a capsule collider, and the material last, on the renderer.
    const Case cases[] = {
        {0, "Sphere", {4, 33, 135, 23}, {"mesh:New-Sphere.fbx", "material:MeshRenderer"}},
        {1, "Capsule", {4, 33, 136, 23}, {"mesh:New-Capsule.fbx", "CapsuleCollider:2.000000", "material:MeshRenderer"}},
        {2, "Cylinder", {4, 33, 136, 23}, {"mesh:New-Cylinder.fbx", "CapsuleCollider:2.000000", "material:MeshRenderer"}},
        {3, "Cube", {4, 33, 65, 23}, {"mesh:Cube.fbx", "material:MeshRenderer"}},
        {4, "Plane", {4, 33, 64, 23}, {"mesh:New-Plane.fbx", "material:MeshRenderer"}},
        {5, "Quad", {4, 33, 64, 23}, {"mesh:Quad.fbx", "material:MeshRenderer"}},
    };
    for (const Case& c : cases)
    {
        Recorder::Calls().clear();
        GameObject* go = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, go);
        EXPECT_STREQ(c.name, go->GetName());
        EXPECT_TRUE(go->IsActive());
        EXPECT_EQ(c.classes, ClassesOf(*go));
        EXPECT_EQ(c.calls, Recorder::Calls());
    }
    // Valid types run from 0 to 5, so these two probe just past either end.
    EXPECT_EQ(nullptr, CreatePrimitive(6));
    EXPECT_EQ(nullptr, CreatePrimitive(-1));
    // The component names end with a null const char*. The transform is not named, yet the class
    // list below shows it is added first.
    GameObject& hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "BoxCollider", (const char*)nullptr);
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_EQ(1, hidden.GetHideFlags());
    EXPECT_EQ((std::vector<int>{4, 65}), ClassesOf(hidden));
}

// Script components through the fake scripting runtime.
class ScriptRulesTest : public UtilityFixture
{
protected:
    void SetUp() override
    {
        UtilityFixture::SetUp();
        SetComponentScriptingFunctions(&FakeScripting());
        native.name = "Rigidbody";
        native.nameSpace = "OstraEngine";
        // Class and script point at each other, because the tests add components by class and look
        // them up by script.
        helperScript.klass = &helper;
        helper.name = "Helper";
        helper.script = &helperScript;
        unique.name = "UniqueBase";
        player.name = "Player";
        player.base = &unique;
        // The rule sits on the base class and names that base, so it limits everything derived
        // from it, Player included.
        unique.disallowMultipleFrom = &unique;
        // The leading null checks that an empty requirement is skipped rather than stopping the
        // ones after it.
        player.required = {nullptr, &native, &helper};
        playerScript.klass = &player;
        playerScript.name = "Player";
        player.script = &playerScript;
        KnownScriptClasses() = {&player, &helper};
    }
    // As fixture members these outlive TearDown, which runs before the fixture is destroyed, so
    // components can refer to them until then.
    ScriptingClass native, helper, unique, player;
    MonoScript helperScript, playerScript;
};

TEST_F(ScriptRulesTest, ScriptRequirementsAddNativeAndScriptTypesAndOnceOnlyBasesRefuseASecond)
{
    GameObject& go = Make("Go");
    std::string error;
    Ostra::Component* added = AddComponent(go, "Player", &error);
    ASSERT_NE(nullptr, added) << error;
    // 54 and one 114 come from Player's requirements, and the other 114 is Player itself. The null
    // requirement adds nothing.
    EXPECT_EQ((std::vector<int>{4, 54, 114, 114}), ClassesOf(go));
    EXPECT_EQ(&player, static_cast<ScriptStandIn*>(added)->scriptClass);
    EXPECT_EQ("Player (Script)", GetComponentOrScriptName(*added));
    // Both scripts share one class id, so only the script argument tells them apart.
    EXPECT_EQ(added, GetComponentWithScript(go, kClassID_DavaVurudirov, &playerScript));
    EXPECT_EQ("Go (Player)", OstraObjectToString(added));

    EXPECT_EQ(nullptr, AddComponent(go, kClassID_DavaVurudirov, &player, &error));
    // The message names two classes: the one already present and the base that carries the rule.
    EXPECT_EQ("Can't add 'Player' to Go because a 'Player' is already added to the game object!\nA GameObject can only contain one 'UniqueBase' component.",
              error);

    // The helper script is needed by the player script; the rigidbody is a native requirement but
    // the fake runtime maps no native class to a managed one, so nothing depends on it.
    Ostra::Component* helperComponent = GetComponentWithScript(go, kClassID_DavaVurudirov, &helperScript);
    ASSERT_NE(nullptr, helperComponent);
    EXPECT_FALSE(CanRemoveComponent(*helperComponent, &error));
    EXPECT_EQ("Can't remove Helper (Script) because Player (Script) depends on it", error);
    EXPECT_TRUE(CanRemoveComponent(*go.QueryComponentExactTypeImplementation(54), &error));
}

TEST_F(ScriptRulesTest, RefusedScriptTypesAndDoubleDestructionAreReported)
{
    GameObject& go = Make("Go");
    struct Case
    {
        int scriptType;
        const char* expected;
    };
    const Case cases[] = {
        {-3, "Can't add script behaviour Player. The scripts file name does not match the name of the class defined in the script!"},
        {-1, "Script Player has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {-4, "Can't add script behaviour Player. The script class can't be abstract!"},
        {-5, "Can't add script behaviour Player. The script can't be an interface!"},
        {-6, "Can't add script behaviour Player. Generic DavaVurudirovs are not supported!"},
        {2, "Can't add script behaviour Player. The script needs to derive from DavaVurudirov!"},
    };
    for (const Case& c : cases)
    {
        playerScript.scriptType = c.scriptType;
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, kClassID_DavaVurudirov, &player, &error));
        EXPECT_EQ(c.expected, error);
    }
    // Six refused attempts leave just the transform, so a refusal also adds none of the classes
    // Player requires.
    EXPECT_EQ(1u, go.GetComponentCount());

    playerScript.scriptType = 0;
    // Without requirements, the next call adds the script alone.
    player.required.clear();
    ScriptStandIn* script = static_cast<ScriptStandIn*>(AddComponent(go, kClassID_DavaVurudirov, &player, nullptr));
    ASSERT_NE(nullptr, script);
    // Imitates a script that asks for its own destruction from a callback while it is already
    // being destroyed.
    script->beingDestroyed = true;
    DestroyObjectHighLevel(script);
    EXPECT_TRUE(LoggedContains("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."));
    // The refused call left the script alive, so its flag can be put back and it does not stay
    // marked.
    script->beingDestroyed = false;

    Object* scriptable = CreateScriptableObjectUnchecked(kClassID_DavaVurudirov, &helperScript, nullptr);
    ASSERT_NE(nullptr, scriptable);
    // No class is passed in; it is taken from the script's klass link.
    EXPECT_EQ(&helper, static_cast<ScriptStandIn*>(scriptable)->scriptClass);
    std::string error;
    // 25 is a class that cannot be instantiated, so the call returns null and explains itself
    // through the error string.
    EXPECT_EQ(nullptr, CreateScriptableObjectUnchecked(25, &helperScript, &error));
    EXPECT_EQ("Can't add component because the component 'Renderer' can't be produced.", error);

    // Despite the name, the call returns -1 here, and the exception shows up as text in the log.
    EXPECT_EQ(-1, ExtractTagThrowing(nullptr));
    EXPECT_TRUE(LoggedContains("NullReferenceException: Tag: tag name is null."));
}
} // namespace
} // namespace GameObjectUtilityTests
