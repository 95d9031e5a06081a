// The tile format, its byte-order swaps, and the mesh of tiles: adding and removing, references,
// links across borders, off-mesh connections and box queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshMemory.h"
#include "Runtime/Navigation/NavMeshTileData.h"
#include "Tests/Navigation/NavigationFixtures.h"

namespace
{
namespace W = NavMeshTileWriter;

// Overwrites four bytes in the machine's own byte order. memcpy keeps this valid at offsets that
// are not aligned; the caller must leave four bytes from at.
void PutI32(std::vector<unsigned char>& b, size_t at, int32_t v)
{
    memcpy(&b[at], &v, 4);
}

// Follows a polygon's or connection's link chain and keeps its order. The pointers lead to the
// mesh's own links, so they are read before the mesh is changed again.
std::vector<const dtLink*> Links(const dtNavMesh& mesh, dtPolyRef ref)
{
    std::vector<const dtLink*> out;
    for (const dtLink* l = mesh.getFirstLink(ref); l; l = mesh.getNextLink(l))
        out.push_back(l);
    return out;
}

// Gathers the references from a box query. Results may arrive in several batches, so each call
// appends instead of replacing.
struct CollectAll : public dtQueryCallback
{
    std::vector<dtPolyRef> refs;
    void process(const dtMeshTile*, const dtPolyRef* r, dtPoly const* const*, int n) override
    {
        refs.insert(refs.end(), r, r + n);
    }
};
} // namespace

