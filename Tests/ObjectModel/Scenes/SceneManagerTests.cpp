// The scene list: roots, level managers, integration, activation, merging, unloading, objects that
// survive loads, lookups and build info. Loading, build settings, bundles, scripting and the
// high-level destruction are test doubles installed through the scene manager's services.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Tests/Support/LiveObjects.h"
#include "ObjectModel/Managers/ManagerTestSupport.h"
#include "ObjectModel/Transform/TransformTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"

namespace
{
// These two fakes complete the set of four level managers. The tests also use the fakes with class
// IDs 104 (render settings) and 157 (lightmap settings), so each of the four slots has a class
// that Object::Produce can make.
typedef FakeManager<29, LevelGameManager> FakeSceneSettings;
typedef FakeManager<196, LevelGameManager> FakeNavMeshSettings;

// What the doubles saw, in order ("method(args)", "destroy:name", "queue", ...).
std::vector<std::string>& Calls()
{
    // The vector lives for the whole process and callers share this one instance by reference.
    // Entries therefore carry over from test to test unless SetUp clears them.
    static std::vector<std::string> calls;
    return calls;
}

// One line of the fake build settings. Its position in BuildList() is the scene's build index:
// path is the scene asset, level is the file that the loader is asked for.
struct BuildScene
{
    const char* path;
    const char* level;
};
std::vector<BuildScene>& BuildList()
{
    static std::vector<BuildScene> list;
    return list;
}
std::string& BundleScenePath()
{
    // Empty stands for "no bundle holds the scene". The bundle double returns this path for the
    // name "BundleScene" and an empty one for other names, and the double after it accepts any
    // path that is not empty.
    static std::string path;
    return path;
}
std::vector<int>& MarkedRoots()
{
    // Filled by the marking function that the callback test installs, in the order in which the
    // IDs are reported.
    static std::vector<int> marked;
    return marked;
}

// Just the addresses of these two matter. They serve as distinct, non-null operation handles that
// the doubles hand out and compare but never dereference, so code that receives them must treat
// them as opaque.
char gFakeOperation;
char gFakeUnloadOperation;

// Destroys a game object with everything below it, children first. The name is logged once the
// children are gone, so A2 under A1b gives "destroy:A2" before "destroy:A1b". The expected call
// lists depend on this order.
void DestroyGameObjectTree(GameObject& go)
{
    Transform* t = static_cast<Transform*>(go.QueryComponentTransform());
    if (t != nullptr)
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                DestroyGameObjectTree(*child);
    Calls().push_back(std::string("destroy:") + go.GetName());
    // Components go before the game object because the list is read from it. Counting down keeps
    // the indices still to be visited valid when a destroyed component drops out of the list; the
    // child loop above counts down for the same reason.
    for (size_t i = go.GetComponentCount(); i-- > 0;)
        DestroySingleObject(go.GetComponentPtrAtIndex(i));
    DestroySingleObject(&go);
}

// The entries are matched to the members of SceneManagerServices by position, not by name. A new
// or moved member there needs the same change here. The lambdas capture nothing and keep their
// state in the functions above.
const SceneManagerServices kServices = {
    // loading
    [](OstraScene&, const OstraStr& level, int mode, bool next) {
        // Level "level3" with mode 0 and the last flag set is logged as "create:level3:0:next";
        // without the flag the text ends after the mode.
        Calls().push_back("create:" + level.ToStdString() + ":" + std::to_string(mode) + (next ? ":next" : ""));
        return reinterpret_cast<LoadSceneOperation*>(&gFakeOperation);
    },
    [](LoadSceneOperation*) { Calls().push_back("queue"); },
    [](LoadSceneOperation*) { Calls().push_back("release"); },
    []() {
        Calls().push_back("unloadUnused");
        return reinterpret_cast<PreloadManagerOperation*>(&gFakeUnloadOperation);
    },
    [](PreloadManagerOperation* op) {
        // The release is checked against the handle given out by the entry above. Any other
        // pointer is logged as "release?", which then fails the comparison of the call list in the
        // test.
        Calls().push_back(op == reinterpret_cast<PreloadManagerOperation*>(&gFakeUnloadOperation) ? "releaseUnused"
                                                                                                  : "release?");
    },
    []() { Calls().push_back("wait"); },
    // build settings
    []() { return (int)BuildList().size(); },
    [](const OstraStr& name) {
        // Build scenes are found by bare file name, ignoring case: "two" matches
        // "Assets/Two.ostra" and gives its index in the list. With duplicate names the first entry
        // wins, and -1 means there is none.
        for (size_t i = 0; i < BuildList().size(); ++i)
            if (StrICmp(DeletePathNameExtension(GetLastPathNameComponent(BuildList()[i].path)), name.ToStdString()) == 0)
                return (int)i;
        return -1;
    },
    [](int i) { return OstraStr(BuildList()[i].path); },
    [](int i) { return OstraStr(BuildList()[i].level); },
    // asset bundles
    [](const std::string& name) { return OstraStr(name == "BundleScene" ? BundleScenePath() : std::string()); },
    [](const std::string& path) { return !path.empty(); },
    // scripting
    [](const char* method, const int* args, int count) {
        // Builds the text that tests compare, such as "Internal_SceneLoaded(-8,1)". The comma goes
        // in front of every argument but the first, so a call without arguments ends in "()".
        std::string call = std::string(method) + "(";
        for (int i = 0; i < count; ++i)
            call += (i ? "," : "") + std::to_string(args[i]);
        Calls().push_back(call + ")");
    },
    // destruction
    [](Object* object, bool) {
        // Game objects take their whole hierarchy with them. Other objects, such as the level
        // managers of a scene, are logged by name and destroyed alone. The name must be read
        // before the object goes.
        if (object->IsDerivedFrom(GameObject::kClassID))
            DestroyGameObjectTree(*static_cast<GameObject*>(object));
        else
        {
            Calls().push_back(std::string("destroy:") + object->GetName());
            DestroySingleObject(object);
        }
    },
};

// T has to offer a static GetClassIDStatic and RegisterClass. This only queues the registration;
// it takes effect when the classes are initialised later.
template<class T>
void RegisterFakeClass()
{
    RegisterInitializeClassCallback(T::GetClassIDStatic(), &T::RegisterClass, nullptr, nullptr, nullptr);
}

// Classes, messages and the manager context are set up for every test and torn down after it,
// so suites that run later in the same process start from a clean registry.
void InitializeSceneTestEnvironment()
{
    // Every class with a real or fake implementation is announced before the whole table is
    // registered. The table helper gives a record without a factory to each ID that is still free,
    // so a class announced after it would find its ID taken and Produce could not create it.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_GameManager();
    RegisterClass_LevelGameManager();
    RegisterFakeClass<FakeSceneSettings>();
    RegisterFakeClass<FakeRenderSettings>();
    RegisterFakeClass<FakeLightmapSettings>();
    RegisterFakeClass<FakeNavMeshSettings>();
    RegisterWholeClassTableForTests();
    Object::CallInitializeClass();
    MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    GameObject::InitializeMessageHandlers();
    ManagerContextInitializeClasses();
}

void CleanupSceneTestEnvironment()
{
    // Live objects go first, while their class records still exist. The context slots are emptied
    // next, as they may still point to managers that were just deleted, and the class registry
    // comes down after that.
    TestSupport::DeleteAllLiveObjects();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
    Object::CleanupAllClasses();
    Object::StaticDestroy();
    MessageIdentifier::StaticDestroy();
    ManagerContextInitializeClasses();
}

// The order matters as well as the content: one test pairs these slots by index with an array of
// names, and another expects the managers of a scene to be marked in exactly this order.
const int kLevelSlots[4] = {ManagerContext::kSceneSettings, ManagerContext::kRenderSettings,
                            ManagerContext::kLightmapSettings, ManagerContext::kNavMeshSettings};
} // namespace

