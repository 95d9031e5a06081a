#pragma once
// What the kit's query, cooking and controller sources read of the scene's Bullet objects (not part
// of the kit's interface).
#include "Platform/PhysicsKit/PhysicsKit.h"

class btCollisionWorld;
class btCollisionObject;

namespace physx
{
namespace kit
{
// The world a scene's actors live in.
btCollisionWorld& WorldOf(const SceneImpl* scene);
// The shape a Bullet object stands for: its own shape, or the compound's child at the index (a lone
// child whatever the index); null for objects of no actor.
PxShape* ShapeOfObject(const btCollisionObject* object, int childIndex);
// Through the foundation's error callback, filtered by its error level.
void ReportError(PxErrorCode code, const char* message);
} // namespace kit
} // namespace physx
