// The ParticleSystem module registers the same four callbacks whatever is linked: they forward to
// the callbacks the particle library installs, so the module's place in the order never changes
// and this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/ParticleSystemModuleRegistration.h"

namespace
{
const ParticleSystemModuleCallbacks* gParticleSystemModuleCallbacks = nullptr;

void RegisterParticleSystemClasses()
{
    if (gParticleSystemModuleCallbacks != nullptr && gParticleSystemModuleCallbacks->registerClasses != nullptr)
        gParticleSystemModuleCallbacks->registerClasses();
}

void ExportParticleSystemInternalCalls()
{
    if (gParticleSystemModuleCallbacks != nullptr && gParticleSystemModuleCallbacks->registerInternalCalls != nullptr)
        gParticleSystemModuleCallbacks->registerInternalCalls();
}

void InitializeParticleSystemModule()
{
    if (gParticleSystemModuleCallbacks != nullptr && gParticleSystemModuleCallbacks->initialize != nullptr)
        gParticleSystemModuleCallbacks->initialize();
}

void CleanupParticleSystemModule()
{
    if (gParticleSystemModuleCallbacks != nullptr && gParticleSystemModuleCallbacks->cleanup != nullptr)
        gParticleSystemModuleCallbacks->cleanup();
}
} // namespace

void SetParticleSystemModuleCallbacks(const ParticleSystemModuleCallbacks* callbacks)
{
    gParticleSystemModuleCallbacks = callbacks;
}

void RegisterModule_ParticleSystem()
{
    ModuleManager::Get()->RegisterModule(RegisterParticleSystemClasses, ExportParticleSystemInternalCalls,
                                         InitializeParticleSystemModule, CleanupParticleSystemModule);
}
