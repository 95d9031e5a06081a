/*
 * Stores the nodes in one array and links them by index, so a proxy id is simply the index of its
 * leaf. Both walks pop an index from a local stack, drop the whole subtree when its box cannot
 * matter, and otherwise push the two children or hand the leaf to the callback. The callback
 * steers the walk through its return value. Leaves are tested by their fat boxes, so a callback
 * can be given a proxy whose exact shape is not hit.
 */
#pragma once
// A bounding-volume tree of fat boxes: leaves are proxies, every inner node has two children. Boxes
// are grown by a margin and predicted along their displacement so that slow movers stay put.
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Common/b2GrowableStack.h"

constexpr int32_t b2_nullNode = -1;

struct b2TreeNode
{
    // Testing child1 alone is enough because an inner node has both children.
    bool IsLeaf() const { return child1 == b2_nullNode; }

    b2AABB aabb;
    void* userData;
    // Both links share one storage, so a node can have a parent or be chained in the free list,
    // but not both at once.
    union
    {
        int32_t parent;
        int32_t next;
    };
    int32_t child1;
    int32_t child2;
    // 0 for a leaf, -1 for a free node.
    int32_t height;
};

class b2DynamicTree
{
public:
    b2DynamicTree();
    ~b2DynamicTree();
    // The tree holds a raw node array; a memberwise copy would leave two trees pointing to the
    // same one.
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    int32_t CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32_t proxyId);
    // False, changing nothing, while the fat box still holds the box.
    bool MoveProxy(int32_t proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void* GetUserData(int32_t proxyId) const { return m_nodes[proxyId].userData; }
    // The reference points into the node array and the id is not checked, so use it only for a
    // live proxy and do not keep it across changes to the tree.
    const b2AABB& GetFatAABB(int32_t proxyId) const { return m_nodes[proxyId].aabb; }

    // callback->QueryCallback(proxyId) answers whether the walk goes on.
    template<typename T> void Query(T* callback, const b2AABB& aabb) const;
    // callback->RayCastCallback(subInput, proxyId) answers 0 to end, a positive new max fraction, or a
    // negative value to go on unchanged.
    template<typename T> void RayCast(T* callback, const b2RayCastInput& input) const;

    void Validate() const;
    int32_t GetHeight() const;
    int32_t GetMaxBalance() const;
    float GetAreaRatio() const;
    void RebuildBottomUp();
    void ShiftOrigin(const b2Vec2& newOrigin);

    int32_t GetNodeCapacity() const { return m_nodeCapacity; }
    int32_t GetNodeCount() const { return m_nodeCount; }
    int32_t GetRoot() const { return m_root; }
    const b2TreeNode& GetNode(int32_t index) const { return m_nodes[index]; }

private:
    int32_t AllocateNode();
    void FreeNode(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    int32_t Balance(int32_t index);
    int32_t ComputeHeight() const;
    int32_t ComputeHeight(int32_t nodeId) const;
    void ValidateStructure(int32_t index) const;
    void ValidateMetrics(int32_t index) const;

    int32_t m_root;
    b2TreeNode* m_nodes;
    int32_t m_nodeCount;
    int32_t m_nodeCapacity;
    int32_t m_freeList;
    uint32_t m_path;
    int32_t m_insertionCount;
};

template<typename T>
inline void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    // The stack lives in the call, so the walk keeps no state in the tree.
    b2GrowableStack<int32_t, 256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        // An empty tree has a null root, which ends the walk here without a callback.
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, aabb))
            continue;
        if (node->IsLeaf())
        {
            // A false answer ends the entire query, not just this branch.
            if (!callback->QueryCallback(nodeId))
                return;
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

// Leaves come in stack order, not by distance along the ray, so the first callback need not be the
// nearest hit. A callback that wants the nearest returns its hit fraction to shorten the ray.
template<typename T>
inline void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    const b2Vec2 p1 = input.p1;
    const b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    r.Normalize();

    // The separating axis of the segment.
    const b2Vec2 v = b2Cross(1.0f, r);
    // Dotted with a box's half extents, this gives half the box's width measured along v.
    const b2Vec2 absV = b2Abs(v);

    float maxFraction = input.maxFraction;
    b2AABB segmentAABB;
    {
        // Fractions are measured on the full p2 - p1, not on the unit vector r.
        const b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<int32_t, 256> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;

        const b2Vec2 c = node->aabb.GetCenter();
        const b2Vec2 h = node->aabb.GetExtents();
        // The box around a slanted ray covers much empty space, which this test rejects. For a ray
        // from (0,0) to (4,4) and a box centred at (3,1) with half extents 0.5, the line is 1.41
        // from the centre and the box reaches 0.71, so 0.71 remains and the node is skipped.
        const float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(absV, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            // Passes on the current limit, so the leaf's own test can reject hits beyond one
            // already found.
            subInput.maxFraction = maxFraction;
            const float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                // Taken as it is, without a minimum: to shorten the ray, the callback must return
                // no more than the fraction it was given. Nodes already on the stack meet the new
                // box when they are popped.
                maxFraction = value;
                const b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
