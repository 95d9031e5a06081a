// Strips from triangle lists and back, the radix sorter under the adjacency builder, and the mesh
// paths that read strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <random>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/RadixSorter.h"
#include "Runtime/Meshes/TriStripper.h"

using namespace MeshesTest;

namespace
{
// std::array compares element by element, which gives the ordering a multiset needs and the
// equality the checks rely on.
typedef std::array<uint32_t, 3> Triangle;

// A triangle in its winding, turned so that its smallest index comes first.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    // Only rotations are made, so the winding survives: (2, 0, 1) becomes (0, 1, 2), while the
    // flipped (0, 2, 1) stays a different key. When the smallest index occurs twice, neither test
    // holds and the corners stay as given.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

// A multiset drops the order of the triangles but keeps repeats, so a triangle lost or doubled by
// a round trip still shows. A tail of one or two indices is ignored.
std::multiset<Triangle> TriangleSet(const std::vector<uint32_t>& list)
{
    std::multiset<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        out.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return out;
}

// A grid of w x h quads, two consistently wound triangles each.
std::vector<uint32_t> Grid(uint32_t w, uint32_t h)
{
    std::vector<uint32_t> list;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // A row has w + 1 vertices. For a 1 x 1 grid a to d are 0, 1, 2, 3 and the list is 0,
            // 1, 2, 2, 1, 3: the diagonal runs 1 to 2 in the first triangle and 2 to 1 in the
            // second, which makes their windings agree.
            const uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            list.insert(list.end(), {a, b, c, c, b, d});
        }
    return list;
}

// A closed cube surface: every edge has two triangles.
std::vector<uint32_t> Cube()
{
    // Eight corners, twelve triangles. The two triangles on an edge run along it in opposite
    // directions, for example 1 to 0 in the first one and 0 to 1 in (0, 1, 5).
    return {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
            1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
}

// The list must hold whole triples, since the loop reads i + 2 without a test. The fixed seed
// makes a case repeatable with one standard library; std::shuffle may give another order with a
// different one.
std::vector<uint32_t> ShuffledTriangles(std::vector<uint32_t> list, unsigned seed)
{
    std::vector<Triangle> tris;
    for (size_t i = 0; i < list.size(); i += 3)
        tris.push_back({list[i], list[i + 1], list[i + 2]});
    std::mt19937 rng(seed);
    std::shuffle(tris.begin(), tris.end(), rng);
    list.clear();
    for (size_t i = 0; i < tris.size(); ++i)
    {
        // Rotate each triangle too: the winding stays, the starting corner moves.
        const int r = (int)(rng() % 3);
        // With r = 1, (0, 1, 2) goes out as (1, 2, 0).
        list.insert(list.end(), {tris[i][r], tris[i][(r + 1) % 3], tris[i][(r + 2) % 3]});
    }
    return list;
}

TEST(TriStripperTest, CountAndDestripifySkipDegenerateWindowsAndAlternateWinding)
{
    // Six windows of three: (0, 1, 2) and (3, 4, 5) are real, the four between them repeat an
    // index and only join the two.
    const uint16_t joined[] = {0, 1, 2, 2, 3, 3, 4, 5};
    const uint32_t joined32[] = {0, 1, 2, 2, 3, 3, 4, 5};
    EXPECT_EQ(2, CountTrianglesInStrip(joined, 8));
    EXPECT_EQ(2, CountTrianglesInStrip(joined32, 8));
    EXPECT_EQ(0, CountTrianglesInStrip(joined, 2));

    const uint16_t strip[] = {0, 1, 2, 3};
    std::vector<uint16_t> list16 = {7};
    Destripify(strip, 4, list16);
    EXPECT_EQ((std::vector<uint16_t>{7, 0, 1, 2, 2, 1, 3}), list16); // appended after what was there
    std::vector<uint32_t> list32;
    Destripify(joined, 8, list32);
    // Window 5 (3, 4, 5) is odd: turned round.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4, 3, 5}), list32);
    // Destripify appends, so the earlier result has to go first.
    list32.clear();
    Destripify(joined32, 8, list32);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4, 3, 5}), list32);

    // The pointer forms never write past the room they are given.
    uint32_t out[4] = {9, 9, 9, 9};
    // The strip holds two triangles, six indices, but there is room for four. Only the whole first
    // triangle is written, and the fourth slot keeps its 9.
    EXPECT_EQ(3u, Destripify(strip, 4, out, 4));
    EXPECT_EQ(9u, out[3]);
}

