// Occlusion culling: the kit's tome reader on good and damaged bytes, the portal query's visible set
// against an expectation computed from the frustum, portals closing what lies behind them, the
// renderer scene's static range built from the scene settings, and the stored forms of the scene
// settings, occlusion portals and occlusion areas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "Platform/Umbra/UmbraKit.h"
#include "RendererTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Occlusion/IUmbra.h"
#include "Runtime/Camera/Occlusion/OcclusionCulling.h"
#include "Runtime/Camera/Occlusion/UmbraModule.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Support/TestTomeWriter.h"

using namespace RendererTestSupport;
using TestSupport::MakeTomeBox;
using TestSupport::TestTome;

namespace OcclusionTestsSupport
{
// LogCapture::Count looks for this text among the engine's log messages, so a change of wording in
// the engine has to be made here too or the tests stop finding the warning.
const char* const kTomeWarning =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

// Gives the kit plain heap blocks and counts the ones outstanding, so that a test can show with
// live == 0 that freeTome gave back what loadTomeFromBuffer took. The count drops even for a null
// pointer, so it balances only when each deallocate answers one allocate.
class HeapAllocator : public Umbra::Allocator
{
public:
    void* allocate(size_t size, const char*) override
    {
        ++live;
        return ::operator new(size);
    }
    void deallocate(void* pointer) override
    {
        --live;
        ::operator delete(pointer);
    }
    int live = 0;
};

// Three rooms in a row along +z (x and y from -10 to 10): room 0 from z -5 to 5, room 1 to 15,
// room 2 to 25, with a doorway (a gate) between each pair at the middle of their shared wall.
// Objects: a row of five across x at z = centre - 3 and centre + 3 of each room, and one object
// in no room far ahead.
TestTome ThreeRooms(int firstGateUserID)
{
    // Object IDs equal their index: ten per room, the near row first, x rising within a row.
    // Object 12 is 10 (room 1) + 0 (near row) + 2 (third column), so it sits at x 0, z 5 + 2 = 7.
    // The tests name objects by these numbers, so the order of the three loops has to stay.
    TestTome tome;
    for (int room = 0; room < 3; ++room)
    {
        // Room 1 gets z0 = -5 + 10 = 5 and ends at 15, which is exactly where room 2 begins.
        // Neighbouring boxes therefore share their wall plane with no gap for a camera to fall
        // into.
        const float z0 = -5.0f + 10.0f * (float)room;
        tome.clusters.push_back(MakeTomeBox(-10, -10, z0, 10, 10, z0 + 10));
        for (float dz : {2.0f, 8.0f})
            for (float x : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f})
            {
                const int id = (int)tome.objects.size();
                tome.objects.push_back({id, room, MakeTomeBox(x - 0.5f, -0.5f, z0 + dz - 0.5f, x + 0.5f, 0.5f, z0 + dz + 0.5f)});
            }
    }
    // Cluster -1 marks an object that belongs to no room. It takes ID 30 and brings the total to
    // 31, and since no door can hide it, only the frustum decides whether it shows.
    tome.objects.push_back({(int)tome.objects.size(), -1, MakeTomeBox(-0.5f, -0.5f, 40, 0.5f, 0.5f, 41)});
    // The gate box is 0.2 thick and straddles the wall at z = 5, so it reaches into both rooms
    // that it joins. The user ID is stored next to the gate's index, and the two are different
    // numbers: doors are shut by index (0 or 1), while user IDs tie gates to portals.
    tome.gates.push_back({firstGateUserID, 0, 1, MakeTomeBox(-2, -2, 4.9f, 2, 2, 5.1f)});
    tome.gates.push_back({firstGateUserID + 1, 1, 2, MakeTomeBox(-2, -2, 14.9f, 2, 2, 15.1f)});
    return tome;
}

// What the portal query must report, worked out from the tome's records and the engine's own frustum
// planes: the rooms reached from the camera's room through open doorways the frustum sees, then
// the objects of those rooms (and those in no room) inside the frustum.
std::set<int> ExpectedVisible(const TestTome& tome, const TestCamera& camera, const Vector3f& position,
                              const std::set<int>& closedGates)
{
    // AABB takes a centre and half sizes, while the tome stores corners. The near doorway, from
    // (-2, -2, 4.9) to (2, 2, 5.1), becomes centre (0, 0, 5) with half sizes (2, 2, 0.1).
    auto toAABB = [](const TestSupport::TomeBox& b) {
        const Vector3f mn(b.minimum[0], b.minimum[1], b.minimum[2]);
        const Vector3f mx(b.maximum[0], b.maximum[1], b.maximum[2]);
        return AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f);
    };
    std::set<int> reached;
    for (size_t c = 0; c < tome.clusters.size(); ++c)
    {
        // The comparison includes the faces and the search stops at the first hit, so a camera
        // exactly on the wall z = 5 counts as being in room 0. A camera in no room leaves the
        // reached set empty, and then only objects with cluster -1 can be expected.
        const TestSupport::TomeBox& b = tome.clusters[c];
        if (position.x >= b.minimum[0] && position.x <= b.maximum[0] && position.y >= b.minimum[1] &&
            position.y <= b.maximum[1] && position.z >= b.minimum[2] && position.z <= b.maximum[2])
        {
            reached.insert((int)c);
            break;
        }
    }
    // Passes repeat until one adds no room, because a gate may be looked at before the room on its
    // near side is known. Looking back from room 2, gate 0 joins two unreached rooms in the first
    // pass and is skipped; gate 1 then adds room 1, and the second pass goes through gate 0 to
    // room 0.
    for (bool grew = true; grew;)
    {
        grew = false;
        for (size_t g = 0; g < tome.gates.size(); ++g)
        {
            const TestTome::Gate& gate = tome.gates[g];
            const bool a = reached.count(gate.clusterA) != 0, b = reached.count(gate.clusterB) != 0;
            // A gate helps only when exactly one of its sides is reached. With both reached there
            // is nothing to add, and with neither there is no way in yet. Each gate that passes
            // therefore adds a new room, which is what ends the loop.
            if (a == b || closedGates.count((int)g) != 0 || !IntersectAABBFrustumFull(toAABB(gate.box), camera.planes))
                continue;
            reached.insert(a ? gate.clusterB : gate.clusterA);
            grew = true;
        }
    }
    std::set<int> visible;
    // Objects are tested against the camera's whole frustum, which is not narrowed to the doorway.
    // An object in a reached room that stands to the side of the doorway, but still inside the
    // view, is thus expected to be visible.
    for (size_t o = 0; o < tome.objects.size(); ++o)
        if ((tome.objects[o].cluster < 0 || reached.count(tome.objects[o].cluster) != 0) &&
            IntersectAABBFrustumFull(toAABB(tome.objects[o].box), camera.planes))
            visible.insert((int)o);
    return visible;
}

