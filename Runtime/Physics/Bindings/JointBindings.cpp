// The script calls of the 3D joints. Getters read what the joint stores (the setters' clamped
// values), setters go through the joint's own operations, which keep the kit joint in step.
#include "Runtime/Physics/Bindings/DynamicsBindingHelpers.h"
#include "Runtime/Physics/Bindings/DynamicsBindings.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace DynamicsBindings;
using Ostra::CharacterJoint;
using Ostra::ConfigurableJoint;
using Ostra::HingeJoint;
using Ostra::Joint;
using Ostra::SpringJoint;

namespace
{
// ---- Joint --------------------------------------------------------------------------------

MonoObject* Joint_Get_Custom_PropConnectedBody(MonoObject* self)
{
    // The joint yields an engine pointer, which a script can't hold, so it is exchanged for the
    // body's script object before returning. This conversion is why connectedBody has a
    // handwritten pair instead of one of the property macros, whose values pass through unchanged
    // in kind.
    Rigidbody* body = Self<Joint>(self).GetConnectedBody();
    return WrapperOf(body);
}
// The names of this pair follow the same Get_Custom_Prop and Set_Custom_Prop pattern that
// MOTION_PROPERTY spells out below, because DYNAMICS_VALUE_HANDLERS(Joint, ConnectedBody) has to
// find them by name in the function table. Renaming either one means changing that table entry
// too.
void Joint_Set_Custom_PropConnectedBody(MonoObject* self, MonoObject* value)
{
    // The script object is reduced to its instance ID and wrapped in a PPtr, so the joint receives
    // an engine reference by ID and not a managed pointer. A null value isn't tested here; it goes
    // through the same ID lookup as a real body.
    Self<Joint>(self).SetConnectedBody(PPtr<Rigidbody>(Scripting::GetInstanceIDFor(value)));
}
// The virtual setters: a joint class could refine them, so they are called through the joint.
DYNAMICS_RECORD_PROPERTY(Joint, Vector3f, axis, GetAxis(), SetAxis)
DYNAMICS_RECORD_PROPERTY(Joint, Vector3f, anchor, GetAnchor(), SetAnchor)
DYNAMICS_RECORD_PROPERTY(Joint, Vector3f, connectedAnchor, GetConnectedAnchor(), SetConnectedAnchor)
DYNAMICS_BOOL_PROPERTY(Joint, AutoConfigureConnectedAnchor, GetAutoConfigureConnectedAnchor(), SetAutoConfigureConnectedAnchor)
DYNAMICS_VALUE_PROPERTY(Joint, float, BreakForce, GetBreakForce(), SetBreakForce)
DYNAMICS_VALUE_PROPERTY(Joint, float, BreakTorque, GetBreakTorque(), SetBreakTorque)
DYNAMICS_BOOL_PROPERTY(Joint, EnableCollision, GetEnableCollision(), SetEnableCollision)
DYNAMICS_BOOL_PROPERTY(Joint, EnablePreprocessing, GetEnablePreprocessing(), SetEnablePreprocessing)

const char* const s_JointNames[] = {DYNAMICS_VALUE_NAMES(Joint, connectedBody),
                                    DYNAMICS_RECORD_NAMES(Joint, axis),
                                    DYNAMICS_RECORD_NAMES(Joint, anchor),
                                    DYNAMICS_RECORD_NAMES(Joint, connectedAnchor),
                                    DYNAMICS_VALUE_NAMES(Joint, autoConfigureConnectedAnchor),
                                    DYNAMICS_VALUE_NAMES(Joint, breakForce),
                                    DYNAMICS_VALUE_NAMES(Joint, breakTorque),
                                    DYNAMICS_VALUE_NAMES(Joint, enableCollision),
                                    DYNAMICS_VALUE_NAMES(Joint, enablePreprocessing),
                                    nullptr};
// Runs parallel to s_JointNames: the two arrays are linked by position alone, so each row here
// must describe the same property, and use the same kind of macro, as the row at that place in the
// names. The fifth row, for example, is autoConfigureConnectedAnchor in both. Value rows spell the
// name with a small first letter in the names table and a capital one here, since the handlers
// carry the capital; record rows use one spelling in both. The closing nullptr must stay last in
// each array.
const void* const s_JointFunctions[] = {DYNAMICS_VALUE_HANDLERS(Joint, ConnectedBody),
                                        DYNAMICS_RECORD_HANDLERS(Joint, axis),
                                        DYNAMICS_RECORD_HANDLERS(Joint, anchor),
                                        DYNAMICS_RECORD_HANDLERS(Joint, connectedAnchor),
                                        DYNAMICS_VALUE_HANDLERS(Joint, AutoConfigureConnectedAnchor),
                                        DYNAMICS_VALUE_HANDLERS(Joint, BreakForce),
                                        DYNAMICS_VALUE_HANDLERS(Joint, BreakTorque),
                                        DYNAMICS_VALUE_HANDLERS(Joint, EnableCollision),
                                        DYNAMICS_VALUE_HANDLERS(Joint, EnablePreprocessing),
                                        nullptr};

// ---- HingeJoint ---------------------------------------------------------------------------

DYNAMICS_RECORD_PROPERTY(HingeJoint, Ostra::JointMotor, motor, GetMotor(), SetMotor)
DYNAMICS_RECORD_PROPERTY(HingeJoint, Ostra::JointLimits, limits, GetLimits(), SetLimits)
DYNAMICS_RECORD_PROPERTY(HingeJoint, Ostra::JointSpring, spring, GetSpring(), SetSpring)
DYNAMICS_BOOL_PROPERTY(HingeJoint, UseMotor, GetUseMotor(), SetUseMotor)
DYNAMICS_BOOL_PROPERTY(HingeJoint, UseLimits, GetUseLimits(), SetUseLimits)
DYNAMICS_BOOL_PROPERTY(HingeJoint, UseSpring, GetUseSpring(), SetUseSpring)
float HingeJoint_Get_Custom_PropVelocity(MonoObject* self)
{
    // Velocity is read from the joint on each call and nothing is cached here. There is no setter,
    // so the property is read-only to scripts, which is also why it doesn't use
    // DYNAMICS_VALUE_PROPERTY, a macro that takes a setter as well.
    return Self<HingeJoint>(self).GetVelocity();
}
// Read-only like the velocity, and therefore written out by hand and listed by hand in both hinge
// tables.
float HingeJoint_Get_Custom_PropAngle(MonoObject* self)
{
    return Self<HingeJoint>(self).GetAngle();
}

// The last two names are full literals because the NAMES macros serve properties that have a
// setter too. They use Mono's form for an internal call, namespace, class and method without a
// signature, as in OstraEngine.HingeJoint::get_velocity, and must match the script side letter for
// letter.
const char* const s_HingeJointNames[] = {DYNAMICS_RECORD_NAMES(HingeJoint, motor),
                                         DYNAMICS_RECORD_NAMES(HingeJoint, limits),
                                         DYNAMICS_RECORD_NAMES(HingeJoint, spring),
                                         DYNAMICS_VALUE_NAMES(HingeJoint, useMotor),
                                         DYNAMICS_VALUE_NAMES(HingeJoint, useLimits),
                                         DYNAMICS_VALUE_NAMES(HingeJoint, useSpring),
                                         "OstraEngine.HingeJoint::get_velocity",
                                         "OstraEngine.HingeJoint::get_angle",
                                         nullptr};
// Motor, limits and spring travel as whole records through a pointer, while the three use flags
// travel as values, so the rows change from RECORD to VALUE in the middle. The two getters at the
// end need an explicit cast, because C++ doesn't convert a function pointer to const void* by
// itself. That conversion also drops the signature: the compiler can't tell whether a handler fits
// its name, so a swapped pair would still build.
const void* const s_HingeJointFunctions[] = {DYNAMICS_RECORD_HANDLERS(HingeJoint, motor),
                                             DYNAMICS_RECORD_HANDLERS(HingeJoint, limits),
                                             DYNAMICS_RECORD_HANDLERS(HingeJoint, spring),
                                             DYNAMICS_VALUE_HANDLERS(HingeJoint, UseMotor),
                                             DYNAMICS_VALUE_HANDLERS(HingeJoint, UseLimits),
                                             DYNAMICS_VALUE_HANDLERS(HingeJoint, UseSpring),
                                             (const void*)&HingeJoint_Get_Custom_PropVelocity,
                                             (const void*)&HingeJoint_Get_Custom_PropAngle,
                                             nullptr};

// ---- SpringJoint --------------------------------------------------------------------------

DYNAMICS_VALUE_PROPERTY(SpringJoint, float, Spring, GetSpring(), SetSpring)
DYNAMICS_VALUE_PROPERTY(SpringJoint, float, Damper, GetDamper(), SetDamper)
DYNAMICS_VALUE_PROPERTY(SpringJoint, float, MinDistance, GetMinDistance(), SetMinDistance)
DYNAMICS_VALUE_PROPERTY(SpringJoint, float, MaxDistance, GetMaxDistance(), SetMaxDistance)
DYNAMICS_VALUE_PROPERTY(SpringJoint, float, Tolerance, GetTolerance(), SetTolerance)

const char* const s_SpringJointNames[] = {DYNAMICS_VALUE_NAMES(SpringJoint, spring),      DYNAMICS_VALUE_NAMES(SpringJoint, damper),
                                          DYNAMICS_VALUE_NAMES(SpringJoint, minDistance), DYNAMICS_VALUE_NAMES(SpringJoint, maxDistance),
                                          DYNAMICS_VALUE_NAMES(SpringJoint, tolerance),   nullptr};
// Reads left to right and then down, two properties to a line, in the same order as the names:
// spring, damper, minDistance, maxDistance, tolerance. All five are plain floats, so two swapped
// entries would share a signature and silently set the wrong property. Spring here is a float with
// value handlers, unlike the hinge's spring, which is a JointSpring record with record handlers;
// the two can't be exchanged.
const void* const s_SpringJointFunctions[] = {DYNAMICS_VALUE_HANDLERS(SpringJoint, Spring),      DYNAMICS_VALUE_HANDLERS(SpringJoint, Damper),
                                              DYNAMICS_VALUE_HANDLERS(SpringJoint, MinDistance), DYNAMICS_VALUE_HANDLERS(SpringJoint, MaxDistance),
                                              DYNAMICS_VALUE_HANDLERS(SpringJoint, Tolerance),   nullptr};

// ---- CharacterJoint -----------------------------------------------------------------------

DYNAMICS_RECORD_PROPERTY(CharacterJoint, Vector3f, swingAxis, GetSwingAxis(), SetSwingAxis)
DYNAMICS_RECORD_PROPERTY(CharacterJoint, Ostra::SoftJointLimitSpring, twistLimitSpring, GetTwistLimitSpring(), SetTwistLimitSpring)
DYNAMICS_RECORD_PROPERTY(CharacterJoint, Ostra::SoftJointLimitSpring, swingLimitSpring, GetSwingLimitSpring(), SetSwingLimitSpring)
DYNAMICS_RECORD_PROPERTY(CharacterJoint, Ostra::SoftJointLimit, lowTwistLimit, GetLowTwistLimit(), SetLowTwistLimit)
DYNAMICS_RECORD_PROPERTY(CharacterJoint, Ostra::SoftJointLimit, highTwistLimit, GetHighTwistLimit(), SetHighTwistLimit)
DYNAMICS_RECORD_PROPERTY(CharacterJoint, Ostra::SoftJointLimit, swing1Limit, GetSwing1Limit(), SetSwing1Limit)
DYNAMICS_RECORD_PROPERTY(CharacterJoint, Ostra::SoftJointLimit, swing2Limit, GetSwing2Limit(), SetSwing2Limit)
DYNAMICS_BOOL_PROPERTY(CharacterJoint, EnableProjection, GetEnableProjection(), SetEnableProjection)
DYNAMICS_VALUE_PROPERTY(CharacterJoint, float, ProjectionDistance, GetProjectionDistance(), SetProjectionDistance)
DYNAMICS_VALUE_PROPERTY(CharacterJoint, float, ProjectionAngle, GetProjectionAngle(), SetProjectionAngle)

const char* const s_CharacterJointNames[] = {DYNAMICS_RECORD_NAMES(CharacterJoint, swingAxis),
                                             DYNAMICS_RECORD_NAMES(CharacterJoint, twistLimitSpring),
                                             DYNAMICS_RECORD_NAMES(CharacterJoint, swingLimitSpring),
                                             DYNAMICS_RECORD_NAMES(CharacterJoint, lowTwistLimit),
                                             DYNAMICS_RECORD_NAMES(CharacterJoint, highTwistLimit),
                                             DYNAMICS_RECORD_NAMES(CharacterJoint, swing1Limit),
                                             DYNAMICS_RECORD_NAMES(CharacterJoint, swing2Limit),
                                             DYNAMICS_VALUE_NAMES(CharacterJoint, enableProjection),
                                             DYNAMICS_VALUE_NAMES(CharacterJoint, projectionDistance),
                                             DYNAMICS_VALUE_NAMES(CharacterJoint, projectionAngle),
                                             nullptr};
// Seven record properties come first, then three value properties, matching the names row by row.
// Several neighbours share one record type: the low and high twist limits and both swing limits
// are all SoftJointLimit, and the two springs are both SoftJointLimitSpring. Exchanging two such
// rows here but not in the names would give no build error and no bad call, only a script writing
// lowTwistLimit and changing highTwistLimit. Axis, anchor and the break limits aren't repeated,
// since they are listed under Joint.
const void* const s_CharacterJointFunctions[] = {DYNAMICS_RECORD_HANDLERS(CharacterJoint, swingAxis),
                                                 DYNAMICS_RECORD_HANDLERS(CharacterJoint, twistLimitSpring),
                                                 DYNAMICS_RECORD_HANDLERS(CharacterJoint, swingLimitSpring),
                                                 DYNAMICS_RECORD_HANDLERS(CharacterJoint, lowTwistLimit),
                                                 DYNAMICS_RECORD_HANDLERS(CharacterJoint, highTwistLimit),
                                                 DYNAMICS_RECORD_HANDLERS(CharacterJoint, swing1Limit),
                                                 DYNAMICS_RECORD_HANDLERS(CharacterJoint, swing2Limit),
                                                 DYNAMICS_VALUE_HANDLERS(CharacterJoint, EnableProjection),
                                                 DYNAMICS_VALUE_HANDLERS(CharacterJoint, ProjectionDistance),
                                                 DYNAMICS_VALUE_HANDLERS(CharacterJoint, ProjectionAngle),
                                                 nullptr};

// ---- ConfigurableJoint --------------------------------------------------------------------

// The joint keeps its six motions and six drives in arrays: motions x, y, z, angular x, y, z;
// drives x, y, z, angular YZ, angular X, slerp.
#define MOTION_PROPERTY(Name, index)                                          \
    int ConfigurableJoint_Get_Custom_Prop##Name(MonoObject* self)             \
    {                                                                         \
        return Self<ConfigurableJoint>(self).GetMotion(index);                \
    }                                                                         \
    void ConfigurableJoint_Set_Custom_Prop##Name(MonoObject* self, int value) \
    {                                                                         \
        Self<ConfigurableJoint>(self).SetMotion(index, value);                \
    }
// Drives are records, so they follow the record calling form: the getter fills the caller's
// JointDrive through the pointer and the setter reads from it, which means value must point to a
// full record in both. Motions are plain ints and are returned and passed directly. The pasted
// names match those of the record macros, so DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, xDrive)
// finds this pair as it would any other record property. A separate macro is needed because both
// calls also take the array index, which the general property macros have no place for.
#define DRIVE_PROPERTY(name, index)                                                                     \
    void ConfigurableJoint_CUSTOM_INTERNAL_get_##name(MonoObject* self, Ostra::JointDrive* value)       \
    {                                                                                                   \
        *value = Self<ConfigurableJoint>(self).GetDrive(index);                                         \
    }                                                                                                   \
    void ConfigurableJoint_CUSTOM_INTERNAL_set_##name(MonoObject* self, const Ostra::JointDrive* value) \
    {                                                                                                   \
        Self<ConfigurableJoint>(self).SetDrive(index, *value);                                          \
    }

// The number in each motion and drive line picks the array slot, and the order of the lines has no
// effect on it. MOTION_PROPERTY(AngularXMotion, 3) makes
// ConfigurableJoint_Get_Custom_PropAngularXMotion, which returns GetMotion(3). Angular drives need
// care: angularXDrive uses slot 4 and angularYZDrive slot 3, so numbering them in the order they
// appear would make each one edit the other. Names of motions start with a capital to suit the
// value handlers, names of drives with a small letter to suit the record handlers.
// RotationDriveMode and ProjectionMode cross to scripts as plain ints, as the motions do.
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Vector3f, secondaryAxis, GetSecondaryAxis(), SetSecondaryAxis)
MOTION_PROPERTY(XMotion, 0)
MOTION_PROPERTY(YMotion, 1)
MOTION_PROPERTY(ZMotion, 2)
MOTION_PROPERTY(AngularXMotion, 3)
MOTION_PROPERTY(AngularYMotion, 4)
MOTION_PROPERTY(AngularZMotion, 5)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimitSpring, linearLimitSpring, GetLinearLimitSpring(), SetLinearLimitSpring)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimitSpring, angularXLimitSpring, GetAngularXLimitSpring(), SetAngularXLimitSpring)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimitSpring, angularYZLimitSpring, GetAngularYZLimitSpring(), SetAngularYZLimitSpring)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimit, linearLimit, GetLinearLimit(), SetLinearLimit)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimit, lowAngularXLimit, GetLowAngularXLimit(), SetLowAngularXLimit)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimit, highAngularXLimit, GetHighAngularXLimit(), SetHighAngularXLimit)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimit, angularYLimit, GetAngularYLimit(), SetAngularYLimit)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Ostra::SoftJointLimit, angularZLimit, GetAngularZLimit(), SetAngularZLimit)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Vector3f, targetPosition, GetTargetPosition(), SetTargetPosition)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Vector3f, targetVelocity, GetTargetVelocity(), SetTargetVelocity)
DRIVE_PROPERTY(xDrive, 0)
DRIVE_PROPERTY(yDrive, 1)
DRIVE_PROPERTY(zDrive, 2)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Quaternionf, targetRotation, GetTargetRotation(), SetTargetRotation)
DYNAMICS_RECORD_PROPERTY(ConfigurableJoint, Vector3f, targetAngularVelocity, GetTargetAngularVelocity(), SetTargetAngularVelocity)
DYNAMICS_VALUE_PROPERTY(ConfigurableJoint, int, RotationDriveMode, GetRotationDriveMode(), SetRotationDriveMode)
DRIVE_PROPERTY(angularXDrive, 4)
DRIVE_PROPERTY(angularYZDrive, 3)
DRIVE_PROPERTY(slerpDrive, 5)
DYNAMICS_VALUE_PROPERTY(ConfigurableJoint, int, ProjectionMode, GetProjectionMode(), SetProjectionMode)
DYNAMICS_VALUE_PROPERTY(ConfigurableJoint, float, ProjectionDistance, GetProjectionDistance(), SetProjectionDistance)
DYNAMICS_VALUE_PROPERTY(ConfigurableJoint, float, ProjectionAngle, GetProjectionAngle(), SetProjectionAngle)
DYNAMICS_BOOL_PROPERTY(ConfigurableJoint, ConfiguredInWorldSpace, GetConfiguredInWorldSpace(), SetConfiguredInWorldSpace)
DYNAMICS_BOOL_PROPERTY(ConfigurableJoint, SwapBodies, GetSwapBodies(), SetSwapBodies)

