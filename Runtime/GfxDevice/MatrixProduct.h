#pragma once
// The device's per-draw matrix products (world-view, then projection times world-view). Where SSE2 is
// available one column of the result is four lanes; each lane computes a[row] * b0 + a[row + 4] * b1 +
// a[row + 8] * b2 + a[row + 12] * b3 in the scalar kernel's order with separate multiplies and adds,
// so the result is bit for bit that of MultiplyMatrices4x4.
#include "Runtime/Foundation/Math/Matrix4x4.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// out = a * b; out may alias a or b.
inline void MultiplyDeviceMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
#if defined(__SSE2__)
    const float* pa = a.GetPtr();
    const float* pb = b.GetPtr();
    const __m128 a0 = _mm_loadu_ps(pa);
    const __m128 a1 = _mm_loadu_ps(pa + 4);
    const __m128 a2 = _mm_loadu_ps(pa + 8);
    const __m128 a3 = _mm_loadu_ps(pa + 12);
    __m128 r[4];
    for (int c = 0; c < 4; ++c)
    {
        const float* column = pb + c * 4;
        __m128 sum = _mm_mul_ps(a0, _mm_set1_ps(column[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_set1_ps(column[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_set1_ps(column[2])));
        r[c] = _mm_add_ps(sum, _mm_mul_ps(a3, _mm_set1_ps(column[3])));
    }
    float* po = out.GetPtr();
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(po + c * 4, r[c]);
#else
    MultiplyMatrices4x4(a, b, out);
#endif
}
