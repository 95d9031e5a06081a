#include "Runtime/Meshes/VertexKernels/SkinningKernels.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"
#include "Runtime/Meshes/VertexKernels/KernelVectors.h"

namespace
{
// ---- the NEON family: fixed strides, exact loads and stores ----------------------------------

template<int kBones>
inline KernelVectors::M4 BlendPoseNEON(const float* poses, const uint8_t* influence)
{
    using namespace KernelVectors;
    if (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, influence, 4);
        return LoadM(poses + 16 * index);
    }
    if (kBones == 2)
    {
        BoneInfluence2 b;
        std::memcpy(&b, influence, sizeof(b));
        M4 m = ScaleM(LoadM(poses + 16 * b.boneIndex[0]), b.weight[0]);
        return AddScaledM(m, LoadM(poses + 16 * b.boneIndex[1]), b.weight[1]);
    }
    BoneInfluence b;
    std::memcpy(&b, influence, sizeof(b));
    M4 m = ScaleM(LoadM(poses + 16 * b.boneIndex[0]), b.weight[0]);
    m = AddScaledM(m, LoadM(poses + 16 * b.boneIndex[1]), b.weight[1]);
    m = AddScaledM(m, LoadM(poses + 16 * b.boneIndex[2]), b.weight[2]);
    return AddScaledM(m, LoadM(poses + 16 * b.boneIndex[3]), b.weight[3]);
}

#if OSTRA_VERTEX_KERNELS_NEON
inline KernelVectors::V4 PointOf(const KernelVectors::M4& m, const float* p)
{
    return KernelVectors::Point(m, KernelVectors::Load4(p));
}
inline KernelVectors::V4 DirectionOf(const KernelVectors::M4& m, const float* d)
{
    return KernelVectors::Direction(m, KernelVectors::Load4(d));
}
#else
// Off ARM each coordinate is splatted straight from memory: one broadcast load instead of a load and a
// shuffle, and a multiply-add chain the FMA build fuses.
inline KernelVectors::V4 PointOf(const KernelVectors::M4& m, const float* p)
{
    using VectorMath::Splat;
    KernelVectors::V4 r = m.c0 * Splat(p[0]) + m.c3;
    r = m.c1 * Splat(p[1]) + r;
    return m.c2 * Splat(p[2]) + r;
}
inline KernelVectors::V4 DirectionOf(const KernelVectors::M4& m, const float* d)
{
    using VectorMath::Splat;
    KernelVectors::V4 r = m.c0 * Splat(d[0]);
    r = m.c1 * Splat(d[1]) + r;
    return m.c2 * Splat(d[2]) + r;
}
#endif

