// What the modules do to particles: the render-time colour, size and sheet values, and the
// per-step velocity, rotation and force modules, on small storages built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Particles/Modules/ParticleModuleMath.h"
#include "Runtime/Particles/Modules/StoredModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// A storage of particles with the given velocities and ages (percent), every seed distinct.
struct Storage
{
    ParticleSystemParticles p;
    // The age is a percentage of the lifetime, so the remaining lifetime is derived from it: age
    // 80 with lifetime 1 leaves 0.2. The defaults give newborn particles of one second, which is
    // what tests of speed or force need.
    explicit Storage(const std::vector<Vector3f>& velocities, float age = 0.0f, float lifetime = 1.0f)
    {
        std::vector<ParticleSystemParticle> records(velocities.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            ParticleSystemParticle& r = records[i];
            r = ParticleSystemParticle();
            r.velocity = velocities[i];
            r.size = Vector3f(1.0f, 1.0f, 1.0f);
            r.color = ColorRGBA32(255, 255, 255, 255);
            // Seeds depend on the index alone: 1000, 8919, 16838 and so on. The first particle of
            // any two storages therefore shares seed 1000, and several tests lean on this to
            // compare one particle at two ages.
            r.randomSeed = 1000u + (uint32_t)i * 7919u;
            r.startLifetime = lifetime;
            r.lifetime = lifetime * (1.0f - age * 0.01f);
        }
        // Every channel a module may write.
        p.SetUsesRotationalSpeed();
        p.SetUsesInitialVelocity();
        p.AddParticles(records.data(), records.size(), Vector3f(0.0f, 0.0f, 0.0f));
        // The percentage is written straight into the channel after the particles are added, so a
        // module reads exactly the age the test asked for, whatever rounding the lifetimes above
        // carry.
        for (size_t i = 0; i < records.size(); ++i)
            p.agePercent[i] = age;
    }
};

// Black at time 0, white at time 1.
void SetBlackToWhite(GradientNEW& g)
{
    GradientNEW::ColorKey c[2] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    // Alpha stays at 1 from end to end, so a test can tell that the gradient tints red, green and
    // blue while a full alpha comes through as 255.
    GradientNEW::AlphaKey a[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    g.SetKeys(c, 2, a, 2);
}

// A curve rising from a at time 0 to b at time 1.
void SetLine(MinMaxCurve& curve, float a, float b)
{
    // The keys go into the maximum curve, the one that is read in the single-curve state set at
    // the end.
    AnimationCurveTpl<float>& c = curve.GetMaxCurve();
    c.GetKeys().clear();
    AnimationCurveTpl<float>::Keyframe k0(0.0f, a), k1(1.0f, b);
    // The keys lie one unit of time apart, so the slope of the straight line is just b - a. Giving
    // both tangents that slope turns the cubic between the keys into a line: from 0 to 2 it reads
    // 1 at time 0.5. With other tangents the mid-life values expected below would not hold.
    k0.inSlope = k0.outSlope = k1.inSlope = k1.outSlope = b - a;
    c.GetKeys().push_back(k0);
    c.GetKeys().push_back(k1);
    // The keys were edited through a direct reference, so anything cached from the former keys has
    // to be dropped before the curve is evaluated.
    c.InvalidateCache();
    // The scalar multiplies the curve's value, so 1 leaves the line running from a to b unscaled.
    curve.SetScalar(1.0f);
    curve.SetMinMaxState(kMMCCurve);
}
} // namespace

