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
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Animation/AnimationBindingConstants.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Core/AvatarEvaluation.h"
#include "Runtime/Animation/Core/ClipMuscleEvaluation.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/ValueMoves.h"

void Animator::SetExposedSkeletonTransforms(const OstraEngine::Animation::AnimatorGenericBindingConstant& generic, const GlobalPose& pose,
                                            OstraEngine::Animation::AvatarBindingConstant& avatar)
{
    WriteExposedSkeletonTransforms(generic, pose, avatar);
}

// Two sources serve the call: the pose of the current output, which the output keeps owning, or a
// pose built on the spot. Only the second sets `poseToFree`, so a caller can pass that pointer on
// to FreeGlobalSpaceSkeletonPose in either case, as the skinning job does.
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
        // The node is checked because callers pass raw indices: a root index of 65535 on a 60-node
        // skeleton fails the test and the rotation stays the identity. The pose read for the
        // rotation must also cover the whole skeleton. When a check fails, the global pose is
        // still returned.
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
    // The allocator has to be the one GetGlobalSpaceSkeletonPose handed to
    // CreateDefaultGlobalSkeletonPose.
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
    // Two lookups: the bone ID gives a node of the human skeleton, and that node indexes the table
    // of avatar skeleton nodes. If the ID gives human node 5 and entry 5 holds 12, the result is
    // 12 and `humanNode` receives 5.
    const int bone = HumanTrait::GetBoneId(*avatar, humanBoneId);
    if (bone < 0 || (uint32_t)bone >= constant->m_HumanSkeletonIndexCount)
        return -1;
    // Written before the table is read, so a human node can come back together with a negative
    // result; test the result first.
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
    // The node number means the same in both layouts, but the bindings differ: with the hierarchy
    // present they are indexed by node, without it there is a list of exposed transforms to
    // search, and a bone that was not exposed gives null.
    if (m_HasTransformHierarchy)
        return (uint32_t)node < binding->skeletonBindingsCount ? binding->skeletonBindings[node] : nullptr;
    for (uint32_t i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].skeletonIndex == node)
            return binding->exposedTransforms[i].transform;
    return nullptr;
}

// Covers the whole skeleton rather than the human bones: with the hierarchy present any bound node
// counts, whether or not a human bone maps to it, and no human avatar is needed.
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
    // An exposed entry with a negative skeleton index stands for no node, so its transform is not
    // a bone.
    for (uint32_t i = 0; i < binding->exposedTransformCount; ++i)
        if (binding->exposedTransforms[i].transform == transform && binding->exposedTransforms[i].skeletonIndex >= 0)
            return true;
    return false;
}

// Changes the human local pose in the avatar workspace, not a Transform. An unmapped bone, a
// missing workspace or a pose too short for the node leaves everything as it was.
void Animator::SetBoneLocalRotation(int humanBoneId, const Quaternionf& rotation)
{
    int humanNode = -1;
    // The result serves just as the test that the bone is mapped; the write below needs the human
    // node, since the workspace pose is indexed by the human skeleton and not the avatar's.
    if (HumanBoneNode(*this, humanBoneId, &humanNode) < 0)
        return;
    trelim::animation::AvatarWorkspace* workspace = m_AvatarDataSet.m_AvatarWorkspace;
    if (workspace == nullptr || workspace->m_HumanLocalPose == nullptr || (uint32_t)humanNode >= workspace->m_HumanLocalPose->m_Count)
        return;
    workspace->m_HumanLocalPose->m_X[humanNode].q = rotation;
}

// The return value tells whether the muscle exists for this avatar, not whether a value was found:
// a known muscle with no sampled output gives true and 0.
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

// ---- statistics --------------------------------------------------------------------------------

void AnimationClipStats::Reset()
{
    *this = AnimationClipStats();
}

// Adds field by field, so a counter added to the struct needs a line here or the totals of
// GetClipStats will leave it out.
void AnimationClipStats::Combine(const AnimationClipStats& other)
{
    size += other.size;
    positionCurves += other.positionCurves;
    quaternionCurves += other.quaternionCurves;
    eulerCurves += other.eulerCurves;
    scaleCurves += other.scaleCurves;
    muscleCurves += other.muscleCurves;
    genericCurves += other.genericCurves;
    pptrCurves += other.pptrCurves;
    totalCurves += other.totalCurves;
    constantCurves += other.constantCurves;
    denseCurves += other.denseCurves;
    streamCurves += other.streamCurves;
}

AnimationClipStats Animator::GetClipStats()
{
    AnimationClipStats stats = AnimationClipStats();
    if (!IsInitialized())
        return stats;
    for (AnimationClip* clip : GetAnimationClips())
        if (clip != nullptr)
        {
            AnimationClipStats one;
            clip->GetStats(one);
            stats.Combine(one);
        }
    return stats;
}

