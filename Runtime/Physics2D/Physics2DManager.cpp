/*
 * Runs the 2D physics world and carries its results to the scene. Initialisation builds one shared
 * state (world, ground body, listener, filter) and places two hooks in the player loop. The fixed
 * hook steps the world, writes body poses to transforms, updates effectors, breaks overloaded
 * joints and then reports collisions; the dynamic hook places interpolated bodies between steps.
 * Rigid bodies are kept in lists by transform depth, and a change to those lists marks the
 * interpolation list for rebuilding at the next step. The contact filter consults the ignored
 * pairs and layer settings that the manager changes.
 */
#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Objects/ImmediateDestructionScope.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The pointer is kept as given, so the table must outlive its use here. While it or one of its
// entries is null, readers fall back to fixed values.
const Physics2DTimeServices* gTimeServices = nullptr;
// Null before InitializePhysicsManager2D and after CleanupPhysicsManager2D, which is why the
// accessors below test it and may return null.
Physics2DState* gState = nullptr;

bool IsFiniteFloat(float value)
{
    // Infinity and NaN have all eight exponent bits set. 1.0f is 0x3F800000, which the mask leaves
    // unequal to 0x7F800000, so it passes; infinity is 0x7F800000 itself and fails. memcpy reads
    // the bits without breaking the aliasing rules.
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

int GameObjectLayer(const Collider2D* collider)
{
    // A collider without a game object counts as being on layer 0.
    GameObject* go = collider->GetGameObjectPtr();
    return go != nullptr ? (int)go->GetLayer() : 0;
}

void FixedUpdateHook()
{
    // The interface is fetched on each call, so the hook does nothing while no physics module is
    // registered.
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->FixedUpdate();
}

void DynamicUpdateHook()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->DynamicUpdate();
}
} // namespace

void SetPhysics2DTimeServices(const Physics2DTimeServices* services)
{
    gTimeServices = services;
}

float GetPhysics2DFixedDeltaTime()
{
    // Without a time service the step is 0.02 seconds, which is fifty steps a second.
    return gTimeServices != nullptr && gTimeServices->fixedDeltaTime != nullptr ? gTimeServices->fixedDeltaTime() : 0.02f;
}

float GetPhysics2DDeltaTime()
{
    return gTimeServices != nullptr && gTimeServices->deltaTime != nullptr ? gTimeServices->deltaTime() : 0.0f;
}

// Contact filter ------------------------------------------------------------------------------------

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two solid fixtures need at least one dynamic body between them. If either is a sensor the
    // pair goes on to the tests below, so a kinematic trigger can still meet a static collider.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = static_cast<Collider2D*>(fixtureA->GetUserData());
    Collider2D* b = static_cast<Collider2D*>(fixtureB->GetUserData());
    // Fixtures with no collider in their user data take no part in contacts, and neither do those
    // of a disabled collider. The calls below rely on both pointers being set.
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    // An effector's collider mask replaces the layer matrix for its colliders.
    if (Effector2D::UsesColliderMask(a, b))
    {
        if (!Effector2D::CheckEffectorColliderMask(a, b))
            return false;
    }
    else if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        if (settings->GetIgnoreLayerCollision(GameObjectLayer(a), GameObjectLayer(b)))
            return false;
    Physics2DManager* manager = GetPhysicsManager2D();
    // With no manager there are no ignored pairs to consult, so the pair may collide.
    return manager == nullptr || !manager->GetIgnoreCollision(a, b);
}

// World state -------------------------------------------------------------------------------------------

void Physics2DState::Initialize()
{
    // The cast is unchecked: the registered interface has to be a Physics2DManager.
    manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    CreateWorld(Vector2f(0.0f, -9.81f));
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysics2D] = &FixedUpdateHook;
    gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdatePhysics2DUpdate] = &DynamicUpdateHook;
}

void Physics2DState::CreateWorld(const Vector2f& gravity)
{
    // The listener and filter must exist before this runs. They belong to the state and not to the
    // world, so a recreated world is given the same two objects.
    world = OSTRA_NEW(b2World, kMemPhysics2D)(b2Vec2(gravity.x, gravity.y));
    world->SetContactListener(listener);
    world->SetContactFilter(filter);
    b2BodyDef def;
    // A default definition gives a static body. It has no owner, and RecreateWorld allows for it
    // as the one body an otherwise empty world contains.
    groundBody = world->CreateBody(&def);
}

