// Mesh colliders over small meshes made in code: cooking, sharing the mesh's physics mesh, the
// set-up errors, and the cooked bytes read back whole or damaged.
#include <cmath>
#include <cstring>
#include <limits>

#include "Physics/PhysicsWorld.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsQuery.h"

using namespace physicstest;

namespace physicstest
{
// Makes the meshes and colliders for the tests below. It keeps the ids of its meshes and destroys
// them in TearDown, so a test need not free any.
class MeshColliderTest : public PhysicsWorldTest
{
public:
    // A cube of the given half size about the origin: 8 corners, 12 outward triangles.
    Mesh& Cube(float h = 0.5f, int topology = kPrimitiveTriangles)
    {
        Mesh& mesh = NewMesh("Cube");
        const Vector3f corners[8] = {Vector3f(-h, -h, -h), Vector3f(h, -h, -h), Vector3f(h, h, -h), Vector3f(-h, h, -h),
                                     Vector3f(-h, -h, h),  Vector3f(h, -h, h),  Vector3f(h, h, h),  Vector3f(-h, h, h)};
        mesh.SetVertices(corners, 8);
        // Two triangles per face, in the order -z, +z, -y, +y, -x, +x. The ray test relies on
        // these positions, so reordering the list would change its expected triangle numbers.
        static const uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                               3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        if (topology == kPrimitiveQuads)
        {
            // One face is enough, since this mesh is only used to be refused.
            static const uint16_t quads[4] = {0, 1, 2, 3};
            mesh.SetIndices(quads, 4, 0, kPrimitiveQuads);
        }
        else
            mesh.SetIndices(triangles, 36, 0, kPrimitiveTriangles);
        return mesh;
    }
    // Produces a mesh outside any scene, so it is reset and woken by hand before it is filled.
    Mesh& NewMesh(const char* name)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeFromLoad(0);
        mesh->SetName(name);
        mesh->SetIsReadable(true);
        // An id and not a pointer, so a mesh destroyed earlier is simply not found during
        // clean-up.
        m_Meshes.push_back(mesh->GetInstanceID());
        return *mesh;
    }
    MeshCollider& Collider(GameObject& go) { return Get<MeshCollider>(go); }
    // A game object with a mesh collider of the mesh (convex when asked), and a body when asked.
    GameObject& WithMesh(const char* name, const Vector3f& at, Mesh& mesh, bool convex, bool body = false)
    {
        // The order matters: the body is there before the collider, and convex is set before the
        // mesh, so the shape is built with its final settings.
        GameObject& go = MakeObject(name, at, {});
        if (body)
            AddComponent(go, "Rigidbody", nullptr);
        AddComponent(go, "MeshCollider", nullptr);
        Collider(go).SetConvex(convex);
        Collider(go).SetSharedMesh(PPtr<Mesh>(&mesh));
        return go;
    }
    // The module's cooking serves the meshes' physics meshes.
    void SetUp() override
    {
        // The world comes first and the module second; TearDown takes the world down before the
        // module.
        PhysicsWorldTest::SetUp();
        InitializePhysicsModule();
    }
    void TearDown() override
    {
        // Meshes go while the module is still up, because their physics meshes were made by its
        // cooking.
        DestroyMeshes();
        PhysicsWorldTest::TearDown();
        CleanupPhysicsModule();
    }
    void DestroyMeshes()
    {
        // Ids that no longer lead to an object are skipped.
        for (int id : m_Meshes)
            if (Object* o = Object::IDToPointer(id))
                DestroySingleObject(o);
        m_Meshes.clear();
    }
    std::vector<int> m_Meshes;
};

// Bytes handed out one at a time, as the kit reads them.
struct Bytes : physx::PxOutputStream
{
    physx::PxU32 write(const void* src, physx::PxU32 count) override
    {
        data.insert(data.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + count);
        return count;
    }
    std::vector<uint8_t> data;
};
} // namespace physicstest

// Checks that a scaled convex mesh gets a convex shape, still uses the mesh's shared physics mesh,
// and behaves as a solid body.
TEST_F(MeshColliderTest, AConvexGemFallsAndRestsOnTheFloor)
{
    Ground();
    Mesh& cube = Cube(0.5f);
    GameObject& gem = WithMesh("Gem", Vector3f(0, 0.8f, 0), cube, true, true);
    // Shrinks the half size from 0.5 to 0.2, the height at which the centre rests on the floor.
    TransformOf(gem).SetLocalScale(Vector3f(0.4f, 0.4f, 0.4f));
    ASSERT_NE(nullptr, Collider(gem).GetShape());
    EXPECT_EQ(physx::eCONVEXMESH, Collider(gem).GetShape()->getGeometryType());
    EXPECT_TRUE(Collider(gem).IsPxMeshShared());
    Steps(150);
    EXPECT_NEAR(0.2f, TransformOf(gem).GetPosition().y, 0.02f);
    EXPECT_NEAR(0.0f, TransformOf(gem).GetPosition().x, 0.02f);
}

