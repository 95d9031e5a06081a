// The ParticlesLegacy module registers the same four callbacks whatever is linked: they forward to
// the ones the legacy particle code hands over (none: they do nothing).
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/ParticlesLegacyModuleRegistration.h"

namespace
{
const ParticleSystemModuleCallbacks* gParticlesLegacyCallbacks = nullptr;

void RegisterParticlesLegacyClasses()
{
    if (gParticlesLegacyCallbacks != nullptr && gParticlesLegacyCallbacks->registerClasses != nullptr)
        gParticlesLegacyCallbacks->registerClasses();
}
void ExportParticlesLegacyInternalCalls()
{
    if (gParticlesLegacyCallbacks != nullptr && gParticlesLegacyCallbacks->registerInternalCalls != nullptr)
        gParticlesLegacyCallbacks->registerInternalCalls();
}
void InitializeParticlesLegacyModule()
{
    if (gParticlesLegacyCallbacks != nullptr && gParticlesLegacyCallbacks->initialize != nullptr)
        gParticlesLegacyCallbacks->initialize();
}
void CleanupParticlesLegacyModule()
{
    if (gParticlesLegacyCallbacks != nullptr && gParticlesLegacyCallbacks->cleanup != nullptr)
        gParticlesLegacyCallbacks->cleanup();
}
} // namespace

void SetParticlesLegacyModuleCallbacks(const ParticleSystemModuleCallbacks* callbacks)
{
    gParticlesLegacyCallbacks = callbacks;
}

void RegisterModule_ParticlesLegacy()
{
    ModuleManager::Get()->RegisterModule(RegisterParticlesLegacyClasses, ExportParticlesLegacyInternalCalls, InitializeParticlesLegacyModule,
                                         CleanupParticlesLegacyModule);
}
