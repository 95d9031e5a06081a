// A canvas rebuilt on the OpenGL ES device and its draw calls drawn from the canvas's own buffers on
// llvmpipe: a red element under a green one of another texture land at their pixels, the green one
// on top where they overlap (hierarchy order), through the 60-byte vertex layout and its declaration.
#include <gtest/gtest.h>

#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/UI/CanvasGeometry.h"
#include "UI/UITestSupport.h"

namespace CanvasPixelTests
{
// Turns two coloured quads into canvas instructions, batches them with the canvas jobs, draws each
// resulting sub-batch with a plain matrix and vertex colour program, and compares the pixels read
// back with a computed picture. The fixture holds the meshes, instructions, batches and program,
// so that TearDown can release them even when an assertion ends the test early. Releasing needs
// the device, which stays current until the last of them is gone.
const int kSize = 64;

class CanvasPixelTest : public realdraw::HeadlessGLESTest
{
protected:
    CanvasPixelTest() : HeadlessGLESTest(kSize, kSize) {}

    void SetUp() override
    {
        HeadlessGLESTest::SetUp();
        // Nothing below has started at this point, so TearDown skips its matching clean-up when
        // the device is null.
        if (CreateFramedDevice(realgles::PixelTestLevel()) == nullptr)
            return;
        SetGfxDevice(m_Device);
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        Object::StaticInitialize();
        Mesh::RegisterClass();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Batches.Destroy();
            // Passing null drops the instruction's reference to the mesh data before the meshes
            // themselves are destroyed.
            for (UI::UIInstruction& instruction : m_Instructions)
                instruction.SetMeshData(nullptr);
            for (Mesh* mesh : m_Meshes)
                DestroySingleObject(mesh);
            Object::StaticDestroy();
            if (m_Program)
                gles::DeleteProgram(m_Device->GetApi(), m_Program);
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
            SetGfxDevice(nullptr);
        }
        HeadlessGLESTest::TearDown();
    }

    Mesh& NewMesh()
    {
        // The vector stores pointers, so a returned reference stays valid when later calls make it
        // grow.
        m_Meshes.push_back(UITest::ProduceMesh());
        return *m_Meshes.back();
    }
    // A white quad of the unit square placed by the element's canvas transform over the pixels
    // (x0, y0)-(x1, y1), tinted by the element colour.
    void AddElement(int material, float x0, float y0, float x1, float y1, uint32_t texture, const ColorRGBAf& color)
    {
        Mesh& mesh = NewMesh();
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
        mesh.SetVertices(positions, 4);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        Matrix4x4f toCanvas;
        // The far corner (1, 1) lands on (x1, y1): for x from 16 to 48 the scale is 32 and the
        // offset 16, giving 1 * 32 + 16 = 48.
        toCanvas.SetScale(Vector3f(x1 - x0, y1 - y0, 1));
        toCanvas.SetPosition(Vector3f(x0, y0, 0));
        UI::UIInstruction instruction = UITest::MakeMeshInstruction(mesh, {material}, toCanvas);
        instruction.mainTexture = TextureID(texture);
        instruction.color = color;
        // The order of the calls is the hierarchy order: a later element belongs on top.
        m_Instructions.push_back(instruction);
    }

    std::vector<Mesh*> m_Meshes;
    std::vector<UI::UIInstruction> m_Instructions;
    UI::Batches m_Batches;
    uint32_t m_Program = 0;
};

TEST_F(CanvasPixelTest, DrawCallsFromTheCanvasBuffersPutElementsAtTheirPixelsInHierarchyOrder)
{
    // The plain return in SetUp does not stop the test body, so a missing device has to be caught
    // here.
    ASSERT_NE(nullptr, m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Program = realdraw::BuildMatrixVertexColorProgram(api);
    ASSERT_NE(0u, m_Program);

    const int material = NewMesh().GetInstanceID(); // any loaded object passes the material lookup
    // Both elements share one material, so the texture IDs 2 and 1 are what keeps them in separate
    // draw calls.
    AddElement(material, 8, 8, 24, 40, 2, ColorRGBAf(1, 0, 0, 1));
    AddElement(material, 16, 16, 48, 32, 1, ColorRGBAf(0, 1, 0, 1));
    const UI::CanvasJobData job = {1, 0.1f, 1};
    // 8 and 12 are the totals of two quads with 4 vertices and 6 indices each.
    UI::ScheduleUIJobsForInstructions(m_Batches, (uint32_t)m_Instructions.size(), m_Instructions.data(), 1.0f, 8, 12, job);
    ASSERT_EQ(2u, m_Batches.subBatchCount) << "two textures over each other: two draw calls";
    ASSERT_NE(nullptr, m_Batches.vertexDeclaration);
    // The fence goes to the device ahead of the draws that read the buffers, and the zero keeps
    // the batches from holding it afterwards.
    m_Device->PutGeometryJobFence(m_Batches.geometryJobFence);
    m_Batches.geometryJobFence = 0;

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // glUniformMatrix4fv writes to the program in use, so the binding has to come first.
    api.BindProgram(m_Program);
    // Canvas pixels to clip space.
    Matrix4x4f toClip;
    // Canvas x = 16 becomes 16 * 2 / 64 - 1 = -0.5, and 0 and 64 reach the clip edges -1 and 1, so
    // whole canvas units fall on pixel borders.
    toClip.SetScale(Vector3f(2.0f / kSize, 2.0f / kSize, 1));
    toClip.SetPosition(Vector3f(-1, -1, 0));
    api.glUniformMatrix4fv(api.glGetUniformLocation(m_Program, "m"), 1, GL_FALSE, toClip.GetPtr());
    const VertexStreamSource stream = {m_Batches.vertexBuffer->GetBuffer(), m_Batches.vertexStride};
    // Both quads lie at z = 0, so the ascending order of the sub-batches matters for the overlap.
    for (uint32_t s = 0; s < m_Batches.subBatchCount; ++s)
        m_Device->DrawBuffers(m_Batches.indexBuffer->GetBuffer(), &stream, 1, &m_Batches.subBatches[s].range, 1,
                              m_Batches.vertexDeclaration, channels);
    const std::vector<uint8_t> pixels = realdraw::ReadPixels(api, kSize, kSize);
    ASSERT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    EXPECT_EQ("", realdraw::FirstMismatch(pixels, kSize, kSize, 0, [](int x, int y) {
        // The upper bounds are exclusive because pixel 47 has its centre at 47.5, inside the quad,
        // and pixel 48 at 48.5, outside.
        const bool green = x >= 16 && x < 48 && y >= 16 && y < 32;
        const bool red = x >= 8 && x < 24 && y >= 8 && y < 40;
        // Green is tested first, so a shared pixel such as (20, 20) must be green.
        return green ? realdraw::Pixel{0, 255, 0, 255} : red ? realdraw::Pixel{255, 0, 0, 255} : realdraw::Pixel{0, 0, 0, 255};
    }));
}
} // namespace CanvasPixelTests
