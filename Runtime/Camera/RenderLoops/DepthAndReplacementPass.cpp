/*
 * Collects render nodes into records with a packed sort key and replays them in index ranges. An
 * entry point finds the current camera, allocates a pass, gives it the scene, then calls Prepare,
 * PerformRendering and the deletion, which drops the scene reference. The scene must be acquired
 * before Prepare, because Prepare reads the queue through m_Scene without a null check. Prepare
 * filters material slots through PrepareSubset, and PerformRendering sorts the records and hands
 * ranges of them to RenderChunk. RenderChunk is const and changes just its own context copy and
 * the device, so ranges can share one pass.
 */
#include "Runtime/Camera/RenderLoops/DepthAndReplacementPass.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Copying through memcpy reads the bits without breaking the aliasing rules. Unsigned order of the
// bits follows the float order for positive values and runs backwards for negative ones: 1.0 is
// 0x3F800000, -1.0 is 0xBF800000 and -10.0 is 0xC1200000.
uint32_t DepthPassFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The shadow keywords of a directional light with hard shadows: depth, split spheres under the
// stable-fit projection, never soft.
void SetDepthPassShadowKeywords(ShaderKeywordSet& keywords, int shadowProjection)
{
    // All five keywords are set or cleared explicitly, since the keyword set comes from the
    // caller's context and may still hold the choice of an earlier light.
    keywords.Disable(kKeywordShadowsSoft);
    if (shadowProjection == 1)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    keywords.Enable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsScreen);
    keywords.Disable(kKeywordShadowsCube);
}

// The result feeds both the device state and bit 16 of the depth pass's packed state. A node with
// the other handedness therefore ends the batch before the device state is switched.
bool IsOddNegativeScale(const RenderNode& node)
{
    return (node.rendererData.transformInfo.transformType & kOddNegativeScaleTransform) != 0;
}

// Measures at the centre of the world bounds. Points in front of the camera have negative z here,
// so with the raw float bits in the sort key the nearer of two visible nodes gets the smaller
// value.
float CameraSpaceZ(const Matrix4x4f& worldToCamera, const RenderNode& node)
{
    return worldToCamera.MultiplyPoint3(node.rendererData.transformInfo.worldAABB.GetCenter()).z;
}

// Null stands for a slot out of range, a node without a material table and a slot without shared
// data alike, so callers need one test to skip the draw.
const SharedMaterialData* SlotMaterial(const RenderNode& node, int materialIndex)
{
    if (materialIndex < 0 || materialIndex >= node.materialCount || node.materials == nullptr)
        return nullptr;
    return node.materials[materialIndex].sharedMaterialData;
}

// Without a table, slot i draws subset i; with the table {3, 5}, slot 1 draws subset 5. The index
// is not checked here, so call this after SlotMaterial has accepted the slot.
int SlotSubset(const RenderNode& node, int materialIndex)
{
    return node.subsetIndices != nullptr ? node.subsetIndices[materialIndex] : materialIndex;
}

// The device calls back through a plain function pointer, so the pass type travels as the template
// argument. Both casts are unchecked: the scratch must be the type RenderInChunks allocates and
// the argument must be a Pass.
template<class Pass>
void RenderPassChunkStatic(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    DepthOrReplacementPassScratch* chunk = static_cast<DepthOrReplacementPassScratch*>(scratch);
    static_cast<const Pass*>(arg)->RenderChunk(chunk->passContext, chunk->first, chunk->last);
}

