// The UI module registers the same four callbacks whatever is linked: they forward to the callbacks
// the canvas UI library installs, so the module's place in the order never changes and this library
// needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/UIModuleRegistration.h"

namespace
{
const UIModuleCallbacks* gUIModuleCallbacks = nullptr;

void RegisterUIClasses()
{
    if (gUIModuleCallbacks != nullptr && gUIModuleCallbacks->registerClasses != nullptr)
        gUIModuleCallbacks->registerClasses();
}

void ExportUIInternalCalls()
{
    if (gUIModuleCallbacks != nullptr && gUIModuleCallbacks->registerInternalCalls != nullptr)
        gUIModuleCallbacks->registerInternalCalls();
}

void InitializeUIModule()
{
    if (gUIModuleCallbacks != nullptr && gUIModuleCallbacks->initialize != nullptr)
        gUIModuleCallbacks->initialize();
}

void CleanupUIModule()
{
    if (gUIModuleCallbacks != nullptr && gUIModuleCallbacks->cleanup != nullptr)
        gUIModuleCallbacks->cleanup();
}
} // namespace

void SetUIModuleCallbacks(const UIModuleCallbacks* callbacks)
{
    gUIModuleCallbacks = callbacks;
}

void RegisterModule_UI()
{
    ModuleManager::Get()->RegisterModule(RegisterUIClasses, ExportUIInternalCalls, InitializeUIModule,
                                         CleanupUIModule);
}
