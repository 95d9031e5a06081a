// Bodies, fixtures, contacts and the world's step, with a fake owner deciding the bodies' mass.
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2ContactKinds.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Engine/Shapes/b2ChainShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2EdgeShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace EngineWorldTestsSupport
{
// What the 2D rigid-body component answers for its body.
class FakeOwner : public b2BodyOwner
{
public:
    // These getters answer from plain fields, so a test can change what the body is told between
    // two mass resets.
    bool GetUseAutoMass() const override { return useAutoMass; }
    float GetMass() const override { return mass; }
    // The value goes into the same field GetMass reads. This lets a test see what the engine wrote
    // back.
    void SetAutoMass(float value) override { mass = value; }
    bool GetExplicitInertia(float* value) const override
    {
        *value = inertia;
        // The value is written even when the answer is false, so the return value alone says
        // whether it counts. The centre below works the same way.
        return hasInertia;
    }
    bool GetExplicitCenterOfMass(b2Vec2* value) const override
    {
        *value = center;
        return hasCenter;
    }
    void UpdateConstraints(bool) override { ++constraintUpdates; }

    bool useAutoMass = true;
    float mass = 1.0f;
    bool hasInertia = false;
    float inertia = 0.0f;
    bool hasCenter = false;
    b2Vec2 center = b2Vec2(0.0f, 0.0f);
    int constraintUpdates = 0;
};

// The listener counts callbacks. The pointers in begins aren't owned and dangle once the world
// drops a contact, so the tests look only at how many there are.
struct RecordingListener : b2ContactListener
{
    void BeginContact(b2Contact* contact) override { begins.push_back(contact); }
    void EndContact(b2Contact* contact) override { ++ends; (void)contact; }
    void PreSolve(b2Contact*, const b2Manifold*) override { ++preSolves; }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++postSolves; }
    std::vector<b2Contact*> begins;
    int ends = 0;
    int preSolves = 0;
    int postSolves = 0;
};

std::unique_ptr<b2World> MakeWorld(float gravityY = -9.81f)
{
    return std::unique_ptr<b2World>(new b2World(b2Vec2(0.0f, gravityY)));
}

b2Body* AddBody(b2World& world, b2BodyType type, float x, float y, b2BodyOwner* owner = nullptr)
{
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    def.owner = owner;
    return world.CreateBody(&def);
}

// The shape and the definition live on this stack frame. That works because CreateFixture clones
// the shape.
b2Fixture* AddBox(b2Body* body, float hx, float hy, float density = 1.0f, bool sensor = false)
{
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef def;
    def.shape = &box;
    def.density = density;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

b2Fixture* AddCircle(b2Body* body, float radius, float density = 1.0f, bool sensor = false)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef def;
    def.shape = &circle;
    def.density = density;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

// The defaults give 50 steps a second, with 8 velocity and 3 position iterations.
void StepTimes(b2World& world, int count, float dt = 0.02f, int velocityIterations = 8, int positionIterations = 3)
{
    for (int i = 0; i < count; ++i)
        world.Step(dt, velocityIterations, positionIterations);
}

// The system's settings cap a rotation per step at one turn.
struct RotationCapOfTheSettings
{
    // The old cap is saved before the new one is set. It is global to the engine, so the
    // destructor has to bring it back for the tests that follow.
    RotationCapOfTheSettings() : saved(b2_maxRotation) { b2SetMaxRotation(6.2831855f); }
    ~RotationCapOfTheSettings() { b2SetMaxRotation(saved); }
    float saved;
};
} // namespace EngineWorldTestsSupport
using namespace EngineWorldTestsSupport;

