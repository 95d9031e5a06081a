// The LOD side of the tree renderer: renderers per LOD tree instance in a private LOD group manager,
// their shared wind, and the hand-over of their scene nodes to the culling.
#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace TreeRendererLOD
{
// Builds, updates and destroys the renderers of a terrain's trees: what the trees of a prototype
// share is worked out first, then each tree adds its nodes, bounds, LOD group and wind entry. Node
// and bounds lists run in parallel, the nodes of one tree lie side by side, and an index per tree
// finds the first of them. Prototype data must exist before trees are made, and renderers must be
// destroyed before the allocator holding them is reset or freed. Nodes are copied out to the
// culling, after which the first visible renderer of a tree ticks the wind for its others.
// Renderers already handed out in the current frame can be set aside and deleted later.
enum { kAllocatorBlockSize = 8192 };

// Makes the allocator current for the renderers' operator new and delete while in scope.
struct CurrentAllocator
{
    explicit CurrentAllocator(ForwardLinearAllocator* allocator) { TreeIntermediateRenderer::s_Allocator = allocator; }
    // Ends at null, not at the allocator set before, so these scopes must not nest: the end of an
    // inner one would leave the rest of the outer one without an allocator.
    ~CurrentAllocator() { TreeIntermediateRenderer::s_Allocator = nullptr; }
};

MeshRenderer* AsMeshRenderer(Object* object)
{
    // Null and objects of another class both give null, so callers can pass the result of an ID
    // lookup or a LOD entry without testing it first.
    return object != nullptr && object->IsDerivedFrom(kClassID_MeshRenderer) ? static_cast<MeshRenderer*>(object) : nullptr;
}

// Relative to the transform's parent: only the renderer's own position, rotation and scale go in.
// Without a game object or a transform the matrix stays identity, which later counts as having no
// offset.
Matrix4x4f LocalMatrixOf(Renderer& renderer)
{
    Matrix4x4f m = Matrix4x4f::identity;
    if (GameObject* go = renderer.GetGameObjectPtr())
        if (Transform* t = static_cast<Transform*>(go->QueryComponentTransform()))
            m.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
    return m;
}

Tree* ExactTreeOf(Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? static_cast<Tree*>(go->QueryComponentExactTypeImplementation(Tree::GetClassIDStatic())) : nullptr;
}

// The wind of the first tree component met level by level.
PPtr<SpeedTreeWindAsset> WindAssetOf(LODGroup& group)
{
    const int levels = group.GetLODCount();
    for (int k = 0; k < levels; ++k)
        for (const LODGroup::LODRenderer& entry : group.GetLOD(k).renderers)
        {
            Renderer* r = entry.renderer;
            Tree* tree = r != nullptr ? ExactTreeOf(*r) : nullptr;
            if (tree == nullptr)
                continue;
            if (!tree->GetSpeedTreeWindAsset().IsNull())
                return tree->GetSpeedTreeWindAsset();
            // Leaves this level only. A tree component without a wind asset ends the search among
            // the level's other renderers, and the next level is tried; renderers without a tree
            // component are passed over instead.
            break;
        }
    return PPtr<SpeedTreeWindAsset>();
}

// Renderers whose tree renderer went in the frame they were handed to the culling.
struct RetiredRenderers
{
    int frame;
    // Holds the memory of the renderers below. The plain pointers do not delete them, so whoever
    // removes an entry has to run their destructors first.
    std::unique_ptr<ForwardLinearAllocator> allocator;
    std::vector<TreeIntermediateRenderer*> renderers;
};
// One list for all tree renderers, as an entry has to outlast the tree renderer it came from.
std::vector<RetiredRenderers>& Retired()
{
    static std::vector<RetiredRenderers> retired;
    return retired;
}

// Takes the pointer by reference and leaves it null, so a second call on the same field does
// nothing.
void ReleaseSheet(ShaderPropertySheet*& sheet)
{
    if (sheet != nullptr)
        sheet->Release(kMemShader);
    sheet = nullptr;
}

void PrepareSheets(TreeRenderer::LODTreeInstanceData& data)
{
    // Only a sheet that is still empty is prepared, so calling this again for an entry already set
    // up changes nothing. A null sheet means the prototype had no use for that kind when the entry
    // was made.
    if (data.meshSheet != nullptr && data.meshSheet->GetPropertyCount() == 0)
        SpeedTreeWindManager::PrepareWindProperties(*data.meshSheet, false);
    if (data.billboardSheet != nullptr && data.billboardSheet->GetPropertyCount() == 0)
        SpeedTreeWindManager::PrepareWindProperties(*data.billboardSheet, true);
}

// A probe-lit renderer of a tree inside the terrain's probe block samples the tree's own probe.
bool IsIdentity(const Matrix4x4f& m)
{
    // Compared exactly, without a tolerance: a matrix off by the least bit counts as an offset and
    // is multiplied in, so no small placement is lost.
    for (int i = 0; i < 16; ++i)
        if (m.m_Data[i] != Matrix4x4f::identity.m_Data[i])
            return false;
    return true;
}

// The larger of the scaled width and height stretches the prefab's group size. With a prototype
// scale of (1, 2, 1), a width scale of 1.5, a height scale of 1 and a group size of 10, the width
// gives 1.5, the height 2, and the result is 20.
float GroupSize(const TreeDatabase::Prototype& q, const TreeInstance& tree, const LODGroup& group)
{
    return std::max(std::max(q.scale.x, q.scale.z) * tree.widthScale, q.scale.y * tree.heightScale) * group.GetSize();
}

// A tree drawn whole by a legacy renderer when near (made only when its prototype has a mesh).
bool IsLegacyMeshTree(const std::vector<TreeDatabase::Prototype>& prototypes, int index)
{
    return index >= 0 && (size_t)index < prototypes.size() && prototypes[(size_t)index].kind == TreeDatabase::Prototype::kLegacyMesh;
}
} // namespace TreeRendererLOD

