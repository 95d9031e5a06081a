// The VR module registers the same four callbacks whatever is linked: they forward to the callbacks
// the VR library installs, so the module's place in the order never changes and this library needs
// nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/VRModuleRegistration.h"

namespace
{
const VRModuleCallbacks* gVRModuleCallbacks = nullptr;

void RegisterVRClasses()
{
    if (gVRModuleCallbacks != nullptr && gVRModuleCallbacks->registerClasses != nullptr)
        gVRModuleCallbacks->registerClasses();
}

void ExportVRInternalCalls()
{
    if (gVRModuleCallbacks != nullptr && gVRModuleCallbacks->registerInternalCalls != nullptr)
        gVRModuleCallbacks->registerInternalCalls();
}

void InitializeVRModuleForwarder()
{
    if (gVRModuleCallbacks != nullptr && gVRModuleCallbacks->initialize != nullptr)
        gVRModuleCallbacks->initialize();
}

void CleanupVRModuleForwarder()
{
    if (gVRModuleCallbacks != nullptr && gVRModuleCallbacks->cleanup != nullptr)
        gVRModuleCallbacks->cleanup();
}
} // namespace

void SetVRModuleCallbacks(const VRModuleCallbacks* callbacks)
{
    gVRModuleCallbacks = callbacks;
}

void RegisterModule_VR()
{
    ModuleManager::Get()->RegisterModule(RegisterVRClasses, ExportVRInternalCalls, InitializeVRModuleForwarder,
                                         CleanupVRModuleForwarder);
}
