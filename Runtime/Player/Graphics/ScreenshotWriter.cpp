/*
 * Stores captured images as PNG files, either on a writer thread or on the calling one. Both ways
 * put the path and the moved-in pixels into a job, which goes through the same encoder and the
 * same error message. The encoder writes to a temporary file and renames it once complete. A
 * single thread object serves all background writes, so each start first joins the write before
 * it.
 */
#include "Runtime/Player/Graphics/ScreenshotWriter.h"

#include <png.h>
#include <stdio.h>

#include <cstdint>
#include <mutex>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// Owns its copy of the path and the pixels, so neither the caller nor the graphics device has to
// outlive a write in progress.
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
    // An image without pixels, such as one that was moved from, counts as a failed write instead
    // of reaching the encoder.
    bool written = image.GetPixels() != nullptr &&
                   WriteRGBA32AsPNGFile(job.path, image.GetWidth(), image.GetHeight(), image.GetPixels());
    if (!written)
        DebugStringToFile("Failed to store screen shot", 0, __FILE__, 278, kLogModeError);
    return written;
}

// Takes ownership of the job and deletes it, which also frees the pixels. Nobody receives the
// encoder's result here, so the log is the one sign of a failed background write.
void* WriteImageAsyncThread(void* userData)
{
    ScreenshotWriteJob* job = static_cast<ScreenshotWriteJob*>(userData);
    EncodeScreenshotJob(*job);
    OSTRA_DELETE(job, kMemTexture);
    return nullptr;
}

// libpng requires that an error handler does not return. The jump goes to the setjmp in
// WritePngImage, which then answers false.
void ScreenshotPngError(png_structp png, png_const_charp message)
{
    printf_console("PNG: %s\n", message != nullptr ? message : "");
    png_longjmp(png, 1);
}

// Warnings leave the file usable, so they are dropped without a log line.
void ScreenshotPngWarning(png_structp, png_const_charp) {}
} // namespace

ScreenshotImage& ScreenshotImage::operator=(ScreenshotImage&& other) noexcept
{
    // Moving an image onto itself would otherwise free the pixels it is about to take over.
    if (this != &other)
    {
        Release();
        m_Width = other.m_Width;
        m_Height = other.m_Height;
        m_Pixels = other.m_Pixels;
        // The source is left empty so that its destructor does not free the same pixels again.
        other.m_Width = other.m_Height = 0;
        other.m_Pixels = nullptr;
    }
    return *this;
}

bool ScreenshotImage::Allocate(int width, int height)
{
    // Any earlier image is given up first, so a failed call leaves the object empty instead of
    // holding the old picture.
    Release();
    if (width <= 0 || height <= 0)
        return false;
    // Computed in 64 bits, where even two sides of 2147483647 fit; 1920 x 1080 gives 8294400
    // bytes. The limit below matters where size_t is narrower than that.
    const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
    if (bytes > (uint64_t)(SIZE_MAX / 2))
        return false;
    m_Pixels = static_cast<uint8_t*>(OSTRA_MALLOC_NULL(kMemTexture, (size_t)bytes));
    if (m_Pixels == nullptr)
        return false;
    // Set only once the memory is there, so a non-zero size implies pixels.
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

namespace
{
// libpng reports errors by longjmp: the jump lands in this frame, which holds nothing it would have
// to undo, and answers false.
bool WritePngImage(png_structp png, png_infop info, FILE* file, int width, int height, const uint8_t* rgba32,
                   uint8_t* row)
{
    // This function must still be running when libpng jumps back, so the calls that write the
    // image belong below this line and not in the caller.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    // The file has three channels; alpha is dropped while each row is repacked.
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The image's rows start at the bottom of the screen; a PNG's at the top.
    for (int y = height - 1; y >= 0; --y)
    {
        // For height 1080 the first row written is y = 1079, the top of the screen.
        const uint8_t* source = rgba32 + (size_t)y * (size_t)width * 4u;
        for (int x = 0; x < width; ++x)
        {
            // Pixel 1 goes from source bytes 4 to 6 into row bytes 3 to 5; source byte 7, its
            // alpha, is skipped.
            row[(size_t)x * 3u + 0] = source[(size_t)x * 4u + 0];
            row[(size_t)x * 3u + 1] = source[(size_t)x * 4u + 1];
            row[(size_t)x * 3u + 2] = source[(size_t)x * 4u + 2];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}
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
    // The row buffer lives here and not in WritePngImage because a longjmp would skip its
    // destructor there.
    dynamic_array<uint8_t> row((size_t)width * 3u, kMemTexture);
    bool ok = png != nullptr && info != nullptr && WritePngImage(png, info, file, width, height, rgba32, row.data());
    // Also reached when one or both structures could not be created; a null pointer is passed for
    // what does not exist.
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    // Closing flushes buffered data, so a full disk may show up only here. It also has to happen
    // before the rename, which publishes the file.
    if (fclose(file) != 0)
        ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    // After a failure the partial file is removed, and a file already stored under the final name
    // keeps its old content.
    if (!ok)
        remove(temporary.c_str());
    return ok;
}

bool StartScreenshotWrite(const std::string& path, ScreenshotImage&& image)
{
    // Held across the join and the start, so that two callers cannot both find the thread free.
    std::lock_guard<std::mutex> guard(gCaptureScreenshotThreadLock);
    ScreenshotWriteJob* job = OSTRA_NEW(ScreenshotWriteJob, kMemTexture)();
    job->path = path;
    job->image = std::move(image);
    // The caller blocks here if the previous screenshot is still being written; that also limits
    // the pixels waiting in memory to one earlier job.
    gCaptureScreenshotThread.WaitForExit(true);
    gCaptureScreenshotThread.SetName("CaptureScreenshot");
    // Once Run succeeds the job belongs to the thread and may already be deleted. If it fails, the
    // job is still ours to free.
    if (!gCaptureScreenshotThread.Run(&WriteImageAsyncThread, job))
    {
        OSTRA_DELETE(job, kMemTexture);
        DebugStringToFile("Failed to store screen shot", 0, __FILE__, 278, kLogModeError);
        return false;
    }
    return true;
}

// Uses neither the writer thread nor its lock; the job is a local, so the pixels are freed on
// return.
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
    // Asks without the lock, which StartScreenshotWrite may hold for as long as an earlier write
    // takes.
    return gCaptureScreenshotThread.IsRunning();
}
