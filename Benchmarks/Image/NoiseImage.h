#pragma once
// A picture for the image and texture benchmarks: noise over a ramp, smooth enough that the codecs
// meet ordinary pictures rather than pure noise, and the same on every run.
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Image/Image.h"

inline Image BenchmarkNoiseImage(int w, int h, TextureFormat format)
{
    Image image(w, h, format);
    uint32_t seed = 7;
    for (size_t i = 0; i < (size_t)image.GetRowBytes() * h; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        image.GetImageData()[i] = (uint8_t)((i / 4 % 256) + (seed >> 29));
    }
    return image;
}
