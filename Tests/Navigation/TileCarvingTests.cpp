// Cutting obstacles out of stored tiles: the new tile's polygons, borders, detail and its use by the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshTileData.h"
#include "Runtime/Navigation/ObstacleShapes.h"
#include "Runtime/Navigation/TileCarving.h"
#include "Tests/Navigation/NavigationFixtures.h"
#include "Tests/Support/LogCapture.h"

namespace
{
namespace W = NavMeshTileWriter;

// half is the half width along both x and z, while halfHeight applies to y alone. The bounds are
// worked out from center and extents as they stand here, so a test that changes either afterwards
// has to work them out again; changing shape alone, as the capsule test does, leaves them valid.
NavMeshCarveData BoxAt(float x, float y, float z, float half, float halfHeight)
{
    NavMeshCarveData c;
    c.shape = 1;
    c.center = Vector3f(x, y, z);
    c.extents = Vector3f(half, halfHeight, half);
    c.bounds = MinMaxAABB(c.center - c.extents, c.center + c.extents);
    return c;
}

// result holds what CarveNavMeshTile returned. Empty bytes mean that no buffer came back, and that
// can go together with kCarveTileCarved, so a test has to look at both fields.
struct Carved
{
    int result = -1;
    std::vector<unsigned char> bytes;
};

// Carves with agent height 2 and radius 0.5, the same figures TestNavMesh gives its mesh. The
// output buffer is copied into a vector and given back with dtFree, so no test has to release it;
// a null output leaves bytes empty and size unused.
Carved Carve(const std::vector<unsigned char>& tile, const std::vector<NavMeshCarveData>& obstacles,
             float tileSize = 10.0f)
{
    unsigned char* out = nullptr;
    int size = -1;
    Carved c;
    c.result = CarveNavMeshTile(&out, &size, tile.data(), (int)tile.size(), (unsigned)obstacles.size(),
                                obstacles.data(), 2.0f, 0.5f, tileSize);
    if (out != nullptr)
    {
        c.bytes.assign(out, out + size);
        dtFree(out);
    }
    return c;
}

// This is a view into the vector and not a copy: it holds while b lives and is not resized, and b
// must contain at least a whole header.
const dtTileHeader& Header(const std::vector<unsigned char>& b)
{
    return *reinterpret_cast<const dtTileHeader*>(b.data());
}

// Signed area in the xz plane by the shoelace sum, with the sign arranged so that the winding of
// stored polygons comes out positive. The corners (0, 0), (0, 10), (10, 0) in x and z add 0 + 100
// + 0, halved to 50; in the reverse order they give -50.
float PolyArea(const std::vector<unsigned char>& b, int i)
{
    const dtTileLayout l = dtComputeTileLayout(Header(b));
    const dtPoly& p = reinterpret_cast<const dtPoly*>(b.data() + l.polys)[i];
    const float* v = reinterpret_cast<const float*>(b.data() + l.verts);
    float a = 0;
    for (int k = 0; k < p.vertCount; ++k)
    {
        const float* s = v + p.verts[k] * 3;
        // The modulo joins the last corner back to the first; without that closing edge the sum
        // would change with the polygon's position.
        const float* e = v + p.verts[(k + 1) % p.vertCount] * 3;
        a += e[0] * s[2] - s[0] * e[2];
    }
    return a * 0.5f;
}
} // namespace

