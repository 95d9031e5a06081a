/*
 * Keeps the list of active terrains, drives their drawing for each camera and ties the manager to
 * the terrain module's start and shutdown. CullAllTerrains brings each terrain's renderer for the
 * camera up to date, links neighbours, then submits patches, details and trees.
 * CollectTreeRenderers gives culling the tree nodes and sizes the wind flags; the culling callback
 * relies on those flags matching the same pass. Other methods answer height, bounds and lightmap
 * requests for callers that hold a Terrain or a plain object pointer.
 */
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/TerrainPhysicsInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/GI/EnlightenSceneMapping.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Foundation/Startup/Modules/TerrainModuleRegistration.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Services/AwakeFromLoadQueue.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace TerrainManagerDetail
{
// Bridges the plain function callback to the manager: userData is the this pointer registered by
// the constructor, so the cast back holds until the destructor unregisters the same pair.
void TreesAfterCullingOutputReady(const void* userData, const CullingOutput& output, const RendererCullData* lists)
{
    static_cast<TerrainManager*>(const_cast<void*>(userData))->AfterCullingOutputReady(output.visible, lists);
}

// Two switches must both be on: the terrain's own setting and the editor's tree flag. Tree
// collection and LOD manager collection share this test so that they agree on which terrains take
// part.
bool NeedRenderTrees(Terrain& terrain)
{
    return terrain.GetDrawTreesAndFoliage() && (terrain.GetEditorRenderFlags() & Terrain::kRenderTrees) != 0;
}
} // namespace TerrainManagerDetail

// Finds the light probes baked for one terrain's trees, as a start index and a count. Both results
// are reset first, so every early return reports -1 and 0, meaning no block. A set of 20 probes at
// offset 100 gives base 100 and count 20.
void FindTreeProbeBlock(const Terrain& terrain, const LightmapSettings* settings, int& base, int& count)
{
    base = -1;
    count = 0;
    if (!terrain.GetBakeLightProbesForTrees() || terrain.GetTerrainData() == nullptr || settings == nullptr)
        return;
    const LightProbes* probes = settings->GetLightProbes();
    if (probes == nullptr)
        return;
    const Hash128 hash = settings->GetEnlightenSceneMapping().GetTerrainInstanceHash(terrain.GetInstanceID());
    int offset = -1, size = 0;
    probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(hash, offset, size);
    // Offsets and sizes come from the file: a block whose probe indices would not fit an int is none.
    if (offset < 0 || size <= 0 || offset > INT32_MAX - size)
        return;
    // From here base + count is at most INT32_MAX. The test subtracts instead of adding because
    // size is known to be positive by then, so the check itself cannot overflow.
    base = offset;
    count = size;
}

TerrainManager::TerrainManager() : m_TreeWindUpdated(kMemTerrain)
{
    GlobalCallbacks::Get().cullingScene.Register(&TerrainManagerDetail::TreesAfterCullingOutputReady, this);
}

TerrainManager::~TerrainManager()
{
    TreeRenderer::ReleaseRetiredRenderers(true);
    // Function and user data must be the same pair as in the constructor; an entry left behind
    // would be called with a destroyed manager.
    GlobalCallbacks::Get().cullingScene.Unregister(&TerrainManagerDetail::TreesAfterCullingOutputReady, this);
}

void TerrainManager::AfterCullingOutputReady(const IndexList* visible, const RendererCullData* lists)
{
    if (visible == nullptr || lists == nullptr)
        return;
    const RendererCullData& trees = lists[kTreeRenderers];
    // Only the pass these nodes were collected for: another list's indices would name other renderers.
    if (trees.nodes == nullptr || trees.rendererCount != m_TreeWindUpdated.size())
        return;
    // The arguments share one numbering: a visible index selects a node and its wind flag, which
    // the count check above keeps in step.
    TreeRenderer::WillRenderTrees(visible[kTreeRenderers], trees.nodes, m_TreeWindUpdated);
}

physx::PxHeightField* TerrainManager::Heightmap_GetPxHeightField(Heightmap& heightmap)
{
    return heightmap.GetPxHeightField();
}

Vector3f TerrainManager::Heightmap_GetSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

