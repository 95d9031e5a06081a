/*
 * Installs the navigation module by handing over a table of four callbacks. InstallAIModule
 * registers nothing itself; the classes and script calls are set up when the first two callbacks
 * run.
 */
#include "Runtime/Navigation/Module/NavigationModule.h"

#include "Runtime/Foundation/Startup/Modules/AIModuleRegistration.h"
#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshObstacle.h"
#include "Runtime/Navigation/Module/NavMeshData.h"
#include "Runtime/Navigation/Module/NavMeshSettings.h"
#include "Runtime/Navigation/Module/NavigationBindings.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"

namespace
{
// Both are empty, yet the callback table needs their addresses.
void InitializeAIModule() {}
void CleanupAIModule() {}
} // namespace

void RegisterAIModuleClasses()
{
    RegisterClass_NavMeshAreas();
    RegisterClass_NavMeshData();
    RegisterClass_NavMeshAgent();
    RegisterClass_NavMeshSettings();
    RegisterClass_OffMeshLink();
    RegisterClass_NavMeshObstacle();
}

void ExportAIModuleInternalCalls()
{
    ExportNavMeshBindings();
    ExportNavMeshPathBindings();
    ExportNavMeshAgentBindings();
    ExportNavMeshObstacleBindings();
    ExportOffMeshLinkBindings();
}

void InstallAIModule()
{
    // Static, so that the address passed on stays valid after this function returns.
    static const AIModuleCallbacks callbacks = {&RegisterAIModuleClasses, &ExportAIModuleInternalCalls,
                                                &InitializeAIModule, &CleanupAIModule};
    SetAIModuleCallbacks(&callbacks);
}
