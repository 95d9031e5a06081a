/*
 * Turns sampled clip values into a humanoid pose and computes the parts of a muscle clip constant
 * that depend on its clip. Both pose readers go through one template, which finds each value by
 * way of `m_IndexArray`. The two Init functions sample the clip at its start and stop times, so
 * clip and times must be set before they run. The validity check covers the index rules which the
 * pose readers rely on without testing them again.
 */
#include "Runtime/Animation/Core/MuscleClip.h"

#include "Runtime/Foundation/Math/Quaternion.h"

namespace trelim
{
namespace animation
{
namespace
{
// A missing curve reads 0, except the w of a rotation, which reads 1 so that a clip without
// rotation curves holds the identity.
bool IsRotationW(int curve)
{
    // Each of the six transforms takes seven curves, so w is every seventh index from 6 on: 6 for
    // the motion, 13 for the root, 20 to 41 for the four goals.
    return curve == 6 || curve == 13 || curve == 20 || curve == 27 || curve == 34 || curve == 41;
}

// `read` turns a clip curve index into its value, so plain samples and delta records share this
// mapping. It gets the index unchecked. The seven motion curves are not part of the pose and are
// not read.
template<class Read>
void FillHumanPose(const ClipMuscleConstant& constant, Read read, human::HumanPose& pose)
{
    auto curve = [&](int index) {
        const int32_t at = constant.m_IndexArray[index];
        return at != -1 ? read(at) : (IsRotationW(index) ? 1.0f : 0.0f);
    };
    auto transformAt = [&](int start, math::trsX& x) {
        x.t = Vector3f(curve(start), curve(start + 1), curve(start + 2));
        // The components are separate curves, so a sampled rotation need not have length 1. With
        // all four curves missing it is (0, 0, 0, 1), the identity.
        x.q = NormalizeSafe(Quaternionf(curve(start + 3), curve(start + 4), curve(start + 5), curve(start + 6)));
    };
    transformAt(kRootCurveStart, pose.m_RootX);
    // No curve carries scale, so the root's is set outright, while a goal's scale keeps whatever
    // the caller's pose held.
    pose.m_RootX.s = Vector3f(1.0f, 1.0f, 1.0f);
    for (int g = 0; g < human::kGoalCount; ++g)
        transformAt(kGoalCurveStart + 7 * g, pose.m_GoalArray[g].m_X);
    for (int i = 0; i < human::kMuscleCount; ++i)
        pose.m_DoFArray[i] = curve(kBodyMuscleCurveStart + i);
    for (int i = 0; i < hand::kDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = curve(kLeftHandCurveStart + i);
        pose.m_RightHandPose.m_DoFArray[i] = curve(kRightHandCurveStart + i);
    }
    for (int i = 0; i < human::kTDoFCount; ++i)
    {
        const int start = kTDoFCurveStart + 3 * i;
        pose.m_TDoFArray[i] = Vector3f(curve(start), curve(start + 1), curve(start + 2));
    }
}

bool AnyCurveBetween(const ClipMuscleConstant& constant, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (constant.m_IndexArray[i] != -1)
            return true;
    return false;
}

// Samples the whole clip at each of the times into its own output, through one memory.
struct ClipSamples
{
    // The references are kept, so clip and allocator must outlive this object, whose destructor
    // frees everything through the same allocator.
    ClipSamples(const Clip& clip, memory::Allocator& allocator) : m_Clip(clip), m_Allocator(allocator)
    {
        m_Memory = CreateClipMemory(clip, allocator);
        m_First = CreateClipOutput(clip, allocator);
        m_Second = CreateClipOutput(clip, allocator);
    }
    ~ClipSamples()
    {
        DestroyClipOutput(m_Second, m_Allocator);
        DestroyClipOutput(m_First, m_Allocator);
        DestroyClipMemory(m_Memory, m_Allocator);
    }
    // Both evaluations use the same memory one after the other, but each writes its own output, so
    // the first time's values are still there after the second.
    void Sample(float first, float second)
    {
        ClipInput input;
        input.time = first;
        EvaluateClip(m_Clip, input, *m_Memory, *m_First);
        input.time = second;
        EvaluateClip(m_Clip, input, *m_Memory, *m_Second);
    }

