/*
 * Derives body measures from a global skeleton pose by treating each mapped bone as a point mass.
 * Bone centres feed the mass centre, which joins the torso frame of hips and upper arms to form
 * the root transform. HumanSetupAxes stores that root, the scale and the bone axes;
 * HumanSetupCollider has to follow it, since it sizes colliders from the axes' lengths. The
 * collider transforms then rely on the slot index written there. A negative node index marks an
 * unmapped bone throughout.
 */
#include "Runtime/Animation/Core/HumanBody.h"

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace trelim
{
namespace human
{
namespace
{
// Left and right bones are neighbours, so adding 2 steps down a limb on the same side: 1, 3, 5 for
// the left leg, 11, 13, 15, 17 for the left arm. The b + 2, b - 2 and b - 14 lookups below depend
// on these numbers.
enum
{
    kHips = 0, kLeftUpperLeg = 1, kRightUpperLeg = 2, kLeftLowerLeg = 3, kRightLowerLeg = 4, kSpine = 7, kChest = 8, kNeck = 9,
    kHead = 10, kLeftShoulder = 11, kRightShoulder = 12, kLeftUpperArm = 13, kRightUpperArm = 14, kLeftLowerArm = 15,
    kRightLowerArm = 16, kLeftToes = 19, kRightToes = 20, kLeftEye = 21, kRightEye = 22, kJaw = 23
};

const int32_t kGoalBones[kGoalCount][4] = {{5, 1, 3, 5}, {6, 2, 4, 6}, {17, 13, 15, 17}, {18, 14, 16, 18}};

bool Has(const Human* human, int bone) { return human->m_HumanBoneIndex[bone] >= 0; }
int NodeOf(const Human* human, int bone) { return human->m_HumanBoneIndex[bone]; }
// An unmapped bone yields the origin instead of indexing the pose with a negative node. The spine
// and chest cases test Has first so that this zero is not averaged in.
Vector3f P(const Human* human, const skeleton::SkeletonPose* pose, int bone)
{
    const int node = NodeOf(human, bone);
    return node < 0 ? Vector3f(0.0f, 0.0f, 0.0f) : Vector3f(pose->m_X[node].t);
}

// The collider rows: translation y, scale y and z as multiples of (L, H or S), type, motion, limits.
enum Unit { kL, kH, kS, kOne };
// One bone's collider in proportions, so it fits any body size. The x scale and offset come from
// HumanSetupCollider instead. limit holds min x, max x, max y and max z, read only when limits is
// true.
struct ColliderRow
{
    float ty; Unit tyUnit;
    float sy; Unit syUnit;
    float sz; Unit szUnit;
    uint32_t type;
    uint32_t motion[3];
    bool limits;
    float limit[4];
    bool headScale; // the head's x scale is 0.6 S, not L
};

// Indexed by human bone, so rows must stay in bone order. L is the bone's length, H the distance
// between the upper legs and S between the upper arms: with S = 0.4 a foot gets y offset -0.2125 *
// 0.4 = -0.085, y scale 0.34 and z scale 0.16.
const ColliderRow kColliderRows[kBoneCount] = {
    {0, kL, 1, kH, 1.5f, kH, 1, {0, 0, 0}, false, {0, 0, 0, 0}, false},                 // Hips
    {0, kL, 0.175f, kL, 1, kOne, 4, {2, 2, 2}, true, {-70, 10, 45, 60}, false},          // LeftUpperLeg
    {0, kL, 0.175f, kL, 1, kOne, 4, {2, 2, 2}, true, {-70, 10, 45, 60}, false},          // RightUpperLeg
    {0, kL, 0.175f, kL, 1, kOne, 4, {2, 1, 2}, true, {0, 130, 0, 10}, false},            // LeftLowerLeg
    {0, kL, 0.175f, kL, 1, kOne, 4, {2, 1, 2}, true, {0, 130, 0, 10}, false},            // RightLowerLeg
    {-0.2125f, kS, 0.85f, kS, 0.4f, kS, 1, {2, 2, 2}, true, {-45, 20, 30, 50}, false},   // LeftFoot
    {-0.2125f, kS, 0.85f, kS, 0.4f, kS, 1, {2, 2, 2}, true, {-45, 20, 30, 50}, false},   // RightFoot
    {0, kL, 0.8f, kH, 1.2f, kH, 2, {2, 2, 2}, true, {-7, 7, 7, 7}, false},               // Spine
    {0, kL, 0.6f, kS, 1, kS, 1, {2, 2, 2}, true, {-11, 11, 11, 11}, false},              // Chest
    {0.1f, kL, 0.33f, kL, 0.33f, kL, 2, {2, 2, 2}, true, {-10, 10, 20, 5}, false},       // Neck
    {0.12f, kS, 0.45f, kS, 0.4f, kS, 2, {2, 2, 2}, true, {-5, 8, 20, 10}, true},         // Head
    {0, kL, 0.2f, kS, 0.1f, kS, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false},               // LeftShoulder
    {0, kL, 0.2f, kS, 0.1f, kS, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false},               // RightShoulder
    {0, kL, 0.25f, kL, 1, kOne, 4, {2, 2, 2}, true, {-100, 100, 20, 45}, false},         // LeftUpperArm
    {0, kL, 0.25f, kL, 1, kOne, 4, {2, 2, 2}, true, {-100, 100, 20, 45}, false},         // RightUpperArm
    {0, kL, 0.25f, kL, 1, kOne, 4, {2, 1, 2}, true, {-130, 0, 5, 20}, false},            // LeftLowerArm
    {0, kL, 0.25f, kL, 1, kOne, 4, {2, 1, 2}, true, {0, 130, 5, 20}, false},             // RightLowerArm
    {0, kL, 0.2f, kL, 0.5f, kL, 1, {2, 2, 2}, true, {-30, 30, 40, 25}, false},           // LeftHand
    {0, kL, 0.2f, kL, 0.5f, kL, 1, {2, 2, 2}, true, {-30, 30, 40, 25}, false},           // RightHand
    {-0.1f, kS, 0.2f, kS, 0.4f, kS, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false},           // LeftToes
    {-0.1f, kS, 0.2f, kS, 0.4f, kS, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false},           // RightToes
    {0, kL, 1, kOne, 1, kOne, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false},                 // LeftEye
    {0, kL, 1, kOne, 1, kOne, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false},                 // RightEye
    {0, kL, 1, kOne, 1, kOne, 0, {0, 0, 0}, false, {0, 0, 0, 0}, false}};                // Jaw

float Scaled(float factor, Unit unit, float L, float H, float S)
{
    switch (unit)
    {
        case kL: return factor * L;
        case kH: return factor * H;
        case kS: return factor * S;
        default: return factor;
    }
}

// A non-null result also proves that m_ColliderIndex[bone] may index m_ColliderArray, which both
// collider transforms do without another test.
const math::Axes* AxesOfBone(const Human* human, int32_t bone)
{
    if (bone < 0 || bone >= kBoneCount || human->m_HumanBoneIndex[bone] < 0 || human->m_ColliderIndex[bone] < 0 ||
        (uint32_t)human->m_ColliderIndex[bone] >= human->m_ColliderCount)
        return nullptr;
    return skeleton::GetNodeAxes(*human->m_Skeleton, human->m_HumanBoneIndex[bone]);
}
} // namespace

int32_t GoalBoneIndex(int32_t goal, int32_t which)
{
    return goal < 0 || goal >= kGoalCount || which < 0 || which > 3 ? -1 : kGoalBones[goal][which];
}

// A limb segment's centre is the midpoint between its joint and the next one down, at bone + 2.
// Feet, hands, head and other bones without a case use their own joint; an index out of range
// gives zero.
math::_float4 HumanComputeBoneMassCenter(const Human* human, const skeleton::SkeletonPose* pose, int32_t bone)
{
    Vector3f c(0.0f, 0.0f, 0.0f);
    switch (bone)
    {
        case kHips: c = (P(human, pose, kLeftUpperLeg) + P(human, pose, kRightUpperLeg) + P(human, pose, kSpine)) / 3.0f; break;
        case kLeftUpperLeg:
        case kRightUpperLeg: c = (P(human, pose, bone) + P(human, pose, bone + 2)) / 2.0f; break;
        case kLeftLowerLeg:
        case kRightLowerLeg: c = (P(human, pose, bone) + P(human, pose, bone + 2)) / 2.0f; break;
        case kSpine:
            // Without a chest this segment covers the torso, so the centre shifts towards the
            // arms; the weights 0.1 + 0.45 + 0.45 sum to 1. A spine at y = 1.0 with both arms at
            // 1.4 gives 0.1 + 1.26 = 1.36.
            c = Has(human, kChest) ? (P(human, pose, kSpine) + P(human, pose, kChest)) / 2.0f
                                   : P(human, pose, kSpine) * 0.1f + (P(human, pose, kLeftUpperArm) + P(human, pose, kRightUpperArm)) * 0.45f;
            break;
        case kChest:
            // If the neck or a shoulder is unmapped, its zero position would pull the centre to
            // the origin, so the upper arms stand in.
            c = Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder)
                    ? (P(human, pose, kChest) + P(human, pose, kNeck) + P(human, pose, kLeftShoulder) + P(human, pose, kRightShoulder)) / 4.0f
                    : (P(human, pose, kChest) + P(human, pose, kLeftUpperArm) + P(human, pose, kRightUpperArm)) / 3.0f;
            break;
        case kNeck: c = (P(human, pose, kNeck) + P(human, pose, kHead)) / 2.0f; break;
        case kLeftShoulder:
        case kRightShoulder:
        case kLeftUpperArm:
        case kRightUpperArm:
        case kLeftLowerArm:
        case kRightLowerArm: c = (P(human, pose, bone) + P(human, pose, bone + 2)) / 2.0f; break;
        default:
            if (bone >= 0 && bone < kBoneCount)
                c = P(human, pose, bone);
            break;
    }
    return math::_float4(c.x, c.y, c.z, 0.0f);
}

// Unmapped bones add neither position nor mass, so the sum is divided by the mass actually
// gathered: 2 units at y = 1.0 and 1 unit at y = 0.4 give 2.4 / 3 = 0.8.
math::_float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* pose)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    for (int b = 0; b < kBoneCount; ++b)
    {
        if (!Has(human, b))
            continue;
        const math::_float4 c = HumanComputeBoneMassCenter(human, pose, b);
        sum = sum + Vector3f(c.x, c.y, c.z) * human->m_HumanBoneMass[b];
        mass += human->m_HumanBoneMass[b];
    }
    if (!(mass > 0.0f))
        return math::_float4(0.0f, 0.0f, 0.0f, 0.0f);
    return math::_float4(sum.x / mass, sum.y / mass, sum.z / mass, 0.0f);
}

