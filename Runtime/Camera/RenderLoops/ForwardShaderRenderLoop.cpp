#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

ForwardShadowMap::ForwardShadowMap()
    : light(nullptr), stereoScreenShadow(nullptr), cached(nullptr), job(nullptr), releaseStereoScreenShadow(false)
{
    worldToShadow.SetIdentity();
    receiverBounds.Init();
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop()
    : context(nullptr), mainLight(nullptr), objects(kMemTempJobAlloc), lightBlockOffsets(kMemTempJobAlloc),
      lightBlocks(kMemTempJobAlloc), passes(kMemTempJobAlloc), additionalShadows(kMemTempJobAlloc),
      shadowFadeCenter(0.0f), shadowFadeType(0.0f), shadowProjection(1), grabPasses(kMemTempJobAlloc), flags(0),
      sortFlag(false), renderOpaque(true)
{
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    if (context != nullptr)
        context->Release();
}

void ForwardShaderRenderLoop::Release() const
{
    ThreadSharedObject::Release(kMemTempJobAlloc);
}

bool ForwardLoopShouldDrawPass(int lightMode, bool hasLightmap, bool rgbmLightmaps, bool vertexLit, bool hasAddLights)
{
    if (!vertexLit)
    {
        if (lightMode == kPassAlways || lightMode == kPassForwardBase)
            return true;
        return lightMode == kPassForwardAdd && hasAddLights;
    }
    switch (lightMode)
    {
    case kPassAlways:
        return true;
    case kPassVertex:
        return !hasLightmap;
    case kPassVertexLM:
        return hasLightmap && !rgbmLightmaps;
    case kPassVertexLMRGBM:
        return hasLightmap && rgbmLightmaps;
    default:
        return false;
    }
}

void ForwardShaderRenderLoop::PrepareShadowMaps(const ActiveLight* light, const CullResults& cullResults)
{
    (void)light;
    (void)cullResults;
}

void ForwardShaderRenderLoop::RenderForwardShadowMaps(bool clearFirst, int renderFlag)
{
    (void)clearFirst;
    (void)renderFlag;
}

void ForwardShaderRenderLoop::PerformRendering(bool disableDynamicBatching, bool clearFirst, bool opaque, int renderFlag)
{
    (void)disableDynamicBatching;
    (void)clearFirst;
    (void)opaque;
    (void)renderFlag;
}

void ForwardShaderRenderLoop::StartRenderJobs(bool opaque)
{
    (void)opaque;
}

void ForwardShaderRenderLoop::CleanupAfterRendering()
{
}

void ForwardShaderRenderLoop::CleanupShadowJobHeaders()
{
}

template<bool Opaque>
bool RenderObjectSorter<Opaque>::operator()(const RenderPassData& a, const RenderPassData& b) const
{
    return a.objectIndex < b.objectIndex;
}

template struct RenderObjectSorter<true>;
template struct RenderObjectSorter<false>;

void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, const CullResults& cullResults,
                               bool opaque, bool disableDynamicBatching, bool clearFirst, Camera::RenderFlag renderFlag)
{
    (void)context;
    (void)objects;
    (void)cullResults;
    (void)opaque;
    (void)disableDynamicBatching;
    (void)clearFirst;
    (void)renderFlag;
}
