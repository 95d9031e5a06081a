/*
 * Draws one camera's motion vectors in a fixed order: check support, take a temporary texture,
 * bind it, draw the camera's own motion as a full-screen quad, then draw the objects on top. For
 * the objects, a short-lived loop object copies the opaque list, collects one record for each
 * object worth drawing, sorts the records on a job and draws them in chunks. Chunks share the
 * sorted records read-only, and each has its own shader pass context. The motion material's shared
 * data is acquired once and handed to the loop, which releases it when deleted. Finally the
 * camera's target and viewport come back and the texture is published.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderLoops/ScreenQuadAndDepthUtilities.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The motion texture holds two half floats per pixel.
const RenderTextureFormat kMotionVectorTextureFormat = (RenderTextureFormat)13;
const int kMotionVectorLightMode = 12; // "MOTIONVECTORS"
// The slot under which the motion texture is registered with the render loop's temporary buffers.
const int kMotionVectorsTempBuffer = 15;
// Keeps small scenes from being split into many tiny chunks, each of which costs a scratch and a
// copy of the pass context.
const int kMinRecordsPerMotionVectorChunk = 128;
const unsigned kMotionClearDepth = 2;
// The built-in shader's passes: 0 the objects, 1 the camera against the target's depth, 2 the
// camera with the motion texture's own depth.
const int kMotionCameraPassTargetDepth = 1;
const int kMotionCameraPassOwnDepth = 2;

// Null when the settings are missing, the built-in shader is switched off or it is not supported.
// The support test and the draw both resolve it afresh, so a change in the settings takes effect
// at the next camera render.
Shader* ResolveMotionVectorShader()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (builtin.m_Mode == BuiltinShaderSettings::kDisabled)
        return nullptr;
    Shader* shader = PPtr<Shader>(builtin.m_Shader.GetInstanceID());
    if (shader == nullptr || !shader->IsSupported())
        return nullptr;
    return shader;
}

// Made on first use and kept for the process (the object system destroys it at shut-down).
PPtr<Material> s_MotionVectorMaterial;

struct MotionVectorPropertyNames
{
    ZazovoDor::KeptPropertyName previousVP, nonJitteredVP, previousM, hasLastPositionData, depthBias, texture;
    MotionVectorPropertyNames()
        : previousVP("_PreviousVP"), nonJitteredVP("_NonJitteredVP"), previousM("_PreviousM"),
          hasLastPositionData("_HasLastPositionData"), depthBias("_MotionVectorDepthBias"),
          texture("_CameraMotionVectorsTexture")
    {
    }
};

// The function-local static builds the names at the first call, not during static initialisation,
// and C++ makes that first call safe from several threads. The render step calls this before any
// chunk does.
const MotionVectorPropertyNames& GetMotionVectorPropertyNames()
{
    static const MotionVectorPropertyNames names;
    return names;
}

// The first pass of the shader's active sub-shader with the motion-vector light mode.
ZazovoDor::Pass* FindMotionVectorPass(const Shader* shader, int& passIndex)
{
    // Set before the early exits, so a null result goes together with index -1.
    passIndex = -1;
    const ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return nullptr;
    const ZazovoDor::SubShader& subShader = parsed->GetActiveSubShader();
    for (int i = 0; i < subShader.GetValidPassCount(); ++i)
    {
        ZazovoDor::Pass* pass = subShader.GetPass(i);
        if (pass != nullptr && pass->GetLightMode() == kMotionVectorLightMode)
        {
            passIndex = i;
            return pass;
        }
    }
    return nullptr;
}
} // namespace

bool SupportsMotionVectors()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !caps.supportsRenderTextureFormat[kMotionVectorTextureFormat])
        return false;
    return ResolveMotionVectorShader() != nullptr;
}

Matrix4x4f GetNonJitteredViewProjectionMatrix(const Camera& camera)
{
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    // Without a device the projection is used as the camera gives it. Otherwise it is converted to
    // the clip conventions of the running graphics API, so the result matches what the shaders
    // compute for the current frame.
    if (IsGfxDevice())
    {
        const bool openGL = gfxcaps::UsesOpenGLClipConventions();
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, openGL, !openGL);
    }
    // The view matrix is on the right, so a world position goes through the camera's space first
    // and is projected after that.
    return projection * camera.GetWorldToCameraMatrix();
}

// ---- the object pass ------------------------------------------------------------------------------

MotionVectorRenderLoop::MotionVectorRenderLoop(RenderLoopContext& context)
    : m_Context(&context), m_Objects(kMemTempJobAlloc), m_Records(kMemTempJobAlloc), m_MotionMaterial(nullptr)
{
    context.AddRef();
    // A copy of the list, so the object indices in the records stay valid for the life of this
    // loop whatever happens to the context's own array.
    m_Objects = context.opaqueObjects;
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    // Null until CollectRecords has run. This gives back the reference that the render step
    // acquired.
    if (m_MotionMaterial != nullptr)
        m_MotionMaterial->Release(kMemMaterial);
    m_Context->Release();
}

// Compares key after key and moves on only at a tie. It looks nodes up without a range check,
// which holds because CollectRecords drops objects with a bad node index.
bool MotionVectorRenderLoop::RenderObjectSorter::operator()(const RPDataMotionVector& a, const RPDataMotionVector& b) const
{
    const RenderObjectData& oa = (*objects)[a.objectIndex];
    const RenderObjectData& ob = (*objects)[b.objectIndex];
    const RenderNode& na = queue->GetNode((unsigned)oa.nodeIndex);
    const RenderNode& nb = queue->GetNode((unsigned)ob.nodeIndex);
    if (na.rendererData.sortingKey != nb.rendererData.sortingKey)
        return na.rendererData.sortingKey < nb.rendererData.sortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    // The top byte of the float's bits is the sign and the upper seven exponent bits, so it groups
    // distances coarsely: 2.0 (0x40000000) and 7.9 both give 0x40, while 8.0 (0x41000000) gives
    // 0x41. Within such a group geometry decides before the exact distance, which keeps equal
    // geometry together. The copy through memcpy reads the bits without breaking the aliasing
    // rules.
    uint32_t da, db;
    std::memcpy(&da, &oa.sortDistance, sizeof(da));
    std::memcpy(&db, &ob.sortDistance, sizeof(db));
    if ((da >> 24) != (db >> 24))
        return (da >> 24) < (db >> 24);
    if (oa.geometryKey != ob.geometryKey)
        return oa.geometryKey > ob.geometryKey;
    if (oa.sortDistance != ob.sortDistance)
        return oa.sortDistance > ob.sortDistance;
    if (na.sortingSubOrder != nb.sortingSubOrder)
        return na.sortingSubOrder > nb.sortingSubOrder;
    // Each object yields at most one record, so two different records never tie here and the
    // outcome does not depend on how the sort treats equal elements.
    return a.objectIndex < b.objectIndex;
}

void MotionVectorRenderLoop::CollectRecords(SharedMaterialData* motionMaterial, ZazovoDor::Pass* motionPass, int motionPassIndex,
                                            const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection)
{
    // Stored first, so the destructor releases the reference even when no object is recorded. Call
    // this once per loop: the destructor releases a single reference.
    m_MotionMaterial = motionMaterial;
    const RenderNodeQueue& queue = *m_Context->nodeQueue;
    for (unsigned i = 0; i < m_Objects.size(); ++i)
    {
        const RenderObjectData& object = m_Objects[i];
        // Later steps use the node index unchecked, so objects without a valid node must be
        // dropped here.
        if (object.nodeIndex < 0 || (unsigned)object.nodeIndex >= queue.GetNodeCount())
            continue;
        const RenderNode& node = queue.GetNode((unsigned)object.nodeIndex);
        if (!node.rendererData.motionVectors)
            continue;
        int ownPassIndex = -1;
        ZazovoDor::Pass* ownPass = FindMotionVectorPass(object.shader, ownPassIndex);
        const TransformInfo& transform = node.rendererData.transformInfo;
        const Matrix4x4f& previousWorld = GetPreviousWorldMatrix(node);
        // An approximate comparison, so that rounding noise in the matrices does not turn a still
        // object into a moving one.
        const bool moved = !CompareApproximately(transform.worldMatrix, previousWorld);
        // A still, rigid object without its own pass is already covered by the full-screen camera
        // pass, so drawing it would add nothing. Any one of the three reasons is enough to keep
        // it.
        if (!node.rendererData.skinnedMotionVectors && ownPass == nullptr && !moved)
            continue;
        RPDataMotionVector record;
        // Starts with the built-in material and pass; the block below replaces them when the
        // object brings its own.
        record.material = motionMaterial;
        record.shader = motionMaterial->shader;
        record.pass = motionPass;
        record.passIndex = motionPassIndex;
        record.objectIndex = (int32_t)i;
        record.previousViewProjection = previousViewProjection;
        record.previousWorld = previousWorld;
        record.nonJitteredViewProjection = nonJitteredViewProjection;
        // Material, shader, pass and index are replaced together, because the index only has
        // meaning within its own shader. If the material index is out of range, say 2 on a node
        // with 2 materials, or the node has no shared data there, the record keeps the built-in
        // pass. The object's data is borrowed from the node, with no reference taken.
        if (ownPass != nullptr && object.materialIndex >= 0 && object.materialIndex < node.materialCount &&
            node.materials[object.materialIndex].sharedMaterialData != nullptr)
        {
            record.material = node.materials[object.materialIndex].sharedMaterialData;
            record.shader = object.shader;
            record.pass = ownPass;
            record.passIndex = ownPassIndex;
        }
        m_Records.push_back(record);
    }
}

namespace
{
void SortMotionVectorRecordsJob(void* userData)
{
    // The job system passes back the pointer given at scheduling. The loop must stay alive until
    // the sort fence has been waited for.
    MotionVectorRenderLoop& loop = *static_cast<MotionVectorRenderLoop*>(userData);
    loop.SortRecords();
}

void RenderMotionVectorChunkStatic(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg*)
{
    MotionVectorRenderLoopScratch* chunk = static_cast<MotionVectorRenderLoopScratch*>(scratch);
    chunk->loop->RenderChunk(chunk->passContext, chunk->first, chunk->last);
}
} // namespace

// Runs on a job and reorders the records in place, so nobody may read them before the sort fence
// is done.
void MotionVectorRenderLoop::SortRecords()
{
    RenderObjectSorter sorter;
    sorter.objects = &m_Objects;
    sorter.queue = m_Context->nodeQueue;
    RenderLoopQuickSort(m_Records.begin(), m_Records.end(), sorter);
}

void MotionVectorRenderLoop::PerformRendering(JobFence& sortFence)
{
    const unsigned count = (unsigned)m_Records.size();
    const int jobThreads = GetJobQueueThreadCount();
    // At least one, since it is the divisor below.
    const unsigned threads = jobThreads > 1 ? (unsigned)jobThreads : 1u;
    // Adding one keeps the chunk count at or below the thread count. With 1000 records and 4
    // threads a chunk holds 251, giving 4 chunks, the last with 247. With 300 records and 8
    // threads the 38 is raised to 128, giving chunks of 128, 128 and 44.
    unsigned perChunk = count / threads + 1;
    if (perChunk < (unsigned)kMinRecordsPerMotionVectorChunk)
        perChunk = kMinRecordsPerMotionVectorChunk;
    const unsigned chunkCount = (count + perChunk - 1) / perChunk;
    if (chunkCount == 0)
    {
        // Even with nothing to draw the sort job may still be using this loop, and the caller
        // deletes the loop right after this call.
        SyncFence(sortFence);
        return;
    }
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.resize_uninitialized(chunkCount);
    for (unsigned i = 0; i < chunkCount; ++i)
    {
        MotionVectorRenderLoopScratch* scratch = OSTRA_NEW(MotionVectorRenderLoopScratch, kMemTempJobAlloc);
        // Each chunk gets its own copy of the pass context, so the keywords one chunk sets for its
        // objects do not reach another.
        scratch->passContext.CopyFrom(*g_SharedPassContext);
        scratch->loop = this;
        scratch->first = i * perChunk;
        // The last chunk ends at the record count, as a full chunk would run past the array.
        scratch->last = i + 1 == chunkCount ? count : (i + 1) * perChunk;
        scratches[i] = scratch;
    }
    // Chunks are ranges of positions in the sorted array, so none may start before the sort ends;
    // the fence goes along for that. The scratches are freed right after this call and the loop
    // soon after, so both must be finished with when it returns.
    GetGfxDevice().ExecuteAsync((int)chunkCount, &RenderMotionVectorChunkStatic,
                                scratches.data(), this, sortFence);
    for (unsigned i = 0; i < chunkCount; ++i)
        OSTRA_DELETE(static_cast<MotionVectorRenderLoopScratch*>(scratches[i]), kMemTempJobAlloc);
}

void MotionVectorRenderLoop::RenderChunk(ShaderPassContext& context, unsigned first, unsigned last) const
{
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = *m_Context->nodeQueue;
    const MotionVectorPropertyNames& names = GetMotionVectorPropertyNames();
    // The counters and the batch are local to the chunk, so parallel chunks share nothing they
    // write to.
    RenderLoopStats stats;
    BatchRenderer batch(stats, queue, false, false);
    for (unsigned i = first; i < last; ++i)
    {
        const RPDataMotionVector& record = m_Records[i];
        const RenderObjectData& object = m_Objects[record.objectIndex];
        const RenderNode& node = queue.GetNode((unsigned)object.nodeIndex);
        // The fade and the winding below are set on the device at once, so the previous object has
        // to be drawn before they change. This makes every object a draw of its own.
        batch.Flush();
        SetupLODFade(device, context, node.lodFade);
        // An odd number of negative scale axes mirrors the mesh and reverses its triangle winding,
        // so culling has to be told.
        SetupOddNegativeScale(device, (node.rendererData.transformInfo.transformType & kOddNegativeScaleTransform) != 0);
        ShaderPropertySheet& sheet = batch.GetProperties().GetSheet();
        // Tells the shader whether the vertices carry last frame's positions; without them it has
        // only the previous world matrix to work from.
        const bool hasLastPosition = node.rendererData.skinnedMotionVectors != 0;
        sheet.SetFloat(names.hasLastPositionData, hasLastPosition ? 1.0f : 0.0f);
        sheet.SetFloat(names.depthBias, -0.001f);
        sheet.SetMatrix(names.nonJitteredVP, record.nonJitteredViewProjection);
        sheet.SetMatrix(names.previousVP, record.previousViewProjection);
        sheet.SetMatrix(names.previousM, record.previousWorld);
        batch.RenderSingleWithPass(context, *record.material, record.shader, record.pass, record.passIndex, nullptr,
                                   (uint32_t)object.nodeIndex, object.subsetIndex, hasLastPosition);
    }
    // The flush at the top of the loop serves the previous object, so the last one still needs
    // this.
    batch.Flush();
}

// ---- the step of the render loop ------------------------------------------------------------------

void DoMotionVectorRenderLoop(RenderLoopContext& context)
{
    Camera* camera = context.camera;
    if (camera == nullptr)
        return;
    if (!camera->DrawsMotionVectors() || !SupportsMotionVectors())
        return;

    Shader* shader = ResolveMotionVectorShader();
    const ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    // The camera quad uses passes 1 and 2 by index, so a shader with fewer than three passes
    // cannot be used.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0 || parsed->GetActiveSubShader().GetValidPassCount() < 3)
        return;
    Material* material = s_MotionVectorMaterial;
    if (material == nullptr)
    {
        // Reached on first use or after the kept material has been destroyed. In the other branch
        // an existing material follows a shader changed in the settings.
        material = Material::CreateMaterial(*shader, 61, false);
        s_MotionVectorMaterial = material;
    }
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    if (material == nullptr)
        return;
    // Acquires a reference that must be released on each early return below, until CollectRecords
    // takes it over.
    SharedMaterialData* motionData = material->AcquireSharedMaterialData();
    int motionPassIndex = -1;
    ZazovoDor::Pass* motionPass = FindMotionVectorPass(shader, motionPassIndex);
    if (motionData == nullptr || motionPass == nullptr)
    {
        if (motionData != nullptr)
            motionData->Release(kMemMaterial);
        return;
    }

    // The texture: the camera's viewport with its own depth when the camera draws to the screen or
    // into an anti-aliased texture (whose depth cannot be shared), else the target's size sharing
    // its depth.
    RenderTexture* target = camera->GetCurrentTargetTexture();
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() > 1;
    int width, height;
    if (ownDepth)
    {
        const RectT<int> rect = camera->GetScreenViewportRectInt();
        width = rect.width;
        height = rect.height;
    }
    else
    {
        // The whole target, even when the camera draws to only part of it, because the shared
        // depth surface has to match the colour surface in size.
        width = target->GetWidth();
        height = target->GetHeight();
    }
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // A missing pool or an empty viewport yields null and takes the same exit as a texture that
    // cannot be created.
    RenderTexture* motion = pool != nullptr && width > 0 && height > 0
                                ? pool->GetTempBuffer(width, height, ownDepth ? kDepthFormat24 : kDepthFormatNone,
                                                      kMotionVectorTextureFormat, 0, 0, 0, 1)
                                : nullptr;
    if (motion == nullptr || !motion->Create())
    {
        if (motion != nullptr)
            pool->ReleaseTempBuffer(motion);
        motionData->Release(kMemMaterial);
        return;
    }
    // From here on this function no longer releases the texture; the failure path above is the
    // last place where it does.
    AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kMotionVectorsTempBuffer, motion);
    // Binding a target resets the viewport; the transparent objects after this step draw in the
    // camera's rectangle again.
    const RectT<int> savedViewport = GetGfxDevice().GetViewport();
    RenderSurfaceHandle color = motion->GetColorSurfaceHandle();
    RenderTexture* textures[1] = {motion};
    RenderTexture::SetActive(1, &color, ownDepth ? motion->GetDepthSurfaceHandle() : target->GetDepthSurfaceHandle(), textures,
                             0, kCubeFaceUnknown, 0, 0);
    GfxDevice& device = GetGfxDevice();
    // A depth buffer of its own comes from the pool holding anything: the objects' depth test
    // starts from the far plane.
    if (ownDepth)
        device.Clear(kMotionClearDepth, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    // The camera's own motion, over the whole texture.
    const MotionVectorPropertyNames& names = GetMotionVectorPropertyNames();
    const Matrix4x4f previousVP = camera->GetPreviousViewProjectionMatrix();
    const Matrix4x4f nonJitteredVP = GetNonJitteredViewProjectionMatrix(*camera);
    // These serve the full-screen pass. The object records carry the same two matrices, and each
    // chunk sets them again for every object.
    material->SetMatrix(names.previousVP, previousVP);
    material->SetMatrix(names.nonJitteredVP, nonJitteredVP);
    {
        // The quad needs its own matrices, while the objects drawn after it need the camera's, so
        // both are saved here and put back after the quad.
        const Matrix4x4f savedView = device.GetViewMatrix();
        const Matrix4x4f savedProjection = device.GetProjectionMatrix();
        Matrix4x4f ortho;
        // With a range of 0 to 1 in both directions, the unit rectangle drawn below covers the
        // whole texture.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera->GetFar());
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        const ChannelAssigns* channels =
            material->SetPass(ownDepth ? kMotionCameraPassOwnDepth : kMotionCameraPassTargetDepth, *g_SharedPassContext);
        if (channels != nullptr)
            RenderFullScreenQuad(device, *camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera->GetNear());
        device.SetViewMatrix(savedView);
        device.SetProjectionMatrix(savedProjection);
    }

    // The objects that moved, over it.
    MotionVectorRenderLoop* loop = OSTRA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(context);
    loop->CollectRecords(motionData, motionPass, motionPassIndex, previousVP, nonJitteredVP);
    JobFence sortFence;
    // Scheduled only after collecting is complete, since the job sorts the very array that
    // collecting fills.
    ScheduleJobInternal(sortFence, &SortMotionVectorRecordsJob, loop);
    loop->PerformRendering(sortFence);
    // Also releases the motion material's data and the reference on the context.
    OSTRA_DELETE(loop, kMemTempJobAlloc);

    // The target comes before the viewport, because binding it would overwrite the restored
    // rectangle.
    RenderTexture::SetActive(camera->GetCurrentTargetTexture());
    device.SetViewport(savedViewport);
    // Published once it is no longer the bound target, so that later shaders can sample it.
    motion->SetGlobalProperty(names.texture, *g_SharedPassContext);
}