// Gives a world-space height, the terrain's own y included. On false, for an object of another
// class or a point outside the terrain, height is left untouched.
bool TerrainManager::GetInterpolatedHeight(const Object* data, const Vector3f& terrainPosition,
                                           const Vector3f& worldPosition, float& height)
{
    const TerrainData* terrainData = ObjectCastIfOfClass<TerrainData>(const_cast<Object*>(data));
    if (terrainData == nullptr)
        return false;
    const Heightmap& map = terrainData->GetHeightmap();
    const Vector3f size = map.GetSize();
    // Maps the point to 0..1 across the terrain: with the terrain at x = 100, a size of 200 and a
    // world x of 150, u is 0.25. A zero size yields infinity or NaN, and the range test below
    // rejects both.
    const float u = (worldPosition.x - terrainPosition.x) * (1.0f / size.x);
    const float v = (worldPosition.z - terrainPosition.z) * (1.0f / size.z);
    // Written so that NaN is outside too.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = terrainPosition.y + map.GetInterpolatedHeight(u, v);
    return true;
}

// Uses a temporary renderer that lives for this call, so the data needs no active terrain or
// camera. When data is not a TerrainData the result is false and out is not touched.
bool TerrainManager::CreateMeshPatches(const Object* data, const Vector3f& position, dynamic_array<Mesh*>& out)
{
    TerrainData* terrainData = ObjectCastIfOfClass<TerrainData>(const_cast<Object*>(data));
    if (terrainData == nullptr)
        return false;
    TerrainRenderer renderer(0, PPtr<TerrainData>(terrainData), position);
    renderer.CreateMeshPatches(out);
    return true;
}

// Works like CreateMeshPatches, with bounds handed on to the renderer. True means that data was
// terrain data, not that a patch was added.
bool TerrainManager::CreateSharedMeshDataPatches(const Object* data, const Vector3f& position,
                                                 dynamic_array<SharedMeshData*>& out, const AABB& bounds)
{
    TerrainData* terrainData = ObjectCastIfOfClass<TerrainData>(const_cast<Object*>(data));
    if (terrainData == nullptr)
        return false;
    TerrainRenderer renderer(0, PPtr<TerrainData>(terrainData), position);
    renderer.CreateSharedMeshDataPatches(out, bounds);
    return true;
}

