/*
 * Answers spatial questions against the PhysX scene: ray casts, sweeps of shapes and bodies, and
 * overlaps. A CastFilter made for the query decides shape by shape what counts, and hits are then
 * converted to RaycastHit records or Collider pointers. Single casts let the filter report
 * blocking hits, so the nearest wins; multiple queries report touches, which mostly arrive in
 * batches through a callback that empties a scratch buffer into a list or the caller's array.
 * Lists and scratch buffers belong to the PhysicsQuery object, so a returned list is overwritten
 * by a later query of the same kind. Without a scene, nothing is found.
 */
#include "Runtime/Physics/PhysicsQuery.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
// The size of a scratch buffer, not a limit on what the callback queries return: 300 touches may
// arrive as batches of 128, 128 and 44. SweepRigidbodyTestAll has no callback and is limited by
// it.
const int kScratchHits = 128;
// With post-filtering on, hits at distance 0 are dropped, so shapes already overlapped at the
// start of the cast are not reported.
const PxU32 kSingleQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
// Without the post-filter, the multiple capsule and box casts keep the shapes that the volume
// already overlaps at its start; these come back with distance 0.
const PxU32 kMultiSweepQueryFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
// An overlap hit has no distance, and postFilter reads one, so the post-filter must stay off for
// overlaps.
const PxU32 kOverlapQueryFlags = kMultiSweepQueryFlags;
const PxU32 kLocationHitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;

// Ray casts and body sweeps take an infinite distance as the largest float.
float ClampDistance(float d)
{
    const float largest = std::numeric_limits<float>::max();
    // No finite float exceeds the largest one, so infinity is the value this replaces; PhysX is
    // then given a finite length.
    return d > largest ? largest : d;
}

PxTransform Pose(const Vector3f& p, const Quaternionf& q)
{
    return PxTransform(ToPx(p), ToPx(q));
}

// Appends each batch of touches to a list that grows as needed. The scratch buffer passed in must
// hold kScratchHits elements, since that is the capacity PhysX is told, and the list must outlive
// the callback because a reference to it is kept.
template<class PxHit>
class ListCallback : public PxHitCallback<PxHit>
{
public:
    ListCallback(PxHit* buffer, std::vector<RaycastHit>& list) : PxHitCallback<PxHit>(buffer, kScratchHits), m_List(list) {}
    bool processTouches(const PxHit* hits, PxU32 count) override
    {
        m_List.reserve(m_List.size() + count);
        for (PxU32 i = 0; i < count; ++i)
        {
            RaycastHit h;
            PxToRaycastHit(hits[i], h);
            m_List.push_back(h);
        }
        // Returning true lets the query go on and refill the same scratch buffer, so the hits must
        // have been copied out by now.
        return true;
    }

private:
    std::vector<RaycastHit>& m_List;
};

// Writes touches straight into the caller's array, which must have room for capacity entries. With
// a capacity of 10 and a batch of 25, ten hits are stored and the eleventh stops the query. These
// are the first ten delivered, not the nearest ten, as nothing here sorts them.
template<class PxHit>
class NonAllocCallback : public PxHitCallback<PxHit>
{
public:
    NonAllocCallback(PxHit* buffer, RaycastHit* out, int capacity) : PxHitCallback<PxHit>(buffer, kScratchHits), m_Out(out), m_Capacity(capacity) {}
    bool processTouches(const PxHit* hits, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            // A full array ends the query.
            if (m_Count >= m_Capacity)
                return false;
            PxToRaycastHit(hits[i], m_Out[m_Count]);
            ++m_Count;
        }
        return true;
    }
    int Count() const { return m_Count; }

private:
    RaycastHit* m_Out;
    int m_Capacity;
    int m_Count = 0;
};

typedef ListCallback<PxRaycastHit> RaycastCallback;
typedef NonAllocCallback<PxRaycastHit> RaycastCallbackNonAlloc;
typedef ListCallback<PxSweepHit> SweepCallback;
typedef NonAllocCallback<PxSweepHit> SweepCallbackNonAlloc;

