#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Terrain/TerrainData.h"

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
