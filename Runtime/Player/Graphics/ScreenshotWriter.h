#pragma once
// Screenshots as PNG files: the captured pixels are encoded and written on a thread of their own,
// one write at a time, so that a frame never waits for the encoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// A captured image: four 8-bit channels a pixel, rows from the bottom of the screen up (the order
// the device reads them back in).
class ScreenshotImage
{
public:
    ScreenshotImage() {}
    ~ScreenshotImage() { Release(); }
    ScreenshotImage(ScreenshotImage&& other) noexcept { *this = std::move(other); }
    ScreenshotImage& operator=(ScreenshotImage&& other) noexcept;
    ScreenshotImage(const ScreenshotImage&) = delete;
    ScreenshotImage& operator=(const ScreenshotImage&) = delete;

    // False, with no image, when the size is not positive or the memory cannot be had (a large
    // super-sized capture must fail, not stop the player).
    bool Allocate(int width, int height);
    void Release();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    uint8_t* GetPixels() { return m_Pixels; }
    const uint8_t* GetPixels() const { return m_Pixels; }

private:
    int m_Width = 0;
    int m_Height = 0;
    uint8_t* m_Pixels = nullptr;
};

// Waits for the write before it, then hands the image to the writer thread. The file appears
// under its name only once it is complete. False when the thread cannot start (the image is
// dropped and the error logged).
bool StartScreenshotWrite(const std::string& path, ScreenshotImage&& image);
// Encodes and writes on the calling thread; logs "Failed to store screen shot" and returns false
// when the file cannot be written.
bool WriteScreenshotNow(const std::string& path, ScreenshotImage&& image);
// Blocks until the writer thread has finished its file.
void WaitForScreenshotWrites();
bool IsScreenshotWriteRunning();

// The PNG encoding itself (three 8-bit channels, top row first), to a file at path.
bool WriteRGBA32AsPNGFile(const std::string& path, int width, int height, const uint8_t* rgba32);
