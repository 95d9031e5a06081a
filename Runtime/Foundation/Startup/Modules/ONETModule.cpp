// The ONET module registers the same four callbacks whatever is linked: they forward to the callbacks
// the transport library installs, so the module's place in the order never changes and this library
// needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/ONETModuleRegistration.h"

namespace
{
const ONETModuleCallbacks* gONETModuleCallbacks = nullptr;

void RegisterONETClasses()
{
    if (gONETModuleCallbacks != nullptr && gONETModuleCallbacks->registerClasses != nullptr)
        gONETModuleCallbacks->registerClasses();
}

void ExportONETInternalCalls()
{
    if (gONETModuleCallbacks != nullptr && gONETModuleCallbacks->registerInternalCalls != nullptr)
        gONETModuleCallbacks->registerInternalCalls();
}

void InitializeONETModule()
{
    if (gONETModuleCallbacks != nullptr && gONETModuleCallbacks->initialize != nullptr)
        gONETModuleCallbacks->initialize();
}

void CleanupONETModule()
{
    if (gONETModuleCallbacks != nullptr && gONETModuleCallbacks->cleanup != nullptr)
        gONETModuleCallbacks->cleanup();
}
} // namespace

void SetONETModuleCallbacks(const ONETModuleCallbacks* callbacks)
{
    gONETModuleCallbacks = callbacks;
}

void RegisterModule_ONET()
{
    ModuleManager::Get()->RegisterModule(RegisterONETClasses, ExportONETInternalCalls, InitializeONETModule,
                                         CleanupONETModule);
}
