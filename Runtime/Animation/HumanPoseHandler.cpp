/*
 * Converts between the transforms of a bound hierarchy and a humanoid pose of body transform plus
 * muscles. The constructor checks the avatar, binds its skeleton to the hierarchy and allocates
 * the poses that later calls work in. Reading goes from transforms to avatar pose to human pose
 * and then through RetargetFrom to muscles; writing goes through RetargetTo and a twist solve,
 * then back into the avatar pose and the transforms. Both calls first ask Usable whether the
 * avatar and root still fit. The poses are shared scratch space that each call overwrites, so two
 * calls on one handler must not overlap.
 */
#include "Runtime/Animation/HumanPoseHandler.h"

#include <string.h>

#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/HumanFixes.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/Retarget.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

using trelim::skeleton::SkeletonPose;

// Everything starts null because the checks below may return early; a null m_Binding is then what
// IsValid and Usable recognise as an empty handler.
HumanPoseHandler::HumanPoseHandler(Avatar* avatar, Transform* root)
    : m_Allocator(kMemAnimation), m_Constant(nullptr), m_AvatarInstanceID(0), m_RootInstanceID(0), m_Binding(nullptr),
      m_AvatarPose(nullptr), m_AvatarGlobalPose(nullptr), m_HumanPose(nullptr), m_WorkPoses{nullptr, nullptr, nullptr},
      m_LastWorkPose(nullptr)
{
    const trelim::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (root == nullptr || constant == nullptr || !constant->isHuman() || constant->m_AvatarSkeleton.IsNull() ||
        constant->m_AvatarSkeletonPose.IsNull() || constant->m_HumanSkeletonIndexCount == 0)
        return;
    // Entry 0 is the avatar node that the human skeleton's root stands for. Both pose calls index
    // the avatar poses with it unchecked, so it is range-checked here: with 60 nodes, 0 to 59 pass
    // and 60 is refused.
    const int c = constant->m_HumanSkeletonIndexArray[0];
    if (c < 0 || (uint32_t)c >= constant->m_AvatarSkeleton->m_Count)
        return;
    m_Constant = constant;
    // IDs are kept instead of pointers so that each call can look the objects up again and notice
    // when one is gone.
    m_AvatarInstanceID = avatar->GetInstanceID();
    m_RootInstanceID = root->GetInstanceID();
    m_Binding = OstraEngine::Animation::CreateAvatarBindingConstant(*root, constant, m_Allocator);
    const trelim::skeleton::Skeleton& avatarSkeleton = *constant->m_AvatarSkeleton;
    const trelim::skeleton::Skeleton& humanSkeleton = *constant->m_Human->m_Skeleton;
    m_AvatarPose = trelim::skeleton::CreateSkeletonPose<math::trsX>(avatarSkeleton, m_Allocator);
    m_AvatarGlobalPose = trelim::skeleton::CreateSkeletonPose<math::trsX>(avatarSkeleton, m_Allocator);
    m_HumanPose = trelim::skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, m_Allocator);
    // The work poses are sized for the human skeleton, not the avatar's, because the retargeting
    // and twist steps run on human nodes.
    for (SkeletonPose*& pose : m_WorkPoses)
        pose = trelim::skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, m_Allocator);
    m_LastWorkPose = trelim::skeleton::CreateSkeletonPose<math::trsX>(humanSkeleton, m_Allocator);
}

HumanPoseHandler::~HumanPoseHandler()
{
    OstraEngine::Animation::DestroyAvatarBindingConstant(m_Binding, m_Allocator);
    // This list has to name every pose the constructor creates; a pose member added there must be
    // added here too.
    for (SkeletonPose* pose : {m_AvatarPose, m_AvatarGlobalPose, m_HumanPose, m_WorkPoses[0], m_WorkPoses[1], m_WorkPoses[2], m_LastWorkPose})
        trelim::skeleton::DestroySkeletonPose(pose, m_Allocator);
}

