#include "Tools/DemoGame/DemoGameParticles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/ShaderAssetWriter.h"
#include "Tools/DemoGame/DemoGameScene.h"
#include "Tools/DemoGame/DemoGameScripts.h"

namespace
{
// Unlit: the particles' own colour, blended over what lies behind them.
const char* const kParticleShaderSource =
    "Shader \"Demo/Particle\" {\n"
    "SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" }\n"
    "  Pass {\n"
    "    ZWrite Off\n"
    "    Cull Off\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    Program \"vp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "    Program \"fp\" { SubProgram \"gles \" { GpuProgramIndex 0 } SubProgram \"gles3 \" { GpuProgramIndex 0 } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

const char* const kParticleGlsl = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "attribute vec4 _glesColor;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\n"
                                  "varying lowp vec4 xlv_COLOR;\n"
                                  "void main() {\n"
                                  "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                  "  xlv_COLOR = _glesColor;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "varying lowp vec4 xlv_COLOR;\n"
                                  "void main() { gl_FragColor = xlv_COLOR; }\n"
                                  "#endif\n";

// The material "Demo Particle" on its shader, stored in the level: position from channel 0, colour
// from channel 2.
Material* MakeParticleMaterial(std::vector<Object*>& extra)
{
    return MakeDemoStoredMaterial("Demo/Particle", kParticleShaderSource, kParticleGlsl, {{0, 0}, {2, 1}}, "Demo Particle", extra);
}

// The legacy family on "Demo Legacy Particles": an ellipsoid emitter of size 0 whose standing white
// particles (0.2 across, living 5 s) its animator leaves uncoloured and its renderer draws as
// billboards with the particle material: a small square clear of the top band's other samples.
bool AddDemoLegacyParticles(const std::vector<GameObject*>& gameObjects, Material& material, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo Legacy Particles");
    if (holder == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Legacy Particles\n");
        return false;
    }
    holder->SetLayer(DemoScene::kSceneLayer);
    EllipsoidParticleEmitter* emitter =
        static_cast<EllipsoidParticleEmitter*>(AddDemoComponent(*holder, kClassID_EllipsoidParticleEmitter, extra));
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(AddDemoComponent(*holder, kClassID_ParticleAnimator, extra));
    ParticleRenderer* renderer = static_cast<ParticleRenderer*>(AddDemoComponent(*holder, kClassID_ParticleRenderer, extra));
    if (emitter == nullptr || animator == nullptr || renderer == nullptr)
        return false;
    emitter->m_Ellipsoid = Vector3f(0.0f, 0.0f, 0.0f);
    emitter->m_MinEmitterRange = 0.0f;
    emitter->m_MinSize = emitter->m_MaxSize = 0.2f;
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 5.0f;
    emitter->m_MinEmission = emitter->m_MaxEmission = 10.0f;
    emitter->m_WorldVelocity = emitter->m_LocalVelocity = emitter->m_RndVelocity = emitter->m_TangentVelocity =
        Vector3f(0.0f, 0.0f, 0.0f);
    emitter->m_EmitterVelocityScale = 0.0f;
    emitter->m_RndRotation = false;
    emitter->m_AngularVelocity = emitter->m_RndAngularVelocity = 0.0f;
    emitter->m_UseWorldSpace = true;
    animator->m_DoesAnimateColor = false;
    renderer->m_StretchParticles = kLegacyRenderBillboard;
    // It would darken the ground below; the demo's other pixels stay as they were.
    renderer->SetCastShadows(kShadowCastingOff);
    renderer->SetReceiveShadows(false);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(&material), 0);
    return true;
}

