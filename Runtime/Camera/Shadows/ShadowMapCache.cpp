#include "Runtime/Camera/Shadows/ShadowMapCache.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/RenderBufferManager.h"

ShadowCachingData::ShadowCachingData() : shadowMap(nullptr), cascadeCount(0)
{
    for (int i = 0; i < 4; ++i)
    {
        worldToShadow[i].SetIdentity();
        splitSpheres[i] = Vector4f(0, 0, 0, 0);
    }
    for (int i = 0; i < 5; ++i)
        splitDistances[i] = 0.0f;
}

ShadowMapCache* CreateShadowMapCache()
{
    return OSTRA_NEW(ShadowMapCache, kMemShadow)();
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    cache->entries.clear();
    OSTRA_DELETE(cache, kMemShadow);
}

const ShadowCachingData* FindShadowMapInCache(const ShadowMapCache* cache, int lightInstanceID)
{
    if (cache == nullptr)
        return nullptr;
    ShadowMapCache::Map::const_iterator it = cache->entries.find(lightInstanceID);
    return it != cache->entries.end() ? &it->second : nullptr;
}

void StoreShadowMapInCache(ShadowMapCache* cache, const ShadowCachingData& data, int lightInstanceID)
{
    if (cache != nullptr)
        cache->entries.insert(ShadowMapCache::Map::value_type(lightInstanceID, data));
}

void ClearShadowMapCache(ShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    for (ShadowMapCache::Map::iterator it = cache->entries.begin(); it != cache->entries.end(); ++it)
        if (it->second.shadowMap != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(it->second.shadowMap);
    cache->entries.clear();
}