TEST(NavMeshGeometry, TolerancesAxesAndSides)
{
    const float a[3] = {0, 0, 0};
    const float near[3] = {1.0f / 20000.0f, 0, 0};
    const float far[3] = {1.0f / 10000.0f, 0, 0};
    // The offsets, 0.00005 and 0.0001, lie on either side of the distance below which two points
    // count as equal.
    EXPECT_TRUE(dtVequal(a, near));
    EXPECT_FALSE(dtVequal(a, far));

    const float bmin[3] = {0, 0, 0}, bmax[3] = {10, 1, 10};
    struct Case
    {
        float x, z;
        // Sides count in eighths of a turn from +x (0) through +z (2), -x (4) and -z (6), with the
        // diagonals between them, and 255 means inside. The box is half open: x 10, on the upper
        // bound, already counts as outside on side 0, while x 0, on the lower bound, is still
        // inside.
        int side;
    } cases[] = {{5, 5, 255}, {12, -1, 7}, {12, 5, 0}, {12, 12, 1}, {5, 12, 2}, {-1, 12, 3},
                 {-1, 5, 4},  {-1, -1, 5}, {5, -1, 6}, {10, 5, 0},  {0, 5, 255}};
    for (const Case& c : cases)
    {
        const float p[3] = {c.x, 0, c.z};
        EXPECT_EQ(c.side, classifyPoint(p, bmin, bmax)) << c.x << "," << c.z;
    }

    const float sq[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    const float touching[] = {1, 0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 0};
    const float overlapping[] = {0.999f, 0, 0, 0.999f, 0, 1, 2, 0, 1, 2, 0, 0};
    EXPECT_FALSE(dtOverlapPolyPoly2D(sq, 4, touching, 4));
    EXPECT_TRUE(dtOverlapPolyPoly2D(sq, 4, overlapping, 4));

    // The tiles' winding: a point on the outline is inside; outside on any side is not.
    const float onEdge[3] = {0, 0, 0.5f}, inside[3] = {0.5f, 0, 0.5f}, outside[3] = {1.5f, 0, 0.5f};
    EXPECT_TRUE(dtPointInPolygon(onEdge, sq, 4));
    EXPECT_TRUE(dtPointInPolygon(inside, sq, 4));
    EXPECT_FALSE(dtPointInPolygon(outside, sq, 4));

    // A segment outside and parallel to an edge stops at that edge.
    const float p0[3] = {-1, 0, 0}, p1[3] = {-1, 0, 1};
    float tmin, tmax;
    int smin, smax;
    EXPECT_FALSE(dtIntersectSegmentPoly2D(p0, p1, sq, 4, tmin, tmax, smin, smax));
    const float q0[3] = {-1, 0, 0.5f}, q1[3] = {2, 0, 0.5f};
    // The segment runs 3 units from x -1 to x 2 and crosses the unit square from x 0 to x 1, so it
    // enters after 1/3 and leaves after 2/3 of its length. smin and smax name the edges crossed by
    // their first vertex.
    EXPECT_TRUE(dtIntersectSegmentPoly2D(q0, q1, sq, 4, tmin, tmax, smin, smax));
    EXPECT_NEAR(1.0f / 3.0f, tmin, 1e-6f);
    EXPECT_NEAR(2.0f / 3.0f, tmax, 1e-6f);
    EXPECT_EQ(0, smin); // the -x edge, from vertex 0
    EXPECT_EQ(2, smax); // the +x edge

    // Heights inside a sloped triangle; a point outside keeps the height as it was.
    const float ta[3] = {0, 0, 0}, tb[3] = {0, 0, 1}, tc[3] = {1, 2, 0};
    const float in[3] = {0.5f, 9, 0.25f}, out[3] = {2, 9, 2};
    float h = -7;
    // The triangle's plane rises 2 per unit of x, so x 0.5 gives height 1. The point's own y of 9
    // is ignored.
    EXPECT_TRUE(dtClosestHeightPointTriangle(in, ta, tb, tc, h));
    EXPECT_NEAR(1.0f, h, 1e-5f);
    h = -7;
    EXPECT_FALSE(dtClosestHeightPointTriangle(out, ta, tb, tc, h));
    EXPECT_EQ(-7, h);

    struct FloorCase
    {
        float x;
        // The negative rows tell rounding down from cutting off the fraction: -0.5 and even -1e-9
        // must give -1, where a plain cast gives 0. Whole negatives such as -3 must stay as they
        // are and not drop one further.
        int floor;
    } floors[] = {{2.5f, 2}, {0.0f, 0}, {-0.5f, -1}, {-1.0f, -1}, {-2.25f, -3}, {-1e-9f, -1}, {-3.0f, -3}};
    for (const FloorCase& c : floors)
        EXPECT_EQ(c.floor, FloorfToInt(c.x)) << c.x;
}

TEST(NavMeshTileFormat, AddTileStatusesOverFixtures)
{
    // Alters one byte of polygon 0 in an already written tile, which allows values a fixture might
    // not be able to express. fieldOffset counts from the start of the polygon record; the table
    // uses 28 for the vertex count and 29 for the area.
    auto withPolyByte = [](W::Tile tile, size_t fieldOffset, unsigned char value) {
        std::vector<unsigned char> b = W::Write(tile);
        b[W::ReadSections(b).polys + fieldOffset] = value;
        return b;
    };
    auto withEscapePastEnd = [](W::Tile tile) {
        std::vector<unsigned char> b = W::Write(tile);
        const W::Sections s = W::ReadSections(b);
        // A node takes 16 bytes with its index in the last four, and a negative index is an
        // escape: the number of nodes to skip. Skipping one more than the tile holds would carry
        // the walk past the array, so the tile must be refused.
        PutI32(b, s.bvNodes + 12, -(s.bvNodeCount + 1)); // the root's escape
        return b;
    };
    auto withVersion = [](int version) {
        W::Tile t = W::SquareTile();
        t.version = version;
        return W::Write(t);
    };
    W::Tile badMagic = W::SquareTile();
    badMagic.magic = 0x444E4157;
    std::vector<unsigned char> longer = W::Write(W::SquareTile());
    longer.insert(longer.end(), 4, 0);
    std::vector<unsigned char> shorter = W::Write(W::SquareTile());
    shorter.resize(shorter.size() - 4);
    W::Tile badVertex = W::SquareTile();
    badVertex.polys[0].verts[2] = 9;
    W::Tile badNeighbour = W::SquareTile();
    // The tile has a single polygon, so a neighbour value of 2 on its third edge points at a
    // polygon that does not exist.
    badNeighbour.polys[0].neighbours = {0, 0, 2, 0};
    W::Tile badDetail = W::SquareTile();
    badDetail.polys[0].detailTris = {{0, 1, 7, 0}};

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        // The top bit means failure and the low bits say why: 1 for the magic number, 2 for the
        // version, 8 for contents that break a rule. A block whose size differs from what its
        // header adds up to, longer or shorter, gets the bare failure 0x80000000.
        dtStatus status;
    } cases[] = {
        {"empty", W::Write(W::EmptyTile()), NAV_STATUS_SUCCESS},
        {"square", W::Write(W::SquareTile()), NAV_STATUS_SUCCESS},
        {"L corridor", W::Write(W::LCorridorTile()), NAV_STATUS_SUCCESS},
        {"islands", W::Write(W::TwoIslandsTile()), NAV_STATUS_SUCCESS},
        {"version 15", withVersion(15), 0x80000002},
        {"bad magic", W::Write(badMagic), 0x80000001},
        {"longer", longer, 0x80000000},
        {"shorter", shorter, 0x80000000},
        {"vertCount 7", withPolyByte(W::SquareTile(), 28, 7), 0x80000008},
        {"vertCount 2", withPolyByte(W::SquareTile(), 28, 2), 0x80000008},
        {"area 32", withPolyByte(W::SquareTile(), 29, 32), 0x80000008},
        {"escape past the nodes", withEscapePastEnd(W::TwoIslandsTile()), 0x80000008},
        {"vertex index", W::Write(badVertex), 0x80000008},
        {"neighbour index", W::Write(badNeighbour), 0x80000008},
        {"detail triangle index", W::Write(badDetail), 0x80000008},
    };
    for (Case& c : cases)
    {
        // A fresh mesh for each row lets the tile count show that a refused tile leaves nothing
        // behind.
        TestNavMesh nav;
        EXPECT_EQ(c.status, nav.Add(c.bytes)) << c.name;
        EXPECT_EQ(c.status == NAV_STATUS_SUCCESS ? 1 : 0, nav.mesh->getTileCount()) << c.name;
    }
}

