/*
 * Builds and edits Hermite animation curves: it samples new keys, derives slopes, moves keys,
 * clips ranges and converts between quaternion, Euler and per-component curves. Slopes are stored
 * per unit of time, while the Hermite formulas work on a 0 to 1 segment parameter, so slopes are
 * multiplied by the segment length on the way in and divided by it on the way out. Values are
 * settled before slopes, because slopes are computed from neighbouring values. The conversions
 * write keys through references and then invalidate the curve's cache, so a later evaluation does
 * not use old segments.
 */
#include "Runtime/Foundation/Math/CurveUtility.h"

#include <math.h>
#include <string.h>

// Copies the bit pattern, which gives the exact float without breaking aliasing rules or relying
// on how a decimal literal rounds.
static inline float FloatFromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// One unit in the last place above the float nearest to pi/180, and the degree factor the
// stored Euler curves were built with.
// (Computed on use rather than as globals, so callers during static initialisation see them too.)
static inline float DegToRad() { return FloatFromBits(0x3C8EFA36u); }
static inline float RadToDeg() { return FloatFromBits(0x42652EE0u); }

// Stored orders outside the six known ones reach the rotation code as "no order" instead of an
// out-of-range enumerator.
static math::RotationOrder ToRotationOrder(int order)
{
    if (order < 0 || order >= (int)math::kRotationOrderCount)
        return math::kRotationOrderCount;
    return (math::RotationOrder)order;
}

// Hermite weights for the start value, start tangent, end tangent and end value; note that h11
// comes before h01 in the parameter list. h00 and h01 add up to 1. At t = 0.5 the weights are 0.5,
// 0.125, -0.125 and 0.5.
void HermiteCooficients(double t, double& h00, double& h10, double& h11, double& h01)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
    h10 = t3 - 2.0 * t2 + t;
    h11 = t3 - t2;
    h01 = 3.0 * t2 - 2.0 * t3;
}

template<class T>
static inline T FilledWith(float c)
{
    T v = AnimationCurveValueTraits<T>::Zero();
    for (int i = 0; i < (int)TToArray<T>::CoordinateCount; ++i)
        TToArray<T>::Index(v, i) = c;
    return v;
}

template<class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& k0, const KeyframeTpl<T>& k1, float time)
{
    const float dx = k1.time - k0.time;
    const float s = (time - k0.time) / dx;
    // The small margin lets a time that misses an end only by rounding still go through the curve
    // formula. Beyond it the end value is held.
    if (s < -0.00001f)
        return KeyframeTpl<T>(time, k0.value);
    if (s > 1.00001f)
        return KeyframeTpl<T>(time, k1.value);

    T slope;
    if (dx > 1.7453293e-7f)
    {
        const float s2 = s * s;
        // Derivative of the Hermite polynomial in s, divided by dx to turn it into a slope per
        // unit of time. For keys (0, 0) and (2, 4) with slopes 2, time 1 gives s = 0.5 and (-1 + 0
        // - 1 + 6) / 2 = 2, the slope of the straight line.
        slope = (k0.outSlope * ((3.0f * s2 - 4.0f * s + 1.0f) * dx) + k0.value * (6.0f * s2 - 6.0f * s) +
                 k1.inSlope * ((3.0f * s2 - 2.0f * s) * dx) + k1.value * (6.0f * s - 6.0f * s2)) / dx;
    }
    else
    {
        // For a segment this short a fixed steep slope, the reciprocal of the threshold above,
        // replaces the division by dx.
        slope = FilledWith<T>(5729578.0f);
    }
    HandleSteppedTangent(k0, k1, slope);

    KeyframeTpl<T> key;
    key.time = time;
    key.inSlope = slope;
    key.outSlope = slope;
    // The tangents are scaled by dx because the interpolation runs over s from 0 to 1, not over
    // time.
    key.value = HermiteInterpolate(s, k0.value, k0.outSlope * dx, k1.inSlope * dx, k1.value);
    HandleSteppedCurve(k0, k1, key.value);
    return key;
}

