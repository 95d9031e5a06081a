// Collisions: particles meeting one of up to six planes, or the colliders the physics module's
// batched casts find (a window of them a frame at medium and low quality, the others answered
// from the plane cache), bounce, slow down, lose lifetime or die, and emit their collision
// sub-emitters. Without a physics module world collisions find nothing.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleHandlerScope.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Needs a unit n: v = (1, -2, 0) against n = (0, 1, 0) gives (1, 2, 0).
Vector3f ReflectVector(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0f * Dot(n, v));
}

// The normal made unit length, the distance scaled alike; a normal without length gives up.
bool NormalizePlane(Vector3f& normal, float& distance)
{
    const float length = Magnitude(normal);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > Vector3f::epsilon) || !std::isfinite(length))
        return false;
    normal /= length;
    // Both must shrink together to describe the same plane: normal (0, 2, 0) with distance -6
    // becomes (0, 1, 0) with -3, still y = 3.
    distance /= length;
    return std::isfinite(distance);
}
} // namespace

// Rebuilds the list of planes that UpdateCollision tests, in the simulation's space, as points x
// with Dot(normal, x) + distance = 0. References that resolve to null and planes that cannot be
// normalized are left out, so positions in the list need not match those in the module.
void ParticleSystem::CacheCollisionPlanes()
{
    ParticleSystemState& state = *m_State;
    // Emptied before the type test, so that no planes stay behind when the module collides with
    // the world.
    state.collisionPlanes.resize_uninitialized(0);
    const CollisionModule& collision = *m_Collision;
    if (collision.type != 0)
        return;
    for (const PPtr<Transform>& ref : collision.planes)
    {
        Transform* transform = ref;
        if (transform == nullptr)
            continue;
        ParticleSystemCollisionPlane plane;
        plane.normal = transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
        // The plane passes through the transform's position with its up axis as normal: an
        // unrotated transform at (0, 3, 0) gives distance -3.
        plane.distance = -Dot(plane.normal, transform->GetPosition());
        plane.instanceID = transform->GetInstanceID();
        if (!NormalizePlane(plane.normal, plane.distance))
            continue;
        if (m_ReadOnlyState->useLocalSpace)
        {
            // A distance cannot be transformed by itself, so a point on the plane, the one nearest
            // the origin, is carried over with the normal and the distance is taken anew from
            // both.
            const Vector3f point = state.worldToLocal.MultiplyPoint3(plane.normal * -plane.distance);
            Vector3f normal = state.worldToLocal.MultiplyVector3(plane.normal);
            const float length = Magnitude(normal);
            // A normal that collapses under the matrix is replaced by the z axis, which avoids a
            // division by zero.
            normal = length > Vector3f::epsilon ? normal / length : Vector3f(0.0f, 0.0f, 1.0f);
            plane.normal = normal;
            plane.distance = -Dot(normal, point);
            if (!NormalizePlane(plane.normal, plane.distance))
                continue;
        }
        state.collisionPlanes.push_back(plane);
    }
}

// One particle's collision candidate of this step: the plane in the simulation's space (distance
// FLT_MAX: none), whether a cast ray's hit is taken without the segment test, and the IDs.
struct ParticleColliderCandidate
{
    Vector3f normal;
    float distance;
    bool accept;
    int32_t colliderInstanceID;
    int32_t secondInstanceID;
};

namespace
{
using ColliderCandidate = ParticleColliderCandidate;

// Leaves the normal unset: it may be read only when distance is not FLT_MAX. The candidate array
// is allocated uninitialized, so an entry needs this before it is filled or tested.
void ClearCandidate(ColliderCandidate& c, bool accept)
{
    c.distance = FLT_MAX;
    c.accept = accept;
    c.colliderInstanceID = c.secondInstanceID = -1;
}

// Half the largest extent: sizes 1, 3 and 2 with a radiusScale of 1 give 1.5.
float CollisionRadius(const ParticleSystemParticles& p, size_t q, float radiusScale)
{
    float size = p.sizeX[q];
    if (p.uses3DSize)
        size = std::max(size, std::max(p.sizeY[q], p.sizeZ[q]));
    return size * 0.5f * radiusScale;
}

// The first plane within the particle's radius; true when any particle found one.
bool FindPlaneCandidates(const dynamic_array<ParticleSystemCollisionPlane>& planes, const ParticleSystemParticles& p, size_t from,
                         float radiusScale, ColliderCandidate* info)
{
    bool any = false;
    for (size_t q = from; q < p.array_size(); ++q)
    {
        ColliderCandidate& c = info[q];
        ClearCandidate(c, false);
        const Vector3f position = p.position.Get(q);
        const float r = CollisionRadius(p, q, radiusScale);
        for (const ParticleSystemCollisionPlane& plane : planes)
            if (Dot(plane.normal, position) + plane.distance <= r)
            {
                c.normal = plane.normal;
                c.distance = plane.distance;
                c.colliderInstanceID = c.secondInstanceID = plane.instanceID;
                any = true;
                break;
            }
    }
    return any;
}
} // namespace