// Fills one entry per runtime prototype, at the same index, so a tree's prototype index works for
// both lists. Prototypes that are neither legacy meshes nor LOD trees with a group keep an empty
// entry, which holds their place.
void TreeRenderer::InitializePrototypeInfos()
{
    m_PrototypeInfos.clear();
    if (m_Database == nullptr)
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    m_PrototypeInfos.resize(prototypes.size());
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        const TreeDatabase::Prototype& q = prototypes[i];
        PrototypeInfo& info = m_PrototypeInfos[i];
        if (q.kind == TreeDatabase::Prototype::kLegacyMesh)
        {
            info.legacyMesh = PPtr<Mesh>(q.GetLegacyMesh());
            info.legacyMaterials = q.materials;
            continue;
        }
        LODGroup* group = q.kind == TreeDatabase::Prototype::kLODTree ? q.GetLODGroup() : nullptr;
        if (group == nullptr)
            continue;
        const int levels = group->GetLODCount();
        for (int k = 0; k < levels; ++k)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(k).renderers)
            {
                MeshRenderer* r = TreeRendererLOD::AsMeshRenderer(entry.renderer);
                if (r == nullptr)
                    continue;
                // A renderer can be listed in several levels but must get one entry, or each tree
                // would be given two renderers for it. It is matched by instance ID, and the
                // pointer into the list is used only until the next entry is pushed.
                RendererLODInfo* found = nullptr;
                for (RendererLODInfo& existing : info.renderers)
                    if (existing.rendererID == r->GetInstanceID())
                        found = &existing;
                if (found == nullptr)
                {
                    info.renderers.push_back(RendererLODInfo{r->GetInstanceID(), TreeRendererLOD::LocalMatrixOf(*r), 0u});
                    found = &info.renderers.back();
                }
                // A renderer in levels 0 and 1 ends with the mask 1 | 2 = 3. Levels from 32 on
                // have no bit in the 32-bit mask and are left out, which also keeps the shift in
                // range.
                if (k < 32)
                    found->lodMask |= 1u << k;
            }
        info.windAsset = TreeRendererLOD::WindAssetOf(*group);
        if (BillboardRenderer* billboard = q.billboardRenderer)
            info.billboardAsset = billboard->GetBillboard();
    }
}

// Holds plain pointers into the database's prototypes and their prefab objects, so it is meant for
// one build and must not be kept across frames or script callbacks.
struct TreeRenderer::LODSetup
{
    struct Source
    {
        LODTreeRendererSource source;
        Matrix4x4f localMatrix;
        bool identity;
        uint32_t lodMask;
    };
    const TreeDatabase::Prototype* prototype = nullptr;
    LODGroup* group = nullptr; // null: the prototype's trees get no renderer
    LODGroupManager::GroupShape shape;
    std::vector<Source> sources; // the prefab's mesh renderers that resolve
    BillboardAsset* billboardAsset = nullptr; // null: no billboard renderer
    AABB billboardBounds;
    PPtr<Material> billboardMaterial;
    ShadowCastingMode billboardShadows = kShadowCastingOff;
    bool billboardReceivesShadows = false;
    uint32_t billboardMask = 0;
    bool wind = false, meshWindSheet = false;

    // Used to size the node lists and the allocator before any renderer is made, so it has to
    // follow what CreateLODRenderersForTree adds: one node per source and one for the billboard.
    size_t NodeCount() const { return group != nullptr ? sources.size() + (billboardAsset != nullptr ? 1 : 0) : 0; }
};

