// The 2D effectors: which pairs the collider mask lets touch, how the contacts reach the effectors,
// and the forces, floating, one-way passing and conveying each effector gives the bodies touching it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "Physics2D/Physics2DWorldFixture.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/SafeReadObject.h"

namespace
{
// Expected velocity changes are force / mass * kStep, so those checks hold while one step of the
// test world advances time by this amount.
const float kStep = 0.02f;
const float kPiValue = 3.14159265f;
} // namespace

// Each test builds its zones and bodies through these helpers, advances the world with Steps and
// then reads velocities, positions or the effector's contact list. Cases of one test share a
// world, so they are set apart along x to keep a body out of its neighbour's zone.
class Physics2DEffectorFixture : public Physics2DWorldFixture
{
protected:
    // A static box used by an effector of type T on the same game object.
    template<class T>
    T* Zone(const char* name, const Vector3f& position, const Vector2f& size, bool trigger = true, float angle = 0.0f)
    {
        // No rigid body is added here, so the zone stays where it is placed and whatever moves in
        // a test is the body touching it.
        GameObject& go = Make(name, position);
        // The angle is in degrees about z, and a quaternion takes half of it: 90 degrees gives z =
        // sin 45 = 0.7071 and w = cos 45 = 0.7071.
        if (angle != 0.0f)
            go.QueryComponent<Transform>()->SetRotation(
                Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f * kDeg2Rad2D), std::cos(angle * 0.5f * kDeg2Rad2D)));
        BoxCollider2D* box = Add<BoxCollider2D>(go);
        box->SetSize(size);
        // A trigger lets a body rest inside the zone, which the area, point and buoyancy tests
        // need. The platform and surface tests pass false because they depend on solid contact.
        box->SetIsTrigger(trigger);
        // Contacts are routed to the effector on account of this flag; a collider that loses it
        // gives the effector no new contacts.
        box->SetUsedByEffector(true);
        return Add<T>(go);
    }

    // A dynamic body without colliders.
    Rigidbody2D* Plain(const char* name, const Vector3f& position) { return Add<Rigidbody2D>(Make(name, position)); }

    // A body without gravity, so only the effector moves it.
    Rigidbody2D* Floating(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(0.4f, 0.4f))
    {
        Rigidbody2D* body = Body(name, position, size);
        // With gravity off, a velocity change between two steps can be turned straight back into
        // the effector's force.
        body->SetGravityScale(0.0f);
        body->SetAngularDrag(0.0f);
        return body;
    }
};

TEST_F(Physics2DEffectorFixture, TheColliderMaskDecidesWhichBodiesTouchTheEffector)
{
    // Without the mask the layer matrix decides, and a kinematic body touches the trigger but is
    // not pushed; with it, only dynamic bodies on the mask's layers touch at all.
    const struct
    {
        // Each row gives the body's layer and kind and the mask switch, then whether a contact is
        // recorded and whether the body is pushed. The last row is the one where the two results
        // differ: a contact without a push.
        int layer;
        bool kinematic;
        bool useMask;
        bool touches;
        bool pushed;
    } cases[] = {{0, false, true, true, true},  {3, false, true, false, false}, {3, false, false, true, true},
                 {0, true, true, false, false}, {0, true, false, true, false}};
    int index = 0;
    for (const auto& c : cases)
    {
        // The index moves each case 10 along x, while the zones are 2 wide, so the objects left
        // from earlier rows cannot touch the current ones.
        const float x = 10.0f * (float)index++;
        AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(x, 0, 0), Vector2f(2, 2));
        // All bits but bit 3 are set, so layer 0 passes the mask and layer 3 does not. The mask
        // has an effect once the switch on the next line is on.
        area->SetColliderMask(~(1 << 3));
        area->SetUseColliderMask(c.useMask);
        Rigidbody2D* body = Floating("Body", Vector3f(x, 0, 0));
        body->GetGameObjectPtr()->SetLayer(c.layer);
        body->SetIsKinematic(c.kinematic);
        // The first step makes the contact and the force is added after it; the second step turns
        // that force into velocity.
        Steps(2);
        EXPECT_EQ(c.touches, !area->GetContacts().empty()) << c.layer << " " << c.kinematic << " " << c.useMask;
        const float vx = body->GetVelocity().x;
        // A force of 10 on a mass of 1 gives 10 * 0.02 = 0.2 in one step, so 0.1 lies between a
        // pushed body and one at rest.
        EXPECT_EQ(c.pushed, vx > 0.1f) << c.layer << " " << c.kinematic << " " << c.useMask;
    }
}