// Gives each test a fresh class registry, an empty call log and a new scene manager wired to the
// doubles. Tests make their objects through Make and their scenes through Loaded, which keeps the
// clean-up in TearDown complete.
class SceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeSceneTestEnvironment();
        Calls().clear();
        BuildList().clear();
        BundleScenePath().clear();
        MarkedRoots().clear();
        LogCapture::Messages().clear();
        RegisterLogToConsole(&LogCapture::Receive);
        // The doubles are installed before the manager is created, so there is no moment at which
        // it exists without its services.
        SetSceneManagerServices(&kServices);
        CreateSceneManager();
        m_Manager = GetSceneManager();
    }
    void TearDown() override
    {
        // The manager goes while the doubles and the class registry are still there, since
        // destroying it may need both. A test may already have destroyed it, so this call has to
        // work with no manager present.
        DestroySceneManager();
        SetSceneManagerServices(nullptr);
        // The callback test installs its own marking function. Resetting it here, even for tests
        // that did not set it, keeps it from reaching later suites.
        SetMarkInstanceIDAsRootFunction(nullptr);
        UnregisterLogToConsole(&LogCapture::Receive);
        // The list holds instance IDs, so an object that a test destroyed itself resolves to null
        // and is skipped. Going backwards destroys each transform before its game object, because
        // Make records the game object first.
        for (size_t i = m_Made.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(m_Made[i]))
                DestroySingleObject(o);
        m_Made.clear();
        CleanupSceneTestEnvironment();
    }

    // A game object with a transform; a root joins whatever scene the transform hook picks.
    Transform* Make(const char* name, Transform* parent = nullptr)
    {
        // Class ID 1 is the game object and 4 the transform. Both come from Produce with instance
        // ID 0 and are reset by hand, as no loaded data fills their fields.
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(4, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        t->Reset();
        // Both IDs are recorded before the transform awakes and gets its parent, so the pair is
        // cleaned up even if a handler reacts to those steps.
        m_Made.push_back(go->GetInstanceID());
        m_Made.push_back(t->GetInstanceID());
        // Awaking comes before parenting, so a future child first joins a scene as a root and
        // SetParent then takes it out of the root list again. It keeps the scene it joined, which
        // is its parent's scene when that one is active.
        t->AwakeFromLoad(1);
        if (parent != nullptr)
            t->SetParent(parent, Transform::kLocalValuesStay);
        return t;
    }

    // A scene as a finished load leaves it.
    OstraScene* Loaded(const char* path, int buildIndex = -1)
    {
        // Takes a scene through the steps of a real load, with no file behind it: record, begin of
        // integration, default managers, end of integration. The first scene loaded this way
        // becomes the active one; later ones leave the active scene as it is.
        OstraScene* scene = nullptr;
        m_Manager->LoadSceneAsync(path, "level", "shared", OstraGUID(), buildIndex, 1, false, scene);
        m_Manager->BeginIntegrateMainThread(scene);
        scene->CreateLevelGameManagers();
        m_Manager->EndIntegrateMainThread();
        // Drops the "create" and "queue" entries and any activation event, so a test sees just the
        // calls it causes itself.
        Calls().clear();
        return scene;
    }

    static std::vector<std::string> RootNames(const OstraScene& scene)
    {
        // Names come in the order of the scene's root list, so comparing with a vector checks both
        // membership and order.
        dynamic_array<Transform*> roots;
        scene.GetRoots(roots);
        std::vector<std::string> names;
        for (size_t i = 0; i < roots.size(); ++i)
            names.push_back(roots[i]->GetName());
        return names;
    }

    static bool Called(const std::string& call)
    {
        // Looks for an exact match anywhere in the log and says nothing about order or number.
        // Tests that care about those compare the whole list.
        for (const std::string& c : Calls())
            if (c == call)
                return true;
        return false;
    }

    // Points to the singleton and is not owned here. After a test calls DestroySceneManager it
    // dangles, so such a test has to go through GetSceneManager() instead.
    RuntimeSceneManager* m_Manager = nullptr;
    std::vector<int> m_Made;
};

