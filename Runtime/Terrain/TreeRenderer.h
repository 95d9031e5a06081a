#pragma once
// One terrain's legacy mesh trees as one camera sees them: the binary tree over the trees is walked
// from the camera, cells beyond the tree distance or outside the view are skipped, and each tree
// nearer than the full-tree distance is queued on the camera as a one-frame mesh renderer per
// material, with the per-tree values tree shaders read ("_TreeInstanceScale", "_TreeInstanceColor",
// "_TerrainEngineBendTree", "_SquashPlaneNormal", "_SquashAmount", "_Wind").
#include <memory>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/TreeBinaryTree.h"

class Camera;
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

private:
    void RenderRecurse(const TreeBinaryTree* node, const Plane* planes, const Vector3f& camera, float fullSqr, float treeSqr);
    void DrawFullTrees(Camera* camera, const Distances& d, int layer);

    TreeDatabase* m_Database; // null when no prototype could be drawn at construction
    Vector3f m_TerrainPosition;
    Vector3f m_TerrainSize;
    std::unique_ptr<TreeBinaryTree> m_Tree;
    dynamic_array<uint32_t> m_FullTrees;
    dynamic_array<float> m_Distances; // squared x-z distances of this frame, per instance
};
