#pragma once
// The interface the terrain module installs with SetITerrainManager: the only door through which
// culling, physics, navigation, lighting and scripts reach terrains. The slot order is fixed.
#include <list>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class AwakeFromLoadQueue;
class Camera;
class GameObject;
class Heightmap;
class LODGroupManager;
class Material;
class Mesh;
class Object;
class SharedMeshData;
class Terrain;
class TerrainData;
struct CullingParameters;
struct FastPropertyName;
struct SceneNode;
namespace Ostra
{
class Component;
}
namespace physx
{
class PxHeightField;
}

// Two 32-bit integers: the first lightmap index to move, and the amount added to every index at or
// above it.
struct RemapLightmapIndex
{
    int firstIndex;
    int offset;
};

typedef std::list<Terrain*> TerrainList;

class ITerrainManager
{
public:
    virtual ~ITerrainManager() {}

    virtual physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap) = 0;
    virtual Vector3f Heightmap_GetSize(Heightmap& heightmap) = 0;
    // False unless data is terrain data and the world position lies over it.
    virtual bool GetInterpolatedHeight(const Object* data, const Vector3f& terrainPosition,
                                       const Vector3f& worldPosition, float& height) = 0;
    virtual bool CreateMeshPatches(const Object* data, const Vector3f& position, dynamic_array<Mesh*>& out) = 0;
    virtual bool CreateSharedMeshDataPatches(const Object* data, const Vector3f& position,
                                             dynamic_array<SharedMeshData*>& out, const AABB& bounds) = 0;
    virtual void CullAllTerrains(Camera* camera, const CullingParameters& parameters) = 0;
    virtual void ClearLightmapsOnAllTerrains() = 0;
    virtual void AddTerrain(Terrain* terrain) = 0;
    virtual void RemoveTerrain(Terrain* terrain) = 0;
    virtual Terrain* GetActiveTerrain() = 0;
    virtual const TerrainList& GetActiveTerrains() = 0;
    virtual void UnloadTerrainsFromGfxDevice() = 0;
    virtual void ReloadTerrainsToGfxDevice() = 0;
    virtual Material* TryGetSplatBaseMaterial(Terrain* terrain) = 0;
    virtual const FastPropertyName& GetSplatBaseMaterialTextureName() = 0;
    virtual AABB GetWorldAABB(Terrain* terrain) = 0;
    virtual AABB GetWorldAABB(Ostra::Component* component) = 0;
    virtual TerrainData* GetTerrainData(Terrain* terrain) = 0;
    virtual Vector3f GetTerrainPosition(Terrain* terrain) = 0;
    virtual Mesh* GetEnlightenProxyMesh(Terrain* terrain) = 0;
    // A scene node's widest member is a pointer: the array type is the culling code's
    // dynamic_array<SceneNode>, named without the node's definition.
    virtual void CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode, alignof(void*)>& nodes,
                                      dynamic_array<AABB>& bounds) = 0;
    virtual void CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, unsigned count) = 0;
    virtual void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int staticOffset, int dynamicOffset) = 0;
    virtual void OffsetLightmapIndices(RemapLightmapIndex staticRemap, RemapLightmapIndex dynamicRemap) = 0;
    virtual GameObject* CreateTerrainGameObject(TerrainData* data) = 0;
    virtual void ReconnectTerrainData() = 0;
};
