/*
 * Cuts polygons by convex hulls given as lists of planes and links what is left into a mesh with
 * shared vertices and neighbours. Each cut clips a polygon to the hull, splits the part outside
 * into triangles, merges those into larger convex pieces and appends them in the polygon's place.
 * Points pass through a welder that writes into the mesh's own vertex array, so nearby points
 * share an index. Polygons and their data are parallel arrays that must change together.
 * FindNeighbors comes after the cutting, since it removes degenerate parts and renumbers vertices
 * before linking.
 */
#include "Runtime/Navigation/DynamicMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Navigation/NavMeshGeometry.h"

namespace
{
// The sign matters to the callers: polygons are wound so that this is positive, and zero or less
// marks a reflex or flat corner.
float TriArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return dtTriArea2D(a.GetPtr(), b.GetPtr(), c.GetPtr());
}

// Only an exactly zero cross product counts as no area.
bool Degenerate(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f n = Cross(b - a, c - a);
    return n.x == 0 && n.y == 0 && n.z == 0;
}

// A triangle whose corners lie on one line, such as one fanned along an edge that its apex sits
// on, covers nothing and is dropped.
void EmitTriangle(std::vector<std::vector<Vector3f>>& pieces, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    if (Degenerate(a, b, c))
        return;
    pieces.push_back(std::vector<Vector3f>{a, b, c});
}

