// The render settings: fog values and keywords, the ambient probe of each mode, the repair rules,
// the stored forms of every version read, the sun, the ambient and specular built-in values, and the
// pushes of the active scene's settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LightingTestSupport.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Lighting/LightingServicesInstall.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace RenderSettingsTestsSupport
{
using namespace LightingTestSupport;

// The answer the installed colour space query gives. A test flips it halfway to see the same
// settings object in both spaces, and SetUp puts it back to gamma, so a test that ends in linear
// does not affect the next one of this fixture.
int gRenderSettingsColorSpace = kGammaColorSpace;
int RenderSettingsColorSpace()
{
    return gRenderSettingsColorSpace;
}

// Runs each test with a known colour space and an empty shader keyword set. The setters write to
// the device's built-in values and to the shared pass context, so Builtin and FogKeyword read back
// what was pushed there rather than what the settings object stores.
class RenderSettingsTest : public LightSceneTest
{
protected:
    void SetUp() override
    {
        LightSceneTest::SetUp();
        // The shared pass context is made once and outlives the test, since TearDown does not
        // destroy it. That is why the keyword set is reset on every SetUp: a fog keyword left on
        // by an earlier test would otherwise show up in this one.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        g_SharedPassContext->keywordSet.Reset();
        SetValidatedColorSpaceQuery(&RenderSettingsColorSpace);
        gRenderSettingsColorSpace = kGammaColorSpace;
    }
    void TearDown() override
    {
        // The query is a plain function pointer into this file, so it is taken out again before
        // the base fixture tears down. Left installed, it would go on answering for tests of other
        // fixtures.
        SetValidatedColorSpaceQuery(nullptr);
        LightSceneTest::TearDown();
    }
    Vector4f Builtin(int index) const { return m_Device->GetBuiltinParamValues().GetVectorParam(index); }
    bool FogKeyword(int index) const { return g_SharedPassContext->keywordSet.IsEnabled(index); }
    Material* NewMaterial()
    {
        Material* material = New<Material>();
        material->Reset();
        material->AwakeFromLoad(4);
        return material;
    }
};

// The scalar fog values reach the shader with the same number in all four components, so an
// expected value is compared as a whole vector.
inline Vector4f Splat(float v)
{
    return Vector4f(v, v, v, v);
}
} // namespace RenderSettingsTestsSupport

using namespace RenderSettingsTestsSupport;

