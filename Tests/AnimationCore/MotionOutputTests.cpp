/*
 * Runs the motion output functions on hand-made values and checks which fields change and to what.
 * Filled gives each field its own number, so a field that is copied, blended or left alone can be
 * told from its value. A blend goes through MotionOutputBlendBegin, one MotionOutputBlendNode per
 * input and MotionOutputBlendEnd, with the same flags and mask passed to all that take them; the
 * override layer does its work in one call. Further tests cover clearing and the storing of
 * per-step deltas as velocities.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "Runtime/Animation/Core/FastMath.h"
#include "Runtime/Animation/Core/MotionOutput.h"

using namespace trelim;
using namespace trelim::animation;

namespace MotionOutputTest
{
const float kHalfTurn = 3.14159265f;

bitset<66u> Mask(std::initializer_list<uint32_t> bits)
{
    bitset<66u> mask;
    for (uint32_t bit : bits)
        mask.set(bit);
    return mask;
}

// A unit quaternion takes half the angle: a quarter turn gives y = w = sin(pi/4), about 0.7071.
Quaternionf AboutY(float angle) { return Quaternionf(0.0f, sinf(0.5f * angle), 0.0f, cosf(0.5f * angle)); }

math::trsX X(float tz, const Quaternionf& q) { return math::trsX(Vector3f(0.0f, 0.0f, tz), q, Vector3f(1.0f, 1.0f, 1.0f)); }

// Compares component by component, so q and -q count as different although they are the same
// rotation. Callers therefore also check the sign a blend settles on.
void ExpectQ(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Every field set to something a blend or copy visibly changes.
MotionOutput Filled(float base)
{
    MotionOutput m;
    m.m_DeltaTime = base;
    m.m_LinearVelocity = Vector3f(base, base + 1, base + 2);
    m.m_AngularVelocity = Vector3f(base + 3, base + 4, base + 5);
    // The transforms differ in both z and angle, so one copied into another's place shows. With
    // base 10, m_MotionX has z 17 and angle 0.2, and m_PrevRightFootX has z 22 and angle 0.7.
    m.m_PrevMotionX = X(base + 6, AboutY(0.1f));
    m.m_MotionX = X(base + 7, AboutY(0.2f));
    m.m_MotionStartX = X(base + 8, AboutY(0.3f));
    m.m_MotionStopX = X(base + 9, AboutY(0.4f));
    m.m_PrevRootX = X(base + 10, AboutY(0.5f));
    m.m_PrevLeftFootX = X(base + 11, AboutY(0.6f));
    m.m_PrevRightFootX = X(base + 12, AboutY(0.7f));
    m.m_TargetX = X(base + 13, AboutY(0.8f));
    m.m_GravityWeight = base + 14;
    m.m_FeetPivotWeight = base + 15;
    m.m_LeftFootSpeedT = base + 16;
    m.m_LeftFootSpeedQ = base + 17;
    m.m_RightFootSpeedT = base + 18;
    m.m_RightFootSpeedQ = base + 19;
    return m;
}
} // namespace MotionOutputTest

using namespace MotionOutputTest;

TEST(MotionOutputTests, BlendOfOneHalfWeightFillsTheRestWithIdentity)
{
    MotionOutput in = Filled(0.0f);
    in.m_MotionX = X(4.0f, AboutY(1.0f));
    // The output starts with large values so that anything MotionOutputBlendBegin fails to reset
    // in the active group would spoil the sums below.
    MotionOutput out = Filled(100.0f);
    const bitset<66u> none;
    MotionOutputBlendBegin(&out, true, false);
    MotionOutputBlendNode(&out, &in, 0.5f, true, false, none);
    float weightSum = 0.5f;
    // The weights add up to only 0.5, so the missing half is made up with identity: the
    // translation is 0.5 * 4 + 0.5 * 0 = 2, and the rotation gets 0.5 added to w before it is
    // normalised. The velocity stays the plain weighted sum, 0.5 * 2 = 1, while the gravity weight
    // is 0.5 * 14 / 0.5 = 14.
    MotionOutputBlendEnd(&out, true, false, none, weightSum);

    const Quaternionf q = AboutY(1.0f);
    const Quaternionf sum = 0.5f * q + Quaternionf(0.0f, 0.0f, 0.0f, 0.5f);
    ExpectQ(sum / Magnitude(sum), out.m_MotionX.q);
    EXPECT_FLOAT_EQ(2.0f, out.m_MotionX.t.z);
    EXPECT_FLOAT_EQ(0.5f * in.m_LinearVelocity.z, out.m_LinearVelocity.z);
    EXPECT_FLOAT_EQ(in.m_GravityWeight, out.m_GravityWeight); // divided by the weight sum
    // Not part of any group.
    EXPECT_FLOAT_EQ(100.0f, out.m_DeltaTime);
    EXPECT_FLOAT_EQ(106.0f, out.m_PrevMotionX.t.z);
}

TEST(MotionOutputTests, OppositeQuaternionsBlendToTheRotationNotToZero)
{
    MotionOutput a, b, out;
    a.m_MotionX.q = AboutY(0.8f);
    // The same rotation as a's with all signs turned. Adding the two as they stand would give 0.5
    // * q - 0.5 * q = 0, which cannot be normalised, so the node has to bring the second into line
    // with the sum so far. The result keeps the sign of the first.
    b.m_MotionX.q = -AboutY(0.8f);
    const bitset<66u> none;
    MotionOutputBlendBegin(&out, true, false);
    MotionOutputBlendNode(&out, &a, 0.5f, true, false, none);
    MotionOutputBlendNode(&out, &b, 0.5f, true, false, none);
    float weightSum = 1.0f;
    MotionOutputBlendEnd(&out, true, false, none, weightSum);
    ExpectQ(AboutY(0.8f), out.m_MotionX.q);
}

// Which fields a blend node touches, by the flags and the mask.
TEST(MotionOutputTests, BlendNodeFollowsTheGroups)
{
    struct Case
    {
        bool hasRootMotion, isHuman;
        std::initializer_list<uint32_t> bits;
        bool velocities, motion, root, leftFoot, rightFoot, pivot;
    };
    // Bit 0 selects the root, 53 the left foot and 54 the right foot, and they count only for a
    // human. The velocities come with root motion or with a human's bit 0; the pivot and foot
    // speeds need only the human flag. The last row shows that bits without either flag do
    // nothing.
    const Case cases[] = {
        {true, false, {}, true, true, false, false, false, false},
        {false, true, {}, false, false, false, false, false, true},
        {false, true, {53}, false, false, false, true, false, true},
        {false, true, {0, 54}, true, false, true, false, true, true},
        {true, true, {0, 53, 54}, true, true, true, true, true, true},
        {false, false, {0, 53, 54}, false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hasRootMotion << c.isHuman << " bits " << c.bits.size());
        const bitset<66u> mask = Mask(c.bits);
        // Base 1 rather than 0, since Filled(0) has a zero m_LinearVelocity.x that would look
        // untouched.
        MotionOutput in = Filled(1.0f);
        MotionOutput out;
        MotionOutputBlendBegin(&out, c.hasRootMotion, c.isHuman);
        MotionOutputBlendNode(&out, &in, 1.0f, c.hasRootMotion, c.isHuman, mask);
        EXPECT_EQ(c.velocities, out.m_LinearVelocity.x != 0.0f);
        EXPECT_EQ(c.velocities, out.m_AngularVelocity.z != 0.0f);
        EXPECT_EQ(c.velocities, out.m_GravityWeight != 0.0f);
        EXPECT_EQ(c.motion, out.m_MotionX.t.z != 0.0f);
        // A rotation that was not blended has w 0 here, not the identity's 1, so a non-zero w
        // proves that the node added to it.
        EXPECT_EQ(c.motion, out.m_MotionStopX.q.w != 0.0f);
        EXPECT_EQ(c.root, out.m_PrevRootX.t.z != 0.0f);
        EXPECT_EQ(c.root, out.m_TargetX.q.y != 0.0f);
        EXPECT_EQ(c.leftFoot, out.m_PrevLeftFootX.t.z != 0.0f);
        EXPECT_EQ(c.rightFoot, out.m_PrevRightFootX.t.z != 0.0f);
        EXPECT_EQ(c.pivot, out.m_FeetPivotWeight != 0.0f);
        EXPECT_EQ(c.pivot, out.m_RightFootSpeedQ != 0.0f);
        EXPECT_FLOAT_EQ(1.0f, out.m_MotionX.s.x);
    }
}

TEST(MotionOutputTests, FootSpeedsKeepTheLargestWhateverTheWeight)
{
    MotionOutput slow = Filled(0.0f), fast = Filled(10.0f), out;
    const bitset<66u> none;
    MotionOutputBlendBegin(&out, false, true);
    MotionOutputBlendNode(&out, &fast, 0.1f, false, true, none);
    MotionOutputBlendNode(&out, &slow, 0.9f, false, true, none);
    // The speeds are the maximum over the inputs, 10 + 16 = 26, where a weighted sum would give
    // 0.1 * 26 + 0.9 * 16 = 17. The fast input comes first with the small weight, so neither the
    // last nor the heaviest input wins.
    EXPECT_FLOAT_EQ(26.0f, out.m_LeftFootSpeedT);
    EXPECT_FLOAT_EQ(29.0f, out.m_RightFootSpeedQ);
    EXPECT_FLOAT_EQ(0.1f * 25.0f + 0.9f * 15.0f, out.m_FeetPivotWeight);
    // Deliberately not the real sum of the weights, which is 1, so that the division shows: 16
    // becomes 32.
    float weightSum = 0.5f;
    MotionOutputBlendEnd(&out, false, true, none, weightSum);
    EXPECT_FLOAT_EQ((0.1f * 25.0f + 0.9f * 15.0f) / 0.5f, out.m_FeetPivotWeight);
}

TEST(MotionOutputTests, OverrideLayerCopiesAtFullWeightAndBlendsBelow)
{
    const bitset<66u> all = Mask({0, 53, 54});
    const MotionOutput in = Filled(10.0f);
    // A weight above 1 copies just as 1 does. Extrapolating at weight 2 would take m_MotionX.t.z
    // from 7 to 27 instead of 17.
    for (float weight : {1.0f, 2.0f})
    {
        MotionOutput out = Filled(0.0f);
        MotionAddOverrideLayer(&out, &in, weight, true, true, all);
        EXPECT_FLOAT_EQ(in.m_MotionX.t.z, out.m_MotionX.t.z);
        EXPECT_FLOAT_EQ(in.m_PrevRightFootX.t.z, out.m_PrevRightFootX.t.z);
        EXPECT_FLOAT_EQ(in.m_LinearVelocity.y, out.m_LinearVelocity.y);
        EXPECT_FLOAT_EQ(0.0f, out.m_DeltaTime);
        EXPECT_FLOAT_EQ(6.0f, out.m_PrevMotionX.t.z);
    }

    MotionOutput out = Filled(0.0f);
    MotionAddOverrideLayer(&out, &in, 0.0f, true, true, all);
    EXPECT_FLOAT_EQ(7.0f, out.m_MotionX.t.z);
    ExpectQ(AboutY(0.2f), out.m_MotionX.q);
    EXPECT_FLOAT_EQ(1.0f, out.m_LinearVelocity.y);
    EXPECT_FLOAT_EQ(in.m_LeftFootSpeedT, out.m_LeftFootSpeedT); // raised even at weight 0

    out = Filled(0.0f);
    MotionOutput opposite = Filled(10.0f);
    // About the same rotation as AboutY(1), with the signs turned. The blend must flip it first,
    // so that half weight gives AboutY(0.5), halfway from no rotation.
    opposite.m_MotionX.q = -AboutY(1.0f);
    out.m_MotionX.q = AboutY(0.0f);
    MotionAddOverrideLayer(&out, &opposite, 0.5f, true, false, bitset<66u>());
    EXPECT_FLOAT_EQ(0.5f * (7.0f + 17.0f), out.m_MotionX.t.z);
    const Quaternionf half = math::normalize(AboutY(0.0f) + AboutY(1.0f));
    ExpectQ(half, out.m_MotionX.q);
    EXPECT_FLOAT_EQ(10.0f, out.m_PrevRootX.t.z); // the human group is off
}

TEST(MotionOutputTests, ClearKeepsThePreviousMotionAndTheFootSpeeds)
{
    MotionOutput m = Filled(1.0f);
    MotionOutputClear(&m);
    EXPECT_EQ(0.0f, m.m_DeltaTime);
    EXPECT_EQ(0.0f, m.m_AngularVelocity.y);
    EXPECT_EQ(0.0f, m.m_TargetX.t.z);
    // A cleared rotation is the identity, ready for use as a transform, and not a zero quaternion.
    EXPECT_EQ(1.0f, m.m_TargetX.q.w);
    EXPECT_EQ(0.0f, m.m_FeetPivotWeight);
    EXPECT_FLOAT_EQ(7.0f, m.m_PrevMotionX.t.z);
    EXPECT_FLOAT_EQ(17.0f, m.m_LeftFootSpeedT);
}

TEST(MotionOutputTests, DeltasAreStoredAsVelocities)
{
    MotionOutput m;
    m.m_DeltaTime = 0.5f;
    MotionOutputSetDeltaRotation(&m, AboutY(0.5f * kHalfTurn));
    EXPECT_NEAR(0.0f, m.m_AngularVelocity.x, 1e-5f);
    // A quarter turn in 0.5 is stored as a rate: (pi / 2) / 0.5 = pi. Reading it back multiplies
    // by the delta time again.
    EXPECT_NEAR(kHalfTurn, m.m_AngularVelocity.y, 1e-4f);
    ExpectQ(AboutY(0.5f * kHalfTurn), MotionOutputGetDeltaRotation(&m));

    // The sign of w is not looked at: -q gives the same direction.
    MotionOutputSetDeltaRotation(&m, -AboutY(0.5f * kHalfTurn));
    EXPECT_NEAR(-kHalfTurn, m.m_AngularVelocity.y, 1e-4f);

    // The identity has a zero vector part and so no axis to normalise; the result must still be
    // exactly zero.
    MotionOutputSetDeltaRotation(&m, Quaternionf::identity());
    EXPECT_EQ(0.0f, m.m_AngularVelocity.y);
    ExpectQ(Quaternionf::identity(), MotionOutputGetDeltaRotation(&m));

    MotionOutputSetDeltaTransform(&m, X(2.0f, AboutY(0.2f)));
    EXPECT_FLOAT_EQ(4.0f, m.m_LinearVelocity.z);
    EXPECT_FLOAT_EQ(2.0f, MotionOutputGetDeltaTransform(&m).t.z);
    ExpectQ(AboutY(0.2f), MotionOutputGetDeltaTransform(&m).q);

    // With no time passed there is no rate to form, so both velocities become 0 instead of a
    // division by zero, and the delta of 2 cannot be read back.
    m.m_DeltaTime = 0.0f;
    MotionOutputSetDeltaTransform(&m, X(2.0f, AboutY(0.2f)));
    EXPECT_EQ(0.0f, m.m_LinearVelocity.z);
    EXPECT_EQ(0.0f, m.m_AngularVelocity.y);
    EXPECT_EQ(0.0f, MotionOutputGetDeltaPosition(&m).z);
}
