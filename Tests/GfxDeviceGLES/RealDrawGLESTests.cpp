// Pixels drawn by llvmpipe through the OpenGL ES device and read back, against expectations
// computed from the inputs: solid quads, textures uploaded through the device, blending.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Support/EmulatedRun.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace RealDrawGLESTestsSupport
{
// Both sizes divide evenly by the 4 and 2 texel sides used below, so a texel covers whole pixels:
// a 4 x 4 texture gives blocks of 16 x 8, a 2 x 2 one blocks of 32 x 16. The middle of clip space,
// x = 0, falls between columns 31 and 32, so two quads that meet there share no pixel.
const int kDrawWidth = 64, kDrawHeight = 32;

// The base fixture deletes m_Device in TearDown, so a test releases its buffers, textures and
// programs itself while the device still exists.
class RealDrawGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    RealDrawGLESTest() : HeadlessGLESTest(kDrawWidth, kDrawHeight) {}
    // The device also lands in m_Device, which the tests use from then on. It may be null, hence
    // the ASSERT_NE around each call: Read and GetApi dereference it without a check.
    GfxDeviceGLES* Create(GfxDeviceLevelGL level = kGfxLevelES2) { return CreateFramedDevice(level); }
    std::vector<uint8_t> Read() { return realdraw::ReadPixels(m_Device->GetApi(), kDrawWidth, kDrawHeight); }
};

// Clamps before scaling, as a normalized 8-bit target does, so expectations may be written
// unclamped: 1.2 becomes 255, -0.8 becomes 0, and 0.25 gives 63.75, which rounds to 64.
int ToByte(float v) { return (int)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f); }
} // namespace
using namespace RealDrawGLESTestsSupport;