// Exact comparison is enough because the polygons being merged hold copies of the same points, not
// values computed twice.
bool SamePoint(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

// ---- VertexWelder ----

VertexWelder::VertexWelder(std::vector<Vector3f>& vertices, int bucketBits, float weldDistance)
    : m_Vertices(&vertices), m_Buckets(size_t(1) << bucketBits, -1), m_Mask((uint32_t(1) << bucketBits) - 1),
      m_WeldDistance(0), m_CellSize(1)
{
    // m_InverseCellSize gets its value only through this call, and CellOf depends on it.
    SetWeldDistance(weldDistance);
}

// Call this only while no vertices are filed: those already in buckets were placed by the old cell
// size and could be missed. A negative or NaN distance becomes 0; a distance of 0.1 gives cells
// 1.0 wide.
void VertexWelder::SetWeldDistance(float distance)
{
    m_WeldDistance = distance > 0 ? distance : 0;
    // A weld distance of nothing still needs cells of some size.
    m_CellSize = m_WeldDistance > 0 ? 10.0f * m_WeldDistance : 1.0f;
    m_InverseCellSize = 1.0f / m_CellSize;
}

int VertexWelder::CellOf(float v) const
{
    // The comparisons below are negated so that NaN, which fails every comparison, takes the
    // lowest cell.
    const float q = v * m_InverseCellSize;
    // Far or non-finite coordinates land in the outermost cells rather than overflowing the conversion.
    if (!(q > -1073741824.0f))
        return -1073741824;
    if (!(q < 1073741824.0f))
        return 1073741824;
    // Conversion truncates towards zero, so negative values are first shifted down by almost one:
    // -0.5 becomes about -1.5 and gives -1, while 1.7 gives 1. Without the shift, cell 0 would be
    // twice as wide as the others.
    return q >= 0 ? (int)q : (int)(q - 0.99999994f);
}

// Unsigned arithmetic wraps without overflow, and the mask keeps the result within the table.
// Different cells can share a bucket, so a chain may hold distant points and AddUnique still has
// to measure each one.
uint32_t VertexWelder::Bucket(int ix, int iy, int iz) const
{
    return (0x8da6b343u * (uint32_t)ix + 0xd8163841u * (uint32_t)iy + 0xcb1ab31fu * (uint32_t)iz) & m_Mask;
}

// Appends without looking for duplicates. m_Next must stay the same length as m_Vertices, because
// a vertex index is also its index in the chains; adding to m_Vertices any other way breaks that.
int VertexWelder::Push(const Vector3f& p)
{
    const int index = (int)m_Vertices->size();
    m_Vertices->push_back(p);
    const uint32_t bucket = Bucket(CellOf(p.x), CellOf(p.y), CellOf(p.z));
    // The old head is saved as this vertex's successor before the bucket is overwritten, or the
    // rest of the chain would be lost.
    m_Next.push_back(m_Buckets[bucket]);
    m_Buckets[bucket] = index;
    return index;
}

// Returns the nearest vertex within the weld distance, leaving that vertex where it is, or appends
// p. The search covers the cells touched by p plus or minus the distance: with 0.1, x = 0.95 spans
// 0.85 to 1.05 and visits cells 0 and 1.
int VertexWelder::AddUnique(const Vector3f& p)
{
    const float d = m_WeldDistance;
    const int x0 = CellOf(p.x - d), x1 = CellOf(p.x + d);
    const int y0 = CellOf(p.y - d), y1 = CellOf(p.y + d);
    const int z0 = CellOf(p.z - d), z1 = CellOf(p.z + d);
    // The test against this is strict, so a point exactly one weld distance away stays separate,
    // and with a distance of 0 even an identical point gets a new index.
    float best = d * d;
    int found = -1;
    // At most two cells per axis: the cells are ten weld distances wide.
    for (int z = z0; z <= z1 && z - z0 < 2; ++z)
        for (int y = y0; y <= y1 && y - y0 < 2; ++y)
            for (int x = x0; x <= x1 && x - x0 < 2; ++x)
                for (int i = m_Buckets[Bucket(x, y, z)]; i != -1; i = m_Next[(size_t)i])
                {
                    const float dist = SqrMagnitude((*m_Vertices)[(size_t)i] - p);
                    if (dist < best)
                    {
                        best = dist;
                        found = i;
                    }
                }
    return found != -1 ? found : Push(p);
}

// Forgets the chains but leaves m_Vertices alone, so the vertices must be pushed again before the
// next search.
void VertexWelder::Reset()
{
    std::fill(m_Buckets.begin(), m_Buckets.end(), -1);
    m_Next.clear();
}

// ---- DynamicMesh ----

DynamicMesh::DynamicMesh(float epsilon) : m_Welder(m_Vertices, 11, epsilon), m_Epsilon(epsilon) {}

// Negative counts are taken as 0, since casting them to size_t would ask for an enormous block.
void DynamicMesh::Reserve(int vertices, int polygons)
{
    m_Vertices.reserve((size_t)std::max(vertices, 0));
    m_Polys.reserve((size_t)std::max(polygons, 0));
    m_Data.reserve((size_t)std::max(polygons, 0));
}

// Never welds, so equal points keep separate indices and the indices follow the order of the
// calls.
int DynamicMesh::AddVertex(const Vector3f& p)
{
    if (m_WelderStale)
    {
        // Push writes into m_Vertices itself, so the old points are moved out first; pushing them
        // back in order gives each one the same index as before.
        std::vector<Vector3f> vertices;
        vertices.swap(m_Vertices);
        for (const Vector3f& v : vertices)
            m_Welder.Push(v);
        m_WelderStale = false;
    }
    const int index = m_Welder.Push(p);
    // Polygons store indices in 16 bits, and 65534 is the highest accepted. The flag is kept by
    // later adds, and FindNeighbors refuses to link once it is set.
    m_Overflow = m_Overflow || index > 0xFFFE;
    return index;
}

// The indices must already refer to m_Vertices. Corners beyond kMaxVerts are dropped, and the
// carved mark stays 0.
void DynamicMesh::AddPolygon(const uint16_t* verts, const int& data, unsigned vertCount)
{
    Poly poly = {};
    poly.vertCount = (uint8_t)std::min<unsigned>(vertCount, kMaxVerts);
    for (unsigned i = 0; i < poly.vertCount; ++i)
        poly.verts[i] = verts[i];
    m_Polys.push_back(poly);
    m_Data.push_back(data);
}

void DynamicMesh::AddPolygon(const std::vector<Vector3f>& points, const int& data, unsigned carved)
{
    m_Polys.push_back(CreatePolygon(points, carved));
    m_Data.push_back(data);
}

// Welds each point into the mesh. Two close corners can come back as the same index;
// RemoveDegenerateEdges takes out such repeats later.
DynamicMesh::Poly DynamicMesh::CreatePolygon(const std::vector<Vector3f>& points, unsigned carved)
{
    if (m_WelderStale)
    {
        // The chains must be rebuilt before AddUnique runs, or it would search empty buckets and
        // duplicate vertices that exist.
        std::vector<Vector3f> vertices;
        vertices.swap(m_Vertices);
        for (const Vector3f& v : vertices)
            m_Welder.Push(v);
        m_WelderStale = false;
    }
    Poly poly = {};
    poly.carved = (uint8_t)carved;
    poly.vertCount = (uint8_t)std::min<size_t>(points.size(), kMaxVerts);
    for (unsigned i = 0; i < poly.vertCount; ++i)
    {
        const int index = m_Welder.AddUnique(points[i]);
        m_Overflow = m_Overflow || index > 0xFFFE;
        poly.verts[i] = (uint16_t)index;
    }
    return poly;
}

void DynamicMesh::FromPoly(std::vector<Vector3f>& out, const Poly& poly) const
{
    out.clear();
    for (unsigned i = 0; i < poly.vertCount; ++i)
        out.push_back(m_Vertices[poly.verts[i]]);
}

// Clips the points plane by plane, keeping the side with negative distance. A label describes the
// edge arriving at its point: a plain number is the polygon vertex at which the original edge
// ends, and a plane label names the plane the edge runs along. Subtract relies on this to find
// what was cut. An empty result means the polygon lies wholly outside some plane.
void DynamicMesh::Intersection(std::vector<Vector3f>& points, const std::vector<Plane>& planes,
                               std::vector<Vector3f>& scratch, std::vector<uint16_t>& labels) const
{
    // Labels and distances grow with the list: a hull of many planes adds a point per plane.
    labels.resize(points.size());
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i] = (uint16_t)i;
    std::vector<float> dist;
    std::vector<uint16_t> nextLabels;
    for (size_t p = 0; p < planes.size(); ++p)
    {
        const Plane& plane = planes[p];
        const size_t n = points.size();
        dist.resize(n);
        bool allIn = true, allOut = true;
        for (size_t k = 0; k < n; ++k)
        {
            // Distances within epsilon count as on the plane, so a nearly touching corner doesn't
            // produce a sliver.
            float d = plane.GetDistanceToPoint(points[k]);
            if (std::fabs(d) < m_Epsilon)
                d = 0;
            dist[k] = d;
            allIn = allIn && d < 0;
            allOut = allOut && d > 0;
        }
        if (allIn)
            continue;
        if (allOut)
        {
            points.clear();
            labels.clear();
            return;
        }
        // A lone point gets this far only at distance 0, and it is kept.
        if (n == 1)
            continue;
        // The cap keeps the plane number within the low 15 bits, which Subtract masks out again.
        const uint16_t planeLabel = (uint16_t)(kPlaneLabel | std::min<size_t>(p, 0x7FFF));
        scratch.clear();
        nextLabels.clear();
        size_t prev = n - 1;
        for (size_t k = 0; k < n; ++k)
        {
            // Both crossings interpolate from the inside point to the outside one, so two polygons
            // that walk a shared edge in opposite directions compute the same point. With
            // distances -1 and 3 the crossing lies at 1 / 4 of the edge.
            const float dp = dist[prev], dc = dist[k];
            if (dp < 0 && dc > 0)
            {
                scratch.push_back(points[prev] + (points[k] - points[prev]) * (-dp / (dc - dp)));
                nextLabels.push_back(labels[k]);
            }
            else if (dp > 0 && dc < 0)
            {
                scratch.push_back(points[k] + (points[prev] - points[k]) * (-dc / (dp - dc)));
                nextLabels.push_back(planeLabel);
            }
            if (dc <= 0)
            {
                scratch.push_back(points[k]);
                // A point on the plane reached from outside is where the cut edge ends, so it
                // takes the plane's label instead of its own.
                nextLabels.push_back(dc == 0 && dp > 0 ? planeLabel : labels[k]);
            }
            prev = k;
        }
        points.swap(scratch);
        labels.swap(nextLabels);
    }
}

