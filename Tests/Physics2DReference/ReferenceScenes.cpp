// The cross-check scenes played by the reference 2D engine (Debian's box2d), in a process of its own:
// its classes carry the same names as ours. Prints, after each scene's steps, one line per body:
//   <scene> <body> <x> <y> <angle>
#include <box2d/box2d.h>

#include <cstdio>

namespace
{
// 300 steps of 1/60 s make 5 simulated seconds. Only the scenes that go through Run use this
// count; the others step their worlds for 60 or 120 steps themselves.
constexpr int kSteps = 300;
constexpr float kStep = 1.0f / 60.0f;

// Sizes are half extents and density is 1, so a dynamic box of 0.5 by 0.5 has mass 1. The world
// owns the returned body, so the pointer is good only while that world is in scope.
b2Body* Box(b2World& world, b2BodyType type, float x, float y, float hx, float hy)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = world.CreateBody(&def);
    // A zero hx leaves the body without a fixture: it collides with nothing and serves as a fixed
    // anchor for a joint.
    if (hx > 0.0f)
    {
        b2PolygonShape box;
        box.SetAsBox(hx, hy);
        body->CreateFixture(&box, 1.0f);
    }
    return body;
}

void Print(const char* scene, int index, const b2Body* body)
{
    std::printf("%s %d %.6f %.6f %.6f\n", scene, index, body->GetPosition().x, body->GetPosition().y, body->GetAngle());
}

void Run(b2World& world)
{
    for (int i = 0; i < kSteps; ++i)
        world.Step(kStep, 8, 3);
}
} // namespace

int main()
{
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // Velocity is updated before position, so 60 steps drop the ball 10 / 3600 * (1 + ... +
        // 60) = 5.083 units, to about 94.917, where the exact parabola gives 95.
        def.position.Set(0.0f, 100.0f);
        b2Body* ball = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        ball->CreateFixture(&circle, 1.0f);
        // 300 steps of free fall reach the speed cap of 2 units a step; fewer keep to the integrator.
        for (int i = 0; i < 60; ++i)
            world.Step(kStep, 8, 3);
        Print("fall", 0, ball);
    }
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        Box(world, b2_staticBody, 0.0f, 0.0f, 5.0f, 0.5f);
        // The ground's top is at 0.5, so the box falls 2 units and rests with its centre near 1.0.
        b2Body* box = Box(world, b2_dynamicBody, 0.3f, 3.0f, 0.5f, 0.5f);
        Run(world);
        Print("drop", 0, box);
    }
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        Box(world, b2_staticBody, 0.0f, 0.0f, 5.0f, 0.5f);
        b2Body* boxes[10];
        // Centres one unit apart make the boxes touch from the start: the lowest spans 0.5 to 1.5,
        // the highest 9.5 to 10.5.
        for (int i = 0; i < 10; ++i)
            boxes[i] = Box(world, b2_dynamicBody, 0.0f, 1.0f + 1.0f * static_cast<float>(i), 0.5f, 0.5f);
        Run(world);
        for (int i = 0; i < 10; ++i)
            Print("stack", i, boxes[i]);
    }
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        b2Body* pivot = Box(world, b2_staticBody, 0.0f, 0.0f, 0.0f, 0.0f);
        b2Body* bob = Box(world, b2_dynamicBody, 2.0f, 0.0f, 0.25f, 0.25f);
        b2RevoluteJointDef def;
        // Initialize derives the local anchors from the bodies' current poses, so both must be
        // placed first.
        def.Initialize(pivot, bob, b2Vec2(0.0f, 0.0f));
        world.CreateJoint(&def);
        for (int i = 0; i < 120; ++i)
            world.Step(kStep, 8, 3);
        Print("pendulum", 0, bob);
    }
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        b2Body* ground = Box(world, b2_staticBody, 0.0f, 0.0f, 0.0f, 0.0f);
        b2Body* slider = Box(world, b2_dynamicBody, 0.0f, 0.0f, 0.25f, 0.25f);
        b2PrismaticJointDef def;
        // The axis has unit length (0.36 + 0.64 = 1). Gravity along it is -8, so the slider
        // reaches the lower limit, near (-0.6, -0.8), after about half a second.
        def.Initialize(ground, slider, b2Vec2(0.0f, 0.0f), b2Vec2(0.6f, 0.8f));
        def.enableLimit = true;
        def.lowerTranslation = -1.0f;
        def.upperTranslation = 1.0f;
        world.CreateJoint(&def);
        for (int i = 0; i < 120; ++i)
            world.Step(kStep, 8, 3);
        Print("slider", 0, slider);
    }
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        b2Body* wall = Box(world, b2_staticBody, 0.0f, 0.0f, 0.0f, 0.0f);
        b2Body* beam = Box(world, b2_dynamicBody, 1.0f, 0.0f, 0.5f, 0.1f);
        b2WeldJointDef def;
        // The anchor is the middle of the beam's left end, 1.0 - 0.5.
        def.Initialize(wall, beam, b2Vec2(0.5f, 0.0f));
        world.CreateJoint(&def);
        for (int i = 0; i < 120; ++i)
            world.Step(kStep, 8, 3);
        Print("weld", 0, beam);
    }
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        b2Body* left = Box(world, b2_dynamicBody, -2.0f, 0.0f, 0.25f, 0.25f);
        b2Body* right = Box(world, b2_dynamicBody, 2.0f, 0.0f, 0.25f, 0.25f);
        b2PulleyJointDef def;
        // The joint keeps left length + 1.5 * right length at 5 + 7.5 = 12.5. With equal masses
        // the left box sinks 1.5 units for each unit the right one rises.
        def.Initialize(left, right, b2Vec2(-2.0f, 5.0f), b2Vec2(2.0f, 5.0f), left->GetPosition(), right->GetPosition(), 1.5f);
        world.CreateJoint(&def);
        for (int i = 0; i < 120; ++i)
            world.Step(kStep, 8, 3);
        Print("pulley", 0, left);
        Print("pulley", 1, right);
    }
    return 0;
}
