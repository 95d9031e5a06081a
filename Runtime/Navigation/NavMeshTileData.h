#pragma once
// The stored navigation tile: a 72-byte header and six sections of native-endian records, each
// section a multiple of 4 bytes long. The mesh adopts such a block in place and reads it directly.
#include <stddef.h>
#include <stdint.h>

static const uint32_t DT_NAVMESH_MAGIC = 0x444E4156; // "DNAV", most significant byte first
static const int DT_NAVMESH_VERSION = 16;
static const int DT_VERTS_PER_POLYGON = 6;
// A neighbour value with this bit marks an edge on the tile border; the low 8 bits give its side.
static const unsigned short DT_EXT_LINK = 0x8000;
static const int DT_MAX_AREAS = 32;

struct dtTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    uint32_t reserved;
    int32_t polyCount;
    int32_t vertCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    float bmin[3];
    float bmax[3];
    float bvQuantizeScale;
};

struct dtPoly
{
    unsigned short verts[DT_VERTS_PER_POLYGON];
    unsigned short neis[DT_VERTS_PER_POLYGON];
    uint32_t flags;
    unsigned char vertCount;
    unsigned char area;
    unsigned char padding[2];
};

struct dtDetailMesh
{
    uint32_t vertBase;
    uint32_t triBase;
    unsigned short vertCount;
    unsigned short triCount;
};

struct dtTileBVNode
{
    unsigned short bmin[3];
    unsigned short bmax[3];
    int32_t i;
};

static_assert(sizeof(dtTileHeader) == 72, "tile header layout");
static_assert(sizeof(dtPoly) == 32, "polygon layout");
static_assert(sizeof(dtDetailMesh) == 12, "detail mesh layout");
static_assert(sizeof(dtTileBVNode) == 16, "tree node layout");

// Byte offsets of the six sections and the total size, from a header's counts. Counts that are
// negative or whose sum leaves 31 bits make the layout invalid.
struct dtTileLayout
{
    size_t verts, polys, detailMeshes, detailVerts, detailTris, bvTree, total;
    bool valid;
};
dtTileLayout dtComputeTileLayout(const dtTileHeader& header);

// Reverses every header field when magic and version read right in either order; 0 otherwise.
bool dtNavMeshHeaderSwapEndian(unsigned char* data, int dataSize = (int)sizeof(dtTileHeader));
// Reverses the body of a tile whose header is native. Converts nothing and returns 0 when the
// header is foreign or the body's computed size differs from dataSize.
bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize);