TEST_F(SceneManagerTest, CreateSceneHasDefaultManagersAndIsNotActive)
{
    // A created scene counts as loaded at once, without the loader, and gets the build index -1.
    // It still does not become active, nor are its managers put into the context.
    OstraScene* scene = m_Manager->CreateScene();
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(-1, scene->GetBuildIndex());
    EXPECT_TRUE(scene->GetName().empty());
    EXPECT_TRUE(scene->GetPath().empty());
    EXPECT_FALSE(scene->GetGUID().IsValid());
    EXPECT_LT(scene->GetHandle(), 0);
    EXPECT_EQ(nullptr, Object::IDToPointer(scene->GetHandle())) << "handles come from the instance-ID space";
    EXPECT_EQ(nullptr, m_Manager->GetActiveScene());

    const char* names[4] = {"SceneSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"};
    for (int i = 0; i < 4; ++i)
    {
        LevelGameManager* manager = scene->GetLevelGameManager(kLevelSlots[i]);
        ASSERT_NE(nullptr, manager) << names[i];
        EXPECT_STREQ(names[i], manager->GetName());
        FakeManagerRecord* record = dynamic_cast<FakeManagerRecord*>(manager);
        EXPECT_TRUE(record->m_WasReset);
        EXPECT_EQ(0, record->m_AwakeMode);
        EXPECT_TRUE(scene->HasLevelGameManager(manager));
        EXPECT_TRUE(m_Manager->IsLevelManagerOwnedByScene(manager));
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(kLevelSlots[i])) << "creating does not install";
    }
    // Slots that do not belong to level managers answer null, so a caller may ask for any of the
    // context's slots without checking first.
    EXPECT_EQ(nullptr, scene->GetLevelGameManager(22));
    EXPECT_EQ(nullptr, scene->GetLevelGameManager(27));

    m_Manager->PrepareNewBootstrapScene();
    OstraScene* bootstrap = m_Manager->GetActiveScene();
    ASSERT_NE(nullptr, bootstrap);
    EXPECT_NE(scene, bootstrap);
    EXPECT_EQ(bootstrap->GetLevelGameManager(ManagerContext::kRenderSettings),
              GetManagerPtrFromContext(ManagerContext::kRenderSettings));
    // The previous handle is 0 when no scene was active. The log holds exactly this one entry,
    // which also shows that CreateScene above sent no event.
    EXPECT_EQ(std::vector<std::string>{"Internal_ActiveSceneChanged(0," + std::to_string(bootstrap->GetHandle()) + ")"},
              Calls());
}

TEST_F(SceneManagerTest, NameIsTheLastPathComponentWithoutExtension)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {{"Assets/Scenes/Level1.ostra", "Level1"}, {"Level2", "Level2"}, {"dir.v2/Menu", "Menu"},
                 {"a/b.c.d", "b.c"}, {"", ""}};
    // Just the last extension is cut and just from the last component: "a/b.c.d" becomes "b.c",
    // while the dot in "dir.v2/Menu" belongs to a directory and leaves "Menu" alone.
    for (const auto& c : cases)
    {
        OstraScene scene(-2, c.path, "", OstraGUID(1, 2, 3, 4), 0);
        EXPECT_EQ(std::string(c.name), scene.GetName().ToStdString()) << c.path;
        EXPECT_EQ(std::string(c.path), scene.GetPath().ToStdString());
        EXPECT_EQ(OstraGUID(1, 2, 3, 4), scene.GetGUID());
        EXPECT_EQ(OstraScene::kNotLoaded, scene.GetLoadingState());
    }
    OstraScene scene(-2, "x/A.ostra", "", OstraGUID(), 0);
    // A name set by hand is stored as given, slash included; the shortening applies to the path
    // given to the constructor. The lookup by name relies on this to tell such a scene from
    // others.
    scene.SetName("Scenes/Renamed");
    EXPECT_EQ("Scenes/Renamed", scene.GetName().ToStdString());
}

TEST_F(SceneManagerTest, RootListMembershipAndTheTransformHooks)
{
    OstraScene* a = Loaded("A");
    OstraScene* b = Loaded("B");
    ASSERT_EQ(a, m_Manager->GetActiveScene());

    Transform* r1 = Make("R1");
    Transform* r2 = Make("R2");
    Transform* child = Make("Child", r1);
    EXPECT_EQ((std::vector<std::string>{"R1", "R2"}), RootNames(*a)) << "new roots go to the active scene, in order";
    EXPECT_EQ(a, child->GetScene());
    EXPECT_EQ(2u, a->GetRootCount());

    // A root already listed stays in its scene, scene pointer included.
    OstraScene::AddRootToScene(*b, *r1);
    EXPECT_EQ(a, r1->GetScene());
    EXPECT_TRUE(b->IsEmpty());

    // Un-parenting puts the child in its old parent's scene; parenting a root takes it out.
    child->SetParent(nullptr);
    // The child is appended behind the existing roots. It does not return to the place next to its
    // old parent.
    EXPECT_EQ((std::vector<std::string>{"R1", "R2", "Child"}), RootNames(*a));
    r2->SetParent(r1);
    EXPECT_EQ((std::vector<std::string>{"R1", "Child"}), RootNames(*a));
    EXPECT_EQ(a, r2->GetScene());

    // Removing clears the scene pointer even for a transform that is in no list.
    OstraScene::RemoveRootFromScene(*child, true);
    EXPECT_EQ(nullptr, child->GetScene());
    // Sets the pointer without linking the transform into b's list. That is the state wanted here:
    // a scene pointer with no list membership.
    child->SetSceneInternal(b);
    OstraScene::RemoveRootFromScene(*child, false);
    EXPECT_EQ(nullptr, child->GetScene());

    // While a scene is integrated, awaking roots join it rather than the active scene.
    OstraScene* c = nullptr;
    // Scene a stays active throughout, so the new root would land there if the integrating scene
    // did not take precedence.
    m_Manager->LoadSceneAsync("C", "level", "", OstraGUID(), -1, 1, false, c);
    m_Manager->BeginIntegrateMainThread(c);
    Make("Loaded");
    m_Manager->EndIntegrateMainThread();
    EXPECT_EQ(std::vector<std::string>{"Loaded"}, RootNames(*c));

    // Destroying a root's game object unlinks it.
    DestroyGameObjectTree(*r1->GetGameObjectPtr());
    // R1 was the last root left: R2 hangs below it, and Child was taken out of the list by hand
    // above.
    EXPECT_EQ(std::vector<std::string>(), RootNames(*a));
}

