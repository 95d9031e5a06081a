/*
 * Converts rotations between unit quaternions, 3x3 and 4x4 matrices and Euler angles, and
 * interpolates and compares them. Matrices are stored column by column, so both sizes share one
 * writer and one reader that differ only in the column stride. Rotations built from directions are
 * first made as a Matrix3x3f and then read back as a quaternion. EulerToQuaternion and
 * QuaternionToEuler must agree on what each rotation order means, so a change to one needs the
 * matching change in the other.
 */
#include "Runtime/Foundation/Math/Quaternion.h"

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rotations.h"

// Two vectors for each rotation order.
const float math::kQuaternionSignTable[math::kQuaternionSignVectorCount][4] = {
    {1, 1, 1, 1}, {-1, 1, -1, 1},
    {1, 1, 1, 1}, {1, 1, -1, -1},
    {1, -1, 1, 1}, {-1, 1, 1, 1},
    {1, 1, 1, 1}, {-1, 1, 1, -1},
    {1, -1, 1, 1}, {1, 1, -1, 1},
    {1, -1, 1, 1}, {1, 1, 1, -1},
};

namespace
{
// Writes the rotation into a matrix with column stride `stride`.
void QuaternionToColumns(const Quaternionf& q, float* m, int stride)
{
    // Entry (r, c) lands at m[r + c * stride]. The result is a rotation only for a unit q. A
    // quarter turn about z, q = (0, 0, 0.7071, 0.7071), gives zz = 1 and wz = 1, so column 0
    // becomes (0, 1, 0): x is turned onto y.
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[stride + 0] = xy - wz;
    m[stride + 1] = 1.0f - (xx + zz);
    m[stride + 2] = yz + wx;
    m[2 * stride + 0] = xz + wy;
    m[2 * stride + 1] = yz - wx;
    m[2 * stride + 2] = 1.0f - (xx + yy);
}

// m(r, c) read through a column stride.
void ColumnsToQuaternion(const float* data, int stride, Quaternionf& q)
{
    auto m = [data, stride](int r, int c) { return data[r + c * stride]; };
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // For a rotation matrix the trace is 4w² - 1, so a positive trace means |w| > 0.5 and root =
    // 2|w| is above 1, a well-conditioned divisor.
    if (trace > 0.0f)
    {
        float root = std::sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        float s = 0.5f / root;
        q.x = (m(2, 1) - m(1, 2)) * s;
        q.y = (m(0, 2) - m(2, 0)) * s;
        q.z = (m(1, 0) - m(0, 1)) * s;
    }
    else
    {
        static const int next[3] = {1, 2, 0};
        // Here w may be near zero, so the largest diagonal entry selects the largest of x, y and z
        // to divide by instead. A half turn about y has the diagonal (-1, 1, -1): i = 1 and root =
        // sqrt(1 + 1 + 1 + 1) = 2, so y = 1 and the other components are 0.
        int i = m(1, 1) > m(0, 0) ? 1 : 0;
        if (m(2, 2) > m(i, i))
            i = 2;
        // i, j, k stay in cyclic order, which keeps the sign of the difference used for w right
        // for each choice of i.
        int j = next[i];
        int k = next[j];
        float root = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
        q[i] = 0.5f * root;
        float s = 0.5f / root;
        q.w = (m(k, j) - m(j, k)) * s;
        q[j] = (m(j, i) + m(i, j)) * s;
        q[k] = (m(k, i) + m(i, k)) * s;
    }
    // Removes the length error left by rounding or by a matrix that is not exactly orthonormal.
    q = Normalize(q);
}

float SafeAsin(float v)
{
    // Rounding can push a sine slightly past 1, where asin returns NaN; the clamp turns that into
    // exactly a quarter turn.
    double d = v;
    d = d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
    return (float)std::asin(d);
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    QuaternionToColumns(q, m.m_Data, 3);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    QuaternionToColumns(q, m.m_Data, 4);
    // The shared writer fills only the upper 3x3 block, so the bottom row (3, 7, 11), the
    // translation (12 to 14) and the corner are set here to leave a pure rotation.
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[12] = m.m_Data[13] = m.m_Data[14] = 0.0f;
    m.m_Data[15] = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    ColumnsToQuaternion(m.m_Data, 3, q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    ColumnsToQuaternion(m.m_Data, 4, q);
}

Quaternionf CreateQuaternionFromAxisQuaternions(const Quaternionf& q1, const Quaternionf& q2, const Quaternionf& q3, Quaternionf& out)
{
    // The product is finished before out is assigned, so out may be the same object as one of the
    // inputs.
    out = (q1 * q2) * q3;
    return out;
}

// Builds one half-angle quaternion per axis and multiplies them in the reverse of the order's
// name, because the right-hand factor acts first. The default kOrderZXY becomes qY * qX * qZ:
// about z, then x, then y.
Quaternionf EulerToQuaternion(const Vector3f& euler, math::RotationOrder order)
{
    float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    Quaternionf qX(sx, 0.0f, 0.0f, cx);
    Quaternionf qY(0.0f, sy, 0.0f, cy);
    Quaternionf qZ(0.0f, 0.0f, sz, cz);
    Quaternionf out = Quaternionf::identity();
    switch (order)
    {
        case math::kOrderXYZ: CreateQuaternionFromAxisQuaternions(qZ, qY, qX, out); break;
        case math::kOrderXZY: CreateQuaternionFromAxisQuaternions(qY, qZ, qX, out); break;
        case math::kOrderYZX: CreateQuaternionFromAxisQuaternions(qX, qZ, qY, out); break;
        case math::kOrderYXZ: CreateQuaternionFromAxisQuaternions(qZ, qX, qY, out); break;
        case math::kOrderZXY: CreateQuaternionFromAxisQuaternions(qY, qX, qZ, out); break;
        case math::kOrderZYX: CreateQuaternionFromAxisQuaternions(qX, qY, qZ, out); break;
        default: break; // not a rotation order: identity
    }
    return out;
}

// For each order, the sine of the middle angle is 2t or -2t, and the outer two angles come from
// atan2 pairs that share the cosine of the middle angle as a factor. q must be of unit length,
// since t is not divided by the length.
Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    const float xy = x * y, xz = x * z, xw = x * w, yz = y * z, yw = y * w, zw = z * w;
    // Near a middle angle of 90 or -90 degrees both atan2 pairs shrink towards (0, 0) and the
    // outer angles can no longer be told apart. The limit is a sine of 0.999998, about 0.11
    // degrees from the pole. Beyond it, the angle applied first is set to zero and the one applied
    // last carries the combined turn.
    const float kLimit = 0.499999f;
    Vector3f e(0.0f, 0.0f, 0.0f);
    switch (order)
    {
        case math::kOrderXYZ:
        {
            float t = xz - yw;
            e.y = -SafeAsin(2.0f * t);
            if (std::fabs(t) < kLimit)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww + xx - yy - zz);
            }
            else
            {
                // At the pole one of the two products in each sum vanishes, leaving 0.25 times the
                // sine and cosine of the combined turn, with signs that work at both poles.
                float a = yz + xw, b = xz + yw, c = xz - yw, d = xw - yz;
                e.x = 0.0f;
                e.z = std::atan2(a * b + c * d, a * d - c * b);
            }
            break;
        }
        case math::kOrderXZY:
        {
            float t = xy + zw;
            e.z = SafeAsin(2.0f * t);
            if (std::fabs(t) < kLimit)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (yw - xz), ww + xx - yy - zz);
            }
            else
            {
                float a = xw - yz, b = xy - zw, c = xy + zw, d = yz + xw;
                e.x = 0.0f;
                e.y = std::atan2(a * b + c * d, a * d - c * b);
            }
            break;
        }
        case math::kOrderYZX:
        {
            float t = xy - zw;
            e.z = -SafeAsin(2.0f * t);
            if (std::fabs(t) < kLimit)
            {
                e.x = std::atan2(2.0f * (yz + xw), ww - xx + yy - zz);
                e.y = std::atan2(2.0f * (xz + yw), ww + xx - yy - zz);
            }
            else
            {
                float a = xz + yw, b = xy + zw, c = xy - zw, d = yw - xz;
                e.y = 0.0f;
                e.x = std::atan2(a * b + c * d, a * d - c * b);
            }
            break;
        }
        case math::kOrderYXZ:
        {
            float t = yz + xw;
            e.x = SafeAsin(2.0f * t);
            if (std::fabs(t) < kLimit)
            {
                e.y = std::atan2(2.0f * (yw - xz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww - xx + yy - zz);
            }
            else
            {
                float a = yw - xz, b = yz - xw, c = yz + xw, d = xz + yw;
                e.y = 0.0f;
                e.z = std::atan2(a * b + c * d, a * d - c * b);
            }
            break;
        }
        case math::kOrderZXY:
        {
            float t = yz - xw;
            e.x = -SafeAsin(2.0f * t);
            if (std::fabs(t) < kLimit)
            {
                e.y = std::atan2(2.0f * (xz + yw), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (xy + zw), ww - xx + yy - zz);
            }
            else
            {
                // With x and y both at 90 degrees, q = (0.5, 0.5, -0.5, 0.5) and t = -0.5, so e.x
                // is 90 degrees. Then a = b = 0.5 and c = d = 0, and atan2(0.25, 0) returns the 90
                // degrees of y.
                float a = xw - yz, b = xy - zw, c = xy + zw, d = yz + xw;
                e.z = 0.0f;
                e.y = std::atan2(a * b + c * d, a * d - c * b);
            }
            break;
        }
        case math::kOrderZYX:
        {
            float t = xz + yw;
            e.y = SafeAsin(2.0f * t);
            if (std::fabs(t) < kLimit)
            {
                e.x = std::atan2(2.0f * (xw - yz), ww - xx - yy + zz);
                e.z = std::atan2(2.0f * (zw - xy), ww + xx - yy - zz);
            }
            else
            {
                float a = zw - xy, b = xz - yw, c = xz + yw, d = xy + zw;
                e.z = 0.0f;
                e.x = std::atan2(a * b + c * d, a * d - c * b);
            }
            break;
        }
        default:
            break; // not a rotation order: zero angles
    }
    return e;
}

Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    // After the flip the dot product is not negative, so for unit inputs and t in [0, 1] the blend
    // is at least 0.7071 long and the division below cannot meet zero.
    Quaternionf other = Dot(q1, q2) < 0.0f ? -q2 : q2;
    Quaternionf q = q1 + t * (other - q1);
    return q / std::sqrt(Dot(q, q));
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf other = q2;
    if (d < 0.0f)
    {
        other = -q2;
        d = -d;
    }
    // The angle here is half the rotation angle, so 0.95 corresponds to rotations about 36 degrees
    // apart. Closer ones go to Lerp, which avoids dividing by a sine near zero.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float sinAngle = std::sin(angle);
        return (q1 * std::sin((1.0f - t) * angle) + other * std::sin(t * angle)) / sinAngle;
    }
    return Lerp(q1, other, t);
}

float AngularDistance(const Quaternionf& q1, const Quaternionf& q2)
{
    // The absolute value makes q and -q equal, and the clamp keeps acos in its domain. Identity
    // against a quarter turn gives d = 0.7071 and 2 * 0.7854 = 1.5708 radians.
    float d = std::fabs(Dot(q1, q2));
    return 2.0f * std::acos(d < 1.0f ? d : 1.0f);
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float lengthFrom = Magnitude(from);
    float lengthTo = Magnitude(to);
    // A vector without a usable length has no direction, so no rotation is applied; otherwise the
    // division below supplies the unit vectors that FromToQuaternion needs.
    if (lengthFrom < Vector3f::epsilon || lengthTo < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / lengthFrom, to / lengthTo);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    // On failure m may not have been written at all, so it must not be read.
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    MatrixToQuaternion(m, *out);
    return true;
}
