/*
 * Answers batches of swept-sphere queries by gathering candidate shapes once for the whole batch
 * and testing each entry against that short list, rather than querying the scene per entry.
 * BatchIntersect takes its candidates from GetShapes, where a filter records shapes during an
 * overlap query that itself reports no hits, then keeps the nearest contact per ray. BatchOverlap
 * draws its candidates from the caller's colliders and only asks whether one is touched. Single
 * raycasts are passed on to the physics manager. InitializeClass creates and installs the one
 * shared instance, and CleanupClass uninstalls it before deleting it.
 */
#include "Runtime/Physics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
PhysXRaycast* s_Raycast = nullptr;

// Collects nothing itself: the filter saw every candidate.
struct NoHits : PxHitCallback<PxOverlapHit>
{
    // One touch slot is enough: the filter answers eNONE for each shape, so nothing is stored in
    // it.
    NoHits() : PxHitCallback<PxOverlapHit>(&one, 1) {}
    bool processTouches(const PxOverlapHit*, PxU32) override { return true; }
    PxOverlapHit one;
};

// The box around every from and to point, grown by the largest radius and then by 1e-5.
template<class Entry>
AABB BatchBounds(const Entry* entries, size_t count)
{
    // Starts inside out, so the first entry sets both corners. With no entries it would stay
    // inverted, which is why both callers return early on an empty batch.
    Vector3f lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector3f hi = -lo;
    float radius = 0;
    for (size_t i = 0; i < count; ++i)
    {
        lo = Min(lo, Min(entries[i].from, entries[i].to));
        hi = Max(hi, Max(entries[i].from, entries[i].to));
        radius = std::max(radius, entries[i].radius);
    }
    AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    // One radius serves the whole batch: radii of 0.1 and 2 grow the box by 2 on every side. That
    // may gather too many shapes but misses none, and the per-entry boxes narrow it later.
    box.Expand(radius);
    box.Expand(1e-5f);
    return box;
}

template<class Entry>
BatchedRaycastBounds BoundsOf(const Entry& e)
{
    return BatchedRaycastBounds{Min(e.from, e.to), Max(e.from, e.to), e.radius};
}

// A box by its corners, tested inline: the per-candidate test is most of a batch's own work.
struct Corners
{
    Vector3f lo, hi;
};
Corners CornersOf(const AABB& box)
{
    return Corners{box.GetCenter() - box.GetExtent(), box.GetCenter() + box.GetExtent()};
}
inline bool Meet(const Corners& a, const Corners& b)
{
    // The comparisons are inclusive, so boxes that merely touch still meet: x ranges 0 to 1 and 1
    // to 2 pass.
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z && b.lo.z <= a.hi.z;
}

// The box a sphere sweeps from the origin along the direction.
Corners SweepBox(const Vector3f& origin, const Vector3f& direction, float length, float radius)
{
    // From the origin along +x with length 4 and radius 0.5, half is (2, 0, 0) and the box spans x
    // -0.5 to 4.5 and y and z -0.5 to 0.5. Abs keeps the extent positive when the direction points
    // down an axis.
    const Vector3f half = direction * (length * 0.5f);
    AABB box(origin + half, Abs(half) + Vector3f(radius, radius, radius));
    box.Expand(1e-5f);
    return CornersOf(box);
}

