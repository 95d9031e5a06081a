#pragma once
// Drawing on real Mesa for the pixel tests: a surfaceless device of a known size, tiny GLSL
// programs compiled with raw calls through ApiGLES, full-screen quads and pixel read-back.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace realdraw
{
struct Pixel
{
    int r, g, b, a;
};

// A program whose fragment colour is the uniform "color" (textured = false) or a texture fetch of
// "tex" on unit 0 at the quad's 0..1 coordinates (textured = true). 0 when it did not build.
uint32_t BuildQuadProgram(ApiGLES& api, bool textured);
// A program of the two stages' sources with each named attribute bound to its location before
// linking. 0 when it did not build.
struct AttributeLocation
{
    uint32_t location;
    const char* name;
};
uint32_t BuildProgram(ApiGLES& api, const char* vertexSource, const char* fragmentSource,
                      const std::vector<AttributeLocation>& attributes);
// The fragment stage that writes the varying colour "c".
extern const char* const kVaryingColorFragment;
// A program that draws attribute 0 (position) in the colour of attribute 1, the device's fixed
// locations of position and colour.
uint32_t BuildVertexColorProgram(ApiGLES& api);
// The same with the positions through the matrix uniform "m" (x, y and z kept).
uint32_t BuildMatrixVertexColorProgram(ApiGLES& api);
void SetColorUniform(ApiGLES& api, uint32_t program, float r, float g, float b, float a);
// Two triangles covering the viewport, from a client-side array on attribute 0.
void DrawFullScreenQuad(GfxDeviceGLES& device, uint32_t program);
// The bound read framebuffer's pixels, bottom row first.
std::vector<uint8_t> ReadPixels(ApiGLES& api, int width, int height);
Pixel At(const std::vector<uint8_t>& pixels, int width, int x, int y);
// The first pixel that differs from expected(x, y) by more than tolerance, described; empty when none.
template <typename F>
std::string FirstMismatch(const std::vector<uint8_t>& pixels, int width, int height, int tolerance, F expected)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Pixel got = At(pixels, width, x, y);
            const Pixel want = expected(x, y);
            const int d[4] = {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a};
            for (int c = 0; c < 4; ++c)
                if (d[c] > tolerance || d[c] < -tolerance)
                    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") got " + std::to_string(got.r) + " " +
                           std::to_string(got.g) + " " + std::to_string(got.b) + " " + std::to_string(got.a) + " want " +
                           std::to_string(want.r) + " " + std::to_string(want.g) + " " + std::to_string(want.b) + " " +
                           std::to_string(want.a);
        }
    return std::string();
}
}
