#pragma once
// The classes of a game object with a particle system and its renderer, the legacy emitters and
// animator, and the particle module,
// registered as the player's start-up does; shared by the particle suites, the particle fuzz target
// and the particle benchmarks.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Terrain/WindZone.h"

namespace ParticleTestSupport
{
inline void RegisterParticleClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Renderer();
    RegisterClass_Mesh();
    RegisterClass_ParticleSystem();
    RegisterClass_ParticleSystemRenderer();
    RegisterClass_WindZone();
    RegisterParticlesLegacyClasses();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
    InitializeParticlesModule();
}
} // namespace ParticleTestSupport
