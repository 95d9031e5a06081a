// Terrain patches drawn on llvmpipe through their render nodes: seen from above, the patches of a
// terrain drawn at two levels (stitched where they meet) cover its square exactly, and after the
// device's buffers are let go the next frame draws the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Camera/RenderNodePixelFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Support/LiveObjects.h"
#include "TerrainTestSupport.h"

namespace TerrainPixelTests
{
struct TerrainPixelClasses
{
    static void Register() { TerrainTestSupport::RegisterTerrainClasses(); }
    static void Cleanup()
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
};

class TerrainObjects
{
protected:
    TerrainData& NewHillyData()
    {
        TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(data->GetInstanceID());
        data->GetHeightmap().SetResolution(129);
        data->GetHeightmap().SetSize(Vector3f(128, 20, 128));
        std::vector<float> heights(129 * 129);
        for (int z = 0; z < 129; ++z)
            for (int x = 0; x < 129; ++x)
                heights[(size_t)z * 129 + x] = 0.5f + 0.25f * std::sin(x * 0.7f) * std::cos(z * 0.45f);
        data->GetHeightmap().SetHeights(0, 0, 129, 129, heights.data(), false);
        return *data;
    }
    void DestroyObjects()
    {
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
    }
    std::vector<int> m_Objects;
};

using TerrainPixelTest = realdraw::RenderNodePixelTest<TerrainObjects, TerrainPixelClasses>;

TEST_F(TerrainPixelTest, PatchesAtTwoLevelsCoverTheTerrainFromAboveAndARedrawAfterUnloadMatches)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);
    TerrainData& data = NewHillyData();
    TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    // Seen from the side at this distance the near patches are finest and the far ones one coarser.
    const Vector3f camera(-150, 10, 64);
    // Terrain x and z (0..128) onto the middle 32 x 32 pixels' clip square; height dropped.
    const float m[16] = {1.0f / 128, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f / 128, 0, 0, -0.5f, -0.5f, 0, 1};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    const dynamic_array<Material*> none(kMemTempAlloc);
    std::vector<uint8_t> frames[2];
    for (int frame = 0; frame < 2; ++frame)
    {
        renderer.RenderStep1(camera, 0.3f, 60.0f, 720.0f, 0, 4.0f, 0.0f);
        renderer.RenderStep2();
        int levels[2] = {0, 0};
        for (const QuadTreeNode& node : renderer.GetNodes())
            if (node.state == QuadTreeNode::kDrawn && node.level < 2)
                ++levels[node.level];
        ASSERT_GT(levels[0], 0);
        ASSERT_GT(levels[1], 0);
        renderer.RenderStep3(nullptr, 0, false, 0, nullptr, none, nullptr);
        IntermediateRenderers& list = GetRendererScene().GetIntermediateRenderers();
        std::vector<BaseRenderer*> renderers;
        for (const SceneNode& node : list.GetSceneNodes())
            renderers.push_back(node.renderer);
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
        ASSERT_EQ(renderers.size(), (size_t)m_Queue.GetNodeCount());
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        api.BindProgram(m_Program);
        api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, m);
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            ASSERT_NE(nullptr, m_Queue.GetNode(i).renderCallback);
            m_Queue.GetNode(i).renderCallback(m_Queue, i, channels, 0);
        }
        frames[frame] = realdraw::ReadPixels(api, kSize, kSize);
        ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
        m_Queue.Cleanup();
        list.Clear(0);
        // Every pixel inside the square drawn, none outside.
        const std::string mismatch = realdraw::FirstMismatch(frames[frame], kSize, kSize, 8, [](int x, int y) {
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            return inside ? realdraw::Pixel{255, 255, 255, 255} : realdraw::Pixel{0, 0, 0, 255};
        });
        EXPECT_TRUE(mismatch.empty()) << "frame " << frame << ": " << mismatch;
        renderer.UnloadFromGfxDevice();
    }
    EXPECT_EQ(frames[0], frames[1]);
}
} // namespace TerrainPixelTests

