// Plane collisions: particles meeting one of up to six planes bounce, slow down, lose lifetime
// or die, and emit their collision sub-emitters. World collisions need a physics module; none is
// in this player, so they find nothing.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
Vector3f ReflectVector(const Vector3f& v, const Vector3f& n)
{
    return v - n * (2.0f * Dot(n, v));
}

// The normal made unit length, the distance scaled alike; a normal without length gives up.
bool NormalizePlane(Vector3f& normal, float& distance)
{
    const float length = Magnitude(normal);
    if (!(length > Vector3f::epsilon) || !std::isfinite(length))
        return false;
    normal /= length;
    distance /= length;
    return std::isfinite(distance);
}
} // namespace

void ParticleSystem::CacheCollisionPlanes()
{
    ParticleSystemState& state = *m_State;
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
        plane.distance = -Dot(plane.normal, transform->GetPosition());
        plane.instanceID = transform->GetInstanceID();
        if (!NormalizePlane(plane.normal, plane.distance))
            continue;
        if (m_ReadOnlyState->useLocalSpace)
        {
            const Vector3f point = state.worldToLocal.MultiplyPoint3(plane.normal * -plane.distance);
            Vector3f normal = state.worldToLocal.MultiplyVector3(plane.normal);
            const float length = Magnitude(normal);
            normal = length > Vector3f::epsilon ? normal / length : Vector3f(0.0f, 0.0f, 1.0f);
            plane.normal = normal;
            plane.distance = -Dot(normal, point);
            if (!NormalizePlane(plane.normal, plane.distance))
                continue;
        }
        state.collisionPlanes.push_back(plane);
    }
}

void ParticleSystem::UpdateCollision(size_t from, float dt)
{
    ParticleSystemParticles& p = *m_Particles;
    ParticleSystemState& state = *m_State;
    CollisionModule& collision = *m_Collision;
    size_t count = p.array_size();
    if (from >= count || collision.type != 0 || state.collisionPlanes.empty())
        return;
    const float minKill = collision.minKillSpeed * collision.minKillSpeed;
    const float maxKill = collision.maxKillSpeed * collision.maxKillSpeed;
    for (size_t q = from; q < count;)
    {
        const Vector3f position = p.position.Get(q);
        const float r = p.sizeX[q] * 0.5f * collision.radiusScale;
        const ParticleSystemCollisionPlane* hit = nullptr;
        for (const ParticleSystemCollisionPlane& plane : state.collisionPlanes)
            if (Dot(plane.normal, position) + plane.distance <= r)
            {
                hit = &plane;
                break;
            }
        if (hit == nullptr)
        {
            ++q;
            continue;
        }
        const Vector3f n = hit->normal;
        const Vector3f v = p.velocity.Get(q) + p.animatedVelocity.Get(q);
        const float b = Dot(n, v);
        // Resting on the plane, or moving along it: nothing to bounce.
        if (std::fabs(b) < FLT_EPSILON)
        {
            ++q;
            continue;
        }
        const Vector3f point = position + v * (-(Dot(position, n) + hit->distance - r) / b);
        const float bounce = Evaluate(collision.m_Bounce, 0.0f, collision.m_Random.GetFloat());
        const float loss = Evaluate(collision.m_EnergyLossOnCollision, 0.0f, collision.m_Random.GetFloat());
        const float dampen = Evaluate(collision.m_Dampen, 0.0f, collision.m_Random.GetFloat());
        const float k = 1.0f - dampen, c = 1.0f - bounce;
        Vector3f offset = ReflectVector(position - point, n) * k;
        offset -= n * (Dot(offset, n) * c);
        p.position.assign(q, point + offset);
        Vector3f response = ReflectVector(v, n) * k;
        response -= n * (Dot(response, n) * c);
        p.velocity.assign(q, response - p.animatedVelocity.Get(q));
        for (size_t i = 0; i < m_CollisionSubEmitters.size(); ++i)
        {
            ParticleSystemEmissionState none;
            RecordEmit(none, m_CollisionSubEmitters[i], 1, (int)i, q, 0.0001f, 0.0001f, 1.0f);
        }
        p.agePercent[q] += loss * 100.0f;
        if (m_Collision->collisionMessages && hit->instanceID != 0)
        {
            ParticleCollisionEvent event;
            event.intersection = point;
            event.normal = n;
            event.velocity = v;
            if (m_ReadOnlyState->useLocalSpace)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(point);
                event.normal = state.localToWorld.MultiplyVector3(n);
                event.velocity = state.localToWorld.MultiplyVector3(v);
            }
            event.colliderInstanceID = hit->instanceID;
            event.secondInstanceID = hit->instanceID;
            m_CollisionEvents.push_back(event);
        }
        const float speed = SqrMagnitude(v);
        if (!(p.agePercent[q] <= 100.0f) || speed < minKill || speed > maxKill)
        {
            KillParticle(q, count);
            continue;
        }
        ++q;
    }
    p.array_resize(count);
}

void ParticleSystem::SendCollisionMessages()
{
    if (!m_Collision->GetEnabled() || !m_Collision->collisionMessages || m_CollisionEvents.empty())
        return;
    // The handlers may change anything, this system's own events and life included: walk a copy
    // sorted by body, and stop once this system is gone.
    std::vector<ParticleCollisionEvent> events(m_CollisionEvents.begin(), m_CollisionEvents.end());
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.secondInstanceID < b.secondInstanceID;
    });
    const int self = GetInstanceID();
    bool any = false;
    int last = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        if (any && event.secondInstanceID == last)
            continue;
        ParticleSystem* system = static_cast<ParticleSystem*>(Object::IDToPointer(self));
        if (system == nullptr)
            return;
        GameObject* own = system->GetGameObjectPtr();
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
        if (Object::IDToPointer(self) == nullptr)
            return;
        own = system->GetGameObjectPtr();
        if (stillBody != nullptr && own != nullptr)
        {
            MessageData toBody;
            toBody.SetPointer(own, kClassID_GameObject);
            stillBody->SendMessageAny(kParticleCollisionEvent, toBody);
        }
        any = true;
        last = event.secondInstanceID;
    }
}
