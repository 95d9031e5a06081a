/*
 * Holds a terrain's settings and, for each camera that draws it, a set of renderers for the
 * ground, the details and the trees. GetRenderer makes a set on demand, GarbageCollectRenderers
 * drops sets that have gone unused, and Flush drops them all so that they are built anew. Changes
 * to the terrain data arrive through the On... callbacks; some act at once, others are gathered in
 * m_DirtyFlags until FlushDirty. The splat materials exist from AddToManager to RemoveFromManager,
 * which is why the setters test for them before passing a value on.
 */
#include "Runtime/Terrain/Terrain.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

IMPLEMENT_OBJECT_SERIALIZE(Terrain)

namespace
{
// While this is null the frame count reads as 0, so all renderer sets look as if they had just
// been used.
TerrainFrameCountSource gFrameCountSource = nullptr;
enum { kLightmapFieldMetaFlags = 0x800001 };
} // namespace

void SetTerrainFrameCountSource(TerrainFrameCountSource source)
{
    gFrameCountSource = source;
}

TerrainFrameCountSource GetTerrainFrameCountSource()
{
    return gFrameCountSource;
}

int GetTerrainRenderedFrameCount()
{
    return gFrameCountSource != nullptr ? gFrameCountSource() : 0;
}

// The renderer list and the splat materials start out empty. SetDefaultValues also clears the
// proxy mesh, which does nothing here because the reference is still null.
Terrain::Terrain(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_CachedPosition(0, 0, 0), m_Registered(false), m_Renderers(kMemTerrain), m_SplatMaterials(nullptr)
{
    SetDefaultValues();
}

// Repeats part of MainThreadCleanup. Both calls leave nothing behind, so running them a second
// time has no effect.
Terrain::~Terrain()
{
    Flush();
    DestroySplatMaterials();
}

// Shared by the constructor and both resets. The terrain data, the renderer sets and the splat
// materials are not touched, so a reset keeps the terrain's asset.
void Terrain::SetDefaultValues()
{
    m_HeightmapPixelError = 5.0f;
    m_HeightmapMaximumLOD = 0;
    m_SplatMapDistance = 1000.0f;
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = kBuiltInStandard;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_MaterialTemplate = PPtr<Material>();
    // Lightmap vectors hold the scale in xy and the offset in zw, so (1, 1, 0, 0) leaves the
    // coordinates unchanged.
    m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    m_LightmapIndices.staticIndex = kNoLightmap;
    m_LightmapIndices.dynamicIndex = kNoLightmap;
    m_DynamicUVST = Vector4f(1, 1, 0, 0);
    m_ChunkDynamicUVST = Vector4f(1, 1, 0, 0);
    m_BakeLightProbesForTrees = true;
    for (int& n : m_Neighbors)
        n = 0;
    m_EditorRenderFlags = kRenderHeightmap | kRenderTrees | kRenderDetails;
    m_DirtyFlags = 0;
    DestroyEnlightenProxyMesh();
}

// The mesh may already have been destroyed elsewhere; the reference then yields null and is only
// cleared.
void Terrain::DestroyEnlightenProxyMesh()
{
    if (Mesh* mesh = m_EnlightenProxyMesh)
        DestroySingleObject(mesh);
    m_EnlightenProxyMesh = PPtr<Mesh>();
}

// Makes the mesh on the first call and returns the same one afterwards, until
// DestroyEnlightenProxyMesh or an outside destruction makes the reference read as null.
Mesh* Terrain::GetEnlightenProxyMesh()
{
    if (Mesh* existing = m_EnlightenProxyMesh)
        return existing;
    enum { kHiddenAndNotSaved = 61, kAwakeCreatedFromCode = 4 };
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(kHiddenAndNotSaved);
    // A flat unit square in x and z whose UVs equal its x and z coordinates.
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    // The two triangles share the edge between vertices 1 and 2 and wind the same way, so both
    // face the same side.
    const uint16_t triangles[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    m_EnlightenProxyMesh = mesh;
    return mesh;
}

void Terrain::Reset()
{
    Super::Reset();
    SetDefaultValues();
}

void Terrain::SmartReset()
{
    Super::SmartReset();
    SetDefaultValues();
}

// The renderers go before the base class cleans up. The proxy mesh is an object of its own, so it
// has to be destroyed explicitly.
void Terrain::MainThreadCleanup()
{
    Flush();
    DestroySplatMaterials();
    DestroyEnlightenProxyMesh();
    Super::MainThreadCleanup();
}

// The names, the order of the fields and the Align calls make up the stored format; changing them
// affects data that is already saved.
template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Read into a local first. If the new reference went straight into m_TerrainData,
    // SetTerrainData would find no difference and would neither move the user registration nor
    // drop the old renderers.
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.Transfer(m_LegacySpecular, "m_LegacySpecular");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    PPtr<Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    transfer.Transfer(m_LightmapIndices.staticIndex, "m_LightmapIndex", kLightmapFieldMetaFlags);
    transfer.Transfer(m_LightmapIndices.dynamicIndex, "m_LightmapIndexDynamic", kLightmapFieldMetaFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kLightmapFieldMetaFlags);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", kLightmapFieldMetaFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", kLightmapFieldMetaFlags);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", kLightmapFieldMetaFlags);
    if (transfer.IsReading())
    {
        SetTerrainData(data);
        m_MaterialTemplate = materialTemplate;
        // Data up to version 2 has no reliable material kind, so it is derived from the template:
        // with one the kind is custom, without one legacy diffuse.
        if (transfer.IsVersionSmallerOrEqual(2))
            m_MaterialType = m_MaterialTemplate.IsNull() ? kBuiltInLegacyDiffuse : kCustom;
        // Material kinds beyond the four read as the default one.
        if (m_MaterialType < kBuiltInStandard || m_MaterialType > kCustom)
            m_MaterialType = kBuiltInStandard;
        // Stored values get the same limits as in SetDetailObjectDensity: 1.5 is read as 1.
        m_DetailObjectDensity = std::max(0.0f, std::min(m_DetailObjectDensity, 1.0f));
    }
    else
    {
        // A transfer that is not a read puts the references back directly, with no change of users
        // and no flush.
        m_TerrainData = data;
        m_MaterialTemplate = materialTemplate;
    }
}

