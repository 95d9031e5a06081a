/*
 * Gives vertex code one small vocabulary, V4 for a register and M4 for four matrix columns, with
 * two interchangeable sets of bodies chosen at compile time. A matrix comes in as sixteen
 * column-major floats through LoadM, is weighted and summed with ScaleM and AddScaledM, and is
 * then applied by Point or Direction. The functions hold no state. Both branches have to offer the
 * same names and signatures, because the kernels are written once against them.
 */
#pragma once
// The register-level operations the fixed-layout vertex and skinning kernels are written in: NEON
// intrinsics on ARM builds with OSTRA_NEON, the portable four-float vectors elsewhere. Loads and
// stores of three floats touch exactly twelve bytes.
#include <cstdint>
#include <cstring>
#include "Runtime/Foundation/Math/MatrixKernels.h"
#include "Runtime/Meshes/VertexKernels/VectorMath.h"

#if OSTRA_MATRIX_NEON
#include <arm_neon.h>
#define OSTRA_VERTEX_KERNELS_NEON 1
#else
#define OSTRA_VERTEX_KERNELS_NEON 0
#endif

namespace KernelVectors
{
#if OSTRA_VERTEX_KERNELS_NEON
typedef float32x4_t V4;

inline V4 Load3(const float* p)
{
    // The lanes become x, y, z, z, since the third float is duplicated instead of a fourth being
    // read. The portable version leaves 0 in lane 3, so callers can't rely on what that lane
    // holds.
    return vcombine_f32(vld1_f32(p), vld1_dup_f32(p + 2));
}
inline V4 Load4(const float* p)
{
    return vld1q_f32(p);
}
inline void Store3(float* p, V4 v)
{
    vst1_f32(p, vget_low_f32(v));
    vst1q_lane_f32(p + 2, v, 2);
}
inline void Store4(float* p, V4 v)
{
    vst1q_f32(p, v);
}
// v with its fourth lane taken from w.
inline V4 WithW(V4 v, V4 w)
{
    return vsetq_lane_f32(vgetq_lane_f32(w, 3), v, 3);
}

struct M4
{
    V4 c0, c1, c2, c3;
};
inline M4 LoadM(const float* m)
{
    return M4{vld1q_f32(m), vld1q_f32(m + 4), vld1q_f32(m + 8), vld1q_f32(m + 12)};
}
inline M4 ScaleM(const M4& m, float w)
{
    return M4{vmulq_n_f32(m.c0, w), vmulq_n_f32(m.c1, w), vmulq_n_f32(m.c2, w), vmulq_n_f32(m.c3, w)};
}
inline M4 AddScaledM(const M4& sum, const M4& m, float w)
{
    return M4{vmlaq_n_f32(sum.c0, m.c0, w), vmlaq_n_f32(sum.c1, m.c1, w), vmlaq_n_f32(sum.c2, m.c2, w),
              vmlaq_n_f32(sum.c3, m.c3, w)};
}
inline V4 Point(const M4& m, V4 p)
{
    const float32x2_t lo = vget_low_f32(p), hi = vget_high_f32(p);
    // Starting from c3 adds the translation once, as if the point's w were 1; lane 3 of p plays no
    // part. With a scale of 2 and a translation of 5, x = 3 gives 11.
    V4 r = vmlaq_lane_f32(m.c3, m.c0, lo, 0);
    r = vmlaq_lane_f32(r, m.c1, lo, 1);
    return vmlaq_lane_f32(r, m.c2, hi, 0);
}
inline V4 Direction(const M4& m, V4 d)
{
    const float32x2_t lo = vget_low_f32(d), hi = vget_high_f32(d);
    // There is no c3 term, so translation doesn't move a direction.
    V4 r = vmulq_lane_f32(m.c0, lo, 0);
    r = vmlaq_lane_f32(r, m.c1, lo, 1);
    return vmlaq_lane_f32(r, m.c2, hi, 0);
}
inline V4 Negate(V4 v)
{
    return vnegq_f32(v);
}
inline V4 SetW(V4 v, float w)
{
    return vsetq_lane_f32(w, v, 3);
}
inline void PrefetchRead(const void* p)
{
    __builtin_prefetch(p);
}
#else
typedef VectorMath::float4 V4;

inline V4 Load3(const float* p)
{
    return VectorMath::Load3(p);
}
inline V4 Load4(const float* p)
{
    return VectorMath::Load4(p);
}
inline void Store3(float* p, V4 v)
{
    VectorMath::Store3(p, v);
}
inline void Store4(float* p, V4 v)
{
    VectorMath::Store4(p, v);
}
inline V4 WithW(V4 v, V4 w)
{
    v[3] = w[3];
    return v;
}

typedef VectorMath::Matrix4 M4;
inline M4 LoadM(const float* m)
{
    return VectorMath::LoadMatrix(m);
}
inline M4 ScaleM(const M4& m, float w)
{
    return VectorMath::Scale(m, w);
}
inline M4 AddScaledM(const M4& sum, const M4& m, float w)
{
    return VectorMath::AddScaled(sum, m, w);
}
inline V4 Point(const M4& m, V4 p)
{
    return VectorMath::TransformPoint(m, p);
}
inline V4 Direction(const M4& m, V4 d)
{
    return VectorMath::TransformDirection(m, d);
}
inline V4 Negate(V4 v)
{
    return -v;
}
inline V4 SetW(V4 v, float w)
{
    v[3] = w;
    return v;
}
inline void PrefetchRead(const void* p)
{
    __builtin_prefetch(p);
}
#endif

// k 32-bit words copied as they are.
template<int kWords>
inline void CopyWords(uint8_t* destination, const uint8_t* source)
{
    // Zero words is a valid instance that copies nothing. The two ranges must not overlap, as
    // memcpy requires.
    if (kWords > 0)
        std::memcpy(destination, source, 4 * kWords);
}
} // namespace KernelVectors