// Splits polygon minus clipped into triangles. Take a square with corners 0 (0,0), 1 (4,0), 2
// (4,4), 3 (0,4), clipped to x <= 2: the cut edge runs from A (2,0) to B (2,4). Corner 1 is chosen
// as farthest, giving triangle B, A, 1; the walk from B then adds B, 1, 2 and stops at corner 3,
// whose edge is marked used.
void DynamicMesh::Subtract(std::vector<std::vector<Vector3f>>& pieces, const std::vector<Vector3f>& polygon,
                           const std::vector<Vector3f>& clipped, const std::vector<uint16_t>& labels,
                           const std::vector<Plane>& planes) const
{
    pieces.clear();
    const int n = (int)polygon.size();
    const int m = (int)clipped.size();
    if (n < 3 || m == 0 || labels.size() != clipped.size())
        return;
    // used[k] means that the polygon edge ending at k needs no further triangle, because part of
    // it survives in the clipped shape or a walk has covered it.
    std::vector<unsigned char> used((size_t)n, 0);
    for (uint16_t label : labels)
        if (label < kPlaneLabel && label < n)
            used[label] = 1;
    auto at = [n](int k) { return ((k % n) + n) % n; };
    // The hull meets the polygon in a single point, so the polygon becomes a fan around it.
    if (m == 1)
    {
        for (int k = 0; k < n; ++k)
            if (!used[(size_t)k])
                EmitTriangle(pieces, clipped[0], polygon[(size_t)k], polygon[(size_t)at(k + 1)]);
        return;
    }
    std::vector<int> first((size_t)m, -1), last((size_t)m, -1);
    int prev = m - 1;
    for (int i = 0; i < m; ++i)
    {
        const uint16_t label = labels[(size_t)i];
        if (label >= kPlaneLabel && (size_t)(label & 0x7FFF) < planes.size())
        {
            const Plane& plane = planes[label & 0x7FFF];
            int far = -1;
            // Starting at epsilon ignores corners that count as lying on the plane; if no corner
            // is farther out, this edge gets no triangle.
            float farthest = m_Epsilon;
            for (int k = 0; k < n; ++k)
            {
                const float d = plane.GetDistanceToPoint(polygon[(size_t)k]);
                if (d > farthest)
                {
                    farthest = d;
                    far = k;
                }
            }
            if (far != -1)
            {
                // The chosen corner is where the walk from this clipped point goes forwards and
                // the walk from the previous one goes backwards.
                first[(size_t)i] = far;
                last[(size_t)prev] = far;
                EmitTriangle(pieces, clipped[(size_t)i], clipped[(size_t)prev], polygon[(size_t)far]);
            }
        }
        prev = i;
    }
    for (int i = 0; i < m; ++i)
    {
        const Vector3f& apex = clipped[(size_t)i];
        if (first[(size_t)i] != -1)
        {
            // Each step marks a vertex used, so the walk ends within one round.
            for (int k = first[(size_t)i]; k != last[(size_t)i];)
            {
                const int next = at(k + 1);
                if (used[(size_t)next] || Degenerate(apex, polygon[(size_t)k], polygon[(size_t)next]))
                    break;
                EmitTriangle(pieces, apex, polygon[(size_t)k], polygon[(size_t)next]);
                used[(size_t)next] = 1;
                k = next;
            }
        }
        // The backward walk also marks an edge by its end vertex, here k, so the two directions
        // never emit the same edge twice.
        if (last[(size_t)i] != -1)
        {
            for (int k = last[(size_t)i]; k != first[(size_t)i];)
            {
                const int before = at(k - 1);
                if (used[(size_t)k] || Degenerate(apex, polygon[(size_t)before], polygon[(size_t)k]))
                    break;
                EmitTriangle(pieces, apex, polygon[(size_t)before], polygon[(size_t)k]);
                used[(size_t)k] = 1;
                k = before;
            }
        }
    }
}

