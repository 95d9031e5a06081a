/*
 * Turns animation curves into the muscle clip constant evaluated at run time. Callers first file
 * curves one by one into a builder, where each is refused or sorted by its shape into the
 * streamed, dense or constant section, next to its binding. PrepareClipBuilder then counts curves
 * and keys and finds the muscle indices, and BuildMuscleClip relies on those totals, so it must
 * run second. PatchMuscleClipWithInfo finishes the constant with the settings, derived values and
 * an optional additive reference pose. The builder keeps pointers to the curves, not copies, so
 * the curves must stay alive and unchanged until BuildMuscleClip returns.
 */
#include "Runtime/Animation/ClipBuilder.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Animation/Core/RootMotion.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
// Absolute, not relative to the size of the values: keys that stay within 0.000001 of the first
// one count as equal even on a curve whose values are themselves tiny.
const float kConstantTolerance = 1e-6f;

// These overloads let the templates below treat a float, a vector and a quaternion alike, as 1, 3
// or 4 scalar curves. A new value type needs its own set, with NearlyEqual and ZeroOf.
inline int CurveComponents(float) { return 1; }
inline int CurveComponents(const Vector3f&) { return 3; }
inline int CurveComponents(const Quaternionf&) { return 4; }
inline float CurveComponent(float v, int) { return v; }
inline float CurveComponent(const Vector3f& v, int c) { return v[c]; }
inline float CurveComponent(const Quaternionf& v, int c) { return v[c]; }

inline bool NearlyEqual(float a, float b) { return fabsf(a - b) <= kConstantTolerance; }
inline bool NearlyEqual(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    // Compares squared lengths, which avoids a square root; the tolerance therefore bounds the
    // length of the difference and not each component.
    return Dot(d, d) <= kConstantTolerance * kConstantTolerance;
}
// A rotation or its negation.
inline bool NearlyEqual(const Quaternionf& a, const Quaternionf& b) { return CompareRotationApproximately(a, b, kConstantTolerance); }
inline float ZeroOf(float) { return 0.0f; }
inline Vector3f ZeroOf(const Vector3f&) { return Vector3f(0, 0, 0); }
// All four components are zero, unlike the identity rotation, because this is compared with slopes
// and not with rotations.
inline Quaternionf ZeroOf(const Quaternionf&) { return Quaternionf(0, 0, 0, 0); }

// False as soon as one component is infinite or NaN; Classify uses it to find slopes that sampling
// at a fixed rate could not follow.
template<class T>
bool AllFinite(const T& v)
{
    for (int c = 0; c < CurveComponents(v); ++c)
        if (!std::isfinite(CurveComponent(v, c)))
            return false;
    return true;
}

// Chooses the section by the first test that applies: refused, constant, streamed on request,
// streamed because sampling would lose detail, else dense. The order matters, as a constant curve
// takes a single value even when high quality is asked for.
template<class T>
int Classify(const AnimationCurveTpl<T>& curve, bool useHighQualityCurve, float sampleRate)
{
    const auto& keys = curve.GetKeys();
    if (keys.empty())
        return kNotAdded;
    // Comes before the constant test, so a curve with an infinite or NaN end is refused even when
    // its keys all hold the same value.
    const std::pair<float, float> range = curve.GetRange();
    if (!std::isfinite(range.first) || !std::isfinite(range.second))
        return kNotAdded;
    // Equal values are not enough: two keys of value 1 with slopes 2 and -2 bulge between them. An
    // infinite slope also fails the comparison with zero, so such a curve is never taken as
    // constant.
    bool constant = true;
    for (size_t i = 0; i < keys.size() && constant; ++i)
        constant = NearlyEqual(keys[i].value, keys[0].value) && NearlyEqual(keys[i].inSlope, ZeroOf(keys[i].inSlope)) &&
                   NearlyEqual(keys[i].outSlope, ZeroOf(keys[i].outSlope));
    if (constant)
        return kConstantSection;
    if (useHighQualityCurve)
        return kStreamedSection;
    // Keys closer than one sample would fall between frames, with half a millisecond allowed for
    // rounding. At 30 samples a second the interval is 0.0333: keys 0.033 apart still go dense,
    // keys 0.032 apart go streamed. Without a positive rate the interval is 0 and the spacing test
    // never applies.
    const float interval = sampleRate > 0.0f ? 1.0f / sampleRate : 0.0f;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (!AllFinite(keys[i].inSlope) || !AllFinite(keys[i].outSlope))
            return kStreamedSection;
        if (i > 0 && fabsf(keys[i].time - keys[i - 1].time) - interval < -0.0005f)
            return kStreamedSection;
    }
    return kDenseSection;
}