// The counterpart of RemoveFromManager. The material template is handed over only for the custom
// kind; the built-in kinds work from their shader names.
void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->AddTerrain(this);
    // From here on SetTerrainData has to move the user registration whenever the data changes.
    m_Registered = true;
    if (m_SplatMaterials == nullptr)
        m_SplatMaterials = new (kMemTerrain, alignof(SplatMaterials), __FILE__, __LINE__)
            SplatMaterials(m_TerrainData, m_MaterialType == kCustom ? m_MaterialTemplate : PPtr<Material>(),
                           SplatMaterials::GetShaderNames(m_MaterialType), m_LegacySpecular, m_LegacyShininess);
    // Tells the data that this game object uses it. RemoveFromManager or a change of data takes
    // the entry out again.
    if (TerrainData* data = m_TerrainData)
        data->AddUser(GetGameObjectPtr());
}

// Does nothing when there are no materials, so the several clean-up paths can all call it.
void Terrain::DestroySplatMaterials()
{
    if (m_SplatMaterials == nullptr)
        return;
    // The object was made with a labelled, aligned new, so the destructor is called by hand and
    // the memory returned with the same label and alignment.
    m_SplatMaterials->~SplatMaterials();
    operator delete(m_SplatMaterials, kMemTerrain, alignof(SplatMaterials), __FILE__, __LINE__);
    m_SplatMaterials = nullptr;
}

// Going to the custom kind brings in the stored template, leaving it passes none. Without splat
// materials only the field changes, and AddToManager uses it later.
void Terrain::SetMaterialType(MaterialType type)
{
    if (type == m_MaterialType)
        return;
    m_MaterialType = type;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplateMaterial(type == kCustom ? m_MaterialTemplate : PPtr<Material>(),
                                              SplatMaterials::GetShaderNames(type));
}

