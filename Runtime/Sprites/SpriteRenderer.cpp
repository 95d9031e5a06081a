#include "Runtime/Sprites/SpriteRenderer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Math/MatrixKernels.h"
#if OSTRA_MATRIX_NEON
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/SpriteBatchPlan.h"
#include "Runtime/Sprites/SpriteRendererAnimationBinding.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

std::atomic<int> SpriteRenderer::s_RecordBytesBeforeBase(0);
std::atomic<int> SpriteRenderer::s_RecordBytesFromBase(0);

namespace
{
// Position, colour and first texture coordinate; then with a normal, a tangent, or both.
DefaultMeshVertexFormat s_SpriteFormat(13);
DefaultMeshVertexFormat s_SpriteFormatNormal(15);
DefaultMeshVertexFormat s_SpriteFormatTangent(141);
DefaultMeshVertexFormat s_SpriteFormatNormalTangent(143);

const uint32_t kNormalBit = 1u << kShaderChannelNormal;
const uint32_t kTangentBit = 1u << kShaderChannelTangent;

struct SpriteFormat
{
    MeshVertexFormat* format;
    uint32_t channelMask;
    uint32_t stride;
};

SpriteFormat PickFormat(const ChannelAssigns& channels)
{
    const uint32_t wanted = channels.GetSourceMap();
    const int index = ((wanted & kNormalBit) != 0 ? 1 : 0) + ((wanted & kTangentBit) != 0 ? 2 : 0);
    static DefaultMeshVertexFormat* const formats[4] = {&s_SpriteFormat, &s_SpriteFormatNormal, &s_SpriteFormatTangent,
                                                         &s_SpriteFormatNormalTangent};
    // TransformSprite writes a tangent only beside a normal: a tangent alone takes the full layout.
    const int used = index == 2 ? 3 : index;
    static const uint32_t strides[4] = {24, 36, 52, 52};
    SpriteFormat result = {formats[used]->GetVertexFormat(), formats[used]->GetChannelMask(), strides[used]};
    return result;
}

ZazovoDor::FastPropertyName MainTexName()
{
    static const ZazovoDor::KeptPropertyName name("_MainTex");
    return name;
}
ZazovoDor::FastPropertyName MainTexTexelSizeName()
{
    static const ZazovoDor::KeptPropertyName name("_MainTex_TexelSize");
    return name;
}
ZazovoDor::FastPropertyName AlphaTexName()
{
    static const ZazovoDor::KeptPropertyName name("_AlphaTex");
    return name;
}
const char* const kExternalAlphaKeyword = "ETC1_EXTERNAL_ALPHA";

Matrix4x4f FlipMatrix(bool flipX, bool flipY)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (flipX)
        m.Get(0, 0) = -1.0f;
    if (flipY)
        m.Get(1, 1) = -1.0f;
    return m;
}

