/*
 * Declares the script-facing entry points for ray, capsule, box and overlap queries, along with
 * the helpers that turn engine hits into script data. Queries come in several shapes: a cast that
 * fills one caller-owned ScriptRaycastHit, an All or Overlap form that returns a script array, a
 * NonAlloc form that takes the caller's results array and returns an int, and a test form that
 * only answers true or false. Vectors and quaternions arrive by pointer, while distances, masks
 * and flags arrive by value. A single hit passes through StoreHit or ClearHitCollider, and a group
 * of hits through ConvertNativeRaycastHitsToManaged.
 */
#pragma once
// The scene queries' handlers and the hit conversions the body, collider and query handlers share.
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace DynamicsBindings
{
// A hit as scripts hold it: the engine's record with the collider's script object in its last word.
struct ScriptRaycastHit
{
    // The order and sizes of these fields are a contract with the script struct, because handlers
    // write straight into the caller's memory. With three-float vectors and a two-float
    // barycentric, point sits at byte 0, normal at 12, triangleIndex at 24, distance at 28,
    // barycentric at 32 and collider at 40. Moving or resizing one field shifts those after it.
    Vector3f point;
    Vector3f normal;
    uint32_t triangleIndex;
    float distance;
    Vector2f barycentric;
    // A managed reference, not an engine pointer or an instance ID, so it has to be supplied
    // separately when a hit is copied; StoreHit takes it as its own argument for that reason.
    MonoObject* collider;
};

// A new script array of the hits (null without the script class of hits).
MonoArray* ConvertNativeRaycastHitsToManaged(const RaycastHit* hits, size_t count);
// An empty script array of hits (null without the class).
MonoArray* EmptyRaycastHitArray();
// Copies a hit into the caller's record, its collider as the given script object.
void StoreHit(const RaycastHit& hit, MonoObject* collider, ScriptRaycastHit* out);
// Clears the collider word of the caller's record.
void ClearHitCollider(ScriptRaycastHit* out);

bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance,
                                                   int layerMask, int qti);
// Has no hit parameter, so a caller that needs only a yes or no supplies no record.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance, int layerMask,
                                                       int qti);
MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance, int layerMask, int qti);
// The results array belongs to the caller, so its length is fixed before the query runs; the int
// result is separate from that length.
int Physics_CUSTOM_INTERNAL_CALL_RaycastNonAlloc(const Vector3f* origin, const Vector3f* direction, MonoArray* results, float maxDistance,
                                                 int layerMask, int qti);
bool Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction,
                                                       ScriptRaycastHit* hit, float maxDistance, int layerMask, int qti);
MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction,
                                                       float maxDistance, int layerMask, int qti);
int Physics_CUSTOM_INTERNAL_CALL_CapsuleCastNonAlloc(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction,
                                                     MonoArray* results, float maxDistance, int layerMask, int qti);
// Argument order differs among the box casts and must match the script declaration: here
// orientation comes before direction, in BoxCastAll direction comes first, and in BoxCastNonAlloc
// the results array sits between the two.
bool Physics_CUSTOM_INTERNAL_CALL_Internal_BoxCast(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation,
                                                   const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance, int layerMask, int qti);
MonoArray* Physics_CUSTOM_INTERNAL_CALL_BoxCastAll(const Vector3f* center, const Vector3f* halfExtents, const Vector3f* direction,
                                                   const Quaternionf* orientation, float maxDistance, int layerMask, int qti);
int Physics_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc(const Vector3f* center, const Vector3f* halfExtents, const Vector3f* direction, MonoArray* results,
                                                 const Quaternionf* orientation, float maxDistance, int layerMask, int qti);
MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask, int qti);
int Physics_CUSTOM_INTERNAL_CALL_OverlapSphereNonAlloc(const Vector3f* position, float radius, MonoArray* results, int layerMask, int qti);
MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapCapsule(const Vector3f* point0, const Vector3f* point1, float radius, int layerMask, int qti);
int Physics_CUSTOM_INTERNAL_CALL_OverlapCapsuleNonAlloc(const Vector3f* point0, const Vector3f* point1, float radius, MonoArray* results,
                                                        int layerMask, int qti);
MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapBox(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation,
                                                   int layerMask, int qti);
// As in BoxCastNonAlloc, results comes before orientation, whereas OverlapBox has orientation
// directly after halfExtents.
int Physics_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc(const Vector3f* center, const Vector3f* halfExtents, MonoArray* results,
                                                    const Quaternionf* orientation, int layerMask, int qti);
// The three Check calls return only a bool, so no colliders reach the script and no array is
// passed or returned.
bool Physics_CUSTOM_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask, int qti);
bool Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius, int layerMask, int qti);
bool Physics_CUSTOM_INTERNAL_CALL_CheckBox(const Vector3f* center, const Vector3f* halfExtents, const Quaternionf* orientation, int layerMask,
                                           int qti);
} // namespace DynamicsBindings
