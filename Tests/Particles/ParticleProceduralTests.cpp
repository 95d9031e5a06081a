// The closed-form simulation: curve integrals in both polynomial forms, the modules' whole-life
// effects, the recorded emissions, which systems may use it, and seeks and prewarms through it
// against the stepped simulation of the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ParticleTestSupport.h"
#include "Runtime/Particles/Modules/StoredModules.h"

using namespace ParticleTestSupport;

namespace
{
AnimationCurveTpl<float> MakeCurve(const std::vector<std::vector<float>>& keys) // time, value, slope
{
    AnimationCurveTpl<float> curve;
    for (const std::vector<float>& k : keys)
    {
        AnimationCurveTpl<float>::Keyframe key(k[0], k[1]);
        key.inSlope = key.outSlope = k[2];
        curve.GetKeys().push_back(key);
    }
    curve.InvalidateCache();
    return curve;
}

// The integral and double integral of the keyed curve from 0 to t, by Simpson's rule on a fine grid.
void IntegrateNumerically(const AnimationCurveTpl<float>& curve, float t, double& once, double& twice)
{
    const int n = 2000;
    const double h = t / n;
    once = twice = 0.0;
    double previous = curve.Evaluate(0.0f);
    for (int i = 0; i < n; ++i)
    {
        const double a = i * h;
        const double mid = curve.Evaluate((float)(a + h * 0.5));
        const double end = curve.Evaluate((float)(a + h));
        const double step = h / 6.0 * (previous + 4.0 * mid + end);
        // The inner integral grows over the cell: its average there is once + about half the step.
        twice += h * once + h * h / 6.0 * (previous + 2.0 * mid);
        once += step;
        previous = end;
    }
}

void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}
} // namespace

TEST(ParticleCurveIntegrals, BothFormsIntegrateOnceAndTwiceAsTheKeyedCurveDoes)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> keys;
    };
    const Case cases[] = {
        {"one key", {{0.5f, 2.0f, 0.0f}}},
        {"flat", {{0.0f, 3.0f, 0.0f}, {1.0f, 3.0f, 0.0f}}},
        {"rising line", {{0.0f, -1.0f, 2.0f}, {1.0f, 1.0f, 2.0f}}},
        {"bump split at 0.3", {{0.0f, 0.0f, 4.0f}, {0.3f, 1.0f, 0.0f}, {1.0f, -0.5f, -1.0f}}},
        {"keys inside 0..1", {{0.2f, 1.0f, 0.0f}, {0.8f, 2.0f, 1.0f}}},
        {"five keys", {{0.0f, 0.0f, 1.0f}, {0.25f, 1.0f, 0.0f}, {0.5f, 0.0f, -1.0f}, {0.75f, -1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}}},
    };
    const float scale = 1.5f;
    for (const Case& c : cases)
    {
        const AnimationCurveTpl<float> curve = MakeCurve(c.keys);
        ASSERT_TRUE(PolynomialCurve::IsValidCurve(curve)) << c.name;
        PolynomialCurve once, twice;
        once.BuildCurve(curve, scale);
        twice.BuildCurve(curve, scale);
        once.Integrate();
        twice.DoubleIntegrate();
        OptimizedPolynomialCurve fastOnce, fastTwice;
        const bool fast = fastOnce.BuildOptimizedCurve(curve, scale) && fastTwice.BuildOptimizedCurve(curve, scale);
        fastOnce.Integrate();
        fastTwice.DoubleIntegrate();
        for (float t : {0.0f, 0.1f, 0.3f, 0.45f, 0.8f, 1.0f})
        {
            double i1, i2;
            IntegrateNumerically(curve, t, i1, i2);
            EXPECT_NEAR(scale * i1, once.EvaluateIntegrated(t), 2e-4) << c.name << " at " << t;
            EXPECT_NEAR(scale * i2, twice.EvaluateDoubleIntegrated(t), 2e-4) << c.name << " at " << t;
            if (fast)
            {
                EXPECT_NEAR(scale * i1, fastOnce.EvaluateIntegrated(t), 2e-4) << c.name << " (two segments) at " << t;
                EXPECT_NEAR(scale * i2, fastTwice.EvaluateDoubleIntegrated(t), 2e-4) << c.name << " (two segments) at " << t;
            }
        }
    }
    // Keys inside 0..1 give a flat start, their cubic and a flat end; nine keys inside need eleven
    // segments, more than the form holds.
    PolynomialCurve inside;
    inside.BuildCurve(MakeCurve(cases[4].keys), 1.0f);
    EXPECT_EQ(3, inside.segmentCount);
    EXPECT_FLOAT_EQ(0.2f, inside.segmentEndTimes[0]);
    EXPECT_FLOAT_EQ(0.8f, inside.segmentEndTimes[1]);
    EXPECT_FLOAT_EQ(1.01f, inside.segmentEndTimes[2]);
    std::vector<std::vector<float>> nine;
    for (int i = 1; i <= 9; ++i)
        nine.push_back({i * 0.1f - 0.05f, (float)i, 0.0f});
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(MakeCurve(nine)));
    nine.erase(nine.begin(), nine.begin() + 3);
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(MakeCurve(nine)));
}

