// Dynamic batching on the mesh side: which sub-meshes may join, how far a run goes, and a run drawn
// as one batch through the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "MeshesTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBatching.h"

using namespace MeshesTest;

namespace MeshBatchingTestsSupport
{
// One bit per shader channel, so that a set of channels can be passed as a single mask.
const uint32_t kPositions = 1u << kShaderChannelVertex;
const uint32_t kNormals = 1u << kShaderChannelNormal;
const uint32_t kColours = 1u << kShaderChannelColor;
const uint32_t kUV0 = 1u << kShaderChannelTexCoord0;

// Points at the mesh's shared data without taking a reference, so the mesh has to outlive the
// candidate. The flags keep their defaults, and tests that need them set do so on the returned
// copy.
DynamicBatchCandidate Candidate(const Mesh& mesh, uint32_t subMesh = 0)
{
    DynamicBatchCandidate c;
    c.data = &mesh.GetSharedData();
    c.subMesh = subMesh;
    return c;
}
} // namespace MeshBatchingTestsSupport
using namespace MeshBatchingTestsSupport;

// Draws go to a recording device, so tests can read back the vertex and index bytes a batch
// submitted instead of looking at pixels.
class MeshBatching : public gfxtest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // Set to a fixed value so that the tests do not depend on what the capabilities held
        // before.
        GetGraphicsCaps().defaultStreamChannels = kNormals | kColours | (1u << kShaderChannelTangent);
        m_Meshes.Begin();
    }
    void TearDown() override
    {
        // The meshes end before the base class takes the device down.
        m_Meshes.End();
        RecordingDeviceTest::TearDown();
    }
    // vertexCount positions along x (with normals and colours when asked), `indices` indices of the topology.
    Mesh& Make(uint32_t vertexCount, uint32_t indexCount, int topology = kPrimitiveTriangles, bool normals = false,
               bool colours = false)
    {
        Mesh& mesh = m_Meshes.Add();
        std::vector<Vector3f> positions(vertexCount);
        // Vertices zigzag between y = 0 and y = 1. The strip test relies on vertex 1 having y = 1.
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f((float)v, (float)(v % 2), 0);
        mesh.SetVertices(positions.data(), vertexCount);
        if (normals)
        {
            std::vector<Vector3f> n(vertexCount, Vector3f(0, 0, 1));
            mesh.SetNormals(n.data(), vertexCount);
        }
        if (colours)
        {
            std::vector<ColorRGBA32> c(vertexCount, ColorRGBA32(10, 20, 30, 40));
            mesh.SetColors(c.data(), vertexCount);
        }
        std::vector<uint16_t> indices(indexCount);
        // Indices wrap around the vertices, so a mesh with fewer indices than vertices uses only
        // the first few: Make(300, 3) refers to vertices 0 to 2. The vertex count must not be 0
        // when indices are asked for.
        for (uint32_t i = 0; i < indexCount; ++i)
            indices[i] = (uint16_t)(i % vertexCount);
        EXPECT_TRUE(mesh.SetIndices(indices.data(), indexCount, 0, topology));
        return mesh;
    }
    TestMeshes m_Meshes;
};

