#include "Runtime/Animation/AnimationClipPlayable.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/ClipMuscleEvaluation.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/RootMotion.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/Core/ValueMoves.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// The state information words: name, path and full-path hashes, normalized time, length, speed,
// speed multiplier, tag, loop.
const int kStateInfoSpeedWord = 5;
} // namespace

AnimationClipPlayable::AnimationClipPlayable()
{
    SetCapabilityFlags(kCannotChangeInputs);
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    if (m_ClipMemory != nullptr)
        DestroyClipMemory(m_ClipMemory, m_Allocator);
    ReleaseClipOutput();
}

void AnimationClipPlayable::ReleaseClipOutput()
{
    DestroyClipOutput(m_ClipOutput, m_Allocator);
    m_ClipOutput = nullptr;
    m_ClipOutputCount = 0;
}

MonoClass* AnimationClipPlayable::GetType() const
{
    return DirectorClass("AnimationClipPlayable");
}

AnimationClip* AnimationClipPlayable::LookUpClip(uint64_t removals) const
{
    AnimationClip* clip = m_Clip;
    // Only what the table itself answers is held: a clip the loader hands over unregistered is
    // asked for again.
    if (clip != nullptr && Object::IDToPointer(m_Clip.GetInstanceID()) == clip)
        m_HeldClip.Hold(clip, removals);
    return clip;
}

NamedObject* AnimationClipPlayable::GetAsset() const
{
    return GetClip();
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    m_HeldClip.Drop();
    Playable::SetDuration(clip != nullptr ? clip->GetLength() : 0.0);
}

void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = (float)time;
}

void AnimationClipPlayable::SetDuration(double)
{
    DebugStringToFile("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip", 0, __FILE__,
                      __LINE__, kLogModeWarning);
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frameData, Playable*)
{
    if (GetPlayState() == kPlayStatePaused || (m_Prepared && frameData.frameId == m_LastPreparedFrame))
        return;
    m_Prepared = true;
    m_LastPreparedFrame = frameData.frameId;
    const float delta = (float)(frameData.time - frameData.lastTime);
    m_PreviousTime = m_Time;
    m_Time = m_Time + delta * m_Speed;
    SetStateMachineMessage(kMessageNone);
    if (m_EnterState == 1)
        m_EnterState = 2;
    else if (m_EnterState == 0 && delta != 0.0f)
    {
        SetStateMachineMessage(kMessageEnter);
        m_EnterState = 1;
    }
}

void AnimationClipPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    AnimationClip* clip = GetClip();
    const ClipMuscleConstant* runtime = clip != nullptr ? clip->GetRuntimeAsset() : nullptr;
    // A destroyed clip counts as none: its constant went with it.
    const bool changed = (clip != nullptr && runtime != m_ClipConstant) || (clip == nullptr && m_ClipMemory != nullptr);
    if (changed)
        ClearBindings();
    if (!m_Allocated)
    {
        for (uint32_t i = 0; i < constant.clipBindingCount; ++i)
        {
            const AnimationPlayableEvaluationConstant::ClipBinding& entry = constant.clipBindings[i];
            ClipMuscleConstant* entryConstant = entry.clip != nullptr ? entry.clip->GetRuntimeAsset() : nullptr;
            if (clip == nullptr || entry.clip != clip || entryConstant == nullptr || entryConstant->m_Clip.IsNull())
                continue;
            m_Bindings = entry.bindings;
            m_CountedBindings = nullptr;
            const int curveCount = constant.bindingsGiveCurveCounts ? entry.curveCount : (int)GetClipCurveCount(*entryConstant);
            m_ClipConstant = entryConstant;
            m_ClipMemory = CreateClipMemory(*entryConstant->m_Clip, curveCount, m_Allocator);
            break;
        }
    }
    m_Allocated = true;
}

void AnimationClipPlayable::DeallocateResources()
{
    if (m_Allocated && m_ClipMemory != nullptr)
        DestroyClipMemory(m_ClipMemory, m_Allocator);
    m_ClipMemory = nullptr;
    m_ClipConstant = nullptr;
    m_Bindings = nullptr;
    m_CountedBindings = nullptr;
    ReleaseClipOutput();
    AnimationPlayable::DeallocateResources();
}

void AnimationClipPlayable::GetAnimationClips(std::vector<AnimationClip*>& clips)
{
    if (AnimationClip* clip = GetClip())
        clips.push_back(clip);
}

