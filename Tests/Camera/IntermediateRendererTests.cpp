// A mesh intermediate renderer drawn outside the node queue: its sub-mesh on the current device,
// with its own properties handed over first, and nothing once its mesh has been deleted.
#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Meshes/MeshesTestSupport.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

// A recording device logs draws and calls, and the renderer is judged by what lands in that log.
// The fixture sets up the device, then the runtime initializers, then the test meshes, and on the
// way out it ends the meshes before the device. One renderer passes through three states in a
// fixed order: no properties, copied properties, deleted mesh. The log is cleared before each draw
// so that calls from one state do not count in the next.
class MeshIntermediateDrawTest : public gfxtest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_TestMeshes.Begin();
    }
    void TearDown() override
    {
        m_TestMeshes.End();
        RecordingDeviceTest::TearDown();
    }
    MeshesTest::TestMeshes m_TestMeshes;
};

TEST_F(MeshIntermediateDrawTest, RenderSubMeshDrawsTheSubMeshWithItsPropertiesUntilTheMeshIsDeleted)
{
    Mesh& mesh = m_TestMeshes.Add();
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.SetVertices(positions, 4);
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[3] = {0, 2, 3};
    mesh.SetSubMeshCount(2, false);
    ASSERT_TRUE(mesh.SetIndices(first, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles));
    mesh.CreateMesh();

    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    ASSERT_NE(nullptr, renderer);
    // The bounds are a centre of 0.5 and half sizes of 0.5 in x and y, which covers the unit quad
    // built above.
    renderer->Initialize(identity, &mesh, AABB(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0)), PPtr<Material>(), 0,
                         kShadowCastingOff, false, 1);
    ChannelAssigns channels;
    // The mesh has been given positions and nothing else, so that is the one channel bound.
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);

    m_Device->ClearLog();
    renderer->RenderSubMesh(1, channels);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    ASSERT_EQ(1u, m_Device->GetDraws()[0].ranges.size());
    EXPECT_EQ(6u, m_Device->GetDraws()[0].ranges[0].firstIndexByte) << "sub-mesh 1 starts after three 16-bit indices";
    EXPECT_TRUE(m_Device->CallsNamed("SetShaderPropertiesCopied").empty()) << "no properties of its own yet";

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(ZazovoDor::FastPropertyName("_Tint"), 0.5f);
    renderer->CopyCustomPropertiesFrom(sheet);
    m_Device->ClearLog();
    renderer->RenderSubMesh(0, channels);
    EXPECT_EQ(1u, m_Device->CallsNamed("SetShaderPropertiesCopied").size());
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(0u, m_Device->GetDraws()[0].ranges[0].firstIndexByte);

    // The mesh object still exists at this point, so the empty log that follows comes from this
    // notification and not from a mesh that can no longer be found.
    renderer->OnAssetDeleted();
    m_Device->ClearLog();
    renderer->RenderSubMesh(0, channels);
    EXPECT_TRUE(m_Device->GetDraws().empty());
    EXPECT_TRUE(m_Device->CallsNamed("SetShaderPropertiesCopied").empty());
    delete renderer;
}
