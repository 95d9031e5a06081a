#pragma once
// The renderer component that places one billboard asset in the scene. Its world matrix keeps the
// position and the lossy scale (x, y, x) but no rotation: the billboard faces the camera, and the
// object's yaw only picks the image the shader shows. Nodes of one asset are drawn in batches.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"

class ChannelAssigns;
struct RenderMultipleData;

class BillboardRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer, kClassID_BillboardRenderer, false, true)

public:
    BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BillboardRenderer() override;

    // Registers the asset's message handlers.
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int GetMaterialCount() const override;
    PPtr<Material> GetMaterial(int index) const override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    PPtr<BillboardAsset> GetBillboard() const { return m_Billboard; }
    // The same reference does nothing; otherwise the asset and its material are resolved again.
    void SetBillboard(const PPtr<BillboardAsset>& billboard);
    BillboardAsset* GetCachedBillboard() const { return m_CachedBillboard; }
    void UpdateCachedBillboard();
    // The asset's message handlers.
    void DidModifyBillboardBounds();
    void DidDeleteBillboard();

    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }
    float GetRotation() const { return m_Rotation; }
    // The clock a SpeedTree billboard's wind runs on (written by its tree component).
    float GetWindTime() const { return m_Extra; }
    void SetWindTime(float time) { m_Extra = time; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<BillboardAsset> m_Billboard;
    BillboardUserNode m_UserNode;
    BillboardAsset* m_CachedBillboard;
    PPtr<Material> m_CachedMaterial;
    float m_ScaleX, m_ScaleY;
    float m_Rotation; // yaw, radians in [0, 2 pi)
    float m_Extra;
};

void BillboardRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int subMesh);
// Gives a flattened node a billboard's draw record and callbacks; false, with the node's references
// let go, when the pass's allocator has no room.
bool AttachBillboardRenderData(RenderNode& node, const DeprecatedSourceData& source, BillboardAsset& asset, float scaleX,
                               float scaleY, float rotation, float extra, int instanceID);
void BillboardRenderer_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& data, const ChannelAssigns& channels);
void BillboardRenderer_Cleanup(RenderNodeQueue& queue, unsigned nodeIndex);

void RegisterClass_BillboardRenderer();