// Splits the sorted list into contiguous ranges and gives the remainder to the last one: 1000
// records in 3 chunks become [0, 333), [333, 666) and [666, 1000). chunkCount must be at least 1
// because it divides; an empty list still runs one chunk over [0, 0).
template<class Pass>
void RenderInChunks(Pass& pass, unsigned recordCount, unsigned chunkCount, ShaderPassContext& context)
{
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.resize_uninitialized(chunkCount);
    const unsigned share = recordCount / chunkCount;
    for (unsigned i = 0; i < chunkCount; ++i)
    {
        DepthOrReplacementPassScratch* scratch = OSTRA_NEW(DepthOrReplacementPassScratch, kMemTempJobAlloc);
        // A chunk works on its own copy of the context, because drawing changes keywords and those
        // changes must not reach another chunk or the caller.
        scratch->passContext.CopyFrom(context);
        scratch->first = i * share;
        scratch->last = i + 1 == chunkCount ? recordCount : (i + 1) * share;
        scratches[i] = scratch;
    }
    JobFence none;
    // The scratches are freed right after this call and the pass soon after that, so the code
    // relies on the device having finished with both when the call returns.
    GetGfxDevice().ExecuteAsync((int)chunkCount, &RenderPassChunkStatic<Pass>,
                                scratches.data(), &pass, none);
    for (unsigned i = 0; i < chunkCount; ++i)
        OSTRA_DELETE(static_cast<DepthOrReplacementPassScratch*>(scratches[i]), kMemTempJobAlloc);
}

// The untyped pointer must be a dynamic_array of exactly this Record type; SortRecords picks the
// matching pair of record and sorter.
template<class Record, class Sorter>
void SortRecordsJob(void* userData)
{
    dynamic_array<Record>& records = *static_cast<dynamic_array<Record>*>(userData);
    RenderLoopQuickSort(records.begin(), records.end(), Sorter());
}
} // namespace

// Example: sub-shader 1, batch 0, distance -1.0, material ID 6, geometry key 0x5003 and slot 2
// give 0x0805FC3500320000. Fields are masked so that a large value wraps inside its own bits
// instead of spilling into a more significant field: sub-shader 33 sorts like 1. Different draws
// may share a key, which is harmless because the record keeps the full values for drawing.
uint64_t PackDepthOrReplacementSortKey(int subShaderIndex, uint32_t staticBatchIndex, float distance,
                                       int32_t materialInstanceID, uint32_t geometryKey, int materialIndex)
{
    uint64_t key = 0;
    key |= (uint64_t)((uint32_t)subShaderIndex & 0x1F) << 59;
    key |= (uint64_t)(staticBatchIndex & 0xFF) << 51;
    // Ten bits keep the sign, the exponent and one mantissa bit, so depth is coarse and the fields
    // below still group draws: -1.0 and -1.4 both give 766, while -10.0 gives 772 and sorts later.
    key |= (uint64_t)(DepthPassFloatBits(distance) >> 22) << 41;
    key |= (uint64_t)(((uint32_t)materialInstanceID >> 1) & 0x1F) << 36;
    key |= (uint64_t)((geometryKey >> 12) & 0xF) << 32;
    key |= (uint64_t)(geometryKey & 0xFFF) << 20;
    key |= (uint64_t)((uint32_t)materialIndex & 0xF) << 16;
    return key;
}

// ---- shared part ----------------------------------------------------------------------------------

DepthOrReplacementPassBase::DepthOrReplacementPassBase()
    : m_Scene(nullptr), m_WorldToCamera(Matrix4x4f::identity), m_DynamicBatching(false)
{
    // Dynamic batching is turned on just when rendering is not split into jobs; without a shared
    // context it stays off.
    const RenderLoopSettings settings = GetRenderLoopSettings();
    m_DynamicBatching = settings.enableDynamicBatching && g_SharedPassContext != nullptr && !g_SharedPassContext->jobifiedRendering;
}

