/*
 * Declares a base joint and the concrete kinds built on it, with their settings held in plain
 * members beside one live kit joint, so the settings outlast that joint and can be used to build
 * another. Each concrete kind supplies Create and ApplySetupAxesToDesc, while protected helpers on
 * the base look up the two bodies and share the work of making and dropping the kit joint. Inline
 * getters read the stored settings and never ask the kit. Small value structs carry springs,
 * motors, limits and drives between callers and those settings.
 */
#pragma once
// The 3D joint components: each owns one kit joint that ties its game object's body to a connected
// body or to the world. The base turns anchor, axis and connected body into the kit joint's two
// frames and keeps the kit joint in step with activation, break limits and flags.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// Forward declarations suffice, as both types appear here only behind pointers, references or
// PPtr; code that calls into a body or a transform needs the full header.
class Rigidbody;
class Transform;

namespace Ostra
{
// Holds the kit joint as a plain PxJoint pointer, whatever its real type. Kinds that need more
// than the common interface go through a typed accessor such as D6() or Distance().
class Joint : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Joint, Ostra::Component, 57, true, false)

public:
    Joint(MemLabelIdentifier label, ObjectCreationMode mode);
    // A virtual call made from this destructor stops at Joint's own version, because the derived
    // part is already gone. Work that needs an override has to be done earlier.
    ~Joint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    void Deactivate(DeactivateOperation operation) override;

    // The setters in this group are virtual and their getters are not: a derived class can react
    // to a change, yet the value is still read from one place.
    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    // Returns its result through the three references and leaves the joint unchanged. The
    // character and configurable joints override it, and both store a second axis; the other kinds
    // use this version.
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // A PhysX joint cannot turn into another joint type once made, so a change of type means
    // releasing the old one and creating a new one.
    virtual void Create() = 0;
    virtual void ApplySetupAxesToDesc(int flags) = 0;

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    // Hands out the stored reference unfiltered: it may name a destroyed body or the owner's own.
    // ConnectedBody() leaves both out and is the one to use when wiring the joint.
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    float GetBreakForce() const { return m_BreakForce; }
    // PhysX takes break force and break torque in a single call, so a change to either must be
    // sent along with the current value of the other.
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    void SetEnablePreprocessing(bool value);
    float GetAppliedBreakForce() const { return m_AppliedBreakForce; }
    // Records a number and nothing more; neither the kit joint nor m_BreakForce changes.
    void SetAppliedBreakForce(float force) { m_AppliedBreakForce = force; }
    void GetCurrentForces(Vector3f& force, Vector3f& torque) const;
    // The pointer is only lent. Callers must not release it or keep it across a rebuild, since a
    // released kit joint leaves their copy dangling.
    physx::PxJoint* GetPxJoint() const { return m_Joint; }

    Vector3f CalculateGlobalConnectedAnchor(bool autoConfigure);
    void SetupAxes(int flags);

    // +infinity reaches the kit as the largest finite float.
    static float ToNovodexInfinity(float value);
    // A kit frame is a PxTransform, which has rotation and position but no scale. Lengths
    // therefore stay world sized: a point 2 units away from an object scaled by 2 belongs at
    // distance 2 in the frame, not 1.
    static Vector3f GlobalToLocalUnscaledSpace(const Transform& transform, const Vector3f& worldPoint);

protected:
    // The shared fields come in a leading and a trailing part, which lets a derived Transfer place
    // its own fields between them. In binary data the order of these calls is the stored layout,
    // so moving one makes existing data unreadable.
    template<class TransferFunction>
    void JointTransferPre(TransferFunction& transfer);
    template<class TransferFunction>
    void JointTransferPreNoAxis(TransferFunction& transfer);
    template<class TransferFunction>
    void JointTransferPost(TransferFunction& transfer);

    bool IsUsable() const;
    Rigidbody* OwnBody() const;
    // The connected body when it still exists and is not the owner's own.
    Rigidbody* ConnectedBody() const;
    physx::PxRigidActor* OwnActor() const;
    // To PhysX a null actor means the world frame, and at least one of a joint's two actors must
    // be able to move.
    physx::PxRigidActor* ConnectedActor() const;
    Transform& OwnTransform() const;
    // The order of the actors matters: PhysX measures the second frame relative to the first, so
    // swapping them changes which body the limits and targets are relative to.
    void FinalizeCreate(bool swapBodies);
    void Cleanup();
    void CleanupPxJointInstance();
    // Drops a kit joint that broke; true when the owner has a body to tie.
    bool PrepareCreate();
    void WakeActors();

    // The plain members from here on get no initial value in the class, so the constructor has to
    // set them, above all this pointer, before anything tests it.
    physx::PxJoint* m_Joint;
    PPtr<Rigidbody> m_ConnectedBody;
    Vector3f m_Anchor;
    Vector3f m_ConnectedAnchor;
    Vector3f m_Axis;
    float m_AppliedBreakForce;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision;
    bool m_EnablePreprocessing;
    bool m_AutoConfigureConnectedAnchor;
    bool m_NeedsAxesSetup;
};

