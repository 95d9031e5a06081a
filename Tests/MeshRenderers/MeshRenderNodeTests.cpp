// Mesh renderers in render-node queues: the node a renderer writes, the preparation callbacks the
// extraction runs, the buffers and ranges a node's render data gives, and the node's draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Camera/VisibleRendererList.h"
#include "MeshRendererTestSupport.h"
#include "Runtime/Camera/Culling/CullingJobs.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/Renderers/MeshNodeData.h"
#include "Runtime/Meshes/Renderers/MeshNodeDrawing.h"
#include "Runtime/Meshes/Renderers/SharedGfxBuffer.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

using namespace MeshRendererTestSupport;

namespace MeshRenderNodeTests
{
// Each test follows one path: build meshes and renderers, fill m_Queue directly through AddToQueue
// or through the extraction jobs, look at the nodes or call their draw callback on the recording
// device, then clean the queue. The clean-up is part of what is tested, since nodes hold
// references that must return to the counts taken before the fill.
class MeshRenderNodeTest : public MeshRendererTest
{
protected:
    void TearDown() override
    {
        // Nodes hold references to mesh data, materials and property sheets, so the queue gives
        // them back before the base fixture's own teardown runs.
        m_Queue.Cleanup();
        MeshRendererTest::TearDown();
    }
    // Fills nodes on the calling thread, without cull data or jobs. Nodes come out in the order of
    // the argument, but a renderer without a mesh is skipped, so node i matches renderer i only
    // when every renderer has a mesh. The list is taken by value because the call below needs a
    // pointer to non-const elements.
    void AddToQueue(std::vector<BaseRenderer*> renderers)
    {
        AddRenderersToRenderNodeQueue(renderers.data(), (unsigned)renderers.size(), m_Queue);
    }
    // A one-pass shader named `name` whose materials extraction jobs can take.
    Shader* NewJobShader(const char* name)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(shader->GetInstanceID());
        shader->Reset();
        // The smallest script these tests need: one SubShader with one pass holding a vertex and a
        // fragment program. The name is placed between the escaped quotes, so it must not contain
        // a quote itself.
        const std::string script = std::string("Shader \"") + name +
                                   "\" { SubShader { Pass {\n"
                                   "  Program \"vp\" { SubProgram { \"v\" } }\n  Program \"fp\" { SubProgram { \"f\" } }\n"
                                   "} } }\n";
        shader->SetScript(core::string(script.c_str()));
        return shader;
    }
    // A material of `shader` whose shared data the main thread has built, so that a job can take it.
    Material* NewMaterialBuiltForJobs(Shader* shader)
    {
        Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
        // Materials go to the front of m_Objects while NewJobShader appends its shader at the
        // back, so in that list a material precedes the shader it uses.
        m_Objects.insert(m_Objects.begin(), material->GetInstanceID());
        material->Reset();
        material->SetShader(shader);
        material->AwakeFromLoad(4);
        // Acquiring builds the shared data and takes a reference; the immediate release returns
        // that reference and leaves the built data with the material. Without this step
        // AcquireSharedMaterialDataFromJob would have nothing ready to take, and the renderer
        // would be prepared on the main thread.
        material->AcquireSharedMaterialData()->Release(kMemMaterial);
        return material;
    }
    // Extraction jobs join their nodes in an order of their own: a node's renderer is found by its ID
    // (the list's size when none matches).
    static size_t IndexOfRendererOf(const RenderNode& node, const std::vector<MeshRenderer*>& renderers)
    {
        // A linear search is enough for the handful of renderers in a test. The caller must
        // compare the result with the list's size before indexing, as a node of an unknown
        // renderer gives renderers.size().
        size_t r = 0;
        while (r < renderers.size() && renderers[r]->GetInstanceID() != node.rendererInstanceID)
            ++r;
        return r;
    }
    static ChannelAssigns Positions()
    {
        // Binds the position channel alone, so a draw made with it needs no other vertex data from
        // the mesh and stream 0 of the recorded draw is the position stream.
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        return channels;
    }
    // The node keeps its render data as an untyped pointer. The cast holds only for nodes written
    // by mesh renderers or one-frame mesh draws, and the reference is good only until the queue is
    // cleaned up.
    static const MeshRenderingData& DataOf(const RenderNode& node)
    {
        return *static_cast<const MeshRenderingData*>(node.rendererSpecificData);
    }
    // Tests that extract several times reuse this queue: Cleanup gives back what the nodes hold,
    // then SetNodeCount(0) starts the next round from an empty list.
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

inline int RefCountOf(const ThreadSharedObject& object)
{
    return object.GetRefCount();
}
} // namespace MeshRenderNodeTests
using namespace MeshRenderNodeTests;

