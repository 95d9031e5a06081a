#pragma once
// The per-node record of a mesh draw: counted references to the geometry that was current when the
// node was made, so the draw later in the frame uses exactly that geometry even if the main thread
// changes or destroys the mesh in between.
#include <cstdint>

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/GfxDevice/VertexFormat.h"

class Mesh;
class PerThreadPageAllocator;
class SharedGfxBuffer;
class SharedMeshData;
class SharedMeshRenderingData;
struct SubMesh;

// The references that the nodes of one preparation run take on their meshes' records, one atomic
// step per record and run (see RenderNodeReferenceBatch).
struct MeshReferenceBatch
{
    RenderNodeReferenceBatch sharedMeshData;
    RenderNodeReferenceBatch renderingData;
    RenderNodeReferenceBatch additionalSharedMeshData;
    RenderNodeReferenceBatch additionalRenderingData;

    void Flush()
    {
        sharedMeshData.Flush();
        renderingData.Flush();
        additionalSharedMeshData.Flush();
        additionalRenderingData.Flush();
    }
};

struct MeshRenderingData
{
    SharedMeshData* sharedMeshData;
    SharedMeshData* additionalSharedMeshData;
    SharedMeshRenderingData* sharedRenderingData;
    SharedMeshRenderingData* additionalRenderingData;
    int32_t ownerInstanceID;
    SharedGfxBuffer* skinBuffer;         // replaces the mesh's first stream when set
    SharedGfxBuffer* previousSkinBuffer; // last frame's skinned vertices, for motion vectors

    // Takes one reference on each record of mesh and of additionalMesh (when given) and on each
    // skin buffer given.
    void Init(Mesh& mesh, Mesh* additionalMesh, int32_t ownerInstanceID, SharedGfxBuffer* skinBuffer,
              SharedGfxBuffer* previousSkinBuffer);
    // The same without skin buffers, its references counted into batch (they are taken at its flush).
    void Init(Mesh& mesh, Mesh* additionalMesh, int32_t ownerInstanceID, MeshReferenceBatch& batch);
    void Release();

    // The buffers of a draw that reads `channels`; false (and cleared buffers) when nothing was uploaded
    // or the mesh has no vertices. With keepIndexAndCount the caller's index buffer and stream count
    // stand and no default streams or declaration are added.
    bool ExtractMeshBuffers(uint32_t channels, MeshBuffers& buffers, bool keepIndexAndCount,
                            bool appendPreviousPositions) const;
    // The same, plus the range of one sub-mesh (an index past the last draws the last).
    bool ExtractMeshBuffersAndDrawRange(uint32_t channels, int subMeshIndex, MeshBuffers& buffers, DrawBuffersRange& range,
                                        bool keepIndexAndCount, bool appendPreviousPositions) const;
    // Only the range of one sub-mesh, for buffers extracted before; false when the mesh has none.
    bool GetDrawRange(int subMeshIndex, bool tessellated, DrawBuffersRange& range) const;
    // The range one sub-mesh draws with: quads (and, tessellated, strips) as their converted triangles.
    static void SubMeshDrawRange(const SubMesh& subMesh, bool tessellated, DrawBuffersRange& range);
    // Two records extract the same buffers when they point at the same geometry, extra streams and skin.
    bool SharesBuffersWith(const MeshRenderingData& other) const
    {
        return sharedMeshData == other.sharedMeshData && sharedRenderingData == other.sharedRenderingData &&
               additionalSharedMeshData == other.additionalSharedMeshData &&
               additionalRenderingData == other.additionalRenderingData && skinBuffer == other.skinBuffer;
    }
};

// The four records of a node's MeshRenderingData, counted into runs as Release() gives them back
// (the skin buffers are not counted).
template<class Run>
inline void CountMeshRecords(const MeshRenderingData& data, Run& meshData, Run& additionalMeshData, Run& renderingData,
                             Run& additionalRenderingData)
{
    if (data.sharedMeshData != nullptr)
        meshData.Count(data.sharedMeshData);
    if (data.additionalSharedMeshData != nullptr)
        additionalMeshData.Count(data.additionalSharedMeshData);
    if (data.sharedRenderingData != nullptr)
        renderingData.Count(data.sharedRenderingData);
    if (data.additionalRenderingData != nullptr)
        additionalRenderingData.Count(data.additionalRenderingData);
}

// Everything a job-prepared mesh node holds, written down as it is made (see
// MarkNodesWithReferencesHeld): its sheet, materials and mesh records. Only for records without skin
// buffers (the job's Init takes none).
struct MeshNodeHeldReferences
{
    explicit MeshNodeHeldReferences(dynamic_array<RenderNodeHeldReference>& list)
        : sheets(RecordHeldReferences(list, kMemShader)), materials(RecordHeldReferences(list, kMemMaterial)),
          meshData(RecordHeldReferences(list, kMemVertexData)), additionalMeshData(RecordHeldReferences(list, kMemVertexData)),
          renderingData(RecordHeldReferences(list, kMemVertexData)),
          additionalRenderingData(RecordHeldReferences(list, kMemVertexData))
    {
    }
    void Count(const RenderNode& node, const MeshRenderingData& data)
    {
        CountNodeSheetAndMaterials(node, sheets, materials);
        CountMeshRecords(data, meshData, additionalMeshData, renderingData, additionalRenderingData);
    }
    void Flush()
    {
        sheets.Flush();
        materials.Flush();
        meshData.Flush();
        additionalMeshData.Flush();
        renderingData.Flush();
        additionalRenderingData.Flush();
    }

    RenderNodeHeldReferenceRun sheets, materials;
    RenderNodeHeldReferenceRun meshData, additionalMeshData, renderingData, additionalRenderingData;
};

// Release() of the MeshRenderingData of each of count nodes from firstNode (those that have one),
// a run of equal records in one step: the clean-up of a run of mesh nodes.
void ReleaseMeshRenderingDataOfNodes(RenderNodeQueue& queue, unsigned firstNode, unsigned count);

// A record from the preparing thread's pages (never freed one by one); null when out of pages.
MeshRenderingData* AllocateMeshRenderingData(PerThreadPageAllocator& allocator);
