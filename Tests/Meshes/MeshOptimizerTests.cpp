// Vertex-cache ordering of triangles and vertices, and the uv distribution metric.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshOptimizer.h"
#include "Runtime/Meshes/UVDistributionMetric.h"
#include "Support/LogCapture.h"

using namespace MeshesTest;

namespace
{
// The corners are compared in order, so a rotated triangle counts as different. That is stricter
// than winding alone requires.
typedef std::array<uint32_t, 3> Tri;

// Turns an index list into a collection in which the order of triangles does not matter but their
// number does: a triangle that was lost or doubled makes two collections differ.
std::multiset<Tri> AsSet(const std::vector<uint32_t>& list)
{
    std::multiset<Tri> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        out.insert({list[i], list[i + 1], list[i + 2]});
    return out;
}

// Which triangle of `list` (by position) holds exactly these indices in this order.
size_t PositionOf(const std::vector<uint32_t>& list, Tri t)
{
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        if (list[i] == t[0] && list[i + 1] == t[1] && list[i + 2] == t[2])
            return i / 3;
    // The largest size_t stands for not found. It would also pass a greater-than check, so such a
    // check needs the AsSet comparison beside it.
    return (size_t)-1;
}

// Two triangles on the edge (0, 1), with eight unrelated triangles listed between them.
std::vector<uint32_t> ApartList()
{
    // Gives ten triangles: {0, 1, 2} at position 0, eight using indices 10 to 33, and {1, 0, 3} at
    // position 9. An order that reuses cached vertices has to bring the last one forward.
    std::vector<uint32_t> list = {0, 1, 2};
    for (uint32_t k = 0; k < 8; ++k)
        list.insert(list.end(), {10 + 3 * k, 11 + 3 * k, 12 + 3 * k});
    list.insert(list.end(), {1, 0, 3});
    return list;
}

TEST(VertexCacheTest, OptimiserKeepsTrianglesAndWindingAndGroupsSharedVertices)
{
    const std::vector<uint32_t> in = ApartList();
    const uint32_t triangles = (uint32_t)in.size() / 3;
    std::vector<uint32_t> out(in.size());
    VertexCacheOptimizer<unsigned int, 16> optimizer;
    // The 40 is the vertex count, above the highest index used, 33.
    optimizer.OptimizeTriangles(out.data(), 40, in.data(), triangles);
    EXPECT_EQ(AsSet(in), AsSet(out));
    EXPECT_EQ(1u, PositionOf(out, {1, 0, 3})); // right after its neighbour
    // Vertices 0 and 1 are the only ones used twice, so two hits is the most this list can give.
    EXPECT_EQ(2, optimizer.m_Hits);

    VertexCacheDeOptimizer<unsigned int, 16> deoptimizer;
    // The opposite starting point: the two triangles that share an edge are already neighbours and
    // have to be separated.
    const std::vector<uint32_t> together = {0, 1, 2, 1, 0, 3, 20, 21, 22};
    std::vector<uint32_t> spread(together.size());
    deoptimizer.DeOptimizeTriangles(spread.data(), 40, together.data(), 3);
    EXPECT_EQ(AsSet(together), AsSet(spread));
    EXPECT_EQ(0u, PositionOf(spread, {0, 1, 2}));
    EXPECT_EQ(1u, PositionOf(spread, {20, 21, 22})); // the one sharing nothing comes between
    EXPECT_EQ(2, deoptimizer.m_Hits); // the last one's shared corners
    // Nine corners less the two hits. The cache of 16 holds all seven distinct vertices, so each
    // misses once.
    EXPECT_EQ(7, deoptimizer.m_Misses);

    // An index past the vertices: the order stays as it was.
    const std::vector<uint32_t> bad = {0, 1, 2, 5, 6, 99};
    std::vector<uint32_t> kept(bad.size());
    VertexCacheOptimizer<unsigned int, 16>().OptimizeTriangles(kept.data(), 10, bad.data(), 2);
    EXPECT_EQ(bad, kept);
}

class MeshOptimizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_TestMeshes.Begin();
    }
    void TearDown() override
    {
        m_TestMeshes.End();
    }
    // Makes a mesh of vertices without indices. Each vertex's x is its own number, so after a
    // reorder a position still tells which vertex it was. y is i * i % 7, for example 2 for vertex
    // 3.
    Mesh& Make(uint32_t vertexCount)
    {
        Mesh& mesh = m_TestMeshes.Add();
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < vertexCount; ++i)
            positions.push_back(Vector3f((float)i, (float)(i * i % 7), 0));
        mesh.SetVertices(positions.data(), positions.size());
        return mesh;
    }
    TestMeshes m_TestMeshes;
};