// A scalar about the mass centre, not about an axis: a bone of mass 2 at distance 0.5 adds 2 *
// 0.25 = 0.5. The segments' own extent is not counted.
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* pose)
{
    const math::_float4 center = HumanComputeMassCenter(human, pose);
    float inertia = 0.0f;
    for (int b = 0; b < kBoneCount; ++b)
    {
        if (!Has(human, b))
            continue;
        const math::_float4 c = HumanComputeBoneMassCenter(human, pose, b);
        const Vector3f d(c.x - center.x, c.y - center.y, c.z - center.z);
        inertia += human->m_HumanBoneMass[b] * Dot(d, d);
    }
    return inertia;
}

// Up runs from the middle of the hips to the middle of the upper arms, right is the left-to-right
// direction summed over both, and their cross product points forward. This frame becomes a
// quaternion taken relative to the stored root rotation.
math::_float4 HumanComputeOrientation(const Human* human, const skeleton::SkeletonPose* pose)
{
    const Vector3f L = P(human, pose, kLeftUpperLeg), R = P(human, pose, kRightUpperLeg);
    const Vector3f LA = P(human, pose, kLeftUpperArm), RA = P(human, pose, kRightUpperArm);
    // A zero vector stays zero through normalize: the frame is then all zeros and the first branch
    // gives the identity, never NaN.
    const Vector3f up = math::normalize((LA + RA) / 2.0f - (L + R) / 2.0f);
    const Vector3f right = math::normalize((R - L) + (RA - LA));
    // right need not be perpendicular to up, so z and x can be shorter than 1 and q has to be
    // normalized afterwards.
    const Vector3f z = Cross(right, up), x = Cross(up, z), y = up;
    const float m00 = x.x, m01 = y.x, m02 = z.x, m10 = x.y, m11 = y.y, m12 = z.y, m20 = x.z, m21 = y.z, m22 = z.z;
    Quaternionf q;
    // The diagonal's signs choose a form whose leading term is at least 1, so q cannot vanish. A
    // half turn about y has diagonal -1, 1, -1: the third form gives y = 1 + 1 + 1 + 1 = 4, zeros
    // elsewhere, and normalizes to (0, 1, 0, 0).
    if (m00 >= 0.0f)
        q = m11 + m22 >= 0.0f ? Quaternionf(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22)
                              : Quaternionf(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    else
        q = m11 - m22 >= 0.0f ? Quaternionf(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20)
                              : Quaternionf(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    q = math::normalize(q);
    return math::normalize(q * Conjugate(Quaternionf(human->m_RootX.q)));
}

math::trsX HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* pose)
{
    const math::_float4 c = HumanComputeMassCenter(human, pose);
    return math::trsX(Vector3f(c.x, c.y, c.z), HumanComputeOrientation(human, pose), Vector3f(1.0f, 1.0f, 1.0f));
}

void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* pose)
{
    // Identity first, because HumanComputeOrientation divides by this rotation; otherwise a second
    // call would measure the pose against the previous root.
    human->m_RootX = math::trsX();
    human->m_RootX = HumanComputeRootXform(human, pose);
    // The scale is the height of the mass centre above y = 0 in the default pose.
    human->m_Scale = human->m_RootX.t.y;
    skeleton::Skeleton& skeleton = *human->m_Skeleton;
    if (!human->m_SkeletonPose.IsNull())
        skeleton::SkeletonPoseComputeLocal(skeleton, *pose, *human->m_SkeletonPose);
    for (int b = 0; b < kBoneCount; ++b)
    {
        const int node = NodeOf(human, b);
        if (node < 0)
            continue;
        // Bones inside a chain refer to the next joint with factor 1. Head, hands and toes end a
        // chain, so they refer back to a joint above with another factor. A negative reference
        // means no node.
        int reference = -1;
        float factor = 1.0f;
        switch (b)
        {
            case kHips: reference = NodeOf(human, kSpine); break;
            case kLeftUpperLeg:
            case kRightUpperLeg:
            case kLeftLowerLeg:
            case kRightLowerLeg: reference = NodeOf(human, b + 2); break;
            case kLeftFoot:
            case kRightFoot: factor = -pose->m_X[node].t.y; break;
            case kSpine:
                reference = Has(human, kChest) ? NodeOf(human, kChest) : (Has(human, kNeck) ? NodeOf(human, kNeck) : NodeOf(human, kHead));
                break;
            case kChest: reference = Has(human, kNeck) ? NodeOf(human, kNeck) : NodeOf(human, kHead); break;
            case kNeck: reference = NodeOf(human, kHead); break;
            case kHead:
                // The nearest mapped joint below the head is taken, and the factor shrinks the
                // further down it lies.
                if (Has(human, kNeck))
                {
                    reference = NodeOf(human, kNeck);
                    factor = -1.0f;
                }
                else if (Has(human, kChest))
                {
                    reference = NodeOf(human, kChest);
                    factor = -0.5f;
                }
                else
                {
                    reference = NodeOf(human, kSpine);
                    factor = -0.25f;
                }
                break;
            case kLeftShoulder:
            case kRightShoulder:
            case kLeftUpperArm:
            case kRightUpperArm:
            case kLeftLowerArm:
            case kRightLowerArm: reference = NodeOf(human, b + 2); break;
            case kLeftHand:
            case kRightHand:
                reference = NodeOf(human, b - 2);
                factor = -0.5f;
                break;
            case kLeftToes:
            case kRightToes:
                reference = NodeOf(human, b - 14);
                factor = 0.5f;
                break;
            default: factor = 0.1f; break; // eyes and jaw
        }
        skeleton::SetupAxes(skeleton, *pose, GetAxeInfo((uint32_t)b), node, reference, true, factor);
    }
}