DepthOrReplacementPassBase::~DepthOrReplacementPassBase()
{
    // The pointer is still null when no scene was ever acquired.
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void DepthOrReplacementPassBase::AcquireRendererScene(const SharedRendererScene& scene)
{
    // The new reference is taken before the old one is dropped, so acquiring the scene already
    // held cannot bring its count to zero in between.
    scene.AddRef();
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = &scene;
}

// Takes the smaller of the thread count and a count by records. 1000 records give 1000 / 256 + 1 =
// 4, so eight threads yield 4 chunks and two threads yield 2. The + 1 keeps the result at 1 for an
// empty list, which RenderInChunks needs for its division.
unsigned DepthOrReplacementPassBase::CalculateChunkCount(unsigned recordCount, const ShaderPassContext& context)
{
    const unsigned byRecords = recordCount / kMinRecordsPerDepthOrReplacementChunk + 1;
    unsigned threads = 1;
    if (context.jobifiedRendering)
    {
        const int count = GetJobQueueThreadCount();
        threads = count > 1 ? (unsigned)count : 1u;
    }
    return threads < byRecords ? threads : byRecords;
}

// ---- replacement pass -----------------------------------------------------------------------------

void ReplacementPass::Prepare(const Camera& camera, const ShaderReplaceData& replaceData)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    const RenderNodeQueue& queue = m_Scene->queue;
    const unsigned count = queue.GetNodeCount();
    for (unsigned i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // One distance serves all slots of a node, so their keys differ by material and slot but
        // not by depth.
        const float z = CameraSpaceZ(m_WorldToCamera, node);
        for (int j = 0; j < node.materialCount; ++j)
            PrepareSubset(i, node, j, z, replaceData);
    }
}

void ReplacementPass::Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& objects,
                              const ShaderReplaceData& replaceData)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    const RenderNodeQueue& queue = m_Scene->queue;
    for (const RenderObjectData& object : objects)
    {
        // Projector nodes are stored at indices from GetNodeCount() on, so this bound leaves them
        // out along with negative indices.
        if (object.nodeIndex < 0 || (unsigned)object.nodeIndex >= queue.GetNodeCount())
            continue;
        PrepareSubset((unsigned)object.nodeIndex, queue.GetNode((unsigned)object.nodeIndex), object.materialIndex,
                      object.sortDistance, replaceData);
    }
}

// Appends at most one record per call. Records are not cleared anywhere in the pass, so a second
// Prepare on the same pass would add to the first one's draws.
void ReplacementPass::PrepareSubset(unsigned nodeIndex, const RenderNode& node, int materialIndex, float distance,
                                    const ShaderReplaceData& replaceData)
{
    const SharedMaterialData* material = SlotMaterial(node, materialIndex);
    if (material == nullptr || replaceData.replacementShader == nullptr)
        return;
    const int subShader = CalculateSubShaderIndexToUse(material->shader, replaceData, *material);
    // A negative index means that no sub-shader fits this material, and the slot is then not drawn
    // at all.
    if (subShader < 0)
        return;
    RODataReplacement record;
    record.sortKey = PackDepthOrReplacementSortKey(subShader, node.staticBatchIndex, distance, material->materialInstanceID,
                                                   node.meshID, materialIndex);
    record.nodeIndex = nodeIndex;
    record.subShaderIndex = subShader;
    record.shader = replaceData.replacementShader;
    record.materialIndex = materialIndex;
    record.lodFade = node.lodFade;
    record.sortingKey = node.rendererData.sortingKey;
    record.canvasOrder = node.sortingSubOrder;
    m_Records.push_back(record);
}

// The sort runs as a job but is waited for at once, so the list is in order when this returns and
// chunks may read it.
void ReplacementPass::SortRecords()
{
    JobFence fence;
    ScheduleJobInternal(fence, &SortRecordsJob<RODataReplacement, ROSorterReplacement>, &m_Records);
    SyncFence(fence);
}

void ReplacementPass::PerformRendering(ShaderPassContext& context)
{
    SortRecords();
    const unsigned count = (unsigned)m_Records.size();
    RenderInChunks(*this, count, CalculateChunkCount(count, context), context);
}

