#include "Runtime/Navigation/TileCarving.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshTileData.h"

namespace
{
struct CarvePoly
{
    std::vector<unsigned short> verts;
    int source;  // index of the stored polygon it comes from
    bool carved;
};

struct TileView
{
    const dtTileHeader* header;
    const float* verts;
    const dtPoly* polys;
    const dtDetailMesh* details;
    const float* detailVerts;
    const unsigned char* detailTris;
};

// Checks every index the carving follows, so forged bytes are refused rather than read out of range.
bool ReadTile(TileView& view, const unsigned char* data, int size)
{
    if (data == nullptr || size < static_cast<int>(sizeof(dtTileHeader)))
        return false;
    const dtTileHeader* h = reinterpret_cast<const dtTileHeader*>(data);
    if (h->magic != DT_NAVMESH_MAGIC || h->version != DT_NAVMESH_VERSION)
        return false;
    const dtTileLayout layout = dtComputeTileLayout(*h);
    if (!layout.valid || layout.total > static_cast<size_t>(size) || h->detailMeshCount < h->polyCount)
        return false;
    view.header = h;
    view.verts = reinterpret_cast<const float*>(data + layout.verts);
    view.polys = reinterpret_cast<const dtPoly*>(data + layout.polys);
    view.details = reinterpret_cast<const dtDetailMesh*>(data + layout.detailMeshes);
    view.detailVerts = reinterpret_cast<const float*>(data + layout.detailVerts);
    view.detailTris = data + layout.detailTris;
    for (int i = 0; i < h->polyCount; ++i)
    {
        const dtPoly& p = view.polys[i];
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.area >= DT_MAX_AREAS)
            return false;
        for (int k = 0; k < p.vertCount; ++k)
            if (p.verts[k] >= h->vertCount)
                return false;
        const dtDetailMesh& d = view.details[i];
        if (static_cast<uint64_t>(d.vertBase) + d.vertCount > static_cast<uint64_t>(h->detailVertCount) ||
            static_cast<uint64_t>(d.triBase) + d.triCount > static_cast<uint64_t>(h->detailTriCount))
            return false;
    }
    return true;
}

class Welder
{
public:
    explicit Welder(float epsilon) : m_Epsilon(epsilon) {}
    std::vector<Vector3f> vertices;

    int Push(const Vector3f& p)
    {
        vertices.push_back(p);
        return static_cast<int>(vertices.size()) - 1;
    }
    // A point strictly within epsilon of a vertex reuses it.
    int AddUnique(const Vector3f& p)
    {
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const Vector3f d = vertices[i] - p;
            if (std::fabs(d.x) < m_Epsilon && std::fabs(d.y) < m_Epsilon && std::fabs(d.z) < m_Epsilon)
                return static_cast<int>(i);
        }
        return Push(p);
    }

private:
    float m_Epsilon;
};

float Area2D(const std::vector<Vector3f>& poly)
{
    float a = 0;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vector3f& p = poly[i];
        const Vector3f& q = poly[(i + 1) % poly.size()];
        a += q.x * p.z - p.x * q.z;
    }
    return a * 0.5f;
}

Plane Flipped(const Plane& p)
{
    return Plane(-p.normal, -p.distance);
}

// The convex pieces of points outside the side planes: piece k lies inside planes 0..k-1 and outside k.
// False when the polygon does not reach inside the hull at all.
bool Subtract(std::vector<std::vector<Vector3f>>& pieces, const std::vector<Vector3f>& points,
              const std::vector<Plane>& sides, float minArea)
{
    pieces.clear();
    std::vector<Vector3f> remaining = points, outside, inside;
    for (const Plane& plane : sides)
    {
        const int r = ClipPolygonToPlane(inside, remaining, plane);
        if (r == -1)
            continue;
        if (r == 1)
            return false;  // wholly outside this side: untouched
        ClipPolygonToPlane(outside, remaining, Flipped(plane));
        if (std::fabs(Area2D(outside)) > minArea)
            pieces.push_back(outside);
        remaining.swap(inside);
    }
    // What is left lies inside the hull; a sliver of no area leaves the polygon as it was.
    return std::fabs(Area2D(remaining)) > minArea;
}

