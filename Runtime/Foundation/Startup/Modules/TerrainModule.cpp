// Registration of the Terrain module. The module has nothing to register yet; its callbacks keep
// their place in the module manager's arrays so the order never changes when they fill in.
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Startup/Modules/ModuleRegistrations.h"

namespace
{
void RegisterTerrainClasses() {}
void ExportTerrainInternalCalls() {}
void InitializeTerrainModule() {}
void CleanupTerrainModule() {}
} // namespace

void RegisterModule_Terrain()
{
    ModuleManager::Get()->RegisterModule(RegisterTerrainClasses, ExportTerrainInternalCalls, InitializeTerrainModule,
                                         CleanupTerrainModule);
}