TEST(ParticleProceduralModules, ForceVelocityAndRotationAddWhatTheirWholeAgeGives)
{
    ParticleSystemReadOnlyState readOnly;
    readOnly.useLocalSpace = true;
    ParticleSystemState state;
    state.localToWorld.SetIdentity();
    state.worldToLocal.SetIdentity();
    const auto fill = [](ParticleSystemParticles& p, float lifetime, float agePercent) {
        ParticleSystemParticle record = ParticleSystemParticle();
        record.size = Vector3f(1.0f, 1.0f, 1.0f);
        record.randomSeed = 77u;
        record.startLifetime = record.lifetime = lifetime;
        p.SetUsesRotationalSpeed();
        p.AddParticles(&record, 1, Vector3f(0.0f, 0.0f, 0.0f));
        p.agePercent[0] = agePercent;
    };
    // A constant force (0, 1, 0) over half of a 2 s life: 0.5 t^2 = 0.5 moved, 1 gained.
    ForceModule force;
    force.x.SetScalar(0.0f);
    force.y.SetScalar(1.0f);
    force.z.SetScalar(0.0f);
    ParticleSystemParticles a, b, newborn, c;
    fill(a, 2.0f, 50.0f);
    force.UpdateProcedural(readOnly, state, a);
    ExpectVector(Vector3f(0.0f, 0.5f, 0.0f), a.position.Get(0), 1e-5f, "force moves");
    ExpectVector(Vector3f(0.0f, 1.0f, 0.0f), a.velocity.Get(0), 1e-5f, "force adds");

    // A velocity (1, 0, -2) over 1 s of life moves by it and is the particle's velocity of the age.
    VelocityModule velocity;
    velocity.x.SetScalar(1.0f);
    velocity.y.SetScalar(0.0f);
    velocity.z.SetScalar(-2.0f);
    fill(b, 2.0f, 50.0f);
    velocity.UpdateProcedural(readOnly, state, b);
    ExpectVector(Vector3f(1.0f, 0.0f, -2.0f), b.position.Get(0), 1e-5f, "velocity moves");
    ExpectVector(Vector3f(1.0f, 0.0f, -2.0f), b.animatedVelocity.Get(0), 1e-5f, "velocity is kept");
    fill(newborn, 2.0f, 0.0f);
    velocity.UpdateProcedural(readOnly, state, newborn);
    ExpectVector(Vector3f(0.0f, 0.0f, 0.0f), newborn.position.Get(0), 0.0f, "no age, no move");

    // 1 rad/s over half of a 4 s life: 2 rad, turning the way the particle's sign says.
    RotationModule rotation;
    rotation.curve.SetScalar(1.0f);
    fill(c, 4.0f, 50.0f);
    rotation.UpdateProcedural(state, c, 0.5f);
    const bool forward = GenerateRandom(77u + kParticleSystemRotationDirectionRandomOffset) > 0.5f;
    EXPECT_NEAR(forward ? 2.0f : -2.0f, c.rotation.z[0], 1e-5f);
}

