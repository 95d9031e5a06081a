// Random bytes read as one of the legacy particle classes (an ellipsoid or mesh emitter, the
// animator, the renderer or the world collider) through the streamed and the tolerant readers, in
// either byte order, on a game object holding the whole family, then one emitter update (emission,
// animator, collider, renderer) and the renderer's quads of what it holds.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// class, 0 ellipsoid emitter, 1 mesh emitter, 2 animator, 3 renderer, 4 collider, others as 0), the
// rest is the object's data.
//
// Seeds: run with OSTRA_LEGACY_PARTICLE_SEEDS=<folder> set and the fuzzer writes each class with
// settings away from the defaults, in every mode, there and exits; Fuzz/corpus/LegacyParticlesRead was
// made that way.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Particles/ParticleClasses.h"
#include "ObjectSeedFiles.h"
#include "Support/ObjectStreams.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Serialize/SerializeUtility.h"

namespace
{
const int kClassIDs[5] = {kClassID_EllipsoidParticleEmitter, kClassID_MeshParticleEmitter, kClassID_ParticleAnimator,
                          kClassID_ParticleRenderer, kClassID_WorldParticleCollider};
TypeTree g_Trees[5];

// An active game object with a transform, an emitter of the given class, an animator, a renderer and
// a world collider; DestroyObjects destroys them.
struct LegacyFamily : ParticleTestSupport::ParticleObjects
{
    GameObject& Make(bool meshEmitter)
    {
        GameObject& go = NewGameObjectWithTransform();
        const int classes[4] = {meshEmitter ? kClassID_MeshParticleEmitter : kClassID_EllipsoidParticleEmitter, kClassID_ParticleAnimator,
                                kClassID_ParticleRenderer, kClassID_WorldParticleCollider};
        for (int classID : classes)
        {
            Ostra::Component& component = Produce<Ostra::Component>(classID);
            GameObject::AddComponentInternal(go, component);
            component.Reset();
        }
        go.Activate();
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            go.GetComponentAtIndex(i).AwakeFromLoad(0);
        return go;
    }
    using ParticleObjects::DestroyObjects;
};

Object& ComponentOf(GameObject& go, int classID)
{
    return *go.QueryComponentImplementation(classID);
}

// Each class with settings away from its defaults: emission and sizes, colour keys and forces, a
// sheet and the streaks, the collider's bounce.
Object* SampleObject(LegacyFamily& family, int kind)
{
    GameObject& go = family.Make(kind == 1);
    ParticleEmitter& emitter = static_cast<ParticleEmitter&>(ComponentOf(go, kind == 1 ? kClassID_MeshParticleEmitter
                                                                                         : kClassID_EllipsoidParticleEmitter));
    emitter.m_MinEmission = 20.0f;
    emitter.m_MaxEmission = 40.0f;
    emitter.m_MaxSize = 2.0f;
    emitter.m_RndVelocity = Vector3f(1.0f, 2.0f, 3.0f);
    emitter.m_RndRotation = true;
    ParticleAnimator& animator = static_cast<ParticleAnimator&>(ComponentOf(go, kClassID_ParticleAnimator));
    animator.m_DoesAnimateColor = true;
    animator.m_Force = Vector3f(0.0f, -1.0f, 0.0f);
    animator.m_RndForce = Vector3f(0.5f, 0.5f, 0.5f);
    animator.m_SizeGrow = 0.25f;
    ParticleRenderer& renderer = static_cast<ParticleRenderer&>(ComponentOf(go, kClassID_ParticleRenderer));
    renderer.m_StretchParticles = 3;
    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    return &ComponentOf(go, kClassIDs[kind]);
}

void WriteLegacyParticleSeeds(const char* folder)
{
    static const char* const kNames[5] = {"ellipsoid-emitter", "mesh-emitter", "animator", "renderer", "collider"};
    LegacyFamily family;
    FuzzSupport::WriteObjectSeeds(
        folder, kNames, 5, [&family](int kind) { return SampleObject(family, kind); }, [](int kind) { return kind << 2; },
        [&family](Object*) { family.DestroyObjects(); });
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    SetGfxDevice(new RecordingGfxDevice());
    ParticleTestSupport::RegisterParticleClasses();

    if (const char* folder = getenv("OSTRA_LEGACY_PARTICLE_SEEDS"))
    {
        WriteLegacyParticleSeeds(folder);
        exit(0);
    }
    LegacyFamily family;
    for (int kind = 0; kind < 5; ++kind)
    {
        GameObject& go = family.Make(kind == 1);
        GenerateTypeTree(ComponentOf(go, kClassIDs[kind]), g_Trees[kind], kNoTransferInstructionFlags);
        family.DestroyObjects();
    }
    SetLogEntryHandler(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TestSupport::ReaderKind reader = (TestSupport::ReaderKind)(data[0] & 3);
    int kind = (data[0] >> 2) & 7;
    if (kind > 4)
        kind = 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    LegacyFamily family;
    GameObject& go = family.Make(kind == 1);
    Object& target = ComponentOf(go, kClassIDs[kind]);
    TestSupport::ReadObject(reader, bytes, g_Trees[kind], target);
    // The stored game-object link names the writer's object; in a loaded file it is this one's.
    static_cast<Ostra::Component&>(target).SetGameObjectInternal(&go);
    target.AwakeFromLoad(0);

    ParticleEmitter& emitter =
        static_cast<ParticleEmitter&>(ComponentOf(go, kind == 1 ? kClassID_MeshParticleEmitter : kClassID_EllipsoidParticleEmitter));
    emitter.UpdateParticleSystem(0.1f);
    if (emitter.GetParticleCount() > kLegacyParticleLimit)
        __builtin_trap();

    // The renderer's quads of what the emitter holds, in its stored mode and frames.
    ParticleRenderer& renderer = static_cast<ParticleRenderer&>(ComponentOf(go, kClassID_ParticleRenderer));
    const LegacyParticleArray& particles = emitter.GetParticles();
    if (!particles.empty())
    {
        ParticleRendererNodeData node;
        std::memset(&node, 0, sizeof(node));
        node.localToWorld.SetIdentity();
        node.worldToCamera.SetIdentity();
        node.cameraRotation = Quaternionf::identity();
        node.maxSizeConstant = 1.0f;
        node.renderMode = renderer.m_StretchParticles;
        node.totalFrames = 8;
        node.particleCount = (int)particles.size();
        std::vector<LegacyParticle> copy(particles.begin(), particles.end());
        node.particles = copy.data();
        std::vector<uint8_t> vertices(copy.size() * 4 * kLegacyParticleVertexStride);
        GenerateLegacyParticleQuads(node, vertices.data());
    }
    family.DestroyObjects();
    GetRendererScene().RecalculateDirtyBounds();
    Renderer::UpdateAllRenderersInternal(true);
    return 0;
}
