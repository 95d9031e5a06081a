// Our engine against the reference engine on the same scenes, caps set alike: the two are different
// versions of the same algorithms, so they agree within a tolerance, not bit for bit.
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PulleyJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace EngineReferenceCrossCheckTestsSupport
{
struct Pose
{
    float x, y, angle;
};

// "<scene> <body>" to the reference's pose after the scene's steps.
std::map<std::string, Pose> RunReference()
{
    // The map stays empty when no reference is built in or the pipe can't be opened. Callers
    // notice through the count of poses or through a missing key.
    std::map<std::string, Pose> poses;
#ifdef OSTRA_PHYSICS2D_REFERENCE
    FILE* pipe = popen(OSTRA_PHYSICS2D_REFERENCE, "r");
    if (pipe == nullptr)
        return poses;
    // The 31 in the scan format leaves one byte for the terminator, so the two sizes have to
    // change together.
    char scene[32];
    int body;
    Pose pose;
    // Reading ends at the first record that doesn't yield all five fields, whether at the end of
    // the output or at a malformed line. A repeated scene and body overwrites the earlier pose.
    while (fscanf(pipe, "%31s %d %f %f %f", scene, &body, &pose.x, &pose.y, &pose.angle) == 5)
        poses[std::string(scene) + " " + std::to_string(body)] = pose;
    pclose(pipe);
#endif
    return poses;
}

// The reference's compiled caps: 2 units and a quarter turn a step.
struct ReferenceCaps
{
    // The initialisers save the current caps before the body overwrites them.
    ReferenceCaps() : translation(b2_maxTranslation), rotation(b2_maxRotation)
    {
        b2SetMaxTranslation(2.0f);
        b2SetMaxRotation(0.5f * b2_pi);
    }
    // The caps are global to the engine and outlive a test. Restoring them in the destructor also
    // covers a test that leaves early through a failed assertion.
    ~ReferenceCaps()
    {
        b2SetMaxTranslation(translation);
        b2SetMaxRotation(rotation);
    }
    float translation, rotation;
};

// Sizes are half extents. An hx of 0 makes a body without a fixture, which the joint scenes use as
// a bare anchor that nothing can collide with.
b2Body* CrossCheckBox(b2World& world, b2BodyType type, float x, float y, float hx, float hy)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    if (hx > 0.0f)
    {
        b2PolygonShape box;
        box.SetAsBox(hx, hy);
        body->CreateFixture(&box, 1.0f);
    }
    return body;
}

void ExpectPose(const std::map<std::string, Pose>& reference, const std::string& key, const b2Body* body,
                float tolerance = 0.002f)
{
    // The fatal check guards the uses of the iterator below. It returns from this helper only, so
    // the caller goes on to compare its next body. One tolerance serves both the distances and the
    // angle in radians.
    const auto found = reference.find(key);
    ASSERT_NE(reference.end(), found) << key << " missing from the reference's output";
    EXPECT_NEAR(found->second.x, body->GetPosition().x, tolerance) << key;
    EXPECT_NEAR(found->second.y, body->GetPosition().y, tolerance) << key;
    EXPECT_NEAR(found->second.angle, body->GetAngle(), tolerance) << key;
}

void Steps120(b2World& world)
{
    // This is two simulated seconds. The step length and both iteration counts affect the solver's
    // result, so they are part of the scene and can't be changed on this side alone.
    for (int i = 0; i < 120; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
}
} // namespace EngineReferenceCrossCheckTestsSupport
using namespace EngineReferenceCrossCheckTestsSupport;

TEST(EngineReferenceCrossCheck, FreeFallADroppedBoxAndAStackAgreeWithTheReference)
{
#ifndef OSTRA_PHYSICS2D_REFERENCE
    GTEST_SKIP() << "no reference engine in this build";
#endif
    const std::map<std::string, Pose> reference = RunReference();
    // One pose for the fall, one for the drop, ten for the stack and five for the joint scenes:
    // pendulum, slider, weld and the pulley's two bodies. A reference that failed to run or
    // stopped early is caught here.
    ASSERT_EQ(17u, reference.size());
    ReferenceCaps caps;
    const float step = 1.0f / 60.0f;

    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(0.0f, 100.0f);
        b2Body* ball = world->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        ball->CreateFixture(&circle, 1.0f);
        // With gravity applied before each move, the fall is 10 / 3600 * (60 * 61 / 2), about
        // 5.083, so the ball ends near y 94.917.
        for (int i = 0; i < 60; ++i)
            world->Step(step, 8, 3);
        ExpectPose(reference, "fall 0", ball);
    }
    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        CrossCheckBox(*world, b2_staticBody, 0.0f, 0.0f, 5.0f, 0.5f);
        b2Body* box = CrossCheckBox(*world, b2_dynamicBody, 0.3f, 3.0f, 0.5f, 0.5f);
        for (int i = 0; i < 300; ++i)
            world->Step(step, 8, 3);
        ExpectPose(reference, "drop 0", box);
    }
    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        CrossCheckBox(*world, b2_staticBody, 0.0f, 0.0f, 5.0f, 0.5f);
        b2Body* boxes[10];
        // Box i is centred at 1 + i with half height 0.5, so it starts exactly on the one below,
        // and the lowest starts on the ground's top at 0.5. There is no drop to absorb: the scene
        // compares how both solvers hold a resting stack.
        for (int i = 0; i < 10; ++i)
            boxes[i] = CrossCheckBox(*world, b2_dynamicBody, 0.0f, 1.0f + 1.0f * static_cast<float>(i), 0.5f, 0.5f);
        for (int i = 0; i < 300; ++i)
            world->Step(step, 8, 3);
        for (int i = 0; i < 10; ++i)
            ExpectPose(reference, "stack " + std::to_string(i), boxes[i]);
    }
}