template<class T>
KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>& curve, float time)
{
    const int n = curve.GetKeyCount();
    // No segment exists with fewer than two keys: a single key gives its own value at the
    // requested time and an empty curve gives zero.
    if (n < 2)
        return KeyframeTpl<T>(time, n ? curve.GetKey(0).value : AnimationCurveValueTraits<T>::Zero());
    // At or outside the key range the plain search has no segment; the nearest end segment then
    // gives that end's value.
    int i = curve.FindIndex(time);
    if (i < 0)
        i = time <= curve.GetKey(0).time ? 0 : n - 2;
    return CalculateInbetweenKey(curve.GetKey(i), curve.GetKey(i + 1), time);
}

// Gives a key one slope for both sides. An end key takes the slope of its only segment, dividing
// directly, so its time must differ from its neighbour's. An inner key blends the slopes on its
// two sides: bias 0 weighs them equally, 1 uses only the previous one and -1 only the next. With
// keys (0, 0), (1, 2) and (3, 2), the middle key gets 1 at bias 0 and 1.5 at bias 0.5.
template<class T>
void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int key, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || key < 0 || key >= n)
        return;
    KeyframeTpl<T>& k = curve.GetKey(key);
    T slope;
    if (key == 0)
    {
        const KeyframeTpl<T>& next = curve.GetKey(1);
        slope = (next.value - k.value) / (next.time - k.time);
    }
    else if (key == n - 1)
    {
        const KeyframeTpl<T>& prev = curve.GetKey(key - 1);
        slope = (k.value - prev.value) / (k.time - prev.time);
    }
    else
    {
        const KeyframeTpl<T>& prev = curve.GetKey(key - 1);
        const KeyframeTpl<T>& next = curve.GetKey(key + 1);
        const T mPrev = SafeDeltaDivide(k.value - prev.value, k.time - prev.time);
        const T mNext = SafeDeltaDivide(next.value - k.value, next.time - k.time);
        slope = mPrev * ((1.0f + bias) * 0.5f) + mNext * ((1.0f - bias) * 0.5f);
    }
    k.inSlope = slope;
    k.outSlope = slope;
    // The slopes were written through a reference, which the curve cannot notice by itself.
    curve.InvalidateCache();
}

void RecalculateSplineSlope(AnimationCurveTpl<float>& curve, int key, float bias)
{
    RecalculateSplineSlopeT(curve, key, bias);
}

void RecalculateSplineSlope(AnimationCurveTpl<float>& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeT(curve, i, 0.0f);
}

template<class T>
void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int key, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || key < 0 || key >= n)
        return;
    // The last key of a loop repeats the first, so wrapping skips that duplicate: of four keys,
    // key 0 takes key 2 as its predecessor and key 3 takes key 1 as its successor.
    const int prevIndex = key == 0 ? n - 2 : key - 1;
    const int nextIndex = key == n - 1 ? 1 : key + 1;
    KeyframeTpl<T>& k = curve.GetKey(key);
    const KeyframeTpl<T>& prev = curve.GetKey(prevIndex);
    const KeyframeTpl<T>& next = curve.GetKey(nextIndex);
    const T mPrev = SafeDeltaDivide(k.value - prev.value, k.time - prev.time);
    const T mNext = SafeDeltaDivide(next.value - k.value, next.time - k.time);
    const T slope = mPrev * ((1.0f + bias) * 0.5f) + mNext * ((1.0f - bias) * 0.5f);
    k.inSlope = slope;
    k.outSlope = slope;
    curve.InvalidateCache();
}

// Here key names a segment, so the highest accepted index is n - 2. Only the two slopes facing
// into the segment change, which lets an inner key keep a corner with different slopes on its two
// sides.
template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve, int key)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || key < 0 || key > n - 2)
        return;
    KeyframeTpl<T>& a = curve.GetKey(key);
    KeyframeTpl<T>& b = curve.GetKey(key + 1);
    const T slope = (a.value - b.value) / (a.time - b.time);
    a.outSlope = slope;
    b.inSlope = slope;
}

template<class T>
void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>& curve)
{
    // Segments do not overwrite each other's slopes. The first key's inSlope and the last key's
    // outSlope keep their values.
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeLinear(curve, i);
}

