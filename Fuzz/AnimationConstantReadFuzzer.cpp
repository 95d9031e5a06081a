// Random bytes read as a stored animation record through the streamed and the tolerant readers, in
// either byte order, into a chained allocator as an owner reads it. A constant the validator accepts
// is then used: clips sampled forward, backward and at +infinity, muscle clips turned into poses,
// their delta values refreshed and their root motion stepped across loops both ways and blended
// (and evaluated as humanoid clips),
// avatars given their instance records, bindings and node states and a pose written from values,
// humanoid ones two frames of the avatar evaluation;
// value arrays, skeleton masks and state-machine memories are walked over the counts they were read
// with.
//
// Input: byte 0 selects the mode (bit 0: byte-swapped data; bit 1: tolerant reader; bits 2-4: the
// record, 0 clip, 1 muscle clip, 2 avatar, 3 value array, 4 state-machine memory, 5 skeleton mask,
// 6 and 7 a clip), the rest is the stored record.
#include <stddef.h>
#include <stdint.h>

#include <limits>
#include <vector>

#include "AnimationReadSupport.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/AvatarEvaluation.h"
#include "Runtime/Animation/Core/ClipMuscleEvaluation.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/RootMotion.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/Core/ValueMoves.h"
#include "Runtime/Foundation/Utilities/Log.h"

using namespace trelim::animation;