template<int kBones, int kChannels>
inline __attribute__((always_inline)) void SkinFixedStrideBody(const float* poses, const void* source, const void* sourceEnd,
                                                              const void* influences, void* destination)
{
    using namespace KernelVectors;
    const int stride = kChannels == 0 ? 12 : (kChannels == 1 ? 24 : 40);
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const uint8_t* const end = static_cast<const uint8_t*>(sourceEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    float* out = static_cast<float*>(destination);
    do
    {
        PrefetchRead(in + 256);
        const M4 m = BlendPoseNEON<kBones>(poses, influence);
        const float* v = reinterpret_cast<const float*>(in);
        // Whole vectors where the vertex goes on behind the attribute: a store's spill into the next
        // attribute is overwritten by that attribute's store, and the vertex's last store is exact.
        if (kChannels == 0)
            Store3(out, PointOf(m, v));
        else if (kChannels == 1)
        {
            Store4(out, PointOf(m, v));
            Store3(out + 3, DirectionOf(m, v + 3));
        }
        else
        {
            const V4 t = Load4(v + 6);
            Store4(out, PointOf(m, v));
            Store4(out + 3, DirectionOf(m, v + 3));
            Store4(out + 6, WithW(DirectionOf(m, v + 6), t));
        }
        in += stride;
        influence += influenceSize;
        out += stride / 4;
    } while (in < end);
}

#if !OSTRA_VERTEX_KERNELS_NEON && defined(__x86_64__)
// Two vertices at once in 8-float registers (the first vertex in the low half): the matrix columns
// and attributes of both are paired by 16-byte loads, each coordinate is splatted within its half.
__attribute__((target("avx2,fma"))) inline __m256 LoadPair(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}
__attribute__((target("avx2,fma"))) inline __m256 PointPair(const __m256* c, __m256 p)
{
    __m256 r = _mm256_fmadd_ps(c[0], _mm256_permute_ps(p, 0x00), c[3]);
    r = _mm256_fmadd_ps(c[1], _mm256_permute_ps(p, 0x55), r);
    return _mm256_fmadd_ps(c[2], _mm256_permute_ps(p, 0xAA), r);
}
__attribute__((target("avx2,fma"))) inline __m256 DirectionPair(const __m256* c, __m256 d)
{
    __m256 r = _mm256_mul_ps(c[0], _mm256_permute_ps(d, 0x00));
    r = _mm256_fmadd_ps(c[1], _mm256_permute_ps(d, 0x55), r);
    return _mm256_fmadd_ps(c[2], _mm256_permute_ps(d, 0xAA), r);
}
__attribute__((target("avx2,fma"))) inline void StorePair(float* low, float* high, __m256 v)
{
    _mm_storeu_ps(low, _mm256_castps256_ps128(v));
    _mm_storeu_ps(high, _mm256_extractf128_ps(v, 1));
}

template<typename T>
inline T ReadField(const uint8_t* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

// The poses of two consecutive vertices of one bone each, as column pairs.
__attribute__((target("avx2,fma"))) inline void LoadPosePair(const float* poses, const uint8_t* influence, __m256* c)
{
    const float* a = poses + 16 * ReadField<int32_t>(influence, 0);
    const float* b = poses + 16 * ReadField<int32_t>(influence, 4);
    // Written out: a loop here is left rolled and sends the columns through the stack.
    c[0] = LoadPair(a, b);
    c[1] = LoadPair(a + 4, b + 4);
    c[2] = LoadPair(a + 8, b + 8);
    c[3] = LoadPair(a + 12, b + 12);
}

// One vertex's blended two-bone pose as columns 0|1 and 2|3, each pair one 8-float load a bone. An
// attribute's x|y is splatted into the two halves, multiplied and the halves summed; z goes on the
// third column alone.
struct PoseColumns
{
    __m256 c01, c23;
};
__attribute__((target("avx2,fma"))) inline PoseColumns BlendTwoBoneColumns(const float* poses, const uint8_t* influence)
{
    const float* a = poses + 16 * ReadField<int32_t>(influence, offsetof(BoneInfluence2, boneIndex));
    const float* b = poses + 16 * ReadField<int32_t>(influence, offsetof(BoneInfluence2, boneIndex) + 4);
    const __m256 w0 = _mm256_set1_ps(ReadField<float>(influence, offsetof(BoneInfluence2, weight)));
    const __m256 w1 = _mm256_set1_ps(ReadField<float>(influence, offsetof(BoneInfluence2, weight) + 4));
    return PoseColumns{_mm256_fmadd_ps(_mm256_loadu_ps(b), w1, _mm256_mul_ps(_mm256_loadu_ps(a), w0)),
                       _mm256_fmadd_ps(_mm256_loadu_ps(b + 8), w1, _mm256_mul_ps(_mm256_loadu_ps(a + 8), w0))};
}
// Reads 16 bytes at d.
__attribute__((target("avx2,fma"))) inline __m128 DirectionColumns(const PoseColumns& m, const float* d)
{
    const __m256 xy = _mm256_permutevar_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(d)),
                                           _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    const __m256 sum = _mm256_mul_ps(m.c01, xy);
    const __m128 r = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    return _mm_fmadd_ps(_mm256_castps256_ps128(m.c23), _mm_broadcast_ss(d + 2), r);
}
__attribute__((target("avx2,fma"))) inline __m128 PointColumns(const PoseColumns& m, const float* p)
{
    return _mm_add_ps(DirectionColumns(m, p), _mm256_extractf128_ps(m.c23, 1));
}

// The same loop built for processors with AVX2 and FMA, chosen at run time; the fused multiply-adds
// round once where the baseline build rounds twice (a difference far below the kernels' tolerance).
// One bone goes in pairs, two bones through column pairs, while a vertex follows, so every 16-byte
// access stays inside the buffers and every spill lands where a later store writes; the last vertex
// or two through the loop above.
template<int kBones, int kChannels>
__attribute__((target("avx2,fma"))) void SkinFixedStrideFMA(const float* poses, const void* source, const void* sourceEnd,
                                                           const void* influences, void* destination)
{
    const int stride = kChannels == 0 ? 3 : (kChannels == 1 ? 6 : 10); // floats
    const float* in = static_cast<const float*>(source);
    const float* const end = static_cast<const float*>(sourceEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    float* out = static_cast<float*>(destination);
    if (kBones == 2)
    {
        for (; end - in >= 2 * stride; in += stride, out += stride, influence += sizeof(BoneInfluence2))
        {
            _mm_prefetch(reinterpret_cast<const char*>(in) + 256, _MM_HINT_T0);
            const PoseColumns m = BlendTwoBoneColumns(poses, influence);
            _mm_storeu_ps(out, PointColumns(m, in));
            if (kChannels >= 1)
                _mm_storeu_ps(out + 3, DirectionColumns(m, in + 3));
            if (kChannels == 2)
                _mm_storeu_ps(out + 6, _mm_blend_ps(DirectionColumns(m, in + 6), _mm_loadu_ps(in + 6), 0x8));
        }
    }
    if (kBones == 1)
    {
        for (; end - in >= 3 * stride; in += 2 * stride, out += 2 * stride, influence += 8)
        {
            _mm_prefetch(reinterpret_cast<const char*>(in) + 256, _MM_HINT_T0);
            __m256 c[4];
            LoadPosePair(poses, influence, c);
            const __m256 position = PointPair(c, LoadPair(in, in + stride));
            if (kChannels == 0)
            {
                StorePair(out, out + stride, position);
                continue;
            }
            const __m256 normal = DirectionPair(c, LoadPair(in + 3, in + stride + 3));
            if (kChannels == 1)
            {
                _mm_storeu_ps(out, _mm256_castps256_ps128(position));
                _mm_storeu_ps(out + 3, _mm256_castps256_ps128(normal));
                _mm_storeu_ps(out + stride, _mm256_extractf128_ps(position, 1));
                _mm_storeu_ps(out + stride + 3, _mm256_extractf128_ps(normal, 1));
                continue;
            }
            const __m256 tangentIn = LoadPair(in + 6, in + stride + 6);
            const __m256 tangent = _mm256_blend_ps(DirectionPair(c, tangentIn), tangentIn, 0x88);
            _mm_storeu_ps(out, _mm256_castps256_ps128(position));
            _mm_storeu_ps(out + 3, _mm256_castps256_ps128(normal));
            _mm_storeu_ps(out + 6, _mm256_castps256_ps128(tangent));
            _mm_storeu_ps(out + stride, _mm256_extractf128_ps(position, 1));
            _mm_storeu_ps(out + stride + 3, _mm256_extractf128_ps(normal, 1));
            _mm_storeu_ps(out + stride + 6, _mm256_extractf128_ps(tangent, 1));
        }
    }
    SkinFixedStrideBody<kBones, kChannels>(poses, in, end, influence, out);
}

bool HasFusedMultiplyAdd()
{
    static const bool s_Has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return s_Has;
}

// ---- AVX-512: one vertex a 16-float register ----
// A vertex's attributes go one to a 128-bit lane (position, normal, tangent), so each coordinate is
// splatted by an in-lane shuffle and a vertex costs three multiply-adds whatever its channel set. A
// blended pose is summed as one register and its columns spread by lane shuffles (cheaper here than
// broadcast loads of a stored copy). 40-byte vertices go four at a time, read and written as two and
// a half whole registers (one 64-byte access a vertex, mostly across cache lines, cost more than the
// arithmetic), with the attributes and poses transposed by lanes (below). Everything else goes one
// vertex at a time through masked loads and stores of the vertex's own floats, so no access leaves
// the buffers. Each pose is read as one 64-byte register, fastest from poses on a 64-byte boundary.
#define OSTRA_AVX512_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw")))
// g++ 12's AVX-512 headers start several intrinsics from an "undefined" register that it reports as
// used uninitialised once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

struct Avx512Columns
{
    __m512 c0, c1, c2, t; // t: the translation in the position's lane only
};

template<int kBones>
OSTRA_AVX512_TARGET inline __attribute__((always_inline)) Avx512Columns BlendColumnsAvx512(const float* poses,
                                                                                         const uint8_t* influence)
{
    if (kBones == 1)
    {
        const float* m = poses + 16 * ReadField<int32_t>(influence, 0);
        return Avx512Columns{_mm512_broadcast_f32x4(_mm_loadu_ps(m)), _mm512_broadcast_f32x4(_mm_loadu_ps(m + 4)),
                             _mm512_broadcast_f32x4(_mm_loadu_ps(m + 8)),
                             _mm512_maskz_broadcast_f32x4(0x000F, _mm_loadu_ps(m + 12))};
    }
    const size_t indices = kBones == 2 ? offsetof(BoneInfluence2, boneIndex) : offsetof(BoneInfluence, boneIndex);
    __m512 m = _mm512_mul_ps(_mm512_loadu_ps(poses + 16 * ReadField<int32_t>(influence, indices)),
                             _mm512_set1_ps(ReadField<float>(influence, 0)));
    for (int k = 1; k < kBones; ++k)
        m = _mm512_fmadd_ps(_mm512_loadu_ps(poses + 16 * ReadField<int32_t>(influence, indices + 4 * k)),
                            _mm512_set1_ps(ReadField<float>(influence, 4 * k)), m);
    return Avx512Columns{_mm512_shuffle_f32x4(m, m, 0x00), _mm512_shuffle_f32x4(m, m, 0x55), _mm512_shuffle_f32x4(m, m, 0xAA),
                         _mm512_maskz_shuffle_f32x4(0x000F, m, m, 0xFF)};
}

// v: position, normal, tangent in lanes 0-3, 4-7, 8-11. The result has the same layout with the
// tangent's w (lane 11) passed through.
template<int kBones>
OSTRA_AVX512_TARGET inline __attribute__((always_inline)) __m512 SkinLanesAvx512(const float* poses, const uint8_t* influence,
                                                                               __m512 v)
{
    const Avx512Columns m = BlendColumnsAvx512<kBones>(poses, influence);
    __m512 r = _mm512_fmadd_ps(m.c0, _mm512_permute_ps(v, 0x00), m.t);
    r = _mm512_fmadd_ps(m.c1, _mm512_permute_ps(v, 0x55), r);
    r = _mm512_fmadd_ps(m.c2, _mm512_permute_ps(v, 0xAA), r);
    return _mm512_mask_mov_ps(r, 0x0800, v);
}

OSTRA_AVX512_TARGET inline __m512i LanesOfPacked(int first)
{
    return _mm512_add_epi32(_mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 0, 0, 0, 0), _mm512_set1_epi32(first));
}

struct Avx512LaneColumns
{
    __m512 c0, c1, c2, c3;
};

// The pose of the bone index at offset in the record; the index is widened first, so one
// sign-extending load and a shift make the address.
OSTRA_AVX512_TARGET inline __attribute__((always_inline)) __m512 LoadPose(const float* poses, const uint8_t* influence, size_t offset)
{
    const ptrdiff_t index = ReadField<int32_t>(influence, offset);
    return _mm512_loadu_ps(poses + 16 * index);
}
// The blended pose of one vertex in one register, columns 0-3 one to a lane.
template<int kBones>
OSTRA_AVX512_TARGET inline __attribute__((always_inline)) __m512 PoseAvx512(const float* poses, const uint8_t* influence)
{
    if (kBones == 1)
        return LoadPose(poses, influence, 0);
    const size_t indices = kBones == 2 ? offsetof(BoneInfluence2, boneIndex) : offsetof(BoneInfluence, boneIndex);
    __m512 m = _mm512_mul_ps(_mm512_set1_ps(ReadField<float>(influence, 0)), LoadPose(poses, influence, indices));
    for (int k = 1; k < kBones; ++k)
        m = _mm512_fmadd_ps(_mm512_set1_ps(ReadField<float>(influence, 4 * k)), LoadPose(poses, influence, indices + 4 * k), m);
    return m;
}

// Four vertices' poses transposed by lanes: column c of vertex k in lane k of register c.
template<int kBones>
OSTRA_AVX512_TARGET inline __attribute__((always_inline)) Avx512LaneColumns FourPosesAvx512(const float* poses,
                                                                                           const uint8_t* influence)
{
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const __m512 m0 = PoseAvx512<kBones>(poses, influence), m1 = PoseAvx512<kBones>(poses, influence + influenceSize);
    const __m512 m2 = PoseAvx512<kBones>(poses, influence + 2 * influenceSize);
    const __m512 m3 = PoseAvx512<kBones>(poses, influence + 3 * influenceSize);
    const __m512 t0 = _mm512_shuffle_f32x4(m0, m1, 0x44), t1 = _mm512_shuffle_f32x4(m0, m1, 0xEE);
    const __m512 t2 = _mm512_shuffle_f32x4(m2, m3, 0x44), t3 = _mm512_shuffle_f32x4(m2, m3, 0xEE);
    return Avx512LaneColumns{_mm512_shuffle_f32x4(t0, t2, 0x88), _mm512_shuffle_f32x4(t0, t2, 0xDD),
                             _mm512_shuffle_f32x4(t1, t3, 0x88), _mm512_shuffle_f32x4(t1, t3, 0xDD)};
}

// Four 40-byte vertices with the attributes across the registers: one register holds the same
// attribute of the four vertices, a vertex to a lane, against the four poses transposed the same way.
// Two lane shuffles a vertex transpose the poses where spreading a pose over its own register took
// four, and a vertex costs two and a quarter multiply-adds instead of three.
template<int kBones>
OSTRA_AVX512_TARGET inline __attribute__((always_inline)) void SkinFourTangentVerticesLanes(const float* poses, const float* in,
                                                                                          const uint8_t* influence, float* out)
{
    const Avx512LaneColumns m = FourPosesAvx512<kBones>(poses, influence);
    // Lane k: floats 10k + 0, 3 and 6 onwards (position, normal, tangent of vertex k).
    const __m512 in0 = _mm512_loadu_ps(in), in1 = _mm512_loadu_ps(in + 16);
    const __m512 in2 = _mm512_castps256_ps512(_mm256_loadu_ps(in + 32));
    const __m512 p = _mm512_mask_permutexvar_ps(
        _mm512_permutex2var_ps(in0, _mm512_setr_epi32(0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 0, 0), in1), 0x4000,
        _mm512_setzero_si512(), in2);
    const __m512 n = _mm512_mask_permutexvar_ps(
        _mm512_permutex2var_ps(in0, _mm512_setr_epi32(3, 4, 5, 0, 13, 14, 15, 0, 23, 24, 25, 0, 0, 0, 0, 0), in1), 0x7000,
        _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0), in2);
    const __m512 t = _mm512_mask_permutexvar_ps(
        _mm512_permutex2var_ps(in0, _mm512_setr_epi32(6, 7, 8, 9, 16, 17, 18, 19, 26, 27, 28, 29, 0, 0, 0, 0), in1), 0xF000,
        _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6, 7), in2);
    __m512 rp = _mm512_fmadd_ps(m.c0, _mm512_permute_ps(p, 0x00), m.c3);
    rp = _mm512_fmadd_ps(m.c1, _mm512_permute_ps(p, 0x55), rp);
    rp = _mm512_fmadd_ps(m.c2, _mm512_permute_ps(p, 0xAA), rp);
    __m512 rn = _mm512_mul_ps(m.c0, _mm512_permute_ps(n, 0x00));
    rn = _mm512_fmadd_ps(m.c1, _mm512_permute_ps(n, 0x55), rn);
    rn = _mm512_fmadd_ps(m.c2, _mm512_permute_ps(n, 0xAA), rn);
    __m512 rt = _mm512_mul_ps(m.c0, _mm512_permute_ps(t, 0x00));
    rt = _mm512_fmadd_ps(m.c1, _mm512_permute_ps(t, 0x55), rt);
    rt = _mm512_fmadd_ps(m.c2, _mm512_permute_ps(t, 0xAA), rt);
    rt = _mm512_mask_mov_ps(rt, 0x8888, t);
    // Floats 0-15: vertex 0, position and normal of 1; 16-31: tangent of 1, vertex 2, x and y of 3's
    // position; 32-39: the rest of vertex 3. Positions and normals by one permute, tangents merged in.
    const __m512 o0 = _mm512_permutex2var_ps(rp, _mm512_setr_epi32(0, 1, 2, 16, 17, 18, 0, 0, 0, 0, 4, 5, 6, 20, 21, 22), rn);
    _mm512_storeu_ps(out, _mm512_mask_permutexvar_ps(o0, 0x03C0, _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0), rt));
    const __m512 o1 = _mm512_permutex2var_ps(rp, _mm512_setr_epi32(0, 0, 0, 0, 8, 9, 10, 24, 25, 26, 0, 0, 0, 0, 12, 13), rn);
    _mm512_storeu_ps(out + 16,
                     _mm512_mask_permutexvar_ps(o1, 0x3C0F, _mm512_setr_epi32(4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 8, 9, 10, 11, 0, 0), rt));
    const __m512 o2 = _mm512_permutex2var_ps(rp, _mm512_setr_epi32(14, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), rn);
    _mm256_storeu_ps(out + 32, _mm512_castps512_ps256(_mm512_mask_permutexvar_ps(
                                   o2, 0x00F0, _mm512_setr_epi32(0, 0, 0, 0, 12, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0), rt)));
}

