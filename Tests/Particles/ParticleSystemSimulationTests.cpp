// The particle system at run time: playback position and steps, emission and its limits, the
// frame pipeline, seeds, and the messages its settings can earn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ParticleTestSupport.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/ParticleSystemInterface.h"
#include "Support/LogCapture.h"

using namespace ParticleTestSupport;

// Fixture for the tests that need live systems: they make them with NewSystem, drive them through
// Frame, which advances the clock and runs an update with its finish, and then read particles,
// state or renderer bounds. Tests of pure step arithmetic, the emission count and the particle
// storage use plain TEST, because they call those functions or types directly and need no scene.
// Where a test must look between the two halves of a frame, it sets TestClock and calls
// BeginUpdateAll itself.
class ParticleSystemSimulationTest : public ParticleTest
{
};

TEST(ParticleSystemStep, TickWrapsOnceAndStopsWithoutLooping)
{
    // expectLoops counts wraps, not whole loops passed. With a length of 1, 0.9 + 0.3 = 1.2 wraps
    // to 0.2, while 0.9 + 2.5 = 3.4 loses one length and stays at 2.4, past the end. Without
    // looping the time is clamped to the length and no loop is counted.
    struct Case { bool looping; float time, dt; float expectTime; int expectLoops; };
    const Case cases[] = {
        {true, 0.9f, 0.3f, 0.2f, 1},
        {true, 0.9f, 2.5f, 2.4f, 1}, // one subtraction only
        {false, 0.9f, 0.3f, 1.0f, 0},
        {true, 0.2f, 0.3f, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        ParticleSystemReadOnlyState readOnly;
        readOnly.looping = c.looping;
        readOnly.lengthInSec = 1.0f;
        ParticleSystemState state;
        state.time = c.time;
        state.Tick(readOnly, c.dt);
        EXPECT_NEAR(c.expectTime, state.time, 1e-5f) << c.time << " + " << c.dt;
        EXPECT_EQ(c.expectLoops, state.loopCount);
    }
}

TEST(ParticleSystemStep, FramesAreCutIntoEqualStepsAndLongCatchUpsIntoCoarseOnes)
{
    // 0.1 s is cut into four equal steps of 0.025, not into full-length steps with a short
    // remainder. 0.03 s and 0.01 s are short enough to stay whole.
    EXPECT_FLOAT_EQ(0.025f, ParticleSystemSubStepLength(false, 0.1f));
    EXPECT_FLOAT_EQ(0.03f, ParticleSystemSubStepLength(false, 0.03f));
    EXPECT_FLOAT_EQ(0.01f, ParticleSystemSubStepLength(false, 0.01f));

    // 12 s accumulated with duration 5: whole seconds down to 10, fifths down to 5, then normal.
    float accumulated = 12.0f;
    // Each step is stored with the time that was left before it, since that time decides which
    // size is due.
    std::vector<std::pair<float, float> > steps; // (accumulated before, step)
    // The size limit ends the loop if a step ever fails to reduce the accumulated time. The
    // expected run is far shorter: 2 whole seconds, about 25 fifths and about 200 normal steps.
    while (accumulated >= 0.025f && steps.size() < 1000)
    {
        const float d = ParticleSystemCatchUpStep(accumulated, 0.025f, 5.0f);
        steps.push_back(std::make_pair(accumulated, d));
        accumulated -= d;
    }
    ASSERT_LT(steps.size(), 1000u);
    int whole = 0, fifths = 0, normal = 0;
    for (const auto& step : steps)
    {
        // Both limits are exclusive: at exactly 10 the step is already a fifth, and at exactly 5
        // it is already the normal one. They are two and one times the duration of 5.
        const float expected = step.first > 10.0f ? 1.0f : (step.first > 5.0f ? 0.2f : 0.025f);
        EXPECT_FLOAT_EQ(expected, step.second) << "at " << step.first;
        whole += step.second == 1.0f;
        fifths += step.second == 0.2f;
        normal += step.second == 0.025f;
    }
    EXPECT_EQ(2, whole);
    // Subtracting 0.2 from 10 over and over does not land exactly on 5 in float arithmetic, so one
    // more fifth may be taken. Hence a lower bound here, while the whole seconds are exact: 12,
    // 11, then 10.
    EXPECT_GE(fifths, 25);
    EXPECT_GT(normal, 0);
    EXPECT_FLOAT_EQ(1.0f, steps[0].second);
    // The third step starts at exactly 10, so this pins the switch from whole seconds to fifths.
    EXPECT_FLOAT_EQ(0.2f, steps[2].second);
    // A short loop bounds the catch-up steps.
    EXPECT_FLOAT_EQ(0.5f, ParticleSystemCatchUpStep(11.0f, 0.025f, 0.5f));
}

TEST(ParticleSystemStep, RayBudgetsAreSharedInListOrder)
{
    // The last member starts at -1, which no assignment here produces, so a request that was
    // passed over would show. The first member is the quality and the second the number of rays
    // wanted.
    ParticleSystemRayRequest requests[] = {{1, 10, -1}, {1, 50, -1}, {1, 200, -1}};
    AssignParticleSystemRayBudgets(requests, 3, 100);
    EXPECT_EQ(10, requests[0].budget);
    EXPECT_EQ(50, requests[1].budget);
    // Of the 100 rays, 10 and 50 go to the first two requests, so the third gets the 40 that are
    // left although it asked for 200. Reordering the list would change who runs short.
    EXPECT_EQ(40, requests[2].budget);

    // High quality casts one ray per particle outside the budget.
    ParticleSystemRayRequest mixed[] = {{0, 500, -1}, {2, 80, -1}};
    AssignParticleSystemRayBudgets(mixed, 2, 30);
    EXPECT_EQ(500, mixed[0].budget);
    // The 500 rays of the first request took nothing from the budget, so all 30 are still there
    // for the second, which wanted 80.
    EXPECT_EQ(30, mixed[1].budget);
}

TEST(ParticleSystemEmission, RateAndBurstsOfOneStep)
{
    EmissionModule module;
    ParticleSystemEmissionData& data = module.GetEmissionData();
    Rand rand(5);
    ParticleSystemEmissionState state;
    unsigned amount = 0, continuous = 0;

    // Rate 10 over a loop of 1, a step that wrapped from 0.95 to 0.05.
    EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 0), 0.95f, 0.05f, 0.1f, 1.0f);
    // The wrapped step still counts as 0.1 s, and 0.1 s at rate 10 is one particle. It appears in
    // both results because the total includes the continuous part.
    EXPECT_EQ(1u, amount);
    EXPECT_EQ(1u, continuous);

    // Bursts at 0 and at the loop's end both fire in a wrapping step.
    data.rate.SetScalar(0.0f);
    data.m_BurstCount = 2;
    data.burstTime[0] = 0.0f;
    data.burstTime[1] = 1.0f;
    // With the minimum equal to the maximum the count is fixed, so the expected sum does not
    // depend on the random numbers.
    data.burstParticleCount[0] = data.burstParticleMaxCount[0] = 5;
    data.burstParticleCount[1] = data.burstParticleMaxCount[1] = 3;
    // A fresh state drops what the previous emission carried over, so nothing from the rate test
    // can add to the burst counts.
    state = ParticleSystemEmissionState();
    EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 0), 0.98f, 0.02f, 0.04f, 1.0f);
    // The step covers 0.98 to 1 and then 0 to 0.02, so the burst at 1 gives 3 and the burst at 0
    // gives 5. With the rate at zero, none of the 8 are continuous.
    EXPECT_EQ(8u, amount);
    EXPECT_EQ(0u, continuous);

    // A random count stays in [cnt, cntmax - 1].
    data.m_BurstCount = 1;
    data.burstParticleMaxCount[0] = 8;
    // Indexed by the emitted amount. The two assertions in the loop return from the test before an
    // amount outside 5 to 7 could index past the array.
    bool seen[9] = {};
    for (int i = 0; i < 200; ++i)
    {
        // The step starts exactly at the burst's time of 0 and the burst fires each time, so the
        // start of a step belongs to it.
        EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 0), 0.0f, 0.5f, 0.5f, 1.0f);
        ASSERT_GE(amount, 5u);
        ASSERT_LE(amount, 7u);
        seen[amount] = true;
    }
    EXPECT_TRUE(seen[5] && seen[6] && seen[7]);

    // Stored counts at both ends of int32: their spread does not fit an int.
    data.burstParticleCount[0] = -0x7FFFFFFF - 1;
    // The spread between these two is 2^32 - 1, twice what an int holds, so the range has to be
    // worked out in a wider or unsigned type.
    data.burstParticleMaxCount[0] = 0x7FFFFFFF;
    EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 0), 0.0f, 0.5f, 0.5f, 1.0f);
    // The amount is unsigned, so a negative draw converted straight to it would come out above
    // 0x7FFFFFFF. The bound therefore catches a negative count as well as an overflow.
    EXPECT_LE(amount, 0x7FFFFFFFu);
    data.burstParticleCount[0] = 5;
    data.burstParticleMaxCount[0] = 8;

    // A stored burst count past the four slots is read as four; any non-zero type is a
    // distance emitter, which emits nothing while resting.
    data.m_BurstCount = 1000;
    EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 0), 0.0f, 0.5f, 0.5f, 1.0f);
    data.m_Type = 7;
    // For a distance emitter the rate is per unit moved, so the same 10 that gave particles per
    // second above gives nothing at zero velocity.
    data.rate.SetScalar(10.0f);
    // The step from 0.1 to 0.2 keeps clear of the burst times 0 and 1 set above, so the amount
    // shows the distance emission alone.
    EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 0), 0.1f, 0.2f, 0.1f, 1.0f);
    EXPECT_EQ(0u, amount);
    EXPECT_FLOAT_EQ(1.0f, state.m_EmitInterval);
    EmissionModule::Emit(state, amount, continuous, rand, data, Vector3f(0, 0, 20), 0.1f, 0.2f, 0.1f, 1.0f);
    // A velocity of 20 over 0.1 s is 2 units of travel, and 2 units at 10 per unit make 20
    // particles.
    EXPECT_EQ(20u, amount);
}

