/*
 * Turns keyed animation curves into cubic segments that can be evaluated, integrated once or
 * twice, and measured for their range. A MinMaxCurve keeps its keyed curves as the source, and its
 * setters rebuild the two-segment pair; when a curve does not fit that form, evaluation falls back
 * to the keys and integration to the eight-segment form. Integrate and DoubleIntegrate overwrite
 * the coefficients in place, so a polynomial is built, integrated once by one of the two, and then
 * read through the matching evaluator. The gradient and random helpers at the end do not depend on
 * that path.
 */
#include "Runtime/Particles/ParticleSystemCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Lighting/Probes/LightProbeLookup.h"

namespace
{
// Copies the cubic between keys lhs and lhs + 1, highest power first. Its variable is the time
// since key lhs, so callers subtract the segment's start before evaluating.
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
    // Starting from minus infinity sets a curve without keys apart from one whose values are all
    // negative; FindMax turns that infinity into 0.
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

// Fewer than two keys pass because the curve is then constant. With two or three, the outer keys
// must sit at 0 and 1 within 1e-4, since the built form has no flat parts outside its keys.
bool IsValidPolynomialCurve(const AnimationCurveTpl<float>& curve)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 1e-4f;
}

// The scale is multiplied into the coefficients, so a changed scale needs a new build. With keys
// at 0, 0.3 and 1 the split is 0.3, and Evaluate(0.5) reads the second segment at 0.2.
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
    // With two keys the split stays at 1 and the second segment is a copy of the first, which
    // times up to 1 do not reach.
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

// The integral is x times ((a/4 x + b/3) x + c/2) x + d, so d stays as it is and
// EvaluateIntegrated supplies the extra x. A second call would divide again, and Evaluate no
// longer gives the curve's value afterwards.
void OptimizedPolynomialCurve::Integrate()
{
    for (auto& s : segments)
    {
        s[0] /= 4.0f;
        s[1] /= 3.0f;
        s[2] /= 2.0f;
    }
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    // The velocity at the split: the first segment's integral up to it.
    const float* s0 = segments[0];
    // Needs the undivided coefficients, hence before the loop below. For a constant 2 split at 0.5
    // the velocity is 1; EvaluateDoubleIntegrated(1) then adds 0.25 from the first segment, 0.25
    // from the second and 1 * 0.5, giving 1.
    const float x = timeValue;
    velocityValue = (((s0[0] / 4.0f * x + s0[1] / 3.0f) * x + s0[2] / 2.0f) * x + s0[3]) * x;
    for (auto& s : segments)
    {
        s[0] /= 20.0f;
        s[1] /= 12.0f;
        s[2] /= 6.0f;
        s[3] /= 2.0f;
    }
}

// Clamping the time into each segment replaces a branch: before the split t1 is 0 and the second
// term vanishes; after it t0 stays at the split and the first term is that segment's whole
// integral.
float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    const float t0 = std::min(timeValue, t);
    const float t1 = std::max(t - timeValue, 0.0f);
    const float* a = segments[0];
    const float* b = segments[1];
    return (((a[0] * t0 + a[1]) * t0 + a[2]) * t0 + a[3]) * t0 + (((b[0] * t1 + b[1]) * t1 + b[2]) * t1 + b[3]) * t1;
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float t0 = std::min(timeValue, t);
    const float t1 = std::max(t - timeValue, 0.0f);
    const float* a = segments[0];
    const float* b = segments[1];
    return (((a[0] * t0 + a[1]) * t0 + a[2]) * t0 + a[3]) * t0 * t0 +
           (((b[0] * t1 + b[1]) * t1 + b[2]) * t1 + b[3]) * t1 * t1 + velocityValue * t1;
}

namespace
{
float EvalSegment(const float* s, float x)
{
    return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
}
} // namespace

PolynomialCurve::PolynomialCurve() : segmentCount(1)
{
    std::memset(segments, 0, sizeof(segments));
    std::memset(integrationCache, 0, sizeof(integrationCache));
    std::memset(doubleIntegrationCache, 0, sizeof(doubleIntegrationCache));
    std::memset(segmentEndTimes, 0, sizeof(segmentEndTimes));
    segmentEndTimes[0] = 1.01f;
}