TEST(TriStripperTest, StripifyKeepsEveryTriangleAndItsWinding)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> list;
    };
    const Case cases[] = {
        {"two triangles on an edge", {0, 1, 2, 2, 1, 3}},
        {"two separate triangles", {0, 1, 2, 3, 4, 5}},
        {"one triangle", {4, 5, 6}},
        {"grid 1x1", Grid(1, 1)},
        {"grid 5x3", Grid(5, 3)},
        {"grid 16x16 shuffled", ShuffledTriangles(Grid(16, 16), 7)},
        {"grid 7x9 shuffled", ShuffledTriangles(Grid(7, 9), 3)},
        {"closed cube", Cube()},
        {"cube and a separate grid", [] {
             // The cube uses indices 0 to 7 and the grid is moved to 100 and up, so the parts
             // share no vertex and one strip can reach both only through degenerate windows.
             std::vector<uint32_t> l = Cube();
             for (uint32_t i : Grid(3, 2))
                 l.push_back(i + 100);
             return ShuffledTriangles(l, 11);
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stripify must replace what the strip held. A 99 left in front would add a window and
        // shift the parity, and so the winding, of the rest.
        std::vector<uint32_t> strip = {99};
        ASSERT_TRUE(Stripify(c.list.data(), (uint32_t)c.list.size(), strip));
        EXPECT_EQ((int)(c.list.size() / 3), CountTrianglesInStrip(strip.data(), strip.size()));
        std::vector<uint32_t> back;
        Destripify(strip.data(), strip.size(), back);
        EXPECT_EQ(TriangleSet(c.list), TriangleSet(back));
        // A grid strips into far fewer indices than its list.
        if (c.list.size() >= 96)
        {
            // Only the two shuffled grids are this long: 1536 indices must give fewer than 1024,
            // and 378 fewer than 252.
            EXPECT_LT(strip.size(), c.list.size() * 2 / 3);
        }
    }
    // Two triangles sharing an edge are one strip of four indices, no join.
    std::vector<uint32_t> strip;
    const uint32_t pair[] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(Stripify(pair, 6, strip));
    EXPECT_EQ(4u, strip.size());
}

TEST(TriStripperTest, StripifyRefusesWhatItCannotStrip)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> list;
    };
    // The third case puts edge (0, 1) in three triangles, while an adjacency link has room for one
    // neighbour per edge.
    const Case cases[] = {
        {"empty", {}},
        {"fewer than three indices", {0, 1}},
        {"three triangles on one edge", {0, 1, 2, 1, 0, 3, 0, 1, 4}},
        {"a degenerate triangle", {0, 1, 2, 2, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so the empty strip below shows that a refusal clears old contents.
        std::vector<uint32_t> strip = {5, 6, 7};
        EXPECT_FALSE(Stripify(c.list.data(), (uint32_t)c.list.size(), strip));
        EXPECT_TRUE(strip.empty());
    }
    Striper striper;
    STRIPERRESULT result;
    EXPECT_FALSE(striper.Compute(result)); // no database
}

TEST(TriStripperTest, AdjacencyLinksNeighboursByEdge)
{
    const uint16_t list[] = {0, 1, 2, 2, 1, 3};
    Ostra::Adjacencies adjacency(list, nullptr, 2);
    ASSERT_TRUE(adjacency.IsValid());
    const AdjTriangle& t0 = adjacency.GetTriangle(0);
    // Edge 0 joins corners 0 and 1, edge 1 corners 0 and 2, edge 2 corners 1 and 2.
    const AdjTriangle& t1 = adjacency.GetTriangle(1);
    // The shared edge (1, 2) is edge 2 of the first, edge 0 of the second.
    EXPECT_EQ(1u | (0u << 30), t0.link[2]);
    // A link holds the neighbour's triangle number in its low bits and, from bit 30 up, the number
    // of the shared edge as the neighbour counts it.
    EXPECT_EQ(0u | (2u << 30), t1.link[0]);
    EXPECT_EQ(kNoAdjacentTriangle, t0.link[0]);
    EXPECT_EQ(kNoAdjacentTriangle, t1.link[2]);
    EXPECT_EQ(0, t0.FindEdge(1, 0));
    // 255 means that the triangle has no such edge.
    EXPECT_EQ(255, t0.FindEdge(0, 3));
    // The winding 0, 1, 2 runs from 2 to 0 on this edge. The last argument selects the direction,
    // so the same pair is found with false and not with true.
    EXPECT_EQ(1, t0.FindEdgeDirectional(2, 0, false));
    EXPECT_EQ(255, t0.FindEdgeDirectional(2, 0, true));
    EXPECT_EQ(1u, t0.OppositeVertex(2, 0));
    EXPECT_EQ(kNoAdjacentTriangle, t0.OppositeVertex(2, 3));
}

TEST(RadixSorterTest, SortsStablyByEveryKeyKind)
{
    std::mt19937 rng(5);
    const uint32_t n = 2000;
    std::vector<uint32_t> low(n), high(n);
    std::vector<float> floats(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Seven values over 2000 keys give many ties, without which stability could not be seen.
        low[i] = rng() % 7;
        high[i] = (rng() % 5) * 0x01010101u + (rng() & 0x80000000u); // signed keys over every byte
        floats[i] = (float)((int)(rng() % 2001) - 1000) * 0.37f;
    }
    std::vector<uint32_t> expected(n);
    for (uint32_t i = 0; i < n; ++i)
        expected[i] = i;

    RadixSorter sorter;
    // The second sort starts from the ranks of the first, so equal high keys stay ordered by low.
    // The less significant key therefore has to be sorted first.
    sorter.Sort(low.data(), n).Sort(high.data(), n, true);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
        if ((int32_t)high[a] != (int32_t)high[b])
            return (int32_t)high[a] < (int32_t)high[b];
        return low[a] < low[b];
    });
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sorter.GetRanks()));

    RadixSorter floatSorter;
    const uint32_t* ranks = floatSorter.Sort(floats.data(), n).GetRanks();
    for (uint32_t i = 1; i < n; ++i)
        ASSERT_LE(floats[ranks[i - 1]], floats[ranks[i]]) << i;
    // The bits of negative floats grow with their magnitude, so this part must be reversed, here
    // with no positive key present: -3, -2, -1 are at 1, 2, 0.
    const float negatives[] = {-1.0f, -3.0f, -2.0f};
    RadixSorter negativeSorter;
    ranks = negativeSorter.Sort(negatives, 3).GetRanks();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), std::vector<uint32_t>(ranks, ranks + 3));

    // A shorter sort after a longer one names only its own keys.
    const uint32_t three[] = {2, 0, 1};
    // The sorter still holds 2000 ranks from before; starting from those would index past the
    // three keys.
    ranks = sorter.Sort(three, 3).GetRanks();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), std::vector<uint32_t>(ranks, ranks + 3));
}

class MeshStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        Mesh::RegisterClass();
    }
    void TearDown() override
    {
        // The mesh has to go while the object system is still up.
        DestroySingleObject(m_Mesh);
        Object::StaticDestroy();
    }
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshStripTest, StripSubMeshesGiveTheirRealTriangles)
{
    m_Mesh = NewMesh();
    // Positions don't matter here, but there must be a vertex for each index up to 7.
    std::vector<Vector3f> positions(8, Vector3f(0, 0, 0));
    m_Mesh->SetVertices(positions.data(), positions.size());
    m_Mesh->SetSubMeshCount(4, false);
    const uint16_t strip[] = {0, 1, 2, 2, 3, 3, 4, 5};
    const uint16_t list[] = {5, 6, 7};
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(m_Mesh->SetIndices(strip, 8, 0, kPrimitiveTriangleStrip));
    ASSERT_TRUE(m_Mesh->SetIndices(list, 3, 1, kPrimitiveTriangles));
    ASSERT_TRUE(m_Mesh->SetIndices(quads, 8, 2, kPrimitiveQuads));
    // An empty strip is the edge case for a primitive count of indices minus two, which would wrap
    // below zero in unsigned arithmetic.
    ASSERT_TRUE(m_Mesh->SetIndices(strip, 0, 3, kPrimitiveTriangleStrip));

    std::vector<uint32_t> triangles;
    m_Mesh->GetTriangles(triangles, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4, 3, 5}), triangles);
    EXPECT_EQ(2u + 1u, m_Mesh->CalculateTriangleCount()); // quads count none
    // Primitives: 6 strip windows, 1 triangle, 4 from quads; the empty strip holds none.
    EXPECT_EQ(6u + 1u + 4u, m_Mesh->GetPrimitiveCount());
}
} // namespace
