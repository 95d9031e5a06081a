/*
 * Creates, updates and destroys contacts through a table indexed by the two shape types. Create
 * puts the fixtures in the order the table was registered with, and Evaluate and Destroy later
 * rely on that order. Update then recomputes the manifold, carries impulses over from the previous
 * one, sets the touching flag and reports changes to the listener. The table is static, so every
 * world shares it.
 */
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"

#include "Runtime/Physics2D/Engine/Collision/b2Distance.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2ContactKinds.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2WorldCallbacks.h"

#if defined(__arm__) && !defined(__aarch64__)
static_assert(sizeof(b2Contact) == 148, "b2Contact is 148 bytes on ARMv7");
#endif

b2ContactRegister b2Contact::s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
bool b2Contact::s_initialized = false;

void b2Contact::InitializeRegisters()
{
    // Pairs of edges and chains with each other are not registered. Their slots stay null from
    // static initialization, and Create returns null for them.
    AddType(b2CircleContact::Create, b2CircleContact::Destroy, b2Shape::e_circle, b2Shape::e_circle);
    AddType(b2PolygonAndCircleContact::Create, b2PolygonAndCircleContact::Destroy, b2Shape::e_polygon, b2Shape::e_circle);
    AddType(b2PolygonContact::Create, b2PolygonContact::Destroy, b2Shape::e_polygon, b2Shape::e_polygon);
    AddType(b2EdgeAndCircleContact::Create, b2EdgeAndCircleContact::Destroy, b2Shape::e_edge, b2Shape::e_circle);
    AddType(b2EdgeAndPolygonContact::Create, b2EdgeAndPolygonContact::Destroy, b2Shape::e_edge, b2Shape::e_polygon);
    AddType(b2ChainAndCircleContact::Create, b2ChainAndCircleContact::Destroy, b2Shape::e_chain, b2Shape::e_circle);
    AddType(b2ChainAndPolygonContact::Create, b2ChainAndPolygonContact::Destroy, b2Shape::e_chain, b2Shape::e_polygon);
}

void b2Contact::AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type typeA,
                        b2Shape::Type typeB)
{
    s_registers[typeA][typeB].createFcn = createFcn;
    s_registers[typeA][typeB].destroyFcn = destroyFcn;
    s_registers[typeA][typeB].primary = true;
    // The mirrored slot uses the same functions but is not primary, which tells Create to swap the
    // fixtures. With equal types both slots are one, and writing it again would clear the primary
    // flag just set.
    if (typeA != typeB)
    {
        s_registers[typeB][typeA].createFcn = createFcn;
        s_registers[typeB][typeA].destroyFcn = destroyFcn;
        s_registers[typeB][typeA].primary = false;
    }
}

b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,
                             b2BlockAllocator* allocator)
{
    // The table is filled on the first call, so nothing may look up a slot before a contact has
    // been created.
    if (!s_initialized)
    {
        InitializeRegisters();
        s_initialized = true;
    }
    const b2Shape::Type type1 = fixtureA->GetType();
    const b2Shape::Type type2 = fixtureB->GetType();
    // The types index the table directly, so values outside it are turned away first.
    if (type1 < 0 || type1 >= b2Shape::e_typeCount || type2 < 0 || type2 >= b2Shape::e_typeCount)
        return nullptr;
    b2ContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
    if (createFcn == nullptr)
        return nullptr;
    // The contact's first fixture always has the registered first shape type.
    if (s_registers[type1][type2].primary)
        return createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // A circle as A and a polygon as B find the slot [circle][polygon], which is not primary, so
    // the polygon is passed first. Each child index moves with its fixture.
    return createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    // Bodies resting on each other may be asleep. Losing a touching contact removes that support,
    // so both are woken to react; sensors never gave any.
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    const b2Shape::Type typeA = fixtureA->GetType();
    const b2Shape::Type typeB = fixtureB->GetType();
    // The fixtures are already in registered order here, and this function must belong to the
    // class that was created because it frees by that class's size.
    b2ContactDestroyFcn* destroyFcn = s_registers[typeA][typeB].destroyFcn;
    destroyFcn(contact, allocator);
}

