#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/TRSX.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(Motion)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
AnimationClip::DidModifyClipCallback s_DidModifyClip = nullptr;
} // namespace

// The stored records of the muscle clip and the compressed curves, kept only to be read and written.
namespace AnimationClipStorage
{

typedef math::_float3 StoredFloat3;
typedef math::_float4 StoredFloat4;
typedef math::trsX StoredXform;

// A stored array of fixed capacity: a reader keeps exactly the capacity (a shorter stored array is
// padded with defaults, the excess of a longer one is read and dropped).
template<class T, class TransferFunction>
void TransferFixed(std::vector<T>& data, size_t capacity, const char* name, bool reading, TransferFunction& transfer)
{
    transfer.Transfer(data, name);
    if (reading)
        data.resize(capacity);
}

struct StoredGoal
{
    StoredXform m_X;
    float m_WeightT = 0.0f, m_WeightR = 0.0f;
    StoredFloat3 m_HintT;
    float m_HintWeightT = 0.0f;
    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct StoredHandPose
{
    StoredXform m_GrabX;
    std::vector<float> m_DoFArray = std::vector<float>(20, 0.0f);
    float m_Override = 0.0f, m_CloseOpen = 0.0f, m_InOut = 0.0f, m_Grab = 0.0f;
    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferFixed(m_DoFArray, 20, "m_DoFArray", transfer.IsReading(), transfer);
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct StoredHumanPose
{
    StoredXform m_RootX;
    StoredFloat3 m_LookAtPosition;
    StoredFloat4 m_LookAtWeight;
    std::vector<StoredGoal> m_GoalArray = std::vector<StoredGoal>(4);
    StoredHandPose m_LeftHandPose;
    StoredHandPose m_RightHandPose;
    std::vector<float> m_DoFArray = std::vector<float>(52, 0.0f);
    std::vector<StoredFloat3> m_TDoFArray = std::vector<StoredFloat3>(7);
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const bool reading = transfer.IsReading();
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferFixed(m_GoalArray, 4, "m_GoalArray", reading, transfer);
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferFixed(m_DoFArray, 52, "m_DoFArray", reading, transfer);
        TransferFixed(m_TDoFArray, 7, "m_TDoFArray", reading, transfer);
    }
};

struct StoredValueConstant
{
    uint32_t m_ID = 0, m_TypeID = 0, m_Type = 10, m_Index = 0;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct StoredValueDelta
{
    float m_Start = 0.0f, m_Stop = 0.0f;
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

} // namespace AnimationClipStorage
using namespace AnimationClipStorage;

struct StoredMuscleClip
{
    StoredHumanPose m_DeltaPose;
    StoredXform m_StartX, m_LeftFootStartX, m_RightFootStartX;
    StoredFloat3 m_AverageSpeed;
    // m_Clip
    std::vector<uint32_t> streamedData;
    uint32_t streamedCurveCount = 0;
    int32_t denseFrameCount = 0;
    uint32_t denseCurveCount = 0;
    float denseSampleRate = 0.0f, denseBeginTime = 0.0f;
    std::vector<float> denseSamples;
    std::vector<float> constantData;
    std::vector<StoredValueConstant> binding;
    float m_StartTime = 0.0f, m_StopTime = 1.0f, m_OrientationOffsetY = 0.0f, m_Level = 0.0f, m_CycleOffset = 0.0f,
          m_AverageAngularSpeed = 0.0f;
    std::vector<int32_t> m_IndexArray = std::vector<int32_t>(155, -1);
    std::vector<StoredValueDelta> m_ValueArrayDelta;
    std::vector<float> m_ValueArrayReferencePose;
    bool m_Mirror = false, m_LoopTime = false, m_LoopBlend = false, m_LoopBlendOrientation = false,
         m_LoopBlendPositionY = false, m_LoopBlendPositionXZ = false, m_KeepOriginalOrientation = false,
         m_KeepOriginalPositionY = true, m_KeepOriginalPositionXZ = false, m_HeightFromFeet = false;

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
        transfer.Transfer(streamedData, "data");
        transfer.Transfer(streamedCurveCount, "curveCount");
        transfer.Transfer(denseFrameCount, "m_FrameCount");
        transfer.Transfer(denseCurveCount, "m_CurveCount");
        transfer.Transfer(denseSampleRate, "m_SampleRate");
        transfer.Transfer(denseBeginTime, "m_BeginTime");
        transfer.Transfer(denseSamples, "m_SampleArray");
        transfer.Transfer(constantData, "data");
        transfer.Transfer(binding, "m_ValueArray");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        TransferFixed(m_IndexArray, 155, "m_IndexArray", transfer.IsReading(), transfer);
        transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
        transfer.Transfer(m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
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

void DestroyStoredMuscleClip(StoredMuscleClip* clip)
{
    if (clip != nullptr)
        OSTRA_DELETE(clip, kMemAnimation);
}

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
Motion::~Motion() {}

AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SampleRate(60.0f), m_Compressed(false), m_UseHighQualityCurve(true), m_WrapMode(0),
      m_Legacy(false), m_MuscleClip(nullptr), m_MuscleClipSize(0), m_CachedRange(0.0f, 0.0f)
{
    ClearCachedRange();
}

AnimationClip::~AnimationClip()
{
    CleanupMuscleData();
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if (m_MuscleClip == nullptr)
        m_MuscleClip = OSTRA_NEW(StoredMuscleClip, kMemAnimation)();
    transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
}

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", (TransferMetaFlags)16);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", (TransferMetaFlags)16);
    transfer.Align();
    // A compressed clip stores its rotation curves quantised, after an empty plain list; with
    // instruction bit 25 the quantised list is left out.
    std::vector<QuaternionCurve> noRotations;
    transfer.Transfer(m_Compressed ? noRotations : m_RotationCurves, "m_RotationCurves", (TransferMetaFlags)1);
    if (!m_Compressed)
    {
        std::vector<CompressedAnimationCurve> none;
        transfer.Transfer(none, "m_CompressedRotationCurves", (TransferMetaFlags)1);
    }
    else if ((transfer.GetFlags() & 0x2000000) == 0)
    {
        std::vector<CompressedAnimationCurve> compressed;
        if (transfer.IsWriting())
            CompressCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", (TransferMetaFlags)1);
        // A tolerant read of data without the list keeps the rotation curves as they were.
        if (transfer.IsReading() && !compressed.empty())
            DecompressCurves(compressed);
    }
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", (TransferMetaFlags)1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", (TransferMetaFlags)1);
}

void AnimationClip::CompressCurves(std::vector<CompressedAnimationCurve>& out)
{
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        out[i].CompressQuatCurve(m_RotationCurves[i]);
        const AnimationCurveTpl<Quaternionf>& curve = m_RotationCurves[i].curve;
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            DebugStringToFile(Format("Animation Clip %s contains negative time keys. This may cause your animation to look wrong, "
                                     "as negative time keys are not supported in compressed animation clips!",
                                     GetName()),
                              0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
            reported = true;
        }
    }
}

void AnimationClip::DecompressCurves(const std::vector<CompressedAnimationCurve>& in)
{
    m_RotationCurves.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i].DecompressQuatCurve(m_RotationCurves[i]);
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClipWasModified(false);
}

