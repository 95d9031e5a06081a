#pragma once
// The demo game's game assembly and its script in level0 (see DemoGameScripts.cpp).
#include <string>

// Lays out "Managed" (the engine's and the game's assemblies), starts the CLI runtime on it and
// registers the script manager's and level0's writers; false when any of it fails.
bool StartDemoScripting(const std::string& dataFolder);
void StopDemoScripting();
// Adds the DemoQuad script component (on level0's second object) to the level's writers; the
// demo tool's materials go with it.
void AddDemoQuadWriter();
