/*
 * Moves rotation a joint cannot hold to its neighbour in the chain while keeping the lower bone's
 * orientation. Each fix gets its nodes from Chain, sets the chain root to identity in C, and
 * rebuilds global rotations in C from L. The two iterating fixes then measure the error as a
 * half-angle tangent, remove it from the lower bone, turn the upper bone to make up for it, and
 * finish the pass with AlignAndRestore; HumanFixTwist does a single step without iterating.
 */
#include "Runtime/Animation/Core/HumanFixes.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace trelim
{
namespace human
{
namespace
{
// One counter per thread, so fixes on different threads do not mix. The two iterating fixes reset
// it on entry, even when Chain then fails; HumanFixTwist leaves it alone.
thread_local int32_t t_LastPasses = 0;

const float kDegrees = 57.29578f;

// Half-angle tangents of a rotation read as swing times twist, where a is the twist and ySwing and
// zSwing undo the mixing b = y + z * a, c = z - y * a. For a = 0.5, b = 0.4, c = 0.2 the swings
// are 0.3 / 1.25 = 0.24 and 0.4 / 1.25 = 0.32.
struct Tangent
{
    float a, b, c;
    float ySwing() const { return (b - a * c) / (1.0f + a * a); }
    float zSwing() const { return (c + a * b) / (1.0f + a * a); }
};

Tangent TangentOf(const math::Axes& axes, const Quaternionf& q)
{
    const Quaternionf qa = math::normalize(Conjugate(Quaternionf(axes.m_PreQ)) * q * Quaternionf(axes.m_PostQ));
    // Near a half turn w approaches 0; the floor of 1e-6 keeps the divisions finite.
    const float w = fabsf(qa.w) < 1e-6f ? 1e-6f : qa.w;
    return Tangent{qa.x / w, qa.y / w, qa.z / w};
}

// The tangent is of half the angle, hence the 2: a tangent of 1 reads as about 90 degrees.
float Degrees(float tangent) { return fabsf(2.0f * math::fastAtan2(tangent, 1.0f)) * kDegrees; }

Quaternionf FromFrame(const math::Axes& axes, const Quaternionf& qa)
{
    return math::normalize(Quaternionf(axes.m_PreQ) * qa * Conjugate(Quaternionf(axes.m_PostQ)));
}

// The chain's nodes, or false when a bone is unmapped, has no axes or the top has no parent.
bool Chain(const Human* human, int32_t top, int32_t end, int& topNode, int& endNode, int& root)
{
    if (top < 0 || top >= kBoneCount || end < 0 || end >= kBoneCount)
        return false;
    topNode = human->m_HumanBoneIndex[top];
    endNode = human->m_HumanBoneIndex[end];
    if (topNode < 0 || endNode < 0)
        return false;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    root = skeleton.m_Node[topNode].m_ParentId;
    return root >= 0 && skeleton::GetNodeAxes(skeleton, topNode) != nullptr && skeleton::GetNodeAxes(skeleton, endNode) != nullptr;
}
// The last steps every fix shares: the upper bone re-aimed along its direction at the start (only
// its twist stays changed), then the lower bone given back its orientation in the chain root.
void AlignAndRestore(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int upperNode,
                     const Quaternionf& upper0, int lowerNode, const Quaternionf& lower0)
{
    Quaternionf aligned = L->m_X[upperNode].q;
    skeleton::SkeletonAlign(skeleton, upper0, aligned, upperNode);
    L->m_X[upperNode].q = aligned;
    // C has to be rebuilt before lower0 goes in, because the lower bone's new local rotation is
    // derived from its parent in C.
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, lowerNode, upperNode);
    C->m_X[lowerNode].q = lower0;
    skeleton::SkeletonPoseComputeLocalQ(skeleton, *C, *L, lowerNode, lowerNode);
}
} // namespace

int32_t LastFixPasses() { return t_LastPasses; }

void HumanFixMidDoF(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int32_t top, int32_t middle, float threshold,
                    int32_t maxPasses)
{
    t_LastPasses = 0;
    int topNode, midNode, root;
    if (!Chain(human, top, middle, topNode, midNode, root))
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const math::Axes& ax = *skeleton::GetNodeAxes(skeleton, midNode);
    C->m_X[root].q = Quaternionf::identity();
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, midNode, topNode);
    // Both targets are taken once, before the loop, so passes do not drift: top0 is local, mid0
    // relative to the chain root.
    const Quaternionf top0 = L->m_X[topNode].q, mid0 = C->m_X[midNode].q;
    float prev = 360.0f;
    for (int pass = 0; pass < maxPasses; ++pass)
    {
        const Tangent t = TangentOf(ax, L->m_X[midNode].q);
        // A growing error stops the loop only below ten thresholds: with threshold 0.5, a rise
        // from 4 to 4.5 stops it, one from 20 to 25 does not.
        const float err = Degrees(t.ySwing());
        // Not below a NaN error either: a pose that reads NaN is left as it is.
        if (!(err >= threshold) || (err < 10.0f * threshold && err > prev))
            break;
        prev = err;
        t_LastPasses = pass + 1;
        const float z = t.zSwing();
        // The same twist and z swing with a y swing of 0, which leaves b = a * z and c = z.
        L->m_X[midNode].q = FromFrame(ax, math::normalize(Quaternionf(t.a, t.a * z, z, 1.0f)));
        skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, midNode, midNode);
        L->m_X[topNode].q = math::normalize(mid0 * Conjugate(Quaternionf(C->m_X[midNode].q)) * Quaternionf(L->m_X[topNode].q));
        AlignAndRestore(skeleton, L, C, topNode, top0, midNode, mid0);
    }
}

