/*
 * Turns a tree of blend nodes and the current parameter values into a list of weighted clips and
 * one blended duration. Nodes lie in one array with parents before their children, so evaluation
 * is a single forward pass that multiplies each child's share by its parent's weight. Freeform 2D
 * nodes rely on pair data and neighbour lists computed when the node is created, which keep the
 * per-frame work small. Evaluation indexes the arrays largely without checks, so it depends on the
 * rules IsValidBlendTreeConstant tests. Its scratch arrays live in a workspace and are overwritten
 * by each call.
 */
#include "Runtime/Animation/Core/BlendTree.h"

#include <math.h>
#include <string.h>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/MuscleClip.h"
#include "Runtime/Animation/Core/RecordArrays.h"
#include "Runtime/Animation/Core/ValueArray.h"

namespace trelim
{
namespace animation
{
namespace
{
// Scales an angle of 0 to pi to the range 0 to 1.
const float kOneOverPi = 0.31830987f;

bool AtOrigin(const Vector2f& p) { return p.x == 0.0f && p.y == 0.0f; }

float SignedAngle(const Vector2f& a, const Vector2f& b)
{
    // Positive when b lies counterclockwise from a. From (0, 1) to (1, 0) the cross product is -1,
    // so the result is -pi / 2. Exactly opposite vectors have a cross product of 0 and give +pi.
    const float angle = Angle(a, b);
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}

template<class T>
T* CopyArray(memory::Allocator& allocator, const T* source, uint32_t count)
{
    // A null result covers an empty list, a missing source and a failed allocation alike, so
    // callers store it as it comes.
    if (count == 0 || source == nullptr)
        return nullptr;
    T* copy = memory::ConstructArray<T>(allocator, count, T(), 4);
    if (copy != nullptr)
        memcpy((void*)copy, (const void*)source, count * sizeof(T));
    return copy;
}

using memory::Release;

// The float a parameter holds; false when the layout lacks it or its index is outside the floats.
bool ReadFloatParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    // On each failing path value is left untouched, so the caller's starting value acts as the
    // default.
    if (id == kBlendNoParameter || input.values == nullptr)
        return false;
    const int index = FindValueIndex(input.valuesConstant, id);
    if (index < 0)
        return false;
    // The layout entry's m_Index counts within the float values, not within the whole layout,
    // hence the separate check against m_FloatCount.
    const uint32_t k = input.valuesConstant->m_ValueArray[index].m_Index;
    if (k >= input.values->m_FloatCount)
        return false;
    value = input.values->m_FloatValues[k];
    return true;
}

// Shared by all trees in the process. While it is null, ClipLength answers 0 for every clip.
BlendTreeClipConstantFunction gClipConstantFunction = nullptr;

float ClipLength(const AnimationSet* set, uint32_t clipID)
{
    if (set == nullptr || clipID >= set->m_ClipCount || set->m_ClipArray == nullptr || gClipConstantFunction == nullptr)
        return 0.0f;
    void* clip = set->m_ClipArray[clipID].m_Clip;
    if (clip == nullptr)
        return 0.0f;
    const ClipMuscleConstant* constant = gClipConstantFunction(clip);
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

bool AllFinite(const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!isfinite(values[i]))
            return false;
    return true;
}
} // namespace

void SetBlendTreeClipConstantFunction(BlendTreeClipConstantFunction function) { gClipConstantFunction = function; }
BlendTreeClipConstantFunction GetBlendTreeClipConstantFunction() { return gClipConstantFunction; }

float Angle(const Vector2f& a, const Vector2f& b)
{
    // Rounding can push the cosine of parallel vectors slightly past 1, where acosf has no result,
    // so it is clamped. A vector of length 0 gives 0 / 0; SignedAngle's callers here test for the
    // origin first.
    const float cosine = Dot(a, b) / (Magnitude(a) * Magnitude(b));
    return acosf(fminf(fmaxf(cosine, -1.0f), 1.0f));
}

float WeightForIndex(const float* thresholds, uint32_t count, uint32_t index, float x)
{
    // The weight is a tent: 1 at the child's own threshold, falling in a straight line to 0 at the
    // neighbour on the side where x lies. With thresholds 0, 1, 3 and x = 2, child 1 gets (2 - 3)
    // / (1 - 3) = 0.5, child 2 gets (2 - 1) / (3 - 1) = 0.5 and child 0 gets 0.
    const float t = thresholds[index];
    float u;
    if (x >= t)
    {
        // The last child has no neighbour above it and the first none below, so beyond either end
        // the weight stays 1.
        if (index + 1 == count)
            return 1.0f;
        u = thresholds[index + 1];
        if (x > u)
            return 0.0f;
    }
    else
    {
        if (index == 0)
            return 1.0f;
        u = thresholds[index - 1];
        if (x < u)
            return 0.0f;
    }
    // Equal thresholds leave no slope to divide by.
    return t - u != 0.0f ? (x - u) / (t - u) : 1.0f;
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t count = data.m_ChildCount;
    if (count == 0)
        return;
    const float* thresholds = data.m_ChildThresholdArray.Get();
    // Needs ascending thresholds, which IsValidNodeData checks. Clamping makes the end children
    // hold outside the range, and a value that is not a number falls to the first threshold,
    // because fmaxf returns its other argument.
    x = fminf(fmaxf(x, thresholds[0]), thresholds[count - 1]);
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = WeightForIndex(thresholds, count, i, x);
}

void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int*, Vector2f*, float x, float y, bool)
{
    // Blends the two children whose directions enclose the blend point, with the child at the
    // origin taking the rest. The unnamed parameters are there only to share the freeform
    // functions' signature.
    const uint32_t count = data.m_ChildCount;
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
    if (count == 1)
        weights[0] = 1.0f;
    if (count <= 1)
        return;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    const Vector2f blend(x, y);
    const auto atCentre = [](const Vector2f& p) { return p.x == 0.0f && p.y == 0.0f; };
    // The origin has no direction to compare, so it is settled first: the first child standing
    // there takes everything, or all children share evenly.
    if (atCentre(blend))
    {
        for (uint32_t i = 0; i < count; ++i)
            if (atCentre(positions[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / (float)count;
        return;
    }

    int centre = -1, left = -1, right = -1;
    float leftDot = -100000.0f, rightDot = -100000.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Vector2f& p = positions[i];
        if (atCentre(p))
        {
            // A second child at the origin ends the search with every weight at 0.
            if (centre != -1)
            {
                for (uint32_t k = 0; k < count; ++k)
                    weights[k] = 0.0f;
                return;
            }
            centre = (int)i;
            continue;
        }
        // Dividing by the length makes the dot product rank children by direction alone; a distant
        // child has no advantage over a near one.
        const Vector2f d = p / Magnitude(p);
        const float dot = Dot(d, blend);
        const float side = d.x * blend.y - d.y * blend.x;
        // The sign says on which side of the child the blend point lies, and each side keeps its
        // best aligned child. A child exactly in line has side 0 and counts as right.
        if (side > 0.0f)
        {
            if (dot > leftDot)
            {
                leftDot = dot;
                left = (int)i;
            }
        }
        else if (dot > rightDot)
        {
            rightDot = dot;
            right = (int)i;
        }
    }

    // Stays 1 when one side has no child, so that the whole weight goes to the centre child or is
    // spread evenly at the end.
    float c = 1.0f;
    if (left != -1 && right != -1)
    {
        const Vector2f& l = positions[left];
        const Vector2f& r = positions[right];
        const float det = r.y * l.x - r.x * l.y;
        float a = 0.0f, b = 0.0f;
        // Exactly opposite directions span no pair: the weight stays with the centre.
        if (det != 0.0f)
        {
            // Solves blend = a * l + b * r by Cramer's rule. For l = (1, 0), r = (0, 1) and blend
            // (0.25, 0.5), det is 1, a = 0.25, b = 0.5 and the centre keeps c = 0.25.
            a = (r.y * blend.x - r.x * blend.y) / det;
            b = (l.x * blend.y - l.y * blend.x) / det;
            c = 1.0f - a - b;
            // Beyond the line through both children the pair is scaled back to a sum of 1. With
            // the same children, blend (1, 1) gives a = b = 1 and c = -1, which becomes 0.5, 0.5
            // and 0.
            if (c < 0.0f)
            {
                const float sum = a + b;
                a /= sum;
                b /= sum;
                c = 0.0f;
            }
            else if (c > 1.0f)
            {
                a = b = 0.0f;
                c = 1.0f;
            }
        }
        weights[left] = a;
        weights[right] = b;
    }
    // Without a centre child the remainder is shared by all. Here += matters, as the pair already
    // holds its weights: 0.25 and 0.5 with c = 0.25 and two children end as 0.375 and 0.625.
    if (centre != -1)
        weights[centre] = c;
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] += c / (float)count;
}

void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights)
{
    // Only a zero start. The weights of a direct node come from one parameter per child, which
    // WalkBlendTree reads itself.
    for (uint32_t i = 0; i < data.m_ChildCount; ++i)
        weights[i] = 0.0f;
}
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* childVectors, int i, int j,
                                   const Vector2f& blendPosition)
{
    // How much child j leaves to child i: 1 when the blend point is at i, falling to 0 at j. The
    // point's offset from i is projected on the offset from i to j, both measured as an angle and
    // a length difference scaled by k. For i = (0, 1), j = (0, 3) and blend (0, 2), k = 0.5 and mu
    // = 1, so the result is 1 - 1 * 1 * 0.5 / 1 = 0.5.
    const uint32_t n = data.m_ChildCount;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    // Pair data is stored as i + j * n. The order counts, since swapping i and j flips the sign of
    // the vector.
    const Vector2f& pair = data.m_ChildPairVectorArray[i + j * n];
    const float k = data.m_ChildPairAvgMagInvArray[i + j * n];
    const float alpha = pair.x, mu = pair.y;
    const float thetaI = childVectors[i].x, rhoI = childVectors[i].y;
    float a, t;
    // A child at the origin has no angle, so the stored pair angle is of no use. The angle from
    // the other child to the blend point takes its place.
    if (AtOrigin(positions[i]))
    {
        a = childVectors[j].x;
        t = thetaI;
    }
    else if (AtOrigin(positions[j]))
        a = t = thetaI;
    else if (alpha == 0.0f || AtOrigin(blendPosition))
        a = t = alpha;
    else
    {
        a = alpha;
        t = thetaI;
    }
    return 1.0f - (mu * rhoI * k + a * t) / (mu * mu + a * a);
}

