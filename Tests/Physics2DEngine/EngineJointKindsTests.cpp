// The distance, rope, pulley, weld, friction, motor, mouse and gear joints, the factory of all eleven
// types, and the Verlet rope.
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2DistanceJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2FrictionJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2GearJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MotorJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MouseJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PulleyJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RopeJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"
#include "Runtime/Physics2D/Engine/Rope/b2Rope.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace EngineJointKindsTestsSupport
{
// Gravity is off unless a test asks for it, so what moves a body is then its joint or a velocity
// the test sets. The returned pointer owns the world and with it the bodies and joints, so the raw
// pointers handed out later are valid just as long as it lives.
std::unique_ptr<b2World> KindsWorld(float gravityY = 0.0f)
{
    return std::unique_ptr<b2World>(new b2World(b2Vec2(0.0f, gravityY)));
}

// A 0.5 x 0.5 box of density 4: mass 1.
b2Body* Unit(b2World& world, b2BodyType type, float x, float y)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half extents: sides of 0.5 give an area of 0.25, and times density 4 that is
    // the mass of 1 on which the expected forces below are based.
    box.SetAsBox(0.25f, 0.25f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 4.0f;
    // The joints' bodies overlap in places; their contacts are not what these tests look at.
    fixture.filter.groupIndex = -1;
    // The fixture keeps its own clone of the shape, so the local box may go out of scope on
    // return.
    body->CreateFixture(&fixture);
    return body;
}

const float kDt = 1.0f / 60.0f;
} // namespace EngineJointKindsTestsSupport
using namespace EngineJointKindsTestsSupport;

TEST(EngineJointFactory, TypesOutsideTheElevenMakeNothingAndEachTypeGivesItsBlockBack)
{
    std::unique_ptr<b2World> world = KindsWorld();
    b2Body* a = Unit(*world, b2_dynamicBody, 0, 0);
    b2Body* b = Unit(*world, b2_dynamicBody, 1, 0);
    // 0 and 12 are the values directly below and above the range of the eleven joint types.
    for (int type : {0, 12})
    {
        b2JointDef def;
        def.type = static_cast<b2JointType>(type);
        def.bodyA = a;
        def.bodyB = b;
        EXPECT_EQ(nullptr, world->CreateJoint(&def)) << type;
        // A refused joint must leave no trace, neither in the world's count nor in the joint list
        // of a body.
        EXPECT_EQ(0, world->GetJointCount());
        EXPECT_EQ(nullptr, a->GetJointList());
    }

    b2RevoluteJointDef revolute;
    revolute.Initialize(a, b, b2Vec2(0.5f, 0));
    // Both hinges stay alive through the loop below because the gear definition points at them.
    // They join a to b and b to c, so they share b.
    b2Joint* hinge1 = world->CreateJoint(&revolute);
    b2Body* c = Unit(*world, b2_dynamicBody, 2, 0);
    revolute.Initialize(b, c, b2Vec2(1.5f, 0));
    b2Joint* hinge2 = world->CreateJoint(&revolute);

    b2DistanceJointDef distance;
    distance.Initialize(a, b, a->GetPosition(), b->GetPosition());
    b2RopeJointDef rope;
    rope.bodyA = a;
    rope.bodyB = b;
    rope.maxLength = 2.0f;
    b2PulleyJointDef pulley;
    pulley.Initialize(a, b, b2Vec2(0, 5), b2Vec2(1, 5), a->GetPosition(), b->GetPosition(), 1.0f);
    b2MouseJointDef mouse;
    mouse.bodyA = c;
    mouse.bodyB = b;
    b2GearJointDef gear;
    gear.joint1 = hinge1;
    gear.joint2 = hinge2;
    b2PrismaticJointDef prismatic;
    prismatic.Initialize(a, b, a->GetPosition(), b2Vec2(1, 0));
    b2WheelJointDef wheel;
    wheel.Initialize(a, b, b->GetPosition(), b2Vec2(0, 1));
    b2WeldJointDef weld;
    weld.Initialize(a, b, b2Vec2(0.5f, 0));
    b2FrictionJointDef friction;
    friction.Initialize(a, b, b2Vec2(0.5f, 0));
    b2MotorJointDef motor;
    motor.Initialize(a, b);
    // The revolute definition was last initialised for b and c, so its turn in the loop puts a
    // second hinge beside hinge2.
    const b2JointDef* defs[] = {&revolute, &prismatic, &distance, &pulley, &mouse, &gear, &wheel, &weld, &friction, &rope, &motor};

    b2BlockAllocator& allocator = world->GetBlockAllocator();
    for (const b2JointDef* def : defs)
    {
        SCOPED_TRACE(def->type);
        b2Joint* joint = world->CreateJoint(def);
        ASSERT_NE(nullptr, joint);
        EXPECT_EQ(def->type, joint->GetType());
        world->Step(kDt, 8, 3);
        // The address is saved before the joint is destroyed. Afterwards it is compared but never
        // dereferenced.
        void* block = joint;
        world->DestroyJoint(joint);
        const b2JointKind* kind = b2GetJointKind(def->type);
        ASSERT_NE(nullptr, kind);
        // The allocator hands out the most recently freed block of a size class first. Asking for
        // the kind's size straight after the destruction therefore returns the same address,
        // provided the joint was freed under that size. Another allocation of this size class in
        // between would take the block and break the check.
        void* again = allocator.Allocate(static_cast<int32_t>(kind->size));
        EXPECT_EQ(block, again) << "the joint's block is on its size class's free list again";
        // The size must match the one used to allocate, since the allocator picks the free list by
        // it.
        allocator.Free(again, static_cast<int32_t>(kind->size));
    }

    // A gear over anything but two revolute or prismatic joints makes nothing; destroying a joint it
    // couples takes the gear with it.
    b2GearJointDef badGear;
    // joint2 is left unset, so there is no second joint to couple.
    badGear.joint1 = hinge1;
    EXPECT_EQ(nullptr, world->CreateJoint(&badGear));
    b2Joint* coupled = world->CreateJoint(&gear);
    ASSERT_NE(nullptr, coupled);
    // The count is hinge1, hinge2 and the gear. Destroying hinge2 removes two of them and leaves
    // hinge1.
    EXPECT_EQ(3, world->GetJointCount());
    world->DestroyJoint(hinge2);
    EXPECT_EQ(1, world->GetJointCount());
    // One more step shows that the solver no longer reaches the destroyed gear or hinge.
    world->Step(kDt, 8, 3);
}

