// The 2D physics components over the engine's world: settings and their clamps and layer calls,
// rigid bodies stepped and written back, kinematic moves, colliders' shapes and refusals, the
// manager's depth lists, interpolation and world renewal, and the collision and trigger messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "Physics2D/Physics2DWorldFixture.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Physics2D/Bindings/Physics2DBindingSupport.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Engine/Shapes/b2PolygonShape.h"
#include "Runtime/Sprites/Polygon2D.h"
#include "Runtime/Physics2D/Engine/Common/b2Settings.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Shapes/b2CircleShape.h"
#include "Support/LogCapture.h"

using Physics2DTestWorld::Messages;

// Settings -------------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, LayerCallsRefuseLayersOutsideTheMatrixAndRowsCanBeAsymmetric)
{
    LogCapture log;
    const struct
    {
        int a, b;
    } bad[] = {{-1, 4}, {4, 32}, {32, 0}};
    // Each row has one layer outside 0 to 31, on either side of the pair. The setter logs once per
    // row, which makes the three messages counted below, and the getter answers that the layers
    // are not ignored.
    for (const auto& c : bad)
    {
        m_Settings->IgnoreLayerCollision(c.a, c.b, true);
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(c.a, c.b));
    }
    EXPECT_EQ(3u, LogCapture::Count("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31"));
    // The refused calls must not have touched a row: bit n of a layer's mask stands for layer n,
    // and a full mask means it collides with all 32.
    for (int layer = 0; layer < 32; ++layer)
        EXPECT_EQ(0xFFFFFFFFu, m_Settings->GetLayerCollisionMask(layer)) << layer;
    // A layer outside the range answers a full mask, the same as a row nobody changed, and logs.
    EXPECT_EQ(0xFFFFFFFFu, m_Settings->GetLayerCollisionMask(40));
    EXPECT_EQ(1u, LogCapture::Count("Failed GetLayerCollisionMask : layer numbers must be between 0 and 31"));

    // Writes row 2 alone. The pair (2, 5) is looked up in row 2 and is ignored, while (5, 2) is
    // looked up in row 5, which is still full, so the answer depends on the order of the
    // arguments.
    m_Settings->SetLayerCollisionMask(2, 0);
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(5, 2));
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(2, 5));
    m_Settings->IgnoreLayerCollision(3, 3, true);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(3, 3));
    // A full mask with bit 3 cleared, 0xFFFFFFF7: ignoring a layer against itself changes one bit
    // of one row.
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 3), m_Settings->GetLayerCollisionMask(3));
}

TEST_F(Physics2DWorldFixture, TunablesAreClampedAndReachTheEngine)
{
    // Zero is raised to the lower limit of 0.0001. The setting is in degrees and the engine's
    // variable in radians, so the limit arrives there multiplied by 0.017453292.
    m_Settings->SetMaxRotationSpeed(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, m_Settings->GetMaxRotationSpeed());
    EXPECT_FLOAT_EQ(0.0001f * 0.017453292f, b2_maxRotation);
    // Held at the upper limit of 1, which the engine's variable shows.
    m_Settings->SetMinPenetrationForPenalty(5.0f);
    EXPECT_FLOAT_EQ(1.0f, b2_polygonRadius);
    // NaN is not stored: the setting ends at its upper limit of 1000000.
    m_Settings->SetMaxTranslationSpeed(NAN);
    EXPECT_FLOAT_EQ(1000000.0f, m_Settings->GetMaxTranslationSpeed());
    m_Settings->SetVelocityIterations(-3);
    EXPECT_EQ(1, m_Settings->GetVelocityIterations());
    // Reset has to write the defaults through to the engine's variables too. They are global, so
    // without that the radius of 1 from above would stay in force.
    m_Settings->Reset();
    EXPECT_FLOAT_EQ(0.01f, b2_polygonRadius);
}

TEST_F(Physics2DWorldFixture, GravityChangesWakeSleepingBodiesUnlessZero)
{
    Rigidbody2D* body = Body("Sleeper", Vector3f(0, 0, 0));
    // The body is put to sleep once and the zero gravity comes first. It has to leave the body
    // asleep, or the second change could not show that it does the waking.
    body->SetSleeping(true);
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_TRUE(body->IsSleeping());
    m_Settings->SetGravity(Vector2f(0.0f, 1.0f));
    EXPECT_FALSE(body->IsSleeping());
    // The world has the new value without a step in between.
    EXPECT_FLOAT_EQ(1.0f, GetPhysicsWorld2D()->GetGravity().y);
}

// Rigid bodies ---------------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, DroppedBoxFallsOntoTheGroundAndItsTransformFollows)
{
    Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    Rigidbody2D* body = Body("Box", Vector3f(0.0f, 2.0f, 3.0f));
    Transform& t = *body->GetGameObjectPtr()->QueryComponent<Transform>();
    Steps(10);
    EXPECT_LT(t.GetPosition().y, 2.0f);
    // The 2D body knows nothing of z, so the write-back has to keep the transform's own 3.
    EXPECT_FLOAT_EQ(3.0f, t.GetPosition().z);
    // Ten steps show the box on its way down; the other 140 give it time to land and come to rest.
    Steps(140);
    // Resting on the ground's top (0.1) with the two polygon skins between them.
    EXPECT_NEAR(0.1f + 0.2f, t.GetPosition().y, 0.03f);
    EXPECT_NEAR(0.0f, t.GetPosition().x, 0.001f);
    // The step that puts the body to sleep moves it a little more without a write-back.
    EXPECT_NEAR(t.GetPosition().y, body->GetPosition().y, 1e-4f);
}

TEST_F(Physics2DWorldFixture, KinematicMovePositionTakesOneStepAndStopsThere)
{
    Rigidbody2D* body = Body("Mover", Vector3f(0, 0, 0));
    body->SetIsKinematic(true);
    body->MovePosition(Vector2f(1.0f, 0.0f));
    // The move is turned into a speed for the coming step, 1 unit over 0.02 seconds = 50, and that
    // speed sits in the engine's body. The component's own velocity still reads 0.
    EXPECT_FLOAT_EQ(0.0f, body->GetVelocity().x);
    EXPECT_FLOAT_EQ(50.0f, body->GetBody()->GetLinearVelocity().x);
    Steps(1);
    EXPECT_NEAR(1.0f, body->GetPosition().x, 1e-5f);
    // The borrowed speed is taken away after the step. Left in place, it would carry the body
    // another unit in the next one, which the second step below rules out.
    EXPECT_FLOAT_EQ(0.0f, body->GetBody()->GetLinearVelocity().x);
    Steps(1);
    EXPECT_NEAR(1.0f, body->GetPosition().x, 1e-5f);
    EXPECT_NEAR(1.0f, body->GetGameObjectPtr()->QueryComponent<Transform>()->GetPosition().x, 1e-5f);
}

TEST_F(Physics2DWorldFixture, MoveRotationTakesTheShortestTurn)
{
    const struct
    {
        float target, expected;
    } cases[] = {{270.0f, -90.0f}, {90.0f, 90.0f}, {-200.0f, 160.0f}};
    // The difference to the target is brought into the range from -180 to 180 degrees: from 0, a
    // target of 270 is reached as -90 and one of -200 as 160.
    for (const auto& c : cases)
    {
        // A new body for each case, so that each turn starts from 0 degrees.
        Rigidbody2D* body = Body("Turner", Vector3f(0, 0, 0));
        body->SetIsKinematic(true);
        body->MoveRotation(c.target);
        Steps(1);
        EXPECT_NEAR(c.expected, body->GetRotation(), 0.01f) << c.target;
        EXPECT_FLOAT_EQ(0.0f, body->GetAngularVelocity()) << c.target;
        DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
    }
}

TEST_F(Physics2DWorldFixture, MassIsRefusedWhileAutoMassIsOnAndDensityWhileItIsOff)
{
    LogCapture log;
    Rigidbody2D* body = Body("Massive", Vector3f(0, 0, 0));
    BoxCollider2D* box = body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>();
    // Auto-mass is off on a new body, so the density is refused with a message and stays at 1.
    box->SetDensity(3.0f);
    EXPECT_EQ(1u, LogCapture::Count(
                      "Density cannot be set on the collider unless it is attached to a rigid-body that is using auto-mass."));
    EXPECT_FLOAT_EQ(1.0f, box->GetDensity());
    body->SetMass(5.0f);
    EXPECT_FLOAT_EQ(5.0f, body->GetBody()->GetMass());
    // From here the mass follows from the shapes and their density, so the two setters change
    // places: SetMass is refused and SetDensity is taken.
    body->SetUseAutoMass(true);
    const float autoMass = body->GetMass();
    body->SetMass(7.0f);
    EXPECT_EQ(1u, LogCapture::Count("Mass cannot be set on the rigid-body when it is using auto-mass."));
    EXPECT_FLOAT_EQ(autoMass, body->GetMass());
    // The density is capped at 1000000. The body's mass has to follow at once, which is why the
    // engine's value is compared with the mass noted at density 1.
    box->SetDensity(2000000.0f);
    EXPECT_FLOAT_EQ(1000000.0f, box->GetDensity());
    EXPECT_GT(body->GetBody()->GetMass(), autoMass);
}

TEST_F(Physics2DWorldFixture, RootMotionInAFrameWithoutTimeGivesNoVelocity)
{
    Rigidbody2D* body = Body("Rooted", Vector3f(0, 0, 0));
    // Root motion is a distance per frame, so its speed is the distance divided by the frame's
    // time. With a time of 0 that would be infinite, and one such velocity would spoil the body's
    // position for good.
    Physics2DTestWorld::Clock::Delta() = 0.0f;
    RootMotionData data{Vector3f(1.0f, 0.0f, 0.0f), Quaternionf(0, 0, 0, 1), 0.0f, false};
    body->ApplyRootMotionBuiltin(&data);
    // The motion counts as applied even when it gives no velocity.
    EXPECT_TRUE(data.didApply);
    EXPECT_TRUE(std::isfinite(body->GetBody()->GetLinearVelocity().x));
    EXPECT_FLOAT_EQ(0.0f, body->GetBody()->GetLinearVelocity().x);
    Physics2DTestWorld::Clock::Delta() = 0.5f;
    RootMotionData second{Vector3f(1.0f, 0.0f, 0.0f), Quaternionf(0, 0, 0, 1), 0.0f, false};
    body->ApplyRootMotionBuiltin(&second);
    // 1 unit in 0.5 seconds is a speed of 2.
    EXPECT_FLOAT_EQ(2.0f, body->GetBody()->GetLinearVelocity().x);
}