template<int kBones, int kChannels>
OSTRA_AVX512_TARGET void SkinFixedStrideAVX512(const float* poses, const void* source, const void* sourceEnd,
                                               const void* influences, void* destination)
{
    const int floats = kChannels == 0 ? 3 : (kChannels == 1 ? 6 : 10);
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const __mmask16 vertexMask = (__mmask16)((1u << floats) - 1);
    const float* in = static_cast<const float*>(source);
    const float* const end = static_cast<const float*>(sourceEnd);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    float* out = static_cast<float*>(destination);
    if (kChannels == 2)
        for (; end - in >= 4 * floats; in += 4 * floats, out += 4 * floats, influence += 4 * influenceSize)
            SkinFourTangentVerticesLanes<kBones>(poses, in, influence, out);
    const __m512i spread = LanesOfPacked(0);
    const __m512i pack = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 0, 0, 0, 0, 0, 0);
    for (; in < end; in += floats, out += floats, influence += influenceSize)
    {
        // Spread as for tangents; without them the fourth float of a lane is never read.
        const __m512 v = _mm512_permutexvar_ps(spread, _mm512_maskz_loadu_ps(vertexMask, in));
        const __m512 r = SkinLanesAvx512<kBones>(poses, influence, v);
        _mm512_mask_storeu_ps(out, vertexMask, _mm512_permutexvar_ps(pack, r));
    }
}
#pragma GCC diagnostic pop