// Joins a and b along the first edge they share in opposite directions, if the result is convex
// and fits in kMaxVerts. Two corners disappear, so two triangles give 3 + 3 - 2 = 4. On failure
// out is left unchanged.
bool DynamicMesh::MergePolygons(std::vector<Vector3f>& out, const std::vector<Vector3f>& a,
                                const std::vector<Vector3f>& b)
{
    const int na = (int)a.size(), nb = (int)b.size();
    if (na < 3 || nb < 3 || na + nb - 2 > kMaxVerts)
        return false;
    // The double modulo also wraps negative positions: A(-1) is the last corner.
    auto A = [&](int k) -> const Vector3f& { return a[(size_t)(((k % na) + na) % na)]; };
    auto B = [&](int k) -> const Vector3f& { return b[(size_t)(((k % nb) + nb) % nb)]; };
    int ei = -1, ej = -1;
    for (int i = 0; i < na && ei == -1; ++i)
        for (int j = 0; j < nb; ++j)
            if (SamePoint(A(i), B(j + 1)) && SamePoint(A(i + 1), B(j)))
            {
                ei = i;
                ej = j;
                break;
            }
    if (ei == -1)
        return false;
    // Only the two corners where the polygons meet can turn reflex, so they are tested before
    // anything is built.
    if (!(TriArea2D(A(ei - 1), A(ei), B(ej + 2)) > 0) || !(TriArea2D(A(ei + 1), A(ei + 2), B(ej - 1)) > 0))
        return false;
    std::vector<Vector3f> merged;
    merged.reserve((size_t)(na + nb - 2));
    // Each loop leaves out one end of the shared edge, which the other loop supplies, so neither
    // end appears twice.
    for (int k = 1; k < na; ++k)
        merged.push_back(A(ei + k));
    for (int k = 1; k < nb; ++k)
        merged.push_back(B(ej + k));
    const int n = (int)merged.size();
    // The 0.01 margin also refuses nearly straight corners, not just reflex ones.
    for (int k = 0; k < n; ++k)
        if (!(TriArea2D(merged[(size_t)((k + n - 1) % n)], merged[(size_t)k], merged[(size_t)((k + 1) % n)]) > 0.01f))
            return false;
    out.swap(merged);
    return true;
}

