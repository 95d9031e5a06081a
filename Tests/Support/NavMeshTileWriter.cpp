/*
 * Turns a tile description into the bytes of a navigation tile and provides ready-made tiles to
 * feed it. The fixtures fill in bounds, vertices and polygons; Write then derives what the
 * description leaves open, such as neighbours, triangle fans and the bounding-volume tree, and
 * emits header and sections in a fixed order. ReadSections retraces that layout from the header
 * counts, so a change to a record's size in Write must be made there too. Bounds have to be final
 * before Write, since border edges and quantized boxes are both measured against them.
 */
#include "Tests/Support/NavMeshTileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NavMeshTileWriter
{
namespace
{
struct Bytes
{
    std::vector<unsigned char> data;
    // Set when the output should have the opposite byte order to the host's. I32 and F32 go
    // through U32, so the swap happens once per value.
    bool swap;

    void U16(uint16_t v)
    {
        unsigned char b[2];
        memcpy(b, &v, 2);
        if (swap)
            std::swap(b[0], b[1]);
        data.insert(data.end(), b, b + 2);
    }
    void U32(uint32_t v)
    {
        unsigned char b[4];
        memcpy(b, &v, 4);
        if (swap)
        {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        data.insert(data.end(), b, b + 4);
    }
    void I32(int32_t v) { U32((uint32_t)v); }
    void F32(float v)
    {
        uint32_t u;
        memcpy(&u, &v, 4);
        U32(u);
    }
    void U8(uint8_t v) { data.push_back(v); }
};

// One tree entry with its box in quantized units. In a leaf, i is the polygon index; in an inner
// node it is minus the number of entries in its subtree, itself included, which is how far a walk
// jumps to skip it.
struct Node
{
    uint16_t bmin[3], bmax[3];
    int32_t i;
};

// Lower bounds round down and upper bounds round up, so the quantized box never cuts into the
// polygon: at scale 100, 1.234 becomes 123 here and 124 in QuantizeUp. Clamping to 0..65535 keeps
// the cast in range.
uint16_t QuantizeDown(float v, float origin, float scale)
{
    const float q = std::floor((v - origin) * scale);
    return (uint16_t)std::min(65535.0f, std::max(0.0f, q));
}
uint16_t QuantizeUp(float v, float origin, float scale)
{
    const float q = std::ceil((v - origin) * scale);
    return (uint16_t)std::min(65535.0f, std::max(0.0f, q));
}

// Appends the subtree over items[start, end) in depth-first order; the range must not be empty. It
// reorders items while sorting, which is harmless because each leaf carries its own polygon index.
void BuildTree(std::vector<Node>& items, size_t start, size_t end, std::vector<Node>& out)
{
    // Kept as an index, not a reference, because the recursive calls grow the vector and may move
    // its storage.
    const size_t index = out.size();
    Node node = items[start];
    for (size_t k = start + 1; k < end; ++k)
        for (int a = 0; a < 3; ++a)
        {
            node.bmin[a] = std::min(node.bmin[a], items[k].bmin[a]);
            node.bmax[a] = std::max(node.bmax[a], items[k].bmax[a]);
        }
    if (end - start == 1)
    {
        out.push_back(items[start]);
        return;
    }
    out.push_back(node);
    int axis = 0;
    int longest = -1;
    // The strict comparison keeps the lower axis on a tie.
    for (int a = 0; a < 3; ++a)
        if (node.bmax[a] - node.bmin[a] > longest)
        {
            longest = node.bmax[a] - node.bmin[a];
            axis = a;
        }
    // The sum of both bounds is twice the centre, so this sorts by centre without dividing.
    std::sort(items.begin() + (long)start, items.begin() + (long)end, [axis](const Node& l, const Node& r) {
        return l.bmin[axis] + l.bmax[axis] < r.bmin[axis] + r.bmax[axis];
    });
    // At least two items are left here, so neither half is empty and the recursion ends.
    const size_t split = start + (end - start) / 2;
    BuildTree(items, start, split, out);
    BuildTree(items, split, end, out);
    // Known only once both halves are written: over two polygons the root is entry 0, the leaves
    // are 1 and 2, and the root gets -3.
    out[index].i = -(int32_t)(out.size() - index);
}

// Gives the stored neighbour value of one edge: polygon index plus 1, 0x8000 | side on the tile
// border, or 0 for a wall.
uint16_t FindNeighbour(const Tile& tile, size_t polyIndex, size_t edge)
{
    const Polygon& p = tile.polys[polyIndex];
    const uint16_t a = p.verts[edge], b = p.verts[(edge + 1) % p.verts.size()];
    for (size_t q = 0; q < tile.polys.size(); ++q)
    {
        if (q == polyIndex)
            continue;
        // Polygons wound the same way run along a shared edge in opposite directions, hence the
        // match of b, a against a, b. Vertices are compared by index, so two vertices at the same
        // place but with different indices don't connect.
        const Polygon& o = tile.polys[q];
        for (size_t e = 0; e < o.verts.size(); ++e)
            if (o.verts[e] == b && o.verts[(e + 1) % o.verts.size()] == a)
                return (uint16_t)(q + 1);
    }
    // An edge may name a vertex the tile lacks; it counts as a wall, because the position lookups
    // below would read past the end.
    if (a >= tile.verts.size() || b >= tile.verts.size())
        return 0;
    const Point& va = tile.verts[a];
    const Point& vb = tile.verts[b];
    // The comparison is exact, so a border edge is found only if both ends have precisely the
    // bound's value.
    if (va.x == tile.bmax[0] && vb.x == tile.bmax[0])
        return 0x8000 | 0;
    if (va.z == tile.bmax[2] && vb.z == tile.bmax[2])
        return 0x8000 | 2;
    if (va.x == tile.bmin[0] && vb.x == tile.bmin[0])
        return 0x8000 | 4;
    if (va.z == tile.bmin[2] && vb.z == tile.bmin[2])
        return 0x8000 | 6;
    return 0;
}
} // namespace

// Needs at least the 72 header bytes, in the host's byte order; neither is checked. For a tile of
// one square with a tree, polys start at 120, detailMeshes at 152, detailVerts and detailTris both
// at 164, bvNodes at 180, and total is 212.
Sections ReadSections(const std::vector<unsigned char>& b)
{
    Sections s = {};
    int32_t counts[6];
    memcpy(&s.polyCount, b.data() + 20, 4);
    memcpy(&s.vertCount, b.data() + 24, 4);
    // Takes the six counts in one copy, as they lie next to each other from byte 20 to 43.
    memcpy(counts, b.data() + 20, 24);
    memcpy(&s.bvNodeCount, b.data() + 40, 4);
    // Header order: polys, verts, detail meshes, detail verts, detail tris, nodes.
    s.verts = 72;
    s.polys = s.verts + 12 * (size_t)counts[1];
    s.detailMeshes = s.polys + 32 * (size_t)counts[0];
    s.detailVerts = s.detailMeshes + 12 * (size_t)counts[2];
    s.detailTris = s.detailVerts + 12 * (size_t)counts[3];
    s.bvNodes = s.detailTris + 8 * (size_t)counts[4];
    s.total = s.bvNodes + 16 * (size_t)counts[5];
    return s;
}

std::vector<unsigned char> Write(const Tile& tile)
{
    const size_t polyCount = tile.polys.size();
    size_t detailVertCount = 0, detailTriCount = 0;
    for (const Polygon& p : tile.polys)
    {
        detailVertCount += p.detailVerts.size();
        // A polygon without detail triangles gets a fan of its vertex count minus 2, so a square
        // counts 2. The detail mesh records and the triangle loop below must arrive at the same
        // number, or the sections after them shift.
        detailTriCount += p.detailTris.empty() ? (p.verts.size() >= 3 ? p.verts.size() - 2 : 0) : p.detailTris.size();
    }
    std::vector<Node> nodes;
    if (tile.tree && polyCount > 0)
    {
        std::vector<Node> items;
        for (size_t i = 0; i < polyCount; ++i)
        {
            Node n;
            // With no usable vertex these extremes survive and clamp to a lower bound of 65535 and
            // an upper bound of 0. Such an inverted box leaves its parents' bounds unaffected.
            float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
            for (uint16_t v : tile.polys[i].verts)
            {
                // A bad fixture may name a vertex that is not there: its bounds leave it out.
                if (v >= tile.verts.size())
                    continue;
                const float c[3] = {tile.verts[v].x, tile.verts[v].y, tile.verts[v].z};
                for (int a = 0; a < 3; ++a)
                {
                    mn[a] = std::min(mn[a], c[a]);
                    mx[a] = std::max(mx[a], c[a]);
                }
            }
            for (int a = 0; a < 3; ++a)
            {
                n.bmin[a] = QuantizeDown(mn[a], tile.bmin[a], tile.quantScale);
                n.bmax[a] = QuantizeUp(mx[a], tile.bmin[a], tile.quantScale);
            }
            n.i = (int32_t)i;
            items.push_back(n);
        }
        // Gives 2 * polyCount - 1 entries; the copy appended next brings the stored count to 2 *
        // polyCount.
        BuildTree(items, 0, items.size(), nodes);
        // The runtime's walk stops before the last stored node.
        nodes.push_back(nodes[0]);
    }

    Bytes out;
    out.swap = tile.otherByteOrder;
    out.U32(tile.magic);
    out.I32(tile.version);
    out.I32(tile.x);
    out.I32(tile.y);
    out.U32(tile.reserved);
    out.I32((int32_t)polyCount);
    out.I32((int32_t)tile.verts.size());
    // The polygon count again, this time as the number of detail meshes: there is one per polygon.
    out.I32((int32_t)polyCount);
    out.I32((int32_t)detailVertCount);
    out.I32((int32_t)detailTriCount);
    out.I32((int32_t)nodes.size());
    for (int a = 0; a < 3; ++a)
        out.F32(tile.bmin[a]);
    for (int a = 0; a < 3; ++a)
        out.F32(tile.bmax[a]);
    out.F32(tile.quantScale);

    for (const Point& v : tile.verts)
    {
        out.F32(v.x);
        out.F32(v.y);
        out.F32(v.z);
    }
    for (size_t i = 0; i < polyCount; ++i)
    {
        const Polygon& p = tile.polys[i];
        for (size_t k = 0; k < 6; ++k)
            out.U16(k < p.verts.size() ? p.verts[k] : 0);
        for (size_t k = 0; k < 6; ++k)
        {
            uint16_t nei = 0;
            // Neighbours given by hand are used as they are and need an entry for each vertex, up
            // to the six written.
            if (k < p.verts.size())
                nei = p.neighbours.empty() ? FindNeighbour(tile, i, k) : p.neighbours[k];
            out.U16(nei);
        }
        out.U32(p.flags);
        out.U8((uint8_t)p.verts.size());
        out.U8(p.area);
        out.U8(0);
        out.U8(0);
    }
    // Running totals give each polygon the start of its own run in the shared detail sections.
    // After a plain square, the next polygon starts at vertex 0 and triangle 2.
    uint32_t vertBase = 0, triBase = 0;
    for (const Polygon& p : tile.polys)
    {
        const size_t tris = p.detailTris.empty() ? (p.verts.size() >= 3 ? p.verts.size() - 2 : 0) : p.detailTris.size();
        out.U32(vertBase);
        out.U32(triBase);
        out.U16((uint16_t)p.detailVerts.size());
        out.U16((uint16_t)tris);
        vertBase += (uint32_t)p.detailVerts.size();
        triBase += (uint32_t)tris;
    }
    for (const Polygon& p : tile.polys)
        for (const Point& v : p.detailVerts)
        {
            out.F32(v.x);
            out.F32(v.y);
            out.F32(v.z);
        }
    for (const Polygon& p : tile.polys)
    {
        if (p.detailTris.empty())
        {
            // Fans out from vertex 0 and keeps the polygon's winding: a square becomes 0, 1, 2 and
            // 0, 2, 3.
            for (size_t k = 2; k < p.verts.size(); ++k)
            {
                out.U16(0);
                out.U16((uint16_t)(k - 1));
                out.U16((uint16_t)k);
                out.U16(0);
            }
            continue;
        }
        for (const DetailTriangle& t : p.detailTris)
        {
            out.U16(t.a);
            out.U16(t.b);
            out.U16(t.c);
            out.U16(t.flags);
        }
    }
    for (const Node& n : nodes)
    {
        for (int a = 0; a < 3; ++a)
            out.U16(n.bmin[a]);
        for (int a = 0; a < 3; ++a)
            out.U16(n.bmax[a]);
        out.I32(n.i);
    }
    return out.data;
}

namespace
{
// Reuses a vertex only on exactly equal coordinates. FindNeighbour relies on this sharing to join
// rectangles that touch along a whole edge.
uint16_t VertexAt(Tile& tile, float x, float y, float z)
{
    for (size_t i = 0; i < tile.verts.size(); ++i)
        if (tile.verts[i].x == x && tile.verts[i].y == y && tile.verts[i].z == z)
            return (uint16_t)i;
    tile.verts.push_back(Point{x, y, z});
    return (uint16_t)(tile.verts.size() - 1);
}
} // namespace

// Expects x0 < x1 and z0 < z1; swapping one pair would reverse the winding. Neighbours stay empty,
// so Write resolves them against polygons added later as well.
int AddRectangle(Tile& tile, float x0, float z0, float x1, float z1, float y, uint32_t flags, uint8_t area)
{
    Polygon p;
    // The tiles' winding: from the low corner up z first, seen from above with x right and z up.
    p.verts = {VertexAt(tile, x0, y, z0), VertexAt(tile, x0, y, z1), VertexAt(tile, x1, y, z1),
               VertexAt(tile, x1, y, z0)};
    p.flags = flags;
    p.area = area;
    tile.polys.push_back(p);
    return (int)tile.polys.size() - 1;
}

// Call it after the last vertex is added. x and z are taken over unwidened, so edges on the outer
// rim match the bounds exactly and become border edges.
void FitBounds(Tile& tile)
{
    if (tile.verts.empty())
        return;
    float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
    for (const Point& v : tile.verts)
    {
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a)
        {
            mn[a] = std::min(mn[a], c[a]);
            mx[a] = std::max(mx[a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
    {
        tile.bmin[a] = mn[a] - (a == 1 ? 1.0f : 0.0f);
        tile.bmax[a] = mx[a] + (a == 1 ? 1.0f : 0.0f);
    }
}

namespace
{
// Reads the tile's x and y, so they must be set first; the tile's y counts cells along world z.
// Cell 1 at size 10 spans 10 to 20, and its lower bound equals the upper bound of cell 0.
void CellBounds(Tile& tile, float tileSize)
{
    tile.bmin[0] = tile.x * tileSize;
    tile.bmin[1] = -1.0f;
    tile.bmin[2] = tile.y * tileSize;
    tile.bmax[0] = (tile.x + 1) * tileSize;
    tile.bmax[1] = 1.0f;
    tile.bmax[2] = (tile.y + 1) * tileSize;
}
} // namespace

Tile EmptyTile(int x, int y)
{
    Tile tile;
    tile.x = x;
    tile.y = y;
    CellBounds(tile, 10.0f);
    return tile;
}

Tile SquareTile(int x, int y)
{
    Tile tile = EmptyTile(x, y);
    // The corners are the bounds themselves, so the four edges come out as border edges: 0x8004,
    // 0x8002, 0x8000 and 0x8006.
    AddRectangle(tile, tile.bmin[0], tile.bmin[2], tile.bmax[0], tile.bmax[2]);
    return tile;
}

Tile GridTile(int x, int y, int cols, int rows, float cell)
{
    Tile tile;
    tile.x = x;
    tile.y = y;
    const float size = cols * cell;
    CellBounds(tile, size);
    // CellBounds made the cell square; the depth follows the row count instead, which matters when
    // rows and cols differ.
    tile.bmax[2] = tile.bmin[2] + rows * cell;
    // A coarser scale than the default: quantized bounds reach their limit of 65535 at 6553.5
    // units from the corner instead of 655.35.
    tile.quantScale = 10.0f;
    // Vertices laid out first so that the rectangles share them without a search.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            tile.verts.push_back(Point{tile.bmin[0] + c * cell, 0.0f, tile.bmin[2] + r * cell});
    // Vertices lie row by row with cols + 1 to a row: with 3 columns, corner (1, 2) is 2 * 4 + 1 =
    // 9. Indices are 16 bits wide, which limits the grid's size.
    auto v = [cols](int c, int r) { return (uint16_t)(r * (cols + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            Polygon p;
            p.verts = {v(c, r), v(c, r + 1), v(c + 1, r + 1), v(c + 1, r)};
            // Neighbours in edge order: -x, +z, +x, -z.
            p.neighbours = {
                c > 0 ? (uint16_t)(r * cols + c - 1 + 1) : (uint16_t)(0x8000 | 4),
                r + 1 < rows ? (uint16_t)((r + 1) * cols + c + 1) : (uint16_t)(0x8000 | 2),
                c + 1 < cols ? (uint16_t)(r * cols + c + 1 + 1) : (uint16_t)(0x8000 | 0),
                r > 0 ? (uint16_t)((r - 1) * cols + c + 1) : (uint16_t)(0x8000 | 6),
            };
            // Filling in the neighbours spares Write its search over polygon pairs and any exact
            // comparison with the bounds. With 3 columns, cell (1, 1) stores 4 on its -x side,
            // meaning polygon 3. The stored number must stay below 0x8000 to remain distinct from
            // border values.
            tile.polys.push_back(p);
        }
    return tile;
}

Tile LCorridorTile()
{
    Tile tile;
    CellBounds(tile, 20.0f);
    // The corner square shares a full edge with the leg and another with the arm, so Write links
    // all three in a row. The corridor ends inside the cell, so the arm's far end is a wall, while
    // edges at x 0 or z 0 are border edges.
    AddRectangle(tile, 0, 0, 2, 10);
    AddRectangle(tile, 0, 10, 2, 12);
    AddRectangle(tile, 2, 10, 10, 12);
    return tile;
}

Tile TwoIslandsTile()
{
    Tile tile = EmptyTile(0, 0);
    // The gap from x 4 to 6 leaves no shared vertices, so the facing edges become walls. The outer
    // edges at x 0, x 10 and z 0 still lie on the tile border.
    AddRectangle(tile, 0, 0, 4, 4);
    AddRectangle(tile, 6, 0, 10, 4);
    return tile;
}
} // namespace NavMeshTileWriter
