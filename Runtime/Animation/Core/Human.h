#pragma once
// The human records of a humanoid avatar: the mapping of the 24 human bones and the finger bones
// onto skeleton nodes, the body's handles and colliders, bone masses and the retargeting settings.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Animation/Core/Hand.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/SkeletonAxes.h"

namespace math
{
struct Collider
{
    trsX m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    // The transform's ten stored words, then the eight plain fields, which lie one after another.
    static constexpr size_t kStoredSpreadWords = trsX::kStoredSpreadWords + 8;
    template<class Reader>
    __attribute__((always_inline)) void CopyStoredWords(Reader& reader, const uint8_t* stored)
    {
        // The transform before the run makes the record non-standard-layout; GCC lays it out as
        // written all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        static_assert(offsetof(Collider, m_MaxLimitZ) == offsetof(Collider, m_Type) + 28, "one run");
#pragma GCC diagnostic pop
        m_X.CopyStoredWords(reader, stored);
        reader.CopyWords(&m_Type, stored + 4 * trsX::kStoredSpreadWords, 8);
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        if constexpr (ReadsWordRuns<TransferFunction>::value)
        {
            transfer.template ReadWordRun<8>(&m_Type);
            return;
        }
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};
} // namespace math


namespace trelim
{

namespace human
{
struct Handle
{
    math::trsX m_X;
    int32_t m_ParentHumanIndex = -1;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

// The unnormalised mass weight of each human bone; they sum to 82.5.
extern const float kHumanBoneDefaultMass[kBoneCount];

struct Human
{
    math::trsX m_RootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose;
    OffsetPtr<hand::Hand> m_LeftHand;
    OffsetPtr<hand::Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<math::Collider> m_ColliderArray;
    int32_t m_HumanBoneIndex[kBoneCount];
    float m_HumanBoneMass[kBoneCount];
    int32_t m_ColliderIndex[kBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    Human();
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        TransferOffsetPtr(m_Handles, "m_Handles", m_HandlesCount, transfer);
        memory::TransferStoredArray(m_ColliderArray, "m_ColliderArray", m_ColliderCount, transfer);
        if constexpr (ReadsWordRuns<TransferFunction>::value)
            if (ReadStoredTail(transfer))
                return;
        StaticArrayTransfer<int32_t, kBoneCount> boneIndex(m_HumanBoneIndex);
        transfer.Transfer(boneIndex, "m_HumanBoneIndex");
        StaticArrayTransfer<float, kBoneCount> boneMass(m_HumanBoneMass);
        transfer.Transfer(boneMass, "m_HumanBoneMass");
        StaticArrayTransfer<int32_t, kBoneCount> colliderIndex(m_ColliderIndex);
        transfer.Transfer(colliderIndex, "m_ColliderIndex");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(m_HasTDoF, "m_HasTDoF");
        transfer.Align();
    }

    // The stored fields after the colliders, from a 4-byte boundary: the three fixed arrays (each its
    // count and its words), the eight settings and the three bools with their padding.
    static constexpr size_t kStoredTailWords = 3 * (1 + kBoneCount) + 8 + 1;
    // The tail taken from one look at the reader's block when each array holds the whole bone count
    // (what the field by field read would keep); false, nothing read, otherwise.
    template<class TransferFunction>
    __attribute__((always_inline)) bool ReadStoredTail(TransferFunction& transfer)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        static_assert(offsetof(Human, m_FeetSpacing) == offsetof(Human, m_Scale) + 28, "the settings are one run");
#pragma GCC diagnostic pop
        const uint8_t* stored = transfer.template PeekAlignedWords<kStoredTailWords>();
        if (stored == nullptr)
            return false;
        const size_t kArrayBytes = 4 * (1 + kBoneCount);
        uint32_t counts[3];
        for (size_t i = 0; i < 3; ++i)
            transfer.CopyWords(&counts[i], stored + i * kArrayBytes, 1);
        if (counts[0] != kBoneCount || counts[1] != kBoneCount || counts[2] != kBoneCount)
            return false;
        transfer.CopyWords(m_HumanBoneIndex, stored + 4, kBoneCount);
        transfer.CopyWords(m_HumanBoneMass, stored + kArrayBytes + 4, kBoneCount);
        transfer.CopyWords(m_ColliderIndex, stored + 2 * kArrayBytes + 4, kBoneCount);
        const uint8_t* settings = stored + 3 * kArrayBytes;
        transfer.CopyWords(&m_Scale, settings, 8);
        m_HasLeftHand = transfer.BoolAt(settings + 32);
        m_HasRightHand = transfer.BoolAt(settings + 33);
        m_HasTDoF = transfer.BoolAt(settings + 34);
        transfer.PassWords(kStoredTailWords);
        return true;
    }
};

// Whether a loaded human's indices stay within its skeleton: every human bone, finger bone and
// collider index is -1 or a node (or collider) there, and a hand the human claims is present.
bool IsValidHuman(const Human& human);

// Whether a human bone must be mapped (false outside 0-23).
bool RequiredBone(uint32_t bone);
// The body muscle driving axis `dof` (0 X, 1 Y, 2 Z) of a human bone, -1 for none or outside the
// ranges; the bone a muscle drives, -1 outside 0-51; the bone a translation degree of freedom is
// measured from, -1 outside 0-6.
int32_t MuscleFromBone(int32_t bone, int32_t dof);
int32_t BoneFromMuscle(int32_t muscle);
int32_t BoneParentFromTDoF(int32_t tdof);
// The axis (0-2) of its bone a muscle drives, -1 outside 0-51.
int32_t AxisFromMuscle(int32_t muscle);
// The set-up row of a human bone (0-23); right-side rows carry their own mirrored values.
const math::SetupAxesInfo& GetAxeInfo(uint32_t bone);

// The record with its handles and colliders (each the default); the skeleton and pose are only
// referred to. Null when the allocator has no room.
Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                   memory::Allocator& allocator);
// Frees what CreateHuman allocated, not the skeleton, pose or hands.
void DestroyHuman(Human* human, memory::Allocator& allocator);
// Moves the masses of absent optional bones onto the bone that stands in for them.
void HumanAdjustMass(Human* human);

// A copy of the bone's axes; the default axes (no limit) for an absent bone or one without axes.
math::Axes GetAxes(const Human* human, int32_t bone);
void HumanCopyAxes(const Human* source, Human* destination);
// The limits, in radians, of the muscle's axis; min 1 above max -1 when its bone has no axes.
void GetMuscleRange(const Human* human, int32_t muscle, float& min, float& max);
// q turned into or out of the frame of a skeleton node's axes; a node without axes keeps q.
math::_float4 AddAxis(const Human* human, int32_t node, const math::_float4& q);
math::_float4 RemoveAxis(const Human* human, int32_t node, const math::_float4& q);

// Muscles to the local pose's degrees of freedom: one bone, or bones 1-23 (never the hips) and then
// the hands the human has.
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose, int32_t bone);
void Human2SkeletonPose(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* localPose);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose, int32_t bone);
void Skeleton2HumanPose(const Human* human, const skeleton::SkeletonPose* localPose, HumanPose* pose);
// Folds the muscles of absent Neck, Chest and shoulders into the bones that carry their motion.
void HumanPoseAdjustForMissingBones(const Human* human, HumanPose* pose);
// The foot's axes length (its height in the default pose); 0 without a foot or axes.
float HumanGetFootHeight(const Human* human, bool left);
math::_float4 HumanGetFootBottom(const Human* human, bool left);
} // namespace human
} // namespace trelim