// Fills info for the particles starting at from. At quality 0 they all cast a ray; otherwise only
// a window limited by rayBudget does, and the rest are answered from the plane cache. A false
// result means there is nothing to respond to.
bool ParticleSystem::FindWorldCandidates(size_t from, float dt, ParticleColliderCandidate* info)
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    CollisionModule& collision = *m_Collision;
    const IRaycast* raycast = collision.collisionMode == 0 ? GetRaycastInterface() : nullptr;
    const IPhysics2D* physics2D = collision.collisionMode == 1 ? GetIPhysics2D() : nullptr;
    // info is still uninitialized here, so the caller must not read it after a false result.
    if (raycast == nullptr && physics2D == nullptr)
        return false;
    const size_t count = p.array_size();
    const bool useCache = collision.quality != 0;
    const size_t budget = (size_t)std::max(state.rayBudget, 0);
    size_t start = from, end = count;
    if (useCache)
    {
        // The window carries on where the previous one ended and starts over at from once that
        // index is out of range. With 100 particles, a budget of 30 and next = 90, rays go to
        // 90..99; 120 is stored, so the following window starts over, and 20 rays of the budget
        // remain.
        const int32_t next = state.nextRayWindowIndex;
        if (next >= 0 && (size_t)next >= from && (size_t)next < count)
            start = (size_t)next;
        end = std::min(count, start + budget);
    }
    const bool toWorld = m_ReadOnlyState->useLocalSpace;
    const float voxel = collision.voxelSize;
    const size_t rayCount = end - start;
    dynamic_array<BatchedRaycast> rays(kMemTempAlloc);
    dynamic_array<BatchedRaycastResult> results(kMemTempAlloc);
    rays.resize_uninitialized(rayCount);
    results.resize_uninitialized(rayCount);
    for (size_t i = 0; i < rayCount; ++i)
    {
        const size_t q = start + i;
        const Vector3f position = p.position.Get(q);
        // The particles have already moved in this step, so its starting point is found by going
        // back along the total velocity.
        const Vector3f before = position - (p.velocity.Get(q) + p.animatedVelocity.Get(q)) * dt;
        BatchedRaycast& ray = rays[i];
        ray.index = (int32_t)i;
        ray.from = before;
        ray.to = position;
        // A cached answer serves a whole cell: the ray reaches four cells along the travel.
        if (useCache)
        {
            const Vector3f move = position - before;
            const float length = Magnitude(move);
            // With a voxel size of 0.5 the ray is 2 units long, however short the step was. A
            // particle that does not move gets a ray of no length.
            ray.to = length > 0.0f && std::isfinite(length) ? before + move * (4.0f * voxel / length) : before;
        }
        ray.radius = CollisionRadius(p, q, collision.radiusScale);
        // An uncached ray spans just this step, so its hit can be accepted as it is. A cached ray
        // reaches further, and its plane must still be tested against the step's segment.
        ClearCandidate(info[q], !useCache);
        if (toWorld)
        {
            // The physics modules work in world space; hits are brought back below.
            ray.from = state.localToWorld.MultiplyPoint3(ray.from);
            ray.to = state.localToWorld.MultiplyPoint3(ray.to);
        }
    }
    int hits = 0;
    if (rayCount > 0 && raycast != nullptr)
        hits = raycast->BatchIntersect(rays.data(), rayCount, results.data(), collision.collidesWith.m_Bits,
                                       collision.quality < 2 && collision.collidesWithDynamic, collision.maxCollisionShapes, 0,
                                       collision.interiorCollisions);
    else if (rayCount > 0)
        hits = physics2D->BatchIntersect(rays.data(), rayCount, results.data(), collision.collidesWith.m_Bits,
                                         collision.maxCollisionShapes);
    // Keeps the loop within the results buffer even if the returned count is negative or too
    // large.
    hits = std::min(std::max(hits, 0), (int)rayCount);
    bool any = false;
    for (int h = 0; h < hits; ++h)
    {
        BatchedRaycastResult& result = results[h];
        // A result names its ray by index, which is used below to address both info and rays, so
        // it has to be in range.
        if (result.index < 0 || (size_t)result.index >= rayCount)
            continue;
        if (toWorld)
        {
            result.point = state.worldToLocal.MultiplyPoint3(result.point);
            result.normal = state.worldToLocal.MultiplyVector3(result.normal);
        }
        ColliderCandidate& c = info[start + (size_t)result.index];
        c.normal = result.normal;
        // The plane through the hit point. The normal may not have unit length yet, so distance
        // and normal are normalized together next.
        c.distance = -Dot(result.point, result.normal);
        if (!NormalizePlane(c.normal, c.distance))
        {
            // NormalizePlane may already have altered the distance, so the mark for no candidate
            // has to be restored.
            c.distance = FLT_MAX;
            continue;
        }
        c.colliderInstanceID = result.colliderInstanceID;
        c.secondInstanceID = result.bodyInstanceID;
        any = true;
        if (useCache)
        {
            const BatchedRaycast& ray = rays[(size_t)result.index];
            PlaneColliderCacheEntry entry = {c.normal, c.distance, c.colliderInstanceID, c.secondInstanceID};
            // The key is the ray's start and travel in world space, whereas the stored plane is in
            // the simulation's space. The lookup below builds its key the same way.
            collision.m_PlaneCache.Replace(ray.from, ray.to - ray.from, entry, voxel);
        }
    }
    // The particles outside the window: what the cache remembers of their cell and direction.
    if (useCache)
        for (size_t q = from; q < count; ++q)
        {
            // Jumps over the window, whose candidates are already set: for a window of 40..69 out
            // of 100 this visits 0..39 and 70..99.
            if (q == start)
                q = end;
            if (q >= count)
                break;
            ColliderCandidate& c = info[q];
            ClearCandidate(c, false);
            Vector3f position = p.position.Get(q);
            Vector3f before = position - (p.velocity.Get(q) + p.animatedVelocity.Get(q)) * dt;
            if (toWorld)
            {
                position = state.localToWorld.MultiplyPoint3(position);
                before = state.localToWorld.MultiplyPoint3(before);
            }
            PlaneColliderCacheEntry entry;
            // A miss leaves the cleared entry, so the particle does not collide in this step.
            if (!collision.m_PlaneCache.Find(before, position - before, entry, voxel))
                continue;
            c.normal = entry.normal;
            c.distance = entry.distance;
            c.colliderInstanceID = entry.colliderInstanceID;
            c.secondInstanceID = entry.secondInstanceID;
            any = true;
        }
    state.nextRayWindowIndex = (int32_t)std::min<size_t>(start + budget, (size_t)INT32_MAX);
    // Rays cast are deducted from the budget, down to zero; at quality 0 the cast is not limited
    // by the budget but still uses it up.
    state.rayBudget = (int32_t)(budget - std::min(budget, rayCount));
    return any;
}

