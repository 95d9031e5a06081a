/*
 * Copies vectors and rotations component by component between the engine's types and the kit's;
 * quaternions keep x, y, z, w order both ways, so a round trip changes nothing.
 */
#pragma once
// The engine's vectors and rotations as the kit's, and back.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

inline physx::PxVec3 ToPx(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}
inline physx::PxQuat ToPx(const Quaternionf& q)
{
    return physx::PxQuat(q.x, q.y, q.z, q.w);
}
inline Vector3f ToVector(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
inline Quaternionf ToQuat(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
