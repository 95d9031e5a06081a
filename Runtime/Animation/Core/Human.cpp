/*
 * Maps the 24 human bones and 52 body muscles onto skeleton nodes and carries poses between muscle
 * values and the nodes' degrees of freedom. Constant tables indexed by human bone number hold
 * masses, axis set-up and muscles; the muscle table serves both directions of the pose conversion,
 * and its inverse is built from it at start-up. Functions reach a node through m_HumanBoneIndex,
 * where a negative entry means an absent bone, and reach its axes through NodeAxes. The pose
 * conversions test a node only for being negative, so a loaded record has to pass IsValidHuman
 * first, which runs IsValidSkeleton before it uses the node count.
 */
#include "Runtime/Animation/Core/Human.h"

#include <string.h>

#include "Runtime/Animation/Core/FastMath.h"

namespace trelim
{
namespace
{
// An index is within a count when it is -1 (none) or below the count. Tested without a branch, for
// loops over whole arrays: -1 moves to 0, an index within the count to 1..count and any other above
// the bound (no int32 index reaches 2^31, so the bound is the count up to that and any other
// negative index lands above it).
inline uint32_t IndexBound(uint32_t count) { return count < 0x80000000u ? count : 0x80000000u; }
// With a count of 5, index -1 becomes 0 and 4 becomes 5, both within the bound; 5 becomes 6 and -2
// becomes 0xFFFFFFFF, both outside. With a count of 0 only -1 passes.
inline uint32_t IsOutside(int32_t index, uint32_t bound) { return (uint32_t)index + 1u > bound ? 1u : 0u; }

// The number of entries of the fixed array `indices` that are not within the count. The whole
// groups of four are a loop of a known count, which the compiler turns into vector compares.
template<size_t N>
uint32_t IndicesOutside(const int32_t (&indices)[N], uint32_t count)
{
    const uint32_t bound = IndexBound(count);
    // The 24 human bones fill six groups and leave no remainder; the 15 finger bones give 12 here
    // and 3 in the second loop.
    constexpr size_t kGroups = N / 4 * 4;
    uint32_t outside = 0;
    for (size_t i = 0; i < kGroups; ++i)
        outside += IsOutside(indices[i], bound);
    for (size_t i = kGroups; i < N; ++i)
        outside += IsOutside(indices[i], bound);
    return outside;
}
} // namespace

namespace human
{
// Indexed by human bone. The last three bones weigh nothing, so their absence needs no transfer in
// HumanAdjustMass.
const float kHumanBoneDefaultMass[kBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f,
                                                 24.0f, 1.0f,  4.0f,  0.5f, 0.5f, 2.0f, 2.0f, 1.5f,
                                                 1.5f,  0.5f,  0.5f,  0.2f, 0.2f, 0.0f, 0.0f, 0.0f};

namespace
{
// The default masses as fractions of the whole, divided once: every human record (one a read of a
// stored avatar) starts from them, and the TV's FPU divides one float at a time.
struct DefaultMassFractions
{
    float values[kBoneCount];
    DefaultMassFractions()
    {
        for (int i = 0; i < kBoneCount; ++i)
            values[i] = kHumanBoneDefaultMass[i] / 82.5f;
    }
};
} // namespace

// A fresh record maps no bone and no collider. The masses are still those of a complete body until
// HumanAdjustMass runs, which needs the bone indices filled in first.
Human::Human()
{
    // A function-local static is built once, on the first construction, and the language guards
    // that against concurrent first calls.
    static const DefaultMassFractions fractions;
    memcpy(m_HumanBoneMass, fractions.values, sizeof(m_HumanBoneMass));
    for (int i = 0; i < kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
    }
}

namespace
{
// Per human bone, the muscle on its X, Y and Z axes (-1 for none).
const int32_t kBoneMuscle[kBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};

// The optional bones are 8, 9, 11, 12 and 19 to 23. Making another bone optional also means
// deciding where its mass goes in HumanAdjustMass and its motion in
// HumanPoseAdjustForMissingBones.
const bool kRequired[kBoneCount] = {true,  true, true, true, true, true, true, true,  false, false, true,  false,
                                    false, true, true, true, true, true, true, false, false, false, false, false};

// Each entry is a human bone index, not a skeleton node, so it still has to go through
// m_HumanBoneIndex.
const int32_t kTDoFParents[kTDoFCount] = {0, 7, 8, 0, 0, 8, 8};

// Where each muscle sits: bone * 3 + axis, built from the bone table so the two never disagree.
struct MuscleCells
{
    // The bone table names each muscle from 0 to 51 exactly once, so none of the -1 values set
    // first remains. A muscle listed twice would keep only the later bone.
    int32_t cell[kMuscleCount];
    MuscleCells()
    {
        for (int32_t& c : cell)
            c = -1;
        // Bone 10 has muscle 9 on axis 2, so cell[9] is 3 * 10 + 2 = 32; the lookups get back 32 /
        // 3 = 10 and 32 % 3 = 2.
        for (int b = 0; b < kBoneCount; ++b)
            for (int a = 0; a < 3; ++a)
                if (kBoneMuscle[b][a] >= 0)
                    cell[kBoneMuscle[b][a]] = 3 * b + a;
    }
};
// Filled during static initialisation, so lookups by muscle belong after that stage and not in
// another file's static initialisers.
const MuscleCells kMuscleCells;

// The limits are given in degrees. Each row built here gets type 1; only the fixed axis and the
// vectors vary.
math::SetupAxesInfo Row(const math::_float4& pre, const Vector3f& reference, const Vector3f& minimum, const Vector3f& maximum,
                        const Vector3f& sign, int32_t fixedAxis)
{
    math::SetupAxesInfo info;
    info.m_PreQ = pre;
    info.m_RefDirection = reference;
    info.m_MinDeg = minimum;
    info.m_MaxDeg = maximum;
    info.m_Sgn = sign;
    info.m_Type = 1;
    info.m_FixedAxis = fixedAxis;
    return info;
}

// These shared values must stay above kHumanAxes: objects at namespace scope in one file are
// initialised in order of definition, and the rows copy them.
const math::_float4 kNoPre(0.0f, 0.0f, 0.0f, 1.0f);
const Vector3f kPlusX(1, 0, 0), kMinusX(-1, 0, 0), kPlusY(0, 1, 0), kPlusZ(0, 0, 1), kOnes(1, 1, 1);
const Vector3f kTrunkMin(-40, -40, -40), kTrunkMax(40, 40, 40);

// Rows follow the human bone numbers. Left and right partners share their limits and differ in
// signs and, for the arms, in the pre-rotation: rows 1 and 2 differ only in (1, 1, 1) against (-1,
// -1, 1). From row 1 on, an axis with both limits 0 is one without a muscle in kBoneMuscle, as Y
// is for bone 3, so the two tables have to change together.
const math::SetupAxesInfo kHumanAxes[kBoneCount] = {
    Row(kNoPre, kMinusX, kTrunkMin, kTrunkMax, kOnes, 0),
    Row(math::_float4(-0.268f, 0, 0, 1), kPlusX, Vector3f(-60, -60, -90), Vector3f(60, 60, 50), kOnes, 0),
    Row(math::_float4(-0.268f, 0, 0, 1), kPlusX, Vector3f(-60, -60, -90), Vector3f(60, 60, 50), Vector3f(-1, -1, 1), 0),
    Row(math::_float4(0.839f, 0, 0, 1), kPlusX, Vector3f(-90, 0, -80), Vector3f(90, 0, 80), Vector3f(1, 1, -1), 0),
    Row(math::_float4(0.839f, 0, 0, 1), kPlusX, Vector3f(-90, 0, -80), Vector3f(90, 0, 80), Vector3f(-1, 1, -1), 0),
    Row(kNoPre, kPlusX, Vector3f(0, -30, -50), Vector3f(0, 30, 50), kOnes, -2),
    Row(kNoPre, kPlusX, Vector3f(0, -30, -50), Vector3f(0, 30, 50), Vector3f(1, -1, 1), -2),
    Row(kNoPre, kMinusX, kTrunkMin, kTrunkMax, kOnes, 0),
    Row(kNoPre, kMinusX, kTrunkMin, kTrunkMax, kOnes, 0),
    Row(kNoPre, kMinusX, kTrunkMin, kTrunkMax, kOnes, 0),
    Row(kNoPre, kMinusX, kTrunkMin, kTrunkMax, kOnes, 2),
    Row(kNoPre, kPlusZ, Vector3f(0, -15, -15), Vector3f(0, 15, 30), Vector3f(1, 1, -1), 0),
    Row(kNoPre, kPlusZ, Vector3f(0, -15, -15), Vector3f(0, 15, 30), kOnes, 0),
    Row(math::_float4(0, 0.268f, 0.364f, 1), kPlusZ, Vector3f(-90, -100, -60), Vector3f(90, 100, 100), Vector3f(1, 1, -1), 0),
    Row(math::_float4(0, -0.268f, -0.364f, 1), kPlusZ, Vector3f(-90, -100, -60), Vector3f(90, 100, 100), Vector3f(-1, 1, 1), 0),
    Row(math::_float4(0, 0.839f, 0, 1), kPlusY, Vector3f(-90, 0, -80), Vector3f(90, 0, 80), Vector3f(1, 1, -1), 0),
    Row(math::_float4(0, -0.839f, 0, 1), kPlusY, Vector3f(-90, 0, -80), Vector3f(90, 0, 80), Vector3f(-1, 1, 1), 0),
    Row(kNoPre, kPlusZ, Vector3f(0, -40, -80), Vector3f(0, 40, 80), Vector3f(1, 1, -1), 0),
    Row(kNoPre, kPlusZ, Vector3f(0, -40, -80), Vector3f(0, 40, 80), kOnes, 0),
    Row(kNoPre, kPlusX, Vector3f(0, 0, -50), Vector3f(0, 0, 50), kOnes, 3),
    Row(kNoPre, kPlusX, Vector3f(0, 0, -50), Vector3f(0, 0, 50), kOnes, 3),
    Row(kNoPre, kPlusX, Vector3f(0, -20, -10), Vector3f(0, 20, 15), Vector3f(1, 1, -1), 3),
    Row(kNoPre, kPlusX, Vector3f(0, -20, -10), Vector3f(0, 20, 15), Vector3f(1, -1, -1), 3),
    Row(math::_float4(0.09f, 0, 0, 1), kPlusX, Vector3f(0, -10, -10), Vector3f(0, 10, 10), Vector3f(1, 1, -1), 3)};

bool Absent(const Human* human, int bone) { return human->m_HumanBoneIndex[bone] < 0; }

// Moves mass only when the source bone is absent, and keeps the total unchanged. Zeroing the
// source makes a second call harmless, as it then adds 0.
void MoveMass(Human* human, int from, int to)
{
    if (!Absent(human, from))
        return;
    human->m_HumanBoneMass[to] += human->m_HumanBoneMass[from];
    human->m_HumanBoneMass[from] = 0.0f;
}

// Adds to what the target already holds instead of replacing it, then clears the source so that a
// repeated fold adds nothing.
void Fold(float* dof, int from, int to, float factor)
{
    dof[to] += factor * dof[from];
    dof[from] = 0.0f;
}

// Takes a skeleton node, not a human bone. The result points at the skeleton's own record, which
// HumanCopyAxes relies on to write through it.
const math::Axes* NodeAxes(const Human* human, int32_t node)
{
    const skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    // The negative test comes before the cast, and an absent bone's -1 therefore ends here as
    // null, which spares the callers a test of their own.
    if (skeleton == nullptr || node < 0 || (uint32_t)node >= skeleton->m_Count)
        return nullptr;
    return skeleton::GetNodeAxes(*skeleton, node);
}
} // namespace

bool RequiredBone(uint32_t bone) { return bone < kBoneCount && kRequired[bone]; }

int32_t MuscleFromBone(int32_t bone, int32_t dof)
{
    if (bone < 0 || bone >= kBoneCount || dof < 0 || dof > 2)
        return -1;
    return kBoneMuscle[bone][dof];
}

// The range is tested before the division because -1 / 3 is 0 in C++, which would name bone 0
// instead of none.
int32_t BoneFromMuscle(int32_t muscle) { return muscle < 0 || muscle >= kMuscleCount ? -1 : kMuscleCells.cell[muscle] / 3; }
int32_t AxisFromMuscle(int32_t muscle) { return muscle < 0 || muscle >= kMuscleCount ? -1 : kMuscleCells.cell[muscle] % 3; }
int32_t BoneParentFromTDoF(int32_t tdof) { return tdof < 0 || tdof >= kTDoFCount ? -1 : kTDoFParents[tdof]; }
// A reference has to refer to some row, so a bone outside the table gets row 0; the caller cannot
// tell that from a real request for bone 0.
const math::SetupAxesInfo& GetAxeInfo(uint32_t bone) { return kHumanAxes[bone < kBoneCount ? bone : 0]; }

// Only a failure to allocate the record itself gives null. If an array finds no room, the human is
// still returned with that count at 0, so a caller that needs the entries has to compare the
// counts.
Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator)
{
    Human* human = memory::Construct<Human>(allocator, 8);
    if (human == nullptr)
        return nullptr;
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    if (handleCount != 0)
    {
        human->m_Handles = memory::ConstructArray<Handle>(allocator, handleCount, Handle(), 8);
        // The count follows the allocation, which keeps the rule IsValidHuman tests: a count other
        // than 0 has an array behind it.
        human->m_HandlesCount = human->m_Handles.IsNull() ? 0 : handleCount;
    }
    if (colliderCount != 0)
    {
        human->m_ColliderArray = memory::ConstructArray<math::Collider>(allocator, colliderCount, math::Collider(), 8);
        human->m_ColliderCount = human->m_ColliderArray.IsNull() ? 0 : colliderCount;
    }
    return human;
}

// Takes the same allocator that CreateHuman used. The arrays go before the record, since the
// pointers to them are stored inside it.
void DestroyHuman(Human* human, memory::Allocator& allocator)
{
    if (human == nullptr)
        return;
    if (!human->m_Handles.IsNull())
        allocator.Deallocate(human->m_Handles.Get());
    if (!human->m_ColliderArray.IsNull())
        allocator.Deallocate(human->m_ColliderArray.Get());
    allocator.Deallocate(human);
}

void HumanAdjustMass(Human* human)
{
    // The order matters: Chest has to collect from Neck and shoulders before it passes its own
    // mass on, or their share would end on an absent bone. With all four absent and the default
    // weights, Chest grows from 24 to 24 + 1 + 0.5 + 0.5 = 26 and Spine from 2.5 to 28.5, each as
    // a fraction of 82.5.
    MoveMass(human, 9, 8);   // Neck into Chest
    MoveMass(human, 11, 8);  // shoulders into Chest
    MoveMass(human, 12, 8);
    MoveMass(human, 8, 7);   // Chest, with what it took, into Spine
    MoveMass(human, 19, 5);  // toes into feet
    MoveMass(human, 20, 6);
}

math::Axes GetAxes(const Human* human, int32_t bone)
{
    if (bone < 0 || bone >= kBoneCount)
        return math::Axes();
    const math::Axes* axes = NodeAxes(human, human->m_HumanBoneIndex[bone]);
    return axes != nullptr ? *axes : math::Axes();
}

void HumanCopyAxes(const Human* source, Human* destination)
{
    const skeleton::Skeleton* from = source->m_Skeleton.Get();
    skeleton::Skeleton* to = destination->m_Skeleton.Get();
    for (int bone = 0; bone < kBoneCount; ++bone)
    {
        // The match is by human bone, so the two skeletons may number their nodes differently. A
        // bone without axes on either side leaves the destination as it was.
        const math::Axes* s = NodeAxes(source, source->m_HumanBoneIndex[bone]);
        const math::Axes* d = NodeAxes(destination, destination->m_HumanBoneIndex[bone]);
        if (s != nullptr && d != nullptr && from != nullptr && to != nullptr)
            *const_cast<math::Axes*>(d) = *s;
    }
}

void GetMuscleRange(const Human* human, int32_t muscle, float& min, float& max)
{
    // A muscle outside the range becomes bone -1, for which GetAxes gives the default axes, so the
    // call still returns a range.
    const math::Axes axes = GetAxes(human, BoneFromMuscle(muscle));
    // AxisFromMuscle gives -1 for such a muscle, which would index before the arrays below; axis 0
    // is read instead.
    const int axis = muscle < 0 || muscle >= kMuscleCount ? 0 : AxisFromMuscle(muscle);
    const float minimum[3] = {axes.m_Limit.m_Min.x, axes.m_Limit.m_Min.y, axes.m_Limit.m_Min.z};
    const float maximum[3] = {axes.m_Limit.m_Max.x, axes.m_Limit.m_Max.y, axes.m_Limit.m_Max.z};
    min = minimum[axis];
    max = maximum[axis];
}

// The post-rotation is multiplied on the right, and the order matters because quaternion products
// do not commute. The result is normalised even when the node has no axes.
math::_float4 AddAxis(const Human* human, int32_t node, const math::_float4& q)
{
    const math::Axes* axes = NodeAxes(human, node);
    return math::normalize(axes != nullptr ? Quaternionf(q) * Quaternionf(axes->m_PostQ) : Quaternionf(q));
}

math::_float4 RemoveAxis(const Human* human, int32_t node, const math::_float4& q)
{
    const math::Axes* axes = NodeAxes(human, node);
    // The conjugate is the inverse of a unit quaternion, so with a unit m_PostQ this undoes
    // AddAxis: (q * p) * conjugate(p) = q.
    return math::normalize(axes != nullptr ? Quaternionf(q) * Conjugate(Quaternionf(axes->m_PostQ)) : Quaternionf(q));
}

// The bone indexes the arrays directly, so it must be 0 to 23, and a mapped bone needs a skeleton
// that is present.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose, int32_t bone)
{
    const int node = human->m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    float v[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const int muscle = kBoneMuscle[bone][axis];
        // An axis without a muscle is written as 0, not left alone: bone 3 sets (muscle 22, 0,
        // muscle 21).
        v[axis] = muscle < 0 ? 0.0f : pose->m_DoFArray[muscle];
    }
    skeleton::SkeletonSetDoF(*human->m_Skeleton, *localPose, Vector3f(v[0], v[1], v[2]), node);
}

void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose)
{
    // Bone 0 has no muscles, so including it would hand three zeros to SkeletonSetDoF for its
    // node.
    for (int bone = 1; bone < kBoneCount; ++bone)
        Human2SkeletonPose(human, pose, localPose, bone);
    // Both the flag and the pointer are needed: a hand may be stored without being claimed, and is
    // then left out of the pose.
    if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
        hand::Hand2SkeletonPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), &pose->m_LeftHandPose, localPose);
    if (human->m_HasRightHand && !human->m_RightHand.IsNull())
        hand::Hand2SkeletonPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), &pose->m_RightHandPose, localPose);
}

