// Placeholder registration of the Umbra module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_Umbra moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterUmbraClasses() {}
void ExportUmbraInternalCalls() {}
void InitializeUmbraModule() {}
void CleanupUmbraModule() {}
} // namespace

void RegisterModule_Umbra()
{
    ModuleManager::Get()->RegisterModule(RegisterUmbraClasses, ExportUmbraInternalCalls, InitializeUmbraModule,
                                         CleanupUmbraModule);
}
