#pragma once
// The 2D colliders: the base owns the engine fixtures that give a game object a shape in the 2D
// world, on the body of the nearest active Rigidbody2D at or above it or else on the ground body,
// and rebuilds them when a property, the transform or the rigid-body arrangement changes. Each
// subclass only turns its geometry into engine shapes in the body's frame.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
struct b2Vec2;
class PhysicsMaterial2D;
class Polygon2D;
class Rigidbody2D;
struct QueryHit2D;

class Collider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Collider2D, Behaviour, 53, true, false)

public:
    enum ErrorState { kNoError = 0, kNoShape = 1, kPiecesDropped = 2 };

    Collider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Collider2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Builds the engine shapes and hands them to FinalizeCreate; never uses ignored as the owner.
    virtual void CreateInternal(Rigidbody2D* ignored) = 0;
    // Adopts a polygon as the collider's geometry (the "OnSetPolygon2D" message); the base ignores it.
    virtual void SetPolygon2D(const Polygon2D* polygon) {}

    void RecreateCollider(bool keepCollisions, Rigidbody2D* ignored);
    void Cleanup(bool keepCollisions);
    // Chooses the owner body and the collider-to-body matrix.
    void CalculateColliderTransformation(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignored) const;
    b2Body* GetAttachedBody() const;
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    void RecalculateContacts();
    void WakeAllBodyContacts();
    void UpdateColliderMaterialState();
    void GetColliderMaterialState(float& friction, float& bounciness) const;

    float GetDensity() const { return m_Density; }
    // Only for a collider on an auto-mass rigid body; otherwise a warning.
    void SetDensity(float density);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset);
    int GetErrorState() const { return m_ErrorState; }
    int GetShapeCount() const { return (int)m_Fixtures.size(); }
    const std::vector<b2Fixture*>& GetFixtures() const { return m_Fixtures; }

    AABB GetBounds() const;
    bool OverlapPoint(const Vector2f& point) const;
    bool IsTouching(const Collider2D* other) const;
    bool IsTouchingLayers(int layerMask) const;
    // A ray from the collider's offset point that skips the collider itself; colliders holding the start
    // are hits at 0.
    int Raycast(const Vector2f& direction, float distance, int layerMask, float minDepth, float maxDepth,
                QueryHit2D* hits, int capacity) const;
    // The collider's own shapes swept, against the layers its game object's layer collides with.
    int Cast(const Vector2f& direction, float distance, bool ignoreBody, QueryHit2D* hits, int capacity) const;

    void TransformChanged(int mask);
    // The world is going away with the fixtures: forget them without touching them.
    void ForgetFixtures() { m_Fixtures.clear(); }

protected:
    // The common tail of CreateInternal: one fixture for the definition's shape, or one per shape.
    void FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body, const std::vector<b2Shape*>* shapes);
    void SetErrorState(int state) { m_ErrorState = state; }
    // The collider's transform and whether its game object is active.
    bool CanCreate() const;

    PPtr<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    float m_Density;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    int32_t m_ErrorState;
    std::vector<b2Fixture*> m_Fixtures;
    Matrix4x4f m_CreationMatrix;
    Vector3f m_CreationScale;
    bool m_InManager;
};

class BoxCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D, 61, false, true)

public:
    BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BoxCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignored) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetSize() const { return m_Size; }
    // Each component at least 0.0001.
    void SetSize(const Vector2f& size);
    // The box around every point of every path; a polygon without points changes nothing.
    void SetPolygon2D(const Polygon2D* polygon) override;
    void SetPolygonPoints(const Vector2f* points, size_t count);

private:
    Vector2f m_Size;
};

class CircleCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D, 58, false, true)

public:
    CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CircleCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignored) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

private:
    float m_Radius;
};

class EdgeCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D, 68, false, true)

public:
    EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignored) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const std::vector<Vector2f>& GetPoints() const { return m_Points; }
    // False with fewer than 2 points (nothing changes); non-finite points become (0, 0).
    bool SetPoints(const Vector2f* points, size_t count);
    // The first path, open; a polygon without paths changes nothing.
    void SetPolygon2D(const Polygon2D* polygon) override;

private:
    std::vector<Vector2f> m_Points;
};

// The four corners pass when they make a convex polygon the engine accepts (no two welded, not flat).
bool ValidatePolygonShape(const b2Vec2* points, int count);

void RegisterClass_Collider2D();
void RegisterClass_BoxCollider2D();
void RegisterClass_CircleCollider2D();
void RegisterClass_EdgeCollider2D();
