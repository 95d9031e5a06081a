#pragma once
// Makes a game object move under 2D physics: owns one dynamic or kinematic engine body, keeps its
// mass, damping, gravity scale, sleeping and freezing in step with the stored settings, applies
// forces and one-step kinematic moves, and follows its transform when something else moves it.
#include <stdint.h>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

class b2Joint;
class Collider2D;
struct QueryHit2D;
struct RootMotionData;

struct RigidbodyMovementState2D
{
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf previousRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f currentPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf currentRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f lastStepPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf lastStepRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector2f savedLinearVelocity = Vector2f(0.0f, 0.0f);
    float savedAngularVelocity = 0.0f;
    bool writingTransform = false;
    bool interpolationValid = false;
    bool linearMovePending = false;
    bool angularMovePending = false;
};

class Rigidbody2D : public Ostra::Component, public b2BodyOwner
{
    DECLARE_OBJECT_CLASS(Rigidbody2D, Ostra::Component, 50, false, true)

public:
    enum Constraints { kFreezePositionX = 1, kFreezePositionY = 2, kFreezeRotation = 4 };
    enum Interpolation { kInterpolateNone = 0, kInterpolate = 1, kExtrapolate = 2 };
    enum ForceMode { kForce = 0, kImpulse = 1 };

    Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // b2BodyOwner
    bool GetUseAutoMass() const override { return m_UseAutoMass; }
    float GetMass() const override { return m_Mass; }
    void SetAutoMass(float mass) override { m_Mass = mass; }
    bool GetExplicitInertia(float* inertia) const override;
    bool GetExplicitCenterOfMass(b2Vec2* center) const override;
    void UpdateConstraints(bool destroyOnly) override;

    void Create();
    b2Body* GetBody() const { return m_Body; }

    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    void SetUseAutoMass(bool autoMass);
    // Refused with a warning while auto mass is on.
    void SetMass(float mass);
    float GetInertia() const;
    void SetInertia(float inertia);
    Vector2f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetWorldCenterOfMass() const;
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode);
    int GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    void SetFreezeRotation(bool freeze);
    bool IsSleeping() const;
    void SetSleeping(bool sleeping);
    bool GetSimulated() const;
    void SetSimulated(bool simulated);

    void AddForce(const Vector2f& force, int mode);
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddTorque(float torque, int mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode);
    // Between the world and the body's frame; (0, 0) without a body.
    Vector2f GetPoint(const Vector2f& worldPoint) const;
    Vector2f GetRelativePoint(const Vector2f& localPoint) const;
    Vector2f GetVector(const Vector2f& worldVector) const;
    Vector2f GetRelativeVector(const Vector2f& localVector) const;
    Vector2f GetPointVelocity(const Vector2f& worldPoint) const;
    Vector2f GetRelativePointVelocity(const Vector2f& localPoint) const;
    // The distinct colliders with fixtures on the body, ordered by address.
    void GetAttachedColliders(std::vector<Collider2D*>& colliders) const;
    bool IsTouching(const Collider2D* other) const;
    bool IsTouchingLayers(int layerMask) const;
    bool OverlapPoint(const Vector2f& point) const;
    // Every attached collider's shapes swept together (each hit in order of its fraction); at most capacity.
    int Cast(const Vector2f& direction, float distance, QueryHit2D* hits, int capacity) const;

    // Every attached enabled collider re-filters its contacts; the body wakes.
    void RecalculateContacts();
    // The active rigid body of the game object (unless it is ignore), else of its nearest ancestor.
    static Rigidbody2D* FindRigidbody(const GameObject* gameObject, const Rigidbody2D* ignore);

    // Every joint component on the body makes its engine joint again (forgetting its remembered
    // reference angle outside play).
    void RecreateJoints();

    RigidbodyMovementState2D& GetMovementState() { return m_Movement; }
    // A pending one-step move ends: its saved velocity and drag return.
    void ResetLinearMoveState();
    void ResetAngularMoveState();
    void SetInterpolationState();
    void ResetInterpolationState(bool copyCurrent);
    // The body back at the origin at rest (its pose became non-finite).
    void CorrectBodyState();

    void TransformChanged(int flags);
    // The world is going away with the body: forget it without touching it.
    void ForgetBody();
    void ApplyRootMotionBuiltin(RootMotionData* data);

private:
    void Cleanup(bool forgetJoints = false);
    void SetLinearMoveState(const Vector2f& target);
    void SetAngularMoveState(float radians);
    void RecreateAttachedColliders(bool keepCollisions, Rigidbody2D* ignored);
    void CleanupAttachedColliders();

    bool m_UseAutoMass;
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int32_t m_Constraints;

    bool m_ExplicitCenterOfMassSet;
    bool m_ExplicitInertiaSet;
    Vector2f m_ExplicitCenterOfMass;
    float m_ExplicitInertia;
    b2Body* m_Body;
    b2Joint* m_FreezeJoints[2];
    RigidbodyMovementState2D m_Movement;
};

void RegisterClass_Rigidbody2D();
