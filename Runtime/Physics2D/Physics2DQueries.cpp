#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"
#include "Runtime/Physics2D/Engine/Collision/b2TimeOfImpact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
const float kLargestFloat = 3.4028235e38f;

void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    minDepth = std::isnan(minDepth) ? -kLargestFloat : std::max(minDepth, -kLargestFloat);
    maxDepth = std::isnan(maxDepth) ? kLargestFloat : std::min(maxDepth, kLargestFloat);
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

float ColliderDepth(const Collider2D* collider)
{
    Transform* t = Physics2DHelpers::TransformOf(*collider);
    return t != nullptr ? t->GetPosition().z : 0.0f;
}

bool QueriesHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

// The common filter of every query: triggers by the setting, the ignored collider, layer and depth.
bool PassesFilter(const b2Fixture* fixture, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore)
{
    if (fixture->IsSensor() && !QueriesHitTriggers())
        return false;
    const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider == ignore)
        return false;
    GameObject* go = collider->GetGameObjectPtr();
    if (go == nullptr || (layerMask & (int)go->GetLayerMask()) == 0)
        return false;
    const float z = ColliderDepth(collider);
    return minDepth <= z && z <= maxDepth;
}

Vector2f NormalizeFast(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

class OverlapPointQuery : public b2QueryCallback
{
public:
    OverlapPointQuery(const b2Vec2& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                      std::vector<Collider2D*>& results)
        : m_Point(point), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Ignore(ignore),
          m_Results(results)
    {
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!PassesFilter(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_Ignore))
            return true;
        Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (fixture->TestPoint(m_Point))
            m_Results.push_back(collider);
        return true;
    }

private:
    b2Vec2 m_Point;
    int m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    const Collider2D* m_Ignore;
    std::vector<Collider2D*>& m_Results;
};

class RaycastQuery : public b2RayCastCallback
{
public:
    RaycastQuery(const b2Vec2& start, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                 std::vector<QueryHit2D>& results)
        : m_Start(start), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Ignore(ignore),
          m_Results(results)
    {
    }
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
        if (collider != nullptr && collider == m_Ignore)
            return 1.0f;
        if (!PassesFilter(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_Ignore))
            return -1.0f;
        QueryHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        hit.distance = fraction > 0.0f ? b2Distance(point, m_Start) : 0.0f;
        hit.collider = const_cast<Collider2D*>(collider);
        m_Results.push_back(hit);
        // Every hit along the ray, not only the nearest.
        return 1.0f;
    }

private:
    b2Vec2 m_Start;
    int m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    const Collider2D* m_Ignore;
    std::vector<QueryHit2D>& m_Results;
};

// Every fixture child whose box meets the swept box, filtered as every query filters.
class CastCandidates : public b2QueryProxyCallback
{
public:
    CastCandidates(int layerMask, float minDepth, float maxDepth, const Collider2D* ignore)
        : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Ignore(ignore)
    {
    }
    bool ReportFixtureProxy(b2FixtureProxy* proxy) override
    {
        if (PassesFilter(proxy->fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_Ignore))
            found.push_back(*proxy);
        return true;
    }
    std::vector<b2FixtureProxy> found;

private:
    int m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    const Collider2D* m_Ignore;
};

bool ByFraction(const QueryHit2D& a, const QueryHit2D& b)
{
    return a.fraction < b.fraction;
}

int CopyHits(const std::vector<QueryHit2D>& all, QueryHit2D* hits, int capacity)
{
    const int count = std::min((int)all.size(), capacity < 0 ? 0 : capacity);
    for (int i = 0; i < count; ++i)
        hits[i] = all[(size_t)i];
    return count;
}

// The segment of a ray: unlimited distances run 100000.
Vector2f RayEnd(const Vector2f& origin, const Vector2f& direction, float distance, bool& unlimited)
{
    unlimited = !(distance <= kLargestFloat);
    const float length = unlimited ? Physics2DQueries::kUnlimitedLength : distance;
    Vector2f end(origin.x + direction.x * length, origin.y + direction.y * length);
    if (!std::isfinite(end.x - origin.x) || !std::isfinite(end.y - origin.y))
        end = Vector2f(origin.x + direction.x * Physics2DQueries::kUnlimitedLength,
                       origin.y + direction.y * Physics2DQueries::kUnlimitedLength);
    return end;
}
} // namespace

