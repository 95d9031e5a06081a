// A game whose first scene holds a terrain over a terrain asset, loaded by the player's own start-up
// and first-scene steps: the terrain module installs its manager, the terrain registers with it as
// the scene wakes, the loaded asset answers height queries, each camera's culling hands it a renderer
// set stamped with the rendered-frame count, and the module's clean-up uninstalls the manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Player/InProcessFirstScene.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/NavMeshTileWriter.h"

using namespace PlayerTest;

namespace PlayerTerrainTestsSupport
{
const PlayerScriptingHooks kTerrainTestScripting = {
    [](const std::string*, size_t, const std::string&, int, const char**, bool) { return true; },
    []() {},
    nullptr,
    nullptr,
};

// level0 gets an asset of 33 x 33 samples all at the top, 200 x 50 x 200 world units, shown by a
// terrain on "Demo Floor" (at y -2).
bool AddLevelTerrain(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    for (GameObject* go : gameObjects)
    {
        if (std::strcmp(go->GetName(), "Demo Floor") != 0)
            continue;
        TerrainData* data =
            static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
        data->SetName("Demo Hills");
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(200, 50, 200));
        dynamic_array<float> ones(33 * 33, 1.0f, kMemTempAlloc);
        data->GetHeightmap().SetHeights(0, 0, 33, 33, ones.data(), false);
        extra.push_back(data);
        std::string error;
        Terrain* terrain = static_cast<Terrain*>(AddComponent(*go, kClassID_Terrain, nullptr, &error));
        if (terrain == nullptr)
            return false;
        terrain->SetTerrainData(PPtr<TerrainData>(data));
        extra.push_back(terrain);
        return true;
    }
    return false;
}
} // namespace PlayerTerrainTestsSupport

using namespace PlayerTerrainTestsSupport;

