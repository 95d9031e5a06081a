// Registration of the TextRendering module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
