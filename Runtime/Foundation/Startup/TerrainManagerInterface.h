#pragma once
// The interface the terrain module installs with SetITerrainManager: the only door through which
// culling, physics, navigation, lighting and scripts reach terrains. The slot order is fixed.
#include <stdint.h>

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
struct SceneNode;
namespace Ostra
{
class Component;
}
namespace ZazovoDor
{
struct FastPropertyName;
}
namespace physx
{
class PxHeightField;
}

// Two 32-bit integers: the first lightmap index to move, and the amount added to every index at or
// above it. Indices from `first` on (compared unsigned, so -1 matches nothing) up to 65533 move by
// `offset`, truncated to 16 bits; 65534 and 65535 never change. Lighting uses the same shift when a
// scene's lightmaps are cut out of the table.
struct RemapLightmapIndex
{
    int32_t first;
    int32_t offset;

    RemapLightmapIndex() : first(-1), offset(0) {}
    RemapLightmapIndex(int32_t inFirst, int32_t inOffset) : first(inFirst), offset(inOffset) {}

    bool IsIdentity() const { return first == -1 && offset == 0; }
    uint16_t Apply(uint16_t index) const
    {
        if ((uint32_t)first <= (uint32_t)index && index <= 65533)
            return (uint16_t)(index + offset);
        return index;
    }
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
    virtual const ZazovoDor::FastPropertyName& GetSplatBaseMaterialTextureName() = 0;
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