// Writes one entry per scalar component and curve segment, each holding four cubic coefficients
// valid from its time on. A vector curve of 3 keys gives an opening entry, 2 segments and a
// closing one, thus 4 times 3 = 12 entries.
template<class T>
void AddStreamed(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<T>& curve)
{
    const auto& keys = curve.GetKeys();
    const int count = (int)keys.size();
    if (count == 0)
        return;
    const int components = CurveComponents(keys[0].value);
    // Without coefficients the entry is flat: the three higher terms are 0 and the last one, the
    // constant term, is the value itself.
    auto add = [&](float time, const T* coeff, const T& value) {
        for (int c = 0; c < components; ++c)
        {
            BuildCurveKey key;
            key.time = time;
            key.curveIndex = curveIndex + c;
            for (int k = 0; k < 3; ++k)
                key.coeff[k] = coeff != nullptr ? CurveComponent(coeff[k], c) : 0.0f;
            key.coeff[3] = CurveComponent(coeff != nullptr ? coeff[3] : value, c);
            builder->keys.push_back(key);
        }
    };
    // A flat entry at the lowest float time gives the curve its first value before its first key.
    // It is left out when the first key already stands at that time, which would otherwise get two
    // entries.
    if (keys[0].time != -FLT_MAX)
        add(-FLT_MAX, nullptr, keys[0].value);
    for (int i = 0; i < count - 1; ++i)
    {
        typename AnimationCurveTpl<T>::Cache cache;
        curve.CalculateCacheData(cache, i, i + 1, 0.0f);
        add(keys[i].time, cache.coeff, keys[i].value);
    }
    // There is no segment after the last key, so its value is held from there on. A curve of one
    // key skips the loop and gets just the opening entry and this one.
    add(keys[count - 1].time, nullptr, keys[count - 1].value);
}

// Samples the curve at each frame of the clip, so CreateDenseClip must have set the rate, the
// begin time and the array before. When that allocation failed the array is null and nothing is
// written.
template<class T>
void AddDense(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<T>& curve)
{
    float* samples = clip.m_SampleArray.Get();
    if (samples == nullptr || clip.m_SampleRate <= 0.0f)
        return;
    for (int f = 0; f < clip.m_FrameCount; ++f)
    {
        // Frames outside the curve's own keys take its end values, since the clip's range may be
        // wider than that of one curve.
        const T value = curve.EvaluateClamp((float)f / clip.m_SampleRate + clip.m_BeginTime);
        for (int c = 0; c < CurveComponents(value); ++c)
        {
            // Samples are stored frame by frame, with all curves of a frame side by side. With 5
            // curves, component 1 of the curve at index 3 lands for frame 2 at 2 * 5 + 3 + 1 = 14.
            const uint32_t at = (uint32_t)f * clip.m_CurveCount + (uint32_t)curveIndex + (uint32_t)c;
            if (at < clip.m_SampleArraySize)
                samples[at] = CurveComponent(value, c);
        }
    }
}

// Puts the curve's address in the chosen list and its binding at the end of the section's single
// binding list. Bindings thus keep the order of the calls, while curves are later laid out by
// kind: positions, rotations, eulers, scales, floats, object references. Callers must add the
// kinds in that order for the two to line up. A refused curve leaves the builder unchanged.
template<class T>
int File(const AnimationCurveTpl<T>& curve, TrelimClipBuilder& builder, bool useHighQualityCurve,
         std::vector<const AnimationCurveTpl<T>*> TrelimClipBuilder::Section::*list, const GenericBinding& binding)
{
    const int section = Classify(curve, useHighQualityCurve, builder.sampleRate);
    if (section == kNotAdded)
        return kNotAdded;
    (builder.sections[section].*list).push_back(&curve);
    builder.sections[section].bindings.push_back(binding);
    return section;
}

GenericBinding TransformBinding(const OstraStr& path, int type, uint8_t customType = 0)
{
    GenericBinding binding;
    OstraEngine::Animation::CreateTransformBinding(path.c_str(), type, binding);
    binding.customType = customType;
    return binding;
}

// Reads key 0 without a check; Classify has refused curves without keys, so those in the constant
// section have at least one.
template<class T>
void CopyFirstValue(const AnimationCurveTpl<T>& curve, float* out)
{
    const T& value = curve.GetKeys()[0].value;
    for (int c = 0; c < CurveComponents(value); ++c)
        out[c] = CurveComponent(value, c);
}
} // namespace

