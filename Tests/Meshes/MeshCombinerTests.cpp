// Combining meshes: the refusals that leave the destination as it was, the instances left out with a
// warning, placement (mirroring, scale and normals), skins, defaults for missing channels, lightmap
// coordinates, and the two static-batching steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Support/LogCapture.h"

using namespace MeshesTest;

namespace MeshCombinerTestsSupport
{
// Chooses the channels Quad adds to the positions. The defaults give normals and nothing else, so
// a test names only what differs.
struct QuadParts
{
    bool normals = true;
    bool colours = false;
    bool tangents = false;
    bool uv0 = false;
};

Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m;
    return m.SetScale(Vector3f(x, y, z));
}

// Fills in mesh, submesh and transform and leaves the other fields at their defaults. Tests that
// need a vertex offset, lightmap placement or extra streams set those on the returned copy.
CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f::identity, int subMesh = 0)
{
    CombineInstance instance;
    instance.mesh = mesh;
    instance.subMeshIndex = subMesh;
    instance.transform = transform;
    return instance;
}

std::vector<uint32_t> TrianglesOf(const Mesh& mesh, uint32_t subMesh)
{
    std::vector<uint32_t> out;
    mesh.GetTriangles(out, subMesh);
    return out;
}
} // namespace MeshCombinerTestsSupport
using namespace MeshCombinerTestsSupport;

// Fixture whose meshes belong to m_Meshes, so the references handed out by Quad and Destination
// hold until TearDown and tests delete nothing themselves.
class MeshCombiner : public ::testing::Test
{
protected:
    void SetUp() override { m_Meshes.Begin(); }
    void TearDown() override { m_Meshes.End(); }

    // A unit quad at x offset `at`: four vertices, two triangles, the parts asked for.
    Mesh& Quad(const char* name, float at, const QuadParts& parts = QuadParts())
    {
        Mesh& mesh = m_Meshes.Add();
        mesh.SetName(name);
        const Vector3f positions[4] = {{at, 0, 0}, {at + 1, 0, 0}, {at + 1, 1, 0}, {at, 1, 0}};
        mesh.SetVertices(positions, 4);
        if (parts.normals)
        {
            // Vertices 2 and 3 have tilted normals of unit length (0.36 + 0.64 = 1). A normal
            // along z would keep its direction under a stretch in x, so these are what make the
            // normal handling visible.
            const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}};
            mesh.SetNormals(normals, 4);
        }
        if (parts.colours)
        {
            const ColorRGBA32 colours[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
            mesh.SetColors(colours, 4);
        }
        if (parts.tangents)
        {
            // Differs from (1, 0, 0, 1), the default expected for a missing tangent, so a copied
            // tangent cannot pass for a default one.
            const Vector4f tangents[4] = {{0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}};
            mesh.SetTangents(tangents, 4);
        }
        if (parts.uv0)
        {
            const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            mesh.SetUv(0, uv, 4);
        }
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a reference.
        EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        return mesh;
    }
    // A destination that already holds a quad at x = 100, far from the inputs' positions. Leftover
    // content shows up as 100, and a refusal can be told from a combine that emptied the mesh.
    Mesh& Destination()
    {
        Mesh& mesh = Quad("Destination", 100);
        return mesh;
    }
    TestMeshes m_Meshes;
};

