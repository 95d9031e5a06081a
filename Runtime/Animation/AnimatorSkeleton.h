#pragma once
// What the skinning hook, the module interface and the hierarchy optimisation ask of an animator:
// its avatar, whether it keeps its bone transforms, its global skeleton pose and the fence guarding
// that pose. The Animator component (class 95) implements it beside its object base; the services
// reach it from the object they hold with GetAnimatorSkeleton, so nothing here depends on the
// component's own header.
#include "Runtime/Animation/Core/Skeleton.h"

class Avatar;
class GameObject;
class Object;
class Transform;
struct JobFence;
namespace trelim
{
namespace animation
{
struct AvatarConstant;
}
} // namespace trelim

class AnimatorSkeleton
{
public:
    typedef trelim::skeleton::SkeletonPoseT<math::affineX> GlobalPose;

    virtual ~AnimatorSkeleton() {}

    // Its avatar when the reference resolves, else null; the avatar's constant, else null.
    virtual Avatar* GetAnimatorAvatar() const = 0;
    virtual const trelim::animation::AvatarConstant* GetAvatarConstant() const = 0;
    // Its avatar is set and valid.
    virtual bool IsOptimizable() const = 0;
    // False once the bone game objects were removed.
    virtual bool GetHasTransformHierarchy() const = 0;
    // When different: stores it and drops the bindings (the next update rebinds).
    virtual void SetHasTransformHierarchy(bool value) = 0;
    // The transform its skeleton's node 0 sits on; null without a game object.
    virtual Transform* GetAvatarRoot() = 0;
    // Drops the bindings (its listeners hear the clear-bindings event first).
    virtual void ClearObject() = 0;
    // The global pose of every skeleton node and the global rotation of `node` (the identity for a
    // node outside the skeleton); null without one. A pose built for the call is also handed out
    // through `poseToFree`, for FreeGlobalSpaceSkeletonPose.
    virtual const GlobalPose* GetGlobalSpaceSkeletonPose(GlobalPose** poseToFree, int node, math::_float4& rotation) = 0;
    // Frees a pose handed out as pose to free; nothing for null.
    virtual void FreeGlobalSpaceSkeletonPose(GlobalPose* pose) = 0;
    virtual JobFence& GetGlobalSpaceSkeletonPoseFence() = 0;
};

// The animator behind an object of class 95; null for any other object.
AnimatorSkeleton* GetAnimatorSkeleton(Object* object);
// The animator component of a game object; null without one.
AnimatorSkeleton* FindAnimatorSkeleton(GameObject& gameObject);
