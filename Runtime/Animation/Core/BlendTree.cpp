#include "Runtime/Animation/Core/BlendTree.h"

#include <math.h>

namespace trelim
{
namespace animation
{
float Angle(const Vector2f& a, const Vector2f& b)
{
    const float cosine = Dot(a, b) / (Magnitude(a) * Magnitude(b));
    return acosf(fminf(fmaxf(cosine, -1.0f), 1.0f));
}

float WeightForIndex(const float* thresholds, uint32_t count, uint32_t index, float x)
{
    const float t = thresholds[index];
    float u;
    if (x >= t)
    {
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
    return t - u != 0.0f ? (x - u) / (t - u) : 1.0f;
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t count = data.m_ChildCount;
    if (count == 0)
        return;
    const float* thresholds = data.m_ChildThresholdArray.Get();
    x = fminf(fmaxf(x, thresholds[0]), thresholds[count - 1]);
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = WeightForIndex(thresholds, count, i, x);
}

void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int*, Vector2f*, float x, float y, bool)
{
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
            if (centre != -1)
            {
                for (uint32_t k = 0; k < count; ++k)
                    weights[k] = 0.0f;
                return;
            }
            centre = (int)i;
            continue;
        }
        const Vector2f d = p / Magnitude(p);
        const float dot = Dot(d, blend);
        const float side = d.x * blend.y - d.y * blend.x;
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
            a = (r.y * blend.x - r.x * blend.y) / det;
            b = (l.x * blend.y - l.y * blend.x) / det;
            c = 1.0f - a - b;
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
    if (centre != -1)
        weights[centre] = c;
    else
        for (uint32_t i = 0; i < count; ++i)
            weights[i] += c / (float)count;
}

void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights)
{
    for (uint32_t i = 0; i < data.m_ChildCount; ++i)
        weights[i] = 0.0f;
}
} // namespace animation
} // namespace trelim
