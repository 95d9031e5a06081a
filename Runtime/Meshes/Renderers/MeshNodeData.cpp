/*
 * Manages the render data that a mesh node carries: which shared mesh records and skin buffers it
 * refers to, and how these become device buffers and a draw range. Init fills a record and takes
 * its references, either directly or by counting them in a batch. The extraction methods then read
 * the record without changing it. The references are given back either by Release for one record
 * or by ReleaseMeshRenderingDataOfNodes for a range of nodes, and both clear the pointers
 * afterwards. The main mesh, an optional additional mesh and the skin buffers share the four
 * stream slots of a MeshBuffers.
 */
#include "Runtime/Meshes/Renderers/MeshNodeData.h"

#include <cstring>

#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"

namespace
{
// The layout a previous-frame position stream is declared with: its first 12 bytes read as the normal.
DefaultMeshVertexFormat gPreviousPositionFormat(1u << kShaderChannelNormal);

// Appends streams in stream order up to the first without a buffer, four in all; how many were added.
int AppendStreams(const SharedMeshRenderingData& data, MeshBuffers& buffers)
{
    int added = 0;
    for (int s = 0; s < kMaxVertexStreams && data.vertexStreams[s].buffer != nullptr; ++s)
    {
        if (buffers.vertexStreamCount >= MeshBuffers::kMaxStreams)
            break;
        buffers.vertexStreams[buffers.vertexStreamCount++] = {data.vertexStreams[s].buffer, data.vertexStreams[s].stride};
        ++added;
    }
    return added;
}
} // namespace

// Overwrites every pointer without releasing what was there, because a record fresh from
// AllocateMeshRenderingData holds no meaningful values. A record that is still in use must be
// released before it is initialized again.
void MeshRenderingData::Init(Mesh& mesh, Mesh* additionalMesh, int32_t owner, SharedGfxBuffer* skin,
                             SharedGfxBuffer* previousSkin)
{
    sharedMeshData = mesh.AcquireSharedMeshData();
    sharedRenderingData = mesh.AcquireMeshRenderingData();
    if (additionalMesh != nullptr)
    {
        additionalSharedMeshData = additionalMesh->AcquireSharedMeshData();
        additionalRenderingData = additionalMesh->AcquireMeshRenderingData();
    }
    else
    {
        additionalSharedMeshData = nullptr;
        additionalRenderingData = nullptr;
    }
    ownerInstanceID = owner;
    // The record keeps its own reference to each skin buffer it is given, matched by the Release
    // calls at clean-up; the caller's reference stays with the caller.
    if (skin != nullptr)
        skin->AddRef();
    if (previousSkin != nullptr)
        previousSkin->AddRef();
    skinBuffer = skin;
    previousSkinBuffer = previousSkin;
}

// Variant for filling many records: it stores the plain pointers and counts each of them in the
// batch instead of acquiring them one at a time. The record is released like any other, so each
// pointer stored here has to be counted exactly once.
void MeshRenderingData::Init(Mesh& mesh, Mesh* additionalMesh, int32_t owner, MeshReferenceBatch& batch)
{
    sharedMeshData = const_cast<SharedMeshData*>(&mesh.GetSharedData());
    sharedRenderingData = const_cast<SharedMeshRenderingData*>(&mesh.GetRenderingData());
    batch.sharedMeshData.Count(sharedMeshData);
    batch.renderingData.Count(sharedRenderingData);
    if (additionalMesh != nullptr)
    {
        additionalSharedMeshData = const_cast<SharedMeshData*>(&additionalMesh->GetSharedData());
        additionalRenderingData = const_cast<SharedMeshRenderingData*>(&additionalMesh->GetRenderingData());
        batch.additionalSharedMeshData.Count(additionalSharedMeshData);
        batch.additionalRenderingData.Count(additionalRenderingData);
    }
    else
    {
        additionalSharedMeshData = nullptr;
        additionalRenderingData = nullptr;
    }
    ownerInstanceID = owner;
    // This overload takes no skin buffers, but the fields must still be cleared, as both release
    // paths and the extraction test them against null.
    skinBuffer = nullptr;
    previousSkinBuffer = nullptr;
}

namespace
{
// Both lines a record may straddle (always inlined: a function of its own that only prefetches is
// taken for one without effects and dropped).
inline __attribute__((always_inline)) void PrefetchRecord(const void* record)
{
    // Leaving early on null also avoids computing an address from a null pointer below.
    if (record == nullptr)
        return;
    __builtin_prefetch(record);
    __builtin_prefetch(static_cast<const char*>(record) + sizeof(MeshRenderingData) - 1);
}
} // namespace