TEST(NavMeshTileFormat, SwapsConvertBothWaysAndRefuseWhatTheyCannotHold)
{
    for (const W::Tile& fixture : {W::EmptyTile(), W::SquareTile(), W::LCorridorTile(), W::TwoIslandsTile()})
    {
        W::Tile other = fixture;
        other.otherByteOrder = true;
        const std::vector<unsigned char> native = W::Write(fixture);
        const std::vector<unsigned char> foreign = W::Write(other);
        ASSERT_NE(native, foreign);

        std::vector<unsigned char> b = native;
        // The data swap finds its sections through the counts in the header, so it needs the
        // header in native order. Going out, the body is therefore swapped first and the header
        // second; coming in, the header goes first. A refused swap must leave the bytes untouched,
        // which the comparison after the failed call checks.
        EXPECT_TRUE(dtNavMeshDataSwapEndian(b.data(), (int)b.size()));
        EXPECT_TRUE(dtNavMeshHeaderSwapEndian(b.data()));
        EXPECT_EQ(foreign, b);
        // Arriving in the other order: the data swap needs the header converted first.
        EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data(), (int)b.size()));
        EXPECT_EQ(foreign, b);
        EXPECT_TRUE(dtNavMeshHeaderSwapEndian(b.data()));
        EXPECT_TRUE(dtNavMeshDataSwapEndian(b.data(), (int)b.size()));
        EXPECT_EQ(native, b);
    }

    // A body the block cannot hold is left alone, whatever the header claims.
    std::vector<unsigned char> b = W::Write(W::LCorridorTile());
    const std::vector<unsigned char> before = b;
    PutI32(b, 24, 100000); // vertCount
    // Taken after the count is altered, so the comparison below covers the changed header as well
    // and shows that the refused call wrote nothing.
    std::vector<unsigned char> claimed = b;
    EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data(), (int)b.size()));
    EXPECT_EQ(claimed, b);
    b = before;
    EXPECT_FALSE(dtNavMeshDataSwapEndian(b.data(), (int)b.size() - 8));
    EXPECT_EQ(before, b);

    W::Tile wrong = W::SquareTile();
    wrong.version = 15;
    b = W::Write(wrong);
    claimed = b;
    EXPECT_FALSE(dtNavMeshHeaderSwapEndian(b.data()));
    EXPECT_EQ(claimed, b);
}