TEST(TileCarving, ABoxInASquareLeavesARingWithTheSquaresAreaAndBorders)
{
    W::Tile tile = W::SquareTile();
    // Area and flags are set so that the loop below can tell whether a piece inherited them from
    // the polygon it was cut from.
    tile.polys[0].area = 3;
    tile.polys[0].flags = 8;
    const std::vector<unsigned char> bytes = W::Write(tile);
    // The box spans 4 to 6 in x and z; grown by 0.5 on each side, its hole runs from 3.5 to 6.5.
    const Carved c = Carve(bytes, {BoxAt(5, 0.5f, 5, 1, 0.5f)});
    ASSERT_EQ(c.result, kCarveTileCarved);
    ASSERT_FALSE(c.bytes.empty());
    const dtTileHeader& h = Header(c.bytes);
    EXPECT_EQ(h.bvNodeCount, 0);
    EXPECT_EQ(h.x, 0);
    EXPECT_EQ(h.detailMeshCount, h.polyCount);
    // A convex piece can lie against only one side of a convex hole, because touching two sides
    // would make it reach into the hole. Four sides therefore need at least four pieces.
    ASSERT_GE(h.polyCount, 4);
    const dtTileLayout l = dtComputeTileLayout(h);
    EXPECT_EQ(l.total, c.bytes.size());
    const dtPoly* polys = reinterpret_cast<const dtPoly*>(c.bytes.data() + l.polys);
    float area = 0;
    int borderSides[8] = {0};
    for (int i = 0; i < h.polyCount; ++i)
    {
        EXPECT_LE(polys[i].vertCount, 6);
        EXPECT_EQ(polys[i].area, 3);
        EXPECT_EQ(polys[i].flags, 8u);
        EXPECT_GT(PolyArea(c.bytes, i), 0.0f) << i;  // wound as the stored polygons
        area += PolyArea(c.bytes, i);
        for (int k = 0; k < polys[i].vertCount; ++k)
        {
            // A neighbour entry has three forms: 0 for no neighbour, DT_EXT_LINK with the tile
            // side in the low three bits for an edge on the tile border, and otherwise the
            // neighbour's polygon index plus one. That is why n may equal polyCount.
            const unsigned short n = polys[i].neis[k];
            if (n & DT_EXT_LINK)
            {
                ++borderSides[n & 7];
            }
            else if (n != 0)
            {
                EXPECT_LE(n, h.polyCount);
            }
        }
    }
    // The ring is one walkable piece: pieces meeting part way along an edge were given the shared
    // vertices, so every piece is reached over links from the first.
    std::vector<bool> reached((size_t)h.polyCount, false);
    std::vector<int> open = {0};
    reached[0] = true;
    while (!open.empty())
    {
        const int i = open.back();
        open.pop_back();
        for (int k = 0; k < polys[i].vertCount; ++k)
        {
            const unsigned short n = polys[i].neis[k];
            if (n != 0 && !(n & DT_EXT_LINK) && !reached[n - 1u])
            {
                // Marking a piece when it is pushed, not when it is popped, keeps it from entering
                // the stack twice.
                reached[n - 1u] = true;
                open.push_back(n - 1);
            }
        }
    }
    for (int i = 0; i < h.polyCount; ++i)
        EXPECT_TRUE(reached[(size_t)i]) << i;
    // The square minus the box grown by the agent radius (3 x 3, corners mitered to points).
    EXPECT_NEAR(area, 100.0f - 9.0f, 1e-3f);
    // The four tile sides have the even numbers. Each must keep a marked border edge, or a
    // neighbouring tile would have nothing to link to on that side.
    for (int side : {0, 2, 4, 6})
        EXPECT_GE(borderSides[side], 1) << side;

    // The mesh takes the new bytes: the centre is gone, the corners remain.
    TestNavMesh mesh;
    ASSERT_TRUE(dtStatusSucceed(mesh.Add(c.bytes)));
    TestQuery q(mesh.mesh.get());
    // The search box reaches only 0.1 sideways. Around the centre it covers 4.9 to 5.1, well
    // inside the hole, so a ring polygon cannot be picked up by mistake.
    const float ext[3] = {0.1f, 1, 0.1f};
    dtPolyRef ref = 0;
    float nearest[3];
    const float centre[3] = {5, 0, 5}, corner[3] = {0.5f, 0, 0.5f};
    q.query->findNearestPoly(centre, ext, &q.filter, &ref, nearest);
    EXPECT_EQ(ref, 0u);
    q.query->findNearestPoly(corner, ext, &q.filter, &ref, nearest);
    EXPECT_NE(ref, 0u);
}

