// The 3D scene queries over a small world of colliders, and the kit's query rules beneath them.
#include <cmath>
#include <cstring>
#include <limits>

#include "Physics/PhysicsWorld.h"
#include "Runtime/Physics/PhysicsQuery.h"

using namespace physicstest;

namespace physicstest
{
const Quaternionf kIdentity(0, 0, 0, 1);
// Passed as a ray or sweep length to show that the queries take an endless distance.
const float kInfinity = std::numeric_limits<float>::infinity();

// Fixture for the query tests. It builds colliders through the base fixture's helpers and queries
// them through m_Manager, with no simulation step in between.
class PhysicsQueryTest : public PhysicsWorldTest
{
public:
    // A unit box collider at the position, on the layer.
    GameObject& Box(const char* name, const Vector3f& position, int layer = 0, bool trigger = false)
    {
        // MakeObject gets an empty component list because the collider is added below, after the
        // layer is set. The box keeps its default unit size, so its faces lie 0.5 from the
        // position.
        GameObject& go = MakeObject(name, position, {});
        go.SetLayer(layer);
        AddComponent(go, "BoxCollider", nullptr);
        if (trigger)
            Get<BoxCollider>(go).SetIsTrigger(true);
        return go;
    }
    // Five boxes along +Z at z = 2, 4, .. 10.
    void Row()
    {
        // Each name carries its box's z: index 0 is placed at 2 * (0 + 1) = 2 and index 4 at 2 * 5
        // = 10. The expectations below rely on the two staying in step.
        static const char* names[] = {"Z2", "Z4", "Z6", "Z8", "Z10"};
        for (int i = 0; i < 5; ++i)
            Box(names[i], Vector3f(0, 0, 2.0f * float(i + 1)));
    }
    // A null collider gives a readable "(none)", so a failed expectation prints a name instead of
    // crashing the test run.
    static std::string NameOf(const Collider* c) { return c != nullptr ? c->GetGameObjectPtr()->GetName() : "(none)"; }
    Ostra::PhysicsQuery& Query() { return m_Manager->GetPhysicsQuery(); }
};

// Starts 1.5 short of the near face of the first box in Row(), which spans z 1.5 to 2.5.
const Ray kForward(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
} // namespace physicstest

TEST_F(PhysicsQueryTest, RaysFindTheNearestAndListEveryHit)
{
    Row();
    RaycastHit hit;
    // An impossible distance, so the check further down can only pass if the query filled the
    // record in.
    hit.distance = -1;
    ASSERT_TRUE(m_Manager->Raycast(kForward, kInfinity, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ("Z2", NameOf(hit.collider));
    // The box centre at 2 less its half size of 0.5. The ray starts at the origin with a unit
    // direction, so the hit point's z is the same number.
    EXPECT_NEAR(1.5f, hit.distance, 1e-3f);
    EXPECT_NEAR(1.5f, hit.point.z, 1e-3f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-3f);
    // A box has no triangles.
    EXPECT_EQ(0xFFFFFFFFu, hit.triangleIndex);
    EXPECT_TRUE(m_Manager->RaycastTest(kForward, 100, -1, kQueryTriggerInteractionUseGlobal));

    // Short of the first box nothing is hit and the record stays as it was.
    hit.distance = -7;
    EXPECT_FALSE(m_Manager->Raycast(kForward, 1.4f, hit, -1, kQueryTriggerInteractionUseGlobal));
    // Compared exactly, not within a tolerance: the value must be the very one stored before the
    // miss.
    EXPECT_EQ(-7.0f, hit.distance);
    EXPECT_FALSE(m_Manager->RaycastTest(kForward, 1.4f, -1, kQueryTriggerInteractionUseGlobal));

    EXPECT_EQ(5u, m_Manager->RaycastAll(kForward, kInfinity, -1, kQueryTriggerInteractionUseGlobal).size());
    // The near faces lie at 1.5, 3.5, 5.5, 7.5 and 9.5, so a length of 6 reaches three of them.
    EXPECT_EQ(3u, m_Manager->RaycastAll(kForward, 6, -1, kQueryTriggerInteractionUseGlobal).size());

    // The expected count is the smaller of the capacity and the five boxes: too little room, none,
    // an exact fit, and more room than hits.
    struct Case
    {
        int capacity;
        int expected;
    } cases[] = {{2, 2}, {0, 0}, {5, 5}, {9, 5}};
    for (const Case& c : cases)
    {
        // Sized for the largest capacity in the table. The colliders are cleared first so that a
        // slot the query wrote can be told from one it left alone; with capacity 9, slots 5 to 8
        // must stay null as well.
        RaycastHit hits[9];
        for (RaycastHit& h : hits)
            h.collider = nullptr;
        EXPECT_EQ(c.expected, m_Manager->RaycastNonAlloc(kForward, hits, c.capacity, kInfinity, -1, kQueryTriggerInteractionUseGlobal)) << c.capacity;
        // Nothing past the capacity is written.
        for (int i = c.expected; i < 9; ++i)
            EXPECT_EQ(nullptr, hits[i].collider) << c.capacity << " " << i;
    }
}

TEST_F(PhysicsQueryTest, ARayFromInsideSkipsTheColliderItStartsIn)
{
    Row();
    // Starts at the centre of Z2, so the ray leaves through that box's far face at 2.5 and next
    // meets Z4 at 3.5.
    const Ray inside(Vector3f(0, 0, 2), Vector3f(0, 0, 1));
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(inside, 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ("Z4", NameOf(hit.collider));
    for (const RaycastHit& h : m_Manager->RaycastAll(inside, 100, -1, kQueryTriggerInteractionUseGlobal))
        EXPECT_NE("Z2", NameOf(h.collider));
    // Five boxes less the one the ray starts in. The count matters beside the loop above, which
    // would also pass on an empty list.
    EXPECT_EQ(4u, m_Manager->RaycastAll(inside, 100, -1, kQueryTriggerInteractionUseGlobal).size());
}

// Runs one filter table through both a ray and an overlap, so the two kinds of query must agree on
// which colliders they see.
TEST_F(PhysicsQueryTest, LayersTriggersAndBodiesThatDetectNothingAreFiltered)
{
    Box("Layer5", Vector3f(0, 0, 2), 5);
    Box("Trigger", Vector3f(0, 0, 4), 0, true);
    GameObject& quiet = Box("Quiet", Vector3f(0, 0, 6));
    AddComponent(quiet, "Rigidbody", nullptr);
    Get<Rigidbody>(quiet).SetUseGravity(false);
    // With collision detection off, the body's collider is expected in neither list, whatever the
    // mask or trigger mode.
    Get<Rigidbody>(quiet).SetDetectCollisions(false);
    Box("Far", Vector3f(0, 0, 8));

    auto names = [&](int mask, QueryTriggerInteraction qti) {
        std::string all;
        for (const RaycastHit& h : m_Manager->RaycastAll(kForward, 100, mask, qti))
            all += NameOf(h.collider) + " ";
        return all;
    };
    // The rows pair the trigger mode with the manager's setting. UseGlobal follows the setting,
    // while Ignore and Collide are each run with the opposite setting to show that they override
    // it. The last mask, 0xFFFFFFDF, has every bit but bit 5, so it drops only layer 5.
    struct Case
    {
        int mask;
        QueryTriggerInteraction qti;
        bool setting;
        bool layer5, trigger;
    } cases[] = {
        {-1, kQueryTriggerInteractionUseGlobal, true, true, true},  {-1, kQueryTriggerInteractionUseGlobal, false, true, false},
        {-1, kQueryTriggerInteractionIgnore, true, true, false},    {-1, kQueryTriggerInteractionCollide, false, true, true},
        {int(0xFFFFFFDFu), kQueryTriggerInteractionCollide, false, false, true},
    };
    for (const Case& c : cases)
    {
        // The setting lives on the manager and carries over from one case to the next, so each
        // case sets it before querying.
        m_Manager->SetQueriesHitTriggers(c.setting);
        const std::string found = names(c.mask, c.qti);
        EXPECT_EQ(c.layer5, found.find("Layer5") != std::string::npos) << found;
        EXPECT_EQ(c.trigger, found.find("Trigger") != std::string::npos) << found;
        EXPECT_EQ(std::string::npos, found.find("Quiet")) << found;
        // Far stands behind the others on a layer every mask includes. Finding it shows that the
        // ray passed the filtered colliders and that the list isn't merely empty.
        EXPECT_NE(std::string::npos, found.find("Far")) << found;
        Collider* overlaps[8];
        // Covers z from 5 - 3.4 = 1.6 to 8.4, which cuts into the four boxes at 2, 4, 6 and 8.
        // With room for eight results, a name can be absent only because it was filtered.
        const int n = m_Manager->OverlapBoxNonAlloc(Vector3f(0, 0, 5), Vector3f(0.2f, 0.2f, 3.4f), kIdentity, overlaps, 8, c.mask, c.qti);
        std::string overlapped;
        for (int i = 0; i < n; ++i)
            overlapped += NameOf(overlaps[i]) + " ";
        EXPECT_EQ(c.layer5, overlapped.find("Layer5") != std::string::npos) << overlapped;
        EXPECT_EQ(c.trigger, overlapped.find("Trigger") != std::string::npos) << overlapped;
        EXPECT_EQ(std::string::npos, overlapped.find("Quiet")) << overlapped;
    }
}

// A list cast reports a collider it already overlaps, at distance zero, while a single cast passes
// over it and answers with the next one. Callers that switch between the two forms have to allow
// for this.
TEST_F(PhysicsQueryTest, CastsThatStartInsideReportDistanceZeroOnlyInTheirLists)
{
    Row();
    // A box of half size 0.2 at z = 2 lies wholly inside Z2, which spans 1.5 to 2.5.
    const Vector3f start(0, 0, 2), half(0.2f, 0.2f, 0.2f), dir(0, 0, 1);
    // The list is bound by reference and read in full before the next query is made, so the checks
    // don't depend on how long its storage keeps these results.
    const std::vector<RaycastHit>& all = m_Manager->BoxCastAll(start, half, dir, kIdentity, 100, -1, kQueryTriggerInteractionUseGlobal);
    ASSERT_EQ(5u, all.size());
    // The order of the list isn't assumed: the loop looks for Z2 by name, and this flag makes sure
    // its branch really ran.
    bool sawStart = false;
    for (const RaycastHit& h : all)
        if (NameOf(h.collider) == "Z2")
        {
            sawStart = true;
            EXPECT_EQ(0.0f, h.distance);
            // An initial overlap has no contact point, so the point is zero rather than the cast's
            // start at (0, 0, 2).
            EXPECT_EQ(Vector3f(0, 0, 0), h.point);
        }
        else
            EXPECT_GT(h.distance, 0.0f);
    EXPECT_TRUE(sawStart);

    RaycastHit hit;
    ASSERT_TRUE(m_Manager->BoxCast(start, half, dir, kIdentity, 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ("Z4", NameOf(hit.collider));
    // The cast box's front face starts at 2.2 and Z4's near face is at 3.5, which leaves 1.3 to
    // travel. The sphere of radius 0.25 below starts its front at 2.25 and travels 1.25.
    EXPECT_NEAR(1.3f, hit.distance, 0.02f);
    EXPECT_EQ(0xFFFFFFFFu, hit.triangleIndex);
    // Capsule casts (a sphere cast when the points coincide) take an infinite distance as it is.
    ASSERT_TRUE(m_Manager->CapsuleCast(start, start, 0.25f, dir, kInfinity, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ("Z4", NameOf(hit.collider));
    EXPECT_NEAR(1.25f, hit.distance, 0.02f);
    RaycastHit two[2];
    // The capsule lies across the path and would meet all five boxes, so the count of 2 comes from
    // the capacity. The box cast after it is given no room and must return 0.
    EXPECT_EQ(2, m_Manager->CapsuleCastNonAlloc(Vector3f(-0.3f, 0, 0), Vector3f(0.3f, 0, 0), 0.2f, dir, two, 2, 100, -1,
                                                kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ(0, m_Manager->BoxCastNonAlloc(start, half, dir, two, 0, kIdentity, 100, -1, kQueryTriggerInteractionUseGlobal));
}

TEST_F(PhysicsQueryTest, OverlapsListCollidersAndHugeRadiiStayFinite)
{
    Row();
    Box("Far", Vector3f(1e6f, 0, 0));
    float radius = 1e30f;
    // Changes the radius in place. The expected bits are those of the largest float below 2^63,
    // about 9.2e18; its square stays under 2^126 and so still fits in a float, where the square of
    // 1e30 would overflow to infinity.
    EnsureRadiusIsSane(radius);
    uint32_t bits;
    // Copying the bits makes the comparison exact, so being off by a single float step would fail.
    std::memcpy(&bits, &radius, sizeof(bits));
    EXPECT_EQ(0x5effffffu, bits);
    // The five boxes of the row and the one a million units away: the reduced radius still reaches
    // them all.
    EXPECT_EQ(6u, m_Manager->OverlapSphere(Vector3f(0, 0, 0), 1e30f, -1, kQueryTriggerInteractionUseGlobal).size());
    EXPECT_TRUE(m_Manager->SphereTest(Vector3f(0, 0, 0), 1e30f, -1, kQueryTriggerInteractionUseGlobal));

    // The sphere spans z 1.8 to 4.2, so it reaches into Z2, which ends at 2.5, and Z4, which
    // starts at 3.5.
    const std::vector<Collider*>& near = m_Manager->OverlapSphere(Vector3f(0, 0, 3), 1.2f, -1, kQueryTriggerInteractionUseGlobal);
    ASSERT_EQ(2u, near.size());
    EXPECT_NE(near[0], near[1]);
    // With its radius the capsule starts at z = 9.4, clear of Z8's end at 8.5, so only Z10 is
    // listed.
    EXPECT_EQ(1u, m_Manager->OverlapCapsule(Vector3f(0, 0, 9.5f), Vector3f(0, 0, 11), 0.1f, -1, kQueryTriggerInteractionUseGlobal).size());
    // This box spans z 2.8 to 3.2 and fits in the gap from 2.5 to 3.5 without touching either
    // neighbour.
    EXPECT_FALSE(m_Manager->BoxTest(Vector3f(0, 0, 3), Vector3f(0.2f, 0.2f, 0.2f), kIdentity, -1, kQueryTriggerInteractionUseGlobal));
    // Turned a quarter about Y, the long box reaches both neighbours.
    const Quaternionf quarter(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    // The turn carries the 0.8 half extent from X to Z, so the box spans 2.2 to 3.8. Unturned it
    // would reach only 0.1 along Z and miss both, so this shows that the rotation is applied.
    EXPECT_EQ(2u, m_Manager->OverlapBox(Vector3f(0, 0, 3), Vector3f(0.8f, 0.1f, 0.1f), quarter, -1, kQueryTriggerInteractionUseGlobal).size());
    EXPECT_TRUE(m_Manager->CapsuleTest(Vector3f(0, 0, 3), Vector3f(0, 0, 3.6f), 0.1f, -1, kQueryTriggerInteractionUseGlobal));
    Collider* one[1] = {nullptr};
    // Two boxes are in reach but there is room for one. The return value is the number of entries
    // written, not the number of overlaps.
    EXPECT_EQ(1, m_Manager->OverlapSphereNonAlloc(Vector3f(0, 0, 3), 1.2f, one, 1, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_NE(nullptr, one[0]);
}

TEST_F(PhysicsQueryTest, CapsulesBetweenEndPoints)
{
    // A PhysX capsule lies along its local X axis, so the pose must turn X onto the direction from
    // p0 to p1: no turn for +X, a quarter about Z for +Y and a half about Z for -X. Points that
    // coincide give a half height of 0, a sphere, and are expected to keep the half turn.
    struct Case
    {
        Vector3f p0, p1;
        float halfHeight;
        physx::PxQuat q;
    } cases[] = {
        {Vector3f(0, 0, 0), Vector3f(2, 0, 0), 1.0f, physx::PxQuat(0, 0, 0, 1)},
        {Vector3f(0, 0, 0), Vector3f(0, 2, 0), 1.0f, physx::PxQuat(0, 0, std::sqrt(0.5f), std::sqrt(0.5f))},
        {Vector3f(2, 0, 0), Vector3f(0, 0, 0), 1.0f, physx::PxQuat(0, 0, 1, 0)},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0.0f, physx::PxQuat(0, 0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        physx::PxCapsuleGeometry g;
        physx::PxTransform pose;
        CapsuleFromEndPoints(c.p0, c.p1, 0.3f, g, pose);
        EXPECT_FLOAT_EQ(0.3f, g.radius);
        EXPECT_NEAR(c.halfHeight, g.halfHeight, 1e-6f);
        EXPECT_NEAR((c.p0.x + c.p1.x) * 0.5f, pose.p.x, 1e-6f);
        // The parts are compared one by one, so a quaternion with all signs flipped would fail
        // here even though it stands for the same rotation.
        EXPECT_NEAR(c.q.x, pose.q.x, 1e-6f) << c.p1.x << c.p1.y;
        EXPECT_NEAR(c.q.y, pose.q.y, 1e-6f) << c.p1.x << c.p1.y;
        EXPECT_NEAR(c.q.z, pose.q.z, 1e-6f) << c.p1.x << c.p1.y;
        EXPECT_NEAR(c.q.w, pose.q.w, 1e-6f) << c.p1.x << c.p1.y;
    }
}

TEST_F(PhysicsQueryTest, BodySweepsNeverMeetTheirOwnColliders)
{
    GameObject& body = Make("Body", Vector3f(0, 3, 0), "Rigidbody", "BoxCollider", nullptr);
    Get<Rigidbody>(body).SetUseGravity(false);
    GameObject& part = MakeObject("Part", Vector3f(0, 2, 0), {"SphereCollider"});
    // Parenting puts the sphere under the body's object, so the sweep below moves it along with
    // the body's own box.
    TransformOf(part).SetParent(&TransformOf(body));
    Box("Floor", Vector3f(0, -1, 0));
    physx::PxRigidActor* actor = Get<Rigidbody>(body).GetActor();
    ASSERT_NE(nullptr, actor);
    RaycastHit hit;
    // The sphere spans y 1.5 to 2.5 and the body's box starts at 2.5, right on top of it. If the
    // sweep saw its own shapes, the box would stop on the sphere at once instead of reaching the
    // floor.
    ASSERT_TRUE(m_Manager->SweepRigidbodyTest(actor, Vector3f(0, -1, 0), kInfinity, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_EQ("Floor", NameOf(hit.collider));
    // The sphere of radius 0.5 at y 2 meets the floor's top at -0.5 after 2.
    EXPECT_NEAR(2.0f, hit.distance, 0.05f);
    const std::vector<RaycastHit>& all = m_Manager->SweepRigidbodyTestAll(actor, Vector3f(0, -1, 0), 100, -1, kQueryTriggerInteractionUseGlobal);
    // One entry for each of the body's two shapes, so the same floor is listed twice.
    ASSERT_EQ(2u, all.size());
    for (const RaycastHit& h : all)
        EXPECT_EQ("Floor", NameOf(h.collider));
    // A null actor is a plain miss: false from the single sweep and an empty list from the other.
    EXPECT_FALSE(m_Manager->SweepRigidbodyTest(nullptr, Vector3f(0, -1, 0), 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_TRUE(m_Manager->SweepRigidbodyTestAll(nullptr, Vector3f(0, -1, 0), 100, -1, kQueryTriggerInteractionUseGlobal).empty());
}

TEST_F(PhysicsQueryTest, AMovedColliderIsFoundAtItsNewPlaceBeforeTheNextStep)
{
    GameObject& box = Box("Box", Vector3f(0, 0, 2));
    // Moves the transform only, with no step before the queries. Both must work from the new pose:
    // the first finds the old place empty and the second finds the box at x = 5.
    TransformOf(box).SetPosition(Vector3f(5, 0, 0));
    RaycastHit hit;
    EXPECT_FALSE(m_Manager->Raycast(kForward, 100, hit, -1, kQueryTriggerInteractionUseGlobal));
    EXPECT_TRUE(m_Manager->Raycast(Ray(Vector3f(5, 0, -3), Vector3f(0, 0, 1)), 100, hit, -1, kQueryTriggerInteractionUseGlobal));
}

namespace
{
// Notes every batch of touches; stops after the first when asked.
struct Batches : physx::PxHitCallback<physx::PxRaycastHit>
{
    // The base class is built before the members, so it can take only the address of buffer, not
    // its contents. The 2 must match the array's size and is what limits a batch to two touches.
    explicit Batches(bool stop) : PxHitCallback<physx::PxRaycastHit>(buffer, 2), stopAfterFirst(stop) {}
    bool processTouches(const physx::PxRaycastHit*, physx::PxU32 count) override
    {
        sizes.push_back(count);
        // Returning false tells PhysX to end the query, so no further batches arrive.
        return !stopAfterFirst;
    }
    void finalizeQuery() override { finalized = true; }
    physx::PxRaycastHit buffer[2];
    std::vector<physx::PxU32> sizes;
    bool stopAfterFirst;
    bool finalized = false;
};

// Every shape is a touch except the one named a block.
struct BlockAt : physx::PxQueryFilterCallback
{
    // With block left null no shape matches, and every shape is reported as a touch. PhysX calls
    // this only when the query's flags include ePREFILTER.
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData&, const physx::PxShape* shape, const physx::PxRigidActor*, physx::PxU32&) override
    {
        return shape == block ? physx::PxQueryHitType::eBLOCK : physx::PxQueryHitType::eTOUCH;
    }
    // The test below sets ePREFILTER but not ePOSTFILTER, so its results are decided by preFilter
    // alone.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit&) override { return physx::PxQueryHitType::eTOUCH; }
    const physx::PxShape* block = nullptr;
};
} // namespace

TEST_F(PhysicsQueryTest, TheKitDeliversTouchesInBatchesAndCutsThemAtTheBlock)
{
    Row();
    physx::PxScene* scene = GetDynamicsScene();
    const physx::PxQueryFilterData fd(physx::PxFilterData(), physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER);
    BlockAt filter;
    // Five touches through a buffer of two arrive as 2, 2 and 1, and stopping after the first
    // batch leaves just 2. With Z8 as the block, Z2, Z4 and Z6 arrive as 2 and 1, and Z10 behind
    // it is dropped.
    struct Case
    {
        const char* block;
        bool stop;
        std::vector<physx::PxU32> sizes;
        bool hasBlock;
    } cases[] = {
        {nullptr, false, {2, 2, 1}, false},
        {nullptr, true, {2}, false},
        {"Z8", false, {2, 1}, true},
    };
    for (const Case& c : cases)
    {
        // The filter is shared by the cases, so the block is cleared before the search. Otherwise
        // a case with no block could inherit the one before it.
        filter.block = nullptr;
        for (int id : m_Objects)
        {
            GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id));
            if (c.block != nullptr && go->GetName() == std::string(c.block))
                filter.block = Get<BoxCollider>(*go).GetShape();
        }
        Batches call(c.stop);
        // The result is true for touches alone as well, so a caller needs hasBlock to learn
        // whether there was a blocking hit.
        EXPECT_TRUE(scene->raycast(physx::PxVec3(0, 0, 0), physx::PxVec3(0, 0, 1), 100, call, physx::PxHitFlag::eDISTANCE, fd, &filter));
        EXPECT_EQ(c.sizes, call.sizes) << (c.block != nullptr ? c.block : "") << c.stop;
        EXPECT_EQ(c.hasBlock, call.hasBlock);
        // Expected in the stopped case too: ending the query early doesn't skip finalizeQuery.
        EXPECT_TRUE(call.finalized);
    }

    // Refused arguments find nothing and say why.
    LogCapture log;
    // A fresh callback, so the empty sizes checked below show that no batch was delivered for the
    // refused calls.
    Batches call(false);
    EXPECT_FALSE(scene->raycast(physx::PxVec3(0, 0, 0), physx::PxVec3(NAN, 0, 1), 100, call, 0, fd, &filter));
    EXPECT_FALSE(scene->raycast(physx::PxVec3(0, 0, 0), physx::PxVec3(0, 0, 0), 100, call, 0, fd, &filter));
    physx::PxOverlapBuffer overlap;
    EXPECT_FALSE(scene->overlap(physx::PxSphereGeometry(NAN), physx::PxTransform(), overlap, fd, &filter));
    EXPECT_TRUE(call.sizes.empty());
    // One message for the NaN direction and one for the zero-length direction. The NaN radius
    // accounts for the single overlap message.
    EXPECT_EQ(2u, log.Count("PxScene::raycast"));
    EXPECT_EQ(1u, log.Count("PxScene::overlap"));
}

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Physics/PhysXRaycast.h"

TEST_F(PhysicsQueryTest, TheRaycastServiceIsInstalledAndAnswersForTheScene)
{
    IRaycast* service = GetRaycastInterface();
    // The cast gives null both for a missing service and for one of another type, so this one
    // check covers the two.
    ASSERT_NE(nullptr, dynamic_cast<PhysXRaycast*>(service));
    // The body has no collider and its child has no Rigidbody, so the object that was hit and the
    // object that owns the body differ.
    GameObject& body = Make("Body", Vector3f(0, 0, 4), "Rigidbody", nullptr);
    Get<Rigidbody>(body).SetUseGravity(false);
    GameObject& child = MakeObject("Child", Vector3f(0, 0, 4), {"BoxCollider"});
    TransformOf(child).SetParent(&TransformOf(body));
    GameObject& alone = Box("Alone", Vector3f(0, 0, 8));

    RaycastHit hit;
    ASSERT_TRUE(service->Raycast(kForward, 100, -1, 0, hit));
    EXPECT_EQ(&child, hit.collider->GetGameObjectPtr());
    // A hit maps to the object holding the Rigidbody, not to the collider's own object. A collider
    // without a body maps to its own object, and a null collider to null.
    EXPECT_EQ(&body, service->GetGameObjectForRaycastHit(hit));
    hit.collider = &Get<BoxCollider>(alone);
    EXPECT_EQ(&alone, service->GetGameObjectForRaycastHit(hit));
    hit.collider = nullptr;
    EXPECT_EQ(nullptr, service->GetGameObjectForRaycastHit(hit));

    // Holds one marked entry beforehand. RaycastAll must append the two hits, giving three, and
    // leave the first entry as it was.
    std::vector<RaycastHit> hits(1);
    hits[0].distance = -3;
    service->RaycastAll(kForward, 100, -1, 0, hits);
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(-3.0f, hits[0].distance);
}

TEST_F(PhysicsQueryTest, BatchedSweepsFindTheNearestSolidColliderPerRay)
{
    GameObject& floor = Box("Floor", Vector3f(0, -0.5f, 0));
    // Scaled to 10 x 1 x 10 about y = -0.5, the floor has its top at y = 0 and reaches from -5 to
    // 5 in x and z.
    TransformOf(floor).SetLocalScale(Vector3f(10, 1, 10));
    Box("Trigger", Vector3f(3, 1, 0), 0, true);
    const IRaycast* service = GetRaycastInterface();
    ASSERT_NE(nullptr, service);
    const int floorID = Get<BoxCollider>(floor).GetInstanceID();

    // In the last two rows the sphere's centre is at y = 0.1 with radius 0.25, so it already
    // reaches 0.15 below the floor's top. When the start overlap is accepted, the point is the
    // sphere's lowest: 0.1 - 0.25 = -0.15.
    struct Case
    {
        Vector3f from, to;
        float radius;
        bool acceptStartOverlap;
        bool hits;
        Vector3f point, normal;
    } cases[] = {
        // Down onto the floor: the sphere touches it at its top.
        {Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.25f, false, true, Vector3f(0, 0, 0), Vector3f(0, 1, 0)},
        // Through the trigger (qti 2 asks for triggers): the floor below it answers.
        {Vector3f(3, 2, 0), Vector3f(3, -1, 0), 0.1f, false, true, Vector3f(3, 0, 0), Vector3f(0, 1, 0)},
        // No length.
        {Vector3f(0, 2, 0), Vector3f(0, 2, 0), 0.25f, false, false, Vector3f(), Vector3f()},
        // Starting inside: ignored, or pushed out along the way from the contact to the origin.
        {Vector3f(1, 0.1f, 0), Vector3f(1, -0.1f, 0), 0.25f, false, false, Vector3f(), Vector3f()},
        {Vector3f(1, 0.1f, 0), Vector3f(1, -0.1f, 0), 0.25f, true, true, Vector3f(1, -0.15f, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        BatchedRaycast ray = {7, c.from, c.to, c.radius};
        BatchedRaycastResult result = {};
        const int n = service->BatchIntersect(&ray, 1, &result, 0xFFFFFFFFu, true, 16, kQueryTriggerInteractionCollide, c.acceptStartOverlap);
        ASSERT_EQ(c.hits ? 1 : 0, n) << c.from.x << " " << c.from.y;
        if (!c.hits)
            continue;
        // The result carries the ray's place in the batch, not the 7 given in the ray's first
        // field.
        EXPECT_EQ(0, result.index);
        EXPECT_EQ(floorID, result.colliderInstanceID);
        // The floor has no Rigidbody, so the collider's own ID stands in for the body's.
        EXPECT_EQ(floorID, result.bodyInstanceID);
        EXPECT_NEAR(c.point.x, result.point.x, 0.02f);
        EXPECT_NEAR(c.point.y, result.point.y, 0.02f);
        EXPECT_NEAR(c.normal.y, result.normal.y, 0.02f);
    }
    // No candidate room, nothing cast.
    BatchedRaycast ray = {0, Vector3f(0, 2, 0), Vector3f(0, -1, 0), 0.25f};
    BatchedRaycastResult result = {};
    // Marks the result, so that a write made despite the zero return would show.
    result.index = -5;
    EXPECT_EQ(0, service->BatchIntersect(&ray, 1, &result, 0xFFFFFFFFu, true, 0, 0, false));
    EXPECT_EQ(-5, result.index);
    // A batch's results go to the next free slot, with each ray's index.
    BatchedRaycast two[3] = {{0, Vector3f(20, 2, 0), Vector3f(20, 1, 0), 0.1f}, {0, Vector3f(1, 2, 0), Vector3f(1, -1, 0), 0.1f},
                             {0, Vector3f(-1, 2, 0), Vector3f(-1, -1, 0), 0.1f}};
    BatchedRaycastResult out[3] = {};
    // The first ray is at x = 20, beyond the floor's edge at 5, and misses. The two hits fill
    // slots 0 and 1 with ray indices 1 and 2, so a caller must match results by index and not by
    // slot.
    ASSERT_EQ(2, service->BatchIntersect(two, 3, out, 0xFFFFFFFFu, true, 16, 0, false));
    EXPECT_EQ(1, out[0].index);
    EXPECT_EQ(2, out[1].index);
}

TEST_F(PhysicsQueryTest, BatchedOverlapsTestTheGivenColliders)
{
    GameObject& box = Box("Box", Vector3f(0, 0, 0));
    // Gives the last entry a real collider to sit in. Since it is left out of the array below, it
    // must have no effect.
    GameObject& other = Box("Other", Vector3f(5, 0, 0));
    const IRaycast* service = GetRaycastInterface();
    ASSERT_NE(nullptr, service);
    Ostra::Component* colliders[] = {&Get<BoxCollider>(box)};
    // The box spans -0.5 to 0.5. The first sweep ends with its centre at x = -0.4, inside it,
    // while the third passes at y = 3 and misses. The last field starts true only in the final
    // entry, to show that a miss doesn't reset it.
    BatchedOverlap entries[] = {
        {0, Vector3f(-2, 0, 0), Vector3f(-0.4f, 0, 0), 0.2f, false},
        // Of no length: tested where it is.
        {1, Vector3f(0.2f, 0.2f, 0), Vector3f(0.2f, 0.2f, 0), 0.1f, false},
        {2, Vector3f(-2, 3, 0), Vector3f(-1, 3, 0), 0.2f, false},
        // Inside a collider not given: not tested, the earlier answer stays.
        {3, Vector3f(5, 0, 0), Vector3f(5, 0.1f, 0), 0.2f, true},
    };
    service->BatchOverlap(entries, 4, colliders, 1);
    EXPECT_TRUE(entries[0].inside);
    EXPECT_TRUE(entries[1].inside);
    EXPECT_FALSE(entries[2].inside);
    EXPECT_TRUE(entries[3].inside);
    (void)other;
}

TEST_F(PhysicsQueryTest, TheTessellationBitChoosesEachCellsDiagonal)
{
    // One cell of 2 x 2 samples, the (row 1, column 0) corner raised to 1: between the other two
    // corners the point (0.6, 0.4) lies under the raised triangle's slope at 0.6; from the first
    // corner to the opposite one, at 0.6 - 0.4.
    struct Case
    {
        // The top bit is the tessellation flag and the rest is the material index, so 0x81 must
        // give the same height as 0x80.
        physx::PxU8 material;
        float height;
    } cases[] = {{0x80, 0.2f}, {0x00, 0.6f}, {0x81, 0.2f}};
    for (const Case& c : cases)
    {
        physx::PxHeightFieldSample samples[4];
        for (physx::PxHeightFieldSample& s : samples)
            s.materialIndex0 = c.material;
        // Samples are stored row by row, so index 2 is row 1, column 0. The raw height 100 times
        // the height scale of 0.01 gives 1.
        samples[2].height = 100;
        physx::PxHeightFieldDesc desc;
        desc.nbRows = 2;
        desc.nbColumns = 2;
        desc.samples.data = samples;
        desc.samples.stride = sizeof(physx::PxHeightFieldSample);
        physx::PxHeightField* field = GetDynamicsSDK()->createHeightField(desc);
        ASSERT_NE(nullptr, field);
        physx::PxRigidStatic* terrain = GetDynamicsSDK()->createRigidStatic(physx::PxTransform(physx::PxVec3(0, 0, 0)));
        ASSERT_NE(nullptr, terrain->createShape(physx::PxHeightFieldGeometry(field, 0, 0.01f, 1, 1), *m_Manager->GetDefaultPxMaterial()));
        // Drops the test's own reference. The shape made above holds one too, so the field lives
        // on, but releasing it before createShape would leave the geometry pointing at a freed
        // field.
        field->release();
        GetDynamicsScene()->addActor(*terrain);
        physx::PxRaycastBuffer hit;
        ASSERT_TRUE(GetDynamicsScene()->raycast(physx::PxVec3(0.6f, 10, 0.4f), physx::PxVec3(0, -1, 0), 100, hit)) << int(c.material);
        // The ray falls straight down from y = 10, so 10 less the distance is the surface height.
        EXPECT_NEAR(c.height, 10 - hit.block.distance, 1e-3f) << int(c.material);
        // Takes the terrain out of the scene, so the next case's ray can't hit this one's surface.
        terrain->release();
    }
}

TEST_F(PhysicsQueryTest, HeightFieldsAreHitAndKeepTheirPlaceAmongTooManyCandidates)
{
    // Twenty boxes along X by ten along Z, 1.5 apart, which leaves gaps of 0.5 between them.
    // Together with the height field that makes 201 shapes, more than the 128 asked for below.
    for (int i = 0; i < 200; ++i)
        Box("Crowd", Vector3f(float(i % 20) * 1.5f, 0, float(i / 20) * 1.5f));
    // 3 x 3 samples of height 10 at scale 0.1, two units apart, the first at (5, -0.5, 5).
    physx::PxHeightFieldSample samples[9];
    for (physx::PxHeightFieldSample& s : samples)
        s.height = 10;
    // The middle of the nine samples, at row 1, column 1. With the scale and offset it stands at
    // 30 * 0.1 - 0.5 = 2.5, and the others at 10 * 0.1 - 0.5 = 0.5.
    samples[4].height = 30;
    physx::PxHeightFieldDesc desc;
    desc.nbRows = 3;
    desc.nbColumns = 3;
    desc.samples.data = samples;
    desc.samples.stride = sizeof(physx::PxHeightFieldSample);
    physx::PxHeightField* field = GetDynamicsSDK()->createHeightField(desc);
    ASSERT_NE(nullptr, field);
    physx::PxRigidStatic* terrain = GetDynamicsSDK()->createRigidStatic(physx::PxTransform(physx::PxVec3(5, -0.5f, 5)));
    physx::PxShape* shape = terrain->createShape(physx::PxHeightFieldGeometry(field, 0, 0.1f, 2, 2), *m_Manager->GetDefaultPxMaterial());
    ASSERT_NE(nullptr, shape);
    field->release();
    GetDynamicsScene()->addActor(*terrain);

    // Straight down onto a corner sample and onto the raised middle one.
    struct Case
    {
        // The point 5.1 falls in the gap between the boxes centred at 4.5 and 6, so no box top at
        // 0.5 competes with the terrain there. The peak at 7 stands well above the boxes.
        float x, z, height;
    } cases[] = {{5.1f, 5.1f, 0.5f}, {7.0f, 7.0f, 2.5f}};
    for (const Case& c : cases)
    {
        physx::PxRaycastBuffer hit;
        ASSERT_TRUE(GetDynamicsScene()->raycast(physx::PxVec3(c.x, 10, c.z), physx::PxVec3(0, -1, 0), 100, hit));
        ASSERT_TRUE(hit.hasBlock);
        EXPECT_EQ(shape, hit.block.shape);
        EXPECT_NEAR(c.height, 10 - hit.block.distance, 0.02f) << c.x;
    }

    std::vector<physx::PxOverlapHit> out(128);
    // Given as centre and half extents: x from -1 to 31 and z from -1 to 15, enough to take in the
    // whole crowd and the terrain.
    const AABB all(Vector3f(15, 0, 7), Vector3f(16, 3, 8));
    ASSERT_EQ(128, PhysXRaycast::GetShapes(all, 128, out.data(), 0xFFFFFFFFu, true, kQueryTriggerInteractionUseGlobal));
    // The height field is given the last slot and boxes fill the other 127. It must not be lost
    // when there are too many candidates, and the loop below checks that it is listed only once.
    EXPECT_EQ(shape, out[127].shape);
    for (int i = 0; i < 127; ++i)
        EXPECT_NE(shape, out[size_t(i)].shape);
    // The actor was created straight from the SDK and not through the fixture's helpers, so the
    // test releases it itself.
    terrain->release();
}
