/*
 * Exercises the physics components through a live scene: a test makes game objects with colliders
 * and bodies, runs fixed steps or calls a setter, and compares what the components, the kit's
 * shapes or the log then show. Stored data goes in through small structs that write their own type
 * trees, so older and damaged layouts can be read into current objects. Messages are observed
 * through MessageProbe, whose log and static settings are shared by the probes in a test. Contact
 * reports are recorded first and turned into messages afterwards, and times come from settable
 * test clocks.
 */
#include "PhysicsWorld.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/ObjectStreams.h"

namespace physicstest
{
// These statics are shared by all probes, so a test that sets one changes the behaviour of the
// probes on all its objects at once.
int32_t MessageProbe::s_Supported = 0;
void (*MessageProbe::s_OnControllerHit)(MessageProbe& probe) = nullptr;
void (*MessageProbe::s_OnCollision)(MessageProbe&) = nullptr;

namespace
{
// Stored forms of older and damaged data, laid out by their own type trees.
struct StoredBody
{
    // Version 1 keeps the rotation freeze as a single bool. Reading it must give constraint bits
    // 0x70 for true and 0 for false.
    int version = 1;
    float mass = 2.0f;
    bool freezeRotation = true;
    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Align();
    }
};

struct StoredBox
{
    // Extents are half sizes, so reading them doubles each axis: (0.5, 1, 2) becomes the size (1,
    // 2, 4).
    Vector3f extents = Vector3f(0.5f, 1.0f, 2.0f);
    static const char* GetTypeString() { return "BoxCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(extents, "m_Extents");
    }
};

struct StoredManager
{
    // The two counts lie beyond opposite ends of the accepted range 1 to 255, so one read covers
    // both clamps: 0 becomes 1 and 300 becomes 255.
    int iterations = 0, velocityIterations = 300;
    float contactOffset = 0.0f;
    // Row i has just bit i set, so layers 0 to 2 each collide with themselves alone. Three rows
    // are fewer than the 32 the manager keeps.
    std::vector<uint32_t> matrix = {0x1u, 0x2u, 0x4u};
    static const char* GetTypeString() { return "PhysicsManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// Writes the struct with its own Transfer, builds the type tree from that same struct, then lets
// the object read the bytes by that tree. The object therefore sees the stored field names, types
// and version rather than its own.
template<class Stored>
void ReadInto(Stored& stored, Object& object)
{
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TypeTree tree;
    SafeReadTest::StoredTree(stored, tree);
    TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, object);
}

// Runs the filter shader on one pair in which word2 alone is set, and hands back the pair flags.
// The shader's own return value is dropped, and b is never passed as a trigger.
physx::PxU16 FilterFlags(uint32_t word2a, bool triggerA, uint32_t word2b)
{
    physx::PxU16 flags = 0;
    physx::PxFilterData a(0, 0, word2a, 0), b(0, 0, word2b, 0);
    SimulationFilterShader(triggerA ? physx::kFilterObjectTrigger : 0, a, 0, b, flags, nullptr, 0);
    return flags;
}
} // namespace

TEST_F(PhysicsWorldTest, StoredFormsReadIntoTheCurrentFieldsAndClamps)
{
    GameObject& go = Make("Body", Vector3f(0, 0, 0), "Rigidbody", "BoxCollider", nullptr);
    StoredBody frozen;
    ReadInto(frozen, Get<Rigidbody>(go));
    EXPECT_EQ(0x70, Get<Rigidbody>(go).GetConstraints());
    StoredBody free;
    free.freezeRotation = false;
    // The same body is read again, so the bits left by the first read must be cleared, not merely
    // left unset.
    ReadInto(free, Get<Rigidbody>(go));
    EXPECT_EQ(0, Get<Rigidbody>(go).GetConstraints());

    StoredBox box;
    ReadInto(box, Get<BoxCollider>(go));
    EXPECT_EQ(Vector3f(1, 2, 4), Get<BoxCollider>(go).GetSize());

    LogCapture log;
    StoredManager settings;
    ReadInto(settings, *m_Manager);
    EXPECT_EQ(1, m_Manager->GetDefaultSolverIterations());
    EXPECT_EQ(255, m_Manager->GetDefaultSolverVelocityIterations());
    EXPECT_EQ(1u, LogCapture::Count("The default contact offset must be greater than zero"));
    EXPECT_FLOAT_EQ(0.01f, m_Manager->GetDefaultContactOffset());
    // A matrix stored short of 32 rows: the missing rows collide with everything.
    ASSERT_EQ(32u, m_Manager->GetLayerCollisionMatrix().size());
    EXPECT_EQ(0x2u, m_Manager->GetLayerCollisionMatrix()[1]);
    EXPECT_EQ(0xFFFFFFFFu, m_Manager->GetLayerCollisionMatrix()[31]);
    // Row 31 was filled with ones, so layers 31 and 5 collide. Row 1 is the stored 0x2, where bit
    // 5 is clear, so layers 1 and 5 ignore each other.
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(31, 5));
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(1, 5));
}

