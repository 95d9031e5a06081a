// The GL buffer pool and the device buffers over it, checked on the fake table: reuse by size,
// pending buffers until their frame completed, pruning, mode changes and staging writes.
#include <gtest/gtest.h>

#include "GfxDeviceGLES/FakeGL.h"
#include "GfxDeviceGLES/FakeGLTextures.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace BuffersGLESTestsSupport
{
// Checks which GL buffer BufferManagerGLES hands out, when a released one becomes reusable and
// when one is deleted, with ApiGLES running on fake GL entry points that log their calls. Tests
// drive local pools by hand: acquire, allocate storage, perhaps record a draw, release, advance
// frames. DrawBufferGLES is then put on such a pool, so that its mode changes and destruction show
// in the pool's counts. Capabilities are global state, saved before a test and put back after it.
class BuffersGLESTest : public ::testing::Test
{
protected:
    // The fake tables must be in place before Init, which queries the driver through them.
    // ClearCalls comes last so that a test's log starts without the calls of this setup.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        fakegl::Install();
        fakegl::InstallTextures();
        GfxDeviceLevelGL level = kGfxLevelES2;
        m_Api.Init(level);
        m_Api.Invalidate();
        fakegl::ClearCalls();
    }
    void TearDown() override
    {
        fakegl::Uninstall();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // A free buffer of the size, drawn from in the current frame and released now.
    DataBufferGLES* FreeBuffer(BufferManagerGLES& pool, int size, bool drawn = false)
    {
        // This may itself reuse a free buffer: asking for 1400 after freeing 1600 would return the
        // 1600 one, as 1600 is below 2100. So tests free the smaller size first, unless the sizes
        // lie far apart.
        DataBufferGLES* b = pool.AcquireBuffer(size, DataBufferGLES::kStaticVertex, false);
        b->RecreateStorage(size);
        if (drawn)
            b->RecordRender();
        pool.ReleaseBuffer(b);
        return b;
    }

    GraphicsCaps m_SavedCaps;
    ApiGLES m_Api;
};
} // namespace
using namespace BuffersGLESTestsSupport;

TEST_F(BuffersGLESTest, AcquireReusesTheSmallestFitWithinHalfAgainItsSize)
{
    BufferManagerGLES pool(m_Api);
    DataBufferGLES* b1400 = FreeBuffer(pool, 1400);
    FreeBuffer(pool, 1600);
    // For 1000 bytes the limit is 1500, so 1400 qualifies and 1600 does not.
    EXPECT_EQ(b1400, pool.AcquireBuffer(1000, DataBufferGLES::kStaticVertex, false));
    pool.ReleaseBuffer(b1400);

    BufferManagerGLES other(m_Api);
    DataBufferGLES* b1500 = FreeBuffer(other, 1500);
    DataBufferGLES* fresh = other.AcquireBuffer(1000, DataBufferGLES::kStaticVertex, false);
    EXPECT_NE(b1500, fresh) << "1500 is 1.5 times 1000: a new buffer";
    EXPECT_EQ(1000, fresh->GetSize());
    // A new buffer only carries the requested size; its storage comes from a later
    // RecreateStorage, as in FreeBuffer.
    EXPECT_FALSE(fresh->IsStorageAllocated());
    other.ReleaseBuffer(fresh);
    // By size the free 1500 buffer would do, since 1400 allows anything below 2100, so only the
    // usage can keep it apart.
    DataBufferGLES* index = other.AcquireBuffer(1400, DataBufferGLES::kStaticIndex, false);
    EXPECT_NE(b1500, index) << "free sets are per usage";
    other.ReleaseBuffer(index);
}