void DynamicMesh::MergePolygons(std::vector<std::vector<Vector3f>>& pieces)
{
    std::vector<Vector3f> merged;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        std::vector<Vector3f> cur = pieces[i];
        // Going from the back, an erase moves only pieces that were already tried against cur.
        for (size_t j = pieces.size() - 1; j > i; --j)
            if (MergePolygons(merged, cur, pieces[j]))
            {
                cur.swap(merged);
                pieces.erase(pieces.begin() + (std::ptrdiff_t)j);
            }
        pieces[i].swap(cur);
    }
}

// Merges only polygons with equal data. Each one is written back through CreatePolygon with carved
// set to 1, even if nothing was joined to it.
void DynamicMesh::MergePolygons()
{
    std::vector<Vector3f> cur, other, merged;
    for (size_t i = 0; i < m_Polys.size(); ++i)
    {
        FromPoly(cur, m_Polys[i]);
        for (size_t j = m_Polys.size() - 1; j > i; --j)
        {
            if (m_Data[j] != m_Data[i])
                continue;
            FromPoly(other, m_Polys[j]);
            if (MergePolygons(merged, cur, other))
            {
                cur.swap(merged);
                m_Polys.erase(m_Polys.begin() + (std::ptrdiff_t)j);
                m_Data.erase(m_Data.begin() + (std::ptrdiff_t)j);
            }
            // At kMaxVerts even a triangle would add one corner too many, so further tries are
            // pointless.
            if (cur.size() >= kMaxVerts)
                break;
        }
        m_Polys[i] = CreatePolygon(cur, 1);
    }
}

