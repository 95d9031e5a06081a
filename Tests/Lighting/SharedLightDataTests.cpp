// The shared light record: its repair rules, the derived values and the vertex-light form, the
// attenuation functions shared with the forward setup, and the copy that a light makes before it
// changes a record another holder still uses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

namespace SharedLightDataTestsSupport
{
using namespace LightingTestSupport;

// A record as a light holds one, freed at the end of the test.
struct LightRecord
{
    // Allocated with 16-byte alignment and born with one reference, which belongs to this struct.
    // The destructor gives back exactly that one, so the struct is used as a local and not copied:
    // a copy would release the same reference again.
    SharedLightData* data = OSTRA_NEW_ALIGNED(SharedLightData, kMemDefault, 16)(kMemDefault);
    // The tests that use this struct start from the reset values (white point light, range 10,
    // intensity 1, spot angle 30) and name only what they change.
    LightRecord() { data->Reset(); }
    ~LightRecord() { data->Release(); }
    SharedLightData* operator->() const { return data; }
};

// The query is a plain function pointer and takes no context, so the test passes its answer
// through this variable.
int gQualityShadowResolution = 0;
int QualityShadowResolutionForTest()
{
    return gQualityShadowResolution;
}

int gColorSpaceForTest = kGammaColorSpace;
int ColorSpaceForTest()
{
    return gColorSpaceForTest;
}

// Linear colour space for one scope.
struct LinearColorSpaceScope
{
    // The variable is set before the query is installed, so the query answers linear from its
    // first call. The destructor takes the query out again, and later tests see gamma as before.
    LinearColorSpaceScope()
    {
        gColorSpaceForTest = kLinearColorSpace;
        SetValidatedColorSpaceQuery(&ColorSpaceForTest);
    }
    ~LinearColorSpaceScope()
    {
        gColorSpaceForTest = kGammaColorSpace;
        SetValidatedColorSpaceQuery(nullptr);
    }
};
} // namespace SharedLightDataTestsSupport

using namespace SharedLightDataTestsSupport;

TEST(SharedLightData, ConstructionAndResetGiveTheirDefaults)
{
    // Uses the raw pointer instead of LightRecord, whose constructor would reset the record before
    // the values left by construction could be checked.
    SharedLightData* fresh = OSTRA_NEW_ALIGNED(SharedLightData, kMemDefault, 16)(kMemDefault);
    EXPECT_EQ(0u, (uintptr_t)fresh % 16);
    EXPECT_EQ(1, fresh->GetRefCount());
    EXPECT_EQ(0, fresh->m_OwnerInstanceID);
    EXPECT_EQ(-1, fresh->m_BakedIndex);
    EXPECT_TRUE(fresh->m_Cookie.IsNull());
    EXPECT_EQ(4, fresh->m_RenderEvents.GetEventCount());
    EXPECT_TRUE(fresh->m_LocalToWorld.IsIdentity());
    EXPECT_TRUE(fresh->m_WorldToLocal.IsIdentity());
    EXPECT_EQ(-1, fresh->m_Shadows.m_Resolution);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), fresh->m_VertexLight.spotDirection);
    EXPECT_EQ(1, fresh->m_VertexLight.type);

    // Set to something other than the constructed -1, so that the check after Reset can tell a
    // kept value from one that was put back.
    fresh->m_BakedIndex = 5;
    // Reset also brings the derived values up to date: the cotangent, the inverse cosine and the
    // area range below are right without a call to Precalc.
    fresh->Reset();
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), fresh->m_Color);
    EXPECT_EQ(kLightPoint, fresh->m_Type);
    EXPECT_EQ(1.0f, fresh->m_Intensity);
    EXPECT_EQ(10.0f, fresh->m_Range);
    EXPECT_EQ(Vector2f(1, 1), fresh->m_AreaSize);
    EXPECT_EQ(10.0f, fresh->m_CookieSize);
    EXPECT_EQ(30.0f, fresh->m_SpotAngle);
    EXPECT_EQ(kLightmappingAuto, fresh->m_Lightmapping);
    EXPECT_EQ(0xFFFFFFFFu, fresh->m_CullingMask);
    EXPECT_EQ(5, fresh->m_BakedIndex) << "reset leaves the baked state";
    // Half of 30 degrees: cot 15 = 3.7320508, 1 / cos 15 = 1.0352762.
    EXPECT_NEAR(3.7320508f, fresh->m_CotanHalfSpotAngle, 1e-5f);
    EXPECT_NEAR(1.0352762f, fresh->m_InvCosHalfSpotAngle, 1e-6f);
    EXPECT_NEAR(7.0533f, fresh->m_AreaRange, 1e-3f) << "0.5 * sqrt(1 / 0.005 - 1)";
    fresh->Release();
}