// Fixture for the tests that need the occlusion module besides the renderer scene. It makes scene
// settings and portals that are handed to m_Objects, and runs a single static query the way a
// camera would, so that a test can compare plain sets of object indices.
class OcclusionTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        InitializeUmbraModule();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use Module(),
        // which dereferences this pointer without a check.
        ASSERT_NE(nullptr, GetIUmbra());
    }

    // The job count override is global and is reset first, in case a test left early through a
    // fatal assertion. The module is cleaned up last, so that anything the base tear-down still
    // releases can reach it through GetIUmbra().
    void TearDown() override
    {
        SetCullingJobCountOverride(0);
        RendererTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        CleanupUmbraModule();
        EXPECT_EQ(nullptr, GetIUmbra());
    }

    IUmbra& Module() { return *GetIUmbra(); }

    // With install set, the settings become the ones the renderer scene finds through the manager
    // context. The stored-form tests pass false, because they make several settings side by side
    // and none of them should become the current one.
    SceneSettings& NewSceneSettings(bool install = true)
    {
        SceneSettings* settings =
            static_cast<SceneSettings*>(Object::Produce(kClassID_SceneSettings, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        // The settings go to the front of the list, and the unloading test relies on this: it
        // erases m_Objects.begin() to take the newest settings out before destroying them by hand.
        m_Objects.insert(m_Objects.begin(), settings);
        if (install)
            SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
        return *settings;
    }

    // Makes a game object with a transform and a portal, and activates it only when both
    // components are attached and the transform has been reset and woken. The portal comes back
    // unbound, with index -1, until a static rebuild ties it to a gate.
    OcclusionPortal& NewPortal(const char* name)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        OcclusionPortal* portal =
            static_cast<OcclusionPortal*>(Object::Produce(kClassID_OcclusionPortal, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        GameObject::AddComponentInternal(*go, *portal);
        transform->Reset();
        transform->AwakeFromLoad(1);
        m_Objects.push_back(go);
        m_Objects.push_back(transform);
        m_Objects.push_back(portal);
        go->Activate();
        return *portal;
    }

    // The static occlusion query of one camera, as camera culling runs it: list 0 is the
    // visibility's object storage.
    std::set<int> QueryStatic(const Umbra::Tome* tome, void* gateState, const TestCamera& camera, const Vector3f& position,
                              bool* occlusionStayedOn = nullptr, std::vector<int>* inOrder = nullptr)
    {
        // The record holds just the camera, the tome and the gate state, with no renderer arrays.
        // What comes back is therefore the query's own answer in tome object indices, before any
        // filtering by layer.
        SceneCullingParameters params;
        camera.Fill(params, position);
        params.umbraTome = tome;
        params.umbraGateState = gateState;
        CullingOutput output;
        // Room is reserved for the tome's full object count, since a query may report every object
        // and the visibility writes into this very array. A smaller list would be overrun.
        InitIndexList(output.visible[kStaticRenderers], Module().GetUmbraObjectCount(tome));
        output.umbraVisibility = Module().AllocateVisibility(tome, output.visible[kStaticRenderers].indices, kMemTempJobAlloc);
        output.useUmbraOcclusion = true;
        params.sceneCullingOutput = &output;
        JobFence fence;
        // The query runs as jobs, so the list and the useUmbraOcclusion flag may be read only
        // after the fence has been synced.
        CullStaticSceneWithUmbra(fence, params, output);
        SyncFence(fence);
        std::set<int> visible(output.visible[kStaticRenderers].indices,
                              output.visible[kStaticRenderers].indices + output.visible[kStaticRenderers].size);
        // A set drops repeats, so a shorter set than list means that some object was reported more
        // than once, for example by two query jobs whose results were not merged properly.
        EXPECT_EQ((size_t)output.visible[kStaticRenderers].size, visible.size()) << "an object reported twice";
        if (occlusionStayedOn != nullptr)
            *occlusionStayedOn = output.useUmbraOcclusion;
        // The order is copied here because the set above has sorted it away and the storage is
        // destroyed below. The split query test needs the list exactly as the query left it.
        if (inOrder != nullptr)
            inOrder->assign(output.visible[kStaticRenderers].indices,
                            output.visible[kStaticRenderers].indices + output.visible[kStaticRenderers].size);
        // False goes with a visibility that writes into storage supplied by the caller: the index
        // list still owns that array and DestroyIndexList releases it next. Visibilities allocated
        // with a null array are freed with true instead.
        Module().FreeVisibility(output.umbraVisibility, false, kMemTempJobAlloc);
        DestroyIndexList(output.visible[kStaticRenderers]);
        return visible;
    }
};
} // namespace OcclusionTestsSupport
using namespace OcclusionTestsSupport;

// ---- the kit's tome reader -----------------------------------------------------------------------

TEST(UmbraKitTome, ReadsItsStoredFormAndGivesTheBytesBack)
{
    // Loads a good tome, checks what its getters report and compares its memory with the input.
    // The byte comparison holds only while a loaded tome is one block with the same layout as its
    // stored form.
    const std::vector<uint8_t> bytes = ThreeRooms(100).Write();
    HeapAllocator allocator;
    const Umbra::Tome* tome = Umbra::loadTomeFromBuffer(bytes.data(), bytes.size(), allocator);
    ASSERT_NE(nullptr, tome);
    EXPECT_EQ(Umbra::kTomeOK, tome->getStatus());
    EXPECT_EQ(31, tome->getObjectCount());
    EXPECT_EQ(3, tome->getClusterCount());
    EXPECT_EQ(2, tome->getGateCount());
    // Object user IDs were written equal to their index, so 7 gives 7, while gates count on from
    // the 100 passed above, so gate 1 gives 101. The two lookups cannot be mixed up without a
    // mismatch.
    EXPECT_EQ(7, tome->getObjectUserID(7));
    EXPECT_EQ(101, tome->getGateUserID(1));
    EXPECT_EQ(16u, tome->getGateStateSize());
    ASSERT_EQ(bytes.size(), tome->getSize());
    EXPECT_EQ(0, memcmp(bytes.data(), tome, bytes.size()));
    Umbra::freeTome(tome, allocator);
    EXPECT_EQ(0, allocator.live);
}

// Each case spoils one thing in a good tome. The loader has to answer with a tome object even
// then, whose status gives the reason, whose counts read 0 so that nobody walks its records, and
// which is still freed like any other.
TEST(UmbraKitTome, DamagedBytesGiveATomeThatSaysWhy)
{
    const std::vector<uint8_t> good = ThreeRooms(100).Write();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int status;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, Umbra::kTomeNotATome});
    // 16 bytes are too few to be recognised as a tome at all, whereas the 32 bytes of the "header
    // only" case are recognised and then found to lack the records they announce. That is why the
    // two cases expect different statuses.
    cases.push_back({"half a header", std::vector<uint8_t>(good.begin(), good.begin() + 16), Umbra::kTomeNotATome});
    cases.push_back({"truncated by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1), Umbra::kTomeDamaged});
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 32), Umbra::kTomeDamaged});
    // The size has to match exactly: an extra byte at the end is refused just like a missing one.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte too many", longer, Umbra::kTomeDamaged});
    TestTome older = ThreeRooms(100);
    older.version = 0;
    cases.push_back({"older version", older.Write(), Umbra::kTomeWrongVersion});
    std::vector<uint8_t> foreign = good;
    foreign[0] = 'X';
    cases.push_back({"foreign magic", foreign, Umbra::kTomeNotATome});
    // The clusters are numbered 0 to 2, so 3 is the first index past the end and catches a range
    // check that is off by one.
    TestTome badCluster = ThreeRooms(100);
    badCluster.objects[3].cluster = 3;
    cases.push_back({"object in a missing cluster", badCluster.Write(), Umbra::kTomeDamaged});
    // The value -1 is allowed for an object, where it means no room, but a gate has to join two
    // real clusters. The same number is therefore damage here.
    TestTome badGate = ThreeRooms(100);
    badGate.gates[1].clusterB = -1;
    cases.push_back({"gate to no cluster", badGate.Write(), Umbra::kTomeDamaged});
    TestTome nanBox = ThreeRooms(100);
    nanBox.clusters[2].maximum[1] = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"NaN box", nanBox.Write(), Umbra::kTomeDamaged});
    // Read as a little-endian 32-bit number, these four bytes are 0x7FFFFFFF, the largest positive
    // one. The count passes a check for negative values, and multiplying it by a record size
    // overflows 32 bits, so the reader has to hold it against the bytes it really has.
    std::vector<uint8_t> hugeCount = good;
    hugeCount[16] = 0xFF;
    hugeCount[17] = 0xFF;
    hugeCount[18] = 0xFF;
    hugeCount[19] = 0x7F;
    cases.push_back({"object count past the bytes", hugeCount, Umbra::kTomeDamaged});

    for (const Case& c : cases)
    {
        HeapAllocator allocator;
        // The empty case passes a null pointer with size 0, so the loader must look at the size
        // before it touches the bytes.
        const Umbra::Tome* tome = Umbra::loadTomeFromBuffer(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), allocator);
        ASSERT_NE(nullptr, tome) << c.name;
        EXPECT_EQ(c.status, tome->getStatus()) << c.name;
        EXPECT_EQ(0, tome->getObjectCount()) << c.name;
        EXPECT_EQ(0, tome->getGateCount()) << c.name;
        Umbra::freeTome(tome, allocator);
        EXPECT_EQ(0, allocator.live) << c.name;
    }
}

// ---- the module ----------------------------------------------------------------------------------

