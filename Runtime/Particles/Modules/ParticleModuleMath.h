#pragma once
// Small helpers the particle modules share.
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"

// The channel product of two particle colours, rounded down: (a * (b + 1)) >> 8.
ColorRGBA32 MultiplyParticleColor(const ColorRGBA32& a, const ColorRGBA32& b);
// For a range (x, y): value * scale + offset maps x to 0 and y to 1.
void CalculateInverseLerpOffsetScale(const Vector2f& range, float& offset, float& scale);
// offset + value * scale clamped to [0, 1]; NaN gives 0.
float InverseLerpFast01(float offset, float scale, float value);
// value - floor(value / length) * length.
float RepeatFloat(float value, float length);

#include <cstddef>

#include "Runtime/Particles/ParticleSystemCurves.h"

// Calls out(q, value) for each q of [from, to) with the curve's value at timeOf(q), the way of
// evaluating chosen once for the range: a constant, a polynomial (or the pick between two) inline,
// else the general evaluation with randomOf(q). The values equal Evaluate's.
template<class TimeOf, class RandomOf, class Out>
inline void EvaluateCurveRange(const MinMaxCurve& curve, size_t from, size_t to, TimeOf timeOf, RandomOf randomOf, Out out)
{
    const short mode = curve.GetMinMaxState();
    if (mode == kMMCScalar)
    {
        const float v = curve.GetScalar();
        for (size_t q = from; q < to; ++q)
            out(q, v);
        return;
    }
    // Copies: the stores through out could otherwise alias the coefficients and force reloads.
    const OptimizedPolynomialCurve maxPoly = curve.GetPolyCurves().maxPoly;
    const OptimizedPolynomialCurve minPoly = curve.GetPolyCurves().minPoly;
    if (curve.IsOptimized() && mode == kMMCCurve)
    {
        for (size_t q = from; q < to; ++q)
            out(q, maxPoly.Evaluate(timeOf(q)));
        return;
    }
    if (curve.IsOptimized() && mode == kMMCTwoCurves)
    {
        for (size_t q = from; q < to; ++q)
        {
            const float t = timeOf(q);
            const float a = minPoly.Evaluate(t);
            out(q, a + (maxPoly.Evaluate(t) - a) * randomOf(q));
        }
        return;
    }
    for (size_t q = from; q < to; ++q)
        out(q, EvaluateCurveModes(curve, timeOf(q), randomOf(q)));
}
