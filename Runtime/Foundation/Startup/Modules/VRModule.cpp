// Placeholder registration of the VR module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_VR moves into its subsystem's folder with real callbacks.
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