TEST(EngineBodyMass, TheOwnerDecidesTheMassAndTheShapesTheInertia)
{
    std::unique_ptr<b2World> world = MakeWorld();
    // Each row is one way to settle the mass. With density 2 the shapes win over the owner's 5:
    // mass 2, inertia 2 / 6. An owner's 2 over a shape mass of 1 scales the inertia by 2 / 1, from
    // 1 / 6 to 2 / 6. The tiny box has its mass raised to 0.0001 while its inertia stays at
    // 0.00001 / 6. A sensor adds no mass of its own, which leaves no shape inertia to scale.
    struct Case
    {
        const char* name;
        bool autoMass;
        float ownerMass;
        float density;
        bool sensor;
        float expectedMass;
        float expectedInertia;
    };
    // A 1 x 1 box of density d has mass d and centred inertia d / 6.
    const Case cases[] = {
        {"auto mass takes the shapes'", true, 5.0f, 2.0f, false, 2.0f, 2.0f / 6.0f},
        {"an owner's mass of 2 over shapes of 1 doubles the inertia", false, 2.0f, 1.0f, false, 2.0f, 2.0f / 6.0f},
        // Clamped, the automatic mass is also the shapes' mass: their inertia stays as it is.
        {"a tiny automatic mass is clamped and written back", true, 1.0f, 0.00001f, false, 0.0001f, 0.00001f / 6.0f},
        {"a sensor-only body takes the owner's mass and inertia 1", false, 3.0f, 1.0f, true, 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        owner.useAutoMass = c.autoMass;
        owner.mass = c.ownerMass;
        b2Body* body = AddBody(*world, b2_dynamicBody, 0, 0, &owner);
        AddBox(body, 0.5f, 0.5f, c.density, c.sensor);
        // The tolerances scale with the expected value, because the table runs from about 1.7e-6
        // up to 3. A fixed 1e-4 would accept almost anything for the tiny box.
        EXPECT_NEAR(c.expectedMass, body->GetMass(), c.expectedMass * 1e-5f);
        EXPECT_NEAR(c.expectedInertia, body->GetInertia(), c.expectedInertia * 1e-4f);
        if (c.autoMass)
        {
            EXPECT_NEAR(c.expectedMass, owner.mass, c.expectedMass * 1e-5f);
        }
        // The owner must be told at least once; the exact number of mass resets isn't part of the
        // contract.
        EXPECT_GE(owner.constraintUpdates, 1);
        // The owner lives for one pass of the loop, so the body that points to it goes first.
        world->DestroyBody(body);
    }

    // An edge-only body: the owner's mass, inertia 1; explicit inertia and centre win.
    FakeOwner owner;
    owner.useAutoMass = false;
    owner.mass = 4.0f;
    b2Body* body = AddBody(*world, b2_dynamicBody, 0, 0, &owner);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    body->CreateFixture(&edge, 1.0f);
    body->ResetMassData();
    EXPECT_FLOAT_EQ(4.0f, body->GetMass());
    EXPECT_FLOAT_EQ(1.0f, body->GetInertia());
    owner.hasInertia = true;
    owner.inertia = 7.0f;
    owner.hasCenter = true;
    owner.center.Set(0.25f, 0.0f);
    // The body keeps the mass data it worked out last, so the owner's new answers are fetched by
    // another reset.
    body->ResetMassData();
    EXPECT_FLOAT_EQ(0.25f, body->GetLocalCenter().x);
    // GetInertia reports about the body's origin, while the owner's 7 is about the centre of mass.
    // The shift adds 4 * 0.25^2 = 0.25, so 7.25.
    EXPECT_FLOAT_EQ(7.0f + 4.0f * 0.0625f, body->GetInertia());

    // Destroying a fixture without a reset leaves the mass as it was.
    b2Body* two = AddBody(*world, b2_dynamicBody, 5, 0, nullptr);
    b2Fixture* first = AddBox(two, 0.5f, 0.5f, 1.0f);
    AddBox(two, 0.5f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, two->GetMass());
    // The false skips the mass reset. The body goes on with the mass of both boxes until
    // ResetMassData is called.
    two->DestroyFixture(first, false);
    EXPECT_FLOAT_EQ(2.0f, two->GetMass());
    two->ResetMassData();
    EXPECT_FLOAT_EQ(1.0f, two->GetMass());

    // Fixed rotation: no inertia, and a new angular velocity is ignored.
    two->SetFixedRotation(true);
    EXPECT_EQ(0.0f, two->GetInertia());
    two->SetAngularVelocity(3.0f);
    EXPECT_EQ(0.0f, two->GetAngularVelocity());
}

TEST(EngineWorldStep, AFreeFallFollowsTheSemiImplicitIntegrator)
{
    std::unique_ptr<b2World> world = MakeWorld();
    b2Body* ball = AddBody(*world, b2_dynamicBody, 0, 0);
    AddCircle(ball, 0.5f);
    StepTimes(*world, 50);
    // Velocity is updated before position, so after n steps the drop is g * dt^2 * n(n + 1) / 2:
    // 9.81 * 0.0004 * 1275 = 5.0031. The exact parabola would give 4.905, so the check also pins
    // the order of the two updates.
    EXPECT_NEAR(-5.0031f, ball->GetPosition().y, 1e-4f);
    EXPECT_NEAR(-9.81f, ball->GetLinearVelocity().y, 1e-4f);
}

TEST(EngineWorldStep, TheStepCapsTranslationAndRotation)
{
    RotationCapOfTheSettings settings;
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    b2Body* body = AddBody(*world, b2_dynamicBody, 0, 0);
    AddBox(body, 0.5f, 0.5f);
    // One step of 0.02 would carry the body 200 units and turn it by 10 radians. The caps cut this
    // to 100 units and one full turn.
    body->SetLinearVelocity(b2Vec2(10000.0f, 0.0f));
    body->SetAngularVelocity(500.0f);
    world->Step(0.02f, 8, 3);
    EXPECT_NEAR(100.0f, body->GetPosition().x, 1e-3f);
    EXPECT_NEAR(6.2831855f, body->GetAngle(), 1e-4f);

    const float savedTranslation = b2_maxTranslation;
    b2SetMaxTranslation(200.0f);
    body->SetTransform(b2Vec2(0, 0), 0.0f);
    // The velocity is set again because the capped step scales it down. With the cap at 200, the
    // 10000 * 0.02 = 200 units now just fit.
    body->SetLinearVelocity(b2Vec2(10000.0f, 0.0f));
    world->Step(0.02f, 8, 3);
    // The translation cap has no guard object in this test, so it is restored by hand as soon as
    // the step is done.
    b2SetMaxTranslation(savedTranslation);
    EXPECT_NEAR(200.0f, body->GetPosition().x, 1e-3f);
}

TEST(EngineWorldStep, BulletsStopAtAThinWallThatPlainBodiesPassThrough)
{
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    b2Body* wall = AddBody(*world, b2_staticBody, 0, 0);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, -5), b2Vec2(0, 5));
    wall->CreateFixture(&edge, 0.0f);

    // At 300 units a second a step covers 6 units, so this body goes from x -3 to 3 and never
    // overlaps the wall at the end of a step. Only a sweep between the two positions can find the
    // hit. The two bodies fly at y 2 and y -2, both within the wall's height and clear of each
    // other.
    b2Body* plain = AddBody(*world, b2_dynamicBody, -3, 2);
    AddBox(plain, 0.1f, 0.1f);
    plain->SetLinearVelocity(b2Vec2(300.0f, 0.0f));
    b2Body* bullet = AddBody(*world, b2_dynamicBody, -3, -2);
    AddBox(bullet, 0.1f, 0.1f);
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(b2Vec2(300.0f, 0.0f));

    StepTimes(*world, 3);
    EXPECT_GT(plain->GetPosition().x, 1.0f) << "a plain body tunnels through the wall";
    EXPECT_LT(bullet->GetPosition().x, 0.0f) << "a bullet stops at it";
}

