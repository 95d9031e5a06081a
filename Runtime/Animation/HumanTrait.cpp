/*
 * Answers questions about human bones and muscles by flat index: names, parents, the muscle behind
 * a bone's axis, default limits, and where an avatar keeps a bone or its collider. Both numberings
 * run body first, then left fingers, then right fingers. The lookups pick the range, subtract its
 * start, ask the core's body or hand tables and add the start back to a found index.
 * InitializeClass builds the two name lists and CleanupClass drops them; outside that span the
 * list getters return empty vectors, while the other lookups do not use the lists.
 */
#include "Runtime/Animation/HumanTrait.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Hand.h"
#include "Runtime/Animation/Core/Human.h"

namespace HumanTrait
{
namespace
{
// Both lists are owned here and are null whenever the class is not initialised.
std::vector<OstraStr>* s_BoneNames = nullptr;
std::vector<OstraStr>* s_MuscleNames = nullptr;

// The body's hierarchy as scripts see it: each bone's nearest human ancestor in a full rig.
const int kBodyParent[kBodyBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8, 8, 11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};

// Side, finger and part ("Left Index Distal", "Right Thumb Spread"); the bare side prefix beyond
// the hand's `count` entries of `perFinger` parts each.
OstraStr FingerPartName(bool left, int index, int count, int perFinger, const char* (*part)(uint32_t))
{
    OstraStr name(left ? "Left " : "Right ");
    if (index < 0 || index >= count)
        return name;
    // Division picks the finger and the remainder picks the part: with three parts per finger,
    // index 5 is finger 1, part 2.
    name += trelim::hand::FingerName((uint32_t)(index / perFinger));
    name += " ";
    name += part((uint32_t)(index % perFinger));
    return name;
}

OstraStr FingerBoneName(bool left, int index)
{
    return FingerPartName(left, index, kFingerBoneCount, trelim::hand::kPhalangeCount, &trelim::hand::PhalangeName);
}

OstraStr FingerMuscleName(bool left, int index)
{
    return FingerPartName(left, index, kFingerMuscleCount, trelim::hand::kFingerDoFCount, &trelim::hand::FingerDoFName);
}

// The axis record's limit, in degrees, of the axis the muscle drives on its bone.
float DefaultLimit(int muscle, bool maximum)
{
    // The muscle leads to its bone, and the bone's three axes are then tried until one leads back
    // to the same muscle. An unknown muscle, or one no axis answers to, gives 0.
    const int bone = BoneFromMuscle(muscle);
    if (bone < 0)
        return 0.0f;
    for (int dof = 0; dof < 3; ++dof)
    {
        if (MuscleFromBone(bone, dof) != muscle)
            continue;
        // One table of finger axes serves both hands. The remainder folds the right hand onto the
        // left, so the fifth finger bone of either hand reads entry 4; this relies on the two
        // finger ranges following the body one after the other.
        const math::SetupAxesInfo& info = bone < kBodyBoneCount
                                              ? trelim::human::GetAxeInfo((uint32_t)bone)
                                              : trelim::hand::GetAxeInfo((uint32_t)((bone - kBodyBoneCount) % kFingerBoneCount));
        const math::_float3& limit = maximum ? info.m_MaxDeg : info.m_MinDeg;
        return dof == 0 ? limit.x : (dof == 1 ? limit.y : limit.z);
    }
    return 0.0f;
}

const trelim::human::Human* HumanOf(const Avatar& avatar)
{
    const trelim::animation::AvatarConstant* constant = avatar.GetAsset();
    // A generic avatar has a constant but no human to offer, so callers must be ready for null.
    if (constant == nullptr || !avatar.IsHuman())
        return nullptr;
    return constant->m_Human.Get();
}
} // namespace

void InitializeClass()
{
    // Dropping any earlier lists first lets a repeated call rebuild them without leaking.
    CleanupClass();
    s_MuscleNames = new std::vector<OstraStr>();
    s_MuscleNames->reserve(MuscleCount);
    // The position in the list is the flat muscle index, so the order of body, left and right must
    // agree with the finger start constants used by the lookups.
    for (int i = 0; i < kBodyMuscleCount; ++i)
        s_MuscleNames->push_back(Body::GetMuscleName(i));
    for (int i = 0; i < kFingerMuscleCount; ++i)
        s_MuscleNames->push_back(FingerMuscleName(true, i));
    for (int i = 0; i < kFingerMuscleCount; ++i)
        s_MuscleNames->push_back(FingerMuscleName(false, i));

    s_BoneNames = new std::vector<OstraStr>();
    s_BoneNames->reserve(BoneCount);
    // The bones follow the same order, for the same reason.
    for (int i = 0; i < kBodyBoneCount; ++i)
        s_BoneNames->push_back(Body::GetBoneName(i));
    for (int i = 0; i < kFingerBoneCount; ++i)
        s_BoneNames->push_back(FingerBoneName(true, i));
    for (int i = 0; i < kFingerBoneCount; ++i)
        s_BoneNames->push_back(FingerBoneName(false, i));
}

void CleanupClass()
{
    delete s_BoneNames;
    delete s_MuscleNames;
    // Clearing the pointers makes the getters return empty lists and turns a second cleanup into a
    // no-op.
    s_BoneNames = nullptr;
    s_MuscleNames = nullptr;
}

std::vector<OstraStr> GetBoneName()
{
    // Returned by value, so a caller's list outlives CleanupClass and changing it does not touch
    // the shared one.
    return s_BoneNames != nullptr ? *s_BoneNames : std::vector<OstraStr>();
}

std::vector<OstraStr> GetMuscleName()
{
    return s_MuscleNames != nullptr ? *s_MuscleNames : std::vector<OstraStr>();
}

namespace Body
{
OstraStr GetBoneName(int index)
{
    // The sign is tested before the cast, because -1 would become 4294967295 as an unsigned index.
    const char* name = index >= 0 ? trelim::human::BoneName((uint32_t)index) : nullptr;
    return OstraStr(name);
}
OstraStr GetMuscleName(int index)
{
    const char* name = index >= 0 ? trelim::human::MuscleName((uint32_t)index) : nullptr;
    return OstraStr(name);
}
} // namespace Body

namespace LeftFinger
{
// The index in the finger namespaces counts within one hand from 0, not along the flat numbering.
OstraStr GetBoneName(int index) { return FingerBoneName(true, index); }
OstraStr GetMuscleName(int index) { return FingerMuscleName(true, index); }
} // namespace LeftFinger

namespace RightFinger
{
OstraStr GetBoneName(int index) { return FingerBoneName(false, index); }
OstraStr GetMuscleName(int index) { return FingerMuscleName(false, index); }
} // namespace RightFinger

bool RequiredBone(int bone)
{
    // Finger bones lie past the body range, so they are never reported as required.
    return bone >= 0 && bone < kBodyBoneCount && trelim::human::RequiredBone((uint32_t)bone);
}

int RequiredBoneCount()
{
    int count = 0;
    for (int bone = 0; bone < kBodyBoneCount; ++bone)
        count += RequiredBone(bone) ? 1 : 0;
    return count;
}

int GetParent(int bone)
{
    if (bone < 0 || bone >= BoneCount)
        return -1;
    if (bone < kBodyBoneCount)
        return kBodyParent[bone];
    const bool left = bone < kRightFingerBoneStart;
    const int start = left ? kLeftFingerBoneStart : kRightFingerBoneStart;
    const int index = bone - start;
    // The first phalange of a finger hangs on the hand and the others on the bone just before
    // them. With three phalanges per finger, indices 0, 3 and 6 answer the hand, and index 4
    // answers the bone at index 3.
    if (index % trelim::hand::kPhalangeCount == 0)
        return left ? trelim::human::kLeftHand : trelim::human::kRightHand;
    return bone - 1;
}

int MuscleFromBone(int bone, int dof)
{
    if (bone < 0 || bone >= BoneCount || dof < 0 || dof > 2)
        return -1;
    if (bone < kBodyBoneCount)
        return trelim::human::MuscleFromBone(bone, dof);
    const bool left = bone < kRightFingerBoneStart;
    const int muscle = trelim::hand::MuscleFromBone(bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart), dof);
    // A missing muscle has to be caught before the start is added; otherwise -1 would turn into
    // the last muscle of the range before this hand.
    if (muscle < 0)
        return -1;
    return muscle + (left ? kLeftFingerMuscleStart : kRightFingerMuscleStart);
}