// Finds the contact nearest to the origin among the candidates. The direction must be of unit
// length. The result is written only when a candidate is accepted, so a false return leaves it
// untouched and the caller can offer the same slot to the next ray.
bool Intersect(const Vector3f& origin, const Vector3f& direction, float length, float radius, const PxOverlapHit* candidates, const Corners* boxes,
               int n, BatchedRaycastResult& result, bool acceptStartOverlap)
{
    const Corners sweepBox = SweepBox(origin, direction, length, radius);
    const PxU32 flags = acceptStartOverlap ? (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD)
                                           : (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eMTD);
    // With eMTD the kit reports a start inside a shape as a distance of zero or less. A threshold
    // of 0 therefore rejects such starts, while -1 accepts them up to a penetration of less than
    // one unit.
    const float threshold = acceptStartOverlap ? -1.0f : 0.0f;
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
    {
        const PxOverlapHit& c = candidates[i];
        if (c.shape == nullptr || !Meet(sweepBox, boxes[i]))
            continue;
        PxSweepHit hit;
        if (!PxShapeExt::sweep(*c.shape, *c.actor, ToPx(direction), length, PxSphereGeometry(radius), PxTransform(ToPx(origin)), hit, flags) ||
            !(hit.distance > threshold))
            continue;
        const Vector3f position = ToVector(hit.position);
        // Ranks by distance to the contact point, not by distance travelled: a sphere of radius 1
        // meeting a wall 5 ahead has moved 4, but d2 is 25. On a tie the earlier candidate stays.
        const float d2 = SqrMagnitude(origin - position);
        if (!(d2 < best))
            continue;
        Collider* collider = static_cast<Collider*>(c.shape->userData);
        // Triggers are passed over here even if the query let them in as candidates. This must
        // come before best is lowered, or a trigger in front would hide the solid collider behind
        // it.
        if (collider == nullptr || (collider->SupportsTrigger() && collider->GetIsTrigger()))
            continue;
        result.colliderInstanceID = collider->GetInstanceID();
        Rigidbody* body = collider->GetRigidbody();
        // A collider without a rigidbody reports its own id as the body id.
        result.bodyInstanceID = body != nullptr ? body->GetInstanceID() : result.colliderInstanceID;
        // Reached only with acceptStartOverlap, since the threshold of 0 has already dropped these
        // hits otherwise.
        if (hit.distance <= 0)
        {
            // Starting inside: pushed out along the way from the contact to the origin.
            Vector3f normal = origin - position;
            const float m = Magnitude(normal);
            // An origin lying on the contact gives no direction to normalise, so up is used.
            normal = m > Vector3f::epsilon ? normal / m : Vector3f(0, 1, 0);
            result.normal = normal;
            // Puts the point on the sphere's surface: origin (0, 0, 0), contact (0, -0.2, 0) and
            // radius 0.5 give normal (0, 1, 0) and point (0, -0.5, 0).
            result.point = origin - normal * radius;
        }
        else
        {
            result.normal = ToVector(hit.normal);
            result.point = position;
        }
        best = d2;
    }
    // best is still infinite unless some candidate was accepted.
    return best <= std::numeric_limits<float>::max();
}

// Stops at the first touch, and asks for no hit details (flags 0) because none are read. Shapes
// are used without a null check, so the list must hold real ones, as BatchOverlap ensures.
bool Overlap(const Vector3f& origin, const Vector3f& direction, float length, float radius, const PxOverlapHit* candidates, const Corners* boxes,
             size_t n)
{
    const Corners sweepBox = SweepBox(origin, direction, length, radius);
    for (size_t i = 0; i < n; ++i)
    {
        if (!Meet(sweepBox, boxes[i]))
            continue;
        PxSweepHit hit;
        if (PxShapeExt::sweep(*candidates[i].shape, *candidates[i].actor, ToPx(direction), length, PxSphereGeometry(radius),
                              PxTransform(ToPx(origin)), hit, 0))
            return true;
    }
    return false;
}
} // namespace

CollectBroadphaseTerrain::CollectBroadphaseTerrain(unsigned layerMask, QueryTriggerInteraction qti, PxOverlapHit* others, int maxCount)
    : CastFilter(nullptr, false, layerMask, qti), m_Others(others), m_Max(std::max(maxCount, 0))
{
    // Reserved up front so that collecting does not reallocate in the middle of the scene query.
    m_HeightFields.reserve(size_t(m_Max));
}

