#pragma once
// 4x4 float matrix, column-major: element (row r, column c) is m_Data[r + 4c]. Acts on column
// vectors (p' = M p); A * B applies B first; translation in elements 12, 13, 14. Projections follow
// the clip-space convention of view space looking down -Z and clip depth -1 (near) .. +1 (far).
#include <cstddef>
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/MatrixKernels.h"

struct Matrix3x3f;

// Scale classification of a transform (a bit set; see ComputeTransformType).
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};

struct Matrix4x4f
{
    float m_Data[16];

    Matrix4x4f() = default;
    // Sixteen floats in memory order (column by column).
    explicit Matrix4x4f(const float data[16])
    {
        for (int i = 0; i < 16; ++i)
            m_Data[i] = data[i];
    }
    constexpr Matrix4x4f(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7,
                         float e8, float e9, float e10, float e11, float e12, float e13, float e14, float e15)
        : m_Data{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15} {}
    explicit Matrix4x4f(const Matrix3x3f& m);

    Matrix4x4f& operator=(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p) { m_Data[12] = p.x; m_Data[13] = p.y; m_Data[14] = p.z; }
    Vector4f GetRow(int r) const { return Vector4f(m_Data[r], m_Data[r + 4], m_Data[r + 8], m_Data[r + 12]); }
    Vector4f GetColumn(int c) const { return Vector4f(m_Data + c * 4); }

    Matrix4x4f& SetIdentity();
    bool IsIdentity(float tolerance = Vector3f::epsilon) const;
    // Cofactor expansion in double precision.
    float GetDeterminant() const;

    // this = this * other; safe when other is this.
    Matrix4x4f& operator*=(const Matrix4x4f& other)
    {
        MultiplyMatrices4x4(m_Data, other.m_Data, m_Data);
        return *this;
    }

    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    // this = this * S.
    Matrix4x4f& Scale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    // this = this * T.
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();
    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    // The inverse of SetTR(t, q).
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);

    // fovY in degrees; near and far positive distances.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFovY, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the order top, bottom: the same matrix as SetFrustum(left, right, bottom, top, ...).
    Matrix4x4f& SetPerspective(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Rebuilds a projection for a new near/far range.
    void AdjustDepthRange(float oldNear, float newNear, float newFar);

    // Affine: upper 3x3 * p + translation; row 3 ignored.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
                        m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
                        m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // Homogeneous divide; false and (0, 0, 0) when |w| <= 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    static const Matrix4x4f identity;
};

inline const Matrix4x4f Matrix4x4f::identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

inline void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatrices4x4(a.m_Data, b.m_Data, out.m_Data);
}
inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a.m_Data, b.m_Data, out.m_Data);
    return out;
}

// out = a * b for affine matrices (bottom rows (0,0,0,1)); out's bottom row is (0,0,0,1). out may alias.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = Vector3f::epsilon);
// kNoScaleTransform, kUniformScaleTransform or kNonUniformScaleTransform; mirroring is not detected.
TransformType ComputeTransformType(const Matrix4x4f& m, float tolerance = Vector3f::epsilon);
float ComputeUniformScale(const Matrix4x4f& m);

// Gauss-Jordan with partial pivoting; only an exactly zero pivot is singular (out = zeros, false).
// in and out may be the same array.
bool InvertMatrix4x4_Full(const float* in, float* out);
// For affine matrices; fails (out = zeros) when the squared determinant of the 3x3 is below 1e-25.
bool InvertMatrix4x4_General3D(const float* in, float* out);

// Directions (upper 3x3) and points (affine) of arrays; in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
// Byte strides between consecutive vectors.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count);

// Reference kernels on Matrix4x4f arrays; out may alias any input.
void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out);
void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void TransposeMatrix4x4REF(const Matrix4x4f* in, Matrix4x4f* out);
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

