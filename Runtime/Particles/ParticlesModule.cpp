/*
 * Connects the particle code to the engine's startup through a table of four callbacks.
 * InstallParticleSystemModule only hands over that table; classes, script bindings and the
 * interface object are set up when the callbacks run. Between initialize and cleanup, callers
 * reach the particle jobs through the registered IParticleSystem.
 */
#include "Runtime/Particles/ParticlesModule.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Modules/ParticleSystemModuleRegistration.h"
#include "Runtime/Foundation/Startup/ParticleSystemInterface.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemAnimationBinding.h"
#include "Runtime/Particles/ParticleSystemBindings.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
class ParticlesModule : public IParticleSystem
{
public:
    void SyncJobs() override { ParticleSystem::SyncJobs(true); }
};

void RegisterParticleClasses()
{
    RegisterClass_ParticleSystem();
    RegisterClass_ParticleSystemRenderer();
}

void ExportParticleInternalCalls()
{
    ExportParticleSystemBindings();
}
} // namespace

void InitializeParticlesModule()
{
    SetIParticleSystem(OSTRA_NEW_ALIGNED(ParticlesModule, kMemParticles, 16)());
    // Clips animate particle settings when an animation module is there.
    InitializeParticleSystemAnimationBindingInterface();
}

void CleanupParticlesModule()
{
    CleanupParticleSystemAnimationBindingInterface();
    IParticleSystem* module = GetIParticleSystem();
    // The label has to match the one the object was allocated with in InitializeParticlesModule.
    OSTRA_DELETE(module, kMemParticles);
    // Cleared so that GetIParticleSystem does not return the deleted object.
    SetIParticleSystem(nullptr);
}

void InstallParticleSystemModule()
{
    // Static, so the address passed on stays valid after this function returns.
    static const ParticleSystemModuleCallbacks callbacks = {&RegisterParticleClasses, &ExportParticleInternalCalls,
                                                            &InitializeParticlesModule, &CleanupParticlesModule};
    SetParticleSystemModuleCallbacks(&callbacks);
}
