#pragma once
// The occlusion module registers from above the cameras: its registration function (which appends
// the module's four callbacks) is handed in here before the module manager loads.
typedef void (*ModuleRegistrationFunction)();
void SetUmbraModuleRegistration(ModuleRegistrationFunction registration);