namespace
{
// A script stand-in: destroys the game object at once when its transform gets a parent.
bool gDestroyOnParentChange = false;
// The handler is registered for the transform class and not for one object, so the flag limits its
// effect to the single SetParent call under test.
void DestroyOnParentChange(Object* receiver, int, MessageData&)
{
    if (gDestroyOnParentChange)
        DestroyObjectHighLevel(static_cast<Transform*>(receiver)->GetGameObjectPtr());
}
} // namespace

TEST_F(SceneManagerTest, ARootDestroyedAsItIsGivenAParentLeavesTheRootListWhole)
{
    OstraScene* a = Loaded("A");
    Transform* holder = Make("Holder");
    // Doomed sits between Holder and Kept, so the test notices if unlinking it damages the link on
    // either side.
    Transform* doomed = Make("Doomed");
    Make("Kept");
    GameObject::RegisterMessageHandler(4, kTransformParentChanged, &DestroyOnParentChange, 0);
    // The handlers were already initialised in SetUp. Running this again after the registration
    // lets the new handler take part.
    GameObject::InitializeMessageHandlers();
    // The ID is read now because the game object is gone when SetParent returns, and doomed must
    // not be used after that call.
    const int id = doomed->GetGameObjectPtr()->GetInstanceID();
    gDestroyOnParentChange = true;
    doomed->SetParent(holder);
    gDestroyOnParentChange = false;
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ((std::vector<std::string>{"Holder", "Kept"}), RootNames(*a));
    EXPECT_EQ(0u, holder->GetChildrenCount());
    // The list links a new root after the last one still there.
    Make("Later");
    EXPECT_EQ((std::vector<std::string>{"Holder", "Kept", "Later"}), RootNames(*a));
}

TEST_F(SceneManagerTest, IntegrationExtractsManagersAndActivatesTheFirstScene)
{
    OstraScene* scene = nullptr;
    LoadSceneOperation* op = m_Manager->LoadSceneAsync("Assets/First.ostra", "level0", "sharedassets0.assets",
                                                       OstraGUID(), 0, RuntimeSceneManager::kFirstScene, false, scene);
    ASSERT_NE(nullptr, op);
    EXPECT_EQ(OstraScene::kLoading, scene->GetLoadingState());
    EXPECT_EQ(nullptr, m_Manager->GetActiveScene());
    m_Manager->BeginIntegrateMainThread(scene);
    EXPECT_EQ(scene, m_Manager->GetActiveScene()) << "with none active, the integrating scene stands in";

    // The loaded file holds two render settings and one lightmap settings.
    Object* render1 = Object::Produce(104, 0, kMemBaseObject, kCreateObjectDefault);
    Object* render2 = Object::Produce(104, 0, kMemBaseObject, kCreateObjectDefault);
    Object* lightmap = Object::Produce(157, 0, kMemBaseObject, kCreateObjectDefault);
    // The array mixes a duplicate type, a null entry and a valid manager. The null must be passed
    // over without ending the scan, or the lightmap settings behind it would be missed.
    Object* loaded[] = {render1, render2, nullptr, lightmap};
    scene->ExtractLevelGameManagers(loaded, 4);
    EXPECT_EQ(1u, LogCapture::Count("Multiple managers are loaded of type: RenderSettings"));
    EXPECT_EQ(render1, scene->GetLevelGameManager(ManagerContext::kRenderSettings)) << "the first one is kept";
    EXPECT_EQ(lightmap, scene->GetLevelGameManager(ManagerContext::kLightmapSettings));
    // The loaded objects held no scene settings and no navigation settings. Extraction fills such
    // gaps with new managers that have been reset, so all four slots are set afterwards.
    LevelGameManager* created = scene->GetLevelGameManager(ManagerContext::kSceneSettings);
    ASSERT_NE(nullptr, created);
    EXPECT_TRUE(dynamic_cast<FakeManagerRecord*>(created)->m_WasReset);
    EXPECT_NE(nullptr, scene->GetLevelGameManager(ManagerContext::kNavMeshSettings));
    // The second render settings object was not taken over by the scene and is still alive, so the
    // test has to destroy it.
    DestroySingleObject(render2);

    scene->RegisterLevelGameManagersWithManagerContext();
    for (int slot : kLevelSlots)
        EXPECT_EQ(scene->GetLevelGameManager(slot), GetManagerPtrFromContext(slot));

    m_Manager->EndIntegrateMainThread();
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(scene, m_Manager->GetActiveScene());
    // The previous handle is 0 although GetActiveScene already answered with this scene during
    // integration. That answer is a substitute; the scene becomes active, with an event, in the
    // course of the integration.
    EXPECT_TRUE(Called("Internal_ActiveSceneChanged(0," + std::to_string(scene->GetHandle()) + ")"));

    // A second integration leaves the active scene alone.
    OstraScene* second = Loaded("Second");
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_EQ(scene, m_Manager->GetActiveScene());
    m_Manager->EndIntegrateMainThread(); // unbalanced: ignored
    EXPECT_EQ(scene, m_Manager->GetActiveScene());
}

