#pragma once
// A PNG screenshot decoded to 8-bit RGB, rows top first: the tests that play the engine read their
// frames back through it.
#include <png.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace TestSupport
{
struct ScreenshotPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool Read(const std::string& path)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            return false;
        width = (int)image.width;
        height = (int)image.height;
        return true;
    }

    const uint8_t* At(int x, int y) const { return &rgb[((size_t)y * (size_t)width + (size_t)x) * 3u]; }

    // The pixel at the fractions of the size, as 0xRRGGBB.
    uint32_t AtFraction(double fx, double fy) const
    {
        const uint8_t* p = At((int)(fx * width), (int)(fy * height));
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | (uint32_t)p[2];
    }

    // Pixels of rows [top, bottom) that are not (r, g, b).
    size_t CountOther(int top, int bottom, uint8_t r, uint8_t g, uint8_t b) const
    {
        size_t wrong = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* p = At(x, y);
                if (p[0] != r || p[1] != g || p[2] != b)
                    ++wrong;
            }
        return wrong;
    }
};
} // namespace TestSupport
