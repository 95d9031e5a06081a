/*
 * Carries line and trail geometry from the jobs that write it to the draw calls that use it. A
 * culling pass makes one LineJobBatch for its camera, asks IsBuilt about each renderer, adds a job
 * for those out of date and then calls Schedule once, which puts them all in one chunk. The
 * LineGeometryCache of each renderer holds the result: Add writes its range and camera state,
 * Schedule its chunk. AddLineRenderNode copies the cache into the node's own data, and the node
 * callbacks draw that range once the chunk is found valid.
 */
#include "Runtime/Sprites/Lines/LineGeometry.h"

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"

namespace
{
// Position, colour and first texture coordinate: the 24-byte line vertex. A registered format, so
// the runtime's clean-up releases its vertex declarations.
DefaultMeshVertexFormat s_LineVertexFormat(13);

// What a line or trail node draws: the chunk range recorded at the last build.
struct LineNodeData
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexOffset;
    Matrix4x4f viewMatrix;
    Matrix4x4f worldToClipMatrix;
    uint32_t cullingMask;
    uint32_t vertexCount;
};

// Compares bit patterns, not values: 0.0 and -0.0 count as different, which costs no more than a
// rebuild.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

// Needs a node that passed IsDrawable, as the data pointer is dereferenced here. The result points
// at the chunk handle inside that data and must not outlive it.
DrawUtil::LineOrTrailNode MakeDrawNode(const RenderNode& node)
{
    const LineNodeData* data = static_cast<const LineNodeData*>(node.rendererSpecificData);
    DrawUtil::LineOrTrailNode draw = {&data->chunk, data->vertexOffset, data->vertexCount, node.rendererData.customProperties};
    return draw;
}

bool IsDrawable(const RenderNode& node)
{
    const LineNodeData* data = static_cast<const LineNodeData*>(node.rendererSpecificData);
    // A chunk of an earlier frame is gone: its range would read another frame's vertices.
    return data != nullptr && GetGfxDevice().GetDynamicVBO().IsHandleValid(data->chunk);
}

void LineNode_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    if (!IsDrawable(node))
        return;
    const DrawUtil::LineOrTrailNode draw = MakeDrawNode(node);
    DrawUtil::DrawLineOrTrail(&draw, channels, s_LineVertexFormat.GetVertexFormat());
}

void LineNode_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& batch, const ChannelAssigns& channels)
{
    // One draw per run of nodes in the same chunk: a node cached for an identical camera earlier in
    // the frame may live in another chunk than the rest.
    dynamic_array<DrawUtil::LineOrTrailNode> draws(kMemTempAlloc);
    // Filled only after draws has its last element, so no later growth can move the nodes these
    // pointers name.
    dynamic_array<const DrawUtil::LineOrTrailNode*> pointers(kMemTempAlloc);
    draws.reserve(batch.count);
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const RenderNode& node = queue.GetNode(batch.instances[i].nodeIndex);
        if (IsDrawable(node))
            draws.push_back(MakeDrawNode(node));
    }
    // Only neighbours are joined, which keeps the batch's order: nodes in chunks 5, 5, 7, 5 with
    // equal custom properties give three draw calls.
    size_t first = 0;
    while (first < draws.size())
    {
        size_t end = first + 1;
        while (end < draws.size() && draws[end].chunk->id == draws[first].chunk->id &&
               draws[end].customProperties == draws[first].customProperties)
            ++end;
        pointers.clear();
        for (size_t i = first; i < end; ++i)
            pointers.push_back(&draws[i]);
        DrawUtil::DrawLineOrTrailMultiple(pointers.data(), (unsigned)pointers.size(), channels,
                                          s_LineVertexFormat.GetVertexFormat());
        first = end;
    }
}
} // namespace

LineJobBatch::LineJobBatch(const Camera* camera, const Matrix4x4f& viewMatrix)
    : m_ViewMatrix(viewMatrix), m_CullingMask(0), m_RunningOffset(0), m_Instructions(kMemTempAlloc), m_Targets(kMemTempAlloc),
      m_Scheduled(false)
{
    // A view matrix that can't be inverted gets the identity as its inverse, so the jobs still
    // read defined values.
    if (!InvertMatrix4x4_Full(viewMatrix.GetPtr(), m_InverseViewMatrix.GetPtr()))
        m_InverseViewMatrix.SetIdentity();
    if (camera != nullptr)
    {
        m_WorldToClip = camera->GetWorldToClipMatrix();
        m_CullingMask = camera->GetCullingMask();
    }
    else
        m_WorldToClip.SetIdentity();
    // One fence covers the whole batch. It exists even if no job follows, so it is given back
    // either by Schedule or, when that had nothing to do or never ran, by the destructor.
    m_Fence = GetGfxDevice().GetGeometryJobFenceGenerator().CreateID();
}

