// Placeholder registration of the UI module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_UI moves into its subsystem's folder with real callbacks.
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