// n keys make n - 1 cubics, plus a flat segment before a first key that is not at 0 and another
// after a last key that is not at 1. Four keys from 0.1 to 0.9 count 4 - 0 + 1 = 5. The exact
// comparisons match those in BuildCurve.
bool PolynomialCurve::IsValidCurve(const AnimationCurveTpl<float>& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    const int count = n - (curve.GetKey(0).time == 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return count <= kMaxSegments;
}

void PolynomialCurve::BuildCurve(const AnimationCurveTpl<float>& curve, float scale)
{
    *this = PolynomialCurve();
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    if (n == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return;
    }
    // Counts the segments written by flat and by the key loop. Values stay unscaled until the last
    // loop multiplies them all once. Keys at 0.2 and 0.7 give segments ending at 0.2, 0.7 and
    // 1.01.
    int i = 0;
    const auto flat = [this, &i](float value, float end) {
        std::memset(segments[i], 0, sizeof(segments[i]));
        segments[i][3] = value;
        segmentEndTimes[i] = end;
        ++i;
    };
    if (curve.GetKey(0).time != 0.0f)
        flat(curve.GetKey(0).value, curve.GetKey(0).time);
    for (int k = 0; k + 1 < n && i < kMaxSegments; ++k)
    {
        SegmentFromKeys(curve, k, segments[i]);
        segmentEndTimes[i] = curve.GetKey(k + 1).time;
        ++i;
    }
    if (curve.GetKey(n - 1).time != 1.0f && i < kMaxSegments)
        flat(curve.GetKey(n - 1).value, 1.0f);
    segmentCount = i;
    segmentEndTimes[segmentCount - 1] = 1.01f;
    for (int s = 0; s < segmentCount; ++s)
        for (float& c : segments[s])
            c *= scale;
}

// Needs the raw coefficients, so both integrations call it before they divide. Entry i is the sum
// of the whole segments before segment i.
void PolynomialCurve::GenerateIntegrationCache()
{
    integrationCache[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float* s = segments[i - 1];
        const float x = segmentEndTimes[i - 1] - SegmentStart(i - 1);
        integrationCache[i] = integrationCache[i - 1] + (((s[0] / 4.0f * x + s[1] / 3.0f) * x + s[2] / 2.0f) * x + s[3]) * x;
    }
}

void PolynomialCurve::Integrate()
{
    GenerateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i][0] /= 4.0f;
        segments[i][1] /= 3.0f;
        segments[i][2] /= 2.0f;
    }
}

void PolynomialCurve::DoubleIntegrate()
{
    GenerateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i][0] /= 20.0f;
        segments[i][1] /= 12.0f;
        segments[i][2] /= 6.0f;
        segments[i][3] /= 2.0f;
    }
    // The segments are divided by now and integrationCache holds the velocity at each start, so a
    // whole segment adds L * velocity + value * L * L. For a constant 2 whose first segment ends
    // at 0.5, entry 1 is 0.5 * 0 + 1 * 0.25 = 0.25.
    doubleIntegrationCache[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float L = std::max(segmentEndTimes[i - 1] - SegmentStart(i - 1), 0.0f);
        doubleIntegrationCache[i] = doubleIntegrationCache[i - 1] + L * integrationCache[i - 1] + EvalSegment(segments[i - 1], L) * L * L;
    }
}

