#pragma once
// What the render loops read of the player's quality and build settings. Those managers sit above
// this library, so the player installs the query at start-up; without it the loops draw with no
// pixel lights, no shadows and no dynamic batching.
#include <cstdint>

struct RenderLoopSettings
{
    // The current quality level.
    bool softVegetation;
    int32_t pixelLightCount;
    int32_t shadowProjection;
    int32_t shadows; // 0 none, 1 hard only, 2 all
    float shadowDistance;
    // The build settings.
    bool enableDynamicBatching;
    bool hasShadows;
    bool hasSoftShadows;
    bool hasLocalLightShadows;

    RenderLoopSettings()
        : softVegetation(false), pixelLightCount(0), shadowProjection(1), shadows(0), shadowDistance(0.0f),
          enableDynamicBatching(false), hasShadows(false), hasSoftShadows(false), hasLocalLightShadows(false)
    {
    }
};

struct RenderLoopSettingsServices
{
    void (*getSettings)(RenderLoopSettings& out);
};
const RenderLoopSettingsServices* GetRenderLoopSettingsServices();
void SetRenderLoopSettingsServices(const RenderLoopSettingsServices* services);
// The installed answers, or the defaults above.
RenderLoopSettings GetRenderLoopSettings();
