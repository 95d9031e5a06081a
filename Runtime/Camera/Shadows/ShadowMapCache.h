#pragma once
// The shadow maps one camera rendered this frame, by light, so every later forward loop of the camera
// in the same frame (the transparent run, replacement renders) reuses them; and the record pairing each
// active light with its cached map or its prepared shadow job.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class MinMaxAABB;
class RenderTexture;
struct ActiveLight;
struct ActiveLights;
struct CullResults;
struct ShadowMapJobHeader;

struct ShadowCachingData
{
    RenderTexture* shadowMap; // or the screen-space shadow texture once shadows were collected
    Matrix4x4f worldToShadow[4];
    float splitDistances[5];
    Vector4f splitSpheres[4];
    int32_t cascadeCount;

    ShadowCachingData();
};

// Keyed by the light's instance ID.
class ShadowMapCache
{
public:
    typedef std::map<int32_t, ShadowCachingData> Map;
    Map entries;
};

ShadowMapCache* CreateShadowMapCache();
// The light's cached data, or null (also for a null cache).
const ShadowCachingData* FindShadowMapInCache(const ShadowMapCache* cache, int lightInstanceID);
// Stores a copy unless the light is cached already; the first map stays.
void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& data, int lightInstanceID);
// Returns every cached map to the temporary-texture pool once and empties the cache.
void ClearShadowMapCache(ShadowMapCache* cache);
// Empties (the maps are not released) and frees the cache; null is accepted.
void DestroyShadowMapCache(ShadowMapCache* cache);

struct ActiveLightingEntry
{
    const ActiveLight* light;
    ShadowMapJobHeader* shadowJob;   // one reference held; null when none
    const ShadowCachingData* cachedShadow; // null when the light has no cached map

    ActiveLightingEntry() : light(nullptr), shadowJob(nullptr), cachedShadow(nullptr) {}
};

struct ActiveLightingContext
{
    int32_t count;
    dynamic_array<ActiveLightingEntry> lights; // every active light but the main one
    bool hasMainLight;
    ActiveLightingEntry mainLight;

    ActiveLightingContext();
};

// Pairs the active lights with their cached maps, preparing a shadow job for each uncached light
// that has a shadowed-light entry while the quality level's shadows are on.
void SetupActiveLightsContext(ActiveLightingContext& context, const ActiveLights& activeLights,
                              const CullResults& cullResults, ShadowMapCache* cache, const MinMaxAABB& receiverBounds);
// Releases every prepared job and the entries.
void CleanupActiveLightsContext(ActiveLightingContext& context);
