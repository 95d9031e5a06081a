// Placeholder registration of the Physics module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_Physics moves into its subsystem's folder with real callbacks.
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