TEST(PlayerTerrain, TheFirstScenesTerrainRegistersAndEveryCameraCullsIt)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    InProcessFirstScene player;
    ASSERT_NO_FATAL_FAILURE(player.Start("playerterrain", &AddLevelTerrain, &kTerrainTestScripting));
    ITerrainManager* manager = GetITerrainManager();
    ASSERT_NE(nullptr, manager) << "the terrain module installed its manager at start-up";

    EXPECT_TRUE(PlayerFrameLoopStep());
    Terrain* terrain = manager->GetActiveTerrain();
    ASSERT_NE(nullptr, terrain) << "level0's terrain registered as the scene woke";
    TerrainData* data = manager->GetTerrainData(terrain);
    ASSERT_NE(nullptr, data);
    EXPECT_STREQ("Demo Hills", data->GetName());
    EXPECT_TRUE(data->HasUser(terrain->GetGameObjectPtr()));
    EXPECT_FLOAT_EQ(50.0f, terrain->SampleHeight(Vector3f(100, 20, 100)));
    float height = 0;
    ASSERT_TRUE(manager->GetInterpolatedHeight(data, terrain->GetPosition(), Vector3f(100, 0, 100), height));
    EXPECT_FLOAT_EQ(48.0f, height);

    // A navigation asset naming the terrain's data: a position sampled on its mesh takes the height
    // of the terrain under it (48) where the terrain is the nearer surface below the probe, the
    // mesh's own height where no terrain lies under it.
    {
        NavMeshManager* navigation = GetNavMeshManager();
        ASSERT_NE(nullptr, navigation) << "the navigation module made its manager at start-up";
        const Vector3f corner = terrain->GetPosition();
        // Two tiles at 47.8 (within the climb's probe of 48): one over the terrain's middle, one
        // past its far edge.
        const int tx = (int)std::floor((corner.x + 100.0f) / 10.0f), tz = (int)std::floor((corner.z + 100.0f) / 10.0f);
        const int px = (int)std::floor((corner.x + 200.0f) / 10.0f) + 1;
        NavMeshData* asset = static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName("Terrain NavMesh");
        NavMeshParams params;
        params.tileSize = 10.0f;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.4f;
        params.cellSize = 0.1f;
        asset->SetNavMeshParams(params);
        for (int x : {tx, px})
        {
            NavMeshTileWriter::Tile tile = NavMeshTileWriter::EmptyTile(x, tz);
            NavMeshTileWriter::AddRectangle(tile, tile.bmin[0], tile.bmin[2], tile.bmax[0], tile.bmax[2], 47.8f);
            NavMeshTileWriter::FitBounds(tile);
            const std::vector<unsigned char> bytes = NavMeshTileWriter::Write(tile);
            asset->GetNavMeshTiles().push_back(NavMeshTileData());
            asset->GetNavMeshTiles().back().m_MeshData.assign(bytes.data(), bytes.data() + bytes.size());
        }
        HeightmapData under;
        under.position = corner;
        under.terrainData = PPtr<Object>(data);
        asset->GetHeightmaps().push_back(under);
        const int layer = navigation->LoadData(asset);
        ASSERT_NE(0, layer);
        const struct
        {
            const char* where;
            float x, z, y;
        } samples[] = {
            {"over the terrain", tx * 10.0f + 5.0f, tz * 10.0f + 5.0f, 48.0f},
            {"past its edge", px * 10.0f + 5.0f, tz * 10.0f + 5.0f, 47.8f},
        };
        for (const auto& s : samples)
        {
            NavMeshHit hit;
            ASSERT_TRUE(navigation->SamplePosition(&hit, Vector3f(s.x, 47.8f, s.z), dtQueryFilter(), 0.1f)) << s.where;
            EXPECT_NEAR(s.x, hit.position.x, 1e-3f) << s.where;
            EXPECT_NEAR(s.z, hit.position.z, 1e-3f) << s.where;
            EXPECT_NEAR(s.y, hit.position.y, 1e-3f) << s.where;
        }
        navigation->UnloadData(layer);
        DestroySingleObject(asset);
    }

    // A camera's own culling hands it a renderer set of the terrain, stamped with the rendered-frame
    // count the player's services give.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(PlayerFrameLoopStep());
    GameObject& viewer = CreateGameObject("Terrain Viewer", "Transform", "Camera", nullptr);
    Camera* camera = viewer.QueryComponent<Camera>();
    ASSERT_NE(nullptr, camera);
    {
        CullResults results;
        camera->Cull(results, false);
    }
    const Terrain::Renderer* set = terrain->GetRenderer(camera, false);
    ASSERT_NE(nullptr, set) << "culling made the camera's set";
    EXPECT_NE(nullptr, GetTerrainFrameCountSource()) << "the player's services give terrains the frame count";
    EXPECT_EQ(GetTerrainRenderedFrameCount(), set->lastUsedFrame);
    DestroyObjectHighLevel(&viewer);

    // Tree wind: the start-up made the wind manager, whose hook the frame loop runs; a loaded wind
    // asset is a shared wind that a directional zone drives once a tree asks for it.
    SpeedTreeWindManager* winds = SpeedTreeWindManager::GetInstance();
    ASSERT_NE(nullptr, winds);
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateWindUpdate]);
    SpeedTreeWindAsset* windAsset = static_cast<SpeedTreeWindAsset*>(
        Object::Produce(kClassID_SpeedTreeWindAsset, 0, kMemBaseObject, kCreateObjectDefault));
    windAsset->AwakeFromLoad(0);
    GameObject& zone = CreateGameObject("Player Wind", "Transform", "WindZone", nullptr);
    // The zones' sum is kept for the frame: the next frame sees the new zone.
    EXPECT_TRUE(PlayerFrameLoopStep());
    SpeedTreeLocalWind* noLocal = nullptr;
    const AABB tree(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_EQ(&windAsset->GetWind(), winds->GetWind(tree, noLocal, *windAsset));
    EXPECT_TRUE(PlayerFrameLoopStep());
    EXPECT_GT(windAsset->GetWind().GetStrengthTarget(), 0.0f) << "the frame's wind step read the zone";
    EXPECT_EQ((double)GetWindTime(), windAsset->GetWind().GetLastTime());
    DestroyObjectHighLevel(&zone);
    windAsset->MainThreadCleanup();
    DestroySingleObject(windAsset);

    player.CleanUpPlayer();
    EXPECT_EQ(nullptr, GetITerrainManager()) << "the module's clean-up uninstalled it";
    player.Close();
}