// Returns false and changes nothing if the hull misses the polygon. Otherwise the remaining pieces
// are appended with the same data and the caller must remove the original; a polygon wholly inside
// the hull leaves no pieces.
bool DynamicMesh::CutPolygon(size_t index, const std::vector<Plane>& planes)
{
    FromPoly(m_Points, m_Polys[index]);
    m_Clipped = m_Points;
    Intersection(m_Clipped, planes, m_Scratch, m_Labels);
    if (m_Clipped.empty())
        return false;
    Subtract(m_Pieces, m_Points, m_Clipped, m_Labels, planes);
    MergePolygons(m_Pieces);
    const int data = m_Data[index];
    for (const std::vector<Vector3f>& piece : m_Pieces)
        AddPolygon(piece, data, 1);
    return true;
}

bool DynamicMesh::CutByHull(const std::vector<Plane>& planes, const std::vector<int>* onlyData)
{
    // A hull of no planes would hold every polygon whole and cut it away.
    if (planes.empty())
        return false;
    // Taken before cutting, so the pieces appended during the loop are not cut again by the same
    // hull.
    const size_t count = m_Polys.size();
    size_t cut = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // A null list means every polygon, while an empty list means none.
        if (onlyData != nullptr && std::find(onlyData->begin(), onlyData->end(), m_Data[i]) == onlyData->end())
            continue;
        if (!CutPolygon(i, planes))
            continue;
        // The cut polygon's slot takes the one at the front; the front slots go afterwards.
        m_Polys[i] = m_Polys[cut];
        m_Data[i] = m_Data[cut];
        ++cut;
    }
    // With polygons 0 to 4 of which 1 and 3 are cut, slot 1 takes polygon 0 and slot 3 then takes
    // it from slot 1; dropping two front slots leaves 2, 0, 4 and the new pieces.
    m_Polys.erase(m_Polys.begin(), m_Polys.begin() + (std::ptrdiff_t)cut);
    m_Data.erase(m_Data.begin(), m_Data.begin() + (std::ptrdiff_t)cut);
    return cut != 0;
}

bool DynamicMesh::ClipPolys(const std::vector<std::vector<Plane>>& hulls)
{
    bool any = false;
    // The cut stands before the ||, so it still runs for the remaining hulls once any is true.
    for (const std::vector<Plane>& planes : hulls)
        any = CutByHull(planes, nullptr) || any;
    return any;
}

bool DynamicMesh::ClipPolys(const std::vector<DetailHull>& hulls)
{
    bool any = false;
    // hull.polys is matched against polygon data, not positions, so pieces left by an earlier hull
    // still match through their inherited data.
    for (const DetailHull& hull : hulls)
        any = CutByHull(hull.planes, &hull.polys) || any;
    return any;
}

// Renames the vertex in all polygons so that neighbours stay joined. This can leave repeated
// corners, and the old vertex remains in m_Vertices until RemoveUnusedVertices.
void DynamicMesh::CollapseEdge(int from, int to)
{
    for (Poly& poly : m_Polys)
        for (unsigned k = 0; k < poly.vertCount; ++k)
            if (poly.verts[k] == from)
                poly.verts[k] = (uint16_t)to;
}

// The last polygon moves into slot i, so a loop that removes must look at the same index again.
void DynamicMesh::RemovePolygonUnordered(unsigned i)
{
    if (i >= m_Polys.size())
        return;
    m_Polys[i] = m_Polys.back();
    m_Data[i] = m_Data.back();
    m_Polys.pop_back();
    m_Data.pop_back();
}

