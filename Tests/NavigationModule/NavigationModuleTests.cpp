// The navigation module over assets of writer-made tiles: loading layers and their failures, scenes
// sharing assets, the stored forms of the asset and the areas, and the manager's queries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/NavigationModule/NavigationModuleWorld.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectStreams.h"

using namespace NavigationModuleWorld;
namespace W = NavMeshTileWriter;

// Every test runs between Start and Stop, so the object system, the class registrations and the
// manager are made anew each time and nothing loaded by one test is seen by the next. Objects made
// through Data or New leave their instance ID in m_Objects, which is how Stop finds them again.
class NavigationModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(m_Objects); }

    // Valid only between SetUp and TearDown, because the manager is made by the class
    // initialisation that Start runs. The pointer is not checked here.
    NavMeshManager& Manager() { return *GetNavMeshManager(); }
    // Builds an asset and records its ID but does not load it. A test passes the result on to
    // LoadData or LoadNavMeshData, or edits its tiles first.
    NavMeshData* Data(const std::vector<W::Tile>& tiles, const NavMeshParams& params = TestParams())
    {
        return NewData(m_Objects, tiles, params);
    }
    // Produces an object with 0 as its ID and reads the ID it was given back from the object. T
    // has to be one of the classes Start registers. The areas tests call Reset on the result
    // before they rely on default names and costs.
    template<class T>
    T* New()
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // Puts the point first and fixes the filter to a default one, so that most queries read as a
    // position and a reach. A test that needs another filter calls SamplePosition itself.
    bool Sample(const Vector3f& p, float maxDistance, NavMeshHit* hit)
    {
        return Manager().SamplePosition(hit, p, dtQueryFilter(), maxDistance);
    }

    // IDs rather than pointers: an object that a test has already destroyed resolves to null in
    // Stop and is skipped, where a kept pointer would dangle.
    std::vector<int> m_Objects;
};

