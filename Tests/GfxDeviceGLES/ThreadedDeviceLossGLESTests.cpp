// Device-lost recovery behind a render thread on Mesa (headless): the recovery runs on the main
// thread and rebuilds the real device's dynamic buffer there, and dynamic geometry the client
// writes afterwards still reaches the screen, frame after frame.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/ThreadedGLESFixture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// The OpenGL ES device with a loss the test can cause: the recovery then reloads the device's
// resources, as a context that had to be made anew does.
class LosableGLESDevice : public GfxDeviceGLES
{
public:
    bool IsValidState() override { return !lost.load() && GfxDeviceGLES::IsValidState(); }
    bool HandleInvalidState() override
    {
        if (!lost.exchange(false))
            return GfxDeviceGLES::HandleInvalidState();
        ReloadResources();
        return true;
    }
    std::atomic<bool> lost{false};
};

GfxDevice* CreateLosableGLESDevice(GfxDeviceRenderer)
{
    LosableGLESDevice* device = OSTRA_NEW(LosableGLESDevice, kMemGfxDevice)();
    if (!device->Init(kGfxLevelES2))
    {
        OSTRA_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// Holds the render thread at a point of the stream until the main thread lets it go, so that the
// main thread's frame can end before the render thread replays the frame's chunks.
std::atomic<bool> s_GateOpen{true};
void WaitAtGate(int)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!s_GateOpen.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

const int kWidth = 32;
const int kHeight = 16;
} // namespace

// The losable device picks its own level.
class ThreadedDeviceLossGLESTest : public threadedgles::ThreadedGLESDeviceTest
{
protected:
    ThreadedDeviceLossGLESTest() : ThreadedGLESDeviceTest(kWidth, kHeight, CreateLosableGLESDevice, kGfxLevelNone) {}
    void TearDown() override
    {
        s_GateOpen = true;
        ThreadedGLESDeviceTest::TearDown();
    }
};

TEST_F(ThreadedDeviceLossGLESTest, DynamicGeometryDrawsBeforeAndAfterALossInEveryThreadingMode)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        ASSERT_EQ(mode, (int)GetGfxThreadingMode());

        PropertyNamesSet names;
        ZazovoDor::SubProgram* sub = threadedgles::CompileTintSubProgram("Test/LossTint", names);
        ASSERT_NE(nullptr, sub->GetGpuProgram());
        SubPrograms programs;
        programs[kShaderVertex] = sub;
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};

        // One frame: a full-screen quad of dynamic geometry in the frame's tint; the centre pixel.
        auto drawFrame = [&](const Vector4f& tint) {
            std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4, 0x55);
            device->BeginFrame();
            if (mode == 1)
            {
                s_GateOpen = false;
                device->InsertCustomMarkerCallback(&WaitAtGate, 0);
            }
            device->SetViewport(RectT<int>(0, 0, kWidth, kHeight));
            device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
            device->Clear(1 | 2 | 4, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            ShaderPropertySheet sheet(kMemTempAlloc);
            sheet.SetVector(ZazovoDor::FastPropertyName("_Tint"), tint);
            threadedgles::SetShadersForThreadingMode(*device, mode, programs, sheet);
            const float quad[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
            DynamicVBO& dynamic = device->GetDynamicVBO();
            DynamicVBOChunkHandle chunk;
            EXPECT_TRUE(dynamic.GetChunk(12, 6, 0, kPrimitiveTriangles, &chunk));
            if (chunk.vbPtr != nullptr)
                memcpy(chunk.vbPtr, quad, sizeof(quad));
            dynamic.ReleaseChunk(chunk, 6, 0);
            dynamic.DrawChunk(chunk, sub->GetChannelAssigns(), 1u << kShaderChannelVertex, device->GetVertexDeclaration(info));
            // The frame's end as the player loop has it; only then may the render thread go on.
            device->SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
            s_GateOpen = true;
            device->EndFrame();
            EXPECT_TRUE(device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
            device->PresentFrame();
            device->FinishRendering();
            const uint8_t* centre = pixels.data() + ((kHeight / 2) * kWidth + kWidth / 2) * 4;
            return std::vector<int>{centre[0], centre[1], centre[2]};
        };

        EXPECT_EQ((std::vector<int>{255, 0, 0}), drawFrame(Vector4f(1, 0, 0, 1))) << "before the loss";
        static_cast<LosableGLESDevice&>(GetRealGfxDevice()).lost = true;
        EXPECT_FALSE(device->IsValidState());
        ASSERT_TRUE(device->HandleInvalidState());
        EXPECT_TRUE(device->IsValidState());
        EXPECT_EQ((std::vector<int>{0, 255, 0}), drawFrame(Vector4f(0, 1, 0, 1))) << "the first frame after the loss";
        EXPECT_EQ((std::vector<int>{0, 0, 255}), drawFrame(Vector4f(0, 0, 1, 1))) << "a later frame";

        OSTRA_DELETE(sub, kMemShader);
        device->FinishRendering();
        DestroyGfxDevice();
        SDL_Quit();
    }
}