TEST_F(Physics2DEffectorFixture, ADisabledEffectorRecordsItsContactsButPushesNothing)
{
    AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(0, 0, 0), Vector2f(2, 2));
    // Disabling stops the force but not the bookkeeping, so the effector can push as soon as it is
    // enabled, without the body having to leave and enter again.
    area->SetEnabled(false);
    Rigidbody2D* body = Floating("Body", Vector3f(0, 0, 0));
    Steps(3);
    EXPECT_FALSE(area->GetContacts().empty());
    // An exact zero is right here: gravity is off, so nothing else acts on the body along x.
    EXPECT_EQ(0.0f, body->GetVelocity().x);
    area->SetEnabled(true);
    // The force of an update goes in after the step and moves the body in the next one.
    Steps(2);
    EXPECT_GT(body->GetVelocity().x, 0.0f);
    // Leaving the area ends the contact.
    body->SetPosition(Vector2f(20.0f, 0.0f));
    // Moving the body does not itself end the contact; the steps that follow find the overlap gone
    // and take the record out of the list.
    Steps(2);
    EXPECT_TRUE(area->GetContacts().empty());
}

TEST_F(Physics2DEffectorFixture, AnAreaPushesAlongItsAngleLocallyOrGlobally)
{
    const struct
    {
        // The last two values are the expected unit direction. With the default force angle of 0,
        // a zone turned by 90 degrees pushes along 0 + 90, which is (0, 1), while the global
        // setting leaves out the zone's turn and gives (1, 0).
        float rotation;
        bool global;
        float x, y;
    } cases[] = {{90.0f, false, 0.0f, 1.0f}, {90.0f, true, 1.0f, 0.0f}, {0.0f, false, 1.0f, 0.0f},
                 {180.0f, false, -1.0f, 0.0f}};
    int index = 0;
    for (const auto& c : cases)
    {
        const float x = 10.0f * (float)index++;
        AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(x, 0, 0), Vector2f(2, 2), true, c.rotation);
        area->SetUseGlobalAngle(c.global);
        Rigidbody2D* body = Floating("Body", Vector3f(x, 0, 0));
        Steps(3);
        const Vector2f v = body->GetVelocity();
        // Dividing by the length leaves the direction alone, so neither the body's mass nor the
        // size of the force enters the comparison.
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        // This has to stop the test, since a body at rest would make the divisions below 0 / 0.
        ASSERT_GT(length, 0.0f) << c.rotation;
        EXPECT_NEAR(c.x, v.x / length, 1e-3f) << c.rotation << " " << c.global;
        EXPECT_NEAR(c.y, v.y / length, 1e-3f) << c.rotation << " " << c.global;
    }
}

TEST_F(Physics2DEffectorFixture, ABodyOfTwoFixturesGetsOneForceAtTheCentreOfTheirBoxes)
{
    // Target 0 applies the force without turning the body, target 1 applies it at the colliders;
    // the rest of the setup is the same for both.
    for (int target : {0, 1})
    {
        const float x = 10.0f * (float)target;
        AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(x, 0, 0), Vector2f(4, 4));
        // An upward force on a body whose colliders lie side by side along x has a sideways lever
        // arm, so its point of application shows up as spin.
        area->SetForceAngle(90.0f);
        area->SetForceTarget(target);
        GameObject& go = Make("Pair", Vector3f(x, 0, 0));
        Rigidbody2D* body = Add<Rigidbody2D>(go);
        body->SetGravityScale(0.0f);
        body->SetAngularDrag(0.0f);
        Add<BoxCollider2D>(go)->SetSize(Vector2f(1.0f, 1.0f));
        BoxCollider2D* small = static_cast<BoxCollider2D*>(
            AddComponent(go, BoxCollider2D::GetClassIDStatic(), nullptr, nullptr));
        small->SetSize(Vector2f(0.2f, 0.2f));
        // The offset makes the body lopsided. With equal densities the areas 1 and 0.04 put the
        // centre of mass at 0.04 / 1.04, about 0.04, well to the left of the centre of the two
        // boxes.
        small->SetOffset(Vector2f(1.0f, 0.0f));
        // Read once both colliders are on the body, so the value belongs to the finished body.
        const float mass = body->GetBody()->GetMass();
        // This step makes the contacts and leaves one force waiting; the velocity is then read
        // before and after the step that uses it. The difference therefore holds a single update's
        // force.
        Steps(1);
        const float before = body->GetVelocity().y;
        Steps(1);
        // One force of 10 for the body, not one per fixture.
        EXPECT_NEAR(10.0f / mass * kStep, body->GetVelocity().y - before, 1e-3f) << target;
        // A push through the centre of mass gives no spin. A push up at a point to its right turns
        // the body counterclockwise, which is the positive direction.
        if (target == 0)
            EXPECT_NEAR(0.0f, body->GetAngularVelocity(), 1e-3f);
        else
            EXPECT_GT(body->GetAngularVelocity(), 1.0f);
    }
}