TEST_F(OcclusionTest, ForeignTomeBytesWarnOncePerLoadAndEveryRendererStaysDynamic)
{
    // Version 2 stands for a format newer or older than the one accepted; like version 0 in the
    // reader test it is refused, here by the module, which logs the warning and gives no tome.
    TestTome older = ThreeRooms(31);
    older.version = 2;
    const std::vector<uint8_t> bytes = older.Write();
    SceneRenderer("a");
    SceneRenderer("b");
    SceneSettings& settings = NewSceneSettings();
    dynamic_array<PPtr<Renderer> > renderers;
    dynamic_array<PPtr<OcclusionPortal> > portals;
    for (int load = 1; load <= 2; ++load)
    {
        // The capture lives inside the loop so that each load is counted from zero. One warning
        // per load shows that the second attempt is neither silenced nor reported twice.
        LogCapture log;
        settings.SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
        EXPECT_EQ(1u, log.Count(kTomeWarning)) << "load " << load;
        EXPECT_EQ(nullptr, settings.GetUmbraTome());
        EXPECT_FALSE(settings.ShouldWriteForBuild());
    }
    // The next camera rebuilds the static range: there is none.
    GetRendererScene().BeginCameraRender();
    EXPECT_EQ(0, GetRendererScene().GetStaticObjectCount());
    EXPECT_EQ(2, GetRendererScene().GetDynamicObjectCount());
    EXPECT_EQ(nullptr, GetRendererScene().GetUmbraTome());

    LogCapture log;
    EXPECT_EQ(nullptr, Module().LoadUmbraTome(nullptr, 0));
    EXPECT_EQ(nullptr, Module().LoadUmbraTome(bytes.data(), 0));
    EXPECT_EQ(0u, log.Size()) << "empty input is no occlusion data, not a bad tome";
}

// Runs the real query from seven viewpoints and compares it with ExpectedVisible, which never asks
// the kit. The view off to the side covers a door outside the frustum: from x 9 with a 60 degree
// view the left edge at the door is at about 9 - 9.1 * 0.577 = 3.7, beyond the doorway's edge at
// 2.
TEST_F(OcclusionTest, PortalQueryReportsTheFrustumsObjectsInTheRoomsItReaches)
{
    const TestTome rooms = ThreeRooms(100);
    const std::vector<uint8_t> bytes = rooms.Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(nullptr, tome);
    std::vector<uint8_t> gateState(tome->getGateStateSize(), 0);

    struct View
    {
        const char* name;
        Vector3f position;
        bool lookBack;
        std::set<int> closed;
    };
    const View views[] = {
        {"from room 0 ahead", Vector3f(0, 0, -4), false, {}},
        {"from room 0 ahead, far door shut", Vector3f(0, 0, -4), false, {1}},
        {"from room 0 ahead, near door shut", Vector3f(0, 0, -4), false, {0}},
        {"from room 1 ahead", Vector3f(0, 0, 6), false, {}},
        {"from room 2 back", Vector3f(0, 0, 24), true, {}},
        {"from room 0 off to the side", Vector3f(9, 0, -4), false, {}},
        {"from room 0 back", Vector3f(0, 0, 4), true, {}},
    };
    for (const View& view : views)
    {
        // The same bytes serve all the views, and passing true starts every gate open. Without
        // that, the door shut for the third view would still be shut for the fourth.
        Umbra::GateStateVector states(gateState.data(), gateState.size(), true);
        for (int gate : view.closed)
            states.setState(gate, false);
        const TestCamera camera(view.position, view.lookBack);
        const std::set<int> expected = ExpectedVisible(rooms, camera, view.position, view.closed);
        bool occlusionOn = false;
        EXPECT_EQ(expected, QueryStatic(tome, gateState.data(), camera, view.position, &occlusionOn)) << view.name;
        EXPECT_TRUE(occlusionOn) << view.name;
    }

    // Spot checks of the expectation itself: from room 0 straight ahead the middle objects of all
    // rooms show, and the object in no room far ahead too; behind a shut near door only room 0.
    const TestCamera ahead(Vector3f(0, 0, -4));
    // The comparison above would also pass if both sides were wrong in the same way, for instance
    // both empty. These checks therefore pin the expectation to object numbers worked out by hand.
    const std::set<int> open = ExpectedVisible(rooms, ahead, Vector3f(0, 0, -4), {});
    for (int o : {2, 7, 12, 17, 22, 27, 30})
        EXPECT_EQ(1u, open.count(o)) << o;
    EXPECT_EQ(0u, open.count(0)) << "x = -8 one unit ahead is outside a 60 degree view";
    // With gate 0 shut the search cannot leave room 0, so only its objects 0 to 9 and the roomless
    // object 30 may remain.
    const std::set<int> shut = ExpectedVisible(rooms, ahead, Vector3f(0, 0, -4), {0});
    for (int o : shut)
        EXPECT_TRUE(o < 10 || o == 30) << o;

    Module().CleanupUmbraTomeData(tome);
}

// A query divided among several jobs has to give the same list, in the same order, as one job.
// Order counts here, because a result that depended on the number of jobs would change from
// machine to machine.
TEST_F(OcclusionTest, ASplitQueryMergesToTheOneJobListInItsOrder)
{
    const TestTome rooms = ThreeRooms(100);
    const std::vector<uint8_t> bytes = rooms.Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(nullptr, tome);
    std::vector<uint8_t> gateState(tome->getGateStateSize(), 0);
    struct View
    {
        const char* name;
        Vector3f position;
        bool lookBack;
        int closedGate;
    };
    const View views[] = {
        {"room 0 ahead", Vector3f(0, 0, -4), false, -1},
        {"room 0 ahead, far door shut", Vector3f(0, 0, -4), false, 1},
        {"room 2 back", Vector3f(0, 0, 24), true, -1},
        {"outside every room", Vector3f(0, 50, -4), false, -1},
    };
    for (const View& view : views)
    {
        Umbra::GateStateVector states(gateState.data(), gateState.size(), true);
        if (view.closedGate >= 0)
            states.setState(view.closedGate, false);
        const TestCamera camera(view.position, view.lookBack);
        SetCullingJobCountOverride(1);
        std::vector<int> single;
        bool singleOn = false;
        QueryStatic(tome, gateState.data(), camera, view.position, &singleOn, &single);
        // Of these views only the one at y 50 lies outside the rooms. The others must find
        // something, or the comparison below would be between empty lists.
        if (view.position.y < 10)
        {
            ASSERT_FALSE(single.empty()) << view.name;
        }
        // 16 asks for more jobs than the query splits into; it runs the largest split.
        for (unsigned jobs : {2u, 3u, 5u, 6u, 16u})
        {
            SetCullingJobCountOverride(jobs);
            std::vector<int> split;
            // Starting from the opposite of the expected value means that the check passes only if
            // QueryStatic really wrote the flag.
            bool splitOn = !singleOn;
            QueryStatic(tome, gateState.data(), camera, view.position, &splitOn, &split);
            EXPECT_EQ(singleOn, splitOn) << view.name << ", " << jobs << " jobs";
            // When occlusion has been turned off the static list is not a result to rely on, so
            // only the flag is compared for the view outside every room.
            if (singleOn)
            {
                EXPECT_EQ(single, split) << view.name << ", " << jobs << " jobs";
            }
        }
    }
    SetCullingJobCountOverride(0);
    Module().CleanupUmbraTomeData(tome);
}

// At y 50 the camera is above the rooms, which end at y 10, so the query has no cluster to start
// from. It reports this by clearing useUmbraOcclusion instead of returning an empty list that
// would look like "nothing visible". A null gate state is passed as well.
TEST_F(OcclusionTest, ACameraOutsideEveryRoomTurnsOcclusionOffForThatCamera)
{
    const std::vector<uint8_t> bytes = ThreeRooms(100).Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(nullptr, tome);
    bool occlusionOn = true;
    const Vector3f outside(0, 50, -4);
    QueryStatic(tome, nullptr, TestCamera(outside), outside, &occlusionOn);
    EXPECT_FALSE(occlusionOn);
    Module().CleanupUmbraTomeData(tome);
}

