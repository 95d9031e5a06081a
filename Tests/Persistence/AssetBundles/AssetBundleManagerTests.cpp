// The bundle registry (names, scenes, pending asset loads), the preload collection across
// bundles, and the bundle utilities: archive naming, compatibility tests, listings, unloading.
#include <gtest/gtest.h>

#include <map>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Persistence/Archive/ArchiveTestWriter.h"
#include "Runtime/Foundation/Startup/RuntimeStatic.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/Persistence/Archive/ArchiveDataSource.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Tests/Persistence/Resources/ResourceTestSupport.h"
#include "Tests/Support/SerializedFileWriter.h"
#include "Tests/Support/LiveObjects.h"

using resourcetest::RegisterForTest;

namespace AssetBundleManagerTestsSupport
{
typedef resourcetest::TextAsset TextAsset;
typedef resourcetest::MonoScript MonoScript;
typedef resourcetest::Shader Shader;

// Copies into a std::vector so that the expectations can compare a whole list, order included, in
// one EXPECT_EQ.
std::vector<int> ToVector(const dynamic_array<int>& ids)
{
    return std::vector<int>(ids.begin(), ids.end());
}

// Keeps the names in the order given, which matters to the callers: CollectPreloadData searches
// the dependencies front to back.
AssetBundleManager::DependencyNames Names(std::initializer_list<const char*> names)
{
    AssetBundleManager::DependencyNames result;
    for (const char* name : names)
        result.push_back(ConstantString(name, kMemString));
    return result;
}

// The bundle manager is global, so whatever a test registers must be gone before the next one. The
// fixture remembers bundles and archive readers for TearDown. A test that has a bundle destroyed,
// or hands a reader's reference over, must take it off the matching list first, or TearDown would
// use a dead pointer.
class AssetBundleManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object system comes up first, then the class registrations, and InitializeAllClasses
        // last so that it covers the four classes registered here. Object::Produce in the tests
        // needs them in place.
        Object::StaticInitialize();
        RegisterClass_AssetBundle();
        RegisterForTest<TextAsset>();
        RegisterForTest<MonoScript>();
        RegisterForTest<Shader>();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // Runs for bundles the test has already unloaded or never registered as well, so unloading
        // must tolerate a bundle the manager does not know. The bundles have to be alive here,
        // hence before DeleteAllLiveObjects.
        for (AssetBundle* bundle : m_Bundles)
            GetAssetBundleManager().UnloadAssetBundle(bundle);
        // A leftover name or scene entry would point at an object deleted below and leak into the
        // next test.
        EXPECT_EQ(0u, GetAssetBundleManager().GetBundleCount());
        EXPECT_EQ(0u, GetAssetBundleManager().GetSceneCount());
        for (ArchiveStorageReader* reader : m_Readers)
            reader->Release();
        // The reverse of SetUp: objects go while their classes still exist, then the class table,
        // then the object system.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    AssetBundle* CreateBundle(const char* name, bool scenes = false)
    {
        // Passing 0 leaves the choice of instance ID to the object system; tests read it back with
        // GetInstanceID. The bundle is not registered with the manager, so each test decides when
        // that happens, and in which order.
        AssetBundle* bundle = static_cast<AssetBundle*>(
            Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->m_AssetBundleName = name;
        bundle->m_IsStreamedSceneAssetBundle = scenes;
        m_Bundles.push_back(bundle);
        return bundle;
    }
    // Adds one container entry. By default it has an empty preload range, which is enough for
    // tests about names and scenes.
    static void Add(AssetBundle& bundle, const char* path, int asset, int preloadIndex = 0, int preloadSize = 0)
    {
        AssetBundle::AssetInfo info;
        info.asset.SetInstanceID(asset);
        info.preloadIndex = preloadIndex;
        info.preloadSize = preloadSize;
        bundle.m_Container.insert(AssetBundle::AssetMap::value_type(core::string(path), info));
        // The manager finds assets through tables derived from m_Container, so they are rebuilt
        // after each insert. That costs a full pass per call, which is why the long-chain test
        // fills the container itself and rebuilds once.
        bundle.BuildLookupAndNameContainerFromPathContainer();
    }
    // Gives asset its own preload list at the end of the bundle's table.
    static void AddWithPreload(AssetBundle& bundle, const char* path, int asset, std::vector<int> preload)
    {
        // The start is taken before the list is appended, so the entry covers exactly its own IDs.
        // In the closure test, bundle b gets y at 0 with size 2, z at 2 with size 1 and m at 3
        // with size 1.
        const int start = (int)bundle.m_PreloadTable.size();
        for (int id : preload)
            bundle.m_PreloadTable.push_back(PPtr<Object>(id));
        Add(bundle, path, asset, start, (int)preload.size());
    }
    // An archive whose directory has the given first node paths (all flagged as serialized files).
    ArchiveStorageReader* MakeArchive(const std::vector<std::string>& paths)
    {
        std::vector<archivetest::TestNode> nodes;
        for (const std::string& path : paths)
            nodes.push_back(archivetest::TestNode{path, archivetest::MakeData(64, 1, true), 4});
        archivetest::Bytes bytes = archivetest::BuildFsArchive(nodes, archivetest::FsOptions());
        ArchiveStorageReader* reader = new ArchiveStorageReader();
        EXPECT_EQ(0, reader->Initialize(new ArchiveMemorySource(bytes), 0));
        // Holds the creator's reference, which TearDown releases. A bundle given this reader
        // merely borrows it unless the test pops it from m_Readers.
        m_Readers.push_back(reader);
        return reader;
    }

    // Bundles to unregister in TearDown; the objects themselves are deleted with the other live
    // objects.
    std::vector<AssetBundle*> m_Bundles;
    // One reference per entry is owed to these readers.
    std::vector<ArchiveStorageReader*> m_Readers;
    LogCapture m_Log;
};
} // namespace
using namespace AssetBundleManagerTestsSupport;

