// Placeholder registration of the ONET module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_ONET moves into its subsystem's folder with real callbacks.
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