// Fills three visibilities by hand in place of query jobs and merges them. The first one writes
// into the output's own list, so the merge extends that list in place and the other two act only
// as sources.
TEST_F(OcclusionTest, MergingQueryJobsKeepsEachObjectAndClusterOnceInFirstSeenOrder)
{
    const std::vector<uint8_t> bytes = ThreeRooms(100).Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(nullptr, tome);
    CullingOutput output;
    InitIndexList(output.visible[kStaticRenderers], 31);
    Umbra::Visibility* v[3];
    v[0] = Module().AllocateVisibility(tome, output.visible[kStaticRenderers].indices, kMemTempJobAlloc);
    v[1] = Module().AllocateVisibility(tome, nullptr, kMemTempJobAlloc);
    v[2] = Module().AllocateVisibility(tome, nullptr, kMemTempJobAlloc);
    // Read in order, the objects are 4 1 9, then 9 and 4 repeat and 2 and 30 are new, then 1
    // repeats and 3 is new, which gives 4 1 9 2 30 3. The clusters go the same way: 0, then 2,
    // then 1.
    const std::vector<std::vector<int> > objects = {{4, 1, 9}, {9, 2, 4, 30}, {1, 3}};
    const std::vector<std::vector<int> > clusters = {{0}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i)
    {
        Umbra::IndexList& o = *v[i]->getOutputObjects();
        for (int value : objects[(size_t)i])
            o.pushBack(value);
        Umbra::IndexList& c = *v[i]->getOutputClusters();
        for (int value : clusters[(size_t)i])
            c.pushBack(value);
    }

    // One job: only the size is taken.
    Module().RemoveDuplicatesFromMultipleIndexLists(output, tome, v, 1);
    // A single job leaves nothing to merge, and its entries are already in the output's storage.
    // The lists are unchanged afterwards, so the merge of all three can start from the same data.
    EXPECT_EQ(3, output.visible[kStaticRenderers].size);

    Module().RemoveDuplicatesFromMultipleIndexLists(output, tome, v, 3);
    const IndexList& list = output.visible[kStaticRenderers];
    EXPECT_EQ((std::vector<int>{4, 1, 9, 2, 30, 3}), std::vector<int>(list.indices, list.indices + list.size));
    EXPECT_EQ(6, v[0]->getOutputObjects()->getSize());
    const Umbra::IndexList& merged = *v[0]->getOutputClusters();
    EXPECT_EQ((std::vector<int>{0, 2, 1}), std::vector<int>(merged.getPtr(), merged.getPtr() + merged.getSize()));

    // Only the first visibility borrowed its object array from the output, hence false for it and
    // true for the other two. The call with null checks that a caller may free a visibility it
    // never got.
    Module().FreeVisibility(v[0], false, kMemTempJobAlloc);
    Module().FreeVisibility(v[1], true, kMemTempJobAlloc);
    Module().FreeVisibility(v[2], true, kMemTempJobAlloc);
    Module().FreeVisibility(nullptr, true, kMemTempJobAlloc);
    DestroyIndexList(output.visible[kStaticRenderers]);
    Module().CleanupUmbraTomeData(tome);
}

// No query has run on this visibility, yet it hands out a buffer that can be tested against. The
// test looks at how the two functions treat their lists and flags: which entries they touch, and
// that they keep the order.
TEST_F(OcclusionTest, BufferTestsKeepVisibleBoxesAndSpheresInOrder)
{
    const std::vector<uint8_t> bytes = ThreeRooms(100).Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    Umbra::Visibility* visibility = Module().AllocateVisibility(tome, nullptr, kMemTempJobAlloc);
    const Umbra::OcclusionBuffer* buffer = Module().GetUmbraVisibilityOutputBuffer(visibility);
    ASSERT_NE(nullptr, buffer);

    // The kit's buffer keeps no depth: every box is seen, and the order stays.
    const AABB boxes[3] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)),
                           AABB(Vector3f(0, 0, 50), Vector3f(2, 2, 2))};
    // The indices are deliberately not ascending, so a cull that sorted or rebuilt the list would
    // put 0 in front instead of 2.
    int32_t storage[3] = {2, 0, 1};
    IndexList list;
    list.indices = storage;
    list.size = 3;
    list.reservedSize = 3;
    Module().CullDynamicObjectsUmbra(boxes, buffer, list);
    EXPECT_EQ(3, list.size);
    EXPECT_EQ(2, storage[0]);

    // Spheres in [begin, end) gain the bit; those outside the range keep their flags.
    const Vector4f spheres[4] = {Vector4f(0, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(2, 0, 0, 1), Vector4f(3, 0, 0, 1)};
    // Sphere 1 starts with another bit set, which has to survive: 0x10 | 0x04 = 0x14. Sphere 3
    // already holds the tested bit and sphere 0 does not, and both lie outside [1, 3), so neither
    // may change.
    uint8_t flags[4] = {0, 0x10, 0, 0x04};
    Module().CullBoundingSpheresUmbra(spheres, buffer, 1, 3, flags, 0x04, true);
    EXPECT_EQ((std::vector<int>{0, 0x14, 0x04, 0x04}), std::vector<int>(flags, flags + 4));

    Module().FreeVisibility(visibility, true, kMemTempJobAlloc);
    Module().CleanupUmbraTomeData(tome);
}

// Builds a shadow culler from a hand-made camera result and asks it about dynamic and static
// casters in turn. The culler is made from the visibility, so the camera's query has to be
// complete before BuildMaskShadowCuller runs.
TEST_F(OcclusionTest, AShadowCullerKeepsCastersWhoseShadowCanReachWhatTheCameraSees)
{
    const std::vector<uint8_t> bytes = ThreeRooms(100).Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    CullingOutput output;
    InitIndexList(output.visible[kStaticRenderers], 31);
    Umbra::Visibility* visibility = Module().AllocateVisibility(tome, output.visible[kStaticRenderers].indices, kMemTempJobAlloc);
    // The camera saw object 2 only (x 0, y 0, z -3); the light shines straight down.
    visibility->getOutputObjects()->pushBack(2);
    SceneCullingParameters params;
    params.umbraTome = tome;
    Umbra::ShadowCuller* culler = Module().CreateShadowCuller();
    const Vector3f down(0, -1, 0);
    Module().BuildMaskShadowCuller(*culler, visibility, &params, &down, nullptr, 0);

    // A box above the seen object shadows it; one beside it does not.
    const AABB bounds[2] = {AABB(Vector3f(0, 5, -3), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(6, 5, -3), Vector3f(0.5f, 0.5f, 0.5f))};
    // Only the dynamic entry gets boxes. The static part of the test sets no renderer bounds and
    // works with the objects of the tome.
    params.renderers[kDynamicRenderers] = RendererCullData(bounds, nullptr, 2);
    IndexList dynamicOut;
    InitIndexList(dynamicOut, 2);
    ShadowCullingJobData job = {&params, culler, kDynamicRenderers, &dynamicOut};
    // The range starts at 0 and covers 2 candidates. The call returns how many were kept and
    // writes them from the start of the range: box 0 spans x -0.5 to 0.5 above object 2, while box
    // 1 spans 5.5 to 6.5 and misses it.
    BlockRange range = {0, 2, 1};
    ASSERT_EQ(1, Module().CullShadowCastersWithUmbraThreaded(job, range, 0));
    EXPECT_EQ(0, dynamicOut.indices[0]);

    // Of the static objects, only those on the light's line through object 2 can shadow it.
    IndexList staticOut;
    InitIndexList(staticOut, 31);
    ShadowCullingJobData staticJob = {&params, culler, kStaticRenderers, &staticOut};
    BlockRange staticRange = {0, 31, 1};
    // All the static objects lie at the same height, so under a vertical light none can shadow
    // another. Only object 2, which the camera saw, is left to cast on itself.
    ASSERT_EQ(1, Module().CullShadowCastersWithUmbraThreaded(staticJob, staticRange, 0));
    EXPECT_EQ(2, staticOut.indices[0]);

    DestroyIndexList(dynamicOut);
    DestroyIndexList(staticOut);
    Module().DeleteShadowCuller(culler);
    Module().FreeVisibility(visibility, false, kMemTempJobAlloc);
    DestroyIndexList(output.visible[kStaticRenderers]);
    Module().CleanupUmbraTomeData(tome);
}

// ---- scene settings, the renderer scene and portals ------------------------------------------------

