// Placeholder registration of the Audio module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_Audio moves into its subsystem's folder with real callbacks.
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
