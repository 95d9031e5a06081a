#pragma once
// 4x4 matrix kernels on sixteen column-major floats. The REF forms define the results; on ARM
// builds with OSTRA_NEON the vector-unit forms produce the same products.
#if defined(OSTRA_NEON) && OSTRA_NEON && (defined(__ARM_NEON) || defined(__ARM_NEON__))
#define OSTRA_MATRIX_NEON 1
#else
#define OSTRA_MATRIX_NEON 0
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

inline void MultiplyMatrices4x4(const float* a, const float* b, float* out)
{
#if OSTRA_MATRIX_NEON
    _MultiplyMatrices4x4_NEON(a, b, out);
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