TEST_F(PhysicsWorldTest, ScaledSizesMassAndForces)
{
    struct Case
    {
        // The radius follows the largest absolute axis of the scale: 0.5 times 3 is 1.5, and 0.5
        // times 4 is 2.0 for the mirrored axis. A scale of zero ends at a floor of 1e-5, so the
        // sphere never has no size.
        Vector3f scale;
        float radius;
    } cases[] = {{Vector3f(1, 3, 2), 1.5f}, {Vector3f(0, 0, 0), 1e-5f}, {Vector3f(-4, 1, 1), 2.0f}};
    GameObject& sphere = Make("Sphere", Vector3f(0, 5, 0), "SphereCollider", nullptr);
    for (const Case& c : cases)
    {
        TransformOf(sphere).SetLocalScale(c.scale);
        EXPECT_FLOAT_EQ(c.radius, Get<SphereCollider>(sphere).GetScaledRadius(Vector3f(1, 1, 1))) << c.scale.x;
        ASSERT_NE(nullptr, Get<SphereCollider>(sphere).GetShape());
        // The kit's own shape must carry the same radius, which shows that a new scale reaches the
        // simulation and not just the component's getter.
        EXPECT_FLOAT_EQ(c.radius, Get<SphereCollider>(sphere).GetShape()->getGeometry().sphere.radius);
    }

    GameObject& body = Make("Body", Vector3f(10, 5, 0), "Rigidbody", "BoxCollider", nullptr);
    Rigidbody& rb = Get<Rigidbody>(body);
    // Mass is clamped to 1e-7 at the bottom and 1e9 at the top, so zero and 2e9 are both stored as
    // the nearer limit.
    rb.SetMass(0);
    EXPECT_FLOAT_EQ(1e-7f, rb.GetStoredMass());
    rb.SetMass(2e9f);
    EXPECT_FLOAT_EQ(1e9f, rb.GetStoredMass());
    rb.SetMass(2);
    // A velocity change of f on 2 kg reaches the kit as an impulse of 2f: the velocity becomes f.
    rb.SetUseGravity(false);
    rb.AddForce(Vector3f(1, 2, 3), 2);
    EXPECT_NEAR(1.0f, rb.GetVelocity().x, 1e-5f);
    EXPECT_NEAR(3.0f, rb.GetVelocity().z, 1e-5f);
    // A zero force in mode 1 must leave the velocity at (1, 2, 3), whose y part is read here.
    rb.AddForce(Vector3f(0, 0, 0), 1);
    EXPECT_NEAR(2.0f, rb.GetVelocity().y, 1e-5f);

    // A capsule direction outside 0..2 is the X axis throughout.
    EXPECT_EQ(CapsuleCollider::Extents(0.5f, 3.0f, 0, Vector3f(2, 1, 1)).y, CapsuleCollider::Extents(0.5f, 3.0f, 7, Vector3f(2, 1, 1)).y);
    EXPECT_EQ(CapsuleCollider::Extents(0.5f, 3.0f, 0, Vector3f(2, 1, 1)).y, CapsuleCollider::Extents(0.5f, 3.0f, -3, Vector3f(2, 1, 1)).y);
    // Half of 3.0 plus the radius 0.5 gives the expected 2.0 along the capsule's own axis.
    EXPECT_NEAR(2.0f, CapsuleCollider::Extents(0.5f, 3.0f, 1, Vector3f(1, 1, 1)).y, 1e-6f);
}

