// The Umbra (occlusion) module registers the same four callbacks whatever is linked: they forward to
// the callbacks the occlusion module's own code installs, so the module's place in the order never
// changes and this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/UmbraModuleRegistration.h"

namespace
{
const UmbraModuleCallbacks* gUmbraModuleCallbacks = nullptr;

void RegisterUmbraClasses()
{
    if (gUmbraModuleCallbacks != nullptr && gUmbraModuleCallbacks->registerClasses != nullptr)
        gUmbraModuleCallbacks->registerClasses();
}

void ExportUmbraInternalCalls()
{
    if (gUmbraModuleCallbacks != nullptr && gUmbraModuleCallbacks->registerInternalCalls != nullptr)
        gUmbraModuleCallbacks->registerInternalCalls();
}

void InitializeUmbraModule()
{
    if (gUmbraModuleCallbacks != nullptr && gUmbraModuleCallbacks->initialize != nullptr)
        gUmbraModuleCallbacks->initialize();
}

void CleanupUmbraModule()
{
    if (gUmbraModuleCallbacks != nullptr && gUmbraModuleCallbacks->cleanup != nullptr)
        gUmbraModuleCallbacks->cleanup();
}
} // namespace

void SetUmbraModuleCallbacks(const UmbraModuleCallbacks* callbacks)
{
    gUmbraModuleCallbacks = callbacks;
}

void RegisterModule_Umbra()
{
    ModuleManager::Get()->RegisterModule(RegisterUmbraClasses, ExportUmbraInternalCalls, InitializeUmbraModule,
                                         CleanupUmbraModule);
}