TEST_F(AssetBundleManagerTest, NameEntryBelongsToTheNewestBundleUntilThatOneIsUnloaded)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = CreateBundle("shared");
    AssetBundle* second = CreateBundle("shared");
    AssetBundle* unnamed = CreateBundle("");
    manager.RegisterAssetBundle(first);
    manager.RegisterAssetBundle(second);
    manager.RegisterAssetBundle(unnamed);
    manager.RegisterAssetBundle(nullptr);
    // The count is of names, not bundles: the two "shared" bundles make one entry, while the empty
    // name and the null pointer add none.
    EXPECT_EQ(1u, manager.GetBundleCount());
    EXPECT_EQ(second, manager.FindAssetBundleWithName("shared"));

    // Unloading the older bundle leaves the newer one reachable by its name.
    manager.UnloadAssetBundle(first);
    EXPECT_EQ(second, manager.FindAssetBundleWithName("shared"));
    manager.UnloadAssetBundle(nullptr);
    manager.UnloadAssetBundle(second);
    EXPECT_EQ(nullptr, manager.FindAssetBundleWithName("shared"));
    // Replacing a name is silent.
    EXPECT_EQ(0u, m_Log.Count("AssetBundle"));
}

// Scenes follow the opposite rule to bundle names: the first bundle to register a scene keeps it,
// and a later claim is logged and dropped.
TEST_F(AssetBundleManagerTest, SceneNamesKeepTheirFirstBundleAndWarnAboutDuplicates)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* first = CreateBundle("one", true);
    // The scene's key is the file name without folder or extension, so this path and
    // "assets/other/level.scene" both become "level" and collide.
    Add(*first, "assets/scenes/level.scene", 0);
    AssetBundle* second = CreateBundle("two", true);
    Add(*second, "assets/other/level.scene", 0);
    Add(*second, "assets/scenes/menu.scene", 0);
    // Its path ends in .scene, but the bundle is not flagged as a scene bundle, so registering it
    // adds no scene. The count below therefore stays at 2: "level" and "menu".
    AssetBundle* assets = CreateBundle("three");
    Add(*assets, "assets/scenes/asset.scene", 0);

    manager.RegisterAssetBundle(first);
    manager.RegisterAssetBundle(second);
    manager.RegisterAssetBundle(assets);
    EXPECT_EQ(1u, m_Log.Count("Level 'level' is already registered with another AssetBundle"));
    EXPECT_EQ(2u, manager.GetSceneCount());
    EXPECT_EQ(first, manager.GetAssetBundleForScene("level"));
    EXPECT_EQ(second, manager.GetAssetBundleForScene("menu"));

    // The second bundle never owned "level": unloading it leaves the first one's entry.
    manager.UnloadAssetBundle(second);
    EXPECT_EQ(first, manager.GetAssetBundleForScene("level"));
    EXPECT_EQ(nullptr, manager.GetAssetBundleForScene("menu"));
    manager.UnloadAssetBundle(first);
    EXPECT_EQ(nullptr, manager.GetAssetBundleForScene("level"));
}

TEST_F(AssetBundleManagerTest, ScenePathJoinsTheArchivePrefixWithTheSceneFileName)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    struct Case
    {
        const char* firstNode;
        const char* path;
    };
    // The first three names follow a bundle naming pattern and give a folder below the root;
    // "BuildPlayer-Level.sharedAssets" loses its extension on the way. The last two give an empty
    // prefix, one for matching no pattern and one for its ".." parts, so the scene file sits
    // directly under "archive:/".
    const Case cases[] = {
        {"BuildPlayer-Level.sharedAssets", "archive:/BuildPlayer-Level/BuildPlayer-Level"},
        {"CAB-0123abcd", "archive:/CAB-0123abcd/BuildPlayer-Level"},
        {"CustomAssetBundle-1", "archive:/CustomAssetBundle-1/BuildPlayer-Level"},
        {"level-data", "archive:/BuildPlayer-Level"},
        {"CAB-x/../../outside", "archive:/BuildPlayer-Level"},
    };
    for (const Case& c : cases)
    {
        AssetBundle* bundle = CreateBundle("scenes", true);
        Add(*bundle, "assets/Level.scene", 0);
        // The case's node goes first because the prefix comes from the archive's first node; the
        // second node is the scene file itself.
        bundle->m_ArchiveStorage = MakeArchive({c.firstNode, "BuildPlayer-Level"});
        manager.RegisterAssetBundle(bundle);
        EXPECT_EQ(c.path, std::string(manager.GetAssetBundleScenePath("Level").c_str())) << c.firstNode;
        // Needed before the next case: all five bundles hold a scene called "Level" and the first
        // one registered keeps it, so a bundle left behind would answer for the later cases.
        manager.UnloadAssetBundle(bundle);
    }
    EXPECT_EQ("", std::string(manager.GetAssetBundleScenePath("Level").c_str()));

    // Without an archive there is no path.
    AssetBundle* bare = CreateBundle("bare", true);
    Add(*bare, "assets/Level.scene", 0);
    manager.RegisterAssetBundle(bare);
    // The scene is registered here, so the empty result comes from the missing archive, unlike the
    // check above, where no bundle holds the scene.
    EXPECT_EQ("", std::string(manager.GetAssetBundleScenePath("Level").c_str()));
}

