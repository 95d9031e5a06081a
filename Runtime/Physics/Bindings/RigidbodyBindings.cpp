// The rigid body's script calls. Every handler resolves the body first (the empty
// NullReferenceException for a null or destroyed one); the cone friction and the sleep velocities
// have no engine state and read false and 0.
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/Bindings/DynamicsQueryBindings.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace DynamicsBindings;

namespace
{
// Vectors and quaternions go out through a pointer, while floats, ints and bools are returned
// directly. The assignment happens only after the body has been resolved and read, so a null or
// destroyed body leaves the output as it was.
void Rigidbody_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self).GetVelocity();
}
// Struct inputs arrive by pointer and are dereferenced without a null test, so the script side
// must always pass the address of a real vector.
void Rigidbody_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self).SetVelocity(*value);
}
void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self).GetAngularVelocity();
}
void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(MonoObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self).SetAngularVelocity(*value);
}
// Scalar properties follow one pattern from here on: Self yields a reference or raises, then a
// single engine call does the work. No handler keeps a copy, so a read always asks the body
// itself.
float Rigidbody_Get_Custom_PropDrag(MonoObject* self)
{
    return Self<Rigidbody>(self).GetDrag();
}
void Rigidbody_Set_Custom_PropDrag(MonoObject* self, float value)
{
    Self<Rigidbody>(self).SetDrag(value);
}
float Rigidbody_Get_Custom_PropAngularDrag(MonoObject* self)
{
    return Self<Rigidbody>(self).GetAngularDrag();
}
void Rigidbody_Set_Custom_PropAngularDrag(MonoObject* self, float value)
{
    Self<Rigidbody>(self).SetAngularDrag(value);
}
float Rigidbody_Get_Custom_PropMass(MonoObject* self)
{
    return Self<Rigidbody>(self).GetMass();
}
// The number goes to the body as the script gave it; this layer neither clamps nor rejects a mass
// of zero or below.
void Rigidbody_Set_Custom_PropMass(MonoObject* self, float value)
{
    Self<Rigidbody>(self).SetMass(value);
}
// A call without a getter: the density is handed to the body and cannot be read back through these
// tables.
void Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity(MonoObject* self, float density)
{
    Self<Rigidbody>(self).SetDensity(density);
}
bool Rigidbody_Get_Custom_PropUseGravity(MonoObject* self)
{
    return Self<Rigidbody>(self).GetUseGravity();
}
// ScriptBool is the script's representation of a flag, and ToBool turns it into a native bool.
// Every flag setter here that uses its value does this conversion.
void Rigidbody_Set_Custom_PropUseGravity(MonoObject* self, ScriptBool value)
{
    Self<Rigidbody>(self).SetUseGravity(ToBool(value));
}
float Rigidbody_Get_Custom_PropMaxDepenetrationVelocity(MonoObject* self)
{
    return Self<Rigidbody>(self).GetMaxDepenetrationVelocity();
}
void Rigidbody_Set_Custom_PropMaxDepenetrationVelocity(MonoObject* self, float value)
{
    Self<Rigidbody>(self).SetMaxDepenetrationVelocity(value);
}
bool Rigidbody_Get_Custom_PropIsKinematic(MonoObject* self)
{
    return Self<Rigidbody>(self).GetIsKinematic();
}
void Rigidbody_Set_Custom_PropIsKinematic(MonoObject* self, ScriptBool value)
{
    Self<Rigidbody>(self).SetIsKinematic(ToBool(value));
}
// Rotation freezing and the constraints below are separate script properties with separate engine
// calls. This layer does not derive one from the other, so any link between them is the body's
// business.
bool Rigidbody_Get_Custom_PropFreezeRotation(MonoObject* self)
{
    return Self<Rigidbody>(self).GetFreezeRotation();
}
void Rigidbody_Set_Custom_PropFreezeRotation(MonoObject* self, ScriptBool value)
{
    Self<Rigidbody>(self).SetFreezeRotation(ToBool(value));
}
int Rigidbody_Get_Custom_PropConstraints(MonoObject* self)
{
    return Self<Rigidbody>(self).GetConstraints();
}
// The constraints cross as one int, and the whole value is passed at once. A script that wants to
// change part of it has to read the property, alter the number and write it back.
void Rigidbody_Set_Custom_PropConstraints(MonoObject* self, int value)
{
    Self<Rigidbody>(self).SetConstraints(value);
}
int Rigidbody_Get_Custom_PropCollisionDetectionMode(MonoObject* self)
{
    return Self<Rigidbody>(self).GetCollisionDetectionMode();
}
// The mode is a bare int on both sides, so the script's numbering must be the one the body
// expects; nothing is mapped in between.
void Rigidbody_Set_Custom_PropCollisionDetectionMode(MonoObject* self, int value)
{
    Self<Rigidbody>(self).SetCollisionDetectionMode(value);
}
// The mode is forwarded untouched, as it is in the force and torque calls that follow. The script
// must supply it each time, since a native default argument would not reach a call made through
// the function table.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f* value, int mode)
{
    Self<Rigidbody>(self).AddForce(*value, mode);
}
// Differs from AddForce only in the engine call it makes. The vector is not rotated here; the body
// does any conversion between frames.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce(MonoObject* self, const Vector3f* value, int mode)
{
    Self<Rigidbody>(self).AddRelativeForce(*value, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(MonoObject* self, const Vector3f* value, int mode)
{
    Self<Rigidbody>(self).AddTorque(*value, mode);
}
// The relative counterpart of AddTorque, again with the unconverted vector, so the two must not be
// pointed at the same engine call.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque(MonoObject* self, const Vector3f* value, int mode)
{
    Self<Rigidbody>(self).AddRelativeTorque(*value, mode);
}
// Two vectors of the same type follow each other, force first and position second. The compiler
// would accept them swapped, so keep the order equal to that of the script call.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force, const Vector3f* position, int mode)
{
    Self<Rigidbody>(self).AddForceAtPosition(*force, *position, mode);
}
// Three floats and one vector alternate here: force, position, radius, upwards modifier.
// Exchanging two of the floats would still compile, so the order has to be checked against the
// script declaration by hand.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float explosionForce, const Vector3f* explosionPosition, float explosionRadius, float upwardsModifier, int mode)
{
    Self<Rigidbody>(self).AddExplosionForce(explosionForce, *explosionPosition, explosionRadius, upwardsModifier, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f* position, Vector3f* point)
{
    // The engine call also wants a place for the squared distance. The script call has no
    // parameter for it, so the number ends in this local and is discarded.
    float sqrDistance;
    // The script's point is passed by reference and filled in directly, with no copy in between.
    // The local above carries no starting value because it serves only as an output.
    Self<Rigidbody>(self).ClosestPointOnBounds(*position, *point, sqrDistance);
}
// The point is passed on as given, and the relative and plain variants differ only in which engine
// call receives it. A mix-up would compile and give wrong velocities without any error.
void Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, const Vector3f* point, Vector3f* velocity)
{
    *velocity = Self<Rigidbody>(self).GetRelativePointVelocity(*point);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity(MonoObject* self, const Vector3f* point, Vector3f* velocity)
{
    *velocity = Self<Rigidbody>(self).GetPointVelocity(*point);
}
void Rigidbody_CUSTOM_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self).GetCenterOfMass();
}
void Rigidbody_CUSTOM_INTERNAL_set_centerOfMass(MonoObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self).SetCenterOfMass(*value);
}
// The world-space centre is read-only: the tables hold no setter for it, and scripts move the
// centre through centerOfMass instead.
void Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self).GetWorldCenterOfMass();
}
void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self<Rigidbody>(self).GetInertiaTensorRotation();
}
// The quaternion reaches the body exactly as the script wrote it; no normalising happens in this
// handler.
void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation(MonoObject* self, const Quaternionf* value)
{
    Self<Rigidbody>(self).SetInertiaTensorRotation(*value);
}
void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor(MonoObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self).GetInertiaTensor();
}
// The tensor is a vector plus the rotation handled above, and each half has its own setter.
// Writing both takes two calls, and the body sees them one after the other.
void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor(MonoObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self).SetInertiaTensor(*value);
}
bool Rigidbody_Get_Custom_PropDetectCollisions(MonoObject* self)
{
    return Self<Rigidbody>(self).GetDetectCollisions();
}
void Rigidbody_Set_Custom_PropDetectCollisions(MonoObject* self, ScriptBool value)
{
    Self<Rigidbody>(self).SetDetectCollisions(ToBool(value));
}
bool Rigidbody_Get_Custom_PropUseConeFriction(MonoObject* self)
{
    // The returned reference is unused on purpose: the call is there for its check, so that a null
    // or destroyed body raises here as it does for every real property. Removing it would make
    // such a body quietly read false.
    Self<Rigidbody>(self);
    return false;
}
void Rigidbody_Set_Custom_PropUseConeFriction(MonoObject* self, ScriptBool)
{
    // The same check without a value to store: the write is dropped, but a bad body is still
    // reported.
    Self<Rigidbody>(self);
}
void Rigidbody_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Self<Rigidbody>(self).GetPosition();
}
// Sets the position through a different engine call from MovePosition below. The two are separate
// operations on the body and must not be merged, even though their parameters look alike.
void Rigidbody_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    Self<Rigidbody>(self).SetPosition(*value);
}
void Rigidbody_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Self<Rigidbody>(self).GetRotation();
}
void Rigidbody_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    Self<Rigidbody>(self).SetRotation(*value);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f* position)
{
    Self<Rigidbody>(self).MovePosition(*position);
}
// The rotation counterpart of MovePosition, kept apart from the rotation setter in the same way.
void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf* rotation)
{
    Self<Rigidbody>(self).MoveRotation(*rotation);
}
int Rigidbody_Get_Custom_PropInterpolation(MonoObject* self)
{
    return Self<Rigidbody>(self).GetInterpolation();
}
// Interpolation crosses as an int, like the collision detection mode, and is not mapped or
// range-checked on the way.
void Rigidbody_Set_Custom_PropInterpolation(MonoObject* self, int value)
{
    Self<Rigidbody>(self).SetInterpolation(value);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_Sleep(MonoObject* self)
{
    Self<Rigidbody>(self).Sleep();
}
// Returns a native bool straight from the body, so the answer reflects its state at the moment of
// the call rather than the last Sleep or WakeUp seen here.
bool Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping(MonoObject* self)
{
    return Self<Rigidbody>(self).IsSleeping();
}
void Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp(MonoObject* self)
{
    Self<Rigidbody>(self).WakeUp();
}
// The reset is an engine operation of its own, not a write of some fixed vector through the
// centerOfMass setter. The inertia tensor has a matching reset below.
void Rigidbody_CUSTOM_INTERNAL_CALL_ResetCenterOfMass(MonoObject* self)
{
    Self<Rigidbody>(self).ResetCenterOfMass();
}
void Rigidbody_CUSTOM_INTERNAL_CALL_ResetInertiaTensor(MonoObject* self)
{
    Self<Rigidbody>(self).ResetInertiaTensor();
}
// This is the body's own count. The world default has separate handlers in the Physics class, and
// setting one here does not write the other.
int Rigidbody_Get_Custom_PropSolverIterations(MonoObject* self)
{
    return Self<Rigidbody>(self).GetSolverIterations();
}
void Rigidbody_Set_Custom_PropSolverIterations(MonoObject* self, int value)
{
    Self<Rigidbody>(self).SetSolverIterations(value);
}
int Rigidbody_Get_Custom_PropSolverVelocityIterations(MonoObject* self)
{
    return Self<Rigidbody>(self).GetSolverVelocityIterations();
}
void Rigidbody_Set_Custom_PropSolverVelocityIterations(MonoObject* self, int value)
{
    Self<Rigidbody>(self).SetSolverVelocityIterations(value);
}
float Rigidbody_Get_Custom_PropSleepVelocity(MonoObject* self)
{
    // Resolved only for the exception, as with the cone friction. The world-wide sleep velocity
    // has no object to check and so returns 0 directly.
    Self<Rigidbody>(self);
    return 0.0f;
}
void Rigidbody_Set_Custom_PropSleepVelocity(MonoObject* self, float)
{
    // The unnamed parameter shows that the value is not used. Scripts can still assign the
    // property without an error as long as the body exists.
    Self<Rigidbody>(self);
}
float Rigidbody_Get_Custom_PropSleepAngularVelocity(MonoObject* self)
{
    Self<Rigidbody>(self);
    return 0.0f;
}
void Rigidbody_Set_Custom_PropSleepAngularVelocity(MonoObject* self, float)
{
    Self<Rigidbody>(self);
}
// Unlike the two sleep velocities above, this threshold lives on the body, so a value written by
// the setter goes into the engine.
float Rigidbody_Get_Custom_PropSleepThreshold(MonoObject* self)
{
    return Self<Rigidbody>(self).GetSleepThreshold();
}
void Rigidbody_Set_Custom_PropSleepThreshold(MonoObject* self, float value)
{
    Self<Rigidbody>(self).SetSleepThreshold(value);
}
// The per-body limit has real state, whereas the property of the same name on the Physics class
// reads a constant 0.
float Rigidbody_Get_Custom_PropMaxAngularVelocity(MonoObject* self)
{
    return Self<Rigidbody>(self).GetMaxAngularVelocity();
}
void Rigidbody_Set_Custom_PropMaxAngularVelocity(MonoObject* self, float value)
{
    Self<Rigidbody>(self).SetMaxAngularVelocity(value);
}
// The direction is checked before the body: a too-short one reports no hit even for a null body.
bool Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance, int qti)
{
    // Clearing comes before every exit, so a script that ignores the returned bool and looks at
    // the hit does not find the collider of an earlier sweep. It also happens before the body can
    // raise.
    ClearHitCollider(hit);
    const float length = Magnitude(*direction);
    // Written as a negated greater-than so that a NaN length is caught as well: every comparison
    // with NaN is false, so the negation is true and the sweep is skipped. It also keeps a zero
    // length out of the division below.
    if (!(length > Vector3f::epsilon))
        return false;
    // Resolved only now, which keeps the order described above. With a usable direction, a null or
    // destroyed body raises as in the other handlers.
    Rigidbody& body = Self<Rigidbody>(self);
    RaycastHit native;
    // The sweep gets a unit direction, so maxDistance is a plain distance and does not scale with
    // the script's vector. For example, direction (0, 0, 4) has length 4 and is passed as (0, 0,
    // 1), while a maxDistance of 10 stays 10.
    if (!body.SweepTest(*direction / length, maxDistance, qti, native))
        return false;
    // The native hit holds an engine pointer that a script cannot use, so the collider's script
    // object is fetched and stored with it. This runs only after a hit, so on a miss the cleared
    // collider remains.
    StoreHit(native, WrapperOf(native.collider), hit);
    return true;
}
// Returns an array in every case that does not raise: empty for a too-short direction, otherwise
// one built from the hits. Scripts can loop over the result without a null test.
MonoArray* Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f* direction, float maxDistance, int qti)
{
    const float length = Magnitude(*direction);
    // The same test and the same order as in SweepTest: a zero or NaN length returns before the
    // body is resolved, so even a null body gives an empty array here.
    if (!(length > Vector3f::epsilon))
        return EmptyRaycastHitArray();
    // The vector is kept in a local because the conversion below reads its elements through a raw
    // pointer; it must live until that call has finished.
    const std::vector<RaycastHit> hits = Self<Rigidbody>(self).SweepTestAll(*direction / length, maxDistance, qti);
    // When nothing was hit, the size is 0 and data() may be null, so the count and not the pointer
    // says how much there is to read.
    return ConvertNativeRaycastHitsToManaged(hits.data(), hits.size());
}

