#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

TerrainRenderer::TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> data, const Vector3f& position)
    : m_TerrainInstanceID(terrainInstanceID), m_Data(data), m_Position(position), m_Generation(0)
{
    for (const TerrainRenderer*& n : m_Neighbors)
        n = nullptr;
    m_LightmapIndex[0] = m_LightmapIndex[1] = 0xFFFF;
    m_LightmapST[0] = m_LightmapST[1] = Vector4f(1, 1, 0, 0);
}

void TerrainRenderer::SetNeighbors(const TerrainRenderer* left, const TerrainRenderer* top, const TerrainRenderer* right,
                                   const TerrainRenderer* bottom)
{
    m_Neighbors[kLeft] = left;
    m_Neighbors[kTop] = top;
    m_Neighbors[kRight] = right;
    m_Neighbors[kBottom] = bottom;
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return m_Data;
}

Mesh* TerrainRenderer::GetMeshForPatch(int x, int z, int level, const Heightmap& heightmap, const TerrainRenderer* renderer)
{
    enum { kVertices = 17 * 17, kHiddenAndNotSaved = 61, kAwakeCreatedFromCode = 4 };
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(kHiddenAndNotSaved);
    Vector3f positions[kVertices], normals[kVertices];
    Vector2f uvs[kVertices];
    heightmap.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), &uvs[0].x, sizeof(Vector2f), x, z,
                                level, renderer);
    mesh->SetVertices(positions, kVertices);
    mesh->SetNormals(normals, kVertices);
    mesh->SetUv(0, uvs, kVertices);
    unsigned count = 0;
    const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(15, count);
    if (strip != nullptr)
        mesh->SetIndices(strip, count, 0, kPrimitiveTriangleStrip);
    mesh->SetBounds(heightmap.CalculateBounds(x, z, level));
    return mesh;
}

void TerrainRenderer::CreateMeshPatches(dynamic_array<Mesh*>& out) const
{
    out.clear();
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    const int n = 1 << heightmap.GetLevels();
    out.resize_initialized((size_t)n * n, nullptr);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            Mesh* mesh = GetMeshForPatch(x, z, 0, heightmap, this);
            mesh->SetName(Format("%s[%i][%i]", data->GetName(), x, z).c_str());
            out[(size_t)z * n + x] = mesh;
        }
}

void TerrainRenderer::CreateSharedMeshDataPatches(dynamic_array<SharedMeshData*>& out, const AABB& bounds) const
{
    enum { kVertices = 17 * 17, kPositionChannel = 1 };
    out.clear();
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    unsigned count = 0;
    const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(15, count);
    if (strip == nullptr)
        return;
    const Vector3f boxMin = bounds.GetMin(), boxMax = bounds.GetMax();
    const int n = 1 << heightmap.GetLevels();
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            AABB patch = heightmap.CalculateBounds(x, z, 0);
            patch.GetCenter() += m_Position;
            const Vector3f pMin = patch.GetMin(), pMax = patch.GetMax();
            if (pMin.x > boxMax.x || pMax.x < boxMin.x || pMin.y > boxMax.y || pMax.y < boxMin.y || pMin.z > boxMax.z ||
                pMax.z < boxMin.z)
                continue;
            SharedMeshData* shared = OSTRA_NEW(SharedMeshData, kMemVertexData)();
            shared->m_VertexData.Resize(kVertices, kPositionChannel, 0, VertexLayouts::kVertexStreamsDefault,
                                        VertexLayouts::kVertexChannelsDefault);
            StrideIterator<Vector3f> positions = shared->m_VertexData.MakeStrideIterator<Vector3f>(0);
            heightmap.FillPatchVertices(positions.ptr, (size_t)positions.stride, x, z, 0);
            shared->m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(strip),
                                         reinterpret_cast<const uint8_t*>(strip + count));
            SubMesh sub;
            sub.firstByte = 0;
            sub.indexCount = count;
            sub.topology = kPrimitiveTriangleStrip;
            sub.firstVertex = 0;
            sub.vertexCount = kVertices;
            shared->m_SubMeshes.assign(1, sub);
            out.push_back(shared);
        }
}
