/*
 * Keeps a simulation's state and settings behind thin inline accessors, with bodies, joints and
 * contacts exposed as the heads of linked lists. Contact data lives in the contact manager, so the
 * filter and listener setters, contact counts and tree statistics go straight through to it or to
 * its broad phase. Setters here change stored values and nothing else. One integer packs the lock
 * and auto-clear states, which is why these are read and written by bit masks.
 */
#pragma once
// One 2D simulation: its allocators, bodies, joints and contact manager, and the step.
#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Common/b2StackAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2ContactManager.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2TimeStep.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2WorldCallbacks.h"

class b2Body;
class b2Draw;
class b2Fixture;
class b2Joint;
struct b2BodyDef;
struct b2JointDef;
struct b2AABB;

class b2World
{
public:
    explicit b2World(const b2Vec2& gravity);
    ~b2World();
    // The world holds allocators by value and bodies and joints by raw pointer, so a member-wise
    // copy would leave two worlds sharing one set of objects.
    b2World(const b2World&) = delete;
    b2World& operator=(const b2World&) = delete;

    void SetDestructionListener(b2DestructionListener* listener) { m_destructionListener = listener; }
    void SetContactFilter(b2ContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    void SetContactListener(b2ContactListener* listener) { m_contactManager.m_contactListener = listener; }
    void SetDebugDraw(b2Draw* debugDraw) { m_debugDraw = debugDraw; }

    // Null while locked.
    b2Body* CreateBody(const b2BodyDef* def);
    // Nothing while locked.
    void DestroyBody(b2Body* body);
    b2Joint* CreateJoint(const b2JointDef* def);
    void DestroyJoint(b2Joint* joint);

    // The time step reaches the joints' solvers as step.dt in the solver data. Joints add to their
    // impulses over repeated velocity passes, so more iterations bring connected constraints
    // closer to agreement at a higher cost.
    void Step(float timeStep, int32_t velocityIterations, int32_t positionIterations);
    void ClearForces();

    // callback->ReportFixture for every fixture whose proxy's fat box overlaps the box.
    void QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const;
    // The same, reporting the proxy (fixture and child).
    void QueryProxyAABB(b2QueryProxyCallback* callback, const b2AABB& aabb) const;
    // To find the nearest hit, the callback returns the fraction it was given: answering 0.6 to a
    // hit at 0.6 shortens the cast to that point, so farther fixtures drop out.
    void RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const;

    b2Body* GetBodyList() { return m_bodyList; }
    const b2Body* GetBodyList() const { return m_bodyList; }
    // Continue from this head with b2Joint::GetNext until it gives null.
    b2Joint* GetJointList() { return m_jointList; }
    b2Contact* GetContactList() { return m_contactManager.m_contactList; }
    const b2Contact* GetContactList() const { return m_contactManager.m_contactList; }

    void SetAllowSleeping(bool flag);
    bool GetAllowSleeping() const { return m_allowSleep; }
    // In the joints' solvers, warm starting reapplies the last step's impulses as a first guess;
    // without it they are zeroed and each step starts from nothing.
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    bool GetWarmStarting() const { return m_warmStarting; }
    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }
    bool GetContinuousPhysics() const { return m_continuousPhysics; }
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    bool GetSubStepping() const { return m_subStepping; }

    // Counts proxies, not fixtures: a chain has one for each child, so this can exceed the number
    // of fixtures.
    int32_t GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }
    int32_t GetBodyCount() const { return m_bodyCount; }
    int32_t GetJointCount() const { return m_jointCount; }
    int32_t GetContactCount() const { return m_contactManager.m_contactCount; }
    int32_t GetTreeHeight() const { return m_contactManager.m_broadPhase.GetTreeHeight(); }
    int32_t GetTreeBalance() const { return m_contactManager.m_broadPhase.GetTreeBalance(); }
    float GetTreeQuality() const { return m_contactManager.m_broadPhase.GetTreeQuality(); }

    // Writes the vector and touches no body, so a sleeping body is not woken by the change.
    void SetGravity(const b2Vec2& gravity) { m_gravity = gravity; }
    b2Vec2 GetGravity() const { return m_gravity; }
    bool IsLocked() const { return (m_flags & e_locked) == e_locked; }
    // Only the one bit changes, so a held lock survives: flags 0x0006 become 0x0002 when this is
    // turned off.
    void SetAutoClearForces(bool flag)
    {
        if (flag)
            m_flags |= e_clearForces;
        else
            m_flags &= ~e_clearForces;
    }
    bool GetAutoClearForces() const { return (m_flags & e_clearForces) == e_clearForces; }
    // b2Joint has a matching virtual whose default does nothing, since anchors kept in body space
    // need no shift.
    void ShiftOrigin(const b2Vec2& newOrigin);

    b2ContactManager& GetContactManager() { return m_contactManager; }
    const b2ContactManager& GetContactManager() const { return m_contactManager; }
    const b2Profile& GetProfile() const { return m_profile; }
    // Blocks must go back with the size they were requested with, as b2Joint::Destroy does by
    // looking up the joint kind's size again.
    b2BlockAllocator& GetBlockAllocator() { return m_blockAllocator; }

private:
    friend class b2Body;
    friend class b2Fixture;
    friend class b2ContactManager;

    // Each value is a separate bit, so the states combine freely in m_flags; a new one needs the
    // next unused power of two.
    enum
    {
        e_newFixture = 0x0001,
        e_locked = 0x0002,
        e_clearForces = 0x0004
    };

    void Solve(const b2TimeStep& step);
    void SolveTOI(const b2TimeStep& step);
    void RefreshSensorContacts();

    // Declared ahead of the contact manager, so both allocators are constructed before it and
    // destroyed after it. Moving them below it would reverse that.
    b2BlockAllocator m_blockAllocator;
    b2StackAllocator m_stackAllocator;
    int32_t m_flags;
    b2ContactManager m_contactManager;
    b2Body* m_bodyList;
    b2Joint* m_jointList;
    int32_t m_bodyCount;
    int32_t m_jointCount;
    b2Vec2 m_gravity;
    bool m_allowSleep;
    b2DestructionListener* m_destructionListener;
    b2Draw* m_debugDraw;
    // The previous step's inverse dt, for the ratio of steps.
    float m_inv_dt0;
    bool m_warmStarting;
    bool m_continuousPhysics;
    bool m_subStepping;
    bool m_stepComplete;
    b2Profile m_profile;
};
