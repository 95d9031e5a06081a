#pragma once
// The legacy mesh trees of one terrain split into cells of at most a leaf size of trees by
// alternating vertical planes, so the frame pass can skip far cells, draw a far cell as one
// billboard mesh and look at single trees only near the full-tree distance. LOD trees are not in it.
#include <cstdint>
#include <memory>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Terrain/TerrainDatabases.h"

class Mesh;

struct TreeBinaryTree
{
    explicit TreeBinaryTree(TreeDatabase* database);
    ~TreeBinaryTree();

    TreeDatabase* database;
    dynamic_array<uint32_t> instances; // empty in inner nodes
    MinMaxAABB bounds;
    PPtr<Mesh> mesh; // the cell's billboards, owned; held by reference, a script may destroy it
    int32_t cachedSortDirection = 0;
    int32_t sortDirection = 0;
    int32_t usedState = 0; // 0 no mesh, 1 used this frame, -1 not yet used this frame
    Vector3f planeNormal = Vector3f(0.0f, 0.0f, 0.0f);
    float planeDistance = 0.0f;
    std::unique_ptr<TreeBinaryTree> left;  // the trees on the plane's positive side
    std::unique_ptr<TreeBinaryTree> right;

    bool IsOnPositiveSide(const Vector3f& p) const { return Dot(planeNormal, p) + planeDistance > 0.0f; }
    void DestroyMesh();

private:
    TreeBinaryTree(const TreeBinaryTree&) = delete;
    TreeBinaryTree& operator=(const TreeBinaryTree&) = delete;
};

namespace TreeBinaryTreeBuilder
{
enum { kLeafSize = 500 };

// Null when no legacy mesh tree stands on the terrain.
std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& database, const Vector3f& position, const Vector3f& size, int leafSize);
void Split(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int leafSize);
// Files the database's last tree; false when its leaf already holds twice the leaf size (the caller
// rebuilds the tree).
bool AddLastTree(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int leafSize);

MinMaxAABB CalculateBounds(const dynamic_array<TreeInstance>& instances, const dynamic_array<uint32_t>& indices,
                           const std::vector<TreeDatabase::Prototype>& prototypes, const Vector3f& position,
                           const Vector3f& size);
MinMaxAABB CalculatePosBounds(const dynamic_array<TreeInstance>& instances, const dynamic_array<uint32_t>& indices,
                              const Vector3f& position, const Vector3f& size);
void EncapsulateBounds(MinMaxAABB& box, const TreeInstance& instance,
                       const std::vector<TreeDatabase::Prototype>& prototypes, const Vector3f& position,
                       const Vector3f& size);
} // namespace TreeBinaryTreeBuilder
