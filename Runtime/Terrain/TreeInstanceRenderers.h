#pragma once
// The renderers a tree renderer hands to the scene culling: one per close legacy tree (its whole
// mesh with the prototype's material copies), and for LOD trees one per mesh renderer of the
// prefab's LOD group, placed at the tree instance, and one for the billboard that is the group's
// last level. They come from the tree renderer's linear allocator (no heap allocation per tree) and
// are only destroyed all together when the lists are rebuilt. What they draw is read through
// references at draw time, so a script that destroys the prefab's mesh, renderer or billboard asset
// leaves renderers that add no node rather than ones that point at freed objects.
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class BillboardAsset;
class ForwardLinearAllocator;
class MeshRenderer;
class TreeRenderer;

class TreeIntermediateRenderer : public IntermediateRenderer
{
public:
    enum Kind { kLegacy = 0, kLOD = 1, kBillboard = 2 };

    // Memory comes from the allocator the tree renderer makes current around creations and
    // destructions; the deleting destructor frees nothing, the allocator's reset reclaims it.
    static ForwardLinearAllocator* s_Allocator;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void*) {}

    int GetLayer() const override;
    uint32_t GetLayerMask() const override;
    Mesh* GetMesh() const override;
    void OnAssetDeleted() override {}

    // Stores the matrix and local bounds; the world bounds.
    AABB UpdateTransform(const Matrix4x4f& matrix, const AABB& localBounds);
    // A probe-lit renderer of tree i < count samples the baked probe base + i; the others find theirs
    // as usual.
    void AssignProbe(int base, int count);

    Kind GetKind() const { return (Kind)m_Kind; }
    int GetTreeIndex() const { return m_TreeIndex; }
    const TreeRenderer* GetTreeRenderer() const { return m_TreeRenderer; }
    // Its tree renderer went while the culling may still hold it: it keeps its layer, draws and
    // updates nothing until it is destroyed.
    void Orphan(int layer);
    bool IsOrphaned() const { return m_TreeRenderer == nullptr; }

protected:
    TreeIntermediateRenderer(Kind kind, TreeRenderer& owner, int treeIndex);
    // A mesh's node as a mesh renderer without a static batch makes it: the common data first
    // (-1 when none), then the mesh part; false (the node's references released) when it cannot be drawn.
    int FlattenMeshNode(RenderNodeQueue& queue, const DeprecatedSourceData& source, Mesh& mesh);
    static bool FillMeshNode(RenderNodeQueue& queue, RenderNode& node, Mesh& mesh, const MeshNodeServices& services,
                             const DeprecatedSourceData& source);

    int32_t m_Kind;
    TreeRenderer* m_TreeRenderer;
    int32_t m_TreeIndex;
    PPtr<Mesh> m_Mesh;
};

// What every tree's renderer of one prefab mesh renderer takes from it: read once when the lists are
// built rather than once a tree.
struct LODTreeRendererSource
{
    explicit LODTreeRendererSource(MeshRenderer& source);

    MeshRenderer* renderer;
    Mesh* mesh;
    AABB localBounds; // the mesh's (none without one)
    uint8_t lightProbeUsage, reflectionProbeUsage, castShadows;
    bool receiveShadows;
    bool materialWithoutWind;
};

// The whole mesh of one legacy tree, drawn while the tree is nearer than the full-tree distance. Its
// materials are its prototype's copies as the tree renderer keeps them; the per-tree values the
// frame pass writes live in a property sheet of its own, made when the tree is first drawn whole.
class LegacyTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LegacyTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, int prototype, Mesh* mesh, const Matrix4x4f& matrix,
                               const AABB& localBounds);

    int GetMaterialCount() const override;
    PPtr<Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    // Casts and receives shadows only when fully faded in.
    void Update(bool shadows);
    void SetMesh(Mesh* mesh);
    // The sheet of the per-tree values, written in place unless a queued draw still holds it (then
    // a copy is written); EndTreeValues makes it the renderer's properties again.
    ShaderPropertySheet& BeginTreeValues();
    void EndTreeValues();

private:
    // Looked up through the tree renderer each time: its lists may be made again meanwhile.
    const dynamic_array<PPtr<Material> >* GetMaterials() const;
    int32_t m_Prototype;
};

// One mesh renderer of a LOD tree prefab at one tree instance, with the prefab renderer's materials
// and the shared wind of its instance.
class LODTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    LODTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, MeshRenderer& source, const Matrix4x4f& matrix,
                            int windIndex);
    // A transform type of -1 is worked out from the matrix.
    LODTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, const LODTreeRendererSource& source, const Matrix4x4f& matrix,
                            int windIndex, int transformType = -1);

    int GetMaterialCount() const override;
    PPtr<Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override { return index; }
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    // Points the custom properties at the instance's wind sheet (none without wind).
    void UpdateWind();
    int GetWindIndex() const { return m_WindIndex; }
    bool IsWindActive() const { return m_WindActive; }
    bool IsMaterialWithoutWind() const { return m_MaterialWithoutWind; }
    int GetSourceID() const { return m_Source.GetInstanceID(); }

private:
    PPtr<MeshRenderer> m_Source;
    int32_t m_WindIndex;
    bool m_WindActive;
    bool m_MaterialWithoutWind;
};

// The billboard that is a LOD tree's last level, drawn with the prefab's billboard asset.
class BillboardTreeInstanceRenderer : public TreeIntermediateRenderer
{
public:
    BillboardTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, int windIndex, float width, float height,
                                  float rotation);

    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    void SetBillboardAsset(BillboardAsset* asset);
    // Another asset: its material and its box under the renderer's matrix too.
    AABB ChangeBillboardAsset(BillboardAsset* asset);
    BillboardAsset* GetBillboardAsset() const;

    void UpdateWind();
    int GetWindIndex() const { return m_WindIndex; }
    float GetWindTime() const { return m_WindTime; }
    bool IsWithoutWind() const { return m_WithoutWind != 0; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetRotation() const { return m_Rotation; }
    // A changed tree's size and turn, drawn from the next frame on.
    void SetShape(float width, float height, float rotation)
    {
        m_Width = width;
        m_Height = height;
        m_Rotation = rotation;
    }

private:
    PPtr<BillboardAsset> m_Billboard;
    int32_t m_WindIndex;
    float m_Width, m_Height, m_Rotation;
    float m_WindTime;
    int32_t m_WithoutWind;
};

// ComputeTransformType of an upright matrix of the scale (its axes' squared lengths are the scale's
// squares), without square roots when the axes are alike.
TransformType TreeUprightTransformType(const Vector3f& scale);

// Whether a material draws SpeedTree wind: a stored, non-zero "_WindQuality" (a missing material
// draws none).
bool TreeMaterialHasWind(const Material* material);