int AddKeySmoothTangents(AnimationCurveTpl<float>& curve, float time, float value)
{
    const int index = curve.AddKey(KeyframeTpl<float>(time, value));
    // A refused key leaves the curve as it was, so no slopes need recomputing.
    if (index == -1)
        return -1;
    // The new key is now a neighbour of the keys on both sides, so their slopes have to be derived
    // again as well as its own.
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

// Finds the two tangents that make the segment pass through y1 at t1 and y2 at t2. Both parameters
// are fractions of the segment, not times; they must differ and lie strictly between 0 and 1,
// because h11 is zero at both ends and is used as a divisor.
template<class T>
void FitTangents(KeyframeTpl<T>& k0, KeyframeTpl<T>& k1, float t1, float t2, const T& y1, const T& y2)
{
    const float dx = k1.time - k0.time;
    // Keys at practically the same time have no usable length to divide by, so the facing slopes
    // become flat.
    if (fabsf(dx) < 1.1920929e-7f)
    {
        k0.outSlope = AnimationCurveValueTraits<T>::Zero();
        k1.inSlope = AnimationCurveValueTraits<T>::Zero();
        return;
    }
    double a00, a10, a11, a01, b00, b10, b11, b01;
    HermiteCooficients(t1, a00, a10, a11, a01);
    HermiteCooficients(t2, b00, b10, b11, b01);
    for (int c = 0; c < (int)TToArray<T>::CoordinateCount; ++c)
    {
        const double v0 = TToArray<T>::Index(k0.value, c);
        const double v1 = TToArray<T>::Index(k1.value, c);
        const double r1 = TToArray<T>::Index(y1, c) - a00 * v0 - a01 * v1;
        const double r2 = TToArray<T>::Index(y2, c) - b00 * v0 - b01 * v1;
        // With the known end values moved into r1 and r2, two equations in m0 and m1 remain;
        // dividing each by its h11 and subtracting removes m1. For values 0 and 1 with y = 1/3 at
        // t1 = 1/3 and 2/3 at t2 = 2/3, this is (-1 - 0.5) / (-2 + 0.5) = 1, and m1 is also 1.
        // With dx = 2 both stored slopes are 0.5.
        const double m0 = (r1 / a11 - r2 / b11) / (a10 / a11 - b10 / b11);
        const double m1 = (r1 - a10 * m0) / a11;
        TToArray<T>::Index(k0.outSlope, c) = (float)(m0 / dx);
        TToArray<T>::Index(k1.inSlope, c) = (float)(m1 / dx);
    }
}

int UpdateCurveKey(AnimationCurveTpl<float>& curve, int key, const KeyframeTpl<float>& value)
{
    const int n = curve.GetKeyCount();
    if (key < 0 || key >= n)
        return -1;
    // Overwriting in place is possible only for an inner key whose new time stays strictly between
    // its neighbours, since the key order then holds. End keys and larger moves are removed and
    // inserted again, so callers must go on with the returned index.
    if (key > 0 && key + 1 < n && value.time > curve.GetKey(key - 1).time && value.time < curve.GetKey(key + 1).time)
    {
        curve.GetKey(key) = value;
        return key;
    }
    curve.RemoveKeys(curve.begin() + key, curve.begin() + key + 1);
    return curve.AddKey(value);
}

// Moves a key but keeps its old time when the new one would land on another key. With keys at 0,
// 1, 2 and 3, moving key 1 to 2.000005 puts it back at time 1 with the new value and slopes. value
// is taken by copy because its time may be rewritten.
int MoveCurveKey(AnimationCurveTpl<float>& curve, int key, KeyframeTpl<float> value)
{
    if (key < 0 || key >= curve.GetKeyCount())
        return -1;
    const KeyframeTpl<float> original = curve.GetKey(key);
    // Removed before the search, so the key is not compared with its own old position.
    curve.RemoveKeys(curve.begin() + key, curve.begin() + key + 1);

    const int j = curve.FindIndex(value.time);
    if (j >= 0)
    {
        const int last = curve.GetKeyCount() - 1;
        // The list may name a key twice or fall outside the range; repeats do no harm and the
        // bounds test below skips the rest.
        const int neighbours[4] = {j - 1, j, j + 1, last};
        for (int n : neighbours)
        {
            if (n < 0 || n > last)
                continue;
            if (fabsf(value.time - curve.GetKey(n).time) < 0.00001f)
            {
                value.time = original.time;
                break;
            }
        }
    }

    const int index = curve.AddKey(value);
    // The target time is taken (the first or last remaining key): keep the key where it was.
    if (index == -1)
        curve.AddKey(original);
    return index;
}

// Takes the x, y, z and w curves of one rotation and picks the sign of each key to match the key
// before it. q and -q are the same rotation, but interpolating components between opposite signs
// takes the long way. Keys are paired by index: the counts are checked, while equal key times are
// up to the caller. A null curve or differing counts leave the curves untouched.
void EnsureQuaternionContinuity(AnimationCurveTpl<float>** curves)
{
    if (!curves[0] || !curves[1] || !curves[2] || !curves[3])
        return;
    const int n = curves[0]->GetKeyCount();
    if (n == 0)
        return;
    for (int c = 1; c < 4; ++c)
        if (curves[c]->GetKeyCount() != n)
            return;

    // The first key is compared with the last one, so the sign choice also considers the seam of a
    // looping curve.
    Quaternionf reference(curves[0]->GetKey(n - 1).value, curves[1]->GetKey(n - 1).value,
                          curves[2]->GetKey(n - 1).value, curves[3]->GetKey(n - 1).value);
    for (int i = 0; i < n; ++i)
    {
        Quaternionf q(curves[0]->GetKey(i).value, curves[1]->GetKey(i).value, curves[2]->GetKey(i).value,
                      curves[3]->GetKey(i).value);
        if (Dot(q, reference) < 0.0f)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        for (int c = 0; c < 4; ++c)
            curves[c]->GetKey(i).value = q[c];
        reference = q;
    }
    // Done in a separate pass because a slope depends on both neighbours, whose signs must be
    // final.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i)
            RecalculateSplineSlopeT(*curves[c], i, 0.0f);
}

namespace
{
// Negates each key that points away from its predecessor (the last key for the first one), so that
// neighbouring keys take the short way round.
void FlipKeysTowardsTheirPredecessor(AnimationCurveTpl<Quaternionf>& curve, bool flipSlopes)
{
    // Needs at least one key, as the starting reference is key n - 1; both callers check IsValid
    // first.
    const int n = curve.GetKeyCount();
    Quaternionf reference = curve.GetKey(n - 1).value;
    for (int i = 0; i < n; ++i)
    {
        KeyframeTpl<Quaternionf>& key = curve.GetKey(i);
        if (Dot(key.value, reference) < 0.0f)
        {
            key.value = -key.value;
            // Negating a value negates its derivative too, so kept slopes must flip along with it.
            // A caller that recomputes the slopes afterwards passes false.
            if (flipSlopes)
            {
                key.inSlope = -key.inSlope;
                key.outSlope = -key.outSlope;
            }
        }
        reference = key.value;
    }
}
}

void EnsureQuaternionContinuityPreserveSlope(AnimationCurveTpl<Quaternionf>& curve)
{
    if (!curve.IsValid())
        return;
    FlipKeysTowardsTheirPredecessor(curve, true);
}

void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveTpl<Quaternionf>& curve)
{
    if (!curve.IsValid())
        return;
    FlipKeysTowardsTheirPredecessor(curve, false);
    for (int i = 0, n = curve.GetKeyCount(); i < n; ++i)
        RecalculateSplineSlopeT(curve, i, 0.0f);
}

