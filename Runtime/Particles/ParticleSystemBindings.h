#pragma once
// The particle system's script calls and the value records they exchange with scripts.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

enum { kParticleSystemBindingCount = 313 };

extern const char* const kParticleModuleInstanceMessage;

// The script's curve value: one mode and what each mode reads.
struct MonoMinMaxCurve
{
    int32_t mode;
    float curveMultiplier;
    MonoObject* curveMin; // an AnimationCurve, or null
    MonoObject* curveMax;
    float constantMin;
    float constantMax;
};

// The script's colour value.
struct MonoMinMaxGradient
{
    int16_t mode;
    MonoObject* gradientMin; // a Gradient, or null
    MonoObject* gradientMax;
    ColorRGBAf colorMin;
    ColorRGBAf colorMax;
};

void MonoMinMaxCurveToNative(const MonoMinMaxCurve& in, MinMaxCurve& out);
// Fills the fields the curve's mode uses; curve modes make new script curves.
void NativeToMonoMinMaxCurve(const MinMaxCurve& in, MonoMinMaxCurve& out);
void MonoMinMaxGradientToNative(const MonoMinMaxGradient& in, MinMaxGradient& out);
void NativeToMonoMinMaxGradient(const MinMaxGradient& in, MonoMinMaxGradient& out);

// The script classes the handlers make arrays of; looked up again after a domain reload.
struct ParticleSystemScriptingClasses
{
    MonoClass* particleCollisionEvent = nullptr;
    MonoClass* particle = nullptr;
};
// Null while no script runtime runs.
const ParticleSystemScriptingClasses* GetParticleSystemScriptingClasses();

void ExportParticleSystemBindings();
