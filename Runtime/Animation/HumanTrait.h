#pragma once
// The humanoid rig as scripts and the avatar builder number it: 54 bones (the 24 body bones, then
// the left and the right hand's 15 finger bones, finger-major) and 92 muscles (52 body, then 20 a
// hand), with names, required bones, parents, default limits and the maps between bones, axes and
// muscles; and, for one avatar, which skeleton node and collider carry a bone.
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"

class Avatar;

namespace HumanTrait
{
enum
{
    BoneCount = 54,
    MuscleCount = 92,
    kBodyBoneCount = 24,
    kBodyMuscleCount = 52,
    kFingerBoneCount = 15,
    kFingerMuscleCount = 20,
    kLeftFingerBoneStart = 24,
    kRightFingerBoneStart = 39,
    kLeftFingerMuscleStart = 52,
    kRightFingerMuscleStart = 72
};

// The two name lists, built by the animation classes' initialisation and freed by their clean-up.
void InitializeClass();
void CleanupClass();

std::vector<OstraStr> GetBoneName();
std::vector<OstraStr> GetMuscleName();

namespace Body
{
// Empty outside 0-23 and 0-51.
OstraStr GetBoneName(int index);
OstraStr GetMuscleName(int index);
} // namespace Body
namespace LeftFinger
{
// The bare side prefix beyond the hand's 15 bones or 20 muscles.
OstraStr GetBoneName(int index);
OstraStr GetMuscleName(int index);
} // namespace LeftFinger
namespace RightFinger
{
OstraStr GetBoneName(int index);
OstraStr GetMuscleName(int index);
} // namespace RightFinger

// False for finger bones and outside 0-23.
bool RequiredBone(int bone);
int RequiredBoneCount();
// -1 for the hips and outside 0-53.
int GetParent(int bone);
// The muscle driving axis `dof` (0 x, 1 y, 2 z) of a bone, -1 for none or out of range.
int MuscleFromBone(int bone, int dof);
// -1 outside 0-91.
int BoneFromMuscle(int muscle);
// The default limit in degrees of the axis the muscle drives; 0 out of range.
float GetMuscleDefaultMin(int muscle);
float GetMuscleDefaultMax(int muscle);

// The avatar's skeleton node of a bone (itself -1 when unmapped); -1 without a human constant, for
// a hand the human lacks, or out of range.
int GetBoneId(const Avatar& avatar, int bone);
bool HasCollider(const Avatar& avatar, int bone);
int GetColliderId(const Avatar& avatar, int bone);
} // namespace HumanTrait