TEST(EngineDistanceJoint, RigidOrSoftByItsFrequencyAndSilentWithoutAnAxis)
{
    // Zero velocity iterations: only the position solve can move the bodies.
    struct Case
    {
        const char* name;
        float frequency;
        float damping;
        // Whether the position solve is expected to bring the body from 2.1 to the joint's length
        // of 2.
        bool corrects;
    };
    // The second case sets damping without a frequency, which shows that the frequency alone
    // decides between rigid and soft.
    const Case cases[] = {
        {"frequency 0 is rigid", 0.0f, 0.0f, true},
        {"frequency 0 with damping is rigid", 0.0f, 5.0f, true},
        {"a spring corrects no positions", 2.0f, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<b2World> world = KindsWorld();
        b2Body* a = Unit(*world, b2_staticBody, 0, 0);
        b2Body* b = Unit(*world, b2_dynamicBody, 2.1f, 0);
        b2DistanceJointDef def;
        def.Initialize(a, b, a->GetPosition(), b->GetPosition());
        // Initialize has just stored the present distance of 2.1 as the length. Overwriting it
        // afterwards creates a starting error of 0.1 for the position solve to remove.
        def.length = 2.0f;
        def.frequencyHz = c.frequency;
        def.dampingRatio = c.damping;
        world->CreateJoint(&def);
        world->Step(kDt, 0, 3);
        if (c.corrects)
        {
            EXPECT_NEAR(2.0f, b->GetPosition().x, 0.005f);
        }
        else
        {
            // The body starts at rest without gravity, so with no position correction it has to
            // stay exactly where it was put.
            EXPECT_FLOAT_EQ(2.1f, b->GetPosition().x);
        }
    }

    // Coincident anchors: no axis, no impulse.
    std::unique_ptr<b2World> world = KindsWorld();
    b2Body* a = Unit(*world, b2_staticBody, 0, 0);
    // A gap of 0.001 is short enough to count as no distance, so the joint has no direction to
    // push along.
    b2Body* b = Unit(*world, b2_dynamicBody, 0.001f, 0);
    b2DistanceJointDef def;
    def.Initialize(a, b, a->GetPosition(), b->GetPosition());
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(world->CreateJoint(&def));
    b->SetLinearVelocity(b2Vec2(0.0f, 3.0f));
    // This time the velocity iterations run and the position iterations do not, so the check is
    // about impulses alone.
    world->Step(kDt, 8, 0);
    EXPECT_EQ(0.0f, joint->GetImpulse());
    EXPECT_FLOAT_EQ(3.0f, b->GetLinearVelocity().y);
}

TEST(EngineDistanceJoint, AHangingBodyReadsItsWeightAsTheReaction)
{
    std::unique_ptr<b2World> world = KindsWorld(-10.0f);
    b2Body* a = Unit(*world, b2_staticBody, 0, 0);
    b2Body* b = Unit(*world, b2_dynamicBody, 0, -2);
    b2DistanceJointDef def;
    def.Initialize(a, b, a->GetPosition(), b->GetPosition());
    b2Joint* joint = world->CreateJoint(&def);
    // One second of steps lets the accumulated impulse settle before it is read.
    for (int i = 0; i < 60; ++i)
        world->Step(kDt, 8, 3);
    // The joint stores an impulse per step, and the inverse time step turns it into a force:
    // holding 1 kg takes 10/60, about 0.167, per step, and times 60 that is 10.
    const b2Vec2 force = joint->GetReactionForce(1.0f / kDt);
    EXPECT_NEAR(0.0f, force.x, 0.05f);
    EXPECT_NEAR(10.0f, b2Abs(force.y), 0.1f) << "1 kg under 10 m/s^2";
    // A distance joint pushes along the line between its anchors and carries no torque, hence the
    // exact comparison.
    EXPECT_EQ(0.0f, joint->GetReactionTorque(1.0f / kDt));
}

TEST(EngineRopeJoint, SlackMovesFreelyAndATautRopePullsBackAtMostTheCorrection)
{
    std::unique_ptr<b2World> world = KindsWorld();
    b2Body* a = Unit(*world, b2_staticBody, 0, 0);
    b2Body* b = Unit(*world, b2_dynamicBody, 1, 0);
    b2RopeJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    // With both anchors at the body origins, the rope's length is simply the distance between the
    // two positions.
    def.localAnchorA.SetZero();
    def.localAnchorB.SetZero();
    def.maxLength = 2.0f;
    b2RopeJoint* rope = static_cast<b2RopeJoint*>(world->CreateJoint(&def));

    b->SetLinearVelocity(b2Vec2(-1.0f, 0.0f));
    world->Step(kDt, 8, 3);
    EXPECT_EQ(e_inactiveLimit, rope->GetLimitState());
    EXPECT_NEAR(-1.0f, b->GetLinearVelocity().x, 1e-5f) << "slack: free towards the anchor";

    // At 3 the rope of length 2 is overstretched by 1, far more than one correction may remove.
    b->SetTransform(b2Vec2(3.0f, 0.0f), 0.0f);
    b->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    // No velocity iterations and a single position iteration: the body moves by one clamped
    // correction. With more iterations it would move further and the expected position below would
    // no longer hold.
    world->Step(kDt, 0, 1);
    EXPECT_EQ(e_atUpperLimit, rope->GetLimitState());
    EXPECT_NEAR(3.0f - b2_maxLinearCorrection, b->GetPosition().x, 1e-4f);

    // Coincident anchors: the velocities stay, the impulse is 0.
    b->SetTransform(b2Vec2(0.001f, 0.0f), 0.0f);
    b->SetLinearVelocity(b2Vec2(0.0f, 2.0f));
    world->Step(kDt, 8, 0);
    EXPECT_EQ(0.0f, rope->GetImpulse());
    EXPECT_FLOAT_EQ(2.0f, b->GetLinearVelocity().y);
}

TEST(EnginePulleyJoint, TheTwoSidesKeepTheirSumAndAnAnchorOnItsGroundPointHasNoDirection)
{
    std::unique_ptr<b2World> world = KindsWorld(-10.0f);
    b2Body* left = Unit(*world, b2_dynamicBody, -2, 0);
    b2Body* right = Unit(*world, b2_dynamicBody, 2, 0);
    // The push starts the left body downwards, so the constraint has work to do from the first
    // step.
    left->SetLinearVelocity(b2Vec2(0, -1));
    b2PulleyJointDef def;
    const float ratio = 1.5f;
    def.Initialize(left, right, b2Vec2(-2, 5), b2Vec2(2, 5), left->GetPosition(), right->GetPosition(), ratio);
    b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(world->CreateJoint(&def));
    // Both sides start 5 below their ground points, so the sum to keep is 5 + 1.5 * 5 = 12.5.
    const float constant = def.lengthA + ratio * def.lengthB;
    for (int i = 0; i < 120; ++i)
    {
        world->Step(kDt, 8, 3);
        // The sum is checked after every step, so drift shows up at the step where it begins.
        EXPECT_NEAR(constant, pulley->GetCurrentLengthA() + ratio * pulley->GetCurrentLengthB(), 0.005f) << i;
    }
    // The masses are equal, but a pull of T on the left acts as 1.5 T on the right. The constraint
    // gives T of about 7.7, less than the left body's weight of 10, while the right gets about
    // 11.5. So the left sinks and the right rises.
    EXPECT_GT(right->GetPosition().y, 0.0f) << "the heavier side of the ratio lifts the other";

    std::unique_ptr<b2World> flat = KindsWorld();
    b2Body* onGround = Unit(*flat, b2_dynamicBody, 0, 5);
    b2Body* other = Unit(*flat, b2_dynamicBody, 3, 0);
    // Initialize takes the two ground points before the two body anchors. Here the second body's
    // anchor is its own ground point, so that side has length 0, while the first side is 5 long.
    def.Initialize(other, onGround, b2Vec2(3, 5), onGround->GetPosition(), other->GetPosition(), onGround->GetPosition(), 1.0f);
    b2PulleyJoint* degenerate = static_cast<b2PulleyJoint*>(flat->CreateJoint(&def));
    // Moving away from its ground point, this body strains side A, so the joint would have
    // something to react to.
    other->SetLinearVelocity(b2Vec2(0, -1));
    flat->Step(kDt, 8, 3);
    // The reaction is the impulse times side B's direction, so a zero direction gives exactly zero
    // whatever the impulse is.
    EXPECT_EQ(0.0f, degenerate->GetReactionForce(1.0f / kDt).x);
    EXPECT_EQ(0.0f, degenerate->GetReactionForce(1.0f / kDt).y) << "side B's direction is zero";
}

TEST(EngineWeldJoint, RigidHoldsPointAndAngleAndSoftLetsTheAngleGive)
{
    for (int soft = 0; soft < 2; ++soft)
    {
        SCOPED_TRACE(soft ? "soft" : "rigid");
        std::unique_ptr<b2World> world = KindsWorld(-10.0f);
        b2Body* wall = Unit(*world, b2_staticBody, 0, 0);
        b2Body* beam = Unit(*world, b2_dynamicBody, 1, 0);
        b2WeldJointDef def;
        // The weld point lies halfway between the bodies, which gives the beam's weight a lever
        // arm of 0.5.
        def.Initialize(wall, beam, b2Vec2(0.5f, 0));
        // The spring acts on the angle alone. The weld point is held rigidly in both passes, which
        // is why the anchor check below stands outside the branch.
        def.frequencyHz = soft ? 1.0f : 0.0f;
        def.dampingRatio = 0.1f;
        b2Joint* weld = world->CreateJoint(&def);
        for (int i = 0; i < 60; ++i)
            world->Step(kDt, 8, 3);
        EXPECT_NEAR(0.0f, (weld->GetAnchorA() - weld->GetAnchorB()).Length(), 0.01f) << "the point holds";
        if (soft)
        {
            EXPECT_GT(b2Abs(beam->GetAngle()), 0.05f);
        }
        else
        {
            EXPECT_NEAR(0.0f, beam->GetAngle(), 0.02f);
            // The wall holds the beam's weight and its moment.
            EXPECT_NEAR(10.0f, weld->GetReactionForce(1.0f / kDt).y, 0.2f);
            // The moment is the weight of 10 times the lever arm of 0.5. The sign depends on the
            // direction of the reaction, so the magnitude is compared.
            EXPECT_NEAR(5.0f, b2Abs(weld->GetReactionTorque(1.0f / kDt)), 0.2f);
        }
    }

    // Two bodies of fixed rotation at frequency 0: the point alone.
    std::unique_ptr<b2World> world = KindsWorld();
    b2Body* a = Unit(*world, b2_dynamicBody, 0, 0);
    b2Body* b = Unit(*world, b2_dynamicBody, 1, 0);
    // Fixed rotation makes the inverse inertia zero on both sides. The angular row then has
    // nothing to act on, and a solve that included it would have no inverse.
    a->SetFixedRotation(true);
    b->SetFixedRotation(true);
    b2WeldJointDef def;
    def.Initialize(a, b, b2Vec2(0.5f, 0));
    b2Joint* weld = world->CreateJoint(&def);
    // Only b is pushed. With equal masses and no outside force the momentum of 2 is shared, so
    // both bodies end up moving at about 1.
    b->SetLinearVelocity(b2Vec2(0, 2));
    for (int i = 0; i < 30; ++i)
        world->Step(kDt, 8, 3);
    EXPECT_NEAR(0.0f, (weld->GetAnchorA() - weld->GetAnchorB()).Length(), 0.01f);
    EXPECT_NEAR(a->GetLinearVelocity().y, b->GetLinearVelocity().y, 1e-4f);
    EXPECT_EQ(0.0f, weld->GetReactionTorque(60.0f));
}

TEST(EngineFrictionAndMotorJoints, BoundedForcesAndTheCorrectionFactor)
{
    {
        std::unique_ptr<b2World> world = KindsWorld();
        b2Body* ground = Unit(*world, b2_staticBody, 0, 0);
        b2Body* puck = Unit(*world, b2_dynamicBody, 0, 0);
        b2FrictionJointDef def;
        def.Initialize(ground, puck, b2Vec2(0, 0));
        b2FrictionJoint* friction = static_cast<b2FrictionJoint*>(world->CreateJoint(&def));
        puck->SetLinearVelocity(b2Vec2(2, 0));
        puck->SetAngularVelocity(1.0f);
        world->Step(kDt, 8, 3);
        // The definition leaves the maximum force and torque at their default of zero, so the
        // joint exists but cannot slow the puck.
        EXPECT_FLOAT_EQ(2.0f, puck->GetLinearVelocity().x) << "no force, no friction";
        EXPECT_FLOAT_EQ(1.0f, puck->GetAngularVelocity());
        // At 1 kg a force of 30 can take off 30/60 = 0.5 m/s per step, so the speed of 2 is gone
        // after about four of the ten steps. The puck is still moving and awake, so the new bounds
        // take effect without waking it.
        friction->SetMaxForce(30.0f);
        friction->SetMaxTorque(30.0f);
        for (int i = 0; i < 10; ++i)
            world->Step(kDt, 8, 3);
        EXPECT_NEAR(0.0f, puck->GetLinearVelocity().x, 1e-4f);
        EXPECT_NEAR(0.0f, puck->GetAngularVelocity(), 1e-4f);
    }
    {
        std::unique_ptr<b2World> world = KindsWorld();
        b2Body* ground = Unit(*world, b2_staticBody, 0, 0);
        b2Body* follower = Unit(*world, b2_dynamicBody, 0, 0);
        b2MotorJointDef def;
        def.Initialize(ground, follower);
        // Initialize takes the offset from the present poses, which is zero here. Setting it
        // afterwards leaves the follower 2 away from its target.
        def.linearOffset.Set(2.0f, 0.0f);
        def.maxForce = 1000.0f;
        def.maxTorque = 1000.0f;
        def.correctionFactor = 0.0f;
        b2MotorJoint* motor = static_cast<b2MotorJoint*>(world->CreateJoint(&def));
        follower->SetLinearVelocity(b2Vec2(0, 1));
        // This second also lets the follower come to rest long enough to fall asleep, which the
        // first sleep check below relies on.
        for (int i = 0; i < 60; ++i)
            world->Step(kDt, 8, 3);
        EXPECT_NEAR(0.0f, follower->GetPosition().x, 1e-4f) << "correction 0 never closes the offset";
        EXPECT_NEAR(0.0f, follower->GetLinearVelocity().y, 1e-4f) << "but matches the velocities";

        // A plain store: the resting follower sleeps on until woken.
        motor->SetCorrectionFactor(0.3f);
        EXPECT_FALSE(follower->IsAwake());
        // A step skips sleeping bodies, so without this call the new factor would have no effect.
        follower->SetAwake(true);
        // A factor of 0.3 asks for 30% of the remaining offset per step. The first step wants 0.6
        // of the 2, a speed of 36, but the force bound allows only 1000/60, about 16.7. Later
        // steps close the rest.
        for (int i = 0; i < 180; ++i)
            world->Step(kDt, 8, 3);
        EXPECT_NEAR(2.0f, follower->GetPosition().x, 0.01f);

        follower->SetAwake(false);
        // The value equals the stored one. The setters compare before they store, so setting an
        // offset repeatedly does not keep a resting body awake.
        motor->SetLinearOffset(b2Vec2(2.0f, 0.0f));
        motor->SetAngularOffset(motor->GetAngularOffset());
        EXPECT_FALSE(follower->IsAwake()) << "the same offset wakes nobody";
        motor->SetLinearOffset(b2Vec2(2.5f, 0.0f));
        EXPECT_TRUE(follower->IsAwake());
    }
}

TEST(EngineMouseJoint, FloorsSpinDampingAndWaking)
{
    // Frequency 0 behaves as 0.0001.
    float positions[2];
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<b2World> world = KindsWorld();
        b2Body* ground = Unit(*world, b2_staticBody, 0, 0);
        b2Body* body = Unit(*world, b2_dynamicBody, 0, 0);
        b2MouseJointDef def;
        def.bodyA = ground;
        def.bodyB = body;
        def.target.Set(3, 0);
        def.maxForce = 100.0f;
        // The first pass uses zero and the second the floor itself, each in a fresh world. Raising
        // zero to the floor makes the arithmetic identical, so the positions are compared exactly.
        def.frequencyHz = i == 0 ? 0.0f : 0.0001f;
        world->CreateJoint(&def);
        for (int s = 0; s < 30; ++s)
            world->Step(kDt, 8, 3);
        positions[i] = body->GetPosition().x;
    }
    EXPECT_EQ(positions[1], positions[0]);

    // A body of zero mass (kinematic) gets the stiffness floor: no NaN.
    std::unique_ptr<b2World> world = KindsWorld();
    b2Body* ground = Unit(*world, b2_staticBody, 0, 0);
    b2Body* kinematic = Unit(*world, b2_kinematicBody, 1, 0);
    kinematic->SetAngularVelocity(1.0f);
    b2MouseJointDef def;
    def.bodyA = ground;
    def.bodyB = kinematic;
    def.target.Set(3, 0);
    def.maxForce = 100.0f;
    world->CreateJoint(&def);
    world->Step(kDt, 8, 3);
    EXPECT_TRUE(kinematic->GetPosition().IsValid());
    EXPECT_TRUE(std::isfinite(kinematic->GetAngularVelocity()));

    // Spin loses 2% at every set-up; the pulled body wakes on a new target only.
    b2Body* spinner = Unit(*world, b2_dynamicBody, 5, 0);
    spinner->SetAngularVelocity(10.0f);
    def.bodyB = spinner;
    // With the target at the body itself and no force allowed, the joint cannot pull, so any loss
    // of spin comes from its damping.
    def.target = spinner->GetPosition();
    def.maxForce = 0.0f;
    b2MouseJoint* mouse = static_cast<b2MouseJoint*>(world->CreateJoint(&def));
    world->Step(kDt, 8, 3);
    EXPECT_NEAR(9.8f, spinner->GetAngularVelocity(), 1e-4f);
    world->Step(kDt, 8, 3);
    // The loss compounds, as it is taken from the current spin: 10 * 0.98 = 9.8, then 9.8 * 0.98 =
    // 9.604.
    EXPECT_NEAR(9.604f, spinner->GetAngularVelocity(), 1e-4f);

    // The body is put to sleep first, so that any waking must come from one of the setters that
    // follow.
    spinner->SetAwake(false);
    mouse->SetMaxForce(5.0f);
    mouse->SetFrequency(3.0f);
    mouse->SetDampingRatio(0.5f);
    EXPECT_FALSE(spinner->IsAwake());
    mouse->SetTarget(b2Vec2(6, 0));
    EXPECT_TRUE(spinner->IsAwake());
}