// Colliders ---------------------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, BoxSizesAreClampedAndASquashedBoxHasNoShape)
{
    BoxCollider2D* box = Ground("Box", Vector3f(0, 0, 0), Vector2f(0.0f, 0.0f));
    // A size of 0 is raised to 0.0001 on both axes when it is set, so the stored size is positive.
    EXPECT_FLOAT_EQ(0.0001f, box->GetSize().x);
    EXPECT_FLOAT_EQ(0.0001f, box->GetSize().y);
    box->SetSize(Vector2f(1.0f, 1.0f));
    EXPECT_EQ(1, box->GetShapeCount());
    Transform& t = *box->GetGameObjectPtr()->QueryComponent<Transform>();
    // The size itself is fine here; it is the scale that flattens the box. The transform change
    // alone makes the collider rebuild, both when the shape is lost and when it comes back, and
    // the error state follows along.
    t.SetLocalScale(Vector3f(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0, box->GetShapeCount());
    EXPECT_EQ(Collider2D::kNoShape, box->GetErrorState());
    t.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(1, box->GetShapeCount());
    EXPECT_EQ(Collider2D::kNoError, box->GetErrorState());
}

TEST_F(Physics2DWorldFixture, PolygonWithoutPointsLeavesTheBoxAsItWas)
{
    BoxCollider2D* box = Ground("Box", Vector3f(0, 0, 0), Vector2f(2.0f, 3.0f));
    // A null array and, through the message, a cleared polygon: neither has points to take bounds
    // from, so size and offset have to stay as they are.
    box->SetPolygonPoints(nullptr, 0);
    Polygon2D empty;
    empty.Clear();
    MessageData data;
    data.SetPointer(&empty, kMessageParameterPolygon2D);
    box->GetGameObjectPtr()->SendMessageAny(kSetPolygon2D, data);
    EXPECT_FLOAT_EQ(2.0f, box->GetSize().x);
    EXPECT_FLOAT_EQ(3.0f, box->GetSize().y);
    EXPECT_FLOAT_EQ(0.0f, box->GetOffset().x);
    const Vector2f points[] = {Vector2f(1, 1), Vector2f(3, 2), Vector2f(2, 5)};
    Polygon2D triangle;
    triangle.SetPoints(points, 3);
    data.SetPointer(&triangle, kMessageParameterPolygon2D);
    box->GetGameObjectPtr()->SendMessageAny(kSetPolygon2D, data);
    // The box becomes the bounds of the points: x from 1 to 3 and y from 1 to 5 give the size (2,
    // 4) and the centre (2, 3), which is stored as the offset.
    EXPECT_FLOAT_EQ(2.0f, box->GetSize().x);
    EXPECT_FLOAT_EQ(4.0f, box->GetSize().y);
    EXPECT_FLOAT_EQ(2.0f, box->GetOffset().x);
    EXPECT_FLOAT_EQ(3.0f, box->GetOffset().y);
}

TEST_F(Physics2DWorldFixture, CircleRadiusTakesTheLargerScaleAndFixturesTheDefaultFriction)
{
    GameObject& go = Make("Circle", Vector3f(1, 1, 0));
    // A circle cannot be stretched, so one factor has to serve for both axes. The larger one, 2,
    // turns the default radius of 0.5 into 1.
    go.QueryComponent<Transform>()->SetLocalScale(Vector3f(2.0f, 0.5f, 1.0f));
    CircleCollider2D* circle = Add<CircleCollider2D>(go);
    ASSERT_EQ(1, circle->GetShapeCount());
    const b2Fixture* fixture = circle->GetFixtures()[0];
    EXPECT_FLOAT_EQ(1.0f, fixture->GetShape()->m_radius);
    EXPECT_FLOAT_EQ(0.4f, fixture->GetFriction());
    EXPECT_FLOAT_EQ(0.0f, fixture->GetRestitution());
    // Without a rigid body the fixture hangs on the shared ground body. The game object's position
    // then has to go into the shape itself, which is why the circle's centre reads 1.
    EXPECT_EQ(GetPhysicsGroundBody2D(), fixture->GetBody());
    EXPECT_FLOAT_EQ(1.0f, static_cast<const b2CircleShape*>(fixture->GetShape())->m_p.x);

    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(
        Object::Produce(PhysicsMaterial2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Made directly and not through Make, so it has to be entered here to be destroyed with the
    // rest.
    m_Objects.push_back(material->GetInstanceID());
    material->SetFriction(0.9f);
    material->SetBounciness(200000.0f);
    circle->SetMaterial(PPtr<PhysicsMaterial2D>(material));
    // The fixture is fetched again instead of using the pointer from above, as a new material may
    // have led to new fixtures. The bounciness of 200000 is capped at 100000.
    EXPECT_FLOAT_EQ(0.9f, circle->GetFixtures()[0]->GetFriction());
    EXPECT_FLOAT_EQ(100000.0f, circle->GetFixtures()[0]->GetRestitution());
}

TEST_F(Physics2DWorldFixture, EdgePointsCloserThanTheWeldMakeNoShape)
{
    EdgeCollider2D* edge = Add<EdgeCollider2D>(Make("Edge", Vector3f(0, 0, 0)));
    EXPECT_EQ(1, edge->GetShapeCount());
    // Fewer than two points are refused and the old list stays. A list of two or more is stored
    // even when no shape comes of it, so a true result says nothing about the shapes.
    const Vector2f one[] = {Vector2f(0, 0)};
    EXPECT_FALSE(edge->SetPoints(one, 1));
    EXPECT_EQ(2u, edge->GetPoints().size());
    // The neighbours are 0.003 apart and the ends 0.006, too close for an edge to be left between
    // them. The points are kept, and the missing shape shows in the error state.
    const Vector2f close[] = {Vector2f(0, 0), Vector2f(0.003f, 0.0f), Vector2f(0.006f, 0.0f)};
    EXPECT_TRUE(edge->SetPoints(close, 3));
    EXPECT_EQ(0, edge->GetShapeCount());
    EXPECT_EQ(Collider2D::kNoShape, edge->GetErrorState());
    // The NaN coordinate is stored as 0, so the edge runs from (0, 1) to (2, 0) and has a shape
    // again.
    const Vector2f nan[] = {Vector2f(NAN, 1.0f), Vector2f(2.0f, 0.0f)};
    EXPECT_TRUE(edge->SetPoints(nan, 2));
    EXPECT_FLOAT_EQ(0.0f, edge->GetPoints()[0].x);
    EXPECT_EQ(1, edge->GetShapeCount());
}

TEST_F(Physics2DWorldFixture, ColliderOnARigidBodyMovesToTheGroundWhenTheBodyGoes)
{
    Rigidbody2D* body = Body("Carrier", Vector3f(2, 0, 0));
    BoxCollider2D* box = body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>();
    EXPECT_EQ(body->GetBody(), box->GetAttachedBody());
    EXPECT_EQ(body, box->GetAttachedRigidbody(false));
    // Destroys the component, not its game object. The box lives on and has to get a new fixture
    // on the ground body, because its old one belonged to the body that is gone.
    DestroyObjectHighLevel(body, true);
    ASSERT_EQ(1, box->GetShapeCount());
    EXPECT_EQ(GetPhysicsGroundBody2D(), box->GetAttachedBody());
    EXPECT_EQ(nullptr, box->GetAttachedRigidbody(false));
}

// Manager -------------------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, DeepRigidBodiesShareTheLastDepthListAfterShallowerOnes)
{
    Transform* parent = nullptr;
    Rigidbody2D* at62 = nullptr;
    Rigidbody2D* at70 = nullptr;
    // A chain of 71 nested objects with rigid bodies at depths 62 and 70 only. The links between
    // have transforms alone, so depth is counted in transforms and not in bodies.
    for (int depth = 0; depth <= 70; ++depth)
    {
        GameObject& go = Make("Link", Vector3f(0, 0, 0), parent);
        parent = go.QueryComponent<Transform>();
        if (depth == 62)
            at62 = Add<Rigidbody2D>(go);
        if (depth == 70)
            at70 = Add<Rigidbody2D>(go);
    }
    ASSERT_NE(nullptr, at62);
    ASSERT_NE(nullptr, at70);
    const std::list<Rigidbody2D*>& list62 = Manager().GetDepthList(62);
    // The last list takes depth 63 and everything below it, so the body at 70 is found here, while
    // 62 still has a list of its own.
    const std::list<Rigidbody2D*>& list63 = Manager().GetDepthList(63);
    EXPECT_EQ(1u, list62.size());
    EXPECT_EQ(at62, list62.front());
    ASSERT_EQ(1u, list63.size());
    EXPECT_EQ(at70, list63.front());
    // The deep body is written back after its ancestor: its transform ends where its body is,
    // not moved again by the ancestor's write.
    Steps(5);
    const Transform& deep = *at70->GetGameObjectPtr()->QueryComponent<Transform>();
    // Makes sure the bodies have really fallen; without any movement the comparisons after it
    // would hold in whatever order they were written back.
    ASSERT_LT(at70->GetPosition().y, -0.01f);
    EXPECT_NEAR(at70->GetPosition().y, deep.GetPosition().y, 1e-4f);
    EXPECT_NEAR(at62->GetPosition().y, at62->GetGameObjectPtr()->QueryComponent<Transform>()->GetPosition().y, 1e-4f);
}

TEST_F(Physics2DWorldFixture, InterpolationStartsAtThePreviousPoseAndEndsAtTheStep)
{
    Rigidbody2D* body = Body("Smooth", Vector3f(0, 5, 0));
    body->SetInterpolation(Rigidbody2D::kInterpolate);
    Transform& t = *body->GetGameObjectPtr()->QueryComponent<Transform>();
    // With interpolation on, a step still leaves the transform at the stepped pose. The values
    // read after the third and the fourth step are the two ends between which the frames below
    // move.
    Steps(3);
    const float stepped = t.GetPosition().y;
    Steps(1);
    const float previous = stepped;
    const float last = t.GetPosition().y;
    ASSERT_LT(last, previous);
    // Frame time equal to the fixed time is the start of the interval. It shows the previous pose,
    // so the picture runs one step behind the simulation.
    Physics2DTestWorld::Clock::Now() = Physics2DTestWorld::Clock::Fixed();
    Manager().DynamicUpdate();
    EXPECT_FLOAT_EQ(previous, t.GetPosition().y);
    // 0.01 is half of the 0.02 step, so the transform stands at the mean of the two poses.
    Physics2DTestWorld::Clock::Now() = Physics2DTestWorld::Clock::Fixed() + 0.01;
    Manager().DynamicUpdate();
    EXPECT_NEAR((previous + last) * 0.5f, t.GetPosition().y, 1e-4f);
    // 0.05 lies past the end of the step. The factor stops at 1, so the transform waits at the
    // last pose instead of running ahead of it.
    Physics2DTestWorld::Clock::Now() = Physics2DTestWorld::Clock::Fixed() + 0.05;
    Manager().DynamicUpdate();
    EXPECT_FLOAT_EQ(last, t.GetPosition().y);
}

TEST_F(Physics2DWorldFixture, AnEmptiedWorldIsRenewedWithTheSettingsGravity)
{
    m_Settings->SetGravity(Vector2f(0.0f, -5.0f));
    // Set on the world directly, past the settings. A gravity of 7 then marks the old world and -5
    // a new one made from the settings.
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 7.0f));
    Rigidbody2D* body = Body("Survivor", Vector3f(0, 0, 0));
    RecreatePhysicsWorld2D();
    // With a body still in it the world is kept, gravity and all.
    EXPECT_FLOAT_EQ(7.0f, GetPhysicsWorld2D()->GetGravity().y);
    DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
    RecreatePhysicsWorld2D();
    EXPECT_FLOAT_EQ(-5.0f, GetPhysicsWorld2D()->GetGravity().y);
    ASSERT_NE(nullptr, GetPhysicsGroundBody2D());
    // The one body is the ground body, which the renewal has to make anew because static colliders
    // are attached to it.
    EXPECT_EQ(1, GetPhysicsWorld2D()->GetBodyCount());
    // The new world works: a new body falls.
    Rigidbody2D* faller = Body("Faller", Vector3f(0, 0, 0));
    Steps(5);
    EXPECT_LT(faller->GetPosition().y, 0.0f);
    // A scene unload reaches the renewal through the world's destruction callback.
    DestroyObjectHighLevel(faller->GetGameObjectPtr(), true);
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 7.0f));
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    EXPECT_FLOAT_EQ(-5.0f, GetPhysicsWorld2D()->GetGravity().y);
    EXPECT_EQ(1, GetPhysicsWorld2D()->GetBodyCount());
}

