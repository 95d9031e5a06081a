#pragma once
// Script components with "OnRenderImage" join the filter chain of the camera on their game object:
// the player installs the hooks the scripting runtime calls (the runtime sits below the cameras).
void InstallPlayerImageEffectHooks();
void UninstallPlayerImageEffectHooks();