// Four renderers give three nodes. The table below holds the expected batching of each: the plain
// one may join runs of nodes, the one with a subset list belongs to a static batch named by its
// mesh's instance ID, and the swaying one is in no static batch and may not join a run either.
TEST_F(MeshRenderNodeTest, ANodeCarriesTheMeshItsBatchingFlagsAndItsCallbacks)
{
    Mesh& mesh = NewQuadMesh();
    MeshRenderer& plain = NewRenderer(&mesh);
    MeshRenderer& none = NewRenderer(nullptr);
    MeshRenderer& batched = NewRenderer(&mesh);
    dynamic_array<PPtr<Material> > materials(kMemTempAlloc);
    materials.push_back(PPtr<Material>());
    dynamic_array<uint32_t> subsets(kMemTempAlloc);
    subsets.push_back(0);
    // Giving the materials together with subset indices is what makes the renderer part of a
    // static batch; the plain SetMaterial path leaves staticBatchIndex at 0. Disabling batching on
    // top removes the multi-node flag, so this node ends with no flags at all.
    batched.SetMaterialArray(materials, subsets);
    batched.SetBatchingDisabled(true);
    // A tree swaying in the wind moves its vertices by its own values: it joins no batch.
    MeshRenderer& swaying = NewRenderer(&mesh);
    swaying.SetWindEnabled(true);

    // Taken after the renderers exist and before the queue is filled, so the difference seen later
    // comes from the nodes alone: three nodes must raise the count by exactly three.
    const int before = RefCountOf(mesh.GetSharedData());
    AddToQueue({&plain, &none, &batched, &swaying});
    ASSERT_EQ(3u, m_Queue.GetNodeCount()) << "a renderer without a mesh writes no node";

    const struct
    {
        MeshRenderer* renderer;
        uint32_t staticBatchIndex;
        uint32_t flags;
    } kCases[] = {{&plain, 0, kBatchingFlagMultiNode | kBatchingFlagNotStaticBatched},
                  {&batched, (uint32_t)mesh.GetInstanceID(), 0},
                  {&swaying, 0, kBatchingFlagNotStaticBatched}};
    // The table has no row for the renderer without a mesh, so the swaying renderer, added fourth,
    // is compared with node 2.
    for (unsigned i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
    {
        const RenderNode& node = m_Queue.GetNode(i);
        EXPECT_EQ(kCases[i].renderer->GetInstanceID(), node.rendererInstanceID) << i;
        EXPECT_NE(0u, node.meshID) << i;
        EXPECT_EQ(mesh.GetInternalMeshID(), node.meshID) << i;
        EXPECT_EQ(kCases[i].staticBatchIndex, node.staticBatchIndex) << i;
        EXPECT_EQ(kCases[i].flags, node.batchingFlags) << i;
        EXPECT_EQ(&DrawUtil::DrawMeshRawFromNodeQueue, node.renderCallback) << i;
        EXPECT_EQ(&DrawUtil::CleanupDrawMeshRawFromNodeQueue, node.cleanupCallback) << i;
        ASSERT_NE(nullptr, node.rendererSpecificData) << i;
        // The queue hands out raw memory that is then used as a MeshRenderingData, so its address
        // must be a multiple of that type's alignment; a remainder other than 0 would make each
        // access through the cast undefined.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(node.rendererSpecificData) % alignof(MeshRenderingData)) << i;
        EXPECT_EQ(kCases[i].renderer->GetInstanceID(), DataOf(node).ownerInstanceID) << i;
        EXPECT_EQ(&mesh.GetSharedData(), DataOf(node).sharedMeshData) << i;
        EXPECT_EQ(nullptr, DataOf(node).additionalRenderingData) << i;
    }
    EXPECT_EQ(before + (int)m_Queue.GetNodeCount(), RefCountOf(mesh.GetSharedData())) << "each node holds the mesh's data";
    m_Queue.Cleanup();
    EXPECT_EQ(before, RefCountOf(mesh.GetSharedData())) << "the clean-up gives it back";
}

// A node is a snapshot: it keeps the buffers and the sub-mesh ranges of the moment it was written.
// The mesh is changed from 4 vertices and 6 indices to 6 and 9 in between, so a draw that read the
// live mesh would show 9 indices and fail.
TEST_F(MeshRenderNodeTest, ANodeDrawsTheSubMeshOfItsExtractionAfterTheMeshChanges)
{
    Mesh& mesh = NewQuadMesh();
    MeshRenderer& renderer = NewRenderer(&mesh);
    AddToQueue({&renderer});
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    // These are read after AddToQueue because nothing in the test uploads the mesh before it:
    // filling the node creates the buffers. Read earlier, the pointers could still be null.
    GfxBuffer* extractedVertices = mesh.GetRenderingData().vertexStreams[0].buffer;
    GfxBuffer* extractedIndices = mesh.GetRenderingData().indexBuffer;
    ASSERT_NE(nullptr, extractedVertices);

    // The main thread grows the mesh and uploads it again before the node is drawn.
    const Vector3f grown[6] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    mesh.SetVertices(grown, 6);
    const uint16_t more[9] = {0, 1, 2, 0, 2, 3, 1, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(more, 9, 0, kPrimitiveTriangles));
    // Uploads the grown mesh now, so that the live mesh and the node really differ when the draw
    // runs. The assert after it confirms that the mesh already reports 9 indices.
    mesh.CreateMeshIfNeeded();
    ASSERT_EQ(9u, mesh.GetSubMesh(0).indexCount);

    m_Device->ClearLog();
    const RenderNode& node = m_Queue.GetNode(0);
    // The mesh has a single sub-mesh, so 5 is out of range on purpose. The draw falls back to the
    // last sub-mesh the node holds, here sub-mesh 0 with its 6 indices.
    node.renderCallback(m_Queue, 0, Positions(), 5);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
    ASSERT_FALSE(draw.streams.empty());
    EXPECT_EQ(extractedVertices, draw.streams[0].buffer);
    // The recorded draw names its index buffer by a device handle, so it is looked up on the
    // device before it can be compared with the buffer object taken from the mesh.
    EXPECT_EQ(extractedIndices, static_cast<GfxBuffer*>(m_Device->FindBuffer(draw.indexBuffer)));
    ASSERT_EQ(1u, draw.ranges.size());
    EXPECT_EQ(6u, draw.ranges[0].indexCount) << "the index count at extraction";
    EXPECT_EQ(4u, draw.ranges[0].vertexCount);
    EXPECT_EQ((int32_t)kPrimitiveTriangles, draw.ranges[0].topology);
}

// Checks the order in which the streams are joined: the main mesh's own first, then the additional
// mesh's, then last frame's skinned positions if wanted and present. The index buffer is the main
// mesh's in every case.
TEST_F(MeshRenderNodeTest, AdditionalStreamsFollowTheMainMeshsStreams)
{
    // Positions in stream 0, the first texture coordinates in stream 1; the other mesh brings colours.
    Mesh& main = NewQuadMesh();
    // Each entry is the mask of channels one stream holds. Splitting the two channels gives the
    // main mesh two streams, so that an additional stream has to land at index 2 and a wrong
    // offset would overwrite one of the first two.
    VertexStreamsLayout twoStreams = {{(1u << kShaderChannelVertex), (1u << kShaderChannelTexCoord0), 0, 0}};
    main.ResizeVertices(4, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0,
                        VertexLayouts::kVertexChannelsDefault, twoStreams);
    Mesh& colours = NewQuadMesh();
    const ColorRGBA32 red[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                ColorRGBA32(255, 0, 0, 255)};
    colours.SetColors(red, 4);
    // Drops every channel but the colours, so the mesh's stream 0 holds colours alone. With its
    // positions kept, it would offer a channel that the main mesh also provides.
    colours.ResizeVertices(4, 1u << kShaderChannelColor);
    main.CreateMeshIfNeeded();
    colours.CreateMeshIfNeeded();
    // These checks fix the starting point for the counts below: exactly two streams in the main
    // mesh and one in the other.
    ASSERT_NE(nullptr, main.GetRenderingData().vertexStreams[1].buffer);
    ASSERT_EQ(nullptr, main.GetRenderingData().vertexStreams[2].buffer);
    ASSERT_NE(nullptr, colours.GetRenderingData().vertexStreams[0].buffer);
    ASSERT_EQ(nullptr, colours.GetRenderingData().vertexStreams[1].buffer);

    // The channels asked of the vertex declaration. The main mesh provides positions and texture
    // coordinates but no colours, so the third has to come from the other mesh or from the
    // device's default stream; either way three streams are expected.
    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelColor);
    const struct
    {
        const char* name;
        Mesh* additional;
        // Asking for previous positions adds a stream only when there is a previous skin buffer.
        // The last row asks without one and still expects three streams.
        bool appendPrevious;
    } kCases[] = {{"alone", nullptr, false}, {"with colours", &colours, false}, {"previous positions without a skin", &colours, true}};
    for (const auto& c : kCases)
    {
        MeshRenderingData data;
        // Init takes references to what it is given, so each pass has to end with Release;
        // otherwise the meshes' data would stay referenced after the test.
        data.Init(main, c.additional, 7, nullptr, nullptr);
        MeshBuffers buffers;
        ASSERT_TRUE(data.ExtractMeshBuffers(wanted, buffers, false, c.appendPrevious)) << c.name;
        EXPECT_EQ(main.GetRenderingData().indexBuffer, buffers.indexBuffer) << c.name;
        ASSERT_EQ(3, buffers.vertexStreamCount) << c.name;
        EXPECT_EQ(main.GetRenderingData().vertexStreams[0].buffer, buffers.vertexStreams[0].buffer) << c.name;
        EXPECT_EQ(main.GetRenderingData().vertexStreams[1].buffer, buffers.vertexStreams[1].buffer) << c.name;
        // Without the other mesh the colours come from the device's default stream.
        GfxBuffer* colourStream = c.additional ? colours.GetRenderingData().vertexStreams[0].buffer : nullptr;
        if (c.additional)
            EXPECT_EQ(colourStream, buffers.vertexStreams[2].buffer) << c.name;
        else
            EXPECT_NE(colours.GetRenderingData().vertexStreams[0].buffer, buffers.vertexStreams[2].buffer) << c.name;
        EXPECT_NE(nullptr, buffers.vertexDecl) << c.name;
        data.Release();
    }

    // Skinned vertices replace the first stream; last frame's are appended only for motion vectors, as
    // a fourth stream whose first 12 bytes the declaration reads as the normal.
    SharedGfxBuffer* skin = SharedGfxBuffer::Create(m_Device->CreateVertexBuffer());
    SharedGfxBuffer* previous = SharedGfxBuffer::Create(m_Device->CreateVertexBuffer());
    // The skin replaces stream 0 and adds none, so the count is 2 main streams + 1 colour stream =
    // 3. With the previous positions it is 4, and they sit at index 3, after the colours.
    for (bool appendPrevious : {false, true})
    {
        MeshRenderingData data;
        data.Init(main, &colours, 7, skin, previous);
        // One reference belongs to this test from Create and one to the render data. Release has
        // to bring both buffers back to 1, whether or not the previous positions were used by the
        // extraction.
        EXPECT_EQ(2, skin->GetRefCount());
        MeshBuffers buffers;
        ASSERT_TRUE(data.ExtractMeshBuffers(wanted, buffers, false, appendPrevious)) << appendPrevious;
        ASSERT_EQ(appendPrevious ? 4 : 3, buffers.vertexStreamCount) << appendPrevious;
        EXPECT_EQ(skin->GetBuffer(), buffers.vertexStreams[0].buffer);
        // Only the buffer is swapped: the stride stays that of the mesh's stream 0, so skinned
        // vertices must be written in the layout of the stream they replace.
        EXPECT_EQ(main.GetRenderingData().vertexStreams[0].stride, buffers.vertexStreams[0].stride);
        if (appendPrevious)
        {
            EXPECT_EQ(previous->GetBuffer(), buffers.vertexStreams[3].buffer);
            EXPECT_EQ(main.GetRenderingData().vertexStreams[0].stride, buffers.vertexStreams[3].stride);
        }
        data.Release();
        EXPECT_EQ(1, skin->GetRefCount());
        EXPECT_EQ(1, previous->GetRefCount());
    }
    // Drops the references from Create. They are the last ones, since each pass above released its
    // own.
    skin->Release();
    previous->Release();

    // Nothing uploaded: no buffers at all.
    Mesh& empty = *static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(empty.GetInstanceID());
    MeshRenderingData data;
    data.Init(empty, nullptr, 7, nullptr, nullptr);
    MeshBuffers buffers;
    // Fills the result with a non-zero pattern, so the two checks after the call pass only if a
    // failed extraction really clears the index buffer and the stream count rather than leaving
    // the caller's memory as it was.
    memset(&buffers, 0xAB, sizeof(buffers));
    EXPECT_FALSE(data.ExtractMeshBuffers(wanted, buffers, false, false));
    EXPECT_EQ(nullptr, buffers.indexBuffer);
    EXPECT_EQ(0, buffers.vertexStreamCount);
    data.Release();
}