// The simplest path through the device: clear, set a uniform, draw, read back. The other tests
// build on these steps, so a failure here explains failures there.
TEST_F(RealDrawGLESTest, FullScreenQuadsOfAColour)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, program);
    // The last colour has an alpha of 0.6, which has to arrive as 153: the quad replaces the
    // target, it is not blended into it.
    const float colours[][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.25f, 0.5f, 0.75f, 1}, {0.1f, 0.9f, 0.3f, 0.6f}};
    for (const auto& c : colours)
    {
        // Clears to zero in all four channels. Each colour in the list has a nonzero channel, so a
        // quad that drew nothing cannot pass, nor can the picture left by the colour before.
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        realdraw::SetColorUniform(api, program, c[0], c[1], c[2], c[3]);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        const realdraw::Pixel want = {ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3])};
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 1, [&](int, int) { return want; }));
    }
    // GL keeps an error flag until it is asked for, so this one call at the end covers what the
    // loop did.
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Each case writes the same gradient in its own memory layout, uploads it, stretches it over the
// screen and compares each pixel with the texel it falls in. The expected values come from the
// generated bytes, not from the device.
TEST_F(RealDrawGLESTest, TexturedQuadsFromUploadedRGBA8AndRGB565)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, program);

    struct Case
    {
        const char* what;
        TextureFormat format;
        int width, height;
    };
    // The 2 x 2 RGB24 image has rows of 6 bytes. GL's default unpack alignment is 4, under which
    // the second row would be read from byte 8 instead of 6, so this case also checks that the
    // upload handles tightly packed rows.
    const Case cases[] = {{"RGBA8 gradient", 4, 4, 4}, {"RGB565 gradient", 7, 4, 2}, {"RGB24 gradient", 3, 2, 2},
                          {"ARGB float gradient, converted to RGBA float", 6, 2, 2}};
    for (const Case& c : cases)
    {
        // Texel colours from the texel position; the expectation converts them as GL does.
        std::vector<uint8_t> data;
        // Filled in the same order as data, row by row, so the texel at (x, y) is at y * width +
        // x.
        std::vector<realdraw::Pixel> expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Red and blue follow x and green follows y, so swapped axes, flipped rows or
                // exchanged channels change the picture. With x and y at most 3 the values stay
                // within a byte: r 40 to 220, g 30 to 240, b 105 to 255.
                const int r = 40 + x * 60, g = 30 + y * 70, b = 255 - x * 50;
                if (c.format == 6)
                {
                    // Alpha comes first in memory. If the floats were uploaded without reordering,
                    // the first texel would show 255 in red instead of 40.
                    const float argb[4] = {1.0f, r / 255.0f, g / 255.0f, b / 255.0f};
                    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(argb);
                    data.insert(data.end(), bytes, bytes + sizeof(argb));
                    expected.push_back({r, g, b, 255});
                }
                else if (c.format == 4 || c.format == 3)
                {
                    // Both layouts begin with the same three bytes. The three-byte one stores no
                    // alpha, and GL samples a missing alpha as 1, so the expectation is 255 for
                    // both.
                    data.insert(data.end(), {(uint8_t)r, (uint8_t)g, (uint8_t)b});
                    if (c.format == 4)
                        data.push_back(255);
                    expected.push_back({r, g, b, 255});
                }
                else
                {
                    // Drops the low bits first and then expands as GL does, by 255/31 and 255/63.
                    // Texel (1, 0) has 100, 30, 205, which become 12, 7, 25 and are expected back
                    // as 99, 28, 206.
                    const int r5 = r >> 3, g6 = g >> 2, b5 = b >> 3;
                    const uint16_t v = (uint16_t)((r5 << 11) | (g6 << 5) | b5);
                    // Low byte first, because GL reads a 5-6-5 texel as one 16-bit number in the
                    // host's byte order, little-endian here. For texel (1, 0) the number is
                    // 0x60F9, stored as F9 60.
                    data.insert(data.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
                    expected.push_back({(int)std::lround(r5 * 255.0 / 31), (int)std::lround(g6 * 255.0 / 63),
                                        (int)std::lround(b5 * 255.0 / 31), 255});
                }
            }
        if (c.format == 6)
        {
            // Float pixels without their ARGB order: uploaded as RGBA float.
            ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[6]);
            // These are preconditions of the case, so they stop the test: if format 6 could be
            // sampled directly, or format 20 could not, the upload would take another path and the
            // pixels would say nothing about the conversion.
            ASSERT_TRUE(GetGraphicsCaps().supportsTextureFormat[20]);
            ASSERT_EQ(20, gles::GetUploadFormatGLES(6, GetGraphicsCaps()));
        }
        const TextureID id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), c.width, c.height, c.format, 1, 0, 0);
        // The expectation takes one texel per pixel without mixing in its neighbours, so the
        // sampling set here has to be unfiltered.
        m_Device->SetTextureParams(id, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
        const GfxTextureParam param = {0, 0, id};
        m_Device->SetTextures(kShaderFragment, 1, &param);
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 1, [&](int x, int y) {
            // Integer division finds the texel under a pixel. With a width of 4, columns 0 to 15
            // give 0, column 16 gives 1 and column 63 gives 3, so the index stays in range.
            const int tx = x * c.width / kDrawWidth, ty = y * c.height / kDrawHeight;
            return expected[(size_t)ty * c.width + tx];
        })) << c.what;
        m_Device->DeleteTexture(id);
        // Once deleted, the ID must no longer lead to a native texture; a stale entry would hand
        // out a GL name that GL is free to reuse.
        EXPECT_EQ(nullptr, gles::QueryNativeTexture(id));
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Draws one source colour over one clear colour with different factors and operations, and
// compares with the blend equation worked out in floats.
TEST_F(RealDrawGLESTest, BlendingOverTheClearColour)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, program);
    const float dst[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    // The alpha of 0.25 differs from the colour channels, so a factor that took the wrong channel
    // would show.
    const float src[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    struct Case
    {
        const char* what;
        uint8_t srcFactor, dstFactor, op;
        // Kept unclamped; ToByte clamps at the comparison. The additive red is 1.2 and reads as
        // 255, the reverse subtract red is -0.8 and reads as 0.
        float expected[4];
    };
    // Alpha goes through the same equation as the colour channels. For the alpha blend, red is 1 *
    // 0.25 + 0.2 * 0.75 = 0.4, or 102, and alpha is 0.25 * 0.25 + 1 * 0.75 = 0.8125, or 207.
    const float a = src[3];
    const Case cases[] = {
        {"alpha blend", 5, 10, 0,
         {src[0] * a + dst[0] * (1 - a), src[1] * a + dst[1] * (1 - a), src[2] * a + dst[2] * (1 - a), a * a + dst[3] * (1 - a)}},
        {"additive", 1, 1, 0, {src[0] + dst[0], src[1] + dst[1], src[2] + dst[2], src[3] + dst[3]}},
        {"multiply", 2, 0, 0, {src[0] * dst[0], src[1] * dst[1], src[2] * dst[2], src[3] * dst[3]}},
        {"reverse subtract", 1, 1, 2, {dst[0] - src[0], dst[1] - src[1], dst[2] - src[2], dst[3] - src[3]}},
    };
    for (const Case& c : cases)
    {
        // Puts back plain replacement (factors 1 and 0) for the clear, so that the factors of the
        // case before are not in force while the destination colour is laid down.
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState{0xF, 1, 0, 1, 0, 0, 0, 0, 0}));
        m_Device->Clear(1, ColorRGBAf(dst[0], dst[1], dst[2], dst[3]), 1.0f, 0);
        // The factors and the operation are given twice, once for colour and once for alpha, which
        // is why the table can use one formula for all four channels.
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState{0xF, c.srcFactor, c.dstFactor, c.srcFactor, c.dstFactor,
                                                                         c.op, c.op, 0, 0}));
        realdraw::SetColorUniform(api, program, src[0], src[1], src[2], src[3]);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        const realdraw::Pixel want = {ToByte(c.expected[0]), ToByte(c.expected[1]), ToByte(c.expected[2]), ToByte(c.expected[3])};
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 2, [&](int, int) { return want; })) << c.what;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// A depth clear made under an object applied as no test (or one that writes nothing) still writes
// the depth buffer, and a later object's test compares against the cleared value.
TEST_F(RealDrawGLESTest, ADepthClearUnderAnObjectWithoutWritesWritesTheDepthBuffer)
{
    // GL applies the depth write mask to clears too, so the device has to open the mask for a
    // clear made under a state without writes. The colour that survives at the end tells whether
    // the cleared depth arrived.
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, program);
    struct Case
    {
        const char* what;
        // In the order {writes, compare function}; the texts in the table name the functions used.
        GfxDepthState clearUnder;
        float clearDepth;
        bool laterQuadPasses;
    };
    // The cases cleared to 1 reveal a lost clear: the buffer would still hold the first quad's
    // 0.5, and 0.5 is not less than 0.5, so green would be missing. The cases cleared to 0.25 show
    // that the later test is really applied, since without it green would cover red.
    const Case cases[] = {
        {"always, no writes; cleared to 1: the quad at 0.5 passes less", {0, 8}, 1.0f, true},
        {"always, no writes; cleared to 0.25: the quad at 0.5 fails less", {0, 8}, 0.25f, false},
        {"the test disabled; cleared to 1", {0, 0}, 1.0f, true},
        {"less or equal, no writes; cleared to 1", {0, 4}, 1.0f, true},
        {"less or equal, no writes; cleared to 0.25", {0, 4}, 0.25f, false},
        {"always with writes; cleared to 1", {1, 8}, 1.0f, true},
    };
    const realdraw::Pixel red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    for (const Case& c : cases)
    {
        // A first quad leaves depth 0.5 everywhere.
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{1, 8}));
        // This clear and the quad after it run under a state that writes depth and passes whatever
        // is stored, so each case starts from the same depth and a red picture, independent of the
        // case before.
        m_Device->Clear(1 | 2, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        realdraw::SetColorUniform(api, program, 1, 0, 0, 1);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        m_Device->SetDepthState(m_Device->CreateDepthState(c.clearUnder));
        // Only the depth is cleared (2 without 1), so the red picture stays and can show through
        // when the later quad fails.
        m_Device->Clear(2, ColorRGBAf(0, 0, 0, 1), c.clearDepth, 0);
        // Compares with a strict less and does not write, so the result depends only on the value
        // left by the clear above.
        m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState{0, 2}));
        realdraw::SetColorUniform(api, program, 0, 1, 0, 1);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        const realdraw::Pixel want = c.laterQuadPasses ? green : red;
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 1, [&](int, int) { return want; })) << c.what;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

