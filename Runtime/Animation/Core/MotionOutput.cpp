/*
 * Copies, blends and layers the root motion and foot data of animation outputs, and converts
 * between velocities and the movement of one time step. Flags and the human mask are turned into
 * groups of active fields, and copy, blend node and override layer all walk those groups through
 * one visitor, each with its own operations. A weighted blend runs Begin, then Node per input,
 * then End, and the rotations are not normalised until End. The delta functions at the bottom read
 * m_DeltaTime, which copying and blending leave alone.
 */
#include "Runtime/Animation/Core/MotionOutput.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"

namespace trelim
{
namespace animation
{
namespace
{
struct Groups
{
    bool root;  // velocities and gravity weight
    bool human; // previous root, feet, target, pivot weight and foot speeds
    bool body;  // mask bit 0: previous root and target
    bool leftFoot;
    bool rightFoot;
};

Groups ActiveGroups(bool hasRootMotion, bool isHuman, const bitset<66u>& mask)
{
    Groups groups;
    groups.body = mask.test(0);
    // A humanoid whose mask has the body bit takes part in the velocities and gravity weight even
    // without root motion; the motion transforms still need hasRootMotion.
    groups.root = hasRootMotion || (isHuman && groups.body);
    groups.human = isHuman;
    groups.leftFoot = human::MaskHasLeftFootGoal(mask);
    groups.rightFoot = human::MaskHasRightFootGoal(mask);
    return groups;
}

void AddScaled(math::_float3& sum, const math::_float3& value, float weight)
{
    sum.x += weight * value.x;
    sum.y += weight * value.y;
    sum.z += weight * value.z;
}

// The rotation is taken in the hemisphere of the sum, so q and -q add up rather than cancel.
void AccumulateX(math::trsX& sum, const math::trsX& x, float weight)
{
    AddScaled(sum.t, x.t, weight);
    // Against the zero sum of the first node the dot product is 0, so that node goes in with its
    // own sign. Scale is not summed and stays at the 1 set by BeginX.
    const float signedWeight = Dot(sum.q, x.q) < 0.0f ? -weight : weight;
    sum.q += signedWeight * x.q;
}

void BeginX(math::trsX& x)
{
    x.t = Vector3f(0.0f, 0.0f, 0.0f);
    // A zero quaternion, not identity: identity would count as an extra pose of weight 1 in the
    // sum.
    x.q = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    x.s = Vector3f(1.0f, 1.0f, 1.0f);
}

void FillX(math::trsX& x, float fill)
{
    // Identity takes up the missing weight. One node of weight 0.5 gives 0.5 q + 0.5 identity,
    // normalised to the rotation halfway to q; with no node at all the result is identity.
    x.q = math::normalize(x.q + Quaternionf(0.0f, 0.0f, 0.0f, fill));
}

float Lerp(float a, float b, float w) { return a + (b - a) * w; }

math::_float3 Lerp(const math::_float3& a, const math::_float3& b, float w)
{
    return math::_float3(Lerp(a.x, b.x, w), Lerp(a.y, b.y, w), Lerp(a.z, b.z, w));
}

void BlendX(math::trsX& a, const math::trsX& b, float w)
{
    a.t = Lerp(a.t, b.t, w);
    // q and -q are the same rotation, so b is flipped to a's side to make the blend take the
    // shorter way. The straight-line mix leaves unit length, hence the normalise after it.
    const Quaternionf bq = Dot(a.q, b.q) < 0.0f ? -b.q : Quaternionf(b.q);
    a.q = math::normalize(a.q + (bq - a.q) * w);
    a.s = Lerp(a.s, b.s, w);
}

void MaxFootSpeeds(MotionOutput* out, const MotionOutput* in)
{
    // The larger speed wins and no weight enters: speeds 3 and 1 give 3, however small the weight
    // of the input that holds the 3.
    out->m_LeftFootSpeedT = fmaxf(out->m_LeftFootSpeedT, in->m_LeftFootSpeedT);
    out->m_LeftFootSpeedQ = fmaxf(out->m_LeftFootSpeedQ, in->m_LeftFootSpeedQ);
    out->m_RightFootSpeedT = fmaxf(out->m_RightFootSpeedT, in->m_RightFootSpeedT);
    out->m_RightFootSpeedQ = fmaxf(out->m_RightFootSpeedQ, in->m_RightFootSpeedQ);
}

void CopyVelocity(math::_float3& out, const math::_float3& in)
{
    out.x = in.x;
    out.y = in.y;
    out.z = in.z;
}

// The fields of the active groups in one order for copy, blend and override: `vector` for the
// velocities, `scalar` for the gravity and pivot weights, `transform` for the transforms, `speeds`
// for the four foot speeds.
template<class OnVector, class OnScalar, class OnTransform, class OnSpeeds>
void VisitGroups(MotionOutput* out, const MotionOutput* in, bool hasRootMotion, bool isHuman, const bitset<66u>& mask, OnVector vector,
                 OnScalar scalar, OnTransform transform, OnSpeeds speeds)
{
    // The groups nest: the previous root and target need both isHuman and mask bit 0, and a foot's
    // transform needs isHuman and its goal bit. The pivot weight and foot speeds depend on isHuman
    // alone.
    const Groups groups = ActiveGroups(hasRootMotion, isHuman, mask);
    if (groups.root)
    {
        vector(out->m_LinearVelocity, in->m_LinearVelocity);
        vector(out->m_AngularVelocity, in->m_AngularVelocity);
        scalar(out->m_GravityWeight, in->m_GravityWeight);
        if (hasRootMotion)
        {
            transform(out->m_MotionX, in->m_MotionX);
            transform(out->m_MotionStartX, in->m_MotionStartX);
            transform(out->m_MotionStopX, in->m_MotionStopX);
        }
    }
    if (groups.human)
    {
        if (groups.body)
        {
            transform(out->m_PrevRootX, in->m_PrevRootX);
            transform(out->m_TargetX, in->m_TargetX);
        }
        if (groups.leftFoot)
            transform(out->m_PrevLeftFootX, in->m_PrevLeftFootX);
        if (groups.rightFoot)
            transform(out->m_PrevRightFootX, in->m_PrevRightFootX);
        scalar(out->m_FeetPivotWeight, in->m_FeetPivotWeight);
        speeds(out, in);
    }
}
} // namespace

void MotionOutputClear(MotionOutput* output)
{
    // With a zero time step the delta setters store zero velocities, so m_DeltaTime has to be set
    // again before they are used.
    output->m_DeltaTime = 0.0f;
    output->m_LinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    output->m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    output->m_MotionX = math::trsX();
    output->m_MotionStartX = math::trsX();
    output->m_MotionStopX = math::trsX();
    output->m_PrevRootX = math::trsX();
    output->m_PrevLeftFootX = math::trsX();
    output->m_PrevRightFootX = math::trsX();
    output->m_TargetX = math::trsX();
    output->m_GravityWeight = 0.0f;
    output->m_FeetPivotWeight = 0.0f;
}

void MotionOutputCopy(MotionOutput* out, const MotionOutput* in, bool hasRootMotion, bool isHuman, const bitset<66u>& mask)
{
    VisitGroups(
        out, in, hasRootMotion, isHuman, mask, CopyVelocity, [](float& a, float b) { a = b; },
        [](math::trsX& a, const math::trsX& b) { a = b; },
        [](MotionOutput* o, const MotionOutput* i) {
            o->m_LeftFootSpeedT = i->m_LeftFootSpeedT;
            o->m_LeftFootSpeedQ = i->m_LeftFootSpeedQ;
            o->m_RightFootSpeedT = i->m_RightFootSpeedT;
            o->m_RightFootSpeedQ = i->m_RightFootSpeedQ;
        });
}

// The flags are not read: the fields are reset whichever groups take part later. m_DeltaTime keeps
// its value.
void MotionOutputBlendBegin(MotionOutput* out, bool, bool)
{
    out->m_LinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    out->m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    BeginX(out->m_MotionX);
    BeginX(out->m_MotionStartX);
    BeginX(out->m_MotionStopX);
    BeginX(out->m_PrevRootX);
    BeginX(out->m_PrevLeftFootX);
    BeginX(out->m_PrevRightFootX);
    BeginX(out->m_TargetX);
    out->m_GravityWeight = 0.0f;
    out->m_FeetPivotWeight = 0.0f;
    out->m_LeftFootSpeedT = 0.0f;
    out->m_LeftFootSpeedQ = 0.0f;
    out->m_RightFootSpeedT = 0.0f;
    out->m_RightFootSpeedQ = 0.0f;
}

void MotionOutputBlendNode(MotionOutput* out, MotionOutput* in, float weight, bool hasRootMotion, bool isHuman, const bitset<66u>& mask)
{
    VisitGroups(
        out, in, hasRootMotion, isHuman, mask,
        [weight](math::_float3& sum, const math::_float3& value) { AddScaled(sum, value, weight); },
        [weight](float& sum, float value) { sum += weight * value; },
        [weight](math::trsX& sum, const math::trsX& x) { AccumulateX(sum, x, weight); }, MaxFootSpeeds);
}

// Needs the same flags and mask as the nodes, since a transform that was summed but is skipped
// here would keep an unnormalised rotation. Velocities and translations are not divided by the
// weight sum, so a total weight of 0.5 leaves them at half strength.
void MotionOutputBlendEnd(MotionOutput* out, bool hasRootMotion, bool isHuman, const bitset<66u>& mask, float& weightSum)
{
    const Groups groups = ActiveGroups(hasRootMotion, isHuman, mask);
    if (groups.root && weightSum > 0.0f)
        out->m_GravityWeight /= weightSum;
    // Weights adding up to more than 1 give no fill, and normalising alone then settles the
    // rotation.
    const float fill = fminf(fmaxf(1.0f - weightSum, 0.0f), 1.0f);
    if (hasRootMotion)
    {
        FillX(out->m_MotionX, fill);
        FillX(out->m_MotionStartX, fill);
        FillX(out->m_MotionStopX, fill);
    }
    if (groups.human)
    {
        if (groups.body)
        {
            FillX(out->m_PrevRootX, fill);
            FillX(out->m_TargetX, fill);
        }
        if (groups.leftFoot)
            FillX(out->m_PrevLeftFootX, fill);
        if (groups.rightFoot)
            FillX(out->m_PrevRightFootX, fill);
        if (weightSum > 0.0f)
            out->m_FeetPivotWeight /= weightSum;
    }
}

void MotionAddOverrideLayer(MotionOutput* out, const MotionOutput* in, float weight, bool hasRootMotion, bool isHuman,
                            const bitset<66u>& mask)
{
    // At full weight the layer replaces the values, foot speeds included; below 1 the foot speeds
    // take the maximum of both instead. With speeds 3 below and 1 in the layer, weight 0.9 gives 3
    // and weight 1 gives 1.
    if (weight >= 1.0f)
    {
        MotionOutputCopy(out, in, hasRootMotion, isHuman, mask);
        return;
    }
    VisitGroups(
        out, in, hasRootMotion, isHuman, mask,
        [weight](math::_float3& a, const math::_float3& b) { CopyVelocity(a, Lerp(a, b, weight)); },
        [weight](float& a, float b) { a = Lerp(a, b, weight); },
        [weight](math::trsX& a, const math::trsX& b) { BlendX(a, b, weight); }, MaxFootSpeeds);
}

math::_float3 MotionOutputGetDeltaPosition(const MotionOutput* output)
{
    return math::_float3(output->m_LinearVelocity * output->m_DeltaTime);
}

math::_float4 MotionOutputGetDeltaRotation(const MotionOutput* output)
{
    // The angular velocity is a rotation vector per second: its direction is the axis, its length
    // the angle in radians.
    const Vector3f v = output->m_AngularVelocity * output->m_DeltaTime;
    const float angle = Magnitude(v);
    // Avoids dividing by zero below; written negated so that a NaN angle also yields identity.
    if (!(angle > 0.0f))
        return math::_float4(0.0f, 0.0f, 0.0f, 1.0f);
    // Scales the vector to length sin(angle / 2). For (0, pi, 0) and a step of 0.5 the angle is pi
    // / 2, which gives (0, 0.707, 0, 0.707).
    const Vector3f axis = v * (sinf(0.5f * angle) / angle);
    return math::_float4(axis.x, axis.y, axis.z, cosf(0.5f * angle));
}

math::trsX MotionOutputGetDeltaTransform(const MotionOutput* output)
{
    return math::trsX(MotionOutputGetDeltaPosition(output), MotionOutputGetDeltaRotation(output), Vector3f(1.0f, 1.0f, 1.0f));
}

void MotionOutputSetDeltaPosition(MotionOutput* output, const math::_float3& position)
{
    // A zero step has no velocity that could express the movement, so zero is stored rather than
    // an infinity or NaN.
    if (output->m_DeltaTime == 0.0f)
        output->m_LinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    else
        output->m_LinearVelocity = Vector3f(position) / output->m_DeltaTime;
}

void MotionOutputSetDeltaRotation(MotionOutput* output, const math::_float4& rotation)
{
    if (output->m_DeltaTime == 0.0f)
    {
        output->m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    const Quaternionf n = math::normalize(rotation);
    const Vector3f axis(n.x, n.y, n.z);
    // For a unit quaternion this length is the sine of half the angle.
    const float s = Magnitude(axis);
    // The angle lies in [0, pi]; the direction is the axis's whatever the sign of w.
    Vector3f vector(0.0f, 0.0f, 0.0f);
    // Rounding can push s just above 1, where asinf returns NaN, hence the fminf. For (0, 0.707,
    // 0, 0.707), asinf gives pi / 4 and the vector is (0, pi / 2, 0); a step of 0.5 then stores
    // (0, pi, 0).
    if (s > 0.0f)
        vector = axis * (2.0f * asinf(fminf(s, 1.0f)) / s);
    output->m_AngularVelocity = vector / output->m_DeltaTime;
}

void MotionOutputSetDeltaTransform(MotionOutput* output, const math::trsX& delta)
{
    // m_DeltaTime must already hold the step, as both setters divide by it. The scale of `delta`
    // is ignored.
    MotionOutputSetDeltaPosition(output, delta.t);
    MotionOutputSetDeltaRotation(output, delta.q);
}
} // namespace animation
} // namespace trelim