namespace Physics2DQueries
{
int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                  float minDepth, float maxDepth, const Collider2D* ignore, std::vector<QueryHit2D>& results)
{
    results.clear();
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || !(radius > 0.0001f) || !std::isfinite(radius) || !Physics2DHelpers::IsFiniteVector(origin))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    bool unlimited = false;
    const Vector2f end = RayEnd(origin, NormalizeFast(direction), distance, unlimited);
    const b2Vec2 start(origin.x, origin.y), stop(end.x, end.y);
    b2CircleShape circle;
    circle.m_radius = radius;
    b2AABB swept;
    swept.lowerBound = b2Vec2(std::min(start.x, stop.x) - radius, std::min(start.y, stop.y) - radius);
    swept.upperBound = b2Vec2(std::max(start.x, stop.x) + radius, std::max(start.y, stop.y) + radius);
    CastCandidates candidates(layerMask, minDepth, maxDepth, ignore);
    world->QueryProxyAABB(&candidates, swept);
    std::vector<QueryHit2D> hits;
    for (const b2FixtureProxy& proxy : candidates.found)
    {
        const b2Body* body = proxy.fixture->GetBody();
        b2TOIInput input;
        input.proxyA.Set(&circle, 0);
        input.proxyB.Set(proxy.fixture->GetShape(), proxy.childIndex);
        input.sweepA.localCenter = b2Vec2(0.0f, 0.0f);
        input.sweepA.c0 = start;
        input.sweepA.c = stop;
        input.sweepA.a0 = input.sweepA.a = 0.0f;
        input.sweepA.alpha0 = 0.0f;
        input.sweepB.localCenter = body->GetLocalCenter();
        input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
        input.sweepB.a0 = input.sweepB.a = body->GetAngle();
        input.sweepB.alpha0 = 0.0f;
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        if (output.state != b2TOIOutput::e_touching && output.state != b2TOIOutput::e_overlapped)
            continue;
        const float t = output.state == b2TOIOutput::e_overlapped ? 0.0f : output.t;
        b2Transform at;
        at.p = start + t * (stop - start);
        at.q.SetIdentity();
        // The contact: the nearest point of the shape to the circle's centre there.
        b2DistanceInput near;
        near.proxyA.Set(&circle, 0);
        near.proxyB = input.proxyB;
        near.transformA = at;
        near.transformB = body->GetTransform();
        near.useRadii = false;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput closest;
        b2Distance(&closest, &cache, &near);
        b2Vec2 normal = at.p - closest.pointB;
        if (normal.Normalize() < b2_epsilon)
            normal = -(stop - start);
        normal.Normalize();
        Collider2D* collider = static_cast<Collider2D*>(proxy.fixture->GetUserData());
        QueryHit2D hit{Vector2f(at.p.x, at.p.y), Vector2f(closest.pointB.x, closest.pointB.y), Vector2f(normal.x, normal.y),
                       b2Distance(at.p, start), unlimited ? t * kUnlimitedLength : t, collider};
        // A collider keeps its earliest contact.
        bool replaced = false;
        for (QueryHit2D& other : hits)
            if (other.collider == collider)
            {
                if (hit.fraction < other.fraction)
                    other = hit;
                replaced = true;
            }
        if (!replaced)
            hits.push_back(hit);
    }
    std::stable_sort(hits.begin(), hits.end(), &ByFraction);
    results.swap(hits);
    return (int)results.size();
}

int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                    std::vector<Collider2D*>& results)
{
    results.clear();
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || !Physics2DHelpers::IsFiniteVector(point))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapPointQuery query(b2Vec2(point.x, point.y), layerMask, minDepth, maxDepth, ignore, results);
    b2AABB box;
    box.lowerBound = box.upperBound = b2Vec2(point.x, point.y);
    world->QueryAABB(&query, box);
    std::stable_sort(results.begin(), results.end(),
                     [](const Collider2D* a, const Collider2D* b) { return ColliderDepth(a) < ColliderDepth(b); });
    return (int)results.size();
}

Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore)
{
    std::vector<Collider2D*> results;
    return OverlapPointAll(point, layerMask, minDepth, maxDepth, ignore, results) > 0 ? results[0] : nullptr;
}