struct JointSpring
{
    static const char* GetTypeString() { return "JointSpring"; }
    float spring = 0, damper = 0, targetPosition = 0;
    // Here rather than with the joints: wheel colliders store their suspension as one too.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The quoted names identify the fields in saved data, so they must stay as they are even
        // if a member is renamed.
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
        transfer.Transfer(targetPosition, "targetPosition");
    }
};

// The default motor has zero force and so cannot push. freeSpin is an int used as a switch: 0 is
// off and any other value tests as true.
struct JointMotor
{
    static const char* GetTypeString() { return "JointMotor"; }
    float targetVelocity = 0, force = 0;
    int freeSpin = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct JointLimits
{
    static const char* GetTypeString() { return "JointLimits"; }
    // min and max both start at 0, a range without travel, so useful limits need them set.
    // bounceMinVelocity starts above zero because an impact slower than such a threshold should
    // not bounce, which lets a joint settle at its limit instead of rattling.
    float min = 0, max = 0, bounciness = 0, bounceMinVelocity = 0.2f, contactDistance = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The kit joint behind a hinge is not of one fixed type: IsD6 asks whether it is a D6 joint, and
// SetTwistLimited works on one. Ask before casting m_Joint, since a downcast to the wrong type is
// undefined behaviour.
class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59, false, true)

public:
    HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~HingeJoint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The hinge overrides this check but, unlike the other concrete kinds, not Reset, so resetting
    // a hinge runs Joint::Reset.
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

    // The struct getters return references to the members, so a kept reference shows later
    // changes. To edit one, copy it, change the copy and pass that to the setter.
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool value);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool value);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool value);
    float GetAngle() const;
    float GetVelocity() const;

private:
    bool IsD6() const;
    bool Fits() const;
    void ReleaseAndCreateJoint();
    void WriteStateOnNewJoint(const physx::PxTransform& frame0, const physx::PxTransform& frame1);
    void Switch();
    void WriteLimits();
    void WriteLimitSwitch();
    void WriteMotor();
    void WriteMotorSwitch();
    void WriteSpring();
    void SetTwistLimited(physx::PxD6Joint& d6);
    // The motor wins over the spring, as both would drive the same axis: with both switches on the
    // result is false, and with only m_UseSpring on it is true. The result is cached, so this must
    // run after either switch changes and before m_UseSpringInternal is read.
    void ComputeUseSpringInternal() { m_UseSpringInternal = m_UseSpring && !m_UseMotor; }
    void CarryBreakSettings();

    JointSpring m_Spring;
    JointMotor m_Motor;
    JointLimits m_Limits;
    bool m_UseSpring;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_UseSpringInternal;
    // Kept as a kit quaternion, so it combines with kit poses without conversion.
    physx::PxQuat m_InitialRelativeRotation;
};

// Adds no fields to the base: a fixed joint leaves no axis free, so there is nothing to limit,
// drive or spring.
class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Joint, 138, false, true)

public:
    FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~FixedJoint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
};

// Built on a distance joint, which leaves the two anchors alone while their distance lies between
// the minimum and the maximum and acts on them only outside that range.
class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Joint, 145, false, true)

public:
    SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpringJoint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

    float GetSpring() const { return m_Spring; }
    void SetSpring(float value);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float value);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float value);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float value);
    float GetTolerance() const { return m_Tolerance; }
    void SetTolerance(float value);

