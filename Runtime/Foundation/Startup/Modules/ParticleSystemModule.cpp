// Placeholder registration of the ParticleSystem module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_ParticleSystem moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterParticleSystemClasses() {}
void ExportParticleSystemInternalCalls() {}
void InitializeParticleSystemModule() {}
void CleanupParticleSystemModule() {}
} // namespace

void RegisterModule_ParticleSystem()
{
    ModuleManager::Get()->RegisterModule(RegisterParticleSystemClasses, ExportParticleSystemInternalCalls, InitializeParticleSystemModule,
                                         CleanupParticleSystemModule);
}