TEST_F(Physics2DEffectorFixture, PointForcesFallOffWithDistanceButNeverBelowOne)
{
    const struct
    {
        // Mode 0 is constant, 1 divides by the distance and 2 by its square: at distance 2 a
        // magnitude of 10 gives 10, 5 and 2.5. At 0.5 the square would give 40, but distances
        // below 1 count as 1, so 10 remains.
        int mode;
        float distance;
        float expected; // force magnitude on the body
    } cases[] = {{2, 0.5f, 10.0f}, {2, 2.0f, 2.5f}, {1, 2.0f, 5.0f}, {0, 2.0f, 10.0f},
                 // Out-of-range modes from scripts are mended as stored data is: inverse squared.
                 {9, 2.0f, 2.5f}, {-1, 2.0f, 2.5f}};
    int index = 0;
    for (const auto& c : cases)
    {
        // These zones are 6 wide, so the cases need a wider spacing than the 2-wide areas
        // elsewhere.
        const float x = 20.0f * (float)index++;
        PointEffector2D* point = Zone<PointEffector2D>("Point", Vector3f(x, 0, 0), Vector2f(6, 6));
        point->SetForceMode(c.mode);
        point->SetForceMagnitude(10.0f);
        // The body stands to the right of the point, so a positive magnitude pushes it away along
        // +x and the velocity gain is positive.
        Rigidbody2D* body = Floating("Body", Vector3f(x + c.distance, 0, 0));
        const float mass = body->GetBody()->GetMass();
        Steps(1);
        const float before = body->GetVelocity().x;
        Steps(1);
        // For a mass of 1 the expected gains are 0.2, 0.1 and 0.05, far enough apart for this
        // tolerance to tell the modes from each other.
        EXPECT_NEAR(c.expected / mass * kStep, body->GetVelocity().x - before, 2e-3f) << c.mode << " " << c.distance;
    }
}

TEST_F(Physics2DEffectorFixture, AVariedForceIsDrawnOncePerStepForAllBodies)
{
    AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(0, 0, 0), Vector2f(6, 2));
    // The variation is added on top of the default magnitude of 10, so each draw must land between
    // 10 and 15.
    area->SetForceVariation(5.0f);
    Rigidbody2D* a = Floating("A", Vector3f(-1.5f, 0, 0));
    Rigidbody2D* b = Floating("B", Vector3f(1.5f, 0, 0));
    // One mass serves both bodies, as they are built with the same size and settings.
    const float mass = a->GetBody()->GetMass();
    Steps(1);
    for (int step = 0; step < 4; ++step)
    {
        const float va = a->GetVelocity().x, vb = b->GetVelocity().x;
        Steps(1);
        // The force is worked back from the velocity gain: a gain of 0.25 on a mass of 1 means
        // 0.25 / 0.02 = 12.5.
        const float forceA = (a->GetVelocity().x - va) * mass / kStep;
        const float forceB = (b->GetVelocity().x - vb) * mass / kStep;
        // Equal forces within a step show that the draw is shared. The value itself may change
        // from step to step, so it is checked against its range and not against a number.
        EXPECT_NEAR(forceA, forceB, 1e-3f) << step;
        EXPECT_GE(forceA, 10.0f - 1e-3f) << step;
        EXPECT_LE(forceA, 15.0f + 1e-3f) << step;
    }
}

TEST_F(Physics2DEffectorFixture, BodiesEnteringAndLeavingBetweenStepsEachGetOneForceAStep)
{
    Zone<AreaEffector2D>("Area", Vector3f(0, 0, 0), Vector2f(12, 2));
    std::vector<Rigidbody2D*> bodies;
    // The five bodies stand at x = -4, -2, 0, 2 and 4, all within the zone's -6 to 6 and with gaps
    // between them.
    for (int i = 0; i < 5; ++i)
        bodies.push_back(Floating("Body", Vector3f(-4.0f + 2.0f * (float)i, 0, 0)));
    const float mass = bodies[0]->GetBody()->GetMass();
    // Which bodies are moved out (far right) or back in before each step.
    const struct
    {
        // An index of -1 means no move. Body 1 leaves, then 3, then each returns, one round
        // changes nothing, and in the last round 4 leaves while 0, which never left, is put back
        // at its starting place.
        int out, in;
    } moves[] = {{1, -1}, {3, -1}, {-1, 1}, {0, 3}, {-1, -1}, {4, 0}};
    // The test keeps its own record of who is in the zone and derives each body's expected gain
    // from it.
    std::vector<bool> inside(bodies.size(), true);
    Steps(2);
    for (const auto& m : moves)
    {
        if (m.out >= 0)
        {
            // Bodies moved out get places 2 apart from x = 40 on, so they meet neither the zone
            // nor each other.
            bodies[(size_t)m.out]->SetPosition(Vector2f(40.0f + 2.0f * (float)m.out, 0.0f));
            inside[(size_t)m.out] = false;
        }
        if (m.in >= 0)
        {
            bodies[(size_t)m.in]->SetPosition(Vector2f(-4.0f + 2.0f * (float)m.in, 0.0f));
            inside[(size_t)m.in] = true;
        }
        // The step the contacts change in, then one that shows the force of the update after it.
        Steps(1);
        std::vector<float> before;
        for (Rigidbody2D* body : bodies)
            before.push_back(body->GetVelocity().x);
        Steps(1);
        // All bodies are checked after every move: a doubled force would show on one inside, a
        // leftover force on one outside. Differences are compared because the bodies keep the
        // speed they gained in earlier rounds.
        for (size_t i = 0; i < bodies.size(); ++i)
            EXPECT_NEAR(inside[i] ? 10.0f / mass * kStep : 0.0f, bodies[i]->GetVelocity().x - before[i], 1e-3f)
                << "body " << i << " after moving " << m.out << " out and " << m.in << " in";
    }
}

