#pragma once
// The animator's skeleton as the scene sees it once the bone transforms are gone: the global pose
// written into the few transforms that stay exposed, and a global pose of the avatar's default
// pose for an animator that has not written one this frame.
#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/Core/Skeleton.h"

namespace trelim
{
namespace animation
{
struct AvatarConstant;
}
} // namespace trelim

// Writes each exposed transform's node relative to the skeleton root (node 0) as its local
// position, rotation and, where the generic bindings animate it, scale; without change notices.
void WriteExposedSkeletonTransforms(const OstraEngine::Animation::AnimatorGenericBindingConstant& genericConstant,
                                    const trelim::skeleton::SkeletonPoseAffine& pose,
                                    OstraEngine::Animation::AvatarBindingConstant& avatarBinding);

// The avatar's default pose with node 0 at `rootX`, composed down the skeleton, and in `rotation`
// the global rotation of `node` (the identity outside the skeleton); null without a skeleton or
// default pose. The caller destroys it through the same allocator.
trelim::skeleton::SkeletonPoseAffine* CreateDefaultGlobalSkeletonPose(const trelim::animation::AvatarConstant& constant,
                                                                      const math::trsX& rootX, int node,
                                                                      math::_float4& rotation,
                                                                      trelim::memory::Allocator& allocator);