// Contacts --------------------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, LandingSendsOneEnterToEachSideWithTheNormalTowardsTheReceiver)
{
    Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    Body("Box", Vector3f(0.0f, 1.0f, 0.0f));
    Steps(60);
    size_t boxEnters = 0, groundEnters = 0;
    for (const Physics2DTestWorld::Received& r : Messages())
        if (r.message == "OnCollisionEnter2D")
        {
            const bool box = r.receiver == "Box";
            (box ? boxEnters : groundEnters) += 1;
            EXPECT_EQ(box ? "Ground" : "Box", r.other);
            EXPECT_NEAR(0.0f, r.normal.x, 1e-4f);
            // The two sides see opposite normals: the box, lying on top, gets one that points up,
            // and the ground one that points down.
            EXPECT_NEAR(box ? 1.0f : -1.0f, r.normal.y, 1e-4f);
            // Two flat faces resting on each other meet at two points.
            EXPECT_EQ(2, r.contacts);
        }
    EXPECT_EQ(1u, boxEnters);
    EXPECT_EQ(1u, groundEnters);
    // The landing may not flicker: one enter, then stays, and no exit while the box lies there.
    EXPECT_EQ(0u, CountReceived("Box", "OnCollisionExit2D"));
    EXPECT_LT(0u, CountReceived("Box", "OnCollisionStay2D"));
}

TEST_F(Physics2DWorldFixture, ARestingBodyThatFallsAsleepSendsNoStay)
{
    Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    Rigidbody2D* body = Body("Box", Vector3f(0.0f, 0.4f, 0.0f));
    // The limit ends the wait if the body stays awake, so that the assertion after it fails
    // instead of the test hanging.
    for (int i = 0; i < 400 && !body->IsSleeping(); ++i)
        Steps(1);
    ASSERT_TRUE(body->IsSleeping());
    // Drops the messages of the landing, so that the counts below cover the sleeping steps alone.
    Messages().clear();
    Steps(20);
    EXPECT_EQ(0u, CountReceived("Box", "OnCollisionStay2D"));
    EXPECT_EQ(0u, CountReceived("Box", "OnCollisionExit2D"));
    body->SetSleeping(false);
    Steps(1);
    // The pair was kept while the body slept, so the first step after waking reports a stay and
    // not another enter.
    EXPECT_EQ(1u, CountReceived("Box", "OnCollisionStay2D"));
}

TEST_F(Physics2DWorldFixture, ASleepingStackSendsNoStayBetweenItsBoxes)
{
    Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    Rigidbody2D* lower = Body("Lower", Vector3f(0.0f, 0.35f, 0.0f));
    Rigidbody2D* upper = Body("Upper", Vector3f(0.0f, 0.8f, 0.0f));
    for (int i = 0; i < 600 && !(lower->IsSleeping() && upper->IsSleeping()); ++i)
        Steps(1);
    ASSERT_TRUE(lower->IsSleeping() && upper->IsSleeping());
    // The upper box touches one thing, the lower box. The lower one touches the ground and the
    // upper box, which makes two enters.
    EXPECT_EQ(1u, CountReceived("Upper", "OnCollisionEnter2D"));
    EXPECT_EQ(2u, CountReceived("Lower", "OnCollisionEnter2D"));
    Messages().clear();
    Steps(20);
    for (const char* box : {"Lower", "Upper", "Ground"})
    {
        EXPECT_EQ(0u, CountReceived(box, "OnCollisionStay2D")) << box;
        EXPECT_EQ(0u, CountReceived(box, "OnCollisionExit2D")) << box;
    }
    // Woken, the stack's pairs are reported again.
    upper->SetSleeping(false);
    Steps(1);
    // Waking the upper box alone is enough for its pair to be reported.
    EXPECT_EQ(1u, CountReceived("Upper", "OnCollisionStay2D"));
}

TEST_F(Physics2DWorldFixture, ATriggerCrossedWithinOneStepSendsEnterThenExit)
{
    BoxCollider2D* trigger = Ground("Trigger", Vector3f(0, 0, 0), Vector2f(2.0f, 2.0f));
    trigger->SetIsTrigger(true);
    // The box starts inside the trigger, which spans -1 to 1 in y. At a speed of 100 it covers 2
    // units in a step of 0.02 and ends at about -1.2, with its upper side below the trigger's
    // lower edge.
    Rigidbody2D* body = Body("Bullet", Vector3f(0.0f, 0.8f, 0.0f), Vector2f(0.2f, 0.2f));
    body->SetGravityScale(0.0f);
    body->SetVelocity(Vector2f(0.0f, -100.0f));
    Steps(1);
    std::vector<std::string> seen;
    for (const Physics2DTestWorld::Received& r : Messages())
        if (r.receiver == "Bullet")
            seen.push_back(r.message + ":" + r.other);
    // Enter and exit both belong to this one step, in this order and with no stay between them. A
    // report that looked only at the state after the step would miss the crossing.
    const std::vector<std::string> expected = {"OnTriggerEnter2D:Trigger", "OnTriggerExit2D:Trigger"};
    EXPECT_EQ(expected, seen);
    EXPECT_LT(body->GetPosition().y, -1.1f);
}

// Runs the pair table and a std::map through the same random inserts and erases. The map is keyed
// by the pair's index in keys, and after each round the two have to agree on which pairs exist and
// on their values.
TEST(Physics2DPairTable, InsertsFindsAndErasesAsAMapDoesAcrossRebuildsAndErasingWalks)
{
    // Stand-in colliders (never followed: the keys carry their IDs), paired every way.
    std::vector<ColliderPair> keys;
    // j starts after i, so no pair appears twice or reversed: 40 * 39 / 2 = 780 keys.
    for (int i = 0; i < 40; ++i)
        for (int j = i + 1; j < 40; ++j)
            keys.push_back(ColliderPair{reinterpret_cast<const Collider2D*>((uintptr_t)(0x1000 + 16 * i)),
                                        reinterpret_cast<const Collider2D*>((uintptr_t)(0x1000 + 16 * j)), 2 + 2 * i,
                                        2 + 2 * j});
    ColliderPairTable table;
    std::map<size_t, int> model;
    uint32_t random = 12345u;
    auto next = [&random](size_t below) {
        // The fixed seed makes a failure repeatable, and the unsigned arithmetic wraps by
        // definition. The low eight bits are dropped because in a generator of this kind they
        // repeat after short periods.
        random = random * 1664525u + 1013904223u;
        return (size_t)(random >> 8) % below;
    };
    // Rounds that grow the table, then shrink it, then grow it again.
    const struct
    {
        int inserts, erases;
    } rounds[] = {{50, 0}, {400, 20}, {300, 200}, {10, 500}, {5, 50}, {600, 100}, {0, 0}};
    int value = 0;
    for (const auto& round : rounds)
    {
        for (int n = 0; n < round.inserts; ++n)
        {
            const size_t k = next(keys.size());
            // The index operator adds a missing pair and otherwise finds the existing one, so a
            // key drawn twice is overwritten here just as in the map.
            table[keys[k]].contactCount = ++value;
            model[k] = value;
        }
        for (int n = 0; n < round.erases; ++n)
        {
            const size_t k = next(keys.size());
            auto found = table.find(keys[k]);
            // The drawn key may never have been inserted or may be erased already, so both
            // outcomes of find are put to the test.
            ASSERT_EQ(model.count(k) != 0, found != table.end()) << k;
            if (found != table.end())
                table.erase(found);
            model.erase(k);
        }
        // A walk that erases as it goes, as the step's report does: odd values go, even ones are kept.
        size_t walked = 0;
        for (auto it = table.begin(); it != table.end();)
        {
            ++walked;
            // erase gives back the iterator to go on with. Advancing the old one would use an
            // entry that no longer exists, and skipping ahead after an erase would miss one, which
            // the count of visits would show.
            if ((it->second.contactCount & 1) != 0)
                it = table.erase(it);
            else
                ++it;
        }
        // Compared before the map loses its odd values: the walk has to have met each entry the
        // table held when it began, once.
        EXPECT_EQ(model.size(), walked);
        for (auto it = model.begin(); it != model.end();)
            it = (it->second & 1) != 0 ? model.erase(it) : std::next(it);
        ASSERT_EQ(model.size(), table.size());
        // Asks for all 780 keys and not just those in the map, so entries that should be gone are
        // noticed as well as entries that were lost.
        for (size_t k = 0; k < keys.size(); ++k)
        {
            auto found = table.find(keys[k]);
            ASSERT_EQ(model.count(k) != 0, found != table.end()) << k;
            if (found != table.end())
            {
                EXPECT_EQ(model[k], found->second.contactCount) << k;
            }
        }
    }
    table.clear();
    EXPECT_EQ(0u, table.size());
    EXPECT_TRUE(table.begin() == table.end());
    EXPECT_TRUE(table.find(keys[0]) == table.end());
}

TEST_F(Physics2DWorldFixture, OneRecordPerColliderPairWhateverTheFixtureContacts)
{
    // A flat chain of two edges; the box rests across their shared vertex and touches both.
    EdgeCollider2D* edge = Add<EdgeCollider2D>(Make("Floor", Vector3f(0, 0, 0)));
    const Vector2f points[] = {Vector2f(-2, 0), Vector2f(0, 0), Vector2f(2, 0)};
    edge->SetPoints(points, 3);
    Rigidbody2D* body = Body("Box", Vector3f(0.0f, 0.3f, 0.0f), Vector2f(0.4f, 0.4f));
    Steps(30);
    // A reference to the live table, so the later checks see the state after the further steps.
    const CollisionListener2D::PairTable& pairs = GetCollisionListener2D()->GetPairTable();
    ASSERT_EQ(1u, pairs.size());
    // There is one record for the two colliders and it counts the engine's contacts, one for each
    // edge. Messages follow the record, hence a single enter for two contacts.
    EXPECT_EQ(2, pairs.begin()->second.engineContactCount);
    EXPECT_EQ(1u, CountReceived("Box", "OnCollisionEnter2D"));
    // Sliding onto one edge ends one of the two contacts: still touching, no exit.
    body->SetPosition(Vector2f(1.0f, body->GetPosition().y));
    // At x 1 the box spans 0.8 to 1.2, well clear of the shared vertex at 0, so one edge is left
    // under it.
    Steps(5);
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(1, pairs.begin()->second.engineContactCount);
    EXPECT_EQ(0u, CountReceived("Box", "OnCollisionExit2D"));
    EXPECT_TRUE(Manager().IsTouching(edge, body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>()));
}

// A layer change wakes the sleeping body and decides its touching pairs again; a moved transform
// moves the body at once.
TEST_F(Physics2DWorldFixture, ALayerChangeWakesTheBodyAndDropsPairsItsNewLayerIgnores)
{
    Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    Rigidbody2D* body = Body("Box", Vector3f(0.0f, 0.4f, 0.0f));
    for (int i = 0; i < 400 && !body->IsSleeping(); ++i)
        Steps(1);
    ASSERT_TRUE(body->IsSleeping());
    // The ground stays on layer 0, so nothing changes for this pair until the box moves to layer
    // 5.
    m_Settings->IgnoreLayerCollision(0, 5, true);
    GameObject& go = *body->GetGameObjectPtr();
    go.SetLayer(5);
    // Without the wake-up the sleeping body would stay hanging over ground that no longer holds
    // it.
    EXPECT_FALSE(body->IsSleeping());
    Steps(30);
    // It rested at about 0.3, so it has fallen through the ground. The lost contact is reported as
    // an ordinary exit.
    EXPECT_LT(body->GetPosition().y, -0.5f);
    EXPECT_EQ(1u, CountReceived("Box", "OnCollisionExit2D"));

    go.QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 5.0f, 0.0f));
    // Checked without a step: the write to the transform alone has to move the body.
    EXPECT_FLOAT_EQ(3.0f, body->GetPosition().x);
    EXPECT_FLOAT_EQ(5.0f, body->GetPosition().y);
}