TEST(AssetBundleUtility, PrefixesFollowTheArchiveNamingAndStayUnderTheRoot)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        bool isBundleFile;
    };
    // The two answers are independent. "BuildPlayerLevel.x" has a prefix but is no bundle file
    // name, as the dash is missing. "CAB-1/../../x" is a bundle file name by its beginning, yet
    // gets no prefix because of the ".." parts.
    const Case cases[] = {
        {"CAB-0123", "CAB-0123/", true},
        {"CustomAssetBundle-ab", "CustomAssetBundle-ab/", true},
        {"BuildPlayer-Level.sharedAssets", "BuildPlayer-Level/", true},
        {"BuildPlayerLevel.x", "BuildPlayerLevel/", false},
        {"sharedassets0.assets", "", false},
        {"", "", false},
        // Names from downloaded bytes that would leave the root name nothing.
        {"CAB-1/../../x", "", true},
        {"/CAB-1", "", false},
        {"CAB-1\\..\\x", "", true},
        {"..", "", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.prefix, GetAssetBundlePrefix(c.name)) << c.name;
        // With an empty prefix the absolute form is the bare root "archive:/", not an empty
        // string.
        EXPECT_EQ(std::string("archive:/") + c.prefix, GetAbsoluteAssetBundlePrefix(c.name)) << c.name;
        EXPECT_EQ(c.isBundleFile, IsAssetBundleFilename(c.name)) << c.name;
    }
    EXPECT_TRUE(IsSafeAssetBundleNodePath("CAB-1/CAB-1.resS"));
    // Two dots are refused as a whole path component; as the beginning of a longer name such as
    // "..x" they are ordinary characters.
    EXPECT_TRUE(IsSafeAssetBundleNodePath("CAB-1/..x"));
    // The explicit length 5 keeps the zero byte and the x after it. Built from the literal alone,
    // the string would end at "CAB" and the embedded zero would go untested.
    EXPECT_FALSE(IsSafeAssetBundleNodePath(std::string("CAB\0x", 5)));
    EXPECT_FALSE(IsSafeAssetBundleNodePath("mem:/x"));
}

TEST_F(AssetBundleManagerTest, BundleAndClassVersionCompatibilityTests)
{
    // The old text shows that a passing test clears the error, so a caller can reuse one string.
    // The overload that takes a file path behaves differently and leaves it alone.
    std::string error = "stale";
    AssetBundle* bundle = CreateBundle("b");
    EXPECT_TRUE(TestAssetBundleCompatibility(*bundle, "b", error));
    EXPECT_EQ("", error);
    // Zero marks a bundle without a usable runtime version. The message quotes the name passed in,
    // "old.bundle", and not the bundle's own name "b".
    bundle->m_RuntimeCompatibility = 0;
    EXPECT_FALSE(TestAssetBundleCompatibility(*bundle, "old.bundle", error));
    EXPECT_EQ("The AssetBundle 'old.bundle' could not be loaded because it is not compatible with this newer version "
              "of the Ostra runtime. Rebuild the AssetBundle to fix this error.",
              error);

    // The registry is global: it is emptied here so that other entries cannot affect the verdict,
    // and again at the end so that the Shader rule does not outlive the test.
    GetGlobalAssetBundleCompatibilityRegistry().clear();
    SetAssetBundleCompatibility(Shader::GetClassIDStatic(), 1, 1);
    // Indexed by class ID, one flag per class the bundle contains. Shader's ID must be below 200
    // for the write further down to stay in range.
    std::vector<bool> classes(200, false);
    // A class the bundle does not contain is not tested.
    error = "stale";
    EXPECT_TRUE(TestAssetBundleRuntimeClassCompatibility(*bundle, classes, "b", error));
    EXPECT_EQ("", error);
    // Shader listed but absent from the version map counts as version 0, below the minimum.
    classes[Shader::GetClassIDStatic()] = true;
    EXPECT_FALSE(TestAssetBundleRuntimeClassCompatibility(*bundle, classes, "b", error));
    EXPECT_EQ("The AssetBundle 'b' could not be loaded because it contains run-time classes of incompatible version. "
              "Rebuild the AssetBundle to fix this error. Incompatible class: Shader",
              error);
    // With version 1 recorded, the class reaches the registered minimum of 1 and the same call now
    // passes.
    bundle->m_ClassVersionMap.insert(std::make_pair(Shader::GetClassIDStatic(), 1));
    EXPECT_TRUE(TestAssetBundleRuntimeClassCompatibility(*bundle, classes, "b", error));
    // A short bit set cannot name the class.
    EXPECT_TRUE(TestAssetBundleRuntimeClassCompatibility(*bundle, std::vector<bool>(), "b", error));
    GetGlobalAssetBundleCompatibilityRegistry().clear();
}

