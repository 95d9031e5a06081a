// Registration of the Physics2D module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
