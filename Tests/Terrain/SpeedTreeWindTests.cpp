// Tree wind: curve sampling, direction and strength transitions, gusts, clocks and the shader table;
// the stored asset; the manager's shared and private winds, renderers' clocks, property sheets and
// its player-loop hook.
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Terrain/TreeInstanceRenderers.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Support/ObjectStreams.h"
#include "TerrainTestSupport.h"

namespace
{
using TerrainTestSupport::TerrainTest;

// The table is a flat run of floats, four to a vector, so vector 2 starts at float 8. The pointer
// aims into the wind's own table, not a copy, so fetch the row after the Advance whose result is
// wanted.
const float* Row(const SpeedTreeWind& wind, int vector)
{
    return wind.GetShaderTable() + vector * 4;
}

TEST(SpeedTreeWindModel, CurvesSampleLinearlyBetweenTheirTenPointsAndClampTheStrength)
{
    // The step between points 4 and 5 is 20 while the others are 10, so a sample at 0.5 shows
    // where the interpolation happens: 0.5 * 9 = 4.5, half-way from 40 to 60, gives 50. A strength
    // of 1/9 lands exactly on point 1.
    float curve[SpeedTreeWind::kCurvePoints] = {0, 10, 20, 30, 40, 60, 70, 80, 90, 100};
    const struct
    {
        float s, expected;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 100.0f}, {0.5f, 50.0f}, {1.0f / 9.0f, 10.0f}, {1.5f, 100.0f},
                 {-2.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, 100.0f}};
    // The last four cases are out of range: strengths above 1 and infinity read the last point,
    // while negative ones and NaN read the first. NaN needs a case of its own because every
    // ordered comparison with it is false, so a plain clamp could let it through to the index.
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, SpeedTreeWind::Curve(curve, c.s), 1e-4f) << c.s;
}

TEST(SpeedTreeWindModel, HalfStrengthTakesTheMeanOfPointsFourAndFiveIntoTheTable)
{
    SpeedTreeWind wind;
    SpeedTreeWind::SParams p;
    // Strength 0.5 falls at position 4.5 of the curve, so the two neighbours weigh the same: (2 +
    // 4) / 2 = 3 for the global distance and (1 + 0) / 2 = 0.5 for the whip of the second branch
    // level.
    p.m_afGlobalDistance[4] = 2.0f;
    p.m_afGlobalDistance[5] = 4.0f;
    p.m_asBranch[1].m_afWhip[4] = 1.0f;
    p.m_asBranch[1].m_afWhip[5] = 0.0f;
    // With point 9 alone set, the ripple distance must read 0 at half strength and 7 at full
    // strength, which shows that the sample takes just the two points around it.
    p.m_afFrondRippleDistance[9] = 7.0f;
    wind.SetParams(p);
    // The initial setter puts direction and strength in place without a transition, so a single
    // Advance with no time elapsed is enough to bring the sampled values into the table.
    wind.SetInitialDirectionAndStrength(Vector4f(0, 0, 1, 0.5f));
    wind.Advance(true, 0.0);
    EXPECT_FLOAT_EQ(0.5f, Row(wind, SpeedTreeWind::kWindVector)[3]);
    EXPECT_FLOAT_EQ(1.0f, Row(wind, SpeedTreeWind::kWindVector)[2]);
    EXPECT_FLOAT_EQ(3.0f, Row(wind, SpeedTreeWind::kWindGlobal)[1]);
    // The table holds the reciprocal of the global height, which is 50 by default.
    EXPECT_FLOAT_EQ(1.0f / 50.0f, Row(wind, SpeedTreeWind::kWindGlobal)[2]);
    EXPECT_FLOAT_EQ(0.5f, Row(wind, SpeedTreeWind::kWindBranchWhip)[1]);
    EXPECT_FLOAT_EQ(0.0f, Row(wind, SpeedTreeWind::kWindFrondRipple)[1]);
    // Full strength reads the last point.
    wind.SetInitialDirectionAndStrength(Vector4f(0, 0, 1, 1.0f));
    wind.Advance(true, 0.0);
    EXPECT_FLOAT_EQ(7.0f, Row(wind, SpeedTreeWind::kWindFrondRipple)[1]);
}

TEST(SpeedTreeWindModel, AReversalHoldsTheOldDirectionForHalfTheResponseAndEndsOnTheTarget)
{
    SpeedTreeWind wind; // direction response 2.5 s
    // Advancing to 0 first gives the transition below a known start, so the times in the steps can
    // be read as seconds since the target was set.
    wind.Advance(true, 0.0);
    wind.SetInitialDirectionAndStrength(Vector4f(1, 0, 0, 0.5f));
    wind.SetDirectionAndStrength(Vector4f(-1, 0, 0, 0.5f));
    const struct
    {
        // Half of the 2.5 s response is 1.25 s. Until then x stays at 1, at exactly 1.25 it passes
        // through 0, and from then on it is -1. Opposite directions have no unique arc between
        // them, so the turn is a flip and not a sweep.
        double t;
        float x;
    } steps[] = {{0.5, 1.0f}, {1.2, 1.0f}, {1.25, 0.0f}, {1.3, -1.0f}, {2.5, -1.0f}};
    for (const auto& s : steps)
    {
        wind.Advance(true, s.t);
        EXPECT_FLOAT_EQ(s.x, wind.GetDirection().x) << s.t;
    }
    // The new direction is reached soon after 1.25 s, but the transition counts as running until
    // the whole response has passed.
    EXPECT_FALSE(wind.InTransition());
}

TEST(SpeedTreeWindModel, AQuarterTurnEndsAtThreeQuartersOfTheResponse)
{
    SpeedTreeWind wind;
    wind.Advance(true, 0.0);
    wind.SetInitialDirectionAndStrength(Vector4f(1, 0, 0, 0.5f));
    wind.SetDirectionAndStrength(Vector4f(0, 0, 1, 0.5f));
    // A quarter turn takes 0.75 * 2.5 = 1.875 s. At 1.8 s some of the old +x direction must still
    // be left, and at 1.875 s the wind must have arrived at +z. Unlike the reversal, this turn
    // moves through the directions in between.
    wind.Advance(true, 1.8);
    EXPECT_TRUE(wind.InTransition());
    EXPECT_GT(wind.GetDirection().x, 0.0f);
    wind.Advance(true, 1.875);
    EXPECT_NEAR(1.0f, wind.GetDirection().z, 1e-6f);
    EXPECT_NEAR(0.0f, wind.GetDirection().x, 1e-6f);
}