// Reads the prototype's entry in m_PrototypeInfos, so InitializePrototypeInfos must have run for
// the current prototypes. When there is no group the setup keeps its defaults, and the null group
// tells callers to make nothing.
void TreeRenderer::MakeLODSetup(int index, LODSetup& setup) const
{
    const TreeDatabase::Prototype& q = m_Database->GetRuntimePrototypes()[(size_t)index];
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)index];
    setup.prototype = &q;
    setup.group = q.kind == TreeDatabase::Prototype::kLODTree ? q.GetLODGroup() : nullptr;
    if (setup.group == nullptr)
        return;
    setup.shape = LODGroupManager::MakeGroupShape(*setup.group);
    const int levels = setup.group->GetLODCount();
    // The entries keep IDs rather than pointers, so a prefab renderer destroyed since then
    // resolves to null here and is skipped.
    for (const RendererLODInfo& r : info.renderers)
        if (MeshRenderer* source = TreeRendererLOD::AsMeshRenderer(Object::IDToPointer(r.rendererID)))
            setup.sources.push_back(LODSetup::Source{LODTreeRendererSource(*source), r.localMatrix,
                                                     TreeRendererLOD::IsIdentity(r.localMatrix), r.lodMask});
    BillboardRenderer* billboardRenderer = q.billboardRenderer;
    BillboardAsset* asset = info.billboardAsset;
    if (billboardRenderer != nullptr && asset != nullptr && levels > 0)
    {
        setup.billboardAsset = asset;
        // The asset's own box under the tree's matrix: the billboard exactly as drawn.
        setup.billboardBounds = asset->GetBounds();
        setup.billboardMaterial = asset->GetMaterial();
        const SharedRendererData& shadows = billboardRenderer->GetRendererData();
        setup.billboardShadows = (ShadowCastingMode)shadows.castShadows;
        setup.billboardReceivesShadows = shadows.receiveShadows != 0;
        // The billboard belongs to the last level alone: with four levels the mask is 1 << 3 = 8.
        // A last level past 31 has no bit, and the mask is 0.
        setup.billboardMask = levels - 1 < 32 ? 1u << (levels - 1) : 0u;
    }
    setup.wind = !info.windAsset.IsNull();
    // One level is taken off for the billboard. A prefab with a single level and a billboard gives
    // 1 - 1 = 0, so its trees get no sheet for meshes; three levels and a billboard give 2, and
    // they do.
    setup.meshWindSheet = levels - (billboardRenderer != nullptr ? 1 : 0) > 0;
}

void TreeRenderer::PopulateRenderers()
{
    if (m_Database == nullptr)
        return;
    // Made again over existing lists, the old renderers would never run their destructors.
    if (!m_LODNodes.empty() || !m_WindInstances.empty() || !m_LegacyNodes.empty())
        ClearRenderers();
    if (m_LODGroupManager == nullptr)
        m_LODGroupManager.reset(new LODGroupManager(kMemTerrain));
    InitializePrototypeInfos();
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    std::vector<LODSetup> setups(prototypes.size());
    for (size_t p = 0; p < prototypes.size(); ++p)
        MakeLODSetup((int)p, setups[p]);
    // Every list sized once for all trees.
    size_t nodes = 0, winds = 0, legacy = 0;
    // This pass must count by the same tests as the loop that makes the renderers below. Trees
    // whose prototype index is out of range count for nothing here and get no renderer there.
    for (const TreeInstance& tree : trees)
        if (tree.index >= 0 && (size_t)tree.index < setups.size())
        {
            const LODSetup& setup = setups[(size_t)tree.index];
            nodes += setup.NodeCount();
            winds += setup.group != nullptr && setup.wind ? 1 : 0;
            legacy += TreeRendererLOD::IsLegacyMeshTree(prototypes, tree.index) ? 1 : 0;
        }
    // The first block, which resets keep, holds all the renderers: a rebuild of as many trees allocates
    // nothing. Later blocks (more trees than at the last build) have the default size.
    const size_t bytes = nodes * (std::max(sizeof(LODTreeInstanceRenderer), sizeof(BillboardTreeInstanceRenderer)) +
                                  alignof(TreeIntermediateRenderer)) +
                         legacy * (sizeof(LegacyTreeInstanceRenderer) + alignof(TreeIntermediateRenderer));
    if (m_Allocator == nullptr || m_AllocatorFirstBlock < bytes)
    {
        // Replacing the allocator frees the old one's memory, which is allowed here because the
        // lists were cleared above and none of their renderers is left in it.
        m_Allocator.reset(new ForwardLinearAllocator(TreeRendererLOD::kAllocatorBlockSize, kMemTerrain));
        m_Allocator->add_block(bytes);
        // Records at least the default block size. A build that needed 3000 bytes is noted as
        // 8192, so a later one needing 8000 keeps the allocator.
        m_AllocatorFirstBlock = m_Allocator->get_block_count() > 0 ? std::max(bytes, (size_t)TreeRendererLOD::kAllocatorBlockSize) : 0;
    }
    m_LODNodes.reserve(nodes);
    m_LODBounds.reserve(nodes);
    m_LegacyNodes.reserve(legacy);
    m_LegacyBounds.reserve(legacy);
    m_WindInstances.reserve(winds);
    m_LODGroupManager->ReserveInternalArrays((unsigned)trees.size() + 1);
    // One entry per tree, -1 for a tree without a renderer. For a LOD tree the number counts in
    // m_LODNodes, for a legacy tree in m_LegacyNodes, so the prototype's kind has to be known
    // before it is used.
    m_InstanceToNode.resize_initialized(trees.size(), -1);
    for (size_t i = 0; i < trees.size(); ++i)
    {
        m_InstanceToNode[i] = -1;
        const int index = trees[i].index;
        if (index >= 0 && (size_t)index < setups.size() && setups[(size_t)index].group != nullptr)
            CreateLODRenderersForTree((int)i, setups[(size_t)index]);
        else if (TreeRendererLOD::IsLegacyMeshTree(prototypes, index))
            CreateMeshTreeRendererForTree((int)i);
    }
    // Made anew, the renderers take the current probe block.
    const int base = m_ProbeBase, count = m_ProbeCount;
    // UpdateProbeIndex returns early when the block is the one already stored. Setting the members
    // to "none" first makes it reach the new renderers; if there is no block, it returns at once
    // and they stay without one.
    m_ProbeBase = -1;
    m_ProbeCount = 0;
    UpdateProbeIndex(base, count);
    for (LODTreeInstanceData& data : m_WindInstances)
        TreeRendererLOD::PrepareSheets(data);
}

