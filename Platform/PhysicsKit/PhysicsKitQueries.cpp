// Scene queries: rays, sweeps and overlaps over the scene's Bullet world. Bullet finds the raw hits;
// the filters, the block and touch rules and the delivery to the hit callback are the kit's.
#include <algorithm>
#include <cmath>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAccess.h"

namespace physx
{
namespace
{
btVector3 Bt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
PxVec3 Px(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}
btTransform Bt(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), Bt(t.p));
}

// A zero-length vector is tested before normalized(), which would divide by its length; it yields
// a default-constructed vector instead. Callers pass contact and hit normals through here.
PxVec3 UnitOrZero(const btVector3& n)
{
    return n.length2() > 0 ? Px(n.normalized()) : PxVec3();
}

// Accepts any finite direction that is not zero, not just unit ones: (0, 0, 5) passes. The casts
// normalise it before scaling by the reach, so a long vector does not lengthen the query.
bool UnitDirection(const PxVec3& d)
{
    return d.isFinite() && (d.x != 0 || d.y != 0 || d.z != 0);
}

// Zero and infinity both pass. Zero leaves a sweep with nothing but its start overlaps, and
// infinity is cut to a finite length before Bullet sees it.
bool ValidDistance(float distance)
{
    return !std::isnan(distance) && distance >= 0;
}

// Query geometries may be of any non-negative size; Bullet takes them as they are.
bool ValidQueryGeometry(const PxGeometry& g)
{
    // Every public query taking a geometry runs this test before it builds a QueryShape. Since
    // other geometry types are refused here, a QueryShape built afterwards has a non-null shape.
    switch (g.getType())
    {
    case eBOX:
    {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        return h.isFinite() && h.x >= 0 && h.y >= 0 && h.z >= 0;
    }
    case eSPHERE:
    {
        float r = static_cast<const PxSphereGeometry&>(g).radius;
        return std::isfinite(r) && r >= 0;
    }
    case eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
        return std::isfinite(c.radius) && std::isfinite(c.halfHeight) && c.radius >= 0 && c.halfHeight >= 0;
    }
    default:
        return false;
    }
}

// The shape a query casts or tests, built on the stack.
struct QueryShape
{
    // An unsupported type leaves shape null, so the geometry has to pass ValidQueryGeometry first.
    explicit QueryShape(const PxGeometry& g)
    {
        switch (g.getType())
        {
        case eBOX:
        {
            const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
            // Half extents of (1, 1, 0.02) give a margin of min(0.04, 0.02 * 0.5) = 0.01, while
            // (1, 1, 1) keeps 0.04. Without the cut, the margin of a thin box would exceed its
            // half thickness.
            btBoxShape* b = new (&storage) btBoxShape(Bt(h));
            // The margin lies inside the box; thin boxes keep theirs below half their thickness.
            b->setMargin(std::min(0.04f, std::min(h.x, std::min(h.y, h.z)) * 0.5f));
            shape = b;
            break;
        }
        case eSPHERE:
            shape = new (&storage) btSphereShape(static_cast<const PxSphereGeometry&>(g).radius);
            break;
        case eCAPSULE:
        {
            const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
            // Bullet's capsule height is the distance between the two cap centres, hence the
            // doubling: radius 0.5 and halfHeight 1.5 give a height of 3 and a total length of 4.
            // The X variant lays the axis along local x.
            shape = new (&storage) btCapsuleShapeX(c.radius, 2.0f * c.halfHeight);
            break;
        }
        default:
            break;
        }
    }
    ~QueryShape()
    {
        // The shape was made by placement new inside storage, so its destructor is called by hand
        // and nothing is deleted. The call is virtual and reaches the concrete type.
        if (shape != nullptr)
            shape->~btConvexShape();
    }
    // Copying is barred because shape points into this object's own storage: a copy would point at
    // the source's bytes and destroy the same shape twice.
    QueryShape(const QueryShape&) = delete;
    QueryShape& operator=(const QueryShape&) = delete;
    // Large enough for each of the three kinds.
    alignas(16) unsigned char storage[std::max(sizeof(btBoxShape), std::max(sizeof(btSphereShape), sizeof(btCapsuleShapeX)))];
    btConvexShape* shape = nullptr;
};

// Returns a reference into the holder, so the holder must outlive its use. Any type other than
// sphere and capsule yields the box member.
const PxGeometry& GeometryOf(const PxGeometryHolder& h)
{
    if (h.type == eSPHERE)
        return h.sphere;
    if (h.type == eCAPSULE)
        return h.capsule;
    return h.box;
}

// How far a cast from the origin can meet anything: past the far corner of everything the scene
// holds. Keeps Bullet's arithmetic away from huge and infinite distances.
float Reach(btCollisionWorld& world, const PxVec3& origin, float distance, float size)
{
    // An empty world has no meaningful bounds. The zero tells callers to skip the cast altogether.
    if (world.getNumCollisionObjects() == 0)
        return 0;
    btVector3 lo, hi;
    world.getBroadphase()->getBroadphaseAabb(lo, hi);
    btVector3 o = Bt(origin);
    // For each axis this takes the larger distance from the origin to either side, which together
    // give the far corner. With bounds of -10 to 10 on each axis and an origin of (0, 0, 20), it
    // is (10, 10, 30), length about 33.2. A ray of infinite distance is then cut to about 34.2,
    // while one of distance 5 stays at 5.
    btVector3 far(std::max(std::fabs(lo.x() - o.x()), std::fabs(hi.x() - o.x())), std::max(std::fabs(lo.y() - o.y()), std::fabs(hi.y() - o.y())),
                  std::max(std::fabs(lo.z() - o.z()), std::fabs(hi.z() - o.z())));
    float limit = far.length() + size + 1.0f;
    // Overflowing or infinite bounds end here. The fallback is large, yet its square, 1e36, still
    // fits in a float, so length computations on the cast do not overflow.
    if (!std::isfinite(limit))
        limit = 1e18f;
    return std::min(distance, limit);
}

// Whether the shape takes part in a query of these flags, and as which kind of hit.
PxQueryHitType::Enum PreFilter(const PxShape* shape, const PxQueryFilterData& fd, PxQueryFilterCallback* filter, PxU32& hitFlags)
{
    // The cheap tests come first, so the caller's filter is not asked about shapes that are closed
    // to queries or of a kind the query leaves out.
    if (shape == nullptr || (shape->getFlags() & eSCENE_QUERY_SHAPE) == 0)
        return PxQueryHitType::eNONE;
    const PxRigidActor* actor = shape->getActor();
    // Any actor that is not a rigid static counts as dynamic here.
    const PxU32 kind = actor->getType() == eRIGID_STATIC ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC;
    if ((fd.flags & kind) == 0)
        return PxQueryHitType::eNONE;
    // The callback is asked only when the query sets ePREFILTER and a filter is given; otherwise
    // the shape blocks. hitFlags goes by reference, so the filter may change the flags for this
    // one shape.
    if ((fd.flags & PxQueryFlag::ePREFILTER) != 0 && filter != nullptr)
        return filter->preFilter(fd.data, shape, actor, hitFlags);
    return PxQueryHitType::eBLOCK;
}

