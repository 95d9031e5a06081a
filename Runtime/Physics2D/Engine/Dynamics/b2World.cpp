/*
 * Owns the bodies, joints and contacts of a simulation and moves them forward in time. Step finds
 * contacts, then Solve groups connected bodies into islands and solves them, then SolveTOI handles
 * impacts of bullets that the discrete step would miss. Bodies and joints sit in doubly linked
 * lists and come from a block allocator, while the working memory of a step comes from a stack
 * allocator. A lock flag is set during a step, and the calls that create, destroy or shift things
 * do nothing while it is set. Queries and ray casts go to the broad-phase through small adapters.
 */
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"

#include "Runtime/Physics2D/Engine/Collision/b2TimeOfImpact.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Joints/b2GearJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Island.h"

#include <new>

b2World::b2World(const b2Vec2& gravity)
{
    m_destructionListener = nullptr;
    m_debugDraw = nullptr;
    m_bodyList = nullptr;
    m_jointList = nullptr;
    m_bodyCount = 0;
    m_jointCount = 0;
    m_warmStarting = true;
    m_continuousPhysics = true;
    m_subStepping = false;
    m_stepComplete = true;
    m_allowSleep = true;
    m_gravity = gravity;
    // Forces are cleared at the end of a step unless this flag is taken away.
    m_flags = e_clearForces;
    // Zero makes dtRatio 0 on the first step, where no earlier impulses exist to be scaled.
    m_inv_dt0 = 0.0f;
    m_contactManager.m_allocator = &m_blockAllocator;
    m_profile = b2Profile();
}

b2World::~b2World()
{
    // Shapes own memory of their own (chains); everything else goes with the allocators.
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        b2Fixture* f = b->m_fixtureList;
        while (f != nullptr)
        {
            b2Fixture* next = f->m_next;
            // The proxies are not taken out of the broad-phase one by one, as it goes away with
            // the world; the count is zeroed so that the fixture is destroyed as one without
            // proxies.
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
            f = next;
        }
    }
}

// Switching sleep off has to wake the bodies here, because Solve starts islands from awake bodies
// only and would leave a sleeping one untouched until something reached it.
void b2World::SetAllowSleeping(bool flag)
{
    if (flag == m_allowSleep)
        return;
    m_allowSleep = flag;
    if (!m_allowSleep)
    {
        for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
            b->SetAwake(true);
    }
}

// Returns null while the world is locked or without a definition. The new body goes to the head of
// the list, so no walk is needed.
b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked() || def == nullptr)
        return nullptr;

    void* memory = m_blockAllocator.Allocate(sizeof(b2Body));
    b2Body* b = new (memory) b2Body(def, this);

    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = b;
    m_bodyList = b;
    ++m_bodyCount;
    return b;
}

// Takes apart what hangs on the body before the body itself: joints, contacts, fixtures, then its
// link in the world list. Does nothing during a step, so a contact callback has to put the
// destruction off until the step is over.
void b2World::DestroyBody(b2Body* b)
{
    if (IsLocked() || b == nullptr)
        return;

    // Its joints. Destroying one may take others with it (a gear over it), so the list is read afresh.
    while (b->m_jointList != nullptr)
    {
        b2Joint* joint = b->m_jointList->joint;
        // The listener hears of joints that go as a side effect. A direct call to DestroyJoint
        // does not announce the joint it was given, only the gears that fall with it.
        if (m_destructionListener != nullptr)
            m_destructionListener->SayGoodbye(joint);
        DestroyJoint(joint);
    }

    // Its contacts.
    b2ContactEdge* ce = b->m_contactList;
    while (ce != nullptr)
    {
        b2ContactEdge* ce0 = ce;
        // The edge is part of the contact, so the next pointer must be read before the contact is
        // destroyed.
        ce = ce->next;
        m_contactManager.Destroy(ce0->contact);
    }
    b->m_contactList = nullptr;

    // Its fixtures.
    b2Fixture* f = b->m_fixtureList;
    while (f != nullptr)
    {
        b2Fixture* f0 = f;
        f = f->m_next;
        if (m_destructionListener != nullptr)
            m_destructionListener->SayGoodbye(f0);
        f0->DestroyProxies(&m_contactManager.m_broadPhase);
        f0->Destroy(&m_blockAllocator);
        // The fixture was built in pool memory, so its destructor is called by hand and the block
        // goes back with the size it was allocated with.
        f0->~b2Fixture();
        m_blockAllocator.Free(f0, sizeof(b2Fixture));
        // Head and count are brought up to date after every fixture, so a listener called for the
        // next one finds a body that lists only living fixtures.
        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev != nullptr)
        b->m_prev->m_next = b->m_next;
    if (b->m_next != nullptr)
        b->m_next->m_prev = b->m_prev;
    if (b == m_bodyList)
        m_bodyList = b->m_next;
    --m_bodyCount;
    b->~b2Body();
    m_blockAllocator.Free(b, sizeof(b2Body));
}

