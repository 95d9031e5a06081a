#pragma once
// Moves of animated values between their three forms: the float curves a sampled clip gives, the
// typed value arrays that layers blend, and the skeleton poses written to the transforms. Every
// slot is reached through a signed index, -1 meaning not bound: the slot then takes its default
// or is left alone.
//
// The moves take any value array and mask with the six count and value pairs of the value array
// records (m_BoolCount/m_BoolValues, m_IntCount/m_IntValues, m_FloatCount/m_FloatValues,
// m_PositionCount/m_PositionValues, m_QuaternionCount/m_QuaternionValues,
// m_ScaleCount/m_ScaleValues), and any pose with an indexable m_X of math::trsX. Bindings and maps
// are built for the clip and the layout together and are trusted to stay inside them; an int
// curve's value is the clip's own word, so the table it indexes is bounded by its count.
#include <stdint.h>
#include <string.h>

#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace trelim
{
namespace animation
{
// One clip's curves for one value layout: per value of each kind, the first curve that feeds it
// or -1 (a position, scale or Euler binding names three curves, a quaternion binding four), the
// rotation order of each quaternion's Euler curves, and the table the int curves index with its
// entry count.
struct ClipBindings
{
    int16_t* m_PositionBindings = nullptr;
    int16_t* m_QuaternionBindings = nullptr;
    int16_t* m_EulerBindings = nullptr;
    int16_t* m_RotationOrders = nullptr; // math::RotationOrder per quaternion value
    int16_t* m_ScaleBindings = nullptr;
    int16_t* m_FloatBindings = nullptr;
    int16_t* m_IntBindings = nullptr;
    const uint8_t* m_IntegerTable = nullptr;
    uint32_t m_IntegerCount = 0;
};

// Per skeleton node, the position, rotation and scale value it takes, -1 for none.
struct SkeletonTQSMap
{
    int32_t m_TIndex = -1;
    int32_t m_QIndex = -1;
    int32_t m_SIndex = -1;
};

namespace valuemoves
{
// Euler curves in degrees to a rotation; an order outside the table is the default order.
Quaternionf EulerDegreesToQuaternion(float x, float y, float z, int16_t order);
// The int at byte offset n * stride of the table of `count` entries, n the curve value as an
// unsigned integer (negative and not-a-number values are 0); an n past the table reads 0.
int32_t IntegerFromTable(const uint8_t* table, uint32_t count, float curve, int stride);
} // namespace valuemoves

// How many positions from the first are bound, one after another.
inline uint32_t LeadingBoundPositions(const ClipBindings& bindings, uint32_t positionCount)
{
    const int16_t* b = bindings.m_PositionBindings;
    uint32_t n = 0;
    while (b != nullptr && n < positionCount && b[n] != -1)
        ++n;
    return n;
}

// `boundPositions` may name the leading positions `LeadingBoundPositions` found bound in these
// bindings: they are taken without a test of each binding, to the same values and flags.
template<class Values, class Mask>
void ValuesFromClip(const Values& defaults, const ClipMuscleConstant&, const ClipOutput& output, const ClipBindings& bindings,
                    int integerStride, Values& out, Mask& outMask, bool unboundMask, uint32_t boundPositions = 0)
{
    const float* c = output.values;
    uint32_t first = 0;
    if (boundPositions != 0 && out.m_PositionCount != 0)
    {
        const uint32_t run = boundPositions < out.m_PositionCount ? boundPositions : out.m_PositionCount;
        const int16_t* binding = bindings.m_PositionBindings;
        math::_float3* to = &out.m_PositionValues[0];
        // x and y go as one 8-byte move and z with the zero fourth float as another: two stores a
        // position rather than three.
        for (uint32_t i = 0; i < run; ++i)
        {
            const float* from = c + binding[i];
            const float zw[2] = {from[2], 0.0f};
            unsigned char* slot = reinterpret_cast<unsigned char*>(&to[i]);
            memcpy(slot, from, 8);
            memcpy(slot + 8, zw, 8);
        }
        bool* flags = &outMask.m_PositionValues[0];
        for (uint32_t i = 0; i < run; ++i)
            flags[i] = true;
        first = run;
    }
    for (uint32_t i = first; i < out.m_PositionCount; ++i)
    {
        const int b = bindings.m_PositionBindings[i];
        out.m_PositionValues[i] = b != -1 ? math::_float3(c[b], c[b + 1], c[b + 2]) : defaults.m_PositionValues[i];
        outMask.m_PositionValues[i] = b != -1 ? true : unboundMask;
    }
    for (uint32_t i = 0; i < out.m_QuaternionCount; ++i)
    {
        const int bq = bindings.m_QuaternionBindings[i];
        const int be = bindings.m_EulerBindings[i];
        if (bq != -1)
            out.m_QuaternionValues[i] = math::_float4(c[bq], c[bq + 1], c[bq + 2], c[bq + 3]);
        else if (be != -1)
            out.m_QuaternionValues[i] = valuemoves::EulerDegreesToQuaternion(c[be], c[be + 1], c[be + 2], bindings.m_RotationOrders[i]);
        else
            out.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
        outMask.m_QuaternionValues[i] = bq != -1 || be != -1 ? true : unboundMask;
    }
    for (uint32_t i = 0; i < out.m_ScaleCount; ++i)
    {
        const int b = bindings.m_ScaleBindings[i];
        out.m_ScaleValues[i] = b != -1 ? math::_float3(c[b], c[b + 1], c[b + 2]) : defaults.m_ScaleValues[i];
        outMask.m_ScaleValues[i] = b != -1 ? true : unboundMask;
    }
    for (uint32_t i = 0; i < out.m_FloatCount; ++i)
    {
        const int b = bindings.m_FloatBindings[i];
        out.m_FloatValues[i] = b != -1 ? c[b] : defaults.m_FloatValues[i];
        outMask.m_FloatValues[i] = b != -1 ? true : unboundMask;
    }
    for (uint32_t i = 0; i < out.m_IntCount; ++i)
    {
        const int b = bindings.m_IntBindings[i];
        out.m_IntValues[i] = b != -1 ? valuemoves::IntegerFromTable(bindings.m_IntegerTable, bindings.m_IntegerCount, c[b], integerStride) : defaults.m_IntValues[i];
        outMask.m_IntValues[i] = b != -1 ? true : unboundMask;
    }
}

// The start, stop and reference values of the clip's curves into the slots the mask selects and
// a curve feeds; without a reference pose the reference is the start.
template<class Values, class Mask>
void DeltasFromClip(const ClipMuscleConstant& constant, const ClipBindings& bindings, const Mask& mask, Values& start,
                    Values& stop, Values& reference)
{
    const ValueDelta* d = constant.m_ValueArrayDelta.Get();
    const bool hasReference = constant.m_ValueArrayReferencePoseCount != 0;
    const float* r = constant.m_ValueArrayReferencePose.Get();
    auto three = [&](int b, bool fromReference, bool fromStop) {
        if (fromReference)
            return math::_float3(r[b], r[b + 1], r[b + 2]);
        return fromStop ? math::_float3(d[b].m_Stop, d[b + 1].m_Stop, d[b + 2].m_Stop)
                        : math::_float3(d[b].m_Start, d[b + 1].m_Start, d[b + 2].m_Start);
    };
    auto vectors = [&](uint32_t count, const int16_t* binding, const auto& maskValues, auto& startValues, auto& stopValues,
                       auto& referenceValues) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const int b = binding[i];
            if (!maskValues[i] || b == -1)
                continue;
            startValues[i] = three(b, false, false);
            stopValues[i] = three(b, false, true);
            referenceValues[i] = three(b, hasReference, false);
        }
    };
    vectors(start.m_PositionCount, bindings.m_PositionBindings, mask.m_PositionValues, start.m_PositionValues,
            stop.m_PositionValues, reference.m_PositionValues);
    vectors(start.m_ScaleCount, bindings.m_ScaleBindings, mask.m_ScaleValues, start.m_ScaleValues, stop.m_ScaleValues,
            reference.m_ScaleValues);
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        const int bq = bindings.m_QuaternionBindings[i];
        const int be = bindings.m_EulerBindings[i];
        if (bq != -1)
        {
            start.m_QuaternionValues[i] = math::_float4(d[bq].m_Start, d[bq + 1].m_Start, d[bq + 2].m_Start, d[bq + 3].m_Start);
            stop.m_QuaternionValues[i] = math::_float4(d[bq].m_Stop, d[bq + 1].m_Stop, d[bq + 2].m_Stop, d[bq + 3].m_Stop);
            reference.m_QuaternionValues[i] = hasReference ? math::_float4(r[bq], r[bq + 1], r[bq + 2], r[bq + 3])
                                                           : math::_float4(start.m_QuaternionValues[i]);
        }
        else if (be != -1)
        {
            const int16_t order = bindings.m_RotationOrders[i];
            const math::_float3 s = three(be, false, false), e = three(be, false, true);
            start.m_QuaternionValues[i] = valuemoves::EulerDegreesToQuaternion(s.x, s.y, s.z, order);
            stop.m_QuaternionValues[i] = valuemoves::EulerDegreesToQuaternion(e.x, e.y, e.z, order);
            if (hasReference)
                reference.m_QuaternionValues[i] = valuemoves::EulerDegreesToQuaternion(r[be], r[be + 1], r[be + 2], order);
            else
                reference.m_QuaternionValues[i] = start.m_QuaternionValues[i];
        }
    }
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        const int b = bindings.m_FloatBindings[i];
        if (!mask.m_FloatValues[i] || b == -1)
            continue;
        start.m_FloatValues[i] = d[b].m_Start;
        stop.m_FloatValues[i] = d[b].m_Stop;
        reference.m_FloatValues[i] = hasReference ? r[b] : d[b].m_Start;
    }
}

