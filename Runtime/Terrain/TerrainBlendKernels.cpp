#include "Runtime/Terrain/TerrainBlendKernels.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/MatrixKernels.h"
#if OSTRA_MATRIX_NEON
#include <arm_neon.h>
#else
#include "Runtime/Meshes/VertexKernels/VectorMath.h"
#endif

namespace TerrainBlendKernels
{
namespace
{
// From 255^3 on every channel is white: sums are held there, which keeps them exact as floats
// (below 2^24) and clear of overflow however many layers there are.
const uint32_t kFull = 255u * 255u * 255u;

// A texel word by copy: rows are often the bytes of an image.
inline uint32_t TexelAt(const LayerRow& row)
{
    uint32_t word;
    std::memcpy(&word, row.texels + (row.at >> 16), 4);
    return word;
}
} // namespace

uint32_t BlendLinearReference(const uint32_t* texels, const uint8_t* weights, size_t layers)
{
    uint8_t out[4];
    for (int c = 0; c < 4; ++c)
    {
        uint32_t sum = 0;
        for (size_t l = 0; l < layers; ++l)
        {
            uint8_t bytes[4];
            std::memcpy(bytes, &texels[l], 4);
            sum += (uint32_t)weights[l] * bytes[c] * bytes[c];
            sum = sum < kFull ? sum : kFull;
        }
        uint32_t root = 0;
        while ((root + 1) * (root + 1) * 255u <= sum)
            ++root;
        out[c] = (uint8_t)root;
    }
    uint32_t word;
    std::memcpy(&word, out, 4);
    return word;
}

#if OSTRA_MATRIX_NEON
namespace
{
// Adds weight x channel^2 of one texel to the four sums, held at white.
inline uint32x4_t AddTerm(uint32x4_t sum, uint32_t texel, uint8_t weight)
{
    const uint8x8_t bytes = vreinterpret_u8_u32(vdup_n_u32(texel));
    const uint32x4_t c = vmovl_u16(vget_low_u16(vmovl_u8(bytes)));
    return vminq_u32(vmlaq_n_u32(sum, vmulq_u32(c, c), weight), vdupq_n_u32(kFull));
}

uint32_t RootOfSums(uint32x4_t sum)
{
    // The root from the reciprocal-root estimate, refined twice; the floor below corrects the last
    // step either way. A tiny floor keeps the estimate of 0 (infinite) out.
    const float32x4_t q = vmaxq_f32(vmulq_n_f32(vcvtq_f32_u32(sum), 1.0f / 255.0f), vdupq_n_f32(1e-6f));
    float32x4_t e = vrsqrteq_f32(q);
    e = vmulq_f32(e, vrsqrtsq_f32(vmulq_f32(q, e), e));
    e = vmulq_f32(e, vrsqrtsq_f32(vmulq_f32(q, e), e));
    uint32x4_t root = vcvtq_u32_f32(vmulq_f32(q, e));
    // Masks are all ones: subtracting one adds 1, adding one takes 1 away.
    const uint32x4_t next = vaddq_u32(root, vdupq_n_u32(1));
    root = vsubq_u32(root, vcleq_u32(vmulq_n_u32(vmulq_u32(next, next), 255u), sum));
    root = vaddq_u32(root, vcgtq_u32(vmulq_n_u32(vmulq_u32(root, root), 255u), sum));
    const uint16x4_t halves = vmovn_u32(root);
    return vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(halves, halves))), 0);
}
} // namespace

uint32_t BlendLinear(const uint32_t* texels, const uint8_t* weights, size_t layers)
{
    uint32x4_t sum = vdupq_n_u32(0);
    for (size_t l = 0; l < layers; ++l)
        sum = AddTerm(sum, texels[l], weights[l]);
    return RootOfSums(sum);
}

void BlendLinearRow(LayerRow* layers, size_t layerCount, const uint8_t* const* groups, size_t count, uint32_t* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint32x4_t sum = vdupq_n_u32(0);
        for (size_t l = 0; l < layerCount; ++l)
        {
            LayerRow& row = layers[l];
            sum = AddTerm(sum, TexelAt(row), groups[l / 4][i * 4 + l % 4]);
            row.at = (row.at + row.step) & row.mask;
        }
        out[i] = RootOfSums(sum);
    }
}
#else
uint32_t BlendLinear(const uint32_t* texels, const uint8_t* weights, size_t layers)
{
    // In floats, which are exact here: a term weight x channel^2 is at most 255^3 < 2^24, and a sum
    // of such integers stays exact below 2^24; once past it the sum can never round back under 255^3,
    // so holding it at 255^3 once at the end gives what holding it after every layer gives. (SSE2
    // has no 32-bit integer multiply or unsigned minimum: the integer form costs several times more.)
    typedef int32_t int4 __attribute__((vector_size(16)));
    // Two sums, so that one layer's multiply need not wait for the previous layer's add; their
    // total is exact by the same argument.
    auto term = [texels, weights](size_t l) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)texels[l]), zero), zero);
        const VectorMath::float4 c = (VectorMath::float4)_mm_cvtepi32_ps(bytes);
