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
#include "Runtime/Meshes/MeshVertexFormatManager.h"

namespace MeshRendererPixelTests
{
const int kSize = 64;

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
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    transform->SetPosition(Vector3f(0.5f, 0, 0));

    BaseRenderer* renderers[1] = {renderer};
    AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    const RenderNode& node = m_Queue.GetNode(0);

    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    api.BindProgram(m_Program);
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
    for (const auto& p : kPoints)
    {
        const realdraw::Pixel got = realdraw::At(pixels, kSize, p.x, p.y);
        const bool isRed = got.r > 250 && got.g < 5 && got.b < 5;
        const bool isClear = got.r < 5 && got.g < 5 && got.b < 5;
        EXPECT_TRUE(p.red ? isRed : isClear) << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
    }
}
} // namespace MeshRendererPixelTests