// The constant is the avatar's, so it goes when the avatar takes another; the root may be destroyed
// while the handler lives.
bool HumanPoseHandler::Usable(Transform*& root) const
{
    if (m_Binding == nullptr)
        return false;
    const Avatar* avatar = dynamic_cast<Avatar*>(Object::IDToPointer(m_AvatarInstanceID));
    root = dynamic_cast<Transform*>(Object::IDToPointer(m_RootInstanceID));
    // The stored constant is only compared by address here and is not read until the live avatar
    // is known to still hold it.
    if (avatar == nullptr || avatar->GetAsset() != m_Constant || root == nullptr)
        return false;
    // A constant that took the old one's place in memory is told apart by its shape: the poses and
    // bindings were made for the old one's skeletons.
    const trelim::animation::AvatarConstant& constant = *m_Constant;
    return !constant.m_Human.IsNull() && !constant.m_Human->m_Skeleton.IsNull() && !constant.m_AvatarSkeleton.IsNull() &&
           constant.m_HumanSkeletonIndexArray.Get() != nullptr && constant.m_AvatarSkeleton->m_Count == m_AvatarPose->m_Count &&
           constant.m_Human->m_Skeleton->m_Count == m_HumanPose->m_Count;
}

bool HumanPoseHandler::GetHumanPose(Vector3f& bodyPosition, Quaternionf& bodyRotation, float* muscles)
{
    Transform* root = nullptr;
    if (muscles == nullptr || !Usable(root))
        return false;
    const trelim::human::Human* human = m_Constant->m_Human.Get();
    const trelim::skeleton::Skeleton& avatarSkeleton = *m_Constant->m_AvatarSkeleton;
    const int c = m_Constant->m_HumanSkeletonIndexArray[0];

    // Starting from the avatar's stored pose means that any node the hierarchy read does not fill
    // holds a default, not a value left by an earlier call.
    trelim::skeleton::SkeletonPoseCopy(*m_Constant->m_AvatarSkeletonPose, *m_AvatarPose);
    OstraEngine::Animation::GetHumanTransformPropertyValues(*m_Binding, *m_AvatarPose);
    // Only the stretch between node c and the avatar root is requested, which is enough for the
    // one global transform used below.
    trelim::skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, *m_AvatarPose, *m_AvatarGlobalPose, c, 0);
    trelim::skeleton::SkeletonPoseCopy(avatarSkeleton, *m_AvatarPose, *human->m_Skeleton, *m_HumanPose);
    // The human root has no parent in its own skeleton, so it takes the global transform of its
    // avatar node. If c is 2 with parents 1 and 0, the transforms of all three are combined in it.
    m_HumanPose->m_X[0] = m_AvatarGlobalPose->m_X[c];

    trelim::human::HumanPose pose;
    trelim::human::RetargetFrom(human, m_HumanPose, &pose, m_WorkPoses[0], m_WorkPoses[1], m_WorkPoses[2], m_LastWorkPose, nullptr);

    bodyPosition = pose.m_RootX.t;
    const Quaternionf q = pose.m_RootX.q;
    // This is the squared length. A quaternion of (0, 0, 0, 2) gives 4 and is normalised to (0, 0,
    // 0, 1), while an all-zero one falls under the threshold and becomes identity.
    const float length = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    bodyRotation = length > 1e-30f ? NormalizeSafe(q) : Quaternionf::identity();
    // The three copies fill entries 0 to 51 with the body, 52 to 71 with the left hand and 72 to
    // 91 with the right; SetHumanPose reads the same layout.
    memcpy(muscles, pose.m_DoFArray, kBodyMuscleCount * sizeof(float));
    memcpy(muscles + kBodyMuscleCount, pose.m_LeftHandPose.m_DoFArray, kHandMuscleCount * sizeof(float));
    memcpy(muscles + kBodyMuscleCount + kHandMuscleCount, pose.m_RightHandPose.m_DoFArray, kHandMuscleCount * sizeof(float));
    return true;
}