void EnsureQuaternionContinuityLoopFrame(AnimationCurveTpl<Quaternionf>& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    KeyframeTpl<Quaternionf>& last = curve.GetKey(n - 1);
    // Only the last key may change sign, to agree with the key before it; its slopes are then
    // rebuilt with key 1 as the following key.
    if (Dot(last.value, curve.GetKey(n - 2).value) < 0.0f)
        last.value = -last.value;
    RecalculateSplineSlopeLoop(curve, n - 1, 0.0f);
}

// Closes a loop by adding a copy of the first value at time. That time should lie after the last
// key, because the final step treats the highest index as the looping frame. Both ends are then
// recomputed with wrapped neighbours, replacing the slopes copied here.
template<class T>
void AddLoopingFrame(AnimationCurveTpl<T>& curve, float time)
{
    if (!curve.IsValid())
        return;
    KeyframeTpl<T> key(time, curve.GetKey(0).value);
    key.inSlope = curve.GetKey(0).outSlope;
    key.outSlope = curve.GetKey(0).outSlope;
    curve.AddKey(key);
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, curve.GetKeyCount() - 1, 0.0f);
}

Quaternionf EvaluateQuaternionFromEulerCurves(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
                                              const AnimationCurveTpl<float>& z, float time)
{
    // The curves hold degrees and the conversion takes radians. The rotation order is read from
    // the x curve alone.
    const Vector3f euler(x.Evaluate(time) * DegToRad(), y.Evaluate(time) * DegToRad(), z.Evaluate(time) * DegToRad());
    return EulerToQuaternion(euler, ToRotationOrder(x.GetRotationOrder()));
}