void Physics2DState::DestroyWorld()
{
    // Makes a second call harmless, as world is set to null at the end.
    if (world == nullptr)
        return;
    // Components still holding bodies or fixtures (objects that outlive the world) let go of them.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // The Forget calls in these loops must leave the engine's lists linked, because the next
        // body, fixture or joint edge is read after they return.
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            if (Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData()))
                collider->ForgetFixtures();
        // An engine joint hangs on the edge lists of both its bodies, so this walk can reach the
        // same joint twice.
        for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
            if (Joint2D* joint = static_cast<Joint2D*>(edge->joint->GetUserData()))
                joint->ForgetJoint();
        if (body->GetOwner() != nullptr)
            static_cast<Rigidbody2D*>(body->GetOwner())->ForgetBody();
    }
    if (groundBody != nullptr)
        world->DestroyBody(groundBody);
    groundBody = nullptr;
    OSTRA_DELETE(world, kMemPhysics2D);
    world = nullptr;
}

void Physics2DState::Cleanup()
{
    // A slot is cleared while it still holds this module's hook; a callback that something else
    // has put there since is left in place.
    if (gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysics2D] == &FixedUpdateHook)
        gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kFixedUpdatePhysics2D] = nullptr;
    if (gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdatePhysics2DUpdate] == &DynamicUpdateHook)
        gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdatePhysics2DUpdate] = nullptr;
    // The world goes while the listener and filter it points to still exist;
    // CleanupPhysicsManager2D deletes them after this returns.
    DestroyWorld();
    manager = nullptr;
}

void Physics2DState::RecreateWorld()
{
    // The ground body accounts for one, so a count of 2 means that some other body exists. The
    // world is replaced only while nothing but the ground body is in it, since components would
    // lose their engine objects otherwise.
    if (world == nullptr || world->GetBodyCount() > 1 || world->GetJointCount() != 0)
        return;
    // Fixtures or joints attached directly to the ground body also count as use and keep the
    // world.
    if (groundBody != nullptr && (groundBody->GetFixtureList() != nullptr || groundBody->GetJointList() != nullptr))
        return;
    DestroyWorld();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // The new world starts with the gravity in the settings, or with -9.81 on y when there are no
    // settings.
    CreateWorld(settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f));
}

void InitializePhysicsManager2D()
{
    // Repeated calls keep the first state and its world.
    if (gState != nullptr)
        return;
    gState = OSTRA_NEW(Physics2DState, kMemPhysics2D)();
    // Both objects are created before Initialize, because CreateWorld hands them to the new world.
    gState->listener = OSTRA_NEW(CollisionListener2D, kMemPhysics2D)();
    gState->filter = OSTRA_NEW(ContactFilter2D, kMemPhysics2D)();
    gState->Initialize();
}

void CleanupPhysicsManager2D()
{
    if (gState == nullptr)
        return;
    // Must come first: it unhooks the player loop and destroys the world, both of which use what
    // is deleted next.
    gState->Cleanup();
    OSTRA_DELETE(gState->listener, kMemPhysics2D);
    OSTRA_DELETE(gState->filter, kMemPhysics2D);
    OSTRA_DELETE(gState, kMemPhysics2D);
    gState = nullptr;
}

b2World* GetPhysicsWorld2D()
{
    return gState != nullptr ? gState->world : nullptr;
}

b2Body* GetPhysicsGroundBody2D()
{
    return gState != nullptr ? gState->groundBody : nullptr;
}

Physics2DManager* GetPhysicsManager2D()
{
    return gState != nullptr ? gState->manager : nullptr;
}

void DetachPhysicsManager2D(Physics2DManager* manager)
{
    // A manager that is not the current one changes nothing. After a detach the world stays, and
    // the contact filter goes on without ignored pairs.
    if (gState != nullptr && gState->manager == manager)
        gState->manager = nullptr;
}

CollisionListener2D* GetCollisionListener2D()
{
    return gState != nullptr ? gState->listener : nullptr;
}

void RecreatePhysicsWorld2D()
{
    if (gState != nullptr)
        gState->RecreateWorld();
}

// Utilities ------------------------------------------------------------------------------------------------

