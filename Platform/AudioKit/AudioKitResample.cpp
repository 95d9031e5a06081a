// The mixer's inner loop: a run of frames of one voice, resampled and added to the stereo block.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Platform/AudioKit/AudioKitInternal.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace audiokit
{
namespace
{
// Positions inside a run are 32.32 fixed point from the run's first whole frame: an integer add a
// frame instead of a chain of double additions, and the fraction is the low word.
const double kFixedOne = 4294967296.0;
const float kFractionScale = 1.0f / 16777216.0f; // the fraction's top 24 bits, as a float in [0, 1)

#if defined(__SSE2__)
// Each voice reads its own stretch of its sound every block, further apart than the caches'
// prefetchers follow: ask for the lines a little ahead.
inline void Prefetch(const float* at)
{
    _mm_prefetch(reinterpret_cast<const char*>(at + 128), _MM_HINT_T0);
}
#endif

inline float Fraction(uint64_t position)
{
    return float(int32_t(uint32_t(position) >> 8)) * kFractionScale;
}

// The plain loop, for what the vector loops leave (a run's last frames, a run whose rounded positions
// would reach the sound's last frame, which it clamps) and for processors without them.
void MixTail(const float* __restrict samples, size_t stride, size_t second, size_t lastPair, size_t base, uint64_t position,
             uint64_t step, unsigned from, unsigned to, float* __restrict out, float left, float right)
{
    uint64_t p = position + uint64_t(from) * step;
    for (unsigned k = from; k < to; ++k, p += step)
    {
        const size_t index = std::min(base + size_t(p >> 32), lastPair);
        const float t = Fraction(p);
        const float* a = samples + index * stride;
        const float* b = a + stride;
        out[k * 2] += (a[0] * (1.0f - t) + b[0] * t) * left;
        out[k * 2 + 1] += (a[second] * (1.0f - t) + b[second] * t) * right;
    }
}

// At the output's rate on a whole frame: a weighted copy.
void MixCopy(const float* __restrict a, size_t stride, unsigned run, float* __restrict out, float left, float right)
{
    unsigned k = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    if (stride == 1)
        for (; k + 4 <= run; k += 4)
        {
            Prefetch(a + k);
            const __m128 v = _mm_loadu_ps(a + k);
            float* o = out + k * 2;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_unpacklo_ps(v, v), gains)));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(_mm_unpackhi_ps(v, v), gains)));
        }
    else if (stride == 2)
        for (; k + 2 <= run; k += 2)
        {
            Prefetch(a + k * 2);
            float* o = out + k * 2;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_loadu_ps(a + k * 2), gains)));
        }
#endif
    const size_t second = stride > 1 ? 1 : 0;
    for (; k < run; ++k)
    {
        out[k * 2] += a[k * stride] * left;
        out[k * 2 + 1] += a[k * stride + second] * right;
    }
}

#if defined(__SSE2__)
inline __m128 LoadPairs(const float* a, const float* b)
{
    return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)), reinterpret_cast<const __m64*>(b));
}

