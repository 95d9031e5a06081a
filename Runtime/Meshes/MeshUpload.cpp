// The mesh's device copy: lazy upload, buffers for a draw, GPU skinning sources.
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"

namespace
{
// Keeps a mesh's device buffers in step with its arrays in memory. Dirty bits in m_MeshStateFlags
// say which side is stale; CreateMeshIfNeeded adds bits for lost buffers and uploads what is
// marked. GetMeshBuffers takes that path before it gathers streams, indices and a vertex
// declaration for a draw, and the GPU skinning sources build on it in turn. The buffers live in a
// reference-counted record that is copied before a change if someone else holds it.
bool HasBuffers(const SharedMeshRenderingData& data)
{
    if (data.indexBuffer != nullptr)
        return true;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (data.vertexStreams[s].buffer != nullptr)
            return true;
    }
    return false;
}
} // namespace

// The caller owns the added reference and must release it. While it is held, the mesh copies the
// record before uploading into it.
SharedMeshRenderingData* Mesh::AcquireMeshRenderingData() const
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

void Mesh::UnshareMeshRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    // Holders keep the old record and its pointers; the buffers themselves stay shared until this
    // mesh replaces or deletes them.
    SharedMeshRenderingData* copy = OSTRA_NEW(SharedMeshRenderingData, kMemVertexData)();
    copy->indexBuffer = m_RenderingData->indexBuffer;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        copy->vertexStreams[s] = m_RenderingData->vertexStreams[s];
    copy->vertexFormat = m_RenderingData->vertexFormat;
    // Gives up only this mesh's reference: with a count of 3, the other two holders go on using
    // the old record.
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = copy;
}

// Leaves the pointer null. UnloadFromGfxDevice accepts that, but uploading and drawing need a
// record, so this belongs at the end of the mesh's use.
void Mesh::ReleaseRenderingData()
{
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
    m_RenderingData = nullptr;
}

void Mesh::WaitForRenderThreadReaders()
{
    // The fence is taken and cleared before the wait, so a later call returns at once unless a new
    // fence was set. Zero means there is nothing to wait for.
    const uint32_t fence = m_RenderThreadReadFence;
    m_RenderThreadReadFence = 0;
    if (fence != 0 && IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(fence);
}

void Mesh::UploadMeshData(bool noLongerReadable)
{
    // The skin caches it clears may be read by the render thread's deformation.
    WaitForRenderThreadReaders();
    if (noLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    // The layout has to be settled before the upload, because CreateMesh takes strides, offsets
    // and channels from the vertex data.
    UpdateVertexFormat();
    CreateMeshIfNeeded();
}

void Mesh::CreateMeshIfNeeded()
{
    // Has to run first: it may set the very bits tested next.
    CheckIfBuffersLost();
    if (m_MeshStateFlags & (kVertexBuffersDirty | kIndexBufferDirty))
        CreateMesh();
}

void Mesh::CheckIfBuffersLost()
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        GfxBuffer* buffer = m_RenderingData->vertexStreams[s].buffer;
        // Streams in use are expected to fill the slots from 0 without gaps, so the first empty
        // slot ends the search. GetMeshBuffers relies on the same rule.
        if (buffer == nullptr)
            break;
        if (buffer->IsLost())
        {
            m_MeshStateFlags |= kVertexBuffersDirty;
            break;
        }
    }
    if (m_RenderingData->indexBuffer != nullptr && m_RenderingData->indexBuffer->IsLost())
        m_MeshStateFlags |= kIndexBufferDirty;
}

// Copies the layout tables but only points at the vertex bytes, so the result is good only while
// the vertex data stays in place.
void Mesh::GetVertexBufferData(VertexBufferData& out) const
{
    const VertexData& vd = GetVertexData();
    memcpy(out.channels, vd.GetChannels(), sizeof(out.channels));
    memcpy(out.streams, vd.GetStreams(), sizeof(out.streams));
    out.buffer = vd.GetDataPtr();
    out.bufferSize = vd.GetDataSize();
    out.vertexCount = vd.GetVertexCount();
}

