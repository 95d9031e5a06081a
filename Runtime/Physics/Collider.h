#pragma once
// The 3D colliders: the abstract base that owns the kit shape (in the actor of the nearest body at
// or above its game object, or in a static actor of its own) with its flags, material and filter
// words, and the box, sphere and capsule that build its geometry from their sizes and the
// transform's world scale.
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

struct RaycastHit;

class PhysicMaterial;
class Rigidbody;
class Transform;

// The events a shape asks for from its game objects' supported messages (filter word 0, bits 8-23).
uint32_t RequestedContactEvents(int32_t supportedMessages);

class Collider : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(Collider, Ostra::Component, 56, true, false)

public:
    Collider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int32_t supportedMessages) override;
    void Deactivate(DeactivateOperation operation) override;

    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    bool GetEnabled() const { return m_Enabled; }
    virtual Rigidbody* GetRigidbody() const;
    virtual AABB GetBounds() const;
    // The nearest point of the world box and its squared distance.
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const;
    // A ray against this collider's shape alone; the record is written only on a hit.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;
    // The texture coordinate of a point a ray hit, for colliders that answer it from their own
    // surface rather than a mesh (terrains); false for the others.
    virtual bool GetSurfaceTexcoord(const Vector3f& /*point*/, Vector2f& /*texcoord*/) const { return false; }
    // Builds the geometry and hands it to FinalizeCreate.
    virtual void Create(const Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreatePhysXObjIfNeeded();
    virtual void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const;
    virtual void TransformChanged(int flags);
    virtual void FetchPoseFromTransform();

    physx::PxShape* GetShape() const { return m_Shape; }
    bool HasActorRigidbody() const { return GetRigidbody() != nullptr; }
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    physx::PxMaterial* GetPxMaterial() const;
    float GetContactOffset() const { return m_ContactOffset; }
    void SetContactOffset(float offset);
    void SetDisableCollision(bool disable);
    void SetupLayer();
    void RigidbodyMassDistributionChanged();
    void RecreateCollider(const Rigidbody* ignore);
    void CreateWithoutIgnoreAttach();
    bool IsActiveAndEnabled() const;

    void IgnoreCollision(Collider* other, bool ignore);
    bool ShouldIgnoreCollision(const Collider* other) const;
    void SelfPointerToWords(uint32_t& low, uint32_t& high) const;
    static Collider* WordsToPointer(uint32_t low, uint32_t high);
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignore) const;
    bool GetRelativePositionAndRotation(const Transform& body, Matrix4x4f& out) const;
    Transform& GetTransform() const;

protected:
    void FinalizeCreate(const physx::PxGeometry& geometry, const Rigidbody* ignore);
    void GetPositionAndRotationUtility(const Transform& transform, const Vector3f& centre, Matrix4x4f& out) const;
    void FetchPoseFromTransformUtility(const Vector3f& centre);
    void SetShapeLocalPoseAndWakeUpActor(const Matrix4x4f& matrix);

    // The enabled flag as stored, for colliders that store it in their own place.
    void SetEnabledField(bool enabled) { m_Enabled = enabled; }

    physx::PxShape* m_Shape;
    // The static actor of a collider without a body.
    physx::PxRigidStatic* m_StaticActor;

private:
    void CreateShapeInternal(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int detectionMode, bool collisionDisabled);

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger;
    bool m_Enabled;
    std::vector<Collider*> m_IgnoredColliders;
    float m_ContactOffset;
};

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65, false, true)

public:
    BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BoxCollider() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    Vector3f GetGlobalExtents(const Vector3f& scale) const;

private:
    Vector3f m_Size;
    Vector3f m_Center;
};

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135, false, true)

public:
    SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SphereCollider() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    AABB GetBounds() const override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    float GetScaledRadius(const Vector3f& scale) const;
    static float ScaledRadius(float radius, const Vector3f& worldScale);

private:
    float m_Radius;
    Vector3f m_Center;
};

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136, false, true)

public:
    CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CapsuleCollider() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override;
    AABB GetBounds() const override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int flags) override;
    void FetchPoseFromTransform() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    // (radius, cylinder length) in x and y.
    Vector3f GetGlobalExtents(const Vector3f& scale) const;
    static Vector3f Extents(float radius, float height, int direction, const Vector3f& worldScale);
    Quaternionf GetLocalRotation() const;

private:
    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_SphereCollider();
void RegisterClass_CapsuleCollider();