bool AddDemoParticles(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo Particles");
    if (holder == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Particles\n");
        return false;
    }
    holder->SetLayer(DemoScene::kSceneLayer);
    ParticleSystem* system = static_cast<ParticleSystem*>(AddDemoComponent(*holder, kClassID_ParticleSystem, extra));
    if (system == nullptr)
        return false;
    // Adding the system adds its renderer too.
    if (holder->QueryComponent<ParticleSystemRenderer>() == nullptr &&
        AddDemoComponent(*holder, kClassID_ParticleSystemRenderer, extra) == nullptr)
        return false;
    if (Ostra::Component* renderer = holder->QueryComponent<ParticleSystemRenderer>())
    {
        bool listed = false;
        for (Object* object : extra)
            listed = listed || object == renderer;
        if (!listed)
            extra.push_back(renderer);
    }
    ParticleSystemRenderer* particleRenderer = holder->QueryComponent<ParticleSystemRenderer>();
    Material* material = MakeParticleMaterial(extra);
    if (particleRenderer == nullptr || material == nullptr || !AddDemoLegacyParticles(gameObjects, *material, extra))
        return false;
    particleRenderer->SetRenderMode(kParticleRenderBillboard);
    particleRenderer->SetRenderAlignment(kParticleAlignView);
    particleRenderer->SetMaterialCount(1);
    particleRenderer->SetMaterial(PPtr<Material>(material), 0);
    system->SetLoop(true);
    system->SetRandomSeed(1);
    system->SetEmissionRate(10.0f);
    system->SetStartLifeTime(5.0f);
    system->SetStartSpeed(0.0f);
    system->SetStartSize(0.6f);
    system->GetInitialModule().GetColor().maxColor = ColorRGBA32(0xFA, 0x8C, 0x14, 0xFF);
    // They turn at a quarter turn in two seconds and grow by 30 % over their life: squares at
    // every angle about the emitter, all still covering its centre.
    system->GetRotationModule().SetEnabled(true);
    SizeModule& size = system->GetSizeModule();
    size.SetEnabled(true);
    AnimationCurveTpl<float>& grow = size.curve.GetMaxCurve();
    grow.GetKeys().clear();
    AnimationCurveTpl<float>::Keyframe from(0.0f, 1.0f), to(1.0f, 1.3f);
    from.inSlope = from.outSlope = to.inSlope = to.outSlope = 0.3f;
    grow.GetKeys().push_back(from);
    grow.GetKeys().push_back(to);
    grow.InvalidateCache();
    size.curve.SetMinMaxState(kMMCCurve);
    // Played games that check what gravity without a physics module says ask for two falling
    // systems through the environment: these particles and a second system on the light.
    const char* gravity = std::getenv("OSTRA_DEMO_PARTICLE_GRAVITY");
    if (gravity != nullptr && std::strcmp(gravity, "1") == 0)
    {
        system->SetGravityModifier(1.0f);
        GameObject* light = FindDemoObject(gameObjects, "Demo Light");
        ParticleSystem* second =
            light != nullptr ? static_cast<ParticleSystem*>(AddDemoComponent(*light, kClassID_ParticleSystem, extra)) : nullptr;
        if (second == nullptr)
            return false;
        if (Ostra::Component* renderer = light->QueryComponent<ParticleSystemRenderer>())
        {
            bool listed = false;
            for (Object* object : extra)
                listed = listed || object == renderer;
            if (!listed)
                extra.push_back(renderer);
        }
        second->SetGravityModifier(1.0f);
    }
    // DemoParticles recolours the system from script and emits its first particles.
    return AddDemoScriptBehaviour(gameObjects, "Demo Particles", "DemoParticles", extra);
}
// "Demo Sparks", far off to the side: a world-space system without a renderer whose sparks fall
// (the emitter turned to point down) onto "Demo Spark Plane" 2 below and collide with its plane,
// sending the collision messages both objects' scripts log.
bool AddDemoSparks(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo Sparks");
    GameObject* plane = FindDemoObject(gameObjects, "Demo Spark Plane");
    if (holder == nullptr || plane == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo Sparks or Demo Spark Plane\n");
        return false;
    }
    ParticleSystem* system = static_cast<ParticleSystem*>(AddDemoComponent(*holder, kClassID_ParticleSystem, extra));
    Transform* emitter = holder->QueryComponent<Transform>();
    Transform* ground = plane->QueryComponent<Transform>();
    if (system == nullptr || emitter == nullptr || ground == nullptr)
        return false;
    // The sparks only collide: nothing draws them.
    if (ParticleSystemRenderer* renderer = holder->QueryComponent<ParticleSystemRenderer>())
        DestroyObjectHighLevel(renderer);
    // The cone's axis, local z, turned onto world -y.
    emitter->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
    system->SetLoop(true);
    system->SetRandomSeed(2);
    system->GetReadOnlyState().useLocalSpace = false;
    system->SetEmissionRate(20.0f);
    system->SetStartLifeTime(2.0f);
    system->SetStartSpeed(5.0f);
    system->SetStartSize(0.1f);
    CollisionModule& collision = system->GetCollisionModule();
    collision.SetEnabled(true);
    collision.type = 0;
    collision.planes[0] = PPtr<Transform>(ground);
    collision.collisionMessages = true;
    // Each spark dies on its first bounce.
    collision.m_EnergyLossOnCollision.SetScalar(1.0f);
    // A trigger reporting what is inside: without a physics module it has no collider, and its
    // message reports nothing.
    TriggerModule& trigger = system->GetTriggerModule();
    trigger.SetEnabled(true);
    trigger.inside = TriggerModule::kCallback;
    trigger.collisionShapes[0] = PPtr<Ostra::Component>(ground);
    return AddDemoScriptBehaviour(gameObjects, "Demo Sparks", "DemoSparks", extra) &&
           AddDemoScriptBehaviour(gameObjects, "Demo Spark Plane", "DemoSparkPlane", extra);
}
// "Demo World Sparks", further off: the same falling sparks colliding with the world instead of a
// plane, here the box collider of "Demo Spark Floor" 2 below; DemoWorldSparks logs the first
// collision message.
bool AddDemoWorldSparks(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    GameObject* holder = FindDemoObject(gameObjects, "Demo World Sparks");
    GameObject* floor = FindDemoObject(gameObjects, "Demo Spark Floor");
    if (holder == nullptr || floor == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: level0 has no Demo World Sparks or Demo Spark Floor\n");
        return false;
    }
    ParticleSystem* system = static_cast<ParticleSystem*>(AddDemoComponent(*holder, kClassID_ParticleSystem, extra));
    Transform* emitter = holder->QueryComponent<Transform>();
    BoxCollider* box = static_cast<BoxCollider*>(AddDemoComponent(*floor, BoxCollider::GetClassIDStatic(), extra));
    if (system == nullptr || emitter == nullptr || box == nullptr)
        return false;
    // A slab whose top, at y 0.1, catches the whole cone.
    box->SetSize(Vector3f(4.0f, 0.2f, 4.0f));
    if (ParticleSystemRenderer* renderer = holder->QueryComponent<ParticleSystemRenderer>())
        DestroyObjectHighLevel(renderer);
    emitter->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
    system->SetLoop(true);
    system->SetRandomSeed(3);
    system->GetReadOnlyState().useLocalSpace = false;
    system->SetEmissionRate(20.0f);
    system->SetStartLifeTime(2.0f);
    system->SetStartSpeed(5.0f);
    system->SetStartSize(0.1f);
    CollisionModule& collision = system->GetCollisionModule();
    collision.SetEnabled(true);
    collision.type = 1;
    collision.collisionMessages = true;
    collision.m_EnergyLossOnCollision.SetScalar(1.0f);
    return AddDemoScriptBehaviour(gameObjects, "Demo World Sparks", "DemoWorldSparks", extra);
}
} // namespace

void AddDemoParticleWriters()
{
    TestSupport::AddDemoLevelWriter(&AddDemoParticles);
    TestSupport::AddDemoLevelWriter(&AddDemoSparks);
    TestSupport::AddDemoLevelWriter(&AddDemoWorldSparks);
}