class ParticleProceduralTest : public ParticleTest
{
protected:
    // A local system at the origin: rate 10, the given lifetime and speed 1, no gravity.
    ParticleSystem& MakeSystem(bool withRenderer, float lifetime)
    {
        ParticleSystem& system = NewSystem(withRenderer);
        system.GetReadOnlyState().useLocalSpace = true;
        system.GetReadOnlyState().lengthInSec = 5.0f;
        system.SetEmissionRate(10.0f);
        system.GetInitialModule().GetLifeTimeCurve().SetScalar(lifetime);
        system.GetInitialModule().GetSpeedCurve().SetScalar(1.0f);
        system.SetMaxNumParticles(1000);
        return system;
    }
    // The same settings simulated by steps: a stretched billboard renderer rules the closed form out.
    ParticleSystem& MakeSteppedTwin(float lifetime)
    {
        ParticleSystem& system = MakeSystem(true, lifetime);
        system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>()->SetRenderMode(kParticleRenderStretched);
        return system;
    }
    static std::vector<Vector3f> Positions(ParticleSystem& system)
    {
        std::vector<Vector3f> out;
        for (size_t q = 0; q < system.GetParticles().array_size(); ++q)
            out.push_back(system.GetParticles().position.Get(q));
        return out;
    }
};

TEST_F(ParticleProceduralTest, RecordedEmissionsStopAtTenParticlesAndMakeTheLivingOnesFromTheirAges)
{
    ParticleSystem& system = MakeSystem(false, 5.0f);
    system.SetMaxNumParticles(10);
    for (int i = 0; i < 4; ++i)
        system.StartParticlesProcedural(0.0f, 0.5f * (float)i, 0.1f, 0u, 4u, 0.0f);
    const dynamic_array<ParticleSystemEmitReplay>& replays = system.GetState().emitReplays;
    ASSERT_EQ(3u, replays.size());
    EXPECT_EQ(4u, replays[0].particleCount);
    EXPECT_EQ(4u, replays[1].particleCount);
    EXPECT_EQ(2u, replays[2].particleCount);
    system.GetState().emitReplays[0].age = 4.5f;
    system.GetState().emitReplays[1].age = 6.0f; // past the lifetime: nothing made
    system.UpdateProcedural();
    ASSERT_EQ(6, system.GetParticleCount());
    // The oldest move 4.5 s at speed 1 along the emitter's axis and are 90 % through their life.
    EXPECT_NEAR(4.5f, system.GetParticles().position.z[0], 1e-5f);
    EXPECT_NEAR(90.0f, system.GetParticles().agePercent[0], 1e-3f);
    EXPECT_NEAR(0.0f, system.GetParticles().position.z[5], 1e-6f);
    // A replay that made nothing stays while a later one made particles.
    EXPECT_EQ(3u, replays.size());
    system.GetState().emitReplays[2].age = 9.0f;
    system.UpdateProcedural();
    EXPECT_EQ(4, system.GetParticleCount());
    EXPECT_EQ(1u, replays.size()) << "the replays from the first that made nothing on are dropped";
}