// Each refusal must log its message once and keep the old vertices and indices. The vertex limit
// is then tried from its permitted side.
TEST_F(MeshCombiner, RefusedCombinationsLeaveTheDestinationAsItWas)
{
    Mesh& a = Quad("A", 0);
    Mesh& big = m_Meshes.Add();
    big.SetName("Big");
    // One such mesh fits under the limit, but two make 80,000 vertices. Its single triangle uses
    // three of them, so the limit is shown to count vertices held, not vertices indexed.
    std::vector<Vector3f> many(40000, Vector3f(1, 2, 3));
    big.SetVertices(many.data(), many.size());
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(big.SetIndices(triangle, 3, 0, kPrimitiveTriangles));
    struct Row
    {
        const char* what;
        bool readable;
        bool includeDestination;
        bool tooMany;
        const char* message;
    } rows[] = {
        {"not readable", false, false, false, "Cannot combine into mesh that does not allow access: Destination"},
        {"among the inputs", true, true, false, "Cannot combine into a mesh that is also in the CombineInstances input: Destination"},
        {"more than 65536 vertices", true, false, true, "a mesh may not have more than 65536 vertices"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new destination for each row, so a change made by one row cannot hide in the next.
        Mesh& destination = Destination();
        destination.SetIsReadable(row.readable);
        CombineInstances instances = {Instance(&a)};
        if (row.includeDestination)
            instances.push_back(Instance(&destination));
        // This replaces the list instead of adding to it, so the vertex count is the one reason to
        // refuse in that row.
        if (row.tooMany)
            instances = {Instance(&big), Instance(&big)};
        LogCapture log;
        CombineMeshes(instances, destination, true, true);
        EXPECT_EQ(1u, log.Count(row.message));
        // The three values describe the original quad: four vertices, the first at x = 100, and
        // six indices.
        EXPECT_EQ(4u, destination.GetVertexCount());
        EXPECT_EQ(100.0f, destination.GetVertexBegin()[0].x);
        EXPECT_EQ(6u, destination.GetSubMesh(0).indexCount);
    }
    // 65,536 vertices exactly still combine.
    Mesh& destination = Destination();
    Mesh& rest = m_Meshes.Add();
    // 65,536 - 40,000 = 25,536 vertices, which brings the sum exactly to the limit. The highest
    // vertex index is then 65,535, the largest a 16-bit index can hold.
    std::vector<Vector3f> remaining(65536 - 40000, Vector3f(0, 0, 0));
    rest.SetVertices(remaining.data(), remaining.size());
    ASSERT_TRUE(rest.SetIndices(triangle, 3, 0, kPrimitiveTriangles));
    CombineMeshes({Instance(&big), Instance(&rest)}, destination, true, false);
    EXPECT_EQ(65536u, destination.GetVertexCount());
}

// Seven instances go in and five drop out: a null mesh, a submesh out of range, an unreadable
// mesh, an empty mesh and one whose extra streams do not fit. The first and the last must still
// combine correctly around the gaps.
TEST_F(MeshCombiner, InstancesThatCannotTakePartAreLeftOutWithAWarning)
{
    Mesh& a = Quad("A", 0);
    Mesh& b = Quad("B", 2);
    Mesh& hidden = Quad("Hidden", 4);
    hidden.SetIsReadable(false);
    Mesh& empty = m_Meshes.Add();
    empty.SetName("Empty");
    Mesh& shortStreams = m_Meshes.Add();
    // Three vertices against B's four, so these streams cannot be paired with B vertex by vertex.
    const Vector3f three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    shortStreams.SetVertices(three, 3);
    CombineInstance withStreams = Instance(&b);
    withStreams.additionalVertexStreams = &shortStreams;
    CombineInstances instances = {Instance(&a), Instance(nullptr), Instance(&b, Matrix4x4f::identity, 3), Instance(&hidden),
                                  Instance(&empty), withStreams, Instance(&b)};
    Mesh& destination = Destination();
    LogCapture log;
    CombineMeshes(instances, destination, false, false);
    EXPECT_EQ(1u, log.Count("Combine mesh instance 1 is null."));
    EXPECT_EQ(1u, log.Count("Submesh index 3 is invalid for mesh B."));
    EXPECT_EQ(1u, log.Count("Cannot combine mesh that does not allow access: Hidden"));
    EXPECT_EQ(1u, log.Count("Cannot combine mesh: B"));
    // Five instances are left out but four messages are expected: the empty mesh is passed over
    // silently.
    EXPECT_EQ(4u, log.Size());
    ASSERT_EQ(8u, destination.GetVertexCount());
    // Vertex 4 is B's first, at x = 2, directly after A's four. The dropped instances reserve no
    // vertices.
    EXPECT_EQ(2.0f, destination.GetVertexBegin()[4].x);
    // Without merging, each instance that took part has its own submesh, and the dropped ones
    // leave no empty submesh behind.
    ASSERT_EQ(2u, destination.GetSubMeshCount());
    // B's indices 0, 1, 2, 0, 2, 3 are each raised by the four vertices of A in front of them.
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 4, 6, 7}), TrianglesOf(destination, 1));
    // Combining replaces the geometry but not the destination's name.
    EXPECT_STREQ("Destination", destination.GetName());
}