float RingArea(const std::vector<Vector3f>& vertices, const std::vector<unsigned short>& ring)
{
    std::vector<Vector3f> points;
    for (unsigned short v : ring)
        points.push_back(vertices[v]);
    return Area2D(points);
}

// A convex ring of more corners than a polygon holds becomes a fan of polygons of up to 6 from its first
// corner; pieces of no area (corners on one line) are dropped.
void AppendFanned(std::vector<CarvePoly>& out, const std::vector<unsigned short>& ring, int source,
                  const std::vector<Vector3f>& vertices, float minArea)
{
    for (size_t first = 1; first + 1 < ring.size(); first += DT_VERTS_PER_POLYGON - 2)
    {
        CarvePoly poly;
        poly.source = source;
        poly.carved = true;
        poly.verts.push_back(ring[0]);
        for (size_t k = first; k < ring.size() && k < first + DT_VERTS_PER_POLYGON - 1; ++k)
            if (poly.verts.back() != ring[k])
                poly.verts.push_back(ring[k]);
        if (poly.verts.size() >= 3 && poly.verts.front() != poly.verts.back() &&
            std::fabs(RingArea(vertices, poly.verts)) > minArea)
            out.push_back(poly);
    }
}

// Pieces meet others part way along their edges; a new vertex lying inside an edge is put into it so
// that neighbours share whole edges and link.
void InsertEdgeVertices(std::vector<CarvePoly>& polys, const std::vector<Vector3f>& vertices, size_t firstNew,
                        float epsilon, float minArea)
{
    if (vertices.size() <= firstNew)
        return;
    std::vector<CarvePoly> fixed;
    fixed.reserve(polys.size());
    std::vector<unsigned short> ring;
    std::vector<std::pair<float, unsigned short>> onEdge;
    for (const CarvePoly& poly : polys)
    {
        ring.clear();
        const size_t n = poly.verts.size();
        for (size_t k = 0; k < n; ++k)
        {
            const unsigned short a = poly.verts[k], b = poly.verts[(k + 1) % n];
            ring.push_back(a);
            const Vector3f& pa = vertices[a];
            const float dx = vertices[b].x - pa.x, dz = vertices[b].z - pa.z;
            const float len2 = dx * dx + dz * dz;
            if (len2 <= epsilon * epsilon)
                continue;
            const float len = std::sqrt(len2);
            onEdge.clear();
            for (size_t v = firstNew; v < vertices.size(); ++v)
            {
                if (v == a || v == b)
                    continue;
                const float px = vertices[v].x - pa.x, pz = vertices[v].z - pa.z;
                const float along = (px * dx + pz * dz) / len;
                const float across = std::fabs(px * dz - pz * dx) / len;
                if (across < epsilon && along > epsilon && along < len - epsilon)
                    onEdge.push_back(std::make_pair(along, static_cast<unsigned short>(v)));
            }
            std::sort(onEdge.begin(), onEdge.end());
            for (const auto& e : onEdge)
                ring.push_back(e.second);
        }
        if (ring.size() == n)
            fixed.push_back(poly);
        else
            AppendFanned(fixed, ring, poly.source, vertices, minArea);
    }
    polys.swap(fixed);
}

unsigned short BorderSide(const Vector3f& a, const Vector3f& b, const dtTileHeader& h)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    auto near = [](float p, float q, float edge) { return std::fmax(std::fabs(p - edge), std::fabs(q - edge)) < 0.01f; };
    if (dz < 0 && near(a.x, b.x, h.bmax[0]))
        return DT_EXT_LINK | 0;
    if (dx > 0 && near(a.z, b.z, h.bmax[2]))
        return DT_EXT_LINK | 2;
    if (dz > 0 && near(a.x, b.x, h.bmin[0]))
        return DT_EXT_LINK | 4;
    if (dx < 0 && near(a.z, b.z, h.bmin[2]))
        return DT_EXT_LINK | 6;
    return 0;
}
} // namespace