// For a single tree added later: the setup is resolved for it alone. A full build shares one setup
// among all trees of a prototype and calls the other overload directly.
void TreeRenderer::CreateLODRenderersForTree(int i)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)i];
    LODSetup setup;
    MakeLODSetup(tree.index, setup);
    if (setup.group != nullptr)
        CreateLODRenderersForTree(i, setup);
}

void TreeRenderer::CreateLODRenderersForTree(int i, const LODSetup& setup)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)i];
    const TreeDatabase::Prototype& q = *setup.prototype;
    // Taken before any node is added, so the list's length is the index of the tree's first node.
    // With 12 nodes in the list and three more for this tree, the entry is 12 and the nodes are 12
    // to 14.
    m_InstanceToNode[(size_t)i] = (int32_t)m_LODNodes.size();
    const Vector3f p = GetTreePosition(tree);
    const bool zero = tree.widthScale == 0.0f || tree.heightScale == 0.0f;

    int wind = -1;
    if (setup.wind)
    {
        const AABB b = GetTreeBounds(tree);
        LODTreeInstanceData data;
        data.prototype = (uint16_t)tree.index;
        // The tree's bounds are relative to its position, so the centre is moved by it to get the
        // world box the wind is ticked with.
        data.bounds = AABB(b.m_Center + p, b.m_Extent);
        data.windAsset = m_PrototypeInfos[(size_t)tree.index].windAsset;
        if (setup.meshWindSheet)
            data.meshSheet = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        if (setup.billboardAsset != nullptr)
            data.billboardSheet = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        // Renderers refer to the entry by index, not by address, since the list may move in memory
        // when a tree is added later. An index of -1 stands for no wind.
        wind = (int)m_WindInstances.size();
        m_WindInstances.push_back(data);
    }

    const int slot = m_LODGroupManager->AddLODGroup(setup.shape, p, TreeRendererLOD::GroupSize(q, tree, *setup.group));
    // One matrix a tree; its renderers place their prefab offsets under it. Turned or upright, the
    // tree's matrix scales as its upright one does: one transform type for the tree.
    Matrix4x4f m, upright;
    q.GetTreeInstanceMatrices(m, upright, p, tree);
    const Vector3f s(upright.m_Data[0], upright.m_Data[5], upright.m_Data[10]);
    const int transformType = (int)TreeUprightTransformType(s);
    SceneNode node;
    node.lodManagerIndex = (uint16_t)m_LODGroupManager->GetManagerIndex();
    node.lodGroupIndex = (uint16_t)slot;
    // A tree with a zero width or height still gets its nodes, only disabled, so UpdateLODTree can
    // show it once it is resized, without a rebuild.
    node.disable = zero;
    node.layer = m_Layer;

    TreeRendererLOD::CurrentAllocator current(m_Allocator.get());
    for (const LODSetup::Source& source : setup.sources)
    {
        // Set only for a renderer with an offset of its own; the others are given the tree's
        // matrix directly.
        Matrix4x4f placed;
        if (!source.identity)
            MultiplyMatrices4x4(m, source.localMatrix, placed);
        // The tree's transform type holds only for a renderer placed by the tree's matrix alone.
        // An offset can add a turn or a scale, so -1 is passed instead of a type that might not
        // fit.
        LODTreeInstanceRenderer* renderer =
            new LODTreeInstanceRenderer(*this, i, source.source, source.identity ? m : placed, wind, source.identity ? transformType : -1);
        if (renderer == nullptr)
            continue;
        node.renderer = renderer;
        node.lodIndexMask = source.lodMask;
        m_LODNodes.push_back(node);
        m_LODBounds.push_back(renderer->GetRendererData().transformInfo.worldAABB);
    }
    if (setup.billboardAsset != nullptr)
    {
        BillboardTreeInstanceRenderer* renderer =
            new BillboardTreeInstanceRenderer(*this, i, wind, tree.widthScale * q.scale.x, tree.heightScale * q.scale.y, tree.rotation);
        if (renderer != nullptr)
        {
            // Upright, its box only scales and moves.
            const AABB& local = setup.billboardBounds;
            // For a local centre (0, 5, 0) and extent (2, 5, 2), a scale of 2 on each axis and a
            // tree at (10, 0, 10), the world centre is (10, 10, 10) and the extent (4, 10, 4). The
            // absolute scale keeps extents from turning negative.
            const AABB world(Scale(local.m_Center, s) + p, Scale(local.m_Extent, Abs(s)));
            renderer->InitializePlaced(upright, transformType, local, world, setup.billboardMaterial, 0,
                                       setup.billboardShadows, setup.billboardReceivesShadows);
            renderer->SetBillboardAsset(setup.billboardAsset);
            node.renderer = renderer;
            node.lodIndexMask = setup.billboardMask;
            m_LODNodes.push_back(node);
            m_LODBounds.push_back(renderer->GetRendererData().transformInfo.worldAABB);
        }
    }
}