TEST_F(Physics2DEffectorFixture, ContactsAreGroupedByTargetBodyThenFixture)
{
    AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(0, 0, 0), Vector2f(2, 2));
    // This body is there to produce one real contact, from which the made-up ones below are
    // copied.
    Floating("Body", Vector3f(0, 0, 0));
    Steps(2);
    ASSERT_FALSE(area->GetContacts().empty());
    // Copying a real entry fills the fields this test does not set; the body, fixture and contact
    // pointers are then overwritten.
    const Effector2D::EffectorContact model = area->GetContacts()[0];
    // Stand-in addresses (never followed): bodies spaced so that from one to all bytes of the address differ,
    // and, where addresses are wide enough, farther apart than 32 bits can count in units of their alignment.
    const unsigned long long farApart = sizeof(uintptr_t) == 8 ? 0x2000000010ull : 0x00FEDCB8ull;
    const struct
    {
        size_t count;
        size_t bodies;
        // Distance in bytes between neighbouring body addresses. The widest, 0x2000000010, is
        // 0x200000001 units of 16, which does not fit in 32 bits, so a sort key cut to that width
        // would mix up bodies.
        uintptr_t spacing;
        bool presorted;
    } cases[] = {{0, 1, 16, false},   {1, 1, 16, false},          {9, 3, 16, false},         {40, 40, 16, true},
                 {300, 7, 48, false}, {300, 120, 0x10310, false}, {500, 250, 0x00FEDCB8u, false},
                 {500, 500, 0x00FEDCB8u, true},      {500, 300, (uintptr_t)farApart, false}};
    for (const auto& c : cases)
    {
        std::vector<Effector2D::EffectorContact> contacts;
        for (size_t i = 0; i < c.count; ++i)
        {
            Effector2D::EffectorContact entry = model;
            // Bodies in a scrambled order, each with a few fixtures (some shared by two contacts).
            const size_t body = c.presorted ? i * c.bodies / c.count : (i * 7919u) % c.bodies;
            // With 9 contacts on 3 bodies the scrambled indices run 0, 2, 1, 0, 2, 1 and so on,
            // giving the addresses 0x1000, 0x1020 and 0x1010 in turn.
            entry.targetBody = reinterpret_cast<b2Body*>((uintptr_t)0x1000 + body * c.spacing);
            // Scrambled lists cycle through five fixtures. With 300 contacts on 7 bodies the same
            // body and fixture come round again after 35 contacts, which gives the equal keys that
            // the order check needs.
            entry.targetFixture = reinterpret_cast<b2Fixture*>((uintptr_t)0x2000 + ((c.presorted ? 0 : i * 31u) % 5) * 16u);
            // A distinct, non-null value for each entry that grows with its place in the input, so
            // it shows afterwards whether equal keys were swapped.
            entry.contact = reinterpret_cast<b2Contact*>((uintptr_t)(i + 1) * 8u);
            contacts.push_back(entry);
        }
        std::vector<Effector2D::EffectorContact> expected = contacts;
        // The standard stable sort serves as the reference. It compares through std::less, which
        // orders unrelated pointers consistently where the plain operator gives no such promise.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Effector2D::EffectorContact& a, const Effector2D::EffectorContact& b) {
                             if (a.targetBody != b.targetBody)
                                 return std::less<const b2Body*>()(a.targetBody, b.targetBody);
                             return std::less<const b2Fixture*>()(a.targetFixture, b.targetFixture);
                         });
        Effector2D::ContactGrouping grouping;
        // Reorders the list in place and fills the runs, so from here on run indices refer to the
        // sorted contacts.
        Effector2D::GroupContactsByTarget(contacts, grouping);
        ASSERT_EQ(expected.size(), contacts.size()) << c.count;
        for (size_t i = 0; i < contacts.size(); ++i)
        {
            ASSERT_EQ(expected[i].targetBody, contacts[i].targetBody) << c.count << " at " << i;
            ASSERT_EQ(expected[i].targetFixture, contacts[i].targetFixture) << c.count << " at " << i;
            // Equal keys keep the order they came in.
            ASSERT_EQ(expected[i].contact, contacts[i].contact) << c.count << " at " << i;
        }
        // The runs cover the list in order, one per body.
        uint32_t next = 0;
        // Each run must begin where the last one ended and hold at least one contact. An empty
        // list passes with no runs, as next stays 0.
        for (const Effector2D::ContactRun& run : grouping.runs)
        {
            ASSERT_EQ(next, run.begin) << c.count;
            ASSERT_LT(run.begin, run.end) << c.count;
            for (uint32_t i = run.begin; i < run.end; ++i)
                EXPECT_EQ(run.body, contacts[i].targetBody) << c.count << " at " << i;
            // The entry after a run must belong to another body; otherwise one body would be split
            // over two runs.
            if (run.end < contacts.size())
            {
                EXPECT_NE(run.body, contacts[run.end].targetBody) << c.count << " at " << run.end;
            }
            next = run.end;
        }
        // Catches contacts left over behind the last run, which the loop itself would not notice.
        EXPECT_EQ(contacts.size(), (size_t)next) << c.count;
    }
}

