/*
 * Keeps a rigid body's pose, velocities, mass, fixtures and contacts consistent as callers change
 * them. The sweep follows the centre of mass while m_xf holds the pose of the body's origin, so a
 * change to one is followed by an update of the other. Fixture changes can lead to ResetMassData,
 * which consults the owner, and to the broad phase, where proxies are kept while the body is
 * active. Contacts are destroyed here but not created; new ones come from a later pair search.
 */
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"

#include <new>

#if defined(__arm__) && !defined(__aarch64__)
// The TV's body block.
static_assert(sizeof(b2Body) == 152, "b2Body is a 152-byte block on ARMv7");
#endif

namespace
{
// Limits for a mass computed from the shapes; a mass the owner sets itself is not clamped here.
constexpr float kMinimumAutoMass = 0.0001f;
constexpr float kMaximumAutoMass = 1000000.0f;
} // namespace

b2Body::b2Body(const b2BodyDef* bd, b2World* world)
{
    m_flags = 0;
    if (bd->bullet)
        m_flags |= e_bulletFlag;
    if (bd->fixedRotation)
        m_flags |= e_fixedRotationFlag;
    if (bd->allowSleep)
        m_flags |= e_autoSleepFlag;
    if (bd->awake)
        m_flags |= e_awakeFlag;
    if (bd->active)
        m_flags |= e_activeFlag;

    m_world = world;
    m_xf.p = bd->position;
    m_xf.q.Set(bd->angle);

    m_sweep.localCenter.SetZero();
    // Start and end of the sweep are equal, so the new body has no motion to sweep yet.
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = bd->angle;
    m_sweep.a = bd->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = bd->linearVelocity;
    m_angularVelocity = bd->angularVelocity;
    m_linearDamping = bd->linearDamping;
    m_angularDamping = bd->angularDamping;
    m_gravityScale = bd->gravityScale;

    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;
    m_type = bd->type;
    // A placeholder mass, so that a dynamic body without fixtures still responds to forces.
    // ResetMassData replaces it.
    if (m_type == b2_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;
    m_owner = bd->owner;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
    m_islandIndex = 0;
}

void b2Body::SetType(b2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;
    m_type = type;
    // Must follow the assignment of m_type, which decides whether the body gets any mass.
    ResetMassData();

    if (m_type == b2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // Start is set to end so that the fixtures' boxes no longer cover motion the body will not
        // make.
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;

    // The contacts' pairing rules may have changed: make them again.
    b2ContactEdge* ce = m_contactList;
    while (ce != nullptr)
    {
        // The edge is part of the contact being destroyed, so the loop moves on before the call.
        b2ContactEdge* ce0 = ce;
        ce = ce->next;
        m_world->m_contactManager.Destroy(ce0->contact);
    }
    m_contactList = nullptr;

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        // The fixtures have not moved, so without this the broad phase would not look for their
        // pairs again.
        for (int32_t i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
    }
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    // A null result means the world was locked or the definition or its shape was missing; nothing
    // has changed then.
    if (m_world->IsLocked() || def == nullptr || def->shape == nullptr)
        return nullptr;

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(sizeof(b2Fixture));
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, def);

    // An inactive body gets its proxies later, from SetActive(true).
    if (m_flags & e_activeFlag)
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    fixture->m_body = this;

    // Without the reset, the mass does not count this fixture until ResetMassData next runs.
    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();

    // The next step first looks for this fixture's contacts.
    m_world->m_flags |= b2World::e_newFixture;
    return fixture;
}

b2Fixture* b2Body::CreateFixture(const b2Shape* shape, float density)
{
    b2FixtureDef def;
    def.shape = shape;
    def.density = density;
    return CreateFixture(&def, true);
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr || m_world->IsLocked() || fixture->m_body != this)
        return;

    // Unlink it from the body's list.
    b2Fixture** node = &m_fixtureList;
    // node points at the link that leads to the fixture, so removing the head needs no special
    // case.
    bool found = false;
    while (*node != nullptr)
    {
        if (*node == fixture)
        {
            *node = fixture->m_next;
            found = true;
            break;
        }
        node = &(*node)->m_next;
    }
    if (!found)
        return;

    // Its contacts go first.
    b2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        b2Contact* c = edge->contact;
        // Read before Destroy, which takes the edge away with its contact.
        edge = edge->next;
        if (fixture == c->GetFixtureA() || fixture == c->GetFixtureB())
            m_world->m_contactManager.Destroy(c);
    }

    b2BlockAllocator* allocator = &m_world->m_blockAllocator;
    // Proxies exist only for an active body; SetActive(false) has already destroyed them
    // otherwise.
    if (m_flags & e_activeFlag)
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);

    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    // The fixture was built by placement new, so it is destroyed by hand and its block returned
    // with the same size.
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));

    --m_fixtureCount;
    if (resetMass)
        ResetMassData();
}