// Works in two passes: candidates are found for all particles starting at from, then each one is
// tested and answered with a new position and velocity, sub-emitter records, an event and possibly
// death. Killing shrinks the range while it is being walked, so candidates and particles must stay
// in step.
void ParticleSystem::UpdateCollision(size_t from, float dt)
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    CollisionModule& collision = *m_Collision;
    size_t count = p.array_size();
    if (from >= count)
        return;
    const bool world = collision.type != 0;
    if (!world && state.collisionPlanes.empty())
        return;
    dynamic_array<ColliderCandidate> info(kMemTempAlloc);
    info.resize_uninitialized(count);
    const bool any = world ? FindWorldCandidates(from, dt, info.data())
                           : FindPlaneCandidates(state.collisionPlanes, p, from, collision.radiusScale, info.data());
    if (!any)
        return;
    // Squared once here, because the loop compares them with a squared speed: a minKillSpeed of 2
    // becomes 4.
    const float minKill = collision.minKillSpeed * collision.minKillSpeed;
    const float maxKill = collision.maxKillSpeed * collision.maxKillSpeed;
    // No increment in the header: after a kill the same slot has to be examined again.
    for (size_t q = from; q < count;)
    {
        const ColliderCandidate& c = info[q];
        if (c.distance == FLT_MAX)
        {
            ++q;
            continue;
        }
        const Vector3f n = c.normal;
        const float d = c.distance;
        const Vector3f position = p.position.Get(q);
        const Vector3f v = p.velocity.Get(q) + p.animatedVelocity.Get(q);
        const float r = CollisionRadius(p, q, collision.radiusScale);
        Vector3f point;
        if (world)
        {
            // Where the step's segment meets the plane grown by the radius.
            const Vector3f delta = v * dt;
            const Vector3f before = position - delta;
            const float a = Dot(n, delta);
            // Fraction of the step at which the centre is r away from the plane. With normal (0,
            // 1, 0), d = 0, r = 0.5, a start at y = 2 and a move of -3, t is 0.5 and the contact
            // lies at y = 0.5. A move parallel to the plane would divide by zero, so it gets 0 and
            // is skipped below.
            const float t = std::fabs(a) < FLT_EPSILON ? 0.0f : -(Dot(before, n) + d - r) / a;
            // Without accept, a particle moving away from the plane, or one that does not reach it
            // within this step, is skipped. An accepted hit only has to be not parallel.
            if (std::fabs(a) < FLT_EPSILON || (a >= 0.0f && !c.accept) || (!c.accept && !(t >= 0.0f && t <= 1.0f)))
            {
                ++q;
                continue;
            }
            point = before + delta * t;
        }
        else
        {
            const float b = Dot(n, v);
            // Resting on the plane, or moving along it: nothing to bounce.
            if (Dot(n, position) + d > r || std::fabs(b) < FLT_EPSILON)
            {
                ++q;
                continue;
            }
            // Slides along the velocity to where the centre is r from the plane. At y = 0.2 with r
            // = 0.5 and a speed of -2 the factor is -0.15, back in time, which gives y = 0.5.
            point = position + v * (-(Dot(position, n) + d - r) / b);
        }
        // Three draws from the module's generator per collision, in this order. Swapping them, or
        // drawing before the tests above, would change the outcome for a given seed.
        const float bounce = Evaluate(collision.m_Bounce, 0.0f, collision.m_Random.GetFloat());
        const float loss = Evaluate(collision.m_EnergyLossOnCollision, 0.0f, collision.m_Random.GetFloat());
        const float dampen = Evaluate(collision.m_Dampen, 0.0f, collision.m_Random.GetFloat());
        // k scales the whole reflected vector, and cb is the share then removed along the normal.
        // With dampen and bounce at 0.5, v = (4, -2, 0) on a floor reflects to (4, 2, 0), is
        // damped to (2, 1, 0) and ends as (2, 0.5, 0).
        const float k = 1.0f - dampen, cb = 1.0f - bounce;
        // The part of the move beyond the contact point is reflected and damped like the velocity,
        // so the particle ends the step on its new path.
        Vector3f offset = ReflectVector(position - point, n) * k;
        offset -= n * (Dot(offset, n) * cb);
        p.position.assign(q, point + offset);
        Vector3f response = ReflectVector(v, n) * k;
        response -= n * (Dot(response, n) * cb);
        // The response is for the total velocity, so the animated part is taken out again; adding
        // it back later yields the response.
        p.velocity.assign(q, response - p.animatedVelocity.Get(q));
        for (size_t i = 0; i < m_CollisionSubEmitters.size(); ++i)
        {
            ParticleSystemEmissionState none;
            // Recorded while slot q still holds this particle, so a collision that kills it emits
            // as well.
            RecordEmit(none, m_CollisionSubEmitters[i], 1, (int)i, q, 0.0001f, 0.0001f, 1.0f);
        }
        // Age runs from 0 to 100, so a loss of 0.25 takes a quarter of the whole lifetime, not of
        // what is left.
        p.agePercent[q] += loss * 100.0f;
        if (collision.collisionMessages && c.colliderInstanceID != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = point;
            event.normal = n;
            event.velocity = v;
            // Events carry world-space values, so those from a local-space simulation are
            // converted first.
            if (m_ReadOnlyState->useLocalSpace)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(point);
                event.normal = state.localToWorld.MultiplyVector3(n);
                event.velocity = state.localToWorld.MultiplyVector3(v);
            }
            event.colliderInstanceID = c.colliderInstanceID;
            event.secondInstanceID = c.secondInstanceID;
            m_CollisionEvents.push_back(event);
        }
        // The speed before the bounce decides, so a fast impact can kill even when damping leaves
        // the particle slow.
        const float speed = SqrMagnitude(v);
        // The negated comparison also kills a particle whose age has become NaN.
        if (!(p.agePercent[q] <= 100.0f) || speed < minKill || speed > maxKill)
        {
            // The last particle's candidate goes to slot q along with the kill, and q is not
            // advanced, so that particle is handled next with its own plane. This overwrites what
            // c refers to, so c must not be used after it.
            info[q] = info[count - 1];
            KillParticle(q, count);
            continue;
        }
        ++q;
    }
    p.array_resize(count);
    // Groups the events by body; being stable, it keeps those of one body in the order they were
    // recorded.
    std::stable_sort(m_CollisionEvents.begin(), m_CollisionEvents.end(),
                     [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) { return a.secondInstanceID < b.secondInstanceID; });
}

