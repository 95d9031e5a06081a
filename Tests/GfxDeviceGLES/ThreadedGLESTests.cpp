// The threaded device in front of the OpenGL ES device on Mesa (headless, EGL's surfaceless
// platform): a clear gives the same pixels in threading modes 0, 1 and 2.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/RealGLESSupport.h"
#include "GfxDeviceGLES/ThreadedGLESFixture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace ThreadedGLESTestsSupport
{
// Gives the threaded fixture a 64 by 32 screen and the plain device factory. The base SetUp
// registers that factory and the level, so each test only has to choose a mode and call
// InitializeGfxDevice.
class ThreadedGLESTest : public threadedgles::ThreadedGLESDeviceTest
{
protected:
    ThreadedGLESTest() : ThreadedGLESDeviceTest(64, 32, CreateGLESGfxDevice, realgles::PixelTestLevel()) {}
};
} // namespace
using namespace ThreadedGLESTestsSupport;

TEST_F(ThreadedGLESTest, AClearGivesTheSamePixelsInEveryThreadingMode)
{
    // One image per mode, kept past the loop because each device is destroyed before the next mode
    // starts.
    std::vector<uint8_t> pixels[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // The mode has to be set before the device is created; the check after InitializeGfxDevice
        // stops the test if start-up settled on another one, since the comparison would then prove
        // nothing.
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        ASSERT_EQ(mode, (int)GetGfxThreadingMode());
        if (mode == 1)
        {
            EXPECT_FALSE(IsRealGfxDeviceThreadOwner()) << "the render thread holds the context";
        }
        ASSERT_TRUE(device->IsValidState());
        const int w = 64, h = 32;
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, w, h));
        device->Clear(1 | 2 | 4, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
        // The rectangle starts at (8, 4), so the second clear reaches pixel (10, 6) but leaves (0,
        // 0) in the first colour.
        device->SetScissorRect(RectT<int>(8, 4, 16, 8));
        device->Clear(1, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        device->DisableScissor();
        device->EndFrame();
        // The filler 0x55 is 85, which is none of the expected channel values, so a capture that
        // writes nothing cannot pass for a drawn image.
        pixels[mode].assign((size_t)w * h * 4, 0x55);
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, w, h, pixels[mode].data()));
        device->PresentFrame();
        device->FinishRendering();
        DestroyGfxDevice();
        // SDL is shut down in each round, so the next mode starts it afresh.
        SDL_Quit();
    }
    // Pixel (0, 0) has the first colour, (10, 6) the scissored second one.
    const uint8_t* p = pixels[0].data();
    // The clear colour in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153.
    EXPECT_EQ(51, p[0]);
    EXPECT_EQ(102, p[1]);
    EXPECT_EQ(153, p[2]);
    // Row 6, column 10, with 64 pixels to a row and 4 bytes to a pixel: byte offset 394 * 4 =
    // 1576.
    const uint8_t* q = p + (6 * 64 + 10) * 4;
    EXPECT_EQ(255, q[0]);
    EXPECT_EQ(255, q[1]);
    EXPECT_EQ(0, q[2]);
    // Whole images are compared, so the values checked above for mode 0 hold for modes 1 and 2 as
    // well.
    EXPECT_TRUE(pixels[0] == pixels[1]);
    EXPECT_TRUE(pixels[0] == pixels[2]);
}

// A pass's sub-program compiles where the real device is driven (the render thread in mode 1), its
// values are packed from the sheet and a draw through the device's buffers gives the same tinted
// pixels in every mode.
TEST_F(ThreadedGLESTest, ASubProgramDrawsTheSamePixelsInEveryThreadingMode)
{
    const int w = 64, h = 32;
    std::vector<uint8_t> pixels[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        ASSERT_EQ(mode, (int)GetGfxThreadingMode());
        device->BeginFrame();
        device->SetViewport(RectT<int>(0, 0, w, h));
        device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        device->Clear(1 | 2 | 4, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

        PropertyNamesSet names;
        ZazovoDor::SubProgram* sub = threadedgles::CompileTintSubProgram("Test/ThreadedTint", names);
        ASSERT_NE(nullptr, sub->GetGpuProgram());
        ASSERT_TRUE(sub->GetGpuProgram()->IsSupported());
        EXPECT_EQ(1u, names.names.count(ZazovoDor::FastPropertyName("_Tint").index));

        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetVector(ZazovoDor::FastPropertyName("_Tint"), Vector4f(1.0f, 0.5f, 0.0f, 1.0f));
        SubPrograms programs;
        // Only the vertex slot is filled, as the one source holds both the VERTEX and the FRAGMENT
        // part.
        programs[kShaderVertex] = sub;
        threadedgles::SetShadersForThreadingMode(*device, mode, programs, sheet);
        // Mode 0 sets its shaders straight on the real device through SetShadersThreadable; only
        // the other modes go through SetShadersMainThread, whose result is checked here.
        if (mode != 0)
        {
            EXPECT_TRUE(device->IsShaderActive(kShaderFragment)) << "a GLSL program serves both stages";
        }

        // Two triangles that span -1 to 1 in x and y. The vertex shader passes positions through
        // unchanged, so they fill the viewport.
        const float quad[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        GfxBuffer* vb = device->CreateVertexBuffer();
        device->UpdateBuffer(vb, 0, 0, sizeof(quad), quad, 0);
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
        // The stride is 12 bytes, three 4-byte floats per vertex; GL supplies 1 for the missing w
        // of the vec4 attribute.
        const VertexStreamSource stream = {vb, 12};
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(info), sub->GetChannelAssigns());
        device->EndFrame();
        pixels[mode].assign((size_t)w * h * 4, 0x55);
        ASSERT_TRUE(device->CaptureScreenshot(0, 0, w, h, pixels[mode].data()));
        device->PresentFrame();
        device->DeleteBuffer(vb);
        // CompileTintSubProgram hands ownership to the caller, so the sub-program is deleted here,
        // with the label it was allocated under and while the device still exists.
        OSTRA_DELETE(sub, kMemShader);
        device->FinishRendering();
        DestroyGfxDevice();
        SDL_Quit();
    }
    const uint8_t* centre = pixels[0].data() + ((h / 2) * w + w / 2) * 4;
    EXPECT_EQ(255, centre[0]);
    // Green is 0.5 * 255 = 127.5, which may round to 127 or 128, hence the tolerance of 1.
    EXPECT_NEAR(128, centre[1], 1);
    EXPECT_EQ(0, centre[2]);
    EXPECT_TRUE(pixels[0] == pixels[1]);
    EXPECT_TRUE(pixels[0] == pixels[2]);
}