TEST(SharedLightData, CheckConsistencyRepairsOutOfRangeValues)
{
    struct Case
    {
        const char* what;
        void (*set)(SharedLightData&);
        bool (*check)(const SharedLightData&);
    };
    // Lightmapping accepts 1, 2 and 4, and anything else becomes 4. The near plane has a lower
    // bound of one hundredth of the range, at most 0.1: range 5 gives 0.05, while range 100 would
    // give 1 and is held at 0.1. The range is repaired before that bound is taken, so a range of
    // -3 counts as 0 and a near plane of -1 ends at 0, not at -0.03. NaN must also end inside the
    // limits, although every ordered comparison with it is false.
    const Case cases[] = {
        {"lightmapping 3", [](SharedLightData& l) { l.m_Lightmapping = 3; }, [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 0", [](SharedLightData& l) { l.m_Lightmapping = 0; }, [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 8", [](SharedLightData& l) { l.m_Lightmapping = 8; }, [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 6", [](SharedLightData& l) { l.m_Lightmapping = 6; }, [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 1", [](SharedLightData& l) { l.m_Lightmapping = 1; }, [](const SharedLightData& l) { return l.m_Lightmapping == 1; }},
        {"lightmapping 2", [](SharedLightData& l) { l.m_Lightmapping = 2; }, [](const SharedLightData& l) { return l.m_Lightmapping == 2; }},
        {"type 9", [](SharedLightData& l) { l.m_Type = 9; }, [](const SharedLightData& l) { return l.m_Type == 3; }},
        {"type -2", [](SharedLightData& l) { l.m_Type = -2; }, [](const SharedLightData& l) { return l.m_Type == 0; }},
        {"spot angle 0", [](SharedLightData& l) { l.m_SpotAngle = 0; }, [](const SharedLightData& l) { return l.m_SpotAngle == 1; }},
        {"spot angle 180", [](SharedLightData& l) { l.m_SpotAngle = 180; }, [](const SharedLightData& l) { return l.m_SpotAngle == 179; }},
        {"negative sizes", [](SharedLightData& l) { l.m_Range = -1; l.m_AreaSize = Vector2f(-2, 3); l.m_CookieSize = -4; },
         [](const SharedLightData& l) { return l.m_Range == 0 && l.m_AreaSize == Vector2f(0, 3) && l.m_CookieSize == 0; }},
        {"near plane of range 5", [](SharedLightData& l) { l.m_Range = 5; l.m_Shadows.m_NearPlane = 0.001f; },
         [](const SharedLightData& l) { return std::fabs(l.m_Shadows.m_NearPlane - 0.05f) < 1e-7f; }},
        {"near plane of range 100", [](SharedLightData& l) { l.m_Range = 100; l.m_Shadows.m_NearPlane = 0.001f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_NearPlane == 0.1f; }},
        {"near plane 20", [](SharedLightData& l) { l.m_Shadows.m_NearPlane = 20; }, [](const SharedLightData& l) { return l.m_Shadows.m_NearPlane == 10; }},
        {"near plane of a negative range", [](SharedLightData& l) { l.m_Range = -3; l.m_Shadows.m_NearPlane = -1; },
         [](const SharedLightData& l) { return l.m_Shadows.m_NearPlane == 0; }},
        {"biases", [](SharedLightData& l) { l.m_Shadows.m_Bias = 11; l.m_Shadows.m_NormalBias = -1; },
         [](const SharedLightData& l) { return l.m_Shadows.m_Bias == 10 && l.m_Shadows.m_NormalBias == 0; }},
        {"strength", [](SharedLightData& l) { l.m_Shadows.m_Strength = 1.5f; }, [](const SharedLightData& l) { return l.m_Shadows.m_Strength == 1; }},
        {"NaN spot angle", [](SharedLightData& l) { l.m_SpotAngle = NAN; l.m_Range = NAN; },
         [](const SharedLightData& l) { return l.m_SpotAngle >= 1 && l.m_SpotAngle <= 179 && l.m_Range == 0; }},
    };
    for (const Case& c : cases)
    {
        // A new record for each case, so that a value repaired in one cannot hide a missing repair
        // in the next.
        LightRecord light;
        c.set(*light.data);
        light->CheckConsistency();
        EXPECT_TRUE(c.check(*light.data)) << c.what;
    }
}

// The cookies are real textures and cube maps, so these cases need the lighting fixture; the other
// tests of the record run without it.
class SharedLightCookieTest : public LightingTestSupport::LightingTest
{
};

TEST_F(SharedLightCookieTest, CookiesOfTheWrongKindOrShapeAreDropped)
{
    struct Case
    {
        int type;
        int kind; // 0 square 2D, 1 256 x 128 2D, 2 cube map
        bool kept;
        size_t errors;
    };
    // A cookie of the wrong kind, such as a cube map on a spot light, is dropped silently. Only a
    // 2D texture that is not square logs an error, and only on a spot light: a directional light
    // keeps the same 256 x 128 texture.
    const Case cases[] = {
        {kLightSpot, 0, true, 0},   {kLightSpot, 1, false, 1},        {kLightSpot, 2, false, 0},
        {kLightPoint, 0, false, 0}, {kLightPoint, 2, true, 0},        {kLightDirectional, 1, true, 0},
        {kLightDirectional, 2, false, 0},
    };
    for (const Case& c : cases)
    {
        // Both branches are cast to the common base, since the conditional operator needs one type
        // for its result.
        Texture* cookie = c.kind == 2 ? (Texture*)NewCubemap(16) : (Texture*)NewTexture(256, c.kind == 1 ? 128 : 256);
        LightRecord light;
        light->m_Type = c.type;
        light->m_OwnerInstanceID = 4242;
        light->m_Cookie = cookie;
        // Capturing starts after the textures are made, so the counts cover CheckConsistency
        // alone. Comparing the total size as well shows that no other message is logged.
        LogCapture log;
        light->CheckConsistency();
        EXPECT_EQ(c.kept, !light->m_Cookie.IsNull()) << "type " << c.type << " kind " << c.kind;
        EXPECT_EQ(c.errors, log.Count("Spotlight cookies must be square (width and height must be equal)"))
            << "type " << c.type << " kind " << c.kind;
        EXPECT_EQ(c.errors, log.Size());
        // Precalc derives the cookie flag from the cookie that is left, so it has to run after
        // CheckConsistency. In the other order the flag would still stand for a cookie that was
        // then dropped.
        light->Precalc();
        EXPECT_EQ(c.kept, light->m_HasCookie);
    }
}

TEST(SharedLightData, AreaRangeIsZeroWhereTheLightReachesNothing)
{
    struct Case
    {
        Vector2f size;
        float intensity;
        float range;
    };
    // The range is half the longer side times sqrt(intensity / 0.005 - 1). For 4 x 2 at 0.01 that
    // is 2 * sqrt(2 - 1) = 2, and for 2 x 6 it is 3. At 0.005 the root is of 0, and below that it
    // would be of a negative number and give NaN, so the range is 0 there.
    const Case cases[] = {
        {Vector2f(4, 2), 0.01f, 2.0f}, {Vector2f(2, 6), 0.01f, 3.0f}, {Vector2f(1, 1), 0.005f, 0.0f},
        {Vector2f(1, 1), 0.001f, 0.0f}, {Vector2f(1, 1), 0.0f, 0.0f}, {Vector2f(1, 1), -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        LightRecord light;
        light->m_Type = kLightArea;
        light->m_AreaSize = c.size;
        light->m_Intensity = c.intensity;
        // CheckConsistency is left out on purpose of the table: the zero and negative intensities
        // reach Precalc as they are, and it has to cope with them.
        light->Precalc();
        EXPECT_FALSE(std::isnan(light->m_AreaRange)) << c.intensity;
        EXPECT_NEAR(c.range, light->m_AreaRange, 1e-5f) << c.intensity;
        // For an area light GetRange returns this derived value and not m_Range, which is still 10
        // from the reset.
        EXPECT_EQ(light->m_AreaRange, light->GetRange());
    }
}

TEST(SharedLightData, ShadowResolutionComesFromTheRecordOrTheQualityLevel)
{
    // SetLightQualityQueries is given the address of this local, so the queries have to be unset
    // before the test returns.
    const LightQualityQueries queries = {&QualityShadowResolutionForTest};
    SetLightQualityQueries(&queries);
    LightRecord light;
    for (int quality = 0; quality < 4; ++quality)
    {
        gQualityShadowResolution = quality;
        light->m_Shadows.m_Resolution = 2;
        EXPECT_EQ(2, light->GetFinalShadowResolution());
        // A resolution of -1 hands the choice to the quality level, while any level leaves the 2
        // set above alone.
        light->m_Shadows.m_Resolution = -1;
        EXPECT_EQ(quality, light->GetFinalShadowResolution());
    }
    // The record still asks for the quality level here and the variable still holds 3, so the 0
    // below can come only from the absence of queries.
    SetLightQualityQueries(nullptr);
    EXPECT_EQ(0, light->GetFinalShadowResolution()) << "no quality level: the lowest resolution";
}

TEST(SharedLightData, PrecalcDerivesTheVertexLightOfEachType)
{
    Matrix4x4f place;
    // Rotated so the light shines along -y, placed at (1, 2, 3).
    place.SetTR(Vector3f(1, 2, 3), Quaternionf(0.70710677f, 0, 0, 0.70710677f));
    struct Case
    {
        int type;
        Vector4f position;
        Vector4f spotDirection;
        float spotAngle;
        float quadAtten;
    };
    // Only a spot light fills in a direction and an angle; the others get (1, 0, 0, 0) and -1. A
    // directional light carries its direction in the position, with w = 0, and does not attenuate.
    // For the other two the factor is 25 / range^2 = 25 / 100 = 0.25.
    const Case cases[] = {
        {kLightSpot, Vector4f(1, 2, 3, 1), Vector4f(0, -1, 0, 0), 40.0f, 0.25f},
        {kLightDirectional, Vector4f(0, -1, 0, 0), Vector4f(1, 0, 0, 0), -1.0f, 0.0f},
        {kLightPoint, Vector4f(1, 2, 3, 1), Vector4f(1, 0, 0, 0), -1.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        LightRecord light;
        light->m_Type = c.type;
        light->m_SpotAngle = 40;
        light->m_Range = 10;
        light->m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
        light->m_Intensity = 2;
        // Precalc reads the position and direction from this matrix, so it has to be set before
        // the call. The quaternion is a quarter turn about x, which takes the forward axis +z to
        // -y.
        light->m_LocalToWorld = place;
        light->Precalc();
        const GfxVertexLight& v = light->m_VertexLight;
        EXPECT_EQ(c.type, v.type);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.position[i], v.position[i], 1e-5f) << "type " << c.type << " position " << i;
            EXPECT_NEAR(c.spotDirection[i], v.spotDirection[i], 1e-5f) << "type " << c.type << " direction " << i;
        }
        EXPECT_EQ(c.spotAngle, v.spotAngle);
        EXPECT_FLOAT_EQ(c.quadAtten, v.quadAtten);
        EXPECT_EQ(10.0f, v.range);
        // Intensity 2 scales all four components, alpha included: (0.5, 0.25, 1, 0.5) becomes (1,
        // 0.5, 2, 1).
        EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 2.0f, 1.0f), v.color) << "gamma colour space: not converted";
        // The final colour is linear whatever the colour space; alpha is never converted.
        EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), light->m_FinalColor.g);
        // Blue is 1 * 2 = 2, above the usual colour range, and is converted with the plain 2.2
        // power, about 4.59, rather than cut off at 1.
        EXPECT_FLOAT_EQ(powf(2.0f, 2.2f), light->m_FinalColor.b);
        EXPECT_EQ(1.0f, light->m_FinalColor.a);
    }

    // Declared after the loop, whose expectations hold for gamma. In linear space the vertex
    // light's colour is converted too, and its alpha still is not.
    LinearColorSpaceScope linear;
    LightRecord light;
    light->m_Color = ColorRGBAf(0.25f, 0.25f, 0.25f, 0.25f);
    light->Precalc();
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.25f), light->m_VertexLight.color.r);
    EXPECT_EQ(0.25f, light->m_VertexLight.color.a);
}