TEST(SpeedTreeWindModel, StrengthFollowsASmoothstepAndTheSameTargetAgainRestartsNothing)
{
    SpeedTreeWind wind; // strength response 5 s: a change of 1 takes 5 s
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 1.0f));
    // Half of the time gives t = 0.5, and the smoothstep t * t * (3 - 2t) = 0.25 * 2 = 0.5, so the
    // strength is half-way as well.
    wind.Advance(true, 2.5);
    EXPECT_FLOAT_EQ(0.5f, wind.GetStrength());
    EXPECT_TRUE(wind.InTransition());
    // The same target is set again in mid-transition, as happens when a zone reports an unchanged
    // wind frame after frame. If that restarted the rise, the strength could not be at 1 by 5 s.
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 1.0f));
    wind.Advance(true, 5.0);
    EXPECT_FLOAT_EQ(1.0f, wind.GetStrength());
    EXPECT_FALSE(wind.InTransition());
}

TEST(SpeedTreeWindModel, AResponseOfZeroChangesTheStrengthAtOnce)
{
    SpeedTreeWind wind;
    SpeedTreeWind::SParams p;
    p.m_fStrengthResponse = 0.0f;
    wind.SetParams(p);
    wind.Advance(true, 3.0);
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 0.8f));
    // No time passes between the two Advance calls, so the elapsed part would be 0 / 0 if the
    // response were divided by blindly. The wind must reach 0.8 in this very step and be out of
    // its transition.
    wind.Advance(true, 3.0);
    EXPECT_FLOAT_EQ(0.8f, wind.GetStrength());
    EXPECT_FALSE(wind.InTransition());
}

TEST(SpeedTreeWindModel, ARestingAdvanceWritesTheRestTableAndTheNextOneIntegratesTheStep)
{
    SpeedTreeWind wind;
    SpeedTreeWind::SParams p;
    // Curve k holds k + 1 at all ten points, so its rate does not depend on the strength, and
    // every clock ends with a value that tells which curve drove it.
    for (int k = 0; k < SpeedTreeWind::kOscillations; ++k)
        for (float& point : p.m_afOscillation[k])
            point = (float)(k + 1);
    wind.SetParams(p);
    wind.SetInitialDirectionAndStrength(Vector4f(0, 0, 1, 1.0f));
    // A resting Advance still records its time. That is why the step to 11 below integrates 1 s
    // and not 11 s.
    wind.Advance(false, 10.0);
    // The first four floats are the wind vector: +x with strength 0, although the wind was set to
    // +z at full strength just above. At rest the table takes fixed values and ignores the wind's
    // state.
    const float rest[SpeedTreeWind::kTableFloats] = {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < SpeedTreeWind::kTableFloats; ++i)
        EXPECT_EQ(rest[i], wind.GetShaderTable()[i]) << i;
    wind.Advance(true, 11.0);
    // After a step of 1 s each clock equals its curve's rate, so curve index 3 must show 4 in the
    // first leaf group's ripple row. The second branch clock and both twitch clocks sit in
    // component 2 of their rows, the others in component 0.
    const struct
    {
        int vector, component;
        float time;
    } clocks[] = {{SpeedTreeWind::kWindGlobal, 0, 1},      {SpeedTreeWind::kWindBranch, 0, 2},
                  {SpeedTreeWind::kWindBranch, 2, 3},      {SpeedTreeWind::kWindLeaf1Ripple, 0, 4},
                  {SpeedTreeWind::kWindLeaf1Tumble, 0, 5}, {SpeedTreeWind::kWindLeaf1Twitch, 2, 6},
                  {SpeedTreeWind::kWindLeaf2Ripple, 0, 7}, {SpeedTreeWind::kWindLeaf2Tumble, 0, 8},
                  {SpeedTreeWind::kWindLeaf2Twitch, 2, 9}, {SpeedTreeWind::kWindFrondRipple, 0, 10}};
    for (const auto& c : clocks)
        EXPECT_FLOAT_EQ(c.time, Row(wind, c.vector)[c.component]) << c.vector;
    // Twitch rates: 1 / curve 5 (and 8) times the sharpness times 10.
    EXPECT_FLOAT_EQ(20.0f * 10.0f / 6.0f, Row(wind, SpeedTreeWind::kWindLeaf1Twitch)[1]);
    // Index 8 holds 9, which gives 200 / 9 = 22.2 with the default sharpness of 20; index 5 above
    // holds 6 and gives 33.3.
    EXPECT_FLOAT_EQ(20.0f * 10.0f / 9.0f, Row(wind, SpeedTreeWind::kWindLeaf2Twitch)[1]);
}

TEST(SpeedTreeWindModel, GustsNeverStartAtFrequencyZeroAndDoAtAHighOne)
{
    // The two frequencies are the ends of the range: at 0 no gust may begin at all, which is why
    // the result is compared exactly, and at 5000 one must show up within the 20 s that are
    // simulated.
    for (float frequency : {0.0f, 5000.0f})
    {
        SpeedTreeWind wind;
        wind.EnableGusting(true);
        wind.SetGustFrequency(frequency);
        wind.SetInitialDirectionAndStrength(Vector4f(1, 0, 0, 0.2f));
        float largest = 0.0f;
        for (int step = 0; step <= 400; ++step)
        {
            wind.Advance(true, step * 0.05);
            largest = std::max(largest, wind.GetGustAmount());
            // The base strength is 0.2, so 0.8 is what is left up to full strength. The small
            // margin allows for rounding in the sum.
            ASSERT_LE(wind.GetGustAmount(), 0.8f + 1e-6f) << "a gust lifts the strength to 1 at most";
        }
        if (frequency == 0.0f)
            EXPECT_EQ(0.0f, largest);
        else
            EXPECT_GT(largest, 0.1f);
    }
}