// The caller owns the builder and must hand it to DestroyStreamedClipBuilder. The key count only
// reserves room, and adding more entries than that makes the list grow.
StreamedClipBuilder* CreateStreamedClipBuilder(uint32_t curveCount, uint32_t keyCount)
{
    StreamedClipBuilder* builder = new StreamedClipBuilder();
    builder->curveCount = curveCount;
    builder->keys.reserve(keyCount);
    return builder;
}

void DestroyStreamedClipBuilder(StreamedClipBuilder* builder)
{
    delete builder;
}

void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<float>& curve)
{
    AddStreamed(builder, curveIndex, curve);
}
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<Vector3f>& curve)
{
    AddStreamed(builder, curveIndex, curve);
}
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<Quaternionf>& curve)
{
    AddStreamed(builder, curveIndex, curve);
}

// Each value holds until the next key, because its entry has no slope terms; indices must not be
// blended. Values are stored as floats, which are exact for integers up to 16777216.
void AddIntegerCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const float* times, const int* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        BuildCurveKey key;
        // The first key's own time is dropped and its value counts from the lowest float time, so
        // a lookup before the first key still finds a value.
        key.time = i == 0 ? -FLT_MAX : times[i];
        key.curveIndex = curveIndex;
        key.coeff[0] = key.coeff[1] = key.coeff[2] = 0.0f;
        key.coeff[3] = (float)values[i];
        builder->keys.push_back(key);
    }
}

// Packs the entries into 32-bit words as a run of frames: the time's bits, the number of entries,
// then 5 words for each entry (curve index and 4 coefficients). Three entries at two distinct
// times take 2 * 2 + 3 * 5 = 19 words, and the closing frame 2 more.
void CreateStreamClipConstant(StreamedClipBuilder* builder, trelim::animation::StreamedClip& clip, trelim::memory::Allocator& allocator)
{
    std::vector<BuildCurveKey>& keys = builder->keys;
    // A new frame starts whenever the time differs from the entry before, so entries of equal time
    // must stand next to each other. The builder's own list is reordered here.
    std::stable_sort(keys.begin(), keys.end());
    std::vector<uint32_t> words;
    // Enough for the worst case, where each entry has a frame of its own: 2 words of header and 5
    // of entry.
    words.reserve(keys.size() * 7 + 7);
    size_t frame = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (i == 0 || keys[i].time != keys[i - 1].time)
        {
            // Kept as an index and not as a pointer, as the pushes below may move the words. The
            // count starts at 0 and is raised in place for each entry of the frame.
            frame = words.size();
            uint32_t time;
            memcpy(&time, &keys[i].time, 4);
            words.push_back(time);
            words.push_back(0);
        }
        ++words[frame + 1];
        words.push_back((uint32_t)keys[i].curveIndex);
        for (float c : keys[i].coeff)
        {
            uint32_t bits;
            memcpy(&bits, &c, 4);
            words.push_back(bits);
        }
    }
    // The closing frame has an infinite time and no entries, so a reader going forward in time
    // meets a frame it can't pass. It is written even when there are no entries at all.
    const float end = INFINITY;
    uint32_t endBits;
    memcpy(&endBits, &end, 4);
    words.push_back(endBits);
    words.push_back(0);
    uint32_t* data = trelim::memory::ConstructArray<uint32_t>(allocator, words.size(), 0u);
    if (data != nullptr)
        memcpy(data, words.data(), words.size() * sizeof(uint32_t));
    clip.data = data;
    // A failed allocation leaves a null pointer with size 0, so the two agree.
    clip.dataSize = data != nullptr ? (uint32_t)words.size() : 0;
    clip.curveCount = builder->curveCount;
}

