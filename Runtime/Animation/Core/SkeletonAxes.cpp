/*
 * Converts a joint's rotation to three limit-scaled values and back, and uses the same per-node
 * axes record to find a bone's end point and to align bones. SetupAxes fills the record from a
 * global reference pose; the other functions only read it, so it must be filled before they run.
 * SkeletonGetDoF strips the record's pre- and post-rotation and splits the rest into angles, while
 * SkeletonSetDoF builds a rotation from values and puts both back. The global rotation at the end
 * needs no axes, just the parent chain.
 */
#include "Runtime/Animation/Core/SkeletonAxes.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"

namespace math
{
// Each side is scaled by its own limit and the result is not clamped. With limits -0.5 and 1.0, an
// angle of -0.25 gives -0.25 / 0.5 = -0.5, and 2.0 gives 2.0.
float angleToDoF(float angle, float minimum, float maximum)
{
    if (angle < 0.0f)
        return minimum < 0.0f ? angle / -minimum : (minimum > 0.0f ? angle : 0.0f);
    return maximum > 0.0f ? angle / maximum : (maximum < 0.0f ? angle : 0.0f);
}

// Undoes angleToDoF: with a minimum of -0.5, a value of -0.5 gives 0.5 * -0.5 = -0.25. On a side
// whose limit is 0 the angle was already lost and stays 0.
float dofToAngle(float value, float minimum, float maximum)
{
    if (value < 0.0f)
        return minimum < 0.0f ? -value * minimum : (minimum > 0.0f ? value : 0.0f);
    return maximum > 0.0f ? value * maximum : (maximum < 0.0f ? value : 0.0f);
}
} // namespace math