// In word2, 1 marks a static and 2 a body; a body adds 4 for Continuous or 12 for
// ContinuousDynamic. A ContinuousDynamic body against a body yields 0xC01, which is the discrete
// 0x401 with 0x800 added, while a Continuous body against a body stays at 0x401.
TEST_F(PhysicsWorldTest, FilterShaderFlags)
{
    // static against a discrete body; a trigger on a Continuous body against a static; ContinuousDynamic against a body.
    EXPECT_EQ(0x401, FilterFlags(1, false, 2));
    EXPECT_EQ(0x815, FilterFlags(2 | 4, true, 1));
    EXPECT_EQ(0xC01, FilterFlags(2 | 12, false, 2));
    EXPECT_EQ(0x401, FilterFlags(2 | 4, false, 2));
    physx::PxU16 flags = 0;
    // Suppression is told by the return value, which FilterFlags drops, so this case calls the
    // shader directly.
    EXPECT_EQ(physx::PxU32(physx::eSUPPRESS), SimulationFilterShader(0, physx::PxFilterData(0, 0, 0x12, 0), 0, physx::PxFilterData(), flags, nullptr, 0));
}

TEST_F(PhysicsWorldTest, TheFixedStepRunsAsEngineJobsAndCompletes)
{
    physx::PxScene* scene = GetDynamicsScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getCpuDispatcher(), &GetPhysxJobDispatcher());
    // The thread count is raised to zero before the cast, since a negative number would turn into
    // a huge unsigned one.
    EXPECT_EQ(GetPhysxJobDispatcher().getWorkerCount(), physx::PxU32(GetJobQueueThreadCount() > 0 ? GetJobQueueThreadCount() : 0));
    GameObject& go = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider", nullptr);
    // The dispatcher's count keeps growing over its life, so the test compares against the value
    // just before the step.
    const uint64_t before = GetPhysxJobDispatcher().GetSubmittedCount();
    m_Manager->FixedUpdate();
    // The step and then the completion task went through the job system.
    EXPECT_EQ(GetPhysxJobDispatcher().GetSubmittedCount(), before + 2);
    // No wait is made here: when FixedUpdate returns, the completion task has already run and the
    // new pose is in the transform.
    EXPECT_TRUE(GetSceneCompletionTask().IsDone());
    EXPECT_STREQ(GetSceneCompletionTask().getName(), "Completion Task");
    EXPECT_LT(TransformOf(go).GetPosition().y, 0.0f);
}

TEST_F(PhysicsWorldTest, FreeFallAndInterpolation)
{
    GameObject& go = Make("Ball", Vector3f(0, 0, 0), "Rigidbody", "SphereCollider", nullptr);
    Rigidbody& rb = Get<Rigidbody>(go);
    Steps(50);
    // Fifty steps of 0.02 s, with velocity updated before position, fall 9.81 * 0.0004 * (50 * 51
    // / 2) = 5.0031.
    EXPECT_NEAR(-5.0031f, TransformOf(go).GetPosition().y, 0.05f);

    rb.SetInterpolation(1);
    TestTimes::FixedTime() = 1.0;
    m_Manager->FixedUpdate();
    // After a step the interpolation info holds the pose from before it, while GetPosition gives
    // the pose after it. The frame update blends between these two.
    const float before = rb.GetInterpolationInfo()->position.y;
    const float after = rb.GetPosition().y;
    ASSERT_LT(after, before);
    TestTimes::FrameTime() = 1.005;
    m_Manager->Update();
    // The frame lies 0.005 s after the fixed time of 1.0, and 0.005 / 0.02 is a quarter of the way
    // from the older pose to the newer.
    EXPECT_NEAR(before + 0.25f * (after - before), TransformOf(go).GetPosition().y, 1e-4f);
    // A frame exactly at the fixed time has a blend factor of zero, so the transform goes back to
    // the older pose.
    TestTimes::FrameTime() = 1.0;
    m_Manager->Update();
    EXPECT_NEAR(before, TransformOf(go).GetPosition().y, 1e-4f);
}