// The filter's answer for each shape of one query, asked once: before Bullet's narrow phase for
// objects of one shape (so rejected shapes cost no contact or sweep test), else when hit.
class Decisions
{
public:
    // Clears the list shared by all instances, so a second Decisions made while the first is still
    // in use would wipe its answers. The filter data is kept by reference and must outlive this
    // object.
    Decisions(const PxQueryFilterData& fd, PxQueryFilterCallback* filter, PxU32 hitFlags) : m_Data(fd), m_Filter(filter), m_HitFlags(hitFlags)
    {
        m_Known.clear();
    }
    PxQueryHitType::Enum Decide(const PxShape* shape, PxU32& flags)
    {
        // A linear search by shape pointer. Rejections are remembered too, so a shape answered
        // eNONE is not put to the filter again.
        for (const Known& k : m_Known)
            if (k.shape == shape)
            {
                flags = k.flags;
                return k.type;
            }
        Known k;
        k.shape = shape;
        // Each new shape starts from the query's own flags, so a change the filter made for one
        // shape does not leak into the next.
        k.flags = m_HitFlags;
        k.type = PreFilter(shape, m_Data, m_Filter, k.flags);
        m_Known.push_back(k);
        flags = k.flags;
        return k.type;
    }
    // False when the object's one shape is rejected.
    bool Wanted(const btBroadphaseProxy* proxy)
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Child index -1 asks for the shape of the object as a whole, since no child is known
        // before the narrow phase.
        const PxShape* shape = object != nullptr ? kit::ShapeOfObject(object, -1) : nullptr;
        PxU32 flags;
        // An object with no single shape must pass here: its children can be told apart only once
        // a hit names one, and the collectors or their callers decide then. The flags are dropped
        // because a later Decide returns the remembered ones.
        return shape == nullptr || Decide(shape, flags) != PxQueryHitType::eNONE;
    }

private:
    struct Known
    {
        const PxShape* shape;
        PxU32 flags;
        PxQueryHitType::Enum type;
    };
    const PxQueryFilterData& m_Data;
    PxQueryFilterCallback* m_Filter;
    PxU32 m_HitFlags;
    // Queries run on one thread and never inside each other: the list is reused.
    static std::vector<Known> m_Known;

public:
    // Swapping with an empty temporary frees the memory; clear() would keep the capacity.
    static void ReleaseKnown() { std::vector<Known>().swap(m_Known); }
};
std::vector<Decisions::Known> Decisions::m_Known;

template<class Hit>
struct Found
{
    Hit hit;
    PxQueryHitType::Enum type;
};

// Hands what a query found to its callback: the nearest block, then the touches not beyond it in
// the order found, in batches of the callback's buffer. A batch answered false ends the delivery.
template<class Hit>
bool Deliver(std::vector<Found<Hit>>& found, PxHitCallback<Hit>& call, bool noBlock)
{
    // The block is settled in a first pass because it decides which touches survive the second.
    // With touches at 2, 5 and 9 and a block at 6, the touches at 2 and 5 are delivered and the
    // one at 9 is dropped; a touch at exactly 6 would stay.
    call.hasBlock = false;
    call.nbTouches = 0;
    const Found<Hit>* block = nullptr;
    // The comparison is strict, so of two blocks at the same distance the first one found wins.
    // With noBlock set no block is chosen at all.
    for (const Found<Hit>& f : found)
        if (f.type == PxQueryHitType::eBLOCK && !noBlock && (block == nullptr || f.hit.distance < block->hit.distance))
            block = &f;
    if (block != nullptr)
    {
        call.block = block->hit;
        call.hasBlock = true;
    }
    bool going = true;
    for (const Found<Hit>& f : found)
    {
        // Under noBlock a blocking hit is handed over as a touch, and since block stays null
        // nothing is cut by distance.
        const bool touch = f.type == PxQueryHitType::eTOUCH || (noBlock && f.type == PxQueryHitType::eBLOCK);
        if (!touch || (block != nullptr && f.hit.distance > block->hit.distance))
            continue;
        // Without a buffer for touches only the block is delivered.
        if (call.touches == nullptr || call.maxNbTouches == 0)
            break;
        // The buffer is flushed only when another touch needs the room. A buffer of 2 and five
        // touches give batches of 2, 2 and 1, the last one sent after the loop.
        if (call.nbTouches == call.maxNbTouches)
        {
            going = call.processTouches(call.touches, call.nbTouches);
            if (!going)
                break;
            call.nbTouches = 0;
        }
        call.touches[call.nbTouches++] = f.hit;
    }
    // Sends the last batch, full or partial. It is skipped after a refusal, since the buffer then
    // still holds the batch that was just delivered.
    if (going && call.nbTouches > 0)
        call.processTouches(call.touches, call.nbTouches);
    call.finalizeQuery();
    // Cleared only now because block points into this list.
    found.clear();
    return call.hasAnyHits();
}

template<class Hit>
std::vector<Found<Hit>>& ScratchStorage()
{
    // One list per hit type. It is reached through its own function so that ReleaseQueryScratch
    // can free it as well as Scratch reuse it.
    static std::vector<Found<Hit>> s_Found;
    return s_Found;
}

template<class Hit>
std::vector<Found<Hit>>& Scratch()
{
    // Queries run on one thread and never inside each other: the lists are reused (until the SDK
    // is released).
    std::vector<Found<Hit>>& found = ScratchStorage<Hit>();
    // clear() keeps the capacity, so repeated queries stop allocating once the list has grown
    // enough.
    found.clear();
    return found;
}

void FillLocation(PxLocationHit& h, PxShape* shape, PxU32 hitFlags, const PxVec3& position, const PxVec3& normal, float distance)
{
    // Writes every field whatever the flags say; the flags only tell the reader which ones count.
    // The shape must not be null, as its actor is read from it.
    h.shape = shape;
    h.actor = shape->getActor();
    // All bits set stands for no face. MeshFace replaces it when the hit names a triangle, so it
    // has to run after this.
    h.faceIndex = 0xFFFFFFFFu;
    // Only these four bits are copied to the hit; others, such as eMTD, steer the query and are
    // dropped.
    h.flags = static_cast<PxU16>(hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV));
    h.position = position;
    h.normal = normal;
    h.distance = distance;
}

