#pragma once
// Script components with "OnRenderImage" join the filter chain of the camera on their game object:
// the player installs the hooks the scripting runtime calls (the runtime sits below the cameras).
// Script components with "OnRenderObject" join the render manager's receivers the same way.
// A camera added by code takes the filters of the scripts already on its game object.
#include "Runtime/Camera/CameraServices.h"

struct ScriptImageEffectHooks;
struct ScriptRenderObjectHooks;
const ScriptImageEffectHooks* GetPlayerImageEffectHooks();
const ScriptRenderObjectHooks* GetPlayerRenderObjectHooks();
CameraAddedByCodeHook GetPlayerCameraAddedByCodeHook();
// Both sets of hooks and the camera hook.
void InstallPlayerImageEffectHooks();
void UninstallPlayerImageEffectHooks();
