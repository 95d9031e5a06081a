// The script calls of the mesh collider, the wheel collider and the character controller.
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/WheelCollider.h"

using namespace DynamicsBindings;

namespace
{
// ---- MeshCollider -------------------------------------------------------------------------

MonoObject* MeshCollider_Get_Custom_PropSharedMesh(MonoObject* self)
{
    // The mesh comes back as a native pointer, and WrapperOf turns it into the script object that
    // stands for it.
    Mesh* mesh = Self<MeshCollider>(self).GetSharedMesh();
    return WrapperOf(mesh);
}
void MeshCollider_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    // The script object is reduced to its instance ID and handed on as a PPtr, so this handler
    // never holds a native Mesh pointer of its own.
    Self<MeshCollider>(self).SetSharedMesh(PPtr<Mesh>(Scripting::GetInstanceIDFor(value)));
}
// Expands to MeshCollider_Get_Custom_PropConvex and MeshCollider_Set_Custom_PropConvex. The bool
// form is used because the setter receives one byte, and ToBool makes any non-zero value true: 2
// arrives as true.
DYNAMICS_BOOL_PROPERTY(MeshCollider, Convex, GetConvex(), SetConvex)

const char* const s_MeshColliderNames[] = {DYNAMICS_VALUE_NAMES(MeshCollider, sharedMesh), DYNAMICS_VALUE_NAMES(MeshCollider, convex), nullptr};
// The handler macros paste the capitalised name (SharedMesh) while the name macros paste the
// script's spelling (sharedMesh). Both tables come to 2 + 2 + 1 = 5 entries.
const void* const s_MeshColliderFunctions[] = {DYNAMICS_VALUE_HANDLERS(MeshCollider, SharedMesh), DYNAMICS_VALUE_HANDLERS(MeshCollider, Convex),
                                               nullptr};

// ---- WheelCollider ------------------------------------------------------------------------

// A ground contact as scripts hold it: the engine's record with the collider's script object in
// its last word.
struct ScriptWheelHit
{
    // The field order is a contract with the script struct, because scripts pass a pointer to
    // their own record and the handler writes through it. With three-float vectors the plain data
    // takes 4 * 12 + 3 * 4 = 60 bytes, and a 64-bit build pads that to 64 before the reference.
    Vector3f point, normal, forwardDir, sidewaysDir;
    // These keep the order in which the contact handler below fills them; moving one shifts what
    // scripts read.
    float force, forwardSlip, sidewaysSlip;
    // A reference the garbage collector tracks, unlike the native record's collider pointer, so it
    // must be stored through a write barrier.
    MonoObject* collider;
};

// Each line generates a getter and setter pair. Vectors, springs and friction curves use the
// record form, which passes a pointer and names its handlers INTERNAL_get_/INTERNAL_set_ with the
// script's own spelling; plain floats use the value form with a capitalised name. The getter
// argument is a whole call, with parentheses, while the setter is a bare method name to which the
// macro adds the value.
DYNAMICS_RECORD_PROPERTY(WheelCollider, Vector3f, center, GetCenter(), SetCenter)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, Radius, GetRadius(), SetRadius)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, SuspensionDistance, GetSuspensionDistance(), SetSuspensionDistance)
DYNAMICS_RECORD_PROPERTY(WheelCollider, Ostra::JointSpring, suspensionSpring, GetSuspensionSpring(), SetSuspensionSpring)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, ForceAppPointDistance, GetForceAppPointDistance(), SetForceAppPointDistance)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, Mass, GetMass(), SetMass)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, WheelDampingRate, GetWheelDampingRate(), SetWheelDampingRate)
DYNAMICS_RECORD_PROPERTY(WheelCollider, WheelFrictionCurve, forwardFriction, GetForwardFriction(), SetForwardFriction)
DYNAMICS_RECORD_PROPERTY(WheelCollider, WheelFrictionCurve, sidewaysFriction, GetSidewaysFriction(), SetSidewaysFriction)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, MotorTorque, GetMotorTorque(), SetMotorTorque)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, BrakeTorque, GetBrakeTorque(), SetBrakeTorque)
DYNAMICS_VALUE_PROPERTY(WheelCollider, float, SteerAngle, GetSteerAngle(), SetSteerAngle)
bool WheelCollider_Get_Custom_PropIsGrounded(MonoObject* self)
{
    // Written by hand because the property macros would also generate a setter, and the tables
    // list none for this property.
    return Self<WheelCollider>(self).IsGrounded();
}
void WheelCollider_CUSTOM_ConfigureVehicleSubsteps(MonoObject* self, float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold)
{
    // All three numbers go to the collider exactly as the script gave them; nothing is clamped or
    // checked at this level.
    Self<WheelCollider>(self).ConfigureVehicleSubsteps(speedThreshold, stepsBelowThreshold, stepsAboveThreshold);
}
float WheelCollider_Get_Custom_PropSprungMass(MonoObject* self)
{
    // Another getter without a setter: the name table holds get_sprungMass alone.
    return Self<WheelCollider>(self).GetSprungMass();
}
// A wheel off the ground leaves the caller's record as it was.
bool WheelCollider_CUSTOM_GetGroundHit(MonoObject* self, ScriptWheelHit* hit)
{
    // The query fills a local record first, so the script's record is written only after the
    // collider has reported a contact.
    WheelHit native;
    // Callers must test the returned bool before reading the record, since on false it still holds
    // whatever they put there.
    if (!Self<WheelCollider>(self).GetGroundHit(native))
        return false;
    // Copied field by field because the two records differ in their last member: a native collider
    // pointer on one side, a script object on the other.
    hit->point = native.point;
    hit->normal = native.normal;
    hit->forwardDir = native.forwardDir;
    hit->sidewaysDir = native.sidewaysDir;
    hit->force = native.force;
    hit->forwardSlip = native.forwardSlip;
    hit->sidewaysSlip = native.sidewaysSlip;
    // The caller's record may lie inside a heap object, so the reference goes through the
    // collector's barrier; a plain assignment could leave the collector unaware of it. The script
    // object is made before the store begins.
    mono_gc_wbarrier_generic_store(&hit->collider, WrapperOf(native.collider));
    // Reached once every field has been written, so true means a complete record.
    return true;
}
void WheelCollider_CUSTOM_GetWorldPose(MonoObject* self, Vector3f* position, Quaternionf* rotation)
{
    // Both outputs are passed on as references, so the collider writes directly into the caller's
    // memory. Neither pointer is tested here, so both must be valid.
    Self<WheelCollider>(self).GetWorldPose(*position, *rotation);
}
float WheelCollider_Get_Custom_PropRpm(MonoObject* self)
{
    // Read-only for scripts, like the grounded state and the sprung mass.
    return Self<WheelCollider>(self).GetRpm();
}