// The reverse of Human2SkeletonPose for one bone. Muscles of an absent bone keep whatever the pose
// held, so the caller must give them a value beforehand. What the node holds on an axis without a
// muscle is dropped.
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose, int32_t bone)
{
    const int node = human->m_HumanBoneIndex[bone];
    if (node < 0)
        return;
    const math::_float4 dof = skeleton::SkeletonGetDoF(*human->m_Skeleton, *localPose, node);
    const float v[3] = {dof.x, dof.y, dof.z};
    for (int axis = 0; axis < 3; ++axis)
        if (kBoneMuscle[bone][axis] >= 0)
            pose->m_DoFArray[kBoneMuscle[bone][axis]] = v[axis];
}

void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose)
{
    for (int bone = 1; bone < kBoneCount; ++bone)
        Skeleton2HumanPose(human, localPose, pose, bone);
    if (human->m_HasLeftHand && !human->m_LeftHand.IsNull())
        hand::Skeleton2HandPose(human->m_LeftHand.Get(), human->m_Skeleton.Get(), localPose, &pose->m_LeftHandPose, 0.0f);
    if (human->m_HasRightHand && !human->m_RightHand.IsNull())
        hand::Skeleton2HandPose(human->m_RightHand.Get(), human->m_Skeleton.Get(), localPose, &pose->m_RightHandPose, 0.0f);
}

