// What scripts hand the particle system: curve and gradient records in the modes that need no
// script objects, and particles written or emitted from script, which the storage must keep valid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ParticleTestSupport.h"
#include "Runtime/Particles/ParticleSystemBindings.h"

using namespace ParticleTestSupport;

namespace
{
// Gives every constant-mode record the same multiplier of 7. The constant modes must ignore that
// number and leave it in place, so 7 turning up in a stored scalar, or missing after the
// read-back, shows that a conversion touched it.
MonoMinMaxCurve ConstantsRecord(int mode, float lo, float hi)
{
    MonoMinMaxCurve record = {};
    record.mode = mode;
    record.curveMultiplier = 7.0f;
    record.constantMin = lo;
    record.constantMax = hi;
    return record;
}

// The four colour bytes all differ, so swapped channels fail the comparison in the emit test. The
// size is equal on all three axes, so a plain record gives no reason to switch on the per-axis
// size channel.
ParticleSystemParticle Record(const Vector3f& position, float lifetime, float startLifetime)
{
    ParticleSystemParticle r = ParticleSystemParticle();
    r.position = position;
    r.size = Vector3f(0.5f, 0.5f, 0.5f);
    r.lifetime = lifetime;
    r.startLifetime = startLifetime;
    r.color = ColorRGBA32(1, 2, 3, 4);
    return r;
}
} // namespace

TEST(ParticleScriptRecords, ConstantCurvesStoreAScalarAndKeysAndReadBackTheirValues)
{
    struct Case
    {
        int mode;
        float lo, hi;
        short storedMode;
        float scalar, minKey, maxKey;
        float readMin, readMax;
    };
    // In the two-constant cases each key is its constant divided by the stored scalar, and reading
    // multiplies back: 2 and 4 give scalar 4 with keys 0.5 and 1, then 0.5 * 4 = 2. For -2 and -1
    // the scalar can't go negative, so it is 0.001 and the keys are -2 / 0.001 = -2000 and -1000.
    // In mode 0 the low value 9 is ignored: both keys are 1 and the minimum reads back as 0.
    const Case cases[] = {
        {3, 2.0f, 4.0f, kMMCTwoConstants, 4.0f, 0.5f, 1.0f, 2.0f, 4.0f},
        // Nothing to divide by: the scalar is raised to 0.001.
        {3, 0.0f, 0.0f, kMMCTwoConstants, 0.001f, 0.0f, 0.0f, 0.0f, 0.0f},
        {3, -2.0f, -1.0f, kMMCTwoConstants, 0.001f, -2000.0f, -1000.0f, -2.0f, -1.0f},
        {0, 9.0f, 3.0f, kMMCScalar, 3.0f, 1.0f, 1.0f, 0.0f, 3.0f},
        // A mode scripts have no name for is kept as two constants, which every evaluator knows.
        {7, 1.0f, 2.0f, kMMCTwoConstants, 2.0f, 0.5f, 1.0f, 1.0f, 2.0f},
        {-1, 1.0f, 2.0f, kMMCTwoConstants, 2.0f, 0.5f, 1.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.lo << " " << c.hi);
        MinMaxCurve curve;
        MonoMinMaxCurveToNative(ConstantsRecord(c.mode, c.lo, c.hi), curve);
        EXPECT_EQ(c.storedMode, curve.GetMinMaxState());
        EXPECT_FLOAT_EQ(c.scalar, curve.GetScalar());
        // Asserted rather than expected, because the lines below read key 0 and need it to exist.
        ASSERT_EQ(1, curve.GetMinCurve().GetKeyCount());
        ASSERT_EQ(1, curve.GetMaxCurve().GetKeyCount());
        EXPECT_FLOAT_EQ(c.minKey, curve.GetMinCurve().GetKey(0).value);
        EXPECT_FLOAT_EQ(c.maxKey, curve.GetMaxCurve().GetKey(0).value);
        // Seeded with -99, a value no case expects, so a constant the read-back fails to write
        // can't pass for a converted one. The mode starts as the script's own number, which for 7
        // and -1 has to be replaced by the stored mode.
        MonoMinMaxCurve back = ConstantsRecord(c.mode, -99.0f, -99.0f);
        NativeToMonoMinMaxCurve(curve, back);
        EXPECT_EQ(c.storedMode, back.mode);
        EXPECT_NEAR(c.readMin, back.constantMin, 1e-5f);
        EXPECT_NEAR(c.readMax, back.constantMax, 1e-5f);
        EXPECT_FLOAT_EQ(7.0f, back.curveMultiplier) << "fields the mode does not use keep what the script passed";
    }
}