// Runs one quad through four transforms and checks winding, position and normals for each.
TEST_F(MeshCombiner, PlacementMirroringAndNormals)
{
    Mesh& a = Quad("A", 0);
    struct Row
    {
        // Only the mirrored row expects another index order. Its list is the source list read
        // backwards, which turns each triangle round so that it still faces the right way after
        // the reflection.
        const char* what;
        Matrix4x4f transform;
        std::vector<uint32_t> triangles;
        // The length stays 1 even at uniform scale 2, so the scale must be taken out of the
        // normal.
        float normalLength; // of vertex 2's normal, (0.6, 0, 0.8) before
        // Marks the row whose normal changes direction, where the exact components are checked as
        // well as the length.
        bool normalised;
    } rows[] = {
        {"identity", Matrix4x4f::identity, {0, 1, 2, 0, 2, 3}, 1.0f, false},
        {"mirrored", Scaled(-1, 1, 1), {3, 2, 0, 2, 1, 0}, 1.0f, false},
        {"uniform scale 2", Scaled(2, 2, 2), {0, 1, 2, 0, 2, 3}, 1.0f, false},
        {"non-uniform scale", Scaled(2, 1, 1), {0, 1, 2, 0, 2, 3}, 1.0f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Mesh& destination = Destination();
        CombineMeshes({Instance(&a, row.transform)}, destination, true, true);
        ASSERT_EQ(4u, destination.GetVertexCount());
        EXPECT_EQ(row.triangles, TrianglesOf(destination, 0));
        // Vertex 1 starts at (1, 0, 0), so its new x equals the matrix's x scale: 1, -1, 2 and 2
        // in row order.
        EXPECT_EQ(row.transform.m_Data[0], destination.GetVertexBegin()[1].x);
        const Vector3f n = destination.GetNormalBegin()[2];
        EXPECT_NEAR(row.normalLength, Magnitude(n), 1e-5f);
        if (row.normalised)
        {
            // Inverse transpose of (2, 1, 1) on (0.6, 0, 0.8): (0.3, 0, 0.8), then normalised.
            const float length = std::sqrt(0.09f + 0.64f);
            EXPECT_NEAR(0.3f / length, n.x, 1e-5f);
            EXPECT_NEAR(0.8f / length, n.z, 1e-5f);
        }
    }
}

TEST_F(MeshCombiner, SkinsOfThreeAndTwoBindPosesFollowEachOther)
{
    Mesh& a = Quad("A", 0);
    Mesh& b = Quad("B", 2);
    // Each pose has a different scale, 1 to 5 across both meshes, so the first matrix element
    // tells which pose ended up in which slot.
    const Matrix4x4f posesA[3] = {Scaled(1, 1, 1), Scaled(2, 2, 2), Scaled(3, 3, 3)};
    const Matrix4x4f posesB[2] = {Scaled(4, 4, 4), Scaled(5, 5, 5)};
    a.SetBindposes(posesA, 3);
    b.SetBindposes(posesB, 2);
    // Only A gets bone name hashes. B's two bones are then expected as zeros, which keeps the hash
    // list as long as the bind pose list.
    const uint32_t hashesA[3] = {11, 12, 13};
    a.SetBoneNameHashes(hashesA, 3);
    a.SetRootBoneNameHash(77);
    b.SetRootBoneNameHash(88);
    BoneInfluence skinA[4], skinB[4];
    for (int v = 0; v < 4; ++v)
    {
        // A uses its bones 0 and 2. B puts full weight on its bone 1 and leaves bone 0 in slots of
        // zero weight, so shifted indices can be checked in both kinds of slot.
        skinA[v] = BoneInfluence{{0.5f, 0.5f, 0, 0}, {0, 2, 1, 1}};
        skinB[v] = BoneInfluence{{1, 0, 0, 0}, {1, 0, 0, 0}};
    }
    ASSERT_TRUE(a.SetBoneWeights(skinA, 4));
    ASSERT_TRUE(b.SetBoneWeights(skinB, 4));
    Mesh& destination = Destination();
    CombineMeshes({Instance(&a), Instance(&b)}, destination, true, false);
    ASSERT_EQ(8u, destination.GetVertexCount());
    ASSERT_EQ(5u, destination.GetBindposes().size());
    EXPECT_EQ(4.0f, destination.GetBindposes()[3].m_Data[0]);
    EXPECT_EQ(5.0f, destination.GetBindposes()[4].m_Data[0]);
    ASSERT_EQ(8u, destination.GetBoneWeights().size());
    // A comes first, so its bone indices stay as they were.
    EXPECT_EQ(2, destination.GetBoneWeights()[1].boneIndex[1]);
    // Vertex 5 is B's vertex 1. Its bone 1 becomes 1 + 3 = 4, past A's three poses.
    EXPECT_EQ(4, destination.GetBoneWeights()[5].boneIndex[0]);
    // The slot with zero weight moves too: 0 + 3 = 3. Bone indices are shifted whatever their
    // weight.
    EXPECT_EQ(3, destination.GetBoneWeights()[5].boneIndex[1]);
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 0, 0}),
              std::vector<uint32_t>(destination.GetBoneNameHashes().begin(), destination.GetBoneNameHashes().end()));
    // Both meshes have a root bone hash, and the first instance's is the one kept.
    EXPECT_EQ(77u, destination.GetRootBoneNameHash());
}

