#pragma once
// The humanoid test rig set up for retargeting and IK, with the work poses the steps take, and a
// double-precision form of the transform formulas to hold single-precision results against.
#include <math.h>

#include <algorithm>
#include <random>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanBody.h"
#include "Tests/AnimationCore/HumanoidRig.h"

namespace HumanoidTest
{
struct RetargetRig : HumanoidRig
{
    // The default pose is `local` (the human's); these are the caller's buffers.
    trelim::skeleton::SkeletonPose *out, *work, *sourceGlobal, *cleanGlobal, *cleanLocal, *scratch;

    explicit RetargetRig(const RigOptions& options = RigOptions()) : HumanoidRig(options)
    {
        // As the avatar builder sets it up: the body's axes, then each hand's.
        trelim::human::HumanSetupAxes(human, global);
        if (human->m_HasLeftHand)
            trelim::hand::HandSetupAxes(human->m_LeftHand.Get(), global, skeleton, true);
        if (human->m_HasRightHand)
            trelim::hand::HandSetupAxes(human->m_RightHand.Get(), global, skeleton, false);
        trelim::skeleton::SkeletonPose** poses[] = {&out, &work, &sourceGlobal, &cleanGlobal, &cleanLocal, &scratch};
        for (trelim::skeleton::SkeletonPose** pose : poses)
            *pose = trelim::skeleton::CreateSkeletonPose<math::trsX>(*skeleton, allocator);
    }
    int N(int bone) const { return humanBone[bone]; }
    bool Has(int bone) const { return humanBone[bone] >= 0; }
    // Muscles inside their limits (|v| <= amplitude), fingers too.
    trelim::human::HumanPose RandomPose(uint32_t seed, float amplitude) const
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-amplitude, amplitude);
        trelim::human::HumanPose pose;
        for (float& v : pose.m_DoFArray)
            v = unit(random);
        for (int i = 0; i < trelim::hand::kDoFCount; ++i)
        {
            pose.m_LeftHandPose.m_DoFArray[i] = unit(random);
            pose.m_RightHandPose.m_DoFArray[i] = unit(random);
        }
        pose.m_RootX.t = Vector3f(0.1f * unit(random), 1.0f + 0.1f * unit(random), 0.2f * unit(random));
        pose.m_RootX.q = math::normalize(Quaternionf(0.2f * unit(random), unit(random), 0.2f * unit(random), 1.0f));
        return pose;
    }
};

// Double-precision transforms (t, q as x y z w, s) for reference results.
struct DVec
{
    double x, y, z;
};
struct DQuat
{
    double x, y, z, w;
};
struct DTrs
{
    DVec t;
    DQuat q;
    DVec s;
};
inline DVec D(const Vector3f& v) { return DVec{v.x, v.y, v.z}; }
inline DQuat D(const Quaternionf& q) { return DQuat{q.x, q.y, q.z, q.w}; }
inline DTrs D(const math::trsX& x) { return DTrs{D(x.t), D(x.q), D(x.s)}; }
inline DVec operator+(const DVec& a, const DVec& b) { return DVec{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline DVec operator-(const DVec& a, const DVec& b) { return DVec{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline DVec operator*(const DVec& a, double s) { return DVec{a.x * s, a.y * s, a.z * s}; }
inline DVec Cross(const DVec& a, const DVec& b) { return DVec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Dot(const DVec& a, const DVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(const DVec& a) { return sqrt(Dot(a, a)); }
inline DQuat operator*(const DQuat& a, const DQuat& b)
{
    return DQuat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline DQuat Normalized(const DQuat& q)
{
    const double l = sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return DQuat{q.x / l, q.y / l, q.z / l, q.w / l};
}
inline DVec Rotate(const DQuat& q, const DVec& v)
{
    const DVec u{q.x, q.y, q.z};
    const DVec t = Cross(u, v) * 2.0;
    return v + t * q.w + Cross(u, t);
}
inline DVec Mul(const DTrs& a, const DVec& p) { return a.t + Rotate(a.q, DVec{a.s.x * p.x, a.s.y * p.y, a.s.z * p.z}); }
inline DTrs Mul(const DTrs& a, const DTrs& b)
{
    return DTrs{Mul(a, b.t), a.q * b.q, DVec{a.s.x * b.s.x, a.s.y * b.s.y, a.s.z * b.s.z}};
}
// The shortest arc from u to v, normalised.
inline DQuat Arc(const DVec& u, const DVec& v)
{
    const DVec axis = Cross(u, v);
    return Normalized(DQuat{axis.x, axis.y, axis.z, Dot(u, v) + Length(u) * Length(v)});
}
inline double Distance(const DVec& a, const Vector3f& b) { return Length(a - D(b)); }
// The angle between two unit rotations, either sign (from the chord, which keeps its precision
// near 0 where the arc cosine of the dot product does not).
inline double Angle(const DQuat& a, const Quaternionf& b)
{
    const DQuat d{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}, s{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    const double chord = std::min(sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w), sqrt(s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w));
    return 4.0 * asin(std::min(1.0, chord / 2.0));
}
} // namespace HumanoidTest
