// The static Physics class's world settings, collision ignoring and scene queries, and the contact
// point's collider lookup. Without a physics manager the getters answer the defaults and the setters do
// nothing.
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/Bindings/DynamicsQueryBindings.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace DynamicsBindings;

namespace
{
// The result goes out through the pointer because it is a struct. It is written on both paths, so
// the caller never reads an unset vector, and without a manager it gets (0, 0, 0).
void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f* value)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    *value = m != nullptr ? m->GetGravity() : Vector3f(0, 0, 0);
}
void Physics_CUSTOM_INTERNAL_set_gravity(const Vector3f* value)
{
    // The manager is declared inside the condition, so it exists only where it is known to be
    // non-null. The script's vector is read only in that case too.
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetGravity(*value);
}
// The properties without engine state: they read 0 and keep nothing.
float Physics_Get_Custom_PropMinPenetrationForPenalty()
{
    return 0.0f;
}
void Physics_Set_Custom_PropMinPenetrationForPenalty(float)
{
}
float Physics_Get_Custom_PropDefaultContactOffset()
{
    // The manager is looked up again on each call and never cached, so a manager that is created
    // or destroyed between two calls is noticed.
    PhysicsManager* m = GetPhysicsManagerPtr();
    // The 0 for a missing manager looks the same to a script as a real offset of 0; nothing in the
    // return value tells the two apart.
    return m != nullptr ? m->GetDefaultContactOffset() : 0.0f;
}
void Physics_Set_Custom_PropDefaultContactOffset(float value)
{
    // The value is handed over as it came from the script, and without a manager it is dropped
    // rather than kept for later. A later read therefore does not return it.
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetDefaultContactOffset(value);
}
float Physics_Get_Custom_PropBounceThreshold()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return m != nullptr ? m->GetBounceThreshold() : 0.0f;
}
void Physics_Set_Custom_PropBounceThreshold(float value)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetBounceThreshold(value);
}
// The sleep velocities are the sleep threshold's predecessors: the manager keeps neither.
float Physics_Get_Custom_PropSleepVelocity()
{
    return 0.0f;
}
void Physics_Set_Custom_PropSleepVelocity(float)
{
}
float Physics_Get_Custom_PropSleepAngularVelocity()
{
    return 0.0f;
}
void Physics_Set_Custom_PropSleepAngularVelocity(float)
{
}
// The world-wide limit is a constant 0 and is unrelated to the per-body limit, which the rigid
// body's own handlers read from and write to the body.
float Physics_Get_Custom_PropMaxAngularVelocity()
{
    return 0.0f;
}
void Physics_Set_Custom_PropMaxAngularVelocity(float)
{
}
// Position and velocity iterations are two separate settings with their own pairs of handlers;
// writing one through this layer does not write the other.
int Physics_Get_Custom_PropDefaultSolverIterations()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return m != nullptr ? m->GetDefaultSolverIterations() : 0;
}
void Physics_Set_Custom_PropDefaultSolverIterations(int value)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetDefaultSolverIterations(value);
}
int Physics_Get_Custom_PropDefaultSolverVelocityIterations()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return m != nullptr ? m->GetDefaultSolverVelocityIterations() : 0;
}
void Physics_Set_Custom_PropDefaultSolverVelocityIterations(int value)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetDefaultSolverVelocityIterations(value);
}
// This is the sleep setting that has engine state: it reaches the manager, while the two sleep
// velocities above stay at 0 whatever is written to them.
float Physics_Get_Custom_PropSleepThreshold()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return m != nullptr ? m->GetSleepThreshold() : 0.0f;
}
void Physics_Set_Custom_PropSleepThreshold(float value)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetSleepThreshold(value);
}
bool Physics_Get_Custom_PropQueriesHitTriggers()
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // The null test must stay on the left: && stops there when no manager exists, so the member
    // call never runs on a null pointer and the answer is false.
    return m != nullptr && m->GetQueriesHitTriggers();
}
// Flags arrive from script as ScriptBool and go through ToBool before they reach the engine,
// whereas the getter returns a native bool directly.
void Physics_Set_Custom_PropQueriesHitTriggers(ScriptBool value)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->SetQueriesHitTriggers(ToBool(value));
}
// Another property without engine state: it reads 0 with or without a manager, and its setter
// discards the value. Both stay in the tables so that the script names still have a function.
float Physics_Get_Custom_PropPenetrationPenaltyForce()
{
    return 0.0f;
}
void Physics_Set_Custom_PropPenetrationPenaltyForce(float)
{
}
void Physics_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, ScriptBool ignore)
{
    // Both colliders are resolved before the manager is looked up, so a null or destroyed one
    // raises its exception even when there is no manager to act on. With two bad arguments, the
    // first is the one reported.
    Collider& a = Self<Collider>(collider1);
    Collider& b = Self<Collider>(collider2);
    // Passing Collider references picks the overload for a single pair of colliders; the layer
    // handler below reaches the overload of the same name that takes two ints.
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->IgnoreCollision(a, b, ToBool(ignore));
}
// The layer numbers are forwarded unchanged. No script object is involved, so nothing here calls
// Self, and without a manager the call does nothing at all.
void Physics_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, ScriptBool ignore)
{
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->IgnoreCollision(layer1, layer2, ToBool(ignore));
}
bool Physics_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    // Without a manager no pair of layers counts as ignored: the left side is false and the layers
    // are not looked at.
    return m != nullptr && m->GetIgnoreCollision(layer1, layer2);
}