// The face of a triangle-mesh or height-field shape a hit names, and the hit's barycentric place inside it.
void MeshFace(PxLocationHit& h, const btCollisionWorld::LocalShapeInfo* info, float* u, float* v)
{
    // Works from h.shape and h.position, so FillLocation must come first. Each early return leaves
    // u and v as they were, and the face index too if it was not yet set.
    PxVec3 corners[3], q;
    if (info != nullptr && h.shape != nullptr && h.shape->getGeometryType() == eHEIGHTFIELD)
    {
        // The height field's triangle: its cell's material follows from it.
        if (info->m_triangleIndex < 0)
            return;
        h.faceIndex = PxU32(info->m_triangleIndex);
        // Sweeps pass null for u and v and stop here with just the face index.
        if (u == nullptr || !kit::HeightFieldFaceCorners(*h.shape, h.faceIndex, corners))
            return;
        // The hit position is in world space and the corners are in the shape's space, so the
        // inverse pose brings the point to them.
        q = PxShapeGlobalPose(*h.shape).getInverse().transform(h.position);
    }
    else
    {
        PxTriangleMeshGeometry g;
        // Shapes that are not triangle meshes leave here, including those whose triangle index
        // really names a compound's child.
        if (info == nullptr || h.shape == nullptr || !h.shape->getTriangleMeshGeometry(g) || g.triangleMesh == nullptr)
            return;
        const PxU32 face = PxU32(info->m_triangleIndex);
        // The index is checked against the mesh before it is used to read the triangle list, for
        // negative values as well as for those past the end.
        if (info->m_triangleIndex < 0 || face >= g.triangleMesh->getNbTriangles())
            return;
        h.faceIndex = face;
        if (u == nullptr)
            return;
        // Three vertex indices per face: face 4 uses entries 12, 13 and 14.
        const PxU32* t = g.triangleMesh->getTriangles() + size_t(face) * 3;
        const PxVec3* p = g.triangleMesh->getVertices();
        for (int i = 0; i < 3; ++i)
            corners[i] = p[t[i]];
        const PxVec3 local = PxShapeGlobalPose(*h.shape).getInverse().transform(h.position);
        const PxVec3& s = g.scale.scale;
        // The vertices are stored unscaled, so the point is divided by the scale instead of
        // scaling three corners. Barycentric coordinates are the same either way.
        q = PxVec3(local.x / s.x, local.y / s.y, local.z / s.z);
    }
    // Solves d = u * e1 + v * e2 by least squares, which also copes with a point slightly off the
    // plane. For e1 = (2, 0, 0), e2 = (0, 4, 0) and d = (1, 1, 0): a11 = 4, a12 = 0, a22 = 16, b1
    // = 2, b2 = 4 and det = 64, so u = 32 / 64 = 0.5 and v = 16 / 64 = 0.25.
    const PxVec3 e1 = corners[1] - corners[0], e2 = corners[2] - corners[0], d = q - corners[0];
    auto dot = [](const PxVec3& a, const PxVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const float a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2), b1 = dot(d, e1), b2 = dot(d, e2);
    const float det = a11 * a22 - a12 * a12;
    // A triangle with no area has no unique answer and would divide by zero.
    if (det == 0)
        return;
    *u = (a22 * b1 - a12 * b2) / det;
    *v = (a11 * b2 - a12 * b1) / det;
}

// Turns Bullet's ray hits into kit hits as they arrive. It filters each one, appends the accepted
// ones to the shared list in the order Bullet finds them, and leaves sorting out the nearest block
// to Deliver.
class RayCollector : public btCollisionWorld::RayResultCallback
{
public:
    RayCollector(std::vector<Found<PxRaycastHit>>& found, const PxQueryFilterData& fd, PxQueryFilterCallback* filter, PxU32 hitFlags, float reach)
        : m_Found(found), m_Data(fd), m_Filter(filter), m_HitFlags(hitFlags), m_Reach(reach)
    {
    }
    // Once an any-hit query has its block, the remaining objects are refused here. This replaces
    // the base class's group and mask test, so those play no part in rays.
    bool needsCollision(btBroadphaseProxy*) const override { return !m_Done; }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        // Bullet uses the triangle index both for a mesh's triangle and for a compound's child.
        // Without shape info the object is taken as a whole, as -1.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        PxShape* shape = kit::ShapeOfObject(r.m_collisionObject, child);
        PxU32 flags = m_HitFlags;
        // The filter is asked for each hit, without the memory that Decisions gives sweeps and
        // overlaps, so a mesh hit in several triangles may ask several times.
        PxQueryHitType::Enum type = PreFilter(shape, m_Data, m_Filter, flags);
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        // A normal given in the object's space is rotated to world space by its basis alone;
        // translation must not touch a direction.
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Found<PxRaycastHit> f;
        // The ray's end lies exactly m_Reach from its start, so the fraction scales straight to a
        // distance: 0.25 of a reach of 34 is 8.5.
        const float distance = r.m_hitFraction * m_Reach;
        FillLocation(f.hit, shape, flags, Px(m_rayFrom.lerp(m_rayTo, r.m_hitFraction)), UnitOrZero(n), distance);
        MeshFace(f.hit, r.m_localShapeInfo, &f.hit.u, &f.hit.v);
        // Runs after the position, face and barycentric values are filled in, so the callback can
        // judge by them. Its answer replaces that of the first filter.
        if ((m_Data.flags & PxQueryFlag::ePOSTFILTER) != 0 && m_Filter != nullptr)
            type = m_Filter->postFilter(m_Data.data, f.hit);
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        f.type = type;
        m_Found.push_back(f);
        // Touches do not shorten the ray, so shapes behind them are still found. A touch reported
        // before a nearer block stays in the list, and Deliver drops it.
        if (type == PxQueryHitType::eBLOCK)
        {
            // Nothing beyond a block is reported: later shapes are cut to it.
            m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
            if ((m_Data.flags & PxQueryFlag::eANY_HIT) != 0)
                m_Done = true;
        }
        return m_closestHitFraction;
    }
    // Both ends must be set before rayTest runs, as hit positions are interpolated between them.
    btVector3 m_rayFrom, m_rayTo;

private:
    std::vector<Found<PxRaycastHit>>& m_Found;
    const PxQueryFilterData& m_Data;
    PxQueryFilterCallback* m_Filter;
    PxU32 m_HitFlags;
    float m_Reach;
    bool m_Done = false;
};

