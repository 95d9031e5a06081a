// A game whose first scene holds render settings, lightmap settings and a directional light, loaded
// by the player's own start-up and first-scene steps: the level managers land in their slots and push
// their state, the light registers with the light manager, and the clean-up takes everything away.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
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

using namespace PlayerTest;

namespace PlayerLightingTestsSupport
{
// The start-up entry accepts whatever arguments it is given and reports success, and the clean-up
// entry does nothing, so the case can run the player's start-up and shut-down without a scripting
// runtime.
const PlayerScriptingHooks kLightingTestScripting = {
    [](const std::string*, size_t, const std::string&, int, const char**, bool) { return true; },
    []() {},
    nullptr,
    nullptr,
};

// level0's lighting, as a game stores it: fog, a flat ambient, no lightmaps, and the floor lit by a
// directional light.
bool AddLevelLighting(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    // The static_cast is unchecked, so the class ID passed to Produce must name the same type as
    // the cast.
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(kClassID_RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(
        Object::Produce(kClassID_LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    settings->SetAmbientMode(kAmbientFlat);
    settings->SetAmbientLightOld(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    settings->SetFogMode(kFogLinear);
    settings->SetUseFog(true);
    lightmaps->Reset();
    // Neither settings object is a component of a game object, so the caller learns of them only
    // through this list.
    extra.push_back(settings);
    extra.push_back(lightmaps);
    // If no object has this exact name, the function still returns true without adding a light;
    // the test's count of one light is what catches that.
    for (GameObject* go : gameObjects)
        if (std::strcmp(go->GetName(), "Demo Floor") == 0)
        {
            std::string error;
            Light* light = static_cast<Light*>(AddComponent(*go, kClassID_Light, nullptr, &error));
            if (light == nullptr)
                return false;
            light->SetType(kLightDirectional);
            light->SetIntensity(1.5f);
            // A light shines along its local forward axis. Turning (0, 0, 1) by 90 degrees about x
            // gives (0, -1, 0), the direction the test expects.
            static_cast<Transform*>(go->GetTransformPtr())->SetLocalEulerAngles(Vector3f(90, 0, 0));
            extra.push_back(light);
        }
    return true;
}

int gLightingFrames = 0;
void CountLightingFrame()
{
    ++gLightingFrames;
}
} // namespace PlayerLightingTestsSupport

using namespace PlayerLightingTestsSupport;

TEST(PlayerLighting, TheFirstScenesLightingManagersLoadIntoTheirSlotsAndTheLightRegisters)
{
    // The claim must come before Start, because a process that has already started the engine
    // cannot run this case.
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    InProcessFirstScene player;
    // A fatal assertion inside Start would only leave Start itself; the wrapper makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(player.Start("playerlighting", &AddLevelLighting, &kLightingTestScripting));
    EXPECT_NE(nullptr, GetLightManagerPtr()) << "the render settings' class started the light manager";
    // Hooked up after Start, so the count covers only the frame steps below.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFreeSlot1] = &CountLightingFrame;
    // Cleared before the scene loads, so that a mode left over from start-up cannot satisfy the
    // fog check below.
    ZazovoDor::g_GlobalFogMode = 0;

    // The first scene loads after the splash, with the first frame.
    EXPECT_TRUE(PlayerFrameLoopStep());
    EXPECT_EQ(1, gLightingFrames);
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, settings) << "level0's render settings are in slot 24";
    EXPECT_EQ(kAmbientFlat, settings->GetAmbientMode());
    EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 1), settings->GetAmbientSkyColor());
    // The stored 0.2 is a gamma value while the probe holds linear light, so the expected value is
    // converted first.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.2f), settings->GetFinalAmbientProbe().sh[0]) << "pushed when the scene became active";
    EXPECT_EQ(kFogLinear, ZazovoDor::g_GlobalFogMode);
    EXPECT_NE(nullptr, GetLightmapSettingsPtr()) << "and its lightmap settings in slot 25";
    EXPECT_EQ(0, GetLightmapSettings().GetLightmapCount());

    // This has to be fatal, since front() on an empty list would give no valid light.
    ASSERT_EQ(1u, GetLightManager().GetAllLights().size_slow());
    Light& light = GetLightManager().GetAllLights().front();
    EXPECT_EQ(kLightDirectional, light.GetType());
    EXPECT_EQ(1.5f, light.GetIntensity());
    EXPECT_EQ(light.GetInstanceID(), light.GetLightData().m_OwnerInstanceID);
    const Vector3f direction = light.GetLightData().GetWorldDirection();
    // The angles pass through floating-point rotation maths, so y is compared with a tolerance.
    EXPECT_NEAR(-1.0f, direction.y, 1e-5f) << "the floor's light shines straight down";
    EXPECT_EQ(&light, settings->GetSun()) << "the brightest directional light is the sun";

    EXPECT_TRUE(PlayerFrameLoopStep());
    // The callback table is global; emptying it keeps the counter from running in later frames.
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    // The clean-up destroys the scene's objects, so settings and light must not be used after this
    // call.
    player.CleanUpPlayer();
    EXPECT_EQ(nullptr, GetLightManagerPtr()) << "and the light manager went with the classes";
    player.Close();
}