// Closes the polygon's short edges, shortest first, before removing it, so that its neighbours
// meet instead of leaving a narrow gap. Edges longer than epsilon are left alone.
void DynamicMesh::CollapsePolygonUnordered(unsigned i)
{
    // Copied because CollapseEdge rewrites the stored polygon as well.
    const Poly poly = m_Polys[i];
    std::vector<uint16_t> verts(poly.verts, poly.verts + poly.vertCount);
    std::vector<float> lengths(verts.size());
    for (size_t k = 0; k < verts.size(); ++k)
        lengths[k] = SqrMagnitude(m_Vertices[verts[k]] - m_Vertices[verts[(k + 1) % verts.size()]]);
    while (verts.size() > 2)
    {
        size_t shortest = 0;
        for (size_t k = 1; k < lengths.size(); ++k)
            if (lengths[k] < lengths[shortest])
                shortest = k;
        if (lengths[shortest] > m_Epsilon * m_Epsilon)
            break;
        const uint16_t from = verts[shortest], to = verts[(shortest + 1) % verts.size()];
        if (from != to)
            CollapseEdge(from, to);
        verts.erase(verts.begin() + (std::ptrdiff_t)shortest);
        lengths.erase(lengths.begin() + (std::ptrdiff_t)shortest);
    }
    RemovePolygonUnordered(i);
}

void DynamicMesh::RemoveDegeneratePolygons()
{
    // The area is compared with this limit times the farthest distance from the first corner, both
    // squared to avoid a root. With epsilon 0.1 the limit is 0.001, so a polygon reaching 10 units
    // needs an area value above 0.01.
    const float limit = 0.01f * m_Epsilon;
    for (size_t i = 0; i < m_Polys.size();)
    {
        const Poly& poly = m_Polys[i];
        bool degenerate = poly.vertCount < 3;
        if (!degenerate)
        {
            const Vector3f& v0 = m_Vertices[poly.verts[0]];
            float area = 0, reach = 0;
            for (unsigned k = 1; k + 1 < poly.vertCount; ++k)
                area += TriArea2D(v0, m_Vertices[poly.verts[k]], m_Vertices[poly.verts[k + 1]]);
            for (unsigned k = 1; k < poly.vertCount; ++k)
                reach = std::max(reach, SqrMagnitude(m_Vertices[poly.verts[k]] - v0));
            // The sign is tested separately because squaring would hide a reversed polygon; the
            // negated form catches NaN too.
            degenerate = !(area > 0) || area * area <= limit * limit * reach;
        }
        if (degenerate)
            CollapsePolygonUnordered((unsigned)i);
        else
            ++i;
    }
}

void DynamicMesh::RemoveDegenerateEdges()
{
    for (size_t i = 0; i < m_Polys.size();)
    {
        Poly& poly = m_Polys[i];
        // The scan starts over after each removal, since the shift can bring equal corners
        // together: 5, 5, 5, 8 needs two passes to become 5, 8, and the polygon is then removed.
        for (bool dropped = true; dropped && poly.vertCount > 0;)
        {
            dropped = false;
            for (unsigned k = 0; k < poly.vertCount; ++k)
            {
                const unsigned next = (k + 1) % poly.vertCount;
                if (poly.verts[k] != poly.verts[next])
                    continue;
                for (unsigned m = next; m + 1 < poly.vertCount; ++m)
                    poly.verts[m] = poly.verts[m + 1];
                --poly.vertCount;
                dropped = true;
                break;
            }
        }
        if (poly.vertCount <= 2)
            RemovePolygonUnordered((unsigned)i);
        else
            ++i;
    }
}

