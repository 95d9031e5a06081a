// Sprite renderers drawn on llvmpipe through their own draw callbacks, single and batched: a red
// quad and its mirror under flip X land where their transforms and flips put them.
#include <gtest/gtest.h>

#include <vector>

#include "Camera/RenderNodePixelFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "SpriteTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace SpritePixelTests
{
struct SpritePixelTestClasses
{
    static void Register() { SpriteTestSupport::RegisterSpriteClasses(); }
    static void Cleanup() { SpriteTestSupport::CleanupSpriteClasses(); }
};

using SpritePixelTest = realdraw::RenderNodePixelTest<SpriteTestSupport::SpriteObjects, SpritePixelTestClasses>;
const int kSize = 64;

struct Probe
{
    int x, y;
    bool red;
};

void ExpectPixels(const std::vector<uint8_t>& pixels, const char* pass)
{
    // A 64-pixel square sprite at 100 pixels a unit, pivot at its lower left: 0.64 wide in clip
    // space. The plain one sits at (0, -0.8), covering x 0..0.64, y -0.8..-0.16; the flipped one at
    // (0, 0.1) covers x -0.64..0, y 0.1..0.74.
    const Probe probes[] = {
        {42, 16, true}, {34, 8, true}, {50, 25, true}, {21, 16, false}, {58, 16, false},
        {21, 45, true}, {13, 37, true}, {30, 54, true}, {42, 45, false}, {6, 45, false},
        {32, 31, false},
    };
    for (const Probe& p : probes)
    {
        const realdraw::Pixel got = realdraw::At(pixels, kSize, p.x, p.y);
        const bool isRed = got.r > 250 && got.g < 5 && got.b < 5;
        const bool isClear = got.r < 5 && got.g < 5 && got.b < 5;
        EXPECT_TRUE(p.red ? isRed : isClear) << pass << " " << p.x << "," << p.y << ": " << got.r << " " << got.g << " "
                                             << got.b;
    }
}

TEST_F(SpritePixelTest, ARedQuadAndItsFlipXMirrorDrawWhereTheirTransformsPutThem)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    SpriteRenderer& plain = NewRenderer(&sprite);
    SpriteRenderer& mirrored = NewRenderer(&sprite);
    plain.GetTransform().SetPosition(Vector3f(0, -0.8f, 0));
    mirrored.GetTransform().SetPosition(Vector3f(0, 0.1f, 0));
    mirrored.SetFlipX(true);
    for (SpriteRenderer* r : {&plain, &mirrored})
    {
        r->SetColor(ColorRGBAf(1, 0, 0, 1));
        r->UpdateTransformInfo();
    }
    BaseRenderer* renderers[2] = {&plain, &mirrored};
    AddRenderersToRenderNodeQueue(renderers, 2, m_Queue);
    ASSERT_EQ(2u, m_Queue.GetNodeCount());

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    // Sprites are drawn without culling: a flip turns the quad's winding around.
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    const GLint matrix = api.glGetUniformLocation(m_Program, "m");

    // Single draws: local vertices under the node's world matrix.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    for (unsigned i = 0; i < 2; ++i)
    {
        const RenderNode& node = m_Queue.GetNode(i);
        api.glUniformMatrix4fv(matrix, 1, GL_FALSE, node.rendererData.transformInfo.worldMatrix.GetPtr());
        node.renderCallback(m_Queue, i, channels, 0);
    }
    ExpectPixels(realdraw::ReadPixels(api, kSize, kSize), "single");
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());

    // The batch writes world-space vertices.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    api.glUniformMatrix4fv(matrix, 1, GL_FALSE, Matrix4x4f::identity.GetPtr());
    const std::vector<BatchInstanceData> instances = {{0, 0}, {1, 0}};
    RenderMultipleData batch = {instances.data(), 2, true, 0};
    // The batch's jobs hold the mesh while they wait to run, and give it back once they have.
    const SharedSpriteRenderData* mesh = sprite.GetRenderDataForPlayMode().GetSharedData();
    const int references = mesh->GetRefCount();
    m_Queue.GetNode(0).renderMultipleCallback(m_Queue, batch, channels);
    ExpectPixels(realdraw::ReadPixels(api, kSize, kSize), "batched");
    EXPECT_EQ(references, mesh->GetRefCount());
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}
} // namespace SpritePixelTests