TEST(NavMesh, LayersCellsAndReferences)
{
    TestNavMesh nav;
    const std::vector<unsigned char> square = W::Write(W::SquareTile());
    dtTileRef first = 0, second = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(square, 0, &first));
    // One cell holds at most one tile per layer. The same cell and layer fail again, while layer 1
    // of the same cell is accepted and takes the next slot.
    EXPECT_EQ(NAV_STATUS_FAILURE, nav.Add(square, 0));
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(square, 1, &second));
    // Salt 1 in bits 48-63, the tile slot in bits 20-47: the same numbers on every target.
    EXPECT_EQ(0x0001000000000000ull, first);
    EXPECT_EQ(0x0001000000100000ull, second);
    EXPECT_EQ(first, nav.mesh->getTileRefAt(0, 0, 0));
    EXPECT_EQ(second, nav.mesh->getTileRefAt(1, 0, 0));
    dtMeshTile* both[4];
    EXPECT_EQ(2, nav.mesh->getTilesAt(0, 0, both, 4));
    // A neighbour on layer 1 links only to the layer-1 tile.
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(1, 0), 1));
    EXPECT_TRUE(Links(*nav.mesh, nav.Poly(0, 0, 0, 0)).empty());
    ASSERT_EQ(1u, Links(*nav.mesh, nav.Poly(0, 0, 0, 1)).size());
    EXPECT_EQ(nav.Poly(1, 0, 0, 1), Links(*nav.mesh, nav.Poly(0, 0, 0, 1))[0]->ref);

    // Cells at the edges of the int range have no neighbours beyond them.
    W::Tile edge = W::SquareTile();
    edge.x = 2147483647;
    edge.y = -2147483647 - 1;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(edge));
    // One column past the largest int would wrap round to the smallest. A tile is put exactly
    // there, so a neighbour lookup that wrapped would find it and return 1 instead of 0.
    edge.x = -2147483647 - 1;
    edge.y = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(edge)); // where a wrapped column would land
    EXPECT_EQ(0, nav.mesh->getNeighbourTilesAt(2147483647, 0, 0, both, 4));

    // Cells are 10 wide and found by rounding down: z 25 falls in row 2, and x -0.0001 in column
    // -1. Cutting off the fraction would put that x in column 0.
    const float pos[3] = {-0.0001f, 0, 25};
    int tx = 0, ty = 0;
    nav.mesh->calcTileLoc(pos, &tx, &ty);
    EXPECT_EQ(-1, tx);
    EXPECT_EQ(2, ty);

    // The kind is read first: a polygon reference of kind 2 does not resolve.
    const dtMeshTile* tile;
    const dtPoly* poly;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->getTileAndPolyByRef(nav.Poly(0, 0, 0), &tile, &poly));
    // The kind starts at bit 16, between the polygon index and the tile slot. Salt, slot and index
    // are all valid here, so the kind alone makes the lookup fail.
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM,
              nav.mesh->getTileAndPolyByRef(nav.Poly(0, 0, 0) | (2u << 16), &tile, &poly));
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM,
              nav.mesh->getTileAndPolyByRef(nav.Poly(0, 0, 1), &tile, &poly));
    EXPECT_EQ(NAV_STATUS_FAILURE, nav.mesh->getTileAndPolyByRef(0, &tile, &poly));
}

TEST(NavMesh, NeighbourTilesLinkOverTheSharedPartOfTheBorder)
{
    TestNavMesh nav;
    W::Tile right = W::EmptyTile(1, 0);
    W::AddRectangle(right, 10, 0, 20, 5);
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(0, 0)));
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(right));
    const dtPolyRef a = nav.Poly(0, 0, 0), b = nav.Poly(1, 0, 0);

    const std::vector<const dtLink*> fromA = Links(*nav.mesh, a);
    ASSERT_EQ(1u, fromA.size());
    EXPECT_EQ(b, fromA[0]->ref);
    EXPECT_EQ(0, fromA[0]->side);
    EXPECT_EQ(2, fromA[0]->edge); // the +x edge runs from z 10 to z 0
    // The bounds give the shared part as a fraction of the edge in 255ths. The edge runs from z 10
    // to z 0 and the neighbour covers z 5 to 0, the second half: 0.5 * 255 is cut to 127, and the
    // end is 255. Seen from B the whole edge is shared, so its link runs from 0 to 255.
    EXPECT_EQ(127, fromA[0]->bmin);
    EXPECT_EQ(255, fromA[0]->bmax);
    const std::vector<const dtLink*> fromB = Links(*nav.mesh, b);
    ASSERT_EQ(1u, fromB.size());
    EXPECT_EQ(a, fromB[0]->ref);
    EXPECT_EQ(4, fromB[0]->side);
    EXPECT_EQ(0, fromB[0]->bmin);
    EXPECT_EQ(255, fromB[0]->bmax);

    dtPolyRef neis[4 * 2];
    ASSERT_EQ(4, nav.mesh->getPolyGeometry(a, nullptr, neis, 2));
    // Each edge owns two entries here, so the neighbours of edge 2 start at index 4. Edge 0 has no
    // neighbour and its entry stays 0.
    EXPECT_EQ(b, neis[2 * 2]);
    EXPECT_EQ(0u, neis[0]);

    // Removing A takes its links and the links into it; its references stop resolving.
    const unsigned char* data = nullptr;
    int size = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->removeTile(nav.mesh->getTileRefAt(0, 0, 0), &data, &size));
    // The mesh was not given ownership of these bytes, so removal hands back the caller's own
    // pointer and size.
    EXPECT_EQ(nav.tiles[0].data(), data);
    EXPECT_EQ((int)nav.tiles[0].size(), size);
    EXPECT_FALSE(nav.mesh->isValidPolyRef(a));
    EXPECT_TRUE(Links(*nav.mesh, b).empty());
    // Polygon 0 of kind 0 has the same number as its tile's reference, so a can stand in for the
    // tile here. It is out of date by now, and a second removal must fail.
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM, nav.mesh->removeTile(a, nullptr, nullptr));
    // A new tile in the freed slot does not revive the old references.
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(0, 0)));
    EXPECT_EQ(0x0001000000000000ull, a);
    // The new tile takes the same slot with the salt raised from 1 to 2, which is what separates
    // the new reference from the old. Its arrival also restores the link from B.
    EXPECT_EQ(0x0002000000000000ull, nav.Poly(0, 0, 0));
    EXPECT_FALSE(nav.mesh->isValidPolyRef(a));
    EXPECT_TRUE(nav.mesh->isValidPolyRef(nav.Poly(0, 0, 0)));
    EXPECT_EQ(1u, Links(*nav.mesh, b).size());
}

