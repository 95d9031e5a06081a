// The animation module registers the same four callbacks whatever is linked: they forward to the
// callbacks the animation code installs, so the module's place in the order never changes and
// this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/AnimationModuleRegistration.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
const AnimationModuleCallbacks* gAnimationModuleCallbacks = nullptr;

void RegisterAnimationClasses()
{
    if (gAnimationModuleCallbacks != nullptr && gAnimationModuleCallbacks->registerClasses != nullptr)
        gAnimationModuleCallbacks->registerClasses();
}

void ExportAnimationInternalCalls()
{
    if (gAnimationModuleCallbacks != nullptr && gAnimationModuleCallbacks->registerInternalCalls != nullptr)
        gAnimationModuleCallbacks->registerInternalCalls();
}

void InitializeAnimationModule()
{
    if (gAnimationModuleCallbacks != nullptr && gAnimationModuleCallbacks->initialize != nullptr)
        gAnimationModuleCallbacks->initialize();
}

void CleanupAnimationModule()
{
    if (gAnimationModuleCallbacks != nullptr && gAnimationModuleCallbacks->cleanup != nullptr)
        gAnimationModuleCallbacks->cleanup();
}
} // namespace

void SetAnimationModuleCallbacks(const AnimationModuleCallbacks* callbacks)
{
    gAnimationModuleCallbacks = callbacks;
}

const AnimationModuleCallbacks* GetAnimationModuleCallbacks()
{
    return gAnimationModuleCallbacks;
}

void RegisterModule_Animation()
{
    ModuleManager::Get()->RegisterModule(RegisterAnimationClasses, ExportAnimationInternalCalls, InitializeAnimationModule,
                                         CleanupAnimationModule);
}