// One node's mesh into a chunk of its own, drawn with the device's current object matrix.
void DrawSpriteNode(const SpriteRenderingData& data, const Matrix4x4f& matrix, const ShaderPropertySheet* properties,
                    const ChannelAssigns& channels)
{
    const SharedSpriteRenderData* mesh = data.sharedData;
    if (mesh == nullptr || mesh->vertices.empty() || mesh->indices.empty())
        return;
    const SpriteFormat format = PickFormat(channels);
    if (format.format == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const uint32_t vertexCount = (uint32_t)mesh->vertices.size();
    const uint32_t indexCount = (uint32_t)mesh->indices.size();
    if (!vbo.GetChunk(format.stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    uint8_t* vertices = static_cast<uint8_t*>(chunk.vbPtr);
    uint16_t* indices = static_cast<uint16_t*>(chunk.ibPtr);
    TransformSprite(vertices, indices, format.channelMask, &matrix, mesh->vertices.data(), vertexCount, mesh->indices.data(),
                    indexCount, GetDeviceColor(data.color), 0);
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (properties != nullptr)
        device.SetShaderPropertiesShared(*properties);
    vbo.DrawChunk(chunk, channels, format.channelMask, format.format->GetVertexDeclaration(device, channels.GetSourceMap()));
}

// What one geometry job transforms; the device fills the write positions before it runs. The job
// holds a reference on each mesh block: a threaded device runs it after the nodes are cleaned up,
// when a script may already have changed or destroyed the sprite.
struct SpriteRendererGeometryJob
{
    GeometryJobData output;
    const SharedSpriteRenderData* meshes[SpriteRenderer::kSpritesPerJob];
    ColorRGBAf colors[SpriteRenderer::kSpritesPerJob];
    Matrix4x4f matrices[SpriteRenderer::kSpritesPerJob];
    uint32_t channelMask; // the batch's vertex format, the same for every sprite
    uint32_t firstVertex;
    uint32_t spriteCount;
};

const SpriteRenderingData* NodeData(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    return static_cast<const SpriteRenderingData*>(queue.GetNode(nodeIndex).rendererSpecificData);
}

uint32_t NodeVertexCount(const SpriteRenderingData* data)
{
    if (data == nullptr || data->sharedData == nullptr || data->sharedData->indices.empty())
        return 0;
    return (uint32_t)data->sharedData->vertices.size();
}

Matrix4x4f NodeMatrix(const RenderNode& node, const SpriteRenderingData& data)
{
    Matrix4x4f matrix = node.rendererData.transformInfo.worldMatrix;
    if (data.flipX || data.flipY)
        matrix.Scale(Vector3f(data.flipX ? -1.0f : 1.0f, data.flipY ? -1.0f : 1.0f, 1.0f));
    return matrix;
}

// What Scale((flipX ? -1 : 1, flipY ? -1 : 1, 1)) makes of a copy of the matrix, with the same products
// (z times 1 too: the factors come from a table, so none of them is left out), without the call.
void CopyFlipped(const Matrix4x4f& in, bool flipX, bool flipY, Matrix4x4f& out)
{
    static const float kScales[4][3] = {{1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, 1.0f}};
    const float* scale = kScales[(flipX ? 1 : 0) | (flipY ? 2 : 0)];
    // A node's matrix into a job's: never the same storage.
    const float* __restrict from = in.GetPtr();
    float* __restrict to = out.GetPtr();
    const float x = scale[0], y = scale[1], z = scale[2];
    for (int r = 0; r < 4; ++r)
    {
        to[r] = from[r] * x;
        to[4 + r] = from[4 + r] * y;
        to[8 + r] = from[8 + r] * z;
        to[12 + r] = from[12 + r];
    }
}

Sprite* CachedSpriteOf(BaseRenderer* base)
{
    if (base == nullptr || base->GetRendererType() != kRendererTypeSprite)
        return nullptr;
    return static_cast<SpriteRenderer*>(static_cast<Renderer*>(base))->GetCachedSprite();
}

// The visible renderers' records are far apart and cold by extraction: a sprite's own lines are asked
// for this many sprites ahead, the sheet and material list it points to at the nearer distance.
const uint32_t kRecordLookAhead = 8;
const uint32_t kPointeeLookAhead = 4;

SpriteRenderer* SpriteAtIndex(RenderNodeQueuePrepareThreadContext& context, uint32_t index)
{
    if (index >= (uint32_t)context.visibleList.size)
        return nullptr;
    BaseRenderer* base = GetRendererAtIndex(context, index);
    if (base == nullptr || base->GetRendererType() != kRendererTypeSprite)
        return nullptr;
    return static_cast<SpriteRenderer*>(static_cast<Renderer*>(base));
}

inline void PrefetchSpriteRecord(RenderNodeQueuePrepareThreadContext& context, uint32_t index, bool previousMatrix)
{
    if (index >= (uint32_t)context.visibleList.size)
        return;
    if (BaseRenderer* base = GetRendererAtIndex(context, index))
        SpriteRenderer::PrefetchRecordForNode(base, previousMatrix);
}

inline void PrefetchSpritePointees(RenderNodeQueuePrepareThreadContext& context, uint32_t index)
{
    if (SpriteRenderer* renderer = SpriteAtIndex(context, index))
        renderer->PrefetchPointeesForNode();
}

// The look-ahead's first window, before the first renderer is read.
void PrefetchFirstSprites(RenderNodeQueuePrepareThreadContext& context, bool previousMatrix)
{
    const uint32_t end = (uint32_t)context.visibleList.size;
    for (uint32_t ahead = context.currentIndex; ahead < end && ahead < context.currentIndex + kRecordLookAhead; ++ahead)
        PrefetchSpriteRecord(context, ahead, previousMatrix);
    for (uint32_t ahead = context.currentIndex; ahead < end && ahead < context.currentIndex + kPointeeLookAhead; ++ahead)
        PrefetchSpritePointees(context, ahead);
}

// The job's walk looks each visible renderer up once, when its record is first asked for, and keeps
// it for the nearer look-ahead and for the node: the positions in the look-ahead window map to slots
// of a ring (the list does not change while a job walks it).
class SpriteLookAheadWindow
{
public:
    SpriteLookAheadWindow(RenderNodeQueuePrepareThreadContext& context, bool previousMatrix)
        : m_Context(context), m_End((uint32_t)context.visibleList.size), m_PreviousMatrix(previousMatrix)
    {
        const uint32_t first = context.currentIndex;
        for (uint32_t ahead = first; ahead < first + kRecordLookAhead; ++ahead)
            Look(ahead);
        for (uint32_t ahead = first; ahead < first + kPointeeLookAhead; ++ahead)
            PrefetchPointees(ahead);
    }
    // Called once a position, before the renderer at index is read.
    BaseRenderer* Advance(uint32_t index)
    {
        BaseRenderer* const base = m_Renderers[index % kRecordLookAhead];
        Look(index + kRecordLookAhead);
        PrefetchPointees(index + kPointeeLookAhead);
        return base;
    }

private:
    void Look(uint32_t index)
    {
        BaseRenderer* base = nullptr;
        if (index < m_End)
        {
            base = GetRendererAtIndex(m_Context, index);
            if (base != nullptr)
                SpriteRenderer::PrefetchRecordForNode(base, m_PreviousMatrix);
        }
        m_Renderers[index % kRecordLookAhead] = base;
    }
    void PrefetchPointees(uint32_t index)
    {
        if (index >= m_End)
            return;
        BaseRenderer* base = m_Renderers[index % kRecordLookAhead];
        if (base != nullptr && base->GetRendererType() == kRendererTypeSprite)
            static_cast<SpriteRenderer*>(static_cast<Renderer*>(base))->PrefetchPointeesForNode();
    }

    RenderNodeQueuePrepareThreadContext& m_Context;
    const uint32_t m_End;
    const bool m_PreviousMatrix;
    BaseRenderer* m_Renderers[kRecordLookAhead];
};

// The output node is written whole, and its lines are cold: they are asked for, to be written, this
// many nodes ahead (the addresses only: prefetching never faults). Left out, now that the sheet's
// references are taken a run at a time, it measured no different.
const uint32_t kOutputNodeLookAhead = 4;

inline void PrefetchOutputNode(RenderNodeQueuePrepareThreadContext& context, uint32_t index)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(context.outputNodes) + (uintptr_t)index * sizeof(RenderNode);
    for (uintptr_t line = first & ~(uintptr_t)63; line < first + sizeof(RenderNode); line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

// The main thread's preparation: materials through their references, which may load or build them.
void PrepareSpriteRenderersOnMainThread(RenderNodeQueuePrepareThreadContext& context)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    const bool shadowCastersOnly = (shared.flags & kExtractShadowCastersOnly) != 0;
    const uint32_t end = (uint32_t)context.visibleList.size;
    // FlattenCommonData copies the previous matrix too.
    PrefetchFirstSprites(context, true);
    while (context.currentIndex < end)
    {
        PrefetchSpriteRecord(context, context.currentIndex + kRecordLookAhead, true);
        PrefetchSpritePointees(context, context.currentIndex + kPointeeLookAhead);
        BaseRenderer* base = GetRendererAtIndex(context, context.currentIndex);
        if (base == nullptr || base->GetRendererType() != kRendererTypeSprite)
            break;
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(static_cast<Renderer*>(base));
        Sprite* sprite = CachedSpriteOf(base);
        if (sprite == nullptr || (shadowCastersOnly && base->GetRendererData().castShadows == kShadowCastingOff))
        {
            ++context.currentIndex;
            continue;
        }
        const SceneNode& sceneNode = context.cullData.nodes[context.visibleList.indices[context.currentIndex]];
        RenderNode& node = context.outputNodes[context.outputIndex];
        const TransformInfo& info = renderer->GetRendererData().transformInfo;
        // The scene node keeps the layer culling used, so the game object is not visited per sprite.
        if (!BaseRenderer::FlattenCommonData(*renderer, info, LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode),
                                             sceneNode.layer, node, context.allocator))
        {
            // The pages ran out: the node is not written and holds nothing.
            ++context.currentIndex;
            continue;
        }
        BaseRenderer::ClearProbes(node);
        if (!BaseRenderer::FlattenSharedMaterialData<false>(*renderer, context.allocator, node) ||
            !renderer->FillSpriteNode(node, context.allocator))
        {
            BaseRenderer::ReleaseFlattenedReferences(node);
            ++context.currentIndex;
            continue;
        }
        ++context.outputIndex;
        ++context.currentIndex;
    }
}

// What the nodes of one job callback share: neighbouring sprite renderers mostly draw the same sprite
// with the same material, so the material's look-up and the references on the mesh and material
// records are made once per run of equal ones (the references in one step, at the run's end). The
// sprites and materials hold their records meanwhile.
struct SpriteJobRun
{
    RenderNodeReferenceBatch meshReferences;
    RenderNodeReferenceBatch sheetReferences;
    RenderNodeMaterialRun materials;
};


void PrepareSpriteRenderersInJob(RenderNodeQueuePrepareThreadContext& context)
{
    RenderNodeQueuePrepareContext& shared = *context.context;
    const bool shadowCastersOnly = (shared.flags & kExtractShadowCastersOnly) != 0;
    const bool previousMatrix = (shared.flags & kExtractPreviousMatrices) != 0;
    const uint32_t end = (uint32_t)context.visibleList.size;
    SpriteLookAheadWindow window(context, previousMatrix);
    SpriteJobRun run;
    while (context.currentIndex < end)
    {
        BaseRenderer* base = window.Advance(context.currentIndex);
        PrefetchOutputNode(context, context.outputIndex + kOutputNodeLookAhead);
        if (base == nullptr || base->GetRendererType() != kRendererTypeSprite)
            break;
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(static_cast<Renderer*>(base));
        Sprite* sprite = renderer->GetCachedSprite();
        if (sprite == nullptr || (shadowCastersOnly && base->GetRendererData().castShadows == kShadowCastingOff))
        {
            ++context.currentIndex;
            continue;
        }
        if (sprite->GetRenderDataForPlayMode().IsUVCalculationPending() || renderer->IsTransformDirty() || renderer->IsBoundsDirty())
        {
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        const SceneNode& sceneNode = context.cullData.nodes[context.visibleList.indices[context.currentIndex]];
        RenderNode& node = context.outputNodes[context.outputIndex];
        const float lodFade = sceneNode.lodIndexMask != 0 ? LODGroupManager::CalculateLODFade(shared.lodDataArrays, sceneNode) : 0.0f;
        // The scene node keeps the layer culling used, so the game object is not visited per sprite.
        // Renderers of one sprite mostly share its sheet: its references are taken a run at a time, one
        // locked step where each node took one (the renderers hold the sheets meanwhile). The previous
        // matrix is copied only for a frame that draws motion vectors, as for mesh renderers.
        if (!BaseRenderer::FlattenCommonDataWithoutSheetReference(*renderer, sceneNode.layer, lodFade, node, context.allocator,
                                                                  previousMatrix))
        {
            // The pages ran out: the main thread redoes the node (the node holds nothing).
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        BaseRenderer::ClearProbes(node);
        RenderNodeBlock<SpriteRenderingData> block = {nullptr, nullptr, nullptr};
        if (!AllocateRenderNodeBlock(context.allocator, renderer->GetMaterialArray().size(), block) ||
            !FlattenRunMaterialsFromJob(renderer->GetMaterialArray(), renderer->GetSubsetIndices(), block.materials,
                                        block.subsetIndices, node, run.materials))
        {
            // The pages ran out or its materials need the main thread: the main thread redoes the node.
            node.materialCount = 0;
            node.rendererData.customProperties = nullptr; // no reference was taken for it
            BaseRenderer::ReleaseFlattenedReferences(node);
            QueuePrepareNodeToMainThread(context);
            ++context.currentIndex;
            continue;
        }
        if (const ShaderPropertySheet* sheet = node.rendererData.customProperties)
            run.sheetReferences.Count(sheet);
        renderer->FillSpriteNode(node, *block.data, run.meshReferences);
        ++context.outputIndex;
        ++context.currentIndex;
    }
}

} // namespace

ColorRGBA32 GetDeviceColor(const ColorRGBAf& color)
{
    const ColorRGBAf c = GetCachedActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(color) : color;
    return ColorRGBA32(c);
}

void SpriteRenderer_PrepareRenderNodesMainThread(RenderNodeQueuePrepareThreadContext& context)
{
    PrepareSpriteRenderersOnMainThread(context);
}

void SpriteRenderer_PrepareRenderNodes(RenderNodeQueuePrepareThreadContext& context)
{
    PrepareSpriteRenderersInJob(context);
}

void SpriteRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const SpriteRenderingData* data = static_cast<const SpriteRenderingData*>(node.rendererSpecificData);
    if (data == nullptr)
        return;
    // The batch renderer has set the object matrix from the node: the vertices stay local.
    DrawSpriteNode(*data, FlipMatrix(data->flipX, data->flipY), node.rendererData.customProperties, channels);
}

const uint32_t kNodeLookAhead = 8;

namespace
{
// What a batch works in: kept from batch to batch (a frame draws a few), so that a frame allocates none
// of it; given back at the class's clean-up. A batch started while another holds them (another thread,
// or a draw from inside one) works in arrays of its own.
struct SpriteBatchScratch
{
    dynamic_array<uint32_t> vertexCounts;
    dynamic_array<const SpriteRenderingData*> nodeData;
    dynamic_array<SpriteBatchChunk> chunks;
    dynamic_array<GeometryJobInstruction> instructions;

    explicit SpriteBatchScratch(MemLabelIdentifier label) : vertexCounts(label), nodeData(label), chunks(label), instructions(label) {}
};

std::atomic<SpriteBatchScratch*> s_KeptBatchScratch(nullptr);

// Takes the kept arrays, or null when another batch holds them or none are kept yet.
SpriteBatchScratch* TakeKeptBatchScratch()
{
    return s_KeptBatchScratch.exchange(nullptr, std::memory_order_acquire);
}

// Keeps the arrays for the next batch; if another batch kept its own meanwhile, these go.
void KeepBatchScratch(SpriteBatchScratch* scratch)
{
    SpriteBatchScratch* expected = nullptr;
    if (!s_KeptBatchScratch.compare_exchange_strong(expected, scratch, std::memory_order_release, std::memory_order_relaxed))
        OSTRA_DELETE(scratch, kMemSprites);
}

void FreeKeptBatchScratch()
{
    if (SpriteBatchScratch* scratch = TakeKeptBatchScratch())
        OSTRA_DELETE(scratch, kMemSprites);
}
} // namespace

void SpriteRenderer_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& batch, const ChannelAssigns& channels)
{
    if (batch.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const SpriteFormat format = PickFormat(channels);
    if (format.format == nullptr)
        return;
    VertexDeclaration* declaration = format.format->GetVertexDeclaration(device, channels.GetSourceMap());
    const ShaderPropertySheet* properties = queue.GetNode(batch.instances[0].nodeIndex).rendererData.customProperties;

    SpriteBatchScratch* scratch = TakeKeptBatchScratch();
    if (scratch == nullptr)
        scratch = OSTRA_NEW(SpriteBatchScratch, kMemSprites)(kMemSprites);
    dynamic_array<uint32_t>& vertexCounts = scratch->vertexCounts;
    dynamic_array<const SpriteRenderingData*>& nodeData = scratch->nodeData;
    dynamic_array<SpriteBatchChunk>& chunks = scratch->chunks;
    dynamic_array<GeometryJobInstruction>& instructions = scratch->instructions;

    // The batch comes in the sort's order, scattered over the node array: each node's lines are asked for
    // a few sprites ahead, its data pointer kept for the jobs' pass.
    vertexCounts.resize_uninitialized(batch.count);
    nodeData.resize_uninitialized(batch.count);
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        if (i + kNodeLookAhead < batch.count)
            __builtin_prefetch(&queue.GetNode(batch.instances[i + kNodeLookAhead].nodeIndex).rendererSpecificData);
        nodeData[i] = NodeData(queue, batch.instances[i].nodeIndex);
        vertexCounts[i] = NodeVertexCount(nodeData[i]);
    }
    PlanSpriteBatch(vertexCounts.data(), batch.count, chunks);

    Matrix4x4f identity;
    identity.SetIdentity();
    instructions.resize_uninitialized(SpriteRenderer::kJobsPerChunk);
    for (size_t c = 0; c < chunks.size(); ++c)
    {
        const SpriteBatchChunk& chunk = chunks[c];
        if (chunk.single)
        {
            // Too many vertices for a shared chunk: drawn on its own under its own matrix.
            const RenderNode& node = queue.GetNode(batch.instances[chunk.firstNode].nodeIndex);
            const SpriteRenderingData& data = *NodeData(queue, batch.instances[chunk.firstNode].nodeIndex);
            device.SetWorldMatrix(NodeMatrix(node, data));
            DrawSpriteNode(data, identity, properties, channels);
            continue;
        }
        device.SetWorldMatrix(identity);
        const UniqueSmallID fence = device.GetGeometryJobFenceGenerator().CreateID();
        unsigned jobCount = 0;
        uint32_t chunkVertices = 0;
        uint32_t chunkIndices = 0;
        SpriteRendererGeometryJob* job = nullptr;
        GeometryJobInstruction* in = nullptr;
        // The jobs' mesh references, taken a run of equal sprites at a time (the node holds its own
        // until clean-up, so the record lives until the flush before the jobs are scheduled).
        RenderNodeReferenceBatch references;
        for (uint32_t i = chunk.firstNode; i < chunk.endNode; ++i)
        {
            if (i + kNodeLookAhead < chunk.endNode)
            {
                const Matrix4x4f& ahead = queue.GetNode(batch.instances[i + kNodeLookAhead].nodeIndex).rendererData.transformInfo.worldMatrix;
                __builtin_prefetch(ahead.GetPtr());
                __builtin_prefetch(ahead.GetPtr() + 15);
                __builtin_prefetch(nodeData[i + kNodeLookAhead]);
            }
            if (vertexCounts[i] == 0)
                continue;
            const RenderNode& node = queue.GetNode(batch.instances[i].nodeIndex);
            const SpriteRenderingData& data = *nodeData[i];
            if (job == nullptr)
            {
                job = static_cast<SpriteRendererGeometryJob*>(
                    OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SpriteRendererGeometryJob), alignof(SpriteRendererGeometryJob)));
                std::memset(&job->output, 0, sizeof(job->output));
                job->firstVertex = chunkVertices;
                job->channelMask = format.channelMask;
                job->spriteCount = 0;
                in = &instructions[jobCount++];
                *in = GeometryJobInstruction();
                in->fence = fence;
                in->data = &job->output;
                in->vertexStride = format.stride;
            }
            const uint32_t s = job->spriteCount++;
            references.Count(data.sharedData);
            job->meshes[s] = data.sharedData;
            job->colors[s] = data.color;
            // Straight into the job and flipped on the way: a copy through a local matrix after Scale's
            // scalar stores stalled its vector reloads.
            Matrix4x4f& matrix = job->matrices[s];
            const Matrix4x4f& world = node.rendererData.transformInfo.worldMatrix;
            if (data.flipX || data.flipY)
                CopyFlipped(world, data.flipX, data.flipY, matrix);
            else
                matrix = world;
            const uint32_t indexCount = (uint32_t)data.sharedData->indices.size();
            in->vertexCount += vertexCounts[i];
            in->indexCount += indexCount;
            chunkVertices += vertexCounts[i];
            chunkIndices += indexCount;
            if (job->spriteCount == chunk.jobSprites[jobCount - 1])
                job = nullptr;
        }
        references.Flush();
        if (jobCount == 0)
        {
            device.PutGeometryJobFence(fence);
            continue;
        }
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(&SpriteRenderer::RenderGeometryJob, instructions.data(), jobCount,
                                                      kPrimitiveTriangles, &handle);
        device.PutGeometryJobFence(fence);
        if (properties != nullptr)
            device.SetShaderPropertiesShared(*properties);
        DynamicVBO::DrawParams params = {format.stride, 0, chunkVertices, 0, chunkIndices};
        device.GetDynamicVBO().DrawChunk(handle, channels, format.channelMask, declaration, &params, 1);
    }
    KeepBatchScratch(scratch);
}