TEST(ParticleScriptRecords, ColourRecordsConvertAsBytesAndUnknownModesAsTwoGradients)
{
    // Zeroed first, so the record holds colours but no gradients. The last step relies on that
    // when it switches to a mode that would need them.
    MonoMinMaxGradient record = {};
    record.mode = kMMGRandomBetweenTwoColors;
    record.colorMin = ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f);
    record.colorMax = ColorRGBAf(0.2f, 2.0f, -1.0f, 0.0f);
    MinMaxGradient gradient;
    MonoMinMaxGradientToNative(record, gradient);
    EXPECT_EQ(kMMGRandomBetweenTwoColors, gradient.minMaxState);
    // 0.5 * 255 = 127.5, which rounds up to 128; truncation would give 127.
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), gradient.minColor);
    EXPECT_EQ(ColorRGBA32(51, 255, 0, 0), gradient.maxColor) << "channels out of 0..1 clamp";
    MonoMinMaxGradient back = {};
    NativeToMonoMinMaxGradient(gradient, back);
    // The trip through bytes loses precision: 0.2 returns as 51 / 255, but 0.5 returns as 128 /
    // 255, about 0.502. The expected values are therefore byte fractions and not the floats that
    // went in.
    EXPECT_FLOAT_EQ(51.0f / 255.0f, back.colorMax.r);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, back.colorMin.b);

    // The same gradient object is reused, so it still holds the two-colour state and the
    // conversion has to overwrite it.
    record.mode = 9;
    MonoMinMaxGradientToNative(record, gradient);
    EXPECT_EQ(kMMGRandomBetweenTwoGradients, gradient.minMaxState) << "no gradients given: default ones";
}

class ParticleExternalWriteTest : public ParticleTest
{
};

TEST_F(ParticleExternalWriteTest, WrittenParticlesAreMadeFiniteKeepTheMaximumAndDieWhenOverAged)
{
    ParticleSystem& system = NewSystem(true);
    system.SetMaxNumParticles(4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ParticleSystemParticle written[] = {
        Record(Vector3f(nan, 1.0f, inf), 1.0f, 2.0f),
        Record(Vector3f(1.0f, 2.0f, 3.0f), 50.0f, 2.0f), // more life than it started with
        Record(Vector3f(2.0f, 0.0f, 0.0f), -1.0f, 2.0f), // past its end: killed at once
        Record(Vector3f(3.0f, 0.0f, 0.0f), nan, nan),
        Record(Vector3f(4.0f, 0.0f, 0.0f), 1.0f, 1.0f), // over the maximum
        Record(Vector3f(5.0f, 0.0f, 0.0f), 1.0f, 1.0f),
    };
    system.SetParticlesExternal(written, 6);
    // The count also fixes the order of the steps. The maximum cuts six records to the first four,
    // then the one with lifetime -1 is removed, leaving three. Removing dead records before
    // cutting would let a later one move up and give four. The record with NaN lives is still
    // counted here.
    ASSERT_EQ(3, system.GetParticleCount()) << "four kept of six, the over-aged one killed";
    ParticleSystemParticle back[4];
    system.GetParticlesExternal(back, 4);
    for (int i = 0; i < 3; ++i)
    {
        for (float v : {back[i].position.x, back[i].position.y, back[i].position.z, back[i].lifetime, back[i].startLifetime})
            EXPECT_TRUE(std::isfinite(v)) << i;
        EXPECT_LE(back[i].lifetime, back[i].startLifetime) << i;
    }
    // Cleaning works per component: the NaN in x and the infinity in z become 0, while the valid y
    // of 1 is kept.
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), back[0].position);
    EXPECT_FLOAT_EQ(2.0f, back[1].lifetime) << "the remaining life is cut to the start life";
    const MinMaxAABB& bounds = system.GetState().bounds;
    for (float v : {bounds.m_Min.x, bounds.m_Min.y, bounds.m_Min.z, bounds.m_Max.x, bounds.m_Max.y, bounds.m_Max.z})
        EXPECT_TRUE(std::isfinite(v)) << "the bounds stay finite";

    // A frame steps them without a NaN anywhere; the record without a life dies.
    Frame(0.05f);
    // The count is read again on each pass because the frame may have removed particles, so the
    // earlier three no longer holds.
    for (int q = 0; q < system.GetParticleCount(); ++q)
        EXPECT_TRUE(std::isfinite(system.GetParticles().position.x[(size_t)q]));
    // A write replaces the whole set, so a negative count acts as zero and empties the system.
    system.SetParticlesExternal(written, -3);
    EXPECT_EQ(0, system.GetParticleCount());
}

