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
enum { kAllocatorBlockSize = 8192 };

// Makes the allocator current for the renderers' operator new and delete while in scope.
struct CurrentAllocator
{
    explicit CurrentAllocator(ForwardLinearAllocator* allocator) { TreeIntermediateRenderer::s_Allocator = allocator; }
    ~CurrentAllocator() { TreeIntermediateRenderer::s_Allocator = nullptr; }
};

MeshRenderer* AsMeshRenderer(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(kClassID_MeshRenderer) ? static_cast<MeshRenderer*>(object) : nullptr;
}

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

// Renderers whose tree renderer went in the frame they were handed to the culling.
struct RetiredRenderers
{
    int frame;
    std::unique_ptr<ForwardLinearAllocator> allocator;
    std::vector<TreeIntermediateRenderer*> renderers;
};
std::vector<RetiredRenderers>& Retired()
{
    static std::vector<RetiredRenderers> retired;
    return retired;
}

void ReleaseSheet(ShaderPropertySheet*& sheet)
{
    if (sheet != nullptr)
        sheet->Release(kMemShader);
    sheet = nullptr;
}
} // namespace TreeRendererLOD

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
                RendererLODInfo* found = nullptr;
                for (RendererLODInfo& existing : info.renderers)
                    if (existing.rendererID == r->GetInstanceID())
                        found = &existing;
                if (found == nullptr)
                {
                    info.renderers.push_back(RendererLODInfo{r->GetInstanceID(), TreeRendererLOD::LocalMatrixOf(*r), 0u});
                    found = &info.renderers.back();
                }
                if (k < 32)
                    found->lodMask |= 1u << k;
            }
        // The wind of the first tree component met level by level.
        bool done = false;
        for (int k = 0; k < levels && !done; ++k)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(k).renderers)
            {
                Renderer* r = entry.renderer;
                Tree* tree = r != nullptr ? TreeRendererLOD::ExactTreeOf(*r) : nullptr;
                if (tree == nullptr)
                    continue;
                if (!tree->GetSpeedTreeWindAsset().IsNull())
                {
                    info.windAsset = tree->GetSpeedTreeWindAsset();
                    done = true;
                }
                break;
            }
        if (BillboardRenderer* billboard = q.billboardRenderer)
            info.billboardAsset = billboard->GetBillboard();
    }
}

void TreeRenderer::PopulateRenderers()
{
    if (m_Database == nullptr)
        return;
    // Made again over existing lists, the old renderers would never run their destructors.
    if (!m_LODNodes.empty() || !m_WindInstances.empty() || !m_LegacyNodes.empty())
        ClearRenderers();
    if (m_Allocator == nullptr)
        m_Allocator.reset(new ForwardLinearAllocator(TreeRendererLOD::kAllocatorBlockSize, kMemTerrain));
    if (m_LODGroupManager == nullptr)
        m_LODGroupManager.reset(new LODGroupManager(kMemTerrain));
    InitializePrototypeInfos();
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    m_LODGroupManager->ReserveInternalArrays((unsigned)trees.size() + 1);
    m_InstanceToNode.resize_initialized(trees.size(), -1);
    for (size_t i = 0; i < trees.size(); ++i)
    {
        m_InstanceToNode[i] = -1;
        const int index = trees[i].index;
        if (index >= 0 && (size_t)index < prototypes.size() && prototypes[(size_t)index].kind == TreeDatabase::Prototype::kLODTree)
            CreateLODRenderersForTree((int)i);
        else if (index >= 0 && (size_t)index < prototypes.size())
            CreateMeshTreeRendererForTree((int)i);
    }
    // Made anew, the renderers take the current probe block.
    const int base = m_ProbeBase, count = m_ProbeCount;
    m_ProbeBase = -1;
    m_ProbeCount = 0;
    UpdateProbeIndex(base, count);
    for (LODTreeInstanceData& data : m_WindInstances)
    {
        if (data.meshSheet != nullptr && data.meshSheet->GetPropertyCount() == 0)
            SpeedTreeWindManager::PrepareWindProperties(*data.meshSheet, false);
        if (data.billboardSheet != nullptr && data.billboardSheet->GetPropertyCount() == 0)
            SpeedTreeWindManager::PrepareWindProperties(*data.billboardSheet, true);
    }
}