// Expects the new tree to be the last in the database and the earlier ones to be unchanged. The
// binary tree is brought up to date first, even when the renderer lists are waiting for a rebuild,
// because the two are kept separately.
void TreeRenderer::InjectTree()
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    const int i = (int)trees.size() - 1;
    const int prototype = trees.back().index;
    if (prototype < 0 || (size_t)prototype >= prototypes.size())
        return;
    const TreeDatabase::Prototype& q = prototypes[(size_t)prototype];
    if (q.kind == TreeDatabase::Prototype::kLegacyMesh)
    {
        // Filed into its cell; a cell already twice the leaf size has the tree rebuilt.
        if (m_Tree == nullptr || !TreeBinaryTreeBuilder::AddLastTree(*m_Tree, m_TerrainPosition, m_TerrainSize, TreeBinaryTreeBuilder::kLeafSize))
        {
            m_BillboardNodes.clear();
            m_Tree = TreeBinaryTreeBuilder::Build(*m_Database, m_TerrainPosition, m_TerrainSize, TreeBinaryTreeBuilder::kLeafSize);
        }
    }
    // Lists about to be rebuilt take the tree then; lists out of step with the trees are rebuilt.
    if (m_NeedsRepopulate || m_Allocator == nullptr || m_LODGroupManager == nullptr)
        return;
    // Before the new tree is added, the index list must have exactly one entry per older tree: a
    // tree at index 10 needs a length of 10. A changed number of prototypes also makes the stored
    // entries unusable.
    if (m_InstanceToNode.size() != (size_t)i || m_PrototypeInfos.size() != prototypes.size())
    {
        ReloadTrees();
        return;
    }
    // The entry has to exist before the renderers are made, since CreateLODRenderersForTree writes
    // the tree's first node into it. It stays -1 for a tree that gets none.
    m_InstanceToNode.push_back(-1);
    if (q.kind == TreeDatabase::Prototype::kLegacyMesh)
    {
        const size_t firstLegacy = m_LegacyNodes.size();
        CreateMeshTreeRendererForTree(i);
        for (size_t n = firstLegacy; n < m_LegacyNodes.size(); ++n)
            static_cast<TreeIntermediateRenderer*>(m_LegacyNodes[n].renderer)->AssignProbe(m_ProbeBase, m_ProbeCount);
        return;
    }
    if (q.kind != TreeDatabase::Prototype::kLODTree)
        return;
    const size_t firstNode = m_LODNodes.size(), firstWind = m_WindInstances.size();
    CreateLODRenderersForTree(i);
    for (size_t w = firstWind; w < m_WindInstances.size(); ++w)
        TreeRendererLOD::PrepareSheets(m_WindInstances[w]);
    // Only the new nodes are visited. UpdateProbeIndex would not do here: the block has not
    // changed, so it would return before reaching them.
    for (size_t n = firstNode; n < m_LODNodes.size(); ++n)
        static_cast<TreeIntermediateRenderer*>(m_LODNodes[n].renderer)->AssignProbe(m_ProbeBase, m_ProbeCount);
}

// True means nothing more is needed, including when a rebuild is already due or the tree has no
// renderers to move. The number and order of the renderers stay as built; only their placement,
// bounds, disabled state and wind bounds change. The index is used unchecked on the database's
// trees, so it must be valid.
bool TreeRenderer::UpdateLODTree(int i)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)i];
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    if (tree.index < 0 || (size_t)tree.index >= prototypes.size() || prototypes[(size_t)tree.index].kind != TreeDatabase::Prototype::kLODTree)
        return false;
    // Lists about to be rebuilt read the tree as it is then.
    if (m_NeedsRepopulate)
        return true;
    if ((size_t)i >= m_InstanceToNode.size() || (size_t)tree.index >= m_PrototypeInfos.size())
        return false;
    const int first = m_InstanceToNode[(size_t)i];
    if (first < 0)
        return true; // no renderer was made for it (its prefab has no LOD group)
    // Tells where the tree's run of nodes begins and ends, as the lists store no count per tree.
    // It also catches an index entry that points at another tree's node, in which case the caller
    // is told to rebuild.
    auto ofTree = [this, i](size_t n) {
        const TreeIntermediateRenderer* r = static_cast<const TreeIntermediateRenderer*>(m_LODNodes[n].renderer);
        return r != nullptr && r->GetTreeRenderer() == this && r->GetTreeIndex() == i;
    };
    if ((size_t)first >= m_LODNodes.size() || !ofTree((size_t)first))
        return false;

    const TreeDatabase::Prototype& q = prototypes[(size_t)tree.index];
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)tree.index];
    const Vector3f p = GetTreePosition(tree);
    const AABB b = GetTreeBounds(tree);
    const bool zero = tree.widthScale == 0.0f || tree.heightScale == 0.0f;
    // The group a script destroyed keeps the parameters it was registered with.
    LODGroup* group = q.GetLODGroup();
    // All nodes of a tree share one LOD group, so the slot of the first serves for all. Slot 0 is
    // not treated as a tree's group.
    const int slot = m_LODNodes[(size_t)first].lodGroupIndex;
    if (group != nullptr && slot > 0 && (size_t)slot < m_LODGroupManager->GetSlotCount())
        m_LODGroupManager->UpdateLODGroupParameters(slot, *group, p, TreeRendererLOD::GroupSize(q, tree, *group));
    Matrix4x4f m, upright;
    q.GetTreeInstanceMatrices(m, upright, p, tree);
    const int transformType = (int)TreeUprightTransformType(Vector3f(upright.m_Data[0], upright.m_Data[5], upright.m_Data[10]));
    for (size_t n = (size_t)first; n < m_LODNodes.size() && ofTree(n); ++n)
    {
        SceneNode& node = m_LODNodes[n];
        TreeIntermediateRenderer& renderer = *static_cast<TreeIntermediateRenderer*>(node.renderer);
        // Copied by value, so it cannot change under the UpdateTransform calls that are given it.
        const AABB local = renderer.GetRendererData().transformInfo.localAABB;
        node.disable = zero;
        int wind = -1;
        if (renderer.GetKind() == TreeIntermediateRenderer::kLOD)
        {
            LODTreeInstanceRenderer& mesh = static_cast<LODTreeInstanceRenderer&>(renderer);
            wind = mesh.GetWindIndex();
            // Placed as when it was made: the tree's matrix times the prefab renderer's own.
            Matrix4x4f placed = m;
            bool offset = false;
            for (const RendererLODInfo& r : info.renderers)
                if (r.rendererID == mesh.GetSourceID() && !TreeRendererLOD::IsIdentity(r.localMatrix))
                {
                    MultiplyMatrices4x4(m, r.localMatrix, placed);
                    offset = true;
                }
            m_LODBounds[n] = renderer.UpdateTransform(placed, local);
            // The tree's own transform type, as a build gives it.
            if (!offset)
                renderer.GetWritableRendererData().transformInfo.transformType = transformType;
        }
        else if (renderer.GetKind() == TreeIntermediateRenderer::kBillboard)
        {
            BillboardTreeInstanceRenderer& billboard = static_cast<BillboardTreeInstanceRenderer&>(renderer);
            wind = billboard.GetWindIndex();
            // Not disabled for a missing material: one a script assigns later is drawn, as by a fresh build.
            billboard.SetShape(tree.widthScale * q.scale.x, tree.heightScale * q.scale.y, tree.rotation);
            m_LODBounds[n] = renderer.UpdateTransform(upright, local);
            renderer.GetWritableRendererData().transformInfo.transformType = transformType;
        }
        // The renderers of a tree share one wind entry, so this may write the same box several
        // times. Without it a moved tree would go on ticking its wind with the old bounds.
        if (wind >= 0 && (size_t)wind < m_WindInstances.size())
            m_WindInstances[(size_t)wind].bounds = AABB(b.m_Center + p, b.m_Extent);
    }
    return true;
}

