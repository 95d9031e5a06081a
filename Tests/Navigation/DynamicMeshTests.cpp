// The editable polygon mesh of carving: welding, clipping with labels, the triangles of a cut, the
// merges back into convex polygons and the clean-up that links polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/DynamicMesh.h"

namespace
{
typedef std::vector<Vector3f> Points;

// Signed x/z area; clockwise outlines (the tile's winding) are positive.
float Area(const Points& p)
{
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vector3f& s = p[i];
        const Vector3f& e = p[(i + 1) % p.size()];
        a += e.x * s.z - s.x * e.z;
    }
    return a * 0.5f;
}

Points Square(float x0, float z0, float x1, float z1)
{
    return {Vector3f(x0, 0, z0), Vector3f(x0, 0, z1), Vector3f(x1, 0, z1), Vector3f(x1, 0, z0)};
}

// Vertical planes round a convex clockwise outline, inside negative.
std::vector<Plane> SidePlanes(const Points& outline)
{
    std::vector<Plane> planes;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const Vector3f& a = outline[i];
        const Vector3f& b = outline[(i + 1) % outline.size()];
        Plane p;
        p.SetNormalAndPosition(NormalizeSafe(Vector3f(-(b.z - a.z), 0, b.x - a.x)), a);
        planes.push_back(p);
    }
    return planes;
}

Points Circle(float cx, float cz, float r, int n)
{
    Points p;
    for (int i = 0; i < n; ++i)
    {
        const float t = -6.2831853f * (float)i / (float)n;  // clockwise
        p.push_back(Vector3f(cx + r * std::cos(t), 0, cz + r * std::sin(t)));
    }
    return p;
}

DynamicMesh MeshOf(const std::vector<Points>& polys, float epsilon = 0.001f)
{
    DynamicMesh mesh(epsilon);
    for (size_t i = 0; i < polys.size(); ++i)
        mesh.AddPolygon(polys[i], (int)i);
    return mesh;
}

float MeshArea(const DynamicMesh& mesh)
{
    float total = 0;
    Points p;
    for (const DynamicMesh::Poly& poly : mesh.GetPolys())
    {
        mesh.FromPoly(p, poly);
        total += Area(p);
    }
    return total;
}
} // namespace

TEST(DynamicMesh, WeldingReusesOnlyPointsStrictlyWithinTheDistance)
{
    struct Case
    {
        const char* name;
        Vector3f offset;
        bool reused;
    } const cases[] = {
        {"same point", Vector3f(0, 0, 0), true},
        {"half the distance", Vector3f(0.125f, 0, 0), true},
        {"exactly the distance", Vector3f(0.25f, 0, 0), false},
        {"diagonal within", Vector3f(0.1f, 0.1f, 0.1f), true},
        {"just past in z", Vector3f(0, 0, -0.2500001f), false},
    };
    // Base points on either side of a cell border (cells are 2.5 wide) and at negative coordinates.
    const Vector3f bases[] = {Vector3f(1, 1, 1), Vector3f(2.45f, 0, 0), Vector3f(-2.5f, -0.01f, 7.5f)};
    for (const Vector3f& base : bases)
        for (const Case& c : cases)
        {
            std::vector<Vector3f> vertices;
            VertexWelder welder(vertices, 6, 0.25f);
            welder.Push(Vector3f(100, 100, 100));
            const int first = welder.AddUnique(base);
            const int second = welder.AddUnique(base + c.offset);
            EXPECT_EQ(c.reused, first == second) << c.name << " at " << base.x;
            EXPECT_EQ(c.reused ? 2u : 3u, vertices.size()) << c.name;
        }
    // The nearest of two candidates wins.
    std::vector<Vector3f> vertices;
    VertexWelder welder(vertices, 11, 0.25f);
    welder.Push(Vector3f(0.2f, 0, 0));
    welder.Push(Vector3f(0.05f, 0, 0));
    EXPECT_EQ(1, welder.AddUnique(Vector3f(0, 0, 0)));
}

