#pragma once
// The legacy particle module's callbacks, handed to the module manager's ParticlesLegacy entry.

// Called by RegisterAllClasses and the player's scripting start before the module manager loads.
void InstallParticlesLegacyModule();
void ExportParticlesLegacyBindings();