// Checks how a sub-mesh number becomes a drawn range. Triangles and strips are drawn from their
// own indices, while quads are drawn as triangles from a second, converted run of indices that has
// its own first byte and count.
TEST_F(MeshRenderNodeTest, SubMeshRangesAsTheNodeDrawsThem)
{
    // Triangles, quads and a strip over eight vertices.
    Mesh& mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}},
                         {0, 1, 2});
    mesh.SetSubMeshCount(3, false);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t strip[4] = {4, 5, 7, 6};
    ASSERT_TRUE(mesh.SetIndices(quads, 8, 1, kPrimitiveQuads));
    ASSERT_TRUE(mesh.SetIndices(strip, 4, 2, kPrimitiveTriangleStrip));
    MeshRenderer& renderer = NewRenderer(&mesh);
    AddToQueue({&renderer});
    ASSERT_EQ(1u, m_Queue.GetNodeCount());

    const SubMesh& quadSub = mesh.GetSubMesh(1);
    const SubMesh& stripSub = mesh.GetSubMesh(2);
    // Eight quad indices are two quads; each becomes two triangles of three indices, so 2 * 2 * 3
    // = 12.
    ASSERT_EQ(12u, quadSub.convertedIndexCount);
    const struct
    {
        // Only 0 to 2 exist. The rows with 9 and -1 expect the strip, since a number outside the
        // range, even a negative one, draws the last sub-mesh.
        int subMesh;
        int32_t topology;
        uint32_t firstByte;
        uint32_t indexCount;
    } kCases[] = {
        {0, kPrimitiveTriangles, 0, 3},
        {1, kPrimitiveTriangles, quadSub.convertedFirstByte, quadSub.convertedIndexCount},
        {2, kPrimitiveTriangleStrip, stripSub.firstByte, 4},
        {9, kPrimitiveTriangleStrip, stripSub.firstByte, 4},
        {-1, kPrimitiveTriangleStrip, stripSub.firstByte, 4},
    };
    for (const auto& c : kCases)
    {
        // The log is cleared on each pass, so the single draw found afterwards belongs to this
        // row.
        m_Device->ClearLog();
        DrawUtil::DrawMeshRawFromNodeQueue(m_Queue, 0, Positions(), c.subMesh);
        ASSERT_EQ(1u, m_Device->GetDraws().size()) << c.subMesh;
        const DrawBuffersRange& range = m_Device->GetDraws()[0].ranges.at(0);
        EXPECT_EQ(c.topology, range.topology) << c.subMesh;
        EXPECT_EQ(c.firstByte, range.firstIndexByte) << c.subMesh;
        EXPECT_EQ(c.indexCount, range.indexCount) << c.subMesh;
    }
}

// Two routes lead to a node. A renderer with an uploaded mesh and a clean transform cache is
// written by a job; one whose mesh still needs an upload is left to the main thread and comes
// after the jobs' nodes. The test repeats this for each set of extraction flags and checks both
// order and content.
TEST_F(MeshRenderNodeTest, ExtractionPreparesMeshRenderersInJobsAndOnTheMainThread)
{
    Mesh& uploaded = NewQuadMesh();
    uploaded.CreateMeshIfNeeded();
    Mesh& pending = NewQuadMesh(3);
    MeshRenderer& clean = NewRenderer(&uploaded);
    // Reading the transform info fills the renderer's cache. A job can only take a renderer whose
    // cache is clean, so without this call the renderer would move to the main thread and the
    // expected order would change.
    clean.GetTransformInfo();
    MeshRenderer& dirty = NewRenderer(&pending);
    MeshRenderer& none = NewRenderer(nullptr);
    MeshRenderer& noShadows = NewRenderer(&uploaded);
    noShadows.SetCastShadows(kShadowCastingOff);
    noShadows.GetTransformInfo();

    const VisibleRendererList visible(std::vector<MeshRenderer*>{&clean, &dirty, &none, &noShadows});

    const struct
    {
        // The shadow-caster flag removes the renderer with casting off. The renderer without a
        // mesh is in the visible list as well, but appears in no row because it never gets a node.
        uint32_t flags;
        std::vector<int> renderers;
    } kCases[] = {{0, {clean.GetInstanceID(), noShadows.GetInstanceID(), dirty.GetInstanceID()}},
                  {kExtractShadowCastersOnly, {clean.GetInstanceID(), dirty.GetInstanceID()}},
                  {kExtractPreviousMatrices, {clean.GetInstanceID(), noShadows.GetInstanceID(), dirty.GetInstanceID()}}};
    clean.UpdatePreviousFrameData();
    // Gives the previous matrix a value of its own, to be told from the current one. Element 12 of
    // the column-major matrix is the x translation, so the check below reads -2 when the node
    // carries the previous matrix, and the world matrix's own x when it does not.
    clean.GetWritableRendererData().prevWorldMatrix.SetTranslate(Vector3f(-2, 0, 0));
    for (const auto& c : kCases)
    {
        dirty.SetSharedMesh(PPtr<Mesh>());
        // The round before uploaded this mesh, so its vertices are written again to make an upload
        // pending. The temporary vector lives until the end of the statement, which is long enough
        // for SetVertices to read from it.
        pending.SetVertices(std::vector<Vector3f>(4, Vector3f(3, 0, 0)).data(), 4);
        dirty.SetSharedMesh(PPtr<Mesh>(&pending));
        ASSERT_NE(0, pending.GetStateFlags() & Mesh::kVertexBuffersDirty);
        m_Queue.Cleanup();
        m_Queue.SetNodeCount(0);
        // The nodes may be read only once the End call has returned, since jobs can still be
        // writing them before that. The same pairing is used in every extraction of these tests.
        EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, c.flags));
        std::vector<int> written;
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            written.push_back(m_Queue.GetNode(i).rendererInstanceID);
            EXPECT_EQ(&DrawUtil::DrawMeshRawFromNodeQueue, m_Queue.GetNode(i).renderCallback);
        }
        // The renderer whose mesh needed an upload comes last: the main thread prepared it.
        EXPECT_EQ(c.renderers, written) << c.flags;
        // A job's node carries the previous matrix, and draws its own motion vectors, only when the
        // frame asks; the main thread's always does.
        const bool previous = (c.flags & kExtractPreviousMatrices) != 0;
        EXPECT_EQ(previous ? 1u : 0u, m_Queue.GetNode(0).rendererData.motionVectors) << c.flags;
        // Without it the job's node has no record and reads its world matrix as the previous one.
        EXPECT_EQ(previous, m_Queue.GetNode(0).rareRecord != nullptr) << c.flags;
        EXPECT_EQ(previous ? -2.0f : clean.GetRendererData().transformInfo.worldMatrix.m_Data[12],
                  GetPreviousWorldMatrix(m_Queue.GetNode(0)).m_Data[12])
            << c.flags;
        EXPECT_EQ(1u, m_Queue.GetNode(m_Queue.GetNodeCount() - 1).rendererData.motionVectors) << c.flags;
        // The extraction must have done the upload and refreshed the transform cache itself. This
        // is also why each round begins by making the mesh dirty again.
        EXPECT_EQ(0, pending.GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty)) << c.flags;
        EXPECT_FALSE(dirty.IsTransformInfoDirty()) << c.flags;
    }
}