// Ends are inclusive, so a time on a border belongs to the earlier segment. A time past the last
// end, or NaN, gives -1, which the evaluators answer with 1.
int PolynomialCurve::SegmentAt(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (segmentEndTimes[i] >= t)
            return i;
    return -1;
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    const int i = SegmentAt(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return integrationCache[i] + EvalSegment(segments[i], x) * x;
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = SegmentAt(t);
    if (i < 0)
        return 1.0f;
    const float x = t - SegmentStart(i);
    return doubleIntegrationCache[i] + x * integrationCache[i] + EvalSegment(segments[i], x) * x * x;
}

namespace
{
// Widens the range by one value.
void CalculateMinMax(Vector2f& range, float value)
{
    range.x = std::min(range.x, value);
    range.y = std::max(range.y, value);
}

// The real roots of a x^2 + b x + c, the larger first; a near 0 leaves the line's root.
int QuadraticRoots(double a, double b, double c, double roots[2])
{
    if (std::fabs(a) < 1e-5)
    {
        if (!(std::fabs(b) > 1e-5))
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double d = b * b - 4.0 * a * c;
    if (!(d >= 0.0))
        return 0;
    roots[0] = (std::sqrt(d) - b) * 0.5 / a;
    roots[1] = (-std::sqrt(d) - b) * 0.5 / a;
    return 2;
}

// The real roots of a x^3 + b x^2 + c x + d: one found directly, the others from the quadratic
// left after dividing it out.
int CubicRoots(double a, double b, double c, double d, double roots[3])
{
    if (std::fabs(a) < 1e-4)
        return QuadraticRoots(b, c, d, roots);
    // For x^3 - 6x^2 + 11x - 6 and a found root of 1, the division leaves x^2 - 5x + 6, whose
    // roots are 3 and 2.
    const double r = CubicPolynomialRoot(b / a, c / a, d / a);
    roots[0] = r;
    return 1 + QuadraticRoots(a, b + a * r, c + b * r + a * r * r, roots + 1);
}

// The integral's extremes over one segment [start, end) of an integrated curve: where the curve
// (the segment's coefficients times 4, 3, 2, 1) crosses zero, then at the end.
template<class Curve>
void WidenByIntegratedSegment(const Curve& curve, const float* segment, float start, float end, Vector2f& range)
{
    double roots[3];
    const int n = CubicRoots(segment[0] * 4.0, segment[1] * 3.0, segment[2] * 2.0, segment[3], roots);
    for (int i = 0; i < n; ++i)
    {
        // The roots count from the segment's start; those outside the segment belong to the
        // cubic's continuation and are dropped.
        const double t = start + roots[i];
        if (t >= start && t < end)
            CalculateMinMax(range, curve.EvaluateIntegrated((float)t));
    }
    CalculateMinMax(range, curve.EvaluateIntegrated(end));
}

// Sampled, not solved: twenty steps of 0.05 up to about 1, so the range is close but not exact. It
// starts at 0, the value at time 0.
template<class Curve>
Vector2f SampledDoubleIntegral(const Curve& curve)
{
    Vector2f range(0.0f, 0.0f);
    float t = 0.05f;
    for (int i = 0; i < 20; ++i, t += 0.05f)
        CalculateMinMax(range, curve.EvaluateDoubleIntegrated(t));
    return range;
}
} // namespace

Vector2f OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    WidenByIntegratedSegment(*this, segments[0], 0.0f, timeValue, range);
    WidenByIntegratedSegment(*this, segments[1], timeValue, 1.0f, range);
    return range;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampledDoubleIntegral(*this);
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    for (int i = 0; i < segmentCount; ++i)
        WidenByIntegratedSegment(*this, segments[i], SegmentStart(i), segmentEndTimes[i], range);
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampledDoubleIntegral(*this);
}

// Zero slopes make the cubic between the two equal keys flat. The keys are edited directly, so the
// curve's cache has to be invalidated by hand before the polynomial is built from it.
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

// An edit through GetMaxCurve or GetMinCurve does not reach the polynomials until this runs. In
// the modes without a random pick minPoly is built from the max curve, so a lerp with any r gives
// the same value.
void MinMaxCurve::BuildCurves()
{
    // When the first form cannot be built neither polynomial is touched.
    isOptimizedCurve = false;
    if (!polyCurves.maxPoly.BuildOptimizedCurve(maxCurve, scalar))
        return;
    const bool two = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    isOptimizedCurve = polyCurves.minPoly.BuildOptimizedCurve(two ? minCurve : maxCurve, scalar);
}

void MinMaxCurve::BuildCurves(MinMaxPolyCurves& out) const
{
    const bool two = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    out.maxPoly.BuildCurve(maxCurve, scalar);
    out.minPoly.BuildCurve(two ? minCurve : maxCurve, scalar);
}

bool MinMaxCurve::SupportsProcedural() const
{
    const bool two = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    return PolynomialCurve::IsValidCurve(maxCurve) && (!two || PolynomialCurve::IsValidCurve(minCurve));
}

namespace
{
// The value range of a keyed curve: its keys' values and each segment's turning points inside it.
void FindCurveMinMax(const AnimationCurveTpl<float>& curve, Vector2f& range)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    CalculateMinMax(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        float s[4];
        SegmentFromKeys(curve, i, s);
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        double roots[2];
        const int count = QuadraticRoots(3.0 * s[0], 2.0 * s[1], s[2], roots);
        for (int k = 0; k < count; ++k)
            if (roots[k] >= 0.0 && roots[k] < length)
                CalculateMinMax(range, EvalSegment(s, (float)roots[k]));
        CalculateMinMax(range, EvalSegment(s, length));
    }
}

Vector2f CombineRanges(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::min(a.x, b.x), std::max(a.y, b.y));
}
} // namespace

Vector2f MinMaxCurve::FindMinMax() const
{
    Vector2f range(INFINITY, -INFINITY);
    FindCurveMinMax(maxCurve, range);
    if (minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants)
        FindCurveMinMax(minCurve, range);
    return Vector2f(range.x * scalar, range.y * scalar);
}

namespace
{
// The range over 0..1 of a pair's integral or double integral, on a copy of the pair.
template<class Pair>
Vector2f PairIntegralRange(Pair poly, bool twice)
{
    // Integrating overwrites the coefficients, so working on the caller's pair would leave it
    // useless for Evaluate.
    if (twice)
    {
        poly.DoubleIntegrate();
        return CombineRanges(poly.maxPoly.FindMinMaxDoubleIntegrated(), poly.minPoly.FindMinMaxDoubleIntegrated());
    }
    poly.Integrate();
    return CombineRanges(poly.maxPoly.FindMinMaxIntegrated(), poly.minPoly.FindMinMaxIntegrated());
}
} // namespace

Vector2f MinMaxCurve::IntegralRange(bool twice) const
{
    if (isOptimizedCurve)
        return PairIntegralRange(polyCurves, twice);
    MinMaxPolyCurves general;
    BuildCurves(general);
    return PairIntegralRange(general, twice);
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

// The time does not matter between two colours. A mode value outside the enum answers maxColor,
// like the plain colour mode.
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

// The draw order is part of the result: x equals what GenerateRandom gives for the same seed, and
// swapping draws would change what a seed produces.
void GenerateRandom3(Vector3f& out, uint32_t seed)
{
    Rand r(seed);
    out.x = r.GetFloat();
    out.y = r.GetFloat();
    out.z = r.GetFloat();
}

// A first word of 0x00408000 shifts to 0x81, so the byte is 129.
uint8_t GenerateRandomByte(uint32_t seed)
{
    Rand r(seed);
    return (uint8_t)((r.Get() >> 15) & 0xFFu);
}
