#pragma once
// The scene manager's services that persistence provides: scene load operations on the preload
// queue, the unload of unused assets behind a single-mode load, scene paths of loaded asset
// bundles, and the high-level destruction that unloading a scene uses for its game objects. The
// build-settings and scripting entries stay null until their subsystems fill them in.
struct SceneManagerServices;

const SceneManagerServices* GetProductionSceneManagerServices();