namespace
{
// Stand-in lookups: reflection probes are chosen against the world bounds, and an explicit probe's
// coordinates name it; no cell is ever found.
void WorldBoundsForReflection(Transform*, const AABB& worldBounds, AABB& outBounds, int16_t& probe0, int16_t& probe1)
{
    // Passing the world bounds through lets the test recognise a node's reflection bounds by their
    // centre; -1 for both indices means that no probe was chosen.
    outBounds = worldBounds;
    probe0 = -1;
    probe1 = -1;
}

void NoProbeCell(const LightProbeContext&, const Vector3f&, int, LightProbeSamplingCoordinates& out)
{
    // A tetrahedron index of -1 marks that no cell was found, which is the value expected of
    // renderers that blend probes.
    out.tetrahedronIndex = -1;
}

void NameTheExplicitProbe(int probe, LightProbeSamplingCoordinates& out)
{
    // The probe's number is passed through as the tetrahedron index, so a node whose renderer
    // names probe 6 must read 6 back. A record mixed up between two nodes would show another
    // renderer's number.
    out.weights = Vector4f(0, 0, 0, 0);
    out.t = 0.0f;
    out.tetrahedronIndex = probe;
}
} // namespace

// Renderers with an explicit light probe beside plain ones, prepared in a job and (a pending upload) on
// the main thread: in a job only theirs get a rare record (the main thread's nodes carry the previous
// matrix, so they all have one), and each node reads its own probe back.
TEST_F(MeshRenderNodeTest, OnlyNodesWithTheirOwnProbeValuesKeepAProbeRecordInJobsAndOnTheMainThread)
{
    // Value-initialised, so that the callbacks not set here do not hold stray pointers.
    CameraLightingServices services = CameraLightingServices();
    services.findReflectionProbeFromAnchor = &WorldBoundsForReflection;
    services.calculateLightProbeSamplingCoordinates = &NoProbeCell;
    services.calculateExplicitLightProbeCoordinates = &NameTheExplicitProbe;
    // The services object is a local whose address is about to be installed, so the former pointer
    // is kept in order to be put back at the end of the test.
    const CameraLightingServices* installed = GetCameraLightingServices();
    SetCameraLightingServices(&services);

    Mesh& uploaded = NewQuadMesh();
    uploaded.CreateMeshIfNeeded();
    Mesh& pending = NewQuadMesh(3);
    // Both kinds of renderer appear on both routes, and the explicit ones lie between plain ones.
    // A record attached to a neighbour's node would therefore be noticed.
    const struct
    {
        bool pendingUpload; // prepared on the main thread
        int explicitProbe;  // -1: blends probes
    } kRenderers[] = {{false, -1}, {false, 6}, {false, -1}, {true, 9}, {true, -1}, {false, 4}};
    std::vector<MeshRenderer*> renderers;
    for (const auto& r : kRenderers)
    {
        MeshRenderer& renderer = NewRenderer(r.pendingUpload ? &pending : &uploaded);
        // A different x for each renderer gives each its own world bounds, so the comparison of
        // centres below also detects bounds that belong to another node.
        renderer.GetTransform().SetPosition(Vector3f((float)renderers.size(), 0, 0));
        renderer.SetLightProbeUsage(kLightProbeUsageBlendProbes);
        renderer.GetWritableRendererData().useExplicitLightProbe = r.explicitProbe >= 0 ? 1 : 0;
        // With the explicit flag set, this field holds the probe's number rather than the result
        // of a search. Plain renderers get -1 here and a flag of 0.
        renderer.GetWritableRendererData().lastLightProbeTetIndex = r.explicitProbe;
        // Called after the move, which would otherwise leave the cache dirty and send the renderer
        // to the main thread.
        renderer.GetTransformInfo();
        renderers.push_back(&renderer);
    }
    const VisibleRendererList visible(renderers);
    EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, kExtractProbeData));
    ASSERT_EQ(renderers.size(), m_Queue.GetNodeCount());
    for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = m_Queue.GetNode(i);
        const size_t r = IndexOfRendererOf(node, renderers);
        ASSERT_LT(r, renderers.size());
        const int probe = kRenderers[r].explicitProbe;
        // In table order the expected records are: no, yes, no, yes, yes, no wait-free exception
        // for the last, which is explicit and so yes. Renderer 4 has one without an explicit
        // probe, only because the main thread wrote it.
        EXPECT_EQ(probe >= 0 || kRenderers[r].pendingUpload, node.rareRecord != nullptr) << "renderer " << r;
        EXPECT_EQ(probe, GetExplicitLightProbeIndex(node)) << "renderer " << r;
        // One comparison covers both kinds: an explicit probe comes back as its number through
        // NameTheExplicitProbe, and a blending renderer gets -1 from NoProbeCell, which is also
        // its table value.
        EXPECT_EQ(probe, GetLightProbeCoordinates(node).tetrahedronIndex) << "renderer " << r;
        const AABB& world = renderers[r]->GetRendererData().transformInfo.worldAABB;
        EXPECT_EQ(world.GetCenter(), GetReflectionProbeBounds(node).GetCenter()) << "renderer " << r;
        EXPECT_EQ((uint32_t)kLightProbeUsageBlendProbes, node.rendererData.lightProbeUsage) << "renderer " << r;
    }
    SetCameraLightingServices(installed);
}

