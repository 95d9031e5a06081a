#pragma once
// One terrain's legacy mesh trees as one camera sees them: the binary tree over the trees is walked
// from the camera, cells beyond the tree distance or outside the view are skipped, and each tree
// nearer than the full-tree distance is queued on the camera as a one-frame mesh renderer per
// material, with the per-tree values tree shaders read ("_TreeInstanceScale", "_TreeInstanceColor",
// "_TerrainEngineBendTree", "_SquashPlaneNormal", "_SquashAmount", "_Wind"). Farther trees, up to
// the tree distance, are billboards showing the imposter texture's strips: one cached mesh per cell
// wholly past the full-tree distance, and loose meshes for the far trees of cells that straddle it.
#include <memory>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/TreeBinaryTree.h"

class Camera;
class ImposterRenderTexture;
class Material;
class Mesh;
struct Plane;

class TreeRenderer
{
public:
    // The distances of one frame: trees nearer than fullDistance are whole meshes, trees up to
    // treeDistance billboards (none without imposters), fading over crossFade.
    struct Distances
    {
        float treeDistance, billboardDistance, crossFade;
    };
    static Distances ComputeDistances(bool imposters, float treeDistance, float billboardDistance, float crossFade);

    TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // Rebuilds the binary tree from the database's trees (after trees were added, moved or removed).
    void ReloadTrees(int leafSize = TreeBinaryTreeBuilder::kLeafSize);
    void TreeUpdated(int index);

    void Render(Camera* camera, float treeDistance, float billboardDistance, float crossFade, int layer);

    Vector3f GetTreePosition(const TreeInstance& instance) const;
    AABB GetTreeBounds(const TreeInstance& instance) const;
    const TreeBinaryTree* GetBinaryTree() const { return m_Tree.get(); }
    // The trees queued as whole meshes by the last Render, in order.
    const dynamic_array<uint32_t>& GetFullTrees() const { return m_FullTrees; }

    // Billboards. A mesh holds 4 vertices a tree under 16-bit indices: at most this many trees.
    enum { kMaxBillboardsPerMesh = 16383 };
    // Writes the billboards of the listed trees (4 vertices each) and, when asked, their triangles
    // in list order. The list must not exceed kMaxBillboardsPerMesh.
    void GenerateBillboardMesh(Mesh& mesh, const uint32_t* trees, size_t count, bool withIndices) const;
    void CleanupBillboardMeshes();
    const ImposterRenderTexture* GetImposterTexture() const { return m_Imposter.get(); }
    Material* GetBillboardMaterial() const;
    // The cells drawn as one cached billboard mesh by the last Render, and the loose meshes of the
    // far trees in cells that straddle the full-tree distance (farthest first).
    const dynamic_array<TreeBinaryTree*>& GetBillboardNodes() const { return m_BillboardNodes; }
    const dynamic_array<uint32_t>& GetLooseBillboards() const { return m_Loose; }
    size_t GetLooseMeshCount() const { return m_LooseMeshCount; }
    Mesh* GetLooseMesh(size_t i) const;

private:
    void RenderRecurse(TreeBinaryTree* node, const Plane* planes, const Vector3f& camera, float fullSqr, float treeSqr);
    void DrawFullTrees(Camera* camera, const Distances& d, int layer);
    bool ImpostersAvailable();
    void MakeImposterTexture();
    bool ImposterLayoutMatches() const;
    void RenderBatch(TreeBinaryTree& node);
    void SortBatch(TreeBinaryTree& node, const Vector3f& camera);
    void DrawLooseBillboards(Camera* camera, int layer);
    void UpdateShaderProps(const Camera& camera, float treeSqr);
    void SubmitBillboardMesh(Mesh* mesh, Camera* camera, int layer);

    TreeDatabase* m_Database; // null when no prototype could be drawn at construction
    Vector3f m_TerrainPosition;
    Vector3f m_TerrainSize;
    std::unique_ptr<TreeBinaryTree> m_Tree;
    dynamic_array<uint32_t> m_FullTrees;
    dynamic_array<float> m_Distances; // squared x-z distances of this frame, per instance

    std::unique_ptr<ImposterRenderTexture> m_Imposter;
    PPtr<Material> m_BillboardMaterial;
    ShaderPropertySheet m_BillboardProperties;
    dynamic_array<TreeBinaryTree*> m_BillboardNodes;
    dynamic_array<uint32_t> m_Loose;
    dynamic_array<PPtr<Mesh> > m_LooseMeshes; // one per kMaxBillboardsPerMesh loose trees
    size_t m_LooseMeshCount = 0;              // of them, those used by the last Render
    int m_ColorSpace = -1;
    bool m_ImpostersThisFrame = false;
    bool m_BillboardMaterialMade = false; // once: a missing shader is reported once
};
