// The 2D physics module registers the same four callbacks whatever is linked: they forward to the
// callbacks the module's own code installs, so the module's place in the order never changes and
// this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/Physics2DModuleRegistration.h"

namespace
{
const Physics2DModuleCallbacks* gPhysics2DModuleCallbacks = nullptr;

void RegisterPhysics2DClasses()
{
    if (gPhysics2DModuleCallbacks != nullptr && gPhysics2DModuleCallbacks->registerClasses != nullptr)
        gPhysics2DModuleCallbacks->registerClasses();
}

void ExportPhysics2DInternalCalls()
{
    if (gPhysics2DModuleCallbacks != nullptr && gPhysics2DModuleCallbacks->registerInternalCalls != nullptr)
        gPhysics2DModuleCallbacks->registerInternalCalls();
}

void InitializePhysics2DModule()
{
    if (gPhysics2DModuleCallbacks != nullptr && gPhysics2DModuleCallbacks->initialize != nullptr)
        gPhysics2DModuleCallbacks->initialize();
}

void CleanupPhysics2DModule()
{
    if (gPhysics2DModuleCallbacks != nullptr && gPhysics2DModuleCallbacks->cleanup != nullptr)
        gPhysics2DModuleCallbacks->cleanup();
}
} // namespace

void SetPhysics2DModuleCallbacks(const Physics2DModuleCallbacks* callbacks)
{
    gPhysics2DModuleCallbacks = callbacks;
}

void RegisterModule_Physics2D()
{
    ModuleManager::Get()->RegisterModule(RegisterPhysics2DClasses, ExportPhysics2DInternalCalls, InitializePhysics2DModule,
                                         CleanupPhysics2DModule);
}
