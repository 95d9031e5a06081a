// The joint framework in a world, and the revolute, prismatic and wheel joints.
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace EngineJointTestsSupport
{
// Gravity pulls down by default here; tests that look at a limit or a motor alone pass 0 to keep
// weight out of the result.
std::unique_ptr<b2World> JointWorld(float gravityY = -10.0f)
{
    return std::unique_ptr<b2World>(new b2World(b2Vec2(0.0f, gravityY)));
}

// The default half size gives a box of side 0.5 and, at density 1, a mass of 0.25. No collision
// filter is set, so overlapping bodies do collide unless a joint between them prevents it.
b2Body* Body(b2World& world, b2BodyType type, float x, float y, float halfSize = 0.25f)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(halfSize, halfSize);
    body->CreateFixture(&box, 1.0f);
    return body;
}

// At 60 steps a second, a count of 60 is one simulated second.
void Steps(b2World& world, int count)
{
    for (int i = 0; i < count; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
}
} // namespace EngineJointTestsSupport
using namespace EngineJointTestsSupport;

TEST(EngineRevoluteJoint, APendulumKeepsItsLengthAndAMotorDrivesTheSpeed)
{
    std::unique_ptr<b2World> world = JointWorld();
    b2Body* pivot = Body(*world, b2_staticBody, 0, 0);
    b2Body* bob = Body(*world, b2_dynamicBody, 2, 0);
    b2RevoluteJointDef def;
    // The anchor is the pivot's centre, so the bob swings on an arm of length 2 and its distance
    // from the origin measures the joint's error.
    def.Initialize(pivot, bob, b2Vec2(0, 0));
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(world->CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(1, world->GetJointCount());
    EXPECT_EQ(e_revoluteJoint, joint->GetType());

    for (int i = 0; i < 120; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        EXPECT_NEAR(2.0f, bob->GetPosition().Length(), 0.01f) << i;
    }
    EXPECT_LT(bob->GetPosition().y, -0.5f) << "the bob swung down";

    // A motor turns a wheel pinned at its centre at its speed, and no faster than its torque allows.
    b2Body* wheel = Body(*world, b2_dynamicBody, 10, 0);
    // The axle overlaps the wheel completely. They do not push each other apart because bodies
    // joined by a joint do not collide by default.
    b2Body* axle = Body(*world, b2_staticBody, 10, 0);
    b2RevoluteJointDef motorDef;
    motorDef.Initialize(axle, wheel, b2Vec2(10, 0));
    motorDef.enableMotor = true;
    motorDef.maxMotorTorque = 1000.0f;
    motorDef.motorSpeed = 2.0f;
    b2RevoluteJoint* motor = static_cast<b2RevoluteJoint*>(world->CreateJoint(&motorDef));
    Steps(*world, 10);
    EXPECT_NEAR(2.0f, motor->GetJointSpeed(), 1e-4f);
    // The wheel's inertia is about 0.0104, so this torque changes its speed by only
    // 0.001/60/0.0104, about 0.0016 per step. Ten steps take it from 2 to about 1.98, nowhere near
    // the -50 asked for.
    motor->SetMaxMotorTorque(0.001f);
    motor->SetMotorSpeed(-50.0f);
    Steps(*world, 10);
    EXPECT_GT(motor->GetJointSpeed(), 1.0f) << "a weak motor slows the wheel only a little";
    // The motor runs at its bound, and the argument of 60 is the inverse time step that turns the
    // impulse into a torque. The sign follows the negative target speed.
    EXPECT_NEAR(-0.001f, motor->GetMotorTorque(60.0f), 1e-6f);
}

TEST(EngineRevoluteJoint, LimitsHoldAndNarrowOnesCountAsOneAngle)
{
    std::unique_ptr<b2World> world = JointWorld(0.0f);
    b2Body* pivot = Body(*world, b2_staticBody, 0, 0);
    b2Body* arm = Body(*world, b2_dynamicBody, 1, 0);
    b2RevoluteJointDef def;
    def.Initialize(pivot, arm, b2Vec2(0, 0));
    def.enableLimit = true;
    def.lowerAngle = -0.25f;
    def.upperAngle = 0.25f;
    def.enableMotor = true;
    def.maxMotorTorque = 50.0f;
    // The motor keeps pushing towards the upper limit. At 5 rad/s the 0.25 is reached in about
    // three steps, and the rest of the second tests that the limit holds against it.
    def.motorSpeed = 5.0f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(world->CreateJoint(&def));
    Steps(*world, 60);
    EXPECT_EQ(e_atUpperLimit, joint->GetLimitState());
    EXPECT_NEAR(0.25f, joint->GetJointAngle(), 2.0f * b2_angularSlop);

    // Re-enabling an enabled limit neither wakes nor resets.
    arm->SetAwake(false);
    joint->EnableLimit(true);
    EXPECT_FALSE(arm->IsAwake());
    // The same values again must not wake the arm; the different pair below must.
    joint->SetLimits(-0.25f, 0.25f);
    EXPECT_FALSE(arm->IsAwake());
    joint->SetLimits(0.5f, 0.55f);
    EXPECT_TRUE(arm->IsAwake());
    // The limit state is worked out when a step sets up the joint, so it is read after one step
    // and not straight after SetLimits.
    Steps(*world, 1);
    EXPECT_EQ(e_equalLimits, joint->GetLimitState()) << "0.05 apart is below twice the angular slop";
    Steps(*world, 60);
    // Limits that count as one angle hold the arm at the lower value, so it has to travel from
    // about 0.25 to 0.5.
    EXPECT_NEAR(0.5f, joint->GetJointAngle(), 2.0f * b2_angularSlop);
}

TEST(EngineRevoluteJoint, FixedRotationOnBothSidesSkipsTheMotorAndTheLimit)
{
    std::unique_ptr<b2World> world = JointWorld(0.0f);
    b2Body* a = Body(*world, b2_dynamicBody, 0, 0);
    b2Body* b = Body(*world, b2_dynamicBody, 1, 0);
    // With both rotations fixed there is no angular mass for a motor or a limit to act on.
    a->SetFixedRotation(true);
    b->SetFixedRotation(true);
    b2RevoluteJointDef def;
    def.Initialize(a, b, b2Vec2(0.5f, 0));
    def.enableLimit = true;
    // The starting angle of 0 lies outside this range, so a limit that was still in use would
    // report itself as reached.
    def.lowerAngle = 1.0f;
    def.upperAngle = 2.0f;
    def.enableMotor = true;
    def.maxMotorTorque = 100.0f;
    def.motorSpeed = 3.0f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(world->CreateJoint(&def));
    Steps(*world, 5);
    EXPECT_EQ(e_inactiveLimit, joint->GetLimitState());
    EXPECT_EQ(0.0f, joint->GetMotorTorque(60.0f));
    EXPECT_EQ(0.0f, b->GetAngle());
}

TEST(EnginePrismaticJoint, TheAxisIsNormalisedAndTheSliderStopsAtItsLimit)
{
    std::unique_ptr<b2World> world = JointWorld(0.0f);
    b2Body* ground = Body(*world, b2_staticBody, 0, 0);
    b2Body* slider = Body(*world, b2_dynamicBody, 0, 0);
    b2PrismaticJointDef def;
    // The axis is given with length 2 on purpose. Left unscaled, it would make translations and
    // speeds along it come out wrong.
    def.Initialize(ground, slider, b2Vec2(0, 0), b2Vec2(0, 2));
    def.enableLimit = true;
    def.lowerTranslation = -1.0f;
    def.upperTranslation = 1.5f;
    def.enableMotor = true;
    def.maxMotorForce = 100.0f;
    def.motorSpeed = 2.0f;
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(world->CreateJoint(&def));
    EXPECT_FLOAT_EQ(0.0f, joint->GetLocalAxisA().x);
    EXPECT_FLOAT_EQ(1.0f, joint->GetLocalAxisA().y);

    // A push sideways does not move it off the axis.
    slider->ApplyLinearImpulse(b2Vec2(5, 0), slider->GetWorldCenter(), true);
    // At speed 2 the limit of 1.5 is reached after about 45 steps, and the others hold the slider
    // against the running motor.
    Steps(*world, 120);
    EXPECT_NEAR(0.0f, slider->GetPosition().x, 0.01f);
    EXPECT_NEAR(1.5f, joint->GetJointTranslation(), 0.02f);
    EXPECT_EQ(e_atUpperLimit, joint->GetLimitState());
    EXPECT_NEAR(0.0f, slider->GetAngle(), 1e-3f);

    b2PrismaticJointDef zeroAxis;
    zeroAxis.bodyA = ground;
    zeroAxis.bodyB = slider;
    // A zero axis cannot be scaled to length 1. It has to stay zero and not turn into NaN.
    zeroAxis.localAxisA.Set(0, 0);
    b2PrismaticJoint* degenerate = static_cast<b2PrismaticJoint*>(world->CreateJoint(&zeroAxis));
    EXPECT_EQ(0.0f, degenerate->GetLocalAxisA().x);
    EXPECT_EQ(0.0f, degenerate->GetLocalAxisA().y);
    // The joint goes before the next step, so the solver never runs with the zero axis.
    world->DestroyJoint(degenerate);
    Steps(*world, 5);
}

TEST(EngineWheelJoint, AWheelStaysOnItsLineAndWithoutSpringOrMotorStartsEachStepAfresh)
{
    for (int warm = 0; warm < 2; ++warm)
    {
        SCOPED_TRACE(warm ? "warm starting" : "cold");
        std::unique_ptr<b2World> world = JointWorld();
        world->SetWarmStarting(warm != 0);
        b2Body* chassis = Body(*world, b2_staticBody, 0, 0);
        b2Body* wheel = Body(*world, b2_dynamicBody, 1, 0);
        b2WheelJointDef def;
        def.Initialize(chassis, wheel, wheel->GetPosition(), b2Vec2(0, 1));
        def.frequencyHz = 0.0f;
        def.enableMotor = false;
        b2WheelJoint* joint = static_cast<b2WheelJoint*>(world->CreateJoint(&def));
        // This velocity points straight across the wheel's line, so the joint has an impulse to
        // produce.
        wheel->SetLinearVelocity(b2Vec2(3, 0));
        for (int i = 0; i < 30; ++i)
            world->Step(1.0f / 60.0f, 8, 3);
        // Held on the vertical line through x 1; falling freely along it.
        EXPECT_NEAR(1.0f, wheel->GetPosition().x, b2_linearSlop);
        // Half a second of free fall covers about 1.25, so passing -1 shows that nothing holds the
        // wheel back along its line.
        EXPECT_LT(wheel->GetPosition().y, -1.0f);
        // Being static, the value outlives the cold pass and is there for the warm one. The loop
        // must therefore run the cold pass first.
        static float coldImpulse = 0.0f;
        if (warm == 0)
            coldImpulse = joint->GetPointToLineImpulse();
        else
            EXPECT_FLOAT_EQ(coldImpulse, joint->GetPointToLineImpulse()) << "no warm start without spring or motor";
    }

    // With a spring the wheel bobs around its anchor instead.
    std::unique_ptr<b2World> world = JointWorld();
    b2Body* chassis = Body(*world, b2_staticBody, 0, 0);
    b2Body* wheel = Body(*world, b2_dynamicBody, 1, 0);
    b2WheelJointDef def;
    def.Initialize(chassis, wheel, wheel->GetPosition(), b2Vec2(0, 1));
    // At 4 Hz the wheel sags by only 10 / (2 * pi * 4)^2, about 0.016, once it has settled, well
    // inside the bound of -0.2 below.
    def.frequencyHz = 4.0f;
    def.dampingRatio = 0.7f;
    def.enableMotor = true;
    def.maxMotorTorque = 10.0f;
    def.motorSpeed = -3.0f;
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(world->CreateJoint(&def));
    Steps(*world, 180);
    EXPECT_NEAR(1.0f, wheel->GetPosition().x, b2_linearSlop);
    EXPECT_GT(wheel->GetPosition().y, -0.2f);
    EXPECT_NEAR(-3.0f, joint->GetJointSpeed(), 1e-2f);
}

TEST(EngineJoints, JointedBodiesStopCollidingUntilTheJointGoes)
{
    std::unique_ptr<b2World> world = JointWorld(0.0f);
    b2Body* a = Body(*world, b2_dynamicBody, 0, 0, 0.5f);
    // The boxes have sides of 1 and centres 0.8 apart, so they overlap by 0.2 and the first step
    // creates a contact.
    b2Body* b = Body(*world, b2_dynamicBody, 0.8f, 0, 0.5f);
    Steps(*world, 1);
    EXPECT_EQ(1, world->GetContactCount());

    b2RevoluteJointDef def;
    def.Initialize(a, b, b2Vec2(0.4f, 0));
    // Creating the joint only flags the existing contact for filtering, which is why a step
    // follows before the count is read.
    b2Joint* joint = world->CreateJoint(&def);
    Steps(*world, 1);
    EXPECT_EQ(0, world->GetContactCount()) << "the flagged contact goes at the next update pass";
    EXPECT_FALSE(b->ShouldCollide(a));

    // Both bodies are put to sleep so that the waking seen next can be credited to the destruction
    // of the joint.
    a->SetAwake(false);
    b->SetAwake(false);
    world->DestroyJoint(joint);
    EXPECT_TRUE(a->IsAwake());
    EXPECT_TRUE(b->ShouldCollide(a));
    EXPECT_EQ(0, world->GetJointCount());

    // A joint type the factory does not make gives no joint.
    b2JointDef unknown;
    unknown.type = static_cast<b2JointType>(42);
    unknown.bodyA = a;
    unknown.bodyB = b;
    EXPECT_EQ(nullptr, world->CreateJoint(&unknown));

    // Destroying a body destroys its joints.
    b2RevoluteJointDef again;
    again.Initialize(a, b, b2Vec2(0.4f, 0));
    world->CreateJoint(&again);
    // From here on the pointer a is invalid and only b may be looked at. Its joint list must be
    // empty too, or it would still lead to the destroyed joint.
    world->DestroyBody(a);
    EXPECT_EQ(0, world->GetJointCount());
    EXPECT_EQ(nullptr, b->GetJointList());
}