// Collects colliders instead of hit records. The cast from userData is unchecked, so a shape in
// the scene must carry its Collider pointer there.
class OverlapCallback : public PxHitCallback<PxOverlapHit>
{
public:
    OverlapCallback(PxOverlapHit* buffer, std::vector<Collider*>& list) : PxHitCallback<PxOverlapHit>(buffer, kScratchHits), m_List(list) {}
    bool processTouches(const PxOverlapHit* hits, PxU32 count) override
    {
        m_List.reserve(m_List.size() + count);
        for (PxU32 i = 0; i < count; ++i)
            m_List.push_back(static_cast<Collider*>(hits[i].shape->userData));
        return true;
    }

private:
    std::vector<Collider*>& m_List;
};

class OverlapCallbackNonAlloc : public PxHitCallback<PxOverlapHit>
{
public:
    OverlapCallbackNonAlloc(PxOverlapHit* buffer, Collider** out, int capacity)
        : PxHitCallback<PxOverlapHit>(buffer, kScratchHits), m_Out(out), m_Capacity(capacity)
    {
    }
    bool processTouches(const PxOverlapHit* hits, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            // Tested before each write, so a capacity of 0 or less stores nothing. The overlap
            // queries rely on this, as they do not check the capacity themselves.
            if (m_Count >= m_Capacity)
                return false;
            m_Out[m_Count++] = static_cast<Collider*>(hits[i].shape->userData);
        }
        return true;
    }
    int Count() const { return m_Count; }

private:
    Collider** m_Out;
    int m_Capacity;
    int m_Count = 0;
};

PxScene* Scene()
{
    return GetDynamicsScene();
}
} // namespace

// ---- the filter ----------------------------------------------------------------------------

CastFilter::CastFilter(PxActor* actor, bool singleResult, unsigned layerMask, QueryTriggerInteraction qti)
    : m_HitType(singleResult ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH), m_Actor(actor), m_LayerMask(layerMask), m_HitTriggers(false)
{
    // Triggers are left out unless a case below turns them on, which also covers a value that no
    // case names.
    switch (qti)
    {
    case kQueryTriggerInteractionUseGlobal:
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // Read once when the filter is built, so a change of the global setting takes effect with
        // the next query. Without a manager, triggers are ignored.
        m_HitTriggers = manager != nullptr && manager->GetQueriesHitTriggers();
        break;
    }
    case kQueryTriggerInteractionIgnore:
        m_HitTriggers = false;
        break;
    case kQueryTriggerInteractionCollide:
        m_HitTriggers = true;
        break;
    }
}

// Runs on a candidate shape before the exact geometry test, so a rejected shape costs little. A
// shape that passes gets the hit type chosen in the constructor: blocking for single results,
// touching for multiple ones.
PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& queryFilterData, const PxShape* shape, const PxRigidActor* actor, PxU32&)
{
    // Keeps a swept body from hitting its own shapes. The other queries pass null here, which
    // matches no actor.
    if (actor == m_Actor)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // An actor's userData must be null or point to a Rigidbody, as the cast is unchecked. Null
    // means there is no body to ask, and the shape stays a candidate.
    const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData);
    if (body != nullptr && !body->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    // The low byte of word0 holds the layer of the shape, so whatever writes the shape's query
    // filter data must keep it there.
    const PxU32 layer = shapeData.word0 & 0xFF;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. A
    // mask of 5 (binary 101) accepts layers 0 and 2.
    const bool inMask = layer < 32 && (m_LayerMask & (1u << layer)) != 0;
    if (!inMask || PhysicsManager::GetIgnoreCollision(queryFilterData, shapeData))
        return PxQueryHitType::eNONE;
    return static_cast<PxQueryHitType::Enum>(m_HitType);
}

// Rejects a hit at distance 0, which is how PhysX reports a shape overlapped at the start. The
// cast to PxLocationHit is valid for ray and sweep hits alone, so this must run just for queries
// using kSingleQueryFlags.
PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    return static_cast<const PxLocationHit&>(hit).distance > 0 ? static_cast<PxQueryHitType::Enum>(m_HitType) : PxQueryHitType::eNONE;
}

// ---- conversions ---------------------------------------------------------------------------

void PxLocationHitToRaycastHit(const PxLocationHit& from, RaycastHit& to)
{
    to.point = ToVector(from.position);
    to.normal = ToVector(from.normal);
    to.distance = from.distance;
    to.collider = from.shape != nullptr ? static_cast<Collider*>(from.shape->userData) : nullptr;
    // All bits set means no triangle; it stays that way for shapes other than triangle meshes and
    // for a face index outside the mesh.
    to.triangleIndex = 0xFFFFFFFFu;
    PxTriangleMeshGeometry mesh;
    if (from.shape != nullptr && from.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr && from.faceIndex < mesh.triangleMesh->getNbTriangles())
        to.triangleIndex = mesh.triangleMesh->getTrianglesRemap()[from.faceIndex];
}

