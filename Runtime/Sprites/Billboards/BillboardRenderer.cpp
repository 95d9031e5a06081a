/*
 * Keeps a scene object's billboard asset, material, scale and yaw up to date and turns them into
 * render nodes. Messages from the asset and changes to the transform refresh the cached values;
 * AddAsRenderNode copies them into a record on the node, with a reference to the asset's shared
 * data. The render callbacks read only that record and the node, not the component, and pass the
 * drawing to BillboardBatchManager. The cleanup callback gives the reference back, so it has to
 * run after the node's last draw.
 */
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"

#include <cmath>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"

IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)

namespace
{
// The cast relies on InitializeClass registering this handler for the BillboardRenderer class.
void BillboardDidModifyBounds(Object* receiver, int, MessageData&)
{
    static_cast<BillboardRenderer*>(receiver)->DidModifyBillboardBounds();
}

void BillboardDidDelete(Object* receiver, int, MessageData&)
{
    static_cast<BillboardRenderer*>(receiver)->DidDeleteBillboard();
}

void SetBillboardNodeProperties(const RenderNode& node)
{
    // A node without custom properties leaves the device's properties as they are.
    if (node.rendererData.customProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*node.rendererData.customProperties);
}

} // namespace

BillboardRenderer::BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeBillboard, label, mode), m_CachedBillboard(nullptr), m_ScaleX(1.0f), m_ScaleY(1.0f),
      m_Rotation(0.0f), m_Extra(0.0f)
{
    // The back pointer leads from the asset's user list to this renderer, so it is set before the
    // node is linked to an asset.
    m_UserNode.user = this;
    SetCastShadows(kShadowCastingOff);
    SetReceiveShadows(false);
    SetLightProbeUsage(kLightProbeUsageOff);
    SetReflectionProbeUsage(0);
}

BillboardRenderer::~BillboardRenderer()
{
    // The node must leave the asset's list before its memory goes. MainThreadCleanup may have
    // unlinked it already, so RemoveUser has to accept a node that is on no list.
    BillboardAsset::RemoveUser(m_UserNode);
}

// Only the asset reference is stored here; the cached pointer, material, scale and yaw are worked
// out again after loading.
template<class TransferFunction>
void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_Billboard, "m_Billboard");
}

void BillboardRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedBillboard();
    // Called here as well because UpdateCachedBillboard returns early when the asset resolves to
    // the one already cached, null included.
    BoundsChanged();
}

void BillboardRenderer::MainThreadCleanup()
{
    BillboardAsset::RemoveUser(m_UserNode);
    m_CachedBillboard = nullptr;
    Super::MainThreadCleanup();
}

void BillboardRenderer::SetBillboard(const PPtr<BillboardAsset>& billboard)
{
    if (billboard == m_Billboard)
        return;
    m_Billboard = billboard;
    UpdateCachedBillboard();
}

void BillboardRenderer::UpdateCachedBillboard()
{
    // The assignment resolves the stored reference to an object, or to null if there is none.
    BillboardAsset* asset = m_Billboard;
    if (asset == m_CachedBillboard)
        return;
    // The cache changes before the bounds are reported, as UpdateLocalAABB reads the box from the
    // cached asset.
    m_CachedBillboard = asset;
    m_CachedMaterial = asset != nullptr ? asset->GetMaterial() : PPtr<Material>();
    DidModifyBillboardBounds();
    // There is one user node per renderer, so it leaves the old asset's list before it joins the
    // new one's.
    BillboardAsset::RemoveUser(m_UserNode);
    if (asset != nullptr)
        asset->AddUser(m_UserNode);
}

void BillboardRenderer::DidModifyBillboardBounds()
{
    // New asset bounds also change the world box, which UpdateTransformInfo rebuilds only when the
    // transform is marked dirty.
    m_TransformDirty = true;
    BoundsChanged();
}

// Clears the raw pointer to the asset. From then on AddAsRenderNode adds nothing and the local box
// is empty, until UpdateCachedBillboard finds an asset again.
void BillboardRenderer::DidDeleteBillboard()
{
    m_CachedBillboard = nullptr;
    m_CachedMaterial = PPtr<Material>();
}

int BillboardRenderer::GetMaterialCount() const
{
    return m_CachedMaterial.IsNull() ? 0 : 1;
}

// The index is ignored, since a billboard has one material at most.
PPtr<Material> BillboardRenderer::GetMaterial(int) const
{
    return m_CachedMaterial;
}

