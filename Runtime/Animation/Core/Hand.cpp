/*
 * Converts between finger muscle values and the rotations of a hand's bones, and sets up or copies
 * those bones' joint axes. Bones are numbered three to a finger and muscles four to a finger, and
 * MuscleFromBone ties the two together for both conversions. A negative entry in m_HandBoneIndex
 * means the hand has no such bone, and the loops over bones skip it. HandPoseSolve works on muscle
 * values alone, mixing in the whole-hand controls.
 */
#include "Runtime/Animation/Core/Hand.h"

namespace trelim
{
namespace hand
{
namespace
{
const char* const kPhalangeNames[kPhalangeCount] = {"Proximal", "Intermediate", "Distal"};

// Per phalanx, the finger muscle (0-3) on the X, Y and Z axes; -1 for none.
const int32_t kPhalangeMuscle[kPhalangeCount][3] = {{-1, 1, 0}, {-1, -1, 2}, {-1, -1, 3}};
// The phalanx each finger muscle drives.
const int32_t kMusclePhalange[kFingerDoFCount] = {0, 0, 1, 2};

// Limits are in degrees: X has no range, Y spreads evenly to both sides and Z closes. The
// pre-rotation is given with w = 1 and is not normalized here.
math::SetupAxesInfo Row(float preY, float preZ, const Vector3f& reference, float spread, float minClose, float maxClose,
                        const Vector3f& sign)
{
    math::SetupAxesInfo info;
    info.m_PreQ = math::_float4(0.0f, preY, preZ, 1.0f);
    info.m_RefDirection = reference;
    info.m_MinDeg = Vector3f(0.0f, -spread, minClose);
    info.m_MaxDeg = Vector3f(0.0f, spread, maxClose);
    info.m_Sgn = sign;
    info.m_Type = 1;
    info.m_FixedAxis = 0;
    return info;
}

const Vector3f kY(0.0f, 1.0f, 0.0f), kZ(0.0f, 0.0f, 1.0f);
const Vector3f kThumbSpreadSign(-1.0f, -1.0f, 1.0f), kThumbSign(-1.0f, 1.0f, 1.0f);
const Vector3f kInnerSpreadSign(-1.0f, -1.0f, -1.0f), kFingerSign(-1.0f, 1.0f, -1.0f);

// Indexed by bone, one group of three rows per finger. Only the first row of each group has a
// non-zero spread, matching the single phalanx with a muscle on Y.
const math::SetupAxesInfo kAxes[kBoneCount] = {
    Row(0.125f, 0.125f, kY, 25.0f, -20.0f, 20.0f, kThumbSpreadSign), Row(-0.2f, 0.0f, kY, 0.0f, -40.0f, 35.0f, kThumbSign),
    Row(-0.2f, 0.0f, kY, 0.0f, -40.0f, 35.0f, kThumbSign),

    Row(0.08f, 0.3f, kZ, 20.0f, -50.0f, 50.0f, kInnerSpreadSign), Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),
    Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),

    Row(0.04f, 0.3f, kZ, 7.5f, -50.0f, 50.0f, kInnerSpreadSign), Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),
    Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),

    Row(-0.04f, 0.3f, kZ, 7.5f, -50.0f, 50.0f, kFingerSign), Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),
    Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),

    Row(-0.08f, 0.3f, kZ, 20.0f, -50.0f, 50.0f, kFingerSign), Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign),
    Row(0.0f, 0.33f, kZ, 0.0f, -45.0f, 45.0f, kFingerSign)};
} // namespace

const char* PhalangeName(uint32_t index) { return index < kPhalangeCount ? kPhalangeNames[index] : nullptr; }

const math::SetupAxesInfo& GetAxeInfo(uint32_t bone) { return kAxes[bone < kBoneCount ? bone : 0]; }

// Bone 4, axis Z (2): 4 % 3 = 1 selects muscle 2 of the finger and 4 / 3 = 1 adds 4, giving 6.
// Axes without a muscle give -1, as do arguments out of range.
int32_t MuscleFromBone(int32_t bone, int32_t dof)
{
    if (bone < 0 || bone >= kBoneCount || dof < 0 || dof > 2)
        return -1;
    const int32_t k = kPhalangeMuscle[bone % kPhalangeCount][dof];
    return k < 0 ? -1 : k + kFingerDoFCount * (bone / kPhalangeCount);
}

// The inverse of MuscleFromBone: muscle 6 is muscle 2 of finger 1, which drives phalanx 1, so the
// bone is 3 * 1 + 1 = 4.
int32_t BoneFromMuscle(int32_t muscle)
{
    if (muscle < 0 || muscle >= kDoFCount)
        return -1;
    return kPhalangeCount * (muscle / kFingerDoFCount) + kMusclePhalange[muscle % kFingerDoFCount];
}

Hand* CreateHand(memory::Allocator& allocator) { return memory::Construct<Hand>(allocator, 4); }

void DestroyHand(Hand* hand, memory::Allocator& allocator)
{
    if (hand != nullptr)
        allocator.Deallocate(hand);
}