LineJobBatch::~LineJobBatch()
{
    if (!m_Scheduled)
        GetGfxDevice().PutGeometryJobFence(m_Fence);
}

// Equal camera state alone is not enough: a camera that stands still matches the cache of the
// frame before, whose chunk is no longer valid.
bool LineJobBatch::IsBuilt(const LineGeometryCache& cache) const
{
    return GetGfxDevice().GetDynamicVBO().IsHandleValid(cache.chunk) && cache.cullingMask == m_CullingMask &&
           SameMatrix(cache.viewMatrix, m_ViewMatrix) && SameMatrix(cache.worldToClipMatrix, m_WorldToClip);
}

// Leaves destination and bounds alone. They are known only when the job runs, and the job must set
// both before it calls Build3DLine.
void LineJobBatch::CopyParameters(const LineParameters& source, bool useColorTable, LineParameters& out) const
{
    for (int c = 0; c < 5; ++c)
        out.colorTable[c] = source.colorTable[c];
    out.startColor = source.startColor;
    out.endColor = source.endColor;
    out.viewMatrix = m_ViewMatrix;
    out.inverseViewMatrix = m_InverseViewMatrix;
    out.startWidth = source.startWidth;
    out.endWidth = source.endWidth;
    out.useColorTable = useColorTable;
}

// Offsets count bytes and follow the order of the calls: with a 24-byte stride a 3-point line
// writes 6 vertices, 144 bytes, so the next job's range starts at 144. The cache is kept by
// address until Schedule, so its renderer must stay alive that long.
void LineJobBatch::Add(GeometryJobData* job, uint32_t vertexCount, LineGeometryCache& cache)
{
    GeometryJobInstruction instruction = GeometryJobInstruction();
    instruction.fence = m_Fence;
    instruction.data = job;
    instruction.vertexStride = DrawUtil::kLineVertexStride;
    instruction.vertexCount = vertexCount;
    instruction.indexCount = 0;
    m_Instructions.push_back(instruction);
    cache.vertexOffset = m_RunningOffset;
    cache.vertexCount = vertexCount;
    cache.viewMatrix = m_ViewMatrix;
    cache.worldToClipMatrix = m_WorldToClip;
    cache.cullingMask = m_CullingMask;
    m_RunningOffset += vertexCount * DrawUtil::kLineVertexStride;
    m_Targets.push_back(&cache);
}

// Every recorded job runs through this one function, so a batch must hold jobs of a single type.
void LineJobBatch::Schedule(GeometryJobFunc* function)
{
    if (m_Instructions.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunkHandle handle;
    device.ScheduleDynamicVBOGeometryJobsInternal(function, m_Instructions.data(), (unsigned)m_Instructions.size(),
                                                  kPrimitiveTriangleStrip, &handle);
    // Until here the caches kept their previous handle beside the new range and camera state; from
    // now on the three belong together.
    for (LineGeometryCache* target : m_Targets)
        target->chunk = handle;
    device.PutGeometryJobFence(m_Fence);
    m_Scheduled = true;
}

void* AllocateLineJob(size_t bytes)
{
    return OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
}

// Takes only memory from AllocateLineJob, since both name the same allocator label.
void FreeLineJob(void* job)
{
    free_alloc_internal(job, kMemTempJobAlloc);
}

int AddLineRenderNode(const LineGeometryCache& cache, RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // Allocated before the queue is touched, so a failure leaves no half-filled node in it.
    LineNodeData* data =
        static_cast<LineNodeData*>(source.allocator->AllocateAligned(sizeof(LineNodeData), alignof(LineNodeData)));
    if (data == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    // Copied, not referenced: the next camera with a different state overwrites the cache, while
    // this node must go on drawing the range built for its own camera.
    data->chunk = cache.chunk;
    data->vertexOffset = cache.vertexOffset;
    data->viewMatrix = cache.viewMatrix;
    data->worldToClipMatrix = cache.worldToClipMatrix;
    data->cullingMask = cache.cullingMask;
    data->vertexCount = cache.vertexCount;
    node.rendererSpecificData = data;
    node.renderCallback = &LineNode_Render;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = &LineNode_RenderMultiple;
    node.cleanupCallback = nullptr;
    node.batchingFlags = kBatchingFlagMultiNode;
    return index;
}