TEST_F(OcclusionTest, PortalsBindToTheirGatesAndClosingOneHidesTheRoomsBehindIt)
{
    // 31 renderers stand for the 31 objects; gate 0 names no portal (its index is past the
    // portal array), gate 1 names the portal.
    const TestTome rooms = ThreeRooms(31 - 1);
    const std::vector<uint8_t> bytes = rooms.Write();
    dynamic_array<PPtr<Renderer> > renderers;
    // The array order is the binding: entry i is the renderer of tome object i, so each renderer
    // is placed at the centre of that object's box and pushed in the same order.
    for (size_t i = 0; i < rooms.objects.size(); ++i)
    {
        const TestSupport::TomeBox& b = rooms.objects[i].box;
        TestRenderer& r = SceneRenderer("object", Vector3f((b.minimum[0] + b.maximum[0]) * 0.5f, 0, (b.minimum[2] + b.maximum[2]) * 0.5f));
        renderers.push_back(PPtr<Renderer>(&r));
    }
    TestRenderer& loose = SceneRenderer("dynamic", Vector3f(0, 0, 20));
    OcclusionPortal& portal = NewPortal("far door");
    // Portal IDs follow on from the renderers. Gate 1 carries user ID 31, and 31 - 31 renderers =
    // 0 is the first entry of this array, while gate 0 carries 30 and finds no portal.
    dynamic_array<PPtr<OcclusionPortal> > portals;
    portals.push_back(PPtr<OcclusionPortal>(&portal));
    // The requested state waits for the binding.
    portal.SetIsOpen(true);
    EXPECT_EQ(-1, portal.GetPortalIndex());

    SceneSettings& settings = NewSceneSettings();
    settings.SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(nullptr, settings.GetUmbraTome());
    RendererScene& scene = GetRendererScene();
    // SetUmbraTome only asks for a rebuild. The scene takes over the tome, reorders its nodes and
    // binds the portals in BeginCameraRender, which is why the portal's index is checked after
    // that call.
    EXPECT_TRUE(scene.IsStaticPVSRebuildRequested());
    scene.BeginCameraRender();
    ASSERT_EQ(settings.GetUmbraTome(), scene.GetUmbraTome());
    ASSERT_EQ(31, scene.GetStaticObjectCount());
    EXPECT_EQ(1, scene.GetDynamicObjectCount());
    ASSERT_NE(nullptr, scene.GetUmbraGateState());
    EXPECT_EQ(1, portal.GetPortalIndex());
    // Node i stands for object i.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(static_cast<BaseRenderer*>(static_cast<Renderer*>(renderers[(size_t)i])), scene.GetRendererNode(i).renderer);
    // Static nodes take handles 0 to 30 in tome order and the dynamic ones follow, so the only
    // loose renderer ends up at 31.
    EXPECT_EQ(31, loose.GetSceneHandle());

    const Vector3f eye(0, 0, -4);
    const TestCamera camera(eye);
    auto query = [&]() { return QueryStatic(scene.GetUmbraTome(), scene.GetUmbraGateState(), camera, eye); };
    const std::set<int> allOpen = query();
    EXPECT_EQ(ExpectedVisible(rooms, camera, eye, {}), allOpen);
    EXPECT_EQ(1u, allOpen.count(22)) << "room 2's middle object is seen through both doors";

    // Once bound, the portal writes its state through to the gate at once: the next query sees the
    // door shut without another BeginCameraRender.
    portal.SetIsOpen(false);
    const std::set<int> shut = query();
    EXPECT_EQ(ExpectedVisible(rooms, camera, eye, {1}), shut);
    EXPECT_EQ(0u, shut.count(22));
    EXPECT_EQ(1u, shut.count(12)) << "room 1 is still seen";

    // A portal on an inactive game object never blocks; activating it again closes it.
    portal.GetGameObjectPtr()->Deactivate();
    // While the game object is inactive the gate is open, although the portal still asks to be
    // closed. That request is kept, and after Activate and AwakeFromLoad it reaches the gate
    // again.
    EXPECT_EQ(1u, query().count(22));
    portal.GetGameObjectPtr()->Activate();
    portal.AwakeFromLoad(0);
    EXPECT_EQ(0u, query().count(22));

    // A portal index the tome does not have is refused.
    LogCapture log;
    // The tome has two gates, so 2 is the first index past the end. The call has to leave the
    // state of the real gates alone, which the last query confirms.
    scene.SetOcclusionPortalEnabled(2, true);
    EXPECT_EQ(1u, log.Count("Invalid portal index"));
    EXPECT_EQ(0u, query().count(22));
}

// The scene keeps a pointer to a tome that the settings own, so destroying the settings has to
// detach the scene first. Otherwise the scene would go on using freed memory at the next camera.
TEST_F(OcclusionTest, UnloadingTheSettingsClearsTheStaticRangeBeforeTheTomeIsFreed)
{
    const std::vector<uint8_t> bytes = ThreeRooms(31).Write();
    SceneRenderer("a");
    SceneSettings& settings = NewSceneSettings();
    dynamic_array<PPtr<Renderer> > renderers;
    dynamic_array<PPtr<OcclusionPortal> > portals;
    settings.SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
    RendererScene& scene = GetRendererScene();
    scene.BeginCameraRender();
    // The reference arrays are empty, but node i still has to stand for tome object i. The scene
    // therefore fills all 31 places with placeholders, and renderer "a", which no entry names,
    // follows them as node 31, making 32.
    ASSERT_EQ(31, scene.GetStaticObjectCount()) << "placeholders for objects whose renderers are missing";
    EXPECT_EQ(32, scene.GetNodeCount());

    // The settings leave m_Objects before they are destroyed by hand, so that the list does not
    // keep a pointer to a dead object for the tear-down.
    m_Objects.erase(m_Objects.begin());
    DestroySingleObject(&settings);
    EXPECT_EQ(nullptr, scene.GetUmbraTome());
    EXPECT_EQ(0, scene.GetStaticObjectCount());
    EXPECT_EQ(1, scene.GetNodeCount()) << "the placeholders are gone";
    EXPECT_EQ(nullptr, GetSceneSettingsPtr());
    // The next camera finds no settings and keeps everything dynamic.
    scene.BeginCameraRender();
    EXPECT_EQ(0, scene.GetStaticObjectCount());
}

// ---- stored forms ----------------------------------------------------------------------------------

TEST_F(OcclusionTest, SceneSettingsStoreTheTomeBytesAndBothReferenceArrays)
{
    // Compares the written bytes with a layout built by hand, then reads them back through each
    // kind of reader: streamed and tree-guided, each with and without swapped byte order.
    const std::vector<uint8_t> tomeBytes = ThreeRooms(31).Write();
    TestRenderer& a = SceneRenderer("a");
    OcclusionPortal& portal = NewPortal("door");
    dynamic_array<PPtr<Renderer> > renderers;
    renderers.push_back(PPtr<Renderer>(&a));
    // The null reference is part of the data: positions in this array are tome object indices, so
    // an empty place has to be stored as 0 and not left out, or the entries after it would move to
    // the wrong objects.
    renderers.push_back(PPtr<Renderer>());
    dynamic_array<PPtr<OcclusionPortal> > portals;
    portals.push_back(PPtr<OcclusionPortal>(&portal));
    SceneSettings& source = NewSceneSettings(false);
    source.SetUmbraTome(renderers, portals, tomeBytes.data(), (uint32_t)tomeBytes.size());
    ASSERT_TRUE(source.ShouldWriteForBuild());

    const dynamic_array<uint8_t> written = WriteObject(source, false);
    StoredBytes expected;
    // The tome is stored as a byte count, the raw bytes and padding to the next 4-byte boundary,
    // followed by the two arrays with their counts. Being single bytes, the tome is not altered
    // when the byte order is swapped; only the count in front of it is.
    expected.Put<int32_t>((int32_t)tomeBytes.size());
    expected.bytes.insert(expected.bytes.end(), tomeBytes.begin(), tomeBytes.end());
    expected.Align();
    expected.Put<int32_t>(2).Reference(a.GetInstanceID()).Reference(0);
    expected.Put<int32_t>(1).Reference(portal.GetInstanceID());
    ASSERT_GE(written.size(), expected.bytes.size());
    // The manager part, if any, comes first.
    EXPECT_EQ(expected.bytes, std::vector<uint8_t>(written.end() - (long)expected.bytes.size(), written.end()));

    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = IsSwapped(kind) ? WriteObject(source, true) : written;
        SceneSettings& copy = NewSceneSettings(false);
        LogCapture log;
        ReadObject(kind, bytes, tree, copy);
        EXPECT_EQ(0u, log.Size()) << ReaderName(kind);
        ASSERT_NE(nullptr, copy.GetUmbraTome()) << ReaderName(kind);
        EXPECT_EQ((int)tomeBytes.size(), Module().GetTomeSize(copy.GetUmbraTome()));
        EXPECT_EQ(31, Module().GetUmbraObjectCount(copy.GetUmbraTome()));
        ASSERT_EQ(2u, copy.GetPVSObjectsArray().size());
        EXPECT_EQ(a.GetInstanceID(), copy.GetPVSObjectsArray()[0].GetInstanceID());
        EXPECT_EQ(0, copy.GetPVSObjectsArray()[1].GetInstanceID());
        ASSERT_EQ(1u, copy.GetPVSPortalsArray().size());
        EXPECT_EQ(portal.GetInstanceID(), copy.GetPVSPortalsArray()[0].GetInstanceID());
        // Reading again releases the first tome before loading the second (the leak check sees it).
        dynamic_array<uint8_t> again = bytes;
        ReadObject(kind, again, tree, copy);
        EXPECT_NE(nullptr, copy.GetUmbraTome());
    }

    // Settings without a tome store an empty array and load none.
    SceneSettings& empty = NewSceneSettings(false);
    // Null as "no occlusion data" has to survive a round trip too, and such settings have to stay
    // out of a build.
    dynamic_array<uint8_t> none = WriteObject(empty, false);
    SceneSettings& fromEmpty = NewSceneSettings(false);
    ReadObject(kStreamed, none, tree, fromEmpty);
    EXPECT_EQ(nullptr, fromEmpty.GetUmbraTome());
    EXPECT_FALSE(fromEmpty.ShouldWriteForBuild());
}