void b2Body::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    // Static and kinematic bodies have no mass.
    if (m_type == b2_staticBody || m_type == b2_kinematicBody)
    {
        // With the local centre at zero, the centre of mass coincides with the body's origin.
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    // The shapes' mass, centre and inertia about the body origin; sensors and massless fixtures add none.
    b2Vec2 localCenter(0.0f, 0.0f);
    float shapeInertia = 0.0f;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        b2MassData massData;
        f->GetShape()->ComputeMass(&massData, f->m_density);
        m_mass += massData.mass;
        // A sum weighted by mass, divided by the total below: mass 1 at x = 0 and mass 3 at x = 4
        // give 12 / 4 = 3.
        localCenter += massData.mass * massData.center;
        shapeInertia += massData.I;
        f->m_massData = massData;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // No fixture gave mass, so the body takes 1 and the division is avoided; the local centre
        // stays at zero.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    float shapeMass = m_mass;

    // The owner decides the mass.
    if (m_owner != nullptr)
    {
        if (m_owner->GetUseAutoMass())
        {
            shapeMass = b2Clamp(m_mass, kMinimumAutoMass, kMaximumAutoMass);
            // The owner is told the computed mass before GetMass is asked for the one to use.
            m_owner->SetAutoMass(shapeMass);
        }
        m_mass = m_owner->GetMass();
        // A mass of zero gives an inverse of zero, so impulses do not move the body.
        m_invMass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;
    }

    float explicitInertia = 0.0f;
    const bool hasExplicitInertia = m_owner != nullptr && m_owner->GetExplicitInertia(&explicitInertia);
    if ((m_flags & e_fixedRotationFlag) != 0)
    {
        // Fixed rotation wins even over an explicit inertia; with m_invI at zero, angular impulses
        // change nothing.
        m_I = 0.0f;
        m_invI = 0.0f;
    }
    else if (shapeInertia > 0.0f)
    {
        // About the centre of mass, scaled by the owner's mass over the shapes'.
        const float centred = shapeInertia - shapeMass * b2Dot(localCenter, localCenter);
        // Parallel axis theorem: inertia 10 about the origin, mass 2 and a centre at (1, 0) give
        // 10 - 2 = 8. If the owner's mass is 4, this doubles to 16.
        m_I = hasExplicitInertia ? explicitInertia : centred * (m_mass / shapeMass);
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
    }
    else
    {
        // No inertia from the shapes: the body still turns.
        m_I = hasExplicitInertia ? explicitInertia : 1.0f;
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
    }

    b2Vec2 explicitCenter;
    if (m_owner != nullptr && m_owner->GetExplicitCenterOfMass(&explicitCenter))
        localCenter = explicitCenter;

    // Move the centre of mass; the body's points keep their velocities.
    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    // With angular velocity 2 and the centre moved by (1, 0), the linear velocity gains (0, 2).
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    // Reached by dynamic bodies only, as the other types returned early.
    if (m_owner != nullptr)
        m_owner->UpdateConstraints(false);
}

void b2Body::GetMassData(b2MassData* data) const
{
    data->mass = m_mass;
    // m_I is about the centre of mass, so the parallel axis term is added back to report it about
    // the origin: 8 with mass 2 and centre (1, 0) gives 10.
    data->I = m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter);
    data->center = m_sweep.localCenter;
    data->area = 0.0f;
    for (const b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        data->area += f->m_massData.area;
}

void b2Body::SetMassData(const b2MassData* massData)
{
    if (m_world->IsLocked() || m_type != b2_dynamicBody)
        return;

    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_mass = massData->mass;
    // A dynamic body must have mass, so zero or negative input becomes 1.
    if (m_mass <= 0.0f)
        m_mass = 1.0f;
    m_invMass = 1.0f / m_mass;

    // Without a positive inertia, or with fixed rotation, both inertia values stay zero and
    // impulses do not turn the body.
    if (massData->I > 0.0f && (m_flags & e_fixedRotationFlag) == 0)
    {
        // The input is about the body's origin, as GetMassData returns it, and is moved to the
        // centre here.
        m_I = massData->I - m_mass * b2Dot(massData->center, massData->center);
        m_invI = m_I > 0.0f ? 1.0f / m_I : 0.0f;
    }

    const b2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = massData->center;
    m_sweep.c0 = m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_linearVelocity += b2Cross(m_angularVelocity, m_sweep.c - oldCenter);
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    // Only two static bodies never meet.
    if (m_type == b2_staticBody && other->m_type == b2_staticBody)
        return false;
    // One joint that forbids collision is enough, even if another between the same bodies allows
    // it.
    for (const b2JointEdge* jn = m_jointList; jn != nullptr; jn = jn->next)
    {
        if (jn->other == other && !jn->joint->m_collideConnected)
            return false;
    }
    return true;
}

void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;

    // The rotation and position come first because the new centre is computed from them.
    m_xf.q.Set(angle);
    m_xf.p = position;
    m_sweep.c = b2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    // The start follows the end, so the jump is not treated as motion to sweep through.
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    // The proxies move now; their new pairs wait for the next search.
    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

