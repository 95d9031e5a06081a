/*
 * Sorts the terrain's legacy mesh trees into a binary tree of cells. Build collects the indices of
 * the drawable legacy trees in a root, and Split hands them down through vertical planes until a
 * leaf is small enough. AddLastTree later sends a single new tree down the same planes, so both
 * have to use the same world position and side test. Nodes store indices into the database's
 * instance list, which makes them valid only as long as that list keeps its order. Each leaf also
 * owns a billboard mesh, which is dropped when its trees change.
 */
#include "Runtime/Terrain/TreeBinaryTree.h"

#include <cmath>

#include "Runtime/Meshes/Mesh.h"

namespace TreeBinaryTreeDetail
{
// Instance positions are fractions of the terrain's size: 0.5 on a terrain 200 wide that starts at
// 100 gives 0.5 * 200 + 100 = 200.
Vector3f WorldPosition(const TreeInstance& tree, const Vector3f& position, const Vector3f& size)
{
    return Scale(tree.position, size) + position;
}
} // namespace TreeBinaryTreeDetail

TreeBinaryTree::TreeBinaryTree(TreeDatabase* inDatabase) : database(inDatabase), instances(kMemTerrain) {}

TreeBinaryTree::~TreeBinaryTree()
{
    DestroyMesh();
    right.reset();
    left.reset();
}

// Works as well when there is no mesh or a script has destroyed it. usedState is left as it is, so
// the caller sets it to match.
void TreeBinaryTree::DestroyMesh()
{
    if (Mesh* m = mesh)
        DestroySingleObject(m);
    mesh = PPtr<Mesh>();
}

namespace TreeBinaryTreeBuilder
{
// The prototype's box already contains the prefab's scale, so just the instance's scale is
// applied. A box from (-2, 0, -2) to (2, 10, 2) with width scale 1.5 and height scale 2 reaches
// from (-3, 0, -3) to (3, 20, 3) around the tree. Adding both corners keeps the box right when a
// negative scale swaps them.
void EncapsulateBounds(MinMaxAABB& box, const TreeInstance& instance,
                       const std::vector<TreeDatabase::Prototype>& prototypes, const Vector3f& position,
                       const Vector3f& size)
{
    const Vector3f w = TreeBinaryTreeDetail::WorldPosition(instance, position, size);
    AABB bounds;
    if (instance.index >= 0 && (size_t)instance.index < prototypes.size())
        bounds = prototypes[(size_t)instance.index].bounds;
    const Vector3f c = bounds.m_Center, e = bounds.m_Extent;
    const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
    box.Encapsulate(w + Scale(s, c - e));
    box.Encapsulate(w + Scale(s, c + e));
}

MinMaxAABB CalculateBounds(const dynamic_array<TreeInstance>& instances, const dynamic_array<uint32_t>& indices,
                           const std::vector<TreeDatabase::Prototype>& prototypes, const Vector3f& position,
                           const Vector3f& size)
{
    if (indices.empty())
        return MinMaxAABB(position, position);
    MinMaxAABB box;
    for (uint32_t i : indices)
        EncapsulateBounds(box, instances[i], prototypes, position, size);
    return box;
}

// Measures the trees' standing points without their sizes, so that one huge tree cannot pull the
// splitting plane aside. The box is gathered in fractions and scaled once at the end.
MinMaxAABB CalculatePosBounds(const dynamic_array<TreeInstance>& instances, const dynamic_array<uint32_t>& indices,
                              const Vector3f& position, const Vector3f& size)
{
    if (indices.empty())
        return MinMaxAABB(position, position);
    MinMaxAABB box;
    for (uint32_t i : indices)
        box.Encapsulate(instances[i].position);
    return MinMaxAABB(Scale(box.m_Min, size) + position, Scale(box.m_Max, size) + position);
}

std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& database, const Vector3f& position, const Vector3f& size, int leafSize)
{
    const dynamic_array<TreeInstance>& trees = database.GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetRuntimePrototypes();
    std::unique_ptr<TreeBinaryTree> root(new TreeBinaryTree(&database));
    for (size_t i = 0; i < trees.size(); ++i)
    {
        const int p = trees[i].index;
        if (p >= 0 && (size_t)p < prototypes.size() && prototypes[(size_t)p].kind == TreeDatabase::Prototype::kLegacyMesh)
            root->instances.push_back((uint32_t)i);
    }
    if (root->instances.empty())
        return nullptr;
    Split(*root, position, size, leafSize);
    return root;
}

