// The dynamic vertex buffer's packed mode on llvmpipe through the OpenGL ES device: which GL buffers
// its rounds write, frame after frame. A GL buffer a frame may still read is never mapped for an
// unsynchronized write again; once frames complete, a few GL buffers take turns and no new storage
// is made. Both levels: ES 2.0 knows completion only by frame count, ES 3.0 by fences.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "GfxDeviceGLES/HeadlessGLESFixture.h"
#include "GfxDeviceGLES/RealDrawSupportGLES.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace DynamicVBOGLESTestsSupport
{
const int kVboWidth = 16, kVboHeight = 16;

struct VboVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(VboVertex) == DrawUtil::kLineVertexStride, "the default line format's stride");

// The GL buffer behind a chunk's vertices, and the frame its storage was made at.
struct ChunkStore
{
    const DataBufferGLES* buffer;
    uint32_t name;
    uint32_t storageFrame;
    uint32_t renderFrame; // 0: not drawn from
};

class DynamicVBOGLESTest : public realdraw::HeadlessGLESTest
{
protected:
    DynamicVBOGLESTest() : HeadlessGLESTest(kVboWidth, kVboHeight) {}
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        HeadlessGLESTest::TearDown();
    }
    // A device at the level whose dynamic buffer packs its chunks (ranges can be mapped); null when
    // the level or the packed mode is not offered.
    GfxDeviceGLES* Create(GfxDeviceLevelGL level)
    {
        if (!CreateFramedDevice(level) || m_Device->GetDeviceLevel() != level)
            return nullptr;
        SetGfxDevice(m_Device);
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        m_Program = realdraw::BuildVertexColorProgram(m_Device->GetApi());
        m_Device->GetApi().BindProgram(m_Program);
        return GetGraphicsCaps().gles.hasMapBufferRange ? m_Device : nullptr;
    }
    // The next level gets a device of its own.
    void ReleaseDevice()
    {
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
    }
    // One strip written into a chunk of the dynamic buffer; drawn unless told otherwise.
    ChunkStore WriteChunk(bool draw)
    {
        DynamicVBO& vbo = m_Device->GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ChunkStore store = {nullptr, 0, 0, 0};
        if (!vbo.GetChunk(DrawUtil::kLineVertexStride, 4, 0, kPrimitiveTriangleStrip, &handle))
            return store;
        VboVertex* v = static_cast<VboVertex*>(handle.vbPtr);
        const float xs[4] = {-1, -1, 1, 1}, ys[4] = {-1, 1, -1, 1};
        for (int i = 0; i < 4; ++i)
            v[i] = VboVertex{xs[i], ys[i], 0, 0, 255, 0, 255, 0, 0};
        vbo.ReleaseChunk(handle, 4, 0);
        const GenericDynamicVBOChunk* chunk = vbo.HandleToChunk(handle, false);
        const DataBufferGLES* gl = chunk && chunk->vertexBuffer ? static_cast<DrawBufferGLES*>(chunk->vertexBuffer)->GetGLBuffer() : nullptr;
        if (gl)
        {
            const uint32_t frame = GetBufferManagerGLESIfExists()->GetFrameNumber();
            store = ChunkStore{gl, gl->GetName(), frame - gl->GetRecreateAge(), 0};
        }
        if (draw)
        {
            ChannelAssigns channels;
            channels.Bind(kShaderChannelVertex, kVertexCompVertex);
            channels.Bind(kShaderChannelColor, kVertexCompColor);
            const DrawUtil::LineOrTrailNode node = {&handle, 0, 4, nullptr};
            DrawUtil::DrawLineOrTrail(&node, channels);
            if (gl)
                store.renderFrame = gl->GetRenderFrame();
        }
        return store;
    }
    // A player's end of frame: the GPU has finished it when finish is set.
    void EndFrame(bool finish)
    {
        if (finish)
            m_Device->GetApi().glFinish();
        m_Device->EndFrame();
        m_Device->SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
        m_Device->BeginFrame();
    }

    uint32_t m_Program = 0;
};