std::string Animator::GetStats()
{
    // Prepare comes first because GetClipStats returns empty stats for an uninitialised animator,
    // which would look like an animator without curves.
    if (!Prepare())
        return "Not initialized";
    const AnimationClipStats stats = GetClipStats();
    const float total = (float)stats.totalCurves;
    // The guard avoids dividing by zero when there are no curves. With 120 curves in total, 30
    // dense ones give 25.0.
    const auto percent = [total](int32_t count) { return total < 1.0f ? 0.0f : (float)count / total * 100.0f; };
    std::string text = Format("Clip Count: %d\n", (int)GetAnimationClips().size());
    text += Format("Curves Pos: %d Quat: %d Euler: %d Scale: %d Muscles: %d Generic: %d PPtr: %d\n", stats.positionCurves,
                   stats.quaternionCurves, stats.eulerCurves, stats.scaleCurves, stats.muscleCurves, stats.genericCurves, stats.pptrCurves);
    text += Format("Curves Count: %d Constant: %d (%.1f%%) Dense: %d (%.1f%%) Stream: %d (%.1f%%)\n", stats.totalCurves, stats.constantCurves,
                   percent(stats.constantCurves), stats.denseCurves, percent(stats.denseCurves), stats.streamCurves,
                   percent(stats.streamCurves));
    return text;
}

std::string Animator::GetPerformanceHints()
{
    if (m_BindingsDataSet.m_GenericBindingConstant == nullptr)
        return "Not initialized";
    return "Instance memory: " + FormatBytes(GetRuntimeMemorySize());
}

// ---- sampling one clip ---------------------------------------------------------------------------