TEST(TileCarving, CutPolygonsGetAFanDetailAndUncutOnesKeepTheirBytes)
{
    // Two squares side by side; only the right one is cut.
    W::Tile tile = W::EmptyTile();
    W::AddRectangle(tile, 0, 0, 5, 10);
    // This rectangle covers x 5 to 10 and shares the edge at x = 5 with polygon 0.
    const int right = W::AddRectangle(tile, 5, 0, 10, 10);
    tile.polys[0].detailVerts = {{2.5f, 0, 5}};
    // Detail triangles number the polygon's own corners first, so after four corners index 4 is
    // the detail vertex in the middle.
    tile.polys[0].detailTris = {{0, 1, 4, 1}, {1, 2, 4, 1}, {2, 3, 4, 1}, {3, 0, 4, 1}};
    (void)right;
    W::FitBounds(tile);
    const std::vector<unsigned char> bytes = W::Write(tile);
    const dtTileLayout sl = dtComputeTileLayout(Header(bytes));
    // With the radius added the hole covers x 6.5 to 8.5 and z 4 to 6, clear of the left
    // rectangle, which ends at x = 5.
    const Carved c = Carve(bytes, {BoxAt(7.5f, 0.5f, 5, 0.5f, 0.5f)});
    ASSERT_EQ(c.result, kCarveTileCarved);
    const dtTileHeader& h = Header(c.bytes);
    const dtTileLayout l = dtComputeTileLayout(h);
    const dtDetailMesh* d = reinterpret_cast<const dtDetailMesh*>(c.bytes.data() + l.detailMeshes);
    const dtPoly* polys = reinterpret_cast<const dtPoly*>(c.bytes.data() + l.polys);
    // The uncut polygon comes first, with its detail vertex and triangles byte for byte.
    ASSERT_EQ(d[0].vertCount, 1);
    ASSERT_EQ(d[0].triCount, 4);
    // The 12 bytes are the three floats of one vertex; the 32 bytes compared next are four
    // triangles of four 16-bit values.
    EXPECT_EQ(0, std::memcmp(c.bytes.data() + l.detailVerts, bytes.data() + sl.detailVerts, 12));
    EXPECT_EQ(0, std::memcmp(c.bytes.data() + l.detailTris, bytes.data() + sl.detailTris, 32));
    for (int i = 1; i < h.polyCount; ++i)
    {
        // A fan uses nothing but the polygon's corners, so it needs no detail vertices, and n
        // corners give n - 2 triangles.
        EXPECT_EQ(d[i].vertCount, 0);
        ASSERT_EQ(d[i].triCount, polys[i].vertCount - 2);
        uint16_t t[4];
        std::memcpy(t, c.bytes.data() + l.detailTris + d[i].triBase * 8, sizeof(t));
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[1], 1);
        EXPECT_EQ(t[2], 2);
        // Value 4 goes with the edge from corner 1 to 2, 1 with the edge from 0 to 1, and 0x10
        // with the edge from 2 to 0. The last of these lies on the outline only if the piece is a
        // triangle: 1 + 4 + 0x10 = 0x15, otherwise 5.
        EXPECT_EQ(t[3], polys[i].vertCount == 3 ? 0x15 : 5);
    }
    // The piece beside the uncut square (x 5 to 6.5) keeps their whole shared edge: each names the other.
    int toLeft = 0, fromLeft = 0;
    for (int i = 1; i < h.polyCount; ++i)
        for (int k = 0; k < polys[i].vertCount; ++k)
            toLeft += polys[i].neis[k] == 1;
    // Entry 1 would be polygon 0 itself, so a cut piece shows as a larger number. Border edges
    // have to be masked out, since the DT_EXT_LINK bit makes them large too.
    for (int k = 0; k < polys[0].vertCount; ++k)
        fromLeft += polys[0].neis[k] > 1 && !(polys[0].neis[k] & DT_EXT_LINK);
    EXPECT_EQ(toLeft, 1);
    EXPECT_EQ(fromLeft, 1);
    TestNavMesh mesh;
    EXPECT_TRUE(dtStatusSucceed(mesh.Add(c.bytes)));
}