bool HasAvx512()
{
    static const bool s_Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                              __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    return s_Has;
}
#endif

template<int kBones, int kChannels>
void SkinFixedStrideBaseline(const float* poses, const void* source, const void* sourceEnd, const void* influences,
                             void* destination)
{
    SkinFixedStrideBody<kBones, kChannels>(poses, source, sourceEnd, influences, destination);
}

// One build's nine kernels, rows 1, 2 and 4 bones, columns the channel sets.
template<template<int, int> class Build>
struct SkinKernelTable
{
    static constexpr SkinVerticesKernel kKernels[3][3] = {
        {Build<1, 0>::Run, Build<1, 1>::Run, Build<1, 2>::Run},
        {Build<2, 0>::Run, Build<2, 1>::Run, Build<2, 2>::Run},
        {Build<4, 0>::Run, Build<4, 1>::Run, Build<4, 2>::Run}};
};
template<int kBones, int kChannels>
struct BaselineBuild
{
    static void Run(const float* p, const void* s, const void* e, const void* i, void* d) { SkinFixedStrideBaseline<kBones, kChannels>(p, s, e, i, d); }
};
#if !OSTRA_VERTEX_KERNELS_NEON && defined(__x86_64__)
template<int kBones, int kChannels>
struct FusedBuild
{
    static void Run(const float* p, const void* s, const void* e, const void* i, void* d) { SkinFixedStrideFMA<kBones, kChannels>(p, s, e, i, d); }
};
template<int kBones, int kChannels>
struct Avx512Build
{
    static void Run(const float* p, const void* s, const void* e, const void* i, void* d) { SkinFixedStrideAVX512<kBones, kChannels>(p, s, e, i, d); }
};
#endif

