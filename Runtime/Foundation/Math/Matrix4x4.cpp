/*
 * Builds, combines, inverts and applies column-major 4x4 matrices, with element (r, c) at m_Data[r
 * + 4c] and translation in entries 12 to 14. Setters overwrite the matrix, while Scale and
 * Translate multiply onto its right side. The projection setters produce clip coordinates whose w
 * is -z for perspective and 1 for orthographic. There are two inverses: a general elimination, and
 * a quicker one for matrices whose bottom row is 0 0 0 1. The array functions apply the
 * single-matrix or single-point operation to each element.
 */
#include "Runtime/Foundation/Math/Matrix4x4.h"

#include <cstring>
#include "Runtime/Foundation/Math/Matrix3x3.h"

namespace
{
const float kPI = 3.14159265358979323846f;
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    *this = m;
}

Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& m)
{
    // The new bottom row and last column are those of the identity, so the result has no
    // translation.
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            m_Data[r + c * 4] = m.m_Data[r + c * 3];
        m_Data[3 + c * 4] = 0.0f;
    }
    m_Data[12] = m_Data[13] = m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::fabs(Get(r, c) - (r == c ? 1.0f : 0.0f)) > tolerance)
                return false;
    return true;
}

float Matrix4x4f::GetDeterminant() const
{
    // The products are summed in double, which limits the loss when large terms cancel; only the
    // result is rounded to float.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Expansion along row 0 with 2x2 minors of rows 2 and 3.
    double s0 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    double s1 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    double s2 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    double s3 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    double s4 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    double s5 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    double c0 = m[1][1] * s0 - m[1][2] * s1 + m[1][3] * s2;
    double c1 = m[1][0] * s0 - m[1][2] * s3 + m[1][3] * s4;
    double c2 = m[1][0] * s1 - m[1][1] * s3 + m[1][3] * s5;
    double c3 = m[1][0] * s2 - m[1][1] * s4 + m[1][2] * s5;
    return (float)(m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3);
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndOrthoNormalBasis(Vector3f::zero, x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    *this = identity;
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* cols[4] = {&x, &y, &z, &p};
    for (int c = 0; c < 4; ++c)
    {
        m_Data[c * 4] = cols[c]->x;
        m_Data[c * 4 + 1] = cols[c]->y;
        m_Data[c * 4 + 2] = cols[c]->z;
        m_Data[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    *this = identity;
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

// Equals this * scale: the local axes are scaled and column 3, the translation, stays as it is.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            m_Data[r + c * 4] *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    *this = identity;
    SetPosition(t);
    return *this;
}

// Equals this * translation, so t is given in local axes. With x axis (2,0,0), t = (3,0,0) moves
// the position by 6. Only column 3 is written, and the loop doesn't read it as a factor.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        m_Data[r + 12] += t.x * m_Data[r] + t.y * m_Data[r + 4] + t.z * m_Data[r + 8];
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4REF(m_Data, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    *this = m;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    SetPosition(t);
    return *this;
}

// Scaling the columns puts the scale before the rotation, so points are scaled, then rotated, then
// moved by the unscaled t.
Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m_Data[r + c * 4] *= s[c];
    SetPosition(t);
    return *this;
}

// Undoes SetTR in reverse order: the translation is taken off first, then the conjugate rotates
// back. The conjugate is the inverse only for a unit quaternion.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(Conjugate(q), *this);
    Translate(-t);
    return *this;
}

// fovY is in degrees: 60 gives a half angle of 30 degrees and a cotangent of about 1.732. The
// camera looks down -z. With zNear 1 and zFar 3, entries 10 and 14 are -2 and -3, so z = -1 maps
// to depth -1 and z = -3 to 3 / 3 = 1. zNear and zFar must differ.
Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    float halfAngle = fovY * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    std::memset(m_Data, 0, sizeof(m_Data));
    m_Data[0] = cotangent / aspect;
    m_Data[5] = cotangent;
    m_Data[10] = (zFar + zNear) / (zNear - zFar);
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / (zNear - zFar);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zFar + zNear) / (zNear - zFar);
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / (zNear - zFar);
    return *this;
}

