#pragma once
// Script components with "OnRenderImage" join the filter chain of the camera on their game object:
// the player installs the hooks the scripting runtime calls (the runtime sits below the cameras).
// Script components with "OnRenderObject" join the render manager's receivers the same way.
struct ScriptImageEffectHooks;
struct ScriptRenderObjectHooks;
const ScriptImageEffectHooks* GetPlayerImageEffectHooks();
const ScriptRenderObjectHooks* GetPlayerRenderObjectHooks();
// Both sets of hooks.
void InstallPlayerImageEffectHooks();
void UninstallPlayerImageEffectHooks();
