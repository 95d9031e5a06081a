// A mesh the render thread deforms from (its blend shapes, its bone weights and their 1- and 2-bone
// caches) carries the CPU fence the skinning set: whatever frees or rewrites that data waits on the
// fence first. The device here hands out fences and records, at each wait, what the mesh still
// holds; no render thread runs, so nothing depends on timing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "MeshesTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"

using namespace MeshesTest;

namespace meshfencetest
{
class FenceRecordingDevice : public RecordingGfxDevice
{
public:
    struct Wait
    {
        uint32_t fence;
        size_t shapeVertices; // what the watched mesh held when the wait began
        size_t boneWeights;
    };
    uint32_t InsertCPUFence() override { return ++m_LastFence; }
    void WaitOnCPUFence(uint32_t fence) override
    {
        waits.push_back(Wait{fence, watched != nullptr ? watched->GetBlendShapeData().vertices.size() : 0,
                             watched != nullptr ? watched->GetBoneWeights().size() : 0});
    }
    Mesh* watched = nullptr;
    std::vector<Wait> waits;

private:
    uint32_t m_LastFence = 0;
};
} // namespace meshfencetest

class MeshRenderThreadReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_TestMeshes.Begin();
    }
    void TearDown() override
    {
        m_Device.watched = nullptr;
        m_TestMeshes.End();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Three vertices, one triangle, one bone per vertex and a one-frame blend shape moving each;
    // the 2-bone cache built as the skinning builds it.
    void MakeSkinned(Mesh& mesh)
    {
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.SetVertices(positions, 3);
        const uint16_t triangle[3] = {0, 1, 2};
        ASSERT_TRUE(mesh.SetIndices(triangle, 3, 0, kPrimitiveTriangles));
        BoneInfluence weights[3] = {};
        for (BoneInfluence& w : weights)
            w.weight[0] = 1.0f;
        ASSERT_TRUE(mesh.SetBoneWeights(weights, 3));
        BlendShapeData shapes;
        BlendShape frame;
        const Vector3f deltas[3] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
        SetBlendShapeVertices(deltas, nullptr, nullptr, shapes.vertices, frame, 3);
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        BlendShapeChannel channel;
        InitializeChannel("Lift", 0, 1, channel);
        shapes.channels.push_back(channel);
        mesh.SwapBlendShapeData(shapes);
        ASSERT_NE(nullptr, mesh.GetSkinInfluence(2));
    }

    meshfencetest::FenceRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    TestMeshes m_TestMeshes;
};

TEST_F(MeshRenderThreadReadTest, ChangesToWhatTheRenderThreadDeformsFromWaitOnItsFenceFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> change;
    };
    const Vector3f four[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const Case cases[] = {
        {"blend shapes replaced", [](Mesh& mesh) { mesh.SwapBlendShapeData(BlendShapeData()); }},
        {"cleared", [](Mesh& mesh) { mesh.Clear(false); }},
        {"cleared keeping the layout", [](Mesh& mesh) { mesh.Clear(true); }},
        {"vertex count changed", [&four](Mesh& mesh) { mesh.SetVertices(four, 4); }},
        {"bone weights removed", [](Mesh& mesh) { mesh.SetBoneWeights(nullptr, 0); }},
        {"uploaded", [](Mesh& mesh) { mesh.UploadMeshData(false); }},
        {"destroyed", [](Mesh& mesh) { DestroySingleObject(&mesh); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The destroyed case's mesh is not the fixture's: it goes in the case itself.
        Mesh* mesh = std::string(c.name) == "destroyed" ? NewMesh() : &m_TestMeshes.Add();
        MakeSkinned(*mesh);
        m_Device.waits.clear();
        const uint32_t fence = m_Device.InsertCPUFence();
        mesh->SetRenderThreadReadFence(fence);
        m_Device.watched = mesh;
        c.change(*mesh);
        m_Device.watched = nullptr;
        EXPECT_EQ(1u, m_Device.waits.size());
        if (m_Device.waits.size() != 1)
            continue;
        EXPECT_EQ(fence, m_Device.waits[0].fence);
        EXPECT_EQ(3u, m_Device.waits[0].shapeVertices) << "the blend shapes were still whole";
        EXPECT_EQ(3u, m_Device.waits[0].boneWeights) << "the bone weights were still whole";
    }
    // A passed fence is not waited on again.
    Mesh& mesh = m_TestMeshes.Add();
    MakeSkinned(mesh);
    m_Device.waits.clear();
    mesh.SetRenderThreadReadFence(m_Device.InsertCPUFence());
    mesh.Clear(false);
    mesh.UploadMeshData(false);
    EXPECT_EQ(1u, m_Device.waits.size());
}
