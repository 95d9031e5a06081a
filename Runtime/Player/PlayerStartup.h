#pragma once
// The engine's ordered bring-up and tear-down between Game_Main and the frame loop: the data
// folder, the engine without and with graphics, the first scene, and the player's clean-up.
#include <string>

class LoadSceneOperation;

// "resources/Data" under the application path, computed once and kept.
std::string SelectDataFolder();
void ClearSelectedDataFolder();

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& appPath);
bool InitializeEngineGraphics(bool);
bool PlayerInitEngineGraphics(bool);
void CleanupEngineGraphics();

LoadSceneOperation* PlayerLoadFirstScene();
LoadSceneOperation* PlayerStartFirstScene(bool async);

// Tells the game it quits (a forced quit cannot be refused), then takes the engine down.
bool PlayerCleanup(bool forceQuit);
void CleanupEngine();
// Destroys every object in an order that keeps references valid while they go.
void CleanupAllObjects();
