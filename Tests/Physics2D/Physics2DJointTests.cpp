// The 2D joint components over the engine joints: creation and re-creation, anchors and automatic
// configuration, the break walk of the fixed step, the values each joint hands the engine, and
// what their stored forms and consistency checks make of older or damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Physics2D/Physics2DWorldFixture.h"
#include "Runtime/Physics2D/Engine/Joints/b2DistanceJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MotorJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RopeJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Joints/JointTypes2D.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/SafeReadObject.h"

namespace
{
// As a break limit, infinity means that the joint does not break. The anchor and offset tests use
// it as a non-finite value that must be refused or repaired.
const float kNoLimit = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// What is kept of one break message. The joint is destroyed soon after the message, so the record
// holds its ID and no pointer.
struct JointBreakRecord
{
    std::string receiver;
    int joint;
    // Whether the ID still led to the same object during the message, which shows that the
    // destruction comes after it.
    bool jointAlive;
};

std::vector<JointBreakRecord>& JointBreaks()
{
    static std::vector<JointBreakRecord> breaks;
    return breaks;
}

// Returns a reference to the stored function pointer, so a test can assign its action through the
// call. Null means that breaks are merely recorded.
void (*&OnJointBreak())(Joint2D&)
{
    static void (*action)(Joint2D&) = nullptr;
    return action;
}

// Handler for the break message: it records the receiver's name and the joint, then runs the
// test's action if there is one.
void RecordJointBreak(Object* receiver, int, MessageData& data)
{
    Joint2D* joint = static_cast<Joint2D*>(data.GetPointer());
    GameObject* go = static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr();
    JointBreakRecord r{go != nullptr ? go->GetName() : "", joint != nullptr ? joint->GetInstanceID() : 0,
                       joint != nullptr && Object::IDToPointer(joint->GetInstanceID()) == joint};
    // The record is stored before the action runs, so it shows the joint as it was when the
    // message arrived, whatever the action does to it.
    JointBreaks().push_back(r);
    if (OnJointBreak() != nullptr && joint != nullptr)
        OnJointBreak()(*joint);
}

// Writes the stored record with its own type tree and reads it into the object by field name. It
// runs no consistency check, so a caller can look at the raw values first.
template<class Stored>
void ReadJointData(Object& object, Stored& stored)
{
    TypeTree tree;
    SafeReadTest::StoredTree(stored, tree);
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TestSupport::ReadObjectSafely(object, tree, bytes);
}

// Makes a joint outside any game object, with defaults set, for the tests of stored data. The
// caller has to destroy it.
template<class T>
T* ProduceJoint()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Older joint data: the old collision flag name, an anchor flag that such data must not trust, and
// the slider's and the wheel's older fields.
struct OldJointData
{
    const char* typeName = "HingeJoint2D";
    // Version 3 is the last one whose automatic anchor flag is not believed; from 4 on the stored
    // flag counts.
    int version = 3;
    bool collideConnected = true;
    bool autoConfigure = true;
    float angle = 90.0f;
    JointMotor2D motor;
    // Chooses which of the wheel's two forms is written: the axis as a vector, or the angle in
    // degrees.
    bool oldAxis = false;
    Vector2f localAxis = Vector2f(0.0f, 1.0f);
    float suspensionAngle = 30.0f;
    float distance = 2.5f;
    bool autoDistance = true;
    Vector2f anchor = Vector2f(0.0f, 0.0f);
    Vector2f connectedAnchor = Vector2f(0.0f, 0.0f);
    static const char* GetTypeString() { return "Joint2D"; }

    // Writes the nested suspension block from its owner's values, so a test sets everything on the
    // outer record.
    struct Suspension
    {
        const OldJointData* owner;
        static const char* GetTypeString() { return "JointSuspension2D"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            float damping = 0.5f, frequency = 3.0f;
            // The transfer functions take their values by non-const reference, so the const has to
            // come off the owner here.
            OldJointData& o = *const_cast<OldJointData*>(owner);
            transfer.Transfer(damping, "m_DampingRatio");
            transfer.Transfer(frequency, "m_Frequency");
            // One of the two fields is written, not both, so the reader has to cope with the form
            // it finds. The axis (0, 1) stands for 90 degrees, which differs from the stored angle
            // of 30 and tells the two paths apart.
            if (o.oldAxis)
                transfer.Transfer(o.localAxis, "m_LocalAxis");
            else
                transfer.Transfer(o.suspensionAngle, "m_Angle");
        }
    };

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(collideConnected, "m_CollideConnected");
        transfer.Transfer(autoConfigure, "m_AutoConfigureConnectedAnchor");
        transfer.Transfer(autoDistance, "m_AutoConfigureDistance");
        transfer.Transfer(distance, "m_Distance");
        transfer.Transfer(angle, "m_Angle");
        transfer.Transfer(motor, "m_Motor");
        Suspension suspension{this};
        transfer.Transfer(suspension, "m_Suspension");
        transfer.Transfer(anchor, "m_Anchor");
        transfer.Transfer(connectedAnchor, "m_ConnectedAnchor");
    }
};
} // namespace

// Adds break message recording to the world fixture, along with helpers for bodies without
// colliders and for joints on them.
class Physics2DJointFixture : public Physics2DWorldFixture
{
protected:
    void SetUp() override
    {
        Physics2DWorldFixture::SetUp();
        // The handler is registered on Transform, so breaks are recorded on plain game objects
        // without a script on them.
        GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), kJointBreak2D, &RecordJointBreak,
                                           kJointBreak2D.parameterClassId);
        GameObject::InitializeMessageHandlers();
        // The records and the action are static and outlive a test, so each test has to begin with
        // both empty.
        JointBreaks().clear();
        OnJointBreak() = nullptr;
    }

    void TearDown() override
    {
        // The action goes before the world does, so a test's lambda cannot run on objects that are
        // being torn down.
        OnJointBreak() = nullptr;
        Physics2DWorldFixture::TearDown();
    }

    // A dynamic body without a collider, so bodies placed on each other do not push apart.
    Rigidbody2D* Bare(const char* name, const Vector3f& position)
    {
        return Add<Rigidbody2D>(Make(name, position));
    }

    // Adds a joint to the body's game object. Without a connected body most types join to the
    // ground straight away; connecting one afterwards makes the engine joint anew.
    template<class T>
    T* Joint(Rigidbody2D* on, Rigidbody2D* connected = nullptr)
    {
        T* joint = Add<T>(*on->GetGameObjectPtr());
        if (connected != nullptr)
            joint->SetConnectedBody(PPtr<Rigidbody2D>(connected));
        return joint;
    }
};

