#pragma once
// One terrain's legacy mesh trees as one camera sees them: the binary tree over the trees is walked
// from the camera, cells beyond the tree distance or outside the view are skipped, and each tree
// nearer than the full-tree distance is drawn by its own persistent renderer (handed to the scene
// culling with CollectTreeRenderers), whose sheet takes the per-tree values tree shaders read
// ("_TreeInstanceScale", "_TreeInstanceColor", "_TerrainEngineBendTree", "_SquashPlaneNormal",
// "_SquashAmount", "_Wind"); the lights tree shaders read are global values the pass writes. Farther trees, up to
// the tree distance, are billboards showing the imposter texture's strips: one cached mesh per cell
// wholly past the full-tree distance, and loose meshes for the far trees of cells that straddle it.
#include <memory>
#include <vector>

#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/ForwardLinearAllocator.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Terrain/SpeedTreeWind.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/TreeBinaryTree.h"

class BillboardAsset;
class Camera;
class ImposterRenderTexture;
class Light;
class Material;
class Mesh;
class LODGroupManager;
class ShaderPropertySheet;
class SpeedTreeWindAsset;
struct SpeedTreeLocalWind;
struct IndexList;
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
    // Takes the database's last tree in (just added) without rebuilding the other trees' renderers.
    void InjectTree();

    // The lights are the directional ones the layer sees; tree shaders light by the first four.
    void Render(Camera* camera, const std::vector<Light*>& lights, float treeDistance, float billboardDistance,
                float crossFade, int layer);
    void Render(Camera* camera, float treeDistance, float billboardDistance, float crossFade, int layer);
    enum { kMaxTreeLights = 4 };
    // Writes "_TerrainTreeLightDirections" (towards each light, w 0) and "_TerrainTreeLightColors"
    // (colour times intensity, linear in linear colour space) into the global shader values, for
    // the first kMaxTreeLights lights; the other slots are zero.
    static void SetTreeLights(const Light* const* lights, size_t count);

    Vector3f GetTreePosition(const TreeInstance& instance) const;
    AABB GetTreeBounds(const TreeInstance& instance) const;
    const TreeBinaryTree* GetBinaryTree() const { return m_Tree.get(); }
    // The trees drawn as whole meshes by the last Render, in order (their renderers reach the culling in it).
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
    // ---- LOD trees: renderers handed to the scene culling (TreeRendererLOD.cpp) ----
    // Per mesh renderer of a LOD prefab: the levels it is listed in (bit i for level i).
    struct RendererLODInfo
    {
        int32_t rendererID;
        Matrix4x4f localMatrix;
        uint32_t lodMask;
    };
    struct PrototypeInfo
    {
        // Legacy prototypes: the mesh and the material copies their renderers draw.
        PPtr<Mesh> legacyMesh;
        dynamic_array<PPtr<Material> > legacyMaterials{kMemTerrain};
        dynamic_array<RendererLODInfo> renderers{kMemTerrain};
        PPtr<SpeedTreeWindAsset> windAsset;
        PPtr<BillboardAsset> billboardAsset;
    };
    // The shared wind of one LOD tree instance whose prototype has a wind asset, ticked at most once
    // per culling pass however many of its renderers are visible.
    struct LODTreeInstanceData
    {
        enum { kWindComputed = 1, kHasWind = 2 };
        uint16_t flags = 0;
        uint16_t prototype = 0;
        AABB bounds;
        PPtr<SpeedTreeWindAsset> windAsset;
        SpeedTreeLocalWind* localWind = nullptr;
        SpeedTreeWindTimes times;
        ShaderPropertySheet* meshSheet = nullptr;
        ShaderPropertySheet* billboardSheet = nullptr;
    };
    struct WindProperties
    {
        ShaderPropertySheet* sheet = nullptr;
        bool active = false;
        float time = 0.0f;
    };

    // Builds a renderer per mesh renderer of each LOD tree's prefab (and its billboard), from the
    // linear allocator; ClearRenderers destroys them all and resets the allocator.
    void PopulateRenderers();
    void ClearRenderers();
    void InitializePrototypeInfos();
    void CreateLODRenderersForTree(int index);
    // Moves and resizes the renderers of LOD tree `index` in place; false when the tree is no LOD tree
    // or its renderers cannot be found (the caller rebuilds).
    bool UpdateLODTree(int index);
    // One renderer for a legacy tree, at the tree's position (TreeRendererLegacy.cpp).
    void CreateMeshTreeRendererForTree(int index);
    // A prototype whose mesh changed gives its renderers the new one.
    void UpdateLegacyMeshPointers();
    // The layer and LOD settings of this frame, and the prefabs' wind and billboard assets as they are now.
    void RenderLODTrees(int layer);
    // A wind or billboard asset a script swapped on a prefab reaches the renderers made from it.
    void UpdateWindAssetPointers();
    void UpdateBillboardAssetPointers();
    // The light-probe block baked for this terrain's trees (base -1 and count 0: none): a probe-lit
    // renderer of tree i < count samples probe base + i, the others find theirs as usual.
    void UpdateProbeIndex(int base, int count);
    // Appends the LOD trees' nodes and bounds; the winds are ticked again in the next pass.
    void CollectTreeRenderers(dynamic_array<SceneNode, alignof(void*)>& nodes, dynamic_array<AABB>& bounds);
    WindProperties ComputeWindProperties(int windIndex, bool billboard);
    // Renderers of tree renderers destroyed in a frame whose culling was handed their nodes live on,
    // drawing nothing, until a later frame (or, with all, now).
    static void ReleaseRetiredRenderers(bool all);
    // Updates the wind of each visible tree node not handled yet in this pass (nodes of any tree renderer).
    static void WillRenderTrees(const IndexList& visible, const SceneNode* nodes, dynamic_array<bool>& handled);

    // Null when no prototype could be drawn.
    LODGroupManager* GetLODGroupManagerPtr() { return m_LODGroupManager.get(); }
    int GetRememberedLayer() const { return m_Layer; }
    const dynamic_array<SceneNode, alignof(void*)>& GetLODNodes() const { return m_LODNodes; }
    const dynamic_array<AABB>& GetLODBounds() const { return m_LODBounds; }
    const dynamic_array<SceneNode, alignof(void*)>& GetLegacyNodes() const { return m_LegacyNodes; }
    // The material copies a legacy prototype's renderers draw (null for an index without an info).
    const dynamic_array<PPtr<Material> >* GetLegacyMaterials(int prototype) const
    {
        return prototype >= 0 && (size_t)prototype < m_PrototypeInfos.size() ? &m_PrototypeInfos[(size_t)prototype].legacyMaterials : nullptr;
    }
    const dynamic_array<AABB>& GetLegacyBounds() const { return m_LegacyBounds; }
    const dynamic_array<LODTreeInstanceData>& GetWindInstances() const { return m_WindInstances; }
    const dynamic_array<int32_t>& GetInstanceToNode() const { return m_InstanceToNode; }
    bool NeedsRepopulate() const { return m_NeedsRepopulate; }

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
    void RetireRenderers();
    // What every tree of one LOD prototype shares, resolved once per build (TreeRendererLOD.cpp).
    struct LODSetup;
    void MakeLODSetup(int prototype, LODSetup& setup) const;
    void CreateLODRenderersForTree(int index, const LODSetup& setup);

    int32_t m_Layer = -1; // -1 until the first frame
    int32_t m_CollectedFrame = -1; // the frame whose culling last took the nodes
    int32_t m_ProbeBase = -1, m_ProbeCount = 0;
    bool m_NeedsRepopulate = false;
    std::unique_ptr<ForwardLinearAllocator> m_Allocator;
    size_t m_AllocatorFirstBlock = 0; // bytes of its first block, which its resets keep
    std::unique_ptr<LODGroupManager> m_LODGroupManager;
    dynamic_array<int32_t> m_InstanceToNode{kMemTerrain};
    std::vector<PrototypeInfo> m_PrototypeInfos;
    dynamic_array<LODTreeInstanceData> m_WindInstances{kMemTerrain};
    dynamic_array<SceneNode, alignof(void*)> m_LODNodes{kMemTerrain};
    dynamic_array<AABB> m_LODBounds{kMemTerrain};
    // One node per legacy tree with a mesh; only those of the full-tree list reach the culling.
    dynamic_array<SceneNode, alignof(void*)> m_LegacyNodes{kMemTerrain};
    dynamic_array<AABB> m_LegacyBounds{kMemTerrain};
    int32_t m_FullTreesFrame = -1; // the frame whose pass made the full-tree list
    void UpdateLegacyProbeIndex(int base, int count);
};
