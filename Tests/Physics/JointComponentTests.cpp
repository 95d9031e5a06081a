/*
 * Builds small scenes with one joint on a 0.3 m cube, changes the joint through its component, and
 * checks both the stored values and what arrives in the kit's own joint. Motion and breaking are
 * checked by stepping the world. Break messages land in a static list that the handler fills and
 * the tests read, so it is emptied before each test. Two further groups of structs mimic old
 * stored data: they are written to bytes with a type tree and read back into live joints. Kit
 * joints may be replaced when a setting changes, so several tests ask for the pointer again after
 * a setter.
 */
#include "PhysicsWorld.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/ObjectStreams.h"

namespace physicstest
{
namespace
{
const float kJointPi = 3.14159265f;

// Hinge and character limits are set in degrees while the kit's getters answer in radians, so
// expected values pass through here: 177 degrees becomes about 3.0892.
float Rad(float degrees)
{
    return degrees * kJointPi / 180.0f;
}

// What "OnJointBreak" brought, per receiving object.
struct BreakNote
{
    std::string receiver;
    float force;
};

std::vector<BreakNote>& BreakNotes()
{
    // Created on the first call and kept until the program ends, so notes outlive a test unless
    // they are cleared.
    static std::vector<BreakNote> notes;
    return notes;
}

// The cast to a component holds because the handler is registered for MessageProbe, which sits on
// each object made by Jointed.
void OnJointBreakProbe(Object* receiver, int, MessageData& data)
{
    float force = 0;
    // Copies the bytes of the float as they are; a numeric cast of the payload would change the
    // value.
    std::memcpy(&force, &data.data, sizeof(force));
    BreakNotes().push_back({static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr()->GetName(), force});
}

// A hinge stored before limits had one bounciness.
struct StoredOldLimits
{
    // The two bounce values differ so that the test can tell which one ends up as the single
    // bounciness: 0.5 is expected, not 0.3.
    float min = 10, max = 20, minBounce = 0.3f, maxBounce = 0.5f, bounceMinVelocity = 0.2f, contactDistance = 0;
    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(minBounce, "minBounce");
        transfer.Transfer(maxBounce, "maxBounce");
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity");
        transfer.Transfer(contactDistance, "contactDistance");
    }
};

// Holds just three of the hinge's settings; the reader has to cope with the others being absent
// from the data.
struct StoredHinge
{
    bool useLimits = true;
    StoredOldLimits limits;
    // NaN stands for a damaged value that CheckConsistency has to replace after the read.
    float breakForce = std::numeric_limits<float>::quiet_NaN();
    static const char* GetTypeString() { return "HingeJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(useLimits, "m_UseLimits");
        // The bool takes one byte, so padding follows it before the floats of the limits.
        transfer.Align();
        transfer.Transfer(limits, "m_Limits");
        transfer.Transfer(breakForce, "m_BreakForce");
    }
};

// A character joint of version 1: springs were part of each limit.
struct StoredOldLimit
{
    float limit = 0, bounciness = 0, spring = 0, damper = 0;
    static const char* GetTypeString() { return "SoftJointLimit_Ostra4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};

struct StoredCharacterV1
{
    // The numbers are chosen to be told apart after conversion. Twist must end with spring 80 and
    // damper 3, the values of the high limit and not the low limit's 50 and 1. Swing must end with
    // damper 7, which only swing2 carries.
    StoredOldLimit low{-30, 0.1f, 50, 1}, high{60, 0, 80, 3}, swing1{20, 0, 5, 0}, swing2{0, 0, 0, 7};
    static const char* GetTypeString() { return "CharacterJoint"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1, which tells the reader that the springs still sit inside
        // the limits.
        transfer.SetVersion(1);
        transfer.Transfer(low, "m_LowTwistLimit");
        transfer.Transfer(high, "m_HighTwistLimit");
        transfer.Transfer(swing1, "m_Swing1Limit");
        transfer.Transfer(swing2, "m_Swing2Limit");
    }
};

// Adds break recording and joint helpers to the plain physics world.
class JointWorldTest : public PhysicsWorldTest
{
public:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        BreakNotes().clear();
        // The probe is registered before InitializeMessageHandlers runs; keep the two calls in
        // this order.
        GameObject::RegisterMessageHandler(MessageProbe::GetClassIDStatic(), kJointBreak, &OnJointBreakProbe, kMessageParameterFloat);
        GameObject::InitializeMessageHandlers();
    }
    // A 0.3 m cube with a body, at a position, with the named joint.
    GameObject& Jointed(const char* name, const Vector3f& at, const char* joint, float mass = 1.0f)
    {
        // Body, collider and probe come first and the joint last, so the joint finds its body with
        // size and mass already set. The null pointer ends the list of component names.
        GameObject& go = Make(name, at, "Rigidbody", "BoxCollider", "MessageProbe", nullptr);
        Get<BoxCollider>(go).SetSize(Vector3f(0.3f, 0.3f, 0.3f));
        Get<Rigidbody>(go).SetMass(mass);
        AddComponent(go, joint, nullptr);
        return go;
    }
    static physx::PxRevoluteJoint* Revolute(Ostra::Joint& j)
    {
        physx::PxJoint* px = j.GetPxJoint();
        // Gives null both when there is no kit joint and when it is of another type, as for a
        // hinge that uses its spring. The type is checked before the cast, so a wrong kind is
        // never read as a revolute joint.
        return px != nullptr && px->getConcreteType() == physx::PxJointConcreteType::eREVOLUTE ? static_cast<physx::PxRevoluteJoint*>(px) : nullptr;
    }
};

TEST_F(JointWorldTest, HingeLimitsReachTheKitClampedSortedAndWithTheirContactDistance)
{
    GameObject& go = Jointed("Door", Vector3f(0, 1, 0), "HingeJoint");
    Ostra::HingeJoint& hinge = Get<Ostra::HingeJoint>(go);
    // Read before any step and again at the end: changing limits must not alter the measured angle
    // of a body that has not moved.
    EXPECT_EQ(hinge.GetAngle(), 0.0f);
    hinge.SetUseLimits(true);
    struct Case
    {
        // The first three are inputs in degrees and bounciness, the stored pair is what the
        // component gives back, and the rest is what the kit should hold, in radians.
        float min, max, bounciness, storedMin, storedMax, lower, upper, contact;
    };
    // The kit's range is the stored one negated and swapped: 30 and 10 are stored as 10 to 30 and
    // become -30 to -10 degrees. Limits of 200 stay as stored, but reach the kit as 177. With a
    // bounciness of 0.5 the contact distance drops from 0.2 to 1e-5.
    const Case cases[] = {
        {-200, 200, 0, -200, 200, Rad(-177), Rad(177), 0.2f},
        {30, 10, 0, 10, 30, Rad(-30), Rad(-10), 0.2f},
        {-20, 20, 0.5f, -20, 20, Rad(-20), Rad(20), 1e-5f},
    };
    for (const Case& c : cases)
    {
        Ostra::JointLimits limits;
        limits.min = c.min;
        limits.max = c.max;
        limits.bounciness = c.bounciness;
        hinge.SetLimits(limits);
        EXPECT_EQ(hinge.GetLimits().min, c.storedMin);
        EXPECT_EQ(hinge.GetLimits().max, c.storedMax);
        // Asked for again in each round, since a setter may have put another kit joint in place.
        physx::PxRevoluteJoint* r = Revolute(hinge);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->getLimit().lower, c.lower, 1e-5f) << c.min;
        EXPECT_NEAR(r->getLimit().upper, c.upper, 1e-5f) << c.min;
        EXPECT_FLOAT_EQ(r->getLimit().contactDistance, c.contact) << c.min;
        EXPECT_NE(r->getRevoluteJointFlags() & physx::PxRevoluteJointFlag::eLIMIT_ENABLED, 0u);
    }
    EXPECT_EQ(hinge.GetAngle(), 0.0f);
}

TEST_F(JointWorldTest, HingeSpringAndMotorSwitchTheKitJointKeepingFramesAndBreaking)
{
    GameObject& go = Jointed("Wheel", Vector3f(0, 2, 0), "HingeJoint");
    Ostra::HingeJoint& hinge = Get<Ostra::HingeJoint>(go);
    hinge.SetAnchor(Vector3f(0, 0.5f, 0));
    hinge.SetAxis(Vector3f(0, 0, 1));
    // Set before the joint changes type, so the replacement has to take the break force over.
    hinge.SetBreakForce(1000);
    // Copies of both frames are kept, because the joint they come from is about to be replaced by
    // one of another type.
    const physx::PxTransform f0 = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR0);
    const physx::PxTransform f1 = hinge.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    hinge.SetUseSpring(true);
    ASSERT_EQ(hinge.GetPxJoint()->getConcreteType(), static_cast<physx::PxU32>(physx::PxJointConcreteType::eD6));
    for (physx::PxJointActorIndex::Enum i : {physx::PxJointActorIndex::eACTOR0, physx::PxJointActorIndex::eACTOR1})
    {
        const physx::PxTransform f = hinge.GetPxJoint()->getLocalPose(i);
        const physx::PxTransform& was = i == physx::PxJointActorIndex::eACTOR0 ? f0 : f1;
        // One position component and one rotation component per frame are compared; the anchor
        // lies along y, so a lost anchor shows up here.
        EXPECT_NEAR(f.p.y, was.p.y, 1e-6f);
        EXPECT_NEAR(f.q.w, was.q.w, 1e-6f);
    }
    // The replacement still breaks and reports.
    float force = 0, torque = 0;
    hinge.GetPxJoint()->getBreakForce(force, torque);
    EXPECT_EQ(force, 1000.0f);
    // The kit joint must point back to its component, or an event on it could not be traced to the
    // hinge.
    EXPECT_EQ(hinge.GetPxJoint()->userData, static_cast<void*>(&hinge));
    // The spring is still switched on here, so a revolute joint shows that the motor takes
    // precedence over it.
    hinge.SetUseMotor(true);
    ASSERT_NE(Revolute(hinge), nullptr);
    EXPECT_EQ(hinge.GetPxJoint()->userData, static_cast<void*>(&hinge));