b2Contact::b2Contact(b2Fixture* fA, int32_t indexA, b2Fixture* fB, int32_t indexB)
{
    m_flags = e_enabledFlag;
    m_fixtureA = fA;
    m_fixtureB = fB;
    m_indexA = indexA;
    m_indexB = indexB;
    m_manifold.pointCount = 0;
    m_prev = nullptr;
    m_next = nullptr;
    m_nodeA.contact = nullptr;
    m_nodeA.prev = nullptr;
    m_nodeA.next = nullptr;
    m_nodeA.other = nullptr;
    m_nodeB.contact = nullptr;
    m_nodeB.prev = nullptr;
    m_nodeB.next = nullptr;
    m_nodeB.other = nullptr;
    m_toiCount = 0;
    m_toi = 1.0f;
    // Mixed once at creation. Update does not mix again, so a later change of a fixture's friction
    // reaches this contact only through ResetFriction; restitution works the same way.
    m_friction = b2MixFriction(m_fixtureA->GetFriction(), m_fixtureB->GetFriction());
    m_restitution = b2MixRestitution(m_fixtureA->GetRestitution(), m_fixtureB->GetRestitution());
    m_tangentSpeed = 0.0f;
}

void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_fixtureA->GetShape()->m_radius,
                              bodyB->GetTransform(), m_fixtureB->GetShape()->m_radius);
}

void b2Contact::SetEnabled(bool flag)
{
    // Without the persistent flag, a disabled contact is enabled again by the next Update.
    if (flag)
        m_flags |= e_enabledFlag;
    else
        m_flags &= ~e_enabledFlag;
}

void b2Contact::SetPersistentlyDisabled(bool flag)
{
    if (flag)
        m_flags |= e_persistentDisableFlag;
    else
        m_flags &= ~e_persistentDisableFlag;
}

void b2Contact::ResetFriction()
{
    m_friction = b2MixFriction(m_fixtureA->GetFriction(), m_fixtureB->GetFriction());
}

void b2Contact::ResetRestitution()
{
    m_restitution = b2MixRestitution(m_fixtureA->GetRestitution(), m_fixtureB->GetRestitution());
}

void b2Contact::Update(b2ContactListener* listener)
{
    // Copied before Evaluate overwrites the manifold; both the impulse matching and PreSolve need
    // the old points.
    const b2Manifold oldManifold = m_manifold;

    // Re-enabled every update unless kept disabled.
    if ((m_flags & e_persistentDisableFlag) == 0)
        m_flags |= e_enabledFlag;

    bool touching = false;
    // Read before the flag is rewritten below, since begin and end are found by comparing the two
    // states.
    const bool wasTouching = (m_flags & e_touchingFlag) == e_touchingFlag;
    const bool sensorA = m_fixtureA->IsSensor();
    const bool sensorB = m_fixtureB->IsSensor();
    const bool sensor = sensorA || sensorB;

    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();

    if (sensor)
    {
        touching = b2TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        // Sensors make no manifolds.
        m_manifold.pointCount = 0;
    }
    else
    {
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;

        // Carry the impulses of points that persist, matched by id.
        for (int32_t i = 0; i < m_manifold.pointCount; ++i)
        {
            // With old ids 7 and 9 and new ids 9 and 4, the first new point takes the impulses of
            // old 9 and the second starts from zero.
            b2ManifoldPoint* mp2 = m_manifold.points + i;
            mp2->normalImpulse = 0.0f;
            mp2->tangentImpulse = 0.0f;
            const uint32_t id2 = mp2->id.key;
            for (int32_t j = 0; j < oldManifold.pointCount; ++j)
            {
                const b2ManifoldPoint* mp1 = oldManifold.points + j;
                if (mp1->id.key == id2)
                {
                    mp2->normalImpulse = mp1->normalImpulse;
                    mp2->tangentImpulse = mp1->tangentImpulse;
                    break;
                }
            }
        }

        // A contact that begins or ends changes what holds the bodies, so both must be awake for
        // it. Sensor pairs skip this.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;

    // The flag is already updated, so IsTouching gives the new state inside the callbacks.
    if (listener == nullptr)
        return;
    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // Runs after the re-enabling above, so a SetEnabled(false) made in PreSolve holds until the
    // next Update.
    if (!sensor && touching)
        listener->PreSolve(this, &oldManifold);
}
