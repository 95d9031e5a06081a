#pragma once
// The animatable values of the particle modules: a MinMaxCurve (a constant, a keyed curve, or a
// per-particle random pick between two constants or two curves) and a MinMaxGradient (the same
// for colours), with the two-segment polynomial form the per-step loops evaluate without
// searching keys, and the seeded random values that stay fixed over a particle's life.
#include <cstdint>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Math/Vector2.h"

// Two cubic segments over normalized time 0..1, split at the middle key.
struct OptimizedPolynomialCurve
{
    float segments[2][4]; // a, b, c, d of ((a x + b) x + c) x + d
    float timeValue;
    float velocityValue;

    OptimizedPolynomialCurve();
    // False (nothing changed) for curves of more than three keys or not spanning 0..1.
    bool BuildOptimizedCurve(const AnimationCurveTpl<float>& curve, float scale);
    // Inline: the per-particle loops call it once a particle.
    float Evaluate(float t) const
    {
        const bool second = t > timeValue;
        const float* s = segments[second ? 1 : 0];
        const float x = second ? t - timeValue : t;
        return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
    }
    // Turn the segments into their integral (or double integral) from 0, for EvaluateIntegrated
    // (or EvaluateDoubleIntegrated).
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // The range (min, max) over 0..1 of the integral (on an integrated curve) or the double
    // integral (on a double-integrated one), from the value 0 at time 0.
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

// Up to eight cubic segments over 0..1 with the integrals up to each segment's start: the form
// a curve of more keys takes when it is integrated in closed form.
struct PolynomialCurve
{
    enum { kMaxSegments = 8 };
    float segments[kMaxSegments][4];
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float segmentEndTimes[kMaxSegments]; // the last is 1.01, so that t = 1 lies inside it
    int segmentCount;

    PolynomialCurve();
    // Whether BuildCurve can hold the curve (at most eight segments).
    static bool IsValidCurve(const AnimationCurveTpl<float>& curve);
    // Callers check IsValidCurve first; a curve past eight segments keeps its first eight.
    void BuildCurve(const AnimationCurveTpl<float>& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

private:
    int SegmentAt(float t) const;
    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEndTimes[i - 1]; }
    void GenerateIntegrationCache();
};

bool IsValidPolynomialCurve(const AnimationCurveTpl<float>& curve);
// The curve becomes the two keys (0, v) and (1, v); the polynomial is rebuilt from it.
void SetPolynomialCurveToValue(AnimationCurveTpl<float>& curve, OptimizedPolynomialCurve& poly, float value);

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

struct MinMaxOptimizedPolyCurves
{
    OptimizedPolynomialCurve maxPoly;
    OptimizedPolynomialCurve minPoly;
    void Integrate() { maxPoly.Integrate(); minPoly.Integrate(); }
    void DoubleIntegrate() { maxPoly.DoubleIntegrate(); minPoly.DoubleIntegrate(); }
};

struct MinMaxPolyCurves
{
    PolynomialCurve maxPoly;
    PolynomialCurve minPoly;
    void Integrate() { maxPoly.Integrate(); minPoly.Integrate(); }
    void DoubleIntegrate() { maxPoly.DoubleIntegrate(); minPoly.DoubleIntegrate(); }
};

// lerp(min, max, r) of an integrated (or double-integrated) pair (either form) at t.
template<class Pair>
inline float EvaluateIntegrated(const Pair& c, float t, float r)
{
    const float lo = c.minPoly.EvaluateIntegrated(t);
    return lo + (c.maxPoly.EvaluateIntegrated(t) - lo) * r;
}
template<class Pair>
inline float EvaluateDoubleIntegrated(const Pair& c, float t, float r)
{
    const float lo = c.minPoly.EvaluateDoubleIntegrated(t);
    return lo + (c.maxPoly.EvaluateDoubleIntegrated(t) - lo) * r;
}

class MinMaxCurve
{
public:
    MinMaxCurve();

