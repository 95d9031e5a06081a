// Placeholder registration of the Animation module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_Animation moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterAnimationClasses() {}
void ExportAnimationInternalCalls() {}
void InitializeAnimationModule() {}
void CleanupAnimationModule() {}
} // namespace

void RegisterModule_Animation()
{
    ModuleManager::Get()->RegisterModule(RegisterAnimationClasses, ExportAnimationInternalCalls, InitializeAnimationModule,
                                         CleanupAnimationModule);
}