// Renumbers vertices in order of first use and records each old index in m_Origins: corners 7, 3,
// 9 become 0, 1, 2 with origins 7, 3, 9.
void DynamicMesh::RemoveUnusedVertices()
{
    std::vector<int> remap(m_Vertices.size(), -1);
    std::vector<Vector3f> kept;
    kept.reserve(m_Vertices.size());
    m_Origins.clear();
    for (Poly& poly : m_Polys)
        for (unsigned k = 0; k < poly.vertCount; ++k)
        {
            int& to = remap[poly.verts[k]];
            if (to == -1)
            {
                to = (int)kept.size();
                kept.push_back(m_Vertices[poly.verts[k]]);
                m_Origins.push_back(poly.verts[k]);
            }
            poly.verts[k] = (uint16_t)to;
        }
    m_Vertices.swap(kept);
    // The welder's chains name the old indices: they are rebuilt before the next weld.
    m_Welder.Reset();
    m_WelderStale = true;
}

// Records each edge once, from the polygon that walks it from the lower to the higher index,
// chained by the lower vertex. The second pass matches polygons that walk it the other way, as
// neighbours with the same winding do. An edge with no partner keeps 0xFFFF and gets no link.
void DynamicMesh::ConnectPolygons()
{
    struct Edge
    {
        uint16_t vert[2], poly[2], polyEdge[2];
        int next;
    };
    std::vector<Edge> edges;
    edges.reserve(m_Polys.size() * 4);
    std::vector<int> head(m_Vertices.size(), -1);
    for (size_t j = 0; j < m_Polys.size(); ++j)
    {
        Poly& poly = m_Polys[j];
        for (unsigned e = 0; e < kMaxVerts; ++e)
            poly.neighbours[e] = 0;
        for (unsigned e = 0; e < poly.vertCount; ++e)
        {
            const uint16_t a = poly.verts[e], b = poly.verts[(e + 1) % poly.vertCount];
            if (a < b)
            {
                edges.push_back(Edge{{a, b}, {(uint16_t)j, 0xFFFF}, {(uint16_t)e, 0xFFFF}, head[a]});
                head[a] = (int)edges.size() - 1;
            }
        }
    }
    for (size_t j = 0; j < m_Polys.size(); ++j)
    {
        const Poly& poly = m_Polys[j];
        for (unsigned e = 0; e < poly.vertCount; ++e)
        {
            const uint16_t a = poly.verts[e], b = poly.verts[(e + 1) % poly.vertCount];
            if (a <= b)
                continue;
            // Only a record whose second side is still open is taken, so an edge joins at most two
            // polygons.
            for (int k = head[b]; k != -1; k = edges[(size_t)k].next)
                if (edges[(size_t)k].vert[1] == a && edges[(size_t)k].poly[1] == 0xFFFF)
                {
                    edges[(size_t)k].poly[1] = (uint16_t)j;
                    edges[(size_t)k].polyEdge[1] = (uint16_t)e;
                    break;
                }
        }
    }
    for (const Edge& edge : edges)
        if (edge.poly[1] != 0xFFFF)
        {
            // Stored plus one, because 0 means no neighbour: a link to polygon 0 is written as 1.
            m_Polys[edge.poly[0]].neighbours[edge.polyEdge[0]] = (uint16_t)(edge.poly[1] + 1);
            m_Polys[edge.poly[1]].neighbours[edge.polyEdge[1]] = (uint16_t)(edge.poly[0] + 1);
        }
}

void DynamicMesh::FindNeighbors()
{
    // Indices past 16 bits would link the wrong polygons: such a mesh is refused by its user.
    if (m_Overflow || m_Polys.size() > 0xFFFE)
    {
        m_Overflow = true;
        return;
    }
    // The order matters: collapsing polygons leaves repeated corners, removing those can drop more
    // polygons, and only then is it known which vertices are unused. Linking comes last because
    // the earlier steps move polygons and edges.
    RemoveDegeneratePolygons();
    RemoveDegenerateEdges();
    RemoveUnusedVertices();
    ConnectPolygons();
}