namespace PhysicsUtility2D
{
Quaternionf RotPositiveQuatW(const Quaternionf& q)
{
    // q and -q describe the same rotation. Choosing the one with w at or above zero keeps the half
    // angle from atan2 within a quarter turn either way, so the full angle stays between -180 and
    // 180 degrees.
    return q.w < 0.0f ? Quaternionf(-q.x, -q.y, -q.z, -q.w) : q;
}

void FlushPendingContacts()
{
    // Does nothing while the world is playing, so it serves changes made outside play.
    if (IsWorldPlaying())
        return;
    b2World* world = GetPhysicsWorld2D();
    // A locked world is in the middle of a step or callback, when its contacts must not be
    // changed.
    if (world != nullptr && !world->IsLocked())
        world->GetContactManager().FlushPendingContacts();
}

float ZAngleFromRot(const Quaternionf& q)
{
    const Quaternionf p = RotPositiveQuatW(q);
    // A turn about z has z = sin(angle / 2) and w = cos(angle / 2), so atan2 gives half the angle
    // in radians. With z = w = 0.7071 the half is 45 degrees and the result 1.5708, a quarter
    // turn.
    return 2.0f * std::atan2(p.z, p.w);
}

Quaternionf ZRotFromFullRot(const Quaternionf& q)
{
    // Only z and w are read, which drops any tilt about x or y. The sign change does for these two
    // what RotPositiveQuatW does for all four.
    float z = q.z, w = q.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    // Going through the angle also restores unit length: once x and y are dropped, z and w alone
    // may be shorter than 1.
    const float theta = 2.0f * std::atan2(z, w);
    return Quaternionf(0.0f, 0.0f, std::sin(theta * 0.5f), std::cos(theta * 0.5f));
}

Quaternionf XRotUpdateFromRBAngle(const Quaternionf& q, float angle)
{
    const Quaternionf p = RotPositiveQuatW(q);
    // This is already half the present z angle, so the sine and cosine below take it undivided,
    // while the new angle is halved.
    const float a = std::atan2(p.z, p.w);
    // Read from right to left: the old z turn is undone, then the new one applied, leaving the
    // tilt about x and y as it was. For a transform turned 30 degrees and a body at 90, a is 15
    // degrees, the middle factor turns by -30 and the first by 90. The angle is in radians.
    return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)) *
           Quaternionf(0.0f, 0.0f, -std::sin(a), std::cos(a)) * p;
}
} // namespace PhysicsUtility2D

// Manager ----------------------------------------------------------------------------------------------------

Physics2DManager::Physics2DManager()
    : m_JointBreakCacheValid(false), m_JointBreakCacheUnmeasuredBreaks(false), m_TransformMessageEnabled(true), m_InterpolationDirty(true)
{
    // The IDs of the classes derived from Collider2D are looked up once and kept, as
    // SetTransformMessageEnabled walks them several times per step or frame.
    dynamic_array<int> derived;
    Object::FindAllDerivedClasses(Collider2D::GetClassIDStatic(), derived, false);
    m_ColliderClasses.assign(derived.begin(), derived.end());
}

Physics2DManager::~Physics2DManager() {}

void Physics2DManager::AddEffectorUpdates(Effector2D* effector)
{
    m_EffectorList.push_back(effector->GetUpdateNode());
}

void Physics2DManager::RemoveEffectorUpdates(Effector2D* effector)
{
    effector->GetUpdateNode().RemoveFromList();
}

void Physics2DManager::AddJointBreakLimitUpdates(Joint2D* joint)
{
    m_JointBreakList.push_back(joint->GetBreakListNode());
    // The cache holds raw engine joints and copied limits, so a change to the list makes it stale.
    m_JointBreakCacheValid = false;
}

void Physics2DManager::RemoveJointBreakLimitUpdates(Joint2D* joint)
{
    joint->GetBreakListNode().RemoveFromList();
    // Without this the next walk could read an engine joint that has since been destroyed.
    m_JointBreakCacheValid = false;
}

bool Physics2DManager::IsInJointBreakList(Joint2D* joint) const
{
    return joint->GetBreakListNode().IsInList();
}

namespace
{
// Joint2D::GetReactionForce and GetReactionTorque with the step's inverse worked out once for the walk (0 for
// steps too short to measure, or without an engine joint, which read as no reaction).
inline bool ExceedsBreakLimits(const b2Joint* engine, float breakForce, float breakTorque, float inverseStep)
{
    // A limit above the largest finite float means no limit, and a NaN limit fails the comparison
    // too. In both cases the reaction is not computed.
    const float largest = std::numeric_limits<float>::max();
    // An unmeasured reaction reads as zero, so only a negative limit is exceeded then: 0 > -1
    // breaks the joint, 0 > 0 does not.
    const bool measured = engine != nullptr && inverseStep > 0.0f;
    if (breakForce <= largest)
    {
        const b2Vec2 force = measured ? engine->GetReactionForce(inverseStep) : b2Vec2(0.0f, 0.0f);
        if (std::sqrt(force.x * force.x + force.y * force.y) > breakForce)
            return true;
    }
    // The signed torque, as the limit is one-sided.
    return breakTorque <= largest && (measured ? engine->GetReactionTorque(inverseStep) : 0.0f) > breakTorque;
}
} // namespace