// The order matters: destructors run first, with the allocator set for operator delete, then the
// LOD groups and wind data go, and the allocator is reset last because the renderers lived in its
// memory. It also works after RetireRenderers, when the node lists are empty and the allocator is
// null.
void TreeRenderer::ClearRenderers()
{
    // The lists keep their room: the next build is most often of as many trees.
    m_InstanceToNode.resize_uninitialized(0);
    {
        TreeRendererLOD::CurrentAllocator current(m_Allocator.get());
        for (SceneNode& node : m_LODNodes)
            delete static_cast<TreeIntermediateRenderer*>(node.renderer);
        for (SceneNode& node : m_LegacyNodes)
            delete static_cast<TreeIntermediateRenderer*>(node.renderer);
    }
    m_LegacyNodes.clear();
    m_LegacyBounds.clear();
    m_LODNodes.resize_uninitialized(0);
    m_LODBounds.resize_uninitialized(0);
    if (m_LODGroupManager != nullptr)
        m_LODGroupManager->ClearInternalArrays();
    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    for (LODTreeInstanceData& data : m_WindInstances)
    {
        // The local wind belongs to the wind manager and goes back to it. Without a manager the
        // pointer is only dropped.
        if (manager != nullptr)
            manager->DeleteLocalWind(data.localWind);
        data.localWind = nullptr;
        TreeRendererLOD::ReleaseSheet(data.meshSheet);
        TreeRendererLOD::ReleaseSheet(data.billboardSheet);
    }
    m_WindInstances.resize_uninitialized(0);
    m_PrototypeInfos.clear();
    if (m_Allocator != nullptr)
        m_Allocator->reset();
}

// If a test below fails, the renderers stay in the lists and ClearRenderers can destroy them at
// once. Otherwise the node lists end up empty and the allocator null, so the next build makes a
// new one; wind entries and prototype data are left for ClearRenderers.
void TreeRenderer::RetireRenderers()
{
    // The nodes of this frame's culling may still reach the render loops after a script destroyed
    // the terrain (or moved it, which rebuilds every camera's renderers) from a culling callback.
    // Without the terrain manager (shut down) no culling runs and nobody would release them.
    if ((m_LODNodes.empty() && m_LegacyNodes.empty()) || m_Allocator == nullptr || m_CollectedFrame != GetTerrainRenderedFrameCount() ||
        GetITerrainManager() == nullptr)
        return;
    TreeRendererLOD::RetiredRenderers retired;
    retired.frame = m_CollectedFrame;
    for (dynamic_array<SceneNode, alignof(void*)>* list : {&m_LODNodes, &m_LegacyNodes})
        for (SceneNode& node : *list)
        {
            TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(node.renderer);
            // Cuts the renderer off from this tree renderer, which may be gone by the time the
            // renderer is next reached through a node already handed out.
            renderer->Orphan(m_Layer);
            retired.renderers.push_back(renderer);
        }
    m_LegacyNodes.clear();
    m_LegacyBounds.clear();
    // The allocator moves along with the renderers, as their memory lies in it. Kept here, it
    // could be reset or freed while the culling still holds their nodes.
    retired.allocator = std::move(m_Allocator);
    TreeRendererLOD::Retired().push_back(std::move(retired));
    m_LODNodes.clear();
    m_LODBounds.clear();
}