TEST(SpeedTreeWindModel, ScalingAndOptionsReachTheAnchorAndTheAdherences)
{
    SpeedTreeWind wind;
    SpeedTreeWind::SParams p;
    for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
    {
        // Flat curves make the results below independent of the strength, so each expected number
        // is a product of the curve value, the scale and, for the adherence, the branch length.
        p.m_asBranch[0].m_afDirectionAdherence[i] = 2.0f;
        p.m_asBranch[1].m_afDirectionAdherence[i] = 2.0f;
        p.m_asBranch[0].m_afDistance[i] = 1.0f;
    }
    wind.SetParams(p);
    wind.SetTreeValues(Vector3f(0, 1.5f, 0), 2.0f);
    wind.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_1, true);
    // Lengths grow with the factor: the branch from 2 to 4, the global height from 50 to 100, the
    // anchor from 1.5 to 3. Roll separation and lighting adjustment are divided by it, 0.005 to
    // 0.0025 and 0.5 to 0.25.
    wind.Scale(2.0f);
    EXPECT_FLOAT_EQ(4.0f, wind.GetMaxBranchLength());
    EXPECT_FLOAT_EQ(100.0f, wind.GetParams().m_fGlobalHeight);
    EXPECT_FLOAT_EQ(0.0025f, wind.GetParams().m_asWindGroup[0].m_fRollSeparation);
    EXPECT_FLOAT_EQ(0.25f, wind.GetParams().m_fRollingBranchLightingAdjust);
    wind.SetInitialDirectionAndStrength(Vector4f(1, 0, 0, 1.0f));
    wind.Advance(true, 0.0);
    // The distance curve is a length too, so its 1 has become 2.
    EXPECT_FLOAT_EQ(2.0f, Row(wind, SpeedTreeWind::kWindBranch)[1]);
    // Option 3 scales level 1's adherence by the branch length; level 2 keeps its own.
    EXPECT_FLOAT_EQ(8.0f, Row(wind, SpeedTreeWind::kWindBranchAdherences)[1]);
    EXPECT_FLOAT_EQ(2.0f, Row(wind, SpeedTreeWind::kWindBranchAdherences)[2]);
    // Anchor (0, 3, 0) + (1, 0, 0) * 4: its direction and length.
    const float* anchor = Row(wind, SpeedTreeWind::kWindBranchAnchor);
    // The sum is (4, 3, 0) with length 5, so the unit direction is (0.8, 0.6, 0) and the fourth
    // component carries the 5.
    EXPECT_NEAR(0.8f, anchor[0], 1e-6f);
    EXPECT_NEAR(0.6f, anchor[1], 1e-6f);
    EXPECT_NEAR(5.0f, anchor[3], 1e-5f);
    // A zero factor leaves the roll separations and the lighting adjustment as they are instead of
    // dividing by it.
    wind.Scale(0.0f);
    EXPECT_FLOAT_EQ(0.0025f, wind.GetParams().m_asWindGroup[0].m_fRollSeparation);
    EXPECT_FLOAT_EQ(0.25f, wind.GetParams().m_fRollingBranchLightingAdjust);
}

// Fixture for tests that need a live manager. The manager is a global, so it is destroyed and made
// again for every test; otherwise winds registered and time elapsed in one test would be seen by
// the next. The tests play the renderers' part themselves: they ask for a wind, then step the
// manager with Frames.
class SpeedTreeWindManagerTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Each test starts on a manager of its own, at time 0.
        SpeedTreeWindManager::StaticDestroy(nullptr);
        SpeedTreeWindManager::StaticInitialize(nullptr);
        // This pointer is valid just as long as the current manager is. A test that destroys and
        // recreates the manager must fetch it again.
        m_Manager = SpeedTreeWindManager::GetInstance();
    }
    void TearDown() override
    {
        TerrainTest::TearDown();
        // The time source is a global function pointer, so one set by a test is taken out again
        // here and does not reach later tests.
        SetWindTimeSource(nullptr);
    }

    SpeedTreeWindAsset& NewWindAsset()
    {
        SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>(kClassID_SpeedTreeWindAsset);
        // Waking the asset registers its wind with the manager, so tests find it among the global
        // winds without a call of their own.
        asset.AwakeFromLoad(0);
        return asset;
    }

    // The zone gets its mode, strength and radius before its object is activated, so it is fully
    // set up when it comes into play. The radius of 10 puts kTree, at x = 2, inside a sphere at
    // the origin.
    WindZone& NewZone(int mode, const Vector3f& position, float strength)
    {
        GameObject& go = NewGameObjectWithTransform(position);
        WindZone& zone = Produce<WindZone>(kClassID_WindZone);
        GameObject::AddComponentInternal(go, zone);
        zone.SetMode(mode);
        zone.SetWindMain(strength);
        zone.SetRadius(10.0f);
        go.Activate();
        zone.AwakeFromLoad(0);
        return zone;
    }

    // Frames of 0.5 s: the manager steps, then each renderer asks for its wind.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // The time runs on from one call to the next. Multiples of 0.5 are exact in a float,
            // which is what lets tests compare times with EXPECT_EQ.
            m_Time += 0.5f;
            m_Manager->Update(m_Time);
        }
    }

    SpeedTreeWindManager* m_Manager = nullptr;
    float m_Time = 0.0f;
};

const AABB kTree(Vector3f(2, 0, 0), Vector3f(0.5f, 1, 0.5f));

TEST_F(SpeedTreeWindManagerTest, WithoutZonesAStillWindGivesNoWindResetClocksAndAnEmptySheet)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    // Waking the second asset twice and registering the first by hand must add nothing: a wind is
    // listed once however often it is registered, and the list keeps the order of registration.
    NewWindAsset().AwakeFromLoad(0);
    m_Manager->RegisterGlobalWind(asset.GetWind());
    ASSERT_EQ(2u, m_Manager->GetGlobalWinds().size());
    EXPECT_EQ(&asset.GetWind(), m_Manager->GetGlobalWinds()[0].wind);

    SpeedTreeLocalWind* local = nullptr;
    SpeedTreeWindTimes times;
    // The clocks start with values left from an earlier wind. With no wind to give, TickWind has
    // to clear them, so that a later wind starts from 0 and not from old times.
    times.lastTickTime = 3.0f;
    times.times[4] = 9.0f;
    EXPECT_EQ(nullptr, m_Manager->TickWind(times, local, kTree, asset));
    EXPECT_EQ(nullptr, local);
    EXPECT_EQ(0.0f, times.times[4]);
    EXPECT_EQ(0.0f, times.lastTickTime);

    ShaderPropertySheet sheet(kMemTempAlloc);
    SpeedTreeWindManager::PrepareWindProperties(sheet, false);
    // The sheet gets leftovers of an earlier wind, and its hash is computed with them in. The fill
    // with a null wind must then both overwrite the values and bring the hash up to date, as no
    // ComputeHash follows it here.
    sheet.SetFloat(ShaderPropertySheet::FastPropertyName("_WindEnabled"), 1.0f);
    sheet.SetVector(ShaderPropertySheet::FastPropertyName("_ST_WindLeaf2Tumble"), Vector4f(1, 2, 3, 4));
    sheet.ComputeHash();
    SpeedTreeWindManager::FillWindProperties(sheet, false, nullptr, times);
    ShaderPropertySheet empty(kMemTempAlloc);
    SpeedTreeWindManager::PrepareWindProperties(empty, false);
    empty.ComputeHash();
    // Equal hashes mean that the cleared sheet has the same layout and values as one that was just
    // prepared, so the properties are zeroed and not removed.
    EXPECT_EQ(empty.GetHash(), sheet.GetHash());
    EXPECT_EQ(0.0f, sheet.GetVector(sheet.GetPropertyOffset(sheet.FindVectorPropertyIndex(
                                        ShaderPropertySheet::FastPropertyName("_ST_WindLeaf2Tumble"))))
                        .w);
}