TEST(EngineGearJoint, CoupledAnglesKeepTheirSumAndThePositionSolveNeverFails)
{
    std::unique_ptr<b2World> world = KindsWorld();
    b2Body* ground = Unit(*world, b2_staticBody, 0, 0);
    b2Body* wheel1 = Unit(*world, b2_dynamicBody, -1, 0);
    b2Body* wheel2 = Unit(*world, b2_dynamicBody, 1, 0);
    b2RevoluteJointDef hinge;
    // The ground is the first body of both hinges, so a joint angle is the wheel's own rotation.
    // The gear takes the second body of each hinge as its pair, as the checks below show.
    hinge.Initialize(ground, wheel1, wheel1->GetPosition());
    b2RevoluteJoint* hinge1 = static_cast<b2RevoluteJoint*>(world->CreateJoint(&hinge));
    hinge.Initialize(ground, wheel2, wheel2->GetPosition());
    b2RevoluteJoint* hinge2 = static_cast<b2RevoluteJoint*>(world->CreateJoint(&hinge));
    b2GearJointDef def;
    def.joint1 = hinge1;
    def.joint2 = hinge2;
    def.ratio = 2.0f;
    b2GearJoint* gear = static_cast<b2GearJoint*>(world->CreateJoint(&def));
    ASSERT_NE(nullptr, gear);
    EXPECT_EQ(wheel1, gear->GetBodyA());
    EXPECT_EQ(wheel2, gear->GetBodyB());

    // Only wheel1 is set spinning. With equal inertias the gear shares the spin out as 2.4 and
    // -1.2, for which 2.4 + 2 * -1.2 = 0.
    wheel1->SetAngularVelocity(3.0f);
    for (int i = 0; i < 120; ++i)
    {
        world->Step(kDt, 8, 3);
        EXPECT_NEAR(0.0f, hinge1->GetJointAngle() + 2.0f * hinge2->GetJointAngle(), 0.01f) << i;
    }
    // Without this check the sum above would also hold if neither wheel had turned at all.
    EXPECT_NE(0.0f, hinge1->GetJointAngle());
    // Sleeping needs every position solve to succeed: the gear never holds the island back.
    wheel1->SetAngularVelocity(0.0f);
    wheel2->SetAngularVelocity(0.0f);
    for (int i = 0; i < 120; ++i)
        world->Step(kDt, 8, 3);
    EXPECT_FALSE(wheel1->IsAwake());

    // A coupled joint's body made inactive leaves the gear out of the solve, safely.
    world->DestroyJoint(gear);
    // The definition can be used again because destroying a gear leaves the two hinges it couples
    // alive.
    gear = static_cast<b2GearJoint*>(world->CreateJoint(&def));
    wheel2->SetActive(false);
    wheel1->SetAngularVelocity(1.0f);
    world->Step(kDt, 8, 3);
    EXPECT_TRUE(wheel1->GetPosition().IsValid());
}