// The query shapes that overlap the geometry at the pose, each once.
class OverlapCollector : public btCollisionWorld::ContactResultCallback
{
public:
    OverlapCollector(const btCollisionObject* query, std::vector<PxShape*>& shapes, Decisions& decisions)
        : m_Query(query), m_Shapes(shapes), m_Decisions(decisions)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // The base class's group and mask test goes first because it is cheaper than asking the
        // filter.
        return ContactResultCallback::needsCollision(proxy) && m_Decisions.Wanted(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1, int, int) override
    {
        // Bullet also reports points that are close but still apart, with a positive distance.
        // Zero, a bare touch, counts as an overlap.
        if (cp.getDistance() > 0)
            return 0;
        // Bullet may put the query object on either side of the pair, so the scene's side is the
        // one that is not the query.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == m_Query ? w1 : w0;
        PxShape* shape = kit::ShapeOfObject(other->getCollisionObject(), other->m_index);
        // One shape can give several contact points; the search keeps it to one entry.
        if (shape != nullptr && std::find(m_Shapes.begin(), m_Shapes.end(), shape) == m_Shapes.end())
            m_Shapes.push_back(shape);
        return 0;
    }

private:
    const btCollisionObject* m_Query;
    std::vector<PxShape*>& m_Shapes;
    Decisions& m_Decisions;
};

std::vector<PxShape*>& OverlapScratchStorage()
{
    static std::vector<PxShape*> s_Shapes;
    return s_Shapes;
}

std::vector<PxShape*>& OverlapScratch()
{
    std::vector<PxShape*>& shapes = OverlapScratchStorage();
    shapes.clear();
    return shapes;
}

void Overlapping(btCollisionWorld& world, btConvexShape* shape, const PxTransform& pose, std::vector<PxShape*>& shapes, Decisions& decisions)
{
    // The query object lives only for this call and is not added to the world.
    btCollisionObject query;
    query.setCollisionShape(shape);
    query.setWorldTransform(Bt(pose));
    // The list may still hold shapes the filter rejects, namely children of objects with several
    // shapes, so callers must put each one to Decide again.
    OverlapCollector collector(&query, shapes, decisions);
    world.contactTest(&query, collector);
}

// The counterpart of RayCollector for moving shapes. It shares the Decisions of the start overlap
// test, so a shape judged there is not put to the filter again, and it skips the shapes found
// there.
class SweepCollector : public btCollisionWorld::ConvexResultCallback
{
public:
    SweepCollector(std::vector<Found<PxSweepHit>>& found, const std::vector<PxShape*>& skip, const PxQueryFilterData& fd,
                   PxQueryFilterCallback* filter, PxU32 hitFlags, float reach, const PxRigidActor* exclude, Decisions& decisions)
        : m_Found(found), m_Skip(skip), m_Data(fd), m_Filter(filter), m_HitFlags(hitFlags), m_Reach(reach), m_Exclude(exclude), m_Decisions(decisions)
    {
    }
    // The cheap tests go first, so the filter is not asked once an any-hit query has its block.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return !m_Done && ConvexResultCallback::needsCollision(proxy) && m_Decisions.Wanted(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        PxShape* shape = kit::ShapeOfObject(r.m_hitCollisionObject, child);
        // A shape met at the start was reported at distance 0 already.
        if (shape == nullptr || std::find(m_Skip.begin(), m_Skip.end(), shape) != m_Skip.end() || shape->getActor() == m_Exclude)
            return m_closestHitFraction;
        PxU32 flags = m_HitFlags;
        PxQueryHitType::Enum type = m_Decisions.Decide(shape, flags);
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Found<PxSweepHit> f;
        // Despite its name, Bullet gives m_hitPointLocal in world space for convex sweeps, so it
        // is used without a transform, unlike the normal.
        FillLocation(f.hit, shape, flags, Px(r.m_hitPointLocal), UnitOrZero(n), r.m_hitFraction * m_Reach);
        // A sweep hit gets a face index but no barycentric coordinates.
        MeshFace(f.hit, r.m_localShapeInfo, nullptr, nullptr);
        if ((m_Data.flags & PxQueryFlag::ePOSTFILTER) != 0 && m_Filter != nullptr)
            type = m_Filter->postFilter(m_Data.data, f.hit);
        if (type == PxQueryHitType::eNONE)
            return m_closestHitFraction;
        f.type = type;
        m_Found.push_back(f);
        if (type == PxQueryHitType::eBLOCK)
        {
            m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
            if ((m_Data.flags & PxQueryFlag::eANY_HIT) != 0)
                m_Done = true;
        }
        return m_closestHitFraction;
    }

private:
    std::vector<Found<PxSweepHit>>& m_Found;
    // This is the shared overlap list, which must not be refilled while the sweep runs.
    const std::vector<PxShape*>& m_Skip;
    const PxQueryFilterData& m_Data;
    PxQueryFilterCallback* m_Filter;
    PxU32 m_HitFlags;
    float m_Reach;
    const PxRigidActor* m_Exclude;
    Decisions& m_Decisions;
    bool m_Done = false;
};

// The radius of a sphere around the geometry's centre that holds all of it: a box of half extents
// (1, 2, 2) gives 3, and a capsule of radius 0.5 and halfHeight 1.5 gives 2. It lengthens the
// reach so that the whole shape can pass the far side.
float BoundingSize(const PxGeometry& g)
{
    switch (g.getType())
    {
    case eBOX:
    {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        return std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    }
    case eSPHERE:
        return static_cast<const PxSphereGeometry&>(g).radius;
    case eCAPSULE:
        return static_cast<const PxCapsuleGeometry&>(g).radius + static_cast<const PxCapsuleGeometry&>(g).halfHeight;
    default:
        return 0;
    }
}

// The deepest contact of the query object with the target: on the target, the way out for the query.
class DeepestContact : public btCollisionWorld::ContactResultCallback
{
public:
    // The query object is needed only to tell the two sides of a contact apart. Null will do for
    // an instance that merely carries a result.
    explicit DeepestContact(const btCollisionObject* query) : m_Query(query) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper*, int, int) override
    {
        const float d = cp.getDistance();
        // Penetration is negative, so deeper means smaller: after -0.1 a contact at -0.3 replaces
        // it, and a later -0.2 is ignored.
        if (d > 0 || (found && d >= depth))
            return 0;
        found = true;
        depth = d;
        // The normal on B points towards A.
        if (w0->getCollisionObject() == m_Query)
        {
            normal = cp.m_normalWorldOnB;
            point = cp.getPositionWorldOnB();
        }
        else
        {
            normal = -cp.m_normalWorldOnB;
            point = cp.getPositionWorldOnA();
        }
        return 0;
    }
    bool found = false;
    float depth = 0;
    btVector3 normal, point;