namespace
{
// Flags every contact between the two bodies so that the next update pass examines it again.
void FlagContactsBetween(b2Body* bodyA, b2Body* bodyB)
{
    // A contact has an edge in the lists of both its bodies, so walking one list finds them all.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}
} // namespace

// Returns null while locked, for an incomplete definition, or when the joint cannot be created; in
// these cases no list has been touched. Otherwise the joint enters the world list and the joint
// lists of both its bodies.
b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    // A gear takes its bodies from the joints it couples.
    if (IsLocked() || def == nullptr || (def->type != e_gearJoint && (def->bodyA == nullptr || def->bodyB == nullptr)))
        return nullptr;

    b2Joint* j = b2Joint::Create(def, &m_blockAllocator);
    if (j == nullptr)
        return nullptr;

    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList != nullptr)
        m_jointList->m_prev = j;
    m_jointList = j;
    ++m_jointCount;

    // The joint holds both edges itself. The edge in body A's list names B as the other body and
    // the reverse, which lets the island search step from a body straight to its neighbour.
    j->m_edgeA.joint = j;
    j->m_edgeA.other = j->m_bodyB;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = j->m_bodyA->m_jointList;
    if (j->m_bodyA->m_jointList != nullptr)
        j->m_bodyA->m_jointList->prev = &j->m_edgeA;
    j->m_bodyA->m_jointList = &j->m_edgeA;

    j->m_edgeB.joint = j;
    j->m_edgeB.other = j->m_bodyA;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = j->m_bodyB->m_jointList;
    if (j->m_bodyB->m_jointList != nullptr)
        j->m_bodyB->m_jointList->prev = &j->m_edgeB;
    j->m_bodyB->m_jointList = &j->m_edgeB;

    // The bodies may no longer touch: their contacts go at the next update pass.
    if (!def->collideConnected)
        FlagContactsBetween(j->m_bodyA, j->m_bodyB);
    return j;
}

// Removes the joint from three lists, the world's and those of its two bodies, wakes the bodies
// and frees it. Gears built on the joint are destroyed first by a recursive call, which goes one
// level deep because a gear skips the search.
void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked() || j == nullptr)
        return;

    // A gear keeps the joints it couples and their bodies: it goes before either of them.
    if (j->GetType() != e_gearJoint)
    {
        b2Joint* candidate = m_jointList;
        while (candidate != nullptr)
        {
            b2Joint* next = candidate->m_next;
            if (candidate->GetType() == e_gearJoint)
            {
                b2GearJoint* gear = static_cast<b2GearJoint*>(candidate);
                if (gear->GetJoint1() == j || gear->GetJoint2() == j)
                {
                    if (m_destructionListener != nullptr)
                        m_destructionListener->SayGoodbye(gear);
                    DestroyJoint(gear);
                    // The list has changed, so the scan starts again at the head. It ends, because
                    // every restart leaves one gear fewer.
                    next = m_jointList;
                }
            }
            candidate = next;
        }
    }

    // Read now because the joint's memory is gone by the time the value is used at the end.
    const bool collideConnected = j->m_collideConnected;

    if (j->m_prev != nullptr)
        j->m_prev->m_next = j->m_next;
    if (j->m_next != nullptr)
        j->m_next->m_prev = j->m_prev;
    if (j == m_jointList)
        m_jointList = j->m_next;

    b2Body* bodyA = j->m_bodyA;
    b2Body* bodyB = j->m_bodyB;
    // A body asleep while held by the joint would otherwise stay where it is, with nothing left to
    // hold it.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (j->m_edgeA.prev != nullptr)
        j->m_edgeA.prev->next = j->m_edgeA.next;
    if (j->m_edgeA.next != nullptr)
        j->m_edgeA.next->prev = j->m_edgeA.prev;
    if (&j->m_edgeA == bodyA->m_jointList)
        bodyA->m_jointList = j->m_edgeA.next;
    j->m_edgeA.prev = nullptr;
    j->m_edgeA.next = nullptr;

    if (j->m_edgeB.prev != nullptr)
        j->m_edgeB.prev->next = j->m_edgeB.next;
    if (j->m_edgeB.next != nullptr)
        j->m_edgeB.next->prev = j->m_edgeB.prev;
    if (&j->m_edgeB == bodyB->m_jointList)
        bodyB->m_jointList = j->m_edgeB.next;
    j->m_edgeB.prev = nullptr;
    j->m_edgeB.next = nullptr;

    b2Joint::Destroy(j, &m_blockAllocator);
    --m_jointCount;

    // They may collide again.
    if (!collideConnected)
        FlagContactsBetween(bodyA, bodyB);
}

