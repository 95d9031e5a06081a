/*
 * Cuts obstacles out of one navigation tile and writes the remainder as a new tile in the same
 * binary layout. CarveNavMeshTile drives the rest: ReadTile checks the stored bytes, CopyDetail
 * unpacks their detail surface, BuildDetailHulls turns each obstacle into vertical-sided
 * footprints, and DynamicMesh clips the polygons by them. Cut corners then get their heights from
 * the detail surface, and ClipDetailMeshes gives the cut polygons new detail triangles. All of
 * this works relative to the tile's centre: the centre is subtracted as data is read and added
 * back as it is written. The final passes count the output first and fill it second, so both must
 * sort polygons into the same three kinds: uncarved, clipped or fanned.
 */
#include "Runtime/Navigation/TileCarving.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/DynamicMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileData.h"
#include "Runtime/Navigation/ObstacleShapes.h"

namespace
{
// Typed pointers into the caller's tile bytes; nothing is copied or owned, so a view must not
// outlive those bytes.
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
    // The size must cover a whole header before any of its fields may be read.
    if (data == nullptr || size < static_cast<int>(sizeof(dtTileHeader)))
        return false;
    const dtTileHeader* h = reinterpret_cast<const dtTileHeader*>(data);
    if (h->magic != DT_NAVMESH_MAGIC || h->version != DT_NAVMESH_VERSION)
        return false;
    // The counts in the header decide where each section lies, so the total they imply must fit in
    // the bytes given. Polygon i uses detail mesh i, hence at least one detail mesh per polygon.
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
        // The area later serves as a shift count for the output polygon's flags, so its range
        // matters as much as the corner count's.
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.area >= DT_MAX_AREAS)
            return false;
        for (int k = 0; k < p.vertCount; ++k)
            if (p.verts[k] >= h->vertCount)
                return false;
        const dtDetailMesh& d = view.details[i];
        // The sums are made in 64 bits, so that a huge base plus a count cannot wrap round to a
        // small number and pass.
        if (static_cast<uint64_t>(d.vertBase) + d.vertCount > static_cast<uint64_t>(h->detailVertCount) ||
            static_cast<uint64_t>(d.triBase) + d.triCount > static_cast<uint64_t>(h->detailTriCount))
            return false;
        // Triangle corners name the polygon's vertices, then its detail vertices.
        for (unsigned t = 0; t < d.triCount; ++t)
        {
            // A triangle record is 8 bytes: three 16-bit corners and 16 bits of edge flags. It is
            // copied out because detailTris is a plain byte pointer.
            uint16_t tri[4];
            std::memcpy(tri, view.detailTris + (static_cast<size_t>(d.triBase) + t) * 8, sizeof(tri));
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount)
                    return false;
        }
    }
    return true;
}

// The tile's detail surface in centre-relative coordinates, with a tree over the triangles of every
// polygon that has more than a few.
struct DetailMeshPoly
{
    // Ranges into the arrays of DetailMesh. The vertex range holds the polygon's own corners first
    // and its detail vertices after them, which is the numbering the triangles use. A nodeCount of
    // 0 means there is no tree and queries go through every triangle.
    int vertBase, vertCount, triBase, triCount, nodeBase, nodeCount;
};

// A node of a tree stored depth first: an inner node is followed directly by its first half, then
// its second.
struct DetailMeshBVNode
{
    float bmin[3], bmax[3];
    int i;  // >= 0 a leaf (the triangle within its polygon); < 0 an inner node skipping -i nodes
};

// The polygons share these flat arrays, each through its own ranges. A corner shared by two
// polygons is stored once for each of them.
struct DetailMesh
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> tris;  // a, b, c, flags
    std::vector<DetailMeshPoly> polys;
    std::vector<DetailMeshBVNode> nodes;

    // Here tri counts from the start of the whole mesh, while the tree and its queries number
    // triangles within a polygon, so callers add triBase first.
    const Vector3f& Corner(const DetailMeshPoly& p, int tri, int k) const
    {
        return vertices[static_cast<size_t>(p.vertBase) + tris[static_cast<size_t>(tri) * 4 + k]];
    }
};

