#pragma once
// The raycast service: the 3D physics scene as the core's IRaycast, for the subsystems that cannot
// depend on the physics module (particle world collision and triggers, lighting, camera rays).
// Installed by the physics manager's class initialisation.
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Physics/PhysicsQuery.h"

class AABB;

// A cast filter that collects the candidate shapes of a box instead of reporting hits: height
// fields in a list of their own (they go last in the output and win its room), the others into
// the caller's array, each list up to the maximum.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(unsigned layerMask, QueryTriggerInteraction qti, physx::PxOverlapHit* others, int maxCount);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& queryFilterData, const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                          physx::PxU32& hitFlags) override;
    // The candidates in the output array (height fields at its end); their number.
    int Finish();

private:
    std::vector<physx::PxOverlapHit> m_HeightFields;
    physx::PxOverlapHit* m_Others;
    int m_OtherCount = 0;
    int m_Max;
};

class PhysXRaycast : public IRaycast
{
public:
    static void InitializeClass();
    static void CleanupClass();

    int BatchIntersect(const BatchedRaycast* rays, size_t rayCount, BatchedRaycastResult* results, uint32_t layerMask, bool collideWithDynamic,
                       int maxShapes, int queryTriggerInteraction, bool acceptStartOverlap) const override;
    void BatchOverlap(BatchedOverlap* overlaps, size_t overlapCount, Ostra::Component* const* colliders, size_t colliderCount) const override;
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, int queryTriggerInteraction, RaycastHit& hit) const override;
    void RaycastAll(const Ray& ray, float maxDistance, int layerMask, int queryTriggerInteraction, std::vector<RaycastHit>& hits) const override;
    GameObject* GetGameObjectForRaycastHit(const RaycastHit& hit) const override;

    // The candidate shapes whose world boxes meet the box, at most maxCount (height fields last).
    static int GetShapes(const AABB& box, int maxCount, physx::PxOverlapHit* out, unsigned layerMask, bool includeDynamic, QueryTriggerInteraction qti);
    // The shape's world box, grown by 1e-5.
    static AABB GetAABB(const physx::PxOverlapHit& hit);
};
