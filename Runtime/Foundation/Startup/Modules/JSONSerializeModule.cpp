// Placeholder registration of the JSONSerialize module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_JSONSerialize moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterJSONSerializeClasses() {}
void ExportJSONSerializeInternalCalls() {}
void InitializeJSONSerializeModule() {}
void CleanupJSONSerializeModule() {}
} // namespace

void RegisterModule_JSONSerialize()
{
    ModuleManager::Get()->RegisterModule(RegisterJSONSerializeClasses, ExportJSONSerializeInternalCalls, InitializeJSONSerializeModule,
                                         CleanupJSONSerializeModule);
}
