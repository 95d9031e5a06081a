// A game whose first scene holds a terrain over a terrain asset, loaded by the player's own start-up
// and first-scene steps: the terrain module installs its manager, the terrain registers with it as
// the scene wakes, the loaded asset answers height queries, each camera's culling hands it a renderer
// set stamped with the rendered-frame count, and the module's clean-up uninstalls the manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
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