TEST(EngineWorldStep, APyramidSettlesAndSleepsWithoutSinking)
{
    std::unique_ptr<b2World> world = MakeWorld(-10.0f);
    b2Body* ground = AddBody(*world, b2_staticBody, 0, 0);
    b2EdgeShape floor;
    floor.Set(b2Vec2(-40, 0), b2Vec2(40, 0));
    ground->CreateFixture(&floor, 0.0f);

    const int rows = 20;
    std::vector<b2Body*> boxes;
    // Despite their names, both vectors are positions: x is the first box of the current row and y
    // walks along that row. Each row starts 0.5625 further right, half of the 1.125 spacing, so
    // its boxes sit over the gaps below. The rows start 0.25 apart and the lowest is 0.25 above
    // the floor, so the pyramid has to fall into place first.
    b2Vec2 x(-7.0f, 0.75f);
    const b2Vec2 deltaX(0.5625f, 1.25f);
    const b2Vec2 deltaY(1.125f, 0.0f);
    for (int i = 0; i < rows; ++i)
    {
        b2Vec2 y = x;
        for (int j = i; j < rows; ++j)
        {
            b2Body* box = AddBody(*world, b2_dynamicBody, y.x, y.y);
            AddBox(box, 0.5f, 0.5f, 5.0f);
            boxes.push_back(box);
            y += deltaY;
        }
        x += deltaX;
    }
    // Rows of 20, 19 and so on down to 1 add up to 210.
    ASSERT_EQ(210u, boxes.size());

    int step = 0;
    bool asleep = false;
    // The loop ends at the first step after which no box is awake, or after 900 steps, which is 15
    // simulated seconds.
    for (; step < 900 && !asleep; ++step)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        asleep = true;
        for (const b2Body* box : boxes)
            asleep = asleep && !box->IsAwake();
    }
    EXPECT_TRUE(asleep) << "still awake after " << step << " steps";

    // Separations below zero are overlaps. Starting from 0 keeps the deepest one and gives 0 if
    // there is none.
    float minSeparation = 0.0f;
    for (b2Contact* c = world->GetContactList(); c != nullptr; c = c->GetNext())
    {
        // A contact exists as soon as the enlarged boxes of two fixtures overlap. Until the shapes
        // touch it has no manifold points to read.
        if (!c->IsTouching())
            continue;
        b2WorldManifold manifold;
        c->GetWorldManifold(&manifold);
        for (int i = 0; i < c->GetManifold()->pointCount; ++i)
            minSeparation = b2Min(minSeparation, manifold.separations[i]);
    }
    EXPECT_GE(minSeparation, -0.015f);
    // The bottom row rests on the floor.
    for (const b2Body* box : boxes)
        EXPECT_GT(box->GetPosition().y, 0.45f);
}

