// Random bytes read as a particle system through the streamed and the tolerant readers, in either
// byte order, then played with every module on for ten update frames of the particle pipeline with
// its renderer beside it, its collision planes and trigger colliders on its own transform and fake
// 3D and 2D physics answering the world casts and overlaps.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader), the rest is
// the system's data.
//
// Seeds: run with OSTRA_PARTICLE_SEEDS=<folder> set and the fuzzer writes a plain system and one with
// every module on, bursts and curves, in every mode there and exits; Fuzz/corpus/ParticleSystemRead
// was made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Particles/ParticleClasses.h"
#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/ParticleSystemInterface.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Terrain/WindZone.h"

namespace
{
TypeTree g_Tree;
float g_DeltaTime = 0.1f;

float DeltaTime()
{
    return g_DeltaTime;
}
float FixedDeltaTime()
{
    return 0.02f;
}
double CurTime()
{
    return 1.0;
}
int RaycastBudget()
{
    return 100;
}
uint32_t ClockSeed()
{
    return 99u;
}

// The ground y = 0 for casts, the half space x > 0 for overlaps; colliders are the given objects.
class FakePhysics : public IRaycast, public IPhysics2D
{
public:
    int BatchIntersect(const BatchedRaycast* rays, size_t count, BatchedRaycastResult* results, uint32_t, bool, int maxColliders,
                       int, bool) const override
    {
        return maxColliders < 1 ? 0 : Cast(rays, count, results);
    }
    int BatchIntersect(const BatchedRaycast* rays, size_t count, BatchedRaycastResult* results, uint32_t, int maxResults) const override
    {
        return std::min(Cast(rays, count, results), std::max(maxResults, 0));
    }
    void BatchOverlap(BatchedOverlap* overlaps, size_t count, Ostra::Component* const*, size_t) const override { Overlap(overlaps, count); }
    void BatchOverlap(BatchedOverlap* overlaps, size_t count, Ostra::Component* const*, int) const override { Overlap(overlaps, count); }
    int BatchOverlapInit(const int* ids, int count, Ostra::Component** colliders) const override
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            Object* o = Object::IDToPointer(ids[i]);
            if (o != nullptr && o->IsDerivedFrom(kClassID_Component))
                colliders[n++] = static_cast<Ostra::Component*>(o);
        }
        return n;
    }
    bool Raycast(const Ray&, float, int, RaycastHit2D&) const override { return false; }
    GameObject* GetGameObjectForRaycastHit(const RaycastHit2D&) const override { return nullptr; }
    int collider = 0;

private:
    int Cast(const BatchedRaycast* rays, size_t count, BatchedRaycastResult* results) const
    {
        int n = 0;
        for (size_t i = 0; i < count; ++i)
            if (rays[i].from.y > 0.0f && rays[i].to.y <= 0.0f)
                results[n++] = {rays[i].index, Vector3f(rays[i].to.x, 0.0f, rays[i].to.z), Vector3f(0.0f, 1.0f, 0.0f), collider,
                                collider};
        return n;
    }
    static void Overlap(BatchedOverlap* overlaps, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            overlaps[i].inside = overlaps[i].to.x > 0.0f;
    }
};
FakePhysics g_Physics;

// Active game objects with a transform, a particle system and its renderer; DestroyObjects destroys
// every one made.
struct SystemObjects : ParticleTestSupport::ParticleObjects
{
    ParticleSystem& Make() { return NewSystem(true); }
    using ParticleObjects::DestroyObjects;
};

void EnableEveryModule(ParticleSystem& system)
{
    ParticleSystemModule* modules[] = {&system.GetShapeModule(),          &system.GetSizeModule(),
                                       &system.GetRotationModule(),       &system.GetColorModule(),
                                       &system.GetUVModule(),             &system.GetVelocityModule(),
                                       &system.GetInheritVelocityModule(), &system.GetForceModule(),
                                       &system.GetExternalForcesModule(), &system.GetClampVelocityModule(),
                                       &system.GetSizeBySpeedModule(),    &system.GetRotationBySpeedModule(),
                                       &system.GetColorBySpeedModule(),   &system.GetCollisionModule(),
                                       &system.GetTriggerModule(),        &system.GetSubModule()};
    for (ParticleSystemModule* module : modules)
        module->SetEnabled(true);
}

