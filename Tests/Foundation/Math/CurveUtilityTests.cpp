/*
 * Checks the curve helpers on small float, vector and quaternion curves whose results can be
 * worked out by hand. The cases go from the Hermite basis and single segments, through slope
 * smoothing and key edits, to sign continuity, Euler conversion, splitting, combining and
 * clipping. Where a call has to leave a curve alone, the curve is usually compared with a copy
 * taken beforehand. Each test builds its own curves, so the order of the tests doesn't matter.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <initializer_list>
#include <limits>

#include "Runtime/Foundation/Math/CurveUtility.h"
#include "Foundation/Math/CurveTestKeys.h"

namespace
{
// Has two roles in the expectations: an infinite slope marks a stepped tangent, and an infinite
// m_Cache.time marks an evaluation cache that has been reset.
const float kCurveInf = std::numeric_limits<float>::infinity();

using curvetest::K;
using curvetest::MakeCurve;

AnimationCurveTpl<float> Tent()
{
    // Each entry is time, value, inSlope, outSlope. The chords are +1 and -1, so the left, right
    // and averaged slopes at the middle key are 1, -1 and 0 and can't be confused.
    return MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
}

std::vector<float> Times(const AnimationCurveTpl<float>& c)
{
    std::vector<float> t;
    for (const KeyframeTpl<float>& k : c)
        t.push_back(k.time);
    return t;
}

// Compares without tolerance, so even a rounding difference counts as a change. The count is
// checked first, or the loop could ask b for a key it doesn't have. Wrap modes and rotation order
// are not compared.
bool SameKeys(const AnimationCurveTpl<float>& a, const AnimationCurveTpl<float>& b)
{
    if (a.GetKeyCount() != b.GetKeyCount())
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const KeyframeTpl<float>&x = a.GetKey(i), &y = b.GetKey(i);
        if (x.time != y.time || x.value != y.value || x.inSlope != y.inSlope || x.outSlope != y.outSlope)
            return false;
    }
    return true;
}

float Deg(float radians) { return radians * 57.29578f; }
} // namespace

TEST(CurveUtility, HermiteBasisAndInterpolation)
{
    double h00, h10, h11, h01;
    // The outputs come in the order h00, h10, h11, h01, so the weight of the right value is last.
    // At s = 0.5, h10 = s^3 - 2s^2 + s = 0.125 and h11 = s^3 - s^2 = -0.125.
    HermiteCooficients(0.5, h00, h10, h11, h01);
    EXPECT_DOUBLE_EQ(0.5, h00);
    EXPECT_DOUBLE_EQ(0.125, h10);
    EXPECT_DOUBLE_EQ(-0.125, h11);
    EXPECT_DOUBLE_EQ(0.5, h01);
    HermiteCooficients(1.0, h00, h10, h11, h01);
    EXPECT_DOUBLE_EQ(0.0, h00);
    EXPECT_DOUBLE_EQ(1.0, h01);

    EXPECT_FLOAT_EQ(2.0f, HermiteInterpolate(0.0f, 2.0f, 5.0f, 5.0f, 3.0f));
    EXPECT_FLOAT_EQ(3.0f, HermiteInterpolate(1.0f, 2.0f, 5.0f, 5.0f, 3.0f));
    KeyframeTpl<float> a(1.0f, 0.0f), b(3.0f, 4.0f);
    a.outSlope = 1.0f;
    b.inSlope = -1.0f;
    // s = 0.5: h10*dx*1 + h11*dx*(-1) + h01*4 = 0.25 + 0.25 + 2
    EXPECT_FLOAT_EQ(2.5f, InterpolateKeyframe(a, b, 2.0f));
    EXPECT_FLOAT_EQ(0.0f, InterpolateKeyframe(a, KeyframeTpl<float>(1.0f, 9.0f), 1.0f)); // zero span: left value

    // A divisor of 0.00001 already gives zero instead of 100000. The size of the divisor decides,
    // not its sign: -0.000001 gives zero, while -0.5 divides as usual.
    EXPECT_EQ(0.0f, SafeDeltaDivide(1.0f, 0.00001f));
    EXPECT_EQ(Vector3f(0, 0, 0), SafeDeltaDivide(Vector3f(1, 1, 1), -0.000001f));
    EXPECT_FLOAT_EQ(-2.0f, SafeDeltaDivide(1.0f, -0.5f));

    EXPECT_EQ(Quaternionf(0, 0, 0, 1), NormalizeSafe(Quaternionf(0, 0, 0, 0)));
}

TEST(CurveUtility, InbetweenKeyReproducesTheSegment)
{
    KeyframeTpl<float> a(0.0f, 1.0f), b(2.0f, 3.0f);
    a.outSlope = 2.0f;
    b.inSlope = -1.0f;
    for (float t : {0.0f, 0.3f, 1.0f, 1.7f, 2.0f})
    {
        KeyframeTpl<float> k = CalculateInbetweenKey(a, b, t);
        EXPECT_EQ(t, k.time);
        EXPECT_NEAR(InterpolateKeyframe(a, b, t), k.value, 1e-5f) << t;
        const float h = 1e-3f;
        // At t = 0 and t = 2 the central difference reads 0.001 outside the segment, so
        // InterpolateKeyframe must carry the cubic on past its keys. If it held the end value, the
        // result at t = 0 would be about 1, half of the real slope 2.
        const float numeric = (InterpolateKeyframe(a, b, t + h) - InterpolateKeyframe(a, b, t - h)) / (2 * h);
        EXPECT_NEAR(numeric, k.inSlope, 2e-2f) << t;
        EXPECT_EQ(k.inSlope, k.outSlope);
    }

    KeyframeTpl<float> before = CalculateInbetweenKey(a, b, -1.0f);
    EXPECT_EQ(1.0f, before.value);
    EXPECT_EQ(0.0f, before.inSlope);
    KeyframeTpl<float> after = CalculateInbetweenKey(a, b, 2.5f);
    EXPECT_EQ(3.0f, after.value);
    EXPECT_EQ(0.0f, after.outSlope);

    KeyframeTpl<float> tiny = CalculateInbetweenKey(a, KeyframeTpl<float>(1e-7f, 2.0f), 0.5e-7f);
    EXPECT_EQ(5729578.0f, tiny.inSlope);

    // Stepped segments hold the left value and mark the tangent as a step.
    KeyframeTpl<Vector3f> va(0.0f, Vector3f(0, 0, 0)), vb(1.0f, Vector3f(1, 1, 1));
    // Only y is stepped, so each component must be decided separately. Halfway, x has the value
    // 0.5 and the slope 6s - 6s^2 = 1.5, while y keeps the left value 0 and the infinite slope.
    va.outSlope = Vector3f(0, kCurveInf, 0);
    KeyframeTpl<Vector3f> vk = CalculateInbetweenKey(va, vb, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, vk.value.x);
    EXPECT_EQ(0.0f, vk.value.y);
    EXPECT_EQ(kCurveInf, vk.outSlope.y);
    EXPECT_FLOAT_EQ(1.5f, vk.outSlope.x);

    // The curve form picks the segment around the time, also at or beyond the ends.
    AnimationCurveTpl<float> tent = Tent();
    EXPECT_NEAR(tent.Evaluate(1.5f), CalculateInbetweenKey(tent, 1.5f).value, 1e-6f);
    EXPECT_EQ(0.0f, CalculateInbetweenKey(tent, 2.0f).value);
    EXPECT_EQ(0.0f, CalculateInbetweenKey(tent, -3.0f).value);
}

TEST(CurveUtility, SplineSlopesFromNeighbours)
{
    AnimationCurveTpl<float> c = Tent();
    // Evaluating first gives the cache a chance to fill. It has to be reset when slopes change,
    // because a segment cached from the old slopes would keep returning the old shape.
    c.Evaluate(0.5f);
    // The last argument weights the two chords: 0 averages them to (1 - 1) / 2 = 0, 1 takes the
    // left chord +1, and -1 takes the right chord -1.
    RecalculateSplineSlope(c, 1, 0.0f);
    EXPECT_EQ(0.0f, c.GetKey(1).inSlope);
    EXPECT_EQ(kCurveInf, c.m_Cache.time);
    RecalculateSplineSlope(c, 1, 1.0f);
    EXPECT_EQ(1.0f, c.GetKey(1).outSlope);
    RecalculateSplineSlope(c, 1, -1.0f);
    EXPECT_EQ(-1.0f, c.GetKey(1).outSlope);

    RecalculateSplineSlope(c);
    EXPECT_EQ(1.0f, c.GetKey(0).outSlope);
    EXPECT_EQ(0.0f, c.GetKey(1).outSlope);
    EXPECT_EQ(-1.0f, c.GetKey(2).inSlope);

    // Out-of-range indices and one-key curves change nothing.
    AnimationCurveTpl<float> before = c;
    RecalculateSplineSlope(c, 3, 0.0f);
    RecalculateSplineSlope(c, -1, 0.0f);
    EXPECT_TRUE(SameKeys(before, c));
    AnimationCurveTpl<float> one = MakeCurve({{0, 1, 5, 5}});
    RecalculateSplineSlope(one, 0, 0.0f);
    EXPECT_EQ(5.0f, one.GetKey(0).inSlope);

    // A neighbour closer than 0.00001 contributes zero instead of a huge slope.
    AnimationCurveTpl<float> near = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {1.000005f, 9, 0, 0}});
    RecalculateSplineSlope(near, 1, 0.0f);
    EXPECT_FLOAT_EQ(0.5f, near.GetKey(1).inSlope);

    // Loop: the ends see each other's neighbours.
    AnimationCurveTpl<float> loop = Tent();
    // The first and last key count as one frame, so each end wraps to key 1. For key 0 that gives
    // (0 - 1) / (0 - 1) = 1, equal to its outgoing chord; for key 2 both sides give -1.
    RecalculateSplineSlopeLoop(loop, 0, 0.0f);
    RecalculateSplineSlopeLoop(loop, 2, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, loop.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(-1.0f, loop.GetKey(2).inSlope);
    // With two keys the wrapped neighbour of each end is the end itself. That zero span adds 0,
    // and the remaining chord of 1 is halved to 0.5.
    AnimationCurveTpl<float> pair = MakeCurve({{0, 0, 3, 3}, {1, 1, 3, 3}});
    RecalculateSplineSlopeLoop(pair, 0, 0.0f);
    RecalculateSplineSlopeLoop(pair, 1, 0.0f);
    EXPECT_FLOAT_EQ(0.5f, pair.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(0.5f, pair.GetKey(1).inSlope);

    // Linear slopes aren't averaged: each side of a key follows its own chord, which leaves a
    // corner at the peak. The first key has nothing on its left, so its inSlope is 0.
    AnimationCurveTpl<float> linear = Tent();
    RecalculateSplineSlopeLinear(linear);
    EXPECT_EQ(0.0f, linear.GetKey(0).inSlope);
    EXPECT_EQ(1.0f, linear.GetKey(0).outSlope);
    EXPECT_EQ(1.0f, linear.GetKey(1).inSlope);
    EXPECT_EQ(-1.0f, linear.GetKey(1).outSlope);
    EXPECT_EQ(-1.0f, linear.GetKey(2).inSlope);
}

TEST(CurveUtility, AddKeySmoothTangentsSmoothsTheNeighbourhood)
{
    // The slopes of 9 are markers: a key that still has them was not smoothed. The new key gets
    // index 2, and only it and its direct neighbours are recalculated.
    AnimationCurveTpl<float> c = MakeCurve({{0, 0, 9, 9}, {2, 0, 9, 9}, {4, 0, 9, 9}});
    EXPECT_EQ(2, AddKeySmoothTangents(c, 3.0f, 2.0f));
    EXPECT_FLOAT_EQ(1.0f, c.GetKey(1).outSlope);  // average of 0 (incoming) and 2 (outgoing)
    EXPECT_FLOAT_EQ(0.0f, c.GetKey(2).inSlope);   // average of +2 and -2
    EXPECT_FLOAT_EQ(-2.0f, c.GetKey(3).inSlope);  // last key: its one segment
    EXPECT_EQ(9.0f, c.GetKey(0).outSlope);        // untouched

    AnimationCurveTpl<float> before = c;
    EXPECT_EQ(-1, AddKeySmoothTangents(c, 2.0f, 5.0f));
    EXPECT_TRUE(SameKeys(before, c));
}

TEST(CurveUtility, FitTangentsPassesThroughBothPoints)
{
    KeyframeTpl<float> a(1.0f, 2.0f), b(3.0f, -1.0f);
    a.outSlope = 1.5f;
    b.inSlope = -0.5f;
    // Two points read from a known cubic must give its slopes back. InterpolateKeyframe takes
    // absolute times, whereas FitTangents takes fractions of the span, 1/3 and 2/3. The fitted
    // slopes are per unit of time; per span of 2 they would be 3 and -1.
    const float y1 = InterpolateKeyframe(a, b, 1.0f + 2.0f / 3.0f);
    const float y2 = InterpolateKeyframe(a, b, 1.0f + 4.0f / 3.0f);
    KeyframeTpl<float> fa(1.0f, 2.0f), fb(3.0f, -1.0f);
    FitTangents(fa, fb, 1.0f / 3.0f, 2.0f / 3.0f, y1, y2);
    EXPECT_NEAR(1.5f, fa.outSlope, 1e-4f);
    EXPECT_NEAR(-0.5f, fb.inSlope, 1e-4f);

    KeyframeTpl<Vector3f> va(0.0f, Vector3f(0, 1, 2)), vb(1.0f, Vector3f(1, 1, 0));
    FitTangents(va, vb, 0.25f, 0.75f, Vector3f(0.25f, 1, 1.5f), Vector3f(0.75f, 1, 0.5f));
    EXPECT_NEAR(1.0f, va.outSlope.x, 1e-4f);  // a straight line
    EXPECT_NEAR(0.0f, va.outSlope.y, 1e-4f);
    EXPECT_NEAR(-2.0f, vb.inSlope.z, 1e-4f);

    KeyframeTpl<float> za(1.0f, 0.0f), zb(1.0f, 1.0f);
    za.outSlope = 7.0f;
    zb.inSlope = 7.0f;
    FitTangents(za, zb, 0.3f, 0.6f, 0.5f, 0.7f);
    EXPECT_EQ(0.0f, za.outSlope);
    EXPECT_EQ(0.0f, zb.inSlope);
}

TEST(CurveUtility, UpdateCurveKeyInPlaceOrResorted)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}});
    EXPECT_EQ(1, UpdateCurveKey(c, 1, KeyframeTpl<float>(1.5f, 7.0f)));
    EXPECT_EQ(1.5f, c.GetKey(1).time);
    EXPECT_EQ(7.0f, c.GetKey(1).value);

    // 2.5 passes the key at 2, so the key has to be sorted in again. Callers must go on with the
    // returned index, since index 1 now names another key.
    EXPECT_EQ(2, UpdateCurveKey(c, 1, KeyframeTpl<float>(2.5f, 8.0f)));
    EXPECT_EQ((std::vector<float>{0, 2, 2.5f, 3}), Times(c));
    EXPECT_EQ(0, UpdateCurveKey(c, 3, KeyframeTpl<float>(-1.0f, 4.0f)));
    EXPECT_EQ(-1, UpdateCurveKey(c, 9, KeyframeTpl<float>(5.0f, 4.0f)));
}

TEST(CurveUtility, MoveCurveKeySnapsBackNearNeighboursAndNeverLosesTheKey)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}});
    // Closer than 0.00001 to another interior key: the key stays at its old time.
    EXPECT_EQ(1, MoveCurveKey(c, 1, KeyframeTpl<float>(2.000005f, 5.0f)));
    // Only the time is refused; the new value 5 is still taken over.
    EXPECT_EQ(1.0f, c.GetKey(1).time);
    EXPECT_EQ(5.0f, c.GetKey(1).value);

    EXPECT_EQ(2, MoveCurveKey(c, 1, KeyframeTpl<float>(2.5f, 6.0f)));
    EXPECT_EQ((std::vector<float>{0, 2, 2.5f, 3}), Times(c));

    // Exactly onto the first or last remaining key's time the move fails: the curve is unchanged.
    AnimationCurveTpl<float> before = c;
    EXPECT_EQ(-1, MoveCurveKey(c, 2, KeyframeTpl<float>(3.0f, 9.0f)));
    // The value 9 must not show up either: a failed move has to leave the key with its former
    // time, value and slopes.
    EXPECT_TRUE(SameKeys(before, c));
    EXPECT_EQ(-1, MoveCurveKey(c, 1, KeyframeTpl<float>(0.0f, 9.0f)));
    EXPECT_TRUE(SameKeys(before, c));

    EXPECT_EQ(-1, MoveCurveKey(c, 4, KeyframeTpl<float>(1.0f, 9.0f)));
    EXPECT_TRUE(SameKeys(before, c));
    EXPECT_EQ(3, MoveCurveKey(c, 0, KeyframeTpl<float>(10.0f, 9.0f)));
    EXPECT_EQ((std::vector<float>{2, 2.5f, 3, 10}), Times(c));
}

static Quaternionf QuatAt(AnimationCurveTpl<float>** c, int i)
{
    return Quaternionf(c[0]->GetKey(i).value, c[1]->GetKey(i).value, c[2]->GetKey(i).value, c[3]->GetKey(i).value);
}

TEST(CurveUtility, QuaternionContinuityOnComponentCurves)
{
    AnimationCurveTpl<float> x = MakeCurve({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}});
    AnimationCurveTpl<float> y = x, z = x;
    AnimationCurveTpl<float> w = MakeCurve({{0, -1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}});
    AnimationCurveTpl<float>* curves[4] = {&x, &y, &z, &w};
    // (0, 0, 0, -1) and (0, 0, 0, 1) are the same rotation, but interpolating the components
    // between them would pass through zero. Key 0 is the one that flips, to agree with the others.
    EnsureQuaternionContinuity(curves);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1.0f, QuatAt(curves, i).w) << i;
    // The slopes must come from the flipped values: with the old ones the chord would be (1 - -1)
    // / 1 = 2.
    EXPECT_EQ(0.0f, w.GetKey(0).outSlope);

    // Unequal key counts or a missing curve: nothing happens.
    AnimationCurveTpl<float> shortW = MakeCurve({{0, -1, 0, 0}});
    AnimationCurveTpl<float>* uneven[4] = {&x, &y, &z, &shortW};
    EnsureQuaternionContinuity(uneven);
    EXPECT_EQ(-1.0f, shortW.GetKey(0).value);
    AnimationCurveTpl<float>* missing[4] = {&x, &y, nullptr, &w};
    EnsureQuaternionContinuity(missing);
}

// Gives each key slopes that are non-zero and differ between the two sides, so a test can tell
// whether they were kept, negated or recalculated.
static AnimationCurveTpl<Quaternionf> QuatCurve(std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    AnimationCurveTpl<Quaternionf> q;
    for (const auto& k : keys)
    {
        KeyframeTpl<Quaternionf> key(k.first, k.second);
        key.inSlope = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f);
        key.outSlope = Quaternionf(0.5f, 0.6f, 0.7f, 0.8f);
        q.AddKey(key);
    }
    return q;
}

TEST(CurveUtility, QuaternionContinuityOnQuaternionCurves)
{
    const Quaternionf q(0.0f, 0.6f, 0.0f, 0.8f);
    AnimationCurveTpl<Quaternionf> c = QuatCurve({{0.0f, q}, {1.0f, -q}});
    // Key 0 takes the sign of the last key, and its slopes are negated with it. Flipping the value
    // alone would change the shape of the curve next to the key.
    EnsureQuaternionContinuityPreserveSlope(c);
    EXPECT_EQ(-q, c.GetKey(0).value);
    EXPECT_EQ(-q, c.GetKey(1).value);
    EXPECT_EQ(Quaternionf(-0.1f, -0.2f, -0.3f, -0.4f), c.GetKey(0).inSlope);
    EXPECT_EQ(Quaternionf(-0.5f, -0.6f, -0.7f, -0.8f), c.GetKey(0).outSlope);
    EXPECT_EQ(Quaternionf(0.5f, 0.6f, 0.7f, 0.8f), c.GetKey(1).outSlope);

    AnimationCurveTpl<Quaternionf> r = QuatCurve({{0.0f, q}, {1.0f, -q}, {3.0f, q}});
    EnsureQuaternionContinuityAndRecalculateSlope(r);
    EXPECT_EQ(q, r.GetKey(1).value);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), r.GetKey(1).inSlope); // all keys equal now

    AnimationCurveTpl<Quaternionf> loop = QuatCurve({{0.0f, q}, {1.0f, Quaternionf(0, 0, 0, 1)}, {2.0f, -q}});
    EnsureQuaternionContinuityLoopFrame(loop);
    EXPECT_EQ(q, loop.GetKey(2).value);
    // Loop slope of the last key: from key 1 (incoming) and key 1 again (outgoing, wrapped).
    const Quaternionf expected = (q - Quaternionf(0, 0, 0, 1)) * 0.5f + ((Quaternionf(0, 0, 0, 1) - q) / -1.0f) * 0.5f;
    // Both halves reduce to q minus the identity, so the expected slope is (0, 0.6, 0, -0.2).
    EXPECT_TRUE(CompareApproximately(expected, loop.GetKey(2).inSlope));

    AnimationCurveTpl<Quaternionf> empty;
    EnsureQuaternionContinuityPreserveSlope(empty);
    EnsureQuaternionContinuityAndRecalculateSlope(empty);
    EnsureQuaternionContinuityLoopFrame(empty);
}

TEST(CurveUtility, AddLoopingFrameRepeatsTheFirstKey)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 0, 2, 2}, {1, 1, 0, 0}});
    AddLoopingFrame(c, 2.0f);
    ASSERT_EQ(3, c.GetKeyCount());
    EXPECT_EQ(2.0f, c.GetKey(2).time);
    EXPECT_EQ(0.0f, c.GetKey(2).value);
    // Both ends smoothed as one loop frame; the previous span of key 0 is negative (0 - 1).
    EXPECT_FLOAT_EQ(1.0f, c.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(-1.0f, c.GetKey(2).inSlope);
    EXPECT_EQ(0.0f, c.GetKey(1).inSlope); // keys in between keep their slopes


    AnimationCurveTpl<float> empty;
    AddLoopingFrame(empty, 1.0f);
    EXPECT_EQ(0, empty.GetKeyCount());

    AnimationCurveTpl<Vector3f> v;
    v.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    v.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(0, 0, 0)));
    AddLoopingFrame(v, 2.0f);
    EXPECT_EQ(Vector3f(1, 2, 3), v.GetKey(2).value);
}

// Both slopes facing the segment equal the chord, which makes the cubic a straight line: Linear(0,
// 0, 2, 40) has slope 20 and passes 20 at time 1.
static AnimationCurveTpl<float> Linear(float t0, float v0, float t1, float v1)
{
    AnimationCurveTpl<float> c = MakeCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
    RecalculateSplineSlopeLinear(c);
    return c;
}

TEST(CurveUtility, EulerCurvesToQuaternionCurve)
{
    // x and y have keys at 0 and 2, z at 1 and 3. The result needs one key at each distinct time,
    // so shared times count once, and z is evaluated before its first key at time 0.
    AnimationCurveTpl<float> x = Linear(0, 0, 2, 40), y = Linear(0, 90, 2, 90), z = Linear(1, 10, 3, -20);
    AnimationCurveTpl<float> y90 = MakeCurve({{0, 90, 0, 0}});
    AnimationCurveTpl<float> zero = MakeCurve({{0, 0, 0, 0}});
    // The angles are in degrees: 90 about y gives sin 45 = cos 45 = 0.7071068. A one-key curve
    // acts as a constant.
    const Quaternionf q90 = EvaluateQuaternionFromEulerCurves(zero, y90, zero, 0.0f);
    EXPECT_NEAR(0.7071068f, q90.y, 1e-6f);
    EXPECT_NEAR(0.7071068f, q90.w, 1e-6f);
    // A stored order outside the six known ones gives no rotation rather than undefined behaviour.
    AnimationCurveTpl<float> oddOrder = y90;
    oddOrder.SetRotationOrder(99);
    // The order is read from the first curve. The 90 degrees in both oddOrder and y90 then have no
    // effect.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), EvaluateQuaternionFromEulerCurves(oddOrder, y90, zero, 0.0f));

    x.SetPreInfinity(2);
    x.SetPostInfinity(4);
    AnimationCurveTpl<Quaternionf> q;
    // The wrap modes of the result come from x, but the rotation order set here on q has to
    // survive the conversion.
    q.SetRotationOrder(1);
    EulerToQuaternionCurve(x, y, z, q);
    ASSERT_EQ(4, q.GetKeyCount()); // 0, 1, 2, 3 from the three curves
    EXPECT_EQ(1, q.GetRotationOrder());
    EXPECT_EQ(2, q.GetPreInfinity());
    EXPECT_EQ(4, q.GetPostInfinity());
    for (int i = 0; i < 4; ++i)
    {
        const float t = q.GetKey(i).time;
        EXPECT_EQ((float)i, t);
        EXPECT_TRUE(CompareRotationApproximately(EvaluateQuaternionFromEulerCurves(x, y, z, t), q.GetKey(i).value, 1e-5f));
        if (i > 0)
        {
            EXPECT_GE(Dot(q.GetKey(i - 1).value, q.GetKey(i).value), 0.0f);
        }
    }
    // The slopes follow the sampled rotation: halfway values match the Euler evaluation.
    for (float t : {0.5f, 1.5f, 2.5f})
        EXPECT_TRUE(CompareRotationApproximately(EvaluateQuaternionFromEulerCurves(x, y, z, t), NormalizeSafe(q.Evaluate(t)), 2e-3f)) << t;
}

TEST(CurveUtility, QuaternionCurveToEulerCurvesRoundTrips)
{
    // Short segments: the slopes come from control points a third of a span away, which
    // is exact only in the limit.
    AnimationCurveTpl<float> x = Linear(0, 10, 0.5f, 15), y = Linear(0, 20, 0.5f, 15), z = Linear(0, 5, 0.5f, 11);
    AnimationCurveTpl<Quaternionf> q;
    EulerToQuaternionCurve(x, y, z, q);
    q.SetPreInfinity(4);
    q.SetPostInfinity(2);

    AnimationCurveTpl<float> ex, ey, ez;
    ex.SetRotationOrder(2);
    AnimationCurveTpl<float>* out[3] = {&ex, &ey, &ez};
    QuaternionCurveToEulerCurve(q, out);
    ASSERT_EQ(2, ex.GetKeyCount());
    EXPECT_EQ(2, ex.GetRotationOrder()); // outputs keep their own order
    EXPECT_EQ(4, ey.GetPreInfinity());
    EXPECT_EQ(2, ez.GetPostInfinity());
    AnimationCurveTpl<float>* in[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(in[c]->GetKey(i).value, out[c]->GetKey(i).value, 1e-3f) << c << "/" << i;
            // The slopes between the keys are 10, -10 and 12 degrees per unit of time, so 0.5
            // allows an error of about five per cent.
            EXPECT_NEAR(in[c]->GetKey(i).outSlope, out[c]->GetKey(i).outSlope, 0.5f) << c << "/" << i;
            EXPECT_NEAR(in[c]->GetKey(i).inSlope, out[c]->GetKey(i).inSlope, 0.5f) << c << "/" << i;
        }
}

TEST(CurveUtility, QuaternionCurveWithOneKeyGivesZeroEulerSlopes)
{
    AnimationCurveTpl<Quaternionf> q;
    // EulerToQuaternion takes radians while the resulting curves hold degrees, hence Deg in the
    // expectations. The quaternion slopes of 1 must be ignored: with one key there is no segment
    // to take a slope from.
    KeyframeTpl<Quaternionf> key(0.5f, EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)));
    key.inSlope = Quaternionf(1, 1, 1, 1);
    key.outSlope = Quaternionf(1, 1, 1, 1);
    q.AddKey(key);

    AnimationCurveTpl<float> ex = Tent(), ey, ez; // old keys are overwritten
    AnimationCurveTpl<float>* out[3] = {&ex, &ey, &ez};
    QuaternionCurveToEulerCurve(q, out);
    ASSERT_EQ(1, ex.GetKeyCount());
    EXPECT_EQ(0.5f, ex.GetKey(0).time);
    EXPECT_NEAR(Deg(0.3f), ex.GetKey(0).value, 1e-3f);
    EXPECT_NEAR(Deg(0.1f), ez.GetKey(0).value, 1e-3f);
    for (AnimationCurveTpl<float>* c : out)
    {
        EXPECT_EQ(0.0f, c->GetKey(0).inSlope);
        EXPECT_EQ(0.0f, c->GetKey(0).outSlope);
    }
}

TEST(CurveUtility, ExpandSplitsComponents)
{
    AnimationCurveTpl<Quaternionf> q;
    // The numbers 1 to 12 name their slot: component i has value i + 1, inSlope i + 5 and outSlope
    // i + 9. The quaternion isn't of unit length, so normalising it on the way would show.
    KeyframeTpl<Quaternionf> k(1.0f, Quaternionf(1, 2, 3, 4));
    k.inSlope = Quaternionf(5, 6, 7, 8);
    k.outSlope = Quaternionf(9, 10, 11, 12);
    q.AddKey(k);
    q.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, 0, 0, 1)));
    q.SetPostInfinity(2);
    q.SetRotationOrder(3);
    AnimationCurveTpl<float> c[4];
    AnimationCurveTpl<float>* out[4] = {&c[0], &c[1], &c[2], &c[3]};
    ExpandQuaternionCurve(q, out);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(2, c[i].GetKeyCount());
        EXPECT_EQ(1.0f, c[i].GetKey(0).time);
        EXPECT_EQ((float)(i + 1), c[i].GetKey(0).value);
        EXPECT_EQ((float)(i + 5), c[i].GetKey(0).inSlope);
        EXPECT_EQ((float)(i + 9), c[i].GetKey(0).outSlope);
        EXPECT_EQ(2, c[i].GetPostInfinity());
        EXPECT_EQ(3, c[i].GetRotationOrder());
    }

    AnimationCurveTpl<Vector3f> v;
    v.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(7, 8, 9)));
    ExpandVector3Curve(v, out);
    EXPECT_EQ(9.0f, c[2].GetKey(0).value);
    EXPECT_EQ(1, c[2].GetKeyCount());
}

TEST(CurveUtility, CombineCurveIntoEmptyAndExistingCurves)
{
    AnimationCurveTpl<float> src = MakeCurve({{0, 1, 2, 3}, {2, 4, 5, 6}});
    src.SetPreInfinity(4);
    src.SetRotationOrder(5);
    AnimationCurveTpl<Vector3f> dst;
    // The last argument fills the components that src doesn't supply, with zero slopes. Component
    // 1 receives src's values and slopes, so key 1 becomes (-1, 4, -3).
    CombineCurve(src, 1, dst, Vector3f(-1, -2, -3));
    ASSERT_EQ(2, dst.GetKeyCount());
    EXPECT_EQ(Vector3f(-1, 4, -3), dst.GetKey(1).value);
    EXPECT_EQ(Vector3f(0, 5, 0), dst.GetKey(1).inSlope);
    EXPECT_EQ(Vector3f(0, 3, 0), dst.GetKey(0).outSlope);
    EXPECT_EQ(5, dst.GetRotationOrder());
    EXPECT_EQ(8, dst.GetPreInfinity()); // wrap modes come with component 0 only: still clamp

    // Merging a component with other key times: every time appears once, the existing
    // components keep their shape, the new one follows its curve.
    AnimationCurveTpl<Vector3f> existing;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0, 0, 0)), b(4.0f, Vector3f(4, 4, 4));
    a.outSlope = b.inSlope = Vector3f(1, 1, 1);
    existing.AddKey(a);
    existing.AddKey(b);
    AnimationCurveTpl<float> xs = MakeCurve({{1, 10, 0, 0}, {4, 20, 0, 0}});
    xs.SetPostInfinity(2);
    // The times 0 and 4 meet 1 and 4, giving three keys. The key added at 1 takes y and z from the
    // existing line of slope 1 and x from xs. The wrap mode comes along because the component is
    // 0.
    CombineCurve(xs, 0, existing, Vector3f(0, 0, 0));
    ASSERT_EQ(3, existing.GetKeyCount());
    EXPECT_EQ(1.0f, existing.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.0f, existing.GetKey(1).value.y);
    EXPECT_FLOAT_EQ(1.0f, existing.GetKey(1).value.z);
    EXPECT_EQ(10.0f, existing.GetKey(1).value.x);
    EXPECT_EQ(20.0f, existing.GetKey(2).value.x);
    EXPECT_EQ(10.0f, existing.GetKey(0).value.x); // before src's first key: its value, flat
    EXPECT_EQ(0.0f, existing.GetKey(0).outSlope.x);
    EXPECT_EQ(2, existing.GetPostInfinity());

    // A one-key source sets a constant component.
    AnimationCurveTpl<Quaternionf> rot;
    rot.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rot.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, 1)));
    // The time 0.5 is added to the two existing ones, and z becomes 0.25 at all three. The
    // source's slopes of 3 are dropped, since they would bend the constant.
    CombineCurve(MakeCurve({{0.5f, 0.25f, 3, 3}}), 2, rot, Quaternionf(0, 0, 0, 1));
    ASSERT_EQ(3, rot.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0.25f, rot.GetKey(i).value.z);
        EXPECT_EQ(0.0f, rot.GetKey(i).inSlope.z);
        EXPECT_EQ(1.0f, rot.GetKey(i).value.w);
    }

    // A component index outside the value is ignored.
    AnimationCurveTpl<Vector3f> untouched;
    CombineCurve(src, 3, untouched, Vector3f(0, 0, 0));
    EXPECT_EQ(0, untouched.GetKeyCount());
}

TEST(CurveUtility, ClipAnimationCurveCutsAndShifts)
{
    AnimationCurveTpl<float> src = Tent();
    RecalculateSplineSlope(src);
    // The nearest key wins: 0.6 is 0.4 away from key 1 and 0.6 from key 0. A time past the end
    // gives the last key.
    EXPECT_EQ(0, FindClipKey(src, 0.5f)); // tie: the earlier key
    EXPECT_EQ(1, FindClipKey(src, 0.6f));
    EXPECT_EQ(2, FindClipKey(src, 5.0f));

    AnimationCurveTpl<float> dst;
    dst.SetPostInfinity(2);
    // Both ends fall between keys, so new keys are made there from the source's shape, and the
    // peak at 1 is kept. The times then move back by 0.5, which gives 0, 0.5 and 1.
    ASSERT_TRUE(ClipAnimationCurve(src, dst, 0.5f, 1.5f));
    EXPECT_EQ((std::vector<float>{0, 0.5f, 1}), Times(dst));
    EXPECT_NEAR(src.Evaluate(0.5f), dst.GetKey(0).value, 1e-5f);
    EXPECT_EQ(1.0f, dst.GetKey(1).value);
    EXPECT_NEAR(src.Evaluate(1.5f), dst.GetKey(2).value, 1e-5f);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_NEAR(src.Evaluate(t + 0.5f), dst.Evaluate(t), 1e-4f) << t;
    EXPECT_EQ(2, dst.GetPostInfinity()); // wrap modes stay

    // The range starts before the first key, and no key is made at -1. The first key keeps its
    // distance from the start, 0 - (-1) = 1, and the cut at 0.5 becomes 1.5.
    ASSERT_TRUE(ClipAnimationCurve(src, dst, -1.0f, 0.5f));
    EXPECT_EQ((std::vector<float>{1, 1.5f}), Times(dst));

    ASSERT_TRUE(ClipAnimationCurve(src, dst, 0.0f, 2.0f));
    EXPECT_TRUE(SameKeys(src, dst));

    AnimationCurveTpl<float> before = dst;
    // A range of 0.0005 is too short to clip. A refused call must leave dst with the result of the
    // last successful clip.
    EXPECT_FALSE(ClipAnimationCurve(src, dst, 1.0f, 1.0005f));
    EXPECT_FALSE(ClipAnimationCurve(src, dst, 5.0f, 6.0f)); // both clamp onto the last key
    EXPECT_FALSE(ClipAnimationCurve(AnimationCurveTpl<float>(), dst, 0.0f, 1.0f));
    EXPECT_TRUE(SameKeys(before, dst));

    AnimationCurveTpl<Quaternionf> qsrc, qdst;
    qsrc.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    qsrc.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 1, 0, 0)));
    ASSERT_TRUE(ClipAnimationCurve(qsrc, qdst, 0.25f, 1.0f));
    EXPECT_EQ(2, qdst.GetKeyCount());
    EXPECT_EQ(0.75f, qdst.GetKey(1).time);
}