// Works on the muscle values in place, so it belongs before Human2SkeletonPose, which skips absent
// bones and would lose their motion.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose)
{
    float* dof = pose->m_DoFArray;
    // Neck motion goes to the Head, although HumanAdjustMass gives the Neck's mass to the Chest.
    // Muscles 6 to 8 and 9 to 11 both run Z, Y, X, so adding the same i to each start pairs equal
    // axes.
    if (Absent(human, 9))
        for (int i = 0; i < 3; ++i)
            Fold(dof, 6 + i, 9 + i, 1.0f);
    // The Chest's muscles 3 to 5 go to the Spine's 0 to 2, again axis for axis.
    if (Absent(human, 8))
        for (int i = 0; i < 3; ++i)
            Fold(dof, 3 + i, 0 + i, 1.0f);
    // A shoulder's raise and swing pass to the upper arm, scaled to the arm's larger range.
    if (Absent(human, 11))
    {
        Fold(dof, 34, 36, 0.15f);
        Fold(dof, 35, 37, 0.28125f);
    }
    if (Absent(human, 12))
    {
        Fold(dof, 43, 45, 0.15f);
        Fold(dof, 44, 46, 0.28125f);
    }
}

float HumanGetFootHeight(const Human* human, bool left)
{
    const math::Axes* axes = NodeAxes(human, human->m_HumanBoneIndex[left ? kLeftFoot : kRightFoot]);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

math::_float4 HumanGetFootBottom(const Human* human, bool left) { return math::_float4(HumanGetFootHeight(human, left), 0.0f, 0.0f, 0.0f); }

bool IsValidHuman(const Human& human)
{
    const skeleton::Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || !skeleton::IsValidSkeleton(*skeleton))
        return false;
    // The node count bounds the human and finger bone indices below, so the skeleton has to be
    // checked before it is read.
    const uint32_t nodes = skeleton->m_Count;
    const skeleton::SkeletonPose* pose = human.m_SkeletonPose.Get();
    // The pose needs one transform for each node. A null array is accepted only when there are no
    // nodes.
    if (pose == nullptr || pose->m_Count != nodes || (nodes != 0 && pose->m_X.IsNull()))
        return false;
    if (human.m_ColliderCount != 0 && human.m_ColliderArray.IsNull())
        return false;
    if (human.m_HandlesCount != 0 && human.m_Handles.IsNull())
        return false;
    // Both arrays are counted in full and the sums added; at most 24 + 24 faults cannot overflow.
    // Without colliders, each collider index has to be -1.
    if (IndicesOutside(human.m_HumanBoneIndex, nodes) + IndicesOutside(human.m_ColliderIndex, human.m_ColliderCount) != 0)
        return false;
    for (const OffsetPtr<hand::Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
    {
        // The loop goes over the addresses of the two members, so comparing the address tells
        // which flag belongs to this hand.
        const bool claimed = hand == &human.m_LeftHand ? human.m_HasLeftHand : human.m_HasRightHand;
        if (hand->IsNull())
        {
            if (claimed)
                return false;
            continue;
        }
        // A hand that is present is checked even when its flag is off, so setting the flag later
        // does not bring in unchecked indices.
        if (IndicesOutside((*hand)->m_HandBoneIndex, nodes) != 0)
            return false;
    }
    return true;
}
} // namespace human