// Lightmapped renderers beside plain ones, in a job and (a pending upload) on the main thread, in a
// frame without motion vectors: a job's node has a rare record only when an index names a lightmap
// (65534 names none), and reads its renderer's scale-offsets from it; without one it reads none.
TEST_F(MeshRenderNodeTest, LightmappedNodesReadTheirScaleOffsetsFromARecordThatPlainJobNodesGoWithout)
{
    Mesh& uploaded = NewQuadMesh();
    uploaded.CreateMeshIfNeeded();
    Mesh& pending = NewQuadMesh(3);
    const struct
    {
        bool pendingUpload;
        int staticIndex;
        int dynamicIndex;
    } kRenderers[] = {{false, -1, -1}, {false, 2, -1}, {false, -1, -1}, {false, -1, 5},
                      {false, 65534, -1}, {true, 1, 1}, {true, -1, -1}, {false, 0, 3}};
    std::vector<MeshRenderer*> renderers;
    for (const auto& r : kRenderers)
    {
        MeshRenderer& renderer = NewRenderer(r.pendingUpload ? &pending : &uploaded);
        const float k = (float)renderers.size();
        renderer.GetTransform().SetPosition(Vector3f(k, 0, 0));
        renderer.SetLightmapIndexInt(r.staticIndex, kLightmapTypeStatic);
        renderer.SetLightmapIndexInt(r.dynamicIndex, kLightmapTypeDynamic);
        // The values are built from the renderer's position in the table, so each node's
        // scale-offset is distinct. Renderer 3, for example, has (5, 0.5, 0.25, 3) for the static
        // map and (0.5, 6, 3, 0.75) for the dynamic one, and swapping the two types would fail as
        // well.
        renderer.SetLightmapST(Vector4f(k + 2, 0.5f, 0.25f, k), kLightmapTypeStatic);
        renderer.SetLightmapST(Vector4f(0.5f, k + 3, k, 0.75f), kLightmapTypeDynamic);
        renderer.GetTransformInfo();
        renderers.push_back(&renderer);
    }
    const VisibleRendererList visible(renderers);
    EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, 0));
    ASSERT_EQ(renderers.size(), m_Queue.GetNodeCount());
    for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = m_Queue.GetNode(i);
        const size_t r = IndexOfRendererOf(node, renderers);
        ASSERT_LT(r, renderers.size());
        const auto& c = kRenderers[r];
        // Index 0 is a real lightmap, while -1 and anything from 65534 up name none. One valid
        // index of either type is enough: renderer 3 has only a dynamic one and still needs a
        // record, whereas renderer 4 with 65534 does not.
        const bool lightmapped = (c.staticIndex >= 0 && c.staticIndex < 65534) || (c.dynamicIndex >= 0 && c.dynamicIndex < 65534);
        // The main thread's nodes carry the previous matrix, so they have one anyway.
        EXPECT_EQ(lightmapped || c.pendingUpload, node.rareRecord != nullptr) << "renderer " << r;
        const float k = (float)r;
        // Scale 1 and offset 0, which leaves lightmap coordinates as they are; this is what a node
        // without a record reads.
        const Vector4f none(1, 1, 0, 0);
        // A lightmapped node must give both scale-offsets, even for the type that has no lightmap.
        // Renderer 6 enters neither branch: it has no lightmap but does have a record from the
        // main thread, and no value is expected of it here.
        if (lightmapped)
        {
            EXPECT_EQ(Vector4f(k + 2, 0.5f, 0.25f, k), GetLightmapST(node, kLightmapTypeStatic)) << "renderer " << r;
            EXPECT_EQ(Vector4f(0.5f, k + 3, k, 0.75f), GetLightmapST(node, kLightmapTypeDynamic)) << "renderer " << r;
        }
        else if (node.rareRecord == nullptr)
        {
            EXPECT_EQ(none, GetLightmapST(node, kLightmapTypeStatic)) << "renderer " << r;
            EXPECT_EQ(none, GetLightmapST(node, kLightmapTypeDynamic)) << "renderer " << r;
        }
        // The node stores the index as an unsigned number, so -1 reads back as 0xFFFF. The other
        // values, 65534 included, are kept unchanged.
        EXPECT_EQ(c.staticIndex == -1 ? 0xFFFF : c.staticIndex, node.rendererData.lightmapIndex[kLightmapTypeStatic]) << "renderer " << r;
    }
}

// A job that meets a material it cannot take has to give up the renderer, perhaps after taking
// references for it. The main thread then starts again from nothing, so the counts must show one
// reference for the node and none left over from the first attempt.
TEST_F(MeshRenderNodeTest, ARendererWhoseMaterialNeedsTheMainThreadIsPreparedThereWithBalancedReferences)
{
    Mesh& mesh = NewQuadMesh();
    mesh.CreateMeshIfNeeded();
    MeshRenderer& renderer = NewRenderer(&mesh);
    Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.insert(m_Objects.begin(), material->GetInstanceID());
    material->Reset();
    // Unlike NewMaterialBuiltForJobs, this stops before the shared data is built, which is what
    // sends the renderer to the main thread although its mesh is uploaded and its cache clean.
    material->AwakeFromLoad(4);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(material), 0);
    ShaderPropertySheet* sheet = renderer.GetCustomPropertiesRememberToUpdateHash();
    ASSERT_NE(nullptr, sheet);
    renderer.GetTransformInfo();
    // Counted after the renderer has its sheet and before extraction. Exactly one more is expected
    // while the node lives, and the same number again after the clean-up.
    const int sheetReferences = sheet->GetRefCount();

    const VisibleRendererList visible(std::vector<MeshRenderer*>{&renderer});
    EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, 0));
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    const RenderNode& node = m_Queue.GetNode(0);
    ASSERT_EQ(1, node.materialCount);
    EXPECT_NE(nullptr, node.materials[0].sharedMaterialData);
    EXPECT_EQ(sheet, node.rendererData.customProperties);
    EXPECT_EQ(sheetReferences + 1, sheet->GetRefCount()) << "the job's attempt gave back what it took";
    m_Queue.Cleanup();
    EXPECT_EQ(sheetReferences, sheet->GetRefCount());
}

