/*
 * Checks what a mesh does to its own geometry: transformed copies, recalculated normals,
 * conversion of vertex formats to suit the device, upload flags and per-owner instances. Most
 * tests build a small mesh, call one operation and read the channels back through the mesh's
 * iterators. The format and colour tests also write to the global graphics capabilities, and the
 * instance test switches the global play state. The fixture puts both back after each test, so the
 * tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Support/LogCapture.h"

using namespace MeshesTest;

namespace
{
// Fixture that owns its meshes in two ways: those from m_TestMeshes go with End, while those the
// code under test creates are listed in m_Extra and destroyed one by one.
class MeshGeometryTest : public ::testing::Test
{
protected:
    void SetUp() override { m_TestMeshes.Begin(); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Extra)
            DestroySingleObject(mesh);
        m_TestMeshes.End();
        GetGraphicsCaps() = m_Caps;
        SetIsWorldPlaying(false);
    }
    // Two triangles over a unit square in z = 0, unit normals, a tangent along x, byte colours and uvs.
    Mesh& MakeSquare()
    {
        Mesh& mesh = m_TestMeshes.Add();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
        const ColorRGBA32 colours[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetTangents(tangents, 4);
        mesh.SetColors(colours, 4);
        mesh.SetUv(0, uvs, 4);
        EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        return mesh;
    }
    TestMeshes m_TestMeshes;
    // Meshes returned by GetInstantiatedMesh. A test must add each new one here, as m_TestMeshes
    // did not create it.
    std::vector<Mesh*> m_Extra;
    // Copied while the fixture is constructed, before a test body can change the global
    // capabilities, and written back in TearDown.
    GraphicsCaps m_Caps = GetGraphicsCaps();
};

TEST_F(MeshGeometryTest, CopyTransformedMovesPointsAndKeepsDirectionsUnit)
{
    Mesh& source = MakeSquare();
    struct Case
    {
        const char* what;
        Matrix4x4f matrix;
        Vector3f corner; // where (1, 1, 0) goes
        // Expected normal and tangent of vertex 2. Both must keep length 1 under the scale: the
        // stretch of 5 in z leaves the normal at (0, 0, 1), and the mirror only flips the
        // tangent's x.
        Vector3f normal;
        Vector3f tangent;
    } cases[] = {
        {"uniform scale 2 and a move", {}, {3, 2, 1}, {0, 0, 1}, {1, 0, 0}},
        {"mirror in x, stretch in z", {}, {-1, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
    };
    cases[0].matrix.SetScale(Vector3f(2, 2, 2));
    // Column 3 holds the translation, here 1 in x and z. The corner (1, 1, 0) becomes (1 * 2 + 1,
    // 1 * 2, 0 + 1) = (3, 2, 1).
    cases[0].matrix.Get(0, 3) = 1;
    cases[0].matrix.Get(2, 3) = 1;
    cases[1].matrix.SetScale(Vector3f(-1, 1, 5));
    for (const Case& c : cases)
    {
        Mesh& copy = m_TestMeshes.Add();
        const Vector3f old[2] = {{7, 7, 7}, {8, 8, 8}};
        copy.SetVertices(old, 2); // a previous shape of another size is replaced
        copy.CopyTransformed(source, c.matrix);
        ASSERT_EQ(4u, copy.GetVertexCount()) << c.what;
        EXPECT_EQ(source.GetAvailableChannels(), copy.GetAvailableChannels()) << c.what;
        EXPECT_EQ(c.corner, copy.GetVertexBegin()[2]) << c.what;
        EXPECT_EQ(c.normal, copy.GetNormalBegin()[2]) << c.what;
        const Vector4f t = copy.GetTangentBegin()[2];
        EXPECT_EQ(c.tangent, Vector3f(t.x, t.y, t.z)) << c.what;
        // The tangent's w is copied as it is, even by the mirroring matrix.
        EXPECT_EQ(-1.0f, t.w) << c.what;
        EXPECT_EQ(ColorRGBA32(9, 10, 11, 12), copy.GetColorBegin()[2]) << c.what;
        EXPECT_EQ(Vector2f(1, 1), copy.GetUvBegin(0)[2]) << c.what;
        std::vector<uint32_t> triangles;
        copy.GetTriangles(triangles);
        // The index order is the source's in the mirrored case as well, unlike in CombineMeshes,
        // which reverses it.
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), triangles) << c.what;
        // The bounds are the source's, not transformed.
        EXPECT_EQ(source.GetBounds().GetCenter(), copy.GetBounds().GetCenter()) << c.what;
        // The source is untouched.
        EXPECT_EQ(Vector3f(1, 1, 0), source.GetVertexBegin()[2]) << c.what;
    }

    // A mesh transformed into itself reads its own old vertices.
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 2));
    source.CopyTransformed(source, twice);
    // Each old position is doubled exactly once, and the six indices survive although source and
    // target are the same mesh.
    EXPECT_EQ(Vector3f(2, 2, 0), source.GetVertexBegin()[2]);
    EXPECT_EQ(6u, source.GetTotalIndexCount());
}

TEST_F(MeshGeometryTest, RecalculatedNormalsAreAreaWeighted)
{
    // A fold: a large triangle facing +z and a small one facing +y share vertex 0 and 1.
    Mesh& mesh = m_TestMeshes.Add();
    // The edge cross products are (0, 0, 16) for the first triangle and (0, 4, 0) for the second.
    // Their lengths are twice the areas, so adding them unnormalised gives the weighting.
    const Vector3f positions[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 1, 3};
    mesh.SetVertices(positions, 4);
    ASSERT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
    // Cleared first, so the flag seen afterwards must have been set by RecalculateNormals.
    mesh.ClearStateFlags(Mesh::kVertexBuffersDirty);
    mesh.RecalculateNormals();
    ASSERT_NE(nullptr, mesh.GetNormalBegin().ptr);
    EXPECT_TRUE(mesh.GetStateFlags() & Mesh::kVertexBuffersDirty);
    // Vertices 2 and 3 each belong to one triangle, so they take that face's normal unchanged.
    EXPECT_EQ(Vector3f(0, 0, 1), mesh.GetNormalBegin()[2]);
    EXPECT_EQ(Vector3f(0, 1, 0), mesh.GetNormalBegin()[3]);
    // Areas 8 and 2: the shared vertex leans to the larger face.
    const Vector3f shared = mesh.GetNormalBegin()[0];
    EXPECT_NEAR(1.0f, Magnitude(shared), 1e-5f);
    // The sum at vertex 0 is (0, 4, 16). Normalising keeps the ratio, so z / y = 16 / 4 = 4.
    EXPECT_NEAR(4.0f, shared.z / shared.y, 1e-4f);

    // Lines only: zero normals, the topology message once.
    Mesh& lines = m_TestMeshes.Add();
    const uint16_t segment[2] = {0, 1};
    lines.SetVertices(positions, 4);
    ASSERT_TRUE(lines.SetIndices(segment, 2, 0, kPrimitiveLines));
    LogCapture log;
    lines.RecalculateNormals();
    EXPECT_EQ(1u, log.Count("Failed getting triangles. Submesh topology is lines or points."));
    // The channel is still created when there are no triangles, so callers find zeros there, not a
    // null pointer.
    ASSERT_NE(nullptr, lines.GetNormalBegin().ptr);
    EXPECT_EQ(Vector3f(0, 0, 0), lines.GetNormalBegin()[0]);
}

// A normal channel stored in a compact format stays as it is when the device supports it, and
// otherwise becomes three floats.
TEST_F(MeshGeometryTest, VertexFormatFollowsTheDeviceCapabilities)
{
    struct Case
    {
        int format;
        // Each row sets the two capabilities to opposite values, so testing the wrong one for a
        // format would give the wrong result.
        bool halfFloats, signedBytes;
        int expectedFormat, expectedDimension;
    } cases[] = {
        {kVertexFormatFloat16, false, true, kVertexFormatFloat32, 3},
        {kVertexFormatFloat16, true, false, kVertexFormatFloat16, 4},
        {kVertexFormatSNorm8, true, false, kVertexFormatFloat32, 3},
        {kVertexFormatSNorm8, false, true, kVertexFormatSNorm8, 4},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = m_TestMeshes.Add();
        const Vector3f positions[2] = {{0, 0, 0}, {1, 0, 0}};
        mesh.SetVertices(positions, 2);
        // Four components are stored, although a normal needs three. That is why the expected
        // dimension is 4 when the format is kept and 3 after conversion to floats.
        mesh.CreateCustomFormatChannel(kShaderChannelNormal, c.format, 4);
        // The second vertex's normal is +y: 1.0 as a half float or as a signed byte.
        uint8_t* y = (uint8_t*)mesh.GetVertexData().MakeStrideIterator<uint8_t>(kShaderChannelNormal, 1).ptr;
        if (c.format == kVertexFormatFloat16)
        {
            const uint16_t one = 0x3C00;
            // The pointer is at the vertex's x, so y lies two bytes on for half floats and one
            // byte on for signed bytes.
            memcpy(y + 2, &one, 2);
        }
        else
            y[1] = 127;
        // Set after the channel is filled, since it is UpdateVertexFormat that reads them and
        // decides whether to convert.
        GetGraphicsCaps().hasHalfFloatVertices = c.halfFloats;
        GetGraphicsCaps().hasSNorm8Vertices = c.signedBytes;
        mesh.UpdateVertexFormat();
        const ChannelFormatDimension after = mesh.GetChannelType(kShaderChannelNormal);
        EXPECT_EQ(c.expectedFormat, after.format) << c.format << c.halfFloats << c.signedBytes;
        EXPECT_EQ(c.expectedDimension, after.dimension) << c.format << c.halfFloats << c.signedBytes;
        // The normals can be read as float vectors only after conversion. In the kept formats the
        // bytes are still packed.
        if (after.format == kVertexFormatFloat32)
        {
            EXPECT_NEAR(1.0f, mesh.GetNormalBegin()[1].y, 1e-2f);
        }
    }
}

TEST_F(MeshGeometryTest, ColourFlagFollowsTheDevice)
{
    Mesh& mesh = MakeSquare();
    GetGraphicsCaps().needsVertexColorSwizzle = true;
    mesh.UpdateVertexFormat();
    EXPECT_TRUE(mesh.GetStateFlags() & Mesh::kVertexColorsSwizzled);
    // The accessor gives the logical colour even with the swizzle flag set, so callers need not
    // know how the bytes are stored.
    EXPECT_EQ(ColorRGBA32(9, 10, 11, 12), mesh.GetColorBegin()[2]);
    // Changing the capability back and updating again must clear the flag, so the conversion works
    // in both directions.
    GetGraphicsCaps().needsVertexColorSwizzle = false;
    mesh.UpdateVertexFormat();
    EXPECT_FALSE(mesh.GetStateFlags() & Mesh::kVertexColorsSwizzled);
}

TEST_F(MeshGeometryTest, ReloadMarksEverythingForUpload)
{
    Mesh& mesh = MakeSquare();
    // Both bits start clear, so finding them set proves that the reload marked the data.
    mesh.ClearStateFlags(Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty);
    mesh.ReloadToGfxDevice();
    // No device: nothing uploaded, both bits stay, the data is still there.
    EXPECT_EQ(Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty,
              mesh.GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty));
    EXPECT_EQ(4u, mesh.GetVertexCount());
}

// An instance is a copy tied to its owner's instance ID. The first request makes it and later
// requests recognise it.
TEST_F(MeshGeometryTest, InstancesAreMadeOncePerOwner)
{
    Mesh& shared = MakeSquare();
    shared.SetName("Square");
    Mesh& owner = m_TestMeshes.Add(); // any object can own an instance
    owner.SetName("Owner");
    SetIsWorldPlaying(true);
    LogCapture log;
    Mesh* instance = Mesh::GetInstantiatedMesh(&shared, owner);
    ASSERT_NE(nullptr, instance);
    m_Extra.push_back(instance);
    ASSERT_NE(&shared, instance);
    EXPECT_STREQ("Square Instance", instance->GetName());
    EXPECT_EQ(owner.GetInstanceID(), instance->GetOwnerInstanceID());
    EXPECT_EQ(4u, instance->GetVertexCount());
    EXPECT_EQ(Vector3f(1, 1, 0), instance->GetVertexBegin()[2]);
    // The mesh already belongs to this owner, so the same pointer comes back and no copy of a copy
    // is made. It is therefore added to m_Extra once.
    EXPECT_EQ(instance, Mesh::GetInstantiatedMesh(instance, owner));
    // The world is marked as playing up to here, so the edit mode message must not have appeared
    // yet.
    EXPECT_EQ(0u, log.Count("Instantiating mesh"));

    // Null: a new empty mesh named after the owner; outside play mode it still comes, with an error.
    SetIsWorldPlaying(false);
    Mesh* fresh = Mesh::GetInstantiatedMesh(nullptr, owner);
    ASSERT_NE(nullptr, fresh);
    m_Extra.push_back(fresh);
    EXPECT_STREQ("Owner", fresh->GetName());
    EXPECT_EQ(owner.GetInstanceID(), fresh->GetOwnerInstanceID());
    EXPECT_EQ(1u, log.Count("Instantiating mesh due to calling MeshFilter.mesh during edit mode."));
}
} // namespace
