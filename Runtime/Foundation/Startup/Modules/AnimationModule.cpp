// Registration of the Animation module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