// Sends one pair of messages per body, however many particles hit it: this system's game object is
// told about the body, then the body's about this one.
void ParticleSystem::SendCollisionMessages()
{
    if (!m_Collision->GetEnabled() || !m_Collision->collisionMessages || m_CollisionEvents.empty())
        return;
    // The handlers may change anything, this system's own events and life included: walk a copy
    // sorted by body, and stop once this system is gone.
    std::vector<ParticleCollisionEvent> events(m_CollisionEvents.begin(), m_CollisionEvents.end());
    // Brings equal IDs together, so comparing with the last one is enough to skip repeats. The
    // order within a body does not matter, as only its ID is read below.
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.secondInstanceID < b.secondInstanceID;
    });
    // Kept as an ID because a handler may destroy this object; the pointer is looked up again for
    // each body.
    const int self = GetInstanceID();
    const ParticleHandlerScope handlers;
    bool any = false;
    int last = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        // The flag any tells whether last holds a real ID yet, so a first event whose ID equals
        // the initial 0 is not dropped.
        if (any && event.secondInstanceID == last)
            continue;
        ParticleSystem* system = static_cast<ParticleSystem*>(Object::IDToPointer(self));
        if (system == nullptr)
            return;
        GameObject* own = system->GetGameObjectPtr();
        // The ID may belong to a component, such as the transform of a collision plane, or to a
        // game object itself. Anything else, or an object that no longer exists, leaves body null
        // and is skipped.
        Object* other = Object::IDToPointer(event.secondInstanceID);
        GameObject* body = nullptr;
        if (other != nullptr && other->IsDerivedFrom(kClassID_Component))
            body = static_cast<Ostra::Component*>(other)->GetGameObjectPtr();
        else if (other != nullptr && other->IsDerivedFrom(kClassID_GameObject))
            body = static_cast<GameObject*>(other);
        if (own == nullptr || body == nullptr)
            continue;
        const int bodyID = body->GetInstanceID();
        MessageData toSelf;
        toSelf.SetPointer(body, kClassID_GameObject);
        own->SendMessageAny(kParticleCollisionEvent, toSelf);
        // The handler may have destroyed the body or this system.
        GameObject* stillBody = static_cast<GameObject*>(Object::IDToPointer(bodyID));
        // Must come before system is used again, since the pointer would dangle if the handler
        // destroyed it.
        if (Object::IDToPointer(self) == nullptr)
            return;
        // Fetched again because the first handler may have changed it.
        own = system->GetGameObjectPtr();
        if (stillBody != nullptr && own != nullptr)
        {
            MessageData toBody;
            toBody.SetPointer(own, kClassID_GameObject);
            stillBody->SendMessageAny(kParticleCollisionEvent, toBody);
        }
        any = true;
        // Set even if the body was destroyed by the first message, so its remaining events are
        // skipped too.
        last = event.secondInstanceID;
    }
}