TEST_F(ParticleSystemSimulationTest, AddingPastTheMaximumCountAddsWhatFitsAndNewOnesAreCopiedBehindTheOld)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticles& p = system.GetParticles();
    system.SetMaxNumParticles(100);
    p.array_resize(98);
    size_t start = 0, count = 0;
    // Five are asked for, but 98 are alive and the limit is 100, so two are granted. Their write
    // index is 98 rounded up to a multiple of four, which is 100, so the storage has to reach past
    // the limit until the copy moves them down.
    const size_t aligned = system.AddNewParticles(5, start, count);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(100u, aligned);

    // New particles are written from the aligned index (8 behind five old ones) and then moved
    // down behind the old: fewer than the gap, as many, and more (where the last ones fill it).
    const size_t cases[][2] = {{5, 3}, {5, 1}, {5, 4}, {6, 5}, {7, 6}, {8, 3}};
    // The gap is the distance from the old count to the next multiple of four: 3 slots after 5 old
    // ones, 2 after 6, 1 after 7 and none after 8. The last pair checks that the copy does no harm
    // when there is nothing to close.
    for (const auto& c : cases)
    {
        const size_t old = c[0], added = c[1];
        p.array_resize(old);
        for (size_t i = 0; i < old; ++i)
            p.randomSeed[i] = (uint32_t)i;
        const size_t at = system.AddNewParticles(added, start, count);
        // Adding 3 and dividing in integers rounds up to a whole group of four: 5 gives 8 / 4 * 4
        // = 8, and 8 gives 11 / 4 * 4 = 8.
        ASSERT_EQ((old + 3) / 4 * 4, at);
        ASSERT_EQ(added, count);
        // This fills the gap and the new slots alike. The new slots are overwritten next, so a 999
        // found after the copy can only have come from the gap.
        for (size_t i = old; i < p.array_size(); ++i)
            p.randomSeed[i] = 999u; // what the padding held before
        for (size_t i = 0; i < added; ++i)
            p.randomSeed[at + i] = 100u + (uint32_t)i;
        // Closes the gap, after which the count is exactly old plus added. Until this call the
        // array also spans the unused slots in between.
        system.CopyParticlesToUnalignedDst(at, old, added);
        ASSERT_EQ(old + added, p.array_size());
        for (size_t i = 0; i < old; ++i)
            EXPECT_EQ(i, p.randomSeed[i]) << old << " + " << added;
        // Sorted before comparing because the copy may change the order of the new particles. With
        // 5 old and 4 added, three fill slots 5 to 7 and one remains at 8; only the set of seeds
        // is promised.
        std::vector<uint32_t> moved(p.randomSeed.begin() + old, p.randomSeed.begin() + old + added);
        std::sort(moved.begin(), moved.end());
        for (size_t i = 0; i < added; ++i)
            EXPECT_EQ(100u + i, moved[i]) << old << " + " << added << ": every new particle once, no padding";
    }
}

