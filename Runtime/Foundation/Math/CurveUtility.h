#pragma once
// Building and reshaping curves: automatic tangents, keys inserted between keys, curves cut to a
// time window, component curves merged into vector/quaternion curves and split out of them,
// Euler/quaternion curve conversion and quaternion sign continuity.
#include "Runtime/Foundation/Math/AnimationCurve.h"

// Component access for template code; a float is its own single component.
template<class T> struct TToArray;
template<> struct TToArray<float>
{
    enum { CoordinateCount = 1 };
    static float& Index(float& v, int) { return v; }
    static float Index(const float& v, int) { return v; }
};
template<> struct TToArray<Vector3f>
{
    enum { CoordinateCount = 3 };
    static float& Index(Vector3f& v, int i) { return v[i]; }
    static float Index(const Vector3f& v, int i) { return v[i]; }
};
template<> struct TToArray<Quaternionf>
{
    enum { CoordinateCount = 4 };
    static float& Index(Quaternionf& v, int i) { return v[i]; }
    static float Index(const Quaternionf& v, int i) { return v[i]; }
};

// Cubic Hermite through p0 and p1 at s in [0, 1]; m0 and m1 are already scaled by the segment length.
template<class T>
inline T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    return m0 * h10 + p0 * h00 + m1 * h11 + p1 * h01;
}

void HermiteCooficients(double t, double& h00, double& h10, double& h11, double& h01);

// The segment's value at `time`, without the step rule.
template<class T>
inline T InterpolateKeyframe(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float time)
{
    const float dx = k1.time - k0.time;
    if (dx != 0.0f)
        return HermiteInterpolate((time - k0.time) / dx, k0.value, k0.outSlope * dx, k1.inSlope * dx, k1.value);
    const T zero = AnimationCurveValueTraits<T>::Zero();
    return HermiteInterpolate(0.0f, k0.value, zero, zero, k1.value);
}

// delta / span, or zero for a span of at most 0.00001.
template<class T>
inline T SafeDeltaDivide(const T& delta, float span)
{
    if (span > 0.00001f || span < -0.00001f)
        return delta / span;
    return AnimationCurveValueTraits<T>::Zero();
}

// A key at `time` that reproduces the segment k0 -> k1 there (value and slope).
template<class T> KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float time);
template<class T> KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>& curve, float time);

// Smooth tangent of key i from its neighbours; bias 1 uses only the incoming side, -1 only the
// outgoing one. The end keys take the slope of their one segment.
template<class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int key, float bias);
void RecalculateSplineSlope(AnimationCurveTpl<float>& curve, int key, float bias);
void RecalculateSplineSlope(AnimationCurveTpl<float>& curve);
// As RecalculateSplineSlopeT, with the first and last key taken as one looping frame.
template<class T> void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int key, float bias);
// Straight segment from key i to key i + 1.
template<class T> void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int key);
template<class T> void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve);

// Adds (time, value) and smooths it and its neighbours; -1 when the time is taken.
int AddKeySmoothTangents(AnimationCurveTpl<float>& curve, float time, float value);

// k0's out-slope and k1's in-slope such that the segment passes through y1 at normalised time
// t1 and y2 at t2.
template<class T>
void FitTangents(KeyframeTpl<T>& k0, KeyframeTpl<T>& k1, float t1, float t2, const T& y1, const T& y2);

// Replaces key i, in place while it stays between its neighbours, else by remove and add.
int UpdateCurveKey(AnimationCurveTpl<float>& curve, int key, const KeyframeTpl<float>& value);
// Moves key i to the key's time (a time within 0.00001 of a neighbour keeps the old time).
// Returns the new index; on -1 the curve is left as it was.
int MoveCurveKey(AnimationCurveTpl<float>& curve, int key, KeyframeTpl<float> value);

// Keeps neighbouring quaternion keys in one hemisphere (q and -q are the same rotation), so
// interpolation takes the short way. The walk starts with the last key as reference.
void EnsureQuaternionContinuity(AnimationCurveTpl<float>** curves);
void EnsureQuaternionContinuityPreserveSlope(AnimationCurveTpl<Quaternionf>& curve);
void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveTpl<Quaternionf>& curve);
void EnsureQuaternionContinuityLoopFrame(AnimationCurveTpl<Quaternionf>& curve);

// Adds a key at `time` repeating the first key, and smooths both ends as one loop.
template<class T> void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time);

// Curves in degrees; the x curve's rotation order applies.
Quaternionf EvaluateQuaternionFromEulerCurves(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
                                              const AnimationCurveTpl<float>& z, float time);
void EulerToQuaternionCurve(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
                            const AnimationCurveTpl<float>& z, AnimationCurveTpl<Quaternionf>& q);
// Fills three float curves (degrees) from a quaternion curve; keys without a neighbour get zero slopes.
void QuaternionCurveToEulerCurve(const AnimationCurveTpl<Quaternionf>& q, AnimationCurveTpl<float>** out);

void ExpandQuaternionCurve(const AnimationCurveTpl<Quaternionf>& q, AnimationCurveTpl<float>** out);
void ExpandVector3Curve(const AnimationCurveTpl<Vector3f>& v, AnimationCurveTpl<float>** out);

// Writes the float curve into component `component` of dst, adding keys where either has one.
template<class T>
void CombineCurve(const AnimationCurveTpl<float>& src, int component, AnimationCurveTpl<T>& dst, const T& defaultValue);

// The key nearest to `time` (ties go to the earlier key).
template<class T> int FindClipKey(const AnimationCurveTpl<T>& curve, float time);
// dst becomes the part of src between start and end (clamped to the key range), with every time
// reduced by the unclamped start. False when src is invalid or the window is 0.001 or narrower.
template<class T> bool ClipAnimationCurve(const AnimationCurveTpl<T>& src, AnimationCurveTpl<T>& dst, float start, float end);