void CreateDenseClip(trelim::animation::DenseClip& clip, uint32_t curveCount, float begin, float end, float sampleRate,
                     trelim::memory::Allocator& allocator)
{
    clip.m_CurveCount = curveCount;
    clip.m_SampleRate = sampleRate;
    clip.m_BeginTime = begin;
    // In double: in float, 30 + 0.99999994 rounds to 31 and [0, 1] at 30 would take 32 frames.
    const double product = ((double)end - (double)begin) * (double)sampleRate;
    // A range too long to count frames in keeps two (the same clamp a negative one gets).
    int frames = 2;
    // Rounds a partial frame up and adds one for the frame at the begin time. For [0, 1] at 30 the
    // product is 30, giving 30 + 1 = 31 frames; a product of 30.2 gives 31 + 1 = 32. The addend
    // just below 1 keeps a whole product from gaining a frame.
    if (std::isfinite(product) && product < 1e7)
        frames = product >= 0.0 ? (int)(product + 0.99999994) + 1 : (int)product + 1;
    // At least two frames, so that even a range of zero length has a pair to interpolate between.
    clip.m_FrameCount = std::max(frames, 2);
    clip.m_SampleArraySize = curveCount * (uint32_t)clip.m_FrameCount;
    clip.m_SampleArray = trelim::memory::ConstructArray<float>(allocator, clip.m_SampleArraySize, 0.0f);
    // The size follows the pointer, so the size is 0 when there is no array; the frame and curve
    // counts keep their values.
    if (clip.m_SampleArray.IsNull())
        clip.m_SampleArraySize = 0;
}

void AddCurveToDenseClip(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<float>& curve)
{
    AddDense(clip, curveIndex, curve);
}
void AddCurveToDenseClip(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<Vector3f>& curve)
{
    AddDense(clip, curveIndex, curve);
}
void AddCurveToDenseClip(trelim::animation::DenseClip& clip, int curveIndex, const AnimationCurveTpl<Quaternionf>& curve)
{
    AddDense(clip, curveIndex, curve);
}

// The range starts inverted, so taking the minimum and maximum with a first curve's times replaces
// both ends. A muscle index of -1 means that no curve drives that muscle.
TrelimClipBuilder::TrelimClipBuilder() : startTime(INFINITY), stopTime(-INFINITY)
{
    for (int32_t& index : muscleIndexArray)
        index = -1;
}

int AddPositionCurveToClipBuilder(const AnimationCurveTpl<Vector3f>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                                  bool useHighQualityCurve)
{
    return File(curve, builder, useHighQualityCurve, &TrelimClipBuilder::Section::positions,
                TransformBinding(path, OstraEngine::Animation::kBindTransformPosition));
}
// The rotation order travels in the binding's custom type as an offset from a base value, since
// the stored angles mean nothing without it.
int AddEulerCurveToClipBuilder(const AnimationCurveTpl<Vector3f>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                               bool useHighQualityCurve)
{
    return File(curve, builder, useHighQualityCurve, &TrelimClipBuilder::Section::eulers,
                TransformBinding(path, OstraEngine::Animation::kBindTransformEuler,
                                 (uint8_t)(OstraEngine::Animation::kEulerCustomTypeBase + curve.m_RotationOrder)));
}
int AddScaleCurveToClipBuilder(const AnimationCurveTpl<Vector3f>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                               bool useHighQualityCurve)
{
    return File(curve, builder, useHighQualityCurve, &TrelimClipBuilder::Section::scales,
                TransformBinding(path, OstraEngine::Animation::kBindTransformScale));
}
int AddRotationCurveToClipBuilder(const AnimationCurveTpl<Quaternionf>& curve, const OstraStr& path, TrelimClipBuilder& builder,
                                  bool useHighQualityCurve)
{
    return File(curve, builder, useHighQualityCurve, &TrelimClipBuilder::Section::rotations,
                TransformBinding(path, OstraEngine::Animation::kBindTransformRotation));
}

// Transform bindings are refused because PrepareClipBuilder finds the bindings of floats by
// counting past those of the transform curves; a generic one among them would carry the wrong kind
// of value.
int AddGenericCurveToClipBuilder(const AnimationCurveTpl<float>& curve, const GenericBinding& binding, TrelimClipBuilder& builder,
                                 bool useHighQualityCurve)
{
    if (binding.classID == OstraEngine::Animation::kClassTransform)
    {
        DebugStringToFile("Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.", 0,
                          __FILE__, __LINE__, kLogModeError, 0);
        return kNotAdded;
    }
    return File(curve, builder, useHighQualityCurve, &TrelimClipBuilder::Section::floats, binding);
}

// Goes to the streamed section without being classified, even with a single key, because only that
// section stores values that step from key to key.
int AddPPtrCurveToClipBuilder(const std::vector<PPtrKeyframe>& curve, const GenericBinding& binding, TrelimClipBuilder& builder)
{
    if (curve.empty() || binding.classID == OstraEngine::Animation::kClassTransform)
        return kNotAdded;
    builder.sections[kStreamedSection].pptrs.push_back(&curve);
    builder.sections[kStreamedSection].bindings.push_back(binding);
    return kStreamedSection;
}