void Physics2DManager::BreakOverloadedJoints(float dt)
{
    // The engine turns the impulses of a step into forces with this factor: a step of 0.02 gives
    // 50. Steps under 0.0001 give 0, which marks the reaction as not measurable.
    const float inverseStep = dt >= 0.0001f ? 1.0f / dt : 0.0f;
    // Most steps break nothing: a walk over the packed figures finds that out without touching the
    // components or relinking them as the safe walk does. The tests have no side effects, so repeating them
    // below decides the same.
    if (!m_JointBreakCacheValid)
    {
        // Joints without an engine joint read no reaction whatever the step: whether one of them breaks is
        // decided here, once.
        m_JointBreakCache.clear();
        // Reset along with the entries, as the loop below only ever sets it to true.
        m_JointBreakCacheUnmeasuredBreaks = false;
        for (ListNode<Joint2D>& node : m_JointBreakList)
        {
            const Joint2D& joint = *node.GetData();
            if (joint.GetJoint() != nullptr)
                m_JointBreakCache.push_back(JointBreakEntry{joint.GetJoint(), joint.GetBreakForce(), joint.GetBreakTorque()});
            else if (ExceedsBreakLimits(nullptr, joint.GetBreakForce(), joint.GetBreakTorque(), 0.0f))
                m_JointBreakCacheUnmeasuredBreaks = true;
        }
        m_JointBreakCacheValid = true;
    }
    // A step too short to measure reads no reaction either: the safe walk below decides it. An infinite (or
    // NaN) limit fails the comparison by itself, so the "no limit" tests drop out.
    bool any = m_JointBreakCacheUnmeasuredBreaks || !(inverseStep > 0.0f);
    // Stops at the first overloaded joint, since finding one is enough to need the full walk. The
    // loop is skipped when any is already true, so the engine is not asked for reactions with an
    // inverse step of zero.
    for (size_t i = 0; i < m_JointBreakCache.size() && !any; ++i)
    {
        const JointBreakEntry& entry = m_JointBreakCache[i];
        const b2Vec2 force = entry.joint->GetReactionForce(inverseStep);
        any = std::sqrt(force.x * force.x + force.y * force.y) > entry.breakForce ||
              entry.joint->GetReactionTorque(inverseStep) > entry.breakTorque;
    }
    if (!any)
        return;
    // Receivers may change anything: the figures are copied again at the next walk.
    m_JointBreakCacheValid = false;
    // A receiver may destroy or re-limit any joint: the walk survives members leaving the list.
    SafeIterator<ListNode<Joint2D> > it(m_JointBreakList);
    while (ListNode<Joint2D>* node = it.Next())
    {
        Joint2D* joint = node->GetData();
        GameObject* go = joint->GetGameObjectPtr();
        // A joint without a game object has nothing to send the message to and is left alone. The
        // limits are read afresh here, as an earlier receiver may have changed them.
        if (go == nullptr ||
            !ExceedsBreakLimits(joint->GetJoint(), joint->GetBreakForce(), joint->GetBreakTorque(), inverseStep))
            continue;
        // Taken before the message goes out, because the joint pointer may be invalid once
        // receivers have run.
        const int instanceID = joint->GetInstanceID();
        {
            // The braces end this scope before the joint is destroyed below, so
            // DestroyObjectHighLevel does not run under it.
            ImmediateDestructionRefusedScope refuse;
            MessageData data;
            data.SetPointer(joint, Joint2D::GetClassIDStatic());
            go->SendMessageAny(kJointBreak2D, data);
        }
        // Found again by its ID: a receiver may have destroyed it already.
        Object* still = Object::IDToPointer(instanceID);
        // The joint is also left alone if it no longer belongs to a game object after the message.
        if (still != nullptr && static_cast<Joint2D*>(still)->GetGameObjectPtr() != nullptr)
            DestroyObjectHighLevel(still, true);
    }
    // Receivers have run and joints been destroyed since the reset above, so a cache built in
    // between must not be kept.
    m_JointBreakCacheValid = false;
}

