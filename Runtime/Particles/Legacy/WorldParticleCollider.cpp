/*
 * Bounces legacy particles off whatever a raycast hits, after they have already moved for the
 * step. For each particle the update rebuilds the path just travelled in world space, casts along
 * it, and on a hit reflects the velocity, puts the particle back outside the surface and takes
 * away energy. Particles left too slow or without energy are removed from the array in place.
 * Collision messages may run script handlers in the middle of the loop, so object pointers, the
 * array size and the particle reference are fetched again afterwards.
 */
#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleHandlerScope.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

WorldParticleCollider::WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_MinKillVelocity(0.0f), m_BounceFactor(0.5f), m_CollisionEnergyLoss(0.0f),
      m_SendCollisionMessage(false)
{
}

// Gives the serialized settings their defaults, with every bit set in the mask that is later
// passed to Raycast.
void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_MinKillVelocity = 0.0f;
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
}

// Without a raycast interface the particles pass through untouched. The matrices stay identity for
// world-space particles, so one code path serves both spaces.
void WorldParticleCollider::UpdateParticleCollider(LegacyParticleArray& particles, PrivateParticleInfo& info, float dt)
{
    const IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return;
    // Kept by value because a message handler can destroy this collider; the ID can still be
    // looked up then without touching a member.
    const int self = GetInstanceID();
    Matrix4x4f toWorld, toLocal;
    toWorld.SetIdentity();
    toLocal.SetIdentity();
    if (!info.useWorldSpace)
    {
        // With no game object or transform, toWorld stays identity and local positions are taken
        // as world positions.
        const GameObject* go = GetGameObjectPtr();
        if (const Transform* t = go != nullptr ? static_cast<const Transform*>(go->QueryComponentTransform()) : nullptr)
            toWorld = t->GetLocalToWorldMatrixNoScale();
        InvertMatrix4x4_General3D(toWorld.GetPtr(), toLocal.GetPtr());
    }
    size_t n = particles.size();
    for (size_t i = 0; i < n;)
    {
        LegacyParticle& p = particles[i];
        const Vector3f step = toWorld.MultiplyVector3(p.velocity * dt);
        // The position is already the end of the step, so going back by one step gives the start
        // of the ray.
        const Vector3f origin = toWorld.MultiplyPoint3(p.position) - step;
        const float len = Magnitude(step);
        RaycastHit hit;
        // The length test comes first because the direction divides by len; written negated, it
        // also skips a NaN length. The ray reaches half a size beyond the particle's centre, so
        // its edge collides and not just its middle.
        if (!(len >= 1e-5f) || !raycast->Raycast(Ray(origin, step / len), len + 0.5f * p.size, (int)m_CollidesWith.m_Bits, 0, hit))
        {
            ++i;
            continue;
        }
        // Scales first, then mirrors about the normal: velocity (3, -4, 0) with factor 0.5 becomes
        // (1.5, -2, 0), and off a floor with normal (0, 1, 0) it leaves as (1.5, 2, 0).
        const Vector3f v = toWorld.MultiplyVector3(p.velocity) * m_BounceFactor;
        p.velocity = toLocal.MultiplyVector3(v - hit.normal * (2.0f * Dot(v, hit.normal)));
        // 0.51 rather than 0.5 of the size leaves a small gap between the particle's edge and the
        // surface.
        p.position = toLocal.MultiplyPoint3(hit.point + hit.normal * (0.51f * p.size));
        if (m_SendCollisionMessage)
        {
            GameObject* own = GetGameObjectPtr();
            GameObject* other = raycast->GetGameObjectForRaycastHit(hit);
            const int otherID = other != nullptr ? other->GetInstanceID() : 0;
            if (own != nullptr && other != nullptr)
            {
                // The handlers run while this walks the emitter's particles.
                const ParticleHandlerScope handlers;
                MessageData toSelf;
                toSelf.SetPointer(other, kClassID_GameObject);
                own->SendMessageAny(kParticleCollisionEvent, toSelf);
                // The handler may have destroyed either object, this collider and its particles too.
                if (Object::IDToPointer(self) == nullptr)
                    return;
                // Looked up by ID, since the first handler may have destroyed the other object
                // while this collider survived.
                GameObject* stillOther = static_cast<GameObject*>(Object::IDToPointer(otherID));
                GameObject* stillOwn = GetGameObjectPtr();
                if (stillOther != nullptr && stillOwn != nullptr)
                {
                    MessageData toOther;
                    toOther.SetPointer(stillOwn, kClassID_GameObject);
                    stillOther->SendMessageAny(kParticleCollisionEvent, toOther);
                    if (Object::IDToPointer(self) == nullptr)
                        return;
                }
            }
            // A handler may have changed the array.
            n = particles.size();
            if (i >= n)
                break;
        }
        // Fetched anew because p may dangle once a handler has made the array reallocate.
        LegacyParticle& q = particles[i];
        q.energy -= m_CollisionEnergyLoss;
        // Speeds are compared squared, which avoids a root. With the default minimum of 0 no
        // particle is removed for being slow; the negated energy test also removes a NaN energy.
        if (!(q.energy > 0.0f) || SqrMagnitude(q.velocity) < m_MinKillVelocity * m_MinKillVelocity)
        {
            // The last particle fills the gap and i stays put, so the moved one is tested next:
            // removing index 1 of 5 copies index 4 there and leaves 4. Particle order is not kept.
            q = particles[n - 1];
            particles.resize_uninitialized(--n);
            continue;
        }
        // The bounce changed the position, so the bounds must grow to include it.
        info.aabb.Encapsulate(q.position);
        ++i;
    }
}

// The order is part of the stored layout: Align pads after the single bool before the last float
// is transferred.
template<class TransferFunction>
void WorldParticleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BounceFactor, "m_BounceFactor");
    transfer.Transfer(m_CollisionEnergyLoss, "m_CollisionEnergyLoss");
    transfer.Transfer(m_CollidesWith, "m_CollidesWith");
    transfer.Transfer(m_SendCollisionMessage, "m_SendCollisionMessage");
    transfer.Align();
    transfer.Transfer(m_MinKillVelocity, "m_MinKillVelocity");
}