int CarveNavMeshTile(unsigned char** outData, int* outDataSize, const unsigned char* tile, int tileDataSize,
                     unsigned count, const NavMeshCarveData* obstacles, float walkableHeight, float walkableRadius,
                     float tileSize)
{
    *outData = nullptr;
    *outDataSize = 0;
    if (count == 0)
        return kCarveTileUnchanged;
    TileView src;
    if (!ReadTile(src, tile, tileDataSize))
        return kCarveTileInvalid;
    const dtTileHeader& h = *src.header;
    const Vector3f c((h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f,
                     (h.bmin[2] + h.bmax[2]) * 0.5f);
    const float epsilon = tileSize / 16384.0f;
    const float minArea = epsilon * epsilon;

    Welder welder(epsilon);
    for (int i = 0; i < h.vertCount; ++i)
        welder.Push(Vector3f(src.verts[i * 3], src.verts[i * 3 + 1], src.verts[i * 3 + 2]) - c);
    std::vector<CarvePoly> polys(static_cast<size_t>(h.polyCount));
    for (int i = 0; i < h.polyCount; ++i)
    {
        polys[i].verts.assign(src.polys[i].verts, src.polys[i].verts + src.polys[i].vertCount);
        polys[i].source = i;
        polys[i].carved = false;
    }

    bool anyCut = false;
    std::vector<Plane> planes, sides;
    std::vector<Vector3f> points, clipped, scratch;
    std::vector<std::vector<Vector3f>> pieces;
    for (unsigned o = 0; o < count; ++o)
    {
        const NavMeshCarveData& carve = obstacles[o];
        const bool built = carve.shape == 0   ? BuildCapsuleCarveHull(planes, carve, c, walkableHeight, walkableRadius)
                           : carve.shape == 1 ? BuildBoxCarveHull(planes, carve, c, walkableHeight, walkableRadius)
                                              : false;
        if (!built)
            continue;
        sides.clear();
        for (const Plane& plane : planes)
            if (plane.normal.y == 0)
                sides.push_back(plane);
        std::vector<CarvePoly> next;
        next.reserve(polys.size());
        for (const CarvePoly& poly : polys)
        {
            points.clear();
            for (unsigned short v : poly.verts)
                points.push_back(welder.vertices[v]);
            // Only a surface within the hull's heights is cut; the footprint is then cut by its sides.
            clipped = points;
            ClipPolygonToHull(clipped, planes, scratch);
            if (clipped.size() < 3 || std::fabs(Area2D(clipped)) <= minArea || !Subtract(pieces, points, sides, minArea))
            {
                next.push_back(poly);
                continue;
            }
            anyCut = true;
            std::vector<unsigned short> ring;
            for (const std::vector<Vector3f>& piece : pieces)
            {
                ring.clear();
                for (const Vector3f& p : piece)
                {
                    const int v = welder.AddUnique(p);
                    if (v > 0xFFFE)
                        return kCarveTileUnchanged;
                    if (ring.empty() || ring.back() != v)
                        ring.push_back(static_cast<unsigned short>(v));
                }
                while (ring.size() > 1 && ring.front() == ring.back())
                    ring.pop_back();
                AppendFanned(next, ring, poly.source, welder.vertices, minArea);
            }
        }
        polys.swap(next);
    }
    if (!anyCut)
        return kCarveTileUnchanged;
    InsertEdgeVertices(polys, welder.vertices, static_cast<size_t>(h.vertCount), epsilon, minArea);
    if (polys.empty())
        return kCarveTileCarved;
    // Neighbour and vertex fields are 15 and 16 bits wide: a bigger result keeps the stored tile.
    if (polys.size() > 0x7FFF || welder.vertices.size() > 0xFFFF)
    {
        DebugStringToFile("A carved navigation tile is too large for the tile format; the stored tile is kept", 0,
                          __FILE__, __LINE__, kLogModeError, 0);
        return kCarveTileUnchanged;
    }

    // Sizes: uncut polygons keep their detail; cut ones get a fan over their own corners.
    dtTileHeader header = h;
    header.polyCount = static_cast<int32_t>(polys.size());
    header.vertCount = static_cast<int32_t>(welder.vertices.size());
    header.detailMeshCount = header.polyCount;
    header.detailVertCount = 0;
    header.detailTriCount = 0;
    header.bvNodeCount = 0;
    for (const CarvePoly& poly : polys)
    {
        if (poly.carved)
        {
            header.detailTriCount += static_cast<int32_t>(poly.verts.size()) - 2;
        }
        else
        {
            header.detailVertCount += src.details[poly.source].vertCount;
            header.detailTriCount += src.details[poly.source].triCount;
        }
    }
    const dtTileLayout layout = dtComputeTileLayout(header);
    if (!layout.valid || layout.total > 0x7FFFFFFF)
        return kCarveTileUnchanged;
    unsigned char* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(layout.total)));
    if (data == nullptr)
    {
        // The tile stays out until the next pass; say so, or it would read as carved away.
        DebugStringToFile("Out of memory: a carved navigation tile could not be allocated and is left out", 0,
                          __FILE__, __LINE__, kLogModeError, 0);
        return kCarveTileCarved;
    }
    std::memset(data, 0, layout.total);
    std::memcpy(data, &header, sizeof(header));

    float* verts = reinterpret_cast<float*>(data + layout.verts);
    for (size_t i = 0; i < welder.vertices.size(); ++i)
    {
        const Vector3f p = welder.vertices[i] + c;
        verts[i * 3] = p.x;
        verts[i * 3 + 1] = p.y;
        verts[i * 3 + 2] = p.z;
    }

    dtPoly* outPolys = reinterpret_cast<dtPoly*>(data + layout.polys);
    // Two polygons sharing an edge (the same two vertices, opposite ways) name each other, 1-based.
    for (size_t i = 0; i < polys.size(); ++i)
    {
        dtPoly& p = outPolys[i];
        const dtPoly& from = src.polys[polys[i].source];
        const size_t n = polys[i].verts.size();
        p.vertCount = static_cast<unsigned char>(n);
        p.area = from.area;
        p.flags = 1u << from.area;
        for (size_t k = 0; k < n; ++k)
            p.verts[k] = polys[i].verts[k];
    }
    for (size_t i = 0; i < polys.size(); ++i)
    {
        dtPoly& p = outPolys[i];
        for (int k = 0; k < p.vertCount; ++k)
        {
            const unsigned short a = p.verts[k], b = p.verts[(k + 1) % p.vertCount];
            for (size_t j = 0; j < polys.size() && p.neis[k] == 0; ++j)
            {
                if (j == i)
                    continue;
                const dtPoly& q = outPolys[j];
                for (int m = 0; m < q.vertCount; ++m)
                    if (q.verts[m] == b && q.verts[(m + 1) % q.vertCount] == a)
                    {
                        p.neis[k] = static_cast<unsigned short>(j + 1);
                        break;
                    }
            }
            if (p.neis[k] == 0)
                p.neis[k] = BorderSide(welder.vertices[a] + c, welder.vertices[b] + c, h);
        }
    }

    dtDetailMesh* details = reinterpret_cast<dtDetailMesh*>(data + layout.detailMeshes);
    float* detailVerts = reinterpret_cast<float*>(data + layout.detailVerts);
    unsigned char* detailTris = data + layout.detailTris;
    uint32_t vertBase = 0, triBase = 0;
    for (size_t i = 0; i < polys.size(); ++i)
    {
        dtDetailMesh& d = details[i];
        d.triBase = triBase;
        if (!polys[i].carved)
        {
            const dtDetailMesh& s = src.details[polys[i].source];
            d.vertBase = vertBase;
            d.vertCount = s.vertCount;
            d.triCount = s.triCount;
            std::memcpy(detailVerts + vertBase * 3, src.detailVerts + s.vertBase * 3, s.vertCount * 12u);
            std::memcpy(detailTris + triBase * 8, src.detailTris + s.triBase * 8, s.triCount * 8u);
            vertBase += s.vertCount;
            triBase += s.triCount;
            continue;
        }
        const int n = static_cast<int>(polys[i].verts.size());
        d.vertBase = 0;
        d.vertCount = 0;
        d.triCount = static_cast<unsigned short>(n - 2);
        for (int j = 2; j < n; ++j)
        {
            // Edge flags: the fan's outer edges lie on the polygon's outline.
            const uint16_t t[4] = {0, static_cast<uint16_t>(j - 1), static_cast<uint16_t>(j),
                                   static_cast<uint16_t>(4 | (j == 2 ? 1 : 0) | (j == n - 1 ? 0x10 : 0))};
            std::memcpy(detailTris + triBase * 8, t, sizeof(t));
            ++triBase;
        }
    }
    *outData = data;
    *outDataSize = static_cast<int>(layout.total);
    return kCarveTileCarved;
}