// With a built-in kind the template is only remembered: the splat materials get null and the same
// names as before, and return early.
void Terrain::SetMaterialTemplate(const PPtr<Material>& material)
{
    if (material == m_MaterialTemplate)
        return;
    m_MaterialTemplate = material;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplateMaterial(m_MaterialType == kCustom ? material : PPtr<Material>(),
                                              SplatMaterials::GetShaderNames(m_MaterialType));
}

// Also drops the renderers and materials, so a terrain that is not registered holds no drawing
// resources. They are made again after the next AddToManager.
void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetITerrainManager())
        manager->RemoveTerrain(this);
    m_Registered = false;
    if (TerrainData* data = m_TerrainData)
        data->RemoveUser(GetGameObjectPtr());
    Flush();
    DestroySplatMaterials();
}

// Null is allowed and leaves the terrain without data.
void Terrain::SetTerrainData(const PPtr<TerrainData>& data)
{
    if (data == m_TerrainData)
        return;
    // Only a registered terrain was entered as a user, so only then is there an entry to move from
    // the old data to the new.
    if (m_Registered)
    {
        if (TerrainData* old = m_TerrainData)
            old->RemoveUser(GetGameObjectPtr());
        if (TerrainData* added = data)
            added->AddUser(GetGameObjectPtr());
    }
    m_TerrainData = data;
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTerrainData(data);
    // The renderers were built from the old data, so they cannot be kept.
    Flush();
}

// Both switches must be on: the editor flag and the terrain's own setting.
bool Terrain::NeedRenderTerrainGeometry() const
{
    return (m_EditorRenderFlags & kRenderHeightmap) != 0 && m_DrawHeightmap;
}

// Finds the camera's set, or makes one if create is true. The pointer leads into m_Renderers, so
// it holds only until a set is added or removed.
Terrain::Renderer* Terrain::GetRenderer(const Camera* camera, bool create)
{
    GameObject* go = GetGameObjectPtr();
    // A camera that does not show the terrain's layer gets no set, even if it has one already;
    // that set then ages. Layer 8 tests bit 8 of the mask, and the & 31 keeps the shift within 32
    // bits.
    if (camera == nullptr || go == nullptr || (camera->GetCullingMask() & (1u << (go->GetLayer() & 31))) == 0)
        return nullptr;
    const int frame = GetTerrainRenderedFrameCount();
    for (Renderer& set : m_Renderers)
        if (set.camera == camera)
        {
            // Each lookup counts as a use and keeps the set from being collected.
            set.lastUsedFrame = frame;
            return &set;
        }
    if (!create || (TerrainData*)m_TerrainData == nullptr)
        return nullptr;
    Renderer set;
    set.camera = const_cast<Camera*>(camera);
    // The ground renderer is made together with the set, so each set in the list has one, and the
    // loops below use set.terrain without a test. The detail and tree renderers are made later and
    // may be null.
    set.terrain = new (kMemTerrain, alignof(TerrainRenderer), __FILE__, __LINE__)
        TerrainRenderer(GetInstanceID(), m_TerrainData, GetPosition());
    set.lastUsedFrame = frame;
    m_Renderers.push_back(set);
    return &m_Renderers.back();
}

DetailRenderer* Terrain::GetDetailRenderer(Renderer& set)
{
    // Made on first need: a terrain without detail patches never looks for the detail shaders.
    TerrainData* data = m_TerrainData;
    if (set.details == nullptr && data != nullptr && data->GetDetailDatabase().GetPatchCount() > 0)
    {
        set.details = new (kMemTerrain, alignof(DetailRenderer), __FILE__, __LINE__) DetailRenderer(m_TerrainData, GetPosition());
        // SetLightmapIndices and the ST setters reach only renderers that already exist, so a new
        // one must be given the current values here.
        GiveDetailRendererLightmaps(*set.details);
    }
    return set.details;
}

