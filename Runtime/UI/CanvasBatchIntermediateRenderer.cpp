/*
 * Puts a canvas batch among a camera's renderers for one frame and turns it into a render node
 * that is drawn later. A renderer comes from a shared pool, takes references on both buffers in
 * Initialize and gathers draw ranges with their property sheets through AddSubBatch.
 * AddAsRenderNode copies that state into memory from the source's page allocator and takes a
 * second set of references. The Render callback reads the copy and the Cleanup callback drops its
 * references, so neither touches the renderer itself.
 */
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryPool.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace UI
{
namespace
{
// Created by whichever comes first, the start-up callback or the first operator new, and null
// again after CleanupPool.
MemoryPool* gCanvasBatchRendererPool = nullptr;

enum { kCanvasBatchPoolChunkSize = 65536 };

// What a camera's node keeps of the batch: its own references, apart from the renderer's.
struct CanvasBatchNodeData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t vertexStride;
    VertexDeclaration* vertexDeclaration;
    uint32_t subBatchCount;
    InternalSubBatch* subBatches;
};

void InitializeCanvasBatchPool(void*)
{
    CanvasBatchIntermediateRenderer::InitializePool();
}

void CleanupCanvasBatchPool(void*)
{
    CanvasBatchIntermediateRenderer::CleanupPool();
}

// Constructing this object is the whole registration: nothing else in the code refers to it.
RegisterRuntimeInitializeAndCleanup gCanvasBatchPoolRegistration(&InitializeCanvasBatchPool, &CleanupCanvasBatchPool);

// Takes the pointer by reference and nulls it, so a second call on the same field releases
// nothing. The renderer depends on this: OnAssetDeleted may already have run when the destructor
// cleans up again.
void ReleaseBuffer(SharedGfxBuffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}
} // namespace

void CanvasBatchIntermediateRenderer::InitializePool()
{
    // The null test makes repeated calls harmless, which operator new relies on because it calls
    // this for every allocation.
    if (gCanvasBatchRendererPool == nullptr)
        gCanvasBatchRendererPool = OSTRA_NEW(MemoryPool, kMemRenderer)(
            false, "CanvasBatchIntermediateRenderer", (int)sizeof(CanvasBatchIntermediateRenderer),
            kCanvasBatchPoolChunkSize, kMemRenderer);
}

void CanvasBatchIntermediateRenderer::CleanupPool()
{
    OSTRA_DELETE(gCanvasBatchRendererPool, kMemRenderer);
    gCanvasBatchRendererPool = nullptr;
}

// Because it is noexcept, a null result makes the new expression yield null without running the
// constructor. AddCanvasIntermediateRenderer's null check depends on that.
void* CanvasBatchIntermediateRenderer::operator new(size_t size) noexcept
{
    InitializePool();
    return gCanvasBatchRendererPool != nullptr ? gCanvasBatchRendererPool->Allocate(size) : nullptr;
}

void CanvasBatchIntermediateRenderer::operator delete(void* memory)
{
    if (memory != nullptr && gCanvasBatchRendererPool != nullptr)
        gCanvasBatchRendererPool->Deallocate(memory);
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer()
    : m_VertexBuffer(nullptr), m_IndexBuffer(nullptr), m_VertexStride(0), m_VertexDeclaration(nullptr),
      m_SortingSubOrder(0), m_SubBatches(kMemRenderer)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    CleanupSubBatchProperties();
    // Leaves the canvas's user list, which would otherwise still link to a node inside freed
    // memory.
    m_UserNode.RemoveFromList();
}

void CanvasBatchIntermediateRenderer::Initialize(IntermediateUsers* users, SharedGfxBuffer* vertexBuffer,
                                                 VertexDeclaration* declaration, unsigned stride,
                                                 SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                 unsigned short sortingSubOrder, const AABB& bounds,
                                                 PPtr<Material> material, int layer, ShadowCastingMode castShadows,
                                                 bool receiveShadows)
{
    if (users != nullptr)
        users->AddUser(m_UserNode);
    m_SortingSubOrder = sortingSubOrder;
    // The new references are taken before the old ones are released. If the same buffer is passed
    // again, releasing first could drop its last reference and destroy it.
    if (vertexBuffer != nullptr)
        vertexBuffer->AddRef();
    if (indexBuffer != nullptr)
        indexBuffer->AddRef();
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
    m_VertexBuffer = vertexBuffer;
    m_IndexBuffer = indexBuffer;
    // Stored without a reference, here and in the node data, so the declaration has to outlive
    // both the renderer and the nodes made from it.
    m_VertexDeclaration = declaration;
    m_VertexStride = stride;
    IntermediateRenderer::Initialize(matrix, bounds, material, layer, castShadows, receiveShadows);
}

// Takes its own reference on the sheet, so the caller keeps the one it had. A null sheet is
// accepted, and the draw then sets no properties.
void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    InternalSubBatch sub;
    sub.range = range;
    sub.properties = properties;
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.push_back(sub);
}

// The entries stay in m_SubBatches with null sheets. It is the null buffers that make
// AddAsRenderNode return -1 afterwards.
void CanvasBatchIntermediateRenderer::CleanupSubBatchProperties()
{
    for (InternalSubBatch& sub : m_SubBatches)
    {
        if (sub.properties != nullptr)
            sub.properties->Release(kMemShader);
        sub.properties = nullptr;
    }
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);
}

