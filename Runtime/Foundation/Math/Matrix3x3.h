#pragma once
// 3x3 float matrix, column-major: element (row r, column c) is m_Data[r + 3c]. Acts on column
// vectors (v' = M v).
#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    Matrix3x3f() = default;
    // Arguments in memory order (column by column).
    constexpr Matrix3x3f(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8)
        : m_Data{e0, e1, e2, e3, e4, e5, e6, e7, e8} {}
    explicit Matrix3x3f(const Matrix4x4f& m);

    Matrix3x3f& operator=(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }
    void SetColumn(int c, const Vector3f& v) { m_Data[c * 3] = v.x; m_Data[c * 3 + 1] = v.y; m_Data[c * 3 + 2] = v.z; }
    Vector3f GetRow(int r) const { return Vector3f(m_Data[r], m_Data[r + 3], m_Data[r + 6]); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    // The vectors become the columns / the rows.
    Matrix3x3f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetScale(const Vector3f& s);
    // this = this * diag(s): column c times s[c].
    Matrix3x3f& Scale(const Vector3f& s);
    // Rotation of angle radians about the unit axis (the axis is not normalised).
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Rotation turning unit vector from into unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    bool IsIdentity(float tolerance = Vector3f::epsilon) const;
    float GetDeterminant() const;
    Matrix3x3f& Transpose();
    // A singular matrix becomes all zero and false is returned.
    bool Invert();
    // The normal matrix: Invert, then Transpose whatever Invert returned.
    void InvertTranspose();

    Matrix3x3f& operator*=(float f);
    Matrix3x3f& operator*=(const Matrix3x3f& other);
    // Uses the upper 3x3 of other.
    Matrix3x3f& operator*=(const Matrix4x4f& other);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline const Matrix3x3f Matrix3x3f::identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
inline const Matrix3x3f Matrix3x3f::zero(0, 0, 0, 0, 0, 0, 0, 0, 0);

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance = Vector3f::epsilon);