private:
    const btCollisionObject* m_Query;
};

// The deepest contact of the query shape at its pose with one scene shape as built.
bool DeepestContactWith(btCollisionWorld& world, btConvexShape* queryShape, const PxTransform& pose, const PxShape& shape, DeepestContact& contact)
{
    // The target is built from this one shape, so for an actor with several shapes the contact
    // belongs to the shape asked about and not to a neighbour.
    btCollisionShape* targetShape = kit::BtShapeOf(shape);
    if (targetShape == nullptr)
        return false;
    btCollisionObject target;
    target.setCollisionShape(targetShape);
    target.setWorldTransform(Bt(PxShapeGlobalPose(shape)));
    btCollisionObject query;
    query.setCollisionShape(queryShape);
    query.setWorldTransform(Bt(pose));
    // A collector of its own is needed because it must know the address of the query object made
    // here. The result is copied out only on success, so contact is untouched when false is
    // returned.
    DeepestContact found(&query);
    world.contactPairTest(&query, &target, found);
    if (!found.found)
        return false;
    contact.found = true;
    contact.depth = found.depth;
    contact.normal = found.normal;
    contact.point = found.point;
    return true;
}

// The raw hits of one sweep (the shapes met at the start first: at distance 0, or with eMTD at the
// deepest contact, minus its depth, the normal the way out), filtered.
void SweepFind(btCollisionWorld& world, std::vector<Found<PxSweepHit>>& found, const PxGeometry& geometry, const PxTransform& pose,
               const PxVec3& unitDir, float distance, PxU32 hitFlags, const PxQueryFilterData& fd, PxQueryFilterCallback* filter,
               const PxRigidActor* exclude)
{
    QueryShape q(geometry);
    Decisions decisions(fd, filter, hitFlags);
    // This list serves twice: as the shapes met at the start, and then as the ones the cast must
    // skip.
    std::vector<PxShape*>& start = OverlapScratch();
    Overlapping(world, q.shape, pose, start, decisions);
    const PxVec3 back = unitDir * -1.0f;
    bool anyHitDone = false;
    for (PxShape* shape : start)
    {
        if (shape->getActor() == exclude)
            continue;
        PxU32 flags = hitFlags;
        // Usually this returns the answer remembered from the overlap test. For a child of an
        // object with several shapes it may be the first time the filter is asked.
        PxQueryHitType::Enum type = decisions.Decide(shape, flags);
        if (type == PxQueryHitType::eNONE)
            continue;
        Found<PxSweepHit> f;
        DeepestContact contact(nullptr);
        // With eMTD the distance is the contact's own, so a shape sunk in by 0.2 reports -0.2 and
        // wins over a block at 0. Without it, or when no contact is found, the pose's position is
        // no real contact point, so the position flag is cleared and the normal simply faces
        // against the motion.
        if ((hitFlags & PxHitFlag::eMTD) != 0 && DeepestContactWith(world, q.shape, pose, *shape, contact))
            FillLocation(f.hit, shape, flags | PxHitFlag::ePOSITION, Px(contact.point), UnitOrZero(contact.normal), contact.depth);
        else
            FillLocation(f.hit, shape, flags & ~PxHitFlag::ePOSITION, pose.p, back, 0);
        if ((fd.flags & PxQueryFlag::ePOSTFILTER) != 0 && filter != nullptr)
            type = filter->postFilter(fd.data, f.hit);
        if (type == PxQueryHitType::eNONE)
            continue;
        f.type = type;
        found.push_back(f);
        // Any-hit needs no cast once a start shape blocks. In other queries the cast still runs,
        // and Deliver drops whatever lies beyond that block.
        if (type == PxQueryHitType::eBLOCK && (fd.flags & PxQueryFlag::eANY_HIT) != 0)
            anyHitDone = true;
    }
    const float reach = Reach(world, pose.p, distance, BoundingSize(geometry));
    // The reach is zero for an empty world or a sweep of no length; the start overlaps are then
    // the whole answer.
    if (anyHitDone || reach <= 0)
        return;
    const btVector3 len = Bt(unitDir).normalized() * reach;
    btTransform from = Bt(pose), to = from;
    // Only the origin moves, so the shape keeps its rotation throughout the sweep.
    to.setOrigin(from.getOrigin() + len);
    SweepCollector collector(found, start, fd, filter, hitFlags, reach, exclude, decisions);
    world.convexSweepTest(q.shape, from, to, collector, 0);
}

// Always returns false, so a query can report the bad argument and leave in one statement.
bool Refuse(const char* what)
{
    kit::ReportError(eINVALID_PARAMETER, what);
    return false;
}
} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxHitCallback<PxRaycastHit>& hitCall, PxU32 hitFlags,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void*) const
{
    // Reset before the arguments are checked, so a refused query does not leave an earlier result
    // in a reused callback. A refusal does not reach finalizeQuery.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!origin.isFinite() || !UnitDirection(unitDir) || !ValidDistance(distance))
        return Refuse("PxScene::raycast: the origin, direction or distance is not valid.");
    btCollisionWorld& world = kit::WorldOf(m_Impl);
    std::vector<Found<PxRaycastHit>>& found = Scratch<PxRaycastHit>();
    // A ray has no thickness, hence the size of 0.
    const float reach = Reach(world, origin, distance, 0);
    if (reach > 0)
    {
        RayCollector collector(found, filterData, filterCall, hitFlags, reach);
        collector.m_rayFrom = Bt(origin);
        // The end is set exactly reach away, which is what lets the collector turn hit fractions
        // into distances.
        collector.m_rayTo = Bt(origin) + Bt(unitDir).normalized() * reach;
        world.rayTest(collector.m_rayFrom, collector.m_rayTo, collector);
    }
    // Runs even when the cast was skipped, so the callback is still finalised.
    return Deliver(found, hitCall, (filterData.flags & PxQueryFlag::eNO_BLOCK) != 0);
}

bool PxScene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxHitCallback<PxSweepHit>& hitCall,
                    PxU32 hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void*, float) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!ValidQueryGeometry(geometry) || !pose.isFinite() || !UnitDirection(unitDir) || !ValidDistance(distance))
        return Refuse("PxScene::sweep: the geometry, pose, direction or distance is not valid.");
    std::vector<Found<PxSweepHit>>& found = Scratch<PxSweepHit>();
    SweepFind(kit::WorldOf(m_Impl), found, geometry, pose, unitDir, distance, hitFlags, filterData, filterCall, nullptr);
    return Deliver(found, hitCall, (filterData.flags & PxQueryFlag::eNO_BLOCK) != 0);
}