private:
    physx::PxDistanceJoint* Distance() const;
    // The two distances form one range whose minimum must not exceed its maximum. Changing 1..2 to
    // 3..4 by sending the minimum alone would pass through 3..2.
    void WriteDistancePair();

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
    float m_Tolerance;
};
// Has no spring of its own, so that one SoftJointLimitSpring can serve several limits: a character
// joint has one for its low and high twist limits and another for both swings.
struct SoftJointLimit
{
    static const char* GetTypeString() { return "SoftJointLimit"; }
    float limit = 0, bounciness = 0, contactDistance = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SoftJointLimitSpring
{
    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    float spring = 0, damper = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct JointDrive
{
    static const char* GetTypeString() { return "JointDrive"; }
    // The default cap is the largest finite float, in effect no cap. With spring and damper at 0
    // the drive still exerts nothing until one of them is raised.
    float positionSpring = 0, positionDamper = 0, maximumForce = 3.4028235e38f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The contact distance of an angular limit pair in radians: the given one within the range, or
// an automatic one; bouncing limits act only at the limit, others from at least 0.2 away.
float FixAngularLimitContactDistance(float lower, float upper, float bounciness, float contactDistance);

// In a D6 joint twist is the turn around the frame's x axis, and the two swings are the turns
// around y and z. Hence a low and high pair for twist but a single limit for each swing.
class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Joint, 144, false, true)

public:
    CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CharacterJoint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    virtual void SetSwingAxis(const Vector3f& axis);

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const SoftJointLimitSpring& GetTwistLimitSpring() const { return m_TwistLimitSpring; }
    void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimitSpring& GetSwingLimitSpring() const { return m_SwingLimitSpring; }
    void SetSwingLimitSpring(const SoftJointLimitSpring& spring);
    bool GetEnableProjection() const { return m_EnableProjection; }
    void SetEnableProjection(bool value);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float value);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float value);

    // A character joint has no rotation drive: these keep the older interface and change nothing
    // (no script call reaches them).
    JointDrive GetRotationDrive() const { return JointDrive(); }
    void SetRotationDrive(const JointDrive&) {}
    void SetTargetRotation(const Quaternionf&) {}
    void SetTargetAngularVelocity(const Vector3f&) {}
    void UpdateTargetRotation() {}

private:
    physx::PxD6Joint* D6() const;
    // PhysX takes the twist range as one lower and upper pair and the two swings as one cone, so a
    // change to one half has to be written together with the stored other half.
    void WriteTwist(bool low);
    void WriteSwing(bool first);

    Vector3f m_SwingAxis;
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
};

// Opens up all six degrees of freedom of a D6 joint. The motion of an axis decides what else
// counts: a limit matters only where the motion is limited, and a drive has no effect on a locked
// axis.
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Joint, 153, false, true)

public:
    ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ConfigurableJoint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    // Motions: 0 locked, 1 limited, 2 free, in the order x, y, z, angular x, y, z.
    int GetMotion(int axis) const { return axis >= 0 && axis < 6 ? m_Motion[axis] : 0; }
    void SetMotion(int axis, int motion);
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    void SetAngularYLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit);
    const SoftJointLimitSpring& GetAngularXLimitSpring() const { return m_AngularXLimitSpring; }
    void SetAngularXLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimitSpring& GetLinearLimitSpring() const { return m_LinearLimitSpring; }
    void SetLinearLimitSpring(const SoftJointLimitSpring& spring);
    const SoftJointLimitSpring& GetAngularYZLimitSpring() const { return m_AngularYZLimitSpring; }
    void SetAngularYZLimitSpring(const SoftJointLimitSpring& spring);
    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& velocity);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    // 0 none, 1 position and rotation, 2 position only (which the kit does not project).
    int GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    // Taken in degrees, while PhysX measures angles in radians: 180 has to reach the kit as about
    // 3.1416.
    void SetProjectionAngle(float degrees);
    // Drives: 0 x, 1 y, 2 z, 3 angular YZ, 4 angular X, 5 slerp.
    const JointDrive& GetDrive(int index) const { return m_Drives[index >= 0 && index < 6 ? index : 0]; }
    // Drive indices do not line up with motion indices: drive 3 is angular YZ and drive 4 angular
    // X, whereas motion 3 is angular X. Reading index -1 or 6 gives the x drive instead of
    // failing.
    void SetDrive(int index, const JointDrive& drive);
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    // PhysX turns a D6 joint either by its twist and swing drives or by the slerp drive, which are
    // entries 4, 3 and 5 of m_Drives.
    void SetRotationDriveMode(int mode);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetTargetPosition(const Vector3f& position);
    bool GetSwapBodies() const { return m_SwapBodies; }
    void SetSwapBodies(bool swap);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    void SetConfiguredInWorldSpace(bool value);

private:
    physx::PxD6Joint* D6() const;
    void SetupD6();
    void Keep();

    // Uses the order of PxD6Axis and the values of PxD6Motion. GetMotion(6) returns 0, the same as
    // for an axis that really is locked, so a caller who must tell them apart has to check the
    // index.
    int m_Motion[6];
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_Drives[6];
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    bool m_SwapBodies;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    // A joint frame needs two directions that are not parallel, the third being their cross
    // product. A secondary axis along m_Axis gives a zero cross product and so no usable frame.
    Vector3f m_SecondaryAxis;
};
} // namespace Ostra

// Declared outside the namespace, so these names must be unique across the whole program.
void RegisterClass_Joint();
void RegisterClass_HingeJoint();
void RegisterClass_FixedJoint();
void RegisterClass_SpringJoint();
void RegisterClass_CharacterJoint();
void RegisterClass_ConfigurableJoint();