void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int32_t middle, int32_t end, float threshold,
                    int32_t maxPasses)
{
    t_LastPasses = 0;
    int midNode, endNode, root;
    if (!Chain(human, middle, end, midNode, endNode, root))
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    const math::Axes& axM = *skeleton::GetNodeAxes(skeleton, midNode);
    const math::Axes& axE = *skeleton::GetNodeAxes(skeleton, endNode);
    C->m_X[root].q = Quaternionf::identity();
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, endNode, midNode);
    const Quaternionf mid0 = L->m_X[midNode].q, end0 = C->m_X[endNode].q;
    const Quaternionf Zm = Quaternionf(axM.m_PreQ) * Conjugate(Quaternionf(axM.m_PostQ));
    const Quaternionf Ze = Quaternionf(axE.m_PreQ) * Conjugate(Quaternionf(axE.m_PostQ));
    float prev = 360.0f;
    for (int pass = 0; pass < maxPasses; ++pass)
    {
        const Tangent t = TangentOf(axE, L->m_X[endNode].q);
        const float err = Degrees(t.a);
        // Pass 0 replaces both rotations, so its error is no measure for pass 1; growth counts
        // from pass 2 on.
        if (!(err >= threshold) || (pass > 1 && err > prev))
            break;
        t_LastPasses = pass + 1;
        if (pass == 0)
        {
            L->m_X[midNode].q = Zm;
            L->m_X[endNode].q = Ze;
            skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, endNode, midNode);
        }
        else
        {
            L->m_X[endNode].q = FromFrame(axE, math::normalize(Quaternionf(0.0f, t.ySwing(), t.zSwing(), 1.0f)));
            skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, endNode, endNode);
        }
        // Turns the middle bone by what the end bone lost, which brings the end back to end0.
        L->m_X[midNode].q = math::normalize(end0 * Conjugate(Quaternionf(C->m_X[endNode].q)) * Quaternionf(L->m_X[midNode].q));
        AlignAndRestore(skeleton, L, C, midNode, mid0, endNode, end0);
        prev = err;
    }
}

void HumanFixTwist(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C, int32_t top, int32_t end, float factor)
{
    int topNode, endNode, root;
    if (!Chain(human, top, end, topNode, endNode, root))
        return;
    const skeleton::Skeleton& skeleton = *human->m_Skeleton;
    C->m_X[root].q = Quaternionf::identity();
    skeleton::SkeletonPoseComputeGlobalQ(skeleton, *L, *C, endNode, topNode);
    const Quaternionf top0 = L->m_X[topNode].q, end0 = C->m_X[endNode].q;
    // x is the twist: at 0.6 with factor 0.5 the top keeps 0.3, and restoring end0 pushes the rest
    // into the end bone.
    const math::_float4 d = skeleton::SkeletonGetDoF(skeleton, *L, topNode);
    skeleton::SkeletonSetDoF(skeleton, *L, Vector3f(d.x * factor, d.y, d.z), topNode);
    AlignAndRestore(skeleton, L, C, topNode, top0, endNode, end0);
}

void TwistSolve(const Human* human, skeleton::SkeletonPose* L, skeleton::SkeletonPose* C)
{
    // Lower segments go first. An upper segment then hands its share to a lower bone already dealt
    // with, which keeps it; in the other order that share would be split again on the way to the
    // hand or foot.
    const struct
    {
        int32_t top, end;
        float factor;
    } segments[8] = {{15, 17, human->m_ForeArmTwist}, {13, 15, human->m_ArmTwist},      {16, 18, human->m_ForeArmTwist},
                     {14, 16, human->m_ArmTwist},     {3, 5, human->m_LegTwist},        {1, 3, human->m_UpperLegTwist},
                     {4, 6, human->m_LegTwist},       {2, 4, human->m_UpperLegTwist}};
    for (const auto& segment : segments)
        HumanFixTwist(human, L, C, segment.top, segment.end, segment.factor);
}
} // namespace human
} // namespace trelim