TEST_F(ParticleSystemSimulationTest, MaxActiveParticlesCountsTheRateAndOverlappingBursts)
{
    ParticleSystem& system = NewSystem();
    system.SetStartLifeTime(2.0f);
    system.SetEmissionRate(10.0f);
    // A reference into the live module, so changes to the burst data count in the next calculation
    // without being set back.
    ParticleSystemEmissionData& data = system.GetEmissionModule().GetEmissionData();
    data.m_BurstCount = 2;
    data.burstTime[0] = 0.0f;
    data.burstParticleMaxCount[0] = 30;
    data.burstTime[1] = 1.5f;
    data.burstParticleMaxCount[1] = 20;
    // The rate keeps 10 * 2 = 20 particles alive. The bursts are 1.5 s apart, less than the
    // lifetime of 2 s, so both are alive together and add 30 + 20, giving 70.
    EXPECT_EQ(70u, system.CalculateMaxActiveParticles());
    // A NaN rate or lifetime adds nothing to the bursts.
    system.SetEmissionRate(NAN);
    EXPECT_EQ(50u, system.CalculateMaxActiveParticles());
    system.SetEmissionRate(10.0f);
    system.SetStartLifeTime(NAN);
    // Without a usable lifetime the two bursts no longer count as overlapping, so only the larger
    // one, 30, remains instead of their sum of 50.
    EXPECT_EQ(30u, system.CalculateMaxActiveParticles());
    system.SetStartLifeTime(2.0f);

    // Stored counts at the int32 limit: the overlapping sum saturates instead of wrapping negative.
    data.m_BurstCount = 4;
    for (int i = 0; i < 4; ++i)
    {
        data.burstTime[i] = 0.1f * float(i);
        data.burstParticleCount[i] = 0x7FFFFFFF;
        // A maximum below the minimum is inconsistent. CheckConsistency raises it to the minimum,
        // which is what the loop after it expects.
        data.burstParticleMaxCount[i] = 0;
    }
    system.GetEmissionModule().CheckConsistency();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0x7FFFFFFF, data.burstParticleMaxCount[i]);
    // The bursts at 0, 0.1, 0.2 and 0.3 all fall within one lifetime of 2 s, so four times the
    // int32 limit would be summed.
    EXPECT_EQ(0x7FFFFFFFu, system.CalculateMaxActiveParticles());
}

TEST_F(ParticleSystemSimulationTest, ParticlesOfZeroLifetimeDieAtTheirNextStep)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticle record;
    // Zeroing the record first gives defined values to the members that are not set below.
    std::memset(&record, 0, sizeof(record));
    record.size = Vector3f(1, 1, 1);
    record.startLifetime = 0.0f;
    record.lifetime = 0.0f;
    system.GetParticles().AddParticles(&record, 1, Vector3f(0, 0, 0));
    // The age must be a plain 0, although a zero lifetime invites 0 / 0. The inverse lifetime is
    // infinite, so the first step of any length uses up the whole life.
    EXPECT_EQ(0.0f, system.GetParticles().agePercent[0]);
    EXPECT_TRUE(std::isinf(system.GetParticles().invStartLifetime[0]));
    system.Play();
    // With emission off, a particle still there after the frame could only be the added one.
    system.GetEmissionModule().SetEnabled(false);
    Frame(0.02f);
    EXPECT_EQ(0, system.GetParticleCount());
}

TEST_F(ParticleSystemSimulationTest, SimulateFromTheStartSpendsTheDelayAndPauses)
{
    ParticleSystem& system = NewSystem();
    system.SetLoop(false);
    system.SetStartDelay(1.0f);
    // Not looping and 5 s long, the system can neither wrap nor reach its end in this test, so the
    // position is simply the simulated time less the delay: 2.5 - 1 = 1.5.
    system.GetReadOnlyState().lengthInSec = 5.0f;
    system.Simulate(2.5f, true, true);
    EXPECT_FLOAT_EQ(1.5f, system.GetSecPosition());
    EXPECT_TRUE(system.IsPaused());
    EXPECT_GT(system.GetParticleCount(), 0);
}

TEST_F(ParticleSystemSimulationTest, PlayingEmitsAtTheRateAndStoppingEndsPlayWhenTheLastDies)
{
    ParticleSystem& system = NewSystem(true);
    system.SetEmissionRate(10.0f);
    system.SetStartLifeTime(0.5f);
    system.Play();
    // A system on the update list has an index of 0 or more; -1 means it is not on the list.
    ASSERT_NE(-1, system.GetManagerIndex());
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    // Ten frames of 0.05 s are 0.5 s, which at 10 per second makes 5 particles. The lifetime is
    // also 0.5 s, so the first may or may not have died by now, hence the tolerance of one.
    EXPECT_NEAR(5, system.GetParticleCount(), 1);
    // The renderer has the particles' bounds.
    const AABB& bounds = system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>()->GetBounds();
    EXPECT_GT(bounds.GetExtent().z, 0.0f);

    // Stopping only ends emission. The living particles are still simulated, and the system leaves
    // the update list when the last is gone.
    system.Stop();
    EXPECT_TRUE(system.IsPlaying()) << "particles alive keep it playing";
    int frames = 0;
    while (system.IsPlaying() && frames < 100)
    {
        Frame(0.05f);
        ++frames;
    }
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(0, system.GetParticleCount());
    EXPECT_EQ(-1, system.GetManagerIndex());
    // The youngest particle has at most 0.5 s to live, which is ten frames of 0.05 s. Two more are
    // allowed for rounding and for the frame that notices the empty system.
    EXPECT_LE(frames, 12);
}

TEST_F(ParticleSystemSimulationTest, ASpeedPastWhatStepsCanCountDownEndsTheFrame)
{
    // The finite speed turns a frame of 0.1 s into 1e29 s, where neighbouring floats are more than
    // 1e21 apart, so subtracting a step leaves the time unchanged. Infinity never shrinks either.
    // A loop that merely counts down would not return from Frame.
    for (float speed : {1e30f, INFINITY})
    {
        ParticleSystem& system = NewSystem();
        system.GetReadOnlyState().speed = speed;
        system.SetMaxNumParticles(50);
        system.Play();
        Frame(0.1f);
        EXPECT_LE(system.GetParticleCount(), 50) << speed;
        Frame(0.1f);
        // Stopped and emptied so that this system does not run along in the frames of the next
        // speed.
        system.Stop();
        system.Clear();
    }
}

TEST_F(ParticleSystemSimulationTest, StoppedTimeFreezesEverySystem)
{
    ParticleSystem& system = NewSystem();
    system.Play();
    Frame(0.1f);
    const int count = system.GetParticleCount();
    const float time = system.GetSecPosition();
    for (int i = 0; i < 5; ++i)
        Frame(0.0f);
    EXPECT_EQ(count, system.GetParticleCount());
    // Compared exactly, not within a tolerance: a frame without time must not touch the position
    // at all.
    EXPECT_EQ(time, system.GetSecPosition());
}

