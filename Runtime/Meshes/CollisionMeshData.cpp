/*
 * Creates physics meshes on demand and caches one triangle and one convex handle per mesh. A
 * handle comes from baked bytes, from the usage flags during loading or from the first request,
 * whichever is first; the later routes see that it is set and leave it alone. All creation and
 * release goes through the physics interface, and without one the handles stay null.
 */
#include "Runtime/Meshes/CollisionMeshData.h"

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/PhysicsInterface.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
enum
{
    kCollisionUsageConvex = 2,
    kCollisionUsageTriangles = 4
};

void* CreatePhysicsMeshOf(Mesh& mesh, bool convex)
{
    IPhysics* physics = GetIPhysics();
    return physics != nullptr ? physics->CreateNxMeshFromOstraMesh(&mesh, convex, Matrix4x4f::identity, 0) : nullptr;
}
} // namespace

// A null result is not remembered as a failure, so the next call tries again, for example once a
// physics module is installed.
void* CollisionMeshData::GetSharedNxMesh(Mesh& mesh)
{
    if (m_TriangleMesh == nullptr)
        m_TriangleMesh = CreatePhysicsMeshOf(mesh, false);
    return m_TriangleMesh;
}

void* CollisionMeshData::GetSharedNxConvexMesh(Mesh& mesh)
{
    if (m_ConvexMesh == nullptr)
        m_ConvexMesh = CreatePhysicsMeshOf(mesh, true);
    return m_ConvexMesh;
}

void CollisionMeshData::AwakeFromLoadThreaded(Mesh& mesh)
{
    // The flags are bits, so a value of 6 asks for both meshes.
    const int usage = mesh.GetMeshUsageFlags();
    if ((usage & kCollisionUsageTriangles) && m_TriangleMesh == nullptr)
        m_TriangleMesh = CreatePhysicsMeshOf(mesh, false);
    if ((usage & kCollisionUsageConvex) && m_ConvexMesh == nullptr)
        m_ConvexMesh = CreatePhysicsMeshOf(mesh, true);
}

void CollisionMeshData::VertexDataHasChanged()
{
    // With no mesh made yet there is nothing out of date, because a later request builds from the
    // geometry of that moment. The existing handles are kept and only marked.
    if (m_TriangleMesh != nullptr || m_ConvexMesh != nullptr)
        m_VertexDataChanged = true;
}

void CollisionMeshData::SetBakedStreams(const uint8_t* convex, size_t convexSize, const uint8_t* triangles,
                                        size_t triangleSize)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // Does not replace a mesh that already exists, so baked data has to be set before anything
    // requests the mesh.
    if (convexSize != 0 && m_ConvexMesh == nullptr)
        m_ConvexMesh = physics->CreateNxMeshFromNxStream(true, convex, convexSize);
    if (triangleSize != 0 && m_TriangleMesh == nullptr)
        m_TriangleMesh = physics->CreateNxMeshFromNxStream(false, triangles, triangleSize);
}

void CollisionMeshData::Cleanup()
{
    // Handles only exist when a module made them; it is asked to release them again.
    IPhysics* physics = GetIPhysics();
    if (m_TriangleMesh != nullptr && physics != nullptr)
        physics->ReleaseNxTriangleMesh(m_TriangleMesh);
    if (m_ConvexMesh != nullptr && physics != nullptr)
        physics->ReleaseNxConvexMesh(m_ConvexMesh);
    // Cleared so that an explicit call followed by the destructor does not release a handle twice.
    m_TriangleMesh = nullptr;
    m_ConvexMesh = nullptr;
}