TEST_F(Physics2DJointFixture, BreakLimitsDecideBreakListMembershipAndNegativeLimitsBecomeZero)
{
    HingeJoint2D* hinge = Joint<HingeJoint2D>(Bare("Hinged", Vector3f(0, 0, 0)));
    ASSERT_NE(nullptr, hinge->GetJoint());
    EXPECT_FALSE(Manager().IsInJointBreakList(hinge));
    const struct
    {
        float force, torque;
        bool listed;
        // A joint is listed when at least one of its limits is finite. A limit of -5 is stored as
        // 0, which is finite, so it is listed too.
        float storedForce, storedTorque;
    } cases[] = {{5.0f, kNoLimit, true, 5.0f, kNoLimit},
                 {kNoLimit, kNoLimit, false, kNoLimit, kNoLimit},
                 {kNoLimit, 3.0f, true, kNoLimit, 3.0f},
                 {-5.0f, kNoLimit, true, 0.0f, kNoLimit},
                 {kNoLimit, -1.0f, true, kNoLimit, 0.0f},
                 {kNoLimit, kNoLimit, false, kNoLimit, kNoLimit}};
    for (const auto& c : cases)
    {
        // All rows act on the same hinge in turn, so they also cover joining and leaving the list;
        // the last row takes it off again.
        hinge->SetBreakForce(c.force);
        hinge->SetBreakTorque(c.torque);
        EXPECT_EQ(c.listed, Manager().IsInJointBreakList(hinge)) << c.force << " " << c.torque;
        EXPECT_EQ(c.storedForce, hinge->GetBreakForce());
        EXPECT_EQ(c.storedTorque, hinge->GetBreakTorque());
    }
    // Gravity pulls on the body during these steps, so the hinge has a real reaction to report.
    Steps(2);
    // Below the smallest usable step the readbacks are zero even with a joint that is working.
    EXPECT_GT(std::fabs(hinge->GetReactionForce(0.02f).y), 1.0f);
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge->GetReactionForce(0.00005f));
    EXPECT_EQ(0.0f, hinge->GetReactionTorque(0.00005f));
}

TEST_F(Physics2DJointFixture, JointsWithoutTheirOwnRigidBodyOrToThemselvesMakeNoEngineJoint)
{
    // Captures the log, so the message about the self-connection can be counted below.
    LogCapture log;
    Rigidbody2D* other = Bare("Other", Vector3f(1, 0, 0));
    GameObject& loose = Make("Loose", Vector3f(0, 0, 0));
    HingeJoint2D* hinge = Add<HingeJoint2D>(loose);
    // Adding the joint brought its rigid body; data can still hold a joint whose rigid body is gone.
    Rigidbody2D* own = loose.QueryComponent<Rigidbody2D>();
    ASSERT_NE(nullptr, own);
    // Takes away the rigid body while the joint component stays, a state that adding components in
    // the usual way does not produce.
    DestroyObjectHighLevel(own, true);
    ASSERT_EQ(nullptr, loose.QueryComponent<Rigidbody2D>());
    EXPECT_EQ(nullptr, hinge->GetJoint());
    // These setters would normally act on the engine joint. Without a rigid body they must store
    // their values and create nothing.
    hinge->SetConnectedBody(PPtr<Rigidbody2D>(other));
    hinge->SetAnchor(Vector2f(1.0f, 0.0f));
    EXPECT_EQ(nullptr, hinge->GetJoint());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge->GetReactionForce(0.02f));
    Steps(1);
    // A rigid body added later is joined at the next re-creation.
    Add<Rigidbody2D>(loose);
    // Turning the component off and on is how these tests force the engine joint to be made again.
    hinge->SetEnabled(false);
    hinge->SetEnabled(true);
    ASSERT_NE(nullptr, hinge->GetJoint());

    Rigidbody2D* self = Bare("Selfish", Vector3f(3, 0, 0));
    // The joint is first added without a connected body and then connected to its own; that must
    // leave it without an engine joint.
    DistanceJoint2D* distance = Joint<DistanceJoint2D>(self, self);
    EXPECT_EQ(nullptr, distance->GetJoint());
    EXPECT_EQ(1u, LogCapture::Count("Cannot create 2D joint on 'Selfish' as it connects to itself.\n"));
    EXPECT_EQ(Vector2f(0.0f, 0.0f), distance->GetReactionForce(0.02f));
    // The distance is still stored and read back, although there is no engine joint to pass it on
    // to.
    distance->SetDistance(4.0f);
    EXPECT_FLOAT_EQ(4.0f, distance->GetDistance());
    Steps(1);
}

TEST_F(Physics2DJointFixture, TargetJointRefusesAConnectedBodyAndTheCollisionFlag)
{
    LogCapture log;
    Rigidbody2D* body = Bare("Pulled", Vector3f(2, 3, 0));
    Rigidbody2D* other = Bare("Other", Vector3f(0, 0, 0));
    TargetJoint2D* target = Joint<TargetJoint2D>(body);
    ASSERT_NE(nullptr, target->GetJoint());
    // Its own body is body B; the ground comes first.
    EXPECT_EQ(GetPhysicsGroundBody2D(), target->GetJoint()->GetBodyA());
    // The target starts at the body's own position, so a fresh joint does not pull it anywhere.
    EXPECT_EQ(Vector2f(2.0f, 3.0f), target->GetTarget());
    target->SetConnectedBody(PPtr<Rigidbody2D>(other));
    target->SetEnableCollision(false);
    // Each refused setter logs once, and the two checks below show that the values stayed as they
    // were.
    EXPECT_EQ(1u, LogCapture::Count("The connected body for the 'TargetJoint2D' type cannot be set."));
    EXPECT_EQ(1u, LogCapture::Count("The enable collision flag for the 'TargetJoint2D' type cannot be changed."));
    EXPECT_TRUE(target->GetConnectedBody().IsNull());
    EXPECT_TRUE(target->GetEnableCollision());
    target->SetTarget(Vector2f(4.0f, 3.0f));
    // 30 steps are 0.6 seconds, in which the body must get more than halfway from x = 2 to the
    // target at 4.
    Steps(30);
    EXPECT_GT(body->GetPosition().x, 3.0f);
}