namespace trelim
{
namespace skeleton
{
namespace
{
// A tangent form's divisor: w, or 1e-6 when |w| is below it (its sign then ignored).
inline float TangentDivisor(float w) { return fabsf(w) < 1e-6f ? 1e-6f : w; }

// Only the sign bit counts, so -0.0 flips and the size is ignored. Applying it twice restores the
// vector, which lets both directions of the conversion share it.
inline Vector3f ApplySigns(const Vector3f& v, const Vector3f& sign)
{
    return Vector3f(signbit(sign.x) ? -v.x : v.x, signbit(sign.y) ? -v.y : v.y, signbit(sign.z) ? -v.z : v.z);
}



Vector3f LimitedAngles(const math::_float4& angles, const math::Limit& limit)
{
    return Vector3f(math::angleToDoF(angles.x, limit.m_Min.x, limit.m_Max.x), math::angleToDoF(angles.y, limit.m_Min.y, limit.m_Max.y),
                    math::angleToDoF(angles.z, limit.m_Min.z, limit.m_Max.z));
}

// Euler angles of qa = Rz(z) Ry(y) Rx(x).
Vector3f EulerAngles(const Quaternionf& qa)
{
    const float x = qa.x, y = qa.y, z = qa.z, w = qa.w;
    // s is minus the sine of the y angle. The arguments of both arctangents below shrink with the
    // cosine of y, so near a quarter turn they are mostly rounding and the second form takes over.
    const float s = 2.0f * (x * z - w * y);
    if (s * s < 0.99999595f)
    {
        const float ax = math::fastAtan2(2.0f * (y * z + w * x), ((w * w - x * x) - y * y) + z * z);
        const float ay = -math::fastAsin(s);
        const float az = math::fastAtan2(2.0f * (x * y + w * z), ((w * w + x * x) - y * y) - z * z);
        return Vector3f(ax, ay, az);
    }
    // Within about 0.1 degree of a quarter turn about y: x and z turn about the same axis, and
    // their sum goes to x.
    const float clamped = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
    const float ay = -math::fastAsin(clamped);
    const float xz2 = 2.0f * x * z, zw2 = 2.0f * z * w, yw2 = 2.0f * y * w, xy2 = 2.0f * x * y;
    // Both arguments carry the factor 4 * (y * y + z * z), which cancels and leaves the arctangent
    // of 2xw over w * w - x * x.
    const float ax = math::fastAtan2(2.0f * (xz2 * zw2 + yw2 * xy2), ((yw2 * yw2 - xz2 * xz2) + zw2 * zw2) - xy2 * xy2);
    return Vector3f(ax, ay, 0.0f);
}

Quaternionf FrameToQuaternion(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Matrix3x3f frame;
    frame.SetBasis(x, y, z);
    Quaternionf q;
    MatrixToQuaternion(frame, q);
    return q;
}
} // namespace

void SetupAxes(Skeleton& skeleton, const SkeletonPose& pose, const math::SetupAxesInfo& info, int node, int child, bool left,
               float lengthFactor)
{
    math::Axes* axes = const_cast<math::Axes*>(GetNodeAxes(skeleton, node));
    if (axes == nullptr)
        return;
    const float toRadians = 0.017453292f;
    axes->m_Limit.m_Min = Vector3f(info.m_MinDeg.x * toRadians, info.m_MinDeg.y * toRadians, info.m_MinDeg.z * toRadians);
    axes->m_Limit.m_Max = Vector3f(info.m_MaxDeg.x * toRadians, info.m_MaxDeg.y * toRadians, info.m_MaxDeg.z * toRadians);
    axes->m_Sgn = left ? Vector3f(info.m_Sgn) : Vector3f(-info.m_Sgn.x, info.m_Sgn.y, -info.m_Sgn.z);
    // Negating w alone gives the inverse rotation, since a quaternion and its negative turn alike:
    // the right side turns the opposite way by the same angle.
    const Quaternionf pre = left ? Quaternionf(info.m_PreQ) : Quaternionf(info.m_PreQ.x, info.m_PreQ.y, info.m_PreQ.z, -info.m_PreQ.w);
    axes->m_Type = (uint32_t)info.m_Type;
    axes->m_Length = 1.0f;

    const Vector3f reference = info.m_RefDirection;
    Quaternionf frame = Quaternionf::identity();
    if (child != -1)
    {
        const Vector3f d = (pose.m_X[child].t - pose.m_X[node].t) * lengthFactor;
        const float length = Magnitude(d);
        // A zero-length bone, or one parallel to the reference direction, defines no y axis; the
        // frame then stays identity and m_Length stays 1 here.
        if (length > 1e-30f && Magnitude(Cross(reference, d)) > 1e-30f)
        {
            axes->m_Length = length;
            const Vector3f x = d / length;
            const Vector3f y = math::normalize(Cross(reference, x));
            frame = FrameToQuaternion(x, y, Cross(x, y));
        }
    }
    // A fixed axis replaces the frame found from the child but keeps the length measured there. If
    // it is parallel to the reference, the earlier frame stands.
    if (info.m_FixedAxis != 0)
    {
        Vector3f a;
        switch (info.m_FixedAxis)
        {
            case 1: a = Vector3f(1.0f, 0.0f, 0.0f); break;
            case 2: a = Vector3f(0.0f, 1.0f, 0.0f); break;
            case 3: a = Vector3f(0.0f, 0.0f, 1.0f); break;
            case -1: a = Vector3f(-1.0f, 0.0f, 0.0f); break;
            case -2: a = Vector3f(0.0f, -1.0f, 0.0f); break;
            default: a = Vector3f(0.0f, 0.0f, -1.0f); break;
        }
        if (Magnitude(Cross(reference, a)) > 1e-30f)
        {
            const Vector3f y = math::normalize(Cross(reference, a));
            frame = FrameToQuaternion(a, y, Cross(a, y));
        }
    }
    axes->m_Length = axes->m_Length * fabsf(lengthFactor);

    const Quaternionf qn = pose.m_X[node].q;
    // m_PostQ is the bone frame seen from the node, and m_PreQ is built from it, so it has to come
    // first. With an identity joint rotation the node's rotation becomes m_PreQ *
    // Conjugate(m_PostQ) = pre * qn.
    axes->m_PostQ = math::normalize(Conjugate(qn) * frame);
    axes->m_PreQ = math::normalize(pre * qn * axes->m_PostQ);
}

math::_float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int node)
{
    const Quaternionf q = local.m_X[node].q;
    const math::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float w = TangentDivisor(q.w);
        return math::_float4(q.x / w, q.y / w, q.z / w, 1.0f);
    }
    // Solves q = m_PreQ * qa * Conjugate(m_PostQ), the product SkeletonSetDoF writes, for qa.
    const Quaternionf qa = math::normalize(Conjugate(axes->m_PreQ) * q * axes->m_PostQ);
    Vector3f angles;
    if (axes->m_Type == 3)
    {
        angles = EulerAngles(qa);
    }
    else
    {
        Vector3f tangent;
        if (axes->m_Type == 1 || axes->m_Type == 2)
        {
            const Quaternionf twist = math::normalize(Quaternionf(qa.x, 0.0f, 0.0f, qa.w));
            // Type 1 treats qa as swing * twist and type 2 as twist * swing; removing the twist
            // from the matching side leaves a swing whose x is 0.
            const Quaternionf swing = axes->m_Type == 1 ? qa * Conjugate(twist) : Conjugate(twist) * qa;
            const float tw = TangentDivisor(twist.w), sw = TangentDivisor(swing.w);
            tangent = Vector3f(twist.x / tw, swing.y / sw, swing.z / sw);
        }
        else
        {
            const float w = TangentDivisor(qa.w);
            tangent = Vector3f(qa.x / w, qa.y / w, qa.z / w);
        }
        const math::_float4 half = math::halfTangentToAngle(ApplySigns(tangent, axes->m_Sgn));
        angles = Vector3f(half.x, half.y, half.z);
    }
    const Vector3f values = LimitedAngles(math::_float4(angles.x, angles.y, angles.z, 0.0f), axes->m_Limit);
    return math::_float4(values.x, values.y, values.z, 0.0f);
}