// The detail patches are lit from the terrain's lightmaps, the dynamic one through its UV rectangle.
void Terrain::GiveDetailRendererLightmaps(DetailRenderer& details) const
{
    details.SetLightmap(GetLightmapIndex(kStaticLightmap), GetLightmapIndex(kDynamicLightmap),
                        GetLightmapSTConsideringDynamicUVRect(kStaticLightmap),
                        GetLightmapSTConsideringDynamicUVRect(kDynamicLightmap));
}

// Like the details, made on first need: a terrain without trees gets null.
TreeRenderer* Terrain::GetTreeRenderer(Renderer& set)
{
    TerrainData* data = m_TerrainData;
    if (set.trees == nullptr && data != nullptr && !data->GetTreeDatabase().GetInstances().empty())
        set.trees = new (kMemTerrain, alignof(TreeRenderer), __FILE__, __LINE__) TreeRenderer(data->GetTreeDatabase(), GetPosition());
    return set.trees;
}

// Apart from DestroyRendererSet because OnTreeAdded drops the tree renderer alone.
void Terrain::DestroyTreeRenderer(Renderer& set)
{
    if (set.trees != nullptr)
    {
        set.trees->~TreeRenderer();
        operator delete(set.trees, kMemTerrain, alignof(TreeRenderer), __FILE__, __LINE__);
        set.trees = nullptr;
    }
}

// Frees what the set owns but leaves the entry in the list; the caller has to remove it.
void Terrain::DestroyRendererSet(Renderer& set)
{
    DestroyTreeRenderer(set);
    if (set.terrain != nullptr)
    {
        set.terrain->~TerrainRenderer();
        operator delete(set.terrain, kMemTerrain, alignof(TerrainRenderer), __FILE__, __LINE__);
        set.terrain = nullptr;
    }
    if (set.details != nullptr)
    {
        set.details->~DetailRenderer();
        operator delete(set.details, kMemTerrain, alignof(DetailRenderer), __FILE__, __LINE__);
        set.details = nullptr;
    }
}

// Drops sets whose camera is gone or that have not been looked up for more than
// kRendererKeepFrames frames; a set exactly that old is still kept.
void Terrain::GarbageCollectRenderers()
{
    const int frame = GetTerrainRenderedFrameCount();
    size_t kept = 0;
    for (size_t i = 0; i < m_Renderers.size(); ++i)
    {
        Renderer& set = m_Renderers[i];
        // Kept sets move down over the dropped ones. With A, B and C where B has expired, A stays
        // at 0, C moves to 1 and the size becomes 2. The old entry of C is cut off without being
        // destroyed, because its renderers now belong to entry 1.
        if (set.camera != nullptr && frame - set.lastUsedFrame <= kRendererKeepFrames)
            m_Renderers[kept++] = set;
        else
            DestroyRendererSet(set);
    }
    m_Renderers.resize_uninitialized(kept);
}

// The settings and splat materials stay. GetRenderer builds new sets when cameras ask for them.
void Terrain::Flush()
{
    for (Renderer& set : m_Renderers)
        DestroyRendererSet(set);
    m_Renderers.clear();
}

// Decides what must happen at once and leaves the rest to FlushDirty.
void Terrain::OnTerrainChanged(TerrainData::ChangedFlags flags)
{
    // New prototypes invalidate the renderers as a whole. With no sets left, the other flags have
    // nothing to act on and need not be stored.
    if (flags & TerrainData::kPrototypes)
    {
        Flush();
        return;
    }
    // An asset about to go takes the renderers that read it along now.
    if (flags & TerrainData::kWillBeDestroyed)
        Flush();
    // Now, while the changed patches are still marked.
    if (flags & TerrainData::kDetailLayers)
        for (Renderer& set : m_Renderers)
            if (set.details != nullptr)
                set.details->ReloadDirtyDetails();
    // Flags add up, so several height changes before the next FlushDirty cost a single reload.
    m_DirtyFlags |= flags;
}

void Terrain::OnTreeUpdated(int treeIndex)
{
    for (Renderer& set : m_Renderers)
        if (set.trees != nullptr)
            set.trees->TreeUpdated(treeIndex);
}

