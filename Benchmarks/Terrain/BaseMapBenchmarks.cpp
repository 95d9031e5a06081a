// A 512 x 512 base map of 4 and 8 sRGB layers blended in linear space (the player renders in it),
// made again by the terrain asset, beside a float loop blending the same texels by the same weights.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "TerrainBenchmarkClasses.h"

namespace
{
// Times how long the terrain asset takes to blend its layers into a base map, and how long a bare
// loop takes for the same input. MakeLayers builds texels and weights from a fixed seed, so both
// benchmarks get identical data for a given layer count. The asset's side wraps them in textures
// and a TerrainData, then marks the map dirty and fetches it in each iteration. The bare loop
// reads the arrays directly. InitializeOnce has to come before the first object is produced.
const int kSide = 512;
const int kTiles = 8; // each layer repeats 8 times across the terrain

int LinearSpace()
{
    return kLinearColorSpace;
}

// The benchmark function is entered again for each argument and while the library settles on an
// iteration count, so the flag keeps the registration to a single run.
void InitializeOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitializeTerrainBenchmarkClasses();
    SetValidatedColorSpaceQuery(&LinearSpace);
}

// Steps a linear congruential generator modulo 2^32 and drops the low 8 bits, which repeat after
// short periods. The result is below 2^24.
uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Expects kSide * kSide texels, row after row.
Texture2D* NewTexture(const std::vector<ColorRGBA32>& texels, TextureColorSpace space)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(kSide, kSide, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags);
    texture->SetPixels32(0, texels.data(), (int)texels.size());
    texture->SetStoredColorSpaceNoDirtyNoApply(space);
    return texture;
}

// The layers' texels and the alpha maps' weights, four layers an alpha map, both sides' input.
struct Layers
{
    std::vector<std::vector<ColorRGBA32>> texels;
    // One map per four layers, rounded up: 4 layers need one map, 8 need two.
    std::vector<std::vector<ColorRGBA32>> alphas;
};

Layers MakeLayers(int count)
{
    Layers layers;
    uint32_t seed = 99u;
    for (int l = 0; l < count; ++l)
    {
        std::vector<ColorRGBA32> texels((size_t)kSide * kSide);
        for (ColorRGBA32& t : texels)
        {
            const uint32_t v = Next(seed);
            // Alpha overlaps red and green, as only 24 random bits are at hand: v = 0x123456 gives
            // r 0x56, g 0x34, b 0x12, a 0x45.
            t = ColorRGBA32((uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 4));
        }
        layers.texels.push_back(texels);
    }
    // Weights summing to 255 at every alpha-map pixel.
    layers.alphas.assign((size_t)(count + 3) / 4, std::vector<ColorRGBA32>((size_t)kSide * kSide, ColorRGBA32(0, 0, 0, 0)));
    for (size_t p = 0; p < (size_t)kSide * kSide; ++p)
    {
        int left = 255;
        for (int l = 0; l < count; ++l)
        {
            // Each layer draws from what is left and the last takes the remainder, e.g. 100, 55,
            // 30 and then 70. The + 1 lets a layer take everything and keeps the modulus above
            // zero once nothing is left, when the later weights become 0.
            const int w = l + 1 == count ? left : (int)(Next(seed) % (uint32_t)(left + 1));
            left -= w;
            // Indexes the four channels as an array from r, which relies on r, g, b, a lying next
            // to each other. Layer 5 lands in map 1, channel g.
            uint8_t* channels = &layers.alphas[(size_t)l / 4][p].r;
            channels[l % 4] = (uint8_t)w;
        }
    }
    return layers;
}

