/*
 * Exercises game objects and their components in memory: layers and tags, attaching and removing,
 * activation, repair of damaged component lists and the references reported to the unused asset
 * collector. Fake components write what happens to them into the shared Events() list, and errors
 * end up in LoggedErrors(). Most tests build a small object, clear those logs, make one call and
 * compare the whole log, so both the order and the absence of entries count. Setup steps log as
 * well, which is why the clearing has to come right before the call under test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ObjectModel/GameObjects/GameObjectTestSupport.h"

using namespace GameObjectTests;

namespace GameObjectTestsSupport
{
typedef std::vector<std::string> Strings;

// CountLogged also matches part of a message, as the repair test for components shows, so this
// text need not be the whole logged line.
const char kLayerRangeMessage[] =
    "A game object can only be in one layer. The layer needs to be in the range [0...31]";

class GameObjectTest : public GameObjectFixture
{
protected:
    // A game object with a transform and a renderer, both recorded.
    GameObject* MakeNode(const char* name, FakeTransform*& transform, bool active = true)
    {
        // Starts inactive even when an active node is wanted, so both components are in the list
        // before one activation pass awakes them together. The transform takes index 0 and the
        // renderer index 1, and several tests rely on that order.
        GameObject* gameObject = NewGameObject(name, false);
        transform = NewComponent<FakeTransform>((std::string(name) + ".t").c_str());
        gameObject->AddComponentInternal(transform);
        gameObject->AddComponentInternal(NewComponent<FakeRenderer>((std::string(name) + ".r").c_str()));
        if (active)
            gameObject->Activate();
        return gameObject;
    }
    static size_t ListLength(const GameObjectListNode& head)
    {
        // The list is circular and the head is not an element. An empty list has a head that
        // points to itself, so the loop ends at once with 0.
        size_t n = 0;
        for (const GameObjectListNode* node = head.next; node != &head; node = node->next)
            ++n;
        return n;
    }
};
} // namespace
using namespace GameObjectTestsSupport;

TEST_F(GameObjectTest, LayerRangeAndLayerMessages)
{
    GameObject* gameObject = NewGameObject("go");
    gameObject->AddComponentInternal(NewComponent<FakeRenderer>("r"));
    struct Case
    {
        uint32_t layer;
        uint32_t expectedLayer;
        bool logs;
    };
    // The cases share one object, so their order matters. A refused value keeps the layer before
    // it: 32 leaves the 31 of the first case, and 0xFFFFFFFF leaves the 0 of the third.
    const Case cases[] = {{31, 31, false}, {32, 31, true}, {0, 0, false}, {0xFFFFFFFFu, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        Events().clear();
        LoggedErrors().clear();
        gameObject->SetLayer(c.layer);
        EXPECT_EQ(c.expectedLayer, gameObject->GetLayer());
        EXPECT_EQ(c.logs ? 1u : 0u, CountLogged(kLayerRangeMessage));
        // A refused layer must also stay silent towards the components, so the expected event list
        // is empty exactly when an error is logged.
        EXPECT_EQ(c.logs ? Strings{} : Strings{"r:msg:OnLayersChanged"}, Events());
    }

    // A tag change tells the components too and moves the object to the tagged list.
    Events().clear();
    // Any nonzero tag would do here. The object must leave the active list as it enters the tagged
    // one, so it is never counted in both, and tag 0 takes it back.
    gameObject->SetTag(3);
    EXPECT_EQ(Strings{"r:msg:OnLayersChanged"}, Events());
    EXPECT_EQ(1u, ListLength(GetGameObjectManager()->taggedNodes));
    EXPECT_EQ(0u, ListLength(GetGameObjectManager()->activeNodes));
    gameObject->SetTag(0);
    EXPECT_EQ(0u, ListLength(GetGameObjectManager()->taggedNodes));
    EXPECT_EQ(1u, ListLength(GetGameObjectManager()->activeNodes));
    gameObject->Deactivate();
    EXPECT_EQ(0u, ListLength(GetGameObjectManager()->activeNodes));
}

TEST_F(GameObjectTest, AddingAndRemovingComponents)
{
    GameObject* inactive = NewGameObject("off", false);
    GameObject* active = NewGameObject("on");
    // Set before anything is attached, because adding a component copies the flags of its game
    // object. That is where the 5 read from b comes from.
    active->SetHideFlags(5);
    Probe* a = NewComponent<Probe>("a");
    Probe* b = NewComponent<Probe>("b");
    FakeRenderer* watcher = NewComponent<FakeRenderer>("w");
    // Only b's bit may show up in the mask of the active object. a has a bit too, but it goes to
    // the other object.
    a->supported = kTransformChangedSupported;
    b->supported = kHasOnWillRenderObject;
    Events().clear();
    inactive->AddComponentInternal(a);
    active->AddComponentInternal(watcher);
    active->AddComponentInternal(b);
    // The digit is 0 for a component added to an inactive object and 8 for one added to an active
    // object.
    EXPECT_EQ((Strings{"a:awake0", "w:awake8", "b:awake8"}), Events());
    EXPECT_EQ(active, b->GetGameObject());
    EXPECT_EQ(5, b->GetHideFlags());
    EXPECT_EQ(kHasOnWillRenderObject, active->GetSupportedMessages());
    // The watcher was attached before b, so it hears of the new mask when b arrives.
    EXPECT_EQ(kHasOnWillRenderObject, watcher->lastSupportedChange);

    // The plain form attaches only.
    Probe* c = NewComponent<Probe>("c");
    c->supported = kHasOnAnimatorIK;
    Events().clear();
    // Skips the awake call and the copying of hide flags, so c keeps 0 although the object has 5.
    // The list now reads w, b, c.
    GameObject::AddComponentInternal(*active, *c);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(0, c->GetHideFlags());
    EXPECT_EQ(kHasOnWillRenderObject | kHasOnAnimatorIK, active->GetSupportedMessagesRecalculate());

    EXPECT_EQ(1, active->GetComponentIndex(b));
    EXPECT_EQ(-1, active->GetComponentIndex(a));
    // Both b and c have class 33, and the search returns the earlier one. Class 2 is matched as a
    // base class, so it finds the watcher first and counts all three entries.
    EXPECT_EQ(b, active->QueryComponentExactTypeImplementation(33));
    EXPECT_EQ(watcher, active->QueryComponentImplementation(2));
    EXPECT_EQ(3, active->CountDerivedComponents(2));
    EXPECT_EQ(nullptr, active->QueryComponentTransform());

    // Static, so that the lambda can fill it without a capture. The message is copied because the
    // test looks at it after the call has returned.
    static MessageData copy;
    watcher->onMessage = [](Probe&, MessageData& data) { copy = data; };
    Events().clear();
    active->RemoveComponentAtIndex(1);
    // The message goes to the components that remain, after the removal, and carries a pointer to
    // the removed one.
    EXPECT_EQ(Strings{"w:msg:OnDidRemoveComponent"}, Events());
    EXPECT_EQ(2, copy.type);
    EXPECT_EQ((void*)b, copy.GetPointer());
    EXPECT_EQ(nullptr, b->GetGameObject());
    // The mask is rebuilt from the remaining components. b's bit goes, and the bit of c, which was
    // attached by the plain form, is in.
    EXPECT_EQ(kHasOnAnimatorIK, active->GetSupportedMessages());
    active->RemoveComponentAtIndex(17); // out of range: nothing

    // Removal by reference clears the back pointer just as removal by index does. Only the watcher
    // is left in the list.
    active->RemoveComponentFromGameObjectInternal(*c);
    EXPECT_EQ(nullptr, c->GetGameObject());
    EXPECT_EQ(1u, active->GetComponentCount());

    // Being destroyed stops supported-message updates and tells every component.
    Events().clear();
    active->WillDestroyGameObject();
    EXPECT_EQ(Strings{"w:willDestroy"}, Events());
    active->AddComponentInternal(c);
    // c supports kHasOnAnimatorIK, yet the mask stays 0, because an object that is being destroyed
    // no longer updates it.
    EXPECT_EQ(0, active->GetSupportedMessages());
}

TEST_F(GameObjectTest, ActivationWalksChildrenBeforeOwnComponents)
{
    FakeTransform *parentT, *childT;
    GameObject* parent = MakeNode("p", parentT, false);
    GameObject* child = MakeNode("c", childT, false);
    // The link has to exist before the first activation, since a child's active state depends on
    // its parents.
    Parent(*childT, *parentT);

    Events().clear();
    child->Activate();
    // The child's own flag is set, but its parent is inactive. The child therefore does not count
    // as active and no component is awoken yet.
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(Events().empty());

    parent->Activate();
    EXPECT_TRUE(child->IsActive());
    // Awoken by class group (transforms before other components), children first in each group.
    EXPECT_EQ((Strings{"c.t:awake8", "p.t:awake8", "c.r:awake8", "p.r:awake8"}), Events());
    EXPECT_TRUE(child->IsActiveIgnoreImplicitPrefab());

    Events().clear();
    // The argument reaches each component as the digit in its event. Unlike awaking, this pass
    // finishes one object before the next: both components of the child, then both of the parent.
    parent->Deactivate(3);
    EXPECT_FALSE(child->IsActive());
    // Deactivating the parent leaves the child's own flag alone, so activating the parent again
    // would bring the child back.
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActiveIgnoreImplicitPrefab());
    EXPECT_EQ((Strings{"c.t:deactivate3", "c.r:deactivate3", "p.t:deactivate3", "p.r:deactivate3"}), Events());

    // Marking alone does not run the pass; the deprecated form does.
    parent->MarkActiveRecursively(true);
    EXPECT_FALSE(parent->IsActive());
    // Unlike Deactivate, this form clears the flag of the child itself and not just its effective
    // state.
    parent->SetActiveRecursivelyDeprecated(false);
    EXPECT_FALSE(child->IsSelfActive());
}

TEST_F(GameObjectTest, PersistentObjectsAreNeverActive)
{
    FakeTransform *assetT, *childT;
    GameObject* asset = MakeNode("asset", assetT, false);
    GameObject* child = MakeNode("child", childT, false);
    Parent(*childT, *assetT);
    // Only the root is marked persistent. The child is held inactive through its parent.
    asset->SetIsPersistent(true);
    Events().clear();
    asset->Activate();
    child->Activate();
    // Activate still records the flag on a persistent object, but IsActive stays false and nothing
    // is awoken. The variant that ignores prefabs goes by the flags alone and therefore reports
    // the child as active.
    EXPECT_TRUE(asset->IsSelfActive());
    EXPECT_FALSE(asset->IsActive());
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(child->IsActiveIgnoreImplicitPrefab());
}

TEST_F(GameObjectTest, ReentrantActivationAndDestroyedObjectsAreRefused)
{
    FakeTransform* transform;
    GameObject* gameObject = MakeNode("go", transform);
    // Calls back into the object while its own deactivation is still running. The nested call must
    // be refused with one error, and the outer one must finish and clear its activating state.
    transform->onDeactivate = [](Probe& self) { self.GetGameObject()->Activate(); };
    LoggedErrors().clear();
    gameObject->Deactivate();
    EXPECT_EQ(1u, CountLogged("GameObject is already being activated or deactivated."));
    EXPECT_FALSE(gameObject->IsActivating());

    // Without this the callback would run again on a later deactivation of the object and log more
    // errors.
    transform->onDeactivate = nullptr;
    GameObject* dying = NewGameObject("dying", false);
    dying->WillDestroyGameObject();
    dying->Activate();
    EXPECT_EQ(1u, CountLogged("GameObjects can not be made active when they are being destroyed."));
    // The refusal comes before the flag is touched, so the object does not even become
    // self-active.
    EXPECT_FALSE(dying->IsSelfActive());
}

TEST_F(GameObjectTest, ComponentDestroyedByAnEarlierAwakeIsNotAwoken)
{
    FakeTransform* transform;
    GameObject* gameObject = MakeNode("go", transform, false);
    // The transform is awoken first and destroys the renderer, which the same pass was still going
    // to awake. The pass must notice this and not call into the deleted component.
    transform->onAwake = [](Probe& self) {
        // The count of 2 makes the removal happen once: afterwards a single component is left and
        // index 1 no longer exists.
        if (self.GetGameObject() != nullptr && self.GetGameObject()->GetComponentCount() == 2)
        {
            // The pointer is fetched before the removal, since the entry is gone afterwards. The
            // component leaves the list before it is destroyed, so the list does not keep a
            // dangling pointer.
            Ostra::Component* victim = self.GetGameObject()->GetComponentPtrAtIndex(1);
            self.GetGameObject()->RemoveComponentAtIndex(1);
            DestroySingleObject(victim);
        }
    };
    Events().clear();
    gameObject->Activate();
    EXPECT_EQ(Strings{"go.t:awake8"}, Events());
}

TEST_F(GameObjectTest, SwapReenablesEnabledBehaviours)
{
    static Strings calls;
    calls.clear();
    // Handed over by address, so the table has to outlive the call and is static. The setter
    // records each change, which shows who was switched and in what order.
    static const GameObjectBehaviourFunctions functions = {
        [](Ostra::Component& c) { return static_cast<FakeBehaviour&>(c).enabled; },
        [](Ostra::Component& c, bool on) {
            static_cast<FakeBehaviour&>(c).enabled = on;
            calls.push_back(static_cast<FakeBehaviour&>(c).label + (on ? ":on" : ":off"));
        }};
    SetGameObjectBehaviourFunctions(&functions);
    GameObject* gameObject = NewGameObject("go");
    FakeScript* enabled = NewComponent<FakeScript>("enabled");
    FakeScript* disabled = NewComponent<FakeScript>("disabled");
    disabled->enabled = false;
    Probe* plain = NewComponent<Probe>("plain");
    gameObject->AddComponentInternal(enabled);
    gameObject->AddComponentInternal(disabled);
    gameObject->AddComponentInternal(plain);
    // The list goes from enabled, disabled, plain to plain, disabled, enabled. Only the enabled
    // behaviour is switched off and on again.
    gameObject->SwapComponents(0, 2);
    EXPECT_EQ(plain, gameObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(enabled, gameObject->GetComponentPtrAtIndex(2));
    EXPECT_EQ((Strings{"enabled:off", "enabled:on"}), calls);
    calls.clear();
    // Swaps the disabled behaviour with the enabled one. The disabled one must not appear in the
    // calls, since switching it on would change its state.
    gameObject->SwapComponents(1, 2);
    EXPECT_EQ((Strings{"enabled:off", "enabled:on"}), calls);
}

TEST_F(GameObjectTest, ConflictingComponentsFollowListOrder)
{
    // The list of class IDs ends with -1. A class without conflicts gets a null pointer instead of
    // a list.
    static const int conflicts[] = {25, 4, -1};
    SetFindConflictingClassesFunction([](int classID) -> const int* { return classID == 33 ? conflicts : nullptr; });
    GameObject* gameObject = NewGameObject("go");
    Probe* filter = NewComponent<Probe>("f");
    FakeMeshRenderer* renderer = NewComponent<FakeMeshRenderer>("m");
    FakeRectTransform* transform = NewComponent<FakeRectTransform>("t");
    gameObject->AddComponentInternal(filter);
    EXPECT_EQ(nullptr, gameObject->FindConflictingComponentPtr(33));
    gameObject->AddComponentInternal(renderer);
    gameObject->AddComponentInternal(transform);
    // The renderer matches entry 25 and the rect transform also sits in the list, but the renderer
    // comes first both among the conflicts and among the components.
    EXPECT_EQ(renderer, gameObject->FindConflictingComponentPtr(33));
    EXPECT_EQ(nullptr, gameObject->FindConflictingComponentPtr(25));
    // A rect transform answers the query for a transform too.
    EXPECT_EQ(transform, gameObject->QueryComponentTransform());
}

TEST_F(GameObjectTest, NameCallbacksAndCopiedProperties)
{
    static int renamed;
    renamed = 0;
    GameObject::RegisterSetGONameCallback([](GameObject*) { ++renamed; });
    GameObject* source = NewGameObject("source");
    // Starts the count after the object has been created, so that naming it during creation cannot
    // affect the result.
    renamed = 0;
    source->SetName(source->GetName()); // its own text: read before it is released
    EXPECT_STREQ("source", source->GetName());
    // The callback runs even though the new name equals the old one.
    EXPECT_EQ(1, renamed);
    source->SetLayer(9);
    source->SetTag(4);
    GameObject* copy = NewGameObject("copy", false);
    source->CopyProperties(*copy);
    EXPECT_STREQ("source", copy->GetName());
    EXPECT_EQ(9u, copy->GetLayer());
    EXPECT_EQ(4, copy->GetTag());
    // The active flag is copied along with name, layer and tag: the copy was created inactive and
    // now counts as active.
    EXPECT_TRUE(copy->IsSelfActive());
    EXPECT_TRUE(copy->IsActive());
    copy->Reset();
    EXPECT_EQ(0u, copy->GetLayer());
    EXPECT_EQ(0, copy->GetTag());

    static GameObject* destroyed;
    GameObject::RegisterDestroyedCallback([](GameObject* g) { destroyed = g; });
    GameObject::InvokeDestroyedCallback(copy);
    EXPECT_EQ(copy, destroyed);
}

// Components ------------------------------------------------------------------------------------

TEST_F(GameObjectTest, DetachedComponentAndComponentRepair)
{
    // Without a game object the component falls back on its class name, counts as inactive and
    // ignores a new name. The consistency check has nothing to repair and stays quiet.
    Probe* detached = NewComponent<FakeRenderer>("d");
    EXPECT_STREQ("Renderer", detached->GetName());
    EXPECT_FALSE(detached->IsActive());
    detached->SetName("ignored");
    EXPECT_STREQ("Renderer", detached->GetName());
    detached->CheckConsistency();
    EXPECT_TRUE(LoggedErrors().empty());

    GameObject* gameObject = NewGameObject("owner");
    Probe* first = NewComponent<Probe>("first");
    gameObject->AddComponentInternal(first);
    // Sets only the component's own pointer, and the owner's list does not know of it. This is the
    // one-sided link that the check below has to repair.
    detached->SetGameObjectInternal(gameObject);
    EXPECT_STREQ("owner", detached->GetName());
    EXPECT_TRUE(detached->IsActive());
    // A component has no name of its own, so the new name lands on the game object.
    detached->SetName("renamed");
    EXPECT_STREQ("renamed", gameObject->GetName());

    detached->CheckConsistency();
    EXPECT_EQ(1u, CountLogged("CheckConsistency: GameObject does not reference component Renderer. Fixing."));
    ASSERT_EQ(2u, gameObject->GetComponentCount());
    // The repair appends the missing entry behind the existing one and stores the component's
    // class with it.
    EXPECT_EQ(detached, gameObject->GetComponentPtrAtIndex(1));
    EXPECT_EQ(25, gameObject->GetComponentClassIDAtIndex(1));
    // The second check finds the link complete, so the message count stays at 1.
    detached->CheckConsistency();
    EXPECT_EQ(1u, CountLogged("does not reference component"));
}

// Repair after loading ------------------------------------------------------------------------

TEST_F(GameObjectTest, RepairMergesTransformsAndFixesTheList)
{
    struct Case
    {
        const char* what;
        bool persistent;
        std::vector<int> classes; // 4, 224 or 33; -2 repeats the entry before
        std::vector<std::string> labels; // resulting list
        std::vector<std::string> messages;
    };
    // In the first case the rect transform replaces the plain one and moves to the front, so 33,
    // 4, 224 becomes 224, 33. Persistent objects are the exception: they keep both transforms and
    // only log.
    const Case cases[] = {
        {"rect transform wins with the transform's values", false, {33, 4, 224}, {"224", "33"},
         {"GameObject has multiple Transform components! Merged into single one."}},
        {"two transforms merge into the first", false, {4, 33, 4}, {"4", "33"},
         {"GameObject has multiple Transform components! Merged into single one."}},
        {"missing transform is added first", false, {33}, {"added", "33"},
         {"Transform component could not be found on game object. Adding one!"}},
        {"a component listed twice", false, {4, 33, -2}, {"4", "33"},
         {"Object GameObject (named 'go') has multiple entries of the same MeshFilter component. Removing it!"}},
        {"prefab keeps both", true, {33, 4, 224}, {"33", "4", "224"},
         {"Prefab has multiple Transform components! Removing them automatically would not be safe."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* gameObject = NewGameObject("go", false);
        gameObject->SetIsPersistent(c.persistent);
        GameObject::Container& list = gameObject->GetComponentContainerInternal();
        for (int classID : c.classes)
        {
            if (classID == -2)
            {
                // Pushes the same pair straight into the list, so the component is listed twice
                // without being attached twice.
                list.push_back(list.back());
                continue;
            }
            Probe* component = static_cast<Probe*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
            // Components made here carry their class number as label, so the label "added" can
            // only belong to one that the repair created.
            component->label = std::to_string(classID);
            // Only the plain transform gets 44. Finding 44 in the rect transform later proves that
            // the merge carried the value over.
            if (classID == 4)
                static_cast<FakeTransform*>(component)->localValue = 44;
            // The plain form attaches without awaking anything, which lets the test build lists
            // with two transforms or none.
            GameObject::AddComponentInternal(*gameObject, *component);
        }
        LoggedErrors().clear();
        gameObject->CheckConsistency();
        Strings labels;
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            labels.push_back(static_cast<Probe*>(gameObject->GetComponentPtrAtIndex(i))->label);
        EXPECT_EQ(c.labels, labels);
        EXPECT_EQ(c.messages, LoggedErrors());
        if (std::string(c.what).find("rect") == 0)
        {
            EXPECT_EQ(44, static_cast<FakeTransform*>(gameObject->GetComponentPtrAtIndex(0))->localValue);
        }
    }
}

TEST_F(GameObjectTest, RepairDropsUnloadableAndForeignComponents)
{
    GameObject* other = NewGameObject("other", false);
    GameObject* gameObject = NewGameObject("go", false);
    FakeTransform* transform = NewComponent<FakeTransform>("t");
    Probe* orphan = NewComponent<Probe>("orphan");
    Probe* foreign = NewComponent<Probe>("foreign");
    GameObject::AddComponentInternal(*gameObject, *transform);
    GameObject::Container& list = gameObject->GetComponentContainerInternal();
    GameObject::ComponentPair entry;
    entry.classID = 33;
    entry.component = orphan;
    list.push_back(entry); // its own game object pointer is null
    entry.component = foreign;
    list.push_back(entry);
    // The entry is in this object's list, but the component names another object as its owner.
    foreign->SetGameObjectInternal(other);
    entry.classID = 25;
    entry.component = nullptr; // never loaded
    list.push_back(entry);
    // Stale class ID: refreshed from the object.
    list[0].classID = 224;

    // The null entry is reported first although it is last in the list. The orphan is then
    // adopted, and the foreign component is dropped from the list but keeps its owner. Transform
    // and orphan remain.
    gameObject->CheckConsistency();
    EXPECT_EQ((Strings{"Component Renderer could not be loaded when loading game object. Cleaning up!",
                       "Component (MeshFilter) has a broken GameObject reference. Fixing!",
                       "Failed to load component (MeshFilter)! Removing it!"}),
              LoggedErrors());
    ASSERT_EQ(2u, gameObject->GetComponentCount());
    // The stored 224 was stale and is replaced by the transform's real class.
    EXPECT_EQ(4, gameObject->GetComponentClassIDAtIndex(0));
    EXPECT_EQ(gameObject, orphan->GetGameObject());
    EXPECT_EQ(other, foreign->GetGameObject());
    // The dropped component stays alive, but its hide flags are changed to 61.
    EXPECT_EQ(61, foreign->GetHideFlags());
}

TEST_F(GameObjectTest, AwakeFromLoadRefreshesCachesAndLists)
{
    FakeTransform* transform;
    GameObject* gameObject = MakeNode("go", transform, false);
    // Changed after the transform was attached, so the cached mask is out of date until loading
    // recalculates it.
    transform->supported = kTransformChangedSupported;
    gameObject->InvalidateSupportedMessages();
    gameObject->GetActiveGONode().RemoveFromList();
    gameObject->AwakeFromLoad(0);
    EXPECT_EQ(kTransformChangedSupported, gameObject->GetSupportedMessages());
    EXPECT_EQ(0u, ListLength(GetGameObjectManager()->activeNodes));
    // Threaded loading computed the cache before the flag was read: mode 3 forgets it.
    EXPECT_FALSE(gameObject->IsActive());
    GameObject::Container saved = gameObject->GetComponentContainerInternal();
    // With an empty list, the activation and deactivation below change only the object's own state
    // and call no component. The saved entries are then put back unchanged.
    gameObject->GetComponentContainerInternal().clear();
    gameObject->SetSelfActive(true); // no components: nothing to awake, cache now active
    gameObject->Deactivate();
    gameObject->GetComponentContainerInternal() = saved;
    gameObject->AwakeFromLoad(3);
    EXPECT_EQ(0u, ListLength(GetGameObjectManager()->activeNodes));
}

TEST_F(GameObjectTest, ReferencesForTheUnusedAssetCollectorAndReplacedEntries)
{
    static std::vector<int> marked;
    marked.clear();
    SetMarkInstanceIDAsRootFunction([](int id, GarbageCollectorThreadState&) { marked.push_back(id); });
    // The collector's state is opaque here; the marking function never looks at it.
    alignas(16) static char storage[16];
    // The marking function ignores its state argument, so this storage only supplies an address to
    // form the reference.
    GarbageCollectorThreadState* state = reinterpret_cast<GarbageCollectorThreadState*>(storage);
    GameObject* gameObject = NewGameObject("go");
    Probe* a = NewComponent<Probe>("a");
    FakeRenderer* b = NewComponent<FakeRenderer>("b");
    Probe* detached = NewComponent<Probe>("d");
    gameObject->AddComponentInternal(a);
    gameObject->AddComponentInternal(b);
    detached->MarkGameObjectAndComponentDependencies(*state);
    a->MarkGameObjectAndComponentDependencies(*state);
    gameObject->MarkGameObjectAndComponentDependencies(*state);
    // The detached component reports 0 for its missing game object, a reports its owner, and the
    // game object reports both components in list order.
    EXPECT_EQ((std::vector<int>{0, gameObject->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()}), marked);
    // Takes the hook out again, so that it does not stay in place after this test.
    SetMarkInstanceIDAsRootFunction(nullptr);

    // Re-pointing an entry takes the new object's class.
    gameObject->SetComponentAtIndexInternal(PPtr<Ostra::Component>(detached->GetInstanceID()), 1);
    EXPECT_EQ(detached, gameObject->GetComponentPtrAtIndex(1));
    // Entry 1 held a renderer of class 25. The stored class must follow the new object, because
    // lookups by class depend on it.
    EXPECT_EQ(33, gameObject->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(a, gameObject->QueryComponent<Probe>());
}

TEST_F(GameObjectTest, ParentCycleFromADamagedFileEndsTheActiveWalk)
{
    // Game objects wake before transforms break a stored parent cycle; the walk must end anyway.
    const size_t cycleLengths[] = {1, 2, 3, 17};
    for (size_t length : cycleLengths)
    {
        std::vector<GameObject*> nodes;
        std::vector<FakeTransform*> transforms;
        for (size_t i = 0; i < length; ++i)
        {
            FakeTransform* t;
            nodes.push_back(MakeNode(("n" + std::to_string(i)).c_str(), t, false));
            transforms.push_back(t);
        }
        // The last transform points back to the first: for length 3 the parents run 0 to 1, 1 to 2
        // and 2 to 0. Length 1 makes a transform its own parent.
        for (size_t i = 0; i < length; ++i)
            transforms[i]->parent = transforms[(i + 1) % length];
        // As after a load: self-active, nothing cached yet.
        GameObject* proto = NewGameObject("loaded", false);
        // Sets the flag without running an activation pass. Copying the properties then makes each
        // node self-active without a walk over the cycle.
        proto->MarkActiveRecursively(true);
        for (GameObject* go : nodes)
            proto->CopyProperties(*go);
        // A walk that never ended would hang here instead of failing. Since each node in the cycle
        // is self-active, the answer has to be true.
        EXPECT_TRUE(nodes[0]->IsActive()) << length;
        EXPECT_TRUE(nodes[length - 1]->IsActive()) << length;
        EXPECT_TRUE(nodes[0]->IsActiveIgnoreImplicitPrefab()) << length;
        // Breaks the cycle before the next round and before the objects are cleaned up, so nothing
        // later walks into it.
        for (FakeTransform* t : transforms)
            t->parent = nullptr;
    }
}
