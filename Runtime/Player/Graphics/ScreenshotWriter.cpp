#include "Runtime/Player/Graphics/ScreenshotWriter.h"

#include <cstdint>
#include <mutex>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"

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
    bool written = image.GetPixels() != nullptr &&
                   WriteRGBA32AsPNGFile(job.path, image.GetWidth(), image.GetHeight(), image.GetPixels());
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

} // namespace

ScreenshotImage& ScreenshotImage::operator=(ScreenshotImage&& other) noexcept
{
    if (this != &other)
    {
        Release();
        m_Width = other.m_Width;
        m_Height = other.m_Height;
        m_Pixels = other.m_Pixels;
        other.m_Width = other.m_Height = 0;
        other.m_Pixels = nullptr;
    }
    return *this;
}

bool ScreenshotImage::Allocate(int width, int height)
{
    Release();
    if (width <= 0 || height <= 0)
        return false;
    const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
    if (bytes > (uint64_t)(SIZE_MAX / 2))
        return false;
    m_Pixels = static_cast<uint8_t*>(OSTRA_MALLOC_NULL(kMemTexture, (size_t)bytes));
    if (m_Pixels == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}

void ScreenshotImage::Release()
{
    if (m_Pixels != nullptr)
        OSTRA_FREE(kMemTexture, m_Pixels);
    m_Pixels = nullptr;
    m_Width = m_Height = 0;
}

bool WriteRGBA32AsPNGFile(const std::string& path, int width, int height, const uint8_t* rgba32)
{
    if (width <= 0 || height <= 0 || rgba32 == nullptr || path.empty())
        return false;
    // The screen has no alpha worth keeping: the file is 8-bit RGB.
    const ImageReference screen(width, height, width * 4, kTexFormatRGBA32Bit, const_cast<uint8_t*>(rgba32));
    Image rgb(width, height, kTexFormatRGB24Bit);
    rgb.BlitImage(screen, ImageReference::kBlitCopy);
    return ConvertImageToPNGFile(rgb, path);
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
