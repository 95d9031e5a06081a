/*
 * Puts single terrain trees into the render queue as a legacy mesh, a LOD mesh or a billboard. The
 * shared base holds the placement, layer and light probe data, and keeps a pointer to the tree
 * renderer that supplies layer, materials and wind values. Before queueing, the owner refreshes
 * these per-tree values; AddAsRenderNode then flattens the common data into a node, completes it
 * for its kind and returns the node's index, or -1 when nothing is to be drawn. Once Orphan has
 * cut the link to the tree renderer, the paths that need it yield nothing.
 */
#include "Runtime/Terrain/TreeInstanceRenderers.h"

#include <algorithm>

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/ForwardLinearAllocator.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

ForwardLinearAllocator* TreeIntermediateRenderer::s_Allocator = nullptr;

// A null material, a missing property and a quality of 0 all count as no wind, so callers need no
// check of their own.
bool TreeMaterialHasWind(const Material* material)
{
    // Kept: a static name outlives the property-name table being cleared between runs.
    static const ZazovoDor::KeptPropertyName quality("_WindQuality");
    Material* m = const_cast<Material*>(material);
    return m != nullptr && m->HasProperty(quality) && m->GetFloat(quality) != 0.0f;
}

// Classifies a tree from its scale alone, taking the cheap exits first. The tests use squared
// factors: (2, 2, 2) gives 4 for all three and is uniform, while (1, 1.5, 1) spans 1 to 2.25 and
// goes on to the general test. A scale of zero on all axes is reported as non-uniform.
TransformType TreeUprightTransformType(const Vector3f& scale)
{
    const float x = scale.x * scale.x, y = scale.y * scale.y, z = scale.z * scale.z;
    const float lo = std::min(x, std::min(y, z)), hi = std::max(x, std::max(y, z));
    const float tolerance = Vector3f::epsilon;
    if (lo >= 1.0f - tolerance && hi <= 1.0f + tolerance)
        return kNoScaleTransform;
    if (lo == hi)
        return lo != 0.0f ? kUniformScaleTransform : kNonUniformScaleTransform;
    // A diagonal matrix is enough here, since it carries the three scale factors and nothing else.
    Matrix4x4f m = Matrix4x4f::identity;
    m.m_Data[0] = scale.x;
    m.m_Data[5] = scale.y;
    m.m_Data[10] = scale.z;
    return ComputeTransformType(m, tolerance);
}

// Being noexcept, a null return makes the new expression skip the constructor and yield null, so
// code creating a renderer must test the result. The memory comes from a linear allocator shared
// by all the kinds.
void* TreeIntermediateRenderer::operator new(size_t size) noexcept
{
    // Outside the tree renderer's creation steps there is no allocator: no renderer.
    return s_Allocator != nullptr ? s_Allocator->allocate(size, 4 > alignof(TreeIntermediateRenderer) ? 4 : alignof(TreeIntermediateRenderer))
                                  : nullptr;
}

TreeIntermediateRenderer::TreeIntermediateRenderer(Kind kind, TreeRenderer& owner, int treeIndex)
    : m_Kind(kind), m_TreeRenderer(&owner), m_TreeIndex(treeIndex)
{
}

// While the owner lives its remembered layer is read on each call, so a change there shows at
// once; an orphan answers with the layer stored by Orphan.
int TreeIntermediateRenderer::GetLayer() const
{
    return m_TreeRenderer != nullptr ? m_TreeRenderer->GetRememberedLayer() : m_Layer;
}

// Cuts the renderer loose from its tree renderer. The layer must be handed in because GetLayer can
// no longer ask the owner, and the property sheet is let go as well.
void TreeIntermediateRenderer::Orphan(int layer)
{
    m_Layer = layer;
    m_TreeRenderer = nullptr;
    AssignExternalCustomProperties(nullptr);
}

uint32_t TreeIntermediateRenderer::GetLayerMask() const
{
    // Layer -1 (before the first frame) reads as 255: in no layer.
    const uint8_t layer = (uint8_t)GetLayer();
    // The range test also keeps the shift defined, as shifting a 32-bit value by 32 or more is
    // not. Layer 8 gives 256.
    return layer < 32 ? 1u << layer : 0u;
}

Mesh* TreeIntermediateRenderer::GetMesh() const
{
    return m_Mesh;
}

