// The physics meshes a mesh shares with colliders: made only through an installed physics module
// (none is in the player, so none is ever made there), on request or as the usage flags ask while
// loading, marked stale by later geometry changes, and released with the mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeshesTestSupport.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Meshes/Mesh.h"

using namespace MeshesTest;

namespace CollisionMeshDataTests
{
// Hands out numbered handles and records every call.
class RecordingPhysics : public IPhysics
{
public:
    // The matrix argument is ignored, so the log tells requests apart only by kind and by
    // transform type.
    void* CreateNxMeshFromOstraMesh(Mesh*, bool convex, const Matrix4x4f&, int transformType) override
    {
        calls.push_back(std::string(convex ? "convex" : "triangles") + " from mesh, transform " + std::to_string(transformType));
        return Next();
    }
    void* CreateNxMeshFromNxStream(bool convex, const uint8_t*, size_t size) override
    {
        calls.push_back(std::string(convex ? "convex" : "triangles") + " from " + std::to_string(size) + " bytes");
        return Next();
    }
    // The handle passed in is not recorded: the log shows which kind was released and in what
    // order, but not which handle.
    void ReleaseNxTriangleMesh(void*) override { calls.push_back("release triangles"); }
    void ReleaseNxConvexMesh(void*) override { calls.push_back("release convex"); }

    std::vector<std::string> calls;

private:
    // Counts up before returning, so the first handle is 1. No handle is null, and no two
    // creations share one, whatever their kind. These are numbers, not memory, and must not be
    // dereferenced.
    void* Next() { return reinterpret_cast<void*>(++m_Handles); }
    uintptr_t m_Handles = 0;
};

class CollisionMeshDataTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Meshes.Begin(); }
    // The meshes go first, while the module is still installed, because releasing their physics
    // meshes calls into it. The module pointer is then cleared, since m_Physics dies with the
    // fixture and the next test must not find it.
    void TearDown() override
    {
        m_Meshes.End();
        SetIPhysics(nullptr);
    }
    Mesh& Quad()
    {
        Mesh& mesh = m_Meshes.Add();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetVertices(positions, 4);
        EXPECT_TRUE(mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles));
        return mesh;
    }

    TestMeshes m_Meshes;
    RecordingPhysics m_Physics;
};
} // namespace CollisionMeshDataTests

using namespace CollisionMeshDataTests;

TEST_F(CollisionMeshDataTest, WithoutAPhysicsModuleNoPhysicsMeshIsMade)
{
    Mesh& mesh = Quad();
    // 6 is 4 for triangles plus 2 for convex, so both kinds are asked for and only the lack of a
    // module explains the null results.
    mesh.SetMeshUsageFlags(6);
    mesh.AwakeFromLoadThreaded();
    EXPECT_EQ(nullptr, mesh.GetSharedNxMesh());
    EXPECT_EQ(nullptr, mesh.GetSharedNxConvexMesh());
    const uint8_t baked[3] = {1, 2, 3};
    mesh.GetCollisionMeshData().SetBakedStreams(baked, 3, baked, 3);
    EXPECT_EQ(nullptr, mesh.GetCollisionMeshData().GetTriangleMesh());
    const Vector3f moved[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    mesh.SetVertices(moved, 4);
    // With no physics mesh made there is nothing to go stale, so moving the vertices leaves the
    // mark unset.
    EXPECT_FALSE(mesh.GetCollisionMeshData().HasVertexDataChanged());
}

TEST_F(CollisionMeshDataTest, UsageFlagsAskForPhysicsMeshesWhileLoadingAndLaterChangesMarkThemStale)
{
    SetIPhysics(&m_Physics);
    struct Case
    {
        int usage;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {6, {"triangles from mesh, transform 0", "convex from mesh, transform 0"}},
        {4, {"triangles from mesh, transform 0"}},
        {2, {"convex from mesh, transform 0"}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = Quad();
        // The recorder is shared by all four cases, so each starts with an empty log.
        m_Physics.calls.clear();
        mesh.SetMeshUsageFlags(c.usage);
        mesh.AwakeFromLoadThreaded();
        // The second call must add nothing to the log: a physics mesh that already exists is kept,
        // not made again.
        mesh.AwakeFromLoadThreaded();
        EXPECT_EQ(c.calls, m_Physics.calls) << c.usage;
        EXPECT_FALSE(mesh.GetCollisionMeshData().HasVertexDataChanged()) << c.usage;
        const Vector3f moved[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        mesh.SetVertices(moved, 4);
        // Only a mesh that owns a physics mesh can be marked. For usage 0 the same SetVertices
        // call leaves the flag false.
        EXPECT_EQ(c.usage != 0, mesh.GetCollisionMeshData().HasVertexDataChanged()) << c.usage;
    }
}

TEST_F(CollisionMeshDataTest, AMeshMadeOnRequestOrFromBakedBytesIsKeptAndReleasedWithTheMesh)
{
    SetIPhysics(&m_Physics);
    {
        Mesh& mesh = Quad();
        void* triangles = mesh.GetSharedNxMesh();
        EXPECT_NE(nullptr, triangles);
        EXPECT_EQ(triangles, mesh.GetSharedNxMesh());
        const uint8_t baked[5] = {1, 2, 3, 4, 5};
        // The first pair of arguments is the convex stream. Setting it leaves the triangle mesh
        // alone, as the log has no release before the convex creation.
        mesh.GetCollisionMeshData().SetBakedStreams(baked, 5, nullptr, 0);
        EXPECT_NE(nullptr, mesh.GetCollisionMeshData().GetConvexMesh());
        // The shared getter must hand back the mesh built from the bytes. Building another from
        // the geometry would log "convex from mesh".
        EXPECT_EQ(mesh.GetCollisionMeshData().GetConvexMesh(), mesh.GetSharedNxConvexMesh());
    }
    // Ending the set destroys the mesh and so triggers the releases checked below. It is begun
    // again so that the End in TearDown has a Begin to match.
    m_Meshes.End();
    m_Meshes.Begin();
    const std::vector<std::string> expected = {"triangles from mesh, transform 0", "convex from 5 bytes", "release triangles",
                                               "release convex"};
    EXPECT_EQ(expected, m_Physics.calls);
}