TEST_F(RenderSettingsTest, FogValuesAndKeywordsFollowTheMode)
{
    struct Case
    {
        bool fog;
        int mode;
        float start, end, density;
        Vector4f params;
        int keyword; // -1 none
    };
    // The params hold the density times two fixed factors in x and y, and the linear ramp in z and
    // w: z = -1 / (end - start), w = end / (end - start). For 10 to 110 that is -1 / 100 = -0.01
    // and 110 / 100 = 1.1. With a distance of only 0.00005 between start and end the ramp is 0, 0
    // instead of a huge quotient. Mode 7 gets its density values like the exponential modes, but
    // no keyword.
    const Case cases[] = {
        {false, 1, 10, 110, 0.5f, Vector4f(0, 0, 0, 0), -1},
        {true, 1, 10, 110, 0.5f, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, -0.01f, 1.1f), kKeywordFogLinear},
        {true, 1, 10, 10.00005f, 0.5f, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0), kKeywordFogLinear},
        {true, 2, 10, 110, 0.25f, Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), kKeywordFogExp},
        {true, 3, 10, 110, 0.25f, Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), kKeywordFogExp2},
        {true, 7, 10, 110, 0.25f, Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0), -1},
    };
    RenderSettings* settings = MakeActiveRenderSettings();
    for (const Case& c : cases)
    {
        // A keyword of the previous case must not survive.
        g_SharedPassContext->keywordSet.Enable(kKeywordFogExp);
        // No separate apply call follows these setters: each pushes on its own. Fog is switched
        // last, so the values read below must reflect everything set before it, including a mode
        // that was stored while the fog of the previous case was still on.
        settings->SetLinearFogStart(c.start);
        settings->SetLinearFogEnd(c.end);
        settings->SetFogDensity(c.density);
        settings->SetFogMode(c.mode);
        settings->SetUseFog(c.fog);
        // With fog off the global mode is 0 even though the settings keep their own mode, 1 in the
        // first case.
        const int mode = c.fog ? c.mode : 0;
        EXPECT_EQ(mode, ZazovoDor::g_GlobalFogMode);
        // With fog off the start and end are pushed as 10000 and 20000 and the density as 0, not
        // as the stored 10, 110 and 0.5.
        EXPECT_EQ(c.fog ? Splat(c.start) : Splat(10000), Builtin(kShaderVecFogStart)) << mode;
        EXPECT_EQ(c.fog ? Splat(c.end) : Splat(20000), Builtin(kShaderVecFogEnd)) << mode;
        EXPECT_EQ(c.fog ? Splat(c.density) : Splat(0), Builtin(kShaderVecFogDensity)) << mode;
        const Vector4f params = Builtin(kShaderVecFogParams);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.params[i], params[i], 1e-6f) << mode << " " << i;
        // The loop relies on the fog keyword indices being consecutive from the linear to the
        // squared exponential one. It checks the keywords that must be off as well as the one that
        // must be on, which is how two enabled at once would be caught.
        for (int k = kKeywordFogLinear; k <= kKeywordFogExp2; ++k)
            EXPECT_EQ(k == c.keyword, FogKeyword(k)) << "mode " << mode << " keyword " << k;
    }
    EXPECT_EQ(7, settings->GetFogMode()) << "the stored mode stays as set";
    // The settings still hold the last case here: mode 7 with density 0.25. An unknown mode takes
    // the squared exponential formula, so at distance 4 the exponent is (0.25 * 4)^2 = 1 and the
    // factor is 1 - 1/e, about 0.632.
    EXPECT_FLOAT_EQ(1.0f - std::exp(-(0.25f * 4.0f) * (0.25f * 4.0f)), settings->CalcFogFactor(4.0f));
    settings->SetUseFog(false);
    EXPECT_EQ(0.0f, settings->CalcFogFactor(4.0f));

    // The fog colour in the active colour space.
    gRenderSettingsColorSpace = kLinearColorSpace;
    // Fog was switched off just above, and the colour is still pushed. Red and green are
    // converted, blue is 1 in both spaces, and alpha passes through as 0.5.
    settings->SetFogColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    EXPECT_EQ(Vector4f(GammaToLinearSpace(0.5f), GammaToLinearSpace(0.25f), 1.0f, 0.5f), Builtin(kShaderVecFogColor));
}

TEST_F(RenderSettingsTest, TheFinalAmbientProbeOfEachMode)
{
    RenderSettings* settings = MakeActiveRenderSettings();
    // The three colours get darker from sky to ground in red, the channel the gradient checks
    // below read.
    const ColorRGBAf sky(0.8f, 0.6f, 0.4f, 1), equator(0.4f, 0.4f, 0.4f, 1), ground(0.1f, 0.2f, 0.3f, 1);
    settings->SetAmbientSkyColor(sky);
    settings->SetAmbientEquatorColor(equator);
    settings->SetAmbientGroundColor(ground);

    // Mode 0 without a skybox material and mode 3: the sky colour alone, in the constant band.
    for (int mode : {kAmbientSkybox, kAmbientFlat})
    {
        settings->SetAmbientMode(mode);
        const SphericalHarmonicsL2& probe = settings->GetFinalAmbientProbe();
        // The probe stores nine coefficients for each colour channel, one channel after the other,
        // so channel c starts at c * 9 and its constant term is the first of the nine. The fixture
        // is in gamma space here, and the expected value is converted all the same: the probe is
        // linear in either space.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
                EXPECT_FLOAT_EQ(k == 0 ? GammaToLinearSpace(sky[c]) : 0.0f, probe.sh[c * 9 + k]) << mode << " " << c << " " << k;
    }

    // Gradient: the equator as the base, the sky from above and the ground from below.
    settings->SetAmbientMode(kAmbientTrilight);
    const SphericalHarmonicsL2& gradient = settings->GetFinalAmbientProbe();
    EXPECT_GT(gradient.sh[1], 0.0f) << "brighter above (the stored coefficients carry the basis signs)";
    // The gradient varies with height, so this coefficient of a horizontal direction stays at
    // zero.
    EXPECT_NEAR(0.0f, gradient.sh[3], 1e-7f);
    // The constant term is not the equator colour alone, since the sky and the ground add their
    // share to it.
    EXPECT_NE(GammaToLinearSpace(equator.r), gradient.sh[0]);

    // Mode 4: the stored probe as it is.
    SphericalHarmonicsL2 stored;
    stored.SetZero();
    // A single coefficient outside the constant band shows that the stored probe is passed on
    // untouched: a sky colour mixed in would appear in coefficient 0, and a conversion would
    // change the 0.25.
    stored.sh[5] = 0.25f;
    settings->SetAmbientProbe(stored);
    settings->SetAmbientMode(kAmbientCustom);
    EXPECT_EQ(0.25f, settings->GetFinalAmbientProbe().sh[5]);
    EXPECT_EQ(0.0f, settings->GetFinalAmbientProbe().sh[0]);
}