namespace skeleton
{
bool IsValidSkeleton(const Skeleton& skeleton)
{
    const uint32_t count = skeleton.m_Count;
    if (count != 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return false;
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.IsNull())
        return false;
    // An empty skeleton is valid, and leaving here keeps the read of nodes[0] below within the
    // array.
    if (count == 0)
        return true;
    // A parent comes before its child: walks up the tree end at the root. Every node is looked at
    // and the faults counted, without a branch a node.
    const Node* nodes = skeleton.m_Node.Get();
    const uint32_t axes = IndexBound(skeleton.m_AxesCount);
    // The root is handled apart because it alone must have parent -1; an axes index of -1 is
    // allowed for any node.
    uint32_t faults = (nodes[0].m_ParentId != -1 ? 1u : 0u) + IsOutside(nodes[0].m_AxesId, axes);
    // Groups of four nodes, each lane's faults counted on its own: a loop of a known count the
    // compiler turns into vector compares over the four nodes.
    uint32_t lanes[4] = {0, 0, 0, 0};
    uint32_t i = 1;
    // Written as a subtraction because i + 4 could wrap for a huge count, while i never passes
    // count here. With 6 nodes, one group takes nodes 1 to 4 and the last loop takes node 5.
    for (; count - i >= 4; i += 4)
    {
        const Node* group = nodes + i;
        // The cast turns a negative parent into a huge number, so one comparison refuses both a
        // later parent and a second root: node 5 accepts parents 0 to 4 and refuses 5 and -1.
        for (uint32_t k = 0; k < 4; ++k)
            lanes[k] += ((uint32_t)group[k].m_ParentId >= i + k ? 1u : 0u) + IsOutside(group[k].m_AxesId, axes);
    }
    for (; i < count; ++i)
        faults += ((uint32_t)nodes[i].m_ParentId >= i ? 1u : 0u) + IsOutside(nodes[i].m_AxesId, axes);
    return faults + lanes[0] + lanes[1] + lanes[2] + lanes[3] == 0;
}
} // namespace skeleton
} // namespace trelim