namespace
{
// Spreads the weights to a sum of 1; a sum that is not positive (or not a number) gives 1 / n each.
void NormalizeWeights(float* weights, uint32_t count)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    if (sum > 0.0f)
    {
        const float scale = 1.0f / sum;
        for (uint32_t i = 0; i < count; ++i)
            weights[i] *= scale;
    }
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / (float)count;
}

// Neighbour mode: each child's limiting child, the other child of least influence on it below its
// starting weight, or -1 (none, or some child takes the whole weight away).
template<class Start, class Influence>
void FindLimitingChildren(uint32_t n, int* neighborIndices, Start start, Influence influence)
{
    // A child's final weight is its starting weight or the least influence on it, whichever is
    // lower, so the child found here is the one that decides it. Later evaluations then need to
    // test only the children recorded this way.
    for (uint32_t i = 0; i < n; ++i)
    {
        neighborIndices[i] = -1;
        float lowest = start(i);
        for (uint32_t j = 0; j < n; ++j)
        {
            if (j == i)
                continue;
            const float f = influence(i, j);
            // Once some child removes the whole weight, nothing else matters at this point, and an
            // earlier find is dropped as well.
            if (f <= 0.0f)
            {
                neighborIndices[i] = -1;
                break;
            }
            // The strict comparison keeps the lowest index on a tie and passes over an influence
            // that is not a number.
            if (f < lowest)
            {
                neighborIndices[i] = (int)j;
                lowest = f;
            }
        }
    }
}

