// Pixels drawn by llvmpipe through the OpenGL ES device and read back, against expectations
// computed from the inputs: solid quads, textures uploaded through the device, blending.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

namespace
{
const int kDrawWidth = 64, kDrawHeight = 32;

class RealDrawGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = kDrawWidth;
        settings.defaultScreenHeight = kDrawHeight;
        SetContextGLESSettings(settings);
    }
    void TearDown() override
    {
        delete m_Device;
        m_Device = nullptr;
        SetGLESDeviceLevelForTesting(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }
    GfxDeviceGLES* Create(GfxDeviceLevelGL level = kGfxLevelES2)
    {
        SetGLESDeviceLevelForTesting(level);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        if (m_Device)
        {
            m_Device->BeginFrame();
            m_Device->SetViewport(RectT<int>(0, 0, kDrawWidth, kDrawHeight));
        }
        return m_Device;
    }
    std::vector<uint8_t> Read() { return realdraw::ReadPixels(m_Device->GetApi(), kDrawWidth, kDrawHeight); }

    GfxDeviceGLES* m_Device = nullptr;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};

int ToByte(float v) { return (int)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f); }
} // namespace

TEST_F(RealDrawGLESTest, FullScreenQuadsOfAColour)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, program);
    const float colours[][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0.25f, 0.5f, 0.75f, 1}, {0.1f, 0.9f, 0.3f, 0.6f}};
    for (const auto& c : colours)
    {
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        realdraw::SetColorUniform(api, program, c[0], c[1], c[2], c[3]);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        const realdraw::Pixel want = {ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3])};
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 1, [&](int, int) { return want; }));
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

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
    const Case cases[] = {{"RGBA8 gradient", 4, 4, 4}, {"RGB565 gradient", 7, 4, 2}, {"RGB24 gradient", 3, 2, 2}};
    for (const Case& c : cases)
    {
        // Texel colours from the texel position; the expectation converts them as GL does.
        std::vector<uint8_t> data;
        std::vector<realdraw::Pixel> expected;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int r = 40 + x * 60, g = 30 + y * 70, b = 255 - x * 50;
                if (c.format == 4 || c.format == 3)
                {
                    data.insert(data.end(), {(uint8_t)r, (uint8_t)g, (uint8_t)b});
                    if (c.format == 4)
                        data.push_back(255);
                    expected.push_back({r, g, b, 255});
                }
                else
                {
                    const int r5 = r >> 3, g6 = g >> 2, b5 = b >> 3;
                    const uint16_t v = (uint16_t)((r5 << 11) | (g6 << 5) | b5);
                    data.insert(data.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
                    expected.push_back({(int)std::lround(r5 * 255.0 / 31), (int)std::lround(g6 * 255.0 / 63),
                                        (int)std::lround(b5 * 255.0 / 31), 255});
                }
            }
        const TextureID id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, kTexDim2D, data.data(), (int)data.size(), c.width, c.height, c.format, 1, 0, 0);
        m_Device->SetTextureParams(id, kTexDim2D, 0, 1, 0, 0.0f, false, 0, 2);
        const GfxTextureParam param = {0, 0, id};
        m_Device->SetTextures(kShaderFragment, 1, &param);
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        realdraw::DrawFullScreenQuad(*m_Device, program);
        const std::vector<uint8_t> pixels = Read();
        EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 1, [&](int x, int y) {
            const int tx = x * c.width / kDrawWidth, ty = y * c.height / kDrawHeight;
            return expected[(size_t)ty * c.width + tx];
        })) << c.what;
        m_Device->DeleteTexture(id);
        EXPECT_EQ(nullptr, gles::QueryNativeTexture(id));
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(RealDrawGLESTest, BlendingOverTheClearColour)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildQuadProgram(api, false);
    ASSERT_NE(0u, program);
    const float dst[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const float src[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    struct Case
    {
        const char* what;
        uint8_t srcFactor, dstFactor, op;
        float expected[4];
    };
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
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState{0xF, 1, 0, 1, 0, 0, 0, 0, 0}));
        m_Device->Clear(1, ColorRGBAf(dst[0], dst[1], dst[2], dst[3]), 1.0f, 0);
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

