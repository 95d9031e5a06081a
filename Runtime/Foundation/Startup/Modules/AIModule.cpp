// The navigation (AI) module registers the same four callbacks whatever is linked: they forward to
// the callbacks the navigation module's own code installs, so the module's place in the order never
// changes and this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/AIModuleRegistration.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
const AIModuleCallbacks* gAIModuleCallbacks = nullptr;

void RegisterAIClasses()
{
    if (gAIModuleCallbacks != nullptr && gAIModuleCallbacks->registerClasses != nullptr)
        gAIModuleCallbacks->registerClasses();
}

void ExportAIInternalCalls()
{
    if (gAIModuleCallbacks != nullptr && gAIModuleCallbacks->registerInternalCalls != nullptr)
        gAIModuleCallbacks->registerInternalCalls();
}

void InitializeAIModule()
{
    if (gAIModuleCallbacks != nullptr && gAIModuleCallbacks->initialize != nullptr)
        gAIModuleCallbacks->initialize();
}

void CleanupAIModule()
{
    if (gAIModuleCallbacks != nullptr && gAIModuleCallbacks->cleanup != nullptr)
        gAIModuleCallbacks->cleanup();
}
} // namespace

void SetAIModuleCallbacks(const AIModuleCallbacks* callbacks)
{
    gAIModuleCallbacks = callbacks;
}

void RegisterModule_AI()
{
    ModuleManager::Get()->RegisterModule(RegisterAIClasses, ExportAIInternalCalls, InitializeAIModule,
                                         CleanupAIModule);
}