// Sets the counts that BuildMuscleClip allocates by, and must run again after further curves are
// added. Counts are recomputed from zero, but muscle indices of an earlier run stay unless
// overwritten. It returns true for a clip without curves when the builder has other content.
bool PrepareClipBuilder(TrelimClipBuilder& builder)
{
    uint32_t base = 0;
    builder.totalBindingCount = 0;
    builder.totalCurveCount = 0;
    for (TrelimClipBuilder::Section& section : builder.sections)
    {
        // Counted per scalar component, as the stream stores them: a position curve of 5 keys
        // counts 15 and a rotation curve of 5 keys 20.
        uint32_t keys = 0;
        for (const AnimationCurveTpl<Vector3f>* curve : section.positions)
            keys += 3 * (uint32_t)curve->GetKeys().size();
        for (const AnimationCurveTpl<Vector3f>* curve : section.eulers)
            keys += 3 * (uint32_t)curve->GetKeys().size();
        for (const AnimationCurveTpl<Vector3f>* curve : section.scales)
            keys += 3 * (uint32_t)curve->GetKeys().size();
        for (const AnimationCurveTpl<Quaternionf>* curve : section.rotations)
            keys += 4 * (uint32_t)curve->GetKeys().size();
        for (const AnimationCurveTpl<float>* curve : section.floats)
            keys += (uint32_t)curve->GetKeys().size();
        for (const std::vector<PPtrKeyframe>* curve : section.pptrs)
            keys += (uint32_t)curve->size();
        section.keyCount = keys;
        const uint32_t transformBindings =
            (uint32_t)(section.positions.size() + section.rotations.size() + section.eulers.size() + section.scales.size());
        const uint32_t transformCurves =
            3 * (uint32_t)(section.positions.size() + section.eulers.size() + section.scales.size()) + 4 * (uint32_t)section.rotations.size();
        section.curveCount = transformCurves + (uint32_t)(section.floats.size() + section.pptrs.size());
        for (size_t f = 0; f < section.floats.size(); ++f)
        {
            // Skips the transform bindings to reach those of the floats. With 2 positions and 1
            // rotation first, float 1 has binding 3 + 1 = 4, but curve index 6 + 4 + 1 = 11, plus
            // the curves of the sections before. If two floats drive one muscle, the later one
            // wins.
            const GenericBinding& binding = section.bindings[transformBindings + f];
            if (OstraEngine::Animation::IsMuscleBinding(binding) && binding.attribute < (uint32_t)trelim::animation::kMuscleCurveCount)
                builder.muscleIndexArray[binding.attribute] = (int32_t)(base + transformCurves + f);
        }
        base += section.curveCount;
        builder.totalBindingCount += (uint32_t)section.bindings.size();
        builder.totalCurveCount += section.curveCount;
    }
    return builder.totalCurveCount != 0 || builder.hasOtherContent;
}