// Only the muscles are copied; the destination keeps its own m_Override, m_CloseOpen and m_InOut.
void HandPoseCopy(const HandPose* source, HandPose* destination)
{
    for (int i = 0; i < kDoFCount; ++i)
        destination->m_DoFArray[i] = source->m_DoFArray[i];
}

void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* globalPose, skeleton::Skeleton* skeleton, bool left)
{
    for (int f = 0; f < kFingerCount; ++f)
        for (int p = 0; p < kPhalangeCount; ++p)
        {
            const int bone = kPhalangeCount * f + p;
            const int node = hand->m_HandBoneIndex[bone];
            if (node < 0)
                continue;
            // A phalanx refers to the next one along the finger. The tip, or a bone whose next is
            // unmapped, falls back on the previous one, with a negative factor because that bone
            // lies behind it. With neither neighbour the reference stays -1.
            int reference = -1;
            float factor = 1.0f;
            if (p < kPhalangeCount - 1 && hand->m_HandBoneIndex[bone + 1] >= 0)
                reference = hand->m_HandBoneIndex[bone + 1];
            else if (p > 0 && hand->m_HandBoneIndex[bone - 1] >= 0)
            {
                reference = hand->m_HandBoneIndex[bone - 1];
                factor = -0.75f;
            }
            skeleton::SetupAxes(*skeleton, *globalPose, GetAxeInfo(bone), node, reference, left, factor);
        }
}

void HandCopyAxes(const Hand* sourceHand, const skeleton::Skeleton* sourceSkeleton, const Hand* destinationHand,
                  skeleton::Skeleton* destinationSkeleton)
{
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        const int s = sourceHand->m_HandBoneIndex[bone], d = destinationHand->m_HandBoneIndex[bone];
        if (s < 0 || d < 0)
            continue;
        // Bones are paired by hand index, so the two skeletons may number their nodes differently.
        // Both nodes need an axes entry, and -1 marks a node without one.
        const int sourceAxes = sourceSkeleton->m_Node[s].m_AxesId, destinationAxes = destinationSkeleton->m_Node[d].m_AxesId;
        if (sourceAxes != -1 && destinationAxes != -1)
            destinationSkeleton->m_AxesArray[destinationAxes] = sourceSkeleton->m_AxesArray[sourceAxes];
    }
}

void HandPoseSolve(const HandPose* source, HandPose* destination)
{
    // With m_CloseOpen = 0.5 and a muscle at 0.8, an override of 1 gives 0.5 and an override of 0
    // gives 1.3: the control is added in full and the sum is not clamped. Source and destination
    // may be the same pose, since each output reads just its own muscle and the controls.
    const float keep = 1.0f - source->m_Override;
    for (int f = 0; f < kFingerCount; ++f)
    {
        const int m = kFingerDoFCount * f;
        destination->m_DoFArray[m + 0] = source->m_CloseOpen + keep * source->m_DoFArray[m + 0];
        destination->m_DoFArray[m + 1] = source->m_InOut + keep * source->m_DoFArray[m + 1];
        destination->m_DoFArray[m + 2] = source->m_CloseOpen + keep * source->m_DoFArray[m + 2];
        destination->m_DoFArray[m + 3] = source->m_CloseOpen + keep * source->m_DoFArray[m + 3];
    }
}

void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* pose, skeleton::SkeletonPose* localPose)
{
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        const int node = hand->m_HandBoneIndex[bone];
        if (node < 0)
            continue;
        float v[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            const int muscle = MuscleFromBone(bone, axis);
            v[axis] = muscle < 0 ? 0.0f : pose->m_DoFArray[muscle];
        }
        skeleton::SkeletonSetDoF(*skeleton, *localPose, Vector3f(v[0], v[1], v[2]), node);
    }
}

void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* localPose, HandPose* pose,
                       float offset)
{
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        const int node = hand->m_HandBoneIndex[bone];
        if (node < 0)
            continue;
        const math::_float4 dof = skeleton::SkeletonGetDoF(*skeleton, *localPose, node);
        const float v[3] = {dof.x, dof.y, dof.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            const int muscle = MuscleFromBone(bone, axis);
            // Muscles of unmapped bones keep their old values in pose. Hand2SkeletonPose does not
            // take offset off again, so a round trip needs it to be 0.
            if (muscle >= 0)
                pose->m_DoFArray[muscle] = v[axis] + offset;
        }
    }
}

void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float out[kFingerCount])
{
    for (int f = 0; f < kFingerCount; ++f)
    {
        // Bones that are unmapped or have no axes add nothing, so a finger made up of such bones
        // gives 0.
        float length = 0.0f;
        for (int p = 0; p < kPhalangeCount; ++p)
        {
            const int node = hand->m_HandBoneIndex[kPhalangeCount * f + p];
            if (node < 0)
                continue;
            const math::Axes* axes = skeleton::GetNodeAxes(*skeleton, node);
            if (axes != nullptr)
                length += axes->m_Length;
        }
        out[f] = length;
    }
}
} // namespace hand
} // namespace trelim