TEST_F(SceneManagerTest, SetActiveSceneRefusals)
{
    OstraScene* a = Loaded("A");
    OstraScene* b = Loaded("B");
    OstraScene* loading = nullptr;
    m_Manager->LoadSceneAsync("C", "level", "", OstraGUID(), -1, 1, false, loading);
    Calls().clear();

    // False means "nothing changed" and not necessarily an error: asking for the scene that is
    // already active gives the same result as asking for one that is still loading.
    EXPECT_FALSE(m_Manager->SetActiveScene(*a)) << "already active";
    EXPECT_FALSE(m_Manager->SetActiveScene(*loading));
    EXPECT_TRUE(Calls().empty()) << "a refusal sends no event";

    EXPECT_TRUE(m_Manager->SetActiveScene(*b));
    EXPECT_EQ(b, m_Manager->GetActiveScene());
    // Activation also swaps the managers in the context, so code that reads the current scene
    // settings sees those of b from now on.
    EXPECT_EQ(b->GetLevelGameManager(ManagerContext::kSceneSettings),
              GetManagerPtrFromContext(ManagerContext::kSceneSettings));
    EXPECT_EQ(std::vector<std::string>{"Internal_ActiveSceneChanged(" + std::to_string(a->GetHandle()) + "," +
                                       std::to_string(b->GetHandle()) + ")"},
              Calls());
}

TEST_F(SceneManagerTest, UnloadSceneMovesActivityAndKeepsTheRecord)
{
    OstraScene* a = Loaded("A");
    OstraScene* b = Loaded("B");
    Make("A1");
    // The inner Make runs first, so A1b is a root of scene a and A2 its child. With A1 from the
    // line before, the scene has two roots and three game objects to destroy.
    Make("A2", Make("A1b"));
    OstraScene* c = nullptr;
    m_Manager->LoadSceneAsync("C", "level", "", OstraGUID(), -1, 1, false, c);
    LevelGameManager* aRender = a->GetLevelGameManager(ManagerContext::kRenderSettings);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, aRender);
    // The ID is taken before the unload, as the manager is destroyed with the scene and the
    // pointer cannot be used to ask for it later.
    int aRenderID = aRender->GetInstanceID();
    Calls().clear();

    ASSERT_TRUE(m_Manager->UnloadScene(a));
    EXPECT_EQ(b, m_Manager->GetActiveScene());
    EXPECT_EQ(OstraScene::kNotLoaded, a->GetLoadingState());
    EXPECT_EQ(a, m_Manager->GetScene(a->GetHandle())) << "the record stays in the list";
    EXPECT_TRUE(a->IsEmpty());
    EXPECT_EQ(nullptr, Object::IDToPointer(aRenderID));
    EXPECT_EQ(nullptr, a->GetLevelGameManager(ManagerContext::kRenderSettings));
    const std::string ha = std::to_string(a->GetHandle()), hb = std::to_string(b->GetHandle());
    // Activity moves first, then the objects go, then the event, then the managers.
    std::vector<std::string> expected = {"Internal_ActiveSceneChanged(" + ha + "," + hb + ")",
                                         "destroy:A1",
                                         "destroy:A2",
                                         "destroy:A1b",
                                         "Internal_SceneUnloaded(" + ha + ")",
                                         "destroy:SceneSettings",
                                         "destroy:RenderSettings",
                                         "destroy:LightmapSettings",
                                         "destroy:NavMeshSettings"};
    EXPECT_EQ(expected, Calls());

    Calls().clear();
    EXPECT_FALSE(m_Manager->UnloadScene(c)) << "a loading scene cannot be unloaded";
    // Unloading is repeatable: a listed scene that is not loaded reports success and causes no
    // calls. A scene missing from the list, or null, is refused instead.
    EXPECT_TRUE(m_Manager->UnloadScene(a)) << "already unloaded";
    EXPECT_TRUE(Calls().empty());
    OstraScene stray(-4, "", "", OstraGUID(), -1);
    EXPECT_FALSE(m_Manager->UnloadScene(&stray));
    EXPECT_FALSE(m_Manager->UnloadScene(nullptr));
}

TEST_F(SceneManagerTest, UnloadingTheLastLoadedSceneIsRefusedWithAWarning)
{
    OstraScene* only = Loaded("Assets/Main.ostra", 4);
    Make("Player");
    EXPECT_FALSE(m_Manager->UnloadScene(only));
    EXPECT_EQ(1u, LogCapture::Count("Unloading the last scene Assets/Main.ostra(build index: 4), is not supported. "
                                       "Please use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to "
                                       "another scene."));
    EXPECT_TRUE(only->IsLoaded());
    EXPECT_EQ(1u, only->GetRootCount());
    EXPECT_EQ(only, m_Manager->GetActiveScene());
    // The combined call stops at the refused unload, so the record is not removed either and the
    // scene count stays at 1.
    EXPECT_FALSE(m_Manager->UnloadAndRemoveScene(only));
    EXPECT_EQ(1, m_Manager->GetSceneCount());
}