TEST_F(AssetBundleManagerTest, ListingsSeparateAssetBundlesFromSceneBundles)
{
    AssetBundle* assets = CreateBundle("a");
    Add(*assets, "assets/b.png", 2);
    Add(*assets, "assets/a.png", 4);
    // The container accepts the same path twice. The listing gives it once, and in sorted order
    // although b.png was added first.
    Add(*assets, "assets/a.png", 6);
    AssetBundle* scenes = CreateBundle("s", true);
    Add(*scenes, "assets/scenes/one.scene", 0);
    Add(*scenes, "assets/scenes/two.level.scene", 0);

    std::vector<OstraStr> names;
    GetAllAssetNamesFromAssetBundle(*assets, names);
    EXPECT_EQ((std::vector<OstraStr>{"assets/a.png", "assets/b.png"}), names);
    names.clear();
    // The asset listing gives nothing for a scene bundle, and both scene listings give nothing for
    // an asset bundle, so the list is still empty after all three calls.
    GetAllAssetNamesFromAssetBundle(*scenes, names);
    GetAllScenePathsFromAssetBundle(*assets, names);
    GetAllSceneNamesFromAssetBundle(*assets, names);
    EXPECT_TRUE(names.empty());
    GetAllScenePathsFromAssetBundle(*scenes, names);
    EXPECT_EQ((std::vector<OstraStr>{"assets/scenes/one.scene", "assets/scenes/two.level.scene"}), names);
    names.clear();
    GetAllSceneNamesFromAssetBundle(*scenes, names);
    // Just the last extension is cut, so "two.level.scene" becomes "two.level".
    EXPECT_EQ((std::vector<OstraStr>{"one", "two.level"}), names);
}

TEST_F(AssetBundleManagerTest, PreloadDataComesFromTheBundleThenItsDependenciesInOrder)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* own = CreateBundle("own");
    AddWithPreload(*own, "a", 100, {102});
    AssetBundle* first = CreateBundle("first");
    AddWithPreload(*first, "b", 200, {202});
    AssetBundle* second = CreateBundle("second");
    // Asset 200 is also in the first bundle but with another preload list, so the IDs collected
    // reveal which bundle answered.
    AddWithPreload(*second, "b", 200, {204});
    AddWithPreload(*second, "c", 300, {});
    manager.RegisterAssetBundle(own);
    manager.RegisterAssetBundle(first);
    manager.RegisterAssetBundle(second);

    // Shared by all five calls, which append to it; the final comparison checks their combined
    // output.
    dynamic_array<int> out;
    EXPECT_EQ(own, manager.CollectPreloadData(100, own, Names({"first"}), out));
    // The own bundle lacks 200, "missing" is not registered and is skipped, and "first" comes
    // before "second", so 202 is added.
    EXPECT_EQ(first, manager.CollectPreloadData(200, own, Names({"missing", "first", "second"}), out));
    // A null own bundle is allowed. With the names swapped the other bundle wins, adding 204.
    EXPECT_EQ(second, manager.CollectPreloadData(200, nullptr, Names({"second", "first"}), out));
    // An asset with an empty preload list still counts as found: its bundle is returned and
    // nothing is appended.
    EXPECT_EQ(second, manager.CollectPreloadData(300, own, Names({"second"}), out));
    EXPECT_EQ(nullptr, manager.CollectPreloadData(400, own, Names({"first", "second"}), out));
    EXPECT_EQ((std::vector<int>{102, 202, 204}), ToVector(out));
}