float AnimationClipPlayable::ClipTime(const ClipMuscleConstant& clip, float normalizedTime, bool loop, float& cycle) const
{
    float loopFraction = 0.0f;
    return ComputeClipTime(normalizedTime, clip.m_StartTime, clip.m_StopTime, m_CycleOffset + clip.m_CycleOffset, loop, m_DirectionSpeed,
                           loopFraction, cycle, normalizedTime < 0.0f);
}

namespace
{
// An additive human clip's pose as its move from the clip's reference pose (its stored one, else
// its start), with the motion put back into the body first; no goals and no motion are left.
void MakeHumanPoseAdditive(const ClipMuscleConstant& clip, MotionOutput& motion, human::HumanPose& pose)
{
    human::HumanPose reference;
    if (clip.m_ValueArrayReferencePoseCount != 0 && !clip.m_ValueArrayReferencePose.IsNull())
        GetHumanPose(clip, clip.m_ValueArrayReferencePose.Get(), reference);
    else if (!clip.m_ValueArrayDelta.IsNull())
        GetHumanPose(clip, clip.m_ValueArrayDelta.Get(), reference);
    if (clip.m_Mirror)
    {
        const human::HumanPose unmirrored = reference;
        human::HumanPoseMirror(reference, unmirrored);
    }
    pose.m_RootX = math::mul(motion.m_MotionX, pose.m_RootX);
    const human::HumanPose absolute = pose;
    human::HumanPoseSub(pose, absolute, reference);
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = math::trsX();
    MotionOutputClear(&motion);
}
} // namespace

void AnimationClipPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                             const AnimationPlayableEvaluationInput& input, AnimationPlayableEvaluationOutput& output)
{
    output.ikOnFeet = output.ikOnFeet || m_IKOnFeet;
    AnimationNodeState& out = *output.nodeState;
    const bool motion = constant.hasRootMotion || constant.isHuman;
    AnimationClip* clipAsset = GetClip();
    if (clipAsset == nullptr || m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_Bindings == nullptr)
    {
        SetValueMask(out.m_ValuesMask, !m_WriteDefaults);
        if (!m_WriteDefaults && input.previousValues != nullptr)
            ValueArrayCopy(input.previousValues, out.m_Values);
        ClearMotionAndPoses(constant, out);
        return;
    }
    const ClipMuscleConstant& clip = *m_ClipConstant;
    const float duration = clipAsset->GetAverageDuration();
    const float normalizedTime = duration != 0.0f ? m_Time / duration : 0.0f;
    const float normalizedPrevious = duration != 0.0f ? m_PreviousTime / duration : 0.0f;

    ClipMuscleInput muscleInput;
    muscleInput.m_Time = normalizedTime;
    muscleInput.m_PreviousTime = normalizedPrevious;
    const int targetIndex = input.avatarInput != nullptr ? input.avatarInput->m_TargetIndex : 0;
    muscleInput.m_TargetIndex = targetIndex < 0 ? 0 : (targetIndex > 5 ? 5 : targetIndex);
    muscleInput.m_TargetTime = input.avatarInput != nullptr ? input.avatarInput->m_TargetTime : 1.0f;
    muscleInput.m_Speed = m_DirectionSpeed;
    muscleInput.m_Mirror = m_Mirror;
    muscleInput.m_CycleOffset = m_CycleOffset;

    float loopFraction = 0.0f;
    float cycles = 0.0f;
    ClipInput clipInput;
    clipInput.time = ComputeClipTime(normalizedTime, clip.m_StartTime, clip.m_StopTime, m_CycleOffset + clip.m_CycleOffset, clip.m_LoopTime,
                                     m_DirectionSpeed, loopFraction, cycles, normalizedTime < 0.0f);
    if (motion)
    {
        if (constant.isHuman)
            EvaluateClipMusclePrevTime(clip, muscleInput, *out.m_MotionOutput, *m_ClipMemory);
        else
            EvaluateClipRootMotionDeltaX(clip, muscleInput, *out.m_MotionOutput, *m_ClipMemory);
    }

    // The sampled curves, zeroed as a new output would be: the sampling writes its leading values
    // whatever they held, so only the curves it leaves are cleared. They are read within this call
    // only, so a clip of up to kStackCurves curves samples into a block on the stack, whose lines
    // are in the cache where each node's own block, one per Animator, is not; a larger clip
    // samples into the node's kept output.
    const uint32_t curveCount = GetClipCurveCount(*clip.m_Clip);
    float stackValues[kStackCurves];
    ClipOutput stackOutput;
    ClipOutput* clipOutput;
    if (curveCount <= kStackCurves)
    {
        if (m_ClipOutput != nullptr)
            ReleaseClipOutput();
        stackOutput.values = stackValues;
        clipOutput = &stackOutput;
        const uint32_t sampled = EvaluatedCurveCount(*clip.m_Clip, *m_ClipMemory);
        if (sampled < curveCount)
            memset(stackValues + sampled, 0, sizeof(float) * (curveCount - sampled));
    }
    else
    {
        if (m_ClipOutput == nullptr || m_ClipOutputCount != curveCount)
        {
            ReleaseClipOutput();
            m_ClipOutput = CreateClipOutput(curveCount, m_Allocator);
            m_ClipOutputCount = curveCount;
        }
        else
        {
            const uint32_t sampled = EvaluatedCurveCount(*clip.m_Clip, *m_ClipMemory);
            if (sampled < curveCount)
                memset(m_ClipOutput->values + sampled, 0, sizeof(float) * (curveCount - sampled));
        }
        clipOutput = m_ClipOutput;
    }
    EvaluateClip(*clip.m_Clip, clipInput, *m_ClipMemory, *clipOutput);
    const ValueArray* base = m_WriteDefaults || input.previousValues == nullptr ? constant.defaultValues : input.previousValues;
    // The bindings stay while the node is allocated; their bound positions are counted again for
    // another layout.
    if (m_CountedBindings != m_Bindings || m_CountedPositionCount != out.m_Values->m_PositionCount)
    {
        m_CountedBindings = m_Bindings;
        m_CountedPositionCount = out.m_Values->m_PositionCount;
        m_BoundPositions = LeadingBoundPositions(*m_Bindings, m_CountedPositionCount);
    }
    ValuesFromClip(*base, clip, *clipOutput, *m_Bindings, constant.clipValueOffset, *out.m_Values, *out.m_ValuesMask, !m_WriteDefaults,
                   m_BoundPositions);

    const bool loopPose = clip.m_LoopTime && clip.m_LoopBlend;
    ValueArray* start = nullptr;
    ValueArray* stop = nullptr;
    ValueArray* reference = nullptr;
    if (loopPose || input.additive)
    {
        start = CreatePlayableValues(constant.valueConstant, m_Allocator);
        stop = CreatePlayableValues(constant.valueConstant, m_Allocator);
        reference = CreatePlayableValues(constant.valueConstant, m_Allocator);
        DeltasFromClip(clip, *m_Bindings, *out.m_ValuesMask, *start, *stop, *reference);
    }

    if (motion)
    {
        if (constant.isHuman)
        {
            EvaluateClipMuscle(clip, muscleInput, clipOutput->values, *out.m_MotionOutput, *out.m_HumanPose, *m_ClipMemory);
            if (input.additive)
                MakeHumanPoseAdditive(clip, *out.m_MotionOutput, *out.m_HumanPose);
            if (out.m_HumanPoseBaseLayer != nullptr)
                human::HumanPoseCopy(*out.m_HumanPoseBaseLayer, *out.m_HumanPose, false);
        }
        else if (constant.avatarConstant != nullptr && constant.avatarConstant->m_RootMotionBoneIndex != -1)
        {
            if (input.additive)
                MotionOutputClear(out.m_MotionOutput);
            else if (!constant.avatarConstant->m_RootMotionSkeleton.IsNull())
            {
                // The bones keep still where the motion carries the root.
                const skeleton::Skeleton& chain = *constant.avatarConstant->m_RootMotionSkeleton;
                skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<math::trsX>(chain, m_Allocator);
                skeleton::SkeletonPose* work = skeleton::CreateSkeletonPose<math::trsX>(chain, m_Allocator);
                if (pose != nullptr && work != nullptr)
                    ComputeRootMotion(*constant.avatarConstant, constant.skeletonMap, *out.m_MotionOutput, *out.m_Values, start, stop,
                                      *pose, *work, loopPose);
                skeleton::DestroySkeletonPose(work, m_Allocator);
                skeleton::DestroySkeletonPose(pose, m_Allocator);
            }
        }

        MotionOutput& motionOut = *out.m_MotionOutput;
        const int gravityIndex = constant.gravityWeightIndex;
        if (gravityIndex >= 0 && (uint32_t)gravityIndex < out.m_Values->m_FloatCount && out.m_ValuesMask->m_FloatValues[gravityIndex])
            motionOut.m_GravityWeight = out.m_Values->m_FloatValues[gravityIndex];
        else if (!constant.isHuman && (constant.avatarConstant == nullptr || constant.avatarConstant->m_RootMotionBoneIndex == -1))
            motionOut.m_GravityWeight = 1.0f;
        else
            motionOut.m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
        if (!input.keepDeltas)
            ScaleMotionVelocities(motionOut, motionOut.m_DeltaTime);
    }
    if (input.additive)
        ValueArraySub(*reference, *out.m_Values, out.m_ValuesMask);
    if (loopPose)
        ValueArrayLoop(*start, *stop, *out.m_Values, loopFraction, *out.m_ValuesMask);
    if (start != nullptr)
    {
        DestroyPlayableRecord(start, m_Allocator);
        DestroyPlayableRecord(stop, m_Allocator);
        DestroyPlayableRecord(reference, m_Allocator);
    }
}

