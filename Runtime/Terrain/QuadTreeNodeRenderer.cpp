/*
 * Queues and draws one terrain patch. Setup ties the renderer to a terrain and a quad-tree node
 * and enters it in the terrain's user list; OnAssetDeleted undoes both. AddAsRenderNode refreshes
 * the patch's buffers and copies what the draw needs into the queue's page memory. The Render and
 * Cleanup callbacks then work from that copy and the queue, without the renderer object, and
 * Cleanup returns the references taken while queuing.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
MemoryPool* gQuadTreeNodeRendererPool = nullptr;

enum { kQuadTreeNodeRendererPoolChunk = 3200 };

// What a queued node keeps of its patch: its own buffer references.
struct QuadTreeNodeDrawData
{
    MeshVertexFormat* vertexFormat;
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t stride;
    uint32_t indexCount;
};

void InitializeQuadTreeNodeRendererPool(void*)
{
    QuadTreeNodeRenderer::StaticInitialize();
}

void CleanupQuadTreeNodeRendererPool(void*)
{
    QuadTreeNodeRenderer::StaticDestroy();
}

RegisterRuntimeInitializeAndCleanup gQuadTreeNodeRendererPoolRegistration(&InitializeQuadTreeNodeRendererPool,
                                                                          &CleanupQuadTreeNodeRendererPool);
} // namespace

void QuadTreeNodeRenderer::StaticInitialize()
{
    // The start-up hook and operator new both come here, so the pool is made once by whichever
    // runs first.
    if (gQuadTreeNodeRendererPool == nullptr)
        gQuadTreeNodeRendererPool = OSTRA_NEW(MemoryPool, kMemRenderer)(
            true, "QuadTreeNodeRenderer", (int)sizeof(QuadTreeNodeRenderer), kQuadTreeNodeRendererPoolChunk, kMemRenderer);
}

void QuadTreeNodeRenderer::StaticDestroy()
{
    OSTRA_DELETE(gQuadTreeNodeRendererPool, kMemRenderer);
    gQuadTreeNodeRendererPool = nullptr;
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers have to test for it.
void* QuadTreeNodeRenderer::operator new(size_t size) noexcept
{
    StaticInitialize();
    return gQuadTreeNodeRendererPool != nullptr ? gQuadTreeNodeRendererPool->Allocate(size) : nullptr;
}

void QuadTreeNodeRenderer::operator delete(void* memory)
{
    if (memory != nullptr && gQuadTreeNodeRendererPool != nullptr)
        gQuadTreeNodeRendererPool->Deallocate(memory);
}

QuadTreeNodeRenderer::QuadTreeNodeRenderer() : m_Terrain(nullptr), m_Node(nullptr)
{
}

QuadTreeNodeRenderer::~QuadTreeNodeRenderer()
{
    // Leaves the terrain's list first, which would otherwise keep an entry inside freed memory.
    m_UserNode.RemoveFromList();
}

void QuadTreeNodeRenderer::Setup(TerrainRenderer* terrain, QuadTreeNode* node, int reflectionProbeUsage, Transform* anchor)
{
    m_Terrain = terrain;
    m_Node = node;
    if (terrain != nullptr)
        terrain->GetNodeRendererUsers().AddUser(m_UserNode);
    else
        m_UserNode.RemoveFromList();
    // Keeps the low two bits: 0 to 3 pass unchanged, while 5 would become 1.
    m_RendererData.reflectionProbeUsage = (uint32_t)reflectionProbeUsage & 3u;
    SetProbeAnchor(PPtr<Transform>(anchor));
}

void QuadTreeNodeRenderer::OnAssetDeleted()
{
    m_Terrain = nullptr;
    m_Node = nullptr;
    m_UserNode.RemoveFromList();
}

void QuadTreeNodeRenderer::SetLightmapParams(unsigned short index, const Vector4f& scaleOffset, LightmapType type)
{
    m_RendererData.lightmapIndex[type] = index;
    SetLightmapSTNoDirty(scaleOffset, type);
}

int QuadTreeNodeRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // A renderer cut off from its terrain, or a source without an allocator, queues nothing and
    // answers -1.
    if (m_Terrain == nullptr || m_Node == nullptr || source.allocator == nullptr)
        return -1;
    // Has to come before the node's buffer pointers are read below, so that they are the current
    // ones.
    m_Node->PrepareBuffers(*m_Terrain);
    const int index = FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    QuadTreeNodeDrawData* data = static_cast<QuadTreeNodeDrawData*>(
        source.allocator->AllocateAligned(sizeof(QuadTreeNodeDrawData), alignof(QuadTreeNodeDrawData)));
    SharedGfxBuffer* vertices = m_Node->vertexBuffer;
    SharedGfxBuffer* indices = m_Node->indexBuffer;
    if (data == nullptr || vertices == nullptr || indices == nullptr || indices->GetBuffer() == nullptr)
    {
        // No pages or no device buffers: the node stays in the queue but draws nothing.
        node.rendererSpecificData = nullptr;
        node.renderCallback = nullptr;
        node.renderMultipleCallback = nullptr;
        node.cleanupCallback = nullptr;
        return index;
    }
    // References are taken only after the checks above, so the failure path, which has no cleanup
    // callback, owes no release.
    vertices->AddRef();
    indices->AddRef();
    data->vertexBuffer = vertices;
    data->indexBuffer = indices;
    data->stride = TerrainRenderer::kPatchStride;
    // Indices are two bytes each, and the whole buffer is drawn: 1536 bytes would give 768
    // indices, or 256 triangles.
    data->indexCount = (uint32_t)(indices->GetBuffer()->GetBufferSize() / 2);
    data->vertexFormat = m_Terrain->GetPatchMeshVertexFormat();
    node.rendererSpecificData = data;
    node.renderCallback = &QuadTreeNodeRenderer_Render;
    node.renderMultipleCallback = nullptr;
    node.cleanupCallback = &QuadTreeNodeRenderer_Cleanup;
    node.batchingFlags = 0;
    return index;
}

void QuadTreeNodeRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const QuadTreeNodeDrawData* data = static_cast<const QuadTreeNodeDrawData*>(node.rendererSpecificData);
    // A node that was queued without buffers has null data and ends here.
    if (data == nullptr || data->vertexBuffer == nullptr || data->indexBuffer == nullptr || data->vertexFormat == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    if (node.rendererData.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.rendererData.customProperties);
    MeshBuffers buffers;
    buffers.indexBuffer = data->indexBuffer->GetBuffer();
    buffers.vertexStreamCount = 1;
    buffers.vertexStreams[0] = {data->vertexBuffer->GetBuffer(), data->stride};
    buffers.vertexDecl = data->vertexFormat->GetVertexDeclaration(channels.GetSourceMap());
    // The shared buffers can be there without a device buffer inside; queuing tests only the index
    // side for that, so both are tested here.
    if (buffers.indexBuffer == nullptr || buffers.vertexStreams[0].buffer == nullptr)
        return;
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = 0;
    range.indexCount = data->indexCount;
    range.baseVertex = 0;
    range.firstVertex = 0;
    range.vertexCount = TerrainRenderer::kPatchVertices;
    // Receives the channels the shader reads and those the patch has, to supply default streams
    // for the difference; it may change the buffers, so it has to run before the draw.
    AddDefaultStreamsToMeshBuffers(device, buffers, range, channels.GetSourceMap(),
                                   data->vertexFormat->GetAvailableChannels());
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, buffers.vertexDecl,
                       channels);
}

void QuadTreeNodeRenderer_Cleanup(RenderNodeQueue& queue, unsigned nodeIndex)
{
    QuadTreeNodeDrawData* data = static_cast<QuadTreeNodeDrawData*>(queue.GetNode(nodeIndex).rendererSpecificData);
    // Null data means no references were taken for this node.
    if (data == nullptr)
        return;
    if (data->vertexBuffer != nullptr)
        data->vertexBuffer->Release();
    if (data->indexBuffer != nullptr)
        data->indexBuffer->Release();
    // With the pointers cleared, a second call releases nothing twice. The struct itself is page
    // memory and is not freed here.
    data->vertexBuffer = nullptr;
    data->indexBuffer = nullptr;
}