// Appends the subtree for items[begin, end) to nodes, reordering those items in place. The range
// must hold at least one item, since an empty one would split into empty halves without end.
void BuildDetailBVTree(std::vector<DetailMeshBVNode>& nodes, std::vector<DetailMeshBVNode>& items, int begin, int end)
{
    // An index rather than a reference, because the recursive calls append to nodes and may move
    // its storage.
    const size_t at = nodes.size();
    if (end - begin == 1)
    {
        nodes.push_back(items[static_cast<size_t>(begin)]);
        return;
    }
    DetailMeshBVNode node;
    for (int k = 0; k < 3; ++k)
    {
        node.bmin[k] = std::numeric_limits<float>::max();
        node.bmax[k] = -std::numeric_limits<float>::max();
    }
    for (int i = begin; i < end; ++i)
        for (int k = 0; k < 3; ++k)
        {
            node.bmin[k] = std::min(node.bmin[k], items[static_cast<size_t>(i)].bmin[k]);
            node.bmax[k] = std::max(node.bmax[k], items[static_cast<size_t>(i)].bmax[k]);
        }
    // The skip count is not known until both halves have been appended; the last line of the
    // function fills it in.
    node.i = 0;
    nodes.push_back(node);
    const float ex = node.bmax[0] - node.bmin[0], ey = node.bmax[1] - node.bmin[1], ez = node.bmax[2] - node.bmin[2];
    // The longest side is split. On a tie y goes before z and x before both, so a cube is split
    // along x.
    const int axis = (ez > ex && ez > ey) ? 2 : (ey > ex ? 1 : 0);
    // The sum of minimum and maximum is twice the centre, which orders the items just as the
    // centre would.
    std::sort(items.begin() + begin, items.begin() + end, [axis](const DetailMeshBVNode& a, const DetailMeshBVNode& b) {
        return a.bmin[axis] + a.bmax[axis] < b.bmin[axis] + b.bmax[axis];
    });
    // Splitting by count keeps the depth logarithmic even when many centres coincide: 7 items
    // become 3 and 4.
    const int mid = begin + (end - begin) / 2;
    BuildDetailBVTree(nodes, items, begin, mid);
    BuildDetailBVTree(nodes, items, mid, end);
    // One less than the subtree's node count, negated: two leaves and their parent make 3 nodes,
    // so i is -2. An inner node has at least two nodes below it, so its value is always negative
    // and cannot be taken for a leaf's.
    nodes[at].i = 1 - static_cast<int>(nodes.size() - at);
}

// Hands the polygon's triangles whose tree boxes meet the query's x/z range to fn, 32 at a time, as
// triangle numbers within the polygon.
template <typename Fn>
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& bmin, const Vector3f& bmax,
                       Fn&& fn)
{
    // Triangles are gathered here and handed on in groups: 70 of them reach fn as 32, 32 and 6.
    int batch[32];
    int waiting = 0;
    auto collect = [&](int tri) {
        batch[waiting++] = tri;
        if (waiting == 32)
        {
            fn(batch, waiting);
            waiting = 0;
        }
    };
    // Without a tree no box is tested and every triangle is handed over, so fn must cope with
    // triangles that lie outside the range.
    if (poly.nodeCount == 0)
    {
        for (int t = 0; t < poly.triCount; ++t)
            collect(t);
    }
    else
    {
        for (int k = 0; k < poly.nodeCount;)
        {
            const DetailMeshBVNode& node = mesh.nodes[static_cast<size_t>(poly.nodeBase + k)];
            // Height is left out of the test, so triangles far above or below the query are
            // reported too.
            const bool overlap = node.bmin[0] <= bmax.x && node.bmax[0] >= bmin.x && node.bmin[2] <= bmax.z &&
                                 node.bmax[2] >= bmin.z;
            const bool leaf = node.i >= 0;
            if (leaf && overlap)
                collect(node.i);
            // A skip of -i lands on the last leaf of the subtree rather than past it. That leaf's
            // box lies inside the one just rejected, so it is rejected as well and steps on by
            // one.
            k += (overlap || leaf) ? 1 : -node.i;
        }
    }
    // Hands over the incomplete last group; the test keeps fn from being called with a count of 0.
    if (waiting > 0)
        fn(batch, waiting);
}

