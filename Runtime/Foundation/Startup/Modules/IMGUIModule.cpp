// The immediate-mode GUI module registers the same four callbacks whatever is linked: they forward
// to the callbacks the GUI library installs, so the module's place in the order never changes and
// this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/IMGUIModuleRegistration.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
const IMGUIModuleCallbacks* gIMGUIModuleCallbacks = nullptr;

void RegisterIMGUIClasses()
{
    if (gIMGUIModuleCallbacks != nullptr && gIMGUIModuleCallbacks->registerClasses != nullptr)
        gIMGUIModuleCallbacks->registerClasses();
}

void ExportIMGUIInternalCalls()
{
    if (gIMGUIModuleCallbacks != nullptr && gIMGUIModuleCallbacks->registerInternalCalls != nullptr)
        gIMGUIModuleCallbacks->registerInternalCalls();
}

void InitializeIMGUIModule()
{
    if (gIMGUIModuleCallbacks != nullptr && gIMGUIModuleCallbacks->initialize != nullptr)
        gIMGUIModuleCallbacks->initialize();
}

void CleanupIMGUIModule()
{
    if (gIMGUIModuleCallbacks != nullptr && gIMGUIModuleCallbacks->cleanup != nullptr)
        gIMGUIModuleCallbacks->cleanup();
}
} // namespace

void SetIMGUIModuleCallbacks(const IMGUIModuleCallbacks* callbacks)
{
    gIMGUIModuleCallbacks = callbacks;
}

void RegisterModule_IMGUI()
{
    ModuleManager::Get()->RegisterModule(RegisterIMGUIClasses, ExportIMGUIInternalCalls, InitializeIMGUIModule,
                                         CleanupIMGUIModule);
}