TEST_F(Physics2DWorldFixture, IgnoredLayersAndPairsDoNotCollide)
{
    BoxCollider2D* ground = Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    Rigidbody2D* body = Body("Box", Vector3f(0.0f, 1.0f, 0.0f));
    BoxCollider2D* box = body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>();
    Manager().IgnoreCollision(ground, box, true);
    // Set as (ground, box) and asked as (box, ground): the pair has no order.
    EXPECT_TRUE(Manager().GetIgnoreCollision(box, ground));
    Steps(60);
    EXPECT_LT(body->GetPosition().y, -1.0f);
    EXPECT_EQ(0u, CountReceived("Box", "OnCollisionEnter2D"));
}

// Constant forces ---------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, ConstantForcePushesOnlyItsOwnGameObjectsBody)
{
    Rigidbody2D* body = Body("Pushed", Vector3f(0, 0, 0));
    body->SetRotation(90.0f);
    // Added to the body's own game object. The body is turned first, so the world force and the
    // relative one come out along different axes.
    ConstantForce2D* force = Add<ConstantForce2D>(*body->GetGameObjectPtr());
    force->SetTorque(90.0f);
    force->SetForce(Vector2f(1.0f, 0.0f));
    force->SetRelativeForce(Vector2f(2.0f, 0.0f));
    force->FixedUpdate();
    // The torque is scaled like an angle in degrees: 90 * pi / 180 = 1.5707964.
    EXPECT_FLOAT_EQ(1.5707964f, body->GetBody()->GetTorque());
    // The local force turned by the body's quarter turn.
    EXPECT_NEAR(1.0f, body->GetBody()->GetForce().x, 1e-5f);
    // Turned by 90 degrees, the local (2, 0) is (0, 2) in the world. With the world force of (1,
    // 0) the sum is (1, 2).
    EXPECT_NEAR(2.0f, body->GetBody()->GetForce().y, 1e-5f);

    GameObject& child = Make("Child", Vector3f(0, 0, 0), body->GetGameObjectPtr()->QueryComponent<Transform>());
    ConstantForce2D* onChild = Add<ConstantForce2D>(child);
    onChild->SetTorque(1000.0f);
    // The child has no rigid body of its own. Its torque is not passed up to the parent's body, so
    // the body's sum stays as it was.
    onChild->FixedUpdate();
    EXPECT_FLOAT_EQ(1.5707964f, body->GetBody()->GetTorque());

    force->SetForce(Vector2f(NAN, 0.0f));
    force->SetTorque(INFINITY);
    // A script's non-finite force is kept as given but never reaches the body.
    force->SetRelativeForce(Vector2f(0.0f, -INFINITY));
    force->FixedUpdate();
    // No step has cleared the sums, so they still hold what the first update added. Had a NaN or
    // an infinity got in, it would have replaced them.
    EXPECT_FLOAT_EQ(1.5707964f, body->GetBody()->GetTorque());
    EXPECT_NEAR(1.0f, body->GetBody()->GetForce().x, 1e-5f);
    Steps(1);
    EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
    EXPECT_TRUE(std::isfinite(body->GetRotation()));
    // Replaces the non-finite values the component had kept with 0.
    force->CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, force->GetForce().x);
    EXPECT_FLOAT_EQ(0.0f, force->GetTorque());
}

// Queries ------------------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, OverlapPointAnswersTheColliderOfTheSmallestDepth)
{
    // A collider's depth is the z of its game object. The smallest one is created second, so the
    // order of creation cannot give the right answer by chance.
    const float depths[] = {3.0f, -2.0f, 5.0f};
    BoxCollider2D* boxes[3];
    for (int i = 0; i < 3; ++i)
        boxes[i] = Ground("Layered", Vector3f(0.0f, 0.0f, depths[i]), Vector2f(2.0f, 2.0f));
    EXPECT_EQ(boxes[1], Physics2DQueries::OverlapPoint(Vector2f(0.5f, 0.5f), -1, -INFINITY, INFINITY, nullptr));
    // The limits come reversed and are put in order: from 0 to 4 there is just the collider at
    // depth 3.
    EXPECT_EQ(boxes[0], Physics2DQueries::OverlapPoint(Vector2f(0.5f, 0.5f), -1, 4.0f, 0.0f, nullptr));
    EXPECT_EQ(nullptr, Physics2DQueries::OverlapPoint(Vector2f(5.0f, 0.5f), -1, -INFINITY, INFINITY, nullptr));
    std::vector<Collider2D*> all;
    // The ignored collider is left out and the other two are listed by depth, 3 before 5.
    EXPECT_EQ(2, Physics2DQueries::OverlapPointAll(Vector2f(0.5f, 0.5f), -1, -INFINITY, INFINITY, boxes[1], all));
    EXPECT_EQ(boxes[0], all[0]);
}

TEST_F(Physics2DWorldFixture, RaysReportHitsInOrderAndUnlimitedFractionsAreDistances)
{
    Ground("Near", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    Ground("Far", Vector3f(13.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    m_Settings->SetQueriesStartInColliders(false);
    const struct
    {
        Vector2f origin;
        bool startInColliders;
        const char* first;
        // Far's left side is at 12.5, so from x 2 it is 10.5 away. An unlimited ray reports that
        // distance as the fraction too, and the direction's length of 3 does not scale either
        // number.
        float fraction, distance;
    } cases[] = {
        {Vector2f(2.0f, 0.0f), false, "Far", 10.5f, 10.5f},
        {Vector2f(-0.5f, 0.0f), false, "Far", 13.0f, 13.0f},
        {Vector2f(0.0f, 0.0f), true, "Near", 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        QueryHit2D hits[4];
        const int count = Physics2DQueries::Raycast(c.origin, Vector2f(3.0f, 0.0f), INFINITY, -1, -INFINITY, INFINITY,
                                                    nullptr, c.startInColliders, hits, 4);
        ASSERT_LE(1, count) << c.origin.x;
        EXPECT_STREQ(c.first, hits[0].collider->GetGameObjectPtr()->GetName()) << c.origin.x;
        EXPECT_NEAR(c.fraction, hits[0].fraction, 1e-3f) << c.origin.x;
        EXPECT_NEAR(c.distance, hits[0].distance, 1e-3f) << c.origin.x;
        if (c.startInColliders)
        {
            // A ray that starts inside a collider hits it at once, and with no surface crossed the
            // normal is simply the reversed direction.
            EXPECT_FLOAT_EQ(-1.0f, hits[0].normal.x);
            ASSERT_EQ(2, count);
            // The ray goes on after the collider it started in, and Far follows at 12.5.
            EXPECT_NEAR(12.5f, hits[1].fraction, 1e-3f);
        }
    }
    QueryHit2D limited[2];
    ASSERT_EQ(1, Physics2DQueries::Raycast(Vector2f(2.0f, 0.0f), Vector2f(1.0f, 0.0f), 21.0f, -1, -INFINITY, INFINITY,
                                           nullptr, false, limited, 2));
    // With a limit the fraction is a share of it: 10.5 of 21 is 0.5.
    EXPECT_NEAR(0.5f, limited[0].fraction, 1e-4f);
    EXPECT_EQ(0, Physics2DQueries::Raycast(Vector2f(2.0f, 0.0f), Vector2f(1.0f, 0.0f), 21.0f, -1, -INFINITY, INFINITY,
                                           nullptr, false, limited, 0));
}

TEST_F(Physics2DWorldFixture, ACameraRayFindsTheColliderAtItsDepthAndBatchesStopAfterTheLimit)
{
    Ground("Target", Vector3f(1.0f, 1.0f, 4.0f), Vector2f(2.0f, 2.0f));
    RaycastHit2D hit;
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(1.5f, 1.5f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)), INFINITY, -1, hit));
    // The ray runs along z and meets the collider where it reaches the collider's depth: from -10
    // to 4 is 14. What decides the hit is the x and y the ray has there, so the next ray, at x 5,
    // passes the target.
    EXPECT_FLOAT_EQ(14.0f, hit.distance);
    EXPECT_EQ("Target", std::string(Manager().GetGameObjectForRaycastHit(hit)->GetName()));
    EXPECT_FALSE(Manager().Raycast(Ray(Vector3f(5.0f, 1.5f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)), INFINITY, -1, hit));

    Ground("Wall", Vector3f(10.0f, 0.0f, 0.0f), Vector2f(1.0f, 40.0f));
    std::vector<BatchedRaycast> rays;
    for (int i = 0; i < 5; ++i)
        rays.push_back(BatchedRaycast{i, Vector3f(5.0f, (float)i, 0.0f), Vector3f(15.0f, (float)i, 2.0f), 0.0f});
    std::vector<BatchedRaycastResult> results(rays.size());
    // The batch stops once the count has gone past the limit of 2, so three of the five hits are
    // written. The results need room for one more than the limit.
    EXPECT_EQ(3, Manager().BatchIntersect(rays.data(), rays.size(), results.data(), 0xFFFFFFFFu, 2));
    EXPECT_EQ(2, results[2].index);
    // The wall's side is at 9.5, and the point is reported 0.01 in front of it.
    EXPECT_NEAR(9.5f - 0.01f, results[2].point.x, 1e-4f);
    // The z is that of the segment's end. It is not interpolated, which at this fraction would
    // give about 0.9.
    EXPECT_FLOAT_EQ(2.0f, results[2].point.z);
    // Without a rigid body the collider's ID stands in for the body's.
    EXPECT_EQ(results[2].colliderInstanceID, results[2].bodyInstanceID);
}

// The particles' trigger test: a segment inside or crossing any shape of the collider, every edge of
// an edge collider included.
TEST_F(Physics2DWorldFixture, BatchedOverlapsFindSegmentsCrossingAnyShapeOfTheCollider)
{
    EdgeCollider2D* edge = Add<EdgeCollider2D>(Make("Fence", Vector3f(0, 0, 0)));
    // A zigzag of three edges, so that a test of the first edge alone would fail two of the cases
    // below.
    const Vector2f points[] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 2), Vector2f(4, 2)};
    ASSERT_TRUE(edge->SetPoints(points, 4));
    BoxCollider2D* box = Ground("Crate", Vector3f(10, 0, 0), Vector2f(1.0f, 1.0f));
    const int ids[] = {edge->GetInstanceID(), box->GetInstanceID()};
    Ostra::Component* colliders[2] = {};
    // Turns the IDs into components once; the overlap calls then work on these pointers.
    ASSERT_EQ(2, Manager().BatchOverlapInit(ids, 2, colliders));
    const struct
    {
        Vector3f from, to;
        bool inside;
    } cases[] = {
        {Vector3f(1, -1, 0), Vector3f(1, 1, 0), true},     // the first edge
        {Vector3f(1, 1, 0), Vector3f(3, 1, 0), true},      // the second
        {Vector3f(3, 1, 0), Vector3f(3, 3, 0), true},      // the third
        {Vector3f(3, 0.5f, 0), Vector3f(3, 1.5f, 0), false}, // beside them all
        {Vector3f(10.1f, 0.1f, 0), Vector3f(10.2f, 0.2f, 0), true}, // inside the box
        {Vector3f(8, 3, 0), Vector3f(12, 3, 0), false},
    };
    for (const auto& c : cases)
    {
        // The answer is written into the same structure, which starts out as not inside.
        BatchedOverlap overlap{0, c.from, c.to, 0.0f, false};
        Manager().BatchOverlap(&overlap, 1, colliders, 2);
        EXPECT_EQ(c.inside, overlap.inside) << c.from.x << ", " << c.from.y << " to " << c.to.x << ", " << c.to.y;
    }
}