TEST_F(Physics2DEffectorFixture, SubmergedAreasOfCirclesAndBoxes)
{
    Rigidbody2D* circleBody = Plain("Circle", Vector3f(0, 0, 0));
    CircleCollider2D* circle = Add<CircleCollider2D>(*circleBody->GetGameObjectPtr());
    circle->SetRadius(1.0f);
    const b2Fixture* fixture = circle->GetFixtures()[0];
    // A reference into the engine body, valid as long as that body exists. No step is needed,
    // because the area functions work from a transform and a fixture alone.
    const b2Transform& xf = circleBody->GetBody()->GetTransform();
    b2Vec2 centroid(0.0f, 0.0f);
    // With the surface through the centre of a circle of radius 1, half its area is under water,
    // pi / 2, and the half disc's centroid lies 4 / (3 * pi), about 0.424, below the surface.
    EXPECT_NEAR(kPiValue / 2.0f, CalculateCircleSubmergedArea(xf, fixture, 0.0f, centroid), 1e-5f);
    EXPECT_NEAR(-4.0f / (3.0f * kPiValue), centroid.y, 1e-5f);
    // The circle spans -1 to 1, so a surface at -1.5 leaves it dry and one at 1.5 covers all of
    // it.
    EXPECT_EQ(0.0f, CalculateCircleSubmergedArea(xf, fixture, -1.5f, centroid));
    EXPECT_NEAR(kPiValue, CalculateCircleSubmergedArea(xf, fixture, 1.5f, centroid), 1e-5f);

    Rigidbody2D* boxBody = Plain("Box", Vector3f(5, 0, 0));
    BoxCollider2D* box = Add<BoxCollider2D>(*boxBody->GetGameObjectPtr());
    box->SetSize(Vector2f(2.0f, 2.0f));
    const b2Fixture* boxFixture = box->GetFixtures()[0];
    const b2Transform& bxf = boxBody->GetBody()->GetTransform();
    const struct
    {
        // The box spans -1 to 1 in y and is 2 wide. A surface at 0.5 covers a height of 1.5, so
        // the area is 3 and the centroid lies at (-1 + 0.5) / 2 = -0.25.
        float surface, area, centroidY;
    } levels[] = {{0.0f, 2.0f, -0.5f}, {0.5f, 3.0f, -0.25f}, {2.0f, 4.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}};
    for (const auto& l : levels)
    {
        b2Vec2 c(0.0f, 0.0f);
        const float area = CalculatePolygonSubmergedArea(bxf, boxFixture, l.surface, c);
        EXPECT_NEAR(l.area, area, 1e-3f) << l.surface;
        // Without a submerged part there is no centroid to compare, so the dry row checks its area
        // alone.
        if (l.area > 0.0f)
        {
            EXPECT_NEAR(l.centroidY, c.y, 1e-3f) << l.surface;
            // The box stands at x = 5, so this shows that the centroid comes back in world space.
            EXPECT_NEAR(5.0f, c.x, 1e-3f) << l.surface;
        }
    }
}

TEST_F(Physics2DEffectorFixture, ABoxUnderWaterIsPushedUpByTheDisplacedFluid)
{
    BuoyancyEffector2D* water = Zone<BuoyancyEffector2D>("Water", Vector3f(0, 0, 0), Vector2f(4, 4));
    // The box reaches from -0.25 to 0.25 and stays wholly under this surface while the force is
    // measured, so it displaces its full area of 0.25.
    water->SetSurfaceLevel(1.5f);
    // Both drags are off, which leaves buoyancy and gravity as the two forces in the expected
    // value.
    water->SetLinearDrag(0.0f);
    water->SetAngularDrag(0.0f);
    water->SetDensity(3.0f);
    Rigidbody2D* body = Body("Box", Vector3f(0, 0, 0), Vector2f(0.5f, 0.5f));
    body->SetAngularDrag(0.0f);
    // The box's mass from its density 1: lighter than the fluid it displaces.
    body->SetUseAutoMass(true);
    const float mass = body->GetBody()->GetMass();
    Steps(1);
    const float before = body->GetVelocity().y;
    Steps(1);
    // Fluid density times submerged area times gravity: 3 * 0.25 * 9.81 = 7.36. With a mass of
    // 0.25 the net acceleration is 29.43 - 9.81 = 19.62, a gain of about 0.39 in one step.
    const float up = 3.0f * 0.25f * 9.81f;
    EXPECT_NEAR((up / mass - 9.81f) * kStep, body->GetVelocity().y - before, 2e-3f);
    // With no weight to carry the box rises.
    Steps(20);
    EXPECT_GT(body->GetPosition().y, 0.0f);
}