TEST_F(SpeedTreeWindManagerTest, ADirectionalZoneDrivesTheSharedWindOnlyWhileTreesAskForIt)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 0.6f);
    SpeedTreeLocalWind* local = nullptr;
    // Asking does two things: it returns the asset's shared wind, since no sphere touches the
    // tree, and it marks that wind to be advanced by the manager's next step.
    SpeedTreeWind* wind = m_Manager->GetWind(kTree, local, asset);
    ASSERT_EQ(&asset.GetWind(), wind);
    EXPECT_EQ(nullptr, local);
    EXPECT_TRUE(m_Manager->GetGlobalWinds()[0].needsUpdate);
    Frames(1);
    EXPECT_FLOAT_EQ(0.6f, wind->GetStrengthTarget());
    EXPECT_NEAR(1.0f, wind->GetDirectionTarget().z, 1e-6f);
    EXPECT_TRUE(wind->InTransition());
    // Unasked, the wind stands still; asked again, it goes on to its target.
    const float before = wind->GetStrength();
    // Four steps without a request must leave the strength exactly where it was.
    Frames(4);
    EXPECT_EQ(before, wind->GetStrength());
    // With a response of 5 s for a change of 1, the rise to 0.6 takes 3 s, or six frames. Twelve
    // frames leave ample room, and each is preceded by a request because a mark lasts for one
    // step.
    for (int i = 0; i < 12; ++i)
    {
        m_Manager->GetWind(kTree, local, asset);
        Frames(1);
    }
    EXPECT_FLOAT_EQ(0.6f, wind->GetStrength());
}

TEST_F(SpeedTreeWindManagerTest, ASphericalZoneMakesAPrivateWindThatIsDroppedOnceSettled)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    WindZone& sphere = NewZone(WindZone::kSpherical, Vector3f(0, 0, 0), 1.0f);
    SpeedTreeLocalWind* local = nullptr;
    const AABB outside(Vector3f(40, 0, 0), Vector3f(0.5f, 1, 0.5f));
    SpeedTreeLocalWind* farTree = nullptr;
    // The box at x = 40 lies beyond the sphere's radius of 10 and there is no directional zone, so
    // this tree has no wind from either kind.
    EXPECT_EQ(nullptr, m_Manager->GetWind(outside, farTree, asset));
    SpeedTreeWind* wind = m_Manager->GetWind(kTree, local, asset);
    // The private wind comes back through the reference argument, and the returned pointer is its
    // member. The manager holds it in its list, while the caller keeps the pointer to pass in
    // again next time.
    ASSERT_NE(nullptr, local);
    EXPECT_EQ(&local->wind, wind);
    EXPECT_GT(wind->GetStrengthTarget(), 0.0f);
    ASSERT_EQ(1u, m_Manager->GetLocalWinds().size());

    sphere.SetEnabled(false);
    // Disabling the zone does not end the wind at once: it has to die down first, and then the
    // caller's pointer is set to null. The limit of 40 frames, 20 s, makes a wind that does not
    // settle fail the test instead of hanging it.
    for (int i = 0; i < 40 && local != nullptr; ++i)
    {
        m_Manager->GetWind(kTree, local, asset);
        Frames(1);
    }
    EXPECT_EQ(nullptr, local);
    EXPECT_TRUE(m_Manager->GetLocalWinds().empty());
    // Deleting null is allowed, so callers need not check whether they hold a private wind.
    m_Manager->DeleteLocalWind(nullptr);
}

TEST_F(SpeedTreeWindManagerTest, APrivateWindStartsFromTheSharedWindsStateWithoutAJump)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    SpeedTreeWind::SParams p;
    p.m_afOscillation[0][0] = p.m_afOscillation[0][9] = 2.0f;
    asset.GetWind().SetParams(p);
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 0.4f);
    SpeedTreeLocalWind* local = nullptr;
    // Half-way through the shared wind's rise, its clocks running.
    for (int i = 0; i < 3; ++i)
    {
        // The rise to 0.4 takes 0.4 * 5 = 2 s, and three frames cover at most 1.5 s of it, so the
        // shared wind is still in transition when the sphere appears.
        m_Manager->GetWind(kTree, local, asset);
        Frames(1);
    }
    const SpeedTreeWind& shared = asset.GetWind();
    ASSERT_TRUE(shared.InTransition());
    NewZone(WindZone::kSpherical, Vector3f(0, 0, 0), 1.0f);
    const SpeedTreeWind* wind = m_Manager->GetWind(kTree, local, asset);
    ASSERT_NE(nullptr, local);
    // Strength, direction and table are compared exactly because the state is taken over as it
    // stands. Starting the private wind from rest would make the tree snap on the frame it enters
    // the sphere.
    EXPECT_EQ(shared.GetStrength(), wind->GetStrength());
    EXPECT_EQ(shared.GetDirection(), wind->GetDirection());
    EXPECT_EQ(0, std::memcmp(shared.GetShaderTable(), wind->GetShaderTable(), sizeof(float) * 4 * SpeedTreeWind::kTableVectors))
        << "the table the tree drew with last frame";
    // Its own target is the shared wind and the sphere's together.
    EXPECT_GT(wind->GetStrengthTarget(), shared.GetStrengthTarget());
    // The sphere still acts on the tree, so this wind has not settled and is released by hand.
    m_Manager->DeleteLocalWind(local);
}