// Releases the records of nodes firstNode up to, but not including, firstNode + count. The data
// pointer is cast without looking at the renderer type, so each node in the range must carry
// either a MeshRenderingData or null.
void ReleaseMeshRenderingDataOfNodes(RenderNodeQueue& queue, unsigned firstNode, unsigned count)
{
    RenderNodeReleaseBatch meshData(kMemVertexData), renderingData(kMemVertexData);
    RenderNodeReleaseBatch additionalMeshData(kMemVertexData), additionalRenderingData(kMemVertexData);
    const unsigned end = firstNode + count;
    const unsigned kLookAhead = 4;
    // The first four records are requested here and the main loop stays four ahead. With firstNode
    // 10 and count 6 this covers nodes 10 to 13; the main loop then requests 14 and 15 at its
    // first two steps and nothing after that.
    for (unsigned i = firstNode; i < firstNode + kLookAhead && i < end; ++i)
        PrefetchRecord(queue.GetNode(i).rendererSpecificData);
    for (unsigned i = firstNode; i < end; ++i)
    {
        if (i + kLookAhead < end)
            PrefetchRecord(queue.GetNode(i + kLookAhead).rendererSpecificData);
        MeshRenderingData* data = static_cast<MeshRenderingData*>(queue.GetNode(i).rendererSpecificData);
        if (data == nullptr)
            continue;
        // The four kinds of shared record are gathered in separate batches, while skin buffers are
        // released one by one.
        CountMeshRecords(*data, meshData, additionalMeshData, renderingData, additionalRenderingData);
        if (data->skinBuffer != nullptr)
            data->skinBuffer->Release();
        if (data->previousSkinBuffer != nullptr)
            data->previousSkinBuffer->Release();
        // The counted references now belong to the batches; clearing the pointers keeps a later
        // Release of the same record from giving them back twice.
        data->sharedMeshData = data->additionalSharedMeshData = nullptr;
        data->sharedRenderingData = data->additionalRenderingData = nullptr;
        data->skinBuffer = data->previousSkinBuffer = nullptr;
    }
}

void MeshRenderingData::Release()
{
    // Each pointer is tested on its own because the additional mesh and the skin buffers are
    // optional.
    if (sharedMeshData != nullptr)
        sharedMeshData->Release(kMemVertexData);
    if (additionalSharedMeshData != nullptr)
        additionalSharedMeshData->Release(kMemVertexData);
    if (sharedRenderingData != nullptr)
        sharedRenderingData->Release(kMemVertexData);
    if (additionalRenderingData != nullptr)
        additionalRenderingData->Release(kMemVertexData);
    if (skinBuffer != nullptr)
        skinBuffer->Release();
    if (previousSkinBuffer != nullptr)
        previousSkinBuffer->Release();
    // A second clean-up of the same node finds nothing left to give back.
    sharedMeshData = additionalSharedMeshData = nullptr;
    sharedRenderingData = additionalRenderingData = nullptr;
    skinBuffer = previousSkinBuffer = nullptr;
}