void ReplacementPass::RenderChunk(ShaderPassContext& context, unsigned first, unsigned last) const
{
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = m_Scene->queue;
    RenderLoopStats stats;
    BatchRenderer batch(stats, queue, m_DynamicBatching, false);
    device.SetViewMatrix(m_WorldToCamera);
    for (unsigned i = first; i < last; ++i)
    {
        const RODataReplacement& record = m_Records[i];
        const RenderNode& node = queue.GetNode(record.nodeIndex);
        const SharedMaterialData* material = SlotMaterial(node, record.materialIndex);
        const ZazovoDor::IntShader* parsed = record.shader != nullptr ? record.shader->GetShader() : nullptr;
        // The shader and material are looked up again at draw time, and a record that no longer
        // resolves is skipped. The lower bound of the sub-shader index was settled when the record
        // was made.
        if (material == nullptr || parsed == nullptr || record.subShaderIndex >= parsed->GetSubShaderCount())
            continue;
        SetupLODFade(device, context, record.lodFade);
        SetupOddNegativeScale(device, IsOddNegativeScale(node));
        const ZazovoDor::SubShader& subShader = parsed->GetSubShader(record.subShaderIndex);
        // Every valid pass of the sub-shader is drawn on its own and in order, so one object's
        // passes finish before the next record starts.
        for (int j = 0; j < subShader.GetValidPassCount(); ++j)
            batch.RenderSingleWithPass(context, *material, record.shader, subShader.GetPass(j), j, nullptr, record.nodeIndex,
                                       SlotSubset(node, record.materialIndex), false);
    }
}

// ---- depth pass -----------------------------------------------------------------------------------

DepthPass::DepthPass(bool disableDynamicBatching) : m_ShadowProjection(GetRenderLoopSettings().shadowProjection)
{
    // The base constructor has already decided from the settings; the argument can turn batching
    // off but not on.
    m_DynamicBatching = m_DynamicBatching && !disableDynamicBatching;
}

void DepthPass::Prepare(const Camera& camera, const ShaderReplaceData& replaceData)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    const RenderNodeQueue& queue = m_Scene->queue;
    const unsigned count = queue.GetNodeCount();
    for (unsigned i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // Nodes that exist just to cast shadows are not visible to the camera and must not leave
        // depth. The overload taking a list does not make this test and draws what the list names.
        if (node.rendererData.castShadows == kShadowCastingShadowsOnly)
            continue;
        const float z = CameraSpaceZ(m_WorldToCamera, node);
        for (int j = 0; j < node.materialCount; ++j)
            PrepareSubset(i, node, j, z, replaceData);
    }
}

void DepthPass::Prepare(const Camera& camera, const dynamic_array<RenderObjectData>& objects, const ShaderReplaceData& replaceData)
{
    m_WorldToCamera = camera.GetWorldToCameraMatrix();
    const RenderNodeQueue& queue = m_Scene->queue;
    for (const RenderObjectData& object : objects)
    {
        if (object.nodeIndex < 0 || (unsigned)object.nodeIndex >= queue.GetNodeCount())
            continue;
        PrepareSubset((unsigned)object.nodeIndex, queue.GetNode((unsigned)object.nodeIndex), object.materialIndex,
                      object.sortDistance, replaceData);
    }
}