namespace
{
// The logged texts without the line end the log adds.
std::vector<std::string> Logged()
{
    std::vector<std::string> texts;
    // Each text is taken by value because the loop below trims it. Messages is static, so callers
    // keep a LogCapture in scope while they call this.
    for (std::string text : LogCapture::Messages())
    {
        // Removes several line ends if there are several; the test for an empty text must come
        // first, since back() on an empty string is undefined.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

// A sound square but for one polygon with area 40, beyond the area indices 0 to 31 that the areas
// tests accept. The load test puts it second in its asset, so that the load fails after a good
// tile has gone in.
W::Tile BadAreaTile(int x, int y)
{
    W::Tile tile = W::SquareTile(x, y);
    tile.polys[0].area = 40;
    return tile;
}

// Only the version differs from a tile that loads, so a refusal can come from nothing but the
// version.
W::Tile Version15Tile()
{
    W::Tile tile = W::SquareTile(0, 0);
    tile.version = 15;
    return tile;
}

// What a query leaves behind when it finds nothing: the position and the distance at plus
// infinity, hit and mask at 0. Exact comparison is right here, since infinity equals itself and a
// merely large number would fail. The normal is not looked at.
void ExpectInvalidHit(const NavMeshHit& hit, const std::string& what)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(inf, hit.position.x) << what;
    EXPECT_EQ(inf, hit.position.y) << what;
    EXPECT_EQ(inf, hit.position.z) << what;
    EXPECT_EQ(inf, hit.distance) << what;
    EXPECT_EQ(0, hit.hit) << what;
    EXPECT_EQ(0, hit.mask) << what;
}
} // namespace

// Each load: what it logs, how many layers stay loaded, and whether a mesh remains.
TEST_F(NavigationModuleTest, LoadsLogTheirFailureAndKeepOnlySoundLayers)
{
    // 0.4 becomes 0.4001. The row that uses it expects a refusal, so the comparison of bake
    // settings leaves no room for even so small a difference.
    NavMeshParams climb = TestParams();
    climb.walkableClimb += 1e-4f;
    // 0.3 against the usual 0.1, a large change, yet its row expects two layers and no message:
    // the cell size takes no part in the comparison.
    NavMeshParams cell = TestParams();
    cell.cellSize = 0.3f;
    // assets[i] is loaded with params[i], in order, into the same manager. The messages, the layer
    // count and the mesh are judged once after the last load of the row, so a row with two assets
    // shows what the second did to the first.
    struct Case
    {
        const char* what;
        std::vector<std::vector<W::Tile> > assets;
        std::vector<NavMeshParams> params;
        std::vector<std::string> messages;
        int layers;
        bool mesh;
    } cases[] = {
        {"a version-15 tile", {{Version15Tile()}}, {TestParams()},
         {"Loading NavMesh failed - wrong format. Please rebake the NavMesh."}, 0, false},
        {"walkableClimb differs by 1e-4", {{W::SquareTile(0, 0)}, {W::SquareTile(1, 0)}}, {TestParams(), climb},
         {"Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."}, 1, true},
        {"cellSize alone differs", {{W::SquareTile(0, 0)}, {W::SquareTile(1, 0)}}, {TestParams(), cell}, {}, 2, true},
        {"a tile failing validation", {{W::SquareTile(0, 0)}, {W::SquareTile(1, 0), BadAreaTile(2, 0)}},
         {TestParams(), TestParams()}, {"Loading NavMesh tile #1 failed. Error code: 80000008"}, 1, true},
        {"an asset without tiles", {{}}, {TestParams()}, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The handles LoadData returned, one for each asset; 0 stands for a load that did not
        // take.
        std::vector<int> layers;
        for (size_t i = 0; i < c.assets.size(); ++i)
            layers.push_back(Manager().LoadData(Data(c.assets[i], c.params[i])));
        // Compares the whole list, so a message too many fails the row just as a missing one does.
        EXPECT_EQ(c.messages, Logged()) << c.what;
        EXPECT_EQ(c.layers, Manager().GetLoadedLayerCount()) << c.what;
        EXPECT_EQ(c.mesh, Manager().GetInternalNavMesh() != nullptr) << c.what;
        if (c.mesh)
        {
            // A refused or failed layer leaves no tile behind (its first tile was added before the bad one).
            if (c.layers == 1)
            {
                EXPECT_EQ(nullptr, Manager().GetInternalNavMesh()->getTileAt(2, 1, 0)) << c.what;
                // In both rows that end with one layer it is the second asset that was turned
                // down, so its handle, the last one, must be 0.
                EXPECT_EQ(0, layers.back()) << c.what;
            }
        }
        // The point is half a unit above the middle of square (0, 0), which is the first asset in
        // each row that keeps a mesh. Finding it shows that the failed second load did not harm
        // the first.
        NavMeshHit hit;
        EXPECT_EQ(c.mesh, Sample(Vector3f(5, 0.5f, 5), 1.0f, &hit)) << c.what;
        // The next row loads a tile at (0, 0) again and counts layers from zero, so it has to
        // start from an empty manager. The assets themselves live on until TearDown.
        Manager().Cleanup();
    }
}

// Tiles of the other byte order come out native; one cut short keeps its header and logs the body.
TEST_F(NavigationModuleTest, OtherByteOrderTilesReadAsNativeBytes)
{
    // The two descriptions differ in otherByteOrder alone, so after conversion the foreign tile's
    // bytes must equal those written for the native one.
    W::Tile native = W::LCorridorTile();
    W::Tile foreign = native;
    foreign.otherByteOrder = true;
    const std::vector<unsigned char> expected = W::Write(native);
    // Only the two swapped readers: the test is about the conversion they make while reading, and
    // the object is written swapped below to suit them.
    for (TestSupport::ReaderKind kind : {TestSupport::kStreamedSwapped, TestSupport::kSafeSwapped})
    {
        // Entry 0 stays whole, entry 1 loses its last 8 bytes and entry 2, added after them, has
        // no bytes. All three have to be in place before the object is written. The tile size of
        // 20 is not the default, so finding it again later shows that the parameters were read.
        NavMeshData* stored = Data({foreign, foreign}, TestParams(20.0f));
        // An empty entry stays empty; a cut-short one stays as read.
        stored->GetNavMeshTiles()[1].m_MeshData.resize_uninitialized(expected.size() - 8);
        stored->GetNavMeshTiles().push_back(NavMeshTileData());
        TypeTree tree;
        GenerateTypeTree(*stored, tree);
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*stored, true);
        NavMeshData* copy = New<NavMeshData>();
        // Catches what reading logs. It has to be open before ReadObject and examined before the
        // load further down adds its own messages.
        LogCapture log;
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        const std::string how = TestSupport::ReaderName(kind);
        // An assertion that ends the test, because the lines below index into the entries.
        ASSERT_EQ(3u, copy->GetNavMeshTiles().size()) << how;
        const dynamic_array<uint8_t>& tile = copy->GetNavMeshTiles()[0].m_MeshData;
        EXPECT_EQ(expected, std::vector<unsigned char>(tile.begin(), tile.end())) << how;
        EXPECT_TRUE(copy->GetNavMeshTiles()[2].m_MeshData.empty()) << how;
        // Exactly one message: the shortened entry reports its failed conversion, while the whole
        // one and the empty one pass silently.
        EXPECT_EQ(std::vector<std::string>{"!dtNavMeshDataSwapEndian (&data[0], data.size ())"}, Logged())
            << how;
        EXPECT_EQ(20.0f, copy->GetNavMeshParams().tileSize) << how;
        // The converted tile loads; the damaged one then fails cleanly.
        LogCapture loadLog;
        // The handle is 0 although entry 0 is sound: one bad tile fails the whole asset. The
        // message counts tiles from 0, so the second entry is #1.
        EXPECT_EQ(0, Manager().LoadData(copy)) << how;
        EXPECT_EQ(1u, LogCapture::Count("Loading NavMesh tile #1 failed.")) << how;
        Manager().Cleanup();
    }
}

// Two scenes listing one asset share its one layer; it goes with the last of them.
TEST_F(NavigationModuleTest, ScenesSharingAnAssetKeepItUntilTheLastUnloads)
{
    // The first argument of the calls below is the scene. Loading for scene 2 adds a second pair
    // to the registry but no second layer and no second tile.
    NavMeshData* data = Data({W::SquareTile(0, 0)});
    Manager().LoadNavMeshData(1, data);
    Manager().LoadNavMeshData(2, data);
    EXPECT_EQ(1, Manager().GetLoadedLayerCount());
    EXPECT_EQ(1, Manager().GetInternalNavMesh()->getTileCount());
    EXPECT_EQ(data->GetInstanceID(), Manager().GetNavMeshDataInstanceID(0));
    NavMeshHit hit;
    // Scene 2 still lists the asset, so the mesh must go on answering; only the next unload, which
    // removes the last pair, takes the layer away.
    Manager().UnloadNavMeshData(1);
    EXPECT_TRUE(Sample(Vector3f(5, 0.5f, 5), 1.0f, &hit));
    Manager().UnloadNavMeshData(2);
    EXPECT_FALSE(Sample(Vector3f(5, 0.5f, 5), 1.0f, &hit));
    ExpectInvalidHit(hit, "after both scenes");
    EXPECT_EQ(0u, Manager().GetSceneRegistry().size());

    // Destroying a listed asset takes its layer and every pair naming it.
    NavMeshData* shared = Data({W::SquareTile(0, 0)});
    // Two pairs name the asset again, this time to be dropped by its destruction and not by
    // unloading scenes 3 and 4.
    Manager().LoadNavMeshData(3, shared);
    Manager().LoadNavMeshData(4, shared);
    // The ID stays in m_Objects. Stop will look it up, get null and pass over it.
    DestroySingleObject(shared);
    EXPECT_EQ(0, Manager().GetLoadedLayerCount());
    EXPECT_EQ(0u, Manager().GetSceneRegistry().size());
    // With no layer left the mesh itself is gone, not just empty.
    EXPECT_EQ(nullptr, Manager().GetInternalNavMesh());
}

// The class initialisation ties scenes to the manager: a loaded scene's settings (from the manager
// context, or from its awake queue in modes 1 and 5) hand their asset over, an unloaded scene takes
// it back.
TEST_F(NavigationModuleTest, SceneHooksLoadAndUnloadTheScenesAsset)
{
    // Looked at before a scene or an asset exists, so the two slots can have been filled only by
    // the start-up that Start performs.
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateNavMeshUpdate]);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kUpdateNavMeshPostScript]);
    // The context's settings hold square (0, 0) and the queued ones square (1, 0). The two cover x
    // 0 to 10 and x 10 to 20, so a sample at x 5 or x 15 tells which settings a scene used.
    NavMeshSettings* contextSettings = New<NavMeshSettings>();
    contextSettings->SetNavMeshData(Data({W::SquareTile(0, 0)}));
    NavMeshSettings* queuedSettings = New<NavMeshSettings>();
    queuedSettings->SetNavMeshData(Data({W::SquareTile(1, 0)}));
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, contextSettings);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*queuedSettings);
    AwakeFromLoadQueue empty(kMemTempAlloc);

    // Mode 0 ignores the queue and reads the context, which gives scene 7 square (0, 0).
    GlobalCallbacks::Get().beforeSceneAwake.Invoke(7, empty, 0);
    EXPECT_EQ(1, Manager().GetLoadedLayerCount());
    // Mode 5 reads the queue, which gives scene 8 square (1, 0) although the context still holds
    // the other settings.
    GlobalCallbacks::Get().beforeSceneAwake.Invoke(8, queue, 5);
    EXPECT_EQ(2, Manager().GetLoadedLayerCount());
    // Mode 1 with nothing queued does not fall back on the context: scene 9 gets no asset, and the
    // registry keeps its two pairs.
    GlobalCallbacks::Get().beforeSceneAwake.Invoke(9, empty, 1); // no settings in its queue
    EXPECT_EQ(2u, Manager().GetSceneRegistry().size());
    NavMeshHit hit;
    EXPECT_TRUE(Sample(Vector3f(15, 0.5f, 5), 1.0f, &hit));
    // Takes away only what scene 8 brought: x 15 is lost and x 5 still answers.
    GlobalCallbacks::Get().sceneUnloaded.Invoke(8);
    EXPECT_FALSE(Sample(Vector3f(15, 0.5f, 5), 1.0f, &hit));
    EXPECT_TRUE(Sample(Vector3f(5, 0.5f, 5), 1.0f, &hit));
    // The settings object is destroyed in TearDown; without this the context would go on pointing
    // at it.
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
}

