#include "Runtime/Meshes/Renderers/MeshNodeBatching.h"

#include <cstring>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshBatching.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/Renderers/MeshNodeData.h"
#include "Runtime/Meshes/Renderers/MeshNodeDrawing.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
const size_t kBatchStackBytes = 2016;

// A run visits its nodes out of memory order: the nodes and render data some instances ahead are
// requested early.
const uint32_t kPrefetchDistance = 8;

// Lines of a node at `from` up to and including the one holding `to`.
inline void PrefetchSpan(const void* from, const void* to)
{
    const char* first = static_cast<const char*>(from);
    const char* last = static_cast<const char*>(to);
    for (; first < last; first += 64)
        __builtin_prefetch(first);
    __builtin_prefetch(last);
}

// What one (node, sub-mesh) pair of a run gives the batcher: what the draws read of the node, copied
// while the node's lines are on their way, so that drawing (whose driver calls evict what was
// requested ahead) reads no node at all.
struct MeshPair
{
    Matrix4x4f world;
    const RenderNode* node;
    const MeshRenderingData* data; // null: the pair is not a mesh draw
    const SharedMeshData* mesh;
    const ShaderPropertySheet* customProperties;
    uint32_t subMesh;
    uint32_t staticBatchIndex;
    int32_t transformType;
    bool hasAdditional;
    bool doNotBatch;
    bool plainDraw;       // drawn by the plain mesh draw, with the buffers the run extracted
    bool sharesPrevious;  // data extracts the same buffers as the previous pair's data
};

MeshPair GetPair(const RenderNodeQueue& queue, const BatchInstanceData& instance)
{
    MeshPair pair = {};
    const RenderNode& node = queue.GetNode(instance.nodeIndex);
    pair.node = &node;
    pair.world = node.rendererData.transformInfo.worldMatrix;
    pair.staticBatchIndex = node.staticBatchIndex;
    pair.transformType = node.rendererData.transformInfo.transformType;
    pair.customProperties = node.rendererData.customProperties;
    pair.plainDraw = node.renderCallback == &DrawUtil::DrawMeshRawFromNodeQueue;
    const uint32_t kind = node.rendererData.rendererType & 0x3Fu;
    // Mesh renderers and the one-frame mesh draws carry render data; other kinds give nothing.
    if (kind != kRendererTypeMesh && kind <= kLastComponentRendererType)
        return pair;
    pair.data = static_cast<const MeshRenderingData*>(node.rendererSpecificData);
    if (pair.data == nullptr)
        return pair;
    pair.mesh = pair.data->sharedMeshData;
    pair.hasAdditional = kind == kRendererTypeMesh && pair.data->additionalSharedMeshData != nullptr;
    pair.doNotBatch = (pair.transformType & kOddNegativeScaleTransform) != 0;
    if (pair.mesh != nullptr && !pair.mesh->m_SubMeshes.empty())
    {
        const uint32_t last = (uint32_t)pair.mesh->m_SubMeshes.size() - 1;
        pair.subMesh = (uint32_t)instance.subsetIndex > last ? last : (uint32_t)instance.subsetIndex;
    }
    return pair;
}

bool Extract(const MeshPair& pair, uint32_t channels, MeshBuffers& buffers)
{
    return pair.mesh != nullptr && !pair.mesh->m_SubMeshes.empty() && pair.data->ExtractMeshBuffers(channels, buffers, false, false);
}

uint32_t StripExtra(const SubMesh& s, uint32_t extra)
{
    return s.topology == kPrimitiveTriangleStrip ? extra : 0u;
}

void DrawSingle(const RenderNodeQueue& queue, const BatchInstanceData& instance, const ChannelAssigns& channels)
{
    const RenderNode& node = queue.GetNode(instance.nodeIndex);
    if (node.renderCallback == nullptr)
        return;
    SetupObjectMatrix(node.rendererData.transformInfo.worldMatrix, node.rendererData.transformInfo.transformType);
    node.renderCallback(queue, instance.nodeIndex, channels, instance.subsetIndex);
}