TEST_F(Physics2DJointFixture, AnOverloadedJointSendsItsBreakMessageAndIsThenDestroyed)
{
    Rigidbody2D* body = Bare("Hanging", Vector3f(0, 0, 0));
    HingeJoint2D* hinge = Joint<HingeJoint2D>(body);
    // Taken while the joint exists; once it has broken, the ID is the one thing that can still be
    // used to ask for it.
    const int id = hinge->GetInstanceID();
    // With no limit set, the same load breaks nothing, so the break further down is due to the
    // limit.
    Steps(1);
    EXPECT_TRUE(JointBreaks().empty());
    // Holding a body of mass 1 against gravity takes 9.81, well above this limit, so the next step
    // breaks the joint.
    hinge->SetBreakForce(1.0f);
    Steps(1);
    ASSERT_EQ(1u, JointBreaks().size());
    EXPECT_EQ("Hanging", JointBreaks()[0].receiver);
    EXPECT_EQ(id, JointBreaks()[0].joint);
    // The joint is alive while the receivers hear of it and gone once the step is over.
    EXPECT_TRUE(JointBreaks()[0].jointAlive);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    const float y = body->GetPosition().y;
    Steps(5);
    // Nothing holds the body any more. Free fall over five steps comes to about 0.06, well past
    // the margin of 0.01.
    EXPECT_LT(body->GetPosition().y, y - 0.01f);

    // A receiver that takes the joint off the break list during the walk still sees it destroyed,
    // and a joint listed after it is still checked.
    Rigidbody2D* second = Bare("Second", Vector3f(5, 0, 0));
    Rigidbody2D* third = Bare("Third", Vector3f(9, 0, 0));
    HingeJoint2D* other = Joint<HingeJoint2D>(second);
    HingeJoint2D* last = Joint<HingeJoint2D>(third);
    const int otherID = other->GetInstanceID(), lastID = last->GetInstanceID();
    other->SetBreakForce(0.5f);
    last->SetBreakForce(0.5f);
    // An infinite limit takes the joint off the list in the middle of the walk. The break is
    // already decided, so the joint is destroyed all the same.
    OnJointBreak() = [](Joint2D& joint) { joint.SetBreakForce(std::numeric_limits<float>::infinity()); };
    Steps(1);
    EXPECT_EQ(nullptr, Object::IDToPointer(otherID));
    EXPECT_EQ(nullptr, Object::IDToPointer(lastID));
    // One record from the first part and two from this step; the last is from the joint listed
    // last, so the walk did not skip it.
    ASSERT_EQ(3u, JointBreaks().size());
    EXPECT_EQ("Third", JointBreaks()[2].receiver);
}

TEST_F(Physics2DJointFixture, TheBreakWalkSeesLimitsAndEngineJointsChangedBetweenSteps)
{
    enum Change
    {
        kLowerTheLimit,
        kLowerItWhileDisabled,
        kLoseTheConnectedBody
    };
    const struct
    {
        Change change;
        // Whether the lowered limit breaks the joint by itself, or not before the component has
        // been turned off and on.
        bool brokenBeforeEnabling;
    } cases[] = {{kLowerTheLimit, true}, {kLowerItWhileDisabled, false}, {kLoseTheConnectedBody, false}};
    int index = 0;
    for (const auto& c : cases)
    {
        const float x = 10.0f * (float)index++;
        Rigidbody2D* body = Bare("Hanging", Vector3f(x, 0, 0));
        Rigidbody2D* holder = Bare("Holder", Vector3f(x + 1.0f, 0, 0));
        // A kinematic holder does not give way, so the hinge carries the hanging body's weight.
        holder->SetIsKinematic(true);
        HingeJoint2D* hinge = Joint<HingeJoint2D>(body, holder);
        const int id = hinge->GetInstanceID();
        // High enough to hold, but finite, so the hinge is on the break list from the start.
        hinge->SetBreakForce(1000000.0f);
        Steps(2);
        ASSERT_NE(nullptr, Object::IDToPointer(id));
        if (c.change == kLowerItWhileDisabled)
            hinge->SetEnabled(false);
        // Destroying the holder takes the engine joint away while the hinge component stays on the
        // hanging body.
        if (c.change == kLoseTheConnectedBody)
            DestroyObjectHighLevel(holder->GetGameObjectPtr(), true);
        hinge->SetBreakForce(0.5f);
        Steps(2);
        // Without an engine joint there is no reaction to break it.
        EXPECT_EQ(c.brokenBeforeEnabling, Object::IDToPointer(id) == nullptr) << c.change;
        // The hinge has been destroyed in this case, so its pointer must not be used below.
        if (c.brokenBeforeEnabling)
            continue;
        hinge->SetEnabled(false);
        hinge->SetEnabled(true);
        ASSERT_NE(nullptr, hinge->GetJoint()) << c.change;
        // The joint made anew carries the load again, and one step is enough to exceed the limit
        // of 0.5. In the case of the lost holder it is now joined to the ground.
        Steps(1);
        EXPECT_EQ(nullptr, Object::IDToPointer(id)) << c.change;
    }
}

