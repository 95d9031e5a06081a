#pragma once
// Four-float vectors for the portable vertex kernels. The compiler's vector extension maps them to
// the target's 16-byte registers (SSE here, NEON on the TV), so the portable kernels stay vectorised
// without intrinsics. Loads and stores take any alignment.
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace VectorMath
{
typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 Load4(const void* p)
{
    float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
inline void Store4(void* p, float4 v)
{
    std::memcpy(p, &v, sizeof(v));
}
// Exactly twelve bytes; the fourth lane is 0. Built lane by lane in registers: going through memory
// in pieces would stall the following wide load.
inline float4 Load3(const void* p)
{
    const float* f = static_cast<const float*>(p);
    return float4{f[0], f[1], f[2], 0.0f};
}
inline void Store3(void* p, float4 v)
{
    float* f = static_cast<float*>(p);
    f[0] = v[0];
    f[1] = v[1];
    f[2] = v[2];
}
inline float4 Splat(float f)
{
    return float4{f, f, f, f};
}
inline int4 SplatInt(int32_t i)
{
    return int4{i, i, i, i};
}
// Correctly rounded in every lane, as the scalar square root is (NEON has no vector form).
inline float4 Sqrt(float4 v)
{
#if defined(__SSE__)
    return (float4)_mm_sqrt_ps((__m128)v);
#else
    return float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// a > b ? a : b and a < b ? a : b lane by lane, NaNs and signed zeros included (SSE's maximum and
// minimum are exactly these; NEON's treat NaNs otherwise, so there the comparison selects).
inline float4 SelectGreater(float4 a, float4 b)
{
#if defined(__SSE__)
    return (float4)_mm_max_ps((__m128)a, (__m128)b);
#else
    return a > b ? a : b;
#endif
}
inline float4 SelectLess(float4 a, float4 b)
{
#if defined(__SSE__)
    return (float4)_mm_min_ps((__m128)a, (__m128)b);
#else
    return a < b ? a : b;
#endif
}
// Whether every lane of a comparison's mask is set.
inline bool AllLanes(int4 mask)
{
#if defined(__SSE__)
    return _mm_movemask_ps((__m128)mask) == 0xF;
#else
    return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}
// NormalizedToByte in four lanes: 0 up to 0 (and for NaN), 255 from 1 on, rounded between.
inline int4 NormalizedToBytes4(float4 x)
{
    x = SelectLess(SelectGreater(x, Splat(0.0f)), Splat(1.0f));
    return __builtin_convertvector(x * Splat(255.0f) + Splat(0.5f), int4);
}
// The four lanes' bytes as one word in memory order (lane 0 in the lowest address), as ColorRGBA32
// packs a colour, in every lane.
inline int4 PackNormalizedBytes4(float4 x)
{
    const int4 bytes = NormalizedToBytes4(x);
#if defined(__SSE2__)
    const __m128i words = _mm_packs_epi32((__m128i)bytes, (__m128i)bytes);
    return (int4)_mm_packus_epi16(words, words);
#else
    const uint8_t b[4] = {(uint8_t)bytes[0], (uint8_t)bytes[1], (uint8_t)bytes[2], (uint8_t)bytes[3]};
    int32_t packed;
    std::memcpy(&packed, b, 4);
    return int4{packed, packed, packed, packed};
#endif
}

// Rows to columns of four vectors: lane j of output i is lane i of input j. Shuffles with constant lanes
// go through __builtin_shufflevector, which g++ (from 12) and clang both have.
inline void Transpose(float4& a, float4& b, float4& c, float4& d)
{
    const float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// A 4x4 column-major matrix as four column vectors.
struct Matrix4
{
    float4 c0, c1, c2, c3;
};
inline Matrix4 LoadMatrix(const float* m)
{
    return Matrix4{Load4(m), Load4(m + 4), Load4(m + 8), Load4(m + 12)};
}
inline Matrix4 Scale(const Matrix4& m, float w)
{
    const float4 s = Splat(w);
    return Matrix4{m.c0 * s, m.c1 * s, m.c2 * s, m.c3 * s};
}
inline Matrix4 AddScaled(const Matrix4& sum, const Matrix4& m, float w)
{
    const float4 s = Splat(w);
    return Matrix4{sum.c0 + m.c0 * s, sum.c1 + m.c1 * s, sum.c2 + m.c2 * s, sum.c3 + m.c3 * s};
}
// M (x, y, z, 1): the point's fourth lane is ignored.
inline float4 TransformPoint(const Matrix4& m, float4 p)
{
    return m.c0 * p[0] + m.c1 * p[1] + m.c2 * p[2] + m.c3;
}
// M (x, y, z, 0).
inline float4 TransformDirection(const Matrix4& m, float4 d)
{
    return m.c0 * d[0] + m.c1 * d[1] + m.c2 * d[2];
}
} // namespace VectorMath