// Does not delete the renderer: what remains is an empty one that adds no node.
void CanvasBatchIntermediateRenderer::OnAssetDeleted()
{
    CleanupSubBatchProperties();
    m_SubBatches.clear();
    m_UserNode.RemoveFromList();
}

// Returns the index of the new node, or -1 when none was added.
int CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // Nothing to draw without draw calls or buffers (the canvas went, or never had geometry).
    if (m_SubBatches.empty() || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr || source.allocator == nullptr)
        return -1;
    // The node is in the queue from here on, so a later failure has to leave it inert instead of
    // taking it back.
    const int index = FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    PerThreadPageAllocator& allocator = *source.allocator;
    CanvasBatchNodeData* data =
        static_cast<CanvasBatchNodeData*>(allocator.AllocateAligned(sizeof(CanvasBatchNodeData), alignof(CanvasBatchNodeData)));
    InternalSubBatch* subs = static_cast<InternalSubBatch*>(
        allocator.AllocateAligned(sizeof(InternalSubBatch) * m_SubBatches.size(), alignof(InternalSubBatch)));
    node.sortingSubOrder = m_SortingSubOrder;
    // No reference has been taken yet, so there is nothing to undo when only one of the two
    // allocations worked. Null callbacks and null data mark the node as having nothing to draw or
    // release.
    if (data == nullptr || subs == nullptr)
    {
        node.rendererSpecificData = nullptr;
        node.renderCallback = nullptr;
        node.renderMultipleCallback = nullptr;
        node.cleanupCallback = nullptr;
        return index;
    }
    data->vertexBuffer = m_VertexBuffer;
    data->indexBuffer = m_IndexBuffer;
    m_VertexBuffer->AddRef();
    m_IndexBuffer->AddRef();
    data->vertexStride = m_VertexStride;
    data->vertexDeclaration = m_VertexDeclaration;
    data->subBatchCount = (uint32_t)m_SubBatches.size();
    data->subBatches = subs;
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // The assignment copies only the sheet pointer, so the copy needs a reference of its own,
        // which the Cleanup callback releases.
        subs[i] = m_SubBatches[i];
        if (subs[i].properties != nullptr)
            subs[i].properties->AddRef();
    }
    node.rendererSpecificData = data;
    node.renderCallback = &CanvasBatchIntermediateRenderer_Render;
    node.renderMultipleCallback = nullptr;
    node.cleanupCallback = &CanvasBatchIntermediateRenderer_Cleanup;
    node.batchingFlags = 0;
    return index;
}

void CanvasBatchIntermediateRenderer_Render(const RenderNodeQueue& queue, unsigned node, const ChannelAssigns& channels, int)
{
    const CanvasBatchNodeData* data = static_cast<const CanvasBatchNodeData*>(queue.GetNode(node).rendererSpecificData);
    if (data == nullptr || data->vertexBuffer == nullptr || data->indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream = {data->vertexBuffer->GetBuffer(), data->vertexStride};
    // A shared buffer can exist while GetBuffer returns null. The node is then skipped before any
    // property or draw reaches the device.
    if (stream.buffer == nullptr || data->indexBuffer->GetBuffer() == nullptr)
        return;
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        const InternalSubBatch& sub = data->subBatches[i];
        if (sub.properties != nullptr)
            device.SetShaderPropertiesCopied(*sub.properties);
        device.DrawBuffers(data->indexBuffer->GetBuffer(), &stream, 1, &sub.range, 1, data->vertexDeclaration, channels);
    }
}

// Gives back the references taken in AddAsRenderNode. It does not free data or subBatches, whose
// memory came from the page allocator.
void CanvasBatchIntermediateRenderer_Cleanup(RenderNodeQueue& queue, unsigned node)
{
    CanvasBatchNodeData* data = static_cast<CanvasBatchNodeData*>(queue.GetNode(node).rendererSpecificData);
    if (data == nullptr)
        return;
    ReleaseBuffer(data->vertexBuffer);
    ReleaseBuffer(data->indexBuffer);
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->Release(kMemShader);
        data->subBatches[i].properties = nullptr;
    }
    // With the pointers null and the count zero, another call on the same node would release
    // nothing.
    data->subBatchCount = 0;
}

CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(IntermediateUsers* users, SharedGfxBuffer* vertexBuffer,
                                                               VertexDeclaration* declaration, unsigned stride,
                                                               SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                               unsigned short sortingSubOrder, const AABB& bounds,
                                                               PPtr<Material> material, int layer,
                                                               ShadowCastingMode castShadows, bool receiveShadows,
                                                               Camera* camera)
{
    CanvasBatchIntermediateRenderer* renderer = new CanvasBatchIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(users, vertexBuffer, declaration, stride, indexBuffer, matrix, sortingSubOrder, bounds, material,
                         layer, castShadows, receiveShadows);
    // The renderer has no sub-batches yet. The caller adds them through the returned pointer, and
    // until then AddAsRenderNode returns -1 for it.
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}
} // namespace UI