// The salt has 16 bits, and 0 is skipped on wrapping, so polygon 0 in slot 0 can never get the
// null reference. Each removal frees the slot the next add takes, which makes the salt climb by
// one per round: the first add gives 1, the 65535th gives 0xFFFF and the one after that gives 1
// again.
TEST(NavMesh, SaltWrapsPastTheLargestValueToOne)
{
    TestNavMesh nav;
    const std::vector<unsigned char> empty = W::Write(W::EmptyTile());
    dtTileRef ref = 0;
    uint32_t salt = 0;
    for (;;)
    {
        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.mesh->addTile(empty.data(), (int)empty.size(), 0, 0, &ref));
        const uint32_t now = dtDecodePolyIdSalt(ref);
        if (salt == 0xFFFF)
        {
            EXPECT_EQ(1u, now);
            break;
        }
        ASSERT_EQ(salt + 1, now);
        salt = now;
        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.mesh->removeTile(ref, nullptr, nullptr));
    }
}

// The far end at x 13 lies in cell (1, 0), which is empty when the connection is added. That end
// keeps reference 0 until a tile arrives, and returns to 0 when the tile is removed, while the
// connection itself stays valid throughout.
TEST(NavMesh, OffMeshConnectionsAttachWhenATileArrivesUnderAnEnd)
{
    for (const bool twoWay : {false, true})
    {
        TestNavMesh nav;
        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(0, 0)));
        const int32_t stamp = nav.mesh->getChangeStamp();
        dtOffMeshConnectionParams params = {};
        const float start[3] = {8, 0, 5}, end[3] = {13, 0, 5};
        memcpy(params.startPos, start, sizeof(start));
        memcpy(params.endPos, end, sizeof(end));
        params.costModifier = -5.0f;
        params.direction = twoWay ? 1 : 0;
        params.flags = 1;
        params.userId = 42;
        const dtPolyRef con = nav.mesh->addOffMeshConnection(&params);
        ASSERT_NE(0u, con);
        EXPECT_EQ(DT_POLYTYPE_OFFMESH_CONNECTION, (int)dtDecodePolyIdType(con));
        EXPECT_NE(stamp, nav.mesh->getChangeStamp());
        const dtOffMeshConnection* c = nav.mesh->getOffMeshConnection(con);
        ASSERT_NE(nullptr, c);
        // Negative cost modifiers are stored as -1, so the -5 passed in does not survive.
        EXPECT_EQ(-1.0f, c->costModifier);
        EXPECT_EQ(nav.Poly(0, 0, 0), c->endPoints[0].ref);
        EXPECT_EQ(0u, c->endPoints[1].ref);

        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(1, 0)));
        c = nav.mesh->getOffMeshConnection(con);
        EXPECT_EQ(nav.Poly(1, 0, 0), c->endPoints[1].ref);
        auto linksTo = [&](dtPolyRef from, dtPolyRef to) {
            int n = 0;
            for (const dtLink* l : Links(*nav.mesh, from))
                n += l->ref == to ? 1 : 0;
            return n;
        };
        // A way across takes two links: from a polygon to the connection, and from the connection
        // to the other polygon. The start polygon has its link in both rounds; the far polygon
        // links back only when the connection is two-way, so a search cannot enter a one-way
        // connection from there.
        EXPECT_EQ(1, linksTo(nav.Poly(0, 0, 0), con));
        EXPECT_EQ(twoWay ? 1 : 0, linksTo(nav.Poly(1, 0, 0), con));
        EXPECT_EQ(1, linksTo(con, nav.Poly(1, 0, 0)));

        // The kind comes first: the connection resolves to no tile and no polygon.
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->getTileAndPolyByRef(con, &tile, &poly));
        EXPECT_EQ(nullptr, tile);
        float s[3], e[3];
        // The first argument is the polygon the path comes from. Coming from the start polygon,
        // the ends are returned in their stored order, x 8 and then x 13.
        EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->getOffMeshConnectionEndPoints(nav.Poly(0, 0, 0), con, s, e));
        EXPECT_EQ(8.0f, s[0]);
        EXPECT_EQ(13.0f, e[0]);

        // Removing the far tile leaves that end unattached, with no link either way.
        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.mesh->removeTile(nav.mesh->getTileRefAt(0, 1, 0), nullptr, nullptr));
        c = nav.mesh->getOffMeshConnection(con);
        EXPECT_EQ(0u, c->endPoints[1].ref);
        // What remains is the connection's link to the near polygon, which it has in the one-way
        // round too.
        EXPECT_EQ(1u, Links(*nav.mesh, con).size());

        EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->removeOffMeshConnection(con));
        EXPECT_EQ(nullptr, nav.mesh->getOffMeshConnection(con));
        EXPECT_FALSE(nav.mesh->isValidPolyRef(con));
        EXPECT_EQ(0, linksTo(nav.Poly(0, 0, 0), con));
        EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM, nav.mesh->removeOffMeshConnection(con));
        // A slot never handed out does not resolve either.
        EXPECT_EQ(nullptr, nav.mesh->getOffMeshConnection(dtEncodePolyId(1, 0, 1, 3)));
    }
}

