// The audio module registers the same four callbacks whatever is linked: they forward to the
// callbacks the audio library installs, so the module's place in the order never changes and this
// library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/AudioModuleRegistration.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
const AudioModuleCallbacks* gAudioModuleCallbacks = nullptr;

void RegisterAudioClasses()
{
    if (gAudioModuleCallbacks != nullptr && gAudioModuleCallbacks->registerClasses != nullptr)
        gAudioModuleCallbacks->registerClasses();
}

void ExportAudioInternalCalls()
{
    if (gAudioModuleCallbacks != nullptr && gAudioModuleCallbacks->registerInternalCalls != nullptr)
        gAudioModuleCallbacks->registerInternalCalls();
}

void InitializeAudioModule()
{
    if (gAudioModuleCallbacks != nullptr && gAudioModuleCallbacks->initialize != nullptr)
        gAudioModuleCallbacks->initialize();
}

void CleanupAudioModule()
{
    if (gAudioModuleCallbacks != nullptr && gAudioModuleCallbacks->cleanup != nullptr)
        gAudioModuleCallbacks->cleanup();
}
} // namespace

void SetAudioModuleCallbacks(const AudioModuleCallbacks* callbacks)
{
    gAudioModuleCallbacks = callbacks;
}

void RegisterModule_Audio()
{
    ModuleManager::Get()->RegisterModule(RegisterAudioClasses, ExportAudioInternalCalls, InitializeAudioModule, CleanupAudioModule);
}
