// The 3D physics module registers the same four callbacks whatever is linked: they forward to the
// callbacks the physics library installs, so the module's place in the order never changes and
// this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/PhysicsModuleRegistration.h"

namespace
{
const PhysicsModuleCallbacks* gPhysicsModuleCallbacks = nullptr;

void RegisterPhysicsClasses()
{
    if (gPhysicsModuleCallbacks != nullptr && gPhysicsModuleCallbacks->registerClasses != nullptr)
        gPhysicsModuleCallbacks->registerClasses();
}

void ExportPhysicsInternalCalls()
{
    if (gPhysicsModuleCallbacks != nullptr && gPhysicsModuleCallbacks->registerInternalCalls != nullptr)
        gPhysicsModuleCallbacks->registerInternalCalls();
}

void InitializePhysicsModule()
{
    if (gPhysicsModuleCallbacks != nullptr && gPhysicsModuleCallbacks->initialize != nullptr)
        gPhysicsModuleCallbacks->initialize();
}

void CleanupPhysicsModule()
{
    if (gPhysicsModuleCallbacks != nullptr && gPhysicsModuleCallbacks->cleanup != nullptr)
        gPhysicsModuleCallbacks->cleanup();
}
} // namespace

void SetPhysicsModuleCallbacks(const PhysicsModuleCallbacks* callbacks)
{
    gPhysicsModuleCallbacks = callbacks;
}

void RegisterModule_Physics()
{
    ModuleManager::Get()->RegisterModule(RegisterPhysicsClasses, ExportPhysicsInternalCalls, InitializePhysicsModule, CleanupPhysicsModule);
}
