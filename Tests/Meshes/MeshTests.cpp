/*
 * Drives a Mesh through its editing calls, its stored form and the skinning data derived from it.
 * The fixture owns the meshes, and many tests start from one small quad, change one thing and read
 * the result back through the accessors, with the captured log showing which complaint was made.
 * The storage tests write a mesh to bytes and read it into a fresh one; some first damage the
 * bytes or the source's data, and then expect the loader to drop the unusable part, report it and
 * keep the rest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Support/LogCapture.h"

using namespace MeshesTest;

namespace
{
class MeshTest : public ::testing::Test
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
    // The mesh belongs to m_TestMeshes, so the reference is good until TearDown and a test may
    // hold several at once.
    Mesh& Make()
    {
        return m_TestMeshes.Add();
    }
    // A quad of four vertices with normals and byte colours, two triangles.
    Mesh& MakeQuad()
    {
        Mesh& mesh = Make();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, -3}};
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        // Sixteen different bytes, so a colour read from the wrong vertex or component can't pass
        // for the right one.
        const ColorRGBA32 colours[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        // Positions set the vertex count that the normals, colours and indices are then checked
        // against, so they have to come first.
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetColors(colours, 4);
        // An ASSERT can't be used here, because it returns without a value and this function
        // returns a reference.
        EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        return mesh;
    }
    TestMeshes m_TestMeshes;
};

// Gives where each sub-mesh starts in the shared index buffer, in bytes: with 16-bit indices, a
// slice after six indices starts at 12.
std::vector<uint32_t> FirstBytes(const Mesh& mesh)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        out.push_back(mesh.GetSubMesh(i).firstByte);
    return out;
}

TEST_F(MeshTest, FreshMeshAndCopyOnWrite)
{
    Mesh& mesh = Make();
    EXPECT_EQ(1u, mesh.GetSubMeshCount());
    EXPECT_EQ(0u, mesh.GetVertexCount());
    EXPECT_TRUE(mesh.CanAccessFromScript());
    EXPECT_EQ(Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty, mesh.GetStateFlags());
    EXPECT_EQ(0u, mesh.GetInternalMeshID());
    // The internal ID is 0 until AwakeFromLoad gives the mesh one.
    mesh.AwakeFromLoad(0);
    EXPECT_NE(0u, mesh.GetInternalMeshID());

    Mesh& quad = MakeQuad();
    // Sole holder: written in place.
    const SharedMeshData* before = &quad.GetSharedData();
    quad.UnshareMeshData();
    EXPECT_EQ(before, &quad.GetSharedData());

    // A holder of the record keeps the old bytes after a write.
    SharedMeshData* held = quad.AcquireSharedMeshData();
    const Vector3f moved[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    // The record now has two holders, so this write has to move the mesh to a copy of its own
    // before changing the positions.
    quad.SetVertices(moved, 4);
    EXPECT_NE(held, &quad.GetSharedData());
    EXPECT_EQ(1.0f, held->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex, 1)->x);
    // Six 16-bit indices make 12 bytes. Both records must have them: the copy takes over the index
    // buffer as well as the vertices.
    EXPECT_EQ(12u, held->m_IndexBuffer.size());
    EXPECT_EQ(9.0f, quad.GetVertexBegin()[1].x);
    EXPECT_EQ(12u, quad.GetSharedData().m_IndexBuffer.size());
    // Gives back the reference taken by AcquireSharedMeshData; without this the old record would
    // never be freed.
    held->Release(kMemVertexData);
}

TEST_F(MeshTest, SetVerticesLimitsAndGrowth)
{
    LogCapture log;
    Mesh& quad = MakeQuad();
    // One vertex above the largest count accepted: 65536 is refused here and 65535 is taken
    // further down.
    std::vector<Vector3f> many(65536, Vector3f(1, 1, 1));
    quad.SetVertices(many.data(), 65536);
    EXPECT_EQ(1u, log.Count("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    EXPECT_EQ(4u, quad.GetVertexCount());

    // Fewer vertices than the triangles reference.
    quad.SetVertices(many.data(), 3);
    // The quad's second triangle uses index 3, so it needs at least four vertices, and a refused
    // call leaves the old four in place.
    EXPECT_EQ(1u, log.Count("Mesh.vertices is too small."));
    EXPECT_EQ(4u, quad.GetVertexCount());

    // Growing: new vertices get white colours and zero normals; the bounds follow the new count.
    std::vector<Vector3f> six(6, Vector3f(0, 0, 0));
    // Only the last vertex is off the origin, so a centre of (2, 2, 2) proves that the bounds took
    // in the sixth vertex.
    six[5] = Vector3f(4, 4, 4);
    quad.SetVertices(six.data(), 6);
    ASSERT_EQ(6u, quad.GetVertexCount());
    EXPECT_EQ(255, quad.GetColorBegin()[5].r);
    EXPECT_EQ(3, quad.GetColorBegin()[0].b);
    EXPECT_EQ(0.0f, quad.GetNormalBegin()[4].z);
    EXPECT_EQ(1.0f, quad.GetNormalBegin()[3].z);
    EXPECT_EQ(Vector3f(2, 2, 2), quad.GetBounds().GetCenter());

    Mesh& big = Make();
    big.SetVertices(many.data(), 65535);
    EXPECT_EQ(65535u, big.GetVertexCount());

    // Channel arrays of the wrong length are refused with the channel's name.
    const Vector3f normals[2] = {};
    // Two normals for six vertices. The refusal must also leave the existing normal channel as it
    // was.
    quad.SetNormals(normals, 2);
    EXPECT_EQ(1u, log.Count("Mesh.normals is out of bounds."));
    EXPECT_TRUE(quad.GetVertexData().HasChannel(kShaderChannelNormal));
}

TEST_F(MeshTest, ShrinkingFindsTheHighestIndexAnywhereInALongList)
{
    // 99 indices: three whole blocks of the index scan and a tail of three.
    std::vector<Vector3f> positions(40, Vector3f(0, 0, 0));
    // These are the first and last places of the 32-index blocks and of the tail, where a scan
    // that stops early or skips an edge would miss the index: 31 ends the first block, 32 starts
    // the second, 96 starts the tail.
    for (int at : {0, 31, 32, 63, 64, 95, 96, 98})
    {
        Mesh& mesh = Make();
        mesh.SetVertices(positions.data(), 40);
        std::vector<uint16_t> indices(99);
        // The filler stays at 6 or below, so the index planted next is the only one that can
        // forbid the smaller count.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (uint16_t)(i % 7);
        indices[(size_t)at] = 39;
        ASSERT_TRUE(mesh.SetIndices(indices.data(), 99, 0, kPrimitiveTriangles));
        LogCapture log;
        mesh.SetVertices(positions.data(), 39);
        EXPECT_EQ(1u, log.Count("Mesh.vertices is too small.")) << "index 39 at " << at;
        EXPECT_EQ(40u, mesh.GetVertexCount()) << "index 39 at " << at;
        // The counter-check: with 39 vertices the highest valid index is 38, so the same place
        // must now let the mesh shrink.
        indices[(size_t)at] = 38;
        ASSERT_TRUE(mesh.SetIndices(indices.data(), 99, 0, kPrimitiveTriangles));
        mesh.SetVertices(positions.data(), 39);
        EXPECT_EQ(39u, mesh.GetVertexCount()) << "index 38 at " << at;
    }
}

TEST_F(MeshTest, SetIndicesValidation)
{
    Mesh& quad = MakeQuad();
    // The last index is 4, one past the end for four vertices.
    const uint32_t outside[6] = {0, 1, 2, 0, 2, 4};
    // Its indices are all in range, so used whole it fails only by its count, and its first three
    // serve the row with the bad sub-mesh.
    const uint32_t seven[7] = {0, 1, 2, 0, 2, 3, 1};
    struct Case
    {
        const uint32_t* indices;
        uint32_t count;
        uint32_t subMesh;
        int topology;
        const char* message;
    } cases[] = {
        {outside, 6, 0, kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 6, VertexCount: 4"},
        {seven, 7, 0, kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {nullptr, 3, 0, kPrimitiveTriangles, "failed setting triangles. triangles is NULL"},
        {seven, 3, 1, kPrimitiveTriangles, "Failed setting triangles. Submesh index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(quad.SetIndices(c.indices, c.count, c.subMesh, c.topology)) << c.message;
        EXPECT_EQ(1u, log.Count(c.message)) << c.message;
        // A refused call leaves the quad's six indices alone, so each row starts from the same
        // state.
        EXPECT_EQ(6u, quad.GetTotalIndexCount());
    }
    // The multiple-of-three rule belongs to triangles; as lines the same seven indices are taken.
    EXPECT_TRUE(quad.SetIndices(seven, 7, 0, kPrimitiveLines));
    // A null array with a count of 0 is a valid way to empty the sub-mesh, unlike the null with a
    // count of 3 above. The cast picks the 32-bit overload.
    EXPECT_TRUE(quad.SetIndices((const uint32_t*)nullptr, 0, 0, kPrimitiveTriangles));
    EXPECT_EQ(0u, quad.GetTotalIndexCount());
}

// All sub-meshes share one index buffer, so changing the length of one has to shift the slices
// behind it and correct their offsets.
TEST_F(MeshTest, SubMeshSlicesStayContiguous)
{
    Mesh& mesh = Make();
    std::vector<Vector3f> positions(10);
    for (int i = 0; i < 10; ++i)
        positions[i] = Vector3f((float)i, 0, 0);
    mesh.SetVertices(positions.data(), 10);
    mesh.SetSubMeshCount(3, false);
    const uint16_t six[6] = {0, 1, 2, 3, 4, 5};
    const uint16_t three[3] = {5, 9, 7};
    const uint16_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(mesh.SetIndices(six, 6, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(three, 3, 1, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(nine, 9, 2, kPrimitiveTriangles));
    // The range runs from the lowest to the highest index: 5 to 9 gives a first vertex of 5 and a
    // count of 9 - 5 + 1 = 5, although only three of those vertices are used. The bounds run from
    // x = 5 to 9, hence the centre at 7.
    EXPECT_EQ(5u, mesh.GetSubMesh(1).firstVertex);
    EXPECT_EQ(5u, mesh.GetSubMesh(1).vertexCount);
    EXPECT_EQ(Vector3f(7, 0, 0), mesh.GetSubMesh(1).localAABB.GetCenter());

    // The middle slice grows from three indices to six, so the last one moves from byte 18 to 12 +
    // 6 * 2 = 24 with its contents unchanged.
    ASSERT_TRUE(mesh.SetIndices(six, 6, 1, kPrimitiveTriangles));
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 24}), FirstBytes(mesh));
    std::vector<uint32_t> list;
    mesh.GetIndices(list, 2);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}), list);

    // An emptied slice keeps its place with no length, so the last one starts at the same byte,
    // 12. That leaves 6 + 0 + 9 = 15 indices.
    ASSERT_TRUE(mesh.SetIndices((const uint16_t*)nullptr, 0, 1, kPrimitiveTriangles));
    EXPECT_EQ((std::vector<uint32_t>{0, 12, 12}), FirstBytes(mesh));
    EXPECT_EQ(15u, mesh.GetTotalIndexCount());
    mesh.GetIndices(list, 2);
    EXPECT_EQ(9u, list.size());
    EXPECT_EQ(1u, list[0]);

    // Zero sub-meshes is allowed and drops the whole index buffer.
    mesh.SetSubMeshCount(0, false);
    EXPECT_EQ(0u, mesh.GetSubMeshCount());
    EXPECT_EQ(0u, mesh.GetTotalIndexCount());
    // The list still holds nine indices from the call before; it has to be emptied, not added to.
    mesh.GetTriangles(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(MeshTest, TrianglesOfEachTopology)
{
    Mesh& mesh = Make();
    std::vector<Vector3f> positions(6);
    mesh.SetVertices(positions.data(), 6);
    // One sub-mesh for each topology, so the merged list and the counts below take in all four
    // kinds together.
    mesh.SetSubMeshCount(4, false);
    const uint16_t quad[4] = {0, 1, 2, 3};
    const uint16_t strip[5] = {0, 1, 2, 3, 4};
    const uint16_t lines[2] = {4, 5};
    const uint16_t tris[3] = {5, 4, 3};
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 0, kPrimitiveQuads));
    ASSERT_TRUE(mesh.SetIndices(strip, 5, 1, kPrimitiveTriangleStrip));
    ASSERT_TRUE(mesh.SetIndices(lines, 2, 2, kPrimitiveLines));
    ASSERT_TRUE(mesh.SetIndices(tris, 3, 3, kPrimitiveTriangles));

    LogCapture log;
    std::vector<uint32_t> list;
    mesh.GetTriangles(list, 0);
    // A quad is split along the diagonal from its first corner to its third.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), list);
    mesh.GetTriangles(list, 1);
    // Each second triangle of a strip has its first two indices swapped to keep the winding: 1, 2,
    // 3 comes out as 2, 1, 3.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}), list);
    mesh.GetTriangles(list);
    // Quad, strip and triangles give 6 + 9 + 3 = 18 indices. The lines add none, but are reported
    // once without stopping the rest.
    EXPECT_EQ(18u, list.size());
    EXPECT_EQ(1u, log.Count("Failed getting triangles. Submesh topology is lines or points."));
    mesh.GetTriangles(list, 7);
    EXPECT_EQ(1u, log.Count("Failed getting triangles. Submesh index is out of bounds."));
    // Two triangles from the quad, three from the strip, one line and one plain triangle.
    EXPECT_EQ(2u + 3u + 1u + 1u, mesh.GetPrimitiveCount());
    // One bit for each topology in use; the closing 1u is the bit of the triangle list.
    EXPECT_EQ((1u << kPrimitiveQuads) | (1u << kPrimitiveTriangleStrip) | (1u << kPrimitiveLines) | 1u,
              mesh.GetTopologyMask());
}

TEST_F(MeshTest, SkinInfluencesAndBoneChecks)
{
    Mesh& mesh = Make();
    std::vector<Vector3f> positions(3);
    mesh.SetVertices(positions.data(), 3);
    const ColorRGBA32 colours[3] = {};
    mesh.SetColors(colours, 3);
    EXPECT_EQ(0, mesh.GetVertexData().GetStreamIndex(kShaderChannelColor));
    // The first vertex has weight beyond its first two bones, the second has it only on its third
    // bone, and the third follows a single bone. Index 7 is the highest bone used.
    BoneInfluence weights[3] = {{{0.5f, 0.25f, 0.25f, 0}, {1, 7, 2, 0}},
                                {{0, 0, 1, 0}, {3, 4, 5, 0}},
                                {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    LogCapture log;
    // Two influences for three vertices are refused, as there must be one for each vertex.
    EXPECT_FALSE(mesh.SetBoneWeights(weights, 2));
    EXPECT_EQ(1u, log.Count("Mesh.boneWeights is out of bounds."));
    ASSERT_TRUE(mesh.SetBoneWeights(weights, 3));
    // Bone weights split the skinned channels into their own stream.
    EXPECT_EQ(0, mesh.GetVertexData().GetStreamIndex(kShaderChannelVertex));
    EXPECT_EQ(1, mesh.GetVertexData().GetStreamIndex(kShaderChannelColor));

    const BoneInfluence2* two = (const BoneInfluence2*)mesh.GetSkinInfluence(2);
    ASSERT_NE(nullptr, two);
    // The two weights kept are scaled to add up to 1 again: 0.5 / 0.75 is 2/3 and 0.25 / 0.75 is
    // 1/3.
    EXPECT_FLOAT_EQ(2.0f / 3.0f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, two[0].weight[1]);
    // No weight on the first two bones: the first one takes it all instead of NaN.
    EXPECT_EQ(1.0f, two[1].weight[0]);
    EXPECT_EQ(0.0f, two[1].weight[1]);
    const int32_t* one = (const int32_t*)mesh.GetSkinInfluence(1);
    // The one-bone form is one bone index a vertex, taken from the first slot, here 3 even though
    // that slot has no weight.
    EXPECT_EQ(3, one[1]);
    EXPECT_EQ(nullptr, mesh.GetSkinInfluence(3));

    // More vertices: the reduced forms cover them too (new vertices follow bone 0 alone).
    mesh.GetSkinInfluence(2);
    mesh.GetSkinInfluence(1);
    std::vector<Vector3f> grown(5);
    mesh.SetVertices(grown.data(), grown.size());
    ASSERT_EQ(5u, mesh.GetBoneWeights().size());
    // The reference stays good through the calls below because the mesh is the sole holder of its
    // record and edits it in place.
    const MeshSkinningData& skinning = mesh.GetSharedData().m_Skinning;
    for (int bones : {2, 1})
    {
        mesh.GetSkinInfluence(bones);
        EXPECT_EQ(5u, bones == 2 ? skinning.m_TwoBoneSkin.size() : skinning.m_OneBoneSkin.size()) << bones;
    }
    EXPECT_EQ(1.0f, ((const BoneInfluence2*)mesh.GetSkinInfluence(2))[4].weight[0]);
    EXPECT_EQ(0, ((const int32_t*)mesh.GetSkinInfluence(1))[4]);
    EXPECT_EQ(3, ((const int32_t*)mesh.GetSkinInfluence(1))[1]);
    // Shrinking has to renew the reduced form too, or it would keep five entries for three
    // vertices.
    mesh.SetVertices(positions.data(), 3);
    mesh.GetSkinInfluence(2);
    EXPECT_EQ(3u, skinning.m_TwoBoneSkin.size());

    // The argument is the number of bones, so index 7 needs 8 of them and fails with 7.
    EXPECT_TRUE(mesh.VerifyBoneIndices(8));
    EXPECT_FALSE(mesh.VerifyBoneIndices(7));
    // This slot has no weight, yet its negative index still makes the influences invalid: the
    // indices are checked whatever the weights.
    weights[2].boneIndex[3] = -1;
    mesh.SetBoneWeights(weights, 3);
    EXPECT_FALSE(mesh.VerifyBoneIndices(100));
    // Asked a second time, since the answer must not change once it has been worked out.
    EXPECT_FALSE(mesh.VerifyBoneIndices(100));
}

TEST_F(MeshTest, ClearKeepsOrDropsLayout)
{
    for (bool keep : {true, false})
    {
        Mesh& quad = MakeQuad();
        const Matrix4x4f pose = Matrix4x4f::identity;
        quad.SetBindposes(&pose, 1);
        const uint32_t channels = quad.GetAvailableChannels();
        // Either way the vertices and indices go, one empty sub-mesh remains and the bind poses
        // survive. The flag decides only whether the channel layout stays for the next vertices.
        quad.Clear(keep);
        EXPECT_EQ(0u, quad.GetVertexCount());
        EXPECT_EQ(keep ? channels : 0u, quad.GetAvailableChannels());
        EXPECT_EQ(1u, quad.GetSubMeshCount());
        EXPECT_EQ(0u, quad.GetTotalIndexCount());
        EXPECT_EQ(1u, quad.GetBindposes().size());
    }
}
} // namespace

namespace
{
TEST_F(MeshTest, StoredFormRoundTripsThroughEveryReader)
{
    Mesh& source = MakeQuad();
    // The values set from here on differ from those of a plain quad, so a field the reader skips
    // can't match by chance.
    source.SetName("Rock");
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    source.SetUv(1, uv, 2, 4);
    BoneInfluence weights[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        weights[i].weight[0] = 1.0f;
        // The bones alternate 0, 1, 0, 1, so the last vertex must come back with bone 1.
        weights[i].boneIndex[0] = i % 2;
    }
    source.SetBoneWeights(weights, 4);
    Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    poses[1].Get(0, 3) = 5.0f;
    source.SetBindposes(poses, 2);
    source.SetMeshUsageFlags(6);
    source.SetIsReadable(false);

    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        // Written anew for each reader, because the swapped kinds need bytes in the other order.
        // All four must end with the same native data.
        dynamic_array<uint8_t> bytes = WriteObject(source, IsSwapped(kind));
        Mesh& back = Make();
        LogCapture log;
        ReadObject(kind, bytes, tree, back);
        // An intact mesh has to load without a single message.
        EXPECT_EQ(0u, log.Size()) << ReaderName(kind);
        EXPECT_STREQ("Rock", back.GetName());
        const VertexData& a = source.GetVertexData();
        const VertexData& b = back.GetVertexData();
        ASSERT_EQ(a.GetDataSize(), b.GetDataSize()) << ReaderName(kind);
        // Compared byte for byte over the whole block, so the stream layout and any padding have
        // to match as well as the values.
        EXPECT_EQ(0, memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataSize())) << ReaderName(kind);
        EXPECT_EQ(0, memcmp(a.GetChannels(), b.GetChannels(), sizeof(ChannelInfo) * 8)) << ReaderName(kind);
        ASSERT_EQ(12u, back.GetSharedData().m_IndexBuffer.size());
        EXPECT_EQ(0, memcmp(source.GetSubMeshBuffer16(0), back.GetSubMeshBuffer16(0), 12)) << ReaderName(kind);
        EXPECT_EQ(6u, back.GetSubMesh(0).indexCount);
        EXPECT_EQ(source.GetSubMesh(0).localAABB, back.GetSubMesh(0).localAABB);
        EXPECT_EQ(source.GetBounds(), back.GetBounds());
        ASSERT_EQ(2u, back.GetBindposes().size());
        EXPECT_EQ(5.0f, back.GetBindposes()[1].Get(0, 3)) << ReaderName(kind);
        ASSERT_EQ(4u, back.GetBoneWeights().size());
        EXPECT_EQ(1, back.GetBoneWeights()[3].boneIndex[0]);
        EXPECT_EQ(6, back.GetMeshUsageFlags());
        EXPECT_FALSE(back.CanAccessFromScript());
    }
    // The writer leaves the source in native order.
    EXPECT_EQ(1.0f, source.GetVertexBegin()[1].x);
    EXPECT_EQ(2, source.GetSubMeshBuffer16(0)[2]);
}

// Byte offset of the first sub-mesh's firstByte in a native stream of a mesh named "": the empty
// name (4), the sub-mesh count (4).
const size_t kFirstSubMeshOffset = 8;

TEST_F(MeshTest, LoadedSubMeshesOutsideTheIndicesAreEmptied)
{
    // The buffer is 12 bytes. A start of 6 plus six indices ends at 18; 0xFFFFFFF0 plus 16 bytes
    // wraps to 0 in 32 bits and would pass a careless sum; a start of 1 with three indices ends at
    // 7, in range but not on a 16-bit boundary.
    struct Case
    {
        const char* what;
        uint32_t firstByte;
        uint32_t indexCount;
        uint16_t lastIndex;
    } cases[] = {
        {"slice past the index buffer", 6, 6, 3},
        {"count past the index buffer", 0, 7000, 3},
        {"wrapping slice", 0xFFFFFFF0u, 8, 3},
        {"index at the vertex count", 0, 6, 4},
        {"odd first byte", 1, 3, 3},
    };
    for (const Case& c : cases)
    {
        Mesh& source = MakeQuad();
        dynamic_array<uint8_t> bytes = WriteObject(source, false);
        uint32_t stored[2];
        memcpy(stored, bytes.data() + kFirstSubMeshOffset, 8);
        // Confirms that the offset really points at the first sub-mesh. If the stored layout
        // changes, the test stops here instead of overwriting some other field.
        ASSERT_EQ(0u, stored[0]);
        ASSERT_EQ(6u, stored[1]);
        stored[0] = c.firstByte;
        stored[1] = c.indexCount;
        memcpy(bytes.data() + kFirstSubMeshOffset, stored, 8);
        // The last index of the buffer.
        const uint8_t* end = bytes.data();
        (void)end;
        // The index buffer's place in the stream isn't known, so it is found by its 12 bytes of
        // content. The sixth index starts 10 bytes into it.
        if (c.lastIndex != 3)
        {
            const uint16_t* indices = source.GetSubMeshBuffer16(0);
            for (size_t i = 0; i + 12 <= bytes.size(); ++i)
                if (memcmp(bytes.data() + i, indices, 12) == 0)
                {
                    memcpy(bytes.data() + i + 10, &c.lastIndex, 2);
                    break;
                }
        }
        TypeTree tree;
        GenerateTypeTree(source, tree);
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            Mesh& back = Make();
            LogCapture log;
            ReadObject(kind, bytes, tree, back);
            // Just one message, and only the sub-mesh is emptied: the four vertices stay.
            EXPECT_EQ(1u, log.Count("lies outside the index buffer or references vertices past the vertex count"))
                << c.what << ", " << ReaderName(kind);
            EXPECT_EQ(0u, back.GetSubMesh(0).indexCount) << c.what;
            EXPECT_EQ(4u, back.GetVertexCount()) << c.what;
            std::vector<uint32_t> list;
            back.GetTriangles(list);
            EXPECT_TRUE(list.empty()) << c.what;
        }
    }
}

// Stored slices that overlap or come out of order, and stored vertex ranges that are too small:
// each sub-mesh keeps the indices of its slice, the slices are laid one after another, the ranges
// are taken from the indices, and later edits move only what they should.
TEST_F(MeshTest, LoadedSubMeshSlicesAreLaidInOrderWithRangesFromTheirIndices)
{
    const size_t kSubMeshRecordSize = 44; // five words and the bounds
    struct Slice
    {
        uint32_t firstByte, indexCount;
    };
    // The stored buffer has nine indices in 18 bytes. A start of 6 with six indices takes the
    // fourth to the ninth, 0, 2, 3, 1, 2, 3. A start of 18 with none sits exactly at the end and
    // is valid.
    struct Case
    {
        const char* what;
        Slice slices[3];
        std::vector<uint32_t> indices[3]; // what each sub-mesh holds after loading
    } cases[] = {
        {"in order", {{0, 3}, {6, 3}, {12, 3}}, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}},
        {"out of order", {{12, 3}, {0, 3}, {6, 3}}, {{1, 2, 3}, {0, 1, 2}, {0, 2, 3}}},
        {"overlapping", {{0, 6}, {6, 6}, {12, 3}}, {{0, 1, 2, 0, 2, 3}, {0, 2, 3, 1, 2, 3}, {1, 2, 3}}},
        {"gap and shared", {{6, 3}, {6, 3}, {18, 0}}, {{0, 2, 3}, {0, 2, 3}, {}}},
    };
    for (const Case& c : cases)
    {
        Mesh& source = MakeQuad();
        source.SetSubMeshCount(3, false);
        const uint16_t lists[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
        for (uint32_t k = 0; k < 3; ++k)
            ASSERT_TRUE(source.SetIndices(lists[k], 3, k, kPrimitiveTriangles));
        dynamic_array<uint8_t> bytes = WriteObject(source, false);
        for (size_t k = 0; k < 3; ++k)
        {
            uint32_t stored[5];
            uint8_t* record = bytes.data() + kFirstSubMeshOffset + k * kSubMeshRecordSize;
            memcpy(stored, record, sizeof(stored));
            // Each list is three 16-bit indices, so the slices start at 0, 6 and 12. This also
            // confirms the record size before anything is patched.
            ASSERT_EQ(6u * k, stored[0]);
            // The words patched are the first byte, the index count, the first vertex and the
            // vertex count; the third word keeps its stored value.
            stored[0] = c.slices[k].firstByte;
            stored[1] = c.slices[k].indexCount;
            stored[3] = 3; // a range too small for the indices
            stored[4] = 1;
            memcpy(record, stored, sizeof(stored));
        }
        TypeTree tree;
        GenerateTypeTree(source, tree);
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            SCOPED_TRACE(std::string(c.what) + ", " + ReaderName(kind));
            Mesh& back = Make();
            LogCapture log;
            ReadObject(kind, bytes, tree, back);
            EXPECT_EQ(0u, log.Count("lies outside the index buffer"));
            ASSERT_EQ(3u, back.GetSubMeshCount());
            // Where the next slice must start. Each sub-mesh gets its own copy of shared indices,
            // so the overlapping row grows from nine stored indices to fifteen.
            uint32_t end = 0;
            for (uint32_t k = 0; k < 3; ++k)
            {
                std::vector<uint32_t> list;
                back.GetIndices(list, k);
                EXPECT_EQ(c.indices[k], list) << k;
                const SubMesh& sm = back.GetSubMesh(k);
                EXPECT_EQ(end, sm.firstByte) << k;
                end += 2 * sm.indexCount;
                // An empty sub-mesh has no lowest or highest index, so its range is expected to be
                // 0 and 0.
                const uint32_t lowest = list.empty() ? 0 : *std::min_element(list.begin(), list.end());
                const uint32_t highest = list.empty() ? 0 : *std::max_element(list.begin(), list.end());
                EXPECT_EQ(lowest, sm.firstVertex) << k;
                EXPECT_EQ(list.empty() ? 0u : highest - lowest + 1, sm.vertexCount) << k;
            }

            // Growing the first slice moves the others intact; cutting the list keeps the first two.
            const uint16_t six[6] = {3, 2, 1, 3, 1, 0};
            // This would overwrite a neighbour if two sub-meshes still shared bytes after loading,
            // as they do in the stored rows that overlap.
            ASSERT_TRUE(back.SetIndices(six, 6, 0, kPrimitiveTriangles));
            back.SetSubMeshCount(2, false);
            std::vector<uint32_t> list;
            back.GetIndices(list, 0);
            EXPECT_EQ((std::vector<uint32_t>{3, 2, 1, 3, 1, 0}), list);
            back.GetIndices(list, 1);
            EXPECT_EQ(c.indices[1], list);
            // Twelve bytes for the new first slice and two for each index of the second; the third
            // slice's bytes are gone.
            EXPECT_EQ(12u + 2 * c.indices[1].size(), back.GetSharedData().m_IndexBuffer.size());
        }
    }
}

TEST_F(MeshTest, TruncatedStoredMeshesLoadWithoutCrashing)
{
    Mesh& source = MakeQuad();
    BoneInfluence weights[4] = {};
    source.SetBoneWeights(weights, 4);
    dynamic_array<uint8_t> full = WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    // A step of 3 against 4-byte words makes the cuts fall at each alignment in turn, starting
    // with an empty stream.
    for (size_t length = 0; length < full.size(); length += 3)
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.begin(), full.begin() + length);
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            Mesh& back = Make();
            LogCapture log;
            ReadObject(kind, bytes, tree, back);
            std::vector<uint32_t> list;
            back.GetTriangles(list);
            // Whatever part was read, the triangles may only name vertices the mesh really has.
            for (uint32_t i : list)
                EXPECT_LT(i, back.GetVertexCount()) << length;
            // The vertex count must not promise more than the data block holds, or reading the
            // first stream would run past its end.
            EXPECT_LE(back.GetVertexData().GetVertexCount() * back.GetVertexData().GetStream(0).stride,
                      back.GetVertexData().GetDataSize() + 0u)
                << length;
            // Influences are all there or not at all; a partial array would be read out of range
            // by code that goes by the vertex count.
            EXPECT_TRUE(back.GetBoneWeights().empty() || back.GetBoneWeights().size() == back.GetVertexCount());
        }
    }
}
} // namespace

namespace
{
TEST_F(MeshTest, RawStreamAccessChecksAndMarksTheStreamDirty)
{
    Mesh& mesh = Make();
    std::vector<Vector3f> positions(16);
    for (int i = 0; i < 16; ++i)
        positions[i] = Vector3f((float)i, 0, 0);
    mesh.SetVertices(positions.data(), 16);
    std::vector<ColorRGBA32> colours(16, ColorRGBA32(1, 2, 3, 4));
    mesh.SetColors(colours.data(), 16);
    BoneInfluence weights[16] = {};
    mesh.SetBoneWeights(weights, 16); // colours move to stream 1 (4 bytes a vertex)
    ASSERT_EQ(4u, mesh.GetVertexData().GetStream(1).stride);

    // Stored little-endian, the bytes are FF, 00, 00, FF, so red and alpha are 255 while green and
    // blue are 0.
    const uint32_t red[5] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    // Each row breaks one rule for a stream of 16 elements of 4 bytes. An offset of 17 is refused
    // even with nothing to write, and 12 + 5 = 17 runs one element past the end.
    const struct
    {
        size_t elementSize, count, offset;
        int stream;
        const char* message;
    } refused[] = {
        {4, 5, 0, 4, "Invalid stream index in SetVertexData"},
        {12, 5, 0, 1, "Array in SetVertexData() has wrong element size. Got 12 but expected 4."},
        {4, 0, 17, 1, "Invalid destOffset in SetVertexDataRange()"},
        {4, 5, 12, 1, "Invalid count in SetVertexDataRange()"},
    };
    for (const auto& r : refused)
    {
        LogCapture log;
        EXPECT_FALSE(mesh.SetVertexData(red, r.elementSize, r.count, r.offset, r.stream)) << r.message;
        EXPECT_EQ(1u, log.Count(r.message)) << r.message;
    }
    // An offset equal to the vertex count is allowed when nothing is written.
    EXPECT_TRUE(mesh.SetVertexData(red, 4, 0, 16, 1));
    // Writes elements 10 to 14. The checks look at both ends and at the neighbours 9 and 15, which
    // must keep their old colours, and at the positions in the other stream.
    ASSERT_TRUE(mesh.SetVertexData(red, 4, 5, 10, 1));
    EXPECT_EQ(1, mesh.GetColorBegin()[9].r);
    EXPECT_EQ(0, mesh.GetColorBegin()[10].g);
    EXPECT_EQ(255, mesh.GetColorBegin()[14].r);
    EXPECT_EQ(3, mesh.GetColorBegin()[15].b);
    EXPECT_EQ(9.0f, mesh.GetVertexBegin()[9].x);

    std::vector<uint32_t> read(16);
    {
        LogCapture log;
        // Reading is stricter than writing: the array must match the stride and the full vertex
        // count, with no partial read.
        EXPECT_FALSE(mesh.GetVertexData(read.data(), 8, 16, 1));
        EXPECT_EQ(1u, log.Count("Array in GetVertexData() has wrong element size. Got 8 but expected 4."));
        EXPECT_FALSE(mesh.GetVertexData(read.data(), 4, 15, 1));
        EXPECT_EQ(1u, log.Count("Array in GetVertexData() has wrong size. Got 15 but expected 16."));
    }
    // Cleared first, so the flag seen at the end can only come from the read, which marks the
    // vertex buffers dirty as a write would.
    mesh.ClearStateFlags(Mesh::kVertexBuffersDirty);
    ASSERT_TRUE(mesh.GetVertexData(read.data(), 4, 16, 1));
    EXPECT_EQ(0xFF0000FFu, read[12]);
    EXPECT_TRUE(mesh.GetStateFlags() & Mesh::kVertexBuffersDirty);
}

// Channel "A" has one frame of two deltas, "B" two frames of one delta each; every delta's z tells
// which it is. A bad entry costs only the frames or channels it makes unusable.
TEST_F(MeshTest, LoadedBlendShapesLoseOnlyTheFramesAndChannelsThatPointOutside)
{
    struct Kept
    {
        const char* name;
        std::vector<float> deltas; // z of each kept delta, frame by frame
        std::vector<float> weights;
    };
    struct Case
    {
        const char* what;
        // Damages the shapes before they are given to the source, which stores them unchecked; the
        // loader has to find the fault.
        void (*damage)(BlendShapeData&);
        std::vector<Kept> kept;
    } cases[] = {
        {"vertex index past the mesh", [](BlendShapeData& d) { d.vertices[1].index = 4; }, {{"B", {3, 4}, {50, 100}}}},
        {"frame past the deltas", [](BlendShapeData& d) { d.shapes[2].vertexCount = 3; }, {{"A", {1, 2}, {100}}, {"B", {3}, {50}}}},
        {"channel past the frames", [](BlendShapeData& d) { d.channels[0].frameCount = 4; }, {{"B", {3, 4}, {50, 100}}}},
        {"negative frame index", [](BlendShapeData& d) { d.channels[1].frameIndex = -1; }, {{"A", {1, 2}, {100}}}},
        {"no weight for the last frame", [](BlendShapeData& d) { d.fullWeights.resize_uninitialized(2); }, {{"A", {1, 2}, {100}}}},
        {"no weight at all", [](BlendShapeData& d) { d.fullWeights.clear(); }, {}},
        {"every frame bad", [](BlendShapeData& d) { for (BlendShapeVertex& v : d.vertices) v.index = 9; }, {}},
    };
    // In the first row, delta 1 belongs to A's only frame, so A goes with it. In the second, the
    // last frame would need deltas 3 to 5 of four, so B loses that frame and keeps its first. A
    // missing weight costs B both frames.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh& source = MakeQuad();
        BlendShapeData shapes;
        const uint32_t targets[4] = {0, 3, 1, 2};
        for (int i = 0; i < 4; ++i)
        {
            BlendShapeVertex delta;
            // The z values 1 and 2 go to A and 3 and 4 to B, in the order the kept rows list them.
            delta.vertex = Vector3f(0, 0, (float)(i + 1));
            delta.index = targets[i];
            shapes.vertices.push_back(delta);
        }
        // First delta and delta count of each frame: frame 0 has deltas 0 and 1, frame 1 has delta
        // 2 and frame 2 has delta 3.
        const uint32_t frames[3][2] = {{0, 2}, {2, 1}, {3, 1}};
        for (const auto& f : frames)
        {
            BlendShape frame;
            frame.firstVertex = f[0];
            frame.vertexCount = f[1];
            shapes.shapes.push_back(frame);
        }
        for (float w : {100.0f, 50.0f, 100.0f})
            shapes.fullWeights.push_back(w);
        BlendShapeChannel a;
        a.name = "A";
        a.frameIndex = 0;
        a.frameCount = 1;
        BlendShapeChannel b;
        b.name = "B";
        b.frameIndex = 1;
        b.frameCount = 2;
        shapes.channels = {a, b};
        c.damage(shapes);
        source.SwapBlendShapeData(shapes);
        dynamic_array<uint8_t> bytes = WriteObject(source, false);
        Mesh& back = Make();
        LogCapture log;
        ReadObject(kStreamed, bytes, TypeTree(), back);
        // One message for the whole mesh, however many entries are bad.
        EXPECT_EQ(1u, log.Count("blend shapes reference vertices or frames that do not exist"));
        EXPECT_EQ(4u, back.GetVertexCount());

        const BlendShapeData& read = back.GetBlendShapeData();
        ASSERT_EQ(c.kept.size(), read.channels.size());
        // Running totals over the survivors, which must be packed without gaps. When A is dropped,
        // B's first frame moves from 1 to 0 and its deltas start at 0 instead of 2.
        size_t frame = 0, delta = 0;
        for (size_t k = 0; k < c.kept.size(); ++k)
        {
            const BlendShapeChannel& channel = read.channels[k];
            EXPECT_STREQ(c.kept[k].name, channel.name.c_str());
            EXPECT_EQ((int32_t)frame, channel.frameIndex);
            ASSERT_EQ((int32_t)c.kept[k].weights.size(), channel.frameCount);
            std::vector<float> deltas, weights;
            for (int32_t f = 0; f < channel.frameCount; ++f, ++frame)
            {
                // An ASSERT, because the next line indexes with this value.
                ASSERT_LT(frame, read.shapes.size());
                const BlendShape& s = read.shapes[frame];
                EXPECT_EQ(delta, s.firstVertex);
                for (uint32_t v = 0; v < s.vertexCount; ++v, ++delta)
                {
                    ASSERT_LT(delta, read.vertices.size());
                    EXPECT_LT(read.vertices[delta].index, 4u);
                    deltas.push_back(read.vertices[delta].vertex.z);
                }
                weights.push_back(read.fullWeights[frame]);
            }
            EXPECT_EQ(c.kept[k].deltas, deltas) << c.kept[k].name;
            EXPECT_EQ(c.kept[k].weights, weights) << c.kept[k].name;
        }
        // The totals must use up the arrays exactly, so nothing of a dropped frame or channel is
        // left behind.
        EXPECT_EQ(frame, read.shapes.size());
        EXPECT_EQ(frame, read.fullWeights.size());
        EXPECT_EQ(delta, read.vertices.size());
    }
}
} // namespace

namespace
{
TEST_F(MeshTest, LoadedBoneWeightsOfAnotherLengthThanTheVerticesAreDropped)
{
    // One influence fewer and one more than the quad's four vertices.
    for (size_t stored : {(size_t)3, (size_t)5})
    {
        Mesh& source = MakeQuad();
        const BoneInfluence weight = {{1, 0, 0, 0}, {0, 0, 0, 0}};
        const BoneInfluence weights[4] = {weight, weight, weight, weight};
        ASSERT_TRUE(source.SetBoneWeights(weights, 4));
        {
            // The untouched source is loaded first and must keep its weights silently, so the
            // later message can only come from the changed length.
            Mesh& intact = Make();
            LogCapture log;
            dynamic_array<uint8_t> bytes = WriteObject(source, false);
            ReadObject(kStreamed, bytes, TypeTree(), intact);
            EXPECT_EQ(4u, intact.GetBoneWeights().size()) << stored;
            EXPECT_EQ(0u, log.Size()) << stored;
        }
        // The stored influences one vertex short, or one too many.
        dynamic_array<BoneInfluence>& skin =
            const_cast<dynamic_array<BoneInfluence>&>(source.GetSharedData().m_Skinning.m_Skin);
        // The array is changed directly because SetBoneWeights would refuse a length other than
        // the vertex count.
        if (stored < skin.size())
            skin.resize_uninitialized(stored);
        else
            skin.push_back(weight);
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            TypeTree tree;
            GenerateTypeTree(source, tree);
            Mesh& back = Make();
            LogCapture log;
            dynamic_array<uint8_t> bytes = WriteObject(source, false);
            ReadObject(kind, bytes, tree, back);
            EXPECT_EQ(1u, log.Count("Mesh bone weights do not match the vertex count; they are dropped.")) << stored << ", " << ReaderName(kind);
            // Only the weights go. The vertices remain, and asking for the four-bone influences
            // gives null, as for a mesh without skinning.
            EXPECT_TRUE(back.GetBoneWeights().empty()) << stored;
            EXPECT_EQ(4u, back.GetVertexCount()) << stored;
            EXPECT_EQ(nullptr, back.GetSkinInfluence(4)) << stored;
        }
    }
}

TEST_F(MeshTest, PerBoneBoundsFollowTheBindPoses)
{
    Mesh& mesh = Make();
    const Vector3f positions[3] = {{1, 0, 0}, {3, 0, 0}, {0, 5, 0}};
    mesh.SetVertices(positions, 3);
    // The first two vertices follow bone 0 alone and the third follows both, so bone 0's box takes
    // in all three points and bone 1's only (0, 5, 0).
    BoneInfluence weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
    mesh.SetBoneWeights(weights, 3);
    Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh.SetBindposes(poses, 2);
    ASSERT_EQ(2u, mesh.GetCachedBonesBounds().size());
    EXPECT_EQ(Vector3f(0, 0, 0), mesh.GetCachedBonesBounds()[0].m_Min);
    EXPECT_EQ(Vector3f(3, 5, 0), mesh.GetCachedBonesBounds()[0].m_Max);
    EXPECT_EQ(Vector3f(0, 5, 0), mesh.GetCachedBonesBounds()[1].m_Max);

    // New poses of the same count: the bounds are taken again in the new bone space.
    poses[1].Get(1, 3) = -5.0f;
    mesh.SetBindposes(poses, 2);
    // The new pose moves y by -5, so bone 1's single point (0, 5, 0) lands on the origin. Bounds
    // kept from the old poses would still say 5.
    EXPECT_EQ(Vector3f(0, 0, 0), mesh.GetCachedBonesBounds()[1].m_Max);

    // A bone index past the poses: logged, no bounds.
    LogCapture log;
    // The third vertex still names bone 1, which no longer has a pose. The bounds are dropped for
    // all bones, not just for that one.
    mesh.SetBindposes(poses, 1);
    EXPECT_TRUE(mesh.GetCachedBonesBounds().empty());
    EXPECT_EQ(1u, log.Count("Bone influences index is not within the number of bones."));
}
} // namespace