// Sets the placement and everything derived from it in one go, which is why both dirty flags can
// be cleared. The returned world bounds let the caller update its own copy.
AABB TreeIntermediateRenderer::UpdateTransform(const Matrix4x4f& matrix, const AABB& localBounds)
{
    TransformInfo& info = m_RendererData.transformInfo;
    info.worldMatrix = matrix;
    // The previous matrix is set to the same value, so a placement does not read as movement since
    // the last frame.
    m_RendererData.prevWorldMatrix = matrix;
    info.transformType = ComputeTransformType(matrix, Vector3f::epsilon);
    info.localAABB = localBounds;
    TransformAABB(localBounds, matrix, info.worldAABB);
    m_TransformDirty = false;
    m_BoundsDirty = false;
    return info.worldAABB;
}

// Trees index a block of probe entries starting at base. With base 100 and count 20, tree 5 takes
// entry 105; tree 20, or a negative base, gets no explicit probe and -1. A renderer with probes
// switched off is left untouched.
void TreeIntermediateRenderer::AssignProbe(int base, int count)
{
    if (m_RendererData.lightProbeUsage == kLightProbeUsageOff)
        return;
    const bool explicitProbe = base >= 0 && m_TreeIndex < count;
    m_RendererData.useExplicitLightProbe = explicitProbe ? 1u : 0u;
    m_RendererData.lastLightProbeTetIndex = explicitProbe ? base + m_TreeIndex : -1;
}

// The mesh is made ready before the node is built, as FillMeshNode works on both afterwards. A
// negative result means no node was added, so the index must be tested before GetNode.
int TreeIntermediateRenderer::FlattenMeshNode(RenderNodeQueue& queue, const DeprecatedSourceData& source, Mesh& mesh)
{
    mesh.CreateMeshIfNeeded();
    return FlattenToRenderQueue(queue, source);
}

// Second half of queueing a mesh, after FlattenMeshNode. On failure the references taken while
// flattening are given back here, so the caller just returns -1 and must not release them again.
bool TreeIntermediateRenderer::FillMeshNode(RenderNodeQueue& queue, RenderNode& node, Mesh& mesh,
                                            const MeshNodeServices& services, const DeprecatedSourceData& source)
{
    if (!services.fillMeshNode(queue, node, mesh, 0, *source.allocator))
    {
        ReleaseFlattenedReferences(node);
        return false;
    }
    node.meshID = mesh.GetInternalMeshID();
    return true;
}

// ---- legacy mesh ----------------------------------------------------------------------------------

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, int prototype, Mesh* mesh,
                                                       const Matrix4x4f& matrix, const AABB& localBounds)
    : TreeIntermediateRenderer(kLegacy, owner, treeIndex), m_Prototype(prototype)
{
    // No material is passed in, because GetMaterial looks it up in the owner's list for this
    // prototype on each call.
    Initialize(matrix, localBounds, PPtr<Material>(), 0, kShadowCastingOn, true);
    m_Mesh = PPtr<Mesh>(mesh);
}

const dynamic_array<PPtr<Material> >* LegacyTreeInstanceRenderer::GetMaterials() const
{
    // An orphan's list went with its tree renderer.
    return IsOrphaned() ? nullptr : m_TreeRenderer->GetLegacyMaterials(m_Prototype);
}

int LegacyTreeInstanceRenderer::GetMaterialCount() const
{
    const dynamic_array<PPtr<Material> >* materials = GetMaterials();
    return materials != nullptr ? (int)materials->size() : 0;
}

PPtr<Material> LegacyTreeInstanceRenderer::GetMaterial(int index) const
{
    const dynamic_array<PPtr<Material> >* materials = GetMaterials();
    return materials != nullptr && index >= 0 && (size_t)index < materials->size() ? (*materials)[(size_t)index] : PPtr<Material>();
}

int LegacyTreeInstanceRenderer::GetSubsetIndex(int index) const
{
    // Copies past the mesh's sub-meshes draw its last one, as a mesh renderer's extra materials do.
    Mesh* mesh = m_Mesh;
    // A missing or empty mesh counts as one sub-mesh, so the limit never falls below 0. With 2
    // sub-meshes, index 3 gives 1.
    const int subMeshes = mesh != nullptr ? std::max(1, (int)mesh->GetSubMeshCount()) : 1;
    return std::min(index, subMeshes - 1);
}

void LegacyTreeInstanceRenderer::Update(bool shadows)
{
    m_RendererData.castShadows = shadows ? kShadowCastingOn : kShadowCastingOff;
    m_RendererData.receiveShadows = shadows ? 1u : 0u;
}

void LegacyTreeInstanceRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
}

// Opens the writing of per-tree shader values and must be paired with EndTreeValues: in between,
// the renderer has no custom properties assigned.
ShaderPropertySheet& LegacyTreeInstanceRenderer::BeginTreeValues()
{
    // Without the renderer's own reference, only a draw still queued shares the sheet.
    AssignExternalCustomProperties(nullptr);
    return *GetWritableSharedProperties();
}

