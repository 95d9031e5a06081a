#pragma once
// The one-frame renderer of one drawn terrain patch and material: when the camera queues it, the
// patch's buffers are made current and its node holds its own references to them, so a patch the
// quad tree recycles meanwhile still draws what it was given.
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"

class ChannelAssigns;
class RenderNodeQueue;
class Transform;
class TerrainRenderer;
struct QuadTreeNode;

class QuadTreeNodeRenderer : public IntermediateRenderer
{
public:
    QuadTreeNodeRenderer();
    ~QuadTreeNodeRenderer() override;

    void Setup(TerrainRenderer* terrain, QuadTreeNode* node, int reflectionProbeUsage, Transform* anchor);
    void SetLightmapParams(unsigned short index, const Vector4f& scaleOffset, LightmapType type);
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    // The terrain renderer rebuilt its nodes or went: nothing is left to draw.
    void OnAssetDeleted() override;

    TerrainRenderer* GetTerrainRenderer() const { return m_Terrain; }
    QuadTreeNode* GetNode() const { return m_Node; }

    // From a pool of their own ("new" answers null when it is exhausted).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory);
    static void StaticInitialize();
    static void StaticDestroy();

private:
    TerrainRenderer* m_Terrain;
    QuadTreeNode* m_Node;
};

void QuadTreeNodeRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int);
void QuadTreeNodeRenderer_Cleanup(RenderNodeQueue& queue, unsigned nodeIndex);