void TreeRenderer::CreateLODRenderersForTree(int i)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)i];
    const TreeDatabase::Prototype& q = m_Database->GetRuntimePrototypes()[(size_t)tree.index];
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)tree.index];
    LODGroup* group = q.GetLODGroup();
    if (group == nullptr)
        return;
    m_InstanceToNode[(size_t)i] = (int32_t)m_LODNodes.size();
    const Vector3f p = GetTreePosition(tree);
    const AABB b = GetTreeBounds(tree);
    const bool zero = tree.widthScale == 0.0f || tree.heightScale == 0.0f;
    BillboardRenderer* billboardRenderer = q.billboardRenderer;
    BillboardAsset* billboardAsset = info.billboardAsset;
    const bool hasBillboard = billboardRenderer != nullptr && billboardAsset != nullptr;
    const int levels = group->GetLODCount();

    int wind = -1;
    if (!info.windAsset.IsNull())
    {
        LODTreeInstanceData data;
        data.prototype = (uint16_t)tree.index;
        data.bounds = AABB(b.m_Center + p, b.m_Extent);
        data.windAsset = info.windAsset;
        if (levels - (billboardRenderer != nullptr ? 1 : 0) > 0)
            data.meshSheet = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        if (hasBillboard)
            data.billboardSheet = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        wind = (int)m_WindInstances.size();
        m_WindInstances.push_back(data);
    }

    const float size = std::max(std::max(q.scale.x, q.scale.z) * tree.widthScale, q.scale.y * tree.heightScale) * group->GetSize();
    const int slot = m_LODGroupManager->AddLODGroup(*group, p, size);
    Matrix4x4f m;
    q.GetTreeInstanceMatrix(m, p, tree, false);
    SceneNode node;
    node.lodManagerIndex = (uint16_t)m_LODGroupManager->GetManagerIndex();
    node.lodGroupIndex = (uint16_t)slot;
    node.disable = zero;

    TreeRendererLOD::CurrentAllocator current(m_Allocator.get());
    for (const RendererLODInfo& r : info.renderers)
    {
        MeshRenderer* source = TreeRendererLOD::AsMeshRenderer(Object::IDToPointer(r.rendererID));
        if (source == nullptr)
            continue;
        Matrix4x4f placed;
        MultiplyMatrices4x4(m, r.localMatrix, placed);
        LODTreeInstanceRenderer* renderer = new LODTreeInstanceRenderer(*this, i, *source, placed, wind);
        if (renderer == nullptr)
            continue;
        node.renderer = renderer;
        node.layer = renderer->GetLayer();
        node.lodIndexMask = r.lodMask;
        m_LODNodes.push_back(node);
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        m_LODBounds.push_back(bounds);
    }
    if (hasBillboard && levels > 0)
    {
        const float width = tree.widthScale * q.scale.x, height = tree.heightScale * q.scale.y;
        BillboardTreeInstanceRenderer* renderer = new BillboardTreeInstanceRenderer(*this, i, wind, width, height, tree.rotation);
        if (renderer != nullptr)
        {
            Matrix4x4f upright;
            q.GetTreeInstanceMatrix(upright, p, tree, true);
            const SharedRendererData& shadows = billboardRenderer->GetRendererData();
            // The asset's own box under the tree's matrix: the billboard exactly as drawn.
            renderer->Initialize(upright, billboardAsset->GetBounds(), billboardAsset->GetMaterial(), 0,
                                 (ShadowCastingMode)shadows.castShadows, shadows.receiveShadows != 0);
            renderer->SetBillboardAsset(billboardAsset);
            node.renderer = renderer;
            node.layer = renderer->GetLayer();
            node.lodIndexMask = levels - 1 < 32 ? 1u << (levels - 1) : 0u;
            m_LODNodes.push_back(node);
            AABB bounds;
            renderer->GetWorldAABB(bounds);
            m_LODBounds.push_back(bounds);
        }
    }
}