// While its layer is loaded, the collection of unused assets takes the asset as a root; once the
// layer goes, it no longer does.
TEST_F(NavigationModuleTest, ALoadedAssetIsARootOfTheUnusedAssetCollection)
{
    NavMeshData* loaded = Data({W::SquareTile(0, 0)});
    NavMeshData* other = Data({W::SquareTile(1, 0)});
    Manager().LoadNavMeshData(1, loaded);
    // The first pass runs with the layer loaded and unloads it at its end, so the second pass sees
    // the same two assets without it.
    for (const bool layerLoaded : {true, false})
    {
        // A fresh state in each pass, because a mark left by the first would hide the change the
        // second looks for.
        GarbageCollectorState shared;
        shared.indexMap.Reserve(2);
        for (NavMeshData* data : {loaded, other})
        {
            // The map leads from an instance ID to a place in objects. The size before the push is
            // the place the object is about to take: 0 for loaded, 1 for other.
            shared.indexMap.Insert(data->GetInstanceID(), (int)shared.objects.size());
            shared.objects.push_back(ObjectState{data, (uint32_t)NavMeshData::GetClassIDStatic()});
        }
        GarbageCollectorThreadState state(shared);
        // Runs the root callbacks alone, without a collection, so a mark can come only from an
        // asset having been named as a root.
        GlobalCallbacks::Get().collectAssetRoots.Invoke(state);
        EXPECT_EQ(layerLoaded, shared.objects[0].IsMarked()) << layerLoaded;
        EXPECT_FALSE(shared.objects[1].IsMarked()) << layerLoaded;
        Manager().UnloadNavMeshData(1);
    }
}

