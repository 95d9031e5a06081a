// Placeholder registration of the AI module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_AI moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterAIClasses() {}
void ExportAIInternalCalls() {}
void InitializeAIModule() {}
void CleanupAIModule() {}
} // namespace

void RegisterModule_AI()
{
    ModuleManager::Get()->RegisterModule(RegisterAIClasses, ExportAIInternalCalls, InitializeAIModule,
                                         CleanupAIModule);
}