// Splits the world into islands and solves them one after another, then updates the broad-phase
// for the bodies that were reached. Islands share one b2Island sized for the whole world, so no
// island can outgrow it.
void b2World::Solve(const b2TimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    b2Island island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                    m_contactManager.m_contactListener);

    // The flags mark what is already in an island, and the ones left from the last step must go
    // before the search.
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
        b->m_flags &= ~b2Body::e_islandFlag;
    for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        c->m_flags &= ~b2Contact::e_islandFlag;
    for (b2Joint* j = m_jointList; j != nullptr; j = j->m_next)
        j->m_islandFlag = false;

    // Depth-first over the constraint graph from every awake, active, moving seed.
    const int32_t stackSize = m_bodyCount;
    // A body is flagged when it is pushed, not when it is popped, so it is on the stack at most
    // once per island and m_bodyCount entries are enough.
    b2Body** stack = static_cast<b2Body**>(m_stackAllocator.Allocate(stackSize * static_cast<int32_t>(sizeof(b2Body*))));
    for (b2Body* seed = m_bodyList; seed != nullptr; seed = seed->m_next)
    {
        if (seed->m_flags & b2Body::e_islandFlag)
            continue;
        if (!seed->IsAwake() || !seed->IsActive())
            continue;
        if (seed->GetType() == b2_staticBody)
            continue;

        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= b2Body::e_islandFlag;

        while (stackCount > 0)
        {
            b2Body* b = stack[--stackCount];
            island.Add(b);
            // A sleeping body reached from an awake one must take part in the solve, so it is
            // woken here.
            b->SetAwake(true);

            // Static bodies do not carry an island on.
            if (b->GetType() == b2_staticBody)
                continue;

            for (b2ContactEdge* ce = b->m_contactList; ce != nullptr; ce = ce->next)
            {
                b2Contact* contact = ce->contact;
                // The contact is listed by both bodies and would otherwise be added twice, once
                // from each side.
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                // Sensors report overlap but do not push, so they neither enter an island nor
                // connect two bodies.
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;

                island.Add(contact);
                contact->m_flags |= b2Contact::e_islandFlag;

                b2Body* other = ce->other;
                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }

            for (b2JointEdge* je = b->m_jointList; je != nullptr; je = je->next)
            {
                if (je->joint->m_islandFlag)
                    continue;
                b2Body* other = je->other;
                // A joint to an inactive body is left out of the solve altogether.
                if (!other->IsActive())
                    continue;

                island.Add(je->joint);
                je->joint->m_islandFlag = true;

                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= b2Body::e_islandFlag;
            }
        }

        // The island writes its times by assignment, so each gets a record of its own and the sums
        // are made here.
        b2Profile profile = b2Profile();
        island.Solve(&profile, step, m_gravity, m_allowSleep);
        m_profile.solveInit += profile.solveInit;
        m_profile.solveVelocity += profile.solveVelocity;
        m_profile.solvePosition += profile.solvePosition;

        // Static bodies may join other islands.
        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            // Two boxes resting apart on the same ground form two islands with the ground in both.
            // Were its flag kept, the second box's island would have the contact but not the
            // ground body, whose index would then point into the first island.
            b2Body* b = island.m_bodies[i];
            if (b->GetType() == b2_staticBody)
                b->m_flags &= ~b2Body::e_islandFlag;
        }
    }
    // Stack memory is released in reverse order: this block came after the island's arrays, so it
    // goes before the island's destructor runs.
    m_stackAllocator.Free(stack);

    {
        b2Timer timer;
        // The fixtures of every body that moved.
        for (b2Body* b = m_bodyList; b != nullptr; b = b->GetNext())
        {
            // Without the flag the body was in no island, so it has not moved and its proxies
            // still fit.
            if ((b->m_flags & b2Body::e_islandFlag) == 0)
                continue;
            if (b->GetType() == b2_staticBody)
                continue;
            b->SynchronizeFixtures();
        }
        // New pairs can be found only once the proxies have followed the bodies.
        m_contactManager.FindNewContacts();
        m_profile.broadphase = timer.GetMilliseconds();
    }
}