TEST_F(ParticleProceduralTest, WhichSettingsTheClosedFormCanFollow)
{
    ParticleSystem& system = MakeSystem(true, 5.0f);
    // Local space with the start, shape, emission, size and colour modules only.
    system.GetShapeModule().SetEnabled(true);
    system.GetSizeModule().SetEnabled(true);
    system.GetColorModule().SetEnabled(true);
    EXPECT_TRUE(system.DetermineSupportsProcedural());

    std::vector<std::vector<float>> nineKeys;
    for (int i = 1; i <= 9; ++i)
        nineKeys.push_back({i * 0.1f - 0.05f, (float)i, 0.0f});
    const AnimationCurveTpl<float> tooLong = MakeCurve(nineKeys);
    struct Case
    {
        const char* name;
        void (*change)(ParticleSystem&, const AnimationCurveTpl<float>&);
        bool supported;
    };
    const Case cases[] = {
        {"world space", [](ParticleSystem& s, const AnimationCurveTpl<float>&) { s.GetReadOnlyState().useLocalSpace = false; }, false},
        {"sub-emitters", [](ParticleSystem& s, const AnimationCurveTpl<float>&) { s.GetSubModule().SetEnabled(true); }, false},
        {"limit velocity", [](ParticleSystem& s, const AnimationCurveTpl<float>&) { s.GetClampVelocityModule().SetEnabled(true); }, false},
        {"rotation, constant", [](ParticleSystem& s, const AnimationCurveTpl<float>&) { s.GetRotationModule().SetEnabled(true); }, true},
        {"rotation, a long curve",
         [](ParticleSystem& s, const AnimationCurveTpl<float>& c) {
             s.GetRotationModule().SetEnabled(true);
             s.GetRotationModule().curve.GetMaxCurve() = c;
         },
         false},
        {"rotation, a long x curve without separate axes",
         [](ParticleSystem& s, const AnimationCurveTpl<float>& c) {
             s.GetRotationModule().SetEnabled(true);
             s.GetRotationModule().x.GetMaxCurve() = c;
         },
         true},
        {"rotation, a long x curve with separate axes",
         [](ParticleSystem& s, const AnimationCurveTpl<float>& c) {
             s.GetRotationModule().SetEnabled(true);
             s.GetRotationModule().separateAxes = true;
             s.GetRotationModule().x.GetMaxCurve() = c;
         },
         false},
        {"velocity, a long z curve",
         [](ParticleSystem& s, const AnimationCurveTpl<float>& c) {
             s.GetVelocityModule().SetEnabled(true);
             s.GetVelocityModule().z.GetMaxCurve() = c;
         },
         false},
        {"velocity, a long min curve not used",
         [](ParticleSystem& s, const AnimationCurveTpl<float>& c) {
             s.GetVelocityModule().SetEnabled(true);
             s.GetVelocityModule().z.GetMinCurve() = c;
         },
         true},
        {"force", [](ParticleSystem& s, const AnimationCurveTpl<float>&) { s.GetForceModule().SetEnabled(true); }, true},
        {"force, new randoms each step",
         [](ParticleSystem& s, const AnimationCurveTpl<float>&) {
             s.GetForceModule().SetEnabled(true);
             s.GetForceModule().randomizePerFrame = true;
         },
         false},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& candidate = MakeSystem(false, 5.0f);
        c.change(candidate, tooLong);
        EXPECT_EQ(c.supported, candidate.DetermineSupportsProcedural()) << c.name;
    }

    // A script's rate holds it off until the next fresh start; a stretched renderer always.
    system.Play();
    EXPECT_TRUE(system.CheckSupportsProcedural());
    system.SetEmissionRate(20.0f);
    EXPECT_FALSE(system.CheckSupportsProcedural());
    system.Pause();
    system.Play();
    EXPECT_FALSE(system.CheckSupportsProcedural()) << "playing on from a pause is no fresh start";
    system.Stop();
    system.Play();
    EXPECT_TRUE(system.CheckSupportsProcedural());
    system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>()->SetRenderMode(kParticleRenderStretched);
    EXPECT_FALSE(system.CheckSupportsProcedural());
}