// Expects the new tree to be in the database already, so a count of 1 means that it is the first.
// From 0 to 1 an old tree renderer is dropped and rebuilt on demand; from 5 to 6 the existing
// renderers take in the added tree.
void Terrain::OnTreeAdded()
{
    TerrainData* data = m_TerrainData;
    const bool first = data != nullptr && data->GetTreeDatabase().GetInstances().size() == 1;
    for (Renderer& set : m_Renderers)
    {
        // Made again on the next draw.
        if (first)
            DestroyTreeRenderer(set);
        else if (set.trees != nullptr)
            set.trees->InjectTree();
    }
}

// Carries out the reloads gathered by OnTerrainChanged.
void Terrain::FlushDirty()
{
    // If the data has gone, the sets are dropped first. The loops below then find nothing and only
    // the flags are cleared.
    if ((TerrainData*)m_TerrainData == nullptr)
        Flush();
    if (m_DirtyFlags & TerrainData::kTreeInstances)
        for (Renderer& set : m_Renderers)
            if (set.trees != nullptr)
                set.trees->ReloadTrees();
    // Details stand on the ground, so a height change reloads them along with the terrain patches.
    if (m_DirtyFlags & (TerrainData::kHeightmap | TerrainData::kDelayedHeightmapUpdate))
        for (Renderer& set : m_Renderers)
        {
            set.terrain->ReloadAll();
            if (set.details != nullptr)
                set.details->ReloadAllDetails();
        }
    m_DirtyFlags = 0;
}

// Only the position of the transform is used here, not its rotation or scale. Without a game
// object or transform the terrain counts as standing at the origin.
Vector3f Terrain::GetPosition() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? static_cast<Transform*>(go->QueryComponentTransform()) : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

// The result is the height within the terrain; the terrain's own y position is not added, and the
// y of worldPosition plays no part.
float Terrain::SampleHeight(const Vector3f& worldPosition) const
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
    {
        DebugStringToFile("Terrain has no valid TerrainData!", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return 0.0f;
    }
    const Heightmap& map = data->GetHeightmap();
    const Vector3f local = worldPosition - GetPosition();
    const Vector3f size = map.GetSize();
    // The heightmap takes coordinates as fractions of its size. For a terrain at x = 100 that is
    // 500 wide, world x = 350 gives 250 / 500 = 0.5.
    return map.GetInterpolatedHeight(local.x / size.x, local.z / size.z);
}

AABB Terrain::GetWorldAABB() const
{
    TerrainData* data = m_TerrainData;
    // Without an asset the terrain is a point at its position.
    if (data == nullptr)
        return AABB(GetPosition(), Vector3f(0, 0, 0));
    // The heightmap's bounds are local. Moving the centre is enough, as the extents do not depend
    // on the position.
    AABB box = data->GetHeightmap().CalculateBounds();
    box.GetCenter() += GetPosition();
    return box;
}

// Settles the heights of patches that were changed without being recomputed, then updates what
// depends on them. If no patch was waiting, nothing is reloaded.
void Terrain::ApplyDelayedHeightmapModification()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    dynamic_array<int> recomputed(kMemTempAlloc);
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    if (recomputed.empty())
        return;
    // The trees and the detail instances stand on the heights just settled.
    data->GetTreeDatabase().RecalculateTreePositions();
    for (Renderer& set : m_Renderers)
    {
        set.terrain->ReloadAll();
        if (set.details != nullptr)
            set.details->ReloadAllDetails();
    }
}

// Stores instance IDs rather than pointers, so a neighbour that is destroyed does not leave a
// dangling pointer. The link goes one way: the other terrains are not told.
void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    m_Neighbors[0] = left != nullptr ? left->GetInstanceID() : 0;
    m_Neighbors[1] = top != nullptr ? top->GetInstanceID() : 0;
    m_Neighbors[2] = right != nullptr ? right->GetInstanceID() : 0;
    m_Neighbors[3] = bottom != nullptr ? bottom->GetInstanceID() : 0;
}