TEST_F(SpeedTreeWindManagerTest, RenderersKeepTheirOwnClocksAndSheetsCarryThem)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    SpeedTreeWind::SParams p;
    // The curve is flat at 2, so clock 3 gains 2 per second whatever the strength is at that
    // moment.
    for (float& point : p.m_afOscillation[3])
        point = 2.0f;
    asset.GetWind().SetParams(p);
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 0.5f);
    SpeedTreeLocalWind* noLocal = nullptr;
    SpeedTreeWindTimes everyFrame, everyOther;
    for (int frame = 0; frame < 6; ++frame)
    {
        m_Manager->TickWind(everyFrame, noLocal, kTree, asset);
        // This renderer is seen at 0, 1 and 2 s only, as one that is culled every other frame
        // would be.
        if (frame % 2 == 0)
            m_Manager->TickWind(everyOther, noLocal, kTree, asset);
        // Asking twice in one frame moves nothing.
        m_Manager->TickWind(everyFrame, noLocal, kTree, asset);
        Frames(1);
    }
    // Six ticks give five steps, since the one at time 0 adds nothing: 5 * 0.5 * 2 = 5.
    EXPECT_FLOAT_EQ(5 * 0.5f * 2.0f, everyFrame.times[3]);
    // A tick adds the length of one frame, not the time since the renderer's last tick. Two later
    // ticks give 2 * 0.5 * 2 = 2, where the full 2 s would have given 4, so a tree coming back
    // into view does not leap ahead.
    EXPECT_FLOAT_EQ(2 * 0.5f * 2.0f, everyOther.times[3]);

    ShaderPropertySheet full(kMemTempAlloc), globalOnly(kMemTempAlloc), derived(kMemTempAlloc);
    SpeedTreeWindManager::PrepareWindProperties(full, false);
    SpeedTreeWindManager::PrepareWindProperties(globalOnly, true);
    SpeedTreeWindManager::FillWindProperties(full, false, &asset.GetWind(), everyOther);
    SpeedTreeWindManager::FillWindProperties(globalOnly, true, &asset.GetWind(), everyOther);
    // The derived sheet is not prepared beforehand: layout and values both come from the full
    // sheet.
    SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(derived, full);
    const ShaderPropertySheet::FastPropertyName ripple("_ST_WindLeaf1Ripple"), global("_ST_WindGlobal"),
        vector("_ST_WindVector"), enabled("_WindEnabled");
    auto vectorOf = [](const ShaderPropertySheet& sheet, ShaderPropertySheet::FastPropertyName name) {
        const int index = sheet.FindVectorPropertyIndex(name);
        // A missing property reads as -1 in all components, which no wind value here has. That
        // separates "not in the sheet" from "in the sheet and zero", as the checks on the global
        // row need.
        return index < 0 ? Vector4f(-1, -1, -1, -1) : sheet.GetVector(sheet.GetPropertyOffset(index));
    };
    // The x of the first leaf ripple is the renderer's clock 3, so the sheet shows the 2 from
    // everyOther and not a value from the shared wind's table.
    EXPECT_FLOAT_EQ(2.0f, vectorOf(full, ripple).x);
    EXPECT_FLOAT_EQ(-1.0f, vectorOf(globalOnly, ripple).x);
    for (const ShaderPropertySheet* sheet : {&globalOnly, &derived})
    {
        EXPECT_EQ(0.0f, vectorOf(*sheet, global).x);
        EXPECT_FLOAT_EQ(asset.GetWind().GetShaderTable()[3], vectorOf(*sheet, vector).w);
        EXPECT_EQ(1.0f, sheet->GetFloat(sheet->GetPropertyOffset(
                            sheet->FindPropertyIndex(enabled, ShaderPropertySheet::kShaderPropFloat))));
    }
}

TEST_F(SpeedTreeWindManagerTest, ThePlayerLoopHookStepsTheWindsByTheWindClock)
{
    // A lambda converts to a plain function pointer only without captures, so the time it returns
    // has to be static.
    static float s_Now = 0.0f;
    SetWindTimeSource([] { return s_Now; });
    SpeedTreeWindAsset& asset = NewWindAsset();
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    void (*hook)() = gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateWindUpdate];
    ASSERT_NE(nullptr, hook);
    SpeedTreeLocalWind* local = nullptr;
    // Without this request the hook would leave the wind alone, and its last time would not
    // follow.
    m_Manager->GetWind(kTree, local, asset);
    s_Now = 7.5f;
    hook();
    EXPECT_EQ(7.5f, m_Manager->GetCurrentTime());
    EXPECT_EQ(7.5, asset.GetWind().GetLastTime());
    // Destroying the manager must empty the slot, or the player loop would go on calling into a
    // manager that is gone.
    SpeedTreeWindManager::StaticDestroy(nullptr);
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.slots[PlayerLoopCallbacks::kPreUpdateWindUpdate]);
    // A new manager is put in place before the teardown runs, and the fixture's pointer, which
    // died with the old one, is renewed.
    SpeedTreeWindManager::StaticInitialize(nullptr);
    m_Manager = SpeedTreeWindManager::GetInstance();
}

TEST_F(SpeedTreeWindManagerTest, TheStoredWindReadsBackWholeInEitherByteOrder)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    SpeedTreeWind::SParams p;
    // The values sit at the ends of their arrays, the last point of the last curve and the last
    // wind group, so a field skipped or read at the wrong size earlier in the stream would shift
    // them.
    p.m_afOscillation[9][9] = 4.5f;
    p.m_asWindGroup[1].m_fLeewardScalar = 0.25f;
    p.m_fGustFallScalar = 3.0f;
    asset.GetWind().SetParams(p);
    asset.GetWind().SetTreeValues(Vector3f(1, 2, 3), 6.0f);
    asset.GetWind().SetOption(SpeedTreeWind::ROLLING, true);
    for (bool swap : {false, true})
    {
        // The same swap flag must be used for writing and reading. Reading takes it as a template
        // argument, hence the two branches.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(asset, swap);
        SpeedTreeWindAsset& copy = Produce<SpeedTreeWindAsset>(kClassID_SpeedTreeWindAsset);
        if (swap)
            TestSupport::ReadObjectStreamed<true>(bytes, copy);
        else
            TestSupport::ReadObjectStreamed<false>(bytes, copy);
        const SpeedTreeWind& w = copy.GetWind();
        EXPECT_EQ(4.5f, w.GetParams().m_afOscillation[9][9]);
        EXPECT_EQ(0.25f, w.GetParams().m_asWindGroup[1].m_fLeewardScalar);
        EXPECT_EQ(3.0f, w.GetParams().m_fGustFallScalar);
        EXPECT_EQ(3.0f, w.GetBranchAnchor().z);
        EXPECT_EQ(6.0f, w.GetMaxBranchLength());
        EXPECT_TRUE(w.IsOptionEnabled(SpeedTreeWind::ROLLING));
        // One option that was left off is checked as well, so reading all of them as on would not
        // pass.
        EXPECT_FALSE(w.IsOptionEnabled(SpeedTreeWind::FROND_RIPPLE_ADJUST_LIGHTING));
    }
}
} // namespace

