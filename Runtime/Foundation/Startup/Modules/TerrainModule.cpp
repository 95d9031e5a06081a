// Placeholder registration of the Terrain module, whose code does not exist yet: its callbacks
// are empty and only keep their place in the module manager's arrays, so the order never changes.
// When that code lands, RegisterModule_Terrain moves into its subsystem's folder with real callbacks.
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
