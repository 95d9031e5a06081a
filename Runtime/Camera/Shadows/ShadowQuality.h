#pragma once
// The shadow values of the current quality level and of the build settings, which live in the player
// above the cameras. The player installs the source at start-up; without it shadows are off.
#include <cstdint>

struct ShadowQualityValues
{
    int32_t shadows;          // 0 disabled, 1 hard only, 2 hard and soft
    int32_t shadowResolution; // 0..3
    int32_t shadowProjection; // 0 close fit, 1 stable fit
    int32_t shadowCascades;   // 1, 2 or 4
    float shadowDistance;
    float shadowNearPlaneOffset;
    float shadowCascade2Split;
    float shadowCascade4Split[3];
    bool hasShadows;     // build settings
    bool hasSoftShadows; // build settings
    bool enableDynamicBatching;

    // Shadows off, one cascade, stable fit.
    ShadowQualityValues();
};

typedef void (*ShadowQualitySource)(ShadowQualityValues& out);
void SetShadowQualitySource(ShadowQualitySource source);
ShadowQualitySource GetShadowQualitySource();
// The installed source's values, or the defaults without one.
ShadowQualityValues GetShadowQualityValues();
