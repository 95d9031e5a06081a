// A 16 MiB (2048x2048 RGBA32) texture streamed from a resource file through the upload manager on
// llvmpipe, beside a bare pread of the same bytes followed by glTexImage2D on the same context.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Persistence/AsyncRead/AsyncReadManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kStreamSide = 2048;
// The product is 16,777,216, which fits in int before it is converted to uint32_t.
const uint32_t kStreamBytes = kStreamSide * kStreamSide * 4;
// Pixel data starts this far into the file. The writer adds these leading bytes, and both read
// paths have to skip the same amount.
const uint32_t kStreamOffset = 4096;

// Creates the device and starts the services once. If creation fails it returns null, and the next
// call tries again because the pointer is still null.
GfxDeviceGLES* StreamBenchDevice()
{
    static GfxDeviceGLES* s_Device = nullptr;
    if (!s_Device)
    {
        // Has to come before the device is created, so that creation finds no X display in the
        // environment.
        unsetenv("DISPLAY");
        s_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        if (s_Device)
        {
            SetGfxDevice(s_Device);
            s_Device->BeginFrame();
            FileSystem::Start();
            InitializeAsyncReadManager();
            AsyncUploadManager::StaticInitialize();
        }
    }
    return s_Device;
}

// Returns the path of a new temporary file, or an empty string on failure. The caller removes the
// file.
std::string WriteResourceFile()
{
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/asyncup-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    std::vector<uint8_t> bytes(kStreamOffset + kStreamBytes);
    // The pattern wraps at 256: byte 9 is 279 - 256 = 23.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 31);
    // A short write counts as failure, so a returned path refers to a file of full length.
    const bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    close(fd);
    return ok ? std::string(path) : std::string();
}

void BM_StreamedTexture16MiB(benchmark::State& state)
{
    const bool engine = state.range(0) != 0;
    GfxDeviceGLES* device = StreamBenchDevice();
    if (!device)
    {
        state.SkipWithError("no GL device");
        return;
    }
    const std::string path = WriteResourceFile();
    if (path.empty())
    {
        state.SkipWithError("cannot write the resource file");
        return;
    }
    ApiGLES& api = device->GetApi();
    AsyncUploadManager& manager = GetAsyncUploadManager();
    const TextureID texture = device->CreateTextureID();
    std::vector<uint8_t> buffer(kStreamBytes);
    const int fd = open(path.c_str(), O_RDONLY);
    GLuint raw = 0;
    api.glGenTextures(1, &raw);
    bool failed = false;
    uint32_t uploadFlags = kUploadTextureDefault | kUploadTextureCreate;
    // One pass of either side. Captures by reference let it clear the create flag and remember a
    // failed read across passes.
    const auto stream = [&]() {
        if (engine)
        {
            FileTextureUploadInstruction* instruction = manager.CreateInstruction();
            instruction->path = path;
            instruction->readOffset = kStreamOffset;
            instruction->width = instruction->height = kStreamSide;
            instruction->format = kTexFormatRGBA32Bit;
            instruction->faceSize = kStreamBytes;
            instruction->faceCount = 1;
            instruction->uploadFlags = uploadFlags;
            instruction->SetField(FileTextureUploadInstruction::kMipCountShift, 8, 1);
            instruction->SetField(FileTextureUploadInstruction::kDimensionShift, 4, kTexDim2D);
            instruction->texture = texture;
            const AsyncFence fence = manager.UploadStreamingTexture(instruction);
            // Takes the fence of the upload just queued, so that the pass covers the upload and
            // not merely the queuing.
            device->SyncAsyncResourceUpload(texture, fence, 16);
            // Only the first pass asks for the texture to be created; later ones upload into the
            // existing one.
            uploadFlags = kUploadTextureDefault;
        }
        else
        {
            // Once a read has failed, the flag stays set and no further read is tried. pread takes
            // its own offset, so repeated passes need no seek.
            failed = failed || pread(fd, buffer.data(), kStreamBytes, kStreamOffset) != (ssize_t)kStreamBytes;
            api.glBindTexture(GL_TEXTURE_2D, raw);
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kStreamSide, kStreamSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        }
        // Waits until the GL commands have completed, so neither side is credited for work still
        // pending.
        api.glFinish();
    };
    // Both sides are timed warm: the page cache holds the file and the driver its storage.
    for (int i = 0; i < 4; ++i)
        stream();
    for (auto _ : state)
        stream();
    if (failed)
        state.SkipWithError("pread failed");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kStreamBytes);
    close(fd);
    api.glBindTexture(GL_TEXTURE_2D, 0);
    api.glDeleteTextures(1, &raw);
    device->DeleteTexture(texture);
    // The raw calls above changed GL bindings without going through the device, so its record of
    // the state is dropped.
    device->InvalidateState();
    unlink(path.c_str());
    state.SetLabel(engine ? "upload manager" : "pread + bare glTexImage2D");
}
BENCHMARK(BM_StreamedTexture16MiB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