// The bounds are measured on the near plane. Entries 8 and 9 shift an off-centre window and are 0
// when it is symmetric.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    std::memset(m_Data, 0, sizeof(m_Data));
    m_Data[0] = 2.0f * zNear / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    m_Data[8] = (right + left) / (right - left);
    m_Data[9] = (top + bottom) / (top - bottom);
    m_Data[10] = -(zFar + zNear) / (zFar - zNear);
    m_Data[11] = -1.0f;
    m_Data[14] = -2.0f * zNear * zFar / (zFar - zNear);
    return *this;
}

// Takes top before bottom, the reverse of SetFrustum, so the two are swapped back here.
Matrix4x4f& Matrix4x4f::SetPerspective(float left, float right, float top, float bottom, float zNear, float zFar)
{
    return SetFrustum(left, right, bottom, top, zNear, zFar);
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    *this = identity;
    m_Data[0] = 2.0f / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[12] = -(right + left) / (right - left);
    m_Data[13] = -(top + bottom) / (top - bottom);
    m_Data[14] = -(zFar + zNear) / (zFar - zNear);
    return *this;
}

// Changes the depth range and keeps the view window. A bottom row of 0 0 0 1 marks an orthographic
// matrix, where depth depends only on entries 10 and 14 and oldNear isn't needed.
void Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    if (m_Data[3] == 0.0f && m_Data[7] == 0.0f && m_Data[11] == 0.0f && m_Data[15] == 1.0f)
    {
        m_Data[10] = -2.0f / (newFar - newNear);
        m_Data[14] = -(newFar + newNear) / (newFar - newNear);
        return;
    }
    // Recovers the near-plane window by reversing SetFrustum: width is right - left, and x is
    // right / width. The window grows with the near distance, hence s. With entries 0 and 8 at 1
    // and 0, oldNear 1 and newNear 2, width is 2 and the new bounds are -2 and 2, which gives
    // entry 0 as 1 again.
    float width = 2.0f * oldNear / m_Data[0];
    float height = 2.0f * oldNear / m_Data[5];
    float s = newNear / oldNear;
    float x = (m_Data[8] + 1.0f) * 0.5f;
    float y = (m_Data[9] + 1.0f) * 0.5f;
    float left = (float)(width * ((double)x - 1.0) * s);
    float right = width * x * s;
    float top = height * y * s;
    float bottom = (float)(height * ((double)y - 1.0) * s);
    SetPerspective(left, right, top, bottom, newNear, newFar);
}

// Near w = 0 the point has no finite projection, so out becomes zero and false is returned. A
// negative w is still divided and returns true.
bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    float x = m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12];
    float y = m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13];
    float z = m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14];
    float w = m_Data[3] * p.x + m_Data[7] * p.y + m_Data[11] * p.z + m_Data[15];
    if (std::fabs(w) > 1.0e-7f)
    {
        float invW = 1.0f / w;
        out.Set(x * invW, y * invW, z * invW);
        return true;
    }
    out.Set(0.0f, 0.0f, 0.0f);
    return false;
}

// Takes both bottom rows as 0 0 0 1 without reading them: that is why a's translation is added
// only for column 3. The product is built in r, so out may be a or b.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    float r[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int row = 0; row < 3; ++row)
        {
            float v = a.m_Data[row] * b.m_Data[c * 4] + a.m_Data[row + 4] * b.m_Data[c * 4 + 1] +
                      a.m_Data[row + 8] * b.m_Data[c * 4 + 2];
            if (c == 3)
                v += a.m_Data[row + 12];
            r[row + c * 4] = v;
        }
        r[3 + c * 4] = c == 3 ? 1.0f : 0.0f;
    }
    std::memcpy(out.m_Data, r, sizeof(r));
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > tolerance)
            return false;
    return true;
}