    // The motor turns the body about the axis at its speed.
    Ostra::JointMotor motor;
    motor.targetVelocity = 90;
    motor.force = 100;
    hinge.SetMotor(motor);
    // At 0.02 s a step this is half a second, enough for the motor to reach its speed.
    Steps(25);
    // The hinge reports degrees per second and the body radians per second, so 90 on one side
    // matches about 1.571 on the other.
    EXPECT_NEAR(hinge.GetVelocity(), 90.0f, 3.0f);
    EXPECT_NEAR(Get<Rigidbody>(go).GetAngularVelocity().z, Rad(90), 0.05f);
}

TEST_F(JointWorldTest, HingePendulumOfOneMetreSwingsWithItsPeriod)
{
    GameObject& go = Jointed("Bob", Vector3f(0, 0, 0), "HingeJoint");
    Ostra::HingeJoint& hinge = Get<Ostra::HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 0, 1));
    // Places the pivot one metre above the centre of the cube, which gives the pendulum its
    // length.
    hinge.SetAnchor(Vector3f(0, 1, 0));
    // A push of 0.3 m/s lifts the bob by less than 5 mm, a swing of about 5.5 degrees. That is
    // small enough for the period of 2 pi times the root of length over gravity, about 2.006 s.
    Get<Rigidbody>(go).SetVelocity(Vector3f(0.3f, 0, 0));
    // Angular drag would damp the swing.
    Get<Rigidbody>(go).SetAngularDrag(0);
    std::vector<int> crossings;
    float last = 0;
    // 400 steps are 8 s, room for about four swings.
    for (int i = 1; i <= 400; ++i)
    {
        Steps(1);
        const float x = TransformOf(go).GetPosition().x;
        // Counts only passes from negative to positive x, one for each full swing. The start is
        // not counted, because last is 0 there and not below it.
        if (last < 0 && x >= 0)
            crossings.push_back(i);
        last = x;
    }
    // With fewer than two crossings the division below would be by zero or the list would be
    // empty.
    ASSERT_GE(crossings.size(), 2u);
    // Averages over all full swings: crossings at steps 100, 201 and 301 would give 201 * 0.02 / 2
    // = 2.01 s.
    const float period = (crossings.back() - crossings.front()) * 0.02f / static_cast<float>(crossings.size() - 1);
    EXPECT_NEAR(period, 2.006f, 2.006f * 0.03f);
    // The hinge turns about z, so the bob has to stay in the x-y plane.
    EXPECT_NEAR(TransformOf(go).GetPosition().z, 0.0f, 1e-3f);
}