    float GetScalar() const { return scalar; }
    // Stores the scalar and rebuilds the polynomial forms.
    void SetScalar(float value);
    // Rebuilds the polynomial forms from the curves, the scalar and the mode.
    void BuildCurves();
    short GetMinMaxState() const { return minMaxState; }
    void SetMinMaxState(short state) { minMaxState = state; BuildCurves(); }
    bool IsOptimized() const { return isOptimizedCurve; }
    AnimationCurveTpl<float>& GetMaxCurve() { return maxCurve; }
    AnimationCurveTpl<float>& GetMinCurve() { return minCurve; }
    const AnimationCurveTpl<float>& GetMaxCurve() const { return maxCurve; }
    const AnimationCurveTpl<float>& GetMinCurve() const { return minCurve; }
    const MinMaxOptimizedPolyCurves& GetPolyCurves() const { return polyCurves; }
    // The largest value the curve can give (scalar times the curves' largest key or segment value).
    float FindMax() const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The general polynomial pair of the curves times the scalar: the max curve, and the min curve
    // in the two random modes (else the max curve again).
    void BuildCurves(MinMaxPolyCurves& out) const;
    // Whether the closed-form simulation can integrate the curves (BuildCurves above holds them).
    bool SupportsProcedural() const;
    // (min, max) of the values (scalar times the curves' extremes, not reordered for a negative
    // scalar), and of the integral and the double integral over normalized time 0..1.
    Vector2f FindMinMax() const;
    Vector2f FindMinMaxIntegrated() const { return IntegralRange(false); }
    Vector2f FindMinMaxDoubleIntegrated() const { return IntegralRange(true); }

private:
    Vector2f IntegralRange(bool twice) const;
    MinMaxOptimizedPolyCurves polyCurves;
    float scalar;
    short minMaxState;
    bool isOptimizedCurve;
    AnimationCurveTpl<float> maxCurve;
    AnimationCurveTpl<float> minCurve;
};

// The general evaluation at normalized time t with the particle's random value r in [0, 1].
// Constants are answered inline: the per-particle loops call it several times a particle.
float EvaluateCurveModes(const MinMaxCurve& curve, float t, float r);
inline float Evaluate(const MinMaxCurve& curve, float t, float r)
{
    return curve.GetMinMaxState() == kMMCScalar ? curve.GetScalar() : EvaluateCurveModes(curve, t, r);
}
// The keyed curves, ignoring the polynomial forms.
float EvaluateSlow(const MinMaxCurve& curve, float t, float r);

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3
};

class MinMaxGradient
{
public:
    MinMaxGradient();

    GradientNEW maxGradient;
    GradientNEW minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    short minMaxState;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The colour at normalized time t with the particle's random byte k.
ColorRGBA32 EvaluateGradientModes(const MinMaxGradient& gradient, float t, unsigned k);
inline ColorRGBA32 Evaluate(const MinMaxGradient& gradient, float t, unsigned k)
{
    return gradient.minMaxState == kMMGColor ? gradient.maxColor : EvaluateGradientModes(gradient, t, k);
}

// Per-particle random values from a fresh generator seeded with the particle's seed plus a module
// constant: the first float, the first three floats, bits 15..22 of the first word.
// Always inlined: the per-particle loops draw one or two a particle.
inline __attribute__((always_inline)) float GenerateRandom(uint32_t seed)
{
    Rand r(seed);
    return r.GetFloat();
}
void GenerateRandom3(Vector3f& out, uint32_t seed);
uint8_t GenerateRandomByte(uint32_t seed);

enum : uint32_t
{
    kParticleSystemStartSpeedRandomOffset = 0x96AA4DE3u,
    kParticleSystemRotationDirectionRandomOffset = 0xFF2BB1A4u,
    kParticleSystemInheritVelocityRandomOffset = 0x0033E627u
};

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if (transfer.IsReading())
        BuildCurves();
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    if (transfer.IsOldVersion(1))
    {
        // The old form keeps the byte colours as they are.
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    else
    {
        ColorRGBAf minFloat(minColor), maxFloat(maxColor);
        transfer.Transfer(minFloat, "minColor");
        transfer.Transfer(maxFloat, "maxColor");
        if (transfer.IsReading())
        {
            minColor = ColorRGBA32(minFloat);
            maxColor = ColorRGBA32(maxFloat);
        }
    }
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}
