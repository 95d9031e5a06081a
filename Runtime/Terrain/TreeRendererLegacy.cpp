// The legacy side of the tree renderer's lists: one persistent renderer per legacy tree, drawn while
// the tree is in the frame's full-tree list.
#include "Runtime/Foundation/Memory/ForwardLinearAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"

// Each tree that gets a renderer adds one entry to m_LegacyNodes and one to m_LegacyBounds, so the
// number put in m_InstanceToNode serves both lists. A tree whose prototype has no mesh, or a call
// without an allocator, changes none of the three.
void TreeRenderer::CreateMeshTreeRendererForTree(int i)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)i];
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)tree.index];
    Mesh* mesh = info.legacyMesh;
    if (mesh == nullptr || m_Allocator == nullptr)
        return;
    Matrix4x4f matrix;
    matrix.SetTranslate(GetTreePosition(tree));
    // This static is shared, so it is set just around the construction and cleared before the null
    // test can return.
    TreeIntermediateRenderer::s_Allocator = m_Allocator.get();
    LegacyTreeInstanceRenderer* renderer =
        new LegacyTreeInstanceRenderer(*this, i, tree.index, mesh, matrix, GetTreeBounds(tree));
    TreeIntermediateRenderer::s_Allocator = nullptr;
    if (renderer == nullptr)
        return;
    // Taken before the push_back, the size is the index the new node will get: with 3 nodes
    // listed, the tree maps to 3.
    m_InstanceToNode[(size_t)i] = (int32_t)m_LegacyNodes.size();
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    // A tree scaled to zero keeps its slot and is only disabled, so the later indexes do not
    // shift.
    node.disable = tree.widthScale == 0.0f || tree.heightScale == 0.0f;
    m_LegacyNodes.push_back(node);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_LegacyBounds.push_back(bounds);
}

void TreeRenderer::UpdateLegacyMeshPointers()
{
    if (m_Database == nullptr || m_LegacyNodes.empty())
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetRuntimePrototypes();
    bool changed = false;
    for (size_t i = 0; i < m_PrototypeInfos.size() && i < prototypes.size(); ++i)
    {
        const PPtr<Mesh> mesh(prototypes[i].GetLegacyMesh());
        // Comparing instance IDs finds changed references, and the renderers are walked only if
        // there was one.
        if (mesh.GetInstanceID() != m_PrototypeInfos[i].legacyMesh.GetInstanceID())
        {
            m_PrototypeInfos[i].legacyMesh = mesh;
            changed = true;
        }
    }
    if (!changed)
        return;
    const dynamic_array<TreeInstance>& trees = m_Database->GetInstances();
    for (SceneNode& node : m_LegacyNodes)
    {
        LegacyTreeInstanceRenderer* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        const size_t tree = (size_t)renderer->GetTreeIndex();
        // A negative index turns into a huge size_t and fails these bounds; such a renderer keeps
        // its mesh.
        if (tree < trees.size() && (size_t)trees[tree].index < m_PrototypeInfos.size())
            renderer->SetMesh(m_PrototypeInfos[(size_t)trees[tree].index].legacyMesh);
    }
}

void TreeRenderer::UpdateLegacyProbeIndex(int base, int count)
{
    // Whole legacy trees use no light probes unless their renderers were set to: those take the block's.
    for (SceneNode& node : m_LegacyNodes)
        static_cast<TreeIntermediateRenderer*>(node.renderer)->AssignProbe(base, count);
}