TEST_F(MeshCombiner, MissingChannelsGetDefaultsAndLightmapCoordinatesComeFromTheFirstSet)
{
    // The two quads have different channels: A has normals, colours, tangents and uv set 0, while
    // B has just uv set 0. The result has to carry all of them, with B's gaps filled.
    QuadParts full;
    full.colours = full.tangents = full.uv0 = true;
    QuadParts bare;
    bare.normals = false;
    bare.uv0 = true;
    Mesh& a = Quad("A", 0, full);
    Mesh& b = Quad("B", 2, bare);
    CombineInstance lightmapped = Instance(&b);
    // The first two components scale the uv and the last two shift it.
    lightmapped.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    Mesh& destination = Destination();
    CombineMeshes({Instance(&a), lightmapped}, destination, true, false);
    ASSERT_EQ(8u, destination.GetVertexCount());
    // Vertices 4 to 7 belong to B, so this normal and the tangent and colour below are filled-in
    // values: up along y, a tangent along x with w = 1, and opaque white.
    EXPECT_EQ(Vector3f(0, 1, 0), destination.GetNormalBegin()[5]);
    const Vector4f t = destination.GetTangentBegin()[5];
    EXPECT_TRUE(t.x == 1 && t.y == 0 && t.z == 0 && t.w == 1);
    const ColorRGBA32 white = destination.GetColorBegin()[6];
    EXPECT_TRUE(white.r == 255 && white.g == 255 && white.b == 255 && white.a == 255);
    // Filling B's colours must leave A's own alone: vertex 2 of A still has red 9.
    EXPECT_EQ(9, destination.GetColorBegin()[2].r);
    // Neither input has uv set 1, so the channel exists only because the combine made it.
    ASSERT_TRUE(destination.GetVertexData().HasChannel(kShaderChannelTexCoord1));
    // Vertex 2 of B has uv (1, 1): its lightmap coordinate is (0.5 + 0.25, 0.5).
    const Vector2f lightmap = destination.GetUvBegin(1)[6];
    EXPECT_FLOAT_EQ(0.75f, lightmap.x);
    EXPECT_FLOAT_EQ(0.5f, lightmap.y);
    // A has no set 1 and an identity scale-offset: its set 1 falls back to its set 0 unchanged.
    EXPECT_EQ(Vector2f(1, 1), destination.GetUvBegin(1)[2]);
    // Set 0 is checked as well, since the lightmap coordinates are derived from it and must not
    // overwrite it.
    EXPECT_EQ(Vector2f(1, 1), destination.GetUvBegin(0)[2]);
}

// Unlike a refusal, an empty list is a valid request: the destination's old quad has to go.
TEST_F(MeshCombiner, AnEmptyListGivesNoVerticesAndOneEmptySubMesh)
{
    // Without merging there would be no instance to make a submesh for, yet one empty submesh is
    // expected in both modes.
    for (bool merge : {true, false})
    {
        Mesh& destination = Destination();
        CombineMeshes({}, destination, merge, true);
        EXPECT_EQ(0u, destination.GetVertexCount()) << merge;
        ASSERT_EQ(1u, destination.GetSubMeshCount()) << merge;
        EXPECT_EQ(0u, destination.GetSubMesh(0).indexCount) << merge;
    }
}

// The vertex step lays out the vertices, and the index step then adds each instance's vertexOffset
// to its indices. The two are separate calls, so the caller has to keep the offsets in line with
// the layout.
TEST_F(MeshCombiner, StaticBatchingStepsUseTheDriversVertexOffsets)
{
    Mesh& a = Quad("A", 0);
    Mesh& b = Quad("B", 2);
    Mesh& batch = m_Meshes.Add();
    CombineInstance first = Instance(&a), second = Instance(&b);
    // A's four vertices come first, so B starts at 4.
    second.vertexOffset = 4;
    CombineMeshVerticesForStaticBatching({first, second}, "Combined Mesh (root)", batch, true);
    EXPECT_STREQ("Combined Mesh (root)", batch.GetName());
    ASSERT_EQ(8u, batch.GetVertexCount());
    // The driver's offsets put B first in a second batch of the same vertices.
    first.vertexOffset = 4;
    second.vertexOffset = 0;
    // The offsets were swapped after the vertices were written, so the results show that the index
    // step uses the offsets it is given: A's 0, 1, 2 become 4, 5, 6 although A's vertices sit
    // first.
    CombineMeshIndicesForStaticBatching({first, Instance(nullptr), second}, batch, false, true);
    ASSERT_EQ(3u, batch.GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 4, 6, 7}), TrianglesOf(batch, 0));
    // Here a null instance keeps its place as an empty submesh, so submesh numbers still match
    // instance numbers. CombineMeshes drops such an instance.
    EXPECT_EQ(0u, batch.GetSubMesh(1).indexCount);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), TrianglesOf(batch, 2));
}