TEST_F(MeshColliderTest, RaysOnTriangleMeshesNameTheSourceTriangle)
{
    // The faces lie 1 from the centre, so rays starting at 5 hit after a distance of 4.
    Mesh& cube = Cube(1.0f);
    GameObject& go = WithMesh("Block", Vector3f(0, 0, 0), cube, false);
    ASSERT_NE(nullptr, Collider(go).GetShape());
    EXPECT_EQ(physx::eTRIANGLEMESH, Collider(go).GetShape()->getGeometryType());
    struct Case
    {
        // Each face is split along a diagonal, and the hit point picks the half. On the +z face
        // (0.5, -0.2) has y below x and lies in triangle 2, while (-0.5, 0.5) lies in triangle 3.
        // On the +y face (0.6, 0.2) has z below x, which is triangle 7.
        Vector3f origin, direction;
        uint32_t triangle;
    } cases[] = {
        // The z = +1 face is triangles 2 and 3; the y = +1 face 6 and 7.
        {Vector3f(0.5f, -0.2f, 5), Vector3f(0, 0, -1), 2},
        {Vector3f(-0.5f, 0.5f, 5), Vector3f(0, 0, -1), 3},
        {Vector3f(0.6f, 5, 0.2f), Vector3f(0, -1, 0), 7},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        // The mask of -1 has all bits set, so no layer is left out.
        ASSERT_TRUE(m_Manager->Raycast(Ray(c.origin, c.direction), 100, hit, -1, kQueryTriggerInteractionUseGlobal)) << c.triangle;
        EXPECT_EQ(c.triangle, hit.triangleIndex);
        EXPECT_NEAR(4.0f, hit.distance, 1e-3f);
        // The hit point from the barycentric place inside the triangle.
        const float w = 1.0f - hit.barycentric.x - hit.barycentric.y;
        // The three weights add up to 1, so a point is inside when none is negative; the small
        // tolerance allows for rounding at the edges.
        EXPECT_GE(w, -1e-4f);
        EXPECT_GE(hit.barycentric.x, -1e-4f);
        EXPECT_GE(hit.barycentric.y, -1e-4f);
    }
    // Texture coordinates: each corner's (x, y); channel 1 is missing, so channel 0 answers.
    Vector3f corners[8];
    cube.ExtractVertexArray(corners);
    Vector2f uv[8];
    for (int i = 0; i < 8; ++i)
        uv[i] = Vector2f(corners[i].x, corners[i].y);
    // With the corner's own x and y as coordinates, the interpolated result must equal the x and y
    // of the hit, here 0.25 and -0.5.
    cube.SetUv(0, uv, 8);
    for (int channel : {0, 1})
    {
        RaycastHit hit;
        ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(0.25f, -0.5f, 5), Vector3f(0, 0, -1)), 100, hit, -1, kQueryTriggerInteractionUseGlobal));
        const Vector2f t = CalculateRaycastTexcoord(hit.collider, hit.barycentric, hit.point, hit.triangleIndex, channel);
        EXPECT_NEAR(0.25f, t.x, 1e-4f) << channel;
        EXPECT_NEAR(-0.5f, t.y, 1e-4f) << channel;
    }
    // No collider gives zero, and so does triangle 99 on a mesh that has only 12.
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(nullptr, Vector2f(0.2f, 0.3f), Vector3f(0, 0, 0), 0, 0));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(&Collider(go), Vector2f(0.2f, 0.3f), Vector3f(0, 0, 0), 99, 0));
}