TEST_F(Physics2DEffectorFixture, APlatformHoldsFromAboveAndLetsPassFromBelow)
{
    const struct
    {
        float rotation;
        // The arc is centred on the platform's own up direction. At 180 degrees it holds what
        // comes from above, at 0 it holds nothing, and turning the platform by 180 degrees swaps
        // the side that holds.
        float surfaceArc;
        float startY, velocityY;
        bool passes;
    } cases[] = {{0.0f, 180.0f, 1.0f, -5.0f, false},  {0.0f, 180.0f, -1.0f, 8.0f, true},
                 {0.0f, 0.0f, 1.0f, -5.0f, true},     {180.0f, 180.0f, -1.0f, 8.0f, false},
                 {180.0f, 180.0f, 1.0f, -5.0f, true}};
    int index = 0;
    for (const auto& c : cases)
    {
        const float x = 10.0f * (float)index++;
        PlatformEffector2D* platform =
            Zone<PlatformEffector2D>("Platform", Vector3f(x, 0, 0), Vector2f(3.0f, 0.2f), false, c.rotation);
        platform->SetSurfaceArc(c.surfaceArc);
        Rigidbody2D* body = Body("Body", Vector3f(x, c.startY, 0), Vector2f(0.4f, 0.4f));
        body->SetGravityScale(0.0f);
        body->SetVelocity(Vector2f(0.0f, c.velocityY));
        // 40 steps are 0.8 seconds, in which a free body covers 4 at speed 5 and 6.4 at speed 8,
        // ample to get from 1 away to the far side.
        Steps(40);
        // True when the body ended on the other side of y = 0 from its start: from 1 down to -3
        // counts as crossed, resting on top at 0.3 does not.
        const bool crossed = (body->GetPosition().y > 0.0f) != (c.startY > 0.0f);
        EXPECT_EQ(c.passes, crossed) << c.rotation << " " << c.surfaceArc << " " << c.startY;
    }
    // A body meeting the platform's end side on has a horizontal normal: solid, as the single-precision
    // cosine of 90 degrees lies just below 0.
    Zone<PlatformEffector2D>("Platform", Vector3f(100.0f, 0, 0), Vector2f(3.0f, 0.6f), false);
    // The platform's left end is at 98.5. Unhindered, the body would travel 4 and end at 101, so
    // staying left of 98.5 means the end face stopped it.
    Rigidbody2D* side = Body("Side", Vector3f(97.0f, 0, 0), Vector2f(0.4f, 0.4f));
    side->SetGravityScale(0.0f);
    side->SetVelocity(Vector2f(5.0f, 0.0f));
    Steps(40);
    EXPECT_LT(side->GetPosition().x, 98.5f);
}

TEST_F(Physics2DEffectorFixture, ChangingAPlatformSettingDecidesItsTouchingPairsAgain)
{
    PlatformEffector2D* platform = Zone<PlatformEffector2D>("Platform", Vector3f(0, 0, 0), Vector2f(3.0f, 0.6f), false);
    // A body that came in from below is inside the platform and passes.
    Rigidbody2D* body = Body("Body", Vector3f(0, -0.1f, 0), Vector2f(0.4f, 0.4f));
    body->SetGravityScale(0.0f);
    body->SetVelocity(Vector2f(0.0f, 0.5f));
    Steps(2);
    // A pair that is let through still counts as a contact; without one there would be nothing for
    // the setting to decide again.
    ASSERT_FALSE(platform->GetContacts().empty());
    // Off goes the one-way rule: the pair begins again as solid and the body is pushed out.
    platform->SetUseOneWay(false);
    // Stopping the body first makes sure that any way out it finds comes from the solid contact
    // and not from its own speed.
    body->SetVelocity(Vector2f(0.0f, 0.0f));
    Steps(30);
    // Clear of the platform, the centres are 0.3 + 0.2 = 0.5 apart; 0.45 leaves room for the
    // overlap the solver tolerates. The absolute value accepts either way out.
    EXPECT_GT(std::fabs(body->GetPosition().y), 0.45f);
}

TEST_F(Physics2DEffectorFixture, ASurfaceCarriesItsBodiesAtItsSpeed)
{
    // The scale is the share of the missing speed made up in one step. At 0.1 and from rest, a
    // belt of speed 2 brings the body to 0.2 and then to 0.2 + 1.8 * 0.1 = 0.38.
    for (float scale : {1.0f, 0.1f})
    {
        const float x = scale == 1.0f ? 0.0f : 20.0f;
        SurfaceEffector2D* surface = Zone<SurfaceEffector2D>("Belt", Vector3f(x, 0, 0), Vector2f(10.0f, 0.5f), false);
        surface->SetSpeed(2.0f);
        surface->SetForceScale(scale);
        // Friction would change the body's sideways speed as well and blur the exact value
        // expected below.
        surface->SetUseFriction(false);
        // Half the belt's height plus half the box's is 0.25 + 0.2 = 0.45, so the box starts right
        // on the surface and touches at once.
        Rigidbody2D* body = Body("Box", Vector3f(x, 0.45f, 0), Vector2f(0.4f, 0.4f));
        Steps(2);
        ASSERT_FALSE(surface->GetContacts().empty());
        const float before = body->GetVelocity().x;
        Steps(1);
        EXPECT_NEAR(before + (2.0f - before) * scale, body->GetVelocity().x, 1e-3f) << scale;
    }
}

