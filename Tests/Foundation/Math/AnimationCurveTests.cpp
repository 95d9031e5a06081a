#include <gtest/gtest.h>

#include <math.h>

#include <initializer_list>
#include <limits>
#include <random>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Foundation/Math/CurveTestTransfer.h"
#include "Foundation/Math/CurveTestKeys.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

using curvetest::K;
using curvetest::MakeCurve;

// (0, 0) and (1, 1), flat tangents.
AnimationCurveTpl<float> Ramp()
{
    return MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}});
}

float Uncached(const AnimationCurveTpl<float>& c, float t)
{
    float out;
    c.EvaluateWithoutCache(t, out);
    return out;
}

// Reference cubic Hermite of one segment, in double precision.
double Hermite(const KeyframeTpl<float>& a, const KeyframeTpl<float>& b, double t)
{
    double dx = b.time - a.time;
    double s = (t - a.time) / dx;
    double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dx * a.outSlope + (s3 - s2) * dx * b.inSlope +
           (3 * s2 - 2 * s3) * b.value;
}
} // namespace

TEST(AnimationCurve, NewCurveIsEmptyClampedAndEvaluatesToZero)
{
    AnimationCurveTpl<float> c;
    EXPECT_EQ(0, c.GetKeyCount());
    EXPECT_EQ(2, c.m_PreInfinity);
    EXPECT_EQ(2, c.m_PostInfinity);
    EXPECT_EQ(4, c.m_RotationOrder);
    EXPECT_EQ(0, c.m_Cache.index);
    EXPECT_EQ(kInf, c.m_Cache.time);
    EXPECT_EQ(0.0f, c.m_Cache.timeEnd);
    EXPECT_EQ(0.0f, c.Evaluate(1.0f));
    EXPECT_EQ(0.0f, c.EvaluateClamp(1.0f));
    EXPECT_EQ(0.0f, Uncached(c, 1.0f));
    EXPECT_EQ(kInf, c.GetRange().first);
    EXPECT_EQ(-kInf, c.GetRange().second);
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(-1, c.FindIndex(0.0f));

    AnimationCurveTpl<Quaternionf> q;
    Quaternionf zero = q.Evaluate(0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), zero); // not the identity
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), KeyframeTpl<Quaternionf>().value);
    EXPECT_EQ(Vector3f(0, 0, 0), AnimationCurveTpl<Vector3f>().EvaluateClamp(3.0f));
}

TEST(AnimationCurve, OneKeyCurveIsConstantOnEveryPath)
{
    AnimationCurveTpl<float> c = MakeCurve({{2, 7, 5, 5}});
    for (float t : {-100.0f, 0.0f, 2.0f, 3.5f, 1e9f, kNaN})
    {
        EXPECT_EQ(7.0f, c.Evaluate(t)) << t;
        EXPECT_EQ(7.0f, c.EvaluateClamp(t)) << t;
        EXPECT_EQ(7.0f, Uncached(c, t)) << t;
    }
    EXPECT_TRUE(c.IsValid());
}

TEST(AnimationCurve, NonFiniteEndKeyTimesEvaluateToZero)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 3, 0, 0}, {kInf, 4, 0, 0}});
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(0.0f, c.Evaluate(0.5f));
    AnimationCurveTpl<float> n = MakeCurve({{kNaN, 3, 0, 0}, {1, 4, 0, 0}});
    EXPECT_EQ(0.0f, n.Evaluate(0.5f));
}

TEST(AnimationCurve, ClampWrapCachesTheEndValue)
{
    AnimationCurveTpl<float> c = Ramp();
    EXPECT_FLOAT_EQ(0.5f, c.Evaluate(0.5f));
    EXPECT_EQ(1.0f, c.Evaluate(2.0f));
    EXPECT_EQ(1.0f, c.m_Cache.time);
    EXPECT_EQ(kInf, c.m_Cache.timeEnd);
    EXPECT_EQ(1.0f, c.Evaluate(1e6f));

    EXPECT_EQ(0.0f, c.Evaluate(-5.0f));
    EXPECT_EQ(-1005.0f, c.m_Cache.time);
    EXPECT_EQ(0.0f, c.m_Cache.timeEnd);

    EXPECT_EQ(1.0f, c.EvaluateClamp(9.0f));
    EXPECT_EQ(1.0f, c.m_ClampCache.time);
    EXPECT_EQ(0.0f, c.EvaluateClamp(-3.0f));
    EXPECT_EQ(-1003.0f, c.m_ClampCache.time);
    EXPECT_FLOAT_EQ(0.25f * 0.25f * (3 - 2 * 0.25f), c.EvaluateClamp(0.25f));
}