template<int kBones, int kChannels>
void SkinFixedStride(const float* poses, const void* source, const void* sourceEnd, const void* influences, void* destination)
{
#if !OSTRA_VERTEX_KERNELS_NEON && defined(__x86_64__)
    if (HasAvx512())
        return SkinFixedStrideAVX512<kBones, kChannels>(poses, source, sourceEnd, influences, destination);
    if (HasFusedMultiplyAdd())
        return SkinFixedStrideFMA<kBones, kChannels>(poses, source, sourceEnd, influences, destination);
#endif
    SkinFixedStrideBody<kBones, kChannels>(poses, source, sourceEnd, influences, destination);
}

// ---- the vector family: any stride, 16-byte attributes ---------------------------------------

using VectorMath::float4;

// M (x, y, z, 1) in the first three lanes; the fourth lane passes through.
inline float4 PointPassW(const VectorMath::Matrix4& m, float4 p)
{
    float4 r = VectorMath::TransformPoint(m, p);
    r[3] = p[3];
    return r;
}
inline float4 DirectionPassW(const VectorMath::Matrix4& m, float4 d)
{
    float4 r = VectorMath::TransformDirection(m, d);
    r[3] = d[3];
    return r;
}

template<int kBones>
inline VectorMath::Matrix4 BlendPoseMathLib(const Matrix4x4f* poses, const uint8_t* record)
{
    if (kBones == 1)
    {
        int32_t index;
        std::memcpy(&index, record, 4);
        return VectorMath::LoadMatrix(poses[index].m_Data);
    }
    if (kBones == 2)
    {
        BoneInfluence2 b;
        std::memcpy(&b, record, sizeof(b));
        const VectorMath::Matrix4 m = VectorMath::Scale(VectorMath::LoadMatrix(poses[b.boneIndex[0]].m_Data), b.weight[0]);
        return VectorMath::AddScaled(m, VectorMath::LoadMatrix(poses[b.boneIndex[1]].m_Data), b.weight[1]);
    }
    BoneInfluence b;
    std::memcpy(&b, record, sizeof(b));
    VectorMath::Matrix4 m = VectorMath::Scale(VectorMath::LoadMatrix(poses[b.boneIndex[0]].m_Data), b.weight[0]);
    for (int k = 1; k < 4; ++k)
        m = VectorMath::AddScaled(m, VectorMath::LoadMatrix(poses[b.boneIndex[k]].m_Data), b.weight[k]);
    return m;
}

