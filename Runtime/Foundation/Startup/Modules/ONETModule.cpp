// Registration of the ONET module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterONETClasses() {}
void ExportONETInternalCalls() {}
void InitializeONETModule() {}
void CleanupONETModule() {}
} // namespace

void RegisterModule_ONET()
{
    ModuleManager::Get()->RegisterModule(RegisterONETClasses, ExportONETInternalCalls, InitializeONETModule,
                                         CleanupONETModule);
}
