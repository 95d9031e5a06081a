// The TerrainPhysics module registers the same four callbacks whatever is linked: they forward to the
// callbacks the terrain-physics library installs, so the module's place in the order never changes
// and this library needs nothing from the ones above it.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"
#include "Runtime/Foundation/Startup/Modules/TerrainPhysicsModuleRegistration.h"

namespace
{
const TerrainPhysicsModuleCallbacks* gTerrainPhysicsModuleCallbacks = nullptr;

void RegisterTerrainPhysicsClasses()
{
    if (gTerrainPhysicsModuleCallbacks != nullptr && gTerrainPhysicsModuleCallbacks->registerClasses != nullptr)
        gTerrainPhysicsModuleCallbacks->registerClasses();
}

void ExportTerrainPhysicsInternalCalls()
{
    if (gTerrainPhysicsModuleCallbacks != nullptr && gTerrainPhysicsModuleCallbacks->registerInternalCalls != nullptr)
        gTerrainPhysicsModuleCallbacks->registerInternalCalls();
}

void InitializeTerrainPhysicsModule()
{
    if (gTerrainPhysicsModuleCallbacks != nullptr && gTerrainPhysicsModuleCallbacks->initialize != nullptr)
        gTerrainPhysicsModuleCallbacks->initialize();
}

void CleanupTerrainPhysicsModule()
{
    if (gTerrainPhysicsModuleCallbacks != nullptr && gTerrainPhysicsModuleCallbacks->cleanup != nullptr)
        gTerrainPhysicsModuleCallbacks->cleanup();
}
} // namespace

void SetTerrainPhysicsModuleCallbacks(const TerrainPhysicsModuleCallbacks* callbacks)
{
    gTerrainPhysicsModuleCallbacks = callbacks;
}

void RegisterModule_TerrainPhysics()
{
    ModuleManager::Get()->RegisterModule(RegisterTerrainPhysicsClasses, ExportTerrainPhysicsInternalCalls, InitializeTerrainPhysicsModule,
                                         CleanupTerrainPhysicsModule);
}