void SpriteRenderer_Cleanup(RenderNodeQueue& queue, unsigned nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    SpriteRenderingData* data = static_cast<SpriteRenderingData*>(node.rendererSpecificData);
    if (data != nullptr && data->sharedData != nullptr)
    {
        data->sharedData->Release(kMemGeometry);
        data->sharedData = nullptr;
    }
}

void SpriteRenderer_CleanupRun(RenderNodeQueue& queue, unsigned firstNode, unsigned count)
{
    // Neighbouring nodes mostly draw one sprite: its mesh references go back in one atomic step a run.
    RenderNodeReleaseBatch meshes(kMemGeometry);
    for (unsigned i = firstNode; i < firstNode + count; ++i)
    {
        SpriteRenderingData* data = static_cast<SpriteRenderingData*>(queue.GetNode(i).rendererSpecificData);
        if (data != nullptr && data->sharedData != nullptr)
        {
            meshes.Count(data->sharedData);
            data->sharedData = nullptr;
        }
    }
}

namespace
{
// ColorRGBA32(c) as its four bytes in memory order, the channels quantised side by side: the same
// clamp (NaN and everything not above 0 to 0, 1 and above to 255), scale and half-up rounding.
inline uint32_t QuantiseColourWord(const ColorRGBAf& c)
{
#if OSTRA_MATRIX_NEON
    float32x4_t v = vld1q_f32(&c.r);
    v = vreinterpretq_f32_u32(vandq_u32(vcgtq_f32(v, vdupq_n_f32(0.0f)), vreinterpretq_u32_f32(v)));
    v = vminq_f32(v, vdupq_n_f32(1.0f));
    const uint32x4_t q = vcvtq_u32_f32(vaddq_f32(vmulq_n_f32(v, 255.0f), vdupq_n_f32(0.5f)));
    const uint16x4_t h = vmovn_u32(q);
    return vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(h, h))), 0);