// Twelve property pairs, six single calls and the terminator make 12 * 2 + 6 + 1 = 31 entries.
// Each string has to match the script-side declaration letter for letter, including the INTERNAL_
// prefix that the record macro adds.
const char* const s_WheelColliderNames[] = {DYNAMICS_RECORD_NAMES(WheelCollider, center),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, radius),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, suspensionDistance),
                                            DYNAMICS_RECORD_NAMES(WheelCollider, suspensionSpring),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, forceAppPointDistance),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, mass),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, wheelDampingRate),
                                            DYNAMICS_RECORD_NAMES(WheelCollider, forwardFriction),
                                            DYNAMICS_RECORD_NAMES(WheelCollider, sidewaysFriction),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, motorTorque),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, brakeTorque),
                                            DYNAMICS_VALUE_NAMES(WheelCollider, steerAngle),
                                            "OstraEngine.WheelCollider::get_isGrounded",
                                            "OstraEngine.WheelCollider::ConfigureVehicleSubsteps",
                                            "OstraEngine.WheelCollider::get_sprungMass",
                                            "OstraEngine.WheelCollider::GetGroundHit",
                                            "OstraEngine.WheelCollider::GetWorldPose",
                                            "OstraEngine.WheelCollider::get_rpm",
                                            nullptr};
// Follows the name table line by line. Swapping two lines here would still compile, as the
// handlers are untyped addresses and the assertion sees just the length; scripts would then reach
// the wrong handler with mismatched arguments.
const void* const s_WheelColliderFunctions[] = {DYNAMICS_RECORD_HANDLERS(WheelCollider, center),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, Radius),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, SuspensionDistance),
                                                DYNAMICS_RECORD_HANDLERS(WheelCollider, suspensionSpring),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, ForceAppPointDistance),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, Mass),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, WheelDampingRate),
                                                DYNAMICS_RECORD_HANDLERS(WheelCollider, forwardFriction),
                                                DYNAMICS_RECORD_HANDLERS(WheelCollider, sidewaysFriction),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, MotorTorque),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, BrakeTorque),
                                                DYNAMICS_VALUE_HANDLERS(WheelCollider, SteerAngle),
                                                (const void*)&WheelCollider_Get_Custom_PropIsGrounded,
                                                (const void*)&WheelCollider_CUSTOM_ConfigureVehicleSubsteps,
                                                (const void*)&WheelCollider_Get_Custom_PropSprungMass,
                                                (const void*)&WheelCollider_CUSTOM_GetGroundHit,
                                                (const void*)&WheelCollider_CUSTOM_GetWorldPose,
                                                (const void*)&WheelCollider_Get_Custom_PropRpm,
                                                nullptr};

// ---- CharacterController ------------------------------------------------------------------

