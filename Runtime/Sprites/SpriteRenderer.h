#pragma once
// The renderer component that draws one sprite with a tint and optional flips. It has no mesh of its
// own: each visible frame its node holds a reference on the sprite's mesh block, and nodes are drawn
// one at a time or, gathered by the render loop, transformed on the CPU into one dynamic chunk.
#include <atomic>

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Sprites/Sprite.h"

class ChannelAssigns;
class ShaderPropertySheet;
struct GeometryJobData;
struct RenderMultipleData;
struct RenderNodeQueuePrepareThreadContext;

// A node's payload, from the render queue's per-thread pages.
struct SpriteRenderingData
{
    SharedSpriteRenderData* sharedData; // one reference held, or null
    bool flipX;
    bool flipY;
    ColorRGBAf color;
};

class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, kClassID_SpriteRenderer, false, true)

public:
    // How many sprites a geometry job takes, how many jobs a chunk, and the vertices a chunk stays below.
    enum
    {
        kSpritesPerJob = 64,
        kJobsPerChunk = 128,
        kChunkVertexLimit = 32768,
    };

    SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}
    void SmartReset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    void UpdateCachedSprite();
    void OnDeleteSprite();

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);

    AABB GetSpriteBounds() const;
    // The mesh block with one more reference; null without a sprite or without vertices or indices.
    SharedSpriteRenderData* GetGeometry() const;
    void SetupProperties();
    static void SetupProperties(ShaderPropertySheet& sheet, const SpriteRenderData& renderData);

    // Extraction reads each visible renderer once, long after its record left the caches: these ask
    // for its lines, then for the records it points to (once its own lines have arrived).
    // The record is given by its renderer base: the lookahead has not read its type yet. The previous
    // matrix's lines are asked for only when the node copies it.
    static void PrefetchRecordForNode(const BaseRenderer* base, bool previousMatrix);
    void PrefetchPointeesForNode() const;

    // The node's sprite fields; false when the pages have no room.
    bool FillSpriteNode(RenderNode& node, PerThreadPageAllocator& allocator);
    // The same into a record the caller allocated; the mesh block's reference is counted into the batch.
    void FillSpriteNode(RenderNode& node, SpriteRenderingData& data, RenderNodeReferenceBatch& meshReferences) const;

    static void RenderGeometryJob(GeometryJobData* job);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FillSpriteNodeFields(RenderNode& node, SpriteRenderingData& data) const;

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color;
    bool m_FlipX;
    bool m_FlipY;
    Sprite* m_CachedSprite;
    SpriteUserNode m_SpriteUserNode;

    // Where a sprite renderer's fields lie around its renderer base (see PrefetchRecordForNode).
    static std::atomic<int> s_RecordBytesBeforeBase;
    static std::atomic<int> s_RecordBytesFromBase;
};

void SpriteRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh);
void SpriteRenderer_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& data, const ChannelAssigns& channels);
void SpriteRenderer_Cleanup(RenderNodeQueue& queue, unsigned nodeIndex);
// SpriteRenderer_Cleanup for count consecutive nodes (the queue's run callback for it).
void SpriteRenderer_CleanupRun(RenderNodeQueue& queue, unsigned firstNode, unsigned count);
void SpriteRenderer_PrepareRenderNodesMainThread(RenderNodeQueuePrepareThreadContext& context);
void SpriteRenderer_PrepareRenderNodes(RenderNodeQueuePrepareThreadContext& context);

// The device colour of a tint: gamma to linear in linear colour space, then 8 bits a channel.
ColorRGBA32 GetDeviceColor(const ColorRGBAf& color);

// What a batch's geometry job writes: each sprite's vertices under its matrix with its tint as the
// device colour, in the layout of the channel mask (24, 36 or 52 bytes a vertex), one after another,
// and its indices rebased by the running vertex count from firstVertex.
void WriteSpriteBatchGeometry(uint8_t* vertices, uint16_t* indices, uint32_t firstVertex, uint32_t channelMask,
                              const SharedSpriteRenderData* const* meshes, const ColorRGBAf* colours, const Matrix4x4f* matrices,
                              uint32_t count);

// What a rect transform reads of sprite renderers and sprites; the player installs it at start-up.
namespace UI
{
struct RectTransformSpriteFunctions;
}
const UI::RectTransformSpriteFunctions* GetSpriteRectTransformFunctions();

void RegisterClass_SpriteRenderer();