void AnimationClip::MainThreadCleanup()
{
    // The states playing the clip lose it here, on the main thread.
    if (s_DidModifyClip != nullptr)
        s_DidModifyClip(nullptr, m_StateList);
    m_StateList.clear();
    Super::MainThreadCleanup();
}

float AnimationClip::GetAverageDuration() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed() const
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return m_MuscleClip->m_AverageSpeed;
}

float AnimationClip::GetApparentSpeed() const
{
    const Vector3f v = GetAverageSpeed();
    const float a = GetAverageAngularSpeed();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * (1.0f + (a / 2.0f) * (a / 2.0f));
}

bool AnimationClip::IsHumanMotion() const
{
    // Muscle curves are driven by the animator, which this runtime does not run yet.
    return false;
}

bool AnimationClip::IsLooping() const
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

std::pair<float, float> AnimationClip::GetRange()
{
    const float kInf = std::numeric_limits<float>::infinity();
    if (!(m_CachedRange.first > std::numeric_limits<float>::max() && m_CachedRange.second < -std::numeric_limits<float>::max()))
        return m_CachedRange;
    float start = kInf, stop = -kInf;
    auto widen = [&](const std::pair<float, float>& r) {
        start = std::min(start, r.first);
        stop = std::max(stop, r.second);
    };
    for (const QuaternionCurve& c : m_RotationCurves)
        widen(c.curve.GetRange());
    for (const Vector3Curve& c : m_EulerCurves)
        widen(c.curve.GetRange());
    for (const Vector3Curve& c : m_PositionCurves)
        widen(c.curve.GetRange());
    for (const Vector3Curve& c : m_ScaleCurves)
        widen(c.curve.GetRange());
    for (const FloatCurve& c : m_FloatCurves)
        widen(c.curve.GetRange());
    for (const PPtrCurve& c : m_PPtrCurves)
        if (!c.curve.empty())
        {
            start = std::min(start, c.curve.front().time);
            stop = std::max(stop, c.curve.back().time + 1.0f / m_SampleRate);
        }
    if (!m_Events.empty())
    {
        if (std::isfinite(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    if (start == kInf && stop == -kInf)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

float AnimationClip::GetLength()
{
    if (!IsLegacy() && m_MuscleClip != nullptr && m_MuscleClipSize != 0)
        return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
    return GetRange().second;
}

void AnimationClip::SetSampleRate(float rate)
{
    if (!(rate >= 0.00001f))
    {
        DebugStringToFile("Framerate of 0 or less is not allowed", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    m_SampleRate = rate;
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    auto at = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                               [](const AnimationEvent& e, float t) { return e.time < t; });
    m_Events.insert(at, event);
    ClipWasModified(false);
}

void AnimationClip::SetRuntimeEvents(const std::vector<AnimationEvent>& events)
{
    m_Events = events;
    std::sort(m_Events.begin(), m_Events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    ClipWasModified(false);
}

void AnimationClip::ClipWasModified(bool cleanupMuscleData)
{
    if (cleanupMuscleData)
        CleanupMuscleData();
    ClearCachedRange();
    if (s_DidModifyClip != nullptr)
        s_DidModifyClip(this, m_StateList);
}

void AnimationClip::CleanupMuscleData()
{
    DestroyStoredMuscleClip(m_MuscleClip);
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipBindingConstant.genericBindings.clear();
    m_ClipBindingConstant.pptrCurveMapping.clear();
}

void AnimationClip::ClearCachedRange()
{
    m_CachedRange = std::make_pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback callback)
{
    s_DidModifyClip = callback;
}

void AnimationClip::InitializeClass()
{
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void RegisterClass_Motion()
{
    RegisterInitializeClassCallback(Motion::GetClassIDStatic(), &Motion::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AnimationClip()
{
    RegisterInitializeClassCallback(AnimationClip::GetClassIDStatic(), &AnimationClip::RegisterClass,
                                    &AnimationClip::InitializeClass, nullptr, &AnimationClip::CleanupClass);
}
