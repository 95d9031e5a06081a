#pragma once
// The navigation module: class registration (areas, data, settings in the module's order; the
// agent, obstacle and link classes are not built yet) and the script calls of NavMesh and
// NavMeshPath. Initialise and clean-up are empty: NavMeshSettings' class initialisation makes the
// manager.
void InstallAIModule();
void RegisterAIModuleClasses();
void ExportAIModuleInternalCalls();