// Works in passes: prepare, link, choose levels, settle transitions, submit patches, then details
// and trees. Merging the geometry passes into one loop would break the links, because a transition
// may split patches of a neighbour whose levels must already be chosen. The first pass calls
// GetRenderer with true; later passes take the renderer that is already there.
void TerrainManager::CullAllTerrains(Camera* camera, const CullingParameters& parameters)
{
    if (camera == nullptr)
        return;
    // A copy: a terrain's change handlers may reach scripts that enable or disable terrains.
    dynamic_array<Terrain*> terrains(kMemTempAlloc);
    for (Terrain* t : m_ActiveTerrains)
        terrains.push_back(t);
    dynamic_array<Terrain*> gathered(kMemTempAlloc);
    for (Terrain* terrain : terrains)
    {
        GameObject* go = terrain->GetGameObjectPtr();
        // The layer is masked to 0..31 to keep the shift defined; layer 3, for example, tests the
        // bit of value 8.
        if (go == nullptr || (parameters.cullingMask & (1u << (go->GetLayer() & 31))) == 0)
            continue;
        const Vector3f position = terrain->GetPosition();
        // A TerrainRenderer receives its position when constructed, so a move flushes the terrain
        // before a renderer is fetched below. Storing the new position first keeps the flush from
        // repeating for the next camera.
        if (!(position == terrain->GetCachedPosition()))
        {
            terrain->SetCachedPosition(position);
            terrain->Flush();
        }
        terrain->GarbageCollectRenderers();
        terrain->FlushDirty();
        if (terrain->GetRenderer(camera, true) == nullptr)
            continue;
        // Later passes walk this list and not the active one, so they can count on a game object
        // that was present and a layer the camera draws.
        gathered.push_back(terrain);
    }
    for (Terrain* terrain : gathered)
    {
        if (!terrain->NeedRenderTerrainGeometry())
            continue;
        Terrain::Renderer* own = terrain->GetRenderer(camera, false);
        if (own == nullptr)
            continue;
        // A slot stays null when the neighbour is absent, draws no geometry or has no renderer for
        // this camera. SetNeighbors is called even with four nulls, so links from an earlier frame
        // are replaced.
        TerrainRenderer* links[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int i = 0; i < 4; ++i)
        {
            Terrain* neighbor = terrain->GetNeighbor(i);
            if (neighbor == nullptr || !neighbor->NeedRenderTerrainGeometry())
                continue;
            if (Terrain::Renderer* set = neighbor->GetRenderer(camera, false))
                links[i] = set->terrain;
        }
        own->terrain->SetNeighbors(links[0], links[1], links[2], links[3]);
    }
    // Levels for every terrain first, then the transitions (which may split across the links), then
    // the patches.
    dynamic_array<Terrain*> drawn(kMemTempAlloc);
    for (Terrain* terrain : gathered)
    {
        Terrain::Renderer* own = terrain->NeedRenderTerrainGeometry() ? terrain->GetRenderer(camera, false) : nullptr;
        if (own == nullptr)
            continue;
        own->terrain->RenderStep1(camera, terrain->GetHeightmapMaximumLOD(), terrain->GetHeightmapPixelError(),
                                  terrain->GetSplatMapDistance());
        // Terrains enter this list after their renderer was found, which is why the two loops
        // below use GetRenderer's result without a null test. Nothing in between may drop a
        // renderer.
        drawn.push_back(terrain);
    }
    for (Terrain* terrain : drawn)
        terrain->GetRenderer(camera, false)->terrain->RenderStep2();
    dynamic_array<Material*> splats(kMemTempAlloc);
    for (Terrain* terrain : drawn)
    {
        // One array serves all terrains, so it is emptied to keep the previous terrain's materials
        // out. A terrain without splat materials passes an empty list and a null base map.
        splats.clear();
        Material* baseMap = nullptr;
        // A dirty basemap is recalculated before the materials are fetched, so that this frame's
        // patches are submitted after the update.
        if (TerrainData* data = terrain->GetTerrainData())
            if (data->GetSplatDatabase().IsBasemapDirty())
                data->GetSplatDatabase().RecalculateBasemap();
        if (SplatMaterials* materials = terrain->GetSplatMaterials())
        {
            // Recreation has to come before the two getters, so that the pointers passed to
            // RenderStep3 are those of the recreated materials.
            materials->RecreateLostMaterials();
            materials->GetMaterials(splats);
            baseMap = materials->GetSplatBaseMaterial();
        }
        GameObject* go = terrain->GetGameObjectPtr();
        Transform* anchor = static_cast<Transform*>(go->QueryComponentTransform());
        terrain->GetRenderer(camera, false)->terrain->RenderStep3(camera, go->GetLayer(), terrain->GetCastShadows(),
                                                                  terrain->GetReflectionProbeUsage(), anchor, splats,
                                                                  baseMap);
    }
    // Details of every terrain the camera sees, heightmap drawn or not.
    for (Terrain* terrain : gathered)
    {
        Terrain::Renderer* own = terrain->GetRenderer(camera, false);
        // The distance test is negated so that NaN skips the details as well, along with any
        // distance up to 0.001.
        if (own == nullptr || !terrain->GetDrawTreesAndFoliage() ||
            (terrain->GetEditorRenderFlags() & Terrain::kRenderDetails) == 0 || !(terrain->GetDetailObjectDistance() > 0.001f))
            continue;
        DetailRenderer* details = terrain->GetDetailRenderer(*own);
        if (details == nullptr)
            continue;
        details->Render(camera, terrain->GetDetailObjectDistance(), terrain->GetGameObjectPtr()->GetLayer(),
                             terrain->GetDetailObjectDensity(), terrain->GetCollectDetailPatches());
    }
    // Trees of every terrain the camera sees.
    for (Terrain* terrain : gathered)
    {
        Terrain::Renderer* own = terrain->GetRenderer(camera, false);
        if (own == nullptr || !terrain->GetDrawTreesAndFoliage() || (terrain->GetEditorRenderFlags() & Terrain::kRenderTrees) == 0)
            continue;
        if (TreeRenderer* trees = terrain->GetTreeRenderer(*own))
        {
            // Repeated on each pass before Render, so a terrain whose probe block is gone gets -1
            // and 0 and does not keep its old range.
            int probeBase = -1, probeCount = 0;
            FindTreeProbeBlock(*terrain, GetLightmapSettingsPtr(), probeBase, probeCount);
            trees->UpdateProbeIndex(probeBase, probeCount);
            const int layer = terrain->GetGameObjectPtr()->GetLayer();
            const LightManager* lightManager = GetLightManagerPtr();
            // Directional lights are requested for the terrain's own layer. Without a light
            // manager the trees are still rendered, with an empty list.
            const std::vector<Light*> lights =
                lightManager != nullptr ? lightManager->GetLights(kLightDirectional, layer) : std::vector<Light*>();
            trees->Render(camera, lights, terrain->GetTreeDistance(), terrain->GetTreeBillboardDistance(),
                          terrain->GetTreeCrossFadeLength(), layer);
        }
    }
}

