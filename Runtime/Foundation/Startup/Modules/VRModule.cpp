// Registration of the VR module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterVRClasses() {}
void ExportVRInternalCalls() {}
void InitializeVRModule() {}
void CleanupVRModule() {}
} // namespace

void RegisterModule_VR()
{
    ModuleManager::Get()->RegisterModule(RegisterVRClasses, ExportVRInternalCalls, InitializeVRModule,
                                         CleanupVRModule);
}