TEST_F(Physics2DJointFixture, TheBreakTorqueComparesTheSignedTorque)
{
    // A weld to the ground holds the body against a torque; the limit is one-sided, so only the
    // direction whose reaction is positive breaks.
    std::vector<float> reactions;
    std::vector<bool> broke;
    for (float torque : {50.0f, -50.0f})
    {
        // The two bodies stand 10 apart and without gravity, so each weld carries the applied
        // torque and nothing else.
        Rigidbody2D* body = Bare(torque > 0 ? "Left" : "Right", Vector3f(torque > 0 ? 10.0f : 20.0f, 0, 0));
        body->SetGravityScale(0.0f);
        FixedJoint2D* weld = Joint<FixedJoint2D>(body);
        const int id = weld->GetInstanceID();
        // The torque lasts for one step, so it is applied again before each of them to keep the
        // weld loaded.
        for (int i = 0; i < 3; ++i)
        {
            body->AddTorque(torque, Rigidbody2D::kForce);
            Steps(1);
        }
        // Read while no limit is set, so the weld is sure to exist at this point.
        reactions.push_back(weld->GetReactionTorque(0.02f));
        weld->SetBreakTorque(10.0f);
        body->AddTorque(torque, Rigidbody2D::kForce);
        Steps(1);
        broke.push_back(Object::IDToPointer(id) == nullptr);
    }
    ASSERT_GT(std::fabs(reactions[0]), 10.0f);
    // The engine's sign convention is not assumed: the two reactions must merely have opposite
    // signs, and the one above +10 must be the one that broke.
    EXPECT_LT(reactions[0] * reactions[1], 0.0f);
    EXPECT_EQ(reactions[0] > 10.0f, broke[0]);
    EXPECT_EQ(reactions[1] > 10.0f, broke[1]);
    // If the absolute value were compared, both welds would break and this would fail.
    EXPECT_NE(broke[0], broke[1]);
}

TEST_F(Physics2DJointFixture, HingeKeepsItsReferenceAngleAcrossDisablingAndMeasuresAgainForANewBody)
{
    Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
    Rigidbody2D* b = Bare("B", Vector3f(1, 0, 0));
    Rigidbody2D* c = Bare("C", Vector3f(2, 0, 0));
    for (Rigidbody2D* r : {a, b, c})
        r->SetGravityScale(0.0f);
    b->SetRotation(30.0f);
    c->SetRotation(-45.0f);
    HingeJoint2D* hinge = Joint<HingeJoint2D>(a, b);
    ASSERT_NE(nullptr, hinge->GetJoint());
    // The reference is the connected body's angle minus the joint's own body's: 30 - 0 here, and
    // -45 - 0 for C further down.
    EXPECT_NEAR(30.0f, hinge->GetReferenceAngle(), 0.001f);
    // Turned before the hinge is disabled, so a fresh measurement would give 80; the 30 found
    // afterwards shows that the old reference was kept.
    b->SetRotation(80.0f);
    hinge->SetEnabled(false);
    EXPECT_EQ(nullptr, hinge->GetJoint());
    hinge->SetEnabled(true);
    EXPECT_NEAR(30.0f, hinge->GetReferenceAngle(), 0.001f);
    // A new connected body makes the old reference meaningless, so this is where it is measured
    // again.
    hinge->SetConnectedBody(PPtr<Rigidbody2D>(c));
    EXPECT_NEAR(-45.0f, hinge->GetReferenceAngle(), 0.001f);
}

TEST_F(Physics2DJointFixture, HingeLimitsReachTheEngineInOrderWhileTheComponentKeepsThem)
{
    Rigidbody2D* body = Bare("Hinged", Vector3f(0, 0, 0));
    HingeJoint2D* hinge = Joint<HingeJoint2D>(body);
    JointAngleLimits2D limits;
    // Deliberately the wrong way round: the lower limit is above the upper one.
    limits.m_LowerAngle = 90.0f;
    limits.m_UpperAngle = -30.0f;
    hinge->SetLimits(limits);
    // Setting the limits also turns them on; the same holds for the motor below.
    EXPECT_TRUE(hinge->GetUseLimits());
    EXPECT_EQ(90.0f, hinge->GetLimits().m_LowerAngle);
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(hinge->GetJoint());
    ASSERT_NE(nullptr, joint);
    // The engine gets the limits sorted and in radians: -30 degrees is -0.5236 and 90 degrees is
    // 1.5708.
    EXPECT_FLOAT_EQ(-0.5235988f, joint->GetLowerLimit());
    EXPECT_FLOAT_EQ(1.5707964f, joint->GetUpperLimit());
    EXPECT_TRUE(joint->IsLimitEnabled());
    // A re-creation builds the same order from the definition.
    hinge->SetEnableCollision(true);
    // The collision flag replaces the engine joint, so the pointer must be fetched again; the old
    // one is dead.
    joint = static_cast<b2RevoluteJoint*>(hinge->GetJoint());
    EXPECT_FLOAT_EQ(-0.5235988f, joint->GetLowerLimit());
    EXPECT_FLOAT_EQ(1.5707964f, joint->GetUpperLimit());
    JointMotor2D motor;
    motor.m_MotorSpeed = 90.0f;
    hinge->SetMotor(motor);
    EXPECT_TRUE(hinge->GetUseMotor());
    // The same engine joint is read as before, so the motor was written to it directly: 90 degrees
    // a second is 1.5708 radians.
    EXPECT_FLOAT_EQ(1.5707964f, joint->GetMotorSpeed());
    // A step of zero length gives a torque of 0 instead of a division by zero.
    EXPECT_EQ(0.0f, hinge->GetMotorTorque(0.0f));
}

