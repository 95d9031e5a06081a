// The legacy particle module: its classes, its frame hook, and after each scene load one more update
// of every emitter.
#include "Runtime/Foundation/Startup/Modules/ParticlesLegacyModuleRegistration.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/ParticlesLegacyModule.h"

namespace
{
// The same static update goes into two places, the frame slot and the load callback list, so
// CleanupParticlesLegacy has to undo both.
void InitializeParticlesLegacy()
{
    // A slot holds a single function pointer, so this assignment replaces whatever was there
    // before.
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPostLateUpdateLegacyParticles] = &ParticleEmitter::UpdateAllParticleSystems;
    GlobalCallbacks::Get().didCompleteLoad.Register(&ParticleEmitter::UpdateAllParticleSystems);
}

// Undoes InitializeParticlesLegacy. Unregister gets the same function pointer that Register got.
void CleanupParticlesLegacy()
{
    // The slot is cleared only while it still holds this module's function; a callback put there
    // later by other code stays in place.
    if (gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPostLateUpdateLegacyParticles] == &ParticleEmitter::UpdateAllParticleSystems)
        gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPostLateUpdateLegacyParticles] = nullptr;
    GlobalCallbacks::Get().didCompleteLoad.Unregister(&ParticleEmitter::UpdateAllParticleSystems);
}
} // namespace

// Hands over each class's static functions by address; a nullptr stands where a class supplies no
// such function. ParticleRenderer goes through a registration function of its own.
void RegisterParticlesLegacyClasses()
{
    RegisterInitializeClassCallback(ParticleAnimator::GetClassIDStatic(), &ParticleAnimator::RegisterClass,
                                    &ParticleAnimator::InitializeClass, nullptr, &ParticleAnimator::CleanupClass);
    RegisterClass_ParticleRenderer();
    RegisterInitializeClassCallback(WorldParticleCollider::GetClassIDStatic(), &WorldParticleCollider::RegisterClass, nullptr,
                                    nullptr, nullptr);
    RegisterInitializeClassCallback(ParticleEmitter::GetClassIDStatic(), &ParticleEmitter::RegisterClass,
                                    &ParticleEmitter::InitializeClass, nullptr, &ParticleEmitter::CleanupClass);
    RegisterInitializeClassCallback(EllipsoidParticleEmitter::GetClassIDStatic(), &EllipsoidParticleEmitter::RegisterClass,
                                    &EllipsoidParticleEmitter::InitializeClass, nullptr, &EllipsoidParticleEmitter::CleanupClass);
    RegisterInitializeClassCallback(MeshParticleEmitter::GetClassIDStatic(), &MeshParticleEmitter::RegisterClass,
                                    &MeshParticleEmitter::InitializeClass, nullptr, &MeshParticleEmitter::CleanupClass);
}

// Only passes the table on: none of the four functions is called here, so no class is registered
// and no hook set by this call itself.
void InstallParticlesLegacyModule()
{
    // Static because its address is handed out and must stay valid after the return; a second call
    // passes the same table. The entries are positional: classes, bindings, initialize, cleanup.
    static const ParticleSystemModuleCallbacks callbacks = {&RegisterParticlesLegacyClasses, &ExportParticlesLegacyBindings,
                                                            &InitializeParticlesLegacy, &CleanupParticlesLegacy};
    SetParticlesLegacyModuleCallbacks(&callbacks);
}
