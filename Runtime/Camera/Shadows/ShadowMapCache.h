#pragma once
// The shadow maps a camera rendered in this frame, by light: the forward loop looks a light up before
// preparing its shadow job and stores each map it renders, so the transparent pass and later renders
// of the frame reuse it. The camera clears the cache after rendering.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class RenderTexture;

struct ShadowCachingData
{
    RenderTexture* shadowMap; // or the screen-space shadow texture
    Matrix4x4f worldToShadow[4];
    float splitDistances[5];
    Vector4f splitSpheres[4];
    int32_t cascadeCount;

    ShadowCachingData();
};

class ShadowMapCache
{
public:
    typedef std::map<int32_t, ShadowCachingData> Map;
    Map entries;
};

ShadowMapCache* CreateShadowMapCache();
// Empties (without releasing textures) and frees the cache; null is accepted.
void DestroyShadowMapCache(ShadowMapCache* cache);
const ShadowCachingData* FindShadowMapInCache(const ShadowMapCache* cache, int lightInstanceID);
// A light already cached keeps its entry.
void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& data, int lightInstanceID);
// Returns every map to the temporary pool and empties the cache.
void ClearShadowMapCache(ShadowMapCache* cache);