// The base filter applies the layer mask and trigger rule first. Whatever passes is recorded and
// still answered with eNONE, so the scene drops it and moves on to the next shape. Shapes beyond
// the maximum are silently left out.
PxQueryHitType::Enum CollectBroadphaseTerrain::preFilter(const PxFilterData& queryFilterData, const PxShape* shape, const PxRigidActor* actor,
                                                         PxU32& hitFlags)
{
    if (CastFilter::preFilter(queryFilterData, shape, actor, hitFlags) == PxQueryHitType::eNONE)
        return PxQueryHitType::eNONE;
    PxOverlapHit hit;
    hit.shape = const_cast<PxShape*>(shape);
    hit.actor = const_cast<PxRigidActor*>(actor);
    if (shape->getGeometryType() == eHEIGHTFIELD)
    {
        if (int(m_HeightFields.size()) < m_Max)
            m_HeightFields.push_back(hit);
    }
    else if (m_OtherCount < m_Max)
        m_Others[m_OtherCount++] = hit;
    return PxQueryHitType::eNONE;
}

int CollectBroadphaseTerrain::Finish()
{
    // With a maximum of 4, three other shapes and two height fields, t is 2 and n is 4: the height
    // fields take slots 3 and 2, overwriting the third other shape. With room to spare they simply
    // follow the others.
    const int t = std::min(m_Max, int(m_HeightFields.size()));
    const int n = std::min(m_Max, int(m_HeightFields.size()) + m_OtherCount);
    for (int i = 0; i < t; ++i)
        m_Others[n - 1 - i] = m_HeightFields[size_t(i)];
    return n;
}

void PhysXRaycast::InitializeClass()
{
    if (s_Raycast == nullptr)
        s_Raycast = new PhysXRaycast();
    SetRaycastInterface(s_Raycast);
}

void PhysXRaycast::CleanupClass()
{
    // Clears the interface only if it is still this instance, so a replacement installed by
    // someone else survives. It has to happen before the delete, or callers would be left with a
    // dangling pointer.
    if (GetRaycastInterface() == s_Raycast)
        SetRaycastInterface(nullptr);
    delete s_Raycast;
    s_Raycast = nullptr;
}

int PhysXRaycast::GetShapes(const AABB& box, int maxCount, PxOverlapHit* out, unsigned layerMask, bool includeDynamic, QueryTriggerInteraction qti)
{
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr || maxCount < 1)
        return 0;
    CollectBroadphaseTerrain filter(layerMask, qti, out, maxCount);
    // Static shapes are always searched, moving ones on request. Without ePREFILTER the scene
    // would not call the filter and nothing would be collected.
    const PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | (includeDynamic ? PxU32(PxQueryFlag::eDYNAMIC) : 0u);
    NoHits none;
    scene->overlap(PxBoxGeometry(ToPx(box.GetExtent())), PxTransform(ToPx(box.GetCenter())), none, PxQueryFilterData(PxFilterData(), flags), &filter);
    return filter.Finish();
}

AABB PhysXRaycast::GetAABB(const PxOverlapHit& hit)
{
    // The factor 1.0 turns off the kit's own inflation, leaving the small margin below as the only
    // growth.
    const PxBounds3 b = PxShapeExt::getWorldBounds(*hit.shape, *hit.actor, 1.0f);
    const Vector3f lo = ToVector(b.minimum), hi = ToVector(b.maximum);
    AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    box.Expand(1e-5f);
    return box;
}

// Hits are packed at the front of results, and index leads back to the ray: if only rays 1 and 3
// of four hit, results[0].index is 1, results[1].index is 3 and 2 is returned. The array needs
// room for rayCount entries, as every ray may hit.
int PhysXRaycast::BatchIntersect(const BatchedRaycast* rays, size_t rayCount, BatchedRaycastResult* results, uint32_t layerMask,
                                 bool collideWithDynamic, int maxShapes, int queryTriggerInteraction, bool acceptStartOverlap) const
{
    if (maxShapes < 1 || rayCount == 0)
        return 0;
    const AABB bounds = BatchBounds(rays, rayCount);
    std::vector<PxOverlapHit> candidates(static_cast<size_t>(maxShapes));
    const int n = GetShapes(bounds, maxShapes, candidates.data(), layerMask, collideWithDynamic, QueryTriggerInteraction(queryTriggerInteraction));
    if (n == 0)
        return 0;
    std::vector<Corners> boxes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        boxes[size_t(i)] = CornersOf(GetAABB(candidates[size_t(i)]));
    int written = 0;
    // Each ray's swept box is tested against the candidates' boxes once, in Intersect.
    for (size_t j = 0; j < rayCount; ++j)
    {
        const BatchedRaycast& ray = rays[j];
        const Vector3f d = ray.to - ray.from;
        const float l2 = SqrMagnitude(d);
        // Rays no longer than 1e-6 have no usable direction and are skipped; the negated test also
        // catches lengths that are not numbers.
        if (!(l2 > 1e-12f))
            continue;
        const float length = std::sqrt(l2);
        BatchedRaycastResult& result = results[written];
        if (Intersect(ray.from, d / length, length, ray.radius, candidates.data(), boxes.data(), n, result, acceptStartOverlap))
        {
            result.index = int32_t(j);
            ++written;
        }
    }
    return written;
}

