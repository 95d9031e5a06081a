#pragma once
// The component base of every renderer on a game object (mesh, skinned mesh, sprite, particle,
// trail, line, billboard renderers). It adds to BaseRenderer the serialized renderer settings, the
// registration in the renderer scene through a per-frame pending-update list, and the handling of
// transform, layer and bounds changes that keeps the scene node and the cached transform current.
#include <cstdint>

#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class LODGroup;
class Material;
class Transform;

class Renderer : public Ostra::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Ostra::Component, kClassID_Renderer, true, false)

public:
    Renderer(RendererType type, MemLabelIdentifier label, ObjectCreationMode mode);
    ~Renderer() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    // Object and component slots.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(int32_t supportedMessages) override;
    void Deactivate(DeactivateOperation operation) override;

    // BaseRenderer slots.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[(size_t)index]; }
    int GetSubsetIndex(int index) const override;

    // Renderer's own slots.
    virtual void UpdateLocalAABB() {}
    virtual void SetSubsetIndex(int index, int subMesh);
    virtual void UpdateRenderer();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // Scene membership.
    bool ShouldBeInScene() const;
    bool IsVisibleInScene() const { return m_RendererData.isVisibleInScene != 0; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    int GetSceneHandle() const { return m_SceneHandle; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    // Links (at the front of the pending list) or unlinks the renderer; no change when it already is.
    void UpdateManagerState(bool needsUpdate);
    bool IsInPendingUpdateList() const { return m_RenderersListNode.IsInList(); }
    // The renderers' update pass; a full pass first takes in the renderers deferred before.
    static void UpdateAllRenderersInternal(bool fullPass);
    void UpdateSceneHandle();
    void UpdateLODGroup();
    void NotifySceneHandleChange(int handle) { m_SceneHandle = handle; }
    void BoundsChanged();
    void TransformChanged(int changeMask);
    void LayerMaskChanged();

    // Transform and bounds.
    Transform& GetTransform();
    // Null only before the identity transform exists (the class's post-initialisation).
    Transform* GetTransformPtr();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Vector3f GetLightProbeInterpolationPosition();
    static Transform* GetIdentityTransform();

    // Materials and sub-meshes.
    void SetMaterial(PPtr<Material> material, int index) { m_Materials[(size_t)index] = material; }
    void SetMaterialCount(int count);
    void SetMaterialArray(const dynamic_array<PPtr<Material> >& materials, const dynamic_array<uint32_t>& subsetIndices);
    const dynamic_array<PPtr<Material> >& GetMaterialArray() const { return m_Materials; }
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void ClearSubsetIndices();
    void HealSubsetIndices();
    Material* GetAndAssignInstantiatedMaterial(int index, bool allowInEditMode);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // Per-renderer properties.
    // The renderer's own sheet (made private, or created): the caller writes it and then recomputes
    // its hash.
    ShaderPropertySheet* GetCustomPropertiesRememberToUpdateHash();
    void CopyCustomPropertiesFrom(const ShaderPropertySheet& sheet);
    void ClearCustomProperties();
    const ShaderPropertySheet* GetCustomProperties() const { return m_RendererData.customProperties; }

    // Sorting.
    void SetSortingLayerID(int id);
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingLayerName(const OstraStr& name);
    OstraStr GetSortingLayerName() const;
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    void SetupSortingOverride();

    // Lightmaps and flags.
    void SetLightmapIndexInt(int index, LightmapType type) { SetLightmapIndexIntNoDirty(index, type); }
    void SetLightmapST(const Vector4f& scaleOffset, LightmapType type);
    void SetMotionVectors(bool enabled) { m_RendererData.motionVectors = enabled ? 1 : 0; }
    void SetCastShadows(ShadowCastingMode mode) { m_RendererData.castShadows = (uint32_t)mode & 3u; }
    void SetReceiveShadows(bool receive) { m_RendererData.receiveShadows = receive ? 1 : 0; }
    void SetLightProbeUsage(LightProbeUsage usage) { m_RendererData.lightProbeUsage = (uint32_t)usage & 3u; }
    void SetReflectionProbeUsage(int usage) { m_RendererData.reflectionProbeUsage = (uint32_t)usage & 3u; }

    // The LOD group the renderer is linked to; set and cleared by the group.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    int32_t m_SceneHandle;
    dynamic_array<PPtr<Material> > m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup;
    ListNode<Renderer> m_RenderersListNode;
    bool m_Enabled;
    bool m_Visible;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int16_t m_SortingLayer;
};

// The local bounds of the game object's renderer; false when it has none.
bool CalculateLocalAABB(GameObject& gameObject, AABB* out);

void RegisterClass_Renderer();
