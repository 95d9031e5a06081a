// The script calls of the 2D joints and effectors. Each resolves its component first (a null or
// destroyed one raises the empty NullReferenceException) and then reads the stored field or calls the
// component's own setter, which does the clamping and re-making of engine joints.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Physics2D/Bindings/Physics2DBindingSegments.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Joints/JointTypes2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace Physics2DJointEffectorCalls
{
using namespace Physics2DBindingSupport;

// Generates the getter and setter handlers for a property whose value crosses as it is, a float or
// an int. The names are pasted together: Class Joint2D with Prop BreakForce gives
// Joint2D_Get_Custom_PropBreakForce and Joint2D_Set_Custom_PropBreakForce. OSTRA_2DJ_ROWS pastes
// the same two names when it fills the tables, so Prop must be spelled the same in both places or
// the build stops on an undeclared name. The reverse slip is silent: a property generated here but
// left out of its class's CALLS list still compiles and simply never enters a table.
#define OSTRA_2DJ_PROP(Class, Prop, Type, Getter, Setter)                                                           \
    Type Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Getter(); }                      \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, Type value) { Self<Class>(self).Setter(value); }
// The read-only form, which defines no setter handler. A property made with it needs a single
// hand-written X row, as in X("get_limitState", HingeJoint2D_Get_Custom_PropLimitState), because
// OSTRA_2DJ_ROWS would also paste HingeJoint2D_Set_Custom_PropLimitState, a function that does not
// exist, and the build would fail. To make such a property writable, switch it to OSTRA_2DJ_PROP
// and replace its X row with a ROWS entry in the same change, so that the setter is both defined
// and listed.
#define OSTRA_2DJ_GETTER(Class, Prop, Type, Getter)                                                                 \
    Type Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Getter(); }
// Flags cross as MonoBoolean, not as C++ bool, so the handler keeps the width the runtime expects
// and converts at the border. On the way out the value is exactly 1 or 0. On the way in anything
// other than 0 counts as true, so an incoming 2 reaches the component's setter as true. The pasted
// names have the same shape as those of OSTRA_2DJ_PROP, which is why OSTRA_2DJ_ROWS can list flags
// and plain values alike without knowing which is which.
#define OSTRA_2DJ_BOOL_PROP(Class, Prop, Getter, Setter)                                                            \
    MonoBoolean Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Getter() ? 1 : 0; }       \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, MonoBoolean value) { Self<Class>(self).Setter(value != 0); }
// The read-only flag, with the same 1 or 0 conversion and no setter, so it too takes a single X
// row. The last argument is the member function to call and the second is only the text pasted
// into the handler's name. They may therefore be the same word: RequiresCollider, given twice,
// yields Effector2D_Get_Custom_PropRequiresCollider, which calls Effector2D's RequiresCollider().
#define OSTRA_2DJ_BOOL_GETTER(Class, Prop, Getter)                                                                  \
    MonoBoolean Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Getter() ? 1 : 0; }
// Records and vectors are not returned by value but written through a pointer the caller supplies.
// That pointer is not checked, so it must point to room for one whole Type. The component is
// resolved before the assignment takes place, so when Self raises, the caller's storage is left as
// it was. Name keeps the script's lower-case spelling because OSTRA_2DJ_STRUCT_ROWS uses the same
// word twice: anchor becomes both the text "INTERNAL_get_anchor" and the tail of
// AnchoredJoint2D_CUSTOM_INTERNAL_get_anchor.
#define OSTRA_2DJ_STRUCT_GETTER(Class, Name, Type, Getter)                                                          \
    void Class##_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Type* value) { *value = Self<Class>(self).Getter(); }
// Adds the setter to the getter above, and OSTRA_2DJ_STRUCT_ROWS lists the two together. The
// setter always receives the whole record: to change one float of a hinge's motor, the caller has
// to send both floats of JointMotor2D, usually after reading the present ones through the getter.
// The incoming pointer is dereferenced unchecked and must name a complete Type. A value that can
// only be read, such as the target of RelativeJoint2D, uses OSTRA_2DJ_STRUCT_GETTER alone and has
// just an INTERNAL_get_ row.
#define OSTRA_2DJ_STRUCT_PROP(Class, Name, Type, Getter, Setter)                                                    \
    OSTRA_2DJ_STRUCT_GETTER(Class, Name, Type, Getter)                                                               \
    void Class##_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Type* value) { Self<Class>(self).Setter(*value); }
// For results that depend on a time step and so are methods on the script side, not properties.
// The caller's timeStep is handed on untouched, so a zero or negative step arrives at the
// component's method as it is, and any handling of it belongs there. The macro fits only methods
// that return a float. The table row has to spell out the INTERNAL_CALL_ prefix by hand, as in
// "INTERNAL_CALL_GetMotorForce" beside SliderJoint2D_CUSTOM_INTERNAL_CALL_GetMotorForce.
#define OSTRA_2DJ_TIMED(Class, Name, Call)                                                                          \
    float Class##_CUSTOM_INTERNAL_CALL_##Name(MonoObject* self, float timeStep) { return Self<Class>(self).Call(timeStep); }