TEST_F(AssetBundleManagerTest, ClosureFollowsDependenciesEndsCyclesAndDoesNotExpandLoadedObjects)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    // A live object with a preload list of its own in bundle b. Its ID belongs in the closure, but
    // 1008 from that list must not appear, because loaded objects are not expanded.
    TextAsset* loaded =
        static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    const int inMemory = loaded->GetInstanceID();
    AssetBundle* a = CreateBundle("a");
    a->m_Dependencies = Names({"b"});
    AddWithPreload(*a, "x", 1000, {1002, inMemory});
    AddWithPreload(*a, "w", 1006, {1000});
    AssetBundle* b = CreateBundle("b");
    // Closes a cycle between the bundles. The objects form cycles too: 1000 leads to 1002, which
    // leads to 1004 and back to 1000, and 1004 reaches 1000 again through 1006.
    b->m_Dependencies = Names({"a"});
    AddWithPreload(*b, "y", 1002, {1004, 1000});
    AddWithPreload(*b, "z", 1004, {1006});
    AddWithPreload(*b, "m", inMemory, {1008});
    manager.RegisterAssetBundle(a);
    manager.RegisterAssetBundle(b);

    dynamic_array<int> start;
    start.push_back(1000);
    // Serves as both result and cycle guard: an ID already in it is not expanded again, which is
    // what ends the walk. The starting IDs are included.
    std::unordered_set<int> visited;
    manager.CollectPreloadDataRecursively(a, Names({"b"}), start, visited);
    // Compared as sorted sets because an unordered_set has no defined order.
    EXPECT_EQ((std::set<int>{1000, 1002, 1004, 1006, inMemory}), std::set<int>(visited.begin(), visited.end()));

    // Without file locations every entry compares equal: the closure keeps its visiting order.
    dynamic_array<int> ids;
    ids.push_back(1000);
    // The list is input and output at once: it brings the starting IDs and comes back as the
    // closure. The walk goes depth first, so everything below 1002 (1004, then 1006) comes before
    // inMemory, the second entry in the list of 1000.
    manager.CollectPreloadDataDependencies(a, Names({"b"}), false, ids);
    EXPECT_EQ((std::vector<int>{1000, 1002, 1004, 1006, inMemory}), ToVector(ids));

    // No dependency names: nothing is expanded.
    ids.clear();
    ids.push_back(1000);
    // Bundle a has a preload list for 1000 itself, but without dependency names even that is not
    // followed.
    manager.CollectPreloadDataDependencies(a, Names({}), false, ids);
    EXPECT_EQ((std::vector<int>{1000}), ToVector(ids));
    ids.clear();
    manager.CollectPreloadDataDependencies(a, Names({"b"}), false, ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(AssetBundleManagerTest, ClosureOfALongChainDoesNotRecurseOnTheStack)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    AssetBundle* chain = CreateBundle("chain");
    // The bundle names itself as a dependency, since an empty list of names would stop the
    // expansion altogether.
    chain->m_Dependencies = Names({"chain"});
    // Long enough that one nested call per link would endanger the stack, so the walk has to keep
    // its own list of pending work.
    const int kLength = 100000;
    for (int i = 0; i < kLength; ++i)
    {
        AssetBundle::AssetInfo info;
        // Each asset preloads just the next one: for i = 0 asset 2 leads to 4, and for the last i,
        // 99999, asset 200000 leads to 200002, which has no entry and ends the chain.
        info.asset.SetInstanceID(2 * (i + 1));
        info.preloadIndex = i;
        info.preloadSize = 1;
        chain->m_PreloadTable.push_back(PPtr<Object>(2 * (i + 2)));
        chain->m_Container.insert(AssetBundle::AssetMap::value_type(core::string("x"), info));
    }
    chain->BuildLookupAndNameContainerFromPathContainer();
    manager.RegisterAssetBundle(chain);
    dynamic_array<int> ids;
    ids.push_back(2);
    manager.CollectPreloadDataDependencies(chain, Names({"chain"}), false, ids);
    // The 100000 assets plus the final ID 200002, which is referenced without being in the
    // container.
    EXPECT_EQ((size_t)kLength + 1, ids.size());
}

namespace
{
// Stand-in for an asset-load operation: whether it is done and what it preloaded. The manager only
// keeps operation pointers and hands them back to the preload function, so the test passes opaque
// handles and finds its fakes by address; nothing is ever read through the operation type, whatever
// that class becomes.
struct FakeLoadOperation
{
    bool done;
    std::vector<int> preloaded;
};
// Maps a handle's address to its fake. The fakes are locals of the test, so an entry is usable
// only while that test runs.
std::map<const void*, FakeLoadOperation*>& FakeOperations()
{
    static std::map<const void*, FakeLoadOperation*> operations;
    return operations;
}
// Registers the fake as a side effect. Calling it again for the same fake rewrites the same entry
// and returns the same pointer, so the test can use it for both adding and removing.
AssetBundleLoadAssetOperation* AsOperation(FakeLoadOperation& operation)
{
    FakeOperations()[&operation] = &operation;
    return static_cast<AssetBundleLoadAssetOperation*>(static_cast<void*>(&operation));
}
// Returns false and leaves the output untouched for an operation that is still running, which
// tells the manager to skip it.
bool ReadFakeOperation(AssetBundleLoadAssetOperation& operation, dynamic_array<int>& out)
{
    auto found = FakeOperations().find(static_cast<const void*>(&operation));
    EXPECT_NE(FakeOperations().end(), found) << "the manager handed back a pointer it was never given";
    // The expectation above records a failure but does not stop the function, so the end iterator
    // must be caught here before it is dereferenced.
    if (found == FakeOperations().end() || !found->second->done)
        return false;
    const FakeLoadOperation& fake = *found->second;
    out.insert(out.end(), fake.preloaded.data(), fake.preloaded.data() + fake.preloaded.size());
    return true;
}
} // namespace