TEST_F(RenderSettingsTest, AnAmbientProbeWithinTheToleranceChangesNothing)
{
    RenderSettings* settings = MakeActiveRenderSettings();
    // The indirect specular colour read below needs a skybox material. Without one it is plain
    // black, as the end of this test shows.
    settings->SetSkyboxMaterial(NewMaterial());
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    probe.sh[0] = 0.25f;
    settings->SetAmbientProbe(probe);
    EXPECT_EQ(0.25f, settings->GetAmbientProbe().sh[0]);
    // The specular colour comes from the constant terms of the probe, brought back from linear to
    // gamma. Only the red term, coefficient 0, was set, so green stays 0.
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.25f), settings->GetIndirectSpecularColor().r);
    EXPECT_EQ(0.0f, settings->GetIndirectSpecularColor().g);

    SphericalHarmonicsL2 close = probe;
    // The step of 0.000005 lies within the tolerance, so the whole new probe is ignored and
    // coefficient 7 reads exactly 0. The step of 0.001 below lies outside it and is stored in
    // full.
    close.sh[7] += 0.000005f;
    settings->SetAmbientProbe(close);
    EXPECT_EQ(0.0f, settings->GetAmbientProbe().sh[7]);
    // Starts again from the first probe, which is still the stored one, so the difference is
    // exactly the 0.001 added here.
    SphericalHarmonicsL2 far = probe;
    far.sh[7] += 0.001f;
    settings->SetAmbientProbe(far);
    EXPECT_EQ(0.001f, settings->GetAmbientProbe().sh[7]);

    // Without a skybox material there is no indirect specular colour.
    settings->SetSkyboxMaterial(nullptr);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), settings->GetIndirectSpecularColor());
}

TEST_F(RenderSettingsTest, CheckConsistencyRepairsStoredValues)
{
    RenderSettings* settings = New<RenderSettings>();
    settings->Reset();
    // The bounce count and the reflection resolution are already in range when their setters
    // return: 9 becomes 5, 0 becomes 1, and a resolution of 1 becomes 2. The fog and halo values
    // further down are read only after CheckConsistency.
    settings->SetReflectionBounces(9);
    EXPECT_EQ(5, settings->GetReflectionBounces());
    settings->SetReflectionBounces(0);
    EXPECT_EQ(1, settings->GetReflectionBounces());
    settings->SetDefaultReflectionResolution(1);
    EXPECT_EQ(2, settings->GetDefaultReflectionResolution());
    settings->SetFogDensity(2);
    settings->SetHaloStrength(-1);
    settings->SetLinearFogStart(50);
    settings->SetLinearFogEnd(20);
    settings->CheckConsistency();
    EXPECT_EQ(1.0f, settings->GetFogDensity());
    EXPECT_EQ(0.0f, settings->GetHaloStrength());
    // An end before the start is moved to just behind it: start 50 and end 20 give 50 + 0.01. The
    // start itself is kept.
    EXPECT_FLOAT_EQ(50.01f, settings->GetLinearFogEnd());
}

