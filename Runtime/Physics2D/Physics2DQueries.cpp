/*
 * Answers overlap, line, ray and shape-cast questions about the 2D world. The public functions
 * reject unusable input, put the depth range in order and build a short-lived query object, which
 * the world calls back with the fixtures near the asked region. Overlaps then test each fixture
 * exactly, shape casts gather candidates first and compute a time of impact for each, and line
 * casts take the world's ray hits as they come. Colliders are ordered by depth, hits by fraction
 * along the path. The forms with a capacity run the complete query and copy out its first entries.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"
#include "Runtime/Physics2D/Engine/Collision/b2TimeOfImpact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The largest finite float. A distance that is not <= this is infinite or NaN, so one comparison
// catches both.
const float kLargestFloat = 3.4028235e38f;

void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    // NaN opens that end of the range and infinities are pulled in to finite values. Ends given in
    // the wrong order are swapped: 5 and -5 become -5 to 5, and NaN with 3 becomes everything up
    // to 3. GetRayIntersectionAll relies on the swap for rays that run towards smaller z.
    minDepth = std::isnan(minDepth) ? -kLargestFloat : std::max(minDepth, -kLargestFloat);
    maxDepth = std::isnan(maxDepth) ? kLargestFloat : std::min(maxDepth, kLargestFloat);
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

float ColliderDepth(const Collider2D* collider)
{
    // Depth is the world z of the transform; a collider without a transform counts as lying at 0.
    Transform* t = Physics2DHelpers::TransformOf(*collider);
    return t != nullptr ? t->GetPosition().z : 0.0f;
}

bool QueriesHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // With no settings object triggers are found, whereas QueriesStartInColliders answers false in
    // the same situation.
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

// The common filter of every query: triggers by the setting, the ignored collider, layer and depth.
bool PassesFilter(const b2Fixture* fixture, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore)
{
    if (fixture->IsSensor() && !QueriesHitTriggers())
        return false;
    // The fixture's user data is its collider. A fixture without one is passed over, since a
    // result has to name a collider.
    const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider == ignore)
        return false;
    GameObject* go = collider->GetGameObjectPtr();
    // One shared bit between the object's layer mask and layerMask is enough; a layerMask of 0
    // finds nothing.
    if (go == nullptr || (layerMask & (int)go->GetLayerMask()) == 0)
        return false;
    const float z = ColliderDepth(collider);
    // Both ends are inclusive, so a range of 0 to 0 still finds colliders lying exactly at z 0.
    return minDepth <= z && z <= maxDepth;
}

Vector2f NormalizeFast(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero or NaN length yields the zero vector instead of a division by zero. A cast along it
    // ends where it starts.
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

// Whether shape a (child 0) overlaps shape b; a chain b is tested child by child.
bool TestShapeOverlap(const b2Shape* a, const b2Shape* b, const b2Transform& xa, const b2Transform& xb)
{
    // Each child of a chain is one edge and has to be tested by its own index; for the other
    // shapes child 0 is the whole shape.
    const int32_t children = b->GetType() == b2Shape::e_chain ? b->GetChildCount() : 1;
    for (int32_t i = 0; i < children; ++i)
        if (b2TestOverlap(a, 0, b, i, xa, xb))
            return true;
    return false;
}

// The overlap queries: each collider found once, whichever of its fixtures passes the test first.
class OverlapQuery2D : public b2QueryCallback
{
public:
    // The results vector is held by reference, so it has to outlive the query. The derived
    // constructor must fill m_Box, because RunQuery hands it to the world as it stands.
    OverlapQuery2D(int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                   std::vector<Collider2D*>& results)
        : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Ignore(ignore), m_Results(results)
    {
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        // Returning true asks the world for the next fixture; false would end the search early.
        if (!PassesFilter(fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_Ignore))
            return true;
        Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
        // A collider can arrive repeatedly, through several fixtures or several children of a
        // chain. Once it is in the list the exact test is skipped; while it is not, each further
        // fixture gets its chance.
        if (std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (Test(fixture))
            m_Results.push_back(collider);
        return true;
    }
    int RunQuery(b2World& world)
    {
        m_Results.clear();
        world.QueryAABB(this, m_Box);
        // The broad phase reports in no useful order, so the list is put in rising z: depths 2 and
        // -1 come out as -1, 2. Colliders at equal depth keep the order in which they were found.
        // The single-result functions return the first entry and so depend on this sort.
        std::stable_sort(m_Results.begin(), m_Results.end(),
                         [](const Collider2D* a, const Collider2D* b) { return ColliderDepth(a) < ColliderDepth(b); });
        return (int)m_Results.size();
    }

protected:
    // The exact test behind the box search: the world only promises that bounding boxes overlap,
    // not that the shapes do.
    virtual bool Test(b2Fixture* fixture) const = 0;
    b2AABB m_Box;

private:
    int m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    const Collider2D* m_Ignore;
    std::vector<Collider2D*>& m_Results;
};

class OverlapPointQuery2D : public OverlapQuery2D
{
public:
    OverlapPointQuery2D(const b2Vec2& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                        std::vector<Collider2D*>& results)
        : OverlapQuery2D(layerMask, minDepth, maxDepth, ignore, results), m_Point(point)
    {
        // A box of no extent still overlaps the bounding boxes around the point, which is all the
        // first stage needs.
        m_Box.lowerBound = m_Box.upperBound = point;
    }

protected:
    bool Test(b2Fixture* fixture) const override { return fixture->TestPoint(m_Point); }

private:
    b2Vec2 m_Point;
};

class OverlapCircleQuery2D : public OverlapQuery2D
{
public:
    // A radius below 1e-5, negative ones included, turns the query into a point test. The
    // comparison is written negated so that NaN takes that path too.
    OverlapCircleQuery2D(const b2Vec2& centre, float radius, int layerMask, float minDepth, float maxDepth,
                         const Collider2D* ignore, std::vector<Collider2D*>& results)
        : OverlapQuery2D(layerMask, minDepth, maxDepth, ignore, results), m_PointOnly(!(radius >= 1e-5f))
    {
        m_Circle.m_p = centre;
        // The radius is zeroed for the point case so that the search box shrinks to the centre and
        // a negative radius never reaches it.
        m_Circle.m_radius = m_PointOnly ? 0.0f : radius;
        m_Transform.SetIdentity();
        m_Circle.ComputeAABB(&m_Box, m_Transform, 0, true);
    }

protected:
    bool Test(b2Fixture* fixture) const override
    {
        // Containment replaces the shape test here. In Box2D edges and chains contain no point, so
        // a circle this small finds only colliders with an area.
        if (m_PointOnly)
            return fixture->TestPoint(m_Circle.m_p);
        return TestShapeOverlap(&m_Circle, fixture->GetShape(), m_Transform, fixture->GetBody()->GetTransform());
    }

private:
    b2CircleShape m_Circle;
    b2Transform m_Transform;
    bool m_PointOnly;
};

class OverlapBoxQuery2D : public OverlapQuery2D
{
public:
    OverlapBoxQuery2D(const b2Vec2& centre, const Vector2f& size, float angleDegrees, int layerMask, float minDepth,
                      float maxDepth, const Collider2D* ignore, std::vector<Collider2D*>& results)
        : OverlapQuery2D(layerMask, minDepth, maxDepth, ignore, results)
    {
        // A box too thin to have an area is made the thinnest the engine accepts.
        m_Box2D.SetAsBox(std::max(size.x, 0.0001f) * 0.5f, std::max(size.y, 0.0001f) * 0.5f, centre,
                         angleDegrees * 0.017453292f);
        // b2TestOverlap counts the radii of both shapes, so this skin is part of what the box
        // touches.
        m_Box2D.m_radius = b2_polygonRadius;
        // Centre and angle went into the box's vertices above, so its transform stays the
        // identity; placing it here as well would move it twice.
        m_Transform.SetIdentity();
        m_Box2D.ComputeAABB(&m_Box, m_Transform, 0, true);
    }

protected:
    bool Test(b2Fixture* fixture) const override
    {
        return TestShapeOverlap(&m_Box2D, fixture->GetShape(), m_Transform, fixture->GetBody()->GetTransform());
    }

private:
    b2PolygonShape m_Box2D;
    b2Transform m_Transform;
};

// Collects the hits of one world ray cast in the order the tree yields them; LinecastAll sorts
// them afterwards.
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
        // Either return value lets the ray run on to its end. In Box2D 1 keeps the ray's full
        // length and -1 passes over the fixture; returning the fraction would shorten the ray and
        // lose what lies behind, and 0 would stop it.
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
        // Hits are not merged by collider: a line crossing two fixtures of one collider gives two
        // entries.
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

// Strictly less, as a sort needs. Used with stable sorts, it leaves hits of equal fraction in the
// order they were added, so the start overlaps LinecastAll adds at fraction 0 stay ahead of a ray
// hit at 0.
bool ByFraction(const QueryHit2D& a, const QueryHit2D& b)
{
    return a.fraction < b.fraction;
}

int CopyHits(const std::vector<QueryHit2D>& all, QueryHit2D* hits, int capacity)
{
    // The count returned is what was written, not what was found: five hits with room for three
    // give the first three and return 3. A negative capacity counts as none.
    const int count = std::min((int)all.size(), capacity < 0 ? 0 : capacity);
    for (int i = 0; i < count; ++i)
        hits[i] = all[(size_t)i];
    return count;
}

// The segment of a ray: unlimited distances run 100000.
Vector2f RayEnd(const Vector2f& origin, const Vector2f& direction, float distance, bool& unlimited)
{
    // NaN counts as unlimited along with infinity. The flag tells the caller to turn fractions
    // into distances later.
    unlimited = !(distance <= kLargestFloat);
    // The direction has to be of unit length for distance to be in world units. From (1, 2) along
    // (1, 0), a distance of 5 ends at (6, 2) and an unlimited one at (100001, 2).
    const float length = unlimited ? Physics2DQueries::kUnlimitedLength : distance;
    Vector2f end(origin.x + direction.x * length, origin.y + direction.y * length);
    // A huge finite distance can still overflow when added to the origin, and the engine must not
    // be given an infinite end, so the segment falls back to the unlimited length.
    if (!std::isfinite(end.x - origin.x) || !std::isfinite(end.y - origin.y))
        end = Vector2f(origin.x + direction.x * Physics2DQueries::kUnlimitedLength,
                       origin.y + direction.y * Physics2DQueries::kUnlimitedLength);
    return end;
}

// A shape swept from start to end without turning: the first contact with each collider, earliest first.
// Fractions run 0 to 1 along the sweep.
// The manifold of a temporary contact between the cast shape and a candidate's child, with the shape
// pair in the order the contact registry puts it (circles before nothing, polygons before circles,
// edges before both), then its world form. The normal points from the candidate towards the cast
// shape; the point is the single manifold point, or with two the midpoint when their separations
// agree within 2.5e-5, else the point of smaller separation. False when the pair has no points (or
// no contact type, as two edges).
bool CastContactPoint(const b2Shape* cast, const b2Transform& castXf, const b2Shape* other, int32_t childIndex,
                      const b2Transform& otherXf, b2Vec2& point, b2Vec2& normal)
{
    // The manifold functions take edges, not chains, so a chain is replaced by one of its edges.
    // These copies are declared out here because cast and other may point at them until the end of
    // the function.
    b2EdgeShape castEdge, otherEdge;
    if (cast->GetType() == b2Shape::e_chain)
    {
        static_cast<const b2ChainShape*>(cast)->GetChildEdge(&castEdge, 0);
        cast = &castEdge;
    }
    if (other->GetType() == b2Shape::e_chain)
    {
        static_cast<const b2ChainShape*>(other)->GetChildEdge(&otherEdge, childIndex);
        other = &otherEdge;
    }
    const b2Shape::Type ct = cast->GetType(), ot = other->GetType();
    // The shape that goes first in the contact: the cast shape unless the candidate's type ranks higher.
    const bool castFirst = !((ot == b2Shape::e_polygon && ct == b2Shape::e_circle) || ot == b2Shape::e_edge);
    // Each shape must travel with its own transform. For a circle cast against a polygon, a
    // becomes the polygon and b the circle, which is the order b2CollidePolygonAndCircle takes; an
    // edge candidate likewise always goes first.
    const b2Shape* a = castFirst ? cast : other;
    const b2Shape* b = castFirst ? other : cast;
    const b2Transform& xfA = castFirst ? castXf : otherXf;
    const b2Transform& xfB = castFirst ? otherXf : castXf;
    b2Manifold manifold;
    // Zeroed up front because a pair that matches none of the branches below leaves the manifold
    // untouched, and the test after them has to see no points.
    manifold.pointCount = 0;
    const b2Shape::Type ta = a->GetType(), tb = b->GetType();
    if (ta == b2Shape::e_circle && tb == b2Shape::e_circle)
        b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(a), xfA, static_cast<const b2CircleShape*>(b), xfB);
    else if (ta == b2Shape::e_polygon && tb == b2Shape::e_circle)
        b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(a), xfA,
                                  static_cast<const b2CircleShape*>(b), xfB);
    else if (ta == b2Shape::e_polygon && tb == b2Shape::e_polygon)
        b2CollidePolygons(&manifold, static_cast<const b2PolygonShape*>(a), xfA, static_cast<const b2PolygonShape*>(b),
                          xfB);
    else if (ta == b2Shape::e_edge && tb == b2Shape::e_circle)
        b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(a), xfA, static_cast<const b2CircleShape*>(b),
                               xfB);
    else if (ta == b2Shape::e_edge && tb == b2Shape::e_polygon)
        b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(a), xfA,
                                static_cast<const b2PolygonShape*>(b), xfB);
    if (manifold.pointCount <= 0)
        return false;
    b2WorldManifold world;
    world.Initialize(&manifold, xfA, a->m_radius, xfB, b->m_radius);
    // The world normal runs from a to b. With the cast shape as a it points at the candidate and
    // is turned round; with the cast shape as b it already points back at it.
    normal = castFirst ? -world.normal : world.normal;
    // Separations of -0.01 and -0.01001 differ by 1e-5 and give the midpoint, so a box landing
    // flat reports the middle of the touching side. With -0.01 and -0.02 the second, deeper point
    // is taken.
    if (manifold.pointCount == 1 || std::fabs(world.separations[0] - world.separations[1]) <= 2.5e-5f)
        point = manifold.pointCount == 1 ? world.points[0] : 0.5f * (world.points[0] + world.points[1]);
    else
        point = world.separations[0] < world.separations[1] ? world.points[0] : world.points[1];
    // A degenerate contact could give NaN or infinity; it is reported as no contact, so such
    // values never reach a hit.
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(normal.x) && std::isfinite(normal.y);
}

// Works in two stages: ReportFixtureProxy only gathers what the swept box meets, and RunQuery then
// times the contact with each candidate. It works on proxies because a proxy names the child as
// well as the fixture, so each edge of a chain is timed by itself. Derived classes supply nothing
// but the shape.
class Cast2DQueryBase : public b2QueryProxyCallback
{
public:
    Cast2DQueryBase(const b2Vec2& start, const b2Vec2& end, float angle, int layerMask, float minDepth, float maxDepth,
                    const Collider2D* ignore, bool ignoreBody)
        : m_Start(start), m_End(end), m_Angle(angle), m_LayerMask(layerMask), m_MinDepth(minDepth),
          m_MaxDepth(maxDepth), m_Ignore(ignore)
    {
        if (ignoreBody && ignore != nullptr)
        {
            // Finds the body whose fixtures are all to be skipped. The collider's own body comes
            // first, then that of its rigidbody; a collider with neither is treated as part of the
            // ground body, and then everything on the ground body is skipped.
            m_IgnoreBody = ignore->GetAttachedBody();
            if (m_IgnoreBody == nullptr)
            {
                Rigidbody2D* rigidbody = ignore->GetAttachedRigidbody(true);
                m_IgnoreBody = rigidbody != nullptr && rigidbody->GetBody() != nullptr ? rigidbody->GetBody()
                                                                                        : GetPhysicsGroundBody2D();
            }
        }
    }
    ~Cast2DQueryBase() override = default;

    bool ReportFixtureProxy(b2FixtureProxy* proxy) override
    {
        // Skips the whole body, siblings of the ignored collider included. When only the collider
        // is to be ignored m_IgnoreBody is null and PassesFilter does the work.
        if (m_IgnoreBody != nullptr && proxy->fixture->GetBody() == m_IgnoreBody)
            return true;
        // The proxy is copied, but the fixture it points to is not, so fixtures must stay alive
        // until RunQuery has worked through the candidates.
        if (PassesFilter(proxy->fixture, m_LayerMask, m_MinDepth, m_MaxDepth, m_Ignore))
            m_Candidates.push_back(*proxy);
        return true;
    }

    // allowStart keeps the colliders the shape overlaps where it starts, at fraction 0.
    int RunQuery(b2World& world, bool allowStart, std::vector<QueryHit2D>& results)
    {
        results.clear();
        m_Candidates.clear();
        // Done on the first run rather than in the constructor, because a virtual call from the
        // base constructor would not reach the derived class that owns the shape.
        if (!m_Initialized)
            InitializeQuery();
        world.QueryProxyAABB(this, m_Swept);
        for (const b2FixtureProxy& proxy : m_Candidates)
        {
            QueryHit2D hit;
            if (!Contact(proxy, allowStart, hit))
                continue;
            // A collider keeps its earliest contact.
            bool seen = false;
            for (QueryHit2D& other : results)
                if (other.collider == hit.collider)
                {
                    // Contacts at 0.6 and then 0.3 leave 0.3; at equal fractions the first one
                    // found stays.
                    if (hit.fraction < other.fraction)
                        other = hit;
                    seen = true;
                }
            if (!seen)
                results.push_back(hit);
        }
        std::stable_sort(results.begin(), results.end(), &ByFraction);
        return (int)results.size();
    }

protected:
    virtual const b2Shape* InitializeCastShape() = 0;

private:
    void InitializeQuery()
    {
        m_Shape = InitializeCastShape();
        m_StartTransform.Set(m_Start, m_Angle);
        b2Transform endTransform;
        endTransform.Set(m_End, m_Angle);
        b2AABB atEnd;
        // The shape moves in a straight line without turning, so the box around its start and end
        // boxes covers the entire path. A circle of radius 1 going from (0, 0) to (10, 0) needs x
        // from -1 to 11 before any margin. On a diagonal this takes in many fixtures off the path,
        // which Contact then turns down.
        m_Shape->ComputeAABB(&m_Swept, m_StartTransform, 0, true);
        m_Shape->ComputeAABB(&atEnd, endTransform, 0, true);
        m_Swept.Combine(atEnd);
        m_Initialized = true;
    }

    // Times the first touch between the moving shape and one candidate child, held still at its
    // body's current pose, and fills in the hit. False means no touch, or a start overlap that is
    // not wanted.
    bool Contact(const b2FixtureProxy& proxy, bool allowStart, QueryHit2D& hit) const
    {
        const b2Body* body = proxy.fixture->GetBody();
        const b2Shape* other = proxy.fixture->GetShape();
        b2TOIInput input;
        input.proxyA.Set(m_Shape, 0);
        input.proxyB.Set(other, proxy.childIndex);
        // The moving shape is swept about its own origin, so the sweep's centre is simply the cast
        // position. Both angles are equal because a cast does not turn.
        input.sweepA.localCenter = b2Vec2(0.0f, 0.0f);
        input.sweepA.c0 = m_Start;
        input.sweepA.c = m_End;
        input.sweepA.a0 = input.sweepA.a = m_Angle;
        input.sweepA.alpha0 = 0.0f;
        // A sweep is expressed about the centre of mass, so the local centre and world centre must
        // be given together; using the body's position instead would shift any body whose mass
        // centre is off its origin. Equal start and end values hold it still.
        input.sweepB.localCenter = body->GetLocalCenter();
        input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
        input.sweepB.a0 = input.sweepB.a = body->GetAngle();
        input.sweepB.alpha0 = 0.0f;
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        // Box2D reports e_overlapped only when the shapes overlap without their radii. Two circles
        // of radius 1 with centres 1.5 apart come back as touching at time 0 instead, so the last
        // branch asks b2TestOverlap, which counts the radii. A shape that merely touches at the
        // start without overlapping is still a hit.
        if (output.state == b2TOIOutput::e_overlapped)
        {
            if (!allowStart)
                return false;
        }
        else if (output.state != b2TOIOutput::e_touching)
            return false;
        else if (!allowStart && output.t <= 1.1920929e-6f &&
                 b2TestOverlap(m_Shape, 0, other, proxy.childIndex, m_StartTransform, body->GetTransform()))
            return false;
        const float t = output.state == b2TOIOutput::e_overlapped ? 0.0f : output.t;
        b2Transform at;
        at.Set(m_Start + t * (m_End - m_Start), m_Angle);
        // The contact the two shapes would make there, as the narrow phase builds it.
        b2Vec2 point, normal;
        // The contact is built at the touching pose, not at the start; a touch that yields no
        // contact point is dropped.
        if (!CastContactPoint(m_Shape, at, other, proxy.childIndex, body->GetTransform(), point, normal))
            return false;
        hit.centroid = Vector2f(at.p.x, at.p.y);
        hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        // Distance is measured along the path of the shape's origin, not to the contact point:
        // stopping a quarter of the way from (0, 0) to (8, 0) gives centroid (2, 0), distance 2
        // and fraction 0.25.
        hit.distance = b2Distance(at.p, m_Start);
        hit.fraction = t;
        hit.collider = static_cast<Collider2D*>(proxy.fixture->GetUserData());
        return true;
    }

    b2Vec2 m_Start, m_End;
    float m_Angle;
    int m_LayerMask;
    float m_MinDepth, m_MaxDepth;
    // Not owned, and null until the first RunQuery. It points into the derived object or at a
    // shape of the caller, which has to outlive the query.
    const b2Shape* m_Shape = nullptr;
    b2Transform m_StartTransform;
    b2AABB m_Swept;
    std::vector<b2FixtureProxy> m_Candidates;
    const Collider2D* m_Ignore;
    const b2Body* m_IgnoreBody = nullptr;
    bool m_Initialized = false;
};

class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(float radius, const b2Vec2& start, const b2Vec2& end, int layerMask, float minDepth,
                      float maxDepth, const Collider2D* ignore, bool ignoreBody)
        : Cast2DQueryBase(start, end, 0.0f, layerMask, minDepth, maxDepth, ignore, ignoreBody), m_Radius(radius)
    {
    }

protected:
    // The circle's own centre stays at the local origin, so the cast position is the circle's
    // centre.
    const b2Shape* InitializeCastShape() override
    {
        m_Circle.m_radius = m_Radius;
        return &m_Circle;
    }

private:
    float m_Radius;
    b2CircleShape m_Circle;
};

class BoxCast2DQuery : public Cast2DQueryBase
{
public:
    BoxCast2DQuery(const Vector2f& size, const b2Vec2& start, const b2Vec2& end, float angle, int layerMask,
                   float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody)
        : Cast2DQueryBase(start, end, angle, layerMask, minDepth, maxDepth, ignore, ignoreBody), m_Size(size)
    {
    }

protected:
    // Built round the local origin and unrotated: position and angle come from the base's
    // transforms, unlike in OverlapBoxQuery2D, where they go into the vertices.
    const b2Shape* InitializeCastShape() override
    {
        m_Box.SetAsBox(m_Size.x * 0.5f, m_Size.y * 0.5f);
        m_Box.m_radius = b2_polygonRadius;
        return &m_Box;
    }

private:
    Vector2f m_Size;
    b2PolygonShape m_Box;
};

// Casts a borrowed shape. Its vertices are relative to its body, so start and angle have to be the
// body's position and rotation, not the shape's own centre.
class ShapeCast2DQuery : public Cast2DQueryBase
{
public:
    ShapeCast2DQuery(const b2Shape* shape, const b2Vec2& start, const b2Vec2& end, float angle, int layerMask,
                     float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody)
        : Cast2DQueryBase(start, end, angle, layerMask, minDepth, maxDepth, ignore, ignoreBody), m_Shape(shape)
    {
    }

protected:
    const b2Shape* InitializeCastShape() override { return m_Shape; }

private:
    // Separate from the base's private pointer of the same name, which InitializeQuery sets from
    // this one.
    const b2Shape* m_Shape;
};

bool QueriesStartInColliders()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetQueriesStartInColliders();
}

// Runs a cast from the origin along the direction and rescales unlimited fractions to distances.
int RunCast(Cast2DQueryBase& query, bool unlimited, std::vector<QueryHit2D>& results)
{
    // Dereferenced without a test: callers return early when there is no world.
    b2World* world = GetPhysicsWorld2D();
    const int count = query.RunQuery(*world, QueriesStartInColliders(), results);
    // The fraction of an unlimited cast refers to a segment of 100000, so multiplying gives world
    // units: 0.0002 becomes 20. The order of the hits is unaffected.
    if (unlimited)
        for (QueryHit2D& hit : results)
            hit.fraction *= Physics2DQueries::kUnlimitedLength;
    return count;
}
} // namespace

namespace Physics2DQueries
{
int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                  float minDepth, float maxDepth, const Collider2D* ignore, std::vector<QueryHit2D>& results,
                  bool ignoreBody)
{
    // Written so that NaN fails as well. Unlike the circle overlap, a cast has no point form, so
    // tiny radii find nothing.
    if (!(radius > 0.0001f) || !std::isfinite(radius))
        return 0;
    results.clear();
    if (GetPhysicsWorld2D() == nullptr || !Physics2DHelpers::IsFiniteVector(origin))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    bool unlimited = false;
    const Vector2f end = RayEnd(origin, NormalizeFast(direction), distance, unlimited);
    CircleCast2DQuery query(radius, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y), layerMask, minDepth, maxDepth,
                            ignore, ignoreBody);
    return RunCast(query, unlimited, results);
}

// The cast runs in full before anything is copied. Candidates do not arrive by distance, so
// stopping once the array was full could leave out the nearest hit. With no capacity nothing is
// run and hits is not touched.
int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
               float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody, QueryHit2D* hits,
               int capacity)
{
    if (capacity <= 0)
        return 0;
    std::vector<QueryHit2D> all;
    CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, ignore, all, ignoreBody);
    return CopyHits(all, hits, capacity);
}

int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
               int layerMask, float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody,
               std::vector<QueryHit2D>& results)
{
    // Thin boxes are refused here, whereas OverlapBoxQuery2D widens them to 0.0001.
    if (!(size.x > 0.0001f) || !(size.y > 0.0001f) || !std::isfinite(size.x) || !std::isfinite(size.y))
        return 0;
    results.clear();
    if (GetPhysicsWorld2D() == nullptr || !Physics2DHelpers::IsFiniteVector(origin) || !std::isfinite(angle))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    bool unlimited = false;
    const Vector2f end = RayEnd(origin, NormalizeFast(direction), distance, unlimited);
    // Callers give the angle in degrees and the engine takes radians: 90 becomes about 1.5708.
    BoxCast2DQuery query(size, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y), angle * 0.017453292f, layerMask,
                         minDepth, maxDepth, ignore, ignoreBody);
    return RunCast(query, unlimited, results);
}

int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
            int layerMask, float minDepth, float maxDepth, const Collider2D* ignore, bool ignoreBody, QueryHit2D* hits,
            int capacity)
{
    if (capacity <= 0)
        return 0;
    std::vector<QueryHit2D> all;
    BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, ignore, ignoreBody, all);
    return CopyHits(all, hits, capacity);
}

// Sweeps a collider's actual shapes from where its body stands now. Every fixture, and every edge
// of a chain, is cast by itself, and the hits are then merged so that each collider met appears
// once, at its earliest contact.
int ColliderCastAll(const Collider2D* collider, const Vector2f& direction, float distance, int layerMask,
                    bool ignoreBody, std::vector<QueryHit2D>& results)
{
    if (collider == nullptr || collider->GetFixtures().empty() || GetPhysicsWorld2D() == nullptr)
        return 0;
    // The first fixture's body supplies position and angle for the sweep of every shape, so the
    // fixtures have to share that body.
    const b2Body* body = collider->GetFixtures()[0]->GetBody();
    const Vector2f origin(body->GetPosition().x, body->GetPosition().y);
    bool unlimited = false;
    const Vector2f end = RayEnd(origin, NormalizeFast(direction), distance, unlimited);
    const b2Vec2 start(origin.x, origin.y), stop(end.x, end.y);
    std::vector<QueryHit2D> combined, found;
    for (const b2Fixture* fixture : collider->GetFixtures())
    {
        const b2Shape* shape = fixture->GetShape();
        const bool chain = shape->GetType() == b2Shape::e_chain;
        for (int32_t child = 0; child < shape->GetChildCount(); ++child)
        {
            // Declared inside the loop and borrowed by the query below, which finishes with it
            // before the next child is taken.
            b2EdgeShape edge;
            if (chain)
            {
                static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
                edge.m_radius = b2_polygonRadius;
            }
            // The depth range is left fully open: a collider cast is filtered by layer, triggers
            // and the ignored collider or body, not by z.
            ShapeCast2DQuery query(chain ? &edge : shape, start, stop, body->GetAngle(), layerMask, -kLargestFloat,
                                   kLargestFloat, collider, ignoreBody);
            query.RunQuery(*GetPhysicsWorld2D(), QueriesStartInColliders(), found);
            for (const QueryHit2D& hit : found)
            {
                // Each query is unique by collider only within itself. If one fixture reaches a
                // wall at 0.5 and another at 0.2, the wall keeps the hit at 0.2.
                auto other = std::find_if(combined.begin(), combined.end(),
                                          [&hit](const QueryHit2D& h) { return h.collider == hit.collider; });
                if (other == combined.end())
                    combined.push_back(hit);
                else if (hit.fraction < other->fraction)
                    *other = hit;
            }
        }
    }
    std::stable_sort(combined.begin(), combined.end(), &ByFraction);
    // Added behind whatever results already holds; the count returned covers this cast alone.
    for (QueryHit2D hit : combined)
    {
        if (unlimited)
            hit.fraction *= kUnlimitedLength;
        results.push_back(hit);
    }
    return (int)combined.size();
}

int ColliderCast(const Collider2D* collider, const Vector2f& direction, float distance, int layerMask,
                 bool ignoreBody, QueryHit2D* hits, int capacity)
{
    if (capacity <= 0)
        return 0;
    std::vector<QueryHit2D> all;
    ColliderCastAll(collider, direction, distance, layerMask, ignoreBody, all);
    return CopyHits(all, hits, capacity);
}

int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore,
                    std::vector<Collider2D*>& results)
{
    results.clear();
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || !Physics2DHelpers::IsFiniteVector(point))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    // The query writes straight into results, and RunQuery clears it again before searching.
    OverlapPointQuery2D query(b2Vec2(point.x, point.y), layerMask, minDepth, maxDepth, ignore, results);
    return query.RunQuery(*world);
}

Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth, const Collider2D* ignore)
{
    std::vector<Collider2D*> results;
    // With several colliders over the point, the one with the smallest z is returned.
    return OverlapPointAll(point, layerMask, minDepth, maxDepth, ignore, results) > 0 ? results[0] : nullptr;
}

int OverlapCircleAll(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                     const Collider2D* ignore, std::vector<Collider2D*>& results)
{
    results.clear();
    b2World* world = GetPhysicsWorld2D();
    // A non-finite radius is refused here; small and negative ones go through and become a point
    // test.
    if (world == nullptr || !Physics2DHelpers::IsFiniteVector(centre) || !std::isfinite(radius))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapCircleQuery2D query(b2Vec2(centre.x, centre.y), radius, layerMask, minDepth, maxDepth, ignore, results);
    return query.RunQuery(*world);
}

Collider2D* OverlapCircle(const Vector2f& centre, float radius, int layerMask, float minDepth, float maxDepth,
                          const Collider2D* ignore)
{
    std::vector<Collider2D*> results;
    return OverlapCircleAll(centre, radius, layerMask, minDepth, maxDepth, ignore, results) > 0 ? results[0] : nullptr;
}

int OverlapBoxAll(const Vector2f& centre, const Vector2f& size, float angle, int layerMask, float minDepth,
                  float maxDepth, const Collider2D* ignore, std::vector<Collider2D*>& results)
{
    results.clear();
    b2World* world = GetPhysicsWorld2D();
    // Non-finite sizes and angles are stopped here because they would spoil the box's vertices.
    // Zero or negative sizes are allowed, since the query widens them.
    if (world == nullptr || !Physics2DHelpers::IsFiniteVector(centre) || !std::isfinite(size.x) ||
        !std::isfinite(size.y) || !std::isfinite(angle))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapBoxQuery2D query(b2Vec2(centre.x, centre.y), size, angle, layerMask, minDepth, maxDepth, ignore, results);
    return query.RunQuery(*world);
}

Collider2D* OverlapBox(const Vector2f& centre, const Vector2f& size, float angle, int layerMask, float minDepth,
                       float maxDepth, const Collider2D* ignore)
{
    std::vector<Collider2D*> results;
    return OverlapBoxAll(centre, size, angle, layerMask, minDepth, maxDepth, ignore, results) > 0 ? results[0]
                                                                                                  : nullptr;
}

// Joins two searches: colliders containing the start, when asked for, and those the line crosses.
// Hits are added to what results holds, and both the sort and the returned count cover the whole
// vector.
int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                const Collider2D* ignore, bool startInColliders, std::vector<QueryHit2D>& results)
{
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || !Physics2DHelpers::IsFiniteVector(start) || !Physics2DHelpers::IsFiniteVector(end))
        return (int)results.size();
    NormalizeDepthRange(minDepth, maxDepth);
    const float dx = end.x - start.x, dy = end.y - start.y;
    // About 1.19e-7 squared. A line this short has no usable direction, and Box2D's ray cast needs
    // a length above zero, so only the start test remains for it.
    const bool degenerate = dx * dx + dy * dy <= 1.4210855e-14f;
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // Box2D's ray cast reports nothing for a circle or polygon that contains the start, so those
    // come from a point query. Either the caller or the settings can ask for them.
    if (startInColliders || (settings != nullptr && settings->GetQueriesStartInColliders()))
    {
        std::vector<Collider2D*> inside;
        OverlapPointAll(start, layerMask, minDepth, maxDepth, ignore, inside);
        // No surface was crossed, so the normal simply faces back along the line: from (0, 0) to
        // (3, 0) it is (-1, 0), and for a degenerate line it is zero.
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
    // A zero direction makes end equal to origin, and LinecastAll then does only its start test.
    const Vector2f end = RayEnd(origin, NormalizeFast(direction), distance, unlimited);
    const size_t before = results.size();
    LinecastAll(origin, end, layerMask, minDepth, maxDepth, ignore, startInColliders, results);
    // Turns fractions of the 100000 segment into distances, as RunCast does for shape casts:
    // 0.00005 becomes 5.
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

// Intersects a 3D ray with colliders that each lie flat at their own z. The ray is first flattened
// onto the xy plane to find candidates cheaply; then the point where it really passes each
// candidate's depth is tested against that collider.
int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                          const Collider2D* ignore, std::vector<QueryHit2D>& results)
{
    results.clear();
    const float length3 = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Unit length, so that the ray parameter e further down is a distance in world units.
    const Vector3f d = length3 > 0.0f ? direction / length3 : Vector3f(0.0f, 0.0f, 0.0f);
    const bool unlimited = !(distance <= kLargestFloat);
    const float length = unlimited ? kUnlimitedLength : distance;
    const float endZ = origin.z + d.z * length;
    // A ray that hardly changes z runs parallel to the colliders' planes and meets none of them at
    // a definite point. NaN also ends here.
    if (!(std::fabs(origin.z - endZ) > 1e-6f))
        return 0;
    std::vector<QueryHit2D> hits;
    // The two z values go in as the depth range, in either order, which keeps only colliders the
    // ray passes in depth. Start overlaps are always requested: a ray straight along z flattens to
    // a single point, and the start test is then the only thing that can find candidates.
    LinecastAll(Vector2f(origin.x, origin.y), Vector2f(origin.x + d.x * length, origin.y + d.y * length), layerMask,
                origin.z, endZ, ignore, true, hits);
    const bool ascending = endZ > origin.z;
    // Orders by when the ray gets there rather than by the flat fraction: coming down from z 10 it
    // meets a collider at 5 before one at 0, so the comparison follows the ray's direction.
    std::stable_sort(hits.begin(), hits.end(), [ascending](const QueryHit2D& a, const QueryHit2D& b) {
        return ascending ? ColliderDepth(a.collider) < ColliderDepth(b.collider)
                         : ColliderDepth(a.collider) > ColliderDepth(b.collider);
    });
    const Ray ray(origin, d);
    for (QueryHit2D& hit : hits)
    {
        float e = 0.0f;
        // The plane stands at the collider's depth, parallel to xy.
        const Plane plane(Vector3f(0.0f, 0.0f, -1.0f), ColliderDepth(hit.collider));
        if (!IntersectRayPlane(ray, plane, &e))
            continue;
        // From (0, 0, -10) along (0.6, 0, 0.8), a collider at z -2 is reached at e = 10, at the
        // point (6, 0). The flat line may cross the collider elsewhere, so only this point decides
        // whether it is hit.
        const Vector2f p(origin.x + e * d.x, origin.y + e * d.y);
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        // With a distance of 20 the e of 10 above gives 0.5. Unlimited rays carry the distance
        // itself, matching the other casts, and a distance of 0 or less is kept out of the
        // division.
        hit.fraction = unlimited || !(distance > 0.0f) ? e : e / distance;
        hit.distance = e;
        results.push_back(hit);
    }
    return (int)results.size();
}
} // namespace Physics2DQueries