void PxToRaycastHit(const PxRaycastHit& from, RaycastHit& to)
{
    PxLocationHitToRaycastHit(from, to);
    to.barycentric = Vector2f(from.u, from.v);
}

void PxToRaycastHit(const PxSweepHit& from, RaycastHit& to)
{
    PxLocationHitToRaycastHit(from, to);
    // A sweep hit has no barycentric coordinates; with zeros, CalculateRaycastTexcoord yields the
    // texture coordinate of the triangle's first vertex.
    to.barycentric = Vector2f(0, 0);
    // A sweep that starts inside a shape has no meaningful contact position, so the point gets a
    // fixed value.
    if (from.distance <= 0)
        to.point = Vector3f(0, 0, 0);
}

void EnsureRadiusIsSane(float& radius)
{
    // Read as a float, these bits are the largest value below 2^63, about 9.22e18. Its square
    // stays under 2^126 and so still fits in a float, which the square of a larger radius may not.
    const uint32_t bits = 0x5effffffu;
    float largest;
    std::memcpy(&largest, &bits, sizeof(largest));
    if (radius > largest)
        radius = largest;
}

// PhysX lays a capsule along its local X axis, so the pose must turn X onto the segment between
// the end points. These are the centres of the end spheres: (0, 0, 0) and (0, 2, 0) give a half
// height of 1 and a centre at (0, 1, 0), and with radius 0.5 the whole capsule is 3 long.
void CapsuleFromEndPoints(const Vector3f& point0, const Vector3f& point1, float radius, PxCapsuleGeometry& geometry, PxTransform& pose)
{
    const Vector3f d = point1 - point0;
    const float length = Magnitude(d);
    geometry.radius = radius;
    geometry.halfHeight = 0.5f * length;
    pose.p = ToPx((point0 + point1) * 0.5f);
    // The shortest arc from the X axis to d; a half turn about Z when d points along -X or is (near) zero.
    PxQuat q(0, -d.z, d.y, length + d.x);
    // Here the arc's axis vanishes and normalising would be meaningless or unstable. For d = (-2,
    // 0, 0) the length is 2 and w is 2 - 2 = 0, so the half turn is used. For a very short segment
    // the direction hardly matters, as the capsule is nearly a sphere.
    if (q.w < 1e-4f)
        q = PxQuat(-0.0f, 0, 1, 0);
    // PhysX needs a unit quaternion. For d = (0, 2, 0), q is (0, 0, 2, 2) and becomes about (0, 0,
    // 0.707, 0.707), a quarter turn about Z.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n != 0)
        q = PxQuat(q.x / n, q.y / n, q.z / n, q.w / n);
    pose.q = q;
}

namespace
{
// The vertex indices of a triangle of the mesh's triangle list (strips unrolled), sub-mesh after
// sub-mesh, as the collision mesh numbers them.
bool MeshTriangle(const Mesh& mesh, unsigned triangle, uint16_t out[3])
{
    // Computed in 64 bits so that the no-triangle index 0xFFFFFFFF does not wrap round to a
    // plausible position; it runs past the lists and the function returns false.
    uint64_t first = uint64_t(triangle) * 3;
    const uint32_t total = mesh.GetTotalIndexCount();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* buffer = mesh.GetSubMeshBuffer16(s);
        // firstByte counts bytes and an index takes two, hence the division. The sum is 64 bits
        // wide so that it cannot wrap past the check.
        if (buffer == nullptr || sub.firstByte / 2 + uint64_t(sub.indexCount) > total)
            return false;
        // The sub-mesh's indices are copied or unrolled on each call, so the cost grows with the
        // mesh and not with the one triangle wanted.
        std::vector<uint16_t> list;
        if (sub.topology == kPrimitiveTriangles)
            list.assign(buffer, buffer + sub.indexCount);
        else if (sub.topology == kPrimitiveTriangleStrip)
            Destripify(buffer, sub.indexCount, list);
        else
            return false;
        if (first + 3 <= list.size())
        {
            std::copy(list.begin() + ptrdiff_t(first), list.begin() + ptrdiff_t(first + 3), out);
            return true;
        }
        // Moves on past this sub-mesh's whole triangles. For triangle 5, first is 15; a sub-mesh
        // of 12 indices leaves 3, so the next one is read at 3 to 5. The subtraction cannot go
        // below zero, because first is a multiple of 3 and did not fit in this list.
        first -= list.size() - list.size() % 3;
    }
    return false;
}
} // namespace

