// Registration of the Physics module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterPhysicsClasses() {}
void ExportPhysicsInternalCalls() {}
void InitializePhysicsModule() {}
void CleanupPhysicsModule() {}
} // namespace

void RegisterModule_Physics()
{
    ModuleManager::Get()->RegisterModule(RegisterPhysicsClasses, ExportPhysicsInternalCalls, InitializePhysicsModule,
                                         CleanupPhysicsModule);
}
