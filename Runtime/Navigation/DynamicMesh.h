#pragma once
// The editable polygon mesh carving works on: indexed convex polygons of at most six vertices, each
// with one integer of user data (the tile polygon it came from). Convex hulls are cut out of it; a cut
// polygon is replaced by the triangles of its part outside the hull, merged back into convex polygons
// of at most six vertices. New points are welded to existing vertices; a final clean-up drops
// degenerate polygons and edges and unused vertices and links polygons across shared edges. 2D means
// the x/z plane.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Hashes points on a grid of cell size 10 × the weld distance into 2^bucketBits buckets.
class VertexWelder
{
public:
    VertexWelder(std::vector<Vector3f>& vertices, int bucketBits, float weldDistance);
    // Appends p without looking for a near vertex.
    int Push(const Vector3f& p);
    // The nearest vertex strictly within the weld distance, else p appended.
    int AddUnique(const Vector3f& p);
    // Empties the buckets; the caller empties the vertex array.
    void Reset();
    void SetWeldDistance(float distance);

private:
    int CellOf(float v) const;
    uint32_t Bucket(int ix, int iy, int iz) const;

    std::vector<Vector3f>* m_Vertices;
    std::vector<int> m_Next;
    std::vector<int> m_Buckets;
    uint32_t m_Mask;
    float m_WeldDistance;
    float m_CellSize;
    float m_InverseCellSize;
};

class DynamicMesh
{
public:
    enum { kMaxVerts = 6 };
    // Labels of clipped points: an index of the uncut polygon's vertex (the incoming edge runs along
    // the polygon edge ending there), or kPlaneLabel | plane (the incoming edge lies on that plane).
    enum : uint16_t { kPlaneLabel = 0x8000 };

    struct Poly
    {
        uint16_t neighbours[kMaxVerts];  // 1-based polygon across each edge, 0 none
        uint16_t verts[kMaxVerts];
        uint8_t vertCount;
        uint8_t carved;
    };
    struct DetailHull
    {
        std::vector<Plane> planes;
        std::vector<int> polys;  // data values of the polygons the hull may cut
    };

    explicit DynamicMesh(float epsilon);

    void Reserve(int vertices, int polygons);
    int AddVertex(const Vector3f& p);
    void AddPolygon(const uint16_t* verts, const int& data, unsigned vertCount);
    void AddPolygon(const std::vector<Vector3f>& points, const int& data, unsigned carved = 0);
    Poly CreatePolygon(const std::vector<Vector3f>& points, unsigned carved);
    void FromPoly(std::vector<Vector3f>& out, const Poly& poly) const;

    // Clips points to the inside of every plane, labelling each output point; empty when nothing is
    // left. Any number of points and planes.
    void Intersection(std::vector<Vector3f>& points, const std::vector<Plane>& planes, std::vector<Vector3f>& scratch,
                      std::vector<uint16_t>& labels) const;
    // Triangles covering polygon minus its clipped part; triangles of no area are dropped.
    void Subtract(std::vector<std::vector<Vector3f>>& pieces, const std::vector<Vector3f>& polygon,
                  const std::vector<Vector3f>& clipped, const std::vector<uint16_t>& labels,
                  const std::vector<Plane>& planes) const;
    // Joins two polygons over one shared edge when the result is convex with at most 6 corners.
    static bool MergePolygons(std::vector<Vector3f>& out, const std::vector<Vector3f>& a, const std::vector<Vector3f>& b);
    // Greedy merge of a list of pieces.
    static void MergePolygons(std::vector<std::vector<Vector3f>>& pieces);
    // The same over the whole mesh, joining only polygons of equal data; every polygon is rebuilt as
    // carved with its neighbours cleared.
    void MergePolygons();

    // Cuts every hull out of the polygons (pieces of one hull are cut by the later hulls); true when any
    // polygon was cut.
    bool ClipPolys(const std::vector<std::vector<Plane>>& hulls);
    bool ClipPolys(const std::vector<DetailHull>& hulls);
    // Degenerate polygons and edges out, unused vertices out (indices follow first use), neighbours set.
    void FindNeighbors();

    void CollapseEdge(int from, int to);
    void RemovePolygonUnordered(unsigned i);

    const std::vector<Poly>& GetPolys() const { return m_Polys; }
    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    const std::vector<int>& GetData() const { return m_Data; }
    // For each vertex after FindNeighbors, its index before.
    const std::vector<int>& GetVertexOrigins() const { return m_Origins; }
    void SetVertexHeight(size_t vertex, float y) { m_Vertices[vertex].y = y; }
    // More vertices or polygons than 16-bit indices hold were made: the mesh is not to be used.
    bool Overflowed() const { return m_Overflow; }

private:
    bool CutPolygon(size_t index, const std::vector<Plane>& planes);
    // Cuts every polygon (or those whose data is listed) by one hull; true when any was cut.
    bool CutByHull(const std::vector<Plane>& planes, const std::vector<int>* onlyData);
    void RemoveDegeneratePolygons();
    void CollapsePolygonUnordered(unsigned i);
    void RemoveDegenerateEdges();
    void RemoveUnusedVertices();
    void ConnectPolygons();

    std::vector<Poly> m_Polys;
    std::vector<Vector3f> m_Vertices;
    std::vector<int> m_Data;
    std::vector<int> m_Origins;
    VertexWelder m_Welder;
    float m_Epsilon;
    bool m_Overflow = false;
    bool m_WelderStale = false;

    // Working lists reused for every polygon of a cut.
    std::vector<Vector3f> m_Points, m_Clipped, m_Scratch;
    std::vector<uint16_t> m_Labels;
    std::vector<std::vector<Vector3f>> m_Pieces;
};