TEST(NavMesh, BoxQueriesWalkTheTreeAndNearestPolygonKeepsTheFirstOnTies)
{
    TestNavMesh nav;
    // The same islands are added twice, once with a bounding tree and once without, so both ways
    // of searching a tile must give the same answers. The second copy moves by 20 on x, vertices
    // and bounds alike, to match its cell x 2 at 10 units a cell.
    W::Tile withTree = W::TwoIslandsTile();
    W::Tile withoutTree = W::TwoIslandsTile();
    withoutTree.x = 2;
    withoutTree.tree = false;
    for (W::Point& p : withoutTree.verts)
        p.x += 20;
    withoutTree.bmin[0] += 20;
    withoutTree.bmax[0] += 20;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(withTree));
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(withoutTree));

    struct Case
    {
        float cx, cz, ex;
        std::vector<dtPolyRef> expected;
    } cases[] = {
        {5, 2, 10, {nav.Poly(0, 0, 0), nav.Poly(0, 0, 1)}},
        {2, 2, 0.5f, {nav.Poly(0, 0, 0)}},
        {8, 2, 0.5f, {nav.Poly(0, 0, 1)}},
        {25, 2, 10, {nav.Poly(2, 0, 0), nav.Poly(2, 0, 1)}},
        {28, 2, 0.5f, {nav.Poly(2, 0, 1)}},
        {5, 50, 3, {}},
        {-40, 2, 3, {}},
    };
    for (const Case& c : cases)
    {
        const float center[3] = {c.cx, 0, c.cz}, ext[3] = {c.ex, 1, 1};
        CollectAll all;
        EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->queryPolygons(center, ext, &all));
        // The order in which a query reports polygons is no part of what is checked here, so both
        // lists are sorted before comparing.
        std::sort(all.refs.begin(), all.refs.end());
        std::vector<dtPolyRef> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, all.refs) << c.cx;
    }

    // Halfway between the islands both are 1 m away: the first reported wins.
    for (int x : {0, 2})
    {
        const float center[3] = {5.0f + x * 10.0f, 0, 2}, ext[3] = {2, 1, 2};
        float nearest[3];
        // At x 5 the islands' edges at x 4 and x 6 are equally far, so a later candidate must be
        // strictly nearer to replace the first. The tile at cell x 2 repeats this round x 25,
        // without a tree.
        EXPECT_EQ(nav.Poly(x, 0, 0), nav.mesh->findNearestPoly(center, ext, nearest));
        EXPECT_FLOAT_EQ(4.0f + x * 10.0f, nearest[0]);
    }
    const float nowhere[3] = {5, 0, 50}, ext[3] = {1, 1, 1};
    float nearest[3] = {9, 9, 9};
    EXPECT_EQ(0u, nav.mesh->findNearestPoly(nowhere, ext, nearest));
    EXPECT_EQ(0.0f, nearest[0]);
}