TEST_F(Physics2DJointFixture, DistanceJointsMeasureTheirDistanceAndChooseRigidOrRope)
{
    for (bool maxOnly : {false, true})
    {
        Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
        Rigidbody2D* b = Bare("B", Vector3f(3, 0, 0));
        DistanceJoint2D* joint = Add<DistanceJoint2D>(*a->GetGameObjectPtr());
        // Set before connecting, so the joint to B is already made as the right kind: a rope when
        // only the maximum counts, a rigid rod otherwise.
        joint->SetMaxDistanceOnly(maxOnly);
        joint->SetConnectedBody(PPtr<Rigidbody2D>(b));
        // Measured automatically on connecting, from the bodies at x = 0 and x = 3.
        EXPECT_FLOAT_EQ(3.0f, joint->GetDistance()) << maxOnly;
        ASSERT_NE(nullptr, joint->GetJoint());
        if (maxOnly)
        {
            ASSERT_EQ(e_ropeJoint, joint->GetJoint()->GetType());
            EXPECT_FLOAT_EQ(3.0f, static_cast<b2RopeJoint*>(joint->GetJoint())->GetMaxLength());
        }
        else
        {
            ASSERT_EQ(e_distanceJoint, joint->GetJoint()->GetType());
            b2DistanceJoint* d = static_cast<b2DistanceJoint*>(joint->GetJoint());
            EXPECT_FLOAT_EQ(3.0f, d->GetLength());
            // A frequency of 0 makes the engine's distance joint rigid, without any spring.
            EXPECT_EQ(0.0f, d->GetFrequency());
        }
        const struct
        {
            // Distances are kept between 0.005 and 1000000, and NaN ends up at the lower bound.
            // The last row is an ordinary value, left in place for the engine check that follows.
            float set, stored;
        } distances[] = {{0.0f, 0.005f}, {2000000.0f, 1000000.0f}, {kNaN, 0.005f}, {2.0f, 2.0f}};
        for (const auto& d : distances)
        {
            joint->SetDistance(d.set);
            EXPECT_EQ(d.stored, joint->GetDistance()) << d.set;
        }
        // The live write reaches the engine joint of either kind.
        const float live = maxOnly ? static_cast<b2RopeJoint*>(joint->GetJoint())->GetMaxLength()
                                   : static_cast<b2DistanceJoint*>(joint->GetJoint())->GetLength();
        EXPECT_FLOAT_EQ(2.0f, live);
        // Both bodies go before the next round, which builds its own pair at the same places.
        DestroyObjectHighLevel(a->GetGameObjectPtr(), true);
        DestroyObjectHighLevel(b->GetGameObjectPtr(), true);
    }
}

TEST_F(Physics2DJointFixture, AutomaticConnectedAnchorsFollowTheBodiesAndTheConnectedScale)
{
    Rigidbody2D* a = Bare("A", Vector3f(1, 2, 0));
    a->SetGravityScale(0.0f);
    HingeJoint2D* toWorld = Add<HingeJoint2D>(*a->GetGameObjectPtr());
    // The connected anchor follows when the anchor moves. Joined to the world it is a world point:
    // (1, 2) + (0.5, 0) = (1.5, 2).
    toWorld->SetAnchor(Vector2f(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(1.5f, toWorld->GetConnectedAnchor().x);
    EXPECT_FLOAT_EQ(2.0f, toWorld->GetConnectedAnchor().y);

    Rigidbody2D* b = Bare("B", Vector3f(5, 2, 0));
    // The scale is set before the joint is made, so it is in force when the connected anchor is
    // worked out.
    b->GetGameObjectPtr()->QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 1, 1));
    b->SetGravityScale(0.0f);
    Rigidbody2D* c = Bare("C", Vector3f(1, 6, 0));
    c->SetGravityScale(0.0f);
    FixedJoint2D* toScaled = Joint<FixedJoint2D>(c, b);
    ASSERT_NE(nullptr, toScaled->GetJoint());
    // The world point (1, 6) lies (-4, 4) from B; its stored x is halved by B's scale.
    EXPECT_FLOAT_EQ(-2.0f, toScaled->GetConnectedAnchor().x);
    EXPECT_FLOAT_EQ(4.0f, toScaled->GetConnectedAnchor().y);
}

TEST_F(Physics2DJointFixture, SliderAndWheelBuildTheirAxes)
{
    Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
    Rigidbody2D* b = Bare("B", Vector3f(2, 2, 0));
    SliderJoint2D* slider = Joint<SliderJoint2D>(a, b);
    // The angle is that of the line from A to B: (2, 2) lies at 45 degrees.
    EXPECT_NEAR(45.0f, slider->GetAngle(), 0.001f);
    WheelJoint2D* wheel = Add<WheelJoint2D>(*b->GetGameObjectPtr());
    // Unlike the hinge, a wheel with no connected body does not fall back to the ground, so code
    // using it must expect null.
    EXPECT_EQ(nullptr, wheel->GetJoint());
    wheel->SetConnectedBody(PPtr<Rigidbody2D>(a));
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(wheel->GetJoint());
    ASSERT_NE(nullptr, joint);
    // The default suspension points at 90 degrees. The single-precision cosine of that angle is
    // not quite 0, which is where this tiny x comes from.
    EXPECT_FLOAT_EQ(-4.371139e-8f, joint->GetLocalAxisA().x);
    EXPECT_FLOAT_EQ(1.0f, joint->GetLocalAxisA().y);
    EXPECT_FLOAT_EQ(2.0f, joint->GetSpringFrequencyHz());
    JointSuspension2D stiff;
    stiff.m_Frequency = 0.0f;
    stiff.m_Angle = 0.0f;
    wheel->SetSuspension(stiff);
    // Fetched again, since a new suspension may have replaced the engine joint.
    joint = static_cast<b2WheelJoint*>(wheel->GetJoint());
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(0.0f, joint->GetSpringFrequencyHz());
    // An angle of 0 degrees gives the axis (1, 0).
    EXPECT_FLOAT_EQ(1.0f, joint->GetLocalAxisA().x);
    // Runs the solver on a suspension with frequency 0, a value that must not upset the
    // simulation.
    Steps(3);
}

TEST_F(Physics2DJointFixture, RelativeJointTakesItsOffsetsFromThePoses)
{
    Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
    Rigidbody2D* b = Bare("B", Vector3f(0, 2, 0));
    // Turned before the joint is added, so the offsets have to be expressed in a rotated frame.
    a->SetRotation(90.0f);
    RelativeJoint2D* relative = Add<RelativeJoint2D>(*a->GetGameObjectPtr());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), relative->GetTarget());
    relative->SetConnectedBody(PPtr<Rigidbody2D>(b));
    b2MotorJoint* joint = static_cast<b2MotorJoint*>(relative->GetJoint());
    ASSERT_NE(nullptr, joint);
    // The offset is B's position seen from A. A is turned by 90 degrees, so the world offset (0,
    // 2) becomes (2, 0), and B's angle relative to A is 0 - 90 = -90.
    EXPECT_NEAR(2.0f, relative->GetLinearOffset().x, 1e-5f);
    EXPECT_NEAR(0.0f, relative->GetLinearOffset().y, 1e-5f);
    EXPECT_NEAR(-90.0f, relative->GetAngularOffset(), 1e-4f);
    EXPECT_NEAR(-1.5707964f, joint->GetAngularOffset(), 1e-6f);
    const struct
    {
        // The scale is held between 0 and 1, and the engine joint must receive the held value and
        // not the one passed in.
        float set, stored;
    } scales[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& s : scales)
    {
        relative->SetCorrectionScale(s.set);
        EXPECT_EQ(s.stored, relative->GetCorrectionScale()) << s.set;
        EXPECT_EQ(s.stored, joint->GetCorrectionFactor()) << s.set;
    }
    relative->SetMaxForce(-1.0f);
    EXPECT_EQ(0.0f, relative->GetMaxForce());
    relative->SetAngularOffset(30.0f);
    // An offset set by hand stays and is not replaced by one measured from the poses.
    EXPECT_NEAR(30.0f, relative->GetAngularOffset(), 1e-4f);
}