TEST_F(JointWorldTest, BreakingJointsReportTheirForceAndAreDestroyed)
{
    struct Case
    {
        const char* joint;
        bool motorSwitch;
        float breakForce;
        bool breaks;
    };
    // The weight lies between the two break forces: 10 must give way and 500 must hold. The hinge
    // case turns its motor on after the break force is set, which must not lose that force.
    const Case cases[] = {{"FixedJoint", false, 10, true}, {"HingeJoint", true, 10, true}, {"FixedJoint", false, 500, false}};
    for (const Case& c : cases)
    {
        BreakNotes().clear();
        // About 100 N of weight.
        GameObject& go = Jointed("Weight", Vector3f(5, 3, 0), c.joint, 10.2f);
        // Asking for the base class finds the joint whichever concrete type the case has added.
        Ostra::Joint* joint = static_cast<Ostra::Joint*>(go.QueryComponentImplementation(Ostra::Joint::GetClassIDStatic()));
        // The id is kept because the component is destroyed when it breaks; looking it up then
        // gives null, where the old pointer would dangle.
        const int id = joint->GetInstanceID();
        joint->SetBreakForce(c.breakForce);
        if (c.motorSwitch)
            static_cast<Ostra::HingeJoint*>(joint)->SetUseMotor(true);
        Steps(3);
        if (c.breaks)
        {
            // Stops the test if there is no note, since the next lines read the first element.
            ASSERT_EQ(BreakNotes().size(), 1u) << c.joint;
            EXPECT_EQ(BreakNotes()[0].receiver, "Weight");
            EXPECT_GT(BreakNotes()[0].force, c.breakForce);
            EXPECT_EQ(Object::IDToPointer(id), nullptr);
            Steps(10);
            // Ten steps are 0.2 s, in which a free body falls about 0.2 m from 3.0.
            EXPECT_LT(TransformOf(go).GetPosition().y, 2.9f);
        }
        else
        {
            EXPECT_TRUE(BreakNotes().empty());
            EXPECT_NE(Object::IDToPointer(id), nullptr);
            EXPECT_NEAR(TransformOf(go).GetPosition().y, 3.0f, 0.01f);
        }
        // Clears the spot, as the next case puts its own weight at the same place.
        DestroyObjectHighLevel(&go, true);
    }
}

