/*
 * Drives the drawing helpers and the device's geometry and async jobs against a recording device,
 * then compares the logged calls, draw ranges and bytes. Drawing goes through the device's dynamic
 * vertex buffer or null-geometry calls, and rejected draws are recognised by captured log
 * messages. The job tests follow a fixed path: create a fence id, schedule, then put the fence,
 * which ends the buffer writes. Capabilities and startup inputs are global state that some tests
 * change along the way.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Support/LogCapture.h"

using gfxtest::RecordingDeviceTest;

namespace DrawHelpersTestsSupport
{
class DrawHelpers : public RecordingDeviceTest
{
};

const DrawImmediate::ImmediateVert& Vert(const RecordingGfxDevice::Draw& draw, uint32_t i)
{
    // Vertices are 88 bytes apart and counted from the first range's base vertex. With base 4 and
    // i = 2 the read starts at byte 6 * 88 = 528.
    return *reinterpret_cast<const DrawImmediate::ImmediateVert*>(draw.vertexBytes.data() +
                                                                  (size_t)(draw.ranges[0].baseVertex + i) * 88);
}
} // namespace
using namespace DrawHelpersTestsSupport;

TEST_F(DrawHelpers, DrawQuadCornersAndFlippedTextureRange)
{
    GraphicsHelper::DrawQuad(*m_Device, nullptr, true, RectT<float>(0, 0, 1, 1));
    // The rectangle is x, y, width, height: u runs from 0.25 to 0.75 and v from 0.5 to 0.75.
    // Without the flip, corner 0 gets v = 0.5 and corner 1 gets 0.75.
    GraphicsHelper::DrawQuad(*m_Device, nullptr, false, RectT<float>(0.25f, 0.5f, 0.5f, 0.25f));
    const auto& draws = m_Device->GetDraws();
    ASSERT_EQ(2u, draws.size());
    // Corners go (0,0), (0,1), (1,1), (1,0); flipping pairs y = 0 with v = 1.
    const struct { float u, v, x, y; } flipped[4] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        const auto& v = Vert(draws[0], i);
        EXPECT_EQ(flipped[i].u, v.texCoords[0][0]) << i;
        // Reads v from set 3 while u comes from set 0, so the coordinates must have been copied
        // beyond the first set.
        EXPECT_EQ(flipped[i].v, v.texCoords[3][1]) << i;
        EXPECT_EQ(flipped[i].x, v.vertex[0]) << i;
        EXPECT_EQ(flipped[i].y, v.vertex[1]) << i;
        EXPECT_EQ(0.1f, v.vertex[2]);
        EXPECT_EQ(1.0f, v.color[0]);
    }
    EXPECT_EQ(0.5f, Vert(draws[1], 0).texCoords[0][1]);
    EXPECT_EQ(0.75f, Vert(draws[1], 1).texCoords[0][1]);
    EXPECT_EQ(0.75f, Vert(draws[1], 2).texCoords[0][0]);
    EXPECT_EQ(6u, draws[0].ranges[0].indexCount); // one quad as two triangles
}

TEST_F(DrawHelpers, ClearForwardsToTheActiveDevice)
{
    ShaderPassContext* context = new ShaderPassContext();
    // No device is passed in, so the call has to find the active one, whose log is read next.
    GraphicsHelper::Clear(7, ColorRGBAf(0.5f, 0, 1, 1), 1.0f, 3, *context);
    EXPECT_EQ((std::vector<std::string>{"Clear flags=7 color=(0.5,0,1,1) depth=1 stencil=3"}), m_Device->GetLog());
    delete context;
}

TEST_F(DrawHelpers, StageParameterBufferPointsIntoTheFinalStorage)
{
    GpuProgramParameters vertex, fragment;
    for (int i = 0; i < 40; ++i) // large enough to make the buffer grow on the second append
        fragment.AddVectorParam(("_F" + std::to_string(i)).c_str(), i, 0, 0, 4, -1, nullptr);
    // Sizes are computed after the last parameter is added, so they cover all forty.
    vertex.UpdateParamBufferSize();
    fragment.UpdateParamBufferSize();
    GpuProgram vp, fp;
    // Slot 1 is the vertex stage and slot 2 the fragment stage; the other slots have no program.
    GpuProgram* const stagePrograms[6] = {nullptr, &vp, &fp, nullptr, nullptr, nullptr};
    const GpuProgramParameters* const stageParams[6] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    GpuProgram* programs[6];
    const GpuProgramParameters* params[6];
    const uint8_t* values[6];
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // Sixteen bytes hold the vertex stage's 12 but not the fragment stage's 812, so the second
    // append reallocates. A value pointer taken before that would point into the old storage,
    // which is why pointers must be derived from the final buffer.
    buffer.reserve(16);
    GraphicsHelper::PrepareShaderParameterBuffer(buffer, programs, params, values, stagePrograms, stageParams, nullptr, nullptr);
    // The output arrays start uninitialised, so the helper has to write null into the unused slots
    // itself.
    for (int i : {0, 3, 4, 5})
    {
        EXPECT_EQ(nullptr, programs[i]);
        EXPECT_EQ(nullptr, params[i]);
        EXPECT_EQ(nullptr, values[i]);
    }
    EXPECT_EQ(&vp, programs[1]);
    EXPECT_EQ(&fragment, params[2]);
    EXPECT_EQ(buffer.data(), values[1]);
    EXPECT_EQ(buffer.data() + 12, values[2]); // after the vertex stage's 12 empty bytes
    // 12 bytes for the empty vertex stage, then 4 + 40 * 20 + 8 = 812 for the fragment stage, 824
    // in total.
    EXPECT_EQ(12u + 4u + 40u * 20u + 8u, buffer.size());
}

TEST_F(DrawHelpers, ProceduralDrawsCheckCapabilitiesAndCountStatistics)
{
    LogCapture log;
    GetGraphicsCaps().hasInstancing = false;
    m_Device->GetFrameStats().BeginFrameStats();
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 1);
    // Two instances need the instancing capability; the draw is refused with a message and must
    // leave the counters below untouched.
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_EQ(1u, log.Count("Can't do instanced Graphics.DrawProcedural"));
    // Bound by reference, so the later reads see the totals after the indirect draw without
    // fetching them again.
    const auto& counters = m_Device->GetFrameStats().GetDrawStats().counters;
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 6, 6, 6}), std::vector<uint32_t>(counters, counters + 5));

    GetGraphicsCaps().hasInstancing = true;
    DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, ComputeBufferID(), 0); // no compute: never reaches the buffer check
    EXPECT_EQ(1u, log.Count("Can't do indirect Graphics.DrawProcedural"));
    EXPECT_EQ(0u, log.Count("invalid buffer"));
    GetGraphicsCaps().hasComputeShaders = true;
    // Compute support is now on, so the call gets as far as the buffer and stops at the default
    // id.
    DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_EQ(1u, log.Count("Graphics.DrawProcedural with invalid buffer"));
    DrawUtil::DrawProceduralIndirect(kPrimitiveLines, ComputeBufferID(4), 16);
    // The accepted indirect draw adds one to counters 0 and 2, taking them from 1 to 2 and from 6
    // to 7. The refused ones add nothing.
    EXPECT_EQ(2u, counters[0]);
    EXPECT_EQ(7u, counters[2]);
    EXPECT_EQ((std::vector<std::string>{"DrawNullGeometry topology=0 vertices=6 instances=1"}), m_Device->CallsNamed("DrawNullGeometry"));
    EXPECT_EQ((std::vector<std::string>{"DrawNullGeometryIndirect topology=3 buffer=4 offset=16"}),
              m_Device->CallsNamed("DrawNullGeometryIndirect"));
}

TEST_F(DrawHelpers, LineAndTrailNodesDrawFromTheirChunk)
{
    DynamicVBO& vbo = m_Device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunk(24, 200, 0, kPrimitiveTriangleStrip, &chunk));
    // The chunk is released with its full 200 vertices before drawing. The nodes keep a pointer to
    // this handle, so it has to outlive them.
    vbo.ReleaseChunk(chunk, 200, 0);
    ShaderPropertySheet* props = new ShaderPropertySheet(kMemShader);
    // A node holds the chunk, a byte offset, a vertex count and optional properties. Two vertices
    // are too few for a strip triangle, so drawing this node alone produces no draw.
    const DrawUtil::LineOrTrailNode shortNode = {&chunk, 0, 2, nullptr};
    const DrawUtil::LineOrTrailNode a = {&chunk, 48, 10, props};
    const DrawUtil::LineOrTrailNode b = {&chunk, 480, 5, nullptr};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    m_Device->ClearLog();
    DrawUtil::DrawLineOrTrail(&shortNode, channels);
    EXPECT_TRUE(m_Device->GetDraws().empty());
    DrawUtil::DrawLineOrTrail(&a, channels);
    ASSERT_EQ(1u, m_Device->GetDraws().size());
    EXPECT_EQ(1u, m_Device->CallsNamed("SetShaderPropertiesCopied").size());
    EXPECT_EQ(2u, m_Device->GetDraws()[0].ranges[0].firstVertex); // 48 bytes / 24
    EXPECT_EQ(10u, m_Device->GetDraws()[0].ranges[0].vertexCount);
    EXPECT_TRUE(m_Device->GetWorldMatrix().IsIdentity());

    const DrawUtil::LineOrTrailNode* nodes[3] = {&a, &shortNode, &b};
    // The nodes share a chunk and become one draw with a range per node, so the total rises from 1
    // to 2. The short node keeps its slot, and node b starts at 480 / 24 = 20.
    DrawUtil::DrawLineOrTrailMultiple(nodes, 3, channels);
    ASSERT_EQ(2u, m_Device->GetDraws().size());
    const auto& ranges = m_Device->GetDraws()[1].ranges;
    ASSERT_EQ(3u, ranges.size()); // the short node gets its own record here
    EXPECT_EQ(0u, ranges[1].firstVertex);
    EXPECT_EQ(20u, ranges[2].firstVertex);

    std::vector<DrawUtil::LineOrTrailNode> many(100, b);
    std::vector<const DrawUtil::LineOrTrailNode*> pointers;
    // The pointers refer to elements of the vector, which must not be resized from here on.
    for (const auto& n : many)
        pointers.push_back(&n);
    DrawUtil::DrawLineOrTrailMultiple(pointers.data(), 100, channels); // parameters from the heap
    ASSERT_EQ(3u, m_Device->GetDraws().size());
    EXPECT_EQ(100u, m_Device->GetDraws()[2].ranges.size());
    // A count of zero returns without adding a draw.
    DrawUtil::DrawLineOrTrailMultiple(pointers.data(), 0, channels);
    EXPECT_EQ(3u, m_Device->GetDraws().size());
    props->Release(kMemShader);
}

namespace
{
void FillJob(GeometryJobData* data)
{
    // The pointer is null when the target buffer could not be mapped, and the job has to cope with
    // that.
    if (data->vertexData)
        memset(data->vertexData, 0x11, data->vertexAmount);
}
} // namespace

TEST_F(DrawHelpers, DynamicVBOGeometryJobsShareOneChunkAlignedToEachStride)
{
    UniqueIDGenerator& ids = m_Device->GetGeometryJobFenceGenerator();
    const UniqueSmallID fence = ids.CreateID();
    // Zero-initialised, so fields not set below, such as the second instruction's index count, are
    // zero or null.
    GeometryJobData data[2] = {};
    GeometryJobInstruction in[2] = {};
    // Both instructions carry the same fence, so one put finishes the whole chunk.
    in[0].fence = in[1].fence = fence;
    in[0].data = &data[0];
    in[0].vertexStride = 12;
    in[0].vertexCount = 3;
    in[0].indexCount = 6;
    in[1].data = &data[1];
    in[1].vertexStride = 8;
    in[1].vertexCount = 3;
    DynamicVBOChunkHandle handle;
    m_Device->ScheduleDynamicVBOGeometryJobsInternal(FillJob, in, 2, kPrimitiveTriangles, &handle);
    ASSERT_NE(nullptr, handle.vbPtr);
    EXPECT_EQ((uint8_t*)handle.vbPtr, data[0].vertexData);
    EXPECT_EQ((uint8_t*)handle.vbPtr + 40, data[1].vertexData); // 36 rounded up to a multiple of 8
    EXPECT_EQ(handle.ibPtr, data[0].indexData);
    EXPECT_EQ(nullptr, data[1].indexData); // asks for no indices
    // The second block starts at 40 and takes 3 * 8 = 24 bytes, ending at 64. The chunk is counted
    // in vertices of 24 bytes, a multiple of both strides, so 64 rounds up to 72.
    EXPECT_EQ("BeginBufferWrite id=1 offset=0 size=72", m_Device->CallsNamed("BeginBufferWrite")[0]); // 3 vertices of 24

    m_Device->ClearLog();
    m_Device->PutGeometryJobFence(fence);
    m_Device->PutGeometryJobFence(fence); // the second put finds nothing
    EXPECT_EQ(2u, m_Device->CallsNamed("EndBufferWrite").size()); // the chunk's vertex and index buffers, once
    EXPECT_EQ("EndBufferWrite id=1 bytes=72", m_Device->CallsNamed("EndBufferWrite")[0]);
}

TEST_F(DrawHelpers, MappedGeometryJobsFinishTheirBuffersOnce)
{
    GfxBuffer* vb = m_Device->CreateVertexBuffer();
    // The buffer has 256 bytes: the first instruction's 64 bytes at offset 0 fit, while the
    // second's offset of 512 lies outside.
    m_Device->UpdateBuffer(vb, 1, 0, 256, nullptr, 0);
    UniqueIDGenerator& ids = m_Device->GetGeometryJobFenceGenerator();
    const UniqueSmallID first = ids.CreateID();
    const UniqueSmallID second = ids.CreateID();
    GeometryJobData data[2] = {};
    GeometryJobInstruction in[2] = {};
    in[0] = {first, &data[0], JobFence(), 16, 4, 0, vb, 0, 64, nullptr, 0, 0};
    in[1] = {second, &data[1], JobFence(), 16, 4, 0, vb, 512, 64, nullptr, 0, 0}; // past the end: mapping fails
    m_Device->ClearLog();
    m_Device->ScheduleGeometryJobsInternal(FillJob, in, 2);
    EXPECT_NE(nullptr, data[0].vertexData);
    EXPECT_EQ(nullptr, data[1].vertexData);
    // Byte 63 is the last of the 4 * 16 bytes the job fills.
    EXPECT_EQ(0x11, static_cast<RecordingGfxBuffer*>(vb)->Bytes()[63]);
    m_Device->PutGeometryJobFence(first);
    m_Device->PutGeometryJobFence(first);
    m_Device->EndGeometryJobFrame();
    // Neither the repeated put nor the end of the frame ends the write again, and the failed
    // mapping has nothing to end.
    EXPECT_EQ((std::vector<std::string>{"EndBufferWrite id=1 bytes=64"}), m_Device->CallsNamed("EndBufferWrite"));
    m_Device->DeleteBuffer(vb);
}

TEST_F(DrawHelpers, AsyncJobFrameCompletesFencesAndCommitsWhenGraphicsJobsAreOn)
{
    // The job lambdas capture nothing, so they can reach the counter only because it is static.
    // Being static it also survives a repeated run of the test, hence the assignment that follows.
    static int s_Ran = 0;
    s_Ran = 0;
    JobBatchDispatcher dispatcher;
    JobFence none;
    m_Device->ScheduleAsyncJob([](GfxDeviceAsyncCommand*) { ++s_Ran; }, nullptr, none, dispatcher);
    m_Device->ScheduleAsyncJob([](GfxDeviceAsyncCommand*) { ++s_Ran; }, nullptr, none, dispatcher);
    dispatcher.KickJobs();
    EXPECT_EQ(2u, m_Device->GetAsyncJobFenceCount());
    // Ending the frame waits for the scheduled jobs: both have run by the time it returns, and the
    // fence list is empty.
    m_Device->EndAsyncJobFrame();
    EXPECT_EQ(2, s_Ran);
    EXPECT_EQ(0u, m_Device->GetAsyncJobFenceCount());
    EXPECT_TRUE(m_Device->CallsNamed("CommitVertexDecls").empty());

    GfxDeviceStartupInputs inputs = GetGfxDeviceStartupInputs();
    inputs.graphicsJobs = true;
    SetGfxDeviceStartupInputs(inputs);
    m_Device->EndAsyncJobFrame(); // no fences, still commits
    EXPECT_EQ(1u, m_Device->CallsNamed("CommitVertexDecls").size());
    // Startup inputs are global, so the flag is switched off again for the tests that run
    // afterwards.
    inputs.graphicsJobs = false;
    SetGfxDeviceStartupInputs(inputs);
}