void HumanSetupCollider(Human* human, const skeleton::SkeletonPose* pose)
{
    const float H = Magnitude(P(human, pose, kLeftUpperLeg) - P(human, pose, kRightUpperLeg));
    const float S = Magnitude(P(human, pose, kLeftUpperArm) - P(human, pose, kRightUpperArm));
    uint32_t n = 0;
    for (int b = 0; b < kBoneCount; ++b)
    {
        // Slots are handed out without gaps: with bone 3 unmapped, bones 0, 1, 2 and 4 take slots
        // 0 to 3. Once the array is full, further bones keep the m_ColliderIndex they had.
        if (!Has(human, b) || n >= human->m_ColliderCount)
            continue;
        human->m_ColliderIndex[b] = (int32_t)n;
        math::Collider& c = human->m_ColliderArray[n];
        const float L = GetAxes(human, b).m_Length;
        const ColliderRow& row = kColliderRows[b];
        c.m_X.s.x = row.headScale ? 0.6f * S : L;
        // Bones extend along x from their joint, so the collider is centred half a length out; the
        // hips stay on their joint.
        c.m_X.t.x = b == kHips ? 0.0f : L / 2.0f;
        c.m_X.t.y = Scaled(row.ty, row.tyUnit, L, H, S);
        c.m_X.s.y = Scaled(row.sy, row.syUnit, L, H, S);
        c.m_X.s.z = Scaled(row.sz, row.szUnit, L, H, S);
        c.m_Type = row.type;
        c.m_XMotionType = row.motion[0];
        c.m_YMotionType = row.motion[1];
        c.m_ZMotionType = row.motion[2];
        if (row.limits)
        {
            c.m_MinLimitX = row.limit[0];
            c.m_MaxLimitX = row.limit[1];
            c.m_MaxLimitY = row.limit[2];
            c.m_MaxLimitZ = row.limit[3];
        }
        ++n;
    }
}