// Classifies by the squared lengths of the three axes. A pure rotation counts as no scale, and the
// tolerance there applies to the squares. Axes of length 2 give 4, 4, 4 and a ratio of 1, which is
// uniform scale.
TransformType ComputeTransformType(const Matrix4x4f& m, float tolerance)
{
    float lengths[3] = {SqrMagnitude(m.GetAxisX()), SqrMagnitude(m.GetAxisY()), SqrMagnitude(m.GetAxisZ())};
    float minLength = lengths[0], maxLength = lengths[0];
    for (int i = 1; i < 3; ++i)
    {
        minLength = lengths[i] < minLength ? lengths[i] : minLength;
        maxLength = lengths[i] > maxLength ? lengths[i] : maxLength;
    }
    if (minLength >= 1.0f - tolerance && maxLength <= 1.0f + tolerance)
        return kNoScaleTransform;
    // The zero check guards the division; a matrix with one collapsed axis therefore counts as
    // non-uniform.
    if (minLength != 0.0f && std::sqrt(maxLength) / std::sqrt(minLength) < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

float ComputeUniformScale(const Matrix4x4f& m)
{
    return Magnitude(m.GetAxisX());
}

// Gauss-Jordan elimination with row pivoting on the matrix next to an identity. The first pass
// clears below the diagonal, the second scales the pivots to 1 and clears above, leaving the
// inverse on the right. The input is copied first, so in and out may be the same array.
bool InvertMatrix4x4_Full(const float* in, float* out)
{
    // Rows of the matrix followed by the rows of the identity.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = in[r + c * 4];
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }

    for (int k = 0; k < 4; ++k)
    {
        // Bubble the largest entry of column k up from the last row; ties keep the earlier row.
        for (int r = 3; r > k; --r)
        {
            if (std::fabs(a[r][k]) > std::fabs(a[r - 1][k]))
            {
                // Whole rows are swapped, the right half included, so the result needs no
                // reordering afterwards.
                for (int c = 0; c < 8; ++c)
                {
                    float t = a[r][c];
                    a[r][c] = a[r - 1][c];
                    a[r - 1][c] = t;
                }
            }
        }
        // The largest remaining entry is 0, so the matrix is singular. out is still overwritten,
        // with zeros.
        if (a[k][k] == 0.0f)
        {
            for (int i = 0; i < 16; ++i)
                out[i] = 0.0f;
            return false;
        }
        for (int r = k + 1; r < 4; ++r)
        {
            if (a[r][k] == 0.0f)
                continue;
            float f = a[r][k] / a[k][k];
            // Columns left of k were dealt with in earlier steps, so the update starts at k.
            for (int c = k; c < 8; ++c)
                a[r][c] -= f * a[k][c];
        }
    }

    for (int k = 3; k >= 0; --k)
    {
        // The first pass returned on any zero pivot, so this division has a nonzero divisor.
        float inv = 1.0f / a[k][k];
        for (int c = 0; c < 8; ++c)
            a[k][c] *= inv;
        for (int r = 0; r < k; ++r)
        {
            float f = a[r][k];
            if (f == 0.0f)
                continue;
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[k][c];
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r + c * 4] = a[r][c + 4];
    return true;
}

// Inverts the upper 3x3 by cofactors and derives the translation from it. The bottom row of in is
// not read and must be 0 0 0 1, so projections need InvertMatrix4x4_Full. in and out may be the
// same array, because r is copied out last.
bool InvertMatrix4x4_General3D(const float* in, float* out)
{
#define M(r, c) in[(r) + (c) * 4]
    // The six signed products are summed by sign, positive and negative apart, and joined once to
    // give det.
    float pos = 0.0f, neg = 0.0f, t;
    t = M(0, 0) * M(1, 1) * M(2, 2); if (t >= 0.0f) pos += t; else neg += t;
    t = M(0, 1) * M(1, 2) * M(2, 0); if (t >= 0.0f) pos += t; else neg += t;
    t = M(0, 2) * M(1, 0) * M(2, 1); if (t >= 0.0f) pos += t; else neg += t;
    t = -M(0, 2) * M(1, 1) * M(2, 0); if (t >= 0.0f) pos += t; else neg += t;
    t = -M(0, 1) * M(1, 0) * M(2, 2); if (t >= 0.0f) pos += t; else neg += t;
    t = -M(0, 0) * M(1, 2) * M(2, 1); if (t >= 0.0f) pos += t; else neg += t;
    float det = pos + neg;

    float detSquared = det * det;
    // The limit is on the square: det 1e-12 gives 1e-24 and passes, det 1e-13 gives 1e-26 and
    // fails. Three axes scaled by 1e-5 have det 1e-15 and are refused as well.
    if ((double)detSquared < 1e-25)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    }

    float inv = 1.0f / det;
    float r[16];
    r[0 + 0 * 4] = (M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1)) * inv;
    r[0 + 1 * 4] = -(M(0, 1) * M(2, 2) - M(0, 2) * M(2, 1)) * inv;
    r[0 + 2 * 4] = (M(0, 1) * M(1, 2) - M(0, 2) * M(1, 1)) * inv;
    r[1 + 0 * 4] = -(M(1, 0) * M(2, 2) - M(1, 2) * M(2, 0)) * inv;
    r[1 + 1 * 4] = (M(0, 0) * M(2, 2) - M(0, 2) * M(2, 0)) * inv;
    r[1 + 2 * 4] = -(M(0, 0) * M(1, 2) - M(0, 2) * M(1, 0)) * inv;
    r[2 + 0 * 4] = (M(1, 0) * M(2, 1) - M(1, 1) * M(2, 0)) * inv;
    r[2 + 1 * 4] = -(M(0, 0) * M(2, 1) - M(0, 1) * M(2, 0)) * inv;
    r[2 + 2 * 4] = (M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0)) * inv;
    float tx = M(0, 3), ty = M(1, 3), tz = M(2, 3);