TEST_F(JointWorldTest, ConnectionsToTheOwnBodyAndJointsWithoutABodyMakeNoKitJoint)
{
    GameObject& a = Jointed("A", Vector3f(0, 1, 0), "FixedJoint");
    Ostra::FixedJoint& weld = Get<Ostra::FixedJoint>(a);
    LogCapture log;
    // The refused connection is stored as none, and the joint remains, tied to the world.
    weld.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(a)));
    EXPECT_EQ(1u, LogCapture::Count("It is illegal for a joint to connect a rigid body to itself."));
    EXPECT_EQ(static_cast<Rigidbody*>(weld.GetConnectedBody()), nullptr);
    ASSERT_NE(weld.GetPxJoint(), nullptr);

    GameObject& b = Make("B", Vector3f(2, 1, 0), "Rigidbody", "BoxCollider", nullptr);
    weld.SetConnectedBody(PPtr<Rigidbody>(&Get<Rigidbody>(b)));
    physx::PxRigidActor* a0 = nullptr;
    physx::PxRigidActor* a1 = nullptr;
    weld.GetPxJoint()->getActors(a0, a1);
    // The joint's owner is actor 0 and the connected body actor 1.
    EXPECT_EQ(a0, Get<Rigidbody>(a).GetActor());
    EXPECT_EQ(a1, Get<Rigidbody>(b).GetActor());
    // The two fall together, two metres apart.
    Steps(20);
    // The weld ties the bodies to each other and no longer to the world, so both fall freely.
    EXPECT_LT(TransformOf(a).GetPosition().y, 0.9f);
    EXPECT_NEAR(TransformOf(b).GetPosition().x - TransformOf(a).GetPosition().x, 2.0f, 0.02f);
    EXPECT_NEAR(TransformOf(b).GetPosition().y - TransformOf(a).GetPosition().y, 0.0f, 0.02f);
    // The connected body goes: the joint holds on to the world, no crash.
    DestroyObjectHighLevel(&b, true);
    // Stepping comes after the destruction, so a kit joint still holding the removed actor would
    // show up here.
    Steps(3);

    // Added alone, a joint brings its body along; a joint with no body to tie makes no kit joint.
    GameObject& lone = Make("Lone", Vector3f(0, 1, 0), "HingeJoint", nullptr);
    EXPECT_NE(lone.QueryComponentExactTypeImplementation(Rigidbody::GetClassIDStatic()), nullptr);
    EXPECT_NE(Get<Ostra::HingeJoint>(lone).GetPxJoint(), nullptr);
    for (int classID : {Ostra::HingeJoint::GetClassIDStatic(), Ostra::FixedJoint::GetClassIDStatic(), Ostra::SpringJoint::GetClassIDStatic()})
    {
        // Produced directly and attached to no game object, so there is no body that Create could
        // use.
        Ostra::Joint* loose = static_cast<Ostra::Joint*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        loose->Reset();
        loose->Create();
        EXPECT_EQ(loose->GetPxJoint(), nullptr);
        // No game object owns these joints, so the test destroys each one itself.
        DestroySingleObject(loose);
    }
    Steps(2);
}

