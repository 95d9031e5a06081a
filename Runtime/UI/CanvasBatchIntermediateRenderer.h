#pragma once
// One batch of a camera-mode or world-space canvas as a one-frame renderer: the camera culls, sorts
// and draws it with its other renderers. It holds the canvas's buffers and the batch's draw calls
// (their property sheets) until the camera's list is cleared; the node it writes for the camera
// holds its own references, so the draw survives the canvas rebuilding or going away meanwhile.
#include <cstdint>

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class SharedGfxBuffer;
class VertexDeclaration;

namespace UI
{
class Canvas;

struct InternalSubBatch
{
    DrawBuffersRange range;
    ShaderPropertySheet* properties; // one reference held
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;

    // `users`: the canvas's list of one-frame users, told when the canvas goes (may be null).
    void Initialize(IntermediateUsers* users, SharedGfxBuffer* vertexBuffer, VertexDeclaration* declaration,
                    unsigned stride, SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                    unsigned short sortingSubOrder, const AABB& bounds, PPtr<Material> material, int layer,
                    ShadowCastingMode castShadows, bool receiveShadows);
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    void SetSortingKey(uint32_t key) { m_RendererData.sortingKey = key; }

    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    // The canvas is going: its buffers and sheets are let go and nothing more is drawn.
    void OnAssetDeleted() override;
    void CleanupSubBatchProperties();

    size_t GetSubBatchCount() const { return m_SubBatches.size(); }
    const InternalSubBatch& GetSubBatch(size_t i) const { return m_SubBatches[i]; }
    SharedGfxBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    SharedGfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    unsigned short GetSortingSubOrder() const { return m_SortingSubOrder; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory);
    static void InitializePool();
    static void CleanupPool();

private:
    SharedGfxBuffer* m_VertexBuffer;
    SharedGfxBuffer* m_IndexBuffer;
    uint32_t m_VertexStride;
    VertexDeclaration* m_VertexDeclaration;
    uint16_t m_SortingSubOrder;
    dynamic_array<InternalSubBatch> m_SubBatches;
};

// The node callbacks of a canvas batch.
void CanvasBatchIntermediateRenderer_Render(const RenderNodeQueue& queue, unsigned node, const ChannelAssigns& channels,
                                            int subMesh);
void CanvasBatchIntermediateRenderer_Cleanup(RenderNodeQueue& queue, unsigned node);

// Takes a renderer from the pool, initialises it and adds it to the camera's list (the renderer
// scene's without a camera). Null when the pool is exhausted.
CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(IntermediateUsers* users, SharedGfxBuffer* vertexBuffer,
                                                               VertexDeclaration* declaration, unsigned stride,
                                                               SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                               unsigned short sortingSubOrder, const AABB& bounds,
                                                               PPtr<Material> material, int layer,
                                                               ShadowCastingMode castShadows, bool receiveShadows,
                                                               Camera* camera);
} // namespace UI