void LegacyTreeInstanceRenderer::EndTreeValues()
{
    // The hash has to be taken after the last value is written and before the sheet is assigned; a
    // later write would leave it stale.
    m_Properties->ComputeHash();
    AssignExternalCustomProperties(m_Properties);
}

int LegacyTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    Mesh* mesh = m_Mesh;
    const MeshNodeServices* services = GetMeshNodeServices();
    const dynamic_array<PPtr<Material> >* list = GetMaterials();
    if (list == nullptr || mesh == nullptr || services == nullptr || services->fillMeshNode == nullptr)
        return -1;
    // A copy a script destroyed draws nothing (not the default material in its place).
    const dynamic_array<PPtr<Material> >& materials = *list;
    // Checked before flattening, so a list with nothing left to draw costs no node and leaves no
    // references to give back.
    bool any = false;
    for (const PPtr<Material>& m : materials)
        any = any || (Material*)m != nullptr;
    if (!any)
        return -1;
    const int index = FlattenMeshNode(queue, source, *mesh);
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode((unsigned)index);
    // Packs the surviving materials to the front. With the second of three gone, the third moves
    // to slot 1 and keeps its own sub-mesh index, so it still draws its part of the mesh. As kept
    // never exceeds i, no unread slot is overwritten.
    int kept = 0;
    for (int i = 0; i < node.materialCount; ++i)
    {
        if ((size_t)i >= materials.size() || (Material*)materials[(size_t)i] == nullptr)
        {
            // A dropped entry falls out of the node's count, so its reference to the shared
            // material data is given back here.
            if (node.materials[i].sharedMaterialData != nullptr)
                node.materials[i].sharedMaterialData->Release(kMemMaterial);
            continue;
        }
        node.materials[kept] = node.materials[i];
        node.subsetIndices[kept] = node.subsetIndices[i];
        ++kept;
    }
    // Written before the release below, so the node no longer counts the materials already
    // released in the loop.
    node.materialCount = kept;
    if (kept == 0)
    {
        ReleaseFlattenedReferences(node);
        return -1;
    }
    if (!FillMeshNode(queue, node, *mesh, *services, source))
        return -1;
    node.batchingFlags = kBatchingFlagNotStaticBatched | kBatchingFlagMultiNode;
    return index;
}

// ---- LOD mesh -------------------------------------------------------------------------------------

LODTreeRendererSource::LODTreeRendererSource(MeshRenderer& source)
    : renderer(&source), mesh(source.GetSharedMesh()), localBounds(mesh != nullptr ? mesh->GetBounds() : AABB()),
      lightProbeUsage(source.GetRendererData().lightProbeUsage != kLightProbeUsageOff ? 1u : 0u),
      reflectionProbeUsage((uint8_t)source.GetRendererData().reflectionProbeUsage),
      castShadows((uint8_t)source.GetRendererData().castShadows), receiveShadows(source.GetRendererData().receiveShadows != 0),
      materialWithoutWind(source.GetMaterialCount() == 0 || !TreeMaterialHasWind(source.GetMaterial(0)))
{
}

// Gathers the source renderer's settings for this one tree. The constructor below takes them ready
// made, so one LODTreeRendererSource can serve many trees.
LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, MeshRenderer& source,
                                                 const Matrix4x4f& matrix, int windIndex)
    : LODTreeInstanceRenderer(owner, treeIndex, LODTreeRendererSource(source), matrix, windIndex)
{
}

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, const LODTreeRendererSource& source,
                                                 const Matrix4x4f& matrix, int windIndex, int transformType)
    : TreeIntermediateRenderer(kLOD, owner, treeIndex), m_Source(source.renderer), m_WindIndex(windIndex), m_WindActive(false),
      m_MaterialWithoutWind(source.materialWithoutWind)
{
    m_Mesh = PPtr<Mesh>(source.mesh);
    m_RendererData.lightProbeUsage = source.lightProbeUsage;
    m_RendererData.reflectionProbeUsage = source.reflectionProbeUsage;
    // A negative type means the caller does not know it, and Initialize gets only the matrix and
    // local bounds. Otherwise the known type is used as given and the world bounds are worked out
    // here.
    if (transformType < 0)
    {
        Initialize(matrix, source.localBounds, PPtr<Material>(), 0, (ShadowCastingMode)source.castShadows, source.receiveShadows);
        return;
    }
    AABB world;
    TransformAABB(source.localBounds, matrix, world);
    InitializePlaced(matrix, transformType, source.localBounds, world, PPtr<Material>(), 0,
                     (ShadowCastingMode)source.castShadows, source.receiveShadows);
}