namespace valuemoves
{
template<class Values, class Pose>
void PoseNodeFromValues(const Values& values, const SkeletonTQSMap& map, const Pose& defaults, uint32_t defaultNode, math::trsX& out)
{
    const math::trsX& fallback = defaults.m_X[defaultNode];
    out.t = map.m_TIndex != -1 ? math::_float3(values.m_PositionValues[map.m_TIndex]) : fallback.t;
    out.q = map.m_QIndex != -1 ? math::_float4(values.m_QuaternionValues[map.m_QIndex]) : fallback.q;
    out.s = map.m_SIndex != -1 ? math::_float3(values.m_ScaleValues[map.m_SIndex]) : fallback.s;
}

// An affine pose node takes the matrix of the transform the values give.
template<class Values, class Pose>
void PoseNodeFromValues(const Values& values, const SkeletonTQSMap& map, const Pose& defaults, uint32_t defaultNode, math::affineX& out)
{
    math::trsX x;
    PoseNodeFromValues(values, map, defaults, defaultNode, x);
    out = math::convert(x);
}

template<class Values>
void ValuesFromPoseNode(const math::trsX& x, const SkeletonTQSMap& map, Values& values)
{
    if (map.m_TIndex != -1)
        values.m_PositionValues[map.m_TIndex] = x.t;
    if (map.m_QIndex != -1)
        values.m_QuaternionValues[map.m_QIndex] = x.q;
    if (map.m_SIndex != -1)
        values.m_ScaleValues[map.m_SIndex] = x.s;
}
} // namespace valuemoves