void Mesh::CreateMesh()
{
    // Loading without a device keeps the bits: the first draw on a device uploads.
    if (!IsGfxDevice())
        return;
    const GfxBufferMode mode = (m_MeshStateFlags & kMeshDynamic) ? 1 : 0;
    const GfxBufferLabel label = (m_MeshStateFlags & kMeshInternalLabel) ? 1 : 0;
    // Held until the device has consumed the bytes handed over by pointer below.
    SharedMeshData* shared = AcquireSharedMeshData();
    GfxDevice& device = GetGfxDevice();
    // Must precede taking rd, since it may replace m_RenderingData and rd would then refer to the
    // record left to the other holders.
    UnshareMeshRenderingData();
    SharedMeshRenderingData& rd = *m_RenderingData;

    if (m_MeshStateFlags & kVertexBuffersDirty)
    {
        VertexBufferData vb;
        GetVertexBufferData(vb);
        InvalidateGpuSkinSourceBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vb.streams[s];
            // Goes on to the next slot instead of stopping, so that buffers left from an earlier
            // layout are unloaded too.
            if (stream.channelMask == 0 || vb.vertexCount == 0)
            {
                rd.UnloadVertexStream(device, s);
                continue;
            }
            SharedMeshRenderingData::Stream& target = rd.vertexStreams[s];
            // Only a missing or lost buffer is created anew; a live one is kept and refilled.
            if (target.buffer == nullptr || target.buffer->IsLost())
            {
                if (target.buffer != nullptr)
                    device.DeleteBuffer(target.buffer);
                target.buffer = device.CreateVertexBuffer();
            }
            if (target.buffer != nullptr)
            {
                // A stride of 32 with 100 vertices uploads 3200 bytes, starting at this stream's
                // offset in the common block.
                device.UpdateBuffer(target.buffer, mode, label, stream.stride * vb.vertexCount, vb.buffer + stream.offset, 1);
                device.SetBufferName(target.buffer, GetName());
            }
            target.stride = stream.stride;
        }
        VertexChannelsInfo channels;
        memcpy(channels.channels, vb.channels, sizeof(channels.channels));
        MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
        // Meshes with equal channel layouts share one format. Without a manager it stays null, and
        // GetMeshBuffers then reports that there is nothing to draw.
        rd.vertexFormat = formats != nullptr ? formats->GetMeshVertexFormat(channels) : nullptr;
    }

    if (m_MeshStateFlags & kIndexBufferDirty)
    {
        const uint32_t indexCount = GetTotalIndexCount();
        if (indexCount == 0)
            rd.UnloadIndexBuffer(device);
        else
        {
            if (rd.indexBuffer == nullptr)
                rd.CreateIndexBuffer(device);
            bool needsConversion = false;
            // Strips count as well as quads, because GetSubMeshDrawBuffersRange picks their
            // triangle version when a hull or domain stage is active.
            for (const SubMesh& sm : shared->m_SubMeshes)
                needsConversion |= sm.topology == kPrimitiveQuads || sm.topology == kPrimitiveTriangleStrip;
            if (rd.indexBuffer != nullptr)
            {
                if (needsConversion)
                {
                    // Only the converted ranges change, to values that match the buffer
                    // uploaded here; the sub-meshes' own ranges stay valid for any holder.
                    std::vector<uint16_t> indices(indexCount);
                    memcpy(indices.data(), shared->m_IndexBuffer.data(), 2 * (size_t)indexCount);
                    ConvertSubMeshesToTriangles(shared->m_SubMeshes, indices);
                    // The size is read after the conversion, which may have changed it. The source
                    // is a local vector that ends with this block, unlike the buffer in the other
                    // branch, which the held record keeps alive.
                    device.UpdateBuffer(rd.indexBuffer, mode, label, (unsigned)(2 * indices.size()), indices.data(), 0);
                }
                else
                    device.UpdateBuffer(rd.indexBuffer, mode, label, 2 * indexCount, shared->m_IndexBuffer.data(), 1);
                device.SetBufferName(rd.indexBuffer, GetName());
            }
        }
    }

    // Ends the hold taken at the start by passing the record to the device, which may still need
    // the bytes.
    device.ReleaseSharedMeshData(shared);
    // Cleared only once an upload has run; the early return without a device leaves the bits set.
    m_MeshStateFlags &= (uint8_t) ~(kVertexBuffersDirty | kIndexBufferDirty);
    InvalidateGpuSkinSourceBuffers();
}

void Mesh::UnloadFromGfxDevice()
{
    if (m_RenderingData == nullptr)
        return;
    if (m_RenderingData->GetRefCount() > 1)
    {
        // Render nodes still draw from these buffers: the last of them deletes them, the mesh starts over.
        m_RenderingData->deleteBuffersOnRelease = true;
        m_RenderingData->Release(kMemVertexData);
        m_RenderingData = OSTRA_NEW(SharedMeshRenderingData, kMemVertexData)();
    }
    else if (HasBuffers(*m_RenderingData) && IsGfxDevice())
        m_RenderingData->Unload(GetGfxDevice());
    // A null format makes GetMeshBuffers return false until an upload has set it again.
    m_RenderingData->vertexFormat = nullptr;
    InvalidateGpuSkinSourceBuffers();
    m_MeshStateFlags |= kVertexBuffersDirty | kIndexBufferDirty;
}