// Four frames at a time from a run whose every frame has a following frame; `Stride` 0 takes
// `stride` as given. Answers how many frames it mixed (a multiple of four).
template<size_t Stride>
__attribute__((always_inline)) inline unsigned MixResampled4(const float* __restrict first, size_t stride, uint64_t position, uint64_t step, unsigned run,
                       float* __restrict out, float left, float right)
{
    const size_t frameStride = Stride != 0 ? Stride : stride;
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(kFractionScale);
    const uint32_t s = uint32_t(step);
    const uint32_t p0 = uint32_t(position);
    __m128i fraction = _mm_setr_epi32(int32_t(p0), int32_t(p0 + s), int32_t(p0 + 2 * s), int32_t(p0 + 3 * s));
    const __m128i fractionStep = _mm_set1_epi32(int32_t(4 * s));
    uint64_t p = position;
    const unsigned blocks = run / 4;
    for (unsigned n = 0; n < blocks; ++n, out += 8)
    {
        const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fraction, 8)), scale);
        const __m128 u = _mm_sub_ps(one, t);
        const uint64_t p1 = p + step, p2 = p1 + step, p3 = p2 + step;
        const float* q0 = first + size_t(p >> 32) * frameStride;
        const float* q1 = first + size_t(p1 >> 32) * frameStride;
        const float* q2 = first + size_t(p2 >> 32) * frameStride;
        const float* q3 = first + size_t(p3 >> 32) * frameStride;
        p = p3 + step;
        Prefetch(q3);
        fraction = _mm_add_epi32(fraction, fractionStep);
        __m128 v01, v23;
        if (Stride == 1)
        {
            // Each frame and the next as one pair, the four pairs split into the frames and the nexts.
            const __m128 x01 = LoadPairs(q0, q1);
            const __m128 x23 = LoadPairs(q2, q3);
            const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(x01, x23, _MM_SHUFFLE(2, 0, 2, 0)), u),
                                        _mm_mul_ps(_mm_shuffle_ps(x01, x23, _MM_SHUFFLE(3, 1, 3, 1)), t));
            v01 = _mm_unpacklo_ps(v, v);
            v23 = _mm_unpackhi_ps(v, v);
        }
        else
        {
            // The first two channels of each frame and of the next, two frames a vector.
            v01 = _mm_add_ps(_mm_mul_ps(LoadPairs(q0, q1), _mm_unpacklo_ps(u, u)),
                             _mm_mul_ps(LoadPairs(q0 + frameStride, q1 + frameStride), _mm_unpacklo_ps(t, t)));
            v23 = _mm_add_ps(_mm_mul_ps(LoadPairs(q2, q3), _mm_unpackhi_ps(u, u)),
                             _mm_mul_ps(LoadPairs(q2 + frameStride, q3 + frameStride), _mm_unpackhi_ps(t, t)));
        }
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(v01, gains)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(v23, gains)));
    }
    return blocks * 4;
}

// The same loop in the three-operand encoding, where the processor has it: the two-operand one
// spends about one instruction in eight copying registers.
template<size_t Stride>
__attribute__((target("avx"))) unsigned MixResampled4Avx(const float* __restrict first, size_t stride, uint64_t position, uint64_t step,
                                                          unsigned run, float* __restrict out, float left, float right)
{
    return MixResampled4<Stride>(first, stride, position, step, run, out, left, right);
}

template<size_t Stride>
unsigned MixResampled4Plain(const float* __restrict first, size_t stride, uint64_t position, uint64_t step, unsigned run,
                            float* __restrict out, float left, float right)
{
    return MixResampled4<Stride>(first, stride, position, step, run, out, left, right);
}

typedef unsigned (*MixResampledLoop)(const float* __restrict, size_t, uint64_t, uint64_t, unsigned, float* __restrict, float, float);