// Looks for the earliest impact left in the step, moves the two bodies to it, solves a small
// island around them for the remaining time and repeats until no impact is left. Joints are
// ignored, hence the joint capacity of 0. Times are fractions of the step, from 0 at its start to
// 1 at its end.
void b2World::SolveTOI(const b2TimeStep& step)
{
    b2Island island(b2_maxTOIBodies, b2_maxTOIContacts, 0, &m_stackAllocator, m_contactManager.m_contactListener);

    // After an unfinished sub-stepped step the fractions and counts carry on where they stopped,
    // so they are reset only for a fresh step.
    if (m_stepComplete)
    {
        for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
        {
            b->m_flags &= ~b2Body::e_islandFlag;
            b->m_sweep.alpha0 = 0.0f;
        }
        for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        {
            c->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
            c->m_toiCount = 0;
            c->m_toi = 1.0f;
        }
    }

    // One event at a time, the earliest first.
    for (;;)
    {
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;
        for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
        {
            if (!c->IsEnabled())
                continue;
            // Bounds the work for a contact that keeps hitting. The count starts at 0 and the test
            // is for greater, so a limit of 8 allows 9 events.
            if (c->m_toiCount > b2_maxSubSteps)
                continue;

            float alpha = 1.0f;
            if (c->m_flags & b2Contact::e_toiFlag)
            {
                // A time computed in an earlier round stays valid until one of the bodies is
                // moved, which clears the flag.
                alpha = c->m_toi;
            }
            else
            {
                b2Fixture* fA = c->GetFixtureA();
                b2Fixture* fB = c->GetFixtureB();
                if (fA->IsSensor() || fB->IsSensor())
                    continue;

                b2Body* bA = fA->GetBody();
                b2Body* bB = fB->GetBody();
                const b2BodyType typeA = bA->m_type;
                const b2BodyType typeB = bB->m_type;
                const bool activeA = bA->IsAwake() && typeA != b2_staticBody;
                const bool activeB = bB->IsAwake() && typeB != b2_staticBody;
                if (!activeA && !activeB)
                    continue;
                // Only bullets get continuous collision.
                if (!bA->IsBullet() && !bB->IsBullet())
                    continue;

                // Both sweeps at the same time.
                float alpha0 = bA->m_sweep.alpha0;
                // The sweep that lags behind is advanced to the later start, since the impact
                // search needs both to cover the same stretch of time.
                if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
                {
                    alpha0 = bB->m_sweep.alpha0;
                    bA->m_sweep.Advance(alpha0);
                }
                else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
                {
                    alpha0 = bA->m_sweep.alpha0;
                    bB->m_sweep.Advance(alpha0);
                }

                b2TOIInput input;
                // A chain has many children, and the contact concerns one of them on each side.
                input.proxyA.Set(fA->GetShape(), c->GetChildIndexA());
                input.proxyB.Set(fB->GetShape(), c->GetChildIndexB());
                input.sweepA = bA->m_sweep;
                input.sweepB = bB->m_sweep;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);

                // The result is a fraction of the stretch that was left, and has to be turned back
                // into a fraction of the step: alpha0 = 0.5 and beta = 0.4 give 0.5 + 0.5 * 0.4 =
                // 0.7.
                const float beta = output.t;
                if (output.state == b2TOIOutput::e_touching)
                    alpha = b2Min(alpha0 + (1.0f - alpha0) * beta, 1.0f);
                else
                    alpha = 1.0f;
                c->m_toi = alpha;
                c->m_flags |= b2Contact::e_toiFlag;
            }

            // minAlpha starts at 1 and the test is strict, so a contact without an impact in this
            // step is never picked.
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        // An impact within a few rounding errors of the end leaves no time worth solving and ends
        // the loop as well.
        if (minContact == nullptr || 1.0f - 10.0f * b2_epsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }

        // Advance the pair to the time of impact.
        b2Fixture* fA = minContact->GetFixtureA();
        b2Fixture* fB = minContact->GetFixtureB();
        b2Body* bA = fA->GetBody();
        b2Body* bB = fB->GetBody();
        // Advancing changes the sweeps, so copies are kept in case the contact turns out not to
        // count.
        const b2Sweep backup1 = bA->m_sweep;
        const b2Sweep backup2 = bB->m_sweep;
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        // The manifold must be rebuilt at the pose of the impact; this also calls the listener,
        // which may disable the contact.
        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~b2Contact::e_toiFlag;
        ++minContact->m_toiCount;

        // Disabled by the listener, or apart after all: undo and look again.
        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // Disabling the contact makes the search above pass over it, so the same rejected
            // impact is not chosen again.
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);

        // The two bodies go in first and get their island indices from Add, which SolveTOI is
        // given below to know which pair to push apart.
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_flags |= b2Body::e_islandFlag;
        bB->m_flags |= b2Body::e_islandFlag;
        minContact->m_flags |= b2Contact::e_islandFlag;

        // The dynamic bodies' other contacts at that time.
        b2Body* bodies[2] = {bA, bB};
        for (int32_t i = 0; i < 2; ++i)
        {
            b2Body* body = bodies[i];
            if (body->m_type != b2_dynamicBody)
                continue;
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
            {
                // The island has fixed room here, unlike in Solve. Once it is full, further
                // neighbours are left out and the impact is solved with those already in.
                if (island.m_bodyCount == island.m_bodyCapacity)
                    break;
                if (island.m_contactCount == island.m_contactCapacity)
                    break;

                b2Contact* contact = ce->contact;
                if (contact->m_flags & b2Contact::e_islandFlag)
                    continue;
                b2Body* other = ce->other;
                // Two dynamic bodies are joined here only if one is a bullet; static and kinematic
                // neighbours are taken in either way.
                if (other->m_type == b2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                    continue;
                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                    continue;

                const b2Sweep backup = other->m_sweep;
                // A body already in the island stands at minAlpha and must not be advanced a
                // second time.
                if ((other->m_flags & b2Body::e_islandFlag) == 0)
                    other->Advance(minAlpha);

                contact->Update(m_contactManager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    // The neighbour does not touch at the time of impact, so it goes back to where
                    // it was.
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }

                contact->m_flags |= b2Contact::e_islandFlag;
                island.Add(contact);

                if (other->m_flags & b2Body::e_islandFlag)
                    continue;
                other->m_flags |= b2Body::e_islandFlag;
                if (other->m_type != b2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        b2TimeStep subStep;
        // Only the time after the impact is left to simulate: minAlpha = 0.25 with a step of 0.02
        // leaves 0.015.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = subStep.dt > 0.0f ? 1.0f / subStep.dt : 0.0f;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

        // Forget the island, refresh its fixtures and look for new contacts.
        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            b2Body* body = island.m_bodies[i];
            body->m_flags &= ~b2Body::e_islandFlag;
            if (body->m_type != b2_dynamicBody)
                continue;
            body->SynchronizeFixtures();
            // The body has moved, so the cached impact times of its contacts no longer hold and
            // are computed again in the next round.
            for (b2ContactEdge* ce = body->m_contactList; ce != nullptr; ce = ce->next)
                ce->contact->m_flags &= ~(b2Contact::e_toiFlag | b2Contact::e_islandFlag);
        }
        m_contactManager.FindNewContacts();

        if (m_subStepping)
        {
            // Leaves after one event. While this is false, Step skips Solve and comes straight
            // back here, so that impacts can be followed one per call.
            m_stepComplete = false;
            break;
        }
    }
}

// Updates sensor contacts at the final poses, since Solve and SolveTOI pass over them and the
// bodies have moved since Collide. Pairs with no awake, non-static body are left alone.
void b2World::RefreshSensorContacts()
{
    for (b2Contact* c = m_contactManager.m_contactList; c != nullptr; c = c->m_next)
    {
        if (!c->IsEnabled())
            continue;
        b2Fixture* fA = c->GetFixtureA();
        b2Fixture* fB = c->GetFixtureB();
        if (!fA->IsSensor() && !fB->IsSensor())
            continue;
        const b2Body* bA = fA->GetBody();
        const b2Body* bB = fB->GetBody();
        const bool activeA = bA->IsAwake() && bA->m_type != b2_staticBody;
        const bool activeB = bB->IsAwake() && bB->m_type != b2_staticBody;
        if (!activeA && !activeB)
            continue;
        c->Update(m_contactManager.m_contactListener);
    }
}

// Runs one step in a fixed order: contacts, islands, impacts, forces, sensors. With dt of 0 or
// less nothing moves, but contacts and sensors are still updated.
void b2World::Step(float dt, int32_t velocityIterations, int32_t positionIterations)
{
    b2Timer stepTimer;

    // New fixtures' contacts, before locking.
    if (m_flags & e_newFixture)
    {
        // A fixture added since the last step has no contacts yet; without this the step would
        // begin by ignoring what it overlaps.
        m_contactManager.FindNewContacts();
        m_flags &= ~e_newFixture;
    }

    m_flags |= e_locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Lets stored impulses be scaled when the step length changes: after a step of 0.02 the
    // inverse is 50, and a step of 0.01 gives a ratio of 0.5.
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;

    {
        b2Timer timer;
        m_contactManager.Collide();
        m_profile.collide = timer.GetMilliseconds();
    }

    if (m_stepComplete && step.dt > 0.0f)
    {
        b2Timer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }

    if (m_continuousPhysics && step.dt > 0.0f)
    {
        b2Timer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }

    // A step without time must not overwrite the last real rate, or the next ratio would be 0.
    if (step.dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    if (m_flags & e_clearForces)
        ClearForces();

    // Sensors report what the end of the step shows.
    RefreshSensorContacts();

    // The lock stays on through the sensor update because that too calls the listener, which must
    // not change the world's lists.
    m_flags &= ~e_locked;
    m_profile.step = stepTimer.GetMilliseconds();
}

// Also has to be called by the user when automatic clearing is off; otherwise forces add up from
// step to step.
void b2World::ClearForces()
{
    for (b2Body* body = m_bodyList; body != nullptr; body = body->GetNext())
    {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

namespace
{
// The broad-phase knows only proxy ids. This adapter turns an id into its fixture and passes the
// callback's answer back, where false ends the query.
struct WorldQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }

    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

// Hands over the proxy itself, so the callback can also tell which child of a shape was found.
struct WorldQueryProxyWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixtureProxy(proxy);
    }

    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

// The broad-phase reports boxes the ray may cross; the exact test against the shape is made here.
// The returned fraction becomes the new length of the ray, so a callback can shorten it to look
// for the closest hit.
struct WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int32_t proxyId)
    {
        b2FixtureProxy* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* fixture = proxy->fixture;
        b2RayCastOutput output;
        if (fixture->RayCast(&output, input, proxy->childIndex))
        {
            const float fraction = output.fraction;
            // The hit lies at the fraction between the ends: 0.25 on a ray from (0, 0) to (8, 0)
            // is (2, 0).
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }
        // A miss keeps the ray as it is.
        return input.maxFraction;
    }

    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};
} // namespace

// Matches are made on the boxes held by the broad-phase, so a fixture may be reported although its
// shape does not reach into the area.
void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    WorldQueryWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void b2World::QueryProxyAABB(b2QueryProxyCallback* callback, const b2AABB& aabb) const
{
    WorldQueryProxyWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

// Fractions run from 0 at point1 to 1 at point2, and hits are not reported in order of distance.
void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    WorldRayCastWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    b2RayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}

// Moves the coordinates, not the bodies: with a new origin at x = 100, a body at x = 105 is
// afterwards at x = 5. Angles and velocities do not depend on the origin and stay. Bodies, joints
// and broad-phase must shift together, or anchors and proxies would no longer match the bodies.
void b2World::ShiftOrigin(const b2Vec2& newOrigin)
{
    if (IsLocked())
        return;
    for (b2Body* b = m_bodyList; b != nullptr; b = b->m_next)
    {
        b->m_xf.p -= newOrigin;
        b->m_sweep.c0 -= newOrigin;
        b->m_sweep.c -= newOrigin;
    }
    for (b2Joint* j = m_jointList; j != nullptr; j = j->m_next)
        j->ShiftOrigin(newOrigin);
    m_contactManager.m_broadPhase.ShiftOrigin(newOrigin);
}
