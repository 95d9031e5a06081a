// The Terrain module registers the same four callbacks whatever is linked: they forward to the
// callbacks the terrain library installs, so the module's place in the order never changes and this
// library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/TerrainModuleRegistration.h"

namespace
{
const TerrainModuleCallbacks* gTerrainModuleCallbacks = nullptr;

void RegisterTerrainClasses()
{
    if (gTerrainModuleCallbacks != nullptr && gTerrainModuleCallbacks->registerClasses != nullptr)
        gTerrainModuleCallbacks->registerClasses();
}

void ExportTerrainInternalCalls()
{
    if (gTerrainModuleCallbacks != nullptr && gTerrainModuleCallbacks->registerInternalCalls != nullptr)
        gTerrainModuleCallbacks->registerInternalCalls();
}

void InitializeTerrainModule()
{
    if (gTerrainModuleCallbacks != nullptr && gTerrainModuleCallbacks->initialize != nullptr)
        gTerrainModuleCallbacks->initialize();
}

void CleanupTerrainModule()
{
    if (gTerrainModuleCallbacks != nullptr && gTerrainModuleCallbacks->cleanup != nullptr)
        gTerrainModuleCallbacks->cleanup();
}
} // namespace

void SetTerrainModuleCallbacks(const TerrainModuleCallbacks* callbacks)
{
    gTerrainModuleCallbacks = callbacks;
}

void RegisterModule_Terrain()
{
    ModuleManager::Get()->RegisterModule(RegisterTerrainClasses, ExportTerrainInternalCalls, InitializeTerrainModule,
                                         CleanupTerrainModule);
}