namespace
{
class TreeComponentTest : public SpeedTreeWindManagerTest
{
protected:
    // A tree game object turned a quarter about y, with a mesh renderer of one material.
    Tree& NewTree(bool windQuality)
    {
        GameObject& go = NewGameObjectWithTransform(Vector3f(2, 0, 0));
        static_cast<Transform*>(go.QueryComponentTransform())->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 2.0f));
        MeshRenderer& renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.Reset();
        Material& material = Produce<Material>(kClassID_Material);
        material.Reset();
        // The mere presence of wind quality on the material decides whether the tree takes the
        // asset's wind; tests pass false to get a tree that stands still.
        if (windQuality)
            material.SetFloat(ShaderPropertySheet::FastPropertyName("_WindQuality"), 1.0f);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(&material), 0);
        Tree& tree = Produce<Tree>(kClassID_Tree);
        GameObject::AddComponentInternal(go, tree);
        return tree;
    }
    // May return null: a renderer that has been given no properties has no sheet.
    static const ShaderPropertySheet* SheetOf(const Tree& tree)
    {
        return tree.GetGameObject()->QueryComponent<Renderer>()->GetCustomProperties();
    }
};

TEST_F(TreeComponentTest, WithoutAWindAssetTheZonesForceGoesIntoTheTreesOwnSpace)
{
    Tree& tree = NewTree(false);
    const ShaderPropertySheet::FastPropertyName windName("_Wind");
    // The first pass has no zone and must still find the property, holding zero. The second pass
    // renders the same tree again, so its sheet has to be refilled and not kept.
    for (bool withZone : {false, true})
    {
        // With the pulse off, the zone's force is its main strength alone, so the expected 2 does
        // not vary with time.
        if (withZone)
            NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 2.0f).SetWindPulseMagnitude(0.0f);
        tree.OnWillRenderObject();
        const ShaderPropertySheet* sheet = SheetOf(tree);
        ASSERT_NE(nullptr, sheet);
        const int index = sheet->FindVectorPropertyIndex(windName);
        ASSERT_GE(index, 0);
        const Vector4f wind = sheet->GetVector(sheet->GetPropertyOffset(index));
        // The world's +z seen from a tree turned a quarter about y is its -x.
        EXPECT_NEAR(withZone ? -2.0f : 0.0f, wind.x, 1e-5f) << withZone;
        EXPECT_NEAR(0.0f, wind.z, 1e-5f) << withZone;
    }
}

TEST_F(TreeComponentTest, AWindAssetTicksOncePerFrameAndAMaterialWithoutWindQualityTakesNone)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    Frames(1);
    Tree& windy = NewTree(true);
    windy.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
    EXPECT_TRUE(windy.ComputeSpeedTreeWindProperties(asset));
    // Frames(1) has put the time at 0.5, and the tree notes that time as its last update.
    EXPECT_EQ(m_Time, windy.GetLastWindUpdateTime());
    const ShaderPropertySheet* sheet = SheetOf(windy);
    ASSERT_NE(nullptr, sheet);
    EXPECT_GE(sheet->FindVectorPropertyIndex(ShaderPropertySheet::FastPropertyName("_ST_WindFrondRipple")), 0);
    EXPECT_TRUE(m_Manager->GetGlobalWinds()[0].needsUpdate) << "the tree asked the manager for its wind";

    Tree& still = NewTree(false);
    still.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
    still.OnWillRenderObject();
    // -1 means that the tree has not ticked a wind. It differs from 0, which is a valid time.
    EXPECT_EQ(-1.0f, still.GetLastWindUpdateTime());
    const ShaderPropertySheet* none = SheetOf(still);
    EXPECT_TRUE(none == nullptr || none->GetPropertyCount() == 0);
}
} // namespace