TEST(AnimationCurve, RepeatWrapKeepsTheCacheAcrossARepetition)
{
    AnimationCurveTpl<float> c = Ramp();
    c.SetPostInfinity(2); // script "loop"
    EXPECT_EQ(1, c.m_PostInfinity);
    const float at025 = Uncached(Ramp(), 0.25f);
    EXPECT_FLOAT_EQ(at025, c.Evaluate(1.25f));
    EXPECT_FLOAT_EQ(1.0f, c.m_Cache.time); // interval shifted by one repetition
    EXPECT_FLOAT_EQ(2.0f, c.m_Cache.timeEnd);

    // Change the keys behind the cache's back: a hit still returns the cached segment.
    c.GetKey(1).value = 100.0f;
    EXPECT_NEAR(Uncached(Ramp(), 0.3f), c.Evaluate(1.3f), 1e-6f);
    c.InvalidateCache();
    EXPECT_GT(c.Evaluate(1.3f), 10.0f);

    AnimationCurveTpl<float> pre = Ramp();
    pre.SetPreInfinity(2);
    EXPECT_FLOAT_EQ(at025, pre.Evaluate(-0.75f));
    EXPECT_FLOAT_EQ(at025, pre.Evaluate(-2.75f));
}

TEST(AnimationCurve, PingPongAndOtherCodesTakeTheUncachedPath)
{
    AnimationCurveTpl<float> c = Ramp();
    c.SetPostInfinity(4);
    EXPECT_EQ(0, c.m_PostInfinity);
    EXPECT_FLOAT_EQ(0.75f, c.WrapTime(1.25f));
    EXPECT_NEAR(c.Evaluate(0.75f), c.Evaluate(1.25f), 1e-6f);
    EXPECT_FLOAT_EQ(0.5f, c.WrapTime(2.5f));

    // The script "default" (3) and codes nobody defined repeat.
    for (int code : {3, 7, -1})
    {
        AnimationCurveTpl<float> r = Ramp();
        r.m_PostInfinity = code;
        r.m_PreInfinity = code;
        EXPECT_NEAR(Uncached(Ramp(), 0.25f), r.Evaluate(1.25f), 1e-6f) << code;
        EXPECT_NEAR(Uncached(Ramp(), 0.25f), r.Evaluate(-0.75f), 1e-6f) << code;
        EXPECT_FLOAT_EQ(0.25f, r.WrapTime(3.25f)) << code;
    }

    AnimationCurveTpl<float> clamp = Ramp();
    EXPECT_EQ(0.0f, clamp.WrapTime(-2.0f));
    EXPECT_EQ(1.0f, clamp.WrapTime(2.0f));
    EXPECT_TRUE(isnan(clamp.WrapTime(kNaN)));
}

TEST(AnimationCurve, WrapModesTranslateBetweenScriptAndStoredCodes)
{
    struct Case { int script; int stored; int readBack; } cases[] = {
        {0, 3, 0}, {1, 2, 8}, {2, 1, 2}, {4, 0, 4}, {8, 2, 8}, {123, 2, 8}};
    for (const Case& k : cases)
    {
        AnimationCurveTpl<float> c = Ramp();
        c.Evaluate(0.5f);
        c.SetPreInfinity(k.script);
        EXPECT_EQ(k.stored, c.m_PreInfinity) << k.script;
        EXPECT_EQ(k.readBack, c.GetPreInfinity()) << k.script;
        EXPECT_EQ(kInf, c.m_Cache.time); // wrap changes invalidate
        c.SetPostInfinity(k.script);
        EXPECT_EQ(k.stored, c.m_PostInfinity);
        EXPECT_EQ(k.readBack, c.GetPostInfinity());
    }
}

