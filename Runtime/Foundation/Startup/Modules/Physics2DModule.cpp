// Placeholder registration of the Physics2D module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_Physics2D moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterPhysics2DClasses() {}
void ExportPhysics2DInternalCalls() {}
void InitializePhysics2DModule() {}
void CleanupPhysics2DModule() {}
} // namespace

void RegisterModule_Physics2D()
{
    ModuleManager::Get()->RegisterModule(RegisterPhysics2DClasses, ExportPhysics2DInternalCalls, InitializePhysics2DModule,
                                         CleanupPhysics2DModule);
}