TEST_F(SceneManagerTest, MergeScenesAppendsRootsAndRemovesTheSource)
{
    OstraScene* d = Loaded("D");
    Make("D1");
    OstraScene* s = Loaded("S");
    // New roots join the active scene, so S must be active before S1 and S2 are made. It also
    // means that the merge removes the active scene and has to hand that role to D.
    m_Manager->SetActiveScene(*s);
    Make("S1");
    Make("S2");
    const int sHandle = s->GetHandle();

    m_Manager->MergeScenes(*s, *d);
    EXPECT_EQ((std::vector<std::string>{"D1", "S1", "S2"}), RootNames(*d));
    dynamic_array<Transform*> roots;
    d->GetRoots(roots);
    for (size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(d, roots[i]->GetScene());
    // The lookup uses the handle saved earlier, because the record behind s is deleted by the
    // merge and must not be read any more.
    EXPECT_EQ(nullptr, m_Manager->GetScene(sHandle));
    EXPECT_EQ(d, m_Manager->GetActiveScene());
    EXPECT_FALSE(Called("destroy:S1")) << "merged roots survive the source's unload";

    // Merging a scene into itself changes nothing.
    m_Manager->MergeScenes(*d, *d);
    EXPECT_EQ((std::vector<std::string>{"D1", "S1", "S2"}), RootNames(*d));
}

TEST_F(SceneManagerTest, MergingTheLastLoadedSceneKeepsItEmpty)
{
    OstraScene* s = Loaded("S");
    Make("S1");
    OstraScene* d = nullptr;
    m_Manager->LoadSceneAsync("D", "level", "", OstraGUID(), -1, 1, false, d);
    // D is still loading, so S is the last loaded scene. The roots move regardless, but the unload
    // that follows is refused with a warning, and S stays listed with no roots.
    m_Manager->MergeScenes(*s, *d);
    EXPECT_EQ(std::vector<std::string>{"S1"}, RootNames(*d));
    EXPECT_EQ(s, m_Manager->GetScene(s->GetHandle()));
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(1u, LogCapture::Count("Unloading the last scene S(build index: -1)"));
}

TEST_F(SceneManagerTest, RemovingARecordLeavesNoDanglingPointers)
{
    OstraScene* a = Loaded("A");
    Transform* root = Make("Root");
    // Unlike UnloadScene, this works on the last loaded scene. It drops the record alone and
    // leaves the game objects alive, so all their links to the record must be cut first.
    ASSERT_TRUE(m_Manager->RemoveScene(a));
    EXPECT_EQ(nullptr, root->GetScene()) << "roots are unlinked from a destroyed record";
    EXPECT_FALSE(root->GetSceneRootNode().IsInList());
    EXPECT_EQ(nullptr, m_Manager->GetActiveScene()) << "the active scene is cleared with its record";
    EXPECT_FALSE(m_Manager->RemoveScene(a));
    EXPECT_EQ(0, m_Manager->GetSceneCount());
    EXPECT_NE(nullptr, Object::IDToPointer(root->GetInstanceID())) << "removing destroys no object";
}

TEST_F(SceneManagerTest, UnloadAllScenesWithoutDestroyingGameObjects)
{
    OstraScene* a = Loaded("A");
    Transform* a1 = Make("A1");
    OstraScene* b = Loaded("B");
    OstraScene* loading = nullptr;
    m_Manager->LoadSceneAsync("C", "level", "", OstraGUID(), -1, 1, false, loading);
    // This sets up the three cases side by side: A is loaded, B is an unloaded record and C is
    // loading. The unload is allowed because A remains.
    m_Manager->UnloadScene(b);
    int aManager = a->GetLevelGameManagerInstanceID(ManagerContext::kRenderSettings);
    const std::string ha = std::to_string(a->GetHandle());
    Calls().clear();

    m_Manager->UnloadAllScenesWithoutDestroyingGameObjects();
    // The records of both A and B are gone, and just the loading scene is left for its pending
    // operation. A's managers are destroyed with it, while its game objects stay alive without a
    // scene.
    EXPECT_EQ(1, m_Manager->GetSceneCount());
    EXPECT_EQ(loading, m_Manager->GetSceneAt(0));
    EXPECT_EQ(nullptr, m_Manager->GetActiveScene());
    EXPECT_EQ(nullptr, Object::IDToPointer(aManager));
    EXPECT_NE(nullptr, Object::IDToPointer(a1->GetInstanceID()));
    EXPECT_EQ(nullptr, a1->GetScene());
    EXPECT_TRUE(Called("Internal_SceneUnloaded(" + ha + ")"));
    EXPECT_FALSE(Called("destroy:A1"));
    size_t unloadedEvents = 0;
    // rfind with position 0 tests whether the text starts with the given prefix, and each match
    // adds 1. B was announced before the log was cleared, so A's event is the one counted.
    for (const std::string& c : Calls())
        unloadedEvents += c.rfind("Internal_SceneUnloaded", 0) == 0;
    EXPECT_EQ(1u, unloadedEvents) << "only loaded scenes are announced";
}

TEST_F(SceneManagerTest, DontDestroyOnLoad)
{
    OstraScene* scene = Loaded("A");
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    Transform* other = Make("Other");

    EXPECT_TRUE(m_Manager->DontDestroyOnLoad(*root)) << "a component of a root game object";
    EXPECT_EQ(nullptr, root->GetScene());
    EXPECT_EQ(std::vector<std::string>{"Other"}, RootNames(*scene));

    const struct
    {
        Object* object;
        const char* what;
    } refused[] = {{child, "child transform"},
                   {child->GetGameObjectPtr(), "child game object"},
                   {scene->GetLevelGameManager(ManagerContext::kRenderSettings), "neither"}};
    // The last case is a level manager, which is neither a game object nor a component. The log is
    // cleared for each case, so the count of 1 belongs to that refusal alone.
    for (const auto& r : refused)
    {
        LogCapture::Messages().clear();
        EXPECT_FALSE(m_Manager->DontDestroyOnLoad(*r.object)) << r.what;
        EXPECT_EQ(1u, LogCapture::Count(
                          "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."))
            << r.what;
    }

    EXPECT_TRUE(m_Manager->DontDestroyOnLoad(*other->GetGameObjectPtr()));
    EXPECT_TRUE(m_Manager->DontDestroyOnLoad(*other->GetGameObjectPtr())) << "a second call appends again";
    // One entry comes from Root and two from Other, as duplicates are not filtered. When Other is
    // destroyed, both of its entries go at the next collection and 3 becomes 1.
    EXPECT_EQ(3u, m_Manager->GetDontDestroyOnLoadObjects().size());
    EXPECT_TRUE(scene->IsEmpty());

    std::set<int> ids = {12345};
    DestroyGameObjectTree(*other->GetGameObjectPtr());
    m_Manager->CollectDontDestroyOnLoadObjects(ids);
    EXPECT_EQ(1u, m_Manager->GetDontDestroyOnLoadObjects().size()) << "entries of destroyed objects are dropped";
    EXPECT_EQ(0u, ids.count(12345)) << "the set is emptied first";
    // The whole kept hierarchy is collected: game object to components, transform to children, and back.
    const Object* kept[] = {root->GetGameObjectPtr(), root, child, child->GetGameObjectPtr()};
    for (const Object* o : kept)
        EXPECT_EQ(1u, ids.count(o->GetInstanceID())) << o->GetName();
    // Two game objects and two transforms make four. The exact size shows that nothing beyond this
    // hierarchy, such as the scene's managers, gets into the set.
    EXPECT_EQ(4u, ids.size());
}

TEST_F(SceneManagerTest, Lookups)
{
    OstraScene* a = Loaded("Assets/Level1.ostra", 1);
    OstraScene* b = Loaded("Assets/Other.ostra", 2);
    b->SetName("Scenes/Level1");
    OstraScene* loading = nullptr;
    m_Manager->LoadSceneAsync("Assets/Loading.ostra", "level", "", OstraGUID(), 3, 1, false, loading);

    // Names match without regard to case, and scenes still loading are found too. "Other/Level1"
    // finds nothing, so the directory part of a query is not simply dropped, and an empty name
    // matches no scene.
    const struct
    {
        const char* query;
        OstraScene* expected;
    } byName[] = {{"Level1", a},        {"LEVEL1", a},      {"Scenes/Level1", b}, {"scenes/level1", b},
                  {"Other/Level1", nullptr}, {"Level", nullptr}, {"Loading", loading}, {"", nullptr}};
    for (const auto& c : byName)
        EXPECT_EQ(c.expected, m_Manager->FindSceneByName(c.query)) << c.query;

    EXPECT_EQ(b, m_Manager->FindSceneByPath("Assets/Other.ostra"));
    EXPECT_EQ(nullptr, m_Manager->FindSceneByPath("assets/other.ostra")) << "paths compare exactly";
    EXPECT_EQ(loading, m_Manager->FindSceneByBuildIndex(3));
    EXPECT_EQ(nullptr, m_Manager->FindSceneByBuildIndex(9));
    // Zero is no scene's handle, which is why the activation event can use it for "no previous
    // scene".
    EXPECT_EQ(nullptr, m_Manager->GetScene(0));

    dynamic_array<int> handles;
    handles.push_back(loading->GetHandle());
    handles.push_back(12345);
    handles.push_back(a->GetHandle());
    RuntimeSceneManager::SceneArray found;
    // The result follows the order of the handles and not that of the scene list: the loading
    // scene comes first although it was added last.
    m_Manager->GetScenes(handles, found);
    ASSERT_EQ(2u, found.size()) << "unknown handles are skipped";
    EXPECT_EQ(loading, found[0]);
    EXPECT_EQ(a, found[1]);

    m_Manager->UnloadScene(b);
    // This count takes in fully loaded scenes alone, here just A. GetLoadedScenes below also lists
    // the loading one and returns two, so the count must not be used as the size of that array.
    EXPECT_EQ(1, m_Manager->GetLoadedSceneCount());
    RuntimeSceneManager::SceneArray listed;
    m_Manager->GetLoadedScenes(listed);
    ASSERT_EQ(2u, listed.size()) << "loading scenes count as loaded here, unloaded ones do not";
    EXPECT_EQ(a, listed[0]);
    EXPECT_EQ(loading, listed[1]);
}

TEST_F(SceneManagerTest, GetSceneBuildInfo)
{
    // Five entries give the valid indices 0 to 4, so index 5 in the cases below is the first one
    // past the end.
    BuildList() = {{"Assets/Menu.ostra", "level0"}, {"Assets/One.ostra", "level1"}, {"Assets/Two.ostra", "level2"},
                   {"Assets/Three.ostra", "level3"}, {"Assets/Four.ostra", "level4"}};
    BundleScenePath() = "archive:/bundle/BundleScene.ostra";
    const std::string unknown =
        "Scene 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings or the AssetBundle "
        "has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...";
    // With a name and index -1 the build list is tried first: "Two" gives 2 and so
    // "sharedassets2.assets". Then comes the bundle, whose path serves as scene and level path and
    // gets ".sharedAssets" appended. An index out of range fails silently and is handed back
    // unchanged; an unknown name is logged.
    const struct
    {
        const char* name;
        int index;
        bool ok;
        const char* scenePath;
        const char* levelPath;
        const char* sharedAssets;
        int buildIndex;
        bool logged;
    } cases[] = {
        {"Two", -1, true, "Assets/Two.ostra", "level2", "sharedassets2.assets", 2, false},
        {"", 3, true, "Assets/Three.ostra", "level3", "sharedassets3.assets", 3, false},
        {"", 7, false, "", "", "", 7, false},
        {"", 5, false, "", "", "", 5, false},
        {"", -2, false, "", "", "", -2, false},
        {"Nowhere", -1, false, "", "", "", -1, true},
        {"BundleScene", -1, true, "archive:/bundle/BundleScene.ostra", "archive:/bundle/BundleScene.ostra",
         "archive:/bundle/BundleScene.ostra.sharedAssets", -1, false},
    };
    for (const auto& c : cases)
    {
        LogCapture::Messages().clear();
        SceneBuildInfo info;
        // The old value must not survive a failed call, so the cases that fail expect an empty
        // path here.
        info.scenePath = "stale";
        EXPECT_EQ(c.ok, RuntimeSceneManager::GetSceneBuildInfo(c.name, c.index, info)) << c.name << c.index;
        EXPECT_EQ(std::string(c.scenePath), info.scenePath.ToStdString()) << c.name << c.index;
        EXPECT_EQ(std::string(c.levelPath), info.levelPath.ToStdString()) << c.name << c.index;
        EXPECT_EQ(std::string(c.sharedAssets), info.sharedAssetsPath.ToStdString()) << c.name << c.index;
        EXPECT_EQ(c.buildIndex, info.buildIndex) << c.name << c.index;
        EXPECT_EQ(c.logged ? 1u : 0u, LogCapture::Messages().size()) << c.name << c.index;
        if (c.logged)
        {
            EXPECT_EQ(1u, LogCapture::Count(unknown));
        }
    }
}

TEST_F(SceneManagerTest, LoadingAsksTheLoaderInOrder)
{
    // Modes 0 and 3 also start a clean-up of unused assets once the load is queued, and release
    // that operation at once. Modes 1 and 5 stop after queueing. The load operation itself is not
    // released, since it is returned to the caller.
    const struct
    {
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"create:level3:0:next", "queue", "unloadUnused", "releaseUnused"}},
        {3, {"create:level3:3:next", "queue", "unloadUnused", "releaseUnused"}},
        {1, {"create:level3:1:next", "queue"}},
        {5, {"create:level3:5:next", "queue"}},
    };
    for (const auto& c : cases)
    {
        Calls().clear();
        OstraScene* scene = nullptr;
        LoadSceneOperation* op = m_Manager->LoadSceneAsync("Assets/Three.ostra", "level3", "sharedassets3.assets",
                                                           OstraGUID(9, 8, 7, 6), 3, c.mode, true, scene);
        EXPECT_NE(nullptr, op);
        EXPECT_EQ(c.calls, Calls()) << c.mode;
        ASSERT_NE(nullptr, scene);
        EXPECT_EQ(OstraScene::kLoading, scene->GetLoadingState());
        EXPECT_EQ("Three", scene->GetName().ToStdString());
        EXPECT_EQ("sharedassets3.assets", scene->GetSharedAssetsPath().ToStdString());
        EXPECT_EQ(3, scene->GetBuildIndex());
        EXPECT_EQ(OstraGUID(9, 8, 7, 6), scene->GetGUID());
    }

    Calls().clear();
    // The blocking form waits for the operation and releases it itself, as the caller gets the
    // scene and no handle. The wait must come before the release.
    OstraScene* scene = m_Manager->LoadScene("Assets/One.ostra", "level1", "sharedassets1.assets", OstraGUID(), 1, 1);
    EXPECT_EQ((std::vector<std::string>{"create:level1:1:next", "queue", "wait", "release"}), Calls());
    EXPECT_EQ(scene, m_Manager->FindSceneByBuildIndex(1));

    // Without a loader nothing pretends to load.
    SetSceneManagerServices(nullptr);
    OstraScene* orphan = nullptr;
    // The call returns no operation but still hands back a record, marked as not loaded. Callers
    // therefore have to check the result and not just the scene pointer.
    EXPECT_EQ(nullptr, m_Manager->LoadSceneAsync("X", "levelX", "", OstraGUID(), -1, 0, false, orphan));
    EXPECT_EQ(OstraScene::kNotLoaded, orphan->GetLoadingState());
}