// A system with every module on, two bursts, curves and random ranges.
void FillEverything(ParticleSystem& system)
{
    system.SetEmissionRate(50.0f);
    system.SetGravityModifier(0.5f);
    system.GetInitialModule().GetLifeTimeCurve().SetMinMaxState(kMMCTwoConstants);
    MinMaxCurve& speed = system.GetInitialModule().GetSpeedCurve();
    speed.GetMaxCurve().GetKeys().clear();
    speed.GetMaxCurve().GetKeys().push_back(AnimationCurveTpl<float>::Keyframe(0.0f, 1.0f));
    speed.GetMaxCurve().GetKeys().push_back(AnimationCurveTpl<float>::Keyframe(1.0f, 3.0f));
    speed.GetMaxCurve().InvalidateCache();
    speed.SetMinMaxState(kMMCCurve);
    ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionData();
    emission.m_BurstCount = 2;
    emission.burstTime[1] = 0.5f;
    emission.burstParticleCount[1] = 4;
    emission.burstParticleMaxCount[1] = 9;
    EnableEveryModule(system);
    system.GetUVModule().tilesX = 3;
}

void WriteParticleSeeds(const char* folder)
{
    static const char* const kNames[2] = {"plain", "every-module"};
    SystemObjects objects;
    FuzzSupport::WriteObjectSeeds(
        folder, kNames, 2,
        [&objects](int kind) {
            ParticleSystem* system = &objects.Make();
            if (kind == 1)
                FillEverything(*system);
            return system;
        },
        [](int) { return 0; }, [&objects](ParticleSystem*) { objects.DestroyObjects(); });
}

bool QuietParticleConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SetGfxDevice(new RecordingGfxDevice());
    static const ParticleSystemPlayerServices services = {&DeltaTime, &FixedDeltaTime, &CurTime, &RaycastBudget};
    SetParticleSystemPlayerServices(&services);
    SetParticleSystemClockSeed(&ClockSeed);
    SetRaycastInterface(&g_Physics);
    SetIPhysics2D(&g_Physics);

    ParticleTestSupport::RegisterParticleClasses();

    if (const char* folder = getenv("OSTRA_PARTICLE_SEEDS"))
    {
        WriteParticleSeeds(folder);
        exit(0);
    }
    SystemObjects objects;
    GenerateTypeTree(objects.Make(), g_Tree, kNoTransferInstructionFlags);
    objects.DestroyObjects();
    SetLogEntryHandler(&QuietParticleConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TestSupport::ReaderKind kind = (TestSupport::ReaderKind)(data[0] & 3);
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    SystemObjects objects;
    ParticleSystem& system = objects.Make();
    GameObject* go = system.GetGameObjectPtr();
    TestSupport::ReadObject(kind, bytes, g_Tree, system);
    // The stored game-object link names the writer's object; in a loaded file it is this one's.
    system.SetGameObjectInternal(go);
    // The stored maximum, speed and prewarm are played as read: the reader's bounds keep them in
    // what one system may take (an input that runs long does so by its own stored values).
    // Every module on, whatever the data says; the first plane and trigger collider are its own
    // transform, the others stay as read.
    EnableEveryModule(system);
    Transform* own = go->QueryComponent<Transform>();
    g_Physics.collider = own->GetInstanceID();
    system.GetCollisionModule().planes[0] = PPtr<Transform>(own);
    system.GetTriggerModule().collisionShapes[0] = PPtr<Ostra::Component>(own);
    system.Play();
    for (int frame = 0; frame < 10; ++frame)
    {
        // A frame of no time among them: the finish is skipped and the next frame must be whole.
        g_DeltaTime = frame == 4 ? 0.0f : 0.1f;
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
        if (system.GetParticleCount() > system.GetMaxNumParticles() || system.GetParticleCount() > kParticleSystemMaxParticlesLimit)
            __builtin_trap();
        ParticleSystemParticlesTempData values((uint32_t)system.GetParticleCount(), true, false);
        ParticleSystem::UpdateModulesNonIncremental(system.GetNonIncrementalModules(), system.GetParticles(), values);
    }
    GetIParticleSystem()->SyncJobs();
    objects.DestroyObjects();
    GetRendererScene().RecalculateDirtyBounds();
    Renderer::UpdateAllRenderersInternal(true);
    return 0;
}