// The records cross as the engine lays them out, word by word.
static_assert(sizeof(JointMotor2D) == 2 * sizeof(float), "JointMotor2D is two floats");
// This record carries the hinge's limits in both directions. The handlers copy it whole through a
// raw pointer, so with a 4-byte float exactly 8 bytes are read or written. Were the engine's
// struct to gain a third float while the script's kept two, the getter would write 4 bytes past
// the end of the script's value, and this check stops the build first. It compares size alone: two
// floats that trade places still pass, so the field order has to be kept in step by hand.
static_assert(sizeof(JointAngleLimits2D) == 2 * sizeof(float), "JointAngleLimits2D is two floats");
// The slider's limits have the same size as the hinge's but are a separate type, and the two are
// not interchangeable: SliderJoint2D's handlers take JointTranslationLimits2D pointers and
// HingeJoint2D's take JointAngleLimits2D pointers. Once the handlers are in the tables as plain
// addresses, the compiler can no longer tell them apart, so the record a script declares for each
// call has to be matched by hand.
static_assert(sizeof(JointTranslationLimits2D) == 2 * sizeof(float), "JointTranslationLimits2D is two floats");
// Used only by the wheel's suspension, and the one record here with three words, 12 bytes with a
// 4-byte float. The check also catches additions smaller than a float: a single bool added to the
// struct would be padded out to a fourth word, giving 16 bytes, and the build would stop. A
// deliberate change of layout therefore means changing the engine's struct, the script's struct
// and this count together.
static_assert(sizeof(JointSuspension2D) == 3 * sizeof(float), "JointSuspension2D is three floats");

// Joint2D.
MonoObject* Joint2D_Get_Custom_PropConnectedBody(MonoObject* self)
{
    // Written out by hand because the result is an object, not a value: the engine's pointer has
    // to be turned into the script object that stands for it, which the property macros do not do.
    // The pointer is never dereferenced here, so a joint without a connected body can pass its
    // null straight to WrapperOrNull. The function's name still follows the macros' pattern, so
    // OSTRA_2DJ_ROWS lists it like the generated ones.
    Rigidbody2D* body = Self<Joint2D>(self).GetConnectedBody();
    return WrapperOrNull(body);
}
// The two arguments are treated differently. A null or destroyed joint raises, but a null or
// destroyed body is an accepted value that means no connection. So there are three cases for body:
// null gives reference 0, a wrapper whose body is gone also gives 0, and a live body gives its own
// instance ID. With a live body whose ID is 1234, the joint receives a reference to 1234; once
// that body has been destroyed, passing the same wrapper clears the connection instead.
void Joint2D_Set_Custom_PropConnectedBody(MonoObject* self, MonoObject* body)
{
    // The joint is resolved before the body is looked at, so a call on a dead joint raises at once
    // and changes nothing, whatever body was passed. Keeping the reference also means the
    // component is looked up once and the same joint is used for the final call.
    Joint2D& joint = Self<Joint2D>(self);
    // A destroyed body's wrapper still names its old instance; only a live body is connected.
    Rigidbody2D* live = body != nullptr ? PtrOf<Rigidbody2D>(body) : nullptr;
    // The joint is given a reference made from an instance ID, not the raw pointer, and 0 is the
    // ID that stands for no object. The null test has to come before GetInstanceID, since live is
    // null in two of the three cases and must not be dereferenced. SetConnectedBody is called in
    // every case, also with 0, because that is how a script disconnects a body; returning early on
    // null would leave the old connection in place.
    joint.SetConnectedBody(PPtr<Rigidbody2D>(live != nullptr ? live->GetInstanceID() : 0));
}
// These handlers are defined once, on the base class, and the tables of the concrete joints do not
// repeat them: breakForce appears only under "OstraEngine.Joint2D::", so a hinge or a spring
// reaches it through the inherited script property and is resolved here as a Joint2D. The same
// split holds for AnchoredJoint2D, whose anchors are not listed again for the hinge or the slider.
// TargetJoint2D does list an anchor of its own, and that one calls TargetJoint2D's GetAnchor and
// SetAnchor.
OSTRA_2DJ_BOOL_PROP(Joint2D, EnableCollision, GetEnableCollision, SetEnableCollision)
OSTRA_2DJ_PROP(Joint2D, BreakForce, float, GetBreakForce, SetBreakForce)
OSTRA_2DJ_PROP(Joint2D, BreakTorque, float, GetBreakTorque, SetBreakTorque)
void Joint2D_CUSTOM_Joint2D_CUSTOM_INTERNAL_GetReactionForce(MonoObject* self, float timeStep, Vector2f* force)
{
    *force = Self<Joint2D>(self).GetReactionForce(timeStep);
}
// The torque is a single float, so the macro can return it directly, while the force above is a
// Vector2f and goes out through a pointer in a handwritten function. The two also follow different
// naming patterns. The force is registered as "Joint2D_CUSTOM_INTERNAL_GetReactionForce", which is
// why its handler's name holds Joint2D_CUSTOM twice, and the torque as
// "INTERNAL_CALL_GetReactionTorque". The runtime finds internal calls by their exact text, so
// neither spelling can be tidied without changing the script's declaration too.
OSTRA_2DJ_TIMED(Joint2D, GetReactionTorque, GetReactionTorque)

// AnchoredJoint2D.
OSTRA_2DJ_STRUCT_PROP(AnchoredJoint2D, anchor, Vector2f, GetAnchor, SetAnchor)
OSTRA_2DJ_STRUCT_PROP(AnchoredJoint2D, connectedAnchor, Vector2f, GetConnectedAnchor, SetConnectedAnchor)
OSTRA_2DJ_BOOL_PROP(AnchoredJoint2D, AutoConfigureConnectedAnchor, GetAutoConfigureConnectedAnchor,
                    SetAutoConfigureConnectedAnchor)

// SpringJoint2D.
OSTRA_2DJ_BOOL_PROP(SpringJoint2D, AutoConfigureDistance, GetAutoConfigureDistance, SetAutoConfigureDistance)
OSTRA_2DJ_PROP(SpringJoint2D, Distance, float, GetDistance, SetDistance)
OSTRA_2DJ_PROP(SpringJoint2D, DampingRatio, float, GetDampingRatio, SetDampingRatio)
OSTRA_2DJ_PROP(SpringJoint2D, Frequency, float, GetFrequency, SetFrequency)