void BillboardRenderer::UpdateLocalAABB()
{
    m_RendererData.transformInfo.localAABB =
        m_CachedBillboard != nullptr ? m_CachedBillboard->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void BillboardRenderer::UpdateTransformInfo()
{
    // Read before the base update, which may reset the flag.
    const bool transformChanged = m_TransformDirty;
    Super::UpdateTransformInfo();
    if (!transformChanged)
        return;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f scale = transform->GetWorldScaleLossy();
    m_ScaleX = scale.x;
    m_ScaleY = scale.y;
    const float yaw = QuaternionToEuler(transform->GetRotation(), math::kOrderZXY).y;
    // Wraps the yaw into one turn: for -pi/2 the floor is -1, so a full turn is added and the
    // result is 3 pi/2.
    m_Rotation = yaw - std::floor(yaw / kBillboardTwoPi) * kBillboardTwoPi;
    // The billboard turns to the camera itself: no rotation, and its width's scale in depth too.
    TransformInfo& info = m_RendererData.transformInfo;
    info.worldMatrix.SetTRS(transform->GetPosition(), Quaternionf::identity(), Vector3f(scale.x, scale.y, scale.x));
    // The world box is computed after the matrix is replaced, so that it fits the unrotated
    // billboard and not the object's own rotation.
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
}

// The reference to the shared data is taken only once the allocation has succeeded, so the failure
// path has just the flattened node's references to release. The memory is raw, so each field has
// to be assigned here.
bool AttachBillboardRenderData(RenderNode& node, const DeprecatedSourceData& source, BillboardAsset& asset, float scaleX,
                               float scaleY, float rotation, float extra, int instanceID)
{
    BillboardRenderingData* data = static_cast<BillboardRenderingData*>(
        source.allocator->AllocateAligned(sizeof(BillboardRenderingData), alignof(BillboardRenderingData)));
    if (data == nullptr)
    {
        BaseRenderer::ReleaseFlattenedReferences(node);
        return false;
    }
    data->sharedData = asset.AcquireBillboardData();
    data->scaleX = scaleX;
    data->scaleY = scaleY;
    data->rotation = rotation;
    data->extra = extra;
    data->instanceID = instanceID;
    node.rendererSpecificData = data;
    node.renderCallback = &BillboardRenderer_Render;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = &BillboardRenderer_RenderMultiple;
    node.cleanupCallback = &BillboardRenderer_Cleanup;
    node.batchingFlags = kBatchingFlagMultiNode;
    return true;
}

int BillboardRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // Both are tested before flattening, so a billboard that cannot be drawn takes no place in the
    // queue.
    if ((Material*)m_CachedMaterial == nullptr || m_CachedBillboard == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    if (index < 0)
        return index;
    if (!AttachBillboardRenderData(queue.GetNode((unsigned)index), source, *m_CachedBillboard, m_ScaleX, m_ScaleY, m_Rotation,
                                   m_Extra, GetInstanceID()))
        return -1;
    return index;
}

// Does not set the world matrix: the caller must have set the node's, as DrawSingleBillboard
// writes vertices without position or scale.
void BillboardRenderer_Render(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int)
{
    BillboardBatchManager* manager = BillboardBatchManager::Get();
    const RenderNode& node = queue.GetNode(nodeIndex);
    const BillboardRenderingData* data = static_cast<const BillboardRenderingData*>(node.rendererSpecificData);
    if (manager == nullptr || data == nullptr)
        return;
    SetBillboardNodeProperties(node);
    manager->DrawSingleBillboard(*data, channels);
}

void BillboardRenderer_RenderMultiple(const RenderNodeQueue& queue, const RenderMultipleData& multiple, const ChannelAssigns& channels)
{
    BillboardBatchManager* manager = BillboardBatchManager::Get();
    if (manager == nullptr || multiple.count == 0)
        return;
    // Set once from the first node and used for the whole group.
    SetBillboardNodeProperties(queue.GetNode(multiple.instances[0].nodeIndex));
    if (multiple.dynamicBatching && multiple.count > 1)
    {
        manager->BatchBillboards(queue, multiple, channels);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    for (uint32_t i = 0; i < multiple.count; ++i)
    {
        const RenderNode& node = queue.GetNode(multiple.instances[i].nodeIndex);
        const BillboardRenderingData* data = static_cast<const BillboardRenderingData*>(node.rendererSpecificData);
        if (data == nullptr)
            continue;
        // Without batching the nodes are drawn one by one, and each needs its own matrix for its
        // position and scale.
        device.SetWorldMatrix(node.rendererData.transformInfo.worldMatrix);
        manager->DrawSingleBillboard(*data, channels);
    }
}

void BillboardRenderer_Cleanup(RenderNodeQueue& queue, unsigned nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    BillboardRenderingData* data = static_cast<BillboardRenderingData*>(node.rendererSpecificData);
    if (data != nullptr && data->sharedData != nullptr)
    {
        data->sharedData->Release();
        // Cleared so that a second cleanup does not release the reference twice. The record itself
        // is left to the allocator it came from.
        data->sharedData = nullptr;
    }
}

void BillboardRenderer::InitializeClass()
{
    // Both handlers listen for messages that come from a BillboardAsset and pass them to the
    // renderer that receives them.
    GameObject::RegisterMessageHandler(kClassID_BillboardRenderer, kDidModifyBillboardBounds, &BillboardDidModifyBounds,
                                       kClassID_BillboardAsset);
    GameObject::RegisterMessageHandler(kClassID_BillboardRenderer, kDidDeleteBillboard, &BillboardDidDelete,
                                       kClassID_BillboardAsset);
}

void RegisterClass_BillboardRenderer()
{
    RegisterInitializeClassCallback(BillboardRenderer::GetClassIDStatic(), &BillboardRenderer::RegisterClass,
                                    &BillboardRenderer::InitializeClass, nullptr, nullptr);
}