TEST(DynamicMesh, MergesJoinConvexPairsOfAtMostSixCorners)
{
    struct Case
    {
        const char* name;
        Points a, b;
        bool merged;
    } const cases[] = {
        {"two triangles of a square", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)},
         {Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(1, 0, 0)}, true},
        {"a reflex pair", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)},
         {Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(0.3f, 0, 0.6f)}, false},
        {"a straight corner", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)},
         {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(2, 0, -1)}, false},
        {"no shared edge", {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)},
         {Vector3f(5, 0, 0), Vector3f(5, 0, 1), Vector3f(6, 0, 1)}, false},
        {"seven corners", Circle(0, 0, 1, 6), {Circle(0, 0, 1, 6)[1], Circle(0, 0, 1, 6)[0], Vector3f(0, 0, -3)},
         false},
    };
    for (const Case& c : cases)
    {
        Points out;
        EXPECT_EQ(c.merged, DynamicMesh::MergePolygons(out, c.a, c.b)) << c.name;
        if (!c.merged)
            continue;
        EXPECT_LE(out.size(), 6u) << c.name;
        EXPECT_NEAR(Area(c.a) + Area(c.b), Area(out), 1e-5f) << c.name;
    }
    // A fan of eight triangles round a point merges into pieces of at most six corners.
    std::vector<Points> fan;
    const Points ring = Circle(0, 0, 1, 8);
    for (size_t i = 0; i < ring.size(); ++i)
        fan.push_back({Vector3f(0, 0, 0), ring[i], ring[(i + 1) % ring.size()]});
    DynamicMesh::MergePolygons(fan);
    float total = 0;
    for (const Points& p : fan)
    {
        EXPECT_LE(p.size(), 6u);
        total += Area(p);
    }
    EXPECT_LT(fan.size(), 8u);
    EXPECT_NEAR(Area(ring), total, 1e-5f);

    // Over a whole mesh only polygons of the same data join.
    struct MeshCase
    {
        const char* name;
        int secondData;
        size_t polygons;
    } const meshCases[] = {{"same data", 0, 1}, {"other data", 1, 2}};
    for (const MeshCase& c : meshCases)
    {
        DynamicMesh mesh(0.001f);
        mesh.AddPolygon(Points{Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)}, 0);
        mesh.AddPolygon(Points{Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(1, 0, 0)}, c.secondData);
        mesh.MergePolygons();
        ASSERT_EQ(c.polygons, mesh.GetPolys().size()) << c.name;
        EXPECT_NEAR(1.0f, MeshArea(mesh), 1e-5f) << c.name;
        for (const DynamicMesh::Poly& poly : mesh.GetPolys())
            EXPECT_EQ(1, poly.carved) << c.name;
        EXPECT_EQ(4u, mesh.GetVertices().size()) << c.name;  // the merge welds to the vertices it had
    }
}

