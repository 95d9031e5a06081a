/*
 * Pairs each active light with either a shadow map already rendered for it or a job that prepares
 * a new one. Setup looks every light up in the cache first, so a map stored by an earlier loop
 * saves a second job for that light. The entries point into the cache and into the active light
 * list, so both must outlive the use of the context. Cleanup gives back the jobs the context
 * holds.
 */
#include "Runtime/Camera/Shadows/ShadowMapCache.h"

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Textures/RenderBufferManager.h"

ShadowCachingData::ShadowCachingData() : shadowMap(nullptr), cascadeCount(0)
{
    for (int i = 0; i < 4; ++i)
    {
        worldToShadow[i] = Matrix4x4f::identity;
        splitSpheres[i] = Vector4f(0, 0, 0, 0);
    }
    for (int i = 0; i < 5; ++i)
        splitDistances[i] = 0.0f;
}

ShadowMapCache* CreateShadowMapCache()
{
    return OSTRA_NEW(ShadowMapCache, kMemShadow)();
}

// The returned pointer aims into the map. A std::map keeps its elements in place during later
// inserts, so the pointer holds until the entries are cleared or the cache is destroyed.
const ShadowCachingData* FindShadowMapInCache(const ShadowMapCache* cache, int lightInstanceID)
{
    if (cache == nullptr)
        return nullptr;
    ShadowMapCache::Map::const_iterator it = cache->entries.find(lightInstanceID);
    return it != cache->entries.end() ? &it->second : nullptr;
}

void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& data, int lightInstanceID)
{
    // An insert leaves an existing element untouched, so pointers handed out by an earlier lookup
    // keep reading the same values.
    if (cache != nullptr)
        cache->entries.insert(ShadowMapCache::Map::value_type(lightInstanceID, data));
}

void ClearShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    // The buffers go back before the entries are erased, because the entries hold the pointers
    // needed to return them.
    for (ShadowMapCache::Map::iterator it = cache->entries.begin(); it != cache->entries.end(); ++it)
        if (it->second.shadowMap != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(it->second.shadowMap);
    cache->entries.clear();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    cache->entries.clear();
    OSTRA_DELETE(cache, kMemShadow);
}

ActiveLightingContext::ActiveLightingContext() : count(0), lights(kMemTempJobAlloc), hasMainLight(false) {}

namespace
{
void FillEntry(ActiveLightingEntry& entry, const ActiveLight& light, const CullResults& results, ShadowMapCache* cache,
               const MinMaxAABB& receiverBounds, bool shadowsOn)
{
    entry.light = &light;
    entry.shadowJob = nullptr;
    entry.cachedShadow = nullptr;
    const int instanceID = light.lightData != nullptr ? light.lightData->m_OwnerInstanceID : 0;
    entry.cachedShadow = FindShadowMapInCache(cache, instanceID);
    // Even with all three conditions met the result can be null, for instance when the map does
    // not fit into memory; the light then has neither a job nor a cached map.
    if (entry.cachedShadow == nullptr && light.shadowedLightIndex != -1 && shadowsOn)
        entry.shadowJob = PrepareShadowMaps(results, light, receiverBounds);
}
} // namespace

void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& activeLights,
                              const CullResults& cullResults, ShadowMapCache* cache, const MinMaxAABB& receiverBounds)
{
    const bool shadowsOn = GetShadowQualityValues().shadows != 0;
    const int total = (int)activeLights.lights.size();
    context.hasMainLight = activeLights.hasMainLight && total > 0;
    // The main light sits at index 0 and gets its own entry below. Five lights including a main
    // one, with one of the others off screen, give a count of 3.
    const int first = context.hasMainLight ? 1 : 0;
    // Clearing the array releases no jobs, so a context that was filled before has to go through
    // CleanupActiveLightsContext first.
    context.lights.clear();
    context.lights.reserve(total - first > 0 ? total - first : 0);
    for (int i = first; i < total; ++i)
    {
        const ActiveLight& light = activeLights.lights[i];
        if (!light.isOnScreen)
            continue;
        FillEntry(context.lights.push_back_construct(), light, cullResults, cache, receiverBounds, shadowsOn);
    }
    context.count = (int32_t)context.lights.size();
    context.mainLight = ActiveLightingEntry();
    // The main light is filled without the on-screen test that the loop applies to the others.
    if (context.hasMainLight)
        FillEntry(context.mainLight, activeLights.lights[0], cullResults, cache, receiverBounds, shadowsOn);
}

void CleanupActiveLightsContext(ActiveLightingContext& context)
{
    for (size_t i = 0; i < context.lights.size(); ++i)
        if (context.lights[i].shadowJob != nullptr)
            context.lights[i].shadowJob->Release();
    if (context.mainLight.shadowJob != nullptr)
        context.mainLight.shadowJob->Release();
    // Dropping the pointers after the release keeps a repeated cleanup from releasing the same job
    // twice.
    context.mainLight = ActiveLightingEntry();
    context.lights.clear();
    context.count = 0;
    context.hasMainLight = false;
}