const MotionNeighborList* NeighborList(const Blend2dDataConstant& data, uint32_t i)
{
    return i < data.m_ChildNeighborListCount ? &data.m_ChildNeighborListArray[i] : nullptr;
}
} // namespace

void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int* neighborIndices, Vector2f* childVectors,
                                   float x, float y, bool neighborMode)
{
    // childVectors gets, for each child, the signed angle from it to the blend point and the
    // difference of their lengths. These stay valid only for this x and y. In neighbour mode only
    // neighborIndices is filled and weights is not written.
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    const Vector2f blend(x, y);
    const float blendMagnitude = Magnitude(blend);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float magnitude = Magnitude(positions[i]);
        // A blend point at the origin has no direction, so every angle is 0 and only the lengths
        // tell children apart.
        if (AtOrigin(blend))
            childVectors[i] = Vector2f(0.0f, -magnitude);
        else
            childVectors[i] = Vector2f(AtOrigin(positions[i]) ? 0.0f : SignedAngle(positions[i], blend), blendMagnitude - magnitude);
    }

    if (neighborMode)
    {
        FindLimitingChildren(
            n, neighborIndices, [&](uint32_t i) { return 1.0f - fabsf(childVectors[i].x) * kOneOverPi; },
            [&](uint32_t i, uint32_t j) { return GetWeightFreeformDirectional(data, childVectors, (int)i, (int)j, blend); });
        return;
    }

    for (uint32_t i = 0; i < n; ++i)
    {
        // Direction alone sets the ceiling: a child in line with the blend point starts at 1, one
        // at a right angle at 0.5 and one opposite at 0. Neighbours can only lower it.
        float h = 1.0f - fabsf(childVectors[i].x) * kOneOverPi;
        const MotionNeighborList* list = NeighborList(data, i);
        for (uint32_t k = 0; list != nullptr && k < list->m_NeighborCount; ++k)
        {
            const float f = GetWeightFreeformDirectional(data, childVectors, (int)i, (int)list->m_NeighborArray[k], blend);
            if (f <= 0.0f)
            {
                h = 0.0f;
                break;
            }
            h = fminf(h, f);
        }
        weights[i] = h;
    }
    // The minima do not add up to 1 by themselves. If all of them are 0, the children share
    // evenly.
    NormalizeWeights(weights, n);
}

void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int* neighborIndices, Vector2f* childVectors,
                                 float x, float y, bool neighborMode)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    const Vector2f blend(x, y);
    // The offset from the child to the blend point, the vector that limit projects on the line to
    // another child.
    for (uint32_t i = 0; i < n; ++i)
        childVectors[i] = blend - positions[i];
    const auto limit = [&](uint32_t i, uint32_t j) {
        // The projection as a fraction of the distance to j. For i = (0, 0), j = (2, 0) and blend
        // (0.5, 7) the dot product is 1 and the factor 1 / 4, so j leaves i 0.75. Two children in
        // the same place give 0 times infinity, which fails every comparison, so neither limits
        // the other.
        return 1.0f - Dot(childVectors[i], data.m_ChildPairVectorArray[i + j * n]) * data.m_ChildPairAvgMagInvArray[i + j * n];
    };

    if (neighborMode)
    {
        FindLimitingChildren(n, neighborIndices, [](uint32_t) { return 1.0f; }, limit);
        return;
    }

    // Each child starts at 1 and is cut by its recorded neighbours only. A child without a list
    // keeps 1 until the weights are normalised.
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList* list = NeighborList(data, i);
        for (uint32_t k = 0; list != nullptr && k < list->m_NeighborCount; ++k)
        {
            const float l = limit(i, list->m_NeighborArray[k]);
            if (l < 0.0f)
            {
                w = 0.0f;
                break;
            }
            if (l < w)
                w = l;
        }
        weights[i] = w;
    }
    // Weights summing to 0 share the node evenly, as the directional ones do.
    NormalizeWeights(weights, n);
}