namespace
{
// Trees of one LOD group sharing a wind asset: mesh levels 0 and 1 and a billboard as the last.
class LODTreeWindTest : public SpeedTreeWindManagerTest
{
protected:
    Material& NewWindMaterial(bool windQuality)
    {
        Material& material = Produce<Material>(kClassID_Material);
        material.Reset();
        if (windQuality)
            material.SetFloat(ShaderPropertySheet::FastPropertyName("_WindQuality"), 1.0f);
        return material;
    }
    Tree& AddTree(GameObject& go, SpeedTreeWindAsset& asset)
    {
        Tree& tree = Produce<Tree>(kClassID_Tree);
        GameObject::AddComponentInternal(go, tree);
        tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&asset));
        return tree;
    }
    MeshRenderer& NewMeshLevel(GameObject& go, bool windQuality)
    {
        MeshRenderer& renderer = Produce<MeshRenderer>(kClassID_MeshRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.Reset();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(&NewWindMaterial(windQuality)), 0);
        Mesh& mesh = Produce<Mesh>(kClassID_Mesh);
        const Vector3f positions[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
        mesh.SetVertices(positions, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles);
        // The bounds are given by hand and enclose the triangle: x from -1 to 1 and y from 0 to 2.
        // The depth of 0.1 keeps the flat mesh's box from having no thickness.
        mesh.SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 0.1f)));
        MeshFilter& filter = Produce<MeshFilter>(kClassID_MeshFilter);
        GameObject::AddComponentInternal(go, filter);
        filter.SetSharedMesh(PPtr<Mesh>(&mesh));
        return renderer;
    }
    GameObject& NewChild(GameObject& parent)
    {
        GameObject& go = NewGameObjectWithTransform();
        static_cast<Transform*>(go.QueryComponentTransform())->SetParent(static_cast<Transform*>(parent.QueryComponentTransform()));
        return go;
    }
    // The prefab root carries level 0 and the group; levels 1 (mesh) and 2 (billboard) are children.
    GameObject& NewLODTree(SpeedTreeWindAsset& asset, bool windQuality)
    {
        // The member pointers hold the latest tree alone and are overwritten by a second call. The
        // list of linked renderers keeps growing, so those of earlier trees are unlinked in
        // TearDown too.
        GameObject& root = NewGameObjectWithTransform();
        root.SetName("Wind Tree");
        m_Levels[0] = &NewMeshLevel(root, windQuality);
        m_Trees[0] = &AddTree(root, asset);
        GameObject& second = NewChild(root);
        m_Levels[1] = &NewMeshLevel(second, windQuality);
        m_Trees[1] = &AddTree(second, asset);
        GameObject& third = NewChild(root);
        m_Billboard = &Produce<BillboardRenderer>(kClassID_BillboardRenderer);
        GameObject::AddComponentInternal(third, *m_Billboard);
        m_Billboard->Reset();
        BillboardAsset& board = Produce<BillboardAsset>(kClassID_BillboardAsset);
        board.SetWidth(2.0f);
        board.SetHeight(2.0f);
        board.SetMaterial(PPtr<Material>(&NewWindMaterial(windQuality)));
        m_Billboard->SetBillboard(PPtr<BillboardAsset>(&board));
        m_Trees[2] = &AddTree(third, asset);
        m_Group = &Produce<LODGroup>(kClassID_LODGroup);
        GameObject::AddComponentInternal(root, *m_Group);
        m_Group->Reset();
        std::vector<LODGroup::LOD> levels(3);
        const Renderer* renderers[3] = {m_Levels[0], m_Levels[1], m_Billboard};
        for (int i = 0; i < 3; ++i)
        {
            // The heights fall from level to level, 0.5, 0.25 and about 0.17, so the billboard
            // takes over when the tree is smallest on screen.
            levels[(size_t)i].screenRelativeHeight = 0.5f / (float)(i + 1);
            LODGroup::LODRenderer entry;
            entry.renderer = PPtr<Renderer>(const_cast<Renderer*>(renderers[i]));
            levels[(size_t)i].renderers.push_back(entry);
        }
        m_Group->SetLODArray(levels);
        // Linked by hand (an inactive group links nothing): unlinked again before the objects go.
        for (Renderer* r : {(Renderer*)m_Levels[0], (Renderer*)m_Levels[1], (Renderer*)m_Billboard})
        {
            r->SetLODGroup(m_Group);
            // Instance IDs are stored and not pointers, because a renderer may be gone by the time
            // TearDown runs; the lookup then gives null and the entry is skipped.
            m_Linked.push_back(r->GetInstanceID());
        }
        return root;
    }
    void TearDown() override
    {
        for (int id : m_Linked)
            if (Renderer* r = static_cast<Renderer*>(Object::IDToPointer(id)))
                r->SetLODGroup(nullptr);
        // The base teardown comes last, after the links to the group have been cut.
        SpeedTreeWindManagerTest::TearDown();
    }
    std::vector<int> m_Linked;
    MeshRenderer* m_Levels[2] = {};
    BillboardRenderer* m_Billboard = nullptr;
    Tree* m_Trees[3] = {};
    LODGroup* m_Group = nullptr;
};

TEST_F(LODTreeWindTest, TheTreesOfOneGroupTickOneWindOnTheFirstMeshLevelAndTheOthersCopyIt)
{
    SpeedTreeWindAsset& asset = NewWindAsset();
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    NewLODTree(asset, true);
    Frames(1);
    // The second level draws first: the wind is still the first level's.
    EXPECT_TRUE(m_Trees[1]->ComputeSpeedTreeWindProperties(asset));
    // Whichever level asks, the tick is booked on the first mesh level's tree. The second keeps
    // -1, which shows that it has no clock of its own in use.
    EXPECT_EQ(m_Time, m_Trees[0]->GetLastWindUpdateTime());
    EXPECT_EQ(-1.0f, m_Trees[1]->GetLastWindUpdateTime());
    const float clock = m_Trees[0]->GetWindTimes().times[0];
    const ShaderPropertySheet* master = m_Levels[0]->GetCustomProperties();
    const ShaderPropertySheet* copy = m_Levels[1]->GetCustomProperties();
    ASSERT_TRUE(master != nullptr && copy != nullptr);
    EXPECT_GT(master->GetPropertyCount(), 0);
    // Equal hashes show that the second level draws with the very same wind values, so a change of
    // level does not make the tree jump.
    EXPECT_EQ(master->GetHash(), copy->GetHash());
    // The first level in the same frame ticks nothing more.
    m_Trees[0]->OnWillRenderObject();
    EXPECT_EQ(clock, m_Trees[0]->GetWindTimes().times[0]);
    EXPECT_TRUE(m_Levels[0]->IsWindEnabled());
    // The billboard takes only the global values and the master's clock.
    m_Trees[2]->OnWillRenderObject();
    const ShaderPropertySheet* board = m_Billboard->GetCustomProperties();
    ASSERT_NE(nullptr, board);
    // The billboard's sheet leaves out the per-branch and per-leaf rows, so it has fewer
    // properties than the mesh sheet.
    EXPECT_LT(board->GetPropertyCount(), master->GetPropertyCount());
    EXPECT_EQ(clock, m_Billboard->GetWindTime());
    EXPECT_TRUE(m_Trees[0]->GetWindTimes().times[0] == clock);

    // Gone, a tree leaves its renderer without wind and batchable again.
    m_Trees[1]->OnWillRenderObject();
    EXPECT_TRUE(m_Levels[1]->IsWindEnabled());
    m_Trees[1]->WillDestroyComponent();
    EXPECT_FALSE(m_Levels[1]->IsWindEnabled());
}