namespace
{
// Older effector data: the area's old angle name in version 1, the platform's old flag names, and
// values out of every range.
struct OldEffectorData
{
    // Selects the conversion under test: version 1 also makes an area use the global angle,
    // version 2 does not.
    int version = 1;
    float forceDirection = 45.0f;
    bool oneWay = false;
    bool sideFriction = true;
    // The values from here on are outside what the effectors accept and must come back repaired:
    // the arcs as 180 and 360, target 9 as 0, mode 9 as 2, the distance scale as 0.0001 and the
    // density as 0.
    float sideAngleVariance = 720.0f;
    float surfaceArc = 720.0f;
    uint8_t forceTarget = 9;
    uint8_t forceMode = 9;
    float distanceScale = -3.0f;
    float density = std::numeric_limits<float>::quiet_NaN();
    // One record serves four effector types; each reads the fields it knows by name.
    static const char* GetTypeString() { return "Effector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(forceDirection, "m_ForceDirection");
        transfer.Transfer(oneWay, "m_OneWay");
        transfer.Transfer(sideFriction, "m_SideFriction");
        transfer.Transfer(sideAngleVariance, "m_SideAngleVariance");
        transfer.Transfer(surfaceArc, "m_SurfaceArc");
        transfer.Transfer(forceTarget, "m_ForceTarget");
        transfer.Transfer(forceMode, "m_ForceMode");
        transfer.Transfer(distanceScale, "m_DistanceScale");
        transfer.Transfer(density, "m_Density");
    }
};

// Builds an effector outside any game object and loads the stored record into it. The caller owns
// the result and has to destroy it.
template<class T>
T* ReadEffector(OldEffectorData& stored)
{
    T* effector = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Sets defaults first, so a field the stored record lacks has a defined value after reading.
    effector->Reset();
    TypeTree tree;
    SafeReadTest::StoredTree(stored, tree);
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TestSupport::ReadObjectSafely(*effector, tree, bytes);
    // Has to follow the read, so that it works on the stored values and not on the defaults.
    effector->CheckConsistency();
    return effector;
}
} // namespace

TEST_F(Physics2DEffectorFixture, OlderAndDamagedEffectorDataLoadsRepaired)
{
    for (int version : {1, 2})
    {
        OldEffectorData stored;
        stored.version = version;
        AreaEffector2D* area = ReadEffector<AreaEffector2D>(stored);
        EXPECT_EQ(45.0f, area->GetForceAngle()) << version;
        // Both versions take the angle from the old name, but data of version 1 was meant in world
        // space, so the global flag is set for it alone.
        EXPECT_EQ(version == 1, area->GetUseGlobalAngle()) << version;
        EXPECT_EQ(0, area->GetForceTarget()) << version;
        DestroySingleObject(area);
    }
    OldEffectorData stored;
    PlatformEffector2D* platform = ReadEffector<PlatformEffector2D>(stored);
    // The stored flags are false for one-way and true for side friction, and both must arrive
    // through their old names.
    EXPECT_FALSE(platform->GetUseOneWay());
    EXPECT_TRUE(platform->GetUseSideFriction());
    EXPECT_EQ(180.0f, platform->GetSideArc());
    EXPECT_EQ(360.0f, platform->GetSurfaceArc());
    DestroySingleObject(platform);

    PointEffector2D* point = ReadEffector<PointEffector2D>(stored);
    EXPECT_EQ(2, point->GetForceMode());
    EXPECT_EQ(0, point->GetForceTarget());
    EXPECT_EQ(0.0001f, point->GetDistanceScale());
    DestroySingleObject(point);

    BuoyancyEffector2D* water = ReadEffector<BuoyancyEffector2D>(stored);
    EXPECT_EQ(0.0f, water->GetDensity());
    DestroySingleObject(water);
}

