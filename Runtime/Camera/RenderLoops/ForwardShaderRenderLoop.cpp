/*
 * Draws a camera's opaque or transparent objects with forward lighting. DoForwardShaderRenderLoop
 * feeds objects to a ForwardLoopBuilder, which in a single walk fills parallel arrays of objects,
 * records and sort keys, plus the list of passes that refer to them by index. Its Render prepares
 * shadow maps, sorts the passes and hands over to PerformRendering, which renders the maps, sets
 * up the camera and runs the draw loop in StartRenderJobs. Every object must be added before
 * Render, since the shadow maps are fitted to the receiver bounds gathered on the way.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/ShadowMapCache.h"
#include "Runtime/Camera/Shadows/ShadowMapPreparation.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Passes/Pass.h"

// The receiver bounds start out empty, so the first receiver's box defines them and later ones
// extend them.
ForwardShadowMap::ForwardShadowMap()
    : light(nullptr), stereoScreenShadow(nullptr), cached(nullptr), job(nullptr), releaseStereoScreenShadow(false)
{
    worldToShadow.SetIdentity();
    receiverBounds.Init();
}

// The arrays use the same temporary job allocator as the loop object itself. The context stays
// null until the builder stores it, and the destructor allows for that.
ForwardShaderRenderLoop::ForwardShaderRenderLoop()
    : context(nullptr), mainLight(nullptr), objects(kMemTempJobAlloc), objectRecords(kMemTempJobAlloc),
      lightBlocks(kMemTempJobAlloc), passes(kMemTempJobAlloc), additionalShadows(kMemTempJobAlloc),
      shadowFadeCenter(0.0f), shadowFadeType(0.0f), shadowProjection(1), grabPasses(kMemTempJobAlloc), flags(0),
      sortFlag(false), renderOpaque(true)
{
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // Drops the reference the builder took with AddRef when it stored the context.
    if (context != nullptr)
        context->Release();
}

// The label must match the one the builder allocates the loop with.
void ForwardShaderRenderLoop::Release() const
{
    ThreadSharedObject::Release(kMemTempJobAlloc);
}

// Vertex-lit objects and forward objects draw disjoint sets of passes, apart from passes that are
// always drawn. For example, a vertex-lit object with an RGBM lightmap draws its always and RGBM
// vertex passes and neither of the other two vertex modes. The builder uses this both to count and
// to append passes, so the two agree.
bool ForwardLoopShouldDrawPass(int lightMode, bool hasLightmap, bool rgbmLightmaps, bool vertexLit, bool hasAddLights)
{
    if (!vertexLit)
    {
        if (lightMode == ZazovoDor::kPassAlways || lightMode == ZazovoDor::kPassForwardBase)
            return true;
        // The draw loop issues an additive pass once per additional light, so without such lights
        // the pass would be sorted for nothing.
        return lightMode == ZazovoDor::kPassForwardAdd && hasAddLights;
    }
    switch (lightMode)
    {
    case ZazovoDor::kPassAlways:
        return true;
    case ZazovoDor::kPassVertex:
        return !hasLightmap;
    case ZazovoDor::kPassVertexLM:
        return hasLightmap && !rgbmLightmaps;
    case ZazovoDor::kPassVertexLMRGBM:
        return hasLightmap && rgbmLightmaps;
    default:
        return false;
    }
}


// ---- shadow steps -------------------------------------------------------------------------------
// A light's map comes from the camera's cache or from a prepared job; rendered maps enter the cache,
// so the transparent run and later renders of the frame reuse them.

namespace
{
// This ID is the key for both finding and storing a map in the shadow cache, so both sides must go
// through this function. A light without data gets 0.
int LightInstanceID(const ActiveLight& light)
{
    return light.lightData != nullptr ? light.lightData->m_OwnerInstanceID : 0;
}

void SetMapTexture(ForwardShadowMap& record, RenderTexture* map)
{
    // Cleared first, so that a null map leaves the record without a texture and HasMap answers
    // false.
    record.texture = TextureRef();
    if (map == nullptr)
        return;
    record.texture.textureID = map->GetTextureID();
    record.texture.dimension = map->GetDimension();
    const float w = (float)map->GetDataWidth();
    const float h = (float)map->GetDataHeight();
    // Inverse size in x and y, size in z and w: a 2048 by 1024 map gives (1/2048, 1/1024, 2048,
    // 1024). An empty dimension yields 0 instead of dividing by zero.
    record.texture.texelSize = Vector4f(w > 0 ? 1.0f / w : 0.0f, h > 0 ? 1.0f / h : 0.0f, w, h);
}

bool HasMap(const ForwardShadowMap& record)
{
    return record.texture.textureID.m_ID != 0;
}

// The light's shadow values for a receiver: the world-to-shadow matrix, the map, the fade and the
// sampling offsets.
void SetLightShadowProps(const ForwardShaderRenderLoop& loop, const ForwardShadowMap& record, ShaderPassContext& context)
{
    // Without a map or light data the parameters keep whatever they held before, so callers must
    // decide through keywords whether shadows are sampled.
    if (!HasMap(record) || record.light == nullptr || record.light->lightData == nullptr)
        return;
    const SharedLightData& light = *record.light->lightData;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.SetMatrixParam(kShaderMatWorldToShadow, record.worldToShadow);
    // Static, so the property name is resolved once and not for every receiver.
    static const ZazovoDor::KeptPropertyName kShadowMapTexture("_ShadowMapTexture");
    context.properties.SetTextureWithNoAuxiliaryProperties(kShadowMapTexture, record.texture.textureID,
                                                           record.texture.dimension);
    if (light.m_Type == kLightPoint)
    {
        // Point lights also need their position and inverse range; a range of 10 is passed as 0.1,
        // and a range of 0 stays 0.
        const Vector3f p = light.GetWorldPosition();
        values.SetVectorParam(kShaderVecLightPositionRange, Vector4f(p.x, p.y, p.z, light.m_Range > 0 ? 1.0f / light.m_Range : 0));
    }
    Vector4f fade;
    Vector4f centre;
    float distance = 0, radius = 0;
    CalculateLightShadowCenterAndType(*loop.context->camera, centre, distance, radius);
    CalculateLightShadowFade(*loop.context->camera, light.m_Shadows.m_Strength, radius, radius, fade);
    values.SetVectorParam(kShaderVecLightmapFade, fade);
    values.SetVectorParam(kShaderVecLightShadowData, fade);
    // Half a texel in each direction gives four sample points around the centre. For a 2048 wide
    // map, u is 0.5 / 2048, about 0.000244.
    const float u = record.texture.texelSize.z > 0 ? 0.5f / record.texture.texelSize.z : 0.0f;
    const float v = record.texture.texelSize.w > 0 ? 0.5f / record.texture.texelSize.w : 0.0f;
    values.SetVectorParam(kShaderVecShadowOffsets0 + 0, Vector4f(-u, -v, 0, 0));
    values.SetVectorParam(kShaderVecShadowOffsets0 + 1, Vector4f(u, -v, 0, 0));
    values.SetVectorParam(kShaderVecShadowOffsets0 + 2, Vector4f(-u, v, 0, 0));
    values.SetVectorParam(kShaderVecShadowOffsets0 + 3, Vector4f(u, v, 0, 0));
}

// Missing graphics settings count as no cascades.
bool TierHasCascades()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().activeTier).useCascadedShadowMaps;
}
} // namespace

// Fills each record from the camera's cache or, failing that, with a job to render later. It runs
// after all objects were added, because the receiver bounds decide what a new map covers.
void ForwardShaderRenderLoop::PrepareShadowMaps(const ActiveLight* light, const CullResults& cullResults)
{
    mainShadow.light = light;
    mainShadow.cached = nullptr;
    mainShadow.job = nullptr;
    if (light != nullptr)
    {
        mainShadow.cached = FindShadowMapInCache(context->shadowMapCache, LightInstanceID(*light));
        if (mainShadow.cached != nullptr)
        {
            SetMapTexture(mainShadow, mainShadow.cached->shadowMap);
            mainShadow.worldToShadow = mainShadow.cached->worldToShadow[0];
        }
        else
        {
            // The small margin keeps receivers on the very edge of the bounds inside the map's
            // coverage.
            mainShadow.receiverBounds.Expand(0.01f);
            // The leading :: is needed: inside this method the plain name would find the member
            // function and not the free one.
            mainShadow.job = ::PrepareShadowMaps(cullResults, *light, mainShadow.receiverBounds);
        }
    }
    // With neither a cached map nor a job, the main light is dropped from shadowing altogether;
    // later steps test mainLight and would otherwise reach a record with nothing to render. This
    // also covers a null light.
    if (mainShadow.cached == nullptr && mainShadow.job == nullptr)
    {
        mainLight = nullptr;
        mainShadow.light = nullptr;
    }
    // Additional lights without a cached map or a job stay, without a texture.
    for (size_t i = 0; i < additionalShadows.size(); ++i)
    {
        ForwardShadowMap& record = additionalShadows[i];
        // The light pointer needs no test, since AddAdditionalShadowReceiver sets it on each
        // record it creates.
        record.cached = FindShadowMapInCache(context->shadowMapCache, LightInstanceID(*record.light));
        if (record.cached != nullptr)
        {
            SetMapTexture(record, record.cached->shadowMap);
            record.worldToShadow = record.cached->worldToShadow[0];
            continue;
        }
        record.receiverBounds.Expand(0.01f);
        record.job = ::PrepareShadowMaps(cullResults, *record.light, record.receiverBounds);
    }
}

// Lights are matched by address, so the argument must come from the same list of active lights. A
// light that is recorded but has no texture gives null, which callers treat as unshadowed.
ForwardShadowMap* ForwardShaderRenderLoop::FindShadowMap(const ActiveLight* light)
{
    if (light == nullptr)
        return nullptr;
    if (mainShadow.light == light)
        return HasMap(mainShadow) ? &mainShadow : nullptr;
    for (size_t i = 0; i < additionalShadows.size(); ++i)
        if (additionalShadows[i].light == light)
            return HasMap(additionalShadows[i]) ? &additionalShadows[i] : nullptr;
    return nullptr;
}

void ForwardShaderRenderLoop::AddAdditionalShadowReceiver(const ActiveLight& light, const AABB& bounds)
{
    // One record per light: a further receiver just grows the bounds. The distance test below
    // therefore runs only while the light has no record yet.
    for (size_t i = 0; i < additionalShadows.size(); ++i)
        if (additionalShadows[i].light == &light)
        {
            additionalShadows[i].receiverBounds.Encapsulate(MinMaxAABB(bounds));
            return;
        }
    if (light.type != kLightDirectional)
    {
        // Only a light whose nearest reach in front of the camera lies within the shadow distance.
        const float range = light.type == kLightArea && light.lightData != nullptr ? light.lightData->m_AreaRange
                                                                                  : light.positionRange.w;
        const Vector3f p(light.positionRange.x, light.positionRange.y, light.positionRange.z);
        // Camera space looks down negative z, so the sign is flipped. A light 50 units ahead with
        // range 10 has its nearest reach at 40: it is dropped for a shadow distance of 30 and kept
        // for 45.
        const float depth = -context->worldToCamera.MultiplyPoint3(p).z - range;
        if (depth > context->shadowJobData.shadowDistance)
            return;
    }
    ForwardShadowMap& record = additionalShadows.push_back_construct();
    record.light = &light;
    record.receiverBounds.Encapsulate(MinMaxAABB(bounds));
}

// Resolves a cascaded map into one screen-space map. The camera is set up again first, because
// rendering the light's map used its own target; then the light, cascade and light-texture
// parameters are set, since the resolving step gets them through the device and this context.
RenderTexture* ForwardShaderRenderLoop::CollectShadows(const ShadowCachingData& data, const ForwardShadowMap& record, bool soft,
                                                      bool clearFirst)
{
    RenderLoopContext& ctx = *context;
    ShaderPassContext& passContext = *g_SharedPassContext;
    (void)clearFirst;
    (void)soft;
    const ActiveLight& light = *record.light;
    ctx.camera->SetupRender(passContext, Camera::kRenderFlagBindTarget);
    SetLightShadowProps(*this, record, passContext);
    SetCascadedShadowShaderParams(data.worldToShadow, data.cascadeCount, data.splitDistances, data.splitSpheres, passContext);
    const CameraLightingServices* lighting = GetCameraLightingServices();
    if (lighting != nullptr && lighting->setupForwardAddLight != nullptr)
        lighting->setupForwardAddLight(light, 1.0f, passContext, light.hasCookie ? &light.cookie : nullptr, &spotCookie,
                                       &attenuation);
    return ComputeScreenSpaceShadowMap(*ctx.camera, *light.lightData, data.shadowMap, light.lightData->m_Shadows.m_Type,
                                       shadowProjection, passContext);
}

// Leaves the record with a texture and matrix, whether the map was cached or is rendered now. A
// record without a cached map must have a job, which RenderForwardShadowMaps checks before
// calling.
void ForwardShaderRenderLoop::RenderLightShadowMaps(ForwardShadowMap& record, bool soft, bool clearFirst)
{
    RenderLoopContext& ctx = *context;
    ShaderPassContext& passContext = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    const ActiveLight& light = *record.light;
    const SharedLightData& lightData = *light.lightData;
    SetShadowsKeywords(passContext, lightData.m_Type, lightData.m_Shadows.m_Type, shadowProjection, false, soft);
    device.SetViewMatrix(ctx.worldToCamera);
    ShadowCachingData data;
    // Cached or fresh, the result ends up in one local structure, so the steps below need not care
    // where it came from.
    if (record.cached != nullptr)
        data = *record.cached;
    else
    {
        const ShadowMapJobHeader& job = *record.job;
        data.shadowMap = RenderShadowMaps(&job, passContext);
        for (int i = 0; i < 4; ++i)
        {
            data.worldToShadow[i] = job.worldToShadow[i];
            data.splitSpheres[i] = job.splitSpheres[i];
        }
        // Four cascades have five boundaries, hence one more split distance than matrices and
        // spheres.
        for (int i = 0; i < 5; ++i)
            data.splitDistances[i] = job.splitDistances[i];
        data.cascadeCount = job.cascadeCount;
    }
    SetMapTexture(record, data.shadowMap);
    record.worldToShadow = data.worldToShadow[0];
    // Only directional lights on a tier with cascades go through the screen-space step; other maps
    // are sampled directly.
    if (TierHasCascades() && data.shadowMap != nullptr && lightData.m_Type == kLightDirectional)
    {
        // A cached entry was stored after this step had replaced its map, so it already holds the
        // screen-space one and must not be resolved again.
        if (record.cached == nullptr)
        {
            SetShadowsKeywords(passContext, kLightDirectional, lightData.m_Shadows.m_Type, shadowProjection, false, soft);
            RenderTexture* screen = CollectShadows(data, record, soft, clearFirst);
            // The cascaded map went back to the pool; the screen-space map stands in for it.
            data.shadowMap = screen;
            SetMapTexture(record, screen);
        }
    }
    else
        SetNoShadowsKeywords(passContext);
    // A map rendered here passes to the cache when there is one and otherwise goes back to the
    // buffer pool. A map that came from the cache is left alone, because the cache still owns it.
    if (record.cached == nullptr)
    {
        if (ctx.shadowMapCache != nullptr && data.shadowMap != nullptr)
            StoreShadowMapInCache(ctx.shadowMapCache, data, LightInstanceID(light));
        else if (data.shadowMap != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(data.shadowMap);
    }
}

void ForwardShaderRenderLoop::RenderForwardShadowMaps(bool clearFirst, int renderFlag)
{
    // Without the flag the builder has collected no receivers, so there is nothing to do unless
    // the main map came from the cache.
    if ((flags & kFlagHasShadows) == 0 && mainShadow.cached == nullptr)
        return;
    ShaderPassContext& passContext = *g_SharedPassContext;
    SetNoShadowsKeywords(passContext);
    const RenderLoopSettings settings = GetRenderLoopSettings();
    const bool soft = GetSoftShadowsEnabled(settings.hasShadows, settings.hasSoftShadows, settings.shadows, settings.shadowDistance);
    // Remembered for the draw loop, where ApplyShadow must choose the same soft or hard keywords
    // as the maps were made with.
    if (soft)
        flags |= kFlagSoftShadows;
    const bool any = mainLight != nullptr || !additionalShadows.empty();
    Vector4f centre;
    float distance = 0, radius = 0;
    CalculateLightShadowCenterAndType(*context->camera, centre, distance, radius);
    shadowFadeCenter = centre.x;
    shadowFadeType = centre.w;
    // The fade centre applies to the camera and not to one light, so it is set once before any map
    // is rendered.
    GetGfxDevice().GetBuiltinParamValues().SetVectorParam(kShaderVecShadowFadeCenterAndType, centre);
    if (mainLight != nullptr && (mainShadow.job != nullptr || mainShadow.cached != nullptr))
        RenderLightShadowMaps(mainShadow, soft, clearFirst);
    for (size_t i = 0; i < additionalShadows.size(); ++i)
        if (additionalShadows[i].job != nullptr || additionalShadows[i].cached != nullptr)
            RenderLightShadowMaps(additionalShadows[i], soft, clearFirst);
    if (any)
    {
        // Rendering maps changed the target and camera state, so both are restored before the
        // scene draws. Keywords are cleared as well, because the draw loop starts out assuming
        // that no shadow keywords are set.
        context->camera->SetupRender(passContext, renderFlag | Camera::kRenderFlagBindTarget);
        SetNoShadowsKeywords(passContext);
    }
}

// Switches the context between shadowed and unshadowed receivers. keywordsSet carries the state
// from draw to draw, so a run of unshadowed receivers clears the keywords once and not every time.
void ForwardShaderRenderLoop::ApplyShadow(ShaderPassContext& passContext, const ForwardShadowMap* record, bool& keywordsSet)
{
    if (record != nullptr && record->light != nullptr && record->light->lightData != nullptr)
    {
        const SharedLightData& light = *record->light->lightData;
        const bool directional = light.m_Type == kLightDirectional;
        SetLightShadowProps(*this, *record, passContext);
        // Directional lights on a cascade tier sample the screen-space map, which the fifth
        // argument selects; while the maps themselves are rendered it is false.
        SetShadowsKeywords(passContext, light.m_Type, light.m_Shadows.m_Type, shadowProjection,
                           directional && TierHasCascades(), (flags & kFlagSoftShadows) != 0);
        keywordsSet = true;
    }
    else if (keywordsSet)
    {
        SetNoShadowsKeywords(passContext);
        keywordsSet = false;
    }
}

// Releases the reference on each job and nulls the pointer, so calling it again does no harm. It
// must not run before the maps are rendered, as they read matrices and splits from the job.
void ForwardShaderRenderLoop::CleanupShadowJobHeaders()
{
    if (mainShadow.job != nullptr)
        mainShadow.job->Release();
    mainShadow.job = nullptr;
    for (size_t i = 0; i < additionalShadows.size(); ++i)
    {
        if (additionalShadows[i].job != nullptr)
            additionalShadows[i].job->Release();
        additionalShadows[i].job = nullptr;
    }
}

void ForwardShaderRenderLoop::CleanupAfterRendering()
{
    CleanupShadowJobHeaders();
}

// ---- sorting ------------------------------------------------------------------------------------

namespace
{
inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Packs both lightmap indices into one comparable word: 3 and 1 give 0x00010003. The draw loop
// unpacks it with the same layout.
inline uint32_t LightmapKey(const RenderNode& node)
{
    return (uint32_t)node.rendererData.lightmapIndex[0] | ((uint32_t)node.rendererData.lightmapIndex[1] << 16);
}

inline int ShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// Copies the node's sort fields next to the object, so that sorting does not have to visit the
// nodes.
inline void FillRenderObjectSortKeys(const RenderObjectData& object, const RenderNode& node, RenderObjectSortKeys& k)
{
    k.sortingKey = node.rendererData.sortingKey;
    k.lightmapKey = LightmapKey(node);
    k.staticBatchIndex = node.staticBatchIndex;
    k.shaderID = ShaderID(object.shader);
    k.canvasOrder = node.sortingSubOrder;
}
} // namespace

// The output runs parallel to the objects: entry i belongs to objects[i], and the sorters index
// both arrays with the same objectIndex. Node indices must be valid, as they are not checked.
void BuildRenderObjectSortKeys(const RenderObjectData* objects, size_t count, const RenderNodeQueue& queue,
                               dynamic_array<RenderObjectSortKeys>& out)
{
    out.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        FillRenderObjectSortKeys(objects[i], queue.GetNode((unsigned)objects[i].nodeIndex), out[i]);
}

// The opaque order in comparator form. The packed opaque key lays out the same fields in the same
// order, so a change to one has to be made in the other.
template<>
bool RenderObjectSorter<true>::operator()(const RenderPassData& a, const RenderPassData& b) const
{
    const RenderObjectData& oa = objects[a.objectIndex];
    const RenderObjectData& ob = objects[b.objectIndex];
    const RenderObjectSortKeys& ka = keys[a.objectIndex];
    const RenderObjectSortKeys& kb = keys[b.objectIndex];
    if (ka.sortingKey != kb.sortingKey)
        return ka.sortingKey < kb.sortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    // Within a queue the first passes of all objects come before any later pass, so additive and
    // extra passes draw over finished base passes.
    const bool firstA = (a.passInfo & kPassInfoFirstPass) != 0;
    const bool firstB = (b.passInfo & kPassInfoFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (sortFlag)
    {
        // Sign and upper exponent: a coarse front-to-back order that keeps state sorting below it.
        const uint32_t ca = FloatBits(oa.sortDistance) >> 24;
        // Dropping 24 bits leaves bands a factor of four wide: distances from -2 to just short of
        // -8 give 0xC0, and -8 to just short of -32 give 0xC1, so the nearer band draws first.
        const uint32_t cb = FloatBits(ob.sortDistance) >> 24;
        if (ca != cb)
            return ca < cb;
    }
    if (ka.lightmapKey != kb.lightmapKey)
        return ka.lightmapKey < kb.lightmapKey;
    if (ka.staticBatchIndex != kb.staticBatchIndex)
        return ka.staticBatchIndex > kb.staticBatchIndex;
    if (ka.shaderID != kb.shaderID)
        return ka.shaderID < kb.shaderID;
    if (oa.materialInstanceID != ob.materialInstanceID)
        return oa.materialInstanceID < ob.materialInstanceID;
    const uint32_t pa = a.passInfo & kPassInfoIndexMask, pb = b.passInfo & kPassInfoIndexMask;
    if (pa != pb)
        return pa < pb;
    if (oa.geometryKey != ob.geometryKey)
        return oa.geometryKey > ob.geometryKey;
    // Larger values first, which for negative distances in front of the camera means nearer first:
    // -2 comes before -5.
    if (oa.sortDistance != ob.sortDistance)
        return oa.sortDistance > ob.sortDistance;
    if (ka.canvasOrder != kb.canvasOrder)
        return ka.canvasOrder > kb.canvasOrder;
    // The final tie-break makes the order total, so the result does not depend on the sorting
    // algorithm.
    return a.objectIndex < b.objectIndex;
}

template<>
bool RenderObjectSorter<false>::operator()(const RenderPassData& a, const RenderPassData& b) const
{
    const RenderObjectData& oa = objects[a.objectIndex];
    const RenderObjectData& ob = objects[b.objectIndex];
    const RenderObjectSortKeys& ka = keys[a.objectIndex];
    const RenderObjectSortKeys& kb = keys[b.objectIndex];
    if (ka.sortingKey != kb.sortingKey)
        return ka.sortingKey < kb.sortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    // Distance comes before all state here, and ascending: -5 draws before -2, so farther surfaces
    // are blended first.
    if (oa.sortDistance != ob.sortDistance)
        return oa.sortDistance < ob.sortDistance;
    if (ka.canvasOrder != kb.canvasOrder)
        return ka.canvasOrder < kb.canvasOrder;
    // The slot decides only for pairs that differ in both material and slot. Such a condition on
    // pairs has no fixed place in a packed key, which is why the packed sort turns down lists
    // where both vary.
    if (oa.materialInstanceID != ob.materialInstanceID && oa.materialIndex != ob.materialIndex)
        return oa.materialIndex < ob.materialIndex;
    const bool firstA = (a.passInfo & kPassInfoFirstPass) != 0;
    const bool firstB = (b.passInfo & kPassInfoFirstPass) != 0;
    if (firstA != firstB)
        return firstA;
    if (ka.lightmapKey != kb.lightmapKey)
        return ka.lightmapKey < kb.lightmapKey;
    if (ka.staticBatchIndex != kb.staticBatchIndex)
        return ka.staticBatchIndex > kb.staticBatchIndex;
    if (ka.shaderID != kb.shaderID)
        return ka.shaderID < kb.shaderID;
    if (oa.materialInstanceID != ob.materialInstanceID)
        return oa.materialInstanceID < ob.materialInstanceID;
    const uint32_t pa = a.passInfo & kPassInfoIndexMask, pb = b.passInfo & kPassInfoIndexMask;
    if (pa != pb)
        return pa < pb;
    return a.objectIndex < b.objectIndex;
}

namespace
{
// A float's bits turned so that unsigned order is the float order; both zeros give the same value.
inline uint32_t OrderedFloatBits(float f)
{
    const uint32_t u = FloatBits(f + 0.0f); // -0 + 0 is +0
    // Negative values are inverted and the others get the top bit: -2.0 becomes 0x3FFFFFFF, -1.0
    // becomes 0x407FFFFF, 0 becomes 0x80000000 and 1.0 becomes 0xBF800000, which is ascending as
    // unsigned numbers.
    return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
}

inline uint32_t SignedOrderBits(int32_t v)
{
    // Flipping the sign bit moves negative numbers below the others: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000.
    return (uint32_t)v ^ 0x80000000u;
}

// The key makers themselves, inline so that the sorts' walks build the words in registers.
inline OpaquePassSortKey PackOpaqueKey(const RenderPassData& pass, uint32_t passPosition, const RenderObjectData& object,
                                       const RenderObjectSortKeys& keys, bool sortFlag)
{
    // Ascending fields as they are, descending ones inverted, in the comparator's order.
    const uint64_t notFirst = (pass.passInfo & kPassInfoFirstPass) != 0 ? 0u : 1u;
    // Zero for every pass when the flag is off, so the field then never decides.
    const uint64_t coarse = sortFlag ? FloatBits(object.sortDistance) >> 24 : 0u;
    // The offset makes signed queues comparable as unsigned 16-bit values: -1 becomes 32767 and
    // 2000 becomes 34768.
    const uint64_t queue = (uint16_t)((int32_t)object.queue + 32768);
    const uint64_t passIndex = pass.passInfo & kPassInfoIndexMask;
    // The inversion happens on the 32-bit value before it is widened, so the upper half stays zero
    // and cannot disturb the neighbouring fields.
    const uint64_t nearer = ~OrderedFloatBits(object.sortDistance);
    const uint64_t canvas = (uint16_t)~keys.canvasOrder;
    OpaquePassSortKey key;
    // Word 0 holds the sorting key in bits 32-63, the queue in 16-31, the first-pass bit at 8 and
    // the coarse distance in 0-7.
    key.words[0] = ((uint64_t)keys.sortingKey << 32) | (queue << 16) | (notFirst << 8) | coarse;
    key.words[1] = ((uint64_t)keys.lightmapKey << 32) | (uint32_t)~keys.staticBatchIndex;
    key.words[2] = ((uint64_t)SignedOrderBits(keys.shaderID) << 32) | SignedOrderBits(object.materialInstanceID);
    // pass index (8 bits), geometry descending (32), then the upper 24 bits of the distance
    key.words[3] = (passIndex << 56) | ((uint64_t)(uint32_t)~object.geometryKey << 24) | (nearer >> 8);
    // the low 8 bits of the distance, canvas order descending (16), object index (32)
    key.words[4] = ((nearer & 0xFFu) << 48) | (canvas << 32) | (uint32_t)pass.objectIndex;
    // Not part of the order: it remembers where the pass stood in the unsorted list, so the pass
    // can be fetched once the keys are sorted.
    key.pass = passPosition;
    return key;
}

inline OpaquePassSortKey PackTransparentKey(const RenderPassData& pass, uint32_t passPosition, const RenderObjectData& object,
                                            const RenderObjectSortKeys& keys)
{
    // RenderObjectSorter<false>'s fields in its order, without the material slot.
    const uint64_t notFirst = (pass.passInfo & kPassInfoFirstPass) != 0 ? 0u : 1u;
    const uint64_t queue = (uint16_t)((int32_t)object.queue + 32768);
    OpaquePassSortKey key;
    // The low 16 bits stay zero; the sort finds that they do not vary and ignores them.
    key.words[0] = ((uint64_t)keys.sortingKey << 32) | (queue << 16);
    // Distance is in the upper half, then canvas order in bits 16-31 and the first-pass bit
    // lowest. That matches the comparator, where the first pass counts only between equal
    // distances and canvas orders.
    key.words[1] = ((uint64_t)OrderedFloatBits(object.sortDistance) << 32) | ((uint64_t)keys.canvasOrder << 16) | notFirst;
    key.words[2] = ((uint64_t)keys.lightmapKey << 32) | (uint32_t)~keys.staticBatchIndex;
    key.words[3] = ((uint64_t)SignedOrderBits(keys.shaderID) << 32) | SignedOrderBits(object.materialInstanceID);
    // The pass index sits above the object index, so the low half of the last word is the object
    // index in both key layouts. SortPassesByPackedKeys depends on that.
    key.words[4] = ((uint64_t)(pass.passInfo & kPassInfoIndexMask) << 32) | (uint32_t)pass.objectIndex;
    key.pass = passPosition;
    return key;
}
} // namespace

OpaquePassSortKey MakeOpaquePassSortKey(const RenderPassData& pass, uint32_t passPosition, const RenderObjectData& object,
                                        const RenderObjectSortKeys& keys, bool sortFlag)
{
    return PackOpaqueKey(pass, passPosition, object, keys, sortFlag);
}

namespace
{
// The words of the packed keys that differ somewhere in the list; the others cannot decide.
template<int N>
struct CompactPassSortKey
{
    uint64_t words[N];
    uint32_t pass;
};

// varying must list word numbers in ascending order, or a less significant word would be compared
// first. Smaller records make the swaps of the quick sort cheaper, and the passes themselves are
// moved just once at the end.
template<int N>
void SortByVaryingWords(dynamic_array<RenderPassData>& passes, const dynamic_array<OpaquePassSortKey>& full, const int* varying)
{
    const size_t count = full.size();
    dynamic_array<CompactPassSortKey<N> > keys(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        for (int w = 0; w < N; ++w)
            keys[i].words[w] = full[i].words[varying[w]];
        keys[i].pass = full[i].pass;
    }
    // Compares word by word, most significant first, and returns false for equal keys as a strict
    // ordering must.
    RenderLoopQuickSort(keys.begin(), keys.end(), [](const CompactPassSortKey<N>& a, const CompactPassSortKey<N>& b) {
        for (int w = 0; w < N; ++w)
            if (a.words[w] != b.words[w])
                return a.words[w] < b.words[w];
        return false;
    });
    dynamic_array<RenderPassData> sorted(kMemTempJobAlloc);
    sorted.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = passes[keys[i].pass];
    passes.swap(sorted);
}

// Long lists sort by a radix sort over the bytes of the packed keys that vary, gathered into one or
// two words (most significant first), its digits laid over the bits of those words that vary (bits
// equal in every key cannot decide). The keys end with the object index and the pass index, so no
// two are equal and every correct sort gives the comparator's order; the sort is stable, so the
// caller may leave out bits whose order the list already has.
const size_t kRadixSortMinimum = 256;
// Two 64-bit words of gathered bytes, the largest size SortPassesByPackedKeys instantiates.
const int kMaxRadixBytes = 16;

template<int N>
struct RadixPassKey
{
    uint64_t words[N]; // words[N - 1] holds the least significant varying bytes
    uint32_t pass;
};

// One digit of the radix sort: `width` bits of key word `word` from bit `shift`.
struct RadixDigitSpan
{
    uint8_t word;
    uint8_t shift;
};

// Lists this long sort by digits of 12 bits (fewer passes over the records for a larger table of
// counts: 16 KiB, still within the first-level cache; a frame of one mesh varies in about twelve
// bits of its distances, one pass), shorter ones by digits of 8.
const size_t kWideDigitMinimum = 4096;
const int kWideDigitBits = 12;
const int kNarrowDigitBits = 8;
const int kMaxRadixDigits = 16; // 128 bits in digits of at least 8

// The digits that cover every bit set in `varying` (the packed words' bits that differ somewhere in
// the list), least significant first; bits that never differ are skipped, so they take no pass.
template<int N>
int RadixDigitsOverVaryingBits(const uint64_t (&varying)[N], int width, RadixDigitSpan* digits)
{
    // Starts with the last word, because a radix sort from the least significant digit needs its
    // digits in that order. With width 8 and varying bits 0x0F0030, the first digit starts at bit
    // 4 and covers 4-11, the next starts at 16, and two digits suffice.
    int count = 0;
    for (int w = N - 1; w >= 0; --w)
    {
        uint64_t left = varying[w];
        while (left != 0)
        {
            // The count of trailing zeros is undefined for 0, which the loop condition rules out.
            const int shift = __builtin_ctzll(left);
            digits[count].word = (uint8_t)w;
            digits[count].shift = (uint8_t)shift;
            // A digit that reaches the top of the word ends it. That case is handled apart because
            // shifting a 64-bit value by 64 is undefined.
            ++count;
            // The digit's bits are covered; what is left of the word starts past them.
            left = shift + width >= 64 ? 0 : left & ~((((uint64_t)1 << (shift + width)) - 1));
        }
    }
    return count;
}

// makeKey(i) gives the packed key of passes[i].
template<int N, class MakeKey>
void RadixSortByVaryingBytes(dynamic_array<RenderPassData>& passes, const MakeKey& makeKey, const uint8_t* varyingBytes,
                             int byteCount, const uint64_t* differs)
{
    // byteCount must be from 1 to 8 * N. varyingBytes lists positions as word * 8 + byte, most
    // significant first, so position 35 is byte 3 of word 4 and is read with a shift of 24.
    const size_t count = passes.size();
    // Byte d of the gathered words (0 the least significant) is varying byte byteCount - 1 - d.
    uint8_t byteShift[kMaxRadixBytes];
    uint64_t varyingBits[N];
    for (int w = 0; w < N; ++w)
        varyingBits[w] = 0;
    for (int d = 0; d < byteCount; ++d)
    {
        const uint8_t position = varyingBytes[byteCount - 1 - d];
        byteShift[d] = (uint8_t)(8 * (position & 7));
        const uint64_t differing = (differs[position >> 3] >> byteShift[d]) & 0xFFu;
        // The difference bits are gathered in the same layout as the keys below. With N = 2, byte
        // d = 9 lands in word 0 at bits 8-15. If the two layouts drifted apart, digits would cover
        // the wrong bits.
        varyingBits[N - 1 - d / 8] |= differing << (8 * (d % 8));
    }
    const int width = count >= kWideDigitMinimum ? kWideDigitBits : kNarrowDigitBits;
    const uint32_t digitMask = (1u << width) - 1u;
    const size_t buckets = (size_t)1 << width;
    RadixDigitSpan digits[kMaxRadixDigits];
    const int digitCount = RadixDigitsOverVaryingBits<N>(varyingBits, width, digits);

    dynamic_array<RadixPassKey<N> > keys(kMemTempJobAlloc);
    dynamic_array<RadixPassKey<N> > scratch(kMemTempJobAlloc);
    keys.resize_uninitialized(count);
    scratch.resize_uninitialized(count);
    // All digits are counted in the one walk that builds the keys. That works because the number
    // of records with a given digit value does not depend on the order of the records.
    dynamic_array<uint32_t> histograms(kMemTempJobAlloc);
    histograms.resize_initialized((size_t)digitCount * buckets, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        const OpaquePassSortKey full = makeKey(i);
        RadixPassKey<N>& key = keys[i];
        // The record starts from zero, since the bytes are merged in with OR and the array is
        // uninitialized.
        for (int w = 0; w < N; ++w)
            key.words[w] = 0;
        for (int d = 0; d < byteCount; ++d)
        {
            const uint8_t position = varyingBytes[byteCount - 1 - d];
            const uint64_t byte = (full.words[position >> 3] >> byteShift[d]) & 0xFFu;
            key.words[N - 1 - d / 8] |= byte << (8 * (d % 8));
        }
        key.pass = full.pass;
        // Each digit owns a consecutive table of `buckets` counters, addressed by its number.
        for (int d = 0; d < digitCount; ++d)
            ++histograms[(size_t)d * buckets + ((uint32_t)(key.words[digits[d].word] >> digits[d].shift) & digitMask)];
    }
    RadixPassKey<N>* from = keys.data();
    RadixPassKey<N>* to = scratch.data();
    for (int d = 0; d < digitCount; ++d)
    {
        uint32_t* offsets = histograms.data() + (size_t)d * buckets;
        uint32_t sum = 0;
        // Turns counts into start positions: {2, 0, 3} becomes {0, 2, 2}.
        for (size_t b = 0; b < buckets; ++b)
        {
            const uint32_t n = offsets[b];
            offsets[b] = sum;
            sum += n;
        }
        const int word = digits[d].word;
        const int shift = digits[d].shift;
        // Records are scattered in their current order and each bucket fills upwards, so equal
        // digits keep their order. Later digits depend on that stability to preserve the work of
        // earlier ones.
        for (size_t i = 0; i < count; ++i)
            to[offsets[(uint32_t)(from[i].words[word] >> shift) & digitMask]++] = from[i];
        // After the swap `from` points at the newest order, whichever of the two buffers that is,
        // so the copy below need not care about the number of digits.
        std::swap(from, to);
    }
    dynamic_array<RenderPassData> sorted(kMemTempJobAlloc);
    sorted.resize_uninitialized(count);
    // makeKey reads the passes through a reference, so they are left untouched until all keys
    // exist and are replaced in one go.
    for (size_t i = 0; i < count; ++i)
        sorted[i] = passes[from[i].pass];
    passes.swap(sorted);
}
} // namespace

namespace
{
// Sorts the passes by the packed keys makeKey(i) gives (unique keys: any correct sort gives their order).
template<class MakeKey>
void SortPassesByPackedKeys(dynamic_array<RenderPassData>& passes, const MakeKey& makeKey)
{
    // Finds out which key bits vary and picks the cheapest sort that covers them: none, a radix
    // sort on one or two words, or a comparison sort on whole words.
    const size_t count = passes.size();
    if (count < 2)
        return;
    // The keys are made twice rather than kept: once to find what varies, once into the sorted records.
    const OpaquePassSortKey first = makeKey(0);
    // The low half of the last word is the object index, there only to break ties. A list already
    // in object order (as the loop builds it) needs no radix passes over it: the radix sort is
    // stable, so keys equal in every other bit keep that order.
    bool inObjectOrder = true;
    uint32_t previousObject = (uint32_t)first.words[4];
    // Five scalars, not an array, so that they stay in registers across the walk.
    uint64_t differs0 = 0, differs1 = 0, differs2 = 0, differs3 = 0, differs4 = 0;
    for (size_t i = 1; i < count; ++i)
    {
        const OpaquePassSortKey key = makeKey(i);
        // XOR with the first key, collected with OR, leaves a bit zero exactly when all keys agree
        // on it.
        differs0 |= key.words[0] ^ first.words[0];
        differs1 |= key.words[1] ^ first.words[1];
        differs2 |= key.words[2] ^ first.words[2];
        differs3 |= key.words[3] ^ first.words[3];
        differs4 |= key.words[4] ^ first.words[4];
        const uint32_t object = (uint32_t)key.words[4];
        // Equal object indices are fine, because passes of one object are told apart by their pass
        // index, which is in other bits.
        inObjectOrder = inObjectOrder && object >= previousObject;
        previousObject = object;
    }
    const uint64_t differs[5] = {differs0, differs1, differs2, differs3, differs4};
    // Most lists share their state words (one shader, one material): only the bytes or words that
    // vary are sorted, in smaller records.
    if (count >= kRadixSortMinimum)
    {
        // A copy, because the object index is masked out for the radix sort alone. The comparison
        // sort further down still reads the full differences, as it does not rely on the list's
        // order.
        uint64_t decides[5];
        for (int w = 0; w < 5; ++w)
            decides[w] = differs[w];
        if (inObjectOrder)
            decides[4] &= ~(uint64_t)0xFFFFFFFFu;
        // Room for all 5 words of 8 bytes. The loops run from word 0 and its top byte downwards,
        // which gives the most significant byte first.
        uint8_t varyingBytes[40];
        int byteCount = 0;
        for (int w = 0; w < 5; ++w)
            for (int b = 7; b >= 0; --b)
                if (((decides[w] >> (8 * b)) & 0xFFu) != 0)
                    varyingBytes[byteCount++] = (uint8_t)(w * 8 + b);
        if (byteCount == 0)
            return; // in object order, and no key differs in anything else
        // Up to 8 varying bytes fit in one word and up to 16 in two; with more than that, control
        // falls through to the comparison sort.
        if (byteCount <= 8)
        {
            RadixSortByVaryingBytes<1>(passes, makeKey, varyingBytes, byteCount, decides);
            return;
        }
        if (byteCount <= kMaxRadixBytes)
        {
            RadixSortByVaryingBytes<2>(passes, makeKey, varyingBytes, byteCount, decides);
            return;
        }
    }
    // Reached by short lists and by lists with too many varying bytes. Words that are equal in all
    // keys are left out here as well.
    int varying[5];
    int n = 0;
    for (int w = 0; w < 5; ++w)
        if (differs[w] != 0)
            varying[n++] = w;
    if (n == 0)
        return; // every key equal: already in order
    dynamic_array<OpaquePassSortKey> sortKeys(kMemTempJobAlloc);
    sortKeys.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        sortKeys[i] = makeKey(i);
    // The switch turns the run-time count into a template argument, so each record is just as
    // large as it has to be.
    switch (n)
    {
    case 0: break; // every key equal: already in order
    case 1: SortByVaryingWords<1>(passes, sortKeys, varying); break;
    case 2: SortByVaryingWords<2>(passes, sortKeys, varying); break;
    case 3: SortByVaryingWords<3>(passes, sortKeys, varying); break;
    case 4: SortByVaryingWords<4>(passes, sortKeys, varying); break;
    case 5: SortByVaryingWords<5>(passes, sortKeys, varying); break;
    default: break;
    }
}
} // namespace

void SortOpaquePasses(dynamic_array<RenderPassData>& passes, const RenderObjectData* objects, const RenderObjectSortKeys* keys,
                      bool sortFlag)
{
    // The key is computed on demand from the pass's current position, and that position is stored
    // in the key to find the pass again.
    SortPassesByPackedKeys(passes, [&](size_t i) {
        const RenderPassData& pass = passes[i];
        return PackOpaqueKey(pass, (uint32_t)i, objects[pass.objectIndex], keys[pass.objectIndex], sortFlag);
    });
}

OpaquePassSortKey MakeTransparentPassSortKey(const RenderPassData& pass, uint32_t passPosition, const RenderObjectData& object,
                                             const RenderObjectSortKeys& keys)
{
    return PackTransparentKey(pass, passPosition, object, keys);
}

// False means that the list was not touched and the caller has to sort with
// RenderObjectSorter<false>. True means it is in order, which includes lists of zero or one pass.
bool SortTransparentPassesByPackedKeys(dynamic_array<RenderPassData>& passes, const RenderObjectData* objects,
                                       const RenderObjectSortKeys* keys)
{
    const size_t count = passes.size();
    if (count < 2)
        return true;
    // The material slot decides only between objects that differ in both material and slot; a NaN
    // distance has no place in an order of keys.
    const RenderObjectData& first = objects[passes[0].objectIndex];
    bool sameMaterial = true, sameSlot = true;
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectData& o = objects[passes[i].objectIndex];
        sameMaterial = sameMaterial && o.materialInstanceID == first.materialInstanceID;
        sameSlot = sameSlot && o.materialIndex == first.materialIndex;
        // Only a NaN is unequal to itself.
        if (o.sortDistance != o.sortDistance)
            return false;
    }
    // When all objects share a material or all share a slot, the comparator's slot rule cannot
    // fire for any pair, and the packed key without it gives the same order.
    if (!sameMaterial && !sameSlot)
        return false;
    SortPassesByPackedKeys(passes, [&](size_t i) {
        const RenderPassData& pass = passes[i];
        return PackTransparentKey(pass, (uint32_t)i, objects[pass.objectIndex], keys[pass.objectIndex]);
    });
    return true;
}

// ---- drawing ------------------------------------------------------------------------------------

namespace
{
// What one pass needs set up; a different state ends the batch.
struct ForwardShaderRenderState
{
    const SharedMaterialData* material;
    Shader* shader;
    ZazovoDor::Pass* pass;
    uint32_t packed; // sub-shader index; LOD fade mode bits 8-9, receives shadows bit 10, odd negative scale bit 15
    uint32_t lightmapIndices;
    const ForwardLightsBlock* lights;

    // Compares what the lights blocks contain and not their addresses, because objects have blocks
    // of their own and could otherwise never share a batch. The SH values are left out on purpose:
    // the draw loop applies them for each pass through a cache.
    bool IsDifferentFrom(const ForwardShaderRenderState& o) const
    {
        if (material != o.material || shader != o.shader || pass != o.pass || packed != o.packed ||
            lightmapIndices != o.lightmapIndices)
            return true;
        // A missing block counts as different, so the empty state the draw loop starts with always
        // forces a set-up for the first pass.
        if (lights == nullptr || o.lights == nullptr)
            return true;
        if (lights->mainLight != o.lights->mainLight || lights->addLightCount != o.lights->addLightCount ||
            lights->vertexLightCount != o.lights->vertexLightCount)
            return true;
        // The additional and vertex lights are read as one run of pointers, in order, so the same
        // lights in another order count as a change.
        const int count = lights->addLightCount + lights->vertexLightCount;
        const ActiveLight* const* la = lights->GetLights();
        const ActiveLight* const* lb = o.lights->GetLights();
        for (int i = 0; i < count; ++i)
            if (la[i] != lb[i])
                return true;
        return std::fabs(lights->lastAddLightFade - o.lights->lastAddLightFade) > 1e-6f ||
               std::fabs(lights->lastVertexLightFade - o.lights->lastVertexLightFade) > 1e-6f ||
               std::fabs(lights->mainLightOcclusion - o.lights->mainLightOcclusion) > 1e-6f;
    }
};

// A projector's node carries its render queue where a renderer node holds its layer; another
// callback node carries it as its first material slot's queue.
int CallbackNodeQueue(const RenderNode& node)
{
    if (node.nodeKind == kRenderNodeProjector && node.materialCount == 0)
        return node.layer;
    if (node.materialCount > 0 && node.materials != nullptr && node.materials[0].customRenderQueue >= 0)
        return node.materials[0].customRenderQueue;
    return 2000;
}

void RunCallbackNode(const RenderNodeQueue& queue, unsigned index)
{
    const RenderNode& node = queue.GetNode(index);
    // Other kinds of callback node are passed over here, although the caller's walk still steps
    // past them.
    if (node.nodeKind != kRenderNodeProjector || node.renderCallback == nullptr)
        return;
    static const ChannelAssigns kNoChannels;
    node.renderCallback(queue, index, kNoChannels, -1);
}

RectT<int> LightScissorRect(const ActiveLight& light, const int32_t* renderRect)
{
    // The light's rectangle is a fraction of the render rectangle. With a render rectangle at
    // (100, 0) of 800 by 600, a light at (0.25, 0.5) sized 0.5 by 0.5 gives pixels at (300, 300),
    // 400 by 300.
    const Rectf& r = light.screenRect[0];
    const float w = (float)renderRect[2], h = (float)renderRect[3];
    Rectf pixels(renderRect[0] + r.x * w, renderRect[1] + r.y * h, r.width * w, r.height * h);
    return RectfToRectInt(pixels);
}

const TextureRef* CookieOf(const ActiveLight& light)
{
    return light.hasCookie ? &light.cookie : nullptr;
}

// Sorted passes visit the objects, their records and lights blocks out of memory order: the object
// and record of a pass some passes ahead are requested early, and the lights block (whose offset is
// in the record) of a nearer one once its record has arrived.
const size_t kRecordPrefetchDistance = 16;
const size_t kLightsBlockPrefetchDistance = 8;

template<class T>
inline void PrefetchRecord(const T& record)
{
    // Touching the first and the last byte covers a record that straddles two cache lines.
    const char* first = reinterpret_cast<const char*>(&record);
    __builtin_prefetch(first);
    __builtin_prefetch(first + sizeof(T) - 1);
}
} // namespace

void ForwardShaderRenderLoop::StartRenderJobs(bool opaque)
{
    // The pass context never splits rendering into jobs here, so the whole list is one chunk.
    RenderLoopContext& ctx = *context;
    const RenderNodeQueue& queue = *ctx.nodeQueue;
    GfxDevice& device = GetGfxDevice();
    const CameraLightingServices* lighting = GetCameraLightingServices();
    ShaderPassContext passContext;
    // Works on a private copy, so keywords and properties set for single objects do not leak into
    // the shared context.
    passContext.CopyFrom(*g_SharedPassContext);

    RenderLoopStats stats;
    BatchRenderer batch(stats, queue, (flags & kFlagDynamicBatching) != 0, false);
    batch.ReserveInstances(passes.size());
    // The caches are given the batch and are declared after it, so they are destroyed before it.
    SHConstantCache shCache(batch, stats);
    ReflectionProbeCache reflectionCache(batch, stats);
    LightProbeProxyVolumeCache proxyCache(batch, stats);
    LightmapSTCache lightmapSTCache(batch, stats);
    LODFadeCache lodFadeCache(batch);
    // Additive lights narrow the scissor, so the state found here is put back after each of them
    // and at the end.
    const bool scissorWasOn = device.IsScissorEnabled();
    const RectT<int> savedScissor = device.GetScissorRect();

    // The two runs divide the queues between them without overlap: the opaque run takes everything
    // up to kQueueOpaqueLast and the other starts one above it.
    const int startQueue = opaque ? 0 : kQueueOpaqueLast + 1;
    const int queueLimit = opaque ? kQueueOpaqueLast + 1 : 5000;
    int currentQueue = startQueue;
    unsigned callbackNode = queue.GetNodeCount();
    const unsigned callbackEnd = queue.GetNodeCount() + queue.GetProjectorNodeCount();
    // Callback nodes follow the renderer nodes in the queue. Those below this run's range are
    // skipped; the walk stops at the first one that is not, so it relies on the nodes being in
    // ascending queue order.
    while (callbackNode < callbackEnd && CallbackNodeQueue(queue.GetNode(callbackNode)) < startQueue)
        ++callbackNode;

    const RenderLoopLightmaps& lightmaps = m_Lightmaps;
    const ReflectionProbesContext& reflections = ctx.sharedScene->reflectionProbesContext;
    const LightProbeProxyVolumeContext& proxyVolumes = ctx.sharedScene->lightProbeProxyVolumeContext;
    // Passes of one node follow each other: the node's sample is chosen once for them. Nodes that
    // get the fallback one after another (every node while no probes are sampled) keep the copy
    // made for the first, which the cache already holds.
    ReflectionSample reflectionSample;
    // No node has this index, so the first pass always chooses a sample.
    unsigned sampledNode = ~0u;
    bool sampleIsFallback = false;
    bool sampleApplied = false;

    ForwardShaderRenderState current = {nullptr, nullptr, nullptr, 0, 0, nullptr};
    bool shadowKeywordsSet = false;
    bool previousWasAdd = false;
    for (size_t p = 0; p < passes.size(); ++p)
    {
        if (p + kRecordPrefetchDistance < passes.size())
        {
            const int ahead = passes[p + kRecordPrefetchDistance].objectIndex;
            PrefetchRecord(objects[ahead]);
            PrefetchRecord(objectRecords[ahead]);
        }
        if (p + kLightsBlockPrefetchDistance < passes.size())
        {
            // The object's lights block: its SH and light counts are read for every pass.
            const char* block = reinterpret_cast<const char*>(GetLightsBlock(passes[p + kLightsBlockPrefetchDistance].objectIndex));
            __builtin_prefetch(block);
            __builtin_prefetch(block + 64);
            __builtin_prefetch(block + 128);
        }
        const RenderPassData& rp = passes[p];
        const RenderObjectData& object = objects[rp.objectIndex];
        // What the loop needs of the node is in the object's record; the node itself is read only for
        // what few objects need (a lightmap's scale and offset, a probe sample, the add passes, the
        // set-up of a new state).
        const ForwardObjectRecord& record = objectRecords[rp.objectIndex];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        // A rise in the queue is the moment to run callback nodes: a projector at 2100 runs after
        // the objects of lower queues and before the first object at 2100 or above. The sorting
        // key outranks the queue in the sort, so the queue may also fall between passes, and then
        // nothing happens here.
        if (object.queue > currentQueue)
        {
            // Pending instances belong before the callbacks, so they are drawn first.
            batch.Flush();
            if (!ctx.renderImmediateObjects)
                while (callbackNode < callbackEnd && CallbackNodeQueue(queue.GetNode(callbackNode)) <= object.queue)
                    RunCallbackNode(queue, callbackNode++);
            currentQueue = object.queue;
        }
        // Never null here: the builder appends passes only for objects whose record has gone past
        // the point where the material is set.
        const SharedMaterialData& material = *record.material;
        const ForwardLightsBlock* block = GetLightsBlock(rp.objectIndex);
        const int lightMode = (int)((rp.passInfo >> kPassInfoLightModeShift) & 0xFFFF);
        const int passIndex = (int)(rp.passInfo & kPassInfoIndexMask);
        const int fadeMode = (int)SignOrZero(record.lodFade);
        const bool receivesShadows = (record.bits & ForwardObjectRecord::kReceivesShadows) != 0;
        const bool oddNegative = (record.bits & ForwardObjectRecord::kOddNegativeScale) != 0;

        ForwardShaderRenderState state;
        state.material = &material;
        state.shader = object.shader;
        state.pass = rp.pass;
        // The fade's sign is masked to two bits, so -1 is stored as 3. Sub-shader 1 with a
        // negative fade that receives shadows gives 1 + 0x300 + 0x400 = 0x701.
        state.packed = ((uint32_t)object.subShaderIndex & 0xFF) | (((uint32_t)fadeMode & 3u) << 8) |
                       (receivesShadows ? 1u << 10 : 0u) | (oddNegative ? 1u << 15 : 0u);
        state.lightmapIndices = record.lightmapKey;
        state.lights = block;

        const bool isAdd = lightMode == ZazovoDor::kPassForwardAdd;
        bool setUp = false;
        // An additive pass sets its own lights and draws at once, so whatever state was set up
        // before it no longer holds. That is why both the additive pass and the pass after it
        // count as a change.
        if (isAdd || previousWasAdd || state.IsDifferentFrom(current) ||
            record.batchKey.propertyHash[0] != batch.GetPropertyHash()[0] ||
            record.batchKey.propertyHash[1] != batch.GetPropertyHash()[1])
        {
            // The flush must come before any keyword or device change, because the collected
            // instances still depend on the old ones.
            batch.Flush();
            current = state;
            SetupLODFadeKeyword(passContext, fadeMode);
            SetupOddNegativeScale(device, oddNegative);
            setUp = true;
        }
        else if (ShaderDisablesBatching(object.shader, record.lodFade))
            batch.Flush();
        previousWasAdd = isAdd;

        lightmapSTCache.Apply((record.bits & ForwardObjectRecord::kPerInstanceLightmapST) != 0, node);
        lodFadeCache.ApplyValueOnly(record.lodFade);
        // The object's SH goes to the base pass alone; the other passes get zero, so ambient light
        // is not added again.
        shCache.Apply(lightMode == ZazovoDor::kPassForwardBase ? block->sh : shCache.GetZeroSH());
        if (probeContext.probesBaked)
        {
            LightProbeProxyVolumeSample sample;
            GetLightProbeProxyVolumeSample(proxyVolumes, record.lightProbeProxyVolumeHandle, sample);
            proxyCache.Apply(record.lightProbeProxyVolumeHandle, sample, proxyVolumes.enabled);
        }
        if ((unsigned)object.nodeIndex != sampledNode)
        {
            const bool fallback = ReflectionSampleIsFallback((record.bits & ForwardObjectRecord::kReflectionProbesOff) != 0);
            // The lookup is skipped only when both the previous node and this one use the
            // fallback, since the cached copy is then already the right one.
            if (!fallback || !sampleIsFallback)
            {
                GetReflectionSample(reflections, node, reflections.defaultSample, reflectionSample);
                sampleApplied = false;
            }
            sampleIsFallback = fallback;
            sampledNode = (unsigned)object.nodeIndex;
        }
        if (!sampleApplied)
        {
            reflectionCache.Apply(reflectionSample);
            sampleApplied = true;
        }

        if (isAdd)
        {
            const ActiveLight* const* addLights = block->GetAddLights();
            for (int j = 0; j < block->addLightCount; ++j)
            {
                const ActiveLight& light = *addLights[j];
                // Just the last light is faded: with three lights the factors are 1, 1 and
                // lastAddLightFade.
                const float fade = j == block->addLightCount - 1 ? block->lastAddLightFade : 1.0f;
                if (lighting != nullptr && lighting->setupForwardAddLight != nullptr)
                    lighting->setupForwardAddLight(light, fade, passContext, CookieOf(light), &spotCookie, &attenuation);
                const bool directional = light.type == kLightDirectional;
                // A local light cannot affect pixels outside its screen rectangle, so they are cut
                // off. Directional lights reach everything and draw unclipped.
                if (!directional)
                    device.SetScissorRect(LightScissorRect(light, ctx.renderRect));
                // Both sides must agree: the object receives shadows and the light casts them.
                // Passing null also clears keywords left by the previous light.
                ApplyShadow(passContext, receivesShadows && light.shadowedLightIndex >= 0 ? FindShadowMap(&light) : nullptr,
                            shadowKeywordsSet);
                batch.RenderSingleWithPass(passContext, material, object.shader, rp.pass, passIndex, &grabPasses,
                                           (uint32_t)object.nodeIndex, object.subsetIndex, false);
                if (!directional)
                {
                    // Restored after each light and not after the loop, so a directional light
                    // that follows a local one is not clipped to its rectangle.
                    if (scissorWasOn)
                        device.SetScissorRect(savedScissor);
                    else
                        device.DisableScissor();
                }
            }
            // Additive passes do not enter the batch, as each light needs a draw with its own
            // parameters.
            continue;
        }

        // Lights, lightmaps and the shader pass are set just for a new state; passes that continue
        // a batch were found equal in all of these.
        if (setUp)
        {
            switch (lightMode)
            {
            case ZazovoDor::kPassAlways:
                // Zero lights are set explicitly, so such a pass does not inherit the vertex
                // lights of the pass before it.
                if (lighting != nullptr && lighting->setupVertexLights != nullptr)
                    lighting->setupVertexLights(0, nullptr, passContext);
                break;
            case ZazovoDor::kPassVertex:
            case ZazovoDor::kPassVertexLM:
            case ZazovoDor::kPassVertexLMRGBM:
            {
                Matrix4x4f identity;
                identity.SetIdentity();
                // The world matrix left by an earlier draw is replaced, so it cannot influence how
                // the vertex lights are set.
                device.SetWorldMatrix(identity);
                if (lighting != nullptr && lighting->setupVertexLights != nullptr)
                    lighting->setupVertexLights(block->vertexLightCount, block->GetVertexLights(), passContext);
                break;
            }
            case ZazovoDor::kPassForwardBase:
                if (lighting != nullptr && lighting->setupForwardBaseLights != nullptr)
                    lighting->setupForwardBaseLights(*block, passContext, &spotCookie, &attenuation);
                ApplyShadow(passContext,
                            receivesShadows && block->mainLight != nullptr && block->mainLight->shadowedLightIndex >= 0
                                ? FindShadowMap(block->mainLight)
                                : nullptr,
                            shadowKeywordsSet);
                break;
            default:
                break;
            }
            // Splits the key again the way LightmapKey packed it: the low half is index 0 and the
            // high half index 1.
            LightmapIndices indices = {(uint16_t)(record.lightmapKey & 0xFFFFu), (uint16_t)(record.lightmapKey >> 16)};
            SetupObjectLightmaps(lightmaps, indices, passContext);
            // Comes last in the set-up, because it takes the context with the light, shadow and
            // lightmap choices made above.
            batch.ApplyShaderPass(passContext, material, object.shader, rp.pass, passIndex, record.batchKey.batchingFlags,
                                  (rp.passInfo & kPassInfoMultiPass) != 0, &grabPasses);
        }
        const BatchInstanceData instance = {(uint32_t)object.nodeIndex, object.subsetIndex};
        batch.Add(instance, record.batchKey);
    }
    // The remaining batch still needs the current keywords and scissor, so it is drawn before they
    // are reset.
    batch.Flush();
    if (shadowKeywordsSet)
        SetNoShadowsKeywords(passContext);
    if (scissorWasOn)
        device.SetScissorRect(savedScissor);
    else
        device.DisableScissor();
    // Runs the callback nodes that no object's queue has triggered, up to the end of this run's
    // range. A run without any passes still executes its callbacks here.
    if (!ctx.renderImmediateObjects)
        while (callbackNode < callbackEnd && CallbackNodeQueue(queue.GetNode(callbackNode)) < queueLimit)
            RunCallbackNode(queue, callbackNode++);
}

void ForwardShaderRenderLoop::PerformRendering(bool disableDynamicBatching, bool clearFirst, bool opaque, int renderFlag)
{
    RenderLoopContext& ctx = *context;
    GfxDevice& device = GetGfxDevice();
    const CameraLightingServices* lighting = GetCameraLightingServices();
    // Shadow maps come first because they change the render target and the view; the calls below
    // then set up the camera's own state on top.
    RenderForwardShadowMaps(clearFirst, renderFlag);
    SetupLightmaps(m_Lightmaps.decode, m_Lightmaps.realtimeDecode, *g_SharedPassContext);
    device.SetViewMatrix(ctx.worldToCamera);
    // Without a clear, the run draws over what the target already contains.
    if (clearFirst)
        ctx.camera->ClearNoSkybox(false);
    else
        device.IgnoreNextUnresolveOnCurrentRenderTarget();
    if (lighting != nullptr && lighting->setupAmbient != nullptr)
        lighting->setupAmbient();
    // A headset masks the pixels its lenses never show before the opaque objects draw, unless the
    // render asks not to.
    if (opaque && (renderFlag & Camera::kRenderFlagNoTargetTextureBlit) == 0)
        if (IVRDevice* vr = GetIVRDevice())
            if (vr->GetActive())
                vr->RenderOcclusionMesh();
    const RenderCameraEventType before = opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha;
    ctx.camera->PrepareRenderEventCB(before, *g_SharedPassContext, *ctx.commandBufferQueue);
    ctx.camera->InvokeRenderEventCB(before, *g_SharedPassContext, *ctx.commandBufferQueue);
    const RenderLoopSettings settings = GetRenderLoopSettings();
    // Has to be decided before StartRenderJobs, which reads the flag when it creates the batch.
    if (!disableDynamicBatching && settings.enableDynamicBatching && !g_SharedPassContext->jobifiedRendering)
        flags |= kFlagDynamicBatching;
    // Fetched ahead of the draw loop, which passes both textures on for base and additive lights.
    if (lighting != nullptr && lighting->getForwardLightTextures != nullptr)
        lighting->getForwardLightTextures(spotCookie, attenuation);
    StartRenderJobs(opaque);
    // Set again because callback nodes and draws may have changed the view, and the events that
    // follow expect the camera's.
    device.SetViewMatrix(ctx.worldToCamera);
    const RenderCameraEventType after = opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha;
    ctx.camera->PrepareRenderEventCB(after, *g_SharedPassContext, *ctx.commandBufferQueue);
    ctx.camera->InvokeRenderEventCB(after, *g_SharedPassContext, *ctx.commandBufferQueue);
    // The shadow jobs are released after the last use of the records that point at them.
    CleanupAfterRendering();
}

// ---- the loop -----------------------------------------------------------------------------------

namespace
{
// Objects without lights (no usable sub-shader, or no lighting library) all read one block of no
// lights and zero SH, the first of the array, rather than a copy each.
const uint32_t kSharedEmptyLightsBlock = 0;

const size_t kSetupPrefetchDistance = 6;
} // namespace

// Relies on worldAABB lying before batchingFlags in the node's layout. The loop touches one
// address every 64 bytes, and the extra request for the end covers the last line, since the start
// need not be aligned.
void PrefetchNodeForSetup(const RenderNode& node)
{
    const char* first = reinterpret_cast<const char*>(&node.rendererData.transformInfo.worldAABB);
    const char* last = reinterpret_cast<const char*>(&node.batchingFlags);
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
    __builtin_prefetch(last);
}

namespace
{

// What the pass loop reads of the node; shadows and the material are added by the walk once known.
void FillForwardObjectRecord(const RenderNode& node, ForwardObjectRecord& record)
{
    // Stays null for objects without a usable sub-shader; those get no passes, so nothing reads
    // it.
    record.material = nullptr;
    record.batchKey = BatchNodeKeyOf(node);
    // A valid default, so an object that is skipped early still points at a real block.
    record.lightBlockOffset = kSharedEmptyLightsBlock;
    record.lightmapKey = LightmapKey(node);
    record.lodFade = node.lodFade;
    record.lightProbeProxyVolumeHandle = node.lightProbeProxyVolumeHandle;
    uint8_t bits = 0;
    if ((node.rendererData.transformInfo.transformType & kOddNegativeScaleTransform) != 0)
        bits |= ForwardObjectRecord::kOddNegativeScale;
    if (HasPerInstanceLightmapST(node))
        bits |= ForwardObjectRecord::kPerInstanceLightmapST;
    if ((ReflectionProbeUsage)node.rendererData.reflectionProbeUsage == kReflectionProbesOff)
        bits |= ForwardObjectRecord::kReflectionProbesOff;
    record.bits = bits;
}

void AppendEmptyLightsBlock(ForwardLightsBuffer& blocks)
{
    // The zeroed block reads as no main light, zero light counts and zero SH. It must be the
    // buffer's first block, because kSharedEmptyLightsBlock is offset 0.
    const size_t at = blocks.size();
    blocks.resize_uninitialized(at + sizeof(ForwardLightsBlock), true);
    std::memset(blocks.data() + at, 0, sizeof(ForwardLightsBlock));
}
} // namespace

// What the set-up of each object reads, fixed for the run.
struct ForwardLoopBuilder::State
{
    RenderLoopContext& context;
    const CullResults& cullResults;
    const RenderLoopSettings settings;
    const CameraLightingServices* lighting;
    const RenderNodeQueue& queue;
    SharedRendererScene& scene;
    bool opaque;
    bool vertexLitMode;
    bool shadowsWanted;
    bool localShadows;
    bool rgbmLightmaps;
    bool hasPerObjectLights;
    uint32_t renderOptions;
    size_t objectCountHint;
    FindForwardLightsParams params;
    dynamic_array<RenderObjectSortKeys> sortKeys;

    // The flags and counts are not set here; the builder's constructor assigns them right after
    // creating the state.
    State(RenderLoopContext& c, const CullResults& results, bool isOpaque)
        : context(c), cullResults(results), settings(GetRenderLoopSettings()), lighting(GetCameraLightingServices()),
          queue(*c.nodeQueue), scene(*c.sharedScene), opaque(isOpaque), sortKeys(kMemTempJobAlloc)
    {
    }
};

ForwardLoopBuilder::ForwardLoopBuilder(RenderLoopContext& context, const CullResults& cullResults, bool opaque,
                                       size_t objectCountHint)
    : m_State(nullptr), m_Loop(nullptr)
{
    // Leaves both pointers null: Render then returns at once and the destructor has nothing to
    // free. AddObject reads them without a test, so it may only be called on an active builder.
    if (context.nodeQueue == nullptr || context.sharedScene == nullptr)
        return;
    m_State = OSTRA_NEW_ALIGNED(State, kMemTempJobAlloc, 16)(context, cullResults, opaque);
    State& st = *m_State;
    const RenderLoopSettings& settings = st.settings;
    const CameraLightingServices* lighting = st.lighting;
    st.vertexLitMode = cullResults.sceneCullParameters.renderPath == kRenderPathVertex;
    // Only the opaque run outside vertex-lit mode gathers shadow receivers.
    st.shadowsWanted = opaque && !st.vertexLitMode && context.camera->CalculateCanDoShadows();
    st.localShadows = st.shadowsWanted && settings.hasLocalLightShadows;
    const GraphicsCaps& caps = GetGraphicsCaps();
    st.rgbmLightmaps = caps.shaderLevel > 20 && caps.isDesktopGL && caps.gles.deviceLevel >= 5;

    ForwardShaderRenderLoop* loop = OSTRA_NEW_ALIGNED(ForwardShaderRenderLoop, kMemTempJobAlloc, 16)();
    m_Loop = loop;
    // Balanced by the loop's destructor, so the context outlives the loop even if Render is never
    // called.
    context.AddRef();
    loop->context = &context;
    loop->renderOpaque = opaque;
    st.objectCountHint = objectCountHint;
    AppendEmptyLightsBlock(loop->lightBlocks);
    loop->shadowProjection = settings.shadowProjection;
    // Must precede the copy of the probe context into the light-finding parameters further down.
    if (lighting != nullptr && lighting->initLightProbeContext != nullptr)
        lighting->initLightProbeContext(loop->probeContext);
    if (lighting != nullptr && lighting->getLightmapsForRendering != nullptr)
        lighting->getLightmapsForRendering(loop->m_Lightmaps);
    if (st.shadowsWanted)
        loop->flags |= ForwardShaderRenderLoop::kFlagHasShadows;

    st.params.pixelLightCount = st.vertexLitMode ? 0 : settings.pixelLightCount;
    st.params.lightProbeContext = loop->probeContext;

    // The per-object lights are filled by a job, so it has to finish before its offsets are read.
    SyncFence(st.scene.perObjectLights.fence);
    // An object's lights lie between two offsets, so 10 nodes need at least 11 entries; with fewer
    // the lists are ignored.
    st.hasPerObjectLights = st.scene.perObjectLights.lightOffsets.size() > st.queue.GetNodeCount();
    st.renderOptions = GetCurrentRenderOptions();
}

ForwardLoopBuilder::~ForwardLoopBuilder()
{
    // Still set only when Render has not run, because Render takes the loop over.
    if (m_Loop != nullptr)
        m_Loop->Release();
    if (m_State != nullptr)
        OSTRA_DELETE(m_State, kMemTempJobAlloc);
}

// The sort keys and the pass loop's record of each object are taken here, in the one walk over the
// objects' nodes, rather than in walks of their own.
void ForwardLoopBuilder::AddObject(const RenderObjectData& source)
{
    State& st = *m_State;
    RenderLoopContext& context = st.context;
    const CameraLightingServices* lighting = st.lighting;
    const RenderNodeQueue& queue = st.queue;
    SharedRendererScene& scene = st.scene;
    const bool vertexLitMode = st.vertexLitMode;
    const bool shadowsWanted = st.shadowsWanted;
    const bool localShadows = st.localShadows;
    const bool rgbmLightmaps = st.rgbmLightmaps;
    const bool hasPerObjectLights = st.hasPerObjectLights;
    const uint32_t renderOptions = st.renderOptions;
    FindForwardLightsParams& params = st.params;
    dynamic_array<RenderObjectSortKeys>& sortKeys = st.sortKeys;
    ForwardShaderRenderLoop* const loop = m_Loop;
    // The index of the new object in all three arrays, and the value its passes store. All of them
    // must grow together, also for objects that end up with nothing to draw.
    const size_t i = loop->objects.size();
    if (i == 0)
    {
        // Sized at the first object, so that a run that gets none (the opaque run of a scene of
        // transparent renderers) takes nothing.
        const size_t hint = st.objectCountHint;
        loop->objects.reserve(hint);
        loop->objectRecords.reserve(hint);
        loop->lightBlocks.reserve(loop->lightBlocks.size() + hint * 144);
        loop->passes.reserve(hint);
        sortKeys.reserve(hint);
    }
    // Kept as a copy, because the chosen sub-shader is written back into it for the draw loop.
    loop->objects.push_back(source);
    loop->objectRecords.resize_uninitialized(i + 1);
    sortKeys.resize_uninitialized(i + 1);
    RenderObjectData& object = loop->objects[i];
    const RenderNode& node = queue.GetNode(object.nodeIndex);
    FillRenderObjectSortKeys(object, node, sortKeys[i]);
    const bool hasLightmap = !IsNoLightmap(node.rendererData.lightmapIndex[0]);
    const ZazovoDor::IntShader* intShader = object.shader != nullptr ? object.shader->GetShader() : nullptr;
    ForwardObjectRecord& record = loop->objectRecords[i];
    FillForwardObjectRecord(node, record);
    if (intShader == nullptr || intShader->GetSubShaderCount() == 0)
    {
        // No lights block either: the object is skipped, but its offset stays valid.
        record.lightBlockOffset = kSharedEmptyLightsBlock;
        return;
    }
    bool vertexLit = false;
    int subShader = object.subShaderIndex;
    // A negative index means that the sub-shader is still open. The forward path is preferred;
    // vertex-lit mode, or a shader without that path, falls back to the lightmapped or plain
    // vertex path. An index given by the caller is used as it is and treated as forward.
    if (subShader < 0)
    {
        const int forward = intShader->GetPathSubShaderIndex(ZazovoDor::kPathForward);
        if (vertexLitMode || forward < 0)
        {
            subShader = intShader->GetPathSubShaderIndex(hasLightmap ? ZazovoDor::kPathVertexLightmapped
                                                                      : ZazovoDor::kPathVertexLit);
            vertexLit = true;
        }
        else
            subShader = forward;
        object.subShaderIndex = (int16_t)subShader;
    }
    // Also catches a shader that has neither path, for which the lookup stays negative.
    if (subShader < 0 || subShader >= intShader->GetSubShaderCount())
    {
        record.lightBlockOffset = kSharedEmptyLightsBlock;
        return;
    }
    const ZazovoDor::SubShader& sub = intShader->GetSubShader(subShader);
    // Only objects that can have passes name their slot's material, as the pass loop did.
    record.material = node.materials[object.materialIndex].sharedMaterialData;

    // The parameters are reused for every object, so flags from the previous one must not remain.
    params.flags = 0;
    if (hasLightmap)
        params.flags |= FindForwardLightsParams::kLightmapped;
    if (vertexLit)
        params.flags |= FindForwardLightsParams::kVertexLitPass;
    else
    {
        // Asking for additional lights is pointless when no pass would draw them.
        if (!sub.HasForwardAddPass())
            params.flags |= FindForwardLightsParams::kNoAdditiveLights;
        if (sub.IsForwardBaseOnlyDirectional())
            params.flags |= FindForwardLightsParams::kNoLightsFromList;
    }
    const CulledLight* culled = nullptr;
    unsigned culledCount = 0;
    if (hasPerObjectLights)
    {
        culled = scene.perObjectLights.GetLights((unsigned)object.nodeIndex);
        culledCount = scene.perObjectLights.GetLightCount((unsigned)object.nodeIndex);
    }
    // Read before the search, which appends its block to the end of the buffer. If the size has
    // not moved afterwards, no block was written and the offset is redirected to the shared empty
    // one.
    const size_t blockOffset = loop->lightBlocks.size();
    record.lightBlockOffset = (uint32_t)blockOffset;
    if (lighting != nullptr && lighting->findForwardLightsForObject != nullptr)
        lighting->findForwardLightsForObject(loop->lightBlocks, culled, culledCount, scene.activeLights, node, false, params);
    if (loop->lightBlocks.size() == blockOffset)
    {
        // Without the lighting library the object still draws: ambient-free, no lights.
        record.lightBlockOffset = kSharedEmptyLightsBlock;
    }
    // Points into the growing buffer, so it is valid only until the next object's block is
    // appended.
    const ForwardLightsBlock& block = *loop->GetLightsBlock((int)i);
    const bool hasAddLights = block.addLightCount != 0;

    // Shadow receivers: their bounds decide what each shadowed light's map must cover.
    if (shadowsWanted && node.rendererData.receiveShadows &&
        IsObjectWithinShadowRange(context.shadowJobData, node.rendererData.transformInfo.worldAABB))
    {
        record.bits |= ForwardObjectRecord::kReceivesShadows;
        const ActiveLight* main = block.mainLight;
        const AABB& bounds = node.rendererData.transformInfo.worldAABB;
        if (main != nullptr && main->shadowedLightIndex >= 0)
        {
            // The first shadowed main light found becomes the loop's main light. Objects with
            // another main light get that one recorded among the additional shadows.
            if (loop->mainLight == nullptr || loop->mainLight == main)
            {
                loop->mainLight = main;
                loop->mainShadow.light = main;
                loop->mainShadow.receiverBounds.Encapsulate(MinMaxAABB(bounds));
            }
            else
                loop->AddAdditionalShadowReceiver(*main, bounds);
        }
        if (localShadows && sub.HasFullForwardShadows())
        {
            const ActiveLight* const* addLights = block.GetAddLights();
            for (int j = 0; j < block.addLightCount; ++j)
            {
                const ActiveLight* light = addLights[j];
                // The loop's main light already has a record of its own and must not get a second
                // map.
                if (light != nullptr && light->shadowedLightIndex >= 0 && light->withinShadowRange &&
                    light != loop->mainLight)
                    loop->AddAdditionalShadowReceiver(*light, bounds);
            }
        }
    }

    // Passes: count the drawable ones (stopping at two), then append them in pass order.
    const int passCount = sub.GetValidPassCount();
    // Two is enough, as the flag below only says whether there is more than one pass. Both loops
    // must filter by the same tests, or the flag would not fit the passes appended.
    int drawable = 0;
    for (int p = 0; p < passCount && drawable < 2; ++p)
    {
        const ZazovoDor::Pass* pass = sub.GetPass(p);
        if ((pass->GetOptions() & ZazovoDor::kPassOptionSoftVegetation) != 0 &&
            (renderOptions & kRenderOptionSoftVegetation) == 0)
            continue;
        if (ForwardLoopShouldDrawPass(pass->GetLightMode(), hasLightmap, rgbmLightmaps, vertexLit, hasAddLights))
            ++drawable;
    }
    const bool multi = drawable == 2;
    bool first = true;
    for (int p = 0; p < passCount; ++p)
    {
        ZazovoDor::Pass* pass = sub.GetPass(p);
        if ((pass->GetOptions() & ZazovoDor::kPassOptionSoftVegetation) != 0 &&
            (renderOptions & kRenderOptionSoftVegetation) == 0)
            continue;
        const int lightMode = pass->GetLightMode();
        if (!ForwardLoopShouldDrawPass(lightMode, hasLightmap, rgbmLightmaps, vertexLit, hasAddLights))
            continue;
        RenderPassData data;
        data.pass = pass;
        data.objectIndex = (int32_t)i;
        data.passInfo = ((uint32_t)p & kPassInfoIndexMask) | (((uint32_t)lightMode & 0xFFFF) << kPassInfoLightModeShift);
        if (first)
            data.passInfo |= kPassInfoFirstPass;
        if (multi)
            data.passInfo |= kPassInfoMultiPass;
        // The flag is set only when Add reports success, so a grab pass it turns down is still
        // drawn but not marked.
        if (pass->GetPassType() == ZazovoDor::Pass::kPassGrab && loop->grabPasses.Add(pass, context.camera))
        {
            data.passInfo |= kPassInfoGrabPass;
            loop->flags |= ForwardShaderRenderLoop::kFlagGrabPassAdded;
        }
        first = false;
        loop->passes.push_back(data);
    }
}

void ForwardLoopBuilder::Render(bool disableDynamicBatching, bool clearFirst, Camera::RenderFlag renderFlag)
{
    if (m_Loop == nullptr)
        return;
    ForwardShaderRenderLoop* loop = m_Loop;
    RenderLoopContext& context = m_State->context;
    const CullResults& cullResults = m_State->cullResults;
    const bool opaque = m_State->opaque;
    const dynamic_array<RenderObjectSortKeys>& sortKeys = m_State->sortKeys;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Comes after the last AddObject, because the jobs are fitted to the finished receiver bounds.
    loop->PrepareShadowMaps(loop->mainLight, cullResults);

    const int opaqueSortMode = context.camera->GetOpaqueSortMode();
    // Mode 1 forces the coarse front-to-back order, and mode 0 uses it except on PowerVR. Any
    // other mode leaves the order to state alone.
    loop->sortFlag = opaqueSortMode == 1 || (opaqueSortMode == 0 && !caps.isPowerVR);
    if (opaque)
        SortOpaquePasses(loop->passes, loop->objects.data(), sortKeys.data(), loop->sortFlag);
    else if (!SortTransparentPassesByPackedKeys(loop->passes, loop->objects.data(), sortKeys.data()))
    {
        // Reached when the packed keys cannot express the order; the comparator then sorts the
        // same, still untouched list.
        RenderObjectSorter<false> sorter = {loop->objects.data(), sortKeys.data(), loop->sortFlag};
        RenderLoopQuickSort(loop->passes.begin(), loop->passes.end(), sorter);
    }

    // Ownership moves to the local pointer, so the destructor will not release the loop a second
    // time and a second Render does nothing.
    m_Loop = nullptr;
    loop->PerformRendering(disableDynamicBatching, clearFirst, opaque, (int)renderFlag);
    loop->Release();
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects, const CullResults& cullResults,
                               bool opaque, bool disableDynamicBatching, bool clearFirst, Camera::RenderFlag renderFlag)
{
    // The object count is only a hint for reserving memory; nothing is reserved until the first
    // object arrives.
    ForwardLoopBuilder builder(context, cullResults, opaque, objects.size());
    if (!builder.IsActive())
        return;
    const RenderNodeQueue& queue = *context.nodeQueue;
    const size_t objectCount = objects.size();
    for (size_t i = 0; i < objectCount; ++i)
    {
        // The lines the set-up reads (bounds to the batching flags) of an object's node a few ahead,
        // and the material slots of a nearer one, whose pointer has arrived by then.
        if (i + kSetupPrefetchDistance < objectCount)
            PrefetchNodeForSetup(queue.GetNode(objects[i + kSetupPrefetchDistance].nodeIndex));
        if (i + kSetupPrefetchDistance / 2 < objectCount)
            __builtin_prefetch(queue.GetNode(objects[i + kSetupPrefetchDistance / 2].nodeIndex).materials);
        builder.AddObject(objects[i]);
    }
    // The loop is released inside this call; the builder's own state goes when it leaves scope.
    builder.Render(disableDynamicBatching, clearFirst, renderFlag);
}
