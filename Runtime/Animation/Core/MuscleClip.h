#pragma once
// The muscle clip constant: a sampled clip with the place of each of the 155 muscle curves among
// its curves, its played range, loop and root-motion settings, and values computed once from it
// (the pose difference between start and stop, the start transforms, every curve's start and stop
// value). Built by the clip builder, stored inside the animation clip, then only read.
#include <stdint.h>
#include <type_traits>

#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/MuscleTable.h"

class SafeBinaryRead;

namespace trelim
{
namespace animation
{
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ClipMuscleConstant
{
    human::HumanPose m_DeltaPose;
    math::trsX m_StartX;
    math::trsX m_LeftFootStartX;
    math::trsX m_RightFootStartX;
    math::_float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kMuscleCurveCount]; // per muscle curve, the clip curve holding it or -1
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta; // per clip curve
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose; // per clip curve of an additive clip, else empty
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_IndexArray)
            index = -1;
    }
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        StaticArrayTransfer<int32_t, kMuscleCurveCount> indexArray(m_IndexArray);
        transfer.Transfer(indexArray, "m_IndexArray");
        TransferOffsetPtr(m_ValueArrayDelta, "m_ValueArrayDelta", m_ValueArrayDeltaCount, transfer);
        TransferOffsetPtr(m_ValueArrayReferencePose, "m_ValueArrayReferencePose", m_ValueArrayReferencePoseCount, transfer);
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        // Older data had no loop flag of its own: blending the loop meant looping.
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
            if (transfer.IsVersionSmallerOrEqual(1))
                m_LoopTime = m_LoopBlend;
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

// What a clip playable passes for one evaluation; times are normalised (clip time over length).
struct ClipMuscleInput
{
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

// A constant with the defaults over `clip` (not null), with one zeroed delta per clip curve.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::Allocator& allocator);
// Frees the constant and its arrays, not its clip; null is accepted.
void DestroyClipMuscleConstant(ClipMuscleConstant* constant, memory::Allocator& allocator);
ClipMuscleInput* CreateClipMuscleInput(const ClipMuscleConstant* constant, memory::Allocator& allocator);
void DestroyClipMuscleInput(ClipMuscleInput* input, memory::Allocator& allocator);

// The pose from one evaluation's values, indexed by clip curve. Curves the clip lacks read 0,
// rotation w components 1; look-at, goal weights and hints and the hands' other fields stay.
void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose);
// The same from the start values of the delta records: the pose at the start time.
void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose);

void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float startTime, float stopTime, human::HumanPose& deltaPose,
                                math::trsX& startX, math::trsX& leftFootStartX, math::trsX& rightFootStartX,
                                memory::Allocator& allocator);
void InitClipMuscleDeltaPose(ClipMuscleConstant& constant);
void InitClipMuscleDeltaValues(ClipMuscleConstant& constant);

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// Whether a loaded constant may be played: a valid clip, muscle curve indices that are -1 or a
// clip curve, one delta per clip curve and a reference pose that is empty or one per clip curve.
// Owners refuse a constant that fails.
bool IsValidClipMuscleConstant(const ClipMuscleConstant& constant);
} // namespace animation
} // namespace trelim