TEST_F(MeshColliderTest, UnusableMeshesAndSettingsAreRefusedWithTheirErrors)
{
    // Captures from the start, so the counts below add up over the whole test.
    LogCapture log;
    Mesh& quads = Cube(0.5f, kPrimitiveQuads);
    GameObject& a = WithMesh("Quads", Vector3f(0, 0, 0), quads, false);
    EXPECT_EQ(nullptr, Collider(a).GetShape());
    EXPECT_EQ(1u, log.Count("Submesh 0 uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" or \"Triangles\". Please make sure "
                            "you have unchecked \"Keep Quads\""));

    Mesh& bad = Cube(0.5f);
    Vector3f corners[8];
    bad.ExtractVertexArray(corners);
    // Corner 5 is (0.5, -0.5, 0.5); its y is damaged, which is why the message names index 5 and
    // shows nan in the middle.
    corners[5].y = std::numeric_limits<float>::quiet_NaN();
    bad.SetVertices(corners, 8);
    GameObject& b = WithMesh("NaN", Vector3f(3, 0, 0), bad, true);
    EXPECT_EQ(nullptr, Collider(b).GetShape());
    EXPECT_EQ(1u, log.Count("Failed extracting collision mesh because vertex at index 5 contains a non-finite value (0.500000, nan, 0.500000)."));

    // A concave body: no shape, one error at the next fixed step.
    Mesh& cube = Cube(0.5f);
    GameObject& c = WithMesh("Concave", Vector3f(6, 0, 0), cube, false, true);
    EXPECT_EQ(nullptr, Collider(c).GetShape());
    // Nothing is logged while the object is being set up.
    EXPECT_EQ(0u, log.Count("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported"));
    // Two steps, but still one error: the complaint is not repeated at each step.
    Steps(2);
    EXPECT_EQ(1u, log.Count("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Ostra 5.\nIf you want to use a non-convex "
                            "mesh either make the Rigidbody kinematic or remove the Rigidbody component."));

    // Concave triggers are refused; convex first, then a trigger, works.
    GameObject& d = WithMesh("Trigger", Vector3f(9, 0, 0), cube, false);
    Collider(d).SetIsTrigger(true);
    EXPECT_FALSE(Collider(d).GetIsTrigger());
    EXPECT_EQ(1u, log.Count("Triggers on concave MeshColliders are not supported"));
    Collider(d).SetConvex(true);
    Collider(d).SetIsTrigger(true);
    EXPECT_TRUE(Collider(d).GetIsTrigger());
    // While the collider is a trigger it may not become concave, so the change is refused, convex
    // stays on, and the count of this error rises to 2.
    Collider(d).SetConvex(false);
    EXPECT_TRUE(Collider(d).GetConvex());
    EXPECT_EQ(2u, log.Count("Triggers on concave MeshColliders are not supported"));
}

TEST_F(MeshColliderTest, ScaleSharesTheMeshsPhysicsMeshUnlessMirroredOrFlat)
{
    Mesh& cube = Cube(0.5f);
    GameObject& go = WithMesh("Scaled", Vector3f(0, 0, 0), cube, false);
    // A positive scale is passed along in the geometry, with no new cooking: the shape points to
    // the mesh's own physics mesh.
    TransformOf(go).SetLocalScale(Vector3f(2, 1, 1));
    physx::PxTriangleMeshGeometry g;
    ASSERT_TRUE(Collider(go).GetShape()->getTriangleMeshGeometry(g));
    EXPECT_TRUE(Collider(go).IsPxMeshShared());
    EXPECT_EQ(cube.GetSharedNxMesh(), g.triangleMesh);
    EXPECT_FLOAT_EQ(2.0f, g.scale.scale.x);
    RaycastHit hit;
    // The x face moves from 0.5 to 1, so a ray from 5 travels 4.
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(5, 0.1f, 0.1f), Vector3f(-1, 0, 0)), 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_NEAR(4.0f, hit.distance, 1e-3f);

    // Mirrored: a private mesh of the scaled points with every triangle turned the other way.
    TransformOf(go).SetLocalScale(Vector3f(-2, 1, 1));
    ASSERT_TRUE(Collider(go).GetShape()->getTriangleMeshGeometry(g));
    EXPECT_FALSE(Collider(go).IsPxMeshShared());
    ASSERT_NE(cube.GetSharedNxMesh(), g.triangleMesh);
    const physx::PxTriangleMesh* shared = static_cast<physx::PxTriangleMesh*>(cube.GetSharedNxMesh());
    ASSERT_EQ(shared->getNbTriangles(), g.triangleMesh->getNbTriangles());
    // The first index stays and the other two change places, so a triangle a, b, c becomes a, c,
    // b. Mirroring alone would leave the faces pointing inward.
    EXPECT_EQ(shared->getTriangles()[0], g.triangleMesh->getTriangles()[0]);
    EXPECT_EQ(shared->getTriangles()[1], g.triangleMesh->getTriangles()[2]);
    EXPECT_EQ(shared->getTriangles()[2], g.triangleMesh->getTriangles()[1]);
    // The private mesh has the scale worked into its points: an x of 0.5 becomes -1.
    EXPECT_NEAR(-2.0f * shared->getVertices()[shared->getTriangles()[0]].x, g.triangleMesh->getVertices()[g.triangleMesh->getTriangles()[0]].x, 1e-6f);

    // A flat axis on a mesh that keeps no readable copy: the old shape stays.
    cube.SetIsReadable(false);
    LogCapture log;
    // The zero scale needs a new mesh built from the points, which can no longer be read.
    TransformOf(go).SetLocalScale(Vector3f(0, 1, 1));
    EXPECT_EQ(1u, log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."));
    ASSERT_NE(nullptr, Collider(go).GetShape());
    physx::PxTriangleMeshGeometry kept;
    ASSERT_TRUE(Collider(go).GetShape()->getTriangleMeshGeometry(kept));
    // g still holds the mirrored mesh from before, so equal pointers show that the refused scale
    // left the shape alone.
    EXPECT_EQ(g.triangleMesh, kept.triangleMesh);
}

