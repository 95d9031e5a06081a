// Registration of the ParticlesLegacy module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