TEST(EngineWorldContacts, PairsFollowTheBodyTypesTheRegistryAndTheFilter)
{
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    RecordingListener listener;
    world->SetContactListener(&listener);

    // Two static bodies never meet; two kinematic ones do; a circle on A against a polygon on B is a
    // polygon-and-circle contact with the polygon first.
    b2Body* staticA = AddBody(*world, b2_staticBody, 0, 0);
    b2Body* staticB = AddBody(*world, b2_staticBody, 0.5f, 0);
    AddBox(staticA, 0.5f, 0.5f, 0.0f);
    AddBox(staticB, 0.5f, 0.5f, 0.0f);
    FakeOwner ownerA, ownerB;
    b2Body* kinematicA = AddBody(*world, b2_kinematicBody, 10, 0, &ownerA);
    b2Body* kinematicB = AddBody(*world, b2_kinematicBody, 10.5f, 0, &ownerB);
    b2Fixture* circle = AddCircle(kinematicA, 0.5f);
    b2Fixture* box = AddBox(kinematicB, 0.5f, 0.5f);

    world->Step(0.02f, 8, 3);
    // Both pairs overlap by the same amount, so the single contact shows that the kinematic pair
    // got through and the static one was refused.
    EXPECT_EQ(1, world->GetContactCount());
    b2Contact* contact = world->GetContactList();
    ASSERT_NE(nullptr, contact);
    EXPECT_NE(nullptr, dynamic_cast<b2PolygonAndCircleContact*>(contact));
    // The circle's fixture was made first and still comes second. Code that handles a contact
    // can't infer its A and B from the order of creation.
    EXPECT_EQ(box, contact->GetFixtureA());
    EXPECT_EQ(circle, contact->GetFixtureB());
    EXPECT_EQ(1u, listener.begins.size());

    // Friction and restitution mix when the contact is made.
    EXPECT_FLOAT_EQ(0.2f, contact->GetFriction());

    // Two edges never form a contact.
    b2Body* edgeBodyA = AddBody(*world, b2_kinematicBody, 20, 0, &ownerA);
    b2Body* edgeBodyB = AddBody(*world, b2_kinematicBody, 20, 0, &ownerB);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-1, 0), b2Vec2(1, 0));
    edgeBodyA->CreateFixture(&edge, 0.0f);
    edgeBodyB->CreateFixture(&edge, 0.0f);
    world->Step(0.02f, 8, 3);
    EXPECT_EQ(1, world->GetContactCount());

    // Moving apart ends the contact.
    kinematicB->SetTransform(b2Vec2(30, 0), 0.0f);
    world->Step(0.02f, 8, 3);
    world->Step(0.02f, 8, 3);
    // Two steps have run since the move, but the end is reported once.
    EXPECT_EQ(1, listener.ends);
    EXPECT_EQ(0, world->GetContactCount());
}