TEST_F(MeshColliderTest, StreamsReadNoFurtherThanWritten)
{
    unsigned char caller[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    unsigned char out[16];
    // Wraps the caller's ten bytes: a read of 16 gives only 10, and a write is refused with 0.
    MemoryStream wrapped(caller, 10);
    EXPECT_EQ(10u, wrapped.read(out, 16));
    EXPECT_EQ(0u, wrapped.write(out, 1));
    // A null buffer makes the stream use memory of its own.
    MemoryStream owned(nullptr, 64);
    EXPECT_EQ(3u, owned.write("abc", 3));
    // Stops at the 3 bytes written, although the stream was made with room for 64.
    EXPECT_EQ(3u, owned.read(out, 16));
    EXPECT_EQ(0, std::memcmp(out, "abc", 3));
    // Growing keeps what was written.
    std::vector<unsigned char> big(5000, 7);
    // Goes beyond the first size and is added after "abc", giving 5003 in all; the read before it
    // has not moved the end of the data.
    EXPECT_EQ(5000u, owned.write(big.data(), 5000));
    EXPECT_EQ(5003u, owned.GetWritten());
    EXPECT_GE(owned.GetCapacity(), 5003u);
    EXPECT_EQ(0, std::memcmp(owned.GetData(), "abc", 3));
}

TEST_F(MeshColliderTest, CookedBytesLoadWholeAndDamagedOnesGiveNothing)
{
    Mesh& cube = Cube(0.5f);
    // Covers both kinds of mesh in both byte orders.
    for (bool convex : {true, false})
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(convex ? "convex" : "triangles") + (swapped ? " swapped" : ""));
            dynamic_array<uint8_t> bytes;
            BakePxMeshStreamFromOstraMesh(&cube, convex, swapped, bytes);
            ASSERT_FALSE(bytes.empty());
            // The loader is not told the byte order, so it has to work out from the bytes whether
            // they are swapped.
            void* mesh = CreatePxMeshFromCookedBytes(convex, bytes.data(), bytes.size());
            ASSERT_NE(nullptr, mesh);
            if (convex)
            {
                EXPECT_EQ(8u, static_cast<physx::PxConvexMesh*>(mesh)->getNbVertices());
                // The mesh belongs to the caller, so each round releases it.
                static_cast<physx::PxConvexMesh*>(mesh)->release();
            }
            else
            {
                EXPECT_EQ(12u, static_cast<physx::PxTriangleMesh*>(mesh)->getNbTriangles());
                static_cast<physx::PxTriangleMesh*>(mesh)->release();
            }
            // Of the other kind, truncated, of a foreign magic, with counts past the end, with a stray index.
            EXPECT_EQ(nullptr, CreatePxMeshFromCookedBytes(!convex, bytes.data(), bytes.size()));
            // A single missing byte at the end is enough for refusal.
            EXPECT_EQ(nullptr, CreatePxMeshFromCookedBytes(convex, bytes.data(), bytes.size() - 1));
            std::vector<uint8_t> damaged(bytes.begin(), bytes.end());
            damaged[0] = 'X';
            EXPECT_EQ(nullptr, CreatePxMeshFromCookedBytes(convex, damaged.data(), damaged.size()));
            // Starts again from the whole bytes, so that each kind of damage is tested alone.
            damaged.assign(bytes.begin(), bytes.end());
            // The point count (bytes 12-15) made huge in either byte order.
            damaged[12] = damaged[13] = damaged[14] = 0x7F;
            EXPECT_EQ(nullptr, CreatePxMeshFromCookedBytes(convex, damaged.data(), damaged.size()));
            if (!convex)
            {
                damaged.assign(bytes.begin(), bytes.end());
                // The indices start after 20 bytes of header and 8 points of 12 bytes, at byte
                // 116.
                const size_t firstIndex = 20 + 8 * 12;
                // Four equal bytes read the same in either order, and the resulting index is far
                // beyond the 8 points.
                damaged[firstIndex] = damaged[firstIndex + 1] = damaged[firstIndex + 2] = damaged[firstIndex + 3] = 0x40;
                EXPECT_EQ(nullptr, CreatePxMeshFromCookedBytes(convex, damaged.data(), damaged.size()));
            }
        }
    // No data at all also gives null.
    EXPECT_EQ(nullptr, CreatePxMeshFromCookedBytes(true, nullptr, 0));
}