namespace TerrainPixelTests
{
// Grass meshes drawn on llvmpipe: the patches within the detail distance in front of the camera
// show, the ground past it stays empty.
TEST_F(TerrainPixelTest, GrassWithinTheDetailDistanceDrawsAndBeyondItNot)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(data->GetInstanceID());
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(128, 4, 128));
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailResolution(8, 8);
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(texture->GetInstanceID());
    DetailPrototype grass;
    grass.prototypeTexture = PPtr<Texture2D>(texture);
    grass.renderMode = kDetailMeshLit;
    grass.minWidth = grass.maxWidth = grass.minHeight = grass.maxHeight = 3.0f;
    details.GetPrototypes().push_back(grass);
    details.RefreshPrototypes();
    std::vector<int> counts(64 * 64, 1);
    details.SetLayer(0, 0, 64, 64, 0, counts.data());

    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(go->GetInstanceID());
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(transform->GetInstanceID());
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    transform->AwakeFromLoad(1);
    transform->SetPosition(Vector3f(64, 3, 0));
    Camera* camera = static_cast<Camera*>(Object::Produce(kClassID_Camera, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(camera->GetInstanceID());
    GameObject::AddComponentInternal(*go, *camera);
    camera->Reset();

    // The detail shaders, empty: the test's own program draws.
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(mapper->GetInstanceID());
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(shader->GetInstanceID());
        mapper->AddBuiltinShader(core::string(DetailRenderer::GetShaderName(mode)), PPtr<Shader>(shader));
    }
    DetailRenderer renderer(PPtr<TerrainData>(data), Vector3f(0, 0, 0));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    renderer.Render(camera, 40.0f, 0, 1.0f, true);
    ASSERT_GT(renderer.GetSubmittedCount(), 0);

    // Terrain x across, z plus half the height up: 2 world units a pixel.
    const float m[16] = {1.0f / 64, 0, 0, 0, 0, 0.5f / 64, 0, 0, 0, 1.0f / 64, 0, 0, -1.0f, -1.0f, 0, 1};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    std::vector<BaseRenderer*> renderers;
    for (const SceneNode& node : camera->GetIntermediateRenderers().GetSceneNodes())
        renderers.push_back(node.renderer);
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
    ASSERT_EQ(renderers.size(), (size_t)m_Queue.GetNodeCount());
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, m);
    for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        ASSERT_NE(nullptr, m_Queue.GetNode(i).renderCallback);
        m_Queue.GetNode(i).renderCallback(m_Queue, i, channels, 0);
    }
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    m_Queue.Cleanup();
    camera->GetIntermediateRenderers().Clear(0);
    // Rows of pixels by the z they show: grass in front of the camera up to the reach of the
    // distance and its patch, nothing past it.
    int nearLit = 0, farLit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 24; x < 40; ++x)
        {
            const uint8_t* p = &pixels[((size_t)y * kSize + x) * 4];
            const bool lit = p[0] != 0 || p[1] != 0 || p[2] != 0;
            if (y >= 4 && y < 16)
                nearLit += lit ? 1 : 0;
            if (y >= 34)
                farLit += lit ? 1 : 0;
        }
    EXPECT_GT(nearLit, 0);
    EXPECT_EQ(0, farLit);
}
} // namespace TerrainPixelTests