// The post rotation takes the bone's rotation into the axes frame, in which the collider's
// transform is given; x keeps its translation and scale.
math::trsX HumanGetColliderXform(const Human* human, const math::trsX& x, int32_t bone)
{
    const math::Axes* axes = AxesOfBone(human, bone);
    if (axes == nullptr)
        return math::trsX();
    math::trsX frame = x;
    frame.q = math::normalize(Quaternionf(x.q) * Quaternionf(axes->m_PostQ));
    return math::mul(frame, human->m_ColliderArray[human->m_ColliderIndex[bone]].m_X);
}

// Undoes HumanGetColliderXform in reverse: the collider's rotation, its offset turned by what
// remains, then the post rotation. Scale is ignored and returned as 1, so the round trip restores
// only bone transforms of unit scale.
math::trsX HumanSubColliderXform(const Human* human, const math::trsX& cx, int32_t bone)
{
    const math::Axes* axes = AxesOfBone(human, bone);
    if (axes == nullptr)
        return math::trsX();
    const math::trsX& C = human->m_ColliderArray[human->m_ColliderIndex[bone]].m_X;
    const Quaternionf q1 = Quaternionf(cx.q) * Conjugate(Quaternionf(C.q));
    const Vector3f t = Vector3f(cx.t) - RotateVectorByQuat(q1, Vector3f(C.t));
    return math::trsX(t, math::normalize(q1 * Conjugate(Quaternionf(axes->m_PostQ))), Vector3f(1.0f, 1.0f, 1.0f));
}

