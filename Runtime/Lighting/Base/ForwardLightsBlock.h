#pragma once
// The lights one object is drawn with in the forward loop: its main directional light, the lights
// that get an additive pass, the vertex lights and the spherical-harmonics term. Blocks of many
// objects sit one after another in one byte buffer (a fixed header, then pointers to the camera's
// active lights), which the lighting library fills per object and the loop hands back at draw time.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Lighting/Base/ProbeRecords.h"

struct ActiveLight;

// Blocks hold pointers: the buffer keeps them aligned (every block's size is a multiple of a pointer).
typedef dynamic_array<uint8_t, 16> ForwardLightsBuffer;

struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;    // ambient, probes and the lights folded into SH
    const ActiveLight* mainLight; // the base pass's directional light, or null
    int32_t addLightCount;      // lights that get an additive pass
    int32_t vertexLightCount;   // base pass: at most 4; vertex-lit pass: at most 8
    float lastAddLightFade;     // colour factor of the last additive light
    float lastVertexLightFade;  // colour factor of the last vertex light
    float mainLightOcclusion;   // baked occlusion of the main light from the probes

    // The additive lights, then the vertex lights.
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const ActiveLight* const* GetAddLights() const { return GetLights(); }
    const ActiveLight* const* GetVertexLights() const { return GetLights() + addLightCount; }
    size_t GetSizeInBytes() const
    {
        return sizeof(ForwardLightsBlock) + sizeof(const ActiveLight*) * (size_t)(addLightCount + vertexLightCount);
    }
};
static_assert(sizeof(ForwardLightsBlock) % sizeof(void*) == 0, "the light pointers after the header stay aligned");

// What the forward loop says about one object.
struct FindForwardLightsParams
{
    enum Flags
    {
        kLightmapped = 1 << 0,      // the object has a valid lightmap
        kVertexLitPass = 1 << 1,    // the chosen pass is a vertex-lit pass
        kNoAdditiveLights = 1 << 2, // the chosen shader has no additive per-pixel pass
        kNoLightsFromList = 1 << 3  // the chosen shader takes no lights from the list
    };
    uint8_t flags;
    int32_t pixelLightCount; // the quality level's pixel lights; 0 when every object draws vertex lit
    LightProbeContext lightProbeContext; // its ambient probe is the scene's ambient SH

    FindForwardLightsParams() : flags(0), pixelLightCount(0) {}
};