TEST(AnimationCurve, CachedUncachedAndReferenceAgreeOnRandomCurves)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    std::uniform_real_distribution<float> gap(0.05f, 1.0f);
    for (int curveIndex = 0; curveIndex < 20; ++curveIndex)
    {
        AnimationCurveTpl<float> c;
        float t = value(rng);
        for (int i = 0; i < 12; ++i)
        {
            KeyframeTpl<float> k(t, value(rng));
            k.inSlope = value(rng);
            k.outSlope = value(rng);
            ASSERT_EQ(i, c.AddKey(k));
            t += gap(rng);
        }
        c.SetPostInfinity(curveIndex % 2 ? 2 : 8);
        c.SetPreInfinity(curveIndex % 3 ? 2 : 4);
        const float begin = c.GetRange().first, end = c.GetRange().second;
        std::uniform_real_distribution<float> time(begin - 3.0f, end + 3.0f);
        float jump = time(rng);
        for (int s = 0; s < 300; ++s)
        {
            // Random jumps followed by small steps, so that both hits and misses occur.
            if (s % 3 == 0)
                jump = time(rng);
            const float at = jump + 0.01f * (s % 3);
            const float cached = c.Evaluate(at);
            const float uncached = Uncached(c, at);
            EXPECT_NEAR(uncached, cached, 2e-3f) << "t=" << at;
            const float wrapped = c.WrapTime(at);
            if (wrapped > begin && wrapped < end)
            {
                int lhs = c.FindIndex(wrapped);
                if (lhs >= 0 && wrapped > c.GetKey(lhs).time && wrapped < c.GetKey(lhs + 1).time)
                {
                    EXPECT_NEAR(Hermite(c.GetKey(lhs), c.GetKey(lhs + 1), wrapped), uncached, 2e-3) << at;
                }
            }
        }
    }
}

TEST(AnimationCurve, SamplingSearchFromAnyHintMatchesTheBinarySearch)
{
    AnimationCurveTpl<float> c;
    for (int i = 0; i < 16; ++i)
        c.AddKey(KeyframeTpl<float>(i * 0.5f, (float)i));
    AnimationCurveTpl<float>::Cache cache;
    for (int hint = -1; hint <= 20; ++hint) // includes hints past the end, as after a key removal
    {
        cache.index = hint;
        for (float t = 0.0f; t <= 8.0f; t += 0.125f)
        {
            int lhs, rhs;
            c.FindIndexForSampling(cache, t, lhs, rhs);
            int expectedLhs = t >= 7.5f ? 15 : (int)floorf(t / 0.5f);
            EXPECT_EQ(expectedLhs, lhs) << "hint " << hint << " t " << t;
            EXPECT_EQ(expectedLhs < 15 ? expectedLhs + 1 : 15, rhs);

            // On a key both neighbouring segments contain t; between keys the answers agree.
            int plain = c.FindIndex(t);
            if (plain >= 0 && fmodf(t, 0.5f) != 0.0f)
            {
                EXPECT_EQ(plain, c.FindIndex(cache, t)) << "hint " << hint << " t " << t;
            }
        }
    }
    EXPECT_EQ(-1, c.FindIndex(0.0f));
    EXPECT_EQ(-1, c.FindIndex(7.5f));
    EXPECT_EQ(0, c.FindIndex(0.25f));
    EXPECT_EQ(14, c.FindIndex(7.25f));
    EXPECT_EQ(3, c.FindIndex(2.0f)); // on a key: the segment ending there
}

TEST(AnimationCurve, InfiniteSlopeStepsOnEveryPath)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 0, 0, kInf}, {1, 1, 0, 0}, {2, 2, 0, 0}});
    for (float t : {0.0f, 0.5f, 0.9999f})
    {
        EXPECT_EQ(0.0f, c.Evaluate(t)) << t;
        EXPECT_EQ(0.0f, c.EvaluateClamp(t)) << t;
        EXPECT_EQ(0.0f, Uncached(c, t)) << t;
    }
    EXPECT_EQ(1.0f, c.Evaluate(1.0f));
    EXPECT_EQ(1.0f, Uncached(c, 1.0f));

    // Only +infinity steps: an in-slope of +infinity on the right key too, -infinity never.
    AnimationCurveTpl<float> right = MakeCurve({{0, 0, 0, 0}, {1, 1, kInf, 0}});
    EXPECT_EQ(0.0f, right.Evaluate(0.5f));
    AnimationCurveTpl<float> negative = MakeCurve({{0, 0, 0, -kInf}, {1, 1, 0, 0}});
    EXPECT_NE(0.0f, negative.Evaluate(0.5f));
    EXPECT_NE(0.0f, Uncached(negative, 0.5f));
}