// The reverse of MuscleFromBone, without the axis: several muscles can lead to the same bone, so
// DefaultLimit has to search for the axis itself.
int BoneFromMuscle(int muscle)
{
    if (muscle < 0 || muscle >= MuscleCount)
        return -1;
    if (muscle < kBodyMuscleCount)
        return trelim::human::BoneFromMuscle(muscle);
    const bool left = muscle < kRightFingerMuscleStart;
    const int bone = trelim::hand::BoneFromMuscle(muscle - (left ? kLeftFingerMuscleStart : kRightFingerMuscleStart));
    // As in MuscleFromBone, -1 is passed through unshifted so that it cannot pass for a real bone.
    return bone < 0 ? -1 : bone + (left ? kLeftFingerBoneStart : kRightFingerBoneStart);
}

// In degrees, like the axis record. A result of 0 can also mean that the muscle index was out of
// range.
float GetMuscleDefaultMin(int muscle) { return DefaultLimit(muscle, false); }
float GetMuscleDefaultMax(int muscle) { return DefaultLimit(muscle, true); }

int GetBoneId(const Avatar& avatar, int bone)
{
    const trelim::human::Human* human = HumanOf(avatar);
    if (human == nullptr || bone < 0 || bone >= BoneCount)
        return -1;
    if (bone < kBodyBoneCount)
        return human->m_HumanBoneIndex[bone];
    const bool left = bone < kRightFingerBoneStart;
    const trelim::hand::Hand* hand = left ? human->m_LeftHand.Get() : human->m_RightHand.Get();
    // A hand counts only when its data exists and the human's flag for that side is set; otherwise
    // none of its finger bones has an index.
    if (hand == nullptr || !(left ? human->m_HasLeftHand : human->m_HasRightHand))
        return -1;
    return hand->m_HandBoneIndex[bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart)];
}

int GetColliderId(const Avatar& avatar, int bone)
{
    const trelim::human::Human* human = HumanOf(avatar);
    // The upper bound is the body count, not BoneCount, so finger bones answer -1 here although
    // GetBoneId accepts them.
    if (human == nullptr || bone < 0 || bone >= kBodyBoneCount)
        return -1;
    return human->m_ColliderIndex[bone];
}

bool HasCollider(const Avatar& avatar, int bone) { return GetColliderId(avatar, bone) != -1; }
} // namespace HumanTrait