// The collider may answer from the hit point itself; otherwise the coordinate is interpolated over
// the hit triangle of its shared mesh. A null collider, a collider of another kind, an unknown
// triangle or a mesh without coordinates gives (0, 0).
Vector2f CalculateRaycastTexcoord(Collider* collider, const Vector2f& barycentric, const Vector3f& point, unsigned triangleIndex, int uvChannel)
{
    Vector2f surface;
    if (collider != nullptr && collider->GetSurfaceTexcoord(point, surface))
        return surface;
    MeshCollider* meshCollider = collider != nullptr ? ObjectCastIfOfClass<MeshCollider>(collider) : nullptr;
    Mesh* mesh = meshCollider != nullptr ? static_cast<Mesh*>(meshCollider->GetSharedMesh()) : nullptr;
    uint16_t t[3];
    if (mesh == nullptr || !MeshTriangle(*mesh, triangleIndex, t))
        return Vector2f(0, 0);
    // Channel 1 falls back to channel 0 when the mesh lacks it, and any other channel number reads
    // channel 0 as well.
    StrideIterator<Vector2f> uv = uvChannel == 1 ? mesh->GetUvBegin(1) : StrideIterator<Vector2f>();
    if (uv.ptr == nullptr)
        uv = mesh->GetUvBegin(0);
    const uint32_t count = mesh->GetVertexCount();
    // The indices come from mesh data, so they are checked against the vertex count before they
    // are used to read coordinates.
    if (uv.ptr == nullptr || t[0] >= count || t[1] >= count || t[2] >= count)
        return Vector2f(0, 0);
    // u weighs the second vertex, v the third, and w, the rest, the first. With u = 0.25 and v =
    // 0.5, w is 0.25; corners (0, 0), (1, 0) and (0, 1) then give (0.25, 0.5).
    const float u = barycentric.x, v = barycentric.y, w = 1.0f - (u + v);
    const Vector2f a = uv[t[0]], b = uv[t[1]], c = uv[t[2]];
    return Vector2f(w * a.x + u * b.x + v * c.x, w * a.y + u * b.y + v * c.y);
}

// ---- the queries ---------------------------------------------------------------------------

namespace Ostra
{
// The scratch buffers are sized to the capacity that the callbacks report to PhysX, so the two
// must change together. The result lists are merely reserved; clearing them keeps their memory for
// the next query.
PhysicsQuery::PhysicsQuery()
    : m_SweepHits(kScratchHits), m_RaycastHits(kScratchHits), m_OverlapHits(kScratchHits)
{
    m_ColliderResults.reserve(kScratchHits);
    m_HitResults.reserve(kScratchHits);
}

// Answers yes or no. eANY_HIT lets PhysX stop at the first accepted hit instead of looking for the
// nearest, and no location data is requested.
bool PhysicsQuery::RaycastTest(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxRaycastBuffer buffer;
    PxQueryFilterData fd(PxFilterData(), kSingleQueryFlags | PxQueryFlag::eANY_HIT);
    scene->raycast(ToPx(ray.m_Origin), ToPx(ray.m_Direction), ClampDistance(maxDistance), buffer, 0, fd, &filter);
    return buffer.hasBlock;
}

// Finds the nearest hit, since the filter reports each accepted shape as blocking. The hit is left
// untouched when the result is false.
bool PhysicsQuery::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxRaycastBuffer buffer;
    PxQueryFilterData fd(PxFilterData(), kSingleQueryFlags);
    scene->raycast(ToPx(ray.m_Origin), ToPx(ray.m_Direction), ClampDistance(maxDistance), buffer, kLocationHitFlags, fd, &filter);
    if (!buffer.hasBlock || buffer.block.shape == nullptr)
        return false;
    PxToRaycastHit(buffer.block, hit);
    return true;
}

// The filter reports touches, so no shape ends the ray and those behind others are found too. Hits
// go to call, whose type decides whether they are listed or written to an array.
void PhysicsQuery::RaycastInternal(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti, PxHitCallback<PxRaycastHit>& call)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter(nullptr, false, unsigned(layerMask), qti);
    PxQueryFilterData fd(PxFilterData(), kSingleQueryFlags);
    scene->raycast(ToPx(ray.m_Origin), ToPx(ray.m_Direction), ClampDistance(maxDistance), call, kLocationHitFlags, fd, &filter);
}