// Names are matched with their case, so "walkable" finds nothing, and an empty name gives -1
// instead of the first unnamed area. The old name "Default" still leads to area 0, with a warning.
TEST_F(NavigationModuleTest, AreasByNameAndCost)
{
    NavMeshAreas* areas = New<NavMeshAreas>();
    areas->Reset();
    struct Case
    {
        const char* name;
        int area;
        const char* warning;
    } cases[] = {
        {"Walkable", 0, nullptr},
        {"Jump", 2, nullptr},
        {"walkable", -1, nullptr},
        {"", -1, nullptr},
        {"Default", 0, "The area name 'Default' is obsolete, please use 'Walkable' instead."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(c.area, areas->GetAreaFromName(c.name)) << c.name;
        // A row without a warning expects an empty log, so an unasked-for message fails it.
        EXPECT_EQ(c.warning != nullptr ? std::vector<std::string>{c.warning} : std::vector<std::string>(),
                  Logged())
            << c.name;
    }
    {
        LogCapture log;
        // 32 is the first index past the end. Both calls log; the read answers 0, and the loop
        // below shows that the refused write changed none of the 32 costs: Jump, area 2, costs 2
        // and the others 1.
        areas->SetAreaCost(32, 5.0f);
        EXPECT_EQ(0.0f, areas->GetAreaCost(40));
        EXPECT_EQ((std::vector<std::string>{"Index out of bounds", "Index out of bounds"}), Logged());
        for (unsigned i = 0; i < 32; ++i)
            EXPECT_EQ(i == 2 ? 2.0f : 1.0f, areas->GetAreaCost(i)) << i;
    }
    areas->SetAreaCost(3, 4.5f);
    EXPECT_EQ(4.5f, areas->GetAreaCost(3));
    const std::vector<core::string> names = areas->GetAreaNames();
    // Unnamed areas are left out, and the names come in index order: 0, 1, 2.
    EXPECT_EQ((std::vector<core::string>{"Walkable", "Not Walkable", "Jump"}), names);
}

// Stored areas read back in every reader; an area 0 stored as "Default" reads as "Walkable".
TEST_F(NavigationModuleTest, StoredAreasReadBackAndUpgradeTheDefaultName)
{
    // Changes the first area, one in the middle and the last, index 31, so an array read one
    // element short or shifted would show.
    NavMeshAreas* areas = New<NavMeshAreas>();
    areas->Reset();
    areas->SetArea(0, "Default", 1.5f);
    areas->SetArea(5, "Water", 3.25f);
    areas->SetArea(31, "Last", 7.0f);
    TypeTree tree;
    GenerateTypeTree(*areas, tree);
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        // Puts the old name back before each write, so every reader is given data that needs the
        // upgrade.
        areas->SetArea(0, "Default", 1.5f);
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*areas, TestSupport::IsSwapped(kind));
        NavMeshAreas* copy = New<NavMeshAreas>();
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        const std::string how = TestSupport::ReaderName(kind);
        EXPECT_EQ(core::string("Walkable"), copy->GetArea(0).name) << how;
        EXPECT_EQ(1.5f, copy->GetArea(0).cost) << how;
        EXPECT_EQ(core::string("Water"), copy->GetArea(5).name) << how;
        EXPECT_EQ(3.25f, copy->GetArea(5).cost) << how;
        EXPECT_EQ(core::string("Last"), copy->GetArea(31).name) << how;
        // Area 2 was not set here; its default cost must come through unharmed by its changed
        // neighbours.
        EXPECT_EQ(2.0f, copy->GetArea(2).cost) << how;
    }
}