TEST_F(PhysicsWorldTest, MessagesNamedInTheLog)
{
    LogCapture log;
    // Layer -1 and layer 32 sit just outside either end of the range. The query answers false and
    // the setter does nothing but log, which makes two messages.
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(-1, 0));
    m_Manager->IgnoreCollision(5, 32, true);
    EXPECT_EQ(2u, LogCapture::Count("layer numbers must be between 0 and 31"));

    GameObject* parent = &Make("Level0", Vector3f(0, 0, 0), nullptr);
    // Each new object hangs under the last, so the deepest one is 70 levels below the root, more
    // than the ordering can express. Its sorted depth must stop at 63.
    for (int i = 1; i <= 70; ++i)
    {
        GameObject& child = Make("Level", Vector3f(0, 0, 0), nullptr);
        TransformOf(child).SetParent(&TransformOf(*parent));
        parent = &child;
    }
    AddComponent(*parent, "Rigidbody", nullptr);
    EXPECT_GE(LogCapture::Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
    EXPECT_EQ(63, Get<Rigidbody>(*parent).m_SortedDepth);

    GameObject& box = Make("Box", Vector3f(0, 0, 0), "BoxCollider", nullptr);
    TransformOf(box).SetLocalScale(Vector3f(-1, 1, 1));
    Steps(3);
    // A second negative scale followed by more steps must not log again: the complaint comes once
    // for this collider, not once for each step or change.
    TransformOf(box).SetLocalScale(Vector3f(-2, 1, 1));
    Steps(2);
    EXPECT_EQ(1u, LogCapture::Count("BoxColliders does not support negative scale or size."));

    // Outside a game object there is no body to push, in every step.
    ConstantForce* pusher = static_cast<ConstantForce*>(Object::Produce(ConstantForce::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    pusher->FixedUpdate();
    pusher->FixedUpdate();
    EXPECT_EQ(2u, LogCapture::Count("ConstantForce requires a Rigidbody component, but non is present."));
    DestroySingleObject(pusher);

    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    // The name has to be set before the bounciness goes out of range, because the message quotes
    // it.
    material->SetName("Rubber");
    material->AwakeFromLoad(0);
    material->SetBounciness(1.5f);
    EXPECT_EQ(1u, LogCapture::Count("Physics material Rubber cannot have bounciness = 1.500000"));
    EXPECT_FLOAT_EQ(1.0f, material->GetBounciness());
    // The stored number differs from the public one: 1 is stored as 2 and mapped back to 1 on
    // reading. An unknown value such as 7 is stored as 0.
    material->SetFrictionCombine(1);
    EXPECT_EQ(2, material->GetStoredFrictionCombine());
    EXPECT_EQ(1, material->GetFrictionCombine());
    material->SetFrictionCombine(7);
    EXPECT_EQ(0, material->GetStoredFrictionCombine());
    DestroySingleObject(material);

    ErrorStream errors;
    errors.reportError(physx::eDEBUG_INFO, "kit information", "kit.cpp", 3);
    errors.reportError(physx::eDEBUG_WARNING, "kit warning", "kit.cpp", 4);
    EXPECT_EQ(2u, LogCapture::Count("kit information"));
    EXPECT_EQ(0u, LogCapture::Count("kit warning"));
}

TEST_F(PhysicsWorldTest, ASelfIgnoringLayerPassesThrough)
{
    GameObject& ground = Ground();
    GameObject& crate = Make("Crate", Vector3f(0, 0.5f, 0), "Rigidbody", "BoxCollider", nullptr);
    Get<BoxCollider>(crate).SetSize(Vector3f(0.6f, 0.6f, 0.6f));
    Steps(40);
    // The box is 0.6 high, so it rests with its centre 0.3 above the ground's surface at zero.
    EXPECT_NEAR(0.3f, TransformOf(crate).GetPosition().y, 0.03f);

    // Both objects share layer 8, so the pair is looked up on the diagonal of the matrix, where a
    // layer meets itself.
    ground.SetLayer(8);
    crate.SetLayer(8);
    m_Manager->IgnoreCollision(8, 8, true);
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(8, 8));
    // A body at rest may have fallen asleep, and a sleeping one would stay in the air after the
    // ground stops colliding. Once awake, 40 steps drop it about 3.2 units, well past the limit of
    // -1.
    Get<Rigidbody>(crate).WakeUp();
    Steps(40);
    EXPECT_LT(TransformOf(crate).GetPosition().y, -1.0f);
}

// Trigger A on a child of a body that does not fall; B a collider on a child of a falling body. The
// enter and exit go to A's object, B's body, A's body, and B's own object only when B is a trigger.
void PlayTriggerPair(PhysicsWorldTest& world, bool otherIsTrigger)
{
    GameObject& gateBody = world.MakeObject("GateBody", Vector3f(0, 0, 0), {"Rigidbody", "MessageProbe"});
    PhysicsWorldTest::Get<Rigidbody>(gateBody).SetUseGravity(false);
    GameObject& gate = world.MakeObject("Gate", Vector3f(0, 0, 0), {"BoxCollider", "MessageProbe"});
    PhysicsWorldTest::TransformOf(gate).SetParent(&PhysicsWorldTest::TransformOf(gateBody));
    PhysicsWorldTest::Get<BoxCollider>(gate).SetIsTrigger(true);
    // The gate is only 0.1 thick, so the falling sphere enters and leaves it well within the 60
    // steps, and both messages can be counted.
    PhysicsWorldTest::Get<BoxCollider>(gate).SetSize(Vector3f(2, 0.1f, 2));
    GameObject& fallerBody = world.MakeObject("FallerBody", Vector3f(0, 1, 0), {"Rigidbody", "MessageProbe"});
    GameObject& faller = world.MakeObject("Faller", Vector3f(0, 1, 0), {"SphereCollider", "MessageProbe"});
    PhysicsWorldTest::TransformOf(faller).SetParent(&PhysicsWorldTest::TransformOf(fallerBody));
    MessageData nothing;
    // The sphere collider was made before its object had a parent. Recreating it attaches it to
    // the body above, which the asserts below confirm before any step runs.
    PhysicsWorldTest::TransformOf(faller).BroadcastMessageAny(kForceRecreateCollider, nothing);
    PhysicsWorldTest::Get<SphereCollider>(faller).SetIsTrigger(otherIsTrigger);
    ASSERT_EQ(&PhysicsWorldTest::Get<Rigidbody>(fallerBody), PhysicsWorldTest::Get<SphereCollider>(faller).GetRigidbody());
    ASSERT_EQ(&PhysicsWorldTest::Get<Rigidbody>(gateBody), PhysicsWorldTest::Get<BoxCollider>(gate).GetRigidbody());
    world.Steps(60);
    for (const char* target : {"Gate", "GateBody", "FallerBody"})
    {
        EXPECT_EQ(1u, MessageProbe::Count(target, "OnTriggerEnter")) << target;
        EXPECT_EQ(1u, MessageProbe::Count(target, "OnTriggerExit")) << target;
    }
    EXPECT_EQ(otherIsTrigger ? 1u : 0u, MessageProbe::Count("Faller", "OnTriggerEnter"));
    EXPECT_EQ(otherIsTrigger ? 1u : 0u, MessageProbe::Count("Faller", "OnTriggerExit"));
    for (const MessageProbe::Received& r : MessageProbe::Log())
    {
        // The argument names the other collider's own object, not its body: the gate side hears of
        // Faller, and the faller side of Gate.
        const bool gateSide = r.receiver == "Gate" || r.receiver == "GateBody";
        EXPECT_EQ(gateSide ? "Faller" : "Gate", r.argument) << r.receiver;
    }
}

TEST_F(PhysicsWorldTest, TriggerMessagesReachTheCollidersAndTheirBodies)
{
    PlayTriggerPair(*this, false);
}

TEST_F(PhysicsWorldTest, TriggerMessagesReachAllFourObjectsWhenBothAreTriggers)
{
    PlayTriggerPair(*this, true);
}

TEST_F(PhysicsWorldTest, CollisionMessagesCarryTheContactsFromEachSide)
{
    MessageProbe::s_Supported = kHasCollisionEnterExit | kHasCollisionStay;
    GameObject& ground = Ground();
    AddComponent(ground, "MessageProbe", nullptr);
    GameObject& crate = Make("Crate", Vector3f(0, 0.6f, 0), "Rigidbody", "BoxCollider", "MessageProbe", nullptr);
    Get<BoxCollider>(crate).SetSize(Vector3f(0.6f, 0.6f, 0.6f));
    // A handler may destroy anything: immediate destruction is refused while messages go out.
    static int s_Refused = 0;
    // A lambda stored in a plain function pointer can capture nothing, so the counter is static.
    // It keeps its value between runs in one process and has to be reset.
    s_Refused = 0;
    MessageProbe::s_OnCollision = [](MessageProbe& probe) {
        if (probe.GetGameObjectPtr()->GetName() == std::string("Ground"))
            s_Refused += GetDisableImmediateDestruction() ? 1 : 0;
    };
    Steps(40);
    EXPECT_EQ(1u, MessageProbe::Count("Crate", "OnCollisionEnter"));
    EXPECT_EQ(1u, MessageProbe::Count("Ground", "OnCollisionEnter"));
    EXPECT_EQ(0u, MessageProbe::Count("Crate", "OnCollisionExit"));
    EXPECT_GT(MessageProbe::Count("Crate", "OnCollisionStay"), 0u);
    EXPECT_GT(s_Refused, 0);
    // The refusal must end with the message delivery, or later destruction would still be blocked.
    EXPECT_FALSE(GetDisableImmediateDestruction());
    for (const MessageProbe::Received& r : MessageProbe::Log())
    {
        ASSERT_GE(r.contacts, 1u);
        ASSERT_LE(r.contacts, size_t(kMaxContactPoints));
        if (r.message == "OnCollisionEnter")
        {
            EXPECT_GT(std::fabs(r.normalY), 0.99f);
        }
    }
    float crateNormal = 0, groundNormal = 0;
    for (const MessageProbe::Received& r : MessageProbe::Log())
        if (r.message == "OnCollisionEnter")
        {
            (r.receiver == "Crate" ? crateNormal : groundNormal) = r.normalY;
        }
    // Both sides describe the same contact, so the normal is flipped for one receiver: if one sees
    // +1, the other sees -1.
    EXPECT_FLOAT_EQ(crateNormal, -groundNormal);
}

TEST_F(PhysicsWorldTest, TwentyPointsDeliverSixteen)
{
    physx::PxContactPairPoint points[20] = {};
    GameObject& a = Make("A", Vector3f(0, 0, 0), "BoxCollider", "MessageProbe", nullptr);
    GameObject& b = Make("B", Vector3f(0, 0, 0), "BoxCollider", "MessageProbe", nullptr);
    physx::PxContactPair pair{{Get<BoxCollider>(a).GetShape(), Get<BoxCollider>(b).GetShape()}, 20, 0x20, 0x4, points};
    physx::PxContactPairHeader header{{Get<BoxCollider>(a).GetShape()->getActor(), Get<BoxCollider>(b).GetShape()->getActor()}, 0};
    // onContact only records the pair; the messages go out when the recorded reports are
    // processed. Calling both by hand needs no simulation step.
    m_Manager->onContact(header, &pair, 1);
    m_Manager->ProcessRecordedReports();
    // One pair gives two messages, one for each object, and the 20 points handed in are cut to 16.
    ASSERT_EQ(2u, MessageProbe::Log().size());
    EXPECT_EQ(16u, MessageProbe::Log()[0].contacts);
}

TEST_F(PhysicsWorldTest, RootMotionOfNoTimeStandsStill)
{
    GameObject& go = Make("Walker", Vector3f(0, 0, 0), "Rigidbody", "BoxCollider", nullptr);
    Rigidbody& rb = Get<Rigidbody>(go);
    rb.SetUseGravity(false);
    // A frame of no time: the time manager's inverse delta is infinite.
    TestTimes::Inverse() = std::numeric_limits<float>::infinity();
    LogCapture log;
    RootMotionData d{Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0.0f, false};
    rb.ApplyRootMotionBuiltin(&d);
    // No infinite velocity ever reaches the kit (which would refuse it with an error).
    EXPECT_EQ(0u, LogCapture::Size());
    // The motion counts as applied even when no time has passed. Multiplying by the infinite
    // inverse would give infinity in x and NaN in the zero axes.
    EXPECT_TRUE(d.didApply);
    EXPECT_TRUE(std::isfinite(rb.GetVelocity().x));
    EXPECT_EQ(0.0f, rb.GetVelocity().x);
    // A frame of 0.1 s moves the body at 10 units a second.
    TestTimes::Inverse() = 10.0f;
    // A fresh record is needed because the first one already has didApply set.
    RootMotionData next{Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), 0.0f, false};
    rb.ApplyRootMotionBuiltin(&next);
    EXPECT_NEAR(10.0f, rb.GetVelocity().x, 1e-4f);
}
} // namespace physicstest
