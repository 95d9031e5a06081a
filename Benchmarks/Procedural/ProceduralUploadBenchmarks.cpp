// A 1024x1024 RGBA32 baked procedural output uploaded through the OpenGL ES device on llvmpipe,
// beside the device's bare UploadTexture2D of the same bytes into the texture it already has (0), and
// into a texture deleted first (2), as the baked upload deletes its device texture before uploading.
// The baked bytes are put back (untimed) before each upload, which drops them afterwards; the bare
// sides write their bytes again untimed too, so that every side uploads bytes just written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
GfxDeviceGLES* BenchDevice()
{
    static GfxDeviceGLES* s_Device = nullptr;
    if (!s_Device)
    {
        unsetenv("DISPLAY");
        s_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        if (s_Device)
        {
            SetGfxDevice(s_Device);
            SetRealGfxDevice(s_Device);
            s_Device->BeginFrame();
            Object::StaticInitialize();
            RegisterClass_Texture();
            RegisterClass_ProceduralTexture();
            Object::InitializeAllClasses();
            Object::CallInitializeClass();
        }
    }
    return s_Device;
}

const int kSide = 1024;

void BM_ProceduralBakedUpload1024(benchmark::State& state)
{
    const bool engine = state.range(0) == 1;
    const bool deleteFirst = state.range(0) == 2;
    GfxDeviceGLES* device = BenchDevice();
    if (!device)
    {
        state.SkipWithError("no GL device");
        return;
    }
    std::vector<uint8_t> pixels((size_t)kSide * kSide * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i * 31);
    std::vector<uint8_t> bareBytes(pixels);
    ProceduralTexture* texture = (ProceduralTexture*)ProduceObjectOfType<ProceduralTexture>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    const ProceduralTexture::TextureParameters baked(kSide, kSide, 1, kTexFormatRGBA32Bit);
    const TextureID bare = device->CreateTextureID();
    const auto upload = [&]() {
        if (engine)
            texture->UploadToGfxDevice();
        else
        {
            if (deleteFirst)
                device->DeleteTexture(bare);
            device->UploadTexture2D(bare, kTexDim2D, bareBytes.data(), (int)bareBytes.size(), kSide, kSide, kTexFormatRGBA32Bit, 1,
                                    kUploadTextureCreate, 0);
        }
        device->GetApi().glFinish();
    };
    // The driver's first uploads of a size allocate its storage: both sides are timed warm.
    for (int i = 0; i < 4; ++i)
    {
        texture->SetBakedImage(baked, pixels.data(), pixels.size());
        upload();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        if (engine)
            texture->SetBakedImage(baked, pixels.data(), pixels.size());
        else
            memcpy(bareBytes.data(), pixels.data(), pixels.size());
        state.ResumeTiming();
        upload();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels.size());
    device->DeleteTexture(bare);
    DestroySingleObject(texture);
    device->InvalidateState();
    state.SetLabel(engine ? "ProceduralTexture baked upload" : deleteFirst ? "bare UploadTexture2D, deleted first" : "bare UploadTexture2D");
}
BENCHMARK(BM_ProceduralBakedUpload1024)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
