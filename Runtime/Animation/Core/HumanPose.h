#pragma once
// The least form of the human records the muscle curves read: the pose of a humanoid (body root,
// look-at, four IK goals, both hands' finger muscles, body muscles and translation degrees of
// freedom), the 66-bit human mask, and the names of the human bones and fingers.
#include <stdint.h>

#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace trelim
{
// Bit b lives in word b / 32 at position b mod 32. The human mask has 66: bit 0 the body root,
// 1-52 the body muscles, 53-56 the four goals, 57 the left hand, 58 the right hand, 59-65 the
// translation degrees of freedom.
template<uint32_t N>
struct bitset
{
    enum : uint32_t { kBitCount = N, kWordCount = (N + 31) / 32 };
    uint32_t words[kWordCount] = {};
    bool test(uint32_t bit) const { return bit < kBitCount && (words[bit / 32] >> (bit % 32)) & 1u; }
    void set(uint32_t bit, bool value = true)
    {
        if (bit >= kBitCount)
            return;
        if (value)
            words[bit / 32] |= 1u << (bit % 32);
        else
            words[bit / 32] &= ~(1u << (bit % 32));
    }
};

namespace hand
{
enum { kFingerCount = 5, kFingerDoFCount = 4, kDoFCount = kFingerCount * kFingerDoFCount };
const char* FingerName(uint32_t index);
const char* FingerDoFName(uint32_t index);

struct HandPose
{
    math::trsX m_GrabX;
    float m_DoFArray[kDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        StaticArrayTransfer<float, kDoFCount> dof(m_DoFArray);
        transfer.Transfer(dof, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};
} // namespace hand

namespace human
{
enum
{
    kBoneCount = 24,
    kMuscleCount = 52,
    kTDoFCount = 7,
    kGoalCount = 4,
    kLeftFoot = 5,
    kRightFoot = 6,
    kLeftHand = 17,
    kRightHand = 18
};
// Null outside the table.
const char* BoneName(uint32_t index);
const char* MuscleName(uint32_t index);
// The bone of a translation degree of freedom, -1 outside 0-6.
int32_t BoneFromTDoF(uint32_t index);

struct HumanGoal
{
    math::trsX m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    math::_float3 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct HumanPose
{
    math::trsX m_RootX;
    math::_float3 m_LookAtPosition;
    math::_float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    hand::HandPose m_LeftHandPose;
    hand::HandPose m_RightHandPose;
    float m_DoFArray[kMuscleCount] = {};
    math::_float3 m_TDoFArray[kTDoFCount];

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        StaticArrayTransfer<HumanGoal, kGoalCount> goals(m_GoalArray);
        transfer.Transfer(goals, "m_GoalArray");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        StaticArrayTransfer<float, kMuscleCount> dof(m_DoFArray);
        transfer.Transfer(dof, "m_DoFArray");
        StaticArrayTransfer<math::_float3, kTDoFCount> tdof(m_TDoFArray);
        transfer.Transfer(tdof, "m_TDoFArray");
    }
};

inline bool MaskHasLeftFootGoal(const bitset<66u>& mask) { return mask.test(53); }
inline bool MaskHasRightFootGoal(const bitset<66u>& mask) { return mask.test(54); }

// Per part of the mask: a set bit copies the part from s, a clear one resets it (identity
// transforms, zero muscles). The goals' weights and hints and the look-at are not touched.
void HumanPoseCopy(HumanPose& d, const HumanPose& s, const bitset<66u>& mask);

// d = a - b: the goals and the root become b's inverse times a's without scale, muscles, finger
// muscles and translation degrees of freedom the differences. d may be a or b.
void HumanPoseSub(HumanPose& d, const HumanPose& a, const HumanPose& b);
} // namespace human
} // namespace trelim