template<int kBones, bool kNormals, bool kTangents>
void SkinVerticesGenericMathLib(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride,
                                uint8_t* destination, int destinationStride, const Matrix4x4f* poses, const void* influences)
{
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    for (int i = 0; i < count; ++i, source += sourceStride, destination += destinationStride, influence += influenceSize)
    {
        const VectorMath::Matrix4 m = BlendPoseMathLib<kBones>(poses, influence);
        // Later stores overwrite the float an earlier one spilled into the next attribute.
        VectorMath::Store4(destination, PointPassW(m, VectorMath::Load4(source)));
        if (kNormals)
            VectorMath::Store4(destination + normalOffset, DirectionPassW(m, VectorMath::Load4(source + normalOffset)));
        if (kNormals && kTangents)
            VectorMath::Store4(destination + tangentOffset, DirectionPassW(m, VectorMath::Load4(source + tangentOffset)));
    }
}

// The kernel of a family for the bone count, normals and tangents (three instances per count).
typedef void (*SkinStridedKernel)(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride,
                                  uint8_t* destination, int destinationStride, const Matrix4x4f* poses, const void* influences);

template<template<int, bool, bool> class Family>
SkinStridedKernel SelectSkinKernel(int bonesPerVertex, bool normals, bool tangents)
{
    const int set = normals && tangents ? 2 : (normals ? 1 : 0);
    static const SkinStridedKernel kKernels[3][3] = {
        {Family<1, false, false>::Run, Family<1, true, false>::Run, Family<1, true, true>::Run},
        {Family<2, false, false>::Run, Family<2, true, false>::Run, Family<2, true, true>::Run},
        {Family<4, false, false>::Run, Family<4, true, false>::Run, Family<4, true, true>::Run}};
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    return row < 0 ? nullptr : kKernels[row][set];
}