#undef M
    // From p = R * x + t follows x = R^-1 * p - R^-1 * t. For scale 2 and translation 6 along x,
    // r[0] is 0.5 and r[12] is -3.
    for (int row = 0; row < 3; ++row)
        r[row + 12] = -(r[row] * tx + r[row + 4] * ty + r[row + 8] * tz);
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    std::memcpy(out, r, sizeof(r));
    return true;
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyVector3(in[i]);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = m.MultiplyPoint3(in[i]);
}

// Strides are in bytes, so vectors can sit inside larger vertices; the bytes between them are left
// alone. Copying through v avoids any alignment demand, and since a vector is loaded before it is
// stored, the same buffer and stride may serve for both.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in);
    unsigned char* dst = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyVector3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, size_t count)
{
    const unsigned char* src = reinterpret_cast<const unsigned char*>(in);
    unsigned char* dst = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        std::memcpy(&v, src, sizeof(v));
        v = m.MultiplyPoint3(v);
        std::memcpy(dst, &v, sizeof(v));
    }
}

void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out)
{
    MultiplyMatrices4x4REF(a->m_Data, b->m_Data, out->m_Data);
}

void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4REF(a[i].m_Data, b[i].m_Data, out[i].m_Data);
}

// Computes base * a[i] * b[i], so b[i] acts first on a column vector. t holds the first product,
// and out is written only by the second.
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float t[16];
        MultiplyMatrices4x4REF(base->m_Data, a[i].m_Data, t);
        MultiplyMatrices4x4REF(t, b[i].m_Data, out[i].m_Data);
    }
}

void TransposeMatrix4x4REF(const Matrix4x4f* in, Matrix4x4f* out)
{
    TransposeMatrix4x4REF(in->m_Data, out->m_Data);
}

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
#if OSTRA_MATRIX_NEON
    // A count of 0 makes no call, matching the scalar loop, which then does nothing.
    if (count != 0)
        _MultiplyMatrixArray4x4_NEON(a->m_Data, b->m_Data, out->m_Data, (unsigned)count);
#else
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a[i].m_Data, b[i].m_Data, out[i].m_Data);
#endif
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
#if OSTRA_MATRIX_NEON
    if (count != 0)
        _MultiplyMatrixArrayWithBase4x4_NEON(base->m_Data, a->m_Data, b->m_Data, out->m_Data, (unsigned)count);
#else
    for (size_t i = 0; i < count; ++i)
    {
        float t[16];
        MultiplyMatrices4x4(base->m_Data, a[i].m_Data, t);
        MultiplyMatrices4x4(t, b[i].m_Data, out[i].m_Data);
    }
#endif
}