TEST(EngineVerletRope, FixedVerticesGravityAndAZeroStep)
{
    b2Vec2 vertices[5] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    // The first vertex has mass 0, which gives it an inverse mass of zero, so neither gravity nor
    // a constraint moves it.
    float masses[5] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    b2RopeDef def;
    def.vertices = vertices;
    def.count = 5;
    def.masses = masses;
    def.gravity.Set(0.0f, -10.0f);
    b2Rope rope;
    rope.Initialize(&def);
    ASSERT_EQ(5, rope.GetVertexCount());

    // The rope derives velocities by dividing by the time step, so a zero step has to return
    // before that division.
    rope.Step(0.0f, 10);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(vertices[i], rope.GetVertices()[i]) << "a zero step changes nothing";

    for (int i = 0; i < 120; ++i)
        rope.Step(kDt, 10);
    EXPECT_EQ(0.0f, rope.GetVertices()[0].x);
    EXPECT_EQ(0.0f, rope.GetVertices()[0].y) << "a vertex of mass 0 stays fixed";
    EXPECT_LT(rope.GetVertices()[4].y, -1.0f) << "the rest hangs down";
    // The starting vertices were 1 apart, which sets the rest length of the segments. The loose
    // tolerance allows for the stretch that ten iterations leave under load.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(1.0f, b2Distance(rope.GetVertices()[i], rope.GetVertices()[i + 1]), 0.1f);

    // Two vertices have no bend; an absurd rest angle neither hangs nor breaks the passes.
    b2Rope pair;
    // The same arrays serve the shorter rope: one fixed vertex and one free one. A bend needs
    // three neighbouring vertices.
    def.count = 2;
    pair.Initialize(&def);
    pair.SetAngle(1.0f);
    pair.Step(kDt, 10);
    EXPECT_TRUE(pair.GetVertices()[1].IsValid());
    // Near 3e30 a float cannot register a change of 2 pi, so wrapping the angle by repeated
    // subtraction would never end.
    rope.SetAngle(3.0e30f);
    rope.Step(kDt, 10);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rope.GetVertices()[i].IsValid());
}