TEST_F(RenderSettingsTest, OlderStoredVersionsConvertOnRead)
{
    struct Case
    {
        const char* what;
        void (*store)(StoredRenderSettings&);
        bool linear;
        // Both members are plain function pointers, so the lambdas of a new case cannot capture
        // anything. Each check must repeat the numbers that its store function wrote.
        bool (*check)(const RenderSettings&);
    };
    // Each case changes only what it names and leaves the rest at the defaults of the stored form.
    // The conversions depend on the version: version 6 multiplies the colours by the intensity,
    // alpha included, so 0.1 with intensity 2 reads as 0.2 and alpha 0.5 as 1, while version 7
    // leaves them alone. In version 5 the reflection intensity is converted in both colour spaces,
    // the ambient one only in linear space and not for the gradient mode.
    const Case cases[] = {
        {"v1: one ambient colour, flat", [](StoredRenderSettings& s) { s.version = 1; }, false,
         [](const RenderSettings& r) {
             return r.GetAmbientMode() == kAmbientFlat && r.GetAmbientSkyColor() == ColorRGBAf(0.2f, 0.2f, 0.2f, 1) &&
                    r.GetAmbientEquatorColor() == r.GetAmbientSkyColor() && r.GetAmbientGroundColor() == r.GetAmbientSkyColor();
         }},
        {"v1 under the oldest name", [](StoredRenderSettings& s) { s.version = 1; s.ambientLightName = "m_Ambient"; s.ambientLight = ColorRGBAf(0.3f, 0.1f, 0.2f, 1); }, false,
         [](const RenderSettings& r) { return r.GetAmbientGroundColor() == ColorRGBAf(0.3f, 0.1f, 0.2f, 1); }},
        {"v4 flat: the sky takes the equator", [](StoredRenderSettings& s) { s.version = 4; s.ambientMode = 3; }, false,
         [](const RenderSettings& r) { return r.GetAmbientSkyColor() == ColorRGBAf(0.114f, 0.125f, 0.133f, 1); }},
        {"v5 linear: both intensities to gamma", [](StoredRenderSettings& s) { s.version = 5; s.ambientIntensity = 0.5f; s.reflectionIntensity = 0.25f; }, true,
         [](const RenderSettings& r) {
             return r.GetAmbientIntensity() == LinearToGammaSpace(0.5f) && r.GetReflectionIntensity() == LinearToGammaSpace(0.25f);
         }},
        {"v5 gradient keeps its ambient intensity", [](StoredRenderSettings& s) { s.version = 5; s.ambientMode = 1; s.ambientIntensity = 0.5f; }, true,
         [](const RenderSettings& r) { return std::fabs(r.GetAmbientIntensity() - 0.5f) < 1e-7f; }},
        {"v5 gamma: only the reflection intensity", [](StoredRenderSettings& s) { s.version = 5; s.ambientIntensity = 0.5f; s.reflectionIntensity = 0.25f; }, false,
         [](const RenderSettings& r) { return r.GetAmbientIntensity() == 0.5f && r.GetReflectionIntensity() == LinearToGammaSpace(0.25f); }},
        {"v6 intensity 2 doubles the colours", [](StoredRenderSettings& s) { s.version = 6; s.ambientIntensity = 2; s.sky = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.5f); }, false,
         [](const RenderSettings& r) { return r.GetAmbientSkyColor() == ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f) && r.GetAmbientIntensity() == 2; }},
        {"v7 stays", [](StoredRenderSettings& s) { s.ambientIntensity = 2; s.sky = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.5f); }, false,
         [](const RenderSettings& r) { return r.GetAmbientSkyColor() == ColorRGBAf(0.1f, 0.2f, 0.3f, 0.5f); }},
        {"the old intensity name", [](StoredRenderSettings& s) { s.ambientIntensityName = "m_AmbientSkyboxAmount"; s.ambientIntensity = 0.7f; }, false,
         [](const RenderSettings& r) { return r.GetAmbientIntensity() == 0.7f; }},
        {"fog mode 7 is read as it is", [](StoredRenderSettings& s) { s.fog = true; s.fogMode = 7; }, false,
         [](const RenderSettings& r) { return r.GetFogMode() == 7 && r.GetUseFog(); }},
    };
    for (const Case& c : cases)
    {
        // The colour space must be set before the read, because the intensities are converted
        // while reading, not when they are asked for.
        gRenderSettingsColorSpace = c.linear ? kLinearColorSpace : kGammaColorSpace;
        StoredRenderSettings stored;
        c.store(stored);
        RenderSettings* settings = New<RenderSettings>();
        // Reset comes before the read, so that a field the older form does not carry has a known
        // value instead of whatever construction left.
        settings->Reset();
        ReadStoredObject(stored, *settings, false);
        EXPECT_TRUE(c.check(*settings)) << c.what;
        // The byte-swapped form reads the same.
        RenderSettings* swapped = New<RenderSettings>();
        swapped->Reset();
        ReadStoredObject(stored, *swapped, true);
        EXPECT_TRUE(c.check(*swapped)) << c.what << " (byte-swapped)";
    }
}

