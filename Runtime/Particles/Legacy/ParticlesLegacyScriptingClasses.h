#pragma once
// The script classes the legacy calls make arrays of; looked up again after a domain reload.
#include "Runtime/Mono/MonoIncludes.h"

struct ParticlesLegacyScriptingClasses
{
    MonoClass* particle = nullptr;       // the 60-byte legacy particle
    MonoClass* systemParticle = nullptr; // ParticleSystem/Particle
};
// Null while no script runtime runs.
const ParticlesLegacyScriptingClasses* GetParticlesLegacyScriptingClasses();