// Whatever goes while bodies touch an effector (a body, its collider, the effector's collider or the
// effector itself) leaves no contact record behind for the next update. A cleared effector flag
// changes no contact already made (its end is still routed); only new contacts are no longer routed.
TEST_F(Physics2DEffectorFixture, WhatGoesWhileTouchingLeavesNoContactBehind)
{
    enum Change
    {
        kDestroyBody,
        kDeactivateBody,
        kDestroyBodyCollider,
        kDestroyZoneCollider,
        kClearUsedByEffector,
        kDestroyEffector,
        kDeactivateZone
    };
    const struct
    {
        Change change;
        // Two bodies touch the zone before the change, so 1 means the other body's record survived
        // and 0 means the zone itself lost its contacts.
        size_t contactsAfter; // -1: the effector itself is gone
        bool neighbourPushed;
    } cases[] = {{kDestroyBody, 1, true},           {kDeactivateBody, 1, true},
                 {kDestroyBodyCollider, 1, true},   {kDestroyZoneCollider, 0, false},
                 {kClearUsedByEffector, 1, true},   {kDestroyEffector, (size_t)-1, false},
                 {kDeactivateZone, 0, false}};
    int index = 0;
    for (const auto& c : cases)
    {
        const float x = 10.0f * (float)index++;
        AreaEffector2D* area = Zone<AreaEffector2D>("Area", Vector3f(x, 0, 0), Vector2f(2, 2));
        GameObject* zone = area->GetGameObjectPtr();
        // Fetched before the change, because two of the cases act on the zone's collider itself.
        BoxCollider2D* zoneBox = zone->QueryComponent<BoxCollider2D>();
        Rigidbody2D* body = Floating("Body", Vector3f(x, 0, 0));
        // Half a unit away and 0.4 wide, the neighbour is in the same zone without touching the
        // first body, so what happens to that body cannot push it.
        Rigidbody2D* neighbour = Floating("Neighbour", Vector3f(x + 0.5f, 0, 0));
        GameObject* bodyObject = body->GetGameObjectPtr();
        Steps(2);
        ASSERT_EQ(2u, area->GetContacts().size()) << c.change;
        switch (c.change)
        {
        case kDestroyBody: DestroyObjectHighLevel(bodyObject, true); break;
        case kDeactivateBody: bodyObject->Deactivate(); break;
        case kDestroyBodyCollider: DestroyObjectHighLevel(bodyObject->QueryComponent<BoxCollider2D>(), true); break;
        case kDestroyZoneCollider: DestroyObjectHighLevel(zoneBox, true); break;
        // The first body goes after the flag is cleared, which shows that the end of an older
        // contact still reaches the effector: its list drops from two to one.
        case kClearUsedByEffector:
            zoneBox->SetUsedByEffector(false);
            DestroyObjectHighLevel(bodyObject, true);
            break;
        // The area pointer is dead after this, which is why the contact count below is skipped for
        // this case.
        case kDestroyEffector: DestroyObjectHighLevel(area, true); break;
        case kDeactivateZone: zone->Deactivate(); break;
        }
        Steps(3);
        if (c.contactsAfter != (size_t)-1)
        {
            EXPECT_EQ(c.contactsAfter, area->GetContacts().size()) << c.change;
        }
        // The neighbour keeps the speed it gained earlier, so whether it is still pushed shows in
        // a further gain and not in the speed itself.
        const float vx = neighbour->GetVelocity().x;
        Steps(2);
        EXPECT_EQ(c.neighbourPushed, neighbour->GetVelocity().x > vx + 1e-4f) << c.change;
        if (c.change == kClearUsedByEffector)
        {
            // Out and back in: the new contact is not the effector's.
            neighbour->SetPosition(Vector2f(x + 5.0f, 0.0f));
            Steps(2);
            EXPECT_TRUE(area->GetContacts().empty());
            // Starting again from rest makes the exact zero at the end proof that the area no
            // longer acts on this body.
            neighbour->SetVelocity(Vector2f(0.0f, 0.0f));
            neighbour->SetPosition(Vector2f(x + 0.5f, 0.0f));
            Steps(3);
            EXPECT_TRUE(area->GetContacts().empty());
            EXPECT_EQ(0.0f, neighbour->GetVelocity().x);
        }
    }
}

// A receiver changing the platform under it while the step reports the landing: the platform's
// pairs are decided again without touching the contacts the change destroyed.
TEST_F(Physics2DEffectorFixture, APlatformChangedDuringTheReportDecidesItsPairsAgain)
{
    for (bool disableEffector : {false, true})
    {
        // Static, so the lambda below can reach them without capturing anything.
        static PlatformEffector2D* platform;
        static bool disable;
        disable = disableEffector;
        platform = Zone<PlatformEffector2D>("Platform", Vector3f(0, 0, 0), Vector2f(3.0f, 0.2f), false);
        Physics2DTestWorld::OnReceived() = [](const Physics2DTestWorld::Received& r, Ostra::Component&) {
            // Reacts to the first landing alone: the pointer is set to null at the end, so later
            // messages return here.
            if (r.receiver != "Body" || r.message != "OnCollisionEnter2D" || platform == nullptr)
                return;
            if (disable)
                platform->SetEnabled(false);
            else
                platform->SetUseOneWay(false);
            // A second change within the same report, so the pairs are to be decided again when
            // they have just been changed once.
            platform->SetSurfaceArc(10.0f);
            platform = nullptr;
        };
        // The body falls from 0.5 and lands with its centre near 0.1 + 0.2 = 0.3, well within the
        // 40 steps.
        Rigidbody2D* body = Body("Body", Vector3f(0, 0.5f, 0), Vector2f(0.4f, 0.4f));
        Steps(40);
        // Cleared at once, so the steps after the body's destruction and later tests do not run
        // this action.
        Physics2DTestWorld::OnReceived() = nullptr;
        EXPECT_LE(1u, CountReceived("Body", "OnCollisionEnter2D")) << disableEffector;
        EXPECT_TRUE(std::isfinite(body->GetPosition().y)) << disableEffector;
        DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
        Steps(2);
    }
}