int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                const Collider2D* ignore, bool startInColliders, std::vector<QueryHit2D>& results)
{
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || !Physics2DHelpers::IsFiniteVector(start) || !Physics2DHelpers::IsFiniteVector(end))
        return (int)results.size();
    NormalizeDepthRange(minDepth, maxDepth);
    const float dx = end.x - start.x, dy = end.y - start.y;
    const bool degenerate = dx * dx + dy * dy <= 1.4210855e-14f;
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (startInColliders || (settings != nullptr && settings->GetQueriesStartInColliders()))
    {
        std::vector<Collider2D*> inside;
        OverlapPointAll(start, layerMask, minDepth, maxDepth, ignore, inside);
        const Vector2f back = degenerate ? Vector2f(0.0f, 0.0f) : NormalizeFast(Vector2f(-dx, -dy));
        for (Collider2D* collider : inside)
            results.push_back(QueryHit2D{start, start, back, 0.0f, 0.0f, collider});
    }
    if (!degenerate)
    {
        RaycastQuery query(b2Vec2(start.x, start.y), layerMask, minDepth, maxDepth, ignore, results);
        world->RayCast(&query, b2Vec2(start.x, start.y), b2Vec2(end.x, end.y));
    }
    std::stable_sort(results.begin(), results.end(), &ByFraction);
    return (int)results.size();
}

int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
             const Collider2D* ignore, bool startInColliders, QueryHit2D* hits, int capacity)
{
    if (capacity <= 0)
        return 0;
    std::vector<QueryHit2D> all;
    LinecastAll(start, end, layerMask, minDepth, maxDepth, ignore, startInColliders, all);
    return CopyHits(all, hits, capacity);
}

int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
               float maxDepth, const Collider2D* ignore, bool startInColliders, std::vector<QueryHit2D>& results)
{
    bool unlimited = false;
    const Vector2f end = RayEnd(origin, NormalizeFast(direction), distance, unlimited);
    const size_t before = results.size();
    LinecastAll(origin, end, layerMask, minDepth, maxDepth, ignore, startInColliders, results);
    if (unlimited)
        for (size_t i = before; i < results.size(); ++i)
            results[i].fraction *= kUnlimitedLength;
    return (int)results.size();
}

int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
            float maxDepth, const Collider2D* ignore, bool startInColliders, QueryHit2D* hits, int capacity)
{
    if (capacity <= 0)
        return 0;
    std::vector<QueryHit2D> all;
    RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, ignore, startInColliders, all);
    return CopyHits(all, hits, capacity);
}

int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                          const Collider2D* ignore, std::vector<QueryHit2D>& results)
{
    results.clear();
    const float length3 = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const Vector3f d = length3 > 0.0f ? direction / length3 : Vector3f(0.0f, 0.0f, 0.0f);
    const bool unlimited = !(distance <= kLargestFloat);
    const float length = unlimited ? kUnlimitedLength : distance;
    const float endZ = origin.z + d.z * length;
    if (!(std::fabs(origin.z - endZ) > 1e-6f))
        return 0;
    std::vector<QueryHit2D> hits;
    LinecastAll(Vector2f(origin.x, origin.y), Vector2f(origin.x + d.x * length, origin.y + d.y * length), layerMask,
                origin.z, endZ, ignore, true, hits);
    const bool ascending = endZ > origin.z;
    std::stable_sort(hits.begin(), hits.end(), [ascending](const QueryHit2D& a, const QueryHit2D& b) {
        return ascending ? ColliderDepth(a.collider) < ColliderDepth(b.collider)
                         : ColliderDepth(a.collider) > ColliderDepth(b.collider);
    });
    const Ray ray(origin, d);
    for (QueryHit2D& hit : hits)
    {
        float e = 0.0f;
        const Plane plane(Vector3f(0.0f, 0.0f, -1.0f), ColliderDepth(hit.collider));
        if (!IntersectRayPlane(ray, plane, &e))
            continue;
        const Vector2f p(origin.x + e * d.x, origin.y + e * d.y);
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.fraction = unlimited || !(distance > 0.0f) ? e : e / distance;
        hit.distance = e;
        results.push_back(hit);
    }
    return (int)results.size();
}
} // namespace Physics2DQueries
