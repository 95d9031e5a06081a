/*
 * Solves short joint chains by bending the lower joints to suit a distance and then turning the
 * top joint toward the goal. Each function reads positions from the global pose and writes its
 * result to the local pose, which leaves parts of the global pose out of date, so it has to be
 * recomputed before the next function reads it. The two adjust functions work on the same three
 * joints: one turns the bend toward a hint, the other lengthens the chain.
 */
#include "Runtime/Animation/Core/SkeletonIK.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/SkeletonAxes.h"

namespace trelim
{
namespace skeleton
{
void Skeleton2BoneIK(const Skeleton& skeleton, int a, int b, int c, const Vector3f& goal, float weight, SkeletonPose& local,
                     SkeletonPose& global)
{
    const Quaternionf qa0 = local.m_X[a].q;
    const Quaternionf qb0 = local.m_X[b].q;

    // The middle joint keeps its twist, loses its y swing and keeps 90 % of its z swing, so that
    // the chain is never quite straight.
    const math::_float4 dof = SkeletonGetDoF(skeleton, local, b);
    SkeletonSetDoF(skeleton, local, Vector3f(dof.x, 0.0f, 0.9f * dof.z), b);
    SkeletonPoseComputeGlobal(skeleton, local, global, c, a);

    const Vector3f A = global.m_X[a].t, B = global.m_X[b].t, C = global.m_X[c].t;
    const Vector3f u = B - A, v = C - B;
    const float upper = Magnitude(u), lower = Magnitude(v);
    const Vector3f bendAxis = Cross(u, v);
    // Collinear or zero-length bones have no bend plane: the middle joint is left as it is.
    if (upper > 0.0f && lower > 0.0f && Dot(bendAxis, bendAxis) > 0.0f)
    {
        const float current = math::triangleAngle(Magnitude(C - A), upper, lower);
        const float target = math::triangleAngle(Magnitude(goal - A), upper, lower);
        const Vector3f n = math::normalize(bendAxis);
        // A quaternion takes half the turn. For an angle of 120 degrees at b and a wanted 90, h is
        // 15 and r turns the lower bone by 30 degrees about the bend normal, which closes the
        // joint.
        const float h = (current - target) * 0.5f;
        const float sinH = math::fastSin(h);
        const Quaternionf r(n.x * sinH, n.y * sinH, n.z * sinH, math::fastCos(h));
        global.m_X[b].q = math::normalize(r * global.m_X[b].q);
    }
    SkeletonPoseComputeLocal(skeleton, global, local, b, b);
    // b is blended before a is aimed, so the aim below uses the end position that the weighted
    // bend really gives.
    local.m_X[b].q = math::nlerpShortest(qb0, local.m_X[b].q, weight);
    SkeletonPoseComputeGlobal(skeleton, local, global, c, a);

    const Vector3f E = global.m_X[c].t;
    global.m_X[a].q = math::normalize(math::normalize(math::arcRotation(E - A, goal - A)) * global.m_X[a].q);
    SkeletonPoseComputeLocal(skeleton, global, local, a, a);
    // At a weight of 0.5, keep is 0.0625, so a is almost fully aimed while b is only halfway.
    const float keep = math::fastPow(1.0f - weight, 4.0f);
    local.m_X[a].q = math::nlerpShortest(local.m_X[a].q, qa0, keep);
}

void Skeleton3BoneIK(const Skeleton& skeleton, int a, int b, int c, const Vector3f& goal, float weight, SkeletonPose& local,
                     SkeletonPose& global)
{
    if (!(weight > 0.0f))
        return;
    const math::Axes* axesA = GetNodeAxes(skeleton, a);
    const math::Axes* axesB = GetNodeAxes(skeleton, b);
    const math::Axes* axesC = GetNodeAxes(skeleton, c);
    if (axesA == nullptr || axesB == nullptr || axesC == nullptr)
        return;
    const Quaternionf qa0 = local.m_X[a].q, qb0 = local.m_X[b].q, qc0 = local.m_X[c].q;

    const float length = axesA->m_Length + axesB->m_Length + axesC->m_Length;
    float reach = length > 0.0f ? Magnitude(global.m_X[a].t - goal) / length : 1.0f;
    reach = reach < 0.0f ? 0.0f : (reach > 1.0f ? 1.0f : reach);
    // A reach of 1 gives a curl of 1, 0.5 gives 2 * 0.0625 - 1 = -0.875 and 0 gives -1, so the z
    // value can run across its whole limit range.
    const float curl = 2.0f * math::fastPow(reach, 4.0f) - 1.0f;
    SkeletonSetDoF(skeleton, local, Vector3f(0.0f, 0.0f, curl), b);
    SkeletonSetDoF(skeleton, local, Vector3f(0.0f, 0.0f, curl), c);
    // a has not moved yet, so recomputing from b down is enough.
    SkeletonPoseComputeGlobal(skeleton, local, global, c, b);

    const Vector3f A = global.m_X[a].t;
    const Vector3f E = SkeletonNodeEndPoint(skeleton, c, global);
    global.m_X[a].q = math::normalize(math::arcRotation(E - A, goal - A)) * global.m_X[a].q;
    SkeletonPoseComputeLocal(skeleton, global, local, a, a);

    local.m_X[a].q = math::nlerpShortest(qa0, local.m_X[a].q, weight);
    local.m_X[b].q = math::nlerpShortest(qb0, local.m_X[b].q, weight);
    local.m_X[c].q = math::nlerpShortest(qc0, local.m_X[c].q, weight);
}

void Skeleton2BoneAdjustHint(const Skeleton& skeleton, int a, int b, int c, const Vector3f& hint, float weight,
                             SkeletonPose& local, SkeletonPose& global, float bendThreshold)
{
    const Vector3f A = global.m_X[a].t, B = global.m_X[b].t, C = global.m_X[c].t;
    const float span = Magnitude(C - A);
    if (!(span > 0.0f))
        return;
    const Vector3f n = (C - A) / span;
    // Only the parts perpendicular to the line a-c are compared. Unless they are opposite, the arc
    // between them turns about that line and leaves c in place.
    const Vector3f pB = (B - A) - n * Dot(B - A, n);
    const Vector3f pH = (hint - A) - n * Dot(hint - A, n);
    const float bend = Magnitude(pB);
    // A hint on the line a-c gives no side; rounding leaves a tiny offset in any direction, so
    // offsets within float precision of the hint's distance count as on the line.
    if (!(bend > 0.0f) || !(Magnitude(pH) > 1e-6f * Magnitude(hint - A)))
        return;
    const float m = bendThreshold * (Magnitude(B - A) + Magnitude(C - B));
    if (!(bend > m))
        return;
    // The correction fades in as the bend grows from m to 2m.
    const float fade = bend > 2.0f * m ? 1.0f : 1.0f - (2.0f * m - bend) / (2.0f * m - m);
    // With m = 0.1 and a bend of 0.15, fade is 1 - 0.05 / 0.1 = 0.5. Scaling x, y and z but not w
    // and then normalizing shortens the turn: 90 degrees at s = 0.5 becomes about 53.
    const float s = weight * fade;
    Quaternionf r = math::arcRotation(pB, pH);
    r.x *= s;
    r.y *= s;
    r.z *= s;
    global.m_X[a].q = math::normalize(r * global.m_X[a].q);
    SkeletonPoseComputeLocal(skeleton, global, local, a, a);
}

void Skeleton2BoneAdjustLength(const Skeleton& skeleton, int a, int b, int c, const Vector3f& goal, float stretch,
                               SkeletonPose& local, SkeletonPose& global)
{
    (void)skeleton;
    const Vector3f A = global.m_X[a].t, B = global.m_X[b].t, C = global.m_X[c].t;
    const float length = Magnitude(B - A) + Magnitude(C - B);
    if (!(length > 0.0f))
        return;
    const float ratio = Magnitude(goal - A) / length;
    if (!(ratio > 1.0f - stretch))
        return;
    // s rises from 0 at a ratio of 1 - stretch to 1 at 1 + stretch. With a stretch of 0.1, a ratio
    // of 1.0 gives s = 0.5 and a factor of 1 + 0.1 * 0.25 = 1.025.
    float s = (ratio - (1.0f - stretch)) / (2.0f * stretch);
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float factor = 1.0f + stretch * (s * s);
    local.m_X[b].t = local.m_X[b].t * factor;
    local.m_X[c].t = local.m_X[c].t * factor;
}
} // namespace skeleton
} // namespace trelim
