// The occlusion module's place in the module order. Its code sits above the cameras, which this
// library cannot call: the player's start-up hands the module's registration in before the modules
// load, and RegisterModule_Umbra runs it. Without one the slot keeps empty callbacks, so the order
// never changes.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/UmbraModuleRegistration.h"

namespace
{
void RegisterUmbraClasses() {}
void ExportUmbraInternalCalls() {}
void InitializeUmbraModule() {}
void CleanupUmbraModule() {}

ModuleRegistrationFunction s_UmbraRegistration = nullptr;
} // namespace

void SetUmbraModuleRegistration(ModuleRegistrationFunction registration)
{
    s_UmbraRegistration = registration;
}

void RegisterModule_Umbra()
{
    if (s_UmbraRegistration != nullptr)
    {
        s_UmbraRegistration();
        return;
    }
    ModuleManager::Get()->RegisterModule(RegisterUmbraClasses, ExportUmbraInternalCalls, InitializeUmbraModule,
                                         CleanupUmbraModule);
}