void PrecomputeFreeform(uint32_t blendType, Blend2dDataConstant& data, memory::Allocator& allocator)
{
    // Fills the pair tables and then finds each child's neighbours by sampling the plane. The
    // child count and positions must be in data before the call; other blend types return without
    // change.
    const uint32_t n = data.m_ChildCount;
    const Vector2f* positions = data.m_ChildPositionArray.Get();
    // Pair indices are 32-bit: a node with more children than that allows gets no pair data.
    if (n == 0 || n > 0xFFFF || positions == nullptr ||
        (blendType != kBlendFreeformDirectional2d && blendType != kBlendFreeformCartesian2d))
        return;
    // With the limit of 0xFFFF children the product is 4294836225 and still fits in 32 bits; one
    // child more would wrap it to 0.
    const uint32_t pairs = n * n;
    Vector2f* pairVectors = memory::ConstructArray<Vector2f>(allocator, pairs, Vector2f(0.0f, 0.0f), 4);
    float* pairFactors = memory::ConstructArray<float>(allocator, pairs, 0.0f, 4);
    MotionNeighborList* lists = memory::ConstructArray<MotionNeighborList>(allocator, n, MotionNeighborList(), 4);
    if (pairVectors == nullptr || pairFactors == nullptr || lists == nullptr)
        return;
    // Attached before the sampling below, because the weight functions read the pair tables
    // through data. The neighbour lists may still be empty then, as neighbour mode does not read
    // them.
    data.m_ChildPairVectorArray = pairVectors;
    data.m_ChildPairVectorCount = pairs;
    data.m_ChildPairAvgMagInvArray = pairFactors;
    data.m_ChildPairAvgMagInvCount = pairs;
    data.m_ChildNeighborListArray = lists;
    data.m_ChildNeighborListCount = n;

    if (blendType == kBlendFreeformDirectional2d)
    {
        float* magnitudes = memory::ConstructArray<float>(allocator, n, 0.0f, 4);
        if (magnitudes == nullptr)
            return;
        data.m_ChildMagnitudeArray = magnitudes;
        data.m_ChildMagnitudeCount = n;
        for (uint32_t i = 0; i < n; ++i)
            magnitudes[i] = Magnitude(positions[i]);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j)
            {
                // The inverse of the average length, which makes length differences relative:
                // lengths 1 and 3 give k = 0.5 and a scaled difference of 1. Pairs of a child with
                // itself are filled too, but the neighbour search skips them.
                const float k = 2.0f / (magnitudes[i] + magnitudes[j]);
                const float angle = magnitudes[i] == 0.0f || magnitudes[j] == 0.0f ? 0.0f : SignedAngle(positions[i], positions[j]);
                pairFactors[i + j * n] = k;
                pairVectors[i + j * n] = Vector2f(angle, (magnitudes[j] - magnitudes[i]) * k);
            }
    }
    else
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j)
            {
                const Vector2f d = positions[j] - positions[i];
                pairVectors[i + j * n] = d;
                // The squared distance is inverted once here, so that limit needs no division per
                // frame.
                pairFactors[i + j * n] = 1.0f / Dot(d, d);
            }

    Vector2f low(10000.0f, 10000.0f), high(-10000.0f, -10000.0f);
    for (uint32_t i = 0; i < n; ++i)
    {
        low = Vector2f(fminf(low.x, positions[i].x), fminf(low.y, positions[i].y));
        high = Vector2f(fmaxf(high.x, positions[i].x), fmaxf(high.y, positions[i].y));
    }
    // The sampled box grows by half its size on each side, since parameters can leave the area of
    // the children. Positions from -1 to 1 are sampled from -2 to 2, in steps of 0.04.
    const Vector2f half = (high - low) * 0.5f;
    low -= half;
    high += half;

    // Scratch for the search only; the neighbour lists that stay with the node come from the
    // caller's allocator.
    memory::TrelimAllocator scratch(kMemTempAlloc);
    float* weights = memory::ConstructArray<float>(scratch, n, 0.0f);
    int* neighbors = memory::ConstructArray<int>(scratch, n, -1);
    Vector2f* vectors = memory::ConstructArray<Vector2f>(scratch, n, Vector2f(0.0f, 0.0f));
    bool* flags = memory::ConstructArray<bool>(scratch, pairs, false);
    // A grid of 101 by 101 points. Each one compares every pair of children, so the cost grows
    // with the square of the child count, which is why this runs at creation and not per frame.
    for (int ix = 0; ix <= 100; ++ix)
        for (int iy = 0; iy <= 100; ++iy)
        {
            const float fx = (float)ix * 0.01f, fy = (float)iy * 0.01f;
            const float x = high.x * fx + low.x * (1.0f - fx);
            const float y = high.y * fy + low.y * (1.0f - fy);
            if (blendType == kBlendFreeformDirectional2d)
                GetWeightsFreeformDirectional(data, weights, neighbors, vectors, x, y, true);
            else
                GetWeightsFreeformCartesian(data, weights, neighbors, vectors, x, y, true);
            for (uint32_t i = 0; i < n; ++i)
                if (neighbors[i] >= 0)
                    flags[i * n + (uint32_t)neighbors[i]] = true;
        }
    for (uint32_t i = 0; i < n; ++i)
    {
        uint32_t count = 0;
        for (uint32_t j = 0; j < n; ++j)
            count += flags[i * n + j] ? 1 : 0;
        // Sized by a count first, so each list takes exactly what it needs; the second pass fills
        // it in ascending child order.
        uint32_t* neighborArray = memory::ConstructArray<uint32_t>(allocator, count, 0u, 4);
        if (neighborArray == nullptr)
            continue;
        uint32_t k = 0;
        for (uint32_t j = 0; j < n; ++j)
            if (flags[i * n + j])
                neighborArray[k++] = j;
        // Pointer and count are set together, so a list whose array could not be made stays as
        // constructed.
        lists[i].m_NeighborArray = neighborArray;
        lists[i].m_NeighborCount = count;
    }
    scratch.Deallocate(flags);
    scratch.Deallocate(vectors);
    scratch.Deallocate(neighbors);
    scratch.Deallocate(weights);
}

