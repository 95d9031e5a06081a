// A mesh renderer's node drawn on llvmpipe through its own draw callback, with the world matrix the
// node carries: the mesh shows where the renderer's transform put it, in its vertex colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "MeshRendererTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/MeshNodeBatching.h"

namespace MeshRendererPixelTests
{
// The target is square, so one clip-space unit is 32 pixels on both axes; the sample points below
// assume this size.
const int kSize = 64;

// Draws through a real GLES device instead of a recording one. If no device could be made, SetUp
// stops early, so each test asserts on m_Device before it does anything else.
class MeshRendererPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    MeshRendererPixelTest() : HeadlessGLESTest(kSize, kSize) {}

    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        if (CreateFramedDevice(realgles::PixelTestLevel()) == nullptr)
            return;
        SetGfxDevice(m_Device);
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        MeshRendererTestSupport::RegisterMeshRendererClasses();
    }
    void TearDown() override
    {
        // Without a device the rest of SetUp never ran, so there is nothing of it to undo.
        // Otherwise the queue, the program and the objects go while the device is still current.
        if (m_Device != nullptr)
        {
            m_Queue.Cleanup();
            if (m_Program)
                gles::DeleteProgram(m_Device->GetApi(), m_Program);
            MeshRendererTestSupport::CleanupMeshRendererClasses();
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            SetGfxDevice(nullptr);
        }
        HeadlessGLESTest::TearDown();
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    uint32_t m_Program = 0;
};

TEST_F(MeshRendererPixelTest, ANodeDrawsItsMeshWhereTheRenderersTransformPutsIt)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    // A half-size square in red, moved into the right half of the screen by its transform.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->AwakeFromLoad(4);
    const Vector3f corners[4] = {{-0.25f, -0.25f, 0}, {0.25f, -0.25f, 0}, {0.25f, 0.25f, 0}, {-0.25f, 0.25f, 0}};
    mesh->SetVertices(corners, 4);
    const ColorRGBA32 red(255, 0, 0, 255);
    const ColorRGBA32 colours[4] = {red, red, red, red};
    mesh->SetColors(colours, 4);
    // Both triangles are listed in both windings, for example 0 1 2 and 0 2 1, so the square shows
    // whichever side is culled.
    const uint16_t triangles[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetIndices(triangles, 12, 0, kPrimitiveTriangles));

    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *transform);
    transform->Reset();
    transform->AwakeFromLoad(1);
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(kClassID_MeshFilter, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *filter);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *renderer);
    go->Activate();
    renderer->AwakeFromLoad(0);
    // The renderer is already on the game object, so the filter passes the mesh on to it; the
    // renderer is not given the mesh directly here.
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The move has to come before the queue is filled, because the draw below takes the matrix
    // stored in the node.
    transform->SetPosition(Vector3f(0.5f, 0, 0));

    BaseRenderer* renderers[1] = {renderer};
    AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    const RenderNode& node = m_Queue.GetNode(0);

    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    // The test uploads the node's world matrix itself. No camera is involved, so world units are
    // clip-space units. The upload acts on the program in use, hence the bind first.
    api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE,
                           node.rendererData.transformInfo.worldMatrix.GetPtr());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    node.renderCallback(m_Queue, 0, channels, 0);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());

    // The square spans x 0.25 to 0.75 and y -0.25 to 0.25 in clip space.
    const struct
    {
        int x, y;
        bool red;
    } kPoints[] = {{48, 32, true}, {42, 28, true}, {54, 36, true}, {16, 32, false}, {32, 32, false}, {48, 8, false}, {48, 56, false}};
    // A pixel is (clip + 1) * 32, so the square covers x 40 to 56 and y 24 to 40, around the three
    // red points. (32, 32) would be red if the transform were ignored, as the unmoved square
    // covers 24 to 40 on both axes; (16, 32) would be red if it moved left instead.
    for (const auto& p : kPoints)
    {
        const realdraw::Pixel got = realdraw::At(pixels, kSize, p.x, p.y);
        const bool isRed = got.r > 250 && got.g < 5 && got.b < 5;
        const bool isClear = got.r < 5 && got.g < 5 && got.b < 5;
        EXPECT_TRUE(p.red ? isRed : isClear) << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
    }
}

