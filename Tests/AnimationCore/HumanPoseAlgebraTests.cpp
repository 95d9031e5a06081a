/*
 * Checks the operations that mirror, blend, subtract, add, weight, clear, copy and layer human
 * poses, and the transform blend below them. The pose tests build their inputs with Sample, run an
 * operation and compare the result with values worked out in the test. Sample gives the same pose
 * for the same seed, so calling it again yields the state before an operation. SameBits and
 * SamePose demand identical bits, ExpectRotation allows a tolerance, and Untouched watches fields
 * that stay out of these operations.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/Skeleton.h"

using namespace trelim::human;
using trelim::bitset;

namespace
{
// A pose with a distinct value everywhere an operation may touch, and markers in the fields none
// may touch.
HumanPose Sample(float seed)
{
    HumanPose pose;
    pose.m_RootX = math::trsX(Vector3f(0.1f * seed, 0.9f, -0.3f), math::normalize(Quaternionf(0.1f, 0.2f * seed, -0.3f, 0.9f)),
                              Vector3f(1, 1, 1));
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X = math::trsX(Vector3f(0.2f * (float)g - seed, 0.05f * (float)g, 0.3f),
                                             math::normalize(Quaternionf(0.05f * (float)g, -0.1f, 0.2f * seed, 0.8f)), Vector3f(1, 1, 1));
        pose.m_GoalArray[g].m_WeightT = 0.25f * (float)g;
        pose.m_GoalArray[g].m_HintT = Vector3f(5, 6, 7);
    }
    for (int i = 0; i < 52; ++i)
        pose.m_DoFArray[i] = 0.01f * (float)(i + 1) * seed;
    for (int i = 0; i < 20; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.02f * (float)i - seed;
        pose.m_RightHandPose.m_DoFArray[i] = -0.03f * (float)i + seed;
    }
    for (int i = 0; i < 7; ++i)
        pose.m_TDoFArray[i] = Vector3f(0.01f * (float)i + seed, -0.02f * (float)i, 0.03f);
    pose.m_LookAtPosition = Vector3f(1, 2, 3);
    pose.m_LookAtWeight = math::_float4(0.1f, 0.2f, 0.3f, 0.4f);
    pose.m_LeftHandPose.m_Grab = 0.5f;
    return pose;
}

// Compares three floats of t, four of q and three of s as bytes, which is stricter than ==: 0 and
// -0 differ here.
bool SameBits(const math::trsX& a, const math::trsX& b)
{
    return memcmp(&a.t, &b.t, 12) == 0 && memcmp(&a.q, &b.q, 16) == 0 && memcmp(&a.s, &b.s, 12) == 0;
}

// Every part an operation may change, bit for bit (whole-record compares would read padding).
bool SamePose(const HumanPose& a, const HumanPose& b)
{
    if (!SameBits(a.m_RootX, b.m_RootX))
        return false;
    for (int g = 0; g < 4; ++g)
        if (!SameBits(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X))
            return false;
    for (int i = 0; i < 7; ++i)
        if (memcmp(&a.m_TDoFArray[i], &b.m_TDoFArray[i], 12) != 0)
            return false;
    return memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
           memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(float) * 20) == 0 &&
           memcmp(a.m_RightHandPose.m_DoFArray, b.m_RightHandPose.m_DoFArray, sizeof(float) * 20) == 0;
}

// Looks at one component of each vector, which is enough because Sample puts a known marker there.
bool Untouched(const HumanPose& a, const HumanPose& b)
{
    for (int g = 0; g < 4; ++g)
        if (a.m_GoalArray[g].m_WeightT != b.m_GoalArray[g].m_WeightT || a.m_GoalArray[g].m_HintT.x != b.m_GoalArray[g].m_HintT.x)
            return false;
    return a.m_LookAtPosition.y == b.m_LookAtPosition.y && a.m_LookAtWeight.w == b.m_LookAtWeight.w &&
           a.m_LeftHandPose.m_Grab == b.m_LeftHandPose.m_Grab;
}

// Compares components, not the rotation they stand for: q and -q turn the same way but fail here,
// so the expected value must carry the right sign.
void ExpectRotation(const Quaternionf& q, const Quaternionf& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(q.x, expected.x, tolerance) << what;
    EXPECT_NEAR(q.y, expected.y, tolerance) << what;
    EXPECT_NEAR(q.z, expected.z, tolerance) << what;
    EXPECT_NEAR(q.w, expected.w, tolerance) << what;
}

TEST(HumanPoseAlgebra, MirrorExchangesSidesAndTwiceRestoresEveryBit)
{
    const HumanPose start = Sample(1.0f);
    HumanPose pose = start;
    // Source and destination are the same object, so both halves of a swapped pair have to be read
    // before either is written.
    HumanPoseMirror(pose, pose);
    // Slots 0 to 17 stay in place, and those with -1 change sign: slot 1 goes from 0.02 to -0.02.
    const float signs[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(pose.m_DoFArray[i], signs[i] * start.m_DoFArray[i]) << i;
    // Slots 18 to 25 trade with 26 to 33 and keep their signs: slot 18 takes the 0.27 of slot 26.
    // The next loop does the same for 34 to 42 and 43 to 51.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(pose.m_DoFArray[18 + i], start.m_DoFArray[26 + i]);
        EXPECT_EQ(pose.m_DoFArray[26 + i], start.m_DoFArray[18 + i]);
    }
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(pose.m_DoFArray[34 + i], start.m_DoFArray[43 + i]);
        EXPECT_EQ(pose.m_DoFArray[43 + i], start.m_DoFArray[34 + i]);
    }
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[3], start.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, start.m_LeftHandPose.m_Grab);
    // The left foot goal takes the right one's transform, mirrored: x negated, m (x, -y, -z, w) times (0, 1, 0, 0).
    const math::trsX& right = start.m_GoalArray[1].m_X;
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, -right.t.x);
    const Quaternionf m(right.q.x, -right.q.y, -right.q.z, right.q.w);
    // The extra factor only moves components and flips signs, so zero tolerance holds. It also
    // cancels on the second pass: mirroring turns (0, 1, 0, 0) into (0, -1, 0, 0), and that times
    // (0, 1, 0, 0) is the identity.
    ExpectRotation(pose.m_GoalArray[0].m_X.q, m * Quaternionf(0, 1, 0, 0), 0.0f, "foot goal");
    const math::trsX& rightHand = start.m_GoalArray[3].m_X;
    ExpectRotation(pose.m_GoalArray[2].m_X.q, Quaternionf(rightHand.q.x, -rightHand.q.y, -rightHand.q.z, rightHand.q.w) * Quaternionf(0, 0, 1, 0), 0.0f,
                   "hand goal");
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, start.m_GoalArray[0].m_WeightT) << "weights stay with their slot";
    EXPECT_EQ(pose.m_RootX.t.x, -start.m_RootX.t.x);
    EXPECT_EQ(pose.m_RootX.q.y, -start.m_RootX.q.y);
    EXPECT_EQ(pose.m_RootX.q.x, start.m_RootX.q.x);
    // Entries 3 and 4 trade places, as do 5 and 6, while entry 0 stays. Entry 3 gets -1.04 from
    // the 1.04 in entry 4.
    EXPECT_EQ(pose.m_TDoFArray[3].x, -start.m_TDoFArray[4].x);
    EXPECT_EQ(pose.m_TDoFArray[6].y, start.m_TDoFArray[5].y);
    EXPECT_EQ(pose.m_TDoFArray[0].x, -start.m_TDoFArray[0].x);
    EXPECT_EQ(pose.m_LookAtPosition.x, start.m_LookAtPosition.x);

    HumanPoseMirror(pose, pose);
    EXPECT_EQ(memcmp(pose.m_DoFArray, start.m_DoFArray, sizeof(start.m_DoFArray)), 0);
    EXPECT_EQ(memcmp(pose.m_TDoFArray, start.m_TDoFArray, sizeof(start.m_TDoFArray)), 0);
    EXPECT_EQ(memcmp(pose.m_LeftHandPose.m_DoFArray, start.m_LeftHandPose.m_DoFArray, sizeof(float) * 20), 0);
    EXPECT_TRUE(SameBits(pose.m_RootX, start.m_RootX));
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(SameBits(pose.m_GoalArray[g].m_X, start.m_GoalArray[g].m_X)) << g;
}

// Begin resets the accumulator, Node adds one weighted input per call, and End finishes with the
// sum of the weights, which the caller has to keep itself.
TEST(HumanPoseAlgebra, WeightedBlend)
{
    const HumanPose a = Sample(1.0f);
    HumanPose b = Sample(1.0f);
    // The same rotation with the opposite sign. Added as they stand, half of q and half of -q
    // would cancel to zero.
    b.m_RootX.q = -Quaternionf(a.m_RootX.q);
    struct Case
    {
        float wa, wb; // wb < 0: one input only
        const char* what;
    };
    const Case cases[] = {{1.0f, -1.0f, "one at 1"}, {0.25f, -1.0f, "one at 0.25"}, {0.5f, 0.5f, "q and -q"}, {2.0f, -1.0f, "W above 1"}};
    for (const Case& c : cases)
    {
        HumanPose acc = Sample(3.0f);
        HumanPoseBlendBegin(acc);
        HumanPoseBlendNode(acc, &a, c.wa);
        float sum = c.wa;
        if (c.wb >= 0.0f)
        {
            HumanPoseBlendNode(acc, &b, c.wb);
            sum += c.wb;
        }
        HumanPoseBlendEnd(acc, sum);
        // Nothing is divided by the weight sum: muscle 10 is 0.11 in the input and comes out as
        // 0.0275 at weight 0.25.
        const float total = c.wb >= 0.0f ? 1.0f : c.wa; // b's muscles equal a's
        EXPECT_FLOAT_EQ(acc.m_DoFArray[10], total * a.m_DoFArray[10]) << c.what;
        EXPECT_FLOAT_EQ(acc.m_TDoFArray[2].x, total * a.m_TDoFArray[2].x) << c.what;
        EXPECT_FLOAT_EQ(acc.m_RootX.t.x, total * a.m_RootX.t.x) << c.what;
        // Weight missing from one goes to the identity rotation: a sum of 0.25 leaves 0.75, while
        // a sum of 2 gives -1, clamped to 0.
        const float rest = std::max(0.0f, std::min(1.0f, 1.0f - sum));
        const Quaternionf expected = math::normalize(Quaternionf(a.m_RootX.q) * total + Quaternionf(0, 0, 0, rest));
        ExpectRotation(acc.m_RootX.q, expected, 1e-6f, c.what);
        EXPECT_TRUE(Untouched(acc, Sample(3.0f))) << c.what;
    }
}

// The order of the sources matters: delta leads from b to a, so it has to be added to b. Rounding
// on the way calls for a small tolerance instead of a bit compare.
TEST(HumanPoseAlgebra, AddUndoesSubAndWeightScalesTheVectorPart)
{
    const HumanPose a = Sample(1.0f), b = Sample(-0.5f);
    HumanPose delta, back;
    HumanPoseSub(delta, a, b);
    HumanPoseAdd(back, b, delta);
    for (int i = 0; i < 52; ++i)
        EXPECT_NEAR(back.m_DoFArray[i], a.m_DoFArray[i], 1e-6f);
    EXPECT_NEAR(back.m_RightHandPose.m_DoFArray[7], a.m_RightHandPose.m_DoFArray[7], 1e-6f);
    EXPECT_NEAR(back.m_TDoFArray[4].x, a.m_TDoFArray[4].x, 1e-6f);
    ExpectRotation(back.m_RootX.q, a.m_RootX.q, 1e-6f, "root");
    EXPECT_NEAR(back.m_RootX.t.x, a.m_RootX.t.x, 1e-6f);
    ExpectRotation(back.m_GoalArray[2].m_X.q, a.m_GoalArray[2].m_X.q, 1e-6f, "goal");
    EXPECT_NEAR(back.m_GoalArray[2].m_X.t.z, a.m_GoalArray[2].m_X.t.z, 1e-6f);
    // d may be a source.
    HumanPose inPlace = a;
    HumanPoseSub(inPlace, inPlace, b);
    EXPECT_EQ(memcmp(inPlace.m_DoFArray, delta.m_DoFArray, sizeof(delta.m_DoFArray)), 0);

    HumanPose weighted;
    // Scaling only x, y and z and then normalising turns the rotation towards the identity, since
    // w gains share.
    HumanPoseWeight(weighted, a, 0.5f);
    const Quaternionf q = a.m_RootX.q;
    // Against the formula in double precision: the vector part scaled, w kept, then normalised.
    const double x = 0.5 * q.x, y = 0.5 * q.y, z = 0.5 * q.z, w = q.w, n = sqrt(x * x + y * y + z * z + w * w);
    ExpectRotation(weighted.m_RootX.q, Quaternionf((float)(x / n), (float)(y / n), (float)(z / n), (float)(w / n)), 1e-6f, "weight");
    EXPECT_FLOAT_EQ(weighted.m_RootX.t.y, 0.5f * a.m_RootX.t.y);
    EXPECT_EQ(weighted.m_RootX.s.x, 1.0f);
    EXPECT_FLOAT_EQ(weighted.m_DoFArray[51], 0.5f * a.m_DoFArray[51]);
}

TEST(HumanPoseAlgebra, ClearAndCopy)
{
    const HumanPose source = Sample(2.0f);
    HumanPose cleared = Sample(1.0f);
    HumanPoseClear(cleared);
    EXPECT_TRUE(SameBits(cleared.m_RootX, math::trsX()));
    EXPECT_TRUE(SameBits(cleared.m_GoalArray[3].m_X, math::trsX()));
    EXPECT_EQ(cleared.m_DoFArray[5], 0.0f);
    EXPECT_EQ(cleared.m_RightHandPose.m_DoFArray[19], 0.0f);
    EXPECT_EQ(cleared.m_TDoFArray[6].x, 0.0f);
    EXPECT_TRUE(Untouched(cleared, Sample(1.0f)));

    HumanPose kept = Sample(1.0f);
    // With true as the last argument the root and the goals keep the destination's values, while
    // muscles and TDoF entries are copied.
    HumanPoseCopy(kept, source, true);
    EXPECT_TRUE(SameBits(kept.m_RootX, Sample(1.0f).m_RootX));
    EXPECT_TRUE(SameBits(kept.m_GoalArray[1].m_X, Sample(1.0f).m_GoalArray[1].m_X));
    EXPECT_EQ(kept.m_DoFArray[9], source.m_DoFArray[9]);
    EXPECT_EQ(kept.m_TDoFArray[1].x, source.m_TDoFArray[1].x);

    // Masks: empty resets, full copies, and one of each kind of part.
    HumanPose empty = Sample(1.0f);
    // With no bit set nothing is copied, yet the pose does not stay as it was: unselected parts
    // are reset.
    HumanPoseCopy(empty, source, bitset<66u>());
    HumanPose reference = Sample(1.0f);
    HumanPoseClear(reference);
    EXPECT_TRUE(SamePose(empty, reference));
    EXPECT_TRUE(Untouched(empty, Sample(1.0f)));
    HumanPose full = Sample(1.0f);
    HumanPoseCopy(full, source, FullBodyMask());
    EXPECT_TRUE(SameBits(full.m_RootX, source.m_RootX));
    EXPECT_EQ(memcmp(full.m_DoFArray, source.m_DoFArray, sizeof(full.m_DoFArray)), 0);
    // The expectations below show the bit layout: bit 0 is the root, bit 5 muscle 4, bit 55 goal
    // 2, bit 58 the right hand and bit 62 TDoF entry 3. A muscle's bit is therefore its index plus
    // one.
    bitset<66u> some;
    for (uint32_t bit : {0u, 5u, 55u, 58u, 62u})
        some.set(bit);
    HumanPose part = Sample(1.0f), partCleared = Sample(1.0f);
    HumanPoseCopy(part, source, some);
    // For Clear the mask names what to keep, so muscle 4 survives and muscle 3 goes to zero.
    HumanPoseClear(partCleared, some);
    EXPECT_TRUE(SameBits(part.m_RootX, source.m_RootX));
    EXPECT_TRUE(SameBits(partCleared.m_RootX, Sample(1.0f).m_RootX));
    EXPECT_EQ(part.m_DoFArray[4], source.m_DoFArray[4]);
    EXPECT_EQ(part.m_DoFArray[3], 0.0f);
    EXPECT_EQ(partCleared.m_DoFArray[4], Sample(1.0f).m_DoFArray[4]);
    EXPECT_EQ(partCleared.m_DoFArray[3], 0.0f);
    EXPECT_TRUE(SameBits(part.m_GoalArray[2].m_X, source.m_GoalArray[2].m_X));
    EXPECT_TRUE(SameBits(part.m_GoalArray[1].m_X, math::trsX()));
    EXPECT_EQ(part.m_RightHandPose.m_DoFArray[2], source.m_RightHandPose.m_DoFArray[2]);
    EXPECT_EQ(part.m_LeftHandPose.m_DoFArray[2], 0.0f);
    EXPECT_EQ(part.m_TDoFArray[3].y, source.m_TDoFArray[3].y);
    EXPECT_EQ(part.m_TDoFArray[2].y, 0.0f);
    EXPECT_TRUE(Untouched(part, Sample(1.0f)));
}

TEST(HumanPoseAlgebra, OverrideAndAdditiveLayers)
{
    const HumanPose layer = Sample(-1.0f);
    // NaN compares false with everything, so a guard of the form w <= 0 would let it through and
    // spread it over the pose.
    const float nan = nanf("");
    for (float w : {0.0f, -1.0f, nan})
    {
        HumanPose pose = Sample(1.0f), over = Sample(1.0f);
        HumanPoseAddOverrideLayer(over, layer, w, FullBodyMask());
        HumanPoseAddAdditiveLayer(pose, layer, w, FullBodyMask());
        EXPECT_TRUE(SamePose(over, Sample(1.0f))) << w;
        EXPECT_TRUE(SamePose(pose, Sample(1.0f))) << w;
    }
    HumanPose over = Sample(1.0f);
    // At weight 1 the result must be the layer's exact bits. Interpolating with a + 1 * (b - a)
    // could miss them by rounding.
    HumanPoseAddOverrideLayer(over, layer, 1.0f, FullBodyMask());
    EXPECT_TRUE(SameBits(over.m_RootX, layer.m_RootX));
    EXPECT_TRUE(SameBits(over.m_GoalArray[0].m_X, layer.m_GoalArray[0].m_X));
    EXPECT_EQ(memcmp(over.m_DoFArray, layer.m_DoFArray, sizeof(over.m_DoFArray)), 0);
    EXPECT_EQ(over.m_LeftHandPose.m_DoFArray[4], layer.m_LeftHandPose.m_DoFArray[4]);
    EXPECT_EQ(over.m_TDoFArray[5].x, layer.m_TDoFArray[5].x);
    EXPECT_TRUE(Untouched(over, Sample(1.0f)));

    HumanPose half = Sample(1.0f);
    bitset<66u> muscleOnly;
    muscleOnly.set(1);
    muscleOnly.set(0);
    HumanPoseAddOverrideLayer(half, layer, 0.25f, muscleOnly);
    // 0.25 * -0.01 + 0.75 * 0.01 = 0.005.
    EXPECT_FLOAT_EQ(half.m_DoFArray[0], 0.25f * layer.m_DoFArray[0] + 0.75f * Sample(1.0f).m_DoFArray[0]);
    // Muscle 1 has bit 2, which is not set. Here an unselected part keeps its value, unlike in the
    // masked copy, which resets it.
    EXPECT_EQ(half.m_DoFArray[1], Sample(1.0f).m_DoFArray[1]);
    const math::trsX blended = math::blend(Sample(1.0f).m_RootX, layer.m_RootX, 0.25f);
    EXPECT_TRUE(SameBits(half.m_RootX, blended));

    HumanPose identityLayer = layer;
    identityLayer.m_RootX = math::trsX();
    // Weight 4 takes muscle 20 from 0.21 to 0.21 - 0.84 = -0.63; limited to 1 it would end at 0.
    for (float w : {0.3f, 1.0f, 4.0f})
    {
        HumanPose pose = Sample(1.0f);
        HumanPoseAddAdditiveLayer(pose, identityLayer, w, FullBodyMask());
        ExpectRotation(pose.m_RootX.q, Sample(1.0f).m_RootX.q, 1e-6f, "identity additive root");
        EXPECT_NEAR(pose.m_RootX.t.x, Sample(1.0f).m_RootX.t.x, 1e-6f);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[20], Sample(1.0f).m_DoFArray[20] + w * layer.m_DoFArray[20]) << "not clamped";
    }
}

// The inputs have a positive dot product for sign 1 and a negative one for sign -1, so the second
// round needs one input flipped to reach the same rotation.
TEST(HumanPoseAlgebra, BlendTakesTheShortWay)
{
    // math::blend against the formula in double precision, both signs of b.
    const math::trsX a(Vector3f(0, 0, 0), math::normalize(Quaternionf(0.2f, 0.1f, 0, 1)), Vector3f(1, 1, 1));
    for (float sign : {1.0f, -1.0f})
    {
        const math::trsX b(Vector3f(1, 2, 3), math::normalize(Quaternionf(-0.3f, 0.4f, 0.1f, 0.8f)) * sign, Vector3f(2, 2, 2));
        const math::trsX r = math::blend(a, b, 0.3f);
        double q[4] = {a.q.x + 0.3 * (b.q.x * sign - a.q.x), a.q.y + 0.3 * (b.q.y * sign - a.q.y), a.q.z + 0.3 * (b.q.z * sign - a.q.z),
                       a.q.w + 0.3 * (b.q.w * sign - a.q.w)};
        const double n = sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        ExpectRotation(r.q, Quaternionf((float)(q[0] / n), (float)(q[1] / n), (float)(q[2] / n), (float)(q[3] / n)), 1e-6f, "blend");
        // Translation and scale are interpolated linearly: 0.3 * 3 = 0.9 and 1 + 0.3 * (2 - 1) =
        // 1.3.
        EXPECT_FLOAT_EQ(r.t.z, 0.9f);
        EXPECT_FLOAT_EQ(r.s.x, 1.3f);
    }
}
} // namespace