bool HumanPoseHandler::SetHumanPose(const Vector3f& bodyPosition, const Quaternionf& bodyRotation, const float* muscles)
{
    Transform* root = nullptr;
    if (muscles == nullptr || !Usable(root))
        return false;
    const trelim::human::Human* human = m_Constant->m_Human.Get();
    const trelim::skeleton::Skeleton& avatarSkeleton = *m_Constant->m_AvatarSkeleton;
    const trelim::skeleton::Skeleton& humanSkeleton = *human->m_Skeleton;
    const int c = m_Constant->m_HumanSkeletonIndexArray[0];
    // The root's world transform places the pose in the scene, and further down it also seeds the
    // avatar pose.
    const math::trsX rootX(root->GetPosition(), root->GetRotation(), root->GetWorldScaleLossy());

    trelim::human::HumanPose pose;
    pose.m_RootX.t = bodyPosition;
    pose.m_RootX.q = bodyRotation;
    memcpy(pose.m_DoFArray, muscles, kBodyMuscleCount * sizeof(float));
    memcpy(pose.m_LeftHandPose.m_DoFArray, muscles + kBodyMuscleCount, kHandMuscleCount * sizeof(float));
    memcpy(pose.m_RightHandPose.m_DoFArray, muscles + kBodyMuscleCount + kHandMuscleCount, kHandMuscleCount * sizeof(float));
    trelim::human::HumanPose placed;
    SkeletonPose& work = *m_WorkPoses[1];
    trelim::human::RetargetTo(human, &pose, nullptr, rootX, &placed, m_HumanPose, &work);
    // From here on the steps change the copy in work, and m_HumanPose keeps what the retargeting
    // produced.
    trelim::skeleton::SkeletonPoseCopy(*m_HumanPose, work);
    trelim::human::TwistSolve(human, &work, m_WorkPoses[2]);

    // The human root takes the avatar's global transform of its node; the hips move below it.
    SkeletonPose& avatarPose = *m_AvatarPose;
    trelim::skeleton::SkeletonPoseCopy(*m_Constant->m_AvatarSkeletonPose, avatarPose);
    // With the world transform in node 0, the pass below yields world-space transforms down to
    // node c.
    avatarPose.m_X[0] = rootX;
    trelim::skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, avatarPose, avatarPose, c, 0);
    // Node 1 is made global against the root the retargeting left, before that root is replaced. A
    // skeleton of a single node has no node 1 to convert.
    if (humanSkeleton.m_Count > 1)
        trelim::skeleton::SkeletonPoseComputeGlobal(humanSkeleton, work, work, 1, 1);
    // This must read the avatar node while it is still global, so it comes before the avatar pose
    // is turned back to local.
    work.m_X[0] = avatarPose.m_X[c];
    trelim::skeleton::SkeletonPoseComputeLocal(avatarSkeleton, avatarPose, avatarPose, c, 0);
    // Node 1 is made local against the new root, so it keeps its global place although its parent
    // moved. Along one axis without rotation or scale, a node at global 1.0 under a root now at
    // 0.2 gets local 0.8.
    if (humanSkeleton.m_Count > 1)
        trelim::skeleton::SkeletonPoseComputeLocal(humanSkeleton, work, work, 1, 1);
    // The avatar pose is local again, so the root now takes the local value that the copy into the
    // avatar pose needs.
    work.m_X[0] = avatarPose.m_X[c];
    // The index array sends each human node to its avatar node; avatar nodes it does not name keep
    // the stored pose.
    trelim::skeleton::SkeletonPoseCopy(work, avatarPose, m_Constant->m_HumanSkeletonIndexCount, m_Constant->m_HumanSkeletonIndexArray.Get());

    OstraEngine::Animation::SetHumanTransformPropertyValues(*m_Binding, avatarPose, true);
    // Comes after the whole pose is written, so this call reports its changes together and not
    // node by node.
    root->SendTransformChangedToModifiedTransforms();
    return true;
}