void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& local, const Vector3f& values, int node)
{
    const math::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        // Inverse of the tangent form read without axes: dividing by w kept the ratios, and
        // normalizing restores the unit length.
        local.m_X[node].q = math::normalize(Quaternionf(values.x, values.y, values.z, 1.0f));
        return;
    }
    Quaternionf qa;
    if (axes->m_Type == 3)
    {
        const Vector3f h = values * 0.5f;
        const Quaternionf qx(math::fastSin(h.x), 0.0f, 0.0f, math::fastCos(h.x));
        const Quaternionf qy(0.0f, math::fastSin(h.y), 0.0f, math::fastCos(h.y));
        const Quaternionf qz(0.0f, 0.0f, math::fastSin(h.z), math::fastCos(h.z));
        qa = qz * qy * qx;
    }
    else
    {
        const math::Limit& limit = axes->m_Limit;
        const Vector3f angles(math::dofToAngle(values.x, limit.m_Min.x, limit.m_Max.x), math::dofToAngle(values.y, limit.m_Min.y, limit.m_Max.y),
                              math::dofToAngle(values.z, limit.m_Min.z, limit.m_Max.z));
        const Vector3f t = ApplySigns(Vector3f(math::fastTanHalf(angles.x), math::fastTanHalf(angles.y), math::fastTanHalf(angles.z)), axes->m_Sgn);
        if (axes->m_Type == 1 || axes->m_Type == 2)
        {
            const Quaternionf swing = math::normalize(Quaternionf(0.0f, t.y, t.z, 1.0f));
            const Quaternionf twist = math::normalize(Quaternionf(t.x, 0.0f, 0.0f, 1.0f));
            qa = axes->m_Type == 1 ? swing * twist : twist * swing;
        }
        else
        {
            qa = math::normalize(Quaternionf(t.x, t.y, t.z, 1.0f));
        }
    }
    local.m_X[node].q = math::normalize(axes->m_PreQ * qa * Conjugate(axes->m_PostQ));
}

Vector3f SkeletonNodeEndPoint(const Skeleton& skeleton, int node, const SkeletonPose& pose)
{
    const math::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
        return pose.m_X[node].t;
    // The x axis of m_PostQ is the bone's direction in the node's own space.
    return math::mul(pose.m_X[node], math::xAxis(axes->m_PostQ) * axes->m_Length);
}

void SkeletonAlign(const Skeleton& skeleton, const Quaternionf& reference, Quaternionf& rotation, int node)
{
    const math::Axes* axes = GetNodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const Vector3f u = math::xAxis(math::normalize(reference * axes->m_PostQ));
    const Vector3f v = math::xAxis(math::normalize(rotation * axes->m_PostQ));
    // The turn is applied from the left, so both rotations must be given in the same space. The
    // twist about the bone is not matched to the reference.
    rotation = math::normalize(math::arcRotation(v, u) * rotation);
}

void SkeletonAlign(const Skeleton& skeleton, const SkeletonPose& reference, SkeletonPose& pose, int node)
{
    Quaternionf rotation = pose.m_X[node].q;
    SkeletonAlign(skeleton, reference.m_X[node].q, rotation, node);
    pose.m_X[node].q = rotation;
}

math::_float4 SkeletonGetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int node)
{
    Quaternionf g = local.m_X[node].q;
    for (int p = skeleton.m_Node[node].m_ParentId; p >= 0; p = skeleton.m_Node[p].m_ParentId)
    {
        const Vector3f& s = local.m_X[p].s;
        const float sx = signbit(s.x) ? -1.0f : 1.0f, sy = signbit(s.y) ? -1.0f : 1.0f, sz = signbit(s.z) ? -1.0f : 1.0f;
        // A mirrored parent reverses turns about the axes it does not mirror: scale signs (-1, 1,
        // 1) keep g.x and flip g.y and g.z. This comes before the parent's rotation because its
        // scale acts on the child first.
        if (sy * sz < 0.0f)
            g.x = -g.x;
        if (sx * sz < 0.0f)
            g.y = -g.y;
        if (sx * sy < 0.0f)
            g.z = -g.z;
        g = local.m_X[p].q * g;
    }
    return g;
}
} // namespace skeleton
} // namespace trelim