namespace
{
// Uploaded to vertex buffers as it lies in memory: 8 bytes of position, then 4 of colour, 12 in
// all with no padding. ColoredLayoutGLES repeats these offsets by hand, so a change here needs the
// same change there.
struct ColoredVertexGLES
{
    float x, y;
    uint8_t r, g, b, a;
};

// Position (2 floats) and colour (4 bytes) in stream 0.
VertexChannelsInfo ColoredLayoutGLES(uint8_t colorStream = 0)
{
    // A colorStream other than 0 describes a colour that the draws here do not supply, as they
    // bind one stream only. The position has two components; GL fills in z = 0 and w = 1.
    VertexChannelsInfo info;
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat32, 2};
    info.channels[kShaderChannelColor] = ChannelInfo{colorStream, 8, kVertexFormatUNorm8, 4};
    return info;
}
}

// One device is taken through a plain draw with two ranges, a draw without a declaration, one with
// a missing stream and one with an unusable channel. The later parts reuse the buffers and, in
// part, the picture of the earlier ones.
TEST_F(RealDrawGLESTest, IndexedDrawsFromDeviceBuffersWithBaseVertices)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildVertexColorProgram(api);
    ASSERT_NE(0u, program);
    // Two quads: left half red (vertices 0-3), right half blue (4-7), one index list for both.
    const ColoredVertexGLES vertices[8] = {{-1, -1, 255, 0, 0, 255}, {0, -1, 255, 0, 0, 255}, {0, 1, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255},
                                           {0, -1, 0, 0, 255, 255},  {1, -1, 0, 0, 255, 255}, {1, 1, 0, 0, 255, 255}, {0, 1, 0, 0, 255, 255}};
    // The second range reaches its quad through the base vertex alone: adding 4 turns 0, 1, 2, 0,
    // 2, 3 into 4, 5, 6, 4, 6, 7. If the base were ignored, the left quad would be drawn twice and
    // the right half would stay black.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(ColoredLayoutGLES());
    ASSERT_NE(nullptr, decl);
    // Equal layouts share one declaration, even when built as separate objects. The declaration
    // belongs to the device; the test does not release it.
    EXPECT_EQ(decl, m_Device->GetVertexDeclaration(ColoredLayoutGLES())) << "one declaration per layout";
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    const VertexStreamSource stream = {vb, sizeof(ColoredVertexGLES)};
    // The first range has an instance count of 0 and the second of 1. Both have to draw once and
    // count once, which gives 2 + 2 = 4 triangles below.
    const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0}, {kPrimitiveTriangles, 0, 6, 4, 0, 4, 1, 0}};

    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    // Bound directly on the API and not through the device's shader call, so the draws that follow
    // use whatever program is current in GL.
    api.BindProgram(program);
    // The reset comes before collecting starts, so the counters hold this one call. Without
    // collection they would tell nothing, hence the assertion.
    m_Device->GetFrameStats().ResetFrame();
    m_Device->GetFrameStats().BeginFrameStats();
    ASSERT_TRUE(m_Device->GetFrameStats().IsCollecting());
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 2, decl, channels);
    // Copied right after the draw, before the further draws of this test can add to the counters.
    const GfxDeviceStats::DrawStats stats = m_Device->GetFrameStats().GetDrawStats();
    std::vector<uint8_t> pixels = Read();
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 0, [](int x, int) {
        return x < kDrawWidth / 2 ? realdraw::Pixel{255, 0, 0, 255} : realdraw::Pixel{0, 0, 255, 255};
    }));
    EXPECT_EQ(1u, stats.counters[0]) << "one draw-buffers call";
    EXPECT_EQ(2u, stats.counters[1]) << "two ranges";
    EXPECT_EQ(4u, stats.counters[2]) << "two triangles per range, instance count 0 counts once";
    EXPECT_EQ(8u, stats.counters[4]) << "four vertices per range";

    // No declaration: nothing is drawn at all.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The vertex layout is unknown without a declaration, so the call must return before any GL
    // draw; the clear to black is what remains.
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 2, nullptr, channels);
    pixels = Read();
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 0, [](int, int) { return realdraw::Pixel{0, 0, 0, 255}; }));

    // Colour from a stream the draw does not have: the default white buffer feeds it.
    VertexDeclaration* missingColor = m_Device->GetVertexDeclaration(ColoredLayoutGLES(1));
    // There is no clear before this draw, as the picture is still black from the check above. Only
    // the first range is drawn, so the left half turns white and the right half has to stay black.
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 1, missingColor, channels);
    pixels = Read();
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 0, [](int x, int) {
        return x < kDrawWidth / 2 ? realdraw::Pixel{255, 255, 255, 255} : realdraw::Pixel{0, 0, 0, 255};
    }));

    // Component 3 has no location: reported, and the draw goes on without it.
    {
        gfxtest::ConsoleCapture console;
        ChannelAssigns odd = channels;
        // The channel has to appear both in the assignment and in the layout for the draw to try
        // to set it up. Its data, the position floats read again, does not matter.
        odd.Bind(kShaderChannelTexCoord0, 3);
        VertexChannelsInfo withUV = ColoredLayoutGLES();
        withUV.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 0, kVertexFormatFloat32, 2};
        m_Device->DrawBuffers(ib, &stream, 1, ranges, 1, m_Device->GetVertexDeclaration(withUV), odd);
        EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "Warning: unspecified texcoord bound"));
    }
    m_Device->DeleteBuffer(vb);
    m_Device->DeleteBuffer(ib);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Draws of one layout keep their vertex inputs set while nothing changes; another buffer of the same