TEST_F(AssetBundleManagerTest, FinishedAssetLoadsKeepTheirPreloadedObjectsInAscendingOrder)
{
    AssetBundleManager& manager = GetAssetBundleManager();
    SetAssetBundleLoadAssetOperationPreloadFunction(&ReadFakeOperation);
    // The two finished loads overlap in 30, which must come out once: {40, 12, 30} and {30, 8}
    // merge to 8, 12, 30, 40.
    FakeLoadOperation done1{true, {40, 12, 30}};
    FakeLoadOperation done2{true, {30, 8}};
    // The 2 must stay out of the result for as long as the operation is not done.
    FakeLoadOperation pending{false, {2}};
    dynamic_array<int> ids;
    // An entry already in the list; collecting has to append behind it and not replace it.
    ids.push_back(-1);
    manager.CollectPreloadObjectsFromAssetBundleLoadAssetOperations(ids);
    EXPECT_EQ((std::vector<int>{-1}), ToVector(ids));

    manager.AddAssetBundleLoadAssetOperation(AsOperation(done1));
    manager.AddAssetBundleLoadAssetOperation(AsOperation(done2));
    manager.AddAssetBundleLoadAssetOperation(AsOperation(pending));
    // Adding an operation twice keeps one entry and a null is ignored, hence the count of 3.
    // Accordingly, a single removal of done1 is enough below.
    manager.AddAssetBundleLoadAssetOperation(AsOperation(done1));
    manager.AddAssetBundleLoadAssetOperation(nullptr);
    EXPECT_EQ(3u, manager.GetPendingLoadAssetOperationCount());
    manager.CollectPreloadObjectsFromAssetBundleLoadAssetOperations(ids);
    EXPECT_EQ((std::vector<int>{-1, 8, 12, 30, 40}), ToVector(ids));

    // The manager outlives this test while the fakes are on its stack, so the pointers must be
    // taken out before it returns.
    manager.RemoveAssetBundleLoadAssetOperation(AsOperation(done1));
    manager.RemoveAssetBundleLoadAssetOperation(AsOperation(done2));
    manager.RemoveAssetBundleLoadAssetOperation(AsOperation(pending));
    manager.RemoveAssetBundleLoadAssetOperation(nullptr);
    EXPECT_EQ(0u, manager.GetPendingLoadAssetOperationCount());
    // The function is a global setting, so it is reset for the tests that follow.
    SetAssetBundleLoadAssetOperationPreloadFunction(nullptr);
}