TEST_F(MeshOptimizerTest, IndexBuffersAreReorderedPerTriangleSubMeshOnly)
{
    Mesh& mesh = Make(40);
    // Submesh 0 gets triangles and submesh 1 gets lines, while submesh 2 stays empty, so the pass
    // has to cope with a submesh that has nothing to order.
    mesh.SetSubMeshCount(3, false);
    const std::vector<uint32_t> list = ApartList();
    const uint32_t lines[] = {5, 6, 7, 8};
    ASSERT_TRUE(mesh.SetIndices(list.data(), (uint32_t)list.size(), 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(lines, 4, 1, kPrimitiveLines));
    OptimizeIndexBuffers(mesh);
    std::vector<uint32_t> out;
    mesh.GetIndices(out, 0);
    EXPECT_EQ(AsSet(list), AsSet(out));
    EXPECT_EQ(1u, PositionOf(out, {1, 0, 3}));
    mesh.GetIndices(out, 1);
    // Lines must keep their order and topology, since the reordering works on groups of three
    // indices.
    EXPECT_EQ(std::vector<uint32_t>(lines, lines + 4), out);
    EXPECT_EQ(kPrimitiveLines, mesh.GetSubMesh(1).topology);
    EXPECT_EQ(0u, mesh.GetSubMesh(2).indexCount);

    DeOptimizeIndexBuffers(mesh);
    mesh.GetIndices(out, 0);
    // This also shows that {1, 0, 3} is still in the list, which the position check below relies
    // on.
    EXPECT_EQ(AsSet(list), AsSet(out));
    EXPECT_GT(PositionOf(out, {1, 0, 3}), 1u);
}

// Vertices are renumbered by first use across all submeshes, and whatever is stored per vertex has
// to move with them.
TEST_F(MeshOptimizerTest, ReorderDropsUnusedVerticesWithTheirSkinAndBlendShapeEntries)
{
    Mesh& mesh = Make(6);
    // Vertex 2 is never used; first use order is 4, 5, 3, 0, 1.
    mesh.SetSubMeshCount(2, false);
    const uint32_t first[] = {4, 5, 3};
    const uint32_t second[] = {3, 5, 0, 0, 5, 1};
    ASSERT_TRUE(mesh.SetIndices(first, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(second, 6, 1, kPrimitiveTriangles));
    // Bone index 100 + i marks each vertex's skin entry, so it can be matched to its position
    // after the move.
    std::vector<BoneInfluence> weights(6);
    for (int i = 0; i < 6; ++i)
        weights[i].boneIndex[0] = 100 + i;
    ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), 6));
    BlendShapeData shapes;
    // Entries name the vertex they move, and the order is deliberately not ascending: 2, 0 for the
    // first shape and 5, 4 for the second.
    for (uint32_t index : {2u, 0u, 5u, 4u})
    {
        BlendShapeVertex v;
        v.index = index;
        v.vertex = Vector3f((float)index, 0, 0);
        shapes.vertices.push_back(v);
    }
    BlendShape a, b;
    a.firstVertex = 0;
    a.vertexCount = 2; // moves vertices 2 (dropped) and 0
    b.firstVertex = 2;
    b.vertexCount = 2; // moves 5 and 4
    shapes.shapes.push_back(a);
    shapes.shapes.push_back(b);
    mesh.SwapBlendShapeData(shapes);

    OptimizeReorderVertexBuffer(mesh);

    ASSERT_EQ(5u, mesh.GetVertexCount());
    std::vector<uint32_t> out;
    mesh.GetIndices(out, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), out);
    mesh.GetIndices(out, 1);
    // The old to new mapping is 4 to 0, 5 to 1, 3 to 2, 0 to 3 and 1 to 4. Vertices 3 and 5 keep
    // the numbers submesh 0 gave them, so 3, 5, 0, 0, 5, 1 becomes 2, 1, 3, 3, 1, 4.
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3, 3, 1, 4}), out);
    // The old number for each new one, used to check that positions and skin entries moved
    // together.
    const uint32_t oldOf[5] = {4, 5, 3, 0, 1};
    StrideIterator<Vector3f> p = mesh.GetVertexBegin();
    for (int i = 0; i < 5; ++i, ++p)
    {
        EXPECT_EQ((float)oldOf[i], p->x) << i;
        EXPECT_EQ(100 + (int)oldOf[i], mesh.GetBoneWeights()[i].boneIndex[0]) << i;
    }
    const BlendShapeData& after = mesh.GetBlendShapeData();
    ASSERT_EQ(3u, after.vertices.size());
    EXPECT_EQ(1u, after.shapes[0].vertexCount);
    EXPECT_EQ(3u, after.vertices[0].index); // old 0
    // The first shape lost its entry for the dropped vertex, so the second now starts at 1 where
    // it started at 2.
    EXPECT_EQ(1u, after.shapes[1].firstVertex);
    EXPECT_EQ(0u, after.vertices[1].index); // old 4, sorted before old 5
    EXPECT_EQ(1u, after.vertices[2].index);
    EXPECT_EQ(0u, mesh.GetSubMesh(0).firstVertex);
    // Submesh 0 uses new vertices 0 to 2, and its stored vertex range has to be brought up to date
    // with that.
    EXPECT_EQ(3u, mesh.GetSubMesh(0).vertexCount);
}

