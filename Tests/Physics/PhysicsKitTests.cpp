/*
 * Drives the physics library behind PhysicsKit.h through its public calls and compares the outcome
 * with numbers worked out by hand. The main fixture builds a foundation, a physics object and a
 * scene, and plugs in an allocator, an error sink and an event recorder that the tests read back.
 * A typical test adds actors, advances the scene in fixed steps, then looks at poses, recorded
 * events or error codes. TearDown releases the actors of the fixture's scene, then scene, physics
 * and foundation, and expects no live allocation, so an actor kept out of that scene must be
 * released by its test.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace physx;

namespace
{
// Keeps a balance of blocks handed out and given back, which the fixture compares with zero after
// the foundation is gone. The counters are plain members without locking, so they are exact only
// while allocations do not overlap on several threads.
class CountingAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        used = true;
        // The size is rounded up to a multiple of 16 because aligned_alloc expects a size that is
        // a multiple of the alignment: 20 becomes (20 + 15) & ~15 = 32. The 16-byte alignment is
        // what PhysX expects of its allocator callback.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override
    {
        --live;
        std::free(p);
    }
    long live = 0;
    bool used = false;
};

// The two vectors grow together, so codes[i] belongs to texts[i] until a test clears one of them.
// The message is copied into a string, which makes it independent of the caller's buffer.
class RecordingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode code, const char* message, const char*, int) override { codes.push_back(code); texts.push_back(message); }
    std::vector<PxErrorCode> codes;
    std::vector<std::string> texts;
};

// Turns callbacks into plain data that a test can inspect after the step. Entries pile up over all
// steps until the test clears the vectors.
struct Recorder : PxSimulationEventCallback
{
    struct Contact
    {
        // Kept for comparing with shapes the test knows. After a shape has been removed the
        // pointer may no longer lead to a live object, so it should not be followed then.
        PxShape* s0;
        PxShape* s1;
        PxU16 events, flags;
        std::vector<PxContactPairPoint> points;
    };
    void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            Contact c{pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, pairs[i].flags, {}};
            // The vector is first sized for the announced number of points, then cut to the number
            // extractContacts really wrote, so no unfilled point stays at the end. This has to
            // happen inside the callback, because the pair's contact data is only lent for its
            // duration.
            c.points.resize(pairs[i].contactCount);
            c.points.resize(pairs[i].extractContacts(c.points.data(), static_cast<PxU32>(c.points.size())));
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            triggers.push_back(pairs[i]);
    }
    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
};

// Reports everything, unless the layer byte of word 0 is 7 (passes through everything).
PxU32 TestShader(PxU32 a0, PxFilterData d0, PxU32 a1, PxFilterData d1, PxU16& flags, const void*, PxU32)
{
    // Only the low byte counts, so 0x107 is suppressed just like 7. One such shape is enough to
    // drop the pair, and flags is left untouched on this path.
    if ((d0.word0 & 0xFF) == 7 || (d1.word0 & 0xFF) == 7)
        return eSUPPRESS;
    flags = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_PERSISTS | eNOTIFY_TOUCH_LOST | eNOTIFY_CONTACT_POINTS;
    // A pair with a trigger in it gets the notifications but neither solving nor contact
    // detection, so the other body moves through the trigger. A plain pair gets all of them.
    flags |= ((a0 | a1) & kFilterObjectTrigger) != 0 ? 0 : (eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT);
    return eFILTER_DEFAULT;
}

class PhysicsKitTest : public ::testing::Test
{
protected:
    // The order is fixed by dependence: physics needs the foundation, and the scene description
    // needs the tolerances of the physics object.
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = &TestShader;
        desc.simulationEventCallback = &recorder;
        scene = physics->createScene(desc);
        // Borrows the first material the physics object already holds. The fixture did not create
        // it and does not release it.
        physics->getMaterials(&material, 1, 0);
    }
    void TearDown() override
    {
        // The actors are copied into a vector of their own before the first release, because
        // releasing an actor takes it out of the scene whose list is being read.
        std::vector<PxActor*> actors(scene->getNbActors(eSELECT_RIGID_STATIC | eSELECT_RIGID_DYNAMIC));
        scene->getActors(eSELECT_RIGID_STATIC | eSELECT_RIGID_DYNAMIC, actors.data(), static_cast<PxU32>(actors.size()));
        for (PxActor* a : actors)
            a->release();
        scene->release();
        physics->release();
        foundation->release();
        // This can only be judged after the foundation has been released, since the objects before
        // it still hold memory until then. A test that forgets a detached actor shows up here
        // rather than at its own assertions.
        EXPECT_EQ(allocator.live, 0);
    }
    PxRigidStatic* Ground()
    {
        // The centre at -0.5 with a half height of 0.5 puts the top face exactly at y = 0, the
        // level the resting heights in the tests are measured from.
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        groundShape = ground->createShape(PxBoxGeometry(PxVec3(10, 0.5f, 10)), *material);
        scene->addActor(*ground);
        return ground;
    }
    PxRigidDynamic* Box(const PxVec3& at, float half = 0.5f)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
        body->createShape(PxBoxGeometry(PxVec3(half, half, half)), *material);
        // Comes after createShape because the inertia is worked out from the shapes the body has
        // at this moment. The mass is 1 whatever the half size, which keeps forces and velocities
        // easy to compute.
        body->setMassAndUpdateInertia(1.0f);
        scene->addActor(*body);
        return body;
    }
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Each step is 0.02 s, so 50 steps make one second. fetchResults(true) waits for the
            // step to end, and a new simulate must not begin before the previous results were
            // fetched.
            scene->simulate(0.02f);
            scene->fetchResults(true);
        }
    }

    // These three are handed to the library by reference or pointer. As members of the fixture
    // they are destroyed only after TearDown has released the foundation and the scene that use
    // them.
    CountingAllocator allocator;
    RecordingErrors errors;
    Recorder recorder;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
    // Null until Ground() has run. Tests use it to tell which side of a pair is the ground.
    PxShape* groundShape = nullptr;
};

TEST_F(PhysicsKitTest, FreeFallFollowsTheStepwiseIntegration)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    body->createShape(PxSphereGeometry(0.5f), *material);
    scene->addActor(*body);
    Step(50);
    // With the velocity updated before the position, n steps fall g * dt^2 * n(n + 1) / 2 = 9.81 *
    // 0.0004 * 1275 = 5.0031. The continuous formula gives 4.905, which lies outside the
    // tolerance, so a different integration order would fail here.
    EXPECT_NEAR(body->getGlobalPose().p.y, -5.0031f, 0.05f);
    // Shows that memory really came through the callback. Without it the zero balance in TearDown
    // could hold simply because nothing was ever counted.
    EXPECT_TRUE(allocator.used);
    // No visual debugger: nothing can stream the scene to a listener.
    EXPECT_EQ(physics->getPvdConnectionManager(), nullptr);
}

TEST_F(PhysicsKitTest, ResolvedContactIsFoundPersistsAndIsLostWithTheRemovedShape)
{
    Ground();
    // With a half size of 0.5 the lower face starts 0.1 above the ground, so the touch begins
    // during the run and is reported as found, not as already present.
    PxRigidDynamic* box = Box(PxVec3(0, 0.6f, 0));
    Step(40);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.03f);
    ASSERT_FALSE(recorder.contacts.empty());
    const Recorder::Contact& first = recorder.contacts.front();
    EXPECT_EQ(first.events, eNOTIFY_TOUCH_FOUND);
    ASSERT_FALSE(first.points.empty());
    EXPECT_LE(first.points.size(), 4u);
    // The normal points the way shape 0 moves out of shape 1.
    float expectedY = first.s0 == groundShape ? -1.0f : 1.0f;
    EXPECT_NEAR(first.points[0].normal.y, expectedY, 1e-3f);
    bool persisted = false;
    for (const Recorder::Contact& c : recorder.contacts)
        persisted = persisted || c.events == eNOTIFY_TOUCH_PERSISTS;
    EXPECT_TRUE(persisted);

    // The reference named first points into this vector and is invalid from here on. Emptying it
    // also makes the next front() the event caused by the removal.
    recorder.contacts.clear();
    PxShape* shape = nullptr;
    box->getShapes(&shape, 1);
    // Taking the shape away while it touches the ground has to end the pair. The loss is reported
    // by the following step, which is why one more step is run before looking.
    box->detachShape(*shape);
    Step(1);
    ASSERT_FALSE(recorder.contacts.empty());
    EXPECT_EQ(recorder.contacts.front().events, eNOTIFY_TOUCH_LOST);
    // Either flag will do, since the box can be shape 0 or shape 1 of the pair. Only flags are
    // read here, as the removed shape may already be gone.
    EXPECT_NE(recorder.contacts.front().flags & (eREMOVED_SHAPE_0 | eREMOVED_SHAPE_1), 0);
    box->release();
}

TEST_F(PhysicsKitTest, SuppressedPairPassesThrough)
{
    Ground();
    PxRigidDynamic* box = Box(PxVec3(0, 0.6f, 0));
    PxShape* shape = nullptr;
    box->getShapes(&shape, 1);
    shape->setSimulationFilterData(PxFilterData(7, 0, 0, 0));
    // The box entered the scene with its old filter data. Filtering is asked for anew so that the
    // shader sees the 7 for this body.
    scene->resetFiltering(*box);
    Step(40);
    // Free fall over 40 steps covers 9.81 * 0.0004 * 820 = 3.22, which would put the centre near
    // -2.6. A box held by the ground would stay near 0.5.
    EXPECT_LT(box->getGlobalPose().p.y, -0.5f);
    EXPECT_TRUE(recorder.contacts.empty());
}

TEST_F(PhysicsKitTest, TriggerReportsEntryAndExitOnce)
{
    PxRigidStatic* gate = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    // The trigger flag stands in place of the simulation flag, so the gate reports overlaps
    // without holding anything up.
    PxShape* gateShape = gate->createShape(PxBoxGeometry(PxVec3(1, 0.05f, 1)), *material, eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE);
    scene->addActor(*gate);
    PxRigidDynamic* box = Box(PxVec3(0, 1.0f, 0), 0.3f);
    // The box meets the gate after falling about 0.65 and has left it after about 1.35, roughly
    // steps 18 and 26. It therefore overlaps for several steps, which gives a repeated report the
    // chance to show up.
    Step(40);
    EXPECT_LT(box->getGlobalPose().p.y, -1.0f);
    // Exactly two entries are expected although the shader also asks for persisting touches: a
    // trigger pair reports its entry and its exit and nothing in between.
    ASSERT_EQ(recorder.triggers.size(), 2u);
    EXPECT_EQ(recorder.triggers[0].status, PxU32(eNOTIFY_TOUCH_FOUND));
    EXPECT_EQ(recorder.triggers[0].triggerShape, gateShape);
    EXPECT_EQ(recorder.triggers[1].status, PxU32(eNOTIFY_TOUCH_LOST));
    EXPECT_TRUE(recorder.contacts.empty());
}

TEST_F(PhysicsKitTest, NonFiniteInputIsRefusedAsAnInvalidParameter)
{
    const float nan = std::nanf("");
    PxRigidDynamic* body = Box(PxVec3(0, 2, 0));
    PxTransform before = body->getGlobalPose();
    // Each row holds one call with a bad value. The lambdas capture nothing, so they convert to
    // plain function pointers and receive body, material and value as arguments.
    struct Case
    {
        const char* name;
        void (*call)(PxRigidDynamic*, PxMaterial*, float);
    } cases[] = {
        {"pose", [](PxRigidDynamic* b, PxMaterial*, float v) { b->setGlobalPose(PxTransform(PxVec3(v, 0, 0))); }},
        {"geometry", [](PxRigidDynamic* b, PxMaterial* m, float v) { EXPECT_EQ(b->createShape(PxSphereGeometry(v), *m), nullptr); }},
        {"mass", [](PxRigidDynamic* b, PxMaterial*, float v) { b->setMass(v); }},
        {"force", [](PxRigidDynamic* b, PxMaterial*, float v) { b->addForce(PxVec3(0, v, 0)); }},
        {"velocity", [](PxRigidDynamic* b, PxMaterial*, float v) { b->setLinearVelocity(PxVec3(v, 0, 0)); }},
        {"rotation", [](PxRigidDynamic* b, PxMaterial*, float v) { b->setGlobalPose(PxTransform(PxVec3(), PxQuat(0, 0, 0, v))); }},
        // A finite size whose volume overflows.
        {"huge geometry", [](PxRigidDynamic* b, PxMaterial* m, float) { EXPECT_EQ(b->createShape(PxSphereGeometry(1e30f), *m), nullptr); }},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row so that the count of exactly one below belongs to this call alone.
        // It catches both a silent acceptance and a fault reported twice.
        errors.codes.clear();
        c.call(body, material, nan);
        ASSERT_EQ(errors.codes.size(), 1u) << c.name;
        EXPECT_EQ(errors.codes[0], eINVALID_PARAMETER) << c.name;
    }
    // The refused calls must leave the body as Box() made it: mass 1, the old position and one
    // shape. A stored NaN would fail these equalities too, because NaN equals nothing.
    EXPECT_EQ(body->getMass(), 1.0f);
    EXPECT_EQ(body->getGlobalPose().p.x, before.p.x);
    EXPECT_EQ(body->getNbShapes(), 1u);
    // A bad force or velocity would not show in the pose at once. One step integrates them, so
    // anything that slipped in would reach the position here.
    Step(1);
    EXPECT_TRUE(body->getGlobalPose().p.isFinite());
}

TEST_F(PhysicsKitTest, CentreOfMassLiesBetweenTheShapesWhileThePoseStays)
{
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
    PxShape* a = body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
    PxShape* b = body->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *material);
    a->setLocalPose(PxTransform(PxVec3(-1, 0, 0)));
    b->setLocalPose(PxTransform(PxVec3(3, 0, 0)));
    // Has to follow the local poses, since the centre of mass and the inertia are taken from where
    // the shapes sit now. Equal boxes at x = -1 and x = 3 give (-1 + 3) / 2 = 1.
    body->setMassAndUpdateInertia(2.0f);
    EXPECT_NEAR(body->getCMassLocalPose().p.x, 1.0f, 1e-5f);
    // The pose is that of the actor's own frame, so it stays at x = 1 although the centre of mass
    // now lies at world x = 2.
    EXPECT_NEAR(body->getGlobalPose().p.x, 1.0f, 1e-5f);
    EXPECT_EQ(body->getMass(), 2.0f);
    // Two unit boxes of 1 kg, 2 m from the centre: the y and z axes gain m d^2 each.
    EXPECT_NEAR(body->getMassSpaceInertiaTensor().y, 2 * (1.0f / 6.0f + 4.0f), 0.05f);
    // The actor's x of 1 plus the shape's local x of 3.
    EXPECT_NEAR(PxShapeGlobalPose(*b).p.x, 4.0f, 1e-5f);
    // This body was never added to the scene, so TearDown would not find it and the allocation
    // count would stay above zero.
    body->release();
}

// A shape of its own (a trigger) taken off a body in the scene leaves the broad phase with it: the
// next steps never meet what was freed.
TEST_F(PhysicsKitTest, ADetachedTriggerShapeLeavesTheScene)
{
    Ground();
    PxRigidDynamic* body = Box(PxVec3(0, 0.6f, 0));
    // The sphere reaches well beyond the box it rides on, so its bounds differ from those of the
    // box and must be taken out of the scene separately.
    PxShape* sensor = body->createShape(PxSphereGeometry(1.0f), *material, eSCENE_QUERY_SHAPE | eTRIGGER_SHAPE);
    ASSERT_NE(sensor, nullptr);
    Step(3);
    body->detachShape(*sensor);
    // Starts above the first box and falls through the space the sensor used to fill. In 20 steps
    // it drops up to 0.82, enough to reach the box below, so both the former trigger volume and a
    // real contact are exercised.
    PxRigidDynamic* other = Box(PxVec3(0, 2.0f, 0));
    Step(20);
    EXPECT_TRUE(other->getGlobalPose().isFinite());
    EXPECT_EQ(body->getNbShapes(), 1u);
}

// With 0.2 and 0.8 the modes give clearly different results: average 0.5, minimum 0.2, product
// 0.16, maximum 0.8. The expected value therefore tells which of the two modes was applied. No
// fixture is needed because combine is static.
TEST(PhysicsKitMaterialTest, CombineRuleTakesTheHigherMode)
{
    struct Case
    {
        PxCombineMode a, b;
        float expected;
    } cases[] = {
        {eAVERAGE, eAVERAGE, 0.5f}, {eMIN, eAVERAGE, 0.2f}, {eAVERAGE, eMULTIPLY, 0.16f}, {eMAX, eMIN, 0.8f}, {eMULTIPLY, eMIN, 0.16f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PxMaterial::combine(0.2f, c.a, 0.8f, c.b), c.expected, 1e-6f) << c.a << " " << c.b;
}

TEST_F(PhysicsKitTest, KinematicTargetMovesTheBodyAndPushesOthers)
{
    PxRigidDynamic* mover = Box(PxVec3(0, 0, 0));
    mover->setRigidBodyFlag(eKINEMATIC, true);
    mover->setActorFlag(eDISABLE_GRAVITY, true);
    mover->setKinematicTarget(PxTransform(PxVec3(0.5f, 0, 0)));
    PxTransform target;
    // The target can be read back only between setting it and the step that uses it up. After
    // Step(1) the same call answers false.
    EXPECT_TRUE(mover->getKinematicTarget(target));
    Step(1);
    EXPECT_NEAR(mover->getGlobalPose().p.x, 0.5f, 1e-5f);
    EXPECT_FALSE(mover->getKinematicTarget(target));
    // More steps without a new target must leave the body in place. If the speed of the first
    // move, 0.5 in 0.02 s, were kept, it would run on by 0.5 a step.
    Step(5);
    EXPECT_NEAR(mover->getGlobalPose().p.x, 0.5f, 1e-5f);
}

TEST_F(PhysicsKitTest, ABodyAtRestFallsAsleepAndAForceWakesIt)
{
    Ground();
    // Starts exactly at its resting height, so it has no fall to lose energy from and can settle
    // within the two seconds of the run.
    PxRigidDynamic* box = Box(PxVec3(0, 0.5f, 0));
    box->setSleepThreshold(0.005f);
    Step(100);
    EXPECT_TRUE(box->isSleeping());
    // 500 N on 1 kg for 0.02 s, less gravity, give about 9.8 m/s, or 0.196 m up in the one step
    // that follows. The wake-up is checked before that step, since it must come from the call
    // itself.
    box->addForce(PxVec3(0, 500, 0));
    EXPECT_FALSE(box->isSleeping());
    Step(1);
    EXPECT_GT(box->getGlobalPose().p.y, 0.5f);
}

TEST_F(PhysicsKitTest, RaycastAndBoundsOfAGeometry)
{
    PxGeometryHolder g;
    // The tag and the member filled below have to agree, because the tag tells the query which
    // geometry to read.
    g.type = eBOX;
    g.box = PxBoxGeometry(PxVec3(1, 2, 3));
    PxRaycastHit hit;
    // A half height of 2 around y = 1 puts the top at 3, so a ray from 10 travels 7. The same ray
    // limited to 5 further down ends short of the box and must miss.
    ASSERT_TRUE(PxGeometryQuery::raycast(PxVec3(0, 10, 0), PxVec3(0, -1, 0), g, PxTransform(PxVec3(0, 1, 0)), 100, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_FALSE(PxGeometryQuery::raycast(PxVec3(0, 10, 0), PxVec3(0, -1, 0), g, PxTransform(PxVec3(0, 1, 0)), 5, hit));
    // With an inflation factor of 1 the bounds are exact: 1 + 2 = 3 at the top and -3 for the
    // smallest z.
    PxBounds3 b = PxGeometryQuery::getWorldBounds(g, PxTransform(PxVec3(0, 1, 0)), 1.0f);
    EXPECT_NEAR(b.maximum.y, 3.0f, 1e-3f);
    EXPECT_NEAR(b.minimum.z, -3.0f, 1e-3f);
}

TEST_F(PhysicsKitTest, SceneSweepsStartingInsideAnswerTheMinimumTranslationOnRequest)
{
    Ground();
    // The three basic hit fields without the minimum translation flag. Rows that want the way out
    // of an overlap add that flag to it.
    const PxU32 plain = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    struct Case
    {
        // For a start inside, the expected distance is the lowest point's depth with a minus sign:
        // the sphere of radius 0.5 at 0.2 reaches -0.3, and the box at 0.25 reaches -0.25. The
        // sphere that starts clear at y = 2 travels 2 - 0.5 = 1.5.
        PxGeometryHolder geometry;
        PxVec3 at, direction;
        PxU32 flags;
        float distance;
        PxVec3 normal;
        float positionY; // NaN: not checked
    };
    PxGeometryHolder sphere, box;
    sphere.type = eSPHERE;
    sphere.sphere = PxSphereGeometry(0.5f);
    box.type = eBOX;
    box.box = PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f));
    // NaN serves as the mark for a position that is not compared. It has to be recognised with
    // isnan, as an equality test with NaN is false.
    const float unchecked = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // 0.3 deep in the ground: distance 0 against the direction, or the way out and minus the depth.
        {sphere, PxVec3(0, 0.2f, 0), PxVec3(1, 0, 0), plain, 0.0f, PxVec3(-1, 0, 0), unchecked},
        {sphere, PxVec3(0, 0.2f, 0), PxVec3(1, 0, 0), plain | PxHitFlag::eMTD, -0.3f, PxVec3(0, 1, 0), 0.0f},
        {box, PxVec3(2, 0.25f, 0), PxVec3(0, 0, 1), plain | PxHitFlag::eMTD, -0.25f, PxVec3(0, 1, 0), 0.0f},
        // Clear of the ground at the start: the flag changes nothing.
        {sphere, PxVec3(0, 2, 0), PxVec3(0, -1, 0), plain | PxHitFlag::eMTD, 1.5f, PxVec3(0, 1, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        // The cast gives both branches the common base type, without which the conditional would
        // not compile. The reference points into the table, which outlives the loop.
        const PxGeometry& g = c.geometry.type == eSPHERE ? static_cast<const PxGeometry&>(c.geometry.sphere) : c.geometry.box;
        PxSweepHit hit;
        ASSERT_TRUE(scene->sweepSingle(g, PxTransform(c.at), c.direction, 5.0f, c.flags, hit)) << c.at.x << " " << c.at.y;
        EXPECT_EQ(groundShape, hit.shape);
        EXPECT_NEAR(c.distance, hit.distance, 0.02f) << c.at.x << " " << c.at.y << " flags " << c.flags;
        EXPECT_NEAR(c.normal.x, hit.normal.x, 0.02f);
        EXPECT_NEAR(c.normal.y, hit.normal.y, 0.02f);
        EXPECT_NEAR(c.normal.z, hit.normal.z, 0.02f);
        if (!std::isnan(c.positionY))
        {
            EXPECT_NEAR(c.positionY, hit.position.y, 0.02f);
        }
    }
}

namespace
{
// Collects the cooked stream in memory and reports each block as written in full, so the bytes can
// be measured and altered afterwards.
struct ByteSink : PxOutputStream
{
    PxU32 write(const void* src, PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(src), static_cast<const unsigned char*>(src) + count);
        return count;
    }
    std::vector<unsigned char> bytes;
};
// Reads on from where the last read ended. It holds only a reference, so the vector must outlive
// it and must not change while reading.
struct ByteSource : PxInputStream
{
    explicit ByteSource(const std::vector<unsigned char>& b) : bytes(b) {}
    PxU32 read(void* dest, PxU32 count) override
    {
        // Near the end the read is shortened instead of running over: with 10 bytes left and 28
        // asked for, 10 are copied and 10 returned, then 0 from there on. The copy is skipped for
        // 0 bytes.
        const size_t n = std::min<size_t>(count, bytes.size() - at);
        if (n > 0)
            std::memcpy(dest, bytes.data() + at, n);
        at += n;
        return PxU32(n);
    }
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
};
// Copies through memcpy because the offset need not be aligned for a 32-bit word. The word is laid
// out in the byte order of the machine, and at + 4 must not pass the end of the vector.
void PutWord(std::vector<unsigned char>& bytes, size_t at, PxU32 v)
{
    std::memcpy(&bytes[at], &v, 4);
}
PxU32 GetWord(const std::vector<unsigned char>& bytes, size_t at)
{
    PxU32 v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}
} // namespace

// A flat 6 x 6 grid of 72 triangles: its cooked tree answers rays over every cell with the right
// face, a stream of the older version without a tree builds one, damaged trees give no mesh.
TEST_F(PhysicsKitTest, TriangleMeshesKeepTheirTreeInTheCookedStream)
{
    const PxU32 n = 6;
    std::vector<PxVec3> points;
    // Point (i, j) gets the index i * (n + 1) + j, which the triangle corners below rely on. For n
    // = 6 that makes 49 points.
    for (PxU32 i = 0; i <= n; ++i)
        for (PxU32 j = 0; j <= n; ++j)
            points.push_back(PxVec3(float(i), 0, float(j)));
    std::vector<PxU32> triangles;
    for (PxU32 i = 0; i < n; ++i)
        for (PxU32 j = 0; j < n; ++j)
        {
            // For cell (0, 0) this gives a = 0, b = 7, c = 8, d = 1, hence triangles (0, 7, 8) and
            // (0, 8, 1). Cell (i, j) owns the triangles 2 * (i * n + j) and the one after it, the
            // number the rays expect back.
            const PxU32 a = i * (n + 1) + j, b = a + n + 1, c = b + 1, d = a + 1;
            // Below the diagonal (x above z within the cell), then above it.
            const PxU32 two[6] = {a, b, c, a, c, d};
            triangles.insert(triangles.end(), two, two + 6);
        }
    PxTriangleMeshDesc desc;
    desc.points.data = points.data();
    desc.points.stride = sizeof(PxVec3);
    desc.points.count = PxU32(points.size());
    desc.triangles.data = triangles.data();
    desc.triangles.stride = 12;
    desc.triangles.count = PxU32(triangles.size() / 3);
    ByteSink cooked;
    ASSERT_TRUE(PxCooking::cookTriangleMesh(PxCookingParams(), desc, cooked));
    const PxU32 count = desc.triangles.count;
    // Skips 20 bytes of header, 12 for each point and 16 for each triangle: 20 + 49 * 12 + 72 * 16
    // = 1760. At this offset stands the node count, followed by the nodes.
    const size_t treeAt = 20 + points.size() * 12 + size_t(count) * 16;
    // A binary tree with one triangle in each of its 72 leaves has 2 * 72 - 1 = 143 nodes of 28
    // bytes, so the stream must end at 1760 + 4 + 4004 = 5768.
    ASSERT_EQ(treeAt + 4 + (2 * count - 1) * 28, cooked.bytes.size()) << "one leaf a triangle";
    ASSERT_EQ(2 * count - 1, GetWord(cooked.bytes, treeAt));

    // The same stream as version 1: no tree, built on reading.
    std::vector<unsigned char> older(cooked.bytes.begin(), cooked.bytes.begin() + std::ptrdiff_t(treeAt));
    // Byte 4 holds the version word. The copy must both end before the tree and claim version 1,
    // since the version decides whether a tree is looked for.
    PutWord(older, 4, 1);
    for (const std::vector<unsigned char>* bytes : {&cooked.bytes, &older})
    {
        ByteSource source(*bytes);
        PxTriangleMesh* mesh = physics->createTriangleMesh(source);
        ASSERT_NE(nullptr, mesh);
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        actor->createShape(PxTriangleMeshGeometry(mesh), *material);
        scene->addActor(*actor);
        // Gives up only the test's own reference. The shape still holds the mesh, which stays
        // usable until the actor is released at the end of the pass.
        mesh->release();
        for (PxU32 i = 0; i < n; ++i)
            for (PxU32 j = 0; j < n; ++j)
                for (int half = 0; half < 2; ++half)
                {
                    // (0.7, 0.2) has x above z and lies in the cell's first triangle, (0.2, 0.7)
                    // in its second. Both keep clear of the edges, where either neighbour could be
                    // named. In cell (2, 3) the second ray must report face 2 * 15 + 1 = 31.
                    const float x = float(i) + (half == 0 ? 0.7f : 0.2f), z = float(j) + (half == 0 ? 0.2f : 0.7f);
                    PxRaycastBuffer hit;
                    ASSERT_TRUE(scene->raycast(PxVec3(x, 3, z), PxVec3(0, -1, 0), 10, hit)) << x << " " << z;
                    EXPECT_NEAR(3.0f, hit.block.distance, 1e-3f);
                    EXPECT_EQ(2 * (i * n + j) + PxU32(half), hit.block.faceIndex) << x << " " << z;
                }
        // The next pass puts its mesh in the same place, so the old one has to go first or it
        // could answer the rays.
        actor->release();
    }

    // One damage is a single word written over a sound stream at a given offset, so a refusal can
    // be traced to that word.
    struct Damage
    {
        const char* what;
        size_t at;
        PxU32 word;
    };
    // Node offsets used in the table: the smallest x, y, z at 0, 4, 8, the largest at 12, 16, 20,
    // and the link word at 24. A link with the top bit set marks a leaf and carries a triangle
    // index; otherwise it is the number of nodes in the subtree.
    const size_t firstNode = treeAt + 4, secondNode = firstNode + 28;
    const size_t rootLink = firstNode + 24;
    // The root's correct link is 143, the whole tree, so 141 falls short and 145 runs past it.
    // Triangles are numbered 0 to 71, which makes 72 the first index that does not exist.
    const Damage damages[] = {
        {"one node less", treeAt, 2 * count - 2},
        {"the root's subtree short of the end", rootLink, 2 * count - 3},
        {"the root's subtree past the end", rootLink, 2 * count + 1},
        {"a link of no length", rootLink, 0},
        {"a triangle past the end", secondNode + 24, 0x80000000u | count},
        {"a box not held by its parent's", secondNode + 16, 0x3F000000u}, // the first child's top y 0.5, above the root's
        {"the root's box shrunk below its triangles", firstNode + 12, 0x40000000u}, // its largest x 2
        {"a non-finite bound", firstNode, 0x7FC00000u},
    };
    for (const Damage& d : damages)
    {
        // A fresh copy for each row keeps earlier damage from causing the refusal.
        std::vector<unsigned char> bytes = cooked.bytes;
        PutWord(bytes, d.at, d.word);
        ByteSource source(bytes);
        PxTriangleMesh* mesh = physics->createTriangleMesh(source);
        EXPECT_EQ(nullptr, mesh) << d.what;
        // Reached only if the expectation above has failed. Releasing the mesh keeps that failure
        // from causing a second one in the allocation check.
        if (mesh != nullptr)
            mesh->release();
    }
    // Every leaf naming the first triangle.
    std::vector<unsigned char> same = cooked.bytes;
    // The nodes fill the stream to its end, so stepping by 28 visits every one. With all 72 leaves
    // naming triangle 0 each index is in range, yet 71 triangles could never be found, so checking
    // single indices is not enough.
    for (size_t at = firstNode; at < same.size(); at += 28)
        if ((GetWord(same, at + 24) & 0x80000000u) != 0)
            PutWord(same, at + 24, 0x80000000u);
    ByteSource source(same);
    PxTriangleMesh* mesh = physics->createTriangleMesh(source);
    EXPECT_EQ(nullptr, mesh);
    if (mesh != nullptr)
        mesh->release();
}

namespace
{
// Stores the user data pointer of each obstacle hit, so a test can tell which obstacle was met and
// how often.
struct ControllerHits : PxUserControllerHitReport
{
    void onShapeHit(const PxControllerShapeHit&) override { ++shapes; }
    void onControllerHit(const PxControllersHit&) override {}
    void onObstacleHit(const PxControllerObstacleHit& hit) override { obstacles.push_back(hit.userData); }
    int shapes = 0;
    std::vector<const void*> obstacles;
};
// Gives the same answer for shapes, controllers and obstacles. The flags are read at each call, so
// a test may set them any time before the move.
struct FixedBehavior : PxControllerBehaviorCallback
{
    PxU32 getBehaviorFlags(const PxShape&, const PxActor&) override { return flags; }
    PxU32 getBehaviorFlags(const PxController&) override { return flags; }
    PxU32 getBehaviorFlags(const PxObstacle&) override { return flags; }
    PxU32 flags = 0;
};
} // namespace

class PhysicsKitControllerTest : public PhysicsKitTest
{
protected:
    void SetUp() override
    {
        // The base must run first, because the manager is created for the scene it makes.
        PhysicsKitTest::SetUp();
        manager = PxCreateControllerManager(*scene);
    }
    void TearDown() override
    {
        // Controllers go before their manager, and the manager before the base releases the scene
        // underneath it.
        for (PxController* c : controllers)
            c->release();
        manager->release();
        PhysicsKitTest::TearDown();
    }
    // A capsule 0.5 by 1 (2 tall) centred at the place.
    PxController* Capsule(const PxVec3& at, PxControllerBehaviorCallback* behavior = nullptr)
    {
        PxCapsuleControllerDesc desc;
        desc.position = PxExtendedVec3(at.x, at.y, at.z);
        desc.radius = 0.5f;
        // The height counts only the straight part between the two round ends: 1 + 2 * 0.5 = 2 in
        // all. The centre therefore stands 1 above the lowest point.
        desc.height = 1.0f;
        desc.material = material;
        desc.reportCallback = &hits;
        desc.behaviorCallback = behavior;
        PxController* c = manager->createController(desc);
        // Remembered so that Release() or TearDown can free it. A test must not release the
        // controller by itself as well.
        controllers.push_back(c);
        return c;
    }
    // Each case's controller leaves before the next case's comes.
    void Release()
    {
        for (PxController* c : controllers)
            c->release();
        // Without emptying the list TearDown would release the same controllers a second time.
        controllers.clear();
    }
    PxControllerManager* manager = nullptr;
    std::vector<PxController*> controllers;
    // Given to the controllers by address. As a member it lives until after TearDown has released
    // them.
    ControllerHits hits;
};

// Standing on the ground (centre 1.1 up), walking 3 along x at an obstacle 1 up, given the context
// or not.
TEST_F(PhysicsKitControllerTest, ObstaclesOfTheMovesContextStopAndReportTheirData)
{
    Ground();
    PxBoxObstacle box;
    box.mPos = PxExtendedVec3(2, 1, 0);
    box.mHalfExtents = PxVec3(0.25f, 1, 1);
    PxCapsuleObstacle capsule; // lying along x: its near end at x 1.2
    capsule.mPos = PxExtendedVec3(2, 1, 0);
    capsule.mRadius = 0.3f;
    capsule.mHalfHeight = 0.5f;
    // Only the addresses matter. They are distinct, so a hit that reports the wrong obstacle's
    // data is noticed.
    int boxData = 0, capsuleData = 0;
    box.mUserData = &boxData;
    capsule.mUserData = &capsuleData;
    // The box's near face is at 2 - 0.25 = 1.75, so the centre stops at 1.75 - 0.5 - 0.1 = 1.15.
    // The capsule's near end is at 2 - 0.5 - 0.3 = 1.2, which gives 0.6. Where the context is not
    // given or the obstacle was removed, the full 3 is walked.
    struct Case
    {
        const PxObstacle* obstacle;
        bool given, removed;
        float x;
    } cases[] = {
        // The capsule's side 0.5 and the contact offset 0.1 short of the near face.
        {&box, true, false, 1.15f},
        {&capsule, true, false, 0.6f},
        {&box, false, false, 3.0f},
        {&box, true, true, 3.0f},
    };
    for (const Case& c : cases)
    {
        PxObstacleContext* context = manager->createObstacleContext();
        ASSERT_EQ(0u, context->getNbObstacles());
        const ObstacleHandle handle = context->addObstacle(*c.obstacle);
        ASSERT_NE(INVALID_OBSTACLE_HANDLE, handle);
        ASSERT_EQ(c.obstacle->getType(), context->getObstacleByHandle(handle)->getType());
        if (c.removed)
        {
            EXPECT_TRUE(context->removeObstacle(handle));
            // The handle is dead after the first removal, so the second attempt must answer false.
            EXPECT_FALSE(context->removeObstacle(handle));
        }
        PxController* controller = Capsule(PxVec3(0, 1.1f, 0));
        hits.obstacles.clear();
        // The obstacles count only for a move that is given their context. The null passed in the
        // third row must let the controller through, although the obstacle still exists.
        const PxU32 flags = controller->move(PxVec3(3, 0, 0), 0, 0.02f, PxControllerFilters(), c.given ? context : nullptr);
        EXPECT_NEAR(c.x, float(controller->getPosition().x), 0.03f) << int(c.obstacle->getType()) << c.given << c.removed;
        const bool stopped = c.x < 3.0f;
        EXPECT_EQ(stopped, (flags & PxControllerCollisionFlag::eCOLLISION_SIDES) != 0);
        // One report is expected for one blocked move, and none for a free one. The list was
        // emptied before the move, so earlier rows do not add to it.
        ASSERT_EQ(stopped ? 1u : 0u, hits.obstacles.size());
        if (stopped)
        {
            EXPECT_EQ(c.obstacle->mUserData, hits.obstacles[0]);
        }
        context->release();
        Release();
    }
}

TEST_F(PhysicsKitControllerTest, ObstacleContextsRefuseWhatCannotBeAnObstacle)
{
    PxObstacleContext* context = manager->createObstacleContext();
    EXPECT_EQ(manager, &context->getControllerManager());
    PxBoxObstacle nan, far, flat, turned;
    // All four boxes get good extents first, and each is then spoilt in one respect, so each
    // refusal has one cause.
    nan.mHalfExtents = far.mHalfExtents = flat.mHalfExtents = turned.mHalfExtents = PxVec3(1, 1, 1);
    nan.mPos.y = std::numeric_limits<double>::quiet_NaN();
    // Finite as a double, so a check for finite doubles alone would let it pass. It only becomes
    // infinite when narrowed to float.
    far.mPos.x = 1e300; // beyond any float
    flat.mHalfExtents.y = 0;
    // A quaternion of length 3 is finite but not a rotation.
    turned.mRot = PxQuat(0, 0, 0, 3);
    PxCapsuleObstacle thin;
    thin.mHalfHeight = 1;
    // The casts are needed because an initializer list must have one element type, while the
    // objects are of two.
    for (const PxObstacle* o : {static_cast<const PxObstacle*>(&nan), static_cast<const PxObstacle*>(&far), static_cast<const PxObstacle*>(&flat),
                                static_cast<const PxObstacle*>(&turned), static_cast<const PxObstacle*>(&thin)})
        EXPECT_EQ(INVALID_OBSTACLE_HANDLE, context->addObstacle(*o));
    EXPECT_EQ(0u, context->getNbObstacles());
    PxBoxObstacle box;
    box.mHalfExtents = PxVec3(1, 1, 1);
    const ObstacleHandle first = context->addObstacle(box);
    // Adding equal boxes twice makes two obstacles with handles of their own.
    const ObstacleHandle second = context->addObstacle(box);
    EXPECT_NE(first, second);
    // An update keeps the kind and refuses what add refuses.
    PxCapsuleObstacle capsule;
    capsule.mRadius = 1;
    EXPECT_FALSE(context->updateObstacle(first, capsule));
    // The same kind as the stored box, so this refusal rests on the zero extent, not on the type.
    EXPECT_FALSE(context->updateObstacle(first, flat));
    box.mPos.x = 5;
    EXPECT_TRUE(context->updateObstacle(first, box));
    EXPECT_EQ(5.0, context->getObstacleByHandle(first)->mPos.x);
    EXPECT_TRUE(context->removeObstacle(first));
    EXPECT_EQ(1u, context->getNbObstacles());
    // Removing the first moves the second to index 0 while its handle stays valid. Indices shift
    // on removal, so only handles may be kept over one.
    EXPECT_EQ(context->getObstacleByHandle(second), context->getObstacle(0));
    EXPECT_EQ(nullptr, context->getObstacle(1));
    EXPECT_EQ(nullptr, context->getObstacleByHandle(first));
    context->release();
}

// A controller lands on a kinematic platform, which then moves 1 along x: the behaviour flags
// decide whether the next move carries the controller along.
TEST_F(PhysicsKitControllerTest, ControllersRideWhatTheirBehaviourLetsThemAndSlideOffWhatItDoesNot)
{
    const PxU32 ride = PxControllerBehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT;
    // The callback column separates no behaviour object from one that answers 0; neither lets the
    // controller ride. The landing column holds the collision flag expected of the first move.
    struct Case
    {
        bool callback;
        PxU32 flags;
        float x;
        PxU32 landing;
    } cases[] = {
        {false, 0, 0.0f, PxControllerCollisionFlag::eCOLLISION_DOWN},
        {true, 0, 0.0f, PxControllerCollisionFlag::eCOLLISION_DOWN},
        {true, ride, 1.0f, PxControllerCollisionFlag::eCOLLISION_DOWN},
        {true, ride | PxControllerBehaviorFlag::eCCT_USER_DEFINED_RIDE, 0.0f, PxControllerCollisionFlag::eCOLLISION_DOWN},
        // Never ground, so never ridden.
        {true, ride | PxControllerBehaviorFlag::eCCT_SLIDE, 0.0f, PxControllerCollisionFlag::eCOLLISION_SIDES},
    };
    for (const Case& c : cases)
    {
        PxRigidDynamic* platform = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
        platform->setRigidBodyFlag(eKINEMATIC, true);
        platform->createShape(PxBoxGeometry(PxVec3(3, 0.25f, 3)), *material);
        scene->addActor(*platform);
        // Lives only for this pass, so Release() has to free the controller before the end of the
        // loop body.
        FixedBehavior behavior;
        behavior.flags = c.flags;
        // The platform's top is at 0.25, so the controller rests at 0.25 + 1 + 0.1 contact offset
        // = 1.35. From 1.6 it can fall 0.25 of the 0.5 asked for, and the move is certain to end
        // in a contact.
        PxController* controller = Capsule(PxVec3(0, 1.6f, 0), c.callback ? &behavior : nullptr);
        // The mask keeps the three collision bits for sides, up and down and drops anything else
        // the return value may carry.
        EXPECT_EQ(c.landing, controller->move(PxVec3(0, -0.5f, 0), 0, 0.02f, PxControllerFilters()) & 7u) << c.flags;
        platform->setGlobalPose(PxTransform(PxVec3(1, 0, 0)));
        // The platform was moved by its pose, without a scene step, so riding can only show in the
        // controller's own next move. The small push downwards keeps it in touch with the platform
        // and adds nothing along x.
        controller->move(PxVec3(0, -0.01f, 0), 0, 0.02f, PxControllerFilters());
        EXPECT_NEAR(c.x, float(controller->getPosition().x), 0.02f) << c.callback << " " << c.flags;
        EXPECT_NEAR(1.35f, float(controller->getPosition().y), 0.03f) << c.callback << " " << c.flags;
        Release();
        platform->release();
    }
}

// Falling onto a gentle slope (walkable at the default limit): it stands, unless the slope is to
// be slid off, when the rest of the fall goes down along it.
TEST_F(PhysicsKitControllerTest, ASlideSurfaceIsSlidDownAlongItsPlane)
{
    // Both passes use the same slope and fall, so the difference in where the controller ends
    // comes from the slide flag alone.
    for (bool slide : {false, true})
    {
        PxRigidStatic* slope = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0.17364818f, 0.98480775f))); // 20 degrees
        slope->createShape(PxBoxGeometry(PxVec3(5, 0.25f, 5)), *material);
        scene->addActor(*slope);
        FixedBehavior behavior;
        behavior.flags = slide ? PxU32(PxControllerBehaviorFlag::eCCT_SLIDE) : 0u;
        PxController* controller = Capsule(PxVec3(0, 2.0f, 0), &behavior);
        // The capsule meets the slope at a centre height of about 1.4, so some 1.4 of the fall of
        // 2 is left. Projected onto a 20 degree plane that is 1.4 * sin 20 * cos 20, about 0.45
        // towards -x, well past the 0.1 asked for.
        const PxU32 flags = controller->move(PxVec3(0, -2.0f, 0), 0, 0.02f, PxControllerFilters());
        EXPECT_EQ(slide ? PxU32(PxControllerCollisionFlag::eCOLLISION_SIDES) : PxU32(PxControllerCollisionFlag::eCOLLISION_DOWN), flags & 7u);
        // The slope falls towards -x.
        if (slide)
        {
            EXPECT_LT(controller->getPosition().x, -0.1);
        }
        else
        {
            EXPECT_NEAR(0.0, controller->getPosition().x, 1e-3);
        }
        Release();
        slope->release();
    }
}
} // namespace

namespace
{
// Holds submitted tasks until the test runs them, as a threaded dispatcher would later.
class DeferringDispatcher : public PxCpuDispatcher
{
public:
    // Only queues the task. Nothing runs on submission, which lets a test look at the scene
    // between simulate and the actual step.
    void submitTask(PxBaseTask& task) override { queue.push_back(&task); }
    PxU32 getWorkerCount() const override { return 2; }
    void RunAll()
    {
        // The condition is read again in each round because running or releasing a task can submit
        // the next one, and that one has to run in the same call.
        while (!queue.empty())
        {
            PxBaseTask* task = queue.front();
            // Taken out before it runs, since the task may append to this vector and move its
            // elements.
            queue.erase(queue.begin());
            // The name is copied while the task still exists; after release() the pointer may not
            // be used any more.
            names.push_back(task->getName());
            task->run();
            // The release is what lets go of the continuation. Leaving it out would leave a
            // following task, here the completion, waiting for ever.
            task->release();
        }
    }
    std::vector<PxBaseTask*> queue;
    std::vector<std::string> names;
};

class Finished : public PxLightCpuTask
{
public:
    void run() override { done = true; }
    const char* getName() const override { return "finished"; }
    bool done = false;
};

TEST_F(PhysicsKitTest, TheStepRunsOnTheDispatcherAndReleasesItsCompletionTask)
{
    DeferringDispatcher dispatcher;
    PxSceneDesc desc(physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.cpuDispatcher = &dispatcher;
    desc.simulationEventCallback = &recorder;
    // A scene of the test's own, as the fixture's was made without this dispatcher. The dispatcher
    // is a local and has to outlive it, so the scene is released before the function ends.
    PxScene* own = physics->createScene(desc);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getCpuDispatcher(), &dispatcher);
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    body->createShape(PxSphereGeometry(0.5f), *material);
    own->addActor(*body);

    Finished completion;
    // Ties the task to the scene's task manager and gives the test one reference to it, which
    // keeps it from starting before simulate has taken its own.
    completion.setContinuation(*own->getTaskManager(), nullptr);
    own->simulate(0.02f, &completion);
    // Drops the test's reference, leaving the step as the only thing the completion waits for.
    // Without this line it would never be submitted.
    completion.removeReference();
    // Nothing has moved while the step waits in the dispatcher, and the results are not ready.
    ASSERT_EQ(dispatcher.queue.size(), 1u);
    EXPECT_FALSE(own->fetchResults(false));
    // Compared exactly, because not even part of a step may have touched the pose yet.
    EXPECT_EQ(body->getGlobalPose().p.y, 0.0f);
    EXPECT_FALSE(completion.done);
    // A second step while the first is pending is refused.
    own->simulate(0.02f);
    EXPECT_EQ(errors.codes.back(), eINVALID_OPERATION);

    dispatcher.RunAll();
    EXPECT_TRUE(completion.done);
    // The step and then the completion. Two names also show that the refused second simulate
    // queued nothing.
    ASSERT_EQ(dispatcher.names.size(), 2u);
    EXPECT_EQ(dispatcher.names.back(), "finished");
    EXPECT_TRUE(own->fetchResults(false));
    EXPECT_LT(body->getGlobalPose().p.y, 0.0f);
    // TearDown looks only at the fixture's scene, so this body and its scene are released here,
    // before the physics object goes.
    body->release();
    own->release();
}
// Rows by columns of flat samples, material bytes (0x80 | 0, 0) unless given.
struct FieldSamples
{
    PxU32 rows, columns;
    std::vector<PxHeightFieldSample> samples;
    FieldSamples(PxU32 r, PxU32 c, PxU8 first = 0x80, PxU8 second = 0) : rows(r), columns(c), samples(size_t(r) * c)
    {
        for (PxHeightFieldSample& s : samples)
        {
            s.materialIndex0 = first;
            s.materialIndex1 = second;
        }
    }
    // Samples are stored row after row: in a 3 x 3 field (2, 1) is element 2 * 3 + 1 = 7.
    PxHeightFieldSample& at(PxU32 r, PxU32 c) { return samples[size_t(r) * columns + c]; }
    // The description only points at the samples, so it can be used as long as this object lives
    // and its vector is not resized.
    PxHeightFieldDesc desc()
    {
        PxHeightFieldDesc d;
        d.nbRows = rows;
        d.nbColumns = columns;
        d.samples.data = samples.data();
        d.samples.stride = sizeof(PxHeightFieldSample);
        return d;
    }
};

TEST_F(PhysicsKitTest, EachHeightFieldCellHasItsOwnDiagonalHolesAndMaterials)
{
    // Cell (1, 1) of a 3 x 3 field, its (row 2, column 1) corner raised to 1; the first sample's
    // diagonal bit is the other one, so only the cell's own byte can pick its diagonal. Ray A comes
    // down at (0.6, 0.3) inside the cell, ray B at (0.7, 0.8).
    std::vector<PxMaterial*> materials;
    // Eight materials with the indices 0 to 7. They are told apart by address, so a wrong index in
    // the sample byte is seen at once.
    for (int i = 0; i < 8; ++i)
        materials.push_back(physics->createMaterial(0.1f * float(i), 0.1f * float(i), 0));
    const float kMiss = -1;
    struct Case
    {
        // The top bit of byte0 picks the diagonal and the lower seven bits are triangle 0's
        // material, so 0x82 means the first diagonal and material 2. The low bits of byte1 give
        // triangle 1's material.
        PxU8 byte0, byte1, firstSample;
        // Heights are scaled by 0.01, so the raised corner is at 1. With the bit set A's plane is
        // x - z = 0.6 - 0.3 = 0.3, and B lies on the flat side. Without it A's plane is x, giving
        // 0.6, and B's is 1 - z = 0.2.
        float heightA;
        int materialA;
        float heightB;
        int materialB;
    } cases[] = {
        // From the first corner to the opposite one: A lies on triangle 0 (the raised corner's), B on 1.
        {0x82, 5, 0x00, 0.3f, 2, 0.0f, 5},
        // Between the other two corners: A on triangle 0 (the first corner's), B on the raised side.
        {0x03, 4, 0x80, 0.6f, 3, 0.2f, 4},
        // A hole on one triangle lets its ray through; the other triangle stays.
        {0x80 | PxHeightFieldMaterial::eHOLE, 6, 0x80, kMiss, 0, 0.0f, 6},
        {0x01, PxHeightFieldMaterial::eHOLE, 0x80, 0.6f, 1, kMiss, 0},
        // A material past the shape's list is its first.
        {0x89, 7, 0x00, 0.3f, 0, 0.0f, 7},
    };
    for (const Case& c : cases)
    {
        FieldSamples f(3, 3);
        f.at(0, 0).materialIndex0 = c.firstSample;
        f.at(1, 1).materialIndex0 = c.byte0;
        f.at(1, 1).materialIndex1 = c.byte1;
        f.at(2, 1).height = 100;
        PxHeightField* field = physics->createHeightField(f.desc());
        ASSERT_NE(nullptr, field);
        PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        PxShape* shape = terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 1, 1), *materials[0]);
        ASSERT_NE(nullptr, shape);
        // The shape is created with one material and then gets the whole list, which the indices
        // in the samples refer to.
        shape->setMaterials(materials.data(), PxU16(materials.size()));
        field->release();
        scene->addActor(*terrain);
        // Cells are numbered by row times sample columns plus column, here 1 * 3 + 1 = 4, and each
        // has two faces, hence 8 and 9.
        struct Ray
        {
            float x, z, height;
            int material;
            PxU32 face;
        } rays[] = {{1.6f, 1.3f, c.heightA, c.materialA, 8}, {1.7f, 1.8f, c.heightB, c.materialB, 9}};
        for (const Ray& r : rays)
        {
            PxRaycastBuffer hit;
            const bool found = scene->raycast(PxVec3(r.x, 10, r.z), PxVec3(0, -1, 0), 100, hit);
            // Whether a hit was due is checked first, since the distance and face mean nothing
            // after a miss.
            ASSERT_EQ(r.height != kMiss, found) << int(c.byte0) << " " << r.x;
            if (!found)
                continue;
            EXPECT_NEAR(r.height, 10 - hit.block.distance, 1e-3f) << int(c.byte0) << " " << r.x;
            EXPECT_EQ(r.face, hit.block.faceIndex) << int(c.byte0) << " " << r.x;
            EXPECT_EQ(materials[size_t(r.material)], shape->getMaterialFromInternalFaceIndex(hit.block.faceIndex)) << int(c.byte0);
        }
        // The next case builds its field in the same place, so this one must no longer answer
        // rays.
        terrain->release();
    }
}

TEST_F(PhysicsKitTest, ContactsOnAHeightFieldNameTheCellAndSlideByItsMaterial)
{
    // Two cells side by side along X, 4 units square: the first without friction, the second with
    // much. Boxes pushed along Z over each: the one on the slippery cell slides on.
    PxMaterial* slippery = physics->createMaterial(0, 0, 0);
    PxMaterial* sticky = physics->createMaterial(1, 1, 0);
    // Lets the 0 win over the friction of the box's material when that one is averaging. An
    // average would only halve it and the box would slow down.
    slippery->setFrictionCombineMode(eMIN);
    // Three rows by two columns of samples make two cells, from x = 0 to 4 and from 4 to 8, both 4
    // long in z.
    FieldSamples f(3, 2);
    f.at(1, 0).materialIndex0 = 0x81;
    f.at(1, 0).materialIndex1 = 1;
    PxHeightField* field = physics->createHeightField(f.desc());
    ASSERT_NE(nullptr, field);
    PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* fieldShape = terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 4, 4), *slippery);
    PxMaterial* both[] = {slippery, sticky};
    fieldShape->setMaterials(both, 2);
    field->release();
    scene->addActor(*terrain);
    PxRigidDynamic* onSlippery = Box(PxVec3(2, 0.25f, 0.5f), 0.25f);
    PxRigidDynamic* onSticky = Box(PxVec3(6, 0.25f, 0.5f), 0.25f);
    // Lets the boxes come to rest on the field before they are pushed, so the slide is ruled by
    // friction from the start.
    Step(5);
    onSlippery->setLinearVelocity(PxVec3(0, 0, 2));
    onSticky->setLinearVelocity(PxVec3(0, 0, 2));
    Step(25);
    // 25 steps at 2 m/s carry a box without friction 1 m, from z = 0.5 to 1.5. The one on the
    // second cell has to stop before 1.0.
    EXPECT_GT(onSlippery->getGlobalPose().p.z, 1.3f);
    EXPECT_LT(onSticky->getGlobalPose().p.z, 1.0f);

    // Each point names a triangle of the cell under its box, and through it the cell's material.
    bool seen[2] = {false, false};
    for (const Recorder::Contact& c : recorder.contacts)
        for (const PxContactPairPoint& p : c.points)
        {
            // The field may stand on either side of the pair, and the face index of the other side
            // belongs to the box.
            const PxU32 face = c.s0 == fieldShape ? p.internalFaceIndex0 : p.internalFaceIndex1;
            ASSERT_TRUE(c.s0 == fieldShape || c.s1 == fieldShape);
            // The boxes touch around x = 2 and x = 6, far from the border at 4, so the side is
            // never in doubt. The second cell is number 1 * 2 + 0 = 2, which gives the faces 4 and
            // 5 and face / 2 = 2.
            const bool stickySide = p.position.x > 4;
            EXPECT_EQ(stickySide ? 2u : 0u, face / 2) << p.position.x;
            EXPECT_EQ(stickySide ? sticky : slippery, fieldShape->getMaterialFromInternalFaceIndex(face));
            seen[stickySide ? 1 : 0] = true;
        }
    // Guards against an empty loop: without recorded points on both cells the checks above would
    // have proved nothing.
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(PhysicsKitTest, LongRaysOverAHeightFieldMeetTheNearestCellTheyCross)
{
    // 33 x 33 samples a unit apart: flat at 0 up to row 19, a plateau at 1 from row 20 on, so the
    // slope rises across x 19..20 (at y, x = 19 + y). The cells of row 19 with z in 14..16 are holes.
    FieldSamples f(33, 33);
    for (PxU32 r = 20; r < 33; ++r)
        for (PxU32 c = 0; c < 33; ++c)
            f.at(r, c).height = 100;
    for (PxU32 c = 14; c < 16; ++c)
        f.at(19, c).materialIndex0 = f.at(19, c).materialIndex1 = 0x80 | PxHeightFieldMaterial::eHOLE;
    PxHeightField* field = physics->createHeightField(f.desc());
    ASSERT_NE(nullptr, field);
    PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    ASSERT_NE(nullptr, terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 1, 1), *material));
    field->release();
    scene->addActor(*terrain);
    const float kMiss = -1;
    // Every ray runs from one point to another and must not report anything past its end. The hits
    // from under the plateau and from below the ground show that the surface is met from both
    // sides.
    struct Case
    {
        const char* name;
        PxVec3 from, to;
        // The descending ray has y = 2.1 - 0.1 * x and the slope y = x - 19, so they meet at x =
        // 21.1 / 1.1, about 19.18.
        float hitX; // where the ray meets the field, or kMiss
    } cases[] = {
        {"level, along the rows", PxVec3(-1, 0.5f, 10.3f), PxVec3(40, 0.5f, 10.3f), 19.5f},
        {"level, slanting across both axes", PxVec3(-1, 0.5f, 0.3f), PxVec3(40, 0.5f, 20.8f), 19.5f},
        {"from the far side, under the plateau", PxVec3(40, 0.5f, 10.3f), PxVec3(-1, 0.5f, 10.3f), 19.5f},
        {"descending onto the slope", PxVec3(1, 2, 1), PxVec3(31, -1, 11), 21.1f / 1.1f},
        {"above everything", PxVec3(40, 1.5f, 10.3f), PxVec3(-1, 1.5f, 10.3f), kMiss},
        {"through the holes", PxVec3(-1, 0.5f, 15.0f), PxVec3(40, 0.5f, 15.0f), kMiss},
        {"along the columns", PxVec3(25.5f, 0.5f, -5), PxVec3(25.5f, 0.5f, 40), kMiss},
        {"along the columns, below ground level", PxVec3(10.5f, -0.5f, -5), PxVec3(10.5f, 0.5f, 40), 10.5f},
    };
    for (const Case& c : cases)
    {
        const PxVec3 d = c.to - c.from;
        // The query takes a unit direction and a separate length. Passing the full distance makes
        // the ray end at the second point.
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const PxVec3 dir = d * (1.0f / length);
        PxRaycastBuffer hit;
        const bool found = scene->raycast(c.from, dir, length, hit);
        ASSERT_EQ(c.hitX != kMiss, found) << c.name;
        if (found)
        {
            EXPECT_NEAR(c.hitX, hit.block.position.x, 1e-3f) << c.name;
        }
    }
}

TEST_F(PhysicsKitTest, HeightFieldSamplesChangeInPlaceUnderTheirShapes)
{
    FieldSamples f(3, 3);
    PxHeightField* field = physics->createHeightField(f.desc());
    ASSERT_NE(nullptr, field);
    PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    ASSERT_NE(nullptr, terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 1, 1), *material));
    scene->addActor(*terrain);

    // Two rows by two columns from row 2, column 1: the second row lies past the field and is left out.
    FieldSamples sub(2, 2, 0x05, 0x06);
    for (PxHeightFieldSample& s : sub.samples)
        s.height = 100;
    // Makes the two written samples differ, so a mix-up of rows and columns in the copy would
    // show.
    sub.at(0, 1).height = 50;
    // The start column comes first and the start row second. Element (0, 0) of the block lands on
    // sample (2, 1), and (0, 1) on (2, 2).
    ASSERT_TRUE(field->modifySamples(1, 2, sub.desc()));
    struct Sample
    {
        PxU32 row, column;
        float height;
        PxU8 byte0;
    } expected[] = {{2, 1, 100, 0x05}, {2, 2, 50, 0x05}, {1, 1, 0, 0x80}, {2, 0, 0, 0x80}};
    // The last two rows are neighbours outside the written block and must keep their old height
    // and byte.
    for (const Sample& e : expected)
    {
        EXPECT_EQ(e.height, field->getHeight(e.row, e.column)) << e.row << " " << e.column;
        EXPECT_EQ(e.byte0, field->getSample(e.row, e.column).materialIndex0) << e.row << " " << e.column;
    }
    // The shape made before sees the raised row: corner (2, 1) at 1, (2, 2) at 0.5, the cell's
    // first corner at 0.
    PxRaycastBuffer hit;
    ASSERT_TRUE(scene->raycast(PxVec3(1.9f, 10, 1.5f), PxVec3(0, -1, 0), 100, hit));
    // The ray comes down at (0.9, 0.5) in cell (1, 1), whose untouched byte 0x80 keeps the first
    // diagonal. The height there is 0.9 * 1 + 0.5 * (0.5 - 1) = 0.65.
    EXPECT_NEAR(0.65f, 10 - hit.block.distance, 1e-3f);

    // A description that is not valid writes nothing.
    PxHeightFieldDesc bad = sub.desc();
    // The sizes stay right and only the data pointer is missing, so the refusal has to come from
    // that.
    bad.samples.data = nullptr;
    EXPECT_FALSE(field->modifySamples(0, 0, bad));
    EXPECT_EQ(0, field->getHeight(0, 0));
    EXPECT_FALSE(errors.texts.empty());
    // The test's own reference is kept until here because the field is read and changed after the
    // shape was made.
    field->release();
}

TEST_F(PhysicsKitTest, HeightFieldRayHitsCarryTheirPlaceInTheFaceTheyName)
{
    // Cell (1, 1) of a 3 x 3 field, its four corners at different heights, the actor moved off the
    // origin. A hit's (u, v) place it at (1 - u - v) p0 + u p1 + v p2 of its face's corners: face
    // 0 is (v00, v11, v10) with the cell's diagonal bit set and (v00, v01, v10) without, face 1 is
    // (v00, v01, v11) and (v10, v01, v11), vRC the corner (row + R, column + C).
    const PxVec3 origin(5, 1, -2);
    // Both diagonals are covered, with points on either face. (0.5, 0.45) lies close to the
    // diagonal, where a wrong choice of face is easiest to make.
    struct Case
    {
        PxU8 byte0;
        float x, z; // in the cell, 0..1
        PxU32 face;
    } cases[] = {
        {0x80, 0.7f, 0.2f, 8}, {0x80, 0.2f, 0.7f, 9}, {0x80, 0.5f, 0.45f, 8},
        {0x00, 0.2f, 0.3f, 8}, {0x00, 0.8f, 0.6f, 9}, {0x00, 0.1f, 0.85f, 8},
    };
    for (const Case& c : cases)
    {
        FieldSamples f(3, 3);
        f.at(1, 1).materialIndex0 = c.byte0;
        // Scaled by 0.01 the corners lie at 0.1, 0.6, 0.3 and 0.9, so the two triangles are tilted
        // differently and not in one plane.
        f.at(1, 1).height = 10;
        f.at(2, 1).height = 60;
        f.at(1, 2).height = 30;
        f.at(2, 2).height = 90;
        PxHeightField* field = physics->createHeightField(f.desc());
        ASSERT_NE(nullptr, field);
        PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(origin));
        ASSERT_NE(nullptr, terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 1, 1), *material));
        field->release();
        scene->addActor(*terrain);
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(origin + PxVec3(1 + c.x, 10, 1 + c.z), PxVec3(0, -1, 0), 100, hit,
                                   PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV));
        EXPECT_EQ(c.face, hit.block.faceIndex) << int(c.byte0) << " " << c.x;
        // The corners in the ground plane (row along x, column along z), as the order above names them.
        const bool diagonal = (c.byte0 & 0x80) != 0;
        const float v00[2] = {0, 0}, v10[2] = {1, 0}, v01[2] = {0, 1}, v11[2] = {1, 1};
        // The corners in the order the hit's u and v refer to them. Swapping the last two would
        // exchange the expected u and v.
        const float* p[3];
        if (c.face == 8)
        {
            p[0] = v00;
            p[1] = diagonal ? v11 : v01;
            p[2] = v10;
        }
        else
        {
            p[0] = diagonal ? v00 : v10;
            p[1] = v01;
            p[2] = v11;
        }
        // Solves p = u * a + v * b in the ground plane, with a and b the edges from the first
        // corner. Heights can be left out because a vertical projection keeps the weights. For
        // 0x80 at (0.7, 0.2), a = (1, 1), b = (1, 0) and det = -1, so u = 0.2 and v = 0.5, and
        // indeed 0.2 * (1, 1) + 0.5 * (1, 0) = (0.7, 0.2).
        const float ax = p[1][0] - p[0][0], az = p[1][1] - p[0][1], bx = p[2][0] - p[0][0], bz = p[2][1] - p[0][1];
        const float px = c.x - p[0][0], pz = c.z - p[0][1], det = ax * bz - az * bx;
        EXPECT_NEAR((px * bz - pz * bx) / det, hit.block.u, 1e-3f) << int(c.byte0) << " " << c.x;
        EXPECT_NEAR((ax * pz - az * px) / det, hit.block.v, 1e-3f) << int(c.byte0) << " " << c.x;
        terrain->release();
    }
}

TEST_F(PhysicsKitTest, AHeightFieldsSolidBelowItsSurfaceLiftsWhatSinksIntoIt)
{
    // A flat 5 x 5 field at height 0 and a ball of radius 0.1 started wholly under it, above cell (2, 2).
    struct Case
    {
        const char* name;
        // A negative thickness reaches downwards from the surface. At -1 the solid covers the
        // ball, which spans -0.5 to -0.3. At -0.2 it ends above a ball whose top is at -0.4, and
        // at 0 there is only the surface.
        float thickness, startY;
        bool hole, lifted;
    } cases[] = {
        {"within the solid: pushed up onto the surface", -1.0f, -0.4f, false, true},
        {"a surface only lets it fall", 0.0f, -0.4f, false, false},
        {"past the solid's depth it falls", -0.2f, -0.5f, false, false},
        {"under a hole it falls", -1.0f, -0.4f, true, false},
    };
    for (const Case& c : cases)
    {
        FieldSamples f(5, 5);
        if (c.hole)
            f.at(2, 2).materialIndex0 = f.at(2, 2).materialIndex1 = 0x80 | PxHeightFieldMaterial::eHOLE;
        PxHeightFieldDesc desc = f.desc();
        desc.thickness = c.thickness;
        PxHeightField* field = physics->createHeightField(desc);
        ASSERT_NE(nullptr, field) << c.name;
        PxRigidStatic* terrain = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
        ASSERT_NE(nullptr, terrain->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 1, 1), *material));
        field->release();
        scene->addActor(*terrain);
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(2.5f, c.startY, 2.5f)));
        ball->createShape(PxSphereGeometry(0.1f), *material);
        ball->setMassAndUpdateInertia(1.0f);
        scene->addActor(*ball);
        // 60 steps of free fall cover about 7.2, so a ball that is not held ends far below its
        // start, while a lifted one has time to settle with its centre one radius, 0.1, above the
        // field.
        Step(60);
        const float y = ball->getGlobalPose().p.y;
        if (c.lifted)
            EXPECT_NEAR(0.1f, y, 0.03f) << c.name;
        else
            EXPECT_LT(y, c.startY - 0.5f) << c.name;
        // Both are removed so that the next case meets neither the old ball nor the old field.
        ball->release();
        terrain->release();
    }
    // A thickness that is no number is refused.
    FieldSamples f(2, 2);
    PxHeightFieldDesc bad = f.desc();
    // Everything else in the description is valid, so the null result and the recorded error come
    // from the thickness alone.
    bad.thickness = std::nanf("");
    EXPECT_EQ(nullptr, physics->createHeightField(bad));
    EXPECT_FALSE(errors.texts.empty());
}

} // namespace