TEST_F(JointWorldTest, SpringJointGetsItsDistancePairInOrderAndPulls)
{
    GameObject& go = Jointed("Spring", Vector3f(3, 1, 0), "SpringJoint");
    Ostra::SpringJoint& spring = Get<Ostra::SpringJoint>(go);
    // Kept for the whole test: the setters are expected to change this kit joint in place.
    physx::PxDistanceJoint* d = static_cast<physx::PxDistanceJoint*>(spring.GetPxJoint());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getStiffness(), 10.0f);
    spring.SetMinDistance(2);
    spring.SetMaxDistance(5);
    // The component keeps minimum 6 and maximum 5 as they were set, while the kit receives the
    // pair in order, 5 and 6.
    spring.SetMinDistance(6);
    EXPECT_EQ(spring.GetMinDistance(), 6.0f);
    EXPECT_EQ(d->getMinDistance(), 5.0f);
    EXPECT_EQ(d->getMaxDistance(), 6.0f);
    // Zero is raised to a tiny positive tolerance.
    spring.SetTolerance(0);
    EXPECT_EQ(spring.GetTolerance(), 1e-20f);
    spring.SetSpring(-3);
    EXPECT_EQ(spring.GetSpring(), 0.0f);
    EXPECT_EQ(d->getStiffness(), 0.0f);

    // After reset both distances are 0: the spring holds the body up near its anchor.
    spring.SetMinDistance(0);
    spring.SetMaxDistance(0);
    spring.SetSpring(200);
    // A spring of 200 balances a mass of 1 at a stretch of about 9.81 / 200 = 0.05 m, so the bound
    // of 0.8 leaves room for some bouncing over these 2 s.
    Steps(100);
    EXPECT_GT(TransformOf(go).GetPosition().y, 0.8f);
}