// The returned reference is to m_HitResults, which the capsule, box and body sweeps also fill;
// copy it if it must survive another such query. Hits are in the order PhysX delivers them, not by
// distance.
const std::vector<RaycastHit>& PhysicsQuery::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    RaycastCallback call(m_RaycastHits.data(), m_HitResults);
    RaycastInternal(ray, maxDistance, layerMask, qti, call);
    return m_HitResults;
}

int PhysicsQuery::RaycastNonAlloc(const Ray& ray, RaycastHit* hits, int capacity, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    if (capacity <= 0)
        return 0;
    RaycastCallbackNonAlloc call(m_RaycastHits.data(), hits, capacity);
    RaycastInternal(ray, maxDistance, layerMask, qti, call);
    return call.Count();
}

// The direction is passed on as given, and PhysX expects unit length. The hit is written only on
// success.
bool PhysicsQuery::CapsuleCast(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, float maxDistance,
                               RaycastHit& hit, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    CapsuleFromEndPoints(point0, point1, radius, capsule, pose);
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxSweepHit found;
    if (!scene->sweepSingle(capsule, pose, ToPx(direction), maxDistance, kLocationHitFlags, found, PxQueryFilterData(PxFilterData(), kSingleQueryFlags),
                            &filter))
        return false;
    PxToRaycastHit(found, hit);
    return true;
}

void PhysicsQuery::CapsuleCastInternal(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, float maxDistance,
                                       int layerMask, QueryTriggerInteraction qti, PxHitCallback<PxSweepHit>& call)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    CapsuleFromEndPoints(point0, point1, radius, capsule, pose);
    CastFilter filter(nullptr, false, unsigned(layerMask), qti);
    // Both sides of mesh triangles count here, so unlike CapsuleCast this also reports a surface
    // met from behind.
    scene->sweep(capsule, pose, ToPx(direction), maxDistance, call, kLocationHitFlags | PxHitFlag::eMESH_BOTH_SIDES,
                 PxQueryFilterData(PxFilterData(), kMultiSweepQueryFlags), &filter);
}

const std::vector<RaycastHit>& PhysicsQuery::CapsuleCastAll(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction,
                                                            float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    SweepCallback call(m_SweepHits.data(), m_HitResults);
    CapsuleCastInternal(point0, point1, radius, direction, maxDistance, layerMask, qti, call);
    return m_HitResults;
}

int PhysicsQuery::CapsuleCastNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, const Vector3f& direction, RaycastHit* hits,
                                      int capacity, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    if (capacity <= 0)
        return 0;
    SweepCallbackNonAlloc call(m_SweepHits.data(), hits, capacity);
    CapsuleCastInternal(point0, point1, radius, direction, maxDistance, layerMask, qti, call);
    return call.Count();
}

// halfExtents run from the centre to the faces, so a box 2 wide has 1 there. As in CapsuleCast,
// the direction must have unit length.
bool PhysicsQuery::BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, const Quaternionf& orientation,
                           float maxDistance, RaycastHit& hit, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxSweepHit found;
    if (!scene->sweepSingle(PxBoxGeometry(ToPx(halfExtents)), Pose(center, orientation), ToPx(direction), maxDistance, kLocationHitFlags, found,
                            PxQueryFilterData(PxFilterData(), kSingleQueryFlags), &filter))
        return false;
    PxToRaycastHit(found, hit);
    return true;
}

// Differs from BoxCast in three ways: it reports all touched shapes, keeps those overlapped at the
// start and counts the back faces of meshes.
void PhysicsQuery::BoxCastInternal(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, const Quaternionf& orientation,
                                   float maxDistance, int layerMask, QueryTriggerInteraction qti, PxHitCallback<PxSweepHit>& call)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter(nullptr, false, unsigned(layerMask), qti);
    scene->sweep(PxBoxGeometry(ToPx(halfExtents)), Pose(center, orientation), ToPx(direction), maxDistance, call,
                 kLocationHitFlags | PxHitFlag::eMESH_BOTH_SIDES, PxQueryFilterData(PxFilterData(), kMultiSweepQueryFlags), &filter);
}