// A node drawn by the plain mesh draw uses the buffers the run already extracted for it (the same
// draw as DrawUtil::DrawMeshRawWithBuffers, from the pair's copies); any other draw callback
// extracts for itself.
void DrawSingleExtracted(GfxDevice& device, const RenderNodeQueue& queue, const BatchInstanceData& instance, const MeshPair& pair,
                         const MeshBuffers& buffers, const ChannelAssigns& channels, bool tessellated)
{
    if (!pair.plainDraw)
    {
        DrawSingle(queue, instance, channels);
        return;
    }
    device.SetWorldMatrixAndType(pair.world, (TransformType)pair.transformType);
    DrawBuffersRange range;
    MeshRenderingData::SubMeshDrawRange(pair.mesh->m_SubMeshes[pair.subMesh], tessellated, range);
    if (pair.customProperties != nullptr)
        device.SetShaderPropertiesShared(*pair.customProperties);
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl, channels);
}

void DrawStaticBatch(const MeshPair* pairs, uint32_t count, const MeshBuffers& buffers, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(pairs[0].world, kNoScaleTransform);
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const size_t bytes = sizeof(DrawBuffersRange) * count;
    alignas(16) uint8_t stack[kBatchStackBytes];
    DrawBuffersRange* ranges = bytes <= kBatchStackBytes
                                   ? reinterpret_cast<DrawBuffersRange*>(stack)
                                   : static_cast<DrawBuffersRange*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    for (uint32_t i = 0; i < count; ++i)
        MeshRenderingData::SubMeshDrawRange(pairs[i].mesh->m_SubMeshes[pairs[i].subMesh], tessellated, ranges[i]);
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, ranges, (int)count, buffers.vertexDecl,
                       channels);
    if (bytes > kBatchStackBytes)
        OSTRA_FREE(kMemTempAlloc, ranges);
}

// Fills the pair records a burst at a time just ahead of the drawing walk, so that a draw reads
// records written a few draws before (still in the cache) rather than at the start of a long run.
class PairGatherer
{
public:
    PairGatherer(const RenderNodeQueue& queue, const RenderMultipleData& data, MeshPair* pairs)
        : m_Queue(queue), m_Instances(data.instances), m_Count(data.count), m_Pairs(pairs), m_Gathered(0)
    {
    }

    // Makes pairs[0..index] valid; index < count.
    void Through(uint32_t index)
    {
        if (index >= m_Gathered)
            Burst(index + 1);
    }
    // Keeps at least kGatherLow records ready beyond `index`.
    void Ahead(uint32_t index)
    {
        if (m_Gathered < m_Count && index + kGatherLow >= m_Gathered)
            Burst(index + 1);
    }

private:
    static const uint32_t kGatherBurst = 64;
    static const uint32_t kGatherLow = 16;

    void Burst(uint32_t atLeast)
    {
        uint32_t end = m_Gathered + kGatherBurst > atLeast ? m_Gathered + kGatherBurst : atLeast;
        if (end > m_Count)
            end = m_Count;
        for (uint32_t i = m_Gathered; i < end; ++i)
        {
            if (i + kPrefetchDistance < m_Count)
            {
                // GetPair reads the node's world matrix, then from its transform type to its draw callback.
                const RenderNode& ahead = m_Queue.GetNode(m_Instances[i + kPrefetchDistance].nodeIndex);
                PrefetchSpan(&ahead.rendererData.transformInfo.worldMatrix, &ahead.rendererData.transformInfo.worldMatrix.m_Data[15]);
                PrefetchSpan(&ahead.rendererData.transformInfo.transformType, &ahead.renderCallback);
            }
            // The render data of a node whose lines were requested earlier.
            if (i + kPrefetchDistance / 2 < m_Count)
                __builtin_prefetch(m_Queue.GetNode(m_Instances[i + kPrefetchDistance / 2].nodeIndex).rendererSpecificData);
            MeshPair& pair = m_Pairs[i];
            pair = GetPair(m_Queue, m_Instances[i]);
            pair.sharesPrevious = i > 0 && pair.data != nullptr && m_Pairs[i - 1].data != nullptr &&
                                  pair.data->SharesBuffersWith(*m_Pairs[i - 1].data);
        }
        m_Gathered = end;
    }