// Each name stands at the index of its handler in s_RigidbodyFunctions. For example, SetDensity is
// entry 10 and SweepTest entry 68 in both. Properties whose handlers are named CUSTOM_INTERNAL_get
// or set carry the INTERNAL_ prefix in the script name too, while the scalar ones use plain get_
// and set_.
const char* const s_RigidbodyNames[] = {
    "OstraEngine.Rigidbody::INTERNAL_get_velocity",
    "OstraEngine.Rigidbody::INTERNAL_set_velocity",
    "OstraEngine.Rigidbody::INTERNAL_get_angularVelocity",
    "OstraEngine.Rigidbody::INTERNAL_set_angularVelocity",
    "OstraEngine.Rigidbody::get_drag",
    "OstraEngine.Rigidbody::set_drag",
    "OstraEngine.Rigidbody::get_angularDrag",
    "OstraEngine.Rigidbody::set_angularDrag",
    "OstraEngine.Rigidbody::get_mass",
    "OstraEngine.Rigidbody::set_mass",
    "OstraEngine.Rigidbody::INTERNAL_CALL_SetDensity",
    "OstraEngine.Rigidbody::get_useGravity",
    "OstraEngine.Rigidbody::set_useGravity",
    "OstraEngine.Rigidbody::get_maxDepenetrationVelocity",
    "OstraEngine.Rigidbody::set_maxDepenetrationVelocity",
    "OstraEngine.Rigidbody::get_isKinematic",
    "OstraEngine.Rigidbody::set_isKinematic",
    "OstraEngine.Rigidbody::get_freezeRotation",
    "OstraEngine.Rigidbody::set_freezeRotation",
    "OstraEngine.Rigidbody::get_constraints",
    "OstraEngine.Rigidbody::set_constraints",
    "OstraEngine.Rigidbody::get_collisionDetectionMode",
    "OstraEngine.Rigidbody::set_collisionDetectionMode",
    "OstraEngine.Rigidbody::INTERNAL_CALL_AddForce",
    "OstraEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce",
    "OstraEngine.Rigidbody::INTERNAL_CALL_AddTorque",
    "OstraEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque",
    "OstraEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition",
    "OstraEngine.Rigidbody::INTERNAL_CALL_AddExplosionForce",
    "OstraEngine.Rigidbody::INTERNAL_CALL_ClosestPointOnBounds",
    "OstraEngine.Rigidbody::INTERNAL_CALL_GetRelativePointVelocity",
    "OstraEngine.Rigidbody::INTERNAL_CALL_GetPointVelocity",
    "OstraEngine.Rigidbody::INTERNAL_get_centerOfMass",
    "OstraEngine.Rigidbody::INTERNAL_set_centerOfMass",
    "OstraEngine.Rigidbody::INTERNAL_get_worldCenterOfMass",
    "OstraEngine.Rigidbody::INTERNAL_get_inertiaTensorRotation",
    "OstraEngine.Rigidbody::INTERNAL_set_inertiaTensorRotation",
    "OstraEngine.Rigidbody::INTERNAL_get_inertiaTensor",
    "OstraEngine.Rigidbody::INTERNAL_set_inertiaTensor",
    "OstraEngine.Rigidbody::get_detectCollisions",
    "OstraEngine.Rigidbody::set_detectCollisions",
    "OstraEngine.Rigidbody::get_useConeFriction",
    "OstraEngine.Rigidbody::set_useConeFriction",
    "OstraEngine.Rigidbody::INTERNAL_get_position",
    "OstraEngine.Rigidbody::INTERNAL_set_position",
    "OstraEngine.Rigidbody::INTERNAL_get_rotation",
    "OstraEngine.Rigidbody::INTERNAL_set_rotation",
    "OstraEngine.Rigidbody::INTERNAL_CALL_MovePosition",
    "OstraEngine.Rigidbody::INTERNAL_CALL_MoveRotation",
    "OstraEngine.Rigidbody::get_interpolation",
    "OstraEngine.Rigidbody::set_interpolation",
    "OstraEngine.Rigidbody::INTERNAL_CALL_Sleep",
    "OstraEngine.Rigidbody::INTERNAL_CALL_IsSleeping",
    "OstraEngine.Rigidbody::INTERNAL_CALL_WakeUp",
    "OstraEngine.Rigidbody::INTERNAL_CALL_ResetCenterOfMass",
    "OstraEngine.Rigidbody::INTERNAL_CALL_ResetInertiaTensor",
    "OstraEngine.Rigidbody::get_solverIterations",
    "OstraEngine.Rigidbody::set_solverIterations",
    "OstraEngine.Rigidbody::get_solverVelocityIterations",
    "OstraEngine.Rigidbody::set_solverVelocityIterations",
    "OstraEngine.Rigidbody::get_sleepVelocity",
    "OstraEngine.Rigidbody::set_sleepVelocity",
    "OstraEngine.Rigidbody::get_sleepAngularVelocity",
    "OstraEngine.Rigidbody::set_sleepAngularVelocity",
    "OstraEngine.Rigidbody::get_sleepThreshold",
    "OstraEngine.Rigidbody::set_sleepThreshold",
    "OstraEngine.Rigidbody::get_maxAngularVelocity",
    "OstraEngine.Rigidbody::set_maxAngularVelocity",
    "OstraEngine.Rigidbody::INTERNAL_CALL_SweepTest",
    "OstraEngine.Rigidbody::INTERNAL_CALL_SweepTestAll",
    nullptr};