const std::vector<RaycastHit>& PhysicsQuery::BoxCastAll(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                                        const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    SweepCallback call(m_SweepHits.data(), m_HitResults);
    BoxCastInternal(center, halfExtents, direction, orientation, maxDistance, layerMask, qti, call);
    return m_HitResults;
}

int PhysicsQuery::BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction, RaycastHit* hits, int capacity,
                                  const Quaternionf& orientation, float maxDistance, int layerMask, QueryTriggerInteraction qti)
{
    if (capacity <= 0)
        return 0;
    SweepCallbackNonAlloc call(m_SweepHits.data(), hits, capacity);
    BoxCastInternal(center, halfExtents, direction, orientation, maxDistance, layerMask, qti, call);
    return call.Count();
}

bool PhysicsQuery::SweepRigidbodyTest(PxRigidActor* body, const Vector3f& direction, float maxDistance, RaycastHit& hit, int layerMask,
                                      QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    // PhysX sweeps the shapes of a PxRigidBody, and the cast below is unchecked, so anything but a
    // dynamic actor is turned away first.
    if (body == nullptr || scene == nullptr || body->getType() != eRIGID_DYNAMIC)
        return false;
    // Passing the body to the filter keeps its own shapes out of the result.
    CastFilter filter(body, true, unsigned(layerMask), qti);
    PxSweepHit found;
    PxU32 shapeIndex = 0;
    if (!PxRigidBodyExt::linearSweepSingle(*static_cast<PxRigidBody*>(body), *scene, ToPx(direction), ClampDistance(maxDistance), kLocationHitFlags,
                                           found, shapeIndex, PxQueryFilterData(PxFilterData(), kSingleQueryFlags), &filter))
        return false;
    PxToRaycastHit(found, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsQuery::SweepRigidbodyTestAll(PxRigidActor* body, const Vector3f& direction, float maxDistance, int layerMask,
                                                                   QueryTriggerInteraction qti)
{
    m_HitResults.clear();
    PxScene* scene = Scene();
    if (body == nullptr || scene == nullptr || body->getType() != eRIGID_DYNAMIC)
        return m_HitResults;
    CastFilter filter(body, false, unsigned(layerMask), qti);
    PxSweepHit block;
    PxI32 blockIndex = -1;
    bool overflow = false;
    // This call fills one buffer instead of feeding a callback, so at most kScratchHits hits come
    // back. Its flags include the post-filter, so shapes overlapped at the start are left out,
    // unlike in CapsuleCastAll and BoxCastAll.
    const PxI32 count = PxRigidBodyExt::linearSweepMultiple(*static_cast<PxRigidBody*>(body), *scene, ToPx(direction), ClampDistance(maxDistance),
                                                            kLocationHitFlags, m_SweepHits.data(), nullptr, kScratchHits, block, blockIndex, overflow,
                                                            PxQueryFilterData(PxFilterData(), kSingleQueryFlags), &filter);
    // A count of zero or less gives an empty list, and the loop below then does not run.
    m_HitResults.resize(size_t(count > 0 ? count : 0), RaycastHit());
    for (PxI32 i = 0; i < count; ++i)
        PxToRaycastHit(m_SweepHits[size_t(i)], m_HitResults[size_t(i)]);
    return m_HitResults;
}

void PhysicsQuery::OverlapSphereInternal(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti,
                                         PxHitCallback<PxOverlapHit>& call)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    // radius is this function's own copy, so the caller's value does not change.
    EnsureRadiusIsSane(radius);
    CastFilter filter(nullptr, false, unsigned(layerMask), qti);
    scene->overlap(PxSphereGeometry(radius), PxTransform(ToPx(center)), call, PxQueryFilterData(PxFilterData(), kOverlapQueryFlags), &filter);
}

// The list is m_ColliderResults, shared with OverlapBox and OverlapCapsule, so the next of these
// calls overwrites it. A collider is listed once for each of its shapes that is reported.
const std::vector<Collider*>& PhysicsQuery::OverlapSphere(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti)
{
    m_ColliderResults.clear();
    OverlapCallback call(m_OverlapHits.data(), m_ColliderResults);
    OverlapSphereInternal(center, radius, layerMask, qti, call);
    return m_ColliderResults;
}

// The return value is the number of entries written and never exceeds capacity, so a full array
// may mean that more colliders overlap.
int PhysicsQuery::OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** colliders, int capacity, int layerMask,
                                        QueryTriggerInteraction qti)
{
    OverlapCallbackNonAlloc call(m_OverlapHits.data(), colliders, capacity);
    OverlapSphereInternal(center, radius, layerMask, qti, call);
    return call.Count();
}