// A seek shorter than a lifetime: no particle dies, so every one must agree, the step modules'
// turn and drift included. (The steps also start the padding behind each batch, so random start
// values would not pair up one by one.)
TEST_F(ParticleProceduralTest, ASeekInClosedFormMatchesTheSteppedSimulation)
{
    TestClock::FixedDeltaTime() = 0.02f;
    ParticleSystem* systems[2] = {&MakeSystem(false, 4.0f), &MakeSteppedTwin(4.0f)};
    for (ParticleSystem* system : systems)
    {
        system->SetLoop(false);
        system->SetEmissionRate(100.0f); // two a step: the second is a share of the step older
        system->GetReadOnlyState().autoRandomSeed = false;
        system->GetReadOnlyState().randomSeed = 99u;
        system->GetRotationModule().SetEnabled(true);
        system->GetRotationModule().curve.SetScalar(0.75f);
        system->GetVelocityModule().SetEnabled(true);
        system->GetVelocityModule().x.SetScalar(0.5f);
        system->GetVelocityModule().y.SetScalar(0.0f);
        system->GetVelocityModule().z.SetScalar(0.0f);
        system->Simulate(2.5f, true, true);
    }
    EXPECT_FALSE(systems[0]->GetState().emitReplays.empty()) << "the seek took the closed form";
    EXPECT_TRUE(systems[1]->GetState().emitReplays.empty());
    // Each batch of new particles is moved behind the old ones and may change its order there:
    // the particles are paired by age.
    struct State
    {
        float age;
        Vector3f position, velocity;
        float rotation;
    };
    std::vector<State> states[2];
    for (int k = 0; k < 2; ++k)
    {
        ParticleSystemParticles& p = systems[k]->GetParticles();
        for (size_t q = 0; q < p.array_size(); ++q)
            states[k].push_back({p.agePercent[q], p.position.Get(q), p.velocity.Get(q) + p.animatedVelocity.Get(q), p.rotation.z[q]});
        std::sort(states[k].begin(), states[k].end(), [](const State& l, const State& r) { return l.age < r.age; });
    }
    ASSERT_NEAR(250.0, (double)states[1].size(), 1.0);
    ASSERT_EQ(states[1].size(), states[0].size());
    for (size_t q = 0; q < states[0].size(); ++q)
    {
        const State& closed = states[0][q];
        const State& stepped = states[1][q];
        EXPECT_NEAR(stepped.age, closed.age, 1e-3f) << q;
        ExpectVector(stepped.position, closed.position, 1e-4f, "position");
        ExpectVector(stepped.velocity, closed.velocity, 1e-4f, "velocity");
        EXPECT_NEAR(stepped.rotation, closed.rotation, 1e-4f) << q;
    }
    EXPECT_FLOAT_EQ(systems[1]->GetSecPosition(), systems[0]->GetSecPosition());
    EXPECT_TRUE(systems[0]->IsPaused());
}

// A prewarm covers a whole lifetime, so the first particles have died by its end: the living
// agree (ordered along the emitter's axis, the oldest at most one apart at the edge of its life),
// and with gravity the closed form is the exact parabola the steps approach.
TEST_F(ParticleProceduralTest, APrewarmInClosedFormFillsTheLoopAsTheStepsDo)
{
    TestClock::FixedDeltaTime() = 0.02f;
    for (float gravity : {0.0f, 1.0f})
    {
        ParticleSystem* systems[2] = {&MakeSystem(false, 2.0f), &MakeSteppedTwin(2.0f)};
        std::vector<Vector3f> positions[2];
        for (int k = 0; k < 2; ++k)
        {
            systems[k]->GetReadOnlyState().prewarm = true;
            systems[k]->SetGravityModifier(gravity);
            systems[k]->Play();
            positions[k] = Positions(*systems[k]);
            std::sort(positions[k].begin(), positions[k].end(), [](const Vector3f& l, const Vector3f& r) { return l.z < r.z; });
        }
        EXPECT_FALSE(systems[0]->GetState().emitReplays.empty()) << gravity;
        EXPECT_NEAR(20.0, (double)positions[1].size(), 1.0) << gravity;
        EXPECT_NEAR((double)positions[1].size(), (double)positions[0].size(), 1.0) << gravity;
        const size_t n = std::min(positions[0].size(), positions[1].size());
        for (size_t q = 0; q < n; ++q)
        {
            const Vector3f& closed = positions[0][q];
            const Vector3f& stepped = positions[1][q];
            EXPECT_NEAR(stepped.z, closed.z, 1e-4f) << gravity << " particle " << q;
            if (gravity == 0.0f)
                EXPECT_NEAR(stepped.y, closed.y, 1e-4f) << q;
            else
            {
                // The exact drop at the particle's age (its distance along z at speed 1).
                EXPECT_NEAR(-0.5f * 9.81f * closed.z * closed.z, closed.y, 1e-3f) << q;
                // Each step adds the gravity before it moves: the steps fall a little further.
                EXPECT_NEAR(closed.y, stepped.y, 0.02f * 9.81f * closed.z + 1e-4f) << q;
            }
        }
        for (ParticleSystem* system : systems)
        {
            system->Stop();
            system->Clear();
        }
    }
}

