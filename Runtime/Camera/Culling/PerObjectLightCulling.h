#pragma once
// Which active lights touch each visible render node of a camera, most important first. Runs once
// per camera when the shared renderer scene is made, over its node queue and its copy of the active
// lights; the forward loop reads the result to pick each object's pixel and vertex lights.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"

class RenderNodeQueue;
struct ActiveLights;

struct CulledLight
{
    int32_t lightIndex; // into the active lights
    float importance;   // larger first
};

struct PerObjectLightCullingOutput
{
    enum : uint32_t
    {
        kOffscreenLightsBit = 0x80000000u, // some light of the node comes from the off-screen groups
        kOffsetMask = 0x7FFFFFFFu
    };

    JobFence fence;
    dynamic_array<CulledLight> culledLights;
    // Node i's lights run from entry i to entry i + 1 (bit 31 masked off); the last entry is the total.
    dynamic_array<uint32_t> lightOffsets;

    PerObjectLightCullingOutput();
    ~PerObjectLightCullingOutput();

    unsigned GetLightCount(unsigned node) const
    {
        return (lightOffsets[node + 1] & kOffsetMask) - (lightOffsets[node] & kOffsetMask);
    }
    const CulledLight* GetLights(unsigned node) const { return culledLights.data() + (lightOffsets[node] & kOffsetMask); }
};

void CullAllPerObjectLights(int renderPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                            PerObjectLightCullingOutput& output);
