// Tight sprite meshes from a 1024 x 1024 image: the triangulation of its traced contours beside GLU's
// tessellator alone on the same contours, and the tracing itself.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "Runtime/Sprites/SpriteMeshGenerator.h"

namespace
{
// Paints one test image in memory and times triangulating its contours and tracing them.
// TracedImage traces the image once, and both triangulation benchmarks start from that shared
// generator. The GLU side flattens the optimized paths to x, y, z triples before its loop, then
// collects triangle corners through callbacks. The tracing benchmark repeats the same MakeShape
// call on a fresh generator in each iteration.
const int kSize = 1024;

// A ring of discs around a large disc with a hole: several outer contours and one hole.
std::vector<ColorRGBA32> Image()
{
    std::vector<ColorRGBA32> pixels((size_t)kSize * kSize, ColorRGBA32(255, 255, 255, 0));
    auto disc = [&](float cx, float cy, float r, uint8_t a) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) <= r * r)
                    pixels[(size_t)x + (size_t)y * kSize].a = a;
    };
    // The order matters: the second disc clears alpha inside the first, so swapping the two would
    // fill the hole. The small discs span 370 to 490 pixels from the centre, clear of the large
    // disc's 300 and of the image border, so no contours merge.
    disc(512, 512, 300, 255);
    disc(512, 512, 150, 0);
    for (int i = 0; i < 12; ++i)
        disc(512 + 430 * std::cos(i * 0.5236f), 512 + 430 * std::sin(i * 0.5236f), 60, 255);
    return pixels;
}

// Both callers ask before their timed loops, so the tracing is never part of their figures.
const SpriteMeshGenerator& TracedImage()
{
    static SpriteMeshGenerator generator;
    static bool made = false;
    if (!made)
    {
        const std::vector<ColorRGBA32> pixels = Image();
        generator.MakeShape(pixels.data(), kSize, kSize, 0.0f, 0, true, 1, 1.0f);
        made = true;
    }
    return generator;
}

void BM_SpriteMeshDecompose_1024(benchmark::State& state)
{
    SpriteMeshGenerator generator = TracedImage();
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    for (auto _ : state)
    {
        generator.Decompose(&vertices, &indices, true);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["triangles"] = (double)(indices.size() / 3);
}
BENCHMARK(BM_SpriteMeshDecompose_1024)->Unit(benchmark::kMicrosecond);

// Reference: the same contours straight through GLU, triangles only, the corners appended to a list.
struct GluOutput
{
    std::vector<const GLdouble*> corners;
};
void GLAPIENTRY GluBegin(GLenum, void*) {}
// Does nothing, yet has to be registered: with an edge flag callback GLU emits separate triangles
// only, no fans or strips. That is why GluBegin can ignore the mode and three corners make one
// triangle.
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY GluVertex(void* data, void* out)
{
    static_cast<GluOutput*>(out)->corners.push_back(static_cast<const GLdouble*>(data));
}
// GLU asks for a vertex where contours cross or coincide. Handing back the first source vertex
// avoids storing a new one.
void GLAPIENTRY GluCombine(GLdouble coords[3], void* data[4], GLfloat[4], void** out, void*)
{
    *out = data[0];
    (void)coords;
}

void BM_SpriteMeshDecompose_GluReference(benchmark::State& state)
{
    const SpriteMeshGenerator& generator = TracedImage();
    std::vector<std::vector<GLdouble> > contours;
    for (size_t i = 0; i < generator.GetPaths().size(); ++i)
    {
        // Fetched outside the timed loop, so the reference measures GLU without the cost of
        // preparing the path.
        const SpriteMeshGenerator::path p = generator.GetOptimizedPath((int)i);
        std::vector<GLdouble> c;
        for (const SpriteMeshGenerator::vertex& v : p.vertices)
        {
            c.push_back(v.pos.x);
            c.push_back(v.pos.y);
            c.push_back(0.0);
        }
        contours.push_back(c);
    }
    typedef void(GLAPIENTRY * Callback)();
    // Holds pointers into the contours, not coordinates, so the contours must stay unresized while
    // it is used.
    GluOutput out;
    for (auto _ : state)
    {
        out.corners.clear();
        GLUtesselator* tess = gluNewTess();
        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&GluBegin));
        gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&GluEdgeFlag));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&GluVertex));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&GluCombine));
        // Under this rule a hole stays open only if it winds against its outer contour: 1 - 1 = 0
        // is outside, 1 + 1 = 2 is filled.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(tess, 0.0, 0.0, 1.0);
        gluTessBeginPolygon(tess, &out);
        for (std::vector<GLdouble>& c : contours)
        {
            gluTessBeginContour(tess);
            for (size_t k = 0; k + 2 < c.size(); k += 3)
                gluTessVertex(tess, &c[k], &c[k]);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        gluDeleteTess(tess);
        benchmark::DoNotOptimize(out.corners.data());
    }
    state.counters["triangles"] = (double)(out.corners.size() / 3);
}
BENCHMARK(BM_SpriteMeshDecompose_GluReference)->Unit(benchmark::kMicrosecond);

void BM_SpriteMeshTrace_1024(benchmark::State& state)
{
    const std::vector<ColorRGBA32> pixels = Image();
    for (auto _ : state)
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), kSize, kSize, 0.0f, 0, true, 1, 1.0f);
        benchmark::DoNotOptimize(generator.GetPaths().data());
    }
}
BENCHMARK(BM_SpriteMeshTrace_1024)->Unit(benchmark::kMillisecond);
} // namespace