void TreeRenderer::ReleaseRetiredRenderers(bool all)
{
    std::vector<TreeRendererLOD::RetiredRenderers>& retired = TreeRendererLOD::Retired();
    const int frame = GetTerrainRenderedFrameCount();
    // Goes backwards because erasing shifts the later entries down, and those have already been
    // visited.
    for (size_t i = retired.size(); i-- > 0;)
    {
        if (!all && retired[i].frame == frame)
            continue;
        // The destructors must run before the entry is erased, since erasing it frees the
        // allocator and with it the memory the renderers are in.
        for (TreeIntermediateRenderer* renderer : retired[i].renderers)
            delete renderer;
        retired.erase(retired.begin() + (std::ptrdiff_t)i);
    }
    // Emptied, the list gives its memory back too: nothing is left over at shut-down.
    if (retired.empty())
        std::vector<TreeRendererLOD::RetiredRenderers>().swap(retired);
}

void TreeRenderer::RenderLODTrees(int layer)
{
    if (m_LODGroupManager == nullptr)
        return;
    if (LODGroupManager* global = GetLODGroupManagerPtr())
    {
        m_LODGroupManager->SetLODBias(global->GetLODBias());
        m_LODGroupManager->SetMaximumLODLevel(global->GetMaximumLODLevel());
        m_LODGroupManager->SetCrossFadeAnimationDuration(global->GetCrossFadeAnimationDuration());
    }
    // Nodes carry their own copy of the layer, so they are rewritten only when it changes. Those
    // made before the first frame hold -1 and get their layer here.
    if (layer != m_Layer)
        for (SceneNode& node : m_LODNodes)
            node.layer = layer;
    m_Layer = layer;
    UpdateWindAssetPointers();
    UpdateBillboardAssetPointers();
}

// Compares instance IDs, so the assets need not be resolved to see a swap. A prototype whose LOD
// group is gone gets a null asset, and ComputeWindProperties then reports no wind for its trees.
void TreeRenderer::UpdateWindAssetPointers()
{
    if (m_Database == nullptr || m_WindInstances.empty())
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    bool changed = false;
    for (size_t p = 0; p < m_PrototypeInfos.size() && p < prototypes.size(); ++p)
    {
        LODGroup* group = prototypes[p].kind == TreeDatabase::Prototype::kLODTree ? prototypes[p].GetLODGroup() : nullptr;
        const PPtr<SpeedTreeWindAsset> now = group != nullptr ? TreeRendererLOD::WindAssetOf(*group) : PPtr<SpeedTreeWindAsset>();
        if (now.GetInstanceID() != m_PrototypeInfos[p].windAsset.GetInstanceID())
        {
            m_PrototypeInfos[p].windAsset = now;
            changed = true;
        }
    }
    // Trees whose prefab had no wind when the lists were made take one only when they are made again.
    if (changed)
        for (LODTreeInstanceData& data : m_WindInstances)
            if (data.prototype < m_PrototypeInfos.size())
                data.windAsset = m_PrototypeInfos[data.prototype].windAsset;
}

// The prototypes are compared first, and the nodes are walked only when at least one asset
// differs. That walk then covers every billboard node, also those of prototypes that did not
// change.
void TreeRenderer::UpdateBillboardAssetPointers()
{
    if (m_Database == nullptr || m_LODNodes.empty())
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    bool changed = false;
    for (size_t p = 0; p < m_PrototypeInfos.size() && p < prototypes.size(); ++p)
    {
        BillboardRenderer* billboard = prototypes[p].billboardRenderer;
        const PPtr<BillboardAsset> now = billboard != nullptr ? billboard->GetBillboard() : PPtr<BillboardAsset>();
        if (now.GetInstanceID() != m_PrototypeInfos[p].billboardAsset.GetInstanceID())
        {
            m_PrototypeInfos[p].billboardAsset = now;
            changed = true;
        }
    }
    // Trees made without a billboard get one only when the lists are made again.
    if (!changed)
        return;
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    for (size_t n = 0; n < m_LODNodes.size(); ++n)
    {
        TreeIntermediateRenderer& renderer = *static_cast<TreeIntermediateRenderer*>(m_LODNodes[n].renderer);
        const int tree = renderer.GetTreeIndex();
        if (renderer.GetKind() != TreeIntermediateRenderer::kBillboard || tree < 0 || (size_t)tree >= trees.size())
            continue;
        const int prototype = trees[(size_t)tree].index;
        if (prototype < 0 || (size_t)prototype >= m_PrototypeInfos.size())
            continue;
        BillboardAsset* asset = m_PrototypeInfos[(size_t)prototype].billboardAsset;
        // The new asset can have another box, so the returned bounds replace the ones the culling
        // is given for this node.
        m_LODBounds[n] = static_cast<BillboardTreeInstanceRenderer&>(renderer).ChangeBillboardAsset(asset);
    }
}