// Point queries over one 10 x 10 square at y 0.
TEST_F(NavigationModuleTest, PointQueriesOnASquare)
{
    NavMeshHit hit;
    // Asked before anything is loaded: the query must answer false and still fill in the hit.
    EXPECT_FALSE(Sample(Vector3f(5, 0, 5), 1.0f, &hit));
    ExpectInvalidHit(hit, "nothing loaded");
    ASSERT_NE(0, Manager().LoadData(Data({W::SquareTile(0, 0)})));

    // The point stands over the middle of the square, so the distance to the mesh equals its
    // height: 2 is out of reach for 1 and within reach for 3.
    struct SampleCase
    {
        float height, maxDistance;
        bool found;
    } samples[] = {{2.0f, 1.0f, false}, {2.0f, 3.0f, true}, {0.5f, 1.0f, true}};
    for (const SampleCase& c : samples)
    {
        const bool found = Sample(Vector3f(5, c.height, 5), c.maxDistance, &hit);
        EXPECT_EQ(c.found, found) << c.height << " " << c.maxDistance;
        if (found)
        {
            EXPECT_NEAR(c.height, hit.distance, 1e-3f);
            EXPECT_NEAR(0.0f, hit.position.y, 1e-3f);
            EXPECT_EQ(1, hit.hit);
            EXPECT_EQ(1, hit.mask);
        }
        else
            ExpectInvalidHit(hit, "too far");
    }

    const dtQueryFilter filter;
    // False means nothing stood in the way; the hit then reports the end point, x 8.
    EXPECT_FALSE(Manager().Raycast(&hit, Vector3f(2, 0, 5), Vector3f(8, 0, 5), filter));
    EXPECT_EQ(0, hit.hit);
    EXPECT_NEAR(8.0f, hit.position.x, 1e-4f);
    EXPECT_NEAR(0.0f, hit.position.y, 1e-4f);
    // The ray leaves the square at x 10, 8 units from its start at x 2, and stops there instead of
    // at 15. Only the size of the normal's x is checked, not its sign.
    EXPECT_TRUE(Manager().Raycast(&hit, Vector3f(2, 0, 5), Vector3f(15, 0, 5), filter));
    EXPECT_EQ(1, hit.hit);
    EXPECT_NEAR(10.0f, hit.position.x, 1e-3f);
    EXPECT_EQ(0.0f, hit.normal.y);
    EXPECT_NEAR(1.0f, std::fabs(hit.normal.x), 1e-4f);
    EXPECT_NEAR(8.0f, hit.distance, 1e-3f);

    // From (3, 0, 5) the four edges lie 3, 7, 5 and 5 away, so the nearest point is on x 0.
    EXPECT_TRUE(Manager().DistanceToEdge(&hit, Vector3f(3, 0, 5), filter));
    EXPECT_NEAR(3.0f, hit.distance, 1e-3f);
    EXPECT_NEAR(0.0f, hit.position.x, 1e-3f);

    NavMeshManager::Triangulation triangulation;
    Manager().Triangulate(triangulation);
    EXPECT_EQ(4u, triangulation.vertices.size());
    // The square is cut as a fan from its first vertex, two triangles; areas holds one entry for
    // each triangle, not for each vertex.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3}), triangulation.indices);
    EXPECT_EQ((std::vector<int>{0, 0}), triangulation.areas);

    // No polygon passes an empty mask: nothing maps.
    dtQueryFilter none;
    none.setIncludeFlags(0);
    EXPECT_FALSE(Manager().SamplePosition(&hit, Vector3f(5, 0, 5), none, 1.0f));
}

// The crowd-wide settings clamp at 0 (a time that is no number too) and return to their defaults
// when the last layer goes.
TEST_F(NavigationModuleTest, CrowdSettingsClampAndResetWithTheLastLayer)
{
    // The handle is kept because unloading this one layer is what resets the settings at the end.
    const int layer = Manager().LoadData(Data({W::SquareTile(0, 0)}));
    struct Case
    {
        float time;
        int iterations;
        float storedTime;
        int storedIterations;
    } cases[] = {{3.5f, 250, 3.5f, 250}, {-1.0f, -5, 0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 7, 0.0f, 7}};
    // The row that is no number must be stored as 0: had it been kept, the comparison would fail,
    // since such a value does not equal even itself. The last row leaves 0 and 7 behind, so
    // finding 2 and 100 after the unload proves a reset.
    for (const Case& c : cases)
    {
        Manager().SetAvoidancePredictionTime(c.time);
        Manager().SetPathfindingIterationsPerFrame(c.iterations);
        EXPECT_EQ(c.storedTime, Manager().GetAvoidancePredictionTime()) << c.time;
        EXPECT_EQ(c.storedIterations, Manager().GetPathfindingIterationsPerFrame()) << c.iterations;
    }
    Manager().UnloadData(layer);
    EXPECT_EQ(2.0f, Manager().GetAvoidancePredictionTime());
    EXPECT_EQ(100, Manager().GetPathfindingIterationsPerFrame());
}

