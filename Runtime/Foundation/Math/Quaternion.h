#pragma once
// Rotation quaternion (x, y, z, w), w is the scalar part. Only the operations that say so
// normalise; a rotation quaternion is expected to be of unit length.
#include <cmath>
#include "Runtime/Foundation/Math/Vector3.h"

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit Quaternionf(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    inline Quaternionf& operator*=(const Quaternionf& q);

    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
};

// Hamilton product: q2 is applied first.
inline Quaternionf operator*(const Quaternionf& q1, const Quaternionf& q2)
{
    return Quaternionf(q1.x * q2.w + q1.w * q2.x + q1.y * q2.z - q1.z * q2.y,
                       q1.y * q2.w + q1.w * q2.y + q1.z * q2.x - q1.x * q2.z,
                       q1.z * q2.w + q1.w * q2.z + q1.x * q2.y - q1.y * q2.x,
                       q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z);
}
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q) { *this = *this * q; return *this; }

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// Inverse of a unit quaternion.
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float len = Magnitude(q);
    return len >= Vector3f::epsilon ? q / len : Quaternionf::identity();
}
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float maxDist = Vector3f::epsilon)
{
    Quaternionf d = a - b;
    return Dot(d, d) <= maxDist * maxDist;
}
// True when both represent the same rotation (q and -q are equal rotations).
inline bool CompareRotationApproximately(const Quaternionf& a, const Quaternionf& b, float maxDist = Vector3f::epsilon)
{
    return CompareApproximately(a, b, maxDist) || CompareApproximately(a, -b, maxDist);
}

// Rotates v by q; the same as multiplying v by QuaternionToMatrix(q).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

// Rotation of `angle` radians about the unit `axis`.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float h = angle * 0.5f;
    float s = std::sin(h);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

namespace math
{
// The order in which the three axis rotations are applied to a vector.
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4, // the engine's default order
    kOrderZYX = 5,
    kRotationOrderCount = 6
};

// The twelve four-float sign vectors that the vectorised rotation-order and quaternion routines
// apply to the products of half-angle sines and cosines, two per rotation order. One table for
// the whole process; it is constant data, ready before any initialiser runs.
enum { kQuaternionSignVectorCount = 12 };
extern const float kQuaternionSignTable[kQuaternionSignVectorCount][4];
} // namespace math

// Euler angles are in radians.
Quaternionf EulerToQuaternion(const Vector3f& euler, math::RotationOrder order = math::kOrderZXY);
Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order = math::kOrderZXY);
// (q1 * q2) * q3, written to out and returned.
Quaternionf CreateQuaternionFromAxisQuaternions(const Quaternionf& q1, const Quaternionf& q2, const Quaternionf& q3, Quaternionf& out);

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Normalised linear interpolation along the shorter arc.
Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t);
float AngularDistance(const Quaternionf& q1, const Quaternionf& q2);

// Both arguments unit length.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
// Leaves *out untouched and returns false when view is zero or parallel to up.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);