// DistanceJoint2D.
OSTRA_2DJ_BOOL_PROP(DistanceJoint2D, AutoConfigureDistance, GetAutoConfigureDistance, SetAutoConfigureDistance)
OSTRA_2DJ_PROP(DistanceJoint2D, Distance, float, GetDistance, SetDistance)
OSTRA_2DJ_BOOL_PROP(DistanceJoint2D, MaxDistanceOnly, GetMaxDistanceOnly, SetMaxDistanceOnly)

// FrictionJoint2D.
OSTRA_2DJ_PROP(FrictionJoint2D, MaxForce, float, GetMaxForce, SetMaxForce)
OSTRA_2DJ_PROP(FrictionJoint2D, MaxTorque, float, GetMaxTorque, SetMaxTorque)

// HingeJoint2D.
OSTRA_2DJ_BOOL_PROP(HingeJoint2D, UseMotor, GetUseMotor, SetUseMotor)
OSTRA_2DJ_BOOL_PROP(HingeJoint2D, UseLimits, GetUseLimits, SetUseLimits)
OSTRA_2DJ_STRUCT_PROP(HingeJoint2D, motor, JointMotor2D, GetMotor, SetMotor)
OSTRA_2DJ_STRUCT_PROP(HingeJoint2D, limits, JointAngleLimits2D, GetLimits, SetLimits)
OSTRA_2DJ_GETTER(HingeJoint2D, LimitState, int, GetLimitState)
OSTRA_2DJ_GETTER(HingeJoint2D, ReferenceAngle, float, GetReferenceAngle)
OSTRA_2DJ_GETTER(HingeJoint2D, JointAngle, float, GetJointAngle)
OSTRA_2DJ_GETTER(HingeJoint2D, JointSpeed, float, GetJointSpeed)
OSTRA_2DJ_TIMED(HingeJoint2D, GetMotorTorque, GetMotorTorque)

// RelativeJoint2D.
OSTRA_2DJ_PROP(RelativeJoint2D, MaxForce, float, GetMaxForce, SetMaxForce)
OSTRA_2DJ_PROP(RelativeJoint2D, MaxTorque, float, GetMaxTorque, SetMaxTorque)
OSTRA_2DJ_PROP(RelativeJoint2D, CorrectionScale, float, GetCorrectionScale, SetCorrectionScale)
OSTRA_2DJ_BOOL_PROP(RelativeJoint2D, AutoConfigureOffset, GetAutoConfigureOffset, SetAutoConfigureOffset)
OSTRA_2DJ_STRUCT_PROP(RelativeJoint2D, linearOffset, Vector2f, GetLinearOffset, SetLinearOffset)
OSTRA_2DJ_PROP(RelativeJoint2D, AngularOffset, float, GetAngularOffset, SetAngularOffset)
OSTRA_2DJ_STRUCT_GETTER(RelativeJoint2D, target, Vector2f, GetTarget)

// SliderJoint2D.
OSTRA_2DJ_BOOL_PROP(SliderJoint2D, AutoConfigureAngle, GetAutoConfigureAngle, SetAutoConfigureAngle)
OSTRA_2DJ_PROP(SliderJoint2D, Angle, float, GetAngle, SetAngle)
OSTRA_2DJ_BOOL_PROP(SliderJoint2D, UseMotor, GetUseMotor, SetUseMotor)
OSTRA_2DJ_BOOL_PROP(SliderJoint2D, UseLimits, GetUseLimits, SetUseLimits)
OSTRA_2DJ_STRUCT_PROP(SliderJoint2D, motor, JointMotor2D, GetMotor, SetMotor)
OSTRA_2DJ_STRUCT_PROP(SliderJoint2D, limits, JointTranslationLimits2D, GetLimits, SetLimits)
OSTRA_2DJ_GETTER(SliderJoint2D, LimitState, int, GetLimitState)
OSTRA_2DJ_GETTER(SliderJoint2D, ReferenceAngle, float, GetReferenceAngle)
OSTRA_2DJ_GETTER(SliderJoint2D, JointTranslation, float, GetJointTranslation)
OSTRA_2DJ_GETTER(SliderJoint2D, JointSpeed, float, GetJointSpeed)
OSTRA_2DJ_TIMED(SliderJoint2D, GetMotorForce, GetMotorForce)

// TargetJoint2D.
OSTRA_2DJ_STRUCT_PROP(TargetJoint2D, anchor, Vector2f, GetAnchor, SetAnchor)
OSTRA_2DJ_STRUCT_PROP(TargetJoint2D, target, Vector2f, GetTarget, SetTarget)
OSTRA_2DJ_BOOL_PROP(TargetJoint2D, AutoConfigureTarget, GetAutoConfigureTarget, SetAutoConfigureTarget)
OSTRA_2DJ_PROP(TargetJoint2D, MaxForce, float, GetMaxForce, SetMaxForce)
OSTRA_2DJ_PROP(TargetJoint2D, DampingRatio, float, GetDampingRatio, SetDampingRatio)
OSTRA_2DJ_PROP(TargetJoint2D, Frequency, float, GetFrequency, SetFrequency)

// FixedJoint2D.
OSTRA_2DJ_PROP(FixedJoint2D, DampingRatio, float, GetDampingRatio, SetDampingRatio)
OSTRA_2DJ_PROP(FixedJoint2D, Frequency, float, GetFrequency, SetFrequency)
OSTRA_2DJ_GETTER(FixedJoint2D, ReferenceAngle, float, GetReferenceAngle)