TEST_F(ParticleSystemSimulationTest, EqualSeedsGiveBitEqualParticles)
{
    ParticleSystem* systems[2];
    for (ParticleSystem*& system : systems)
    {
        system = &NewSystem(false, Vector3f(1.0f, 2.0f, 3.0f));
        // Set before Play, so that the first particles already draw from this seed.
        system->SetRandomSeed(7);
        system->SetGravityModifier(0.3f);
        // Random between two constants, for lifetime and speed, so the particles really depend on
        // the seed. With constant values different seeds could pass the comparison too.
        system->GetInitialModule().GetLifeTimeCurve().SetMinMaxState(kMMCTwoConstants);
        system->GetInitialModule().GetSpeedCurve().SetMinMaxState(kMMCTwoConstants);
        system->Play();
    }
    for (int i = 0; i < 100; ++i)
        Frame(1.0f / 30.0f);
    ParticleSystemParticles& a = systems[0]->GetParticles();
    ParticleSystemParticles& b = systems[1]->GetParticles();
    // Guards against a comparison of empty or nearly empty arrays, which would succeed without
    // proving anything. The equal counts asserted next also keep the memcmp calls within both
    // arrays.
    ASSERT_GT(a.array_size(), 10u);
    ASSERT_EQ(a.array_size(), b.array_size());
    const size_t n = a.array_size();
    // Compares bytes, not values: 0 and -0 would differ here although they compare equal as
    // floats. The steps must run the same operations in the same order for both systems.
    EXPECT_EQ(0, std::memcmp(a.position.x.data(), b.position.x.data(), n * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.position.y.data(), b.position.y.data(), n * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.velocity.z.data(), b.velocity.z.data(), n * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.randomSeed.data(), b.randomSeed.data(), n * sizeof(uint32_t)));
    EXPECT_EQ(0, std::memcmp(a.agePercent.data(), b.agePercent.data(), n * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(a.invStartLifetime.data(), b.invStartLifetime.data(), n * sizeof(float)));

    // The seed outlives a stop and a fresh play; automatic seeds draw a new one each time.
    systems[0]->Stop();
    systems[0]->Play();
    EXPECT_EQ(7u, systems[0]->GetRandomSeed());
    systems[1]->SetAutoRandomSeed(true);
    systems[1]->Stop();
    systems[1]->Clear();
    systems[1]->Play();
    const uint32_t first = systems[1]->GetRandomSeed();
    systems[1]->Stop();
    systems[1]->Clear();
    systems[1]->Play();
    EXPECT_NE(first, systems[1]->GetRandomSeed());
}

TEST_F(ParticleSystemSimulationTest, GravityWithoutPhysicsIsTheDefaultAndSaidOnce)
{
    LogCapture log;
    ParticleSystem& first = NewSystem();
    ParticleSystem& second = NewSystem();
    for (ParticleSystem* system : {&first, &second})
    {
        system->SetGravityModifier(1.0f);
        // With no start speed, whatever velocity the particles have comes from gravity.
        system->SetStartSpeed(0.0f);
        system->Play();
    }
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    // Two systems over five frames still give one message, so the record of having said it is kept
    // outside the single system.
    EXPECT_EQ(1u, log.Count(kParticleSystemStrippedPhysicsMessage));
    ASSERT_GT(first.GetParticleCount(), 0);
    EXPECT_LT(first.GetParticles().velocity.y[0], -1.0f);
    EXPECT_FLOAT_EQ(0.0f, first.GetParticles().velocity.x[0]);
}

TEST_F(ParticleSystemSimulationTest, APrewarmThatCannotStepLeavesTheSystemStoppedAndEmpty)
{
    LogCapture log;
    ParticleSystem& system = NewSystem();
    system.GetReadOnlyState().prewarm = true;
    // Near 1e9 neighbouring floats are 64 apart, so taking a step of 0.02 s off such a time
    // changes nothing and the prewarm could never finish.
    system.GetInitialModule().GetLifeTimeCurve().SetScalar(1e9f);
    // Set before Play because the prewarm runs inside that call: the message is counted right
    // after it, before any frame.
    TestClock::FixedDeltaTime() = 0.02f;
    system.Play();
    EXPECT_EQ(1u, log.Count(kParticleSystemPrewarmPrecisionMessage));
    EXPECT_EQ(0, system.GetParticleCount());
    Frame(0.1f);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(0, system.GetParticleCount());
}

TEST_F(ParticleSystemSimulationTest, TriggerWriteBackNamesTheWrongList)
{
    LogCapture log;
    ParticleSystem& system = NewSystem();
    ParticleSystemParticle record;
    std::memset(&record, 0, sizeof(record));
    // Type 2 is a known type but not a list that can be written back, so it earns the message. The
    // last two arguments are the offset and the count.
    system.SetTriggerParticlesExternal(2, &record, 0, 1);
    EXPECT_EQ(1u, log.Count(kParticleSystemWrongTriggerTypeMessage));
    // Types and offsets out of range are refused silently.
    system.SetTriggerParticlesExternal(9, &record, 0, 1);
    system.SetTriggerParticlesExternal(1, &record, -4, 1);
    // The capture counts from its creation, so still 1 means that neither of the two refused calls
    // logged anything.
    EXPECT_EQ(1u, log.Count(kParticleSystemWrongTriggerTypeMessage));
}

TEST_F(ParticleSystemSimulationTest, InactiveSystemsLeaveTheListWithoutStoppingTheOthers)
{
    ParticleSystem& first = NewSystem();
    ParticleSystem& second = NewSystem();
    ParticleSystem& third = NewSystem();
    for (ParticleSystem* system : {&first, &second, &third})
        system->Play();
    // The system that goes is the first one played, with two more on the list. A removal that
    // skipped or lost a neighbour would leave one of those without particles.
    first.GetGameObjectPtr()->Deactivate();
    Frame(0.1f);
    EXPECT_EQ(-1, first.GetManagerIndex());
    EXPECT_GT(second.GetParticleCount(), 0);
    EXPECT_GT(third.GetParticleCount(), 0);
}

TEST_F(ParticleSystemSimulationTest, TheModuleInterfaceCompletesTheFramesJobs)
{
    ASSERT_NE(nullptr, GetIParticleSystem());
    ParticleSystem& system = NewSystem(true);
    system.Play();
    TestClock::DeltaTime() = 0.1f;
    // Starts the frame without finishing it, which Frame would do at once, so the state between
    // the two halves can be seen.
    ParticleSystem::BeginUpdateAll();
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetBounds().GetExtent()) << "the finish has not run";
    // Does the finish as well as waiting for the jobs, since the renderer only gets its bounds
    // there.
    GetIParticleSystem()->SyncJobs();
    EXPECT_GT(renderer.GetBounds().GetExtent().z, 0.0f);
}