void TreeRenderer::ClearRenderers()
{
    m_InstanceToNode.clear();
    {
        TreeRendererLOD::CurrentAllocator current(m_Allocator.get());
        for (SceneNode& node : m_LODNodes)
            delete static_cast<TreeIntermediateRenderer*>(node.renderer);
        for (SceneNode& node : m_LegacyNodes)
            delete static_cast<TreeIntermediateRenderer*>(node.renderer);
    }
    m_LegacyNodes.clear();
    m_LegacyBounds.clear();
    m_LODNodes.clear();
    m_LODBounds.clear();
    if (m_LODGroupManager != nullptr)
        m_LODGroupManager->ClearInternalArrays();
    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    for (LODTreeInstanceData& data : m_WindInstances)
    {
        if (manager != nullptr)
            manager->DeleteLocalWind(data.localWind);
        data.localWind = nullptr;
        TreeRendererLOD::ReleaseSheet(data.meshSheet);
        TreeRendererLOD::ReleaseSheet(data.billboardSheet);
    }
    m_WindInstances.clear();
    m_PrototypeInfos.clear();
    if (m_Allocator != nullptr)
        m_Allocator->reset();
}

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
            renderer->Orphan(m_Layer);
            retired.renderers.push_back(renderer);
        }
    m_LegacyNodes.clear();
    m_LegacyBounds.clear();
    retired.allocator = std::move(m_Allocator);
    TreeRendererLOD::Retired().push_back(std::move(retired));
    m_LODNodes.clear();
    m_LODBounds.clear();
}

void TreeRenderer::ReleaseRetiredRenderers(bool all)
{
    std::vector<TreeRendererLOD::RetiredRenderers>& retired = TreeRendererLOD::Retired();
    const int frame = GetTerrainRenderedFrameCount();
    for (size_t i = retired.size(); i-- > 0;)
    {
        if (!all && retired[i].frame == frame)
            continue;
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
    if (layer != m_Layer)
        for (SceneNode& node : m_LODNodes)
            node.layer = layer;
    m_Layer = layer;
}

void TreeRenderer::UpdateProbeIndex(int base, int count)
{
    if (base == m_ProbeBase && count == m_ProbeCount)
        return;
    m_ProbeBase = base;
    m_ProbeCount = count;
    UpdateLegacyProbeIndex(base, count);
    for (SceneNode& node : m_LODNodes)
    {
        TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(node.renderer);
        SharedRendererData& data = renderer->GetWritableRendererData();
        if (data.lightProbeUsage == kLightProbeUsageOff)
            continue;
        const bool explicitProbe = base >= 0 && renderer->GetTreeIndex() < count;
        data.useExplicitLightProbe = explicitProbe ? 1u : 0u;
        data.lastLightProbeTetIndex = explicitProbe ? base + renderer->GetTreeIndex() : -1;
    }
}

void TreeRenderer::CollectTreeRenderers(dynamic_array<SceneNode, alignof(void*)>& nodes, dynamic_array<AABB>& bounds)
{
    // Until the lists are rebuilt the renderers may name trees that are gone.
    if (m_NeedsRepopulate)
        return;
    m_CollectedFrame = GetTerrainRenderedFrameCount();
    // The close legacy trees of this frame's pass (none when it did not run for this frame).
    const bool full = m_FullTreesFrame == m_CollectedFrame;
    nodes.reserve(nodes.size() + (full ? m_FullTrees.size() : 0) + m_LODNodes.size());
    bounds.reserve(bounds.size() + (full ? m_FullTrees.size() : 0) + m_LODBounds.size());
    if (full)
        for (uint32_t tree : m_FullTrees)
        {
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
    for (LODTreeInstanceData& data : m_WindInstances)
        data.flags = 0;
}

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
    if ((data.flags & LODTreeInstanceData::kWindComputed) == 0)
    {
        SpeedTreeWind* wind = manager->TickWind(data.times, data.localWind, data.bounds, *asset);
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
        handled[(size_t)index] = true;
    }
}