TEST(ParticleColorModules, LifetimeAndSpeedGradientsTintByAgeAndMappedSpeed)
{
    // Colour over lifetime: the gradient at the particle's age.
    {
        ColorModule m;
        SetBlackToWhite(m.gradient.maxGradient);
        for (float age : {0.0f, 100.0f})
        {
            Storage s({Vector3f(0, 0, 0)}, age);
            // Starting from white makes the product equal to the tint itself, so the bytes checked
            // are the gradient's own.
            ColorRGBA32 c[1] = {ColorRGBA32(255, 255, 255, 255)};
            m.Update(s.p, c);
            EXPECT_EQ(age == 0.0f ? 0 : 255, c[0].r) << age;
            EXPECT_EQ(255, c[0].a);
        }
    }
    // Colour by speed over (2, 4): slower than 2 takes time 0, 3 half-way, beyond 4 time 1.
    ColorBySpeedModule m;
    SetBlackToWhite(m.gradient.maxGradient);
    m.range = Vector2f(2.0f, 4.0f);
    // The three speeds, 1, 3 and 10, lie on different axes, so the module has to use the vector's
    // length and not one component. Mapped over (2, 4) they give 0 after clamping, (3 - 2) / 2 =
    // 0.5, and 1 after clamping.
    Storage s({Vector3f(1, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 0, 10)});
    ColorRGBA32 c[3];
    for (ColorRGBA32& x : c)
        x = ColorRGBA32(255, 255, 255, 255);
    m.Update(s.p, c);
    EXPECT_EQ(0, c[0].r);
    // Half of 255 is 127.5, which may land on either neighbouring byte, hence the tolerance of
    // one.
    EXPECT_NEAR(128, c[1].r, 1);
    EXPECT_EQ(255, c[2].r);
    // The single-particle form agrees.
    ParticleSystemParticle record;
    // Copies the one particle at index 1, the one of speed 3. It is the case between the two ends,
    // where a different mapping or rounding in the single form would show.
    s.p.CopyToArrayAOS(&record, 1, 1);
    ColorRGBA32 single(255, 255, 255, 255);
    m.UpdateSingle(record, single);
    EXPECT_EQ(c[1], single);
}

TEST(ParticleColorModules, TwoColoursPickOneByteAParticleAndProductsRoundDown)
{
    ColorModule m;
    m.gradient.minMaxState = kMMGRandomBetweenTwoColors;
    m.gradient.minColor = ColorRGBA32(0, 0, 0, 0);
    m.gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    // Both particles have seed 1000 and differ in age alone, 0 against 90 percent. If the random
    // pick depended on age, the two tints would drift apart.
    Storage young({Vector3f(0, 0, 0)}, 0.0f), old({Vector3f(0, 0, 0)}, 90.0f);
    ColorRGBA32 a[1] = {ColorRGBA32(255, 255, 255, 255)}, b[1] = {ColorRGBA32(255, 255, 255, 255)};
    m.Update(young.p, a);
    m.Update(old.p, b);
    // The same seed keeps the same tint over the particle's life.
    EXPECT_EQ(a[0], b[0]);
    // The four bytes fit a * (b + 1) / 256 cut to a whole number. Red is 255 * 128 / 256 = 127.5,
    // cut to 127, and alpha is 128 * 128 / 256 = 64. Green is 128 * 1 / 256, cut to 0, and blue
    // keeps 255. Dividing the plain product by 255 and cutting would give 63 for alpha.
    EXPECT_EQ(ColorRGBA32(127, 0, 255, 64), MultiplyParticleColor(ColorRGBA32(255, 128, 255, 128), ColorRGBA32(127, 0, 255, 127)));
}

TEST(ParticleSizeModules, CurvesScaleTheDrawnSizeNeverBelowZeroAndOnlyAxesInUse)
{
    struct Case
    {
        // The line runs from "from" to "to" over the life and is read at "age" percent. 0 to 2 at
        // 50 percent gives 1, a constant -1 is raised to 0, and 1 to 3 at the end gives 3. The
        // drawn size starts at 1, so the result is the curve's value.
        float from, to, age;
        float expected;
    } cases[] = {{0.0f, 2.0f, 50.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 3.0f, 100.0f, 3.0f}};
    for (const Case& c : cases)
    {
        SizeModule m;
        SetLine(m.curve, c.from, c.to);
        Storage s({Vector3f(0, 0, 0)}, c.age);
        float x[1] = {1.0f};
        // With 3D sizes off the y and z arrays are null, so a write to either of them would crash
        // the test.
        float* const sizes[3] = {x, nullptr, nullptr};
        m.Update(s.p, sizes, false);
        EXPECT_NEAR(c.expected, x[0], 1e-4f) << c.from << " " << c.to << " " << c.age;
    }
    // Separate axes without 3D sizes apply "curve" alone.
    SizeModule m;
    m.separateAxes = true;
    m.curve.SetMinMaxState(kMMCScalar);
    m.curve.SetScalar(2.0f);
    m.y.SetMinMaxState(kMMCScalar);
    m.y.SetScalar(5.0f);
    Storage s({Vector3f(0, 0, 0)});
    float x[1] = {1.0f}, y[1] = {1.0f}, z[1] = {1.0f};
    float* const sizes[3] = {x, y, z};
    m.Update(s.p, sizes, false);
    EXPECT_FLOAT_EQ(2.0f, x[0]);
    EXPECT_FLOAT_EQ(1.0f, y[0]);
    // The second update multiplies what the first one left. x goes from 2 to 2 * 2 = 4 through
    // "curve", while y, untouched before, goes from 1 to 5 through its own curve.
    m.Update(s.p, sizes, true);
    EXPECT_FLOAT_EQ(4.0f, x[0]);
    EXPECT_FLOAT_EQ(5.0f, y[0]);
}

