// Level-of-detail selection as a camera sees it: the distances of a three-level group under a
// 60-degree camera, cross-fade bands, animated fades, renderer level masks, and the component's
// stored form and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "RendererTestSupport.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Meshes/MeshTypes.h" // the stored form of Vector3f
#include "Runtime/Serialize/ProxyTransfer.h"

using namespace RendererTestSupport;

namespace LODGroupTestsSupport
{
// Selection refreshes a camera's values at most once per millisecond, so the test owns the clock.
class ManualClock : public IUtilityPlayerServices
{
public:
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return std::string(); }
    std::string GetTemporaryCachePath() override { return std::string(); }
    double GetTimeSinceStartup() override { return now; }
    // Time in seconds, which a test may move directly. Frame advances it by a whole frame, and the
    // fade test moves it by half a millisecond to stay inside one refresh interval.
    double now = 10.0;
};

class LODGroupTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The services keep pointing at a member of this fixture, so TearDown has to put nullptr
        // back before the fixture goes away.
        SetUtilityPlayerServices(&m_Clock);
        LODGroupManager& manager = GetLODGroupManager();
        // The manager is global, so bias and maximum level are set to neutral values here and
        // again in TearDown. A test that changes them then does not shift the distances of the
        // next one.
        manager.SetLODBias(1.0f);
        manager.SetMaximumLODLevel(0);
    }

    void TearDown() override
    {
        // Destroying an object does not deactivate it: release the manager slots first.
        for (GameObject* go : m_GroupObjects)
            go->Deactivate();
        // The pointers are dropped before the base TearDown, and a test that has already
        // deactivated its groups clears the list itself so that the loop above finds nothing to
        // do.
        m_GroupObjects.clear();
        // Frame passes nullptr as its camera, so the state to discard between tests is the one
        // kept under that same null key.
        GetLODGroupManager().DestroyCameraLODData(nullptr);
        GetLODGroupManager().SetLODBias(1.0f);
        GetLODGroupManager().SetMaximumLODLevel(0);
        SetUtilityPlayerServices(nullptr);
        RendererTest::TearDown();
    }

    // Builds one level per height, finest first, and gives level i the i-th renderer list. Missing
    // lists leave their levels empty: three heights with two lists give a third level without
    // renderers. Fade widths keep their default, so a test that needs a band sets it on the
    // result.
    static std::vector<LODGroup::LOD> Levels(std::initializer_list<float> heights,
                                             const std::vector<std::vector<Renderer*>>& renderers = {})
    {
        std::vector<LODGroup::LOD> levels;
        size_t i = 0;
        for (float height : heights)
        {
            LODGroup::LOD level;
            level.screenRelativeHeight = height;
            // There may be fewer renderer lists than heights, or none at all, so the index is
            // checked before the list is read.
            if (i < renderers.size())
                for (Renderer* renderer : renderers[i])
                {
                    LODGroup::LODRenderer entry;
                    entry.renderer = PPtr<Renderer>(renderer);
                    level.renderers.push_back(entry);
                }
            levels.push_back(level);
            ++i;
        }
        return levels;
    }

    // An unregistered group component without a game object.
    LODGroup& LooseGroup()
    {
        LODGroup* group = static_cast<LODGroup*>(Object::Produce(kClassID_LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
        group->Reset();
        m_Objects.push_back(group);
        return *group;
    }

    // A group of size 1 on an active game object at the origin, registered in the global manager.
    LODGroup& NewGroup(const char* name, const std::vector<LODGroup::LOD>& levels, int fadeMode = LODGroup::kFadeModeNone,
                       bool animate = false)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        LODGroup* group = static_cast<LODGroup*>(Object::Produce(kClassID_LODGroup, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        GameObject::AddComponentInternal(*go, *group);
        transform->Reset();
        transform->AwakeFromLoad(1);
        group->Reset();
        group->SetFadeMode((LODGroup::LODFadeMode)fadeMode);
        group->SetAnimateCrossFading(animate);
        // The levels, fade mode and animation flag are in place before the object is activated, so
        // the group has its final settings when it registers with the manager.
        group->SetLODArray(levels);
        m_Objects.push_back(go);
        m_Objects.push_back(transform);
        m_Objects.push_back(group);
        // Recorded before activation so that TearDown can deactivate the object and release its
        // manager slot.
        m_GroupObjects.push_back(go);
        go->Activate();
        group->AwakeFromLoad(0);
        return *group;
    }

    // One frame of a perspective camera `distance` in front of the origin: the manager's masks and
    // fades for that camera.
    LODDataArray Frame(float distance, float fieldOfView = 60.0f, float deltaTime = 1.0f / 60.0f)
    {
        // The default step of 1/60 s is about 16.7 ms, well over the one-millisecond refresh
        // limit, so a call with the default step gets fresh values and not those of the call
        // before.
        m_Clock.now += deltaTime;
        CullingParameters params;
        // Groups from NewGroup sit at the origin, so the offset along z is exactly the camera
        // distance that the tests reason about.
        params.lodParams.cameraPosition = Vector3f(0.0f, 0.0f, -distance);
        params.lodParams.fieldOfView = fieldOfView;
        return GetLODGroupManager().CalculateLODDataArray(params, nullptr, deltaTime);
    }

    // Reads the width of a level's distance fade. The slot stores it as the bit pattern of a float
    // in a 32-bit integer, and memcpy recovers it without breaking aliasing rules. In an animated
    // group the same word holds the kFadeDataAnimated marker, so the result has a meaning for
    // distance fades only.
    static float FadeBand(const LODGroup& group, int level)
    {
        float band;
        const uint32_t bits = GetLODGroupManager().GetSelectionData(group.GetLODGroupManagerIndex()).lodFadeData[level];
        memcpy(&band, &bits, sizeof(band));
        return band;
    }

    ManualClock m_Clock;
    std::vector<GameObject*> m_GroupObjects;
};
} // namespace LODGroupTestsSupport
using namespace LODGroupTestsSupport;

TEST_F(LODGroupTest, TheLevelFollowsDistanceBiasAndMaximumLevel)
{
    // Size 1 under 60 degrees: level 0 up to 1.443, level 1 up to 2.887, level 2 up to 8.660.
    LODGroup& group = NewGroup("g", Levels({0.6f, 0.3f, 0.1f}));
    const int slot = group.GetLODGroupManagerIndex();
    // Slot 0 is reserved, so a registered group has a positive index.
    ASSERT_GT(slot, 0);
    const LODGroupManager::LODSelectionData& data = GetLODGroupManager().GetSelectionData(slot);
    // A level ends at size divided by screen height: 1 / 0.6 = 1.667 for level 0 and 1 / 0.1 = 10
    // for the last. These are relative distances, to be compared with the camera distance times 2
    // * tan(fov / 2), which is 1.1547 at 60 degrees.
    EXPECT_NEAR(1.0f / 0.6f, data.lodDistances[0], 1e-5f);
    EXPECT_NEAR(10.0f, data.maxDistance, 1e-4f);

    struct Case
    {
        float distance;
        float bias;
        int maximumLevel;
        float fieldOfView;
        // Bit n stands for level n, and 0 means that the group is culled.
        unsigned mask;
    };
    // The distances straddle the thresholds. At 60 degrees 1.40 becomes 1.617, below 1.667, while
    // 1.49 becomes 1.720 and falls to level 1. A bias of 2 halves the relative distance, so 2.80
    // gives 1.617 and still shows level 0. Maximum levels 1 and 2 cut off the finer levels even at
    // distance 1.00, and 3 lies past the last level, so nothing is left to show.
    const Case cases[] = {
        {1.40f, 1, 0, 60, 0b001}, {1.49f, 1, 0, 60, 0b010}, {2.85f, 1, 0, 60, 0b010}, {2.93f, 1, 0, 60, 0b100},
        {8.60f, 1, 0, 60, 0b100}, {8.70f, 1, 0, 60, 0},     {2.80f, 2, 0, 60, 0b001}, {17.2f, 2, 0, 60, 0b100},
        {17.4f, 2, 0, 60, 0},     {1.00f, 1, 1, 60, 0b010}, {1.00f, 1, 2, 60, 0b100}, {1.00f, 1, 3, 60, 0},
        // A narrower view makes the group larger on screen: 30 degrees keeps level 0 up to 3.110.
        {3.00f, 1, 0, 30, 0b001}, {3.20f, 1, 0, 30, 0b010},
    };
    for (const Case& c : cases)
    {
        GetLODGroupManager().SetLODBias(c.bias);
        GetLODGroupManager().SetMaximumLODLevel(c.maximumLevel);
        const LODDataArray result = Frame(c.distance, c.fieldOfView);
        // The result arrays are indexed by slot, so the count has to exceed the slot before the
        // masks are read.
        ASSERT_GT(result.count, (uint32_t)slot);
        EXPECT_EQ(c.mask, result.masks[slot]) << c.distance << " bias " << c.bias << " max " << c.maximumLevel;
        EXPECT_EQ(0u, result.masks[0]) << "the reserved slot";
    }
}

// Groups beyond their last level are culled without reading their whole slot: that must not hide a
// forced level, an animated fade out of the last level, or the thresholds of a group that moved into a
// removed group's slot.
TEST_F(LODGroupTest, BeyondTheLastLevelForcedLevelsFadeOutsAndMovedSlotsStillSelect)
{
    // With a single level ending at 1.667 this group is culled much earlier than the others. It is
    // also registered first, which gives it a lower slot for the last group to move into.
    LODGroup& small = NewGroup("small", Levels({0.6f}));
    LODGroup& forced = NewGroup("forced", Levels({0.6f, 0.3f, 0.1f}));
    LODGroup& animated = NewGroup("animated", Levels({0.6f, 0.3f, 0.1f}), LODGroup::kFadeModeCrossFade, true);
    LODGroup& last = NewGroup("last", Levels({0.6f, 0.3f, 0.1f}));
    ForceLODLevel(forced, 1);
    const int animatedSlot = animated.GetLODGroupManagerIndex();
    // Level 2 has to be on show before the camera jumps away, because a fade needs a level to
    // start from. 5.0 is 5.77 in relative distance, between 3.33 and 10.
    EXPECT_EQ(0b100u, Frame(5.0f).masks[animatedSlot]);
    LODDataArray beyond = Frame(20.0f);
    // 20 is 23.1 in relative distance, far past the end at 10, yet the forced group still reports
    // level 1.
    EXPECT_EQ(0b010u, beyond.masks[forced.GetLODGroupManagerIndex()]);
    EXPECT_EQ(0b1100u, beyond.masks[animatedSlot]) << "fading from the last level into the culled bit";
    // Forty frames at 1/60 s are 0.67 s, longer than the half-second fade. Afterwards bit 3 alone
    // remains, the bit just past the three real levels.
    for (int frame = 0; frame < 40; ++frame)
        beyond = Frame(20.0f);
    EXPECT_EQ(0b1000u, beyond.masks[animatedSlot]);
    EXPECT_EQ(0u, beyond.masks[last.GetLODGroupManagerIndex()]);

    // At 3 the one-level group is culled and the three-level one shows level 2; the latter takes the
    // former's slot when it goes.
    const int smallSlot = small.GetLODGroupManagerIndex();
    // 3 is 3.46 in relative distance: past the single level's 1.667, and just past 3.33, where
    // level 2 begins for the other groups.
    EXPECT_EQ(0u, Frame(3.0f).masks[smallSlot]);
    small.GetGameObjectPtr()->Deactivate();
    // Removing a slot moves the last group into the gap, so a slot index read earlier may now
    // belong to another group. Thresholds left over from the removed group would give mask 0 in
    // the next check, where the moved group has to show level 2.
    ASSERT_EQ(smallSlot, last.GetLODGroupManagerIndex());
    EXPECT_EQ(0b100u, Frame(3.0f).masks[smallSlot]);
}

TEST_F(LODGroupTest, AFadeWidthOfHalfCrossFadesTheLastPartOfTheLevelsBand)
{
    // Level 0's band in relative distance is 1.25 to 1.667: under 60 degrees, 1.083 to 1.443.
    TestRenderer& fine = SceneRenderer("fine");
    TestRenderer& coarse = SceneRenderer("coarse");
    std::vector<LODGroup::LOD> levels = Levels({0.6f, 0.3f, 0.1f}, {{&fine}, {&coarse}});
    // The levels are edited before NewGroup receives them. Only level 0 gets a width, so level 1
    // must come out with a band of zero.
    levels[0].fadeTransitionWidth = 0.5f;
    LODGroup& group = NewGroup("g", levels, LODGroup::kFadeModeCrossFade);
    const int slot = group.GetLODGroupManagerIndex();
    // The expected band is 1.667 - 1.25 = 0.417 in relative distance, the divisor of the fades in
    // the table below.
    EXPECT_NEAR(1.0f / 0.6f - 1.25f, FadeBand(group, 0), 1e-5f);
    EXPECT_EQ(0.0f, FadeBand(group, 1)) << "no width, no band";

    struct Case
    {
        float distance;
        unsigned mask;
        float fade; // the slot's fade: how far the finer level still is from its end
    };
    // Turns a camera distance into a relative one for a group of size 1 under 60 degrees, about
    // 1.1547.
    const float tan30x2 = 2.0f * std::tan(3.14159265f / 6.0f);
    // The fade runs from 1 at the start of the band to 0 at its end. For 1.30 the relative
    // distance is 1.501, so the fade is (1.667 - 1.501) / 0.417 = 0.397; for 1.10 it is 0.952. The
    // first and last rows lie just outside the band, where a single level shows and the fade is 0.
    const Case cases[] = {
        {1.05f, 0b001, 0.0f},
        {1.10f, 0b011, (1.0f / 0.6f - 1.10f * tan30x2) / (1.0f / 0.6f - 1.25f)},
        {1.30f, 0b011, (1.0f / 0.6f - 1.30f * tan30x2) / (1.0f / 0.6f - 1.25f)},
        {1.45f, 0b010, 0.0f},
    };
    for (const Case& c : cases)
    {
        const LODDataArray result = Frame(c.distance);
        EXPECT_EQ(c.mask, result.masks[slot]) << c.distance;
        EXPECT_NEAR(c.fade, result.fades[slot], 1e-4f) << c.distance;
        if (c.mask == 0b011)
        {
            // Both renderers draw, with complementary fades.
            const float f = LODGroupManager::CalculateLODFade((unsigned)slot, 0b001, result.masks, result.fades);
            // The slot holds one fade, that of the finer level. The coarser level gets the rest,
            // so at 1.30 the pair is 0.397 and 0.603 and adds up to 1.
            const float g = LODGroupManager::CalculateLODFade((unsigned)slot, 0b010, result.masks, result.fades);
            EXPECT_NEAR(c.fade, f, 1e-4f);
            EXPECT_NEAR(1.0f - c.fade, g, 1e-4f);
        }
    }
    // The scene nodes carry the renderers' level bits, and extraction's lookup reads them.
    const SceneNode& node = GetRendererScene().GetRendererNode(fine.GetSceneHandle());
    EXPECT_EQ(1u, node.lodIndexMask);
    const LODDataArray result = Frame(1.30f);
    // This overload takes the group slot and level mask from the node, so it has to agree with the
    // values worked out by hand for both renderers.
    EXPECT_NEAR(cases[2].fade, LODGroupManager::CalculateLODFade(&result, node), 1e-4f);
    const SceneNode& coarseNode = GetRendererScene().GetRendererNode(coarse.GetSceneHandle());
    EXPECT_NEAR(1.0f - cases[2].fade, LODGroupManager::CalculateLODFade(&result, coarseNode), 1e-4f);

    // Added straight to a queue (no culling pass, so no LOD data), the fading renderer draws unfaded.
    ASSERT_GT(cases[2].fade, 0.1f);
    Material& material = NewMaterial("fading");
    // One material gives the renderer one node in the queue, which the count below relies on.
    fine.SetMaterialCount(1);
    fine.SetMaterial(PPtr<Material>(&material), 0);
    RenderNodeQueue queue(kMemTempJobAlloc);
    BaseRenderer* direct[] = {&fine};
    AddRenderersToRenderNodeQueue(direct, 1, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    // The group is in the middle of a fade at this moment, so the disabled value shows that the
    // direct path does not pick up the group's state.
    EXPECT_EQ(LODGroupManager::kLODFadeDisabled, queue.GetNode(0).lodFade);
}

TEST_F(LODGroupTest, AnAnimatedFadeLastsThirtyFramesAtSixtyFramesASecond)
{
    LODGroup& group = NewGroup("g", Levels({0.6f, 0.3f, 0.1f}), LODGroup::kFadeModeCrossFade, true);
    const int slot = group.GetLODGroupManagerIndex();
    // Half a second at 60 frames a second gives the 30 fading frames counted below.
    EXPECT_EQ(0.5f, GetLODGroupManager().GetCrossFadeAnimationDuration());
    // This first frame settles the group on level 0, since 1.0 is 1.155 in relative distance. The
    // fade then has a level to leave.
    EXPECT_EQ(0b001u, Frame(1.0f).masks[slot]);

    // Stepping back into level 1's band starts a fade that runs on time, not on distance.
    int fadingFrames = 0;
    unsigned last = 0;
    // Starts above the range of a fade so that the first fading frame passes the strictly falling
    // check.
    float previousFade = 2.0f;
    // 2.0 is 2.31 in relative distance, inside level 1 and clear of both ends. The loop outlasts
    // the fade by 15 frames, so it also shows that the group settles on level 1 and the fade does
    // not start again.
    for (int frame = 0; frame < 45; ++frame)
    {
        const LODDataArray result = Frame(2.0f);
        last = result.masks[slot];
        if (last == 0b011)
        {
            ++fadingFrames;
            EXPECT_LT(result.fades[slot], previousFade) << frame;
            previousFade = result.fades[slot];
        }
    }
    EXPECT_EQ(30, fadingFrames);
    EXPECT_EQ(0b010u, last);

    // Two culls of one camera within a millisecond advance the fade once.
    EXPECT_EQ(0b001u, Frame(1.0f).masks[slot] & 0b001u);
    const float once = Frame(1.0f).fades[slot];
    // The parameters are built by hand here because Frame would move the clock by a whole frame.
    // Half a millisecond stays inside the refresh interval, so the full 1/60 s passed below must
    // not be added to the fade, and the two values have to match exactly.
    m_Clock.now += 0.0005;
    CullingParameters params;
    params.lodParams.cameraPosition = Vector3f(0.0f, 0.0f, -1.0f);
    const LODDataArray again = GetLODGroupManager().CalculateLODDataArray(params, nullptr, 1.0f / 60.0f);
    EXPECT_EQ(once, again.fades[slot]);
}

TEST_F(LODGroupTest, ARendererInLevelsZeroAndTwoGetsMask101AndASecondGroupIsRefused)
{
    TestRenderer& shared = SceneRenderer("shared");
    TestRenderer& middle = SceneRenderer("middle");
    LogCapture first;
    // One renderer in levels 0 and 2 combines bits 0b001 and 0b100 into 0b101.
    LODGroup& group = NewGroup("near group", Levels({0.6f, 0.3f, 0.1f}, {{&shared}, {&middle}, {&shared}}));
    EXPECT_EQ(0u, first.Size()) << "two levels of one group are no conflict";
    unsigned index = 0, mask = 0;
    group.GetLODGroupIndexAndMask(&shared, &index, &mask);
    EXPECT_EQ(0b101u, mask);
    EXPECT_EQ((unsigned)group.GetLODGroupManagerIndex(), index);
    group.GetLODGroupIndexAndMask(&middle, &index, &mask);
    EXPECT_EQ(0b010u, mask);
    const SceneNode& node = GetRendererScene().GetRendererNode(shared.GetSceneHandle());
    EXPECT_EQ(0b101u, node.lodIndexMask);
    EXPECT_EQ((unsigned)group.GetLODGroupManagerIndex(), (unsigned)node.lodGroupIndex);
    EXPECT_EQ(&group, shared.GetLODGroup());

    // A fresh capture, opened before the second group registers, so it holds that group's messages
    // alone.
    LogCapture log;
    LODGroup& other = NewGroup("far group", Levels({0.5f}, {{&shared}}));
    EXPECT_GE(log.Count("Renderer 'shared' is registered with more than one LODGroup ('far group' and 'near group')."), 1u);
    // The conflict may be logged more than once, so the count is not fixed. Comparing it with the
    // size of the log shows that nothing else was written.
    EXPECT_EQ(log.Count("Renderer 'shared' is registered with more than one LODGroup"), log.Size());
    // The first group keeps the renderer and its mask, and the second one ends up without cached
    // renderers.
    EXPECT_EQ(&group, shared.GetLODGroup());
    EXPECT_EQ(0b101u, GetRendererScene().GetRendererNode(shared.GetSceneHandle()).lodIndexMask);
    EXPECT_TRUE(other.GetCachedRenderers().empty());
}

// A scene node names its group's slot in 16 bits: a group past the last slot it can name is refused
// (it then stands aside like a disabled group) instead of taking a slot that wraps onto another.
TEST_F(LODGroupTest, AGroupPastTheLastSlotANodeCanNameIsRefused)
{
    LODGroupManager& manager = GetLODGroupManager();
    // Remembered so that the manager can be brought back to this size at the end of the test.
    const size_t before = manager.GetSlotCount();
    // One unregistered group fills the table by being added straight to the manager again and
    // again, which avoids creating tens of thousands of game objects.
    LODGroup& filler = LooseGroup();
    manager.ReserveInternalArrays((unsigned)LODGroupManager::kMaxLODGroupSlot + 1);
    while (manager.GetSlotCount() <= (size_t)LODGroupManager::kMaxLODGroupSlot)
        ASSERT_NE(0, manager.AddLODGroup(filler, Vector3f(0, 0, 0), 1.0f));
    // Slots count from 0 and include the reserved one, so a full table has one slot more than the
    // highest index.
    ASSERT_EQ((size_t)LODGroupManager::kMaxLODGroupSlot + 1, manager.GetSlotCount());

    TestRenderer& member = SceneRenderer("member");
    LogCapture log;
    LODGroup& refused = NewGroup("one too many", Levels({0.5f}, {{&member}}));
    EXPECT_LE(1u, log.Count("Too many LOD groups: LODGroup 'one too many' is not added (at most 65535 are active at once)."));
    // Index 0, the reserved slot, marks a group without a place of its own. The member's node
    // carries the same 0 and therefore points at no other group.
    EXPECT_EQ(0, refused.GetLODGroupManagerIndex());
    EXPECT_EQ((size_t)LODGroupManager::kMaxLODGroupSlot + 1, manager.GetSlotCount());
    EXPECT_EQ(0u, (unsigned)GetRendererScene().GetRendererNode(member.GetSceneHandle()).lodGroupIndex);

    // With a slot free again the next group gets the last one a node can name.
    manager.RemoveLODGroup((int)manager.GetSlotCount() - 1);
    LODGroup& fits = NewGroup("fits", Levels({0.5f}));
    EXPECT_EQ(LODGroupManager::kMaxLODGroupSlot, fits.GetLODGroupManagerIndex());
    for (GameObject* go : m_GroupObjects)
        go->Deactivate();
    // The groups are deactivated before the manual removal so that the loop below, which works
    // from the end, takes out filler slots and not one that a live group still counts as its own.
    m_GroupObjects.clear();
    while (manager.GetSlotCount() > before)
        manager.RemoveLODGroup((int)manager.GetSlotCount() - 1);
}

TEST_F(LODGroupTest, EightLevelsDropAnimationAndANinthLevelIsDropped)
{
    LogCapture log;
    LODGroup& group = NewGroup("eight", Levels({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}),
                               LODGroup::kFadeModeCrossFade, true);
    // The ninth height, 0.1, is gone and the eighth, 0.2, is now the last. It ends at 1 / 0.2 = 5
    // in relative distance, or 4.33 under 60 degrees. The culling check at 4.43 would still see a
    // level if the ninth had survived.
    ASSERT_EQ(8, group.GetLODCount());
    EXPECT_EQ(0.2f, group.GetLOD(7).screenRelativeHeight);
    EXPECT_GE(log.Count("Animated Cross-fading is disabled for LODGroups with 8 LODs."), 1u);
    const LODGroupManager::LODSelectionData& data = GetLODGroupManager().GetSelectionData(group.GetLODGroupManagerIndex());
    EXPECT_EQ(8u, data.lodCount);
    // The fade words are zero because the animation was dropped and the levels have no fade width,
    // so neither an animated nor a distance fade is left.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0u, data.lodFadeData[i]) << i;
    // Beyond the eighth level's distance the group is culled, not faded into a ninth bit.
    EXPECT_EQ(0u, Frame(1.0f / 0.2f / (2.0f * std::tan(3.14159265f / 6.0f)) + 0.1f).masks[group.GetLODGroupManagerIndex()]);

    // Seven levels keep the animation.
    LogCapture quiet;
    // The culled state of an animated fade takes the bit after the last level, as bit 3 did for
    // three levels. Seven levels put it in bit 7, while eight would need bit 8.
    LODGroup& seven = NewGroup("seven", Levels({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f}), LODGroup::kFadeModeCrossFade, true);
    EXPECT_EQ(0u, quiet.Count("Animated Cross-fading"));
    EXPECT_EQ((uint32_t)LODGroupManager::kFadeDataAnimated,
              GetLODGroupManager().GetSelectionData(seven.GetLODGroupManagerIndex()).lodFadeData[3]);
}

TEST_F(LODGroupTest, AHeightOfZeroNeverCullsByDistanceAndNaNNeverBreaksSelection)
{
    // A last height of 0 leaves level 2 without an end. The distance 9.0 is already past the 8.66
    // at which a height of 0.1 would cull.
    LODGroup& group = NewGroup("g", Levels({0.6f, 0.3f, 0.0f}));
    const int slot = group.GetLODGroupManagerIndex();
    for (float distance : {9.0f, 1e6f, 1e18f})
        EXPECT_EQ(0b100u, Frame(distance).masks[slot]) << distance;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    TestRenderer& broken = SceneRenderer("broken");
    // One NaN sits in the centre and one in the extents, so both parts of the bounds reach the
    // group's bounding box calculation.
    broken.SetLocalBounds(AABB(Vector3f(nan, 0, 0), Vector3f(0.5f, nan, 0.5f)));
    LODGroup& bad = NewGroup("bad", Levels({0.6f, 0.3f, 0.1f}, {{&broken}}));
    CalculateLODGroupBoundingBox(bad);
    bad.SetLocalReferencePoint(Vector3f(nan, 0, 0));
    // The last distance is NaN itself, which puts it in the camera position as well as in the
    // group.
    for (float distance : {1.0f, 5.0f, nan})
    {
        const LODDataArray result = Frame(distance);
        const unsigned mask = result.masks[bad.GetLODGroupManagerIndex()];
        // The group has no fade mode, so whatever the comparisons make of NaN, the mask may name
        // at most one level and must not combine several.
        EXPECT_TRUE(mask == 0 || mask == 1 || mask == 2 || mask == 4) << mask;
        EXPECT_FALSE(std::isnan(result.fades[bad.GetLODGroupManagerIndex()]));
    }
    bad.SetSize(nan);
    const LODDataArray unsized = Frame(1.0f);
    const unsigned mask = unsized.masks[bad.GetLODGroupManagerIndex()];
    EXPECT_TRUE(mask == 0 || mask == 1 || mask == 2 || mask == 4) << mask;
    EXPECT_FALSE(std::isnan(unsized.fades[bad.GetLODGroupManagerIndex()]));
    // Still level 2 for the sound group after frames with NaN in the camera and in its neighbour's
    // slot.
    EXPECT_EQ(0b100u, Frame(1e6f).masks[slot]) << "the other group is untouched";
}

TEST_F(LODGroupTest, TheStoredFormRoundTripsAndTruncatedRecordsAreReported)
{
    TestRenderer& a = NewRenderer("a");
    TestRenderer& b = NewRenderer("b");
    LODGroup& source = LooseGroup();
    // The renderer lists hold one, two and no entries, so the round trip covers list order and an
    // empty list. The 2 is also the upper limit for the truncated reads.
    std::vector<LODGroup::LOD> levels = Levels({0.6f, 0.3f, 0.1f}, {{&a}, {&b, &a}, {}});
    levels[1].fadeTransitionWidth = 0.25f;
    source.SetLODArray(levels);
    source.SetSize(2.5f);
    source.SetLocalReferencePoint(Vector3f(1, 2, 3));
    source.SetFadeMode(LODGroup::kFadeModeSpeedTree);
    source.SetAnimateCrossFading(true);
    dynamic_array<uint8_t> full = WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);

    for (ReaderKind kind : {kStreamed, kStreamedSwapped, kSafe})
    {
        // The swapped reader needs bytes written in swapped order. The other two readers share one
        // buffer.
        dynamic_array<uint8_t> bytes = kind == kStreamedSwapped ? WriteObject(source, true) : full;
        LODGroup& copy = LooseGroup();
        ReadObject(kind, bytes, tree, copy);
        ASSERT_EQ(3, copy.GetLODCount()) << kind;
        EXPECT_EQ(0.3f, copy.GetLOD(1).screenRelativeHeight);
        EXPECT_EQ(0.25f, copy.GetLOD(1).fadeTransitionWidth);
        ASSERT_EQ(2u, copy.GetLOD(1).renderers.size());
        EXPECT_EQ(b.GetInstanceID(), copy.GetLOD(1).renderers[0].renderer.GetInstanceID());
        EXPECT_TRUE(copy.GetLOD(2).renderers.empty());
        EXPECT_EQ(2.5f, copy.GetSize());
        EXPECT_EQ(Vector3f(1, 2, 3), copy.GetLocalReferencePoint());
        EXPECT_EQ(LODGroup::kFadeModeSpeedTree, copy.GetFadeMode());
        EXPECT_TRUE(copy.GetAnimateCrossFading());
    }

    // The last three bytes pad the enabled flag; the tree-driven reader does not need them.
    ASSERT_EQ(0u, full.size() % 4);
    // The condition stops before cuts that lose just the padding, so even the longest cut misses
    // at least four bytes. Steps of 3 over four-byte words land at offsets 0, 3, 2 and 1 in turn,
    // so records break between fields as well as inside them.
    for (size_t cut = 0; cut + 3 < full.size(); cut += 3)
        for (ReaderKind kind : {kStreamed, kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + (long)cut);
            LODGroup& target = LooseGroup();
            LogCapture log;
            ReadObject(kind, bytes, tree, target);
            EXPECT_GE(log.Count("corrupted"), 1u) << cut << " of " << full.size() << " " << kind;
            // A truncated record may leave fewer levels or renderers than were written, but not
            // more, so a damaged count cannot inflate the arrays.
            EXPECT_LE(target.GetLODCount(), 3) << cut;
            for (const LODGroup::LOD& level : target.GetLODs())
                EXPECT_LE(level.renderers.size(), 2u) << cut;
        }
}

TEST_F(LODGroupTest, AStoredNinthLevelIsDroppedOnLoad)
{
    // Eight levels written, then the level count patched to nine with one more level appended at
    // the end of the level array.
    LODGroup& source = LooseGroup();
    source.SetLODArray(Levels({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}));
    dynamic_array<uint8_t> eight = WriteObject(source, false);
    source.SetLODArray(Levels({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f}));
    dynamic_array<uint8_t> seven = WriteObject(source, false);
    // One level (two floats and an empty renderer list) is 12 bytes; the two writes first differ
    // at the level count.
    ASSERT_EQ(seven.size() + 12, eight.size());
    // Looks for the level count without hard-coding its offset. The two records share their
    // leading bytes, and the first difference is the low byte of the count, 8 against 7.
    size_t differ = 0;
    while (differ < seven.size() && seven[differ] == eight[differ])
        ++differ;
    const size_t countAt = differ;
    ASSERT_LT(countAt + 4, eight.size());
    int32_t count;
    memcpy(&count, &eight[countAt], 4);
    ASSERT_EQ(8, count);
    // Skips the four-byte count and eight levels of 12 bytes each, 100 bytes in total.
    const size_t levelsEnd = countAt + 4 + 8 * 12;
    std::vector<uint8_t> nine(eight.begin(), eight.begin() + (long)levelsEnd);
    StoredBytes extra;
    // A complete level in the stored layout: height, fade width and a renderer count of 0, which
    // makes the same 12 bytes as the others.
    extra.Put<float>(0.1f).Put<float>(0.0f).Put<int32_t>(0);
    nine.insert(nine.end(), extra.bytes.begin(), extra.bytes.end());
    // The bytes that followed the level array go back after the new level, so the rest of the
    // record stays readable.
    nine.insert(nine.end(), eight.begin() + (long)levelsEnd, eight.end());
    count = 9;
    memcpy(&nine[countAt], &count, 4);
    dynamic_array<uint8_t> bytes;
    bytes.assign(nine.data(), nine.data() + nine.size());

    LODGroup& target = LooseGroup();
    LogCapture log;
    ReadObject(kStreamed, bytes, TypeTree(), target);
    // The nine-level record is well formed, so dropping the extra level must not be reported as
    // corruption.
    EXPECT_EQ(0u, log.Count("corrupted"));
    target.CheckConsistency();
    ASSERT_EQ(8, target.GetLODCount());
    EXPECT_EQ(0.2f, target.GetLOD(7).screenRelativeHeight);
}

namespace LODGroupTestsSupport
{
// The version-1 layout: the fade mode stored per level, numbered the other way round.
struct StoredLevelV1
{
    float screenRelativeHeight = 0.0f;
    // The old layout keeps a mode in every level, whereas the current component has a single one
    // for the group.
    int32_t fadeMode = 0;
    float fadeTransitionWidth = 0.0f;
    std::vector<LODGroup::LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The calls fix both the field names in the type tree and the order of the bytes, so they
        // have to stay as the old layout had them.
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeMode, "fadeMode");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

struct StoredLODGroupV1
{
    Vector3f m_LocalReferencePoint = Vector3f(0, 0, 0);
    float m_Size = 1.0f;
    bool m_AnimateCrossFading = false;
    std::vector<StoredLevelV1> m_LODs;
    bool m_Enabled = true;

    static const char* GetTypeString() { return "LODGroup"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Stamps the data as version 1, which lets the reader tell the old layout from the current
        // one.
        transfer.SetVersion(1);
        transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
        // The flag takes one byte, so padding follows to bring the level array to a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_LODs, "m_LODs");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
};
} // namespace LODGroupTestsSupport

TEST_F(LODGroupTest, VersionOneLevelsAndFadeModesAreUpgraded)
{
    TestRenderer& a = NewRenderer("a");
    struct Case
    {
        int storedMode;
        LODGroup::LODFadeMode mode;
    };
    // Old modes 1 and 2 map to SpeedTree and cross-fade in that order, so both are tested to catch
    // a load that copies the number unchanged.
    const Case cases[] = {{0, LODGroup::kFadeModeNone}, {1, LODGroup::kFadeModeSpeedTree}, {2, LODGroup::kFadeModeCrossFade}};
    for (const Case& c : cases)
    {
        StoredLODGroupV1 stored;
        stored.m_Size = 3.0f;
        for (float height : {0.5f, 0.2f})
        {
            StoredLevelV1 level;
            level.screenRelativeHeight = height;
            level.fadeMode = c.storedMode;
            // Half the height, so the second level stores 0.1. Halving is exact in binary floating
            // point, which allows the equality check after loading.
            level.fadeTransitionWidth = height / 2;
            stored.m_LODs.push_back(level);
        }
        LODGroup::LODRenderer entry;
        entry.renderer = PPtr<Renderer>(&a);
        // Only the second level gets a renderer, so a list attached to the wrong level would show
        // up in the last two checks.
        stored.m_LODs[1].renderers.push_back(entry);
        TypeTree tree;
        // The tree describes the old structure and not the current component, so the reader can
        // see where the two differ.
        GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            MemoryCacheWriter sink(bytes);
            StreamedBinaryWrite<false> write;
            write.Init(kNoTransferInstructionFlags).InitWrite(sink);
            write.Transfer(stored, "Base");
            // Writing is completed inside this block, so the buffer is finished before the reader
            // takes it.
            write.GetCachedWriter().CompleteWriting();
        }
        LODGroup& group = LooseGroup();
        LogCapture log;
        // The tree-driven reader is used because it follows the stored description, which is what
        // makes an old layout readable.
        ReadObject(kSafe, bytes, tree, group);
        EXPECT_EQ(0u, log.Count("corrupted")) << c.storedMode;
        EXPECT_EQ(c.mode, group.GetFadeMode()) << c.storedMode;
        EXPECT_EQ(3.0f, group.GetSize());
        ASSERT_EQ(2, group.GetLODCount()) << c.storedMode;
        EXPECT_EQ(0.2f, group.GetLOD(1).screenRelativeHeight);
        EXPECT_EQ(0.1f, group.GetLOD(1).fadeTransitionWidth);
        ASSERT_EQ(1u, group.GetLOD(1).renderers.size());
        EXPECT_EQ(a.GetInstanceID(), group.GetLOD(1).renderers[0].renderer.GetInstanceID());
        EXPECT_TRUE(group.GetLOD(0).renderers.empty());
    }
}