TEST_F(RenderSettingsTest, TheCurrentFormRoundTripsWithItsMetaFlags)
{
    RenderSettings* settings = New<RenderSettings>();
    settings->Reset();
    settings->SetUseFog(true);
    settings->SetFogMode(kFogLinear);
    settings->SetAmbientGroundColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 1));
    settings->SetReflectionIntensity(0.75f);
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    // Index 26 is the last of the 27 coefficients (3 channels of 9), so a probe that is cut short
    // on the way out or in would lose it.
    probe.sh[26] = 3.0f;
    settings->SetAmbientProbe(probe);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObjectStreamed<false>(*settings);
    RenderSettings* copy = New<RenderSettings>();
    // The copy is not reset first: the values checked below have to come from the stream.
    TestSupport::ReadObjectStreamed<false>(bytes, *copy);
    EXPECT_TRUE(copy->GetUseFog());
    EXPECT_EQ(kFogLinear, copy->GetFogMode());
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 0.125f, 1), copy->GetAmbientGroundColor());
    EXPECT_EQ(0.75f, copy->GetReflectionIntensity());
    EXPECT_EQ(3.0f, copy->GetAmbientProbe().sh[26]);

    TypeTree tree;
    GenerateTypeTree(*settings, tree);
    std::vector<std::string> flagged;
    TypeTreeIterator last;
    // Walks the direct children of the root only, so flags on nested fields are not collected.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        // Keeps the most recent valid node, because the iterator itself is null once the loop
        // ends. The last check of the test needs the final field.
        last = it;
        if (it.GetNode()->m_MetaFlag & 0x800)
            flagged.push_back(it.Name().c_str());
    }
    const std::vector<std::string> expected = {"m_Fog", "m_FogColor", "m_FogMode", "m_FogDensity", "m_LinearFogStart",
                                               "m_LinearFogEnd", "m_SkyboxMaterial", "m_CustomReflection",
                                               "m_GeneratedSkyboxReflection"};
    // The vectors are compared in order, so this pins the sequence of the flagged fields as well
    // as the set. Moving one of them in the stored form fails here even when its flag is
    // unchanged.
    EXPECT_EQ(expected, flagged);
    EXPECT_TRUE(last.Name() == "m_IndirectSpecularColor");
}

TEST_F(RenderSettingsTest, TheSunIsTheSetLightOrTheBrightestDirectionalOne)
{
    RenderSettings* settings = MakeActiveRenderSettings();
    EXPECT_EQ(nullptr, settings->GetSun());
    Light* dim = MakeLight(kLightDirectional);
    Light* bright = MakeLight(kLightDirectional);
    // The point light gets the highest intensity of the three, 8 against 3, to show that
    // brightness counts only among directional lights.
    Light* point = MakeLight(kLightPoint);
    dim->SetIntensity(0.5f);
    bright->SetIntensity(3);
    point->SetIntensity(8);
    EXPECT_EQ(bright, settings->GetSun());
    // Culling would skip a baked-only light; the sun does not.
    bright->GetWritableLightData().m_BakedIndex = 1;
    bright->GetWritableLightData().m_Lightmapping = kLightmappingBakedOnly;
    EXPECT_EQ(bright, settings->GetSun());
    // A light marked as not important drops out of the search altogether, so the dim one wins with
    // 0.5 although the other still has intensity 3.
    bright->GetWritableLightData().m_RenderMode = kLightRenderModeNotImportant;
    EXPECT_EQ(dim, settings->GetSun());
    // A light that was set explicitly is returned as it is: neither its type nor its intensity is
    // compared with the others.
    settings->SetSun(point);
    EXPECT_EQ(point, settings->GetSun());
}

