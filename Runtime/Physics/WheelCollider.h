#pragma once
// The wheel collider: no shape of its own, but a wheel slot of the kit vehicle of the body it is
// attached to (at most 20 wheels a body), with a raycast suspension and its own friction curves.
// The vehicles of all bodies are kept by the registry below and advanced once a fixed step.
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"

struct WheelFrictionCurve
{
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    float m_ExtremumSlip = 0.4f, m_ExtremumValue = 1, m_AsymptoteSlip = 0.8f, m_AsymptoteValue = 0.5f, m_Stiffness = 1;
    // 0 forward, 1 sideways.
    void SetToDefault(int type);
    float hermiteEval(float slip) const;
    bool operator!=(const WheelFrictionCurve& o) const
    {
        return m_ExtremumSlip != o.m_ExtremumSlip || m_ExtremumValue != o.m_ExtremumValue || m_AsymptoteSlip != o.m_AsymptoteSlip ||
               m_AsymptoteValue != o.m_AsymptoteValue || m_Stiffness != o.m_Stiffness;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct WheelHit
{
    Vector3f point, normal, forwardDir, sidewaysDir;
    float force = 0, forwardSlip = 0, sidewaysSlip = 0;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider, 146, false, true)

public:
    WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WheelCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;
    void Deactivate(DeactivateOperation operation) override;

    bool SupportsMaterial() const override { return false; }
    bool SupportsTrigger() const override { return false; }
    Rigidbody* GetRigidbody() const override { return m_AttachedBody; }
    void Create(const Rigidbody* excluded) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void CreatePhysXObjIfNeeded() override;
    void TransformChanged(int flags) override;
    void SetupWheelLayer();

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Ostra::JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const Ostra::JointSpring& spring);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetForceAppPointDistance(float distance);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetWheelDampingRate(float rate);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    float GetRpm() const;
    float GetSprungMass() const;
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    void GetLocalPose(Vector3f& position, Quaternionf& rotation) const;
    // The local pose through the body's unscaled transform; the outputs stay as given before the wheel is set up.
    void GetWorldPose(Vector3f& position, Quaternionf& rotation) const;
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);
    physx::PxVehicleNoDrive* GetVehicleNoDrive() const;
    bool IsInitialized() const;
    int GetWheelIndex() const { return m_WheelIndex; }

    // Recomputes the wheel centre offsets and sprung masses of all wheels of the body.
    static void UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, float mass);

private:
    float GlobalRadius() const;
    float GlobalSuspensionDistance() const;
    float GlobalForceAppPointDistance() const;
    void ComputeWheelCentreOfMassOffset();
    void WriteSuspensionTravel();
    void WriteWheelMass();
    void WakeBody();
    void AddWheelToExistingVehicle(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, physx::PxU32 slot);
    void AddWheelToRecreatedVehicle(Rigidbody& body);

    Vector3f m_Center;
    float m_Radius;
    Ostra::JointSpring m_SuspensionSpring;
    float m_SuspensionDistance;
    float m_ForceAppPointDistance;
    float m_Mass;
    float m_WheelDampingRate;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    Rigidbody* m_AttachedBody;
    int m_WheelIndex;
};

// The registry of all vehicles: their indices, wheel query results and the batched suspension rays.
int AddVehicle(physx::PxVehicleNoDrive* vehicle, unsigned nbWheels, physx::PxWheelQueryResult* results);
void RemoveVehicle(physx::PxVehicleNoDrive* vehicle, unsigned index);
void InvalidateVehicle(unsigned index);
// Casts every wheel's ray and advances every vehicle: the fixed step's vehicle update.
void UpdateVehicles(float dt);
unsigned GetVehicleTotalWheelCount();
size_t GetVehicleCount();
// Wheels standing on the collider's shape lose their contact (the shape goes).
void ResetWheelQueriesTouchingShape(const physx::PxShape* shape);
// Empties the registry and frees its buffers (a new scene).
void ResetVehicleRegistry();
// The scene-query filter of the suspension rays.
physx::PxU32 VehiclePreFilter(physx::PxFilterData queryFilterData, physx::PxFilterData objectFilterData, const void* constantBlock,
                              physx::PxU32 constantBlockSize, physx::PxU32& hitFlags);

void RegisterClass_WheelCollider();