// layout, a buffer made after the drawn one was deleted (GL may give it the same name) and a warning
// of a layout that cannot be set up each still take effect at every draw.
TEST_F(RealDrawGLESTest, RepeatedDrawsOfOneLayoutFollowTheirBuffers)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildVertexColorProgram(api);
    ASSERT_NE(0u, program);
    // Fills a full-height quad from x0 to x1 in the corner order that the index list 0, 1, 2, 0,
    // 2, 3 expects.
    auto quad = [](float x0, float x1, uint8_t r, uint8_t g, uint8_t b, ColoredVertexGLES* out) {
        out[0] = {x0, -1, r, g, b, 255};
        out[1] = {x1, -1, r, g, b, 255};
        out[2] = {x1, 1, r, g, b, 255};
        out[3] = {x0, 1, r, g, b, 255};
    };
    ColoredVertexGLES left[4], right[4], whole[4];
    quad(-1, 0, 255, 0, 0, left);
    quad(0, 1, 0, 0, 255, right);
    quad(-1, 1, 0, 255, 0, whole);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    // The caller owns the buffer it gets back and has to delete it through the device.
    auto makeBuffer = [this](const ColoredVertexGLES* vertices) {
        GfxBuffer* vb = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(vb, 0, 0, sizeof(ColoredVertexGLES) * 4, vertices, 0);
        return vb;
    };
    GfxBuffer* a = makeBuffer(left);
    GfxBuffer* b = makeBuffer(right);
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(ColoredLayoutGLES());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    api.BindProgram(program);
    const realdraw::Pixel black = {0, 0, 0, 255}, red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, green = {0, 255, 0, 255};
    // Clears once and then draws the buffers in turn, each in its own call, so nothing but the
    // vertex buffer changes between two draws.
    auto drawOnly = [&](std::initializer_list<GfxBuffer*> buffers) {
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        for (GfxBuffer* buffer : buffers)
        {
            const VertexStreamSource stream = {buffer, sizeof(ColoredVertexGLES)};
            m_Device->DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
        }
        return Read();
    };
    EXPECT_EQ("", realdraw::FirstMismatch(drawOnly({a, a}), kDrawWidth, kDrawHeight, 0, [&](int x, int) {
        return x < kDrawWidth / 2 ? red : black;
    })) << "the same buffer twice";
    // If the inputs still pointed at the buffer drawn before, the left half would be red and the
    // right half black.
    EXPECT_EQ("", realdraw::FirstMismatch(drawOnly({b}), kDrawWidth, kDrawHeight, 0, [&](int x, int) {
        return x < kDrawWidth / 2 ? black : blue;
    })) << "another buffer of the same layout right after";

    // Deletes the buffer drawn last, directly before a new one is made, which is when GL is likely
    // to give its name out again. A comparison by name alone would then take the new buffer for
    // the old one, although GL has dropped the deleted buffer from the vertex inputs.
    m_Device->DeleteBuffer(b);
    GfxBuffer* c = makeBuffer(whole);
    // The new quad covers the whole screen, so any leftover of the half-screen quads would show.
    EXPECT_EQ("", realdraw::FirstMismatch(drawOnly({c}), kDrawWidth, kDrawHeight, 0, [&](int, int) { return green; }))
        << "a buffer made after the last drawn one was deleted";

    ChannelAssigns odd = channels;
    odd.Bind(kShaderChannelTexCoord0, 3);
    VertexChannelsInfo withUV = ColoredLayoutGLES();
    withUV.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 0, kVertexFormatFloat32, 2};
    {
        gfxtest::ConsoleCapture console;
        const VertexStreamSource stream = {a, sizeof(ColoredVertexGLES)};
        // Two equal draws, so a device that noted the failed layout as already set up would warn
        // only the first time.
        for (int i = 0; i < 2; ++i)
            m_Device->DrawBuffers(ib, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(withUV), odd);
        int warnings = 0;
        for (const std::string& line : gfxtest::ConsoleCapture::Lines())
            warnings += line.find("Warning: unspecified texcoord bound") != std::string::npos ? 1 : 0;
        EXPECT_EQ(2, warnings) << "each draw reports the layout it cannot set up";
    }
    m_Device->DeleteBuffer(a);
    m_Device->DeleteBuffer(c);
    m_Device->DeleteBuffer(ib);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// A grab draws a quad with vertex inputs of its own in between two draws of one mesh. The second