TEST(EngineWorldContacts, FrictionMixesAsTheSquareRootAndRestitutionAsTheLarger)
{
    // The product is 0.36, and its root 0.6. A frictionless fixture would therefore make the whole
    // contact frictionless.
    EXPECT_FLOAT_EQ(0.6f, b2MixFriction(0.4f, 0.9f));
    EXPECT_FLOAT_EQ(0.5f, b2MixRestitution(0.1f, 0.5f));
}

TEST(EngineWorldContacts, ContactsWaitForTheNextSearchAndAFlushDropsThem)
{
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    b2Body* a = AddBody(*world, b2_dynamicBody, 0, 0);
    b2Body* b = AddBody(*world, b2_dynamicBody, 5, 0);
    AddBox(a, 0.5f, 0.5f);
    AddBox(b, 0.5f, 0.5f);
    world->Step(0.02f, 8, 3);
    EXPECT_EQ(0, world->GetContactCount());

    // A move between steps: no contact until the next search, which a flush empties.
    b->SetTransform(b2Vec2(0.5f, 0), 0.0f);
    // SetTransform updates where the fixture is in the broad phase, but pairs are made by a
    // search, so the overlap is still unseen here.
    EXPECT_EQ(0, world->GetContactCount());
    // The flush throws away the list of moved fixtures that the next search would go through.
    // Neither body moves afterwards, so the overlapping pair isn't found again by the step.
    world->GetContactManager().FlushPendingContacts();
    world->Step(0.02f, 8, 3);
    EXPECT_EQ(0, world->GetContactCount()) << "the flushed pair stays dropped";

    // A move past the fat margin brings the pair back.
    b->SetTransform(b2Vec2(0.7f, 0), 0.0f);
    // The search can be called on its own, without a step. The further move by 0.2 put the fixture
    // back on the list of moved ones.
    world->GetContactManager().FindNewContacts();
    EXPECT_EQ(1, world->GetContactCount());

    // A fixture made between steps gets its contact at the start of the next step.
    b2Body* c = AddBody(*world, b2_dynamicBody, 20, 0);
    b2Body* d = AddBody(*world, b2_dynamicBody, 20.5f, 0);
    AddBox(c, 0.5f, 0.5f);
    RecordingListener listener;
    world->SetContactListener(&listener);
    AddBox(d, 0.5f, 0.5f);
    world->Step(0.02f, 8, 3);
    // The pair from the first half is still there, and the new one joins it.
    EXPECT_EQ(2, world->GetContactCount());
    EXPECT_FALSE(listener.begins.empty());
    // The listener is declared after the world and so is destroyed before it. Detaching it keeps
    // the world from holding a pointer to a dead object.
    world->SetContactListener(nullptr);
}