// WheelJoint2D.
OSTRA_2DJ_STRUCT_PROP(WheelJoint2D, suspension, JointSuspension2D, GetSuspension, SetSuspension)
OSTRA_2DJ_BOOL_PROP(WheelJoint2D, UseMotor, GetUseMotor, SetUseMotor)
OSTRA_2DJ_STRUCT_PROP(WheelJoint2D, motor, JointMotor2D, GetMotor, SetMotor)
OSTRA_2DJ_GETTER(WheelJoint2D, JointTranslation, float, GetJointTranslation)
OSTRA_2DJ_GETTER(WheelJoint2D, JointSpeed, float, GetJointSpeed)
OSTRA_2DJ_TIMED(WheelJoint2D, GetMotorTorque, GetMotorTorque)

// Effector2D: the three flags are each effector class's own answer.
OSTRA_2DJ_BOOL_PROP(Effector2D, UseColliderMask, GetUseColliderMask, SetUseColliderMask)
OSTRA_2DJ_PROP(Effector2D, ColliderMask, int, GetColliderMask, SetColliderMask)
OSTRA_2DJ_BOOL_GETTER(Effector2D, RequiresCollider, RequiresCollider)
OSTRA_2DJ_BOOL_GETTER(Effector2D, DesignedForTrigger, DesignedForTrigger)
OSTRA_2DJ_BOOL_GETTER(Effector2D, DesignedForNonTrigger, DesignedForNonTrigger)

// AreaEffector2D.
OSTRA_2DJ_PROP(AreaEffector2D, ForceAngle, float, GetForceAngle, SetForceAngle)
OSTRA_2DJ_BOOL_PROP(AreaEffector2D, UseGlobalAngle, GetUseGlobalAngle, SetUseGlobalAngle)
OSTRA_2DJ_PROP(AreaEffector2D, ForceMagnitude, float, GetForceMagnitude, SetForceMagnitude)
OSTRA_2DJ_PROP(AreaEffector2D, ForceVariation, float, GetForceVariation, SetForceVariation)
OSTRA_2DJ_PROP(AreaEffector2D, Drag, float, GetDrag, SetDrag)
OSTRA_2DJ_PROP(AreaEffector2D, AngularDrag, float, GetAngularDrag, SetAngularDrag)
OSTRA_2DJ_PROP(AreaEffector2D, ForceTarget, int, GetForceTarget, SetForceTarget)

// BuoyancyEffector2D.
OSTRA_2DJ_PROP(BuoyancyEffector2D, SurfaceLevel, float, GetSurfaceLevel, SetSurfaceLevel)
OSTRA_2DJ_PROP(BuoyancyEffector2D, Density, float, GetDensity, SetDensity)
OSTRA_2DJ_PROP(BuoyancyEffector2D, LinearDrag, float, GetLinearDrag, SetLinearDrag)
OSTRA_2DJ_PROP(BuoyancyEffector2D, AngularDrag, float, GetAngularDrag, SetAngularDrag)
OSTRA_2DJ_PROP(BuoyancyEffector2D, FlowAngle, float, GetFlowAngle, SetFlowAngle)
OSTRA_2DJ_PROP(BuoyancyEffector2D, FlowMagnitude, float, GetFlowMagnitude, SetFlowMagnitude)
OSTRA_2DJ_PROP(BuoyancyEffector2D, FlowVariation, float, GetFlowVariation, SetFlowVariation)

// PointEffector2D.
OSTRA_2DJ_PROP(PointEffector2D, ForceMagnitude, float, GetForceMagnitude, SetForceMagnitude)
OSTRA_2DJ_PROP(PointEffector2D, ForceVariation, float, GetForceVariation, SetForceVariation)
OSTRA_2DJ_PROP(PointEffector2D, DistanceScale, float, GetDistanceScale, SetDistanceScale)
OSTRA_2DJ_PROP(PointEffector2D, Drag, float, GetDrag, SetDrag)
OSTRA_2DJ_PROP(PointEffector2D, AngularDrag, float, GetAngularDrag, SetAngularDrag)
OSTRA_2DJ_PROP(PointEffector2D, ForceSource, int, GetForceSource, SetForceSource)
OSTRA_2DJ_PROP(PointEffector2D, ForceTarget, int, GetForceTarget, SetForceTarget)
OSTRA_2DJ_PROP(PointEffector2D, ForceMode, int, GetForceMode, SetForceMode)

// PlatformEffector2D.
OSTRA_2DJ_BOOL_PROP(PlatformEffector2D, UseOneWay, GetUseOneWay, SetUseOneWay)
OSTRA_2DJ_BOOL_PROP(PlatformEffector2D, UseOneWayGrouping, GetUseOneWayGrouping, SetUseOneWayGrouping)
OSTRA_2DJ_BOOL_PROP(PlatformEffector2D, UseSideFriction, GetUseSideFriction, SetUseSideFriction)
OSTRA_2DJ_BOOL_PROP(PlatformEffector2D, UseSideBounce, GetUseSideBounce, SetUseSideBounce)
OSTRA_2DJ_PROP(PlatformEffector2D, SurfaceArc, float, GetSurfaceArc, SetSurfaceArc)
OSTRA_2DJ_PROP(PlatformEffector2D, SideArc, float, GetSideArc, SetSideArc)

// SurfaceEffector2D.
OSTRA_2DJ_PROP(SurfaceEffector2D, Speed, float, GetSpeed, SetSpeed)
OSTRA_2DJ_PROP(SurfaceEffector2D, SpeedVariation, float, GetSpeedVariation, SetSpeedVariation)
OSTRA_2DJ_PROP(SurfaceEffector2D, ForceScale, float, GetForceScale, SetForceScale)
OSTRA_2DJ_BOOL_PROP(SurfaceEffector2D, UseContactForce, GetUseContactForce, SetUseContactForce)
OSTRA_2DJ_BOOL_PROP(SurfaceEffector2D, UseFriction, GetUseFriction, SetUseFriction)
OSTRA_2DJ_BOOL_PROP(SurfaceEffector2D, UseBounce, GetUseBounce, SetUseBounce)