TEST(NavMesh, TheTreeWalkNeverVisitsTheLastStoredNode)
{
    // Without the trailing node the writer leaves for the walk, the last leaf goes unseen.
    std::vector<unsigned char> b = W::Write(W::TwoIslandsTile());
    const W::Sections s = W::ReadSections(b);
    ASSERT_EQ(4, s.bvNodeCount); // root, two leaves, the trailing node
    // The count and the block's length have to shrink together, by one node and its 16 bytes, or
    // the tile would be refused for its size. The walk stops one node short of the count, so with
    // root and two leaves left it sees the root and the first leaf, and reports one polygon of
    // two.
    PutI32(b, 40, 3);
    b.resize(b.size() - 16);
    TestNavMesh nav;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(b));
    const float center[3] = {5, 0, 2}, ext[3] = {10, 1, 10};
    CollectAll all;
    nav.mesh->queryPolygons(center, ext, &all);
    EXPECT_EQ(1u, all.refs.size());
}

TEST(NavMesh, AllocationHooksAndTheirFallback)
{
    // Static because the hooks are plain function pointers and cannot capture a local. Such a
    // counter outlives the test body, so it is cleared at the start of every run.
    static int calls[5];
    memset(calls, 0, sizeof(calls));
    struct Hooks
    {
        static void* Alloc(int size) { return ++calls[0], malloc((size_t)size); }
        static void Free(void* p) { ++calls[1], free(p); }
        static void* AllocTemp(int size) { return ++calls[2], malloc((size_t)size); }
        static void FreeTemp(void* p) { ++calls[3], free(p); }
        static void* Realloc(void* p, int size) { return ++calls[4], realloc(p, (size_t)size); }
    };
    dtAllocSetCustom(&Hooks::Alloc, &Hooks::Free, &Hooks::AllocTemp, &Hooks::FreeTemp, &Hooks::Realloc);
    void* a = dtAlloc(16);
    void* t = dtAllocTemp(16);
    a = dtRealloc(a, 32);
    dtFree(a);
    dtFreeTemp(t);
    // Null pointers bring back the default allocator. Both hooked blocks are freed before this,
    // since each must return to the allocator it came from.
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1, calls[i]) << i;

    // Without hooks the process allocator serves, and a whole mesh lives and dies on it.
    void* b = dtAlloc(8);
    ASSERT_NE(nullptr, b);
    b = dtRealloc(b, 64);
    dtFree(b);
    TestNavMesh nav;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1, calls[i]) << i;
}