namespace TerrainPixelTests
{
// The specular/metallic map as the device samples it: two layers' metallic values, the first where
// the alpha maps' right half weighs it, show as grey on the right half of a quad drawn with the map.
TEST_F(TerrainPixelTest, TheSpecularMetallicMapReachesTheDeviceWithItsLayersWhereTheyWeigh)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    TerrainData& data = NewHillyData();
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.SetAlphamapResolutionRaw(4);
    splats.SetBaseMapResolutionRaw(16);
    splats.SetMaterialRequiresMetallic(true);
    const float metallic[2] = {0.0f, 0.5f};
    for (float value : metallic)
    {
        SplatPrototype layer;
        layer.specularMetallic = Vector4f(1, 0, 0, value);
        splats.GetSplatPrototypes().push_back(layer);
    }
    Texture2D* alpha = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(alpha->GetInstanceID());
    alpha->Reset();
    ASSERT_TRUE(alpha->InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    std::vector<ColorRGBA32> weights(16);
    for (int i = 0; i < 16; ++i)
        weights[(size_t)i] = i % 4 < 2 ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 255, 0, 0);
    alpha->SetPixels32(0, weights.data(), 16);
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(alpha));
    ASSERT_NE(nullptr, splats.GetBasemap());
    Texture2D* map = splats.GetSpecularMetallicMap();
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(4, map->GetDataWidth());
    map->SetFilterMode(kTexFilterNearest);
    map->AwakeFromLoad(0);
    m_Program = realdraw::BuildQuadProgram(api, true);
    ASSERT_NE(0u, m_Program);
    const GfxTextureParam param = {0, 0, map->GetTextureID()};
    m_Device->SetTextures(kShaderFragment, 1, &param);
    m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    realdraw::DrawFullScreenQuad(*m_Device, m_Program);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    // 0.5 is 128 as a byte; at weight 255 it reads (255 x 128) >> 8.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const realdraw::Pixel p = realdraw::At(pixels, kSize, x, y);
            const int grey = x < kSize / 2 ? 0 : 127;
            ASSERT_EQ(grey, p.r) << x << "," << y;
            ASSERT_EQ(grey, p.g) << x << "," << y;
            ASSERT_EQ(grey, p.b) << x << "," << y;
        }
}
} // namespace TerrainPixelTests

namespace TerrainPixelTests
{
namespace
{
// The patch's texture coordinates (attribute 3, the first texture coordinate's place) carried to
// the fragment program; x and z through `m`.
uint32_t BuildTerrainPassProgram(ApiGLES& api, const char* fragment)
{
    const char* vs = "attribute vec4 pos;\nattribute vec2 uv0;\nuniform mat4 m;\nvarying vec2 uv;\n"
                     "void main() { uv = uv0; gl_Position = m * vec4(pos.xyz, 1.0); }\n";
    return realdraw::BuildProgram(api, vs, fragment, {{0, "pos"}, {3, "uv0"}});
}

Texture2D& NewSolidTexture(std::vector<int>& objects, const ColorRGBA32& colour)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    objects.push_back(texture->GetInstanceID());
    texture->Reset();
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    const std::vector<ColorRGBA32> texels(16, colour);
    texture->SetPixels32(0, texels.data(), 16);
    texture->SetFilterMode(kTexFilterNearest);
    texture->AwakeFromLoad(0);
    return *texture;
}
} // namespace