#elif defined(__SSE2__)
    __m128 v = _mm_loadu_ps(&c.r);
    v = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), v);
    v = _mm_min_ps(v, _mm_set1_ps(1.0f));
    __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    q = _mm_packs_epi32(q, q);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(q, q));
#else
    const ColorRGBA32 bytes(c);
    uint32_t word;
    std::memcpy(&word, &bytes, sizeof(word));
    return word;
#endif
}
} // namespace

void WriteSpriteBatchGeometry(uint8_t* vertices, uint16_t* indices, uint32_t firstVertex, uint32_t channelMask,
                              const SharedSpriteRenderData* const* meshes, const ColorRGBAf* colours, const Matrix4x4f* matrices,
                              uint32_t count)
{
    // GetDeviceColor for every tint; the colour space is asked once a call.
    const bool linear = GetCachedActiveColorSpace() == kLinearColorSpace;
    // The kernel takes the whole list in one loop; its entries are gathered a job's worth at a time.
    SpriteTransformInput list[SpriteRenderer::kSpritesPerJob];
    const bool normal = (channelMask & kNormalBit) != 0;
    const bool tangent = normal && (channelMask & kTangentBit) != 0;
    const uint32_t stride = tangent ? 52 : (normal ? 36 : 24);
    for (uint32_t first = 0; first < count; first += SpriteRenderer::kSpritesPerJob)
    {
        const uint32_t n = std::min<uint32_t>(count - first, SpriteRenderer::kSpritesPerJob);
        uint32_t listVertices = 0, listIndices = 0;
        for (uint32_t s = 0; s < n; ++s)
        {
            const SharedSpriteRenderData& mesh = *meshes[first + s];
            SpriteTransformInput& in = list[s];
            in.vertices = mesh.vertices.data();
            in.indices = mesh.indices.data();
            in.matrix = &matrices[first + s];
            in.vertexCount = (uint32_t)mesh.vertices.size();
            in.indexCount = (uint32_t)mesh.indices.size();
            in.colour = QuantiseColourWord(linear ? GammaToLinearSpace(colours[first + s]) : colours[first + s]);
            listVertices += in.vertexCount;
            listIndices += in.indexCount;
        }
        TransformSpriteListNEON(vertices, indices, list, n, firstVertex, normal, tangent);
        vertices += (size_t)listVertices * stride;
        indices += listIndices;
        firstVertex += listVertices;
    }
}