TEST(ParticleCurveIntegrals, RangesOfTheValuesAndIntegralsHoldEveryValueTheCurveReaches)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> keys;
        short mode;
    };
    const Case cases[] = {
        {"negative everywhere", {{0.0f, -1.0f, 0.0f}, {1.0f, -2.0f, 0.0f}}, kMMCCurve},
        {"crossing zero, three keys", {{0.0f, 1.0f, 0.0f}, {0.4f, -1.5f, 0.0f}, {1.0f, 0.5f, 3.0f}}, kMMCCurve},
        {"overshooting, five keys", {{0.0f, 0.0f, 6.0f}, {0.25f, 1.0f, 0.0f}, {0.5f, 0.0f, -6.0f}, {0.75f, -1.0f, 0.0f}, {1.0f, 0.0f, 6.0f}},
         kMMCCurve},
        {"two curves", {{0.0f, 2.0f, -1.0f}, {1.0f, 1.0f, -1.0f}}, kMMCTwoCurves},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        curve.GetMaxCurve() = MakeCurve(c.keys);
        curve.GetMinCurve() = MakeCurve({{0.0f, -0.5f, 0.0f}, {1.0f, -0.5f, 0.0f}});
        curve.SetScalar(2.0f);
        curve.SetMinMaxState(c.mode);
        const Vector2f values = curve.FindMinMax(), once = curve.FindMinMaxIntegrated(), twice = curve.FindMinMaxDoubleIntegrated();
        double lo = 1e9, hi = -1e9, lo1 = 0.0, hi1 = 0.0, lo2 = 0.0, hi2 = 0.0;
        const AnimationCurveTpl<float>* curves[2] = {&curve.GetMaxCurve(), &curve.GetMinCurve()};
        for (int k = 0; k < (c.mode == kMMCTwoCurves ? 2 : 1); ++k)
            for (int i = 0; i <= 200; ++i)
            {
                const float t = i / 200.0f;
                double i1, i2;
                IntegrateNumerically(*curves[k], t, i1, i2);
                lo = std::min(lo, 2.0 * curves[k]->Evaluate(t));
                hi = std::max(hi, 2.0 * curves[k]->Evaluate(t));
                lo1 = std::min(lo1, 2.0 * i1);
                hi1 = std::max(hi1, 2.0 * i1);
                if (i % 10 == 0 && i > 0) // the double integral's range is sampled at twentieths
                {
                    lo2 = std::min(lo2, 2.0 * i2);
                    hi2 = std::max(hi2, 2.0 * i2);
                }
            }
        EXPECT_NEAR(lo, values.x, 1e-3) << c.name;
        EXPECT_NEAR(hi, values.y, 1e-3) << c.name;
        EXPECT_NEAR(lo1, once.x, 1e-3) << c.name;
        EXPECT_NEAR(hi1, once.y, 1e-3) << c.name;
        EXPECT_NEAR(lo2, twice.x, 1e-3) << c.name;
        EXPECT_NEAR(hi2, twice.y, 1e-3) << c.name;
    }
}

