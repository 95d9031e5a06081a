#pragma once
// 4x4 matrix kernels on sixteen column-major floats. The REF forms define the results; on ARM
// builds with OSTRA_NEON the vector-unit forms produce the same products.
#if defined(OSTRA_NEON) && OSTRA_NEON && (defined(__ARM_NEON) || defined(__ARM_NEON__))
#define OSTRA_MATRIX_NEON 1
#else
#define OSTRA_MATRIX_NEON 0
#endif

#if !OSTRA_MATRIX_NEON && defined(__SSE2__)
#include <xmmintrin.h>
#endif

void CopyMatrix4x4REF(const float* src, float* dst);
// out = a * b; out may alias a or b.
void MultiplyMatrices4x4REF(const float* a, const float* b, float* out);
// out = transpose(in); out may alias in.
void TransposeMatrix4x4REF(const float* in, float* out);

#if OSTRA_MATRIX_NEON
extern "C" {
void _CopyMatrix4x4_NEON(const float* src, float* dst);
// Loads both operands before storing, so out may alias either.
void _MultiplyMatrices4x4_NEON(const float* lhs, const float* rhs, float* out);
void _TransposeMatrix4x4_NEON(const float* m, float* out);
// out[i] = a[i] * b[i] for count >= 1 matrices of sixteen floats each.
void _MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, unsigned count);
// out[i] = base * a[i] * b[i] for count >= 1; out may be a.
void _MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, unsigned count);
}
#endif

inline void CopyMatrix4x4(const float* src, float* dst)
{
#if OSTRA_MATRIX_NEON
    _CopyMatrix4x4_NEON(src, dst);
#else
    CopyMatrix4x4REF(src, dst);
#endif
}

#if !OSTRA_MATRIX_NEON && defined(__SSE2__)
// One column of the product four rows at a time, each lane a[row] * b0 + a[row + 4] * b1 +
// a[row + 8] * b2 + a[row + 12] * b3 in the REF form's order with separate multiplies and adds: bit
// for bit the REF result (every draw's matrices go through it). Both operands are loaded first, so
// out may alias either.
inline void MultiplyMatrices4x4SSE2(const float* a, const float* b, float* out)
{
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    __m128 r[4];
    for (int c = 0; c < 4; ++c)
    {
        const float* column = b + c * 4;
        __m128 sum = _mm_mul_ps(a0, _mm_set1_ps(column[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(column[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(column[2])));
        r[c] = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(column[3])));
    }
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out + c * 4, r[c]);
}
#endif

inline void MultiplyMatrices4x4(const float* a, const float* b, float* out)
{
#if OSTRA_MATRIX_NEON
    _MultiplyMatrices4x4_NEON(a, b, out);
#elif defined(__SSE2__)
    MultiplyMatrices4x4SSE2(a, b, out);
#else
    MultiplyMatrices4x4REF(a, b, out);
#endif
}

inline void TransposeMatrix4x4(const float* in, float* out)
{
#if OSTRA_MATRIX_NEON
    _TransposeMatrix4x4_NEON(in, out);
#else
    TransposeMatrix4x4REF(in, out);
#endif
}
