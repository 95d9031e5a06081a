// Placeholder registration of the ParticlesLegacy module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_ParticlesLegacy moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterParticlesLegacyClasses() {}
void ExportParticlesLegacyInternalCalls() {}
void InitializeParticlesLegacyModule() {}
void CleanupParticlesLegacyModule() {}
} // namespace

void RegisterModule_ParticlesLegacy()
{
    ModuleManager::Get()->RegisterModule(RegisterParticlesLegacyClasses, ExportParticlesLegacyInternalCalls, InitializeParticlesLegacyModule,
                                         CleanupParticlesLegacyModule);
}