TEST(TileCarving, ResultsWithoutACut)
{
    const std::vector<unsigned char> square = W::Write(W::SquareTile());
    std::vector<unsigned char> badMagic = square;
    badMagic[0] ^= 0xFF;
    // The header still counts every section, so the layout it describes ends four bytes after the
    // data does.
    std::vector<unsigned char> shortBytes(square.begin(), square.end() - 4);
    NavMeshCarveData capsuleShape = BoxAt(5, 0.5f, 5, 1, 0.5f);
    capsuleShape.shape = 7;
    // The numbers behind the cases: the box at x = 20 begins at 18.5 once grown, past the tile's
    // end at 10; the one at y = 3.5 has its underside at 3, above an agent of height 2 on the
    // floor; the one of half width 6 grows to cover -1.5 to 11.5, so nothing of the tile remains.
    struct Case
    {
        const char* what;
        const std::vector<unsigned char>* tile;
        std::vector<NavMeshCarveData> obstacles;
        // A tile that is covered entirely counts as carved although it yields no data, which sets
        // it apart from the unchanged cases.
        int result;
        bool data;
    } cases[] = {
        {"no obstacle", &square, {}, kCarveTileUnchanged, false},
        {"beside the tile", &square, {BoxAt(20, 0.5f, 5, 1, 0.5f)}, kCarveTileUnchanged, false},
        {"higher than an agent", &square, {BoxAt(5, 3.5f, 5, 1, 0.5f)}, kCarveTileUnchanged, false},
        {"unknown shape", &square, {capsuleShape}, kCarveTileUnchanged, false},
        {"covering it all", &square, {BoxAt(5, 0.5f, 5, 6, 0.5f)}, kCarveTileCarved, false},
        {"wrong magic", &badMagic, {BoxAt(5, 0.5f, 5, 1, 0.5f)}, kCarveTileInvalid, false},
        {"sections past the bytes", &shortBytes, {BoxAt(5, 0.5f, 5, 1, 0.5f)}, kCarveTileInvalid, false},
    };
    for (const Case& c : cases)
    {
        const Carved r = Carve(*c.tile, c.obstacles);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(!r.bytes.empty(), c.data) << c.what;
    }
}

TEST(TileCarving, ACapsuleAndTwoOverlappingBoxesCutOnce)
{
    // The grid is 4 by 4 cells of 2.5, so the point (5, 5) is a corner shared by four cells and
    // the hole has to be cut out of several polygons.
    const std::vector<unsigned char> grid = W::Write(W::GridTile(0, 0, 4, 4, 2.5f));
    NavMeshCarveData cap = BoxAt(5, 1, 5, 0.5f, 1);
    cap.shape = 0;
    const Carved one = Carve(grid, {cap});
    ASSERT_EQ(one.result, kCarveTileCarved);
    float area = 0;
    for (int i = 0; i < Header(one.bytes).polyCount; ++i)
        area += PolyArea(one.bytes, i);
    // An octagon round a circle of radius 1 (0.5 grown by 0.5): 8 tan(22.5) r^2.
    EXPECT_NEAR(area, 100.0f - 8 * 0.41421356f, 1e-2f);

    // Grown, the boxes cover x 2.5 to 5.5 and 4.5 to 7.5, both with z 3.5 to 6.5. Their union is 5
    // by 3; taking the shared strip away twice would remove 18 instead of 15.
    const Carved two = Carve(grid, {BoxAt(4, 0.5f, 5, 1, 0.5f), BoxAt(6, 0.5f, 5, 1, 0.5f)});
    ASSERT_EQ(two.result, kCarveTileCarved);
    area = 0;
    for (int i = 0; i < Header(two.bytes).polyCount; ++i)
        area += PolyArea(two.bytes, i);
    EXPECT_NEAR(area, 100.0f - 5 * 3, 1e-2f);
    TestNavMesh mesh;
    EXPECT_TRUE(dtStatusSucceed(mesh.Add(two.bytes)));
}

