// Defaults the update passes call until the skeleton exposure, recorder and target matching land.
#include "Runtime/Animation/Animator.h"

// The address in poseToFree must be valid, as it is written unconditionally. Null in both places
// tells the caller there is no pose and nothing to release, which fits the empty
// FreeGlobalSpaceSkeletonPose below.
const AnimatorSkeleton::GlobalPose* Animator::GetGlobalSpaceSkeletonPose(GlobalPose** poseToFree, int, math::_float4&)
{
    *poseToFree = nullptr;
    return nullptr;
}
void Animator::FreeGlobalSpaceSkeletonPose(GlobalPose*) {}
void Animator::TargetMatch() {}
void Animator::Record(float) {}
bool Animator::IsPlayingBack() const { return false; }
bool Animator::IsAutoPlayingBack() const { return false; }
void Animator::SetPlaybackTimeInternal(float) {}
void Animator::SetExposedSkeletonTransforms(const OstraEngine::Animation::AnimatorGenericBindingConstant&, const GlobalPose&,
                                            OstraEngine::Animation::AvatarBindingConstant&)
{
}
