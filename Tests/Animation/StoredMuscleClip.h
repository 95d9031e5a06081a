#pragma once
// Clips as a loaded game has them: the stored clip with a muscle part spliced in, read back through a
// reader, and the muscle part built from the clip's own position curves and bound float curves.
// Shared by the animation tests and benchmarks (no test framework here: each step answers whether
// it worked).
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipBuilder.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/AnimationCore/StoredRecordBytes.h"
#include "Tests/Support/ObjectStreams.h"

namespace StoredMuscleClip
{
// A two-key curve from `from` at 0 to `to` at `length`, straight (both slopes the line's).
template<class T>
AnimationCurveTpl<T> LineCurve(const T& from, const T& to, float length)
{
    const T slope = (to - from) * (1.0f / length);
    AnimationCurveTpl<T> curve;
    KeyframeTpl<T> first;
    first.time = 0.0f;
    first.value = from;
    first.inSlope = first.outSlope = slope;
    KeyframeTpl<T> last = first;
    last.time = length;
    last.value = to;
    curve.AddKey(first);
    curve.AddKey(last);
    return curve;
}

// The stored clip with `muscle` in place of its muscle part: a stored clip's own part is its size (0)
// and a default constant, found once in the bytes.
inline bool StoreWithMuscle(AnimationClip& clip, trelim::animation::ClipMuscleConstant& muscle, bool swap, dynamic_array<uint8_t>& bytes)
{
    trelim::animation::ClipMuscleConstant empty;
    dynamic_array<uint8_t> plain = TestSupport::WriteObject(clip, swap);
    dynamic_array<uint8_t> emptyPart = AnimationTest::WriteStored(empty, swap);
    dynamic_array<uint8_t> part = AnimationTest::WriteStored(muscle, swap);
    const std::string text((const char*)plain.data(), plain.size());
    const std::string emptyText((const char*)emptyPart.data(), emptyPart.size());
    const size_t at = text.find(emptyText);
    if (at == std::string::npos || text.find(emptyText, at + 1) != std::string::npos || at < 4)
        return false;
    uint32_t size = (uint32_t)part.size();
    if (swap)
        size = __builtin_bswap32(size);
    bytes.assign(plain.begin(), plain.begin() + (at - 4));
    bytes.insert(bytes.end(), (const uint8_t*)&size, (const uint8_t*)&size + 4);
    bytes.insert(bytes.end(), part.begin(), part.end());
    bytes.insert(bytes.end(), plain.begin() + at + emptyPart.size(), plain.end());
    return true;
}

struct BoundFloatCurve
{
    GenericBinding binding;
    AnimationCurveTpl<float> curve;
};

// Builds the muscle part of a (non-legacy) clip from its position, Euler and scale curves and the bound float curves
// (muscles among them) over [0, length], and reads the clip back with it, as loading would.
// `edit`, when given, changes the built constant before it is stored (its arrays from the same block).
inline bool Bake(AnimationClip& clip, float length, bool loop, const std::vector<BoundFloatCurve>& floats = std::vector<BoundFloatCurve>(),
                 const std::function<void(trelim::animation::ClipMuscleConstant&, trelim::memory::ChainedAllocator&)>& edit = nullptr)
{
    TrelimClipBuilder builder;
    builder.startTime = 0.0f;
    builder.stopTime = length;
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        AddPositionCurveToClipBuilder(curve.curve, curve.path.c_str(), builder, false);
    for (const Vector3Curve& curve : clip.GetEulerCurves())
        AddEulerCurveToClipBuilder(curve.curve, curve.path.c_str(), builder, false);
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        AddScaleCurveToClipBuilder(curve.curve, curve.path.c_str(), builder, false);
    for (const BoundFloatCurve& curve : floats)
        AddGenericCurveToClipBuilder(curve.curve, curve.binding, builder, false);
    if (!PrepareClipBuilder(builder))
        return false;
    // One block: the constant's 32-bit offsets do not reach between heap blocks.
    trelim::memory::ChainedAllocator allocator(1 << 20);
    AnimationClipBindingConstant bindings;
    trelim::animation::ClipMuscleConstant* muscle = BuildMuscleClip(builder, bindings, allocator);
    if (muscle == nullptr)
        return false;
    muscle->m_StartTime = 0.0f;
    muscle->m_StopTime = length;
    muscle->m_LoopTime = loop;
    if (edit)
        edit(*muscle, allocator);
    clip.GetBindingConstant() = bindings;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!StoreWithMuscle(clip, *muscle, false, bytes))
        return false;
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), clip);
    clip.AwakeFromLoad(0);
    return clip.GetRuntimeAsset() != nullptr;
}
} // namespace StoredMuscleClip