namespace AssetBundleManagerTestsSupport
{
// Tests over real serialized files in a temporary folder and the real persistent manager.
class AssetBundleManagerFileTest : public AssetBundleManagerTest
{
protected:
    void SetUp() override
    {
        // A writable array and not a string constant, because mkdtemp replaces the X characters in
        // place with the name it picked.
        char folder[] = "/tmp/bundlemanagerXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Dir = folder;
        AssetBundleManagerTest::SetUp();
        FileSystem::Start();
        // Comes after the classes and the file system, both of which it relies on to load objects
        // from files.
        InitPathNamePersistentManager();
    }
    void TearDown() override
    {
        SetAssetBundleBuildHashServices(nullptr);
        // Objects are deleted while the persistent manager still exists; the manager goes next,
        // then the file system, and the folder last, when nothing has its files open any more.
        AssetBundleManagerTest::TearDown();
        CleanupPersistentManager();
        FileSystem::Shutdown();
        if (system(("rm -rf '" + m_Dir + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Dir;
    }
    // Gives the instance ID for an object in a file without loading it; ResolveInstanceIDToObject
    // does the loading.
    int IDIn(const std::string& path, int64_t localID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localID);
    }
    std::string m_Dir;
};

Hash128 HashOf(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    Hash128 hash;
    hash.hashData.words[0] = a;
    hash.hashData.words[1] = b;
    hash.hashData.words[2] = c;
    hash.hashData.words[3] = d;
    return hash;
}
// The hash services are plain function pointers and cannot carry state, so each case puts its
// answers into these globals before it runs the test.
Hash128 gClassHash;
Hash128 gScriptHash;
// The class ID is ignored, so all classes get the same hash. That is enough here, as the file has
// one plain type and one script type.
Hash128 ClassHash(int) { return gClassHash; }
Hash128 ScriptHash(const Hash128&) { return gScriptHash; }
const AssetBundleBuildHashServices kHashes = {&ClassHash, &ScriptHash};
} // namespace
using namespace AssetBundleManagerTestsSupport;

TEST_F(AssetBundleManagerFileTest, FileCompatibilityComparesStoredTypeHashesWithTheBuilds)
{
    SetAssetBundleBuildHashServices(&kHashes);
    const uint32_t classHash[4] = {1, 2, 3, 4};
    const uint32_t scriptHash[4] = {5, 6, 7, 8};
    const uint32_t scriptID[4] = {9, 9, 9, 9};
    const std::string classMessage = "The AssetBundle 'b' could not be loaded because it contains run-time classes of "
                                     "incompatible version. Rebuild the AssetBundle to fix this error.";
    const std::string scriptMessage =
        "The AssetBundle 'b' could not be loaded because it references scripts that are not compatible with the "
        "currently loaded ones. Rebuild the AssetBundle to fix this error.";
    struct Case
    {
        int version;
        bool typeTrees;
        Hash128 buildClass;
        Hash128 buildScript;
        std::string error;
    };
    // Two file versions are covered, and one differing word is enough to fail: the build's {1, 2,
    // 3, 5} against the stored {1, 2, 3, 4} gives the class message, and a changed script hash
    // gives the script message.
    const Case cases[] = {
        {17, false, HashOf(1, 2, 3, 4), HashOf(5, 6, 7, 8), ""},
        {17, false, HashOf(1, 2, 3, 5), HashOf(5, 6, 7, 8), classMessage},
        {17, false, HashOf(1, 2, 3, 4), HashOf(5, 6, 7, 0), scriptMessage},
        {16, false, HashOf(1, 2, 3, 4), HashOf(5, 6, 7, 8), ""},
        {16, false, HashOf(0, 2, 3, 4), HashOf(5, 6, 7, 8), classMessage},
        {16, false, HashOf(1, 2, 3, 4), HashOf(0, 6, 7, 8), scriptMessage},
        // Files with type trees are read tolerantly whatever their hashes.
        {17, true, HashOf(0, 0, 0, 0), HashOf(0, 0, 0, 0), ""},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        gClassHash = c.buildClass;
        gScriptHash = c.buildScript;
        TestSupport::SerializedFileWriter writer(c.version, false, c.typeTrees);
        const size_t textType = writer.AddType(TextAsset::GetClassIDStatic(), nullptr);
        memcpy(writer.GetType(textType).oldTypeHash, classHash, sizeof(classHash));
        const size_t scriptType = writer.AddScriptType(-1, 0, scriptID, nullptr);
        memcpy(writer.GetType(scriptType).oldTypeHash, scriptHash, sizeof(scriptHash));
        writer.AddScriptReference(0, 5);
        // Both objects are empty, since the verdict rests on the type hashes and not on object
        // data.
        writer.AddRawObject(2, textType, nullptr, 0);
        writer.AddRawObject(3, scriptType, nullptr, 0);
        // A new file name per case, so that no case can see what was read for an earlier one.
        const std::string path = m_Dir + "/file" + std::to_string(n++);
        ASSERT_TRUE(writer.WriteToFile(path));
        // This overload writes the error just on failure; on success the caller's text remains.
        std::string error = "unchanged";
        EXPECT_EQ(c.error.empty(), TestAssetBundleCompatibility(path, "b", error));
        EXPECT_EQ(c.error.empty() ? std::string("unchanged") : c.error, error);
    }
}

TEST_F(AssetBundleManagerFileTest, PreloadListsAreOrderedScriptsFirstThenByFileAndLocalIdentifier)
{
    TestSupport::SerializedFileWriter first(17, false, false);
    first.AddRawObjectOfClass(9, TextAsset::GetClassIDStatic(), nullptr, 0);
    first.AddRawObjectOfClass(5, TextAsset::GetClassIDStatic(), nullptr, 0);
    first.AddRawObjectOfClass(-3, TextAsset::GetClassIDStatic(), nullptr, 0);
    first.AddRawObjectOfClass(7, MonoScript::GetClassIDStatic(), nullptr, 0);
    TestSupport::SerializedFileWriter second(17, false, false);
    second.AddRawObjectOfClass(1, TextAsset::GetClassIDStatic(), nullptr, 0);
    second.AddRawObjectOfClass(2, MonoScript::GetClassIDStatic(), nullptr, 0);
    const std::string a = m_Dir + "/a", b = m_Dir + "/b";
    ASSERT_TRUE(first.WriteToFile(a));
    ASSERT_TRUE(second.WriteToFile(b));
    // Resolving the IDs makes both files known to the persistent manager, which gives the sort the
    // file locations it compares by.
    const int a9 = IDIn(a, 9), a5 = IDIn(a, 5), aNeg = IDIn(a, -3), aScript = IDIn(a, 7);
    const int b1 = IDIn(b, 1), bScript = IDIn(b, 2);

    AssetBundleManager& manager = GetAssetBundleManager();
    dynamic_array<int> ids;
    for (int id : {b1, a9, bScript, a5, aScript, aNeg})
        ids.push_back(id);
    // With no bundle and no dependency names nothing is expanded, so the call does nothing but
    // sort the list.
    manager.CollectPreloadDataDependencies(nullptr, Names({}), false, ids);
    // The file is compared before the local identifier: script 7 of file a precedes script 2 of
    // file b. Local identifiers compare as signed numbers, so -3 comes before 5 and 9.
    EXPECT_EQ((std::vector<int>{aScript, bScript, aNeg, a5, a9, b1}), ToVector(ids));

    // With the flag set, everything but the scripts is dropped from the list, and their order is
    // kept.
    manager.CollectPreloadDataDependencies(nullptr, Names({}), true, ids);
    EXPECT_EQ((std::vector<int>{aScript, bScript}), ToVector(ids));
}

TEST_F(AssetBundleManagerFileTest, UnloadingDestroysOrDetachesTheObjectsOfTheBundlesFiles)
{
    for (bool unloadAll : {true, false})
    {
        SCOPED_TRACE(unloadAll ? "unload all" : "keep objects");
        TestSupport::SerializedFileWriter writer(17, false, false);
        writer.AddRawObjectOfClass(2, TextAsset::GetClassIDStatic(), nullptr, 0);
        writer.AddRawObjectOfClass(3, TextAsset::GetClassIDStatic(), nullptr, 0);
        const std::string real = m_Dir + "/cab";
        ASSERT_TRUE(writer.WriteToFile(real));
        const std::string mounted = "archive:/CAB-1234/CAB-1234";
        // The remap lets an archive path read the plain file, so the test needs no mounted
        // archive. It has to be set before the object is resolved on the next line.
        GetPersistentManager().SetPathRemap(mounted, real);
        Object* asset = ResolveInstanceIDToObject(IDIn(mounted, 2));
        ASSERT_NE(nullptr, asset);
        // Kept as an ID because the pointer dangles once the unload has destroyed the asset.
        const int assetID = asset->GetInstanceID();

        const std::string backing = m_Dir + "/backing";
        ASSERT_EQ(0, system(("touch '" + backing + "'").c_str()));
        AssetBundle* bundle = CreateBundle("unloaded");
        // UnloadAssetBundle destroys a bundle that has an archive, so TearDown must not touch it
        // again.
        m_Bundles.pop_back();
        const int bundleID = bundle->GetInstanceID();
        // The first node gives the prefix "CAB-1234/", and with the node's own name that makes
        // "archive:/CAB-1234/CAB-1234", the path the asset was loaded from. That match is how the
        // unload finds the file's objects.
        bundle->m_ArchiveStorage = MakeArchive({"CAB-1234", "CAB-1234.resS"});
        m_Readers.pop_back(); // the bundle's reference is handed over
        bundle->m_BackingPath = backing;
        GetAssetBundleManager().RegisterAssetBundle(bundle);

        UnloadAssetBundle(*bundle, unloadAll);
        EXPECT_EQ(nullptr, Object::IDToPointer(bundleID));
        EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleWithName("unloaded"));
        struct stat info;
        // A failing stat means the backing file was deleted, which happens in both modes.
        EXPECT_NE(0, stat(backing.c_str(), &info));
        // The one difference between the modes: the asset is destroyed when everything is unloaded
        // and survives otherwise.
        EXPECT_EQ(!unloadAll, Object::IDToPointer(assetID) != nullptr);
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(mounted));
        // A kept object no longer belongs to the file.
        EXPECT_EQ(0, GetPersistentManager().GetLocalFileID(assetID));
        if (Object* kept = Object::IDToPointer(assetID))
            delete_object_internal(kept);
        // The path and file name are reused in the next pass, which sets the remap again for a
        // newly written file.
        GetPersistentManager().SetPathRemap(mounted, "");
    }
}

