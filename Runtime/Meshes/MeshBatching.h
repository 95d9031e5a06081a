#pragma once
// Dynamic batching on the mesh side: which sub-meshes may share a batch, how far a run of them goes,
// and drawing a run as one batch through the device. The render-node walk that feeds these belongs to
// the renderers.
#include <cstdint>
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VertexFormat.h"

class GfxDevice;
class SharedMeshData;

enum
{
    kDynamicBatchMaxVertices = 300,
    kDynamicBatchMaxVertexChannels = 900, // vertices x channels of one mesh
    kDynamicBatchMaxRunIndices = 32000,
    kDynamicBatchMaxRunVertices = 65536 // exclusive
};

// The shader's channels with every colour and texture-coordinate channel between the lowest and the
// highest used one (bits 2-6) added.
uint32_t WidenDynamicBatchChannels(uint32_t sourceMask);
// CPU-side indices, at most 300 vertices, at most 900 vertices x channels of the mask, a vertex format
// the batch transform reads.
bool CanDynamicBatchMesh(const SharedMeshData& data, uint32_t vertexCount, uint32_t channelMask);
// The shared data's vertex block as the device's batch reads it.
void GetVertexBufferData(const SharedMeshData& data, VertexBufferData& out);

// One (mesh, sub-mesh) pair offered to a run.
struct DynamicBatchCandidate
{
    const SharedMeshData* data = nullptr;
    uint32_t subMesh = 0;
    bool doNotBatch = false;
    bool inStaticBatch = false;
    bool hasAdditionalStreams = false;
};

// The run of candidates that becomes one batch: opened by its first pair, extended while every rule
// holds, with the vertex and index totals the batch's chunk needs.
class DynamicBatchRun
{
public:
    // False when the pair cannot open a run (the run stays empty).
    bool Start(const DynamicBatchCandidate& first, uint32_t widenedMask, bool allowDynamicBatching);
    // Adds the pair when it keeps the run batchable; false leaves the run as it was.
    bool TryAdd(const DynamicBatchCandidate& next);

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetVertexTotal() const { return m_Vertices; }
    uint32_t GetIndexTotal() const { return m_Indices; }
    int GetTopology() const { return m_Topology; }

private:
    const SharedMeshData* m_First = nullptr;
    uint32_t m_FirstSubMesh = 0;
    uint32_t m_Mask = 0;
    uint32_t m_Count = 0;
    uint32_t m_Vertices = 0;
    uint32_t m_Indices = 0;
    int m_Topology = 0;
};

// One member of a batch: its sub-mesh, world matrix and whether normals take the inverse transpose.
struct DynamicBatchItem
{
    SharedMeshData* data;
    uint32_t subMesh;
    Matrix4x4f matrix;
    bool inverseTransposeNormals;
};

// Draws the run as one dynamic batch: references every shared data for the device, lays the batch's
// vertices out over the first mesh's channels plus the defaults the shader needs, and gives the
// references back through the device once the batch is recorded.
void DrawDynamicBatch(GfxDevice& device, const ChannelAssigns& channels, uint32_t widenedMask, const DynamicBatchItem* items,
                      uint32_t count, uint32_t vertexTotal, uint32_t indexTotal);