// Fills an empty mesh from a tile that ReadTile has accepted. Coordinates relative to the centre c
// stay small, which leaves floats more precision for the clipping than positions far from the
// world's origin would.
void CopyDetail(DetailMesh& mesh, const TileView& src, const Vector3f& c)
{
    const dtTileHeader& h = *src.header;
    mesh.polys.resize(static_cast<size_t>(h.polyCount));
    mesh.vertices.reserve(static_cast<size_t>(h.polyCount) * DT_VERTS_PER_POLYGON + static_cast<size_t>(h.detailVertCount));
    mesh.tris.reserve(static_cast<size_t>(h.detailTriCount) * 4);
    std::vector<DetailMeshBVNode> items;
    for (int i = 0; i < h.polyCount; ++i)
    {
        const dtPoly& p = src.polys[i];
        const dtDetailMesh& d = src.details[i];
        DetailMeshPoly& dp = mesh.polys[static_cast<size_t>(i)];
        // The bases are taken before anything of this polygon is appended, so they point at its
        // first vertex and first triangle.
        dp.vertBase = static_cast<int>(mesh.vertices.size());
        dp.vertCount = p.vertCount + d.vertCount;
        dp.triBase = static_cast<int>(mesh.tris.size() / 4);
        dp.triCount = d.triCount;
        dp.nodeBase = 0;
        dp.nodeCount = 0;
        for (int k = 0; k < p.vertCount; ++k)
        {
            const float* v = src.verts + p.verts[k] * 3;
            mesh.vertices.push_back(Vector3f(v[0], v[1], v[2]) - c);
        }
        for (unsigned k = 0; k < d.vertCount; ++k)
        {
            const float* v = src.detailVerts + (static_cast<size_t>(d.vertBase) + k) * 3;
            mesh.vertices.push_back(Vector3f(v[0], v[1], v[2]) - c);
        }
        for (unsigned t = 0; t < d.triCount; ++t)
        {
            uint16_t tri[4];
            std::memcpy(tri, src.detailTris + (static_cast<size_t>(d.triBase) + t) * 8, sizeof(tri));
            mesh.tris.insert(mesh.tris.end(), tri, tri + 4);
        }
        // For up to 6 triangles a plain walk does, and nodeCount stays 0 to tell the query so.
        if (d.triCount <= 6)
            continue;
        items.clear();
        for (int t = 0; t < dp.triCount; ++t)
        {
            DetailMeshBVNode item;
            // The number within the polygon, which is what a leaf passes to the query's callback.
            item.i = t;
            for (int k = 0; k < 3; ++k)
            {
                item.bmin[k] = std::numeric_limits<float>::max();
                item.bmax[k] = -std::numeric_limits<float>::max();
            }
            for (int corner = 0; corner < 3; ++corner)
            {
                const Vector3f& v = mesh.Corner(dp, dp.triBase + t, corner);
                for (int k = 0; k < 3; ++k)
                {
                    item.bmin[k] = std::min(item.bmin[k], v.GetPtr()[k]);
                    item.bmax[k] = std::max(item.bmax[k], v.GetPtr()[k]);
                }
            }
            items.push_back(item);
        }
        // All trees share one node array. Skip counts are relative, so a tree works wherever it
        // starts: 7 triangles add 13 nodes from nodeBase on.
        dp.nodeBase = static_cast<int>(mesh.nodes.size());
        BuildDetailBVTree(mesh.nodes, items, 0, static_cast<int>(items.size()));
        dp.nodeCount = static_cast<int>(mesh.nodes.size()) - dp.nodeBase;
    }
}

// Boxes that merely touch count as overlapping. Unlike the tree query, this also compares heights.
bool Overlaps(const Vector3f& amin, const Vector3f& amax, const Vector3f& bmin, const Vector3f& bmax)
{
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}