// Takes 0 to 3 for left, top, right and bottom. No neighbour, a destroyed one and an index out of
// range all give null.
Terrain* Terrain::GetNeighbor(int which) const
{
    if (which < 0 || which > 3)
        return nullptr;
    return PPtr<Terrain>(m_Neighbors[which]);
}

void Terrain::SetDetailObjectDensity(float v)
{
    // Clamped before the comparison, so setting 1.5 when the density is already 1 causes no
    // reload.
    const float density = std::max(0.0f, std::min(v, 1.0f));
    if (density == m_DetailObjectDensity)
        return;
    m_DetailObjectDensity = density;
    for (Renderer& set : m_Renderers)
        if (set.details != nullptr)
            set.details->ReloadAllDetails();
}

// Changes one of the two indices and keeps the other. -1 means no lightmap.
void Terrain::SetLightmapIndex(int index, LightmapType type)
{
    LightmapIndices indices = m_LightmapIndices;
    uint16_t stored;
    if (index == -1)
        stored = kNoLightmap;
    else if (index >= 0 && index <= 65535)
        stored = (uint16_t)index;
    else
    {
        // The index is stored in 16 bits. A plain cast would turn 70000 into 4464, another
        // lightmap, so a value out of range is logged and stored as none.
        stored = kNoLightmap;
        DebugStringToFile(Format("Lightmap index must be less than %d", 65535), 0, __FILE__, __LINE__, kLogModeError,
                          GetInstanceID());
    }
    if (type == kStaticLightmap)
        indices.staticIndex = stored;
    else
        indices.dynamicIndex = stored;
    SetLightmapIndices(indices);
}

// Existing renderers are given the new indices in place, so no set has to be rebuilt.
void Terrain::SetLightmapIndices(LightmapIndices indices)
{
    if (indices == m_LightmapIndices)
        return;
    m_LightmapIndices = indices;
    for (Renderer& set : m_Renderers)
    {
        set.terrain->SetLightmapIndices(indices.staticIndex, indices.dynamicIndex);
        if (set.details != nullptr)
            GiveDetailRendererLightmaps(*set.details);
    }
}

// An unchanged value returns early, which spares the renderers a needless update.
void Terrain::SetLightmapST(const Vector4f& st, LightmapType type)
{
    Vector4f& stored = type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (stored == st)
        return;
    stored = st;
    UpdateTerrainRendererLightmapST(type);
}

// Only dynamicUVST enters the value given to the renderers; the chunk rectangle is just stored
// here. There is no test for equal values, so each call updates the renderers.
void Terrain::SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST)
{
    m_DynamicUVST = dynamicUVST;
    m_ChunkDynamicUVST = chunkDynamicUVST;
    UpdateTerrainRendererLightmapST(kDynamicLightmap);
}

Vector4f Terrain::GetLightmapSTConsideringDynamicUVRect(LightmapType type) const
{
    if (type == kStaticLightmap)
        return m_LightmapTilingOffset;
    const Vector4f& st = m_LightmapTilingOffsetDynamic;
    const Vector4f& d = m_DynamicUVST;
    // Joins two steps into one: the coordinates first go through d, then through st. With st =
    // (0.5, 0.5, 0.25, 0) and d = (0.5, 0.5, 0.5, 0) the result is (0.25, 0.25, 0.5, 0), so u = 1
    // ends at 0.75 either way.
    return Vector4f(st.x * d.x, st.y * d.y, st.z + st.x * d.z, st.w + st.y * d.w);
}

// The ground renderer gets just the vector that changed, while the detail renderer takes the
// indices and both vectors together.
void Terrain::UpdateTerrainRendererLightmapST(LightmapType type)
{
    const Vector4f st = GetLightmapSTConsideringDynamicUVRect(type);
    for (Renderer& set : m_Renderers)
    {
        set.terrain->SetLightmapST(type, st);
        if (set.details != nullptr)
            GiveDetailRendererLightmaps(*set.details);
    }
}

void RegisterClass_Terrain()
{
    RegisterInitializeClassCallback(Terrain::GetClassIDStatic(), &Terrain::RegisterClass, nullptr, nullptr, nullptr);
}