void PhysicsQuery::OverlapBoxInternal(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                                      QueryTriggerInteraction qti, PxHitCallback<PxOverlapHit>& call)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    CastFilter filter(nullptr, false, unsigned(layerMask), qti);
    scene->overlap(PxBoxGeometry(ToPx(halfExtents)), Pose(center, orientation), call, PxQueryFilterData(PxFilterData(), kOverlapQueryFlags), &filter);
}

const std::vector<Collider*>& PhysicsQuery::OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                                                       int layerMask, QueryTriggerInteraction qti)
{
    m_ColliderResults.clear();
    OverlapCallback call(m_OverlapHits.data(), m_ColliderResults);
    OverlapBoxInternal(center, halfExtents, orientation, layerMask, qti, call);
    return m_ColliderResults;
}

int PhysicsQuery::OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, Collider** colliders,
                                     int capacity, int layerMask, QueryTriggerInteraction qti)
{
    OverlapCallbackNonAlloc call(m_OverlapHits.data(), colliders, capacity);
    OverlapBoxInternal(center, halfExtents, orientation, layerMask, qti, call);
    return call.Count();
}

// Takes the end points as sphere centres, like CapsuleCast, and leaves open whether the touches go
// to a list or an array.
void PhysicsQuery::OverlapCapsuleInternal(const Vector3f& point0, const Vector3f& point1, float radius, int layerMask, QueryTriggerInteraction qti,
                                          PxHitCallback<PxOverlapHit>& call)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    CapsuleFromEndPoints(point0, point1, radius, capsule, pose);
    CastFilter filter(nullptr, false, unsigned(layerMask), qti);
    scene->overlap(capsule, pose, call, PxQueryFilterData(PxFilterData(), kOverlapQueryFlags), &filter);
}

const std::vector<Collider*>& PhysicsQuery::OverlapCapsule(const Vector3f& point0, const Vector3f& point1, float radius, int layerMask,
                                                           QueryTriggerInteraction qti)
{
    m_ColliderResults.clear();
    OverlapCallback call(m_OverlapHits.data(), m_ColliderResults);
    OverlapCapsuleInternal(point0, point1, radius, layerMask, qti, call);
    return m_ColliderResults;
}

int PhysicsQuery::OverlapCapsuleNonAlloc(const Vector3f& point0, const Vector3f& point1, float radius, Collider** colliders, int capacity,
                                         int layerMask, QueryTriggerInteraction qti)
{
    OverlapCallbackNonAlloc call(m_OverlapHits.data(), colliders, capacity);
    OverlapCapsuleInternal(point0, point1, radius, layerMask, qti, call);
    return call.Count();
}

// One accepted shape settles the answer, so the filter is built for a single result and the hit
// itself is discarded.
bool PhysicsQuery::SphereTest(const Vector3f& center, float radius, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    EnsureRadiusIsSane(radius);
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxOverlapHit hit;
    return scene->overlapAny(PxSphereGeometry(radius), PxTransform(ToPx(center)), hit, PxQueryFilterData(PxFilterData(), kOverlapQueryFlags), &filter);
}

bool PhysicsQuery::BoxTest(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                           QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxOverlapHit hit;
    return scene->overlapAny(PxBoxGeometry(ToPx(halfExtents)), Pose(center, orientation), hit, PxQueryFilterData(PxFilterData(), kOverlapQueryFlags),
                             &filter);
}

// Coinciding end points are allowed: CapsuleFromEndPoints then gives a half height of 0 and its
// fallback rotation.
bool PhysicsQuery::CapsuleTest(Vector3f point0, Vector3f point1, float radius, int layerMask, QueryTriggerInteraction qti)
{
    PxScene* scene = Scene();
    if (scene == nullptr)
        return false;
    PxCapsuleGeometry capsule;
    PxTransform pose;
    CapsuleFromEndPoints(point0, point1, radius, capsule, pose);
    CastFilter filter(nullptr, true, unsigned(layerMask), qti);
    PxOverlapHit hit;
    return scene->overlapAny(capsule, pose, hit, PxQueryFilterData(PxFilterData(), kOverlapQueryFlags), &filter);
}
} // namespace Ostra