TEST_F(RenderSettingsTest, AmbientBuiltinValuesInBothColourSpaces)
{
    RenderSettings* settings = MakeActiveRenderSettings();
    settings->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.4f, 0.2f, 1));
    settings->SetAmbientEquatorColor(ColorRGBAf(0.3f, 0.3f, 0.3f, 1));
    settings->SetupAmbient();
    // The light model ambient is half the sky colour, alpha included: (0.5, 0.4, 0.2, 1) gives
    // (0.25, 0.2, 0.1, 0.5). The sky value itself is pushed whole.
    EXPECT_EQ(Vector4f(0.25f, 0.2f, 0.1f, 0.5f), Builtin(kShaderVecLightModelAmbient));
    EXPECT_EQ(Vector4f(0.5f, 0.4f, 0.2f, 1), Builtin(kShaderVecAmbientSky));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), Builtin(kShaderVecIndirectSpecColor));

    gRenderSettingsColorSpace = kLinearColorSpace;
    // Flipping the colour space pushes nothing by itself, so the ambient values have to be set up
    // again. The halving comes after the conversion; halving first would give a different number,
    // as the curve is not linear.
    settings->SetupAmbient();
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f) * 0.5f, Builtin(kShaderVecLightModelAmbient).x);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.3f), Builtin(kShaderVecAmbientEquator).y);
}

TEST_F(RenderSettingsTest, TheActiveScenesSettingsPushTheirStateOnAwakeAndOnActiveSceneChanges)
{
    RenderSettings* inactive = New<RenderSettings>();
    inactive->Reset();
    inactive->SetUseFogNoDirty(true);
    ZazovoDor::g_GlobalFogMode = 0;
    inactive->AwakeFromLoad(0);
    // Setters push at once, but a loaded manager outside slot 24 pushes nothing on awake.
    inactive->SetUseFogNoDirty(false);
    StoredRenderSettings stored;
    stored.fog = true;
    stored.fogMode = kFogExp;
    ReadStoredObject(stored, *inactive);
    // No fog value in this test is -1, so it marks the built-in as untouched. It is written after
    // the setters and the read, so that only the awake call can replace it.
    m_Device->GetBuiltinParamValues().SetVectorParam(kShaderVecFogStart, Splat(-1));
    inactive->AwakeFromLoad(0);
    EXPECT_EQ(Splat(-1), Builtin(kShaderVecFogStart));

    // Putting the object into the manager slot is what makes it the active settings. From here on
    // the same awake call with mode 0 does push.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, inactive);
    inactive->AwakeFromLoad(3);
    EXPECT_EQ(Splat(-1), Builtin(kShaderVecFogStart)) << "only awake mode 0 pushes";
    inactive->AwakeFromLoad(0);
    EXPECT_EQ(Splat(0), Builtin(kShaderVecFogStart));
    EXPECT_TRUE(FogKeyword(kKeywordFogExp));
    const ShaderPropertySheet& sheet = g_SharedPassContext->properties;
    const int lightPos = sheet.FindPropertyOffset(ZazovoDor::FastPropertyName("_LightPos"), ShaderPropertySheet::kShaderPropVector);
    ASSERT_GE(lightPos, 0);
    // The awake push also fills the shared property sheet, with a default light position and the
    // halo falloff, so these are there before a light has set them.
    EXPECT_EQ(Vector4f(0, 0, 0, 1), sheet.GetVector(lightPos));
    EXPECT_TRUE(sheet.HasProperty(ZazovoDor::FastPropertyName("_HaloFalloff")));

    // The active scene changed: its settings push theirs.
    RenderSettings* next = New<RenderSettings>();
    next->Reset();
    // The start of 4 must not show up below: fog is off in these settings, so the pushed start is
    // 10000.
    next->SetLinearFogStart(4);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, next);
    // Both the marker and the stale keyword are put in after the setter, which pushes at once. The
    // callback has to overwrite the one and clear the other.
    m_Device->GetBuiltinParamValues().SetVectorParam(kShaderVecFogStart, Splat(-1));
    g_SharedPassContext->keywordSet.Enable(kKeywordFogExp);
    // Both scene arguments are null, so the values pushed have to come from the manager slot and
    // not from the scenes passed in.
    GlobalCallbacks::Get().activeSceneChanged.Invoke(nullptr, nullptr);
    EXPECT_EQ(Splat(10000), Builtin(kShaderVecFogStart)) << "fog off in the new scene";
    EXPECT_FALSE(FogKeyword(kKeywordFogExp));
}