// Reads the path status as 2 for a path not yet computed and 0 for a complete one. The corridor
// turns once, so its three polygons give three corners: the start, the inside of the bend at (2,
// 10) and the target.
TEST_F(NavigationModuleTest, PathsAndTheirCorners)
{
    ASSERT_NE(0, Manager().LoadData(Data({W::LCorridorTile()}, TestParams(20.0f))));
    const dtQueryFilter filter;
    NavMeshPath path;
    EXPECT_EQ(2, path.GetStatus());
    EXPECT_EQ(3, Manager().CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(9, 0, 11), filter));
    EXPECT_EQ(0, path.GetStatus());
    Vector3f corners[8];
    const int count = Manager().CalculatePathCorners(corners, 8, path);
    // Ends the test on another count, so the lines below read only corners that were written.
    ASSERT_EQ(3, count);
    EXPECT_NEAR(1.0f, corners[0].x, 1e-4f);
    EXPECT_NEAR(2.0f, corners[1].x, 1e-4f);
    EXPECT_NEAR(10.0f, corners[1].z, 1e-4f);
    EXPECT_NEAR(9.0f, corners[2].x, 1e-4f);
    // One place cannot hold both a start and an end; the answer is 0 corners, not a shortened
    // list.
    EXPECT_EQ(0, Manager().CalculatePathCorners(corners, 1, path));

    // A source that is not a number leaves the earlier path as it was.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The call answers 0 polygons, but the path object still holds the status, the three polygons
    // and the target of the call before.
    EXPECT_EQ(0, Manager().CalculatePolygonPath(&path, Vector3f(nan, 0, 1), Vector3f(9, 0, 11), filter));
    EXPECT_EQ(0, path.GetStatus());
    EXPECT_EQ(3, path.GetPolygonCount());
    EXPECT_NEAR(9.0f, path.GetTargetPosition().x, 1e-4f);
}

// No way leads from the first island to x 8, so the status is 1, partial. The path keeps its
// single polygon, and its target moves to the closest point that can be reached: x 4 on the
// island's edge, at the asked z of 2.
TEST_F(NavigationModuleTest, APathToAnIslandIsPartialAndEndsNearest)
{
    ASSERT_NE(0, Manager().LoadData(Data({W::TwoIslandsTile()})));
    NavMeshPath path;
    EXPECT_EQ(1, Manager().CalculatePolygonPath(&path, Vector3f(2, 0, 2), Vector3f(8, 0, 2), dtQueryFilter()));
    EXPECT_EQ(1, path.GetStatus());
    EXPECT_NEAR(4.0f, path.GetTargetPosition().x, 1e-4f);
    EXPECT_NEAR(2.0f, path.GetTargetPosition().z, 1e-4f);
}

// After a middle tile goes, the triangulation still lists every polygon left; the stored tiles'
// bounds skip the empty entry.
TEST_F(NavigationModuleTest, TriangulationAndTileBoundsAfterRemovals)
{
    NavMeshData* data = Data({W::SquareTile(0, 0), W::SquareTile(1, 0), W::SquareTile(2, 0)});
    // The entries are now square 0, an empty one, square 1 and square 2. The load below must
    // accept the gap.
    data->GetNavMeshTiles().insert(data->GetNavMeshTiles().begin() + 1, NavMeshTileData());
    const int layer = Manager().LoadData(data);
    ASSERT_NE(0, layer);
    Manager().RemoveTileAt(layer, 1, 0);
    NavMeshManager::Triangulation triangulation;
    Manager().Triangulate(triangulation);
    // Two squares are left, with four vertices each. The minimum and maximum below keep the check
    // free of the order in which the tiles are listed.
    ASSERT_EQ(8u, triangulation.vertices.size());
    EXPECT_NEAR(0.0f, std::min(triangulation.vertices[0].x, triangulation.vertices[4].x), 1e-4f);
    EXPECT_NEAR(30.0f, std::max(triangulation.vertices[2].x, triangulation.vertices[6].x), 1e-4f);

    // The bounds come from the asset's stored tiles and not from the mesh, so the removed middle
    // square is still counted: three locations, x 0, 1 and 2.
    dynamic_array<TileLocation> bounds(kMemTempAlloc);
    Manager().GetSourceTileDataBounds(bounds);
    ASSERT_EQ(3u, bounds.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i, bounds[i].x);
        EXPECT_EQ(layer, bounds[i].layer);
    }
    // The stored tile goes back in place of the removed one.
    Manager().RestoreTileAt(layer, 1, 0);
    Manager().Triangulate(triangulation);
    // Three squares of four vertices. Filling the same object again gives 12 and not 20, so
    // Triangulate replaces what it held before.
    EXPECT_EQ(12u, triangulation.vertices.size());
}

