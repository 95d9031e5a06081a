// A 2048x2048 RGBA32 Texture2D uploaded through the OpenGL ES device on llvmpipe, beside the bare
// glTexImage2D of the same pixels on the same context. A texture of an allowed size is uploaded
// from its own block: the engine path adds no copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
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
            s_Device->BeginFrame();
            // The picture-load benchmarks of this suite may have registered the classes already.
            if (Object::ClassIDToRTTI(Texture2D::GetClassIDStatic()) == nullptr)
            {
                Object::StaticInitialize();
                RegisterClass_Texture();
                RegisterClass_Texture2D();
                Object::InitializeAllClasses();
                Object::CallInitializeClass();
            }
        }
    }
    return s_Device;
}

const int kSide = 2048;

void BM_Texture2DUpload2048(benchmark::State& state)
{
    const bool engine = state.range(0) != 0;
    GfxDeviceGLES* device = BenchDevice();
    if (!device)
    {
        state.SkipWithError("no GL device");
        return;
    }
    ApiGLES& api = device->GetApi();
    Texture2D* texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->InitTexture(kSide, kSide, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
    uint8_t* pixels = texture->GetWritableImageData(0);
    for (size_t i = 0; i < texture->GetImageSize(); ++i)
        pixels[i] = (uint8_t)(i * 31);
    GLuint raw = 0;
    api.glGenTextures(1, &raw);
    const auto upload = [&]() {
        if (engine)
            texture->UploadTexture(false);
        else
        {
            api.glBindTexture(GL_TEXTURE_2D, raw);
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        }
        api.glFinish();
    };
    // The driver's first uploads of a size allocate its storage: both sides are timed warm.
    for (int i = 0; i < 4; ++i)
        upload();
    for (auto _ : state)
        upload();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)texture->GetImageSize());
    api.glBindTexture(GL_TEXTURE_2D, 0);
    api.glDeleteTextures(1, &raw);
    DestroySingleObject(texture);
    device->InvalidateState();
    state.SetLabel(engine ? "Texture2D::UploadTexture" : "bare glTexImage2D");
}
BENCHMARK(BM_Texture2DUpload2048)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
