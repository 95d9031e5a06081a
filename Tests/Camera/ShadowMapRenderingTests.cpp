// The shadow state the forward loop sets around lit passes: the six shadow keywords, the cascade values
// on the device, the caster sort key, and whether shadows and soft shadows are on.
#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/Camera/Shadows/ShadowQuality.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Base/SharedLightData.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// Depth, screen, cube, soft, split spheres, single cascade.
std::string Keywords(const ShaderPassContext& context)
{
    // Writes one digit per keyword in enum order, so the six must stay contiguous between the two
    // bounds. "100010" means that the first and the fifth are on.
    std::string out;
    for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        out += context.keywordSet.IsEnabled(k) ? '1' : '0';
    return out;
}

// The quality source is a plain function without an argument for state, so the test passes its
// values through this global.
ShadowQualityValues gQuality;
void TestQuality(ShadowQualityValues& out)
{
    // Copies at the time of the call, so a change to gQuality shows in the next query without
    // installing the source again.
    out = gQuality;
}
} // namespace

TEST(ShadowKeywords, KeywordsFollowLightShadowTypeProjectionAndScreenSpace)
{
    struct Case
    {
        int light;
        int shadow;
        int projection;
        bool screen;
        bool soft;
        const char* keywords;
    };
    // Split spheres appear only for a directional light with a non-zero shadow type and projection
    // 1: the second row loses them through projection 0, the spot row through its light type, the
    // last row through shadow type 0.
    const Case cases[] = {
        {kLightDirectional, 1, 1, false, false, "100010"}, // depth, split spheres; single cascade untouched
        {kLightDirectional, 1, 0, false, false, "100000"},
        {kLightDirectional, 2, 1, true, true, "010110"},
        {kLightDirectional, 2, 1, true, false, "010010"}, // soft not allowed
        {kLightSpot, 2, 1, false, true, "100100"},
        {kLightPoint, 1, 1, false, false, "001000"},
        {kLightPoint, 1, 1, true, false, "010000"}, // screen space clears depth and cube even for a point light
        {kLightDirectional, 0, 1, false, false, "100000"},
    };
    for (const Case& c : cases)
    {
        ShaderPassContext context;
        // Depth and cube both start on, so a row proves that the unwanted one is switched off as
        // well as that the wanted one is on.
        context.keywordSet.Enable(kKeywordShadowsDepth);
        context.keywordSet.Enable(kKeywordShadowsCube);
        SetShadowsKeywords(context, c.light, c.shadow, c.projection, c.screen, c.soft);
        EXPECT_EQ(std::string(c.keywords), Keywords(context)) << c.light << " " << c.shadow << " " << c.projection;
    }
    ShaderPassContext context;
    // Switched on beforehand to show that SetShadowsKeywords leaves this keyword as it finds it.
    // It is SetCascadedShadowShaderParams that sets it from the cascade count, as a later test
    // checks.
    context.keywordSet.Enable(kKeywordShadowsSingleCascade);
    SetShadowsKeywords(context, kLightDirectional, 1, 0, false, false);
    EXPECT_EQ("100001", Keywords(context));
    // A keyword outside the six, to prove that SetNoShadowsKeywords does not wipe the whole set.
    context.keywordSet.Enable(kKeywordLightmapOn);
    SetNoShadowsKeywords(context);
    EXPECT_EQ("000000", Keywords(context));
    EXPECT_TRUE(context.keywordSet.IsEnabled(kKeywordLightmapOn));
}

TEST(ShadowCasterSortKey, FieldsSitInTheirBits)
{
    EXPECT_EQ(0u, CalculateShadowCasterSortKey(0, 0, 0, false, 0, false));
    // Depth from 0 to 1 is scaled to 14 bits: 1 gives 2^14 - 1 = 16383, and 0.5 gives 8191.5,
    // which is cut to 8191.
    EXPECT_EQ(16383u, CalculateShadowCasterSortKey(1, 0, 0, false, 0, false));
    EXPECT_EQ(8191u, CalculateShadowCasterSortKey(0.5f, 0, 0, false, 0, false));
    // The shifts bind tighter than the &, so the expected value is 0xFF in bits 15 to 22: the
    // ninth bit of 0x1FF must not leak into the next field.
    EXPECT_EQ(0x1FFull << 15 & (0xFFull << 15), CalculateShadowCasterSortKey(0, 0x1FF, 0, false, 0, false));
    // 18 set bits go in and 16 remain, in bits 23 to 38, so an oversized value cannot reach the
    // flag in bit 39.
    EXPECT_EQ(0xFFFFull << 23, CalculateShadowCasterSortKey(0, 0, 0x3FFFF, false, 0, false));
    EXPECT_EQ(1ull << 39, CalculateShadowCasterSortKey(0, 0, 0, true, 0, false));
    // The 32-bit value is reduced to 23 bits, 40 to 62. Bit 63 stays free for the last flag, which
    // therefore outweighs all the other fields when keys are compared.
    EXPECT_EQ(0x7FFFFFull << 40, CalculateShadowCasterSortKey(0, 0, 0, false, 0xFFFFFFFFu, false));
    EXPECT_EQ(1ull << 63, CalculateShadowCasterSortKey(0, 0, 0, false, 0, true));
    // Material groups sort before depth: a far caster of a smaller hash comes first.
    EXPECT_LT(CalculateShadowCasterSortKey(1, 0, 0, false, 1, false), CalculateShadowCasterSortKey(0, 0, 0, false, 2, false));
}

// Adds nothing to the recording-device fixture; it only gives these tests a suite of their own.
class ShadowDeviceValuesTest : public gfxtest::RecordingDeviceTest
{
};