void SpriteRenderer::RenderGeometryJob(GeometryJobData* output)
{
    SpriteRendererGeometryJob* job = reinterpret_cast<SpriteRendererGeometryJob*>(output);
    if (output->vertexData != nullptr && output->indexData != nullptr)
        WriteSpriteBatchGeometry(static_cast<uint8_t*>(output->vertexData), static_cast<uint16_t*>(output->indexData),
                                 job->firstVertex, job->channelMask, job->meshes, job->colors, job->matrices, job->spriteCount);
    {
        RenderNodeReleaseBatch references(kMemGeometry);
        for (uint32_t s = 0; s < job->spriteCount; ++s)
            references.Count(job->meshes[s]);
    }
    free_alloc_internal(job, kMemTempJobAlloc);
}

SpriteRenderer::SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeSprite, label, mode), m_Color(1, 1, 1, 1), m_FlipX(false), m_FlipY(false), m_CachedSprite(nullptr)
{
    m_SpriteUserNode.user = this;
    // Every sprite renderer has the same layout; the extraction lookahead needs it before the type.
    const char* base = reinterpret_cast<const char*>(static_cast<const BaseRenderer*>(this));
    s_RecordBytesBeforeBase.store((int)(base - reinterpret_cast<const char*>(static_cast<const Object*>(this))),
                                  std::memory_order_relaxed);
    s_RecordBytesFromBase.store((int)(reinterpret_cast<const char*>(&m_CachedSprite + 1) - base), std::memory_order_relaxed);
    SetCastShadows(kShadowCastingOff);
    SetReceiveShadows(false);
    SetLightProbeUsage((LightProbeUsage)0);
    SetReflectionProbeUsage(0);
}