void Physics2DManager::FixedUpdate()
{
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return;
    const float dt = GetPhysics2DFixedDeltaTime();
    // This has to come before Step, while the bodies still have the poses the last step left;
    // DynamicUpdate blends from the previous pose to the new one. A body whose interpolation was
    // switched off stays listed until the next rebuild, hence the reset branch.
    for (Rigidbody2D* body : m_Interpolated)
        if (body->GetSimulated())
        {
            if (body->GetInterpolation() != Rigidbody2D::kInterpolateNone)
                body->SetInterpolationState();
            else
                body->ResetInterpolationState(false);
        }
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    world->Step(dt, settings != nullptr ? settings->GetVelocityIterations() : 8,
                settings != nullptr ? settings->GetPositionIterations() : 3);

    // The transform writes below are the results of physics. With the message off, the collider
    // classes are not told of them as if they were outside moves. It is turned on again after the
    // loop, so nothing in between may return early.
    SetTransformMessageEnabled(false);
    // The list is rebuilt only after bodies were added or removed. The loop below refills it in
    // depth order, so DynamicUpdate also writes shallower transforms first.
    if (m_InterpolationDirty)
        m_Interpolated.clear();
    // Shallow lists come first: writing a parent moves its children, so a child's own pose has to
    // be written afterwards to stand.
    for (std::list<Rigidbody2D*>& list : m_DepthLists)
        for (auto it = list.begin(); it != list.end();)
        {
            // Writing a pose may move other rigid bodies' lists: take the next one first.
            Rigidbody2D* rigidbody = *it++;
            if (!rigidbody->GetSimulated())
                continue;
            // The move states are reset before the tests for a sleeping body or missing transform,
            // so those bodies have theirs cleared as well.
            rigidbody->ResetLinearMoveState();
            rigidbody->ResetAngularMoveState();
            if (m_InterpolationDirty && rigidbody->GetInterpolation() != Rigidbody2D::kInterpolateNone)
                m_Interpolated.push_back(rigidbody);
            b2Body* body = rigidbody->GetBody();
            Transform* transform = Physics2DHelpers::TransformOf(*rigidbody);
            // A sleeping body has not moved, so its transform is left untouched.
            if (body == nullptr || !body->IsAwake() || transform == nullptr)
                continue;
            // Repairs a NaN or infinite pose before it can reach the transform. Position and angle
            // are read from the body again below, so the repaired values are the ones used.
            if (!IsFiniteFloat(body->GetPosition().x) || !IsFiniteFloat(body->GetPosition().y) ||
                !IsFiniteFloat(body->GetAngle()))
                rigidbody->CorrectBodyState();
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            // The body knows only x and y; z is carried over from the transform.
            position = Vector3f(body->GetPosition().x, body->GetPosition().y, position.z);
            rotation = PhysicsUtility2D::XRotUpdateFromRBAngle(rotation, body->GetAngle());
            RigidbodyMovementState2D& state = rigidbody->GetMovementState();
            // Marks the pose change as physics' own for as long as the transform call runs, and is
            // cleared right after it.
            state.writingTransform = true;
            transform->SetPositionAndRotation(position, rotation);
            // lastStep is the pose the step produced, current the one last written to the
            // transform. They agree here; DynamicUpdate later moves current and leaves lastStep as
            // its reference.
            state.currentPosition = state.lastStepPosition = position;
            state.currentRotation = state.lastStepRotation = rotation;
            state.writingTransform = false;
        }
    m_InterpolationDirty = false;
    SetTransformMessageEnabled(true);

    {
        // A callback may take effectors off the list, which this iterator survives. Effectors
        // without contacts are passed over.
        SafeIterator<ListNode<Effector2D> > it(m_EffectorList);
        while (ListNode<Effector2D>* node = it.Next())
            if (!node->GetData()->GetContacts().empty())
                node->GetData()->ContactUpdateCallback(dt);
    }

    // Runs after Step, since it reads the reactions of the step just taken, and uses the same dt.
    BreakOverloadedJoints(dt);

    if (CollisionListener2D* listener = GetCollisionListener2D())
    {
        // Covers all collision receivers, which run inside ReportCollisions.
        ImmediateDestructionRefusedScope refuse;
        listener->ReportCollisions();
    }
}

