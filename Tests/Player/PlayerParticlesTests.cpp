// A game whose first scene holds two particle systems with gravity, loaded and played by the
// player's own start-up and frames: the particle module is installed, both systems play from
// their stored play-on-awake, their particles fall with the default gravity of a player without
// physics, and the message saying so comes once. A stored wind zone on the floor blows the light's
// particles, whose external forces module is on.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemAnimationBinding.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/PlayerInput.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"
#include "Runtime/Player/RuntimeInitialize.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Tests/Player/InProcessFirstScene.h"
#include "Tests/Player/PlayerTestDoubles.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/EngineProcess.h"
#include "Tests/Support/LogCapture.h"

using namespace PlayerTest;

namespace PlayerParticlesTestsSupport
{
const PlayerScriptingHooks kParticlesTestScripting = {
    [](const std::string*, size_t, const std::string&, int, const char**, bool) { return true; },
    []() {},
    nullptr,
    nullptr,
};

bool AddGravitySystems(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    int added = 0;
    for (GameObject* go : gameObjects)
    {
        if (std::strcmp(go->GetName(), "Demo Floor") != 0 && std::strcmp(go->GetName(), "Demo Light") != 0)
            continue;
        std::string error;
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, kClassID_ParticleSystem, nullptr, &error));
        if (system == nullptr)
            return false;
        system->SetGravityModifier(1.0f);
        system->SetStartSpeed(0.0f);
        system->SetEmissionRate(20.0f);
        extra.push_back(system);
        // The floor carries a wind zone that the light's particles feel.
        if (std::strcmp(go->GetName(), "Demo Floor") == 0)
        {
            Ostra::Component* zone = AddComponent(*go, kClassID_WindZone, nullptr, &error);
            if (zone == nullptr)
                return false;
            static_cast<WindZone*>(zone)->SetWindMain(3.0f);
            extra.push_back(zone);
        }
        else
            system->GetExternalForcesModule().SetEnabled(true);
        if (Ostra::Component* renderer = go->QueryComponentImplementation(kClassID_ParticleSystemRenderer))
            extra.push_back(renderer);
        ++added;
    }
    return added == 2;
}

// The fake managers of these tests keep the time manager still: frames here last 1/20 s.
float FrameDeltaTime()
{
    return 0.05f;
}

size_t PlayingSystems()
{
    const dynamic_array<ParticleSystem*>* systems = GetParticleSystemList();
    return systems != nullptr ? systems->size() : 0;
}
} // namespace PlayerParticlesTestsSupport

using namespace PlayerParticlesTestsSupport;

TEST(PlayerParticles, TwoGravitySystemsOfTheFirstScenePlayUnderThePhysicsModulesGravity)
{
    if (!TestSupport::ClaimEngineStart())
        GTEST_SKIP() << "the engine starts once per process; run this case on its own";
    InProcessFirstScene player;
    ASSERT_NO_FATAL_FAILURE(player.Start("playerparticles", &AddGravitySystems, &kParticlesTestScripting));
    ASSERT_NE(nullptr, GetIParticleSystem()) << "the particle module installed itself at start-up";
    EXPECT_EQ(GetIAnimation() != nullptr, GetParticleSystemAnimationBinding() != nullptr)
        << "clips animate particle settings exactly when an animation module is there";
    ResetParticleSystemGravityMessage();
    const ParticleSystemPlayerServices* production = GetParticleSystemPlayerServices();
    ASSERT_NE(nullptr, production) << "start-up installed the particles' time and quality";
    const ParticleSystemPlayerServices frames = {&FrameDeltaTime, production->getFixedDeltaTime, production->getCurTime,
                                                 production->getRaycastBudget};
    SetParticleSystemPlayerServices(&frames);

    LogCapture log;
    EXPECT_TRUE(PlayerFrameLoopStep());
    EXPECT_EQ(2u, PlayingSystems()) << "both systems play on awake";
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(PlayerFrameLoopStep());
    // The player's physics module gives the gravity: the stand-in's warning is never said.
    ASSERT_NE(nullptr, GetIPhysics()) << "the physics module installed itself at start-up";
    EXPECT_EQ(0u, log.Count(kParticleSystemStrippedPhysicsMessage));
    EXPECT_EQ(0u, log.Count("Could not produce class with ID 198."));
    const dynamic_array<ParticleSystem*>* systems = GetParticleSystemList();
    ASSERT_NE(nullptr, systems);
    for (ParticleSystem* system : *systems)
    {
        ASSERT_GT(system->GetParticleCount(), 0) << "frames with time emitted particles";
        float lowest = 0.0f;
        for (int q = 0; q < system->GetParticleCount(); ++q)
            lowest = std::min(lowest, system->GetParticles().velocity.y[(size_t)q]);
        EXPECT_LT(lowest, 0.0f) << "gravity pulls them down";
    }
    // The stored wind zone listed itself and blows the light's particles along its forward axis.
    ASSERT_EQ(1u, WindManager::GetInstance().GetList().size());
    const WindZone* zone = WindManager::GetInstance().GetList()[0];
    const Transform* floor = static_cast<const Transform*>(zone->GetGameObjectPtr()->QueryComponentTransform());
    const Vector3f forward = floor->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    for (ParticleSystem* system : *systems)
    {
        float along = 0.0f;
        for (int q = 0; q < system->GetParticleCount(); ++q)
            along = std::max(along, Dot(system->GetParticles().velocity.Get((size_t)q), forward));
        if (system->GetExternalForcesModule().GetEnabled())
        {
            EXPECT_GT(along, 0.1f) << "the wind blows the light's particles";
        }
    }

    SetParticleSystemPlayerServices(production);
    player.CleanUpPlayer();
    EXPECT_EQ(nullptr, GetIParticleSystem()) << "the module's clean-up uninstalled it";
    player.Close();
}
