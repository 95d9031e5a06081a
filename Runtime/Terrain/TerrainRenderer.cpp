/*
 * Draws one terrain as a quadtree of patches whose detail follows the camera, and exports its
 * patches as meshes. RenderStep1 chooses which nodes are drawn, RenderStep2 splits nodes until
 * adjoining patches differ by at most one level, and RenderStep3 queues renderers for the result.
 * Steps 2 and 3 read the node states of adjoining terrains, so each step has to be finished on all
 * of them before the next begins. Step 3 only flags stale buffers; PrepareBuffers fills them
 * later. Vertex buffers pass between nodes through a free list, while index buffers are shared by
 * edge mask.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

namespace
{
// A missing wrapper, a wrapper without a buffer and a buffer the device has lost all count the
// same, so callers need one test to decide on a rebuild.
bool IsLost(const SharedGfxBuffer* buffer)
{
    return buffer == nullptr || buffer->GetBuffer() == nullptr || buffer->GetBuffer()->IsLost();
}

// Patches per side at a level of a tree of `levels` levels.
int PatchesPerSide(int levels, int level)
{
    // Level 0 is the finest and level `levels` the single root: a tree of 3 levels has 8 patches
    // per side at level 0, then 4, 2 and 1.
    return 1 << (levels - level);
}
} // namespace

// ---- QuadTreeNode --------------------------------------------------------------------------------

void QuadTreeNode::PrepareBuffers(TerrainRenderer& renderer)
{
    // Brings the node's buffers up to date. The old vertex buffer goes back to the free list
    // before a new one is asked for, so the same buffer can be reused when the list was empty.
    if ((flags & kRebuildVertices) != 0 || IsLost(vertexBuffer))
    {
        if (vertexBuffer != nullptr)
            renderer.ReclaimPatchVertexBuffer(vertexBuffer);
        vertexBuffer = nullptr;
        renderer.GetPatchVertexStream(x, z, level, &vertexBuffer);
        flags &= ~kRebuildVertices;
    }
    if ((flags & kChooseIndexBuffer) == 0 && !IsLost(indexBuffer))
        return;
    // Borrowed from the renderer's table of index buffers. The node must not release it, as other
    // patches with the same mask use it too.
    indexBuffer = renderer.GetPatchIndexBuffer(edgeMask);
    flags &= ~kChooseIndexBuffer;
}

// ---- construction --------------------------------------------------------------------------------

TerrainRenderer::TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> data, const Vector3f& position)
    : m_TerrainInstanceID(terrainInstanceID), m_Data(data), m_Position(position), m_Nodes(kMemTerrain), m_Levels(0),
      m_CameraPosition(0, 0, 0), m_ClampLevel(0), m_DistanceScale(0), m_BaseMapDistanceSqr(0), m_Generation(0),
      m_FreeVertexBuffers(kMemTerrain), m_VertexFormat(nullptr)
{
    // The pointer tables have to be null before use: lookups test the neighbours and
    // GetPatchIndexBuffer tests the slots.
    for (TerrainRenderer*& n : m_Neighbors)
        n = nullptr;
    for (SharedGfxBuffer*& b : m_IndexBuffers)
        b = nullptr;
    m_LightmapIndex[0] = m_LightmapIndex[1] = 0xFFFF;
    m_LightmapST[0] = m_LightmapST[1] = Vector4f(1, 1, 0, 0);
    // The level count has to be known before RebuildNodes, which sizes the tree by it. Without
    // data it stays 0 and the tree is a single node.
    if (TerrainData* terrainData = GetTerrainData())
        m_Levels = terrainData->GetHeightmap().GetLevels();
    RebuildNodes();
}

// Users of the nodes are told first, while nodes and buffers still exist. RemoveMesh then moves
// each node's vertex buffer to the free list, and ReleaseBuffers empties that list; the other way
// round, buffers added afterwards would not be released.
TerrainRenderer::~TerrainRenderer()
{
    m_NodeRendererUsers.Notify(kIntermediateNotifyAssetDeleted);
    for (QuadTreeNode& node : m_Nodes)
        RemoveMesh(node);
    ReleaseBuffers();
}

// Releases the free vertex buffers and the shared index buffers, but not vertex buffers still held
// by nodes. Callers run RemoveMesh on the nodes beforehand.
void TerrainRenderer::ReleaseBuffers()
{
    for (SharedGfxBuffer* buffer : m_FreeVertexBuffers)
        buffer->Release();
    m_FreeVertexBuffers.clear();
    for (SharedGfxBuffer*& buffer : m_IndexBuffers)
    {
        if (buffer != nullptr)
            buffer->Release();
        buffer = nullptr;
    }
}

// The pointers are borrowed and only this side of the link is set; the adjoining terrain needs its
// own call to see this one. Null means an open edge.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[kLeft] = left;
    m_Neighbors[kTop] = top;
    m_Neighbors[kRight] = right;
    m_Neighbors[kBottom] = bottom;
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return m_Data;
}

void TerrainRenderer::RebuildNodes()
{
    TerrainData* data = GetTerrainData();
    const int levels = m_Levels;
    // The sum 1 + 4 + 16 + ... over all levels: for 3 levels (256 - 1) / 3 = 85, which is 64 + 16
    // + 4 + 1.
    const size_t count = (((size_t)1 << (2 * (levels + 1))) - 1) / 3;
    QuadTreeNode fresh = {};
    // No computed mask is negative, so the first BuildRenderer sees a change and asks for an index
    // buffer.
    fresh.edgeMask = -1;
    fresh.maxHeightError = 1.0f;
    m_Nodes.resize_initialized(count, fresh);
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    for (int level = 0; level <= levels; ++level)
    {
        const int n = PatchesPerSide(levels, level);
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
            {
                QuadTreeNode& node = m_Nodes[(size_t)GetIndex(x, z, level)];
                node.x = x;
                node.z = z;
                node.level = level;
                node.maxHeightError = heightmap.GetMaximumHeightError(x, z, level);
                node.bounds = heightmap.CalculateBounds(x, z, level);
                // The heightmap works in terrain space; node bounds are kept in world space, where
                // the camera distance is measured.
                node.bounds.GetCenter() += m_Position;
            }
    }
}

// For a heightmap that may have another size. Users of the nodes are notified and buffers
// reclaimed while the old nodes still exist, because RebuildNodes may resize the array under them.
void TerrainRenderer::ReloadAll()
{
    m_NodeRendererUsers.Notify(kIntermediateNotifyAssetDeleted);
    CleanupMeshes();
    if (TerrainData* data = GetTerrainData())
        m_Levels = data->GetHeightmap().GetLevels();
    RebuildNodes();
    ++m_Generation;
}

// Takes over new height errors without touching the tree's shape. Vertices are flagged for
// rebuilding as well; bounds are not updated here, which is ReloadBounds' part.
void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    for (QuadTreeNode& node : m_Nodes)
    {
        node.maxHeightError = heightmap.GetMaximumHeightError(node.x, node.z, node.level);
        node.flags |= QuadTreeNode::kRebuildVertices;
    }
}

void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    for (QuadTreeNode& node : m_Nodes)
    {
        node.bounds = heightmap.CalculateBounds(node.x, node.z, node.level);
        node.bounds.GetCenter() += m_Position;
    }
}

// ---- lookup --------------------------------------------------------------------------------------

int TerrainRenderer::GetIndex(int x, int z, int level) const
{
    // Levels lie one after the other, finest first, each stored row by row. In a tree of 3 levels,
    // node (1, 0) of level 2 has index 64 + 16 + 1 = 81, and the root has the last one, 84.
    int index = 0;
    for (int i = 0; i < level; ++i)
    {
        const int n = PatchesPerSide(m_Levels, i);
        index += n * n;
    }
    return index + x + z * PatchesPerSide(m_Levels, level);
}

// Coordinates one step outside this terrain give a node of the adjoining terrain. Use
// GetNodeAndRenderer when the node is to be changed or followed further, since its parent and
// children have to be looked up in its owner.
QuadTreeNode* TerrainRenderer::GetNode(int x, int z, int level)
{
    TerrainRenderer* owner = nullptr;
    return GetNodeAndRenderer(x, z, level, owner);
}

// `owner` is set exactly when a node is returned. Coordinates may lie one patch outside on one
// axis; diagonal steps and anything farther give null.
QuadTreeNode* TerrainRenderer::GetNodeAndRenderer(int x, int z, int level, TerrainRenderer*& owner)
{
    owner = nullptr;
    if (level < 0 || level > m_Levels || m_Nodes.empty())
        return nullptr;
    // With 8 patches per side, (-1, 5) becomes (7, 5) in the left terrain and (8, 5) becomes (0,
    // 5) in the right one.
    const int n = PatchesPerSide(m_Levels, level);
    TerrainRenderer* next = nullptr;
    if (x == -1 && z >= 0 && z < n)
        next = m_Neighbors[kLeft], x = n - 1;
    else if (x == n && z >= 0 && z < n)
        next = m_Neighbors[kRight], x = 0;
    else if (z == n && x >= 0 && x < n)
        next = m_Neighbors[kTop], z = 0;
    else if (z == -1 && x >= 0 && x < n)
        next = m_Neighbors[kBottom], z = n - 1;
    else if (x >= 0 && x < n && z >= 0 && z < n)
    {
        owner = this;
        return &m_Nodes[(size_t)GetIndex(x, z, level)];
    }
    else
        return nullptr;
    // One step only: a neighbour of another size has nothing there.
    if (next == nullptr || level > next->m_Levels || next->m_Nodes.empty())
        return nullptr;
    // The coordinates were wrapped with this terrain's count and must be checked against the
    // other's before indexing: x = 7 from 8 per side does not exist in a terrain with 4.
    const int m = PatchesPerSide(next->m_Levels, level);
    if (x >= m || z >= m)
        return nullptr;
    owner = next;
    return &next->m_Nodes[(size_t)next->GetIndex(x, z, level)];
}

QuadTreeNode* TerrainRenderer::FindNeighbor(const QuadTreeNode& node, int direction)
{
    TerrainRenderer* owner = nullptr;
    return FindNeighborAndRenderer(node, direction, owner);
}

QuadTreeNode* TerrainRenderer::FindNeighborAndRenderer(const QuadTreeNode& node, int direction, TerrainRenderer*& owner)
{
    // The order is left, right, top, bottom. CalculateEdgeMask uses the same direction number as
    // the bit number, so changing this order changes which index strip a patch gets.
    static const int kStep[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    return GetNodeAndRenderer(node.x + kStep[direction & 3][0], node.z + kStep[direction & 3][1], node.level, owner);
}

QuadTreeNode* TerrainRenderer::FindChild(const QuadTreeNode& node, int child)
{
    if (node.level <= 0)
        return nullptr;
    // Bit 0 of `child` picks the half along x and bit 1 the half along z: child 2 of node (3, 1)
    // is (6, 3), one level finer.
    return GetNode(node.x * 2 + (child & 1), node.z * 2 + ((child >> 1) & 1), node.level - 1);
}

QuadTreeNode* TerrainRenderer::FindParent(const QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return nullptr;
    // Integer division undoes FindChild: (6, 3) and (7, 3) both lead back to (3, 1).
    return GetNode(node.x / 2, node.z / 2, node.level + 1);
}

// A bit is set where the edge can keep full detail: nothing adjoins, or the adjoining patch is as
// fine or finer. A hidden neighbour means a coarser node covers that area, so the bit stays clear
// and the strip for that mask fits the coarser edge. With only the top side coarser the mask is 1
// + 2 + 8 = 11. Run it after step 2, when the states are final.
int TerrainRenderer::CalculateEdgeMask(const QuadTreeNode& node)
{
    int mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        const QuadTreeNode* neighbor = FindNeighbor(node, direction);
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kHidden)
            mask |= 1 << direction;
    }
    return mask;
}

// ---- step 1 --------------------------------------------------------------------------------------

void TerrainRenderer::RenderStep1(const Camera* camera, int maximumLOD, float pixelError, float baseMapDistance)
{
    if (camera == nullptr)
        return;
    const Rectf rect = camera->GetCameraRect(true);
    Transform* transform = camera->GetGameObjectPtr() != nullptr
                               ? static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentTransform())
                               : nullptr;
    // A camera without a transform is taken to stand at the origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    RenderStep1(position, camera->GetNear(), camera->GetFov(), rect.height, maximumLOD, pixelError, baseMapDistance);
}

void TerrainRenderer::RenderStep1(const Vector3f& cameraPosition, float nearClip, float fov, float pixelHeight,
                                  int maximumLOD, float pixelError, float baseMapDistance)
{
    // Keeps the finest level allowed within the tree. A negative value allows everything down to
    // level 0, and a value above the root's level draws just the root.
    m_ClampLevel = maximumLOD < 0 ? 0 : (maximumLOD < m_Levels ? maximumLOD : m_Levels);
    const float kPi = 3.1415927f;
    // For a positive near plane this is 1 / tan(fov / 2), with fov in degrees.
    const float slope = nearClip / std::fabs(nearClip * std::tan(fov * 0.5f / 360.0f * 2.0f * kPi));
    // Distance per unit of height error at which that error covers the permitted pixels. With a 90
    // degree fov, 1000 pixels and a pixel error of 5 it is 1 / (10 / 1000) = 100, so a node with
    // an error of 2 is split up to a distance of 200. The pixel error must not be zero.
    m_DistanceScale = slope / ((pixelError + pixelError) / pixelHeight);
    // Squared once here, so that the per-node tests need no square root.
    m_BaseMapDistanceSqr = baseMapDistance * baseMapDistance;
    m_CameraPosition = cameraPosition;
    if (QuadTreeNode* root = GetRoot())
        RecursiveCalculateLod(*root);
}

// Distance to the nearest point of the box, so it is 0 when the camera is inside. For a box from 0
// to 10 on x and a camera at x = 13, level with it on the other axes, the result is 9.
float TerrainRenderer::SquaredDistanceToCamera(const AABB& bounds) const
{
    const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
    float d = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float p = m_CameraPosition[axis];
        const float excess = p < lo[axis] ? lo[axis] - p : (p > hi[axis] ? p - hi[axis] : 0.0f);
        d += excess * excess;
    }
    return d;
}

// Below a hidden node everything is hidden already, so the walk stops there and costs only as much
// as the part that was visible before. Code that sets a state has to keep this rule, or finer
// patches stay visible under a coarser one.
void TerrainRenderer::MarkDescendantsHidden(QuadTreeNode& node)
{
    for (int child = 0; child < 4; ++child)
    {
        QuadTreeNode* c = FindChild(node, child);
        if (c != nullptr && c->state != QuadTreeNode::kHidden)
        {
            c->state = QuadTreeNode::kHidden;
            MarkDescendantsHidden(*c);
        }
    }
}

void TerrainRenderer::RecursiveCalculateLod(QuadTreeNode& node)
{
    const float d2 = SquaredDistanceToCamera(node.bounds);
    const float reach = m_DistanceScale * node.maxHeightError;
    // Draws the node when it is far enough for its error, or when no finer level is allowed or
    // exists. Both sides are squared to match d2. An infinite error is always in reach and splits
    // down to the clamp level.
    if (d2 > reach * reach || node.level == m_ClampLevel || node.level == 0)
    {
        node.state = QuadTreeNode::kDrawn;
        // Decides in step 3 between the splat materials and the single base map material.
        if (d2 < m_BaseMapDistanceSqr)
            node.flags |= QuadTreeNode::kWithinBaseMapDistance;
        else
            node.flags &= ~QuadTreeNode::kWithinBaseMapDistance;
        MarkDescendantsHidden(node);
        return;
    }
    // A split node draws nothing itself; its four children cover the area and decide for
    // themselves.
    node.state = QuadTreeNode::kSplit;
    for (int child = 0; child < 4; ++child)
        if (QuadTreeNode* c = FindChild(node, child))
            RecursiveCalculateLod(*c);
}

// ---- step 2 --------------------------------------------------------------------------------------

void TerrainRenderer::RenderStep2()
{
    if (QuadTreeNode* root = GetRoot())
        EnforceLodTransitions(*root);
}

// Finds drawn patches with a neighbour more than one level coarser. A hidden neighbour of equal
// level means something coarser is drawn there. If its parent is visible the gap is one level,
// which the edge strips can bridge; if the parent is hidden too, the gap is larger and the other
// side must be split.
void TerrainRenderer::EnforceLodTransitions(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kHidden)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int child = 0; child < 4; ++child)
            if (QuadTreeNode* c = FindChild(node, child))
                EnforceLodTransitions(*c);
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbor = FindNeighborAndRenderer(node, direction, owner);
        // `owner` is valid whenever `neighbor` is, so the order of these tests matters. A hidden
        // root has no parent to split and is skipped.
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kHidden || neighbor == owner->GetRoot())
            continue;
        QuadTreeNode* parent = owner->FindParent(*neighbor);
        if (parent != nullptr && parent->state == QuadTreeNode::kHidden)
            owner->ForceSplitParent(*parent);
    }
}

// Makes the hidden node visible by splitting what covers it. If its parent is hidden as well, the
// recursion first splits higher up. With a level 3 node drawn and a level 1 node asked for, level
// 3 is split first, then level 2, and level 1 ends up drawn.
void TerrainRenderer::ForceSplitParent(QuadTreeNode& node)
{
    QuadTreeNode* parent = FindParent(node);
    if (parent == nullptr)
        return;
    if (parent->state == QuadTreeNode::kHidden)
        ForceSplitParent(*parent);
    // An already split parent needs nothing more. After the recursion above, a parent that was
    // hidden is normally drawn by now.
    if (parent->state != QuadTreeNode::kDrawn)
        return;
    QuadTreeNode* children[4];
    for (int child = 0; child < 4; ++child)
    {
        children[child] = FindChild(*parent, child);
        QuadTreeNode* c = children[child];
        if (c == nullptr)
            continue;
        c->state = QuadTreeNode::kDrawn;
        // Step 1 stopped above these children, so their base map flag may be left from an earlier
        // camera position and is set anew.
        if (SquaredDistanceToCamera(c->bounds) < m_BaseMapDistanceSqr)
            c->flags |= QuadTreeNode::kWithinBaseMapDistance;
        else
            c->flags &= ~QuadTreeNode::kWithinBaseMapDistance;
        MarkDescendantsHidden(*c);
    }
    // Split before the children look at their neighbours, so that none of them sees the parent drawn.
    parent->state = QuadTreeNode::kSplit;
    // The finer children may now adjoin patches that are too coarse in turn, so the rule spreads
    // outwards, across terrain borders too. It ends because splits only ever refine.
    for (QuadTreeNode* c : children)
        if (c != nullptr)
            EnforceLodTransitions(*c);
}

// ---- step 3 --------------------------------------------------------------------------------------

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows, int reflectionProbeUsage,
                                  Transform* probeAnchor, const dynamic_array<Material*>& splatMaterials,
                                  Material* baseMapMaterial)
{
    TerrainData* data = GetTerrainData();
    QuadTreeNode* root = GetRoot();
    // Leaves the nodes' previous states alone, so the next complete pass still knows which buffers
    // they hold.
    if (data == nullptr || root == nullptr)
        return;
    // Holds the address of the caller's material list, which is fine because it is used only
    // during this call.
    const Step3Parameters parameters = {camera,      layer,           castShadows, reflectionProbeUsage,
                                        probeAnchor, &splatMaterials, baseMapMaterial};
    RecursiveRenderMeshes(*root, parameters);
}

// Creates nothing: it only leaves flags for PrepareBuffers. A changed mask needs just another
// index buffer, since the vertices do not depend on the neighbours' level.
void TerrainRenderer::BuildRenderer(QuadTreeNode& node, bool rebuild, int edgeMask)
{
    if (rebuild)
        node.flags |= QuadTreeNode::kRebuildVertices;
    if (edgeMask != node.edgeMask)
    {
        node.edgeMask = edgeMask;
        node.flags |= QuadTreeNode::kChooseIndexBuffer;
    }
}

// Compares the state chosen now with the one from the previous pass, and frees buffers where a
// node stopped being drawn.
void TerrainRenderer::RecursiveRenderMeshes(QuadTreeNode& node, const Step3Parameters& parameters)
{
    const int state = node.state, previous = node.previousState;
    if (state == QuadTreeNode::kDrawn)
    {
        // A newly drawn node needs fresh vertices. An infinite height error has them rebuilt on
        // every pass.
        const bool rebuild = previous != QuadTreeNode::kDrawn || node.maxHeightError > std::numeric_limits<float>::max();
        BuildRenderer(node, rebuild, CalculateEdgeMask(node));
        Matrix4x4f matrix;
        matrix.SetTranslate(m_Position);
        // Near patches get one renderer per splat material, all sharing the node's buffers; far
        // ones get a single renderer.
        if ((node.flags & QuadTreeNode::kWithinBaseMapDistance) != 0)
        {
            for (Material* material : *parameters.splatMaterials)
                CreateQuadTreeNodeRenderer(node, matrix, material, parameters);
        }
        else
            CreateQuadTreeNodeRenderer(node, matrix, parameters.baseMapMaterial, parameters);
        // The recursion stops at a drawn node, so the children drawn last time have to be cleaned
        // up from here.
        if (previous == QuadTreeNode::kSplit)
            for (int child = 0; child < 4; ++child)
                if (QuadTreeNode* c = FindChild(node, child))
                    RecursiveRemoveMeshes(*c);
    }
    else if (state == QuadTreeNode::kSplit)
    {
        // The patch was coarser last time; its buffer goes to the free list before the children
        // are visited, ready for them to reuse.
        if (previous == QuadTreeNode::kDrawn)
            RemoveMesh(node);
        for (int child = 0; child < 4; ++child)
            if (QuadTreeNode* c = FindChild(node, child))
                RecursiveRenderMeshes(*c, parameters);
    }
    else
    {
        if (previous == QuadTreeNode::kSplit)
            for (int child = 0; child < 4; ++child)
                if (QuadTreeNode* c = FindChild(node, child))
                    RecursiveRemoveMeshes(*c);
        if (previous == QuadTreeNode::kDrawn)
            RemoveMesh(node);
    }
    // Written last because the branches above work with the old value.
    node.previousState = state;
}

// Follows the previous states, not the current ones, because those tell which nodes held buffers
// after the last pass. Resetting them to hidden makes a second walk harmless and lets a node drawn
// later count as new.
void TerrainRenderer::RecursiveRemoveMeshes(QuadTreeNode& node)
{
    if (node.previousState == QuadTreeNode::kDrawn)
        RemoveMesh(node);
    else if (node.previousState == QuadTreeNode::kSplit)
        for (int child = 0; child < 4; ++child)
            if (QuadTreeNode* c = FindChild(node, child))
                RecursiveRemoveMeshes(*c);
    node.previousState = QuadTreeNode::kHidden;
}

// The vertex buffer is kept for reuse, while the shared index buffer is just forgotten. Clearing
// the flags loses nothing: null buffers count as lost, so PrepareBuffers fetches both again if the
// node is drawn later.
void TerrainRenderer::RemoveMesh(QuadTreeNode& node)
{
    if (node.vertexBuffer != nullptr)
    {
        ReclaimPatchVertexBuffer(node.vertexBuffer);
        node.vertexBuffer = nullptr;
        node.indexBuffer = nullptr;
    }
    node.flags &= ~(QuadTreeNode::kRebuildVertices | QuadTreeNode::kChooseIndexBuffer);
}

void TerrainRenderer::CleanupMeshes()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        // Every node that holds buffers lets them go, whatever state it was left in.
        if (node.state == QuadTreeNode::kDrawn || node.vertexBuffer != nullptr)
            RemoveMesh(node);
        // With both states hidden, the next step 3 treats every drawn node as new and rebuilds its
        // vertices.
        node.state = node.previousState = QuadTreeNode::kHidden;
    }
}

void TerrainRenderer::CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix, Material* material,
                                                 const Step3Parameters& parameters)
{
    QuadTreeNodeRenderer* renderer = new QuadTreeNodeRenderer();
    if (renderer == nullptr)
        return;
    // Node bounds are in world space, but the renderer gets them together with the matrix that
    // moves the patch to its place. Without the subtraction the terrain's position would count
    // twice.
    AABB local = node.bounds;
    local.GetCenter() -= m_Position;
    renderer->Initialize(matrix, local, PPtr<Material>(material), parameters.layer,
                         parameters.castShadows ? (ShadowCastingMode)2 : (ShadowCastingMode)0, true);
    // The renderer works with this terrain renderer and this node, so neither may go away or move
    // while it is in use; the destructor and ReloadAll notify m_NodeRendererUsers before touching
    // the nodes.
    renderer->Setup(this, &node, parameters.reflectionProbeUsage, parameters.probeAnchor);
    renderer->SetLightmapParams(m_LightmapIndex[0], m_LightmapST[0], kLightmapTypeStatic);
    renderer->SetLightmapParams(m_LightmapIndex[1], m_LightmapST[1], kLightmapTypeDynamic);
    AddIntermediateRenderer(renderer, parameters.camera);
}

// ---- buffers -------------------------------------------------------------------------------------

MeshVertexFormat* TerrainRenderer::GetPatchMeshVertexFormat()
{
    if (m_VertexFormat != nullptr)
        return m_VertexFormat;
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    if (manager == nullptr)
        return nullptr;
    // One interleaved stream: position at byte 0, normal at 12, texture coordinates at 24, which
    // makes 32 bytes per vertex. GetPatchVertexStream writes the same offsets, so change both
    // together.
    VertexChannelsInfo channels;
    channels.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
    channels.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat32, 3};
    channels.channels[kShaderChannelTexCoord0] = {0, 24, kVertexFormatFloat32, 2};
    // The lightmap coordinates are the patch coordinates themselves.
    channels.channels[kShaderChannelTexCoord1] = {0, 24, kVertexFormatFloat32, 2};
    m_VertexFormat = manager->GetMeshVertexFormat(channels);
    return m_VertexFormat;
}

// Passes ownership to the free list; the caller has to drop its own pointer.
void TerrainRenderer::ReclaimPatchVertexBuffer(SharedGfxBuffer* buffer)
{
    if (buffer != nullptr)
        m_FreeVertexBuffers.push_back(buffer);
}

void TerrainRenderer::GetPatchVertexStream(int x, int z, int level, SharedGfxBuffer** out)
{
    GfxDevice& device = GetGfxDevice();
    SharedGfxBuffer* buffer = nullptr;
    if (!m_FreeVertexBuffers.empty())
    {
        // Taken from the front while returned buffers join at the back, so the one idle longest is
        // reused first.
        buffer = m_FreeVertexBuffers[0];
        m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
        // A queued draw still reading it keeps the old bytes; this patch gets a buffer of its own.
        buffer = SharedGfxBuffer::Unshare(buffer);
    }
    // Covers an empty free list as well as an Unshare that gave nothing back.
    if (buffer == nullptr)
        buffer = SharedGfxBuffer::Create(device.CreateVertexBuffer());
    *out = buffer;
    // The caller has its buffer by now, so it goes back to the free list later even if there is no
    // data to fill it.
    TerrainData* data = GetTerrainData();
    if (data == nullptr || buffer == nullptr || buffer->GetBuffer() == nullptr)
        return;
    alignas(32) uint8_t block[kPatchVertices * kPatchStride];
    uint8_t* base = block;
    // Positions, normals and coordinates are written into one block, each starting at its own
    // offset and stepping a whole vertex at a time.
    data->GetHeightmap().FillPatchVertices(reinterpret_cast<Vector3f*>(base), kPatchStride,
                                           reinterpret_cast<Vector3f*>(base + 12), kPatchStride,
                                           reinterpret_cast<float*>(base + 24), kPatchStride, x, z, level, this);
    device.UpdateBuffer(buffer->GetBuffer(), 1, 0, sizeof(block), block, 0);
}

SharedGfxBuffer* TerrainRenderer::GetPatchIndexBuffer(int edgeMask)
{
    // One slot per combination of the four edge bits, filled on first use. It is a reference, so
    // the buffer created below lands in the table.
    SharedGfxBuffer*& slot = m_IndexBuffers[edgeMask & 15];
    if (slot != nullptr && !IsLost(slot))
        return slot;
    unsigned count = 0;
    const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(edgeMask & 15, count);
    if (strip == nullptr)
        return slot;
    std::vector<uint16_t> list;
    // Patches are drawn as triangle lists, so the strip is unrolled first. The mesh exports below
    // keep the strip as it is.
    Destripify(strip, count, list);
    GfxDevice& device = GetGfxDevice();
    // A lost buffer keeps its wrapper and is only filled again, so nodes that point to it remain
    // valid.
    if (slot == nullptr)
        slot = SharedGfxBuffer::Create(device.CreateIndexBuffer());
    if (slot->GetBuffer() != nullptr)
        device.UpdateBuffer(slot->GetBuffer(), 0, 0, (unsigned)(list.size() * sizeof(uint16_t)), list.data(), 0);
    return slot;
}

// Nodes keep their states, so drawn ones simply fetch new buffers when next prepared. The flags
// are set after RemoveMesh because that clears them, and the buffers are released once all of them
// have reached the free list.
void TerrainRenderer::UnloadFromGfxDevice()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        RemoveMesh(node);
        node.flags |= QuadTreeNode::kRebuildVertices | QuadTreeNode::kChooseIndexBuffer;
    }
    ReleaseBuffers();
    m_VertexFormat = nullptr;
}

// ---- mesh export ---------------------------------------------------------------------------------

Mesh* TerrainRenderer::GetMeshForPatch(int x, int z, int level, const Heightmap& heightmap, const TerrainRenderer* renderer)
{
    // A patch has 17 x 17 vertices, that is 16 x 16 quads. The mesh is a new object that the
    // caller has to destroy.
    enum { kVertices = 17 * 17, kHiddenAndNotSaved = 61, kAwakeCreatedFromCode = 4 };
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(kHiddenAndNotSaved);
    Vector3f positions[kVertices], normals[kVertices];
    Vector2f uvs[kVertices];
    // Here the three attributes go to separate arrays, so each stride is just the size of its
    // element.
    heightmap.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), &uvs[0].x, sizeof(Vector2f), x, z,
                                level, renderer);
    mesh->SetVertices(positions, kVertices);
    mesh->SetNormals(normals, kVertices);
    mesh->SetUv(0, uvs, kVertices);
    unsigned count = 0;
    // Mask 15 gives full detail on all four edges, which is right here because all exported
    // patches are of one level.
    const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(15, count);
    if (strip != nullptr)
        mesh->SetIndices(strip, count, 0, kPrimitiveTriangleStrip);
    // Bounds and vertices stay in terrain space; m_Position is not added.
    mesh->SetBounds(heightmap.CalculateBounds(x, z, level));
    return mesh;
}

void TerrainRenderer::CreateMeshPatches(dynamic_array<Mesh*>& out) const
{
    out.clear();
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    const int n = 1 << heightmap.GetLevels();
    // One entry per finest patch, row by row: with 8 per side, patch (2, 1) is entry 10 and its
    // name ends in [2][1].
    out.resize_initialized((size_t)n * n, nullptr);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            Mesh* mesh = GetMeshForPatch(x, z, 0, heightmap, this);
            mesh->SetName(Format("%s[%i][%i]", data->GetName(), x, z).c_str());
            out[(size_t)z * n + x] = mesh;
        }
}

// Exports positions and indices only, for finest patches that touch `bounds`. Entries are simply
// appended, so unlike in CreateMeshPatches an entry's place does not tell which patch it is.
void TerrainRenderer::CreateSharedMeshDataPatches(dynamic_array<SharedMeshData*>& out, const AABB& bounds) const
{
    enum { kVertices = 17 * 17, kPositionChannel = 1 };
    out.clear();
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    unsigned count = 0;
    // Fetched once, as all patches use the same strip, and checked before any mesh data is
    // allocated.
    const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(15, count);
    if (strip == nullptr)
        return;
    const Vector3f boxMin = bounds.GetMin(), boxMax = bounds.GetMax();
    const int n = 1 << heightmap.GetLevels();
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            AABB patch = heightmap.CalculateBounds(x, z, 0);
            // `bounds` is in world space, so the patch box is moved there for the test. The
            // exported vertices stay in terrain space.
            patch.GetCenter() += m_Position;
            const Vector3f pMin = patch.GetMin(), pMax = patch.GetMax();
            // Boxes miss each other when they are apart on any one axis. Boxes that just touch are
            // kept.
            if (pMin.x > boxMax.x || pMax.x < boxMin.x || pMin.y > boxMax.y || pMax.y < boxMin.y || pMin.z > boxMax.z ||
                pMax.z < boxMin.z)
                continue;
            SharedMeshData* shared = OSTRA_NEW(SharedMeshData, kMemVertexData)();
            shared->m_VertexData.Resize(kVertices, kPositionChannel, 0, VertexLayouts::kVertexStreamsDefault,
                                        VertexLayouts::kVertexChannelsDefault);
            StrideIterator<Vector3f> positions = shared->m_VertexData.MakeStrideIterator<Vector3f>(0);
            heightmap.FillPatchVertices(positions.ptr, (size_t)positions.stride, x, z, 0);
            // The index buffer is stored as bytes. The end is computed on the 16-bit pointer
            // before the cast, so 2 * count bytes are copied.
            shared->m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(strip),
                                         reinterpret_cast<const uint8_t*>(strip + count));
            SubMesh sub;
            sub.firstByte = 0;
            sub.indexCount = count;
            sub.topology = kPrimitiveTriangleStrip;
            sub.firstVertex = 0;
            sub.vertexCount = kVertices;
            shared->m_SubMeshes.assign(1, sub);
            out.push_back(shared);
        }
}