// Binds the streams in a fixed order: main mesh, skin replacement, additional mesh, previous
// positions. With keepIndexAndCount the index buffer and vertex declaration in buffers are left
// alone and the stream count goes on from the caller's value, so the caller must have set them
// before. Without it, all three are set here.
bool MeshRenderingData::ExtractMeshBuffers(uint32_t channels, MeshBuffers& buffers, bool keepIndexAndCount,
                                           bool appendPreviousPositions) const
{
    if (sharedRenderingData == nullptr || sharedMeshData == nullptr || sharedRenderingData->vertexFormat == nullptr ||
        sharedMeshData->m_VertexData.GetVertexCount() == 0)
    {
        // On failure the whole structure is zeroed, even when the caller asked to keep its index
        // buffer and count.
        memset(&buffers, 0, sizeof(buffers));
        return false;
    }
    // Collects the channels that the bound streams can supply, growing with each source added
    // below, so that the default streams are chosen with every source known.
    uint32_t available = sharedMeshData->m_VertexData.GetChannelMask();
    const MeshVertexFormat* secondFormat = nullptr;
    if (!keepIndexAndCount)
    {
        buffers.indexBuffer = sharedRenderingData->indexBuffer;
        buffers.vertexStreamCount = 0;
    }
    // The main streams always fill the slots from 0 and add to whatever count the caller kept; the
    // count never passes the four slots there are.
    for (int s = 0; s < kMaxVertexStreams && s < MeshBuffers::kMaxStreams && sharedRenderingData->vertexStreams[s].buffer != nullptr; ++s)
    {
        buffers.vertexStreams[s] = {sharedRenderingData->vertexStreams[s].buffer, sharedRenderingData->vertexStreams[s].stride};
        if (buffers.vertexStreamCount < MeshBuffers::kMaxStreams)
            ++buffers.vertexStreamCount;
    }
    if (skinBuffer != nullptr)
    {
        // Only the buffer of slot 0 is replaced. The stride set from the main mesh stays, so
        // skinned vertices must be laid out with the stride of the mesh's first stream.
        buffers.vertexStreams[0].buffer = skinBuffer->GetBuffer();
        if (buffers.vertexStreamCount < 1)
            buffers.vertexStreamCount = 1;
    }
    // The second mesh's channels and format count only if at least one of its streams found a free
    // slot; otherwise the declaration would describe data that is not bound.
    if (additionalRenderingData != nullptr && AppendStreams(*additionalRenderingData, buffers) > 0)
    {
        if (additionalSharedMeshData != nullptr)
            available |= additionalSharedMeshData->m_VertexData.GetChannelMask();
        secondFormat = additionalRenderingData->vertexFormat;
    }
    // One of the four slots must still be free. The previous positions travel in the normal
    // channel, so that bit is set in both masks, even if the caller did not ask for normals; the
    // declaration below then includes it.
    if (appendPreviousPositions && previousSkinBuffer != nullptr && buffers.vertexStreamCount <= 3)
    {
        buffers.vertexStreams[buffers.vertexStreamCount++] = {previousSkinBuffer->GetBuffer(),
                                                              sharedRenderingData->vertexStreams[0].stride};
        available |= 1u << kShaderChannelNormal;
        channels |= 1u << kShaderChannelNormal;
        secondFormat = gPreviousPositionFormat.GetVertexFormat();
    }
    if (!keepIndexAndCount)
    {
        // This has to follow all the steps above, since both the default streams and the
        // declaration depend on the final channel masks.
        AddDefaultStreamsToMeshBuffers(GetGfxDevice(), buffers, sharedMeshData->m_VertexData.GetVertexCount(), channels,
                                       available);
        buffers.vertexDecl = sharedRenderingData->vertexFormat->GetVertexDeclaration(channels, secondFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexStreamCount != 0;
}

bool MeshRenderingData::ExtractMeshBuffersAndDrawRange(uint32_t channels, int subMeshIndex, MeshBuffers& buffers,
                                                       DrawBuffersRange& range, bool keepIndexAndCount,
                                                       bool appendPreviousPositions) const
{
    // When extraction fails, range is left as the caller passed it.
    if (!ExtractMeshBuffers(channels, buffers, keepIndexAndCount, appendPreviousPositions))
        return false;
    GfxDevice& device = GetGfxDevice();
    // Either a hull or a domain shader counts as tessellation, which decides whether strips or
    // quads need their converted indices.
    return GetDrawRange(subMeshIndex, device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain), range);
}

bool MeshRenderingData::GetDrawRange(int subMeshIndex, bool tessellated, DrawBuffersRange& range) const
{
    if (sharedMeshData == nullptr)
        return false;
    const std::vector<SubMesh>& subMeshes = sharedMeshData->m_SubMeshes;
    // A mesh without sub-meshes has no range to draw.
    if (subMeshes.empty())
        return false;
    const uint32_t last = (uint32_t)subMeshes.size() - 1;
    // The unsigned comparison clamps both too large and negative indices to the last sub-mesh:
    // with three sub-meshes, 7 and -1 both select number 2.
    SubMeshDrawRange(subMeshes[(uint32_t)subMeshIndex > last ? last : (uint32_t)subMeshIndex], tessellated, range);
    return true;
}

void MeshRenderingData::SubMeshDrawRange(const SubMesh& sm, bool tessellated, DrawBuffersRange& range)
{
    memset(&range, 0, sizeof(range));
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    // Strips under tessellation and quads without it are drawn as triangles from a second set of
    // indices, whose start and count the sub-mesh must already hold. The opposite cases, plain
    // strips and tessellated quads, keep their own topology. The vertex range is the same either
    // way, and so is the index buffer, since only the byte offset moves.
    if ((tessellated && sm.topology == kPrimitiveTriangleStrip) || (!tessellated && sm.topology == kPrimitiveQuads))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sm.convertedFirstByte;
        range.indexCount = sm.convertedIndexCount;
    }
}

MeshRenderingData* AllocateMeshRenderingData(PerThreadPageAllocator& allocator)
{
    // This is raw storage on which no constructor runs, so Init must fill the record before
    // anything reads or releases it.
    return static_cast<MeshRenderingData*>(allocator.AllocateAligned(sizeof(MeshRenderingData), alignof(MeshRenderingData)));
}