TEST_F(SceneManagerTest, GlobalCallbacksReachScriptsAndTheCollector)
{
    OstraScene* a = Loaded("A");
    OstraScene* b = m_Manager->CreateScene();
    SetMarkInstanceIDAsRootFunction([](int id, GarbageCollectorThreadState&) { MarkedRoots().push_back(id); });
    // The callbacks demand references to engine types that the test cannot build. This variable
    // lends its address alone, so the handlers reached here may pass the reference on but must not
    // read through it.
    int dummy = 0;
    GlobalCallbacks::Get().collectAssetRoots.Invoke(*reinterpret_cast<GarbageCollectorThreadState*>(&dummy));
    std::vector<int> expected;
    // The managers of every listed scene are expected, including those of b, which is not active
    // and so has none of its managers in the context. The outer loop follows the scene list and
    // the inner one the slots.
    for (OstraScene* scene : {a, b})
        for (int slot : kLevelSlots)
            expected.push_back(scene->GetLevelGameManagerInstanceID(slot));
    EXPECT_EQ(expected, MarkedRoots());

    GlobalCallbacks::Get().sceneLoaded.Invoke(a->GetHandle(), *reinterpret_cast<AwakeFromLoadQueue*>(&dummy), 1);
    EXPECT_EQ(std::vector<std::string>{"Internal_SceneLoaded(" + std::to_string(a->GetHandle()) + ",1)"}, Calls());

    // The manager's handlers leave with it.
    const size_t counts[4] = {GlobalCallbacks::Get().collectAssetRoots.GetNumRegistered(),
                              GlobalCallbacks::Get().sceneLoaded.GetNumRegistered(),
                              GlobalCallbacks::Get().sceneUnloaded.GetNumRegistered(),
                              GlobalCallbacks::Get().activeSceneChanged.GetNumRegistered()};
    DestroySceneManager();
    EXPECT_EQ(nullptr, GetSceneManager());
    EXPECT_EQ(counts[0] - 1, GlobalCallbacks::Get().collectAssetRoots.GetNumRegistered());
    EXPECT_EQ(counts[1] - 1, GlobalCallbacks::Get().sceneLoaded.GetNumRegistered());
    EXPECT_EQ(counts[2] - 1, GlobalCallbacks::Get().sceneUnloaded.GetNumRegistered());
    EXPECT_EQ(counts[3] - 1, GlobalCallbacks::Get().activeSceneChanged.GetNumRegistered());
    // Without a manager new roots join no scene.
    Transform* loose = Make("Loose");
    EXPECT_EQ(nullptr, loose->GetScene());
}

