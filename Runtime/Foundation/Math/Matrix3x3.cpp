/*
 * Implements the 3x3 matrix on plain column-major loops and leans on the 4x4 matrix for inversion.
 * Conversion from a 4x4 keeps the upper-left block, and Invert travels through a 4x4 and back that
 * way. The setters and operators change the matrix in place and return it, so calls can be
 * chained.
 */
#include "Runtime/Foundation/Math/Matrix3x3.h"

#include "Runtime/Foundation/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    *this = m;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& m)
{
    // The column stride is 4 in the source and 3 here: row 1 of column 2 moves from index 9 to
    // index 7. Translation and the bottom row are dropped.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m_Data[r + c * 3] = m.m_Data[r + c * 4];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    *this = zero;
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m_Data[r + c * 3] *= s[c];
    return *this;
}

bool Matrix3x3f::IsIdentity(float tolerance) const
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (std::fabs(Get(r, c) - (r == c ? 1.0f : 0.0f)) > tolerance)
                return false;
    return true;
}

float Matrix3x3f::GetDeterminant() const
{
    const Matrix3x3f& m = *this;
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    float t;
    t = m_Data[1]; m_Data[1] = m_Data[3]; m_Data[3] = t;
    t = m_Data[2]; m_Data[2] = m_Data[6]; m_Data[6] = t;
    t = m_Data[5]; m_Data[5] = m_Data[7]; m_Data[7] = t;
    return *this;
}

// Widening adds a bottom row and last column of 0 0 0 1, which leave the 3x3 inverse unchanged. m
// is copied back on failure too, which is how a singular matrix ends up zero.
bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    bool ok = InvertMatrix4x4_Full(m.m_Data, m.m_Data);
    *this = m;
    return ok;
}

// The result of Invert is not passed on; callers can recognise a singular input by the all-zero
// matrix.
void Matrix3x3f::InvertTranspose()
{
    Invert();
    Transpose();
}

Matrix3x3f& Matrix3x3f::operator*=(float f)
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] *= f;
    return *this;
}

// The product is built in r because each result column needs all the old columns. This also lets a
// matrix multiply itself.
Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    Matrix3x3f r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.Get(row, c) = Get(row, 0) * other.Get(0, c) + Get(row, 1) * other.Get(1, c) + Get(row, 2) * other.Get(2, c);
    *this = r;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& other)
{
    Matrix3x3f o(other);
    return *this *= o;
}

bool CompareApproximately(const Matrix3x3f& a, const Matrix3x3f& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > tolerance)
            return false;
    return true;
}