// The pointers are untyped, so a getter and setter exchanged by mistake would compile and fail
// only when a script makes the call. Both tables have 70 entries followed by a null at index 70.
// The handlers have internal linkage, which makes this table the way they are reached from outside
// the file.
const void* const s_RigidbodyFunctions[] = {
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_velocity,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_velocity,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_angularVelocity,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_angularVelocity,
    (const void*)&Rigidbody_Get_Custom_PropDrag,
    (const void*)&Rigidbody_Set_Custom_PropDrag,
    (const void*)&Rigidbody_Get_Custom_PropAngularDrag,
    (const void*)&Rigidbody_Set_Custom_PropAngularDrag,
    (const void*)&Rigidbody_Get_Custom_PropMass,
    (const void*)&Rigidbody_Set_Custom_PropMass,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity,
    (const void*)&Rigidbody_Get_Custom_PropUseGravity,
    (const void*)&Rigidbody_Set_Custom_PropUseGravity,
    (const void*)&Rigidbody_Get_Custom_PropMaxDepenetrationVelocity,
    (const void*)&Rigidbody_Set_Custom_PropMaxDepenetrationVelocity,
    (const void*)&Rigidbody_Get_Custom_PropIsKinematic,
    (const void*)&Rigidbody_Set_Custom_PropIsKinematic,
    (const void*)&Rigidbody_Get_Custom_PropFreezeRotation,
    (const void*)&Rigidbody_Set_Custom_PropFreezeRotation,
    (const void*)&Rigidbody_Get_Custom_PropConstraints,
    (const void*)&Rigidbody_Set_Custom_PropConstraints,
    (const void*)&Rigidbody_Get_Custom_PropCollisionDetectionMode,
    (const void*)&Rigidbody_Set_Custom_PropCollisionDetectionMode,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_AddForce,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_centerOfMass,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_centerOfMass,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor,
    (const void*)&Rigidbody_Get_Custom_PropDetectCollisions,
    (const void*)&Rigidbody_Set_Custom_PropDetectCollisions,
    (const void*)&Rigidbody_Get_Custom_PropUseConeFriction,
    (const void*)&Rigidbody_Set_Custom_PropUseConeFriction,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_position,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_position,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_get_rotation,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_set_rotation,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation,
    (const void*)&Rigidbody_Get_Custom_PropInterpolation,
    (const void*)&Rigidbody_Set_Custom_PropInterpolation,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_Sleep,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_ResetCenterOfMass,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_ResetInertiaTensor,
    (const void*)&Rigidbody_Get_Custom_PropSolverIterations,
    (const void*)&Rigidbody_Set_Custom_PropSolverIterations,
    (const void*)&Rigidbody_Get_Custom_PropSolverVelocityIterations,
    (const void*)&Rigidbody_Set_Custom_PropSolverVelocityIterations,
    (const void*)&Rigidbody_Get_Custom_PropSleepVelocity,
    (const void*)&Rigidbody_Set_Custom_PropSleepVelocity,
    (const void*)&Rigidbody_Get_Custom_PropSleepAngularVelocity,
    (const void*)&Rigidbody_Set_Custom_PropSleepAngularVelocity,
    (const void*)&Rigidbody_Get_Custom_PropSleepThreshold,
    (const void*)&Rigidbody_Set_Custom_PropSleepThreshold,
    (const void*)&Rigidbody_Get_Custom_PropMaxAngularVelocity,
    (const void*)&Rigidbody_Set_Custom_PropMaxAngularVelocity,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest,
    (const void*)&Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll,
    nullptr};
} // namespace

DynamicsBindingSegment RigidbodyBindingSegment()
{
    // Pairs the two tables above into the segment that the function returns. They must be passed
    // as a matching pair, names first.
    DYNAMICS_SEGMENT(s_RigidbodyNames, s_RigidbodyFunctions);
}
