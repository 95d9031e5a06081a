/*
 * Builds a camera's render objects from its culled node queue and draws them: opaques first, then
 * skybox, motion vectors, opaque-phase image filters and transparents. The loop object outlasts a
 * render, while its context belongs to one render: InitializeRenderLoopContext creates it,
 * DoRenderLoop fills and uses it, and CleanupAfterRenderLoop releases it. The context holds a
 * reference on the shared scene, which keeps the node queues it points into alive. The same code
 * decides which sub-shader of a replacement shader stands in for an object's own, and whether
 * optional passes are drawn.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// ---- settings query -----------------------------------------------------------------------------

namespace
{
// Borrowed, not owned: the table has to stay alive for as long as it is set here. Null means that
// the default settings apply.
const RenderLoopSettingsServices* gRenderLoopSettingsServices = nullptr;
}

const RenderLoopSettingsServices* GetRenderLoopSettingsServices()
{
    return gRenderLoopSettingsServices;
}

void SetRenderLoopSettingsServices(const RenderLoopSettingsServices* services)
{
    gRenderLoopSettingsServices = services;
}

// Starts from default-constructed settings and lets the callback overwrite them, so a missing
// table or a null callback yields the defaults. Nothing is cached; a changed setting shows at the
// next call.
RenderLoopSettings GetRenderLoopSettings()
{
    RenderLoopSettings settings;
    if (gRenderLoopSettingsServices != nullptr && gRenderLoopSettingsServices->getSettings != nullptr)
        gRenderLoopSettingsServices->getSettings(settings);
    return settings;
}

// ---- context ------------------------------------------------------------------------------------

RenderLoopContext::RenderLoopContext()
    : camera(nullptr), shadowMapCache(nullptr), sortByViewDepth(false), renderImmediateObjects(false),
      sharedScene(nullptr), nodeQueue(nullptr), commandBufferQueue(nullptr), opaqueObjects(kMemTempJobAlloc),
      transparentObjects(kMemTempJobAlloc), renderLoop(nullptr)
{
    worldToCamera.SetIdentity();
    renderRect[0] = renderRect[1] = renderRect[2] = renderRect[3] = 0;
    cameraPosition = Vector3f(0, 0, 0);
    // Points into this same object, so a plain copy of shadowJobData from elsewhere breaks the
    // link. DoRenderLoop sets it again after such a copy.
    shadowJobData.cameraCullParameters = &cullingParameters;
}

// Gives back the scene reference taken in InitializeRenderLoopContext. The pointer is still null
// in a context that was constructed but not initialised.
RenderLoopContext::~RenderLoopContext()
{
    if (sharedScene != nullptr)
        sharedScene->Release();
}

// The label has to match the one InitializeRenderLoopContext allocates the context with.
void RenderLoopContext::Release() const
{
    ThreadSharedObject::Release(kMemTempJobAlloc);
}

// ---- loop ---------------------------------------------------------------------------------------

RenderLoop* CreateRenderLoop(Camera& camera)
{
    (void)camera;
    RenderLoop* loop = OSTRA_NEW(RenderLoop, kMemRenderer);
    loop->context = nullptr;
    for (int i = 0; i < kBuiltinRTCount; ++i)
        loop->tempBuffers[i] = nullptr;
    loop->imageFilters = OSTRA_NEW(ImageFilters, kMemRenderer)();
    return loop;
}

// Accepts null. A context left over from a render is released first, but buffers in tempBuffers go
// back to the pool only in CleanupAfterRenderLoop, so that has to run before.
void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    if (loop->context != nullptr)
    {
        loop->context->Release();
        loop->context = nullptr;
    }
    OSTRA_DELETE(loop->imageFilters, kMemRenderer);
    OSTRA_DELETE(loop, kMemRenderer);
}

void InitializeRenderLoopContext(Camera* camera, const SharedRendererScene& scene, RenderLoop* loop)
{
    RenderLoopContext* context = OSTRA_NEW_ALIGNED(RenderLoopContext, kMemTempJobAlloc, 16)();
    // The const is cast away because taking a reference changes the scene's count. The two queue
    // pointers below lead into the scene and are valid only while that reference is held.
    SharedRendererScene& mutableScene = const_cast<SharedRendererScene&>(scene);
    mutableScene.AddRef();
    context->camera = camera;
    context->sharedScene = &mutableScene;
    context->nodeQueue = &mutableScene.queue;
    context->commandBufferQueue = &mutableScene.commandBufferQueue;
    context->renderLoop = loop;
    // The camera always cleans up after a render; a second initialisation only replaces the pointer.
    loop->context = context;
}

// True from InitializeRenderLoopContext until CleanupAfterRenderLoop drops the context.
bool IsInitializedRenderLoop(RenderLoop& loop)
{
    return loop.context != nullptr;
}

// Copies the camera's state into the context, where BuildRenderObjects reads it. The context and
// its camera must be non-null; DoRenderLoop checks both before calling.
void RenderLoop::PrepareFrame(bool renderImmediateObjects, bool hasReplacementShader)
{
    (void)hasReplacementShader;
    RenderLoopContext& ctx = *context;
    Camera& camera = *ctx.camera;
    ctx.worldToCamera = camera.GetWorldToCameraMatrix();
    ctx.cameraPosition = camera.GetPosition();
    RectT<int> rect = RectfToRectInt(camera.GetRenderRectangle());
    ctx.renderRect[0] = rect.x;
    ctx.renderRect[1] = rect.y;
    ctx.renderRect[2] = rect.width;
    ctx.renderRect[3] = rect.height;
    // Mode 1 sorts by distance to the camera position and mode 2 by depth along the view axis. Any
    // other mode follows the projection: an orthographic camera has parallel view rays, so depth
    // is the measure that fits it.
    switch (camera.GetTransparencySortMode())
    {
    case 1:
        ctx.sortByViewDepth = false;
        break;
    case 2:
        ctx.sortByViewDepth = true;
        break;
    default:
        ctx.sortByViewDepth = camera.GetOrthographic();
        break;
    }
    ctx.renderImmediateObjects = renderImmediateObjects;
    // The slots start the frame empty, so a frame's buffers have to be registered after this
    // point.
    for (int i = 0; i < kBuiltinRTCount; ++i)
        tempBuffers[i] = nullptr;
}

// ---- render objects -----------------------------------------------------------------------------

namespace
{
// A sub-shader index out of range, such as the -1 passed when nothing is replaced, selects the
// queue of the shader as a whole. A null or unloaded shader counts as queue 2000.
int ShaderQueue(const Shader* shader, int subShaderIndex)
{
    if (shader == nullptr || shader->GetShader() == nullptr)
        return 2000;
    const ZazovoDor::IntShader& intShader = *shader->GetShader();
    if (subShaderIndex >= 0 && subShaderIndex < intShader.GetSubShaderCount())
        return intShader.GetRenderQueue(subShaderIndex);
    return intShader.GetRenderQueue();
}

const unsigned kBuildPrefetchDistance = 6;

// opaqueLoop, when given, sets up each opaque object as it is made, while its node is in the cache.
void BuildRenderObjects(RenderLoopContext& ctx, const ShaderReplaceData& replaceData, ForwardLoopBuilder* opaqueLoop)
{
    const RenderNodeQueue& queue = *ctx.nodeQueue;
    const unsigned nodeCount = queue.GetNodeCount();
    const Matrix4x4f& worldToCamera = ctx.worldToCamera;
    for (unsigned n = 0; n < nodeCount; ++n)
    {
        // The lines read here and by the opaque objects' set-up (bounds to the batching flags) of a
        // node a few ahead, and the material slots of a nearer one, whose pointer has arrived by then.
        if (n + kBuildPrefetchDistance < nodeCount)
            PrefetchNodeForSetup(queue.GetNode(n + kBuildPrefetchDistance));
        // At n = 10 this fetches the slots of node 13, whose own lines were requested three steps
        // earlier, at n = 7. Reading the pointer from node 16 instead would stall on a line that
        // was only just requested.
        if (n + kBuildPrefetchDistance / 2 < nodeCount)
            __builtin_prefetch(queue.GetNode(n + kBuildPrefetchDistance / 2).materials);
        const RenderNode& node = queue.GetNode(n);
        // Such nodes cast shadows but are not seen by the camera, so they yield no objects here.
        if (node.rendererData.castShadows == kShadowCastingShadowsOnly)
            continue;
        const Vector3f c = node.rendererData.transformInfo.worldAABB.GetCenter();
        // Row 2 of the world-to-camera matrix gives the camera-space z.
        const float z = worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z +
                        worldToCamera.Get(2, 3);
        // In both modes a farther object gets a smaller value. By depth, z is negative in front of
        // the camera, so 5 units away gives -5 and 10 gives -10. By distance the square is
        // negated, giving -25 and -100; this keeps the order without a square root.
        float d;
        if (ctx.sortByViewDepth)
            d = z;
        else
        {
            const Vector3f delta = c - ctx.cameraPosition;
            d = -(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        }
        // Each slot with a material becomes an object of its own, so one node can put objects in
        // both lists.
        for (int m = 0; m < node.materialCount; ++m)
        {
            const RenderNodeMaterial& slot = node.materials[m];
            const SharedMaterialData* material = slot.sharedMaterialData;
            if (material == nullptr)
                continue;
            Shader* materialShader = material->shader;
            int subShaderIndex = -1;
            if (replaceData.replacementShader != nullptr)
            {
                // A negative index means that the replacement shader has no sub-shader for this
                // material, and the object is then not drawn at all.
                subShaderIndex = CalculateSubShaderIndexToUse(materialShader, replaceData, *material);
                if (subShaderIndex < 0)
                    continue;
            }
            int renderQueue;
            // A custom queue on the slot wins even over a replacement shader. Without one, the
            // queue comes from the shader that will really draw: the chosen sub-shader of the
            // replacement, or the material's own shader.
            if (slot.customRenderQueue >= 0)
                renderQueue = slot.customRenderQueue;
            else if (replaceData.replacementShader != nullptr)
                renderQueue = ShaderQueue(replaceData.replacementShader, subShaderIndex);
            else
                renderQueue = ShaderQueue(materialShader, -1);

            RenderObjectData object;
            object.shader = replaceData.replacementShader != nullptr ? replaceData.replacementShader : materialShader;
            object.materialInstanceID = material->materialInstanceID;
            object.nodeIndex = (int32_t)n;
            object.queue = (int16_t)renderQueue;
            // Without a remapping table, slot m draws subset m.
            const int subset = node.subsetIndices != nullptr ? node.subsetIndices[m] : m;
            object.subsetIndex = (int16_t)subset;
            object.subShaderIndex = (int16_t)subShaderIndex;
            object.materialIndex = (int16_t)m;
            // A positive fudge makes the object sort as if it were farther away. In distance mode
            // it acts on the squared distance: -25 with a fudge of 10 becomes -35, which is like
            // moving from 5 to about 5.9 units.
            object.sortDistance = d - node.sortingFudge;
            object.viewDepth = -z;
            // The subset fills the low 16 bits and the mesh ID sits above it, so equal keys group
            // the same part of the same mesh. Mesh 5 with subset 2 gives 0x00050002.
            object.geometryKey = ((uint32_t)subset & 0xFFFFu) | (node.meshID << 16);
            if (renderQueue <= kQueueOpaqueLast)
            {
                ctx.opaqueObjects.push_back(object);
                if (opaqueLoop != nullptr)
                    opaqueLoop->AddObject(object);
            }
            else
            {
                // The first transparent object sizes the list for every node left, so that a scene
                // of transparent renderers (sprites) is not grown and copied while it fills.
                RenderObjectDataContainer& transparent = ctx.transparentObjects;
                // With 100 nodes, n = 10 and two materials on this node, an empty list gets room
                // for 180 objects. Later nodes may have more materials than this one, so the test
                // is made whenever the list is full, not just once.
                if (transparent.size() == transparent.capacity())
                    transparent.reserve(transparent.size() + (nodeCount - n) * (unsigned)node.materialCount);
                transparent.push_back(object);
            }
        }
    }
}
} // namespace

// Returns without drawing unless InitializeRenderLoopContext has run with a camera.
void DoRenderLoop(RenderLoop& loop, RenderingPath renderPath, CullResults& cullResults, ShadowMapCache& shadowMapCache,
                  bool renderImmediateObjects)
{
    if (loop.context == nullptr || loop.context->camera == nullptr)
        return;
    RenderLoopContext& ctx = *loop.context;
    if (cullResults.shadowCullData != nullptr)
    {
        ctx.shadowJobData = *cullResults.shadowCullData;
        if (cullResults.shadowCullData->cameraCullParameters != nullptr)
            ctx.cullingParameters = *cullResults.shadowCullData->cameraCullParameters;
    }
    // The struct copy above also brings over the source's pointer. This turns it back to the
    // context's own parameters, so it has to come after the copy.
    ctx.shadowJobData.cameraCullParameters = &ctx.cullingParameters;
    ctx.shadowMapCache = &shadowMapCache;

    GfxDevice& device = GetGfxDevice();
    SetAndRestoreWireframeMode restoreWireframe(device.GetWireframe());

    const ShaderReplaceData replaceData(cullResults.replacementShader, cullResults.replacementTag);
    // Has to come before BuildRenderObjects, which reads the matrix, the camera position and the
    // sort mode set here.
    loop.PrepareFrame(renderImmediateObjects, replaceData.replacementShader != nullptr);

    // Emptied first, so that a second run on the same context does not draw the earlier objects
    // again.
    ctx.opaqueObjects.resize_uninitialized(0);
    ctx.transparentObjects.resize_uninitialized(0);
    // Most nodes are opaque with one material: the opaque list is sized for them at once rather
    // than grown and copied while it fills.
    const unsigned nodeCount = ctx.nodeQueue != nullptr ? ctx.nodeQueue->GetNodeCount() : 0;
    ctx.opaqueObjects.reserve(nodeCount);
    const bool forwardOpaque = renderPath != kRenderPathPrePass && renderPath != kRenderPathDeferred;
    if (forwardOpaque)
    {
        // The opaque run's set-up of each object is made in the build's walk over the nodes.
        ForwardLoopBuilder opaqueLoop(ctx, cullResults, true, nodeCount);
        // An inactive builder is passed as null, and the opaque objects are then just listed.
        BuildRenderObjects(ctx, replaceData, opaqueLoop.IsActive() ? &opaqueLoop : nullptr);
        // In linear colour space shader output is encoded to sRGB as it is written; in gamma space
        // it is stored unchanged. The state has to be set before the first draw.
        device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
        opaqueLoop.Render(false, true, (Camera::RenderFlag)0);
    }
    else
    {
        // The pre-pass and deferred paths log an error and draw no opaques, yet the lists are
        // still built because the transparents are drawn below on these paths too.
        BuildRenderObjects(ctx, replaceData, nullptr);
        device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
        if (renderPath == kRenderPathPrePass)
            DebugStringToFile("Pre-pass rendering loop should never happen on this platform!", 0, __FILE__, __LINE__, 1,
                              ctx.camera->GetInstanceID());
        else
            DebugStringToFile("Deferred rendering loop should never happen on this platform!", 0, __FILE__, __LINE__, 1,
                              ctx.camera->GetInstanceID());
    }

    // The sky comes after the opaques and before the transparents, which need it behind them to
    // blend with.
    ctx.camera->RenderSkybox();
    DoMotionVectorRenderLoop(ctx);

    // Runs before the transparents, so these filters work on an image without them.
    RenderImageFilters(loop, ctx.camera->GetCurrentTargetTexture(), true);

    DoForwardShaderRenderLoop(ctx, ctx.transparentObjects, cullResults, false, false, false, (Camera::RenderFlag)0);
}

namespace
{
// Copies without scaling, from the corner of the camera's rectangle, and clips the size to the
// texture. A 1920 wide view grabbed into a 1024 wide texture copies 1024 columns.
void GrabCurrentTargetInto(RenderTexture* texture, const Camera& camera)
{
    GfxDevice& device = GetGfxDevice();
    device.IgnoreNextUnresolveOnCurrentRenderTarget();
    const RectT<int> rect = RectfToRectInt(camera.GetCameraRect(true));
    const int width = rect.width < texture->GetGPUWidth() ? rect.width : texture->GetGPUWidth();
    const int height = rect.height < texture->GetGPUHeight() ? rect.height : texture->GetGPUHeight();
    // The copy below needs the colour surface, so the texture has to be created by then.
    if (!texture->IsCreated())
        texture->Create();
    device.GrabIntoRenderTexture(device.GetActiveRenderColorSurface(0), texture->GetColorSurfaceHandle(), rect.x, rect.y,
                                 width, height);
    texture->CorrectVerticalTexelSize(false);
}
} // namespace

// Runs one of two phases, chosen by opaque: before-event command buffers, an optional grab of the
// screen, the filters, then after-event command buffers. Does nothing without a context, camera or
// filter set.
void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool opaque)
{
    if (loop.context == nullptr || loop.context->camera == nullptr || loop.imageFilters == nullptr)
        return;
    Camera& camera = *loop.context->camera;
    ImageFilters& filters = *loop.imageFilters;
    // The command buffers around the filters run from a node queue of their own.
    RenderNodeQueue commandBufferNodes(kMemTempJobAlloc);
    const RenderCameraEventType before = opaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects;
    camera.PrepareRenderEventCB(before, *g_SharedPassContext, commandBufferNodes);
    camera.InvokeRenderEventCB(before, *g_SharedPassContext, commandBufferNodes);
    const bool rt = camera.CalculateNeedsToRenderIntoRT();
    if (!filters.IsEmpty() && camera.GetUsesScreenForCompositing(rt))
    {
        // When the camera draws straight to the screen, the filters need its image in a texture
        // first. It is grabbed only if this phase has filters of its own.
        RenderTexture* grabTarget = nullptr;
        if (opaque && !filters.GetOpaqueFilters().empty())
            grabTarget = filters.GetTargetBeforeOpaque();
        else if (!opaque && !filters.GetFinalFilters().empty())
            grabTarget = filters.GetTargetAfterOpaque(rt, true);
        if (grabTarget != nullptr)
            GrabCurrentTargetInto(grabTarget, camera);
    }
    // With no filters this is false whatever the camera says, so the opaque phase then still
    // switches the target below.
    const bool usesScreen = filters.IsEmpty() ? false : camera.GetUsesScreenForCompositing(rt);
    filters.DoRender(*g_SharedPassContext, target, rt, opaque, usesScreen, camera.GetUsingHDR());
    // Later drawing, the transparents included, has to continue in the texture that the opaque
    // phase leaves its result in. When the screen is used for compositing, the camera's target
    // stays as it is.
    if (opaque && !usesScreen)
        camera.SetCurrentTargetTexture(filters.GetTargetAfterOpaque(rt, false));
    const RenderCameraEventType after = opaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects;
    camera.PrepareRenderEventCB(after, *g_SharedPassContext, commandBufferNodes);
    camera.InvokeRenderEventCB(after, *g_SharedPassContext, commandBufferNodes);
    // Both event pairs share this queue, so it can be cleaned up only after the second invoke.
    commandBufferNodes.Cleanup();
}

// Ends the render that InitializeRenderLoopContext began. Slots and context are nulled as they are
// released, so a second call releases nothing twice.
void CleanupAfterRenderLoop(RenderLoop& loop)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (int i = 0; i < kBuiltinRTCount; ++i)
    {
        if (loop.tempBuffers[i] == nullptr)
            continue;
        if (pool != nullptr)
            pool->ReleaseTempBuffer(loop.tempBuffers[i]);
        loop.tempBuffers[i] = nullptr;
    }
    ZazovoDor::ClearGrabPassFrameState();
    if (loop.context != nullptr)
    {
        loop.context->Release();
        loop.context = nullptr;
    }
}

// A null loop or a type outside the slots is ignored. CleanupAfterRenderLoop hands the texture to
// the pool's ReleaseTempBuffer, so register only temporary buffers that come from that pool.
void AddRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type, RenderTexture* texture)
{
    if (loop == nullptr || type < 0 || type >= kBuiltinRTCount)
        return;
    loop->tempBuffers[type] = texture;
}

RenderTexture* GetRenderLoopTempBuffer(RenderLoop* loop, BuiltinRenderTextureType type)
{
    // Answered before the loop is looked at, so this type works with a null loop too.
    if (type == kBuiltinRTCurrentActive)
        return RenderTexture::GetActive();
    if (loop == nullptr || type < 0 || type >= kBuiltinRTCount)
        return nullptr;
    return loop->tempBuffers[type];
}

// ---- sub-shader choice --------------------------------------------------------------------------

int CalculateSubShaderIndexToUse(const Shader* shader, const ShaderReplaceData& replaceData,
                                 const SharedMaterialData& material)
{
    if (replaceData.replacementShader == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    // A tag overridden on the material takes precedence over the shader's own; -1 tells the
    // overload below that there is no override.
    const int value = replaceData.replacementTag >= 0 ? material.GetOverrideTag(replaceData.replacementTag) : -1;
    return CalculateSubShaderIndexToUse(shader, replaceData.replacementShader, replaceData.replacementTag, value);
}

// Without a replacement the shader's active sub-shader is used. A replacement without a tag
// applies its sub-shader 0 to every object. With a tag, the object's value, from the material or
// else from its shader, has to match: value 7 selects the replacement's sub-shader whose tag is 7.
// An object without the tag gets -1, which BuildRenderObjects skips.
int CalculateSubShaderIndexToUse(const Shader* shader, const Shader* replacement, int tag, int tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (tag < 0)
        return 0;
    if (tagValue < 0)
    {
        if (shader != nullptr && shader->GetShader() != nullptr)
            tagValue = shader->GetShader()->GetTag(tag, false);
        if (tagValue < 0)
            return -1;
    }
    return replacement->GetSubShaderWithTagValue(tag, tagValue);
}

// ---- render options -----------------------------------------------------------------------------

uint32_t GetCurrentRenderOptions()
{
    return GetRenderLoopSettings().softVegetation ? (uint32_t)kRenderOptionSoftVegetation : 0u;
}

// Answers false in one case: the active sub-shader's pass is marked for soft vegetation and the
// setting is off. Whatever cannot be looked up, such as index 3 of three valid passes, counts as
// to be drawn.
bool CheckShouldRenderPass(int passIndex, Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetShader() == nullptr)
        return true;
    const ZazovoDor::IntShader& intShader = *shader->GetShader();
    if (intShader.GetSubShaderCount() == 0)
        return true;
    const ZazovoDor::SubShader& sub = intShader.GetActiveSubShader();
    if (passIndex < 0 || passIndex >= sub.GetValidPassCount())
        return true;
    const ZazovoDor::Pass* pass = sub.GetPass(passIndex);
    if ((pass->GetOptions() & ZazovoDor::kPassOptionSoftVegetation) == 0)
        return true;
    return (GetCurrentRenderOptions() & kRenderOptionSoftVegetation) != 0;
}

// The loop owns the filters; the reference is valid until DeleteRenderLoop.
ImageFilters& GetRenderLoopImageFilters(RenderLoop& loop)
{
    return *loop.imageFilters;
}