// One red layer at full weight as the device draws the terrain: the patches within the base-map
// distance weigh the layer's texel by the alpha map (1 x 1: 255), those past it sample the base
// map, whose 8-bit sum loses the last step ((255 x 255) >> 8: 254). Both passes are the test's own
// programs of what the terrain shaders do; the patches, their materials and the textures are the
// engine's.
TEST_F(TerrainPixelTest, ARedLayerShows255WithinTheBaseMapDistanceAnd254PastIt)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    // Hills, so that the patches split by distance.
    TerrainData* data = &NewHillyData();
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolutionRaw(4);
    splats.SetBaseMapResolutionRaw(16);
    Texture2D& red = NewSolidTexture(m_Objects, ColorRGBA32(255, 0, 0, 255));
    Texture2D& control = NewSolidTexture(m_Objects, ColorRGBA32(255, 0, 0, 0));
    SplatPrototype layer;
    layer.tileSize = Vector2f(128, 128);
    layer.texture = PPtr<Texture2D>(&red);
    splats.GetSplatPrototypes().push_back(layer);
    splats.GetAlphaTextures().push_back(PPtr<Texture2D>(&control));
    Texture2D* baseMap = splats.GetBasemap();
    ASSERT_NE(nullptr, baseMap);
    baseMap->SetFilterMode(kTexFilterNearest);
    baseMap->AwakeFromLoad(0);

    Material* splatPass = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(splatPass->GetInstanceID());
    Material* basePass = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(basePass->GetInstanceID());
    dynamic_array<Material*> splatPasses(kMemTempAlloc);
    splatPasses.push_back(splatPass);

    // The fixture lets go of m_Program; the other is let go at the end.
    m_Program = BuildTerrainPassProgram(
        api, "precision mediump float;\nvarying vec2 uv;\nuniform sampler2D control;\nuniform sampler2D layer;\n"
             "void main() { gl_FragColor = vec4(texture2D(control, uv).r * texture2D(layer, uv).rgb, 1.0); }\n");
    const uint32_t splatProgram = m_Program;
    uint32_t baseProgram = BuildTerrainPassProgram(
        api, "precision mediump float;\nvarying vec2 uv;\nuniform sampler2D base;\n"
             "void main() { gl_FragColor = vec4(texture2D(base, uv).rgb, 1.0); }\n");
    ASSERT_NE(0u, splatProgram);
    ASSERT_NE(0u, baseProgram);
    // Terrain x and z (0..128) onto the middle 32 x 32 pixels, 4 metres a pixel.
    const float m[16] = {1.0f / 128, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f / 128, 0, 0, -0.5f, -0.5f, 0, 1};
    api.BindProgram(splatProgram);
    api.glUniformMatrix4fv(api.glGetUniformLocation(splatProgram, "m"), 1, GL_FALSE, m);
    api.glUniform1i(api.glGetUniformLocation(splatProgram, "control"), 0);
    api.glUniform1i(api.glGetUniformLocation(splatProgram, "layer"), 1);
    api.BindProgram(baseProgram);
    api.glUniformMatrix4fv(api.glGetUniformLocation(baseProgram, "m"), 1, GL_FALSE, m);
    api.glUniform1i(api.glGetUniformLocation(baseProgram, "base"), 0);

    // Beside the terrain's low-x edge: the near half within 80 metres, the far edge well past it.
    TerrainRenderer renderer(0, PPtr<TerrainData>(data), Vector3f(0, 0, 0));
    renderer.RenderStep1(Vector3f(-20, 10, 64), 0.3f, 60.0f, 720.0f, 0, 4.0f, 80.0f);
    renderer.RenderStep2();
    renderer.RenderStep3(nullptr, 0, false, 0, nullptr, splatPasses, basePass);
    IntermediateRenderers& list = GetRendererScene().GetIntermediateRenderers();
    std::vector<BaseRenderer*> renderers;
    int passes[2] = {0, 0};
    for (const SceneNode& node : list.GetSceneNodes())
    {
        renderers.push_back(node.renderer);
        ++passes[node.renderer->GetMaterial(0) == PPtr<Material>(basePass) ? 1 : 0];
    }
    ASSERT_GT(passes[0], 0) << "no patch within the base-map distance";
    ASSERT_GT(passes[1], 0) << "no patch past the base-map distance";
    AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
    ASSERT_EQ(renderers.size(), (size_t)m_Queue.GetNodeCount());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        ASSERT_NE(nullptr, m_Queue.GetNode(i).renderCallback);
        if (renderers[i]->GetMaterial(0) == PPtr<Material>(basePass))
        {
            const GfxTextureParam base = {0, 0, baseMap->GetTextureID()};
            m_Device->SetTextures(kShaderFragment, 1, &base);
            api.BindProgram(baseProgram);
        }
        else
        {
            const GfxTextureParam both[2] = {{0, 0, control.GetTextureID()}, {1, 1, red.GetTextureID()}};
            m_Device->SetTextures(kShaderFragment, 2, both);
            api.BindProgram(splatProgram);
        }
        m_Queue.GetNode(i).renderCallback(m_Queue, i, channels, 0);
    }
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    m_Queue.Cleanup();
    list.Clear(0);
    // The whole square red at one of the two values; its near column (x 0..4) 255, its far column
    // (x 124..128) 254.
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
        {
            const realdraw::Pixel p = realdraw::At(pixels, kSize, x, y);
            const int expected = x == 16 ? 255 : x == 47 ? 254 : p.r;
            ASSERT_TRUE(p.r == 255 || p.r == 254) << x << "," << y << ": " << (int)p.r;
            ASSERT_EQ(expected, p.r) << x << "," << y;
            ASSERT_EQ(0, p.g) << x << "," << y;
            ASSERT_EQ(0, p.b) << x << "," << y;
        }
    gles::DeleteProgram(api, baseProgram);
}
} // namespace TerrainPixelTests