void Physics2DManager::DynamicUpdate()
{
    // With nothing to interpolate, the messages need not be switched off and on.
    if (m_Interpolated.empty())
        return;
    SetTransformMessageEnabled(false);
    MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    // Rigid bodies are silenced as well as colliders, since these writes are for display and must
    // not move the bodies. The handler is read once, so the same one is switched on again at the
    // end.
    if (handler != nullptr)
        handler->SetMessageEnabled(Rigidbody2D::GetClassIDStatic(), kTransformChanged.messageID, false);
    const float tNow = gTimeServices != nullptr && gTimeServices->curTime != nullptr ? (float)gTimeServices->curTime() : 0.0f;
    const float tFixed =
        gTimeServices != nullptr && gTimeServices->fixedTime != nullptr ? (float)gTimeServices->fixedTime() : 0.0f;
    const float dt = GetPhysics2DFixedDeltaTime();
    for (Rigidbody2D* rigidbody : m_Interpolated)
    {
        RigidbodyMovementState2D& state = rigidbody->GetMovementState();
        const int mode = rigidbody->GetInterpolation();
        Transform* transform = Physics2DHelpers::TransformOf(*rigidbody);
        // Bodies left out here keep the pose already in their transform. interpolationValid has to
        // be set before the previous pose may be used.
        if (!rigidbody->GetSimulated() || !state.interpolationValid || mode == Rigidbody2D::kInterpolateNone ||
            rigidbody->IsSleeping() || transform == nullptr)
            continue;
        // Read before the write and put back below, as neither mode computes a z of its own.
        const float z = transform->GetPosition().z;
        Vector3f position;
        Quaternionf rotation;
        if (mode == Rigidbody2D::kInterpolate)
        {
            // The part of a step that has passed since the last fixed time. At time 1.005 with
            // fixed time 1.0 and a step of 0.02, s is 0.25: a quarter of the way from the previous
            // pose to the last one. The display thus trails the simulation by up to one step. A
            // zero step shows the last pose.
            float s = dt > 0.0f ? (tNow - tFixed) / dt : 1.0f;
            // Keeps the pose between the two known ones when the frame time falls outside the
            // step.
            s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
            position = state.previousPosition * (1.0f - s) + state.lastStepPosition * s;
            rotation = Slerp(state.previousRotation, state.lastStepRotation, s);
        }
        else
        {
            // The other mode predicts ahead of the last step instead. With e = 0.01 and a velocity
            // of 5 on x, the body is shown 0.05 further along.
            const float e = tNow - tFixed;
            const Vector2f v = rigidbody->GetVelocity();
            position = Vector3f(state.lastStepPosition.x + e * v.x, state.lastStepPosition.y + e * v.y, 0.0f);
            const float omega = rigidbody->GetAngularVelocity();
            rotation = state.lastStepRotation;
            // At a negligible spin the rotation of the last step is used unchanged.
            if (std::fabs(omega) > 1e-6f)
            {
                // Angular velocity is in degrees per second and the quaternion needs half the
                // angle in radians. At 90 degrees per second and e = 0.01 the turn is 0.9 degrees,
                // so half is 0.45 degrees in radians.
                const float half = omega * kDeg2Rad2D * e * 0.5f;
                rotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * rotation;
            }
        }
        position.z = z;
        state.writingTransform = true;
        transform->SetPositionAndRotation(position, rotation);
        state.writingTransform = false;
        // Only the current pose is updated. Writing lastStep here would make the next frame
        // predict from an already predicted pose.
        state.currentPosition = position;
        state.currentRotation = rotation;
    }
    if (handler != nullptr)
        handler->SetMessageEnabled(Rigidbody2D::GetClassIDStatic(), kTransformChanged.messageID, true);
    SetTransformMessageEnabled(true);
}

MonoObject* Physics2DManager::ConvertCollision2DToScripting(void* collision) const
{
    // The pointer must be a Collision2D, as the cast is unchecked. The leading :: selects the free
    // function, since the plain name would find this method.
    return ::ConvertCollision2DToScripting(static_cast<Collision2D*>(collision));
}

bool Physics2DManager::Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) const
{
    std::vector<QueryHit2D> hits;
    // The first hit in the query's order is returned. On false, hit is left as the caller passed
    // it.
    if (Physics2DQueries::GetRayIntersectionAll(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, nullptr, hits) < 1)
        return false;
    hit.point = hits[0].point;
    hit.normal = hits[0].normal;
    hit.distance = hits[0].distance;
    hit.colliderInstanceID = hits[0].collider->GetInstanceID();
    return true;
}

GameObject* Physics2DManager::GetGameObjectForRaycastHit(const RaycastHit2D& hit) const
{
    // The hit carries an ID and not a pointer, so a collider destroyed since the query gives null
    // here.
    Collider2D* collider = ObjectCastIfOfClass<Collider2D>(Object::IDToPointer(hit.colliderInstanceID));
    if (collider == nullptr)
        return nullptr;
    Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false);
    // A collider attached to a rigid body reports the body's game object, which may differ from
    // its own.
    return rigidbody != nullptr ? rigidbody->GetGameObjectPtr() : collider->GetGameObjectPtr();
}