// Returns null when an allocation fails. The bindings are rebuilt before the first one, so they
// are already replaced by then.
trelim::animation::ClipMuscleConstant* BuildMuscleClip(const TrelimClipBuilder& builder, AnimationClipBindingConstant& bindings,
                                                      trelim::memory::Allocator& allocator)
{
    bindings.genericBindings.clear();
    bindings.genericBindings.reserve(builder.totalBindingCount);
    bindings.pptrCurveMapping.clear();
    // Goes through the sections in the same order as PrepareClipBuilder, so the bindings follow
    // the order in which curve indices were given out.
    for (const TrelimClipBuilder::Section& section : builder.sections)
        for (const GenericBinding& binding : section.bindings)
            bindings.genericBindings.push_back(OstraEngine::Animation::ToStoredGenericBinding(binding));

    trelim::animation::Clip* clip = trelim::animation::CreateClipSimple(builder.totalCurveCount, allocator);
    if (clip == nullptr)
        return nullptr;
    const TrelimClipBuilder::Section& streamed = builder.sections[kStreamedSection];
    const TrelimClipBuilder::Section& dense = builder.sections[kDenseSection];
    const TrelimClipBuilder::Section& constant = builder.sections[kConstantSection];
    StreamedClipBuilder* stream = CreateStreamedClipBuilder(streamed.curveCount, streamed.keyCount);
    trelim::animation::CreateConstantClip(clip->m_ConstantClip, constant.curveCount, allocator);
    // The dense part spans the builder's start to stop time, which must therefore be set before
    // this call when there are dense curves.
    if (dense.curveCount > 0)
        CreateDenseClip(clip->m_DenseClip, dense.curveCount, builder.startTime, builder.stopTime, builder.sampleRate, allocator);

    for (int s = 0; s < kSectionCount; ++s)
    {
        const TrelimClipBuilder::Section& section = builder.sections[s];
        // Counts scalar curves within this section only, so it restarts at 0 for each; the muscle
        // indices, in contrast, count over the whole clip.
        int index = 0;
        float* constants = clip->m_ConstantClip.data.Get();
        // Writes one curve to the storage of the current section. The index moves on even when a
        // constant can't be written, so the curves after it keep their places.
        auto put = [&](const auto& curve, int components) {
            if (s == kStreamedSection)
                AddCurveToStreamedClip(stream, index, curve);
            else if (s == kDenseSection)
                AddCurveToDenseClip(clip->m_DenseClip, index, curve);
            else if (constants != nullptr && (uint32_t)(index + components) <= clip->m_ConstantClip.curveCount)
                CopyFirstValue(curve, constants + index);
            index += components;
        };
        // These loops fix the curve layout. Floats must come right after the transform kinds, as
        // PrepareClipBuilder computed the muscle indices that way.
        for (const AnimationCurveTpl<Vector3f>* curve : section.positions)
            put(*curve, 3);
        for (const AnimationCurveTpl<Quaternionf>* curve : section.rotations)
            put(*curve, 4);
        for (const AnimationCurveTpl<Vector3f>* curve : section.eulers)
            put(*curve, 3);
        for (const AnimationCurveTpl<Vector3f>* curve : section.scales)
            put(*curve, 3);
        for (const AnimationCurveTpl<float>* curve : section.floats)
            put(*curve, 1);
        for (const std::vector<PPtrKeyframe>* curve : section.pptrs)
        {
            // Each key's value is the index of its object in the clip's reference table.
            std::vector<float> times(curve->size());
            std::vector<int> values(curve->size());
            for (size_t k = 0; k < curve->size(); ++k)
            {
                times[k] = (*curve)[k].time;
                // The table grows by one entry per key, with repeats kept: a first curve of 2 keys
                // uses 0 and 1, and the next curve starts at 2.
                values[k] = (int)bindings.pptrCurveMapping.size();
                bindings.pptrCurveMapping.push_back(PPtr<Object>((*curve)[k].value.GetInstanceID()));
            }
            AddIntegerCurveToStreamedClip(stream, index, times.data(), values.data(), (int)curve->size());
            index += 1;
        }
    }
    // Done after the loop, since one frame of the stream may hold entries from several curves and
    // all must be present to be sorted by time.
    CreateStreamClipConstant(stream, clip->m_StreamedClip, allocator);
    DestroyStreamedClipBuilder(stream);
    trelim::animation::ClipMuscleConstant* muscle = trelim::animation::CreateClipMuscleConstant(clip, allocator);
    if (muscle != nullptr)
        memcpy(muscle->m_IndexArray, builder.muscleIndexArray, sizeof(builder.muscleIndexArray));
    return muscle;
}

