#include "Runtime/Terrain/TerrainBlendKernels.h"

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
uint32_t BlendLinear(const uint32_t* texels, const uint8_t* weights, size_t layers)
{
    const uint32x4_t full = vdupq_n_u32(kFull);
    uint32x4_t sum = vdupq_n_u32(0);
    for (size_t l = 0; l < layers; ++l)
    {
        const uint8x8_t bytes = vreinterpret_u8_u32(vdup_n_u32(texels[l]));
        const uint32x4_t c = vmovl_u16(vget_low_u16(vmovl_u8(bytes)));
        sum = vminq_u32(vmlaq_n_u32(sum, vmulq_u32(c, c), weights[l]), full);
    }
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
#else
uint32_t BlendLinear(const uint32_t* texels, const uint8_t* weights, size_t layers)
{
    typedef uint32_t uint4 __attribute__((vector_size(16)));
    const uint4 full = {kFull, kFull, kFull, kFull};
    uint4 sum = {0, 0, 0, 0};
    for (size_t l = 0; l < layers; ++l)
    {
        uint8_t b[4];
        std::memcpy(b, &texels[l], 4);
        const uint4 c = {b[0], b[1], b[2], b[3]};
        sum += c * c * (uint32_t)weights[l];
        sum = sum < full ? sum : full;
    }
    const VectorMath::float4 root = VectorMath::Sqrt(__builtin_convertvector(sum, VectorMath::float4) * VectorMath::Splat(1.0f / 255.0f));
    uint4 r = __builtin_convertvector(root, uint4);
    // The rounded root is within one of the floor: correct it either way (masks are all ones).
    const uint4 next = r + 1;
    r -= (uint4)(next * next * 255u <= sum);
    r += (uint4)(r * r * 255u > sum);
#if defined(__SSE2__)
    const __m128i words = _mm_packs_epi32((__m128i)r, (__m128i)r);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(words, words));
#else
    const uint8_t out[4] = {(uint8_t)r[0], (uint8_t)r[1], (uint8_t)r[2], (uint8_t)r[3]};
    uint32_t word;
    std::memcpy(&word, out, 4);
    return word;
#endif
}
#endif
} // namespace TerrainBlendKernels