// With base 100 and a count of 50, tree 7 takes probe 107, while tree 60 lies outside the block.
// Asking again for the same block costs nothing.
void TreeRenderer::UpdateProbeIndex(int base, int count)
{
    if (base == m_ProbeBase && count == m_ProbeCount)
        return;
    m_ProbeBase = base;
    m_ProbeCount = count;
    UpdateLegacyProbeIndex(base, count);
    for (SceneNode& node : m_LODNodes)
        static_cast<TreeIntermediateRenderer*>(node.renderer)->AssignProbe(base, count);
}

// Adds to the end of both lists and keeps them in step, one box per node. The nodes are copies,
// but their renderer pointers are the ones owned here, so the renderers must outlive this frame's
// culling.
void TreeRenderer::CollectTreeRenderers(dynamic_array<SceneNode, alignof(void*)>& nodes, dynamic_array<AABB>& bounds)
{
    // Until the lists are rebuilt the renderers may name trees that are gone.
    if (m_NeedsRepopulate)
        return;
    // RetireRenderers compares this with the current frame to learn whether the nodes are still in
    // use. It is set only once nodes are really about to be handed out.
    m_CollectedFrame = GetTerrainRenderedFrameCount();
    // The close legacy trees of this frame's pass (none when it did not run for this frame).
    const bool full = m_FullTreesFrame == m_CollectedFrame;
    nodes.reserve(nodes.size() + (full ? m_FullTrees.size() : 0) + m_LODNodes.size());
    bounds.reserve(bounds.size() + (full ? m_FullTrees.size() : 0) + m_LODBounds.size());
    if (full)
        for (uint32_t tree : m_FullTrees)
        {
            // The entries of legacy trees count in m_LegacyNodes. A tree without a renderer has
            // -1, and one beyond the list is treated the same way; both are skipped.
            const int32_t n = tree < m_InstanceToNode.size() ? m_InstanceToNode[tree] : -1;
            if (n < 0 || (size_t)n >= m_LegacyNodes.size())
                continue;
            nodes.push_back(m_LegacyNodes[(size_t)n]);
            bounds.push_back(m_LegacyBounds[(size_t)n]);
        }
    for (size_t i = 0; i < m_LODNodes.size(); ++i)
    {
        nodes.push_back(m_LODNodes[i]);
        bounds.push_back(m_LODBounds[i]);
    }
    // Clears the mark that the wind was computed, so the first visible renderer of each tree ticks
    // it again in the pass that follows.
    for (LODTreeInstanceData& data : m_WindInstances)
        data.flags = 0;
}

// Called by renderers with the index they were made with. An index of -1, a missing asset or no
// wind manager gives the default result: no sheet, inactive, time 0.
TreeRenderer::WindProperties TreeRenderer::ComputeWindProperties(int windIndex, bool billboard)
{
    WindProperties result;
    if (windIndex < 0 || (size_t)windIndex >= m_WindInstances.size())
        return result;
    LODTreeInstanceData& data = m_WindInstances[(size_t)windIndex];
    // Resolved each time: a script may have destroyed the asset since the lists were built.
    SpeedTreeWindAsset* asset = data.windAsset;
    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    if (asset == nullptr || manager == nullptr)
        return result;
    // The first caller in a pass ticks the wind and fills both sheets; later ones only read. A
    // tree with three visible mesh renderers and a billboard is ticked once, not four times, and
    // all of them share the same wind state.
    if ((data.flags & LODTreeInstanceData::kWindComputed) == 0)
    {
        SpeedTreeWind* wind = manager->TickWind(data.times, data.localWind, data.bounds, *asset);
        // The computed mark is set even when no wind came back, so a tree without one is not tried
        // again in this pass. Its sheets are still filled, from a null wind, and the result is
        // inactive.
        data.flags = (uint16_t)(LODTreeInstanceData::kWindComputed | (wind != nullptr ? LODTreeInstanceData::kHasWind : 0));
        if (data.meshSheet != nullptr)
            SpeedTreeWindManager::FillWindProperties(*data.meshSheet, false, wind, data.times);
        if (data.billboardSheet != nullptr)
            SpeedTreeWindManager::FillWindProperties(*data.billboardSheet, true, wind, data.times);
    }
    result.sheet = billboard ? data.billboardSheet : data.meshSheet;
    result.active = (data.flags & LODTreeInstanceData::kHasWind) != 0;
    result.time = data.times.times[0];
    return result;
}

// Each visible node not yet marked as handled must hold a tree renderer or null, as the cast is
// unchecked and the kind is read from the object itself. The array must have an entry for every
// node to be updated: indices beyond its size are skipped.
void TreeRenderer::WillRenderTrees(const IndexList& visible, const SceneNode* nodes, dynamic_array<bool>& handled)
{
    if (nodes == nullptr)
        return;
    for (int v = 0; v < visible.size; ++v)
    {
        const int index = visible.indices[v];
        if (index < 0 || (size_t)index >= handled.size() || handled[(size_t)index])
            continue;
        TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(nodes[index].renderer);
        if (renderer != nullptr)
        {
            if (renderer->GetKind() == TreeIntermediateRenderer::kLOD)
                static_cast<LODTreeInstanceRenderer*>(renderer)->UpdateWind();
            else if (renderer->GetKind() == TreeIntermediateRenderer::kBillboard)
                static_cast<BillboardTreeInstanceRenderer*>(renderer)->UpdateWind();
        }
        // Marked also when there was no renderer or no wind to update, so calls that share the
        // array look at each node once.
        handled[(size_t)index] = true;
    }
}
