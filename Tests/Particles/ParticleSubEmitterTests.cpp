// Sub-emitters in played frames: deaths emit the first burst of their system, births emit
// continuously, and missing, destroyed or self references emit nothing.
#include "Particles/ParticleTestSupport.h"

using namespace ParticleTestSupport;

class ParticleSubEmitterTest : public ParticleTest
{
protected:
    // A parent whose particles live `lifetime` seconds; none emitted by rate.
    ParticleSystem& Parent(float lifetime)
    {
        ParticleSystem& parent = NewSystem();
        parent.SetEmissionRate(0.0f);
        parent.SetStartLifeTime(lifetime);
        parent.SetStartSpeed(1.0f);
        parent.GetSubModule().SetEnabled(true);
        return parent;
    }
    // A child that emits nothing by itself: a first burst of [lo, hi] particles, or a rate.
    ParticleSystem& Child(int lo, int hi, float rate = 0.0f)
    {
        ParticleSystem& child = NewSystem(false, Vector3f(100.0f, 0.0f, 0.0f));
        child.SetEmissionRate(rate);
        child.SetPlayOnAwake(false);
        child.Stop();
        ParticleSystemEmissionData& data = child.GetEmissionModule().GetEmissionData();
        data.m_BurstCount = hi > 0 ? 1 : 0;
        data.burstTime[0] = 0.0f;
        data.burstParticleCount[0] = lo;
        data.burstParticleMaxCount[0] = hi;
        return child;
    }
};

TEST_F(ParticleSubEmitterTest, EachDyingParticleEmitsTheDeathEmittersFirstBurst)
{
    ParticleSystem& parent = Parent(0.05f);
    ParticleSystem& child = Child(3, 3);
    ParticleSystem& silent = Child(0, 0);
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    parent.GetSubModule().subEmitterDeath1 = PPtr<ParticleSystem>(&silent);
    parent.Play();
    parent.Emit(4);
    ASSERT_EQ(4, parent.GetParticleCount());
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.02f);
    EXPECT_EQ(0, parent.GetParticleCount());
    EXPECT_EQ(12, child.GetParticleCount()) << "three for each of the four deaths";
    EXPECT_EQ(0, silent.GetParticleCount()) << "no burst, no particles";
    // They start where their parents died, far from their own system (which simulates in its
    // local space, 100 units along x).
    for (int q = 0; q < child.GetParticleCount(); ++q)
        EXPECT_LT(std::fabs(child.GetParticles().position.x[(size_t)q] + 100.0f), 1.0f);
    // The sub-system emits nothing by its own rate: it was told to stop emitting.
    EXPECT_TRUE(child.GetState().isSubEmitter);
}

TEST_F(ParticleSubEmitterTest, ABirthEmitterEmitsForTheWholeLifeOfItsParents)
{
    ParticleSystem& parent = Parent(10.0f);
    ParticleSystem& child = Child(0, 0, 50.0f);
    child.SetLoop(true);
    parent.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&child);
    parent.Play();
    parent.Emit(2);
    Frame(0.02f);
    for (int frame = 0; frame < 50; ++frame)
        Frame(0.02f);
    // Two parents, 50 a second each, for about one second.
    EXPECT_NEAR(100, child.GetParticleCount(), 6);
    const int before = child.GetParticleCount();
    Frame(0.2f);
    EXPECT_GT(child.GetParticleCount(), before);
}

TEST_F(ParticleSubEmitterTest, DestroyedOrSelfReferencesEmitNothingAndLeaveThePipelineRunning)
{
    ParticleSystem& parent = Parent(0.05f);
    ParticleSystem& child = Child(3, 3);
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    parent.GetSubModule().subEmitterDeath1 = PPtr<ParticleSystem>(&parent);
    parent.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&parent);
    DestroyObjectHighLevel(child.GetGameObjectPtr());
    parent.Play();
    parent.Emit(4);
    for (int frame = 0; frame < 5; ++frame)
        Frame(0.02f);
    EXPECT_EQ(0, parent.GetParticleCount()) << "its own deaths did not feed it";
    EXPECT_TRUE(parent.GetSubEmitterCommands().empty());
}

