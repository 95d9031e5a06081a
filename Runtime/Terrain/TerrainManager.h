#pragma once
// The terrain module's implementation of the terrain-manager interface: the list of registered
// terrains, their culling per camera, lightmap index shifts and the questions other systems ask.
#include "Runtime/Foundation/Startup/TerrainManagerInterface.h"

struct IndexList;
struct RendererCullData;
class LightmapSettings;
class Terrain;

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;

    physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap) override;
    Vector3f Heightmap_GetSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* data, const Vector3f& terrainPosition, const Vector3f& worldPosition,
                               float& height) override;
    bool CreateMeshPatches(const Object* data, const Vector3f& position, dynamic_array<Mesh*>& out) override;
    bool CreateSharedMeshDataPatches(const Object* data, const Vector3f& position, dynamic_array<SharedMeshData*>& out,
                                     const AABB& bounds) override;
    void CullAllTerrains(Camera* camera, const CullingParameters& parameters) override;
    void ClearLightmapsOnAllTerrains() override;
    void AddTerrain(Terrain* terrain) override;
    void RemoveTerrain(Terrain* terrain) override;
    Terrain* GetActiveTerrain() override;
    const TerrainList& GetActiveTerrains() override;
    void UnloadTerrainsFromGfxDevice() override;
    void ReloadTerrainsToGfxDevice() override;
    Material* TryGetSplatBaseMaterial(Terrain* terrain) override;
    const ZazovoDor::FastPropertyName& GetSplatBaseMaterialTextureName() override;
    AABB GetWorldAABB(Terrain* terrain) override;
    AABB GetWorldAABB(Ostra::Component* component) override;
    TerrainData* GetTerrainData(Terrain* terrain) override;
    Vector3f GetTerrainPosition(Terrain* terrain) override;
    Mesh* GetEnlightenProxyMesh(Terrain* terrain) override;
    void CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode, alignof(void*)>& nodes,
                              dynamic_array<AABB>& bounds) override;
    void CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, unsigned count) override;
    void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int staticOffset, int dynamicOffset) override;
    void OffsetLightmapIndices(RemapLightmapIndex staticRemap, RemapLightmapIndex dynamicRemap) override;
    GameObject* CreateTerrainGameObject(TerrainData* data) override;
    void ReconnectTerrainData() override;

    // After a culling pass: the visible tree nodes' wind, once per node and pass.
    void AfterCullingOutputReady(const IndexList* visible, const RendererCullData* lists);

private:
    TerrainList m_ActiveTerrains;
    dynamic_array<bool> m_TreeWindUpdated; // per tree node handed to the pass being culled
};

// The block of baked probes a terrain's trees sample, one probe per tree (base -1, count 0 for none):
// the set baked under the terrain's hash when it bakes probes for its trees and has its data.
void FindTreeProbeBlock(const Terrain& terrain, const LightmapSettings* settings, int& base, int& count);

// The terrain module: classes TerrainData and Terrain, the manager made at initialisation and
// installed with SetITerrainManager. The player's start-up hands these callbacks to the module's
// place in the module order.
void InstallTerrainModule();
void InitializeTerrainModule();
void CleanupTerrainModule();