TEST(AnimationCurve, VectorsStepPerComponentQuaternionsAsAWhole)
{
    AnimationCurveTpl<Vector3f> v;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0, 0, 0)), b(1.0f, Vector3f(1, 1, 1));
    a.outSlope = Vector3f(0, kInf, 0);
    v.AddKey(a);
    v.AddKey(b);
    Vector3f mid = v.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, mid.x);
    EXPECT_EQ(0.0f, mid.y);
    EXPECT_FLOAT_EQ(0.5f, mid.z);
    Vector3f out;
    v.EvaluateWithoutCache(0.5f, out);
    EXPECT_EQ(0.0f, out.y);
    EXPECT_FLOAT_EQ(0.5f, out.x);

    AnimationCurveTpl<Quaternionf> q;
    KeyframeTpl<Quaternionf> qa(0.0f, Quaternionf(0, 0, 0, 1)), qb(1.0f, Quaternionf(1, 1, 1, 0));
    qa.outSlope = Quaternionf(0, 0, kInf, 0);
    q.AddKey(qa);
    q.AddKey(qb);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q.Evaluate(0.5f));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q.EvaluateClamp(0.5f));
    Quaternionf qo;
    q.EvaluateWithoutCache(0.5f, qo);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), qo);

    // Without a step the quaternion result is the raw component-wise cubic (not normalised).
    q.GetKey(0).outSlope = Quaternionf(0, 0, 0, 0);
    q.InvalidateCache();
    Quaternionf raw = q.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, raw.x);
    EXPECT_FLOAT_EQ(0.5f, raw.w);
}

TEST(AnimationCurve, AddKeyKeepsTimesStrictlyIncreasing)
{
    AnimationCurveTpl<float> c = Ramp();
    c.Evaluate(0.5f);
    EXPECT_EQ(-1, c.AddKey(KeyframeTpl<float>(1.0f, 5.0f)));
    EXPECT_EQ(2, c.GetKeyCount());
    EXPECT_EQ(kInf, c.m_Cache.time); // invalidated even when rejected
    EXPECT_EQ(-1, c.AddKey(KeyframeTpl<float>(kNaN, 5.0f)));
    EXPECT_EQ(1, c.AddKey(KeyframeTpl<float>(0.5f, 5.0f)));
    EXPECT_EQ(0, c.AddKey(KeyframeTpl<float>(-1.0f, 5.0f)));
    EXPECT_EQ(4, c.AddKey(KeyframeTpl<float>(3.0f, 5.0f)));
    const float expected[] = {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], c.GetKey(i).time);

    c.Evaluate(0.7f);
    c.RemoveKeys(c.begin() + 1, c.begin() + 3);
    EXPECT_EQ(3, c.GetKeyCount());
    EXPECT_EQ(1.0f, c.GetKey(1).time);
    EXPECT_EQ(kInf, c.m_Cache.time);
}

TEST(AnimationCurve, StripInvalidKeysChecksTimesAndValuesNotSlopes)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 1, 0, 0}, {1, kNaN, 0, 0}, {2, 2, kInf, kInf}, {kInf, 3, 0, 0}});
    c.EvaluateClamp(0.25f);
    ASSERT_EQ(0.0f, c.m_ClampCache.time);
    c.StripInvalidKeys();
    ASSERT_EQ(2, c.GetKeyCount());
    EXPECT_EQ(0.0f, c.GetKey(0).time);
    EXPECT_EQ(2.0f, c.GetKey(1).time);
    EXPECT_EQ(kInf, c.GetKey(1).inSlope);
    EXPECT_EQ(0.0f, c.m_ClampCache.time); // callers invalidate

    AnimationCurveTpl<Vector3f> v;
    v.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    v.GetKeys().push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(0, -kInf, 0)));
    v.StripInvalidKeys();
    EXPECT_EQ(1, v.GetKeyCount());
}

TEST(AnimationCurve, ScaleAndOffsetHelpers)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 1, 2, 2}, {2, 3, 4, 4}});
    c.Evaluate(1.0f);
    ScaleCurveValue(c, 2.0f);
    EXPECT_EQ(kInf, c.m_Cache.time);
    EXPECT_EQ(6.0f, c.GetKey(1).value);
    EXPECT_EQ(8.0f, c.GetKey(1).inSlope);
    OffsetCurveValue(c, 1.0f);
    EXPECT_EQ(7.0f, c.GetKey(1).value);
    EXPECT_EQ(8.0f, c.GetKey(1).outSlope);
    ScaleCurveTime(c, 4.0f);
    EXPECT_EQ(8.0f, c.GetKey(1).time);
    EXPECT_EQ(2.0f, c.GetKey(1).inSlope);
    OffsetCurveTime(c, -1.0f);
    EXPECT_EQ(7.0f, c.GetKey(1).time);
    EXPECT_EQ(-1.0f, c.GetKey(0).time);
}

