// What the modules do to particles: the render-time colour, size and sheet values, and the
// per-step velocity, rotation and force modules, on small storages built in the test.
#include <gtest/gtest.h>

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
            r.randomSeed = 1000u + (uint32_t)i * 7919u;
            r.startLifetime = lifetime;
            r.lifetime = lifetime * (1.0f - age * 0.01f);
        }
        p.AddParticles(records.data(), records.size(), Vector3f(0.0f, 0.0f, 0.0f));
        for (size_t i = 0; i < records.size(); ++i)
            p.agePercent[i] = age;
    }
};

// Black at time 0, white at time 1.
void SetBlackToWhite(GradientNEW& g)
{
    GradientNEW::ColorKey c[2] = {{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.0f}, {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    GradientNEW::AlphaKey a[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    g.SetKeys(c, 2, a, 2);
}

// A curve rising from a at time 0 to b at time 1.
void SetLine(MinMaxCurve& curve, float a, float b)
{
    AnimationCurveTpl<float>& c = curve.GetMaxCurve();
    c.GetKeys().clear();
    AnimationCurveTpl<float>::Keyframe k0(0.0f, a), k1(1.0f, b);
    k0.inSlope = k0.outSlope = k1.inSlope = k1.outSlope = b - a;
    c.GetKeys().push_back(k0);
    c.GetKeys().push_back(k1);
    c.InvalidateCache();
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
    Storage s({Vector3f(1, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 0, 10)});
    ColorRGBA32 c[3];
    for (ColorRGBA32& x : c)
        x = ColorRGBA32(255, 255, 255, 255);
    m.Update(s.p, c);
    EXPECT_EQ(0, c[0].r);
    EXPECT_NEAR(128, c[1].r, 1);
    EXPECT_EQ(255, c[2].r);
    // The single-particle form agrees.
    ParticleSystemParticle record;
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
    Storage young({Vector3f(0, 0, 0)}, 0.0f), old({Vector3f(0, 0, 0)}, 90.0f);
    ColorRGBA32 a[1] = {ColorRGBA32(255, 255, 255, 255)}, b[1] = {ColorRGBA32(255, 255, 255, 255)};
    m.Update(young.p, a);
    m.Update(old.p, b);
    // The same seed keeps the same tint over the particle's life.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(ColorRGBA32(127, 0, 255, 64), MultiplyParticleColor(ColorRGBA32(255, 128, 255, 128), ColorRGBA32(127, 0, 255, 127)));
}

TEST(ParticleSizeModules, CurvesScaleTheDrawnSizeNeverBelowZeroAndOnlyAxesInUse)
{
    struct Case
    {
        float from, to, age;
        float expected;
    } cases[] = {{0.0f, 2.0f, 50.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 3.0f, 100.0f, 3.0f}};
    for (const Case& c : cases)
    {
        SizeModule m;
        SetLine(m.curve, c.from, c.to);
        Storage s({Vector3f(0, 0, 0)}, c.age);
        float x[1] = {1.0f};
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
    m.Update(s.p, sizes, true);
    EXPECT_FLOAT_EQ(4.0f, x[0]);
    EXPECT_FLOAT_EQ(5.0f, y[0]);
}

TEST(ParticleSizeModules, SizeBySpeedMapsTheSpeedRangeAndEqualEndsStayFinite)
{
    SizeBySpeedModule m;
    SetLine(m.curve, 0.0f, 1.0f);
    m.range = Vector2f(5.0f, 5.0f);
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
    Storage young({Vector3f(0, 0, 0)}, 0.0f), late({Vector3f(0, 0, 0)}, 80.0f);
    float f[1];
    m.Update(young.p, f);
    EXPECT_EQ(2, (int)std::floor(f[0] * 4.0f));
    // Four fifths of the way the animation has wrapped back to the second tile.
    m.Update(late.p, f);
    EXPECT_EQ(1, (int)std::floor(f[0] * 4.0f));

    // Defaults: every value within [0, 1).
    UVModule d;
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
    row.CheckConsistency();
    Storage s({Vector3f(0, 0, 0)}, 10.0f);
    row.Update(s.p, f);
    EXPECT_EQ(2, (int)std::floor(f[0] * 3.0f));
    row.randomRow = true;
    Storage a({Vector3f(0, 0, 0)}, 5.0f), b({Vector3f(0, 0, 0)}, 95.0f);
    float fa[1], fb[1];
    row.Update(a.p, fa);
    row.Update(b.p, fb);
    EXPECT_EQ((int)std::floor(fa[0] * 3.0f), (int)std::floor(fb[0] * 3.0f));

    // Settings changed after the check (no tiles, an unknown type) neither divide by zero nor write.
    UVModule bad;
    bad.tilesX = 0;
    bad.tilesY = 0;
    bad.animationType = 1;
    bad.randomRow = false;
    bad.Update(a.p, f);
    EXPECT_TRUE(std::isfinite(f[0]));
    bad.animationType = 7;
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
    colourBySpeed.gradient.maxColor = ColorRGBA32(0, 0, 0, 0); // disabled: no effect
    size.SetEnabled(true);
    size.curve.SetMinMaxState(kMMCScalar);
    size.curve.SetScalar(3.0f);
    uv.SetEnabled(true);
    uv.tilesX = 4;
    uv.startFrame.SetScalar(0.25f);
    uv.CheckConsistency();
    ParticleSystemNonIncrementalModules modules = {&colour, &colourBySpeed, &initial, &rotation, &rotationBySpeed, &size, &sizeBySpeed, &uv};
    Storage s({Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
    ParticleSystemParticlesTempData values(2, true, false);
    ParticleSystem::UpdateModulesNonIncremental(modules, s.p, values);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ColorRGBA32(255, 127, 0, 255), values.color[i]);
        EXPECT_FLOAT_EQ(3.0f, values.sizeX[i]);
        EXPECT_NEAR(0.25f, values.sheetIndex[i], 1e-4f);
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), s.p.color[i]);
        EXPECT_FLOAT_EQ(1.0f, s.p.sizeX[i]);
    }
}