// Contacts name their colliders by instance ID; an ID of any other kind of object gives null.
MonoObject* ContactPoint_CUSTOM_ColliderFromInstanceId(int instanceID)
{
    // The typed PPtr does the lookup and the type filter in one step. The ID is therefore enough,
    // and the contact itself does not need to hold a pointer to the collider.
    Collider* collider = PPtr<Collider>(instanceID);
    // The pointer may be null here and is passed on without a test, and the script then receives
    // null. This differs from the handlers that use Self, which raise an exception instead.
    return WrapperOf(collider);
}

// The order must match s_PhysicsFunctions entry for entry, not the order of the handlers above.
// For example, entry 22 is RaycastAll in both tables, and the penetration penalty force pair sits
// at 38 and 39, after the first block of queries.
const char* const s_PhysicsNames[] = {
    "OstraEngine.Physics::INTERNAL_get_gravity",
    "OstraEngine.Physics::INTERNAL_set_gravity",
    "OstraEngine.Physics::get_minPenetrationForPenalty",
    "OstraEngine.Physics::set_minPenetrationForPenalty",
    "OstraEngine.Physics::get_defaultContactOffset",
    "OstraEngine.Physics::set_defaultContactOffset",
    "OstraEngine.Physics::get_bounceThreshold",
    "OstraEngine.Physics::set_bounceThreshold",
    "OstraEngine.Physics::get_sleepVelocity",
    "OstraEngine.Physics::set_sleepVelocity",
    "OstraEngine.Physics::get_sleepAngularVelocity",
    "OstraEngine.Physics::set_sleepAngularVelocity",
    "OstraEngine.Physics::get_maxAngularVelocity",
    "OstraEngine.Physics::set_maxAngularVelocity",
    "OstraEngine.Physics::get_defaultSolverIterations",
    "OstraEngine.Physics::set_defaultSolverIterations",
    "OstraEngine.Physics::get_defaultSolverVelocityIterations",
    "OstraEngine.Physics::set_defaultSolverVelocityIterations",
    "OstraEngine.Physics::get_sleepThreshold",
    "OstraEngine.Physics::set_sleepThreshold",
    "OstraEngine.Physics::get_queriesHitTriggers",
    "OstraEngine.Physics::set_queriesHitTriggers",
    "OstraEngine.Physics::INTERNAL_CALL_RaycastAll",
    "OstraEngine.Physics::INTERNAL_CALL_RaycastNonAlloc",
    "OstraEngine.Physics::INTERNAL_CALL_OverlapSphere",
    "OstraEngine.Physics::INTERNAL_CALL_OverlapSphereNonAlloc",
    "OstraEngine.Physics::INTERNAL_CALL_OverlapCapsule",
    "OstraEngine.Physics::INTERNAL_CALL_OverlapCapsuleNonAlloc",
    "OstraEngine.Physics::INTERNAL_CALL_CapsuleCastAll",
    "OstraEngine.Physics::INTERNAL_CALL_CapsuleCastNonAlloc",
    "OstraEngine.Physics::INTERNAL_CALL_CheckSphere",
    "OstraEngine.Physics::INTERNAL_CALL_CheckCapsule",
    "OstraEngine.Physics::INTERNAL_CALL_CheckBox",
    "OstraEngine.Physics::INTERNAL_CALL_OverlapBox",
    "OstraEngine.Physics::INTERNAL_CALL_OverlapBoxNonAlloc",
    "OstraEngine.Physics::INTERNAL_CALL_BoxCastAll",
    "OstraEngine.Physics::INTERNAL_CALL_BoxCastNonAlloc",
    "OstraEngine.Physics::INTERNAL_CALL_Internal_BoxCast",
    "OstraEngine.Physics::get_penetrationPenaltyForce",
    "OstraEngine.Physics::set_penetrationPenaltyForce",
    "OstraEngine.Physics::IgnoreCollision",
    "OstraEngine.Physics::IgnoreLayerCollision",
    "OstraEngine.Physics::GetIgnoreLayerCollision",
    "OstraEngine.Physics::INTERNAL_CALL_Internal_Raycast",
    "OstraEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast",
    "OstraEngine.Physics::INTERNAL_CALL_Internal_RaycastTest",
    nullptr};
