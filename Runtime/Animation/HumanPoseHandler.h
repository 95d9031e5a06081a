#pragma once
// Reads and writes a humanoid pose (body position and rotation and the 92 muscles) straight on a
// transform hierarchy, without an animator: the avatar's human nodes bound once to the hierarchy
// below `root`, and the pose converted by the animation core's retargeting. A handler made for
// something it cannot serve (no avatar or constant, a generic avatar, no root) stays empty and
// both pose calls do nothing; so does one whose avatar was given another constant or whose root was
// destroyed since.
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Avatar;
class Transform;

namespace trelim
{
namespace animation
{
struct AvatarConstant;
}
} // namespace trelim

namespace OstraEngine
{
namespace Animation
{
struct AvatarBindingConstant;
}
} // namespace OstraEngine

class HumanPoseHandler
{
public:
    enum
    {
        kMuscleCount = 92,
        kBodyMuscleCount = 52,
        kHandMuscleCount = 20
    };

    HumanPoseHandler(Avatar* avatar, Transform* root);
    ~HumanPoseHandler();
    HumanPoseHandler(const HumanPoseHandler&) = delete;
    HumanPoseHandler& operator=(const HumanPoseHandler&) = delete;

    bool IsValid() const { return m_Binding != nullptr; }
    // `muscles` holds kMuscleCount floats: the body's 52, then the left and the right hand's 20.
    // Both answer false, touching nothing, when the handler cannot serve.
    bool GetHumanPose(Vector3f& bodyPosition, Quaternionf& bodyRotation, float* muscles);
    bool SetHumanPose(const Vector3f& bodyPosition, const Quaternionf& bodyRotation, const float* muscles);

private:
    bool Usable(Transform*& root) const;

    trelim::memory::TrelimAllocator m_Allocator;
    const trelim::animation::AvatarConstant* m_Constant;
    int m_AvatarInstanceID;
    int m_RootInstanceID;
    OstraEngine::Animation::AvatarBindingConstant* m_Binding;
    trelim::skeleton::SkeletonPose* m_AvatarPose;
    trelim::skeleton::SkeletonPose* m_AvatarGlobalPose;
    trelim::skeleton::SkeletonPose* m_HumanPose;
    trelim::skeleton::SkeletonPose* m_WorkPoses[3];
    trelim::skeleton::SkeletonPose* m_LastWorkPose;
};