void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    // A node without its data, or with an unknown type, leaves weights as they were. For the known
    // types IsValidNodeData rejects missing data beforehand.
    switch (node.m_BlendType)
    {
        case kBlend1d:
            if (!node.m_Blend1dData.IsNull())
                GetWeights1d(*node.m_Blend1dData, weights, x);
            break;
        case kBlendSimpleDirectional2d:
            if (!node.m_Blend2dData.IsNull())
                GetWeightsSimpleDirectional(*node.m_Blend2dData, weights, workspace.neighborIndices, workspace.childVectors, x, y, false);
            break;
        case kBlendFreeformDirectional2d:
            if (!node.m_Blend2dData.IsNull())
                GetWeightsFreeformDirectional(*node.m_Blend2dData, weights, workspace.neighborIndices, workspace.childVectors, x, y,
                                              false);
            break;
        case kBlendFreeformCartesian2d:
            if (!node.m_Blend2dData.IsNull())
                GetWeightsFreeformCartesian(*node.m_Blend2dData, weights, workspace.neighborIndices, workspace.childVectors, x, y, false);
            break;
        case kBlendDirect:
            if (!node.m_BlendDirectData.IsNull())
                GetWeightsDirect(*node.m_BlendDirectData, weights);
            break;
        default: break;
    }
}

// ---- constants

namespace
{
BlendTreeNodeConstant* CreateInnerNode(uint32_t blendType, uint32_t childCount, const uint32_t* childIndices, memory::Allocator& allocator)
{
    // The part common to the three inner node kinds. The child indices are copied, so the caller
    // keeps its own array.
    BlendTreeNodeConstant* node = memory::Construct<BlendTreeNodeConstant>(allocator, 4);
    if (node == nullptr)
        return nullptr;
    node->m_BlendType = blendType;
    node->m_ChildCount = childCount;
    node->m_ChildIndices = CopyArray(allocator, childIndices, childCount);
    return node;
}
} // namespace

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t clipID, float duration, bool mirror, float cycleOffset,
                                                   memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = memory::Construct<BlendTreeNodeConstant>(allocator, 4);
    if (node == nullptr)
        return nullptr;
    // A leaf has a clip ID and no children. m_Duration multiplies the clip's length; its inverse
    // is the playback rate, so 2 plays at half speed.
    node->m_ClipID = clipID;
    node->m_Duration = duration;
    node->m_Mirror = mirror;
    node->m_CycleOffset = cycleOffset;
    return node;
}

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t childCount, const uint32_t* childIndices,
                                                   const float* thresholds, memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = CreateInnerNode(kBlend1d, childCount, childIndices, allocator);
    if (node == nullptr)
        return nullptr;
    node->m_BlendEventID = blendEventID;
    Blend1dDataConstant* data = memory::Construct<Blend1dDataConstant>(allocator, 4);
    if (data != nullptr)
    {
        data->m_ChildCount = childCount;
        data->m_ChildThresholdArray = CopyArray(allocator, thresholds, childCount);
    }
    // Stored even when null: the node is still returned, and IsValidNodeData turns it down because
    // its data is missing.
    node->m_Blend1dData = data;
    return node;
}

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t blendEventYID, uint32_t blendType,
                                                   uint32_t childCount, const uint32_t* childIndices, const Vector2f* positions,
                                                   memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = CreateInnerNode(blendType, childCount, childIndices, allocator);
    if (node == nullptr)
        return nullptr;
    node->m_BlendEventID = blendEventID;
    node->m_BlendEventYID = blendEventYID;
    Blend2dDataConstant* data = memory::Construct<Blend2dDataConstant>(allocator, 4);
    if (data != nullptr)
    {
        data->m_ChildCount = childCount;
        data->m_ChildPositionArray = CopyArray(allocator, positions, childCount);
        // Must follow the count and the positions, which it reads. For a simple directional node
        // it does nothing.
        PrecomputeFreeform(blendType, *data, allocator);
    }
    node->m_Blend2dData = data;
    return node;
}

BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t childCount, const uint32_t* childIndices, const uint32_t* childEventIDs,
                                                   bool normalizedBlendValues, memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = CreateInnerNode(kBlendDirect, childCount, childIndices, allocator);
    if (node == nullptr)
        return nullptr;
    BlendDirectDataConstant* data = memory::Construct<BlendDirectDataConstant>(allocator, 4);
    if (data != nullptr)
    {
        data->m_ChildCount = childCount;
        data->m_ChildBlendEventIDArray = CopyArray(allocator, childEventIDs, childCount);
        // Asks WalkBlendTree to scale the weights down when the parameters add up to more than 1.
        data->m_NormalizedBlendValues = normalizedBlendValues;
    }
    node->m_BlendDirectData = data;
    return node;
}

void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    // Inner arrays go before the record that points to them, and the node itself last. The
    // allocator has to be the one the node was created with.
    Release(node->m_ChildIndices, allocator);
    if (!node->m_Blend1dData.IsNull())
    {
        Release(node->m_Blend1dData->m_ChildThresholdArray, allocator);
        Release(node->m_Blend1dData, allocator);
    }
    if (!node->m_BlendDirectData.IsNull())
    {
        Release(node->m_BlendDirectData->m_ChildBlendEventIDArray, allocator);
        Release(node->m_BlendDirectData, allocator);
    }
    if (!node->m_Blend2dData.IsNull())
    {
        Blend2dDataConstant& data = *node->m_Blend2dData;
        Release(data.m_ChildPositionArray, allocator);
        Release(data.m_ChildMagnitudeArray, allocator);
        Release(data.m_ChildPairVectorArray, allocator);
        Release(data.m_ChildPairAvgMagInvArray, allocator);
        // The neighbour arrays can be reached only through the list array, so they are released
        // before it.
        for (uint32_t i = 0; i < data.m_ChildNeighborListCount && !data.m_ChildNeighborListArray.IsNull(); ++i)
            Release(data.m_ChildNeighborListArray[i].m_NeighborArray, allocator);
        Release(data.m_ChildNeighborListArray, allocator);
        Release(node->m_Blend2dData, allocator);
    }
    allocator.Deallocate(node);
}

BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant* const* nodes, uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = memory::Construct<BlendTreeConstant>(allocator, 4);
    if (tree == nullptr)
        return nullptr;
    OffsetPtr<BlendTreeNodeConstant>* array =
        memory::ConstructArray<OffsetPtr<BlendTreeNodeConstant> >(allocator, nodeCount, OffsetPtr<BlendTreeNodeConstant>(), 4);
    // The tree comes back without nodes, and the nodes passed in are then not attached to it, so
    // destroying the tree does not free them.
    if (array == nullptr)
        return tree;
    for (uint32_t i = 0; i < nodeCount; ++i)
        array[i] = nodes[i];
    tree->m_NodeArray = array;
    tree->m_NodeCount = nodeCount;
    return tree;
}

BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipID, memory::Allocator& allocator)
{
    // A tree of one leaf at normal speed, the shape EvaluateBlendTree handles without the walk.
    BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(clipID, 1.0f, false, 0.0f, allocator);
    return CreateBlendTreeConstant(&leaf, 1, allocator);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    // Nodes are freed one by one from the flat array; child indices are not followed, so each node
    // is visited once.
    for (uint32_t i = 0; i < tree->m_NodeCount && !tree->m_NodeArray.IsNull(); ++i)
        DestroyBlendTreeNodeConstant(tree->m_NodeArray[i].Get(), allocator);
    Release(tree->m_NodeArray, allocator);
    allocator.Deallocate(tree);
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator) { return memory::Construct<BlendTreeInput>(allocator); }

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    // Frees the record alone. The values and the layout it points to are not touched.
    if (input != nullptr)
        allocator.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t maxBlendCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = memory::Construct<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->outputs = memory::ConstructArray<BlendTreeLeafOutput>(allocator, maxBlendCount, BlendTreeLeafOutput());
    // A failed array gives a capacity of 0, which keeps evaluation from writing any record.
    output->maxBlendCount = output->outputs != nullptr ? maxBlendCount : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    Release(output->outputs, allocator);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = memory::Construct<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    // Sizing the child arrays by the node count is enough, since a valid node has fewer children
    // than the tree has nodes.
    workspace->nodeWeights = memory::ConstructArray<float>(allocator, nodeCount, 0.0f);
    workspace->childWeights = memory::ConstructArray<float>(allocator, nodeCount, 0.0f);
    workspace->neighborIndices = memory::ConstructArray<int32_t>(allocator, nodeCount, 0);
    workspace->childVectors = memory::ConstructArray<Vector2f>(allocator, nodeCount, Vector2f(0.0f, 0.0f));
    const bool complete = workspace->nodeWeights != nullptr && workspace->childWeights != nullptr &&
                          workspace->neighborIndices != nullptr && workspace->childVectors != nullptr;
    // If one array is missing the count is 0, and EvaluateBlendTree then turns away every tree
    // that has nodes.
    workspace->nodeCount = complete ? nodeCount : 0;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    Release(workspace->nodeWeights, allocator);
    Release(workspace->childWeights, allocator);
    Release(workspace->neighborIndices, allocator);
    Release(workspace->childVectors, allocator);
    allocator.Deallocate(workspace);
}

// ---- validation

namespace
{
bool IsValidNodeData(const BlendTreeNodeConstant& node)
{
    // Called for nodes with children only, so n is at least 1 and the first and last elements that
    // evaluation reads exist.
    const uint32_t n = node.m_ChildCount;
    switch (node.m_BlendType)
    {
        case kBlend1d:
        {
            if (node.m_Blend1dData.IsNull() || node.m_Blend1dData->m_ChildCount != n || node.m_Blend1dData->m_ChildThresholdArray.IsNull())
                return false;
            const float* t = node.m_Blend1dData->m_ChildThresholdArray.Get();
            // Tested before the order, because a threshold that is not a number would pass the
            // ascending check.
            if (!AllFinite(t, n))
                return false;
            for (uint32_t i = 1; i < n; ++i)
                if (t[i] < t[i - 1])
                    return false;
            return true;
        }
        case kBlendSimpleDirectional2d:
        case kBlendFreeformDirectional2d:
        case kBlendFreeformCartesian2d:
        {
            if (node.m_Blend2dData.IsNull())
                return false;
            const Blend2dDataConstant& data = *node.m_Blend2dData;
            if (data.m_ChildCount != n || data.m_ChildPositionArray.IsNull() || !AllFinite((const float*)data.m_ChildPositionArray.Get(), 2 * n))
                return false;
            // Simple directional nodes work from positions alone and need none of the pair tables
            // below.
            if (node.m_BlendType == kBlendSimpleDirectional2d)
                return true;
            // Widened to 64 bits so that a large n cannot wrap: 65536 children would give 0 pairs
            // in 32 bits and match an empty table.
            const uint64_t pairs = (uint64_t)n * n;
            if (data.m_ChildPairVectorCount != pairs || data.m_ChildPairAvgMagInvCount != pairs || data.m_ChildNeighborListCount != n ||
                data.m_ChildPairVectorArray.IsNull() || data.m_ChildPairAvgMagInvArray.IsNull() || data.m_ChildNeighborListArray.IsNull())
                return false;
            if (node.m_BlendType == kBlendFreeformDirectional2d && (data.m_ChildMagnitudeCount != n || data.m_ChildMagnitudeArray.IsNull()))
                return false;
            for (uint32_t i = 0; i < n; ++i)
            {
                const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
                if (list.m_NeighborCount > n || (list.m_NeighborCount > 0 && list.m_NeighborArray.IsNull()))
                    return false;
                // Evaluation uses these entries as child indices without a check of its own.
                for (uint32_t k = 0; k < list.m_NeighborCount; ++k)
                    if (list.m_NeighborArray[k] >= n)
                        return false;
            }
            return true;
        }
        case kBlendDirect:
            // The IDs themselves need no check, as ReadFloatParameter copes with a parameter the
            // layout lacks.
            return !node.m_BlendDirectData.IsNull() && node.m_BlendDirectData->m_ChildCount == n &&
                   !node.m_BlendDirectData->m_ChildBlendEventIDArray.IsNull();
        default: return true; // an unknown rule weighs nothing new, which is safe
    }
}
} // namespace