TEST_F(AssetBundleManagerTest, UnloadingABundleWithoutArchiveOnlyForgetsIt)
{
    AssetBundle* bundle = CreateBundle("gone");
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(1u, m_Log.Count("Resource file has already been unloaded."));
    EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleWithName("gone"));
    // Without an archive the bundle object survives the call, so unlike in the test above it stays
    // in m_Bundles for TearDown.
    EXPECT_EQ(bundle, Object::IDToPointer(bundle->GetInstanceID()));
}

// Inspects the list of registered start-up and clean-up callbacks without running them, so no
// fixture is needed.
TEST(AssetBundleStaticGlobals, ManagerAndCompatibilityRegistryAreRegisteredForStartUpAndCleanUp)
{
    typedef RuntimeStatic<AssetBundleManager> ManagerStatic;
    typedef RuntimeStatic<AssetBundle::ClassCompatibilityRegistry> RegistryStatic;
    int managerEntries = 0, registryEntries = 0;
    for (int i = 0; i < RegisterRuntimeInitializeAndCleanup::GetCallbackCount(); ++i)
    {
        const RegisterRuntimeInitializeAndCleanup::OrderedCallback& entry = RegisterRuntimeInitializeAndCleanup::GetCallback(i);
        // The callbacks' addresses identify the entry. The match must come before the cast,
        // because userData is untyped and other entries keep other descriptors there.
        if (entry.init == &ManagerStatic::StaticInitialize && entry.cleanup == &ManagerStatic::StaticDestroy)
        {
            const ManagerStatic& descriptor = *static_cast<const ManagerStatic*>(entry.userData);
            EXPECT_EQ(1, entry.order);
            EXPECT_EQ(12, descriptor.GetLabel());
            EXPECT_EQ(16, descriptor.GetAlignment());
            EXPECT_STREQ("AssetBundle", descriptor.GetAreaName());
            EXPECT_STREQ("AssetBundleManager", descriptor.GetObjectName());
            ++managerEntries;
        }
        // The registry has no start-up callback, only a clean-up one, so it is recognised by a
        // null init together with its own destroy function.
        if (entry.init == nullptr && entry.cleanup == &RegistryStatic::StaticDestroy)
        {
            const RegistryStatic& descriptor = *static_cast<const RegistryStatic*>(entry.userData);
            EXPECT_EQ(0, entry.order);
            EXPECT_EQ(6, descriptor.GetLabel());
            EXPECT_STREQ("", descriptor.GetAreaName());
            ++registryEntries;
        }
    }
    // Exactly one entry each: with none the object would miss its clean-up, and with two the
    // callbacks would run twice.
    EXPECT_EQ(1, managerEntries);
    EXPECT_EQ(1, registryEntries);
}