// The query functions in this table are not defined above but come in through the included
// headers; only their addresses are needed here. The remaining entries are the local handlers.
// With 46 entries in each table, both nulls stand at index 46, and a new call needs a line at the
// same position in both.
const void* const s_PhysicsFunctions[] = {
    (const void*)&Physics_CUSTOM_INTERNAL_get_gravity,
    (const void*)&Physics_CUSTOM_INTERNAL_set_gravity,
    (const void*)&Physics_Get_Custom_PropMinPenetrationForPenalty,
    (const void*)&Physics_Set_Custom_PropMinPenetrationForPenalty,
    (const void*)&Physics_Get_Custom_PropDefaultContactOffset,
    (const void*)&Physics_Set_Custom_PropDefaultContactOffset,
    (const void*)&Physics_Get_Custom_PropBounceThreshold,
    (const void*)&Physics_Set_Custom_PropBounceThreshold,
    (const void*)&Physics_Get_Custom_PropSleepVelocity,
    (const void*)&Physics_Set_Custom_PropSleepVelocity,
    (const void*)&Physics_Get_Custom_PropSleepAngularVelocity,
    (const void*)&Physics_Set_Custom_PropSleepAngularVelocity,
    (const void*)&Physics_Get_Custom_PropMaxAngularVelocity,
    (const void*)&Physics_Set_Custom_PropMaxAngularVelocity,
    (const void*)&Physics_Get_Custom_PropDefaultSolverIterations,
    (const void*)&Physics_Set_Custom_PropDefaultSolverIterations,
    (const void*)&Physics_Get_Custom_PropDefaultSolverVelocityIterations,
    (const void*)&Physics_Set_Custom_PropDefaultSolverVelocityIterations,
    (const void*)&Physics_Get_Custom_PropSleepThreshold,
    (const void*)&Physics_Set_Custom_PropSleepThreshold,
    (const void*)&Physics_Get_Custom_PropQueriesHitTriggers,
    (const void*)&Physics_Set_Custom_PropQueriesHitTriggers,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_RaycastAll,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_RaycastNonAlloc,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_OverlapSphere,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_OverlapSphereNonAlloc,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_OverlapCapsule,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_OverlapCapsuleNonAlloc,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_CapsuleCastNonAlloc,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_CheckSphere,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_CheckCapsule,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_CheckBox,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_OverlapBox,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_OverlapBoxNonAlloc,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_BoxCastAll,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_BoxCastNonAlloc,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_Internal_BoxCast,
    (const void*)&Physics_Get_Custom_PropPenetrationPenaltyForce,
    (const void*)&Physics_Set_Custom_PropPenetrationPenaltyForce,
    (const void*)&Physics_CUSTOM_IgnoreCollision,
    (const void*)&Physics_CUSTOM_IgnoreLayerCollision,
    (const void*)&Physics_CUSTOM_GetIgnoreLayerCollision,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast,
    (const void*)&Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest,
    nullptr};

// ContactPoint is a script class of its own, so it gets its own pair of tables and its own segment
// although its handler shares this file with Physics.
const char* const s_ContactPointNames[] = {"OstraEngine.ContactPoint::ColliderFromInstanceId", nullptr};
const void* const s_ContactPointFunctions[] = {(const void*)&ContactPoint_CUSTOM_ColliderFromInstanceId, nullptr};
} // namespace

DynamicsBindingSegment PhysicsBindingSegment()
{
    // Covers the Physics class only; the contact point's call is not in these tables and has to be
    // registered through the segment function below.
    DYNAMICS_SEGMENT(s_PhysicsNames, s_PhysicsFunctions);
}

DynamicsBindingSegment ContactPointBindingSegment()
{
    // A separate segment with a single call. Registering the Physics segment alone would leave
    // ColliderFromInstanceId without its function.
    DYNAMICS_SEGMENT(s_ContactPointNames, s_ContactPointFunctions);
}
