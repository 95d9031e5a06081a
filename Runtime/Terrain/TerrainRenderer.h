#pragma once
// One terrain's geometry as one camera sees it: its lightmap, the links to the four neighbours'
// renderers for the same camera (heights and normals continue across terrain edges through them).
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Heightmap;
class Mesh;
class SharedMeshData;
class TerrainData;

class TerrainRenderer
{
public:
    enum Neighbor { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

    TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> data, const Vector3f& position);

    // Neighbours are given as left (-x), top (+z), right (+x), bottom (-z).
    void SetNeighbors(const TerrainRenderer* left, const TerrainRenderer* top, const TerrainRenderer* right,
                      const TerrainRenderer* bottom);
    const TerrainRenderer* GetNeighbor(Neighbor which) const { return m_Neighbors[which]; }
    // Null when the asset no longer resolves.
    TerrainData* GetTerrainData() const;
    int GetTerrainInstanceID() const { return m_TerrainInstanceID; }
    const Vector3f& GetPosition() const { return m_Position; }

    // The asset changed: what was built from it is built again on the next draw.
    void ReloadAll() { ++m_Generation; }
    int GetGeneration() const { return m_Generation; }
    void SetLightmapIndices(int staticIndex, int dynamicIndex)
    {
        m_LightmapIndex[0] = staticIndex;
        m_LightmapIndex[1] = dynamicIndex;
    }
    int GetLightmapIndex(int type) const { return m_LightmapIndex[type & 1]; }
    void SetLightmapST(int type, const Vector4f& st) { m_LightmapST[type & 1] = st; }
    const Vector4f& GetLightmapST(int type) const { return m_LightmapST[type & 1]; }

    // The finest patches as meshes of their own (hidden, not saved), named "<asset>[x][z]", at z * n
    // + x for n patches a side; positions in terrain space, drawn as the full-resolution strip.
    void CreateMeshPatches(dynamic_array<Mesh*>& out) const;
    static Mesh* GetMeshForPatch(int x, int z, int level, const Heightmap& heightmap, const TerrainRenderer* renderer);
    // The finest patches whose world bounds touch the box, positions only (terrain space), each with
    // one reference the caller releases under kMemVertexData.
    void CreateSharedMeshDataPatches(dynamic_array<SharedMeshData*>& out, const AABB& bounds) const;

private:
    int m_TerrainInstanceID;
    PPtr<TerrainData> m_Data;
    Vector3f m_Position;
    const TerrainRenderer* m_Neighbors[4];
    int m_Generation;
    int m_LightmapIndex[2];
    Vector4f m_LightmapST[2];
};
