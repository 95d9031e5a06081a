/*
 * Handles matrices as flat arrays of sixteen floats, first with portable loops and then, when
 * OSTRA_MATRIX_NEON is set, with vector registers. Vector products all go through CombineColumns,
 * which forms one result column by weighting the left matrix's four columns with the entries of
 * one right-hand column. The single-matrix multiplies and transposes read their whole input before
 * storing, so they can work in place; the array forms keep that guarantee only within one element.
 */
#include "Runtime/Foundation/Math/MatrixKernels.h"

#if OSTRA_MATRIX_NEON
#include <arm_neon.h>
#endif

void CopyMatrix4x4REF(const float* src, float* dst)
{
    // Copies one float at a time in ascending order, so a dst that starts partway into src would
    // overwrite floats not yet read.
    for (int i = 0; i < 16; ++i)
        dst[i] = src[i];
}

void MultiplyMatrices4x4REF(const float* a, const float* b, float* out)
{
    // Into a temporary first, so out may be a or b.
    float r[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int row = 0; row < 4; ++row)
        {
            // Row of a times column of b: row 1, column 2 gives r[9] = a[1]*b[8] + a[5]*b[9] +
            // a[9]*b[10] + a[13]*b[11]. The left-to-right order of the sum fixes the rounding the
            // vector form has to reproduce.
            r[row + c * 4] = a[row] * b[c * 4] + a[row + 4] * b[c * 4 + 1] + a[row + 8] * b[c * 4 + 2] +
                             a[row + 12] * b[c * 4 + 3];
        }
    }
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

void TransposeMatrix4x4REF(const float* in, float* out)
{
    // The copy is needed when out is in: writing element 4 from element 1 would otherwise destroy
    // the value that element 1 needs later.
    float r[16];
    for (int i = 0; i < 16; ++i)
        r[i] = in[i];
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            out[row + c * 4] = r[c + row * 4];
}

#if OSTRA_MATRIX_NEON
extern "C" void _CopyMatrix4x4_NEON(const float* src, float* dst)
{
    float32x4_t c0 = vld1q_f32(src);
    float32x4_t c1 = vld1q_f32(src + 4);
    float32x4_t c2 = vld1q_f32(src + 8);
    float32x4_t c3 = vld1q_f32(src + 12);
    vst1q_f32(dst, c0);
    vst1q_f32(dst + 4, c1);
    vst1q_f32(dst + 8, c2);
    vst1q_f32(dst + 12, c3);
}

static inline float32x4_t CombineColumns(float32x4_t a0, float32x4_t a1, float32x4_t a2, float32x4_t a3, float32x4_t b)
{
    // Same association as the reference: ((a0*b0 + a1*b1) + a2*b2) + a3*b3, no fused multiply-add,
    // so both forms round alike.
    float32x4_t r = vmulq_n_f32(a0, vgetq_lane_f32(b, 0));
    r = vaddq_f32(r, vmulq_n_f32(a1, vgetq_lane_f32(b, 1)));
    r = vaddq_f32(r, vmulq_n_f32(a2, vgetq_lane_f32(b, 2)));
    r = vaddq_f32(r, vmulq_n_f32(a3, vgetq_lane_f32(b, 3)));
    return r;
}

extern "C" void _MultiplyMatrices4x4_NEON(const float* lhs, const float* rhs, float* out)
{
    float32x4_t a0 = vld1q_f32(lhs), a1 = vld1q_f32(lhs + 4), a2 = vld1q_f32(lhs + 8), a3 = vld1q_f32(lhs + 12);
    float32x4_t b0 = vld1q_f32(rhs), b1 = vld1q_f32(rhs + 4), b2 = vld1q_f32(rhs + 8), b3 = vld1q_f32(rhs + 12);
    float32x4_t r0 = CombineColumns(a0, a1, a2, a3, b0);
    float32x4_t r1 = CombineColumns(a0, a1, a2, a3, b1);
    float32x4_t r2 = CombineColumns(a0, a1, a2, a3, b2);
    float32x4_t r3 = CombineColumns(a0, a1, a2, a3, b3);
    vst1q_f32(out, r0);
    vst1q_f32(out + 4, r1);
    vst1q_f32(out + 8, r2);
    vst1q_f32(out + 12, r3);
}

extern "C" void _TransposeMatrix4x4_NEON(const float* m, float* out)
{
    float32x4x4_t t = vld4q_f32(m); // de-interleaves: t.val[r] holds row r
    // Row 0 is m[0], m[4], m[8], m[12]; stored as four consecutive floats it becomes column 0 of
    // out.
    vst1q_f32(out, t.val[0]);
    vst1q_f32(out + 4, t.val[1]);
    vst1q_f32(out + 8, t.val[2]);
    vst1q_f32(out + 12, t.val[3]);
}

// A count of zero does nothing. Each product is stored before the next inputs are loaded, so out
// may start exactly at a or b, but not one matrix further on, where it would overwrite the next
// input.
extern "C" void _MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, unsigned count)
{
    for (unsigned i = 0; i < count; ++i, a += 16, b += 16, out += 16)
        _MultiplyMatrices4x4_NEON(a, b, out);
}

extern "C" void _MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, unsigned count)
{
    // The base stays in registers; each element's inputs are read before its result is stored.
    const float32x4_t m0 = vld1q_f32(base), m1 = vld1q_f32(base + 4), m2 = vld1q_f32(base + 8), m3 = vld1q_f32(base + 12);
    for (unsigned i = 0; i < count; ++i, a += 16, b += 16, out += 16)
    {
        // The product base * a[i] stays in registers and is then multiplied by b[i]. Grouping it
        // as base * (a[i] * b[i]) could round differently.
        const float32x4_t t0 = CombineColumns(m0, m1, m2, m3, vld1q_f32(a));
        const float32x4_t t1 = CombineColumns(m0, m1, m2, m3, vld1q_f32(a + 4));
        const float32x4_t t2 = CombineColumns(m0, m1, m2, m3, vld1q_f32(a + 8));
        const float32x4_t t3 = CombineColumns(m0, m1, m2, m3, vld1q_f32(a + 12));
        const float32x4_t b0 = vld1q_f32(b), b1 = vld1q_f32(b + 4), b2 = vld1q_f32(b + 8), b3 = vld1q_f32(b + 12);
        const float32x4_t r0 = CombineColumns(t0, t1, t2, t3, b0);
        const float32x4_t r1 = CombineColumns(t0, t1, t2, t3, b1);
        const float32x4_t r2 = CombineColumns(t0, t1, t2, t3, b2);
        const float32x4_t r3 = CombineColumns(t0, t1, t2, t3, b3);
        vst1q_f32(out, r0);
        vst1q_f32(out + 4, r1);
        vst1q_f32(out + 8, r2);
        vst1q_f32(out + 12, r3);
    }
}
#endif
