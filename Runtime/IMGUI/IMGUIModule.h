#pragma once
// The immediate-mode GUI module: installs the GUI interface and the GUI manager when the module
// manager initialises it, and the GUI's script calls.

// Hands the module's callbacks to its place in the module order, and the script components their
// GUI-state maker. Called by the player's start-up before the modules' callbacks run.
void InstallIMGUIModule();
void InitializeIMGUIModule();
void CleanupIMGUIModule();