// Polygon colliders --------------------------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, PolygonPathsBecomeConvexPiecesOrNoShape)
{
    const struct
    {
        const char* name;
        std::vector<Vector2f> path;
        // A range, because the L can be cut in more than one way; the square in either winding
        // must come out as one piece.
        int minPieces, maxPieces;
        // 1 when no shape comes of the path, be it points in a line, too few of them or a point
        // too far out, and 0 otherwise.
        int errorState;
    } cases[] = {
        {"L", {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1), Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)}, 2, 4, 0},
        {"square", {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)}, 1, 1, 0},
        {"clockwise square", {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)}, 1, 1, 0},
        {"collinear", {Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 0)}, 0, 0, 1},
        {"two points", {Vector2f(0, 0), Vector2f(1, 0)}, 0, 0, 1},
        {"far away", {Vector2f(0, 0), Vector2f(2000000, 0), Vector2f(0, 1)}, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        PolygonCollider2D* polygon = Add<PolygonCollider2D>(Make(c.name, Vector3f(0, 0, 0)));
        Polygon2D::Path path;
        path.assign(c.path.data(), c.path.data() + c.path.size());
        polygon->GetPoly().SetPathCount(1);
        polygon->GetPoly().SetPath(0, path);
        // Setting the path changes the stored outline only. The shapes are built from it here, so
        // leaving this out would test the old ones.
        polygon->RefreshPoly();
        EXPECT_LE(c.minPieces, polygon->GetShapeCount()) << c.name;
        EXPECT_GE(c.maxPieces, polygon->GetShapeCount()) << c.name;
        EXPECT_EQ(c.errorState, polygon->GetErrorState()) << c.name;
        // Box2D's polygon shapes hold at most 8 corners.
        for (b2Fixture* fixture : polygon->GetFixtures())
            EXPECT_LE(static_cast<const b2PolygonShape*>(fixture->GetShape())->m_count, 8) << c.name;
    }
}

TEST_F(Physics2DWorldFixture, PolygonHolesFollowTheOddRule)
{
    PolygonCollider2D* ring = Add<PolygonCollider2D>(Make("Ring", Vector3f(0, 0, 0)));
    const Vector2f outer[] = {Vector2f(-2, -2), Vector2f(2, -2), Vector2f(2, 2), Vector2f(-2, 2)};
    // Wound the same way as the outer square, so the hole cannot come from the direction. It comes
    // from counting: a point inside both outlines lies in an even number of them and is outside.
    const Vector2f inner[] = {Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 1), Vector2f(-1, 1)};
    Polygon2D::Path a, b;
    a.assign(outer, outer + 4);
    b.assign(inner, inner + 4);
    ring->GetPoly().SetPathCount(2);
    ring->GetPoly().SetPath(0, a);
    ring->GetPoly().SetPath(1, b);
    ring->RefreshPoly();
    EXPECT_LE(2, ring->GetShapeCount());
    EXPECT_EQ(0, ring->GetErrorState());
    // 1.5 lies between the inner side at 1 and the outer side at 2, so it is in the ring; the
    // origin is in the hole.
    EXPECT_TRUE(ring->OverlapPoint(Vector2f(1.5f, 0.0f)));
    EXPECT_FALSE(ring->OverlapPoint(Vector2f(0.0f, 0.0f)));
}

