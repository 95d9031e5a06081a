#pragma once
// Four-float vectors for the portable vertex kernels. The compiler's vector extension maps them to
// the target's 16-byte registers (SSE here, NEON on the TV), so the portable kernels stay vectorised
// without intrinsics. Loads and stores take any alignment.
#include <cstring>

namespace VectorMath
{
typedef float float4 __attribute__((vector_size(16)));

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