SpriteRenderer::~SpriteRenderer()
{
}

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
}

void SpriteRenderer::SmartReset()
{
    Super::SmartReset();
    SetMaterialCount(1);
    MaterialRef material;
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        material = settings->GetBuiltinMaterial(kBuiltinMaterialSpritesDefault);
    SetMaterial(PPtr<Material>(material.GetInstanceID()), 0);
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BoundsChanged();
    SetupProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::MainThreadCleanup()
{
    Sprite::RemoveUser(m_SpriteUserNode);
    m_CachedSprite = nullptr;
    Super::MainThreadCleanup();
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    SetupProperties();
    UpdateCachedSprite();
}

void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    BoundsChanged();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    BoundsChanged();
}

void SpriteRenderer::UpdateCachedSprite()
{
    Sprite* sprite = m_Sprite;
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    m_TransformDirty = true;
    BoundsChanged();
    Sprite::RemoveUser(m_SpriteUserNode);
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteUserNode);
}

void SpriteRenderer::OnDeleteSprite()
{
    m_CachedSprite = nullptr;
    Sprite::RemoveUser(m_SpriteUserNode);
}

AABB SpriteRenderer::GetSpriteBounds() const
{
    if (Sprite* sprite = m_Sprite)
        return sprite->GetBounds(Vector2f(0, 0), m_FlipX, m_FlipY);
    return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SpriteRenderer::UpdateLocalAABB()
{
    m_RendererData.transformInfo.localAABB = GetSpriteBounds();
}

void SpriteRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    if (m_TransformDirty)
    {
        Matrix4x4f matrix;
        TransformType type = kNoScaleTransform;
        if (Transform* transform = GetTransformPtr())
        {
            type = transform->GetTransformType();
            matrix = transform->GetLocalToWorldMatrix();
        }
        else
            matrix.SetIdentity();
        // Sprites count as scaled non-uniformly and never as mirrored by their transform.
        info.transformType = (TransformType)(((uint32_t)type & ~(uint32_t)(kUniformScaleTransform | kOddNegativeScaleTransform)) |
                                             (uint32_t)kNonUniformScaleTransform);
        info.worldMatrix = matrix;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABBSlow(info.localAABB, info.worldMatrix, info.worldAABB);
}

SharedSpriteRenderData* SpriteRenderer::GetGeometry() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    SharedSpriteRenderData* data = m_CachedSprite->GetRenderDataForPlayMode().AcquireSharedData();
    if (data->vertices.empty() || data->indices.empty())
    {
        data->Release(kMemGeometry);
        return nullptr;
    }
    return data;
}