const GfxDeviceLevelGL kVboLevels[] = {kGfxLevelES2, kGfxLevelES3};
} // namespace
using namespace DynamicVBOGLESTestsSupport;

TEST_F(DynamicVBOGLESTest, FinishedFramesTakeTurnsOnAFewGLBuffersWithoutNewStorage)
{
    for (GfxDeviceLevelGL level : kVboLevels)
    {
        SCOPED_TRACE(level);
        if (Create(level) == nullptr)
        {
            // The production level must be there; Mesa's ES 3.0 is expected too but not required.
            ASSERT_NE(kGfxLevelES2, level) << "no ES 2.0 device with mappable ranges";
            continue;
        }
        // Frames as a player draws them: every round starts at offset 0 of the packed buffer.
        std::set<std::pair<uint32_t, uint32_t>> stores; // name, frame the storage was made
        const int kWarmFrames = 8, kFrames = 40;
        for (int f = 0; f < kFrames; ++f)
        {
            const ChunkStore s = WriteChunk(true);
            ASSERT_NE(nullptr, s.buffer) << "frame " << f;
            ASSERT_NE(0u, s.renderFrame) << "frame " << f << ": the chunk was not drawn";
            if (f >= kWarmFrames)
            {
                EXPECT_TRUE(stores.count(std::make_pair(s.name, s.storageFrame)))
                    << "frame " << f << ": GL buffer " << s.name << " has storage made at frame " << s.storageFrame
                    << ", after the first frames";
            }
            stores.insert(std::make_pair(s.name, s.storageFrame));
            EndFrame(true);
        }
        // No more GL buffers than frames assumed in flight plus the one being written.
        EXPECT_LE(stores.size(), 4u);
        EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
        ReleaseDevice();
    }
}

TEST_F(DynamicVBOGLESTest, AGLBufferAFrameMayStillReadIsNotWrittenAgain)
{
    for (GfxDeviceLevelGL level : kVboLevels)
    {
        SCOPED_TRACE(level);
        if (Create(level) == nullptr)
        {
            // The production level must be there; Mesa's ES 3.0 is expected too but not required.
            ASSERT_NE(kGfxLevelES2, level) << "no ES 2.0 device with mappable ranges";
            continue;
        }
        // Frames the GPU was not waited for: the buffers drawn from in the last frames may still be read.
        std::vector<ChunkStore> drawn;
        for (int f = 0; f < 12; ++f)
        {
            const ChunkStore s = WriteChunk(true);
            ASSERT_NE(nullptr, s.buffer);
            ASSERT_NE(0u, s.renderFrame) << "frame " << f << ": the chunk was not drawn";
            const BufferManagerGLES& pool = *GetBufferManagerGLESIfExists();
            for (const ChunkStore& d : drawn)
            {
                // The frame drawing from d is not known complete: writing it now could change what it shows.
                if (pool.GetLastCompletedFrame() < d.renderFrame && d.buffer == s.buffer)
                    ADD_FAILURE() << "frame " << f << " wrote GL buffer " << s.name << " that frame "
                                  << d.renderFrame << " still reads (last completed "
                                  << pool.GetLastCompletedFrame() << ")";
            }
            drawn.push_back(s);
            if (drawn.size() > 4)
                drawn.erase(drawn.begin());
            EndFrame(false);
        }
        // The frame right after a draw never knows that draw complete, so it always takes another buffer.
        const ChunkStore before = WriteChunk(true);
        EndFrame(false);
        const ChunkStore after = WriteChunk(false);
        EXPECT_NE(before.buffer, after.buffer);
        // A buffer written but not drawn from stays with its owner for the next round.
        EndFrame(false);
        EXPECT_EQ(after.buffer, WriteChunk(false).buffer);
        ReleaseDevice();
    }
}