// Searches by class instead of using m_ActiveTerrains, so terrains that are not registered with
// the manager are reset too. Persistent objects are skipped and keep their values.
void TerrainManager::ClearLightmapsOnAllTerrains()
{
    dynamic_array<Object*> terrains(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_Terrain, terrains);
    for (Object* object : terrains)
    {
        Terrain* terrain = static_cast<Terrain*>(object);
        if (terrain->IsPersistent())
            continue;
        terrain->SetLightmapIndex(-1, kStaticLightmap);
        terrain->SetLightmapIndex(-1, kDynamicLightmap);
        // A scale of 1, 1 with an offset of 0, 0 leaves lightmap coordinates unchanged, so no old
        // atlas placement survives beside the cleared index.
        terrain->SetLightmapST(Vector4f(1, 1, 0, 0), kStaticLightmap);
        terrain->SetLightmapST(Vector4f(1, 1, 0, 0), kDynamicLightmap);
    }
}

// Null and already listed terrains are ignored. A terrain therefore appears at most once, which
// lets RemoveTerrain stop at the first match.
void TerrainManager::AddTerrain(Terrain* terrain)
{
    if (terrain == nullptr || std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) != m_ActiveTerrains.end())
        return;
    m_ActiveTerrains.push_back(terrain);
}

// Removing a terrain that is not listed does nothing. The list does not own its terrains: an entry
// is dropped, not deleted, and the others keep their order.
void TerrainManager::RemoveTerrain(Terrain* terrain)
{
    TerrainList::iterator it = std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain);
    if (it != m_ActiveTerrains.end())
        m_ActiveTerrains.erase(it);
}

// Terrains are appended, so this is the earliest added one that is still listed, or null when
// there is none.
Terrain* TerrainManager::GetActiveTerrain()
{
    return m_ActiveTerrains.empty() ? nullptr : m_ActiveTerrains.front();
}

// Hands out the live list by reference. AddTerrain and RemoveTerrain can invalidate a running
// iteration, so a loop that may trigger them needs a copy, as in CullAllTerrains.
const TerrainList& TerrainManager::GetActiveTerrains()
{
    return m_ActiveTerrains;
}

// Goes through the renderer sets of every camera, since each holds its own terrain renderer.
void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::Renderer& set : terrain->GetRenderers())
            set.terrain->UnloadFromGfxDevice();
}

void TerrainManager::ReloadTerrainsToGfxDevice()
{
    // The unload flagged every renderer for rebuilding; they rebuild when next drawn.
}

// Null covers three cases: no terrain, no splat materials, or no base material in them.
Material* TerrainManager::TryGetSplatBaseMaterial(Terrain* terrain)
{
    SplatMaterials* materials = terrain != nullptr ? terrain->GetSplatMaterials() : nullptr;
    return materials != nullptr ? materials->GetSplatBaseMaterial() : nullptr;
}

const ZazovoDor::FastPropertyName& TerrainManager::GetSplatBaseMaterialTextureName()
{
    // Built on the first call and kept from then on, so the returned reference stays valid for
    // callers that store it.
    static const ZazovoDor::KeptPropertyName name("_MainTex");
    return name;
}

AABB TerrainManager::GetWorldAABB(Terrain* terrain)
{
    return terrain != nullptr ? terrain->GetWorldAABB() : AABB();
}

