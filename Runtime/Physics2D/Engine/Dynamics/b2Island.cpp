/*
 * Solves one island of bodies, contacts and joints, working on arrays indexed by a body's place in
 * the island instead of on the bodies themselves. The caller fills the island through Add, then
 * runs Solve for a full step or SolveTOI for what is left of a step after an impact. Both copy
 * body state into the position and velocity arrays, let the constraint solvers change them in
 * place, integrate, and write the result back. Both finish by handing the contact impulses to the
 * listener.
 */
#include "Runtime/Physics2D/Engine/Dynamics/b2Island.h"

#include "Runtime/Physics2D/Engine/Common/b2StackAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2ContactSolver.h"
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2WorldCallbacks.h"

namespace
{
// Position integration with the step's translation and rotation caps, which scale the velocity.
void IntegratePosition(b2Vec2& c, float& a, b2Vec2& v, float& w, float h)
{
    // The test compares squares, so the root is taken only over the cap. With a cap of 2 and h =
    // 0.02, a speed of 150 would move 3 units; the ratio 2/3 cuts it to 100, which moves exactly
    // 2.
    const b2Vec2 translation = h * v;
    if (b2Dot(translation, translation) > b2_maxTranslationSquared)
    {
        const float ratio = b2_maxTranslation / translation.Length();
        v *= ratio;
    }
    const float rotation = h * w;
    if (rotation * rotation > b2_maxRotationSquared)
    {
        const float ratio = b2_maxRotation / b2Abs(rotation);
        w *= ratio;
    }
    // v and w are references into the island's arrays, so a capped velocity is also what the body
    // keeps after the step.
    c += h * v;
    a += h * w;
}
} // namespace

// Capacities are fixed here and Add does not check the body count against them, so the caller must
// size the island for the largest case. The body capacity also sizes the velocity and position
// arrays, which run parallel to m_bodies.
b2Island::b2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, b2StackAllocator* allocator,
                   b2ContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_allocator = allocator;
    m_listener = listener;
    m_bodies = static_cast<b2Body**>(m_allocator->Allocate(bodyCapacity * static_cast<int32_t>(sizeof(b2Body*))));
    m_contacts = static_cast<b2Contact**>(m_allocator->Allocate(contactCapacity * static_cast<int32_t>(sizeof(b2Contact*))));
    m_joints = static_cast<b2Joint**>(m_allocator->Allocate(jointCapacity * static_cast<int32_t>(sizeof(b2Joint*))));
    m_velocities = static_cast<b2Velocity*>(m_allocator->Allocate(bodyCapacity * static_cast<int32_t>(sizeof(b2Velocity))));
    m_positions = static_cast<b2Position*>(m_allocator->Allocate(bodyCapacity * static_cast<int32_t>(sizeof(b2Position))));
}

b2Island::~b2Island()
{
    // In reverse order of allocation.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

// The index stored in the body is its slot in the position and velocity arrays. A static body
// added to a later island gets a new index, so the value holds only for the island that added it
// last.
void b2Island::Add(b2Body* body)
{
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount] = body;
    ++m_bodyCount;
}

