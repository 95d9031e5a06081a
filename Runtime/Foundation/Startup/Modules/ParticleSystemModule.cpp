// Registration of the ParticleSystem module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