TEST_F(ParticleSystemSimulationTest, AFinishSkippedBecauseTimeStoppedLeavesTheNextFrameWhole)
{
    ParticleSystem& system = NewSystem(true);
    system.Play();
    TestClock::DeltaTime() = 0.1f;
    ParticleSystem::BeginUpdateAll();
    // Time stops between the jobs and their finish: the finish is skipped.
    TestClock::DeltaTime() = 0.0f;
    ParticleSystem::EndUpdateAll();
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetBounds().GetExtent());
    // The particles are already in the storage after the first half of the frame; only the
    // handover to the renderer is missing. The next whole frame must add to them and deliver the
    // bounds.
    const int count = system.GetParticleCount();
    EXPECT_GT(count, 0);
    Frame(0.1f);
    EXPECT_GT(system.GetParticleCount(), count);
    EXPECT_GT(renderer.GetBounds().GetExtent().z, 0.0f);
}

TEST_F(ParticleSystemSimulationTest, EnabledStepModulesSpinMoveAndLimitParticlesInPlayedFrames)
{
    ParticleSystem& system = NewSystem();
    // No emission by rate, so the one particle from Emit stays at index 0 and can be followed
    // through all frames.
    system.SetEmissionRate(0.0f);
    system.SetStartSpeed(10.0f);
    system.GetRotationModule().SetEnabled(true);
    system.GetVelocityModule().SetEnabled(true);
    system.GetVelocityModule().y.SetScalar(1.0f);
    ClampVelocityModule& limit = system.GetClampVelocityModule();
    limit.SetEnabled(true);
    limit.magnitude.SetScalar(2.0f);
    // A dampen of 1 removes the whole excess in one step, so the start speed of 10 is at the limit
    // of 2 from the first step on.
    limit.dampen = 1.0f;
    system.Play();
    system.Emit(1);
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(1u, p.array_size());
    const float rotation0 = p.rotation.z[0];
    const Vector3f position0 = p.position.Get(0);
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.02f);
    // Ten steps of 0.02 s at pi/4 rad/s; the speed held at the limit, the animated velocity per step.
    EXPECT_NEAR(0.7853982f * 0.2f, std::fabs(p.rotation.z[0] - rotation0), 1e-4f);
    // The limit applies to the sum of the particle's own and its animated velocity, not to either
    // alone.
    EXPECT_NEAR(2.0f, Magnitude(p.velocity.Get(0) + p.animatedVelocity.Get(0)), 1e-4f);
    EXPECT_NEAR(1.0f, p.animatedVelocity.y[0], 1e-6f);
    // A speed of 2 over ten steps of 0.02 s covers 0.4 units. The tolerance is wide because the
    // direction may turn while the limit acts on the sum.
    EXPECT_NEAR(0.4f, Magnitude(p.position.Get(0) - position0), 0.05f);
}

TEST_F(ParticleSystemSimulationTest, EveryModuleOnWithHostileSettingsPlaysTenFramesWithoutHarm)
{
    const float nan = std::nanf("");
    const float huge = 3.0e38f;
    ParticleSystem& system = NewSystem(true);
    ParticleSystem& deleted = NewSystem();
    // 200 per second over ten frames of 0.05 s asks for about 100 particles, enough to run every
    // module on several groups of them while staying below the maximum of 300.
    system.SetEmissionRate(200.0f);
    system.SetMaxNumParticles(300);
    ShapeModule& shape = system.GetShapeModule();
    shape.SetEnabled(true);
    shape.type = 99;
    shape.radius = nan;
    system.GetSizeModule().SetEnabled(true);
    system.GetSizeModule().curve.SetScalar(nan);
    system.GetSizeBySpeedModule().SetEnabled(true);
    // A range of no width, as in the colour module below: mapping a speed onto it would divide by
    // a maximum minus minimum of zero.
    system.GetSizeBySpeedModule().range = Vector2f(5.0f, 5.0f);
    system.GetRotationModule().SetEnabled(true);
    system.GetRotationModule().curve.SetScalar(huge);
    system.GetRotationBySpeedModule().SetEnabled(true);
    system.GetRotationBySpeedModule().range = Vector2f(nan, nan);
    system.GetColorModule().SetEnabled(true);
    system.GetColorBySpeedModule().SetEnabled(true);
    system.GetColorBySpeedModule().range = Vector2f(2.0f, 2.0f);
    UVModule& uv = system.GetUVModule();
    uv.SetEnabled(true);
    uv.tilesX = 0;
    uv.tilesY = -4;
    uv.animationType = 7;
    uv.cycles = nan;
    system.GetVelocityModule().SetEnabled(true);
    system.GetVelocityModule().x.SetScalar(huge);
    system.GetInheritVelocityModule().SetEnabled(true);
    system.GetInheritVelocityModule().SetMode(7);
    system.GetForceModule().SetEnabled(true);
    system.GetForceModule().y.SetScalar(nan);
    system.GetExternalForcesModule().SetEnabled(true);
    system.GetExternalForcesModule().multiplier = huge;
    ClampVelocityModule& limit = system.GetClampVelocityModule();
    limit.SetEnabled(true);
    limit.dampen = nan;
    limit.separateAxis = true;
    SubModule& sub = system.GetSubModule();
    sub.SetEnabled(true);
    sub.subEmitterDeath = PPtr<ParticleSystem>(&deleted);
    sub.subEmitterBirth = PPtr<ParticleSystem>(&deleted);
    // Destroyed after both references were set and before Play, so births and deaths have to look
    // up a sub-system that no longer exists.
    DestroyObjectHighLevel(deleted.GetGameObjectPtr());
    system.Play();
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(0.05f);
        // Sized to the present particle count, which changes every frame, so it is made anew each
        // time. It receives the values of the modules that are evaluated on demand instead of
        // being stored step by step.
        ParticleSystemParticlesTempData values((uint32_t)system.GetParticleCount(), true, false);
        ParticleSystem::UpdateModulesNonIncremental(system.GetNonIncrementalModules(), system.GetParticles(), values);
    }
    EXPECT_GT(system.GetParticleCount(), 0);
    EXPECT_LE(system.GetParticleCount(), 300);
    // The consistency rules a stored form runs bring them back within their ranges.
    uv.CheckConsistency();
    shape.CheckConsistency();
    limit.CheckConsistency();
    EXPECT_GE(uv.tilesX, 1);
    EXPECT_EQ(1.0f, uv.cycles);
    EXPECT_LT(shape.type, (int)ShapeModule::kShapeTypeCount);
    // This also rules out NaN, for which every ordered comparison is false.
    EXPECT_GE(limit.dampen, 0.0f);
}