// Off-mesh links between two squares 10 apart (walkable radius 0.5): a link from the first square's
// middle to the second's.
class OffMeshLinkTest : public NavigationModuleTest
{
protected:
    // Tiles 0 and 2 cover x 0 to 10 and x 20 to 30, with nothing between them, so a complete path
    // across needs the link. The mesh is loaded and the world set playing before the link object
    // is created.
    void SetUp() override
    {
        NavigationModuleTest::SetUp();
        SetIsWorldPlaying(true);
        ASSERT_NE(0, Manager().LoadData(Data({W::SquareTile(0, 0), W::SquareTile(2, 0)})));
        m_Start = &Node("Start", Vector3f(5, 0, 5));
        m_End = &Node("End", Vector3f(25, 0, 5));
        GameObject& holder = CreateGameObject("Link", "Transform", "OffMeshLink", nullptr);
        m_Objects.push_back(holder.GetInstanceID());
        m_Link = holder.QueryComponent<OffMeshLink>();
        // Registering asked for a build; the ends set afterwards (auto-update off) clear that request.
        m_Link->SetStartTransform(m_Start);
        m_Link->SetEndTransform(m_End);
        Manager().Update();
        // A connection of 0 means the link has none at this point.
        EXPECT_EQ(0u, m_Link->GetConnection());
        // With auto-update off the positions are handed over by this explicit call; the tests
        // start from the ends (5, 0, 5) and (25, 0, 5).
        m_Link->UpdatePositions();
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        // Game objects go first, newest to oldest, so the link's holder is destroyed before the
        // transforms it refers to. Their IDs then resolve to null when the base class calls Stop,
        // which destroys what is left, such as the assets.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                if (object->IsDerivedFrom(GameObject::GetClassIDStatic()))
                    DestroyObjectHighLevel(object);
        NavigationModuleTest::TearDown();
    }
    // The transform belongs to its game object, whose ID is recorded for TearDown; the reference
    // is good until then.
    Transform& Node(const char* name, const Vector3f& position)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        Transform& t = *go.QueryComponent<Transform>();
        t.SetPosition(position);
        return t;
    }
    // Whether a path from the first square reaches the second (through the link only).
    int PathStatus()
    {
        // A new path each time, so the status cannot be left over from an earlier call: 0 when the
        // link is used, 1 when the path stops at the first square.
        NavMeshPath path;
        Manager().CalculatePolygonPath(&path, Vector3f(2, 0, 2), Vector3f(28, 0, 8), dtQueryFilter());
        return path.GetStatus();
    }

    Transform* m_Start = nullptr;
    Transform* m_End = nullptr;
    OffMeshLink* m_Link = nullptr;
};

// SetArea acts at once, without an Update between the call and the check: area 1, named Not
// Walkable by default, drops the connection, and area 0 makes one again.
TEST_F(OffMeshLinkTest, TheAreaDecidesWhetherAConnectionIsMade)
{
    Manager().Update();
    ASSERT_NE(0u, m_Link->GetConnection());
    EXPECT_EQ(0, PathStatus());
    m_Link->SetArea(1);
    EXPECT_EQ(0u, m_Link->GetConnection());
    EXPECT_EQ(1, PathStatus());
    m_Link->SetArea(0);
    EXPECT_NE(0u, m_Link->GetConnection());
    EXPECT_EQ(0, PathStatus());
}

// Compares connection IDs to tell a kept connection from a rebuilt one. Moving an end does nothing
// by itself; UpdatePositions takes the new place at once, and auto-update takes it at the next
// Update if the end has moved far enough.
TEST_F(OffMeshLinkTest, MovesRebuildOnlyWhenAskedOrWithAutoUpdate)
{
    Manager().Update();
    const uint64_t first = m_Link->GetConnection();
    Vector3f start, end;
    float radius = 0;
    m_End->SetPosition(Vector3f(25, 0, 8));
    Manager().Update();
    EXPECT_EQ(first, m_Link->GetConnection());
    m_Link->UpdatePositions();
    ASSERT_TRUE(Manager().GetOffMeshConnection(m_Link->GetConnection(), &start, &end, &radius));
    EXPECT_EQ(8.0f, end.z);
    // The connection's radius is the walkable radius of the bake settings.
    EXPECT_EQ(0.5f, radius);

    m_Link->SetAutoUpdatePositions(true);
    // Read after auto-update is switched on, so that a rebuild caused by the switch would not be
    // mistaken for one caused by the move.
    const uint64_t second = m_Link->GetConnection();
    // The connection ends at z 8. A move to 8.4 is 0.4 away, less than the radius of 0.5; the
    // later move to 6 is 2 away.
    m_End->SetPosition(Vector3f(25, 0, 8.4f)); // within the radius: kept
    Manager().Update();
    EXPECT_EQ(second, m_Link->GetConnection());
    m_End->SetPosition(Vector3f(25, 0, 6)); // beyond it: rebuilt at the next frame
    Manager().Update();
    ASSERT_TRUE(Manager().GetOffMeshConnection(m_Link->GetConnection(), &start, &end, &radius));
    EXPECT_EQ(6.0f, end.z);
}

