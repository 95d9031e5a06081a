#pragma once
// The audio module: its classes, its script calls, and the IAudio object installed between the
// module's initialisation and clean-up.

// Hands the module's callbacks to the module's place in the module order; the player's start-up
// calls it before the modules' callbacks run.
void InstallAudioModule();
void InitializeAudioModule();
void CleanupAudioModule();
void RegisterAudioClasses();
// The script calls of audio settings, clips, listeners and sources.
void ExportAudioBindings();