TEST_F(MeshRendererPixelTest, TenCubesBatchedDrawThePixelsOfTenSingleDraws)
{
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    // A cube with a colour per corner, drawn ten times along a diagonal, turned and scaled.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->AwakeFromLoad(4);
    Vector3f corners[8];
    ColorRGBA32 colours[8];
    for (int c = 0; c < 8; ++c)
    {
        // Bits 0, 1 and 2 of the corner number pick the x, y and z side and the matching colour
        // channel: corner 5 sits at (0.5, -0.5, 0.5) in (255, 40, 255). With 40 as the low value
        // even corner 0 differs from the black background, which the count of drawn pixels needs.
        corners[c] = Vector3f(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 4 ? 0.5f : -0.5f);
        colours[c] = ColorRGBA32(c & 1 ? 255 : 40, c & 2 ? 255 : 40, c & 4 ? 255 : 40, 255);
    }
    mesh->SetVertices(corners, 8);
    mesh->SetColors(colours, 8);
    const uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    ASSERT_TRUE(mesh->SetIndices(faces, 36, 0, kPrimitiveTriangles));
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 10; ++i)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *renderer);
        go->Activate();
        renderer->AwakeFromLoad(0);
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        // The centres run from (-0.8, -0.7) to (0.73, 0.65). At scale 0.2 a corner is at most
        // about 0.173 from its centre, so no cube is cut off at the edge of clip space.
        transform->SetPositionAndRotation(Vector3f(-0.8f + 0.17f * (float)i, -0.7f + 0.15f * (float)i, 0.0f),
                                          AxisAngleToQuaternion(NormalizeSafe(Vector3f(1, 1, (float)i)), 0.3f * (float)i));
        transform->SetLocalScale(Vector3f(0.2f, 0.2f, 0.2f));
        renderers.push_back(renderer);
    }
    AddRenderersToRenderNodeQueue(renderers.data(), 10, m_Queue);
    ASSERT_EQ(10u, m_Queue.GetNodeCount());
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));

    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    const GLint matrix = api.glGetUniformLocation(m_Program, "m");
    for (unsigned i = 0; i < 10; ++i)
    {
        // Each cube needs its own matrix before its callback, since its vertices are still in mesh
        // space.
        const RenderNode& node = m_Queue.GetNode(i);
        api.glUniformMatrix4fv(matrix, 1, GL_FALSE, node.rendererData.transformInfo.worldMatrix.GetPtr());
        node.renderCallback(m_Queue, i, channels, 0);
    }
    const std::vector<uint8_t> single = realdraw::ReadPixels(api, kSize, kSize);

    // The batch's vertices are in world space already.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
    // A cube's own matrix here would apply its transform a second time. The location found earlier
    // still holds, as the program is the same.
    api.glUniformMatrix4fv(matrix, 1, GL_FALSE, Matrix4x4f::identity.GetPtr());
    std::vector<BatchInstanceData> instances;
    for (unsigned i = 0; i < 10; ++i)
        instances.push_back({i, 0});
    RenderMultipleData data = {instances.data(), 10, true, 0};
    // The counters start afresh here, so the ten single draws do not count towards the batch
    // figures.
    m_Device->GetFrameStats().ResetFrame();
    m_Device->GetFrameStats().BeginFrameStats();
    m_Queue.GetNode(0).renderMultipleCallback(m_Queue, data, channels);
    // The picture alone does not tell how it was drawn; these counts show that the ten cubes went
    // out as one dynamic batch.
    EXPECT_EQ(1u, m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kDynamicBatches]);
    EXPECT_EQ(10u, m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kDynamicBatchedMeshes]);
    const std::vector<uint8_t> batched = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());

    size_t drawn = 0, different = 0;
    // Pixels are four bytes apart and the fourth byte is not compared. A pixel counts as different
    // once, when a channel is off by more than 2 levels, which leaves room for rounding between
    // the two ways of drawing.
    for (size_t p = 0; p < single.size(); p += 4)
    {
        drawn += single[p] != 0 || single[p + 1] != 0 ? 1 : 0;
        for (size_t k = 0; k < 3; ++k)
            if (std::abs((int)single[p + k] - (int)batched[p + k]) > 2)
            {
                ++different;
                break;
            }
    }
    // Two blank images would also agree, so a minimum of covered pixels is required. A cube 0.2
    // wide covers about 6.4 by 6.4 pixels, so ten reach roughly 400 before overlap.
    EXPECT_LT(200u, drawn);
    EXPECT_EQ(0u, different) << "of " << drawn << " drawn pixels";
}
} // namespace MeshRendererPixelTests