// Switching a link off keeps its connection and clears the flags of its polygon, which the default
// filter then refuses; switching it on sets them to 1 again. Registration is a separate matter: it
// outlasts the mesh and ends when the game object is deactivated.
TEST_F(OffMeshLinkTest, ADeactivatedLinkHasNoFlagsAndPathsAvoidIt)
{
    Manager().Update();
    m_Link->SetActivated(false);
    EXPECT_EQ(0u, Manager().GetInternalNavMesh()->getPolyFlags(m_Link->GetConnection()));
    EXPECT_EQ(1, PathStatus());
    m_Link->SetActivated(true);
    EXPECT_EQ(1u, Manager().GetInternalNavMesh()->getPolyFlags(m_Link->GetConnection()));
    EXPECT_EQ(0, PathStatus());
    // Unloading the mesh drops the connection; the link stays registered.
    Manager().Cleanup();
    EXPECT_EQ(0u, m_Link->GetConnection());
    EXPECT_EQ(1u, Manager().GetOffMeshLinks().size());
    m_Link->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(Manager().GetOffMeshLinks().empty());
}

// A stored link reads back its area, cost and ends in every reader.
TEST_F(OffMeshLinkTest, StoredLinksReadTheirArea)
{
    m_Link->SetArea(2);
    m_Link->SetCostOverride(3.5f);
    TypeTree tree;
    GenerateTypeTree(*m_Link, tree);
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(*m_Link, TestSupport::IsSwapped(kind));
        // A bare component without a game object. TearDown's first loop passes over it, and Stop
        // destroys it.
        OffMeshLink* copy = New<OffMeshLink>();
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        EXPECT_EQ(2u, copy->GetArea()) << TestSupport::ReaderName(kind);
        EXPECT_EQ(3.5f, copy->GetCostOverride()) << TestSupport::ReaderName(kind);
        // The ends are stored as references, so the copy must resolve to the very transform of the
        // fixture, not to a copy of it.
        EXPECT_EQ(m_End, copy->GetEndTransform()) << TestSupport::ReaderName(kind);
    }
}

namespace
{
// A link as version 2 stored it: the area under its old name.
struct Version2Link
{
    PPtr<GameObject> m_GameObject;
    uint8_t m_Enabled = 1;
    // The old field name. The class under test reads this value as its area, so the test looks for
    // 2 there.
    uint32_t m_NavMeshLayer = 2;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    float m_CostOverride = 1.5f;
    bool m_BiDirectional = false;
    bool m_Activated = true;
    bool m_AutoUpdatePositions = true;

    static const char* GetTypeString() { return "OffMeshLink"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Goes into the type tree, from which the reader can tell that the data is of the older
        // form.
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads after the single byte of m_Enabled, so the next four-byte value starts on a
        // boundary. The Align at the end does the same for the three flags.
        transfer.Align();
        transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_CostOverride, "m_CostOverride");
        transfer.Align();
        transfer.Transfer(m_BiDirectional, "m_BiDirectional");
        transfer.Transfer(m_Activated, "m_Activated");
        transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
        transfer.Align();
    }
};
} // namespace

// Writes the stand-alone struct through the real writers and reads the bytes into the real class,
// so the upgrade is tried on bytes laid out in the old way.
TEST_F(OffMeshLinkTest, Version2DataReadsTheAreaFromItsOldName)
{
    Version2Link stored;
    TypeTree tree;
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
    for (const bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes;
        // The sink appends to bytes through a cache; CompleteWriting has to run before the bytes
        // are read, or the tail might be missing. Swapping is a template argument, hence the two
        // branches.
        MemoryCacheWriter sink(bytes);
        if (swap)
        {
            StreamedBinaryWrite<true> write;
            write.Init(kNoTransferInstructionFlags).InitWrite(sink);
            stored.Transfer(write);
            write.GetCachedWriter().CompleteWriting();
        }
        else
        {
            StreamedBinaryWrite<false> write;
            write.Init(kNoTransferInstructionFlags).InitWrite(sink);
            stored.Transfer(write);
            write.GetCachedWriter().CompleteWriting();
        }
        OffMeshLink* copy = New<OffMeshLink>();
        // Only the safe readers, which match fields by name through the type tree; the layout
        // written here is not the one the class has now.
        TestSupport::ReadObject(swap ? TestSupport::kSafeSwapped : TestSupport::kSafe, bytes, tree, *copy);
        EXPECT_EQ(2u, copy->GetArea()) << swap;
        EXPECT_EQ(1.5f, copy->GetCostOverride()) << swap;
        EXPECT_FALSE(copy->GetBiDirectional()) << swap;
        EXPECT_TRUE(copy->GetAutoUpdatePositions()) << swap;
    }
}
