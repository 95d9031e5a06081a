#pragma once
// What the kit's query, cooking and controller sources read of the scene's Bullet objects (not part
// of the kit's interface).
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKit.h"

class btCollisionWorld;
class btCollisionObject;
class btCollisionShape;
class btCollisionDispatcher;

namespace physx
{
namespace kit
{
inline float Dot(const PxVec3& a, const PxVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Length(const PxVec3& v)
{
    return std::sqrt(Dot(v, v));
}

// The Bullet shape type of the kit's height fields: a concave type Bullet itself never treats apart
// (its custom concave type is taken by its distance-field shapes).
// (PhysicsKitCooking.cpp).
extern const int kHeightFieldShapeType;
// The world a scene's actors live in.
btCollisionWorld& WorldOf(const SceneImpl* scene);
// The shape a Bullet object stands for: its own shape, or the compound's child at the index (a lone
// child whatever the index); null for objects of no actor.
PxShape* ShapeOfObject(const btCollisionObject* object, int childIndex);
// The Bullet shape of a kit shape.
btCollisionShape* BtShapeOf(const PxShape& shape);
// The world of the scene the shape's actor is in; null outside a scene.
btCollisionWorld* WorldOfShape(const PxShape& shape);
// Mesh geometries as the kit's shapes take them (PhysicsKitCooking.cpp).
bool ValidMeshGeometry(const PxGeometry& geometry);
btCollisionShape* MakeMeshShape(const PxGeometryHolder& geometry);
float MeshVolume(const PxGeometryHolder& geometry);
// Convex bodies against height fields through the fields' own algorithm (their solid below).
void UseHeightFieldAlgorithms(btCollisionDispatcher& dispatcher);
// The corners of a height-field shape's face in its own frame, in the order of hits' (u, v); false
// for another shape or a face past the field.
bool HeightFieldFaceCorners(const PxShape& shape, PxU32 face, PxVec3 (&corners)[3]);
// The SDK object, null without one.
PxPhysics* Physics();
// Frees the scene queries' reused lists (the SDK's release).
void ReleaseQueryScratch();
// Through the foundation's error callback, filtered by its error level.
void ReportError(PxErrorCode code, const char* message);
} // namespace kit
} // namespace physx