namespace
{
using AnimationFuzz::Read;

const float kTimes[] = {0.0f, 0.5f, 3.0f, -1.0f, std::numeric_limits<float>::infinity()};

void UseClip(const Clip& clip, trelim::memory::Allocator& instances)
{
    ClipMemory* memory = CreateClipMemory(clip, instances);
    ClipOutput* output = CreateClipOutput(clip, instances);
    ClipInput input;
    for (float t : kTimes)
    {
        input.time = t;
        EvaluateClip(clip, input, *memory, *output);
        for (uint32_t i = 0; i <= GetClipCurveCount(clip); ++i)
            EvaluateClipAtIndex(clip, input, *memory, i);
    }
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
}

// Every element the counts claim is read: a count that outgrew its array shows here.
volatile float s_Sink;

void UseMuscleClip(ClipMuscleConstant& constant, trelim::memory::Allocator& instances)
{
    const Clip& clip = *constant.m_Clip;
    ClipMemory* memory = CreateClipMemory(clip, instances);
    ClipOutput* output = CreateClipOutput(clip, instances);
    ClipInput input;
    trelim::human::HumanPose pose;
    for (float t : kTimes)
    {
        input.time = t;
        EvaluateClip(clip, input, *memory, *output);
        GetHumanPose(constant, output->values, pose);
    }
    GetHumanPose(constant, constant.m_ValueArrayDelta.Get(), pose);
    InitClipMuscleDeltaValues(constant);
    InitClipMuscleDeltaPose(constant);
    HasMotionCurves(constant);
    HasRootCurves(constant);

    // Root motion of steps within a cycle, across several and backwards, blended as a mixer does.
    trelim::bitset<66u> mask;
    mask.set(0);
    mask.set(53);
    MotionOutput step, blend;
    MotionOutputBlendBegin(&blend, true, true);
    float weightSum = 0.0f;
    for (bool loop : {false, true})
        for (float speed : {1.0f, -0.5f, 0.0f})
            for (size_t i = 0; i + 1 < sizeof(kTimes) / sizeof(kTimes[0]); ++i)
            {
                constant.m_LoopTime = loop;
                ClipMuscleInput stepInput;
                stepInput.m_PreviousTime = kTimes[i];
                stepInput.m_Time = kTimes[i + 1];
                stepInput.m_Speed = speed;
                EvaluateClipMusclePrevTime(constant, stepInput, step, *memory);
                EvaluateClipRootMotionDeltaX(constant, stepInput, step, *memory);
                // The humanoid evaluation of the same step, mirrored every other time and
                // matching each target in turn.
                stepInput.m_Mirror = (i & 1) != 0;
                stepInput.m_TargetIndex = (int32_t)(i % 7) - 1;
                stepInput.m_TargetTime = loop ? 0.75f : 1.0f;
                float normalized, cycle;
                input.time = ComputeClipTime(stepInput.m_Time, constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset, loop,
                                             speed, normalized, cycle, stepInput.m_Time < 0.0f);
                EvaluateClip(clip, input, *memory, *output);
                MotionOutput humanStep = step;
                EvaluateClipMuscle(constant, stepInput, output->values, humanStep, pose, *memory);
                MotionOutputBlendNode(&blend, &step, 0.25f, true, true, mask);
                weightSum += 0.25f;
            }
    MotionOutputBlendEnd(&blend, true, true, mask, weightSum);
    MotionAddOverrideLayer(&step, &blend, 0.5f, true, true, mask);
    s_Sink = MotionOutputGetDeltaTransform(&step).t.x;
    InitClipMuscleAverageSpeed(constant, 20);
    DestroyClipOutput(output, instances);
    DestroyClipMemory(memory, instances);
}

// Values for every avatar node: node i takes position, rotation and scale i.
struct NodeValues
{
    uint32_t m_PositionCount = 0, m_QuaternionCount = 0, m_ScaleCount = 0;
    std::vector<math::_float3> m_PositionValues, m_ScaleValues;
    std::vector<math::_float4> m_QuaternionValues;
};

struct ChainPose
{
    std::vector<math::trsX> m_X;
};

// Two frames of a humanoid avatar's evaluation with feet IK, stabilised feet, every goal and look-at
// weight at 1 and hints computed: retargeting, the IK and the avatar pose over the loaded human.
void PlayAvatarFrames(const AvatarConstant& constant, AvatarWorkspace& workspace, AvatarOutput& output)
{
    AvatarInput input;
    AvatarMemory memory;
    input.m_DeltaTime = 0.1f;
    input.m_FeetIKActive = true;
    input.m_StabilizeFeet = true;
    output.m_MotionOutput->m_DeltaTime = 0.1f;
    output.m_MotionOutput->m_LinearVelocity = Vector3f(0.0f, 0.0f, 1.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        trelim::human::HumanPose& pose = *output.m_HumanPose;
        for (int m = 0; m < trelim::human::kMuscleCount; ++m)
            pose.m_DoFArray[m] = 0.1f * (float)((m % 7) - 3);
        EvaluateAvatarDX(&constant, &input, &memory, &workspace, &output);
        EvaluateAvatarX(&constant, &input, &output, &memory, &workspace);
        EvaluateAvatarRetarget(&constant, &input, &output, &memory, &workspace, frame == 0);
        for (trelim::human::HumanGoal& goal : pose.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1.0f;
        pose.m_LookAtPosition = Vector3f(0.0f, 1.5f, 2.0f);
        pose.m_LookAtWeight = math::_float4(0.5f, 1.0f, 1.0f, 1.0f);
        EvaluateAvatarIK(&constant, &input, &output, &memory, &workspace, true);
        EvaluateAvatarEnd(&constant, &input, &output, &memory, &workspace);
        memory.m_FirstEval = 0;
    }
}

void UseAvatar(const AvatarConstant& constant, trelim::memory::Allocator& instances)
{
    AvatarWorkspace* workspace = CreateAvatarWorkspace(&constant, instances);
    AvatarOutput* output = CreateAvatarOutput(&constant, false, false, instances);
    if (output->m_SkeletonPoseOutput != nullptr && !constant.m_DefaultPose.IsNull())
    {
        const trelim::skeleton::Skeleton& skeleton = *constant.m_AvatarSkeleton;
        NodeValues values;
        values.m_PositionValues.resize(skeleton.m_Count);
        values.m_QuaternionValues.resize(skeleton.m_Count);
        values.m_ScaleValues.resize(skeleton.m_Count);
        std::vector<SkeletonTQSMap> map(skeleton.m_Count);
        for (uint32_t i = 0; i < skeleton.m_Count; ++i)
            map[i].m_TIndex = map[i].m_QIndex = map[i].m_SIndex = (int32_t)i;
        const int32_t* humanIndex = constant.m_HumanSkeletonReverseIndexArray.Get();
        ValueFromSkeletonPose(skeleton, *constant.m_DefaultPose, map.data(), values);
        SkeletonPoseFromValue(skeleton, *constant.m_DefaultPose, values, map.data(), *output->m_SkeletonPoseOutput,
                              constant.isHuman() ? humanIndex : nullptr, true);
        // The root-motion chain from its last node up, through its map into the avatar.
        const uint32_t chainNodes = constant.m_RootMotionSkeletonIndexCount;
        if (chainNodes != 0)
        {
            ChainPose chain;
            chain.m_X.resize(chainNodes);
            SkeletonPoseFromValueRecursive(*constant.m_RootMotionSkeleton, *constant.m_DefaultPose, values, map.data(),
                                           constant.m_RootMotionSkeletonIndexArray.Get(), chain, (int)chainNodes - 1, -1);
        }
    }
    // The controller's bindings and a playable's node state over a small layout. Value arrays hold
    // offsets to their parts, so they live in one chained block.
    trelim::memory::ChainedAllocator bindings(16384);
    trelim::ValueArrayConstant* layout = trelim::CreateValueArrayConstant(trelim::kValuePosition, 2, bindings);
    AllocateAvatarOuputForBindings(output, true, layout, bindings);
    if (constant.isHuman() && workspace->m_HumanLocalPose != nullptr)
        PlayAvatarFrames(constant, *workspace, *output);
    AnimationNodeState* source = CreateAnimationNodeState(*layout, true, constant.isHuman(), false, bindings);
    AnimationNodeState* target = CreateAnimationNodeState(*layout, true, constant.isHuman(), false, bindings);
    trelim::bitset<66u> mask;
    mask.set(0);
    mask.set(57);
    CopyAnimationNodeState(source, target, true, constant.isHuman(), mask);
    DestroyAnimationNodeState(source, bindings);
    DestroyAnimationNodeState(target, bindings);
    DeallocateAvatarOuputForBindings(output, bindings);
    DestroyAvatarOutput(output, instances);
    trelim::DestroyValueArrayConstant(layout, bindings);
    DestroyAvatarWorkspace(workspace, instances);
}

void WalkValueArray(const trelim::ValueArray& values)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        sum += values.m_BoolValues[i] ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        sum += (float)values.m_IntValues[i];
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        sum += values.m_FloatValues[i];
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        sum += values.m_PositionValues[i].x;
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        sum += values.m_QuaternionValues[i].w;
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        sum += values.m_ScaleValues[i].z;
    s_Sink = sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialized = [] {
        InitializeAnimationCore();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);

    trelim::memory::ChainedAllocator constants(trelim::memory::kConstantBlockSize);
    // Records take more room in memory than stored (a 12-byte float3 takes 16): twice the bytes
    // keep a whole constant in one block, so its 32-bit offsets reach on a 64-bit host too.
    constants.Reserve(2 * bytes.size() + 1024);
    switch ((mode >> 2) & 7)
    {
        case 3:
        {
            trelim::ValueArray* values = Read<trelim::ValueArray>(mode, bytes, constants);
            WalkValueArray(*values);
            trelim::ValueArray copy;
            trelim::ValueArrayCopy(values, &copy); // an empty destination takes nothing
            return 0;
        }
        case 4:
        {
            trelim::statemachine::StateMachineMemory* memory = Read<trelim::statemachine::StateMachineMemory>(mode, bytes, constants);
            float sum = 0.0f;
            for (uint32_t i = 0; i < memory->m_MotionSetCount; ++i)
                sum += memory->m_MotionSetAutoWeightArray[i];
            s_Sink = sum;
            return 0;
        }
        case 5:
        {
            trelim::skeleton::SkeletonMask* mask = Read<trelim::skeleton::SkeletonMask>(mode, bytes, constants);
            float sum = 0.0f;
            for (uint32_t i = 0; i < mask->m_Count; ++i)
                sum += mask->m_Data[i].m_Weight;
            s_Sink = sum;
            return 0;
        }
        default: break;
    }
    trelim::memory::TrelimAllocator instances(kMemAnimation);
    switch ((mode >> 2) & 7)
    {
        case 1:
        {
            ClipMuscleConstant* constant = Read<ClipMuscleConstant>(mode, bytes, constants);
            if (IsValidClipMuscleConstant(*constant))
                UseMuscleClip(*constant, instances);
            break;
        }
        case 2:
        {
            AvatarConstant* constant = Read<AvatarConstant>(mode, bytes, constants);
            if (IsValidAvatarConstant(*constant))
                UseAvatar(*constant, instances);
            break;
        }
        default:
        {
            Clip* clip = Read<Clip>(mode, bytes, constants);
            if (IsValidClip(*clip))
                UseClip(*clip, instances);
            break;
        }
    }
    return 0;
}
