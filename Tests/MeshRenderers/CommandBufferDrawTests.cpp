// Command-buffer draws of mesh renderers and meshes on a recording device: a renderer's draw goes
// through the renderer's own render node, a mesh draw gets the mesh nodes' render data, each applied
// pass draws once, and every reference a run takes goes back.
#include <gtest/gtest.h>

#include "MeshRendererTestSupport.h"
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Camera/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/Meshes/Renderers/MeshNodeDrawing.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace CommandBufferDrawTests
{
using MeshRendererTestSupport::MeshRendererTest;

// Programs "compile" from any text, so passes set up and report channels.
class ProgramDevice : public RecordingGfxDevice
{
    class Program : public GpuProgram
    {
    };

public:
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) override
    {
        return OSTRA_NEW(Program, kMemShader)();
    }
    void DestroySubProgram(ZazovoDor::SubProgram* subProgram) override { OSTRA_DELETE(subProgram, kMemShader); }
};

const char* const kTwoPassShader =
    "Shader \"Test/CommandBufferMeshTwoPass\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Program \"vp\" { SubProgram { \"v\" } }\n"
    "    Program \"fp\" { SubProgram { \"f\" } }\n"
    "  }\n"
    "  Pass {\n"
    "    Program \"vp\" { SubProgram { \"v\" } }\n"
    "    Program \"fp\" { SubProgram { \"f\" } }\n"
    "  }\n"
    "}\n"
    "}\n";

class CommandBufferDrawTest : public MeshRendererTest
{
protected:
    void SetUp() override
    {
        MeshRendererTest::SetUp();
        // The same recording, with programs that set up.
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = new ProgramDevice();
        SetGfxDevice(m_Device);
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
    }
    Material& NewTwoPassMaterial()
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(shader->GetInstanceID());
        shader->Reset();
        shader->SetScript(core::string(kTwoPassShader));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(material->GetInstanceID());
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        return *material;
    }
    static int RefCountOf(const ThreadSharedObject& object) { return object.GetRefCount(); }
};
} // namespace CommandBufferDrawTests

using namespace CommandBufferDrawTests;

TEST_F(CommandBufferDrawTest, RendererAndMeshDrawsDrawEachAppliedPassAndGiveBackWhatTheyTook)
{
    Mesh& mesh = NewQuadMesh();
    MeshRenderer& renderer = NewRenderer(&mesh);
    Material& material = NewTwoPassMaterial();
    Mesh& other = NewQuadMesh(3.0f);
    const int meshBefore = RefCountOf(mesh.GetSharedData());
    const int otherBefore = RefCountOf(other.GetSharedData());

    RenderingCommandBuffer* buffer = OSTRA_NEW(RenderingCommandBuffer, kMemRenderer)();
    buffer->AddDrawRenderer(&renderer, &material, 0, -1);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(0, 2, 0));
    buffer->AddDrawMesh(matrix, &other, &material, 0, 1, nullptr);

    RenderNodeQueue queue(kMemTempAlloc);
    FlattenCommandBuffer(*buffer, *g_SharedPassContext, queue);
    ASSERT_EQ(2u, queue.GetArraySize());
    // The renderer's node is its own (its mesh, its draw callback); the mesh draw's holds that mesh.
    EXPECT_EQ(mesh.GetInternalMeshID(), queue.GetNode(0).meshID);
    EXPECT_EQ(&DrawUtil::DrawMeshRawFromNodeQueue, queue.GetNode(0).renderCallback);
    EXPECT_EQ(other.GetInternalMeshID(), queue.GetNode(1).meshID);
    EXPECT_EQ(&DrawUtil::CleanupDrawMeshRawFromNodeQueue, queue.GetNode(1).cleanupCallback);
    EXPECT_EQ(meshBefore + 1, RefCountOf(mesh.GetSharedData()));
    EXPECT_EQ(otherBefore + 1, RefCountOf(other.GetSharedData()));

    m_Device->ClearLog();
    ExecuteCommandBuffer(*buffer, *g_SharedPassContext, queue);
    // Two passes of the renderer's draw, one of the mesh draw, each from its own mesh.
    ASSERT_EQ(3u, m_Device->GetDraws().size());
    EXPECT_EQ(m_Device->GetDraws()[0].vertexBuffer, m_Device->GetDraws()[1].vertexBuffer);
    EXPECT_NE(m_Device->GetDraws()[0].vertexBuffer, m_Device->GetDraws()[2].vertexBuffer);

    buffer->Cleanup();
    queue.Cleanup();
    EXPECT_EQ(meshBefore, RefCountOf(mesh.GetSharedData()));
    EXPECT_EQ(otherBefore, RefCountOf(other.GetSharedData()));
    buffer->Release();
}