TEST(NavMesh, ConnectionSettersStampTheirChangesAndOwnedTilesAreFreed)
{
    TestNavMesh nav;
    ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::SquareTile(0, 0)));
    dtOffMeshConnectionParams params = {};
    const float start[3] = {2, 0, 2}, end[3] = {8, 0, 8};
    memcpy(params.startPos, start, sizeof(start));
    memcpy(params.endPos, end, sizeof(end));
    params.flags = 1;
    params.area = 2;
    params.userId = 7;
    const dtPolyRef first = nav.mesh->addOffMeshConnection(&params);
    params.userId = 8;
    const dtPolyRef second = nav.mesh->addOffMeshConnection(&params);
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);
    std::vector<uint32_t> ids;
    for (const dtOffMeshConnection* c = nav.mesh->getFirstOffMeshConnection(); c; c = nav.mesh->getNextOffMeshConnection(c))
        ids.push_back(c->userId);
    EXPECT_EQ((std::vector<uint32_t>{8, 7}), ids); // newest first

    struct Step
    {
        const char* name;
        // These lambdas capture nothing, which lets them convert to function pointers. The steps
        // build on one another: the third expects the cost of -1 left by the second, so their
        // order matters.
        dtStatus (*run)(dtNavMesh&, dtPolyRef);
        float cost;
        uint32_t flags;
    } steps[] = {
        {"cost 3", [](dtNavMesh& m, dtPolyRef r) { return m.setOffMeshConnectionCostModifier(r, 3.0f); }, 3.0f, 1},
        {"cost -4", [](dtNavMesh& m, dtPolyRef r) { return m.setOffMeshConnectionCostModifier(r, -4.0f); }, -1.0f, 1},
        {"flags 6", [](dtNavMesh& m, dtPolyRef r) { return m.setOffMeshConnectionFlags(r, 6); }, -1.0f, 6},
    };
    for (const Step& s : steps)
    {
        const int32_t before = nav.mesh->getChangeStamp();
        EXPECT_EQ(NAV_STATUS_SUCCESS, s.run(*nav.mesh, first)) << s.name;
        EXPECT_NE(before, nav.mesh->getChangeStamp()) << s.name;
        EXPECT_EQ(s.cost, nav.mesh->getOffMeshConnection(first)->costModifier) << s.name;
        uint32_t flags = 0;
        unsigned char area = 0;
        nav.mesh->getPolyFlagsAndArea(first, &flags, &area);
        EXPECT_EQ(s.flags, flags) << s.name;
        EXPECT_EQ(2, area) << s.name;
    }
    uint32_t id = 0;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->getOffMeshConnectionUserId(second, &id));
    EXPECT_EQ(8u, id);
    const int32_t stamp = nav.mesh->getChangeStamp();
    nav.mesh->clearAllOffMeshConnection();
    // Clearing takes every connection and its links away but leaves the stamp as it was, unlike
    // the setters above.
    EXPECT_EQ(stamp, nav.mesh->getChangeStamp());
    EXPECT_EQ(nullptr, nav.mesh->getFirstOffMeshConnection());
    EXPECT_EQ(NAV_STATUS_FAILURE | NAV_STATUS_INVALID_PARAM, nav.mesh->setOffMeshConnectionFlags(first, 1));
    EXPECT_EQ(nullptr, nav.mesh->getFirstLink(nav.Poly(0, 0, 0)));

    // Owned bytes are freed with the free hook when the tile goes, and with the mesh.
    for (int x : {1, 2})
    {
        const std::vector<unsigned char> bytes = W::Write(W::SquareTile(x, 0));
        // The mesh releases an owned tile with dtFree, so its bytes have to come from dtAlloc and
        // not from the vector. Once addTile succeeds the test must not free them.
        unsigned char* owned = (unsigned char*)dtAlloc((int)bytes.size());
        memcpy(owned, bytes.data(), bytes.size());
        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.mesh->addTile(owned, (int)bytes.size(), DT_TILE_FREE_DATA, 0, nullptr));
    }
    // Both outputs start with values that are not the expected ones, so the null and 0 below prove
    // that removeTile wrote them. An owned tile has no bytes to hand back, because they are freed
    // on removal.
    const unsigned char* data = nav.tiles[0].data();
    int size = 1;
    EXPECT_EQ(NAV_STATUS_SUCCESS, nav.mesh->removeTile(nav.mesh->getTileRefAt(0, 1, 0), &data, &size));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, size);
    dtMeshTile* neighbours[4];
    // The lookup goes by cell and works although cell (1, 0) is empty by now. Side 0 finds the
    // tile at x 2, side 4 the one at x 0, and side 2, towards +z, finds none.
    EXPECT_EQ(1, nav.mesh->getNeighbourTilesAt(1, 0, 0, neighbours, 4));
    EXPECT_EQ(1, nav.mesh->getNeighbourTilesAt(1, 0, 4, neighbours, 4));
    EXPECT_EQ(0, nav.mesh->getNeighbourTilesAt(1, 0, 2, neighbours, 4));
}

TEST(NavMesh, TheEngineHooksServeAWholeMeshAlignedUnderTheNavigationLabel)
{
    // The inner scope makes the mesh and the query die before the hooks are removed, so their
    // memory returns to the allocator that supplied it.
    InstallNavigationAllocationHooks();
    {
        void* block = dtAlloc(24);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, (uintptr_t)block % 16);
        // Growing from 24 to 4000 bytes will probably move the block, and the new place has to
        // keep the 16-byte alignment.
        block = dtRealloc(block, 4000);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, (uintptr_t)block % 16);
        dtFree(block);
        void* scratch = dtAllocTemp(100);
        ASSERT_NE(nullptr, scratch);
        EXPECT_EQ(0u, (uintptr_t)scratch % 16);
        dtFreeTemp(scratch);

        TestNavMesh nav(20.0f);
        ASSERT_EQ(NAV_STATUS_SUCCESS, nav.Add(W::LCorridorTile()));
        TestQuery q(nav.mesh.get());
        std::vector<dtPolyRef> path;
        const float a[3] = {1, 0, 1}, b[3] = {9, 0, 11};
        EXPECT_EQ(NAV_STATUS_SUCCESS, q.FindPath(nav.Poly(0, 0, 0), nav.Poly(0, 0, 2), a, b, path));
        EXPECT_EQ(3u, path.size());
        EXPECT_TRUE(ValidateAllocatorIntegrity(kMemAI));
    }
    RemoveNavigationAllocationHooks();
}
