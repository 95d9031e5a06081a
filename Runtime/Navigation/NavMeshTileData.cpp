/*
 * Converts a stored tile between byte orders in place. A foreign tile goes through the header
 * conversion first, since the body conversion reads its counts from a native header; from native
 * to foreign the two run the other way round. Both refuse a block before changing a byte of it,
 * and the body conversion finds its sections through the offsets that the layout function derives
 * from the header's counts.
 */
#include "Runtime/Navigation/NavMeshTileData.h"

#include <string.h>

namespace
{
inline void Swap16(unsigned char* p)
{
    const unsigned char t = p[0];
    p[0] = p[1];
    p[1] = t;
}
inline void Swap32(unsigned char* p)
{
    unsigned char t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
}
// Copies the bytes out, so p needs no 4-byte alignment.
inline uint32_t ReadU32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint32_t Reversed32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
} // namespace

dtTileLayout dtComputeTileLayout(const dtTileHeader& h)
{
    dtTileLayout layout = {};
    const int32_t counts[6] = {h.vertCount, h.polyCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                               h.bvNodeCount};
    const uint64_t sizes[6] = {12, 32, 12, 12, 8, 16};
    size_t* starts[6] = {&layout.verts, &layout.polys, &layout.detailMeshes, &layout.detailVerts, &layout.detailTris,
                         &layout.bvTree};
    uint64_t offset = sizeof(dtTileHeader);
    layout.valid = true;
    for (int k = 0; k < 6; ++k)
    {
        *starts[k] = (size_t)offset;
        if (counts[k] < 0)
        {
            layout.valid = false;
            return layout;
        }
        // The 64-bit sum cannot wrap: a count stays below 2^31 and a record is at most 32 bytes.
        // With 4 vertices and 1 polygon, the polygons start at 72 + 4 * 12 = 120 and the detail
        // meshes at 152.
        offset += (uint64_t)counts[k] * sizes[k];
        if (offset > 0x7FFFFFFFu)
        {
            layout.valid = false;
            return layout;
        }
    }
    layout.total = (size_t)offset;
    return layout;
}

bool dtNavMeshHeaderSwapEndian(unsigned char* data, int dataSize)
{
    if (!data || dataSize < (int)sizeof(dtTileHeader))
        return false;
    const uint32_t magic = ReadU32(data);
    const uint32_t version = ReadU32(data + 4);
    const bool native = magic == DT_NAVMESH_MAGIC && version == (uint32_t)DT_NAVMESH_VERSION;
    const bool foreign = magic == Reversed32(DT_NAVMESH_MAGIC) && version == Reversed32((uint32_t)DT_NAVMESH_VERSION);
    if (!native && !foreign)
        return false;
    // One loop serves the whole header because its 18 fields, floats included, are 4 bytes wide.
    for (size_t offset = 0; offset < sizeof(dtTileHeader); offset += 4)
        Swap32(data + offset);
    return true;
}

// Nothing in the body records its byte order, so a second call on the same tile turns it back.
bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize)
{
    if (!data || dataSize < (int)sizeof(dtTileHeader))
        return false;
    dtTileHeader header;
    memcpy(&header, data, sizeof(header));
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
        return false;
    // The size comes first: a body longer than the block would be converted past its end.
    const dtTileLayout layout = dtComputeTileLayout(header);
    if (!layout.valid || layout.total != (size_t)dataSize)
        return false;

    for (size_t p = layout.verts; p < layout.polys; p += 4)
        Swap32(data + p);
    for (int i = 0; i < header.polyCount; ++i)
    {
        unsigned char* poly = data + layout.polys + (size_t)i * sizeof(dtPoly);
        // The vertex and neighbour indices fill the first 24 bytes and flags the next 4; the last
        // 4 are single bytes and have no order to reverse.
        for (int k = 0; k < 12; ++k)
            Swap16(poly + k * 2);
        Swap32(poly + 24);
    }
    for (int i = 0; i < header.detailMeshCount; ++i)
    {
        unsigned char* mesh = data + layout.detailMeshes + (size_t)i * sizeof(dtDetailMesh);
        Swap32(mesh);
        Swap32(mesh + 4);
        Swap16(mesh + 8);
        Swap16(mesh + 10);
    }
    for (size_t p = layout.detailVerts; p < layout.detailTris; p += 4)
        Swap32(data + p);
    for (size_t p = layout.detailTris; p < layout.bvTree; p += 2)
        Swap16(data + p);
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        unsigned char* node = data + layout.bvTree + (size_t)i * sizeof(dtTileBVNode);
        for (int k = 0; k < 6; ++k)
            Swap16(node + k * 2);
        Swap32(node + 12);
    }
    return true;
}