TEST_F(ParticleExternalWriteTest, EmittedParticlesRespectTheMaximumAndTheRequestsValues)
{
    ParticleSystem& system = NewSystem(true);
    system.Stop();
    system.Clear(3);
    system.SetMaxNumParticles(3);
    ParticleSystemParticle one = Record(Vector3f(1.0f, 1.0f, 1.0f), 1.0f, 1.0f);
    // Two more emits than the maximum of three; the surplus ones are dropped without disturbing
    // those already stored.
    for (int i = 0; i < 5; ++i)
        system.EmitParticleExternal(one);
    EXPECT_EQ(3, system.GetParticleCount());
    // The system was stopped above, so emitting from script is what set it playing again.
    EXPECT_TRUE(system.IsPlaying());
    one.lifetime = 0.0f;
    // Emptied first, so the next emit has room and only its zero lifetime can be the reason it is
    // refused.
    system.Clear(3);
    system.EmitParticleExternal(one);
    EXPECT_EQ(0, system.GetParticleCount()) << "no life left: nothing emitted";

    // Zeroed so that every "set" flag starts off. Only the values flagged below are taken as the
    // script's; the record's size is not flagged, so the checks leave it out.
    ParticleSystemEmitParams params = {};
    params.particle = Record(Vector3f(4.0f, 5.0f, 6.0f), 0.5f, 1.0f);
    params.positionSet = true;
    params.colorSet = true;
    // This one flag covers both the remaining and the start life, as the 0.5 and 1.0 checked below
    // show.
    params.lifetimeSet = true;
    system.SetMaxNumParticles(100);
    system.EmitParticlesExternal(params, 2);
    ASSERT_EQ(2, system.GetParticleCount());
    ParticleSystemParticle back[2];
    system.GetParticlesExternal(back, 2);
    for (const ParticleSystemParticle& p : back)
    {
        EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), p.position);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), p.color);
        EXPECT_NEAR(0.5f, p.lifetime, 1e-5f);
        EXPECT_NEAR(1.0f, p.startLifetime, 1e-5f);
    }
    // A negative count emits nothing and keeps the two existing particles, unlike a negative count
    // in SetParticlesExternal, which clears the set.
    system.EmitParticlesExternal(params, -4);
    EXPECT_EQ(2, system.GetParticleCount());
}

TEST(ParticleScriptRecords, SheetTilesClampToWhatTheGeometryPacks)
{
    struct Case
    {
        int x, y, storedX, storedY;
    };
    // Each axis is clamped to 1..16383 on its own: 16383 is kept, 16384 drops to 16383, and the
    // largest int in x leaves the 1 in y alone.
    const Case cases[] = {{0, -3, 1, 1}, {16383, 16384, 16383, 16383}, {4, 2, 4, 2}, {0x7fffffff, 1, 16383, 1}};
    for (const Case& c : cases)
    {
        UVModule uv;
        uv.tilesX = c.x;
        uv.tilesY = c.y;
        // Plain assignment to the fields does not clamp; the limits apply once this call runs.
        uv.CheckConsistency();
        EXPECT_EQ(c.storedX, uv.tilesX) << c.x;
        EXPECT_EQ(c.storedY, uv.tilesY) << c.y;
    }
}

