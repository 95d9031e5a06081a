#pragma once
// The particle module: classes ParticleSystem and ParticleSystemRenderer, and the interface the
// core reaches it through (IParticleSystem), installed when the module initialises.

// Hands the module's callbacks (register classes: 198 then 199; internal calls: none yet;
// initialise: make and install the interface; clean up: uninstall and free it) to the module's
// place in the module order. The player's start-up calls it before the modules' callbacks run.
void InstallParticleSystemModule();
void InitializeParticlesModule();
void CleanupParticlesModule();