const char* const s_ConfigurableJointNames[] = {DYNAMICS_RECORD_NAMES(ConfigurableJoint, secondaryAxis),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, xMotion),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, yMotion),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, zMotion),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, angularXMotion),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, angularYMotion),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, angularZMotion),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, linearLimitSpring),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, angularXLimitSpring),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, angularYZLimitSpring),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, linearLimit),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, lowAngularXLimit),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, highAngularXLimit),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, angularYLimit),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, angularZLimit),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, targetPosition),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, targetVelocity),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, xDrive),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, yDrive),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, zDrive),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, targetRotation),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, targetAngularVelocity),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, rotationDriveMode),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, angularXDrive),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, angularYZDrive),
                                                DYNAMICS_RECORD_NAMES(ConfigurableJoint, slerpDrive),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, projectionMode),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, projectionDistance),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, projectionAngle),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, configuredInWorldSpace),
                                                DYNAMICS_VALUE_NAMES(ConfigurableJoint, swapBodies),
                                                nullptr};
// Holds 31 property rows and the closing nullptr, in step with s_ConfigurableJointNames. Adding a
// property takes three matching edits: its handlers above, a row in the names and a row at the
// same place here. Leaving out one row shifts every later pair, so that scripts reading
// targetPosition, say, would reach the handler of a neighbour. The array slots of motions and
// drives play no part here: angularXDrive is listed before angularYZDrive in both tables although
// its slot number is the higher one.
const void* const s_ConfigurableJointFunctions[] = {DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, secondaryAxis),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, XMotion),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, YMotion),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, ZMotion),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, AngularXMotion),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, AngularYMotion),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, AngularZMotion),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, linearLimitSpring),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, angularXLimitSpring),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, angularYZLimitSpring),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, linearLimit),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, lowAngularXLimit),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, highAngularXLimit),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, angularYLimit),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, angularZLimit),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, targetPosition),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, targetVelocity),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, xDrive),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, yDrive),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, zDrive),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, targetRotation),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, targetAngularVelocity),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, RotationDriveMode),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, angularXDrive),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, angularYZDrive),
                                                    DYNAMICS_RECORD_HANDLERS(ConfigurableJoint, slerpDrive),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, ProjectionMode),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, ProjectionDistance),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, ProjectionAngle),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, ConfiguredInWorldSpace),
                                                    DYNAMICS_VALUE_HANDLERS(ConfigurableJoint, SwapBodies),
                                                    nullptr};
