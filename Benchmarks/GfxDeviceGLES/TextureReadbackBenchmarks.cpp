// Texture uploads and frame read-back through the OpenGL ES device on llvmpipe, each beside the bare
// GL calls on the same context; and the buffer pool's acquire/release beside std::multimap.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ReadbackGLES.h"

namespace
{
// One surfaceless 1280x720 device for the whole run.
GfxDeviceGLES* BenchDevice()
{
    // Made on first use and shared by the benchmarks that follow. A failed creation leaves it
    // null, so the next call tries again, and callers have to check for null.
    static GfxDeviceGLES* s_Device = nullptr;
    if (!s_Device)
    {
        // Changes the environment of the whole process and has to come before the device is
        // created.
        unsetenv("DISPLAY");
        // The cast is unchecked: it relies on the factory returning a GfxDeviceGLES for this
        // renderer.
        s_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        if (s_Device)
        {
            s_Device->BeginFrame();
            s_Device->SetViewport(RectT<int>(0, 0, ContextGLES::GetWidth(), ContextGLES::GetHeight()));
        }
    }
    return s_Device;
}

// One upload is 2048 * 2048 * 4 = 16,777,216 bytes.
const int kUploadSize = 2048;

void BM_UploadRGBA8_2048(benchmark::State& state)
{
    const bool engine = state.range(0) != 0;
    GfxDeviceGLES* device = BenchDevice();
    if (!device)
    {
        state.SkipWithError("no GL device");
        return;
    }
    ApiGLES& api = device->GetApi();
    std::vector<uint8_t> pixels((size_t)kUploadSize * kUploadSize * 4);
    // The cast keeps the low byte, giving 0, 31, 62 and so on; i = 9 gives 279, stored as 23. As
    // 31 is odd, all 256 values occur before the pattern repeats.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i * 31);
    // Both textures are made whichever side is measured, so the setup is the same for both.
    const TextureID id = device->CreateTextureID();
    GLuint raw = 0;
    api.glGenTextures(1, &raw);
    for (auto _ : state)
    {
        if (engine)
            device->UploadTexture2D(id, kTexDim2D, pixels.data(), (int)pixels.size(), kUploadSize, kUploadSize, 4, 1, 0, 0);
        else
        {
            api.glBindTexture(GL_TEXTURE_2D, raw);
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kUploadSize, kUploadSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        // Waits for GL to complete the upload; without it an iteration could end with the work
        // merely queued.
        api.glFinish();
    }
    api.glBindTexture(GL_TEXTURE_2D, 0);
    api.glDeleteTextures(1, &raw);
    device->DeleteTexture(id);
    // The bare calls changed the texture binding behind the device's back. Its record of GL state
    // has to be dropped before another benchmark uses the shared device.
    device->InvalidateState();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels.size());
    state.SetLabel(engine ? "UploadTexture2D" : "bare glTexImage2D");
}
BENCHMARK(BM_UploadRGBA8_2048)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Readback1280x720(benchmark::State& state)
{
    const bool engine = state.range(0) != 0;
    GfxDeviceGLES* device = BenchDevice();
    if (!device)
    {
        state.SkipWithError("no GL device");
        return;
    }
    ApiGLES& api = device->GetApi();
    const int w = 1280, h = 720;
    std::vector<uint8_t> pixels((size_t)w * h * 4);
    // Cleared once, outside the loop, so the frame has defined contents and the iterations measure
    // reading alone, apart from the first, which may also wait for the clear.
    device->Clear(1, ColorRGBAf(0.25f, 0.5f, 0.75f, 1), 1.0f, 0);
    // Rows are w * 4 = 5120 bytes apart. The target points into the vector, which must not be
    // resized while it is in use.
    const gles::ReadbackTargetGLES image = {4, w, h, w * 4, pixels.data(), pixels.size()};
    for (auto _ : state)
    {
        // Both ways deliver into client memory before returning, so no glFinish is needed here.
        if (engine)
            device->ReadbackImageGLES(image, 0, 0, w, h, 0, 0);
        else
            api.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)pixels.size());
    state.SetLabel(engine ? "ReadbackImage" : "bare glReadPixels");
}
BENCHMARK(BM_Readback1280x720)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// ---- the pool on a GL table that only hands out names

