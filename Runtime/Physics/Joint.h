#pragma once
// The 3D joint components: each owns one kit joint that ties its game object's body to a connected
// body or to the world. The base turns anchor, axis and connected body into the kit joint's two
// frames and keeps the kit joint in step with activation, break limits and flags.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Rigidbody;
class Transform;

namespace Ostra
{
class Joint : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Joint, Ostra::Component, 57, true, false)

public:
    Joint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    void Deactivate(DeactivateOperation operation) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    virtual void Create() = 0;
    virtual void ApplySetupAxesToDesc(int flags) = 0;

    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    bool GetEnableCollision() const { return m_EnableCollision; }
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    void SetEnablePreprocessing(bool value);
    float GetAppliedBreakForce() const { return m_AppliedBreakForce; }
    void SetAppliedBreakForce(float force) { m_AppliedBreakForce = force; }
    void GetCurrentForces(Vector3f& force, Vector3f& torque) const;
    physx::PxJoint* GetPxJoint() const { return m_Joint; }

    Vector3f CalculateGlobalConnectedAnchor(bool autoConfigure);
    void SetupAxes(int flags);

    // +infinity reaches the kit as the largest finite float.
    static float ToNovodexInfinity(float value);
    static Vector3f GlobalToLocalUnscaledSpace(const Transform& transform, const Vector3f& worldPoint);

protected:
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
    physx::PxRigidActor* ConnectedActor() const;
    Transform& OwnTransform() const;
    void FinalizeCreate(bool swapBodies);
    void Cleanup();
    void CleanupPxJointInstance();
    // Drops a kit joint that broke; true when the owner has a body to tie.
    bool PrepareCreate();
    void WakeActors();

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
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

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
    float min = 0, max = 0, bounciness = 0, bounceMinVelocity = 0.2f, contactDistance = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, 59, false, true)

public:
    HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~HingeJoint() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int flags) override;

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
    void ComputeUseSpringInternal() { m_UseSpringInternal = m_UseSpring && !m_UseMotor; }
    void CarryBreakSettings();

    JointSpring m_Spring;
    JointMotor m_Motor;
    JointLimits m_Limits;
    bool m_UseSpring;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_UseSpringInternal;
    physx::PxQuat m_InitialRelativeRotation;
};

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
    void WriteDistancePair();

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
    float m_Tolerance;
};
} // namespace Ostra

void RegisterClass_Joint();
void RegisterClass_HingeJoint();
void RegisterClass_FixedJoint();
void RegisterClass_SpringJoint();