// Copies the settings first, then computes what depends on the clip. With derived false the delta
// pose and average speed are left as they are, while the delta values are computed anew either
// way.
void PatchMuscleClipWithInfo(AnimationClip* owner, const AnimationClipSettings& settings, bool derived,
                             trelim::animation::ClipMuscleConstant& clip, trelim::memory::Allocator& allocator)
{
    clip.m_StartTime = settings.m_StartTime;
    clip.m_StopTime = settings.m_StopTime;
    clip.m_OrientationOffsetY = settings.m_OrientationOffsetY;
    clip.m_Level = settings.m_Level;
    clip.m_CycleOffset = settings.m_CycleOffset;
    clip.m_LoopTime = settings.m_LoopTime;
    clip.m_LoopBlend = settings.m_LoopBlend;
    clip.m_LoopBlendOrientation = settings.m_LoopBlendOrientation;
    clip.m_LoopBlendPositionY = settings.m_LoopBlendPositionY;
    clip.m_LoopBlendPositionXZ = settings.m_LoopBlendPositionXZ;
    clip.m_KeepOriginalOrientation = settings.m_KeepOriginalOrientation;
    clip.m_KeepOriginalPositionY = settings.m_KeepOriginalPositionY;
    clip.m_KeepOriginalPositionXZ = settings.m_KeepOriginalPositionXZ;
    clip.m_HeightFromFeet = settings.m_HeightFromFeet;
    clip.m_Mirror = settings.m_Mirror;
    if (derived)
    {
        trelim::animation::InitClipMuscleDeltaPose(clip);
        trelim::animation::InitClipMuscleAverageSpeed(clip, 20);
    }
    // Stays ahead of the additive pose, which is sized by the clip's delta value count.
    trelim::animation::InitClipMuscleDeltaValues(clip);

    // The additive reference pose, when the reference clip still exists; the bindings of the two
    // clips are only needed while it is taken.
    if (!settings.m_HasAdditiveReferencePose || owner == nullptr)
        return;
    AnimationClip* reference = settings.m_AdditiveReferencePoseClip;
    if (reference == nullptr)
        return;
    // The set's records point at each other by 32-bit offsets: one block holds them all (a
    // generous size a binding, so that no part lands in a block of its own).
    const size_t bindingCount = owner->GetBindingConstant().genericBindings.size() + reference->GetBindingConstant().genericBindings.size();
    trelim::memory::ChainedAllocator temporary(4096 + 256 * bindingCount);
    // The order is relied on: InitClipMuscleAdditivePose takes entry 0 as the clip to fill and
    // entry 1 as the reference.
    const OstraEngine::Animation::AnimationSetClipSource sources[2] = {
        {owner, &clip, &owner->GetBindingConstant()},
        {reference, reference->GetRuntimeAsset(), &reference->GetBindingConstant()}};
    OstraEngine::Animation::AnimationSetBindings* bindings =
        OstraEngine::Animation::CreateAnimationSetBindings(sources, 2, 1, nullptr, temporary);
    if (bindings != nullptr && reference->GetRuntimeAsset() != nullptr)
        InitClipMuscleAdditivePose(clip, *reference->GetRuntimeAsset(), *bindings, settings.m_AdditiveReferencePoseTime, allocator);
    OstraEngine::Animation::DestroyAnimationSetBindings(bindings, temporary);
}

// The reverse of the copy in PatchMuscleClipWithInfo. A null clip leaves the settings as they
// were, and the additive reference settings are not touched in either case.
void CstToAnimationClipSettings(const trelim::animation::ClipMuscleConstant* clip, AnimationClipSettings& settings)
{
    if (clip == nullptr)
        return;
    settings.m_StartTime = clip->m_StartTime;
    settings.m_StopTime = clip->m_StopTime;
    settings.m_OrientationOffsetY = clip->m_OrientationOffsetY;
    settings.m_Level = clip->m_Level;
    settings.m_CycleOffset = clip->m_CycleOffset;
    settings.m_LoopTime = clip->m_LoopTime;
    settings.m_LoopBlend = clip->m_LoopBlend;
    settings.m_LoopBlendOrientation = clip->m_LoopBlendOrientation;
    settings.m_LoopBlendPositionY = clip->m_LoopBlendPositionY;
    settings.m_LoopBlendPositionXZ = clip->m_LoopBlendPositionXZ;
    settings.m_KeepOriginalOrientation = clip->m_KeepOriginalOrientation;
    settings.m_KeepOriginalPositionY = clip->m_KeepOriginalPositionY;
    settings.m_KeepOriginalPositionXZ = clip->m_KeepOriginalPositionXZ;
    settings.m_HeightFromFeet = clip->m_HeightFromFeet;
    settings.m_Mirror = clip->m_Mirror;
}