TEST_F(JointWorldTest, StoredHingeFromBeforeBouncinessAndDamagedValues)
{
    GameObject& go = Jointed("Old", Vector3f(0, 1, 0), "HingeJoint");
    Ostra::HingeJoint& hinge = Get<Ostra::HingeJoint>(go);
    StoredHinge stored;
    stored.limits.min = 40;
    // Infinity has to come back as a finite number: the expected 3.4028233e38 is one float step
    // below the largest float.
    stored.limits.max = std::numeric_limits<float>::infinity();
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TypeTree tree;
    // The tree describes the layout of the old struct, which lets the safe read match fields that
    // differ from the hinge's present ones.
    SafeReadTest::StoredTree(stored, tree);
    TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, hinge);
    // Runs after the read and before the awake, so that damaged values are repaired before they
    // are used. A NaN break force becomes infinity, a joint that does not break.
    hinge.CheckConsistency();
    EXPECT_EQ(hinge.GetBreakForce(), std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(hinge.GetLimits().bounciness, 0.5f);
    EXPECT_TRUE(hinge.GetUseLimits());
    EXPECT_EQ(hinge.GetLimits().min, 40.0f);
    EXPECT_EQ(hinge.GetLimits().max, 3.4028233e38f);
    // Hands the repaired values on; the steps then run with the huge upper limit in place.
    hinge.AwakeFromLoad(0);
    Steps(5);
}
TEST_F(JointWorldTest, CharacterJointLimitsAreSanitisedAndReachTheKitsSixAxisJoint)
{
    GameObject& go = Jointed("Arm", Vector3f(0, 2, 0), "CharacterJoint");
    Ostra::CharacterJoint& joint = Get<Ostra::CharacterJoint>(go);
    joint.Reset();
    joint.Create();
    // Fetched after Create, which may have made a new kit joint.
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
    ASSERT_NE(d6, nullptr);
    ASSERT_EQ(d6->getConcreteType(), static_cast<physx::PxU32>(physx::PxJointConcreteType::eD6));
    // With no limit set by the test, the twist range after a reset is -20 to 70 degrees.
    EXPECT_NEAR(d6->getTwistLimit().lower, Rad(-20), 1e-5f);
    EXPECT_NEAR(d6->getTwistLimit().upper, Rad(70), 1e-5f);
    EXPECT_FLOAT_EQ(d6->getTwistLimit().contactDistance, 0.2f);

    struct SwingCase
    {
        // The input and stored limits are in degrees, the kit's angle in radians.
        float limit, stored, angle;
        physx::PxD6Motion::Enum motion;
    };
    // A limit of 1 is raised to 3 and 500 is lowered to 177. Zero is a case of its own: it stays
    // 0, locks the axis, and the kit's angle reads a quarter turn.
    for (const SwingCase& c : {SwingCase{1, 3, Rad(3), physx::PxD6Motion::eLIMITED}, SwingCase{0, 0, kJointPi / 2, physx::PxD6Motion::eLOCKED},
                               SwingCase{500, 177, Rad(177), physx::PxD6Motion::eLIMITED}})
    {
        Ostra::SoftJointLimit l;
        l.limit = c.limit;
        joint.SetSwing1Limit(l);
        EXPECT_EQ(joint.GetSwing1Limit().limit, c.stored);
        EXPECT_NEAR(d6->getSwingLimit().yAngle, c.angle, 1e-5f) << c.limit;
        EXPECT_EQ(d6->getMotion(physx::PxD6Axis::eSWING1), c.motion) << c.limit;
    }
    Ostra::SoftJointLimit low, high;
    low.limit = 50;
    high.limit = 10;
    // The high limit goes in first, so the low limit of 50 then lies above it and the stored pair
    // is swapped to 10 and 50. The spring joint differs: it keeps its distances as they were set.
    joint.SetHighTwistLimit(high);
    joint.SetLowTwistLimit(low);
    EXPECT_EQ(joint.GetLowTwistLimit().limit, 10.0f);
    EXPECT_EQ(joint.GetHighTwistLimit().limit, 50.0f);
    Steps(5);

    StoredCharacterV1 stored;
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TypeTree tree;
    SafeReadTest::StoredTree(stored, tree);
    TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, joint);
    EXPECT_EQ(joint.GetTwistLimitSpring().spring, 80.0f);
    EXPECT_EQ(joint.GetTwistLimitSpring().damper, 3.0f);
    EXPECT_EQ(joint.GetSwingLimitSpring().damper, 7.0f);
    EXPECT_EQ(joint.GetLowTwistLimit().limit, -30.0f);
    EXPECT_FLOAT_EQ(joint.GetLowTwistLimit().bounciness, 0.1f);
    // The old layout has no contact distance, so zero is expected.
    EXPECT_EQ(joint.GetLowTwistLimit().contactDistance, 0.0f);
}

