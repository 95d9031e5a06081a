// Registration of the IMGUI module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterIMGUIClasses() {}
void ExportIMGUIInternalCalls() {}
void InitializeIMGUIModule() {}
void CleanupIMGUIModule() {}
} // namespace

void RegisterModule_IMGUI()
{
    ModuleManager::Get()->RegisterModule(RegisterIMGUIClasses, ExportIMGUIInternalCalls, InitializeIMGUIModule,
                                         CleanupIMGUIModule);
}
