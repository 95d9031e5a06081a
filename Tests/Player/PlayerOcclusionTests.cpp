// A game whose first scene holds scene settings with occlusion data, loaded by the player's own
// start-up and first-scene steps: the occlusion module is installed, the settings land in slot 23
// with their tome, the next camera's rebuild makes the renderer scene's static range and binds the
// portal to its gate, and the clean-up frees the data after the renderer scene has dropped it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Umbra/UmbraKit.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Occlusion/SceneSettings.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Tests/Player/InProcessFirstScene.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/TestTomeWriter.h"

using namespace PlayerTest;

namespace PlayerOcclusionTestsSupport
{
const PlayerScriptingHooks kOcclusionTestScripting = {
    [](const std::string*, size_t, const std::string&, int, const char**, bool) { return true; },
    []() {},
    nullptr,
    nullptr,
};

// level0's occlusion data: one room holding everything, object 0 standing for "Demo Root"'s mesh
// renderer, object 1 with a user ID past the objects array (no renderer: a placeholder), and one gate
// whose user ID 1 follows the one objects entry: the portal on "Demo Floor".
bool AddLevelOcclusion(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    Renderer* renderer = nullptr;
    OcclusionPortal* portal = nullptr;
    for (GameObject* go : gameObjects)
    {
        std::string error;
        if (std::strcmp(go->GetName(), "Demo Root") == 0)
        {
            renderer = static_cast<Renderer*>(AddComponent(*go, kClassID_MeshRenderer, nullptr, &error));
            if (renderer != nullptr)
                extra.push_back(renderer);
        }
        if (std::strcmp(go->GetName(), "Demo Floor") == 0)
        {
            portal = static_cast<OcclusionPortal*>(AddComponent(*go, kClassID_OcclusionPortal, nullptr, &error));
            if (portal != nullptr)
            {
                portal->SetIsOpen(false);
                extra.push_back(portal);
            }
        }
    }
    if (renderer == nullptr || portal == nullptr)
        return false;
    TestSupport::TestTome tome;
    tome.clusters.push_back(TestSupport::MakeTomeBox(-100, -100, -100, 100, 100, 100));
    tome.objects.push_back({0, 0, TestSupport::MakeTomeBox(-1, -1, -1, 1, 1, 1)});
    tome.objects.push_back({1, 0, TestSupport::MakeTomeBox(4, -1, -1, 6, 1, 1)});
    tome.clusters.push_back(TestSupport::MakeTomeBox(100, -100, -100, 200, 100, 100));
    tome.gates.push_back({1, 0, 1, TestSupport::MakeTomeBox(99, -1, -1, 101, 1, 1)});
    const std::vector<uint8_t> bytes = tome.Write();

    SceneSettings* settings =
        static_cast<SceneSettings*>(Object::Produce(kClassID_SceneSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    dynamic_array<PPtr<Renderer> > renderers;
    renderers.push_back(PPtr<Renderer>(renderer));
    dynamic_array<PPtr<OcclusionPortal> > portals;
    portals.push_back(PPtr<OcclusionPortal>(portal));
    settings->SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
    if (settings->GetUmbraTome() == nullptr)
        return false;
    extra.push_back(settings);
    return true;
}
} // namespace PlayerOcclusionTestsSupport

using namespace PlayerOcclusionTestsSupport;

TEST(PlayerOcclusion, TheFirstScenesOcclusionDataLoadsAndTheNextCameraCullsWithIt)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    InProcessFirstScene player;
    ASSERT_NO_FATAL_FAILURE(player.Start("playerocclusion", &AddLevelOcclusion, &kOcclusionTestScripting));
    ASSERT_NE(nullptr, GetIUmbra()) << "the occlusion module installed itself at start-up";

    // The first scene loads after the splash, with the first frame.
    EXPECT_TRUE(PlayerFrameLoopStep());
    SceneSettings* settings = GetSceneSettingsPtr();
    ASSERT_NE(nullptr, settings) << "level0's scene settings are in slot 23";
    ASSERT_NE(nullptr, settings->GetUmbraTome());
    EXPECT_EQ(2, GetIUmbra()->GetUmbraObjectCount(settings->GetUmbraTome()));
    ASSERT_EQ(1u, settings->GetPVSObjectsArray().size());
    Renderer* renderer = settings->GetPVSObjectsArray()[0];
    ASSERT_NE(nullptr, renderer);
    ASSERT_EQ(1u, settings->GetPVSPortalsArray().size());
    OcclusionPortal* portal = settings->GetPVSPortalsArray()[0];
    ASSERT_NE(nullptr, portal);
    EXPECT_FALSE(portal->GetIsOpen());

    // The settings' awake asked the renderer scene to rebuild; the next camera does.
    RendererScene& scene = GetRendererScene();
    Renderer::UpdateAllRenderersInternal(false);
    scene.BeginCameraRender();
    EXPECT_FALSE(scene.IsStaticPVSRebuildRequested());
    EXPECT_EQ(settings->GetUmbraTome(), scene.GetUmbraTome());
    ASSERT_EQ(2, scene.GetStaticObjectCount());
    EXPECT_EQ(static_cast<BaseRenderer*>(renderer), scene.GetRendererNode(0).renderer);
    EXPECT_EQ(0, renderer->GetSceneHandle());
    EXPECT_EQ(nullptr, scene.GetRendererNode(1).renderer) << "object 1's renderer is missing: a placeholder";
    EXPECT_EQ(0, portal->GetPortalIndex());
    ASSERT_NE(nullptr, scene.GetUmbraGateState());
    {
        Umbra::GateStateVector states(scene.GetUmbraGateState(), scene.GetUmbraTome()->getGateStateSize(), false);
        EXPECT_FALSE(states.isOpen(0)) << "the stored closed state reached the gate";
        portal->SetIsOpen(true);
        EXPECT_TRUE(states.isOpen(0));
    }

    EXPECT_TRUE(PlayerFrameLoopStep());
    player.CleanUpPlayer();
    EXPECT_EQ(nullptr, GetRendererScene().GetUmbraTome()) << "the scene dropped the tome before it was freed";
    EXPECT_EQ(0, GetRendererScene().GetStaticObjectCount());
    EXPECT_EQ(nullptr, GetIUmbra()) << "the module's clean-up uninstalled it";
    player.Close();
}
