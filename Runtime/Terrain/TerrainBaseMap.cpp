// The base map: every texture layer sampled at its tiling and blended by the alpha maps into one
// texture of the whole terrain, in 16.16 fixed point and 8-bit arithmetic (for sRGB layers while the
// player renders in linear space, the four-channel kernel of TerrainBlendKernels).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Terrain/TerrainBlendKernels.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Textures/SharedTextureData.h"

namespace
{
enum { kBaseMapHideFlags = 61 };

int InstanceIDOf(const TerrainData* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

// The texture a reference names: on the loading thread only one already loaded (never loaded from
// there), on the main thread as the reference resolves.
Texture2D* Resolve(const PPtr<Texture2D>& reference, bool mainThread)
{
    if (mainThread)
        return reference;
    if (reference.GetInstanceID() == 0)
        return nullptr;
    return ObjectCastIfOfClass<Texture2D>(InstanceIDToObjectPartiallyLoadedThreadSafe(reference.GetInstanceID(), true));
}

// One layer's texels at the mip level that matches the base map's pixels per tile, walked with
// wrap-around nearest sampling. An RGBA32 level is read in place, its block held by a reference (a
// main-thread writer copies a shared block first); other formats are copied out.
struct LayerSampler
{
    std::vector<ColorRGBA32> copy;
    const ColorRGBA32* texels = nullptr;
    const SharedTextureData* held = nullptr;
    int width = 1, height = 1;
    bool white = false;
    uint32_t xStep = 0, zStep = 0, xOffset = 0, z = 0;

    LayerSampler() = default;
    LayerSampler(const LayerSampler&) = delete;
    LayerSampler& operator=(const LayerSampler&) = delete;
    ~LayerSampler()
    {
        if (held != nullptr)
            held->Release();
    }

    uint32_t XMask() const { return (uint32_t)width * 65536u - 1u; }
    uint32_t ZMask() const { return (uint32_t)height * 65536u - 1u; }
};

// The level's texels in place when the block holds them as tightly packed RGBA32 of the expected
// size; null otherwise. Keeps the block referenced in the sampler.
const ColorRGBA32* TexelsInPlace(LayerSampler& sampler, const Texture2D* texture, int mip)
{
    SharedTextureData* data = texture->AcquireSharedTextureData();
    if (data == nullptr)
        return nullptr;
    ImageReference image;
    if (data->GetFormat() == kTexFormatRGBA32Bit && mip < data->GetDataMipCount() &&
        data->GetImageReference(&image, 0, mip) && image.GetWidth() == sampler.width &&
        image.GetHeight() == sampler.height && image.GetRowBytes() == sampler.width * 4 && image.GetImageData() != nullptr)
    {
        sampler.held = data;
        return reinterpret_cast<const ColorRGBA32*>(image.GetImageData());
    }
    data->Release();
    return nullptr;
}

void SetUpSampler(LayerSampler& sampler, Texture2D* texture, const SplatPrototype& layer, int layerIndex, int n,
                  const Vector3f& size, bool requiresSmoothness, int ownerID)
{
    if (texture == nullptr)
    {
        DebugStringToFile(Format("TerrainData is missing splat texture %d.", layerIndex), 0, __FILE__, __LINE__,
                          kLogModeError, ownerID);
        sampler.white = true;
        return;
    }
    const float tx = layer.tileSize.x != 0.0f ? size.x / layer.tileSize.x : 1.0f;
    const float tz = layer.tileSize.y != 0.0f ? size.z / layer.tileSize.y : 1.0f;
    int perTileX = (int)((float)n / tx), perTileZ = (int)((float)n / tz);
    perTileX = perTileX < 1 ? 1 : perTileX;
    perTileZ = perTileZ < 1 ? 1 : perTileZ;
    const int px = perTileX * perTileZ;
    const int area = texture->GetDataWidth() * texture->GetDataHeight();
    int mip = (int)(0.5f * std::log2((float)(area / px)));
    const int mips = texture->GetMipmapCount();
    if (mip > mips - 1)
        mip = mips - 1;
    if (mip < 0)
        mip = 0;
    sampler.width = texture->GetDataWidth() >> mip;
    sampler.height = texture->GetDataHeight() >> mip;
    sampler.width = sampler.width < 1 ? 1 : sampler.width;
    sampler.height = sampler.height < 1 ? 1 : sampler.height;
    // A texture without alpha leaves the base map's alpha to the layer's smoothness, which the
    // shaders read from there past the base-map distance.
    const bool smoothnessAlpha = requiresSmoothness && !HasAlphaTextureFormat(texture->GetTextureFormat());
    sampler.texels = smoothnessAlpha ? nullptr : TexelsInPlace(sampler, texture, mip);
    if (sampler.texels == nullptr)
    {
        sampler.copy.assign((size_t)sampler.width * sampler.height, ColorRGBA32(0, 0, 0, 0));
        if (!texture->GetPixels32(mip, sampler.copy.data(), (int)sampler.copy.size()))
        {
            DebugStringToFile("Failed to get pixels of splat texture", 0, __FILE__, __LINE__, kLogModeError, ownerID);
            sampler.copy.assign(sampler.copy.size(), ColorRGBA32(0, 0, 0, 0));
        }
        if (smoothnessAlpha)
        {
            const uint8_t smoothness = NormalizedToByte(layer.smoothness);
            for (ColorRGBA32& texel : sampler.copy)
                texel.a = smoothness;
        }
        sampler.texels = sampler.copy.data();
    }
    sampler.xStep = (uint32_t)(int)(tx * (float)sampler.width / (float)n * 65536.0f);
    sampler.zStep = (uint32_t)(int)(tz * (float)sampler.height / (float)n * 65536.0f);
    sampler.xOffset =
        (uint32_t)(int)((size.x != 0.0f ? layer.tileOffset.x / size.x : 0.0f) * tx * (float)sampler.width * 65536.0f);
    sampler.z = ((uint32_t)(int)((size.z != 0.0f ? layer.tileOffset.y / size.z : 0.0f) * tz * (float)sampler.height *
                                 65536.0f) +
                 sampler.zStep / 2) &
                sampler.ZMask();
}

// Adds weight x texel to the sum, each channel held at 255: several layers whose weights sum past
// 255 must not carry one channel into the next.
void AddWeighted(uint32_t (&sum)[4], uint32_t weight, const ColorRGBA32& texel)
{
    const uint8_t channels[4] = {texel.r, texel.g, texel.b, texel.a};
    for (int c = 0; c < 4; ++c)
    {
        const uint32_t v = sum[c] + ((weight * channels[c]) >> 8);
        sum[c] = v > 255u ? 255u : v;
    }
}
// The hidden RGBA32 texture of `side` texels a side held by `reference`: made when missing, sized
// and formatted again when it differs. Null when that fails.
Texture2D* MakeComputedTexture(PPtr<Texture2D>& reference, int side, const char* name)
{
    Texture2D* texture = reference;
    if (texture == nullptr)
    {
        texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->SetHideFlags(kBaseMapHideFlags);
        texture->SetName(name);
        reference = PPtr<Texture2D>(texture);
    }
    if ((texture->GetDataWidth() != side || texture->GetDataHeight() != side ||
         texture->GetTextureFormat() != kTexFormatRGBA32Bit) &&
        !texture->InitTexture(side, side, kTexFormatRGBA32Bit, Texture2D::kMipmapMask))
        return nullptr;
    return texture;
}

// On the loading thread: a hidden RGBA32 texture with mip chain, its instance ID allocated under
// the creation lock but not registered (the main thread's look-ups take no lock), filled with the
// pixels. Nothing of the device is touched before the main thread uploads it.
Texture2D* MakeTextureOffTheMainThread(Texture2D* texture, int side, const char* name, std::vector<ColorRGBA32>& pixels)
{
    if (texture == nullptr)
    {
        LockObjectCreation();
        const int id = Object::AllocateNextLowestInstanceID();
        UnlockObjectCreation();
        texture = static_cast<Texture2D*>(Object::Produce(kClassID_Texture2D, id, kMemBaseObject, kCreateObjectFromNonMainThread));
        if (texture == nullptr)
            return nullptr;
        texture->Reset();
        texture->SetHideFlags(kBaseMapHideFlags);
        texture->SetName(name);
    }
    if ((texture->GetDataWidth() != side || texture->GetDataHeight() != side ||
         texture->GetTextureFormat() != kTexFormatRGBA32Bit) &&
        !texture->InitTexture(side, side, kTexFormatRGBA32Bit, Texture2D::kMipmapMask))
        return texture;
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    // In the texture now: the main thread has nothing to copy.
    std::vector<ColorRGBA32>().swap(pixels);
    return texture;
}

void DestroyComputedTexture(PPtr<Texture2D>& reference)
{
    // By reference: the engine's own clean-up may have destroyed it first.
    if (Texture2D* texture = reference)
        DestroySingleObject(texture);
    reference = PPtr<Texture2D>();
}
// Each base-map pixel of the n x n map: the layers' texels weighed by the alpha-map pixel under it.
void BlendLayers(std::vector<ColorRGBA32>& pixels, int n, std::vector<LayerSampler>& samplers,
                 const SplatDatabase::AlphaPlanes& weights, bool linear)
{
    const size_t layers = samplers.size();
    const size_t r = weights.side;
    const uint32_t e = (uint32_t)((r * 65536u) / (uint32_t)n);
    std::vector<uint32_t> x(layers);
    // The linear blend takes a row at a time: each layer's texels walked in place, the weights read
    // from the alpha maps' rows themselves when their pixels are the base map's, else from a row of
    // each map's words under the base map's pixels.
    const size_t groups = weights.planes.size();
    std::vector<TerrainBlendKernels::LayerRow> rows(linear ? layers : 0);
    std::vector<const uint8_t*> groupRows(groups);
    std::vector<uint32_t> rowWeights;
    static const uint32_t kWhite = 0xFFFFFFFFu;
    for (int k = 0; k < n; ++k)
    {
        for (size_t l = 0; l < layers; ++l)
            x[l] = (samplers[l].xOffset + samplers[l].xStep / 2) & samplers[l].XMask();
        const size_t wz = ((uint32_t)k * e) >> 16;
        if (linear)
        {
            for (size_t l = 0; l < layers; ++l)
            {
                const LayerSampler& s = samplers[l];
                if (s.white)
                    rows[l] = {&kWhite, 0, 0, 0};
                else
                    rows[l] = {reinterpret_cast<const uint32_t*>(s.texels + (size_t)(s.z >> 16) * (size_t)s.width), x[l],
                               s.xStep, s.XMask()};
            }
            static_assert(sizeof(ColorRGBA32) == 4, "one word a pixel");
            if (e == 65536u)
                for (size_t g = 0; g < groups; ++g)
                    groupRows[g] = weights.planes[g] + wz * r * 4;
            else
            {
                rowWeights.resize(groups * (size_t)n);
                for (size_t g = 0; g < groups; ++g)
                {
                    uint32_t* to = &rowWeights[g * (size_t)n];
                    const uint8_t* from = weights.planes[g] + wz * r * 4;
                    for (int c = 0; c < n; ++c)
                        std::memcpy(&to[c], from + (size_t)(((uint32_t)c * e) >> 16) * 4, 4);
                    groupRows[g] = reinterpret_cast<const uint8_t*>(to);
                }
            }
            TerrainBlendKernels::BlendLinearRow(rows.data(), layers, groupRows.data(), (size_t)n,
                                                reinterpret_cast<uint32_t*>(&pixels[(size_t)k * n]));
        }
        else
            for (int c = 0; c < n; ++c)
            {
                const size_t at = wz * r + (((uint32_t)c * e) >> 16);
                uint32_t sum[4] = {0, 0, 0, 0};
                for (size_t l = 0; l < layers; ++l)
                {
                    LayerSampler& s = samplers[l];
                    const ColorRGBA32 texel =
                        s.white ? ColorRGBA32(255, 255, 255, 255)
                                : s.texels[(size_t)(s.z >> 16) * (size_t)s.width + (size_t)(x[l] >> 16)];
                    AddWeighted(sum, weights.Weight(at, l), texel);
                    x[l] = (x[l] + s.xStep) & s.XMask();
                }
                pixels[(size_t)k * n + c] = ColorRGBA32((uint8_t)sum[0], (uint8_t)sum[1], (uint8_t)sum[2], (uint8_t)sum[3]);
            }
        for (LayerSampler& s : samplers)
            s.z = (s.z + s.zStep) & s.ZMask();
    }
}
} // namespace

SplatDatabase::AlphaPlanes::~AlphaPlanes()
{
    for (const SharedTextureData* data : held)
        data->Release();
}

void SplatDatabase::GetAlphaPlanes(AlphaPlanes& out, bool mainThread)
{
    const size_t layers = m_Splats.size();
    std::vector<Texture2D*> alphas(m_AlphaTextures.size());
    for (size_t j = 0; j < m_AlphaTextures.size(); ++j)
        alphas[j] = Resolve(m_AlphaTextures[j], mainThread);
    for (size_t j = 0; j < m_AlphaTextures.size(); ++j)
    {
        Texture2D* alpha = alphas[j];
        if (alpha == nullptr)
        {
            DebugStringToFile(Format("splatdatabase alphamap %d is null", (int)j), 0, __FILE__, __LINE__, kLogModeError,
                              InstanceIDOf(m_Owner));
            continue;
        }
        if (alpha->GetDataWidth() != m_AlphamapResolution)
        {
            if (j > 0)
                DebugStringToFile(Format("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                                         (int)j),
                                  0, __FILE__, __LINE__, kLogModeError, InstanceIDOf(m_Owner));
            else
            {
                DebugStringToFile("splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting: please "
                                  "resave the terrain asset.",
                                  0, __FILE__, __LINE__, kLogModeWarning, InstanceIDOf(m_Owner));
                m_AlphamapResolution = alpha->GetDataWidth();
            }
        }
    }
    const size_t r = (size_t)(m_AlphamapResolution > 0 ? m_AlphamapResolution : 0);
    const size_t groups = (layers + 3) / 4;
    out.side = r;
    out.planes.assign(groups, nullptr);
    // A copy a group at most and one plane of zeros: no copy moves once planes point into it.
    out.copies.reserve(groups + 1);
    const uint8_t* zeros = nullptr;
    for (size_t j = 0; j < groups; ++j)
    {
        Texture2D* alpha = j < alphas.size() ? alphas[j] : nullptr;
        if (alpha != nullptr && r > 0 && (size_t)alpha->GetDataWidth() == r && (size_t)alpha->GetDataHeight() == r)
        {
            LayerSampler source;
            source.width = source.height = (int)r;
            if (const ColorRGBA32* pixels = TexelsInPlace(source, alpha, 0))
            {
                out.held.push_back(source.held);
                source.held = nullptr;
                out.planes[j] = reinterpret_cast<const uint8_t*>(pixels);
                continue;
            }
            out.copies.emplace_back(r * r, ColorRGBA32(0, 0, 0, 0));
            if (alpha->GetPixels32(0, out.copies.back().data(), (int)(r * r)))
            {
                out.planes[j] = reinterpret_cast<const uint8_t*>(out.copies.back().data());
                continue;
            }
            out.copies.pop_back();
        }
        // A group past the maps weighs nothing; a map that cannot be read is an error besides.
        if (j < alphas.size())
            DebugStringToFile(Format("splatdatabase alphamap %d is invalid", (int)j), 0, __FILE__, __LINE__, kLogModeError,
                              InstanceIDOf(m_Owner));
        if (zeros == nullptr)
        {
            // A pixel at least: a map of no pixels is still looked up at its origin.
            out.copies.emplace_back(r * r > 0 ? r * r : 1, ColorRGBA32(0, 0, 0, 0));
            zeros = reinterpret_cast<const uint8_t*>(out.copies.back().data());
        }
        out.planes[j] = zeros;
    }
}

void SplatDatabase::GetAlphamaps(dynamic_array<uint8_t>& out, bool mainThread)
{
    AlphaPlanes planes;
    GetAlphaPlanes(planes, mainThread);
    const size_t layers = m_Splats.size(), r = planes.side;
    out.resize_initialized(r * r * layers, 0);
    for (size_t p = 0; p < r * r; ++p)
        for (size_t l = 0; l < layers; ++l)
            out[p * layers + l] = planes.Weight(p, l);
}

void SplatDatabase::GetAlphamaps(int x, int z, int width, int height, float* out) const
{
    const size_t layers = m_Splats.size();
    std::vector<ColorRGBAf> block((size_t)width * height);
    for (size_t j = 0; 4 * j < layers; ++j)
    {
        Texture2D* alpha = GetAlphaTexture((int)j);
        if (alpha == nullptr || !alpha->GetPixels(x, z, width, height, 0, block.data()))
        {
            if (alpha == nullptr)
                DebugStringToFile(Format("splatdatabase alphamap %d is null", (int)j), 0, __FILE__, __LINE__,
                                  kLogModeError, InstanceIDOf(m_Owner));
            block.assign(block.size(), ColorRGBAf(0, 0, 0, 0));
        }
        const size_t count = layers - 4 * j < 4 ? layers - 4 * j : 4;
        for (size_t p = 0; p < block.size(); ++p)
        {
            const float channels[4] = {block[p].r, block[p].g, block[p].b, block[p].a};
            for (size_t c = 0; c < count; ++c)
                out[p * layers + 4 * j + c] = channels[c];
        }
    }
}

void SplatDatabase::SetAlphamaps(int x, int z, int width, int height, const float* in)
{
    const size_t layers = m_Splats.size();
    std::vector<ColorRGBAf> block((size_t)width * height);
    for (size_t j = 0; 4 * j < layers; ++j)
    {
        Texture2D* alpha = GetAlphaTexture((int)j);
        if (alpha == nullptr)
        {
            DebugStringToFile(Format("splatdatabase alphamap %d is null", (int)j), 0, __FILE__, __LINE__, kLogModeError,
                              InstanceIDOf(m_Owner));
            continue;
        }
        const size_t count = layers - 4 * j < 4 ? layers - 4 * j : 4;
        for (size_t p = 0; p < block.size(); ++p)
        {
            float channels[4] = {0, 0, 0, 0};
            for (size_t c = 0; c < count; ++c)
                channels[c] = in[p * layers + 4 * j + c];
            block[p] = ColorRGBAf(channels[0], channels[1], channels[2], channels[3]);
        }
        alpha->SetPixels(x, z, width, height, (int)block.size(), block.data(), 0);
        alpha->UpdateImageData();
    }
    m_BaseMapDirty = true;
}

void SplatDatabase::DestroyBasemap()
{
    DestroyComputedTexture(m_BaseMap);
    DestroyComputedTexture(m_SpecularMetallicMap);
    if (m_ThreadedMaps != nullptr)
        DiscardThreadedTextures(*m_ThreadedMaps);
    m_ThreadedMaps.reset();
}

void SplatDatabase::DiscardThreadedTextures(ComputedMaps& maps)
{
    for (Texture2D** texture : {&maps.baseTexture, &maps.specularTexture})
        if (*texture != nullptr)
        {
            Object::RegisterInstanceID(*texture);
            DestroySingleObject(*texture);
            *texture = nullptr;
        }
}

Texture2D* SplatDatabase::GetBasemap()
{
    // Either computed texture destroyed by a script is made again.
    if (m_BaseMapDirty || (Texture2D*)m_BaseMap == nullptr || m_ColorSpace != GetActiveColorSpace() ||
        (!m_SpecularMetallicMap.IsNull() && (Texture2D*)m_SpecularMetallicMap == nullptr))
        RecalculateBasemap();
    return m_BaseMap;
}

bool SplatDatabase::CheckAlphamaps(bool mainThread) const
{
    for (const PPtr<Texture2D>& alpha : m_AlphaTextures)
        if (Resolve(alpha, mainThread) == nullptr)
            return false;
    return true;
}

bool SplatDatabase::CheckResourcesAvailable(bool mainThread) const
{
    for (const SplatPrototype& layer : m_Splats)
        if (Resolve(layer.texture, mainThread) == nullptr)
            return false;
    return CheckAlphamaps(mainThread);
}

void SplatDatabase::AwakeFromLoadThreaded()
{
    // Before the main thread's consistency check: a stored side of 10^9 must not be allocated here.
    ClampResolutions();
    RecalculateBasemap(true);
}

void SplatDatabase::AwakeFromLoad()
{
    if (m_ThreadedMaps != nullptr)
    {
        const std::shared_ptr<ComputedMaps> maps = m_ThreadedMaps;
        m_ThreadedMaps.reset();
        // Made for the colour space and sides the data had then; anything else is made anew.
        if (maps->colorSpace == GetActiveColorSpace() && maps->side == m_BaseMapResolution)
        {
            // The loading thread's textures take the place of any the data had.
            if (maps->baseTexture != nullptr)
            {
                DestroyComputedTexture(m_BaseMap);
                Object::RegisterInstanceID(maps->baseTexture);
                m_BaseMap = PPtr<Texture2D>(maps->baseTexture);
                maps->baseTexture = nullptr;
            }
            if (maps->specularTexture != nullptr)
            {
                DestroyComputedTexture(m_SpecularMetallicMap);
                Object::RegisterInstanceID(maps->specularTexture);
                m_SpecularMetallicMap = PPtr<Texture2D>(maps->specularTexture);
                maps->specularTexture = nullptr;
            }
            StoreMaps(*maps);
            return;
        }
        DiscardThreadedTextures(*maps);
    }
    m_BaseMapDirty = true;
}

void SplatDatabase::RecalculateBasemap(bool onLoadingThread)
{
    if (onLoadingThread)
    {
        // Textures a previous run made here are unregistered: they are refilled, never lost.
        Texture2D* base = m_ThreadedMaps != nullptr ? m_ThreadedMaps->baseTexture : nullptr;
        Texture2D* specular = m_ThreadedMaps != nullptr ? m_ThreadedMaps->specularTexture : nullptr;
        std::shared_ptr<ComputedMaps> maps = std::make_shared<ComputedMaps>();
        maps->baseTexture = base;
        maps->specularTexture = specular;
        m_ThreadedMaps.reset();
        if (m_BaseMapResolution <= 0 || !CheckResourcesAvailable(false))
        {
            // Kept only to be destroyed by the main thread.
            if (base != nullptr || specular != nullptr)
            {
                maps->colorSpace = -1;
                m_ThreadedMaps = maps;
            }
            return;
        }
        ComputeMaps(*maps, false);
        maps->baseTexture = MakeTextureOffTheMainThread(maps->baseTexture, maps->side, "BaseMap", maps->base);
        if (maps->specularSide > 0)
            maps->specularTexture =
                MakeTextureOffTheMainThread(maps->specularTexture, maps->specularSide, "SpecularMetallicMap", maps->specular);
        m_ThreadedMaps = maps;
        return;
    }
    if (m_ThreadedMaps != nullptr)
        DiscardThreadedTextures(*m_ThreadedMaps);
    m_ThreadedMaps.reset();
    const int n = m_BaseMapResolution;
    if (n <= 0)
        return;
    if (MakeComputedTexture(m_BaseMap, n, "BaseMap") == nullptr)
    {
        DebugStringToFile("Unable to create base map", 0, __FILE__, __LINE__, kLogModeError, InstanceIDOf(m_Owner));
        return;
    }
    ComputedMaps maps;
    ComputeMaps(maps, true);
    StoreMaps(maps);
}

void SplatDatabase::ComputeMaps(ComputedMaps& maps, bool mainThread)
{
    const int n = m_BaseMapResolution;
    maps.side = n;
    maps.base.assign((size_t)n * n, ColorRGBA32(255, 255, 255, 255));
    const size_t layers = m_Splats.size();
    std::vector<Texture2D*> textures(layers);
    for (size_t l = 0; l < layers; ++l)
        textures[l] = Resolve(m_Splats[l].texture, mainThread);
    // sRGB layers blend in linear space when the player renders in it; the map keeps their space.
    bool anySRGB = false;
    for (Texture2D* texture : textures)
        anySRGB = anySRGB || (texture != nullptr && texture->GetStoredColorSpace() != kTexColorSpaceLinear);
    maps.colorSpace = GetActiveColorSpace();
    maps.sRGB = anySRGB;
    const bool linear = anySRGB && maps.colorSpace == kLinearColorSpace;
    AlphaPlanes weights;
    if (layers > 0)
    {
        const Vector3f size = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
        std::vector<LayerSampler> samplers(layers);
        for (size_t l = 0; l < layers; ++l)
            SetUpSampler(samplers[l], textures[l], m_Splats[l], (int)l, n, size, m_MaterialRequiresSmoothness, InstanceIDOf(m_Owner));
        GetAlphaPlanes(weights, mainThread);
        BlendLayers(maps.base, n, samplers, weights, linear);
    }
    ComputeSpecularMetallic(maps, weights);
}

void SplatDatabase::StoreMaps(const ComputedMaps& maps)
{
    Texture2D* baseMap = MakeComputedTexture(m_BaseMap, maps.side, "BaseMap");
    if (baseMap == nullptr)
    {
        DebugStringToFile("Unable to create base map", 0, __FILE__, __LINE__, kLogModeError, InstanceIDOf(m_Owner));
        return;
    }
    baseMap->SetStoredColorSpaceNoDirtyNoApply(maps.sRGB ? kTexColorSpaceSRGB : kTexColorSpaceLinear);
    // Empty when the loading thread filled the texture already.
    if (!maps.base.empty())
        baseMap->SetPixels32(0, maps.base.data(), (int)maps.base.size());
    baseMap->SetWrapMode(1);
    baseMap->UpdateImageData();
    if (maps.specularSide > 0)
    {
        Texture2D* map = MakeComputedTexture(m_SpecularMetallicMap, maps.specularSide, "SpecularMetallicMap");
        if (map == nullptr)
            DebugStringToFile("Unable to create base map", 0, __FILE__, __LINE__, kLogModeError, InstanceIDOf(m_Owner));
        else
        {
            if (!maps.specular.empty())
                map->SetPixels32(0, maps.specular.data(), (int)maps.specular.size());
            map->SetWrapMode(1);
            map->UpdateImageData();
        }
    }
    m_ColorSpace = maps.colorSpace;
    m_BaseMapDirty = false;
}

void SplatDatabase::ComputeSpecularMetallic(ComputedMaps& maps, const AlphaPlanes& weights) const
{
    // Without layers no planes were read: the map is then black.
    const int r = weights.planes.empty() ? 0 : (int)weights.side;
    int m = m_BaseMapResolution / 4;
    m = m < r ? m : r;
    maps.specularSide = m > 0 ? m : 0;
    if (m <= 0)
        return;
    // One colour a layer: its metallic value as grey for metallic shaders, else its specular colour.
    const size_t layers = m_Splats.size();
    std::vector<ColorRGBA32> colours(layers);
    for (size_t l = 0; l < layers; ++l)
    {
        const Vector4f& v = m_Splats[l].specularMetallic;
        const ColorRGBAf colour = m_MaterialRequiresMetallic ? ColorRGBAf(v.w, v.w, v.w, 1.0f) : ColorRGBAf(v.x, v.y, v.z, v.w);
        colours[l] = ColorRGBA32(colour);
        colours[l].a = 255;
    }
    const uint32_t alphaSide = (uint32_t)m_AlphamapResolution;
    const uint32_t e = (alphaSide * 65536u) / (uint32_t)m;
    maps.specular.assign((size_t)m * m, ColorRGBA32(0, 0, 0, 0));
#if defined(__SSE2__)
    // The same sums four channels at a time in 16-bit lanes: (weight x channel) >> 8 is below 2^16
    // and each sum is held at 255 after every layer, as the plain form does.
    std::vector<uint16_t> lanes(layers * 8, 0);
    for (size_t l = 0; l < layers; ++l)
        for (int ch = 0; ch < 4; ++ch)
            lanes[l * 8 + (size_t)ch] = colours[l][ch];
    const __m128i most = _mm_set1_epi16(255);
#endif
    for (int k = 0; k < m; ++k)
        for (int c = 0; c < m; ++c)
        {
            // Inside the maps: the steps stay below their side.
            const size_t at = (size_t)(((uint32_t)k * e) >> 16) * alphaSide + (((uint32_t)c * e) >> 16);
#if defined(__SSE2__)
            {
                __m128i sum = _mm_setzero_si128();
                for (size_t l = 0; l < layers; ++l)
                {
                    const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lanes[l * 8]));
                    const __m128i part = _mm_srli_epi16(_mm_mullo_epi16(colour, _mm_set1_epi16(weights.Weight(at, l))), 8);
                    sum = _mm_min_epi16(_mm_add_epi16(sum, part), most);
                }
                const int word = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
                std::memcpy(&maps.specular[(size_t)k * m + c], &word, 4);
            }
#else
            uint32_t sum[4] = {0, 0, 0, 0};
            for (size_t l = 0; l < layers; ++l)
                AddWeighted(sum, weights.Weight(at, l), colours[l]);
            maps.specular[(size_t)k * m + c] = ColorRGBA32((uint8_t)sum[0], (uint8_t)sum[1], (uint8_t)sum[2], (uint8_t)sum[3]);
#endif
        }
}