void DepthPass::PrepareSubset(unsigned nodeIndex, const RenderNode& node, int materialIndex, float distance,
                              const ShaderReplaceData& replaceData)
{
    const SharedMaterialData* material = SlotMaterial(node, materialIndex);
    if (material == nullptr || material->shader == nullptr)
        return;
    // The slot's own queue wins; a negative one means that the queue of the material's shader
    // counts. A replacement shader plays no part in this choice.
    int queue = node.materials[materialIndex].customRenderQueue;
    if (queue < 0)
    {
        const ZazovoDor::IntShader* parsed = material->shader->GetShader();
        if (parsed == nullptr)
            return;
        queue = parsed->GetRenderQueue();
    }
    // Objects past the opaque range are left out, so transparent surfaces do not write into the
    // depth texture.
    if (queue > kQueueOpaqueLast)
        return;
    const int subShader = CalculateSubShaderIndexToUse(material->shader, replaceData, *material);
    if (subShader < 0)
        return;
    Shader* shader = replaceData.replacementShader != nullptr ? replaceData.replacementShader : material->shader;
    int passIndex = -1;
    // Looked up here just to drop slots that could not draw. The pass itself is not stored, and
    // FillShaderRenderState finds it again from the shader and sub-shader.
    if (shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
        return;
    RODataDepthPass record;
    record.sortKey = PackDepthOrReplacementSortKey(subShader, node.staticBatchIndex, distance, material->materialInstanceID,
                                                   node.meshID, materialIndex);
    record.nodeIndex = nodeIndex;
    record.subShaderIndex = subShader;
    record.shader = shader;
    record.materialIndex = materialIndex;
    record.lodFade = node.lodFade;
    m_Records.push_back(record);
}

void DepthPass::SortRecords()
{
    JobFence fence;
    ScheduleJobInternal(fence, &SortRecordsJob<RODataDepthPass, ROSorterDepthPass>, &m_Records);
    SyncFence(fence);
}

void DepthPass::PerformRendering(ShaderPassContext& context)
{
    SortRecords();
    const unsigned count = (unsigned)m_Records.size();
    RenderInChunks(*this, count, CalculateChunkCount(count, context), context);
}

// Sub-shader 2 with odd negative scale and a positive fade packs to 2 + 0x10000 + (2 << 17) =
// 0x50002. Adding 1 to the fade's sign maps -1, 0 and 1 to 0, 1 and 2, so two bits hold it without
// a sign.
bool FillShaderRenderState(BasicShaderRenderState& state, const RenderNode& node, const RODataDepthPass& record)
{
    state.material = SlotMaterial(node, record.materialIndex);
    state.shader = record.shader;
    int passIndex = -1;
    state.pass = record.shader != nullptr ? record.shader->GetShadowCasterPassToUse(record.subShaderIndex, passIndex) : nullptr;
    state.passIndex = (int16_t)passIndex;
    const int fadeMode = (int)SignOrZero(record.lodFade);
    state.packed = ((uint32_t)record.subShaderIndex & 0xFFFF) | (IsOddNegativeScale(node) ? 1u << 16 : 0u) |
                   ((uint32_t)(fadeMode + 1) << 17);
    state.reserved = -1;
    return state.material != nullptr && state.pass != nullptr;
}

void DepthPass::RenderChunk(ShaderPassContext& context, unsigned first, unsigned last) const
{
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = m_Scene->queue;
    RenderLoopStats stats;
    BatchRenderer batch(stats, queue, m_DynamicBatching, false);
    LODFadeCache fadeCache(batch);
    device.SetViewMatrix(m_WorldToCamera);
    // With a zero bias, a shadow-caster pass that offsets by this vector writes the depth of the
    // surface itself.
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecLightShadowBias, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetDepthPassShadowKeywords(context.keywordSet, m_ShadowProjection);

    BasicShaderRenderState lastState;
    bool firstRecord = true;
    for (unsigned i = first; i < last; ++i)
    {
        const RODataDepthPass& record = m_Records[i];
        const RenderNode& node = queue.GetNode(record.nodeIndex);
        BasicShaderRenderState state;
        if (!FillShaderRenderState(state, node, record))
            continue;

        const float fade = record.lodFade;
        // Only the value is set for each record. The keyword depends on the fade's sign, which is
        // part of the packed state, so it is switched below together with the state.
        fadeCache.ApplyValueOnly(fade);

        const uint32_t* batchHash = batch.GetPropertyHash();
        // Nodes with different custom properties cannot share a batch even when the material and
        // pass are equal.
        const bool hashDiffers = batchHash[0] != node.customPropertiesHash[0] || batchHash[1] != node.customPropertiesHash[1];
        if (firstRecord || state != lastState || hashDiffers)
        {
            // Pending instances were collected under the previous state, so they must be drawn
            // before keywords, scale handling or the pass change.
            batch.Flush();
            SetupLODFadeKeyword(context, (int)SignOrZero(fade));
            SetupOddNegativeScale(device, IsOddNegativeScale(node));
            batch.ApplyShaderPass(context, *state.material, state.shader, state.pass, state.passIndex, node.batchingFlags,
                                  false, nullptr);
            lastState = state;
            firstRecord = false;
        }
        else if (ShaderDisablesBatching(state.shader, fade))
            batch.Flush();
        // By now the pending batch matches this record's state, or has just been emptied for a
        // shader that forbids batching at this fade.
        batch.Add(record.nodeIndex, SlotSubset(node, record.materialIndex));
    }
    // The last batch has no following state change to push it out.
    batch.Flush();
}

// ---- entry points ---------------------------------------------------------------------------------

namespace
{
Camera* DepthPassCurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}

// Uses the same memory label the entry points allocate with; the destructor then releases the
// scene.
template<class Pass>
void DestroyPass(Pass* pass)
{
    OSTRA_DELETE(pass, kMemTempJobAlloc);
}

ShaderReplaceData MakeReplaceData(Shader* replacement, const std::string& tag)
{
    return ShaderReplaceData(replacement, tag.empty() ? -1 : shadertag::GetShaderTagID(tag));
}
} // namespace