// A property's getter and setter rows.
#define OSTRA_2DJ_ROWS(X, Class, name, Prop)                                                                        \
    X("get_" name, Class##_Get_Custom_Prop##Prop)                                                                    \
    X("set_" name, Class##_Set_Custom_Prop##Prop)
#define OSTRA_2DJ_STRUCT_ROWS(X, Class, name)                                                                       \
    X("INTERNAL_get_" #name, Class##_CUSTOM_INTERNAL_get_##name)                                                     \
    X("INTERNAL_set_" #name, Class##_CUSTOM_INTERNAL_set_##name)

#define OSTRA_2DJ_JOINT_CALLS(X)                                                                                    \
    OSTRA_2DJ_ROWS(X, Joint2D, "connectedBody", ConnectedBody)                                                       \
    OSTRA_2DJ_ROWS(X, Joint2D, "enableCollision", EnableCollision)                                                   \
    OSTRA_2DJ_ROWS(X, Joint2D, "breakForce", BreakForce)                                                             \
    OSTRA_2DJ_ROWS(X, Joint2D, "breakTorque", BreakTorque)                                                           \
    X("Joint2D_CUSTOM_INTERNAL_GetReactionForce", Joint2D_CUSTOM_Joint2D_CUSTOM_INTERNAL_GetReactionForce)           \
    X("INTERNAL_CALL_GetReactionTorque", Joint2D_CUSTOM_INTERNAL_CALL_GetReactionTorque)

#define OSTRA_2DJ_ANCHORED_CALLS(X)                                                                                 \
    OSTRA_2DJ_STRUCT_ROWS(X, AnchoredJoint2D, anchor)                                                                \
    OSTRA_2DJ_STRUCT_ROWS(X, AnchoredJoint2D, connectedAnchor)                                                       \
    OSTRA_2DJ_ROWS(X, AnchoredJoint2D, "autoConfigureConnectedAnchor", AutoConfigureConnectedAnchor)

#define OSTRA_2DJ_SPRING_CALLS(X)                                                                                   \
    OSTRA_2DJ_ROWS(X, SpringJoint2D, "autoConfigureDistance", AutoConfigureDistance)                                 \
    OSTRA_2DJ_ROWS(X, SpringJoint2D, "distance", Distance)                                                           \
    OSTRA_2DJ_ROWS(X, SpringJoint2D, "dampingRatio", DampingRatio)                                                   \
    OSTRA_2DJ_ROWS(X, SpringJoint2D, "frequency", Frequency)

#define OSTRA_2DJ_DISTANCE_CALLS(X)                                                                                 \
    OSTRA_2DJ_ROWS(X, DistanceJoint2D, "autoConfigureDistance", AutoConfigureDistance)                               \
    OSTRA_2DJ_ROWS(X, DistanceJoint2D, "distance", Distance)                                                         \
    OSTRA_2DJ_ROWS(X, DistanceJoint2D, "maxDistanceOnly", MaxDistanceOnly)

#define OSTRA_2DJ_FRICTION_CALLS(X)                                                                                 \
    OSTRA_2DJ_ROWS(X, FrictionJoint2D, "maxForce", MaxForce)                                                         \
    OSTRA_2DJ_ROWS(X, FrictionJoint2D, "maxTorque", MaxTorque)

#define OSTRA_2DJ_HINGE_CALLS(X)                                                                                    \
    OSTRA_2DJ_ROWS(X, HingeJoint2D, "useMotor", UseMotor)                                                            \
    OSTRA_2DJ_ROWS(X, HingeJoint2D, "useLimits", UseLimits)                                                          \
    OSTRA_2DJ_STRUCT_ROWS(X, HingeJoint2D, motor)                                                                    \
    OSTRA_2DJ_STRUCT_ROWS(X, HingeJoint2D, limits)                                                                   \
    X("get_limitState", HingeJoint2D_Get_Custom_PropLimitState)                                                      \
    X("get_referenceAngle", HingeJoint2D_Get_Custom_PropReferenceAngle)                                              \
    X("get_jointAngle", HingeJoint2D_Get_Custom_PropJointAngle)                                                      \
    X("get_jointSpeed", HingeJoint2D_Get_Custom_PropJointSpeed)                                                      \
    X("INTERNAL_CALL_GetMotorTorque", HingeJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque)

#define OSTRA_2DJ_RELATIVE_CALLS(X)                                                                                 \
    OSTRA_2DJ_ROWS(X, RelativeJoint2D, "maxForce", MaxForce)                                                         \
    OSTRA_2DJ_ROWS(X, RelativeJoint2D, "maxTorque", MaxTorque)                                                       \
    OSTRA_2DJ_ROWS(X, RelativeJoint2D, "correctionScale", CorrectionScale)                                           \
    OSTRA_2DJ_ROWS(X, RelativeJoint2D, "autoConfigureOffset", AutoConfigureOffset)                                   \
    OSTRA_2DJ_STRUCT_ROWS(X, RelativeJoint2D, linearOffset)                                                          \
    OSTRA_2DJ_ROWS(X, RelativeJoint2D, "angularOffset", AngularOffset)                                               \
    X("INTERNAL_get_target", RelativeJoint2D_CUSTOM_INTERNAL_get_target)

#define OSTRA_2DJ_SLIDER_CALLS(X)                                                                                   \
    OSTRA_2DJ_ROWS(X, SliderJoint2D, "autoConfigureAngle", AutoConfigureAngle)                                       \
    OSTRA_2DJ_ROWS(X, SliderJoint2D, "angle", Angle)                                                                 \
    OSTRA_2DJ_ROWS(X, SliderJoint2D, "useMotor", UseMotor)                                                           \
    OSTRA_2DJ_ROWS(X, SliderJoint2D, "useLimits", UseLimits)                                                         \
    OSTRA_2DJ_STRUCT_ROWS(X, SliderJoint2D, motor)                                                                   \
    OSTRA_2DJ_STRUCT_ROWS(X, SliderJoint2D, limits)                                                                  \
    X("get_limitState", SliderJoint2D_Get_Custom_PropLimitState)                                                     \
    X("get_referenceAngle", SliderJoint2D_Get_Custom_PropReferenceAngle)                                             \
    X("get_jointTranslation", SliderJoint2D_Get_Custom_PropJointTranslation)                                         \
    X("get_jointSpeed", SliderJoint2D_Get_Custom_PropJointSpeed)                                                     \
    X("INTERNAL_CALL_GetMotorForce", SliderJoint2D_CUSTOM_INTERNAL_CALL_GetMotorForce)

#define OSTRA_2DJ_TARGET_CALLS(X)                                                                                   \
    OSTRA_2DJ_STRUCT_ROWS(X, TargetJoint2D, anchor)                                                                  \
    OSTRA_2DJ_STRUCT_ROWS(X, TargetJoint2D, target)                                                                  \
    OSTRA_2DJ_ROWS(X, TargetJoint2D, "autoConfigureTarget", AutoConfigureTarget)                                     \
    OSTRA_2DJ_ROWS(X, TargetJoint2D, "maxForce", MaxForce)                                                           \
    OSTRA_2DJ_ROWS(X, TargetJoint2D, "dampingRatio", DampingRatio)                                                   \
    OSTRA_2DJ_ROWS(X, TargetJoint2D, "frequency", Frequency)

#define OSTRA_2DJ_FIXED_CALLS(X)                                                                                    \
    OSTRA_2DJ_ROWS(X, FixedJoint2D, "dampingRatio", DampingRatio)                                                    \
    OSTRA_2DJ_ROWS(X, FixedJoint2D, "frequency", Frequency)                                                          \
    X("get_referenceAngle", FixedJoint2D_Get_Custom_PropReferenceAngle)

#define OSTRA_2DJ_WHEEL_CALLS(X)                                                                                    \
    OSTRA_2DJ_STRUCT_ROWS(X, WheelJoint2D, suspension)                                                               \
    OSTRA_2DJ_ROWS(X, WheelJoint2D, "useMotor", UseMotor)                                                            \
    OSTRA_2DJ_STRUCT_ROWS(X, WheelJoint2D, motor)                                                                    \
    X("get_jointTranslation", WheelJoint2D_Get_Custom_PropJointTranslation)                                          \
    X("get_jointSpeed", WheelJoint2D_Get_Custom_PropJointSpeed)                                                      \
    X("INTERNAL_CALL_GetMotorTorque", WheelJoint2D_CUSTOM_INTERNAL_CALL_GetMotorTorque)

#define OSTRA_2DJ_EFFECTOR_CALLS(X)                                                                                 \
    OSTRA_2DJ_ROWS(X, Effector2D, "useColliderMask", UseColliderMask)                                                \
    OSTRA_2DJ_ROWS(X, Effector2D, "colliderMask", ColliderMask)                                                      \
    X("get_requiresCollider", Effector2D_Get_Custom_PropRequiresCollider)                                            \
    X("get_designedForTrigger", Effector2D_Get_Custom_PropDesignedForTrigger)                                        \
    X("get_designedForNonTrigger", Effector2D_Get_Custom_PropDesignedForNonTrigger)

#define OSTRA_2DJ_AREA_CALLS(X)                                                                                     \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "forceAngle", ForceAngle)                                                      \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "useGlobalAngle", UseGlobalAngle)                                              \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "forceMagnitude", ForceMagnitude)                                              \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "forceVariation", ForceVariation)                                              \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "drag", Drag)                                                                  \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "angularDrag", AngularDrag)                                                    \
    OSTRA_2DJ_ROWS(X, AreaEffector2D, "forceTarget", ForceTarget)

#define OSTRA_2DJ_BUOYANCY_CALLS(X)                                                                                 \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "surfaceLevel", SurfaceLevel)                                              \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "density", Density)                                                        \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "linearDrag", LinearDrag)                                                  \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "angularDrag", AngularDrag)                                                \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "flowAngle", FlowAngle)                                                    \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "flowMagnitude", FlowMagnitude)                                            \
    OSTRA_2DJ_ROWS(X, BuoyancyEffector2D, "flowVariation", FlowVariation)

#define OSTRA_2DJ_POINT_CALLS(X)                                                                                    \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "forceMagnitude", ForceMagnitude)                                             \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "forceVariation", ForceVariation)                                             \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "distanceScale", DistanceScale)                                               \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "drag", Drag)                                                                 \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "angularDrag", AngularDrag)                                                   \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "forceSource", ForceSource)                                                   \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "forceTarget", ForceTarget)                                                   \
    OSTRA_2DJ_ROWS(X, PointEffector2D, "forceMode", ForceMode)

#define OSTRA_2DJ_PLATFORM_CALLS(X)                                                                                 \
    OSTRA_2DJ_ROWS(X, PlatformEffector2D, "useOneWay", UseOneWay)                                                    \
    OSTRA_2DJ_ROWS(X, PlatformEffector2D, "useOneWayGrouping", UseOneWayGrouping)                                    \
    OSTRA_2DJ_ROWS(X, PlatformEffector2D, "useSideFriction", UseSideFriction)                                        \
    OSTRA_2DJ_ROWS(X, PlatformEffector2D, "useSideBounce", UseSideBounce)                                            \
    OSTRA_2DJ_ROWS(X, PlatformEffector2D, "surfaceArc", SurfaceArc)                                                  \
    OSTRA_2DJ_ROWS(X, PlatformEffector2D, "sideArc", SideArc)

#define OSTRA_2DJ_SURFACE_CALLS(X)                                                                                  \
    OSTRA_2DJ_ROWS(X, SurfaceEffector2D, "speed", Speed)                                                             \
    OSTRA_2DJ_ROWS(X, SurfaceEffector2D, "speedVariation", SpeedVariation)                                           \
    OSTRA_2DJ_ROWS(X, SurfaceEffector2D, "forceScale", ForceScale)                                                   \
    OSTRA_2DJ_ROWS(X, SurfaceEffector2D, "useContactForce", UseContactForce)                                         \
    OSTRA_2DJ_ROWS(X, SurfaceEffector2D, "useFriction", UseFriction)                                                 \
    OSTRA_2DJ_ROWS(X, SurfaceEffector2D, "useBounce", UseBounce)

#define OSTRA_2DJ_HANDLER(member, handler) (const void*)&handler,
#define OSTRA_2DJ_SEGMENT(Class, Calls)                                                                             \
    namespace Class##Table                                                                                           \
    {                                                                                                                \
    const char* const names[] = {Calls(OSTRA_2DJ_NAME_##Class) nullptr};                                            \
    const void* const functions[] = {Calls(OSTRA_2DJ_HANDLER) nullptr};                                             \
    static_assert(sizeof(names) == sizeof(functions), "one handler per name");                                       \
    }

#define OSTRA_2DJ_NAME_Joint2D(member, handler) "OstraEngine.Joint2D::" member,
#define OSTRA_2DJ_NAME_AnchoredJoint2D(member, handler) "OstraEngine.AnchoredJoint2D::" member,
#define OSTRA_2DJ_NAME_SpringJoint2D(member, handler) "OstraEngine.SpringJoint2D::" member,
#define OSTRA_2DJ_NAME_DistanceJoint2D(member, handler) "OstraEngine.DistanceJoint2D::" member,
#define OSTRA_2DJ_NAME_FrictionJoint2D(member, handler) "OstraEngine.FrictionJoint2D::" member,
#define OSTRA_2DJ_NAME_HingeJoint2D(member, handler) "OstraEngine.HingeJoint2D::" member,
#define OSTRA_2DJ_NAME_RelativeJoint2D(member, handler) "OstraEngine.RelativeJoint2D::" member,
#define OSTRA_2DJ_NAME_SliderJoint2D(member, handler) "OstraEngine.SliderJoint2D::" member,
#define OSTRA_2DJ_NAME_TargetJoint2D(member, handler) "OstraEngine.TargetJoint2D::" member,
#define OSTRA_2DJ_NAME_FixedJoint2D(member, handler) "OstraEngine.FixedJoint2D::" member,
#define OSTRA_2DJ_NAME_WheelJoint2D(member, handler) "OstraEngine.WheelJoint2D::" member,
#define OSTRA_2DJ_NAME_Effector2D(member, handler) "OstraEngine.Effector2D::" member,
#define OSTRA_2DJ_NAME_AreaEffector2D(member, handler) "OstraEngine.AreaEffector2D::" member,
#define OSTRA_2DJ_NAME_BuoyancyEffector2D(member, handler) "OstraEngine.BuoyancyEffector2D::" member,
#define OSTRA_2DJ_NAME_PointEffector2D(member, handler) "OstraEngine.PointEffector2D::" member,
#define OSTRA_2DJ_NAME_PlatformEffector2D(member, handler) "OstraEngine.PlatformEffector2D::" member,
#define OSTRA_2DJ_NAME_SurfaceEffector2D(member, handler) "OstraEngine.SurfaceEffector2D::" member,

OSTRA_2DJ_SEGMENT(Joint2D, OSTRA_2DJ_JOINT_CALLS)
OSTRA_2DJ_SEGMENT(AnchoredJoint2D, OSTRA_2DJ_ANCHORED_CALLS)
OSTRA_2DJ_SEGMENT(SpringJoint2D, OSTRA_2DJ_SPRING_CALLS)
OSTRA_2DJ_SEGMENT(DistanceJoint2D, OSTRA_2DJ_DISTANCE_CALLS)
OSTRA_2DJ_SEGMENT(FrictionJoint2D, OSTRA_2DJ_FRICTION_CALLS)
OSTRA_2DJ_SEGMENT(HingeJoint2D, OSTRA_2DJ_HINGE_CALLS)
OSTRA_2DJ_SEGMENT(RelativeJoint2D, OSTRA_2DJ_RELATIVE_CALLS)
OSTRA_2DJ_SEGMENT(SliderJoint2D, OSTRA_2DJ_SLIDER_CALLS)
OSTRA_2DJ_SEGMENT(TargetJoint2D, OSTRA_2DJ_TARGET_CALLS)
OSTRA_2DJ_SEGMENT(FixedJoint2D, OSTRA_2DJ_FIXED_CALLS)
OSTRA_2DJ_SEGMENT(WheelJoint2D, OSTRA_2DJ_WHEEL_CALLS)
OSTRA_2DJ_SEGMENT(Effector2D, OSTRA_2DJ_EFFECTOR_CALLS)
OSTRA_2DJ_SEGMENT(AreaEffector2D, OSTRA_2DJ_AREA_CALLS)
OSTRA_2DJ_SEGMENT(BuoyancyEffector2D, OSTRA_2DJ_BUOYANCY_CALLS)
OSTRA_2DJ_SEGMENT(PointEffector2D, OSTRA_2DJ_POINT_CALLS)
OSTRA_2DJ_SEGMENT(PlatformEffector2D, OSTRA_2DJ_PLATFORM_CALLS)
OSTRA_2DJ_SEGMENT(SurfaceEffector2D, OSTRA_2DJ_SURFACE_CALLS)
} // namespace Physics2DJointEffectorCalls

// Defines the function that hands out one class's pair of tables. It sits outside the namespace,
// so the tables are named by their full path. The segment is returned by value but only points at
// the arrays; these have static storage, so the pointers stay valid for the whole run. No count is
// passed: both arrays end in nullptr, and entry i of names belongs to entry i of functions. Both
// are expanded from the same CALLS list, so their order cannot drift apart.
#define OSTRA_2DJ_SEGMENT_GETTER(Class)                                                                             \
    Physics2DBindingSegment Get##Class##Bindings()                                                                   \
    {                                                                                                                \
        return {Physics2DJointEffectorCalls::Class##Table::names, Physics2DJointEffectorCalls::Class##Table::functions}; \
    }
// Joint2D shows how a table comes out. Its list has four properties with two rows each and two
// single rows, so ten calls and eleven entries with the closing null. Entry 0 joins three literals
// into "OstraEngine.Joint2D::get_connectedBody" and pairs it with
// Joint2D_Get_Custom_PropConnectedBody. A new class needs a CALLS list, an OSTRA_2DJ_NAME_ macro,
// an OSTRA_2DJ_SEGMENT line and a line here, in that order for the last two, since this one refers
// to the table namespace. Handlers are stored as const void*, so a wrong parameter list goes
// unnoticed by the compiler.
OSTRA_2DJ_SEGMENT_GETTER(Joint2D)
OSTRA_2DJ_SEGMENT_GETTER(AnchoredJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(SpringJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(DistanceJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(FrictionJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(HingeJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(RelativeJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(SliderJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(TargetJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(FixedJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(WheelJoint2D)
OSTRA_2DJ_SEGMENT_GETTER(Effector2D)
OSTRA_2DJ_SEGMENT_GETTER(AreaEffector2D)
OSTRA_2DJ_SEGMENT_GETTER(BuoyancyEffector2D)
OSTRA_2DJ_SEGMENT_GETTER(PointEffector2D)
OSTRA_2DJ_SEGMENT_GETTER(PlatformEffector2D)
OSTRA_2DJ_SEGMENT_GETTER(SurfaceEffector2D)
#undef OSTRA_2DJ_SEGMENT_GETTER
#undef OSTRA_2DJ_SEGMENT
#undef OSTRA_2DJ_HANDLER
#undef OSTRA_2DJ_ROWS
#undef OSTRA_2DJ_STRUCT_ROWS
#undef OSTRA_2DJ_PROP
#undef OSTRA_2DJ_GETTER
#undef OSTRA_2DJ_BOOL_PROP
#undef OSTRA_2DJ_BOOL_GETTER
#undef OSTRA_2DJ_STRUCT_GETTER
#undef OSTRA_2DJ_STRUCT_PROP
#undef OSTRA_2DJ_TIMED
#undef OSTRA_2DJ_NAME_Joint2D
#undef OSTRA_2DJ_JOINT_CALLS
#undef OSTRA_2DJ_NAME_AnchoredJoint2D
#undef OSTRA_2DJ_ANCHORED_CALLS
#undef OSTRA_2DJ_NAME_SpringJoint2D
#undef OSTRA_2DJ_SPRING_CALLS
#undef OSTRA_2DJ_NAME_DistanceJoint2D
#undef OSTRA_2DJ_DISTANCE_CALLS
#undef OSTRA_2DJ_NAME_FrictionJoint2D
#undef OSTRA_2DJ_FRICTION_CALLS
#undef OSTRA_2DJ_NAME_HingeJoint2D
#undef OSTRA_2DJ_HINGE_CALLS
#undef OSTRA_2DJ_NAME_RelativeJoint2D
#undef OSTRA_2DJ_RELATIVE_CALLS
#undef OSTRA_2DJ_NAME_SliderJoint2D
#undef OSTRA_2DJ_SLIDER_CALLS
#undef OSTRA_2DJ_NAME_TargetJoint2D
#undef OSTRA_2DJ_TARGET_CALLS
#undef OSTRA_2DJ_NAME_FixedJoint2D
#undef OSTRA_2DJ_FIXED_CALLS
#undef OSTRA_2DJ_NAME_WheelJoint2D
#undef OSTRA_2DJ_WHEEL_CALLS
#undef OSTRA_2DJ_NAME_Effector2D
#undef OSTRA_2DJ_EFFECTOR_CALLS
#undef OSTRA_2DJ_NAME_AreaEffector2D
#undef OSTRA_2DJ_AREA_CALLS
#undef OSTRA_2DJ_NAME_BuoyancyEffector2D
#undef OSTRA_2DJ_BUOYANCY_CALLS
#undef OSTRA_2DJ_NAME_PointEffector2D
#undef OSTRA_2DJ_POINT_CALLS
#undef OSTRA_2DJ_NAME_PlatformEffector2D
#undef OSTRA_2DJ_PLATFORM_CALLS
#undef OSTRA_2DJ_NAME_SurfaceEffector2D
#undef OSTRA_2DJ_SURFACE_CALLS