bool IsValidBlendTreeConstant(const BlendTreeConstant& tree)
{
    // Accepts a single tree rooted at node 0 with every parent stored before its children. The
    // walk relies on that order, and GetMaxBlendCount relies on it in the other direction.
    const uint32_t count = tree.m_NodeCount;
    if (count == 0)
        return true;
    if (tree.m_NodeArray.IsNull())
        return false;
    dynamic_array<uint8_t> hasParent(count, (uint8_t)0, kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            return false;
        if (node->m_ChildCount == 0)
            continue;
        // A node is either a clip or a parent. The children are distinct and exclude the node
        // itself, so there must be fewer of them than nodes, which also bounds the workspace
        // arrays.
        if (node->m_ClipID != kBlendNoClip || node->m_ChildIndices.IsNull() || node->m_ChildCount >= count)
            return false;
        for (uint32_t j = 0; j < node->m_ChildCount; ++j)
        {
            const uint32_t child = node->m_ChildIndices[j];
            // child <= i rules out cycles and anything that points back to the root, and hasParent
            // rules out sharing. In a tree of three nodes, root children 1 and 2 pass, while 1 and
            // 1 fail.
            if (child <= i || child >= count || hasParent[child])
                return false;
            hasParent[child] = 1;
        }
        if (!IsValidNodeData(*node))
            return false;
    }
    // Starts at 1 because the root has no parent. Any other node without one would never be given
    // a weight by the walk.
    for (uint32_t i = 1; i < count; ++i)
        if (!hasParent[i])
            return false;
    return true;
}

// ---- evaluation

namespace
{
// The walk over every node of a tree of more than a lone leaf, from the root's whole weight on.
__attribute__((noinline)) void WalkBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                                             BlendTreeWorkspace& workspace, const AnimationSet* animationSet)
{
    // Needs nodeWeights[0] set by the caller. Every other entry is written by the node's parent
    // before the loop reaches it, so values left by an earlier evaluation are not read in a valid
    // tree.
    const uint32_t count = tree.m_NodeCount;
    float* nodeWeights = workspace.nodeWeights;
    float* childWeights = workspace.childWeights;
    uint32_t active = 0, leaf = 0;
    float weightSum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (tree.m_NodeArray[i].IsNull())
            continue;
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        if (node.m_ClipID == kBlendNoClip)
        {
            const uint32_t children = node.m_ChildCount;
            if (children == 0)
                continue;
            if (node.m_BlendType == kBlendDirect)
            {
                const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
                float sum = 0.0f;
                for (uint32_t j = 0; j < children; ++j)
                {
                    float value = 0.0f;
                    if (data != nullptr && j < data->m_ChildCount)
                        ReadFloatParameter(input, data->m_ChildBlendEventIDArray[j], value);
                    // A negative parameter counts as no weight, so no child can subtract from
                    // another.
                    childWeights[j] = fmaxf(value, 0.0f);
                    sum += value;
                }
                // Weights are only ever scaled down: 1.5 and 0.5 become 0.75 and 0.25, while 0.25
                // and 0.25 stay as they are.
                if (sum > 1.0f && data != nullptr && data->m_NormalizedBlendValues)
                    for (uint32_t j = 0; j < children; ++j)
                        childWeights[j] /= sum;
            }
            else
            {
                // A parameter the layout lacks reads 0: its children never take another node's weights.
                float x = 0.0f, y = 0.0f;
                ReadFloatParameter(input, node.m_BlendEventID, x);
                if (node.m_BlendType != kBlend1d)
                    ReadFloatParameter(input, node.m_BlendEventYID, y);
                GetWeights(node, workspace, childWeights, x, y);
            }
            for (uint32_t j = 0; j < children; ++j)
            {
                const uint32_t child = node.m_ChildIndices[j];
                // Assigned and not added, since a child has one parent. A child with a share of
                // 0.5 below a node of weight 0.25 gets 0.125.
                if (child < count)
                    nodeWeights[child] = childWeights[j] * nodeWeights[i];
            }
            continue;
        }

        const float weight = nodeWeights[i];
        // Leaves without weight take no record, so the records stay packed at the front. Leaves
        // beyond the capacity are dropped and left out of the duration too.
        if (weight > 0.0f && active < output.maxBlendCount)
        {
            BlendTreeLeafOutput& record = output.outputs[active++];
            record.blendValue = weight;
            record.clipID = node.m_ClipID;
            record.timeScale = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
            record.mirror = node.m_Mirror;
            record.cycleOffset = node.m_CycleOffset;
            // Counts all leaves in node order, including those without a record, so it names the
            // same leaf from frame to frame whatever the weights are.
            record.leafIndex = leaf;
            // A sum of lengths by weight: clips of 1 s and 2 s at 0.25 and 0.75 give 1.75 s. fabsf
            // keeps a negative m_Duration from shortening the sum.
            output.duration += fabsf(ClipLength(animationSet, node.m_ClipID) * node.m_Duration) * weight;
            weightSum += weight;
        }
        ++leaf;
    }
    // Without an active leaf the duration is 1, so nothing is divided by 0. A sum below 1 is
    // averaged out: a 2 s clip alone at weight 0.5 adds 1 and is divided back to 2. A sum above 1
    // is left as it is.
    if (weightSum == 0.0f)
        output.duration = 1.0f;
    else if (weightSum < 1.0f)
        output.duration /= weightSum;
}
} // namespace

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const AnimationSet* animationSet)
{
    // Unused records are recognised by kBlendNoClip alone; their other fields keep old values and
    // should not be read.
    for (uint32_t i = 0; i < output.maxBlendCount; ++i)
        output.outputs[i].clipID = kBlendNoClip;
    output.duration = 0.0f;
    const uint32_t count = tree.m_NodeCount;
    // A tree larger than the workspace is not evaluated in part. The result is no clips and a
    // duration of 1.
    if (count == 0 || count > workspace.nodeCount || tree.m_NodeArray.IsNull())
    {
        output.duration = 1.0f;
        return;
    }
    // The root carries the whole weight, and all other weights are products starting from it.
    workspace.nodeWeights[0] = 1.0f;
    // A lone leaf (a state's plain clip) takes the whole weight: its record as the walk makes it,
    // the duration its clip's alone (the walk's sum starts at zero and divides by nothing).
    if (count == 1 && !tree.m_NodeArray[0].IsNull() && tree.m_NodeArray[0]->m_ClipID != kBlendNoClip)
    {
        // Matches the walk, which with no room for a record ends with a weight sum of 0 and a
        // duration of 1.
        if (output.maxBlendCount == 0)
        {
            output.duration = 1.0f;
            return;
        }
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[0];
        BlendTreeLeafOutput& record = output.outputs[0];
        record.blendValue = 1.0f;
        record.clipID = node.m_ClipID;
        record.timeScale = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
        record.mirror = node.m_Mirror;
        record.cycleOffset = node.m_CycleOffset;
        record.leafIndex = 0;
        output.duration = fabsf(ClipLength(animationSet, node.m_ClipID) * node.m_Duration);
        return;
    }
    WalkBlendTree(tree, input, output, workspace, animationSet);
}