// Gives q a key at each time used by x, y or z, then samples the three curves there. AddKey
// refuses a time that is already taken, so shared times yield one key. Keys already in q stay and
// are sampled again. The infinity modes come from x.
void EulerToQuaternionCurve(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
                            const AnimationCurveTpl<float>& z, AnimationCurveTpl<Quaternionf>& q)
{
    const AnimationCurveTpl<float>* sources[3] = {&x, &y, &z};
    for (const AnimationCurveTpl<float>* source : sources)
    {
        for (int i = 0; i < source->GetKeyCount(); ++i)
        {
            KeyframeTpl<Quaternionf> key; // all zero
            key.time = source->GetKey(i).time;
            q.AddKey(key);
        }
    }

    const int n = q.GetKeyCount();
    // Values have to be complete before the slope loop, which subtracts them from nearby samples.
    for (int i = 0; i < n; ++i)
        q.GetKey(i).value = EvaluateQuaternionFromEulerCurves(x, y, z, q.GetKey(i).time);

    // Slopes from samples a thousandth of the segment inside each end.
    for (int i = 0; i + 1 < n; ++i)
    {
        KeyframeTpl<Quaternionf>& k0 = q.GetKey(i);
        KeyframeTpl<Quaternionf>& k1 = q.GetKey(i + 1);
        const float t0 = k0.time, t1 = k1.time;
        const Quaternionf qa = EvaluateQuaternionFromEulerCurves(x, y, z, t1 * 0.001f + t0 * 0.999f);
        const Quaternionf qb = EvaluateQuaternionFromEulerCurves(x, y, z, t1 * 0.999f + t0 * 0.001f);
        // The sample lies a thousandth of the segment away, so multiplying by 1000 and dividing by
        // the length gives the rate. On a segment from 0 to 2 the sample is at 0.002, and the
        // difference is in effect divided by 0.002.
        k0.outSlope = ((qa - k0.value) * 1000.0f) / (t1 - t0);
        k1.inSlope = ((k1.value - qb) * 1000.0f) / (t1 - t0);
    }

    q.SetPreInfinity(x.GetPreInfinity());
    q.SetPostInfinity(x.GetPostInfinity());
    q.InvalidateCache();
    // Comes last because it flips finished slopes together with their values.
    EnsureQuaternionContinuityPreserveSlope(q);
}

// w brought by whole turns to within 180 degrees of reference.
static inline float NearestTurn(float value, float reference)
{
    // The result lies from reference - 180 up to, but not including, reference + 180. For value
    // 350 and reference 10, w is 520, one turn is taken off to leave 160, and the result is -10.
    const float w = value - reference + 180.0f;
    return w - floorf(w / 360.0f) * 360.0f + reference - 180.0f;
}

static inline float SlopeOverSpan(float delta, float span)
{
    return span != 0.0f ? delta * 3.0f / span : 0.0f;
}