TEST_F(ShadowDeviceValuesTest, CascadeValuesReachTheDevice)
{
    Matrix4x4f worldToShadow[4];
    for (int i = 0; i < 4; ++i)
    {
        worldToShadow[i] = Matrix4x4f::identity;
        // The x scales are 1, 0.5, 0.25 and 0.125. The cascade scales checked below are the first
        // divided by each: 1 / 0.125 = 8 for the last.
        worldToShadow[i].Get(0, 0) = 1.0f / (float)(1 << i); // each cascade twice as wide
    }
    // Four cascades have five boundaries. The near vector takes entries 0 to 3 and the far vector
    // entries 1 to 4, so each cascade ends where the next begins.
    const float splits[5] = {0.3f, 5, 10, 20, 40};
    // The w components reach the device unchanged as the squared radii, so they must already be
    // squared when passed in.
    const Vector4f spheres[4] = {Vector4f(0, 0, 1, 4), Vector4f(0, 0, 2, 9), Vector4f(0, 0, 3, 16), Vector4f(0, 0, 4, 25)};
    ShaderPassContext context;
    SetCascadedShadowShaderParams(worldToShadow, 4, splits, spheres, context);
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    EXPECT_EQ(Vector4f(0.3f, 5, 10, 20), values.GetVectorParam(kShaderVecLightSplitsNear));
    EXPECT_EQ(Vector4f(5, 10, 20, 40), values.GetVectorParam(kShaderVecLightSplitsFar));
    EXPECT_EQ(Vector4f(4, 9, 16, 25), values.GetVectorParam(kShaderVecShadowSplitSqRadii));
    EXPECT_EQ(spheres[2], values.GetVectorParam(kShaderVecShadowSplitSpheres0 + 2));
    const Vector4f scales = values.GetVectorParam(kShaderVecShadowCascadeScales);
    EXPECT_FLOAT_EQ(1.0f, scales.x);
    EXPECT_NEAR(2.0f, scales.y, 1e-4f);
    EXPECT_NEAR(4.0f, scales.z, 1e-4f);
    EXPECT_NEAR(8.0f, scales.w, 1e-4f);
    // 0.125 is a power of two and exact in a float, so plain equality is enough here.
    EXPECT_EQ(0.125f, values.GetMatrixParam(kShaderMatWorldToShadow + 3).Get(0, 0));
    EXPECT_FALSE(context.keywordSet.IsEnabled(kKeywordShadowsSingleCascade));
    // The same context is used again: one cascade turns on the keyword that four cascades left
    // off.
    SetCascadedShadowShaderParams(worldToShadow, 1, splits, spheres, context);
    EXPECT_TRUE(context.keywordSet.IsEnabled(kKeywordShadowsSingleCascade));
}

TEST_F(ShadowDeviceValuesTest, ShadowsAndSoftShadowsNeedBuildQualityDistanceAndPlatform)
{
    // This is a reference to the global caps, so each assignment takes effect at once. Everything
    // needed is granted first, so that each later failure has a single cause.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderTextures = true;
    caps.hasRenderToCubemap = true;
    caps.npotRenderTextureSupport = 1;
    caps.isES2Level = false;
    struct Soft
    {
        bool hasShadows, hasSoft;
        int quality;
        float distance;
        bool es2;
        bool on;
    };
    // The first row meets all conditions, and each later row breaks exactly one: shadows, soft
    // shadows, quality below 2, zero distance, ES2 level.
    const Soft softCases[] = {{true, true, 2, 50, false, true},  {false, true, 2, 50, false, false},
                              {true, false, 2, 50, false, false}, {true, true, 1, 50, false, false},
                              {true, true, 2, 0, false, false},   {true, true, 2, 50, true, false}};
    for (const Soft& c : softCases)
    {
        caps.isES2Level = c.es2;
        EXPECT_EQ(c.on, GetSoftShadowsEnabled(c.hasShadows, c.hasSoft, c.quality, c.distance))
            << c.hasShadows << c.hasSoft << c.quality << " " << c.distance << c.es2;
    }
    caps.isES2Level = false;

    EXPECT_FALSE(ShouldUseShadows(false)); // no quality source: shadows off
    SetShadowQualitySource(&TestQuality);
    gQuality = ShadowQualityValues();
    gQuality.hasShadows = true;
    gQuality.shadows = 1;
    // With distance 0 the two calls below differ only in the argument: false ignores the distance,
    // true demands a positive one and passes once it is 20.
    gQuality.shadowDistance = 0;
    EXPECT_TRUE(ShouldUseShadows(false));
    EXPECT_FALSE(ShouldUseShadows(true));
    gQuality.shadowDistance = 20;
    EXPECT_TRUE(ShouldUseShadows(true));
    // From here on each check breaks one condition after mending the one before it, so no two
    // failures overlap.
    gQuality.shadows = 0;
    EXPECT_FALSE(ShouldUseShadows(false));
    gQuality.shadows = 2;
    gQuality.hasShadows = false;
    EXPECT_FALSE(ShouldUseShadows(false));
    gQuality.hasShadows = true;
    caps.npotRenderTextureSupport = 0;
    EXPECT_FALSE(ShouldUseShadows(false));
    caps.npotRenderTextureSupport = 1;
    caps.hasRenderToCubemap = false;
    EXPECT_FALSE(ShouldUseShadows(false));
    // The source is global. Resetting it restores the state that the first ShouldUseShadows check
    // above depends on.
    SetShadowQualitySource(nullptr);
}