#else
        uint8_t b[4];
        std::memcpy(b, &texels[l], 4);
        const int4 bytes = {b[0], b[1], b[2], b[3]};
        const VectorMath::float4 c = __builtin_convertvector(bytes, VectorMath::float4);
#endif
        return c * c * VectorMath::Splat((float)weights[l]);
    };
    VectorMath::float4 even = VectorMath::Splat(0.0f), odd = VectorMath::Splat(0.0f);
    size_t l = 0;
    for (; l + 1 < layers; l += 2)
    {
        even += term(l);
        odd += term(l + 1);
    }
    if (l < layers)
        even += term(l);
    VectorMath::float4 sum = even + odd;
    const VectorMath::float4 full = VectorMath::Splat((float)kFull);
    sum = sum < full ? sum : full;
    const VectorMath::float4 root = VectorMath::Sqrt(sum * VectorMath::Splat(1.0f / 255.0f));
    // The rounded root is within one of the floor: correct it either way (masks are all ones), the
    // squares again exact in floats (256^2 x 255 < 2^24).
    VectorMath::float4 r = __builtin_convertvector(__builtin_convertvector(root, int4), VectorMath::float4);
    const VectorMath::float4 one = VectorMath::Splat(1.0f), scale = VectorMath::Splat(255.0f);
    const VectorMath::float4 next = r + one;
    int4 ri = __builtin_convertvector(r, int4);
    ri -= (int4)(next * next * scale <= sum);
    ri += (int4)(r * r * scale > sum);
#if defined(__SSE2__)
    const __m128i words = _mm_packs_epi32((__m128i)ri, (__m128i)ri);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
#else
    const uint8_t out[4] = {(uint8_t)ri[0], (uint8_t)ri[1], (uint8_t)ri[2], (uint8_t)ri[3]};
    uint32_t word;
    std::memcpy(&word, out, 4);
    return word;
#endif
}

namespace
{
// floor(sqrt(sum / 255)) of a sum held at white, exactly: the double root is within one of it.
inline uint32_t ExactRoot(uint32_t sum)
{
    uint32_t root = (uint32_t)std::sqrt((double)sum / 255.0);
    while (root > 0 && root * root * 255u > sum)
        --root;
    while ((root + 1) * (root + 1) * 255u <= sum)
        ++root;
    return root;
}

// Pixels one at a time in plain integers, for the ends of rows and builds without SSE2.
void BlendLinearRowScalar(LayerRow* layers, size_t layerCount, const uint8_t* const* groups, size_t from, size_t count,
                          uint32_t* out)
{
    for (size_t i = from; i < count; ++i)
    {
        uint32_t sum[4] = {0, 0, 0, 0};
        for (size_t l = 0; l < layerCount; ++l)
        {
            LayerRow& row = layers[l];
            uint8_t bytes[4];
            const uint32_t texel = TexelAt(row);
            std::memcpy(bytes, &texel, 4);
            row.at = (row.at + row.step) & row.mask;
            const uint32_t w = groups[l / 4][i * 4 + l % 4];
            for (int c = 0; c < 4; ++c)
            {
                const uint32_t v = sum[c] + w * bytes[c] * bytes[c];
                sum[c] = v < kFull ? v : kFull;
            }
        }
        const uint8_t result[4] = {(uint8_t)ExactRoot(sum[0]), (uint8_t)ExactRoot(sum[1]), (uint8_t)ExactRoot(sum[2]),
                                   (uint8_t)ExactRoot(sum[3])};
        std::memcpy(&out[i], result, 4);
    }
}
} // namespace