GLuint s_PoolNames = 1;
// Names count up from 1, since 0 means no buffer in GL, and are not reused after a delete.
void GL_APIENTRY PoolGenBuffers(GLsizei n, GLuint* out)
{
    for (GLsizei i = 0; i < n; ++i)
        out[i] = s_PoolNames++;
}
// Empty bodies leave the pool's own bookkeeping as the thing measured.
void GL_APIENTRY PoolBindBuffer(GLenum, GLuint) {}
void GL_APIENTRY PoolBufferData(GLenum, GLsizeiptr, const void*, GLenum) {}
void GL_APIENTRY PoolDeleteBuffers(GLsizei, const GLuint*) {}
void* PoolProc(const char* name)
{
    if (!strcmp(name, "glGenBuffers"))
        return reinterpret_cast<void*>(&PoolGenBuffers);
    if (!strcmp(name, "glBindBuffer"))
        return reinterpret_cast<void*>(&PoolBindBuffer);
    if (!strcmp(name, "glBufferData"))
        return reinterpret_cast<void*>(&PoolBufferData);
    if (!strcmp(name, "glDeleteBuffers"))
        return reinterpret_cast<void*>(&PoolDeleteBuffers);
    return nullptr;
}

// 64 buffers of mixed sizes acquired and released again, as a frame of dynamic geometry does.
const int kPoolSizes[8] = {256, 1024, 4096, 700, 16384, 3000, 65536, 128};

void BM_BufferPoolAcquireRelease(benchmark::State& state)
{
    gles::SetProcAddressOverride(&PoolProc, &PoolProc);
    {
        ApiGLES api;
        api.Load(kGfxLevelES2);
        // Declared after the table it is given, so it is destroyed first.
        BufferManagerGLES pool(api);
        DataBufferGLES* held[64];
        for (auto _ : state)
        {
            // The low three bits of i pick the base size and the rest adds 0 to 7 bytes: i = 10
            // asks for 4096 + 1 = 4097. All 64 sizes are distinct. Every buffer is held before the
            // first release, so none is reused within a pass.
            for (int i = 0; i < 64; ++i)
                held[i] = pool.AcquireBuffer(kPoolSizes[i & 7] + (i >> 3), DataBufferGLES::kDynamicVertex, false);
            for (int i = 0; i < 64; ++i)
                pool.ReleaseBuffer(held[i]);
        }
        state.SetItemsProcessed((int64_t)state.iterations() * 64);
    }
    gles::SetProcAddressOverride(nullptr, nullptr);
    state.SetLabel("BufferManagerGLES");
}
BENCHMARK(BM_BufferPoolAcquireRelease);

// The same searches on a bare std::multimap of sizes.
void BM_MultimapAcquireRelease(benchmark::State& state)
{
    std::multimap<int, void*> free;
    std::vector<std::pair<int, void*>> held(64);
    // Stands in for a buffer address and is never dereferenced; starting at 1 keeps it from being
    // null.
    uintptr_t next = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < 64; ++i)
        {
            const int size = kPoolSizes[i & 7] + (i >> 3);
            auto it = free.lower_bound(size);
            // Takes the smallest free block that fits, if it is under one and a half times the
            // request: 700 accepts up to 1049 and refuses 1050. The first pass finds the map empty
            // and makes 64 blocks; later passes find each size exactly and make none.
            if (it == free.end() || it->first >= 3 * size / 2)
                held[i] = std::make_pair(size, reinterpret_cast<void*>(next++));
            else
            {
                // Copied before the erase, which invalidates the iterator.
                held[i] = *it;
                free.erase(it);
            }
        }
        for (int i = 0; i < 64; ++i)
            free.insert(held[i]);
    }
    benchmark::DoNotOptimize(free.size());
    state.SetItemsProcessed((int64_t)state.iterations() * 64);
    state.SetLabel("std::multimap");
}
BENCHMARK(BM_MultimapAcquireRelease);
}