// results needs room for maxResults + 1 entries, and the return value can be that large. With
// maxResults 4, the loop ends when the fifth hit has been written, because written is compared
// before it is increased.
int Physics2DManager::BatchIntersect(const BatchedRaycast* rays, size_t rayCount, BatchedRaycastResult* results,
                                     uint32_t layerMask, int maxResults) const
{
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return 0;
    int written = 0;
    for (size_t i = 0; i < rayCount; ++i)
    {
        const BatchedRaycast& ray = rays[i];
        const b2Vec2 from(ray.from.x, ray.from.y), to(ray.to.x, ray.to.y);
        // Skips rays of zero length, which have no direction. Written as a negated test so that
        // NaN coordinates are skipped too.
        if (!(b2DistanceSquared(from, to) > 0.0f))
            continue;
        // A circle swept along the segment; a particle too small for that casts a plain ray.
        std::vector<QueryHit2D> hits;
        const Vector2f start(ray.from.x, ray.from.y), direction(ray.to.x - ray.from.x, ray.to.y - ray.from.y);
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        if (ray.radius > 0.0001f)
            Physics2DQueries::CircleCastAll(start, ray.radius, direction, length, (int)layerMask, -INFINITY, INFINITY,
                                            nullptr, hits);
        else
            Physics2DQueries::RaycastAll(start, direction, length, (int)layerMask, -INFINITY, INFINITY, nullptr, false,
                                         hits);
        if (hits.empty())
            continue;
        const QueryHit2D& first = hits[0];
        BatchedRaycastResult& result = results[written];
        // Rays that hit nothing leave no result, so the position in results does not identify the
        // ray; the copied index does.
        result.index = ray.index;
        // The point is moved off the surface along the normal by the engine's polygon skin. The 2D
        // query has no depth, so z comes from the end of the ray.
        result.point = Vector3f(first.point.x + first.normal.x * b2_polygonRadius,
                                first.point.y + first.normal.y * b2_polygonRadius, ray.to.z);
        result.normal = Vector3f(first.normal.x, first.normal.y, 0.0f);
        result.colliderInstanceID = first.collider->GetInstanceID();
        Rigidbody2D* rigidbody = first.collider->GetAttachedRigidbody(false);
        // A collider without a rigid body stands in for the body with its own ID.
        result.bodyInstanceID = rigidbody != nullptr ? rigidbody->GetInstanceID() : result.colliderInstanceID;
        // The particles read one result past the limit.
        if (written++ == maxResults)
            break;
    }
    return written;
}

// Fills colliders without gaps and returns how many were found, so it needs room for count
// entries. IDs that lead to no component, game object or collider are skipped, and an ID given
// twice yields its collider twice.
int Physics2DManager::BatchOverlapInit(const int* instanceIDs, int count, Ostra::Component** colliders) const
{
    int found = 0;
    for (int i = 0; i < count; ++i)
    {
        Ostra::Component* component = ObjectCastIfOfClass<Ostra::Component>(Object::IDToPointer(instanceIDs[i]));
        GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        if (Ostra::Component* collider = go->QueryComponentImplementation(Collider2D::GetClassIDStatic()))
            colliders[found++] = collider;
    }
    return found;
}

void Physics2DManager::BatchOverlap(BatchedOverlap* overlaps, size_t overlapCount, Ostra::Component* const* colliders,
                                    int colliderCount) const
{
    // inside is only ever set to true here, so the caller must clear it beforehand. Each overlap
    // is tested against all the colliders.
    for (size_t i = 0; i < overlapCount; ++i)
        for (int c = 0; c < colliderCount; ++c)
        {
            const Collider2D* collider = static_cast<const Collider2D*>(colliders[c]);
            for (b2Fixture* fixture : collider->GetFixtures())
            {
                const b2Vec2 start(overlaps[i].from.x, overlaps[i].from.y), end(overlaps[i].to.x, overlaps[i].to.y);
                // A maximum fraction of 1 ends the ray at the end of the segment.
                b2RayCastInput input = {start, end, 1.0f};
                b2RayCastOutput output;
                // Tested separately because a ray that starts inside a solid shape reports no hit
                // in this engine.
                if (fixture->TestPoint(start))
                    overlaps[i].inside = true;
                // Every child: an edge collider's chain is one shape whose edges are its children, and
                // a segment across any but the first would otherwise go unseen.
                const b2Shape* shape = fixture->GetShape();
                for (int child = 0; !overlaps[i].inside && child < shape->GetChildCount(); ++child)
                    if (shape->RayCast(&output, input, fixture->GetBody()->GetTransform(), child))
                        overlaps[i].inside = true;
            }
        }
}

void Physics2DManager::AddRigidbodyUpdates(Rigidbody2D* body)
{
    // Removing first keeps a body in one list, once, and lets the same call move a body whose
    // depth has changed.
    RemoveRigidbodyUpdates(body);
    Transform* transform = Physics2DHelpers::TransformOf(*body);
    int depth = transform != nullptr ? GetTransformDepth(*transform) : 0;
    // Depths beyond the last list share it, so among those bodies the order is that of insertion
    // and not of depth.
    depth = depth > kDepthListCount - 1 ? kDepthListCount - 1 : depth;
    m_DepthLists[depth].push_back(body);
    m_InterpolationDirty = true;
}

