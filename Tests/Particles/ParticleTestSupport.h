#pragma once
// The particle suites' set-up: the classes of a game object carrying a particle system and its
// renderer, registered for one test, the particle pipeline's time given by the test (a frame's
// delta time, the fixed step), and makers of systems. Every object made is destroyed at the end.
#include <gtest/gtest.h>

#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "ParticleClasses.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Terrain/WindZone.h"
#include "Support/LiveObjects.h"

namespace ParticleTestSupport
{
struct TestClock
{
    static float& DeltaTime() { static float dt = 0.0f; return dt; }
    static float& FixedDeltaTime() { static float dt = 0.25f; return dt; }
    static double& Now() { static double now = 0.0; return now; }
    static float GetDeltaTime() { return DeltaTime(); }
    static float GetFixedDeltaTime() { return FixedDeltaTime(); }
    static double GetCurTime() { return Now(); }
    static int& RaycastBudget() { static int budget = 100; return budget; }
    static int GetRaycastBudget() { return RaycastBudget(); }
    static uint32_t Seed() { return 1234u; }
};

// Clears the particle module, what renderers still hold and every live object.
inline void CleanupParticleClasses()
{
    CleanupParticlesModule();
    GetRendererScene().RecalculateDirtyBounds();
    Renderer::UpdateAllRenderersInternal(true);
    TestSupport::DeleteAllLiveObjects();
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}


class ParticleTest : public ::testing::Test, protected ParticleObjects
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        TestClock::DeltaTime() = 0.0f;
        TestClock::FixedDeltaTime() = 0.25f;
        TestClock::Now() = 0.0;
        TestClock::RaycastBudget() = 100;
        static const ParticleSystemPlayerServices services = {&TestClock::GetDeltaTime, &TestClock::GetFixedDeltaTime,
                                                              &TestClock::GetCurTime, &TestClock::GetRaycastBudget};
        SetParticleSystemPlayerServices(&services);
        SetParticleSystemClockSeed(&TestClock::Seed);
        ResetParticleSystemGravityMessage();
        RegisterParticleClasses();
    }
    void TearDown() override
    {
        DestroyObjects();
        CleanupParticleClasses();
        SetParticleSystemPlayerServices(nullptr);
        SetParticleSystemClockSeed(nullptr);
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    // One player frame of the particle pipeline.
    static void Frame(float dt)
    {
        TestClock::DeltaTime() = dt;
        TestClock::Now() += dt;
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }

    RecordingGfxDevice* m_Device = nullptr;
};
} // namespace ParticleTestSupport
