#include "Runtime/Particles/ParticleSystemCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
void SegmentFromKeys(const AnimationCurveTpl<float>& curve, int lhs, float* out)
{
    AnimationCurveTpl<float>::Cache cache;
    curve.CalculateCacheData(cache, lhs, lhs + 1, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

inline float LerpFloat(float a, float b, float t)
{
    return a + (b - a) * t;
}

float FirstKeyValue(const AnimationCurveTpl<float>& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

float CurveMax(const AnimationCurveTpl<float>& curve)
{
    float best = -INFINITY;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        best = std::max(best, curve.GetKey(i).value);
    // Between keys a cubic can overshoot: sampled densely enough for bounds.
    if (curve.GetKeyCount() > 1)
        for (int s = 0; s <= 32; ++s)
            best = std::max(best, curve.Evaluate(s / 32.0f));
    return best;
}
} // namespace

OptimizedPolynomialCurve::OptimizedPolynomialCurve() : timeValue(1.0f), velocityValue(0.0f)
{
    std::memset(segments, 0, sizeof(segments));
}

bool IsValidPolynomialCurve(const AnimationCurveTpl<float>& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 1e-4f;
}

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurveTpl<float>& curve, float scale)
{
    if (!IsValidPolynomialCurve(curve))
        return false;
    timeValue = 1.0f;
    std::memset(segments, 0, sizeof(segments));
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    SegmentFromKeys(curve, 0, segments[0]);
    if (n == 3)
    {
        SegmentFromKeys(curve, 1, segments[1]);
        timeValue = curve.GetKey(1).time;
    }
    else
        std::memcpy(segments[1], segments[0], sizeof(segments[0]));
    for (auto& segment : segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

void SetPolynomialCurveToValue(AnimationCurveTpl<float>& curve, OptimizedPolynomialCurve& poly, float value)
{
    curve.GetKeys().clear();
    AnimationCurveTpl<float>::Keyframe k0(0.0f, value), k1(1.0f, value);
    k0.inSlope = k0.outSlope = k1.inSlope = k1.outSlope = 0.0f;
    curve.GetKeys().push_back(k0);
    curve.GetKeys().push_back(k1);
    curve.StripInvalidKeys();
    curve.InvalidateCache();
    poly.BuildOptimizedCurve(curve, 1.0f);
}

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMMCScalar), isOptimizedCurve(false)
{
    SetPolynomialCurveToValue(maxCurve, polyCurves.maxPoly, 1.0f);
    SetPolynomialCurveToValue(minCurve, polyCurves.minPoly, 0.0f);
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    BuildCurves();
}

void MinMaxCurve::BuildCurves()
{
    // When the first form cannot be built neither polynomial is touched.
    isOptimizedCurve = false;
    if (!polyCurves.maxPoly.BuildOptimizedCurve(maxCurve, scalar))
        return;
    const bool two = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    isOptimizedCurve = polyCurves.minPoly.BuildOptimizedCurve(two ? minCurve : maxCurve, scalar);
}

float MinMaxCurve::FindMax() const
{
    if (minMaxState == kMMCScalar)
        return scalar;
    float best = CurveMax(maxCurve);
    if (minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants)
        best = std::max(best, CurveMax(minCurve));
    if (!std::isfinite(best))
        return 0.0f;
    return best * scalar;
}

float EvaluateCurveModes(const MinMaxCurve& curve, float t, float r)
{
    switch (curve.GetMinMaxState())
    {
        case kMMCScalar:
            return curve.GetScalar();
        case kMMCTwoConstants:
            return LerpFloat(curve.GetScalar() * FirstKeyValue(curve.GetMinCurve()),
                             curve.GetScalar() * FirstKeyValue(curve.GetMaxCurve()), r);
        default:
            break;
    }
    if (!curve.IsOptimized())
        return EvaluateSlow(curve, t, r);
    const MinMaxOptimizedPolyCurves& poly = curve.GetPolyCurves();
    return LerpFloat(poly.minPoly.Evaluate(t), poly.maxPoly.Evaluate(t), r);
}

float EvaluateSlow(const MinMaxCurve& curve, float t, float r)
{
    const float value = curve.GetScalar() * curve.GetMaxCurve().Evaluate(t);
    if (curve.GetMinMaxState() == kMMCTwoCurves)
        return LerpFloat(curve.GetScalar() * curve.GetMinCurve().Evaluate(t), value, r);
    return value;
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMMGColor)
{
}

ColorRGBA32 EvaluateGradientModes(const MinMaxGradient& gradient, float t, unsigned k)
{
    switch (gradient.minMaxState)
    {
        case kMMGGradient:
            return gradient.maxGradient.Evaluate(t);
        case kMMGRandomBetweenTwoColors:
            return Lerp(gradient.minColor, gradient.maxColor, (int)k);
        case kMMGRandomBetweenTwoGradients:
            return Lerp(gradient.minGradient.Evaluate(t), gradient.maxGradient.Evaluate(t), (int)k);
        default:
            return gradient.maxColor;
    }
}

void GenerateRandom3(Vector3f& out, uint32_t seed)
{
    Rand r(seed);
    out.x = r.GetFloat();
    out.y = r.GetFloat();
    out.z = r.GetFloat();
}

uint8_t GenerateRandomByte(uint32_t seed)
{
    Rand r(seed);
    return (uint8_t)((r.Get() >> 15) & 0xFFu);
}
