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

inline void PrefetchBytes(const void* start, size_t size)
{
    const char* bytes = static_cast<const char*>(start);
    for (size_t offset = 0; offset < size; offset += 64)
        __builtin_prefetch(bytes + offset);
}

// What one (node, sub-mesh) pair of a run gives the batcher.
struct MeshPair
{
    const RenderNode* node;
    const MeshRenderingData* data; // null: the pair is not a mesh draw
    const SharedMeshData* mesh;
    uint32_t subMesh;
    bool hasAdditional;
    bool doNotBatch;
};

MeshPair GetPair(const RenderNodeQueue& queue, const BatchInstanceData& instance)
{
    MeshPair pair = {};
    pair.node = &queue.GetNode(instance.nodeIndex);
    const uint32_t kind = pair.node->rendererData.rendererType & 0x3Fu;
    // Mesh renderers and the one-frame mesh draws carry render data; other kinds give nothing.
    if (kind != kRendererTypeMesh && kind <= kLastComponentRendererType)
        return pair;
    pair.data = static_cast<const MeshRenderingData*>(pair.node->rendererSpecificData);
    if (pair.data == nullptr)
        return pair;
    pair.mesh = pair.data->sharedMeshData;
    pair.hasAdditional = kind == kRendererTypeMesh && pair.data->additionalSharedMeshData != nullptr;
    pair.doNotBatch = (pair.node->rendererData.transformInfo.transformType & kOddNegativeScaleTransform) != 0;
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

// A node drawn by the plain mesh draw uses the buffers the run already extracted for it; any other
// draw callback extracts for itself.
void DrawSingleExtracted(const RenderNodeQueue& queue, const BatchInstanceData& instance, const MeshBuffers& buffers,
                         const ChannelAssigns& channels, bool tessellated)
{
    const RenderNode& node = queue.GetNode(instance.nodeIndex);
    if (node.renderCallback != &DrawUtil::DrawMeshRawFromNodeQueue)
    {
        DrawSingle(queue, instance, channels);
        return;
    }
    SetupObjectMatrix(node.rendererData.transformInfo.worldMatrix, node.rendererData.transformInfo.transformType);
    DrawUtil::DrawMeshRawWithBuffers(node, buffers, channels, instance.subsetIndex, tessellated);
}

void DrawStaticBatch(const MeshPair* pairs, uint32_t count, const MeshBuffers& buffers, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(pairs[0].node->rendererData.transformInfo.worldMatrix, kNoScaleTransform);
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const size_t bytes = sizeof(DrawBuffersRange) * count;
    alignas(16) uint8_t stack[kBatchStackBytes];
    DrawBuffersRange* ranges = bytes <= kBatchStackBytes
                                   ? reinterpret_cast<DrawBuffersRange*>(stack)
                                   : static_cast<DrawBuffersRange*>(OSTRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    for (uint32_t i = 0; i < count; ++i)
    {
        const SubMesh& s = pairs[i].mesh->m_SubMeshes[pairs[i].subMesh];
        DrawBuffersRange& r = ranges[i];
        memset(&r, 0, sizeof(r));
        r.topology = s.topology;
        r.firstIndexByte = s.firstByte;
        r.indexCount = s.indexCount;
        r.firstVertex = s.firstVertex;
        r.vertexCount = s.vertexCount;
        if ((tessellated && s.topology == kPrimitiveTriangleStrip) || (!tessellated && s.topology == kPrimitiveQuads))
        {
            r.topology = kPrimitiveTriangles;
            r.firstIndexByte = s.convertedFirstByte;
            r.indexCount = s.convertedIndexCount;
        }
    }
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, ranges, (int)count, buffers.vertexDecl,
                       channels);
    if (bytes > kBatchStackBytes)
        OSTRA_FREE(kMemTempAlloc, ranges);
}

DynamicBatchCandidate Candidate(const MeshPair& pair)
{
    DynamicBatchCandidate c;
    c.data = pair.mesh;
    c.subMesh = pair.subMesh;
    c.doNotBatch = pair.doNotBatch;
    c.inStaticBatch = pair.node->staticBatchIndex != 0;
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
    for (uint32_t i = 0; i < data.count; ++i)
    {
        if (i + kPrefetchDistance < data.count)
            PrefetchBytes(&queue.GetNode(data.instances[i + kPrefetchDistance].nodeIndex), sizeof(RenderNode));
        // The render data of a node whose lines were requested earlier.
        if (i + kPrefetchDistance / 2 < data.count)
            __builtin_prefetch(queue.GetNode(data.instances[i + kPrefetchDistance / 2].nodeIndex).rendererSpecificData);
        pairs[i] = GetPair(queue, data.instances[i]);
    }
    dynamic_array<DynamicBatchItem> items(kMemTempAlloc);
    const bool tessellated = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);

    // Consecutive nodes of one mesh extract the same buffers for these channels: the last extraction is kept.
    MeshBuffers buffers;
    const MeshRenderingData* extracted = nullptr;
    bool extractedOk = false;
    uint32_t p = 0;
    while (p < data.count)
    {
        if (p + kPrefetchDistance < data.count)
        {
            if (pairs[p + kPrefetchDistance].data != nullptr)
                __builtin_prefetch(pairs[p + kPrefetchDistance].data);
            PrefetchBytes(pairs[p + kPrefetchDistance].node, sizeof(RenderNode));
        }
        const MeshPair& first = pairs[p];
        if (first.data == nullptr)
        {
            ++p;
            continue;
        }
        if (extracted == nullptr || !first.data->SharesBuffersWith(*extracted))
        {
            extractedOk = Extract(first, sourceMask, buffers);
            extracted = first.data;
        }
        if (!extractedOk)
        {
            ++p;
            continue;
        }
        const SubMesh& firstSub = first.mesh->m_SubMeshes[first.subMesh];
        const uint32_t n = firstSub.indexCount + StripExtra(firstSub, 1);

        if (first.node->staticBatchIndex != 0)
        {
            uint32_t total = n;
            uint32_t q = p + 1;
            for (; q < data.count; ++q)
            {
                const MeshPair& next = pairs[q];
                if (next.data == nullptr || next.mesh == nullptr || next.mesh->m_SubMeshes.empty() ||
                    next.node->staticBatchIndex != first.node->staticBatchIndex)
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
        if (firstSub.topology != kPrimitiveLineStrip && n < kDynamicBatchMaxRunIndices &&
            run.Start(Candidate(first), widened, data.dynamicBatching))
        {
            uint32_t q = p + 1;
            for (; q < data.count; ++q)
            {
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
                    items[k].matrix = member.node->rendererData.transformInfo.worldMatrix;
                    items[k].inverseTransposeNormals =
                        (member.node->rendererData.transformInfo.transformType & kNonUniformScaleTransform) != 0;
                }
                DrawDynamicBatch(device, channels, widened, items.data(), run.GetCount(), run.GetVertexTotal(), run.GetIndexTotal());
                p += run.GetCount();
                extracted = nullptr;
                continue;
            }
        }
        DrawSingleExtracted(queue, data.instances[p], buffers, channels, tessellated);
        ++p;
    }
    if (pairBytes > kBatchStackBytes)
        OSTRA_FREE(kMemTempAlloc, pairs);
}
