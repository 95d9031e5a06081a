#pragma once
// The component that makes a game object a simulated body: it owns one kit rigid dynamic actor
// that the colliders on it and below it (without a body of their own) give their shapes to.
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/Physics/PhysicsManager.h"

class Transform;
struct RaycastHit;
namespace Ostra
{
class Joint;
}

enum RigidbodyConstraints
{
    kFreezePositionX = 0x2,
    kFreezePositionY = 0x4,
    kFreezePositionZ = 0x8,
    kFreezeRotationX = 0x10,
    kFreezeRotationY = 0x20,
    kFreezeRotationZ = 0x40,
    kFreezeRotation = 0x70
};

// The animation's root motion record (Animator.h).
struct RootMotionData;

class Rigidbody : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Ostra::Component, 54, false, true)

public:
    Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;
    void SupportedMessagesDidChange(int32_t supportedMessages) override;
    void Deactivate(DeactivateOperation operation) override;

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    // Makes sure the actor exists, in the scene or out of it.
    void Create(bool addToScene);

    float GetMass() const { return m_Actor != nullptr ? m_Actor->getMass() : m_Mass; }
    float GetStoredMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool use);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) == kFreezeRotation; }
    void SetFreezeRotation(bool freeze);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int interpolation);
    int GetSolverIterations() const;
    void SetSolverIterations(int count);

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetCenterOfMass() const;
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // mode: 0 Force, 1 Impulse, 2 VelocityChange, 5 Acceleration (other values act as Force).
    void AddForce(const Vector3f& force, int mode = 0);
    void AddRelativeForce(const Vector3f& force, int mode = 0);
    void AddTorque(const Vector3f& torque, int mode = 0);
    void AddRelativeTorque(const Vector3f& torque, int mode = 0);

    // Mass properties, solver settings, point velocities and the forces at a point.
    void SetDensity(float density);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMaxDepenetrationVelocity() const;
    void SetMaxDepenetrationVelocity(float velocity);
    float GetSleepThreshold() const;
    void SetSleepThreshold(float threshold);
    int GetSolverVelocityIterations() const;
    void SetSolverVelocityIterations(int count);
    void SetCenterOfMass(const Vector3f& centre);
    void ResetCenterOfMass();
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void ResetInertiaTensor();
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& offset) const;
    // The nearest point of the shapes' world boxes, or the world centre of mass without shapes.
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const;
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode = 0);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode = 0);
    // The body's shapes swept along a unit direction against what its layer collides with.
    bool SweepTest(const Vector3f& unitDirection, float maxDistance, int queryTriggerInteraction, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& unitDirection, float maxDistance, int queryTriggerInteraction);

    void UpdateMassDistribution();
    void ApplyConstraints();
    void UpdateSortedBody();
    void UpdateInterpolationNode();
    void TransformChanged(int flags);
    void ApplyRootMotionBuiltin(RootMotionData* data);
    RigidbodyInterpolationInfo* GetInterpolationInfo() const { return m_InterpolationInfo; }
    bool GetKinematicTargetPending() const { return (m_KinematicTargetPending & 1) != 0; }
    Transform& GetTransform() const;

    int m_SortedDepth = -1;
    // The vehicle of the wheels under this body, its index in the vehicle registry and the wheels'
    // query results.
    physx::PxVehicleNoDrive* m_Vehicle = nullptr;
    int m_VehicleIndex = -1;
    std::vector<physx::PxWheelQueryResult> m_WheelQueryResults;

private:
    // Joints move a body's actor to its transform before tying it.
    friend class Ostra::Joint;
    void CleanupInternal(bool recreateColliders);
    void FetchPoseFromTransform();
    void UpdateKinematicTarget(const physx::PxTransform& pose);
    void ApplySettings();
    void RecreateShapesOfActor();

    physx::PxRigidDynamic* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene;
    bool m_AutoInertiaTensor;
    bool m_AutoCenterOfMass;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    int m_CollisionDetection;
    int m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    uint8_t m_Interpolate;
    int m_KinematicTargetPending;
    RigidbodyInterpolationInfo* m_InterpolationInfo;
};

void RegisterClass_Rigidbody();
