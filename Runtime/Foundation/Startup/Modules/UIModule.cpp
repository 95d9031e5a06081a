// Registration of the UI module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterUIClasses() {}
void ExportUIInternalCalls() {}
void InitializeUIModule() {}
void CleanupUIModule() {}
} // namespace

void RegisterModule_UI()
{
    ModuleManager::Get()->RegisterModule(RegisterUIClasses, ExportUIInternalCalls, InitializeUIModule,
                                         CleanupUIModule);
}
