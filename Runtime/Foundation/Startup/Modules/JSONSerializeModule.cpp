// The JSONSerialize module registers the same four callbacks whatever is linked: they forward to
// the callbacks the scripting runtime installs, so the module's place in the order never changes
// and this library needs nothing from the one above it.
#include "Runtime/Foundation/Startup/Modules/JSONSerializeModule.h"

#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
const JSONSerializeModuleCallbacks* gJSONSerializeModuleCallbacks = nullptr;

// The module registers no engine classes.
void RegisterJSONSerializeClasses() {}

void ExportJSONSerializeInternalCalls()
{
    if (gJSONSerializeModuleCallbacks != nullptr && gJSONSerializeModuleCallbacks->registerInternalCalls != nullptr)
        gJSONSerializeModuleCallbacks->registerInternalCalls();
}

void InitializeJSONSerializeModule()
{
    if (gJSONSerializeModuleCallbacks != nullptr && gJSONSerializeModuleCallbacks->initialize != nullptr)
        gJSONSerializeModuleCallbacks->initialize();
}

void CleanupJSONSerializeModule()
{
    if (gJSONSerializeModuleCallbacks != nullptr && gJSONSerializeModuleCallbacks->cleanup != nullptr)
        gJSONSerializeModuleCallbacks->cleanup();
}
} // namespace

void SetJSONSerializeModuleCallbacks(const JSONSerializeModuleCallbacks* callbacks)
{
    gJSONSerializeModuleCallbacks = callbacks;
}

void RegisterModule_JSONSerialize()
{
    ModuleManager::Get()->RegisterModule(RegisterJSONSerializeClasses, ExportJSONSerializeInternalCalls, InitializeJSONSerializeModule,
                                         CleanupJSONSerializeModule);
}