TEST_F(BuffersGLESTest, BuffersDrawnFromStayPendingUntilTheirFrameCompleted)
{
    BufferManagerGLES pool(m_Api);
    EXPECT_EQ(4u, pool.GetFrameNumber());
    // Advance to frame 10, draw, release.
    while (pool.GetFrameNumber() < 10)
        pool.AdvanceFrame();
    DataBufferGLES* b = FreeBuffer(pool, 256, true);
    EXPECT_EQ(10u, b->GetRenderFrame());
    EXPECT_EQ(1u, pool.GetPendingCount());
    EXPECT_EQ(0u, pool.GetFreeCount());
    // Without fences completion is assumed four frames later: the last completed frame runs four behind.
    int frames = 0;
    // Drawn from in frame 10, the buffer leaves the pending set when the frame number reaches 14,
    // after four passes.
    while (pool.GetPendingCount() > 0)
    {
        EXPECT_TRUE(b->UpdateCausesStall());
        pool.AdvanceFrame();
        ++frames;
        ASSERT_LT(frames, 10);
    }
    EXPECT_EQ(10u, pool.GetLastCompletedFrame());
    EXPECT_FALSE(b->UpdateCausesStall());
    EXPECT_EQ(1u, pool.GetFreeCount());
    EXPECT_EQ(256u, pool.GetTotalFreeSize());
    // A buffer never drawn from never stalls.
    DataBufferGLES* idle = pool.AcquireBuffer(64, DataBufferGLES::kDynamicIndex, false);
    EXPECT_FALSE(idle->UpdateCausesStall());
    pool.ReleaseBuffer(idle);
}

TEST_F(BuffersGLESTest, PruningEveryTenthFrameByAgeAndSize)
{
    BufferManagerGLES pool(m_Api);
    FreeBuffer(pool, 1000000);
    FreeBuffer(pool, 64);
    // Render frame 0 counts from frame 0: at frame 10 the big buffer's age plus 50 passes 59.
    for (int i = 0; i < 6; ++i)
        pool.AdvanceFrame();
    // At frame 10 the big buffer scores 10 + 50 = 60 and is pruned, while the 64-byte one has only
    // its age of 10 and stays.
    EXPECT_EQ(10u, pool.GetFrameNumber());
    EXPECT_EQ(1u, pool.GetFreeCount());
    EXPECT_EQ(64u, pool.GetTotalFreeSize());
    while (pool.GetFrameNumber() < 50)
        pool.AdvanceFrame();
    EXPECT_EQ(1u, pool.GetFreeCount()) << "age 50 is kept";
    while (pool.GetFrameNumber() < 60)
        pool.AdvanceFrame();
    EXPECT_EQ(0u, pool.GetFreeCount()) << "age 60 is pruned";
    EXPECT_EQ(2u, fakegl::Calls("glDeleteBuffers").size());
}

TEST_F(BuffersGLESTest, InvalidateAllForgetsWithoutDeleting)
{
    BufferManagerGLES pool(m_Api);
    FreeBuffer(pool, 64);
    // Drawn from, so it is pending while the first one is free: InvalidateAll has to empty both
    // sets.
    FreeBuffer(pool, 128, true);
    fakegl::ClearCalls();
    pool.InvalidateAll();
    EXPECT_EQ(0u, pool.GetFreeCount());
    EXPECT_EQ(0u, pool.GetPendingCount());
    EXPECT_TRUE(fakegl::Calls("glDeleteBuffers").empty());
    FreeBuffer(pool, 64);
    pool.Clear();
    // Clear does delete, and the count of one shows that the two forgotten buffers did not come
    // back.
    EXPECT_EQ(1u, fakegl::Calls("glDeleteBuffers").size());

    // A device buffer reset after a lost context forgets its name and takes a new buffer next time.
    DrawBufferGLES vb(pool, kGfxBufferTargetVertex);
    const uint8_t data[16] = {};
    vb.Update(0, 0, 16, data);
    const uint32_t before = vb.GetGLBuffer()->GetName();
    fakegl::ClearCalls();
    vb.Reset();
    EXPECT_EQ(nullptr, vb.GetGLBuffer());
    EXPECT_TRUE(fakegl::Calls("glDeleteBuffers").empty());
    vb.Update(0, 0, 16, data);
    // A 16-byte buffer given back to the pool could be handed out again under its old name, so a
    // new name shows that Reset kept it out of the pool.
    EXPECT_NE(before, vb.GetGLBuffer()->GetName());
}