namespace
{
// What SetupProperties writes: a function of the sprite's textures alone.
SpriteRendererSheet SheetValuesOf(const SpriteRenderData& renderData)
{
    SpriteRendererSheet values;
    if (Texture2D* texture = renderData.texture)
    {
        values.mainTextureID = texture->GetUnscaledTextureID().m_ID;
        values.texelSize[0] = texture->GetTexelSizeX();
        values.texelSize[1] = texture->GetTexelSizeY();
        values.texelSize[2] = (float)texture->GetDataWidth();
        values.texelSize[3] = (float)texture->GetDataHeight();
    }
    if (!renderData.alphaTexture.IsNull())
    {
        values.hasAlphaTexture = true;
        Texture2D* alpha = renderData.alphaTexture;
        values.alphaTextureID = alpha != nullptr ? alpha->GetUnscaledTextureID().m_ID : 0;
    }
    return values;
}

void WriteSheetValues(ShaderPropertySheet& sheet, const SpriteRendererSheet& values)
{
    sheet.ReservePropertyCount(3);
    sheet.SetTextureWithNoAuxiliaryProperties(MainTexName(), TextureID(values.mainTextureID), kTexDim2D);
    sheet.SetVector(MainTexTexelSizeName(), Vector4f(values.texelSize[0], values.texelSize[1], values.texelSize[2], values.texelSize[3]));
    if (values.hasAlphaTexture)
        sheet.SetTextureWithNoAuxiliaryProperties(AlphaTexName(), TextureID(values.alphaTextureID), kTexDim2D);
}

bool SameSheetValues(const SpriteRendererSheet& a, const SpriteRendererSheet& b)
{
    // Bitwise, so that a NaN texel size compares equal to itself.
    return a.mainTextureID == b.mainTextureID && std::memcmp(a.texelSize, b.texelSize, sizeof(a.texelSize)) == 0 &&
           a.hasAlphaTexture == b.hasAlphaTexture && a.alphaTextureID == b.alphaTextureID;
}

// The sprite's shared sheet, built again when its textures' values changed since it was made (the
// renderers that took the old one keep it, as they kept their own sheets' values before).
ShaderPropertySheet& SharedSheetOf(Sprite& sprite, const SpriteRendererSheet& values)
{
    SpriteRendererSheet& held = sprite.GetRendererSheet();
    if (held.sheet != nullptr && SameSheetValues(held, values))
        return *held.sheet;
    ShaderPropertySheet* sheet = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    WriteSheetValues(*sheet, values);
    sheet->ComputeHash();
    if (held.sheet != nullptr)
        held.sheet->Release(kMemShader);
    held = values;
    held.sheet = sheet;
    return *sheet;
}

// True when the sheet holds the very properties, in the same order and form, that the shared sheet
// holds: writing the sprite's values over it would leave it equal to the shared sheet.
bool HoldsOnlySpriteProperties(const ShaderPropertySheet& sheet, const ShaderPropertySheet& shared)
{
    for (int type = 0; type < ShaderPropertySheet::kShaderPropTypeCount; ++type)
        if (sheet.GetTypeEnd((ShaderPropertySheet::PropertyType)type) != shared.GetTypeEnd((ShaderPropertySheet::PropertyType)type))
            return false;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        if (sheet.GetPropertyName(i) != shared.GetPropertyName(i) || sheet.GetPropertyDescriptor(i) != shared.GetPropertyDescriptor(i))
            return false;
    // A texture's links to its auxiliary vectors and its declared form are not overwritten by the sprite's values.
    for (int i = shared.GetTypeBegin(ShaderPropertySheet::kShaderPropTexture); i < shared.GetTypeEnd(ShaderPropertySheet::kShaderPropTexture); ++i)
    {
        const ShaderPropertySheet::TextureProperty& a = sheet.GetTexture(sheet.GetPropertyOffset(i));
        const ShaderPropertySheet::TextureProperty& b = shared.GetTexture(shared.GetPropertyOffset(i));
        if (a.scaleOffsetIndex != b.scaleOffsetIndex || a.texelSizeIndex != b.texelSizeIndex || a.hdrDecodeIndex != b.hdrDecodeIndex ||
            a.texEnv.m_PropDim != b.texEnv.m_PropDim || a.texEnv.m_DefaultTextureName != b.texEnv.m_DefaultTextureName)
            return false;
    }
    return true;
}
} // namespace

void SpriteRenderer::SetupProperties(ShaderPropertySheet& sheet, const SpriteRenderData& renderData)
{
    WriteSheetValues(sheet, SheetValuesOf(renderData));
}

void SpriteRenderer::SetupProperties()
{
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    const SpriteRenderData& renderData = sprite->GetRenderDataForPlayMode();
    const SpriteRendererSheet values = SheetValuesOf(renderData);
    // Renderers of one sprite mostly hold nothing but its values: they share the sprite's sheet
    // (copied on the first write of a property of their own), so that extraction reads one sheet for
    // all of them. A sheet with properties of its own gets the values written into it.
    ShaderPropertySheet& shared = SharedSheetOf(*sprite, values);
    ShaderPropertySheet*& own = m_RendererData.customProperties;
    if (own == nullptr || (own != &shared && HoldsOnlySpriteProperties(*own, shared)))
    {
        shared.AddRef();
        if (own != nullptr)
            own->Release(kMemShader);
        own = &shared;
    }
    else if (own != &shared)
    {
        ShaderPropertySheet* sheet = GetCustomPropertiesRememberToUpdateHash();
        WriteSheetValues(*sheet, values);
        sheet->ComputeHash();
    }
    // The keyword is the shared material's: every renderer with that material sees it.
    const bool externalAlpha = (Texture2D*)renderData.alphaTexture != nullptr;
    for (size_t i = 0; i < m_Materials.size(); ++i)
        if (Material* material = m_Materials[i])
        {
            if (externalAlpha)
                material->EnableKeyword(kExternalAlphaKeyword);
            else
                material->DisableKeyword(kExternalAlphaKeyword);
        }
}

