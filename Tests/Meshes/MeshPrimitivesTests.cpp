// A primitive's mesh filter gets its built-in mesh through the table the player installs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshPrimitives.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Support/LiveObjects.h"

namespace MeshPrimitivesTestsSupport
{
// The fixture brings up the object system, the class registry, the persistent manager and the
// built-in resource manager for each test, since producing a mesh or filter and looking up a
// built-in need them.
class MeshPrimitivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: both classes are registered before InitializeAllClasses so that it
        // covers them, and the managers come up after the classes they deal with.
        Object::StaticInitialize();
        RegisterClass_Mesh();
        RegisterClass_MeshFilter();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        InitPathNamePersistentManager();
        BuiltinResourceManager::StaticInitialize();
    }
    void TearDown() override
    {
        // Objects go first, while the managers and the class registry they may refer to still
        // stand; the rest comes down in the reverse order of SetUp.
        TestSupport::DeleteAllLiveObjects();
        BuiltinResourceManager::StaticDestroy();
        CleanupPersistentManager();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    MeshFilter& NewFilter()
    {
        // The cast holds because the class ID asked for is MeshFilter's own. The caller doesn't
        // own the result: TearDown deletes it with the other live objects.
        return *static_cast<MeshFilter*>(
            Object::Produce(MeshFilter::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};
} // namespace MeshPrimitivesTestsSupport
using namespace MeshPrimitivesTestsSupport;

TEST_F(MeshPrimitivesTest, APrimitivesFilterGetsTheBuiltinMeshOnceTheTableIsFilled)
{
    const PrimitiveFunctions& primitives = *GetMeshPrimitiveFunctions();
    ASSERT_NE(nullptr, primitives.setBuiltinMesh);
    MeshFilter& early = NewFilter();
    primitives.setBuiltinMesh(early, "Cube.fbx");
    EXPECT_EQ(0, early.GetSharedMesh().GetInstanceID()) << "no built-in table before graphics start-up";

    BuiltinResourceManager::InitializeAllResources();
    // The table hands out an instance ID by class and name before any mesh with that ID exists,
    // which is why the mesh can be produced under it afterwards.
    const int cubeID = GetBuiltinResourceManager().GetResourceInstanceID(Mesh::GetClassIDStatic(), "Cube.fbx");
    ASSERT_NE(0, cubeID);
    // The resource file's cube, as it is once loaded.
    ASSERT_NE(nullptr, Object::Produce(Mesh::GetClassIDStatic(), cubeID, kMemBaseObject, kCreateObjectDefault));
    // A second filter is used, so the result can't owe anything to the earlier call on the first
    // one.
    MeshFilter& filter = NewFilter();
    primitives.setBuiltinMesh(filter, "Cube.fbx");
    EXPECT_EQ(cubeID, filter.GetSharedMesh().GetInstanceID());
}

namespace MeshPrimitivesTestsSupport
{
// As an example of the sums below, S = 4 and R = 3 would give a sphere of 2 * 4 + 2 * 5 = 18
// vertices and 24 + 24 * 1 = 48 indices.
const int S = kPrimitiveMeshSegments, R = kPrimitiveMeshRings, P = kPrimitivePlaneCells;
struct ShapeCase
{
    int type;
    const char* name;
    // The extent is half the size along each axis, so a cube of side 1 has 0.5 and the flat shapes
    // have 0 on one axis.
    Vector3f centre, extent;
    int vertices, indices;
};
// Counts from the construction: a ring repeats its first vertex for the uv seam, a pole has a vertex
// a segment; the capsule has its equator twice; the cylinder's caps are a centre and a ring.
const ShapeCase kShapes[] = {
    {kPrimitiveSphere, "Sphere", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 2 * S + (R - 1) * (S + 1), 6 * S + 6 * S * (R - 2)},
    {kPrimitiveCapsule, "Capsule", {0, 0, 0}, {0.5f, 1, 0.5f}, 2 * S + R * (S + 1), 6 * S + 6 * S * (R - 1)},
    {kPrimitiveCylinder, "Cylinder", {0, 0, 0}, {0.5f, 1, 0.5f}, 2 * (S + 1) + 2 * (S + 1), 6 * S + 6 * S},
    {kPrimitiveCube, "Cube", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 24, 36},
    {kPrimitivePlane, "Plane", {0, 0, 0}, {5, 0, 5}, (P + 1) * (P + 1), 6 * P * P},
    {kPrimitiveQuad, "Quad", {0, 0, 0}, {0.5f, 0.5f, 0}, 4, 6},
};

// Compares axis by axis. A NaN component fails, because a comparison with NaN is false.
bool Near(const Vector3f& a, const Vector3f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
} // namespace MeshPrimitivesTestsSupport

TEST_F(MeshPrimitivesTest, EachPrimitiveShapeHasItsSizeCountsOutwardFacesAndTangentsFollowingItsUVs)
{
    for (const ShapeCase& c : kShapes)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = *static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh.Reset();
        // A failing ASSERT leaves the whole test, so the shapes after this one go unchecked; a
        // failing EXPECT lets the loop go on.
        ASSERT_TRUE(BuildPrimitiveMesh(c.type, mesh));
        EXPECT_STREQ(c.name, mesh.GetName());
        EXPECT_STREQ(c.name, GetPrimitiveMeshName(c.type));
        EXPECT_TRUE(Near(c.centre, mesh.GetBounds().GetCenter(), 1e-5f));
        EXPECT_TRUE(Near(c.extent, mesh.GetBounds().GetExtent(), 1e-5f))
            << mesh.GetBounds().GetExtent().x << " " << mesh.GetBounds().GetExtent().y << " " << mesh.GetBounds().GetExtent().z;
        // Must hold before the loops below, which use the expected count as the limit when they
        // read the mesh's channels.
        ASSERT_EQ((uint32_t)c.vertices, mesh.GetVertexCount());
        ASSERT_EQ(1u, mesh.GetSubMeshCount());
        std::vector<uint32_t> triangles;
        mesh.GetTriangles(triangles);
        ASSERT_EQ((size_t)c.indices, triangles.size());
        const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                (1u << kShaderChannelTangent) | (1u << kShaderChannelTexCoord0);
        // Compared for equality, so a channel too many fails just as a missing one does.
        ASSERT_EQ(wanted, mesh.GetAvailableChannels());

        // Counts how many triangle corners use each vertex, to find vertices left out of the index
        // list.
        std::vector<int> used(c.vertices, 0);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<Vector2f> uvs;
        for (int v = 0; v < c.vertices; ++v)
        {
            positions.push_back(mesh.GetVertexBegin()[v]);
            normals.push_back(mesh.GetNormalBegin()[v]);
            tangents.push_back(mesh.GetTangentBegin()[v]);
            uvs.push_back(mesh.GetUvBegin(0)[v]);
        }
        for (int v = 0; v < c.vertices; ++v)
        {
            const Vector3f t(tangents[v].x, tangents[v].y, tangents[v].z);
            EXPECT_NEAR(1.0f, Magnitude(normals[v]), 1e-5f) << "vertex " << v;
            EXPECT_NEAR(1.0f, Magnitude(t), 1e-5f) << "vertex " << v;
            EXPECT_NEAR(0.0f, Dot(normals[v], t), 1e-5f) << "vertex " << v;
            EXPECT_EQ(1.0f, std::fabs(tangents[v].w)) << "vertex " << v;
            EXPECT_TRUE(uvs[v].x >= 0 && uvs[v].x <= 1 && uvs[v].y >= 0 && uvs[v].y <= 1) << "vertex " << v;
        }
        // The limit is tested once a triangle, so four faults can still become seven. After an
        // early stop, vertices of the triangles not reached are also reported as unused.
        int faults = 0;
        for (size_t i = 0; i + 3 <= triangles.size() && faults < 5; i += 3)
        {
            const uint32_t k[3] = {triangles[i], triangles[i + 1], triangles[i + 2]};
            const Vector3f e1 = positions[k[1]] - positions[k[0]], e2 = positions[k[2]] - positions[k[0]];
            const Vector3f face = Cross(e1, e2);
            // The uv gradients across the triangle: the directions in which u and v grow.
            const Vector2f d1 = uvs[k[1]] - uvs[k[0]], d2 = uvs[k[2]] - uvs[k[0]];
            const float det = d1.x * d2.y - d2.x * d1.y;
            // Solves e1 = d1.x * U + d1.y * V and e2 = d2.x * U + d2.y * V. With e1 = (1,0,0), e2
            // = (0,1,0), d1 = (1,0) and d2 = (0,1), det is 1, U is (1,0,0) and V is (0,1,0).
            const Vector3f towardU = (e1 * d2.y - e2 * d1.y) / det, towardV = (e2 * d1.x - e1 * d2.x) / det;
            // Each corner is judged by its own normal. The position test admits 0, because the
            // plane and the quad pass through their centre and have no outside to measure from it.
            for (uint32_t v : k)
            {
                ++used[v];
                const Vector3f t(tangents[v].x, tangents[v].y, tangents[v].z);
                // Clockwise seen from outside, so the face's cross product leaves the surface.
                const bool outward = Dot(face, normals[v]) > 0.0f && Dot(positions[v] - c.centre, normals[v]) >= 0.0f;
                // The det test comes first, as collapsed uvs give no usable gradients. The sign in
                // w turns the cross product of normal and tangent towards growing v, so mirrored
                // uvs need the other sign.
                const bool followsUV = std::fabs(det) > 1e-9f && Dot(t, towardU) > 0.0f &&
                                       Dot(Cross(normals[v], t) * tangents[v].w, towardV) > 0.0f;
                if (!outward || !followsUV)
                {
                    ++faults;
                    ADD_FAILURE() << "triangle " << i / 3 << " vertex " << v << (outward ? "" : " faces inwards")
                                  << (followsUV ? "" : " has a tangent off its uvs");
                }
            }
        }
        for (int v = 0; v < c.vertices; ++v)
            EXPECT_GT(used[v], 0) << "vertex " << v << " is in no triangle";
    }
    EXPECT_EQ(nullptr, GetPrimitiveMeshName(6));
    EXPECT_EQ(nullptr, GetPrimitiveMeshName(-1));
    Mesh& untouched = *static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    untouched.Reset();
    untouched.SetName("kept");
    // An unknown type has to be refused before the mesh is touched, or the name set above would be
    // lost.
    EXPECT_FALSE(BuildPrimitiveMesh(6, untouched));
    EXPECT_STREQ("kept", untouched.GetName());
}
