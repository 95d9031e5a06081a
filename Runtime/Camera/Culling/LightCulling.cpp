/*
 * Builds the camera's active light list and starts the shadow caster culling for the lights that
 * need it. Directional lights are added first, because their count then marks where the local
 * lights begin in the active list. Local lights are culled behind a fence, and their results are
 * read only after it has been synced. Shadowed lights are appended in the same order, so each
 * group's casters can be culled as one index range.
 */
#include "Runtime/Camera/Culling/LightCulling.h"

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Camera/LightingServices.h"

namespace
{
// CullLights calls these five entries without checking them again, so a table lacking one of them
// counts as no light step at all.
bool HasLightStep(const CameraLightingServices* services)
{
    return services != nullptr && services->getLightCount != nullptr && services->findActiveLights != nullptr &&
           services->addDirectionalLights != nullptr && services->cullLocalLights != nullptr &&
           services->addActiveLocalLights != nullptr;
}
} // namespace

void CullLights(const SceneCullingParameters& params, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    // Clearing comes before the early returns, so a camera without lights does not keep those of
    // an earlier run.
    active.Clear();
    const CameraLightingServices* services = GetCameraLightingServices();
    if (!HasLightStep(services) || results.shadowCullData == nullptr)
        return;
    const unsigned lightCount = services->getLightCount();
    if (lightCount == 0)
        return;
    const ShadowCullData& shadowCullData = *results.shadowCullData;

    dynamic_array<const Light*> directionalLights(kMemTempJobAlloc);
    dynamic_array<const Light*> localLights(kMemTempJobAlloc);
    dynamic_array<int> shadowFlags(kMemTempJobAlloc);
    dynamic_array<float> offScreenFades(kMemTempJobAlloc);
    dynamic_array<Vector4f>& spheres = active.localLightBoundingSpheres;
    spheres.clear();
    spheres.reserve(lightCount);
    directionalLights.reserve(lightCount);
    localLights.reserve(lightCount);
    shadowFlags.reserve(lightCount);
    services->findActiveLights(directionalLights, localLights, spheres, shadowFlags, shadowCullData);

    active.lights.reserve(directionalLights.size() + localLights.size());
    services->addDirectionalLights(directionalLights.data(), (unsigned)directionalLights.size(), active);
    results.shadowedLights.reserve(directionalLights.size() + localLights.size());
    const int shadowedDirectional = AddShadowedLights(results, 0, active.numDirLights);

    // Every local light ends in at most one of the two lists, so both are sized for all of them.
    const int localCount = (int)spheres.size();
    IndexList visible;
    IndexList offScreen;
    InitIndexList(visible, localCount);
    InitIndexList(offScreen, localCount);
    offScreenFades.resize_initialized(localCount, 0.0f);
    dynamic_array<LightScreenInfo> screenInfos(kMemTempJobAlloc);
    // In stereo there are two records per local light: 3 lights need 6.
    screenInfos.resize_initialized(localCount * (shadowCullData.stereo ? 2 : 1), LightScreenInfo());

    JobFence localLightsFence;
    services->cullLocalLights(localLightsFence, results.cullingFence, params, spheres, shadowFlags, visible, offScreen,
                              offScreenFades, screenInfos, localLights.data(), shadowCullData);
    // Directional casters are handled while the local light work may still be running; that work's
    // lists are not touched until the fence below.
    CullDirectionalShadowCasters(shadowedDirectional, params, results);
    SyncFence(localLightsFence);
    services->addActiveLocalLights(shadowCullData, localLights.data(), spheres.data(), visible, offScreenFades.data(),
                                   offScreen, active, screenInfos.data());
    if (GetShadowQualityValues().shadows != 0 && params.renderPath != 0)
    {
        // The directional entries already fill the front of shadowedLights. With 2 of them and 3
        // local ones added, the range culled is 2 up to, not including, 5.
        const int first = (int)results.shadowedLights.size();
        const int added = AddShadowedLights(results, active.numDirLights, (int)active.lights.size());
        if (added > 0)
            CullLocalLightShadowCasters(first, first + added, params.excludeLightmappedShadowCasters, results);
    }
    // The lists can be freed here because the fence was synced above and addActiveLocalLights has
    // returned.
    DestroyIndexList(visible);
    DestroyIndexList(offScreen);
}