// The render settings class makes the probes' manager, and what a renderer with no probe near it
// reflects is the settings' default: the custom cube map when the mode is not 0, else the generated
// one, at the reflection intensity; with neither, the black cube.
TEST_F(RenderSettingsTest, WithNoProbeANodeSamplesTheDefaultReflection)
{
    ReflectionProbes* probes = GetReflectionProbes();
    ASSERT_NE(nullptr, probes);
    RenderSettings* settings = MakeActiveRenderSettings();
    Cubemap* custom = NewCubemap(8);
    Cubemap* generated = NewCubemap(8);
    // The mode alone picks the cube map, and the other one is no substitute: mode 0 without a
    // generated map gives the black cube although a custom one is set, and mode 1 without a custom
    // map ignores the generated one.
    const struct
    {
        int mode;
        Cubemap* custom;
        Cubemap* generated;
        float intensity;
        Cubemap* expected; // null: the black cube
    } kCases[] = {
        {1, custom, generated, 0.5f, custom},
        {0, custom, generated, 2.0f, generated},
        {0, custom, nullptr, 1.0f, nullptr},
        {1, nullptr, generated, 0.75f, nullptr},
    };
    const CameraLightingServices& production = GetProductionCameraLightingServices();
    // The services are global, so the previous table is kept and put back at the end. An ASSERT
    // between the two calls would return early and leave the production table installed; the
    // checks in the loop are therefore EXPECTs.
    const CameraLightingServices* saved = GetCameraLightingServices();
    SetCameraLightingServices(&production);
    RenderNode node = RenderNode();
    node.rendererData.reflectionProbeUsage = kReflectionProbesBlendProbes;
    node.rendererData.transformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // An index of -1 means that no probe was assigned. The usage still asks for blended probes, so
    // the default reflection is reached because none is near, not because probes are off.
    node.reflectionProbeIndices[0] = -1;
    node.reflectionProbeIndices[1] = -1;
    ReflectionSample fallback;
    // An id that no case expects: if the sample were taken from this fallback, the texture check
    // below would show 777.
    fallback.slots[0].texture = TextureID(777);
    for (const auto& c : kCases)
    {
        settings->SetCustomReflection(c.custom);
        settings->SetGeneratedSkyboxReflection(c.generated);
        settings->SetDefaultReflectionMode(c.mode);
        settings->SetReflectionIntensity(c.intensity);
        // The context is copied anew for each case, after the setters, so that it carries the
        // mode, maps and intensity of this case.
        ReflectionProbesContext context;
        production.copyReflectionProbesContext(context);
        ReflectionSample sample;
        GetReflectionSample(context, node, fallback, sample);
        bool usedBlack = false;
        probes->GetDefaultTexture(&usedBlack);
        EXPECT_EQ(c.expected == nullptr, usedBlack) << "mode " << c.mode;
        EXPECT_EQ(c.expected != nullptr ? c.expected->GetTextureID() : builtintex::GetBlackCubeTextureID(),
                  sample.slots[0].texture)
            << "mode " << c.mode;
        if (c.expected != nullptr)
        {
            // The decode values depend on the map and on the reflection intensity, so they are
            // compared only where a real map is expected. The intensities differ from case to
            // case, which would reveal a value left over from the one before.
            EXPECT_EQ(GetProbeTextureDecodeValues(c.expected, c.intensity), sample.slots[0].decode) << "mode " << c.mode;
        }
        EXPECT_EQ(0.0f, sample.blend) << "mode " << c.mode;
    }
    SetCameraLightingServices(saved);
}
