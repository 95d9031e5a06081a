#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "TextureKindsTestDevice.h"

using namespace texkindstest;

namespace texkindstest
{
// Generation happens once per process and is the subject here: each case needs a process of
// its own (the suffix keeps them out of whole-executable runs), and the variant without device
// features generates in a child process.
class BuiltinTexturesOwnProcess : public TextureKindsTest
{
protected:
    void SetUp() override
    {
        TextureKindsTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 2048;
        caps.has3DTextures = true;
        caps.has2DArrayTextures = true;
        caps.maxTextureArraySlices = 16;
        caps.supportsTextureFormat[kTexFormatAlpha16Bit] = true;
    }
    static const uint8_t* Pixels(Texture2D* texture) { return texture->GetWritableImageData(0); }
    static Texture* ByID(TextureID id) { return Texture::FindTextureByID(id); }
};

// The xorshift step the rotations start from, written out from the seed-0 state.
uint32_t FirstRotationDraw()
{
    const uint32_t x = 0, w = 0x714ACB3Fu;
    const uint32_t t = x ^ (x << 11);
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}
} // namespace texkindstest

TEST_F(BuiltinTexturesOwnProcess, GeneratedContentsAndDeviceParameters)
{
    EXPECT_EQ(nullptr, builtintex::GetWhiteTexture());
    EXPECT_FALSE(builtintex::GetDefaultTexture(kTexDim2D).IsValid());
    builtintex::GenerateBuiltinTextures();

    Texture2D* white = builtintex::GetWhiteTexture();
    ASSERT_NE(nullptr, white);
    EXPECT_STREQ("OstraWhite", white->GetName());
    EXPECT_EQ(61, white->GetHideFlags());
    EXPECT_EQ(255, Pixels(white)[15 * 4 + 3]);
    EXPECT_EQ(std::vector<uint8_t>(64, 255), m_Device->uploads[white->GetTextureID().m_ID].bytes);
    EXPECT_EQ(0, Pixels(builtintex::GetBlackTexture())[2]);

    // Ramp: texel x is (x, x, x, x) in both rows.
    Texture2D* ramp = (Texture2D*)ByID(builtintex::GetBlackTextureID()); // found through the ID map
    ASSERT_EQ(builtintex::GetBlackTexture(), ramp);
    const ZazovoDor::TexEnv& rampEnv = GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvGrayscaleRamp);
    Texture2D* grayscale = (Texture2D*)ByID(rampEnv.m_TextureID);
    ASSERT_NE(nullptr, grayscale);
    EXPECT_STREQ("OstraGrayscaleRamp", grayscale->GetName());
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(200, Pixels(grayscale)[(row * 256 + 200) * 4 + c]);
    EXPECT_EQ(kTexWrapClamp, grayscale->GetWrapMode());

    // Red has alpha 0 and a whole chain; grey is 127, the 2D default 128.
    Texture2D* red = (Texture2D*)ByID(GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvRed).m_TextureID);
    ASSERT_NE(nullptr, red);
    EXPECT_EQ(3, red->GetMipmapCount());
    EXPECT_EQ(255, Pixels(red)[0]);
    EXPECT_EQ(0, Pixels(red)[3]);
    EXPECT_EQ(255, Pixels(red)[16 * 4 + 4 * 4]); // level 2 built from level 0
    Texture2D* grey = (Texture2D*)ByID(GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvGrey).m_TextureID);
    EXPECT_EQ(127, Pixels(grey)[1]);
    Texture2D* default2D = (Texture2D*)ByID(builtintex::GetDefaultTexture(kTexDim2D));
    ASSERT_NE(nullptr, default2D);
    EXPECT_EQ(128, Pixels(default2D)[255 * 4]);

    // Halo: 255 at the four centre texels, 0 in the corner, symmetric about the centre.
    const uint8_t* halo = Pixels(builtintex::GetHaloTexture());
    for (int y : {31, 32})
        for (int x : {31, 32})
            EXPECT_EQ(255, halo[y * 64 + x]);
    EXPECT_EQ(0, halo[0]);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(halo[y * 64 + x], halo[(63 - y) * 64 + (63 - x)]) << x << "," << y;
    EXPECT_EQ(kTexFormatAlpha8, builtintex::GetHaloTexture()->GetTextureFormat());

    // Attenuation in 16 bits where the device has the format.
    Texture2D* attenuation = builtintex::GetAttenuationTexture();
    EXPECT_EQ(kTexFormatAlpha16Bit, attenuation->GetTextureFormat());
    const uint16_t* falloff = (const uint16_t*)Pixels(attenuation);
    EXPECT_EQ(65535, falloff[0]);
    // The last texel keeps a trace of the fade in 16 bits (0.000104 x 65535); in 8 bits it is 0.
    EXPECT_EQ(7, falloff[1023]);
    EXPECT_NEAR(65535.0 / (1.0 + 25.0 * 0.25), falloff[256], 1.0);

    // Random rotations: the first texel encodes the rotation of the generator's first draw.
    Texture2D* rotations = (Texture2D*)ByID(GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(17).m_TextureID);
    ASSERT_NE(nullptr, rotations);
    const float angle = (float)(FirstRotationDraw() & 0x7FFFFF) * (1.0f / 8388607.0f) * 6.2831855f;
    EXPECT_NEAR(255 * (0.5 + 0.5 * std::cos(angle)), Pixels(rotations)[0], 1.0);
    EXPECT_NEAR(255 * (0.5 - 0.5 * std::sin(angle)), Pixels(rotations)[1], 1.0);
    EXPECT_EQ(Pixels(rotations)[0], Pixels(rotations)[3]);

    // Dither layers: 1 has only texel 0 set, 8 the texels whose pattern value is 7 or 9, 15 all.
    const uint8_t* dither = Pixels(builtintex::GetDitherMaskTexture2D());
    const std::vector<int> layer8 = {1, 3, 4, 6, 7, 9, 11, 12, 14};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(i == 0 ? 255 : 0, dither[16 + i]) << i;
        EXPECT_EQ(std::count(layer8.begin(), layer8.end(), i) ? 255 : 0, dither[8 * 16 + i]) << i;
        EXPECT_EQ(255, dither[15 * 16 + i]);
        EXPECT_EQ(0, dither[i]);
    }
    EXPECT_EQ(kTexFilterNearest, builtintex::GetDitherMaskTexture2D()->GetFilterMode());
    Texture3D* dither3D = builtintex::GetDitherMaskTexture3D();
    ASSERT_NE(nullptr, dither3D);
    EXPECT_EQ(0, memcmp(dither, dither3D->GetImageDataPointer(), 256));
    EXPECT_EQ(1u, m_Device->uploads.count(dither3D->GetTextureID().m_ID));

    // NHxRoughness: no highlight at N.H = 0, and the smoothest row fades out its last column.
    for (int y : {0, 10, 63})
        EXPECT_FLOAT_EQ(0.0f, builtintex::NHxRoughness(0, y, 256, 64));
    EXPECT_FLOAT_EQ(0.0f, builtintex::NHxRoughness(255, 0, 256, 64));
    EXPECT_FLOAT_EQ(1.0f, builtintex::NHxRoughness(255, 3, 256, 64) > 0.0f ? 1.0f : 0.0f);

    // Defaults of each dimension and their environments.
    EXPECT_EQ(builtintex::GetDefaultTexture(kTexDim2D), builtintex::GetDefaultTexture(kTexDimAny));
    EXPECT_FALSE(builtintex::GetDefaultTexture(kTexDimUnknown).IsValid());
    EXPECT_FALSE(builtintex::GetDefaultTexture(kTexDimNone).IsValid());
    for (TextureDimension d : {kTexDim3D, kTexDimCUBE, kTexDim2DArray})
    {
        Texture* texture = ByID(builtintex::GetDefaultTexture(d));
        ASSERT_NE(nullptr, texture) << d;
        EXPECT_EQ(d, texture->GetDimension());
        EXPECT_EQ(builtintex::GetDefaultTexture(d), builtintex::GetDefaultTexEnv(d)->m_TextureID);
        EXPECT_EQ(d, builtintex::GetDefaultTexEnv(d)->m_TexDim);
    }
    // Texture parameters nobody set draw with these environments.
    for (TextureDimension d : {kTexDim2D, kTexDimCUBE, kTexDimAny})
    {
        ZazovoDor::shaderprops::PropertyLocation location;
        EXPECT_EQ(builtintex::GetDefaultTexEnv(d),
                  ZazovoDor::shaderprops::GetTexEnv(nullptr, nullptr, ZazovoDor::FastPropertyName("_Unset"), d, location));
        EXPECT_EQ(builtintex::GetDefaultTexture(d), builtintex::GetDefaultTexEnv(d)->m_TextureID) << d;
    }
    Cubemap* defaultCube = (Cubemap*)ByID(builtintex::GetDefaultTexture(kTexDimCUBE));
    EXPECT_EQ(std::vector<uint8_t>(24, 128), m_Device->uploads[defaultCube->GetTextureID().m_ID].bytes);
    EXPECT_EQ(std::vector<uint8_t>(24, 0), m_Device->uploads[builtintex::GetBlackCubeTextureID().m_ID].bytes);

    // Device parameters 0-19 point at their textures; 20 and later are left alone.
    struct Param { int index; TextureID id; TextureDimension dimension; };
    const TextureID blackCube = builtintex::GetBlackCubeTextureID();
    const Param params[] = {
        {0, white->GetTextureID(), kTexDim2D},          {1, builtintex::GetBlackTextureID(), kTexDim2D},
        {3, grey->GetTextureID(), kTexDim2D},           {4, grey->GetTextureID(), kTexDim2D},
        {6, grayscale->GetTextureID(), kTexDim2D},      {8, blackCube, kTexDimCUBE},
        {14, builtintex::GetBlackTextureID(), kTexDim2D}, {15, dither3D->GetTextureID(), kTexDim3D},
        {16, builtintex::GetDitherMaskTexture2D()->GetTextureID(), kTexDim2D}, {19, blackCube, kTexDimCUBE},
        {20, TextureID(), 0},
    };
    for (const Param& p : params)
    {
        const ZazovoDor::TexEnv& env = GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(p.index);
        EXPECT_EQ(p.id, env.m_TextureID) << p.index;
        EXPECT_EQ(p.dimension, env.m_TexDim) << p.index;
    }
    Texture* bump = ByID(GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(kShaderTexEnvBump).m_TextureID);
    ASSERT_NE(nullptr, bump);
    EXPECT_STREQ("OstraNormalMap", bump->GetName());

    // A second call creates nothing.
    const size_t uploads = m_Device->uploads.size();
    builtintex::GenerateBuiltinTextures();
    EXPECT_EQ(uploads, m_Device->uploads.size());
    EXPECT_EQ(white, builtintex::GetWhiteTexture());
}

TEST_F(BuiltinTexturesOwnProcess, DevicesWithoutVolumesOrSixteenBitChannelsGetTheFallbacks)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTextures = false;
    caps.has2DArrayTextures = false;
    caps.supportsTextureFormat[kTexFormatAlpha16Bit] = false;
    // In a child process: generation is once per process.
    EXPECT_EXIT(
        {
            builtintex::GenerateBuiltinTextures();
            Texture2D* attenuation = builtintex::GetAttenuationTexture();
            const uint8_t* falloff = attenuation->GetWritableImageData(0);
            const ZazovoDor::TexEnv& dither = GetGfxDevice().GetBuiltinParamValues().GetTexEnvParam(15);
            const bool ok = attenuation->GetTextureFormat() == kTexFormatAlpha8 && falloff[0] == 255 && falloff[1023] == 0 &&
                            falloff[655] == 15 && !builtintex::GetDefaultTexture(kTexDim3D).IsValid() &&
                            !builtintex::GetDefaultTexture(kTexDim2DArray).IsValid() &&
                            builtintex::GetDitherMaskTexture3D() == nullptr && !dither.m_TextureID.IsValid() &&
                            dither.m_TexDim == 0 && builtintex::GetDefaultTexture(kTexDimCUBE).IsValid();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