TEST(EngineReferenceCrossCheck, RigidJointsEndWhereTheReferencesDo)
{
#ifndef OSTRA_PHYSICS2D_REFERENCE
    GTEST_SKIP() << "no reference engine in this build";
#endif
    // The count isn't checked in this test; a missing pose fails by name in ExpectPose. The joint
    // scenes allow 0.01 rather than the default 0.002.
    const std::map<std::string, Pose> reference = RunReference();
    ReferenceCaps caps;
    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        b2Body* pivot = CrossCheckBox(*world, b2_staticBody, 0.0f, 0.0f, 0.0f, 0.0f);
        b2Body* bob = CrossCheckBox(*world, b2_dynamicBody, 2.0f, 0.0f, 0.25f, 0.25f);
        b2RevoluteJointDef def;
        // Initialize turns the world anchor into local anchors from the bodies' present poses, so
        // both must already be in place. The bob starts level with the pivot, 2 units away.
        def.Initialize(pivot, bob, b2Vec2(0.0f, 0.0f));
        world->CreateJoint(&def);
        Steps120(*world);
        ExpectPose(reference, "pendulum 0", bob, 0.01f);
    }
    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        b2Body* ground = CrossCheckBox(*world, b2_staticBody, 0.0f, 0.0f, 0.0f, 0.0f);
        b2Body* slider = CrossCheckBox(*world, b2_dynamicBody, 0.0f, 0.0f, 0.25f, 0.25f);
        b2PrismaticJointDef def;
        // The axis has unit length, as 0.36 + 0.64 = 1. Gravity pulls the slider down along it at
        // 10 * 0.8 = 8, so it reaches the lower limit of -1 after about half a second and should
        // rest near (-0.6, -0.8).
        def.Initialize(ground, slider, b2Vec2(0.0f, 0.0f), b2Vec2(0.6f, 0.8f));
        def.enableLimit = true;
        def.lowerTranslation = -1.0f;
        def.upperTranslation = 1.0f;
        world->CreateJoint(&def);
        Steps120(*world);
        ExpectPose(reference, "slider 0", slider, 0.01f);
    }
    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        b2Body* wall = CrossCheckBox(*world, b2_staticBody, 0.0f, 0.0f, 0.0f, 0.0f);
        b2Body* beam = CrossCheckBox(*world, b2_dynamicBody, 1.0f, 0.0f, 0.5f, 0.1f);
        b2WeldJointDef def;
        // The anchor is the beam's left end, 1.0 - 0.5, so the weld carries the whole weight on
        // one side.
        def.Initialize(wall, beam, b2Vec2(0.5f, 0.0f));
        world->CreateJoint(&def);
        Steps120(*world);
        ExpectPose(reference, "weld 0", beam, 0.01f);
    }
    {
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
        b2Body* left = CrossCheckBox(*world, b2_dynamicBody, -2.0f, 0.0f, 0.25f, 0.25f);
        b2Body* right = CrossCheckBox(*world, b2_dynamicBody, 2.0f, 0.0f, 0.25f, 0.25f);
        b2PulleyJointDef def;
        // The joint keeps the left length plus 1.5 times the right length constant, here 5 + 1.5 *
        // 5 = 12.5. With equal masses the right side has the better lever: the left box sinks and
        // the right one rises at two thirds of its speed.
        def.Initialize(left, right, b2Vec2(-2.0f, 5.0f), b2Vec2(2.0f, 5.0f), left->GetPosition(), right->GetPosition(), 1.5f);
        world->CreateJoint(&def);
        Steps120(*world);
        ExpectPose(reference, "pulley 0", left, 0.01f);
        ExpectPose(reference, "pulley 1", right, 0.01f);
    }
}