// Materials are read from the source mesh renderer on each call, so changes there show up. When it
// has been destroyed the count is 0 and GetMaterial gives an empty reference.
int LODTreeInstanceRenderer::GetMaterialCount() const
{
    MeshRenderer* source = m_Source;
    return source != nullptr ? source->GetMaterialCount() : 0;
}

PPtr<Material> LODTreeInstanceRenderer::GetMaterial(int index) const
{
    MeshRenderer* source = m_Source;
    return source != nullptr && index >= 0 && index < source->GetMaterialCount() ? source->GetMaterial(index) : PPtr<Material>();
}

// Must run before AddAsRenderNode, which picks the batching flags by m_WindActive. Index -1 asks
// for the values of a tree without wind; whether the material has wind was settled at creation
// from the source's first material.
void LODTreeInstanceRenderer::UpdateWind()
{
    if (IsOrphaned())
        return;
    const TreeRenderer::WindProperties wind = m_TreeRenderer->ComputeWindProperties(m_MaterialWithoutWind ? -1 : m_WindIndex, false);
    AssignExternalCustomProperties(wind.sheet);
    m_WindActive = wind.active;
}

int LODTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    Mesh* mesh = m_Mesh;
    const MeshNodeServices* services = GetMeshNodeServices();
    if (IsOrphaned() || mesh == nullptr || (MeshRenderer*)m_Source == nullptr || services == nullptr || services->fillMeshNode == nullptr)
        return -1;
    const int index = FlattenMeshNode(queue, source, *mesh);
    if (index < 0)
        return -1;
    RenderNode& node = queue.GetNode((unsigned)index);
    if (!FillMeshNode(queue, node, *mesh, *services, source))
        return -1;
    // A tree swaying in the wind cannot join a batch: its vertices move in the shader by its own values.
    node.batchingFlags = kBatchingFlagNotStaticBatched | (m_WindActive ? 0u : (uint32_t)kBatchingFlagMultiNode);
    return index;
}

// ---- billboard ------------------------------------------------------------------------------------

BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderer& owner, int treeIndex, int windIndex, float width,
                                                             float height, float rotation)
    : TreeIntermediateRenderer(kBillboard, owner, treeIndex), m_WindIndex(windIndex), m_Width(width), m_Height(height),
      m_Rotation(rotation), m_WindTime(0.0f), m_WithoutWind(1)
{
}

// Swaps only the asset. The material and bounds stay as they were; ChangeBillboardAsset renews
// those too.
void BillboardTreeInstanceRenderer::SetBillboardAsset(BillboardAsset* asset)
{
    m_Billboard = PPtr<BillboardAsset>(asset);
}

// Takes material and bounds from the new asset while the tree keeps its place. A null asset clears
// the material but retains the old local bounds, so the returned world bounds still describe the
// tree.
AABB BillboardTreeInstanceRenderer::ChangeBillboardAsset(BillboardAsset* asset)
{
    m_Billboard = PPtr<BillboardAsset>(asset);
    m_Material = asset != nullptr ? asset->GetMaterial() : PPtr<Material>();
    const TransformInfo& info = m_RendererData.transformInfo;
    return UpdateTransform(info.worldMatrix, asset != nullptr ? asset->GetBounds() : info.localAABB);
}

BillboardAsset* BillboardTreeInstanceRenderer::GetBillboardAsset() const
{
    return m_Billboard;
}

// The wind test is repeated on each call because ChangeBillboardAsset may have brought in another
// material. The wind time is stored here for AddAsRenderNode to hand on, so this has to run first.
void BillboardTreeInstanceRenderer::UpdateWind()
{
    if (IsOrphaned())
        return;
    Material* material = GetMaterial(0);
    m_WithoutWind = TreeMaterialHasWind(material) ? 0 : 1;
    const TreeRenderer::WindProperties wind = m_TreeRenderer->ComputeWindProperties(m_WithoutWind ? -1 : m_WindIndex, true);
    AssignExternalCustomProperties(wind.sheet);
    m_WindTime = wind.time;
}

int BillboardTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // An orphan or a tree whose asset is gone is turned away before flattening, when no node has
    // been added yet.
    BillboardAsset* asset = m_Billboard;
    if (IsOrphaned() || asset == nullptr)
        return -1;
    const int index = FlattenToRenderQueue(queue, source);
    if (index < 0)
        return -1;
    // The billboard shader's wind runs on the tree's wind clock.
    if (!AttachBillboardRenderData(queue.GetNode((unsigned)index), source, *asset, m_Width, m_Height, m_Rotation, m_WindTime, 0))
        return -1;
    return index;
}