TEST(SharedLightData, AnUnknownTypeIsReportedAndLeavesThePlacementAlone)
{
    LightRecord light;
    light->m_OwnerInstanceID = 17;
    // A position that Precalc would not produce from the identity matrix, so that an unchanged
    // placement can be told from one written again.
    light->m_VertexLight.position = Vector4f(9, 9, 9, 1);
    // Goes straight to Precalc, because CheckConsistency would turn type 7 into 3. The type and
    // the range are still copied into the vertex light; only the placement is left out.
    light->m_Type = 7;
    LogCapture log;
    light->Precalc();
    EXPECT_EQ(1u, log.Count("Unsupported light type"));
    EXPECT_EQ(7, light->m_VertexLight.type);
    EXPECT_EQ(Vector4f(9, 9, 9, 1), light->m_VertexLight.position);
    EXPECT_EQ(10.0f, light->m_VertexLight.range);

    // An area light keeps its placement silently.
    light->m_Type = kLightArea;
    light->Precalc();
    // The count is still the one message from type 7, so the area light added none.
    EXPECT_EQ(1u, log.Size());
    EXPECT_EQ(Vector4f(9, 9, 9, 1), light->m_VertexLight.position);
}

TEST(SharedLightData, NormalizedAttenuationFadesToZeroAtTheRange)
{
    struct Case
    {
        float d;
        float expected;
    };
    // With d as squared distance over squared range the curve is 1 / (1 + 25d): at 0.04 it is 1 /
    // 2, and at 0.64 it is 1 / 17, about 0.059. Past 0.64 it is also multiplied by a ramp that
    // falls to 0 at d = 1. At 0.82 the ramp is halfway, (0.82 - 0.64) / 0.36 = 0.5, so half of 1 /
    // 21.5 is left. Without the ramp a light would stop at its range with 1 / 26 still showing.
    const float a64 = 1.0f / (1.0f + 25.0f * 0.64f);
    const Case cases[] = {
        {0.0f, 1.0f},
        {0.04f, 0.5f},
        {0.64f, a64},                              // just below the fade: plain 1 / (1 + 25d)
        {0.64000005f, 1.0f / (1.0f + 25.0f * 0.64000005f)}, // the fade starts at full strength
        {0.82f, (1.0f / (1.0f + 25.0f * 0.82f)) * (1.0f - (0.82f - 0.64000005f) / 0.35999995f)},
        {1.0f, 0.0f},
        {1.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, LightAttenuateNormalized(c.d), 1e-6f) << c.d;
}

TEST(SharedLightData, ApproximateAttenuationMatchesTheExactFormula)
{
    // Four lights are worked out at once, one in each component. In the first, the factor is 25 /
    // 100 = 0.25 and the attenuation 1 / (1 + 25 * 0.25), about 0.138.
    const Vector4f rangeSq(100, 4, 0.25f, 1e6f);
    const Vector4f distSq(25, 4, 0.01f, 10);
    const Vector4f quad = CalculateLightQuadFacSq(rangeSq);
    const Vector4f atten = LightAttenuateApprox(distSq, rangeSq);
    for (int i = 0; i < 4; ++i)
    {
        const double exactQuad = 25.0 / rangeSq[i];
        // The tolerance scales with the factor, which runs here from 0.000025 to 100. A fixed one
        // would be too loose for the small factor or too strict for the large.
        EXPECT_NEAR(exactQuad, quad[i], exactQuad * 1e-6) << i;
        const double exact = 1.0 / (1.0 + distSq[i] * exactQuad);
        EXPECT_NEAR(exact, atten[i], 1e-6) << i;
    }
    // The scalar form takes the range itself and squares it, while the vector forms above take
    // squared ranges.
    EXPECT_FLOAT_EQ(25.0f / 100.0f, CalculateLightQuadFac(10.0f));
    // A squared range of 0 keeps the unrefined estimate (infinite), not the NaN refining would give.
    const Vector4f zero = CalculateLightQuadFacSq(Vector4f(0, 1, 0, 1));
    EXPECT_TRUE(std::isinf(zero.x));
    EXPECT_TRUE(std::isinf(zero.z));
    EXPECT_FLOAT_EQ(25.0f, zero.y);
}

TEST(SharedLightData, RenderModesRankImportantFirstAndUnknownModesAsAutomatic)
{
    struct Case
    {
        int mode;
        float bias;
    };
    // The bias is large against ordinary intensities, so the mode outweighs brightness. The values
    // -1, 3 and 1000000 lie outside the known modes on both sides and must give 0.
    const Case cases[] = {{0, 0.0f}, {1, 1000.0f}, {2, -1000.0f}, {3, 0.0f}, {-1, 0.0f}, {1000000, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(c.bias, GetRenderModeSortBias(c.mode)) << c.mode;
    // A stored mode is not repaired: the record keeps it, only the ranking treats it as automatic.
    LightRecord light;
    light->m_RenderMode = 7;
    light->CheckConsistency();
    EXPECT_EQ(7, light->m_RenderMode);
}

TEST(SharedLightData, ACopyKeepsEveryValueAndTakesTheAttachedBuffers)
{
    LightRecord light;
    light->m_OwnerInstanceID = 31;
    light->m_Type = kLightSpot;
    light->m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    // Different from the constructed -1, so the check on the copy cannot pass by default.
    light->m_BakedIndex = -2;
    // Only the instance ID is compared later, so no texture with this ID has to exist.
    light->m_Cookie = PPtr<Texture>(55);
    light->m_Shadows.m_Bias = 0.7f;
    light->m_LocalToWorld.SetTranslate(Vector3f(4, 5, 6));
    // Fills in the derived values before the copy is made. The copy is not precalculated itself,
    // so its vertex light and cotangent must have come over with the rest.
    light->Precalc();
    RenderingCommandBuffer* attached = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)();
    light->m_RenderEvents.AddCommandBuffer(kLightEventBeforeShadowMap, attached);

    // The copy starts with a count of its own, 1, whatever the count of the source.
    SharedLightData* copy = OSTRA_NEW_ALIGNED(SharedLightData, kMemDefault, 16)(kMemDefault, *light.data);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(31, copy->m_OwnerInstanceID);
    EXPECT_EQ(kLightSpot, copy->m_Type);
    EXPECT_EQ(light->m_Color, copy->m_Color);
    EXPECT_EQ(-2, copy->m_BakedIndex);
    EXPECT_EQ(55, copy->m_Cookie.GetInstanceID());
    EXPECT_EQ(0.7f, copy->m_Shadows.m_Bias);
    EXPECT_EQ(Vector3f(4, 5, 6), copy->GetWorldPosition());
    EXPECT_EQ(light->m_VertexLight.position, copy->m_VertexLight.position);
    EXPECT_EQ(light->m_CotanHalfSpotAngle, copy->m_CotanHalfSpotAngle);
    ASSERT_EQ(1, copy->m_RenderEvents.GetCommandBufferCount());
    EXPECT_EQ(attached, copy->m_RenderEvents.GetCommandBuffers(kLightEventBeforeShadowMap)[0]);
    ASSERT_EQ(1, light->m_RenderEvents.GetCommandBufferCount());
    // The attached buffer moves to the copy, and the source keeps one buffer for the same event
    // that is a different object. Code that holds the attached pointer therefore goes on working
    // with the light's new record.
    EXPECT_NE(attached, light->m_RenderEvents.GetCommandBuffers(kLightEventBeforeShadowMap)[0]);

    // Drops the command buffers while the record still exists; releasing the record comes after.
    // The source gets the same cleanup below, before LightRecord releases it at the end of the
    // scope.
    copy->MainThreadCleanup();
    EXPECT_EQ(0, copy->m_RenderEvents.GetCommandBufferCount());
    copy->Release();
    light->MainThreadCleanup();
    // The test's own reference, held since the buffer was created, goes last, when neither record
    // uses the buffer any more.
    attached->Release();
}
