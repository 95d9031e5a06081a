// Projecting bake faces onto spherical harmonics on the CPU: a constant sky gives its linear
// colour in the constant band and nothing else, in both read-back formats; GI settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Base/CubemapFaceBases.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Lighting/Lightmaps/GISettings.h"
#include "Runtime/Lighting/SphericalHarmonics/SphericalHarmonicsProjection.h"

namespace SphericalHarmonicsProjectionTestsSupport
{
// The six faces of a constant sky, projected and weighted as the bake adds them.
SphericalHarmonicsL2 ProjectConstantSky(const Image& face, float intensity, bool linear)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    for (int f = 0; f < 6; ++f)
    {
        SphericalHarmonicsL2 one;
        const float w = ProjectCubemapFace(face, f, intensity, linear, one);
        EXPECT_GT(w, 0.0f);
        sh.AddWeighted(one, 12.566371f / w / 6.0f);
    }
    return sh;
}
} // namespace SphericalHarmonicsProjectionTestsSupport

using namespace SphericalHarmonicsProjectionTestsSupport;

TEST(SphericalHarmonicsProjection, AConstantSkyLandsInTheConstantBand)
{
    const uint8_t k[3] = {200, 100, 30};
    Image bytes(16, 16, kTexFormatARGB32Bit);
    for (int i = 0; i < 16 * 16; ++i)
    {
        uint8_t* p = bytes.GetImageData() + i * 4;
        p[0] = 255;
        p[1] = k[0];
        p[2] = k[1];
        p[3] = k[2];
    }
    const SphericalHarmonicsL2 sh = ProjectConstantSky(bytes, 1.0f, false);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(GammaToLinearSpace(k[c] / 255.0f), sh.sh[c * 9], 2e-4f) << c;
        for (int j = 1; j < 9; ++j)
            EXPECT_NEAR(0.0f, sh.sh[c * 9 + j], 2e-4f) << c << " " << j;
    }

    // Float read-back: gamma space converts the value as it stands, linear space as the gamma value
    // it was rendered from; the intensity scales before the conversion.
    Image floats(16, 16, kTexFormatARGBFloat);
    const float argb[4] = {1.0f, 0.5f, 0.25f, 0.75f};
    for (int i = 0; i < 16 * 16; ++i)
        memcpy(floats.GetImageData() + i * 16, argb, 16);
    const SphericalHarmonicsL2 gamma = ProjectConstantSky(floats, 0.5f, false);
    EXPECT_NEAR(GammaToLinearSpace(0.25f), gamma.sh[0], 2e-4f);
    const SphericalHarmonicsL2 linear = ProjectConstantSky(floats, 0.5f, true);
    EXPECT_NEAR(GammaToLinearSpace(LinearToGammaSpace(0.75f) * 0.5f), linear.sh[18], 2e-4f);

    // Another image format adds nothing.
    Image other(16, 16, kTexFormatRGBA32Bit);
    SphericalHarmonicsL2 none;
    EXPECT_EQ(0.0f, ProjectCubemapFace(other, 0, 1.0f, false, none));
    EXPECT_EQ(0.0f, none.sh[0]);
}

TEST(SphericalHarmonicsProjection, TheFaceBasesLookAlongTheirAxes)
{
    const Vector3f looks[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                               Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(looks[f], -kCubemapOrthoBases[f][2]) << f;
        EXPECT_EQ(0.0f, Dot(kCubemapOrthoBases[f][0], kCubemapOrthoBases[f][1])) << f;
    }
    const int sixSided[6] = {2, 3, 4, 5, 0, 1};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(sixSided[f], kSixSidedFaceForCubeFace[f]);

    // A bright +y half lands in the linear band: light from above.
    Image face(8, 8, kTexFormatARGB32Bit);
    memset(face.GetImageData(), 0, 8 * 8 * 4);
    for (int i = 0; i < 64; ++i)
        face.GetImageData()[i * 4 + 1] = 255;
    SphericalHarmonicsL2 up;
    ProjectCubemapFace(face, 2, 1.0f, false, up);
    EXPECT_GT(up.sh[1], 0.0f);
    EXPECT_NEAR(0.0f, up.sh[3], 1e-4f);
}

TEST(GISettings, RealtimeEnvironmentLighting)
{
    struct Case
    {
        unsigned mode;
        bool baked, realtime, expected;
    };
    const Case cases[] = {{0, true, true, true}, {1, true, true, false}, {1, false, true, true}, {0, true, false, false}};
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.m_EnvironmentLightingMode = c.mode;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(c.expected, settings.IsRealtimeEnvironmentLighting()) << c.mode << c.baked << c.realtime;
    }
    const GISettings defaults;
    EXPECT_EQ(1.0f, defaults.m_BounceScale);
    EXPECT_EQ(1.0f, defaults.m_IndirectOutputScale);
    EXPECT_TRUE(defaults.IsRealtimeEnvironmentLighting());
}