// Colliders without a shape, on inactive objects or outside the batch's box are dropped first. The
// three vectors are filled together, so one index means the same collider in each.
void PhysXRaycast::BatchOverlap(BatchedOverlap* overlaps, size_t overlapCount, Ostra::Component* const* colliders, size_t colliderCount) const
{
    if (overlapCount == 0)
        return;
    const AABB bounds = BatchBounds(overlaps, overlapCount);
    std::vector<PxOverlapHit> candidates;
    std::vector<AABB> boxes;
    std::vector<Corners> corners;
    for (size_t i = 0; i < colliderCount; ++i)
    {
        Collider* collider = ObjectCastIfOfClass<Collider>(colliders[i]);
        if (collider == nullptr || collider->GetShape() == nullptr || collider->GetGameObjectPtr() == nullptr || !collider->GetGameObjectPtr()->IsActive())
            continue;
        PxOverlapHit hit;
        hit.shape = collider->GetShape();
        hit.actor = hit.shape->getActor();
        const AABB box = GetAABB(hit);
        if (!IntersectAABBAABB(box, bounds))
            continue;
        candidates.push_back(hit);
        boxes.push_back(box);
        corners.push_back(CornersOf(box));
    }
    for (size_t i = 0; i < overlapCount; ++i)
    {
        BatchedOverlap& o = overlaps[i];
        // An entry far from every box is skipped, and its inside flag keeps the value the caller
        // gave it.
        if (!IntersectAny(BoundsOf(o), boxes.data(), boxes.size()))
            continue;
        Vector3f d = o.to - o.from;
        float length = Magnitude(d);
        // Equal end points still describe a sphere to test, so the sweep gets length 0 and an
        // arbitrary unit direction.
        if (!(length * length > 1e-12f))
        {
            d = Vector3f(0, 1, 0);
            length = 0;
        }
        else
            d = d / length;
        o.inside = Overlap(o.from, d, length, o.radius, candidates.data(), corners.data(), candidates.size());
    }
}

bool PhysXRaycast::Raycast(const Ray& ray, float maxDistance, int layerMask, int queryTriggerInteraction, RaycastHit& hit) const
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, maxDistance, hit, layerMask, QueryTriggerInteraction(queryTriggerInteraction));
}

void PhysXRaycast::RaycastAll(const Ray& ray, float maxDistance, int layerMask, int queryTriggerInteraction, std::vector<RaycastHit>& hits) const
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const std::vector<RaycastHit>& found = manager->RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction(queryTriggerInteraction));
    hits.reserve(hits.size() + found.size());
    // Appends, keeping hits already in the caller's vector.
    hits.insert(hits.end(), found.begin(), found.end());
}

GameObject* PhysXRaycast::GetGameObjectForRaycastHit(const RaycastHit& hit) const
{
    if (hit.collider == nullptr)
        return nullptr;
    Rigidbody* body = hit.collider->GetRigidbody();
    // A collider attached to a rigidbody answers with the body's object, which may be a parent of
    // the collider's own.
    return body != nullptr ? body->GetGameObjectPtr() : hit.collider->GetGameObjectPtr();
}