// Writes every node from `skipRoot` on that no human node drives (all nodes without a human
// index array); the others keep what the pose held. Over a pose of `math::affineX` each node is
// the matrix of its transform (`math::convert`).
template<class DefaultPose, class Values, class Pose>
void SkeletonPoseFromValue(const skeleton::Skeleton& skeleton, const DefaultPose& defaultPose, const Values& values,
                           const SkeletonTQSMap* map, Pose& out, const int32_t* humanIndex, bool skipRoot)
{
    for (uint32_t a = skipRoot ? 1u : 0u; a < skeleton.m_Count; ++a)
        if (humanIndex == nullptr || humanIndex[a] == -1)
            valuemoves::PoseNodeFromValues(values, map[a], defaultPose, a, out.m_X[a]);
}

// The chain from just below `stop` down to `node`, parents first; `indexArray` takes each node to
// the node of the skeleton the map and the default pose belong to.
template<class DefaultPose, class Values, class Pose>
void SkeletonPoseFromValueRecursive(const skeleton::Skeleton& skeleton, const DefaultPose& defaultPose, const Values& values,
                                    const SkeletonTQSMap* map, const int32_t* indexArray, Pose& out, int node, int stop)
{
    if (node == stop || node == -1)
        return;
    SkeletonPoseFromValueRecursive(skeleton, defaultPose, values, map, indexArray, out, skeleton.m_Node[node].m_ParentId, stop);
    const int32_t m = indexArray[node];
    valuemoves::PoseNodeFromValues(values, map[m], defaultPose, (uint32_t)m, out.m_X[node]);
}

template<class Pose, class Values>
void ValueFromSkeletonPose(const skeleton::Skeleton& skeleton, const Pose& pose, const SkeletonTQSMap* map, Values& values)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        valuemoves::ValuesFromPoseNode(pose.m_X[i], map[i], values);
}

template<class Pose, class Values>
void ValueFromSkeletonPoseRecursive(const skeleton::Skeleton& skeleton, const Pose& pose, const SkeletonTQSMap* map,
                                    const int32_t* indexArray, Values& values, int node, int stop)
{
    if (node == stop || node == -1)
        return;
    ValueFromSkeletonPoseRecursive(skeleton, pose, map, indexArray, values, skeleton.m_Node[node].m_ParentId, stop);
    valuemoves::ValuesFromPoseNode(pose.m_X[node], map[indexArray[node]], values);
}
} // namespace animation
} // namespace trelim
