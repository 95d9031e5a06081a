// Registration of the Audio module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterAudioClasses() {}
void ExportAudioInternalCalls() {}
void InitializeAudioModule() {}
void CleanupAudioModule() {}
} // namespace

void RegisterModule_Audio()
{
    ModuleManager::Get()->RegisterModule(RegisterAudioClasses, ExportAudioInternalCalls, InitializeAudioModule,
                                         CleanupAudioModule);
}
