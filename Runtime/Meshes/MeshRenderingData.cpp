/*
 * Creates, deletes and measures a mesh's device buffers, and rewrites quad and strip indices as
 * triangle lists. Unload works through the per-buffer functions, which null each pointer they
 * delete, so a repeated call deletes nothing twice; the destructor takes the same path.
 * ConvertSubMeshesToTriangles stands apart: it works on index vectors in memory and touches no
 * device.
 */
#include "Runtime/Meshes/MeshRenderingData.h"

#include "Runtime/GfxDevice/GfxDevice.h"

SharedMeshRenderingData::~SharedMeshRenderingData()
{
    // Without the flag the buffers are left alone, so whoever drops the record has to call Unload
    // first.
    if (deleteBuffersOnRelease && IsGfxDevice())
        Unload(GetGfxDevice());
}

void SharedMeshRenderingData::CreateIndexBuffer(GfxDevice& device)
{
    // Overwrites the pointer without deleting, so an existing buffer must go through
    // UnloadIndexBuffer before this.
    indexBuffer = device.CreateIndexBuffer();
}

void SharedMeshRenderingData::UnloadIndexBuffer(GfxDevice& device)
{
    if (indexBuffer != nullptr)
        device.DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
}

void SharedMeshRenderingData::UnloadVertexStream(GfxDevice& device, int stream)
{
    if (vertexStreams[stream].buffer != nullptr)
        device.DeleteBuffer(vertexStreams[stream].buffer);
    vertexStreams[stream].buffer = nullptr;
    vertexStreams[stream].stride = 0;
}

void SharedMeshRenderingData::Unload(GfxDevice& device)
{
    UnloadIndexBuffer(device);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        UnloadVertexStream(device, s);
    // The format is shared with other users, so only the pointer is dropped.
    vertexFormat = nullptr;
}

size_t SharedMeshRenderingData::GetRuntimeMemorySize() const
{
    size_t size = indexBuffer != nullptr ? indexBuffer->GetBufferSize() : 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (vertexStreams[s].buffer != nullptr)
            size += vertexStreams[s].buffer->GetBufferSize();
    }
    return size;
}

void ConvertSubMeshesToTriangles(std::vector<SubMesh>& subMeshes, std::vector<uint16_t>& indices)
{
    for (SubMesh& sm : subMeshes)
    {
        // Indices are 16 bits wide, so byte 24 is index 12.
        const size_t first = sm.firstByte / 2;
        // Slices were validated against the buffer; a damaged one converts nothing.
        if (first > indices.size() || sm.indexCount > indices.size() - first)
            continue;
        if (sm.topology == kPrimitiveQuads && sm.indexCount > 3)
        {
            // Leftover indices are dropped: 10 indices make 2 quads and 12 new indices.
            const uint32_t quads = sm.indexCount / 4;
            const size_t start = indices.size();
            indices.reserve(start + 6 * (size_t)quads);
            for (uint32_t q = 0; q < quads; ++q)
            {
                const size_t i = first + 4 * (size_t)q;
                const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2], d = indices[i + 3];
                const uint16_t tri[6] = {a, b, c, a, c, d};
                indices.insert(indices.end(), tri, tri + 6);
            }
            sm.convertedFirstByte = (uint32_t)(2 * start);
            sm.convertedIndexCount = 6 * quads;
        }
        else if (sm.topology == kPrimitiveTriangleStrip && sm.indexCount > 2)
        {
            const size_t start = indices.size();
            for (uint32_t l = 0; l + 2 < sm.indexCount; ++l)
            {
                const uint16_t p = indices[first + l], q = indices[first + l + 1], r = indices[first + l + 2];
                // Degenerate triangles are skipped, but l still advances, so the winding parity of
                // those behind them holds.
                if (p == q || q == r || p == r)
                    continue;
                // Odd triangles swap their first two corners to keep one winding: strip 0 1 2 3
                // gives 0 1 2 and 2 1 3.
                const uint16_t tri[3] = {(l & 1) ? q : p, (l & 1) ? p : q, r};
                indices.insert(indices.end(), tri, tri + 3);
            }
            sm.convertedFirstByte = (uint32_t)(2 * start);
            // Counted from the growth, because skipped triangles make it smaller than 3 *
            // (indexCount - 2).
            sm.convertedIndexCount = (uint32_t)(indices.size() - start);
        }
    }
}