TEST_F(MeshOptimizerTest, UVDistributionOfQuadsScalesWithPositionsAndUVs)
{
    Mesh& quad = m_TestMeshes.Add();
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t tris[] = {0, 1, 2, 0, 2, 3};
    quad.SetVertices(positions, 4);
    quad.SetUv(0, uv, 4);
    ASSERT_TRUE(quad.SetIndices(tris, 6, 0, kPrimitiveTriangles));
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 2));

    struct Case
    {
        const char* what;
        const Matrix4x4f* matrix;
        Vector2f uvScale;
        // The metric is surface area over uv area. Doubling the positions gives 4 / 1, and
        // doubling the uvs gives 1 / 4.
        float expected;
    } cases[] = {
        {"uvs match positions", nullptr, {1, 1}, 1.0f},
        {"positions doubled", &twice, {1, 1}, 4.0f},
        {"uvs doubled", nullptr, {2, 2}, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, ApproximateUVDistribution(c.matrix, quad, c.uvScale, 1e-9f, 0), 1e-5f) << c.what;
    EXPECT_NEAR(1.0f, ApproximateUVDistribution(quad, 0), 1e-6f);

    // A sliver (under 5 degrees) and a triangle with collapsed uvs add nothing.
    Mesh& mixed = m_TestMeshes.Add();
    const Vector3f mp[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {10, 0, 0}, {20, 0.1f, 0}, {0, 5, 0},
                           {5, 5, 0}, {5, 10, 0}};
    const Vector2f mu[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}};
    const uint32_t mt[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 6, 7, 8};
    mixed.SetVertices(mp, 9);
    mixed.SetUv(0, mu, 9);
    ASSERT_TRUE(mixed.SetIndices(mt, 12, 0, kPrimitiveTriangles));
    // The first two triangles form the unit quad measured above, so the result must stay 1 with
    // the other two in the list.
    EXPECT_NEAR(1.0f, ApproximateUVDistribution(mixed, 0), 1e-5f);

    // Nothing to measure: 1, or the matrix's own metric.
    Mesh& empty = Make(3);
    EXPECT_EQ(1.0f, ApproximateUVDistribution(empty, 0));
    // The fallback for a scale of 2 is 64, not the 4 measured for a real quad under the same
    // matrix, so the two paths are not interchangeable.
    EXPECT_NEAR(64.0f, ApproximateUVDistribution(&twice, empty, Vector2f(1, 1), 1e-9f, 0), 1e-4f);
    EXPECT_NEAR(64.0f, GetDefaultMetric(&twice), 1e-4f);
}

TEST(UVDistributionTest, BuildingBlocks)
{
    const float values[] = {1, 2, 3, 6};
    EXPECT_FLOAT_EQ(3.0f, AverageOfFloats(values, 4));
    // The mean is 3. With -1 only the values below it count: 1 and 2 deviate by 2 and 1, giving
    // the root of (4 + 1) / 2.
    EXPECT_FLOAT_EQ(std::sqrt((4.0f + 1.0f) / 2.0f), StandardDeviationAroundMean(values, 4, -1));
    // With 1 only the values above the mean count. That is 6 alone, deviating by 3; the value 3
    // equals the mean and is not counted, or the result would be smaller.
    EXPECT_FLOAT_EQ(3.0f, StandardDeviationAroundMean(values, 4, 1));
    // With 0 all four count: (4 + 1 + 0 + 9) / 4.
    EXPECT_FLOAT_EQ(std::sqrt(14.0f / 4.0f), StandardDeviationAroundMean(values, 4, 0));
    EXPECT_EQ(0.0f, StandardDeviationAroundMean(values, 1, 1));
    // The angle lies opposite the third side, so 3, 4, 5 gives a right angle.
    EXPECT_NEAR(1.5707964f, AngleFromSideLengths(3, 4, 5), 1e-6f);
    // Rounding can make the long side slightly longer than the other two together. The cosine then
    // falls just below -1, where acos gives NaN unless the value is clamped.
    EXPECT_FALSE(std::isnan(AngleFromSideLengths(1, 1, 2.0000002f)));
    EXPECT_FLOAT_EQ(4.0f, EdgeLengthRatioSquared({0, 0, 0}, {2, 0, 0}, {0, 0}, {1, 0}));
    // A uv edge this short counts as having no length, and the result is 0 instead of a huge
    // ratio.
    EXPECT_EQ(0.0f, EdgeLengthRatioSquared({0, 0, 0}, {2, 0, 0}, {0, 0}, {0.0005f, 0}));
    // The squared edge ratios are 4 / 1, 9 / 1 and 13 / 2, and the expected 9 is the largest of
    // them.
    EXPECT_FLOAT_EQ(9.0f, EvalTriUVUsingEdgeLen({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0}, {1, 0}, {0, 1}));
}
} // namespace