// Does nothing without a current camera or without nodes; both tests come before the allocation,
// so an early return has nothing to free.
void RenderSceneDepthPass(const SharedRendererScene& scene, const ShaderReplaceData& replaceData, bool disableDynamicBatching,
                          ShaderPassContext& context)
{
    Camera* camera = DepthPassCurrentCamera();
    if (scene.queue.GetNodeCount() == 0 || camera == nullptr)
        return;
    DepthPass* pass = OSTRA_NEW(DepthPass, kMemTempJobAlloc)(disableDynamicBatching);
    pass->AcquireRendererScene(scene);
    pass->Prepare(*camera, replaceData);
    pass->PerformRendering(context);
    DestroyPass(pass);
}

void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, const SharedRendererScene& scene,
                          const ShaderReplaceData& replaceData, bool disableDynamicBatching, ShaderPassContext& context)
{
    Camera* camera = DepthPassCurrentCamera();
    if (objects.empty() || camera == nullptr)
        return;
    DepthPass* pass = OSTRA_NEW(DepthPass, kMemTempJobAlloc)(disableDynamicBatching);
    pass->AcquireRendererScene(scene);
    pass->Prepare(*camera, objects, replaceData);
    pass->PerformRendering(context);
    DestroyPass(pass);
}

// An empty scene is not tested for here: it produces no records and runs a single empty chunk.
void RenderSceneShaderReplacement(const SharedRendererScene& scene, Shader* replacement, const std::string& tag,
                                  ShaderPassContext& context)
{
    Camera* camera = DepthPassCurrentCamera();
    if (camera == nullptr || replacement == nullptr)
        return;
    ReplacementPass* pass = OSTRA_NEW(ReplacementPass, kMemTempJobAlloc)();
    pass->AcquireRendererScene(scene);
    pass->Prepare(*camera, MakeReplaceData(replacement, tag));
    pass->PerformRendering(context);
    DestroyPass(pass);
}

void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, const SharedRendererScene& scene,
                                  Shader* replacement, const std::string& tag, ShaderPassContext& context)
{
    RenderSceneShaderReplacement(objects, scene, MakeReplaceData(replacement, tag), context);
}

// The other list overload ends here too, so the checks for an empty list, a missing camera and a
// missing replacement shader are made in one place.
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, const SharedRendererScene& scene,
                                  const ShaderReplaceData& replaceData, ShaderPassContext& context)
{
    Camera* camera = DepthPassCurrentCamera();
    if (objects.empty() || camera == nullptr || replaceData.replacementShader == nullptr)
        return;
    ReplacementPass* pass = OSTRA_NEW(ReplacementPass, kMemTempJobAlloc)();
    pass->AcquireRendererScene(scene);
    pass->Prepare(*camera, objects, replaceData);
    pass->PerformRendering(context);
    DestroyPass(pass);
}
