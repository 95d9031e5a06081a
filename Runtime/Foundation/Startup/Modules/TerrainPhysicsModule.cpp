// Registration of the TerrainPhysics module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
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