TEST(ParticleStorage, ChannelSwitchesFillTheirArraysAndRecordsReadOnlyWhatIsKept)
{
    ParticleSystemParticles p;
    ParticleSystemParticle in[3];
    std::memset(in, 0, sizeof(in));
    for (int i = 0; i < 3; ++i)
    {
        in[i].size = Vector3f(1, 1, 1);
        in[i].startLifetime = in[i].lifetime = 2.0f;
        in[i].angularVelocity = Vector3f(1, 2, 3);
        in[i].initialVelocity = Vector3f(4, 5, 6);
        in[i].emitAccumulator[0] = in[i].emitAccumulator[1] = 0.5f;
    }
    // None of the optional channels is on yet, so the angular velocity, initial velocity and
    // accumulators of these records are not kept.
    p.AddParticles(in, 3, Vector3f(7, 8, 9));
    // Without the channels a record reads zero initial velocity and accumulators and keeps the
    // caller's angular velocity.
    ParticleSystemParticle out;
    std::memset(&out, 0, sizeof(out));
    // Values that no record holds, so it shows whether the copy left the member alone or wrote to
    // it.
    out.angularVelocity = Vector3f(-1, -2, -3);
    p.CopyToArrayAOS(&out, 1, 1);
    EXPECT_EQ(Vector3f(0, 0, 0), out.initialVelocity);
    EXPECT_EQ(Vector3f(-1, -2, -3), out.angularVelocity);
    EXPECT_EQ(0.0f, out.emitAccumulator[0]);
    EXPECT_EQ(1.0f, out.size.x);

    // Speed before 3D rotation: the 3D switch brings the speed's x and y, every one zero-filled.
    p.SetUsesRotationalSpeed();
    p.SetUses3DRotation();
    p.SetUsesInitialVelocity();
    p.SetUsesEmitAccumulator(2);
    p.SetUsesTriggerEvents(true);
    // The records carried 1, 2, 3 as angular velocity, but that was lost when they were added.
    // Switching a channel on cannot bring it back, so the three old particles read zero.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), p.angularVelocity.Get(i));
        EXPECT_EQ(Vector3f(0, 0, 0), p.initialVelocity.Get(i));
        EXPECT_EQ(0.0f, p.emitAccumulator[1][i]);
        EXPECT_FALSE(p.triggerEvents.GetBit(i));
    }
    // New particles take the call's emitter velocity, no accumulation and a clear bit.
    p.triggerEvents.SetBit(3, true); // beyond the count: meaningless until a particle is there
    p.AddParticles(in, 1, Vector3f(7, 8, 9));
    // The record's own initial velocity of 4, 5, 6 is ignored in favour of the call's emitter
    // velocity, and its accumulators of 0.5 are ignored too. The angular velocity does come from
    // the record now that its channel exists.
    EXPECT_EQ(Vector3f(7, 8, 9), p.initialVelocity.Get(3));
    EXPECT_EQ(Vector3f(1, 2, 3), p.angularVelocity.Get(3));
    EXPECT_EQ(0.0f, p.emitAccumulator[0][3]);
    EXPECT_FALSE(p.triggerEvents.GetBit(3));
    p.CopyToArrayAOS(&out, 1, 3);
    EXPECT_EQ(Vector3f(7, 8, 9), out.initialVelocity);
    EXPECT_EQ(Vector3f(1, 2, 3), out.angularVelocity);

    // One accumulator kept, then two again: the second starts from zero.
    p.emitAccumulator[1][0] = 0.75f;
    p.SetUsesEmitAccumulator(1);
    p.CopyToArrayAOS(&out, 1, 0);
    EXPECT_EQ(0.0f, out.emitAccumulator[1]);
    p.SetUsesEmitAccumulator(2);
    // The 0.75 stored before the switch must not reappear when the second accumulator is taken up
    // again.
    EXPECT_EQ(0.0f, p.emitAccumulator[1][0]);

    // Assignment leaves the destination's bit; the trigger swap exchanges bits, the plain one not.
    p.triggerEvents.SetBit(0, true);
    // Copies particle 0 over particle 1. Bit 0 is set and bit 1 stays clear, so the caller has to
    // move the bit itself where it matters.
    p.element_assign(1, 0);
    EXPECT_FALSE(p.triggerEvents.GetBit(1));
    p.initialVelocity.x[0] = 1.0f;
    p.element_swap<false, false, false>(0, 1);
    EXPECT_TRUE(p.triggerEvents.GetBit(0));
    EXPECT_EQ(1.0f, p.initialVelocity.x[0]); // the initial velocity takes part only by its flag
    // With both flags on, the bit and the initial velocity move to particle 1 together. Leaving a
    // flag off while its channel is in use would separate a particle from its data.
    p.element_swap<false, true, true>(0, 1);
    EXPECT_FALSE(p.triggerEvents.GetBit(0));
    EXPECT_TRUE(p.triggerEvents.GetBit(1));
    EXPECT_EQ(1.0f, p.initialVelocity.x[1]);
    // Resizing to the count leaves the bits; growing adds clear ones; switching off frees them.
    p.array_resize(4);
    EXPECT_TRUE(p.triggerEvents.GetBit(1));
    // A slot given up and taken again starts clear, or its new particle would exit at once.
    p.triggerEvents.SetBit(2, true);
    p.array_resize(2);
    // Slot 2 was given up and is taken again, so its old bit must be gone, while bit 1, below the
    // smaller count, survives.
    p.array_resize(4);
    EXPECT_FALSE(p.triggerEvents.GetBit(2));
    EXPECT_TRUE(p.triggerEvents.GetBit(1));
    p.triggerEvents.SetBit(40, false); // the grown word must exist
    // Grows past several words of bits, and the last new one must read clear.
    p.array_resize(70);
    EXPECT_FALSE(p.triggerEvents.GetBit(69));
    p.SetUsesTriggerEvents(false);
    EXPECT_EQ(0u, p.triggerEvents.bits.size());
}

TEST_F(ParticleSystemSimulationTest, ModulesSwitchOnTheChannelsTheyWriteAndOneEnabledBetweenUpdatesWritesNothingPastThem)
{
    ParticleSystem& system = NewSystem();
    system.SetEmissionRate(0.0f);
    system.Play();
    system.Emit(10);
    ParticleSystemParticles& p = system.GetParticles();
    // No module that needs these channels is on, so the arrays are absent and anything writing to
    // them would write out of bounds.
    EXPECT_FALSE(p.usesRotationalSpeed);
    EXPECT_FALSE(p.usesInitialVelocity);
    // Switched on after the channels were chosen: the next emission into the live storage must
    // neither write the absent arrays nor turn anything yet.
    system.GetRotationModule().SetEnabled(true);
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.SetEnabled(true);
    inherit.SetMode(0);
    inherit.GetCurve().SetMinMaxState(kMMCCurve); // a curve: read at every step
    system.Emit(5);
    // Both emissions arrived in full, the second with the modules on but their arrays still
    // missing.
    ASSERT_EQ(15, system.GetParticleCount());
    Frame(0.02f);
    // The frame's update chooses the channels again, so the modules enabled since the last one get
    // their arrays here.
    EXPECT_TRUE(p.usesRotationalSpeed);
    EXPECT_TRUE(p.usesInitialVelocity);
    // Taken after the frame that switched the channels on, so the difference below is exactly one
    // step: pi/4 * 0.02, about 0.0157 rad.
    const float rotation0 = p.rotation.z[0];
    Frame(0.02f);
    EXPECT_NEAR(0.7853982f * 0.02f, std::fabs(p.rotation.z[0] - rotation0), 1e-4f);
}

