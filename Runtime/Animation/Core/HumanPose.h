#pragma once
// The least form of the human records the muscle curves read: the pose of a humanoid (body root,
// look-at, four IK goals, both hands' finger muscles, body muscles and translation degrees of
// freedom), the 66-bit human mask, and the names of the human bones and fingers.
#include <stdint.h>

#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace math
{
// b in a's frame without scale: translation rot(conj(a.q), b.t - a.t), rotation conj(a.q) b.q.
trsX invMulNoScale(const trsX& a, const trsX& b);
// t * w and the rotation's vector part scaled by w, normalised; scale 1.
trsX weight(const trsX& x, float w);
// From a towards b by w, b's rotation taken on a's side.
trsX blend(const trsX& a, const trsX& b, float w);
} // namespace math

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

// Every one of the 66 bits.
bitset<66u> FullBodyMask();
inline bool MaskHasLeftFootGoal(const bitset<66u>& mask) { return mask.test(53); }
inline bool MaskHasRightFootGoal(const bitset<66u>& mask) { return mask.test(54); }

// Only the root, the goals' transforms, the muscles, both hands' muscles and the translation
// degrees of freedom take part below; look-at, goal weights and hints and the hands' other fields
// keep what the destination held. The destination may be a source.

// Root and goals to identity, every muscle and translation to 0.
void HumanPoseClear(HumanPose& pose);
// Everything but the root and goals when `withoutRootAndGoals`.
void HumanPoseCopy(HumanPose& d, const HumanPose& s, bool withoutRootAndGoals);
// Goals and root composed (a then b), the rest summed.
void HumanPoseAdd(HumanPose& d, const HumanPose& a, const HumanPose& b);
// d = a - b: the goals and the root become b's inverse times a's without scale, muscles, finger
// muscles and translation degrees of freedom the differences.
void HumanPoseSub(HumanPose& d, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& d, const HumanPose& s, float w);
// In place (the second argument is not read): left and right exchanged, x negated.
void HumanPoseMirror(HumanPose& pose, const HumanPose& source);
// A weighted sum: Begin zeroes the accumulator (rotations too), each Node adds w times a pose
// (rotations on the accumulator's side), End fills the rotations up with identity by 1 - W.
void HumanPoseBlendBegin(HumanPose& accumulator);
void HumanPoseBlendNode(HumanPose& accumulator, const HumanPose* pose, float w);
void HumanPoseBlendEnd(HumanPose& accumulator, const float& weightSum);
// Per part of the mask: a clear bit resets the part (identity transforms, zero values).
void HumanPoseClear(HumanPose& pose, const bitset<66u>& mask);
// Per part of the mask: a set bit copies the part from s, a clear one resets it.
void HumanPoseCopy(HumanPose& d, const HumanPose& s, const bitset<66u>& mask);
// The masked parts move towards the layer by w (w >= 1 takes the layer's values); w <= 0 or NaN
// changes nothing.
void HumanPoseAddOverrideLayer(HumanPose& pose, const HumanPose& layer, float w, const bitset<66u>& mask);
// The masked parts gain w times the layer (transforms composed with the weighted layer); w <= 0
// or NaN changes nothing, w above 1 is not clamped.
void HumanPoseAddAdditiveLayer(HumanPose& pose, const HumanPose& layer, float w, const bitset<66u>& mask);
} // namespace human
} // namespace trelim