TEST(AnimationCurve, CopyTakesKeysCachesAndModes)
{
    AnimationCurveTpl<float> c = Ramp();
    c.SetPostInfinity(2);
    c.m_RotationOrder = 1;
    c.Evaluate(1.5f);
    AnimationCurveTpl<float> copy(c);
    EXPECT_EQ(c.m_Cache.time, copy.m_Cache.time);
    EXPECT_EQ(c.m_Cache.coeff[1], copy.m_Cache.coeff[1]);
    EXPECT_EQ(2, copy.GetKeyCount());
    EXPECT_EQ(1, copy.m_PostInfinity);
    EXPECT_EQ(1, copy.m_RotationOrder);
    copy.GetKey(0).value = 9.0f;
    EXPECT_EQ(0.0f, c.GetKey(0).value);

    AnimationCurveTpl<float>& self = c;
    c = self;
    EXPECT_EQ(2, c.GetKeyCount());
    EXPECT_EQ(1.0f, c.GetKey(1).value);
}

template<class T> static size_t StreamSizeOf(const AnimationCurveTpl<T>& curve)
{
    AnimationCurveTpl<T> copy(curve);
    curvetest::StreamWriter<false> w;
    w.Transfer(copy, "m_Curve", 0);
    return w.bytes.size();
}

TEST(AnimationCurve, TransferShapeAndStreamedLayout)
{
    AnimationCurveTpl<float> c = MakeCurve({{0, 1, 2, 3}, {4, 5, 6, 7}});
    c.m_PreInfinity = 3;
    c.m_PostInfinity = 0;
    c.m_RotationOrder = 5;

    curvetest::RecordingTransfer tree;
    tree.Transfer(c, "m_Curve", 0);
    EXPECT_EQ("AnimationCurve", tree.nodes[0].type);
    EXPECT_EQ(2, tree.nodes[0].version);
    EXPECT_EQ((std::vector<std::string>{"m_Curve:vector", "m_PreInfinity:int", "m_PostInfinity:int", "m_RotationOrder:int"}),
              tree.NamesAtDepth(1));
    EXPECT_EQ((std::vector<std::string>{"Array:Array"}), tree.NamesAtDepth(2));
    EXPECT_EQ((std::vector<std::string>{"size:int", "data:Keyframe"}), tree.NamesAtDepth(3));
    EXPECT_EQ((std::vector<std::string>{"time:float", "value:float", "inSlope:float", "outSlope:float"}), tree.NamesAtDepth(4));
    for (const char* name : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
        EXPECT_EQ(1, tree.Find(name)->metaFlags) << name;
    // The vector node ("m_Curve" at depth 1) carries meta flag 1.
    EXPECT_EQ(1, tree.nodes[1].metaFlags);

    curvetest::StreamWriter<false> w;
    w.Transfer(c, "m_Curve", 0);
    ASSERT_EQ(4u + 2 * 16 + 12, w.bytes.size());
    int32_t count;
    float floats[8];
    int32_t tail[3];
    memcpy(&count, &w.bytes[0], 4);
    memcpy(floats, &w.bytes[4], 32);
    memcpy(tail, &w.bytes[36], 12);
    EXPECT_EQ(2, count);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((float)i, floats[i]);
    EXPECT_EQ(3, tail[0]); // stored codes are written as they are
    EXPECT_EQ(0, tail[1]);
    EXPECT_EQ(5, tail[2]);

    // Reading keeps the stored codes and invalidates both caches.
    AnimationCurveTpl<float> back = Ramp();
    back.Evaluate(0.5f);
    back.EvaluateClamp(0.5f);
    curvetest::StreamReader<false> r(w.bytes);
    r.Transfer(back, "m_Curve", 0);
    EXPECT_EQ(w.bytes.size(), r.Position());
    EXPECT_EQ(2, back.GetKeyCount());
    EXPECT_EQ(7.0f, back.GetKey(1).outSlope);
    EXPECT_EQ(3, back.m_PreInfinity);
    EXPECT_EQ(0, back.m_PostInfinity);
    EXPECT_EQ(kInf, back.m_Cache.time);
    EXPECT_EQ(kInf, back.m_ClampCache.time);
    EXPECT_NEAR(Uncached(back, 0.5f), back.Evaluate(-3.5f), 1e-5f); // stored 3 repeats
    EXPECT_NEAR(Uncached(back, 3.5f), back.Evaluate(4.5f), 1e-5f);  // stored 0 ping-pongs

    AnimationCurveTpl<Vector3f> v;
    v.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    AnimationCurveTpl<Quaternionf> q;
    q.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    q.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, 1)));
    EXPECT_EQ(4u + 40 + 12, StreamSizeOf(v));
    EXPECT_EQ(4u + 2 * 52 + 12, StreamSizeOf(q));

    curvetest::RecordingTransfer qtree;
    qtree.Transfer(q, "m_Rotation", 0);
    EXPECT_EQ("value:Quaternionf", qtree.NamesAtDepth(4)[1]);
}
