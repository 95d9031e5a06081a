// Mesh nodes drawn as runs through their draw-multiple callback, on a recording device: small meshes
// merge into dynamic batches, a mirrored node or a large mesh breaks a run and draws alone, disabled
// batching draws every node, and nodes of one static batch become one draw with a range each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeshRendererTestSupport.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/Renderers/MeshNodeBatching.h"

namespace MeshNodeBatchingTests
{
class MeshNodeBatchingTest : public MeshRendererTestSupport::MeshRendererTest
{
protected:
    void TearDown() override
    {
        m_Queue.Cleanup();
        MeshRendererTest::TearDown();
    }

    Mesh& GridMesh(int vertices)
    {
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        for (int v = 0; v < vertices; ++v)
            positions.push_back(Vector3f(0.01f * (float)v, (float)(v % 2), 0.0f));
        for (int v = 0; v + 2 < vertices; v += 3)
            indices.insert(indices.end(), {(uint16_t)v, (uint16_t)(v + 1), (uint16_t)(v + 2)});
        // The sub-mesh spans every vertex.
        indices.insert(indices.end(), {0, 1, (uint16_t)(vertices - 1)});
        return NewMesh(positions, indices);
    }

    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& line : m_Device->GetLog())
            n += line.compare(0, part.size(), part) == 0 ? 1 : 0;
        return n;
    }

    // Extracts the renderers' nodes and draws them as one run.
    void DrawRun(const std::vector<MeshRenderer*>& renderers, bool dynamicBatching, const std::vector<int>& subsets = {},
                 int shaderChannels = 1)
    {
        m_Queue.Cleanup();
        m_Queue.SetNodeCount(0);
        std::vector<BaseRenderer*> bases(renderers.begin(), renderers.end());
        AddRenderersToRenderNodeQueue(bases.data(), (unsigned)bases.size(), m_Queue);
        ASSERT_EQ(renderers.size(), m_Queue.GetNodeCount());
        std::vector<BatchInstanceData> instances;
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            EXPECT_EQ(&RenderMultipleMeshes, m_Queue.GetNode(i).renderMultipleCallback);
            instances.push_back({i, subsets.empty() ? 0 : subsets[i]});
        }
        RenderMultipleData data = {instances.data(), (uint32_t)instances.size(), dynamicBatching, 0};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // More channels the shader reads: normal, colour, first texture coordinates.
        if (shaderChannels > 1)
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        if (shaderChannels > 2)
            channels.Bind(kShaderChannelColor, kVertexCompColor);
        if (shaderChannels > 3)
            channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        m_Device->ClearLog();
        RenderMultipleMeshes(m_Queue, data, channels);
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
};

TEST_F(MeshNodeBatchingTest, RunsBatchWhereTheyMayAndBreakAtANodeThatMayNot)
{
    struct Case
    {
        const char* what;
        std::vector<int> vertices; // per node; negative: the node is mirrored
        bool dynamicBatching;
        int shaderChannels;
        size_t batches, batchedMeshes, singleDraws;
    } kCases[] = {
        {"three small meshes", {6, 6, 6}, true, 1, 1, 3, 0},
        {"batching off", {6, 6, 6}, false, 1, 0, 0, 3},
        {"a mirrored node between two pairs", {6, 6, -6, 6, 6}, true, 1, 2, 4, 1},
        {"301 vertices never batch", {6, 301, 6}, true, 1, 0, 0, 3},
        {"300 vertices and 3 channels batch", {6, 300}, true, 3, 1, 2, 0},
        {"300 vertices and 4 channels do not", {6, 300}, true, 4, 0, 0, 2},
    };
    for (const Case& c : kCases)
    {
        std::vector<MeshRenderer*> renderers;
        for (size_t i = 0; i < c.vertices.size(); ++i)
        {
            const int v = c.vertices[i] < 0 ? -c.vertices[i] : c.vertices[i];
            MeshRenderer& renderer = NewRenderer(&GridMesh(v));
            renderer.GetTransform().SetPosition(Vector3f((float)i, 0, 0));
            if (c.vertices[i] < 0)
                renderer.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
            renderers.push_back(&renderer);
        }
        DrawRun(renderers, c.dynamicBatching, {}, c.shaderChannels);
        EXPECT_EQ(c.batches, Count("BeginDynamicBatching")) << c.what;
        EXPECT_EQ(c.batchedMeshes, Count("DynamicBatchMesh")) << c.what;
        // A batch draws its chunk through the dynamic VBO; the single draws are the nodes' own.
        EXPECT_EQ(c.singleDraws, m_Device->GetDraws().size() - c.batches) << c.what;
        m_Queue.Cleanup();
    }
}