void SpriteRenderer::PrefetchRecordForNode(const BaseRenderer* base, bool previousMatrix)
{
    // Raw addresses around the base: prefetching never faults, so a renderer of another type ahead costs
    // only the lines asked for. The object's first line holds the instance ID the node copies; after it
    // only the lines from where the node copy starts (the lightmap scales, and the previous matrix for a
    // frame without motion vectors, are not read).
    const char* at = reinterpret_cast<const char*>(base);
    __builtin_prefetch(at - s_RecordBytesBeforeBase.load(std::memory_order_relaxed));
    const char* first = static_cast<const char*>(base->GetNodeCopyStart(previousMatrix));
    const char* last = at + s_RecordBytesFromBase.load(std::memory_order_relaxed);
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
    __builtin_prefetch(last - 1);
}

void SpriteRenderer::PrefetchPointeesForNode() const
{
    if (const ShaderPropertySheet* sheet = m_RendererData.customProperties)
        sheet->PrefetchForNodeReference();
    __builtin_prefetch(m_Materials.data());
}

bool SpriteRenderer::FillSpriteNode(RenderNode& node, PerThreadPageAllocator& allocator)
{
    SpriteRenderingData* data =
        static_cast<SpriteRenderingData*>(allocator.AllocateAligned(sizeof(SpriteRenderingData), alignof(SpriteRenderingData)));
    if (data == nullptr)
        return false;
    data->sharedData = GetGeometry();
    FillSpriteNodeFields(node, *data);
    return true;
}

void SpriteRenderer::FillSpriteNode(RenderNode& node, SpriteRenderingData& data, RenderNodeReferenceBatch& meshReferences) const
{
    // The sprite holds its mesh block until the batch takes the node's reference at the run's end.
    SharedSpriteRenderData* mesh =
        m_CachedSprite != nullptr ? m_CachedSprite->GetRenderDataForPlayMode().GetSharedDataToReference() : nullptr;
    if (mesh != nullptr && (mesh->vertices.empty() || mesh->indices.empty()))
        mesh = nullptr;
    if (mesh != nullptr)
        meshReferences.Count(mesh);
    data.sharedData = mesh;
    FillSpriteNodeFields(node, data);
}

void SpriteRenderer::FillSpriteNodeFields(RenderNode& node, SpriteRenderingData& data) const
{
    data.flipX = m_FlipX;
    data.flipY = m_FlipY;
    data.color = m_Color;
    node.rendererSpecificData = &data;
    node.renderCallback = &SpriteRenderer_Render;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = &SpriteRenderer_RenderMultiple;
    node.cleanupCallback = &SpriteRenderer_Cleanup;
    node.batchingFlags = kBatchingFlagMultiNode;
}

int SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    if (m_Materials.size() > 1)
    {
        DebugStringToFile(Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset "
                                 "the SpriteRenderer's material list.",
                                 GetName()),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return -1;
    }
    if (m_CachedSprite == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    if (!FillSpriteNode(node, *source.allocator))
    {
        BaseRenderer::ReleaseFlattenedReferences(node);
        return -1;
    }
    return index;
}

namespace
{
Object* RectGetSprite(Ostra::Component& renderer)
{
    return static_cast<SpriteRenderer&>(renderer).GetCachedSprite();
}
Rectf RectGetSpriteRect(Object& sprite)
{
    return static_cast<Sprite&>(sprite).GetRect();
}
float RectGetPixelsToUnits(Object& sprite)
{
    return static_cast<Sprite&>(sprite).GetPixelsToUnits();
}
AABB RectGetSpriteBounds(Object& sprite, const Vector2f& offset, bool flipX, bool flipY)
{
    return static_cast<Sprite&>(sprite).GetBounds(offset, flipX, flipY);
}
UI::RectTransformSpriteFunctions MakeRectTransformFunctions()
{
    UI::RectTransformSpriteFunctions functions = {&RectGetSprite, &RectGetSpriteRect, &RectGetPixelsToUnits, &RectGetSpriteBounds};
    return functions;
}
} // namespace

const UI::RectTransformSpriteFunctions* GetSpriteRectTransformFunctions()
{
    static const UI::RectTransformSpriteFunctions functions = MakeRectTransformFunctions();
    return &functions;
}

void SpriteRenderer::InitializeClass()
{
    InitializeSpriteRendererAnimationBindingInterface();
    RegisterPrepareRenderNodesCallback(kRendererTypeSprite, &SpriteRenderer_PrepareRenderNodesMainThread,
                                       &SpriteRenderer_PrepareRenderNodes, nullptr, nullptr);
    RegisterRenderNodeCleanupRunCallback(&SpriteRenderer_Cleanup, &SpriteRenderer_CleanupRun);
    Texture::SetReloadListener(&Sprite::ReloadAll);
}

void SpriteRenderer::CleanupClass()
{
    RegisterPrepareRenderNodesCallback(kRendererTypeSprite, nullptr, nullptr, nullptr, nullptr);
    RegisterRenderNodeCleanupRunCallback(&SpriteRenderer_Cleanup, nullptr);
    Texture::SetReloadListener(nullptr);
    FreeKeptBatchScratch();
    CleanupSpriteRendererAnimationBindingInterface();
}

void RegisterClass_SpriteRenderer()
{
    RegisterInitializeClassCallback(SpriteRenderer::GetClassIDStatic(), &SpriteRenderer::RegisterClass,
                                    &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
}