void AnimationClipPlayable::PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events)
{
    PrepareOwnAnimationEvents(weight, events);
    AnimationPlayable::PrepareAnimationEvents(weight, events);
}

void AnimationClipPlayable::PrepareOwnAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events)
{
    const bool message = (m_StateMachineMessage & (kMessageEnter | kMessageExit)) != 0;
    AnimationClip* clipAsset = m_EnterState != 0 ? GetClip() : nullptr;
    if (clipAsset != nullptr && m_ClipConstant != nullptr && !clipAsset->GetEvents().empty() && (weight > 0.0f || message))
    {
        const ClipMuscleConstant& clip = *m_ClipConstant;
        AnimationClipEventInfo info;
        info.clip = clipAsset;
        for (int i = 0; i < 9; ++i)
            info.stateInfo[i] = m_StateInfo[i];
        info.instanceID = clipAsset->GetInstanceID();
        info.weight = weight;
        float stateSpeed;
        memcpy(&stateSpeed, &m_StateInfo[kStateInfoSpeedWord], sizeof(stateSpeed));
        // The record's speed says which way the clip's own time went: a node's time runs back under a
        // negative speed of its own (a script's node records no state speed) or of the Animator, and
        // a mirrored node's clip time runs against its node time (a negative state speed is in both
        // the direction and the state word, whose product alone would say forward).
        const bool mirrored = std::signbit(m_DirectionSpeed);
        float speed = m_DirectionSpeed * stateSpeed;
        if (m_Time != m_PreviousTime)
        {
            const float magnitude = speed != 0.0f ? std::fabs(speed) : 1.0f;
            speed = (m_Time < m_PreviousTime) != mirrored ? -magnitude : magnitude;
        }
        info.effectiveSpeed = speed;
        float duration = clipAsset->GetAverageDuration();
        if (duration == 0.0f)
            duration = 1.0f;
        float previousCycles = 0.0f;
        float cycles = 0.0f;
        float previous = ClipTime(clip, m_PreviousTime / duration, clip.m_LoopTime, previousCycles);
        float current = ClipTime(clip, m_Time / duration, clip.m_LoopTime, cycles);
        // The cycles crossed, in the clip's time: a mirrored clip's time falls as its cycles rise.
        if (cycles != previousCycles)
            current += (mirrored ? previousCycles - cycles : cycles - previousCycles) * duration;
        // A looping clip's time below 0 is taken from the far end of the cycle: a step across 0 (an
        // entry at the start from one step before it, or play running back from it) would run over
        // the whole clip the wrong way, firing events not reached. The earlier time belongs to the
        // cycle one duration back (forward, on in reverse play).
        if (clip.m_LoopTime && (m_PreviousTime < 0.0f) != (m_Time < 0.0f))
        {
            if (speed >= 0.0f && previous > current)
                previous -= duration;
            else if (speed < 0.0f && previous < current)
                previous += duration;
        }
        if (m_StateMachineMessage & kMessageEnter)
            previous += speed >= 0.0f ? -0.000001f : 0.000001f;
        else if ((m_StateMachineMessage & kMessageExit) && clip.m_LoopTime && m_Transition != nullptr)
        {
            float exitCycles = 0.0f;
            float end = ClipTime(clip, m_Transition->m_ExitTime, true, exitCycles);
            if (end == 0.0f && cycles != 0.0f)
                end += duration;
            end += m_Transition->m_HasFixedDuration ? m_Transition->m_TransitionDuration : m_Transition->m_TransitionDuration * duration;
            if (!(end > current))
            {
                current = end;
                if (previous > end)
                    previous = end;
            }
        }
        info.time = current;
        info.previousTime = previous;
        events.push_back(info);
    }
}