TEST_F(Physics2DJointFixture, ABodyGoingAwayTakesTheEngineJointFromItsComponent)
{
    Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
    Rigidbody2D* b = Bare("B", Vector3f(1, 0, 0));
    HingeJoint2D* hinge = Joint<HingeJoint2D>(a, b);
    // A second joint to the same body, so the loss of that body has to reach more than one
    // component.
    SpringJoint2D* spring = Joint<SpringJoint2D>(a, b);
    // Puts the hinge on the break list, so the steps below walk over a listed joint that has lost
    // its engine joint.
    hinge->SetBreakForce(1000000.0f);
    ASSERT_NE(nullptr, hinge->GetJoint());
    DestroyObjectHighLevel(b->GetGameObjectPtr(), true);
    EXPECT_EQ(nullptr, hinge->GetJoint());
    EXPECT_EQ(nullptr, spring->GetJoint());
    Steps(2);
    EXPECT_EQ(0.0f, hinge->GetReactionTorque(0.02f));
    // Moving the own body re-creates its joints, now to the ground.
    a->GetGameObjectPtr()->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    hinge->SetEnabled(false);
    hinge->SetEnabled(true);
    ASSERT_NE(nullptr, hinge->GetJoint());
    // With B gone, the ground takes the place of the connected body as body B.
    EXPECT_EQ(GetPhysicsGroundBody2D(), hinge->GetJoint()->GetBodyB());
    // The joint components go with their game object; the step after it shows that the world no
    // longer refers to them.
    DestroyObjectHighLevel(a->GetGameObjectPtr(), true);
    Steps(1);
}

TEST_F(Physics2DJointFixture, OlderStoredJointsConvertTheirFields)
{
    const struct
    {
        const char* type;
        int version;
        bool oldAxis;
    } cases[] = {{"HingeJoint2D", 3, false}, {"SliderJoint2D", 1, false}, {"SliderJoint2D", 3, false},
                 {"WheelJoint2D", 4, true},  {"WheelJoint2D", 4, false}, {"DistanceJoint2D", 3, false},
                 {"DistanceJoint2D", 4, false}};
    for (const auto& c : cases)
    {
        OldJointData stored;
        stored.typeName = c.type;
        stored.version = c.version;
        stored.oldAxis = c.oldAxis;
        // Slider data of version 1 keeps this number, while version 3 converts it from degrees to
        // radians: 180 becomes 3.1415927.
        stored.motor.m_MotorSpeed = 180.0f;
        const std::string type = c.type;
        Joint2D* joint = static_cast<Joint2D*>(
            Object::Produce(Object::StringToClassID(c.type), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, joint) << c.type;
        joint->Reset();
        ReadJointData(*joint, stored);
        joint->CheckConsistency();
        const std::string label = type + " v" + std::to_string(c.version);
        // Stored under the older name m_CollideConnected and read into the present flag.
        EXPECT_TRUE(joint->GetEnableCollision()) << label;
        // This cast holds for the types in the table, which all have anchors; a target or relative
        // joint could not be added here without a check.
        AnchoredJoint2D* anchored = static_cast<AnchoredJoint2D*>(joint);
        EXPECT_EQ(c.version >= 4, anchored->GetAutoConfigureConnectedAnchor()) << label;
        if (type == "SliderJoint2D")
        {
            SliderJoint2D* slider = static_cast<SliderJoint2D*>(joint);
            // At version 1 the stored 90 is not taken over: the angle stays at 0 and is configured
            // automatically. From the later version on it is read and the automatic setting is
            // off.
            EXPECT_FLOAT_EQ(c.version == 1 ? 0.0f : 90.0f, slider->GetAngle()) << label;
            EXPECT_FLOAT_EQ(c.version == 1 ? 180.0f : 3.1415927f, slider->GetMotor().m_MotorSpeed) << label;
            EXPECT_EQ(c.version == 1, slider->GetAutoConfigureAngle()) << label;
        }
        if (type == "WheelJoint2D")
        {
            // The axis (0, 1) is turned into its angle, 90 degrees; data in the newer form gives
            // its stored 30.
            EXPECT_FLOAT_EQ(c.oldAxis ? 90.0f : 30.0f, static_cast<WheelJoint2D*>(joint)->GetSuspension().m_Angle)
                << label;
        }
        if (type == "DistanceJoint2D")
        {
            DistanceJoint2D* distance = static_cast<DistanceJoint2D*>(joint);
            // Before version 4 the stored flag is ignored and the automatic distance is off, so
            // the stored 2.5 is not measured over.
            EXPECT_EQ(c.version >= 4, distance->GetAutoConfigureDistance()) << label;
            EXPECT_FLOAT_EQ(2.5f, distance->GetDistance()) << label;
        }
        DestroySingleObject(joint);
    }
}

TEST_F(Physics2DJointFixture, ConsistencyChecksRepairDamagedJoints)
{
    HingeJoint2D* hinge = ProduceJoint<HingeJoint2D>();
    OldJointData damaged;
    // At version 4 the fields are taken as stored, so the damage reaches the component unchanged.
    damaged.version = 4;
    damaged.anchor = Vector2f(kNaN, 1.0f);
    damaged.connectedAnchor = Vector2f(2.0f, kNoLimit);
    ReadJointData(*hinge, damaged);
    ASSERT_TRUE(std::isnan(hinge->GetAnchor().x)) << "the damaged anchor is read as stored";
    // With the automatic setting off, the connected anchor counts as data and must be repaired
    // itself.
    hinge->SetAutoConfigureConnectedAnchor(false);
    hinge->SetBreakForce(kNaN);
    JointMotor2D motor;
    motor.m_MotorSpeed = -5e9f;
    motor.m_MaximumMotorForce = kNaN;
    hinge->SetMotor(motor);
    hinge->CheckConsistency();
    // One bad component resets the whole vector: (NaN, 1) becomes (0, 0) and does not keep its 1.
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge->GetAnchor());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), hinge->GetConnectedAnchor());
    // A NaN limit turns into no limit, so damaged data does not make a joint break at once.
    EXPECT_EQ(kNoLimit, hinge->GetBreakForce());
    // The speed is held at -1000000, keeping its sign, while a NaN force becomes 0.
    EXPECT_EQ(-1000000.0f, hinge->GetMotor().m_MotorSpeed);
    EXPECT_EQ(0.0f, hinge->GetMotor().m_MaximumMotorForce);
    DestroySingleObject(hinge);

    SliderJoint2D* slider = ProduceJoint<SliderJoint2D>();
    JointTranslationLimits2D limits;
    limits.m_LowerTranslation = 5.0f;
    limits.m_UpperTranslation = 2.0f;
    slider->SetLimits(limits);
    // The slider raises the upper limit to the lower one, unlike the hinge, which keeps the limits
    // as given and sorts them for the engine.
    EXPECT_EQ(5.0f, slider->GetLimits().m_LowerTranslation);
    EXPECT_EQ(5.0f, slider->GetLimits().m_UpperTranslation);
    DestroySingleObject(slider);

    TargetJoint2D* target = ProduceJoint<TargetJoint2D>();
    OldJointData stored;
    // A target joint does not let this flag be changed, so a stored false must come back as true.
    stored.collideConnected = false;
    ReadJointData(*target, stored);
    target->SetMaxForce(kNaN);
    target->CheckConsistency();
    EXPECT_TRUE(target->GetEnableCollision());
    EXPECT_TRUE(target->GetConnectedBody().IsNull());
    EXPECT_EQ(0.0f, target->GetMaxForce());
    DestroySingleObject(target);

    WheelJoint2D* wheel = ProduceJoint<WheelJoint2D>();
    JointSuspension2D suspension;
    suspension.m_DampingRatio = 3.0f;
    suspension.m_Angle = kNaN;
    wheel->SetSuspension(suspension);
    // The setter repairs its values itself; no consistency check is called here.
    EXPECT_EQ(1.0f, wheel->GetSuspension().m_DampingRatio);
    EXPECT_TRUE(std::isfinite(wheel->GetSuspension().m_Angle));
    DestroySingleObject(wheel);
}