// Converts each key and carries its slopes over by probing: it steps a third of the span along
// each quaternion slope, converts that point too, and measures how far the angles moved. out must
// hold three curves; their old keys are replaced.
void QuaternionCurveToEulerCurve(const AnimationCurveTpl<Quaternionf>& q, AnimationCurveTpl<float>** out)
{
    const int n = q.GetKeyCount();
    const math::RotationOrder order = ToRotationOrder(q.GetRotationOrder());
    for (int c = 0; c < 3; ++c)
        out[c]->GetKeys().resize_uninitialized((size_t)n);

    for (int i = 0; i < n; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = q.GetKey(i);
        const float t = key.time;
        // A key without a neighbour on a side has a zero span there, which gives a zero slope.
        float spanIn = 0.0f, spanOut = 0.0f;
        // An end key borrows the span of its only segment for the open side, and just a single-key
        // curve keeps zero spans. For times 0, 0.5 and 2 the first key uses 0.5 twice and the last
        // uses 1.5 twice.
        if (i > 0)
            spanIn = t - q.GetKey(i - 1).time;
        else if (n > 1)
            spanIn = q.GetKey(1).time - t;
        if (i < n - 1)
            spanOut = q.GetKey(i + 1).time - t;
        else if (n > 1)
            spanOut = t - q.GetKey(i - 1).time;

        const Quaternionf v = NormalizeSafe(key.value);
        // Both probes add slope times span, including the incoming one, so the angle differences
        // below keep the sign of the slope. Normalising is needed because the step leaves the unit
        // sphere.
        const Quaternionf a = NormalizeSafe(key.value + (key.inSlope * spanIn) / 3.0f);
        const Quaternionf b = NormalizeSafe(key.value + (key.outSlope * spanOut) / 3.0f);
        const Vector3f e = QuaternionToEuler(v, order) * RadToDeg();
        const Vector3f ea = QuaternionToEuler(a, order) * RadToDeg();
        const Vector3f eb = QuaternionToEuler(b, order) * RadToDeg();

        for (int c = 0; c < 3; ++c)
        {
            KeyframeTpl<float>& k = out[c]->GetKey(i);
            k.time = t;
            k.value = e[c];
            // Euler angles can jump by a turn between the key and its probe. From 179 to -179 the
            // probe becomes 181, so the change counts as 2 degrees instead of -358.
            k.inSlope = SlopeOverSpan(NearestTurn(ea[c], e[c]) - e[c], spanIn);
            k.outSlope = SlopeOverSpan(NearestTurn(eb[c], e[c]) - e[c], spanOut);
        }
    }

    for (int c = 0; c < 3; ++c)
    {
        out[c]->SetPreInfinity(q.GetPreInfinity());
        out[c]->SetPostInfinity(q.GetPostInfinity());
        out[c]->InvalidateCache();
    }
}

// Copies each component into its own float curve, replacing its keys. out needs one curve per
// component. The results share key count and times, which is what EnsureQuaternionContinuity
// expects of its four curves.
template<class T>
static void ExpandCurve(const AnimationCurveTpl<T>& source, AnimationCurveTpl<float>** out)
{
    const int n = source.GetKeyCount();
    for (int c = 0; c < (int)TToArray<T>::CoordinateCount; ++c)
    {
        AnimationCurveTpl<float>& curve = *out[c];
        curve.GetKeys().resize_uninitialized((size_t)n);
        for (int i = 0; i < n; ++i)
        {
            const KeyframeTpl<T>& key = source.GetKey(i);
            KeyframeTpl<float>& k = curve.GetKey(i);
            k.time = key.time;
            k.value = TToArray<T>::Index(key.value, c);
            k.inSlope = TToArray<T>::Index(key.inSlope, c);
            k.outSlope = TToArray<T>::Index(key.outSlope, c);
        }
        curve.SetPreInfinity(source.GetPreInfinity());
        curve.SetPostInfinity(source.GetPostInfinity());
        curve.InvalidateCache();
        curve.SetRotationOrder(source.GetRotationOrder());
    }
}

void ExpandQuaternionCurve(const AnimationCurveTpl<Quaternionf>& q, AnimationCurveTpl<float>** out)
{
    ExpandCurve(q, out);
}

void ExpandVector3Curve(const AnimationCurveTpl<Vector3f>& v, AnimationCurveTpl<float>** out)
{
    ExpandCurve(v, out);
}

// Times closer than this count as the same key in CombineCurve, so rounding does not produce
// near-duplicate keys.
static const float kCombineTimeTolerance = 0.000002f;