TerrainData* NewLayeredData(const Layers& layers)
{
    TerrainData* data = static_cast<TerrainData*>(Object::Produce(kClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f((float)kSide, 10.0f, (float)kSide));
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolutionRaw(kSide);
    splats.SetBaseMapResolutionRaw(kSide);
    for (const std::vector<ColorRGBA32>& texels : layers.texels)
    {
        SplatPrototype layer;
        // 512 / 8 = 64 units a tile on a terrain 512 units wide, the same 8 repeats the plain loop
        // gets from kTiles.
        layer.tileSize = Vector2f((float)kSide / kTiles, (float)kSide / kTiles);
        layer.texture = PPtr<Texture2D>(NewTexture(texels, kTexColorSpaceSRGB));
        splats.GetSplatPrototypes().push_back(layer);
    }
    // Weights are plain numbers, hence linear, while the layer colours are sRGB. The maps go in by
    // index, so layer l keeps its weight in map l / 4.
    for (const std::vector<ColorRGBA32>& alpha : layers.alphas)
        splats.GetAlphaTextures().push_back(PPtr<Texture2D>(NewTexture(alpha, kTexColorSpaceLinear)));
    return data;
}

void BM_TerrainBaseMap512(benchmark::State& state)
{
    InitializeOnce();
    const Layers layers = MakeLayers((int)state.range(0));
    TerrainData* data = NewLayeredData(layers);
    SplatDatabase& splats = data->GetSplatDatabase();
    for (auto _ : state)
    {
        // Marked dirty in each iteration so that the map is blended again, not just handed back.
        splats.SetBasemapDirty();
        benchmark::DoNotOptimize(splats.GetBasemap());
    }
    // Without a map the loop would have timed no blending, so an error is reported in place of a
    // figure.
    if (splats.GetBasemap() == nullptr)
        state.SkipWithError("no base map");
}
BENCHMARK(BM_TerrainBaseMap512)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Per pixel and channel the root of the weighed squares in floats, the texel under the pixel found
// by the same repeat.
void BM_PlainFloatBlend512(benchmark::State& state)
{
    const int count = (int)state.range(0);
    const Layers layers = MakeLayers(count);
    std::vector<ColorRGBA32> out((size_t)kSide * kSide);
    // Squaring stands in for the sRGB curve: byte 128 becomes about 0.252. The table is filled
    // before timing starts.
    float toLinear[256];
    for (int v = 0; v < 256; ++v)
        toLinear[v] = (float)v / 255.0f * (float)v / 255.0f;
    for (auto _ : state)
    {
        for (int k = 0; k < kSide; ++k)
        {
            // Point sampling with wrap-around: row 65 reads texel row 520 % 512 = 8, and row 64 is
            // back at 0. Only every eighth texel is ever read.
            const int tz = (k * kTiles) % kSide;
            for (int c = 0; c < kSide; ++c)
            {
                const int tx = (c * kTiles) % kSide;
                const size_t pixel = (size_t)k * kSide + c;
                float sum[4] = {0, 0, 0, 0};
                for (int l = 0; l < count; ++l)
                {
                    // Weights are looked up at the output pixel itself, as the alpha maps span the
                    // terrain once; only the layer texels are tiled.
                    const float w = (float)(&layers.alphas[(size_t)l / 4][pixel].r)[l % 4] / 255.0f;
                    const ColorRGBA32& t = layers.texels[(size_t)l][(size_t)tz * kSide + tx];
                    sum[0] += w * toLinear[t.r];
                    sum[1] += w * toLinear[t.g];
                    sum[2] += w * toLinear[t.b];
                    sum[3] += w * toLinear[t.a];
                }
                uint8_t bytes[4];
                // The root undoes the squaring. White at weight 128 over black gives sqrt(0.502) *
                // 255, about 180, where blending the stored bytes would give 128. The clamp keeps
                // a sum rounded slightly above 1 within a byte, and the cast truncates.
                for (int ch = 0; ch < 4; ++ch)
                    bytes[ch] = (uint8_t)std::min(255.0f, std::sqrt(sum[ch]) * 255.0f);
                out[pixel] = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainFloatBlend512)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
} // namespace
