/*
 * Holds one installed source function and hands out shadow settings by letting that source write
 * over a set of defaults.
 */
#include "Runtime/Camera/Shadows/ShadowQuality.h"

namespace
{
ShadowQualitySource gShadowQualitySource = nullptr;
}

ShadowQualityValues::ShadowQualityValues()
    : shadows(0), shadowResolution(0), shadowProjection(1), shadowCascades(1), shadowDistance(0),
      shadowNearPlaneOffset(0), shadowCascade2Split(1.0f / 3.0f), hasShadows(false), hasSoftShadows(false),
      enableDynamicBatching(false)
{
    // The cuts at 1, 3 and 7 fifteenths give slices of 1, 2, 4 and 8 fifteenths, each twice the
    // last.
    shadowCascade4Split[0] = 1.0f / 15.0f;
    shadowCascade4Split[1] = 3.0f / 15.0f;
    shadowCascade4Split[2] = 7.0f / 15.0f;
}

void SetShadowQualitySource(ShadowQualitySource source)
{
    gShadowQualitySource = source;
}

ShadowQualitySource GetShadowQualitySource()
{
    return gShadowQualitySource;
}

ShadowQualityValues GetShadowQualityValues()
{
    ShadowQualityValues values;
    // A field the source doesn't write keeps its default.
    if (gShadowQualitySource != nullptr)
        gShadowQualitySource(values);
    return values;
}
