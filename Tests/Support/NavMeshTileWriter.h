#pragma once
// Writes navigation tiles ("DNAV" version 16) byte by byte from a description of our own, sharing no
// record with the runtime: polygons of up to 6 vertices, their neighbours (shared edges, tile-border
// edges as 0x8000 | side), per-polygon detail meshes, a depth-first quantized bounding-volume tree
// with escape indices and one trailing node the runtime's walk skips, in either byte order.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace NavMeshTileWriter
{
struct Point
{
    float x, y, z;
};

struct DetailTriangle
{
    uint16_t a, b, c, flags;
};

struct Polygon
{
    std::vector<uint16_t> verts;      // indices into Tile::verts (more than 6 writes a bad count)
    std::vector<uint16_t> neighbours; // empty: found from shared edges and the tile bounds
    uint32_t flags = 1;
    uint8_t area = 0;
    std::vector<Point> detailVerts;          // extra detail vertices of this polygon
    std::vector<DetailTriangle> detailTris;  // empty: a fan over the polygon's own vertices
};

struct Tile
{
    int x = 0, y = 0;
    uint32_t reserved = 0;
    std::vector<Point> verts;
    std::vector<Polygon> polys;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    float quantScale = 100.0f;
    bool tree = true;
    bool otherByteOrder = false;
    uint32_t magic = 0x444E4156;
    int32_t version = 16;
};

// Offsets of the six sections of a native tile's bytes, from its header counts.
struct Sections
{
    size_t verts, polys, detailMeshes, detailVerts, detailTris, bvNodes, total;
    int32_t polyCount, vertCount, bvNodeCount;
};
Sections ReadSections(const std::vector<unsigned char>& nativeBytes);

std::vector<unsigned char> Write(const Tile& tile);

// Adds an axis-aligned rectangle polygon (x0..x1, z0..z1 at height y), sharing vertices already in
// the tile at the same place; returns its index.
int AddRectangle(Tile& tile, float x0, float z0, float x1, float z1, float y = 0.0f, uint32_t flags = 1,
                 uint8_t area = 0);
// Bounds from the vertices (y widened by 1 each way) unless given.
void FitBounds(Tile& tile);

// Fixtures, all in a grid of tileSize 10 unless noted, floors at y 0.
Tile EmptyTile(int x = 0, int y = 0);
// One 10 x 10 square filling the cell (x, y).
Tile SquareTile(int x = 0, int y = 0);
// Cells of `cell` metres over cols x rows, starting at the cell's corner (tileSize = cols * cell).
Tile GridTile(int x, int y, int cols, int rows, float cell);
// An L corridor 2 m wide in cell (0, 0) of tileSize 20: up x 0..2 from z 0 to 12, then along z 10..12
// to x 10. Polygons: 0 the leg, 1 the corner square, 2 the arm (flags 1 each).
Tile LCorridorTile();
// Two unconnected 4 x 4 squares in cell (0, 0): x 0..4 and x 6..10, z 0..4.
Tile TwoIslandsTile();
} // namespace NavMeshTileWriter
