#pragma once
// The hand model: which skeleton node carries each of the 15 finger bones (finger-major, three
// phalanges a finger), the set-up of their axes, and the 20 finger muscles (four a finger) against
// the nodes' degrees of freedom.
#include <stdint.h>

#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/SkeletonAxes.h"

namespace trelim
{
namespace hand
{
enum { kPhalangeCount = 3, kBoneCount = kFingerCount * kPhalangeCount };

struct Hand
{
    int32_t m_HandBoneIndex[kBoneCount]; // the skeleton node of each finger bone, -1 for none

    Hand()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count and the bones from one look at the reader's block when the count is the bone
        // count (what the fixed array's read keeps then).
        if constexpr (ReadsWordRuns<TransferFunction>::value)
            if (const uint8_t* stored = transfer.template PeekAlignedWords<1 + kBoneCount>())
            {
                uint32_t count;
                transfer.CopyWords(&count, stored, 1);
                if (count == kBoneCount)
                {
                    transfer.CopyWords(m_HandBoneIndex, stored + 4, kBoneCount);
                    transfer.PassWords(1 + kBoneCount);
                    return;
                }
            }
        StaticArrayTransfer<int32_t, kBoneCount> bones(m_HandBoneIndex);
        transfer.Transfer(bones, "m_HandBoneIndex");
    }
};

// Null outside 0-2.
const char* PhalangeName(uint32_t index);
// The left hand's row for a bone (0-14); a right hand mirrors it through the set-up's left flag.
const math::SetupAxesInfo& GetAxeInfo(uint32_t bone);
// The finger muscle driving axis `dof` (0 X, 1 Y, 2 Z) of a bone, -1 where none does or outside
// the ranges; and the bone a muscle drives, -1 outside 0-19.
int32_t MuscleFromBone(int32_t bone, int32_t dof);
int32_t BoneFromMuscle(int32_t muscle);

Hand* CreateHand(memory::Allocator& allocator);
void DestroyHand(Hand* hand, memory::Allocator& allocator);

// The finger muscles only; the source comes first.
void HandPoseCopy(const HandPose* source, HandPose* destination);
// Sets up the axes of every present finger bone against the next phalanx, else the previous one
// (length factor -0.75), else none.
void HandSetupAxes(const Hand* hand, const skeleton::SkeletonPose* globalPose, skeleton::Skeleton* skeleton, bool left);
// Copies the axes record of every bone both hands have with axes on both sides.
void HandCopyAxes(const Hand* sourceHand, const skeleton::Skeleton* sourceSkeleton, const Hand* destinationHand,
                  skeleton::Skeleton* destinationSkeleton);
// destination muscles = close/open (stretches) or in/out (spread) + (1 - override) * source; unclamped.
void HandPoseSolve(const HandPose* source, HandPose* destination);
void Hand2SkeletonPose(const Hand* hand, const skeleton::Skeleton* skeleton, const HandPose* pose, skeleton::SkeletonPose* localPose);
// Reads the axes that carry a muscle; the others keep their values.
void Skeleton2HandPose(const Hand* hand, const skeleton::Skeleton* skeleton, const skeleton::SkeletonPose* localPose, HandPose* pose,
                       float offset);
// Sum of each finger's bone lengths; absent bones and nodes without axes add 0.
void FingerLengths(const Hand* hand, const skeleton::Skeleton* skeleton, float out[kFingerCount]);
} // namespace hand
} // namespace trelim