TEST(EngineWorldContacts, SensorsWakeSleepersOnlyFromStaticBodiesAndRefreshAtTheStepsEnd)
{
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    RecordingListener listener;
    world->SetContactListener(&listener);

    b2Body* sleeper = AddBody(*world, b2_dynamicBody, 0, 0);
    AddBox(sleeper, 0.5f, 0.5f);
    // The body is put to sleep by hand. With no gravity, only a contact could wake it during the
    // step.
    sleeper->SetAwake(false);

    // A sensor on a moving body starts to overlap it: the sleeper sleeps on.
    b2Body* mover = AddBody(*world, b2_dynamicBody, 0.6f, 0);
    // The circle reaches left to x 0.1 and the sleeper's box right to 0.5, a clear overlap of 0.4.
    AddCircle(mover, 0.5f, 1.0f, true);
    world->Step(0.02f, 8, 3);
    EXPECT_FALSE(sleeper->IsAwake());
    EXPECT_EQ(1u, listener.begins.size()) << "the sensor's refresh at the step's end reports the overlap";
    EXPECT_EQ(0, listener.preSolves) << "sensors are not solved";

    // A sensor on a static body wakes it.
    b2Body* other = AddBody(*world, b2_dynamicBody, 10, 0);
    AddBox(other, 0.5f, 0.5f);
    other->SetAwake(false);
    b2Body* ground = AddBody(*world, b2_staticBody, 10.5f, 0);
    // The same geometry as before, with the sensor's body type changed: the circle reaches left to
    // x 10 and the box right to 10.5.
    AddCircle(ground, 0.5f, 0.0f, true);
    world->Step(0.02f, 8, 3);
    EXPECT_TRUE(other->IsAwake());
    world->SetContactListener(nullptr);
}

TEST(EngineWorldStep, AZeroStepCollidesSolvesNothingAndClearsForces)
{
    std::unique_ptr<b2World> world = MakeWorld();
    RecordingListener listener;
    world->SetContactListener(&listener);
    b2Body* a = AddBody(*world, b2_dynamicBody, 0, 0);
    b2Body* b = AddBody(*world, b2_dynamicBody, 0.9f, 0);
    AddBox(a, 0.5f, 0.5f);
    AddBox(b, 0.5f, 0.5f);
    // The force would pull the body along x in a normal step. Here it must be gone after the step
    // without having moved anything.
    a->ApplyForceToCenter(b2Vec2(10, 0), true);

    world->Step(0.0f, 8, 3);
    // The boxes overlap by 0.1 from the start, so collision alone is enough to begin the contact;
    // no time has to pass.
    EXPECT_EQ(1u, listener.begins.size()) << "the update pass runs";
    EXPECT_EQ(0, listener.postSolves) << "nothing is solved";
    EXPECT_EQ(0.0f, a->GetPosition().y);
    EXPECT_EQ(0.0f, a->GetForce().x);
    world->SetContactListener(nullptr);
}

TEST(EngineWorldQueries, BoxQueriesAndRayCastsReportFixturesAndSteerByTheirAnswers)
{
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    b2Body* ground = AddBody(*world, b2_staticBody, 0, 0);
    std::vector<b2Fixture*> fixtures;
    for (int i = 0; i < 5; ++i)
    {
        b2PolygonShape box;
        // The boxes are centred at x 0, 2, 4, 6 and 8 with a half width of 0.4. They share one
        // body, so the queries have to tell fixtures apart and not bodies.
        box.SetAsBox(0.4f, 0.4f, b2Vec2(2.0f * i, 0.0f), 0.0f);
        fixtures.push_back(ground->CreateFixture(&box, 0.0f));
    }
    const b2Vec2 chainPoints[3] = {{0, 5}, {4, 5}, {8, 5}};
    b2ChainShape chain;
    chain.CreateChain(chainPoints, 3);
    ground->CreateFixture(&chain, 0.0f);

    struct Collect : b2QueryCallback
    {
        bool ReportFixture(b2Fixture* fixture) override
        {
            found.push_back(fixture);
            // True asks for more results; false would end the query.
            return true;
        }
        std::vector<b2Fixture*> found;
    } collect;
    b2AABB box;
    // The range from 1.5 to 4.5 covers the boxes at 2 and 4. The nearest others end at 0.4 and
    // begin at 5.6, far enough away that the margin of the broad phase doesn't bring them in. The
    // chain at y 5 is out of reach.
    box.lowerBound.Set(1.5f, -1.0f);
    box.upperBound.Set(4.5f, 1.0f);
    world->QueryAABB(&collect, box);
    EXPECT_EQ(2u, collect.found.size());

    struct CollectProxies : b2QueryProxyCallback
    {
        bool ReportFixtureProxy(b2FixtureProxy* proxy) override
        {
            children.push_back(proxy->childIndex);
            return true;
        }
        std::vector<int32_t> children;
    } proxies;
    box.lowerBound.Set(-1.0f, 4.0f);
    box.upperBound.Set(9.0f, 6.0f);
    // Three chain points make two edges, and the region covers both. A fixture query can't show
    // which child was found, so this one reports proxies with their child index.
    world->QueryProxyAABB(&proxies, box);
    EXPECT_EQ(2u, proxies.children.size()) << "each chain child is its own proxy";

    struct Ray : b2RayCastCallback
    {
        // The return value steers the rest of the cast: -1 ignores this hit and leaves the ray as
        // it is, the hit's own fraction shortens the ray to this point, and 0 ends the cast.
        float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2&, float fraction) override
        {
            hits.push_back(fixture);
            xs.push_back(point.x);
            if (mode == 0)
                return -1.0f;
            if (mode == 1)
                return fraction;
            return 0.0f;
        }
        int mode = 0;
        std::vector<b2Fixture*> hits;
        std::vector<float> xs;
    };
    for (int mode = 0; mode < 3; ++mode)
    {
        Ray ray;
        ray.mode = mode;
        // The ray runs along y 0 through all five boxes. They are reported in the order of the
        // tree search and not by distance, so when clipping, the number of hits isn't fixed and
        // only the last one is meaningful.
        world->RayCast(&ray, b2Vec2(-5, 0), b2Vec2(20, 0));
        if (mode == 0)
        {
            EXPECT_EQ(5u, ray.hits.size()) << "-1 sees every fixture along the ray";
        }
        else if (mode == 2)
        {
            EXPECT_EQ(1u, ray.hits.size()) << "0 stops at once";
        }
        if (mode == 1)
        {
            // Clipping keeps only closer hits: the last reported hit is the nearest box.
            ASSERT_FALSE(ray.hits.empty());
            EXPECT_EQ(fixtures[0], ray.hits.back());
            // The left face of the first box, at 0 - 0.4.
            EXPECT_NEAR(-0.4f, ray.xs.back(), 1e-4f);
        }
    }
}