#undef MOTION_PROPERTY
#undef DRIVE_PROPERTY
} // namespace

// The handlers and tables sit in the unnamed namespace and can't be named from other source files,
// so these segment functions, defined outside it, are the way out for them. This one covers the
// properties shared by the joint classes.
DynamicsBindingSegment JointBindingSegment()
{
    // The macro has to supply the return statement, as the body holds nothing else. It is given
    // the arrays themselves, which have static storage and so stay valid for as long as the
    // program runs, whatever the segment keeps of them.
    DYNAMICS_SEGMENT(s_JointNames, s_JointFunctions);
}

// Covers only what the hinge adds. Its connected body, anchors and break limits are named under
// Joint, so a script using a hinge in full needs the entries of JointBindingSegment as well.
DynamicsBindingSegment HingeJointBindingSegment()
{
    DYNAMICS_SEGMENT(s_HingeJointNames, s_HingeJointFunctions);
}

DynamicsBindingSegment SpringJointBindingSegment()
{
    // Names and functions must come from the same class. Both arrays have the same element types
    // for every joint, so the compiler would accept a mix such as the spring names with the hinge
    // functions.
    DYNAMICS_SEGMENT(s_SpringJointNames, s_SpringJointFunctions);
}

// Several property names here, such as projectionDistance and projectionAngle, also occur in the
// configurable joint's segment. They don't clash, because the entries are built with the class
// name and lead to separate handlers.
DynamicsBindingSegment CharacterJointBindingSegment()
{
    DYNAMICS_SEGMENT(s_CharacterJointNames, s_CharacterJointFunctions);
}

// The motion and drive handlers are reached through this segment like the rest; once the tables
// are built, nothing distinguishes them from those made by the shared macros.
DynamicsBindingSegment ConfigurableJointBindingSegment()
{
    DYNAMICS_SEGMENT(s_ConfigurableJointNames, s_ConfigurableJointFunctions);
}
