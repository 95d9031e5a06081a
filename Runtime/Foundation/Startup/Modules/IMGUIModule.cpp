// Placeholder registration of the IMGUI module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_IMGUI moves into its subsystem's folder with real callbacks.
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