template<int kBones, bool kNormals, bool kTangents>
struct MathLibFamily
{
    static void Run(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride, uint8_t* destination,
                    int destinationStride, const Matrix4x4f* poses, const void* influences)
    {
        SkinVerticesGenericMathLib<kBones, kNormals, kTangents>(source, count, normalOffset, tangentOffset, sourceStride, destination,
                                                                destinationStride, poses, influences);
    }
};

// ---- the scalar reference --------------------------------------------------------------------

Vector3f LoadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template<int kBones, bool kNormals, bool kTangents>
void SkinGeneric(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride, uint8_t* destination,
                 int destinationStride, const Matrix4x4f* poses, const void* influences)
{
    Matrix4x4f scratch = Matrix4x4f::identity;
    const uint8_t* record = static_cast<const uint8_t*>(influences);
    for (int i = 0; i < count; ++i, source += sourceStride, destination += destinationStride, record += GetSkinInfluenceSize(kBones))
    {
        const Matrix4x4f* pose =
            CalculateSkinPose(scratch, kBones, poses, reinterpret_cast<const int32_t*>(record),
                              reinterpret_cast<const BoneInfluence2*>(record), reinterpret_cast<const BoneInfluence*>(record));
        const Vector3f p = pose->MultiplyPoint3(LoadVector3(source));
        std::memcpy(destination, &p, 12);
        if (kNormals)
        {
            const Vector3f n = pose->MultiplyVector3(LoadVector3(source + normalOffset));
            std::memcpy(destination + normalOffset, &n, 12);
        }
        if (kNormals && kTangents)
        {
            const Vector3f t = pose->MultiplyVector3(LoadVector3(source + tangentOffset));
            std::memcpy(destination + tangentOffset, &t, 12);
            std::memcpy(destination + tangentOffset + 12, source + tangentOffset + 12, 4);
        }
    }
}

template<int kBones, bool kNormals, bool kTangents>
struct ScalarFamily
{
    static void Run(const uint8_t* source, int count, int normalOffset, int tangentOffset, int sourceStride, uint8_t* destination,
                    int destinationStride, const Matrix4x4f* poses, const void* influences)
    {
        SkinGeneric<kBones, kNormals, kTangents>(source, count, normalOffset, tangentOffset, sourceStride, destination,
                                                 destinationStride, poses, influences);
    }
};
} // namespace

#define OSTRA_SKIN_KERNEL(name, bones, channels)                                                    \
    extern "C" void name(const float* poses, const void* source, const void* end, const void* influences, \
                         void* destination)                                                         \
    {                                                                                               \
        SkinFixedStride<bones, channels>(poses, source, end, influences, destination);            \
    }
OSTRA_SKIN_KERNEL(_s_SkinVertices_NoNormals_NEON, 1, 0)
OSTRA_SKIN_KERNEL(_s_SkinVertices_NEON, 1, 1)
OSTRA_SKIN_KERNEL(_s_SkinVertices_Tangents_NEON, 1, 2)
OSTRA_SKIN_KERNEL(_s_SkinVertices2Bones_NoNormals_NEON, 2, 0)
OSTRA_SKIN_KERNEL(_s_SkinVertices2Bones_NEON, 2, 1)
OSTRA_SKIN_KERNEL(_s_SkinVertices2Bones_Tangents_NEON, 2, 2)
OSTRA_SKIN_KERNEL(_s_SkinVertices4Bones_NoNormals_NEON, 4, 0)
OSTRA_SKIN_KERNEL(_s_SkinVertices4Bones_NEON, 4, 1)
OSTRA_SKIN_KERNEL(_s_SkinVertices4Bones_Tangents_NEON, 4, 2)
#undef OSTRA_SKIN_KERNEL

SkinVerticesKernel GetSkinVerticesKernelNEON(int bonesPerVertex, int channelSet)
{
    static const SkinVerticesKernel kKernels[3][3] = {
        {_s_SkinVertices_NoNormals_NEON, _s_SkinVertices_NEON, _s_SkinVertices_Tangents_NEON},
        {_s_SkinVertices2Bones_NoNormals_NEON, _s_SkinVertices2Bones_NEON, _s_SkinVertices2Bones_Tangents_NEON},
        {_s_SkinVertices4Bones_NoNormals_NEON, _s_SkinVertices4Bones_NEON, _s_SkinVertices4Bones_Tangents_NEON}};
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (row < 0 || channelSet < 0 || channelSet > 2)
        return nullptr;
    return kKernels[row][channelSet];
}