// Writes one float curve into one component of dst, and is meant to be called once per component.
// An empty dst takes over the source keys, with defaultValue in the other components. Otherwise
// dst gets the union of both sets of key times: with dst at 0 and 1 and src at 0, 0.5 and 1, a key
// is sampled at 0.5 first, then the component is overwritten at all three.
template<class T>
void CombineCurve(const AnimationCurveTpl<float>& src, int component, AnimationCurveTpl<T>& dst, const T& defaultValue)
{
    typedef typename AnimationCurveTpl<T>::Cache DstCache;
    typedef AnimationCurveTpl<float>::Cache SrcCache;
    if (component < 0 || component >= (int)TToArray<T>::CoordinateCount)
        return;

    // Component 0 alone decides the infinity modes, so later components do not override them.
    if (component == 0)
    {
        dst.SetPreInfinity(src.GetPreInfinity());
        dst.SetPostInfinity(src.GetPostInfinity());
    }

    const int srcCount = src.GetKeyCount();
    if (dst.GetKeyCount() == 0)
    {
        dst.GetKeys().resize_uninitialized((size_t)srcCount);
        for (int i = 0; i < srcCount; ++i)
        {
            const KeyframeTpl<float>& s = src.GetKey(i);
            KeyframeTpl<T> key(s.time, defaultValue);
            TToArray<T>::Index(key.value, component) = s.value;
            TToArray<T>::Index(key.inSlope, component) = s.inSlope;
            TToArray<T>::Index(key.outSlope, component) = s.outSlope;
            dst.GetKey(i) = key;
        }
        dst.InvalidateCache();
        dst.SetRotationOrder(src.GetRotationOrder());
        return;
    }

    // Every source key time becomes a destination key that keeps the destination's shape.
    DstCache dstCache;
    for (int i = 0; i < srcCount; ++i)
    {
        const float t = src.GetKey(i).time;
        bool added = false;
        if (!dst.IsValid() || dst.GetKeyCount() < 2)
        {
            // A single key has no segment to sample, so its copy at the new time keeps the other
            // components constant.
            KeyframeTpl<T> copy = dst.GetKey(0);
            copy.time = t;
            added = dst.AddKey(copy) != -1;
        }
        else
        {
            const int k = dst.FindIndex(dstCache, t);
            dstCache.index = k;
            const KeyframeTpl<T>& k0 = dst.GetKey(k);
            const KeyframeTpl<T>& k1 = dst.GetKey(k + 1);
            if (fabsf(t - k0.time) >= kCombineTimeTolerance && fabsf(t - k1.time) >= kCombineTimeTolerance)
            {
                // Held as a value, not a reference, since AddKey may move the storage that k0 and
                // k1 refer to.
                const KeyframeTpl<T> between = CalculateInbetweenKey(k0, k1, t);
                added = dst.AddKey(between) != -1;
            }
        }
        // An insertion shifts the indices behind it, so the remembered segment can no longer serve
        // as a search hint.
        if (added)
            dstCache = DstCache();
    }

    // Then the component follows the source at every destination key.
    SrcCache srcCache;
    const bool srcUsable = src.IsValid() && srcCount >= 2;
    for (int i = 0; i < dst.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& key = dst.GetKey(i);
        const float t = key.time;
        float value, inSlope, outSlope;
        // Without a source segment the component becomes constant: the single key's value, or 0
        // for an empty source, with flat slopes.
        if (!srcUsable)
        {
            value = srcCount ? src.GetKey(0).value : 0.0f;
            inSlope = outSlope = 0.0f;
        }
        else
        {
            const int k = src.FindIndex(srcCache, t);
            srcCache.index = k;
            const KeyframeTpl<float>& l = src.GetKey(k);
            const KeyframeTpl<float>& r = src.GetKey(k + 1);
            KeyframeTpl<float> pick;
            // Reusing a matching source key keeps its separate in and out slopes. A sampled key
            // has one slope for both sides and would round off a corner.
            if (fabsf(t - l.time) < kCombineTimeTolerance)
                pick = l;
            else if (fabsf(t - r.time) < kCombineTimeTolerance)
                pick = r;
            else
                pick = CalculateInbetweenKey(l, r, t);
            value = pick.value;
            inSlope = pick.inSlope;
            outSlope = pick.outSlope;
        }
        TToArray<T>::Index(key.value, component) = value;
        TToArray<T>::Index(key.inSlope, component) = inSlope;
        TToArray<T>::Index(key.outSlope, component) = outSlope;
    }
    dst.InvalidateCache();
}

// Index of the key nearest to time, with ties going to the earlier one: for keys at 0, 1 and 2,
// time 1.5 gives 1 and 1.7 gives 2. Times past the end give the last index, and an empty curve
// gives -1.
template<class T>
int FindClipKey(const AnimationCurveTpl<T>& curve, float time)
{
    const int n = curve.GetKeyCount();
    int p = 0;
    while (p < n && curve.GetKey(p).time < time)
        ++p;
    if (p == n)
        return n - 1;
    const int prev = p > 0 ? p - 1 : 0;
    if (fabsf(curve.GetKey(p).time - time) < fabsf(curve.GetKey(prev).time - time))
        return p;
    return prev;
}