TEST_F(LODTreeWindTest, ATerrainsLODTreeTicksItsWindOncePerPassForAllItsVisibleRenderers)
{
    NewZone(WindZone::kDirectional, Vector3f(0, 0, 0), 1.0f);
    const struct
    {
        bool windQuality;
    } cases[] = {{true}, {false}};
    // Each case builds its own asset, prefab and terrain. The second shows that a tree without
    // wind quality passes through the same steps and ends with no flags and no sheets on its
    // renderers.
    for (const auto& c : cases)
    {
        SpeedTreeWindAsset& asset = NewWindAsset();
        GameObject& prefab = NewLODTree(asset, c.windQuality);
        TerrainData& data = NewTerrainData(33, Vector3f(10, 10, 10));
        dynamic_array<TreePrototype> prototypes(kMemTempAlloc);
        TreePrototype p;
        p.prefab = PPtr<GameObject>(&prefab);
        prototypes.push_back(p);
        data.GetTreeDatabase().SetTreePrototypes(prototypes);
        ASSERT_EQ(TreeDatabase::Prototype::kLODTree, data.GetTreeDatabase().GetRuntimePrototypes()[0].kind);
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0, 0.5f);
        ASSERT_TRUE(data.GetTreeDatabase().AddTree(tree));
        Terrain& terrain = NewTerrain(&data);
        terrain.SetDrawHeightmap(false);
        Camera& camera = NewCamera();
        CullingParameters parameters;
        parameters.cullingMask = 0xFFFFFFFFu;
        Frames(1);
        GetITerrainManager()->CullAllTerrains(&camera, parameters);
        TreeRenderer& trees = *terrain.GetRenderer(&camera, false)->trees;
        // A wind instance exists for the LOD tree even when its materials take no wind; whether it
        // is used is decided later, in WillRenderTrees.
        ASSERT_EQ(1u, trees.GetWindInstances().size()) << c.windQuality;
        const TreeRenderer::LODTreeInstanceData& wind = trees.GetWindInstances()[0];
        ASSERT_TRUE(wind.meshSheet != nullptr && wind.billboardSheet != nullptr);

        dynamic_array<SceneNode, alignof(void*)> nodes(kMemTempAlloc);
        dynamic_array<AABB> bounds(kMemTempAlloc);
        GetITerrainManager()->CollectTreeRenderers(&camera, nodes, bounds);
        ASSERT_EQ(3u, nodes.size()) << "two mesh levels and the billboard";
        std::vector<int32_t> all = {0, 1, 2};
        IndexList visible;
        // The list points into the vector above and does not own it, so the vector has to outlive
        // it.
        visible.indices = all.data();
        visible.size = (int32_t)all.size();
        dynamic_array<bool> handled(kMemTempAlloc);
        handled.resize_initialized(nodes.size(), false);
        TreeRenderer::WillRenderTrees(visible, nodes.data(), handled);
        // Both flags are set together here: the wind was computed in this pass, and there was one.
        // They are what keeps the tree's other renderers, and a repeated call, from ticking it
        // again.
        EXPECT_EQ(c.windQuality ? TreeRenderer::LODTreeInstanceData::kWindComputed | TreeRenderer::LODTreeInstanceData::kHasWind : 0,
                  (int)wind.flags);
        const float clock = wind.times.times[0], ticked = wind.times.lastTickTime;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_TRUE(handled[i]);
            // Nodes 0 and 1 are the mesh levels and share one sheet; node 2 is the billboard with
            // its smaller one. Without wind quality the renderers must have no sheet at all.
            const ShaderPropertySheet* expected = !c.windQuality ? nullptr : (i < 2 ? wind.meshSheet : wind.billboardSheet);
            EXPECT_EQ(expected, nodes[i].renderer->GetRendererData().customProperties) << i << " " << c.windQuality;
        }
        if (c.windQuality)
        {
            EXPECT_TRUE(static_cast<LODTreeInstanceRenderer*>(nodes[0].renderer)->IsWindActive());
            EXPECT_EQ(clock, static_cast<BillboardTreeInstanceRenderer*>(nodes[2].renderer)->GetWindTime());
        }
        // Within the pass nothing ticks again; the next pass's collection asks anew.
        Frames(1);
        std::fill(handled.begin(), handled.end(), false);
        TreeRenderer::WillRenderTrees(visible, nodes.data(), handled);
        EXPECT_EQ(ticked, wind.times.lastTickTime);
        nodes.clear();
        bounds.clear();
        GetITerrainManager()->CollectTreeRenderers(&camera, nodes, bounds);
        // Collecting clears the flags, and that is what opens a new pass.
        EXPECT_EQ(0, (int)wind.flags);
        std::fill(handled.begin(), handled.end(), false);
        TreeRenderer::WillRenderTrees(visible, nodes.data(), handled);
        if (c.windQuality)
        {
            EXPECT_EQ(m_Time, wind.times.lastTickTime) << "ticked in the new pass";
        }
        // A tree added by script gets a wind of its own, its sheets laid out; a tree made twice as
        // large has its wind's box follow.
        const AABB before = trees.GetWindInstances()[0].bounds;
        // From here on the instances are indexed afresh and the earlier reference is left unused,
        // since adding a tree can move them in memory.
        tree.position = Vector3f(0.25f, 0, 0.25f);
        ASSERT_TRUE(data.GetTreeDatabase().AddTree(tree));
        ASSERT_EQ(2u, trees.GetWindInstances().size());
        const TreeRenderer::LODTreeInstanceData& added = trees.GetWindInstances()[1];
        ASSERT_TRUE(added.meshSheet != nullptr && added.billboardSheet != nullptr);
        EXPECT_EQ(trees.GetWindInstances()[0].meshSheet->GetPropertyCount(), added.meshSheet->GetPropertyCount());
        EXPECT_EQ(trees.GetWindInstances()[0].billboardSheet->GetPropertyCount(), added.billboardSheet->GetPropertyCount());
        // Each LOD tree contributes three nodes, so node 3 is the first one of the second tree and
        // must refer to wind 1.
        EXPECT_EQ(1, static_cast<LODTreeInstanceRenderer*>(trees.GetLODNodes()[3].renderer)->GetWindIndex());
        // Positions are fractions of the terrain's size: 0.25 * 10 = 2.5.
        EXPECT_NEAR(2.5f, added.bounds.m_Center.x, 1e-4f);
        TreeInstance larger = data.GetTreeDatabase().GetInstances()[0];
        larger.widthScale = larger.heightScale = 2.0f;
        data.GetTreeDatabase().SetTree(0, larger);
        const AABB after = trees.GetWindInstances()[0].bounds;
        // Doubling width and height doubles the box on every axis, while x of the centre stays put
        // because the tree is scaled about its own position.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(2.0f * before.m_Extent[axis], after.m_Extent[axis], 1e-4f) << axis;
        EXPECT_NEAR(before.m_Center.x, after.m_Center.x, 1e-4f);
        // Another wind asset on the prefab's tree reaches the trees' winds by the next frame.
        SpeedTreeWindAsset& other = NewWindAsset();
        Tree* component = prefab.QueryComponent<Tree>();
        ASSERT_NE(nullptr, component);
        component->SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(&other));
        Frames(1);
        GetITerrainManager()->CullAllTerrains(&camera, parameters);
        // Inside this loop the name data means a wind instance and hides the terrain data declared
        // above. Both trees' winds must have changed over, not just the first.
        for (const TreeRenderer::LODTreeInstanceData& data : trees.GetWindInstances())
            EXPECT_EQ(&other, (SpeedTreeWindAsset*)data.windAsset);
        // Takes this case's terrain out of the global manager, so the next case culls and collects
        // its own trees alone and the count of three nodes holds.
        terrain.RemoveFromManager();
    }
}
} // namespace