bool PxScene::sweepSingle(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxU32 hitFlags, PxSweepHit& hit,
                          const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const void* cache, float inflation) const
{
    PxSweepBuffer buffer;
    PxQueryFilterData fd = filterData;
    // With eNO_BLOCK left on, blocks would be handed over as touches and hasBlock would stay false
    // even on a hit.
    fd.flags &= ~static_cast<PxU32>(PxQueryFlag::eNO_BLOCK);
    // On a miss or a refused argument hit is left as the caller had it.
    if (!sweep(geometry, pose, unitDir, distance, buffer, hitFlags, fd, filterCall, cache, inflation) || !buffer.hasBlock)
        return false;
    hit = buffer.block;
    return true;
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxHitCallback<PxOverlapHit>& hitCall, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!ValidQueryGeometry(geometry) || !pose.isFinite())
        return Refuse("PxScene::overlap: the geometry or pose is not valid.");
    QueryShape q(geometry);
    std::vector<PxShape*>& shapes = OverlapScratch();
    // Overlap hits carry no location, so there are no hit flags to pass on.
    Decisions decisions(filterData, filterCall, 0);
    Overlapping(kit::WorldOf(m_Impl), q.shape, pose, shapes, decisions);
    std::vector<Found<PxOverlapHit>>& found = Scratch<PxOverlapHit>();
    for (PxShape* shape : shapes)
    {
        PxU32 flags = 0;
        // Shapes of objects with several shapes may get their first answer here; the others are
        // remembered from the overlap test.
        PxQueryHitType::Enum type = decisions.Decide(shape, flags);
        if (type == PxQueryHitType::eNONE)
            continue;
        Found<PxOverlapHit> f;
        f.hit.shape = shape;
        f.hit.actor = shape->getActor();
        f.type = type;
        found.push_back(f);
        // Any-hit stops at the first block. Touches do not stop it, and those gathered before the
        // block are still delivered.
        if (type == PxQueryHitType::eBLOCK && (filterData.flags & PxQueryFlag::eANY_HIT) != 0)
            break;
    }
    // Overlaps have no distance: touches are never cut by the block.
    const bool noBlock = (filterData.flags & PxQueryFlag::eNO_BLOCK) != 0;
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    bool going = true;
    for (const Found<PxOverlapHit>& f : found)
    {
        if (f.type == PxQueryHitType::eBLOCK && !noBlock)
        {
            // With no distance to compare, the first block found is the one reported; later ones
            // are dropped and do not turn into touches.
            if (!hitCall.hasBlock)
            {
                hitCall.block = f.hit;
                hitCall.hasBlock = true;
            }
            continue;
        }
        // After a refusal the loop goes on without storing touches, because a block may still
        // follow in the list.
        if (!going || hitCall.touches == nullptr || hitCall.maxNbTouches == 0)
            continue;
        if (hitCall.nbTouches == hitCall.maxNbTouches)
        {
            going = hitCall.processTouches(hitCall.touches, hitCall.nbTouches);
            if (!going)
                continue;
            hitCall.nbTouches = 0;
        }
        hitCall.touches[hitCall.nbTouches++] = f.hit;
    }
    if (going && hitCall.nbTouches > 0)
        hitCall.processTouches(hitCall.touches, hitCall.nbTouches);
    hitCall.finalizeQuery();
    found.clear();
    return hitCall.hasAnyHits();
}

bool PxScene::overlapAny(const PxGeometry& geometry, const PxTransform& pose, PxOverlapHit& hit, const PxQueryFilterData& filterData,
                         PxQueryFilterCallback* filterCall) const
{
    PxOverlapBuffer buffer;
    PxQueryFilterData fd = filterData;
    fd.flags = (fd.flags | PxQueryFlag::eANY_HIT) & ~static_cast<PxU32>(PxQueryFlag::eNO_BLOCK);
    // Every accepted shape counts as the answer, whatever kind of hit the filter makes it.
    struct AnyFilter : PxQueryFilterCallback
    {
        // overlap() is always told to prefilter so that this filter is asked, and the prefilter
        // member remembers whether the caller wanted that for its own.
        PxQueryFilterCallback* inner = nullptr;
        bool prefilter = false;
        PxQueryHitType::Enum preFilter(const PxFilterData& d, const PxShape* s, const PxRigidActor* a, PxU32& f) override
        {
            // A touch from the caller's filter is raised to a block, since only a block ends the
            // search and fills buffer.block. Without a caller's prefilter every shape is accepted.
            PxQueryHitType::Enum t = prefilter && inner != nullptr ? inner->preFilter(d, s, a, f) : PxQueryHitType::eBLOCK;
            return t == PxQueryHitType::eNONE ? t : PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }
    } any;
    any.inner = filterCall;
    any.prefilter = (filterData.flags & PxQueryFlag::ePREFILTER) != 0;
    // Set after any.prefilter has taken the caller's own choice; this bit is for AnyFilter.
    fd.flags |= PxQueryFlag::ePREFILTER;
    if (!overlap(geometry, pose, buffer, fd, &any) || !buffer.hasBlock)
        return false;
    hit = buffer.block;
    return true;
}

namespace
{
// The body's query shapes with their world poses, cast one after another.
template<class Each>
void ForEachQueryShape(PxRigidBody& body, Each each)
{
    const PxU32 count = body.getNbShapes();
    for (PxU32 i = 0; i < count; ++i)
    {
        PxShape* shape = nullptr;
        // Fetches one shape at a time, starting at index i, which avoids a buffer for the whole
        // list.
        body.getShapes(&shape, 1, i);
        if (shape == nullptr || (shape->getFlags() & eSCENE_QUERY_SHAPE) == 0)
            continue;
        // The index counts all of the body's shapes, including those skipped: if shape 0 is closed
        // to queries, the first call gets 1. Callers report this number as the shape index.
        each(i, *shape);
    }
}

// Keeps the body's own shapes out of its sweeps, then asks the caller's filter.
struct ExcludeBody : PxQueryFilterCallback
{
    ExcludeBody(const PxRigidActor* b, PxQueryFilterCallback* f, PxU32 flags) : body(b), inner(f), callerFlags(flags) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& d, const PxShape* s, const PxRigidActor* a, PxU32& f) override
    {
        // Tested before the caller's filter, which is therefore not asked about the body's own
        // shapes.
        if (a == body)
            return PxQueryHitType::eNONE;
        // SweepBody always sets ePREFILTER so that this filter runs. Whether the caller asked for
        // it is known only from callerFlags.
        if ((callerFlags & PxQueryFlag::ePREFILTER) != 0 && inner != nullptr)
            return inner->preFilter(d, s, a, f);
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData& d, const PxQueryHit& h) override
    {
        // Reached only when the caller's flags hold ePOSTFILTER, which SweepBody passes on
        // unchanged.
        return inner != nullptr ? inner->postFilter(d, h) : PxQueryHitType::eBLOCK;
    }
    const PxRigidActor* body;
    PxQueryFilterCallback* inner;
    PxU32 callerFlags;
};