void b2Body::SynchronizeFixtures()
{
    // Rebuilds the origin's pose at the sweep's start, so each fixture is synchronized over the
    // whole motion. The sweep stores the centre: centre (5, 0), local centre (1, 0) and angle 0
    // put the origin at (4, 0).
    b2Transform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - b2Mul(xf1.q, m_sweep.localCenter);

    b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

void b2Body::SynchronizeTransform()
{
    // The rotation must be set first, since the next line turns the local centre by it.
    m_xf.q.Set(m_sweep.a);
    m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
}

void b2Body::Advance(float alpha)
{
    // Moves the sweep's start to alpha; the end is then pulled back to it, which drops the rest of
    // the motion. The fixtures' proxies are not updated here.
    m_sweep.Advance(alpha);
    m_sweep.c = m_sweep.c0;
    m_sweep.a = m_sweep.a0;
    SynchronizeTransform();
}

void b2Body::SetLinearVelocity(const b2Vec2& v)
{
    if (m_type == b2_staticBody)
        return;
    // A zero velocity is stored but does not wake a sleeping body.
    if (b2Dot(v, v) > 0.0f)
        SetAwake(true);
    m_linearVelocity = v;
}

void b2Body::SetAngularVelocity(float w)
{
    if (m_type == b2_staticBody || (m_flags & e_fixedRotationFlag) != 0)
        return;
    if (w * w > 0.0f)
        SetAwake(true);
    m_angularVelocity = w;
}

void b2Body::ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    // With wake false, a sleeping body stays asleep and the force is dropped, not saved for later.
    if (wake && (m_flags & e_awakeFlag) == 0)
        SetAwake(true);
    if (m_flags & e_awakeFlag)
    {
        m_force += force;
        // Torque is taken about the centre of mass: a force (0, 3) at offset (2, 0) adds 6.
        m_torque += b2Cross(point - m_sweep.c, force);
    }
}

void b2Body::ApplyForceToCenter(const b2Vec2& force, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && (m_flags & e_awakeFlag) == 0)
        SetAwake(true);
    if (m_flags & e_awakeFlag)
        m_force += force;
}

void b2Body::ApplyTorque(float torque, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && (m_flags & e_awakeFlag) == 0)
        SetAwake(true);
    if (m_flags & e_awakeFlag)
        m_torque += torque;
}

void b2Body::ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && (m_flags & e_awakeFlag) == 0)
        SetAwake(true);
    if (m_flags & e_awakeFlag)
    {
        // Impulses change the velocities at once, unlike forces, which accumulate in m_force and
        // m_torque.
        m_linearVelocity += m_invMass * impulse;
        m_angularVelocity += m_invI * b2Cross(point - m_sweep.c, impulse);
    }
}

void b2Body::ApplyAngularImpulse(float impulse, bool wake)
{
    if (m_type != b2_dynamicBody)
        return;
    if (wake && (m_flags & e_awakeFlag) == 0)
        SetAwake(true);
    if (m_flags & e_awakeFlag)
        m_angularVelocity += m_invI * impulse;
}

void b2Body::SetBullet(bool flag)
{
    if (flag)
        m_flags |= e_bulletFlag;
    else
        m_flags &= ~e_bulletFlag;
}

void b2Body::SetSleepingAllowed(bool flag)
{
    if (flag)
    {
        m_flags |= e_autoSleepFlag;
    }
    else
    {
        m_flags &= ~e_autoSleepFlag;
        // A body already asleep is woken, since it may no longer stay so.
        SetAwake(true);
    }
}

void b2Body::SetAwake(bool flag)
{
    if (flag)
    {
        // The sleep timer restarts only on a real wake; calling this on an awake body leaves its
        // timer running.
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
    }
    else
    {
        m_flags &= ~e_awakeFlag;
        m_sleepTime = 0.0f;
        // A sleeping body keeps no motion or pending force, so it wakes at rest.
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_force.SetZero();
        m_torque = 0.0f;
    }
}

void b2Body::SetActive(bool flag)
{
    if (flag == IsActive())
        return;

    if (flag)
    {
        m_flags |= e_activeFlag;
        // Contacts appear at the next search.
        b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
    }
    else
    {
        m_flags &= ~e_activeFlag;
        b2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
        for (b2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->DestroyProxies(broadPhase);
        // With the proxies gone, the contacts that depended on them are destroyed too.
        b2ContactEdge* ce = m_contactList;
        while (ce != nullptr)
        {
            b2ContactEdge* ce0 = ce;
            ce = ce->next;
            m_world->m_contactManager.Destroy(ce0->contact);
        }
        m_contactList = nullptr;
    }
}

void b2Body::SetFixedRotation(bool flag)
{
    const bool status = (m_flags & e_fixedRotationFlag) == e_fixedRotationFlag;
    if (status == flag)
        return;
    if (flag)
        m_flags |= e_fixedRotationFlag;
    else
        m_flags &= ~e_fixedRotationFlag;
    // Cleared before ResetMassData, whose velocity correction uses it; at zero, a shifted centre
    // leaves the linear velocity unchanged.
    m_angularVelocity = 0.0f;
    ResetMassData();
}
