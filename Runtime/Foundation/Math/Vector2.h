/*
 * Supplies componentwise arithmetic, lengths, interpolation and comparisons for a pair of floats,
 * all inline. The free functions build on each other: Dot gives the squared length, which the
 * magnitude, normalising and approximate comparison functions use. Nothing here checks for a zero
 * divisor except NormalizeSafe, which compares the length with a threshold first.
 */
#pragma once
// Two-component float vector. Plain value type: trivially copyable, no virtuals.
#include <cmath>

struct Vector2f
{
    float x, y;

    // Leaves x and y uninitialised, so a default-constructed local must be written before it is
    // read.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    void Set(float inX, float inY) { x = inX; y = inY; }

    // Steps from x to y by address, so the two floats must stay adjacent and in this order. The
    // index is not checked and must be 0 or 1.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    // Exact comparison: 0 equals -0, and a vector holding NaN differs even from itself.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    Vector2f operator-() const { return Vector2f(-x, -y); }

    static constexpr float epsilon = 1e-5f;
    static constexpr float infinity = __builtin_huge_valf();
    // Only declared here because the type is still incomplete inside its own body; the inline
    // definitions follow the struct.
    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinityVec;
};

// Constant-initialised, so other translation units may use them during their own static
// initialisation.
inline const Vector2f Vector2f::zero(0.0f, 0.0f);
inline const Vector2f Vector2f::one(1.0f, 1.0f);
inline const Vector2f Vector2f::xAxis(1.0f, 0.0f);
inline const Vector2f Vector2f::yAxis(0.0f, 1.0f);
inline const Vector2f Vector2f::infinityVec(Vector2f::infinity, Vector2f::infinity);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }

inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
// A zero vector divides 0 by 0 and gives NaN components; NormalizeSafe handles that input.
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float len = Magnitude(v);
    // A length of exactly epsilon or a NaN length also fails this test and yields the fallback.
    return len > Vector2f::epsilon ? v / len : fallback;
}
// t is not clamped: from 2 to 4 at t = 1.5 a component becomes -1 + 6 = 5.
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t) { return a * (1.0f - t) + b * t; }
inline Vector2f Min(const Vector2f& a, const Vector2f& b)
{
    // When either component is NaN the comparison is false and b's component is taken; Max behaves
    // alike.
    return Vector2f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
}
inline Vector2f Max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}
inline Vector2f Abs(const Vector2f& v) { return Vector2f(std::fabs(v.x), std::fabs(v.y)); }
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float maxDist = Vector2f::epsilon)
{
    // Compares squares to avoid the root. Equal infinities subtract to NaN and so do not match
    // here, though operator== accepts them.
    return SqrMagnitude(a - b) <= maxDist * maxDist;
}
inline bool IsFinite(const Vector2f& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