// draw asks for the same buffer, declaration and channels as the first, so a device that trusted
// its memory of them would skip the set-up and read the quad's vertices.
TEST_F(RealDrawGLESTest, AMeshDrawnAgainAfterAGrabReadsItsOwnVertices)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildVertexColorProgram(api);
    ASSERT_NE(0u, program);
    // Left half red, right half blue: eight vertices, two indexed quads.
    const ColoredVertexGLES vertices[8] = {{-1, -1, 255, 0, 0, 255}, {0, -1, 255, 0, 0, 255}, {0, 1, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255},
                                           {0, -1, 0, 0, 255, 255},  {1, -1, 0, 0, 255, 255}, {1, 1, 0, 0, 255, 255}, {0, 1, 0, 0, 255, 255}};
    // Both quads are in one list and drawn as a single range without a base vertex, so the two
    // mesh draws are identical calls.
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(ColoredLayoutGLES());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    const VertexStreamSource stream = {vb, sizeof(ColoredVertexGLES)};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 12, 0, 0, 8, 0, 0};

    // The mesh goes into a render texture, which is then grabbed into another with the blit quad.
    RenderSurfaceHandle target = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kDrawWidth, kDrawHeight, 1, 1,
                                                                    kTexDim2D, 0, 0);
    RenderSurfaceHandle grab = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kDrawWidth, kDrawHeight, 1, 1,
                                                                  kTexDim2D, 0, 0);
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(&setup, target.object, nullptr);
    m_Device->SetRenderTargets(setup);
    // Set again after the change of target, as the fixture set the viewport for the default
    // screen.
    m_Device->SetViewport(RectT<int>(0, 0, kDrawWidth, kDrawHeight));
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    const auto halves = [](int x, int) { return x < kDrawWidth / 2 ? realdraw::Pixel{255, 0, 0, 255} : realdraw::Pixel{0, 0, 255, 255}; };
    // Read takes its pixels from the framebuffer bound for reading, which has to be the render
    // texture's. The name is asked for after BeforeDrawCall, once the device has brought its
    // pending target up to date, and bound anew each time because the grab can change the binding.
    const auto readTarget = [&]() {
        m_Device->BeforeDrawCall();
        api.BindFramebuffer(gl::kReadFramebuffer, m_Device->GetFramebuffer().GetCurrentFramebufferName());
        return Read();
    };
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(program);
    m_Device->DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
    // Stops the test on failure, since the second draw can only be judged against a first one that
    // worked.
    ASSERT_EQ("", realdraw::FirstMismatch(readTarget(), kDrawWidth, kDrawHeight, 0, halves)) << "the first draw";

    m_Device->GrabIntoRenderTexture(grab, RenderSurfaceHandle(), 0, 0, kDrawWidth, kDrawHeight);
    // Wipes the first picture, so that the second draw has to produce the halves itself.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The grab can leave its own program current, so the mesh's program is bound again; what is
    // tested is the vertex inputs, not the program.
    api.BindProgram(program);
    m_Device->DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
    EXPECT_EQ("", realdraw::FirstMismatch(readTarget(), kDrawWidth, kDrawHeight, 0, halves)) << "the same mesh after the grab";

    m_Device->DestroyRenderSurface(target);
    m_Device->DestroyRenderSurface(grab);
    m_Device->DeleteBuffer(vb);
    m_Device->DeleteBuffer(ib);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Needs neither a device nor a context: both functions compute from their arguments alone.