// Cuts the stored settings short at many places and reads what is left. Each read has to report
// corrupted data, and must never leave the settings holding part of a tome.
TEST_F(OcclusionTest, TruncatedSceneSettingsGiveTheReadersErrorAndNoCrash)
{
    const std::vector<uint8_t> tomeBytes = ThreeRooms(31).Write();
    SceneSettings& source = NewSceneSettings(false);
    dynamic_array<PPtr<Renderer> > renderers;
    dynamic_array<PPtr<OcclusionPortal> > portals;
    source.SetUmbraTome(renderers, portals, tomeBytes.data(), (uint32_t)tomeBytes.size());
    const dynamic_array<uint8_t> full = WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    // A step of 37 is odd, so the cuts fall on every byte position within a 4-byte word. The last
    // 8 bytes are the counts of the two empty arrays; by stopping before them, each cut loses more
    // than those counts.
    for (size_t cut = 0; cut + 8 < full.size(); cut += 37)
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + (long)cut);
            SceneSettings& target = NewSceneSettings(false);
            LogCapture log;
            ReadObject(kind, bytes, tree, target);
            EXPECT_GE(log.Count("corrupted"), 1u) << cut << " " << ReaderName(kind);
            // Whatever arrived is a whole tome or none.
            if (target.GetUmbraTome() != nullptr)
            {
                EXPECT_EQ((int)tomeBytes.size(), Module().GetTomeSize(target.GetUmbraTome()));
            }
        }
}