TEST(TileCarving, AFailedAllocationLeavesTheTileOutAndSaysSo)
{
    // Replaces the navigation allocator for the length of a scope. The destructor clears the hooks
    // however the scope is left, so later tests do not inherit the failure.
    struct FailingAllocations
    {
        static void* Fail(int) { return nullptr; }
        FailingAllocations() { dtAllocSetCustom(&Fail, nullptr, &Fail, nullptr, nullptr); }
        ~FailingAllocations() { dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr); }
    };
    const std::vector<unsigned char> square = W::Write(W::SquareTile());
    LogCapture log;
    Carved c;
    {
        FailingAllocations failing;
        c = Carve(square, {BoxAt(5, 0.5f, 5, 1, 0.5f)});
    }
    // A tile covered whole gives this same pair of carved and empty, so the log line is counted as
    // well to show that the allocation was the cause.
    EXPECT_EQ(c.result, kCarveTileCarved);
    EXPECT_TRUE(c.bytes.empty());
    EXPECT_EQ(1u, LogCapture::Count("a carved navigation tile could not be allocated"));
    // Nothing was cut at all: nothing to allocate, nothing said.
    {
        FailingAllocations failing;
        c = Carve(square, {BoxAt(30, 0.5f, 5, 1, 0.5f)});
    }
    EXPECT_EQ(c.result, kCarveTileUnchanged);
    // The count covers the whole life of log, so it stays at the one message from the first
    // attempt.
    EXPECT_EQ(1u, LogCapture::Count("a carved navigation tile could not be allocated"));
}

