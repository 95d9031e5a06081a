#pragma once
// The demo game's game assembly and its script in level0 (see DemoGameScripts.cpp).
#include <string>
#include <vector>

class GameObject;
class MonoScript;
class Object;

// Lays out "Managed" (the engine's and the game's assemblies), starts the CLI runtime on it and
// registers the script manager's and level0's writers; false when any of it fails.
bool StartDemoScripting(const std::string& dataFolder);
void StopDemoScripting();
// Adds the DemoQuad script component (on level0's second object) to the level's writers; the
// demo tool's materials go with it.
void AddDemoQuadWriter();
// A script component of the game's class on the named level0 object (put into `extra`), its script
// asset beside it, or `script` when given (an asset another writer stores, which a clip's curves
// name too).
bool AddDemoScriptBehaviour(const std::vector<GameObject*>& gameObjects, const char* holderName, const char* className,
                            std::vector<Object*>& extra, MonoScript* script = nullptr);
// A script asset of the game's class.
MonoScript* MakeDemoScriptAsset(const char* className);