void BlendLinearRow(LayerRow* layers, size_t layerCount, const uint8_t* const* groups, size_t count, uint32_t* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels a step, in 16-bit lanes: a channel's square is below 2^16 and the weight's product
    // with it is taken whole from its low and high halves. Sums are held at white every 127 layers
    // (128 x 255^3 stays below 2^31, so signed compares hold them) and once at the end. Each group of
    // four layers' weights of the four pixels is read as one 16-byte block of its group and widened
    // to 16 bits, a layer's weight then broadcast over its pixel's channels by word shuffles. A
    // layer walked a texel a pixel, its four texels inside its row, is read as one block.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32((int)kFull);
    auto hold = [full](__m128i v) {
        const __m128i over = _mm_cmpgt_epi32(v, full);
        return _mm_or_si128(_mm_and_si128(over, full), _mm_andnot_si128(over, v));
    };
    // Lane q of each pixel's four 16-bit weights over all four lanes of that pixel.
    auto broadcast = [](__m128i v, size_t q) {
        switch (q)
        {
        case 0: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x00), 0x00);
        case 1: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x55), 0x55);
        case 2: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xAA), 0xAA);
        default: return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
        }
    };
    for (; i + 4 <= count; i += 4)
    {
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        __m128i groupLo = zero, groupHi = zero;
        for (size_t l = 0; l < layerCount; ++l)
        {
            if (l % 4 == 0)
            {
                const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(groups[l / 4] + i * 4));
                groupLo = _mm_unpacklo_epi8(group, zero);
                groupHi = _mm_unpackhi_epi8(group, zero);
            }
            // The walk in registers, written back once.
            LayerRow& row = layers[l];
            const uint32_t* const from = row.texels;
            const uint32_t step = row.step, mask = row.mask;
            uint32_t at = row.at;
            __m128i texels;
            if (step == 65536u && (at >> 16) + 4u <= (mask >> 16) + 1u)
            {
                texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + (at >> 16)));
                at = (at + 4u * 65536u) & mask;
            }
            else
            {
                // Put together in registers: four narrow stores read back wide would stall.
                __m128i t[4];
                for (int k = 0; k < 4; ++k)
                {
                    int v;
                    std::memcpy(&v, from + (at >> 16), 4);
                    t[k] = _mm_cvtsi32_si128(v);
                    at = (at + step) & mask;
                }
                texels = _mm_unpacklo_epi64(_mm_unpacklo_epi32(t[0], t[1]), _mm_unpacklo_epi32(t[2], t[3]));
            }
            row.at = at;
            const __m128i lo = _mm_unpacklo_epi8(texels, zero), hi = _mm_unpackhi_epi8(texels, zero);
            const __m128i sqLo = _mm_mullo_epi16(lo, lo), sqHi = _mm_mullo_epi16(hi, hi);
            const __m128i wLo = broadcast(groupLo, l % 4), wHi = broadcast(groupHi, l % 4);
            const __m128i pLoL = _mm_mullo_epi16(sqLo, wLo), pLoH = _mm_mulhi_epu16(sqLo, wLo);
            const __m128i pHiL = _mm_mullo_epi16(sqHi, wHi), pHiH = _mm_mulhi_epu16(sqHi, wHi);
            s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(pLoL, pLoH));
            s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(pLoL, pLoH));
            s2 = _mm_add_epi32(s2, _mm_unpacklo_epi16(pHiL, pHiH));
            s3 = _mm_add_epi32(s3, _mm_unpackhi_epi16(pHiL, pHiH));
            if (l % 127 == 126)
            {
                s0 = hold(s0);
                s1 = hold(s1);
                s2 = hold(s2);
                s3 = hold(s3);
            }
        }
        // The roots in floats as BlendLinear takes them: sums and squares are exact there.
        auto root = [&hold](__m128i s) {
            const __m128 sum = _mm_cvtepi32_ps(hold(s));
            const __m128i r = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_mul_ps(sum, _mm_set1_ps(1.0f / 255.0f))));
            const __m128 rf = _mm_cvtepi32_ps(r), scale = _mm_set1_ps(255.0f);
            const __m128 next = _mm_add_ps(rf, _mm_set1_ps(1.0f));
            const __m128i up = _mm_castps_si128(_mm_cmple_ps(_mm_mul_ps(_mm_mul_ps(next, next), scale), sum));
            const __m128i down = _mm_castps_si128(_mm_cmpgt_ps(_mm_mul_ps(_mm_mul_ps(rf, rf), scale), sum));
            return _mm_add_epi32(_mm_sub_epi32(r, up), down);
        };
        const __m128i words = _mm_packus_epi16(_mm_packs_epi32(root(s0), root(s1)), _mm_packs_epi32(root(s2), root(s3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
    }
#endif
    BlendLinearRowScalar(layers, layerCount, groups, i, count, out);
}
#endif
} // namespace TerrainBlendKernels
