#pragma once
// The 3D physics module as the meshes reach it: physics meshes made from a mesh or from baked
// bytes, and their release. The module installs it with SetIPhysics; GetIPhysics() is null while
// no physics module is in the player, and callers then build no physics mesh. The module adds the
// rest of its interface to this class.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
struct Matrix4x4f;

class IPhysics
{
public:
    virtual ~IPhysics() {}
    // A physics triangle mesh (convex false) or convex mesh (convex true) of the mesh's geometry
    // moved by the transform; null when the mesh cannot give one.
    virtual void* CreateNxMeshFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType) = 0;
    // The same from a baked mesh stream stored with the mesh.
    virtual void* CreateNxMeshFromNxStream(bool convex, const uint8_t* data, size_t size) = 0;
    virtual void ReleaseNxTriangleMesh(void* mesh) = 0;
    virtual void ReleaseNxConvexMesh(void* mesh) = 0;
    // The scene's gravity; a module that keeps none reports the physics default.
    virtual Vector3f GetGravity() const { return Vector3f(0.0f, -9.81f, 0.0f); }
};
