// Registration of the AI module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
