// Random alpha images traced into sprite outlines and meshes, with any tolerance, detail, hole
// detection and extrusion; the outlines, bounds and triangles are then checked against the image size.
//
// Input: byte 0 width - 1 and byte 1 height - 1 (both taken modulo 128), byte 2 the alpha tolerance,
// byte 3 flags (bit 0 hole detection; bit 1 a negative detail, the automatic tolerance), byte 4 the
// detail in 1/255 steps, byte 5 the extrusion (0 to 255, clamped to 32 as sprites do), then one alpha
// byte a pixel, row by row; missing pixels are clear.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Sprites/SpriteMeshGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int width = data[0] % 128 + 1;
    const int height = data[1] % 128 + 1;
    const unsigned char alphaTolerance = data[2];
    const bool holes = (data[3] & 1) != 0;
    const float detail = (data[3] & 2) != 0 ? -1.0f : data[4] / 255.0f;
    const unsigned extrude = std::min<unsigned>(data[5], 32u);
    std::vector<ColorRGBA32> pixels((size_t)width * (size_t)height, ColorRGBA32(0, 0, 0, 0));
    for (size_t i = 0; i < pixels.size() && 6 + i < size; ++i)
        pixels[i].a = data[6 + i];

    SpriteMeshGenerator generator;
    generator.MakeShape(pixels.data(), width, height, detail < 0.0f ? detail : 1.0f - detail, alphaTolerance, holes, extrude, 1.0f);
    const std::vector<SpriteMeshGenerator::path>& paths = generator.GetPaths();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const SpriteMeshGenerator::path p = generator.GetOptimizedPath((int)i);
        for (const SpriteMeshGenerator::vertex& v : p.vertices)
            if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y))
                abort();
        // Outer outlines are clipped to the rectangle (rounded to whole pixels).
        if (p.sign == '+')
            for (const SpriteMeshGenerator::vertex& v : p.vertices)
                if (v.pos.x < 0.0f || v.pos.y < 0.0f || v.pos.x > (float)width || v.pos.y > (float)height)
                    abort();
    }
    Rectf bounds;
    if (generator.FindBounds(bounds) &&
        (bounds.x < 0.0f || bounds.y < 0.0f || bounds.x + bounds.width > (float)width || bounds.y + bounds.height > (float)height))
        abort();

    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    if (generator.Decompose(&vertices, &indices, true))
    {
        if (indices.size() % 3 != 0 || vertices.size() > 65535)
            abort();
        for (uint16_t index : indices)
            if (index >= vertices.size())
                abort();
    }
    else if (!vertices.empty() || !indices.empty())
        abort();
    return 0;
}
