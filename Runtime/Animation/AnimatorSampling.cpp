// The animator's skeleton as others read it: the exposed transforms of an optimised hierarchy, the
// global pose skinning asks for, bones by human bone ID and muscle values.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkeletonPose.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/Core/SkeletonAxes.h"
#include "Runtime/Animation/HumanTrait.h"

void Animator::SetExposedSkeletonTransforms(const OstraEngine::Animation::AnimatorGenericBindingConstant& generic, const GlobalPose& pose,
                                            OstraEngine::Animation::AvatarBindingConstant& avatar)
{
    WriteExposedSkeletonTransforms(generic, pose, avatar);
}

const AnimatorSkeleton::GlobalPose* Animator::GetGlobalSpaceSkeletonPose(GlobalPose** poseToFree, int node, math::_float4& rotation)
{
    *poseToFree = nullptr;
    rotation = Quaternionf::identity();
    const trelim::animation::AvatarOutput* output = m_AvatarDataSet.m_AvatarOutput;
    const trelim::animation::AvatarConstant* constant = m_AvatarDataSet.m_AvatarConstant;
    if (!m_AvatarDataSet.m_IsInitialized || output == nullptr || output->m_GlobalSkeletonPose == nullptr || constant == nullptr ||
        constant->m_AvatarSkeleton.IsNull())
        return nullptr;
    const trelim::skeleton::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    if (m_AvatarDataSet.m_AvatarMemory->m_SkeletonPoseOutputReady)
    {
        if (node >= 0 && (uint32_t)node < skeleton.m_Count && output->m_SkeletonPoseOutput != nullptr &&
            output->m_SkeletonPoseOutput->m_Count >= skeleton.m_Count)
            rotation = trelim::skeleton::SkeletonGetGlobalRotation(skeleton, *output->m_SkeletonPoseOutput, node);
        return output->m_GlobalSkeletonPose;
    }
    // Not written this frame (culled, or not evaluated yet): the default pose where the avatar stands.
    GlobalPose* pose = CreateDefaultGlobalSkeletonPose(*constant, m_AvatarDataSet.m_AvatarMemory->m_AvatarX, node, rotation, m_Allocator);
    *poseToFree = pose;
    return pose;
}

void Animator::FreeGlobalSpaceSkeletonPose(GlobalPose* pose)
{
    trelim::skeleton::DestroySkeletonPose(pose, m_Allocator);
}

// The avatar skeleton node of a human bone; -1 when the animator is not bound to a human avatar
// or the avatar does not map the bone.
static int HumanBoneNode(const Animator& animator, int humanBoneId, int* humanNode = nullptr)
{
    const Avatar* avatar = animator.GetAvatar();
    const trelim::animation::AvatarConstant* constant = animator.GetAvatarDataSet().m_AvatarConstant;
    if (!animator.IsInitialized() || avatar == nullptr || constant == nullptr || !constant->isHuman())
        return -1;
    const int bone = HumanTrait::GetBoneId(*avatar, humanBoneId);
    if (bone < 0 || (uint32_t)bone >= constant->m_HumanSkeletonIndexCount)
        return -1;
    if (humanNode != nullptr)
        *humanNode = bone;
    return constant->m_HumanSkeletonIndexArray[bone];
}

Transform* Animator::GetBoneTransform(int humanBoneId)
{
    const int node = HumanBoneNode(*this, humanBoneId);
    const OstraEngine::Animation::AvatarBindingConstant* binding = m_AvatarDataSet.m_AvatarBindingConstant;
    if (node < 0 || binding == nullptr)
        return nullptr;
    if (m_HasTransformHierarchy)
        return (uint32_t)node < binding->skeletonBindingsCount ? binding->skeletonBindings[node] : nullptr;
    for (uint32_t i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].skeletonIndex == node)
            return binding->exposedTransforms[i].transform;
    return nullptr;
}

bool Animator::IsBoneTransform(Transform* transform)
{
    const OstraEngine::Animation::AvatarBindingConstant* binding = m_AvatarDataSet.m_AvatarBindingConstant;
    if (!IsInitialized() || binding == nullptr || transform == nullptr)
        return false;
    if (m_HasTransformHierarchy)
    {
        for (uint32_t i = 0; i < binding->skeletonBindingsCount; ++i)
            if (binding->skeletonBindings[i] == transform)
                return true;
        return false;
    }
    for (uint32_t i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].transform == transform && binding->exposedTransforms[i].skeletonIndex >= 0)
            return true;
    return false;
}

void Animator::SetBoneLocalRotation(int humanBoneId, const Quaternionf& rotation)
{
    int humanNode = -1;
    if (HumanBoneNode(*this, humanBoneId, &humanNode) < 0)
        return;
    trelim::animation::AvatarWorkspace* workspace = m_AvatarDataSet.m_AvatarWorkspace;
    if (workspace == nullptr || workspace->m_HumanLocalPose == nullptr || (uint32_t)humanNode >= workspace->m_HumanLocalPose->m_Count)
        return;
    workspace->m_HumanLocalPose->m_X[humanNode].q = rotation;
}

bool Animator::GetMuscleValue(int muscleId, float& value)
{
    value = 0.0f;
    const Avatar* avatar = GetAvatar();
    if (avatar == nullptr || !avatar->IsHuman())
        return false;
    const int index = trelim::animation::FindMuscleIndex((uint32_t)muscleId);
    if (index < 0)
        return false;
    const AvatarDataSet& sampled = m_SamplingDataSet.m_AvatarDataSet;
    const trelim::animation::AvatarOutput* output = sampled.m_AvatarOutput;
    if (sampled.m_IsInitialized && m_SamplingDataSet.m_BindingsDataSet.m_GenericBindingConstant != nullptr && output != nullptr &&
        output->m_HumanPose != nullptr && output->m_MotionOutput != nullptr)
        value = trelim::animation::GetMuscleCurveValue(*output->m_HumanPose, output->m_MotionOutput->m_MotionX, index);
    return true;
}
