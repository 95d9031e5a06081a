/*
 * Turns three per-axis angles into one quaternion and back. SetLocalEuler multiplies three
 * single-axis quaternions and hands the product to SetLocalR, while CalculateEulerAnglesFast picks
 * the angles out of rotation matrix terms written in quaternion components. Both take their axis
 * sequence from kOrderAxes, so the table and the cases of the switch must agree on each order.
 */
#include "Runtime/ObjectModel/Transform/TransformEuler.h"

#include <string.h>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"

namespace
{
// Axes applied first, in the middle and last, per rotation order.
const int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// s and c belong to half the angle of the turn; negating s alone gives the inverse turn.
Quaternionf AxisQuaternion(int axis, float s, float c)
{
    Quaternionf q(0.0f, 0.0f, 0.0f, c);
    q[axis] = s;
    return q;
}
} // namespace

namespace math
{
float atan2_fast(float y, float x)
{
    float a = std::fabs(y), b = std::fabs(x);
    float m = a > b ? a : b;
    // Keeps the division defined when both arguments are zero: t is then 0, and so is the result.
    if (m < 1.17549435e-38f)
        m = 1.17549435e-38f;
    // Smaller over larger magnitude keeps t within 0 to 1, the range of the cubic; the steps below
    // unfold the result to the full circle. For y = 1, x = -1: t = 1, p = 0.7810, and pi - p gives
    // 2.3605 (exact: 2.3562).
    float t = (a < b ? a : b) / m;
    float p = t * (0.970562756f - 0.18951416f * t * t);
    if (a > b)
        p = 1.57079637f - p;
    if (x < 0.0f)
        p = 3.14159274f - p;
    return std::copysign(p, y);
}

// s must lie within -1 to 1, otherwise the square root yields NaN.
float asin_fast(float s)
{
    float a = std::fabs(s);
    float r = 1.57045996f - std::sqrt(1.0f - a) * (1.57045996f - 0.202755004f * a + 0.047259599f * s * s);
    return std::copysign(r, s);
}
} // namespace math

bool SetLocalEuler(TransformAccess access, const Vector3f& degrees, math::RotationOrder order)
{
    const int* axes = kOrderAxes[(unsigned)order < 6u ? (int)order : (int)math::kOrderZXY];
    Quaternionf part[3];
    for (int i = 0; i < 3; ++i)
    {
        int axis = axes[i];
        float half = degrees[axis] * 0.0174532924f * 0.5f;
        float s, c;
        math::sincos_fast(half, s, c);
        part[i] = AxisQuaternion(axis, s, c);
    }
    // The rightmost factor acts first, so part[0] is the turn about axes[0].
    return SetLocalR(access, part[2] * part[1] * part[0]);
}

Vector3f CalculateEulerAnglesFast(const Quaternionf& q, math::RotationOrder order)
{
    // The cast turns negative values into large ones, so they are rejected too before order
    // indexes kOrderAxes.
    if ((unsigned)order > 5u)
        return Vector3f::zero;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    // Sine of the middle angle. Both atan2 pairs below carry the cosine of that angle as a common
    // factor, which cancels in the quotient.
    float s = 0.0f;
    float a0y = 0, a0x = 1, a1y = 0, a1x = 1; // atan2 arguments of the two outer angles
    int outer0 = 0, outer1 = 0;               // their axes
    switch (order)
    {
        case math::kOrderXYZ:
            s = -2.0f * (x * z - y * w);
            outer0 = 0; a0y = 2.0f * (y * z + x * w); a0x = ww - xx - yy + zz;
            outer1 = 2; a1y = 2.0f * (x * y + z * w); a1x = ww + xx - yy - zz;
            break;
        case math::kOrderXZY:
            s = 2.0f * (x * y + z * w);
            outer0 = 0; a0y = 2.0f * (x * w - y * z); a0x = ww - xx + yy - zz;
            outer1 = 1; a1y = 2.0f * (y * w - x * z); a1x = ww + xx - yy - zz;
            break;
        case math::kOrderYZX:
            s = -2.0f * (x * y - z * w);
            outer0 = 0; a0y = 2.0f * (y * z + x * w); a0x = ww - xx + yy - zz;
            outer1 = 1; a1y = 2.0f * (x * z + y * w); a1x = ww + xx - yy - zz;
            break;
        case math::kOrderYXZ:
            s = 2.0f * (y * z + x * w);
            outer0 = 1; a0y = 2.0f * (y * w - x * z); a0x = ww - xx - yy + zz;
            outer1 = 2; a1y = 2.0f * (z * w - x * y); a1x = ww - xx + yy - zz;
            break;
        case math::kOrderZXY:
            s = -2.0f * (y * z - x * w);
            outer0 = 1; a0y = 2.0f * (x * z + y * w); a0x = ww - xx - yy + zz;
            outer1 = 2; a1y = 2.0f * (x * y + z * w); a1x = ww - xx + yy - zz;
            break;
        case math::kOrderZYX:
        default:
            s = 2.0f * (x * z + y * w);
            outer0 = 0; a0y = 2.0f * (x * w - y * z); a0x = ww - xx - yy + zz;
            outer1 = 2; a1y = 2.0f * (z * w - x * y); a1x = ww + xx - yy - zz;
            break;
    }
    const int* axes = kOrderAxes[order];
    float radians[3] = {0.0f, 0.0f, 0.0f};
    // Fails within about 0.12 degrees of a middle angle of +-90, where that common cosine nears
    // zero and the atan2 pairs lose their meaning.
    if (s * s < 0.999995947f)
    {
        radians[axes[1]] = math::asin_fast(s);
        radians[outer0] = math::atan2_fast(a0y, a0x);
        radians[outer1] = math::atan2_fast(a1y, a1x);
    }
    else
    {
        // Gimbal lock: the last-applied angle is zeroed and the first-applied one carries the
        // combined turn. q = Middle(m) * First(f), so First(f) = Middle(m)^-1 * q.
        s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
        float m = math::asin_fast(s);
        int first = axes[0], middle = axes[1];
        Quaternionf undo = AxisQuaternion(middle, -std::sin(m * 0.5f), std::cos(m * 0.5f));
        Matrix3x3f g;
        QuaternionToMatrix(undo * q, g);
        int u = (first + 1) % 3, v = (first + 2) % 3;
        radians[middle] = m;
        // In a pure turn about first, these two elements are its sine and cosine. In ZXY order,
        // angles (90, 30, 0) come back as about (90, 0, -30), which is the same rotation.
        radians[first] = math::atan2_fast(g.Get(v, u), g.Get(u, u));
        radians[axes[2]] = 0.0f;
    }
    return Vector3f(radians[0] * 57.2957802f, radians[1] * 57.2957802f, radians[2] * 57.2957802f);
}