// Checks the stored tail of both components and reads it back with each reader. The layouts
// differ: a portal stores its flag first, then centre and size, while an area stores size, centre
// and then the flag.
TEST_F(OcclusionTest, PortalAndAreaStoredForms)
{
    OcclusionPortal& portal = NewPortal("door");
    EXPECT_TRUE(portal.GetIsOpen());
    EXPECT_EQ(Vector3f(1, 1, 1), portal.GetSize());
    portal.SetIsOpen(false);
    const dynamic_array<uint8_t> portalBytes = WriteObject(portal, false);
    StoredBytes portalTail;
    // The flag takes one byte, and Align pads it to 4 so that the floats after it start on a word
    // boundary.
    portalTail.Put<uint8_t>(0).Align();
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
        portalTail.Put<float>(f);
    ASSERT_GE(portalBytes.size(), portalTail.bytes.size());
    EXPECT_EQ(portalTail.bytes, std::vector<uint8_t>(portalBytes.end() - (long)portalTail.bytes.size(), portalBytes.end()));

    OcclusionArea* area = static_cast<OcclusionArea*>(Object::Produce(kClassID_OcclusionArea, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.insert(m_Objects.begin(), area);
    area->Reset();
    EXPECT_TRUE(area->GetIsViewVolume());
    // Size and centre get six components that tell the two vectors apart, so storing them in the
    // wrong order would show. The flag is set to the opposite of its default for the same reason:
    // a copy whose flag was never read would not match.
    area->SetSize(Vector3f(2, 4, 6));
    area->SetCenter(Vector3f(1, 2, 3));
    area->SetIsViewVolume(false);
    const dynamic_array<uint8_t> areaBytes = WriteObject(*area, false);
    StoredBytes areaTail;
    for (float f : {2.0f, 4.0f, 6.0f, 1.0f, 2.0f, 3.0f})
        areaTail.Put<float>(f);
    areaTail.Put<uint8_t>(0).Align();
    ASSERT_GE(areaBytes.size(), areaTail.bytes.size());
    EXPECT_EQ(areaTail.bytes, std::vector<uint8_t>(areaBytes.end() - (long)areaTail.bytes.size(), areaBytes.end()));

    TypeTree portalTree, areaTree;
    GenerateTypeTree(portal, portalTree);
    GenerateTypeTree(*area, areaTree);
    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe, kSafeSwapped})
    {
        dynamic_array<uint8_t> pb = IsSwapped(kind) ? WriteObject(portal, true) : portalBytes;
        // A new portal starts open, so a closed copy proves that the flag came from the stored
        // bytes.
        OcclusionPortal& portalCopy = NewPortal("copy");
        ReadObject(kind, pb, portalTree, portalCopy);
        EXPECT_FALSE(portalCopy.GetIsOpen()) << ReaderName(kind);
        EXPECT_EQ(Vector3f(1, 1, 1), portalCopy.GetSize()) << ReaderName(kind);
        EXPECT_EQ(-1, portalCopy.GetPortalIndex()) << "the binding is not stored";

        dynamic_array<uint8_t> ab = IsSwapped(kind) ? WriteObject(*area, true) : areaBytes;
        OcclusionArea* areaCopy =
            static_cast<OcclusionArea*>(Object::Produce(kClassID_OcclusionArea, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.insert(m_Objects.begin(), areaCopy);
        ReadObject(kind, ab, areaTree, *areaCopy);
        EXPECT_EQ(Vector3f(2, 4, 6), areaCopy->GetSize()) << ReaderName(kind);
        EXPECT_EQ(Vector3f(1, 2, 3), areaCopy->GetCenter()) << ReaderName(kind);
        EXPECT_FALSE(areaCopy->GetIsViewVolume()) << ReaderName(kind);
    }
}

// The half sizes (1, 2, 3) are multiplied by the absolute scale (1, 1, 2), which gives (1, 2, 6);
// with the sign kept, x would be a negative extent. The centre keeps the sign: (1, 0, 1) becomes
// (-1, 0, 2), and the holder's position moves it to (9, 0, 2).
TEST_F(OcclusionTest, AnAreasGlobalExtentsTakeTheAbsoluteLossyScale)
{
    TestRenderer& holder = NewRenderer("holder", Vector3f(10, 0, 0));
    GameObject& go = *holder.GetGameObjectPtr();
    Transform& transform = *static_cast<Transform*>(go.GetTransformPtr());
    transform.SetLocalScale(Vector3f(-1, 1, 2));
    OcclusionArea* area = static_cast<OcclusionArea*>(Object::Produce(kClassID_OcclusionArea, 0, kMemBaseObject, kCreateObjectDefault));
    area->Reset();
    GameObject::AddComponentInternal(go, *area);
    m_Objects.push_back(area);
    area->SetSize(Vector3f(2, 4, 6));
    area->SetCenter(Vector3f(1, 0, 1));
    EXPECT_EQ(Vector3f(1, 2, 6), area->GetGlobalExtents());
    EXPECT_EQ(Vector3f(9, 0, 2), area->GetGlobalCenter());
}

// ---- a camera's culling with occlusion data --------------------------------------------------------

TEST_F(OcclusionTest, CullingWithATomeTakesTheStaticListFromTheQueryAndTestsTheOthersAgainstItsBuffer)
{
    // Goes through a camera's culling step by step: static query first, then the dynamic lists
    // against the buffer that the query leaves behind.
    const TestTome rooms = ThreeRooms(31);
    const std::vector<uint8_t> bytes = rooms.Write();
    dynamic_array<PPtr<Renderer> > renderers;
    for (size_t i = 0; i < rooms.objects.size(); ++i)
    {
        const TestSupport::TomeBox& b = rooms.objects[i].box;
        // Object 12 (room 1, seen through the first door) is on a layer the camera leaves out.
        TestRenderer& r = SceneRenderer("object", Vector3f((b.minimum[0] + b.maximum[0]) * 0.5f, 0, (b.minimum[2] + b.maximum[2]) * 0.5f),
                                        i == 12 ? 3 : 0);
        renderers.push_back(PPtr<Renderer>(&r));
    }
    TestRenderer& ahead = SceneRenderer("dynamic ahead", Vector3f(0, 0, 20));
    TestRenderer& behind = SceneRenderer("dynamic behind", Vector3f(0, 0, -20));
    SceneSettings& settings = NewSceneSettings();
    dynamic_array<PPtr<OcclusionPortal> > portals;
    settings.SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
    RendererScene& scene = GetRendererScene();
    scene.BeginCameraRender();
    ASSERT_EQ(31, scene.GetStaticObjectCount());

    const Vector3f eye(0, 0, -4);
    const TestCamera camera(eye);
    std::set<int> expectedStatic = ExpectedVisible(rooms, camera, eye, {});
    // Erasing has to remove exactly one entry. This shows that object 12 would be visible by its
    // position, so its absence below can only come from the layer mask.
    ASSERT_EQ(1u, expectedStatic.erase(12));
    {
        CullResults results;
        results.Init(scene.GetUmbraTome());
        ASSERT_NE(nullptr, results.sceneCullingOutput.umbraVisibility);
        // The static list is reserved by Init from the tome's object count, before any query runs,
        // because the visibility writes straight into it.
        ASSERT_EQ(31, results.sceneCullingOutput.visible[kStaticRenderers].reservedSize);
        SceneCullingParameters& record = results.sceneCullParameters;
        camera.Fill(record, eye);
        // Clears bit 3, the layer given to object 12. The query knows nothing of layers, so this
        // filter has to be applied to its result afterwards.
        record.cullingMask = ~(1u << 3);
        record.umbraTome = scene.GetUmbraTome();
        record.umbraGateState = scene.GetUmbraGateState();
        results.sceneCullingOutput.useUmbraOcclusion = true;
        record.renderers[kStaticRenderers] =
            RendererCullData(scene.GetStaticBoundingBoxes(), scene.GetStaticSceneNodes(), (uint32_t)scene.GetStaticObjectCount());
        record.renderers[kDynamicRenderers] =
            RendererCullData(scene.GetDynamicBoundingBoxes(), scene.GetDynamicSceneNodes(), (uint32_t)scene.GetDynamicObjectCount());
        CullStaticSceneWithUmbra(results.occlusionFence, record, results.sceneCullingOutput);
        results.InitDynamic(record.renderers);
        // The dynamic cull takes the occlusion fence as its dependency, since it reads the buffer
        // that the static query fills. Waiting for the culling fence afterwards therefore covers
        // both steps.
        CullDynamicScene(results.cullingFence, results.occlusionFence, record, results.sceneCullingOutput);
        SyncFence(results.cullingFence);

        ASSERT_TRUE(results.sceneCullingOutput.useUmbraOcclusion);
        const IndexList& visibleStatic = results.sceneCullingOutput.visible[kStaticRenderers];
        EXPECT_EQ(expectedStatic, std::set<int>(visibleStatic.indices, visibleStatic.indices + visibleStatic.size));
        // The dynamic list: the query's frustum keeps the renderer ahead and drops the one behind.
        const IndexList& visibleDynamic = results.sceneCullingOutput.visible[kDynamicRenderers];
        ASSERT_EQ(1, visibleDynamic.size);
        // Entries in the dynamic list count from the first dynamic node, while scene handles count
        // from the first static one. With 31 static nodes, a handle of 31 is dynamic index 0.
        EXPECT_EQ(ahead.GetSceneHandle() - scene.GetStaticObjectCount(), visibleDynamic.indices[0]);
        EXPECT_NE(behind.GetSceneHandle() - scene.GetStaticObjectCount(), visibleDynamic.indices[0]);
    }
}

// A directional light's casters when the camera culled with occlusion: the light's shadow culler
// is built from what the camera's query saw (its static objects and the combined list of visible
// dynamic boxes), and only casters whose shadow can fall on those stay, static and dynamic alike.
TEST_F(OcclusionTest, ADirectionalLightKeepsTheCastersWhoseShadowCanFallOnWhatTheCameraSaw)
{
    const TestTome rooms = ThreeRooms(31);
    const std::vector<uint8_t> bytes = rooms.Write();
    dynamic_array<PPtr<Renderer> > renderers;
    for (size_t i = 0; i < rooms.objects.size(); ++i)
    {
        const TestSupport::TomeBox& b = rooms.objects[i].box;
        TestRenderer& r =
            SceneRenderer("object", Vector3f((b.minimum[0] + b.maximum[0]) * 0.5f, 0, (b.minimum[2] + b.maximum[2]) * 0.5f));
        renderers.push_back(PPtr<Renderer>(&r));
    }
    // Dynamic renderers: one the camera sees (in the farthest room, through both doorways), one
    // above it, one above a static object the camera sees (object 2) and one above no seen object.
    TestRenderer& ahead = SceneRenderer("dynamic ahead", Vector3f(0, 0, 20));
    // At z 20 the caster is 24 units ahead, where a 60 degree view reaches only about 24 * 0.577 =
    // 13.9 up. At y 20 it is therefore not seen itself and can stay only because of the shadow it
    // drops on the renderer below.
    TestRenderer& overAhead = SceneRenderer("over the one ahead", Vector3f(0, 20, 20)); // above the view
    TestRenderer& overSeen = SceneRenderer("over a seen object", Vector3f(0, 5, -3));
    // At x 6 this one hangs between the static objects at x 4 and x 8 in the same row, so its
    // shadow falls on neither.
    TestRenderer& overNothing = SceneRenderer("over nothing seen", Vector3f(6, 5, -3));
    SceneSettings& settings = NewSceneSettings();
    dynamic_array<PPtr<OcclusionPortal> > portals;
    settings.SetUmbraTome(renderers, portals, bytes.data(), (uint32_t)bytes.size());
    RendererScene& scene = GetRendererScene();
    scene.BeginCameraRender();
    ASSERT_EQ(31, scene.GetStaticObjectCount());
    const int statics = scene.GetStaticObjectCount();

    const Vector3f eye(0, 0, -4);
    const TestCamera camera(eye);
    const std::set<int> seenStatic = ExpectedVisible(rooms, camera, eye, {});
    ASSERT_EQ(1u, seenStatic.count(2));
    // If the camera saw every static object, the comparison of static casters below would also
    // pass with no shadow culling at all.
    ASSERT_LT(seenStatic.size(), rooms.objects.size());
    CullResults results;
    results.Init(scene.GetUmbraTome());
    SceneCullingParameters& record = results.sceneCullParameters;
    camera.Fill(record, eye);
    record.cullingMask = 0xFFFFFFFFu;
    record.renderPath = 1; // forward
    record.umbraTome = scene.GetUmbraTome();
    record.umbraGateState = scene.GetUmbraGateState();
    // The shadow step gets to the camera's visibility and visible lists through this pointer, so
    // it has to be set before the casters are culled.
    record.sceneCullingOutput = &results.sceneCullingOutput;
    results.sceneCullingOutput.useUmbraOcclusion = true;
    record.renderers[kStaticRenderers] =
        RendererCullData(scene.GetStaticBoundingBoxes(), scene.GetStaticSceneNodes(), (uint32_t)statics);
    record.renderers[kDynamicRenderers] =
        RendererCullData(scene.GetDynamicBoundingBoxes(), scene.GetDynamicSceneNodes(), (uint32_t)scene.GetDynamicObjectCount());
    CullStaticSceneWithUmbra(results.occlusionFence, record, results.sceneCullingOutput);
    results.InitDynamic(record.renderers);
    CullDynamicScene(results.cullingFence, results.occlusionFence, record, results.sceneCullingOutput);
    SyncFence(results.cullingFence);
    ASSERT_TRUE(results.sceneCullingOutput.useUmbraOcclusion);
    const IndexList& seenDynamic = results.sceneCullingOutput.visible[kDynamicRenderers];
    ASSERT_EQ(1, seenDynamic.size);
    ASSERT_EQ(ahead.GetSceneHandle() - statics, seenDynamic.indices[0]);

    // The camera's shadow record: its frustum, every layer, no layer distances.
    ShadowCullData* data = new (OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), 16)) ShadowCullData();
    // The results take the block over; the test does not release it itself. It comes from the same
    // job allocator, with 16-byte alignment.
    results.shadowCullData = data;
    data->worldToClip = data->shadowWorldToClip = data->cullingMatrix = camera.worldToClip;
    InvertMatrix4x4_Full(camera.worldToClip.GetPtr(), data->shadowClipToWorld.GetPtr());
    for (int i = 0; i < 6; ++i)
    {
        data->shadowFrustumPlanes[i] = camera.planes[i];
        // Plane distances are in world units only when the normal has length 1, so the planes are
        // normalised before they are stored for both the shadow and the camera frustum.
        data->shadowFrustumPlanes[i].NormalizeRobust();
        data->cameraFrustumPlanes[i] = data->shadowFrustumPlanes[i];
    }
    data->cullingMask = 0xFFFFFFFFu;
    data->cameraPosition = eye;
    data->viewDirection = Vector3f(0, 0, 1);
    data->projectionNear = data->nearClip = 0.3f;
    data->projectionFar = data->farClip = data->shadowDistance = 100.0f;
    data->shadowFarRatio = 1.0f;
    data->fieldOfView = 60.0f;
    data->aspect = 1.0f;
    for (float& distance : data->layerCullDistances)
        distance = 0.0f;

    // The light shines straight down.
    SharedLightData* light = new (OSTRA_MALLOC(kMemTempJobAlloc, sizeof(SharedLightData))) SharedLightData(kMemTempJobAlloc);
    light->m_Type = kLightDirectional;
    light->m_CullingMask = 0xFFFFFFFFu;
    light->m_Shadows.m_Type = 1;
    Matrix4x4f m = Matrix4x4f::identity;
    // The third axis is the direction in which the light shines, here (0, -1, 0). The first two
    // are chosen so that their cross product gives the third, which keeps the basis a pure
    // rotation without mirroring.
    m.SetBasis(Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    light->m_LocalToWorld = m;
    InvertMatrix4x4_Full(m.GetPtr(), light->m_WorldToLocal.GetPtr());
    ActiveLight active;
    active.lightData = light; // the active lights release it
    active.isOnScreen = true;
    active.withinShadowRange = true;
    active.type = kLightDirectional;
    active.cullingMask = 0xFFFFFFFFu;
    results.activeLights.lights.push_back(active);
    // The light is put into the list by hand, without light culling, so the counters that normally
    // go with it have to be set here as well.
    results.activeLights.numDirLights = 1;
    results.activeLights.hasMainLight = true;
    ASSERT_EQ(1, AddShadowedLights(results, 0, 1));
    CullDirectionalShadowCasters(1, record, results);

    // The combined list: the visible dynamic entries as positions in lists 1 to 4 laid end to end
    // (list 1 first), beside their boxes' corners.
    ASSERT_EQ(1u, results.combinedDynamicVisibleList.size());
    EXPECT_EQ(seenDynamic.indices[0], results.combinedDynamicVisibleList[0]);
    // Two entries belong to each box, its minimum and then its maximum, so one visible dynamic
    // renderer gives a size of 2.
    ASSERT_EQ(2u, results.combinedDynamicBounds.size());
    const AABB& aheadBox = scene.GetDynamicBoundingBoxes()[seenDynamic.indices[0]];
    EXPECT_EQ(aheadBox.GetMin(), results.combinedDynamicBounds[0]);
    EXPECT_EQ(aheadBox.GetMax(), results.combinedDynamicBounds[1]);

    const ShadowedLight& entry = results.shadowedLights[0];
    EXPECT_NE(nullptr, entry.umbraShadowCuller);
    // Straight down, each static object can shadow only itself: exactly the seen ones stay.
    const IndexList& staticCasters = entry.cullingOutput.visible[kStaticRenderers];
    EXPECT_EQ(seenStatic, std::set<int>(staticCasters.indices, staticCasters.indices + staticCasters.size));
    const IndexList& dynamicCasters = entry.cullingOutput.visible[kDynamicRenderers];
    // The renderer ahead is kept because it is itself among the boxes the camera saw. The other
    // two are outside the view and stay only because they hang over something seen.
    const std::set<int> expectedDynamic = {ahead.GetSceneHandle() - statics, overAhead.GetSceneHandle() - statics,
                                           overSeen.GetSceneHandle() - statics};
    EXPECT_EQ(expectedDynamic, std::set<int>(dynamicCasters.indices, dynamicCasters.indices + dynamicCasters.size));
    EXPECT_EQ(0u, std::set<int>(dynamicCasters.indices, dynamicCasters.indices + dynamicCasters.size)
                      .count(overNothing.GetSceneHandle() - statics));
}

// Shuts the near door and checks what the camera's finished query then does for lights and
// culling-group spheres. Lights marked precise are tested against the reached rooms, the others
// only against the frustum.
TEST_F(OcclusionTest, LocalLightsAndCullingGroupSpheresAreTestedAgainstTheCamerasQuery)
{
    const TestTome rooms = ThreeRooms(31);
    const std::vector<uint8_t> bytes = rooms.Write();
    const Umbra::Tome* tome = Module().LoadUmbraTome(bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(nullptr, tome);
    // The near door is shut: the camera in room 0 reaches room 0 alone.
    std::vector<uint8_t> gateState(tome->getGateStateSize(), 0);
    // The temporary only gives access to the bytes of gateState, so the closed door is still
    // recorded there after it is gone.
    Umbra::GateStateVector(gateState.data(), gateState.size(), true).setState(0, false);
    const Vector3f eye(0, 0, -4);
    const TestCamera camera(eye);
    SceneCullingParameters params;
    camera.Fill(params, eye);
    params.umbraTome = tome;
    params.umbraGateState = gateState.data();
    CullingOutput output;
    InitUmbraCullingOutput(output, tome);
    ASSERT_NE(nullptr, output.umbraVisibility);
    output.useUmbraOcclusion = true;
    params.sceneCullingOutput = &output;
    JobFence fence;
    CullStaticSceneWithUmbra(fence, params, output);
    SyncFence(fence);
    ASSERT_TRUE(output.useUmbraOcclusion);

    // Candidates: 0 room 0 (precise), 1 room 2 (precise), 2 room 2 (not precise), 3 behind the
    // camera (not precise), 4 room 0 (precise).
    const Vector4f spheres[5] = {Vector4f(0, 0, 0, 1), Vector4f(0, 0, 20, 1), Vector4f(1, 0, 20, 1), Vector4f(0, 0, -20, 1),
                                 Vector4f(2, 0, 1, 1)};
    const int precise[5] = {1, 1, 0, 0, 1};
    // The last entry names no light of the job: it is dropped, never read.
    int32_t candidates[7] = {-1, 0, 1, 2, 3, 4, 9};
    IndexList visible;
    visible.indices = candidates;
    visible.size = 7;
    visible.reservedSize = 7;
    LocalLightCullJobData job = {&params, spheres, 5, precise, nullptr, nullptr, &visible};
    // The range starts at 1 and covers six entries, so the -1 in front belongs to someone else and
    // must come through untouched. Survivors are packed from the start of the range.
    BlockRange range = {1, 6, 1};
    Module().OcclusionCullLocalLights(job, range);
    // The precise lights that meet a reached room first, then the others the frustum sees.
    EXPECT_EQ(3u, range.rangeSize);
    EXPECT_EQ((std::vector<int>{-1, 0, 4, 2}), std::vector<int>(candidates, candidates + 4));

    // Culling-group spheres: the buffer sees what the query's frustum sees.
    uint8_t states[2] = {0, 0x80};
    const Vector4f groupSpheres[2] = {Vector4f(0, 0, 30, 1), Vector4f(0, 0, -30, 1)};
    ASSERT_TRUE(CullSpheresWithUmbraBuffer(&output, groupSpheres, 0, 2, states, 0x80, true));
    EXPECT_EQ(0x80, states[0]);
    EXPECT_EQ(0, states[1]);
    // Without occlusion the caller tests the planes itself.
    output.useUmbraOcclusion = false;
    EXPECT_FALSE(CullSpheresWithUmbraBuffer(&output, groupSpheres, 0, 2, states, 0x80, true));

    // The visibility goes first, then the lists, and the tome last, because the visibility was
    // allocated for that tome.
    ReleaseUmbraCullingOutput(output);
    EXPECT_EQ(nullptr, output.umbraVisibility);
    DestroyCullingOutput(output);
    Module().CleanupUmbraTomeData(tome);
}