TEST_F(SceneManagerTest, TheInitialisationTableCreatesAndDeletesTheSingleton)
{
    // SetUp has already created a manager. It is removed so that the one found below can come from
    // the table's init function alone.
    DestroySceneManager();
    int entries = 0;
    for (int i = 0; i < RegisterRuntimeInitializeAndCleanup::GetCallbackCount(); ++i)
    {
        const RegisterRuntimeInitializeAndCleanup::OrderedCallback& entry = RegisterRuntimeInitializeAndCleanup::GetCallback(i);
        // The entry is recognised by its init function, as its place in the table depends on what
        // else is registered.
        if (entry.init != &RuntimeSceneManager::StaticInitialize)
            continue;
        ++entries;
        EXPECT_EQ(0, entry.order);
        EXPECT_EQ(&RuntimeSceneManager::StaticDestroy, entry.cleanup);
        entry.init(entry.userData);
        ASSERT_NE(nullptr, GetSceneManager());
        // The transform hook is live: a new root joins the active scene.
        GetSceneManager()->PrepareNewBootstrapScene();
        EXPECT_EQ(GetSceneManager()->GetActiveScene(), Make("Root")->GetScene());
        // Root outlives the manager here. TearDown still finds it through its recorded ID and
        // destroys it.
        entry.cleanup(entry.userData);
        EXPECT_EQ(nullptr, GetSceneManager());
    }
    // Without this check a missing entry would pass unnoticed, because the loop body would never
    // get to its expectations. A double registration would fail here too.
    EXPECT_EQ(1, entries);
}
