// The software ETC decoders against llvmpipe: the same blocks uploaded compressed through the
// OpenGL ES device (ES 3 level, which samples ETC1 and ETC2 natively) and drawn, and decoded on
// the CPU, must give the same texels.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
const int kSamplingWidth = 64, kSamplingHeight = 32;
const int kTextureSide = 16; // 4 x 4 blocks
} // namespace

// Outside the anonymous namespace: the test classes derived from it have external linkage.
class CompressedSamplingGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    CompressedSamplingGLESTest() : HeadlessGLESTest(kSamplingWidth, kSamplingHeight) {}
    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        CreateFramedDevice(kGfxLevelES3);
    }
};

namespace
{
// Blocks of pseudo-random bits: every mode of the format turns up among them.
std::vector<uint8_t> RandomBlocks(size_t bytes, uint32_t seed, bool individualModeOnly)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out)
    {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    // ETC1 has no T, H or planar modes: its blocks keep the differential bit (bit 33) clear.
    if (individualModeOnly)
        for (size_t i = 0; i < bytes; i += 8)
            out[i + 3] &= (uint8_t)~0x02;
    return out;
}
} // namespace

TEST_F(CompressedSamplingGLESTest, ETCBlocksDecodeAsTheGPUSamplesThem)
{
    ASSERT_NE(nullptr, m_Device);
    GraphicsCaps& caps = GetGraphicsCaps();
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, program);
    struct Case
    {
        const char* what;
        TextureFormat format;
        size_t blockBytes;
        bool individualOnly;
    };
    const Case cases[] = {
        {"ETC1", kTexFormatETC4RGB, 8, true},
        {"ETC2 RGB8", kTexFormatETC2RGB, 8, false},
        {"ETC2 RGB8 with punch-through alpha", kTexFormatETC2RGBAlpha1, 8, false},
        {"ETC2 RGBA8 with EAC alpha", kTexFormatETC2RGBA, 16, false},
    };
    for (const Case& c : cases)
    {
        if (!caps.supportsTextureFormat[c.format])
        {
            ADD_FAILURE() << c.what << ": llvmpipe at ES 3 samples this format natively";
            continue;
        }
        for (uint32_t seed : {1u, 77u, 4242u})
        {
            const std::vector<uint8_t> blocks = RandomBlocks(16 * c.blockBytes, seed * 31 + (uint32_t)c.format, c.individualOnly);
            std::vector<uint32_t> words((blocks.size() + 3) / 4);
            memcpy(words.data(), blocks.data(), blocks.size());
            std::vector<uint32_t> decoded(kTextureSide * kTextureSide, 0);
            ASSERT_TRUE(DecompressNativeTextureFormat(c.format, kTextureSide, kTextureSide, words.data(), kTextureSide, kTextureSide,
                                                      decoded.data()));

            const TextureID id = m_Device->CreateTextureID();
            m_Device->UploadTexture2D(id, kTexDim2D, blocks.data(), (int)blocks.size(), kTextureSide, kTextureSide, c.format, 1, 0, 0);
            m_Device->SetTextureParams(id, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
            const GfxTextureParam param = {0, 0, id};
            m_Device->SetTextures(kShaderFragment, 1, &param);
            m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
            realdraw::DrawFullScreenQuad(*m_Device, program);
            const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSamplingWidth, kSamplingHeight);
            EXPECT_EQ("", realdraw::FirstMismatch(pixels, kSamplingWidth, kSamplingHeight, 0, [&](int x, int y) {
                const int tx = x * kTextureSide / kSamplingWidth, ty = y * kTextureSide / kSamplingHeight;
                const uint8_t* t = reinterpret_cast<const uint8_t*>(&decoded[(size_t)ty * kTextureSide + tx]);
                return realdraw::Pixel{t[0], t[1], t[2], t[3]};
            })) << c.what << " seed " << seed;
            m_Device->DeleteTexture(id);
        }
    }
}
