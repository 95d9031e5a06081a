#pragma once
// The character controller (class 143): an upright capsule moved by displacements through the
// kit's controller, sliding along what it meets, climbing steps, refusing steep slopes, and telling
// its game object what it touched ("OnControllerColliderHit").
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics/Collider.h"

class CharacterController;

// The query filter of every move: never the controller's own shape, ignored layer and collider
// pairs, nor colliders on the controller's game object or below it.
class ControllerContactFilter : public physx::PxQueryFilterCallback
{
public:
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxU32& hitFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit&) override { return physx::PxQueryHitType::eBLOCK; }
    void setCharacterControllerShape(const physx::PxShape* shape) { m_Shape = shape; }

private:
    const physx::PxShape* m_Shape = nullptr;
};

// Whether two controllers collide: by the layer matrix and the ignored pairs.
class ControllerFilterCallback : public physx::PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

// Records what a move touches, for delivery after the move.
class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    struct RecordedControllerColliderHit
    {
        Collider* collider;
        Vector3f point;
        Vector3f normal;
        Vector3f moveDirection;
        float moveLength;
    };
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit&) override {}
    std::vector<RecordedControllerColliderHit>& Recorded() { return m_Recorded; }

private:
    void Record(const physx::PxControllerHit& hit, Collider* collider);
    std::vector<RecordedControllerColliderHit> m_Recorded;
};

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, 143, false, true)

public:
    CharacterController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CharacterController() override;

    static void InitializeClass() {}
    static void CleanupClass() {}
    static void CreateControllerManager();
    static void CleanupControllerManager();
    static void UpdateControllerManager();
    static physx::PxControllerManager* GetControllerManager();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() const override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int flags) override;

    int Move(const Vector3f& motion);
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & physx::PxControllerCollisionFlag::eCOLLISION_DOWN) != 0; }
    Vector3f GetVelocity() const { return m_Velocity; }
    int GetCollisionFlags() const { return m_CollisionFlags; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    bool GetEnableOverlapRecovery() const { return m_EnableOverlapRecovery; }
    void SetEnableOverlapRecovery(bool enable);

    // The scaled radius and cylinder height.
    Vector2f GetGlobalExtents() const;
    Vector3f GetWorldCenterPosition() const;
    bool ArePropertiesValidExplainErrors() const;
    physx::PxCapsuleController* GetKitController() const { return m_Controller; }

private:
    void Resize();

    physx::PxCapsuleController* m_Controller;
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance;
    float m_SkinWidth;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_Height;
    float m_Radius;
    Vector3f m_Center;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_SimpleMoveVelocity;
    int m_CollisionFlags;
    double m_LastMoveTime;
    bool m_EnableOverlapRecovery;
    bool m_PlacingTransform;
};

// The slope limit in degrees as the kit's cosine: none above 90 degrees.
float SlopeLimitToCosine(float degrees);

void RegisterClass_CharacterController();
