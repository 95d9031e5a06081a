// Placeholder registration of the TextRendering module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_TextRendering moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterTextRenderingClasses() {}
void ExportTextRenderingInternalCalls() {}
void InitializeTextRenderingModule() {}
void CleanupTextRenderingModule() {}
} // namespace

void RegisterModule_TextRendering()
{
    ModuleManager::Get()->RegisterModule(RegisterTextRenderingClasses, ExportTextRenderingInternalCalls, InitializeTextRenderingModule,
                                         CleanupTextRenderingModule);
}