// Identity for a handle out of range, an unmapped parent bone or a human without a stored pose.
// The axes frame takes only the node's position and turned rotation, with scale 1, while the
// handle goes through the node's full transform.
math::trsX NormalizedHandleX(const Human* human, int32_t handle)
{
    if (handle < 0 || (uint32_t)handle >= human->m_HandlesCount || human->m_SkeletonPose.IsNull())
        return math::trsX();
    const Handle& h = human->m_Handles[handle];
    const int bone = h.m_ParentHumanIndex;
    const int node = bone >= 0 && bone < kBoneCount ? NodeOf(human, bone) : -1;
    if (node < 0)
        return math::trsX();
    const math::trsX& x = human->m_SkeletonPose->m_X[node];
    const math::trsX g = math::mul(x, h.m_X);
    const math::trsX frame(x.t, AddAxis(human, node, x.q), Vector3f(1.0f, 1.0f, 1.0f));
    return math::invMul(frame, g);
}

math::_float4 HumanGetGoalOrientationOffset(Goal goal)
{
    switch (goal)
    {
        case kLeftFootGoal:
        case kRightFootGoal: return math::_float4(0.5f, -0.5f, 0.5f, 0.5f);
        case kLeftHandGoal: return math::_float4(0.707107f, 0.0f, 0.707107f, 0.0f);
        case kRightHandGoal: return math::_float4(0.0f, 0.707107f, 0.0f, 0.707107f);
    }
    return math::_float4(0.0f, 0.0f, 0.0f, 1.0f);
}

// goal must be one of the four goals, since it indexes kGoalBones directly.
math::_float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* pose, Goal goal)
{
    const Vector3f mid = P(human, pose, kGoalBones[goal][kGoalMid]);
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return math::_float4(mid.x, mid.y, mid.z, 0.0f);
    const int end = NodeOf(human, kGoalBones[goal][kGoalEnd]);
    const Quaternionf qa = end < 0 ? Quaternionf::identity() : Quaternionf(AddAxis(human, end, pose->m_X[end].q));
    // Steps from the knee against the foot frame's y axis; a knee at y = 0.5 with scale 1 and an
    // unmapped foot gives 0.25.
    const Vector3f hint = mid - RotateVectorByQuat(qa, Vector3f(0.0f, 1.0f, 0.0f)) * (0.25f * human->m_Scale);
    return math::_float4(hint.x, hint.y, hint.z, 0.0f);
}
} // namespace human
} // namespace trelim
