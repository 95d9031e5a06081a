#pragma once
// Script components with "OnRenderImage" join the filter chain of the camera on their game object:
// the player installs the hooks the scripting runtime calls (the runtime sits below the cameras).
// A camera added by code takes the filters of the scripts already on its game object.
#include "Runtime/Camera/CameraServices.h"

struct ScriptImageEffectHooks;
const ScriptImageEffectHooks* GetPlayerImageEffectHooks();
CameraAddedByCodeHook GetPlayerCameraAddedByCodeHook();
void InstallPlayerImageEffectHooks();
void UninstallPlayerImageEffectHooks();