    const Clip& m_Clip;
    memory::Allocator& m_Allocator;
    ClipMemory* m_Memory;
    ClipOutput* m_First;
    ClipOutput* m_Second;
};
} // namespace

ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& allocator)
{
    ClipMuscleConstant* constant = memory::Construct<ClipMuscleConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_Clip = clip;
    const uint32_t curves = GetClipCurveCount(*clip);
    constant->m_ValueArrayDelta = memory::ConstructArray<ValueDelta>(allocator, curves, ValueDelta(), 4);
    // The count follows the array: if no array came back it is 0, so loops over the deltas touch
    // nothing.
    constant->m_ValueArrayDeltaCount = constant->m_ValueArrayDelta.IsNull() ? 0 : curves;
    return constant;
}

void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    memory::Deallocate(allocator, constant->m_ValueArrayReferencePose);
    memory::Deallocate(allocator, constant->m_ValueArrayDelta);
    allocator.Deallocate(constant);
}

ClipMuscleInput* CreateClipMuscleInput(const ClipMuscleConstant*, memory::Allocator& allocator)
{
    return memory::Construct<ClipMuscleInput>(allocator);
}

void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose)
{
    FillHumanPose(constant, [values](int32_t at) { return values[at]; }, pose);
}

void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose)
{
    FillHumanPose(constant, [values](int32_t at) { return values[at].m_Start; }, pose);
}

void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float startTime, float stopTime, human::HumanPose& deltaPose,
                                math::trsX& startX, math::trsX& leftFootStartX, math::trsX& rightFootStartX,
                                memory::Allocator& allocator)
{
    human::HumanPose start, stop;
    ClipSamples samples(*constant.m_Clip, allocator);
    samples.Sample(startTime, stopTime);
    GetHumanPose(constant, samples.m_First->values, start);
    GetHumanPose(constant, samples.m_Second->values, stop);
    human::HumanPoseSub(deltaPose, start, stop);
    startX = start.m_RootX;
    // Goals 0 and 1 are the left and right foot, in the order of the goal curves.
    leftFootStartX = start.m_GoalArray[0].m_X;
    rightFootStartX = start.m_GoalArray[1].m_X;
}

// Depends on the times and on `m_IndexArray`, so it must run again after either changes. The
// samples live only for the call, in temporary memory.
void InitClipMuscleDeltaPose(ClipMuscleConstant& constant)
{
    memory::TrelimAllocator allocator(kMemTempAlloc);
    ComputeClipMuscleDeltaPose(constant, constant.m_StartTime, constant.m_StopTime, constant.m_DeltaPose, constant.m_StartX,
                               constant.m_LeftFootStartX, constant.m_RightFootStartX, allocator);
}

// Goes by clip curve, not muscle curve: entry i gets curve i's two values even if no muscle uses
// it, and `m_IndexArray` plays no part.
void InitClipMuscleDeltaValues(ClipMuscleConstant& constant)
{
    memory::TrelimAllocator allocator(kMemTempAlloc);
    ClipSamples samples(*constant.m_Clip, allocator);
    samples.Sample(constant.m_StartTime, constant.m_StopTime);
    // The outputs hold one value per clip curve; a delta array is never longer.
    const uint32_t count = constant.m_ValueArrayDeltaCount < GetClipCurveCount(*constant.m_Clip)
                               ? constant.m_ValueArrayDeltaCount
                               : GetClipCurveCount(*constant.m_Clip);
    for (uint32_t i = 0; i < count; ++i)
    {
        constant.m_ValueArrayDelta[i].m_Start = samples.m_First->values[i];
        constant.m_ValueArrayDelta[i].m_Stop = samples.m_Second->values[i];
    }
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant) { return GetClipCurveCount(*constant.m_Clip); }

bool HasMotionCurves(const ClipMuscleConstant& constant) { return AnyCurveBetween(constant, kMotionCurveStart, kRootCurveStart - 1); }

bool HasRootCurves(const ClipMuscleConstant& constant) { return AnyCurveBetween(constant, kRootCurveStart, kGoalCurveStart - 1); }

bool IsValidClipMuscleConstant(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    // The clip must pass first, because the count that the later tests compare with is read from
    // it.
    if (clip == nullptr || !IsValidClip(*clip))
        return false;
    const uint32_t curves = GetClipCurveCount(*clip);
    // The pose readers index the values directly with anything but -1. With 10 clip curves, -1 and
    // 0 to 9 pass, while -2 and 10 are refused.
    for (int32_t index : constant.m_IndexArray)
        if (index != -1 && (index < 0 || (uint32_t)index >= curves))
            return false;
    if (constant.m_ValueArrayDeltaCount != curves || (curves != 0 && constant.m_ValueArrayDelta.IsNull()))
        return false;
    const uint32_t references = constant.m_ValueArrayReferencePoseCount;
    if (references != 0 && (references != curves || constant.m_ValueArrayReferencePose.IsNull()))
        return false;
    return true;
}
} // namespace animation
} // namespace trelim
