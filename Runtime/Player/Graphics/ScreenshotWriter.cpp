#include "Runtime/Player/Graphics/ScreenshotWriter.h"

#include <png.h>
#include <stdio.h>

#include <mutex>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
struct ScreenshotWriteJob
{
    std::string path;
    ScreenshotImage image;
};

Thread gCaptureScreenshotThread;
// Starting and joining the writer happen on the main thread; the lock only keeps a second caller
// (a test, a synchronous capture) from starting it twice.
std::mutex gCaptureScreenshotThreadLock;

bool EncodeScreenshotJob(ScreenshotWriteJob& job)
{
    const ScreenshotImage& image = job.image;
    const size_t expected = (size_t)image.width * (size_t)image.height * 4u;
    bool written = image.width > 0 && image.height > 0 && image.rgba32.size() >= expected &&
                   WriteRGBA32AsPNGFile(job.path, image.width, image.height, image.rgba32.data());
    if (!written)
        DebugStringToFile("Failed to store screen shot", 0, __FILE__, 278, kLogModeError);
    return written;
}

void* WriteImageAsyncThread(void* userData)
{
    ScreenshotWriteJob* job = static_cast<ScreenshotWriteJob*>(userData);
    EncodeScreenshotJob(*job);
    OSTRA_DELETE(job, kMemTexture);
    return nullptr;
}

void ScreenshotPngError(png_structp png, png_const_charp message)
{
    printf_console("PNG: %s\n", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

void ScreenshotPngWarning(png_structp, png_const_charp) {}
} // namespace

bool WriteRGBA32AsPNGFile(const std::string& path, int width, int height, const uint8_t* rgba32)
{
    if (width <= 0 || height <= 0 || rgba32 == nullptr || path.empty())
        return false;
    // Written beside the target and renamed over it, so that a reader never sees half a file.
    const std::string temporary = path + ".part";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ScreenshotPngError, &ScreenshotPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    dynamic_array<uint8_t> row((size_t)width * 3u, kMemTexture);
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)) != 0)
        ok = false;
    else if (ok)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The image's rows start at the bottom of the screen; a PNG's at the top.
        for (int y = height - 1; y >= 0; --y)
        {
            const uint8_t* source = rgba32 + (size_t)y * (size_t)width * 4u;
            for (int x = 0; x < width; ++x)
            {
                row[(size_t)x * 3u + 0] = source[(size_t)x * 4u + 0];
                row[(size_t)x * 3u + 1] = source[(size_t)x * 4u + 1];
                row[(size_t)x * 3u + 2] = source[(size_t)x * 4u + 2];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    if (fclose(file) != 0)
        ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        remove(temporary.c_str());
    return ok;
}

bool StartScreenshotWrite(const std::string& path, ScreenshotImage&& image)
{
    std::lock_guard<std::mutex> guard(gCaptureScreenshotThreadLock);
    ScreenshotWriteJob* job = OSTRA_NEW(ScreenshotWriteJob, kMemTexture)();
    job->path = path;
    job->image = std::move(image);
    gCaptureScreenshotThread.WaitForExit(true);
    gCaptureScreenshotThread.SetName("CaptureScreenshot");
    if (!gCaptureScreenshotThread.Run(&WriteImageAsyncThread, job))
    {
        OSTRA_DELETE(job, kMemTexture);
        DebugStringToFile("Failed to store screen shot", 0, __FILE__, 278, kLogModeError);
        return false;
    }
    return true;
}

bool WriteScreenshotNow(const std::string& path, ScreenshotImage&& image)
{
    ScreenshotWriteJob job;
    job.path = path;
    job.image = std::move(image);
    return EncodeScreenshotJob(job);
}

void WaitForScreenshotWrites()
{
    std::lock_guard<std::mutex> guard(gCaptureScreenshotThreadLock);
    gCaptureScreenshotThread.WaitForExit(true);
}

bool IsScreenshotWriteRunning()
{
    return gCaptureScreenshotThread.IsRunning();
}