const char* GetSkinKernelBuildName(SkinKernelBuild build)
{
    switch (build)
    {
    case kSkinKernelBaseline: return OSTRA_VERTEX_KERNELS_NEON ? "NEON" : "portable";
    case kSkinKernelAVX2: return "AVX2/FMA";
    case kSkinKernelAVX512: return "AVX-512";
    default: return "unknown";
    }
}

bool IsSkinKernelBuildAvailable(SkinKernelBuild build)
{
    if (build == kSkinKernelBaseline)
        return true;
#if !OSTRA_VERTEX_KERNELS_NEON && defined(__x86_64__)
    if (build == kSkinKernelAVX2)
        return HasFusedMultiplyAdd();
    if (build == kSkinKernelAVX512)
        return HasAvx512();
#endif
    return false;
}

SkinVerticesKernel GetSkinVerticesKernelOfBuild(SkinKernelBuild build, int bonesPerVertex, int channelSet)
{
    const int row = bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
    if (row < 0 || channelSet < 0 || channelSet > 2 || !IsSkinKernelBuildAvailable(build))
        return nullptr;
    if (build == kSkinKernelBaseline)
        return SkinKernelTable<BaselineBuild>::kKernels[row][channelSet];
#if !OSTRA_VERTEX_KERNELS_NEON && defined(__x86_64__)
    if (build == kSkinKernelAVX2)
        return SkinKernelTable<FusedBuild>::kKernels[row][channelSet];
    if (build == kSkinKernelAVX512)
        return SkinKernelTable<Avx512Build>::kKernels[row][channelSet];
#endif
    return nullptr;
}

int GetSkinInfluenceSize(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : bonesPerVertex == 4 ? 32 : 0;
}

void CalculateSkinPoseMathLib(Matrix4x4f& out, int bonesPerVertex, const Matrix4x4f* poses, const void* influence)
{
    const uint8_t* record = static_cast<const uint8_t*>(influence);
    VectorMath::Matrix4 m;
    if (bonesPerVertex == 1)
        m = BlendPoseMathLib<1>(poses, record);
    else if (bonesPerVertex == 2)
        m = BlendPoseMathLib<2>(poses, record);
    else if (bonesPerVertex == 4)
        m = BlendPoseMathLib<4>(poses, record);
    else
        return;
    VectorMath::Store4(out.m_Data, m.c0);
    VectorMath::Store4(out.m_Data + 4, m.c1);
    VectorMath::Store4(out.m_Data + 8, m.c2);
    VectorMath::Store4(out.m_Data + 12, m.c3);
}

const Matrix4x4f* CalculateSkinPose(Matrix4x4f& scratch, int bonesPerVertex, const Matrix4x4f* poses, const int32_t* oneBoneIndices,
                                    const BoneInfluence2* influences2, const BoneInfluence* influences4)
{
    if (bonesPerVertex == 1)
        return &poses[*oneBoneIndices];
    int n;
    const float* weights;
    const int32_t* indices;
    if (bonesPerVertex == 2)
    {
        n = 2;
        weights = influences2->weight;
        indices = influences2->boneIndex;
    }
    else if (bonesPerVertex == 4)
    {
        n = 4;
        weights = influences4->weight;
        indices = influences4->boneIndex;
    }
    else
        return nullptr;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
        {
            float sum = poses[indices[0]].m_Data[c * 4 + r] * weights[0];
            for (int k = 1; k < n; ++k)
                sum += poses[indices[k]].m_Data[c * 4 + r] * weights[k];
            scratch.m_Data[c * 4 + r] = sum;
        }
    return &scratch;
}

void SkinVerticesMathLib(int bonesPerVertex, bool normals, bool tangents, const uint8_t* source, int count, int normalOffset,
                         int tangentOffset, int sourceStride, uint8_t* destination, int destinationStride,
                         const Matrix4x4f* poses, const void* influences)
{
    if (SkinStridedKernel kernel = SelectSkinKernel<MathLibFamily>(bonesPerVertex, normals, tangents))
        kernel(source, count, normalOffset, tangentOffset, sourceStride, destination, destinationStride, poses, influences);
}

void SkinVerticesScalar(int bonesPerVertex, bool normals, bool tangents, const uint8_t* source, int count, int normalOffset,
                        int tangentOffset, int sourceStride, uint8_t* destination, int destinationStride,
                        const Matrix4x4f* poses, const void* influences)
{
    if (SkinStridedKernel kernel = SelectSkinKernel<ScalarFamily>(bonesPerVertex, normals, tangents))
        kernel(source, count, normalOffset, tangentOffset, sourceStride, destination, destinationStride, poses, influences);
}