bool Mesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t shaderChannels, Mesh* additionalStreamsMesh, bool streamsOnly)
{
    CheckIfBuffersLost();
    CreateMeshIfNeeded();
    const SharedMeshRenderingData& rd = *m_RenderingData;
    if (rd.vertexFormat == nullptr || GetVertexCount() == 0)
    {
        memset(&buffers, 0, sizeof(buffers));
        return false;
    }
    // With streamsOnly the caller's index buffer and stream count are kept and the streams are
    // appended, so both must be initialised beforehand. A count of 1 plus two streams here fills
    // slots 1 and 2 and gives 3.
    if (!streamsOnly)
    {
        buffers.indexBuffer = rd.indexBuffer;
        buffers.vertexStreamCount = 0;
    }
    for (int s = 0; s < kMaxVertexStreams && rd.vertexStreams[s].buffer != nullptr; ++s)
    {
        if (buffers.vertexStreamCount >= MeshBuffers::kMaxStreams)
            break;
        buffers.vertexStreams[buffers.vertexStreamCount++] = {rd.vertexStreams[s].buffer, rd.vertexStreams[s].stride};
    }
    uint32_t available = GetAvailableChannels();
    MeshVertexFormat* appended = nullptr;
    if (additionalStreamsMesh != nullptr && additionalStreamsMesh != this)
    {
        additionalStreamsMesh->CreateMeshIfNeeded();
        const SharedMeshRenderingData& other = *additionalStreamsMesh->m_RenderingData;
        int added = 0;
        for (int s = 0; s < kMaxVertexStreams && other.vertexStreams[s].buffer != nullptr; ++s)
        {
            // At most four streams in all: the rest of the other mesh is left out.
            if (buffers.vertexStreamCount >= MeshBuffers::kMaxStreams)
                break;
            buffers.vertexStreams[buffers.vertexStreamCount++] = {other.vertexStreams[s].buffer, other.vertexStreams[s].stride};
            ++added;
        }
        if (added > 0)
        {
            // Must come before the default streams are added, so that they do not stand in for
            // channels the other mesh supplies.
            available |= additionalStreamsMesh->GetAvailableChannels();
            appended = other.vertexFormat;
        }
    }
    if (!streamsOnly)
    {
        GfxDevice& device = GetGfxDevice();
        AddDefaultStreamsToMeshBuffers(device, buffers, GetVertexCount(), shaderChannels, available);
        buffers.vertexDecl = rd.vertexFormat->GetVertexDeclaration(shaderChannels, appended);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexStreamCount > 0;
}

// Quads are normally drawn from their converted triangles and strips as they are; with a hull or
// domain stage it is the other way round. The converted ranges are filled in during the upload, so
// GetMeshBuffers has to come before this call.
DrawBuffersRange Mesh::GetSubMeshDrawBuffersRange(size_t subMesh, bool hullOrDomainActive) const
{
    DrawBuffersRange range;
    memset(&range, 0, sizeof(range));
    const SubMesh& sm = GetSubMesh(subMesh);
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    const bool asTriangles = hullOrDomainActive ? sm.topology == kPrimitiveTriangleStrip : sm.topology == kPrimitiveQuads;
    if (asTriangles)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = sm.convertedFirstByte;
        range.indexCount = sm.convertedIndexCount;
    }
    return range;
}

GfxBuffer* Mesh::QueryGpuSkinSourceBuffer(int bonesPerVertex)
{
    const void* influences = GetSkinInfluence(bonesPerVertex);
    if (influences == nullptr)
        return nullptr;
    MeshBuffers buffers;
    // Needed before the slot is looked at: a pending upload deletes the cached skinning buffers,
    // and a pointer read earlier would be stale.
    if (!GetMeshBuffers(buffers, GetAvailableChannels()) || buffers.indexBuffer == nullptr)
        return nullptr;
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    GfxBuffer*& buffer = m_GpuSkinSourceBuffers[slot];
    if (buffer == nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        buffer = device.CreateVertexBuffer();
        // Bytes per vertex for 4, 2 or 1 bones: 100 vertices with 2 bones take 1600 bytes. The
        // buffer is filled once and reused until it is invalidated.
        const uint32_t elementSize = bonesPerVertex == 4 ? 32 : bonesPerVertex == 2 ? 16 : 4;
        if (buffer != nullptr)
            device.UpdateBuffer(buffer, 0, 0, elementSize * GetVertexCount(), influences, 0);
    }
    return buffer;
}

void Mesh::InvalidateGpuSkinSourceBuffers()
{
    // Iterates by reference so that the null reaches the array and the next query builds the
    // buffer again.
    for (GfxBuffer*& buffer : m_GpuSkinSourceBuffers)
    {
        if (buffer != nullptr && IsGfxDevice())
            GetGfxDevice().DeleteBuffer(buffer);
        buffer = nullptr;
    }
}