TEST(DrawGLESTest, LocationsAndPrimitiveCounts)
{
    // The rows sit at the edges of the mapping. Component 3 has no location and gives -1, so the
    // following ones move down by one (4 gives 3, 11 gives 10), and from 12 on the locations start
    // again at 0, up to 15 for component 27.
    const struct
    {
        int component, location;
        bool normalized;
    } locations[] = {{0, 0, false}, {1, 1, true}, {2, 2, false}, {3, -1, false}, {4, 3, false}, {11, 10, false}, {12, 0, true}, {27, 15, true}};
    for (const auto& l : locations)
    {
        bool normalized = false;
        EXPECT_EQ(l.location, gles::VertexComponentLocation(l.component, &normalized)) << l.component;
        EXPECT_EQ(l.normalized, normalized) << l.component;
    }
    // Incomplete primitives are dropped: 7 line vertices give 3 lines. A strip of one vertex gives
    // 0, where an unsigned 1 - 2 would wrap to a huge number, and an unknown topology gives 0 as
    // well.
    const struct
    {
        int topology;
        uint32_t n, primitives;
    } counts[] = {{kPrimitiveTriangles, 9, 3}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveQuads, 6, 2}, {kPrimitiveLines, 7, 3},
                  {kPrimitiveLineStrip, 4, 3}, {kPrimitivePoints, 5, 5}, {kPrimitiveTriangleStrip, 1, 0}, {9, 5, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(c.primitives, gles::PrimitiveCountGLES(c.topology, c.n)) << c.topology << " " << c.n;
}

namespace
{
// ETC blocks are defined as big-endian 64-bit words, so the top byte goes out first whatever the
// host's byte order.
void PutBigEndian64(std::vector<uint8_t>& out, uint64_t w)
{
    for (int i = 7; i >= 0; --i)
        out.push_back((uint8_t)(w >> (8 * i)));
}

// An ETC individual-mode block with every index 0: sub-block 0 (x < 2) and 1 with their 4-bit bases
// and codewords 0 and 1. opaqueBit is bit 33, the differential bit of RGB8 blocks.
uint64_t IndividualETCBlock(const int base0[3], const int base1[3], uint64_t indices)
{
    // Each base channel has to be 0 to 15, as a larger value would spill into the neighbouring
    // field. The codewords sit at bits 37 and 34. Bits 33 and 32 stay 0, which selects individual
    // mode and halves that lie side by side.
    return ((uint64_t)base0[0] << 60) | ((uint64_t)base1[0] << 56) | ((uint64_t)base0[1] << 52) | ((uint64_t)base1[1] << 48) |
           ((uint64_t)base0[2] << 44) | ((uint64_t)base1[2] << 40) | (0ull << 37) | (1ull << 34) | indices;
}
} // namespace

// The blocks are built by hand so that their texels can be worked out on paper. Each is uploaded
// with its format marked as unsupported, and has to come out as a plain RGBA8 texture with those
// texels.
TEST_F(RealDrawGLESTest, TexturedQuadsFromCompressedBlocksTheDeviceCannotSampleAreDecodedInSoftware)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, program);

    // DXT1: red and blue end points, index x in column x: red, blue, 2/3 red + 1/3 blue, 1/3 red + 2/3 blue.
    std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::vector<realdraw::Pixel> dxt1Texels;
    // The mixed entries are 255 * 2/3 = 170 and 255 / 3 = 85.
    const realdraw::Pixel palette[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int i = 0; i < 16; ++i)
        dxt1Texels.push_back(palette[i % 4]);
    // DXT5: alpha end points 255 and 0 with index 2 everywhere (6/7 of the way: 219); a green colour block.
    std::vector<uint8_t> dxt5 = {255, 0};
    uint64_t alphaIndices = 0;
    // Sixteen indices of 3 bits make 48 bits, stored below as six bytes with the low byte first,
    // the opposite of the ETC blocks. Index 2 stands for (6 * 255 + 0) / 7 = 218.6, so 219.
    for (int p = 0; p < 16; ++p)
        alphaIndices |= 2ull << (3 * p);
    for (int b = 0; b < 6; ++b)
        dxt5.push_back((uint8_t)(alphaIndices >> (8 * b)));
    dxt5.insert(dxt5.end(), {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0});
    const std::vector<realdraw::Pixel> dxt5Texels(16, realdraw::Pixel{0, 255, 0, 219});
    // ETC2 RGB8 in individual mode: each half its base plus the first modifier of its codeword (2, then 5).
    const int base0[3] = {15, 0, 8}, base1[3] = {0, 15, 4};
    std::vector<uint8_t> etc;
    PutBigEndian64(etc, IndividualETCBlock(base0, base1, 0));
    std::vector<realdraw::Pixel> etcTexels;
    for (int i = 0; i < 16; ++i)
        etcTexels.push_back(i % 4 < 2 ? realdraw::Pixel{255, 2, 138, 255} : realdraw::Pixel{5, 255, 73, 255});
    // ETC2 RGBA8: an EAC block of base 128 and multiplier 0 (alpha 128 everywhere) before the same colours.
    std::vector<uint8_t> etcAlpha;
    PutBigEndian64(etcAlpha, 128ull << 56);
    etcAlpha.insert(etcAlpha.end(), etc.begin(), etc.end());
    std::vector<realdraw::Pixel> etcAlphaTexels = etcTexels;
    for (realdraw::Pixel& p : etcAlphaTexels)
        p.a = 128;

    // PVRTC 4-bit: the smallest image is 2 x 2 blocks; red colour A everywhere with weight 0.
    std::vector<uint8_t> pvrtc;
    // The four blocks make 32 bytes although the image is only 4 x 4 pixels. Being identical, they
    // give the same red wherever PVRTC interpolates between blocks, and their order does not
    // matter.
    for (int b = 0; b < 4; ++b)
        pvrtc.insert(pvrtc.end(), {0, 0, 0, 0, 0x00, 0xFC, 0x00, 0x00});
    const std::vector<realdraw::Pixel> pvrtcTexels(16, realdraw::Pixel{255, 0, 0, 255});

    struct Case
    {
        const char* what;
        TextureFormat format;
        // Points at the vectors above, which must not change or go away while the cases are in
        // use.
        const std::vector<uint8_t>* data;
        const std::vector<realdraw::Pixel>* texels;
        const char* warning;
    };
    const Case cases[] = {
        {"DXT1", kTexFormatDXT1RGB, &dxt1, &dxt1Texels, "WARNING: DXT texture format is not supported, decompressing texture"},
        {"DXT5", kTexFormatDXT5RGBA, &dxt5, &dxt5Texels, "WARNING: DXT texture format is not supported, decompressing texture"},
        {"ETC2 RGB8", kTexFormatETC2RGB, &etc, &etcTexels, "WARNING: ETC2 texture format is not supported, decompressing texture"},
        {"ETC2 RGBA8", kTexFormatETC2RGBA, &etcAlpha, &etcAlphaTexels,
         "WARNING: ETC2 texture format is not supported, decompressing texture"},
        {"PVRTC 4-bit", kTexFormatPVRTC4RGB, &pvrtc, &pvrtcTexels, "WARNING: PVRTC texture format is not supported, decompressing texture"},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        // The device must not sample the format, whatever Mesa offers.
        const bool saved = caps.supportsTextureFormat[c.format];
        // These capabilities are shared by the whole process, so the change lasts only for the
        // upload. Nothing between here and the restoring line can leave the test early, so a
        // failed check does not leak the altered value into other tests.
        caps.supportsTextureFormat[c.format] = false;
        const TextureID id = m_Device->CreateTextureID();
        {
            gfxtest::ConsoleCapture console;
            m_Device->UploadTexture2D(id, kTexDim2D, c.data->data(), (int)c.data->size(), 4, 4, c.format, 1, 0, 0);
            // Exactly one line: the warning must come, and only once for the upload.
            EXPECT_EQ(1, realgles::CountLinesContaining(gfxtest::ConsoleCapture::Lines(), c.warning)) << c.what;
        }
        caps.supportsTextureFormat[c.format] = saved;
        // Checked with an assertion because the next line dereferences the result.
        ASSERT_NE(nullptr, gles::QueryNativeTexture(id));
        EXPECT_EQ(gl::kTexFormatRGBA8, gles::QueryNativeTexture(id)->format) << c.what << ": stored as RGBA8";
        m_Device->SetTextureParams(id, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
        const GfxTextureParam param = {0, 0, id};
        m_Device->SetTextures(kShaderFragment, 1, &param);
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 1, [&](int x, int y) {
            // Each texel covers 16 x 8 pixels: pixel (20, 9) falls in texel (1, 1), which is entry
            // 5.
            const int tx = x * 4 / kDrawWidth, ty = y * 4 / kDrawHeight;
            return (*c.texels)[(size_t)ty * 4 + tx];
        })) << c.what;
        m_Device->DeleteTexture(id);
    }
    // A family without a software decoder is refused, not uploaded as garbage.
    const bool savedATC = caps.supportsTextureFormat[kTexFormatATC4RGB];
    caps.supportsTextureFormat[kTexFormatATC4RGB] = false;
    const TextureID atc = m_Device->CreateTextureID();
    const std::vector<uint8_t> atcBlock(8, 0);
    {
        gfxtest::ConsoleCapture console;
        m_Device->UploadTexture2D(atc, kTexDim2D, atcBlock.data(), 8, 4, 4, kTexFormatATC4RGB, 1, 0, 0);
        // The refusal has to be reported on the console. The glGetError check at the end also
        // shows that the refused data caused no GL error.
        EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "can neither be sampled nor decompressed"));
    }
    caps.supportsTextureFormat[kTexFormatATC4RGB] = savedATC;
    m_Device->DeleteTexture(atc);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

