// Registration of the Umbra module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
