#pragma once
// Builds a muscle clip from editable curves: each curve is filed as constant (one value), dense
// (samples at the clip's rate) or streamed (cubic segments keyed by time), the clip's curve indices
// and bindings are laid out streamed, then dense, then constant, and the animation core's clip and
// muscle constant are made from them. Settings are stamped into a built clip, and read back.
#include <stdint.h>

#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

namespace trelim
{
namespace animation
{
struct ClipMuscleConstant;
}
} // namespace trelim
namespace OstraEngine
{
namespace Animation
{
struct AnimationSetBindings;
}
} // namespace OstraEngine

struct BuildCurveKey
{
    float time;
    int32_t curveIndex;
    float coeff[4];
    bool operator<(const BuildCurveKey& other) const
    {
        return time != other.time ? time < other.time : curveIndex < other.curveIndex;
    }
};

struct StreamedClipBuilder
{
    std::vector<BuildCurveKey> keys;
    uint32_t curveCount = 0;
};

StreamedClipBuilder* CreateStreamedClipBuilder(uint32_t curveCount, uint32_t keyCount);
void DestroyStreamedClipBuilder(StreamedClipBuilder* builder);
// The curve must have a key; Vector3f and Quaternionf curves take 3 and 4 curve indices.
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<float>& curve);
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<Vector3f>& curve);
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<Quaternionf>& curve);
// Holds each value until the next key.
void AddIntegerCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const float* times, const int* values, int count);
void CreateStreamClipConstant(StreamedClipBuilder* builder, trelim::animation::StreamedClip& clip, trelim::memory::Allocator& allocator);

void CreateDenseClip(trelim::animation::DenseClip& clip, uint32_t curveCount, float begin, float end, float sampleRate,
                     trelim::memory::Allocator& allocator);
void AddCurveToDenseClip(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<float>& curve);
void AddCurveToDenseClip(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<Vector3f>& curve);
void AddCurveToDenseClip(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<Quaternionf>& curve);

enum ClipCurveSection
{
    kNotAdded = -1,
    kStreamedSection = 0,
    kDenseSection = 1,
    kConstantSection = 2,
    kSectionCount = 3
};

// Borrows the curves: they must outlive BuildMuscleClip.
struct TrelimClipBuilder
{
    struct Section
    {
        std::vector<const AnimationCurveTpl<Vector3f>*> positions;
        std::vector<const AnimationCurveTpl<Vector3f>*> eulers;
        std::vector<const AnimationCurveTpl<Quaternionf>*> rotations;
        std::vector<const AnimationCurveTpl<Vector3f>*> scales;
        std::vector<const AnimationCurveTpl<float>*> floats;
        std::vector<const std::vector<PPtrKeyframe>*> pptrs;
        uint32_t curveCount = 0;
        uint32_t keyCount = 0;
        std::vector<GenericBinding> bindings;
    };

    int32_t muscleIndexArray[trelim::animation::kMuscleCurveCount];
    Section sections[kSectionCount];
    uint32_t totalBindingCount = 0;
    uint32_t totalCurveCount = 0;
    bool hasOtherContent = false;
    float startTime;
    float stopTime;
    float sampleRate = 30.0f;

    TrelimClipBuilder();
};

// Each answers the section the curve went to, or kNotAdded. Callers add positions, rotations, Euler
// rotations, scales, floats, then object-reference curves.
int AddPositionCurveToClipBuilder(const AnimationCurveTpl<Vector3f>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                                  bool useHighQualityCurve);
int AddEulerCurveToClipBuilder(const AnimationCurveTpl<Vector3f>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                               bool useHighQualityCurve);
int AddScaleCurveToClipBuilder(const AnimationCurveTpl<Vector3f>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                               bool useHighQualityCurve);
int AddRotationCurveToClipBuilder(const AnimationCurveTpl<Quaternionf>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                                  bool useHighQualityCurve);
// A curve bound to Transform is refused with an error: only its position, rotation and scale animate.
int AddGenericCurveToClipBuilder(const AnimationCurveTpl<float>& curve, const GenericBinding& binding, TrelimClipBuilder& builder,
                                 bool useHighQualityCurve);
int AddPPtrCurveToClipBuilder(const std::vector<PPtrKeyframe>& curve, const GenericBinding& binding, TrelimClipBuilder& builder);

// Lays out the counts; true when the clip will have curves or other content.
bool PrepareClipBuilder(TrelimClipBuilder& builder);
trelim::animation::ClipMuscleConstant* BuildMuscleClip(const TrelimClipBuilder& builder, AnimationClipBindingConstant& bindings,
                                                      trelim::memory::Allocator& allocator);

struct AnimationClipSettings
{
    PPtr<AnimationClip> m_AdditiveReferencePoseClip;
    float m_AdditiveReferencePoseTime = 0.0f;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_HasAdditiveReferencePose = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
    bool m_Mirror = false;
};

// Stamps the settings into the muscle clip `owner` is built with, with `derived` its delta pose and
// average speed too, then its delta values; with an additive reference pose whose clip exists, that
// clip's pose at the settings' time (made in `allocator`, the muscle clip's own).
void PatchMuscleClipWithInfo(AnimationClip* owner, const AnimationClipSettings& settings, bool derived,
                             trelim::animation::ClipMuscleConstant& clip, trelim::memory::Allocator& allocator);
// The clip's additive reference pose: the reference clip evaluated at `time`, each value both clips
// of the two-clip `bindings` (the clip first) animate copied to the clip's curves; muscles likewise.
void InitClipMuscleAdditivePose(trelim::animation::ClipMuscleConstant& clip, const trelim::animation::ClipMuscleConstant& reference,
                                const OstraEngine::Animation::AnimationSetBindings& bindings, float time,
                                trelim::memory::Allocator& allocator);
// The settings the muscle clip holds; the additive fields are left as they were.
void CstToAnimationClipSettings(const trelim::animation::ClipMuscleConstant* clip, AnimationClipSettings& settings);