// One side-plane hull per connected group of polygons the obstacle's box reaches: the footprint of
// the part of the obstacle's hull that meets the group's detail surface.
void BuildDetailHulls(std::vector<DynamicMesh::DetailHull>& hulls, const std::vector<Plane>& planes,
                      const Vector3f& bmin, const Vector3f& bmax, const DetailMesh& mesh, const TileView& src)
{
    const int polyCount = src.header->polyCount;
    // A candidate is a polygon whose detail surface has a box that meets the obstacle's; taken
    // marks those already put in a group, so each candidate joins exactly one.
    std::vector<unsigned char> candidate(static_cast<size_t>(polyCount), 0), taken(static_cast<size_t>(polyCount), 0);
    for (int i = 0; i < polyCount; ++i)
    {
        const DetailMeshPoly& dp = mesh.polys[static_cast<size_t>(i)];
        // Starts as an inside-out box, so that the first vertex sets both ends.
        Vector3f lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max());
        Vector3f hi = -lo;
        for (int k = 0; k < dp.vertCount; ++k)
        {
            const Vector3f& v = mesh.vertices[static_cast<size_t>(dp.vertBase + k)];
            lo = Vector3f(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = Vector3f(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
        // Because height counts here, a floor well above or below the obstacle is dropped before
        // any clipping.
        candidate[static_cast<size_t>(i)] = Overlaps(lo, hi, bmin, bmax) ? 1 : 0;
    }
    std::vector<int> stack;
    std::vector<Vector3f> points, tri, scratch;
    std::vector<Vector2f> flat, hull;
    // Each candidate not yet taken starts a flood fill over shared edges. Surfaces the obstacle
    // reaches separately, such as two storeys, thus get footprints of their own.
    for (int start = 0; start < polyCount; ++start)
    {
        if (!candidate[static_cast<size_t>(start)] || taken[static_cast<size_t>(start)])
            continue;
        DynamicMesh::DetailHull group;
        taken[static_cast<size_t>(start)] = 1;
        stack.assign(1, start);
        while (!stack.empty())
        {
            const int q = stack.back();
            stack.pop_back();
            group.polys.push_back(q);
            const dtPoly& p = src.polys[q];
            for (int e = 0; e < p.vertCount; ++e)
            {
                // Neighbours are stored plus one, so 5 means polygon 4 and 0 means none. Read as
                // signed, a value with its top bit set, as on links to other tiles, turns negative
                // and is passed over too. ReadTile does not look at neighbours, so the upper bound
                // is tested here.
                const int16_t nei = static_cast<int16_t>(p.neis[e]);
                if (nei <= 0 || nei > polyCount)
                    continue;
                const size_t n = static_cast<size_t>(nei - 1);
                if (candidate[n] && !taken[n])
                {
                    // Marked when pushed rather than when popped; otherwise a polygon reached from
                    // two sides would enter the group twice.
                    taken[n] = 1;
                    stack.push_back(nei - 1);
                }
            }
        }
        // The welder collects its vertices in points, so the array must be emptied before each
        // group's welder is made.
        points.clear();
        VertexWelder welder(points, 6, 0.01f);
        // No increment here: k moves on only past polygons that are kept.
        for (size_t k = 0; k < group.polys.size();)
        {
            const DetailMeshPoly& dp = mesh.polys[static_cast<size_t>(group.polys[k])];
            bool touched = false;
            QueryDetailBVTree(mesh, dp, bmin, bmax, [&](const int* tris, int count) {
                for (int t = 0; t < count; ++t)
                {
                    tri.clear();
                    for (int corner = 0; corner < 3; ++corner)
                        tri.push_back(mesh.Corner(dp, dp.triBase + tris[t], corner));
                    // Leaves in tri the part of the triangle inside the obstacle's hull, empty
                    // when they do not meet.
                    ClipPolygonToHull(tri, planes, scratch);
                    for (const Vector3f& p : tri)
                        welder.AddUnique(p);
                    // One triangle with something left is enough to keep the polygon in the group.
                    touched = touched || !tri.empty();
                }
            });
            if (touched)
            {
                ++k;
                continue;
            }
            // The last polygon takes the place of the rejected one and is tested next, as k has
            // not moved. The group's order changes by this.
            group.polys[k] = group.polys.back();
            group.polys.pop_back();
        }
        // The footprint is taken in plan: the y of these 2D points holds the z of the 3D ones.
        flat.clear();
        for (const Vector3f& p : points)
            flat.push_back(Vector2f(p.x, p.z));
        CalculateConvexHull(hull, flat);
        SimplifyHull2D(hull, 0.01f);
        // With fewer than three hull corners there is no area to cut, so the group is left without
        // polygons or planes.
        if (points.empty() || hull.size() < 3)
        {
            group.polys.clear();
        }
        else
        {
            for (size_t k = 0; k < hull.size(); ++k)
            {
                const Vector2f& a = hull[k];
                const Vector2f& b = hull[(k + 1) % hull.size()];
                Plane plane;
                // The edge direction turned a quarter in plan, with no vertical part, so each
                // plane stands upright: an edge from (0, 0) to (1, 0) gives the normal (0, 0, 1).
                plane.SetNormalAndPosition(NormalizeSafe(Vector3f(-(b.y - a.y), 0, b.x - a.x)), Vector3f(a.x, 0, a.y));
                group.planes.push_back(plane);
            }
        }
        hulls.push_back(group);
    }
}

// The height of the detail surface under v: the triangle v lies over, else the nearest edge.
float PickDetailPolyHeight(const DetailMesh& mesh, int poly, const Vector3f& v)
{
    const DetailMeshPoly& dp = mesh.polys[static_cast<size_t>(poly)];
    // When the query finds no triangle, v keeps the height it came with.
    float height = v.y, best = std::numeric_limits<float>::max();
    // In a polygon with a tree, only triangles whose boxes come within 0.1 of v in plan are looked
    // at; without a tree all of them are.
    QueryDetailBVTree(mesh, dp, v - Vector3f(0.1f, 0, 0.1f), v + Vector3f(0.1f, 0, 0.1f),
                      [&](const int* tris, int count) {
                          for (int t = 0; t < count; ++t)
                          {
                              const Vector3f* corner[3];
                              for (int k = 0; k < 3; ++k)
                                  corner[k] = &mesh.Corner(dp, dp.triBase + tris[t], k);
                              float h;
                              // Tested for every triangle, even after a hit, so where several
                              // contain v the last one gives the height.
                              if (dtClosestHeightPointTriangle(v.GetPtr(), corner[0]->GetPtr(), corner[1]->GetPtr(),
                                                               corner[2]->GetPtr(), h))
                              {
                                  height = h;
                                  best = 0;
                              }
                              // Once v lies over a triangle or exactly on an edge, no edge can be
                              // nearer.
                              if (!(best > 0))
                                  continue;
                              for (int k = 0; k < 3; ++k)
                              {
                                  const Vector3f& s = *corner[k];
                                  const Vector3f& e = *corner[(k + 1) % 3];
                                  float along = 0;
                                  // The distance is squared and measured in plan; along is the
                                  // fraction of the way from s to e. With heights 2 and 4 and a
                                  // fraction of 0.25, the result is 2.5.
                                  const float d = dtDistancePtSegSqr2D(v.GetPtr(), s.GetPtr(), e.GetPtr(), along);
                                  if (d < best)
                                  {
                                      best = d;
                                      height = s.y + (e.y - s.y) * along;
                                  }
                              }
                          }
                      });
    return height;
}

// The replacement detail triangles of one cut polygon. Its poly is an index into the clipped
// mesh's polygons, not the stored tile's, and its triangles number its own vertices from 0.
struct ClippedDetailMesh
{
    int poly;
    std::vector<Vector3f> vertices;  // world positions
    std::vector<uint16_t> tris;      // 3 per triangle
};

// The stored detail triangles of each cut polygon's source clipped to the polygon; a polygon with as
// many corners as its source has vertices gets the fan instead.
void ClipDetailMeshes(std::vector<ClippedDetailMesh>& out, const DynamicMesh& dyn, const DetailMesh& mesh,
                      const Vector3f& c, float epsilon)
{
    std::vector<Vector3f> welded;
    VertexWelder welder(welded, 6, epsilon);
    std::vector<Plane> planes;
    std::vector<Vector3f> tri, scratch;
    const std::vector<DynamicMesh::Poly>& polys = dyn.GetPolys();
    const std::vector<Vector3f>& verts = dyn.GetVertices();
    for (size_t i = 0; i < polys.size(); ++i)
    {
        const DynamicMesh::Poly& poly = polys[i];
        // Uncarved polygons need nothing here, as CarveNavMeshTile copies their stored detail.
        if (!poly.carved)
            continue;
        // The data kept with each polygon is the index of the stored polygon it was cut from.
        const int src = dyn.GetData()[i];
        const DetailMeshPoly& dp = mesh.polys[static_cast<size_t>(src)];
        if (dp.vertCount == poly.vertCount)
            continue;
        planes.clear();
        Vector3f lo = verts[poly.verts[0]], hi = lo;
        for (unsigned k = 0; k < poly.vertCount; ++k)
        {
            const Vector3f& a = verts[poly.verts[k]];
            const Vector3f& b = verts[poly.verts[(k + 1) % poly.vertCount]];
            Plane plane;
            // One upright plane per edge makes the polygon an endless prism, so triangles are
            // trimmed in plan while keeping the heights of the detail surface.
            plane.SetNormalAndPosition(NormalizeSafe(Vector3f(-(b.z - a.z), 0, b.x - a.x)), a);
            planes.push_back(plane);
            lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
            hi = Vector3f(std::max(hi.x, a.x), std::max(hi.y, a.y), std::max(hi.z, a.z));
        }
        // A little slack in plan, so that rounding does not lose triangles that just touch the
        // polygon's edge.
        lo -= Vector3f(2 * epsilon, 0, 2 * epsilon);
        hi += Vector3f(2 * epsilon, 0, 2 * epsilon);
        ClippedDetailMesh clipped;
        clipped.poly = static_cast<int>(i);
        // The array and the welder are emptied together, since vertex numbers start again from 0
        // for each polygon.
        welded.clear();
        welder.Reset();
        QueryDetailBVTree(mesh, dp, lo, hi, [&](const int* tris, int count) {
            for (int t = 0; t < count; ++t)
            {
                tri.clear();
                for (int corner = 0; corner < 3; ++corner)
                    tri.push_back(mesh.Corner(dp, dp.triBase + tris[t], corner));
                ClipPolygonToHull(tri, planes, scratch);
                // The next lines read the first two corners; triangles come only from the third
                // on.
                if (tri.size() < 2)
                    continue;
                // What is left of a triangle is convex and is split as a fan from its first
                // corner: five corners give 0-1-2, 0-2-3 and 0-3-4.
                const int i0 = welder.AddUnique(tri[0]);
                int prev = welder.AddUnique(tri[1]);
                for (size_t j = 2; j < tri.size(); ++j)
                {
                    const int cur = welder.AddUnique(tri[j]);
                    // Welding can give two corners the same number; a triangle with a repeated
                    // corner has no area and is left out.
                    if (i0 != prev && prev != cur && cur != i0)
                    {
                        clipped.tris.push_back(static_cast<uint16_t>(i0));
                        clipped.tris.push_back(static_cast<uint16_t>(prev));
                        clipped.tris.push_back(static_cast<uint16_t>(cur));
                    }
                    prev = cur;
                }
            }
        });
        // Detail counts and indices are 16 bits wide: a mesh past them keeps the fan.
        if (welded.size() + poly.vertCount > 0xFFFF || clipped.tris.size() / 3 > 0xFFFF || clipped.tris.empty())
            continue;
        // Back to world positions, as the tile stores them. Polygons skipped by the test above are
        // absent from out, which is how the caller knows to fan them. That test includes the
        // polygon's own corners because the tile numbers detail vertices after them.
        for (const Vector3f& v : welded)
            clipped.vertices.push_back(v + c);
        out.push_back(std::move(clipped));
    }
}

// The neighbour value for an edge without a neighbouring polygon: the side of the tile it lies on,
// or 0 for a plain wall. Both ends must be within 0.01 of the side, and the edge must run the way
// the tile's outline does there. With a maximum x of 10, an edge at x 10 going from z 5 to z 2
// links on side 0, but the reverse edge does not. Takes world positions, like the header's bounds.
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

// Returns whether the stored tile stays (unchanged), was refused (invalid) or is replaced
// (carved). Only a finished tile sets outData, to a dtAlloc buffer that passes to the caller. A
// carved result with null outData means there is no tile to put in place.
int CarveNavMeshTile(unsigned char** outData, int* outDataSize, const unsigned char* tile, int tileDataSize,
                     unsigned count, const NavMeshCarveData* obstacles, float walkableHeight, float walkableRadius,
                     float tileSize)
{
    *outData = nullptr;
    *outDataSize = 0;
    // Comes before ReadTile, so with no obstacles even malformed bytes report unchanged.
    if (count == 0)
        return kCarveTileUnchanged;
    TileView src;
    if (!ReadTile(src, tile, tileDataSize))
        return kCarveTileInvalid;
    const dtTileHeader& h = *src.header;
    const Vector3f c((h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f,
                     (h.bmin[2] + h.bmax[2]) * 0.5f);
    // The tolerance follows the tile's size: a tile 64 units wide gets 1/256 of a unit.
    const float epsilon = tileSize / 16384.0f;

    DetailMesh detail;
    CopyDetail(detail, src, c);

    std::vector<DynamicMesh::DetailHull> hulls;
    std::vector<Plane> planes;
    const Vector3f grow(1.415f * walkableRadius, 1.415f * walkableHeight, 1.415f * walkableRadius);
    for (unsigned o = 0; o < count; ++o)
    {
        const NavMeshCarveData& carve = obstacles[o];
        // A shape other than 0 or 1 builds no hull, and its obstacle is passed over.
        const bool built = carve.shape == 0   ? BuildCapsuleCarveHull(planes, carve, c, walkableHeight, walkableRadius)
                           : carve.shape == 1 ? BuildBoxCarveHull(planes, carve, c, walkableHeight, walkableRadius)
                                              : false;
        if (!built || planes.empty())
            continue;
        // The box grows downwards by the height term but not upwards: ground below an obstacle can
        // lack headroom, while ground above it is not obstructed. A walkable height of 2 reaches
        // 2.83 below the obstacle.
        const Vector3f bmin = carve.bounds.m_Min - c - grow;
        const Vector3f bmax = carve.bounds.m_Max - c + Vector3f(grow.x, 0, grow.z);
        BuildDetailHulls(hulls, planes, bmin, bmax, detail, src);
    }

    DynamicMesh mesh(epsilon);
    mesh.Reserve(h.vertCount, h.polyCount);
    // Vertices go in first and in their stored order, because the polygons below refer to them by
    // their stored indices.
    for (int i = 0; i < h.vertCount; ++i)
        mesh.AddVertex(Vector3f(src.verts[i * 3], src.verts[i * 3 + 1], src.verts[i * 3 + 2]) - c);
    // The polygon's own index travels along as its data; heights, areas and detail are all looked
    // up by it later.
    for (int i = 0; i < h.polyCount; ++i)
        mesh.AddPolygon(src.polys[i].verts, i, src.polys[i].vertCount);
    if (!mesh.ClipPolys(hulls))
        return kCarveTileUnchanged;
    // Nothing is left to walk on, so the tile is carved away and outData stays null.
    if (mesh.GetPolys().empty())
        return kCarveTileCarved;

    // New vertices take their heights from the detail surface of the polygon they were cut from.
    std::vector<int> heightSource(mesh.GetVertices().size(), -1);
    // Marks every corner of a carved polygon, including those it kept from the stored one. A
    // corner shared by several carved polygons takes the last one's source and so ends with a
    // single height, leaving no step between them.
    for (size_t i = 0; i < mesh.GetPolys().size(); ++i)
    {
        const DynamicMesh::Poly& poly = mesh.GetPolys()[i];
        if (poly.carved)
            for (unsigned k = 0; k < poly.vertCount; ++k)
                heightSource[poly.verts[k]] = mesh.GetData()[i];
    }
    for (size_t v = 0; v < heightSource.size(); ++v)
        if (heightSource[v] != -1)
            mesh.SetVertexHeight(v, PickDetailPolyHeight(detail, heightSource[v], mesh.GetVertices()[v]));

    // Runs once clipping has settled the polygons, as the neighbour values written below come from
    // it.
    mesh.FindNeighbors();
    const std::vector<DynamicMesh::Poly>& polys = mesh.GetPolys();
    const std::vector<Vector3f>& vertices = mesh.GetVertices();
    if (polys.empty())
        return kCarveTileCarved;
    // Neighbour and vertex fields are 15 and 16 bits wide: a bigger result keeps the stored tile.
    if (mesh.Overflowed() || polys.size() > 0x7FFF || vertices.size() > 0xFFFF)
    {
        DebugStringToFile("A carved navigation tile is too large for the tile format; the stored tile is kept", 0,
                          __FILE__, __LINE__, kLogModeError, 0);
        return kCarveTileUnchanged;
    }

    std::vector<ClippedDetailMesh> clipped;
    ClipDetailMeshes(clipped, mesh, detail, c, epsilon);
    // From output polygon to its entry in clipped; -1 on a carved polygon means it gets a fan.
    std::vector<int> clippedOf(polys.size(), -1);
    for (size_t k = 0; k < clipped.size(); ++k)
        clippedOf[static_cast<size_t>(clipped[k].poly)] = static_cast<int>(k);

    // Bounds and other tile-wide fields carry over, while the counts are replaced. The new tile is
    // written without bounding-volume nodes.
    dtTileHeader header = h;
    header.polyCount = static_cast<int32_t>(polys.size());
    header.vertCount = static_cast<int32_t>(vertices.size());
    header.detailMeshCount = header.polyCount;
    header.detailVertCount = 0;
    header.detailTriCount = 0;
    header.bvNodeCount = 0;
    // These three cases must match those of the writing loop at the end one for one: the buffer is
    // sized from these sums, and any difference would run past a section or leave a gap.
    for (size_t i = 0; i < polys.size(); ++i)
    {
        const int source = mesh.GetData()[i];
        if (!polys[i].carved)
        {
            header.detailVertCount += src.details[source].vertCount;
            header.detailTriCount += src.details[source].triCount;
        }
        else if (clippedOf[i] != -1)
        {
            header.detailVertCount += static_cast<int32_t>(clipped[static_cast<size_t>(clippedOf[i])].vertices.size());
            header.detailTriCount += static_cast<int32_t>(clipped[static_cast<size_t>(clippedOf[i])].tris.size() / 3);
        }
        else
        {
            // A fan over n corners has n - 2 triangles and needs no detail vertices: 3 for a
            // pentagon.
            header.detailTriCount += polys[i].vertCount - 2;
        }
    }
    const dtTileLayout layout = dtComputeTileLayout(header);
    // The size is handed out as an int, which bounds the total.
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
    // Clears padding and the vertex and neighbour slots past each polygon's corner count, so equal
    // input gives equal bytes there.
    std::memset(data, 0, layout.total);
    std::memcpy(data, &header, sizeof(header));

    float* verts = reinterpret_cast<float*>(data + layout.verts);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector3f p = vertices[i] + c;
        verts[i * 3] = p.x;
        verts[i * 3 + 1] = p.y;
        verts[i * 3 + 2] = p.z;
    }

    dtPoly* outPolys = reinterpret_cast<dtPoly*>(data + layout.polys);
    for (size_t i = 0; i < polys.size(); ++i)
    {
        dtPoly& p = outPolys[i];
        const dtPoly& from = src.polys[mesh.GetData()[i]];
        p.vertCount = polys[i].vertCount;
        p.area = from.area;
        // One flag bit per area: area 3 gives flags of 8.
        p.flags = 1u << from.area;
        for (int k = 0; k < p.vertCount; ++k)
            p.verts[k] = polys[i].verts[k];
        // A separate loop, because BorderSide needs the edge's next corner and so all of the
        // polygon's corners must be in place.
        for (int k = 0; k < p.vertCount; ++k)
        {
            p.neis[k] = polys[i].neighbours[k];
            // Only edges without a polygon on the other side can lie on the tile's border.
            if (p.neis[k] == 0)
                p.neis[k] = BorderSide(vertices[p.verts[k]] + c, vertices[p.verts[(k + 1) % p.vertCount]] + c, h);
        }
    }

    dtDetailMesh* details = reinterpret_cast<dtDetailMesh*>(data + layout.detailMeshes);
    float* detailVerts = reinterpret_cast<float*>(data + layout.detailVerts);
    unsigned char* detailTris = data + layout.detailTris;
    // Running totals of what has been written, counted in vertices and triangles, not bytes.
    uint32_t vertBase = 0, triBase = 0;
    for (size_t i = 0; i < polys.size(); ++i)
    {
        dtDetailMesh& d = details[i];
        d.triBase = triBase;
        const int n = polys[i].vertCount;
        if (!polys[i].carved)
        {
            const dtDetailMesh& s = src.details[mesh.GetData()[i]];
            d.vertBase = vertBase;
            d.vertCount = s.vertCount;
            d.triCount = s.triCount;
            // Stored detail can be copied as it is: positions are already in world space (12 bytes
            // each), and triangles number their corners within the polygon, so only the bases
            // change.
            std::memcpy(detailVerts + vertBase * 3, src.detailVerts + s.vertBase * 3, s.vertCount * 12u);
            std::memcpy(detailTris + triBase * 8, src.detailTris + s.triBase * 8, s.triCount * 8u);
            vertBase += s.vertCount;
            triBase += s.triCount;
            continue;
        }
        if (clippedOf[i] != -1)
        {
            const ClippedDetailMesh& m = clipped[static_cast<size_t>(clippedOf[i])];
            d.vertBase = vertBase;
            d.vertCount = static_cast<unsigned short>(m.vertices.size());
            d.triCount = static_cast<unsigned short>(m.tris.size() / 3);
            // Which polygon edges each detail vertex lies on, for the triangles' outline flags.
            std::vector<unsigned> onEdge(m.vertices.size(), 0);
            // Bit j is set when the vertex is within 0.01 of edge j in plan (the compared distance
            // is squared). A vertex at the corner between edges 0 and 1 gets the mask 3.
            for (size_t v = 0; v < m.vertices.size(); ++v)
            {
                const Vector3f& p = m.vertices[v];
                detailVerts[(vertBase + v) * 3] = p.x;
                detailVerts[(vertBase + v) * 3 + 1] = p.y;
                detailVerts[(vertBase + v) * 3 + 2] = p.z;
                for (int j = 0; j < n; ++j)
                {
                    const Vector3f a = vertices[polys[i].verts[j]] + c;
                    const Vector3f b = vertices[polys[i].verts[(j + 1) % n]] + c;
                    float along = 0;
                    if (dtDistancePtSegSqr2D(p.GetPtr(), a.GetPtr(), b.GetPtr(), along) < 0.0001f)
                        onEdge[v] |= 1u << j;
                }
            }
            for (size_t t = 0; t < m.tris.size(); t += 3)
            {
                const uint16_t i0 = m.tris[t], i1 = m.tris[t + 1], i2 = m.tris[t + 2];
                // A triangle edge is on the outline when both its ends lie on one polygon edge:
                // masks 3 and 2 share bit 1, so that edge is flagged. The flags sit two bits
                // apart, for the edges 0-1, 1-2 and 2-0.
                const uint16_t flags = static_cast<uint16_t>(((onEdge[i0] & onEdge[i1]) ? 1 : 0) |
                                                             ((onEdge[i1] & onEdge[i2]) ? 4 : 0) |
                                                             ((onEdge[i2] & onEdge[i0]) ? 0x10 : 0));
                // Shifted by n because the numbers below it name the polygon's corners: in a quad,
                // detail vertex 0 becomes 4.
                const uint16_t tri[4] = {static_cast<uint16_t>(i0 + n), static_cast<uint16_t>(i1 + n),
                                         static_cast<uint16_t>(i2 + n), flags};
                std::memcpy(detailTris + triBase * 8, tri, sizeof(tri));
                ++triBase;
            }
            vertBase += static_cast<uint32_t>(m.vertices.size());
            continue;
        }
        d.vertBase = 0;
        d.vertCount = 0;
        d.triCount = static_cast<unsigned short>(n - 2);
        // The fan turns about corner 0. The far edge of each triangle is on the outline, the first
        // edge only in the first triangle and the last only in the last: a pentagon gets flags 5,
        // 4 and 20, and a lone triangle 21.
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