// Follows the reference counts of everything nodes can share, over several job counts. However the
// renderers are divided among jobs, each node must own one reference to each record it uses, and
// the clean-up must return exactly those.
TEST_F(MeshRenderNodeTest, NeighboursSharingMeshesAndMaterialsHoldOneReferenceANodeUntilCleanup)
{
    Mesh& a = NewQuadMesh();
    Mesh& b = NewQuadMesh(2);
    a.CreateMeshIfNeeded();
    b.CreateMeshIfNeeded();
    Shader* shader = NewJobShader("Test/NodeReferences");
    ASSERT_TRUE(shader->IsSupported());
    // A material a job can take once the main thread has built its shared data, or one it cannot.
    auto newMaterial = [this, shader](bool readyForJobs) {
        Material* material = NewMaterialBuiltForJobs(shader);
        // A keyword change leaves the hashes for the main thread to redo.
        if (!readyForJobs)
            material->EnableKeyword("NODE_REFERENCES_ON");
        // Tries the material the way a job would, to prove that it is of the wanted kind before
        // the test relies on it. A successful attempt takes a reference, which is given back at
        // once.
        SharedMaterialData* fromJob = material->AcquireSharedMaterialDataFromJob();
        EXPECT_EQ(readyForJobs, fromJob != nullptr);
        if (fromJob != nullptr)
            fromJob->Release(kMemMaterial);
        return material;
    };
    Material* m = newMaterial(true);
    Material* n = newMaterial(true);

    // Runs of one mesh and one material, broken by a second mesh, extra streams, a second material
    // slot and a material that only the main thread can take (slot "x", a new one each round); some
    // renderers with property sheets of their own, one without a mesh (no node: a gap that later
    // jobs' nodes move into).
    const struct
    {
        // The table's order matters: equal neighbours form runs, and each of the other rows breaks
        // a run in one particular way. Changing a row also changes the expected counts in
        // nodeReferences.
        Mesh* mesh;
        Mesh* additional;
        std::vector<Material*> materials;
        bool sheet;
    } kRenderers[] = {{&a, nullptr, {m}, true},      {&a, nullptr, {m}, false},      {&a, nullptr, {m, n}, false},
                      {&b, nullptr, {n}, false},     {&a, &b, {n}, true},            {&a, nullptr, {nullptr}, true},
                      {nullptr, nullptr, {m}, true}, {&a, nullptr, {m}, false},      {&a, nullptr, {m}, true},
                      {&b, nullptr, {m}, false}};
    const size_t count = sizeof(kRenderers) / sizeof(kRenderers[0]);
    std::vector<MeshRenderer*> renderers;
    std::vector<const ThreadSharedObject*> records = {&a.GetSharedData(), &a.GetRenderingData(), &b.GetSharedData(),
                                                      &b.GetRenderingData(), m->GetSharedMaterialData(),
                                                      n->GetSharedMaterialData()};
    // References expected per record, in the order of the list above. Mesh a is used by seven
    // nodes; b by two as their mesh and by one as additional streams, making 3; m by six, not
    // counting the renderer without a mesh; n by three.
    std::vector<int> nodeReferences = {7, 7, 3, 3, 6, 3};
    for (size_t i = 0; i < count; ++i)
    {
        MeshRenderer& r = NewRenderer(kRenderers[i].mesh);
        r.SetAdditionalVertexStreams(kRenderers[i].additional);
        renderers.push_back(&r);
        if (kRenderers[i].sheet)
        {
            // Each sheet belongs to one renderer, so its node adds one reference. The renderer
            // without a mesh has a sheet but no node, and its expected number is 0: a job that
            // took the sheet before noticing the absent mesh would have to return it.
            records.push_back(r.GetCustomPropertiesRememberToUpdateHash());
            nodeReferences.push_back(kRenderers[i].mesh != nullptr ? 1 : 0);
        }
    }
    const VisibleRendererList visible(renderers);
    // Taken once before the first round. Every round is compared with these numbers, so a
    // reference lost or left over in one round would also show in the next.
    std::vector<int> base;
    for (const ThreadSharedObject* record : records)
        base.push_back(record->GetRefCount());

    for (unsigned jobs : {1u, 2u, 3u, 4u})
    {
        // The main thread builds this material's shared data during the round, so using it again
        // could let a later round's jobs take it and would change which renderer comes last.
        Material* x = newMaterial(false);
        for (size_t i = 0; i < count; ++i)
        {
            renderers[i]->SetMaterialCount((int)kRenderers[i].materials.size());
            for (size_t s = 0; s < kRenderers[i].materials.size(); ++s)
                renderers[i]->SetMaterial(PPtr<Material>(kRenderers[i].materials[s] != nullptr ? kRenderers[i].materials[s] : x), (int)s);
            // A clean cache: the jobs prepare the renderer.
            renderers[i]->GetTransformInfo();
        }
        // The override has to be in force when the jobs are started and is set back to 0 after
        // they have ended, so that it does not reach other extractions.
        SetCullingJobCountOverride(jobs);
        m_Queue.SetNodeCount(0);
        EndRenderQueueExtraction(BeginRenderQueueExtraction(m_Queue, visible.cullData, visible.output, nullptr, 0));
        SetCullingJobCountOverride(0);
        ASSERT_EQ(count - 1, m_Queue.GetNodeCount()) << jobs;
        for (unsigned i = 0; i < m_Queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = m_Queue.GetNode(i);
            // The expected values are read from the node's own renderer, so this loop does not
            // depend on the order in which the jobs' nodes are joined.
            const MeshRenderer& r = *static_cast<const MeshRenderer*>(static_cast<const Renderer*>(node.renderer));
            const MeshRenderingData& data = DataOf(node);
            EXPECT_EQ(&r.GetCachedMesh()->GetSharedData(), data.sharedMeshData) << jobs << " jobs, node " << i;
            EXPECT_EQ(&r.GetCachedMesh()->GetRenderingData(), data.sharedRenderingData) << i;
            Mesh* additional = r.GetCachedAdditionalVertexStreams();
            EXPECT_EQ(additional != nullptr ? &additional->GetSharedData() : nullptr, data.additionalSharedMeshData) << i;
            EXPECT_EQ(additional != nullptr ? &additional->GetRenderingData() : nullptr, data.additionalRenderingData) << i;
            EXPECT_EQ(r.GetInstanceID(), data.ownerInstanceID) << i;
            ASSERT_EQ(r.GetMaterialCount(), node.materialCount) << i;
            for (int s = 0; s < node.materialCount; ++s)
            {
                EXPECT_EQ(static_cast<Material*>(r.GetMaterial(s))->GetSharedMaterialData(), node.materials[s].sharedMaterialData) << i;
                EXPECT_EQ(s, node.subsetIndices[s]) << i;
            }
        }
        // The renderer with the material only the main thread can take comes last, the others were
        // prepared in the jobs.
        EXPECT_EQ(renderers[5], m_Queue.GetNode((unsigned)count - 2).renderer) << jobs;
        // The new material is used by a single renderer, so its count is easy to state: one for
        // the material and one for the node, then back to 1 after the clean-up.
        EXPECT_EQ(2, x->GetSharedMaterialData()->GetRefCount()) << jobs << ": the material's own and the node's";
        // Checked before the one-frame draw is added, because that draw also uses material m and
        // its node would raise m's count beyond the table's numbers.
        for (size_t k = 0; k < records.size(); ++k)
            EXPECT_EQ(base[k] + nodeReferences[k], records[k]->GetRefCount()) << jobs << " jobs, record " << k;
        // A one-frame draw's node behind them is cleaned up by its own visit.
        Mesh& oneFrame = NewQuadMesh(3);
        const int oneFrameBase = RefCountOf(oneFrame.GetSharedData());
        MeshIntermediateRenderer* draw = AddMeshIntermediateRenderer(Matrix4x4f::identity, &oneFrame, PPtr<Material>(m), 0,
                                                                     kShadowCastingOn, true, 0, nullptr);
        ASSERT_NE(nullptr, draw);
        BaseRenderer* extra[] = {draw};
        AddRenderersToRenderNodeQueue(extra, 1, m_Queue);
        // Removes the one-frame draw while its node is still queued. The node must live on through
        // its own reference to the mesh's data, which is why the count stays one above its base
        // until the queue is cleaned.
        GetRendererScene().ClearIntermediateRenderers();
        EXPECT_EQ(oneFrameBase + 1, RefCountOf(oneFrame.GetSharedData())) << jobs;
        m_Queue.Cleanup();
        for (size_t k = 0; k < records.size(); ++k)
            EXPECT_EQ(base[k], records[k]->GetRefCount()) << jobs << " jobs, record " << k << " after clean-up";
        EXPECT_EQ(oneFrameBase, RefCountOf(oneFrame.GetSharedData())) << jobs;
        EXPECT_EQ(1, x->GetSharedMaterialData()->GetRefCount()) << jobs;
    }
}

// Unshare is called by whoever is about to write new vertices or indices. With a single holder the
// same object comes back; with another holder the caller gets a new one with a buffer of its own,
// and its reference to the old one is dropped, so the count goes from 2 to 1.
TEST_F(MeshRenderNodeTest, UnsharingASkinBufferLeavesTheOtherHolderItsBuffer)
{
    for (bool index : {false, true})
    {
        GfxBuffer* original = index ? m_Device->CreateIndexBuffer() : m_Device->CreateVertexBuffer();
        SharedGfxBuffer* holder = SharedGfxBuffer::Create(original);
        EXPECT_EQ(holder, SharedGfxBuffer::Unshare(holder)) << "a single holder writes its own buffer";

        holder->AddRef(); // a node still drawing it
        SharedGfxBuffer* fresh = SharedGfxBuffer::Unshare(holder);
        ASSERT_NE(holder, fresh);
        ASSERT_NE(nullptr, fresh->GetBuffer());
        EXPECT_NE(original, fresh->GetBuffer());
        // The new buffer must be of the same kind as the old, which is why the loop runs once for
        // a vertex buffer and once for an index buffer.
        EXPECT_EQ(original->GetTarget(), fresh->GetBuffer()->GetTarget()) << index;
        EXPECT_EQ(1, holder->GetRefCount());
        EXPECT_EQ(original, holder->GetBuffer());
        // Counted after Unshare and just before the release, so that the one additional delete can
        // only come from the last holder letting go.
        const size_t deletes = m_Device->CallsNamed("DeleteBuffer").size();
        holder->Release();
        EXPECT_EQ(deletes + 1, m_Device->CallsNamed("DeleteBuffer").size()) << "the last holder deletes the buffer";
        fresh->Release();
    }
}

// Device buffers belong to the mesh's shared records rather than to the mesh object. Destroying
// the mesh drops only its own references, so a queued node can still draw, and the buffers are
// deleted when the node is cleaned up.
TEST_F(MeshRenderNodeTest, ANodeKeepsTheDeviceBuffersOfAMeshDestroyedAfterExtraction)
{
    Mesh& mesh = NewQuadMesh();
    MeshRenderer& renderer = NewRenderer(&mesh);
    AddToQueue({&renderer});
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    GfxBuffer* vertices = mesh.GetRenderingData().vertexStreams[0].buffer;
    ASSERT_NE(nullptr, vertices);
    const size_t deletesBefore = m_Device->CallsNamed("DeleteBuffer").size();

    DestroySingleObject(&mesh);
    EXPECT_EQ(deletesBefore, m_Device->CallsNamed("DeleteBuffer").size()) << "the node still draws from them";
    // Clearing the log also restarts the count of deletes, so the check after the clean-up can ask
    // for exactly 2 instead of a difference.
    m_Device->ClearLog();
    DrawUtil::DrawMeshRawFromNodeQueue(m_Queue, 0, Positions(), 0);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(vertices, m_Device->GetDraws()[0].streams.at(0).buffer);
    EXPECT_EQ(6u, m_Device->GetDraws()[0].ranges.at(0).indexCount);

    // The last holder gives them back to the device.
    m_Queue.Cleanup();
    EXPECT_EQ(2u, m_Device->CallsNamed("DeleteBuffer").size()) << "the index and the vertex buffer";
}