uint32_t GetMaxBlendCount(const BlendTreeConstant& tree)
{
    // Bounds how many leaves can have weight at the same time, given distinct thresholds in the 1D
    // nodes.
    const uint32_t count = tree.m_NodeCount;
    if (count == 0 || tree.m_NodeArray.IsNull())
        return 0;
    // Children stand after their parents, so a backward pass has every child's count ready.
    dynamic_array<uint32_t> counts(count, 0u, kMemTempAlloc);
    for (uint32_t i = count; i-- > 0;)
    {
        if (tree.m_NodeArray[i].IsNull())
            continue;
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        uint32_t own = node.m_ClipID != kBlendNoClip ? 1 : 0;
        const auto childCount = [&](uint32_t j) {
            const uint32_t child = node.m_ChildIndices[j];
            return child > i && child < count ? counts[child] : 0u;
        };
        if (node.m_BlendType == kBlend1d)
        {
            // In a 1D node only two neighbouring children can have weight together, so the largest
            // neighbouring pair counts and not the sum. Child counts 1, 1, 3, 1 give pairs of 2, 4
            // and 4, so the result is 4.
            uint32_t previous = 0;
            for (uint32_t j = 0; j < node.m_ChildCount; ++j)
            {
                const uint32_t current = childCount(j);
                if (current + previous > own)
                    own = current + previous;
                previous = current;
            }
        }
        else
            for (uint32_t j = 0; j < node.m_ChildCount; ++j)
                own += childCount(j);
        counts[i] = own;
    }
    return counts[0];
}

void GetAllBlendValue(const BlendTreeConstant& tree, dynamic_array<int32_t>& ids)
{
    // Adds to ids without clearing it; IDs already in the list count as duplicates and are not
    // added again.
    const uint32_t count = tree.m_NodeCount;
    if (count == 0 || tree.m_NodeArray.IsNull())
        return;
    const auto append = [&ids](uint32_t id) {
        if (id == kBlendNoParameter)
            return;
        // A linear search keeps the order of first appearance, at a cost that grows with the
        // number of IDs already held.
        for (size_t k = 0; k < ids.size(); ++k)
            if (ids[k] == (int32_t)id)
                return;
        ids.push_back((int32_t)id);
    };
    // Depth first from the root, children in order; a child always stands after its parent.
    dynamic_array<uint32_t> pending(kMemTempAlloc);
    pending.push_back(0);
    while (!pending.empty())
    {
        const uint32_t i = pending.back();
        pending.pop_back();
        if (tree.m_NodeArray[i].IsNull())
            continue;
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        if (node.m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            for (uint32_t j = 0; data != nullptr && j < data->m_ChildCount; ++j)
                append(data->m_ChildBlendEventIDArray[j]);
            continue;
        }
        append(node.m_BlendEventID);
        // A 1D node has one parameter, so its second ID is not asked for.
        if (node.m_BlendType != kBlend1d)
            append(node.m_BlendEventYID);
        // Pushed last to first, because the stack hands back the latest entry: the first child is
        // then visited first.
        for (uint32_t j = node.m_ChildCount; j-- > 0;)
        {
            const uint32_t child = node.m_ChildIndices[j];
            // Following only later nodes makes every path move forward through the array, so the
            // loop ends even on a tree whose indices point backwards.
            if (child > i && child < count)
                pending.push_back(child);
        }
    }
}
} // namespace animation
} // namespace trelim