// The class check makes this usable with any component: null or another class gives a default
// AABB, the same answer as the overload above gives for a null terrain.
AABB TerrainManager::GetWorldAABB(Ostra::Component* component)
{
    Terrain* terrain = ObjectCastIfOfClass<Terrain>(static_cast<Object*>(component));
    return terrain != nullptr ? terrain->GetWorldAABB() : AABB();
}

TerrainData* TerrainManager::GetTerrainData(Terrain* terrain)
{
    return terrain != nullptr ? terrain->GetTerrainData() : nullptr;
}

Vector3f TerrainManager::GetTerrainPosition(Terrain* terrain)
{
    return terrain != nullptr ? terrain->GetPosition() : Vector3f(0, 0, 0);
}

Mesh* TerrainManager::GetEnlightenProxyMesh(Terrain*)
{
    return nullptr;
}

// Appends the tree nodes and bounds of the terrains that have a renderer for this camera. The
// lookup passes false, so a terrain that CullAllTerrains has not prepared for the camera adds
// nothing.
void TerrainManager::CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode, alignof(void*)>& nodes,
                                          dynamic_array<AABB>& bounds)
{
    // Passes of earlier frames are drawn: renderers kept for them can go.
    TreeRenderer::ReleaseRetiredRenderers(false);
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!TerrainManagerDetail::NeedRenderTrees(*terrain))
            continue;
        Terrain::Renderer* own = terrain->GetRenderer(const_cast<Camera*>(camera), false);
        if (own != nullptr && own->trees != nullptr)
            own->trees->CollectTreeRenderers(nodes, bounds);
    }
    // One flag per collected node; AfterCullingOutputReady compares this size with the renderer
    // count to recognise its pass. The loop then clears every entry, including those that held
    // true from the previous pass.
    m_TreeWindUpdated.resize_initialized(nodes.size(), false);
    for (size_t i = 0; i < m_TreeWindUpdated.size(); ++i)
        m_TreeWindUpdated[i] = false;
}

// Stores each manager at its own index in the caller's array. Slots for which no manager is found
// are not written, so the caller must have initialised them.
void TerrainManager::CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, unsigned count)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!TerrainManagerDetail::NeedRenderTrees(*terrain))
            continue;
        // The camera's own set, looked up without the terrain's game object: a camera being destroyed
        // asks too, when the terrain's object may be gone already.
        for (const Terrain::Renderer& set : terrain->GetRenderers())
        {
            LODGroupManager* manager = set.camera == camera && set.trees != nullptr ? set.trees->GetLODGroupManagerPtr() : nullptr;
            // The caller sized the array to the managers in existence; an index past it is not written.
            if (manager != nullptr && manager->GetManagerIndex() >= 0 && (unsigned)manager->GetManagerIndex() < count)
                managers[manager->GetManagerIndex()] = manager;
        }
    }
}

// Shifts the lightmap indices of terrains waiting in a load queue, which need not be in
// m_ActiveTerrains yet. Queue entries that do not cast to Terrain are passed over.
void TerrainManager::OffsetLightmapIndices(AwakeFromLoadQueue& queue, int staticOffset, int dynamicOffset)
{
    const int index = AwakeFromLoadQueue::DetermineQueueIndex(kClassID_Terrain);
    const dynamic_array<AwakeFromLoadQueue::Item>& items = queue.GetQueue(index);
    for (const AwakeFromLoadQueue::Item& item : items)
    {
        Terrain* terrain = ObjectCastIfOfClass<Terrain>((Object*)item.reference);
        if (terrain == nullptr)
            continue;
        LightmapIndices indices = terrain->GetLightmapIndices();
        // Values 0xFFFE and 0xFFFF are kept as they are, since adding an offset would turn them
        // into ordinary indices. With an offset of 5, index 3 becomes 8 while 0xFFFF stays 0xFFFF.
        if (indices.staticIndex < 0xFFFE)
            indices.staticIndex = (uint16_t)(indices.staticIndex + staticOffset);
        if (indices.dynamicIndex < 0xFFFE)
            indices.dynamicIndex = (uint16_t)(indices.dynamicIndex + dynamicOffset);
        terrain->SetLightmapIndices(indices);
    }
}

