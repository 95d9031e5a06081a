/*
 * Runs small joint scenarios through PhysX scenes and compares the outcome with mechanics worked
 * out by hand. The fixture builds a fresh foundation, physics and scene for each test, with a
 * counting allocator, an error log and a break log plugged in, and takes them down in reverse. A
 * test places boxes, ties them to each other or to the world (a null actor), advances time through
 * Step, then reads poses, joint values or logged codes. Joints handed to Keep are released in
 * TearDown, so a test that releases such a joint itself must also clear the list; loops with
 * short-lived joints mostly skip Keep and release by hand.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

using namespace physx;

namespace
{
// Counts the blocks the engine holds, so that TearDown can check that everything taken was handed
// back. Blocks start on a 16-byte boundary, as PhysX demands of its allocator.
class AlignedAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to the next 16: 20 becomes 35, and clearing the low four bits leaves 32. A size of 32
        // stays 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override
    {
        --live;
        std::free(p);
    }
    long live = 0;
};

// Keeps the code of each reported error in order. Tests check the number of entries as well as
// their values, so one bad call that reports twice fails too. Clear the list before starting a new
// count.
class CodeLog : public PxErrorCallback
{
public:
    void reportError(PxErrorCode code, const char*, const char*, int) override { codes.push_back(code); }
    std::vector<PxErrorCode> codes;
};

struct BreakLog : PxSimulationEventCallback
{
    void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override
    {
        // The entries are copied because the engine's array is only good during the callback,
        // while tests read them after Step has returned.
        for (PxU32 i = 0; i < count; ++i)
            broken.push_back(constraints[i]);
    }
    // The interface declares these as pure virtual, so they need bodies even though no test
    // listens to them.
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair*, PxU32) override {}
    void onTrigger(PxTriggerPair*, PxU32) override {}
    std::vector<PxConstraintInfo> broken;
};

// The hinge's x axis along the world's z: a pendulum hanging down swings in the x-y plane.
const PxQuat kXToZ(0, -0.70710678f, 0, 0.70710678f);
const float kPi = 3.14159265f;

class KitJointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, log);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.simulationEventCallback = &breaks;
        scene = physics->createScene(desc);
        // Takes the first material the engine already holds, since no test creates one. Box
        // dereferences this pointer, so there must be one by now.
        physics->getMaterials(&material, 1, 0);
    }
    void TearDown() override
    {
        // Joints go before the actors they refer to, actors before their scene, and the foundation
        // last, because the others are built on it. The live count means something only after that
        // last release.
        for (PxJoint* j : joints)
            j->release();
        // The pointers are copied out first because releasing an actor also takes it out of the
        // scene, which would shift the list being walked. Bodies a test left behind, even after a
        // failed ASSERT, are picked up here.
        std::vector<PxActor*> actors(scene->getNbActors(eSELECT_RIGID_STATIC | eSELECT_RIGID_DYNAMIC));
        scene->getActors(eSELECT_RIGID_STATIC | eSELECT_RIGID_DYNAMIC, actors.data(), static_cast<PxU32>(actors.size()));
        for (PxActor* a : actors)
            a->release();
        scene->release();
        physics->release();
        foundation->release();
        EXPECT_EQ(allocator.live, 0);
    }
    // Makes a cube with edge 2 * half whose inertia follows from its shape: mass * edge² / 6, so
    // 0.015 for the default 0.3 m and 1 kg, and 0.06 for half = 0.3. The expected values in the
    // tests rest on these numbers. Angular damping is set to zero because it would eat into swings
    // and spins.
    PxRigidDynamic* Box(const PxVec3& at, float half = 0.15f, float mass = 1.0f)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
        body->createShape(PxBoxGeometry(PxVec3(half, half, half)), *material);
        body->setMassAndUpdateInertia(mass);
        body->setAngularDamping(0);
        scene->addActor(*body);
        return body;
    }
    // Registers a joint for TearDown and passes it through, so a create call can be wrapped in
    // place. Null is not stored, as TearDown calls release on each entry without a check; the
    // caller still gets the null to assert on.
    template<class T>
    T* Keep(T* joint)
    {
        if (joint != nullptr)
            joints.push_back(joint);
        return joint;
    }
    // Each simulate is paired with a blocking fetchResults, so poses, forces and break reports are
    // up to date when this returns. At the default dt, 50 steps make one second.
    void Step(int count, float dt = 0.02f)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->simulate(dt);
            scene->fetchResults(true);
        }
    }
    // A body hanging 1 m below a world hinge at the origin.
    PxRevoluteJoint* Pendulum(PxRigidDynamic*& body, float angle)
    {
        body = Box(PxVec3(std::sin(angle), -std::cos(angle), 0));
        // The body is turned by the same angle as its position, so the hinge point stays at (0, 1,
        // 0) in the body's own frame whatever the angle.
        body->setGlobalPose(PxTransform(body->getGlobalPose().p, PxQuat(0, 0, std::sin(angle / 2), std::cos(angle / 2))));
        // The world hinge frame expressed in the body's frame. Both joint frames therefore
        // coincide at creation, and the joint angle reads zero in the pose the body has here, not
        // necessarily when it hangs straight down.
        PxTransform inBody = body->getGlobalPose().getInverse() * PxTransform(PxVec3(0, 0, 0), kXToZ);
        return Keep(PxRevoluteJointCreate(*physics, body, inBody, nullptr, PxTransform(PxVec3(0, 0, 0), kXToZ)));
    }

    AlignedAllocator allocator;
    CodeLog log;
    BreakLog breaks;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
    std::vector<PxJoint*> joints;
};

float Length(const PxVec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(KitJointTest, HingePendulumSwingsWithThePhysicalPendulumsPeriodAndKeepsItsLength)
{
    PxRigidDynamic* body = nullptr;
    PxRevoluteJoint* hinge = Pendulum(body, 0.1f);
    ASSERT_NE(hinge, nullptr);
    // Upward zero crossings of x, at 100 steps a second.
    std::vector<int> crossings;
    float last = body->getGlobalPose().p.x;
    float worstLength = 0;
    for (int i = 1; i <= 700; ++i)
    {
        Step(1, 0.01f);
        const PxVec3 p = body->getGlobalPose().p;
        worstLength = std::max(worstLength, std::fabs(Length(p) - 1.0f));
        // The swing starts at rest at x = sin(0.1), on the positive side, so the first upward
        // crossing comes after three quarters of a period, at about 1.5 s. The 7 s run holds three
        // of them.
        if (last < 0 && p.x >= 0)
            crossings.push_back(i);
        last = p.x;
    }
    ASSERT_GE(crossings.size(), 2u);
    // Averages over whole periods between the first and last crossing: steps 152 and 556 with
    // three crossings would give 404 * 0.01 / 2 = 2.02 s. Each crossing is only known to one step
    // of 0.01 s, and the longer span spreads that error.
    const float period = (crossings.back() - crossings.front()) * 0.01f / static_cast<float>(crossings.size() - 1);
    // A 0.3 m cube 1 m below the hinge: 2 pi sqrt((1 + 0.015) / 9.81).
    EXPECT_NEAR(period, 2.0212f, 0.03f);
    EXPECT_LT(worstLength, 0.01f);
    EXPECT_NEAR(body->getGlobalPose().p.z, 0.0f, 1e-3f);
}

TEST_F(KitJointTest, HingeLimitsAndDriveBoundTheAngle)
{
    // Bounds and start are joint angles, while spin is the body's own rate about z, so the signs
    // are opposite: a spin of +4 drives the joint angle down to the lower bound and -4 drives it
    // up. Without limits a spin of 4 would carry the pendulum to about 1.4 rad, far past either
    // bound. The third range leaves out the hanging pose, so gravity keeps pressing on its upper
    // bound.
    struct Case
    {
        float lower, upper, start, spin;
    };
    const Case cases[] = {{-0.2f, 0.3f, 0.0f, 4.0f}, {-0.2f, 0.3f, 0.0f, -4.0f}, {-0.5f, -0.1f, -0.3f, 3.0f}};
    for (const Case& c : cases)
    {
        PxRigidDynamic* body = nullptr;
        PxRevoluteJoint* hinge = Pendulum(body, 0);
        // Actor 0 is the body: the joint's angle is the world's relative to it, so the body's turn is its negative.
        hinge->setLimit(PxJointAngularLimitPair(c.lower, c.upper, 0.05f));
        hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
        body->setGlobalPose(PxTransform(PxVec3(std::sin(-c.start), -std::cos(-c.start), 0), PxQuat(0, 0, std::sin(-c.start / 2), std::cos(-c.start / 2))));
        body->setAngularVelocity(PxVec3(0, 0, c.spin));
        // The centre must move at spin × radius to match the turn. With the body at (sin t, -cos
        // t), that is spin * (cos t, sin t), where t = -start. Any other velocity would pull at
        // the hinge from the first step.
        body->setLinearVelocity(PxVec3(std::cos(-c.start), std::sin(-c.start), 0) * c.spin);
        float lowest = 10, highest = -10;
        for (int i = 0; i < 100; ++i)
        {
            Step(1, 0.01f);
            lowest = std::min(lowest, hinge->getAngle());
            highest = std::max(highest, hinge->getAngle());
        }
        EXPECT_GT(lowest, c.lower - 0.05f) << c.spin;
        EXPECT_LT(highest, c.upper + 0.05f) << c.spin;
        // Catches an angle that is NaN throughout: min and max would then keep 10 and -10, and the
        // two checks above would pass.
        EXPECT_LT(lowest, c.upper) << c.spin;
        for (PxJoint* j : joints)
            j->release();
        // The released joints must leave the list, or TearDown would release them a second time.
        joints.clear();
        body->release();
    }

    // The drive turns the world relative to the body at its velocity: the body turns the other way.
    PxRigidDynamic* wheel = Box(PxVec3(0, 0, 0), 0.3f);
    // The wheel's centre lies on the axle, so gravity has no lever on it and the drive alone sets
    // the speed.
    PxRevoluteJoint* axle = Keep(PxRevoluteJointCreate(*physics, wheel, PxTransform(PxVec3(0, 0, 0), kXToZ), nullptr, PxTransform(PxVec3(0, 0, 0), kXToZ)));
    axle->setDriveVelocity(2.0f);
    axle->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
    Step(30);
    EXPECT_NEAR(axle->getVelocity(), 2.0f, 0.05f);
    EXPECT_NEAR(wheel->getAngularVelocity().z, -2.0f, 0.05f);
    // A weak drive only gets part of the way in one step.
    axle->setDriveVelocity(-2.0f);
    axle->setDriveForceLimit(0.01f);
    // Going from 2 to -2 with an inertia of 0.06 takes an impulse of 0.24. A drive capped at 0.01
    // changes the speed by at most 0.01 / 0.06 = 0.17 in this step, even if the cap is taken as an
    // impulse, so the speed stays well above 1.5.
    Step(1);
    EXPECT_GT(axle->getVelocity(), 1.5f);
}

TEST_F(KitJointTest, JointBreaksAboveItsForceAndIsReportedOnce)
{
    struct Case
    {
        float breakForce;
        bool breaks;
    };
    for (const Case& c : {Case{5.0f, true}, Case{50.0f, false}, Case{3.4028235e38f, false}})
    {
        // The log belongs to the fixture and outlives a case; without this, the 50 N case would
        // still see the report from the 5 N one.
        breaks.broken.clear();
        // 1 kg hangs on the weld with 9.81 N: more than 5, less than 50. The largest float stands
        // for a joint that cannot break, and it is also passed as the torque limit so that only
        // force decides.
        PxRigidDynamic* weight = Box(PxVec3(0, 1, 0));
        PxFixedJoint* weld = Keep(PxFixedJointCreate(*physics, weight, PxTransform(), nullptr, PxTransform(PxVec3(0, 1, 0))));
        weld->setBreakForce(c.breakForce, 3.4028235e38f);
        Step(10);
        PxVec3 force, torque;
        weld->getConstraint()->getForce(force, torque);
        EXPECT_EQ((weld->getConstraintFlags() & PxConstraintFlag::eBROKEN) != 0, c.breaks) << c.breakForce;
        if (c.breaks)
        {
            // Ten steps run, yet a single report is expected, and the load that broke the joint
            // should still be readable afterwards. An ASSERT that returns here leaks nothing,
            // because the weld is still in the Keep list.
            ASSERT_EQ(breaks.broken.size(), 1u);
            EXPECT_EQ(breaks.broken[0].externalReference, static_cast<void*>(weld));
            EXPECT_EQ(breaks.broken[0].type, static_cast<PxU32>(PxJointConcreteType::eFIXED));
            EXPECT_GT(Length(force), 5.0f);
            EXPECT_LT(Length(force), 50.0f);
            // Falling for most of the 0.2 s takes the weight down by nearly 0.2 m, to about 0.8,
            // so 0.95 clearly separates a broken weld from a held one.
            EXPECT_LT(weight->getGlobalPose().p.y, 0.95f);
        }
        else
        {
            EXPECT_TRUE(breaks.broken.empty());
            EXPECT_NEAR(Length(force), 9.81f, 0.5f);
            EXPECT_NEAR(weight->getGlobalPose().p.y, 1.0f, 0.01f);
        }
        weld->release();
        joints.clear();
        weight->release();
    }
}

TEST_F(KitJointTest, TwoBodiesWeldedFallTogetherAndADistanceSpringPullsTheAnchorsTogether)
{
    PxRigidDynamic* a = Box(PxVec3(0, 5, 0));
    PxRigidDynamic* b = Box(PxVec3(1, 5, 0));
    // No motion is freed, so the D6 joint keeps its locked default on each axis and acts as a
    // weld. The two anchors meet halfway between the boxes, at x = 0.5.
    PxD6Joint* d6 = Keep(PxD6JointCreate(*physics, a, PxTransform(PxVec3(0.5f, 0, 0)), b, PxTransform(PxVec3(-0.5f, 0, 0))));
    a->setAngularVelocity(PxVec3(0, 1, 0));
    Step(20);
    const PxTransform rel = a->getGlobalPose().getInverse() * b->getGlobalPose();
    EXPECT_NEAR(rel.p.x, 1.0f, 0.02f);
    // The absolute value is needed because q and -q describe the same turn.
    EXPECT_NEAR(std::fabs(rel.q.w), 1.0f, 1e-3f);
    EXPECT_LT(a->getGlobalPose().p.y, 4.5f);
    d6->release();
    joints.clear();

    scene->setGravity(PxVec3(0, 0, 0));
    // Placed at z = 10 to stay clear of the two boxes, which are still in the scene and keep the
    // speed they had when gravity was switched off.
    PxRigidDynamic* c = Box(PxVec3(3, 0, 10));
    PxDistanceJoint* spring = Keep(PxDistanceJointCreate(*physics, c, PxTransform(), nullptr, PxTransform(PxVec3(0, 0, 10))));
    spring->setStiffness(10);
    spring->setDamping(2);
    spring->setDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    Step(1);
    EXPECT_LT(c->getLinearVelocity().x, 0.0f);
    // With 1 kg, a damping of 2 makes the swing die away at a rate of 1 per second, so after 8 s
    // the initial 3 m have shrunk to about a millimetre. No maximum distance is set, so the end
    // point rests on the joint's default.
    Step(400);
    EXPECT_LT(spring->getDistance(), 0.1f);
}

TEST_F(KitJointTest, D6TwistDriveTurnsTowardsTheDrivePoseAndLockedSwingsHold)
{
    scene->setGravity(PxVec3(0, 0, 0));
    PxRigidDynamic* body = Box(PxVec3(0, 0, 0), 0.3f);
    // The world is actor 0 here, so the twist has the same sign as the body's turn about x, unlike
    // the hinge angle in Pendulum.
    PxD6Joint* d6 = Keep(PxD6JointCreate(*physics, nullptr, PxTransform(), body, PxTransform()));
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eTWIST), PxD6Motion::eFREE);
    d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(20, 5, 3.4028235e38f));
    // A quaternion holds half the angle: 0.25 here is a target twist of 0.5 rad.
    d6->setDrivePosition(PxTransform(PxVec3(), PxQuat(std::sin(0.25f), 0, 0, std::cos(0.25f))));
    // The spin is about y and z only, the two locked swings. The x axis check below fails if it
    // gets through.
    body->setAngularVelocity(PxVec3(0, 1, 1));
    Step(200);
    EXPECT_NEAR(d6->getTwist(), 0.5f, 0.02f);
    const PxVec3 x = body->getGlobalPose().q.rotate(PxVec3(1, 0, 0));
    EXPECT_NEAR(x.x, 1.0f, 1e-3f);

    // Twist limited to a zero range with a cone of no width locks everything.
    d6->setTwistLimit(PxJointAngularLimitPair(0.5f, 0.5f, 0.01f));
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
    // The zero twist range sits at the 0.5 the drive already aims for, so limit and drive do not
    // fight each other. The second swing is still locked.
    d6->setSwingLimit(PxJointLimitCone(0, 0.3f));
    body->setAngularVelocity(PxVec3(3, 3, 0));
    Step(50);
    EXPECT_NEAR(d6->getTwist(), 0.5f, 0.05f);
}

TEST_F(KitJointTest, BadInputIsRefusedAndReleasedActorsLeaveTheJointOnTheWorld)
{
    PxRigidDynamic* body = Box(PxVec3(0, 2, 0));
    const float nan = std::nanf("");
    // In order: no actor at all, the same body on both sides, a NaN position, a quaternion of zero
    // length, and a position that is finite but whose square overflows a float.
    EXPECT_EQ(PxFixedJointCreate(*physics, nullptr, PxTransform(), nullptr, PxTransform()), nullptr);
    EXPECT_EQ(PxFixedJointCreate(*physics, body, PxTransform(), body, PxTransform()), nullptr);
    EXPECT_EQ(PxRevoluteJointCreate(*physics, body, PxTransform(PxVec3(nan, 0, 0)), nullptr, PxTransform()), nullptr);
    EXPECT_EQ(PxD6JointCreate(*physics, body, PxTransform(PxVec3(), PxQuat(0, 0, 0, 0)), nullptr, PxTransform()), nullptr);
    EXPECT_EQ(PxFixedJointCreate(*physics, body, PxTransform(PxVec3(0, 3e30f, 0)), nullptr, PxTransform()), nullptr);
    // One report for each refused call, none missing and none doubled.
    EXPECT_EQ(log.codes.size(), 5u);
    for (PxErrorCode c : log.codes)
        EXPECT_EQ(c, eINVALID_PARAMETER);

    PxRevoluteJoint* hinge = Keep(PxRevoluteJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 2, 0))));
    log.codes.clear();
    // Each of these six setters must report once and leave the joint as it was; the reads below
    // sample the limit and the actors.
    hinge->setLimit(PxJointAngularLimitPair(nan, 1));
    hinge->setLimit(PxJointAngularLimitPair(1, -1));
    hinge->setDriveForceLimit(-1);
    hinge->setBreakForce(nan, 1);
    hinge->setActors(body, body);
    hinge->setLocalPose(PxJointActorIndex::eACTOR0, PxTransform(PxVec3(), PxQuat(nan, 0, 0, 1)));
    EXPECT_EQ(log.codes.size(), 6u);
    // The lower bound from creation, a quarter turn, shows that neither bad limit was stored in
    // part.
    EXPECT_EQ(hinge->getLimit().lower, -kPi / 2);
    PxRigidActor* a0 = nullptr;
    PxRigidActor* a1 = nullptr;
    hinge->getActors(a0, a1);
    EXPECT_EQ(a0, body);
    EXPECT_EQ(a1, nullptr);

    // The body goes: the joint ties the other body to the world, which swings about the hinge.
    PxRigidDynamic* other = Box(PxVec3(3, 2, 0));
    hinge->setActors(body, other);
    hinge->setLocalPose(PxJointActorIndex::eACTOR0, PxTransform());
    hinge->setLocalPose(PxJointActorIndex::eACTOR1, PxTransform(PxVec3(-3, -2, 0)));
    // Actor 0's frame is the identity. Relative to the body it meant (0, 2, 0); once the world
    // takes the body's place it means the world origin. That is where the other box has its
    // anchor, (3, 2) - (3, 2), so its centre must keep a distance of sqrt(9 + 4) from the origin.
    // No step runs before the release, so the mismatched anchors never pull.
    body->release();
    hinge->getActors(a0, a1);
    EXPECT_EQ(a0, nullptr);
    EXPECT_EQ(a1, other);
    Step(5);
    EXPECT_LT(other->getGlobalPose().p.y, 1.99f);
    EXPECT_NEAR(Length(other->getGlobalPose().p), std::sqrt(13.0f), 0.06f);
    PxRigidDynamic* third = Box(PxVec3(6, 2, 0));
    Keep(PxFixedJointCreate(*physics, third, PxTransform(), nullptr, PxTransform(PxVec3(6, 2, 0))));
    PxRigidDynamic* fourth = Box(PxVec3(9, 2, 0));
    // The same weld as for the third box with the world as actor 0 instead of actor 1: both orders
    // must hold the weight.
    Keep(PxFixedJointCreate(*physics, nullptr, PxTransform(PxVec3(9, 2, 0)), fourth, PxTransform()));
    Step(5);
    EXPECT_NEAR(third->getGlobalPose().p.y, 2.0f, 0.01f);
    EXPECT_NEAR(fourth->getGlobalPose().p.y, 2.0f, 0.01f);
}

float TurnBetween(const PxQuat& a, const PxQuat& b)
{
    // The absolute value picks the shorter way round, as q and -q are the same turn, so the result
    // lies between 0 and pi. For the identity and a turn of 0.5 the dot product is cos(0.25) and
    // the result 0.5. Rounding can lift the dot just above 1, where acos gives NaN, hence the min.
    const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(1.0f, dot));
}

// The axis must have unit length, or the quaternion will not.
PxQuat AboutAxis(const PxVec3& axis, float angle)
{
    return PxQuat(axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2), axis.z * std::sin(angle / 2), std::cos(angle / 2));
}

TEST_F(KitJointTest, SoftLimitsSpringBackPastTheirBoundWhereHardOnesHoldAtIt)
{
    enum Kind
    {
        kLinearY,
        kD6Twist,
        kHinge
    };
    struct Case
    {
        Kind kind;
        // A stiffness of 0 makes the limit hard, and rest is then the bound itself. Otherwise the
        // load adds to it: -0.2 - 9.81 / 100 = -0.2981 for the weight, and 0.2 + 1 / 2 = 0.7 for
        // the torque on the softest twist limit.
        float stiffness, damping, rest, within;
    };
    // Linear: the weight (9.81 N) hangs on a Y limit of 0.2. Angular: a torque of 1 about x
    // presses on an upper bound of 0.2. A spring settles past the bound by load / stiffness.
    const Case cases[] = {
        {kLinearY, 0, 0, -0.2f, 0.02f},    {kLinearY, 100, 20, -0.2981f, 0.01f}, {kLinearY, 1000, 60, -0.2098f, 0.005f},
        {kD6Twist, 0, 0, 0.2f, 0.05f},     {kD6Twist, 10, 1, 0.3f, 0.01f},       {kD6Twist, 2, 0.5f, 0.7f, 0.02f},
        {kHinge, 0, 0, 0.2f, 0.05f},       {kHinge, 10, 1, 0.3f, 0.01f},
    };
    for (const Case& c : cases)
    {
        PxRigidDynamic* body = Box(PxVec3(0, 0, 0));
        PxJoint* joint = nullptr;
        if (c.kind == kHinge)
        {
            // The body is actor 1, so a positive torque about x raises the angle and presses on
            // the upper bound.
            PxRevoluteJoint* hinge = PxRevoluteJointCreate(*physics, nullptr, PxTransform(), body, PxTransform());
            PxJointAngularLimitPair limit(-0.2f, 0.2f, 0.05f);
            limit.stiffness = c.stiffness;
            limit.damping = c.damping;
            hinge->setLimit(limit);
            hinge->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
            joint = hinge;
        }
        else
        {
            PxD6Joint* d6 = PxD6JointCreate(*physics, nullptr, PxTransform(), body, PxTransform());
            if (c.kind == kLinearY)
            {
                PxJointLinearLimit limit(0.2f, 0.01f);
                limit.stiffness = c.stiffness;
                limit.damping = c.damping;
                d6->setLinearLimit(limit);
                d6->setMotion(PxD6Axis::eY, PxD6Motion::eLIMITED);
            }
            else
            {
                PxJointAngularLimitPair limit(-0.2f, 0.2f, 0.05f);
                limit.stiffness = c.stiffness;
                limit.damping = c.damping;
                d6->setTwistLimit(limit);
                d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
            }
            joint = d6;
        }
        ASSERT_NE(joint, nullptr);
        for (int i = 0; i < 250; ++i)
        {
            // Torque added to a body lasts for one simulate only, so it has to be applied before
            // each step to act as a steady load. The slowest spring here settles with a time
            // constant of about damping / stiffness = 0.25 s, and the loop runs for 5 s.
            if (c.kind != kLinearY)
                body->addTorque(PxVec3(1, 0, 0));
            Step(1);
        }
        const PxTransform pose = body->getGlobalPose();
        if (c.kind == kLinearY)
        {
            EXPECT_NEAR(pose.p.y, c.rest, c.within) << c.stiffness;
            EXPECT_NEAR(pose.p.x, 0.0f, 1e-3f);
        }
        else
        {
            const float angle = c.kind == kHinge ? static_cast<PxRevoluteJoint*>(joint)->getAngle() : static_cast<PxD6Joint*>(joint)->getTwist();
            EXPECT_NEAR(angle, c.rest, c.within) << c.kind << " " << c.stiffness;
            // The weight still acts in the angular cases, so this also shows that the locked
            // linear axes carry it.
            EXPECT_NEAR(Length(pose.p), 0.0f, 1e-3f);
        }
        joint->release();
        body->release();
    }
}

TEST_F(KitJointTest, ProjectionPutsAStretchedJointBackOnlyPastItsTolerances)
{
    scene->setGravity(PxVec3(0, 0, 0));
    enum Kind
    {
        kFixed,
        kHinge,
        kXFree
    };
    struct Case
    {
        Kind kind;
        PxU32 flags;
        // Each tolerance can be put out of play: no turn exceeds pi, and no gap here comes near
        // 1e10. Such a row therefore tests the other tolerance alone.
        float linear, angular;
        PxTransform start, expected;
        bool snapped;
    };
    const PxVec3 anchor(0, 2, 0);
    // Written as turnZ * twistX, the twist comes first and the swing follows, so removing the
    // swing of a hinge leaves exactly twistX. The offsets are 0.5 m and 0.5 rad, which the
    // tolerances in the table lie below or above.
    const PxQuat turnZ = AboutAxis(PxVec3(0, 0, 1), 0.5f), twistX = AboutAxis(PxVec3(1, 0, 0), 0.6f);
    const Case cases[] = {
        // Off: the solver closes part of the gap in a step.
        {kFixed, 0, 0.1f, 0.2f, PxTransform(PxVec3(0.5f, 2, 0)), PxTransform(anchor), false},
        {kFixed, PxConstraintFlag::ePROJECTION, 0.1f, kPi, PxTransform(PxVec3(0.5f, 2, 0)), PxTransform(anchor), true},
        {kFixed, PxConstraintFlag::ePROJECTION, 1.0f, kPi, PxTransform(PxVec3(0.5f, 2, 0)), PxTransform(anchor), false},
        {kFixed, PxConstraintFlag::ePROJECTION, 1e10f, 0.2f, PxTransform(anchor, turnZ), PxTransform(anchor), true},
        {kFixed, PxConstraintFlag::ePROJECTION, 1e10f, 1.0f, PxTransform(anchor, turnZ), PxTransform(anchor), false},
        // Projecting to actor 1 would move the world: nothing moves.
        {kFixed, PxConstraintFlag::ePROJECT_TO_ACTOR1, 0.1f, 0.2f, PxTransform(PxVec3(0.5f, 2, 0)), PxTransform(anchor), false},
        {kFixed, PxConstraintFlag::ePROJECT_TO_ACTOR0, 0.1f, 0.2f, PxTransform(PxVec3(0.5f, 2, 0)), PxTransform(anchor), true},
        // Free motions keep what they have.
        {kHinge, PxConstraintFlag::ePROJECTION, 0.1f, kPi, PxTransform(PxVec3(0.5f, 2, 0.2f), twistX), PxTransform(anchor, twistX), true},
        {kHinge, PxConstraintFlag::ePROJECTION, 1e10f, 0.2f, PxTransform(anchor, turnZ * twistX), PxTransform(anchor, twistX), true},
        {kXFree, PxConstraintFlag::ePROJECTION, 0.1f, kPi, PxTransform(PxVec3(0.5f, 2.3f, 0)), PxTransform(PxVec3(0.5f, 2, 0)), true},
    };
    for (const Case& c : cases)
    {
        PxRigidDynamic* body = Box(c.start.p);
        // Box sets only the position; this adds the turn.
        body->setGlobalPose(c.start);
        PxJoint* joint = nullptr;
        if (c.kind == kFixed)
            joint = PxFixedJointCreate(*physics, nullptr, PxTransform(anchor), body, PxTransform());
        else if (c.kind == kHinge)
            joint = PxRevoluteJointCreate(*physics, nullptr, PxTransform(anchor), body, PxTransform());
        else
        {
            PxD6Joint* d6 = PxD6JointCreate(*physics, nullptr, PxTransform(anchor), body, PxTransform());
            d6->setMotion(PxD6Axis::eX, PxD6Motion::eFREE);
            joint = d6;
        }
        ASSERT_NE(joint, nullptr);
        joint->setProjectionLinearTolerance(c.linear);
        joint->setProjectionAngularTolerance(c.angular);
        joint->setConstraintFlags(c.flags);
        Step(1);
        const PxTransform pose = body->getGlobalPose();
        const float off = Length(pose.p - c.expected.p), turn = TurnBetween(pose.q, c.expected.q);
        if (c.snapped)
        {
            EXPECT_LT(off, 2e-3f) << c.kind << " " << c.flags << " " << c.linear;
            EXPECT_LT(turn, 2e-3f) << c.kind << " " << c.flags << " " << c.angular;
            // Nothing is left driving it apart again.
            Step(5);
            EXPECT_LT(Length(body->getGlobalPose().p - c.expected.p), 2e-3f) << c.kind << " " << c.flags;
        }
        else
            EXPECT_GT(std::max(off, turn), 0.2f) << c.kind << " " << c.flags << " " << c.linear << " " << c.angular;
        joint->release();
        body->release();
    }

    // Between two bodies: the flag names the one that stays.
    for (PxU32 flags : {PxU32(PxConstraintFlag::ePROJECT_TO_ACTOR0), PxU32(PxConstraintFlag::ePROJECT_TO_ACTOR1)})
    {
        PxRigidDynamic* a = Box(PxVec3(0, 5, 0));
        PxRigidDynamic* b = Box(PxVec3(1.6f, 5, 0));
        // The anchors start at x = 0.5 and x = 1.1, a gap of 0.6 against a tolerance of 0.1.
        PxFixedJoint* weld = PxFixedJointCreate(*physics, a, PxTransform(PxVec3(0.5f, 0, 0)), b, PxTransform(PxVec3(-0.5f, 0, 0)));
        weld->setProjectionLinearTolerance(0.1f);
        weld->setConstraintFlags(flags);
        Step(1);
        const float ax = a->getGlobalPose().p.x, bx = b->getGlobalPose().p.x;
        EXPECT_NEAR(bx - ax, 1.0f, 2e-3f) << flags;
        // If a stays, b comes to about 1.0; if b stays, a comes to about 0.6. Sharing the gap
        // evenly would give 0.3 and 1.3, which fails both bounds.
        if (flags == PxConstraintFlag::ePROJECT_TO_ACTOR0)
            EXPECT_LT(bx, 1.2f);
        else
            EXPECT_GT(ax, 0.4f);
        weld->release();
        a->release();
        b->release();
    }
}

TEST_F(KitJointTest, RowsWhoseResponseIsUnderTheMinimumThresholdAreLeftOut)
{
    struct Case
    {
        // A linear row's response is 1 / mass, and a row is dropped when that lies below the
        // threshold: 1e-5 is under 1e-4 but over 1e-6. The heavy box has an inertia of 1500, so
        // its angular response of about 7e-4 stays above both. The fall in y is what shows the
        // missing linear rows.
        float mass, threshold;
        bool holds;
    };
    // A unit impulse moves a body of 1e5 kg by 1e-5 m/s: under 1e-4 its joint's linear rows go.
    const Case cases[] = {{1, 0, true}, {1, 1e-4f, true}, {1e5f, 0, true}, {1e5f, 1e-4f, false}, {1e5f, 1e-6f, true}};
    for (const Case& c : cases)
    {
        PxRigidDynamic* body = Box(PxVec3(0, 2, 0), 0.15f, c.mass);
        PxFixedJoint* weld = PxFixedJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 2, 0)));
        weld->getConstraint()->setMinResponseThreshold(c.threshold);
        EXPECT_EQ(weld->getConstraint()->getMinResponseThreshold(), c.threshold);
        Step(10);
        const float y = body->getGlobalPose().p.y;
        if (c.holds)
            EXPECT_NEAR(y, 2.0f, 0.01f) << c.mass << " " << c.threshold;
        else
            EXPECT_LT(y, 1.9f) << c.mass << " " << c.threshold;
        weld->release();
        body->release();
    }
    PxRigidDynamic* body = Box(PxVec3(0, 2, 0));
    PxFixedJoint* weld = Keep(PxFixedJointCreate(*physics, body, PxTransform(), nullptr, PxTransform(PxVec3(0, 2, 0))));
    log.codes.clear();
    weld->getConstraint()->setMinResponseThreshold(-1);
    weld->getConstraint()->setMinResponseThreshold(std::nanf(""));
    EXPECT_EQ(log.codes, std::vector<PxErrorCode>({eINVALID_PARAMETER, eINVALID_PARAMETER}));
    // Neither refused value was stored; the default of 0 drops nothing.
    EXPECT_EQ(weld->getConstraint()->getMinResponseThreshold(), 0.0f);
}

TEST_F(KitJointTest, LoadedDrivesAndDistanceSpringsSettleAtLoadOverStiffness)
{
    enum Kind
    {
        kLinearYDrive,
        kTwistDrive,
        kSlerpDrive,
        kDistanceSpring
    };
    struct Case
    {
        Kind kind;
        // Rest is load / stiffness away from the target: 9.81 / 100 = 0.0981 below 0 for the Y
        // drive, 1 / 10 = 0.1 rad for the torque, and 0.5 + 0.0981 = 0.5981 for the distance
        // spring, whose distance has no sign.
        float stiffness, damping, rest, within;
    };
    // Linear: the weight (9.81 N) on a Y drive towards 0 and on a spring beyond a band of 0.5.
    // Angular: a torque of 1 about x against a drive towards twist 0.
    const Case cases[] = {
        {kLinearYDrive, 100, 20, -0.0981f, 0.003f}, {kLinearYDrive, 1000, 60, -0.00981f, 0.001f},
        {kTwistDrive, 10, 1, 0.1f, 0.005f},         {kSlerpDrive, 10, 1, 0.1f, 0.005f},
        {kDistanceSpring, 100, 20, 0.5981f, 0.003f}, {kDistanceSpring, 1000, 60, 0.50981f, 0.001f},
    };
    for (const Case& c : cases)
    {
        // The spring case starts right at the edge of its band, so the weight stretches the spring
        // from the first step.
        PxRigidDynamic* body = Box(PxVec3(0, c.kind == kDistanceSpring ? -0.5f : 0.0f, 0));
        PxJoint* joint = nullptr;
        if (c.kind == kDistanceSpring)
        {
            PxDistanceJoint* spring = PxDistanceJointCreate(*physics, nullptr, PxTransform(), body, PxTransform());
            spring->setMaxDistance(0.5f);
            // The tolerance is slack past the bound before the joint acts. The results are checked
            // to a few millimetres, so it has to be zero.
            spring->setTolerance(0);
            spring->setStiffness(c.stiffness);
            spring->setDamping(c.damping);
            spring->setDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
            joint = spring;
        }
        else
        {
            PxD6Joint* d6 = PxD6JointCreate(*physics, nullptr, PxTransform(), body, PxTransform());
            const PxD6JointDrive drive(c.stiffness, c.damping, 3.4028235e38f);
            if (c.kind == kLinearYDrive)
            {
                d6->setMotion(PxD6Axis::eY, PxD6Motion::eFREE);
                d6->setDrive(PxD6Drive::eY, drive);
            }
            else
            {
                d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
                // Both drives should give the same twist: only the turn about x is free, which
                // leaves the slerp drive nothing else to move.
                d6->setDrive(c.kind == kTwistDrive ? PxD6Drive::eTWIST : PxD6Drive::eSLERP, drive);
            }
            joint = d6;
        }
        ASSERT_NE(joint, nullptr);
        for (int i = 0; i < 300; ++i)
        {
            if (c.kind == kTwistDrive || c.kind == kSlerpDrive)
                body->addTorque(PxVec3(1, 0, 0));
            Step(1);
        }
        const PxVec3 p = body->getGlobalPose().p;
        float at = p.y;
        if (c.kind == kDistanceSpring)
            at = static_cast<PxDistanceJoint*>(joint)->getDistance();
        else if (c.kind != kLinearYDrive)
            at = static_cast<PxD6Joint*>(joint)->getTwist();
        EXPECT_NEAR(at, c.rest, c.within) << c.kind << " " << c.stiffness;
        joint->release();
        body->release();
    }
}

TEST_F(KitJointTest, HardDistanceBandsAreProjectedBackPastTheLinearTolerance)
{
    scene->setGravity(PxVec3(0, 0, 0));
    struct Case
    {
        PxU32 flags;
        // Starts of 2.6 and 0.4 both lie 0.6 m outside the band, so a tolerance of 0.1 lets
        // projection act and 1.0 does not.
        float tolerance, start;
        bool spring, bodyFirst, snapped;
        float edge;
    };
    // The band is 1 to 2 m from a world anchor at the origin; the body starts on the x axis, moving
    // away from the band at 2 m/s.
    const Case cases[] = {
        {PxConstraintFlag::ePROJECTION, 0.1f, 2.6f, false, false, true, 2.0f},
        {PxConstraintFlag::ePROJECTION, 0.1f, 0.4f, false, false, true, 1.0f},
        {PxConstraintFlag::ePROJECT_TO_ACTOR1, 0.1f, 2.6f, false, true, true, 2.0f},
        {PxConstraintFlag::ePROJECT_TO_ACTOR1, 0.1f, 0.4f, false, true, true, 1.0f},
        // Within the tolerance, unflagged, towards a world that cannot move, or a spring's band.
        {PxConstraintFlag::ePROJECTION, 1.0f, 2.6f, false, false, false, 2.0f},
        {0, 0.1f, 2.6f, false, false, false, 2.0f},
        {PxConstraintFlag::ePROJECT_TO_ACTOR1, 0.1f, 2.6f, false, false, false, 2.0f},
        {PxConstraintFlag::ePROJECTION, 0.1f, 2.6f, true, false, false, 2.0f},
    };
    for (const Case& c : cases)
    {
        PxRigidDynamic* body = Box(PxVec3(c.start, 0, 0));
        body->setLinearVelocity(PxVec3(c.start > 2 ? 2.0f : -2.0f, 0, 0));
        // With the body first, the world is actor 1, and projecting to actor 1 moves the body. In
        // the other order the same flag asks the world to move, so nothing is projected.
        PxDistanceJoint* band = c.bodyFirst ? PxDistanceJointCreate(*physics, body, PxTransform(), nullptr, PxTransform())
                                            : PxDistanceJointCreate(*physics, nullptr, PxTransform(), body, PxTransform());
        ASSERT_NE(band, nullptr);
        band->setMinDistance(1);
        band->setMaxDistance(2);
        band->setTolerance(0);
        // Matters only in the row with the spring flag. It is weak enough that one step leaves the
        // body far outside the band.
        band->setStiffness(1);
        PxU32 bandFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED | PxDistanceJointFlag::eMIN_DISTANCE_ENABLED;
        if (c.spring)
            bandFlags |= PxDistanceJointFlag::eSPRING_ENABLED;
        band->setDistanceJointFlags(bandFlags);
        band->setProjectionLinearTolerance(c.tolerance);
        band->setConstraintFlags(c.flags);
        Step(1);
        const float off = std::fabs(band->getDistance() - c.edge);
        if (c.snapped)
        {
            EXPECT_LT(off, 2e-3f) << c.flags << " " << c.start << " " << c.bodyFirst;
            // Nothing is left moving it out of the band again.
            Step(5);
            // At 2 m/s the body would cover 0.2 m in these five steps, so the outward speed must
            // be gone as well as the offset.
            EXPECT_LT(std::fabs(band->getDistance() - c.edge), 2e-3f) << c.flags << " " << c.start << " " << c.bodyFirst;
        }
        else
            EXPECT_GT(off, 0.3f) << c.flags << " " << c.tolerance << " " << c.spring;
        band->release();
        body->release();
    }
}
} // namespace