TEST_F(MeshBatching, WhichMeshesMayJoinABatch)
{
    Mesh& three = Make(300, 3);
    Mesh& over = Make(301, 3);
    Mesh& noIndices = Make(4, 0);
    // Removes the sub-mesh as well, leaving a mesh that has vertices but nothing to index them
    // with.
    noIndices.SetSubMeshCount(0, false);
    struct Row
    {
        const char* what;
        const Mesh* mesh;
        // Passed to the check as its own argument rather than read from the mesh, which is why the
        // rows state it.
        uint32_t vertices;
        uint32_t mask;
        bool joins;
    } rows[] = {
        {"301 vertices", &over, 301, kPositions, false},
        {"300 vertices x 4 channels", &three, 300, kPositions | kNormals | kColours | kUV0, false},
        {"300 vertices x 3 channels", &three, 300, kPositions | kNormals | kColours, true},
        {"no CPU indices", &noIndices, 4, kPositions, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.joins, CanDynamicBatchMesh(row.mesh->GetSharedData(), row.vertices, row.mask)) << row.what;
    // Asking for the third texture coordinate also brings in the first and second, while positions
    // and colours pass through unchanged.
    EXPECT_EQ(kColours | kUV0 | (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTexCoord2) | kPositions,
              WidenDynamicBatchChannels(kPositions | kColours | (1u << kShaderChannelTexCoord2)));
}

TEST_F(MeshBatching, ARunEndsBeforeTheMeshThatWouldPassItsLimits)
{
    // The first pair would come to 16,002 + 15,999 = 32,001 indices, just past 32,000. With 15,996
    // the sum is 31,998, the largest multiple of three that fits.
    Mesh& big = Make(300, 16002);
    Mesh& pushesOver = Make(300, 15999); // 32,001 in all
    Mesh& fits = Make(300, 15996);
    Mesh& lineStrip = Make(4, 4, kPrimitiveLineStrip);
    Mesh& small = Make(4, 6);
    Mesh& strip = Make(4, 4, kPrimitiveTriangleStrip);

    DynamicBatchRun run;
    ASSERT_TRUE(run.Start(Candidate(big), kPositions, true));
    // A refused mesh leaves the run as it was: the next one is still accepted, and the totals
    // below count two meshes only.
    EXPECT_FALSE(run.TryAdd(Candidate(pushesOver)));
    EXPECT_TRUE(run.TryAdd(Candidate(fits)));
    EXPECT_EQ(31998u, run.GetIndexTotal());
    EXPECT_EQ(600u, run.GetVertexTotal());
    EXPECT_EQ(2u, run.GetCount());

    EXPECT_FALSE(run.Start(Candidate(lineStrip), kPositions, true)) << "a line strip never batches";
    EXPECT_FALSE(run.Start(Candidate(small), kPositions, false)) << "batching not allowed";
    DynamicBatchCandidate flagged = Candidate(small);
    flagged.doNotBatch = true;
    EXPECT_FALSE(run.Start(flagged, kPositions, true));
    // Starting again replaces the earlier run, so one object serves all the cases here.
    ASSERT_TRUE(run.Start(Candidate(small), kPositions, true));
    EXPECT_FALSE(run.TryAdd(flagged)) << "a do-not-batch node breaks the run";
    DynamicBatchCandidate inStatic = Candidate(small);
    inStatic.inStaticBatch = true;
    EXPECT_FALSE(run.TryAdd(inStatic));
    EXPECT_FALSE(run.TryAdd(Candidate(strip))) << "another topology";
    // This mesh differs from the small one only in having colours. It joins while the mask asks
    // for positions alone and is refused once the mask includes colours, so channels are compared
    // within the mask.
    Mesh& coloured = Make(4, 6, kPrimitiveTriangles, false, true);
    EXPECT_TRUE(run.TryAdd(Candidate(coloured))) << "colours outside the shader's channels do not matter";
    ASSERT_TRUE(run.Start(Candidate(small), kPositions | kColours, true));
    EXPECT_FALSE(run.TryAdd(Candidate(coloured))) << "other channels within the shader's";

    // Strips: the first counts one spare index, each later one three.
    ASSERT_TRUE(run.Start(Candidate(strip), kPositions, true));
    EXPECT_TRUE(run.TryAdd(Candidate(strip)));
    // With 4 indices each, the strips count 4 + 1 and 4 + 3. This is room reserved, not the number
    // drawn: the next test draws 10 indices for such a pair.
    EXPECT_EQ(5u + 7u, run.GetIndexTotal());

    // Instances of the first pair's own mesh still stop at both limits: 888 cubes of 36 indices fit
    // in 32,000, and 218 meshes of 300 vertices below 65,536.
    Mesh& cube = Make(24, 36);
    Mesh& wide = Make(300, 3);
    // Make would have used only vertices 0 to 2. Reaching vertex 299 makes the sub-mesh span all
    // 300, and the run's vertex total counts that span.
    const uint16_t spread[3] = {0, 150, 299}; // one triangle over all 300 vertices
    ASSERT_TRUE(wide.SetIndices(spread, 3, 0, kPrimitiveTriangles));
    ASSERT_EQ(300u, wide.GetSharedData().m_SubMeshes[0].vertexCount);
    const struct
    {
        Mesh* mesh;
        uint32_t fits;
        uint32_t indexTotal;
        uint32_t vertexTotal;
    } limits[] = {{&cube, 888, 888 * 36, 888 * 24}, {&wide, 218, 218 * 3, 218 * 300}};
    for (const auto& limit : limits)
    {
        ASSERT_TRUE(run.Start(Candidate(*limit.mesh), kPositions, true));
        // The check inside the loop also ends it if a limit fails to hold, which would otherwise
        // let the run grow without end.
        while (run.TryAdd(Candidate(*limit.mesh)))
            ASSERT_LE(run.GetCount(), limit.fits);
        EXPECT_EQ(limit.fits, run.GetCount());
        EXPECT_EQ(limit.indexTotal, run.GetIndexTotal());
        EXPECT_EQ(limit.vertexTotal, run.GetVertexTotal());
    }
    // The first mesh's other sub-mesh takes every test afresh: here a strip after triangles.
    cube.SetSubMeshCount(2, false);
    const uint16_t stripIndices[4] = {0, 1, 2, 3};
    ASSERT_TRUE(cube.SetIndices(stripIndices, 4, 1, kPrimitiveTriangleStrip));
    ASSERT_TRUE(run.Start(Candidate(cube, 0), kPositions, true));
    EXPECT_FALSE(run.TryAdd(Candidate(cube, 1)));
    // The refused strip has not ended the run, so the first sub-mesh can still be added.
    EXPECT_TRUE(run.TryAdd(Candidate(cube, 0)));
}

TEST_F(MeshBatching, TwoStripsDrawAsTenIndicesOfOneBatch)
{
    Mesh& a = Make(4, 4, kPrimitiveTriangleStrip);
    Mesh& b = Make(4, 4, kPrimitiveTriangleStrip);
    DynamicBatchRun run;
    ASSERT_TRUE(run.Start(Candidate(a), kPositions, true));
    ASSERT_TRUE(run.TryAdd(Candidate(b)));
    Matrix4x4f moved = Matrix4x4f::identity;
    // Element 13 is the y translation, so the second strip moves up by 5.
    moved.m_Data[13] = 5.0f;
    const DynamicBatchItem items[2] = {{const_cast<SharedMeshData*>(&a.GetSharedData()), 0, Matrix4x4f::identity, false},
                                       {const_cast<SharedMeshData*>(&b.GetSharedData()), 0, moved, false}};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Taken before the draw, so any reference the batch holds for its own use has to be released
    // by the time it returns.
    const int before = a.GetSharedData().GetRefCount();
    m_Device->ClearLog();
    DrawDynamicBatch(*m_Device, channels, kPositions, items, 2, run.GetVertexTotal(), run.GetIndexTotal());
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
    // Fewer than the 12 passed in as the index total, because the reserved room is not all used.
    EXPECT_EQ(10u, draw.ranges[0].indexCount);
    std::vector<uint16_t> indices(10);
    std::memcpy(indices.data(), draw.indexBytes.data() + draw.ranges[0].firstIndexByte, 20);
    // The second strip's indices are shifted by the first one's 4 vertices. The repeated 3 and 4
    // join the two with triangles of no area, and the second strip starts at an even position, 6,
    // which keeps its winding.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}), indices);
    float y;
    // With positions alone a vertex is 12 bytes, and y sits 4 bytes in. Vertex 5 of the batch is
    // vertex 1 of the second strip, at y = 1 before the move and 6 after it.
    std::memcpy(&y, draw.vertexBytes.data() + (draw.ranges[0].baseVertex + 5) * 12u + 4, 4);
    EXPECT_EQ(6.0f, y);
    EXPECT_EQ(before, a.GetSharedData().GetRefCount()) << "the batch gives its references back";
}

TEST_F(MeshBatching, MeshesWithoutColoursGetOpaqueWhiteForAShaderThatReadsThem)
{
    Mesh& a = Make(3, 3, kPrimitiveTriangles, true, false);
    Mesh& b = Make(3, 3, kPrimitiveTriangles, true, false);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    // The mask includes colour although neither mesh has any. Both lack it alike, so they can
    // still share a run.
    const uint32_t mask = WidenDynamicBatchChannels(channels.GetSourceMap());
    DynamicBatchRun run;
    ASSERT_TRUE(run.Start(Candidate(a), mask, true));
    ASSERT_TRUE(run.TryAdd(Candidate(b)));
    const DynamicBatchItem items[2] = {{const_cast<SharedMeshData*>(&a.GetSharedData()), 0, Matrix4x4f::identity, false},
                                       {const_cast<SharedMeshData*>(&b.GetSharedData()), 0, Matrix4x4f::identity, false}};
    m_Device->ClearLog();
    DrawDynamicBatch(*m_Device, channels, mask, items, 2, run.GetVertexTotal(), run.GetIndexTotal());
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
    // Three floats of position and three of normal take 24 bytes, and the packed colour adds 4.
    // That is also why the colour is read at offset 24 below.
    EXPECT_EQ(28u, draw.stride) << "position, normal and the default colour";
    for (uint32_t v = 0; v < 6; ++v)
    {
        uint32_t colour;
        std::memcpy(&colour, draw.vertexBytes.data() + (draw.ranges[0].baseVertex + v) * 28u + 24, 4);
        // All bits set is opaque white in whatever order the four colour bytes are stored.
        EXPECT_EQ(0xFFFFFFFFu, colour) << v;
    }
}

TEST_F(MeshBatching, ARunWithoutIndicesDrawsNothing)
{
    Mesh& a = Make(3, 0);
    const DynamicBatchItem items[1] = {{const_cast<SharedMeshData*>(&a.GetSharedData()), 0, Matrix4x4f::identity, false}};
    m_Device->ClearLog();
    // One item and 3 vertices but no indices: the call has to return before anything reaches the
    // device's log, not merely skip the draw.
    DrawDynamicBatch(*m_Device, ChannelAssigns(), kPositions, items, 1, 3, 0);
    EXPECT_TRUE(m_Device->GetLog().empty());
}