    const RenderNodeQueue& m_Queue;
    const BatchInstanceData* m_Instances;
    uint32_t m_Count;
    MeshPair* m_Pairs;
    uint32_t m_Gathered;
};

// Draws at most this many single draws in one device call.
const uint32_t kSingleDrawGroup = 32;

// Whether `next` is drawn exactly as `first` (a plain draw that did not start a batch) but for its world
// matrix: the same buffers and sub-mesh, no property block, no static batch, the same winding.
bool DrawsLike(const MeshPair& next, const MeshPair& first)
{
    return next.plainDraw && next.data != nullptr && next.sharesPrevious && next.mesh == first.mesh && next.subMesh == first.subMesh &&
           next.customProperties == nullptr && next.staticBatchIndex == 0 && next.hasAdditional == first.hasAdditional &&
           ((next.transformType ^ first.transformType) & kOddNegativeScaleTransform) == 0;
}

DynamicBatchCandidate Candidate(const MeshPair& pair)
{
    DynamicBatchCandidate c;
    c.data = pair.mesh;
    c.subMesh = pair.subMesh;
    c.doNotBatch = pair.doNotBatch;
    c.inStaticBatch = pair.staticBatchIndex != 0;
    c.hasAdditionalStreams = pair.hasAdditional;
    return c;
}
} // namespace

