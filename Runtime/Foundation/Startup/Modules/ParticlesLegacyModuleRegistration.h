#pragma once
// The legacy particle module's place in the module manager's order. Its code sits with the particle
// systems, above this library: the player's start-up hands its callbacks over (the same four as the
// particle module's) before the modules' callbacks run, and the callbacks registered here forward.
#include "Runtime/Foundation/Startup/Modules/ParticleSystemModuleRegistration.h"

// Not copied: the table must outlive the module manager's use of it (null removes it).
void SetParticlesLegacyModuleCallbacks(const ParticleSystemModuleCallbacks* callbacks);
