#pragma once
// Screenshots as PNG files: the captured pixels are encoded and written on a thread of their own,
// one write at a time, so that a frame never waits for the encoder.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"

// A captured image: four 8-bit channels a pixel, rows from the bottom of the screen up (the order
// the device reads them back in).
struct ScreenshotImage
{
    int width = 0;
    int height = 0;
    dynamic_array<uint8_t> rgba32;

    ScreenshotImage() : rgba32(kMemTexture) {}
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
