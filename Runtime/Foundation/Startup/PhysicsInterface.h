#pragma once
// The 3D physics module as the rest of the engine reaches it: body state, gravity, the script form
// of a collision, collider lookups and physics meshes. The module installs it with SetIPhysics;
// GetIPhysics() is null while no physics module is in the player, and callers then do without.
// The operations come in the module's slot order; those a module does not build answer as if
// there were nothing to give.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
class Rigidbody;
class Collider;
class CapsuleCollider;
class MeshCollider;
struct Collision;
struct Matrix4x4f;
struct MonoObject;

class IPhysics
{
public:
    struct RigidBodyState
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f velocity;
        Vector3f angularVelocity;
    };

    virtual ~IPhysics() {}
    virtual void SetRigidBodyState(Rigidbody&, const RigidBodyState&) {}
    virtual void GetRigidBodyState(const Rigidbody&, RigidBodyState*) {}
    virtual Vector3f GetRigidBodyVelocity(const Rigidbody&) { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The scene's gravity; a module that keeps none reports the physics default.
    virtual Vector3f GetGravity() const { return Vector3f(0.0f, -9.81f, 0.0f); }
    virtual void CapsuleColliderSetHeight(CapsuleCollider&, float) {}
    // The script Collision object of a collision record being delivered (null without one).
    virtual MonoObject* ConvertContactToMono(Collision*) { return nullptr; }
    virtual int GetColliderMaterialInstanceID(Collider&) { return 0; }
    virtual int GetColliderSharedMeshInstanceID(MeshCollider&) { return 0; }
    // A physics triangle mesh (convex false) or convex mesh (convex true) of the mesh's geometry
    // moved by the transform; null when the mesh cannot give one.
    virtual void* CreateNxMeshFromOstraMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType) = 0;
    // The baked stream of a mesh's physics mesh; false when none is made.
    virtual bool BakeNxMeshStreamFromOstraMesh(Mesh*, bool, bool, void*) { return false; }
    virtual void SetUpSkinnedBuffersOnSkinnedCloth(void*, void*, void*, void*, unsigned int, bool) {}
    virtual void ReleaseHeightField(void*) {}
    virtual void* CreateNxHeightField(void*) { return nullptr; }
    virtual void ReleaseNxTriangleMesh(void* mesh) = 0;
    virtual void ReleaseNxConvexMesh(void* mesh) = 0;
    // The same from a baked mesh stream stored with the mesh.
    virtual void* CreateNxMeshFromNxStream(bool convex, const uint8_t* data, size_t size) = 0;
    virtual void DeleteMemoryStream(void*) {}
    // The world bounds of a renderer's cloth (centre and half size); false while it simulates nothing.
    virtual bool GetClothWorldBounds(void*, Vector3f*, Vector3f*) { return false; }
};