// Anchors set by scripts reach the engine joint at once, so a non-finite one is refused there.
TEST_F(Physics2DJointFixture, NonFiniteAnchorsFromScriptsChangeNothing)
{
    Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
    Rigidbody2D* b = Bare("B", Vector3f(2, 0, 0));
    HingeJoint2D* hinge = Joint<HingeJoint2D>(a, b);
    // Turned off, so the connected anchor set below stays and is not worked out again from the
    // bodies.
    hinge->SetAutoConfigureConnectedAnchor(false);
    TargetJoint2D* target = Joint<TargetJoint2D>(b);
    // Both values are exact in binary, so the comparisons below can ask for equality.
    const Vector2f kept(0.5f, 0.25f);
    hinge->SetAnchor(kept);
    hinge->SetConnectedAnchor(kept);
    target->SetAnchor(kept);
    // NaN in x, infinity in y and both at once, so a check that looked at one component or one
    // kind of value would be caught.
    const Vector2f bad[] = {Vector2f(kNaN, 0.0f), Vector2f(0.0f, kNoLimit), Vector2f(-kNoLimit, kNaN)};
    for (const Vector2f& value : bad)
    {
        hinge->SetAnchor(value);
        hinge->SetConnectedAnchor(value);
        target->SetAnchor(value);
        EXPECT_EQ(kept, hinge->GetAnchor());
        EXPECT_EQ(kept, hinge->GetConnectedAnchor());
        EXPECT_EQ(kept, target->GetAnchor());
    }
    // Runs the solver afterwards: a bad anchor that had slipped through to the engine would spread
    // into the positions.
    Steps(2);
    EXPECT_TRUE(std::isfinite(a->GetPosition().x) && std::isfinite(b->GetPosition().y));
}

namespace
{
// A relative joint stored with limits and offsets no editor writes.
struct DamagedRelativeJointData
{
    // The two break values are replaced by each row of the test; the other fields keep these
    // damaged values throughout.
    float breakForce = -5.0f, breakTorque = kNaN;
    float maxForce = -1.0f, maxTorque = kNaN, correctionScale = 5.0f;
    Vector2f linearOffset = Vector2f(kNaN, 1.0f);
    float angularOffset = kNoLimit;
    static const char* GetTypeString() { return "RelativeJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(breakForce, "m_BreakForce");
        transfer.Transfer(breakTorque, "m_BreakTorque");
        transfer.Transfer(maxForce, "m_MaxForce");
        transfer.Transfer(maxTorque, "m_MaxTorque");
        transfer.Transfer(correctionScale, "m_CorrectionScale");
        transfer.Transfer(linearOffset, "m_LinearOffset");
        transfer.Transfer(angularOffset, "m_AngularOffset");
    }
};
} // namespace

TEST_F(Physics2DJointFixture, StoredNegativeLimitsAndNonFiniteOffsetsAreRepaired)
{
    const struct
    {
        float breakForce, breakTorque;
        // Negative limits become 0 and NaN becomes no limit; the last row shows that good values
        // pass through unchanged.
        float storedForce, storedTorque;
    } cases[] = {{-5.0f, kNaN, 0.0f, kNoLimit}, {kNaN, -1.0f, kNoLimit, 0.0f}, {3.0f, kNoLimit, 3.0f, kNoLimit}};
    for (const auto& c : cases)
    {
        DamagedRelativeJointData stored;
        stored.breakForce = c.breakForce;
        stored.breakTorque = c.breakTorque;
        RelativeJoint2D* relative = ProduceJoint<RelativeJoint2D>();
        ReadJointData(*relative, stored);
        relative->CheckConsistency();
        EXPECT_EQ(c.storedForce, relative->GetBreakForce()) << c.breakForce;
        EXPECT_EQ(c.storedTorque, relative->GetBreakTorque()) << c.breakTorque;
        EXPECT_EQ(0.0f, relative->GetMaxForce());
        EXPECT_EQ(0.0f, relative->GetMaxTorque());
        // The stored scale of 5 is brought down to the upper bound of 1.
        EXPECT_EQ(1.0f, relative->GetCorrectionScale());
        EXPECT_TRUE(std::isfinite(relative->GetLinearOffset().x) && std::isfinite(relative->GetLinearOffset().y));
        EXPECT_EQ(0.0f, relative->GetAngularOffset());
        DestroySingleObject(relative);
    }
}

