// Registration of the JSONSerialize module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