namespace
{
struct ColoredVertexGLES
{
    float x, y;
    uint8_t r, g, b, a;
};

// Position (2 floats) and colour (4 bytes) in stream 0.
VertexChannelsInfo ColoredLayoutGLES(uint8_t colorStream = 0)
{
    VertexChannelsInfo info;
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 2};
    info.channels[kShaderChannelColor] = ChannelInfo{colorStream, 8, kChannelFormatUNorm8, 4};
    return info;
}
}

TEST_F(RealDrawGLESTest, IndexedDrawsFromDeviceBuffersWithBaseVertices)
{
    ASSERT_NE(nullptr, Create());
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildVertexColorProgram(api);
    ASSERT_NE(0u, program);
    // Two quads: left half red (vertices 0-3), right half blue (4-7), one index list for both.
    const ColoredVertexGLES vertices[8] = {{-1, -1, 255, 0, 0, 255}, {0, -1, 255, 0, 0, 255}, {0, 1, 255, 0, 0, 255}, {-1, 1, 255, 0, 0, 255},
                                           {0, -1, 0, 0, 255, 255},  {1, -1, 0, 0, 255, 255}, {1, 1, 0, 0, 255, 255}, {0, 1, 0, 0, 255, 255}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    GfxBuffer* ib = m_Device->CreateIndexBuffer();
    m_Device->UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    m_Device->UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    VertexDeclaration* decl = m_Device->GetVertexDeclaration(ColoredLayoutGLES());
    ASSERT_NE(nullptr, decl);
    EXPECT_EQ(decl, m_Device->GetVertexDeclaration(ColoredLayoutGLES())) << "one declaration per layout";
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    const VertexStreamSource stream = {vb, sizeof(ColoredVertexGLES)};
    const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0}, {kPrimitiveTriangles, 0, 6, 4, 0, 4, 1, 0}};

    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    api.BindProgram(program);
    m_Device->GetFrameStats().ResetFrame();
    m_Device->GetFrameStats().BeginFrameStats();
    ASSERT_TRUE(m_Device->GetFrameStats().IsCollecting());
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 2, decl, channels);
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
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 2, nullptr, channels);
    pixels = Read();
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 0, [](int, int) { return realdraw::Pixel{0, 0, 0, 255}; }));

    // Colour from a stream the draw does not have: the default white buffer feeds it.
    VertexDeclaration* missingColor = m_Device->GetVertexDeclaration(ColoredLayoutGLES(1));
    m_Device->DrawBuffers(ib, &stream, 1, ranges, 1, missingColor, channels);
    pixels = Read();
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kDrawWidth, kDrawHeight, 0, [](int x, int) {
        return x < kDrawWidth / 2 ? realdraw::Pixel{255, 255, 255, 255} : realdraw::Pixel{0, 0, 0, 255};
    }));

    // Component 3 has no location: reported, and the draw goes on without it.
    {
        gfxtest::ConsoleCapture console;
        ChannelAssigns odd = channels;
        odd.Bind(kShaderChannelTexCoord0, 3);
        VertexChannelsInfo withUV = ColoredLayoutGLES();
        withUV.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 0, kChannelFormatFloat, 2};
        m_Device->DrawBuffers(ib, &stream, 1, ranges, 1, m_Device->GetVertexDeclaration(withUV), odd);
        EXPECT_TRUE(realgles::HasLineContaining(gfxtest::ConsoleCapture::Lines(), "Warning: unspecified texcoord bound"));
    }
    m_Device->DeleteBuffer(vb);
    m_Device->DeleteBuffer(ib);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST(DrawGLESTest, LocationsAndPrimitiveCounts)
{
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
    const struct
    {
        int topology;
        uint32_t n, primitives;
    } counts[] = {{kPrimitiveTriangles, 9, 3}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveQuads, 6, 2}, {kPrimitiveLines, 7, 3},
                  {kPrimitiveLineStrip, 4, 3}, {kPrimitivePoints, 5, 5}, {kPrimitiveTriangleStrip, 1, 0}, {9, 5, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(c.primitives, gles::PrimitiveCountGLES(c.topology, c.n)) << c.topology << " " << c.n;
}