void b2Island::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2Timer timer;
    const float h = step.dt;

    // Velocities: gravity, forces and damping.
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        const b2Vec2 c = b->m_sweep.c;
        const float a = b->m_sweep.a;
        b2Vec2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;

        // The pose before the step is kept as the start of the sweep; continuous collision later
        // interpolates from it to the solved pose.
        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;

        // Kinematic and static bodies keep their velocity untouched by gravity, forces and
        // damping.
        if (b->m_type == b2_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;
            // Dividing by 1 + h * damping cannot reverse the velocity, however large the damping:
            // h = 0.02 with damping 100 gives a factor of 1/3, where 1 - h * damping would give
            // -1.
            v *= 1.0f / (1.0f + h * b->m_linearDamping);
            w *= 1.0f / (1.0f + h * b->m_angularDamping);
        }

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }

    timer.Reset();

    b2SolverData solverData;
    solverData.step = step;
    // The joints and the contact solver get pointers to the same arrays, so each sees the velocity
    // changes of the other at once.
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;
    solverData.bodies = m_bodies;
    solverData.bodyCount = m_bodyCount;

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.allocator = m_allocator;

    b2ContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();
    // Joints have no such test here; they receive the flag through solverData.step.
    if (step.warmStarting)
        contactSolver.WarmStart();
    for (int32_t i = 0; i < m_jointCount; ++i)
        m_joints[i]->InitVelocityConstraints(solverData);
    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int32_t i = 0; i < step.velocityIterations; ++i)
    {
        // Joints go before contacts, so the contacts have the last word on the velocities in each
        // iteration.
        for (int32_t j = 0; j < m_jointCount; ++j)
            m_joints[j]->SolveVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    // Impulses are stored once the velocity iterations are done, so that a later step can warm
    // start from them.
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    for (int32_t i = 0; i < m_bodyCount; ++i)
        IntegratePosition(m_positions[i].c, m_positions[i].a, m_velocities[i].v, m_velocities[i].w, h);

    timer.Reset();
    // Stays false when the iterations run out, or when there are none, and then the island cannot
    // fall asleep in this step.
    bool positionSolved = false;
    for (int32_t i = 0; i < step.positionIterations; ++i)
    {
        const bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int32_t j = 0; j < m_jointCount; ++j)
        {
            // The call stands apart from the && so that a joint is still solved after an earlier
            // one has failed.
            const bool jointOkay = m_joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    // Only moving bodies take their new state.
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* body = m_bodies[i];
        if (body->m_type == b2_staticBody)
            continue;
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
    profile->solvePosition = timer.GetMilliseconds();

    Report(contactSolver.m_velocityConstraints);

    if (!allowSleep)
        return;

    // The island sleeps as a whole, so the body that has rested for the shortest time decides.
    // With rest times of 0.6 and 0.1 the minimum is 0.1, and a threshold of 0.5 keeps both awake.
    float minSleepTime = b2_maxFloat;
    const float linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
    const float angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        b2Body* b = m_bodies[i];
        if (b->GetType() == b2_staticBody)
            continue;
        if ((b->m_flags & b2Body::e_autoSleepFlag) == 0 || b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
            b2Dot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
        {
            // One body that moves, or may not sleep, pins the minimum at 0 for the whole island.
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            b->m_sleepTime += h;
            minSleepTime = b2Min(minSleepTime, b->m_sleepTime);
        }
    }
    if (minSleepTime >= b2_timeToSleep && positionSolved)
    {
        for (int32_t i = 0; i < m_bodyCount; ++i)
            m_bodies[i]->SetAwake(false);
    }
}

// The indices are the island slots of the two bodies that hit. Joints take no part, and gravity
// and forces are not applied again, since the velocities read here already contain them.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB)
{
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        const b2Body* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    // Move the two bodies of the event apart first.
    for (int32_t i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // Their corrected positions start the rest of the step.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    // Moving the sweep start along with the correction keeps later impact searches from beginning
    // at the uncorrected, overlapping pose.
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // This must follow the position correction, because the constraints are built from the
    // corrected positions. There is no warm start, and the impulses are not stored for the next
    // step.
    contactSolver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    const float h = subStep.dt;
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        IntegratePosition(m_positions[i].c, m_positions[i].a, m_velocities[i].v, m_velocities[i].w, h);
        b2Body* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }

    Report(contactSolver.m_velocityConstraints);
}

// Relies on constraint i belonging to contact i, the order in which the solver was given
// m_contacts.
void b2Island::Report(const b2ContactVelocityConstraint* constraints)
{
    if (m_listener == nullptr)
        return;
    for (int32_t i = 0; i < m_contactCount; ++i)
    {
        b2Contact* c = m_contacts[i];
        const b2ContactVelocityConstraint* vc = constraints + i;
        // The record lives on the stack for one callback, and only its first count entries are
        // filled.
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }
        m_listener->PostSolve(c, &impulse);
    }
}
