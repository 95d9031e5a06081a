// The text rendering module registers the same four callbacks whatever is linked: they forward to
// the callbacks the text library installs, so the module's place in the order never changes and this
// library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/TextRenderingModuleRegistration.h"

namespace
{
const TextRenderingModuleCallbacks* gTextRenderingModuleCallbacks = nullptr;

void RegisterTextRenderingClasses()
{
    if (gTextRenderingModuleCallbacks != nullptr && gTextRenderingModuleCallbacks->registerClasses != nullptr)
        gTextRenderingModuleCallbacks->registerClasses();
}

void ExportTextRenderingInternalCalls()
{
    if (gTextRenderingModuleCallbacks != nullptr && gTextRenderingModuleCallbacks->registerInternalCalls != nullptr)
        gTextRenderingModuleCallbacks->registerInternalCalls();
}

void InitializeTextRenderingModule()
{
    if (gTextRenderingModuleCallbacks != nullptr && gTextRenderingModuleCallbacks->initialize != nullptr)
        gTextRenderingModuleCallbacks->initialize();
}

void CleanupTextRenderingModule()
{
    if (gTextRenderingModuleCallbacks != nullptr && gTextRenderingModuleCallbacks->cleanup != nullptr)
        gTextRenderingModuleCallbacks->cleanup();
}
} // namespace

void SetTextRenderingModuleCallbacks(const TextRenderingModuleCallbacks* callbacks)
{
    gTextRenderingModuleCallbacks = callbacks;
}

void RegisterModule_TextRendering()
{
    ModuleManager::Get()->RegisterModule(RegisterTextRenderingClasses, ExportTextRenderingInternalCalls, InitializeTextRenderingModule,
                                         CleanupTextRenderingModule);
}