void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleData& data, const ChannelAssigns& channels)
{
    if (data.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    if (const ShaderPropertySheet* properties = queue.GetNode(data.instances[0].nodeIndex).rendererData.customProperties)
        device.SetShaderPropertiesShared(*properties);
    const uint32_t sourceMask = channels.GetSourceMap();
    const uint32_t widened = WidenDynamicBatchChannels(sourceMask);

    // One pair record per instance, on the stack for small runs.
    const size_t pairBytes = sizeof(MeshPair) * data.count;
    alignas(16) uint8_t stack[kBatchStackBytes];
    MeshPair* pairs = pairBytes <= kBatchStackBytes ? reinterpret_cast<MeshPair*>(stack)
                                                    : static_cast<MeshPair*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, pairBytes, 16));
    PairGatherer gather(queue, data, pairs);
    dynamic_array<DynamicBatchItem> items(kMemTempAlloc);
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);

    // Consecutive nodes of one mesh extract the same buffers for these channels: the last extraction is kept.
    MeshBuffers buffers;
    const MeshRenderingData* extracted = nullptr;
    // The pair the kept extraction was last checked for: when it is the previous one, the gathering
    // walk's comparison stands for the check (the compared fields are equal or not, transitively).
    uint32_t checkedPair = ~0u;
    bool extractedOk = false;
    uint32_t p = 0;
    while (p < data.count)
    {
        gather.Ahead(p);
        const MeshPair& first = pairs[p];
        if (first.data == nullptr)
        {
            ++p;
            continue;
        }
        const bool sameAsChecked = extracted != nullptr && checkedPair + 1 == p && first.sharesPrevious;
        if (!sameAsChecked && (extracted == nullptr || !first.data->SharesBuffersWith(*extracted)))
        {
            extractedOk = Extract(first, sourceMask, buffers);
            extracted = first.data;
        }
        checkedPair = p;
        if (!extractedOk)
        {
            ++p;
            continue;
        }
        const SubMesh& firstSub = first.mesh->m_SubMeshes[first.subMesh];
        const uint32_t n = firstSub.indexCount + StripExtra(firstSub, 1);

        if (first.staticBatchIndex != 0)
        {
            uint32_t total = n;
            uint32_t q = p + 1;
            for (; q < data.count; ++q)
            {
                gather.Through(q);
                const MeshPair& next = pairs[q];
                if (next.data == nullptr || next.mesh == nullptr || next.mesh->m_SubMeshes.empty() ||
                    next.staticBatchIndex != first.staticBatchIndex)
                    break;
                const SubMesh& s = next.mesh->m_SubMeshes[next.subMesh];
                MeshBuffers nextBuffers;
                if (s.topology != firstSub.topology || !Extract(next, sourceMask, nextBuffers) ||
                    nextBuffers.vertexStreams[0].buffer != buffers.vertexStreams[0].buffer ||
                    (next.mesh->m_VertexData.GetChannelMask() & sourceMask) != (first.mesh->m_VertexData.GetChannelMask() & sourceMask))
                    break;
                const uint32_t added = total + s.indexCount + StripExtra(s, 3);
                if (added > (uint32_t)GfxDevice::GetMaxStaticBatchIndices())
                    break;
                total = added;
            }
            DrawStaticBatch(pairs + p, q - p, buffers, channels);
            p = q;
            extracted = nullptr; // a batch draw may touch the device's buffers: extract afresh
            continue;
        }

        DynamicBatchRun run;
        const bool runStarted = firstSub.topology != kPrimitiveLineStrip && n < kDynamicBatchMaxRunIndices &&
                                run.Start(Candidate(first), widened, data.dynamicBatching);
        if (runStarted)
        {
            uint32_t q = p + 1;
            for (; q < data.count; ++q)
            {
                gather.Through(q);
                const MeshPair& next = pairs[q];
                if (next.data == nullptr)
                    break;
                // Render data sharing the first pair's buffers extracts exactly as the first did.
                MeshBuffers nextBuffers;
                if (!next.data->SharesBuffersWith(*first.data) && !Extract(next, sourceMask, nextBuffers))
                    break;
                if (!run.TryAdd(Candidate(next)))
                    break;
            }
            if (run.GetVertexTotal() == 0 || run.GetIndexTotal() == 0)
            {
                p += run.GetCount();
                continue;
            }
            if (run.GetCount() >= 2)
            {
                items.resize_uninitialized(run.GetCount());
                for (uint32_t k = 0; k < run.GetCount(); ++k)
                {
                    const MeshPair& member = pairs[p + k];
                    items[k].data = const_cast<SharedMeshData*>(member.mesh);
                    items[k].subMesh = member.subMesh;
                    items[k].matrix = member.world;
                    items[k].inverseTransposeNormals = (member.transformType & kNonUniformScaleTransform) != 0;
                }
                DrawDynamicBatch(device, channels, widened, items.data(), run.GetCount(), run.GetVertexTotal(), run.GetIndexTotal());
                p += run.GetCount();
                extracted = nullptr;
                continue;
            }
        }
        // Plain draws of this sub-mesh of the same buffers that follow (most of a run on one mesh) would
        // each fail to start a batch as this one did: they go to the device together, a few at a time
        // so that their records stay in the cache.
        uint32_t q = p + 1;
        if (!runStarted && first.plainDraw && first.customProperties == nullptr)
        {
            const uint32_t end = data.count - p > kSingleDrawGroup ? p + kSingleDrawGroup : data.count;
            for (; q < end; ++q)
            {
                gather.Through(q);
                if (!DrawsLike(pairs[q], first))
                    break;
            }
        }
        if (q - p >= 2)
        {
            DrawBuffersRange range;
            MeshRenderingData::SubMeshDrawRange(firstSub, tessellated, range);
            device.DrawBuffersPerWorldMatrix(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, range, &first.world,
                                             sizeof(MeshPair), (int)(q - p), (TransformType)first.transformType, buffers.vertexDecl,
                                             channels);
            checkedPair = q - 1;
            p = q;
            continue;
        }
        DrawSingleExtracted(device, queue, data.instances[p], first, buffers, channels, tessellated);
        ++p;
    }
    if (pairBytes > kBatchStackBytes)
        OSTRA_FREE(kMemTempAlloc, pairs);
}