// Mono, eight frames a step in 256-bit vectors: the same operations on the same values as the loop
// above, lane by lane, with half as many of everything but the frame pairs' loads.
__attribute__((target("avx2"))) unsigned MixResampledMono8(const float* __restrict first, size_t, uint64_t position, uint64_t step,
                                                            unsigned run, float* __restrict out, float left, float right)
{
    const __m256 gains = _mm256_setr_ps(left, right, left, right, left, right, left, right);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 scale = _mm256_set1_ps(kFractionScale);
    const uint32_t s = uint32_t(step);
    const uint32_t p0 = uint32_t(position);
    __m256i fraction = _mm256_setr_epi32(int32_t(p0), int32_t(p0 + s), int32_t(p0 + 2 * s), int32_t(p0 + 3 * s), int32_t(p0 + 4 * s),
                                         int32_t(p0 + 5 * s), int32_t(p0 + 6 * s), int32_t(p0 + 7 * s));
    const __m256i fractionStep = _mm256_set1_epi32(int32_t(8 * s));
    uint64_t p = position;
    const unsigned blocks = run / 8;
    for (unsigned n = 0; n < blocks; ++n, out += 16)
    {
        const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fraction, 8)), scale);
        const __m256 u = _mm256_sub_ps(one, t);
        const uint64_t p1 = p + step, p2 = p1 + step, p3 = p2 + step, p4 = p3 + step, p5 = p4 + step, p6 = p5 + step, p7 = p6 + step;
        const float* q[8] = {first + size_t(p >> 32),  first + size_t(p1 >> 32), first + size_t(p2 >> 32), first + size_t(p3 >> 32),
                             first + size_t(p4 >> 32), first + size_t(p5 >> 32), first + size_t(p6 >> 32), first + size_t(p7 >> 32)};
        p = p7 + step;
        Prefetch(q[7]);
        fraction = _mm256_add_epi32(fraction, fractionStep);
        // Frames 0-1 and 4-5 in one vector's halves, 2-3 and 6-7 in the other's: the in-lane shuffles
        // then split them into the frames and their nexts in order.
        const __m256 x0 = _mm256_insertf128_ps(_mm256_castps128_ps256(LoadPairs(q[0], q[1])), LoadPairs(q[4], q[5]), 1);
        const __m256 x1 = _mm256_insertf128_ps(_mm256_castps128_ps256(LoadPairs(q[2], q[3])), LoadPairs(q[6], q[7]), 1);
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)), u),
                                       _mm256_mul_ps(_mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)), t));
        // Each frame twice, for the left and right gains, in frame order across the two halves.
        const __m256 lo = _mm256_unpacklo_ps(v, v), hi = _mm256_unpackhi_ps(v, v);
        const __m256 v0 = _mm256_permute2f128_ps(lo, hi, 0x20), v1 = _mm256_permute2f128_ps(lo, hi, 0x31);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(v0, gains)));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(v1, gains)));
    }
    const unsigned done = blocks * 8;
    return done + MixResampled4<1>(first, 1, position + uint64_t(done) * step, step, run - done, out, left, right);
}

template<size_t Stride>
MixResampledLoop PickMixResampled4()
{
    if (Stride == 1 && __builtin_cpu_supports("avx2"))
        return &MixResampledMono8;
    return __builtin_cpu_supports("avx") ? &MixResampled4Avx<Stride> : &MixResampled4Plain<Stride>;
}
#endif
} // namespace

void MixRun(const float* samples, int channels, size_t length, double step, unsigned run, double& cursor, float* out, float left,
            float right)
{
    const double c = cursor;
    const size_t stride = size_t(channels);
    const size_t second = channels > 1 ? 1 : 0;
    const size_t lastPair = length - 2;
    const size_t base = size_t(c);
    if (step == 1.0 && c == double(base) && base + run <= lastPair + 1)
    {
        MixCopy(samples + base * stride, stride, run, out, left, right);
        cursor = c + double(run);
        return;
    }
    const uint64_t position = uint64_t((c - double(base)) * kFixedOne);
    const uint64_t fixedStep = uint64_t(step * kFixedOne + 0.5);
    cursor = c + double(run) * step;
    unsigned k = 0;
#if defined(__SSE2__)
    // Positions only grow, so when the run's last frame has a following frame every frame has, and
    // the vector loops need no clamp.
    const bool inside = run > 0 && base + size_t((position + uint64_t(run - 1) * fixedStep) >> 32) <= lastPair;
    if (inside)
    {
        const float* first = samples + base * stride;
        static const MixResampledLoop mono = PickMixResampled4<1>(), stereo = PickMixResampled4<2>(), other = PickMixResampled4<0>();
        const MixResampledLoop loop = stride == 1 ? mono : stride == 2 ? stereo : other;
        k = loop(first, stride, position, fixedStep, run, out, left, right);
    }
#endif
    MixTail(samples, stride, second, lastPair, base, position, fixedStep, k, run, out, left, right);
}
} // namespace audiokit
