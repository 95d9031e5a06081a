// Particles drawn on llvmpipe through their render nodes: one white billboard at the centre of an
// orthographic view lights the centre pixel and leaves the corners black; the legacy renderer's modes
// put one particle's quad, or streak, where each mode says.
#include <gtest/gtest.h>

#include <vector>

#include "Camera/RenderNodePixelFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "ParticleTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"

namespace ParticlePixelTests
{
struct ParticlePixelTestClasses
{
    static void Register() { ParticleTestSupport::RegisterParticleClasses(); }
    static void Cleanup() { ParticleTestSupport::CleanupParticleClasses(); }
};

using ParticlePixelTest = realdraw::RenderNodePixelTest<ParticleTestSupport::ParticleObjects, ParticlePixelTestClasses>;
const int kSize = 64;

// The queue's first node drawn by its own callback with vertex colours over black, read back.
std::vector<uint8_t> DrawFirstNode(GfxDeviceGLES* device, uint32_t program, RenderNodeQueue& queue)
{
    ApiGLES& api = device->GetApi();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(program, "m"), 1, GL_FALSE, Matrix4x4f::identity.GetPtr());
    queue.GetNode(0).renderCallback(queue, 0, channels, 0);
    return realdraw::ReadPixels(api, kSize, kSize);
}

TEST_F(ParticlePixelTest, OneWhiteBillboardLightsTheCentreAndLeavesTheCornersBlack)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    ParticleSystem& system = NewSystem(true);
    system.SetStartSize(1.0f);
    system.SetStartSpeed(0.0f);
    system.GetInitialModule().GetColor().maxColor = ColorRGBA32(255, 255, 255, 255);
    system.Emit(1);
    ASSERT_EQ(1, system.GetParticleCount());
    ParticleSystemRenderer& renderer = *system.GetGameObjectPtr()->QueryComponent<ParticleSystemRenderer>();
    renderer.SetMaxParticleSize(10.0f);

    // An orthographic view of clip space itself: the quad of size 1 covers the middle half.
    ParticleSystemCameraView view;
    view.worldToCamera.SetIdentity();
    view.worldToClip.SetIdentity();
    view.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    view.cullingMask = 0xFFFFFFFFu;
    view.farPlaneLength = 1.0f;
    view.farClip = 1.0f;
    view.orthographic = true;
    BaseRenderer* renderers[1] = {&renderer};
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, view, view.worldToCamera);
    ASSERT_EQ(1u, renderer.GetGeometry().particleCount);
    AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
    ASSERT_EQ(1u, m_Queue.GetNodeCount());

    const std::vector<uint8_t> pixels = DrawFirstNode(m_Device, m_Program, m_Queue);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());

    const struct
    {
        int x, y;
        bool lit;
    } probes[] = {{32, 32, true}, {20, 20, true}, {43, 43, true}, {1, 1, false}, {62, 1, false}, {1, 62, false},
                  {62, 62, false}, {8, 32, false}, {56, 32, false}};
    for (const auto& p : probes)
    {
        const realdraw::Pixel got = realdraw::At(pixels, kSize, p.x, p.y);
        const bool white = got.r > 250 && got.g > 250 && got.b > 250;
        const bool black = got.r < 5 && got.g < 5 && got.b < 5;
        EXPECT_TRUE(p.lit ? white : black) << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
    }
}
// One legacy particle at the centre (world space is clip space here), size 0.5, moving along +x, drawn
// through the renderer's node in each mode: billboards cover the middle quarter, the streak ahead lies
// right of the centre and the one behind left of it, the flat mode is edge-on to this view.
TEST_F(ParticlePixelTest, TheLegacyRendererDrawsEachModeWhereItsCornersLie)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    struct Probe
    {
        int x, y;
        bool lit;
    };
    const struct
    {
        int mode;
        Probe probes[4];
    } cases[] = {
        {0, {{32, 32, true}, {26, 38, true}, {48, 32, false}, {16, 32, false}}},
        {2, {{32, 32, true}, {26, 38, true}, {48, 32, false}, {16, 32, false}}},
        {99, {{32, 32, true}, {26, 38, true}, {48, 32, false}, {16, 32, false}}}, // unknown: a billboard
        {1, {{48, 32, true}, {60, 32, true}, {16, 32, false}, {48, 44, false}}},
        {3, {{16, 32, true}, {4, 32, true}, {48, 32, false}, {16, 44, false}}},
        {4, {{32, 32, false}, {26, 38, false}, {48, 32, false}, {16, 32, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        GameObject& go = NewGameObjectWithTransform();
        EllipsoidParticleEmitter& emitter = Produce<EllipsoidParticleEmitter>(kClassID_EllipsoidParticleEmitter);
        GameObject::AddComponentInternal(go, emitter);
        ParticleRenderer& renderer = Produce<ParticleRenderer>(kClassID_ParticleRenderer);
        GameObject::AddComponentInternal(go, renderer);
        go.Activate();
        renderer.m_StretchParticles = c.mode;
        BaseRenderer* renderers[1] = {&renderer};
        m_Queue.Cleanup();
        AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
        EXPECT_EQ(0u, m_Queue.GetNodeCount()) << "no particles, no node";

        SimpleParticle p = SimpleParticle();
        p.position = Vector3f(0.0f, 0.0f, -0.5f);
        p.velocity = Vector3f(1.0f, 0.0f, 0.0f);
        p.size = 0.5f;
        p.energy = p.startEnergy = 1.0f;
        p.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        emitter.WriteParticles(&p, 1);
        ASSERT_EQ(1, emitter.GetParticleCount());
        AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
        ASSERT_EQ(1u, m_Queue.GetNodeCount());

        const std::vector<uint8_t> pixels = DrawFirstNode(m_Device, m_Program, m_Queue);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        for (const Probe& probe : c.probes)
        {
            const realdraw::Pixel got = realdraw::At(pixels, kSize, probe.x, probe.y);
            const bool white = got.r > 250 && got.g > 250 && got.b > 250;
            const bool black = got.r < 5 && got.g < 5 && got.b < 5;
            EXPECT_TRUE(probe.lit ? white : black) << probe.x << "," << probe.y << ": " << got.r << " " << got.g << " " << got.b;
        }
    }
    m_Queue.Cleanup();
}
} // namespace ParticlePixelTests