// Every touch of a sweep, in order.
struct CollectTouches : PxHitCallback<PxSweepHit>
{
    // Hits arrive in batches of up to 32 and are appended to all: 40 touches come as 32 and then
    // 8. Returning true each time keeps the delivery going to the end.
    CollectTouches() : PxHitCallback<PxSweepHit>(buffer, 32) {}
    bool processTouches(const PxSweepHit* hits, PxU32 count) override
    {
        all.insert(all.end(), hits, hits + count);
        return true;
    }
    PxSweepHit buffer[32];
    std::vector<PxSweepHit> all;
};

// One sweep of each of the body's query shapes: the nearest block and the touches not beyond it.
void SweepBody(PxRigidBody& body, const PxScene& scene, const PxVec3& unitDir, float distance, PxU32 outputFlags, const PxQueryFilterData& filterData,
               PxQueryFilterCallback* filterCall, bool wantTouches, PxSweepHit& block, PxI32& blockShape,
               std::vector<std::pair<PxSweepHit, PxU32>>* touches)
{
    blockShape = -1;
    ExcludeBody exclude(&body, filterCall, filterData.flags);
    PxQueryFilterData fd = filterData;
    // Needed to have ExcludeBody asked at all; without it the body would hit its own shapes at the
    // start of each sweep.
    fd.flags |= PxQueryFlag::ePREFILTER;
    ForEachQueryShape(body, [&](PxU32 index, PxShape& shape) {
        // Kept in a local because GeometryOf returns a reference into it that the sweep uses.
        PxGeometryHolder g = shape.getGeometry();
        CollectTouches call;
        // No room for touches makes Deliver hand over the block alone.
        if (!wantTouches)
            call.maxNbTouches = 0;
        scene.sweep(GeometryOf(g), PxShapeGlobalPose(shape), unitDir, distance, call, outputFlags, fd, &exclude);
        // block is read only after an earlier shape has set it, so the caller need not initialise
        // it. On equal distances the lower shape index stays.
        if (call.hasBlock && (blockShape < 0 || call.block.distance < block.distance))
        {
            block = call.block;
            blockShape = static_cast<PxI32>(index);
        }
        // Touches are cut only by their own shape's block so far; the caller has to cut them by
        // the nearest block of the whole body.
        if (touches != nullptr)
            for (const PxSweepHit& h : call.all)
                touches->push_back(std::make_pair(h, index));
    });
}
} // namespace

bool PxRigidBodyExt::linearSweepSingle(PxRigidBody& body, const PxScene& scene, const PxVec3& unitDir, float distance, PxU32 outputFlags,
                                       PxSweepHit& closestHit, PxU32& shapeIndex, const PxQueryFilterData& filterData,
                                       PxQueryFilterCallback* filterCall, const void*, float)
{
    if (!UnitDirection(unitDir) || !ValidDistance(distance))
        return Refuse("PxRigidBodyExt::linearSweepSingle: the direction or distance is not valid.");
    // Swept into a local, so closestHit and shapeIndex are written only when something blocks.
    PxSweepHit block;
    PxI32 index = -1;
    SweepBody(body, scene, unitDir, distance, outputFlags, filterData, filterCall, false, block, index, nullptr);
    if (index < 0)
        return false;
    closestHit = block;
    shapeIndex = static_cast<PxU32>(index);
    return true;
}

PxI32 PxRigidBodyExt::linearSweepMultiple(PxRigidBody& body, const PxScene& scene, const PxVec3& unitDir, float distance, PxU32 outputFlags,
                                          PxSweepHit* touchHitBuffer, PxU32* touchHitShapeIndices, PxU32 touchHitBufferSize, PxSweepHit& block,
                                          PxI32& blockingShapeIndex, bool& overflow, const PxQueryFilterData& filterData,
                                          PxQueryFilterCallback* filterCall, const void*, float)
{
    blockingShapeIndex = -1;
    overflow = false;
    if (!UnitDirection(unitDir) || !ValidDistance(distance))
    {
        Refuse("PxRigidBodyExt::linearSweepMultiple: the direction or distance is not valid.");
        return 0;
    }
    std::vector<std::pair<PxSweepHit, PxU32>> touches;
    // block is filled only if a shape was blocked, so it means something only while
    // blockingShapeIndex is not -1.
    SweepBody(body, scene, unitDir, distance, outputFlags, filterData, filterCall, true, block, blockingShapeIndex, &touches);
    PxI32 written = 0;
    for (const std::pair<PxSweepHit, PxU32>& t : touches)
    {
        // A touch of one shape may lie beyond another shape's block.
        if (blockingShapeIndex >= 0 && t.first.distance > block.distance)
            continue;
        // The test comes before the write, so overflow means that a touch was really left out: 4
        // touches in a buffer of 4 do not set it, a fifth does. With a size of 0 the buffer is not
        // written at all.
        if (static_cast<PxU32>(written) == touchHitBufferSize)
        {
            overflow = true;
            break;
        }
        touchHitBuffer[written] = t.first;
        if (touchHitShapeIndices != nullptr)
            touchHitShapeIndices[written] = t.second;
        ++written;
    }
    return written;
}
} // namespace physx