// A connected body that is deactivated takes the engine joint with it, and the next creation joins
// its new body; freezing joints go and come with their body.
TEST_F(Physics2DJointFixture, DeactivatingTheConnectedBodyLetsGoOfTheJointAndItsNewBodyIsJoined)
{
    Rigidbody2D* a = Bare("A", Vector3f(0, 0, 0));
    Rigidbody2D* b = Bare("B", Vector3f(1, 0, 0));
    // A may move up and down but not sideways, so its weight hangs on the hinge and any drift in x
    // would show.
    a->SetConstraints(Rigidbody2D::kFreezePositionX);
    // B is frozen in every direction, which lets it carry A while it remains a dynamic body.
    b->SetConstraints(Rigidbody2D::kFreezePositionX | Rigidbody2D::kFreezePositionY |
                      Rigidbody2D::kFreezeRotation);
    HingeJoint2D* hinge = Joint<HingeJoint2D>(a, b);
    ASSERT_NE(nullptr, hinge->GetJoint());
    Steps(2);
    b->GetGameObjectPtr()->Deactivate();
    // The engine joint cannot outlive either of its bodies, so it goes at once and not at the next
    // step.
    EXPECT_EQ(nullptr, hinge->GetJoint());
    Steps(3);
    b->GetGameObjectPtr()->Activate();
    ASSERT_NE(nullptr, b->GetBody());
    // B's return does not by itself join the hinge again in this test; turning the hinge off and
    // on does.
    hinge->SetEnabled(false);
    hinge->SetEnabled(true);
    ASSERT_NE(nullptr, hinge->GetJoint());
    EXPECT_EQ(b->GetBody(), hinge->GetJoint()->GetBodyB());
    // A fell while it was free; held by the frozen body again, it hangs where it was joined.
    const float joinedAt = a->GetPosition().y;
    // A has to have fallen a little by now, or the check that it hangs still afterwards would
    // prove nothing.
    ASSERT_LT(joinedAt, -0.01f);
    // Free, it would fall about 0.4 more in these steps.
    Steps(10);
    EXPECT_NEAR(0.0f, a->GetPosition().x, 1e-3f);
    EXPECT_NEAR(joinedAt, a->GetPosition().y, 0.02f);
    // The other side of the rule: the joint's own body goes, and its engine joint with it.
    a->GetGameObjectPtr()->Deactivate();
    EXPECT_EQ(nullptr, hinge->GetJoint());
    Steps(2);
    DestroyObjectHighLevel(b->GetGameObjectPtr(), true);
    a->GetGameObjectPtr()->Activate();
    // Activating the joint's own object makes the engine joint without further help. B was
    // destroyed in the meantime, so it is the ground that A is joined to.
    ASSERT_NE(nullptr, hinge->GetJoint());
    EXPECT_EQ(GetPhysicsGroundBody2D(), hinge->GetJoint()->GetBodyB());
    Steps(2);
}

// A break receiver that adds a breakable joint and disables another listed joint during the walk: the
// walk goes on over the changed list, the new joint breaks at a later step, the disabled one not at all.
TEST_F(Physics2DJointFixture, ABreakReceiverChangingTheBreakListDuringTheWalk)
{
    // Static, so the lambda can use them without a capture; they are set anew before the first
    // step.
    static Rigidbody2D* spare;
    static HingeJoint2D* other;
    static int added;
    spare = Bare("Spare", Vector3f(20, 0, 0));
    Rigidbody2D* first = Bare("First", Vector3f(0, 0, 0));
    Rigidbody2D* second = Bare("Second", Vector3f(5, 0, 0));
    HingeJoint2D* breaking = Joint<HingeJoint2D>(first);
    other = Joint<HingeJoint2D>(second);
    // The hinge on the first body is listed first, so its message arrives while the second is
    // still waiting to be checked.
    breaking->SetBreakForce(0.5f);
    other->SetBreakForce(0.5f);
    added = 0;
    OnJointBreak() = [](Joint2D&) {
        // Runs for the first break alone. When the new joint breaks later, the pointer is already
        // null and nothing more is added.
        if (other != nullptr)
        {
            // Its limit would break it later in this very walk; without an engine joint it has no
            // reaction to compare.
            other->SetEnabled(false);
            other = nullptr;
            HingeJoint2D* fresh = static_cast<HingeJoint2D*>(
                AddComponent(*spare->GetGameObjectPtr(), HingeJoint2D::GetClassIDStatic(), nullptr, nullptr));
            // A finite limit puts the new joint on the break list while that list is being walked.
            fresh->SetBreakForce(0.5f);
            added = fresh->GetInstanceID();
        }
    };
    Steps(1);
    // One record after the first step: the disabled joint did not break, and the new one had not
    // yet carried any load.
    ASSERT_EQ(1u, JointBreaks().size());
    ASSERT_NE(0, added);
    Steps(2);
    OnJointBreak() = nullptr;
    ASSERT_EQ(2u, JointBreaks().size());
    EXPECT_EQ("Spare", JointBreaks()[1].receiver);
    // The new joint broke in the later steps and was destroyed like any other.
    EXPECT_EQ(nullptr, Object::IDToPointer(added));
    // The disabled hinge is still on its game object, so it was passed over and not destroyed
    // along with the broken ones.
    HingeJoint2D* disabled = second->GetGameObjectPtr()->QueryComponent<HingeJoint2D>();
    ASSERT_NE(nullptr, disabled);
    EXPECT_EQ(nullptr, disabled->GetJoint());
}