// Many particles take the sizes four at a time: each must get its own age's value on either side of
// a three-key curve's middle key, none below zero, the last few too.
TEST(ParticleSizeModules, EveryParticleOfALongRunTakesTheCurveAtItsOwnAge)
{
    SizeModule m;
    AnimationCurveTpl<float>& c = m.curve.GetMaxCurve();
    c.GetKeys().clear();
    // The middle key lies below zero at time 0.3, so the curve crosses zero on both sides of it.
    // Ages near 30 percent therefore exercise the clamp, and others the two segments.
    AnimationCurveTpl<float>::Keyframe k0(0.0f, 1.0f), k1(0.3f, -0.5f), k2(1.0f, 2.0f);
    k0.outSlope = -4.0f;
    k2.inSlope = 1.0f;
    c.GetKeys().push_back(k0);
    c.GetKeys().push_back(k1);
    c.GetKeys().push_back(k2);
    c.InvalidateCache();
    // A scalar other than 1 shows that the scaling is applied as well as the curve.
    m.curve.SetScalar(1.5f);
    m.curve.SetMinMaxState(kMMCCurve);
    // The test is about the optimized form of the curve. Without this check a change to the keys
    // could move it to another evaluation path unnoticed.
    ASSERT_TRUE(m.curve.IsOptimized());
    // 23 is five groups of four and three left over, so both the grouped work and the remainder
    // are covered.
    const size_t n = 23;
    Storage s(std::vector<Vector3f>(n, Vector3f(0, 0, 0)));
    std::vector<float> x(n);
    for (size_t q = 0; q < n; ++q)
    {
        // 101 is prime, so the 23 ages are all different, and neighbours are far apart. The first
        // group gets 0, 37, 74 and 10, which puts particles from both sides of the middle key at
        // 30 percent into one group of four.
        s.p.agePercent[q] = (float)((q * 37) % 101);
        // Start sizes differ too, so a result written to the wrong particle does not match by
        // accident.
        x[q] = 1.0f + 0.25f * (float)q;
    }
    float* const sizes[3] = {x.data(), nullptr, nullptr};
    m.Update(s.p, sizes, false);
    for (size_t q = 0; q < n; ++q)
    {
        // The expected value comes from evaluating the curve for one particle at a time, with the
        // clamp applied to the curve before the product. The last argument is the random factor,
        // which has no influence on a single curve.
        const float expected = (1.0f + 0.25f * (float)q) * std::max(Evaluate(m.curve, s.p.agePercent[q] * 0.01f, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(expected, x[q]) << "particle " << q << " at age " << s.p.agePercent[q];
    }
}

TEST(ParticleSizeModules, SizeBySpeedMapsTheSpeedRangeAndEqualEndsStayFinite)
{
    SizeBySpeedModule m;
    SetLine(m.curve, 0.0f, 1.0f);
    m.range = Vector2f(5.0f, 5.0f);
    // Equal ends would make the mapping divide by zero. The check moves them slightly apart, after
    // which speed 1 lies below the range and reads 0, and speed 9 lies above it and reads 1. The
    // sizes of 2 become 0 and 2.
    m.CheckConsistency();
    Storage s({Vector3f(1, 0, 0), Vector3f(9, 0, 0)});
    float x[2] = {2.0f, 2.0f};
    float* const sizes[3] = {x, nullptr, nullptr};
    m.Update(s.p, sizes, false);
    EXPECT_NEAR(0.0f, x[0], 1e-4f);
    EXPECT_NEAR(2.0f, x[1], 1e-4f);
    EXPECT_TRUE(std::isfinite(x[0]));
}

TEST(ParticleSheetModule, FramesStartAtTheStartFrameRepeatAndKeepTheirRow)
{
    // 2 x 2 tiles, start frame 0.5: a new particle is on the third tile.
    UVModule m;
    m.tilesX = m.tilesY = 2;
    m.startFrame.SetScalar(0.5f);
    m.CheckConsistency();
    // At 80 percent the default curve gives about 0.8, and 0.5 + 0.8 = 1.3 wraps to 0.3. Over four
    // tiles that is 1.2, the tile with index 1.
    Storage young({Vector3f(0, 0, 0)}, 0.0f), late({Vector3f(0, 0, 0)}, 80.0f);
    float f[1];
    m.Update(young.p, f);
    // The value is a fraction of the whole sheet, so multiplying by the tile count and rounding
    // down gives the tile's index: 0.5 * 4 = 2.
    EXPECT_EQ(2, (int)std::floor(f[0] * 4.0f));
    // Four fifths of the way the animation has wrapped back to the second tile.
    m.Update(late.p, f);
    EXPECT_EQ(1, (int)std::floor(f[0] * 4.0f));

    // Defaults: every value within [0, 1).
    UVModule d;
    // Full age is the critical one. A value of exactly 1 would point one tile past the end of the
    // sheet.
    for (float age : {0.0f, 50.0f, 99.99f, 100.0f})
    {
        Storage s({Vector3f(0, 0, 0)}, age);
        d.Update(s.p, f);
        EXPECT_GE(f[0], 0.0f);
        EXPECT_LT(f[0], 1.0f);
    }

    // Single row: the chosen row beyond the last is the last; a random row stays over the life.
    UVModule row;
    row.animationType = 1;
    row.tilesX = 4;
    row.tilesY = 3;
    row.randomRow = false;
    row.rowIndex = 9;
    // The row index 9 is lowered to tilesY - 1 = 2 here, before the update reads it.
    row.CheckConsistency();
    Storage s({Vector3f(0, 0, 0)}, 10.0f);
    row.Update(s.p, f);
    EXPECT_EQ(2, (int)std::floor(f[0] * 3.0f));
    row.randomRow = true;
    // The two storages share seed 1000, so the random row has to match although the ages are at
    // opposite ends of the life.
    Storage a({Vector3f(0, 0, 0)}, 5.0f), b({Vector3f(0, 0, 0)}, 95.0f);
    float fa[1], fb[1];
    row.Update(a.p, fa);
    row.Update(b.p, fb);
    EXPECT_EQ((int)std::floor(fa[0] * 3.0f), (int)std::floor(fb[0] * 3.0f));

    // Settings changed after the check (no tiles, an unknown type) neither divide by zero nor write.
    UVModule bad;
    // CheckConsistency is deliberately not called, so Update meets the zero tile counts as they
    // stand.
    bad.tilesX = 0;
    bad.tilesY = 0;
    bad.animationType = 1;
    bad.randomRow = false;
    bad.Update(a.p, f);
    EXPECT_TRUE(std::isfinite(f[0]));
    bad.animationType = 7;
    // No frame value is negative, so finding -3 again proves that nothing was written.
    f[0] = -3.0f;
    bad.Update(a.p, f);
    EXPECT_EQ(-3.0f, f[0]);
}

TEST(ParticleRenderTimeValues, EnabledModulesShapeTheDrawnCopiesAndLeaveTheStoredParticles)
{
    ColorModule colour;
    ColorBySpeedModule colourBySpeed;
    InitialModule initial;
    RotationModule rotation;
    RotationBySpeedModule rotationBySpeed;
    SizeModule size;
    SizeBySpeedModule sizeBySpeed;
    UVModule uv;
    colour.SetEnabled(true);
    colour.gradient.minMaxState = kMMGColor;
    colour.gradient.maxColor = ColorRGBA32(255, 127, 0, 255);
    colourBySpeed.gradient.minMaxState = kMMGColor;
    // If this module ran in spite of being disabled, its zero colour would wipe out every drawn
    // colour, alpha included.
    colourBySpeed.gradient.maxColor = ColorRGBA32(0, 0, 0, 0); // disabled: no effect
    size.SetEnabled(true);
    size.curve.SetMinMaxState(kMMCScalar);
    size.curve.SetScalar(3.0f);
    uv.SetEnabled(true);
    uv.tilesX = 4;
    // At age 0 the default curve adds nothing, so the sheet value is the start frame of 0.25
    // whatever the tile count.
    uv.startFrame.SetScalar(0.25f);
    uv.CheckConsistency();
    // The struct holds pointers to the local modules, which must stay alive until the update below
    // has run. The initializers have to follow the order of its fields.
    ParticleSystemNonIncrementalModules modules = {&colour, &colourBySpeed, &initial, &rotation, &rotationBySpeed, &size, &sizeBySpeed, &uv};
    Storage s({Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
    ParticleSystemParticlesTempData values(2, true, false);
    ParticleSystem::UpdateModulesNonIncremental(modules, s.p, values);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ColorRGBA32(255, 127, 0, 255), values.color[i]);
        EXPECT_FLOAT_EQ(3.0f, values.sizeX[i]);
        EXPECT_NEAR(0.25f, values.sheetIndex[i], 1e-4f);
        // The results go to the temporary arrays. Were they written to the storage, the tint and
        // the size would be multiplied in again at the next draw.
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), s.p.color[i]);
        EXPECT_FLOAT_EQ(1.0f, s.p.sizeX[i]);
    }
}