TEST_F(ParticleProceduralTest, BoundsComeFromTheSettingsWhileTheClosedFormIsAllowed)
{
    ParticleSystem& system = MakeSystem(true, 2.0f);
    MinMaxCurve& speed = system.GetInitialModule().GetSpeedCurve();
    speed.GetMinCurve() = MakeCurve({{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}});
    speed.GetMaxCurve() = MakeCurve({{0.0f, 3.0f, 0.0f}, {1.0f, 3.0f, 0.0f}});
    speed.SetMinMaxState(kMMCTwoConstants);
    system.SetGravityModifier(1.0f);
    system.GetVelocityModule().SetEnabled(true);
    system.GetVelocityModule().x.SetScalar(1.0f);
    system.GetVelocityModule().y.SetScalar(0.0f);
    system.GetVelocityModule().z.SetScalar(0.0f);
    system.GetForceModule().SetEnabled(true);
    system.GetForceModule().x.SetScalar(0.0f);
    system.GetForceModule().y.SetScalar(0.0f);
    system.GetForceModule().z.SetScalar(-1.0f);
    system.GetSizeModule().SetEnabled(true);
    system.GetSizeModule().curve.SetScalar(2.0f);
    system.Play();
    ASSERT_TRUE(system.CheckSupportsProcedural());
    system.UpdateBounds();
    // Lifetime 2: speeds 1..3 reach z 6; gravity drops 0.5 g 2^2; the velocity adds 2 on x; the
    // force pulls 0.5 2^2 back on z; every side grows by the size 1 x 0.71 x 2.
    const MinMaxAABB& b = system.GetState().bounds;
    const float grow = 1.42f;
    ExpectVector(Vector3f(-grow, -19.62f - grow, -2.0f - grow), b.m_Min, 1e-3f, "minimum");
    ExpectVector(Vector3f(2.0f + grow, grow, 6.0f + grow), b.m_Max, 1e-3f, "maximum");

    // Without the closed form the particles' positions make the box: none at the origin.
    system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>()->SetRenderMode(kParticleRenderStretched);
    system.UpdateBounds();
    ExpectVector(Vector3f(-grow, -grow, -grow), system.GetState().bounds.m_Min, 1e-5f, "particles' minimum");
    ExpectVector(Vector3f(grow, grow, grow), system.GetState().bounds.m_Max, 1e-5f, "particles' maximum");
}

// Stored settings the clamps do not catch (NaN and huge curve values, a huge rate) through a seek and
// a prewarm in closed form: no more particles than the limit, no crash.
TEST_F(ParticleProceduralTest, HostileSettingsSeekAndPrewarmInClosedFormWithoutHarm)
{
    TestClock::FixedDeltaTime() = 0.02f;
    for (float bad : {NAN, 1e30f, -1e30f, INFINITY})
    {
        ParticleSystem& system = MakeSystem(true, 2.0f);
        system.SetMaxNumParticles(300);
        system.GetReadOnlyState().prewarm = true;
        system.GetEmissionModule().GetEmissionData().rate.SetScalar(1e9f);
        system.GetInitialModule().GetSpeedCurve().SetScalar(bad);
        system.GetInitialModule().GetSizeCurve().SetScalar(bad);
        system.GetRotationModule().SetEnabled(true);
        system.GetRotationModule().curve.GetMaxCurve() = MakeCurve({{0.0f, bad, bad}, {0.5f, 1.0f, 0.0f}, {1.0f, bad, 0.0f}});
        system.GetRotationModule().curve.SetMinMaxState(kMMCCurve);
        system.GetVelocityModule().SetEnabled(true);
        system.GetVelocityModule().x.SetScalar(bad);
        system.GetForceModule().SetEnabled(true);
        system.GetForceModule().z.GetMaxCurve() = MakeCurve({{0.1f, bad, 0.0f}, {0.9f, 2.0f, bad}});
        system.GetForceModule().z.SetMinMaxState(kMMCCurve);
        ASSERT_TRUE(system.DetermineSupportsProcedural()) << bad;
        system.Play();
        EXPECT_LE(system.GetParticleCount(), 300) << bad;
        system.SetLoop(false);
        system.Simulate(1.5f, true, true);
        EXPECT_LE(system.GetParticleCount(), 300) << bad;
        Frame(0.1f);
        EXPECT_LE(system.GetParticleCount(), 300) << bad;
    }
}