// Remaps the terrains that are already active. Unlike the queue version, it passes every index to
// Apply, 0xFFFE and 0xFFFF included, so the remap decides what happens to those.
void TerrainManager::OffsetLightmapIndices(RemapLightmapIndex staticRemap, RemapLightmapIndex dynamicRemap)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        LightmapIndices indices = terrain->GetLightmapIndices();
        indices.staticIndex = staticRemap.Apply(indices.staticIndex);
        indices.dynamicIndex = dynamicRemap.Apply(indices.dynamicIndex);
        terrain->SetLightmapIndices(indices);
    }
}

GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* data)
{
    GameObject& go = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    if (Terrain* terrain = go.QueryComponent<Terrain>())
        terrain->SetTerrainData(PPtr<TerrainData>(data));
    // Physics is reached through an interface that may be absent; the object is then returned
    // without a collider attached here.
    if (ITerrainPhysics* physics = GetITerrainPhysics())
        physics->AttachTerrainCollider(go, data);
    return &go;
}

void TerrainManager::ReconnectTerrainData()
{
    // Iterates over a copy, because terrains leave and rejoin the manager inside the loop and the
    // active list may change with them.
    dynamic_array<Terrain*> terrains(kMemTempAlloc);
    for (Terrain* t : m_ActiveTerrains)
        terrains.push_back(t);
    for (Terrain* terrain : terrains)
    {
        TerrainData* data = terrain->GetTerrainData();
        // Terrain data that no longer counts this game object among its users is the sign of a
        // lost connection. Leaving and rejoining the manager renews it; terrains still connected
        // are left alone.
        if (data != nullptr && !data->HasUser(terrain->GetGameObjectPtr()))
        {
            terrain->RemoveFromManager();
            terrain->AddToManager();
        }
    }
}

namespace
{
// Owned by this module: set by InitializeTerrainModule, deleted and reset by CleanupTerrainModule.
// Null means the module is not running.
TerrainManager* gTerrainManager = nullptr;

// A device reset loses the patch buffers: they go and the next frame makes what it draws.
void ReloadTerrainsAfterDeviceReset()
{
    if (gTerrainManager == nullptr)
        return;
    gTerrainManager->UnloadTerrainsFromGfxDevice();
    gTerrainManager->ReloadTerrainsToGfxDevice();
}

void RegisterTerrainModuleClasses()
{
    RegisterClass_TerrainData();
    RegisterClass_Terrain();
    RegisterClass_Tree();
}

void ExportTerrainModuleInternalCalls()
{
    ExportTerrainsBindings();
    ExportTerrainDataBindings();
    ExportTerrainPrototypeBindings();
}
} // namespace

// A second call returns at once and keeps the existing manager. The device reset callback is
// checked separately, so it is not registered twice.
void InitializeTerrainModule()
{
    if (gTerrainManager != nullptr)
        return;
    gTerrainManager = new (kMemTerrain, alignof(TerrainManager), __FILE__, __LINE__) TerrainManager();
    SetITerrainManager(gTerrainManager);
    CallbackArray& resets = GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks;
    if (!resets.IsRegistered(&ReloadTerrainsAfterDeviceReset))
        resets.Register(&ReloadTerrainsAfterDeviceReset);
}

// Undoes the setup: the reset callback goes first, so it cannot reach a manager being deleted. The
// shared interface pointer is cleared before the delete, and only if it still names this manager.
// Calling it without a prior initialisation deletes nothing.
void CleanupTerrainModule()
{
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Unregister(&ReloadTerrainsAfterDeviceReset);
    if (gTerrainManager != nullptr)
    {
        if (GetITerrainManager() == gTerrainManager)
            SetITerrainManager(nullptr);
        DeleteWithLabel(gTerrainManager, kMemTerrain);
        gTerrainManager = nullptr;
    }
}

void InstallTerrainModule()
{
    // Static because its address is handed over and must remain valid after this function returns.
    // Installing just supplies the callbacks; the manager is created when the initialise callback
    // runs.
    static const TerrainModuleCallbacks callbacks = {&RegisterTerrainModuleClasses, &ExportTerrainModuleInternalCalls,
                                                     &InitializeTerrainModule, &CleanupTerrainModule};
    SetTerrainModuleCallbacks(&callbacks);
}