namespace
{
// Walks counter-clockwise round the origin with two radii in turn. Equal radii give a regular
// polygon and different ones a star. A star needs an even number of points, as otherwise the last
// and the first would both take the outer radius.
std::vector<Vector2f> RegularPath(int points, float outer, float inner)
{
    std::vector<Vector2f> path;
    for (int i = 0; i < points; ++i)
    {
        const float angle = (float)i * 6.2831853f / (float)points;
        const float radius = (i % 2) == 0 ? outer : inner;
        path.push_back(Vector2f(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return path;
}

// The shoelace sum: positive for a counter-clockwise path and negative for a clockwise one. The
// index wraps round, so the path is closed without repeating its first point.
float SignedArea(const std::vector<Vector2f>& path)
{
    float area = 0.0f;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return area;
}
} // namespace

TEST(Physics2DDecomposition, PiecesAreConvexCounterClockwiseAndCoverThePathsExactly)
{
    // A 2 x 2 square listed clockwise; its area is the 4 taken off the octagon's in the table.
    const std::vector<Vector2f> hole = {Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)};
    const struct
    {
        const char* name;
        std::vector<std::vector<Vector2f>> contours;
        float area;
        // What the greedy merge reaches: fewer pieces mean fewer fixtures to collide.
        size_t maxPieces;
    } cases[] = {
        {"octagon", {RegularPath(8, 3.0f, 3.0f)}, SignedArea(RegularPath(8, 3.0f, 3.0f)), 1},
        {"16-gon", {RegularPath(16, 3.0f, 3.0f)}, SignedArea(RegularPath(16, 3.0f, 3.0f)), 3},
        {"200-point star", {RegularPath(200, 10.0f, 8.0f)}, SignedArea(RegularPath(200, 10.0f, 8.0f)), 113},
        {"octagon with a hole", {RegularPath(8, 4.0f, 4.0f), hole}, SignedArea(RegularPath(8, 4.0f, 4.0f)) - 4.0f, 5},
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<Vector2f>> pieces;
        ASSERT_TRUE(Physics2DDecomposition::ConvexPieces(c.contours, pieces)) << c.name;
        // An octagon fits into one piece of 8 corners. The 16-gon takes 14 triangles and a piece
        // of 8 corners holds 6 of them, so 3 pieces is the least possible.
        EXPECT_LE(pieces.size(), c.maxPieces) << c.name;
        float total = 0.0f;
        for (const std::vector<Vector2f>& piece : pieces)
        {
            ASSERT_GE(piece.size(), 3u) << c.name;
            ASSERT_LE(piece.size(), 8u) << c.name;
            for (size_t i = 0; i < piece.size(); ++i)
            {
                const Vector2f& a = piece[i];
                const Vector2f& b = piece[(i + 1) % piece.size()];
                const Vector2f& d = piece[(i + 2) % piece.size()];
                // The cross product for three corners in a row. It is positive for a left turn and
                // 0 for a straight run, so no corner of a counter-clockwise piece may turn right.
                EXPECT_GE((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0.0f) << c.name << " corner " << i;
            }
            const float area = SignedArea(piece);
            EXPECT_GT(area, 0.0f) << c.name;
            total += area;
        }
        // No triangle lost or counted twice by the merging.
        EXPECT_NEAR(c.area, total, 1e-3f * c.area) << c.name;
    }
}

TEST_F(Physics2DWorldFixture, AConcaveColliderTouchingWithTwoPiecesMakesOneRecord)
{
    // A "U": a box laid across its two prongs touches two of its convex pieces.
    PolygonCollider2D* u = Add<PolygonCollider2D>(Make("U", Vector3f(0, 0, 0)));
    const Vector2f outline[] = {Vector2f(-2, -1), Vector2f(2, -1), Vector2f(2, 1), Vector2f(1, 1),
                                Vector2f(1, 0),   Vector2f(-1, 0), Vector2f(-1, 1), Vector2f(-2, 1)};
    Polygon2D::Path path;
    path.assign(outline, outline + 8);
    u->GetPoly().SetPathCount(1);
    u->GetPoly().SetPath(0, path);
    u->RefreshPoly();
    // With fewer than two pieces the lid could not touch two of them, and the rest of the test
    // would prove nothing.
    ASSERT_LE(2, u->GetShapeCount());
    // 3 wide, so it spans -1.5 to 1.5 and rests on both prongs, which stand from 1 to 2 on either
    // side.
    Rigidbody2D* body = Body("Lid", Vector3f(0.0f, 1.25f, 0.0f), Vector2f(3.0f, 0.4f));
    Steps(30);
    const CollisionListener2D::PairTable& pairs = GetCollisionListener2D()->GetPairTable();
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(2, pairs.begin()->second.engineContactCount);
    EXPECT_EQ(1u, CountReceived("Lid", "OnCollisionEnter2D"));
    // Moved right until it rests on one prong only: one of the two contacts ends, and no exit comes.
    body->SetPosition(Vector2f(2.2f, body->GetPosition().y));
    // At x 2.2 the lid spans 0.7 to 3.7, clear of the left prong. Its centre is past the right
    // prong's edge at 2, so the steps are few, before it can tip off.
    Steps(3);
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(1, pairs.begin()->second.engineContactCount);
    EXPECT_EQ(0u, CountReceived("Lid", "OnCollisionExit2D"));
}

TEST_F(Physics2DWorldFixture, AReceiverDisablingItsColliderStopsTheOtherSideOnlyWhenTheSettingsSaySo)
{
    for (bool stop : {false, true})
    {
        m_Settings->SetChangeStopsCallbacks(stop);
        // The hook runs while the first side is being told of the enter, before the second has its
        // turn, so the pair changes in the middle of its own report.
        Physics2DTestWorld::OnReceived() = [](const Physics2DTestWorld::Received& r, Ostra::Component& receiver) {
            if (r.message == "OnCollisionEnter2D")
                if (Collider2D* own = receiver.GetGameObjectPtr()->QueryComponent<Collider2D>())
                    own->SetEnabled(false);
        };
        BoxCollider2D* ground = Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
        Rigidbody2D* body = Body("Box", Vector3f(0.0f, 0.4f, 0.0f));
        Messages().clear();
        Steps(10);
        size_t enters = 0;
        for (const Physics2DTestWorld::Received& r : Messages())
            enters += r.message == "OnCollisionEnter2D" ? 1 : 0;
        // With the setting on, the side that has not been told yet hears nothing more; with it
        // off, both enters go out.
        EXPECT_EQ(stop ? 1u : 2u, enters) << stop;
        // Nothing more is said about the pair once a side is gone: no stay, no exit.
        EXPECT_EQ(0u, CountReceived("Box", "OnCollisionStay2D") + CountReceived("Ground", "OnCollisionStay2D")) << stop;
        EXPECT_EQ(0u, CountReceived("Box", "OnCollisionExit2D") + CountReceived("Ground", "OnCollisionExit2D")) << stop;
        // The hook is shared state and would otherwise act on the next round's objects too.
        Physics2DTestWorld::OnReceived() = nullptr;
        DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
        DestroyObjectHighLevel(ground->GetGameObjectPtr(), true);
    }
}

// While the step reports its pairs a receiver may not destroy at once (the report goes on using both
// sides): the refusal is logged and both stay. It may deactivate either side, which ends the pair
// without another word to either.
TEST_F(Physics2DWorldFixture, AReceiverMayDeactivateButNotDestroyASideDuringTheReport)
{
    enum Action
    {
        kDestroy,
        kDeactivate
    };
    const struct
    {
        bool trigger;
        bool onSelf;
        Action action;
    } cases[] = {{false, false, kDestroy},    {false, true, kDestroy},    {true, false, kDestroy},
                 {true, true, kDestroy},      {false, false, kDeactivate}, {false, true, kDeactivate},
                 {true, false, kDeactivate},  {true, true, kDeactivate}};
    for (const auto& c : cases)
    {
        LogCapture log;
        // Static, so the lambda can use them without capturing anything; they are set anew for
        // each case.
        static int target;
        static Action action;
        action = c.action;
        Physics2DTestWorld::OnReceived() = [](const Physics2DTestWorld::Received& r, Ostra::Component&) {
            // Acts on the box's own enter alone, so there is one action in each case whichever
            // side it is aimed at.
            if (r.receiver != "Box" || (r.message != "OnCollisionEnter2D" && r.message != "OnTriggerEnter2D"))
                return;
            GameObject* go = static_cast<GameObject*>(Object::IDToPointer(target));
            if (action == kDestroy)
                DestroyObjectHighLevel(go, true);
            else
                go->Deactivate();
        };
        BoxCollider2D* ground = Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
        ground->SetIsTrigger(c.trigger);
        Rigidbody2D* body = Body("Box", Vector3f(0.0f, 0.4f, 0.0f));
        GameObject* self = body->GetGameObjectPtr();
        GameObject* other = ground->GetGameObjectPtr();
        target = (c.onSelf ? self : other)->GetInstanceID();
        Messages().clear();
        Steps(20);
        Physics2DTestWorld::OnReceived() = nullptr;
        const std::string label = std::to_string(c.trigger) + std::to_string(c.onSelf) + std::to_string(c.action);
        EXPECT_EQ(1u, CountReceived("Box", c.trigger ? "OnTriggerEnter2D" : "OnCollisionEnter2D")) << label;
        // The target has to exist after either action: the destruction was refused, and
        // deactivating an object does not destroy it.
        ASSERT_NE(nullptr, Object::IDToPointer(target)) << label;
        const size_t stays = CountReceived("Box", "OnCollisionStay2D") + CountReceived("Box", "OnTriggerStay2D") +
                             CountReceived("Ground", "OnCollisionStay2D") + CountReceived("Ground", "OnTriggerStay2D");
        const size_t exits = CountReceived("Box", "OnCollisionExit2D") + CountReceived("Box", "OnTriggerExit2D") +
                             CountReceived("Ground", "OnCollisionExit2D") + CountReceived("Ground", "OnTriggerExit2D");
        if (c.action == kDestroy)
        {
            EXPECT_EQ(1u, LogCapture::Count("Destroying GameObjects immediately is not permitted during physics "
                                            "trigger/contact"))
                << label;
            // After the refusal the pair is as it was, so the stays go on.
            EXPECT_LT(0u, stays) << label;
        }
        else
        {
            EXPECT_EQ(0u, stays) << label;
            EXPECT_EQ(0u, exits) << label;
            // Deactivating removes the pair's record at once, so there is nothing left from which
            // a stay or an exit could be sent.
            EXPECT_TRUE(GetCollisionListener2D()->GetPairTable().empty()) << label;
        }
        // Outside the report both go at once, and the world steps on.
        DestroyObjectHighLevel(self, true);
        DestroyObjectHighLevel(other, true);
        Steps(2);
    }
}

// Receivers that rebuild a side's shapes or change its body during the report: each change is taken
// at once, the report carries on over what is left, and nothing of the old shapes is touched.
TEST_F(Physics2DWorldFixture, AReceiverRebuildingEitherSideDuringTheReportIsSafe)
{
    enum Change
    {
        kResize,
        kMakeTrigger,
        kMoveOffset,
        kMakeKinematic,
        kUnsimulate,
        kAddCollider,
        kDisableCollider
    };
    const Change changes[] = {kResize,     kMakeTrigger, kMoveOffset, kMakeKinematic,
                              kUnsimulate, kAddCollider, kDisableCollider};
    for (Change change : changes)
        for (bool onGround : {false, true})
        {
            static Change current;
            static bool groundSide;
            current = change;
            groundSide = onGround;
            Physics2DTestWorld::OnReceived() = [](const Physics2DTestWorld::Received& r, Ostra::Component& receiver) {
                // Lets just the chosen side make its change, so a failure can be pinned to one
                // change on one side.
                if (r.message != "OnCollisionEnter2D" || (r.receiver == "Ground") != groundSide)
                    return;
                GameObject& go = *receiver.GetGameObjectPtr();
                BoxCollider2D* box = go.QueryComponent<BoxCollider2D>();
                Rigidbody2D* body = go.QueryComponent<Rigidbody2D>();
                switch (current)
                {
                case kResize: box->SetSize(Vector2f(0.2f, 0.2f)); break;
                case kMakeTrigger: box->SetIsTrigger(true); break;
                case kMoveOffset: box->SetOffset(Vector2f(0.0f, 3.0f)); break;
                case kMakeKinematic:
                    // The ground has no rigid body, so on that side this change and the next do
                    // nothing.
                    if (body != nullptr)
                        body->SetIsKinematic(true);
                    break;
                case kUnsimulate:
                    if (body != nullptr)
                        body->SetSimulated(false);
                    break;
                case kAddCollider: AddComponent(go, CircleCollider2D::GetClassIDStatic(), nullptr, nullptr); break;
                case kDisableCollider: box->SetEnabled(false); break;
                }
            };
            BoxCollider2D* ground = Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
            Rigidbody2D* body = Body("Box", Vector3f(0.0f, 0.4f, 0.0f));
            Messages().clear();
            Steps(30);
            Physics2DTestWorld::OnReceived() = nullptr;
            // At least one and not exactly one: a change can part the two and let them meet again,
            // which is a new enter.
            EXPECT_LE(1u, CountReceived("Box", "OnCollisionEnter2D")) << change << onGround;
            EXPECT_TRUE(std::isfinite(body->GetPosition().y)) << change << onGround;
            DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
            DestroyObjectHighLevel(ground->GetGameObjectPtr(), true);
            Steps(2);
            // Once both objects are gone no record may be left, since it would point to destroyed
            // colliders.
            EXPECT_TRUE(GetCollisionListener2D()->GetPairTable().empty()) << change << onGround;
        }
}

TEST_F(Physics2DWorldFixture, ComponentsOutlivingTheWorldLetGoOfIt)
{
    Rigidbody2D* body = Body("Survivor", Vector3f(0, 1, 0));
    BoxCollider2D* box = body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>();
    BoxCollider2D* ground = Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    CleanupPhysicsManager2D();
    // Ending the world has to clear the components' pointers to bodies and fixtures. Their
    // destruction below would otherwise work on memory that went with the world.
    EXPECT_EQ(nullptr, body->GetBody());
    EXPECT_EQ(0, box->GetShapeCount());
    EXPECT_EQ(0, ground->GetShapeCount());
    // Their destruction touches nothing of the old world.
    DestroyObjectHighLevel(body->GetGameObjectPtr(), true);
    DestroyObjectHighLevel(ground->GetGameObjectPtr(), true);
    // Gives whatever runs after this test a world again.
    InitializePhysicsManager2D();
    EXPECT_NE(nullptr, GetPhysicsWorld2D());
}

TEST_F(Physics2DWorldFixture, ACircleCastStopsWhereTheCircleFirstTouches)
{
    Ground("Wall", Vector3f(5.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    Ground("Behind", Vector3f(8.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    const struct
    {
        float radius, distance;
        size_t hits;
        // The wall's side is at 4.5, so a circle of radius 0.5 stops with its centre at 4. That is
        // 0.4 of a cast of 10, and 4 when the cast has no limit. A cast of 3 falls short, and the
        // tiny radius of 0.00005 finds nothing at all.
        float centroidX, fraction;
    } cases[] = {
        {0.5f, 10.0f, 2, 4.0f, 0.4f},
        {0.5f, INFINITY, 2, 4.0f, 4.0f},
        {0.5f, 3.0f, 0, 0.0f, 0.0f},
        {0.00005f, 10.0f, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        std::vector<QueryHit2D> hits;
        Physics2DQueries::CircleCastAll(Vector2f(0, 0), c.radius, Vector2f(2.0f, 0.0f), c.distance, -1, -INFINITY, INFINITY,
                                        nullptr, hits);
        ASSERT_EQ(c.hits, hits.size()) << c.radius << " " << c.distance;
        if (hits.empty())
            continue;
        // The wall's skin stops the circle a little early.
        EXPECT_NEAR(c.centroidX, hits[0].centroid.x, 0.02f) << c.distance;
        EXPECT_NEAR(c.fraction, hits[0].fraction, 0.02f) << c.distance;
        EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-3f) << c.distance;
        // The point lies on the wall's surface, half a unit ahead of the circle's centre.
        EXPECT_NEAR(4.5f, hits[0].point.x, 0.02f) << c.distance;
        EXPECT_STREQ("Wall", hits[0].collider->GetGameObjectPtr()->GetName());
    }
    // Particles of a radius cast circles: one passing just above a ray's reach still hits.
    std::vector<BatchedRaycast> rays = {BatchedRaycast{7, Vector3f(0.0f, 2.3f, 0.0f), Vector3f(10.0f, 2.3f, 1.0f), 0.4f}};
    std::vector<BatchedRaycastResult> results(1);
    // The wall reaches up to y 2. The circle's lower edge is at 2.3 - 0.4 = 1.9 and touches it,
    // while the plain ray at 2.3 passes above.
    ASSERT_EQ(1, Manager().BatchIntersect(rays.data(), rays.size(), results.data(), 0xFFFFFFFFu, 4));
    EXPECT_EQ(7, results[0].index);
    rays[0].radius = 0.0f;
    EXPECT_EQ(0, Manager().BatchIntersect(rays.data(), rays.size(), results.data(), 0xFFFFFFFFu, 4));
}

namespace
{
// Joins the names in hit order with single spaces, so one comparison covers the order, the number
// of hits and duplicates.
std::string HitNames(const std::vector<QueryHit2D>& hits)
{
    std::string names;
    for (const QueryHit2D& hit : hits)
        names += std::string(names.empty() ? "" : " ") + hit.collider->GetGameObjectPtr()->GetName();
    return names;
}

// One collider of two separate squares, [16, 17] and [18, 19] across, [-1, 1] high.
void AddTwins(PolygonCollider2D* twins)
{
    twins->GetPoly().SetPathCount(2);
    for (int i = 0; i < 2; ++i)
    {
        const float x = 16.0f + 2.0f * (float)i;
        const Vector2f square[] = {Vector2f(x, -1), Vector2f(x + 1, -1), Vector2f(x + 1, 1), Vector2f(x, 1)};
        Polygon2D::Path path;
        path.assign(square, square + 4);
        twins->GetPoly().SetPath(i, path);
    }
    // Both squares are set before the shapes are built, so they end up as pieces of one collider.
    twins->RefreshPoly();
}

// The same form for overlap results. Entries are followed unchecked, so a null in the list is not
// allowed.
std::string ColliderNames(const std::vector<Collider2D*>& colliders)
{
    std::string names;
    for (const Collider2D* collider : colliders)
        names += std::string(names.empty() ? "" : " ") + collider->GetGameObjectPtr()->GetName();
    return names;
}
} // namespace

TEST_F(Physics2DWorldFixture, BoxAndColliderCastsFindEachColliderOnceInOrderAlongTheSweep)
{
    Ground("Wall", Vector3f(5.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    Ground("Behind", Vector3f(8.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    Ground("Pair", Vector3f(12.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    // Two pieces of one collider: it is hit once, at the nearer piece.
    AddTwins(Add<PolygonCollider2D>(Make("Twins", Vector3f(0.0f, 0.0f, 0.0f))));
    Rigidbody2D* mover = Body("Mover", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    mover->SetGravityScale(0.0f);
    // Placed 6 above the wall and cast downwards, as a collider without a rigid body of its own.
    BoxCollider2D* probe = Ground("Probe", Vector3f(5.0f, 6.0f, 0.0f), Vector2f(1.0f, 1.0f));
    const struct
    {
        const char* name;
        int kind; // 0 box cast, 1 cast of the mover's collider, 2 cast of the static probe
        Vector2f origin, size;
        float angle, distance;
        // ignoreBody leaves out colliders on the caster's own body. For the mover that changes
        // nothing here; for the probe it leaves no target, as the static colliders share the
        // ground body.
        bool startInColliders, ignoreBody;
        const char* expected;
        // The wall's side is at 4.5, so a unit box stops with its centre at 4, which is 0.2 of 20.
        // Turned by 45 degrees it reaches 0.7071 ahead and stops at 3.79.
        float centroidX, fraction;
    } cases[] = {
        {"box", 0, Vector2f(0, 0), Vector2f(1, 1), 0.0f, 20.0f, false, false, "Wall Behind Pair Twins", 4.0f, 0.2f},
        {"unlimited", 0, Vector2f(0, 0), Vector2f(1, 1), 0.0f, INFINITY, false, false, "Wall Behind Pair Twins", 4.0f, 4.0f},
        {"turned", 0, Vector2f(0, 0), Vector2f(1, 1), 45.0f, 20.0f, false, false, "Wall Behind Pair Twins", 3.79f, 0.19f},
        {"short", 0, Vector2f(0, 0), Vector2f(1, 1), 0.0f, 3.0f, false, false, "", 0.0f, 0.0f},
        {"flat", 0, Vector2f(0, 0), Vector2f(1, 0), 0.0f, 20.0f, false, false, "", 0.0f, 0.0f},
        {"inside", 0, Vector2f(5, 0), Vector2f(1, 1), 0.0f, 20.0f, true, false, "Wall Behind Pair Twins", 5.0f, 0.0f},
        {"inside, not allowed", 0, Vector2f(5, 0), Vector2f(1, 1), 0.0f, 20.0f, false, false, "Behind Pair Twins", 7.0f, 0.1f},
        {"mover", 1, Vector2f(0, 0), Vector2f(0, 0), 0.0f, 20.0f, false, false, "Wall Behind Pair Twins", 4.0f, 0.2f},
        {"mover, own body", 1, Vector2f(0, 0), Vector2f(0, 0), 0.0f, 20.0f, false, true, "Wall Behind Pair Twins", 4.0f, 0.2f},
        // The probe shares the ground body with every static collider.
        {"probe", 2, Vector2f(0, 0), Vector2f(0, 0), 0.0f, 20.0f, false, false, "Wall", 0.0f, 0.35f},
        {"probe, ground body", 2, Vector2f(0, 0), Vector2f(0, 0), 0.0f, 20.0f, false, true, "", 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // The box cast starts where the mover stands. With this setting off, a collider already
        // overlapped at the start is left out, which is why the mover is not in the lists.
        m_Settings->SetQueriesStartInColliders(c.startInColliders);
        std::vector<QueryHit2D> hits;
        if (c.kind == 0)
            Physics2DQueries::BoxCastAll(c.origin, c.size, c.angle, Vector2f(3.0f, 0.0f), c.distance, -1, -INFINITY,
                                         INFINITY, nullptr, false, hits);
        else if (c.kind == 1)
            Physics2DQueries::ColliderCastAll(mover->GetGameObjectPtr()->QueryComponent<BoxCollider2D>(),
                                              Vector2f(1.0f, 0.0f), c.distance, -1, c.ignoreBody, hits);
        else
            Physics2DQueries::ColliderCastAll(probe, Vector2f(0.0f, -1.0f), 10.0f, -1, c.ignoreBody, hits);
        EXPECT_EQ(c.expected, HitNames(hits)) << c.name;
        if (hits.empty())
            continue;
        if (c.kind != 2)
        {
            EXPECT_NEAR(c.centroidX, hits[0].centroid.x, 0.03f) << c.name;
            // A cast that begins in an overlap has fraction 0, and its normal is left unchecked.
            if (c.fraction > 0.0f)
            {
                EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-3f) << c.name;
            }
        }
        // The probe's lower side is at 5.5 and the wall's top at 2, so it travels 3.5 of 10, a
        // fraction of 0.35.
        EXPECT_NEAR(c.fraction, hits[0].fraction, 0.03f) << c.name;
        for (size_t i = 1; i < hits.size(); ++i)
            EXPECT_LE(hits[i - 1].fraction, hits[i].fraction) << c.name;
    }
    // The capacity forms copy the first hits; a flat box leaves an earlier answer alone.
    m_Settings->SetQueriesStartInColliders(false);
    QueryHit2D first[1];
    ASSERT_EQ(1, Physics2DQueries::BoxCast(Vector2f(0, 0), Vector2f(1, 1), 0.0f, Vector2f(1, 0), 20.0f, -1, -INFINITY,
                                           INFINITY, nullptr, false, first, 1));
    EXPECT_STREQ("Wall", first[0].collider->GetGameObjectPtr()->GetName());
    EXPECT_EQ(0, Physics2DQueries::CircleCast(Vector2f(0, 0), 0.5f, Vector2f(1, 0), 20.0f, -1, -INFINITY, INFINITY,
                                              nullptr, false, first, 0));
    std::vector<QueryHit2D> kept(1, first[0]);
    // The box has no width, so the call gives up before it touches the list, and the one entry put
    // in beforehand is still there.
    EXPECT_EQ(0, Physics2DQueries::BoxCastAll(Vector2f(0, 0), Vector2f(0.0f, 1.0f), 0.0f, Vector2f(1, 0), 20.0f, -1,
                                              -INFINITY, INFINITY, nullptr, false, kept));
    EXPECT_EQ(1u, kept.size());
    // A collider cast appends to what the list holds.
    EXPECT_EQ(4, Physics2DQueries::ColliderCastAll(mover->GetGameObjectPtr()->QueryComponent<BoxCollider2D>(),
                                                   Vector2f(1, 0), 20.0f, -1, false, kept));
    EXPECT_EQ("Wall Wall Behind Pair Twins", HitNames(kept));
}

TEST_F(Physics2DWorldFixture, CircleAndBoxOverlapsReportEachColliderOnceByDepth)
{
    Ground("Wall", Vector3f(5.0f, 0.0f, 2.0f), Vector2f(1.0f, 4.0f));
    BoxCollider2D* behind = Ground("Behind", Vector3f(8.0f, 0.0f, -1.0f), Vector2f(1.0f, 4.0f));
    AddTwins(Add<PolygonCollider2D>(Make("Twins", Vector3f(0.0f, 0.0f, 0.0f))));
    const struct
    {
        const char* name;
        bool box;
        Vector2f centre, size; // a circle's radius is size.x
        // The wall ends at 5.5 and Behind begins at 7.5, each 1 away from the centre at 6.5. A
        // reach of 1.1 finds both and one of 0.9 finds neither; a turned box reaches with its
        // other side.
        float angle, minDepth, maxDepth;
        const Collider2D* ignore;
        const char* expected;
    } cases[] = {
        {"circle between", false, Vector2f(6.5f, 0), Vector2f(1.1f, 0), 0.0f, -INFINITY, INFINITY, nullptr,
         "Behind Wall"},
        {"circle short", false, Vector2f(6.5f, 0), Vector2f(0.9f, 0), 0.0f, -INFINITY, INFINITY, nullptr, ""},
        {"circle as point", false, Vector2f(5.2f, 1.5f), Vector2f(0.0f, 0), 0.0f, -INFINITY, INFINITY, nullptr, "Wall"},
        {"circle, depth", false, Vector2f(6.5f, 0), Vector2f(1.1f, 0), 0.0f, 0.0f, 5.0f, nullptr, "Wall"},
        {"circle, ignored", false, Vector2f(6.5f, 0), Vector2f(1.1f, 0), 0.0f, -INFINITY, INFINITY, behind, "Wall"},
        {"box between", true, Vector2f(6.5f, 0), Vector2f(2.2f, 1), 0.0f, -INFINITY, INFINITY, nullptr, "Behind Wall"},
        {"box short", true, Vector2f(6.5f, 0), Vector2f(1.8f, 1), 0.0f, -INFINITY, INFINITY, nullptr, ""},
        {"box turned", true, Vector2f(6.5f, 0), Vector2f(1, 2.2f), 90.0f, -INFINITY, INFINITY, nullptr, "Behind Wall"},
        {"box turned away", true, Vector2f(6.5f, 0), Vector2f(2.2f, 1), 90.0f, -INFINITY, INFINITY, nullptr, ""},
        {"box over two pieces", true, Vector2f(17.5f, 0), Vector2f(2.2f, 1), 0.0f, -INFINITY, INFINITY, nullptr,
         "Twins"},
        {"circle over two pieces", false, Vector2f(17.5f, 0), Vector2f(0.8f, 0), 0.0f, -INFINITY, INFINITY, nullptr,
         "Twins"},
        {"box without size", true, Vector2f(5.0f, 0), Vector2f(0, 0), 0.0f, -INFINITY, INFINITY, nullptr, "Wall"},
    };
    for (const auto& c : cases)
    {
        // Starts with a null entry to show that these calls replace the list. If they appended
        // like the collider cast, joining the names would trip over the null.
        std::vector<Collider2D*> found(1, nullptr);
        const int count =
            c.box ? Physics2DQueries::OverlapBoxAll(c.centre, c.size, c.angle, -1, c.minDepth, c.maxDepth, c.ignore, found)
                  : Physics2DQueries::OverlapCircleAll(c.centre, c.size.x, -1, c.minDepth, c.maxDepth, c.ignore, found);
        EXPECT_EQ((int)found.size(), count) << c.name;
        EXPECT_EQ(c.expected, ColliderNames(found)) << c.name;
        Collider2D* nearest =
            c.box ? Physics2DQueries::OverlapBox(c.centre, c.size, c.angle, -1, c.minDepth, c.maxDepth, c.ignore)
                  : Physics2DQueries::OverlapCircle(c.centre, c.size.x, -1, c.minDepth, c.maxDepth, c.ignore);
        // The single form answers the first entry of the list, the collider of the smallest depth,
        // or null when there is none.
        EXPECT_EQ(found.empty() ? nullptr : found[0], nearest) << c.name;
    }
}

TEST_F(Physics2DWorldFixture, PairsFoundOutsidePlayAreDroppedWhenAColliderGoes)
{
    const struct
    {
        bool playing;
        int contacts;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases)
    {
        SetIsWorldPlaying(c.playing);
        BoxCollider2D* floor = Ground("Floor", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(4.0f, 1.0f));
        Rigidbody2D* box = Body("Box", Vector3f(0.0f, 0.6f, 0.0f), Vector2f(1.0f, 1.0f));
        // A collider far from the other two is destroyed. Outside play that drops the pairs
        // already found between the floor and the box, so the step below has no contact to make;
        // in play they are kept.
        DestroyObjectHighLevel(Ground("Scrap", Vector3f(9.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f))->GetGameObjectPtr(), true);
        // Steps the engine's world directly, leaving the manager's own work before and after a
        // step out of the count.
        GetPhysicsWorld2D()->Step(0.02f, 8, 3);
        EXPECT_EQ(c.contacts, GetPhysicsWorld2D()->GetContactCount()) << c.playing;
        DestroyObjectHighLevel(box->GetGameObjectPtr(), true);
        DestroyObjectHighLevel(floor->GetGameObjectPtr(), true);
    }
}

// What the script members reach ----------------------------------------------------------------------

TEST_F(Physics2DWorldFixture, BodyFrameConversionsFollowItsPoseAndItsCentreOfMass)
{
    Rigidbody2D* body = Body("Turned", Vector3f(2.0f, 1.0f, 0.0f));
    body->SetGravityScale(0.0f);
    body->SetRotation(90.0f);
    body->SetAngularVelocity(kRad2Deg2D); // 1 radian a second
    body->SetVelocity(Vector2f(1.0f, 0.0f));
    const struct
    {
        const char* name;
        // The conversions share one signature, so a pointer to the member lets a single table
        // cover them.
        Vector2f (Rigidbody2D::*convert)(const Vector2f&) const;
        // The body is at (2, 1), turned by 90 degrees. The world point (2, 2) is (0, 1) away from
        // it, and turned back that is the local (1, 0).
        Vector2f in, expected;
    } cases[] = {
        {"world point to local", &Rigidbody2D::GetPoint, Vector2f(2, 2), Vector2f(1, 0)},
        {"local point to world", &Rigidbody2D::GetRelativePoint, Vector2f(1, 0), Vector2f(2, 2)},
        {"world vector to local", &Rigidbody2D::GetVector, Vector2f(0, 1), Vector2f(1, 0)},
        {"local vector to world", &Rigidbody2D::GetRelativeVector, Vector2f(1, 0), Vector2f(0, 1)},
        // v + w x r: one unit above the centre, spinning at 1 rad/s, adds (-1, 0).
        {"world point velocity", &Rigidbody2D::GetPointVelocity, Vector2f(2, 2), Vector2f(0, 0)},
        {"local point velocity", &Rigidbody2D::GetRelativePointVelocity, Vector2f(1, 0), Vector2f(0, 0)},
    };
    for (const auto& c : cases)
    {
        const Vector2f got = (body->*c.convert)(c.in);
        EXPECT_NEAR(c.expected.x, got.x, 1e-4f) << c.name;
        EXPECT_NEAR(c.expected.y, got.y, 1e-4f) << c.name;
    }
    body->SetCenterOfMass(Vector2f(0.5f, 0.0f));
    EXPECT_NEAR(0.5f, body->GetCenterOfMass().x, 1e-5f);
    // The local centre (0.5, 0) turned by 90 degrees is (0, 0.5), so in the world it lies at (2,
    // 1.5).
    EXPECT_NEAR(2.0f, body->GetWorldCenterOfMass().x, 1e-4f);
    EXPECT_NEAR(1.5f, body->GetWorldCenterOfMass().y, 1e-4f);
    body->SetCenterOfMass(Vector2f(NAN, 0.0f));
    // A vector with a NaN in it is refused as a whole, and the old centre stays.
    EXPECT_NEAR(0.5f, body->GetCenterOfMass().x, 1e-5f);
    // Freezing the rotation is the rotation bit of the constraints, either way round.
    body->SetConstraints(Rigidbody2D::kFreezePositionX);
    body->SetFreezeRotation(true);
    EXPECT_EQ(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezeRotation, body->GetConstraints());
    body->SetFreezeRotation(false);
    EXPECT_EQ(Rigidbody2D::kFreezePositionX, body->GetConstraints());
}

TEST_F(Physics2DWorldFixture, BodyAndColliderQueriesSkipThemselvesAndHonourTheirCapacity)
{
    Ground("Wall", Vector3f(5.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    Ground("Far", Vector3f(9.0f, 0.0f, 0.0f), Vector2f(1.0f, 4.0f));
    Rigidbody2D* body = Body("Mover", Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f));
    body->SetGravityScale(0.0f);
    // A second collider of the body, further on: its hits come by fraction among the first one's.
    GameObject& arm = Make("Arm", Vector3f(2.0f, 0.0f, 0.0f), body->GetGameObjectPtr()->QueryComponent<Transform>());
    Add<BoxCollider2D>(arm)->SetSize(Vector2f(1.0f, 1.0f));
    BoxCollider2D* probe = Ground("Probe", Vector3f(0.0f, 6.0f, 0.0f), Vector2f(1, 1));
    QueryHit2D hits[8];
    const struct
    {
        const char* name;
        int capacity;
        // The arm's front is at 2.5 and the box's own at 0.5, so the wall at 4.5 is hit after 2
        // and 4, and Far at 8.5 after 6 and 8. Sorted by fraction that is Wall twice, then Far
        // twice, and a smaller capacity keeps the nearest.
        const char* expected;
    } cases[] = {{"all", 8, "Wall Wall Far Far"}, {"two", 2, "Wall Wall"}, {"none", 0, ""}};
    for (const auto& c : cases)
    {
        const int n = body->Cast(Vector2f(1.0f, 0.0f), 20.0f, hits, c.capacity);
        EXPECT_EQ(c.expected, HitNames(std::vector<QueryHit2D>(hits, hits + n))) << c.name;
        for (int i = 1; i < n; ++i)
            EXPECT_LE(hits[i - 1].fraction, hits[i].fraction) << c.name;
    }
    // The collider's ray starts at its offset and never hits the collider itself.
    BoxCollider2D* mover = body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>();
    const int rays = mover->Raycast(Vector2f(1.0f, 0.0f), 20.0f, -1, -INFINITY, INFINITY, hits, 8);
    // The ray skips the collider that casts it, but not others on the same body: the arm is hit
    // first.
    EXPECT_EQ("Arm Wall Far", HitNames(std::vector<QueryHit2D>(hits, hits + rays)));
    EXPECT_EQ(0, mover->Raycast(Vector2f(1.0f, 0.0f), 20.0f, -1, -INFINITY, INFINITY, hits, 0));
    // Without a buffer the answer is 0, whatever capacity is given.
    EXPECT_EQ(0, mover->Cast(Vector2f(1.0f, 0.0f), 20.0f, true, nullptr, 4));
    const int casts = mover->Cast(Vector2f(1.0f, 0.0f), 20.0f, true, hits, 8);
    // Here the own body is left out, so the arm is missing, unlike in the ray above.
    EXPECT_EQ("Wall Far", HitNames(std::vector<QueryHit2D>(hits, hits + casts)));
    // The first point lies in the arm's box, which spans 1.5 to 2.5, and the second in the gap
    // between the two boxes: the body is asked about its shapes, not their common bounds.
    EXPECT_TRUE(body->OverlapPoint(Vector2f(2.3f, 0.3f)));
    EXPECT_FALSE(body->OverlapPoint(Vector2f(1.0f, 0.0f)));
    // A collider does not touch itself, and a null argument is answered with false.
    EXPECT_FALSE(probe->IsTouching(probe));
    EXPECT_FALSE(body->IsTouching(nullptr));
}

TEST_F(Physics2DWorldFixture, TouchingAsksEveryColliderOfTheBody)
{
    BoxCollider2D* ground = Ground("Ground", Vector3f(0, 0, 0), Vector2f(4.0f, 0.2f));
    // Put on its layer before the box lands, so the layer queries below can tell it from the box's
    // own layer.
    ground->GetGameObjectPtr()->SetLayer(3);
    BoxCollider2D* aside = Ground("Aside", Vector3f(20, 0, 0), Vector2f(1.0f, 1.0f));
    Rigidbody2D* body = Body("Box", Vector3f(0.0f, 1.0f, 0.0f));
    Steps(60);
    BoxCollider2D* box = body->GetGameObjectPtr()->QueryComponent<BoxCollider2D>();
    const struct
    {
        const char* name;
        // The answers are worked out as the table is built, when the box has already come to rest.
        bool answer, expected;
    } cases[] = {
        {"body touches the ground", body->IsTouching(ground), true},
        {"body touches the one aside", body->IsTouching(aside), false},
        {"collider touches the ground", box->IsTouching(ground), true},
        {"body on layer 3", body->IsTouchingLayers(1 << 3), true},
        {"body on layer 4", body->IsTouchingLayers(1 << 4), false},
        {"collider on layer 3", box->IsTouchingLayers(1 << 3), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.answer) << c.name;
}

TEST_F(Physics2DWorldFixture, DrawingSettingsAreKeptAndGravityStaysFinite)
{
    const struct
    {
        // The scale is held between 0.1 and 1. NaN ends at the upper limit and minus infinity at
        // the lower one.
        float value, expected;
    } scales[] = {{0.5f, 0.5f}, {0.0f, 0.1f}, {7.0f, 1.0f}, {NAN, 1.0f}, {-INFINITY, 0.1f}};
    for (const auto& c : scales)
    {
        m_Settings->SetContactArrowScale(c.value);
        EXPECT_EQ(c.expected, m_Settings->GetContactArrowScale()) << c.value;
    }
    EXPECT_NEAR(92.0f / 255.0f, m_Settings->GetColliderAsleepColor().a, 1e-6f);
    // The two colours share their green and are told apart by their alpha.
    EXPECT_NEAR(m_Settings->GetColliderAwakeColor().g, m_Settings->GetColliderAsleepColor().g, 1e-6f);
    m_Settings->SetGravity(Vector2f(0.0f, -3.0f));
    for (const Vector2f& bad : {Vector2f(NAN, 0.0f), Vector2f(0.0f, INFINITY)})
    {
        m_Settings->SetGravity(bad);
        // One bad component refuses the whole vector. In the first case the y of 0 would be fine
        // by itself, yet the old -3 stays, in the settings and in the world.
        EXPECT_EQ(-3.0f, m_Settings->GetGravity().y);
        EXPECT_EQ(-3.0f, GetPhysicsWorld2D()->GetGravity().y);
    }
}

TEST_F(Physics2DWorldFixture, ACastReportsTheContactItsShapeWouldMakeWhereItStops)
{
    Ground("Floor", Vector3f(0, -0.5f, 0), Vector2f(10.0f, 1.0f));
    Steps(1);
    // A flat box lands on two points of equal separation: their midpoint; a tilted one on its lowest
    // corner, the point of smaller separation.
    const struct
    {
        const char* name;
        bool circle;
        float angle;
        // The lowest corner of the box turned by 30 degrees is the local (-0.5, -0.5). Its x
        // becomes -0.5 * 0.8660 + 0.5 * 0.5 = -0.1830, seen from the box's centre at 0.3.
        float pointX;
    } cases[] = {{"flat box", false, 0.0f, 0.3f}, {"tilted box", false, 30.0f, 0.3f - 0.1830127f},
                 {"circle", true, 0.0f, 0.3f}};
    for (const auto& c : cases)
    {
        std::vector<QueryHit2D> hits;
        if (c.circle)
            Physics2DQueries::CircleCastAll(Vector2f(0.3f, 3.0f), 0.5f, Vector2f(0.0f, -1.0f), 10.0f, -1, -INFINITY,
                                            INFINITY, nullptr, hits);
        else
            Physics2DQueries::BoxCastAll(Vector2f(0.3f, 3.0f), Vector2f(1.0f, 1.0f), c.angle, Vector2f(0.0f, -1.0f),
                                         10.0f, -1, -INFINITY, INFINITY, nullptr, false, hits);
        ASSERT_EQ(1u, hits.size()) << c.name;
        EXPECT_NEAR(c.pointX, hits[0].point.x, 0.005f) << c.name;
        // The floor's centre is at -0.5 and its height is 1, so its top, where the shapes stop, is
        // at 0.
        EXPECT_NEAR(0.0f, hits[0].point.y, 0.02f) << c.name;
        EXPECT_NEAR(0.0f, hits[0].normal.x, 1e-4f) << c.name;
        EXPECT_NEAR(1.0f, hits[0].normal.y, 1e-4f) << c.name;
    }
}

// Script hit records -----------------------------------------------------------------------------------------

// Without the script hit class (an engine assembly that lacks it, or no runtime at all) the hit-array
// forms answer null or nothing, and a single-hit record is left as the script passed it.
TEST_F(Physics2DWorldFixture, WithoutTheScriptHitClassHitArraysAreNullAndRecordsKept)
{
    BoxCollider2D* box = Ground("Hit", Vector3f(0, 0, 0), Vector2f(1.0f, 1.0f));
    QueryHit2D hits[2];
    ASSERT_EQ(1, Physics2DQueries::Raycast(Vector2f(-3.0f, 0.0f), Vector2f(1.0f, 0.0f), INFINITY, -1, -INFINITY,
                                           INFINITY, nullptr, false, hits, 2));
    ASSERT_EQ(box, hits[0].collider);
    EXPECT_EQ(nullptr, Physics2DBindingSupport::GetHitLayout());
    // Null for any count, even 0, because without the class there is no element type to make an
    // empty array of.
    for (int count : {0, 1, 2})
        EXPECT_EQ(nullptr, Physics2DBindingSupport::ConvertNativeRaycastHits2DToManaged(hits, count)) << count;
    EXPECT_EQ(nullptr, Physics2DBindingSupport::CreateEmptyStructArray(nullptr));
    EXPECT_EQ(0, Physics2DBindingSupport::FillHitArray(nullptr, hits, 1));
    unsigned char record[64];
    // A pattern that a stray write would disturb; the loop below goes over the whole record to
    // show that none happened.
    memset(record, 0xAB, sizeof(record));
    Physics2DBindingSupport::StoreSingleHit(record, 1, hits[0]);
    for (unsigned char byte : record)
        ASSERT_EQ(0xAB, byte);
}