void Physics2DManager::RemoveRigidbodyUpdates(Rigidbody2D* body)
{
    // All lists are searched, since the transform's depth may have changed since the body was
    // added.
    for (std::list<Rigidbody2D*>& list : m_DepthLists)
        list.remove(body);
    // Removed here at once and not left to the next rebuild, because DynamicUpdate may run first
    // and would use a pointer to a destroyed body.
    for (size_t i = 0; i < m_Interpolated.size();)
        if (m_Interpolated[i] == body)
            m_Interpolated.erase(m_Interpolated.begin() + (ptrdiff_t)i);
        else
            ++i;
    m_InterpolationDirty = true;
}

void Physics2DManager::SetTransformMessageEnabled(bool enabled)
{
    if (MessageHandler* handler = GameObject::GetMessageHandlerPtr())
        for (int classID : m_ColliderClasses)
            handler->SetMessageEnabled(classID, kTransformChanged.messageID, enabled);
    // Recorded even when there is no message handler to switch.
    m_TransformMessageEnabled = enabled;
}

void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == b || a == nullptr || b == nullptr)
        return;
    // The same function builds the key for storing and for looking up, here and in
    // GetIgnoreCollision.
    const ColliderPair key = MakeColliderPair(a, b);
    if (ignore)
        m_IgnoredPairs[key] = 1;
    else if (m_IgnoredPairs.erase(key) == 0)
        return;
    // The set is changed before this, so that contacts filtered anew see the new state. The key
    // holds const pointers, but both colliders came in as non-const, so the cast is allowed.
    const_cast<Collider2D*>(key.first)->RecalculateContacts();
    const_cast<Collider2D*>(key.second)->RecalculateContacts();
}

bool Physics2DManager::GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const
{
    // A collider is never reported as ignoring itself, and null gives false.
    if (a == b || a == nullptr || b == nullptr)
        return false;
    return m_IgnoredPairs.find(MakeColliderPair(a, b)) != m_IgnoredPairs.end();
}

void Physics2DManager::DestroyColliderIgnoreCollisions(Collider2D* collider)
{
    // The pairs hold raw pointers. Left behind, an entry could apply to a new collider allocated
    // at the same address. erase returns the next entry, so the walk goes on from there.
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        if (it->first.first == collider || it->first.second == collider)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
}

void Physics2DManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    // Written before the fixtures are refiltered, as ContactFilter2D reads the matrix from these
    // settings.
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->IgnoreLayerCollision(layer1, layer2, ignore);
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Passes over static bodies, the ground body among them, and bodies without an owner,
        // which the next line uses untested.
        if (body->GetType() == b2_staticBody || body->GetOwner() == nullptr)
            continue;
        GameObject* go = static_cast<Rigidbody2D*>(body->GetOwner())->GetGameObjectPtr();
        if (go == nullptr || ((int)go->GetLayer() != layer1 && (int)go->GetLayer() != layer2))
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->Refilter();
    }
}

bool Physics2DManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // Without settings no layer pair is ignored, which agrees with the contact filter.
    return settings != nullptr && settings->GetIgnoreLayerCollision(layer1, layer2);
}

void Physics2DManager::SetLayerCollisionMask(int layer, uint32_t mask)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetLayerCollisionMask(layer, mask);
}

uint32_t Physics2DManager::GetLayerCollisionMask(int layer) const
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // All bits set means that the layer collides with all 32 layers, the same answer as
    // GetIgnoreLayerCollision gives without settings.
    return settings != nullptr ? settings->GetLayerCollisionMask(layer) : 0xFFFFFFFFu;
}

bool Physics2DManager::IsTouching(const Collider2D* a, const Collider2D* b) const
{
    CollisionListener2D* listener = GetCollisionListener2D();
    // Answered from the listener's records without a new query. The same collider twice, a null or
    // a missing listener gives false.
    return a != b && a != nullptr && b != nullptr && listener != nullptr && listener->IsTouching(a, b);
}

bool Physics2DManager::IsTouchingLayers(const Collider2D* collider, int layerMask) const
{
    CollisionListener2D* listener = GetCollisionListener2D();
    return collider != nullptr && listener != nullptr && listener->IsTouchingLayers(collider, layerMask);
}

void Physics2DManager::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->SetColliderCollisions(collider, mode);
}

void Physics2DManager::DestroyColliderCollisions(Collider2D* collider)
{
    // After cleanup there is no listener and nothing left to forget, so colliders destroyed later
    // can still make this call.
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DestroyColliderCollisions(collider);
}

void Physics2DManager::DestroyRigidbodyCollisions(Rigidbody2D* rigidbody)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DestroyRigidbodyCollisions(rigidbody);
}