TEST(DynamicMesh, CutsLeaveThePolygonOutsideTheHull)
{
    struct Case
    {
        const char* name;
        std::vector<Plane> hull;
        bool cut;
        float area;  // what remains of the unit square
    };
    Plane onEdge;
    onEdge.SetNormalAndPosition(Vector3f(-1, 0, 0), Vector3f(1, 0, 0));  // inside: x >= 1
    Plane beyond;
    beyond.SetNormalAndPosition(Vector3f(-1, 0, 0), Vector3f(2, 0, 0));
    const Case cases[] = {
        {"a plane on an edge", {onEdge}, true, 1.0f},
        {"a plane beyond it", {beyond}, false, 1.0f},
        {"no planes", {}, false, 1.0f},
        {"a box inside", SidePlanes(Square(0.4f, 0.4f, 0.6f, 0.6f)), true, 0.96f},
        {"a box over a corner", SidePlanes(Square(0.5f, 0.5f, 1.5f, 1.5f)), true, 0.75f},
        {"a box over all", SidePlanes(Square(-1, -1, 2, 2)), true, 0.0f},
        // A hull of 30 planes clips the square to 30 corners.
        {"a 30-sided hull", SidePlanes(Circle(0.5f, 0.5f, 0.3f, 30)), true, 1.0f - Area(Circle(0.5f, 0.5f, 0.3f, 30))},
    };
    for (const Case& c : cases)
    {
        DynamicMesh mesh = MeshOf({Square(0, 0, 1, 1)});
        EXPECT_EQ(c.cut, mesh.ClipPolys(std::vector<std::vector<Plane>>{c.hull})) << c.name;
        EXPECT_NEAR(c.area, MeshArea(mesh), 1e-4f) << c.name;
        Points p;
        for (const DynamicMesh::Poly& poly : mesh.GetPolys())
        {
            EXPECT_EQ(c.cut ? 1 : 0, poly.carved) << c.name;
            EXPECT_GE(poly.vertCount, 3) << c.name;
            EXPECT_LE(poly.vertCount, 6) << c.name;
            mesh.FromPoly(p, poly);
            EXPECT_GT(Area(p), 0.0f) << c.name;
            // No piece reaches inside the hull.
            Vector3f centre(0, 0, 0);
            for (const Vector3f& v : p)
                centre += v / (float)p.size();
            bool inside = !c.hull.empty();
            for (const Plane& plane : c.hull)
                inside = inside && plane.GetDistanceToPoint(centre) < -1e-4f;
            EXPECT_FALSE(inside) << c.name;
        }
        EXPECT_TRUE(mesh.GetData().size() == mesh.GetPolys().size()) << c.name;
    }
    // A hull limited to some polygons' data leaves the others whole, even where it covers them.
    {
        DynamicMesh mesh = MeshOf({Square(0, 0, 1, 1), Square(1, 0, 2, 1)});
        DynamicMesh::DetailHull hull;
        hull.planes = SidePlanes(Square(0.5f, 0.25f, 1.5f, 0.75f));
        hull.polys = {1};
        EXPECT_TRUE(mesh.ClipPolys(std::vector<DynamicMesh::DetailHull>{hull}));
        EXPECT_NEAR(2.0f - 0.25f, MeshArea(mesh), 1e-4f);
        for (size_t i = 0; i < mesh.GetPolys().size(); ++i)
            EXPECT_EQ(mesh.GetData()[i] == 1 ? 1 : 0, mesh.GetPolys()[i].carved) << i;
    }
    // The edge case rebuilds the square as one polygon.
    DynamicMesh mesh = MeshOf({Square(0, 0, 1, 1)});
    mesh.ClipPolys(std::vector<std::vector<Plane>>{{onEdge}});
    ASSERT_EQ(1u, mesh.GetPolys().size());
    EXPECT_EQ(4, mesh.GetPolys()[0].vertCount);
}

TEST(DynamicMesh, TheCleanUpDropsDegeneratePiecesAndLinksSharedEdges)
{
    DynamicMesh mesh(0.01f);
    mesh.AddVertex(Vector3f(9, 0, 9));  // used by nothing
    const Points left = Square(0, 0, 1, 1), right = Square(1, 0, 2, 1);
    mesh.AddPolygon(left, 10);
    mesh.AddPolygon(right, 11);
    // A sliver of no area with corners within the epsilon of each other goes.
    const Points sliver = {Vector3f(2, 0, 0), Vector3f(2.005f, 0, 0), Vector3f(2.008f, 0, 0)};
    DynamicMesh::Poly poly = {};
    poly.vertCount = 3;
    for (int k = 0; k < 3; ++k)
        poly.verts[k] = (uint16_t)mesh.AddVertex(sliver[(size_t)k]);
    mesh.AddPolygon(poly.verts, 12, 3);
    mesh.FindNeighbors();

    ASSERT_EQ(2u, mesh.GetPolys().size());
    EXPECT_EQ((std::vector<int>{10, 11}), mesh.GetData());
    // Vertices follow first use: the left square's four, then the right one's two new ones.
    ASSERT_EQ(6u, mesh.GetVertices().size());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(k, mesh.GetPolys()[0].verts[k]);
    EXPECT_TRUE(mesh.GetVertices()[0] == left[0]);
    // The shared edge x = 1 names the other polygon (1-based) on both sides; the rest have none.
    const DynamicMesh::Poly& a = mesh.GetPolys()[0];
    const DynamicMesh::Poly& b = mesh.GetPolys()[1];
    EXPECT_EQ((std::vector<int>{0, 0, 2, 0}), std::vector<int>(a.neighbours, a.neighbours + 4));
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), std::vector<int>(b.neighbours, b.neighbours + 4));
}