// Bounds are set before the first return, so leaves have them too. Trees that span 100 in x from 0
// and 40 in z are cut at x = 50: the plane distance is -50, and a tree at x = 60 gives 10 and goes
// left.
void Split(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int leafSize)
{
    const dynamic_array<TreeInstance>& trees = node.database->GetInstances();
    node.bounds = CalculateBounds(trees, node.instances, node.database->GetRuntimePrototypes(), position, size);
    if ((int)node.instances.size() <= leafSize)
        return;
    const MinMaxAABB at = CalculatePosBounds(trees, node.instances, position, size);
    const float hx = (at.m_Max.x - at.m_Min.x) * 0.5f, hz = (at.m_Max.z - at.m_Min.z) * 0.5f;
    // Trees all on one spot cannot be split: they stay one (large) leaf.
    if (!(std::fabs(hx) > 0.000001f) && !(std::fabs(hz) > 0.000001f))
        return;
    const Vector3f axis = hx > hz ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    node.planeNormal = axis;
    node.planeDistance = -Dot(axis, at.GetCenter());
    dynamic_array<uint32_t> positive(kMemTerrain), rest(kMemTerrain);
    for (uint32_t i : node.instances)
    {
        if (node.IsOnPositiveSide(TreeBinaryTreeDetail::WorldPosition(trees[i], position, size)))
            positive.push_back(i);
        else
            rest.push_back(i);
    }
    // Rounding can put trees that stand very close together on one side of the plane. Splitting on
    // would then recurse forever with the same list, so the node stays a leaf.
    if (positive.empty() || rest.empty())
        return;
    node.instances.clear();
    node.left.reset(new TreeBinaryTree(node.database));
    node.left->instances.swap(positive);
    node.right.reset(new TreeBinaryTree(node.database));
    node.right->instances.swap(rest);
    Split(*node.left, position, size, leafSize);
    Split(*node.right, position, size, leafSize);
}

// The boxes grow on the way down, before it is known whether the leaf has room. After false they
// already contain the tree, which does not matter once the caller rebuilds.
bool AddLastTree(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int leafSize)
{
    const dynamic_array<TreeInstance>& trees = node.database->GetInstances();
    if (trees.empty())
        return false;
    const uint32_t last = (uint32_t)(trees.size() - 1);
    const TreeInstance& tree = trees[last];
    const std::vector<TreeDatabase::Prototype>& prototypes = node.database->GetRuntimePrototypes();
    EncapsulateBounds(node.bounds, tree, prototypes, position, size);
    if (node.left != nullptr && node.right != nullptr)
    {
        TreeBinaryTree& child = node.IsOnPositiveSide(TreeBinaryTreeDetail::WorldPosition(tree, position, size)) ? *node.left : *node.right;
        return AddLastTree(child, position, size, leafSize);
    }
    // The cell's billboard mesh no longer shows all its trees.
    node.cachedSortDirection = -1;
    if (node.usedState != 0)
    {
        // State 0 makes RenderBatch build the mesh again, with the new tree in it.
        node.usedState = 0;
        node.DestroyMesh();
    }
    if (!node.instances.empty())
    {
        // Leaves are not split here. At a leaf size of 500 the 1000th tree still goes in and the
        // next one returns false.
        if ((int)node.instances.size() >= 2 * leafSize)
            return false;
        node.instances.push_back(last);
        EncapsulateBounds(node.bounds, tree, prototypes, position, size);
    }
    else
    {
        node.instances.push_back(last);
        node.bounds = CalculateBounds(trees, node.instances, prototypes, position, size);
    }
    return true;
}
} // namespace TreeBinaryTreeBuilder