TEST_F(ParticleSubEmitterTest, APrewarmLastsAsLongAsTheLongestLineOfSubEmittedParticles)
{
    ParticleSystem& parent = NewSystem();
    ParticleSystem& child = NewSystem();
    ParticleSystem& grandchild = NewSystem();
    parent.SetStartLifeTime(1.0f);
    child.SetStartLifeTime(3.0f);
    grandchild.SetStartLifeTime(0.5f);
    parent.GetReadOnlyState().prewarm = true;
    parent.GetSubModule().SetEnabled(true);
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    child.GetSubModule().subEmitterBirth = PPtr<ParticleSystem>(&grandchild);
    float duration = 0.0f;
    ASSERT_TRUE(parent.ComputePrewarmStartParameters(duration, 0.0f));
    EXPECT_FLOAT_EQ(4.5f, duration);
    // Without the sub module only the system's own lifetime counts.
    parent.GetSubModule().SetEnabled(false);
    ASSERT_TRUE(parent.ComputePrewarmStartParameters(duration, 0.0f));
    EXPECT_FLOAT_EQ(1.0f, duration);

    // Systems naming each other in a ring end the walk.
    parent.GetSubModule().SetEnabled(true);
    grandchild.GetSubModule().subEmitterCollision = PPtr<ParticleSystem>(&parent);
    ASSERT_TRUE(parent.ComputePrewarmStartParameters(duration, 0.0f));
    EXPECT_GT(duration, 4.5f);
    EXPECT_LT(duration, 100.0f);
}

// However far ahead a script simulates, a system with a sub-emitter and nothing to emit returns:
// past float precision the frame is still counted out in whole steps.
TEST_F(ParticleSubEmitterTest, SimulatingFarAheadWithASubEmitterAndNothingToEmitReturns)
{
    ParticleSystem& parent = Parent(1.0f);
    ParticleSystem& child = Child(3, 3);
    parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
    TestClock::FixedDeltaTime() = 0.02f;
    for (const float t : {524288.0f, 600000.0f, 3.0e38f})
        for (const bool restart : {true, false})
        {
            parent.Simulate(t, restart, true);
            EXPECT_EQ(0, parent.GetParticleCount()) << t << " " << restart;
            EXPECT_TRUE(parent.GetSubEmitterCommands().empty()) << t << " " << restart;
        }
}

// Sub-emitted particles catch up with the rest of their frame in fixed steps, and those of a
// random lifetime short enough die in them (or at birth): each of those deaths emits the
// sub-system's own death emitter, whether the sub-system is listed before or after its parent,
// or joins the list in the very frame. Every one of the 3 x 40 children has its grandchild.
TEST_F(ParticleSubEmitterTest, DeathsInASubEmissionsCatchUpEmitTheSubSystemsOwnSubEmitters)
{
    for (const bool childListedFirst : {false, true})
    {
        ParticleSystem& child = Child(3, 3);
        ParticleSystem& grandchild = Child(1, 1);
        ParticleSystem& parent = Parent(0.3f);
        grandchild.SetStartLifeTime(100.0f);
        grandchild.SetMaxNumParticles(100000);
        child.SetMaxNumParticles(100000);
        child.GetSubModule().SetEnabled(true);
        child.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&grandchild);
        parent.GetSubModule().subEmitterDeath = PPtr<ParticleSystem>(&child);
        // Lifetimes between 0.01 and 0.1 s for the children, 0.01 to 0.3 s for the parents.
        for (ParticleSystem* system : {&child, &parent})
        {
            MinMaxCurve& lifetime = system->GetInitialModule().GetLifeTimeCurve();
            const float low = system == &child ? 0.1f : 0.01f / 0.3f;
            lifetime.GetMinCurve().GetKeys().clear();
            lifetime.GetMinCurve().GetKeys().push_back(AnimationCurveTpl<float>::Keyframe(0.0f, low));
            lifetime.GetMinCurve().InvalidateCache();
            lifetime.GetMaxCurve().GetKeys().clear();
            lifetime.GetMaxCurve().GetKeys().push_back(AnimationCurveTpl<float>::Keyframe(0.0f, 1.0f));
            lifetime.GetMaxCurve().InvalidateCache();
            lifetime.SetScalar(system == &child ? 0.1f : 0.3f);
            lifetime.SetMinMaxState(kMMCTwoConstants);
        }
        if (childListedFirst)
        {
            child.Play();
            grandchild.Play();
        }
        TestClock::FixedDeltaTime() = 0.01f;
        parent.Play();
        parent.Emit(40);
        // Frames of four steps each.
        for (int frame = 0; frame < 10; ++frame)
            Frame(0.1f);
        EXPECT_EQ(0, parent.GetParticleCount());
        EXPECT_EQ(0, child.GetParticleCount());
        EXPECT_EQ(120, grandchild.GetParticleCount()) << childListedFirst;
        for (ParticleSystem* system : {&parent, &child, &grandchild})
            DestroyObjectHighLevel(system->GetGameObjectPtr());
    }
}