// Every cut piece lies on the stored detail surface: its corners take their heights from it, and a
// piece with as many corners as its source had (polygon plus detail) vertices gets the fan, any other
// piece the stored triangles clipped to it (covering it, corners indexed past its own vertices, on
// the surface).
TEST(TileCarving, CutPiecesTakeTheirHeightsAndDetailFromTheStoredSurface)
{
    // A square with its middle raised to 1 (a pyramid of four detail triangles).
    W::Tile pyramid = W::SquareTile();
    pyramid.polys[0].detailVerts = {{5, 1, 5}};
    pyramid.polys[0].detailTris = {{0, 1, 4, 0}, {1, 2, 4, 0}, {2, 3, 4, 0}, {3, 0, 4, 0}};
    // A flat triangle without detail vertices, and one with a detail vertex inside.
    W::Tile triangle = W::EmptyTile();
    triangle.verts = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
    triangle.polys.resize(1);
    triangle.polys[0].verts = {0, 1, 2};
    W::FitBounds(triangle);
    W::Tile withDetail = triangle;
    withDetail.polys[0].detailVerts = {{3, 0, 3}};
    withDetail.polys[0].detailTris = {{0, 1, 3, 0}, {1, 2, 3, 0}, {2, 0, 3, 0}};
    // Height of the pyramid over (x, z): 1 at the middle, falling evenly to 0 at the sides. At
    // (7.5, 5) it is 1 - 2.5 / 5 = 0.5.
    auto pyramidHeight = [](float x, float z) { return 1.0f - std::max(std::fabs(x - 5), std::fabs(z - 5)) / 5.0f; };
    auto flat = [](float, float) { return 0.0f; };
    struct Case
    {
        const char* name;
        W::Tile tile;
        NavMeshCarveData box;
        // This count picks the branch in the loop below: a piece with exactly so many corners must
        // carry a fan, any other piece clipped triangles.
        int sourceVerts;  // polygon plus detail vertices of the source
        float (*height)(float, float);
        bool fans;  // some piece has the source's count of vertices
    } const cases[] = {
        {"pyramid", pyramid, BoxAt(6.5f, 0.5f, 6, 0.5f, 0.5f), 5, pyramidHeight, false},
        {"triangle", triangle, BoxAt(2, 0.5f, 2, 0.5f, 0.5f), 3, flat, true},
        {"triangle with detail", withDetail, BoxAt(2, 0.5f, 2, 0.5f, 0.5f), 4, flat, true},
    };
    for (const Case& c : cases)
    {
        const Carved r = Carve(W::Write(c.tile), {c.box});
        ASSERT_EQ(kCarveTileCarved, r.result) << c.name;
        ASSERT_FALSE(r.bytes.empty()) << c.name;
        const dtTileHeader& h = Header(r.bytes);
        const dtTileLayout l = dtComputeTileLayout(h);
        const dtPoly* polys = reinterpret_cast<const dtPoly*>(r.bytes.data() + l.polys);
        const dtDetailMesh* d = reinterpret_cast<const dtDetailMesh*>(r.bytes.data() + l.detailMeshes);
        const float* v = reinterpret_cast<const float*>(r.bytes.data() + l.verts);
        const float* dv = reinterpret_cast<const float*>(r.bytes.data() + l.detailVerts);
        bool sawFan = false, sawClipped = false;
        for (int i = 0; i < h.polyCount; ++i)
        {
            const dtPoly& p = polys[i];
            for (int k = 0; k < p.vertCount; ++k)
            {
                const float* q = v + p.verts[k] * 3;
                EXPECT_NEAR(c.height(q[0], q[2]), q[1], 1e-3f) << c.name << " polygon " << i;
            }
            if (p.vertCount == c.sourceVerts)
            {
                sawFan = true;
                EXPECT_EQ(0, d[i].vertCount) << c.name;
                ASSERT_EQ(p.vertCount - 2, d[i].triCount) << c.name;
                // Fan triangle j joins corners 0, j - 1 and j. With four corners j = 2 gives (0,
                // 1, 2) with flags 5, and j = 3 gives (0, 2, 3) with flags 0x14.
                for (int j = 2; j < p.vertCount; ++j)
                {
                    uint16_t t[4];
                    std::memcpy(t, r.bytes.data() + l.detailTris + (d[i].triBase + j - 2) * 8, sizeof(t));
                    EXPECT_EQ(0, t[0]);
                    EXPECT_EQ(j - 1, t[1]);
                    EXPECT_EQ(j, t[2]);
                    EXPECT_EQ(4 | (j == 2 ? 1 : 0) | (j == p.vertCount - 1 ? 0x10 : 0), t[3]) << c.name;
                }
                continue;
            }
            sawClipped = true;
            ASSERT_GT(d[i].vertCount, 0) << c.name << " polygon " << i;
            float covered = 0;
            for (int t = 0; t < d[i].triCount; ++t)
            {
                uint16_t tri[4];
                std::memcpy(tri, r.bytes.data() + l.detailTris + (d[i].triBase + t) * 8, sizeof(tri));
                const float* corner[3];
                for (int k = 0; k < 3; ++k)
                {
                    ASSERT_GE(tri[k], p.vertCount) << c.name;
                    ASSERT_LT(tri[k], p.vertCount + d[i].vertCount) << c.name;
                    // Indices from p.vertCount upwards select the piece's own detail vertices, so
                    // vertCount is taken off before vertBase is added: in a piece of four corners,
                    // index 4 is the vertex at vertBase.
                    corner[k] = dv + (d[i].vertBase + tri[k] - p.vertCount) * 3;
                    EXPECT_NEAR(c.height(corner[k][0], corner[k][2]), corner[k][1], 1e-3f) << c.name;
                }
                // Signed like PolyArea, so a triangle turned over would subtract. Gaps, overlaps
                // or flipped triangles would then show as a difference from the area of the piece.
                covered += 0.5f * ((corner[2][0] - corner[0][0]) * (corner[1][2] - corner[0][2]) -
                                   (corner[1][0] - corner[0][0]) * (corner[2][2] - corner[0][2]));
            }
            EXPECT_NEAR(PolyArea(r.bytes, i), covered, 1e-3f) << c.name << " polygon " << i;
        }
        EXPECT_EQ(c.fans, sawFan) << c.name;
        EXPECT_TRUE(sawClipped) << c.name;
        TestNavMesh mesh;
        EXPECT_TRUE(dtStatusSucceed(mesh.Add(r.bytes))) << c.name;
    }
}