TEST_F(ParticleExternalWriteTest, ThreeDSizesAndRotationsAreKeptOnlyWhereTheSettingsOrTheScriptAskForThem)
{
    ParticleSystem& system = NewSystem(true);
    system.Stop();
    system.Clear(3);
    InitialModule& initial = system.GetInitialModule();
    initial.SetSize3D(true);
    initial.SetRotation3D(true);
    initial.SetRandomizeRotationDirection(0.0f); // every particle turns the positive way
    // The plain start size supplies x, while y and z have curves of their own. Three different
    // values make a mixed-up axis visible.
    system.SetStartSize(1.0f);
    initial.GetSizeYCurve().SetScalar(2.0f);
    initial.GetSizeZCurve().SetScalar(3.0f);
    system.SetStartRotation3D(Vector3f(0.5f, 0.25f, 0.125f));
    system.Emit(1);
    // This reference is held to the end of the test, across clears, writes and frames, so the
    // later flag checks see the system's current storage.
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_TRUE(p.uses3DSize && p.uses3DRotation);
    ParticleSystemParticle back;
    system.GetParticlesExternal(&back, 1);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), back.size);
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.125f), back.rotation);
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), back.axisOfRotation) << "the axis channel comes on for scripts at (0, 1, 0)";

    // Written back with new values, they stay; once the settings no longer ask, the channels go off
    // at the next frame and the records carry the one size and the z rotation again.
    back.size = Vector3f(4.0f, 5.0f, 6.0f);
    back.rotation = Vector3f(1.0f, 2.0f, 3.0f);
    system.SetParticlesExternal(&back, 1);
    system.GetParticlesExternal(&back, 1);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), back.size);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), back.rotation);
    // Changing the settings does not touch the channels by itself; the frame below is what turns
    // them off.
    initial.SetSize3D(false);
    initial.SetRotation3D(false);
    system.Play();
    Frame(0.02f);
    ASSERT_EQ(1, system.GetParticleCount());
    EXPECT_FALSE(p.uses3DSize || p.uses3DRotation);
    system.GetParticlesExternal(&back, 1);
    // The x size stands for the whole particle once the channel is off, so 4, 5, 6 collapses to 4
    // on every axis.
    EXPECT_EQ(Vector3f(4.0f, 4.0f, 4.0f), back.size);
    EXPECT_EQ(0.0f, back.rotation.x);
    EXPECT_EQ(0.0f, back.rotation.y);

    // A script's particle of three different sizes or a turn about x brings its channel back on.
    system.Clear(3);
    ParticleSystemParticle emitted = Record(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    // x and y are equal and only z differs, so comparing just the first two would miss that this
    // size needs the channel. The 3D settings are still off, which leaves the record as the sole
    // reason for it to come on.
    emitted.size = Vector3f(1.0f, 1.0f, 7.0f);
    emitted.rotation = Vector3f(0.75f, 0.0f, 0.0f);
    system.EmitParticleExternal(emitted);
    ASSERT_TRUE(p.uses3DSize && p.uses3DRotation);
    system.GetParticlesExternal(&back, 1);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 7.0f), back.size);
    EXPECT_EQ(0.75f, back.rotation.x);

    // Without them again, a script's axis still comes back (the copy of plain records reads the channel).
    system.Clear(3);
    // The emitted particle had switched the channels on, and clearing is followed by a frame so
    // that they are off again before the next case.
    Frame(0.02f);
    ASSERT_FALSE(p.uses3DSize || p.uses3DRotation);
    ParticleSystemParticle turned = Record(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    // Differs from the (0, 1, 0) that the axis channel starts with, so a default value can't be
    // mistaken for the script's axis.
    turned.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    system.EmitParticleExternal(turned);
    ASSERT_FALSE(p.uses3DSize || p.uses3DRotation);
    system.GetParticlesExternal(&back, 1);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), back.axisOfRotation);
}

// A script's simulation space: 0 is local (the system moves its particles with it), 1 world.
TEST_F(ParticleExternalWriteTest, SimulationSpaceZeroIsLocalAndOneIsWorld)
{
    ParticleSystem& system = NewSystem();
    // Local comes first and world second, so whatever space the system starts in, at least one of
    // the two calls has to change it.
    const struct
    {
        int value;
        bool local;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases)
    {
        system.SetSimulationSpace(c.value);
        EXPECT_EQ(c.local, system.GetReadOnlyState().useLocalSpace) << c.value;
        EXPECT_EQ(c.value, system.GetSimulationSpace());
    }
}