// Evaluates the reference clip once at the given time and stores the values in the order of the
// clip's own curves, pairing them through the set's bindings. If an input is missing it returns
// before allocating and the clip keeps the pose it had.
void InitClipMuscleAdditivePose(trelim::animation::ClipMuscleConstant& clip, const trelim::animation::ClipMuscleConstant& reference,
                                const OstraEngine::Animation::AnimationSetBindings& bindings, float time,
                                trelim::memory::Allocator& allocator)
{
    const trelim::animation::AnimationSet* set = bindings.animationSet;
    if (set == nullptr || set->m_ClipCount < 2 || reference.m_Clip.IsNull() || set->m_ValueConstant == nullptr)
        return;
    trelim::memory::TrelimAllocator scratch(kMemTempAlloc);
    const trelim::animation::Clip& referenceCurves = *reference.m_Clip;
    trelim::animation::ClipMemory* memory = trelim::animation::CreateClipMemory(referenceCurves, scratch);
    trelim::animation::ClipOutput* output = trelim::animation::CreateClipOutput(referenceCurves, scratch);
    trelim::animation::ClipInput input;
    input.time = time;
    trelim::animation::EvaluateClip(referenceCurves, input, *memory, *output);
    const uint32_t sourceCount = trelim::animation::GetClipCurveCount(referenceCurves);

    const uint32_t count = clip.m_ValueArrayDeltaCount;
    // Starts at zero, so a curve the reference clip doesn't animate keeps 0 as its reference
    // value.
    float* pose = trelim::memory::ConstructArray<float>(allocator, count, 0.0f);
    clip.m_ValueArrayReferencePose = pose;
    clip.m_ValueArrayReferencePoseCount = pose != nullptr ? count : 0;
    // Both clips' curves of one value: the clip's takes the reference's value at the time.
    auto copy = [&](int16_t to, int16_t from, uint32_t n) {
        // A negative index means that the clip has no curve for the value. Both ranges are checked
        // in full: with to = 7, from = 2 and n = 3, floats 2 to 4 of the output go to 7 to 9 of
        // the pose.
        if (pose != nullptr && to >= 0 && from >= 0 && (uint32_t)to + n <= count && (uint32_t)from + n <= sourceCount)
            memcpy(pose + to, output->values + from, n * sizeof(float));
    };
    const trelim::animation::ClipBindings& own = set->m_ClipArray[0].m_Bindings;
    const trelim::animation::ClipBindings& other = set->m_ClipArray[1].m_Bindings;
    const trelim::ValueArrayConstant& values = *set->m_ValueConstant;
    for (uint32_t v = 0; v < values.m_Count; ++v)
    {
        const trelim::ValueConstant& value = values.m_ValueArray[v];
        // The index counts within the value's own type, so it is only valid in the binding table
        // chosen by the switch.
        const uint32_t i = value.m_Index;
        switch (value.m_Type)
        {
        case trelim::kValuePosition:
            if (own.m_PositionBindings != nullptr && other.m_PositionBindings != nullptr)
                copy(own.m_PositionBindings[i], other.m_PositionBindings[i], 3);
            break;
        case trelim::kValueScale:
            if (own.m_ScaleBindings != nullptr && other.m_ScaleBindings != nullptr)
                copy(own.m_ScaleBindings[i], other.m_ScaleBindings[i], 3);
            break;
        case trelim::kValueQuaternion:
        {
            if (own.m_QuaternionBindings == nullptr || other.m_QuaternionBindings == nullptr || own.m_EulerBindings == nullptr ||
                other.m_EulerBindings == nullptr)
                break;
            const int16_t ownQ = own.m_QuaternionBindings[i], ownE = own.m_EulerBindings[i];
            const int16_t otherQ = other.m_QuaternionBindings[i], otherE = other.m_EulerBindings[i];
            // A value mapped in both forms by one clip, or in different forms, has no common pose.
            if ((ownQ >= 0 && ownE >= 0) || (otherQ >= 0 && otherE >= 0))
                break;
            // Copies 4 floats for quaternions and 3 for euler angles, and only when both clips use
            // the same form, as the numbers of one have no meaning in the other.
            if (ownQ >= 0 && otherQ >= 0)
                copy(ownQ, otherQ, 4);
            else if (ownE >= 0 && otherE >= 0)
                copy(ownE, otherE, 3);
            break;
        }
        case trelim::kValueFloat:
            if (own.m_FloatBindings != nullptr && other.m_FloatBindings != nullptr)
                copy(own.m_FloatBindings[i], other.m_FloatBindings[i], 1);
            break;
        default:
            break;
        }
    }
    // Muscle curves are paired through the two clips' index arrays instead of the set's values.
    // Indices above 0x7FFF are skipped, because the cast to 16 bits would turn them into other
    // numbers.
    for (int m = 0; m < trelim::animation::kMuscleCurveCount; ++m)
        if (clip.m_IndexArray[m] >= 0 && reference.m_IndexArray[m] >= 0 && clip.m_IndexArray[m] <= 0x7FFF && reference.m_IndexArray[m] <= 0x7FFF)
            copy((int16_t)clip.m_IndexArray[m], (int16_t)reference.m_IndexArray[m], 1);
    // Released only now, since each copy above reads from the output; the clip's pose itself lives
    // in the caller's allocator and stays.
    trelim::animation::DestroyClipOutput(output, scratch);
    trelim::animation::DestroyClipMemory(memory, scratch);
}