// A one-frame draw has no renderer component behind it, yet its node must be of the same form as a
// mesh renderer's: the same draw and clean-up callbacks, and a reference to the mesh's data. The
// sub-mesh it was created with reaches the draw through the node's subset index.
TEST_F(MeshRenderNodeTest, AOneFrameMeshDrawGetsTheMeshNodesRenderDataAndCallbacks)
{
    Mesh& mesh = NewQuadMesh();
    mesh.SetSubMeshCount(2, false);
    const uint16_t second[3] = {1, 2, 3};
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles));
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(2, 0, 0));
    MeshIntermediateRenderer* draw =
        AddMeshIntermediateRenderer(matrix, &mesh, PPtr<Material>(), 0, kShadowCastingOn, true, 1, nullptr);
    ASSERT_NE(nullptr, draw);
    // Counted after the draw exists, so a reference held by the draw itself would not be mistaken
    // for the node's.
    const int before = RefCountOf(mesh.GetSharedData());
    BaseRenderer* renderers[1] = {draw};
    AddRenderersToRenderNodeQueue(renderers, 1, m_Queue);
    ASSERT_EQ(1u, m_Queue.GetNodeCount());
    const RenderNode& node = m_Queue.GetNode(0);
    EXPECT_EQ(&DrawUtil::DrawMeshRawFromNodeQueue, node.renderCallback);
    EXPECT_EQ(&DrawUtil::CleanupDrawMeshRawFromNodeQueue, node.cleanupCallback);
    EXPECT_EQ(before + 1, RefCountOf(mesh.GetSharedData()));

    m_Device->ClearLog();
    node.renderCallback(m_Queue, 0, Positions(), node.subsetIndices[0]);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    // Sub-mesh 0 has the quad's 6 indices of 2 bytes each, so sub-mesh 1 starts at byte 12. A draw
    // that ignored the subset index would start at byte 0.
    EXPECT_EQ(12u, m_Device->GetDraws()[0].ranges.at(0).firstIndexByte) << "the draw's own sub-mesh";
    m_Queue.Cleanup();
    EXPECT_EQ(before, RefCountOf(mesh.GetSharedData()));
    GetRendererScene().ClearIntermediateRenderers();
}

namespace
{
// The parts of a node its renderer's fill copies, compared with the node the renderer's own virtual
// fill writes from the renderer as it is now.
void ExpectNodeReadsTheRendererAsItIs(const RenderNode& expected, const RenderNode& actual, const char* change)
{
    EXPECT_EQ(expected.layer, actual.layer) << change;
    const TransformInfo& e = expected.rendererData.transformInfo;
    const TransformInfo& a = actual.rendererData.transformInfo;
    // Compares the matrices bit for bit, without a tolerance, since both nodes must hold copies of
    // the same renderer's matrix.
    EXPECT_EQ(0, std::memcmp(e.worldMatrix.m_Data, a.worldMatrix.m_Data, sizeof(e.worldMatrix.m_Data))) << change;
    EXPECT_EQ(e.worldAABB.GetCenter(), a.worldAABB.GetCenter()) << change;
    EXPECT_EQ(e.worldAABB.GetExtent(), a.worldAABB.GetExtent()) << change;
    EXPECT_EQ(e.localAABB.GetCenter(), a.localAABB.GetCenter()) << change;
    EXPECT_EQ(e.transformType, a.transformType) << change;
    EXPECT_EQ(expected.rendererData.sortingKey, actual.rendererData.sortingKey) << change;
    EXPECT_EQ(expected.rendererData.customProperties, actual.rendererData.customProperties) << change;
    EXPECT_EQ(expected.customPropertiesHash[0], actual.customPropertiesHash[0]) << change;
    for (int i = 0; i < kLightmapTypeCount; ++i)
        EXPECT_EQ(expected.rendererData.lightmapIndex[i], actual.rendererData.lightmapIndex[i]) << change;
    // Masks the low 17 bits, 0x1FFFF, of the flag word. The bits above them are left out of the
    // comparison and may differ between the two fills.
    const uint32_t kFlagBits = (1u << 17) - 1u;
    EXPECT_EQ(expected.rendererData.flagWord & kFlagBits, actual.rendererData.flagWord & kFlagBits) << change;
    // Must be equal before the loop below indexes both material lists. A failed assert leaves only
    // this helper; the calling test goes on with its next node.
    ASSERT_EQ(expected.materialCount, actual.materialCount) << change;
    for (int m = 0; m < expected.materialCount; ++m)
        EXPECT_EQ(expected.materials[m].sharedMaterialData, actual.materials[m].sharedMaterialData) << change << ", slot " << m;
    EXPECT_EQ(expected.meshID, actual.meshID) << change;
    EXPECT_EQ(expected.staticBatchIndex, actual.staticBatchIndex) << change;
    EXPECT_EQ(expected.batchingFlags, actual.batchingFlags) << change;
    EXPECT_EQ(static_cast<const MeshRenderingData*>(expected.rendererSpecificData)->sharedMeshData,
              static_cast<const MeshRenderingData*>(actual.rendererSpecificData)->sharedMeshData)
        << change;
    EXPECT_EQ(static_cast<const MeshRenderingData*>(expected.rendererSpecificData)->additionalSharedMeshData,
              static_cast<const MeshRenderingData*>(actual.rendererSpecificData)->additionalSharedMeshData)
        << change;
}
} // namespace