// A script's particle that spins turns at its own speed in played frames, written or emitted, with
// no rotation module on (the modules would set the speed afresh each step).
TEST_F(ParticleSystemSimulationTest, AScriptsSpinningParticleTurnsWithoutARotationModule)
{
    ParticleSystemParticle record;
    std::memset(&record, 0, sizeof(record));
    record.size = Vector3f(1, 1, 1);
    record.startLifetime = record.lifetime = 10.0f;
    record.angularVelocity = Vector3f(0.0f, 0.0f, 2.0f);
    for (const bool emitted : {false, true})
    {
        ParticleSystem& system = NewSystem();
        // Keeps the scripted particle the only one, at index 0.
        system.GetEmissionModule().SetEnabled(false);
        system.Play();
        if (emitted)
            system.EmitParticleExternal(record);
        else
            system.SetParticlesExternal(&record, 1);
        ASSERT_EQ(1, system.GetParticleCount());
        for (int frame = 0; frame < 10; ++frame)
            Frame(0.05f);
        // 2 rad/s over ten frames of 0.05 s is 1 rad. The speed itself must come through
        // unchanged, which the next check covers.
        EXPECT_NEAR(1.0f, system.GetParticles().rotation.z[0], 1e-3f) << emitted;
        EXPECT_FLOAT_EQ(2.0f, system.GetParticles().angularVelocity.z[0]) << emitted;
    }
}

// A paused local-space system that is moved has its renderer's bounds carried along (so it is
// culled where it now is); a parenting change pushes the root's play-on-awake down the tree.
TEST_F(ParticleSystemSimulationTest, AMovedSystemsBoundsGoWithItAndPlayOnAwakeReachesTheWholeTree)
{
    ParticleSystem& system = NewSystem(true);
    system.GetReadOnlyState().useLocalSpace = true;
    // Particles without speed stay at the emitter, so the centre of the bounds shows the system's
    // position.
    system.SetStartSpeed(0.0f);
    system.Play();
    system.Emit(5);
    Frame(0.02f);
    // Paused and with no further Frame call, the system does not recompute its bounds in an
    // update, so only the reaction to the transform change can move them.
    system.Pause();
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    EXPECT_NEAR(0.0f, renderer.GetBounds().GetCenter().x, 1e-3f);
    Transform& transform = *system.GetGameObjectPtr()->QueryComponent<Transform>();
    // As a loaded game object does, it tells its transform which messages it takes.
    system.GetGameObjectPtr()->SetSupportedMessagesDirty();
    transform.SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    EXPECT_NEAR(50.0f, renderer.GetBounds().GetCenter().x, 1e-3f) << "the bounds went with the system";
    EXPECT_NEAR(0.0f, system.GetParticles().position.x[0], 1e-4f) << "the particles stayed in the system's space";

    ParticleSystem& child = NewSystem();
    ParticleSystem& grandchild = NewSystem();
    child.GetGameObjectPtr()->QueryComponent<Transform>()->SetParent(&transform);
    grandchild.GetGameObjectPtr()->QueryComponent<Transform>()->SetParent(child.GetGameObjectPtr()->QueryComponent<Transform>());
    const struct
    {
        // Bits of the transform change. 0x40 on its own pushes the setting, 0x40 together with
        // 0x10 does not, and neither does 0x1.
        int mask;
        bool pushed;
    } cases[] = {{0x40, true}, {0x40 | 0x10, false}, {0x1, false}};
    for (const auto& c : cases)
    {
        // Set again for each mask, since a push in an earlier case would leave the children
        // already true.
        system.GetReadOnlyState().playOnAwake = true;
        child.GetReadOnlyState().playOnAwake = false;
        grandchild.GetReadOnlyState().playOnAwake = false;
        // Called on the deepest system, yet the child above it must change too: the setting is
        // looked up at the root and handed down the whole tree, not just taken over by the
        // receiver.
        grandchild.TransformChanged(c.mask);
        EXPECT_EQ(c.pushed, child.GetReadOnlyState().playOnAwake) << c.mask;
        EXPECT_EQ(c.pushed, grandchild.GetReadOnlyState().playOnAwake) << c.mask;
        EXPECT_TRUE(system.GetReadOnlyState().playOnAwake) << c.mask;
    }
}