TEST_F(JointWorldTest, ConfigurableJointMotionsDrivesAndDamagedTargets)
{
    GameObject& go = Jointed("Slider", Vector3f(0, 2, 0), "ConfigurableJoint");
    Ostra::ConfigurableJoint& joint = Get<Ostra::ConfigurableJoint>(go);
    joint.Reset();
    joint.Create();
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
    ASSERT_NE(d6, nullptr);
    // All free after reset: the body falls.
    Steps(10);
    EXPECT_LT(TransformOf(go).GetPosition().y, 1.9f);

    // The first argument picks the y axis and the second asks for limited motion. With the limit
    // still as reset left it, the kit's axis is locked; a usable limit turns it into a limited
    // one.
    joint.SetMotion(1, 1);
    EXPECT_EQ(d6->getMotion(physx::PxD6Axis::eY), physx::PxD6Motion::eLOCKED);
    Ostra::SoftJointLimit linear;
    // Below the smallest distance kept, so it is raised to 0.001.
    linear.limit = 0.0005f;
    joint.SetLinearLimit(linear);
    EXPECT_FLOAT_EQ(joint.GetLinearLimit().limit, 0.001f);
    EXPECT_EQ(d6->getMotion(physx::PxD6Axis::eY), physx::PxD6Motion::eLIMITED);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN component must not spread: w has to be 1 in the component and in the kit's drive.
    joint.SetTargetRotation(Quaternionf(nan, 0, 0, 1));
    EXPECT_EQ(joint.GetTargetRotation().w, 1.0f);
    EXPECT_EQ(d6->getDrivePosition().q.w, 1.0f);
    // A stored motion outside the three is refused by the kit, and stepping goes on.
    joint.SetMotion(0, 7);
    EXPECT_EQ(d6->getMotion(physx::PxD6Axis::eX), physx::PxD6Motion::eFREE);
    Ostra::JointDrive drive;
    // Both bad values, a NaN spring and a negative force, are stored as 0.
    drive.positionSpring = nan;
    drive.maximumForce = -1;
    joint.SetDrive(0, drive);
    EXPECT_EQ(joint.GetDrive(0).positionSpring, 0.0f);
    EXPECT_EQ(joint.GetDrive(0).maximumForce, 0.0f);
    Steps(3);

    // Swapped bodies: the owner is actor 1 and its frame stays in its own slot across creations.
    joint.SetAnchor(Vector3f(0, 0.5f, 0));
    joint.SetSwapBodies(true);
    physx::PxRigidActor* a0 = nullptr;
    physx::PxRigidActor* a1 = nullptr;
    // The joint is asked for again after the swap instead of using d6, which may be gone. A null
    // actor 0 stands for the world.
    joint.GetPxJoint()->getActors(a0, a1);
    EXPECT_EQ(a1, Get<Rigidbody>(go).GetActor());
    EXPECT_EQ(a0, nullptr);
    const physx::PxTransform own = joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1);
    EXPECT_NEAR(own.p.y, 0.5f, 1e-5f);
    // Creating again must not swap the frames a second time, which would move the 0.5 anchor to
    // the other slot.
    joint.Create();
    EXPECT_NEAR(joint.GetPxJoint()->getLocalPose(physx::PxJointActorIndex::eACTOR1).p.y, 0.5f, 1e-5f);
}
// What scripts set one by one reaches the kit's six-axis joint at once, clamped as stored.
TEST_F(JointWorldTest, ConfigurableJointLimitSpringsTargetVelocitiesAndProjectionReachTheKit)
{
    GameObject& go = Jointed("Rig", Vector3f(0, 2, 0), "ConfigurableJoint");
    Ostra::ConfigurableJoint& joint = Get<Ostra::ConfigurableJoint>(go);
    joint.Reset();
    joint.Create();
    // Setters from here on are checked through this one pointer, so they must act on the existing
    // kit joint.
    physx::PxD6Joint* d6 = static_cast<physx::PxD6Joint*>(joint.GetPxJoint());
    ASSERT_NE(d6, nullptr);
    Ostra::SoftJointLimit linear;
    linear.limit = 0.5f;
    joint.SetLinearLimit(linear);
    Ostra::SoftJointLimitSpring spring;
    spring.spring = 10;
    spring.damper = 2;
    joint.SetLinearLimitSpring(spring);
    // The struct is reused and only the spring changes; the damper stays 2.
    spring.spring = 3;
    joint.SetAngularXLimitSpring(spring);
    // A negative spring and a NaN damper are both stored as 0, and the kit's swing stiffness
    // follows.
    spring.spring = -4;
    spring.damper = std::numeric_limits<float>::quiet_NaN();
    joint.SetAngularYZLimitSpring(spring);
    EXPECT_EQ(d6->getLinearLimit().stiffness, 10.0f);
    EXPECT_EQ(d6->getLinearLimit().damping, 2.0f);
    EXPECT_EQ(d6->getTwistLimit().stiffness, 3.0f);
    EXPECT_EQ(joint.GetAngularYZLimitSpring().spring, 0.0f);
    EXPECT_EQ(joint.GetAngularYZLimitSpring().damper, 0.0f);
    EXPECT_EQ(d6->getSwingLimit().stiffness, 0.0f);

    joint.SetTargetVelocity(Vector3f(1, 0, 0));
    joint.SetTargetAngularVelocity(Vector3f(0, 2, 0));
    physx::PxVec3 velocity, angular;
    // Linear and angular targets come back together; different axes and values show that they are
    // not mixed up.
    d6->getDriveVelocity(velocity, angular);
    EXPECT_EQ(velocity.x, 1.0f);
    EXPECT_EQ(angular.y, 2.0f);

    joint.SetProjectionMode(1);
    // The distance is clamped at 0 and the angle at 180 degrees, which the kit holds as pi
    // radians.
    joint.SetProjectionDistance(-1);
    joint.SetProjectionAngle(270);
    EXPECT_EQ(joint.GetProjectionDistance(), 0.0f);
    EXPECT_EQ(joint.GetProjectionAngle(), 180.0f);
    EXPECT_EQ(d6->getProjectionLinearTolerance(), 0.0f);
    EXPECT_NEAR(d6->getProjectionAngularTolerance(), 3.14159265f, 1e-5f);
    EXPECT_NE(0u, d6->getConstraintFlags() & physx::PxConstraintFlag::ePROJECTION);
    // Mode 0 has to clear the flag that mode 1 has set.
    joint.SetProjectionMode(0);
    EXPECT_EQ(0u, d6->getConstraintFlags() & physx::PxConstraintFlag::ePROJECTION);
    Steps(3);
}
} // namespace
} // namespace physicstest