bool CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove(MonoObject* self, const Vector3f* speed)
{
    // The vector arrives by pointer and is dereferenced for the call; the controller's bool goes
    // back to the script unchanged.
    return Self<CharacterController>(self).SimpleMove(*speed);
}
int CharacterController_CUSTOM_INTERNAL_CALL_Move(MonoObject* self, const Vector3f* motion)
{
    // Unlike SimpleMove this returns an int, which is passed through as the controller gives it.
    return Self<CharacterController>(self).Move(*motion);
}
bool CharacterController_Get_Custom_PropIsGrounded(MonoObject* self)
{
    // Has the same shape as the wheel's handler but needs its own function, since Self is
    // instantiated for the engine class named in the call.
    return Self<CharacterController>(self).IsGrounded();
}
// Fills the caller's vector as the record macro's getter would. It is spelled out because that
// macro would add a setter too, and velocity has none in the tables.
void CharacterController_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    *value = Self<CharacterController>(self).GetVelocity();
}
int CharacterController_Get_Custom_PropCollisionFlags(MonoObject* self)
{
    // Asks the controller for its flags at the time of the call; the handler stores nothing
    // between calls.
    return Self<CharacterController>(self).GetCollisionFlags();
}
// Same scheme as the wheel's list: center takes the record form, the floats the value form, and
// the last two the one-byte bool form.
DYNAMICS_VALUE_PROPERTY(CharacterController, float, Radius, GetRadius(), SetRadius)
DYNAMICS_VALUE_PROPERTY(CharacterController, float, Height, GetHeight(), SetHeight)
DYNAMICS_RECORD_PROPERTY(CharacterController, Vector3f, center, GetCenter(), SetCenter)
DYNAMICS_VALUE_PROPERTY(CharacterController, float, SlopeLimit, GetSlopeLimit(), SetSlopeLimit)
DYNAMICS_VALUE_PROPERTY(CharacterController, float, StepOffset, GetStepOffset(), SetStepOffset)
DYNAMICS_VALUE_PROPERTY(CharacterController, float, SkinWidth, GetSkinWidth(), SetSkinWidth)
DYNAMICS_BOOL_PROPERTY(CharacterController, DetectCollisions, GetDetectCollisions(), SetDetectCollisions)
DYNAMICS_BOOL_PROPERTY(CharacterController, EnableOverlapRecovery, GetEnableOverlapRecovery(), SetEnableOverlapRecovery)

const char* const s_CharacterControllerNames[] = {"OstraEngine.CharacterController::INTERNAL_CALL_SimpleMove",
                                                  "OstraEngine.CharacterController::INTERNAL_CALL_Move",
                                                  "OstraEngine.CharacterController::get_isGrounded",
                                                  "OstraEngine.CharacterController::INTERNAL_get_velocity",
                                                  "OstraEngine.CharacterController::get_collisionFlags",
                                                  DYNAMICS_VALUE_NAMES(CharacterController, radius),
                                                  DYNAMICS_VALUE_NAMES(CharacterController, height),
                                                  DYNAMICS_RECORD_NAMES(CharacterController, center),
                                                  DYNAMICS_VALUE_NAMES(CharacterController, slopeLimit),
                                                  DYNAMICS_VALUE_NAMES(CharacterController, stepOffset),
                                                  DYNAMICS_VALUE_NAMES(CharacterController, skinWidth),
                                                  DYNAMICS_VALUE_NAMES(CharacterController, detectCollisions),
                                                  DYNAMICS_VALUE_NAMES(CharacterController, enableOverlapRecovery),
                                                  nullptr};
// Five single calls, eight property pairs and the terminator give 5 + 16 + 1 = 22 entries,
// matching the names above. The bool properties use the value macros here as well, because both
// forms generate Get_Custom_Prop and Set_Custom_Prop names.
const void* const s_CharacterControllerFunctions[] = {(const void*)&CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove,
                                                      (const void*)&CharacterController_CUSTOM_INTERNAL_CALL_Move,
                                                      (const void*)&CharacterController_Get_Custom_PropIsGrounded,
                                                      (const void*)&CharacterController_CUSTOM_INTERNAL_get_velocity,
                                                      (const void*)&CharacterController_Get_Custom_PropCollisionFlags,
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, Radius),
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, Height),
                                                      DYNAMICS_RECORD_HANDLERS(CharacterController, center),
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, SlopeLimit),
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, StepOffset),
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, SkinWidth),
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, DetectCollisions),
                                                      DYNAMICS_VALUE_HANDLERS(CharacterController, EnableOverlapRecovery),
                                                      nullptr};
} // namespace

// The tables have internal linkage, so this function is how the export reaches them. They are
// static arrays, which keeps the returned pointers valid after the call.
DynamicsBindingSegment MeshColliderBindingSegment()
{
    DYNAMICS_SEGMENT(s_MeshColliderNames, s_MeshColliderFunctions);
}

DynamicsBindingSegment WheelColliderBindingSegment()
{
    // A handler added without its name, or a name without its handler, stops the build here.
    DYNAMICS_SEGMENT(s_WheelColliderNames, s_WheelColliderFunctions);
}

DynamicsBindingSegment CharacterControllerBindingSegment()
{
    // Registration walks the class functions in its own list, so the order of these three
    // functions in the source has no effect.
    DYNAMICS_SEGMENT(s_CharacterControllerNames, s_CharacterControllerFunctions);
}