namespace
{
// Kept outside the test because the replacement is a plain function pointer, which cannot carry
// captured state.
int s_UploadFinishes = 0;
decltype(ApiGLES::glFinish) s_RealFinish = nullptr;
// Forwards to the real function, so the work-around keeps its effect while it is counted.
// s_RealFinish must be set before this is installed, or the call goes through null.
void GL_APIENTRY CountingFinish()
{
    ++s_UploadFinishes;
    s_RealFinish();
}
} // namespace

TEST_F(RealDrawGLESTest, TheFinishBeforeUploadsWorkAroundRunsOncePerFrame)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    // Saved before the pointer is replaced; in the other order CountingFinish would call itself
    // without end.
    s_RealFinish = api.glFinish;
    api.glFinish = &CountingFinish;
    s_UploadFinishes = 0;
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint8_t texel[4] = {1, 2, 3, 4};
    const TextureID id = m_Device->CreateTextureID();
    struct Step
    {
        bool workAround, endFrame;
        // The running total since the start of the test, not the number for this step.
        int finishes;
    };
    // Off: never; on: once in each frame, whatever the number of uploads.
    for (const Step& s : {Step{false, false, 0}, Step{true, false, 1}, Step{true, false, 1}, Step{true, true, 2}, Step{true, false, 2},
                          Step{true, false, 2}})
    {
        caps.gles.requiresFinishBeforeUpload = s.workAround;
        if (s.endFrame)
        {
            m_Device->EndFrame();
            m_Device->BeginFrame();
        }
        m_Device->UploadTexture2D(id, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32Bit, 1, 0, 0);
        EXPECT_EQ(s.finishes, s_UploadFinishes);
    }
    // The flag is in the shared capabilities and would otherwise stay on for later tests.
    caps.gles.requiresFinishBeforeUpload = false;
    api.glFinish = s_RealFinish;
    m_Device->DeleteTexture(id);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// Draws once with the topology the geometry shader declares, then with points, and looks for the
