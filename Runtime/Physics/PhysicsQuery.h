#pragma once
// The scene queries of the 3D physics: ray, capsule and box casts, body sweeps, overlaps that list
// colliders and yes/no overlap tests, over the physics scene. One instance lives in the physics
// manager, which forwards every query; the scratch buffers and result lists are its own, so the
// queries run on the main thread and never inside each other.
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"

class Collider;

// Whether trigger colliders are hit: by the physics manager's setting, never, always.
enum QueryTriggerInteraction
{
    kQueryTriggerInteractionUseGlobal = 0,
    kQueryTriggerInteractionIgnore = 1,
    kQueryTriggerInteractionCollide = 2
};

// The query filter every 3D query and the raycast service use: the caster's actor and its shapes
// are skipped, so are triggers unless asked for, bodies that detect no collisions, layers outside
// the mask and ignored collider pairs. The post filter drops hits at distance 0 (a cast starting
// inside a collider).
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(physx::PxActor* actor, bool singleResult, unsigned layerMask, QueryTriggerInteraction queryTriggerInteraction);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& queryFilterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxU32& hitFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& queryFilterData, const physx::PxQueryHit& hit) override;

    physx::PxU32 m_HitType;
    physx::PxActor* m_Actor;
    unsigned m_LayerMask;
    bool m_HitTriggers;
};

void PxLocationHitToRaycastHit(const physx::PxLocationHit& from, RaycastHit& to);
void PxToRaycastHit(const physx::PxRaycastHit& from, RaycastHit& to);
// A sweep's hit has no barycentric place; one that starts inside is at the origin.
void PxToRaycastHit(const physx::PxSweepHit& from, RaycastHit& to);
// At most the largest float below 2^63: the kit's bounds stay finite.
void EnsureRadiusIsSane(float& radius);
// The capsule between two points (the kit's capsules lie along X).
void CapsuleFromEndPoints(const Vector3f& point0, const Vector3f& point1, float radius, physx::PxCapsuleGeometry& geometry,
                          physx::PxTransform& pose);
// The texture coordinate of a hit on a mesh collider (the channel asked for when the mesh has it,
// else the first); (0, 0) wherever a piece is missing.
Vector2f CalculateRaycastTexcoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point, unsigned triangleIndex, int uvChannel);

namespace Ostra
{
class PhysicsQuery
{
public:
    PhysicsQuery();
    PhysicsQuery(const PhysicsQuery&) = delete;
    PhysicsQuery& operator=(const PhysicsQuery&) = delete;

    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti);
    // The out record is written only on a hit.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, QueryTriggerInteraction qti);
    // The returned lists stay valid until the next query of the same family.
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti);
    int RaycastNonAlloc(const Ray& ray, RaycastHit* hits, int capacity, float maxDistance, int layerMask, QueryTriggerInteraction qti);

    bool CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, float maxDistance, RaycastHit& hit,
                     int layerMask, QueryTriggerInteraction qti);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction,
                                                  float maxDistance, int layerMask, QueryTriggerInteraction qti);
    int CapsuleCastNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, RaycastHit* hits, int capacity,
                            float maxDistance, int layerMask, QueryTriggerInteraction qti);

    bool BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, const Quaternionf& orientation, float maxDistance,
                 RaycastHit& hit, int layerMask, QueryTriggerInteraction qti);
    const std::vector<RaycastHit>& BoxCastAll(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                              const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti);
    int BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, RaycastHit* hits, int capacity,
                        const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti);

    bool SweepRigidbodyTest(physx::PxRigidActor* body, const Vector3f& direction, float maxDistance, RaycastHit& hit, int layerMask,
                            QueryTriggerInteraction qti);
    const std::vector<RaycastHit>& SweepRigidbodyTestAll(physx::PxRigidActor* body, const Vector3f& direction, float maxDistance, int layerMask,
                                                         QueryTriggerInteraction qti);

    const std::vector<Collider*>& OverlapSphere(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti);
    int OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** colliders, int capacity, int layerMask, QueryTriggerInteraction qti);
    const std::vector<Collider*>& OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                                             QueryTriggerInteraction qti);
    int OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, Collider** colliders, int capacity,
                           int layerMask, QueryTriggerInteraction qti);
    const std::vector<Collider*>& OverlapCapsule(const Vector3f& point0, const Vector3f& point1, float radius, int layerMask,
                                                 QueryTriggerInteraction qti);
    int OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, Collider** colliders, int capacity, int layerMask,
                               QueryTriggerInteraction qti);

    bool SphereTest(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti);
    bool BoxTest(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask, QueryTriggerInteraction qti);
    bool CapsuleTest(Vector3f point0, Vector3f point1, float radius, int layerMask, QueryTriggerInteraction qti);

private:
    void RaycastInternal(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti, physx::PxHitCallback<physx::PxRaycastHit>& call);
    void CapsuleCastInternal(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, float maxDistance, int layerMask,
                             QueryTriggerInteraction qti, physx::PxHitCallback<physx::PxSweepHit>& call);
    void BoxCastInternal(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, const Quaternionf& orientation,
                         float maxDistance, int layerMask, QueryTriggerInteraction qti, physx::PxHitCallback<physx::PxSweepHit>& call);
    void OverlapSphereInternal(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti,
                               physx::PxHitCallback<physx::PxOverlapHit>& call);
    void OverlapBoxInternal(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                            QueryTriggerInteraction qti, physx::PxHitCallback<physx::PxOverlapHit>& call);
    void OverlapCapsuleInternal(const Vector3f& point0, const Vector3f& point1, float radius, int layerMask, QueryTriggerInteraction qti,
                                physx::PxHitCallback<physx::PxOverlapHit>& call);

    std::vector<physx::PxSweepHit> m_SweepHits;
    std::vector<physx::PxRaycastHit> m_RaycastHits;
    std::vector<physx::PxOverlapHit> m_OverlapHits;
    std::vector<Collider*> m_ColliderResults;
    std::vector<RaycastHit> m_HitResults;
};
} // namespace Ostra
