// Placeholder registration of the TerrainPhysics module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_TerrainPhysics moves into its subsystem's folder with real callbacks.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterTerrainPhysicsClasses() {}
void ExportTerrainPhysicsInternalCalls() {}
void InitializeTerrainPhysicsModule() {}
void CleanupTerrainPhysicsModule() {}
} // namespace

void RegisterModule_TerrainPhysics()
{
    ModuleManager::Get()->RegisterModule(RegisterTerrainPhysicsClasses, ExportTerrainPhysicsInternalCalls, InitializeTerrainPhysicsModule,
                                         CleanupTerrainPhysicsModule);
}