// A reset puts every module back to its defaults, and a restart reseeds the sub-systems too:
// two restarts give the same particles in the system and its sub-systems.
TEST_F(ParticleSystemSimulationTest, AResetClearsEveryModuleAndARestartRepeatsTheSubSystemsDraws)
{
    // With its renderer already: the reset adds none.
    ParticleSystem& system = NewSystem(true);
    // Each switch is flipped instead of set to a fixed value, so each of these modules differs
    // from its default whichever that is, and a module the reset forgot would keep the flipped
    // state.
    for (ParticleSystemModule* module : std::initializer_list<ParticleSystemModule*>{
             &system.GetShapeModule(), &system.GetSizeModule(), &system.GetRotationModule(), &system.GetColorModule(),
             &system.GetUVModule(), &system.GetVelocityModule(), &system.GetInheritVelocityModule(), &system.GetForceModule(),
             &system.GetExternalForcesModule(), &system.GetClampVelocityModule(), &system.GetSizeBySpeedModule(),
             &system.GetRotationBySpeedModule(), &system.GetColorBySpeedModule(), &system.GetCollisionModule(),
             &system.GetTriggerModule(), &system.GetSubModule()})
        module->SetEnabled(!module->GetEnabled());
    system.GetEmissionModule().SetEnabled(false);
    system.GetInitialModule().SetEnabled(false);
    system.GetUVModule().tilesX = 7;
    system.GetForceModule().x.SetScalar(3.0f);
    system.SmartReset();
    // A new system supplies the defaults, so the test does not repeat them as constants.
    ParticleSystem& fresh = NewSystem();
    EXPECT_EQ(fresh.GetShapeModule().GetEnabled(), system.GetShapeModule().GetEnabled());
    EXPECT_EQ(fresh.GetSubModule().GetEnabled(), system.GetSubModule().GetEnabled());
    EXPECT_EQ(fresh.GetCollisionModule().GetEnabled(), system.GetCollisionModule().GetEnabled());
    EXPECT_EQ(fresh.GetSizeModule().GetEnabled(), system.GetSizeModule().GetEnabled());
    EXPECT_TRUE(system.GetEmissionModule().GetEnabled());
    EXPECT_EQ(1, system.GetUVModule().tilesX);
    EXPECT_EQ(0.0f, system.GetForceModule().x.GetScalar());

    // A parent whose particles die into a sub-system with a random start speed and size.
    ParticleSystem& sub = NewSystem(false, Vector3f(10.0f, 0.0f, 0.0f));
    sub.SetEmissionRate(0.0f);
    sub.SetPlayOnAwake(false);
    // Neither playing by itself nor on awake, the sub-system gets its particles only through the
    // deaths of the parent's particles.
    sub.Stop();
    ParticleSystemEmissionData& burst = sub.GetEmissionModule().GetEmissionData();
    burst.m_BurstCount = 1;
    burst.burstTime[0] = 0.0f;
    burst.burstParticleCount[0] = 2;
    // The burst count is random, from 2 to 5, so even the number of particles depends on the
    // sub-system's seed.
    burst.burstParticleMaxCount[0] = 6;
    sub.GetInitialModule().GetSpeedCurve().SetMinMaxState(kMMCTwoConstants);
    sub.GetShapeModule().SetEnabled(true);
    system.SetStartLifeTime(0.3f);
    system.SetEmissionRate(20.0f);
    // Without this the parent would draw a new seed on a restart and the two runs could not match.
    system.GetReadOnlyState().autoRandomSeed = false;
    system.GetShapeModule().SetEnabled(true);
    system.GetSubModule().SetEnabled(true);
    system.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&sub);
    std::vector<float> runs[2];
    for (std::vector<float>& run : runs)
    {
        // Removes what the previous run left in the sub-system, so both runs start with it empty.
        sub.Clear(0);
        // Simulating zero seconds from the start only rewinds and reseeds the system and its
        // sub-systems. It also leaves the system paused, so Play has to follow.
        system.Simulate(0.0f, true, true);
        system.Play();
        // 30 frames of 0.05 s are 1.5 s, five times the parent's lifetime of 0.3 s, so many
        // particles die and set off the sub-system.
        for (int frame = 0; frame < 30; ++frame)
            Frame(0.05f);
        for (ParticleSystem* s : {&system, &sub})
        {
            // The count goes in first, so runs with different numbers of particles differ even if
            // the remaining values happen to agree.
            run.push_back((float)s->GetParticleCount());
            for (int q = 0; q < s->GetParticleCount(); ++q)
                run.push_back(s->GetParticles().velocity.x[(size_t)q] + s->GetParticles().position.y[(size_t)q]);
        }
    }
    ASSERT_GT(runs[0].size(), 10u);
    EXPECT_EQ(runs[0], runs[1]) << "the same particles, sub-system included";
    // Reading the global seed also advances it: the first read after the reset gives 4920 and the
    // next 4921. The inner brackets keep the comma from being taken as a separator of macro
    // arguments.
    EXPECT_EQ(4920u, (ParticleSystem::ResetGlobalRandomSeed(), ParticleSystem::GetGlobalRandomSeed()));
    EXPECT_EQ(4921u, ParticleSystem::GetGlobalRandomSeed());
}

// Out of sight, a system the closed form can follow leaves the list; played again while out of
// sight it stays out (its bounds still handed to the renderer), and seen again it catches up.
TEST_F(ParticleSystemSimulationTest, ACulledSystemPlayedAgainStaysCulledUntilItIsSeen)
{
    // The flag is global, so its value is kept and put back at the end for the tests that follow.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    ParticleSystem& system = NewSystem(true);
    system.GetReadOnlyState().useLocalSpace = true;
    system.SetEmissionRate(10.0f);
    system.Play();
    Frame(0.1f);
    // A precondition: only a system whose particles can be computed for any time in closed form
    // may leave the list while out of sight.
    ASSERT_TRUE(system.CheckSupportsProcedural());
    system.Cull();
    ASSERT_TRUE(system.GetState().culled);
    EXPECT_EQ(-1, system.GetManagerIndex());
    system.Stop();
    system.Play();
    EXPECT_TRUE(system.GetState().culled) << "still out of sight";
    EXPECT_EQ(-1, system.GetManagerIndex()) << "and still off the list";
    EXPECT_TRUE(system.GetState().playing);
    // Moves the clock without running a frame, so the missed second can only be made up when the
    // system is seen again.
    TestClock::Now() += 1.0;
    system.RendererBecameVisible();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_GE(system.GetManagerIndex(), 0) << "seen again, it plays in the frames";
    EXPECT_GT(system.GetParticleCount(), 0) << "caught up with the second it was out of sight";
    SetIsWorldPlaying(wasPlaying);
}

// A read that changes the scaling mode tells whatever follows the transform at the next finish,
// with mask 8 (a wind zone beside the system stands in for such a listener).
std::vector<int>& TransformMasks()
{
    // The handler is a plain function without a pointer to the test, so it shares this list with
    // it. The list lives until the program ends, which is why the test clears it before use.
    static std::vector<int> masks;
    return masks;
}
void RecordTransformMask(Object*, int, MessageData& data)
{
    TransformMasks().push_back(data.GetInt());
}

TEST_F(ParticleSystemSimulationTest, AChangedScalingModeIsSentAsATransformChangeAtTheFinish)
{
    GameObject::RegisterMessageHandler(kClassID_WindZone, kTransformChanged, &RecordTransformMask, kMessageParameterInt);
    // Has to follow the registration, so that the new handler is in the tables before a message is
    // sent.
    GameObject::InitializeMessageHandlers();
    TransformMasks().clear();
    ParticleSystem& system = NewSystem(true);
    GameObject& go = *system.GetGameObjectPtr();
    GameObject::AddComponentInternal(go, Produce<WindZone>(kClassID_WindZone));
    // The wind zone was added after the game object was set up, so the set of messages it takes
    // must be worked out again or the transform change would pass it by.
    go.SetSupportedMessagesDirty();
    system.Play();
    Frame(0.02f);
    EXPECT_TRUE(TransformMasks().empty());
    // Set by hand in place of a read that finds a changed scaling mode. The finish of the next
    // frame sends the message and clears the flag.
    system.GetState().transformChangedPending = true;
    Frame(0.02f);
    EXPECT_FALSE(system.GetState().transformChangedPending);
    ASSERT_EQ(1u, TransformMasks().size());
    // Tests the one bit, so other bits in the mask would do no harm. The assertion before it makes
    // sure there is an entry to read.
    EXPECT_EQ(8, TransformMasks()[0] & 8);
    Frame(0.02f);
    EXPECT_EQ(1u, TransformMasks().size()) << "once";
}