// Copies the part between start and end into dst, with times counted from start. For keys at 0, 1,
// 2 and 3 clipped to 0.5 and 2.5, the ends are sampled, keys 1 and 2 are kept, and the times
// become 0, 0.5, 1.5 and 2. A false return from the first two checks leaves dst unchanged.
template<class T>
bool ClipAnimationCurve(const AnimationCurveTpl<T>& src, AnimationCurveTpl<T>& dst, float start, float end)
{
    if (!src.IsValid())
        return false;
    const std::pair<float, float> range = src.GetRange();
    const float b = start < range.first ? range.first : (start > range.second ? range.second : start);
    const float e = end < range.first ? range.first : (end > range.second ? range.second : end);
    if (fabsf(e - b) <= 0.001f)
        return false;

    // g and h start as nearest keys and are then adjusted to bound the inner keys: g is the first
    // one to copy and h is one past the last.
    int g = FindClipKey(src, b);
    int h = FindClipKey(src, e);

    typename AnimationCurveTpl<T>::KeyframeContainer keys(kMemDynamicArray);
    keys.reserve((size_t)((h - g > 0 ? h - g : 0) + 3));

    // A key this close to the cut is reused whole, which keeps its own slopes; otherwise a key is
    // sampled at the cut. g moves on whenever its key is already stored or lies before the cut.
    if (fabsf(b - src.GetKey(g).time) <= 0.001f)
    {
        keys.push_back(src.GetKey(g));
        ++g;
    }
    else
    {
        keys.push_back(CalculateInbetweenKey(src, b));
        if (b > src.GetKey(g).time)
            ++g;
    }

    // Kept aside until the inner keys are stored, so the times stay in order.
    KeyframeTpl<T> endKey;
    if (fabsf(e - src.GetKey(h).time) <= 0.001f)
    {
        endKey = src.GetKey(h);
    }
    else
    {
        endKey = CalculateInbetweenKey(src, e);
        if (e > src.GetKey(h).time)
            ++h;
    }

    for (int i = g; i < h; ++i)
        keys.push_back(src.GetKey(i));
    keys.push_back(endKey);

    // Subtracts the requested start, not the clamped b, so a gap before the first key survives:
    // with start -1 and a first key at 0, that key ends up at 1.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i].time -= start;

    // The source is no longer read from here on, so src and dst may be the same curve.
    dst.GetKeys().assign(keys.begin(), keys.end());
    dst.StripInvalidKeys();
    dst.InvalidateCache();
    return dst.IsValid();
}

// These templates are defined in a source file, so other files can link only against the types
// instantiated here. CombineCurve is listed separately because it is built for Vector3f and
// Quaternionf but not for float.
#define CURVE_UTILITY_INSTANTIATE(T)                                                                              \
    template KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);          \
    template KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>&, float);                          \
    template void RecalculateSplineSlopeT(AnimationCurveTpl<T>&, int, float);                                  \
    template void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>&, int, float);                               \
    template void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>&, int);                                    \
    template void RecalculateSplineSlopeLinear(AnimationCurveTpl<T>&);                                         \
    template void FitTangents(KeyframeTpl<T>&, KeyframeTpl<T>&, float, float, const T&, const T&);             \
    template void AddLoopingFrame(AnimationCurveTpl<T>&, float);                                                \
    template int FindClipKey(const AnimationCurveTpl<T>&, float);                                               \
    template bool ClipAnimationCurve(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float);

CURVE_UTILITY_INSTANTIATE(float)
CURVE_UTILITY_INSTANTIATE(Vector3f)
CURVE_UTILITY_INSTANTIATE(Quaternionf)
#undef CURVE_UTILITY_INSTANTIATE

template void CombineCurve(const AnimationCurveTpl<float>&, int, AnimationCurveTpl<Vector3f>&, const Vector3f&);
template void CombineCurve(const AnimationCurveTpl<float>&, int, AnimationCurveTpl<Quaternionf>&, const Quaternionf&);