// Culling hands extraction scene indices; whatever changes a renderer after that (a script's
// callback, a setter, a destroy) must be what the next extraction's nodes hold, as if the nodes had
// been filled from the renderers then. Each row changes one thing before culling or between culling
// and extraction; the extraction of the scene's own nodes is compared with the renderers' own fills.
TEST_F(MeshRenderNodeTest, ExtractionOfSceneNodesSeesEveryChangeMadeBeforeIt)
{
    Mesh& quad = NewQuadMesh();
    Mesh& other = NewQuadMesh(2);
    // Both meshes are uploaded here, so no row goes to the main thread merely because of a pending
    // upload, not even those that swap the mesh or add streams.
    quad.CreateMeshIfNeeded();
    other.CreateMeshIfNeeded();
    Shader* shader = NewJobShader("Test/SceneChanges");
    ASSERT_TRUE(shader->IsSupported());
    Material* first = NewMaterialBuiltForJobs(shader);
    Material* second = NewMaterialBuiltForJobs(shader);

    // The list is passed by reference because some changes alter the list itself: a destroyed
    // renderer's entry becomes null and the reorder row sorts it. Later loops over the list
    // therefore check for null.
    typedef std::function<void(std::vector<MeshRenderer*>&)> Change;
    const Change kNone = [](std::vector<MeshRenderer*>&) {};
    // Row changes act on renderer 1 of four, its neighbours left as they are.
    const struct
    {
        const char* change;
        Change beforeCulling;
        Change afterCulling;
    } kChanges[] = {
        {"nothing", kNone, kNone},
        {"sorting order", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetSortingOrder(7); }},
        {"shadow casting", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetCastShadows(kShadowCastingTwoSided); }},
        {"shadow receiving", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetReceiveShadows(false); }},
        {"motion vectors", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetMotionVectors(false); }},
        {"light probe usage", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetLightProbeUsage(kLightProbeUsageOff); }},
        {"reflection probe usage", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetReflectionProbeUsage(0); }},
        {"lightmap index", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetLightmapIndexInt(2, kLightmapTypeStatic); }},
        {"property sheet", kNone,
         [](std::vector<MeshRenderer*>& r) {
             ShaderPropertySheet* sheet = r[1]->GetCustomPropertiesRememberToUpdateHash();
             sheet->SetFloat(ShaderPropertySheet::FastPropertyName("_SceneChange"), 3.0f);
             // A node also carries the sheet's hash, so it is recomputed after the value is set;
             // both fills then read a hash that matches the sheet's contents.
             sheet->ComputeHash();
         }},
        {"material swapped", kNone, [second](std::vector<MeshRenderer*>& r) { r[1]->SetMaterial(PPtr<Material>(second), 0); }},
        {"material added", kNone,
         [second](std::vector<MeshRenderer*>& r) {
             // The slot has to exist before a material can be put in it, so the count is raised
             // first. The node must then show two materials where culling saw one.
             r[1]->SetMaterialCount(2);
             r[1]->SetMaterial(PPtr<Material>(second), 1);
         }},
        {"transform moved", kNone,
         [](std::vector<MeshRenderer*>& r) {
             static_cast<Transform*>(r[1]->GetGameObject()->GetTransformPtr())->SetPosition(Vector3f(4, 5, 6));
             // Confirms that the move reached the renderer. If it had not, the cached matrix would
             // pass for a clean one in both fills and the row would prove nothing.
             EXPECT_TRUE(r[1]->IsTransformInfoDirty());
         }},
        {"mesh swapped", kNone, [&other](std::vector<MeshRenderer*>& r) { r[1]->SetSharedMesh(PPtr<Mesh>(&other)); }},
        {"additional streams", kNone, [&other](std::vector<MeshRenderer*>& r) { r[1]->SetAdditionalVertexStreams(&other); }},
        {"batching disabled", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetBatchingDisabled(true); }},
        {"wind enabled", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetWindEnabled(true); }},
        // What the culling's became-visible notification writes of the renderer.
        {"became visible", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->RendererBecameVisible(); }},
        {"layer", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->GetGameObject()->SetLayer(9); }},
        {"disabled", kNone, [](std::vector<MeshRenderer*>& r) { r[1]->SetEnabled(false); }},
        {"destroyed", kNone,
         [](std::vector<MeshRenderer*>& r) {
             DestroySingleObject(r[1]);
             // The pointer is cleared so that the later loops neither look for this renderer in
             // the queue nor destroy it a second time.
             r[1] = nullptr;
         }},
        {"disabled and re-enabled",
         [](std::vector<MeshRenderer*>& r) {
             r[1]->SetEnabled(false);
             r[1]->SetEnabled(true);
         },
         kNone},
        // The scene's last node moves into the slot of the first one removed, and its renderer learns
        // its new handle.
        {"scene reorder",
         [](std::vector<MeshRenderer*>& r) {
             // After sorting by scene handle, r[0] has the lowest slot of the four and r[3] the
             // highest. Removing r[0] leaves its slot to be filled by the last node, and the later
             // layer change on r[3] must reach the renderer under its new handle.
             std::sort(r.begin(), r.end(),
                       [](const MeshRenderer* a, const MeshRenderer* b) { return a->GetSceneHandle() < b->GetSceneHandle(); });
             DestroySingleObject(r[0]);
             r[0] = nullptr;
         },
         [](std::vector<MeshRenderer*>& r) { r[3]->GetGameObject()->SetLayer(4); }},
    };

    RendererScene& scene = GetRendererScene();
    for (const auto& row : kChanges)
    {
        std::vector<MeshRenderer*> renderers;
        for (int i = 0; i < 4; ++i)
        {
            MeshRenderer& r = NewRenderer(&quad);
            r.SetMaterialCount(1);
            r.SetMaterial(PPtr<Material>(first), 0);
            // The transform tells the renderer of its moves once the object's messages are counted again.
            r.GetGameObject()->SetSupportedMessagesDirty();
            renderers.push_back(&r);
        }
        // As a frame does before culling: the renderers' scene updates, then their bounds.
        Renderer::UpdateAllRenderersInternal(true);
        scene.RecalculateDirtyBounds();
        row.beforeCulling(renderers);
        // Repeated because a change made before culling can itself leave scene updates and bounds
        // pending, as disabling and enabling a renderer does. The visible list below must be built
        // from a scene that has settled.
        Renderer::UpdateAllRenderersInternal(true);
        scene.RecalculateDirtyBounds();
        // What culling gives: the scene's nodes and, ascending, the indices of those naming these renderers.
        std::vector<const BaseRenderer*> ours;
        for (MeshRenderer* r : renderers)
            if (r != nullptr)
                ours.push_back(r);
        std::vector<int32_t> visible;
        // Walking the nodes by index gives the visible list in ascending order. Nodes of renderers
        // that are not from this row are left out, so objects already in the scene cannot add to
        // the node count.
        for (int n = 0; n < scene.GetNodeCount(); ++n)
        {
            const SceneNode& node = scene.GetStaticSceneNodes()[n];
            if (!node.disable && std::find(ours.begin(), ours.end(), node.renderer) != ours.end())
                visible.push_back(n);
        }
        RendererCullData cullData[kVisibleListCount];
        cullData[0] = RendererCullData(nullptr, scene.GetStaticSceneNodes(), (uint32_t)scene.GetNodeCount());
        CullingOutput output;
        // The output only points into the local vector, which therefore must not change or go away
        // until the extraction has ended. Only list 0, the static scene nodes, is filled.
        output.visible[0].indices = visible.data();
        output.visible[0].size = (int)visible.size();

        // As while a camera renders: removals wait, their nodes disabled.
        scene.SetPreventAddRemoveRenderer(true);
        // The visible indices are already fixed at this point. A renderer disabled or destroyed
        // here is still named by them, and extraction has to skip it by looking at its scene node.
        row.afterCulling(renderers);
        m_Queue.Cleanup();
        m_Queue.SetNodeCount(0);
        EndRenderQueueExtraction(
            BeginRenderQueueExtraction(m_Queue, cullData, output, nullptr, kExtractProbeData | kExtractPreviousMatrices));
        scene.SetPreventAddRemoveRenderer(false);
        // Comes after removals are allowed again, so that those held back during the extraction
        // can be carried out before the next row uses the scene.
        scene.EndCameraRender();

        std::vector<BaseRenderer*> drawn;
        std::vector<MeshRenderer*> drawnMeshRenderers;
        for (MeshRenderer* r : renderers)
            if (r != nullptr && r->GetEnabled())
            {
                drawn.push_back(r);
                drawnMeshRenderers.push_back(r);
            }
        RenderNodeQueue expected(kMemTempAlloc);
        // Filled after the extraction, not before. This fill may refresh a renderer's caches, and
        // doing so first would hide an extraction that read stale values.
        AddRenderersToRenderNodeQueue(drawn.data(), (unsigned)drawn.size(), expected);
        EXPECT_EQ(expected.GetNodeCount(), m_Queue.GetNodeCount()) << row.change;
        // Nodes are compared only when the counts agree; a mismatch has already been reported
        // above. The matching node is found by renderer, because jobs may join their nodes in
        // another order, and since every drawn renderer has a mesh its index in the list is also
        // its index in the expected queue.
        for (unsigned i = 0; i < m_Queue.GetNodeCount() && expected.GetNodeCount() == m_Queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = m_Queue.GetNode(i);
            const size_t r = IndexOfRendererOf(node, drawnMeshRenderers);
            EXPECT_LT(r, drawnMeshRenderers.size()) << row.change;
            if (r < drawnMeshRenderers.size())
                ExpectNodeReadsTheRendererAsItIs(expected.GetNode((unsigned)r), node, row.change);
        }
        // Both queues give back their references before the renderers are destroyed, and the next
        // row begins with four new ones.
        expected.Cleanup();
        m_Queue.Cleanup();
        m_Queue.SetNodeCount(0);
        for (MeshRenderer* r : renderers)
            if (r != nullptr)
                DestroySingleObject(r);
    }
}