// message on the console. The first draw is the control: no message and a white screen.
TEST_F(RealDrawGLESTest, ATopologyTheGeometryShaderDoesNotExpectIsReportedAndStillDrawn)
{
    OSTRA_SKIP_WITHOUT_LLVMPIPE("no geometry shaders (and no ES 3.1 with the extension pack)");
    ASSERT_NE(nullptr, Create(kGfxLevelES31AEP));
    if (!GetGraphicsCaps().gles.hasGeometryShaders)
        GTEST_SKIP() << "no geometry shaders at this level";
    // One source holds the three stages, each chosen by its define. The geometry stage passes
    // triangles through unchanged, so with the right topology the quad covers the screen in white.
    const char text[] =
        "#version 320 es\n"
        "#ifdef VERTEX\n"
        "in vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex; }\n"
        "#endif\n"
        "#ifdef GEOMETRY\n"
        "layout(triangles) in;\n"
        "layout(triangle_strip, max_vertices = 3) out;\n"
        "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "precision mediump float;\n"
        "out vec4 color;\n"
        "void main() { color = vec4(1.0); }\n"
        "#endif\n";
    dynamic_array<uint8_t> blob;
    // Leaves out the string's closing zero, so the blob holds the source text alone.
    blob.resize_uninitialized(sizeof(text) - 1);
    memcpy(blob.data(), text, blob.size());
    CreateGpuProgramOutput output;
    GpuProgram* program = CreateGlslGpuProgramGLES(5, blob, output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_TRUE(static_cast<GlslGpuProgramGLES*>(program)->HasStage(kShaderGeometry));
    EXPECT_EQ(kPrimitiveTriangles, static_cast<GlslGpuProgramGLES*>(program)->GetGeometryInputTopology());
    // The program holds all its stages and is given in one slot only. The parameter list and the
    // value buffers below use the same slot and have to stay in step with it.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, output.GetParams()};
    dynamic_array<uint8_t> values;
    // Fills values before its data pointer is taken on the next line; growing the array afterwards
    // could leave that pointer dangling.
    output.GetParams()->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    // Unlike the other tests, this one sets the program through the device, which has to know the
    // program's geometry stage to compare topologies.
    m_Device->SetShadersThreadable(programs, paramList, buffers);

    const ColoredVertexGLES vertices[4] = {{-1, -1, 255, 0, 0, 255}, {1, -1, 255, 0, 0, 255}, {1, 1, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(ColoredLayoutGLES());
    ChannelAssigns channels;
    // Only the position is bound, as the shader has no colour input. The red in the vertices is
    // never read.
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    const VertexStreamSource stream = {vb, sizeof(ColoredVertexGLES)};
    const DrawBuffersRange triangles = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    // Differs from the range above in the topology alone, so the message can have no other cause.
    const DrawBuffersRange points = {kPrimitivePoints, 0, 6, 0, 0, 4, 0, 0};
    const char kMismatch[] = "The given primitive topology does not match with the topology expected by the geometry shader";
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    {
        gfxtest::ConsoleCapture console;
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        m_Device->DrawBuffers(ib, &stream, 1, &triangles, 1, decl, channels);
        EXPECT_EQ(0, realgles::CountLinesContaining(gfxtest::ConsoleCapture::Lines(), kMismatch));
        EXPECT_EQ("", realdraw::FirstMismatch(Read(), kDrawWidth, kDrawHeight, 0, [](int, int) { return realdraw::Pixel{255, 255, 255, 255}; }));
        m_Device->DrawBuffers(ib, &stream, 1, &points, 1, decl, channels);
        m_Device->DrawBuffers(ib, &stream, 1, &points, 1, decl, channels);
        // The repeat filter is the runtime's (its message set starts with the runtime, not in this suite).
        EXPECT_LE(1, realgles::CountLinesContaining(gfxtest::ConsoleCapture::Lines(), kMismatch));
    }
    // GL refuses the mismatched draws itself; what it reported is cleared here.
    while (m_Device->GetApi().glGetError() != GL_NO_ERROR)
    {
    }
    m_Device->DeleteBuffer(vb);
    m_Device->DeleteBuffer(ib);
    // Goes through the device, so it has to happen before TearDown deletes it.
    m_Device->DestroyGpuProgram(program);
}