TEST(EngineWorld, LockedCallsAreRefusedAndDestroyingBodiesEndsTheirContacts)
{
    std::unique_ptr<b2World> world = MakeWorld(0.0f);
    // BeginContact runs inside the step, while the world is locked. The probe tries to add a body
    // and a fixture at that moment; either would change lists the step is still walking.
    struct LockedProbe : b2ContactListener
    {
        void BeginContact(b2Contact* contact) override
        {
            b2BodyDef def;
            createdBody = world->CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(1, 1);
            createdFixture = contact->GetFixtureA()->GetBody()->CreateFixture(&box, 1.0f);
        }
        b2World* world = nullptr;
        // Both results start as non-null markers that are never dereferenced. Finding null later
        // proves that the callback ran and was refused; starting at null would also pass if it had
        // never been called.
        b2Body* createdBody = reinterpret_cast<b2Body*>(1);
        b2Fixture* createdFixture = reinterpret_cast<b2Fixture*>(1);
    } probe;
    probe.world = world.get();
    world->SetContactListener(&probe);
    b2Body* a = AddBody(*world, b2_dynamicBody, 0, 0);
    b2Body* b = AddBody(*world, b2_dynamicBody, 0.5f, 0);
    AddBox(a, 0.5f, 0.5f);
    AddBox(b, 0.5f, 0.5f);
    world->Step(0.02f, 8, 3);
    EXPECT_EQ(nullptr, probe.createdBody);
    EXPECT_EQ(nullptr, probe.createdFixture);
    // The refused body wasn't counted either: only a and b exist.
    EXPECT_EQ(2, world->GetBodyCount());

    RecordingListener listener;
    // The contact has already begun, so this listener only gets to see its end.
    world->SetContactListener(&listener);
    EXPECT_EQ(1, world->GetContactCount());
    world->DestroyBody(b);
    EXPECT_EQ(1, listener.ends);
    EXPECT_EQ(0, world->GetContactCount());
    // A contact is linked into the lists of both bodies. Destroying b has to unlink it from the
    // surviving one too, or a would keep a pointer to freed memory.
    EXPECT_EQ(nullptr, a->GetContactList());
    world->SetContactListener(nullptr);
}