bool Animator::Sample(AnimationClip& clip, float time)
{
    // The clip is wrapped in a controller built for it alone, so the data set setup can bind it.
    // Records are built, evaluated, written to the scene and released within the call. True means
    // the clip had runtime data and it was applied.
    RuntimeAnimatorController* controller = m_Controller;
    Transform* root = GetAvatarRoot();
    // The animator's own controller must exist because BuildCustomController takes its asset. This
    // is the one exit that does not release the sampling records.
    if (clip.IsLegacy() || controller == nullptr || root == nullptr)
        return false;
    AutoTrelimDataSet& sampling = m_SamplingDataSet;
    // Has to precede the allocator reset below, which would otherwise leave old records pointing
    // at freed memory.
    ReleaseSamplingRecords();
    Avatar* avatar = m_Avatar;
    SetupAvatarDataSet(avatar != nullptr ? avatar->GetAsset() : nullptr, sampling.m_AvatarDataSet, true);
    // No record refers to the previous sample's controller any more.
    if (m_SampledControllerAllocator == nullptr)
        m_SampledControllerAllocator.reset(new trelim::memory::ChainedAllocator(trelim::memory::kConstantBlockSize));
    m_SampledControllerAllocator->Reset();
    m_SampledController = RuntimeAnimatorController::BuildCustomController(clip, controller->GetAsset(true), *m_SampledControllerAllocator);
    if (m_SampledController == nullptr)
    {
        ReleaseSamplingRecords();
        return false;
    }
    // Comes from `m_Allocator`, unlike the controller itself, so ReleaseSamplingRecords has to
    // destroy it; resetting the controller's allocator would not.
    sampling.m_ControllerMemory = trelim::animation::CreateControllerMemory(m_SampledController, m_Allocator);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    // The list holds this single clip, which is why entry 0 of `m_ClipArray` is the one used
    // below.
    clips.push_back(&clip);
    // The set bindings go with the controller's allocator too (its reset frees them); the bindings data
    // set only refers to them.
    OstraEngine::Animation::AnimationSetBindings* setBindings =
        OstraEngine::Animation::CreateAnimationSetBindings(m_SampledController, clips, *m_SampledControllerAllocator);
    SetupBindingsDataSet(m_SampledController, setBindings, sampling.m_BindingsDataSet, sampling.m_AvatarDataSet);

    AvatarDataSet& set = sampling.m_AvatarDataSet;
    const OstraEngine::Animation::AnimatorGenericBindingConstant* generic = sampling.m_BindingsDataSet.m_GenericBindingConstant;
    trelim::animation::AvatarOutput* output = set.m_AvatarOutput;
    const trelim::animation::AnimationSet* animationSet = setBindings != nullptr ? setBindings->animationSet : nullptr;
    if (!set.m_IsInitialized || generic == nullptr || generic->controllerBindingConstant == nullptr || output == nullptr ||
        output->m_Values == nullptr || set.m_AvatarBindingConstant == nullptr || animationSet == nullptr || animationSet->m_ClipCount == 0)
    {
        ReleaseSamplingRecords();
        return false;
    }
    const trelim::animation::AvatarConstant* constant = set.m_AvatarConstant;
    const bool human = constant != nullptr && constant->isHuman();
    trelim::animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();

    if (muscle != nullptr && !muscle->m_Clip.IsNull())
    {
        trelim::animation::ClipMemory* clipMemory = trelim::animation::CreateClipMemory(*muscle->m_Clip, m_Allocator);
        trelim::animation::ClipOutput* clipOutput = trelim::animation::CreateClipOutput(*muscle->m_Clip, m_Allocator);
        trelim::animation::ClipInput input;
        input.time = time;
        trelim::animation::EvaluateClip(*muscle->m_Clip, input, *clipMemory, *clipOutput);
        // Starts from an empty mask, so marks set earlier cannot pass for values of this clip.
        trelim::SetValueMask(output->m_ValuesMask, false);
        trelim::animation::ValuesFromClip(*generic->controllerBindingConstant->m_DefaultValues, *muscle, *clipOutput,
                                          animationSet->m_ClipArray[0].m_Bindings, animationSet->m_IntegerStride, *output->m_Values,
                                          *output->m_ValuesMask, false);
        if (human && output->m_HumanPose != nullptr && output->m_MotionOutput != nullptr)
        {
            const float duration = clip.GetAverageDuration();
            trelim::animation::ClipMuscleInput muscleInput;
            // Muscle evaluation takes time as a fraction of the clip: 1.5 s into a 2 s clip gives
            // 0.75, and 3 s gives 1.5, as nothing wraps it here. Equal current and previous times
            // mean no interval passes, and a zero-length clip uses 0 rather than dividing by zero.
            muscleInput.m_Time = muscleInput.m_PreviousTime = duration != 0.0f ? time / duration : 0.0f;
            trelim::animation::EvaluateClipMuscle(*muscle, muscleInput, clipOutput->values, *output->m_MotionOutput, *output->m_HumanPose,
                                                  *clipMemory);
            if (output->m_HumanPoseBaseLayer != nullptr)
                trelim::human::HumanPoseCopy(*output->m_HumanPoseBaseLayer, *output->m_HumanPose, false);
            // These two steps turn the human pose into the skeleton pose written to the transforms
            // below, so they run after the pose is complete and in this order.
            trelim::animation::EvaluateAvatarRetarget(constant, set.m_AvatarInput, output, set.m_AvatarMemory, set.m_AvatarWorkspace, true);
            trelim::animation::EvaluateAvatarEnd(constant, set.m_AvatarInput, output, set.m_AvatarMemory, set.m_AvatarWorkspace);
        }
        OstraEngine::Animation::SetGenericFloatPropertyValues(*generic, *output->m_Values);
        OstraEngine::Animation::SetGenericPPtrPropertyValues(*generic, *output->m_Values);
        if (human && output->m_SkeletonPoseOutput != nullptr)
            OstraEngine::Animation::SetHumanTransformPropertyValues(*set.m_AvatarBindingConstant, *output->m_SkeletonPoseOutput, false);
        OstraEngine::Animation::SetGenericTransformPropertyValues(*generic, *output->m_Values, nullptr);
        // Runs last, once the human and generic setters have put in their transform values.
        OstraEngine::Animation::SetTransformPropertyApplyMainThread(*root, *generic, *set.m_AvatarBindingConstant);
        // Clip output and clip memory come from `m_Allocator` and belong to no record, so
        // ReleaseSamplingRecords would not free them.
        trelim::animation::DestroyClipOutput(clipOutput, m_Allocator);
        trelim::animation::DestroyClipMemory(clipMemory, m_Allocator);
        ReleaseSamplingRecords();
        return true;
    }
    // Reached when the clip has no runtime data. The default pose is written to the scene, yet the
    // call returns false: false means no clip was sampled, not that nothing changed.
    if (human && output->m_HumanPose != nullptr && output->m_SkeletonPoseOutput != nullptr)
    {
        // No curves to sample: the human stands in its default pose at the origin.
        trelim::human::HumanPoseClear(*output->m_HumanPose);
        if (output->m_HumanPoseBaseLayer != nullptr)
            trelim::human::HumanPoseCopy(*output->m_HumanPoseBaseLayer, *output->m_HumanPose, false);
        set.m_AvatarMemory->m_AvatarX = math::trsX();
        trelim::animation::EvaluateAvatarRetarget(constant, set.m_AvatarInput, output, set.m_AvatarMemory, set.m_AvatarWorkspace, true);
        trelim::animation::EvaluateAvatarEnd(constant, set.m_AvatarInput, output, set.m_AvatarMemory, set.m_AvatarWorkspace);
        OstraEngine::Animation::SetHumanTransformPropertyValues(*set.m_AvatarBindingConstant, *output->m_SkeletonPoseOutput, false);
        OstraEngine::Animation::SetTransformPropertyApplyMainThread(*root, *generic, *set.m_AvatarBindingConstant);
    }
    ReleaseSamplingRecords();
    return false;
}

// Runs at the start of Sample and before each of its later returns, so it has to cope with records
// that are empty or partly set up.
void Animator::ReleaseSamplingRecords()
{
    // The records live no longer than the call that sampled: they share the bound records' blocks,
    // which a rebind of the Animator empties.
    AutoTrelimDataSet& sampling = m_SamplingDataSet;
    sampling.m_BindingsDataSet.Reset(m_BindingRecords);
    sampling.m_AvatarDataSet.Reset(m_RecordAllocator, m_Allocator);
    // The sampled controller and its set bindings stay: their allocator is reset by the next
    // Sample.
    trelim::animation::DestroyControllerMemory(sampling.m_ControllerMemory, m_Allocator);
    // Cleared at once so a second release does not destroy the same memory again.
    sampling.m_ControllerMemory = nullptr;
    sampling.Reset();
}