namespace
{
// A world-space system's state at rest at the origin.
struct SimulationSpace
{
    ParticleSystemReadOnlyState readOnly;
    ParticleSystemState state;
    SimulationSpace()
    {
        readOnly.useLocalSpace = false;
        // Both matrices start as the identity, so local and world directions agree until a test
        // turns one of them.
        state.localToWorld.SetIdentity();
        state.worldToLocal.SetIdentity();
        state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        // The bounds are wide enough to be reached by a wind zone at the origin. The external
        // forces test moves them away to see the zone skipped.
        state.bounds.m_Min = Vector3f(-100.0f, -100.0f, -100.0f);
        state.bounds.m_Max = Vector3f(100.0f, 100.0f, 100.0f);
    }
};

void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(ParticleLimitVelocity, DampenPullsTheExcessToTheLimitByMagnitudeOrPerAxis)
{
    SimulationSpace space;
    struct Case
    {
        float dampen, dt;
        Vector3f velocity;
        Vector3f expected;
    } cases[] = {
        {1.0f, 0.02f, Vector3f(0, 8, 0), Vector3f(0, 2, 0)},          // the limit in one step
        {0.0f, 0.02f, Vector3f(0, 8, 0), Vector3f(0, 8, 0)},          // nothing removed
        {0.5f, 1.0f / 30.0f, Vector3f(6, 0, 0), Vector3f(4, 0, 0)},   // half the excess per 1/30 s
        {1.0f, 0.02f, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},          // at rest stays at rest
        {1.0f, 0.02f, Vector3f(1, 1, 0), Vector3f(1, 1, 0)},          // under the limit
    };
    for (const Case& c : cases)
    {
        ClampVelocityModule m;
        // The limit is 2 in all cases. In the half-dampen case speed 6 exceeds it by 4, and half
        // of that remains, which gives 4. The velocity (1, 1, 0) has length 1.41 and is left
        // alone.
        m.magnitude.SetScalar(2.0f);
        m.dampen = c.dampen;
        Storage s({c.velocity});
        m.Update(space.readOnly, space.state, s.p, 0, 1, c.dt);
        ExpectVector(c.expected, s.p.velocity.Get(0), 1e-4f);
    }
    ClampVelocityModule axes;
    axes.separateAxis = true;
    axes.x.SetScalar(2.0f);
    axes.y.SetScalar(2.0f);
    axes.z.SetScalar(2.0f);
    axes.dampen = 1.0f;
    // Each axis is limited by size and keeps its sign: -5 becomes -2, and 1 is below the limit.
    Storage s({Vector3f(-5, 1, 0)});
    axes.Update(space.readOnly, space.state, s.p, 0, 1, 0.02f);
    ExpectVector(Vector3f(-2, 1, 0), s.p.velocity.Get(0));
}

TEST(ParticleForcesAndVelocity, VelocityIsPerStepForcesAccumulateAndRandomForcesFollowTheModule)
{
    SimulationSpace space;
    VelocityModule v;
    v.x.SetScalar(1.0f);
    v.z.SetScalar(-2.0f);
    Storage s({Vector3f(0, 0, 0)});
    for (int step = 0; step < 3; ++step)
    {
        // With this clear the expected result is the velocity of one step and not a sum over
        // three.
        s.p.animatedVelocity.assign(0, Vector3f(0, 0, 0)); // the initial module's per-step clear
        v.Update(space.readOnly, space.state, s.p, 0, 1);
    }
    ExpectVector(Vector3f(1, 0, -2), s.p.animatedVelocity.Get(0));

    // A local velocity on a world system turns with the emitter.
    space.state.localToWorld.SetIdentity();
    // Builds a quarter turn about z by hand, with the row given first and the column second. The
    // first column becomes (0, 1, 0), so the local x axis points along world y.
    space.state.localToWorld.Get(0, 0) = 0.0f;
    space.state.localToWorld.Get(1, 0) = 1.0f;
    space.state.localToWorld.Get(0, 1) = -1.0f;
    space.state.localToWorld.Get(1, 1) = 0.0f;
    s.p.animatedVelocity.assign(0, Vector3f(0, 0, 0));
    v.z.SetScalar(0.0f);
    v.Update(space.readOnly, space.state, s.p, 0, 1);
    ExpectVector(Vector3f(0, 1, 0), s.p.animatedVelocity.Get(0));
    // In world space the curves are taken as they are, so the turned matrix no longer matters and
    // the velocity points along x again.
    v.inWorldSpace = true;
    s.p.animatedVelocity.assign(0, Vector3f(0, 0, 0));
    v.Update(space.readOnly, space.state, s.p, 0, 1);
    ExpectVector(Vector3f(1, 0, 0), s.p.animatedVelocity.Get(0));
    space.state.localToWorld.SetIdentity();

    ForceModule f;
    f.y.SetScalar(2.0f);
    Storage g({Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    // Forces go into the lasting velocity, so the two steps add up: 2 * 0.5 twice gives 2. The
    // second particle is the one checked, which shows that the range is covered beyond its first
    // entry.
    f.Update(space.readOnly, space.state, g.p, 0, 2, 0.5f);
    f.Update(space.readOnly, space.state, g.p, 0, 2, 0.5f);
    ExpectVector(Vector3f(0, 2, 0), g.p.velocity.Get(1));

    // Per-step random forces: a new value each step, the same sequence whatever the seeds.
    ForceModule r1, r2;
    for (ForceModule* m : {&r1, &r2})
    {
        m->randomizePerFrame = true;
        m->x.SetScalar(1.0f); // between the curves' first keys, 0 and 1
        m->x.SetMinMaxState(kMMCTwoConstants);
    }
    Storage a({Vector3f(0, 0, 0)}), b({Vector3f(0, 0, 0)});
    // The seeds now differ, 1000 against 42. Equal first values from r1 and r2 therefore show that
    // the draw comes from the module and not from the particle.
    b.p.randomSeed[0] = 42u;
    r1.Update(space.readOnly, space.state, a.p, 0, 1, 1.0f);
    const float first = a.p.velocity.x[0];
    r1.Update(space.readOnly, space.state, a.p, 0, 1, 1.0f);
    r2.Update(space.readOnly, space.state, b.p, 0, 1, 1.0f);
    // The time step is 1, so what a step adds equals its force. The second force is the total less
    // the first.
    EXPECT_NE(first, a.p.velocity.x[0] - first);
    EXPECT_FLOAT_EQ(first, b.p.velocity.x[0]);
}

TEST(ParticleInheritVelocity, CurrentModeAddsTheEmittersVelocityAndInitialModeTheOneAtBirth)
{
    SimulationSpace space;
    space.state.emitterVelocity = Vector3f(4, 0, 0);
    InheritVelocityModule current;
    current.SetMode(1);
    current.GetCurve().SetScalar(0.5f);
    Storage s({Vector3f(0, 0, 0)});
    current.Update(space.readOnly, space.state, s.p, 0, 1);
    ExpectVector(Vector3f(2, 0, 0), s.p.animatedVelocity.Get(0));
    space.readOnly.useLocalSpace = true;
    // The channel was not cleared, so it still holds the 2 of the first update. The same value
    // afterwards means that a local-space system gets nothing added.
    current.Update(space.readOnly, space.state, s.p, 0, 1);
    ExpectVector(Vector3f(2, 0, 0), s.p.animatedVelocity.Get(0));
    space.readOnly.useLocalSpace = false;

    // Initial mode over a rising curve: nothing at birth, the recorded velocity at the end.
    InheritVelocityModule initial;
    SetLine(initial.GetCurve(), 0.0f, 1.0f);
    Storage young({Vector3f(0, 0, 0)}, 0.0f), old({Vector3f(0, 0, 0)}, 100.0f);
    for (Storage* st : {&young, &old})
    {
        // Start records the emitter's velocity for the new particle and so has to come before
        // Update. The velocity is put back to 4 at the end of the loop, so the second storage is
        // born under the same conditions.
        initial.Start(space.readOnly, space.state, st->p, 0, 1, 0.0f);
        space.state.emitterVelocity = Vector3f(0, 0, 0); // the emitter stops; the recorded value stays
        initial.Update(space.readOnly, space.state, st->p, 0, 1);
        space.state.emitterVelocity = Vector3f(4, 0, 0);
    }
    // The sum covers both channels, so the velocity may not turn up at birth in either of them.
    ExpectVector(Vector3f(0, 0, 0), young.p.animatedVelocity.Get(0) + young.p.velocity.Get(0));
    ExpectVector(Vector3f(4, 0, 0), old.p.animatedVelocity.Get(0), 1e-4f);

    // Initial mode with a constant adds once, at birth.
    InheritVelocityModule once;
    once.GetCurve().SetScalar(1.0f);
    Storage b({Vector3f(0, 0, 0)});
    once.Start(space.readOnly, space.state, b.p, 0, 1, 0.0f);
    // The constant was already applied in Start, to the lasting velocity. Update must leave the
    // per-step channel at zero, or the particle would inherit the motion twice.
    once.Update(space.readOnly, space.state, b.p, 0, 1);
    ExpectVector(Vector3f(4, 0, 0), b.p.velocity.Get(0));
    ExpectVector(Vector3f(0, 0, 0), b.p.animatedVelocity.Get(0));
}

TEST(ParticleRotationModules, SpeedsAddToTheAngularVelocityTurningEachWayItsRandomDirectionSays)
{
    RotationModule m;
    Storage s({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0),
               Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    for (size_t q = 0; q < 8; ++q)
        s.p.angularVelocity.z[q] = 0.0f;
    m.Update(s.p, 0.5f, 0, 8);
    for (size_t q = 0; q < 8; ++q)
    {
        // The default speed is a quarter of pi radians per second. The random direction changes
        // its sign and not its size.
        EXPECT_NEAR(0.7853982f, std::fabs(s.p.angularVelocity.z[q]), 1e-6f);
        // Repeats the module's own draw from the seed and the direction offset, so the expected
        // sign is known for each of the eight particles.
        const bool forward = GenerateRandom(s.p.randomSeed[q] + kParticleSystemRotationDirectionRandomOffset) > 0.5f;
        EXPECT_EQ(forward, s.p.angularVelocity.z[q] > 0.0f);
    }
    // With no randomized direction every particle turns forwards.
    for (size_t q = 0; q < 8; ++q)
        s.p.angularVelocity.z[q] = 0.0f;
    m.Update(s.p, 0.0f, 0, 8);
    for (size_t q = 0; q < 8; ++q)
        EXPECT_GT(s.p.angularVelocity.z[q], 0.0f);

    RotationBySpeedModule bySpeed;
    SetLine(bySpeed.curve, 0.0f, 1.0f);
    bySpeed.range = Vector2f(0.0f, 10.0f);
    // Over the range (0, 10) speed 5 reads the line at 0.5, and speed 20 is clamped to its end at
    // 1.
    Storage v({Vector3f(5, 0, 0), Vector3f(0, 20, 0)});
    v.p.angularVelocity.z[0] = v.p.angularVelocity.z[1] = 0.0f;
    bySpeed.Update(v.p, 0.0f, 0, 2);
    EXPECT_NEAR(0.5f, v.p.angularVelocity.z[0], 1e-4f);
    EXPECT_NEAR(1.0f, v.p.angularVelocity.z[1], 1e-4f);
}

TEST(ParticleRotationModules, SpeedsAboutEachAxisFollowTheSeparateAxesFlagAndThe3DAngleChannel)
{
    // (module kind, separate axes, 3D channel) -> the speeds added about x, y and z.
    struct Case
    {
        // "separate" asks for the x and y curves, and "threeD" says whether the storage has
        // channels for them. Both must be set for x and y to turn. In the other cases "curve"
        // about z is what remains.
        bool bySpeed, separate, threeD;
        Vector3f expected;
    } cases[] = {
        {false, true, true, Vector3f(1, 2, 3)},  {false, false, true, Vector3f(0, 0, 3)}, {false, true, false, Vector3f(0, 0, 3)},
        {true, true, true, Vector3f(0.5f, 1, 1.5f)}, {true, false, true, Vector3f(0, 0, 1.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "bySpeed " << c.bySpeed << " separate " << c.separate << " 3D " << c.threeD);
        Storage s({Vector3f(5, 0, 0)});
        if (c.threeD)
            s.p.SetUses3DRotation();
        s.p.angularVelocity.z[0] = 0.0f;
        if (c.bySpeed)
        {
            // Speed 5 in the range (0, 10) reads each line at 0.5.
            RotationBySpeedModule m;
            SetLine(m.x, 0.0f, 1.0f);
            SetLine(m.y, 0.0f, 2.0f);
            SetLine(m.curve, 0.0f, 3.0f);
            m.range = Vector2f(0.0f, 10.0f);
            m.separateAxes = c.separate;
            m.Update(s.p, 0.0f, 0, 1);
        }
        else
        {
            RotationModule m;
            m.x.SetScalar(1.0f);
            m.y.SetScalar(2.0f);
            m.curve.SetScalar(3.0f);
            m.separateAxes = c.separate;
            m.Update(s.p, 0.0f, 0, 1);
        }
        EXPECT_NEAR(c.expected.z, s.p.angularVelocity.z[0], 1e-4f);
        // The x and y speeds are looked at when the 3D channel was asked for, since the storage
        // was not told to keep them otherwise.
        if (c.threeD)
        {
            EXPECT_NEAR(c.expected.x, s.p.angularVelocity.x[0], 1e-4f);
            EXPECT_NEAR(c.expected.y, s.p.angularVelocity.y[0], 1e-4f);
        }
    }
}

TEST(ParticleExternalForces, SphereZonesPullTowardTheirCentreAndDirectionalZonesBlowAlongTheirAxis)
{
    SimulationSpace space;
    // Mode 1 is a sphere, here with radius 10 and strength 1 at the origin. The expected pull at
    // distance 5 fits 1 - (5 / 10)² = 0.75.
    ParticleSystemWindRecord sphere = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1, 10.0f, 1.0f};
    space.state.windZones.push_back(sphere);
    ExternalForcesModule m;
    Storage s({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    s.p.position.assign(0, Vector3f(5, 0, 0));
    // The other three positions are the edge cases: exactly on the radius, at the centre, where
    // there is no direction to pull in, and outside the sphere. None of them may gain velocity.
    s.p.position.assign(1, Vector3f(0, 10, 0));
    s.p.position.assign(2, Vector3f(0, 0, 0));
    s.p.position.assign(3, Vector3f(0, 0, -20));
    m.Update(space.readOnly, space.state, s.p, 0, 4, 1.0f);
    ExpectVector(Vector3f(-0.75f, 0, 0), s.p.velocity.Get(0));
    ExpectVector(Vector3f(0, 0, 0), s.p.velocity.Get(1));
    ExpectVector(Vector3f(0, 0, 0), s.p.velocity.Get(2));
    ExpectVector(Vector3f(0, 0, 0), s.p.velocity.Get(3));

    // A sphere that does not reach the system's bounds is skipped.
    space.state.bounds.m_Min = Vector3f(100, 100, 100);
    space.state.bounds.m_Max = Vector3f(101, 101, 101);
    // Had the sphere not been skipped, the first particle would have been pulled again and its
    // velocity would no longer be -0.75.
    m.Update(space.readOnly, space.state, s.p, 0, 4, 1.0f);
    ExpectVector(Vector3f(-0.75f, 0, 0), s.p.velocity.Get(0));

    // Directional zones blow everywhere; the multiplier and a scaled axis scale the push.
    space.state.windZones.clear();
    // Mode 0 is directional. The far position and the zero radius have no say, and the axis is
    // used at its full length: 2 * strength 1 * multiplier 0.5 = 1.
    ParticleSystemWindRecord directional = {Vector3f(50, 50, 50), Vector3f(0, 0, 2), 0, 0.0f, 1.0f};
    space.state.windZones.push_back(directional);
    m.multiplier = 0.5f;
    Storage d({Vector3f(0, 0, 0)});
    m.Update(space.readOnly, space.state, d.p, 0, 1, 1.0f);
    ExpectVector(Vector3f(0, 0, 1), d.p.velocity.Get(0));
    // Unknown modes blow nothing.
    space.state.windZones[0].mode = 7;
    m.Update(space.readOnly, space.state, d.p, 0, 1, 1.0f);
    ExpectVector(Vector3f(0, 0, 1), d.p.velocity.Get(0));
}
