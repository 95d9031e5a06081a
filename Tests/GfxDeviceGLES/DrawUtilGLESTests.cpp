// The direct draw utilities on llvmpipe through the OpenGL ES device: line and trail nodes drawn from
// the dynamic vertex buffer in the default line format, and a procedural draw with no vertex buffer.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"

namespace DrawUtilGLESTestsSupport
{
const int kUtilWidth = 64, kUtilHeight = 32;

// One vertex of the default line format: position, colour, first texture coordinate.
struct DrawUtilLineVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(DrawUtilLineVertex) == DrawUtil::kLineVertexStride, "the default line format's stride");

class DrawUtilGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    DrawUtilGLESTest() : HeadlessGLESTest(kUtilWidth, kUtilHeight) {}
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }
    // The utilities draw through the global device, so the test's device is made the global one.
    GfxDeviceGLES* Create(GfxDeviceLevelGL level)
    {
        if (CreateFramedDevice(level))
        {
            SetGfxDevice(m_Device);
            m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        }
        return m_Device;
    }
    void ClearBlack() { m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); }
    std::vector<uint8_t> Read() { return realdraw::ReadPixels(m_Device->GetApi(), kUtilWidth, kUtilHeight); }
};

// A strip of four vertices covering [x0, x1] x [-1, 1] in one colour.
void DrawUtilStrip(DrawUtilLineVertex* out, float x0, float x1, uint8_t r, uint8_t g, uint8_t b)
{
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {-1, 1, -1, 1};
    for (int i = 0; i < 4; ++i)
        out[i] = DrawUtilLineVertex{xs[i], ys[i], 0, r, g, b, 255, 0, 0};
}
} // namespace
using namespace DrawUtilGLESTestsSupport;

TEST_F(DrawUtilGLESTest, LineAndTrailNodesDrawFromTheirChunkAtTheirOwnOffsets)
{
    ASSERT_NE(nullptr, Create(realgles::PixelTestLevel()));
    ApiGLES& api = m_Device->GetApi();
    const uint32_t program = realdraw::BuildVertexColorProgram(api);
    ASSERT_NE(0u, program);
    api.BindProgram(program);

    // One chunk as a line renderer fills it: a red strip on the left, a blue one on the right, and
    // two stray vertices of a node too short to draw.
    DynamicVBO& vbo = m_Device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(DrawUtil::kLineVertexStride, 10, 0, kPrimitiveTriangleStrip, &chunk));
    DrawUtilLineVertex* v = static_cast<DrawUtilLineVertex*>(chunk.vbPtr);
    DrawUtilStrip(v, -1, 0, 255, 0, 0);
    DrawUtilStrip(v + 4, 0, 1, 0, 0, 255);
    v[8] = DrawUtilLineVertex{-1, -1, 0, 0, 255, 0, 255, 0, 0};
    v[9] = DrawUtilLineVertex{1, 1, 0, 0, 255, 0, 255, 0, 0};
    vbo.ReleaseChunk(chunk, 10, 0);

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    const DrawUtil::LineOrTrailNode left = {&chunk, 0, 4, nullptr};
    const DrawUtil::LineOrTrailNode right = {&chunk, 4 * DrawUtil::kLineVertexStride, 4, nullptr};
    const DrawUtil::LineOrTrailNode shortNode = {&chunk, 8 * DrawUtil::kLineVertexStride, 2, nullptr};
    const realdraw::Pixel black = {0, 0, 0, 255}, red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};

    ClearBlack();
    DrawUtil::DrawLineOrTrail(&left, channels);
    DrawUtil::DrawLineOrTrail(&shortNode, channels);
    EXPECT_EQ("", realdraw::FirstMismatch(Read(), kUtilWidth, kUtilHeight, 0, [&](int x, int) {
        return x < kUtilWidth / 2 ? red : black;
    })) << "one node at the chunk's start; the two-vertex node draws nothing";

    ClearBlack();
    DrawUtil::DrawLineOrTrail(&right, channels);
    EXPECT_EQ("", realdraw::FirstMismatch(Read(), kUtilWidth, kUtilHeight, 0, [&](int x, int) {
        return x < kUtilWidth / 2 ? black : blue;
    })) << "a node further into the chunk";

    ClearBlack();
    const DrawUtil::LineOrTrailNode* both[2] = {&left, &right};
    m_Device->GetFrameStats().ResetFrame();
    m_Device->GetFrameStats().BeginFrameStats();
    DrawUtil::DrawLineOrTrailMultiple(both, 2, channels);
    const GfxDeviceStats::DrawStats stats = m_Device->GetFrameStats().GetDrawStats();
    EXPECT_EQ("", realdraw::FirstMismatch(Read(), kUtilWidth, kUtilHeight, 0, [&](int x, int) {
        return x < kUtilWidth / 2 ? red : blue;
    }));
    EXPECT_EQ(1u, stats.counters[0]) << "several nodes go to the device as one draw";
    EXPECT_EQ(2u, stats.counters[1]) << "one range per node";
    EXPECT_EQ(0, memcmp(&Matrix4x4f::identity, &m_Device->GetWorldMatrix(), sizeof(Matrix4x4f)))
        << "the vertices are already in world space";
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

// No vertex buffer at all: the vertex shader places a full-screen triangle from gl_VertexID.
TEST_F(DrawUtilGLESTest, AProceduralDrawNeedsNoVertexBuffer)
{
    if (Create(kGfxLevelES3) == nullptr || m_Device->GetDeviceLevel() < kGfxLevelES3)
        GTEST_SKIP() << "the procedural draw needs OpenGL ES 3 for gl_VertexID";
    ApiGLES& api = m_Device->GetApi();
    const char* vs = "#version 300 es\n"
                     "void main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));\n"
                     "  gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fs = "#version 300 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    uint32_t v = gles::CreateShader(api, gl::kVertexShader, vs);
    uint32_t f = gles::CreateShader(api, gl::kFragmentShader, fs);
    ASSERT_TRUE(gles::CheckShader(api, v) && gles::CheckShader(api, f));
    uint32_t program = gles::CreateGraphicsProgram(api, v, 0, 0, 0, f);
    gles::LinkProgram(api, program);
    gles::DeleteShader(api, v);
    gles::DeleteShader(api, f);
    ASSERT_TRUE(gles::CheckProgram(api, program));
    api.BindProgram(program);

    ClearBlack();
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 3, 1);
    const realdraw::Pixel green = {0, 255, 0, 255};
    EXPECT_EQ("", realdraw::FirstMismatch(Read(), kUtilWidth, kUtilHeight, 0, [&](int, int) { return green; }));
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}