TEST_F(BuffersGLESTest, DeviceBuffersChangeModesAndStageWrites)
{
    BufferManagerGLES pool(m_Api);
    const uint8_t data[32] = {1, 2, 3};
    {
        DrawBufferGLES vb(pool, kGfxBufferTargetVertex);
        vb.Update(0, 0, 32, data);
        DataBufferGLES* first = vb.GetGLBuffer();
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(GL_STATIC_DRAW, (int)first->GetGLUsage());
        // A new mode drops the GL buffer even though its size would fit.
        vb.Update(1, 0, 16, data);
        EXPECT_EQ(DataBufferGLES::kDynamicVertex, vb.GetUsage());
        EXPECT_EQ(GL_DYNAMIC_DRAW, (int)vb.GetGLBuffer()->GetGLUsage());
        EXPECT_EQ(1u, pool.GetFreeCount()) << "the static buffer went back to the pool";

        // Without range maps writes go through the staging array: kept for dynamic buffers.
        GetGraphicsCaps().gles.hasMapBufferRange = false;
        uint8_t* p = static_cast<uint8_t*>(vb.BeginWrite(4, 8));
        ASSERT_NE(nullptr, p);
        memset(p, 7, 8);
        fakegl::ClearCalls();
        vb.EndWrite(8);
        // The target is GL_ARRAY_BUFFER, the offset 4 comes from BeginWrite and the 8 bytes from
        // EndWrite.
        EXPECT_EQ(1u, fakegl::Calls("glBufferSubData 0x8892 4 8").size());
        EXPECT_LT(0u, vb.GetStagingCapacity());
        EXPECT_EQ(nullptr, vb.BeginWrite(12, 8)) << "beyond the buffer's 16 bytes";

        DrawBufferGLES ib(pool, kGfxBufferTargetIndex);
        ib.Update(0, 0, 32, nullptr);
        EXPECT_EQ(DataBufferGLES::kStaticIndex, ib.GetUsage());
        // Size 0 still yields a pointer, and EndWrite then commits all 32 bytes.
        ASSERT_NE(nullptr, ib.BeginWrite(0, 0));
        ib.EndWrite(32);
        EXPECT_EQ(0u, ib.GetStagingCapacity()) << "immutable buffers free the staging array";
    }
    // These are the static vertex, dynamic vertex and static index buffers. None was drawn from,
    // so they are free at once and not pending.
    EXPECT_EQ(3u, pool.GetFreeCount()) << "destroyed device buffers hand their GL buffers back";

    const struct
    {
        GfxBufferTarget target;
        GfxBufferMode mode;
        DataBufferGLES::BufferUsage usage;
    } modes[] = {{kGfxBufferTargetIndex, 0, DataBufferGLES::kStaticIndex}, {kGfxBufferTargetIndex, 2, DataBufferGLES::kStreamIndex},
                 {kGfxBufferTargetIndex, 3, DataBufferGLES::kDynamicIndex}, {kGfxBufferTargetVertex, 3, DataBufferGLES::kGPUWrittenVertex},
                 {kGfxBufferTargetVertex, 9, DataBufferGLES::kDynamicVertex}};
    // Mode 3 depends on the target, GPU-written for vertex buffers but dynamic for index buffers,
    // and mode 9 ends as dynamic for a vertex buffer.
    for (const auto& m : modes)
        EXPECT_EQ(m.usage, DrawBufferGLES::UsageForMode(m.target, m.mode)) << m.target << " " << m.mode;
    EXPECT_EQ((GLenum)GL_STATIC_COPY, DataBufferGLES::mapBufferUsageToGLUsage(DataBufferGLES::kGPUWrittenVertex));
    EXPECT_EQ((GLenum)GL_STREAM_DRAW, DataBufferGLES::mapBufferUsageToGLUsage(DataBufferGLES::kStreamIndex));
}