namespace physx
{
PxTransform PxShapeExt::getGlobalPose(const PxShape& shape, const PxRigidActor&)
{
    return PxShapeGlobalPose(shape);
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation)
{
    PxBounds3 b;
    const PxTransform pose = getGlobalPose(shape, actor);
    btCollisionShape* bt = kit::BtShapeOf(shape);
    // The result without a Bullet shape or with a pose that is not finite: a box of no size at the
    // shape's position.
    b.minimum = b.maximum = pose.p;
    if (bt == nullptr || !pose.isFinite())
        return b;
    btVector3 lo, hi;
    bt->getAabb(Bt(pose), lo, hi);
    // Inflation multiplies the half size about the centre, so 1 leaves the bounds alone. Bounds of
    // 0 to 4 with 1.5 give centre 2 and half size 3, so -1 to 5.
    const btVector3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f * inflation;
    b.minimum = Px(c - e);
    b.maximum = Px(c + e);
    return b;
}

bool PxGeometryQuery::sweep(const PxVec3& unitDir, float maxDist, const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1,
                            const PxTransform& pose1, PxSweepHit& sweepHit, PxU32 hitFlags)
{
    if (!ValidQueryGeometry(geom0) || !ValidQueryGeometry(geom1) || !pose0.isFinite() || !pose1.isFinite() || !UnitDirection(unitDir) ||
        !ValidDistance(maxDist))
        return Refuse("PxGeometryQuery::sweep: the geometries, poses, direction or distance are not valid.");
    QueryShape moving(geom0), still(geom1);
    btCollisionObject query, target;
    query.setCollisionShape(moving.shape);
    query.setWorldTransform(Bt(pose0));
    target.setCollisionShape(still.shape);
    target.setWorldTransform(Bt(pose1));
    // A pair test needs a world for its dispatcher only: one of nothing, for the call, with pools
    // for the one pair.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4;
    btDefaultCollisionConfiguration configuration(info);
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    DeepestContact start(&query);
    // Overlap at the start is tested before any cast, since it is reported with its own distance
    // and normal and ends the query.
    world.contactPairTest(&query, &target, start);
    // Cleared here, so a miss leaves a default hit. No shape or actor is set later, as bare
    // geometries have none.
    sweepHit = PxSweepHit();
    if (start.found)
    {
        const bool mtd = (hitFlags & PxHitFlag::eMTD) != 0;
        sweepHit.flags = static_cast<PxU16>(hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE));
        sweepHit.position = mtd ? Px(start.point) : pose0.p;
        sweepHit.normal = mtd ? UnitOrZero(start.normal) : unitDir * -1.0f;
        // With eMTD this is zero or negative, the depth of the contact; the normal then says which
        // way to move geom0 out.
        sweepHit.distance = mtd ? start.depth : 0.0f;
        return true;
    }
    if (maxDist <= 0)
        return false;
    // Huge distances are cut past the far side of the target.
    const float far = kit::Length(pose1.p - pose0.p) + BoundingSize(geom0) + BoundingSize(geom1) + 1.0f;
    const float reach = std::isfinite(far) ? std::min(maxDist, far) : std::min(maxDist, 1e18f);
    btTransform from = Bt(pose0), to = from;
    to.setOrigin(from.getOrigin() + Bt(unitDir).normalized() * reach);
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    // Casts against this one object directly, without a broadphase, which is why the target is not
    // added to the world.
    btCollisionWorld::objectQuerySingle(moving.shape, from, to, &target, still.shape, target.getWorldTransform(), result, 0);
    if (!result.hasHit())
        return false;
    sweepHit.flags = static_cast<PxU16>(hitFlags & (PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE));
    sweepHit.position = Px(result.m_hitPointWorld);
    sweepHit.normal = UnitOrZero(result.m_hitNormalWorld);
    // The fraction is of the shortened path, so it is multiplied by reach and not by maxDist.
    sweepHit.distance = result.m_closestHitFraction * reach;
    return true;
}

bool PxShapeExt::sweep(const PxShape& shape, const PxRigidActor& actor, const PxVec3& unitDir, float distance, const PxGeometry& otherGeom,
                       const PxTransform& otherPose, PxSweepHit& sweepHit, PxU32 hitFlags)
{
    if (!ValidQueryGeometry(otherGeom) || !otherPose.isFinite() || !UnitDirection(unitDir) || !ValidDistance(distance))
        return Refuse("PxShapeExt::sweep: the geometry, pose, direction or distance is not valid.");
    // The shape's world is used only to run the pair test; its other objects are not looked at. A
    // shape without a world or a Bullet shape gives false with no error reported.
    btCollisionWorld* world = kit::WorldOfShape(shape);
    btCollisionShape* targetShape = kit::BtShapeOf(shape);
    if (world == nullptr || targetShape == nullptr)
        return false;
    // A stand-alone object holding just this shape, so the actor's other shapes cannot be hit.
    btCollisionObject target;
    target.setCollisionShape(targetShape);
    target.setWorldTransform(Bt(getGlobalPose(shape, actor)));
    QueryShape q(otherGeom);
    btCollisionObject query;
    query.setCollisionShape(q.shape);
    query.setWorldTransform(Bt(otherPose));

    DeepestContact start(&query);
    world->contactPairTest(&query, &target, start);
    if (start.found)
    {
        const bool mtd = (hitFlags & PxHitFlag::eMTD) != 0;
        // The hit stores a non-const shape pointer, which is why const is cast away; the shape is
        // not changed here.
        FillLocation(sweepHit, const_cast<PxShape*>(&shape), hitFlags, mtd ? Px(start.point) : otherPose.p, mtd ? UnitOrZero(start.normal) : unitDir * -1.0f,
                     mtd ? start.depth : 0.0f);
        return true;
    }
    if (distance <= 0)
        return false;
    // Huge distances are cut past the far side of the shape.
    btVector3 lo, hi;
    targetShape->getAabb(target.getWorldTransform(), lo, hi);
    const btVector3 o = Bt(otherPose.p);
    const float far = std::max((lo - o).length(), (hi - o).length()) + BoundingSize(otherGeom) + 1.0f;
    const float reach = std::isfinite(far) ? std::min(distance, far) : std::min(distance, 1e18f);
    btTransform from = Bt(otherPose), to = from;
    to.setOrigin(from.getOrigin() + Bt(unitDir).normalized() * reach);
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(q.shape, from, to, &target, targetShape, target.getWorldTransform(), result, 0);
    // Unlike PxGeometryQuery::sweep, nothing is cleared beforehand, so a miss leaves sweepHit as
    // the caller had it.
    if (!result.hasHit())
        return false;
    FillLocation(sweepHit, const_cast<PxShape*>(&shape), hitFlags, Px(result.m_hitPointWorld), UnitOrZero(result.m_hitNormalWorld),
                 result.m_closestHitFraction * reach);
    return true;
}
} // namespace physx

namespace physx
{
namespace kit
{
// Frees the memory the static lists keep between queries. No query may be running, as it would be
// using them; a later query simply lets them grow again.
void ReleaseQueryScratch()
{
    std::vector<Found<PxRaycastHit>>().swap(ScratchStorage<PxRaycastHit>());
    std::vector<Found<PxSweepHit>>().swap(ScratchStorage<PxSweepHit>());
    std::vector<Found<PxOverlapHit>>().swap(ScratchStorage<PxOverlapHit>());
    std::vector<PxShape*>().swap(OverlapScratchStorage());
    Decisions::ReleaseKnown();
}
} // namespace kit
} // namespace physx
