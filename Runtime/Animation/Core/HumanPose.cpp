#include "Runtime/Animation/Core/HumanPose.h"

#include "Runtime/Foundation/Math/Quaternion.h"

namespace trelim
{
namespace
{
const char* const kBoneNames[human::kBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"};

const char* const kMuscleNames[human::kMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up",
    "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down",
    "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up",
    "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out"};

const char* const kFingerNames[hand::kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[hand::kFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const int32_t kTDoFBones[human::kTDoFCount] = {7, 8, 9, 1, 2, 11, 12};

// b's inverse applied to a, scale left out: the rotation and translation that take b to a.
math::trsX InvMulNoScale(const math::trsX& b, const math::trsX& a)
{
    const Quaternionf inverse = Conjugate(b.q);
    return math::trsX(RotateVectorByQuat(inverse, Vector3f(a.t) - Vector3f(b.t)), inverse * a.q, Vector3f(1.0f, 1.0f, 1.0f));
}
} // namespace

// Bit 0 the root, 1-52 the muscles, 53-56 the goals, 57 and 58 the hands, 59-65 the translation
// degrees of freedom; a part whose bit is clear is reset, not kept.
void human::HumanPoseCopy(HumanPose& d, const HumanPose& s, const bitset<66u>& mask)
{
    for (int i = 0; i < kMuscleCount; ++i)
        d.m_DoFArray[i] = mask.test(1 + i) ? s.m_DoFArray[i] : 0.0f;
    for (int i = 0; i < hand::kDoFCount; ++i)
    {
        d.m_LeftHandPose.m_DoFArray[i] = mask.test(57) ? s.m_LeftHandPose.m_DoFArray[i] : 0.0f;
        d.m_RightHandPose.m_DoFArray[i] = mask.test(58) ? s.m_RightHandPose.m_DoFArray[i] : 0.0f;
    }
    for (int g = 0; g < kGoalCount; ++g)
        d.m_GoalArray[g].m_X = mask.test(53 + g) ? s.m_GoalArray[g].m_X : math::trsX();
    d.m_RootX = mask.test(0) ? s.m_RootX : math::trsX();
    for (int i = 0; i < kTDoFCount; ++i)
        d.m_TDoFArray[i] = mask.test(59 + i) ? s.m_TDoFArray[i] : math::_float3();
}

void human::HumanPoseSub(HumanPose& d, const HumanPose& a, const HumanPose& b)
{
    for (int g = 0; g < kGoalCount; ++g)
        d.m_GoalArray[g].m_X = InvMulNoScale(b.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X);
    for (int i = 0; i < kMuscleCount; ++i)
        d.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < hand::kDoFCount; ++i)
    {
        d.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        d.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int i = 0; i < kTDoFCount; ++i)
        d.m_TDoFArray[i] = Vector3f(a.m_TDoFArray[i]) - Vector3f(b.m_TDoFArray[i]);
    d.m_RootX = InvMulNoScale(b.m_RootX, a.m_RootX);
}

const char* hand::FingerName(uint32_t index) { return index < kFingerCount ? kFingerNames[index] : nullptr; }
const char* hand::FingerDoFName(uint32_t index) { return index < kFingerDoFCount ? kFingerDoFNames[index] : nullptr; }
const char* human::BoneName(uint32_t index) { return index < kBoneCount ? kBoneNames[index] : nullptr; }
const char* human::MuscleName(uint32_t index) { return index < kMuscleCount ? kMuscleNames[index] : nullptr; }
int32_t human::BoneFromTDoF(uint32_t index) { return index < kTDoFCount ? kTDoFBones[index] : -1; }
} // namespace trelim
