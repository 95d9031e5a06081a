#pragma once
// The child weights of blend-tree nodes: one-dimensional (neighbouring thresholds share the weight
// linearly), simple directional (the two children whose directions enclose the blend position,
// plus a centre child) and direct (weights from parameters, set by the tree's evaluation).
#include <stdint.h>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"

namespace trelim
{
namespace animation
{
struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // per child, non-decreasing
};

struct Blend2dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray; // per child, 0xFFFFFFFF for none
    bool m_NormalizedBlendValues = false;
};

// The unsigned angle between two vectors in radians.
float Angle(const Vector2f& a, const Vector2f& b);
// The weight of child `index` at x: shared linearly with the neighbour on x's side (1 where two
// thresholds are equal), 1 beyond the first or last threshold.
float WeightForIndex(const float* thresholds, uint32_t count, uint32_t index, float x);
// x is clamped to the thresholds' range first.
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
// The neighbour indices, child vectors and neighbour mode are not used by this rule. Two best
// children exactly opposite (no pair to solve for) leave the whole weight to the centre.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int* neighborIndices, Vector2f* childVectors,
                                 float x, float y, bool neighborMode);
// Sets the weights to 0: the evaluation reads the parameters.
void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights);
} // namespace animation
} // namespace trelim