TEST_F(MeshNodeBatchingTest, NodesDrawnOneByOneEachDrawTheirOwnMesh)
{
    // Consecutive nodes of one mesh share one extraction; a node of another mesh in between, or a
    // return to the first, must still draw its own buffers and range. Mirrored nodes never batch.
    Mesh& small = GridMesh(6);
    Mesh& large = GridMesh(9);
    struct Case
    {
        const char* what;
        std::vector<int> meshes; // 0 small, 1 large; negative: mirrored (-1 small, -2 large)
        bool dynamicBatching;
    } kCases[] = {
        {"batching off", {0, 0, 1, 0, 1, 1}, false},
        {"mirrored nodes between batchable ones", {0, -1, -2, 0}, true},
    };
    for (const Case& c : kCases)
    {
        std::vector<MeshRenderer*> renderers;
        for (int m : c.meshes)
        {
            MeshRenderer& renderer = NewRenderer(m == 0 || m == -1 ? &small : &large);
            renderer.GetTransform().SetPosition(Vector3f((float)renderers.size(), 0, 0));
            if (m < 0)
                renderer.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
            renderers.push_back(&renderer);
        }
        // What each node draws on its own is what it must draw in the run.
        std::vector<RecordingGfxDevice::Draw> alone;
        for (MeshRenderer* renderer : renderers)
        {
            DrawRun({renderer}, c.dynamicBatching);
            ASSERT_EQ(1u, m_Device->GetDraws().size()) << c.what;
            alone.push_back(m_Device->GetDraws()[0]);
        }
        DrawRun(renderers, c.dynamicBatching);
        EXPECT_EQ(0u, Count("BeginDynamicBatching")) << c.what;
        const std::vector<RecordingGfxDevice::Draw>& draws = m_Device->GetDraws();
        ASSERT_EQ(alone.size(), draws.size()) << c.what;
        for (size_t i = 0; i < draws.size(); ++i)
        {
            EXPECT_EQ(alone[i].vertexBuffer, draws[i].vertexBuffer) << c.what << " node " << i;
            EXPECT_EQ(alone[i].indexBuffer, draws[i].indexBuffer) << c.what << " node " << i;
            ASSERT_EQ(1u, draws[i].ranges.size()) << c.what << " node " << i;
            EXPECT_EQ(alone[i].ranges[0].indexCount, draws[i].ranges[0].indexCount) << c.what << " node " << i;
            EXPECT_EQ(alone[i].ranges[0].vertexCount, draws[i].ranges[0].vertexCount) << c.what << " node " << i;
        }
        EXPECT_NE(alone.front().vertexBuffer, alone[2].vertexBuffer) << c.what;
        m_Queue.Cleanup();
    }
}

TEST_F(MeshNodeBatchingTest, NodesOfOneStaticBatchBecomeOneDrawWithARangeEach)
{
    // Two sub-meshes of one combined mesh, drawn by two renderers of the batch.
    Mesh& combined = GridMesh(12);
    const uint16_t first[3] = {0, 1, 2}, second[6] = {3, 4, 5, 6, 7, 8};
    combined.SetSubMeshCount(2, false);
    ASSERT_TRUE(combined.SetIndices(first, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(combined.SetIndices(second, 6, 1, kPrimitiveTriangles));
    std::vector<MeshRenderer*> renderers;
    for (uint32_t i = 0; i < 2; ++i)
    {
        MeshRenderer& renderer = NewRenderer(&combined);
        dynamic_array<PPtr<Material> > materials;
        materials.push_back(PPtr<Material>());
        dynamic_array<uint32_t> subsets;
        subsets.push_back(i);
        renderer.SetMaterialArray(materials, subsets);
        renderers.push_back(&renderer);
    }
    DrawRun(renderers, true, {0, 1});
    ASSERT_NE(0u, m_Queue.GetNode(0).staticBatchIndex);
    EXPECT_EQ(0u, Count("BeginDynamicBatching"));
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const std::vector<DrawBuffersRange>& ranges = m_Device->GetDraws()[0].ranges;
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(3u, ranges[0].indexCount);
    EXPECT_EQ(6u, ranges[1].indexCount);
    EXPECT_EQ(ranges[0].firstIndexByte + 6u, ranges[1].firstIndexByte);
}
} // namespace MeshNodeBatchingTests
